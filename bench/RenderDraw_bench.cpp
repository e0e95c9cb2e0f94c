// 100 picture objects, each of one texture, prepared and drawn in one head pass per frame, next
// to the renderer's bare textured-quad draws of the same count in the same head pass.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include "BenchFloor.h"
#include "BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Runs whole offscreen frames in two variants and times one against the other: 100 picture objects
// that are prepared and drawn, or 100 plain quads. Both go through the same frame lambda, which
// differs only in the per-object preparation and in the callback it installs as the scene hook.
// The file-level pointers carry the drawers, the renderer and the quad texture to these callbacks.
// The order matters: the objects must be loaded before their texture is borrowed for the quads,
// and a warm-up must have drawn once before timing starts.
constexpr int32_t kObjects = 100;

// Borrowed pointers: the benchmark's local drawers vector owns the objects, so this list is filled
// from it and cleared before it.
std::vector<TQMT_Object_Drawer*> g_Drawers;
void DrawAll(void*) {
  for (TQMT_Object_Drawer* d : g_Drawers) d->Draw();
}

// The same head pass with the quads drawn into the head's picture at the scene hook.
TQMT_D3D_Renderer* g_QuadRenderer = nullptr;
// Points into the first drawer's image, so it holds only while that object stays loaded.
TQMT_Renderer_Texture* g_QuadTexture = nullptr;
void DrawQuads(void*) {
  TQMT_D3D_Renderer& r = *g_QuadRenderer;
  TQMT_D3D12_Renderer_CommandManager* g = r.FD3D12_CommandManager_Graphics;
  // One recording takes all the quads, so the floor pays for locking, beginning and executing once
  // a frame, not once a quad.
  g->Lock(INFINITE);
  g->CommandList_BeginRecording();
  for (int32_t i = 0; i < kObjects; ++i)
    r.D3D12_DrawTexturedQuadOnSurface(&r.FBackbuffer_RenderTargetData[0]->MotionBlurSurface, 1.0f, *g_QuadTexture, false,
                                      QStringLiteral("Bench"), 1000, false);
  g->CommandList_EndRecordingAndExecute(false, false, nullptr);
  g->Unlock();
}

void BM_PictureObjects100_PreparedAndDrawn(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  renderer.FCurrent_DisplayMode_Width = 640;
  renderer.FCurrent_DisplayMode_Height = 360;
  StartIdle(renderer);
  // The quad callback indexes the first head target without a check, so an empty list has to end
  // the run here.
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device || renderer.FBackbuffer_RenderTargetData.empty()) {
    state.SkipWithError("no offscreen renderer with a head target");
    return;
  }
  renderer.FDontLoadObjectsTime = 0;
  TBaseTechniques base(renderer, {{&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                                   &TQMT_D3D_Renderer::FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering},
                                  {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur, &TQMT_D3D_Renderer::FD3D12_RootSignature_Quad},
                                  {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default,
                                   &TQMT_D3D_Renderer::FD3D12_RootSignature_Objects_Graphics}});
  if (!base) {
    state.SkipWithError("base techniques not ready");
    return;
  }
  QTemporaryDir dir;
  QImage im(64, 64, QImage::Format_ARGB32);
  im.fill(0xFF3080C0);
  const QString file = dir.filePath(QStringLiteral("p.png"));
  im.save(file);
  TQMT_BitmapProperties props;
  props.RGBFileName = file;
  props.MaxWidth = props.MaxHeight = 8192;
  TQMT_Bitmap bitmap;
  bitmap.SetRenderer(&renderer);
  bitmap.AssignImage(props);
  TQMT_D3D_ImageValues v;
  v.Image[0] = &bitmap;
  v.ImageTextureSize_Square[0] = 64;
  v.TextureFormat[0] = 87;
  v.ImageMipmapCount[0] = 1;
  v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 1;
  v.ImageWorldAspectRatio = 1;

  TLumaVISO_CompleteSceneDeviceStatus scene;
  scene.S.FadeParametersStatus = {28.0f, 0.1f, 100.0f};
  // Places the camera so that a plane of height 1 at z = 0 fills the view: 14 degrees is half of
  // the 28 set above, 0.5 / tan(14°) is about 2.005, and 2 * 2.005 * tan(14°) gives 1 again.
  scene.S.Camera.Camera.Pos = {0, 0, float(-0.5 / std::tan(14.0 * 3.14159265358979 / 180.0))};
  scene.S.Camera.Camera_Matrix = Matrix_Identity();
  // Sized once and not resized afterwards, because each drawer is given the address of its
  // element. Declared before the drawers, it also outlives them.
  std::vector<TLumaVISO_CompleteObjectDeviceStatus> status(kObjects);
  std::vector<std::unique_ptr<TQMT_Object_Drawer>> drawers;
  for (int32_t i = 0; i < kObjects; ++i) {
    TLumaVISO_CompleteObjectDeviceStatus& s = status[size_t(i)];
    s.S.ObjectColor = {1, 1, 1, 0.5f};
    s.S.Scale = {1, 1, 1};
    // Stretched over the whole 640 x 360 head like the floor's quads: both sides fill the same pixels.
    s.Actual_WorldMatrix = Matrix_Scaling(640.0f / 360.0f, 1, 1);
    for (TLumaVISO_MaskConfiguration& m : s.S.FadeParametersStatus.MaskConfig) m.Scaling = {1, 1};
    for (int32_t& nr : s.S.SetParametersStatus.UsedMaskCoords_Nr) nr = -1;
    drawers.push_back(std::make_unique<TQMT_Object_Drawer>(&renderer, i, &s, &scene));
    static_cast<TQMT_D3D_Image*>(drawers.back()->FScreenImage)->SetNext_Values(v);
    g_Drawers.push_back(drawers.back().get());
  }
  auto allLoaded = [&] {
    for (auto& d : drawers)
      if (!d->FScreenImage->FObjectLoaded) return false;
    return true;
  };
  // Loading goes on outside this thread, so poll for it: 6000 waits of 10 ms give up after about a
  // minute.
  for (int i = 0; i < 6000 && !allLoaded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!allLoaded()) state.SkipWithError("objects not loaded");

  auto frame = [&](bool Objects) {
    const TRenderingLock rendering(&renderer, INFINITE);
    // Advanced before any work of the frame, since the release list at the end goes by the current
    // frame number.
    ++renderer.RenderFrameNr;
    // Every frame fills the descriptor heap from its start again; otherwise the index would carry
    // on from the frame before.
    renderer.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
    if (Objects)
      for (auto& d : drawers) {
        // Preparation is part of what is measured for the objects and comes before the frame
        // begins; quad frames skip it entirely.
        d->PreparePerFrameData();
        d->DrawObject = true;
        d->PrepareDrawing();
      }
    bool presented = false;
    if (FAILED(renderer.D3D12_RenderFrame_Begin())) state.SkipWithError("frame failed");
    renderer.FCurrentViewportNr = 0;
    // Chosen anew in each frame, so object and quad frames can follow each other in any order.
    renderer.EvRenderScene = Objects ? &DrawAll : &DrawQuads;
    renderer.RenderScene();
    renderer.D3D12_RenderFrame_End();
    renderer.Internal_Present(presented);
    renderer.FInterfacesToReleaseList->ReleaseToCurrentFrameNr();
  };
  g_QuadRenderer = &renderer;
  g_QuadTexture = &static_cast<TQMT_D3D_Image*>(drawers[0]->FScreenImage)->FImage_Textures[0][0];
  // The technique builds its pipeline for the head target at its first use.
  for (int i = 0; i < 500; ++i) {
    frame(true);
    // All objects share the same image values, so the first one stands for the rest. A draw call
    // counted here shows that the pipeline is there, which keeps its building out of the timed
    // frames.
    if (static_cast<TQMT_D3D_Image*>(drawers[0]->FScreenImage)->FDrawCallsLastDraw > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  RunAgainstFloor(state, [&] { frame(true); }, [&] { frame(false); });
  // Unhooked before the drawers go, so that no later frame calls into them.
  renderer.EvRenderScene = nullptr;
  for (auto& d : drawers) {
    // Unloading is also waited for, up to 5 s an object (1000 * 5 ms), while the renderer and the
    // bitmap the values point to still exist.
    d->FScreenImage->Assign_Nil();
    for (int i = 0; i < 1000 && d->FScreenImage->FObjectLoaded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  g_Drawers.clear();
  drawers.clear();
  QFile::remove(bitmap.TempBufferFileName());
  QFile::remove(bitmap.TempBufferFileNameThumbnail());
}
BENCHMARK(BM_PictureObjects100_PreparedAndDrawn)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunRendererBenchmarks(argc, argv); }
