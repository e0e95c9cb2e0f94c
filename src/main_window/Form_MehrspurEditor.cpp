#include "main_window/Form_MehrspurEditor.h"

#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/Form_HintText.h"
#include "main_window/MainWindow_InfoComboBox.h"
#include "main_window/MainWindow_CoreHooks.h"
#include "main_window/MainWindow_Hooks.h"

#include "audio/WaveMixer.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveSpurControl.h"
#include "explorer/CachedFileInfos_Manager.h"
#include "core/Globale_Definitionen_Window.h"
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
#include "core/ScopeExit.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"
#include "playback/Sys_Infos_Thread.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MainWindow_PowerEvents.h"
#include "main_window/MainWindow_WindowManager.h"
#include "render/objects/QMT_Bitmap.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "main_window/MehrspurEditor_MainMenus.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/ProjektSettingsDialog.h"
#include "main_window/MehrspurEditor_WaveMenus.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "timeline/Form_Comments.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORV.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_ValueInformator.h"
#include "ui/ScrollZoomBereichBar.h"

#include <mutex>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWheelEvent>
#include <QLabel>
#include <QMenu>
#include <QComboBox>
#include <QCursor>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QFrame>
#include <QStyle>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

// A transport button: checked, it stands in the highlight colour, since the style's sunken look is
// too faint to show the transport's state at a glance. Painted here rather than by a style sheet:
// a sheet hands the style a new palette on every paint, so each once-a-second repaint left new
// entries in the pixmap cache that were never found again.
class TTransportToolButton final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* Event) override {
    if (!isChecked()) {
      QToolButton::paintEvent(Event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.fillRect(rect(), palette().brush(QPalette::Highlight));
    option.palette.setBrush(QPalette::ButtonText, palette().brush(QPalette::HighlightedText));
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised | QStyle::State_MouseOver);
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
  }
};

THookSlot<TExportAudioVideoFileHook> g_ExportAudioVideoFile{"ExportAudioVideoFileHook"};
THookSlot<TExportAudioVideoFileHook> g_ExportProjectAsAVI{"ExportProjectAsAVIHook"};
THookSlot<TExportCopyProjectHook> g_ExportCopyProject{"ExportCopyProjectHook"};
THookSlot<TExportWavetracksHook> g_ExportWavetracks{"ExportWavetracksHook"};
THookSlot<TMainWindowShutdownHook> g_ReleaseLANAdapterManager{"LANAdapterManagerReleaseHook"};
THookSlot<TMainWindowShutdownHook> g_ShutDownLANServer{"LANServerShutdownHook"};
THookSlot<TMainWindowShutdownHook> g_ResetLANServerSockets{"LANServerSocketResetHook"};
THookSlot<TMainWindowShutdownHook> g_ShutDownLANClient{"LANClientShutdownHook"};

TFormMehrspurEditor* g_MainWindow = nullptr;
// Loader threads queue pictures while the main window may be going: the queue is reached
// only under this lock.
std::mutex g_PictureQueueLock;
TMehrspurEditor_MainLoop* g_PictureQueue = nullptr;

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
QString ProjectFileFilter(bool ForSaving = false) {
  QStringList patterns;
  QStringList kinds;
  for (const TFileTypeDescr& t : OpenableFileTypes) {
    if (!t.Attributes.Contains(ftaIsProject) || t.Ending.isEmpty()) continue;
    if (ForSaving && t.Attributes.Contains(ftaReadOnly)) continue;
    patterns << QLatin1Char('*') + t.Ending;
    kinds << t.Descr + QStringLiteral(" (*") + t.Ending + QLatin1Char(')');
  }
  kinds.prepend(QStringLiteral("Project files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
  return kinds.join(QStringLiteral(";;"));
}

// The extension of a one-kind filter ("Descr (*.ext)") replaces the name's extension.
QString WithFilterExtension(const QString& FileName, const QString& Filter) {
  const qsizetype open = Filter.lastIndexOf(QStringLiteral("(*"));
  if (open < 0) return FileName;
  const QString ext = Filter.mid(open + 2).section(QLatin1Char(')'), 0, 0);
  if (!ext.startsWith(QLatin1Char('.'))) return FileName;
  const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? FileName.left(dot) : FileName) + ext;
}

bool ProjectOrMacroLoading() {
  IProjectTransportHook& t = ProjectTransportHook();
  return t.IsProjectLoading() || t.IsMacroLoading();
}

// Text controls keep their keys: no shortcut is looked for while one has the focus.
bool IsTextEntry(const QWidget* W) {
  if (!W) return false;
  if (const auto* combo = qobject_cast<const QComboBox*>(W)) return combo->isEditable() && !combo->view()->isVisible();
  return qobject_cast<const QLineEdit*>(W) || qobject_cast<const QAbstractSpinBox*>(W) ||
         qobject_cast<const QAbstractItemView*>(W) || qobject_cast<const QTextEdit*>(W) ||
         qobject_cast<const QPlainTextEdit*>(W);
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

// One logged step of the ordered shutdown, with its "...DONE" line.
template <typename F>
void ShutdownStep(const QString& What, F&& Work) {
  MultitrackEditorLog(QStringLiteral("Shutting down... (") + What + QStringLiteral(")..."), true);
  Work();
  MultitrackEditorLog(QStringLiteral("Shutting down... (") + What + QStringLiteral(")...DONE"), true);
}

}  // namespace

TFormMehrspurEditor* FormMehrspurEditor() { return g_MainWindow; }

void AddImageToUpdateInMainThread(const QString& Key) {
  std::scoped_lock lock(g_PictureQueueLock);
  if (g_PictureQueue) g_PictureQueue->AddImageToUpdateInMainThread(Key);
}

void TFormMehrspurEditor::ReloadImage(const QString& Key) {
  if (ReloadPicturesOfKey(Key) == 0) MultitrackEditorLog(QStringLiteral("Picture to rebuild not found: ") + Key);
}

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

}  // namespace

void InstallMainWindowHooks(TFormMehrspurEditor* Main) {
  SetMainFormHook(&MainFormOfPump);
  SetMehrspurEditorHost(Main);
  SetGMMMainWindowHook(Main);
  SetUIFoundationHost(Main);
  if (&CommandEditorHook() != &g_CommandEditorServices) {
    g_CommandEditorServices.InnerInstalled = HookSlotInstalled("CommandEditorHook");
    g_CommandEditorServices.Inner = &CommandEditorHook();
    SetCommandEditorHook(&g_CommandEditorServices);
  }
  g_CommandEditorServices.Main = Main;
  InstallMainWindowThemeHook();
  SetWaveTrackMenusHook(Main->WaveMenus());
  InstallWaveEditModeServices(&Main->Projekte());
  InstallMainWindowCoreHooks();
}

void RemoveMainWindowHooks() {
  RemoveMainWindowCoreHooks();
  RemoveWaveEditModeServices();
  SetWaveTrackMenusHook(nullptr);
  RemoveMainWindowThemeHook();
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
  FActions = std::make_unique<TActionManager_Main>(this);
  TActionManager_Main& am = *FActions;
  const QString project = QStringLiteral("MainMenu_Project");
  const QString playback = QStringLiteral("MainMenu_Playback");
  const QString additional = QStringLiteral("Shortcuts additional");
  using K = QKeySequence;
  Action_Project_Openproject = am.Add(project, QStringLiteral("Action_Project_Openproject"),
                                      QStringLiteral("Open / New project..."), {K(Qt::Key_F3)}, [this] { Project_Open(); });
  Action_Project_Openproject->setToolTip(
      QStringLiteral("Open an existing project or create a new one by typing in a not existing filename"));
  Action_Project_ProjectHistory = am.Add(project, QStringLiteral("Action_Project_ProjectHistory"), QStringLiteral("Re-Open"));
  Action_Project_ProjectHistory->setToolTip(QStringLiteral("Open a project you opened in past"));
  Action_Project_ProjectHistory->setEnabled(false);
  Action_Project_Saveproject = am.Add(project, QStringLiteral("Action_Project_Saveproject"), QStringLiteral("Save"),
                                      {K(Qt::Key_F2)}, [this] { Project_Save(); });
  Action_Project_Saveproject->setToolTip(QStringLiteral("Save the active project"));
  Action_Project_SaveprojectUndoReset =
      am.Add(project, QStringLiteral("Action_Project_SaveprojectUndoReset"), QStringLiteral("Save and clear undo-steps"),
             {K(Qt::SHIFT | Qt::Key_F2)}, [this] { Project_SaveWithUndoReset(); });
  Action_Project_SaveProjectAs = am.Add(project, QStringLiteral("Action_Project_SaveProjectAs"),
                                        QStringLiteral("Save as..."), {K(Qt::CTRL | Qt::Key_F2)}, [this] { Project_SaveAs(); });
  Action_Project_SaveProjectAs->setToolTip(QStringLiteral("Save active project with another filename (also clears undo-steps!)"));
  Action_CloseProject = am.Add(project, QStringLiteral("Action_CloseProject"), QStringLiteral("close project"), {},
                               [this] { Project_Close(); });
  Action_CloseProject->setToolTip(QStringLiteral("Close the active project"));
  Action_Project_CloseAllProjects = am.Add(project, QStringLiteral("Action_Project_CloseAllProjects"),
                                           QStringLiteral("close all"), {}, [this] { Project_CloseAll(); });
  Action_Project_CloseAllProjects->setToolTip(QStringLiteral("Close all opened projects"));
  Action_Project_UpdateFiles = am.Add(project, QStringLiteral("Action_Project_UpdateFiles"), QStringLiteral("Update files"),
                                      {K(Qt::CTRL | Qt::Key_U)}, [this] {
                                        FMainLoop.Needs_AfterApplicationActivateProcessing = true;
                                      });
  Action_Project_UpdateFiles->setToolTip(QStringLiteral("Scan for changed files and update them"));
  Action_Mode_Presenter = am.Add(project, QStringLiteral("Action_Mode_Presenter"), QStringLiteral("Presenter mode"),
                                 {K(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, [this] { SetPresenterMode(!FPresenterMode); });
  Action_Mode_PresenterModeAlwaysToggleESCF5 =
      am.Add(project, QStringLiteral("Action_Mode_PresenterModeAlwaysToggleESCF5"),
             QStringLiteral("Presenter mode: ESC and F5 toggle start / pause"), {},
             [this] { SetPresenterModeAlwaysToggleESCF5(!FPresenterModeAlwaysToggleESCF5); });
  Action_DragDrop_WM_DropFiles_Enabled =
      am.Add(project, QStringLiteral("Action_DragDrop_WM_DropFiles_Enabled"), QStringLiteral("Basic Drag&&Drop mode"), {},
             [this] { SetBasicFileDropEnabled(Action_DragDrop_WM_DropFiles_Enabled->isChecked()); });
  Action_DragDrop_WM_DropFiles_Enabled->setToolTip(
      QStringLiteral("If checked, only WM_DROPFILES message is used for drag&drop, but this mode works between "
                     "processes with different prioritys ;)"));
  Action_DragDrop_WM_DropFiles_Enabled->setCheckable(true);
  Action_DragDrop_WM_DropFiles_Enabled->setChecked(BasicFileDropEnabled());
  for (QAction* a : {Action_Mode_Presenter, Action_Mode_PresenterModeAlwaysToggleESCF5}) a->setCheckable(true);
  Action_Project_Exit = am.Add(project, QStringLiteral("Action_Project_Exit"), QStringLiteral("Exit"),
                               {K(Qt::CTRL | Qt::Key_Q)}, [this] {
                                 if (!IsSystemBusy()) close();
                               });
  Action_Project_Exit->setToolTip(QStringLiteral("Shutdown program"));

  Action_Playback_Pause = am.Add(playback, QStringLiteral("Action_Playback_Pause"), QStringLiteral("Pause"),
                                 {K(Qt::SHIFT | Qt::Key_Space)}, [this] { Global_PausePlaying(); });
  Action_Playback_Stop = am.Add(playback, QStringLiteral("Action_Playback_Stop"), QStringLiteral("Stop"),
                                {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Space)}, [this] { Global_StopPlaying(); });
  Action_Playback_Start = am.Add(playback, QStringLiteral("Action_Playback_Start"), QStringLiteral("Start"),
                                 {K(Qt::CTRL | Qt::Key_Space)}, [this] { Global_StartPlaying(); });
  Action_Playback_Start->setToolTip(QStringLiteral("Start playback (SPACE toggles start / pause)"));
  Action_Playback_StartPause = am.Add(playback, QStringLiteral("Action_Playback_StartPause"),
                                      QStringLiteral("Toggle Start / Pause"), {K(Qt::Key_Space)}, [this] { StartPause(0); });
  Action_Playback_StartPause->setToolTip(QStringLiteral("Toggles playback"));
  const QString screen = QStringLiteral("MainMenu_Screen");
  Action_lumaVISO_Informations = am.Add(screen, QStringLiteral("Action_lumaVISO_Informations"), QStringLiteral("Info-text"),
                                        {}, [this] { Output_ToggleInformations(); });
  Action_lumaVISO_Informations->setToolTip(QStringLiteral("Display infos about the rendering-engine"));
  Action_lumaVISO_Toggle_BlackScreen =
      am.Add(screen, QStringLiteral("Action_lumaVISO_Toggle_BlackScreen"), QStringLiteral("Black Screen"),
             {K(Qt::CTRL | Qt::Key_B)}, [] { MainWindowOutput().ToggleBlendOutScreen(); });
  Action_lumaVISO_Toggle_BlackScreen->setToolTip(QStringLiteral("Black Screen"));
  CreateOutputToolActions();
  Action_Goto_0 = am.Add(playback, QStringLiteral("Action_Goto_0"), QStringLiteral("Goto 0"),
                         {K(Qt::ALT | Qt::Key_Backspace)}, [this] { Goto_0(); });
  Action_Goto_AreaStart = am.Add(playback, QStringLiteral("Action_Goto_AreaStart"), QStringLiteral("Goto area-start"),
                                 {}, [this] { Goto_Area(true); });
  Action_Goto_AreaEnd = am.Add(playback, QStringLiteral("Action_Goto_AreaEnd"), QStringLiteral("Goto area-end"), {},
                               [this] { Goto_Area(false); });
  Action_Goto_NextControlCommand =
      am.Add(playback, QStringLiteral("Action_Goto_NextControlCommand"), QStringLiteral("Goto next control-command"),
             {K(Qt::Key_PageDown)}, [this] { GotoNextControlCommand(false); });
  Action_Goto_PrevControlCommand =
      am.Add(playback, QStringLiteral("Action_Goto_PrevControlCommand"), QStringLiteral("Goto previous control-command"),
             {K(Qt::Key_PageUp)}, [this] { GotoNextControlCommand(true); });
  Action_Goto_ID = am.Add(playback, QStringLiteral("Action_Goto_ID"), QStringLiteral("Goto control-command with current ID"),
                          {K(Qt::Key_Return), K(Qt::KeypadModifier | Qt::Key_Enter)}, [this] { Goto_ID(); });
  // The typed command ID: digits of the main keys and of the keypad.
  for (int digit = 0; digit <= 9; ++digit)
    am.Add(additional, QStringLiteral("Action_ID_Add_%1").arg(digit), QStringLiteral("Action_ID_Add_%1").arg(digit),
           {K(Qt::Key_0 + digit), K(Qt::KeypadModifier | (Qt::Key_0 + digit))},
           [this, digit] { SetTypedID(FTypedID + QString::number(digit)); });
  FPresenterKeys = {{{Qt::Key_Period, QStringLiteral("PresenterMode_ON_VK_DOT"), nullptr, {}},
                     {Qt::Key_Left, QStringLiteral("PresenterMode_ON_VK_LEFT"), Action_Goto_PrevControlCommand, {}},
                     {Qt::Key_Right, QStringLiteral("PresenterMode_ON_VK_RIGHT"), Action_Goto_NextControlCommand, {}},
                     {Qt::Key_PageUp, QStringLiteral("PresenterMode_ON_VK_PGUP"), Action_Goto_PrevControlCommand, {}},
                     {Qt::Key_PageDown, QStringLiteral("PresenterMode_ON_VK_PGDN"), Action_Goto_NextControlCommand, {}}}};
  Action_Project_ProjectSettings = am.Add(project, QStringLiteral("Action_Project_ProjectSettings"),
                                          QStringLiteral("Project settings..."), {}, [this] { Project_Settings(); });
  QAction* globalSettings = am.Add(project, QStringLiteral("Action_Project_GlobalSettings"), QStringLiteral("Global settings..."),
                                   {}, [this] { GlobalSettingsDLG()->Execute({}, false, this); });
  // The Screen menu's ways into the global dialog's screen pages.
  am.Add(QStringLiteral("MainMenu_Screen"), QStringLiteral("Action_Screen_Colormanagement_Global"),
         QStringLiteral("Colormanagement..."), {},
         [this] { GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_lumaVISO_GlobalColorManagement"), false, this); })
      ->setToolTip(QStringLiteral("Opens \"Global colormanagement\" page"));
  am.Add(QStringLiteral("MainMenu_Screen"), QStringLiteral("Action_lumaVISO_Settings"), QStringLiteral("Settings..."), {},
         [this] { GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_LumaVISOSettings"), false, this); })
      ->setToolTip(QStringLiteral("Open settings dialog for the screen"));
  Action_Tracks_AddRemoveTracks = am.Add(project, QStringLiteral("Action_Tracks_AddRemoveTracks"),
                                         QStringLiteral("Add / Remove tracks..."), {}, [] {
                                           if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG()) dlg->Execute();
                                         });
  Action_Project_ShowProjectInExplorer =
      am.Add(project, QStringLiteral("Action_Project_ShowProjectInExplorer"), QStringLiteral("Show project in explorer"),
             {}, [this] {
               if (TMehrSpurProjekt* doc = FProjekte->ActiveProjekt()) ShowFileInExplorer(doc->GetProjektDateiName());
             });
  for (QAction* a : {Action_Project_Openproject, Action_Project_Saveproject, Action_Playback_Start,
                     Action_Playback_Pause, Action_Playback_Stop, Action_Project_Exit}) {
    const bool transport = a == Action_Playback_Start || a == Action_Playback_Pause || a == Action_Playback_Stop;
    a->setCheckable(transport);
    a->setEnabled(!transport);
    auto* button = transport ? new TTransportToolButton(this) : new QToolButton(this);
    button->setDefaultAction(a);
    toolbar->addWidget(button);
    if (a == Action_Project_Openproject) FOpenButton = button;
    if (a == Action_Project_Saveproject) FSaveButton = button;
  }
  CreateTransportControls(toolbar);
  CreateScreenControls(toolbar);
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
  // The tool panels scroll sideways rather than forcing the window wider than a small screen.
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("Panel_ToolPanels_Oben"));
  toolbar->setContentsMargins(0, 0, 0, 0);
  strip->setLayout(toolbar);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrollBox_ToolPanels"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidget(strip);
  scroll->setFixedHeight(strip->sizeHint().height() + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  layout->insertWidget(0, scroll);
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
  auto* bottom = new QHBoxLayout();
  struct TTimeField {
    QLineEdit** Edit;
    const char* Caption;
    const char* Hint;
  };
  // Unlabelled, three equal time fields could not be told apart.
  for (const TTimeField& f : {TTimeField{&Edit_Anzeige_AreaStart, "Area:", "Start of the marked area"},
                              TTimeField{&Edit_Anzeige_AreaEnd, nullptr, "End of the marked area"},
                              TTimeField{&MouseUpDownEdit_ZeitAnzeige, "Locator:", "Locator position"}}) {
    if (f.Caption) bottom->addWidget(new QLabel(QString::fromLatin1(f.Caption), this));
    *f.Edit = new QLineEdit(QStringLiteral("0:00:00.000"), this);
    (*f.Edit)->setReadOnly(true);
    (*f.Edit)->setToolTip(QString::fromLatin1(f.Hint));
    // Display only: a click must not leave the transport keys in a text field.
    (*f.Edit)->setFocusPolicy(Qt::NoFocus);
    (*f.Edit)->setMaximumWidth(140);
    bottom->addWidget(*f.Edit);
  }
  Edit_Anzeige_AreaStart->setObjectName(QStringLiteral("Edit_Anzeige_AreaStart"));
  Edit_Anzeige_AreaEnd->setObjectName(QStringLiteral("Edit_Anzeige_AreaEnd"));
  MouseUpDownEdit_ZeitAnzeige->setObjectName(QStringLiteral("MouseUpDownEdit_ZeitAnzeige"));
  CreateModePanels(bottom);
  bottom->addStretch(1);
  layout->addLayout(bottom);
  // Panel_Infos: the devices' state lines, then the status text.
  auto* infos = new QHBoxLayout;
  ComboBox_Informations = new TMainWindowInfoComboBox(this);
  ComboBox_Informations->setObjectName(QStringLiteral("ComboBox_Informations"));
  ComboBox_Informations->setToolTip(QStringLiteral("Shows the state of all output-devices"));
  ComboBox_Informations->setFocusPolicy(Qt::NoFocus);
  ComboBox_Informations->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox_Informations->setMinimumContentsLength(40);
  connect(ComboBox_Informations, &QComboBox::activated, this, [this](int Index) {
    FInfoLineSelected = Index;
    ComboBox_Informations->clearFocus();
  });
  infos->addWidget(ComboBox_Informations);
  FStatusPanel0 = new QLabel(this);
  FStatusPanel0->setObjectName(QStringLiteral("StatusBar1"));
  infos->addWidget(FStatusPanel0, 1);
  layout->addLayout(infos);
  PopupMenu_PageControl_Dateien = new QMenu(this);
  PopupMenu_PageControl_Dateien->setObjectName(QStringLiteral("PopupMenu_PageControl_Dateien"));
  PopupMenu_PageControl_Dateien->addAction(Action_Project_Openproject);
  MI_PCD_ReOpenProject = PopupMenu_PageControl_Dateien->addMenu(QStringLiteral("Re-Open"));
  MI_PCD_ReOpenProject->setObjectName(QStringLiteral("MI_PCD_ReOpenProject"));
  MI_PCD_ReOpenProject->setEnabled(false);
  PopupMenu_PageControl_Dateien->addSeparator();
  PopupMenu_PageControl_Dateien->addAction(Action_CloseProject);
  PopupMenu_PageControl_Dateien->addSeparator();
  PopupMenu_PageControl_Dateien->addAction(Action_Project_ProjectSettings);
  PopupMenu_PageControl_Dateien->addAction(globalSettings);
  PopupMenu_PageControl_Dateien->addSeparator();
  PopupMenu_PageControl_Dateien->addAction(Action_Project_Exit);
  PopupMenu_ProjectHistory = new QMenu(this);
  PopupMenu_ProjectHistory->setObjectName(QStringLiteral("PopupMenu_ProjectHistory"));
  FOpenButton->setMenu(PopupMenu_ProjectHistory);
  FOpenButton->setPopupMode(QToolButton::MenuButtonPopup);
  // The exports come with their dialogs; until then they show, disabled.
  QList<QAction*> exports;
  for (const auto& [name, caption] : {std::pair{"Action_Project_Export_CopyProject", "Copy project..."},
                                      std::pair{"Action_Project_Export_AudioVideoFile", "Export to audio-/video file..."},
                                      std::pair{"Action_Project_Export_WavetracksAsWaveFile", "WAVE export..."},
                                      std::pair{"Action_Project_Export_ProjectAsAVIfile",
                                                "Export to audio-/video file [Legacy]..."}}) {
    QAction* e = FActions->Add(QStringLiteral("MainMenu_Project"), QString::fromLatin1(name), QString::fromLatin1(caption));
    e->setEnabled(false);
    if (QLatin1String(name) == QLatin1String("Action_Project_Export_CopyProject")) {
      e->setEnabled(g_ExportCopyProject.IsInstalled());
      connect(e, &QAction::triggered, this, [this] {
        if (TExportCopyProjectHook open = g_ExportCopyProject.Installed()) open(FProjekte->ActiveProjekt());
      });
    }
    if (QLatin1String(name) == QLatin1String("Action_Project_Export_AudioVideoFile")) {
      e->setEnabled(g_ExportAudioVideoFile.IsInstalled());
      connect(e, &QAction::triggered, this, [] {
        if (TExportAudioVideoFileHook open = g_ExportAudioVideoFile.Installed()) open();
      });
    }
    if (QLatin1String(name) == QLatin1String("Action_Project_Export_ProjectAsAVIfile")) {
      e->setEnabled(g_ExportProjectAsAVI.IsInstalled());
      connect(e, &QAction::triggered, this, [] {
        if (TExportAudioVideoFileHook open = g_ExportProjectAsAVI.Installed()) open();
      });
    }
    if (QLatin1String(name) == QLatin1String("Action_Project_Export_WavetracksAsWaveFile")) {
      e->setEnabled(g_ExportWavetracks.IsInstalled());
      connect(e, &QAction::triggered, this, [this] {
        const TExportWavetracksHook bounce = g_ExportWavetracks.Installed();
        TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
        TMehrSpurProjekt* doc = FProjekte->ActiveProjekt();
        TGlobalMediaManager* gmm = GlobalMediaManager.load();
        if (!bounce || !t || !doc || !gmm) return;
        if (gmm->Status() != msStopped) gmm->SetStatus(msStopped);
        int64_t from = t->AreaStart(), to = t->AreaStop();
        bounce(from, to, doc->ProjektLength());
        if (from != t->AreaStart() || to != t->AreaStop()) {
          t->SetAreaStart(from);
          t->SetAreaStop(to);
        }
      });
    }
    exports << e;
  }
  PopupMenu_Project_SaveAs = new QMenu(this);
  PopupMenu_Project_SaveAs->setObjectName(QStringLiteral("PopupMenu_Project_SaveAs"));
  PopupMenu_Project_SaveAs->addActions({Action_Project_Saveproject, Action_Project_SaveprojectUndoReset,
                                        Action_Project_SaveProjectAs});
  PopupMenu_Project_SaveAs->addSeparator();
  PopupMenu_Project_SaveAs->addActions(exports.mid(0, 3));
  PopupMenu_Project_SaveAs->addSeparator();
  PopupMenu_Project_SaveAs->addAction(exports[3]);
  FSaveButton->setMenu(PopupMenu_Project_SaveAs);
  FSaveButton->setPopupMode(QToolButton::MenuButtonPopup);
  SetAcceptDroppedFiles(true);
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(PageControl_Dateien)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& At) { PopupMenu_PageControl_Dateien->popup(w->mapToGlobal(At)); });
  }

  SetPlayMode(GlobalSettings_ReadInteger(kSection, QStringLiteral("PlayMode"), 0));
  SetScrollMode(GlobalSettings_ReadInteger(kSection, QStringLiteral("ScrollMode"), 1));
  FMainLoop.FInsertValuesMode = 0;
  FPresenterMode = GlobalSettings_ReadBool(kSection, QStringLiteral("PresenterMode"), false);
  FPresenterModeAlwaysToggleESCF5 = GlobalSettings_ReadBool(kSection, QStringLiteral("PresenterModeAlwaysToggleESCF5"), false);
  Action_Mode_Presenter->setChecked(FPresenterMode);
  Action_Mode_PresenterModeAlwaysToggleESCF5->setChecked(FPresenterModeAlwaysToggleESCF5);
  for (TPresenterKey& k : FPresenterKeys) k.Command = GlobalSettings_ReadString(kSection, k.Setting, QString());
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    ChangePlaybackVolume(GlobalSettings_ReadInteger(kGlobalSection, QStringLiteral("PlaybackVolume"), gmm->Volume()));
  AudioMixer_SystemControlChange();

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
  host.HistoryChanged = [this] { RebuildProjectHistoryMenus(); };
  host.ProjectFileUsed = [this](const QString& FileName) { FProjectDialogFileName = FileName; };
  host.LocatorChanged = [this](int64_t Position) { LocatorAnzeige(Position); };
  host.AreaChanged = [this](int64_t Start, int64_t Stop) { AreaAnzeige(Start, Stop); };
  host.LocatorRightClicked = [this] { StartPause(0); };
  host.EditModeChanged = [this] { TrackModusAnzeige(); };
  host.ActualCommandChanged = [this] { ActualCommandChanged(); };
  // A remembered name whose file has gone falls back to a new project in the projects folder.
  FProjectDialogFileName = GlobalSettings_ReadString(kSection, QStringLiteral("Project_FileName"), QString());
  if (!FProjectDialogFileName.isEmpty() && !QFileInfo::exists(FProjectDialogFileName)) FProjectDialogFileName.clear();
  if (FProjectDialogFileName.isEmpty()) FProjectDialogFileName = ProjectsFolder + QStringLiteral("/unnamed project");
  FProjekte = std::make_unique<TMehrspurEditorProjekte>(*this, std::move(host));
  FProjekte->ReadProjectHistory();
  FWaveMenus = new TMehrspurEditorWaveMenus(this, *FProjekte);
  FWaveMenus->ConfigureTracksAction = Action_Tracks_AddRemoveTracks;
  CachedFileInfosWithThumbs_Initialization(IsFirstApplicationInstance());
  if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG())
    dlg->ActiveTimeline = [this] { return FProjekte->AssignedMehrSpurControl(); };
  FModifyTitelEvent = [this](QObject*, QString& Suffix) { Suffix = FProjekte->TitleSuffix(); };
  FFormComments = new TFormComments();
  // A floating tool window until the tool-window container holds it.
  FFormExplorer = new TFormExplorer();
  FHintWindow = new TFormHintText();
  {
    TFormHintText::TEnvironment env;
    env.EngineInitialized = [this] { return FEngineInitialized; };
    env.Transparency = [] {
      TGlobalMediaManager* gmm = GlobalMediaManager.load();
      return gmm ? int(gmm->GlobalSettings.Transparency_HintWindow) : 255;
    };
    FHintWindow->SetEnvironment(std::move(env));
  }
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    if (auto* control = dynamic_cast<TGMMControlManager*>(gmm->ControlManager()))
      FFormComments->SetControlManager(&control->Manager());
  CreateMainMenu(layout);
  FWaveMenus->AddMainActions(*FActions);

  g_MainWindow = this;
  {
    std::scoped_lock lock(g_PictureQueueLock);
    g_PictureQueue = &FMainLoop;
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The desktop session's commit request is the query before the session ends.
    connect(app, &QGuiApplication::commitDataRequest, this,
            [](QSessionManager&) { TFormORVBaseClass::HandleQueryEndSession(); });
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
      const bool active = State == Qt::ApplicationActive;
      if (active) FMainLoop.Needs_AfterApplicationActivateProcessing = true;
      if (active == FApplicationActiveLogged) return;
      FApplicationActiveLogged = active;
      MultitrackEditorLog(active ? QStringLiteral("Message: Application activate...")
                                 : QStringLiteral("Message: Application inactivate..."));
    });
    const auto watchScreen = [this](QScreen* Screen) {
      connect(Screen, &QScreen::geometryChanged, this, [this] { DisplayChangeEvent(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* Screen) {
      watchScreen(Screen);
      DisplayChangeEvent();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { DisplayChangeEvent(); });
  }
  // The application's idle event: runs the step until the transport's timer queues it, and
  // closes the window once the session end has been confirmed.
  FApplicationEvents = new TApplicationEvents(this);
  QCoreApplication::instance()->installEventFilter(FApplicationEvents);
  FPowerEvents = new TPowerEventsListener(
      QDBusConnection::systemBus(), [this](bool Suspending) { PowerBroadcast(Suspending); }, this);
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
  {
    std::scoped_lock lock(g_PictureQueueLock);
    if (g_PictureQueue == &FMainLoop) g_PictureQueue = nullptr;
  }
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
  delete std::exchange(FHintWindow, nullptr);
}

// ---- project tabs ----

void TFormMehrspurEditor::Project_Open() {
  if (!FVisible.load() || IsSystemBusy() || ProjectOpening) return;
  QString name;
  {
    SetModalLoopActive(true);
    QFileDialog dialog(this, QStringLiteral("Open a multitrack project..."), QFileInfo(FProjectDialogFileName).absolutePath());
    dialog.setObjectName(QStringLiteral("OpenDialog_Project_Files"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ProjectFileFilter().split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(EditionProjectFileType.Ending.mid(1));
    dialog.selectFile(FProjectDialogFileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) name = dialog.selectedFiles().first();
    SetModalLoopActive(false);
  }
  if (!name.isEmpty()) FProjekte->OpenProjectFile(name);
}

void TFormMehrspurEditor::Project_Save() {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load();
      gmm && gmm->IsBusyLoadingOrSaving() && !gmm->IsProjectRenaming())
    return;
  FProjekte->SaveActiveProject();
}

void TFormMehrspurEditor::Project_SaveAs() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if ((gmm && gmm->IsBusyLoadingOrSaving()) || !TimelineActive() || IsSystemBusy()) return;
  struct TRenaming {
    TGlobalMediaManager* Transport;
    explicit TRenaming(TGlobalMediaManager* T) : Transport(T) {
      if (Transport) Transport->SetIsProjectRenaming(true);
    }
    ~TRenaming() {
      if (Transport) Transport->SetIsProjectRenaming(false);
    }
  } renaming(gmm);
  const QString current = FProjekte->ActiveFileName();
  const QStringList filters = ProjectFileFilter(true).split(QStringLiteral(";;"));
  QString name;
  qsizetype filterIndex = 0;
  {
    SetModalLoopActive(true);
    QFileDialog dialog(this, QStringLiteral("Save project as..."), QFileInfo(current).absolutePath());
    dialog.setObjectName(QStringLiteral("SaveDialog_Projects"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The project asks before it overwrites a file, with No as its default.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(0));
    dialog.setDefaultSuffix(EditionProjectFileType.Ending.mid(1));
    dialog.selectFile(current);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      name = dialog.selectedFiles().first();
      filterIndex = filters.indexOf(dialog.selectedNameFilter());
    }
    SetModalLoopActive(false);
  }
  if (name.isEmpty()) return;
  if (filterIndex > 0) name = WithFilterExtension(name, filters[filterIndex]);
  if (FProjekte->RenameActiveProject(name)) Project_Save();
}

void TFormMehrspurEditor::Project_SaveWithUndoReset() {
  if (ProjectOrMacroLoading()) return;
  if (TimelineActive() && !IsSystemBusy()) FProjekte->ResetActiveUndo();
  Project_Save();
}

void TFormMehrspurEditor::Project_Close() {
  if (IsSystemBusy() || ProjectOrMacroLoading()) return;
  Close_ActiveSheet();
}

void TFormMehrspurEditor::Project_CloseAll() {
  if (IsSystemBusy() || ProjectOrMacroLoading()) return;
  Close_AllSheets();
}

bool TFormMehrspurEditor::Close_ActiveSheet() {
  if (!TimelineActive()) return TForm_Editor::Close_ActiveSheet();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  const TMediaStatus status = gmm ? gmm->Status() : msStopped;
  if (gmm) gmm->SetStatus(msStopped);
  TSystemBusyScope busy;
  const bool running = !ProgramNotRunning.load() && !ProgramClosing.load();
  const QString name = running ? FProjekte->ActiveFileName() : QString();
  MultitrackEditorLog(QStringLiteral("Closing project [") + name + QStringLiteral("]..."));
  const bool closed = TForm_Editor::Close_ActiveSheet();
  if (closed) {
    if (gmm) gmm->AssignMehrSpurControl(nullptr);
    Verbinde();
  }
  MultitrackEditorLog((closed ? QStringLiteral("Closing project OK [") : QStringLiteral("Closing project FAILED [")) +
                      name + QLatin1Char(']'));
  if (running && gmm) gmm->SetStatus(status);
  return closed;
}

bool TFormMehrspurEditor::Close_AllSheets() {
  TSystemBusyScope busy;
  FClosing_AllSheets = true;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  const TMediaStatus status = gmm ? gmm->Status() : msStopped;
  if (gmm) {
    gmm->SetStatus(msStopped);
    gmm->Reset_Actuals(false);
  }
  bool all = true;
  while (all && ActiveSheet()) all = Close_ActiveSheet();
  FClosing_AllSheets = false;
  if (gmm) {
    gmm->AssignMehrSpurControl(nullptr);
    if (all) gmm->SetStatus(status);
  }
  // A tab that refused stays the one the transport plays.
  if (!all) Verbinde();
  return all;
}

void TFormMehrspurEditor::ProjectHistory_Open(const QString& FileName) { FProjekte->OpenHistoryFile(FileName); }

void TFormMehrspurEditor::RebuildProjectHistoryMenus() {
  if (!MI_PCD_ReOpenProject) return;
  const QStringList& list = FProjekte ? FProjekte->ProjectHistoryList() : QStringList();
  Action_Project_ProjectHistory->setEnabled(true);
  const QFileIconProvider icons;
  for (QMenu* menu : {MI_PCD_ReOpenProject, PopupMenu_ProjectHistory}) {
    menu->clear();
    menu->setEnabled(true);
    // The newest first, numbered from 1.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      const QString file = list[i];
      QAction* item = menu->addAction(icons.icon(QFileInfo(file)),
                                      QString::number(list.size() - i) + QStringLiteral("   ") + ExtractFileNameEx(file));
      item->setToolTip(file);
      item->setStatusTip(file);
      connect(item, &QAction::triggered, this, [this, file] { ProjectHistory_Open(file); });
    }
  }
}

void TFormMehrspurEditor::ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) {
  FProjekte->DropFiles(FileNames, mapToGlobal(DropPoint));
}

void TFormMehrspurEditor::SetPresenterMode(bool Value) {
  FPresenterMode = Value;
  Action_Mode_Presenter->setChecked(Value);
}

void TFormMehrspurEditor::SetPresenterModeAlwaysToggleESCF5(bool Value) {
  FPresenterModeAlwaysToggleESCF5 = Value;
  Action_Mode_PresenterModeAlwaysToggleESCF5->setChecked(Value);
}

void TFormMehrspurEditor::SetPresenterCommand(int Key, const QString& Command) {
  for (TPresenterKey& k : FPresenterKeys)
    if (k.Key == Key) k.Command = Command;
}

bool TFormMehrspurEditor::PresenterKey(int Key) {
  if (Key == Qt::Key_Escape || Key == Qt::Key_F5) {
    if (FPresenterModeAlwaysToggleESCF5)
      StartPause(0);
    else if (Key == Qt::Key_Escape)
      Global_PausePlaying();
    else
      Global_StartPlaying();
    return true;
  }
  for (const TPresenterKey& k : FPresenterKeys) {
    if (k.Key != Key) continue;
    if (!k.Command.isEmpty())
      RemoteCommandsExecutor()->ExecuteCommand(k.Command);
    else if (k.Fallback)
      k.Fallback->trigger();
    else
      MainWindowOutput().ToggleBlendOutScreen();
    return true;
  }
  return false;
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
    SetCurrentMehrSpurControl(nullptr);
    return;
  }
  // The timeline the track services answer for when asked without a store.
  SetCurrentMehrSpurControl(timeline);
  const QString name = doc->GetProjektDateiName();
  MultitrackEditorLog(QStringLiteral("Activating project [") + name + QStringLiteral("]..."));
  const int64_t locator = timeline->Locator();
  ProjectTransportHook().ProjectOpened(doc, timeline);
  // The project entered brings its own transport settings; without the lock in time they stay.
  if (TGlobalMediaManager::EnterCriticalSection_Playback(true, 10'000)) {
    gmm->SetUpdateDevices(false);
    TScopeExit leave([gmm] {
      gmm->SetUpdateDevices(true);
      TGlobalMediaManager::LeaveCriticalSection_Playback(true);
    });
    MehrSpurControlHook().Settings_Activate(timeline, false);
    timeline->CopyFromGMM();
    gmm->SetPlayPosition(locator);
    FMainLoop.oldPlayposition = -1;
    FMainLoop.FNeedsRefreshLocatorWindow = true;
  }
  LocatorAnzeige(locator);
  AreaAnzeige(timeline->AreaStart(), timeline->AreaStop());
  gmm->SetStatus(status);
  MultitrackEditorLog(QStringLiteral("Activating project [") + name + QStringLiteral("]...OK"));
}

bool TFormMehrspurEditor::TransportPlaying() const {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm && gmm->Status() == msPlaying;
}

void TFormMehrspurEditor::PageControl_DateienChanging(QObject*, bool& AllowChange) {
  AllowChange = !TransportPlaying();
  if (AllowChange && !ProgramNotRunning.load() && !ProgramClosing.load()) {
    FProjekte->CopyActiveFromGMM();
    CheckForFreezeScreen();
  }
}

bool TFormMehrspurEditor::ApplicationEventsMessage(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ToolTip:
      return Watched->isWidgetType() && ApplicationEventsHint(Watched);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_AltGr) FAltGrDown = Event->type() == QEvent::KeyPress;
      if (Event->type() == QEvent::KeyRelease && !key->isAutoRepeat() && key->key() == FShortcutKeyDown) FShortcutKeyDown = 0;
      if (Event->type() == QEvent::KeyRelease || !Watched->isWidgetType()) return false;
      struct TStoreKey {
        int32_t& Last;
        int32_t Key;
        ~TStoreKey() { Last = Key; }
      } store{FLastKeyCode, key->key()};
      // Any key closes the splash or the about box (once the start-up is over); the key goes on.
      if (TAboutCaldrix2Dialog* about = AboutCaldrix2Dialog(); about && about->IsActuallyShowing()) about->Close();
      if (key->key() == Qt::Key_Delete && !FTypedID.isEmpty()) {
        SetTypedID(QString());
        return true;
      }
      const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (FPresenterMode && plain && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F5))
        return PresenterKey(key->key());
      if (key->key() == Qt::Key_Escape) {
        QWidget* active = QApplication::activeWindow();
        if (!FTypedID.isEmpty())
          SetTypedID(QString());
        else if (VisualOutputEnabled() && VisualOutputFullScreen())
          FMainLoop.WndProc(TMainWindowMessage::KeyDown, VK_ESCAPE_KEY, 0);  // logs and leaves full screen
        else if (QWidget* focus = QApplication::focusWidget())
          focus->clearFocus();
        else if (!active || active == this || active->isModal() || (active->windowFlags() & Qt::WindowStaysOnTopHint))
          FProjekte->Timeline_ResetEditMode();
        else
          activateWindow();
        return true;
      }
      if (FPresenterMode && plain && !IsTextEntry(QApplication::focusWidget())) return PresenterKey(key->key());
      return OtherFormShortCut(static_cast<QWidget*>(Watched), key);
    }
    case QEvent::ShortcutOverride: {
      // Delete with a typed ID clears it instead of deleting commands.
      const auto* key = static_cast<QKeyEvent*>(Event);
      // The action of a shortcut runs before the key press itself is seen: it is down from here.
      FShortcutKeyDown = key->key();
      FShortcutModifiers = key->modifiers();
      if ((key->key() == Qt::Key_Delete && !FTypedID.isEmpty()) || key->key() == Qt::Key_Escape) {
        Event->accept();
        return false;
      }
      // A presenter key reaches the presenter handling as a key press, not a shortcut.
      const bool plainKey = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (FPresenterMode && plainKey && !IsTextEntry(QApplication::focusWidget()))
        for (const TPresenterKey& k : FPresenterKeys)
          if (k.Key == key->key()) {
            Event->accept();
            return false;
          }
      // A text control keeps its keys; Tab, the function keys and Ctrl with 1..5 still reach
      // the shortcuts.
      if (IsTextEntry(QApplication::focusWidget())) {
        const int k = key->key();
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool function = k >= Qt::Key_F1 && k <= Qt::Key_F35;
        const bool ctrlDigit = mods == Qt::ControlModifier && k >= Qt::Key_1 && k <= Qt::Key_5;
        if (!function && !ctrlDigit && k != Qt::Key_Tab && k != Qt::Key_Backtab) Event->accept();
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

bool TFormMehrspurEditor::OtherFormShortCut(QWidget* Receiver, const QKeyEvent* Key) {
  // Once per key (the filter sees it again at every parent), and only in the program's other
  // forms: the main window's own shortcuts work there already, and the Screen window keeps its
  // own keys (camera control, full screen).
  auto* form = qobject_cast<TFormORV*>(QApplication::activeWindow());
  if (!form || form == this || form->property("Tag").toInt() == 2 ||
      QApplication::activeModalWidget())
    return false;
  QWidget* focus = QApplication::focusWidget();
  if (Receiver != (focus ? focus : form)) return false;
  const int k = Key->key();
  if (IsTextEntry(focus)) {
    const Qt::KeyboardModifiers mods = Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool function = k >= Qt::Key_F4 && k <= Qt::Key_F24;
    const bool ctrlDigit = (mods == Qt::ControlModifier) && k >= Qt::Key_1 && k <= Qt::Key_5;
    if (!function && !ctrlDigit && k != Qt::Key_Tab) return false;
  }
  const QKeySequence shortcut(QKeyCombination(
      Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), Qt::Key(k)));
  if (QMenuBar* bar = form->ToolMainMenu())
    for (QAction* item : bar->actions())
      if (ExecuteMenuShortCut(item, shortcut)) return true;
  if (ExecuteMenuShortCut(form->ToolPopupMenu(), shortcut)) return true;
  // AltGr types characters; it never runs an action.
  if (FAltGrDown || (Key->modifiers() & Qt::GroupSwitchModifier)) return false;
  return FActions->ExecuteShortCut(shortcut);
}

void TFormMehrspurEditor::Execute_RemoteCommandString(const QString& Command) {
  if (FProjekte->OpenRemoteFile(Command)) return;
  IMehrspurEditorHost::Execute_RemoteCommandString(Command);
}

bool TFormMehrspurEditor::TimelineActive() const { return FProjekte->AssignedMehrSpurControl() != nullptr; }
void TFormMehrspurEditor::Timeline_SetLocator(int64_t Position) { FProjekte->Timeline_SetLocator(Position); }
void TFormMehrspurEditor::Timeline_IdleAction(int64_t IdleTime) { FProjekte->Timeline_IdleAction(IdleTime); }
void TFormMehrspurEditor::UpdateWavePeakDisplays(bool ShowValues) {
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
  return t ? int32_t(t->SpurBearbeitungsModus()) : int32_t(SBM_Normal);
}
void TFormMehrspurEditor::Timeline_SetEditModeLocked() {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  if (!t || t->SpurBearbeitungsModus() == SBM_Locked) return;
  // No password question: the lock marker makes the timeline lock silently.
  if (TMehrSpurProjekt* doc = FProjekte->ActiveProjekt()) doc->EnableEditPassword = EnableEditPasswordLockMarker;
  t->SetSpurBearbeitungsModus(SBM_Locked);
}
int64_t TFormMehrspurEditor::AreaStart() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  return t ? t->AreaStart() : 0;
}
int64_t TFormMehrspurEditor::AreaEnd() const {
  TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
  return t ? t->AreaStop() : 0;
}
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
  if (FHintWindow) FHintWindow->IdleAction(FHintWindow, IdleTime);
  ModePanels_IdleStep();
  if (FFormExplorer) FFormExplorer->IdleAction(FFormExplorer, IdleTime);
  if (TFormWaveEditor* wave = FormWaveEditor()) wave->IdleAction(wave, IdleTime);
  SettingsDialogs_IdleAction(IdleTime);
  // The open command editor refreshes and transfers its edits (auto-update) in its idle step.
  if (TForm_CustomCommandEditor* editor = CustomCommandEditor_ActiveForm()) editor->IdleAction(editor, IdleTime);
  for (const QPointer<TFormORV>& form : FIdleChainForms)
    if (form) form->IdleAction(form, IdleTime);
}

void TFormMehrspurEditor::JoinIdleChain(TFormORV* Form) {
  if (Form && !FIdleChainForms.contains(Form)) FIdleChainForms.append(Form);
}

void TFormMehrspurEditor::Project_Settings() {
  if (TProjektSettingsClass* settings = ActiveTimelineProjektSettings()) ProjektSettingsDialog()->Execute(settings, {}, this);
}

bool TFormMehrspurEditor::ProjectHistoryEmpty() const { return FProjekte->ProjectHistoryList().isEmpty(); }

void TFormMehrspurEditor::ApplicationIdleTimer() {
  if (WindowsSessionExitConfirmed.exchange(false) && !FApplicationShuttingDown) {
    FCloseWithoutConfirmation = true;
    close();
    return;
  }
  // A controller's exit: nobody at this computer is asked to confirm it; the forced one also
  // answers every project's question without saving.
  if (ExitProgramRequested.exchange(false) && !FApplicationShuttingDown) {
    if (ForcedExitWithoutDialogs.load()) UnattendedClose = true;
    FCloseWithoutConfirmation = true;
    close();
    return;
  }
  bool done = false;
  FMainLoop.ApplicationEventsIdle(this, done);
}

// The full time displays come with the time-display controls; until then the plain time text.
void TFormMehrspurEditor::LocatorAnzeige(int64_t Position) {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    MouseUpDownEdit_ZeitAnzeige->setText(gmm->PositionToTimeStr(Position, false));
}

void TFormMehrspurEditor::AreaAnzeige(int64_t Start, int64_t Stop) {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) {
    Edit_Anzeige_AreaStart->setText(gmm->PositionToTimeStr(Start, false));
    Edit_Anzeige_AreaEnd->setText(gmm->PositionToTimeStr(Stop, false));
  }
}

void TFormMehrspurEditor::PowerBroadcast(bool Suspending) {
  // logind asks no question before sleeping, so there is no query to refuse: both are logged.
  if (Suspending) {
    MultitrackEditorLog(QStringLiteral("wm_POWERBROADCAST(PBT_APMSUSPEND)"), true);
    return;
  }
  const QString resumed = QStringLiteral("wm_POWERBROADCAST(PBT_APMRESUMEAUTOMATIC)");
  MultitrackEditorLog(resumed);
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
  FEngineInitialized = true;
  ProgramNotRunning = false;
  // The start-up is over: the splash goes, and from now on a click or key closes the about box.
  if (TAboutCaldrix2Dialog* about = AboutCaldrix2Dialog()) about->StartupFinished();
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
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm || gmm->Status() == msPlaying) return;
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

void TFormMehrspurEditor::StartPause(int32_t Mode) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  // Both toggles share one guard time: a bouncing key toggles once.
  // A clock that started again (a new program timer) does not hold the key back.
  const int64_t now = GetGlobalMSecClock();
  if (now >= FLastToggleTime && now - FLastToggleTime < 100) return;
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
  Action_Playback_Start->setChecked(States.Playback_StartChecked);
  Action_Playback_Pause->setChecked(States.Playback_PauseChecked);
  Action_Playback_Stop->setChecked(States.Playback_StopChecked);
}

void TFormMehrspurEditor::StatusBar_SetTempHint(const QString& PanelText, const QString& Hint) {
  FStatusPanel0->setText(PanelText);
  FStatusPanel0->setToolTip(Hint);
}

void TFormMehrspurEditor::Update_InfoSections() {
  if (!isVisible() || !ComboBox_Informations->isVisible()) return;
  // While the list is open, lines change only with the mouse over the box itself.
  if (ComboBox_Informations->view()->isVisible() &&
      !ComboBox_Informations->rect().contains(ComboBox_Informations->mapFromGlobal(QCursor::pos())))
    return;
  // A reader needs the mixer's figures once a second; at the idle rate the box would repaint
  // whenever a number moved.
  const int64_t now = GMM_Clock();
  if (FMixerInfoLine < 0 || now - FMixerInfoRefreshed >= kInfoLineRefreshMs || now < FMixerInfoRefreshed) {
    FMixerInfoRefreshed = now;
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    auto* mixer = gmm ? dynamic_cast<TWaveMixer*>(gmm->WaveMixer()) : nullptr;
    if (FMixerInfoLine < 0) {
      ComboBox_Informations->addItem(QString());
      FMixerInfoLine = ComboBox_Informations->count() - 1;
    }
    const QString line = QStringLiteral("Wavemixer: ") + (mixer ? mixer->GetInformations() : QString());
    if (ComboBox_Informations->itemText(FMixerInfoLine) != line) ComboBox_Informations->setItemText(FMixerInfoLine, line);
  }
  const int wanted = FInfoLineSelected >= 0 && FInfoLineSelected < ComboBox_Informations->count() ? FInfoLineSelected : FMixerInfoLine;
  if (ComboBox_Informations->currentIndex() != wanted) ComboBox_Informations->setCurrentIndex(wanted);
}

bool TFormMehrspurEditor::HintWindowShowsFirstHint() const { return FHintWindow && FHintWindow->IsFirstHint(); }

void TFormMehrspurEditor::HintWindow_SetText(const QString& Text) {
  if (FHintWindow) FHintWindow->SetHintText(Text, true);
}

namespace {

// The hint of a control: its own, else the nearest one of the widgets holding it.
QString HintOf(QWidget* W) {
  for (; W; W = W->isWindow() ? nullptr : W->parentWidget())
    if (!W->toolTip().isEmpty()) return W->toolTip();
  return QString();
}

}  // namespace

bool TFormMehrspurEditor::ApplicationEventsHint(QObject* Watched) {
  // The system's tooltips stay off: every hint goes to the status bar and the hint window.
  if (!FEngineInitialized) return true;
  QWidget* control = QWidget::mouseGrabber();
  if (!control) control = qobject_cast<QWidget*>(Watched);
  const QString hint = HintOf(control);
  if (hint.isEmpty()) return true;
  SetTempHint(hint);
  if (FHintWindow) FHintWindow->SetHintText(hint, false);
  return true;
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

QString TFormMehrspurEditor::InfoStr_CPUUsage() { return ::InfoStr_CPUUsage(); }

int32_t TFormMehrspurEditor::MessageBoxWithTimeOut(const QString& Text, const QString& Caption, int32_t Flags,
                                                   int32_t TimeOutMS) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMS);
}

void TFormMehrspurEditor::HaltProgram(int32_t ExitCode) { std::_Exit(ExitCode); }

// ---- closing ----

void TFormMehrspurEditor::FormCloseQuery(QObject* Sender, bool& CanClose) {
  if (!FEngineInitialized) {
    CanClose = false;
    return;
  }
  if (FApplicationShuttingDown) {
    CanClose = true;
    return;
  }
  // A second close while the question is open: the running query decides, and the shutdown
  // must not start underneath it.
  if (FCloseQueryRunning) {
    CanClose = false;
    return;
  }
  FCloseQueryRunning = true;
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
    // Each modified project asks in turn, once per accepted close; Cancel keeps the program.
    if (CanClose && !FDocumentsCloseQueried) {
      FDocumentsCloseQueried = true;
      for (int i = 0; CanClose && i < PageControl_Dateien->count(); ++i)
        if (auto* sheet = qobject_cast<TDateiSheet*>(PageControl_Dateien->widget(i))) CanClose = sheet->CanClose();
    }
    // Then every other window of the program, in list order; the first refusal ends it.
    if (CanClose) {
      TProgramCloseQueryScope asking;
      const QList<QPointer<QWidget>> windows = ToolWindowList();
      for (const QPointer<QWidget>& w : windows) {
        if (!CanClose) break;
        if (!w || w == this || w == Sender) continue;
        if (auto* form = qobject_cast<TFormORVBaseClass*>(w.data())) form->FormCloseQuery(Sender, CanClose);
      }
    }
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ApplicationCloseQuery Exception: ") + QString::fromUtf8(e.what()));
    FCloseQueryRunning = false;
    CanClose = false;
    return;
  }
  FDocumentsCloseQueried = CanClose;
  if (CanClose) {
    FApplicationShuttingDown = true;
    ProgramClosing = true;
  } else {
    FCloseWithoutConfirmation = false;
  }
  FCloseQueryRunning = false;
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
    if (TFormWaveEditor* wave = FormWaveEditor()) wave->Stop_All();
    MultitrackEditorLog(QStringLiteral("Shutting down... (Closing opened dialogs)..."), true);
    ReleaseORVDialogs();
    WindowManager_SaveWindowSettings(-1);
    WindowManagerState = 4;
    ShutdownStep(QStringLiteral("Prepare GlobalMEDIA manager"), [] {
      if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->Before_ShutDown();
    });
    ShutdownStep(QStringLiteral("Prepare streamingMEDIA manager"), [] {
      if (TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager()) m->BeforeShutDown();
    });
    MultitrackEditorLog(QStringLiteral("Shutting down... (Closing opened projects)..."), true);
    Close_AllSheets();
    ShutdownStep(QStringLiteral("Shutdown ORV NET server"), [] {
      if (TMainWindowShutdownHook shutDown = g_ShutDownLANServer.Installed()) shutDown();
    });
    ShutdownStep(QStringLiteral("Shutdown ORV NET client"), [] {
      if (TMainWindowShutdownHook shutDown = g_ShutDownLANClient.Installed()) shutDown();
    });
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
    TWindowManager& wm = WindowManager();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      QWidget* w = list[i];
      if (!w || w == this) continue;
      if (w->isVisible()) w->hide();
      // A docked window goes back to its owner, so it is freed as a window of its own.
      if (!w->isWindow() && wm.Environment().FloatAt) wm.Environment().FloatAt(w, QRect(w->mapToGlobal(QPoint()), w->size()));
    }
    list.clear();
    // The system-information thread reads the transport; it ends first.
    FMainLoop.CPU_Infos_Thread.reset();
    ShutdownStep(QStringLiteral("Releasing global media manager"), [] { FreeGlobalMediaManager(); });
    ShutdownStep(QStringLiteral("Releasing ORV NET adapter manager"), [] {
      if (TMainWindowShutdownHook release = g_ReleaseLANAdapterManager.Installed()) release();
    });
    ShutdownStep(QStringLiteral("Releasing remote commands manager"), [] {});
    MultitrackEditorLog(QStringLiteral("Shutting down... good bye... tschuess... nearly done now [Took ") +
                            IntToStrThousandsPadded(GetGlobalMSecClock() - started, 0) +
                            QStringLiteral("ms until now]..."),
                        true);
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ApplicationFormClose() Exception: ") + QString::fromUtf8(e.what()));
    // The group's sockets must not outlive a shutdown that stopped half way.
    if (TMainWindowShutdownHook reset = g_ResetLANServerSockets.Installed()) reset();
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
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Action_InformationsMode_Headerpanel_Main"), FInformationsMode_Headerpanel);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Action_InformationsMode_Track_Main"), FInformationsMode_Track);
  if (QAction* a = Action(QStringLiteral("Action_Modes_AbsoluteConnection")))
    GlobalSettings_WriteBool(kSection, QStringLiteral("Action_Modes_AbsoluteConnection_Down"), a->isChecked());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("InsertValuesMode"), FMainLoop.FInsertValuesMode);
  GlobalSettings_WriteString(kSection, QStringLiteral("Project_FileName"), FProjectDialogFileName);
  GlobalSettings_WriteBool(kSection, QStringLiteral("PresenterMode"), FPresenterMode);
  GlobalSettings_WriteBool(kSection, QStringLiteral("PresenterModeAlwaysToggleESCF5"), FPresenterModeAlwaysToggleESCF5);
  for (const TPresenterKey& k : FPresenterKeys) GlobalSettings_WriteString(kSection, k.Setting, k.Command);
  // What is still waiting in the hand-over queue is discarded, not opened at the next start.
  QString entry;
  TGlobalRegistryManager* registry = GetGlobalRegistryManager();
  int discarded = 0;
  while (registry->GetNextCommandToExecute(entry, false)) ++discarded;
  if (discarded > 0)
    MultitrackEditorLog(QString::number(discarded) +
                        QStringLiteral(" queued command(s) discarded at shutdown"));
}

void SetExportAudioVideoFileHook(TExportAudioVideoFileHook Hook) { g_ExportAudioVideoFile.Set(Hook); }
void SetExportProjectAsAVIHook(TExportAudioVideoFileHook Hook) { g_ExportProjectAsAVI.Set(Hook); }
void SetExportCopyProjectHook(TExportCopyProjectHook Hook) { g_ExportCopyProject.Set(Hook); }
void SetExportWavetracksHook(TExportWavetracksHook Hook) { g_ExportWavetracks.Set(Hook); }
void SetLANAdapterManagerReleaseHook(TMainWindowShutdownHook Hook) { g_ReleaseLANAdapterManager.Set(Hook); }

void SetLANServerShutdownHooks(TMainWindowShutdownHook ShutDown, TMainWindowShutdownHook SocketReset) {
  g_ShutDownLANServer.Set(ShutDown);
  g_ResetLANServerSockets.Set(SocketReset);
}

void SetLANClientShutdownHook(TMainWindowShutdownHook ShutDown) { g_ShutDownLANClient.Set(ShutDown); }
