// The presentation target: a window's swap chain or, without a window, a ring of offscreen
// images; leaving full screen; and the first forms of the set-up steps that the head layout and
// frame composition fill in.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QWindow>

std::atomic<bool> QMT_PresentationWatchdog_LastBringToFrontOK{true};

void TQMT_D3D_Renderer::D3D12_UpdateRenderWindowClientSize() {
  if (FRenderWindow) {
    const qreal dpr = FRenderWindow->devicePixelRatio();
    FRenderWindowClientWidth = std::max(1, int32_t(FRenderWindow->width() * dpr));
    FRenderWindowClientHeight = std::max(1, int32_t(FRenderWindow->height() * dpr));
  } else {
    FRenderWindowClientWidth = FCurrent_DisplayMode_Width;
    FRenderWindowClientHeight = FCurrent_DisplayMode_Height;
  }
}

bool TQMT_D3D_Renderer::HasPresentationTarget() const { return !FRenderWindow || FDXGI_SwapChain != nullptr; }

HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_Setup() {
  // Without a window the offscreen ring of D3D12_SwapChainRenderTargets_Create stands in.
  if (!FRenderWindow) return S_OK;
  return D3D12_SwapChain_CreateForWindow();
}

HRESULT TQMT_D3D_Renderer::CheckDisableFullscreenState() {
  // Exclusive full screen has no counterpart on this backend: a swap chain is never in it.
  return FDXGI_SwapChain ? S_OK : S_FALSE;
}

HRESULT TQMT_D3D_Renderer::ReleaseSwapChain() {
  CheckDisableFullscreenState();
  D3D12_SwapChainRenderTargets_Release();
  if (!FDXGI_SwapChain) return S_FALSE;
  D3D12_SwapChain_Destroy();
  return S_OK;
}

HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_CreateOffscreenRing() {
  const DXGI_FORMAT format =
      FDXGI_SwapchainFormatList.empty() ? DXGI_FORMAT(28)
                                        : FDXGI_SwapchainFormatList[size_t(std::clamp<int32_t>(
                                              FDXGI_SwapchainFormatUsed_Index, 0, int32_t(FDXGI_SwapchainFormatList.size()) - 1))];
  std::scoped_lock lock(FD3D12_SwapChainRenderTargets_CS);
  FD3D12_SwapChainRenderTargets.resize(size_t(std::max(FDXGI_BackbufferCount, 0)));
  for (int32_t i = 0; i < FDXGI_BackbufferCount; ++i) {
    TQMT_Renderer_Surface& s = FD3D12_SwapChainRenderTargets[size_t(i)];
    const HRESULT hr = CreateNewRenderTarget(QStringLiteral("FD3D12_SwapChainRenderTargets[%1]").arg(i),
                                             uint32_t(FRenderWindowClientWidth), uint32_t(FRenderWindowClientHeight),
                                             format, FDXGI_SampleDesc_NoMSAA, s, nullptr,
                                             FD3D12_DescriptorHeap_CPU_RTV_Backbuffers);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT TQMT_D3D_Renderer::D3D12_SwapChain_CreateForWindow() { return E_NOTIMPL; }

void TQMT_D3D_Renderer::D3D12_SwapChain_Destroy() { FDXGI_SwapChain = nullptr; }

// ---------------------------------------------------------------- first forms

HRESULT TQMT_D3D_Renderer::GlobalShaderTechniques_Init() { return S_OK; }

void TQMT_D3D_Renderer::Check_and_Initialize_Helper_Surfaces() {}

HRESULT TQMT_D3D_Renderer::AdjustGlobalViewPort() {
  FNeedsAdjustGlobalViewPort = false;
  return S_OK;
}

void TQMT_D3D_Renderer::BackbufferRenderTargetData_Release(int32_t /*HeadIndex*/) {}

void TQMT_D3D_Renderer::ReloadObjects() {}

bool TQMT_D3D_Renderer::EndFreezeScreen(int32_t /*FadeDurationMS*/, TQMT_RendererFreezeScreenMode /*Mode*/) {
  return false;
}

bool TQMT_D3D_Renderer::ActuallyUsingMultiheadMode() const {
  return FUseMultiheadMode && (FFullscreen || FWindowedMultihead);
}

void TQMT_D3D_Renderer::SetFullScreen(bool Value) {
  if (Value == FFullscreen) return;
  FFullscreen = Value;
  if (FRenderer_Initialized && FRenderer_Initializing == 0)
    ForceReInitialize(Value ? QStringLiteral("Switching to fullscreen mode") : QStringLiteral("Switching to windowed mode"),
                      false, false, false, 0);
}

// ---------------------------------------------------------------- antialiasing modes of the device

bool TQMT_D3D_Renderer::CheckAvailableAntialiasingModes() {
  FAntialiasingModes = QMT_Renderer_AntialiasingModes;
  // DLSS needs the NGX runtime, which this machine does not have.
  for (TQMT_Renderer_AntialiasingMode& m : FAntialiasingModes) {
    bool ok = false;
    if (m._Type == ast_None) {
      ok = true;
    } else if (m._Type == ast_MSAA) {
      for (const DXGI_SAMPLE_DESC& d : FDXGI_SampleDescS_MSAA_Supported)
        ok |= d.Count == m.MSAA_SampleDesc.Count && d.Quality == m.MSAA_SampleDesc.Quality;
    }
    m.Available = m.Visible = ok;
  }
  return AntialiasingModeSettings_Wanted_Activate();
}

bool TQMT_D3D_Renderer::AntialiasingModeSettings_Wanted_Activate() {
  struct TCopy {
    TQMT_D3D_Renderer* R;
    ~TCopy() { R->FAntialiasingModeSettings_Used = *R->FAntialiasingModeSettings_WantedPtr; }
  } copy{this};
  const int32_t i = FAntialiasingMode_Wanted;
  if (i < 0 || size_t(i) >= FAntialiasingModes.size()) return false;
  const TQMT_Renderer_AntialiasingMode* m = &FAntialiasingModes[size_t(i)];
  if (!m->Available) {
    ForceReInitialize(QStringLiteral("Antialiasing mode wanted[#%1: ").arg(i) + m->Description +
                          QStringLiteral("] not available: Switching OFF"),
                      false, false, false, 0);
    FAntialiasingMode_Wanted = 0;
    m = &FAntialiasingModes[0];
  }
  const TQMT_Renderer_AntialiasingMode& w = *FAntialiasingModeSettings_WantedPtr;
  const TQMT_Renderer_AntialiasingMode& u = FAntialiasingModeSettings_Used;
  if (m->TypeIsMSAA() && (w.MSAA_SampleDesc.Count != u.MSAA_SampleDesc.Count ||
                          w.MSAA_SampleDesc.Quality != u.MSAA_SampleDesc.Quality)) {
    ForceReInitialize(QStringLiteral("MSAA mode changed"), false, false, false, 0);
    return true;
  }
  const TQMT_Renderer_DLSS_Settings& wd = w.DLSS_Settings;
  const TQMT_Renderer_DLSS_Settings& ud = u.DLSS_Settings;
  if (m->TypeIsDLSS() && (wd.InputScaling != ud.InputScaling || wd.ContentIsHDR != ud.ContentIsHDR ||
                          wd.DepthInverted != ud.DepthInverted || wd.EnableSharpening != ud.EnableSharpening ||
                          wd.EnableAutoExposure != ud.EnableAutoExposure)) {
    ForceReInitialize(QStringLiteral("DLSS settings changed"), false, false, false, 0);
    return true;
  }
  return false;
}
