// The window manager's arrangements: what a save writes, what a restore makes of it (monitors,
// fractions out of range, full screen), slots that were not confirmed, failed saves, the
// standard arrangement and bringing windows forward or hiding them.

#include "MainWindowFixture.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_WindowManager.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "ui/Form_ORV.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

const QList<QRect> kMonitors = {QRect(0, 0, 1400, 900), QRect(1400, 0, 1024, 768)};

class WindowManagerArrangements : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }

  void SetUp() override {
    FOldConfiguration = ConfigurationFolder;
    ConfigurationFolder = lvtest::NewTempDir(QStringLiteral("wm")) + QLatin1Char('/');
    WindowManagerState = 0;
    Env.WorkAreas = [] { return kMonitors; };
    Env.OutputFullScreen = [this] { return FullScreen; };
    Env.OutputWindow = [this]() -> QWidget* { return Output; };
    Env.ScreenOnlyChecked = [this] { return ScreenOnly; };
    Output = AddWindow(2, QRect(100, 100, 640, 360));
    Explorer = AddWindow(100, QRect(140, 90, 700, 450));
    Explorer->setMinimumSize(100, 100);
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    ToolWindowList().clear();
    Windows.clear();
    ConfigurationFolder = FOldConfiguration;
    WindowManagerState = 4;
  }

  TFormORV* AddWindow(int Tag, const QRect& Bounds) {
    auto w = std::make_unique<TFormORV>();
    w->setProperty("Tag", Tag);
    w->setWindowTitle(QStringLiteral("Window ") + QString::number(Tag));
    w->setGeometry(Bounds);
    w->show();
    ToolWindowList().append(w.get());
    SortToolWindowList();
    Windows.push_back(std::move(w));
    return Windows.back().get();
  }
  TWindowManager Manager() { return TWindowManager(Env); }
  QString File(int Nr) const { return WindowManagerFileName(Nr); }

  lvtest::TLogCapture Log;
  TWindowManager::TEnvironment Env;
  std::vector<std::unique_ptr<TFormORV>> Windows;
  TFormORV* Output = nullptr;
  TFormORV* Explorer = nullptr;
  bool FullScreen = false;
  bool ScreenOnly = false;
  QString FOldConfiguration;
};

// Guards against positions stored in pixels, or against the wrong monitor's work area: the
// running arrangement is written as fractions of the window's own monitor.
TEST_F(WindowManagerArrangements, SavingTheRunningArrangementWritesFractionsOfTheWorkArea) {
  Explorer->setGeometry(QRect(1400 + 256, 192, 512, 384));  // on the second monitor
  ASSERT_TRUE(Manager().SaveWindowSettings(-1));
  ASSERT_TRUE(QFile::exists(ConfigurationFolder + QStringLiteral("WindowConfiguration-1.ini")));
  TQMTIniFile ini(File(-1));
  const QString s = QStringLiteral("WindowSettingsNr-1");
  EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("FormExplorerStored"), false));
  EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("FormExplorerMonitor"), -1), 1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("FormExplorerLeft"), -1), 0.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("FormExplorerTop"), -1), 0.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("FormExplorerWidth"), -1), 0.75);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("FormExplorerHeight"), -1), 0.75);
  EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("FormLumaVISOOutputIsVisible"), false));
  // The float is written with a point, whatever the locale.
  EXPECT_TRUE(lvtest::ReadFile(File(-1)).contains("FormExplorerLeft=0.25"));
  EXPECT_TRUE(Log.Has(QStringLiteral("ORV windowmanager: Saving window positions(-1) OK")));
  EXPECT_EQ(WindowManagerState.load(), 0);
}

// Guards against a full-screen show overwriting the windowed arrangement: both directions use
// the file of -2 while the output is in full screen.
TEST_F(WindowManagerArrangements, FullScreenSavesAndRestoresTheSecondArrangement) {
  FullScreen = true;
  ASSERT_TRUE(Manager().SaveWindowSettings(-1));
  EXPECT_TRUE(QFile::exists(File(-2)));
  EXPECT_FALSE(QFile::exists(File(-1)));
  const QRect saved = Explorer->geometry();
  Explorer->setGeometry(QRect(10, 10, 300, 200));
  ASSERT_TRUE(Manager().RestoreWindowSettings(-1));
  EXPECT_TRUE(Log.Has(QStringLiteral("ORV windowmanager: Restoring window positions(-2) OK")));
  EXPECT_EQ(Explorer->geometry(), saved);
}

// Guards against windows restored off every monitor or with a size of zero or less.
struct TRestoreCase {
  const char* Name;
  const char* Keys;  // the explorer's keys after "FormExplorer"
  QRect Want;
};
class WindowManagerRestore : public WindowManagerArrangements, public testing::WithParamInterface<TRestoreCase> {};

TEST_P(WindowManagerRestore, PlacesTheWindowOnAMonitorsWorkArea) {
  QByteArray text = "[WindowSettingsNr-1]\nFormExplorerStored=1\nFormExplorerIsVisible=1\nFormExplorerState=0\n";
  for (const QByteArray& k : QByteArray(GetParam().Keys).split(';')) text += "FormExplorer" + k + "\n";
  ASSERT_TRUE(lvtest::WriteFile(File(-1), text));
  ASSERT_TRUE(Manager().RestoreWindowSettings(-1));
  EXPECT_EQ(Explorer->geometry(), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowManagerRestore,
    testing::Values(
        TRestoreCase{"SecondMonitor", "Monitor=1;Left=0.5;Top=0.5;Width=1;Height=1", QRect(1912, 384, 512, 384)},
        TRestoreCase{"MonitorNotThereGoesToTheFirst", "Monitor=3;Left=0.5;Top=0.5;Width=1;Height=1",
                     QRect(700, 450, 700, 450)},
        // Pushed to the right edge, the window still lies inside the work area.
        TRestoreCase{"LeftBeyondOneEndsAtTheRightEdge", "Monitor=0;Left=1.7;Top=0;Width=2;Height=0.5",
                     QRect(1300, 0, 100, 450)},
        TRestoreCase{"RightBeforeLeftGivesTheMinimumSize", "Monitor=0;Left=0.5;Top=0.5;Width=0.2;Height=0.1",
                     QRect(700, 450, 100, 100)}),
    [](const testing::TestParamInfo<TRestoreCase>& Info) { return std::string(Info.param.Name); });

TEST(WindowManagerStartOptions, WholeParametersOrAOneValueCount) {
  struct Case {
    QStringList args;
    bool maximize, only, hide;
  };
  const Case cases[] = {{{QStringLiteral(".screen_maximize")}, true, false, false},
                        {{QStringLiteral(".SCREEN_MAXIMIZE=1")}, false, false, false},
                        {{QStringLiteral(".SCREEN_ONLY")}, false, true, false},
                        {{QStringLiteral(".SCREEN_ONLY=1")}, false, true, false},
                        {{QStringLiteral(".SCREEN_ONLY=0")}, false, false, false},
                        {{QStringLiteral("show.orvproj"), QStringLiteral(".Screen_Hide")}, false, false, true},
                        {{QStringLiteral(".SCREEN_HIDE=1")}, false, false, true}};
  for (const Case& c : cases) {
    const TScreenStartOptions o = ScreenStartOptions(c.args);
    EXPECT_EQ(o.Maximize, c.maximize) << c.args.join(' ').toStdString();
    EXPECT_EQ(o.Only, c.only) << c.args.join(' ').toStdString();
    EXPECT_EQ(o.Hide, c.hide) << c.args.join(' ').toStdString();
  }
}

// Guards against the output window missing from the arrangements (it is made after the others
// were placed) and against start options that are ignored, or that act on a running program.
TEST_F(WindowManagerArrangements, TheOutputWindowIsRestoredAloneAndTakesTheStartOptions) {
  ASSERT_TRUE(lvtest::WriteFile(
      File(-1), "[WindowSettingsNr-1]\nFormLumaVISOOutputStored=1\nFormLumaVISOOutputIsVisible=1\n"
                "FormLumaVISOOutputState=0\nFormLumaVISOOutputLeft=0.5\nFormLumaVISOOutputTop=0\n"
                "FormLumaVISOOutputWidth=1\nFormLumaVISOOutputHeight=0.5\nFormExplorerStored=1\n"
                "FormExplorerIsVisible=1\nFormExplorerLeft=0\nFormExplorerTop=0\nFormExplorerWidth=0.5\n"
                "FormExplorerHeight=0.5\n"));
  const bool wasStarting = ProgramNotRunning.load();
  QStringList args;
  Env.Arguments = [&args] { return args; };
  const QRect explorerBefore = Explorer->geometry();
  ProgramNotRunning = true;
  ASSERT_TRUE(Manager().RestoreWindowFrom(-1, Output));
  EXPECT_EQ(Output->geometry(), QRect(700, 0, 700, 450));
  EXPECT_EQ(Explorer->geometry(), explorerBefore);
  args = {QStringLiteral(".SCREEN_ONLY")};
  ASSERT_TRUE(Manager().RestoreWindowSettings(-1));
  EXPECT_TRUE(Output->isVisible());
  EXPECT_FALSE(Explorer->isVisible());
  EXPECT_TRUE(Explorer->FIsHiddenByWindowManager);
  args = {QStringLiteral(".SCREEN_HIDE=1")};
  ASSERT_TRUE(Manager().RestoreWindowFrom(-1, Output));
  EXPECT_FALSE(Output->isVisible());
  EXPECT_TRUE(Output->FIsHiddenByWindowManager);
  // Once the program runs, the command line no longer counts.
  ProgramNotRunning = false;
  ASSERT_TRUE(Manager().RestoreWindowSettings(-1));
  EXPECT_TRUE(Output->isVisible());
  EXPECT_TRUE(Explorer->isVisible());
  ProgramNotRunning = wasStarting;
}

// Guards against saving the show's screen-only state as the operator's arrangement.
TEST_F(WindowManagerArrangements, ScreenOnlySavesNothing) {
  ScreenOnly = true;
  EXPECT_FALSE(Manager().SaveWindowSettings(-1));
  EXPECT_FALSE(QFile::exists(File(-1)));
  EXPECT_EQ(WindowManagerState.load(), 0);
}

// Guards against a cancelled name prompt that renames the slot or rewrites its file.
TEST_F(WindowManagerArrangements, ACancelledSlotPromptChangesNothing) {
  const QString section = QStringLiteral("WindowSettingsNr2");
  GlobalSettings_WriteBool(section, QStringLiteral("Stored"), true);
  GlobalSettings_WriteString(section, QStringLiteral("Comment"), QStringLiteral("Stage"));
  const QByteArray before = "[WindowSettingsNr2]\r\nFormExplorerLeft=0.125\r\n";
  ASSERT_TRUE(lvtest::WriteFile(File(2), before));
  QString proposed;
  Env.AskSlotName = [&proposed](QString& Name) {
    proposed = Name;
    return false;
  };
  Manager().SaveWindowSettings(2);
  EXPECT_EQ(proposed, QStringLiteral("Stage"));
  EXPECT_EQ(lvtest::ReadFile(File(2)), before);
  EXPECT_EQ(TWindowManager::SlotName(2), QStringLiteral("Stage"));
  EXPECT_TRUE(TWindowManager::SlotStored(2));
  // Confirmed, the slot takes the name and the file the windows.
  Env.AskSlotName = [](QString& Name) {
    Name = QStringLiteral("Rehearsal");
    return true;
  };
  ASSERT_TRUE(Manager().SaveWindowSettings(2));
  EXPECT_EQ(TWindowManager::SlotName(2), QStringLiteral("Rehearsal"));
  EXPECT_TRUE(lvtest::ReadFile(File(2)).contains("FormExplorerStored=1"));
}

// Guards against a failed save that deletes the last good arrangement.
TEST_F(WindowManagerArrangements, AFailedSaveKeepsTheOldFileAndSaysFailed) {
  ASSERT_TRUE(QDir().mkpath(File(-1)));  // a folder where the file should go cannot be written
  EXPECT_FALSE(Manager().SaveWindowSettings(-1));
  EXPECT_TRUE(QFileInfo(File(-1)).isDir());
  EXPECT_TRUE(Log.Contains(QStringLiteral("ORV windowmanager: Saving window positions(-1) Exception: ")));
  EXPECT_TRUE(Log.Has(QStringLiteral("ORV windowmanager: Saving window positions(-1) FAILED")));
  EXPECT_FALSE(Log.Contains(QStringLiteral("-> Deleting file")));
  EXPECT_EQ(WindowManagerState.load(), 0);
}

// Guards against the standard arrangement stretching a window that has a fixed size.
TEST_F(WindowManagerArrangements, TheStandardArrangementKeepsAFixedWindowsSize) {
  TFormORV* container = AddWindow(3, QRect(0, 0, 320, 240));
  container->setFixedSize(320, 240);
  Manager().ArrangeWindows_Dododize();
  EXPECT_EQ(WindowManagerState.load(), 3);
  EXPECT_EQ(container->geometry(), QRect(840, 360, 320, 240));  // at 0.6, 0.4 of the first monitor
  EXPECT_EQ(Output->geometry(), QRect(840, 0, 560, 360));
}

// Guards against hiding the show's output while it is in full screen.
TEST_F(WindowManagerArrangements, HideLeavesTheFullScreenOutputAlone) {
  FullScreen = true;
  TWindowManager wm = Manager();
  wm.HideForm(Output);
  EXPECT_TRUE(Output->isVisible());
  FullScreen = false;
  wm.HideForm(Output);
  EXPECT_FALSE(Output->isVisible());
  EXPECT_TRUE(Output->FIsHiddenByWindowManager);
}

// Guards against an activation key that only ever raises: on the window in front it minimises
// it and hands the focus to the output.
TEST_F(WindowManagerArrangements, ActivatingTheWindowInFrontMinimisesItAndFocusesTheOutput) {
  QWidget main;
  main.show();
  Env.MainWindow = [&main]() -> QWidget* { return &main; };
  TWindowManager wm = Manager();
  Explorer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Explorer));
  EXPECT_FALSE(wm.Activate_AForm(Explorer, true, false));
  EXPECT_TRUE(Explorer->isMinimized());
  EXPECT_TRUE(QTest::qWaitForWindowActive(Output));
  // The next press brings it back.
  EXPECT_TRUE(wm.Activate_AForm(Explorer, true, false));
  EXPECT_FALSE(Explorer->isMinimized());
}

// A restore brings forward the windows it activates, the main window last, so the main window
// ends active. Fault guarded: the main window still counted as active from before (the window
// system answers later), so bringing it forward handed the activation on to the output.
TEST_F(WindowManagerArrangements, ARestoreLeavesTheMainWindowActive) {
  TFormORV* main = AddWindow(1, QRect(0, 0, 800, 600));
  Env.MainWindow = [main]() -> QWidget* { return main; };
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  ASSERT_TRUE(Manager().SaveWindowSettings(-1));
  ASSERT_TRUE(Manager().RestoreWindowSettings(-1));
  // Every activation asked for has arrived.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), main)
      << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
}

}  // namespace

namespace {

class MainWindowPictureQueue : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
};

// Guards against a picture queued by several loader threads being rebuilt once per thread, and
// against a queue reached after its window went.
TEST_F(MainWindowPictureQueue, APictureQueuedFromTwoThreadsIsQueuedOnce) {
  auto* window = new TFormMehrspurEditor(nullptr, false);
  const int32_t before = window->MainLoop().ImagesToUpdateCount();
  const auto queue = [] {
    for (int i = 0; i < 200; ++i) AddImageToUpdateInMainThread(QStringLiteral("/pictures/stage.png"));
  };
  std::thread a(queue), b(queue);
  a.join();
  b.join();
  EXPECT_EQ(window->MainLoop().ImagesToUpdateCount(), before + 1);
  delete window;
  AddImageToUpdateInMainThread(QStringLiteral("/pictures/late.png"));  // no window: nothing happens
}

}  // namespace
