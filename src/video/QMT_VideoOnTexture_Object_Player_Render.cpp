// A player's frame into its objects' textures: the back buffer the streaming thread fills, its
// upload on the render thread and the video-source technique's draw into every destination.

#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_D3D_Image.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"

#include <algorithm>
#include <cstring>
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

// ---------------------------------------------------------------------------------------------

HRESULT TQMT_VideoOnTexture_Player::PrepareNextRTBackBufferData(const TQMT_VideoRendererFrame& Frame,
                                                                const TQMT_VideoRendererInputPinConnectionData& Data) {
  // Streaming thread: the decoder's sample goes back to its pool after this call, so its bytes
  // are kept here until the render thread uploads them.
  if (!Frame.Sample || !Frame.Sample->Bits()) return E_POINTER;
  const int32_t method = QMT_VideoSourceMethod(Data);
  if (method == kNoVideoSourceMethod || MFMapDX9FormatToDXGIFormat(Data.FVideoTextureFormat) == 0) return E_FAIL;
  const uint64_t size = uint64_t(Frame.Pitch) * Data.FVideoTextureHeight;
  if (size == 0 || size > Frame.Sample->Size()) return E_FAIL;
  std::scoped_lock l(FBackBufferLock);
  TQMT_VideoBackBuffer& b = FBackBuffer;
  if (b.HasData && b.FrameTime == Frame.StartTime && b.Pitch == Frame.Pitch && b.Method == method) return S_FALSE;
  b.Bits.resize(size_t(size));
  std::memcpy(b.Bits.data(), Frame.Sample->Bits(), size_t(size));
  b.TextureWidth = Frame.TextureWidth;
  b.TextureHeight = Data.FVideoTextureHeight;
  b.Pitch = Frame.Pitch;
  b.TextureFormat = Data.FVideoTextureFormat;
  b.Method = method;
  b.VideoWidth = Data.FVideoWidth;
  b.VideoHeight = std::abs(Data.FVideoHeight);
  b.FlipVertical = Data.FVideoBottomUp;
  b.FrameTime = Frame.StartTime;
  b.HasData = true;
  ++b.Generation;
  return S_OK;
}

void TQMT_VideoOnTexture_Player::AddDestTexture(TQMT_Renderer_Texture* Texture, bool DontStretch) {
  if (!Texture) return;
  std::scoped_lock l(FDestLock);
  for (TDest& d : FDests)
    if (d.Texture == Texture) {
      d.DontStretch = DontStretch;
      return;
    }
  FDests.push_back({Texture, DontStretch});
  if (!FDestTexture.load()) FDestTexture = Texture;
}

int32_t TQMT_VideoOnTexture_Player::DestTextureCount() {
  std::scoped_lock l(FDestLock);
  return int32_t(FDests.size());
}

void TQMT_VideoOnTexture_Player::RemoveDestTextures() {
  // The graphics manager first, as the render thread takes them: a list recording or running a
  // draw into these textures holds it.
  TQMT_D3D_Renderer* r = FEnv->Renderer();
  TQMT_D3D12_Renderer_CommandManager* m = r ? r->FD3D12_CommandManager_Graphics : nullptr;
  std::unique_lock<TQMT_D3D12_Renderer_CommandManager> ml;
  if (m) ml = std::unique_lock(*m);
  std::scoped_lock l(FDestLock);
  FDests.clear();
  FDestTexture = nullptr;
}

void TQMT_VideoOnTexture_Player::ForgetUploadedFrame() {
  std::scoped_lock l(FBackBufferLock);
  FUploadedGeneration = 0;
}

void TQMT_VideoOnTexture_Player::ReleaseVideoDeviceObjects() {
  std::scoped_lock l(FBackBufferLock);
  FBackBufferTexture.reset();
  FQuad.reset();
  FUploadedGeneration = 0;
}

HRESULT TQMT_VideoOnTexture_Player::RenderVideoRTBackbuffersToDestTextures(const TRECT32& SourceRect,
                                                                           float Blendfactor, bool FlipVertical) {
  // Render thread: the upload of a new frame first, then one draw per destination, into the
  // frame's shared list when one is open (TQMT_VideoFrameBatch), else into a list of its own
  // executed here; either way before the scene samples the textures.
  (void)SourceRect, (void)FlipVertical;
  TQMT_D3D_Renderer* r = FEnv->Renderer();
  if (!r) return S_FALSE;  // no renderer: nothing to draw into
  TQMT_D3D12_VkDevice* dev = nullptr;
  if (!r->D3D12_DeviceIfAny(dev)) return S_FALSE;
  TQMT_D3D12_Renderer_CommandManager* m = r->FD3D12_CommandManager_Graphics;
  IQMT_D3D12_ShaderTechnique_UserObject* t = r->FD3D12_ShaderTechnique_VideoSourceRenderer;
  if (!m || !t) return E_FAIL;
  // Held until the draws have run: RemoveDestTextures waits on it.
  std::unique_lock ml(*m);
  std::vector<TDest> dests;
  {
    std::scoped_lock l(FDestLock);
    dests = FDests;
  }
  if (dests.empty()) return S_FALSE;
  std::scoped_lock l(FBackBufferLock);
  const TQMT_VideoBackBuffer& b = FBackBuffer;
  if (!b.HasData) return S_FALSE;
  if (!FQuad) {
    // Position and texture coordinates of the full target as a strip.
    static const float kQuad[4][5] = {
        {-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
    FQuad = std::make_unique<TQMT_Renderer_VertexBuffer>();
    const HRESULT hr = r->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
        PlayerName() + QStringLiteral(".VideoQuad"), *FQuad, sizeof(kQuad), 20, kQuad,
        D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false, nullptr, false, 0);
    if (FAILED(hr)) {
      FQuad.reset();
      return hr;
    }
  }
  const bool shared =
      TQMT_VideoFrameBatch::OpenFor(r) || m->Renderer_CommandList().ActiveCommandListState == clsRecord;
  HRESULT hr = shared ? S_OK : r->D3D12_CommandManager_EnterBeginRecording(m, false);
  if (FAILED(hr)) return hr;
  HRESULT drawn = S_OK;
  try {
    // A new frame is uploaded first in the same list, then drawn into every destination.
    if (!FBackBufferTexture || FUploadedGeneration != b.Generation) {
      if (!FBackBufferTexture) FBackBufferTexture = std::make_unique<TQMT_Renderer_Texture>();
      D3D12_RESOURCE_DESC desc{};
      desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
      desc.Width = b.TextureWidth;
      desc.Height = b.TextureHeight;
      desc.DepthOrArraySize = 1;
      desc.MipLevels = 1;
      desc.Format = MFMapDX9FormatToDXGIFormat(b.TextureFormat);
      desc.SampleDesc = {1, 0};
      D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
      srv.Format = desc.Format;
      srv.ViewDimension = QMT_D3D12::kSRV_Texture2D;
      srv.Shader4ComponentMapping = QMT_D3D12::kDefaultComponentMapping;
      srv.MipLevels = 1;
      drawn = r->D3D12_CreateOrUpdate_Texture(PlayerName() + QStringLiteral(".BackBuffer"), *FBackBufferTexture,
                                              desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                              r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, m, b.Bits.data(), b.Bits.size(),
                                              b.Pitch);
      // S_FALSE: the frame went into the texture of the last one, which is drawn as well.
      if (drawn == S_FALSE) drawn = S_OK;
      // A failed upload leaves the last frame standing: it is not counted as this one.
      if (SUCCEEDED(drawn)) FUploadedGeneration = b.Generation;
    }
    TQMT_Renderer_D3D12_Resource* src = FBackBufferTexture ? FBackBufferTexture->Resource() : nullptr;
    if (SUCCEEDED(drawn) && (!src || !src->GPUResource || !FBackBufferTexture->SRVData.IsSet)) drawn = E_POINTER;
    TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
    if (SUCCEEDED(drawn))
      r->D3D12_ResourceBarrier(&list, src, src->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    for (const TDest& d : dests) {
      if (FAILED(drawn)) break;
      TQMT_Renderer_D3D12_Resource* dst = d.Texture->Resource();
      if (!dst || !dst->GPUResource) continue;
      const D3D12_RESOURCE_STATES before = dst->GPUResource_State;
      TQMT_Renderer_Surface level0;
      d.Texture->GetSurfaceLevel(0, level0);
      // The technique adds its colour: the destination starts black and clear (also its border).
      static const TD3DColorValue kClear{0, 0, 0, 0};
      if (level0.Resource()) r->D3D12_ClearRendertargetAndDepthBuffer(&level0, m, &kClear, nullptr, 1.0f, nullptr);
      if (!level0.Resource() || FAILED(r->SetRendertargetAndDepthStencilBuffer(
                                    &level0, nullptr, PlayerName() + QStringLiteral(".Video"), m, true, 0))) {
        drawn = E_FAIL;
      } else if (!t->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface, nullptr, 0,
                                        true)) {
        drawn = VFW_E_TIMEOUT;  // the technique still compiles
      } else {
        if (t->Activate_Pass(m, 0, 0)) {
          TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV;
          if (uint32_t(r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index) >= slave->NumDescriptors())
            r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
          const int32_t slot = r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index++;
          slave->CopyDescriptorHandle(uint32_t(slot), &FBackBufferTexture->SRVData.SRVDescriptorHandle12, true);
          r->D3D12_SetGraphicsRootDescriptorTable(m, 1, slave->DescriptorHandleGPU(slot));
          const int32_t tw = int32_t(dst->GPUResource_Desc.Width), th = int32_t(dst->GPUResource_Desc.Height);
          const TRECT32 rc = QMT_VideoDestRect(b.VideoWidth, b.VideoHeight, tw, th, d.DontStretch);
          TQMT_Renderer_ConstantBuffer_VideoRenderer cb;
          cb.fMasterBlendFactor = std::clamp(Blendfactor, 0.0f, 1.0f);
          cb.fBlendFactor = 1;
          cb.fOnePixelXFactor = b.TextureWidth ? 1.0f / float(b.TextureWidth) : 0;
          cb.fOnePixelYFactor = b.TextureHeight ? 1.0f / float(b.TextureHeight) : 0;
          cb.fUsedSizeXFactor = cb.fUsedSizeYFactor = 1;
          cb.iWidthTex = int32_t(b.TextureWidth);
          cb.iHeightTex = int32_t(b.TextureHeight);
          cb.iWidthIn = b.VideoWidth;
          cb.iHeightIn = b.VideoHeight;
          cb.iMethod = b.Method;
          cb.bFlipVertical = b.FlipVertical ? 1 : 0;
          cb.Stereo3D_TexCoordFactor = 1;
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
  if (FAILED(hr)) FUploadedGeneration = 0;  // the upload never ran: the frame goes again
  if (SUCCEEDED(drawn) && FAILED(hr)) drawn = hr;
  if (FAILED(drawn) && FEnv->InfoMode())
    AddToVideoInfoStr(QStringLiteral("PrepareNextRTBackBufferData(0-C) failed: ") + HResultToText(drawn));
  return drawn;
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
