// The main window: its actions, tool panels, time fields and menus made, the hooks it installs.

#include "main_window/Form_MehrspurEditor.h"

#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/Form_HintText.h"
#include "main_window/MainWindow_InfoComboBox.h"
#include "main_window/MainWindow_CoreHooks.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/Form_MehrspurEditor_Shared.h"

#include "audio_tracks/WaveSpurControl.h"
#include "explorer/CachedFileInfos_Manager.h"
#include "core/Globale_Definitionen_Window.h"
#include "platform/HookSlot.h"
#include "explorer/Form_Explorer.h"
#include "explorer/ProjectInformation.h"
#include "explorer/Tracks_Configurator_DLG.h"
#include "ui/Form_ORVDialog.h"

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
#include "main_window/ActionManager_Main.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MainWindow_PowerEvents.h"
#include "render/objects/QMT_Bitmap.h"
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
#include "ui/QMT_Components.h"
#include "ui/QMT_ValueInformator.h"

#include <mutex>

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTimer>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QFrame>
#include <QStyle>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

using namespace mehrspur_editor;

namespace {

// A transport button: checked, it stands in the highlight colour, since the style's sunken look is
// too faint to show the transport's state at a glance. Painted here rather than by a style sheet:
// a sheet hands the style a new palette on every paint, so each once-a-second repaint left new
// entries in the pixmap cache that were never found again.
class TTransportToolButton final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  // Unchecked, the button is left to the style. Checked, the background is filled first and then
  // only the label part, icon and text, is drawn on it, so the style's own frame and sunken panel
  // never appear.
  void paintEvent(QPaintEvent* Event) override {
    if (!isChecked()) {
      QToolButton::paintEvent(Event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.fillRect(rect(), palette().brush(QPalette::Highlight));
    // Only the option's copy of the palette changes. Setting the button's own palette here would
    // trigger another repaint from inside the paint event.
    option.palette.setBrush(QPalette::ButtonText, palette().brush(QPalette::HighlightedText));
    // The label must be drawn as if the button were at rest: with these flags a style may shift or
    // recolour the text and icon, which would no longer suit the highlight background.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised | QStyle::State_MouseOver);
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
  }
};

// The four slots are read at two moments: the constructor asks IsInstalled to enable the menu
// entry, and the entry's handler fetches the function again at the click and does nothing if there
// is none.
THookSlot<TExportAudioVideoFileHook> g_ExportAudioVideoFile{"ExportAudioVideoFileHook"};
THookSlot<TExportAudioVideoFileHook> g_ExportProjectAsAVI{"ExportProjectAsAVIHook"};
THookSlot<TExportCopyProjectHook> g_ExportCopyProject{"ExportCopyProjectHook"};
THookSlot<TExportWavetracksHook> g_ExportWavetracks{"ExportWavetracksHook"};

// Set near the end of the constructor and cleared early in the destructor, so code running during
// either may find null here.
TFormMehrspurEditor* g_MainWindow = nullptr;
// Loader threads queue pictures while the main window may be going: the queue is reached
// only under this lock.
std::mutex g_PictureQueueLock;
// Points at the FMainLoop member of the current window, or is null. Read and write it only with
// g_PictureQueueLock held.
TMehrspurEditor_MainLoop* g_PictureQueue = nullptr;

// Looks the window up at each call, so the installed function follows the current main window and
// gives null when there is none.
QWidget* MainFormOfPump() { return g_MainWindow; }

// Hands every event of the application to the main window's filter.
class TApplicationEvents : public QObject {
 public:
  // The window is the parent, but children are deleted only in the base class destructor, after
  // the window's own members. The window's destructor therefore removes the filter itself before
  // that.
  explicit TApplicationEvents(TFormMehrspurEditor* Window) : QObject(Window), FWindow(Window) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // A true result keeps the event from its receiver, so ApplicationEventsMessage decides for the
    // whole application.
    return FWindow->ApplicationEventsMessage(Watched, Event);
  }

 private:
  TFormMehrspurEditor* FWindow;
};

}  // namespace

// Null before the constructor has nearly finished and again once the destructor has begun; callers
// have to test it.
TFormMehrspurEditor* FormMehrspurEditor() { return g_MainWindow; }

// May be called from loader threads. The lock is held during the whole call, so the destructor
// cannot get past clearing the pointer while a key is still being queued. Without a main window
// the key is dropped.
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
  // The services that were current before this object took their place. The forwarding methods use
  // it untested, so it has to be set before this object is installed as the hook.
  ICommandEditorHook* Inner = nullptr;
  // Tells whether Inner had really been installed or was only what CommandEditorHook() returns
  // with an empty slot. In the second case removal must empty the slot again rather than install
  // that object.
  bool InnerInstalled = false;
  // Null while no main window is installed; a request to show a file is then ignored, while the
  // other services still reach Inner.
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

// Main must be a finished window: its wave menus and its projects object, both made in the
// constructor, are handed on here. That is why this is a separate call and not part of the
// constructor.
void InstallMainWindowHooks(TFormMehrspurEditor* Main) {
  SetMainFormHook(&MainFormOfPump);
  SetMehrspurEditorHost(Main);
  SetGMMMainWindowHook(Main);
  SetUIFoundationHost(Main);
  // Without this test a second installation would store the object as its own Inner, and each
  // forwarded call would call itself without end.
  if (&CommandEditorHook() != &g_CommandEditorServices) {
    // Both values are read before the next call but one replaces the hook; afterwards
    // CommandEditorHook() would return this object.
    g_CommandEditorServices.InnerInstalled = HookSlotInstalled("CommandEditorHook");
    g_CommandEditorServices.Inner = &CommandEditorHook();
    SetCommandEditorHook(&g_CommandEditorServices);
  }
  // Stands outside the test, so installing again for another window changes the target even though
  // the services are already in place.
  g_CommandEditorServices.Main = Main;
  InstallMainWindowThemeHook();
  SetWaveTrackMenusHook(Main->WaveMenus());
  InstallWaveEditModeServices(&Main->Projekte());
  InstallMainWindowCoreHooks();
}

// Takes the hooks away again, the core hooks first. The window's destructor calls it while the
// documents still exist, so code reached during their release no longer finds this window through
// the hooks.
void RemoveMainWindowHooks() {
  RemoveMainWindowCoreHooks();
  RemoveWaveEditModeServices();
  SetWaveTrackMenusHook(nullptr);
  RemoveMainWindowThemeHook();
  g_CommandEditorServices.Main = nullptr;
  // Restores the earlier services only if this object is still the installed one; services put in
  // its place since then stay. The slot is emptied if it was empty before.
  if (&CommandEditorHook() == &g_CommandEditorServices)
    SetCommandEditorHook(g_CommandEditorServices.InnerInstalled ? g_CommandEditorServices.Inner : nullptr);
  SetMainFormHook(nullptr);
  SetMehrspurEditorHost(nullptr);
  SetGMMMainWindowHook(nullptr);
  SetUIFoundationHost(nullptr);
}

// The order of the steps matters: the actions come first, because tool buttons and menus take
// them, then the panels, then the stored settings, then the projects object with its callbacks.
// The window is made known through g_MainWindow only after that, and the idle timer starts last.
// Handlers may name members that are created further down, since they run only when triggered.
TFormMehrspurEditor::TFormMehrspurEditor(QWidget* AOwner, bool StartSysInfosThread)
    : TForm_Editor(AOwner), FMainLoop(StartSysInfosThread) {
  MultitrackEditorLog(QStringLiteral("Creating Multitrack-Editor..."));
  setObjectName(QStringLiteral("FormMehrspurEditor"));
  setWindowTitle(EditionName());
  resize(960, 600);

  // Relies on the base class having set a vertical box layout, which already holds its widgets;
  // the strip is inserted above them and the other rows are appended below.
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
                                        // Only raises a flag; the main loop does the work later.
                                        // Activating the application sets the same flag, so both
                                        // ways lead to the same scan.
                                        FMainLoop.Needs_AfterApplicationActivateProcessing = true;
                                      });
  Action_Project_UpdateFiles->setToolTip(QStringLiteral("Scan for changed files and update them"));
  // The new mode is derived from the member and not from the action's check mark, so the member
  // stays the one that counts.
  Action_Mode_Presenter = am.Add(project, QStringLiteral("Action_Mode_Presenter"), QStringLiteral("Presenter mode"),
                                 {K(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, [this] { SetPresenterMode(!FPresenterMode); });
  Action_Mode_PresenterModeAlwaysToggleESCF5 =
      am.Add(project, QStringLiteral("Action_Mode_PresenterModeAlwaysToggleESCF5"),
             QStringLiteral("Presenter mode: ESC and F5 toggle start / pause"), {},
             [this] { SetPresenterModeAlwaysToggleESCF5(!FPresenterModeAlwaysToggleESCF5); });
  // A checkable QAction flips its mark before it emits triggered, so isChecked() already gives the
  // state the user wants when the handler runs.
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
                                 // While the system is busy the request is dropped and not
                                 // remembered; the user has to choose Exit again.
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
  // Both directions share one method; its argument is true for going back, as the next action
  // shows.
  Action_Goto_NextControlCommand =
      am.Add(playback, QStringLiteral("Action_Goto_NextControlCommand"), QStringLiteral("Goto next control-command"),
             {K(Qt::Key_PageDown)}, [this] { GotoNextControlCommand(false); });
  Action_Goto_PrevControlCommand =
      am.Add(playback, QStringLiteral("Action_Goto_PrevControlCommand"), QStringLiteral("Goto previous control-command"),
             {K(Qt::Key_PageUp)}, [this] { GotoNextControlCommand(true); });
  // Qt reports the main Return key and the keypad's Enter as different keys, so both are listed.
  Action_Goto_ID = am.Add(playback, QStringLiteral("Action_Goto_ID"), QStringLiteral("Goto control-command with current ID"),
                          {K(Qt::Key_Return), K(Qt::KeypadModifier | Qt::Key_Enter)}, [this] { Goto_ID(); });
  // The typed command ID: digits of the main keys and of the keypad.
  for (int digit = 0; digit <= 9; ++digit)
    am.Add(additional, QStringLiteral("Action_ID_Add_%1").arg(digit), QStringLiteral("Action_ID_Add_%1").arg(digit),
           {K(Qt::Key_0 + digit), K(Qt::KeypadModifier | (Qt::Key_0 + digit))},
           [this, digit] { SetTypedID(FTypedID + QString::number(digit)); });
  // Each entry holds a key, the name of its setting, the action that belongs to it and an empty
  // command, which is filled from the settings further down. The table must follow the two goto
  // actions, whose pointers it copies; the period key has no action.
  FPresenterKeys = {{{Qt::Key_Period, QStringLiteral("PresenterMode_ON_VK_DOT"), nullptr, {}},
                     {Qt::Key_Left, QStringLiteral("PresenterMode_ON_VK_LEFT"), Action_Goto_PrevControlCommand, {}},
                     {Qt::Key_Right, QStringLiteral("PresenterMode_ON_VK_RIGHT"), Action_Goto_NextControlCommand, {}},
                     {Qt::Key_PageUp, QStringLiteral("PresenterMode_ON_VK_PGUP"), Action_Goto_PrevControlCommand, {}},
                     {Qt::Key_PageDown, QStringLiteral("PresenterMode_ON_VK_PGDN"), Action_Goto_NextControlCommand, {}}}};
  Action_Project_ProjectSettings = am.Add(project, QStringLiteral("Action_Project_ProjectSettings"),
                                          QStringLiteral("Project settings..."), {}, [this] { Project_Settings(); });
  // Kept in a local variable because the pages' popup menu below shows the same action.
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
                                           // The dialog may not exist, in which case the action
                                           // does nothing.
                                           if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG()) dlg->Execute();
                                         });
  Action_Project_ShowProjectInExplorer =
      am.Add(project, QStringLiteral("Action_Project_ShowProjectInExplorer"), QStringLiteral("Show project in explorer"),
             {}, [this] {
               // With no active project there is no file to show, and the action does nothing.
               if (TMehrSpurProjekt* doc = FProjekte->ActiveProjekt()) ShowFileInExplorer(doc->GetProjektDateiName());
             });
  for (QAction* a : {Action_Project_Openproject, Action_Project_Saveproject, Action_Playback_Start,
                     Action_Playback_Pause, Action_Playback_Stop, Action_Project_Exit}) {
    // Start, Pause and Stop are checkable and begin disabled; Open, Save and Exit are plain
    // buttons that work at once.
    const bool transport = a == Action_Playback_Start || a == Action_Playback_Pause || a == Action_Playback_Stop;
    a->setCheckable(transport);
    a->setEnabled(!transport);
    auto* button = transport ? new TTransportToolButton(this) : new QToolButton(this);
    // The button takes its check mark and enabled state from the action, so TTransportToolButton's
    // isChecked() follows the action without further code.
    button->setDefaultAction(a);
    toolbar->addWidget(button);
    // The Open and Save buttons are remembered because their drop-down menus are made later and
    // attached to them then.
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
  // The buttons and meters were made as children of the window and only placed in a loose layout.
  // This call moves them into the strip, without which they would not scroll with it.
  strip->setLayout(toolbar);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrollBox_ToolPanels"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the strip grow to the width of the view, so the stretch between the tools and the meters
  // has room to work on a wide window.
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidget(strip);
  // The scroll bar's thickness is reserved from the start, so it does not cover the tools when it
  // appears. A strip 40 pixels high with a bar of 14 gives a fixed height of 54.
  scroll->setFixedHeight(strip->sizeHint().height() + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  layout->insertWidget(0, scroll);
  // The page shown while no project is open. It is made once and only taken out of the tabs later,
  // not deleted, so the same page can be added again.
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
  // The time fields' panel; its width is the operator's, set at the splitter right of it.
  Panel_LocatorAndAreaInfo = new QWidget(this);
  Panel_LocatorAndAreaInfo->setObjectName(QStringLiteral("Panel_LocatorAndAreaInfo"));
  auto* times = new QHBoxLayout(Panel_LocatorAndAreaInfo);
  times->setContentsMargins(0, 0, 0, 0);
  // Edit points at the member that receives the new field, so one loop can fill three members. A
  // null Caption means no label: the second field stands behind the first one's "Area:".
  struct TTimeField {
    QLineEdit** Edit;
    const char* Caption;
    const char* Hint;
  };
  // Unlabelled, three equal time fields could not be told apart.
  for (const TTimeField& f : {TTimeField{&Edit_Anzeige_AreaStart, "Area:", "Start of the marked area"},
                              TTimeField{&Edit_Anzeige_AreaEnd, nullptr, "End of the marked area"},
                              TTimeField{&MouseUpDownEdit_ZeitAnzeige, "Locator:", "Locator position"}}) {
    if (f.Caption) {
      auto* label = new QLabel(QString::fromLatin1(f.Caption), this);
      label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
      times->addWidget(label);
    }
    auto* e = new TMouseUpDownEdit(this);
    e->setText(QStringLiteral("0:00:00.000"));
    e->setToolTip(QString::fromLatin1(f.Hint));
    // Typed into after a click only: the transport keys stay with the tracks otherwise.
    e->setFocusPolicy(Qt::ClickFocus);
    // The fields share the panel's width.
    *f.Edit = e;
    times->addWidget(*f.Edit, 1);
  }
  Edit_Anzeige_AreaStart->setObjectName(QStringLiteral("Edit_Anzeige_AreaStart"));
  Edit_Anzeige_AreaEnd->setObjectName(QStringLiteral("Edit_Anzeige_AreaEnd"));
  MouseUpDownEdit_ZeitAnzeige->setObjectName(QStringLiteral("MouseUpDownEdit_ZeitAnzeige"));
  auto* modes = new QWidget(this);
  auto* bottom = new QHBoxLayout(modes);
  bottom->setContentsMargins(0, 0, 0, 0);
  CreateModePanels(bottom);
  bottom->addStretch(1);
  Splitter_Unten = new QSplitter(Qt::Horizontal, this);
  Splitter_Unten->setObjectName(QStringLiteral("Splitter_Unten"));
  // The operator can narrow either side with the handle but not drag it away entirely.
  Splitter_Unten->setChildrenCollapsible(false);
  Splitter_Unten->setHandleWidth(kBottomSplitterHandleWidth);
  Splitter_Unten->addWidget(Panel_LocatorAndAreaInfo);
  Splitter_Unten->addWidget(modes);
  // A wider window widens the mode panels' side; the time fields keep their width.
  Splitter_Unten->setStretchFactor(0, 0);
  Splitter_Unten->setStretchFactor(1, 1);
  Splitter_Unten->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(Splitter_Unten);
  // Only remembered at this point, not applied to the splitter; -1 means that no width has been
  // stored.
  FLocatorPanelWidthToRestore =
      GlobalSettings_ReadInteger(kSection, QStringLiteral("Panel_LocatorAndAreaInfo_Width"), -1);
  // Panel_Infos: the devices' state lines, then the status text.
  auto* infos = new QHBoxLayout;
  ComboBox_Informations = new TMainWindowInfoComboBox(this);
  ComboBox_Informations->setObjectName(QStringLiteral("ComboBox_Informations"));
  ComboBox_Informations->setToolTip(QStringLiteral("Shows the state of all output-devices"));
  ComboBox_Informations->setFocusPolicy(Qt::NoFocus);
  // With this policy the box takes its width from the minimum length below, about 40 characters,
  // and not from its entries. A long device line thus cannot widen the window.
  ComboBox_Informations->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox_Informations->setMinimumContentsLength(40);
  // The activated signal comes only from a choice by the user, so refilling the box from code does
  // not change the remembered line.
  connect(ComboBox_Informations, &QComboBox::activated, this, [this](int Index) {
    FInfoLineSelected = Index;
    ComboBox_Informations->clearFocus();
  });
  infos->addWidget(ComboBox_Informations);
  FStatusPanel0 = new TQMTElidedLabel(this);
  FStatusPanel0->setObjectName(QStringLiteral("StatusBar1"));
  infos->addWidget(FStatusPanel0, 1);
  layout->addLayout(infos);
  // The menu shares its actions with the other menus and the tool buttons, so enabling or renaming
  // an action shows in each of them.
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
  // A click on the button still runs its action; only the arrow beside it opens the menu.
  FOpenButton->setPopupMode(QToolButton::MenuButtonPopup);
  // The exports come with their dialogs; until then they show, disabled.
  QList<QAction*> exports;
  // The order of this list counts: the entries are appended to exports in turn, and the Save
  // button's menu later picks them by position.
  for (const auto& [name, caption] : {std::pair{"Action_Project_Export_CopyProject", "Copy project..."},
                                      std::pair{"Action_Project_Export_AudioVideoFile", "Export to audio-/video file..."},
                                      std::pair{"Action_Project_Export_WavetracksAsWaveFile", "WAVE export..."},
                                      std::pair{"Action_Project_Export_ProjectAsAVIfile",
                                                "Export to audio-/video file [Legacy]..."}}) {
    QAction* e = FActions->Add(QStringLiteral("MainMenu_Project"), QString::fromLatin1(name), QString::fromLatin1(caption));
    // Without an installed hook the entry stays disabled. The tests below compare the name and
    // enable just the entry whose own slot is filled.
    e->setEnabled(false);
    if (QLatin1String(name) == QLatin1String("Action_Project_Export_CopyProject")) {
      e->setEnabled(g_ExportCopyProject.IsInstalled());
      connect(e, &QAction::triggered, this, [this] {
        // The active project is fetched at the click, so the hook gets the one in use then, or
        // null if there is none.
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
        // All four are fetched at the click. If the export, the timeline, the project or the media
        // manager is missing, nothing is touched, not even a running playback.
        const TExportWavetracksHook bounce = g_ExportWavetracks.Installed();
        TMehrSpurControl* t = FProjekte->AssignedMehrSpurControl();
        TMehrSpurProjekt* doc = FProjekte->ActiveProjekt();
        TGlobalMediaManager* gmm = GlobalMediaManager.load();
        if (!bounce || !t || !doc || !gmm) return;
        // Playback is stopped before the export begins and is not started again afterwards.
        if (gmm->Status() != msStopped) gmm->SetStatus(msStopped);
        // Local copies of the marked area, handed to the export and compared with the timeline
        // afterwards. If the area was 1000 to 5000 and from comes back as 0, both ends are
        // written, 0 and 5000; if neither differs, the timeline is not touched.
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
  // The first three exports form one group; the legacy one, at index 3, follows behind a separator
  // of its own.
  PopupMenu_Project_SaveAs->addActions(exports.mid(0, 3));
  PopupMenu_Project_SaveAs->addSeparator();
  PopupMenu_Project_SaveAs->addAction(exports[3]);
  FSaveButton->setMenu(PopupMenu_Project_SaveAs);
  FSaveButton->setPopupMode(QToolButton::MenuButtonPopup);
  SetAcceptDroppedFiles(true);
  // The position in the signal is relative to the widget that sent it, so each connection captures
  // its own w to turn it into a screen position.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(PageControl_Dateien)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& At) { PopupMenu_PageControl_Dateien->popup(w->mapToGlobal(At)); });
  }

  // Play and scroll mode go through their setters, with 0 and 1 as the values for a first start.
  // The controls made above exist by now.
  SetPlayMode(GlobalSettings_ReadInteger(kSection, QStringLiteral("PlayMode"), 0));
  SetScrollMode(GlobalSettings_ReadInteger(kSection, QStringLiteral("ScrollMode"), 1));
  FMainLoop.FInsertValuesMode = 0;
  FPresenterMode = GlobalSettings_ReadBool(kSection, QStringLiteral("PresenterMode"), false);
  FPresenterModeAlwaysToggleESCF5 = GlobalSettings_ReadBool(kSection, QStringLiteral("PresenterModeAlwaysToggleESCF5"), false);
  // The two presenter flags are written directly above, so the check marks have to be brought into
  // line by hand.
  Action_Mode_Presenter->setChecked(FPresenterMode);
  Action_Mode_PresenterModeAlwaysToggleESCF5->setChecked(FPresenterModeAlwaysToggleESCF5);
  // Fills in the commands left empty in the table; a key without a stored setting keeps an empty
  // command.
  for (TPresenterKey& k : FPresenterKeys) k.Command = GlobalSettings_ReadString(kSection, k.Setting, QString());
  // Without a media manager the volume is left alone. With one, its present volume serves as the
  // default, so a missing setting changes nothing.
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    ChangePlaybackVolume(GlobalSettings_ReadInteger(kGlobalSection, QStringLiteral("PlaybackVolume"), gmm->Volume()));
  AudioMixer_SystemControlChange();

  // The callbacks through which the projects object reports to this window. They capture this, so
  // the object holding them must not outlive the window; the destructor frees it by hand for that
  // reason.
  TMehrspurEditorProjekteHost host;
  host.MainWindowVisible = [this] { return FVisible.load(); };
  // Either flag is enough: a close already marked as needing no confirmation, or an unattended
  // one.
  host.ForcedExitPending = [this] { return FCloseWithoutConfirmation || UnattendedClose.load(); };
  host.SetProjectOpening = [](bool Opening) { ProjectOpening = Opening; };
  host.HideNoProjectTab = [this] {
    // The index is -1 once the page has been taken out, so a further call does nothing. removeTab
    // does not delete the page, which is why it is also hidden.
    if (const int i = PageControl_Dateien->indexOf(TabSheet_NoProjectLoaded); i >= 0) {
      PageControl_Dateien->removeTab(i);
      TabSheet_NoProjectLoaded->hide();
    }
  };
  host.HistoryChanged = [this] { RebuildProjectHistoryMenus(); };
  host.ProjectFileUsed = [this](const QString& FileName) { FProjectDialogFileName = FileName; };
  host.LocatorChanged = [this](int64_t Position) { LocatorAnzeige(Position); };
  host.AreaChanged = [this](int64_t Start, int64_t Stop) { AreaAnzeige(Start, Stop); };
  // A right click on the locator works like the space key and toggles playback.
  host.LocatorRightClicked = [this] { StartPause(0); };
  host.LocatorMovedByMouse = [this](int64_t Position, bool Held) { LocatorMovedByMouse(Position, Held); };
  host.EditModeChanged = [this] { TrackModusAnzeige(); };
  host.ActualCommandChanged = [this] { ActualCommandChanged(); };
  // A remembered name whose file has gone falls back to a new project in the projects folder.
  FProjectDialogFileName = GlobalSettings_ReadString(kSection, QStringLiteral("Project_FileName"), QString());
  if (!FProjectDialogFileName.isEmpty() && !QFileInfo::exists(FProjectDialogFileName)) FProjectDialogFileName.clear();
  if (FProjectDialogFileName.isEmpty()) FProjectDialogFileName = ProjectsFolder + QStringLiteral("/unnamed project");
  FMacroDialogFileName = GlobalSettings_ReadString(kSection, QStringLiteral("Macro_FileName"), QString());
  // The same rule as for the project name: a stored file that no longer exists is cleared, and the
  // empty name then becomes "unnamed macro" in the macros folder.
  if (!FMacroDialogFileName.isEmpty() && !QFileInfo::exists(FMacroDialogFileName)) FMacroDialogFileName.clear();
  if (FMacroDialogFileName.isEmpty()) FMacroDialogFileName = MacrosFolder + QStringLiteral("/unnamed macro");
  FHelpFileName = GlobalSettings_ReadString(kGlobalSection, QStringLiteral("Help_FileName"), QString());
  // From here on the callbacks can run, so the fields, menus and tab page they change had to be
  // made before. The host is moved in and must not be used afterwards.
  FProjekte = std::make_unique<TMehrspurEditorProjekte>(*this, std::move(host));
  // Both menus for recent projects exist by now, so a HistoryChanged call can fill them.
  FProjekte->ReadProjectHistory();
  FWaveMenus = new TMehrspurEditorWaveMenus(this, *FProjekte);
  FWaveMenus->ConfigureTracksAction = Action_Tracks_AddRemoveTracks;
  // Paired with the finalization at the start of the destructor.
  CachedFileInfosWithThumbs_Initialization(IsFirstApplicationInstance());
  // The dialog is not owned by this window, yet the callback captures it; the destructor therefore
  // clears the callback again.
  if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG())
    dlg->ActiveTimeline = [this] { return FProjekte->AssignedMehrSpurControl(); };
  FModifyTitelEvent = [this](QObject*, QString& Suffix) { Suffix = FProjekte->TitleSuffix(); };
  // This window and the two after it are made without an owner, so Qt does not delete them with
  // the main window; the destructor does.
  FFormComments = new TFormComments();
  // A floating tool window until the tool-window container holds it.
  FFormExplorer = new TFormExplorer();
  FHintWindow = new TFormHintText();
  {
    TFormHintText::TEnvironment env;
    // Read at each call and not copied, so the hint window notices when the engine becomes ready
    // later. Apart from this and the transparency, the environment keeps its defaults.
    env.EngineInitialized = [this] { return FEngineInitialized; };
    env.Transparency = [] {
      TGlobalMediaManager* gmm = GlobalMediaManager.load();
      // The manager is looked up each time, so a changed setting takes effect without informing
      // the hint window; without a manager the window is opaque.
      return gmm ? int(gmm->GlobalSettings.Transparency_HintWindow) : 255;
    };
    FHintWindow->SetEnvironment(std::move(env));
  }
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    if (auto* control = dynamic_cast<TGMMControlManager*>(gmm->ControlManager()))
      FFormComments->SetControlManager(&control->Manager());
  CreateMainMenu(layout);
  FWaveMenus->AddMainActions(*FActions);
  CreateEditAndViewPanels();

  // From here on FormMehrspurEditor() returns this window. It is set this late so that others do
  // not reach a window whose parts are still missing.
  g_MainWindow = this;
  {
    std::scoped_lock lock(g_PictureQueueLock);
    g_PictureQueue = &FMainLoop;
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The desktop session's commit request is the query before the session ends.
    connect(app, &QGuiApplication::commitDataRequest, this,
            [](QSessionManager&) { TFormORVBaseClass::HandleQueryEndSession(); });
    // Activation sets the update flag every time, but the log gets a line only when active and
    // inactive really alternate: going from inactive to hidden, for example, adds no second line.
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
      const bool active = State == Qt::ApplicationActive;
      if (active) FMainLoop.Needs_AfterApplicationActivateProcessing = true;
      if (active == FApplicationActiveLogged) return;
      FApplicationActiveLogged = active;
      MultitrackEditorLog(active ? QStringLiteral("Message: Application activate...")
                                 : QStringLiteral("Message: Application inactivate..."));
    });
    // The lambda is local, so the screenAdded handler below keeps a copy of it; a reference would
    // dangle once the constructor returns.
    const auto watchScreen = [this](QScreen* Screen) {
      connect(Screen, &QScreen::geometryChanged, this, [this] { DisplayChangeEvent(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* Screen) {
      // A screen plugged in later needs its own geometry connection, or changes of its resolution
      // would go unnoticed.
      watchScreen(Screen);
      DisplayChangeEvent();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { DisplayChangeEvent(); });
  }
  // The application's idle event: runs the step until the transport's timer queues it, and
  // closes the window once the session end has been confirmed.
  FApplicationEvents = new TApplicationEvents(this);
  // Installed on the application object, the filter sees the events before their receivers do. The
  // pointer is kept so that the destructor can take it off again.
  QCoreApplication::instance()->installEventFilter(FApplicationEvents);
  // Listens on the system bus and passes each change on to PowerBroadcast; as a child of the
  // window it is deleted with it.
  FPowerEvents = new TPowerEventsListener(
      QDBusConnection::systemBus(), [this](bool Suspending) { PowerBroadcast(Suspending); }, this);
  FIdleTimer = new QTimer(this);
  // The idle step is due about every 10 ms while the event loop runs; the timer waits whenever the
  // main thread is occupied.
  FIdleTimer->setInterval(10);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { ApplicationEventsIdle_MainthreadOnly(); });
  FIdleTimer->start();
  MultitrackEditorLog(QStringLiteral("Creating Multitrack-Editor OK"));
}

// Takes the window apart in a fixed order: first the ways other threads and modules reach it, then
// its timer, event filter and measuring thread, then the documents, and last the separate windows.
TFormMehrspurEditor::~TFormMehrspurEditor() {
  CachedFileInfosWithThumbs_Finalization();
  // The callback uses this window's projects object, which is freed below, while the dialog may
  // live on.
  if (TConfigurateTracksDLG* dlg = ConfigurateTracksDLG()) dlg->ActiveTimeline = nullptr;
  // Unhooked first: other threads' log lines ask the host whether the window is visible. A
  // window closed by its own caFree goes before the wiring removes the hooks.
  {
    std::scoped_lock lock(g_PictureQueueLock);
    // Cleared only if it is this window's queue, so a newer window's queue would stay. Once the
    // lock is released, a loader's key is dropped instead of reaching FMainLoop, which dies with
    // this window.
    if (g_PictureQueue == &FMainLoop) g_PictureQueue = nullptr;
  }
  // A window that is no longer the published one leaves the pointer and the hooks to the one that
  // is.
  if (g_MainWindow == this) {
    g_MainWindow = nullptr;
    RemoveMainWindowHooks();
    // A later main window starts with an empty status bar hint.
    ClearTempHint();
  }
  // The timer is a child and would live until the base class destructor, so it is stopped before
  // the objects its idle step uses are freed.
  FIdleTimer->stop();
  QCoreApplication::instance()->removeEventFilter(FApplicationEvents);
  // The measuring thread object goes while the window and its meters are still whole.
  FMainLoop.CPU_Infos_Thread.reset();
  // The documents go while the window they report to still exists.
  FProjekte->FreeAllSheets();
  FProjekte.reset();
  // exchange sets the member to null before the delete begins, so code reached from the window's
  // own destructor finds null and not a half-destroyed object.
  delete std::exchange(FFormComments, nullptr);
  delete std::exchange(FFormExplorer, nullptr);
  delete std::exchange(FHintWindow, nullptr);
}

// Call these four before the main window is constructed: its menu entries are enabled there
// according to the slots. A hook set later is stored, but this code does not enable its entry
// afterwards.
void SetExportAudioVideoFileHook(TExportAudioVideoFileHook Hook) { g_ExportAudioVideoFile.Set(Hook); }
void SetExportProjectAsAVIHook(TExportAudioVideoFileHook Hook) { g_ExportProjectAsAVI.Set(Hook); }
void SetExportCopyProjectHook(TExportCopyProjectHook Hook) { g_ExportCopyProject.Set(Hook); }
void SetExportWavetracksHook(TExportWavetracksHook Hook) { g_ExportWavetracks.Set(Hook); }
