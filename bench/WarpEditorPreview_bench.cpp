// One warp editor preview paint of a 50 x 50 warp into an 800 x 600 panel (Prepare, the warp's
// editor view, Present) against a bare clear and present of the same swap chain, alternating in
// every iteration. Needs window surfaces: run it inside an X display (xvfb-run -a).
#include "multihead/QMT_ExtraWindowedSwapChain.h"
#include "multihead/QMT_WarpConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "core/Globale_Definitionen_Setup.h"

#include "BenchFloor.h"
#include "BenchRenderer.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

namespace {

const std::initializer_list<std::pair<TBaseTechniques::THandle, TBaseTechniques::TRootSignature>> kEditorTechniques = {
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex, &TQMT_D3D_Renderer::FD3D12_RootSignature_SoftedgeWarp},
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex,
     &TQMT_D3D_Renderer::FD3D12_RootSignature_SoftedgeWarp}};

void BM_WarpEditorPreviewPaint_800x600(benchmark::State& state) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    state.SkipWithError("no window surfaces on this platform (run under xvfb-run)");
    return;
  }
  const QString folder = QDir::tempPath() + QStringLiteral("/lv_warp_editor_bench/");
  QDir().mkpath(folder);
  WarpPresetsFolder = folder;
  TQMT_D3D_Renderer renderer(nullptr);
  auto* warps = new TQMT_WarpConfiguration_Manager(&renderer);  // freed by the renderer
  renderer.FWarpManager = warps;
  StartIdle(renderer);
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device) {
    state.SkipWithError("no renderer");
    return;
  }
  TBaseTechniques base(renderer, kEditorTechniques);
  if (!base) {
    state.SkipWithError("base techniques not ready");
    return;
  }
  TQMT_WarpConfiguration* warp = warps->GetWarpByName(QStringLiteral("Bench"));
  QWindow panel;
  panel.resize(800, 600);
  {
    TQMT_ExtraWindowedSwapChain sc(&renderer, &panel);
    sc.EnsureWindowSurface();
    panel.show();
    QElapsedTimer t;
    t.start();
    while (!panel.isExposed() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    auto paint = [&](bool WithWarp) {
      if (FAILED(sc.Prepare(true))) {
        state.SkipWithError("Prepare failed");
        return;
      }
      if (WithWarp) warp->Render(sc.CommandManager(), 0, true, 0, 0);
      sc.Present();
    };
    paint(true);  // the mesh and the handle bitmaps are made once, before the timing
    RunAgainstFloor(state, [&] { paint(true); }, [&] { paint(false); });
    state.counters["triangles"] = benchmark::Counter(2.0 * warp->GridResolutionX() * warp->GridResolutionY());
    state.counters["pixels"] = benchmark::Counter(800.0 * 600.0);
    state.counters["buffers"] = benchmark::Counter(sc.BufferCount());
  }
}
BENCHMARK(BM_WarpEditorPreviewPaint_800x600)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
