// Play status, rate and delayed starts: listeners told in the wrong order or twice, a start
// or jump held back for a video end that never resumes, rates outside the project's limits,
// fades that miss their target, and an audio re-creation that hangs.

#include "playback/GlobalMedia_Fakes.h"

#include <thread>

namespace gmmtest {
namespace {

TEST_F(GlobalMediaTest, StartFromStoppedGoesThroughPausedPictureFirstAudioLast) {
  // The audio must start last and stop first, or the first block plays against a still picture.
  int events = 0;
  T->SetOnStatusChanged([&](TGlobalMediaManager*) { ++events; });
  Play();
  EXPECT_EQ(events, 1);
  const QStringList order = CallsStartingWith(QStringLiteral("LAN.Status")) + CallsStartingWith(QStringLiteral("Mixer.Status")) +
                            CallsStartingWith(QStringLiteral("Visual.Status"));
  EXPECT_EQ(order, (QStringList{QStringLiteral("LAN.Status(Paused)"), QStringLiteral("LAN.Status(Playing)"),
                                QStringLiteral("Mixer.Status(Paused)"), QStringLiteral("Mixer.Status(Playing)"),
                                QStringLiteral("Visual.Status(Paused)"), QStringLiteral("Visual.Status(Playing)")}));
  const qsizetype visualPlaying = g_Calls.indexOf(QStringLiteral("Visual.Status(Playing)"));
  const qsizetype mixerPlaying = g_Calls.indexOf(QStringLiteral("Mixer.Status(Playing)"));
  EXPECT_LT(visualPlaying, mixerPlaying);

  ClearCalls();
  Advance(1000);
  T->SetStatus(msStopped);
  EXPECT_EQ(events, 2);
  EXPECT_LT(g_Calls.indexOf(QStringLiteral("Mixer.Status(Stopped)")), g_Calls.indexOf(QStringLiteral("Visual.Status(Stopped)")));
  // The position reached is sent after the status.
  EXPECT_GT(g_Calls.indexOf(QStringLiteral("LAN.Position(10000000)")), g_Calls.indexOf(QStringLiteral("LAN.Status(Stopped)")));
}

TEST_F(GlobalMediaTest, TheProfessionalEditionSendsNothingToTheLANGroup) {
  // The professional edition has no LAN group; sends there would reach no one.
  SetEdition(TEdition::Professional);
  Play();
  T->SetPlaybackRate(0.5);
  T->SetPlayPosition(1'000);
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("LAN.")).isEmpty());
}

struct FailCase {
  const char* Name;
  bool FailPause;
  TSyncMode Sync;
  TMediaStatus Expected;
};
class MixerFailure : public GlobalMediaTest, public testing::WithParamInterface<FailCase> {};
TEST_P(MixerFailure, LeavesTheTransportAndItsListenersStoppedUnlessOnThePCClock) {
  // A transport "playing" without audio drifts from the sound it should follow; a picture or a
  // LAN group told "Paused" by the failed start shows a status the transport is not in.
  T->SetSyncMode(GetParam().Sync);
  Mixer().RateOK = true;
  Mixer().FailStart = true;
  Mixer().FailPause = GetParam().FailPause;
  T->SetStatus(msPlaying);
  const TMediaStatus want = GetParam().Expected;
  EXPECT_EQ(T->Status(), want);
  EXPECT_EQ(Visual().St, want);
  const QStringList lan = CallsStartingWith(QStringLiteral("LAN.Status"));
  ASSERT_FALSE(lan.isEmpty());
  EXPECT_EQ(lan.last().toStdString(), (QStringLiteral("LAN.Status(") + S(want) + QLatin1Char(')')).toStdString());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, MixerFailure,
    testing::Values(FailCase{"NoDevice", true, SyncTo_SoundCard, msStopped},
                    FailCase{"StartFails", false, SyncTo_SoundCard, msStopped},
                    FailCase{"NoDeviceOnThePCClock", true, SyncTo_PCClock, msPlaying}),
    [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.Name); });

TEST_F(GlobalMediaTest, WithoutAMixerTheStatusIsClosedAndWithoutAProjectNothingHappens) {
  // A status change without mixer or project must not pretend to play.
  TearDownTransport();
  Factory.MakeMixer = false;
  Build(true);
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msClosed);

  TearDownTransport();
  Factory.MakeMixer = true;
  Build(false);
  int events = 0;
  T->SetOnStatusChanged([&](TGlobalMediaManager*) { ++events; });
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msStopped);
  EXPECT_EQ(events, 0);
}

TEST_F(GlobalMediaTest, WhileClosingAStartRequestStops) {
  // A start during shutdown would play into released devices.
  Play();
  ProgramClosing = true;
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msStopped);
}

TEST_F(GlobalMediaTest, ANestedStatusChangeFromAListenerHasNoEffect) {
  // A listener changing the status inside a change would recurse.
  T->SetOnStatusChanged([](TGlobalMediaManager* Sender) { Sender->SetStatus(msStopped); });
  Play();
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(T->UseStartSyncOffsetTime);
}

TEST_F(GlobalMediaTest, TheEmergencyStopOfTheProjectorManagerStops) {
  // An emergency stop that does not stop the show is no stop.
  Play();
  Factory.EmergencyStop();
  EXPECT_EQ(T->Status(), msStopped);
}

// ---- held-back starts and jumps ----

TEST_F(GlobalMediaTest, AStartWaitingForReadinessStartsOnTheFirstIdlePassWithNothingLoading) {
  // Starting while pictures still load shows black frames at the start of a scene.
  T->OnContinue_WaitForReady = true;
  Renderer.Busy = true;
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msStopped);
  EXPECT_TRUE(T->OnContinue_WaitForReady_TryStart());
  Advance(5);
  Idle();
  EXPECT_EQ(T->Status(), msStopped);
  Renderer.Busy = false;
  Advance(5);
  Idle();
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_FALSE(T->OnContinue_WaitForReady_TryStart());
}

TEST_F(GlobalMediaTest, AStartHeldBackForAVideoEndPlaysWhenTheVideoEnds) {
  // The held-back start paused and armed a change to "stopped": the show never started.
  T->OnContinue_SyncToVideoEnd = true;
  Video.LoopEndsAt = g_Now.load() + 2000;
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msPaused);
  EXPECT_EQ(T->NextStartPlaybackTime(), Video.LoopEndsAt);
  Advance(2000);
  Idle();
  EXPECT_EQ(T->Status(), msPaused);
  Advance(1);
  Idle();
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_FALSE(T->OnContinue_SyncToVideoEnd);
}

TEST_F(GlobalMediaTest, WithoutALoopingVideoTheStartIsNotHeldBack) {
  // A start waiting for a video that is not there would never start.
  T->OnContinue_SyncToVideoEnd = true;
  Video.LoopEndsAt = 0;
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msPlaying);
}

TEST_F(GlobalMediaTest, AJumpHeldBackForAVideoEndJumpsThereAndGoesOnPlaying) {
  // The held-back jump stopped the show, and it fired only while playing: it never fired.
  Play();
  T->OnGotoFrom_SyncToVideoEnd = true;
  Video.LoopEndsAt = g_Now.load() + 3000;
  Video.LoopEndPosition = 30'000'000;
  EXPECT_TRUE(T->CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(90'000'000));
  EXPECT_FALSE(T->OnGotoFrom_SyncToVideoEnd);
  EXPECT_EQ(T->Status(), msPlaying);

  Advance(2999);
  const int64_t before = T->GetPlayPosition();
  Idle();
  EXPECT_FALSE(T->CheckExec_OnGotoFrom_SyncToVideoEnd(before - 10, before));
  Advance(2);
  Idle();  // the video's end time passes: the status is kept
  EXPECT_EQ(T->Status(), msPlaying);
  const int64_t after = T->GetPlayPosition();
  ClearCalls();
  EXPECT_TRUE(T->CheckExec_OnGotoFrom_SyncToVideoEnd(before, after));
  EXPECT_EQ(T->GetPlayPosition(), 90'000'000);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(T->NextGotoPosition_PlaybackPosition_From(), -1);
  EXPECT_EQ(CountCalls(QStringLiteral("Visual.Freeze")), 1);
  EXPECT_EQ(CountCalls(QStringLiteral("Control.OnJumpHere")), 1);
  Advance(10);
  EXPECT_EQ(T->GetPlayPosition(), 90'100'000);
  EXPECT_FALSE(T->CheckExec_OnGotoFrom_SyncToVideoEnd(before, after));
}

TEST_F(GlobalMediaTest, AJumpIsNotHeldBackWhileStoppedOrWithoutALoopingVideo) {
  // A jump held back without a video end to wait for would never happen.
  T->OnGotoFrom_SyncToVideoEnd = true;
  Video.LoopEndsAt = g_Now.load() + 3000;
  EXPECT_FALSE(T->CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(1));
  Play();
  T->OnGotoFrom_SyncToVideoEnd = true;
  Video.LoopEndsAt = 0;
  EXPECT_FALSE(T->CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(1));
  EXPECT_FALSE(T->OnGotoFrom_SyncToVideoEnd);
}

// ---- rate ----

struct RateCase {
  double asked;
  double want;
};
class GlobalMediaRate : public GlobalMediaTest, public testing::WithParamInterface<RateCase> {};
TEST_P(GlobalMediaRate, ClampedToTheProjectLimits) {
  // A rate beyond the project's limits plays faster or backwards than the show allows.
  T->SetPlaybackRate(GetParam().asked);
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Limits, GlobalMediaRate,
                         testing::Values(RateCase{5.0, 2.0}, RateCase{-3.0, -1.0}, RateCase{1.5, 1.5}, RateCase{-0.5, -0.5}));

TEST_F(GlobalMediaTest, ARateChangeBelowTheEpsilonIsIgnoredAndNotSent) {
  // Tiny changes resent on every pass flood the mixer and the LAN group.
  T->SetPlaybackRate(1.0 + 1.0e-7);
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Mixer.Rate")).isEmpty());
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("LAN.Rate")).isEmpty());
  T->SetPlaybackRate(1.0 + 1.0e-6);
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Mixer.Rate")).size(), 1);
  EXPECT_EQ(CallsStartingWith(QStringLiteral("LAN.Rate")).size(), 1);
}

TEST_F(GlobalMediaTest, ARateChangeKeepsThePositionContinuous) {
  // Rebasing on the last value read dropped the time since that read: every change of a fade
  // set the show back.
  Play();
  Advance(300);  // nobody reads in between
  T->SetPlaybackRate(0.5);
  EXPECT_EQ(T->GetPlayPosition(), 3'000'000);
  Advance(100);
  EXPECT_EQ(T->GetPlayPosition(), 3'500'000);
}

TEST_F(GlobalMediaTest, InSoundCardSyncTheRateIsTheMixersWantedRate) {
  // Reporting another rate than the one that times the position confuses the fades.
  T->SetSyncMode(SyncTo_SoundCard);
  T->SetPlaybackRate(0.75);
  Mixer().Rate = 0.8;
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 0.8);
  T->SetSyncMode(SyncTo_PCClock);
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 0.75);
}

TEST_F(GlobalMediaTest, ARateFadeReachesItsTargetOnTime) {
  // A fade that ends early, late or off target breaks timed speed changes.
  Play();
  const int64_t start = g_Now.load();
  ASSERT_TRUE(T->PlaybackRate_FadeStart(0.5, 1000, 0));
  g_Now = start + 500;
  Idle();
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 0.75);
  EXPECT_TRUE(T->PlaybackRate_FadeInProgress());
  g_Now = start + 1000;
  Idle();
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 0.5);
  EXPECT_FALSE(T->PlaybackRate_FadeInProgress());
  EXPECT_FALSE(T->PlaybackRate_FadeRESET());
}

TEST_F(GlobalMediaTest, AFadeToATargetOutsideTheLimitsEndsAtItsEndTime) {
  // A fade toward a clamped target would run for ever.
  Play();
  const int64_t start = g_Now.load();
  ASSERT_TRUE(T->PlaybackRate_FadeStart(4.0, 100, 50));
  g_Now = start + 50;
  Idle();
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 1.0);  // not begun yet
  g_Now = start + 150;
  Idle();
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 2.0);
  EXPECT_TRUE(T->PlaybackRate_FadeInProgress());
  g_Now = start + 151;
  Idle();
  EXPECT_FALSE(T->PlaybackRate_FadeInProgress());
}

// ---- clock modes, priority, audio re-creation ----

TEST_F(GlobalMediaTest, ThePCClockWithoutAudioKeepsTheMixerStopped) {
  // Audio playing while the PC clock times the show doubles or drifts the sound.
  Play();
  ClearCalls();
  T->SetSyncToPCClockNoAudio_SELF(true);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(Mixer().Wanted, msStopped);
  EXPECT_GE(CountCalls(QStringLiteral("Mixer.Release")), 1);
  EXPECT_TRUE(T->SyncToPCClockNoAudio());
}

TEST_F(GlobalMediaTest, TheLANClientsPCClockFlagIsClearedWhenTheClientIsOff) {
  // A switched-off client role must not keep the audio muted.
  T->SetSyncToPCClockNoAudio_NETClient(true);
  EXPECT_TRUE(T->SyncToPCClockNoAudio_NETClient());
  Play();
  EXPECT_FALSE(T->SyncToPCClockNoAudio_NETClient());
}

TEST_F(GlobalMediaTest, PriorityIsRaisedWhilePlayingAndLoweredWhenStopped) {
  // A show running at normal priority stutters; a stopped one hogs the machine.
  Idle();
  EXPECT_EQ(CountCalls(QStringLiteral("Priority.Set(1)")), 0);  // stopped and normal: unchanged
  ClearCalls();
  Play();
  Idle();
  EXPECT_EQ(Priority.Class, gpcHigh);
  EXPECT_EQ(CountCalls(QStringLiteral("Priority.MainThread(1)")), 1);  // editing: the main thread goes first
  T->SetPresentationMode(true);
  T->SetStatus(msStopped);
  Idle();
  EXPECT_EQ(Priority.Class, gpcNormal);
  EXPECT_EQ(CountCalls(QStringLiteral("Priority.MainThread(0)")), 1);
}

TEST_F(GlobalMediaTest, AProcessStartedInTheHighClassIsNeverChanged) {
  // The operator's own priority setting must not be overridden.
  TearDownTransport();
  Priority.Class = gpcHigh;
  Build(true);
  Idle();
  Play();
  Idle();
  T->SetStatus(msStopped);
  Idle();
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Priority.Set")).isEmpty());
}

TEST_F(GlobalMediaTest, ARefusedRaiseIsLogged) {
  // A refused raise without a log line leaves stutter unexplained.
  Priority.Refuse = true;
  Play();
  Idle();
  EXPECT_EQ(CountLog(QStringLiteral("PLAYBACK: Switching to REALTIME priority FAILED...")), 1);
}

TEST_F(GlobalMediaTest, TwoThreadsAskingForTheAudioRecreationGetItOnce) {
  // Two audio threads reporting one device failure must not re-create the output twice.
  Play();
  std::atomic<bool> firstDone{false};
  std::thread first([&] {
    T->StopAndReleaseAudioFromAnyThread(QStringLiteral("device lost"));
    firstDone = true;
  });
  // The first caller raises the flag the idle step looks at, then waits.
  while (!T->StopAndReleaseAudioFromAnyThread_Activeted()) std::this_thread::yield();
  std::thread second([&] { T->StopAndReleaseAudioFromAnyThread(QStringLiteral("device lost")); });
  second.join();
  EXPECT_FALSE(firstDone.load());
  Idle();
  first.join();
  EXPECT_EQ(CountCalls(QStringLiteral("Audio.DeInit")), 1);
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.CheckInitialize")), 1);
  EXPECT_EQ(T->Status(), msPlaying);
}

TEST_F(GlobalMediaTest, AnAudioRecreationAskedOnTheMainThreadDoesNotHang) {
  // The main thread waited for itself.
  T->StopAndReleaseAudioFromAnyThread(QStringLiteral("device lost"));
  Idle();
  EXPECT_EQ(CountCalls(QStringLiteral("Audio.DeInit")), 1);
  EXPECT_TRUE(LogContains(QStringLiteral("Update of available audio-devices (forced by Audio-engine)...DONE")));
}

TEST_F(GlobalMediaTest, ADeviceTakenByAnotherPlayerStopsAPausedShow) {
  // A paused show holding a device another player needs blocks that player.
  T->SetStatus(msPaused);
  T->Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(5);
  EXPECT_EQ(T->Status(), msPaused);
  EXPECT_EQ(CountCalls(QStringLiteral("Audio.DeInit")), 1);
  T->Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(7);
  EXPECT_EQ(T->Status(), msStopped);
  T->Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(-1);
  EXPECT_EQ(CountCalls(QStringLiteral("Audio.DeInit")), 2);
}

struct NetModeCase {
  int32_t value;
  const char* text;
};
class GlobalMediaNetMode : public testing::TestWithParam<NetModeCase> {};
TEST_P(GlobalMediaNetMode, Names) {
  // A wrong mode name in the LAN window misleads the operator.
  EXPECT_EQ(TGlobalMediaManager::SyncMode_NETClient_ToStr(GetParam().value), QString::fromUtf8(GetParam().text));
}
INSTANTIATE_TEST_SUITE_P(Values, GlobalMediaNetMode,
                         testing::Values(NetModeCase{0, "FullSync(def)"}, NetModeCase{1, "No Sync"},
                                         NetModeCase{2, "State only"}, NetModeCase{3, "State changes only"},
                                         NetModeCase{4, "Error: SyncMode_NETClient value out of bounds(4)!!!"}));

}  // namespace
}  // namespace gmmtest
