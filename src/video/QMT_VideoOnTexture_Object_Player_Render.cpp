// A player's frame into its objects' textures: the back buffer the streaming thread fills, its
// upload on the render thread and the video-source technique's draw into every destination.

#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_D3D_Image.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

constexpr uint32_t FourCC(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

struct TMethodRow {
  uint32_t Code;
  int32_t Method;
};
const TMethodRow kFourCCMethods[] = {
    {FourCC("YUY2"), 1},  {FourCC("YUYV"), 1},  {FourCC("UYVY"), 10}, {FourCC("YV12"), 2},
    {FourCC("NV12"), 3},  {FourCC("P010"), 3},  {FourCC("P016"), 3},  {FourCC("AYUV"), 6},
    {FourCC("Y410"), 7},  {FourCC("444P"), 9},  {FourCC("YV24"), 9},  {FourCC("P210"), 11},
    {FourCC("P216"), 11}, {FourCC("RGB0"), 13},
};

struct TFormatRow {
  D3DFORMAT Dx9;
  DXGI_FORMAT Dxgi;
};
const TFormatRow kFormats[] = {
    {D3DFMT_L8, 61},           {D3DFMT_L16, 56},          {D3DFMT_A8R8G8B8, 87},     {D3DFMT_X8R8G8B8, 87},
    {D3DFMT_A2R10G10B10, 24},  {D3DFMT_A16B16G16R16, 11}, {D3DFMT_R5G6B5, 85},       {D3DFMT_X1R5G5B5, 86},
    {D3DFMT_A1R5G5B5, 86},     {D3DFMT_A4R4G4B4, 115},    {D3DFMT_X4R4G4B4, 115},
};

// NV12 and P010 are read as a luma and a chroma view (R8G8 or R16G16): two loads a pixel
// instead of three. 0: the frame is one texture.
DXGI_FORMAT ChromaViewFormat(const TQMT_VideoBackBuffer& F) {
  if (F.Method != 3 || F.VideoHeight <= 0 || F.TextureWidth % 2 != 0 || F.TextureHeight <= uint32_t(F.VideoHeight))
    return 0;
  return F.TextureFormat == D3DFMT_L8 ? DXGI_FORMAT_R8G8_UNORM
         : F.TextureFormat == D3DFMT_L16 ? DXGI_FORMAT_R16G16_UNORM
                                         : 0;
}
bool HasChromaView(const TQMT_VideoBackBuffer& F) { return ChromaViewFormat(F) != 0; }

}  // namespace

int32_t QMT_VideoSourceMethod(const TQMT_VideoRendererInputPinConnectionData& Data) {
  for (const TMethodRow& r : kFourCCMethods)
    if (r.Code == uint32_t(Data.FVideoFormat)) return r.Method;
  switch (Data.FVideoFormat) {
    case D3DFMT_L8:  // RGB24, three bytes a pixel in a byte texture
      return 12;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      // RGB32 says it carries alpha, but its fourth byte is filler: only ARGB32 keeps it.
      return Data.FVideoSourceFormatDesc.startsWith(QLatin1String("ARGB")) ? 0 : -1;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
      return -1;
    default:
      return kNoVideoSourceMethod;
  }
}

DXGI_FORMAT MFMapDX9FormatToDXGIFormat(D3DFORMAT Format) {
  for (const TFormatRow& r : kFormats)
    if (r.Dx9 == Format) return r.Dxgi;
  return 0;
}

TRECT32 QMT_VideoDestRect(int32_t VideoW, int32_t VideoH, int32_t TexW, int32_t TexH, bool DontStretch) {
  TRECT32 r{0, 0, TexW, TexH};
  if (VideoW == TexW)
    r = {0, 0, VideoW, VideoH};
  else if (DontStretch)
    r = {1, 1, VideoW + 1, VideoH + 1};
  r.right = std::min(r.right, TexW);
  r.bottom = std::min(r.bottom, TexH);
  return r;
}

TQMT_FrameBlend QMT_FrameBlendFactor(TQMT_FrameBlendingTechnique Technique, int64_t Position, int64_t TimeA,
                                     int64_t TimeB, bool NewFrame) {
  TQMT_FrameBlend b;
  if (Technique == fbtNoBlend || TimeB < 0 || TimeB == TimeA) {
    b.T0 = TimeA - 500'000;
    b.T1 = TimeA + 500'000;
    return b;
  }
  b.T0 = std::min(TimeA, TimeB);
  b.T1 = std::max(TimeA, TimeB);
  // The earlier frame's share; limited first, since the sine repeats outside 0..1.
  double f = std::clamp(1.0 - double(Position - b.T0) / double(b.T1 - b.T0), 0.0, 1.0);
  if (Technique == fbtSinusBlend || Technique == fbtShiftedSinusBlend || Technique == fbtFullFrameOnceSinusBlend)
    f = std::sin((f - 0.5) * std::numbers::pi);
  if (NewFrame && (Technique == fbtFullFrameOnceLinearBlend || Technique == fbtFullFrameOnceSinusBlend))
    f = f < 0.5 ? 0 : 1;
  f = std::clamp(f, 0.0, 1.0);
  b.Factor = float(TimeA <= TimeB ? f : 1.0 - f);
  return b;
}

QString QMT_FrameBlendingTechniqueName(TQMT_FrameBlendingTechnique Technique) {
  static const char* const kNames[] = {"Linear blending",        "Linear, synced to Screen-FPS",
                                       "Linear, full frame once", "Sinus blending",
                                       "Sinus, synced to Screen-FPS", "Sinus, full frame once",
                                       "No blending"};
  const int32_t i = int32_t(Technique);
  return i >= 0 && i <= int32_t(fbtNoBlend) ? QString::fromLatin1(kNames[i]) : QString();
}

int64_t TQMT_FrameBlendShift::Step(bool NewFrame, int64_t Position, int64_t T0, int64_t T1, int64_t FrameTime,
                                   int64_t NowMS, double RefreshMS) {
  N = NewFrame ? 0 : N + 1;
  if (!NewFrame && N <= 4 && Position != CPL) return S;
  int64_t c = 0;
  if (Position != CPL && N <= 4) {
    // The speed is measured from one new frame to the next.
    TickLastMS = TickMS;
    TickMS = NowMS;
    SpeedLast = Speed;
    const int64_t dt = std::max<int64_t>((TickMS - TickLastMS) * 10'000, 50'000);
    Speed = double(std::llabs(Position - CPL)) / double(dt);
    c = std::llround(double(FrameTime) * Speed);
    if (Position > CPL) {
      if (Position - T0 > 0) c = std::min(c, Position - T0);
    } else {
      c = -c;
      if (Position - T1 <= 0) c = std::max(c, Position - T1);
    }
    CPL = Position;
  }
  if (c != S) {
    // An unknown refresh rate counts as 60 Hz.
    const int64_t m = std::llround(RefreshMS > 0 ? RefreshMS : 16.0) * 10'000;
    if (std::llabs(S - c) < m)
      S = c;
    else
      S += c > S ? m : -m;
  }
  return S;
}

void QMT_CheckFrameShiftOffset(int64_t& Offset, bool NoBlendPlaying, int64_t Position,
                               const TQMT_FrameShiftReads& Reads, int64_t D) {
  if (!NoBlendPlaying || Position == Reads.R || Reads.R == Reads.RR) {
    Offset = 0;
    return;
  }
  // The same frame read twice, or a jump rather than play: the offset stays.
  if (Reads.Index == Reads.PrevIndex) return;
  if (std::llabs(std::llabs(Reads.R - Reads.RR) - std::llabs(Reads.F - Reads.FF)) >= D * 2 / 10) return;
  const int64_t d = Reads.R - Reads.F;
  if (d >= D) {
    Offset = 0;
    return;
  }
  const int64_t c = D / 2, step = D / 10;
  if (Offset < c && d < D / 4)
    Offset += step;
  else if (Offset > -c && d > D * 3 / 4)
    Offset -= step;
}

int64_t TQMT_VideoOnTexture_Player::CheckFrameShiftOffset(const TQMT_DS_MultibufferSampleList& List,
                                                          int64_t Position, int64_t D) {
  return CheckFrameShiftOffset(QMT_FrameShiftReadsOf(List), Position, D);
}

int64_t TQMT_VideoOnTexture_Player::CheckFrameShiftOffset(const TQMT_FrameShiftReads& reads, int64_t Position,
                                                          int64_t D) {
  int64_t offset = FFrameShiftOffset.load();
  QMT_CheckFrameShiftOffset(offset,
                            FrameBlendingTechnique() == fbtNoBlend && FStatus == TQMT_VideoPlayerStatus::msPlaying,
                            Position, reads, D);
  FFrameShiftOffset = offset;
  return offset;
}

// ---------------------------------------------------------------------------------------------

HRESULT TQMT_VideoOnTexture_Player::PrepareNextRTBackBufferData(const TQMT_VideoRendererFrame& Frame,
                                                                const TQMT_VideoRendererInputPinConnectionData& Data) {
  // Streaming thread: the decoder's sample goes back to its pool after this call, so the frame
  // is copied now.
  const bool blend = FrameBlendingTechnique() != fbtNoBlend;
  return FillBackBuffer(
      Frame, Data,
      [&](int32_t Method, HRESULT& Result) -> TBackBufferRecord* {
        TQMT_VideoBackBuffer& b0 = FBackBufferRecords[FBackBufferPtr[0]].Frame;
        TQMT_VideoBackBuffer& b1 = FBackBufferRecords[FBackBufferPtr[1]].Frame;
        auto holds = [&](const TQMT_VideoBackBuffer& b, int64_t Time) {
          return b.HasData && b.FrameTime == Time && b.Pitch == Frame.Pitch && b.Method == Method &&
                 b.TextureHeight == Data.FVideoTextureHeight;
        };
        if (holds(b0, Frame.StartTime) || (blend && holds(b1, Frame.StartTime))) {
          Result = S_FALSE;
          return nullptr;
        }
        // The frame goes into an empty buffer, else not over the one to keep, else over the one
        // farthest from it in time: the older one while playing forwards.
        int32_t target = 0;
        if (!blend) {
          b1.HasData = false;
        } else if (b0.HasData) {
          const int64_t keep = Frame.FrameTimeToKeep;
          if (!b1.HasData || (keep >= 0 && holds(b0, keep)))
            target = 1;
          else if (!(keep >= 0 && holds(b1, keep)) &&
                   std::llabs(b1.FrameTime - Frame.StartTime) > std::llabs(b0.FrameTime - Frame.StartTime))
            target = 1;
        }
        return &FBackBufferRecords[FBackBufferPtr[target]];
      },
      [&] {
        // Buffer 0 holds the earlier frame.
        const TQMT_VideoBackBuffer& b0 = FBackBufferRecords[FBackBufferPtr[0]].Frame;
        const TQMT_VideoBackBuffer& b1 = FBackBufferRecords[FBackBufferPtr[1]].Frame;
        if (b0.HasData && b1.HasData && b0.FrameTime > b1.FrameTime) std::swap(FBackBufferPtr[0], FBackBufferPtr[1]);
      });
}

HRESULT TQMT_VideoOnTexture_Player::FillBackBuffer(
    const TQMT_VideoRendererFrame& Frame, const TQMT_VideoRendererInputPinConnectionData& Data,
    const std::function<TBackBufferRecord*(int32_t Method, HRESULT& Result)>& Choose,
    const std::function<void()>& Filled) {
  // On the GPU from the sample's upload memory when it can, else its bytes are kept here until
  // the render thread uploads them.
  if (!Frame.Sample || !Frame.Sample->Bits()) return E_POINTER;
  const int32_t method = QMT_VideoSourceMethod(Data);
  if (method == kNoVideoSourceMethod || MFMapDX9FormatToDXGIFormat(Data.FVideoTextureFormat) == 0) return E_FAIL;
  const uint64_t size = uint64_t(Frame.Pitch) * Data.FVideoTextureHeight;
  if (size == 0 || size > Frame.Sample->Size()) return E_FAIL;
  const bool right = Frame.RightSample != nullptr;
  if (right && (!Frame.RightSample->Bits() || size > Frame.RightSample->Size())) return E_FAIL;
  // The graphics manager first, as the render thread takes it before the records: its draws of
  // the back buffers run before the copy may change them. Waited for a few ms at most: a busy
  // list leaves the frame to the CPU way.
  TQMT_D3D_Renderer* r = Env()->Renderer();
  TQMT_D3D12_Renderer_CommandManager* m = r ? r->FD3D12_CommandManager_Graphics : nullptr;
  std::unique_lock<TQMT_D3D12_Renderer_CommandManager> ml;
  // A pair of views goes the CPU way: both are uploaded together on the render thread.
  if (m && !right && Frame.Sample->Resource() && Frame.Pitch % 256 == 0 && m->Lock(5))
    ml = std::unique_lock(*m, std::adopt_lock);
  std::scoped_lock l(FBackBufferLock);
  HRESULT result = S_OK;
  TBackBufferRecord* chosen = Choose(method, result);
  if (!chosen) return result;
  TBackBufferRecord& rec = *chosen;
  TQMT_VideoBackBuffer layout;
  layout.TextureWidth = Frame.TextureWidth;
  layout.TextureHeight = Data.FVideoTextureHeight;
  layout.Pitch = Frame.Pitch;
  layout.TextureFormat = Data.FVideoTextureFormat;
  layout.Method = method;
  layout.VideoWidth = Data.FVideoWidth;
  layout.VideoHeight = std::abs(Data.FVideoHeight);
  layout.FlipVertical = Data.FVideoBottomUp;
  const HRESULT gpu = ml.owns_lock() ? CopyFrameOnGPU(Frame, rec, layout) : S_FALSE;
  // A failed copy leaves the buffer as it was: the old picture is not counted as this frame.
  if (FAILED(gpu)) return gpu;
  TQMT_VideoBackBuffer& b = rec.Frame;
  if (gpu == S_OK) {
    b.Bits.clear();
  } else {
    b.Bits.resize(size_t(size));
    std::memcpy(b.Bits.data(), Frame.Sample->Bits(), size_t(size));
  }
  if (right) {
    b.RightBits.resize(size_t(size));
    std::memcpy(b.RightBits.data(), Frame.RightSample->Bits(), size_t(size));
  } else {
    b.RightBits.clear();
  }
  layout.Bits = std::move(b.Bits);
  layout.RightBits = std::move(b.RightBits);
  layout.HasRightView = right;
  b = std::move(layout);
  b.FrameTime = Frame.StartTime;
  b.HasData = true;
  b.InTexture = gpu == S_OK;
  b.Generation = ++FNextGeneration;
  if (b.InTexture) rec.UploadedGeneration = b.Generation;
  FMultibuffer_NewFrameInBuffer = true;
  Filled();
  return S_OK;
}

namespace {
// The texture of a back buffer (and an 8-bit NV12 frame's chroma view) in the frame's layout.
HRESULT EnsureBackBufferTexture(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, const QString& Name,
                                TQMT_Renderer_Texture& T, uint32_t W, uint32_t H, DXGI_FORMAT F,
                                const uint8_t* Data, size_t Size, uint32_t Pitch) {
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = W;
  desc.Height = H;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.Format = F;
  desc.SampleDesc = {1, 0};
  D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
  srv.Format = F;
  srv.ViewDimension = QMT_D3D12::kSRV_Texture2D;
  srv.Shader4ComponentMapping = QMT_D3D12::kDefaultComponentMapping;
  srv.MipLevels = 1;
  HRESULT h = R->D3D12_CreateOrUpdate_Texture(Name, T, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                              R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, M, Data, Size, Pitch);
  // S_FALSE: the texture of the last frame was kept.
  if (h == S_FALSE) h = S_OK;
  TQMT_Renderer_D3D12_Resource* res = T.Resource();
  if (SUCCEEDED(h) && (!res || !res->GPUResource || !T.SRVData.IsSet)) h = E_POINTER;
  return h;
}
}  // namespace

HRESULT TQMT_VideoOnTexture_Player::CopyFrameOnGPU(const TQMT_VideoRendererFrame& Frame, TBackBufferRecord& Rec,
                                                   const TQMT_VideoBackBuffer& Layout) {
  // Graphics manager and back-buffer lock held. The list must be free: a list someone records
  // is not ours to execute.
  TQMT_D3D_Renderer* r = Env()->Renderer();
  TQMT_D3D12_Renderer_CommandManager* m = r ? r->FD3D12_CommandManager_Graphics : nullptr;
  TQMT_D3D12_VkDevice* dev = nullptr;
  ID3D12Resource* upload = Frame.Sample->Resource();
  const DXGI_FORMAT format = MFMapDX9FormatToDXGIFormat(Layout.TextureFormat);
  const uint32_t texel = DXGI_BitsPerPixel(format) / 8;
  if (!m || !upload || !upload->Buffer || !r->D3D12_DeviceIfAny(dev) || texel == 0 || Layout.Pitch % texel != 0 ||
      Layout.Pitch / texel < Layout.TextureWidth || m->Renderer_CommandList().ActiveCommandListState == clsRecord)
    return S_FALSE;
  HRESULT hr = r->D3D12_CommandManager_EnterBeginRecording(m, false);
  if (FAILED(hr)) return S_FALSE;
  WaitForFrameCopy();  // a frame ago: done long since
  HRESULT copied = S_OK;
  try {
    struct TPart {
      TQMT_Renderer_Texture* Texture;
      uint64_t Offset;
      uint32_t W, H, RowTexels;
    };
    std::vector<TPart> parts;
    if (!Rec.Texture) Rec.Texture = std::make_unique<TQMT_Renderer_Texture>();
    const QString name = PlayerName() + QStringLiteral(".VideoRTBackBufferData[%1]").arg(&Rec - FBackBufferRecords);
    copied = EnsureBackBufferTexture(r, m, name, *Rec.Texture,
                                     Layout.TextureWidth, Layout.TextureHeight, format, nullptr, 0, 0);
    parts.push_back({Rec.Texture.get(), 0, Layout.TextureWidth, Layout.TextureHeight, Layout.Pitch / texel});
    if (SUCCEEDED(copied) && HasChromaView(Layout)) {
      if (!Rec.Chroma) Rec.Chroma = std::make_unique<TQMT_Renderer_Texture>();
      const uint32_t rows = Layout.TextureHeight - uint32_t(Layout.VideoHeight);
      const DXGI_FORMAT cf = ChromaViewFormat(Layout);
      copied = EnsureBackBufferTexture(r, m, name + QStringLiteral(".Chroma"),
                                       *Rec.Chroma, Layout.TextureWidth / 2, rows, cf, nullptr, 0, 0);
      parts.push_back({Rec.Chroma.get(), uint64_t(Layout.Pitch) * uint64_t(Layout.VideoHeight),
                       Layout.TextureWidth / 2, rows, Layout.Pitch / (2 * texel)});
    }
    TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
    for (const TPart& p : parts) {
      if (FAILED(copied)) break;
      TQMT_Renderer_D3D12_Resource* dst = p.Texture->Resource();
      r->D3D12_ResourceBarrier(&list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_COPY_DEST);
      VkBufferImageCopy region{};
      region.bufferOffset = p.Offset;
      region.bufferRowLength = p.RowTexels;
      region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.imageExtent = {p.W, p.H, 1};
      vkCmdCopyBufferToImage(m->CommandList()->TransferBuffer(), upload->Buffer, dst->GPUResource->Image,
                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
      r->D3D12_ResourceBarrier(&list, dst, dst->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
  } catch (const std::exception& e) {
    copied = E_FAIL;
    Log(QStringLiteral(".PrepareNextRTBackBufferData exception: ") + QString::fromUtf8(e.what()));
  }
  hr = SubmitFrameCopy(m, *Frame.Sample);
  if (SUCCEEDED(copied) && FAILED(hr)) copied = hr;
  if (FAILED(copied)) {
    // Whatever the textures hold now is no frame of ours.
    Rec.Frame.HasData = false;
    Rec.UploadedGeneration = 0;
  }
  return copied;
}

HRESULT TQMT_VideoOnTexture_Player::SubmitFrameCopy(TQMT_D3D12_Renderer_CommandManager* M,
                                                    const TQMT_VideoRendererMediaSample& Sample) {
  // Submitted without a wait: the draws that read the textures follow on the same queue, and
  // the sample's memory is waited for by whoever writes it again. An allocator that has not been
  // reset for a while (nobody drew) is waited for and reset here, so its buffers do not pile up.
  TQMT_D3D_Renderer* r = Env()->Renderer();
  ID3D12CommandAllocator* a = M->CommandAllocator();
  if (!a || a->BuffersUsed >= kUnwaitedCopiesMax) return r->D3D12_CommandManager_EndExecuteAndLeave(M);
  HRESULT hr = E_FAIL;
  try {
    hr = M->CommandList_EndRecordingAndExecute(false, false, nullptr);
    if (SUCCEEDED(hr) && a->LastFence) {
      Sample.NoteGPURead(a->LastFence.get(), a->LastFenceValue);
      FCopyFence = a->LastFence;
      FCopyValue = a->LastFenceValue;
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral(".PrepareNextRTBackBufferData exception: ") + QString::fromUtf8(e.what()));
  }
  M->Unlock();  // the hold the recording's start took
  return hr;
}

void TQMT_VideoOnTexture_Player::WaitForFrameCopy() {
  if (!FCopyFence) return;
  if (FCopyFence->GetCompletedValue() < FCopyValue && FCopyFence->WaitFor(FCopyValue, 20000) != VK_SUCCESS)
    Log(QStringLiteral(".PrepareNextRTBackBufferData: the GPU copy of a frame did not end in 20000 ms"));
  FCopyFence = TQMT_ComPtr<ID3D12Fence>();
}

void TQMT_VideoOnTexture_Player::AddDestTexture(TQMT_Renderer_Texture* Texture, bool DontStretch,
                                                TQMT_Renderer_Texture* RightEye) {
  if (!Texture) return;
  if (RightEye == Texture) RightEye = nullptr;
  std::scoped_lock l(FDestLock);
  auto it = std::find_if(FDests.begin(), FDests.end(), [&](const TDest& d) { return d.Texture == Texture; });
  if (it != FDests.end()) {
    it->DontStretch = DontStretch;
    it->RightEye = RightEye;
  } else {
    FDests.push_back({Texture, DontStretch, RightEye});
  }
  if (!FDestTexture.load()) FDestTexture = Texture;
  FStereo3D_InUse = std::any_of(FDests.begin(), FDests.end(), [](const TDest& d) { return d.RightEye; });
}

void TQMT_VideoOnTexture_Player::SetDestRightEyeTexture(TQMT_Renderer_Texture* Texture,
                                                        TQMT_Renderer_Texture* RightEye) {
  std::scoped_lock l(FDestLock);
  for (TDest& d : FDests)
    if (d.Texture == Texture) d.RightEye = RightEye == Texture ? nullptr : RightEye;
  FStereo3D_InUse = std::any_of(FDests.begin(), FDests.end(), [](const TDest& d) { return d.RightEye; });
}

bool TQMT_VideoOnTexture_Player::GetStereo3D_RightEyeTex(int32_t Index, TQMT_Renderer_Texture*& RightEyeTex) {
  std::scoped_lock l(FDestLock);
  RightEyeTex = Index >= 0 && Index < int32_t(FDests.size()) ? FDests[size_t(Index)].RightEye : nullptr;
  return RightEyeTex != nullptr;
}

int32_t TQMT_VideoOnTexture_Player::DestTextureCount() {
  std::scoped_lock l(FDestLock);
  return int32_t(FDests.size());
}

void TQMT_VideoOnTexture_Player::RemoveDestTextures() {
  // The graphics manager first, as the render thread takes them: a list recording or running a
  // draw into these textures holds it.
  TQMT_D3D_Renderer* r = Env()->Renderer();
  TQMT_D3D12_Renderer_CommandManager* m = r ? r->FD3D12_CommandManager_Graphics : nullptr;
  std::unique_lock<TQMT_D3D12_Renderer_CommandManager> ml;
  if (m) ml = std::unique_lock(*m);
  std::scoped_lock l(FDestLock);
  FDests.clear();
  FDestTexture = nullptr;
  FStereo3D_InUse = false;
}

bool TQMT_VideoOnTexture_Player::AdjustVideoBackBufferData(const TRECT32& SourceRect, D3DFORMAT Format) {
  const int32_t w = SourceRect.right - SourceRect.left, h = SourceRect.bottom - SourceRect.top;
  if (w <= 0 || h <= 0) return false;
  std::scoped_lock l(FBackBufferLock);
  const TQMT_VideoBackBuffer& b0 = FBackBufferRecords[FBackBufferPtr[0]].Frame;
  if ((Format == 0 || Format == FVideoRTBackBufferFormat) && b0.HasData && int32_t(b0.VideoWidth) == w &&
      int32_t(b0.VideoHeight) == h)
    return false;
  if (Format != 0) FVideoRTBackBufferFormat = Format;
  // The newest frame stays on screen until the first of the new kind replaces it; the other one
  // would be blended with that.
  const TQMT_VideoBackBuffer& b1 = FBackBufferRecords[FBackBufferPtr[1]].Frame;
  if (b1.HasData && (!b0.HasData || b1.FrameTime > b0.FrameTime)) std::swap(FBackBufferPtr[0], FBackBufferPtr[1]);
  FBackBufferRecords[FBackBufferPtr[1]].Frame.HasData = false;
  return true;
}

void TQMT_VideoOnTexture_Player::ForgetUploadedFrame() {
  // A frame the GPU copied on the streaming thread is in its texture whatever the list did.
  std::scoped_lock l(FBackBufferLock);
  for (TBackBufferRecord& r : FBackBufferRecords)
    if (!r.Frame.InTexture) r.UploadedGeneration = 0;
  FQuadUploaded = false;
}

void TQMT_VideoOnTexture_Player::ReleaseVideoDeviceObjects() {
  std::scoped_lock l(FBackBufferLock);
  WaitForFrameCopy();
  for (TBackBufferRecord& r : FBackBufferRecords) {
    r.Texture.reset();
    r.Chroma.reset();
    r.RightTexture.reset();
    r.RightChroma.reset();
    r.UploadedGeneration = 0;
    // Its bytes were only in the texture.
    if (r.Frame.InTexture) r.Frame.HasData = false;
  }
  FQuad.reset();
  FQuadUploaded = false;
}

TQMT_VideoBackBuffer TQMT_VideoOnTexture_Player::BackBuffer(int32_t Index) {
  std::scoped_lock l(FBackBufferLock);
  return FBackBufferRecords[FBackBufferPtr[Index == 0 ? 0 : 1]].Frame;
}

QString TQMT_VideoOnTexture_Player::VideoRTFadeFactorInfosStr() {
  std::scoped_lock l(FBackBufferLock);
  return FVideoRTFadeFactorInfosStr;
}

HRESULT TQMT_VideoOnTexture_Player::RenderVideoRTBackbuffersToDestTextures(const TRECT32& SourceRect,
                                                                           float Blendfactor, bool FlipVertical) {
  // Render thread: the upload of a new frame first, then one draw per destination, into the
  // frame's shared list when one is open (TQMT_VideoFrameBatch), else into a list of its own
  // executed here; either way before the scene samples the textures.
  (void)SourceRect, (void)FlipVertical;
  TQMT_D3D_Renderer* r = Env()->Renderer();
  if (!r) return S_FALSE;  // no renderer: nothing to draw into
  TQMT_D3D12_VkDevice* dev = nullptr;
  if (!r->D3D12_DeviceIfAny(dev)) return S_FALSE;
  TQMT_D3D12_Renderer_CommandManager* m = r->FD3D12_CommandManager_Graphics;
  IQMT_D3D12_ShaderTechnique_UserObject* t = r->FD3D12_ShaderTechnique_VideoSourceRenderer;
  if (!m) return E_FAIL;
  if (!t) {
    LogTechniqueNotReady();
    return E_FAIL;
  }
  // Held until the draws have run: RemoveDestTextures waits on it.
  std::unique_lock ml(*m);
  std::vector<TDest> dests;
  {
    std::scoped_lock l(FDestLock);
    dests = FDests;
  }
  if (dests.empty()) return S_FALSE;
  const int64_t pos = CalcActualStreamPosition();
  std::scoped_lock l(FBackBufferLock);
  const TQMT_FrameBlendingTechnique technique = FrameBlendingTechnique();
  int32_t lead = 0;
  if (technique == fbtNoBlend) {
    // Unblended, the frame at the position: the newest that began by then, else the earlier.
    // The push engine keeps one frame; the pull engine the previous in buffer 0, the newest in 1.
    const TQMT_VideoBackBuffer& f0 = FBackBufferRecords[FBackBufferPtr[0]].Frame;
    const TQMT_VideoBackBuffer& f1 = FBackBufferRecords[FBackBufferPtr[1]].Frame;
    if (f0.HasData && f1.HasData) {
      const bool in0 = f0.FrameTime <= pos, in1 = f1.FrameTime <= pos;
      if (in1 ? !in0 || f1.FrameTime > f0.FrameTime : !in0 && f1.FrameTime < f0.FrameTime) lead = 1;
    }
  }
  TBackBufferRecord& recA = FBackBufferRecords[FBackBufferPtr[lead]];
  TBackBufferRecord& recB = FBackBufferRecords[FBackBufferPtr[1 - lead]];
  const TQMT_VideoBackBuffer& b = recA.Frame;
  if (!b.HasData) return S_FALSE;
  // The second frame only blends with the same layout (a size change between them drops it).
  const TQMT_VideoBackBuffer& bB = recB.Frame;
  const bool useB = technique != fbtNoBlend && bB.HasData && bB.Pitch == b.Pitch && bB.Method == b.Method &&
                    bB.TextureFormat == b.TextureFormat && bB.TextureWidth == b.TextureWidth &&
                    bB.TextureHeight == b.TextureHeight;
  int64_t shown = pos;
  if (useB && (technique == fbtShiftedLinearBlend || technique == fbtShiftedSinusBlend)) {
    const int64_t t0 = std::min(b.FrameTime, bB.FrameTime), t1 = std::max(b.FrameTime, bB.FrameTime);
    shown -= FFrameBlendShift.Step(FMultibuffer_NewFrameInBuffer, pos, t0, t1,
                                   std::llround(FVideoAvgRasterTimeFromMediaMS.load() * 10'000.0), Env()->ClockMS(),
                                   r->Actual_RefreshIntervall_Display());
  }
  const TQMT_FrameBlend blend =
      QMT_FrameBlendFactor(technique, shown, b.FrameTime, useB ? bB.FrameTime : -1, FMultibuffer_NewFrameInBuffer);
  FMultibuffer_NewFrameInBuffer = false;
  {
    // In step when the position needs no frame, or the picture stands for it.
    int64_t first = -1, eos, anfang, ende, start;
    {
      std::scoped_lock p(FCalcActualPositionCS);
      eos = FPositions.FEOSStartTime;
      anfang = FPositions.Position_Anfang;
      ende = FPositions.Position_Ende;
      start = FPositions.FCurrentStartPos;
    }
    if (std::unique_lock g(FGraphLock, std::try_to_lock); g && FFilter)
      first = QMT_VideoRendererTimesOf(FFilter).FFirstFramePosition;
    // An unfinished fill area still being decoded.
    const int64_t fillStart = FFillStart.load(), fillEnd = FFillEnd.load();
    const int64_t filling =
        FUseMultibufferEngine && fillStart < fillEnd && fillEnd != fillStart + 1 ? fillEnd : int64_t(-1);
    FIsInSync = !FUsesClock || pos <= anfang || (ende > 0 && pos >= ende) || Env()->PlayPosition() < start ||
                QMT_VideoFrameInSync(pos, blend, first, eos, filling);
  }
  FVideoRTFadeFactorInfosStr = QString::number(blend.Factor, 'f', 2) + QLatin1Char('[') +
                               QString::number(std::clamp(Blendfactor, 0.0f, 1.0f), 'f', 2) + QLatin1Char(']');
  const bool shared =
      TQMT_VideoFrameBatch::OpenFor(r) || m->Renderer_CommandList().ActiveCommandListState == clsRecord;
  HRESULT hr = shared ? S_OK : r->D3D12_CommandManager_EnterBeginRecording(m, false);
  if (FAILED(hr)) return hr;
  HRESULT drawn = S_OK;
  if (!FQuad || !FQuadUploaded) drawn = MakeQuad(m);
  // A new frame is uploaded first in the same list, then drawn into every destination.
  auto upload = [&](TBackBufferRecord& Rec) {
    const TQMT_VideoBackBuffer& f = Rec.Frame;
    if (Rec.Texture && Rec.UploadedGeneration == f.Generation) return S_OK;
    if (f.InTexture) return E_FAIL;  // its texture went with its bytes
    WaitForFrameCopy();
    if (!Rec.Texture) Rec.Texture = std::make_unique<TQMT_Renderer_Texture>();
    // Named by the record, as the GPU copy names it.
    const QString name = PlayerName() + QStringLiteral(".VideoRTBackBufferData[%1]").arg(&Rec - FBackBufferRecords);
    HRESULT h = EnsureBackBufferTexture(r, m, name, *Rec.Texture, f.TextureWidth, f.TextureHeight,
                                        MFMapDX9FormatToDXGIFormat(f.TextureFormat), f.Bits.data(), f.Bits.size(),
                                        f.Pitch);
    if (SUCCEEDED(h) && HasChromaView(f)) {
      if (!Rec.Chroma) Rec.Chroma = std::make_unique<TQMT_Renderer_Texture>();
      const uint32_t chromaRows = f.TextureHeight - uint32_t(f.VideoHeight);
      h = EnsureBackBufferTexture(r, m, name + QStringLiteral(".Chroma"), *Rec.Chroma, f.TextureWidth / 2, chromaRows,
                                  ChromaViewFormat(f), f.Bits.data() + size_t(f.Pitch) * size_t(f.VideoHeight),
                                  size_t(f.Pitch) * chromaRows, f.Pitch);
    }
    if (SUCCEEDED(h) && f.HasRightView && f.RightBits.size() == f.Bits.size()) {
      // The right view in textures of its own, laid out as the left.
      if (!Rec.RightTexture) Rec.RightTexture = std::make_unique<TQMT_Renderer_Texture>();
      h = EnsureBackBufferTexture(r, m, name + QStringLiteral(".Right"), *Rec.RightTexture, f.TextureWidth,
                                  f.TextureHeight, MFMapDX9FormatToDXGIFormat(f.TextureFormat), f.RightBits.data(),
                                  f.RightBits.size(), f.Pitch);
      if (SUCCEEDED(h) && HasChromaView(f)) {
        if (!Rec.RightChroma) Rec.RightChroma = std::make_unique<TQMT_Renderer_Texture>();
        const uint32_t chromaRows = f.TextureHeight - uint32_t(f.VideoHeight);
        h = EnsureBackBufferTexture(r, m, name + QStringLiteral(".Right.Chroma"), *Rec.RightChroma,
                                    f.TextureWidth / 2, chromaRows, ChromaViewFormat(f),
                                    f.RightBits.data() + size_t(f.Pitch) * size_t(f.VideoHeight),
                                    size_t(f.Pitch) * chromaRows, f.Pitch);
      }
    }
    // A failed upload leaves the last frame standing: it is not counted as this one.
    if (SUCCEEDED(h)) Rec.UploadedGeneration = f.Generation;
    return h;
  };
  try {
    if (SUCCEEDED(drawn)) drawn = upload(recA);
    if (SUCCEEDED(drawn) && useB) drawn = upload(recB);
    TQMT_Renderer_D3D12_Resource* src = SUCCEEDED(drawn) ? recA.Texture->Resource() : nullptr;
    TQMT_Renderer_D3D12_Resource* srcB = SUCCEEDED(drawn) && useB ? recB.Texture->Resource() : nullptr;
    const bool planes = SUCCEEDED(drawn) && HasChromaView(b) && recA.Chroma && (!srcB || recB.Chroma);
    TQMT_Renderer_D3D12_Resource* chromaA = planes ? recA.Chroma->Resource() : nullptr;
    TQMT_Renderer_D3D12_Resource* chromaB = planes && srcB ? recB.Chroma->Resource() : nullptr;
    // A frame of two views shows its right view to the right eyes (both frames' when mixing).
    auto hasRight = [&](const TBackBufferRecord& Rec) {
      return Rec.Frame.HasRightView && Rec.RightTexture && Rec.UploadedGeneration == Rec.Frame.Generation &&
             (!planes || Rec.RightChroma);
    };
    const bool views = SUCCEEDED(drawn) && hasRight(recA) && (!srcB || hasRight(recB));
    TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
    if (SUCCEEDED(drawn)) {
      r->D3D12_ResourceBarrier(&list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      for (TQMT_Renderer_D3D12_Resource* x : {srcB, chromaA, chromaB})
        if (x) r->D3D12_ResourceBarrier(&list, x, x->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      if (views)
        for (const TBackBufferRecord* rec : {&recA, srcB ? &recB : nullptr})
          for (TQMT_Renderer_Texture* x : {rec ? rec->RightTexture.get() : nullptr,
                                           rec && planes ? rec->RightChroma.get() : nullptr})
            if (TQMT_Renderer_D3D12_Resource* res = x ? x->Resource() : nullptr)
              r->D3D12_ResourceBarrier(&list, res, res->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
    // Every destination's left (or only) eye, then its right eye when it has one.
    struct TTarget {
      TQMT_Renderer_Texture* Texture;
      bool DontStretch;
      bool RightEye;
    };
    std::vector<TTarget> targets;
    for (const TDest& d : dests) {
      targets.push_back({d.Texture, d.DontStretch, false});
      if (d.RightEye) targets.push_back({d.RightEye, d.DontStretch, true});
    }
    const TQMT_3DStereoTechnique stereo = Stereo3DTechnique();
    for (const TTarget& d : targets) {
      if (FAILED(drawn)) break;
      TQMT_Renderer_D3D12_Resource* dst = d.Texture->Resource();
      if (!dst || !dst->GPUResource) continue;
      const D3D12_RESOURCE_STATES before = dst->GPUResource_State;
      TQMT_Renderer_Surface level0;
      d.Texture->GetSurfaceLevel(0, level0);
      // The technique adds its colour: the destination starts black and clear (also its border).
      // Cleared once bound, the clear becomes the draw's load instead of a pass of its own.
      static const TD3DColorValue kClear{0, 0, 0, 0};
      const bool bound = level0.Resource() && SUCCEEDED(r->SetRendertargetAndDepthStencilBuffer(
                                                  &level0, nullptr, PlayerName() + QStringLiteral(".Video"), m, true, 0));
      if (bound) r->D3D12_ClearRendertargetAndDepthBuffer(&level0, m, &kClear, nullptr, 1.0f, nullptr);
      if (!bound) {
        drawn = E_FAIL;
      } else if (!t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr, 0,
                                        true)) {
        // Still being compiled or its pipelines made (every start): the frame waits silently.
        if (!t->WaitingForStates()) LogTechniqueNotReady();
        drawn = VFW_E_TIMEOUT;
      } else {
        FTechniqueFailureLogged = false;
        // Pass 1 mixes two frames; pass 0 draws one alone (A, or B when A's share is 0).
        const bool mix = srcB && blend.Factor > 0 && blend.Factor < 1;
        const TBackBufferRecord& shown = srcB && blend.Factor <= 0 ? recB : recA;
        const bool rightView = views && d.RightEye;
        auto tex = [&](const TBackBufferRecord& Rec) {
          return &(rightView ? Rec.RightTexture : Rec.Texture)->SRVData.SRVDescriptorHandle12;
        };
        auto chroma = [&](const TBackBufferRecord& Rec) {
          return &(rightView ? Rec.RightChroma : Rec.Chroma)->SRVData.SRVDescriptorHandle12;
        };
        // Passes 2 and 3 read the luma and chroma views.
        if (t->Activate_Pass(m, (planes ? 2 : 0) + (mix ? 1 : 0), 0)) {
          TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV;
          // Four slots: frame A, frame B, their chroma views (none here); the null view stands
          // for what is missing.
          if (uint32_t(r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index) + 4 > slave->NumDescriptors())
            r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
          const int32_t slot = r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index;
          r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index += 4;
          const D3D12_CPU_DESCRIPTOR_HANDLE* none = &r->FD3D12_NULL_SRVDescriptorHandle12_Tex2D;
          slave->CopyDescriptorHandle(uint32_t(slot), tex(shown), true);
          slave->CopyDescriptorHandle(uint32_t(slot + 1), mix ? tex(recB) : none, true);
          const TBackBufferRecord& other = &shown == &recA ? recB : recA;
          slave->CopyDescriptorHandle(uint32_t(slot + 2), planes ? chroma(shown) : none, true);
          slave->CopyDescriptorHandle(uint32_t(slot + 3), planes && mix ? chroma(other) : none, true);
          r->D3D12_SetGraphicsRootDescriptorTable(m, 1, slave->DescriptorHandleGPU(slot));
          const int32_t tw = int32_t(dst->GPUResource_Desc.Width), th = int32_t(dst->GPUResource_Desc.Height);
          // An eye's half of a stereo frame is squeezed: it fills the picture's whole rectangle.
          const TRECT32 rc = QMT_VideoDestRect(b.VideoWidth, b.VideoHeight, tw, th, d.DontStretch);
          TQMT_Renderer_ConstantBuffer_VideoRenderer cb;
          cb.fMasterBlendFactor = std::clamp(Blendfactor, 0.0f, 1.0f);
          cb.fBlendFactor = srcB ? blend.Factor : 1.0f;
          cb.fOnePixelXFactor = b.TextureWidth ? 1.0f / float(b.TextureWidth) : 0;
          cb.fOnePixelYFactor = b.TextureHeight ? 1.0f / float(b.TextureHeight) : 0;
          cb.fUsedSizeXFactor = cb.fUsedSizeYFactor = 1;
          cb.iWidthTex = int32_t(b.TextureWidth);
          cb.iHeightTex = int32_t(b.TextureHeight);
          cb.iWidthIn = b.VideoWidth;
          cb.iHeightIn = b.VideoHeight;
          cb.iMethod = planes ? -2 : b.Method;
          cb.bFlipVertical = b.FlipVertical ? -1 : 0;
          // Each eye reads its half of a side-by-side or top-and-bottom frame.
          // A frame of two views holds each eye's picture whole.
          cb.Stereo3D_Method = views ? 0 : stereo == s3DSideBySide ? 1 : stereo == s3DTopBottom ? 2 : 0;
          cb.Stereo3D_IsLeftEye = d.RightEye ? 0 : -1;
          cb.Stereo3D_TexCoordFactor = cb.Stereo3D_Method ? 0.5f : 1.0f;
          cb.Stereo3D_TexCoordOffset = cb.Stereo3D_Method && d.RightEye ? 0.5f : 0.0f;
          r->D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(cb) / 4, &cb);
          const D3D12_VIEWPORT vp{float(rc.left), float(rc.top), float(rc.right - rc.left),
                                  float(rc.bottom - rc.top), 0.0f, 1.0f};
          list.SetViewport12(vp);
          ID3D12GraphicsCommandList* cl = m->CommandList();
          cl->RSSetScissorRect(r->FD3D12_ScissorRect);
          cl->IASetPrimitiveTopology(5);
          cl->IASetVertexBuffer(FQuad->Resource()->GPUResource->Buffer);
          cl->DrawInstanced(4, 1, 0, 0);
        } else {
          drawn = VFW_E_TIMEOUT;
        }
        t->EndUsage();
      }
      // The list's record must not keep the temporary surface; the object samples the texture.
      for (TQMT_Renderer_Surface*& s : list.ActiveRenderTargets)
        if (s == &level0) s = nullptr;
      r->D3D12_ResourceBarrier(&list, dst, dst->GPUResource_State,
                               before == D3D12_RESOURCE_STATE_RENDER_TARGET ? D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE
                                                                            : before);
    }
  } catch (const std::exception& e) {
    drawn = E_FAIL;
    Log(QStringLiteral(".RenderVideoRTBackbuffersToDestTextures exception: ") + QString::fromUtf8(e.what()));
  }
  // A shared list's owner executes it and tells the players if it failed.
  if (!shared) hr = r->D3D12_CommandManager_EndExecuteAndLeave(m);
  if (FAILED(hr)) {  // the upload never ran: the frames and the quad go again
    for (TBackBufferRecord& rec : FBackBufferRecords)
      if (!rec.Frame.InTexture) rec.UploadedGeneration = 0;
    FQuadUploaded = false;
  }
  if (SUCCEEDED(drawn) && FAILED(hr)) drawn = hr;
  // Only a real failure is noted: a technique still being made (VFW_E_TIMEOUT) is waited for.
  if (drawn == E_FAIL && Env()->InfoMode())
    AddToVideoInfoStr(QStringLiteral("PrepareNextRTBackBufferData(0-C) failed: ") + HResultToText(drawn));
  return drawn;
}

HRESULT TQMT_VideoOnTexture_Player::MakeQuad(TQMT_D3D12_Renderer_CommandManager* M) {
  // Render thread, graphics list recording. The quad's upload goes into that list, ahead of the
  // draws: a waited copy of its own would wait on the copy queue's manager while this thread holds
  // the graphics manager and the back buffers, the order the other users of both take them in
  // reverse.
  TQMT_D3D_Renderer* r = Env()->Renderer();
  // Position and texture coordinates of the full target as a strip.
  static const float kQuad[4][5] = {
      {-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
  if (!FQuad) FQuad = std::make_unique<TQMT_Renderer_VertexBuffer>();
  HRESULT hr = E_FAIL;
  try {
    hr = r->D3D12_CreateOrUpdate_VertexBuffer(PlayerName() + QStringLiteral(".VideoQuad"), *FQuad, sizeof(kQuad), 20,
                                              kQuad, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, M, false, nullptr,
                                              false, false, 0);
  } catch (const std::exception& e) {
    Log(QStringLiteral(".VideoQuad exception: ") + QString::fromUtf8(e.what()));
  }
  FQuadUploaded = SUCCEEDED(hr) && FQuad->Resource() && FQuad->Resource()->GPUResource;
  if (!FQuadUploaded && SUCCEEDED(hr)) hr = E_POINTER;
  return hr;
}

void TQMT_VideoOnTexture_Player::LogTechniqueNotReady() {
  // Render thread. Once until the next draw: a technique that cannot become ready would fill the
  // log at the frame rate.
  if (std::exchange(FTechniqueFailureLogged, true)) return;
  Log(QStringLiteral("VideoOnTexture_Player.RenderVideoRTBackbuffersToDestTextures.VideoSourceRenderer_ShaderTechnique."
                     "BeginUsage_IfValid() FAILED, not yet ready"));
}

// ---------------------------------------------------------------------------------------------

namespace {
thread_local TQMT_VideoFrameBatch* t_Batch = nullptr;
}  // namespace

TQMT_VideoFrameBatch::TQMT_VideoFrameBatch(TQMT_D3D_Renderer* Renderer) : FRenderer(Renderer), FOuter(t_Batch) {
  t_Batch = this;
}

TQMT_VideoFrameBatch* TQMT_VideoFrameBatch::OpenFor(TQMT_D3D_Renderer* Renderer) {
  TQMT_VideoFrameBatch* b = t_Batch;
  return b && b->FRenderer == Renderer && b->Open() ? b : nullptr;
}

bool TQMT_VideoFrameBatch::Open() {
  if (FTried || FFinished) return FManager != nullptr;
  FTried = true;
  TQMT_D3D12_VkDevice* dev = nullptr;
  if (!FRenderer || !FRenderer->D3D12_DeviceIfAny(dev)) return false;
  TQMT_D3D12_Renderer_CommandManager* m = FRenderer->FD3D12_CommandManager_Graphics;
  if (!m) return false;
  std::unique_lock ml(*m);
  // Someone else's open list is not ours to execute.
  if (m->Renderer_CommandList().ActiveCommandListState == clsRecord) return false;
  const HRESULT hr = FRenderer->D3D12_CommandManager_EnterBeginRecording(m, false);
  if (hr != S_OK) {
    if (SUCCEEDED(hr)) m->Unlock();
    return false;
  }
  FManager = m;  // Enter's own hold stays until Finish
  return true;
}

HRESULT TQMT_VideoFrameBatch::Finish() {
  if (!FFinished) {
    FFinished = true;
    if (t_Batch == this) t_Batch = FOuter;
  }
  TQMT_D3D12_Renderer_CommandManager* m = std::exchange(FManager, nullptr);
  if (!m) return S_FALSE;
  return FRenderer->D3D12_CommandManager_EndExecuteAndLeave(m);
}
