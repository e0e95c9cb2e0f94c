#pragma once
// TFormMehrspurEditor, the main window, as far as start-up, the main loop and shutdown need it:
// a caption, the transport actions, the information meters and a status bar. It hands its
// messages and idle steps to the main loop of the playback engine, serves as that loop's host
// and as the transport's main window, and runs the ordered shutdown when it closes.
// Main thread only.

#include "main_window/MainWindow_Hooks.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "playback/MehrspurEditor_MainLoop.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "ui/Form_Editor.h"
#include "ui/UIFoundation_Hooks.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

class QComboBox;
class QSystemTrayIcon;
class TFormHintText;
class QAction;
class QHBoxLayout;
class QLineEdit;
class QSplitter;
class QMenu;
class QToolButton;
class TMouseUpDownEdit;
class TActionManager_Main;
class QLabel;
class QTimer;
class TQMTMultiValueInformator;
class TMehrspurEditorProjekte;
class TMehrspurEditorWaveMenus;
class TMehrspurEditorCommandMenus;
class TFormComments;
class TFormExplorer;
class TPowerEventsListener;
class TORV_ThemeManager;
class QMenuBar;
class QVBoxLayout;
class TCustomCommand;
class TCustomCommandEditor;
class TCustomSpurControl;
class TMehrSpurControl;

class TWindowManager;
class TFormMehrspurEditor : public TForm_Editor,
                            public IGMM_MainWindow,
                            public IMehrspurEditorHost,
                            public IUIFoundationHost {
  Q_OBJECT
 public:
  // StartSysInfosThread false keeps the system-information thread away (tests).
  explicit TFormMehrspurEditor(QWidget* AOwner = nullptr, bool StartSysInfosThread = true);
  ~TFormMehrspurEditor() override;

  TMehrspurEditor_MainLoop& MainLoop() { return FMainLoop; }

  // Ends the not-running state; the last step of the start-up.
  void Initialize_AfterStartup() override;
  // Creates the output window "Screen" and hands it to the visual engine.
  void SetOutputForm() override;
  // The output window's periodic step.
  void FormsIdleAction_BeforeMainWindow(int64_t IdleTime) override;
  // Closes without asking (termination request, unattended close).
  void CloseWithoutConfirmation();
  bool FormClose_DONE() const { return FFormClose_DONE; }
  TMehrspurEditorProjekte& Projekte() const { return *FProjekte; }
  // The control-track commander, made with the window and shown on demand.
  TFormComments* FormComments() const { return FFormComments; }

  // ---- project tabs ----
  // F3: the non-native open dialog, then the project list (a new name creates the project).
  void Project_Open();
  void Project_Save();
  // Ctrl+F2: the save dialog, then the project under the new name (undo steps cleared) and saved.
  void Project_SaveAs();
  // Shift+F2.
  void Project_SaveWithUndoReset();
  void Project_Close();
  void Project_CloseAll();
  // A history entry: found, or created when missing.
  void ProjectHistory_Open(const QString& FileName);
  // The transport stops for the close and goes on with the tab that becomes active.
  bool Close_ActiveSheet() override;
  bool Close_AllSheets() override;
  bool Closing_AllSheets() const { return FClosing_AllSheets; }
  void ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) override;
  TActionManager_Main& ActionManager_Main() const { return *FActions; }
  // The popup menus of the wave tracks and their commands.
  TMehrspurEditorWaveMenus* WaveMenus() const { return FWaveMenus; }
  // The popup menus of the other tracks, their commands and headers.
  TMehrspurEditorCommandMenus* CommandMenus() const { return FCommandMenus; }

  // ---- transport controls ----
  // Pauses when stopped, else stops; shares the toggle guard with StartPause.
  void StopPause();
  // 0 normal, 1 loop area, 2 exclude area; the value in force again changes nothing.
  void SetPlayMode(int32_t Mode);
  // 0 none, 1 pages, 2 soft.
  void SetScrollMode(int32_t Mode);
  int32_t PlayMode() const { return FMainLoop.FPlaymode; }
  int32_t ScrollMode() const { return FMainLoop.FScrollMode; }
  // The control track skips its next jump point: 1 on, 0 off, -1 toggled.
  void Playback_Continue(int32_t Mode);
  bool PlaybackContinue() const;
  void Speed_Step(bool Faster, bool Fine);
  void Speed_Set(double Rate);
  void UpdateSpeedDisplay();
  void ChangePlaybackVolume(int32_t Volume);
  int32_t PlaybackVolume() const;
  void Volume_Up();
  void Volume_Down();
  // 100 or more gives 0, else 100.
  void PlaybackVolumeLabel_DoubleClick();
  void UpdatePlaybackVolumeDisplay();
  // The system master volume: by Offset, or to Offset percent with Percent.
  void ChangeApplicationVolume(int32_t Offset, bool Percent);
  void MasterVolume_Up();
  void MasterVolume_Down();
  // 1 on, 0 off, -1 toggled.
  void ApplicationVolumeMute(int32_t Mode);
  // Reads the system master volume and mute again and shows them.
  void AudioMixer_SystemControlChange();
  void RefreshVolumeDisplay() override { AudioMixer_SystemControlChange(); }
  // The render thread's overlay: playback volume, line break, application volume.
  QString GetVolumeOverlayText() const;

  // ---- jumps: each checks the freeze screen first, then moves the transport's play position ----
  void Goto_0();
  // Only with an area (start before end).
  void Goto_Area(bool Start);
  // The next / previous control command from the play position; its jump flags and on-jump
  // command follow. Nothing when there is none or the transport holds the jump for a video end.
  void GotoNextControlCommand(bool Previous) override;
  // The control command with the typed ID nearest to the play position; the typed ID is cleared.
  void Goto_ID();

  // ---- the system and the output ----
  // The system goes to sleep (Suspending) or woke up: logged; after waking an enabled output
  // initialises its renderer again.
  void PowerBroadcast(bool Suspending);
  // "Info-text": the renderer's information overlay on or off (not before the program is ready).
  void Output_ToggleInformations();
  // The screen menu's entries for the output window's tools (reload, cameras, screenshot), made
  // before the menu is built, and its full-screen resolution and antialiasing submenus.
  void CreateOutputToolActions();
  void CreateOutputModeMenus(QMenu* Screen);
  // The idle step's refill of the two submenus: the resolutions after each renderer
  // initialisation, the antialiasing modes also when the wanted mode changed.
  void UpdateOutputModeMenus();
  // The tools enabled with the output, then the submenus.
  void UpdateOutputToolActions();

  // ---- main menu, styles and themes ----
  // A style item asks the main processing step for its style, unless a change runs or the
  // style is the one asked for already.
  void MI_Main_ApplicationStyleClick(QAction* Item);
  void Update_ApplicationStyleMenuChecks();
  // One item per theme of Manager (nullptr: none), then "Edit...".
  void Update_ApplicationThemeSubMenu(const TORV_ThemeManager* Manager);
  void Update_ApplicationThemeMenuChecks();
  bool ActivateStyle(const QString& Name) override;
  void StyleChange_UpdateForms() override;

  // ---- presenter mode: a hand-held remote's keys (ESC, F5, ".", arrows, pages) ----
  bool PresenterMode() const { return FPresenterMode; }
  const QString& ProjectDialogFileName() const { return FProjectDialogFileName; }
  // The macro dialog's file; the application's help file (kept across starts).
  const QString& MacroDialogFileName() const { return FMacroDialogFileName; }
  const QString& HelpFileName() const { return FHelpFileName; }
  void SetPresenterMode(bool Value);
  void SetPresenterModeAlwaysToggleESCF5(bool Value);
  // The remote-command text of a presenter key (Qt::Key_Period, _Left, _Right, _PageUp, _PageDown);
  // empty: the key keeps its own meaning.
  void SetPresenterCommand(int Key, const QString& Command);
  // The project settings dialog on the active timeline's settings; nothing without one.
  void Project_Settings();
  // Shows the explorer window with the file selected.
  void ShowFileInExplorer(const QString& FileName);
  TFormExplorer* FormExplorer() const { return FFormExplorer; }
  bool ExplorerInitialized() const override;
  void Explorer_FinishInitialization() override;
  void FormsIdleAction_AfterMainWindow(int64_t IdleTime) override;
  // A window without an idle step of its own (the Tools and Log windows) gets one after the
  // main window's, from now on; a freed window drops out.
  void JoinIdleChain(TFormORV* Form);
  // A key no control of another program form (not the Screen window) took: that form's menus,
  // then the main window's shortcuts. True when one ran.
  bool OtherFormShortCut(QWidget* Receiver, const QKeyEvent* Key);
  virtual bool TransportPlaying() const;
  // The active tab's project goes to the transport (its locator becomes the play position);
  // without a project tab the transport is unbound.
  void Verbinde() override;
  // Tabs do not change while the transport plays.
  void PageControl_DateienChanging(QObject* Sender, bool& AllowChange) override;
  // The keys, the wheel and the shortcuts of every window of the program, in their order:
  // a typed ID first, then Esc, then the shortcuts (never while AltGr is held).
  bool ApplicationEventsMessage(QObject* Watched, QEvent* Event);
  // The command ID typed with the digit actions; Esc and Delete clear it.
  const QString& TypedID() const { return FTypedID; }
  // The typed command ID, also shown on the output's overlay.
  void SetTypedID(const QString& Value);
  // A file name opens (projects); every other text goes to the remote-command executor.
  void Execute_RemoteCommandString(const QString& Command) override;


  // ---- edit and insert modes (MehrspurEditor_EditModes.cpp) ----
  // The last mode other than SBM_Normal (may be SBM_Locked), offered by the last-mode button.
  TSBMModus Last_SpurBearbeitungsModus = SBM_Normal;
  TInsertValuesMode InsertValuesMode() const { return FInsertValuesMode; }
  void SetInsertValuesMode(TInsertValuesMode Value);
  TInsertValuesInterpolationMode InsertValuesInterpolationMode() const { return FInsertValuesInterpolationMode; }
  // Checks the action of the value (0..5); other values are only stored.
  void SetInsertValuesInterpolationMode(TInsertValuesInterpolationMode Value);
  // A mode action: Mode, or SBM_Normal when it is set already; nothing while locked (or busy
  // with BusyCheck). Holder (may be nullptr) takes Source when the mode was entered or left.
  void ToggleEditMode(TSBMModus Mode, bool BusyCheck, const QString& Source, const QString& Holder);
  void Activate_LastEditMode();
  void Action_ToggleToNextInsertCommandsModeExecute();
  bool Reset_SpurBearbeitungsmodus();
  void Action_ShortCut_Modes_Toggle_InsertValuesModeExecute();
  void Action_Modes_InsertValuesInterpolationModeExecute();
  // Mode -1 steps through the parameters of the current command; 0..4 sets that mode.
  void Toggle_CommandParametersEditMode(int32_t Mode);
  void Toggle_Modes_SingleMode();
  // Holding Alt switches single mode on from the second query, releasing it switches it off.
  bool Action_Modes_SingleMode_Active();
  void TrackModusAnzeige() override;
  // Holder takes Source's image and hint and from now on runs Source.
  void SetLastFunction(const QString& Holder, const QString& Source);
  // The action Holder runs now (nullptr: none).
  QAction* LastFunction(const QString& Holder) const;
  QAction* Action(const QString& Name) const;
  // True while the running action was started by its key.
  bool ExecutingbyShortCut() const;

  // ---- time displays and navigation (MehrspurEditor_Navigation.cpp) ----
  void ChangeZeitAnzeigeFormat();
  void Aktualisiere_ZeitAnzeigen(bool FullUpdate);
  // Anchored at the mouse with AtMouse and the mouse over a track, else at the locator, the
  // selected command or the area; without an anchor the centre stays.
  void Zoom_To(int64_t NewRange, bool AtMouse);
  void Zoom_ToMS(int64_t MS, bool AtMouse);
  void Zoom_In();
  void Zoom_Out();
  void Zoom_Bereich();
  void Zoom_Selected(bool ByAction);
  void Zoom_all();
  void Scroll_Locator();
  void GlobalPosition_Next();
  void GlobalPosition_Prev();
  // Area functions: refused while busy; the area button takes the action afterwards.
  void Area_Function(const QString& Action);
  // Area start or end typed: with Shift the whole area moves.
  void AreaEditChanged(bool Start, const QString& Text, bool Shift);
  // The grid, X-fine and Y-fine panels of the bottom bar: shown while their mode is on, their
  // edits show the transport's values and take typed or dragged ones.
  QWidget* Panel_Grid = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Grid_Offset = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Grid_Length = nullptr;
  QWidget* Panel_XFine = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_XFine = nullptr;
  QWidget* Panel_YFine = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_YFine = nullptr;
  QLabel* Label_YFineDefault = nullptr;
  void ModePanels_IdleStep();
  // The time fields' context menu, prepared for the field it opens on.
  void PopupMenu_CopyAndPaste_AnzeigenPopup(QLineEdit* Edit);
  QMenu* PopupMenu_CopyAndPaste_Anzeigen = nullptr;
  void Grid_Set(int32_t State);  // 0 OFF, 1 show, 2 snap; -1 the next one
  void XFine_Step(int32_t Direction);  // +1, -1, 0 reset
  void YFine_Step(int32_t Direction);
  // The Y-fine edit's text: a finite number >= 0 becomes the multiplier, else it is ignored.
  void YFineEditChanged(const QString& Text);
  // The step factor of the timeline's current command when it is a fade-values command (the
  // step of the value its handle edits), else 1; read under the store's lock, NaN while the
  // store is busy.
  static double ActualCommandYFineFactor(TMehrSpurControl* Timeline);
  // The store's current command changed: the Y-fine label is rebuilt at the next idle step.
  void ActualCommandChanged();

  // ---- command editing (MehrspurEditor_EditActions.cpp) ----
  void Edit_Undo();
  void Edit_Redo();
  void Edit_Cut();
  void Edit_Copy();
  void Edit_Paste();
  void Edit_Delete();
  void Edit_Clearclipboard();
  void Edit_ClearUndoRedo();
  // One of the command selections; Name is its action.
  void Select_Commands(const QString& Name);
  // The macro save dialog, then the selected commands into the chosen file.
  void SaveSelectedAsMacro();
  void Action_EditMode_UnLockExecute();
  void Action_EditMode_LockExecute();
  void Action_EditMode_LockChangingPasswordExecute();
  // Opens the editor of the current command through the dispatch below; nothing while locked.
  void EditActualCommand();
  // The editor for a command (the editor-dispatch table installs one); the neutral one opens the
  // two wave editors and otherwise the base editor.
  using TEditorDispatch = std::function<TCustomCommandEditor*(TCustomCommand*)>;
  void SetEditorDispatch(TEditorDispatch Dispatch) { FEditorDispatch = std::move(Dispatch); }

  // ---- track actions (MehrspurEditor_TrackActions.cpp) ----
  // Kind 0 minimum, 1 standard, 2 big for the selected tracks, or all when none is selected.
  bool ChangeSelectedOrAllTracksHeight(int32_t Kind);
  void TracksToFitPanelsWindow(TCustomSpurControl* Track);
  void Tracks_Select(bool Value);
  int32_t InformationsMode_Headerpanel() const { return FInformationsMode_Headerpanel; }
  int32_t InformationsMode_Track() const { return FInformationsMode_Track; }
  void SetInformationsMode_Headerpanel(int32_t Value);
  void SetInformationsMode_Track(int32_t Value);
  void ToggleInformationsMode_Headerpanel();
  void ToggleInformationsMode_Track();

  // ---- TFormORV ----
  void FormCloseQuery(QObject* Sender, bool& CanClose) override;
  void FormClose(QObject* Sender, TCloseAction& Action) override;
  void FormWillBeClosed() override;
  int QueryEndSession() override;
  int EndSession() override;
  bool WndProc(QEvent* Message) override;

  // ---- IGMM_MainWindow ----
  void UpdateInternalPlaybackPositionsFromGlobalMediaManager() override;
  void DoIdleActionSynchronized() override { FMainLoop.DoIdleActionSynchronized(); }
  QString InfoStr_CPUUsage() override;
  QString InfoStr_HDUsage() override { return QString(); }
  int32_t CPU_Total_Current() override { return 0; }
  bool CloseAccepted() override { return FApplicationShuttingDown; }
  bool AboutBoxIsActuallyShowing() override { return false; }
  void AboutBoxClose() override {}
  int32_t MessageBoxWithTimeOut(const QString& Text, const QString& Caption, int32_t Flags,
                                int32_t TimeOutMS) override;
  void HaltProgram(int32_t ExitCode) override;

  // ---- IMehrspurEditorHost ----
  bool MainWindowVisible() const override { return FVisible.load(); }
  // The visual engine's output as the main loop sees it.
  bool VisualOutputEnabled() const override;
  bool VisualOutputFullScreen() const override;
  void SetVisualOutputFullScreen(bool Value) override;
  bool RendererDeviceReady() const override;
  void ReloadImage(const QString& Key) override;
  bool ApplicationActive() const override;
  void StatusBar_SetTempHint(const QString& PanelText, const QString& Hint) override;
  void TrayIcon_Setup(const QString& Hint) override;
  void TrayIcon_SetVisible(bool Visible) override;
  // The tray icon's click: the Screen when it is in front with the rest hidden, else this window.
  void ActivateMainFormIfAllWindowsHidden();
  void MI_TaskbarIcon_Application_MinimizeClick();
  void PopupMenu_TaskbarIconPopup();
  QMenu* PopupMenu_TaskbarIcon = nullptr;
  QAction* MI_TaskbarIcon_Showmainwindow = nullptr;
  QAction* MI_TaskbarIcon_Hidemainwindow = nullptr;
  bool HintWindowShowsFirstHint() const override;
  // The information box's first line: "Wavemixer: " and the mixer's state; the operator's
  // chosen line stays selected.
  void Update_InfoSections() override;
  QComboBox* ComboBox_Informations = nullptr;
  void HintWindow_SetText(const QString& Text) override;
  // A hint for the status bar and the hint window (shown at once while a mouse button is held,
  // else at the window's next idle step).
  void ShowHintText(const QString& Text);
  TFormHintText* HintWindow() const { return FHintWindow; }
  // A control's hint: to the status bar and the hint window (never a system tooltip).
  bool ApplicationEventsHint(QObject* Watched);
  void ApplyActionStates(const TMehrspurEditorActionStates& States) override;
  void Global_StartPlaying() override;
  void Global_PausePlaying() override;
  void Global_StopPlaying() override;
  void StartPause(int32_t Mode) override;
  void MainWindowInheritedIdleAction(int64_t IdleTime) override {
    TForm_Editor::IdleAction(this, IdleTime);
    UpdateSpeedDisplay();
    UpdatePlaybackVolumeDisplay();
  }
  TQMTMultiValueInformator* InfoMeter(int32_t Index) const override;
  bool InfoToolbarVisible() const override;
  void WindowManager_SaveWindowSettings(int32_t Index) override;
  void WindowManager_RestoreWindowSettings(int32_t Index) override;
  void WindowManager_ArrangeWindows_Dododize() override;
  // The window manager with this window's view of the output, monitors and name prompt.
  TWindowManager& WindowManager();
  bool Activate_AForm(QWidget* Window, bool AllowHide, bool Force);
  // Captions "- " + slot name and the restore actions' enabled states.
  void UpdateWindowManagerSlotActions();
  void CreateWindowManagerActions();
  void CreateScreenActions();
  // The Screen menu's check marks and enabled states follow the output (idle step).
  void UpdateScreenActions();
  bool PrimaryMouseButtonDown() const override;
  bool TimelineActive() const override;
  void Timeline_RefreshLocatorWindow() override;
  void Timeline_SetLocator(int64_t Position) override;
  void Timeline_IdleAction(int64_t IdleTime) override;
  // The wave tracks' header meters of the active timeline (the step calls it every 20 ms).
  void UpdateWavePeakDisplays(bool ShowValues) override;
  // The end of the active timeline's scroll range: playing stops (or loops) there.
  int64_t Timeline_ScrollRangeEnd() const override;
  int64_t Timeline_ViewPosition() const override;
  int64_t Timeline_ViewWidth() const override;
  void Timeline_SetViewPosition(int64_t Position) override;
  int32_t Timeline_EditMode() const override;
  void Timeline_SetEditModeLocked() override;
  int64_t AreaStart() const override;
  int64_t AreaEnd() const override;
  // The control track's commands passed while playing; true when one acted.
  bool ExecControlEventAtPos(int64_t OldLocator, int64_t NewLocator) override;
  // The visual engine freezes its picture over the jump, when that is enabled.
  void CheckForFreezeScreen() override;
  bool ContinuePlayback() const override { return PlaybackContinue(); }
  void SetContinuePlayback(bool Value) override { Playback_Continue(Value ? 1 : 0); }
  bool ProjectHasFile() const override;
  bool ProjectModified() const override;
  bool ProjectHistoryEmpty() const override;

  // ---- IUIFoundationHost ----
  QWidget* MainWindow() const override { return const_cast<TFormMehrspurEditor*>(this); }
  bool ForcedExitPending() const override { return UnattendedClose.load(); }
  bool SessionEnding() const override { return WindowsSessionEnding.load(); }

  QAction* Action_Project_Exit = nullptr;
  QAction* Action_Playback_Start = nullptr;
  QAction* Action_Playback_Pause = nullptr;
  QAction* Action_Playback_Stop = nullptr;
  QAction* Action_Playback_StartPause = nullptr;
  QAction* Action_Project_Openproject = nullptr;
  QAction* Action_Project_Saveproject = nullptr;
  QAction* Action_Project_SaveprojectUndoReset = nullptr;
  QAction* Action_Project_SaveProjectAs = nullptr;
  QAction* Action_Project_ProjectHistory = nullptr;
  QAction* Action_CloseProject = nullptr;
  QAction* Action_Project_CloseAllProjects = nullptr;
  QAction* Action_Project_UpdateFiles = nullptr;
  QAction* Action_Mode_Presenter = nullptr;
  // Checked: files are taken by the basic file drop only (every drop target registers again).
  QAction* Action_DragDrop_WM_DropFiles_Enabled = nullptr;
  QAction* Action_Mode_PresenterModeAlwaysToggleESCF5 = nullptr;
  QMenuBar* MainMenu = nullptr;
  QMenu* MI_Main_ApplicationTheme = nullptr;
  QMenu* MI_Main_ApplicationStyle = nullptr;
  QAction* Action_lumaVISO_Informations = nullptr;
  QAction* Action_lumaVISO_Toggle_BlackScreen = nullptr;
  QAction* Action_lumaVISO_Refresh = nullptr;
  QAction* Action_lumaVISO_CameraToInitialPosition = nullptr;
  QAction* Action_lumaVISO_CameraToShowPosition = nullptr;
  QAction* Action_lumaVISO_EnableAllCameras = nullptr;
  QAction* Action_lumaVISO_Screenshot = nullptr;
  // Checked while only the output window shows; the windows it hid come back when it is left.
  QAction* Action_ScreenOnly = nullptr;
  void Action_ScreenOnlyExecute();
  void Action_ScreenOnlyUpdate();
  // Also the output window's popup of full-screen resolutions.
  QMenu* PopupMenu_lumaVISO_FullscreenResolutions = nullptr;
  QAction* Action_lumaVISO_FullscreenResolution = nullptr;
  QMenu* MI_lumaVISO_AntiAliasingModes = nullptr;
  QAction* Action_Goto_0 = nullptr;
  QAction* Action_Goto_AreaStart = nullptr;
  QAction* Action_Goto_AreaEnd = nullptr;
  QAction* Action_Goto_ID = nullptr;
  QAction* Action_Goto_PrevControlCommand = nullptr;
  QAction* Action_Goto_NextControlCommand = nullptr;
  QAction* Action_Playback_StopPause = nullptr;
  QAction* Action_Playback_Playmode = nullptr;
  QAction* Action_Playback_Scrollmode = nullptr;
  QAction* Action_PlaybackVolumeUP = nullptr;
  QAction* Action_PlaybackVolumeDOWN = nullptr;
  QAction* Action_ApplicationVolumeUp = nullptr;
  QAction* Action_ApplicationVolumeDown = nullptr;
  QAction* Action_ApplicationVolumeMuteTOGGLE = nullptr;
  QLineEdit* MouseUpDownEdit_ZeitAnzeige = nullptr;
  QLineEdit* Edit_Anzeige_AreaStart = nullptr;
  QLineEdit* Edit_Anzeige_AreaEnd = nullptr;
  // The bottom bar: the time fields' panel and, right of the splitter's handle, the mode panels.
  QWidget* Panel_LocatorAndAreaInfo = nullptr;
  QSplitter* Splitter_Unten = nullptr;
  static constexpr int32_t kBottomSplitterHandleWidth = 6;
  // The tool panels a click on their caption rolls up (the caption button checked: rolled up).
  struct TRollUpPanel {
    QWidget* Panel;
    QToolButton* RollUp;
  };
  QList<TRollUpPanel> FRollUpPanels;
  // Each roll-up panel's state, then rolled down, its left and width (at closing).
  void SaveRollUpPanels();
  // The saved width of the time fields' panel, applied once the window has its size (-1: none).
  int32_t FLocatorPanelWidthToRestore = -1;
  // First lines of the area fields' hints; the area's length follows.
  QString Edit_Anzeige_AreaStart_BaseHint = QStringLiteral("Start of the marked area");
  QString Edit_Anzeige_AreaEnd_BaseHint = QStringLiteral("End of the marked area");
  QLabel* Label_Speed = nullptr;
  QLabel* Label_PlaybackVolume = nullptr;
  QLabel* Label_MasterVolInfo = nullptr;
  QMenu* PopupMenu_PageControl_Dateien = nullptr;
  // The drop-downs of the Edit panel's insert, select, group and edit-mode buttons.
  QMenu* PopupMenu_Edit_InsertCommandsFunctions = nullptr;
  QMenu* PopupMenu_Edit_SelectCommandsFunctions = nullptr;
  QMenu* PopupMenu_Edit_GroupCommandsFunctions = nullptr;
  QMenu* PopupMenu_EditModes = nullptr;
  QToolButton* scButton_Modes_ActualEditMode = nullptr;
  QMenu* MI_PCD_ReOpenProject = nullptr;
  QMenu* PopupMenu_ProjectHistory = nullptr;
  // The Save button's drop-down: the three saves, then the exports.
  QMenu* PopupMenu_Project_SaveAs = nullptr;
  QAction* Action_Project_ProjectSettings = nullptr;
  QAction* Action_Tracks_AddRemoveTracks = nullptr;
  QAction* Action_Project_ShowProjectInExplorer = nullptr;
  QWidget* TabSheet_NoProjectLoaded = nullptr;
  QLabel* Label_VersionInfo = nullptr;
  // The "Screen" tool panel: fade times (ms) of the black and the freeze screen, the camera
  // button with its menu, and the actual camera's address. Each edit's "Tag" property holds
  // the value the idle step showed last (-1: show the value in force again).
  QWidget* scExPanel_Screen = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_BlackScreen_FadeTime = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_FreezeScreen_FadeTime = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Screen_ActualCamera = nullptr;
  QToolButton* scButton_Screen_UserControlledCamera = nullptr;
  QToolButton* scButton_Screen_Fullscreen = nullptr;
  QMenu* PopupMenu_Screen_Cameras = nullptr;
  // The camera edit's text changed (acts only while it has the focus).
  void MouseUpDownEdit_Screen_ActualCameraChange();
  // Rebuilds the cameras menu: the camera actions, then the free and the synchronised devices.
  void PopupMenu_Screen_CamerasPopup();
  // "  Dev[n]...": camera n becomes the actual one.
  void CameraSelectClick(QAction* Item);
  // The Screen menu's warp "Preset": one checkable item per available warp name, the one in
  // use checked; rebuilt by the idle step when the warp manager's names changed.
  QMenu* MI_lumaVISO_GlobalWarp_Warpselect = nullptr;
  QMenu* MI_lumaVISO_Multihead_Presets = nullptr;
  void AddWarpPresetSubMenuItems(QMenu* BaseItem);
  void WarpPresetSubMenuClick(QAction* Item);
  // The multi-head presets, the current one checked; a click makes it current.
  void AddMultiheadPresetSubMenuItems(QMenu* BaseItem);
  // Brings the media data of the selected (else all) load-object commands up to date and tells
  // how many stream configurations changed.
  void Action_EditMode_Function_CheckFiltergraphsExecute();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  // The handlers of the editing actions, after the menu table made them.
  void InstallEditModeActions();
  void InstallNavigationActions();
  void InstallEditActions();
  void InstallTrackActions();
  // Gives the table's action Name its handler and enables it.
  void SetActionHandler(const QString& Name, std::function<void()> Handler);
  TMehrSpurControl* ActiveTimeline() const;
  // Cut (true) or copy with the load-object command's automatically selected commands.
  void CutOrCopy(bool Cut);
  void UndoRedo(bool Redo);
  void ApplicationEventsIdle_MainthreadOnly();
  void ApplicationFormClose();
  void RebuildProjectHistoryMenus();
  void CreateTransportControls(QHBoxLayout* Toolbar);
  void CreateScreenControls(QHBoxLayout* Toolbar);
  void CreateCodecScanAction();
  // Puts the Screen menu's entries in the operator's order, with its brightness and camera
  // submenus; entries it does not know follow at the end.
  void ArrangeScreenMenu(QMenu* Screen);
  void CreateMainMenu(QVBoxLayout* Layout);
  void LocatorAnzeige(int64_t Position);
  void AreaAnzeige(int64_t Start, int64_t Stop);
  // A screen came, went or changed its size: the window arrangement is restored.
  void DisplayChangeEvent();
  // Freeze screen check, then the jump.
  void JumpTo(int64_t Position);
  // The timeline's locator moved by the mouse; Held while the button still holds it.
  void LocatorMovedByMouse(int64_t Position, bool Held);
  // After a jump to a control command: its flags and on-jump command.
  void JumpToControlCommand(int64_t Target);
  // True when a presenter key was run.
  bool PresenterKey(int Key);

  struct TPresenterKey {
    int Key;
    QString Setting;
    QAction* Fallback;
    QString Command;
  };
  std::array<TPresenterKey, 5> FPresenterKeys;
  std::array<QAction*, 3> FPlayModeActions{};
  std::array<QAction*, 3> FScrollModeActions{};
  int32_t FPlaymodeTag = -1;
  // The renderer's initialisation count and (wanted antialiasing mode + 1) x that count the
  // two submenus were last built for.
  int32_t FFullscreenMenuTag = -1;
  // The initialisation count and wanted mode the antialiasing submenu was built for.
  std::pair<int32_t, int32_t> FAntiAliasingMenuTag{-1, -1};
  int64_t FSpeedTag = std::numeric_limits<int64_t>::min();
  int32_t FShownPlaybackVolume = 999999;
  // Guards the two volume texts the render thread reads.
  mutable std::mutex FCurrentInformationsStr_CS;
  QString FCurrentPlaybackVolumeString;
  QString FCurrentApplicationVolumeInfoStr;
  uint32_t SysVol = 49152;
  bool SysMute = false;
  int32_t FCurrentApplicationVolumePercent = 0;
  bool FSystemControlChangeRekursion = false;
  // The open dialog's file name (its folder and the name it offers).
  QString FProjectDialogFileName;
  QString FMacroDialogFileName;
  QString FHelpFileName;
  bool FPresenterMode = false;
  bool FPresenterModeAlwaysToggleESCF5 = false;
  bool FClosing_AllSheets = false;
  bool FApplicationActiveLogged = false;
  std::unique_ptr<TActionManager_Main> FActions;
  QToolButton* FOpenButton = nullptr;
  QToolButton* FSaveButton = nullptr;

  TMehrspurEditor_MainLoop FMainLoop;
  std::unique_ptr<TMehrspurEditorProjekte> FProjekte;
  TFormComments* FFormComments = nullptr;
  TMehrspurEditorWaveMenus* FWaveMenus = nullptr;
  TMehrspurEditorCommandMenus* FCommandMenus = nullptr;
  TFormExplorer* FFormExplorer = nullptr;
  TFormHintText* FHintWindow = nullptr;
  QSystemTrayIcon* TrayIcon1 = nullptr;
  bool FTrayUnavailableLogged = false;
  int FMixerInfoLine = -1;
  QPointer<QLineEdit> FCopyAndPasteEdit;  // the field the time fields' menu opened on
  // A time field's new text: the area fields set the area, the locator field jumps (pausing).
  void AreaEditCommitted(QLineEdit* Edit);
  void CreateModePanels(QHBoxLayout* Bar);
  // The Edit and View tool panels in the upper strip; after the main menu (their drop-downs
  // copy its submenus).
  void CreateEditAndViewPanels();
  // The Edit, Modes and Tracks menus' submenus, made from their flat lists.
  void ArrangeMenuSubmenus();
  void SetModeHints();
  // True when Edit is one of the panels' edits (its value then went to the transport).
  bool ModeEditCommitted(QLineEdit* Edit);
  // The values the panels' edits show (+infinity or -1: shown again at the next step).
  double MouseUpDownEdit_Grid_Offset_Tag = -1;
  double MouseUpDownEdit_Grid_Length_Tag = -1;
  double MouseUpDownEdit_XFine_Tag = -1;
  double MouseUpDownEdit_YFine_Tag = std::numeric_limits<double>::infinity();
  static constexpr int64_t kInfoLineRefreshMs = 1000;
  int64_t FMixerInfoRefreshed = 0;  // program clock, ms
  int FInfoLineSelected = -1;
  bool FActivateMainFormRekursion = false;
  void CreateTrayMenu();
  QLabel* FStatusPanel0 = nullptr;
  QWidget* scExPanel_SysInfos = nullptr;
  TQMTMultiValueInformator* QMTMultiValueInformator_IDLE = nullptr;
  TQMTMultiValueInformator* QMTMultiValueInformator_GPU = nullptr;
  TQMTMultiValueInformator* QMTMultiValueInformator_CPU = nullptr;
  QTimer* FIdleTimer = nullptr;
  TPowerEventsListener* FPowerEvents = nullptr;
  std::atomic<bool> FVisible{false};
  bool FEngineInitialized = false;
  bool FApplicationShuttingDown = false;
  bool FScanFiltergraphsRekursion = false;
  bool FCloseWithoutConfirmation = false;
  bool FDocumentsCloseQueried = false;
  QList<QPointer<TFormORV>> FIdleChainForms;
  bool FCloseQueryRunning = false;
  bool FFormClose_DONE = false;
  bool FShownLogged = false;
  bool FAltGrDown = false;
  QString FTypedID;
  QList<QPointer<QWidget>> FHiddenForScreenOnly;
  bool FScreenOnlyMode = false;
  int32_t FLastKeyCode = -1;
  // The Qt key whose shortcut is being looked for or run, until it is released; 0: none.
  int32_t FShortcutKeyDown = 0;
  // Program-clock ms of the last accepted start/pause toggle.
  int64_t FLastToggleTime = std::numeric_limits<int64_t>::min() / 2;
  QObject* FApplicationEvents = nullptr;
  Qt::KeyboardModifiers FShortcutModifiers;
  TInsertValuesMode FInsertValuesMode = ivDefault;
  TInsertValuesInterpolationMode FInsertValuesInterpolationMode = iviPrevCommand;
  bool Shift_SingleMode_Active = false;
  bool GlobalPositionPrevNext_Rekursion = false;
  bool FFastBackward = false;
  int64_t NextGlobalPositionPrevNext = std::numeric_limits<int64_t>::min() / 2;
  // Program-clock ms of the last jump to the locator dragged with the mouse.
  int64_t FLastMouseLocatorJump = std::numeric_limits<int64_t>::min() / 2;
  bool FMouseLocatorJumpPending = false;
  bool FZoomToRekursion = false;
  int64_t ActualPlayPosition = 0;
  int64_t oldPlayposition = 0;
  int32_t FInformationsMode_Headerpanel = 0;
  int32_t FInformationsMode_Track = 1;
  TEditorDispatch FEditorDispatch;
  std::unique_ptr<TCustomCommandEditor> FBaseCommandEditor;
};

// The visual engine's actual camera follows the user's keys and mouse instead of the project.
bool ActualCameraIsFree();

// The main window while it exists; nullptr before and after.
TFormMehrspurEditor* FormMehrspurEditor();
