// Four players' 1280 x 720 NV12 frames uploaded and converted into 1920 x 1088 destination
// textures per frame in one list, next to four bare textured quads of an RGBA picture of the same size
// drawn into the same targets in one recorded list (the floor, same run). A 1920 x 1080 NV12 frame
// in the sink's upload memory copied into a back buffer, next to a bare vkCmdCopyBufferToImage of
// the same bytes into a texture of the same size (the floor, same run).
#include "render/core/QMT_D3D_Renderer.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include "BenchFloor.h"
#include "BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int32_t kPlayers = 4, kW = 1280, kH = 720, kTexW = 1920, kTexH = 1088;

class TBenchEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return 0; }
  int64_t ClockMS() override { return 0; }
  TQMT_D3D_Renderer* Renderer() override { return R; }
  TQMT_D3D_Renderer* R = nullptr;
};

void MakeTarget(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T, const QString& Name) {
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = kTexW;
  desc.Height = kTexH;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.Format = 28;
  desc.SampleDesc = {1, 0};
  desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
  srv.ViewDimension = 4;
  R.D3D12_CreateOrUpdate_Texture_WaitFor(Name, T, desc, srv, D3D12_HEAP_TYPE_DEFAULT, R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
                                         nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, nullptr, 0, 0);
}

void BM_VideoFrames4_720pInto1088p(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  renderer.FCurrent_DisplayMode_Width = 640;
  renderer.FCurrent_DisplayMode_Height = 360;
  StartIdle(renderer);
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  TBaseTechniques base(renderer, {{&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_VideoSourceRenderer,
                                   &TQMT_D3D_Renderer::FD3D12_RootSignature_VideoSourceRenderer},
                                  {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur, &TQMT_D3D_Renderer::FD3D12_RootSignature_Quad}});
  if (!base) {
    state.SkipWithError("base techniques not ready");
    return;
  }
  gst_init(nullptr, nullptr);
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=NV12,width=1280,height=720,framerate=25/1");
  TQMT_OwnedVideoMediaType mt;
  TQMT_VideoRendererInputPinConnectionData data;
  GstVideoInfo info;
  gst_video_info_from_caps(&info, caps);
  const bool ok = VideoMediaTypeFromCaps(caps, mt, QMT_MaxVideoTextureDimension) &&
                  CheckMediaTypeData(&mt.MediaType, &data, QMT_MaxVideoTextureDimension) == S_OK;
  gst_caps_unref(caps);
  const uint32_t width = PaddedTextureWidth(data.FVideoTextureWidth, data.FVideoTextureFormat);
  TQMT_VideoPlaneLayout layout;
  if (!ok || !VideoPlaneLayout(GST_VIDEO_FORMAT_NV12, data, width, layout)) {
    state.SkipWithError("no NV12 layout");
    return;
  }
  std::unique_ptr<TQMT_VideoRendererMediaSample> sample = TQMT_VideoRendererMediaSample::Create(nullptr, layout.Size);
  std::memset(sample->Bits(), 0x60, size_t(layout.Size));
  TQMT_VideoRendererFrame frame;
  frame.Sample = sample.get();
  frame.TextureWidth = width;
  frame.Pitch = layout.Pitch;

  TBenchEnvironment env;
  env.R = &renderer;
  std::vector<std::unique_ptr<TQMT_VideoOnTexture_Player>> players;
  std::vector<TQMT_Renderer_Texture> targets(kPlayers);
  std::vector<TQMT_Renderer_Surface> surfaces(kPlayers);
  for (int32_t i = 0; i < kPlayers; ++i) {
    MakeTarget(renderer, targets[size_t(i)], QStringLiteral("VideoTarget%1").arg(i));
    targets[size_t(i)].GetSurfaceLevel(0, surfaces[size_t(i)]);
    players.push_back(std::make_unique<TQMT_VideoOnTexture_Player>(&env, i));
    players.back()->SetDestTexture(&targets[size_t(i)], false);
  }
  // The floor's picture: RGBA of the video's size.
  TQMT_Renderer_Texture picture;
  {
    std::vector<uint8_t> px(size_t(kW) * kH * 4, 0x60);
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = kW;
    desc.Height = kH;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = 28;
    desc.SampleDesc = {1, 0};
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = 4;
    renderer.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Picture"), picture, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                                  renderer.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, px.data(),
                                                  uint32_t(px.size()), kW * 4);
  }
  int64_t frameTime = 0, frames = 0;
  RunAgainstFloor(
      state,
      [&] {
        // Each player gets a new frame, as the decoder hands one on per frame.
        frameTime += 400'000;
        renderer.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
        frame.StartTime = frameTime;
        TQMT_VideoFrameBatch batch(&renderer);
        for (auto& p : players) {
          p->PrepareNextRTBackBufferData(frame, data);
          if (FAILED(p->RenderVideoRTBackbuffersToDestTextures(data.FVideoSourceRect, 1.0f, false)))
            state.SkipWithError("draw failed");
          ++frames;
        }
        if (FAILED(batch.Finish())) state.SkipWithError("list failed");
      },
      [&] {
        renderer.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
        TQMT_D3D12_Renderer_CommandManager* g = renderer.FD3D12_CommandManager_Graphics;
        renderer.D3D12_CommandManager_EnterBeginRecording(g, false);
        for (TQMT_Renderer_Surface& s : surfaces)
          renderer.D3D12_DrawTexturedQuadOnSurface(&s, 1.0f, picture, false, QStringLiteral("Bench"), 1000, false);
        for (TQMT_Renderer_Surface*& s : g->Renderer_CommandList().ActiveRenderTargets) s = nullptr;
        renderer.D3D12_CommandManager_EndExecuteAndLeave(g);
      });
  state.counters["frames_drawn"] = double(frames);
  state.counters["bytes_uploaded"] = double(frames) * double(layout.Size);
  for (auto& p : players) p->Destroy();
  players.clear();
  for (TQMT_Renderer_Surface& s : surfaces) s.Release();
}
BENCHMARK(BM_VideoFrames4_720pInto1088p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_VideoFrameCopy_1080pNV12(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  renderer.FCurrent_DisplayMode_Width = 640;
  renderer.FCurrent_DisplayMode_Height = 360;
  StartIdle(renderer);
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  gst_init(nullptr, nullptr);
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=NV12,width=1920,height=1080,framerate=25/1");
  TQMT_OwnedVideoMediaType mt;
  TQMT_VideoRendererInputPinConnectionData data;
  const bool ok = VideoMediaTypeFromCaps(caps, mt, QMT_MaxVideoTextureDimension) &&
                  CheckMediaTypeData(&mt.MediaType, &data, QMT_MaxVideoTextureDimension) == S_OK;
  gst_caps_unref(caps);
  const uint32_t width = PaddedTextureWidth(data.FVideoTextureWidth, data.FVideoTextureFormat);
  TQMT_VideoPlaneLayout layout;
  if (!ok || !VideoPlaneLayout(GST_VIDEO_FORMAT_NV12, data, width, layout)) {
    state.SkipWithError("no NV12 layout");
    return;
  }
  std::unique_ptr<TQMT_VideoRendererMediaSample> sample =
      TQMT_VideoRendererMediaSample::Create(&renderer.FD3D12_Device->D3D12, layout.Size);
  if (!sample || !sample->Resource()) {
    state.SkipWithError("no upload memory");
    return;
  }
  std::memset(sample->Bits(), 0x60, size_t(layout.Size));
  TQMT_VideoRendererFrame frame;
  frame.Sample = sample.get();
  frame.TextureWidth = width;
  frame.Pitch = layout.Pitch;
  TBenchEnvironment env;
  env.R = &renderer;
  auto player = std::make_unique<TQMT_VideoOnTexture_Player>(&env, 0);
  player->SetFrameBlendingTechnique(fbtNoBlend);
  // The floor's texture: the frame's luma format and rows.
  TQMT_Renderer_Texture bare;
  {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = width;
    desc.Height = data.FVideoTextureHeight;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = MFMapDX9FormatToDXGIFormat(data.FVideoTextureFormat);
    desc.SampleDesc = {1, 0};
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = 4;
    renderer.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Bare"), bare, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                                  renderer.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, nullptr, 0, 0);
  }
  int64_t frameTime = 0, frames = 0;
  RunAgainstFloor(
      state,
      [&] {
        frame.StartTime = frameTime += 400'000;
        if (player->PrepareNextRTBackBufferData(frame, data) != S_OK || !player->BackBuffer(0).InTexture)
          state.SkipWithError("no GPU copy");
        ++frames;
      },
      [&] {
        TQMT_D3D12_Renderer_CommandManager* g = renderer.FD3D12_CommandManager_Graphics;
        renderer.D3D12_CommandManager_EnterBeginRecording(g, false);
        TQMT_Renderer_D3D12_Resource* dst = bare.Resource();
        TQMT_D3D12_Renderer_CommandList& list = g->Renderer_CommandList();
        renderer.D3D12_ResourceBarrier(&list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_COPY_DEST);
        VkBufferImageCopy region{};
        region.bufferRowLength = layout.Pitch;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {width, data.FVideoTextureHeight, 1};
        vkCmdCopyBufferToImage(g->CommandList()->TransferBuffer(), sample->Resource()->Buffer,
                               dst->GPUResource->Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        renderer.D3D12_ResourceBarrier(&list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        renderer.D3D12_CommandManager_EndExecuteAndLeave(g);
      });
  state.counters["frames_copied"] = double(frames);
  state.counters["bytes_copied"] = double(frames) * double(layout.Size);
  player->Destroy();
}
BENCHMARK(BM_VideoFrameCopy_1080pNV12)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return RunRendererBenchmarks(argc, argv); }
