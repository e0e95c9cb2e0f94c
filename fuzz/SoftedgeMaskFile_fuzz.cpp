// libFuzzer target of the soft-edge mask file (hand-edited or pushed by the LAN group): any bytes
// become a mask file that a mask loads, computes its texels from and saves again; the saved file
// must load to the same texels (within float rounding). Nothing may crash, hang, build more points
// than the reader's bound or give a texel outside 0..1.

#include "FuzzSupport.h"
#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path =
      fuzzsupport::InputFile("SoftedgeMaskFile_fuzz", QStringLiteral("Fuzz.ORV_Softedge_mask"), Data, Size);
  if (path.isEmpty()) return 0;
  TQMT_SoftedgeMaskConfiguration_Manager manager(nullptr);
  TQMT_SoftedgeMaskConfiguration m(&manager, QString());
  m.Load(path, true);
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB}) {
    const TQMT_SoftedgeMaskBezierScreen& s = m.BezierScreen(c);
    if (s.LinePointCount() > TQMT_SoftedgeMaskConfiguration::kMaxFilePoints ||
        s.AdditionalPointCount() > TQMT_SoftedgeMaskConfiguration::kMaxFilePoints)
      std::abort();
  }
  // A small texture says what the full one does.
  constexpr int32_t kWidth = 64;
  std::vector<float> texels(kWidth * 4);
  m.FillSoftedgeMaskTexels(texels.data(), kWidth);
  for (float v : texels)
    if (!(v >= 0.0f && v <= 1.0f)) std::abort();
  const QString again =
      fuzzsupport::RamPath("SoftedgeMaskFile_fuzz", QStringLiteral("Again.ORV_Softedge_mask"));
  if (m.Save(again, true)) {
    TQMT_SoftedgeMaskConfiguration back(&manager, QString());
    std::vector<float> back_texels(kWidth * 4);
    if (!back.Load(again, true)) std::abort();
    back.FillSoftedgeMaskTexels(back_texels.data(), kWidth);
    // Same within float rounding: the curve step rescales a control vector to its span at every
    // computation, which may move it by an ulp; a lost or changed value moves texels far more.
    for (size_t i = 0; i < texels.size(); ++i)
      if (!(std::fabs(back_texels[i] - texels[i]) <= 1e-5f)) std::abort();
  }
  return 0;
}
