// The minimal main window: its ordered shutdown (each step logged, the transport freed), the
// close refused before the start-up has ended, media keys reaching the transport actions and
// the session end closing the window through the forms' forwarding.

#include "main_window/Form_MehrspurEditor.h"
#include "main_window/Form_HintText.h"
#include "main_window/MainWindow_Hooks.h"
#include "core/Globale_Definitionen_Clock.h"
#include "ui/Form_ORV.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <optional>

namespace {

// Records the transport actions instead of running them.
class RecordingMainWindow : public TFormMehrspurEditor {
 public:
  RecordingMainWindow() : TFormMehrspurEditor(nullptr, false) {}
  QStringList Calls;
  void Global_StartPlaying() override { Calls << QStringLiteral("Start"); }
  void Global_PausePlaying() override { Calls << QStringLiteral("Pause"); }
  void Global_StopPlaying() override { Calls << QStringLiteral("Stop"); }
  // The mode becomes part of the recorded text, so a test can tell StartPause(1) from
  // StartPause(2).
  void StartPause(int32_t Mode) override { Calls << QStringLiteral("StartPause(%1)").arg(Mode); }
};

// Each test starts with the program in its state before start-up, with a new media manager and a
// recording window. Tests that need a running program call Initialize_AfterStartup themselves;
// CloseBeforeTheStartUpEndedIsRefused relies on its absence.
class MainWindow : public testing::Test {
 protected:
  void SetUp() override {
    // The capture starts before the manager and the window are built and ends after both are gone,
    // so it also takes in what they log on the way up and down.
    Logged.emplace();
    // These flags are globals shared by every test in the process. They are set here and again in
    // TearDown, so neither an earlier test nor this one leaves a closing or ending state behind.
    ProgramClosing = false;
    ProgramNotRunning = true;
    ProgramStarted = false;
    WindowsSessionEnding = false;
    WindowsSessionExitConfirmed = false;
    GlobalMediaManager = new TGlobalMediaManager(true, false);
    Window = new RecordingMainWindow();
    InstallMainWindowHooks(Window);
    // The main window stands in its own list of tool windows, so the round of close questions in
    // the tests below has to cope with the window that started it.
    ToolWindowList() = {Window.data()};
  }
  void TearDown() override {
    // Window is a QPointer and turns null if the window has already been deleted, in which case
    // this delete does nothing.
    delete Window.data();
    ToolWindowList().clear();
    FreeGlobalMediaManager();
    // Objects given to deleteLater wait for an event loop that no longer runs here. Delivering the
    // deferred deletes by hand frees them inside this test instead of in a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMainWindowLogClosing(false);
    Logged.reset();
    RemoveMainWindowHooks();
    ProgramClosing = false;
    ProgramNotRunning = true;
    ProgramStarted = false;
    WindowsSessionEnding = false;
    WindowsSessionExitConfirmed = false;
    UnattendedClose = false;
  }
  // Events are delivered until the window has run its shutdown (deadline generous).
  bool WaitForShutdown() {
    QDeadlineTimer deadline(20000);
    while (Window && !Window->FormClose_DONE() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(5);
    }
    // A window that is gone counts as shut down, because the QPointer is null then. A false result
    // means that the deadline passed with the window still open.
    return !Window || Window->FormClose_DONE();
  }
  QStringList Log() const { return Logged->Texts(); }
  // Keeps the shutdown lines in their order but leaves out those of the two named managers, so the
  // closing test can compare the rest as an exact list. The match is case-sensitive: "Prepare
  // GlobalMEDIA manager" and "WillBeClosed: lumaVISO server" stay in.
  QStringList ShutdownLines() const {
    QStringList out;
    for (const QString& l : Log())
      if (l.startsWith(QStringLiteral("Shutting down... ")) &&
          !l.contains(QStringLiteral("global media manager")) &&
          !l.contains(QStringLiteral("lumaVISO manager")))
        out << l;
    return out;
  }
  QPointer<RecordingMainWindow> Window;
  std::optional<lvtest::TLogCapture> Logged;
};

TEST_F(MainWindow, ClosingRunsTheOrderedShutdownAndFreesTheTransport) {
  // The remote manager is freed inside its own step.
  SetRemoteCommandsManagerReleaseHook([] { LogEntry(QStringLiteral("remote manager freed"), false, false, QString()); });
  // The destructor removes the hook on every way out of the test, including an ASSERT that returns
  // early; otherwise the hook would still be set for the tests that follow.
  struct TUnhook {
    ~TUnhook() { SetRemoteCommandsManagerReleaseHook(nullptr); }
  } unhook;
  // Without this call the close below would be refused and no shutdown line would be logged.
  Window->Initialize_AfterStartup();
  EXPECT_FALSE(ProgramNotRunning.load());
  Window->show();
  Window->CloseWithoutConfirmation();
  ASSERT_TRUE(Window->FormClose_DONE());
  const QString p = QStringLiteral("Shutting down... (");
  const QStringList want{p + QStringLiteral("Closing opened dialogs)..."),
                         p + QStringLiteral("Prepare GlobalMEDIA manager)..."),
                         p + QStringLiteral("Prepare GlobalMEDIA manager)...DONE"),
                         p + QStringLiteral("Prepare streamingMEDIA manager)..."),
                         p + QStringLiteral("Prepare streamingMEDIA manager)...DONE"),
                         p + QStringLiteral("Closing opened projects)..."),
                         p + QStringLiteral("Shutdown ORV NET server)..."),
                         p + QStringLiteral("Shutdown ORV NET server)...DONE"),
                         p + QStringLiteral("Shutdown ORV NET client)..."),
                         p + QStringLiteral("Shutdown ORV NET client)...DONE"),
                         p + QStringLiteral("Saving explorer cache)..."),
                         p + QStringLiteral("Saving explorer cache)...DONE"),
                         p + QStringLiteral("Saving texture cache)..."),
                         p + QStringLiteral("Saving texture cache)...DONE"),
                         p + QStringLiteral("WillBeClosed: lumaVISO server)..."),
                         p + QStringLiteral("WillBeClosed: lumaVISO server)...OK"),
                         p + QStringLiteral("Releasing ORV NET adapter manager)..."),
                         p + QStringLiteral("Releasing ORV NET adapter manager)...DONE"),
                         p + QStringLiteral("Releasing remote commands manager)..."),
                         p + QStringLiteral("Releasing remote commands manager)...DONE")};
  QStringList got = ShutdownLines();
  ASSERT_FALSE(got.isEmpty());
  // The farewell line holds the time taken, which differs from run to run. Only its start is
  // checked, and it is removed before the exact comparison.
  EXPECT_TRUE(got.last().startsWith(
      QStringLiteral("Shutting down... good bye... tschuess... nearly done now [Took ")));
  got.removeLast();
  EXPECT_EQ(got, want);
  // The transport was freed between the windows' saving and the adapter manager.
  const QStringList log = Log();
  const auto at = [&log](const QString& t) { return log.indexOf(t); };
  // The media manager's lines were filtered out of the list above, so their nesting is checked by
  // position in the whole log: releasing starts, closing starts, closing is done, releasing is
  // done.
  EXPECT_LT(at(p + QStringLiteral("Releasing global media manager)...")),
            at(p + QStringLiteral("Closing global media manager)...")));
  EXPECT_LT(at(p + QStringLiteral("Closing global media manager)... DONE")),
            at(p + QStringLiteral("Releasing global media manager)...DONE")));
  // The hook's own entry must fall between the start and the DONE line of its step, which shows
  // that the manager is freed inside the step and not before or after it.
  const qsizetype freed = at(QStringLiteral("remote manager freed"));
  EXPECT_LT(at(p + QStringLiteral("Releasing remote commands manager)...")), freed);
  EXPECT_LT(freed, at(p + QStringLiteral("Releasing remote commands manager)...DONE")));
  EXPECT_EQ(GlobalMediaManager.load(), nullptr);
  EXPECT_TRUE(ProgramClosing.load());
  EXPECT_TRUE(ProgramNotRunning.load());
  // The whole list is compared, so a second stop or any other transport action during the shutdown
  // would fail here.
  EXPECT_EQ(Window->Calls, QStringList{QStringLiteral("Stop")});
}

// The refusal must leave nothing half done: the closing flag stays false and the media manager
// still exists, so the start-up can go on.
TEST_F(MainWindow, CloseBeforeTheStartUpEndedIsRefused) {
  Window->CloseWithoutConfirmation();
  EXPECT_FALSE(Window->FormClose_DONE());
  EXPECT_FALSE(ProgramClosing.load());
  EXPECT_NE(GlobalMediaManager.load(), nullptr);
}

// A tool window that objects to the program's close until it is allowed.
class ObjectingToolWindow : public TFormORV {
 public:
  bool Allow = false;
  int Asked = 0;
  // The objection is made before the base class is called, and the count goes up on each question
  // whether or not the close is allowed.
  void FormCloseQuery(QObject* Sender, bool& CanClose) override {
    ++Asked;
    if (!Allow) CanClose = false;
    TFormORV::FormCloseQuery(Sender, CanClose);
  }
};

// Guards against a tool window's own refusal (hide instead of close) blocking every program
// close, and against a refused close that is never asked again.
TEST_F(MainWindow, EveryListedWindowIsAskedAndARefusalKeepsTheProgram) {
  Window->Initialize_AfterStartup();
  TFormORV plain;
  ObjectingToolWindow objecting;
  plain.show();
  // The objecting window stands last, so its count of 1 shows that the round went past the main
  // window and the plain window without stopping at either.
  ToolWindowList() = {Window.data(), &plain, &objecting};
  Window->CloseWithoutConfirmation();
  EXPECT_FALSE(Window->FormClose_DONE());
  EXPECT_FALSE(ProgramClosing.load());
  EXPECT_EQ(objecting.Asked, 1);
  // Being asked must not hide the plain window, since the program goes on running after the
  // refusal.
  EXPECT_TRUE(plain.isVisible());
  // The second close has to put the question again: the count goes from 1 to 2, and now nothing
  // holds the shutdown back.
  objecting.Allow = true;
  Window->CloseWithoutConfirmation();
  EXPECT_EQ(objecting.Asked, 2);
  EXPECT_TRUE(Window->FormClose_DONE());
}

// Guards against the main window's keys dying in the program's other windows, and against them
// stealing what a text field in such a window is typed.
TEST_F(MainWindow, KeysInAnotherProgramWindowReachTheMainWindowsShortcuts) {
  Window->Initialize_AfterStartup();
  TFormORV tool;
  auto* field = new QLineEdit(&tool);
  tool.show();
  tool.activateWindow();
  // The focus belongs to the active window, so the cases wait until the tool window is active
  // before they move it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
  struct Case {
    bool inField;
    int key;
    Qt::KeyboardModifiers mods;
    QStringList want;
  };
  // The same space key gives three results: StartPause(0) alone, Stop with Ctrl and Shift, and
  // nothing while the text field has the focus. Ctrl+Alt+J shows that a combination without a
  // transport action calls none.
  const Case cases[] = {{false, Qt::Key_Space, Qt::NoModifier, {QStringLiteral("StartPause(0)")}},
                        {false, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, {QStringLiteral("Stop")}},
                        {true, Qt::Key_Space, Qt::NoModifier, {}},
                        {false, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, {}}};
  for (const Case& c : cases) {
    Window->Calls.clear();
    if (c.inField) field->setFocus();
    else if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    // With no focus widget the key goes to the tool window itself, as it would for a window in
    // which nothing has the focus.
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &tool;
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    // An event sent this way does not pass Qt's own shortcut lookup for real key presses, so a
    // recorded call shows that the program passed the key on to the main window.
    QCoreApplication::sendEvent(receiver, &press);
    EXPECT_EQ(Window->Calls, c.want) << c.key << " in field " << c.inField;
  }
}

TEST_F(MainWindow, MediaKeysReachTheTransportActions) {
  Window->Initialize_AfterStartup();
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* want;
  };
  // Only the modifier tells the three toggle rows apart: Ctrl gives mode 1, Shift gives mode 2 and
  // no modifier gives mode 0.
  const Key keys[] = {{Qt::Key_MediaTogglePlayPause, Qt::ControlModifier, "StartPause(1)"},
                      {Qt::Key_MediaTogglePlayPause, Qt::ShiftModifier, "StartPause(2)"},
                      {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, "StartPause(0)"},
                      {Qt::Key_MediaPlay, Qt::NoModifier, "Start"},
                      {Qt::Key_MediaPause, Qt::NoModifier, "Pause"},
                      {Qt::Key_MediaStop, Qt::NoModifier, "Stop"}};
  for (const Key& k : keys) {
    Window->Calls.clear();
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QCoreApplication::sendEvent(Window.data(), &press);
    // Comparing with a list of one entry also catches a key that triggers its action twice or
    // triggers a second action as well.
    EXPECT_EQ(Window->Calls, QStringList{QString::fromLatin1(k.want)}) << k.want;
  }
}

TEST_F(MainWindow, SessionEndQueryClosesTheWindowOnItsNextIdleEvent) {
  Window->Initialize_AfterStartup();
  // A result of 1 tells Windows that the program agrees to the end of the session. The call itself
  // only sets the shutdown going, so the test must deliver events before it can look for the
  // result.
  EXPECT_EQ(TFormORVBaseClass::HandleQueryEndSession(), 1);
  EXPECT_TRUE(WindowsSessionEnding.load());
  ASSERT_TRUE(WaitForShutdown());
  EXPECT_TRUE(
      Log().contains(QStringLiteral("WM_QUERYENDSESSION received -> Initiating shutdown sequence...")));
  // This is the last step in the order that the closing test checks, so finding it shows that the
  // shutdown ran through to its end.
  EXPECT_TRUE(ShutdownLines().contains(
      QStringLiteral("Shutting down... (Releasing remote commands manager)...DONE")));
  // No window is asked twice once the session ends.
  EXPECT_EQ(TFormORVBaseClass::HandleQueryEndSession(), 1);
}

}  // namespace

TEST_F(MainWindow, AControlsHintGoesToTheHintWindowInsteadOfATooltip) {
  TFormORV tool;
  auto* button = new QPushButton(QStringLiteral("Go"), &tool);
  button->setToolTip(QStringLiteral("Start playback (SPACE toggles start / pause)"));
  tool.show();
  TFormHintText* hint = Window->HintWindow();
  ASSERT_NE(hint, nullptr);
  Window->show();
  Window->Initialize_AfterStartup();
  // The time is passed to the hint window by hand, so a second can go by between the two idle
  // steps without the test waiting for it.
  const int64_t now = GetGlobalMSecClock();
  hint->IdleAction(hint, now);  // the cursor at rest
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
  // The help event is what Qt sends when the cursor rests on a control. Sending it directly makes
  // the test independent of where the real cursor stands.
  QCoreApplication::sendEvent(button, &help);
  // The hint window lays it out at its next idle step.
  hint->IdleAction(hint, now + 1000);
  EXPECT_EQ(hint->ActualHintText(), QStringLiteral("Start playback (SPACE toggles start / pause)"));
  EXPECT_FALSE(QToolTip::isVisible()) << "the system's tooltip stays off";
}

TEST_F(MainWindow, TheTrayMenuOffersTransportWindowsAndExitWithoutATrayToo) {
  Window->show();
  Window->Initialize_AfterStartup();
  Window->TrayIcon_Setup(QStringLiteral("lumaVISO"));
  // The second call is intended: setting up again must neither double the menu's entries nor log
  // the missing tray twice.
  Window->TrayIcon_Setup(QStringLiteral("lumaVISO"));
  ASSERT_NE(Window->PopupMenu_TaskbarIcon, nullptr);
  QStringList items;
  for (QAction* a : Window->PopupMenu_TaskbarIcon->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  // The list is compared from "Show main window" to its end, so the entries before it can change
  // without breaking this check, while an added or doubled entry after it fails.
  EXPECT_EQ(items.mid(items.indexOf(QStringLiteral("Show main window"))),
            (QStringList{"Show main window", "Hide main window", "-", "Restore / Activate", "Minimize / Hide", "-", "Exit",
                         "-", "Close this menu"}));
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    EXPECT_EQ(Log().filter(QStringLiteral("no system tray")).size(), 1) << "logged once";
  Window->PopupMenu_TaskbarIconPopup();
  // The check mark is brought up to date when the menu opens; it is set here because the window
  // was shown at the start of the test.
  EXPECT_TRUE(Window->MI_TaskbarIcon_Showmainwindow->isChecked());
  Window->MI_TaskbarIcon_Application_MinimizeClick();
  EXPECT_TRUE(Log().contains(QStringLiteral("MI_TaskbarIcon_Application_MinimizeClick: Application.Minimize")))
      << Log().join('\n').toStdString();
}

TEST_F(MainWindow, TheWindowFitsASmallScreenAndItsToolPanelsScrollInstead) {
  // Fault: the tool panels' row forced a minimum width wider than a 1280 px screen.
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  // The limit is the width asked for in the resize below: a larger minimum would keep the window
  // from shrinking to 800 pixels.
  EXPECT_LE(Window->minimumSizeHint().width(), 800);
  Window->resize(800, 600);
  auto* strip = Window->findChild<QScrollArea*>(QStringLiteral("ScrollBox_ToolPanels"));
  ASSERT_NE(strip, nullptr);
  // The window system may apply a new size later, so the scroll range is read only once the width
  // has really become 800.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window->width() == 800; }, 5000));
  // A scroll bar's maximum stays 0 while the content fits its viewport. A value above 0 means that
  // the panels kept their width and can be scrolled to.
  EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the panels that do not fit are scrolled to";
}

// A clock set by hand, in milliseconds. It is a global because the clock is handed over as the
// address of a plain function, which can carry no state of its own.
int64_t g_InfoClock = 0;
int64_t InfoClock() { return g_InfoClock; }

TEST_F(MainWindow, TheMixersLineIsRefreshedOnceASecondNotEveryIdleStep) {
  // Fault: the line was rebuilt at the idle rate, repainting the box whenever a figure moved.
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  QComboBox* box = Window->ComboBox_Informations;
  g_InfoClock = 50'000;
  SetGlobalMediaManagerClock(&InfoClock);
  // Takes the test clock out on every way out of the test, so that a failed ASSERT does not leave
  // later tests with a clock that stands still.
  struct TClockBack {
    ~TClockBack() { SetGlobalMediaManagerClock(nullptr); }
  } clockBack;
  // This update at 50000 ms builds the line and starts the second against which the later calls
  // are measured.
  Window->Update_InfoSections();
  const QString fresh = box->itemText(0);
  ASSERT_TRUE(fresh.startsWith(QStringLiteral("Wavemixer: ")));
  box->setItemText(0, QStringLiteral("stale"));  // stands for figures that moved meanwhile
  // The calls come at 50010, 50500 and 50999 ms, all less than 1000 ms after the line was built,
  // so the marker text must survive each of them.
  for (const int64_t step : {10, 500, 999}) {
    g_InfoClock = 50'000 + step;
    Window->Update_InfoSections();
    EXPECT_EQ(box->itemText(0), QStringLiteral("stale")) << "at +" << step << " ms";
  }
  // 51000 - 50000 is exactly 1000 ms, so the limit itself already counts as a full second.
  g_InfoClock = 51'000;
  Window->Update_InfoSections();
  EXPECT_EQ(box->itemText(0), fresh) << "a second later the line is rebuilt";
}

TEST_F(MainWindow, TheInformationBoxKeepsTheMixersLineAndTheOperatorsChoice) {
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  QComboBox* box = Window->ComboBox_Informations;
  ASSERT_NE(box, nullptr);
  Window->Update_InfoSections();
  ASSERT_EQ(box->count(), 1);
  EXPECT_TRUE(box->itemText(0).startsWith(QStringLiteral("Wavemixer: "))) << box->itemText(0).toStdString();
  // Stands for a line from another part of the program. The mixer may rewrite its own entry 0 but
  // must not remove this one or add a second line of its own.
  box->addItem(QStringLiteral("Projector 1: on"));
  box->setCurrentIndex(1);
  // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is emitted by hand to pass for the operator's choice.
  emit box->activated(1);
  Window->Update_InfoSections();
  EXPECT_EQ(box->count(), 2) << "the mixer keeps its one line";
  EXPECT_EQ(box->currentIndex(), 1);
  EXPECT_TRUE(box->itemText(0).startsWith(QStringLiteral("Wavemixer: ")));

  // The dropped list reaches the window's left client edge and keeps the box's right edge.
  box->showPopup();
  // The view sits inside a popup window of its own, and it is that window's place on the screen
  // that counts.
  const QRect list = box->view()->window()->geometry();
  EXPECT_EQ(list.left(), Window->mapToGlobal(QPoint(0, 0)).x());
  // QRect::right() is the last pixel inside the rectangle, hence the - 1: a box 200 pixels wide
  // that starts at x = 300 ends at 499.
  EXPECT_EQ(list.right(), box->mapToGlobal(QPoint(box->width() - 1, 0)).x());
  box->hidePopup();
  // Closing the list without picking an entry must leave the operator's earlier choice in place.
  EXPECT_EQ(box->currentIndex(), 1);
}

// A checked transport button stands in the highlight colour, painted without a style sheet: a
// sheet gave each repaint a new palette and filled the pixmap cache with entries never found again.
TEST_F(MainWindow, ACheckedTransportButtonStandsInTheHighlightColour) {
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
  QToolButton* start = nullptr;
  // The button is found through the action it carries, so the test does not depend on the button's
  // name or its place in the window.
  for (QToolButton* b : Window->findChildren<QToolButton*>())
    if (b->defaultAction() == Window->Action_Playback_Start) start = b;
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->styleSheet().isEmpty());
  const QColor highlight = start->palette().color(QPalette::Highlight);
  // A point near the edge shows the button's background, clear of the icon in the middle.
  const QPoint corner(2, 2);
  // Without this check the test would also pass with a style whose ordinary button already has the
  // highlight colour.
  EXPECT_NE(start->grab().toImage().pixelColor(corner), highlight) << "unchecked: the style's own look";
  // The tool button takes its checked state from its default action, so checking the action is
  // enough to change how the button is painted.
  Window->Action_Playback_Start->setChecked(true);
  EXPECT_EQ(start->grab().toImage().pixelColor(corner), highlight);
}

namespace {

// The macro dialog's file and the help file come back at the next start; a macro file that has
// gone falls back to a new one in the macros folder.
TEST(MainWindowFiles, TheMacroAndHelpFileNamesComeBackAndAMissingMacroFallsBack) {
  // This test uses no fixture, so it makes and frees the media manager itself. The macro file is
  // really written because the window looks for it at the start.
  const QString dir = lvtest::NewTempDir(QStringLiteral("macros"));
  const QString macro = dir + QStringLiteral("/kept.ORV_Macro");
  ASSERT_TRUE(lvtest::WriteFile(macro, "x"));
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    // The settings are written before the window is built, because the window already has both
    // file names when its constructor returns.
    GlobalSettings_WriteString(QStringLiteral("FormMehrspurEditor"), QStringLiteral("Macro_FileName"),
                               present ? macro : dir + QStringLiteral("/gone.ORV_Macro"));
    GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Help_FileName"), QStringLiteral("/opt/help.pdf"));
    GlobalMediaManager = new TGlobalMediaManager(true, false);
    {
      // The block ends the window's life before the media manager is freed below.
      TFormMehrspurEditor window(nullptr, false);
      EXPECT_EQ(window.MacroDialogFileName(), present ? macro : MacrosFolder + QStringLiteral("/unnamed macro"));
      EXPECT_EQ(window.HelpFileName(), QStringLiteral("/opt/help.pdf"));
      // The stored name is emptied while the window still holds it. Reading "/opt/help.pdf" back
      // afterwards can then only come from the closing, not from the value written above.
      GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Help_FileName"), QString());
      window.FormWillBeClosed();
      EXPECT_EQ(GlobalSettings_ReadString(QStringLiteral("FormMehrspurEditor"), QStringLiteral("Macro_FileName"), {}),
                window.MacroDialogFileName());
      EXPECT_EQ(GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("Help_FileName"), {}),
                QStringLiteral("/opt/help.pdf"));
    }
    FreeGlobalMediaManager();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A tool panel rolled up by its caption comes back rolled up at the next start; the closing
// writes the state, then rolls the panel down and writes its width.
TEST(MainWindowPanels, ARolledUpToolPanelComesBackRolledUp) {
  const QString section = QStringLiteral("FormMehrspurEditor");
  // Sets a known start, since an earlier run may have left the panel rolled up in the stored
  // settings.
  GlobalSettings_WriteBool(section, QStringLiteral("scExPanel_Edit_RollUpState"), false);
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  // Rolled up (Up) or down as the last closing left it; a click on the caption turns it over.
  const auto startAndClose = [&](bool Up) {
    TFormMehrspurEditor window(nullptr, false);
    auto* caption = window.findChild<QToolButton*>(QStringLiteral("scExPanel_Edit_RollUp"));
    auto* undo = window.findChild<QToolButton*>(QStringLiteral("scButton_Edit_Undo"));
    // An ASSERT inside the lambda ends only this one start and close; the calls after it still
    // run.
    ASSERT_TRUE(caption && undo);
    EXPECT_EQ(caption->isChecked(), Up);
    // The window is never shown, so isVisible would be false for every child. isHidden tells
    // whether the button itself was hidden.
    EXPECT_EQ(undo->isHidden(), Up);
    caption->click();
    EXPECT_EQ(undo->isHidden(), !Up);
    window.FormWillBeClosed();
    // The default handed to the read is the opposite of the expected value, so a state that was
    // never written fails instead of passing by chance.
    EXPECT_EQ(GlobalSettings_ReadBool(section, QStringLiteral("scExPanel_Edit_RollUpState"), Up), !Up);
    EXPECT_FALSE(undo->isHidden()) << "the closing leaves the panel rolled down";
    // A width larger than the caption alone shows that it was measured after the panel was rolled
    // down, with its buttons counted in.
    EXPECT_GT(GlobalSettings_ReadInteger(section, QStringLiteral("scExPanel_Edit_Width"), 0), caption->sizeHint().width());
  };
  // Each run begins with what the one before it stored: the first starts down and stores up, the
  // second starts up and stores down, the third starts down and stores up again. That last state
  // is why the setting is put back below.
  startAndClose(false);
  startAndClose(true);
  startAndClose(false);
  // The windows of later tests start with it rolled down.
  GlobalSettings_WriteBool(section, QStringLiteral("scExPanel_Edit_RollUpState"), false);
  FreeGlobalMediaManager();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
