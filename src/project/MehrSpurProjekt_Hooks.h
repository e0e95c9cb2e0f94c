#pragma once
// Services of higher subsystems that the project document, its file reader, its macros and the
// list of open projects call: the timeline control the document is shown in, the transport's
// loading and saving state, the main window, the visual engine and the LAN group, and the
// visual command classes that older files are converted for. Each is a small interface with a
// neutral default; the owning subsystem installs its own at start-up, tests install fakes.
// Set...(nullptr) restores the default; the getters never return nullptr.

#include <QString>

#include <cstdint>

class TMehrSpurProjekt;
class TSectionItemDatei;
class TCustomCommand;
class TCommandListmanager;
// The timeline control and one of its tracks, known here only by reference.
class TBaseCustomMehrSpurControl;
class TCustomSpurControl;

// What the new-project dialog asks for.
struct TNewMPSettings {
  int32_t AnzNewControlTracks = 0;
  int32_t AnzNewWaveTracks = 0;
  int32_t AnzNewLumaVISOObjectTracks = 0;
};

// ---- the timeline control (TMehrSpurControl) and its project settings object -------------
// Every call names the control; a control for which IsMehrSpurControl is false gets none.
struct IMehrSpurControlHook {
  virtual ~IMehrSpurControlHook() = default;
  virtual bool IsMehrSpurControl(TBaseCustomMehrSpurControl* /*Control*/) { return false; }
  // OnProjektLengthChanged: the scroll bar follows the length (100 ns units).
  virtual void AdjustScrollBar(TBaseCustomMehrSpurControl* /*Control*/, int64_t /*ProjektLength*/) {}
  // The project settings object's ProjectLength.
  virtual void SetSettingsProjectLength(TBaseCustomMehrSpurControl* /*Control*/, int64_t /*Length*/) {}
  virtual void InvalidateArea_TracksOfClassAndAddress(TBaseCustomMehrSpurControl* /*Control*/, int64_t /*X1*/,
                                                      int64_t /*X2*/, const QString& /*SpurClass*/,
                                                      int32_t /*Address*/) {}
  virtual void UpdateBothScrollBars(TBaseCustomMehrSpurControl* /*Control*/) {}
  // The document goes: a mouse edit still under way on the control ends without an undo step
  // while the document it records into is still there.
  virtual void DropMouseEdits(TBaseCustomMehrSpurControl* /*Control*/) {}

  // Project settings (TProjektSettingsClass): the sections of the transport and its managers.
  virtual bool IsTransportTimeline(TBaseCustomMehrSpurControl* /*Control*/) { return true; }
  virtual void Settings_Activate(TBaseCustomMehrSpurControl* /*Control*/, bool /*Forced*/) {}
  virtual void Settings_SaveValues(TBaseCustomMehrSpurControl* /*Control*/, TSectionItemDatei& /*File*/) {}
  virtual void Settings_LoadValues(TBaseCustomMehrSpurControl* /*Control*/, TSectionItemDatei& /*File*/) {}
  virtual void CopyFromGMM(TBaseCustomMehrSpurControl* /*Control*/) {}

  // The scroll bar's maximum (written as the project's "Length").
  virtual int64_t ScrollBarMax(TBaseCustomMehrSpurControl* /*Control*/, int64_t ProjektLength) {
    return ProjektLength;
  }
  virtual int64_t AreaStart(TBaseCustomMehrSpurControl* /*Control*/) { return 0; }
  virtual int64_t AreaStop(TBaseCustomMehrSpurControl* /*Control*/) { return 0; }
  virtual void SetArea(TBaseCustomMehrSpurControl* /*Control*/, int64_t /*Start*/, int64_t /*Stop*/) {}
  virtual int32_t TrackHeaderPanelWidth(TBaseCustomMehrSpurControl* /*Control*/) { return 0; }
  virtual void SetTrackHeaderPanelWidth(TBaseCustomMehrSpurControl* /*Control*/, int32_t /*Width*/) {}
  virtual int32_t Width(TBaseCustomMehrSpurControl* /*Control*/) { return 0; }

  // Tracks in the timeline's order: class name ("TControlSpurControl", ...) and own keys.
  virtual int32_t TrackCount(TBaseCustomMehrSpurControl* /*Control*/) { return 0; }
  virtual QString TrackClassName(TBaseCustomMehrSpurControl* /*Control*/, int32_t /*Index*/) {
    return QString();
  }
  virtual void WriteTrackData(TBaseCustomMehrSpurControl* /*Control*/, int32_t /*Index*/,
                              TSectionItemDatei& /*File*/, const QString& /*Section*/) {}
  // CreateAndAddTrack; a created track reads its keys (LoadData) and is told the edit mode.
  // False (no track) for an unknown class name.
  virtual bool CreateAndAddTrack(TBaseCustomMehrSpurControl* /*Control*/, const QString& /*ClassName*/,
                                 TSectionItemDatei& /*File*/, const QString& /*Section*/) {
    return false;
  }
  // A new track at the end with that address (new project).
  virtual void AddNewTrack(TBaseCustomMehrSpurControl* /*Control*/, const QString& /*ClassName*/,
                           int32_t /*Address*/) {}

  virtual bool IsVisible(TBaseCustomMehrSpurControl* /*Control*/) { return true; }
  virtual void SetVisible(TBaseCustomMehrSpurControl* /*Control*/, bool /*Value*/) {}
  // Height one pixel less or more (a new layout), then updated.
  virtual void Relayout(TBaseCustomMehrSpurControl* /*Control*/) {}
  // SetSpurBearbeitungsModus(SBM_Locked); with the lock marker it locks without asking.
  virtual void SetLockedMode(TBaseCustomMehrSpurControl* /*Control*/) {}
  // Scroll bar maximum Length, position 0, the whole length visible, locator 0.
  virtual void ResetView(TBaseCustomMehrSpurControl* /*Control*/, int64_t /*Length*/) {}
  // After an opening: CalcSamplesPerPixel, Activate(true), CopyFromGMM and every sub-track
  // layout (Calculate_SubTrackSettings(true, true)).
  virtual void FinishOpening(TBaseCustomMehrSpurControl* /*Control*/) {}
  // Makes the track the timeline's ActualSpurControl.
  virtual void SetActualSpurControl(TBaseCustomMehrSpurControl* /*Control*/, TCustomSpurControl* /*Track*/) {}

  // TNewMPSettingsDLG / TProjektSettingsDialog ("Screen"); false when cancelled.
  virtual bool NewProjectDialog(TBaseCustomMehrSpurControl* /*Control*/, TNewMPSettings& /*Settings*/) {
    return false;
  }
  virtual bool ProjectSettingsDialog(TBaseCustomMehrSpurControl* /*Control*/) { return false; }
};
void SetMehrSpurControlHook(IMehrSpurControlHook* Hook);
IMehrSpurControlHook& MehrSpurControlHook();

// ---- the transport's loading and saving state --------------------------------------------
// The default keeps the flags itself, so the document's own rules (no opening while saving,
// no macro while loading) hold without a transport.
class IProjectTransportHook {
 public:
  virtual ~IProjectTransportHook() = default;
  // EnterCriticalSection_Playback (exclusive); false when not obtained in time.
  virtual bool EnterCriticalSection_Playback(uint32_t /*TimeOutMs*/) { return true; }
  virtual void LeaveCriticalSection_Playback() {}

  // IsProjectLoading is raised and lowered (the list and the reader both raise it).
  virtual bool IsProjectLoading() { return FProjectLoading > 0; }
  virtual void RaiseIsProjectLoading(bool Raise) {
    FProjectLoading += Raise ? 1 : (FProjectLoading > 0 ? -1 : 0);
  }
  virtual bool IsMacroLoading() { return FMacroLoading; }
  virtual void SetIsMacroLoading(bool Value) { FMacroLoading = Value; }
  virtual bool IsProjectSaving() { return FProjectSaving; }
  virtual void SetIsProjectSaving(bool Value) { FProjectSaving = Value; }
  virtual bool IsSaving() { return IsProjectSaving(); }
  virtual bool IsBusyLoadingOrSaving() { return IsProjectLoading() || IsMacroLoading() || IsSaving(); }
  virtual bool IsModifiedWhileLoading() { return FModifiedWhileLoading; }
  virtual void SetIsModifiedWhileLoading(bool Value) { FModifiedWhileLoading = Value; }
  virtual bool NoErrorMessageBoxes() { return FNoErrorMessageBoxes; }
  virtual void SetNoErrorMessageBoxes(bool Value) { FNoErrorMessageBoxes = Value; }

  virtual void SetUpdateDevices(bool /*Value*/) {}
  virtual void Reset_Actuals(bool /*OnlyCommandrelated*/) {}
  // The document is the transport's current project.
  virtual bool IsCurrentProject(TMehrSpurProjekt* /*Projekt*/) { return false; }
  // The document was read into that timeline control: the transport plays it from now on.
  virtual void ProjectOpened(TMehrSpurProjekt* /*Projekt*/, TBaseCustomMehrSpurControl* /*Control*/) {}
  // The document is being destroyed: the transport lets go of it before its store goes.
  virtual void ProjectClosing(TMehrSpurProjekt* /*Projekt*/) {}
  virtual void SetStatusStopped() {}
  virtual void SetStatusPaused() {}
  virtual void ClearIgnoreAspectRatioNextIdleAction() {}
  // The main window's project-changed action for the document.
  virtual void ProjectChanged(TMehrSpurProjekt* /*Projekt*/) {}
  // Milliseconds as a short time text.
  virtual QString MSToTimeStr(int64_t MSec);

  // The track types and addresses of the selected commands (macro "Macro_Globals").
  virtual void CollectedAddressesInfos_Write(TCommandListmanager* /*Store*/, TSectionItemDatei& /*File*/,
                                             const QString& /*Section*/) {}
  // False with the text of what does not fit the open project.
  virtual bool CollectedAddressesInfos_ReadAndCheck(TSectionItemDatei& /*File*/, const QString& /*Section*/,
                                                    QString& /*Incompatible*/) {
    return true;
  }

 private:
  int32_t FProjectLoading = 0;
  bool FMacroLoading = false;
  bool FProjectSaving = false;
  bool FModifiedWhileLoading = false;
  bool FNoErrorMessageBoxes = false;
};
void SetProjectTransportHook(IProjectTransportHook* Hook);
IProjectTransportHook& ProjectTransportHook();

// The transport's playback lock for a scope: left on every way out (a throw inside leaves it
// free), or earlier by Release.
class TPlaybackLockScope {
 public:
  TPlaybackLockScope(IProjectTransportHook& Transport, uint32_t TimeOutMs)
      : FTransport(Transport), FHeld(Transport.EnterCriticalSection_Playback(TimeOutMs)) {}
  ~TPlaybackLockScope() { Release(); }
  TPlaybackLockScope(const TPlaybackLockScope&) = delete;
  TPlaybackLockScope& operator=(const TPlaybackLockScope&) = delete;
  bool Held() const { return FHeld; }
  explicit operator bool() const { return FHeld; }
  void Release() {
    if (FHeld) FTransport.LeaveCriticalSection_Playback();
    FHeld = false;
  }

 private:
  IProjectTransportHook& FTransport;
  bool FHeld;
};

// The transport's device updates off for a scope, back on at its end (or at Release).
class TDeviceUpdatesOffScope {
 public:
  explicit TDeviceUpdatesOffScope(IProjectTransportHook& Transport) : FTransport(&Transport) {
    Transport.SetUpdateDevices(false);
  }
  ~TDeviceUpdatesOffScope() { Release(); }
  TDeviceUpdatesOffScope(const TDeviceUpdatesOffScope&) = delete;
  TDeviceUpdatesOffScope& operator=(const TDeviceUpdatesOffScope&) = delete;
  void Release() {
    if (FTransport) FTransport->SetUpdateDevices(true);
    FTransport = nullptr;
  }

 private:
  IProjectTransportHook* FTransport;
};

// ---- main window, visual engine, renderer, LAN group, device managers --------------------
struct IProjektServicesHook {
  virtual ~IProjektServicesHook() = default;
  virtual bool IsMainThread();
  virtual bool IsMainWindowVisible() { return false; }
  // A remote shutdown or, for a LAN-group client, the end of the session asks to exit.
  virtual bool ForcedExitPending() { return false; }
  // IsModalLoopActive: a modal dialog, popup menu or settings dialog runs.
  virtual bool IsModalLoopActive() { return false; }
  virtual void PushHourglass() {}
  virtual void PopHourglass() {}
  // The Esc key was pressed since the last query (the query forgets it).
  virtual bool EscPressed() { return false; }
  virtual void ReleaseMouseCapture() {}
  virtual bool Action_Modes_AbsoluteConnection() { return false; }
  // The progress dialog of long saves and macro loads (the one progress window).
  virtual void ProgressSetMaxProgress(int64_t /*Value*/) {}
  virtual void ProgressSetProgress(int64_t /*Value*/) {}

  // Tabs of the main window.
  virtual void CloseSheetOfFile(const QString& /*FileName*/) {}
  virtual bool Rename_Sheet(TMehrSpurProjekt* /*Projekt*/, const QString& /*NewName*/) { return true; }
  // Selects the tab of that file; false when there is none.
  virtual bool SelectDatei(const QString& /*FileName*/) { return false; }
  // Opens a tab with loading: the main window creates the document and calls OpenProjekt,
  // closing the tab again when that fails.
  virtual void Sheet_Open(const QString& /*FileName*/) {}
  // TFileNotFoundDLG; false when cancelled, else FileName may have changed.
  virtual bool FileNotFoundDLG(QString& /*FileName*/, bool /*CanCreateFile*/, bool /*SearchTheFile*/) {
    return false;
  }
  virtual void ClearCanceledFilesList() {}
  // The media search paths; empty when not found.
  virtual QString SearchFile(const QString& /*FileName*/, bool /*AllowNETSearch*/) { return QString(); }
  virtual void SearchDUDEVOMode_Disable(bool /*Disable*/) {}
  virtual void SetFirstSearchPath(const QString& /*FileName*/) {}
  virtual bool ImportCX1DiaSchau(TMehrSpurProjekt* /*Projekt*/, const QString& /*SourceFileName*/) {
    return false;
  }

  // Visual engine and renderer.
  // Both reach the visual engine unless the services answer themselves.
  virtual void MakeAScreenShot(const QString& FileName);
  virtual void BeginGlobalFreezeScreenIfEnabled() {}
  // Drives the renderer's idle action until its device is ready (at most 30,000 ms).
  virtual void WaitForRendererDevice(TMehrSpurProjekt* /*Projekt*/) {}
  virtual void AutoAdjustDrawOrderOfSelectedCommands();
  // Audio mixer: a new wave track's address plays.
  virtual void SetMutedForAddress(int32_t /*Address*/, bool /*Muted*/) {}
  // Projector manager: virtual PCOM addresses of older files, 16 to 32 per group.
  virtual void ConvertPCOMAddresses16To32() {}

  // LAN group.
  virtual void Send_CloseProject(const QString& /*FileName*/) {}
  virtual void Request_DevicesONOFFStatus() {}
};
void SetProjektServicesHook(IProjektServicesHook* Hook);
IProjektServicesHook& ProjektServicesHook();

// ---- the visual command classes that older files are converted for ----------------------
struct IProjectVisualCommandsHook {
  virtual ~IProjectVisualCommandsHook() = default;
  // GetImageFile of slot 0 of a load-object command.
  virtual QString LoadObjectImageFile(TCustomCommand* /*Command*/) { return QString(); }
  virtual void SetPreloadTime(TCustomCommand* /*Command*/, int64_t /*PreloadTime*/) {}
  // FModifierImageFile of a modifier load-object command.
  virtual QString ModifierImageFile(TCustomCommand* /*Command*/) { return QString(); }
  // SetParametersStatus against the default set-parameters values.
  virtual bool SetParametersAreDefault(TCustomCommand* /*Command*/) { return true; }
  virtual void SetParametersToDefault(TCustomCommand* /*Command*/) {}
  // FindReferenceLoadObjectCommand(-1, all options off).
  virtual TCustomCommand* FindReferenceLoadObjectCommand(TCustomCommand* /*Command*/) { return nullptr; }
};
void SetProjectVisualCommandsHook(IProjectVisualCommandsHook* Hook);
IProjectVisualCommandsHook& ProjectVisualCommandsHook();

// Installs the project subsystem's own services into the core's hooks (the search paths look
// in the open projects' used files); the program calls it once at start.
void InstallProjectHooks();
void RemoveProjectHooks();
