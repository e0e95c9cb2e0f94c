// Command-line hand-over joins a path split at blanks back into one entry; the log callback
// shapes lines with the thread name and tag exactly.

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Feeds start-up and main-window helpers with fixed input and compares the exact text, calls or
// hook state they produce. The early tests need no main loop; the later fixtures build on
// MainLoopTest and use its fake host, clock and call log. Thread names, the temporary hint, hooks,
// settings and the tool-window list are global, so the tests set them up and clear several of them
// again. For the system information, a pass reads the loop's step counter and the clock and writes
// into meters that the fixture owns.
struct JoinCase {
  QStringList parameters;
  QStringList want;
};
class StartupJoin : public testing::TestWithParam<JoinCase> {};
TEST_P(StartupJoin, EntriesEndAtAParameterWithADot) {
  EXPECT_EQ(JoinCommandLineEntries(GetParam().parameters), GetParam().want);
}
// "/home/op/My" has no dot, so it is joined by a blank with "Show.abc", whose dot closes the
// entry. ".SCREEN_ONLY" has a dot itself and stands alone. Parts after the last dot never close an
// entry and are dropped, as "trailing" is in the last row.
INSTANTIATE_TEST_SUITE_P(
    Forms, StartupJoin,
    testing::Values(JoinCase{{}, {}},
                    JoinCase{{QStringLiteral("/home/op/My"), QStringLiteral("Show.abc"),
                              QStringLiteral(".SCREEN_ONLY")},
                             {QStringLiteral("/home/op/My Show.abc"), QStringLiteral(".SCREEN_ONLY")}},
                    JoinCase{{QStringLiteral("no"), QStringLiteral("dots")}, {}},
                    JoinCase{{QStringLiteral("a.b"), QStringLiteral("trailing")}, {QStringLiteral("a.b")}}));

// A messenger frees the registry manager before it ends, whether or not anything was queued;
// without parameters nothing is touched.
TEST(StartupHandOver, SecondInstanceFreesTheRegistryManager) {
  // Creates the manager first, so that the pointer can tell a freed manager from one that never
  // existed.
  GetGlobalRegistryManager();
  QueueCommandLineFiles(false, {});
  EXPECT_NE(GlobalRegistryManager, nullptr);
  QueueCommandLineFiles(true, {});
  EXPECT_NE(GlobalRegistryManager, nullptr);
  // These parameters join to no entry, so nothing is queued, yet the manager is freed.
  QueueCommandLineFiles(true, {QStringLiteral("no"), QStringLiteral("dots")});
  EXPECT_EQ(GlobalRegistryManager, nullptr);
}

TEST(StartupLogLine, MainThreadAndWorkerForms) {
  EXPECT_EQ(MainWindowLogLine(QStringLiteral("text"), QStringLiteral("Global")),
            QStringLiteral("[Global]: text"));
  EXPECT_EQ(MainWindowLogLine(QStringLiteral("text"), QString()), QStringLiteral("text"));
  RegisterThreadName(QStringLiteral("ORV MainThread"), GetCurrentThreadId(), true);
  QString tagged, untagged;
  std::thread([&] {
    // The name is registered and the lines are built inside the thread, because the prefix depends
    // on the thread that calls. Joining it before the checks makes both strings complete.
    RegisterThreadName(QStringLiteral("ORV WaveMixer"), GetCurrentThreadId(), false);
    tagged = MainWindowLogLine(QStringLiteral("text"), QStringLiteral("Global"));
    untagged = MainWindowLogLine(QStringLiteral("text"), QString());
  }).join();
  EXPECT_EQ(tagged, QStringLiteral("[Thread: ORV WaveMixer] [Global]: text"));
  // Without a tag the colon goes as well, so the text follows the thread prefix directly.
  EXPECT_EQ(untagged, QStringLiteral("[Thread: ORV WaveMixer] text"));
}

}  // namespace

// ---- log callback, temporary hint, system information, arrangement at start-up ----

#include "MainLoop_Fakes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "playback/Sys_Infos_Thread.h"
#include "ui/QMT_ValueInformator.h"

#include <QAction>

namespace gmmtest {
namespace {

TEST(StartupLogLine, RenderThreadTagAndUnregisteredThread) {
  RegisterThreadName(QStringLiteral("ORV MainThread"), GetCurrentThreadId(), true);
  QString render, unnamed;
  uint32_t unnamedId = 0;
  std::thread([&] {
    RegisterThreadName(QStringLiteral("ORV Renderer: Renderer"), GetCurrentThreadId(), false);
    render = MainWindowLogLine(QStringLiteral("box shown"), QStringLiteral("Message Dialog"));
  }).join();
  std::thread([&] {
    // A thread without a registered name is shown by its number, which has to be read inside the
    // thread itself.
    unnamedId = GetCurrentThreadId();
    unnamed = MainWindowLogLine(QStringLiteral("text"), QString());
  }).join();
  EXPECT_EQ(render, QStringLiteral("[Thread: ORV Renderer: Renderer] [Message Dialog]: box shown"));
  EXPECT_EQ(unnamed, QStringLiteral("[Thread: ") + QString::number(unnamedId) + QStringLiteral("] text"));
}

class MainWindowTempHint : public MainLoopTest {
 protected:
  // The hint is global, so it is cleared before and after each test; a leftover would look like a
  // change made by the test.
  void SetUp() override {
    MainLoopTest::SetUp();
    ClearTempHint();
  }
  void TearDown() override {
    ClearTempHint();
    MainLoopTest::TearDown();
  }
};

TEST_F(MainWindowTempHint, RunningProgramShowsLinesInTheStatusBar) {
  SetLogCallback(&MainWindowLog);
  // Each of the two line-break characters becomes a blank in the one-line status text, hence the
  // two blanks in "first  line", while the tooltip keeps the break.
  MainWindowLog(QStringLiteral("first\r\nline"), false, QStringLiteral("Tag"), false);
  EXPECT_TRUE(StatusBarTempHintHookInstalled());
  // The log call only stores the hint and marks it as changed. UpdateStatusBarTempHint() then
  // shows it and lowers the mark.
  EXPECT_TRUE(TempHintChanged());
  UpdateStatusBarTempHint();
  EXPECT_EQ(Host.StatusText, QStringLiteral(" [Tag]: first  line"));
  EXPECT_EQ(Host.StatusHint, QStringLiteral("[Tag]: first\r\nline"));
  EXPECT_FALSE(TempHintChanged());

  // A hidden window takes no hint; before the start the hook is cleared.
  Host.Visible = false;
  MainWindowLog(QStringLiteral("hidden"), false, QString(), false);
  EXPECT_NE(TempHint(), QStringLiteral("hidden"));
  ProgramStarted = false;
  MainWindowLog(QStringLiteral("early"), false, QString(), false);
  // The hook was installed by the first line above; a line logged while the program does not count
  // as started takes it out again.
  EXPECT_FALSE(StatusBarTempHintHookInstalled());
}

TEST_F(MainWindowTempHint, MultitrackEditorLinesCarryTheirTag) {
  // Starts from an empty log so that the count of 1 comes from this call alone.
  g_Log->Clear();
  MultitrackEditorLog(QStringLiteral("hello"));
  EXPECT_EQ(g_Log->Count(QStringLiteral("hello"), QStringLiteral("ORV Multitrack-Editor")), 1);
}

TEST(AssignAction, TargetTakesImageAndComposedHint) {
  QAction target(QStringLiteral("Insert mode")), source(QStringLiteral("Actual values"));
  target.setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
  source.setToolTip(QStringLiteral("Insert the actual values"));
  source.setProperty("Tag", 2);
  AssignActionFrom(&target, &source, true, false);
  // The hint is made of the target's own caption, three blanks, its shortcut and, on a new line,
  // the source's tooltip. The source's caption does not appear.
  EXPECT_EQ(target.toolTip(), QStringLiteral("Insert mode   Ctrl+I\r\nInsert the actual values"));
  EXPECT_EQ(target.property("Tag").toInt(), 2);
}

// ---- system information ----

struct FakeStats : ISysInfosRendererStats {
  bool DeviceReady() const override { return true; }
  double DisplayRefreshIntervalMS() const override { return 16.67; }
  double RenderMinFPS() const override { return 58.5; }
  double RenderMaxFPS() const override { return 60.25; }
  double RenderAverageFPS() const override { return 59.876; }
  int32_t CollectorMaxNumObjectsBusy() const override { return 3; }
  int32_t CollectorMaxNumObjectsOutOfSync() const override { return 1; }
  // Counted so that a test can tell whether a pass has used the frame statistics.
  void CollectorMaxNumObjectsReset() override { ++Resets; }
  mutable int Resets = 0;
};

struct MeterHost : FakeHost {
  TQMTMultiValueInformator* Meters[3] = {};
  // Returns null for an index outside 0 to 2 and for a slot that has not been filled.
  TQMTMultiValueInformator* InfoMeter(int32_t I) const override {
    return I >= 0 && I < 3 ? Meters[I] : nullptr;
  }
};

class SysInfos : public MainLoopTest {
 protected:
  // The host holds plain pointers while Meters owns the objects, so all three are built and handed
  // over before the host is installed.
  void SetUp() override {
    MainLoopTest::SetUp();
    for (auto& m : Meters) {
      m = std::make_unique<TQMTMultiValueInformator>();
      m->SetNumValues(1);
    }
    for (int i = 0; i < 3; ++i) MHost.Meters[i] = Meters[size_t(i)].get();
    SetMehrspurEditorHost(&MHost);
    SetSysInfosRendererStatsHook(&Stats);
  }
  void TearDown() override {
    // Cleared here because the hook points to a member of this fixture, which is about to be
    // destroyed.
    SetSysInfosRendererStatsHook(nullptr);
    MainLoopTest::TearDown();
  }
  MeterHost MHost;
  FakeStats Stats;
  std::array<std::unique_ptr<TQMTMultiValueInformator>, 3> Meters;
};

TEST_F(SysInfos, FirstUPSDividesTheStepsPlusOneByTheClockAgeThenEachWindow) {
  g_Now = 10'000;
  Loop->IdleLoopNr = 99;
  // Created with false so that the passes are called from the test, one at a time and at a clock
  // reading it chooses.
  TSys_Infos_Thread thread(Loop.get(), false);
  ASSERT_TRUE(thread.Execute_Pass());
  TQMTSingleValueInformator* ups = Meters[0]->GetValueInformator(0);
  EXPECT_EQ(ups->ValueStr(), QStringLiteral("10"));  // (99 + 1) / 10 s
  EXPECT_TRUE(Meters[0]->FNeedsRedraw);
  g_Now = 10'500;
  Loop->IdleLoopNr = 149;
  ASSERT_TRUE(thread.Execute_Pass());
  EXPECT_EQ(ups->ValueStr(), QStringLiteral("100"));  // 50 steps in 0.5 s
  // The same clock reading adds no sample.
  Loop->IdleLoopNr = 500;
  // The counter has risen by 351 steps but the clock by 0 ms, so there is no time span to divide
  // by and the old value stays.
  ASSERT_TRUE(thread.Execute_Pass());
  EXPECT_EQ(ups->ValueStr(), QStringLiteral("100"));
}

TEST_F(SysInfos, FPSOnlyWithTheVisualOutputEnabled) {
  // No transport (GlobalMediaManager) exists in this test, so FPS stays.
  MHost.OutputEnabled = true;
  TSys_Infos_Thread thread(Loop.get(), false);
  ASSERT_TRUE(thread.Execute_Pass());
  EXPECT_EQ(Stats.Resets, 0);
  EXPECT_TRUE(Meters[1]->GetValueInformator(0)->ValueStr().isEmpty());
  // The UPS meter goes on.
  EXPECT_FALSE(Meters[0]->GetValueInformator(0)->ValueStr().isEmpty());
}

struct ThrowingMeterHost : MeterHost {
  // Throws at the first access to a meter, so the whole pass fails and not just one value.
  TQMTMultiValueInformator* InfoMeter(int32_t) const override { throw std::runtime_error("meter gone"); }
};

TEST_F(SysInfos, AFailedPassIsLoggedAndKeptAsTheInfoText) {
  ThrowingMeterHost broken;
  SetMehrspurEditorHost(&broken);
  TSys_Infos_Thread thread(Loop.get(), false);
  // The exception does not leave the pass: it returns false, and the message goes to both the info
  // text and the log.
  EXPECT_FALSE(thread.Execute_Pass());
  EXPECT_EQ(InfoStr_CPUUsage(), QStringLiteral("meter gone"));
  EXPECT_TRUE(LogContains(QStringLiteral("TSys_Infos_Thread: TPerfMonitor Exception: meter gone")));
  // The broken host is a local variable, so the fixture's host must be back in place before it
  // goes out of scope.
  SetMehrspurEditorHost(&MHost);
}

TEST_F(SysInfos, ThreadEndsPromptlyWhenFreed) {
  // Fault: freeing the window waits out the thread's 500 ms (or 10 s) sleep.
  auto thread = std::make_unique<TSys_Infos_Thread>(Loop.get(), true);
  // Freed straight after its creation with true, so the thread may be anywhere between starting up
  // and its first sleep.
  thread.reset();
  SUCCEED();
}

// ---- window arrangement at start-up ----

struct ArrangementCase {
  // Decides whenever it is not 0; the software version is looked at when no window-manager version
  // is stored.
  int storedWindowManagerVersion;  // 0: none
  int softwareVersion;
  bool wantRestore;
};

class StartupArrangement : public MainLoopTest, public testing::WithParamInterface<ArrangementCase> {};

TEST_P(StartupArrangement, RestoresAStoredArrangementOrAppliesTheStandardOne) {
  const ArrangementCase& c = GetParam();
  const QString section = QStringLiteral("Global Settings");
  // Both values are written for every row, zeros too, so nothing stored by the row before can
  // decide this one.
  GlobalSettings_WriteInteger(section, QStringLiteral("Windowmanager-Version"), c.storedWindowManagerVersion);
  GlobalSettings_WriteInteger(section, QStringLiteral("Version"), c.softwareVersion);
  QWidget a, b;
  a.setProperty("Tag", 5);
  b.setProperty("Tag", 1);
  // The windows are passed with Tag 5 before Tag 1, so the order checked at the end can only come
  // from sorting.
  InitializeAfterFormsCreated({&a, &b});
  if (c.wantRestore) {
    EXPECT_EQ(CallsStartingWith(QStringLiteral("WM.")), QStringList{QStringLiteral("WM.Restore")});
  } else {
    // The standard arrangement is saved straight after it is applied, so the next start finds one
    // to restore.
    EXPECT_EQ(CallsStartingWith(QStringLiteral("WM.")),
              (QStringList{QStringLiteral("WM.Arrange"), QStringLiteral("WM.Save")}));
  }
  // Holds in both branches: a start with an old or absent version leaves 466 behind and the next
  // one restores.
  EXPECT_EQ(GlobalSettings_ReadInteger(section, QStringLiteral("Windowmanager-Version"), 0), 466);
  EXPECT_EQ(CountCalls(QStringLiteral("Main.Initialize_AfterStartup")), 1);
  // The list is sorted by Tag.
  ASSERT_EQ(ToolWindowList().size(), 2);
  EXPECT_EQ(ToolWindowList()[0].data(), &b);
  // The list is global and refers to the two local widgets, so it is emptied before the next row
  // adds its own.
  ToolWindowList().clear();
}

// A stored 465 is too old and 466 is accepted. With none stored, software version 470 counts as
// having an arrangement, while 400 and 0 do not.
INSTANTIATE_TEST_SUITE_P(Versions, StartupArrangement,
                         testing::Values(ArrangementCase{465, 0, false}, ArrangementCase{466, 0, true},
                                         ArrangementCase{0, 470, true}, ArrangementCase{0, 400, false},
                                         ArrangementCase{0, 0, false}));

}  // namespace
}  // namespace gmmtest
