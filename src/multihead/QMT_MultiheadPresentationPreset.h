#pragma once
// TQMT_MultiAdapterPresentationConfiguration_Preset: one multi-head layout (1 .. 100 heads), its
// setters, copy and lookups, the layout computation Update_Preset, the preset file (INI text) and
// the two LAN text forms. The fields the renderer reads are declared in its view (render/core).
//
// Locks: FAccessCS is a multi-read/single-write section; getters take the shared side, setters
// the exclusive side and run the layout while they hold it. Order: the manager's lock, then the
// renderer's Rendering lock, then this section.

#include "core/Global_SyncThreadAccessManager.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

class TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;
class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;
class TQMT_Renderer_D3D12_DescriptorHeapSlave;

constexpr int32_t kMultiheadMaxHeads = 100;
extern const QString MultiheadPresetFileExtension;  // ".ORV_MultiHeadPreset"
extern const char* const PresetModeNames[3];
extern const char* const ViewportAdjustmentNames[9];

class TQMT_MultiAdapterPresentationConfiguration_Preset final
    : public TQMT_MultiAdapterPresentationConfiguration_PresetView {
 public:
  explicit TQMT_MultiAdapterPresentationConfiguration_Preset(
      TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Assigned_Manager);
  ~TQMT_MultiAdapterPresentationConfiguration_Preset() override;
  TQMT_MultiAdapterPresentationConfiguration_Preset(const TQMT_MultiAdapterPresentationConfiguration_Preset&) = delete;
  TQMT_MultiAdapterPresentationConfiguration_Preset& operator=(
      const TQMT_MultiAdapterPresentationConfiguration_Preset&) = delete;

  // ---- access
  void ObjectCS_Enter() override;
  void ObjectCS_Leave() override;
  bool GetWithinUpdate() const { return FWithinUpdate.load() > 0; }
  void SetWithinUpdate(bool Value);
  void IncLastChangeTAG() { ++FLastChangeTAG; }
  int32_t LastChangeTAG() const { return FLastChangeTAG.load(); }
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Assigned_Manager() const { return FAssigned_Manager; }
  // The manager's renderer, or nullptr.
  TQMT_D3D_Renderer* AssignedRenderer() const;

  // ---- heads
  int32_t GetAdaptersCount() override;
  void SetAdaptersCount(int32_t Value);
  TQMT_SingleAdapterPresentationConfiguration* GetAdapterConfig(int32_t Index) override;
  int32_t GetNumHeads_X();
  int32_t GetNumHeads_Y() const { return FNumHeads_Y; }
  void SetNumHeads_Y(int32_t Value);
  QString GetHeadDescription(int32_t Index);
  void SetHeadDescription(int32_t Index, const QString& Value);
  QString GetHeadDescriptionInfoStringWithBrackets(int32_t Index);
  TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment GetViewportAdjustment(int32_t Index);
  void SetViewportAdjustment(int32_t Index, TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment Value);
  TQMT_Renderer_HeadEyeType GetEyeType(int32_t Index);
  void SetEyeType(int32_t Index, TQMT_Renderer_HeadEyeType Value);
  TD3DXVector2 GetOffset_ViewPlanePosition(int32_t Index);
  void SetOffset_ViewPlanePosition(int32_t Index, const TD3DXVector2& Value);
  bool GetBlackHead(int32_t Index);
  void SetBlackHead(int32_t Index, bool Value);
  TD3DXVector2 GetOffset_ViewZoom(int32_t Index);
  void SetOffset_ViewZoom(int32_t Index, const TD3DXVector2& Value);
  TD3DXVector3 GetOffset_CamDirection(int32_t Index);
  void SetOffset_CamDirection(int32_t Index, const TD3DXVector3& Value);
  float GetOffset_CamViewingAngle(int32_t Index);
  void SetOffset_CamViewingAngle(int32_t Index, float Value);
  float GetHeadSoftedgeCorrection(int32_t Index, TQMT_ViewportSoftedgeArea Area);
  void SetHeadSoftedgeCorrection(int32_t Index, TQMT_ViewportSoftedgeArea Area, float Value);
  TD3DXVector3 GetOffset_CamPosition(int32_t Index);
  void SetOffset_CamPosition(int32_t Index, const TD3DXVector3& Value);
  bool GetResulting_SoftedgeArea(int32_t Index, TQMT_ViewportSoftedgeArea Area);
  void SetResulting_SoftedgeArea(int32_t Index, TQMT_ViewportSoftedgeArea Area, bool Value);
  bool GetActuallyUsingSoftedgeArea(int32_t Index, TQMT_ViewportSoftedgeArea Area);

  // ---- settings (see the setter kinds in the .cpp)
  QString GetName();
  void SetName(const QString& Value);
  QStringList GetDescription();
  void SetDescriptionText(const QStringList& Lines);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }  // the manager's built-in presets
  bool NameChangedSinceLastSaving() const { return FNameChangedSinceLastSaving; }

  void SetMode(TQMT_MultiAdapterPresentationConfiguration_Preset_Mode Value);
  void SetAspectratio_Head(float Value);
  void SetAspectratio_Preset(float Value);
  void SetAspectratio_Head_From_Project(bool Value);
  void SetAspectratio_Preset_From_Project(bool Value);
  void SetAutomatic_CamDirection(bool Value);
  void SetAutomatic_CamPosition(bool Value);
  void SetAutomatic_ViewPlanePosition(bool Value);
  void SetAutomatic_Zoom(bool Value);
  void SetDrawSoftedgeMasks(bool Value);
  void SetFitAspectRatioCF(bool Value);
  void SetFit_ZoomToVPlanePositions(bool Value);
  void SetAutoOffset_CamDirection(const TD3DXVector3& Value);
  void SetAutoOffset_CamPosition(const TD3DXVector3& Value);
  void SetAutoOffset_ViewPlanePosition(const TD3DXVector2& Value);
  void SetAutoOffset_Zoom(const TD3DXVector2& Value);

  void SetAutomatic_SoftedgeMaskCalculation(bool Value);
  void SetStereo3D_Enable(bool Value);
  void SetExpandView(bool Value);
  void SetExpandView_From_Project(bool Value);
  void SetEnable_UserCameraViewingAngle(bool Value);
  void SetEnable_UserPerHeadZoomFactor(bool Value);
  void SetEnable_UserViewportPositionOffset(bool Value);
  void SetUserCameraViewingAngle(float Value);
  void SetUserWorldScaling(float Value);
  void SetUserViewportZoomFactor(const TD3DXVector2& Value);
  void SetUserPerHeadZoomFactor(const TD3DXVector2& Value);
  void SetUserViewportPositionOffset(const TD3DXVector2& Value);
  void SetEnable_UserViewportZoomFactor(bool Value);
  void SetEnable_UserWorldScaling(bool Value);

  void SetSoftedgeCorrectionOffset(float Value) override;
  void SetSoftedgeCorrectionOffsetY(float Value) override;
  void SetSoftedgeCorrectionOffsetCenterBrightness(int32_t Value) override;
  void SetViewportZoomCorrectionFactor(float Value);
  void SetStereo3D_Convergence(float Value);
  void SetStereo3D_Convergence_NvAPI(float Value);
  void SetStereo3D_EyeSeparation(float Value);
  void SetStereo3D_EyeSeparation_NvAPI(float Value);
  void SetStereo3D_SeparationPercentage(float Value);
  void SetStereo3D_SeparationPercentage_NvAPI(float Value);
  void SetResulting_SoftedgeOverlapping(const TD3DXVector2& Value);
  void SetVR_Enabled(bool Value);
  void SetVR_UseEyeProjectionFromHMD(bool Value);
  void SetStereo3D_Mode_NVidia3DVisionDirectMode(bool Value);
  void SetStereo3D_Use_NVidia3DVision_EyeSettings(bool Value);
  void SetVR_Type(TORV_VR_Type Value);
  void SetAspectratio_CorrectionFactor(float Value);
  void SetViewPortScalingFactorMerker(float Value);

  // ---- copy, lookups, renderer-facing operations
  void Activate();
  void CopyDataFrom(TQMT_MultiAdapterPresentationConfiguration_Preset* SourcePreset, bool CopyHeads,
                    bool UpdateNameChangedSinceLastSavingFLAG);
  bool CopyHeadFrom(TQMT_MultiAdapterPresentationConfiguration_Preset* SourcePreset, int32_t SourceNr,
                    int32_t DestNr);
  // Folder + name (a normal preset without its "ORV " prefix) + extension, invalid characters '_'.
  QString GetFilename();
  // Fills an empty name ("Default", "Mask H<n>_<area>") and caches the manager's answer; the
  // mask and warp managers are not there yet, so the answer is nil.
  TQMT_SoftedgeMaskConfiguration* GetSoftedgeMaskConfiguration(int32_t Index, TQMT_ViewportSoftedgeArea Area);
  TQMT_WarpConfiguration* GetSoftedgeMaskWarpConfiguration(int32_t Index, TQMT_ViewportSoftedgeArea Area);
  void ForceRecalAll_SoftedgeMasks_and_Warps();
  // iTexLevels_SE: four slots Left, Right, Top, Bottom. Returns the next free index.
  // The lift of a head's non-overlapped area as a fraction (0..1): the centre brightness plus the
  // head's centre correction over 255, for heads whose centre box is set; 0 otherwise.
  float SoftedgeCenterLift(int32_t HeadID);
  int32_t SetSoftedgeTextures(TQMT_D3D12_Renderer_CommandManager* CmdManager,
                              TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_GPU_SRV,
                              int32_t* iTexLevels_SE, int32_t BaseTexIndex, int32_t HeadID);
  bool CheckFor_RendererReInit_BecauseMultiheadSettingsChanged() override;
  bool VR_IsCurrentlyEnabled() const;

  // ---- layout computation (always false; the value carries no meaning)
  bool Update_Preset() override;

  // ---- file
  // An empty FileName means GetFilename(). A missing or garbled file keeps what the preset holds.
  void Load(const QString& FileName, bool LoadOnlyNoUpdate);
  // True only when the file is in place; a failed write keeps the old file.
  bool Save(const QString& FileName, bool ForceSaving);
  bool SameDataAs(TQMT_MultiAdapterPresentationConfiguration_Preset* Preset);

  // ---- LAN text forms
  QString PresetMainConfigToString();
  // The preset changes only when the whole string parses; InputStr then holds the rest.
  bool StringToPresetMainConfig(QString& InputStr);
  QString AdapterConfigToString(int32_t AdapterConfigIndex);
  bool StringToAdapterConfig(int32_t AdapterConfigIndex, QString& InputStr);

 private:
  // Store Value into Field when it differs, under the exclusive side; the tail runs after the
  // store while the side is still held.
  template <class T>
  void SetCompared(T& Field, const T& Value, bool RaiseTag, bool RunLayout);
  void ResetHeadsForCount();
  void RequestRendererUpdateIfRendered();
  bool IsRenderedPresetOfRenderer() const;

  TQMTMultiReadSingleWriteAccessSection FAccessCS;
  std::atomic<int32_t> FWithinUpdate{0};
  bool Update_Preset_Rekursion = false;
  bool FNameChangedSinceLastSaving = false;
  bool FReadOnly = false;
  QString FName;
  QStringList FDescription;
  std::vector<TQMT_SingleAdapterPresentationConfiguration> FAdapterConfigs;
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* FAssigned_Manager = nullptr;
  bool FLoggedNoNvAPI = false;
};
