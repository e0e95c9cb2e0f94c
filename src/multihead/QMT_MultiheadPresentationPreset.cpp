// The preset's data, setters, copy and lookups (the layout, file and LAN forms live in the
// _Layout, _File and _LAN units).

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "multihead/QMT_MultiheadPresentationPreset_Internal.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/ScopeExit.h"
#include "core/Globale_Definitionen_Text.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <algorithm>
#include <cstring>

// Holds the settings of one multi-head output preset, gives access to its heads and finds the
// masks and warps the heads are drawn with. Getters work under a read side of FAccessCS and
// setters under its write side; when a side is not granted, the getter returns an empty value and
// the setter changes nothing. A changed setting mostly passes through SetCompared, which raises
// the change tag, runs the layout, does both or does neither. The mask and warp lookups cache
// their results in the head and leave loading to the managers, so a drawing call may find a mask
// only in a later frame. Where the Rendering lock is needed too, it is taken before FAccessCS.
const QString MultiheadPresetFileExtension = QStringLiteral(".ORV_MultiHeadPreset");
const char* const PresetModeNames[3] = {"Manual: Directly configurate heads", "Automatic: Left -> Right (Top -> Down)",
                                        "Automatic: Right -> Left (Bottom -> Up)"};
const char* const ViewportAdjustmentNames[9] = {"Centered",          "Left / Top",     "Centered / Top",
                                                "Right / Top",       "Left / Centered", "Right / Centered",
                                                "Left / Bottom",     "Centered / Bottom", "Right / Bottom"};

using namespace multihead_detail;

TQMT_MultiAdapterPresentationConfiguration_Preset::TQMT_MultiAdapterPresentationConfiguration_Preset(
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Assigned_Manager)
    : FAssigned_Manager(Assigned_Manager) {
  // SetAdaptersCount enters the write side again on the same thread, so the section has to allow
  // nested entry by its writer.
  TWriteSide w(FAccessCS);
  FWithinUpdate = 1;
  // A preset starts with one head; SetAdaptersCount accepts no smaller number.
  SetAdaptersCount(1);
  FWithinUpdate = 0;
}

TQMT_MultiAdapterPresentationConfiguration_Preset::~TQMT_MultiAdapterPresentationConfiguration_Preset() {
  // Waits for readers and writers on other threads before the heads go. Once FAssigned_Manager is
  // null, AssignedRenderer returns null as well.
  TWriteSide w(FAccessCS);
  FWithinUpdate = 1;
  FAdapterConfigs.clear();
  FAssigned_Manager = nullptr;
}

// Waits without a time limit, so every Enter needs its Leave on each path out, early returns and
// exceptions included; the scoped TReadSide and TWriteSide do this by themselves.
void TQMT_MultiAdapterPresentationConfiguration_Preset::ObjectCS_Enter() { FAccessCS.Enter(kWaitForever); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::ObjectCS_Leave() { FAccessCS.Leave(); }

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetWithinUpdate(bool Value) {
  // A counter instead of a flag, so update blocks can nest: after two calls with true and one with
  // false it is still 1, and the outer block stays in force. Each true needs exactly one false,
  // which is why CopyDataFrom ties the false to a scope exit.
  if (Value)
    ++FWithinUpdate;
  else
    --FWithinUpdate;
}

TQMT_D3D_Renderer* TQMT_MultiAdapterPresentationConfiguration_Preset::AssignedRenderer() const {
  // Null for a preset without a manager, so every caller has to check the result before using it.
  return FAssigned_Manager ? FAssigned_Manager->Assigned_Renderer() : nullptr;
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset::IsRenderedPresetOfRenderer() const {
  TQMT_D3D_Renderer* r = AssignedRenderer();
  // Compares the object itself, not the name or contents: an equal copy of the rendered preset
  // gives false. So does a preset without a renderer.
  return r && r->CurrentPreset_Rendered() == this;
}

// ---------------------------------------------------------------- heads

int32_t TQMT_MultiAdapterPresentationConfiguration_Preset::GetAdaptersCount() {
  TReadSide r(FAccessCS);
  if (!r) return 0;
  FNumHeads = int32_t(FAdapterConfigs.size());
  return FNumHeads;
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::ResetHeadsForCount() {
  // Starts from the default colour management with only the calculation mode changed, and every
  // head gets a copy of it.
  TQMT_ColormanagementShaderStatus cm = Default_ColormanagementShaderStatus;
  cm.CalculationMode = cmssMixed;
  // Runs over all heads, not just the added ones: going from 2 to 3 heads also resets the
  // descriptions, zoom offsets, mask names and colour management of the first two. Fields not
  // named here keep their values in heads that stay.
  for (size_t i = 0; i < FAdapterConfigs.size(); ++i) {
    TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[i];
    // Heads added by the resize do not know their preset or number yet. HeadID is the zero-based
    // place in the vector.
    h.AssignedConfiguration = this;
    h.HeadID = int32_t(i);
    h.HeadDescription.clear();
    h.ShowHeadDescription = false;
    h.Offset_ViewZoom = {1.0f, 1.0f};
    // Covers the four sides only; the centre area gets no mask name here, and
    // GetSoftedgeMaskConfiguration fills an empty one when it is asked for.
    for (int a = vsaLeft; a <= vsaBottom; ++a) h.SoftedgeMaskName[a] = QStringLiteral("Default");
    h.ColorManagement = cm;
    // Drops cached mask and warp pointers, which belonged to the names the head had before.
    h.ClearConfigurationLinks();
  }
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAdaptersCount(int32_t Value) {
  TWriteSide w(FAccessCS);
  if (!w) return;
  // Out-of-range requests are brought into range instead of refused: 0 or -3 becomes 1, and
  // anything above kMultiheadMaxHeads becomes that maximum.
  Value = std::clamp(Value, 1, kMultiheadMaxHeads);
  // The clamped value is compared, so asking for too many heads while already at the maximum
  // changes nothing and the heads are not reset.
  if (Value == FNumHeads) return;
  // Growing the vector may move the heads in memory, so head pointers and references taken earlier
  // must not be used after this. The layout runs last because it needs the new heads reset and
  // FNumHeads set.
  FAdapterConfigs.resize(size_t(Value));
  ResetHeadsForCount();
  FNumHeads = Value;
  Update_Preset();
}

TQMT_SingleAdapterPresentationConfiguration* TQMT_MultiAdapterPresentationConfiguration_Preset::GetAdapterConfig(
    int32_t Index) {
  TReadSide r(FAccessCS);
  if (!r || Index < 0 || Index >= int32_t(FAdapterConfigs.size())) return nullptr;
  // The read side ends with this return while the pointer lives on. It points into the vector, so
  // it holds only until the head count changes; do not keep it across SetAdaptersCount or
  // CopyDataFrom with heads.
  return &FAdapterConfigs[size_t(Index)];
}

int32_t TQMT_MultiAdapterPresentationConfiguration_Preset::GetNumHeads_X() {
  TReadSide r(FAccessCS);
  if (!r) return 0;
  // Heads per row by whole-number division, with a row count of 0 or less taken as 1: 6 heads in 2
  // rows give 3, and 7 heads in 2 rows also give 3, as the remainder is dropped.
  return FNumHeads / (FNumHeads_Y <= 0 ? 1 : FNumHeads_Y);
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetNumHeads_Y(int32_t Value) {
  // At least one row is stored, so 0 and negative values become 1. A real change raises the tag
  // and runs the layout.
  SetCompared(FNumHeads_Y, std::max(Value, 1), true, true);
}

namespace {

// Per-head property access: the head under the given side, or nothing outside the heads.
template <class Side, class F>
auto WithHead(TQMTMultiReadSingleWriteAccessSection& CS, std::vector<TQMT_SingleAdapterPresentationConfiguration>& Heads,
              int32_t Index, F f) {
  // The side is held until the function returns and the result is handed out by value, so nothing
  // read here refers to the head after the lock is gone. The Heads[0] in the next line is only
  // looked at for its type and never evaluated, so an empty vector does no harm.
  Side s(CS);
  using R = decltype(f(Heads[0]));
  // A missing side or a bad index gives the type's empty value, such as 0, false or an empty
  // string, which the caller cannot tell from a stored one. R{} needs a real type, hence the
  // setters' lambdas that return 0.
  if (!s || Index < 0 || Index >= int32_t(Heads.size())) return R{};
  return f(Heads[size_t(Index)]);
}

}  // namespace

// A field of one head: read under the shared side, written under the exclusive side; nothing
// else happens (no tag, no layout run).
#define LV_HEAD_FIELD(Type, Param, Name)                                                                       \
  Type TQMT_MultiAdapterPresentationConfiguration_Preset::Get##Name(int32_t Index) {                            \
    return WithHead<TReadSide>(FAccessCS, FAdapterConfigs, Index,                                               \
                               [](TQMT_SingleAdapterPresentationConfiguration& h) { return Type(h.Name); });    \
  }                                                                                                             \
  void TQMT_MultiAdapterPresentationConfiguration_Preset::Set##Name(int32_t Index, Param Value) {              \
    WithHead<TWriteSide>(FAccessCS, FAdapterConfigs, Index, [&](TQMT_SingleAdapterPresentationConfiguration& h) { \
      h.Name = Value;                                                                                           \
      return 0;                                                                                                 \
    });                                                                                                         \
  }
// Each line makes one getter and one setter, both through WithHead. A setter with an index outside
// the heads does nothing and reports nothing, and a caller that wants the layout to follow a
// changed head field must start it itself.
LV_HEAD_FIELD(QString, const QString&, HeadDescription)
LV_HEAD_FIELD(TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment,
              TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment, ViewportAdjustment)
LV_HEAD_FIELD(TQMT_Renderer_HeadEyeType, TQMT_Renderer_HeadEyeType, EyeType)
LV_HEAD_FIELD(bool, bool, BlackHead)
LV_HEAD_FIELD(TD3DXVector2, const TD3DXVector2&, Offset_ViewPlanePosition)
LV_HEAD_FIELD(TD3DXVector2, const TD3DXVector2&, Offset_ViewZoom)
LV_HEAD_FIELD(TD3DXVector3, const TD3DXVector3&, Offset_CamDirection)
LV_HEAD_FIELD(TD3DXVector3, const TD3DXVector3&, Offset_CamPosition)
LV_HEAD_FIELD(float, float, Offset_CamViewingAngle)
#undef LV_HEAD_FIELD

QString TQMT_MultiAdapterPresentationConfiguration_Preset::GetHeadDescriptionInfoStringWithBrackets(int32_t Index) {
  const QString d = GetHeadDescription(Index);
  // A head without a description gives an empty string and not "[]", so the result can be appended
  // to other text as it is. "Left" becomes "[Left]".
  return d.isEmpty() ? QString() : QLatin1Char('[') + d + QLatin1Char(']');
}
float TQMT_MultiAdapterPresentationConfiguration_Preset::GetHeadSoftedgeCorrection(int32_t Index,
                                                                                   TQMT_ViewportSoftedgeArea Area) {
  // The area indexes a per-head array, so both ends are checked before the head is touched. The
  // centre is a valid area here, next to the four sides.
  if (Area < vsaCenter || Area > vsaBottom) return 0.0f;
  return WithHead<TReadSide>(FAccessCS, FAdapterConfigs, Index,
                             [&](TQMT_SingleAdapterPresentationConfiguration& h) { return h.SoftedgeCorrection[Area]; });
}
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetHeadSoftedgeCorrection(int32_t Index,
                                                                                  TQMT_ViewportSoftedgeArea Area,
                                                                                  float Value) {
  // An area outside the array is ignored without a message, as WithHead does for a bad head index.
  if (Area < vsaCenter || Area > vsaBottom) return;
  WithHead<TWriteSide>(FAccessCS, FAdapterConfigs, Index, [&](TQMT_SingleAdapterPresentationConfiguration& h) {
    h.SoftedgeCorrection[Area] = Value;
    return 0;
  });
}
bool TQMT_MultiAdapterPresentationConfiguration_Preset::GetResulting_SoftedgeArea(int32_t Index,
                                                                                  TQMT_ViewportSoftedgeArea Area) {
  if (Area < vsaCenter || Area > vsaBottom) return false;
  return WithHead<TReadSide>(FAccessCS, FAdapterConfigs, Index,
                             [&](TQMT_SingleAdapterPresentationConfiguration& h) { return h.Resulting_SoftedgeArea[Area]; });
}
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetResulting_SoftedgeArea(int32_t Index,
                                                                                  TQMT_ViewportSoftedgeArea Area,
                                                                                  bool Value) {
  // Stores the flag only. The same flags decide which areas ForceRecalAll_SoftedgeMasks_and_Warps
  // looks up and whether SoftedgeCenterLift applies.
  if (Area < vsaCenter || Area > vsaBottom) return;
  WithHead<TWriteSide>(FAccessCS, FAdapterConfigs, Index, [&](TQMT_SingleAdapterPresentationConfiguration& h) {
    h.Resulting_SoftedgeArea[Area] = Value;
    return 0;
  });
}
bool TQMT_MultiAdapterPresentationConfiguration_Preset::GetActuallyUsingSoftedgeArea(int32_t Index,
                                                                                     TQMT_ViewportSoftedgeArea Area) {
  if (Area < vsaCenter || Area > vsaBottom) return false;
  // A flag of its own, separate from Resulting_SoftedgeArea: SetSoftedgeTextures goes by this one
  // when it picks the sides to bind.
  return WithHead<TReadSide>(FAccessCS, FAdapterConfigs, Index, [&](TQMT_SingleAdapterPresentationConfiguration& h) {
    return h.ActuallyUsingSoftedgeArea[Area];
  });
}

// ---------------------------------------------------------------- settings

QString TQMT_MultiAdapterPresentationConfiguration_Preset::GetName() {
  TReadSide r(FAccessCS);
  return r ? FName : QString();
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetName(const QString& Value) {
  {
    TWriteSide w(FAccessCS);
    if (!w) return;
    // The first name a preset gets does not count as a rename; only replacing a non-empty name by
    // a different one does.
    if (!FName.isEmpty() && FName != Value) FNameChangedSinceLastSaving = true;
    FName = Value;
    // Only read-only presets may keep kORVPrefix at the front. For others it is cut off once, so
    // kORVPrefix followed by "Wall" is stored as "Wall".
    if (!FReadOnly && FName.startsWith(kORVPrefix)) FName.remove(0, kORVPrefix.size());
  }
  // Outside the inner block on purpose: the write side is already released when the manager is
  // called. The tag goes up even if the name was the same.
  if (FAssigned_Manager) FAssigned_Manager->IncLastChangeTAG();
}

QStringList TQMT_MultiAdapterPresentationConfiguration_Preset::GetDescription() {
  TReadSide r(FAccessCS);
  return r ? FDescription : QStringList();
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetDescriptionText(const QStringList& Lines) {
  TWriteSide w(FAccessCS);
  // Neither tag nor layout follows, so whoever shows the description has to fetch it again by
  // itself.
  if (w) FDescription = Lines;
}

template <class T>
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetCompared(T& Field, const T& Value, bool RaiseTag,
                                                                    bool RunLayout) {
  // An unchanged value ends here, before the lock, the tag and the layout, so controls may send
  // the same value repeatedly at little cost.
  if (SameValue(Field, Value)) return;
  TWriteSide w(FAccessCS);
  if (!w) return;
  // The field is stored before the tag and the layout, as both lead to code that reads the new
  // value. They run with the write side still held, so other threads do not see the new setting
  // paired with the old layout.
  Field = Value;
  if (RaiseTag) IncLastChangeTAG();
  if (RunLayout) Update_Preset();
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetMode(TQMT_MultiAdapterPresentationConfiguration_Preset_Mode Value) {
  if (Value == FMode) return;
  TWriteSide w(FAccessCS);
  if (!w) return;
  FMode = Value;
  // Both automatic modes need these two settings. They are set directly and not by their setters,
  // so the layout runs once, below, and not three times. Returning to the manual mode leaves them
  // switched on.
  if (Value == pmLeftToRight || Value == pmRightToLeft) {
    FAutomatic_ViewPlanePosition = true;
    FAutomatic_SoftedgeMaskCalculation = true;
  }
  Update_Preset();
}

// Layout settings: the layout runs, the layout's own change check raises the tag.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAspectratio_Head(float V) { SetCompared(FAspectratio_Head, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAspectratio_Preset(float V) { SetCompared(FAspectratio_Preset, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAspectratio_Head_From_Project(bool V) { SetCompared(FAspectratio_Head_From_Project, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAspectratio_Preset_From_Project(bool V) { SetCompared(FAspectratio_Preset_From_Project, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutomatic_CamDirection(bool V) { SetCompared(FAutomatic_CamDirection, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutomatic_CamPosition(bool V) { SetCompared(FAutomatic_CamPosition, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutomatic_ViewPlanePosition(bool V) { SetCompared(FAutomatic_ViewPlanePosition, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutomatic_Zoom(bool V) { SetCompared(FAutomatic_Zoom, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetDrawSoftedgeMasks(bool V) { SetCompared(FDrawSoftedgeMasks, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetFitAspectRatioCF(bool V) { SetCompared(FFitAspectRatioCF, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetFit_ZoomToVPlanePositions(bool V) { SetCompared(FFit_ZoomToVPlanePositions, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutoOffset_CamDirection(const TD3DXVector3& V) { SetCompared(FAutoOffset_CamDirection, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutoOffset_CamPosition(const TD3DXVector3& V) { SetCompared(FAutoOffset_CamPosition, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutoOffset_ViewPlanePosition(const TD3DXVector2& V) { SetCompared(FAutoOffset_ViewPlanePosition, V, false, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutoOffset_Zoom(const TD3DXVector2& V) { SetCompared(FAutoOffset_Zoom, V, false, true); }

// Settings that others notice by the tag and that change the layout.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAutomatic_SoftedgeMaskCalculation(bool V) { SetCompared(FAutomatic_SoftedgeMaskCalculation, V, true, true); }
// The renderer is not re-initialised from here.
// CheckFor_RendererReInit_BecauseMultiheadSettingsChanged compares this setting with the
// renderer's state when it is next called.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_Enable(bool V) { SetCompared(FStereo3D_Enable, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetExpandView(bool V) { SetCompared(FExpandView, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetExpandView_From_Project(bool V) { SetCompared(FExpandView_From_Project, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetEnable_UserCameraViewingAngle(bool V) { SetCompared(FEnable_UserCameraViewingAngle, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetEnable_UserPerHeadZoomFactor(bool V) { SetCompared(FEnable_UserPerHeadZoomFactor, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetEnable_UserViewportPositionOffset(bool V) { SetCompared(FEnable_UserViewportPositionOffset, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetUserCameraViewingAngle(float V) { SetCompared(FUserCameraViewingAngle, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetUserWorldScaling(float V) { SetCompared(FUserWorldScaling, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetUserViewportZoomFactor(const TD3DXVector2& V) { SetCompared(FUserViewportZoomFactor, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetUserPerHeadZoomFactor(const TD3DXVector2& V) { SetCompared(FUserPerHeadZoomFactor, V, true, true); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetUserViewportPositionOffset(const TD3DXVector2& V) { SetCompared(FUserViewportPositionOffset, V, true, true); }
// The last argument is V itself: switching the factor on runs the layout, switching it off only
// raises the tag. The next setter works the same way.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetEnable_UserViewportZoomFactor(bool V) { SetCompared(FEnable_UserViewportZoomFactor, V, true, V); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetEnable_UserWorldScaling(bool V) { SetCompared(FEnable_UserWorldScaling, V, true, V); }

// Settings read by the renderer each frame: the tag, no layout run.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetSoftedgeCorrectionOffset(float V) { SetCompared(FSoftedgeCorrectionOffset, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetSoftedgeCorrectionOffsetY(float V) { SetCompared(FSoftedgeCorrectionOffsetY, V, true, false); }
// Counted in steps of 1/255 of full brightness: SoftedgeCenterLift adds the head's own centre
// correction and divides by 255.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetSoftedgeCorrectionOffsetCenterBrightness(int32_t V) { SetCompared(FSoftedgeCorrectionOffsetCenterBrightness, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetViewportZoomCorrectionFactor(float V) { SetCompared(FViewportZoomCorrectionFactor, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_Convergence(float V) { SetCompared(FStereo3D_Convergence, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_Convergence_NvAPI(float V) { SetCompared(FStereo3D_Convergence_NvAPI, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_EyeSeparation(float V) { SetCompared(FStereo3D_EyeSeparation, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_EyeSeparation_NvAPI(float V) { SetCompared(FStereo3D_EyeSeparation_NvAPI, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_SeparationPercentage(float V) { SetCompared(FStereo3D_SeparationPercentage, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_SeparationPercentage_NvAPI(float V) { SetCompared(FStereo3D_SeparationPercentage_NvAPI, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetResulting_SoftedgeOverlapping(const TD3DXVector2& V) { SetCompared(FResulting_SoftedgeOverlapping, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetVR_Enabled(bool V) { SetCompared(FVR_Enabled, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetVR_UseEyeProjectionFromHMD(bool V) { SetCompared(FVR_UseEyeProjectionFromHMD, V, true, false); }
// Only stores the wish for direct mode; the renderer enters or leaves it through the
// re-initialisation check further down.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_Mode_NVidia3DVisionDirectMode(bool V) { SetCompared(FStereo3D_Mode_NVidia3DVisionDirectMode, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetStereo3D_Use_NVidia3DVision_EyeSettings(bool V) { SetCompared(FStereo3D_Use_NVidia3DVision_EyeSettings, V, true, false); }
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetVR_Type(TORV_VR_Type V) { SetCompared(FVR_Type, V, true, false); }
// Differs from its neighbours: neither the tag nor the layout follows, so a new factor takes
// effect only where the field is read next.
void TQMT_MultiAdapterPresentationConfiguration_Preset::SetAspectratio_CorrectionFactor(float V) { SetCompared(FAspectratio_CorrectionFactor, V, false, false); }

void TQMT_MultiAdapterPresentationConfiguration_Preset::SetViewPortScalingFactorMerker(float Value) {
  TWriteSide w(FAccessCS);
  // Stored without a comparison, a tag or a layout run; it is a remembered value that CopyDataFrom
  // carries along.
  if (w) FViewPortScalingFactorMerker = Value;
}

// ---------------------------------------------------------------- copy

void TQMT_MultiAdapterPresentationConfiguration_Preset::Activate() {
  TReadSide r(FAccessCS);
  // Does nothing for a preset without a manager.
  if (r && FAssigned_Manager) FAssigned_Manager->SetCurrentPreset(this);
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::CopyDataFrom(
    TQMT_MultiAdapterPresentationConfiguration_Preset* S, bool CopyHeads, bool UpdateNameChangedSinceLastSavingFLAG) {
  // Copying a preset onto itself is a no-op, which also spares it from clearing its own heads'
  // cached links.
  if (!S || S == this) return;
  TQMT_D3D_Renderer* renderer = AssignedRenderer();
  const bool rendered = IsRenderedPresetOfRenderer();
  // The rendered preset changes only between frames; a throw below gives the lock back.
  TRenderingLock rendering;
  // Taken before the write side below, the order the warp lookup also relies on: waiting for the
  // Rendering lock while holding FAccessCS could block against a frame that holds the first and
  // wants the second. For a preset that is not rendered, the lock stays empty.
  if (rendered) rendering = TRenderingLock(renderer, kWaitForever);
  {
    TWriteSide w(FAccessCS);
    // A read-only preset can be a source but not a target; the return gives back both locks.
    if (!w || FReadOnly) return;
    SetWithinUpdate(true);
    // Runs on every way out of this block, a throw included, so the update counter cannot stay
    // raised.
    TScopeExit updated([this] { SetWithinUpdate(false); });
    FORVLANClientMode = S->FORVLANClientMode;
    FORVLANServerMode = S->FORVLANServerMode;
    FNoUpdateMode = S->FNoUpdateMode;
    // Fetched once through the getter, which takes the source's own read side.
    const QString sourceName = S->GetName();
    // Must come before FName is overwritten, as it compares the old name with the new one. A
    // target without a name so far does not count as renamed.
    if (UpdateNameChangedSinceLastSavingFLAG)
      FNameChangedSinceLastSaving = !FName.isEmpty() && !SameTextCI(FName, sourceName);
    // Written directly, without SetName's prefix removal, so a copy of a read-only preset may
    // carry kORVPrefix. GetFilename removes it again for that reason.
    FName = sourceName;
    FDescription = S->GetDescription();
    if (CopyHeads) {
      const int32_t n = S->GetAdaptersCount();
      // The count comes first so that each target head exists. If it changes, all heads are reset,
      // which does no harm because the loop then overwrites them one by one.
      SetAdaptersCount(n);
      for (int32_t i = 0; i < n; ++i) CopyHeadFrom(S, i, i);
    }
    // From here on the source's fields are read directly and not through its getters, so its read
    // side has to cover them all. They are also written without the setters, so there is no tag or
    // layout run per field. A setting added to the class needs its own line in this list, or
    // copies lose it.
    TPresetViewReadScope source(S);
    FNumHeads_Y = S->FNumHeads_Y;
    FMode = S->FMode;
    FAutomatic_SoftedgeMaskCalculation = S->FAutomatic_SoftedgeMaskCalculation;
    FDrawSoftedgeMasks = S->FDrawSoftedgeMasks;
    // A layout result, copied together with the inputs it came from, since this list starts no
    // layout run of its own.
    FAspectratio_Resulting = S->FAspectratio_Resulting;
    FAspectratio_Preset_From_Project = S->FAspectratio_Preset_From_Project;
    FAspectratio_Head_From_Project = S->FAspectratio_Head_From_Project;
    FFitAspectRatioCF = S->FFitAspectRatioCF;
    FFit_ZoomToVPlanePositions = S->FFit_ZoomToVPlanePositions;
    FAutomatic_ViewPlanePosition = S->FAutomatic_ViewPlanePosition;
    FAutomatic_Zoom = S->FAutomatic_Zoom;
    FAutomatic_CamDirection = S->FAutomatic_CamDirection;
    FAutomatic_CamPosition = S->FAutomatic_CamPosition;
    FAutoOffset_ViewPlanePosition = S->FAutoOffset_ViewPlanePosition;
    FAutoOffset_Zoom = S->FAutoOffset_Zoom;
    FAutoOffset_CamDirection = S->FAutoOffset_CamDirection;
    FAutoOffset_CamPosition = S->FAutoOffset_CamPosition;
    FAspectratio_CorrectionFactor = S->FAspectratio_CorrectionFactor;
    FViewportZoomCorrectionFactor = S->FViewportZoomCorrectionFactor;
    FAspectratio_Preset = S->FAspectratio_Preset;
    FAspectratio_Head = S->FAspectratio_Head;
    FResulting_SoftedgeOverlapping = S->FResulting_SoftedgeOverlapping;
    FSoftedgeCorrectionOffset = S->FSoftedgeCorrectionOffset;
    FSoftedgeCorrectionOffsetY = S->FSoftedgeCorrectionOffsetY;
    FSoftedgeCorrectionOffsetCenterBrightness = S->FSoftedgeCorrectionOffsetCenterBrightness;
    FExpandView = S->FExpandView;
    FExpandView_From_Project = S->FExpandView_From_Project;
    FUserViewportZoomFactor = S->FUserViewportZoomFactor;
    FEnable_UserViewportZoomFactor = S->FEnable_UserViewportZoomFactor;
    FUserViewportPositionOffset = S->FUserViewportPositionOffset;
    FEnable_UserViewportPositionOffset = S->FEnable_UserViewportPositionOffset;
    FUserPerHeadZoomFactor = S->FUserPerHeadZoomFactor;
    FEnable_UserPerHeadZoomFactor = S->FEnable_UserPerHeadZoomFactor;
    FUserCameraViewingAngle = S->FUserCameraViewingAngle;
    FEnable_UserCameraViewingAngle = S->FEnable_UserCameraViewingAngle;
    FUserWorldScaling = S->FUserWorldScaling;
    FEnable_UserWorldScaling = S->FEnable_UserWorldScaling;
    FViewPortScalingFactorMerker = S->FViewPortScalingFactorMerker;
    FStereo3D_Enable = S->FStereo3D_Enable;
    FStereo3D_Mode_NVidia3DVisionDirectMode = S->FStereo3D_Mode_NVidia3DVisionDirectMode;
    FStereo3D_Convergence_NvAPI = S->FStereo3D_Convergence_NvAPI;
    FStereo3D_SeparationPercentage_NvAPI = S->FStereo3D_SeparationPercentage_NvAPI;
    FStereo3D_EyeSeparation_NvAPI = S->FStereo3D_EyeSeparation_NvAPI;
    FStereo3D_Use_NVidia3DVision_EyeSettings = S->FStereo3D_Use_NVidia3DVision_EyeSettings;
    FStereo3D_Convergence = S->FStereo3D_Convergence;
    FStereo3D_SeparationPercentage = S->FStereo3D_SeparationPercentage;
    FStereo3D_EyeSeparation = S->FStereo3D_EyeSeparation;
    FVR_Enabled = S->FVR_Enabled;
    FVR_UseEyeProjectionFromHMD = S->FVR_UseEyeProjectionFromHMD;
    FVR_Type = S->FVR_Type;
  }
  // The write side is already released here, while the Rendering lock is still held if this is the
  // rendered preset.
  if (FAssigned_Manager) {
    TQMT_MultiAdapterPresentationConfiguration_Preset* current = FAssigned_Manager->GetCurrentPreset();
    // The test looks at the manager's current preset, which need not be this one: while that
    // preset is in LAN client or server mode, a copy does not raise the tag.
    if (current && !current->FORVLANClientMode && !current->FORVLANServerMode) FAssigned_Manager->IncLastChangeTAG();
    if (rendered && renderer->ActuallyUsingMultiheadMode()) {
      // The fields were replaced behind the renderer's back, so it is told to work out camera,
      // view, viewport and render settings afresh. "rendered" can only be true with a renderer,
      // hence no null check.
      renderer->SetNeedsCameraAndViewUpdate(true);
      renderer->SetNeedsAdjustGlobalViewPort(true);
      renderer->NeedsMultihead_ForceCheckForRenderSettingsAdjustments = true;
      // The driver's eye values matter only with stereo, direct mode and the use of those values
      // all switched on; they are then set at the renderer's next check.
      if (FStereo3D_Enable && FStereo3D_Mode_NVidia3DVisionDirectMode && FStereo3D_Use_NVidia3DVision_EyeSettings)
        renderer->FStereo3D_ModeNVida3DVision_SetEyeValues_AtNextCheck = true;
    }
  }
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset::CopyHeadFrom(TQMT_MultiAdapterPresentationConfiguration_Preset* S,
                                                                     int32_t SourceNr, int32_t DestNr) {
  // GetAdapterConfig lets go of its read side before returning, so the copy below runs without a
  // lock of its own. For a preset that other threads use, the caller must hold the write side, as
  // CopyDataFrom does.
  TQMT_SingleAdapterPresentationConfiguration* d = GetAdapterConfig(DestNr);
  TQMT_SingleAdapterPresentationConfiguration* s = S ? S->GetAdapterConfig(SourceNr) : nullptr;
  if (!d || !s) return false;
  // Copying a head onto itself counts as success and keeps its cached links.
  if (d == s) return true;
  // The assignment below copies the source's back pointer too, which would tie this head to the
  // other preset. The owner is therefore saved first and put back afterwards.
  TQMT_MultiAdapterPresentationConfiguration_PresetView* owner = d->AssignedConfiguration;
  *d = *s;
  d->AssignedConfiguration = owner;
  // The cached masks and warps came along from the source. Clearing them makes the next lookup
  // find them again by name through this preset's own manager.
  d->ClearConfigurationLinks();
  return true;
}

QString TQMT_MultiAdapterPresentationConfiguration_Preset::GetFilename() {
  TReadSide r(FAccessCS);
  if (!r) return QString();
  QString name = FName;
  // Also catches names that did not pass through SetName, such as those from CopyDataFrom. A
  // preset called "Wall" gives the presets folder followed by "Wall.ORV_MultiHeadPreset".
  if (!FReadOnly && name.startsWith(kORVPrefix)) name.remove(0, kORVPrefix.size());
  // Only the name part: the folder's own separators are '/' here.
  return MultiheadPresetsFolder + ReplaceInvalidFileNameChars(name + MultiheadPresetFileExtension, QLatin1Char('_'));
}

// ---------------------------------------------------------------- lookups

TQMT_SoftedgeMaskConfiguration* TQMT_MultiAdapterPresentationConfiguration_Preset::GetSoftedgeMaskConfiguration(
    int32_t Index, TQMT_ViewportSoftedgeArea Area) {
  TReadSide r(FAccessCS);
  if (!r || Area < vsaCenter || Area > vsaBottom) return nullptr;
  // An index beyond the last head uses the last head's mask: with 3 heads, index 5 reads head 2.
  // With no heads the result is -1, which the next line turns into null. The warp lookup below is
  // stricter and returns null for both.
  Index = std::min(Index, int32_t(FAdapterConfigs.size()) - 1);
  if (Index < 0) return nullptr;
  TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(Index)];
  // After the first success the stored pointer answers directly; ClearConfigurationLinks makes the
  // lookup start again.
  if (TQMT_SoftedgeMaskConfiguration* c = h.SoftedgeMaskActuallyAssignedConfiguration[Area]) return c;
  // The name is filled in the head itself, not just for this call, so it is there for later
  // lookups and copies too.
  if (h.SoftedgeMaskName[Area].isEmpty()) h.SoftedgeMaskName[Area] = QStringLiteral("Default");
  // Never reads a file here: an unloaded mask is made in the manager's idle step and the cache
  // stays empty until then, so the next lookup tries again.
  TQMT_D3D_Renderer* renderer = FAssigned_Manager ? FAssigned_Manager->Assigned_Renderer() : nullptr;
  // Without a renderer or a manager of this type the cache stays null, and so does the result.
  // Callers must expect null as a normal answer.
  if (auto* masks = renderer ? dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(renderer->FSoftedgeMaskManager) : nullptr)
    h.SoftedgeMaskActuallyAssignedConfiguration[Area] = masks->FindLoadedOrQueue(h.SoftedgeMaskName[Area]);
  return h.SoftedgeMaskActuallyAssignedConfiguration[Area];
}

TQMT_WarpConfiguration* TQMT_MultiAdapterPresentationConfiguration_Preset::GetSoftedgeMaskWarpConfiguration(
    int32_t Index, TQMT_ViewportSoftedgeArea Area) {
  TReadSide r(FAccessCS);
  if (!r || Area < vsaCenter || Area > vsaBottom || Index < 0 || Index >= int32_t(FAdapterConfigs.size()))
    return nullptr;
  TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(Index)];
  if (TQMT_WarpConfiguration* c = h.SoftedgeMaskWarpActuallyAssignedConfiguration[Area]) return c;
  // A warp on the mask is optional, so null here simply means that the mask is used unwarped.
  if (!h.SoftedgeMaskWarpEnabled[Area]) return nullptr;
  // Masks share the name "Default", but a warp name is made from head and area, so each side of
  // each head can have its own warp.
  if (h.SoftedgeMaskWarpName[Area].isEmpty()) h.SoftedgeMaskWarpName[Area] = SoftedgeMaskNameForHead(Index, Area);
  // The renderer's warp manager finds it once it is loaded; it never reads a file under this
  // section (the Rendering mutex comes first): an unloaded name is made in its idle step, and
  // the cache stays empty until then, so the next lookup tries again.
  TQMT_D3D_Renderer* renderer = FAssigned_Manager ? FAssigned_Manager->Assigned_Renderer() : nullptr;
  if (auto* warps = renderer ? dynamic_cast<TQMT_WarpConfiguration_Manager*>(renderer->FWarpManager) : nullptr)
    h.SoftedgeMaskWarpActuallyAssignedConfiguration[Area] =
        warps->FindLoadedOrQueue(h.SoftedgeMaskWarpName[Area], wtSoftedgeMaskWarp);
  return h.SoftedgeMaskWarpActuallyAssignedConfiguration[Area];
}

void TQMT_MultiAdapterPresentationConfiguration_Preset::ForceRecalAll_SoftedgeMasks_and_Warps() {
  TReadSide r(FAccessCS);
  if (!r || !FAssigned_Manager) return;
  TQMT_D3D_Renderer* renderer = FAssigned_Manager->Assigned_Renderer();
  // May be null; the loop still runs then, for the mask and warp lookups alone.
  auto* warps = renderer ? dynamic_cast<TQMT_WarpConfiguration_Manager*>(renderer->FWarpManager) : nullptr;
  // The soft-edge masks come later. The warps carry the layout's ramp coordinates in their
  // meshes, so a new layout rebuilds them; the name-filling lookups run for every used area.
  for (int32_t i = 0; i < int32_t(FAdapterConfigs.size()); ++i) {
    TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(i)];
    for (int a = vsaLeft; a <= vsaBottom; ++a)
      if (h.Resulting_SoftedgeArea[a]) {
        // The returned pointers are not needed: the calls matter because they fill empty names and
        // queue what is not loaded, so it is ready when drawing asks for it. Both take the read
        // side again inside this one, so nested reading must stay possible.
        GetSoftedgeMaskConfiguration(i, TQMT_ViewportSoftedgeArea(a));
        GetSoftedgeMaskWarpConfiguration(i, TQMT_ViewportSoftedgeArea(a));
      }
    if (!warps) continue;
    if (h.WarpEnabled) {
      // A warp that is not loaded yet gives null and is only queued; there is no mesh to rebuild
      // so far.
      if (TQMT_WarpConfiguration* w = warps->FindLoadedOrQueue(h.WarpName, wtWarp)) w->ForceRecalcAll(true);
    } else if (h.ActuallyUsingSoftedge()) {
      // A head without a warp of its own but with soft edges takes its ramp coordinates from the
      // base warp, so that one is rebuilt instead.
      warps->BaseWarp()->ForceRecalcAll(true);
    }
  }
}

int32_t TQMT_MultiAdapterPresentationConfiguration_Preset::SetSoftedgeTextures(
    TQMT_D3D12_Renderer_CommandManager* CmdManager, TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_GPU_SRV,
    int32_t* iTexLevels_SE, int32_t BaseTexIndex, int32_t HeadID) {
  // Nothing is bound on this path and no slots are used up, so the caller goes on with the same
  // index. The array keeps whatever the caller had in it.
  if (!iTexLevels_SE || !FDrawSoftedgeMasks || HeadID < 0 || HeadID >= GetAdaptersCount()) return BaseTexIndex;
  // -1 marks a side without a texture. All four are set before the first early return that
  // follows, so a missing command list or heap reads as no soft edges.
  for (int k = 0; k < 4; ++k) iTexLevels_SE[k] = -1;
  TQMT_D3D_Renderer* renderer = AssignedRenderer();
  if (!CmdManager || !DescriptorHeap_GPU_SRV || !renderer) return BaseTexIndex;
  // Each side keeps its own slot after the base one (left, right, top, bottom): the shader
  // samples them by constant index. A side whose mask is not loaded yet stays unfaded.
  for (int k = 0; k < 4; ++k) {
    const auto area = TQMT_ViewportSoftedgeArea(vsaLeft + k);
    bool used = false;
    {
      // Held just long enough to read the flag, so the texture and command list work below runs
      // without it.
      TReadSide r(FAccessCS);
      if (!r) return BaseTexIndex + 4;
      used = FAdapterConfigs[size_t(HeadID)].ActuallyUsingSoftedgeArea[area];
    }
    if (!used) continue;
    TQMT_SoftedgeMaskConfiguration* mask = GetSoftedgeMaskConfiguration(HeadID, area);
    TQMT_Renderer_Texture* t = mask ? mask->GetSoftedgeMaskTexture(CmdManager) : nullptr;
    // A mask may exist before its texture is on the GPU or has a shader view. Such a side keeps
    // its -1 for this frame and is tried again at the next call.
    if (!t || !t->Resource() || !t->Resource()->GPUResource || !t->SRVData.IsSet) continue;
    const int32_t slot = BaseTexIndex + k;
    // The texture has to be in the shader-readable state before the pixel shader samples it; the
    // barrier starts from the state recorded in the resource.
    renderer->D3D12_ResourceBarrier(&CmdManager->Renderer_CommandList(), t->Resource(), t->Resource()->GPUResource_State,
                                    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    DescriptorHeap_GPU_SRV->CopyDescriptorHandle(uint32_t(slot), &t->SRVData.SRVDescriptorHandle12, true);
    // Written last, so an index in the array stands for a descriptor that is really in its slot.
    // With base 3 and only right and bottom in use, the array becomes -1, 4, -1, 6.
    iTexLevels_SE[k] = slot;
  }
  // All four slots count as taken, even if some or all sides were skipped, so later textures keep
  // the same index in every frame: base 3 returns 7.
  return BaseTexIndex + 4;
}

float TQMT_MultiAdapterPresentationConfiguration_Preset::SoftedgeCenterLift(int32_t HeadID) {
  TReadSide r(FAccessCS);
  if (!r || !FDrawSoftedgeMasks || HeadID < 0 || HeadID >= int32_t(FAdapterConfigs.size())) return 0;
  const TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(HeadID)];
  // The lift applies only where the centre counts as a soft-edge area; elsewhere the offsets have
  // no effect.
  if (!h.Resulting_SoftedgeArea[vsaCenter]) return 0;
  // The preset's offset and the head's own correction are added before clamping, so they can
  // cancel each other. 40 and 11 make 51, and 51 / 255 gives 0.2; -20 and 10 make -10, which
  // becomes 0; sums above 255 give 1.
  const double b = double(FSoftedgeCorrectionOffsetCenterBrightness) + double(h.SoftedgeCorrection[vsaCenter]);
  return float(std::clamp(b, 0.0, 255.0) / 255.0);
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset::CheckFor_RendererReInit_BecauseMultiheadSettingsChanged() {
  TQMT_D3D_Renderer* r = AssignedRenderer();
  // Only the preset being drawn in multi-head mode may restart the renderer; any other returns
  // false, whatever its settings say.
  if (!r || !r->FRenderer_Initialized || !r->ActuallyUsingMultiheadMode() || !IsRenderedPresetOfRenderer())
    return false;
  bool result = false;
  // This request does not end the method: the stereo checks still run, and its result survives the
  // early return below.
  if (FVR_Enabled && r->FRenderAPI == rAPI_Direct3D12 && !r->FD3D12_Device) {
    r->ForceReInitialize(QStringLiteral("VR enabled with missing Direct3D12 device"), true, false, false, 0);
    result = true;
  }
  // The preset wants direct mode and the renderer is not in it. The opposite case is handled at
  // the end, and the two exclude each other.
  if (FStereo3D_Mode_NVidia3DVisionDirectMode && FStereo3D_Enable && !r->NvAPI_3DVision_DirectMode) {
    // Without the NVIDIA driver the direct mode can never come on; asking again would
    // re-initialise the renderer at every check.
    if (!r->NvAPI_Initialized) {
      // This check is made repeatedly, so the flag keeps the log to one line per preset object.
      if (!FLoggedNoNvAPI) {
        FLoggedNoNvAPI = true;
        RendererLog(QStringLiteral("nVidia 3D Vision direct mode is not available (no NvAPI): preset \"") +
                    GetName() + QStringLiteral("\" renders without it"));
      }
      // Returns result and not false, so that a re-initialisation asked for by the VR check above
      // is still reported.
      return result;
    }
    r->ForceReInitialize(QStringLiteral("Enabled nVidia 3D Vision direct mode"), true, false, false, 0);
    return true;
  }
  // Tests the direct-mode setting alone: switching stereo off while that setting stays on does not
  // restart the renderer.
  if (!FStereo3D_Mode_NVidia3DVisionDirectMode && r->NvAPI_3DVision_DirectMode) {
    r->ForceReInitialize(QStringLiteral("Disabled nVidia 3D Vision direct mode"), true, false, false, 0);
    result = true;
  }
  return result;
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset::VR_IsCurrentlyEnabled() const {
  TQMT_D3D_Renderer* r = AssignedRenderer();
  auto* vr = r ? dynamic_cast<IQMT_RendererOpenVRManager*>(r->FORV_OpenVR_Manager) : nullptr;
  // FVR_Enabled by itself is only the wish. True needs the OpenVR type as well and a manager that
  // reports itself active, so a preset with VR switched on but no running session gives false.
  return FVR_Enabled && FVR_Type == vrtOpenVR && vr && vr->Active();
}
