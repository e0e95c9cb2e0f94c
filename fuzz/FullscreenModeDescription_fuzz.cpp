// libFuzzer target of the full-screen mode text a remote command hands the renderer: any text is
// read as width, height and rate. A size comes only from digits in the text, an error only with
// a refusal; nothing may crash or hang.

#include "render/core/QMT_D3D_Renderer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  int32_t w = -7, h = -7, rate = -7;
  QString error;
  const bool ok = QMT_ParseFullscreenModeDescription(text, w, h, rate, error);
  if (ok && (w < 0 || h < 0 || rate < -1 || !error.isEmpty())) std::abort();
  if (!error.isEmpty() && ok) std::abort();
  return 0;
}
