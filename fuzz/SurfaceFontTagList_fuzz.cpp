// libFuzzer target of the text objects' tag list (from a project's object settings): any text
// becomes a tag table and a default style; every entry must answer its getters, and a tag's
// markers must be built from its name.

#include "render/objects/QMT_SurfaceFont.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString list = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TQMT_SurfaceFont f(QStringLiteral("Arial"), 9, 0, sft2DTexture, 0, 0, false);
  if (!f.AssignTagList(list)) return 0;
  TQMT_SurfaceFont_XMLFormatData& t = f.XMLFormatData();
  for (int32_t i = -1; i <= t.Count(); ++i) {
    const QString tag = t.GetTag(i);
    if (!tag.isEmpty() && t.GetStartTag(i) != tag + QLatin1Char('>')) std::abort();
    (void)t.GetTagTextScale(i);
    (void)t.GetTagTextColor(i);
  }
  return 0;
}
