#include "main_window/Form_MehrspurEditor.h"

#include "explorer/CachedFileInfos_Manager.h"
#include "core/HookSlot.h"
#include "timeline/CustomCommand_Editor.h"
#include "explorer/Form_Explorer.h"
#include "explorer/ProjectInformation.h"
#include "explorer/Tracks_Configurator_DLG.h"
#include "ui/Form_ORVDialog.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"
#include "playback/Sys_Infos_Thread.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "timeline/Form_Comments.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_ValueInformator.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QSessionManager>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

TFormMehrspurEditor* g_MainWindow = nullptr;

QWidget* MainFormOfPump() { return g_MainWindow; }

const QString kSection = QStringLiteral("FormMehrspurEditor");
const QString kGlobalSection = QStringLiteral("Global Settings");

// Media keys arrive as key events; they become the application commands of the main loop.
int32_t AppCommandOfKey(int Key) {
  switch (Key) {
    case Qt::Key_VolumeMute:
      return APPCOMMAND_VOLUME_MUTE;
    case Qt::Key_VolumeDown:
      return APPCOMMAND_VOLUME_DOWN;
    case Qt::Key_VolumeUp:
      return APPCOMMAND_VOLUME_UP;
    case Qt::Key_MediaNext:
      return APPCOMMAND_MEDIA_NEXTTRACK;
    case Qt::Key_MediaPrevious:
      return APPCOMMAND_MEDIA_PREVIOUSTRACK;
    case Qt::Key_MediaStop:
      return APPCOMMAND_MEDIA_STOP;
    case Qt::Key_MediaTogglePlayPause:
      return APPCOMMAND_MEDIA_PLAY_PAUSE;
    case Qt::Key_MediaPlay:
      return APPCOMMAND_MEDIA_PLAY;
    case Qt::Key_MediaPause:
      return APPCOMMAND_MEDIA_PAUSE;
    default:
      return 0;
  }
}

int32_t VirtualKeyOf(int Key) {
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN_KEY;
    case Qt::Key_Escape:
      return VK_ESCAPE_KEY;
    case Qt::Key_Space:
      return VK_SPACE_KEY;
    case Qt::Key_Alt:
      return VK_MENU_KEY;
    default:
      return 0;
  }
}

// The open dialog's filters: all project kinds together first, then one per kind (Qt's form
// of the "caption (patterns)|patterns|description|*ext" list).
QString ProjectFileFilter() {
  QStringList patterns;
  QStringList kinds;
  for (const TFileTypeDescr& t : OpenableFileTypes) {
    if (!t.Attributes.Contains(ftaIsProject) || t.Ending.isEmpty()) continue;
    patterns << QLatin1Char('*') + t.Ending;
    kinds << t.Descr + QStringLiteral(" (*") + t.Ending + QLatin1Char(')');
  }
  kinds.prepend(QStringLiteral("Project files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  return kinds.join(QStringLiteral(";;"));
}

// Hands every event of the application to the main window's filter.
class TApplicationEvents : public QObject {
 public:
  explicit TApplicationEvents(TFormMehrspurEditor* Window) : QObject(Window), FWindow(Window) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    return FWindow->ApplicationEventsMessage(Watched, Event);
  }

 private:
  TFormMehrspurEditor* FWindow;
};

// Program-clock ms of the last accepted start/pause toggle.
int64_t g_LastToggleTime = -1'000'000;

// One logged step of the ordered shutdown, with its "...DONE" line.
template <typename F>
void ShutdownStep(const QString& What, F&& Work) {
  MultitrackEditorLog(QStringLiteral("Shutting down... (") + What + QStringLiteral(")..."), true);
  Work();
  MultitrackEditorLog(QStringLiteral("Shutting down... (") + What + QStringLiteral(")...DONE"), true);
}

}  // namespace

TFormMehrspurEditor* FormMehrspurEditor() { return g_MainWindow; }

namespace {

// The command editors' services stay the transport's; showing a file goes to the explorer.
class TExplorerCommandEditorServices final : public ICommandEditorHook {
 public:
  ICommandEditorHook* Inner = nullptr;
  bool InnerInstalled = false;
  TFormMehrspurEditor* Main = nullptr;

  TUndo_Manager* UndoManager(TCommandListmanager* Store) override { return Inner->UndoManager(Store); }
  bool EnterPlaybackLockShared(uint32_t TimeOutMs) override { return Inner->EnterPlaybackLockShared(TimeOutMs); }
  void LeavePlaybackLockShared() override { Inner->LeavePlaybackLockShared(); }
  bool ApplicationNotReady() override { return Inner->ApplicationNotReady(); }
  void ShowFileInExplorer(const QString& FileName) override {
    if (Main) Main->ShowFileInExplorer(FileName);
  }
  QWidget* MainForm() override { return Inner->MainForm(); }
  QMenu* UndoDropDownMenu() override { return Inner->UndoDropDownMenu(); }
  QMenu* RedoDropDownMenu() override { return Inner->RedoDropDownMenu(); }
};
TExplorerCommandEditorServices g_CommandEditorServices;

bool SlotInstalled(const char* Name) {
  for (const THookSlotState& s : HookSlotStates())
    if (s.Name == Name) return s.Installed;
  return false;
}

}  // namespace

void InstallMainWindowHooks(TFormMehrspurEditor* Main) {
  SetMainFormHook(&MainFormOfPump);
  SetMehrspurEditorHost(Main);
  SetGMMMainWindowHook(Main);
  SetUIFoundationHost(Main);
  if (&CommandEditorHook() != &g_CommandEditorServices) {
    g_CommandEditorServices.InnerInstalled = SlotInstalled("CommandEditorHook");
    g_CommandEditorServices.Inner = &CommandEditorHook();
    SetCommandEditorHook(&g_CommandEditorServices);
  }
  g_CommandEditorServices.Main = Main;
}

void RemoveMainWindowHooks() {
  g_CommandEditorServices.Main = nullptr;
  if (&CommandEditorHook() == &g_CommandEditorServices)
    SetCommandEditorHook(g_CommandEditorServices.InnerInstalled ? g_CommandEditorServices.Inner : nullptr);
  SetMainFormHook(nullptr);
  SetMehrspurEditorHost(nullptr);
  SetGMMMainWindowHook(nullptr);
  SetUIFoundationHost(nullptr);
}

TFormMehrspurEditor::TFormMehrspurEditor(QWidget* AOwner, bool StartSysInfosThread)
    : TForm_Editor(AOwner), FMainLoop(StartSysInfosThread) {
  setObjectName(QStringLiteral("FormMehrspurEditor"));
  setWindowTitle(EditionName());
  resize(960, 600);

  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* toolbar = new QHBoxLayout();
  Action_Project_Exit = new QAction(QStringLiteral("Exit"), this);
  Action_Project_Exit->setToolTip(QStringLiteral("Shutdown program"));
  Action_Project_Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(Action_Project_Exit, &QAction::triggered, this, [this] {
    if (!IsSystemBusy()) close();
  });
  Action_Playback_Start = new QAction(QStringLiteral("Start"), this);
  Action_Playback_Start->setToolTip(QStringLiteral("Start playback (SPACE toggles start / pause)"));
  Action_Playback_Pause = new QAction(QStringLiteral("Pause"), this);
  Action_Playback_Stop = new QAction(QStringLiteral("Stop"), this);
  // A key runs its action's handler also while the button shows the action disabled.
  const auto addKey = [this](const QKeySequence& Key, auto Handler) {
    auto* key = new QAction(this);
    key->setShortcut(Key);
    connect(key, &QAction::triggered, this, Handler);
    addAction(key);
  };
  addKey(QKeySequence(Qt::CTRL | Qt::Key_Space), [this] { Global_StartPlaying(); });
  addKey(QKeySequence(Qt::SHIFT | Qt::Key_Space), [this] { Global_PausePlaying(); });
  addKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space), [this] { Global_StopPlaying(); });
  Action_Playback_StartPause = new QAction(QStringLiteral("Toggle Start / Pause"), this);
  Action_Playback_StartPause->setToolTip(QStringLiteral("Toggles playback"));
  Action_Playback_StartPause->setShortcut(QKeySequence(Qt::Key_Space));
  connect(Action_Playback_StartPause, &QAction::triggered, this, [this] { StartPause(0); });
  addAction(Action_Playback_StartPause);
  // The typed command ID: digits of the main keys and of the keypad.
  for (int digit = 0; digit <= 9; ++digit) {
    auto* add = new QAction(QStringLiteral("Action_ID_Add_%1").arg(digit), this);
    add->setObjectName(add->text());
    add->setShortcuts({QKeySequence(Qt::Key_0 + digit), QKeySequence(Qt::KeypadModifier | (Qt::Key_0 + digit))});
    connect(add, &QAction::triggered, this, [this, digit] { FTypedID += QString::number(digit); });
    addAction(add);
  }
  connect(Action_Playback_Start, &QAction::triggered, this, [this] { Global_StartPlaying(); });
  connect(Action_Playback_Pause, &QAction::triggered, this, [this] { Global_PausePlaying(); });
  connect(Action_Playback_Stop, &QAction::triggered, this, [this] { Global_StopPlaying(); });
  Action_Project_Openproject = new QAction(QStringLiteral("Open / New project..."), this);
  Action_Project_Openproject->setToolTip(
      QStringLiteral("Open an existing project or create a new one by typing in a not existing filename"));
  Action_Project_Openproject->setShortcut(QKeySequence(Qt::Key_F3));
  connect(Action_Project_Openproject, &QAction::triggered, this, [this] { Project_Open(); });
  Action_Project_Saveproject = new QAction(QStringLiteral("Save"), this);
  Action_Project_Saveproject->setToolTip(QStringLiteral("Save the active project"));
  Action_Project_Saveproject->setShortcut(QKeySequence(Qt::Key_F2));
  connect(Action_Project_Saveproject, &QAction::triggered, this, [this] { Project_Save(); });
  Action_Project_ProjectSettings = new QAction(QStringLiteral("Project settings..."), this);
  connect(Action_Project_ProjectSettings, &QAction::triggered, this, [this] { Project_Settings(); });
  addAction(Action_Project_ProjectSettings);
  Action_Tracks_AddRemoveTracks = new QAction(QStringLiteral("Add / Remove tracks..."), this);
  connect(Action_Tracks_AddRemoveTracks, &QAction::triggered, this, [] {
    if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG()) dlg->Execute();
  });
  addAction(Action_Tracks_AddRemoveTracks);
  Action_Project_ShowProjectInExplorer = new QAction(QStringLiteral("Show project in explorer"), this);
  connect(Action_Project_ShowProjectInExplorer, &QAction::triggered, this, [this] {
    if (TMehrSpurProjekt* doc = FProjekte->ActiveProjekt()) ShowFileInExplorer(doc->GetProjektDateiName());
  });
  addAction(Action_Project_ShowProjectInExplorer);
  for (QAction* a : {Action_Project_Openproject, Action_Project_Saveproject, Action_Playback_Start,
                     Action_Playback_Pause, Action_Playback_Stop, Action_Project_Exit}) {
    const bool transport = a == Action_Playback_Start || a == Action_Playback_Pause || a == Action_Playback_Stop;
    a->setCheckable(transport);
    a->setEnabled(!transport);
    addAction(a);
    auto* button = new QToolButton(this);
    button->setDefaultAction(a);
    toolbar->addWidget(button);
  }
  toolbar->addStretch(1);
  scExPanel_SysInfos = new QWidget(this);
  auto* meters = new QHBoxLayout(scExPanel_SysInfos);
  meters->setContentsMargins(0, 0, 0, 0);
  QMTMultiValueInformator_IDLE = new TQMTMultiValueInformator(scExPanel_SysInfos);
  QMTMultiValueInformator_GPU = new TQMTMultiValueInformator(scExPanel_SysInfos);
  QMTMultiValueInformator_CPU = new TQMTMultiValueInformator(scExPanel_SysInfos);
  for (TQMTMultiValueInformator* m :
       {QMTMultiValueInformator_IDLE, QMTMultiValueInformator_GPU, QMTMultiValueInformator_CPU}) {
    m->setMinimumSize(90, 28);
    meters->addWidget(m);
  }
  toolbar->addWidget(scExPanel_SysInfos);
  layout->insertLayout(0, toolbar);
  TabSheet_NoProjectLoaded = new QWidget(PageControl_Dateien);
  TabSheet_NoProjectLoaded->setObjectName(QStringLiteral("TabSheet_NoProjectLoaded"));
  auto* noProject = new QVBoxLayout(TabSheet_NoProjectLoaded);
  Label_VersionInfo = new QLabel(EditionName(), TabSheet_NoProjectLoaded);
  Label_VersionInfo->setObjectName(QStringLiteral("Label_VersionInfo"));
  Label_VersionInfo->setAlignment(Qt::AlignCenter);
  auto* rightClick = new QLabel(QStringLiteral("Right-click to open popup-menu..."), TabSheet_NoProjectLoaded);
  rightClick->setObjectName(QStringLiteral("Label_RightClickToOpenProject"));
  rightClick->setAlignment(Qt::AlignCenter);
  noProject->addStretch(1);
  noProject->addWidget(Label_VersionInfo);
  noProject->addWidget(rightClick);
  noProject->addStretch(1);
  PageControl_Dateien->addTab(TabSheet_NoProjectLoaded, QStringLiteral("No project loaded..."));
  FStatusPanel0 = new QLabel(this);
  FStatusPanel0->setObjectName(QStringLiteral("StatusBar1"));
  layout->addWidget(FStatusPanel0);

  FMainLoop.FPlaymode = GlobalSettings_ReadInteger(kSection, QStringLiteral("PlayMode"), 0);
  FMainLoop.FScrollMode = GlobalSettings_ReadInteger(kSection, QStringLiteral("ScrollMode"), 1);
  FMainLoop.FInsertValuesMode = 0;
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    gmm->SetVolume(GlobalSettings_ReadInteger(kGlobalSection, QStringLiteral("PlaybackVolume"), gmm->Volume()));

  TMehrspurEditorProjekteHost host;
  host.MainWindowVisible = [this] { return FVisible.load(); };
  host.ForcedExitPending = [this] { return FCloseWithoutConfirmation || UnattendedClose.load(); };
  host.SetProjectOpening = [](bool Opening) { ProjectOpening = Opening; };
  host.HideNoProjectTab = [this] {
    if (const int i = PageControl_Dateien->indexOf(TabSheet_NoProjectLoaded); i >= 0) {
      PageControl_Dateien->removeTab(i);
      TabSheet_NoProjectLoaded->hide();
    }
  };
  FProjekte = std::make_unique<TMehrspurEditorProjekte>(*this, std::move(host));
  FProjekte->ReadProjectHistory();
  CachedFileInfosWithThumbs_Initialization(IsFirstApplicationInstance());
  if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG())
    dlg->ActiveTimeline = [this] { return FProjekte->AssignedMehrSpurControl(); };
  FModifyTitelEvent = [this](QObject*, QString& Suffix) { Suffix = FProjekte->TitleSuffix(); };
  FFormComments = new TFormComments();
  // A floating tool window until the tool-window container holds it.
  FFormExplorer = new TFormExplorer();
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    if (auto* control = dynamic_cast<TGMMControlManager*>(gmm->ControlManager()))
      FFormComments->SetControlManager(&control->Manager());

  g_MainWindow = this;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The desktop session's commit request is the query before the session ends.
    connect(app, &QGuiApplication::commitDataRequest, this,
            [](QSessionManager&) { TFormORVBaseClass::HandleQueryEndSession(); });
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
      if (State == Qt::ApplicationActive) FMainLoop.Needs_AfterApplicationActivateProcessing = true;
    });
  }
  // The application's idle event: runs the step until the transport's timer queues it, and
  // closes the window once the session end has been confirmed.
  FApplicationEvents = new TApplicationEvents(this);
  QCoreApplication::instance()->installEventFilter(FApplicationEvents);
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(10);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { ApplicationIdleTimer(); });
  FIdleTimer->start();
}

TFormMehrspurEditor::~TFormMehrspurEditor() {
  CachedFileInfosWithThumbs_Finalization();
  if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG()) dlg->ActiveTimeline = nullptr;
  // Unhooked first: other threads' log lines ask the host whether the window is visible. A
  // window closed by its own caFree goes before the wiring removes the hooks.
  if (g_MainWindow == this) {
    g_MainWindow = nullptr;
    RemoveMainWindowHooks();
    // A later main window starts with an empty status bar hint.
    ClearTempHint();
  }
  FIdleTimer->stop();
  QCoreApplication::instance()->removeEventFilter(FApplicationEvents);
  FMainLoop.CPU_Infos_Thread.reset();
  // The documents go while the window they report to still exists.
  FProjekte->FreeAllSheets();
  FProjekte.reset();
  delete std::exchange(FFormComments, nullptr);
  delete std::exchange(FFormExplorer, nullptr);
}

// ---- project tabs ----

void TFormMehrspurEditor::Project_Open() {
  if (!FVisible.load() || IsSystemBusy() || ProjectOpening) return;
  QString name;
  {
    SetModalLoopActive(true);
    QFileDialog dialog(this, QStringLiteral("Open a multitrack project..."), ProjectsFolder);
    dialog.setObjectName(QStringLiteral("OpenDialog_Project_Files"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ProjectFileFilter().split(QStringLiteral(";;")));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) name = dialog.selectedFiles().first();
    SetModalLoopActive(false);
  }
  if (!name.isEmpty()) FProjekte->OpenProjectFile(name);
}

void TFormMehrspurEditor::Project_Save() {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load(); gmm && gmm->IsBusyLoadingOrSaving()) return;
  FProjekte->SaveActiveProject();
}

void TFormMehrspurEditor::Verbinde() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!FProjekte || ProgramNotRunning.load() || ProgramClosing.load() || !gmm) return;
  TSystemBusyScope busy;
  const TMediaStatus status = gmm->Status();
  gmm->SetStatus(msStopped);
  // The list of the project entered may carry the change count of the one shown.
  if (FFormComments) FFormComments->ForceUpdateCommandList();
  TMehrSpurControl* timeline = FProjekte->AssignedMehrSpurControl();
  TMehrSpurProjekt* doc = FProjekte->ActiveProjekt();
  if (!timeline || !doc) {
    gmm->AssignMehrSpurControl(nullptr);
    return;
  }
  const QString name = doc->GetProjektDateiName();
  MultitrackEditorLog(QStringLiteral("Activating project [") + name + QStringLiteral("]..."));
  const int64_t locator = timeline->Locator();
  ProjectTransportHook().ProjectOpened(doc, timeline);
  gmm->SetPlayPosition(locator);
  gmm->SetStatus(status);
  MultitrackEditorLog(QStringLiteral("Activating project [") + name + QStringLiteral("]...OK"));
}

bool TFormMehrspurEditor::TransportPlaying() const {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm && gmm->Status() == msPlaying;
}

void TFormMehrspurEditor::PageControl_DateienChanging(QObject*, bool& AllowChange) {
  AllowChange = !TransportPlaying();
  if (AllowChange && !ProgramNotRunning.load() && !ProgramClosing.load())
    FProjekte->CopyActiveFromGMM();
}

bool TFormMehrspurEditor::ApplicationEventsMessage(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_AltGr) FAltGrDown = Event->type() == QEvent::KeyPress;
      if (Event->type() == QEvent::KeyRelease || !Watched->isWidgetType()) return false;
      struct TStoreKey {
        int32_t& Last;
        int32_t Key;
        ~TStoreKey() { Last = Key; }
      } store{FLastKeyCode, key->key()};
      if (key->key() == Qt::Key_Delete && !FTypedID.isEmpty()) {
        FTypedID.clear();
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        if (!FTypedID.isEmpty())
          FTypedID.clear();
        else if (QWidget* focus = QApplication::focusWidget())
          focus->clearFocus();
        return true;
      }
      return false;
    }
    case QEvent::ShortcutOverride: {
      // Delete with a typed ID clears it instead of deleting commands.
      const auto* key = static_cast<QKeyEvent*>(Event);
      if ((key->key() == Qt::Key_Delete && !FTypedID.isEmpty()) || key->key() == Qt::Key_Escape) {
        Event->accept();
        return false;
      }
      return false;
    }
    case QEvent::Shortcut:
      // AltGr types characters; it never runs an action.
      return FAltGrDown || (QGuiApplication::queryKeyboardModifiers() & Qt::GroupSwitchModifier);
    case QEvent::Wheel: {
      if (!Watched->isWidgetType() || static_cast<QWidget*>(Watched)->window() != this) return false;
      auto* wheel = static_cast<QWheelEvent*>(Event);
      const QPoint angle = wheel->angleDelta();
      const int32_t distance = std::clamp(angle.y() != 0 ? angle.y() : angle.x(), -1000, 1000);
      Qt::KeyboardModifiers mods = wheel->modifiers();
      if (angle.y() == 0 && angle.x() != 0) mods |= Qt::ShiftModifier;
      return FProjekte->Timeline_MouseWheel(wheel->globalPosition().toPoint(), distance, mods);
    }
    default:
      return false;
  }
}

void TFormMehrspurEditor::Execute_RemoteCommandString(const QString& Command) {
  if (FProjekte->OpenRemoteFile(Command)) return;
  IMehrspurEditorHost::Execute_RemoteCommandString(Command);
}

bool TFormMehrspurEditor::TimelineActive() const { return FProjekte->AssignedMehrSpurControl() != nullptr; }
void TFormMehrspurEditor::Timeline_SetLocator(int64_t Position) { FProjekte->Timeline_SetLocator(Position); }
void TFormMehrspurEditor::Timeline_IdleAction(int64_t IdleTime) { FProjekte->Timeline_IdleAction(IdleTime); }
bool TFormMehrspurEditor::ProjectHasFile() const { return TimelineActive(); }
bool TFormMehrspurEditor::ProjectModified() const { return FProjekte->ActiveProjektModified(); }
void TFormMehrspurEditor::ShowFileInExplorer(const QString& FileName) {
  if (!FFormExplorer || FileName.isEmpty()) return;
  FFormExplorer->show();
  FFormExplorer->raise();
  FFormExplorer->OpenLocation(FileName);
}

bool TFormMehrspurEditor::ExplorerInitialized() const { return !FFormExplorer || FFormExplorer->Initialized(); }

void TFormMehrspurEditor::Explorer_FinishInitialization() {
  if (FFormExplorer) FFormExplorer->FinishInitialization();
}

void TFormMehrspurEditor::FormsIdleAction_AfterMainWindow(int64_t IdleTime) {
  if (FFormExplorer) FFormExplorer->IdleAction(FFormExplorer, IdleTime);
}

void TFormMehrspurEditor::Project_Settings() {
  TMehrSpurProjekt* doc = FProjekte->ActiveProjekt();
  if (!doc) return;
  // The Information page stands alone until the project settings dialog holds it.
  TFormORVDialog dialog(this);
  dialog.setObjectName(QStringLiteral("ProjektSettingsDialog"));
  dialog.setWindowTitle(QStringLiteral("Project settings"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* page = new TFrame_ProjectInformation(&dialog);
  layout->addWidget(page);
  page->Fill(doc);
  dialog.resize(640, 420);
  dialog.ShowModal();
}

bool TFormMehrspurEditor::ProjectHistoryEmpty() const { return FProjekte->ProjectHistoryList().isEmpty(); }

void TFormMehrspurEditor::ApplicationIdleTimer() {
  if (WindowsSessionExitConfirmed.exchange(false) && !FApplicationShuttingDown) {
    FCloseWithoutConfirmation = true;
    close();
    return;
  }
  bool done = false;
  FMainLoop.ApplicationEventsIdle(this, done);
}

void TFormMehrspurEditor::Initialize_AfterStartup() {
  FEngineInitialized = true;
  ProgramNotRunning = false;
  MultitrackEditorLog(QStringLiteral("Initialize_AfterStartup... DONE"));
}

void TFormMehrspurEditor::CloseWithoutConfirmation() {
  FCloseWithoutConfirmation = true;
  close();
}

void TFormMehrspurEditor::showEvent(QShowEvent* Event) {
  if (!FVisible.exchange(true) && !FShownLogged) {
    FShownLogged = true;
    MultitrackEditorLog(QStringLiteral("Main window shown"));
  }
  TForm_Editor::showEvent(Event);
}

void TFormMehrspurEditor::hideEvent(QHideEvent* Event) {
  FVisible = false;
  TForm_Editor::hideEvent(Event);
}

bool TFormMehrspurEditor::ApplicationActive() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// ---- messages ----

bool TFormMehrspurEditor::WndProc(QEvent* Message) {
  if (Message->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(Message);
    if (const int32_t command = AppCommandOfKey(key->key())) {
      int32_t state = 0;
      if (key->modifiers() & Qt::ControlModifier) state |= MK_CONTROL_STATE;
      if (key->modifiers() & Qt::ShiftModifier) state |= MK_SHIFT_STATE;
      FMainLoop.WndProc(TMainWindowMessage::AppCommand, 0, MakeAppCommandParam(command, state));
    } else if (const int32_t vk = VirtualKeyOf(key->key())) {
      const bool system = key->key() == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier);
      if (FMainLoop.WndProc(system ? TMainWindowMessage::SysKeyDown : TMainWindowMessage::KeyDown, vk, 0))
        return true;
    }
  }
  return TForm_Editor::WndProc(Message);
}

int TFormMehrspurEditor::QueryEndSession() {
  TForm_Editor::QueryEndSession();
  return FMainLoop.QueryEndSession();
}

int TFormMehrspurEditor::EndSession() {
  TForm_Editor::EndSession();
  return FMainLoop.EndSession([this] {
    FCloseWithoutConfirmation = true;
    close();
  });
}

// ---- transport actions ----

void TFormMehrspurEditor::Global_StartPlaying() {
  if (!TimelineActive()) return;
  FMainLoop.StartPlaying = false;
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->SetStatus(msPlaying);
}

void TFormMehrspurEditor::Global_PausePlaying() {
  if (!TimelineActive()) return;
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->SetStatus(msPaused);
}

void TFormMehrspurEditor::Global_StopPlaying() {
  if (!TimelineActive()) return;
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->SetStatus(msStopped);
}

void TFormMehrspurEditor::StartPause(int32_t Mode) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  // Both toggles share one guard time: a bouncing key toggles once.
  const int64_t now = GetGlobalMSecClock();
  if (now - g_LastToggleTime < 100) return;
  g_LastToggleTime = now;
  if (Mode == 1 || (Mode == 0 && !TransportPlaying()))
    Global_StartPlaying();
  else
    Global_PausePlaying();
}

void TFormMehrspurEditor::ApplyActionStates(const TMehrspurEditorActionStates& States) {
  Action_Playback_Start->setEnabled(States.Playback);
  Action_Playback_Pause->setEnabled(States.Playback);
  Action_Playback_Stop->setEnabled(States.Playback);
  Action_Playback_Start->setChecked(States.Playback_StartChecked);
  Action_Playback_Pause->setChecked(States.Playback_PauseChecked);
  Action_Playback_Stop->setChecked(States.Playback_StopChecked);
}

void TFormMehrspurEditor::StatusBar_SetTempHint(const QString& PanelText, const QString& Hint) {
  FStatusPanel0->setText(PanelText);
  FStatusPanel0->setToolTip(Hint);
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
      return nullptr;
  }
}

bool TFormMehrspurEditor::InfoToolbarVisible() const { return scExPanel_SysInfos->isVisible(); }

// The arrangement of the other windows comes with them; the main window keeps its bounds.
void TFormMehrspurEditor::WindowManager_SaveWindowSettings(int32_t) {
  SaveBounds();
  WindowManagerState = 0;
}

void TFormMehrspurEditor::WindowManager_RestoreWindowSettings(int32_t) {
  RestoreBounds();
  WindowManagerState = 0;
}

void TFormMehrspurEditor::WindowManager_ArrangeWindows_Dododize() {}

QString TFormMehrspurEditor::InfoStr_CPUUsage() { return ::InfoStr_CPUUsage(); }

int32_t TFormMehrspurEditor::MessageBoxWithTimeOut(const QString& Text, const QString& Caption, int32_t Flags,
                                                   int32_t TimeOutMS) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMS);
}

void TFormMehrspurEditor::HaltProgram(int32_t ExitCode) { std::_Exit(ExitCode); }

// ---- closing ----

void TFormMehrspurEditor::FormCloseQuery(QObject*, bool& CanClose) {
  if (!FEngineInitialized) {
    CanClose = false;
    return;
  }
  if (FApplicationShuttingDown) {
    CanClose = true;
    return;
  }
  TSystemBusyScope busy;
  try {
    if (ProjectOpening) {
      CanClose = false;
    } else if (FCloseWithoutConfirmation || WindowsSessionEnding.load() || UnattendedClose.load()) {
      CanClose = true;
    } else {
      const int32_t answer =
          TORVDialogWithTimeOut::MessageBox(QStringLiteral("Really exit ") + EditionName() + QLatin1Char('?'),
                                            QStringLiteral("Confirm closing software"), MB_OKCANCEL, 10000);
      CanClose = answer == IDOK;
    }
    // Each modified project asks in turn; Cancel keeps the program running.
    for (int i = 0; CanClose && i < PageControl_Dateien->count(); ++i)
      if (auto* sheet = qobject_cast<TDateiSheet*>(PageControl_Dateien->widget(i))) CanClose = sheet->CanClose();
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ApplicationCloseQuery Exception: ") + QString::fromUtf8(e.what()));
    CanClose = false;
    return;
  }
  if (CanClose) {
    FApplicationShuttingDown = true;
    ProgramClosing = true;
  } else {
    FCloseWithoutConfirmation = false;
  }
}

void TFormMehrspurEditor::FormClose(QObject*, TCloseAction& Action) {
  ApplicationFormClose();
  Action = caFree;
}

void TFormMehrspurEditor::ApplicationFormClose() {
  if (FFormClose_DONE) return;
  FFormClose_DONE = true;
  TSystemBusyScope busy;
  FApplicationShuttingDown = true;
  ProgramClosing = true;
  SetMainWindowLogClosing(true);
  FIdleTimer->stop();
  const int64_t started = GetGlobalMSecClock();
  try {
    Global_StopPlaying();
    MultitrackEditorLog(QStringLiteral("Shutting down... (Closing opened dialogs)..."), true);
    ReleaseORVDialogs();
    WindowManager_SaveWindowSettings(-1);
    WindowManagerState = 4;
    ShutdownStep(QStringLiteral("Prepare GlobalMEDIA manager"), [] {
      if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->Before_ShutDown();
    });
    ShutdownStep(QStringLiteral("Prepare streamingMEDIA manager"), [] {});
    MultitrackEditorLog(QStringLiteral("Shutting down... (Closing opened projects)..."), true);
    Close_AllSheets();
    ShutdownStep(QStringLiteral("Shutdown ORV NET server"), [] {});
    ShutdownStep(QStringLiteral("Shutdown ORV NET client"), [] {});
    ShutdownStep(QStringLiteral("Saving explorer cache"), [] { CachedFileInfosWithThumbs_Save(); });
    ShutdownStep(QStringLiteral("Saving texture cache"), [] {});
    QList<QPointer<QWidget>>& list = ToolWindowList();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      QWidget* w = list[i];
      if (!w) continue;
      const QString caption = w->windowTitle();
      MultitrackEditorLog(
          QStringLiteral("Shutting down... (WillBeClosed: ") + caption + QStringLiteral(")..."), true);
      try {
        if (auto* form = qobject_cast<TFormORVBaseClass*>(w)) form->FormWillBeClosed();
        MultitrackEditorLog(
            QStringLiteral("Shutting down... (WillBeClosed: ") + caption + QStringLiteral(")...OK"), true);
      } catch (const std::exception& e) {
        MultitrackEditorLog(QStringLiteral("Shutting down... Exception in FormWillBeClosed(") + caption +
                            QStringLiteral("): ") + QString::fromUtf8(e.what()));
      }
    }
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      QWidget* w = list[i];
      if (w && w != this && w->isVisible()) w->hide();
    }
    list.clear();
    // The system-information thread reads the transport; it ends first.
    FMainLoop.CPU_Infos_Thread.reset();
    ShutdownStep(QStringLiteral("Releasing global media manager"), [] { FreeGlobalMediaManager(); });
    ShutdownStep(QStringLiteral("Releasing ORV NET adapter manager"), [] {});
    ShutdownStep(QStringLiteral("Releasing remote commands manager"), [] {});
    MultitrackEditorLog(QStringLiteral("Shutting down... good bye... tschuess... nearly done now [Took ") +
                            IntToStrThousandsPadded(GetGlobalMSecClock() - started, 0) +
                            QStringLiteral("ms until now]..."),
                        true);
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ApplicationFormClose() Exception: ") + QString::fromUtf8(e.what()));
  }
  ProgramNotRunning = true;
  // The program ends with its main window, whatever other windows remain.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void TFormMehrspurEditor::FormWillBeClosed() {
  TForm_Editor::FormWillBeClosed();
  if (FFormExplorer) FFormExplorer->FormWillBeClosed();
  FProjekte->WriteProjectHistory();
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    GlobalSettings_WriteInteger(kGlobalSection, QStringLiteral("PlaybackVolume"), gmm->Volume());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ScrollMode"), FMainLoop.FScrollMode);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("PlayMode"), FMainLoop.FPlaymode);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("InsertValuesMode"), FMainLoop.FInsertValuesMode);
  // What is still waiting in the hand-over queue is discarded, not opened at the next start.
  QString entry;
  TGlobalRegistryManager* registry = GetGlobalRegistryManager();
  int discarded = 0;
  while (registry->GetNextCommandToExecute(entry, false)) ++discarded;
  if (discarded > 0)
    MultitrackEditorLog(QString::number(discarded) +
                        QStringLiteral(" queued command(s) discarded at shutdown"));
}
