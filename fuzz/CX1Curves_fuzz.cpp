// libFuzzer target of the older generation's curve files: the input is "ORV.BLE", the input
// without its first byte "ORV.BLI". A file of the wrong size writes nothing; a readable one
// writes curves whose values stay inside 0..1 (as 31-bit factors). Nothing may crash or leak.

#include "FuzzSupport.h"
#include "main_window/CX1_CurveImport.h"
#include "project/Curve_Manager.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

class CreatingHooks final : public ICurveManagerHooks {
 public:
  QString AskMissingFile(const QString& FileName, bool) override { return FileName; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString src = fuzzsupport::RamPath("CX1Curves_fuzz", QStringLiteral("src/"));
  const QString dest = fuzzsupport::RamPath("CX1Curves_fuzz", QStringLiteral("dest/"));
  QDir(dest).removeRecursively();
  QDir().mkpath(src);
  QDir().mkpath(dest);
  if (!fuzzsupport::WriteFile(src + QStringLiteral("ORV.BLE"), Data, Size)) return 0;
  if (!fuzzsupport::WriteFile(src + QStringLiteral("ORV.BLI"), Size ? Data + 1 : Data, Size ? Size - 1 : 0)) return 0;

  CreatingHooks hooks;
  SetCurveManagerHooks(&hooks);
  {
    TGlobalCurveManager manager;
    manager.InitializeNewCurves = false;
    const bool read = TImportCX1Curves::ImportFiles(&manager, src, dest, {});
    if (read != (Size >= CX1CurveFileSize)) std::abort();
    if (manager.CurveCount() != (Size > CX1CurveFileSize ? 27 : Size == CX1CurveFileSize ? 9 : 0)) std::abort();
    for (int32_t i = 0; i < manager.CurveCount(); ++i) {
      TCurve* c = manager.GetCurve(i);
      for (int32_t p = 0; p < c->NumValues(); ++p)
        if (c->GetValueAtPosition(p) < 0) std::abort();
    }
  }
  SetCurveManagerHooks(nullptr);
  return 0;
}
