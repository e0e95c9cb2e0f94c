/*
 * Takes one object address through the steps of a frame: set parameters, status, fade values,
 * picture, world matrix and scene. The parameter, status and fade steps each run once per frame
 * behind a counter, so Update_Object, Update_WorldMatrix and Update_Scene can all ask for them and
 * whichever comes first does the work. Update_DeviceBasics updates the partner devices of the same
 * address, and Update_Device gathers changes from the linked ones. Status and SceneStatus are
 * shared with the drawer by pointer. Reset_Status reopens the counters and lowers the changed
 * flags, so it has to run between two frames.
 */
#include "visual/LumaVISO_ObjectDevice.h"

#include "platform/HookSlot.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_D3D_Image.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "visual/QMT_InteractivityManagementClasses.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace {

bool Inside(int32_t Address) { return Address >= 0 && Address < LumaVISO_NumAddresses; }

// Turns a relative link into an absolute address. Own 5 with relative -2 gives 3, while own 1 with
// relative -2 gives -1 for no device. The sum is made in 64 bits so that an extreme relative value
// cannot overflow before the range test.
int32_t LinkOrMinusOne(int32_t Own, int32_t Relative) {
  const int64_t n = int64_t(Own) + Relative;
  return n >= 0 && n < LumaVISO_NumAddresses ? int32_t(n) : -1;
}

// Keeps a link that was deliberately left open apart from one that points outside the address
// range, which becomes -1.
int32_t LinkKeepingNone(int32_t Own, int32_t Relative) {
  return Relative == kNoDeviceConnection ? kNoDeviceConnection : LinkOrMinusOne(Own, Relative);
}

QString Message(const std::exception& e) { return QString::fromUtf8(e.what()); }

THookSlot<IVisualWebCommands> g_Web{"VisualWebCommands"};
THookSlot<TVisualInteractivityLimitsFunc> g_InteractivityLimits{"VisualInteractivityLimits"};
// Stands in for the tag of the web commands while no such interface is installed.
std::atomic<int32_t> g_WebTagOwn{0};

// The fallback applies when no default value object exists for the kind, so the interactivity
// objects get a usable size in that case too.
int32_t DefaultInteractivityCount(TQMT_InteractivityValueClassType Type, int32_t Fallback) {
  const TQMT_InteractivityValueClass* d = DefaultInteractivityValue(int32_t(Type));
  return d != nullptr ? d->NumValues() : Fallback;
}

// One group of fade values through the shared calculation, at single precision.
bool Fade(TCommandListmanager* Store, int32_t ClassID, int32_t Address, int64_t Position, float* Values,
          const float* Defaults, int32_t N, ISubTrackInteractivityValue* Interactivity = nullptr) {
  return DeviceFadeValuesAt(Store, ClassID, Address, Position, Values, Defaults, N, 0, Interactivity);
}

// A render-target slot of 0..2 in the image values.
bool AnyRenderTarget(const TQMT_D3D_ImageValues& V) { return V.RenderTarget[0] || V.RenderTarget[1] || V.RenderTarget[2]; }

}  // namespace

void SetVisualWebCommands(IVisualWebCommands* Web) { g_Web.Set(Web); }
// Advances exactly one of two tags: that of the installed interface, or else the local counter
// read by VisualWebCommandsOwnTag.
void VisualWebCommandsChanged() {
  if (IVisualWebCommands* w = g_Web.Installed()) w->LastChangedTag_INC();
  else ++g_WebTagOwn;
}
int32_t VisualWebCommandsOwnTag() { return g_WebTagOwn.load(); }
void SetVisualInteractivityLimits(TVisualInteractivityLimitsFunc Func) { g_InteractivityLimits.Set(Func); }

TLumaVISO_ObjectDevice::TLumaVISO_ObjectDevice(TQMT_D3D_Renderer* ARenderer, ILumaVISODeviceSet* Devices,
                                               int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                                               TDeviceFrameCounter* AUpdate_Image_Prepared,
                                               TDeviceFrameCounter* AUpdate_Device_Prepared,
                                               TDeviceSelectionChangedEvent OnSelectedChange)
    : TCustom_Device(AAddress, CustomSettings, AUpdate_Device_Prepared, std::move(OnSelectedChange)),
      FRenderer(ARenderer),
      FDevices(Devices),
      Update_Image_Prepared(AUpdate_Image_Prepared) {
  SetDevName(GetDevName().isEmpty() ? QStringLiteral("lumaVISO: Object-device ") + QString::number(AAddress)
                                    : GetDevName());
  Frame.Address = AAddress;
  Status.S = Default_ObjectDeviceStatus;
  SceneStatus.StatusChanged_CompleteSceneDevice = false;
  SceneStatus.S = Default_SceneDeviceStatus.S;
  SceneStatus.SPtr = &Default_SceneDeviceStatus.S;
  // The drawer keeps working on these two members through their addresses, so both are filled with
  // defaults first and this device must not be moved in memory.
  FLumaVISODrawer = std::make_unique<TQMT_Object_Drawer>(ARenderer, AAddress, &Status, &SceneStatus);
  for (TLumaVISO_MaskCoordsDeviceStatus& d : MaskCoords_CompleteDefaultStatus) {
    d = Default_MaskCoordsDeviceStatus;
    d.StatusChanged_MaskCoordsDevice = false;
  }
  // Copies the per-level defaults, so it must follow the loop that fills them.
  Reset_ActualMaskCoordsDeviceStatus();
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
  // The order fixes the indices used by the update steps: 0 color, 1 alpha, 2 position, 3
  // rotation, 4 scale, 5 shader values. A changed order here would connect inputs to the wrong
  // fades without any error.
  static constexpr TQMT_InteractivityValueClassType kKinds[6] = {ivct_Object_RGB,      ivct_Object_A,
                                                                  ivct_Object_Position, ivct_Object_Rotation,
                                                                  ivct_Object_Scaling,  ivct_Shader};
  static constexpr int32_t kCounts[6] = {3, 1, 3, 3, 3, 200};
  for (size_t i = 0; i < 6; ++i)
    FInteractivity[i] = std::make_unique<TQMT_InteractivityValueClass>(
        DefaultInteractivityCount(kKinds[i], kCounts[i]), AAddress, kKinds[i]);
}

TLumaVISO_ObjectDevice::~TLumaVISO_ObjectDevice() {
  // The drawer goes first, while Status and SceneStatus, which it was given by address, still
  // exist.
  FLumaVISODrawer.reset();
  TLiveClockStream_Slave::ReleaseRef(FSlaveLiveClockStream);
}

TQMT_D3D_Image* TLumaVISO_ObjectDevice::ScreenImage() const {
  // Gives null both when there is no screen object and when it is of another type, so callers have
  // to test the result.
  return dynamic_cast<TQMT_D3D_Image*>(FLumaVISODrawer->FScreenImage);
}

QString TLumaVISO_ObjectDevice::GetSurfaceFont_TextData() const {
  TQMT_D3D_Image* image = ScreenImage();
  return image ? image->SurfaceFont_TextData() : QString();
}

void TLumaVISO_ObjectDevice::SetSurfaceFont_TextData(const QString& Text) {
  if (TQMT_D3D_Image* image = ScreenImage()) image->SetSurfaceFont_TextData(Text);
}

// Shared by the catch blocks of the frame steps: a failing step is logged with its name and
// address and the frame goes on.
void TLumaVISO_ObjectDevice::LogStepException(const char* Step, const QString& Text) const {
  RendererLog(QStringLiteral("TLumaVISO_ObjectDevice.") + QLatin1String(Step) + QStringLiteral("(Address[") +
              QString::number(GetAddress()) + QStringLiteral("]) exception: ") + Text);
}

TLumaVISO_SceneDevice* TLumaVISO_ObjectDevice::OwnSceneDevice() {
  return FDevices != nullptr ? FDevices->SceneDevice(GetAddress()) : nullptr;
}

void TLumaVISO_ObjectDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  SetNeedsDisplayDevSettings(true);
  SetNeedsDisplayDevState(true);
  // All three updates are forced whichever way the switch goes, because the steps would otherwise
  // see an unchanged command and return early.
  NeedsUpdate_Object = true;
  NeedsUpdate_SetParameters = true;
  NeedsUpdate_CompleteStatus = true;
}

void TLumaVISO_ObjectDevice::SetActual_DrawingIndex(int32_t Value) {
  // The exchange stores and compares in one operation, so two threads setting the same new index
  // cause one refresh and not two.
  if (FActual_DrawingIndex.exchange(Value, std::memory_order_relaxed) != Value) SetNeedsDisplayDevSettings(true);
}

void TLumaVISO_ObjectDevice::SetActual_DrawingOrder(int32_t Value) {
  if (FActual_DrawingOrder == Value) return;
  FActual_DrawingOrder = Value;
  SetNeedsDisplayDevSettings(true);
}

void TLumaVISO_ObjectDevice::SetSettings(const TLumaVISO_ObjectDeviceSettings& Value) {
  FSettings = Value;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

// ---- the frame's steps ----

class TLumaVISO_ObjectDevice::TUpdateLockHold {
 public:
  // The mutex is taken while the members are initialized, so the thread id is written only by the
  // thread that holds the lock.
  explicit TUpdateLockHold(TLumaVISO_ObjectDevice& D) : FD(D), FLock(D.FUpdate_Object_CS) {
    FD.FUpdate_Object_CS_OwnerThread = GetCurrentThreadId();
  }
  // This body runs before the FLock member is destroyed, so the id is cleared while the mutex is
  // still held.
  ~TUpdateLockHold() { FD.FUpdate_Object_CS_OwnerThread = 0; }
  TUpdateLockHold(const TUpdateLockHold&) = delete;
  TUpdateLockHold& operator=(const TUpdateLockHold&) = delete;

 private:
  TLumaVISO_ObjectDevice& FD;
  std::lock_guard<std::recursive_mutex> FLock;
};

bool TLumaVISO_ObjectDevice::Update_Object(int64_t APosition) {
  const TUpdateLockHold hold(*this);
  bool answer = false;
  try {
    // The first call of a frame does the work; later calls get the stored answer until
    // Reset_Status sets the counter back to 0.
    if (Update_DeviceBasics_Prepared.fetch_add(1) != 0) {
      answer = FLumaVISODrawer->DrawObject;
    } else {
      // The order matters: the parameters settle the links and counts that the later steps read,
      // and the picture is decided last from the finished values.
      Update_SetParameters(APosition);
      Update_Status(APosition);
      Update_FadeParameters(APosition);
      answer = Update_Image(APosition, false);
      FLumaVISODrawer->DrawObject = answer;
    }
  } catch (const std::exception& e) {
    LogStepException("Update_Object", Message(e));
    answer = false;
  }
  return answer;
}

// Takes over the set-parameters command in effect and resolves its relative links into the
// absolute Nr fields on which the other steps rely. It does this only when the command changes or
// an update is forced.
void TLumaVISO_ObjectDevice::Update_SetParameters(int64_t APosition) {
  // Only the caller that raises the counter from 0 to 1 goes on, which makes the step run once
  // until Reset_Status.
  if (Update_SetParameters_Prepared.fetch_add(1) + 1 != 1) return;
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (store == nullptr) return;
  try {
    const int32_t a = GetAddress();
    const TCustomCommand* cmd = DeviceSetCommandAt(store, devclass::ObjectSetParameters, a, APosition);
    if (!NeedsUpdate_SetParameters && cmd == FActual_ObjectSetParametersCommand) return;
    NeedsUpdate_SetParameters = false;
    FActual_ObjectSetParametersCommand = cmd;
    // Casting a null command gives null as well, so a missing command and one without these values
    // both lead to the defaults below.
    const auto* values = dynamic_cast<const ILumaVISOObjectSetParameters*>(cmd);
    TQMT_SetParametersStatus& sp = Status.S.SetParametersStatus;
    // The copy has to be taken before sp is overwritten, since the mask links are compared with
    // their former addresses further down.
    const TQMT_SetParametersStatus old = sp;
    // Replaces the whole structure including the Nr fields, so each link must be resolved again
    // afterwards.
    sp = values != nullptr ? values->SetParametersStatus() : Default_ObjectDeviceStatus.SetParametersStatus;
    SetActual_DrawingOrder(sp.DrawOrder);

    TQMT_D3D_Image* image = ScreenImage();
    for (int32_t level = 0; level < 10; ++level) {
      const int32_t op = int32_t(sp.TexCoordOp[level]);
      if (op == FActualTexCoordOp[size_t(level)]) continue;
      // Software coordinates on either side: the image object computes them again.
      if ((op == 0 || FActualTexCoordOp[size_t(level)] == 0) && image != nullptr) image->FNeedsFullPrepare = true;
      FActualTexCoordOp[size_t(level)] = op;
    }

    const int32_t shaderScene = LinkOrMinusOne(a, sp.ConnectedShaderUsesScene);
    // A shader scene outside the range falls back to the object's own address: at address 0 a
    // relative -1 gives 0.
    sp.ConnectedShaderUsesScene_Nr = shaderScene >= 0 ? shaderScene : a;
    // A scene link outside the range stays -1, and Update_Scene then uses the default scene.
    sp.ConnectedToScene_Nr = LinkOrMinusOne(a, sp.ConnectedToScene);
    sp.ConnectedToObject_Nr = LinkKeepingNone(a, sp.ConnectedToObject);
    for (int32_t level = 0; level < 10; ++level) {
      const int32_t nr = LinkKeepingNone(a, sp.UsedMaskCoords[level]);
      sp.UsedMaskCoords_Nr[level] = nr;
      // A newly linked coordinates device is forced to update once, because a disabled one would
      // otherwise return early and offer old values.
      if (nr != old.UsedMaskCoords_Nr[level] && nr >= 0 && FDevices != nullptr)
        if (TLumaVISO_MaskCoordsDevice* m = FDevices->MaskCoordsDevice(nr)) m->NeedsUpdate_Device = true;
    }
    // The count comes from the command, so it is clamped to the ten entries before indexing; the
    // lights below are held to eight in the same way.
    for (int32_t i = 0; i < std::clamp(sp.UsedModifiers.ModifiersCount, 0, 10); ++i)
      sp.UsedModifiers.Modifiers[i].Nr = LinkOrMinusOne(a, sp.UsedModifiers.Modifiers[i].Relative);
    for (int32_t i = 0; i < std::clamp(sp.UsedLights.LightsCount, 0, 8); ++i)
      sp.UsedLights.Lights[i].Nr = LinkOrMinusOne(a, sp.UsedLights.Lights[i].Relative);
    sp.UsedFogDevice_Nr = LinkKeepingNone(a, sp.UsedFogDevice);
    const int32_t rt = sp.Rendertarget_RelativeDevice;
    // Relative 0 would make the object its own target, so it counts as none, as does a link
    // outside the range. In those cases the relative value is set to 0 too, so both fields agree.
    // Otherwise address 3 with relative 2 gives 5.
    if (rt == 0 || rt == kNoDeviceConnection || LinkOrMinusOne(a, rt) < 0) {
      sp.Rendertarget_RelativeDevice_Nr = -1;
      sp.Rendertarget_RelativeDevice = 0;
    } else {
      sp.Rendertarget_RelativeDevice_Nr = a + rt;
    }

    if (sp.UsedLights.LightsCount > 0 && sp.UsedLights.InvertNormalVectors != FActual_DuzevInvertNormalVectors)
      Frame.NeedsRecalcNormalVectors = true;
    FActual_DuzevInvertNormalVectors = sp.UsedLights.InvertNormalVectors;
    // Other objects read this flag in their Update_Device to notice that an object tied to one of
    // their lights has changed. Reset_Status lowers it.
    sp.SetParametersStatusChanged = true;
    SetNeedsDisplayDevSettings(true);
  } catch (const std::exception& e) {
    LogStepException("Update_SetParameters", Message(e));
  }
}

// Fades color, alpha, position, rotation, scale and the render target values into Status.S, and
// raises the changed flag if one of them moved.
void TLumaVISO_ObjectDevice::Update_Status(int64_t APosition) {
  if (Update_Status_Prepared.fetch_add(1) + 1 != 1) return;
  const int32_t a = GetAddress();
  TCommandListmanager* store = VisualDevicesCommandStore();
  TLumaVISO_ObjectDeviceStatus& s = Status.S;
  // Without a project there is nothing to fade, so the status falls back to the defaults and a
  // previous show leaves no values behind.
  if (store == nullptr) {
    s = Default_ObjectDeviceStatus;
    Frame.Address = a;
    return;
  }
  // An address with no loaded object keeps its last values and costs nothing, unless a complete
  // update was asked for.
  if (!NeedsUpdate_CompleteStatus && FActual_LoadObjectCommand == nullptr) return;
  UpdateInteractivityLimits(APosition);
  const TLumaVISO_ObjectDeviceStatus& d = Default_ObjectDeviceStatus;
  bool changed = false, scaleChanged = false;
  try {
    changed |= DeviceFadeColorRGBAt(store, devclass::ObjectFadeColorRGB, a, APosition, s.ObjectColor, d.ObjectColor,
                                    FInteractivity[0].get());

    // Alpha is calculated in single and double precision at once: the color takes the float,
    // s.Alpha the double.
    float alpha = s.ObjectColor.a;
    const float alphaDef = d.ObjectColor.a;
    double alpha2 = s.Alpha;
    bool alphaChanged = false;
    CalcSubTrackFadeValueAt(DeviceCommandList(store, devclass::ObjectFadeColorA, a), APosition, &alpha, &alphaDef,
                            1, 0, &alphaChanged, &alpha2, FInteractivity[1].get());
    changed |= alphaChanged;
    s.ObjectColor.a = alpha;
    // Without a command list for alpha, the double is taken from the float, so the two cannot
    // drift apart.
    s.Alpha = DeviceCommandList(store, devclass::ObjectFadeColorA, a) != nullptr ? alpha2 : double(alpha);

    // Goes through a plain float array because the shared calculation works on runs of floats; the
    // vector is written back whether or not it changed.
    auto vec3 = [&](int32_t ClassID, TD3DXVector3& V, const TD3DXVector3& Def, TQMT_InteractivityValueClass* IA) {
      float v[3] = {V.x, V.y, V.z};
      const float def[3] = {Def.x, Def.y, Def.z};
      const bool c = Fade(store, ClassID, a, APosition, v, def, 3, IA);
      V = {v[0], v[1], v[2]};
      return c;
    };
    changed |= vec3(devclass::ObjectFadePosition, s.Pos, d.Pos, FInteractivity[2].get());
    changed |= vec3(devclass::ObjectFadeRotation, s.Rotation, d.Rotation, FInteractivity[3].get());
    // Kept apart from the other changes, because a new scale also affects the normal vectors of a
    // lit object.
    scaleChanged = vec3(devclass::ObjectFadeScale, s.Scale, d.Scale, FInteractivity[4].get());
    changed |= Fade(store, devclass::StreamingMediaVideoOffset, a, APosition, &s.streamingMEDIA_VideoOffset,
                    &d.streamingMEDIA_VideoOffset, 1);
    // Clear color and blur are faded only while the image has one of its three render target slots
    // in use; otherwise they keep their last values.
    if (AnyRenderTarget(FActual_ImageValues)) {
      changed |= DeviceFadeColorRGBAt(store, devclass::RenderTargetClearColorRGB, a, APosition,
                                      s.DrawRenderTarget_Color, d.DrawRenderTarget_Color);
      changed |= Fade(store, devclass::RenderTargetClearColorA, a, APosition, &s.DrawRenderTarget_Color.a,
                      &d.DrawRenderTarget_Color.a, 1);
      changed |= Fade(store, devclass::RenderTargetMotionBlurFactor, a, APosition, &s.DrawRenderTarget_BlurFactor,
                      &d.DrawRenderTarget_BlurFactor, 1);
    }
  } catch (const std::exception& e) {
    LogStepException("Update_Status", Message(e));
  }
  // Placed after the catch so that changes found before an exception are still reported.
  if (changed) s.StatusChanged_ObjectDevice = true;
  if (scaleChanged) {
    s.StatusChanged_ObjectDevice = true;
    if (s.SetParametersStatus.UsedLights.LightsCount > 0) Frame.NeedsRecalcNormalVectors = true;
  }
}

// Runs on the frame workers without the engine's used-devices lock: the publishing takes the web
// commands' lock, and the web server's refresh takes that one before the used-devices lock.
void TLumaVISO_ObjectDevice::UpdateInteractivityLimits(int64_t APosition) {
  TVisualInteractivityLimitsFunc limits = g_InteractivityLimits.Installed();
  // Without an installed function no limits are published and nothing is marked as changed.
  if (limits == nullptr) return;
  bool objectChanged = false, maskChanged = false;
  try {
    // Hands over what was remembered from the last publishing: load command, limits command,
    // locator state and web tag. Reset_Actuals clears these members, so none of them points at an
    // old command afterwards.
    limits(GetAddress(), APosition, FActual_LoadObjectCommand, FActual_InteractivityLimitsLoadObjectCommand,
           FActual_InteractivityLimitsCommand, FActual_InteractivityLimitsCommand_LocatorWithin,
           FActual_InteractivityLimitsCommand_WebCommandsLastChangedTag, &objectChanged, &maskChanged);
  } catch (const std::exception& e) {
    LogStepException("Update_Status", Message(e));
  }
  if (objectChanged) Status.S.StatusChanged_ObjectDevice = true;
  // The limits may concern the mask coordinates of this address, whose device is then made to
  // update even if it is disabled.
  if (maskChanged && FDevices != nullptr)
    if (TLumaVISO_MaskCoordsDevice* m = FDevices->MaskCoordsDevice(GetAddress())) m->NeedsUpdate_Device = true;
}

// Fades the general parameters and the shader variables, and runs the clock of the scrolling text.
void TLumaVISO_ObjectDevice::Update_FadeParameters(int64_t APosition) {
  if (Update_FadeParameters_Prepared.fetch_add(1) + 1 != 1) return;
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (store == nullptr) return;
  const int32_t a = GetAddress();
  TLumaVISO_ObjectDeviceStatus& s = Status.S;
  try {
    // The status is treated as a flat run of 22 floats, so its first 22 members must stay floats
    // in the order of the command's values. The assertion guards only the size, not the order.
    static_assert(sizeof(TLumaVISO_FadeParametersStatus) >= 22 * sizeof(float));
    float* fp = reinterpret_cast<float*>(&s.FadeParametersStatus);
    const float* fpDef = reinterpret_cast<const float*>(&Default_ObjectDeviceStatus.FadeParametersStatus);
    if (Fade(store, devclass::ObjectFadeParameters, a, APosition, fp, fpDef, 22)) s.StatusChanged_ObjectDevice = true;
    // The scrolling text's clock: a slave of the show's live clock, kept in step over the LAN group.
    const TLumaVISO_FadeParametersStatus& f = s.FadeParametersStatus;
    TGlobalMediaManager* t = GlobalMediaManager.load();
    TLiveClockStream* clock = t && t->LiveClockStreamManager() ? t->LiveClockStreamManager()->GetLiveClockStream(0) : nullptr;
    // The slave clock is created on first need, when a speed or a repeat count is set, under a
    // name such as AS7 for address 7. Once made it is kept until the destructor releases it.
    if (!FSlaveLiveClockStream && clock && (f.Autoscroller_Speed != 0 || f.Autoscroller_Repeats > 0) &&
        clock->SlaveClockStream_Add(QStringLiteral("AS") + QString::number(a), FSlaveLiveClockStream))
      FSlaveLiveClockStream->SetStatus(msPlaying);
    if (FSlaveLiveClockStream) {
      // Set in each update, so a faded speed reaches the clock at once, and speed 0 gives it rate
      // 0 without removing it.
      FSlaveLiveClockStream->SetSpeedRate(f.Autoscroller_Speed);
      FSlaveLiveClockStream->DUDEVO_Sync_SendStatus_Periodically();
    }

    // The fade and the shader tracks both write into these variables, so only a comparison of the
    // state before and after both tells whether the result changed. That is why the answer of Fade
    // is not used here.
    const TQMT_ShaderFadeParametersStatus before = s.ShaderFadeParameterStatus;
    Fade(store, devclass::ShaderFadeAllValues, a, APosition, s.ShaderFadeParameterStatus.ShaderVariable[0].f,
         Default_ObjectDeviceStatus.ShaderFadeParameterStatus.ShaderVariable[0].f, 4 * kShaderVarCount,
         FInteractivity[5].get());
    // Must follow the fade, because each track multiplies or adds onto the value the fade has
    // left.
    ShaderTracks(store, APosition);
    if (std::memcmp(&before, &s.ShaderFadeParameterStatus, sizeof(before)) != 0) s.StatusChanged_ObjectDevice = true;
  } catch (const std::exception& e) {
    LogStepException("Update_FadeParameters", Message(e));
  }
}

// Applies the separate shader value channels: each channel fades four floats of its own and
// combines them with the variable assigned to it.
void TLumaVISO_ObjectDevice::ShaderTracks(TCommandListmanager* Store, int64_t APosition) {
  TCommandList* list = DeviceCommandList(Store, devclass::ShaderFadeValue, GetAddress());
  if (list == nullptr || !list->CommandsByChannelInUse()) return;
  TLumaVISO_ObjectDeviceStatus& s = Status.S;
  const int32_t channels = list->CommandsByChannelChannelCount();
  for (int32_t c = 0; c < channels && c < 20; ++c) {
    const TQMT_ShaderTrackToShaderVar_Assigner& as = s.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[c];
    // Skips channels without a valid target and also keeps the index below inside the variable
    // array.
    if (as.DestVarID < 0 || as.DestVarID >= kShaderVarCount) continue;
    TQMT_Value4& var = s.ShaderFadeParameterStatus.ShaderVariable[as.DestVarID];
    TQMT_Value4 temp = var;
    const TQMT_Value4& def = Default_ObjectDeviceStatus.ShaderFadeParameterStatus.ShaderVariable[c];
    // The last argument limits the calculation to the commands of channel c; the result goes into
    // temp, so the variable itself is still intact for combining.
    CalcSubTrackFadeValueAt(list, APosition, temp.f, def.f, 4, 0, nullptr, nullptr, nullptr, c);
    // With 0.5 in the variable and 2 from the track, multiplying gives 1 and adding gives 2.5.
    // Channels that share a variable act one after the other, in channel order.
    for (int32_t k = 0; k < 4; ++k) var.f[k] = as.DestVarCalcType == svctMultiplicate ? var.f[k] * temp.f[k]
                                                                                      : var.f[k] + temp.f[k];
  }
}

// Updates the partner devices of this address and then prepares the drawer's data for the frame.
// The answer is the drawing decision as it stood on entry.
bool TLumaVISO_ObjectDevice::Update_DeviceBasics(int64_t APosition) {
  const bool drawn = FLumaVISODrawer->DrawObject;
  if (FDevices == nullptr) return drawn;
  try {
    const int32_t a = GetAddress();
    if (TLumaVISO_MaskCoordsDevice* m = FDevices->MaskCoordsDevice(a)) {
      // The mask device writes straight into this status, so it needs the pointer before its
      // update. The array is a member of this object and therefore stays where it is.
      m->SetObjectMaskConfigs(Status.S.FadeParametersStatus.MaskConfig);
      m->Update_Device(APosition);
    }
    if (TLumaVISO_DuzevDevice* l = FDevices->DuzevDevice(a)) l->Update_Device(APosition);
    if (TLumaVISO_FogDevice* f = FDevices->FogDevice(a)) f->Update_Device(APosition);
    if (TLumaVISO_ModifierDevice* m = FDevices->ModifierDevice(a)) m->Update_Device(APosition);
    // Comes after the partner updates so that the drawer prepares with their new values, and is
    // skipped for an address with nothing loaded.
    if (FActual_LoadObjectCommand != nullptr || NeedsUpdate_CompleteStatus) FLumaVISODrawer->PreparePerFrameData();
  } catch (const std::exception& e) {
    LogStepException("Update_DeviceBasics", Message(e));
  }
  return drawn;
}

// Collects the changes of all devices this object links to. It reads their changed flags, so a
// linked device has to be updated earlier in the frame and must not be reset before this step.
void TLumaVISO_ObjectDevice::Update_Device(int64_t /*APosition*/) {
  if (UpdateDeviceCalledForThisFrame()) return;
  if (FDevices == nullptr) return;
  try {
    TLumaVISO_ObjectDeviceStatus& s = Status.S;
    const TQMT_SetParametersStatus& sp = s.SetParametersStatus;
    TLumaVISO_MaskCoordsDevice* own = FDevices->MaskCoordsDevice(GetAddress());
    for (int32_t L = 0; L < 10; ++L) {
      const int32_t nr = sp.UsedMaskCoords_Nr[L];
      TLumaVISO_MaskCoordsDevice* m = Inside(nr) ? FDevices->MaskCoordsDevice(nr) : nullptr;
      // A level without a coordinates device reads its own default entry, so src is never null.
      const TLumaVISO_MaskCoordsDeviceStatus* src =
          m != nullptr ? &m->Status : &MaskCoords_CompleteDefaultStatus[size_t(L)];
      TLumaVISO_ActualMaskCoordsEntry& e = Frame.Actual_MaskCoordsDeviceStatus[size_t(L)];
      // The values are compared as well, so a difference is noticed even when the source's flag is
      // down.
      const bool differs = src->Pos.x != e.MaskCoordsStatus.Pos.x || src->Pos.y != e.MaskCoordsStatus.Pos.y ||
                           src->Scale.x != e.MaskCoordsStatus.Scale.x || src->Scale.y != e.MaskCoordsStatus.Scale.y ||
                           src->Rotation != e.MaskCoordsStatus.Rotation;
      // A different source counts as a change even if the values are equal, and an entry already
      // marked is copied again so that it holds the latest state.
      if (src->StatusChanged_MaskCoordsDevice || e.MaskCoordsChanged || e.MaskCoordsSource != src || differs) {
        e.MaskCoordsSource = src;
        e.MaskCoordsStatus = *src;
        e.MaskCoordsChanged = true;
      }
      // Levels 0 and 1 with software coordinates are also marked when the device of this address
      // changes, even if they take their coordinates from elsewhere.
      if (own != nullptr && own->Status.StatusChanged_MaskCoordsDevice && L < 2 && int32_t(sp.TexCoordOp[L]) == 0)
        e.MaskCoordsChanged = true;
      // The texture levels' matrices are made on the render side from the drawer's copy.
      if (L < 3) {
        TLumaVISO_MaskCoordsDeviceStatus& r = Status.Actual_MaskCoordsDeviceStatus[L];
        r = e.MaskCoordsStatus;
        // The flag comes from the entry and not from the source, because a mere change of source
        // raises only the entry's flag.
        r.StatusChanged_MaskCoordsDevice = e.MaskCoordsChanged;
      }
    }
    for (int32_t i = 0; i < std::clamp(sp.UsedModifiers.ModifiersCount, 0, 10); ++i) {
      const int32_t nr = sp.UsedModifiers.Modifiers[i].Nr;
      TLumaVISO_ModifierDevice* m = Inside(nr) ? FDevices->ModifierDevice(nr) : nullptr;
      if (m != nullptr && m->Status.StatusChanged_ModifierDevice != nullptr && m->Status.StatusChanged_ModifierDevice->load())
        Frame.Actual_ModifiersStatusChanged[size_t(i)] = true;
    }
    // A change of the object itself already affects its lighting, which makes the search through
    // the lights unnecessary. The fog test further down runs later, so a fog change alone does not
    // set this flag.
    if (!Frame.Actual_DuzevStatusChanged) Frame.Actual_DuzevStatusChanged = s.StatusChanged_ObjectDevice;
    // Asks for a change in either the parameters or the status of object n; an address without an
    // object counts as unchanged. The range of n is not tested, so callers do that first.
    auto objectChanged = [&](int32_t n) {
      TLumaVISO_ObjectDevice* o = FDevices->ObjectDevice(n);
      return o != nullptr && (o->Status.S.SetParametersStatus.SetParametersStatusChanged || o->Status.S.StatusChanged_ObjectDevice);
    };
    for (int32_t i = 0; i < std::clamp(sp.UsedLights.LightsCount, 0, 8) && !Frame.Actual_DuzevStatusChanged; ++i) {
      const int32_t n = sp.UsedLights.Lights[i].Nr;
      TLumaVISO_DuzevDevice* l = Inside(n) ? FDevices->DuzevDevice(n) : nullptr;
      // A disabled light does not count, even if its status has changed.
      if (l == nullptr || !l->GetEnabled()) continue;
      if (l->Status.S.StatusChanged_DuzevDevice || objectChanged(n)) {
        Frame.Actual_DuzevStatusChanged = true;
        break;
      }
      // A light can itself be tied to another object, so a change there matters as well: with
      // light 4 connected to object 9, both the light device and the object at 9 are asked.
      const int32_t m = l->Status.S.ConnectedToObject_Nr;
      TLumaVISO_DuzevDevice* lm = Inside(m) ? FDevices->DuzevDevice(m) : nullptr;
      if (Inside(m) && ((lm != nullptr && lm->Status.S.StatusChanged_DuzevDevice) || objectChanged(m)))
        Frame.Actual_DuzevStatusChanged = true;
    }
    if (Inside(sp.UsedFogDevice_Nr))
      if (TLumaVISO_FogDevice* f = FDevices->FogDevice(sp.UsedFogDevice_Nr); f && f->Status.S.StatusChanged_FogDevice)
        s.StatusChanged_ObjectDevice = true;
  } catch (const std::exception& e) {
    LogStepException("Update_Device", Message(e));
  }
}

// Builds the world matrix on top of that of the connected object, which is updated first through
// the same method.
void TLumaVISO_ObjectDevice::Update_WorldMatrix(int64_t APosition) {
  // Stops rings of connections: if 2 hangs on 5 and 5 on 2, the second entry into 2 returns at
  // once and 5 takes the matrix that 2 currently holds.
  if (Update_WorldMatrix_Rekursion.exchange(true)) return;
  try {
    // These three return at once if they already ran in this frame. They are needed here because a
    // child may reach its parent before the parent's own turn.
    Update_SetParameters(APosition);
    Update_Status(APosition);
    Update_FadeParameters(APosition);
    const int32_t parent = Status.S.SetParametersStatus.ConnectedToObject_Nr;
    // A link to the own address counts as no parent, so the matrix starts from identity.
    TLumaVISO_ObjectDevice* p = Inside(parent) && parent != GetAddress() && FDevices ? FDevices->ObjectDevice(parent)
                                                                                     : nullptr;
    if (p != nullptr) {
      p->Update_WorldMatrix(APosition);
      Status.Actual_WorldMatrix_Basic = p->Status.Actual_WorldMatrix_Basic;
    } else {
      Status.Actual_WorldMatrix_Basic = Matrix_Identity();
    }
  } catch (const std::exception& e) {
    LogStepException("Update_WorldMatrix", Message(e));
  }
  Update_WorldMatrix_Rekursion = false;
  FLumaVISODrawer->PrepareWorldMatrix(false);
  Frame.Actual_UserWorldScaling = 1;
  // Copied only after PrepareWorldMatrix, so the final matrix includes what that call made of the
  // basic one.
  Status.Actual_WorldMatrix = Status.Actual_WorldMatrix_Basic;
}

// Settles which scene the object is seen in, copies its status if anything changed, and derives
// the camera vectors and the projected object center from it.
void TLumaVISO_ObjectDevice::Update_Scene(int64_t APosition, bool SearchRekursive, bool ForcedEnter) {
  if (!ForcedEnter && Update_Scene_Prepared.load()) return;
  // Set before the linked object is entered below, so an unforced call that comes back around
  // finds it set and returns.
  Update_Scene_Prepared = true;
  TLumaVISO_SceneDevice* sceneDevice = OwnSceneDevice();
  TLumaVISO_ObjectDevice* sceneObject = this;
  // Remembered so that a switch to another scene can be recognized after the link has been
  // resolved again.
  const TLumaVISO_SceneDeviceStatus* oldRef = SceneStatus.SPtr;
  try {
    Update_SetParameters(APosition);
    Update_Status(APosition);
    Update_FadeParameters(APosition);
    if (sceneDevice != nullptr) sceneDevice->Update_Device(APosition, &SceneStatus.S);
    const int32_t n = Status.S.SetParametersStatus.ConnectedToScene_Nr;
    if (Inside(n) && FDevices != nullptr && FDevices->SceneDevice(n) != nullptr) {
      FLumaVISODrawer->Used_Scene_Address = n;
      sceneObject = FDevices->ObjectDevice(n);
      sceneDevice = FDevices->SceneDevice(n);
      // A scene at another address has to be current before it is read. With the recursive search
      // its object runs this whole step, forced when that scene has a free camera; otherwise only
      // the scene device is updated.
      if (n != GetAddress()) {
        if (SearchRekursive && sceneObject != nullptr)
          sceneObject->Update_Scene(APosition, true, sceneDevice->GetFreeCameraMode());
        else
          sceneDevice->Update_Device(APosition, &SceneStatus.S);
      }
      if (sceneDevice->Status.StatusChanged_SceneDevice) SceneStatus.StatusChanged_CompleteSceneDevice = true;
      SceneStatus.SPtr = &sceneDevice->Status;
    } else {
      FLumaVISODrawer->Used_Scene_Address = GetAddress();
      // Points at the shared default scene, so SPtr can be followed below without a null test.
      SceneStatus.SPtr = &Default_SceneDeviceStatus.S;
    }
  } catch (const std::exception& e) {
    LogStepException("Update_Scene", Message(e));
  }
  const TLumaVISO_SceneDeviceStatus* ref = SceneStatus.SPtr;
  TQMT_D3D_Object* image = FLumaVISODrawer->FScreenImage;
  // Copies the scene only when there is a reason: a forced entry, a pending full preparation,
  // another source, a raised flag on the old or new source, or differing bytes.
  const bool take = (image != nullptr && image->FNeedsFullPrepare) || ForcedEnter || ref != oldRef ||
                    ref->StatusChanged_SceneDevice || (oldRef != nullptr && oldRef->StatusChanged_SceneDevice) ||
                    (sceneDevice != nullptr && sceneDevice->Status.StatusChanged_SceneDevice) ||
                    (sceneObject != nullptr && sceneObject->SceneStatus.StatusChanged_CompleteSceneDevice) ||
                    std::memcmp(&SceneStatus.S, ref, sizeof(TLumaVISO_SceneDeviceStatus)) != 0;
  if (take) {
    SceneStatus.S = *ref;
    SceneStatus.StatusChanged_CompleteSceneDevice = true;
  } else {
    SceneStatus.StatusChanged_CompleteSceneDevice = false;
  }
  // The camera rotation is given in degrees, while the matrix functions take radians: 180 becomes
  // about 3.1416.
  constexpr float kDeg = float(M_PI / 180.0);
  TCameraCompleteStatus& cam = SceneStatus.S.Camera;
  cam.Camera_crX = cam.Camera.Rotation.x * kDeg;
  cam.Camera_crY = cam.Camera.Rotation.y * kDeg;
  cam.Camera_crZ = cam.Camera.Rotation.z * kDeg;
  TD3DXMatrix xy, xyz;
  Matrix_Multiply(xy, Matrix_RotationX(cam.Camera_crX), Matrix_RotationY(cam.Camera_crY));
  Matrix_Multiply(xyz, xy, Matrix_RotationZ(cam.Camera_crZ));
  cam.Camera_Matrix = xyz;
  // The viewing direction is the turned vector (0, 0, 2). Without rotation, a camera at (0, 0, -5)
  // therefore looks at the target (0, 0, -3).
  cam.Camera_DirectionVector = Vec3_TransformCoord({0, 0, 2}, cam.Camera_Matrix);
  cam.Camera_UpVector = Vec3_TransformCoord({0, 1, 0}, cam.Camera_Matrix);
  cam.Camera_PositionVector = cam.Camera.Pos;
  cam.Camera_TargetVector = Vec3_Add(cam.Camera_PositionVector, cam.Camera_DirectionVector);
  const TD3DXMatrix view = Matrix_LookAt(cam.Camera_PositionVector, cam.Camera_TargetVector, cam.Camera_UpVector, 0);
  const TLumaVISO_SceneFadeParametersStatus& fp = SceneStatus.S.FadeParametersStatus;
  // Without a renderer the projection assumes 16:9, about 1.78.
  const float aspect = FRenderer != nullptr ? float(FRenderer->FAspectRatio_World) : 16.0f / 9.0f;
  const TD3DXMatrix proj = Matrix_PerspectiveFov(fp.NearPlane, fp.FarPlane, fp.ViewingAngle * kDeg, aspect);
  TD3DXMatrix wv;
  // Uses the matrix left by the last Update_WorldMatrix, so that step should come first for the
  // center to match the current position.
  Matrix_Multiply(wv, Status.Actual_WorldMatrix, view);
  const TD3DXVector3 p = Vec3_TransformCoord(Vec3_TransformCoord({0, 0, 0}, wv), proj);
  TD3DXVector3& c = Status.S.Center;
  c = p;
  // The division is done only clearly in front of 0, since a tiny or negative z would give huge or
  // mirrored coordinates. For example (0.4, 0.2, 0.8) gives x 0.5 and y 0.25, and z stays 0.8.
  if (p.z > 0.01f) {
    c.x = p.x / p.z;
    c.y = p.y / p.z;
  } else {
    c.x = c.y = 0;
  }
}

// Ends a frame by lowering the changed flags and reopening the once-per-frame steps. With
// ForcedReset it also returns the object and its partner devices to their default values.
void TLumaVISO_ObjectDevice::Reset_Status(bool ForcedReset) {
  if (Reset_Status_Rekursion.exchange(true)) return;
  const int32_t a = GetAddress();
  try {
    if (FDevices != nullptr) {
      if (TLumaVISO_SceneDevice* d = FDevices->SceneDevice(a)) d->Reset_Status();
      if (TLumaVISO_FogDevice* d = FDevices->FogDevice(a)) d->Reset_Status();
      if (TLumaVISO_ModifierDevice* d = FDevices->ModifierDevice(a)) d->Reset_Status();
      if (TLumaVISO_DuzevDevice* d = FDevices->DuzevDevice(a)) d->Reset_Status();
      if (TLumaVISO_MaskCoordsDevice* d = FDevices->MaskCoordsDevice(a)) d->Reset_Status();
    }
    Reset_StatusCalledForThisFrame();
    Update_DeviceBasics_Prepared.exchange(0);
    if (Update_Image_Prepared != nullptr) Update_Image_Prepared->exchange(0);
    if (FUpdate_Device_Prepared != nullptr) FUpdate_Device_Prepared->exchange(0);
    // Cleared here and not in Update_Status, because Update_DeviceBasics reads the same request
    // later in the frame.
    NeedsUpdate_CompleteStatus = false;
    if (ForcedReset) {
      Reset_Actuals(false);
      Status.S = Default_ObjectDeviceStatus;
      Status.Actual_WorldMatrix = Matrix_Identity();
      TLumaVISO_SceneDevice* scene = OwnSceneDevice();
      // A scene under free camera control is left out, so this block does not take the user's
      // camera position away.
      if (scene == nullptr || !scene->GetFreeCameraMode()) {
        SceneStatus.StatusChanged_CompleteSceneDevice = Default_SceneDeviceStatus.StatusChanged_CompleteSceneDevice;
        SceneStatus.S = Default_SceneDeviceStatus.S;
        SceneStatus.SPtr = &Default_SceneDeviceStatus.S;
        if (scene != nullptr) {
          // The default status would overwrite the pointer to the device's frame counter, so it is
          // saved and put back.
          std::atomic<int32_t>* keep = scene->Status.ParamsPrepared;
          scene->Status = Default_SceneDeviceStatus.S;
          scene->Status.ParamsPrepared = keep;
        }
      }
      if (FDevices != nullptr) {
        if (TLumaVISO_MaskCoordsDevice* d = FDevices->MaskCoordsDevice(a)) d->Status = Default_MaskCoordsDeviceStatus;
        if (TLumaVISO_ModifierDevice* d = FDevices->ModifierDevice(a)) d->Status.S = Default_ModifierDeviceStatus;
        if (TLumaVISO_FogDevice* d = FDevices->FogDevice(a)) d->Status.S = Default_FogDeviceStatus;
      }
      // The lock is held to the end of this block, so a thread in ORV_WEB_Server_GetData sees
      // either all the old values or the cleared ones.
      std::lock_guard lock(FORV_WEB_Server_CS);
      FORV_WEB_Server_CommandInList = false;
      FORV_WEB_Server_Command_ID.clear();
      FORV_WEB_Server_Command_MediaType.clear();
      FORV_WEB_Server_Command_Commands.clear();
      FORV_WEB_Server_Command_Comment.clear();
    }
  } catch (const std::exception& e) {
    LogStepException("Reset_Status", Message(e));
  }
  // Stands after the catch and after the defaults are assigned, so the flags are down whatever
  // happened above or came in with the defaults.
  Status.S.StatusChanged_ObjectDevice = false;
  Status.S.SetParametersStatus.SetParametersStatusChanged = false;
  Frame.NeedsRecalcVertexData = false;
  Frame.NeedsRecalcNormalVectors = false;
  Frame.Actual_DuzevStatusChanged = false;
  SceneStatus.StatusChanged_CompleteSceneDevice = false;
  Update_Scene_Prepared = false;
  Update_SetParameters_Prepared = 0;
  Update_FadeParameters_Prepared = 0;
  Update_Status_Prepared = 0;
  // Entries and drawer copies are lowered together; a flag left up in an entry would make
  // Update_Device take the level as changed again.
  for (TLumaVISO_ActualMaskCoordsEntry& e : Frame.Actual_MaskCoordsDeviceStatus) e.MaskCoordsChanged = false;
  for (TLumaVISO_MaskCoordsDeviceStatus& r : Status.Actual_MaskCoordsDeviceStatus) r.StatusChanged_MaskCoordsDevice = false;
  Reset_Status_Rekursion = false;
}

void TLumaVISO_ObjectDevice::Reset_ActualMaskCoordsDeviceStatus() {
  for (size_t L = 0; L < 10; ++L) {
    TLumaVISO_ActualMaskCoordsEntry& e = Frame.Actual_MaskCoordsDeviceStatus[L];
    e.MaskCoordsChanged = false;
    e.MaskCoordsStatus = MaskCoords_CompleteDefaultStatus[L];
    // Pointing the entry at its own copy ensures that the next Update_Device finds a different
    // source and takes the coordinates over as changed.
    e.MaskCoordsSource = &e.MaskCoordsStatus;
    if (L < 3) Status.Actual_MaskCoordsDeviceStatus[L] = e.MaskCoordsStatus;
  }
}

// Drops the references to a command and its media data before these go away. Commands this object
// does not refer to are ignored.
void TLumaVISO_ObjectDevice::Reset_StreamingMediaDataObject(const TCustomCommand* RefCommand,
                                                            TQMT_StreamingMediaDataObject* /*Media*/) {
  // The loaded and at-locator pointers would dangle as well once the command is freed.
  if (RefCommand == nullptr || (RefCommand != FActual_LoadObjectCommand && RefCommand != FActual_LoadObjectCommand_Loaded &&
                                RefCommand != FActual_LoadObjectCommand_AtLocator))
    return;
  // Waits without a time limit for the drawer's access area, so the pointers are not cleared while
  // a holder of that area is using them. The area is left again only if it was really entered.
  const bool entered = FLumaVISODrawer->ObjectAccessArea_Enter(TSyncThreadAccessManager::INFINITE);
  Reset_Actuals(false);
  if (TQMT_D3D_Image* i = ScreenImage()) i->ResetStatisticPointers();
  // Reset_Actuals does not touch this pointer, so it is cleared separately.
  FActual_LoadObjectCommand_AtLocator = nullptr;
  NeedsUpdate_Object = true;
  if (entered) FLumaVISODrawer->ObjectAccessArea_Leave();
}

// Forgets the commands in effect and returns the status to defaults, here and in the partner
// devices. With OnlyCommandrelated set, the record of the current picture, render target and
// playback is kept.
void TLumaVISO_ObjectDevice::Reset_Actuals(bool OnlyCommandrelated) {
  Status.S = Default_ObjectDeviceStatus;
  Reset_ActualMaskCoordsDeviceStatus();
  Status.Actual_WorldMatrix = Status.Actual_BaseWorldMatrix = Status.Actual_BaseCenterpointTranslationWorldMatrix =
      Status.Actual_BaseTranslationRotationWorldMatrix = Matrix_Identity();
  FHTTPServer_MerkerTheCommand = nullptr;
  FActual_LoadObjectCommand = nullptr;
  FActual_LoadObjectCommand_Loaded = nullptr;
  FActual_ObjectSetParametersCommand = nullptr;
  FActual_InteractivityLimitsLoadObjectCommand = nullptr;
  FActual_InteractivityLimitsCommand = nullptr;
  FActual_InteractivityLimitsCommand_LocatorWithin = false;
  FActual_InteractivityLimitsCommand_WebCommandsLastChangedTag = 0;
  // Only the two pointers are dropped; the other image values stay as they are.
  FActual_ImageValues.StreamingMediaDataObject_PTR = nullptr;
  FActual_ImageValues.Statistics_Pointer = nullptr;
  if (!OnlyCommandrelated) {
    FActual_ZImage = nullptr;
    FActual_Image = {};
    FActual_RenderTarget = {};
    FActual_VideoPlayback = {};
    FActual_RenderTarget_AntialiasingMainType = {};
    // -1 is below any valid index, so the next real index counts as a change and refreshes the
    // display.
    FActual_DrawingIndex = -1;
    FActual_DuzevInvertNormalVectors = false;
  }
  if (FDevices != nullptr) {
    const int32_t a = GetAddress();
    if (TLumaVISO_MaskCoordsDevice* d = FDevices->MaskCoordsDevice(a)) d->Reset_Actuals(OnlyCommandrelated);
    if (TLumaVISO_ModifierDevice* d = FDevices->ModifierDevice(a)) d->Reset_Actuals(OnlyCommandrelated);
    if (TLumaVISO_SceneDevice* d = FDevices->SceneDevice(a)) {
      d->Reset_Actuals(OnlyCommandrelated);
      // Taken after the scene device has been reset, so the copy does not carry old scene values.
      SceneStatus.S = d->Status;
    }
    if (TLumaVISO_DuzevDevice* d = FDevices->DuzevDevice(a)) d->Reset_Actuals(OnlyCommandrelated);
    if (TLumaVISO_FogDevice* d = FDevices->FogDevice(a)) d->Reset_Actuals(OnlyCommandrelated);
  }
  // Until Update_Scene resolves the link again, the object refers to the default scene.
  SceneStatus.SPtr = &Default_SceneDeviceStatus.S;
}

void TLumaVISO_ObjectDevice::InteractivityValue_Reset() {
  for (auto& ia : FInteractivity) ia->ResetInput(0);
}

void TLumaVISO_ObjectDevice::LiveStreamBaseTime_Reset() {
  FMerker_LiveStreamBaseTime = -1;
  FMerker_LiveStreamStartZeit = -1;
}

void TLumaVISO_ObjectDevice::Draw() { FLumaVISODrawer->Draw(); }

// The parameters work both ways: the caller passes what it knew last and gets the current values
// back. The answer tells whether one of the five differed, so polling with the same variables
// reports each change once.
bool TLumaVISO_ObjectDevice::ORV_WEB_Server_GetData(bool& CommandInList, QString& Command_ID,
                                                    QString& Command_MediaType, QString& Command_Commands,
                                                    QString& Command_Comment) {
  // One lock covers both the comparison and the copying, so the five values belong to the same
  // moment.
  std::lock_guard lock(FORV_WEB_Server_CS);
  const bool differs = CommandInList != FORV_WEB_Server_CommandInList || Command_ID != FORV_WEB_Server_Command_ID ||
                       Command_MediaType != FORV_WEB_Server_Command_MediaType ||
                       Command_Comment != FORV_WEB_Server_Command_Comment ||
                       Command_Commands != FORV_WEB_Server_Command_Commands;
  CommandInList = FORV_WEB_Server_CommandInList;
  Command_ID = FORV_WEB_Server_Command_ID;
  Command_MediaType = FORV_WEB_Server_Command_MediaType;
  Command_Commands = FORV_WEB_Server_Command_Commands;
  Command_Comment = FORV_WEB_Server_Command_Comment;
  return differs;
}

void TLumaVISO_ObjectDevice::SetORV_WEB_Server_Command_Commands(const QString& Value) {
  // Uses the same lock as the reader, since a QString must not be assigned while another thread
  // copies it.
  std::lock_guard lock(FORV_WEB_Server_CS);
  FORV_WEB_Server_Command_Commands = Value;
}
