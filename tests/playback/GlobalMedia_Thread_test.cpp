// The timer thread and the idle step: steps queued twice or before start-up, a start-up that
// never finishes, a thread that does not stop or dies on an exception, and idle work that runs
// while the program is busy.

#include "playback/GlobalMedia_Fakes.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/ScopeExit.h"
#include "platform/PlatformThreads.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <thread>

namespace gmmtest {
namespace {

void RunQueuedSteps() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

class GlobalMediaThread : public GlobalMediaTest {
 protected:
  // Timer passes on n new milliseconds, then the queued steps run.
  void Passes(int N) {
    for (int i = 0; i < N; ++i) {
      Advance(1);
      T->TimerThread_Pass();
    }
    RunQueuedSteps();
  }
};

TEST_F(GlobalMediaThread, AtMostOneStepIsQueuedUntilTheChainEnds) {
  // A slow main thread must not build up a queue of idle steps.
  T->IdleActionDone();
  Passes(50);
  EXPECT_EQ(Main.IdleSteps, 1);
  Passes(50);
  EXPECT_EQ(Main.IdleSteps, 1);
  T->IdleActionDone();
  EXPECT_TRUE(T->ThreadRunning());
  Passes(50);
  EXPECT_EQ(Main.IdleSteps, 2);
}

struct IntervalCase {
  int32_t intervalMS;
  int passesBeforeStep;
};
class GlobalMediaThreadInterval : public GlobalMediaThread, public testing::WithParamInterface<IntervalCase> {};
TEST_P(GlobalMediaThreadInterval, TheNextStepWaitsMoreThanTheIntervalAfterTheChainEnded) {
  // Steps queued faster than the interval starve the main thread.
  T->SetQueueIdleAction_FreqeqncyMS(GetParam().intervalMS);
  T->IdleActionDone();
  Passes(GetParam().passesBeforeStep - 1);
  EXPECT_EQ(Main.IdleSteps, 0);
  Passes(1);
  EXPECT_EQ(Main.IdleSteps, 1);
}
INSTANTIATE_TEST_SUITE_P(Intervals, GlobalMediaThreadInterval,
                         testing::Values(IntervalCase{0, 1}, IntervalCase{1, 2}, IntervalCase{1000, 1001}));

TEST_F(GlobalMediaThread, NothingIsQueuedOnTheSameMillisecondOrBeforeStartUp) {
  // Steps before start-up run the idle chain on half-built windows.
  T->IdleActionDone();
  Advance(5);
  ProgramStarted = false;
  T->TimerThread_Pass();
  RunQueuedSteps();
  EXPECT_EQ(Main.IdleSteps, 0);
  ProgramStarted = true;
  T->TimerThread_Pass();
  RunQueuedSteps();
  EXPECT_EQ(Main.IdleSteps, 1);
  T->IdleActionDone();
  Advance(5);
  T->TimerThread_Pass();
  T->IdleActionDone();
  T->TimerThread_Pass();  // same millisecond: nothing new
  RunQueuedSteps();
  EXPECT_EQ(Main.IdleSteps, 2);
}

TEST_F(GlobalMediaThread, TheQueuedStepRebasesTheClockThenRunsTheChain) {
  // Without the rebase the PC clock extrapolates from a stale base.
  T->SetSyncMode(SyncTo_SoundCard);
  Mixer().RateOK = true;
  Play();
  Mixer().UpdateCalls = 0;
  T->IdleActionDone();
  Passes(10);
  EXPECT_EQ(Main.IdleSteps, 1);
  EXPECT_EQ(Mixer().UpdateCalls, 1);
  ProgramClosing = true;
  T->IdleActionDone();
  Passes(10);
  EXPECT_EQ(Main.IdleSteps, 2);
  EXPECT_EQ(Mixer().UpdateCalls, 1);
}

TEST_F(GlobalMediaThread, QueuedStepsOfADestroyedTransportDoNothing) {
  // A step queued before shutdown must not run on a destroyed transport.
  T->IdleActionDone();
  Advance(5);
  T->TimerThread_Pass();
  TearDownTransport();
  SetGMMMainWindowHook(&Main);
  RunQueuedSteps();
  EXPECT_EQ(Main.IdleSteps, 0);
  SetGMMMainWindowHook(nullptr);
}

// ---- start-up and the idle step ----

TEST_F(GlobalMediaThread, TheFirstPassAfterTheMainWindowsStartUpFinishesTheStartUp) {
  // A start-up that never finishes leaves the timer thread idle for good.
  TearDownTransport();
  Build(true);
  ProgramStarted = false;
  ProgramNotRunning = true;
  Idle();
  EXPECT_FALSE(ProgramStarted.load());
  ProgramNotRunning = false;
  Idle();
  EXPECT_TRUE(ProgramStarted.load());
  EXPECT_EQ(CountLog(QStringLiteral("Starting global mediamanager...")), 1);
  EXPECT_EQ(CountLog(QStringLiteral("Starting global mediamanager... DONE")), 1);
  EXPECT_EQ(CountCalls(QStringLiteral("Main.AboutClose")), 1);
  // Finished_Initialization already ran in the constructor: it does not run again.
  EXPECT_EQ(CountCalls(QStringLiteral("Visual.Finished")), 0);
  EXPECT_TRUE(T->HasFinished_Initialization());
}

TEST_F(GlobalMediaThread, FinishingTheInitializationSignalsAudioAndVisualOnce) {
  // Signalling the engines twice initialises their devices twice.
  TearDownTransport();
  ClearCalls();
  SetGMMSubManagerFactory(&Factory);
  SetGlobalMediaManagerClock(&FakeClock);
  auto t = std::make_unique<TGlobalMediaManager>(false, false);
  EXPECT_FALSE(t->HasFinished_Initialization());
  t->Finished_Initialization();
  t->Finished_Initialization();
  EXPECT_TRUE(t->HasFinished_Initialization());
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Audio.Finished")).size(), 1);
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Visual.Finished")).size(), 1);
  t.reset();
}

TEST_F(GlobalMediaThread, WhileBusyOnlyTheCommandStoresIdleStepRuns) {
  // Device idle work during a project load reads half-loaded commands.
  SetSystemBusy(true);
  Idle();
  SetSystemBusy(false);
  EXPECT_EQ(Control.Project.Store.IdleCalls, 1);
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Mixer.Idle")).isEmpty());
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Video.Idle")).isEmpty());
  Idle();
  EXPECT_EQ(g_Calls.filter(QStringLiteral("Idle")),
            (QStringList{QStringLiteral("Video.Idle"), QStringLiteral("Mixer.Idle"), QStringLiteral("Audio.Idle"),
                         QStringLiteral("Visual.Idle")}));
}

TEST_F(GlobalMediaThread, ADueDelayedChangeEndsThePass) {
  // The engines must see the changed status only on the next pass.
  T->SetNextStartPlaybackTime(g_Now.load() - 1);
  T->SetNextStartPlaybackTime_Mode(msPlaying);
  Idle();
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Mixer.Idle")).isEmpty());
  Idle();
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.Idle")), 1);
}

TEST_F(GlobalMediaThread, AnIdentifiedLANClientDropsPendingChanges) {
  // A client applying its own delayed change fights the server.
  T->SetNextStartPlaybackTime(g_Now.load() - 1);
  T->SetNextStartPlaybackTime_Mode(msPlaying);
  LAN.Identified = true;
  Idle();
  EXPECT_EQ(T->NextStartPlaybackTime(), 0);
  EXPECT_EQ(T->Status(), msStopped);
}

TEST_F(GlobalMediaThread, AnExceptionInTheIdleStepIsLoggedAndTheNextPassRuns) {
  // One failing step must not end the idle chain for good.
  Control.Project.Store.Raise = true;
  Idle();
  EXPECT_EQ(CountLog(QStringLiteral("TGlobalMediaManager.IdleAction exception: store idle failed")), 1);
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Mixer.Idle")).isEmpty());
  Control.Project.Store.Raise = false;
  Idle();
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.Idle")), 1);
}

TEST_F(GlobalMediaThread, ShutdownStopsSavesAndPreparesTheVisualEngineOnce) {
  // A shutdown that leaves the show playing plays into released devices.
  Play();
  T->Before_ShutDown();
  T->Before_ShutDown();
  EXPECT_EQ(T->Status(), msStopped);
  EXPECT_EQ(CountCalls(QStringLiteral("Visual.BeforeShutDown")), 1);
  EXPECT_TRUE(T->DrivesList().isEmpty());
  TearDownTransport();
  EXPECT_EQ(CountCalls(QStringLiteral("Media.FreeReleased(1)")), 1);
  EXPECT_TRUE(LogContains(QStringLiteral("Shutting down... (Closing global media manager)... DONE")));
}

TEST_F(GlobalMediaThread, AnUnusableSystemHaltsWithTheMessageWhenAsked) {
  // Starting on an unusable display fails later without a reason.
  Factory.SystemUsable = false;
  EXPECT_FALSE(TGlobalMediaManager::CheckSystemSettings(false));
  EXPECT_EQ(Main.Halted, -1);
  EXPECT_FALSE(TGlobalMediaManager::CheckSystemSettings(true));
  EXPECT_EQ(Main.Halted, 1);
  EXPECT_EQ(Main.BoxText, QStringLiteral("no usable display"));
  Factory.SystemUsable = true;
  EXPECT_TRUE(TGlobalMediaManager::CheckSystemSettings(true));
}

TEST_F(GlobalMediaThread, NoGraphicsRuntimeHaltsWithWhatToInstallAndTheReasonInTheLog) {
  // Without a usable renderer the program would fail later with no word of what is missing.
  SetGMMGraphicsRuntimeCheck([](QString& Detail) {
    Detail = QStringLiteral("0 Vulkan device(s), none with a graphics queue");
    return false;
  });
  TScopeExit uninstall([] { SetGMMGraphicsRuntimeCheck(nullptr); });
  EXPECT_FALSE(TGlobalMediaManager::CheckSystemSettings(true));
  EXPECT_EQ(Main.Halted, 1);
  EXPECT_EQ(Main.BoxText, QStringLiteral("Vulkan with a graphics device must be installed to run this software!"));
  EXPECT_TRUE(LogContains(QStringLiteral("System check: 0 Vulkan device(s), none with a graphics queue")));
  SetGMMGraphicsRuntimeCheck([](QString&) { return true; });
  EXPECT_TRUE(TGlobalMediaManager::CheckSystemSettings(false));
}

// ---- the real timer thread ----

// The timer thread's second clock reading (its first pass) raises.
std::atomic<int> g_OffMainClockReadings{0};
int64_t ThrowingClock() {
  if (!IsMainThread() && g_OffMainClockReadings.fetch_add(1) == 1) throw std::runtime_error("clock failed");
  return GetGlobalMSecClock();
}

TEST(GlobalMediaTimerThread, RunsNamedSurvivesAnExceptionQueuesStepsAndStopsCleanly) {
  // A timer thread that dies on one exception, or never ends, freezes or hangs the program.
  RegisterThreadName(QStringLiteral("ORV MainThread"), GetCurrentThreadId(), true);
  FakeMainWindow main;
  SetGMMMainWindowHook(&main);
  g_Log.emplace();
  g_OffMainClockReadings = 0;
  SetGlobalMediaManagerClock(&ThrowingClock);
  ProgramNotRunning = false;
  ProgramStarted = true;
  {
    TGlobalMediaManager t(true, true);
    const int64_t deadline = GetGlobalMSecClock() + 60'000;
    // The thread starts with no step allowed; the end of the first chain allows one.
    while (!t.TimerThreadRunning() && GetGlobalMSecClock() < deadline) std::this_thread::yield();
    t.IdleActionDone();
    while (main.IdleSteps == 0 && GetGlobalMSecClock() < deadline)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(main.IdleSteps, 1);
    EXPECT_TRUE(LogContains(QStringLiteral("Timer-thread exception: clock failed")));
    t.Before_ShutDown();
    ASSERT_TRUE(t.Execute_Finished_Event().WaitFor(60'000));
    EXPECT_FALSE(t.TimerThreadRunning());
    EXPECT_TRUE(GetRegisteredThreadName(t.TimerThreadID())
                    .startsWith(QStringLiteral("ORV GlobalMediaManager: WorkerThread[") + QString::number(t.TimerThreadID())));
  }
  EXPECT_TRUE(LogContains(QStringLiteral("Timer-thread FINISHED...")));
  SetGlobalMediaManagerClock(nullptr);
  SetGMMMainWindowHook(nullptr);
  g_Log.reset();
  ProgramNotRunning = true;
  ProgramStarted = false;
}

}  // namespace
}  // namespace gmmtest
