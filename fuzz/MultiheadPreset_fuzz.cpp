// libFuzzer target of the multi-head preset file: any bytes become a preset file that a preset
// loads, lays out and saves again; the saved file must load again. Nothing may crash or hang.

#include "FuzzSupport.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path =
      fuzzsupport::InputFile("MultiheadPreset_fuzz", QStringLiteral("Fuzz.ORV_MultiHeadPreset"), Data, Size);
  if (path.isEmpty()) return 0;
  TQMT_MultiAdapterPresentationConfiguration_Preset p(nullptr);
  p.Load(path, false);
  const int32_t heads = p.GetAdaptersCount();
  if (heads < 1 || heads > kMultiheadMaxHeads) std::abort();
  (void)p.PresetMainConfigToString();
  for (int32_t i = 0; i < heads; ++i) (void)p.AdapterConfigToString(i);
  const QString again = fuzzsupport::RamPath("MultiheadPreset_fuzz", QStringLiteral("Again.ORV_MultiHeadPreset"));
  if (p.Save(again, true)) {
    TQMT_MultiAdapterPresentationConfiguration_Preset q(nullptr);
    q.Load(again, true);
    if (q.GetAdaptersCount() != heads) std::abort();
  }
  return 0;
}
