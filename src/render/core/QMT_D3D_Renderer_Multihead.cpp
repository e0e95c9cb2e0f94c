// The renderer's multi-head switches, the operator's live soft-edge trims, the stereo query and
// the NVIDIA and head-mounted display checks (main thread unless noted).

#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <exception>

TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* TQMT_D3D_Renderer::AdapterConfigurator() const {
  return dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView*>(FAdapterConfigurator);
}

TQMT_MultiAdapterPresentationConfiguration_PresetView* TQMT_D3D_Renderer::CurrentPreset_Rendered() const {
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* m = AdapterConfigurator();
  return m ? m->CurrentPreset_Rendered() : nullptr;
}

void TQMT_D3D_Renderer::SetNeedsAdjustGlobalViewPort(bool Value) {
  if (Value) FNeedsAdjustGlobalViewPort = true;
}

void TQMT_D3D_Renderer::SetNeedsCameraAndViewUpdate(bool Value) {
  if (Value) FNeedsCameraAndViewUpdate = true;
}

void TQMT_D3D_Renderer::SetWindowedMultihead(bool Value) {
  if (Value == FWindowedMultihead) return;
  const TRenderingLock rendering(this, INFINITE);
  FWindowedMultihead = Value;
  if (TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* m = AdapterConfigurator())
    m->IncLastChangeTAG();
  SetNeedsAdjustGlobalViewPort(true);
}

float TQMT_D3D_Renderer::GetSoftedgeCorrectionOffset() const {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  return p ? p->FSoftedgeCorrectionOffset : 0.0f;
}

float TQMT_D3D_Renderer::GetSoftedgeCorrectionOffsetY() const {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  return p ? p->FSoftedgeCorrectionOffsetY : 0.0f;
}

int32_t TQMT_D3D_Renderer::GetSoftedgeCorrectionOffsetCenterBrightness() const {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  return p ? p->FSoftedgeCorrectionOffsetCenterBrightness : 0;
}

namespace {

// A NaN on either side counts as different, so a NaN trim is never silently kept.
bool FloatsDiffer(float A, float B) { return std::isnan(A) || std::isnan(B) || A != B; }

}  // namespace

void TQMT_D3D_Renderer::SetSoftedgeCorrectionOffset(float Value) {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  if (!p || !FloatsDiffer(p->FSoftedgeCorrectionOffset, Value)) return;
  p->SetSoftedgeCorrectionOffset(Value);
  SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetSoftedgeCorrectionOffsetY(float Value) {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  if (!p || !FloatsDiffer(p->FSoftedgeCorrectionOffsetY, Value)) return;
  p->SetSoftedgeCorrectionOffsetY(Value);
  SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_D3D_Renderer::SetSoftedgeCorrectionOffsetCenterBrightness(int32_t Value) {
  Value = std::clamp(Value, 0, 255);
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  if (!p || p->FSoftedgeCorrectionOffsetCenterBrightness == Value) return;
  p->SetSoftedgeCorrectionOffsetCenterBrightness(Value);
  SetNeedsAdjustGlobalViewPort(true);
}

bool TQMT_D3D_Renderer::GetStereo3D_Active() const {
  if (!ActuallyUsingMultiheadMode()) return false;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  return p && p->FStereo3D_Enable;
}

void TQMT_D3D_Renderer::NvAPI_Check3DVision_Status() {
  try {
    if (!NvAPI_Initialized || !FRenderer_Initialized || FNeedsTo_Initialize || FNeedsAdjustGlobalViewPort) return;
    if (!NvAPI_StereoHandle) {
      NvAPI_3DVision_ON = false;
      return;
    }
    // The driver's calls have no counterpart here: NvAPI_Initialized never becomes true, so a
    // stereo handle cannot exist either and nothing below is reached.
  } catch (const std::exception& e) {
    const QString text = QStringLiteral("NvAPI_Check3DVision_Status exception: ") + QString::fromUtf8(e.what());
    RendererLog(text);
    ForceReInitialize(text, false, false, false, 0);
  }
}

void TQMT_D3D_Renderer::VR_CheckForReInit() {
  if (!FRenderer_Initialized || !ActuallyUsingMultiheadMode()) return;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered();
  if (!p || !p->FVR_Enabled || p->FVR_Type != vrtOpenVR) return;
  // No head-mounted display library on this machine: its runtime never reports that it quit,
  // so there is no quit mark to clear and no new attempt to request.
}

bool TQMT_D3D_Renderer::nvStretchRect(void* /*Source*/, const D3D12_RECT* /*SourceRect*/, void* /*Destination*/,
                                      const D3D12_RECT* /*DestRect*/, uint32_t /*Filter*/) {
  return false;  // needs NvAPI and a Direct3D 9 device; this renderer has neither
}

bool TQMT_D3D_Renderer::MouseInRenderScreen(const QPoint& Pos) const {
  QWindow* w = FRenderWindow.data();
  if (!w || QGuiApplication::topLevelAt(Pos) != w) return false;
  if (FFullscreen) return true;
  const QPoint local = w->mapFromGlobal(Pos);
  return local.x() >= 0 && local.y() >= 0 && local.x() <= w->width() && local.y() <= w->height();
}

void TQMT_D3D_Renderer::UpdateCurrentPresetLayout() {
  if (TQMT_MultiAdapterPresentationConfiguration_PresetView* p = CurrentPreset_Rendered()) p->Update_Preset();
}
