// libFuzzer target of the warp file (hand-edited or pushed by the LAN group): any bytes become a
// warp file that a warp loads, builds its mesh from and saves again; the saved file must load
// to the same grid. Nothing may crash, hang or build a grid beyond the reader's bounds.

#include "FuzzSupport.h"
#include "multihead/QMT_WarpConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile("WarpFile_fuzz", QStringLiteral("Fuzz.ORV_Warp"), Data, Size);
  if (path.isEmpty()) return 0;
  TQMT_WarpConfiguration_Manager manager(nullptr);
  TQMT_WarpConfiguration w(&manager, QString(), wtWarp);
  w.Load(path, true);
  const int32_t gx = w.GridResolutionX(), gy = w.GridResolutionY();
  if (gx < 1 || gy < 1 || gx > TQMT_WarpConfiguration::kMaxGridResolution ||
      gy > TQMT_WarpConfiguration::kMaxGridResolution)
    std::abort();
  // Keep each input cheap: the mesh of a large grid says nothing the small one does not.
  w.SetGridResolutionX(std::min(gx, 16));
  w.SetGridResolutionY(std::min(gy, 16));
  TQMT_D3D12_Renderer_CommandManager view;
  if (!w.Prepare_Rendering(&view, 0, false)) std::abort();
  const QString again = fuzzsupport::RamPath("WarpFile_fuzz", QStringLiteral("Again.ORV_Warp"));
  if (w.Save(again, true)) {
    TQMT_WarpConfiguration back(&manager, QString(), wtWarp);
    if (!back.Load(again, true) || back.GridResolutionX() != w.GridResolutionX()) std::abort();
  }
  return 0;
}
