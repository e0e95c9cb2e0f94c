// The headset's share of each frame: the eye views at the frame's start and the eye textures
// behind the present.
#include "render/core/QMT_D3D_Renderer.h"

#include <chrono>
#include <iterator>
#include <thread>

// dynamic_cast yields null both for an unset manager and for one without the OpenVR interface, so
// a frame without a headset costs only this test.
void TQMT_D3D_Renderer::UpdateVREyeViewMatrixes() {
  auto* vr = dynamic_cast<IQMT_RendererOpenVRManager*>(FORV_OpenVR_Manager);
  if (!vr) return;
  vr->UpdateEyeViewMatrixes(true, nullptr);
  vr->UpdateEyeViewMatrixes(false, nullptr);
}

// Passes the present's result through, and leaves FPresentResult alone, unless a headset preset is
// really being rendered. Past those tests the result of handing over the eyes replaces it.
HRESULT TQMT_D3D_Renderer::SubmitVREyes(HRESULT PresentResult) {
  auto* vr = dynamic_cast<IQMT_RendererOpenVRManager*>(FORV_OpenVR_Manager);
  if (!vr || FAILED(PresentResult) || !FD3D12_Device || FRenderAPI != rAPI_Direct3D12) return PresentResult;
  try {
    if (!vr->Active() || !ActuallyUsingMultiheadMode()) return PresentResult;
    TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
    if (!p || !p->FVR_Enabled || FBackbuffer_RenderTargetData.empty()) return PresentResult;
    // Null for a head without a record or without a texture resource; a missing left eye ends the
    // hand-over.
    auto eye = [this](size_t Head) -> ID3D12Resource* {
      if (Head >= FBackbuffer_RenderTargetData.size() || !FBackbuffer_RenderTargetData[Head]) return nullptr;
      TQMT_Renderer_D3D12_Resource* r = FBackbuffer_RenderTargetData[Head]->VRTexture.Resource();
      return r ? r->GPUResource : nullptr;
    };
    ID3D12Resource* left = eye(0);
    if (!left) return PresentResult;
    ID3D12Resource* right = eye(1);
    // With only one eye texture both eyes get the left picture.
    const uint32_t error =
        vr->SubmitEyes(left, right ? right : left, FD3D12_CommandManager_Graphics->CommandQueue());
    if (error == 0) {
      PresentResult = S_OK;
    } else {
      // Indexed by code minus 100: 105 logs "TextureUsesUnsupportedFormat". Codes outside 100 to
      // 107 are not logged.
      static const char* const kCompositorErrors[] = {
          "IncompatibleVersion",        "DoNotHaveFocus",         "InvalidTexture",
          "IsNotSceneApplication",      "TextureIsOnWrongDevice", "TextureUsesUnsupportedFormat",
          "SharedTexturesNotSupported", "IndexOutOfRange"};
      if (error >= 100 && error < 100 + std::size(kCompositorErrors))
        RendererLog(QStringLiteral("ORV_OpenVR_Manager.SubmitEyes: VRCompositor Error ") +
                    QLatin1String(kCompositorErrors[error - 100]));
      // S_FALSE is still a success code, so FAILED() does not take a compositor refusal for a
      // failed present.
      PresentResult = S_FALSE;
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_RenderTimerThread.Internal_Present exception: ") +
                QString::fromUtf8(e.what()));
    // Holds the calling thread for a second, which keeps a repeating exception from flooding the
    // log.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  FPresentResult = PresentResult;
  FPresentResult_Last = PresentResult;
  return PresentResult;
}
