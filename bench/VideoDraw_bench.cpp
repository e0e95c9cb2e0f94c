// Four players' 1280 x 720 NV12 frames uploaded and converted into 1920 x 1088 destination
// textures per frame in one list, next to four bare textured quads of an RGBA picture of the same size
// drawn into the same targets in one recorded list (the floor, same run). A 1920 x 1080 NV12 frame
// in the sink's upload memory copied into a back buffer, next to a bare vkCmdCopyBufferToImage of
// the same bytes into a texture of the same size (the floor, same run). A 1280 x 720 clip decoded
// from VP8 through the sink into a player's back buffers and drawn into its destination, frame by
// frame, next to the same decode into an appsink whose frames are uploaded into a texture on the
// graphics list and drawn as one textured quad each (the floor). Four players decoding the clip
// and drawn into their destinations in one list per render frame, next to four bare decodes
// uploaded and drawn as quads in one list per frame (the floor).
#include "render/core/QMT_D3D_Renderer.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include "BenchFloor.h"
#include "BenchVideoSource.h"
#include "BenchRenderer.h"

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int32_t kPlayers = 4, kW = 1280, kH = 720, kTexW = 1920, kTexH = 1088;

class TBenchEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return 0; }
  int64_t ClockMS() override { return 0; }
  TQMT_D3D_Renderer* Renderer() override { return R; }
  TQMT_D3D_Renderer* R = nullptr;
};

// A texture on the default heap, Data (rows of Pitch bytes) uploaded when given.
void MakeTexture(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T, const QString& Name, uint32_t W, uint32_t H,
                 DXGI_FORMAT Format, D3D12_RESOURCE_FLAGS Flags, const uint8_t* Data = nullptr, uint32_t Pitch = 0) {
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = W;
  desc.Height = H;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.Format = Format;
  desc.SampleDesc = {1, 0};
  desc.Flags = Flags;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
  srv.ViewDimension = 4;
  R.D3D12_CreateOrUpdate_Texture_WaitFor(Name, T, desc, srv, D3D12_HEAP_TYPE_DEFAULT, R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
                                         nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, Data,
                                         Data ? Pitch * H : 0, Pitch);
}

// The video-source technique and the quad's, which the floors draw with.
struct TVideoTechniques : TBaseTechniques {
  explicit TVideoTechniques(TQMT_D3D_Renderer& R)
      : TBaseTechniques(R, {{&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_VideoSourceRenderer,
                             &TQMT_D3D_Renderer::FD3D12_RootSignature_VideoSourceRenderer},
                            {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur, &TQMT_D3D_Renderer::FD3D12_RootSignature_Quad}}) {}
  // False (the run skipped) when they are not.
  bool Ready(benchmark::State& State) const {
    if (*this) return true;
    State.SkipWithError("base techniques not ready");
    return false;
  }
};

// The offscreen renderer; false (the run skipped) without one.
bool StartRenderer(TQMT_D3D_Renderer& R, benchmark::State& State) {
  R.FCurrent_DisplayMode_Width = 640;
  R.FCurrent_DisplayMode_Height = 360;
  StartIdle(R);
  if (R.FRenderer_Initialized && R.FD3D12_Device) return true;
  State.SkipWithError("no offscreen renderer");
  return false;
}

// The sink's connection data and layout of an NV12 frame of Caps; false (the run skipped) without.
bool NV12Layout(const char* Caps, TQMT_VideoRendererInputPinConnectionData& Data, TQMT_VideoPlaneLayout& Layout,
                uint32_t& Width, benchmark::State& State) {
  gst_init(nullptr, nullptr);
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(Caps));
  TQMT_OwnedVideoMediaType mt;
  const bool ok = VideoMediaTypeFromCaps(caps.get(), mt, QMT_MaxVideoTextureDimension) &&
                  CheckMediaTypeData(&mt.MediaType, &Data, QMT_MaxVideoTextureDimension) == S_OK;
  Width = PaddedTextureWidth(Data.FVideoTextureWidth, Data.FVideoTextureFormat);
  if (ok && VideoPlaneLayout(GST_VIDEO_FORMAT_NV12, Data, Width, Layout)) return true;
  State.SkipWithError("no NV12 layout");
  return false;
}

// A flat frame of Layout in a sample (upload memory of Device; nullptr: plain memory).
bool MakeFrame(ID3D12Device* Device, const TQMT_VideoPlaneLayout& Layout, uint32_t Width,
               std::unique_ptr<TQMT_VideoRendererMediaSample>& Sample, TQMT_VideoRendererFrame& Frame,
               benchmark::State& State) {
  Sample = TQMT_VideoRendererMediaSample::Create(Device, Layout.Size);
  if (!Sample || (Device && !Sample->Resource())) {
    State.SkipWithError("no sample memory");
    return false;
  }
  std::memset(Sample->Bits(), 0x60, size_t(Layout.Size));
  Frame.Sample = Sample.get();
  Frame.TextureWidth = Width;
  Frame.Pitch = Layout.Pitch;
  return true;
}

void BM_VideoFrames4_720pInto1088p(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  if (!StartRenderer(renderer, state)) return;
  TVideoTechniques base(renderer);
  if (!base.Ready(state)) return;
  TQMT_VideoRendererInputPinConnectionData data;
  TQMT_VideoPlaneLayout layout;
  uint32_t width = 0;
  if (!NV12Layout("video/x-raw,format=NV12,width=1280,height=720,framerate=25/1", data, layout, width, state)) return;
  std::unique_ptr<TQMT_VideoRendererMediaSample> sample;
  TQMT_VideoRendererFrame frame;
  if (!MakeFrame(nullptr, layout, width, sample, frame, state)) return;

  TBenchEnvironment env;
  env.R = &renderer;
  std::vector<std::unique_ptr<TQMT_VideoOnTexture_Player>> players;
  std::vector<TQMT_Renderer_Texture> targets(kPlayers);
  std::vector<TQMT_Renderer_Surface> surfaces(kPlayers);
  for (int32_t i = 0; i < kPlayers; ++i) {
    MakeTexture(renderer, targets[size_t(i)], QStringLiteral("VideoTarget%1").arg(i), kTexW, kTexH, 28,
                D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    targets[size_t(i)].GetSurfaceLevel(0, surfaces[size_t(i)]);
    players.push_back(std::make_unique<TQMT_VideoOnTexture_Player>(&env, i));
    players.back()->SetDestTexture(&targets[size_t(i)], false);
  }
  // The floor's picture: RGBA of the video's size.
  TQMT_Renderer_Texture picture;
  const std::vector<uint8_t> px(size_t(kW) * kH * 4, 0x60);
  MakeTexture(renderer, picture, QStringLiteral("Picture"), kW, kH, 28, D3D12_RESOURCE_FLAG_NONE, px.data(), kW * 4);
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
  if (!StartRenderer(renderer, state)) return;
  TQMT_VideoRendererInputPinConnectionData data;
  TQMT_VideoPlaneLayout layout;
  uint32_t width = 0;
  if (!NV12Layout("video/x-raw,format=NV12,width=1920,height=1080,framerate=25/1", data, layout, width, state)) return;
  std::unique_ptr<TQMT_VideoRendererMediaSample> sample;
  TQMT_VideoRendererFrame frame;
  if (!MakeFrame(&renderer.FD3D12_Device->D3D12, layout, width, sample, frame, state)) return;
  TBenchEnvironment env;
  env.R = &renderer;
  auto player = std::make_unique<TQMT_VideoOnTexture_Player>(&env, 0);
  player->SetFrameBlendingTechnique(fbtNoBlend);
  // The floor's texture: the frame's luma format and rows.
  TQMT_Renderer_Texture bare;
  MakeTexture(renderer, bare, QStringLiteral("Bare"), width, data.FVideoTextureHeight,
              MFMapDX9FormatToDXGIFormat(data.FVideoTextureFormat), D3D12_RESOURCE_FLAG_NONE);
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

// Hands each frame of the sink to the player and draws it into the destination at once, as the
// render walk does once per render frame; the sink does not pace.
struct TDrawingPlayer : IQMT_VideoRendererPlayer {
  int64_t CalcActualStreamPosition() override { return INT64_MAX; }
  HRESULT RenderFrame(const TQMT_VideoRendererFrame& F, const TQMT_VideoRendererInputPinConnectionData& D) override {
    if (FAILED(Player->RenderFrame(F, D))) {
      ++Failed;
      return E_FAIL;
    }
    R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
    TQMT_VideoFrameBatch batch(R);
    if (FAILED(Player->RenderVideoRTBackbuffersToDestTextures(D.FVideoSourceRect, 1.0f, false)) || FAILED(batch.Finish()))
      ++Failed;
    ++Frames;
    return S_OK;
  }
  bool AdjustVideoBackBufferData(const TRECT32& Rect, D3DFORMAT Format) override {
    return Player->AdjustVideoBackBufferData(Rect, Format);
  }
  TQMT_VideoOnTexture_Player* Player = nullptr;
  TQMT_D3D_Renderer* R = nullptr;
  int64_t Frames = 0, Failed = 0;
};

constexpr int kClipFrames = 50;

// kClipFrames 1280 x 720 frames as VP8 in WebM, made once per run; empty when no encoder is here.
const std::string& Clip720p() {
  static const std::string path = [] {
    const std::string file = (QDir::tempPath() + QStringLiteral("/lv_bench_720p_%1.webm").arg(QCoreApplication::applicationPid())).toStdString();
    const std::string d = "videotestsrc num-buffers=50 pattern=smpte ! video/x-raw,format=I420,width=1280,height=720,"
                          "framerate=25/1 ! vp8enc deadline=1 ! webmmux ! filesink location=" + file;
    const gstown::TElement p(gstown::Sink, gst_parse_launch(d.c_str(), nullptr));
    if (!p) return std::string();
    gst_element_set_state(p.get(), GST_STATE_PLAYING);
    const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
    const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND,
                                                                        GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    const bool ok = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
    gst_element_set_state(p.get(), GST_STATE_NULL);
    return ok ? file : std::string();
  }();
  return path;
}

// The clip decoded (VP8) into NV12 frames into Sink, to its end.
void DecodeInto(GstElement* Sink) {
  const std::string d = "filesrc location=" + Clip720p() +
                        " ! matroskademux ! vp8dec ! videoconvert ! capsfilter name=src_end caps=video/x-raw,format=NV12";
  RunSourceIntoSinkToEos(d.c_str(), Sink);
}

// The floor's sink: each decoded frame's bytes uploaded into a texture on the graphics list, as
// the player uploads a frame outside its upload memory, and drawn as one textured quad.
struct TUploadingFloor {
  static GstFlowReturn OnSample(GstAppSink* Sink, gpointer Self) {
    auto* f = static_cast<TUploadingFloor*>(Self);
    const gstown::TSample sample(gstown::Adopt, gst_app_sink_pull_sample(Sink));
    if (!sample) return GST_FLOW_EOS;
    if (const gstown::TBufferMap map(gst_sample_get_buffer(sample.get()), GST_MAP_READ); map) f->Draw(map.data(), map.size());
    return GST_FLOW_OK;
  }
  void Draw(const uint8_t* Data, size_t Size) {
    TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
    R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
    R->D3D12_CommandManager_EnterBeginRecording(g, false);
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = kW;
    desc.Height = kH * 3 / 2;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = 61;  // R8: the luma rows and the chroma rows below them
    desc.SampleDesc = {1, 0};
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.ViewDimension = 4;
    srv.Format = desc.Format;
    const HRESULT hr = R->D3D12_CreateOrUpdate_Texture(
        QStringLiteral("FloorFrame"), Frame, desc, srv, D3D12_HEAP_TYPE_DEFAULT, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
        nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, g, Data, std::min<size_t>(Size, size_t(kW) * kH * 3 / 2), kW);
    if (SUCCEEDED(hr))
      R->D3D12_DrawTexturedQuadOnSurface(Surface, 1.0f, Frame, false, QStringLiteral("Bench"), 1000, false);
    else
      ++Failed;
    for (TQMT_Renderer_Surface*& s : g->Renderer_CommandList().ActiveRenderTargets) s = nullptr;
    R->D3D12_CommandManager_EndExecuteAndLeave(g);
    ++Frames;
  }
  TQMT_D3D_Renderer* R = nullptr;
  TQMT_Renderer_Surface* Surface = nullptr;
  TQMT_Renderer_Texture Frame;
  int64_t Frames = 0, Failed = 0;
};

void BM_DecodeToDestination_720p(benchmark::State& state) {
  gst_init(nullptr, nullptr);
  if (Clip720p().empty()) {
    state.SkipWithError("no VP8 encoder to make the clip");
    return;
  }
  TQMT_D3D_Renderer renderer(nullptr);
  if (!StartRenderer(renderer, state)) return;
  TVideoTechniques base(renderer);
  if (!base.Ready(state)) return;
  TBenchEnvironment env;
  env.R = &renderer;
  TQMT_Renderer_Texture target;
  TQMT_Renderer_Surface surface;
  MakeTexture(renderer, target, QStringLiteral("DecodeTarget"), kTexW, kTexH, 28, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  target.GetSurfaceLevel(0, surface);
  TUploadingFloor floor;
  floor.R = &renderer;
  floor.Surface = &surface;
  TQMT_VideoOnTexture_Player player(&env, 0);
  player.SetFrameBlendingTechnique(fbtNoBlend);
  player.SetDestTexture(&target, false);
  TDrawingPlayer drawing;
  drawing.Player = &player;
  drawing.R = &renderer;
  int64_t frames = 0;
  RunAgainstFloor(
      state,
      [&] {
        TQMT_VideoRendererOptions o;
        o.Device = &renderer.FD3D12_Device->D3D12;
        o.Pacing = false;
        o.Player = &drawing;
        DecodeInto(QMT_CreateVideoRendererElement(o));
        frames += kClipFrames;
      },
      [&] {
        GstElement* f = gst_element_factory_make("appsink", nullptr);
        g_object_set(f, "sync", FALSE, "max-buffers", 1u, nullptr);
        GstAppSinkCallbacks cb{};
        cb.new_sample = &TUploadingFloor::OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(f), &cb, &floor, nullptr);
        DecodeInto(f);
      });
  if (drawing.Failed > 0 || drawing.Frames != frames || floor.Failed > 0 || floor.Frames != frames)
    state.SkipWithError("frames lost or not drawn");
  state.counters["frames"] = double(frames);
  state.counters["frames_drawn"] = double(drawing.Frames);
  state.counters["floor_frames_drawn"] = double(floor.Frames);
  player.Destroy();
  surface.Release();
}
BENCHMARK(BM_DecodeToDestination_720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The decoded clip's frames into a player, each handed on at once and held until the shared
// position passes it, as the play position holds a player's decoder.
struct TPacedPlayer : IQMT_VideoRendererPlayer {
  int64_t CalcActualStreamPosition() override { return Position->load(); }
  HRESULT RenderFrame(const TQMT_VideoRendererFrame& F, const TQMT_VideoRendererInputPinConnectionData& D) override {
    const HRESULT hr = Player->RenderFrame(F, D);
    {
      std::scoped_lock l(*Lock);
      if (FAILED(hr)) ++Failed;
      ++Frames;
      Data = D;
    }
    Changed->notify_all();
    return hr;
  }
  bool AdjustVideoBackBufferData(const TRECT32& Rect, D3DFORMAT Format) override {
    return Player->AdjustVideoBackBufferData(Rect, Format);
  }
  TQMT_VideoOnTexture_Player* Player = nullptr;
  std::atomic<int64_t>* Position = nullptr;
  std::mutex* Lock = nullptr;
  std::condition_variable* Changed = nullptr;
  int64_t Frames = 0, Failed = 0;  // *Lock
  TQMT_VideoRendererInputPinConnectionData Data;
};

// The clip's decode into Sink, started; the caller waits for its end.
gstown::TElement StartDecode(GstElement* Sink) {
  const std::string d = "filesrc location=" + Clip720p() +
                        " ! matroskademux ! vp8dec ! videoconvert ! capsfilter name=src_end caps=video/x-raw,format=NV12";
  gstown::TElement p(gstown::Sink, gst_parse_launch(d.c_str(), nullptr));
  gst_bin_add(GST_BIN(p.get()), Sink);
  const gstown::TElement end(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "src_end"));
  gst_element_link(end.get(), Sink);
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  return p;
}
void EndDecode(const gstown::TElement& P) {
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(P.get()));
  const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND,
                                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  gst_element_set_state(P.get(), GST_STATE_NULL);
}

// Four players each decoding the clip, their frames drawn into their destinations in one list per
// render frame, next to four bare decodes whose frames are uploaded into textures and drawn as
// quads in one list per frame (the floor).
void BM_Decode4ToDestinations_720p(benchmark::State& state) {
  gst_init(nullptr, nullptr);
  if (Clip720p().empty()) {
    state.SkipWithError("no VP8 encoder to make the clip");
    return;
  }
  TQMT_D3D_Renderer renderer(nullptr);
  if (!StartRenderer(renderer, state)) return;
  TVideoTechniques base(renderer);
  if (!base.Ready(state)) return;
  TBenchEnvironment env;
  env.R = &renderer;
  std::vector<std::unique_ptr<TQMT_VideoOnTexture_Player>> players;
  std::vector<TQMT_Renderer_Texture> targets(kPlayers), frames(kPlayers);
  std::vector<TQMT_Renderer_Surface> surfaces(kPlayers);
  std::vector<TPacedPlayer> paced(kPlayers);
  std::atomic<int64_t> position{0};
  std::mutex lock;
  std::condition_variable changed;
  for (int32_t i = 0; i < kPlayers; ++i) {
    MakeTexture(renderer, targets[size_t(i)], QStringLiteral("DecodeTarget%1").arg(i), kTexW, kTexH, 28,
                D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    targets[size_t(i)].GetSurfaceLevel(0, surfaces[size_t(i)]);
    players.push_back(std::make_unique<TQMT_VideoOnTexture_Player>(&env, i));
    players.back()->SetFrameBlendingTechnique(fbtNoBlend);
    players.back()->SetDestTexture(&targets[size_t(i)], false);
    paced[size_t(i)].Player = players.back().get();
    paced[size_t(i)].Position = &position;
    paced[size_t(i)].Lock = &lock;
    paced[size_t(i)].Changed = &changed;
  }
  int64_t drawn = 0, floorDrawn = 0, failed = 0;
  // The render thread's wait for the players' next frames: what the paced hand-over costs it.
  std::chrono::steady_clock::duration waitForFrames{};
  RunAgainstFloor(
      state,
      [&] {
        position = 0;
        for (TPacedPlayer& p : paced) p.Frames = 0;
        std::vector<gstown::TElement> pipes;
        for (TPacedPlayer& p : paced) {
          TQMT_VideoRendererOptions o;
          o.Device = &renderer.FD3D12_Device->D3D12;
          o.Player = &p;
          pipes.push_back(StartDecode(QMT_CreateVideoRendererElement(o)));
        }
        for (int n = 0; n < kClipFrames; ++n) {
          {
            const auto waited = std::chrono::steady_clock::now();
            std::unique_lock l(lock);
            changed.wait_for(l, std::chrono::seconds(60), [&] {
              return std::all_of(paced.begin(), paced.end(), [&](const TPacedPlayer& p) { return p.Frames > n; });
            });
            waitForFrames += std::chrono::steady_clock::now() - waited;
          }
          // The next frames are due: the decoders go on while this render frame draws, as the
          // floor's decoders fill their one-sample queues.
          position = int64_t(n + 1) * 400'000;
          renderer.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
          TQMT_VideoFrameBatch batch(&renderer);
          for (TPacedPlayer& p : paced) {
            TQMT_VideoRendererInputPinConnectionData d;
            {
              std::scoped_lock l(lock);
              d = p.Data;
            }
            if (FAILED(p.Player->RenderVideoRTBackbuffersToDestTextures(d.FVideoSourceRect, 1.0f, false))) ++failed;
            ++drawn;
          }
          if (FAILED(batch.Finish())) ++failed;
        }
        position = INT64_MAX;
        for (const gstown::TElement& p : pipes) EndDecode(p);
      },
      [&] {
        std::vector<gstown::TElement> pipes;
        std::vector<GstElement*> sinks;
        for (int32_t i = 0; i < kPlayers; ++i) {
          GstElement* f = gst_element_factory_make("appsink", nullptr);
          g_object_set(f, "sync", FALSE, "max-buffers", 1u, nullptr);
          sinks.push_back(f);
          pipes.push_back(StartDecode(f));
        }
        TQMT_D3D12_Renderer_CommandManager* g = renderer.FD3D12_CommandManager_Graphics;
        for (int n = 0; n < kClipFrames; ++n) {
          std::vector<gstown::TSample> samples;
          for (GstElement* s : sinks) samples.emplace_back(gstown::Adopt, gst_app_sink_pull_sample(GST_APP_SINK(s)));
          renderer.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
          renderer.D3D12_CommandManager_EnterBeginRecording(g, false);
          for (int32_t i = 0; i < kPlayers; ++i) {
            GstSample* sample = samples[size_t(i)].get();
            const gstown::TBufferMap map(sample ? gst_sample_get_buffer(sample) : nullptr, GST_MAP_READ);
            if (!map) {
              ++failed;
              continue;
            }
            D3D12_RESOURCE_DESC desc{};
            desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
            desc.Width = kW;
            desc.Height = kH * 3 / 2;
            desc.DepthOrArraySize = 1;
            desc.MipLevels = 1;
            desc.Format = 61;  // R8: the luma rows and the chroma rows below them
            desc.SampleDesc = {1, 0};
            D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
            srv.ViewDimension = 4;
            srv.Format = desc.Format;
            const HRESULT hr = renderer.D3D12_CreateOrUpdate_Texture(
                QStringLiteral("FloorFrame%1").arg(i), frames[size_t(i)], desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                renderer.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, g,
                map.data(), std::min<size_t>(map.size(), size_t(kW) * kH * 3 / 2), kW);
            if (FAILED(hr)) ++failed;
            else
              renderer.D3D12_DrawTexturedQuadOnSurface(&surfaces[size_t(i)], 1.0f, frames[size_t(i)], false,
                                                       QStringLiteral("Bench"), 1000, false);
            ++floorDrawn;
          }
          for (TQMT_Renderer_Surface*& s : g->Renderer_CommandList().ActiveRenderTargets) s = nullptr;
          renderer.D3D12_CommandManager_EndExecuteAndLeave(g);
        }
        for (const gstown::TElement& p : pipes) EndDecode(p);
      });
  int64_t lost = 0;
  for (TPacedPlayer& p : paced) lost += p.Failed;
  if (failed > 0 || lost > 0 || drawn != floorDrawn) state.SkipWithError("frames lost or not drawn");
  state.counters["frames_drawn"] = double(drawn);
  state.counters["floor_frames_drawn"] = double(floorDrawn);
  if (state.iterations() > 0)
    state.counters["wait_for_frames_ms"] =
        std::chrono::duration<double, std::milli>(waitForFrames).count() / double(state.iterations());
  for (auto& p : players) p->Destroy();
  players.clear();
  for (TQMT_Renderer_Surface& s : surfaces) s.Release();
}
BENCHMARK(BM_Decode4ToDestinations_720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunRendererBenchmarks(argc, argv); }
