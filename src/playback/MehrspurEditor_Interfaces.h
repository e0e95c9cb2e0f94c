#pragma once
// What the main-loop step, the main window's idle step, its message handling and the log
// callback need of the main window and of the subsystems above the transport. The main window
// implements IMehrspurEditorHost and installs it; every answer has a neutral default, so a
// missing window, timeline or renderer reads as "absent". Tests install fakes.
//
// The transport is reached through IMainLoopTransport, which forwards to GlobalMediaManager
// unless a test installs its own.

#include "playback/GlobalMedia_Manager_Types.h"
#include "project/CommandList_Manager_StoreHooks.h"  // TSBMModus

#include <QString>

#include <atomic>
#include <cstdint>

class QObject;
class TQMTMultiValueInformator;
class TGlobalMediaManager;

// ---- process-wide state of the main loop (main thread unless stated) ----

// The program-clock ms at the start of the current step, and of the step before.
extern int64_t IdleStepTime;
extern int64_t IdleStepTime_Previous;
// Sum of the positive differences between consecutive step times.
extern uint64_t SoftwareRunningTimeMS;
// Set while a step, or the main window's idle step, runs; a step that finds one set does nothing.
extern bool InMainLoopStep;
extern bool InMainWindowIdleAction;
// Set by the main window while it opens a project tab.
extern bool ProjectOpening;
// 0 idle, 1 save pending, 2 restore pending, 3 just arranged, 4 blocked.
extern std::atomic<int32_t> WindowManagerState;
// The session is ending: nothing more is forwarded to the main window.
extern std::atomic<bool> WindowsSessionEnding;
// The main window closes itself on its next idle event.
extern std::atomic<bool> WindowsSessionExitConfirmed;
// Message boxes time out at once and the close query does not ask.
extern std::atomic<bool> UnattendedClose;

// ---- the transport as the main loop sees it ----

struct IMainLoopTransport {
  virtual ~IMainLoopTransport() = default;
  virtual int64_t GetPlayPosition() = 0;
  virtual void SetPlayPosition(int64_t Position) = 0;
  virtual double GetPlaybackRate() const = 0;
  virtual TMediaStatus Status() const = 0;
  virtual void SetStatus(TMediaStatus Value) = 0;
  virtual int64_t NextStartPlaybackTime() const = 0;
  virtual bool CheckExec_OnGotoFrom_SyncToVideoEnd(int64_t OldLocator, int64_t NewLocator) = 0;
  virtual bool TimeCodeReadingActive() const = 0;
  virtual void IdleAction(QObject* Sender, int64_t IdleTime) = 0;
  virtual void IdleActionDone() = 0;
  virtual bool HasFinished_Initialization() const = 0;
  virtual bool ThreadRunning() const = 0;
  virtual bool IsBusyLoadingOrSaving() const = 0;
  virtual QString MSToTimeStr(int64_t MS) const = 0;
  virtual TEditParametersMode EditParametersMode() const = 0;
};
// nullptr: the adapter over GlobalMediaManager (itself nullptr while no transport exists).
void SetMainLoopTransportHook(IMainLoopTransport* Hook);
IMainLoopTransport* MainLoopTransport();

// ---- the remote-command executor ----

// TQMT_RemoteCommands_Manager.ExecuteCommand, for the entries of the registry queue.
struct IRemoteCommandsExecutor {
  virtual ~IRemoteCommandsExecutor() = default;
  virtual void ExecuteCommand(const QString& Command) = 0;
  virtual void IdleAction(int64_t /*IdleTime*/) {}
};
// nullptr: a stand-in that logs each entry and runs nothing.
void SetRemoteCommandsExecutorHook(IRemoteCommandsExecutor* Hook);
IRemoteCommandsExecutor* RemoteCommandsExecutor();

// ---- the action states the idle step computes ----

// The main window applies these to its actions, menus and buttons.
struct TMehrspurEditorActionStates {
  // derived flags
  bool ProjectOpen = false;
  bool Editable = false;
  bool AreaPresent = false;
  bool SelectionPresent = false;
  // project menu
  bool Project_OpenNew = false;
  bool Project_History = false;
  bool Project_Save = false;
  bool Project_SaveAs = false;
  bool Project_Close = false;
  bool Project_CloseAll = false;
  bool Project_Export = false;
  bool Project_Settings = false;
  bool GlobalSettings = true;
  bool ClearClipboard = false;
  // playback
  bool Playback = false;
  bool Playback_StopChecked = false;
  bool Playback_PauseChecked = false;
  bool Playback_StartChecked = false;
  bool Playback_ContinueChecked = false;
  int32_t PlayModeChecked = 0;    // FPlaymode
  int32_t ScrollModeChecked = 0;  // FScrollMode
  // edit
  bool Undo = false;
  bool Redo = false;
  QString UndoHint;
  QString RedoHint;
  bool Group = false;
  bool Group_Checked = false;
  bool Cut_Copy_Delete = false;
  bool Paste = false;
  bool StretchSelected = false;
  bool InsertAndSelect = false;
  // modes
  bool Modes_CurrentEditMode = false;
  bool Modes_CurrentEditModeChecked = false;
  bool Modes_EditParameters = false;
  bool Modes_Grid = false;
  bool Modes_SingleSnapFine = false;
  // view, tracks and area
  bool View_ZoomScroll = false;
  bool View_Area = false;
  bool View_ShowSelected = false;
  bool TracksAndArea = false;
  // visual output and multi-head
  bool Output_OnOffChecked = false;
  bool Output_Actions = false;
  bool Multihead = false;
  QString MultiheadCaption;
};

// ---- the main window and its neighbours ----

class IMehrspurEditorHost {
 public:
  virtual ~IMehrspurEditorHost() = default;

  // -- the window itself (any thread may ask whether it is visible) --
  virtual bool MainWindowVisible() const { return false; }
  virtual bool ApplicationActive() const { return false; }
  virtual bool PrimaryMouseButtonDown() const { return false; }
  // The log callback's temporary hint, shown in the status bar's first panel.
  virtual void StatusBar_SetTempHint(const QString& /*PanelText*/, const QString& /*Hint*/) {}
  virtual bool AboutBoxExists() const { return false; }
  virtual void AboutBox_UpdateHintText(const QString& /*Text*/) {}
  virtual bool HintWindowShowsFirstHint() const { return false; }
  virtual void HintWindow_SetText(const QString& /*Text*/) {}
  virtual bool ExplorerInitialized() const { return true; }
  virtual void Explorer_FinishInitialization() {}
  virtual bool VisualEngineStarted() const { return true; }
  // One entry of the hand-over queue; the default hands it to the remote-command executor.
  virtual void Execute_RemoteCommandString(const QString& Command);

  // -- visual style change --
  virtual bool ActivateStyle(const QString& /*Name*/) { return false; }
  virtual void StyleChange_PrepareForms() {}
  virtual void StyleChange_UpdateForms() {}
  virtual void StyleChange_RestoreForms() {}
  virtual void Renderer_ReInitializeAfterStyleChange(const QString& /*Reason*/) {}

  // -- the active timeline --
  virtual bool TimelineActive() const { return false; }
  virtual void Timeline_RefreshLocatorWindow() {}
  virtual void Timeline_SetLocator(int64_t /*Position*/) {}
  virtual void Timeline_IdleAction(int64_t /*IdleTime*/) {}
  virtual int64_t Timeline_ScrollRangeEnd() const { return 0; }
  virtual int64_t Timeline_ViewPosition() const { return 0; }
  virtual int64_t Timeline_ViewWidth() const { return 0; }
  virtual void Timeline_SetViewPosition(int64_t /*Position*/) {}
  virtual int32_t Timeline_EditMode() const { return SBM_Normal; }
  virtual void Timeline_SetEditModeLocked() {}  // SBM_Locked, no password
  virtual void TrackModusAnzeige() {}
  virtual void UpdateWavePeakDisplays(bool /*ShowValues*/) {}

  // -- the active project's state tags --
  virtual bool ProjectHasFile() const { return false; }
  virtual bool ProjectAntialiasingControlled() const { return false; }  // FAntialiasingProjectControlled
  virtual QString AudioMixer_OutputFormatDescription() const { return QString(); }
  virtual bool ProjectFileReadOnly() const { return false; }
  virtual bool ProjectModified() const { return false; }

  // -- project state for the idle step --
  virtual bool ProjectHistoryEmpty() const { return true; }
  virtual int64_t AreaStart() const { return 0; }
  virtual int64_t AreaEnd() const { return 0; }
  virtual bool SelectionPresent() const { return false; }
  virtual bool CanGroup() const { return false; }
  virtual bool CanUngroup() const { return false; }
  virtual bool CanCopy() const { return false; }
  virtual bool CanPaste() const { return false; }
  virtual bool ClipboardHasCommands() const { return false; }
  virtual int32_t UndoManagerChangedTag() const { return 0; }
  virtual bool UndoManager_CanUndo() const { return false; }
  virtual bool UndoManager_CanRedo() const { return false; }
  virtual int32_t UndoManager_UndoSteps() const { return 0; }
  virtual int32_t UndoManager_RedoSteps() const { return 0; }
  virtual void ApplyActionStates(const TMehrspurEditorActionStates& /*States*/) {}
  virtual void TrayIcon_Setup(const QString& /*Hint*/) {}
  virtual void TrayIcon_SetVisible(bool /*Visible*/) {}
  virtual void ReleaseFocusIfNeeded() {}
  virtual void Update_InfoSections() {}

  // -- playback through the user interface and the control track --
  virtual bool ExecControlEventAtPos(int64_t /*OldLocator*/, int64_t /*NewLocator*/) { return false; }
  virtual bool ContinuePlayback() const { return false; }
  virtual void SetContinuePlayback(bool /*Value*/) {}
  virtual void CheckForFreezeScreen() {}
  virtual void Global_StartPlaying() {}
  virtual void Global_PausePlaying() {}
  virtual void Global_StopPlaying() {}
  virtual void StartPause(int32_t /*Mode*/) {}  // 0 toggle, 1 start, 2 pause
  virtual void GotoNextControlCommand(bool /*Previous*/) {}
  virtual void AudioMixer_SystemControlChange() {}

  // -- visual output and renderer --
  virtual bool VisualOutputEnabled() const { return false; }
  virtual bool VisualOutputFullScreen() const { return false; }
  virtual void SetVisualOutputFullScreen(bool /*Value*/) {}
  virtual bool RendererDeviceReady() const { return false; }
  virtual bool RendererFrameSteppingRequested() const { return false; }
  virtual bool RendererAnyObjectLoadingOrBusy() const { return false; }
  virtual void Renderer_DelayInitialization(int64_t /*MS*/) {}
  virtual bool MultiheadRenderedInLANServerMode() const { return false; }

  // -- the other windows' idle steps, in the order of the chain --
  virtual void FormsIdleAction_BeforeMainWindow(int64_t /*IdleTime*/) {}
  virtual void FormsIdleAction_AfterMainWindow(int64_t /*IdleTime*/) {}
  virtual void ChannelsIdleAction(int64_t /*IdleTime*/) {}
  virtual void MainWindowInheritedIdleAction(int64_t /*IdleTime*/) {}
  virtual void ProgressDialogIdleAction() {}

  // -- the 200 ms block --
  virtual void RefreshVolumeDisplay() {}
  virtual void ReloadImage(const QString& /*Key*/) {}
  virtual void WindowManager_SaveWindowSettings(int32_t /*Index*/) {}
  virtual void WindowManager_RestoreWindowSettings(int32_t /*Index*/) {}
  virtual void WindowManager_ArrangeWindows_Dododize() {}
  // The UPS (0), FPS (1) and CPU (2) meter panels; nullptr when absent.
  virtual TQMTMultiValueInformator* InfoMeter(int32_t /*Index*/) const { return nullptr; }
  virtual bool InfoToolbarVisible() const { return false; }
  virtual void ReAlignPendingPanel() {}

  // -- start-up --
  virtual void SetOutputForm() {}
  virtual void Initialize_AfterStartup() {}
};

// Installed by the main window while it exists; nullptr: the neutral host.
void SetMehrspurEditorHost(IMehrspurEditorHost* Host);
IMehrspurEditorHost& MehrspurEditorHost();
bool MehrspurEditorHostInstalled();
