// What the main window answers the core, the transport and the timeline: the active timeline's
// view and area, the explorer, the idle chain, the transport actions, the status and info lines.

#include "main_window/Form_MehrspurEditor.h"

#include "audio/WaveMixer.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Window.h"
#include "explorer/Form_Explorer.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_HintText.h"
#include "main_window/MainWindow_CoreHooks.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MainWindow_WindowManager.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/MehrspurEditor_MainMenus.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "main_window/MehrspurEditor_WaveMenus.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "playback/Sys_Infos_Thread.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"
#include "ui/QMT_ValueInformator.h"
#include "ui/ScrollZoomBereichBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <utility>

void TFormMehrspurEditor::Execute_RemoteCommandString(const QString& Command) {
  // A command that opens a remote file is used up here; every other one goes on to the general
  // command handling of the base.
  if (FProjekte->OpenRemoteFile(Command)) return;
  IMehrspurEditorHost::Execute_RemoteCommandString(Command);
}

bool TFormMehrspurEditor::TimelineActive() const { return FProjekte->AssignedMehrSpurControl() != nullptr; }
void TFormMehrspurEditor::Timeline_SetLocator(int64_t Position) { FProjekte->Timeline_SetLocator(Position); }
void TFormMehrspurEditor::Timeline_IdleAction(int64_t IdleTime) { FProjekte->Timeline_IdleAction(IdleTime); }
void TFormMehrspurEditor::UpdateWavePeakDisplays(bool ShowValues) {
  // No active project tab means no assigned timeline. The methods below follow the same pattern:
  // without one, setters do nothing and getters return a neutral value.
  if (TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl()) {
    WaveTracks_FeedMainMeters(t, GlobalWaveMixer(), ShowValues);
    WaveTracks_FeedPeakViewers(t, GlobalWaveMixer(), ShowValues);
  }
}
bool TFormMehrspurEditor::PrimaryMouseButtonDown() const {
  return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}
void TFormMehrspurEditor::Timeline_RefreshLocatorWindow() {
  if (TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl()) t->UpdateLocatorWindow(0);
}
int64_t TFormMehrspurEditor::Timeline_ScrollRangeEnd() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  // 0 stands for "no timeline" here as well as for a real zero, so a caller that must tell them
  // apart asks TimelineActive first.
  return t ? t->FScrollBar->Max() : 0;
}
int64_t TFormMehrspurEditor::Timeline_ViewPosition() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  return t ? t->Position() : 0;
}
int64_t TFormMehrspurEditor::Timeline_ViewWidth() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  return t ? t->Bereich() : 0;
}
void TFormMehrspurEditor::Timeline_SetViewPosition(int64_t Position) {
  if (TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl()) t->SetPosition(Position);
}
int32_t TFormMehrspurEditor::Timeline_EditMode() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  // Without a timeline the mode reads as normal, never as locked.
  return t ? int32_t(t->SpurBearbeitungsModus()) : int32_t(SBM_Normal);
}
void TFormMehrspurEditor::Timeline_SetEditModeLocked() {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  if (!t || t->SpurBearbeitungsModus() == SBM_Locked) return;
  // No password question: the lock marker makes the timeline lock silently.
  if (TMehrSpurProjekt* doc = FProjekte->ActiveProjekt()) doc->EnableEditPassword = EnableEditPasswordLockMarker;
  // The marker has to be written before this call, since the timeline's change of mode is where
  // the password question would come up.
  t->SetSpurBearbeitungsModus(SBM_Locked);
}
int64_t TFormMehrspurEditor::AreaStart() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  return t ? t->AreaStart() : 0;
}
int64_t TFormMehrspurEditor::AreaEnd() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  // Without a timeline both ends read 0, which amounts to an empty area.
  return t ? t->AreaStop() : 0;
}
// Goes by the active timeline alone and does not look at the file name.
bool TFormMehrspurEditor::ProjectHasFile() const { return TimelineActive(); }
bool TFormMehrspurEditor::ProjectModified() const { return FProjekte->ActiveProjektModified(); }
void TFormMehrspurEditor::ShowFileInExplorer(const QString& FileName) {
  if (!FFormExplorer || FileName.isEmpty()) return;
  FFormExplorer->show();
  // show() does not bring a window forward that is already visible, so raise() follows it.
  FFormExplorer->raise();
  FFormExplorer->OpenLocation(FileName);
}

// A missing explorer counts as initialized, so nobody waits for a form that does not exist.
bool TFormMehrspurEditor::ExplorerInitialized() const { return !FFormExplorer || FFormExplorer->Initialized(); }

void TFormMehrspurEditor::Explorer_FinishInitialization() {
  if (FFormExplorer) FFormExplorer->FinishInitialization();
}

void TFormMehrspurEditor::FormsIdleAction_AfterMainWindow(int64_t IdleTime) {
  if (FHintWindow) FHintWindow->IdleAction(FHintWindow, IdleTime);
  ModePanels_IdleStep();
  if (FFormExplorer) FFormExplorer->IdleAction(FFormExplorer, IdleTime);
  if (TFormWaveEditor* wave = FormWaveEditor()) wave->IdleAction(wave, IdleTime);
  SettingsDialogs_IdleAction(IdleTime);
  // The open command editor refreshes and transfers its edits (auto-update) in its idle step.
  if (TForm_CustomCommandEditor* editor = CustomCommandEditor_ActiveForm()) editor->IdleAction(editor, IdleTime);
  // The list holds guarded pointers: one becomes null when its form is destroyed, and the test
  // skips it.
  for (const QPointer<TFormORV>& form : FIdleChainForms)
    if (form) form->IdleAction(form, IdleTime);
}

void TFormMehrspurEditor::JoinIdleChain(TFormORV* Form) {
  // A form joins once however often it asks; a second entry would run its idle step twice per
  // pass.
  if (Form && !FIdleChainForms.contains(Form)) FIdleChainForms.append(Form);
}

void TFormMehrspurEditor::ApplicationEventsIdle_MainthreadOnly() {
  // exchange() takes the request as it reads it, so it is acted on once. It runs before the
  // shutdown test, which means that a request arriving during a shutdown is consumed without
  // effect. After close() the main loop's idle step is left out for this pass.
  if (WindowsSessionExitConfirmed.exchange(false) && !FApplicationShuttingDown) {
    FCloseWithoutConfirmation = true;
    close();
    return;
  }
  // A controller's exit: nobody at this computer is asked to confirm it; the forced one also
  // answers every project's question without saving.
  if (ExitProgramRequested.exchange(false) && !FApplicationShuttingDown) {
    // Both flags must be set before close(), because Qt delivers the close event within that call
    // and the questions would be asked there.
    if (ForcedExitWithoutDialogs.load()) UnattendedClose = true;
    FCloseWithoutConfirmation = true;
    close();
    return;
  }
  bool done = false;
  FMainLoop.ApplicationEventsIdle(this, done);
}

namespace {
// A time being typed into a field is not overwritten before it is confirmed; the caret keeps its
// digit.
void ShowTime(QLineEdit* Field, const QString& Text) {
  // The cast is unchecked: only fields that really are TMouseUpDownEdit may be passed.
  auto* e = static_cast<TMouseUpDownEdit*>(Field);
  // Both conditions are needed. A field that merely has the focus keeps following the position,
  // and typed text no longer holds the display back once the focus has moved on.
  if (e->hasFocus() && e->ContentsChanged) return;
  e->SetText(Text);
}
}  // namespace

void TFormMehrspurEditor::LocatorAnzeige(int64_t Position) {
  // The transport turns the position into text, so without one the field keeps what it shows.
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) ShowTime(MouseUpDownEdit_ZeitAnzeige, gmm->PositionToTimeStr(Position, false));
}

void TFormMehrspurEditor::AreaAnzeige(int64_t Start, int64_t Stop) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  ShowTime(Edit_Anzeige_AreaStart, gmm->PositionToTimeStr(Start, false));
  ShowTime(Edit_Anzeige_AreaEnd, gmm->PositionToTimeStr(Stop, false));
  // The length is the difference of the two ends: an area from 2000 to 5000 shows the time text
  // for 3000.
  const QString length = QStringLiteral("\r\nArea-Length: ") + gmm->PositionToTimeStr(Stop - Start, false);
  // Built from the base hint each time; appending to the current tooltip would add one more length
  // line with every update.
  Edit_Anzeige_AreaStart->setToolTip(Edit_Anzeige_AreaStart_BaseHint + length);
  Edit_Anzeige_AreaEnd->setToolTip(Edit_Anzeige_AreaEnd_BaseHint + length);
}

void TFormMehrspurEditor::PowerBroadcast(bool Suspending) {
  // logind asks no question before sleeping, so there is no query to refuse: both are logged.
  if (Suspending) {
    MultitrackEditorLog(QStringLiteral("wm_POWERBROADCAST(PBT_APMSUSPEND)"), true);
    return;
  }
  const QString resumed = QStringLiteral("wm_POWERBROADCAST(PBT_APMRESUMEAUTOMATIC)");
  MultitrackEditorLog(resumed);
  // After a resume only an output that is in use is set up again; a disabled one is left alone.
  if (MainWindowOutput().OutputEnabled()) MainWindowOutput().ForceReInitialize(resumed);
}

void TFormMehrspurEditor::Output_ToggleInformations() {
  if (ProgramNotRunning.load()) return;
  IMainWindowOutput& output = MainWindowOutput();
  output.SetInfoMode(!output.InfoMode());
}

void TFormMehrspurEditor::DisplayChangeEvent() {
  MultitrackEditorLog(QStringLiteral("DisplayChangeEvent..."));
  // No output holds exclusive full screen here: the arrangement is always restored.
  MultitrackEditorLog(QStringLiteral("DisplayChangeEvent: Force restoring window configuration"));
  WindowManagerState = 2;
}

void TFormMehrspurEditor::Initialize_AfterStartup() {
  MultitrackEditorLog(QStringLiteral("Initialize_AfterStartup..."));
  FActions->Initialize_AfterStartup();
  RebuildWindowsMenu(MainMenu);
  // These two flags open the gates: until now ApplicationEventsHint showed no hints, and Verbinde
  // and Output_ToggleInformations returned at once. The actions and the window menu are therefore
  // prepared first.
  FEngineInitialized = true;
  ProgramNotRunning = false;
  // The start-up is over: the splash goes, and from now on a click or key closes the about box.
  if (TAboutCaldrix2Dialog* about = AboutCaldrix2Dialog()) about->StartupFinished();
  MultitrackEditorLog(QStringLiteral("Initialize_AfterStartup... DONE"));
}

void TFormMehrspurEditor::CloseWithoutConfirmation() {
  // Set first, since close() handles the close event before it returns.
  FCloseWithoutConfirmation = true;
  close();
}

void TFormMehrspurEditor::showEvent(QShowEvent* Event) {
  // exchange() returns the former state, so the log line is written only at the first showing and
  // not when the window comes back after being hidden.
  if (!FVisible.exchange(true) && !FShownLogged) {
    FShownLogged = true;
    MultitrackEditorLog(QStringLiteral("Main window shown"));
  }
  TForm_Editor::showEvent(Event);
  // The saved width of the time fields, once the bar is laid out at the window's width.
  if (FLocatorPanelWidthToRestore > 0)
    QTimer::singleShot(0, this, [this] {
      // The zero timer lets the pending layout work run first. Taking the value and leaving -1
      // makes the restore happen once: if two show events each queued a timer, the second finds -1
      // and does nothing.
      const int32_t width = std::exchange(FLocatorPanelWidthToRestore, -1);
      // The handle belongs to neither pane, so its width is taken off before the rest is shared
      // out.
      const int32_t total = Splitter_Unten->width() - Splitter_Unten->handleWidth();
      // With a total of 1000, a saved width of 300 gives 300 and 700; a saved 1200 is cut to 1000
      // and 0.
      if (width > 0 && total > 0) Splitter_Unten->setSizes({std::min(width, total), std::max(0, total - width)});
    });
}

void TFormMehrspurEditor::hideEvent(QHideEvent* Event) {
  FVisible = false;
  TForm_Editor::hideEvent(Event);
}

bool TFormMehrspurEditor::ApplicationActive() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// ---- transport actions ----

void TFormMehrspurEditor::Global_StartPlaying() {
  if (!TimelineActive()) return;
  // Cleared even if the method then returns because the transport is missing or already playing,
  // so the main loop's flag does not stay set.
  FMainLoop.StartPlaying = false;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm || gmm->Status() == msPlaying) return;
  // Start, pause and stop all drop the planned start time before they change the status, so an
  // earlier plan does not outlast the user's action.
  gmm->NextStartPlaybackTime_Reset();
  gmm->SetStatus(msPlaying);
}

void TFormMehrspurEditor::Global_PausePlaying() {
  if (!TimelineActive()) return;
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) {
    gmm->NextStartPlaybackTime_Reset();
    gmm->SetStatus(msPaused);
  }
}

void TFormMehrspurEditor::Global_StopPlaying() {
  if (!TimelineActive()) return;
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) {
    gmm->NextStartPlaybackTime_Reset();
    gmm->SetStatus(msStopped);
  }
}

// Mode 1 starts, 0 toggles and every other value pauses. In the toggle only a playing transport is
// paused; a paused or stopped one starts.
void TFormMehrspurEditor::StartPause(int32_t Mode) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  // Both toggles share one guard time: a bouncing key toggles once.
  // A clock that started again (a new program timer) does not hold the key back.
  const int64_t now = GetGlobalMSecClock();
  // The guard applies to every mode. After a call accepted at 5000, one at 5060 is ignored and one
  // at 5100 acts; a clock that restarted and reads 40 passes because it lies before the stored
  // time.
  if (now >= FLastToggleTime && now - FLastToggleTime < 100) return;
  // Only accepted calls move the time. Ignored ones do not extend the guard, so a key that repeats
  // every 60 ms acts on every second press.
  FLastToggleTime = now;
  if (Mode == 1 || (Mode == 0 && !TransportPlaying()))
    Global_StartPlaying();
  else
    Global_PausePlaying();
}

void TFormMehrspurEditor::ApplyActionStates(const TMehrspurEditorActionStates& States) {
  UpdateOutputToolActions();
  Action_Playback_Start->setEnabled(States.Playback);
  Action_Playback_Pause->setEnabled(States.Playback);
  Action_Playback_Stop->setEnabled(States.Playback);
  // setChecked() emits toggled but not triggered, so handlers connected to triggered do not run
  // when the buttons merely show the state.
  Action_Playback_Start->setChecked(States.Playback_StartChecked);
  Action_Playback_Pause->setChecked(States.Playback_PauseChecked);
  Action_Playback_Stop->setChecked(States.Playback_StopChecked);
}

void TFormMehrspurEditor::StatusBar_SetTempHint(const QString& PanelText, const QString& Hint) {
  FStatusPanel0->setText(PanelText);
  FStatusPanel0->setToolTip(Hint);
}

void TFormMehrspurEditor::Update_InfoSections() {
  // Nothing is computed for a box that nobody can see.
  if (!isVisible() || !ComboBox_Informations->isVisible()) return;
  // While the list is open, lines change only with the mouse over the box itself.
  if (ComboBox_Informations->view()->isVisible() &&
      !ComboBox_Informations->rect().contains(ComboBox_Informations->mapFromGlobal(QCursor::pos())))
    return;
  // A reader needs the mixer's figures once a second; at the idle rate the box would repaint
  // whenever a number moved.
  const int64_t now = GMM_Clock();
  // Refreshes when there is no line yet, when the interval is over, or when the clock has gone
  // back. Without the last test a restarted clock would give a negative difference and freeze the
  // line until it caught up.
  if (FMixerInfoLine < 0 || now - FMixerInfoRefreshed >= kInfoLineRefreshMs || now < FMixerInfoRefreshed) {
    FMixerInfoRefreshed = now;
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // The transport may have no mixer or one of another type; the cast then gives null and the
    // line shows only its caption.
    auto* mixer = gmm ? dynamic_cast<TWaveMixer*>(gmm->WaveMixer()) : nullptr;
    // The line is added once and then rewritten in place. The stored index holds only while no
    // entry before it is inserted or removed.
    if (FMixerInfoLine < 0) {
      ComboBox_Informations->addItem(QString());
      FMixerInfoLine = ComboBox_Informations->count() - 1;
    }
    const QString line = QStringLiteral("Wavemixer: ") + (mixer ? mixer->GetInformations() : QString());
    // Setting equal text would make the box repaint for nothing.
    if (ComboBox_Informations->itemText(FMixerInfoLine) != line) ComboBox_Informations->setItemText(FMixerInfoLine, line);
  }
  const int wanted = FInfoLineSelected >= 0 && FInfoLineSelected < ComboBox_Informations->count() ? FInfoLineSelected : FMixerInfoLine;
  if (ComboBox_Informations->currentIndex() != wanted) ComboBox_Informations->setCurrentIndex(wanted);
}

TQMTMultiValueInformator* TFormMehrspurEditor::InfoMeter(int32_t Index) const {
  switch (Index) {
    case 0:
      return QMTMultiValueInformator_IDLE;
    case 1:
      return QMTMultiValueInformator_GPU;
    case 2:
      return QMTMultiValueInformator_CPU;
    default:
      // An index outside 0 to 2 has no meter, so callers must be ready for null.
      return nullptr;
  }
}

bool TFormMehrspurEditor::InfoToolbarVisible() const { return scExPanel_SysInfos->isVisible(); }

// The leading :: picks the free function; without it the method would call itself without end.
QString TFormMehrspurEditor::InfoStr_CPUUsage() { return ::InfoStr_CPUUsage(); }

int32_t TFormMehrspurEditor::MessageBoxWithTimeOut(const QString& Text, const QString& Caption, int32_t Flags,
                                                   int32_t TimeOutMS) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMS);
}

// Ends the process on the spot: no destructors, no exit handlers and no flushing of buffered
// output, so whatever must be kept has to be written before.
void TFormMehrspurEditor::HaltProgram(int32_t ExitCode) { std::_Exit(ExitCode); }
