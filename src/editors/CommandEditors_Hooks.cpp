/*
 * Connects the command editors with the visual engine and with the double-click dispatch. One
 * static adapter turns the editors' requests into flags and calls on the engine's devices, and two
 * slots hold the services that the editors ask for. MakeCommandEditors builds the single set of
 * editor objects and fills the dispatch rows with plain pointers into it; the accessors at the end
 * hand out pointers into the same set. The set must therefore outlive the rows, which is why
 * removal empties the rows before it frees the editors.
 */
#include "editors/CommandEditors_Hooks.h"

#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/WaveCommand_Editors.h"
#include "platform/HookSlot.h"
#include "editors/ControlStateCommandsCommandEditor_DLG.h"
#include "editors/CustomSubTrack_CommandEditor.h"
#include "editors/InteractivityLimitsCommandEditor.h"
#include "editors/LumaVISOSetCaptureCommandsCommandEditor.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "editors/LumaVISO_ModifierLoadObjectCommandEditor.h"
#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "editors/CustomSubtrackFadeValuesCommandEditor.h"
#include "editors/LumaVISO_ObjectFadeParametersCommandEditor.h"
#include "editors/LumaVISO_ShaderSetParametersCommandEditor.h"
#include "editors/LumaVISO_TreeFadeCommandEditors.h"
#include "playback/Global_StartupManager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "visual_tracks/LumaVISO_ShaderSetParametersCommand.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "render/objects/QMT_ModifierImage.h"

#include <memory>

namespace {

THookSlot<ICommandEditorsDevices> gDevices{"CommandEditorsDevices"};
THookSlot<ICommandEditorsOpenDialogs> gOpenDialogs{"CommandEditorsOpenDialogs"};

// Reads the global anew at each call, so the adapter below keeps no manager pointer from one call
// to the next. Null means there is no engine; each caller tests for it.
TLumaVISOManager* Engine() { return GlobalLumaVISOManager.load(); }

// Looks each device up by its address at the moment of the call and does nothing, or answers
// false, when the manager or the device is absent. Its only state is the rendering guard.
class TEngineDevices final : public ICommandEditorsDevices {
 public:
  // Value is stored as given, so false also takes back an update that was asked for but not yet
  // carried out.
  void SetDuzevNeedsUpdate(int32_t Address, bool Value) override {
    if (TLumaVISOManager* m = Engine())
      if (TLumaVISO_DuzevDevice* d = m->DuzevDevice(Address)) d->NeedsUpdate_Device = Value;
  }
  void SetFogNeedsUpdate(int32_t Address, bool Value) override {
    if (TLumaVISOManager* m = Engine())
      if (TLumaVISO_FogDevice* d = m->FogDevice(Address)) d->NeedsUpdate_Device = Value;
  }
  // Both flags are needed: one has the parameters applied again, the other has the vertices
  // recalculated from them. The result tells the caller whether a device was there to take them.
  bool SetParametersChanged(int32_t Address) override {
    TLumaVISO_ObjectDevice* d = Object(Address);
    if (d == nullptr) return false;
    d->NeedsUpdate_SetParameters = true;
    d->Frame.NeedsRecalcVertexData = true;
    return true;
  }
  // Without a renderer no frame can draw: the guard then holds nothing and says go on.
  bool EnterRenderingLock(uint32_t TimeOutMs) override {
    // The guard lives in a member so that the lock outlasts this call, until LeaveRenderingLock.
    // There is just one, so Enter and Leave go in pairs and do not nest: a second Enter would
    // replace the first guard.
    FRendering = TRenderingLock(GlobalRenderer.load(), TimeOutMs);
    return bool(FRendering);
  }
  void LeaveRenderingLock() override { FRendering.Release(); }
  bool HasModifierDevice(int32_t Address) override { return Modifier(Address) != nullptr; }
  bool ModifierDeviceEnabled(int32_t Address) override {
    TLumaVISO_ModifierDevice* d = Modifier(Address);
    // A missing device counts as disabled; the null test has to come first.
    return d != nullptr && d->GetEnabled();
  }
  void SetModifierDeviceEnabled(int32_t Address, bool Value) override {
    if (TLumaVISO_ModifierDevice* d = Modifier(Address)) d->SetEnabled(Value);
  }
  void EmptyModifierImage(int32_t Address) override {
    TLumaVISO_ModifierDevice* d = Modifier(Address);
    if (d == nullptr) return;
    // The device may have no screen image yet. An existing one is emptied in place; the device's
    // pointer to it is not changed here.
    if (TQMT_D3D_ImageServer_ModifierImage* image = d->GetScreenModifierImage()) image->Assign_Nil();
  }
  // The two halves do not depend on each other: the object device with the same address is flagged
  // even when there is no modifier device, and the other way round.
  void SetModifierDeviceChanged(int32_t Address) override {
    if (TLumaVISO_ModifierDevice* d = Modifier(Address)) {
      d->NeedsUpdate_Object = true;
      d->NeedsUpdate_Device = true;
      // The status flag is held by pointer and may not be connected, hence the test before the
      // store.
      if (d->Status.StatusChanged_ModifierDevice != nullptr) d->Status.StatusChanged_ModifierDevice->store(true);
    }
    if (TLumaVISO_ObjectDevice* o = Object(Address)) {
      o->Frame.NeedsRecalcVertexData = true;
      o->NeedsUpdate_CompleteStatus = true;
    }
  }

 private:
  static TLumaVISO_ObjectDevice* Object(int32_t Address) {
    TLumaVISOManager* m = Engine();
    return m != nullptr ? m->ObjectDevice(Address) : nullptr;
  }
  static TLumaVISO_ModifierDevice* Modifier(int32_t Address) {
    TLumaVISOManager* m = Engine();
    return m != nullptr ? m->ModifierDevice(Address) : nullptr;
  }
  TRenderingLock FRendering;
};
TEngineDevices gEngineDevices;

// The editors are plain members, so they come and go together. Rows and accessors give out the
// addresses of these members; the struct must stay where it was allocated and must not be copied
// or moved.
struct TEditors {
  // Serves two rows, TControlCommand and TCustomCommand.
  TCustomCommandEditor Base;
  // Has no row in FillRows; it is reached through SubTrackCommandEditor.
  TCustomSubTrackCommandEditor SubTrack;
  TLumaVISOModifierLoadObjectCommandEditor Modifier;
  TLumaVISOObjectLoadObjectCommandEditor LoadObject;
  TLumaVISOObjectSetParametersCommandEditor SetParameters;
  TLumaVISODuzevSetModeCommandEditor Duzev;
  TLumaVISOFogSetModeCommandEditor Fog;
  TLumaVISOShaderSetParametersCommandEditor ShaderSetParameters;
  TCustomSubtrackFadeValuesCommandEditor FadeValues;
  TLumaVISOSceneFadeParametersCommandEditor SceneFadeParameters;
  TLumaVISOObjectFadeMasksCommandEditor FadeMasks;
  TLumaVISOShaderFadeAllParametersCommandEditor ShaderFadeAll;
  TLumaVISOObjectFadeParametersCommandEditor FadeParameters;
  TLumaVISOGlobalWebCommandsCommandEditor ControlState;
  TInteractivityLimitsCommandEditor InteractivityLimits;
  TLumaVISOSetCaptureCommandsCommandEditor CaptureCommands;
};
// Empty before MakeCommandEditors and after RemoveEditorsHooks; the accessors answer nullptr then.
std::unique_ptr<TEditors> gEditors;

// Starts from an empty table, so it can run again without leaving rows from an earlier call
// behind.
void FillRows(TEditors& E) {
  ClearCommandEditorRows();
  // Enters a row by class name. The name is only text, so the compiler does not notice a misspelt
  // one, unlike the rows below that pass StaticClass().
  auto row = [](const char* Name, TCustomCommandEditor* Editor) {
    SetCommandEditorForClass(QString::fromLatin1(Name), Editor);
  };
  // Rows 1 and 2: the wave track's editors (its folder makes them).
  if (TCustomCommandEditor* w = WaveReferenceCommandEditor()) row("TWaveReferenceCommand", w);
  // As with the row above, no row is made while the wave editor does not exist, so no null pointer
  // gets into the table.
  if (TCustomCommandEditor* v = VolumeCommandEditor()) row("TWaveVolumeCommand", v);
  row("TControlCommand", &E.Base);  // has no editor of its own
  row("TLumaVISOObjectLoadObjectCommand", &E.LoadObject);
  row("TLumaVISOGlobalSetCaptureCommandsCommand", &E.CaptureCommands);
  row("TORVWebControlStateCommand", &E.ControlState);
  row("TLumaVISOModifierLoadObjectCommand", &E.Modifier);
  row("TLumaVISOObjectSetParametersCommand", &E.SetParameters);
  row("TLumaVISOObjectFadeParametersCommand", &E.FadeParameters);
  row("TLumaVISOObjectFadeMasksCommand", &E.FadeMasks);
  row("TLumaVISOSceneFadeParametersCommand", &E.SceneFadeParameters);
  row("TLumaVISODuzevSetParametersCommand", &E.Duzev);
  row("TLumaVISOFogSetParametersCommand", &E.Fog);
  row("TLumaVISOShaderFadeAllValuesCommand", &E.ShaderFadeAll);
  // Registered nowhere: the row goes by the class itself.
  SetCommandEditorForClass(TLumaVISOShaderSetParametersCommand::StaticClass(), &E.ShaderSetParameters);
  row("TLumaVISOInteractivitySettingsCommand", &E.InteractivityLimits);
  SetCommandEditorForClass(TCustomSubTrackFadeValuesCommand::StaticClass(), &E.FadeValues);
  SetCommandEditorForClass(TCustomCommand::StaticClass(), &E.Base);
}

}  // namespace

void SetCommandEditorsDevices(ICommandEditorsDevices* Devices) { gDevices.Set(Devices); }
ICommandEditorsDevices& CommandEditorsDevices() { return gDevices.Get(); }
ICommandEditorsDevices& EngineCommandEditorsDevices() { return gEngineDevices; }
void SetCommandEditorsOpenDialogs(ICommandEditorsOpenDialogs* Dialogs) { gOpenDialogs.Set(Dialogs); }
ICommandEditorsOpenDialogs& CommandEditorsOpenDialogs() { return gOpenDialogs.Get(); }

// The devices are set in any instance, also where no editors are made, so a later
// MakeCommandEditors finds them in place.
void InstallEditorsHooks() {
  SetCommandEditorsDevices(&gEngineDevices);
  if (IsFirstApplicationInstance()) MakeCommandEditors();
}

// May be called more than once: an existing set is kept, so pointers handed out earlier stay
// valid, while the page index and the rows are set again.
void MakeCommandEditors() {
  if (!gEditors) gEditors = std::make_unique<TEditors>();
  gEditors->SetParameters.mPageControlPageIndex = 1;
  FillRows(*gEditors);
}

// The order matters: the rows point into gEditors, so they have to be gone before the editors are
// freed, or a double-click could reach a deleted editor.
void RemoveEditorsHooks() {
  SetCommandEditorsDevices(nullptr);
  ClearCommandEditorRows();
  // Each editor frees its form.
  gEditors.reset();
}

// The accessors lend a pointer that gEditors keeps owning. It ends with RemoveEditorsHooks, so
// callers ask again instead of storing it, and test for nullptr, which is also the answer in an
// instance that made no editors.
TCustomCommandEditor* BaseCommandEditor() { return gEditors ? &gEditors->Base : nullptr; }
TCustomSubTrackCommandEditor* SubTrackCommandEditor() { return gEditors ? &gEditors->SubTrack : nullptr; }
TLumaVISOModifierLoadObjectCommandEditor* ModifierLoadObjectCommandEditor() {
  return gEditors ? &gEditors->Modifier : nullptr;
}
TLumaVISOObjectLoadObjectCommandEditor* ObjectLoadObjectCommandEditor() { return gEditors ? &gEditors->LoadObject : nullptr; }
TLumaVISOObjectSetParametersCommandEditor* ObjectSetParametersCommandEditor() {
  return gEditors ? &gEditors->SetParameters : nullptr;
}
TLumaVISODuzevSetModeCommandEditor* DuzevSetModeCommandEditor() { return gEditors ? &gEditors->Duzev : nullptr; }
TLumaVISOFogSetModeCommandEditor* FogSetModeCommandEditor() { return gEditors ? &gEditors->Fog : nullptr; }
TCustomSubtrackFadeValuesCommandEditor* FadeValuesCommandEditor() { return gEditors ? &gEditors->FadeValues : nullptr; }
TLumaVISOSceneFadeParametersCommandEditor* SceneFadeParametersCommandEditor() {
  return gEditors ? &gEditors->SceneFadeParameters : nullptr;
}
TLumaVISOObjectFadeMasksCommandEditor* FadeMasksCommandEditor() { return gEditors ? &gEditors->FadeMasks : nullptr; }
TLumaVISOShaderFadeAllParametersCommandEditor* ShaderFadeAllParametersCommandEditor() {
  return gEditors ? &gEditors->ShaderFadeAll : nullptr;
}
TLumaVISOObjectFadeParametersCommandEditor* ObjectFadeParametersCommandEditor() {
  return gEditors ? &gEditors->FadeParameters : nullptr;
}
TLumaVISOGlobalWebCommandsCommandEditor* ControlStateCommandEditor() { return gEditors ? &gEditors->ControlState : nullptr; }
TLumaVISOShaderSetParametersCommandEditor* ShaderSetParametersCommandEditor() {
  return gEditors ? &gEditors->ShaderSetParameters : nullptr;
}
TInteractivityLimitsCommandEditor* InteractivityLimitsCommandEditor() {
  return gEditors ? &gEditors->InteractivityLimits : nullptr;
}
TLumaVISOSetCaptureCommandsCommandEditor* SetCaptureCommandsCommandEditor() {
  return gEditors ? &gEditors->CaptureCommands : nullptr;
}
