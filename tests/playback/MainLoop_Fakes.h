#pragma once
// A fake transport and a fake main window for the main-loop step and the idle step: both record
// the calls that matter into the shared call list of GlobalMedia_Fakes.h, and the program clock
// is the hand-stepped one from there.

#include "GlobalMedia_Fakes.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "playback/MehrspurEditor_MainLoop.h"

#include <memory>

namespace gmmtest {

// The defaults describe an initialized transport playing at normal speed with nothing loading.
// Position never advances by itself; a test that needs progress has to set it.
struct FakeTransport : IMainLoopTransport {
  int64_t Position = 0;
  double Rate = 1.0;
  TMediaStatus FStatus = msPlaying;
  int64_t NextStart = 0;
  bool VideoEndJump = false;
  bool TimeCode = false;
  bool Initialized = true;
  bool Running = true;
  bool BusyLoading = false;
  int IdleCalls = 0;
  int DoneCalls = 0;
  int64_t GetPlayPosition() override { return Position; }
  // Only this setter leaves a record. A test that writes Position directly stays out of the list,
  // so a recorded line means that the code under test moved the transport.
  void SetPlayPosition(int64_t P) override {
    Position = P;
    Record(QStringLiteral("Transport.SetPlayPosition(%1)").arg(P));
  }
  double GetPlaybackRate() const override { return Rate; }
  TMediaStatus Status() const override { return FStatus; }
  // Takes effect at once, so a later Status() in the same step already returns the new value.
  void SetStatus(TMediaStatus S) override {
    FStatus = S;
    Record(QStringLiteral("Transport.SetStatus(") + MediaStatusName(S) + QLatin1Char(')'));
  }
  int64_t NextStartPlaybackTime() const override { return NextStart; }
  // Ignores both positions; the test decides through VideoEndJump whether a jump is reported.
  bool CheckExec_OnGotoFrom_SyncToVideoEnd(int64_t, int64_t) override { return VideoEndJump; }
  bool TimeCodeReadingActive() const override { return TimeCode; }
  void IdleAction(QObject*, int64_t) override {
    ++IdleCalls;
    Record(QStringLiteral("Transport.IdleAction"));
  }
  // Only counted, with no line in the call list, so its order relative to other calls can't be
  // checked from there.
  void IdleActionDone() override { ++DoneCalls; }
  bool HasFinished_Initialization() const override { return Initialized; }
  bool ThreadRunning() const override { return Running; }
  bool IsBusyLoadingOrSaving() const override { return BusyLoading; }
  // Returns the bare number, 1500 as "1500", so expected texts don't depend on a time format.
  QString MSToTimeStr(int64_t MS) const override { return QString::number(MS); }
  TEditParametersMode EditParametersMode() const override { return epm5_XYZW_RGBA; }
};

// The defaults describe a visible window with an open, unlocked timeline, no area, no selection
// and nothing to undo.
struct FakeHost : IMehrspurEditorHost {
  bool Visible = true;
  bool Timeline = true;
  // The default view covers the first tenth of the scroll range, 100'000'000 of 1'000'000'000.
  int64_t ScrollEnd = 1'000'000'000;
  int64_t ViewPosition = 0;
  int64_t ViewWidth = 100'000'000;
  int32_t EditMode = SBM_Normal;
  // The F prefix is needed because AreaStart and AreaEnd are already the names of member
  // functions.
  int64_t FAreaStart = 0, FAreaEnd = 0;
  bool Continue = false;
  bool ControlTrackActs = false;
  bool OutputEnabled = false;
  bool FullScreen = false;
  bool Selection = false;
  bool Group = false, Ungroup = false, Copy = false, Paste = false;
  // Nothing ties this tag to CanUndo and CanRedo. A test that changes those and wants the loop to
  // notice must change the tag too.
  int32_t UndoTag = 0;
  bool CanUndo = false, CanRedo = false;
  int ApplyCalls = 0;
  TMehrspurEditorActionStates Applied;
  QString StatusText, StatusHint;

  bool MainWindowVisible() const override { return Visible; }
  void StatusBar_SetTempHint(const QString& Text, const QString& Hint) override {
    StatusText = Text;
    StatusHint = Hint;
  }
  bool TimelineActive() const override { return Timeline; }
  // Drops the position and records nothing, so locator moves are invisible to tests.
  void Timeline_SetLocator(int64_t) override {}
  void Timeline_IdleAction(int64_t) override { Record(QStringLiteral("Timeline.IdleAction")); }
  int64_t Timeline_ScrollRangeEnd() const override { return ScrollEnd; }
  int64_t Timeline_ViewPosition() const override { return ViewPosition; }
  int64_t Timeline_ViewWidth() const override { return ViewWidth; }
  void Timeline_SetViewPosition(int64_t P) override { ViewPosition = P; }
  int32_t Timeline_EditMode() const override { return EditMode; }
  // Changes EditMode as well as recording, so the next pass sees a locked timeline and a repeated
  // lock shows up as a second line.
  void Timeline_SetEditModeLocked() override {
    EditMode = SBM_Locked;
    Record(QStringLiteral("Timeline.Locked"));
  }
  int64_t AreaStart() const override { return FAreaStart; }
  int64_t AreaEnd() const override { return FAreaEnd; }
  bool SelectionPresent() const override { return Selection; }
  bool CanGroup() const override { return Group; }
  bool CanUngroup() const override { return Ungroup; }
  bool CanCopy() const override { return Copy; }
  bool CanPaste() const override { return Paste; }
  int32_t UndoManagerChangedTag() const override { return UndoTag; }
  bool UndoManager_CanUndo() const override { return CanUndo; }
  bool UndoManager_CanRedo() const override { return CanRedo; }
  // Keeps a copy of the latest states only; ApplyCalls tells whether a pass has replaced them.
  void ApplyActionStates(const TMehrspurEditorActionStates& S) override {
    ++ApplyCalls;
    Applied = S;
  }
  // The result is whatever the test put in ControlTrackActs, whichever range is passed in.
  bool ExecControlEventAtPos(int64_t P, int64_t C) override {
    Record(QStringLiteral("Control.Exec(%1,%2)").arg(P).arg(C));
    return ControlTrackActs;
  }
  bool ContinuePlayback() const override { return Continue; }
  void SetContinuePlayback(bool V) override { Continue = V; }
  void CheckForFreezeScreen() override { Record(QStringLiteral("Main.FreezeScreen")); }
  // This and the pause and stop calls below are only recorded. They don't touch FakeTransport, so
  // a test that needs the new status afterwards must set FStatus itself.
  void Global_StartPlaying() override { Record(QStringLiteral("Main.Start")); }
  void Global_PausePlaying() override { Record(QStringLiteral("Main.Pause")); }
  void Global_StopPlaying() override { Record(QStringLiteral("Main.Stop")); }
  void StartPause(int32_t Mode) override { Record(QStringLiteral("Main.StartPause(%1)").arg(Mode)); }
  void GotoNextControlCommand(bool Previous) override {
    Record(Previous ? QStringLiteral("Main.PreviousControlCommand")
                    : QStringLiteral("Main.NextControlCommand"));
  }
  void AudioMixer_SystemControlChange() override { Record(QStringLiteral("Main.Volume")); }
  bool VisualOutputEnabled() const override { return OutputEnabled; }
  bool VisualOutputFullScreen() const override { return FullScreen; }
  void SetVisualOutputFullScreen(bool V) override {
    FullScreen = V;
    Record(QStringLiteral("Output.FullScreen(%1)").arg(V));
  }
  void FormsIdleAction_BeforeMainWindow(int64_t) override { Record(QStringLiteral("Forms.Before")); }
  void FormsIdleAction_AfterMainWindow(int64_t) override { Record(QStringLiteral("Forms.After")); }
  void ChannelsIdleAction(int64_t) override { Record(QStringLiteral("Channels.Idle")); }
  void MainWindowInheritedIdleAction(int64_t) override { Record(QStringLiteral("Main.InheritedIdle")); }
  // Clears the global WindowManagerState as well as recording, so the request doesn't stay pending
  // for the next step. Restoring does the same, while arranging leaves the state alone.
  void WindowManager_SaveWindowSettings(int32_t) override {
    Record(QStringLiteral("WM.Save"));
    WindowManagerState = 0;
  }
  void WindowManager_RestoreWindowSettings(int32_t) override {
    Record(QStringLiteral("WM.Restore"));
    WindowManagerState = 0;
  }
  void WindowManager_ArrangeWindows_Dododize() override { Record(QStringLiteral("WM.Arrange")); }
  void Initialize_AfterStartup() override { Record(QStringLiteral("Main.Initialize_AfterStartup")); }
};

// Keeps commands in its own list, apart from the shared one, so their order among themselves is
// visible but not their order relative to other calls.
struct FakeExecutor : IRemoteCommandsExecutor {
  QStringList Executed;
  void ExecuteCommand(const QString& C) override { Executed << C; }
};

// The program running and started, the fakes installed, a main loop without its
// system-information thread.
class MainLoopTest : public testing::Test {
 protected:
  // The program flags are globals that outlive a test, so each one is set here, whatever ran
  // before. The loop is created last, when the clock, the log and all hooks are in place.
  void SetUp() override {
    // Starting well above zero puts the step times of 0 set below far in the past.
    g_Now = 100'000;
    ClearCalls();
    g_Log.emplace();
    SetGlobalMediaManagerClock(&FakeClock);
    ProgramClosing = false;
    ProgramNotRunning = false;
    ProgramStarted = true;
    InMainLoopStep = false;
    InMainWindowIdleAction = false;
    ProjectOpening = false;
    IdleStepTime = 0;
    IdleStepTime_Previous = 0;
    WindowsSessionEnding = false;
    WindowsSessionExitConfirmed = false;
    UnattendedClose = false;
    WindowManagerState = 0;
    SetMainLoopTransportHook(&Transport);
    SetMehrspurEditorHost(&Host);
    SetGMMLANGroupHook(&LAN);
    SetRemoteCommandsExecutorHook(&Executor);
    Loop = std::make_unique<TMehrspurEditor_MainLoop>(false);
  }
  void TearDown() override {
    // The loop goes first, while the hooks still point to living fakes. The hooks are then cleared
    // because they hold addresses of fixture members, which are destroyed after this method.
    Loop.reset();
    SetRemoteCommandsExecutorHook(nullptr);
    SetGMMLANGroupHook(nullptr);
    SetMehrspurEditorHost(nullptr);
    SetMainLoopTransportHook(nullptr);
    SetGlobalMediaManagerClock(nullptr);
    g_Log.reset();
    // Leaves the program marked as not running and not started, which is not the state SetUp
    // creates, so code that runs between tests doesn't take it for a live one.
    ProgramNotRunning = true;
    ProgramStarted = false;
    ProgramClosing = false;
    WindowsSessionEnding = false;
    WindowsSessionExitConfirmed = false;
    UnattendedClose = false;
    WindowManagerState = 4;
  }
  // One step, one millisecond after the last.
  void Step() {
    // The clock moves before the call, so the first step of a test runs at 100'001. The done flag
    // is local and is not handed back to the test.
    Advance(1);
    bool done = false;
    Loop->Application_UpdateMainProcessing(nullptr, done);
  }

  // Members are destroyed in reverse order, so Loop must stay below the fakes it works with.
  FakeTransport Transport;
  FakeHost Host;
  FakeLAN LAN;
  FakeExecutor Executor;
  std::unique_ptr<TMehrspurEditor_MainLoop> Loop;
};

}  // namespace gmmtest
