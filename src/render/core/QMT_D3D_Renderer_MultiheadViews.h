#pragma once
// What the renderer reads of the multi-head output: the preset manager it owns as
// FAdapterConfigurator, the rendered preset's layout fields and each head's record. The
// multi-head folder derives its preset and manager from these views and installs them through
// the renderer's subsystem factory; the renderer never sees more than is declared here.
//
// Reads of several fields in a row hold the preset's shared side (TPresetViewReadScope); a head record's address stays valid until the head count changes.

#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

class TQMT_SoftedgeMaskConfiguration;  // owned by the soft-edge mask manager
class TQMT_WarpConfiguration;          // owned by the warp manager
class TQMT_MultiAdapterPresentationConfiguration_PresetView;

enum TQMT_Renderer_HeadEyeType : int32_t { etMonoEye, etStereo3DLeftEye, etStereo3DRightEye };
enum TORV_VR_Type : int32_t { vrtOpenVR };
enum TQMT_MultiAdapterPresentationConfiguration_Preset_Mode : int32_t { pmDirect, pmLeftToRight, pmRightToLeft };
enum TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment : int32_t {
  vaCentered, vaLeftTop, vaCenteredTop, vaRightTop, vaLeftCentered, vaRightCentered, vaLeftBottom,
  vaCenteredBottom, vaRightBottom,
};

constexpr int32_t kSoftedgeAreaCount = 5;  // indexed by TQMT_ViewportSoftedgeArea

// One head. A value-initialised record is the "zeroed" head the head-count change starts with.
struct TQMT_SingleAdapterPresentationConfiguration {
  TQMT_MultiAdapterPresentationConfiguration_PresetView* AssignedConfiguration = nullptr;
  int32_t HeadID = 0;
  QString HeadDescription;
  TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment ViewportAdjustment = vaCentered;
  TQMT_Renderer_HeadEyeType EyeType = etMonoEye;
  bool BlackHead = false;
  TD3DXVector2 Offset_ViewPlanePosition, Offset_ViewZoom;
  TD3DXVector3 Offset_CamDirection, Offset_CamPosition;
  float Offset_CamViewingAngle = 0;
  std::array<bool, kSoftedgeAreaCount> Resulting_SoftedgeArea{};
  std::array<float, kSoftedgeAreaCount> SoftedgeCorrection{};
  std::array<float, kSoftedgeAreaCount> SoftedgeManualOffset{};
  std::array<QString, kSoftedgeAreaCount> SoftedgeMaskName;
  // Caches of the lookups by name; never owned, cleared whenever they might be stale.
  std::array<TQMT_SoftedgeMaskConfiguration*, kSoftedgeAreaCount> SoftedgeMaskActuallyAssignedConfiguration{};
  bool WarpEnabled = false;
  QString WarpName;
  std::array<bool, kSoftedgeAreaCount> SoftedgeMaskWarpEnabled{};
  std::array<QString, kSoftedgeAreaCount> SoftedgeMaskWarpName;
  std::array<TQMT_WarpConfiguration*, kSoftedgeAreaCount> SoftedgeMaskWarpActuallyAssignedConfiguration{};
  TQMT_ColormanagementShaderStatus ColorManagement;
  std::array<bool, kSoftedgeAreaCount> ActuallyUsingSoftedgeArea{};
  bool ShowHeadDescription = false;

  // Any side area blended (the centre does not count).
  bool ActuallyUsingSoftedge() const {
    return ActuallyUsingSoftedgeArea[vsaLeft] || ActuallyUsingSoftedgeArea[vsaRight] ||
           ActuallyUsingSoftedgeArea[vsaTop] || ActuallyUsingSoftedgeArea[vsaBottom];
  }
  void ClearConfigurationLinks() {
    SoftedgeMaskActuallyAssignedConfiguration.fill(nullptr);
    SoftedgeMaskWarpActuallyAssignedConfiguration.fill(nullptr);
  }
};

// One multi-head layout as the renderer reads it. The fields are the preset's own; the layout
// computation writes the results among them under the preset's exclusive side.
class TQMT_MultiAdapterPresentationConfiguration_PresetView {
 public:
  virtual ~TQMT_MultiAdapterPresentationConfiguration_PresetView() = default;

  virtual void ObjectCS_Enter() = 0;  // shared side, no time limit
  virtual void ObjectCS_Leave() = 0;
  virtual int32_t GetAdaptersCount() = 0;
  // nullptr outside 0 .. count - 1.
  virtual TQMT_SingleAdapterPresentationConfiguration* GetAdapterConfig(int32_t Index) = 0;
  virtual bool Update_Preset() = 0;
  virtual void SetSoftedgeCorrectionOffset(float Value) = 0;
  virtual void SetSoftedgeCorrectionOffsetY(float Value) = 0;
  virtual void SetSoftedgeCorrectionOffsetCenterBrightness(int32_t Value) = 0;
  virtual bool CheckFor_RendererReInit_BecauseMultiheadSettingsChanged() = 0;

  // FNumHeads_Y and FNumHeads are read through the preset's properties.
  bool FNoUpdateMode = false, FORVLANClientMode = false, FORVLANServerMode = false;
  TQMT_MultiAdapterPresentationConfiguration_Preset_Mode FMode = pmDirect;
  bool FFitAspectRatioCF = true, FDrawSoftedgeMasks = false, FAspectratio_Preset_From_Project = false,
       FAspectratio_Head_From_Project = false, FExpandView = false, FExpandView_From_Project = true,
       FAutomatic_ViewPlanePosition = true, FAutomatic_Zoom = false, FAutomatic_CamDirection = false,
       FAutomatic_CamPosition = false, FFit_ZoomToVPlanePositions = false;
  TD3DXVector2 FAutoOffset_ViewPlanePosition{1.0f, 0.0f}, FAutoOffset_Zoom{1.0f, 0.0f};
  TD3DXVector3 FAutoOffset_CamDirection{28.0f, 0.0f, 0.0f}, FAutoOffset_CamPosition{1.0f, 0.0f, 0.0f};
  float FAspectratio_Resulting = 0, FAspectratio_Head = float(4.0 / 3.0), FAspectratio_Preset = float(4.0 / 3.0),
        FAspectratio_CorrectionFactor = 1.0f, FViewportZoomCorrectionFactor = 1.0f, FViewPortScalingFactorMerker = 0;
  TD3DXVector2 FUserViewportZoomFactor{1.0f, 1.0f}, FUserViewportPositionOffset{0.0f, 0.0f},
      FUserPerHeadZoomFactor{1.0f, 1.0f};
  int32_t FNumHeads = -1, FNumHeads_Y = 0;
  bool FStereo3D_Enable = false, FStereo3D_Mode_NVidia3DVisionDirectMode = false;
  float FStereo3D_Convergence_NvAPI = 0.0f, FStereo3D_SeparationPercentage_NvAPI = 10.0f,
        FStereo3D_EyeSeparation_NvAPI = 0.035f;
  bool FStereo3D_Use_NVidia3DVision_EyeSettings = true;
  float FStereo3D_Convergence = 0.0f, FStereo3D_SeparationPercentage = 10.0f, FStereo3D_EyeSeparation = 0.035f;
  bool FVR_Enabled = false, FVR_UseEyeProjectionFromHMD = true;
  TORV_VR_Type FVR_Type = vrtOpenVR;
  TD3DXVector2 FResulting_SoftedgeOverlapping{0.0f, 0.0f};
  float FSoftedgeCorrectionOffset = 0.0f, FSoftedgeCorrectionOffsetY = 0.0f;
  int32_t FSoftedgeCorrectionOffsetCenterBrightness = 0;
  bool FAutomatic_SoftedgeMaskCalculation = true, FEnable_UserViewportZoomFactor = false,
       FEnable_UserPerHeadZoomFactor = false, FEnable_UserViewportPositionOffset = false;
  float FUserCameraViewingAngle = 1.0f;
  bool FEnable_UserCameraViewingAngle = false;
  float FUserWorldScaling = 1.0f;
  bool FEnable_UserWorldScaling = false;
  std::atomic<int32_t> FLastChangeTAG{0};
};

// A preset's shared side (ObjectCS_Enter) for one scope, left on every way out; nullptr holds
// nothing.
class TPresetViewReadScope {
 public:
  explicit TPresetViewReadScope(TQMT_MultiAdapterPresentationConfiguration_PresetView* View) : FView(View) {
    if (FView) FView->ObjectCS_Enter();
  }
  ~TPresetViewReadScope() {
    if (FView) FView->ObjectCS_Leave();
  }
  TPresetViewReadScope(const TPresetViewReadScope&) = delete;
  TPresetViewReadScope& operator=(const TPresetViewReadScope&) = delete;

 private:
  TQMT_MultiAdapterPresentationConfiguration_PresetView* FView;
};

// The renderer's preset manager (FAdapterConfigurator).
class TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView : public TQMT_Renderer_OwnedObject {
 public:
  virtual TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset() = 0;
  // The preset the renderer draws with.
  virtual TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset_Rendered() = 0;
  virtual void IncLastChangeTAG() = 0;
  // The heads this PC shows: 0 shows all; else the preset head at each list position.
  virtual int32_t CurrentHeadsToShowCount() const { return 0; }
  virtual int32_t GetCurrentHeadToShow(int32_t Index) const { return Index; }
  virtual void SetCurrentHeadsToShowCount(int32_t) {}
  virtual void SetCurrentHeadToShow(int32_t, int32_t) {}
  // The dialog that chooses them (the Screen window's " All " button); true on OK.
  virtual bool ExecuteHeadsToShowDialog() { return false; }
};
