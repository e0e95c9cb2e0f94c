// A head through its warp against the plain composition, two soft-edged heads with their masks
// against the same heads with the masks off, the same heads bent and masked against them plain,
// and the per-frame look-up of an unchanged warp
// record against its floor (a recursive-mutex lock and a sorted-table find).
#include "multihead/QMT_WarpConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "multihead/Multihead_Hooks.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "core/Globale_Definitionen_Setup.h"

#include "BenchFloor.h"
#include "BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>
#include <mutex>

namespace {

// The head composition, the warp mesh, the untextured strips around a plane mesh and a bent
// mesh's maps, which every figure here draws through.
const std::initializer_list<std::pair<TBaseTechniques::THandle, TBaseTechniques::TRootSignature>> kWarpTechniques = {
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
     &TQMT_D3D_Renderer::FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering},
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex,
     &TQMT_D3D_Renderer::FD3D12_RootSignature_SoftedgeWarp},
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex,
     &TQMT_D3D_Renderer::FD3D12_RootSignature_SoftedgeWarp},
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap, &TQMT_D3D_Renderer::FD3D12_RootSignature_SoftedgeWarp},
    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead,
     &TQMT_D3D_Renderer::FD3D12_RootSignature_SoftedgeWarp}};

// One frame driven to its end on the GPU, the graphics and the copy queue both drained: work
// still running when a figure's time ends would land in the time of the frame after it.
template <class TBody>
void FrameToIdle(TQMT_D3D_Renderer& Renderer, benchmark::State& State, TBody&& Body) {
  DriveFrame(Renderer, State, Body);
  if (FAILED(Renderer.D3D12_CommandManagers_WaitIdle(false))) State.SkipWithError("GPU wait failed");
}

// One 1920x1080 head's scene pass and composition, once through a 50 x 50 screen warp and once
// plain (the body of BM_HeadSceneAndComposition_1080p), alternating in every iteration. The warp
// is keystoned, which leaves its mesh one plane (drawn as its outline); with Bend an inner point
// also moves, and the block of cells within its anchors is read through maps drawn from them
// once, the plane around it drawn as on a plane mesh (with Maps false: the block's cells drawn
// every frame, for comparison).
void WarpedHead(benchmark::State& state, bool Bend, bool Maps = true) {
  // A folder of the run's own: a warp an earlier run saved would set this one up.
  const QTemporaryDir own;
  WarpPresetsFolder = own.path() + QLatin1Char('/');
  TQMT_D3D_Renderer renderer(nullptr);
  auto* warps = new TQMT_WarpConfiguration_Manager(&renderer);  // freed by the renderer
  renderer.FWarpManager = warps;
  StartIdle(renderer);
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device || renderer.FBackbuffer_RenderTargetData.empty()) {
    state.SkipWithError("no offscreen renderer with a head target");
    return;
  }
  TBaseTechniques base(renderer, kWarpTechniques);
  if (!base) {
    state.SkipWithError("base techniques not ready");
    return;
  }
  warps->SetGlobalWarpName(QStringLiteral("Bench"));
  TQMT_WarpConfiguration* warp = warps->GetWarpByName(QStringLiteral("Bench"));
  warp->SetWarpView_KeyStoneX(-10);
  if (Bend) warp->AddAdditionalPoint()->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
  warp->ForceRecalcAll(true);
  warp->DrawBentThroughMaps = Maps;
  auto frame = [&](bool Warped) {
    warps->SetGlobalWarpEnabled(Warped);
    FrameToIdle(renderer, state, [&] { RenderEveryHead(renderer); });
  };
  frame(true);  // the mesh is built once, before the timing
  PQMT_MeshDataForCommandManager d =
      warp->FindMeshData(TQMT_WarpConfiguration::MeshKey(renderer.FD3D12_CommandManager_Graphics, 0, false));
  if (Bend && Maps && !(d && d->WarpMapCurrent)) {
    state.SkipWithError("the bent head never went through its maps");
    return;
  }
  RunAgainstFloor(state, [&] { frame(true); }, [&] { frame(false); });
  const int32_t cells = warp->GridResolutionX() * warp->GridResolutionY();
  state.counters["triangles"] = benchmark::Counter(double(2 * cells));
  // A plane draws its outline quad; a mesh bent within a block the plane around it in eight
  // rectangles and, without maps, a band inside the block's rectangle under the block's cells
  // (eight triangles; both as eight under cells that stay within the rectangle), with them the
  // rectangle through its maps; else one triangle over its maps.
  const double around = d ? double(d->MeshAroundPlaneNumIndexes) / 3 : 0.0;
  const double drawn =
      !d                               ? 0.0
      : d->MeshFromBezierScreenIsPlane ? 2.0
      : d->MeshBlockNumIndexes == 0    ? (Maps ? 1.0 : double(d->MeshFromBezierScreenNumIndexex) / 3)
      : !Maps ? (d->MeshBlockWithinRectangle ? 8 : around + 8) + double(d->MeshBlockNumIndexes) / 3
              : around + 2;
  state.counters["drawn_triangles"] = benchmark::Counter(drawn);
  // The bent block's cells, which a head read through its maps reads through them.
  state.counters["block_cells"] = benchmark::Counter(d ? double(d->MeshBlockNumIndexes / 6) : 0.0);
  state.counters["pixels"] = benchmark::Counter(1920.0 * 1080.0);
  warps->SetGlobalWarpEnabled(false);
}
void BM_WarpedHead_1080p(benchmark::State& state) { WarpedHead(state, false); }
BENCHMARK(BM_WarpedHead_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();
void BM_BentWarpedHead_1080p(benchmark::State& state) { WarpedHead(state, true); }
BENCHMARK(BM_BentWarpedHead_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();
void BM_BentWarpedHeadThroughMesh_1080p(benchmark::State& state) { WarpedHead(state, true, false); }
BENCHMARK(BM_BentWarpedHeadThroughMesh_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();

// Two 1920x1080 heads of the two-head soft-edge preset side by side on an offscreen renderer
// with the base techniques bound; Run gets the preset, the warp manager and the renderer.
template <class TRun>
void TwoSoftedgedHeads(benchmark::State& state, TRun&& Run) {
  // A folder of the run's own: presets an earlier run saved would set this one up.
  const QTemporaryDir own;
  WarpPresetsFolder = SoftedgeMaskPresetsFolder = MultiheadPresetsFolder = own.path() + QLatin1Char('/');
  InstallMultiheadHooks();
  TQMT_D3D_Renderer renderer(nullptr);
  RemoveMultiheadHooks();
  auto* masks = dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(renderer.FSoftedgeMaskManager);
  auto* presets = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(renderer.AdapterConfigurator());
  auto* warps = dynamic_cast<TQMT_WarpConfiguration_Manager*>(renderer.FWarpManager);
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = presets ? presets->GetCurrentPreset_Rendered() : nullptr;
  if (!masks || !warps || !p || p->GetAdaptersCount() != 2) {
    state.SkipWithError("no two-head preset with mask and warp managers");
    return;
  }
  renderer.SetUseMultiheadMode(true);
  renderer.SetWindowedMultihead(true);
  renderer.FCurrent_DisplayMode_Width = 3840;
  renderer.FCurrent_DisplayMode_Height = 1080;
  renderer.FAutoCalcAspectRatio = false;
  StartIdle(renderer);
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device || renderer.FBackbuffer_RenderTargetData.size() < 2) {
    state.SkipWithError("no offscreen renderer with two head targets");
    return;
  }
  TBaseTechniques base(renderer, kWarpTechniques);
  if (!base) {
    state.SkipWithError("base techniques not ready");
    return;
  }
  auto frame = [&] { FrameToIdle(renderer, state, [&] { RenderEveryHead(renderer); }); };
  // The heads overlap by a fifth of their width, each fading the side the other covers: the
  // preset's own layout sets them edge to edge, where no mask has anything to fade.
  p->SetAutomatic_SoftedgeMaskCalculation(false);
  p->SetResulting_SoftedgeOverlapping(TD3DXVector2{0.2f, 0.0f});
  p->SetResulting_SoftedgeArea(0, vsaRight, true);
  p->SetResulting_SoftedgeArea(1, vsaLeft, true);
  p->SetDrawSoftedgeMasks(true);
  p->Update_Preset();
  frame();  // asks for the masks, which the idle step loads
  masks->IdleAction();
  frame();
  const bool fading = p->GetActuallyUsingSoftedgeArea(0, vsaRight) && p->GetActuallyUsingSoftedgeArea(1, vsaLeft) &&
                      p->GetSoftedgeMaskConfiguration(0, vsaRight) && p->GetSoftedgeMaskConfiguration(1, vsaLeft);
  if (!CheckWork(state, fading, "the masks fade no side of either head")) return;
  Run(*p, *warps, frame);
  CheckWork(state, renderer.FUsed_Viewports == 2, "the frames did not draw both heads");
  state.counters["heads"] = benchmark::Counter(double(renderer.FUsed_Viewports));
  state.counters["pixels"] = benchmark::Counter(2 * 1920.0 * 1080.0);
}

// The two heads, once with both overlaps faded by their mask textures and once with the masks
// off (the floor), alternating in every iteration; each head goes through the preset's plain
// warp, which carries the masks.
void BM_SoftedgedHeads_1080p(benchmark::State& state) {
  TwoSoftedgedHeads(state, [&](TQMT_MultiAdapterPresentationConfiguration_Preset& P, TQMT_WarpConfiguration_Manager&,
                               auto& Frame) {
    Frame();  // the textures are made once, before the timing
    RunAgainstFloor(
        state,
        [&] {
          P.SetDrawSoftedgeMasks(true);
          Frame();
        },
        [&] {
          P.SetDrawSoftedgeMasks(false);
          Frame();
        });
  });
}
BENCHMARK(BM_SoftedgedHeads_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();

// The two heads, each through the bench's bent 50 x 50 warp (one inner point moved) with its
// overlap faded by its mask, against the same heads unwarped with the masks off (their plain
// warp, which a soft-edged head always goes through), alternating in every iteration.
void BM_BentWarpedSoftedgedHeads_1080p(benchmark::State& state) {
  TwoSoftedgedHeads(state, [&](TQMT_MultiAdapterPresentationConfiguration_Preset& P, TQMT_WarpConfiguration_Manager& W,
                               auto& Frame) {
    TQMT_WarpConfiguration* warp = W.GetWarpByName(QStringLiteral("Bench"));
    warp->AddAdditionalPoint()->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
    warp->ForceRecalcAll(true);
    auto set = [&](bool Warped) {
      P.SetDrawSoftedgeMasks(Warped);
      for (int32_t i = 0; i < 2; ++i) {
        TQMT_SingleAdapterPresentationConfiguration* h = P.GetAdapterConfig(i);
        h->WarpEnabled = Warped;
        h->WarpName = QStringLiteral("Bench");
      }
    };
    set(true);
    Frame();  // the meshes and textures are made once, before the timing
    RunAgainstFloor(
        state,
        [&] {
          set(true);
          Frame();
        },
        [&] {
          set(false);
          Frame();
        });
    // Each head went through the bent warp's mesh.
    bool bent = true;
    int32_t mapped = 0;
    for (int32_t i = 0; i < 2; ++i) {
      const PQMT_MeshDataForCommandManager d = warp->FindMeshData(
          TQMT_WarpConfiguration::MeshKey(W.Assigned_Renderer()->FD3D12_CommandManager_Graphics, i, false));
      bent = bent && d && !d->MeshFromBezierScreenIsPlane;
      // The heads whose faded bent blocks read the warp map (their ramps follow the picture).
      mapped += d && d->RampsFromPicture && d->WarpMapCurrent ? 1 : 0;
    }
    CheckWork(state, bent, "a head did not go through the bent warp");
    state.counters["heads_through_maps"] = benchmark::Counter(double(mapped));
    set(false);
  });
}
BENCHMARK(BM_BentWarpedSoftedgedHeads_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();

// Prepare_Rendering of a record nothing changed, against the floor of what it must at least do.
void BM_PrepareRendering_Unchanged(benchmark::State& state) {
  TQMT_WarpConfiguration_Manager manager(nullptr);
  TQMT_WarpConfiguration warp(&manager, QString(), wtWarp);
  TQMT_D3D12_Renderer_CommandManager views[4];
  for (int h = 0; h < 4; ++h) warp.Prepare_Rendering(&views[h], h, false);
  std::recursive_mutex lock;
  std::map<QString, int> table;
  for (int h = 0; h < 4; ++h) table[TQMT_WarpConfiguration::MeshKey(&views[h], h, false).toLower()] = h;
  const QString key = TQMT_WarpConfiguration::MeshKey(&views[2], 2, false).toLower();
  int64_t found = 0;
  RunAgainstFloor(
      state,
      [&] {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(warp.Prepare_Rendering(&views[2], 2, false));
      },
      [&] {
        for (int i = 0; i < 1000; ++i) {
          std::scoped_lock l(lock);
          found += table.find(key)->second;
        }
        benchmark::DoNotOptimize(found);
      });
  const PQMT_MeshDataForCommandManager prepared = warp.Prepare_Rendering(&views[2], 2, false);
  CheckWork(state, prepared && prepared == warp.FindMeshData(key), "the unchanged record gave no mesh of its head");
  CheckWork(state, found == 2000 * int64_t(state.iterations()), "the floor's table did not find the head");
  state.counters["lookups"] = benchmark::Counter(1000.0 * double(state.iterations()));
}
BENCHMARK(BM_PrepareRendering_Unchanged)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunRendererBenchmarks(argc, argv); }
