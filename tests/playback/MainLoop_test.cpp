// The main-loop step on a fake transport: loop and exclude areas, the end of the project, the
// order of the idle chain, its guards, the hand-over queue of a second instance, and the main
// window's key, media-key and session-end messages.

#include "MainLoop_Fakes.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Setup.h"
#include "platform/InstanceLock.h"

#include <gmock/gmock.h>

#include <QLocale>

namespace gmmtest {
namespace {

// Each test puts the loop, the fake host and the fake transport into a chosen state, runs a step,
// and then reads back their fields and the call log g_Calls, which keeps the calls in order. Media
// positions count 100 ns units while the fake clock g_Now counts milliseconds, and Step() itself
// moves that clock on by 1 ms. Guards, run state and window-manager state are globals shared with
// the loop, so tests raise and lower them by hand. Later fixtures swap in hosts that record more,
// answer differently or throw, and the last one runs the loop on the real transport.
constexpr int64_t kS = 100'000'000;  // area start, 10 s
constexpr int64_t kE = 200'000'000;  // area end, 20 s
constexpr int64_t kEnd = 1'000'000'000;

// A row describes a span, not a point: P becomes the previous locator and C the transport's
// present position. The rules fire on what lies between the two, in the direction given by the
// sign of rate.
struct AreaCase {
  const char* name;
  int32_t playMode;
  int32_t scrollMode;
  double rate;
  int64_t S, E;
  int64_t P, C;
  bool continuePlayback;
  int64_t wantPosition;
  TMediaStatus wantStatus;
  int64_t wantView;  // the view's position afterwards (starts at 500'000'000)
};

class MainLoopAreas : public MainLoopTest, public testing::WithParamInterface<AreaCase> {};

// The previous locator has to be set by hand, because the loop compares it with the transport's
// position to find out what was crossed since the last step.
TEST_P(MainLoopAreas, PositionStatusAndViewAfterOneStep) {
  const AreaCase& c = GetParam();
  Loop->FPlaymode = c.playMode;
  Loop->FScrollMode = c.scrollMode;
  Host.FAreaStart = c.S;
  Host.FAreaEnd = c.E;
  Host.Continue = c.continuePlayback;
  // This is the end of the project for the rows with kEnd; a position equal to it already counts
  // as reached.
  Host.ScrollEnd = kEnd;
  // Starts at 50 s, away from the area, zero and the end, so a view that was moved cannot be
  // mistaken for one left alone.
  Host.ViewPosition = 500'000'000;
  Transport.Rate = c.rate;
  Transport.Position = c.C;
  Loop->oldPlayposition = c.P;
  Step();
  EXPECT_EQ(Transport.Position, c.wantPosition);
  EXPECT_EQ(Transport.FStatus, c.wantStatus);
  EXPECT_EQ(Host.ViewPosition, c.wantView);
  // Continue-playback lets exactly one pass through an area boundary.
  if (c.continuePlayback) {
    // The permission is used up by the crossing, so the next time round the loop jumps again.
    EXPECT_FALSE(Host.Continue);
  }
  // Whatever happened, the next step starts from where this one left the position.
  EXPECT_EQ(Loop->oldPlayposition, Transport.Position);
}

// In the first row the locator goes from 199'999'990 to 200'000'010, crosses kE and is set to kS;
// the view goes to 50'000'000, which is 5 s before the area start. The same span with scrolling
// off, or with continue-playback, leaves the view at 500'000'000. With start equal to end there is
// no area, so crossing 100'000'000 in loop mode has no effect. Without an area, loop mode wraps
// between 0 and kEnd and takes the view along, whereas normal mode pauses at the limit.
INSTANTIATE_TEST_SUITE_P(
    Rules, MainLoopAreas,
    testing::Values(AreaCase{"LoopForwardPastEndJumpsToStartAndScrolls", 1, 1, 1.0, kS, kE, kE - 10, kE + 10,
                             false, kS, msPlaying, kS - 50'000'000},
                    AreaCase{"LoopForwardWithoutScrollingKeepsTheView", 1, 0, 1.0, kS, kE, kE - 10, kE + 10,
                             false, kS, msPlaying, 500'000'000},
                    AreaCase{"LoopForwardContinueLetsOnePassThrough", 1, 1, 1.0, kS, kE, kE - 10, kE + 10,
                             true, kE + 10, msPlaying, 500'000'000},
                    AreaCase{"LoopForwardBeforeTheEndDoesNothing", 1, 1, 1.0, kS, kE, kE - 20, kE - 10, false,
                             kE - 10, msPlaying, 500'000'000},
                    AreaCase{"LoopBackwardPastStartJumpsToEnd", 1, 0, -1.0, kS, kE, kS + 10, kS - 10, false,
                             kE, msPlaying, 500'000'000},
                    AreaCase{"ExcludeForwardIntoAreaJumpsToItsEnd", 2, 0, 1.0, kS, kE, kS - 10, kS + 10,
                             false, kE, msPlaying, 500'000'000},
                    AreaCase{"ExcludeBackwardIntoAreaJumpsToItsStart", 2, 0, -1.0, kS, kE, kE + 10, kE - 10,
                             false, kS, msPlaying, 500'000'000},
                    AreaCase{"NormalModeIgnoresTheArea", 0, 1, 1.0, kS, kE, kE - 10, kE + 10, false, kE + 10,
                             msPlaying, 500'000'000},
                    AreaCase{"NoAreaWhenStartEqualsEnd", 1, 1, 1.0, kS, kS, kS - 10, kS + 10, false, kS + 10,
                             msPlaying, 500'000'000},
                    AreaCase{"EndOfProjectPausesAndSetsBackToTheEnd", 0, 0, 1.0, 0, 0, kEnd - 10, kEnd + 10,
                             false, kEnd, msPaused, 500'000'000},
                    AreaCase{"EndOfProjectExactlyReachedPauses", 0, 0, 1.0, 0, 0, kEnd - 10, kEnd, false,
                             kEnd, msPaused, 500'000'000},
                    AreaCase{"EndOfProjectInLoopModeJumpsToZero", 1, 0, 1.0, 0, 0, kEnd - 10, kEnd + 10,
                             false, 0, msPlaying, 0},
                    AreaCase{"BackwardBelowZeroPausesAtZero", 0, 0, -1.0, 0, 0, 10, -10, false, 0, msPaused,
                             500'000'000},
                    AreaCase{"BackwardBelowOneInLoopModeJumpsToTheEnd", 1, 0, -1.0, 0, 0, 10, 0, false, kEnd,
                             msPlaying, kEnd}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, IdentifiedLANClientLeavesAreasAndEndToTheServer) {
  // Fault: a client that applies the end of the project itself runs out of step with its server.
  LAN.Identified = true;
  // This is the span of the row BackwardBelowZeroPausesAtZero, 10 down to -10. Without the LAN
  // flag it would end paused at 0.
  Transport.Rate = -1.0;
  Transport.Position = -10;
  Loop->oldPlayposition = 10;
  Step();
  EXPECT_EQ(Transport.Position, -10);
  EXPECT_EQ(Transport.FStatus, msPlaying);
  // The control track is not run either, so the client neither jumps nor fires commands by itself
  // here.
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Control.")).isEmpty());
  // The previous locator stays, so the control track later sees the whole span.
  EXPECT_EQ(Loop->oldPlayposition, 10);
}

// Uses the span that makes a loop jump in the area rows, so a position that stays put shows that
// an earlier stage of the step ended the work.
TEST_F(MainLoopTest, ControlTrackAndVideoEndJumpComeBeforeTheAreaRules) {
  Loop->FPlaymode = 1;
  Host.FAreaStart = kS;
  Host.FAreaEnd = kE;
  Transport.Position = kE + 10;
  Loop->oldPlayposition = kE - 10;
  // Makes the fake control track report that it acted on the span, which must keep the area rules
  // from moving the position a second time.
  Host.ControlTrackActs = true;
  Step();
  // The control track receives the previous locator and the present position, in that order, so
  // commands lying between the two can be found.
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Control.")),
            QStringList{QStringLiteral("Control.Exec(%1,%2)").arg(kE - 10).arg(kE + 10)});
  EXPECT_EQ(Transport.Position, kE + 10);  // the control track acted: no loop jump

  // Empties the log so that the control call of the first step is not counted for the second one.
  ClearCalls();
  // A jump at the end of a video comes even earlier in the step: the control track is not asked at
  // all, although it is still set to act.
  Transport.VideoEndJump = true;
  Transport.Position = kE + 20;
  Step();
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Control.")).isEmpty());
}

// StartPlaying is a request that is served once. The loop first pauses the stopped transport, then
// starts through the main window, and lowers the flag so that later steps do not start again.
TEST_F(MainLoopTest, ResumeWhenLoadedPausesFirstAndStartsOnceReady) {
  Transport.FStatus = msStopped;
  Loop->StartPlaying = true;
  Step();
  // The list holds the pause alone, because the start is asked of the main window and not set as a
  // status on the transport by the loop.
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Transport.SetStatus")),
            QStringList{QStringLiteral("Transport.SetStatus(Paused)")});
  EXPECT_EQ(CountCalls(QStringLiteral("Main.Start")), 1);
  EXPECT_FALSE(Loop->StartPlaying);
}

// Other calls may be logged between the wanted ones, so the log is first filtered down to the six
// names. A step that runs twice, is left out or comes in another order still fails the comparison.
TEST_F(MainLoopTest, ChainRunsEveryIdleStepInOrder) {
  Step();
  const QStringList want{QStringLiteral("Timeline.IdleAction"), QStringLiteral("Transport.IdleAction"),
                         QStringLiteral("Forms.Before"),        QStringLiteral("Main.InheritedIdle"),
                         QStringLiteral("Forms.After"),         QStringLiteral("Channels.Idle")};
  QStringList got;
  for (const QString& c : g_Calls)
    if (want.contains(c)) got << c;
  EXPECT_EQ(got, want);
  // IdleLoopNr counts the passes that really got through, which is why the guard tests below use
  // it as their measure.
  EXPECT_EQ(Loop->IdleLoopNr.load(), 1);
}

TEST_F(MainLoopTest, GuardsAndRunStateStopTheStep) {
  // Fault: a routine that pumps messages inside the step starts a nested step.
  InMainWindowIdleAction = true;
  Step();
  InMainWindowIdleAction = false;
  InMainLoopStep = true;
  Step();
  InMainLoopStep = false;
  EXPECT_EQ(Loop->IdleLoopNr.load(), 0);
  // The count of transport calls shows that a blocked step does not reach the chain, and not
  // merely that it goes uncounted.
  EXPECT_EQ(Transport.IdleCalls, 0);

  // Before the main window's start-up only the clock values are kept.
  ProgramNotRunning = true;
  Step();
  // The clock value is kept up to date even in a step that is otherwise skipped, so the first real
  // step does not see one huge gap.
  EXPECT_EQ(IdleStepTime, g_Now.load());
  EXPECT_EQ(Loop->IdleLoopNr.load(), 0);
  ProgramNotRunning = false;

  // A step in the same millisecond as the end of the last one does nothing more.
  Step();
  EXPECT_EQ(Loop->IdleLoopNr.load(), 1);
  bool done = false;
  // Called directly and not through Step(), because Step() would move the clock on and the
  // millisecond would no longer be the same.
  Loop->Application_UpdateMainProcessing(nullptr, done);
  EXPECT_EQ(Loop->IdleLoopNr.load(), 1);
  // The skipped step still reports itself as done, so the caller need not call again at once.
  EXPECT_TRUE(done);

  // The clock does move in this step, so the unchanged count comes from the closing flag and not
  // from the same-millisecond rule.
  ProgramClosing = true;
  Step();
  EXPECT_EQ(Loop->IdleLoopNr.load(), 1);
}

TEST_F(MainLoopTest, ApplicationEventsIdleReArmsTheTransport) {
  bool done = false;
  // This entry point is called without Step(), so the clock has to be moved by hand; a step in an
  // unchanged millisecond could be skipped.
  Advance(1);
  Loop->ApplicationEventsIdle(nullptr, done);
  // One idle event does both jobs: it signals the transport once and runs one full step.
  EXPECT_EQ(Transport.DoneCalls, 1);
  EXPECT_EQ(Loop->IdleLoopNr.load(), 1);
}

TEST_F(MainLoopTest, WindowManagerSavesOnlyWithTheMouseUpAndRestoresOnce) {
  // State 1 asks for a save and state 2 for a restore. The loop sets the state back to 0 after the
  // save, so the request is not repeated.
  WindowManagerState = 1;
  Step();
  EXPECT_EQ(CountCalls(QStringLiteral("WM.Save")), 1);
  EXPECT_EQ(WindowManagerState.load(), 0);
  WindowManagerState = 2;
  Advance(200);
  Step();
  EXPECT_EQ(CountCalls(QStringLiteral("WM.Restore")), 1);
  WindowManagerState = 4;  // closing: blocked
  // The same wait as before the restore, so only state 4 can explain that no further call comes.
  Advance(200);
  Step();
  // One save plus one restore from the steps above makes 2; a call made while closing would raise
  // the sum to 3.
  EXPECT_EQ(CountCalls(QStringLiteral("WM.Save")) + CountCalls(QStringLiteral("WM.Restore")), 2);
}

TEST_F(MainLoopTest, RunningTimeSumsTheStepGaps) {
  Step();
  const uint64_t before = SoftwareRunningTimeMS;
  Advance(40);
  Step();
  // The gap is the 40 ms advanced here plus the 1 ms that Step() adds.
  EXPECT_EQ(SoftwareRunningTimeMS - before, 41u);
}

// ---- the hand-over queue ----

class MainLoopHandOver : public MainLoopTest {
 protected:
  // The queue and the named event are not tied to one object, so entries left by an earlier test
  // could reach this one. Both are cleared before the test starts.
  void SetUp() override {
    MainLoopTest::SetUp();
    Drain();
    Event.Reset();
  }
  // The clean-up runs before the base class takes its environment down, and SilentStart is lowered
  // because it is a global that later tests would inherit.
  void TearDown() override {
    Drain();
    Event.Reset();
    SilentStart = false;
    MainLoopTest::TearDown();
  }
  // Each successful read takes one entry off the queue, so the loop ends when the queue is empty
  // and the read returns false.
  static void Drain() {
    TGlobalRegistryManager registry;
    QString e;
    while (registry.GetNextCommandToExecute(e, false)) {
    }
  }
  // Opened under the name the loop itself uses, so the test sees and sets the same event as the
  // code it checks.
  TNamedEvent Event{QString::fromLatin1(ApplicationOpenFilesEventName)};
};

// Two entries need three steps: the first two run one entry each, and the third finds the queue
// empty, lowers SilentStart and resets the event.
TEST_F(MainLoopHandOver, DrainsOneEntryPerStepThenClearsSilentStart) {
  {
    // The scope ends this manager before the loop looks at the queue, so the entries must outlive
    // the object that added them, as they do when a second instance exits.
    TGlobalRegistryManager second;
    ASSERT_TRUE(second.AddCommandToExecute(QStringLiteral("a b.prj")));
    ASSERT_TRUE(second.AddCommandToExecute(QStringLiteral(".SCREEN_ONLY")));
  }
  // Adding an entry also sets the event, which is what tells the loop to look at the queue.
  ASSERT_TRUE(Event.IsSet());
  SilentStart = true;
  Step();
  EXPECT_EQ(Executor.Executed, QStringList{QStringLiteral("a b.prj")});
  EXPECT_TRUE(SilentStart);
  Step();
  EXPECT_EQ(Executor.Executed, (QStringList{QStringLiteral("a b.prj"), QStringLiteral(".SCREEN_ONLY")}));
  // Running the last entry is not yet the end: the flag stays up until a step has found nothing
  // more to do.
  EXPECT_TRUE(SilentStart);
  Step();
  EXPECT_FALSE(SilentStart);
  EXPECT_FALSE(Event.IsSet());
}

// The entry must survive the steps in which it cannot run. It stays queued through two of them and
// is executed by the first step after the transport runs and no project is being opened.
TEST_F(MainLoopHandOver, WaitsUntilTheTransportRuns) {
  {
    TGlobalRegistryManager second;
    ASSERT_TRUE(second.AddCommandToExecute(QStringLiteral("show.prj")));
  }
  Transport.Running = false;  // no timer step completed yet
  Step();
  ProjectOpening = true;
  Advance(5);
  Step();
  EXPECT_TRUE(Executor.Executed.isEmpty());
  ProjectOpening = false;
  Transport.Running = true;
  Step();
  EXPECT_EQ(Executor.Executed, QStringList{QStringLiteral("show.prj")});
}

TEST_F(MainLoopHandOver, EventWithEmptyQueueIsResetAndEntriesAddedLaterStillRun) {
  Event.Set();
  // With true the set event is enough for a true result, although the queue is empty. With false
  // the call looks for an entry, finds none and returns false; afterwards the event is down.
  EXPECT_TRUE(Loop->CheckRegistryForApplicationCommands(true));
  EXPECT_FALSE(Loop->CheckRegistryForApplicationCommands(false));
  EXPECT_FALSE(Event.IsSet());
  {
    // The new entry sets the event again, so the reset above loses nothing that is queued
    // afterwards.
    TGlobalRegistryManager second;
    ASSERT_TRUE(second.AddCommandToExecute(QStringLiteral("late.prj")));
  }
  EXPECT_TRUE(Loop->CheckRegistryForApplicationCommands(true));
  EXPECT_TRUE(Loop->CheckRegistryForApplicationCommands(false));
  EXPECT_EQ(Executor.Executed, QStringList{QStringLiteral("late.prj")});
}

// ---- messages ----

struct MessageCase {
  const char* name;
  TMainWindowMessage message;
  int32_t wParam;
  int64_t lParam;
  bool fullScreen;
  // True means the message is used up here; false lets it go on to the normal handling, even if
  // the loop has acted on it.
  bool wantHandled;
  // Compared with the whole call log, so an empty list demands that nothing was called at all.
  QStringList wantCalls;
};

class MainLoopMessages : public MainLoopTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(MainLoopMessages, HandledStateAndCalls) {
  const MessageCase& c = GetParam();
  Host.OutputEnabled = true;
  Host.FullScreen = c.fullScreen;
  // The return value and the calls are checked separately, since several messages cause a call and
  // are still passed on.
  EXPECT_EQ(Loop->WndProc(c.message, c.wParam, c.lParam), c.wantHandled);
  QStringList calls;
  {
    // The log is copied under its lock, so that the comparison and its failure text work on a list
    // that no longer changes.
    std::scoped_lock lock(g_CallsLock);
    calls = g_Calls;
  }
  EXPECT_EQ(calls, c.wantCalls);
}

// Escape is used up in full screen as a plain key, but as a system key it switches to the window
// and still goes on. Alt alone is swallowed without a call, which keeps the menu closed. For media
// keys lParam packs the command together with the modifier state, and all of them go on to the
// system: play/pause passes 1 with Ctrl, 2 with Shift and 0 with neither.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainLoopMessages,
    testing::Values(
        MessageCase{"EscapeInFullScreenSwitchesToWindow",
                    TMainWindowMessage::KeyDown,
                    VK_ESCAPE_KEY,
                    0,
                    true,
                    true,
                    {QStringLiteral("Output.FullScreen(0)")}},
        MessageCase{"EscapeWindowedGoesOn", TMainWindowMessage::KeyDown, VK_ESCAPE_KEY, 0, false, false, {}},
        MessageCase{"SystemEscapeSwitchesAndGoesOn",
                    TMainWindowMessage::SysKeyDown,
                    VK_ESCAPE_KEY,
                    0,
                    true,
                    false,
                    {QStringLiteral("Output.FullScreen(0)")}},
        MessageCase{"AltOpensNoMenu", TMainWindowMessage::SysKeyDown, VK_MENU_KEY, 0, false, true, {}},
        MessageCase{"PlayPauseWithCtrlStarts",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_PLAY_PAUSE, MK_CONTROL_STATE),
                    false,
                    false,
                    {QStringLiteral("Main.StartPause(1)")}},
        MessageCase{"PlayPauseWithShiftPauses",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_PLAY_PAUSE, MK_SHIFT_STATE),
                    false,
                    false,
                    {QStringLiteral("Main.StartPause(2)")}},
        MessageCase{"PlayPauseAloneToggles",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_PLAY_PAUSE, 0),
                    false,
                    false,
                    {QStringLiteral("Main.StartPause(0)")}},
        MessageCase{"Play",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_PLAY, 0),
                    false,
                    false,
                    {QStringLiteral("Main.Start")}},
        MessageCase{"Pause",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_PAUSE, 0),
                    false,
                    false,
                    {QStringLiteral("Main.Pause")}},
        MessageCase{"Stop",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_STOP, 0),
                    false,
                    false,
                    {QStringLiteral("Main.Stop")}},
        MessageCase{"NextTrack",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_NEXTTRACK, 0),
                    false,
                    false,
                    {QStringLiteral("Main.NextControlCommand")}},
        MessageCase{"PreviousTrack",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_MEDIA_PREVIOUSTRACK, 0),
                    false,
                    false,
                    {QStringLiteral("Main.PreviousControlCommand")}},
        MessageCase{"VolumeUp",
                    TMainWindowMessage::AppCommand,
                    0,
                    MakeAppCommandParam(APPCOMMAND_VOLUME_UP, 0),
                    false,
                    false,
                    {QStringLiteral("Main.Volume")}}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, MessagesBeforeStartUpGoStraightOn) {
  ProgramNotRunning = true;
  Host.OutputEnabled = true;
  // Same state and key as the row EscapeInFullScreenSwitchesToWindow, where the message is
  // handled. Here the start-up flag alone makes the difference.
  Host.FullScreen = true;
  EXPECT_FALSE(Loop->WndProc(TMainWindowMessage::KeyDown, VK_ESCAPE_KEY, 0));
  EXPECT_TRUE(Host.FullScreen);
}

TEST_F(MainLoopTest, SessionEndConfirmsOnceAndClosesOnce) {
  LAN.ClientEnabled = true;
  // The result 1 agrees to the end of the session. The query also raises the three flags checked
  // below.
  EXPECT_EQ(Loop->QueryEndSession(), 1);
  EXPECT_TRUE(WindowsSessionEnding.load());
  EXPECT_TRUE(WindowsSessionExitConfirmed.load());
  EXPECT_TRUE(UnattendedClose.load());

  // After the query the end message no longer closes a second time.
  int closes = 0;
  // The callback does the closing. It is not called here, because the query has already marked the
  // session as ending.
  EXPECT_EQ(Loop->EndSession([&closes] { ++closes; }), 0);
  EXPECT_EQ(closes, 0);
  // Lowered by hand to play an end message that arrives without a query before it. The first of
  // the next two calls closes and the second does not, so the count stops at 1.
  WindowsSessionEnding = false;
  EXPECT_EQ(Loop->EndSession([&closes] { ++closes; }), 0);
  EXPECT_EQ(Loop->EndSession([&closes] { ++closes; }), 0);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(LogContains(QStringLiteral("WM_ENDSESSION received -> Shutting down...")));
}

}  // namespace
}  // namespace gmmtest

// ---- housekeeping, style change, state tags ----

namespace gmmtest {
namespace {

// Adds to the base fake the style, picture and title answers that the housekeeping steps ask for.
// The public flags let a test change an answer between two steps.
struct StyleHost : FakeHost {
  bool Activates = true;
  bool ActivateStyle(const QString& Name) override {
    Record(QStringLiteral("Style.Activate(") + Name + QLatin1Char(')'));
    return Activates;
  }
  void Renderer_ReInitializeAfterStyleChange(const QString& Reason) override {
    Record(QStringLiteral("Renderer.ReInit(") + Reason + QLatin1Char(')'));
  }
  bool RendererDeviceReady() const override { return true; }
  void ReloadImage(const QString& Key) override {
    Record(QStringLiteral("Image.Reload(") + Key + QLatin1Char(')'));
  }
  bool MouseDown = true;
  bool PrimaryMouseButtonDown() const override { return MouseDown; }
  bool HasFile = true;
  bool ProjectHasFile() const override { return HasFile; }
  // This answer and the two below supply the tags [AA], [48kHz 2ch] and [Modified], in that order.
  bool ProjectAntialiasingControlled() const override { return true; }
  QString AudioMixer_OutputFormatDescription() const override { return QStringLiteral("48kHz 2ch"); }
  bool ProjectModified() const override { return true; }
};

class MainLoopHousekeeping : public MainLoopTest {
 protected:
  // Installed after the base set-up so that this host, and not the plain fake, is in place when
  // the test steps the loop.
  void SetUp() override {
    MainLoopTest::SetUp();
    SetMehrspurEditorHost(&SHost);
  }
  StyleHost SHost;
};

TEST_F(MainLoopHousekeeping, StyleChangeReInitialisesTheRendererEvenWhenItFails) {
  // The same text is the reason handed to the renderer and the beginning of the log line, so one
  // string serves for both checks.
  const QString head = QStringLiteral("Setting style: [Carbon]");
  for (const bool activates : {true, false}) {
    // Without this the second round would find the renderer call of the first round as well.
    ClearCalls();
    SHost.Activates = activates;
    Loop->FStyleChangeRequested = true;
    Loop->FStyleChangeName = QStringLiteral("Carbon");
    Step();
    EXPECT_EQ(CallsStartingWith(QStringLiteral("Renderer.ReInit")),
              QStringList{QStringLiteral("Renderer.ReInit(") + head + QLatin1Char(')')});
    // Both flags must be down after a failed activation too; a request left standing would change
    // the style again in every step.
    EXPECT_FALSE(Loop->FStyleChangeRequested);
    EXPECT_FALSE(Loop->FStyleChangeInProgress);
    // The step ends after the style change: no idle chain this time.
    EXPECT_EQ(Transport.IdleCalls, 0);
  }
  // The log keeps both rounds: success adds "...OK" to the head, failure adds " FAILED".
  EXPECT_TRUE(LogContains(head + QStringLiteral("...OK")));
  EXPECT_TRUE(LogContains(head + QStringLiteral(" FAILED")));
}

TEST_F(MainLoopHousekeeping, OnePictureReloadPer200msBlock) {
  Loop->AddImageToUpdateInMainThread(QStringLiteral("17"));
  Loop->AddImageToUpdateInMainThread(QStringLiteral("12"));
  Step();
  // 17 was added before 12, yet 12 is loaded first, so the list is not worked off in the order of
  // adding.
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Image.")), QStringList{QStringLiteral("Image.Reload(12)")});
  Step();  // same block
  // The second step comes 1 ms later, inside the same 200 ms, and leaves the other picture
  // waiting.
  EXPECT_EQ(Loop->ImagesToUpdateCount(), 1);
  Advance(200);
  Step();
  EXPECT_EQ(Loop->ImagesToUpdateCount(), 0);
}

// The first step calls at once. The second comes 51 ms later and is too early; the third comes 152
// ms after the first call and calls again.
TEST_F(MainLoopHousekeeping, PeriodicEventRepeatsWhileTheMouseIsDown) {
  int calls = 0;
  Loop->Periodically_Timed_Event = [&calls] { ++calls; };
  Step();
  Advance(50);
  Step();  // less than 100 ms later
  EXPECT_EQ(calls, 1);
  Advance(100);
  Step();
  EXPECT_EQ(calls, 2);
  // Letting go of the button ends the repetition: although 100 ms have passed, the step makes no
  // call and empties the function, so it cannot start again with the next press.
  SHost.MouseDown = false;
  Advance(100);
  Step();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(Loop->Periodically_Timed_Event);
}

// Guards against numbers written with ',' once another default locale came in.
TEST_F(MainLoopHousekeeping, TheDecimalSeparatorIsSetBackToAPoint) {
  // The default locale belongs to the whole process, so it is remembered here and put back before
  // the result is checked.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Makes sure that the comma is really in force; otherwise the test would pass without the loop
  // doing anything.
  ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
  Step();
  const QString after = QLocale().decimalPoint();
  QLocale::setDefault(before);
  EXPECT_EQ(after, QStringLiteral("."));
}

// The first step reports at once. The next comes 30'001 ms later and stays silent; the one after
// it is 60'002 ms from the first report and writes the line again.
TEST_F(MainLoopHousekeeping, RunningTimeIsReportedEveryMinute) {
  const QString line = QStringLiteral("] Software running time: ");
  Step();
  EXPECT_TRUE(LogContains(line));
  // Cleared so that the first report cannot satisfy or spoil the later checks.
  g_Log->Clear();
  Advance(30'000);
  Step();
  EXPECT_FALSE(LogContains(line));
  Advance(30'000);
  Step();
  EXPECT_TRUE(LogContains(line));
}

TEST_F(MainLoopHousekeeping, ProjectStateTags) {
  QString tags = QStringLiteral("show.prj ");
  // The tags are appended to the text passed in, so the caller puts the file name and the blank
  // there first.
  Loop->GetProjectStateTags(tags);
  EXPECT_EQ(tags, QStringLiteral("show.prj [AA][48kHz 2ch][Modified]"));
  SHost.HasFile = false;
  QString none;
  Loop->GetProjectStateTags(none);
  // Without a project file nothing is added, although the host still reports antialiasing, a mixer
  // format and changes.
  EXPECT_TRUE(none.isEmpty());
}

}  // namespace
}  // namespace gmmtest

// ---- failures inside the chain ----

namespace gmmtest {
namespace {

// Can break the step at two places: at the start of the idle chain, and in the main window's own
// idle action.
struct ThrowingHost : FakeHost {
  bool ThrowInTimeline = false;
  bool ThrowInApply = false;
  void Timeline_IdleAction(int64_t) override {
    if (ThrowInTimeline) throw std::runtime_error("timeline broke");
  }
  void ApplyActionStates(const TMehrspurEditorActionStates& S) override {
    // The base call comes first so that ApplyCalls also counts a pass that then throws.
    FakeHost::ApplyActionStates(S);
    if (ThrowInApply) throw std::runtime_error("actions broke");
  }
};

class MainLoopFailures : public MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    SetMehrspurEditorHost(&THost);
  }
  ThrowingHost THost;
};

TEST_F(MainLoopFailures, AnExceptionInTheStepIsLoggedAndTheNextStepRuns) {
  // Fault: a guard left set after an exception stops the main loop for good.
  THost.ThrowInTimeline = true;
  Step();
  EXPECT_TRUE(LogContains(QStringLiteral("IdleAction error: timeline broke")));
  // The guard has to come down on the exception path as well, or the next step would take itself
  // for a nested one.
  EXPECT_FALSE(InMainLoopStep);
  THost.ThrowInTimeline = false;
  Step();
  // The timeline comes before the transport in the chain, so the failed step never got that far.
  // The single call is from the second step.
  EXPECT_EQ(Transport.IdleCalls, 1);
}

TEST_F(MainLoopFailures, AnExceptionInTheIdleStepWaitsForTheNextFullPass) {
  THost.ThrowInApply = true;
  // Called directly with the present time, so the exception is caught by the idle action itself
  // and not by the step around it.
  Loop->IdleAction(nullptr, g_Now.load());
  EXPECT_TRUE(LogContains(QStringLiteral("TFormMehrspurEditor.IdleAction exception: actions broke")));
  EXPECT_FALSE(InMainWindowIdleAction);
  // Stamped also after the exception: no retry in every step.
  Advance(10);
  Loop->IdleAction(nullptr, g_Now.load());
  // The second call comes 10 ms later and is too early for another full pass, so the throwing
  // function was reached once in all.
  EXPECT_EQ(THost.ApplyCalls, 1);
}

TEST_F(MainLoopFailures, ReturnEscapeOrSpaceCloseTheSplash) {
  FakeMainWindow main;
  SetGMMMainWindowHook(&main);
  EXPECT_TRUE(Loop->WndProc(TMainWindowMessage::KeyDown, VK_SPACE_KEY, 0));
  EXPECT_EQ(CountCalls(QStringLiteral("Main.AboutClose")), 1);
  // The key is used up only while the splash is open; once it is closed, the same key goes on to
  // the normal handling.
  EXPECT_FALSE(Loop->WndProc(TMainWindowMessage::KeyDown, VK_SPACE_KEY, 0));  // closed now
  // The fake is a local variable, so the hook must be cleared before the function returns and
  // leaves it dangling.
  SetGMMMainWindowHook(nullptr);
}


// The main loop on the real transport: a jump held back for the end of a looping video.
class MainLoopOnTransport : public GlobalMediaTest {
 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    // These globals are shared with the other fixtures. A guard or opening flag left up would stop
    // every step here.
    ProjectOpening = false;
    InMainLoopStep = false;
    InMainWindowIdleAction = false;
    WindowManagerState = 0;
    SetMainLoopTransportHook(nullptr);  // the loop reaches the transport through its own adapter
    SetMehrspurEditorHost(&Host);
    Loop = std::make_unique<TMehrspurEditor_MainLoop>(false);
  }
  void TearDown() override {
    // The loop goes first, while the host it works with is still installed.
    Loop.reset();
    SetMehrspurEditorHost(nullptr);
    WindowManagerState = 4;
    GlobalMediaTest::TearDown();
  }
  FakeHost Host;
  std::unique_ptr<TMehrspurEditor_MainLoop> Loop;
};

// Fault: the pending video end made every step overwrite the previous locator, so the locator
// was never seen crossing the video's end and the held-back jump never fired.
TEST_F(MainLoopOnTransport, HeldBackJumpFiresOnceAtTheVideoEnd) {
  Play();
  constexpr int64_t kDest = 900'000'000;
  // Taken relative to the present position, so the test does not depend on where playback has
  // started.
  const int64_t videoEnd = T->GetPlayPosition() + 30'000'000;  // 3 s ahead at rate 1
  T->OnGotoFrom_SyncToVideoEnd = true;
  Video.LoopEndsAt = g_Now.load() + 3000;
  Video.LoopEndPosition = videoEnd;
  // True means that the jump was not carried out now but is held back until the video has ended.
  ASSERT_TRUE(T->CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(kDest));
  // Drops the calls made while setting up, so the jump count below covers the loop alone.
  ClearCalls();
  bool done = false;
  int64_t jumpedAt = -1;
  for (int i = 0; i < 50; ++i) {  // 5 s in 100 ms steps
    Advance(100);
    // Read after the clock has moved but before the step, so it is the position from which a jump
    // in this step starts.
    const int64_t before = T->GetPlayPosition();
    Loop->Application_UpdateMainProcessing(nullptr, done);
    // Keeps the first step that lands at or behind kDest. In round 30 the clock is 3 s on, and the
    // position before the step is exactly videoEnd.
    if (jumpedAt < 0 && T->GetPlayPosition() >= kDest) jumpedAt = before;
  }
  // The loop runs for 2 s beyond the video end, so a jump that fired again would raise the count.
  EXPECT_EQ(CountCalls(QStringLiteral("Control.OnJumpHere")), 1);
  EXPECT_EQ(jumpedAt, videoEnd);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_GE(T->GetPlayPosition(), kDest);
  // -1 stands for no pending jump: the stored start point is cleared once the jump has fired.
  EXPECT_EQ(T->NextGotoPosition_PlaybackPosition_From(), -1);
}

}  // namespace
}  // namespace gmmtest
