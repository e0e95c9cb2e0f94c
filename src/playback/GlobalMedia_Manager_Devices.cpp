// TGlobalMediaManager: the playback lock, the suspension of device updates with the complete
// device refresh, the bound project, loading indicators, changed media files, the active
// settings' grid and edit mode, and small forwarders.

#include "playback/GlobalMedia_Manager.h"

#include "core/Globale_Definitionen_Threads.h"
#include "core/ScopeExit.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/Global_StartupManager.h"

namespace {

// The playback lock's slot of the calling thread in the access manager.
thread_local int32_t t_PlaybackThreadSlot = -1;

// Decrements a suspension count only when one is held, so an unbalanced resume cannot
// leave the count below zero (and every later suspension without effect).
bool DecrementIfPositive(std::atomic<int32_t>& Count, int32_t& After) {
  int32_t current = Count.load();
  while (current > 0) {
    // A failed exchange reloads current, so the loop tests the new value against zero before it
    // tries again. With a count of 1 and two callers, one gets After = 0 and the other then sees 0
    // and returns false.
    if (Count.compare_exchange_weak(current, current - 1)) {
      After = current - 1;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- playback lock ----

bool TGlobalMediaManager::EnterCriticalSection_Playback(bool ExclusiveAccess, int32_t TimeOut) {
  // A negative TimeOut waits without limit. The result must be tested, since only a caller that
  // got true holds the lock and may leave it.
  return GlobalSyncAccess(true, t_PlaybackThreadSlot, ExclusiveAccess, {},
                          TimeOut < 0 ? TSyncThreadAccessManager::INFINITE : uint32_t(TimeOut));
}

void TGlobalMediaManager::LeaveCriticalSection_Playback(bool ExclusiveAccess) {
  // The slot is thread-local, so the lock has to be left on the thread that entered it, with the
  // same ExclusiveAccess value.
  GlobalSyncAccess(false, t_PlaybackThreadSlot, ExclusiveAccess);
}

// ---- device updates ----

void TGlobalMediaManager::SetUpdateDevices(bool Value) {
  if (!Value) {
    // Suspensions nest: fetch_add returns the old count, so only the call that raises it from 0 to
    // 1 takes the lock and marks the system busy. A second call makes it 2 and returns here.
    if (FUpdateDevices.fetch_add(1) + 1 != 1) return;
    Log(QStringLiteral("UpdateDevices(OFF)..."));
    // The suspension goes on whether or not the lock was got in time; the result is kept so that
    // the resume leaves only a lock that is held. As the lock's slot belongs to the thread, the
    // last resume has to run on the thread that suspended first.
    FUpdateDevices_GotCS = EnterCriticalSection_Playback(true, 10'000);
    SetSystemBusy(true);
    Log(QStringLiteral("UpdateDevices(OFF)...OK"));
    return;
  }
  int32_t after = 0;
  // Only the resume that brings the count from 1 to 0 goes on. From 2 it gets after = 1 and
  // returns; from 0 nothing is decremented and it returns as well.
  if (!DecrementIfPositive(FUpdateDevices, after) || after != 0) return;
  // The lock and the busy count go also when a device raises; a busy count left raised would
  // stop the transport's idle work for good.
  struct TEndSuspension {
    TGlobalMediaManager& Self;
    bool Done = false;
    ~TEndSuspension() {
      if (Done) return;
      if (Self.FUpdateDevices_GotCS) {
        Self.FUpdateDevices_GotCS = false;
        LeaveCriticalSection_Playback(true);
      }
      SetSystemBusy(false);
    }
  } endSuspension{*this};
  Log(QStringLiteral("UpdateDevices(ON)..."));
  // Read once, so that all devices are refreshed for the same position.
  const int64_t position = GetPlayPosition();
  Log(QStringLiteral("UpdateDevices(ON)...updating devices..."));
  RefreshAllDevices(position);
  Log(QStringLiteral("UpdateDevices(ON)...streamingMEDIA..."));
  if (IGMM_VideoObjectsManager* video = GMMVideoObjectsManager()) video->UpdatePlayersStreamingMediaData(-1);
  // The lock is given back before the mixer renews its streams. Clearing the flag first keeps the
  // guard's destructor from leaving the lock a second time if the mixer call throws.
  if (FUpdateDevices_GotCS) {
    FUpdateDevices_GotCS = false;
    LeaveCriticalSection_Playback(true);
  }
  if (FWaveMixer) FWaveMixer->ForceStreamsUpdate();
  // From here the normal path lowers the busy count itself; without Done the destructor would
  // lower it once more when the function ends.
  endSuspension.Done = true;
  SetSystemBusy(false);
  Log(QStringLiteral("UpdateDevices(ON)...OK"));
}

// Works in three passes over the addresses: the devices, then the object images, then the modifier
// images. The image passes start only when the devices of all addresses have been updated at P.
// Without a visual engine nothing happens.
void TGlobalMediaManager::RefreshAllDevices(int64_t P) {
  IGMM_LumaVISOManager* visual = FLumaVISOManager;
  if (!visual) return;
  // Only prepares a device. The caller runs the update, because a scene device takes a second
  // argument and the later passes update images instead.
  const auto refresh = [](IGMM_Device* Device) {
    if (!Device) return;
    Device->Reset_StatusCalledForThisFrame();
    Device->SetNeedsUpdate_Device(true);
  };
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    IGMM_ObjectDevice* object = visual->GetLumaVISO_ObjectDevice(a);
    if (object) {
      // The resets and the four update requests come before Update_Object and Update_Device, so
      // both run with all requests set.
      object->Reset_Status(true);
      object->Reset_Actuals(false);
      object->Reset_StatusCalledForThisFrame();
      object->SetNeedsUpdate_Object(true);
      object->SetNeedsUpdate_Device(true);
      object->SetNeedsUpdate_SetParameters(true);
      object->SetNeedsUpdate_CompleteStatus(true);
      object->Update_Object(P);
      object->Update_Device(P);
    }
    if (IGMM_Device* mask = visual->GetLumaVISO_MaskCoordsDevice(a)) {
      refresh(mask);
      mask->Update_Device(P);
    }
    if (IGMM_ModifierDevice* modifier = visual->GetLumaVISO_ModifierDevice(a)) {
      refresh(modifier);
      modifier->Update_Device(P);
    }
    if (IGMM_SceneDevice* scene = visual->GetLumaVISO_SceneDevice(a)) {
      refresh(scene);
      scene->Update_Device(P, false);
    }
    if (IGMM_Device* light = visual->GetLumaVISO_DuzevDevice(a)) {
      refresh(light);
      light->Update_Device(P);
    }
    if (IGMM_Device* fog = visual->GetLumaVISO_FogDevice(a)) {
      refresh(fog);
      fog->Update_Device(P);
    }
    // The object is updated a second time once the mask, modifier, scene, light and fog devices of
    // its address have been brought to P.
    if (object) {
      object->Update_DeviceBasics(P);
      object->Update_Device(P);
    }
  }
  Log(QStringLiteral("UpdateDevices(ON)...images..."));
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    IGMM_ObjectDevice* object = visual->GetLumaVISO_ObjectDevice(a);
    if (!object) continue;
    object->SetNeedsUpdate_Object(true);
    refresh(object);
    object->Update_Image(P, true);
    // Requested again after the forced image update, so the object leaves this pass with the
    // request set whatever Update_Image did to the flag.
    object->SetNeedsUpdate_Object(true);
  }
  Log(QStringLiteral("UpdateDevices(ON)...modifiers..."));
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    IGMM_ModifierDevice* modifier = visual->GetLumaVISO_ModifierDevice(a);
    if (!modifier) continue;
    modifier->SetNeedsUpdate_Object(true);
    refresh(modifier);
    modifier->Update_ModifierImageFile(P, true);
    modifier->SetNeedsUpdate_Object(true);
  }
}

// ---- the bound project ----

void TGlobalMediaManager::AssignMehrSpurControl(IGMM_MehrSpurControl* Wert) {
  if (Wert == FMehrSpurControl) return;
  // Taken before the stop, because it decides at the end whether playback goes on with the new
  // project.
  const TMediaStatus remembered = FStatus.load();
  SetStatus(msStopped);
  {
    TSystemBusyScope busy;
    if (!ProgramClosing.load())
      if (IGMM_MediaObjects* media = GMMMediaObjects()) media->UnloadAllStreams();
    // The outgoing control is given the selected object device only when another control replaces
    // it; unbinding with nullptr skips this.
    if (FMehrSpurControl && Wert && FLumaVISOManager)
      FMehrSpurControl->SetMerker_Actually_Selected_ObjectDevice(FLumaVISOManager->Actually_Selected_ObjectDevice());
    FMehrSpurControl = Wert;
    // Both pointers are cleared before Wert is looked at, so a null control, or one without a
    // project, leaves nothing pointing to the previous project.
    FMehrSpurProjekt = nullptr;
    FCommandListManager = nullptr;
    if (Wert) {
      FMehrSpurProjekt = Wert->MehrSpurProjekt();
      // Writing the mode back to itself is not idle: the setter also sets the transport's
      // PresentationMode, which thereby follows the newly bound control.
      Wert->SetSpurBearbeitungsModus(Wert->SpurBearbeitungsModus());
      if (FMehrSpurProjekt) {
        FCommandListManager = FMehrSpurProjekt->CommandListManager();
        SetPlayPosition(Wert->Locator());
      }
    }
  }
  IGMM_MainWindow* main = GMMMainWindow();
  const bool closing = ProgramClosing.load() || (main && main->CloseAccepted());
  // The old status comes back only with a project bound and the program not closing, and after the
  // busy scope above has ended.
  if (FMehrSpurProjekt && !closing) {
    if (FWaveMixer) FWaveMixer->ForceStreamsUpdate();
    if (remembered != msStopped) SetStatus(remembered);
  }
}

void TGlobalMediaManager::SetIsProjectLoading(bool Value) {
  // A count, not a flag, so loads may nest; each true needs its matching false, or IsLoading keeps
  // answering true.
  if (Value)
    FIsProjectLoading.fetch_add(1);
  else
    FIsProjectLoading.fetch_sub(1);
}

void TGlobalMediaManager::SetIsProjectRenaming(bool Value) {
  if (Value)
    FIsProjectRenaming.fetch_add(1);
  else
    FIsProjectRenaming.fetch_sub(1);
}

void TGlobalMediaManager::SetIsModifiedWhileLoading(bool Value) {
  if (Value != FIsModifiedWhileLoading) FIsModifiedWhileLoading = Value;
}

bool TGlobalMediaManager::IsLoading() const {
  return FIsProjectLoading.load() > 0 || FIsMacroLoading || (FMehrSpurProjekt && FMehrSpurProjekt->IsLoadingCommands());
}

void TGlobalMediaManager::FileWasUpdated(const QString& FileName) {
  // The lock is asked for last, so the other early returns hold nothing. If it is not got in time,
  // the change is not passed on.
  if (FileName.isEmpty() || ProgramClosing.load() || !EnterCriticalSection_Playback(false, 10'000)) return;
  TScopeExit leave([] { LeaveCriticalSection_Playback(false); });
  IGMM_LumaVISOManager* visual = FLumaVISOManager;
  if (!visual) return;
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    // The object and the modifier of an address are checked independently, and a command is told
    // only when it uses the file.
    if (IGMM_ObjectDevice* object = visual->GetLumaVISO_ObjectDevice(a))
      if (IGMM_LoadObjectCommand* command = object->Actual_LoadObjectCommand(); command && command->IsFileUsed(FileName))
        command->UsedFilesWereUpdated();
    if (IGMM_ModifierDevice* modifier = visual->GetLumaVISO_ModifierDevice(a))
      if (IGMM_LoadObjectCommand* command = modifier->Actual_ModifierLoadImageCommand();
          command && command->IsFileUsed(FileName))
        command->UsedFilesWereUpdated();
  }
}

// ---- the active settings ----

const TProjectSettings& TGlobalMediaManager::LiveSettings() const { return ProjectSettings->ProjectSettings; }
TProjectSettings& TGlobalMediaManager::LiveSettingsForWriting() { return ProjectSettings->ProjectSettings; }

// FLiveSyncMode is a copy of the setting, so this has to run after SyncMode changes or the copy
// stays at the old mode.
void TGlobalMediaManager::LiveProjectSettingsChanged() { FLiveSyncMode = LiveSettings().SyncMode; }

TProjektSettingsClass* TGlobalMediaManager::GetProjectSettingsOfActiveProject() {
  // A bound control's settings count only when they are of the expected class; otherwise the
  // transport's own object is returned.
  if (FMehrSpurControl)
    if (auto* settings = dynamic_cast<TProjektSettingsClass*>(FMehrSpurControl->ProjektSettings())) return settings;
  return ProjectSettings;
}

void TGlobalMediaManager::MarkProjectDirty() {
  if (FMehrSpurProjekt) FMehrSpurProjekt->SetFileDirty(true);
}

double TGlobalMediaManager::Grid_Length() const { return LiveSettings().Grid_Length; }

void TGlobalMediaManager::SetGrid_Length(double Value) {
  // Limited before the comparison, so passing 0.5 while 1 is stored changes nothing and does not
  // mark the project dirty.
  const double v = Value < 1 ? 1 : Value;
  if (v == LiveSettings().Grid_Length) return;
  LiveSettingsForWriting().Grid_Length = v;
  MarkProjectDirty();
}

int32_t TGlobalMediaManager::Grid_Offset() const { return LiveSettings().Grid_Offset; }

void TGlobalMediaManager::SetGrid_Offset(int32_t Value) {
  const int32_t v = Value < 0 ? 0 : Value;
  if (v == LiveSettings().Grid_Offset) return;
  LiveSettingsForWriting().Grid_Offset = v;
  MarkProjectDirty();
}

double TGlobalMediaManager::XFine_Length() const { return LiveSettings().XFine_Length; }

void TGlobalMediaManager::SetXFine_Length(double Value) {
  if (Value == LiveSettings().XFine_Length) return;
  LiveSettingsForWriting().XFine_Length = Value < 1 ? 1 : Value;
  MarkProjectDirty();
}

double TGlobalMediaManager::YFine_Multiplikator() const { return LiveSettings().YFine_Multiplikator; }

void TGlobalMediaManager::SetYFine_Multiplikator(double Value) {
  if (Value == LiveSettings().YFine_Multiplikator) return;
  LiveSettingsForWriting().YFine_Multiplikator = Value;
  MarkProjectDirty();
}

TEditParametersMode TGlobalMediaManager::EditParametersMode() const { return LiveSettings().EditParametersMode; }

void TGlobalMediaManager::SetEditParametersMode(TEditParametersMode Value) {
  if (Value != LiveSettings().EditParametersMode) LiveSettingsForWriting().EditParametersMode = Value;
  // The cursor is set even when the mode stays the same, since the mouse may be over another track
  // by now.
  if (IGMM_Timeline* timeline = GMMTimeline()) timeline->SetDefaultCursorOfTrackUnderMouse(EditParametersModeCursor(Value));
}

void TGlobalMediaManager::SwitchToNext_EditParametersMode(int32_t NumParameters) {
  // There is one mode more than parameters. With 4 parameters there are 5 modes, so mode 4 goes to
  // (4 + 1) % 5 = 0. A NumParameters of -1 would make the divisor zero, hence the test.
  const int32_t modes = NumParameters + 1;
  const int32_t next = modes > 0 ? (int32_t(EditParametersMode()) + 1) % modes : 0;
  SetEditParametersMode(TEditParametersMode(next));
}

int32_t TGlobalMediaManager::EditParametersModeCursor(TEditParametersMode Mode) {
  switch (Mode) {
    case epm5_XYZW_RGBA: return 160;
    case epm1_X_Red: return 162;
    case epm2_Y_Green: return 161;
    case epm3_Z_Blue: return 163;
    case epm4_W_Alpha: return 170;
  }
  // Reached by a number that matches no named mode, which the cast in
  // SwitchToNext_EditParametersMode can produce; it gets the same cursor as epm5_XYZW_RGBA.
  return 160;
}

// ---- forwarders ----

QString TGlobalMediaManager::InfoStr_CPUUsage() const {
  IGMM_MainWindow* main = GMMMainWindow();
  return main ? main->InfoStr_CPUUsage() : QString();
}

QString TGlobalMediaManager::InfoStr_HDUsage() const {
  IGMM_MainWindow* main = GMMMainWindow();
  return main ? main->InfoStr_HDUsage() : QString();
}

int32_t TGlobalMediaManager::CPU_Total_Current() const {
  IGMM_MainWindow* main = GMMMainWindow();
  return main ? main->CPU_Total_Current() : 0;
}

void TGlobalMediaManager::Reset_Actuals(bool OnlyCommandrelated) {
  if (IGMM_GlobalDevice_Manager* devices = GMMGlobalDeviceManager()) devices->Reset_Actuals(OnlyCommandrelated);
}

void TGlobalMediaManager::Reset_NeedsDisplayStatusAndSettingsForAllDevices() {
  if (IGMM_GlobalDevice_Manager* devices = GMMGlobalDeviceManager()) devices->Reset_NeedsDisplayStates();
}
