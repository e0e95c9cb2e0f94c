// The back buffer kept at the output's size, the heads of the rendered preset laid out over it
// with their letterbox and aspect ratios, and each head's targets "BRTD[i]" (render thread).
#include "render/core/QMT_D3D_Renderer.h"

#include "render/core/QMT_D3D_Renderer_HeadLayout.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "playback/GlobalMedia_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

QString Msg(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString RectText(const TQMT_Renderer_Viewport& V) {
  return QStringLiteral("%1, %2, %3, %4").arg(V.GetX()).arg(V.GetY()).arg(V.GetWidth()).arg(V.GetHeight());
}

// Right and bottom are exclusive, as D3D12 expects: x 10 with width 100 gives right 110.
D3D12_RECT AsRect(const TQMT_Renderer_Viewport& V) {
  return {V.GetX(), V.GetY(), V.GetX() + V.GetWidth(), V.GetY() + V.GetHeight()};
}

}  // namespace

// ---------------------------------------------------------------- back-buffer size

bool TQMT_D3D_Renderer::CheckBackBufferRect(HRESULT& FrameResult, bool OnlyCheck) {
  // Returns whether the client size differs from the stored one. With OnlyCheck nothing is stored
  // and FrameResult stays untouched, so it can be polled. The size comes from the window if there
  // is one, otherwise from the display mode.
  int32_t cw = FRenderWindowClientWidth, ch = FRenderWindowClientHeight;
  if (FRenderWindow) {
    cw = FRenderWindow.PixelWidth();
    ch = FRenderWindow.PixelHeight();
  } else {
    cw = FCurrent_DisplayMode_Width;
    ch = FCurrent_DisplayMode_Height;
  }
  // A size of 0 becomes 1, so that no zero-sized target is asked for later.
  cw = std::max(cw, 1);
  ch = std::max(ch, 1);
  bool changed = cw != FRenderWindowClientWidth || ch != FRenderWindowClientHeight;
  // The head-mounted display is never active here, so its eye size never counts.
  if (OnlyCheck) return changed;
  HRESULT result = S_OK;
  try {
    if (changed) {
      FRenderWindowClientWidth = cw;
      FRenderWindowClientHeight = ch;
    }
    // The back buffer normally has the client size. An independent size goes before it, and in
    // fullscreen the swap chain's real extent does.
    int32_t w = cw, h = ch;
    if (FUseIndependantBackbufferSize) {
      w = FIndependantBackbufferWidth;
      h = FIndependantBackbufferHeight;
    } else if (FFullscreen && FDXGI_SwapChain) {
      w = int32_t(FDXGI_SwapChain->Extent.width);
      h = int32_t(FDXGI_SwapChain->Extent.height);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Width and height are limited separately, so the ratio can change: 20000 x 1000 with a
    // maximum of 16384 becomes 16384 x 1000, and the ratio worked out below is 16.384 instead of
    // 20.
    if (FMaxTextureSize > 0 && w > FMaxTextureSize) {
      RendererLog(QStringLiteral("CheckBackBufferRect().Backbuffersize check: Width[%1] limited to max-possible: %2")
                      .arg(w)
                      .arg(FMaxTextureSize));
      w = FMaxTextureSize;
    }
    if (FMaxTextureSize > 0 && h > FMaxTextureSize) {
      RendererLog(QStringLiteral("CheckBackBufferRect().Backbuffersize check: Height[%1] limited to max-possible: %2")
                      .arg(h)
                      .arg(FMaxTextureSize));
      h = FMaxTextureSize;
    }
    FViewPortBackBuffer.Init(0, 0, float(w), float(h), 0.0f, 1.0f);
    FCurrent_BackbufferRect = {0, 0, w, h};
    FAspectRatio_BackBuffer = double(w) / h;
    const TD3DXVector2 size{float(w), float(h)};
    // Compared apart from the client size, because an independent back-buffer size can change
    // while the window stays as it is; the heads must be laid out again then too.
    const bool headChanged = size.x != FVirtualHead_Size.x || size.y != FVirtualHead_Size.y;
    FVirtualHead_Size = size;
    FVirtualScreen_Size = size;
    if (headChanged) FNeedsAdjustGlobalViewPort = true;

    // Without a swap chain the frames go to a ring of own targets, used when there is no window or
    // its surface is unavailable. An empty ring has nothing to resize.
    const bool ring = !FDXGI_SwapChain && (!FRenderWindow || FWindowSurfaceUnavailable) &&
                      !FD3D12_SwapChainRenderTargets.empty();
    // The render targets go first, since they refer to the swap chain's images. While the renderer
    // is initializing they are only released here, not made again.
    if (changed && (FDXGI_SwapChain || ring)) {
      D3D12_SwapChainRenderTargets_Release();
      if (FRenderer_Initializing == 0) {
        try {
          // A window's swap chain is made again at the new size; without one the ring is. The old
          // one goes first: handed to the new one's creation instead, the window showed a
          // wrong picture for a while on the software presenter.
          if (FDXGI_SwapChain) {
            D3D12_SwapChain_Destroy();
            result = D3D12_SwapChain_CreateForWindow();
            DXCheckResult(result, false, false, QStringLiteral("CheckBackBufferRect().DXGI_SwapChain.ResizeBuffers(Windowed)"));
          }
          // For the ring, result is still S_OK at this point, so it is remade directly; for a
          // window this waits for the new swap chain to succeed.
          if (SUCCEEDED(result)) result = D3D12_SwapChainRenderTargets_Create();
        } catch (const std::exception& e) {
          RendererLog(QStringLiteral("CheckBackBufferRect().DXGI_SwapChain.ResizeBuffers() exception: ") + Msg(e));
          result = E_FAIL;
        }
        // New targets need a new head layout. Without targets nothing can be drawn, so a failure
        // asks for a renderer restart instead.
        if (SUCCEEDED(result))
          FNeedsAdjustGlobalViewPort = true;
        else
          ForceReInitialize(QStringLiteral("CheckBackBufferRect() FAILED"), false, true, false, 0);
      }
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("CheckBackBufferRect() Exception: ") + Msg(e));
    result = E_FAIL;
  }
  // FrameResult is written on failure only, so the caller must set it to a success value
  // beforehand. The return value is then false although the new client size has already been
  // stored.
  if (FAILED(result)) {
    DXCheckResult(result, false, false, QStringLiteral("CheckBackBufferRect()"));
    FrameResult = result;
    changed = false;
  }
  return changed;
}

// ---------------------------------------------------------------- head layout

float TQMT_D3D_Renderer::CalcViewportScalingFactorForMultiheadPreset(
    TQMT_MultiAdapterPresentationConfiguration_PresetView* Preset) {
  // Without a preset the factor is a neutral 1. The preset's fields are read here without a lock
  // of its own; AdjustGlobalViewPort calls it inside its read scope.
  if (!Preset) return 1.0f;
  return QMT_ViewportScalingFactorForPreset(Preset->FAspectratio_Preset, Preset->FAspectratio_Head,
                                            Preset->FViewportZoomCorrectionFactor, FAspectRatio_World,
                                            FAspectRatio_Screen, Preset->FNumHeads_Y, Preset->FExpandView);
}

// Runs at each viewport adjustment, so a manager that is already active, or that reports OpenVR as
// quit, is left alone. Only a rendered preset with VR enabled and of the OpenVR type starts it.
void TQMT_D3D_Renderer::StartVRIfWanted() {
  auto* vr = dynamic_cast<IQMT_RendererOpenVRManager*>(FORV_OpenVR_Manager);
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = ActuallyUsingMultiheadMode() ? CurrentPreset_Rendered() : nullptr;
  if (!vr || !p || !p->FVR_Enabled || p->FVR_Type != vrtOpenVR || vr->Active() || vr->OpenVRQuited()) return;
  try {
    if (vr->Init_VR())
      RendererLog(QStringLiteral("AdjustGlobalViewPort: ORV OpenVR Manager loaded."));
    else
      RendererLog(QStringLiteral("AdjustGlobalViewPort: ORV OpenVR Manager: Initialing OpenVR FAILED (%1)").arg(vr->GetORV_OpenVR_InitError()));
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("AdjustGlobalViewPort: Exception initializing FORV_OpenVR_Manager: ") + QString::fromUtf8(e.what()));
    // Undoes a start that stopped halfway. The exception goes no further, so the layout carries on
    // without the headset.
    vr->Release_VR(false);
  }
}

// Rebuilds what depends on the output size, under the rendering lock: the back buffer, the head
// layout, each head's outline and ratio, then the vertex buffer and the head targets sized from
// them. Without the lock it returns E_FAIL and changes nothing. Once the lock was taken, both ways
// out release it and then set the loader thread's event.
HRESULT TQMT_D3D_Renderer::AdjustGlobalViewPort() {
  TRenderingLock rendering(this, INFINITE);
  if (!rendering) return E_FAIL;
  HRESULT result = S_OK;
  try {
    StartVRIfWanted();
    // Comes before the layout, because it sets the back-buffer rectangle, the virtual screen size
    // and the back-buffer ratio that are read below.
    CheckBackBufferRect(result);
    if (FAILED(result)) {
      // The lock goes before the event is set, so a loader thread that wakes up is not held up by
      // this scope.
      rendering.Release();
      if (FObjectLoaderThread) FObjectLoaderThread->FEnabled_Event.SetEvent();
      return result;
    }
    // Cleared only after CheckBackBufferRect, which may raise the flag itself; cleared earlier, it
    // would ask for a second adjustment straight after this one.
    FNeedsAdjustGlobalViewPort = false;
    if (FDepthTexture) FDepthTexture->SetToNil(true);
    FRenderBorders = false;
    TGlobalMediaManager* transport = GlobalMediaManager.load();
    // The screen ratio follows the back buffer with automatic calculation, without a transport, or
    // when MehrSpurProjekt() is false. Otherwise the value already set is kept.
    if (FAutoCalcAspectRatio || !transport || !transport->MehrSpurProjekt()) FAspectRatio_Screen = FAspectRatio_BackBuffer;

    const int32_t bw = FCurrent_BackbufferRect.right, bh = FCurrent_BackbufferRect.bottom;
    TQMT_HeadLayoutInput in;
    in.BackbufferWidth = bw;
    in.BackbufferHeight = bh;
    in.VirtualWidth = int32_t(FVirtualScreen_Size.x);
    in.VirtualHeight = int32_t(FVirtualScreen_Size.y);
    in.Windowed = !FFullscreen;
    in.WindowMaximized = FRenderWindow && FRenderWindow.IsMaximized();
    in.SwapChains = FUsed_SwapChains;
    in.StretchOutput = FStretchOutput;
    TQMT_MultiAdapterPresentationConfiguration_PresetView* preset = CurrentPreset_Rendered();
    const bool multihead = ActuallyUsingMultiheadMode() && preset;
    // What the layout reads of the preset, taken in one go under its lock.
    float presetAspect = 1.0f, scalingMerker = 1.0f, scaling = 1.0f;
    bool clientCopy = false;
    if (multihead) {
      // No LAN-group server in this edition: a server mark is a leftover and goes.
      preset->FORVLANServerMode = false;
      // Called before the read scope opens, so the values copied below are the ones it leaves
      // behind.
      preset->Update_Preset();
      TPresetViewReadScope read(preset);
      in.Multihead = true;
      // A preset without adapters still counts as one head, so the layout and the targets have
      // something to work with.
      in.NumHeads = std::max(preset->GetAdaptersCount(), 1);
      in.NumHeadsY = preset->FNumHeads_Y;
      in.HeadAspect = preset->FAspectratio_Head;
      for (int32_t i = 0; i < in.NumHeads; ++i) {
        const TQMT_SingleAdapterPresentationConfiguration* h = preset->GetAdapterConfig(i);
        // A head without a configuration is centred, not skipped: Adjustment must hold one entry
        // per head, in head order.
        in.Adjustment.push_back(h ? h->ViewportAdjustment : vaCentered);
      }
      // With several heads the window ratio is that of the whole back buffer, and the corrected
      // ratio belongs to one head: a correction of 0.9 on a head ratio of 1.6 gives 1.44.
      FAspectRatio_RenderWindow = FAspectRatio_BackBuffer;
      FAspectRatio_Screen_Corrected = double(preset->FAspectratio_CorrectionFactor) * preset->FAspectratio_Head;
      presetAspect = preset->FAspectratio_Preset;
      clientCopy = preset->FORVLANClientMode && !preset->FORVLANServerMode;
      // Both factors are read while the preset is locked; which one counts is decided further
      // down, after the lock is gone.
      scalingMerker = preset->FViewPortScalingFactorMerker;
      scaling = CalcViewportScalingFactorForMultiheadPreset(preset);
    } else {
      FAspectRatio_RenderWindow = double(std::max(FRenderWindowClientWidth, 1)) / std::max(FRenderWindowClientHeight, 1);
      FAspectRatio_Screen_Corrected = FAspectRatio_Screen;
    }
    in.AspectScreenCorrected = FAspectRatio_Screen_Corrected;
    const TQMT_HeadLayout layout = QMT_ComputeHeadLayout(in);
    // The render thread draws this many heads per frame.
    FRenderedPreset_AdaptersCount = multihead ? in.NumHeads : 1;
    FUsed_Viewports = layout.Viewports;
    FUsed_HeadsX = layout.HeadsX;
    FUsed_HeadsY = layout.HeadsY;
    FViewPortDev = layout.Dev;
    FViewPort = layout.View;
    FViewPortHeadToBackbuffer = layout.HeadToBackbuffer;
    FRenderBorders = layout.RenderBorders;
    FUsedViewPortSize = layout.UsedViewPortSize;
    FBackBufferViewportRect = {0, 0, bw, bh};

    const size_t n = FViewPort.size();
    FViewPortRectVertexes.assign(n, {});
    FViewPortAspectRatio.assign(n, 1.0f);
    FViewPortAspectInfoStr.clear();
    // With equal virtual sizes a head's place on the back buffer is simply its used rectangle. The
    // copy in the loop is taken before the shift below, so it keeps the back-buffer position while
    // FViewPort becomes relative to the head's texture.
    const bool sameSize = FVirtualHead_Size.x == FVirtualScreen_Size.x && FVirtualHead_Size.y == FVirtualScreen_Size.y;
    for (size_t i = 0; i < n; ++i) {
      if (sameSize) FViewPortHeadToBackbuffer[i] = FViewPort[i];
      // One less than the size, because the outline runs through pixel centres: a width of 1920
      // gives W = 1919 and x from 0.5 to 1919.5.
      const float W = float(FViewPortHeadToBackbuffer[i].GetWidth() - 1), H = float(FViewPortHeadToBackbuffer[i].GetHeight() - 1);
      // Bottom left, top left, top right, bottom right, and bottom left again to close the
      // outline. The points are relative to the head, without its X and Y.
      const float corners[5][2] = {{0.5f, H + 0.5f}, {0.5f, 0.5f}, {W + 0.5f, 0.5f}, {W + 0.5f, H + 0.5f}, {0.5f, H + 0.5f}};
      for (size_t k = 0; k < 5; ++k) FViewPortRectVertexes[i][k] = {corners[k][0], corners[k][1], 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
      // Worked out from the reduced sizes, so 1920 x 1080 gives 1919 / 1079 = 1.7785. The lower
      // bound of 1 keeps a head one pixel high from dividing by zero.
      FViewPortAspectRatio[i] = W / std::max(H, 1.0f);
      FViewPortAspectInfoStr.append(multihead ? QStringLiteral("  Head: %1:1").arg(double(FViewPortAspectRatio[i]), 0, 'f', 4)
                                              : QString());
      if (FBackbuffer_RenderTargetTexture_Enabled && n > 1 && i > 0) {
        // Each head sits in its own texture as head 0 sits in its.
        const float dx = std::trunc(FViewPortDev[i].Viewport12.TopLeftX - FViewPortDev[0].Viewport12.TopLeftX);
        const float dy = std::trunc(FViewPortDev[i].Viewport12.TopLeftY - FViewPortDev[0].Viewport12.TopLeftY);
        for (TQMT_Renderer_Viewport* v : {&FViewPort[i], &FViewPortDev[i]}) {
          v->SetX(v->Viewport12.TopLeftX - dx);
          v->SetY(v->Viewport12.TopLeftY - dy);
        }
      }
      RendererLog(QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[%1]: Full[").arg(i) + RectText(FViewPortDev[i]) +
                  QStringLiteral("] Used[") + RectText(FViewPort[i]) + QStringLiteral("] Screen[") +
                  RectText(FViewPortHeadToBackbuffer[i]) + QLatin1Char(']'));
    }
    // Same sizes as FViewPort but all starting at 0, 0, for drawing into a texture that holds just
    // the picture. Taken after the shift; only the sizes matter here.
    FViewPortBackBufferTexture = FViewPort;
    for (TQMT_Renderer_Viewport& v : FViewPortBackBufferTexture) {
      v.SetX(0);
      v.SetY(0);
    }
    // Needs at least one viewport from the layout, since entry 0 is read from here on.
    FBackBufferTextureTargetRect = AsRect(FViewPortBackBufferTexture[0]);
    // Narrows the ratio from the whole back buffer to the used part of head 0. This has to stay
    // below the lines that took the whole buffer's ratio for the screen and the window.
    FAspectRatio_BackBuffer = double(FViewPort[0].GetWidth()) / std::max(FViewPort[0].GetHeight(), 1);

    double ratio = FAspectRatio_Screen;
    if (multihead) {
      // A client copy takes the factor remembered in the preset instead of the one calculated
      // here.
      FViewPortScalingFactor = clientCopy ? scalingMerker : scaling;
      ratio = presetAspect;
      int32_t width = 0;
      // Heads per row, kept within the existing viewports. Six heads in two rows give 3; at 1920
      // pixels each the width is 5760, and a preset ratio of 4 makes the height 1440.
      const int32_t x = std::clamp(in.NumHeads / std::max(in.NumHeadsY, 1), 0, int32_t(n));
      for (int32_t i = 0; i < x; ++i) width += FViewPort[size_t(i)].GetWidth();
      FResultingScreen_Size = QSize(width, int32_t(std::trunc(width / std::max(ratio, 0.01))));
    } else {
      const double W = FAspectRatio_World, S = FAspectRatio_Screen;
      // Without FExpandView only a screen wider than the world scales, and upwards: S = 2 and W =
      // 1.5 give 1.3333. With it only a narrower screen does, and downwards: S = 1.5 and W = 2
      // give 0.75.
      FViewPortScalingFactor = !FExpandView ? (S <= W ? 1.0f : float(S / W)) : (W <= S ? 1.0f : float(S / W));
      FResultingScreen_Size = QSize(FViewPort[0].GetWidth(), FViewPort[0].GetHeight());
    }
    // Both ratios are shown once they differ by 0.001 or more, as in "Screen: 1.7778:1  Dev:
    // 1.6000:1"; otherwise the one ratio is enough.
    FAspectRatio_InfoStr = std::abs(ratio - FAspectRatio_RenderWindow) >= 0.001
                               ? QStringLiteral("Screen: %1:1  Dev: %2:1")
                                     .arg(ratio, 0, 'f', 4)
                                     .arg(FAspectRatio_RenderWindow, 0, 'f', 4)
                               : QStringLiteral("%1:1").arg(ratio, 0, 'f', 4);

    // The buffer holds the outlines of all heads one after another, while the stride is that of a
    // single vertex.
    if (FD3D12_Device)
      DXCheckResult(D3D12_CreateOrUpdate_VertexBuffer(
                        QStringLiteral("FD3D12_VertexData_ViewPortRectVertexes"), FD3D12_VertexData_ViewPortRectVertexes,
                        int32_t(n * sizeof(FViewPortRectVertexes[0])), int32_t(sizeof(TViewPortRectVertex)),
                        FViewPortRectVertexes.data(), D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                        FD3D12_CommandManager_Copy, false, nullptr, false, true),
                    false, false, QStringLiteral("AdjustGlobalViewPort.FD3D12_VertexData_ViewPortRectVertexes"));
    if (FD3D12_Device) {
      HRESULT targets = S_OK;
      // The targets take their size from FViewPort[0], so they come after the layout. The freeze
      // textures are prepared only once the targets exist; a failure here stays in targets and
      // does not change the method's result.
      if (Init_BackbufferTexture_Data(targets) && SUCCEEDED(targets)) FreezeScreenTextures_Prepare(true);
    }
    UpdateLogoVertexes();
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("AdjustGlobalViewPort() Exception: ") + Msg(e));
    // Keeps a more exact error code if one was set before the exception. The lock and the loader
    // event below are still dealt with.
    if (SUCCEEDED(result)) result = E_FAIL;
  }
  rendering.Release();
  if (FObjectLoaderThread) FObjectLoaderThread->FEnabled_Event.SetEvent();
  return result;
}

bool TQMT_D3D_Renderer::MonitorIsRendered(const QScreen* Monitor) const {
  // Windowed output gives false even for the screen the window lies on; only a fullscreen window
  // on an initialized renderer occupies a monitor.
  return Monitor && FRenderer_Initialized && FFullscreen && FRenderWindow && FRenderWindow->screen() == Monitor;
}

// ---------------------------------------------------------------- head targets

bool TQMT_D3D_Renderer::Init_BackbufferTexture_Data(HRESULT& Result) {
  // Starts as a failure, so an exception before the first step cannot look like success. The
  // return value only says that no exception occurred, which is why the caller tests Result too.
  Result = E_FAIL;
  try {
    const int32_t p = 2 * ViewportOffsetPixels;
    const TQMT_Renderer_Viewport& v0 = FViewPort.empty() ? FViewPortBackBuffer : FViewPort[0];
    // The border of ViewportOffsetPixels is added on both sides: with an offset of 2, a width of
    // 1920 becomes 1924.
    FBackbuffer_RenderTargetTexture_Rect = {v0.GetX(), v0.GetY(), v0.GetX() + v0.GetWidth() + p,
                                            v0.GetY() + v0.GetHeight() + p};
    // Taken from head 0 and used for every head's colour and depth targets.
    const uint32_t w = uint32_t(std::max(v0.GetWidth() + p, 1)), h = uint32_t(std::max(v0.GetHeight() + p, 1));
    FBackbuffer_RenderTargetMultiSampleSurface_StretchRectOption = 2;
    TQMT_MultiAdapterPresentationConfiguration_PresetView* preset = CurrentPreset_Rendered();
    // Counted in the same way as FRenderedPreset_AdaptersCount in AdjustGlobalViewPort; the two
    // must agree, or a head would be drawn without a record.
    const int32_t heads = ActuallyUsingMultiheadMode() && preset ? std::max(preset->GetAdaptersCount(), 1) : 1;
    TQMT_Renderer_SurfaceDesc& d = FBackbuffer_RenderTargetTexture_Desc;
    d.Reset();
    d.SetWidth(w);
    d.SetHeight(h);
    d.SetType(3);  // texture
    d.SetUsage(D3DUSAGE_RENDERTARGET);
    d.HeapType12 = D3D12_HEAP_TYPE_DEFAULT;
    d.Desc12.SampleDesc = FDXGI_SampleDesc_NoMSAA;
    // With head textures switched off only the two descriptions are filled in, and no texture is
    // made.
    if (!FBackbuffer_RenderTargetTexture_Enabled) {
      d.SetFormat9(FTextureFormat_ARGB);
      FBackbuffer_RenderTargetTextureLayer2_Desc = d;
      FBackbuffer_RenderTargetTextureLayer2_Desc.SetFormat9(21);  // A8R8G8B8
      Result = S_OK;
      return true;
    }
    // Chosen once: a format that is already set stays, and 0 takes the swap chain's.
    if (FD3D12_TextureFormat_BackbufferTexture.Used == 0)
      FD3D12_TextureFormat_BackbufferTexture.Used = GetDXGI_SwapchainFormat_Used();
    const DXGI_FORMAT format = DXGI_FORMAT(FD3D12_TextureFormat_BackbufferTexture.Used);
    d.SetFormat12(format);

    // The info layer covers what a head shows on the back buffer.
    TQMT_Renderer_SurfaceDesc& l = FBackbuffer_RenderTargetTextureLayer2_Desc;
    // Starts as a copy of the head's description, so d must be complete by now; format, size and
    // flags are then replaced. The size has no offset border.
    l = d;
    l.SetFormat12(87);  // B8G8R8A8_UNORM
    const TQMT_Renderer_Viewport& s0 = FViewPortHeadToBackbuffer.empty() ? FViewPortBackBuffer : FViewPortHeadToBackbuffer[0];
    l.SetWidth(uint32_t(std::max(s0.GetWidth(), 1)));
    l.SetHeight(uint32_t(std::max(s0.GetHeight(), 1)));
    l.Desc12.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    auto check = [&](HRESULT Hr, const QString& Text) {
      Result = Hr;
      DXCheckResult(Hr, false, false, Text);
    };
    check(CreateNewTexture(QStringLiteral("FBackbuffer_RenderTargetTextureLayer2"), FBackbuffer_RenderTargetTextureLayer2, l,
                           1, nullptr, nullptr, FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, 0, false, D3D12_HEAP_FLAGS(0)),
          QStringLiteral("CreateTexture(FBackbuffer_RenderTargetTextureLayer2)"));
    check(FBackbuffer_RenderTargetTextureLayer2.GetSurfaceLevel(0, FBackbuffer_RenderTargetSurfaceLayer2),
          QStringLiteral("FBackbuffer_RenderTargetTextureLayer2.GetSurfaceLevel"));
    FBackbuffer_RenderTargetViewport_Layer2.Init(0, 0, float(l.GetWidth()), float(l.GetHeight()), 0.0f, 1.0f);

    // Released from the end and before the resize, because the release looks the record up in the
    // vector. Going from four heads to two releases 3, then 2.
    for (int32_t i = int32_t(FBackbuffer_RenderTargetData.size()) - 1; i >= heads; --i) BackbufferRenderTargetData_Release(i);
    if (int32_t(FBackbuffer_RenderTargetData.size()) != heads) {
      const size_t old = FBackbuffer_RenderTargetData.size();
      FBackbuffer_RenderTargetData.resize(size_t(heads));
      // Records of remaining heads are kept and only their contents renewed below; just the added
      // ones are created.
      for (size_t i = old; i < size_t(heads); ++i) {
        FBackbuffer_RenderTargetData[i] = std::make_unique<TBackbuffer_RenderTargetData>();
        FBackbuffer_RenderTargetData[i]->DebugName = QStringLiteral("BRTD[%1]").arg(i);
      }
    }
    // No multisample surface when the project controls the antialiasing itself, or when the sample
    // count is 1.
    const bool msaa = !FAntialiasingProjectControlled && FD3D12_MSAA_SampleCount_Used > 1;
    for (auto& rec : FBackbuffer_RenderTargetData) {
      TBackbuffer_RenderTargetData& t = *rec;
      const QString& D = t.DebugName;
      t.DLSS_Enabled = false;
      // A copy per head, because the flags change further down and the next head must start from
      // the plain description.
      TQMT_Renderer_SurfaceDesc shared = d;
      check(CreateNewTexture(D + QStringLiteral(".MotionBlurTexture"), t.MotionBlurTexture, shared, 1, nullptr, nullptr,
                             FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, 0, false, D3D12_HEAP_FLAGS(0)),
            D + QStringLiteral("CreateNewTexture(MotionBlurTexture)"));
      check(t.MotionBlurTexture.GetSurfaceLevel(0, t.MotionBlurSurface), D + QStringLiteral("GetSurfaceLevel(0, MotionBlurSurface)"));
      // The head-mounted display is never active: no picture for it.
      ReleaseTexture(t.VRTexture, 0);
      ReleaseSurface(t.VRSurface, false, false);
      // Added after the motion blur texture has been made, so only the render target texture
      // allows unordered access.
      shared.Desc12.Flags = D3D12_RESOURCE_FLAGS(shared.Desc12.Flags | D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
      check(CreateNewTexture(D + QStringLiteral(".RenderTargetTexture"), t.RenderTargetTexture, shared, 1, nullptr, nullptr,
                             FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, 0, false, D3D12_HEAP_FLAGS(0)),
            D + QStringLiteral("CreateNewTexture(RenderTargetTexture)"));
      check(t.RenderTargetTexture.GetSurfaceLevel(0, t.RenderTargetSurface), D + QStringLiteral("GetSurfaceLevel(0, RenderTargetSurface)"));
      if (msaa) {
        const HRESULT hr = CreateNewRenderTarget(D + QStringLiteral("RenderTargetMultiSampleSurface"), w, h, format,
                                                 FDXGI_SampleDesc_MSAA, t.RenderTargetMultiSampleSurface, nullptr, nullptr);
        // Failing here is not fatal: the head goes on without multisampling, Result is put back to
        // success, and the depth buffer below follows suit.
        if (FAILED(hr)) {
          ReleaseSurface(t.RenderTargetMultiSampleSurface, false, false);
          Result = S_OK;
        }
      } else {
        ReleaseSurface(t.RenderTargetMultiSampleSurface, false, false);
      }
      // Points into the same record. The vector holds records through unique_ptr, so the address
      // stays valid when the vector grows.
      t.RenderTargetMultiSampleSurface.NoMSAASurfacePtr = &t.RenderTargetSurface;
    }
    for (auto& rec : FBackbuffer_RenderTargetData) {
      TBackbuffer_RenderTargetData& t = *rec;
      const QString& D = t.DebugName;
      // No upscaler here: a head never keeps DLSS textures.
      ReleaseTexture(t.DLSS_InputTexture, 0);
      ReleaseSurface(t.DLSS_InputSurface, false, false);
      ReleaseTexture(t.DLSS_ExposureTexture, 0);
      ReleaseSurface(t.DLSS_ExposureSurface, false, false);
      // Depth and colour targets bound together must have the same sample count, so this looks at
      // what was really created, not at the msaa wish. That is why the depth buffers have a loop
      // of their own after the colour targets.
      const DXGI_SAMPLE_DESC depthSamples =
          t.RenderTargetMultiSampleSurface.Resource() && t.RenderTargetMultiSampleSurface.Resource()->GPUResource
              ? FDXGI_SampleDesc_MSAA
              : FDXGI_SampleDesc_NoMSAA;
      check(CreateNewDepthStencilSurface(D + QStringLiteral(".RenderTargetDepthBuffer"), w, h,
                                         DXGI_FORMAT(FD3D12_TextureFormat_DepthBuffer.Used), depthSamples,
                                         t.RenderTargetDepthBuffer, nullptr, nullptr, nullptr, nullptr),
            D + QStringLiteral("CreateNewDepthStencilSurface(RenderTargetDepthBuffer)"));
      ReleaseTexture(t.MotionVectorsTexture, 0);
      ReleaseSurface(t.MotionVectorsSurface, false, false);
    }
    // Made once and kept over later size changes. It comes before the technique is bound, which
    // draws with it.
    if (FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering.IsNil())
      check(D3D12_Create_RootSignature_BackbufferRenderTarget(),
            QStringLiteral("D3D12_Create_RootSignature(FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering)"));
    for (const TGlobalTechnique& g : GlobalTechniques())
      if (g.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget) BindGlobalTechnique(g);
    // Every new target starts cleared; depth buffers with the depth clear.
    D3D12_ClearRendertargetAndDepthBuffer(&FBackbuffer_RenderTargetSurfaceLayer2, nullptr, nullptr, nullptr, 1.0f, nullptr);
    for (auto& rec : FBackbuffer_RenderTargetData) {
      TBackbuffer_RenderTargetData& t = *rec;
      // The multisample surface may be missing, so each one is tested for a GPU resource first.
      for (TQMT_Renderer_Surface* s : {&t.RenderTargetSurface, &t.RenderTargetMultiSampleSurface, &t.MotionBlurSurface})
        if (s->Resource() && s->Resource()->GPUResource)
          D3D12_ClearRendertargetAndDepthBuffer(s, nullptr, nullptr, nullptr, 1.0f, nullptr);
      if (t.RenderTargetDepthBuffer.IsNotNil())
        D3D12_ClearRendertargetAndDepthBuffer(nullptr, nullptr, nullptr, &t.RenderTargetDepthBuffer, 1.0f, nullptr);
    }
    return true;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("Init_BackbufferTexture_Data() Exception: ") + Msg(e));
    // An earlier step may have left a success code; it is replaced so that false never comes
    // together with success.
    if (SUCCEEDED(Result)) Result = E_UNEXPECTED;
    return false;
  }
}

// A negative index releases all heads and the shared pieces, an index past the end does nothing.
// The records stay in the vector, empty, and Init_BackbufferTexture_Data fills them again or
// removes the surplus ones.
void TQMT_D3D_Renderer::BackbufferRenderTargetData_Release(int32_t HeadIndex) {
  auto release = [&](TBackbuffer_RenderTargetData& t) {
    t.DLSS_Enabled = false;
    for (TQMT_Renderer_Texture* x : {&t.DLSS_InputTexture, &t.DLSS_ExposureTexture, &t.RenderTargetTexture,
                                     &t.MotionBlurTexture, &t.MotionVectorsTexture, &t.VRTexture})
      ReleaseTexture(*x, 0);
    for (TQMT_Renderer_Surface* s : {&t.DLSS_InputSurface, &t.DLSS_ExposureSurface, &t.RenderTargetSurface,
                                     &t.RenderTargetMultiSampleSurface, &t.MotionBlurSurface, &t.MotionVectorsSurface,
                                     &t.VRSurface})
      s->SetToNil();  // also the empty wrapper a record starts with
    t.RenderTargetDepthBuffer.Release();
    // These refer to a texture and a surface without owning them, so they must not outlive the
    // release above.
    t.UsedRenderTargetTexturePtr = nullptr;
    t.UsedRenderTargetSurfacePtr = nullptr;
    ReleaseVertexbuffer(t.RenderTargetVertexBuffer, 1000);
  };
  if (HeadIndex < 0) {
    for (auto& t : FBackbuffer_RenderTargetData) release(*t);
    // With every head the shared pieces go too (a device release follows).
    ReleaseTexture(FBackbuffer_RenderTargetTextureLayer2, 0);
    FBackbuffer_RenderTargetSurfaceLayer2.SetToNil();
    FD3D12_VertexData_ViewPortRectVertexes.SetToNil();
    FreezeScreenTextures_Release();
    return;
  }
  if (size_t(HeadIndex) < FBackbuffer_RenderTargetData.size()) release(*FBackbuffer_RenderTargetData[size_t(HeadIndex)]);
}
