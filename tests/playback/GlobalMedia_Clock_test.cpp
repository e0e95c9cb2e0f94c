// The play position clock: a wrong advance, a jump that informs listeners in the wrong way (or
// not at all), a restart after a jump that never comes, and time texts or conversions that
// shift a position by a unit.

#include "playback/GlobalMedia_Fakes.h"

#include "core/Globale_Definitionen_Setup.h"

namespace gmmtest {
namespace {

// ---- advance ----

struct AdvanceCase {
  double rate;
  int64_t elapsedMS;
  int64_t want;  // positions
};
class GlobalMediaAdvance : public GlobalMediaTest, public testing::WithParamInterface<AdvanceCase> {};

TEST_P(GlobalMediaAdvance, PositionIsElapsedTimesRateTimesTenThousand) {
  // A drifting clock puts picture and devices out of step with the show's time line.
  T->SetPlaybackrate_Min(-5);
  T->SetPlaybackrate_Max(5);
  T->SetPlaybackRate(GetParam().rate);
  Play();
  const int64_t start = T->GetPlayPosition();
  Advance(GetParam().elapsedMS);
  EXPECT_EQ(T->GetPlayPosition() - start, GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(
    Rates, GlobalMediaAdvance,
    testing::Values(AdvanceCase{1.0, 1, 10'000}, AdvanceCase{1.0, 3'600'000, 36'000'000'000}, AdvanceCase{0.5, 40, 200'000},
                    AdvanceCase{2.0, 7, 140'000}, AdvanceCase{-1.0, 10, -100'000},
                    // Half a position rounds to even (0), not up.
                    AdvanceCase{0.00005, 1, 0}, AdvanceCase{0.00035, 1, 4}));

TEST_F(GlobalMediaTest, ReadersGetTheLastValueUnlessPlayingRunningAndNotStepping) {
  // The position must stand still while paused, stopped, before start-up and while an export
  // steps frames; otherwise a paused show creeps on.
  Play();
  Advance(100);
  const int64_t playing = T->GetPlayPosition();
  EXPECT_EQ(playing, 1'000'000);

  Renderer.Stepping = true;
  Advance(100);
  EXPECT_EQ(T->GetPlayPosition(), playing);
  Renderer.Stepping = false;

  ProgramNotRunning = true;
  Advance(100);
  EXPECT_EQ(T->GetPlayPosition(), playing);
  ProgramNotRunning = false;

  T->SetStatus(msPaused);
  const int64_t paused = T->GetPlayPosition();
  Advance(500);
  EXPECT_EQ(T->GetPlayPosition(), paused);
}

struct RebaseCase {
  int32_t intervalMS;
  int32_t stepsOf1MS;
  int wantRebases;
};
class GlobalMediaRebase : public GlobalMediaTest, public testing::WithParamInterface<RebaseCase> {};

TEST_P(GlobalMediaRebase, QueuedStepsRebaseAtTheIntervalCappedAt500) {
  // An interval above 500 ms would let the PC clock extrapolate from a stale base.
  T->SetSyncMode(SyncTo_SoundCard);
  Mixer().RateOK = true;  // the mixer's own position is then read at each rebase
  T->SetUpdatePlayback_FreqeqncyMS(GetParam().intervalMS);
  Play();
  Mixer().UpdateCalls = 0;
  for (int i = 0; i < GetParam().stepsOf1MS; ++i) {
    Advance(1);
    T->UpdatePlayPosition(false);
  }
  EXPECT_EQ(Mixer().UpdateCalls, GetParam().wantRebases);
}
INSTANTIATE_TEST_SUITE_P(Intervals, GlobalMediaRebase,
                         testing::Values(RebaseCase{800, 1000, 2}, RebaseCase{0, 10, 10}, RebaseCase{5, 20, 4}));

TEST_F(GlobalMediaTest, NoRebaseWhileNotPlayingUnlessForced) {
  // A rebase while stopped would read the mixer for nothing on every step.
  T->SetSyncMode(SyncTo_SoundCard);
  Mixer().RateOK = true;
  Advance(1000);
  T->UpdatePlayPosition(false);
  EXPECT_EQ(Mixer().UpdateCalls, 0);
  T->UpdatePlayPosition(true);
  EXPECT_EQ(Mixer().UpdateCalls, 1);
}

TEST_F(GlobalMediaTest, MixerServesAsClockOnlyWhenAllFourConditionsHold) {
  // A wrong clock source plays the picture against a mixer that does not run.
  T->SetSyncMode(SyncTo_SoundCard);
  Mixer().RateOK = true;
  Play();
  Mixer().Position = 4'444;
  EXPECT_EQ(T->GetPlayPosition(), 4'444);
  T->SetIsOnline_SoundSystem(false);
  Advance(10);
  EXPECT_NE(T->GetPlayPosition(), 4'444);
}

// ---- jumps ----

TEST_F(GlobalMediaTest, JumpToMinusOneGoesToZeroAndInformsEveryListener) {
  // Listeners left at the old position show stale pictures and play stale audio.
  Control.FLocator = 777;
  T->SetPlayPosition(-1);
  EXPECT_EQ(T->GetPlayPosition(), 0);
  EXPECT_EQ(g_Calls, (QStringList{QStringLiteral("Main.UpdatePositions"), QStringLiteral("LAN.Position(0)"),
                                  QStringLiteral("Mixer.Position(0)"), QStringLiteral("Timeline.Locator(0)"),
                                  QStringLiteral("Renderer.Break"), QStringLiteral("Visual.Position(0)")}));
}

TEST_F(GlobalMediaTest, JumpToTheCurrentPositionActsOnlyWhileStopped) {
  // Re-jumping to the same position while playing would stop the show for 500 ms.
  T->SetPlayPosition(5'000'000);
  ClearCalls();
  T->SetPlayPosition(5'000'000);  // stopped: carried out in full
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.Position(5000000)")), 1);
  EXPECT_EQ(CountCalls(QStringLiteral("LAN.Position(5000000)")), 1);
  EXPECT_EQ(CountCalls(QStringLiteral("Visual.Position(5000000)")), 1);

  T->SetStatus(msPaused);
  ClearCalls();
  T->SetPlayPosition(5'000'000);
  EXPECT_TRUE(g_Calls.isEmpty());
  EXPECT_EQ(T->NextStartPlaybackTime(), 0);
}

TEST_F(GlobalMediaTest, JumpWhilePlayingStopsAndPlaysAgain500msLater) {
  // Without the restart a jump would end the show; with it too early the listeners are not
  // in place yet.
  Play();
  Advance(1000);
  T->SetPlayPosition(20'000'000);
  EXPECT_EQ(T->Status(), msStopped);
  EXPECT_EQ(T->NextStartPlaybackTime_Mode(), msPlaying);
  EXPECT_EQ(T->NextStartPlaybackTime(), g_Now.load() + 500);
  EXPECT_EQ(T->NextStartPlaybackTime_TimeUntil(), 500);

  Advance(500);
  Idle();
  EXPECT_EQ(T->Status(), msStopped);
  Advance(1);
  Idle();
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(T->NextStartPlaybackTime(), 0);
  EXPECT_EQ(T->NextStartPlaybackTime_Mode(), msStopped);
  Advance(10);
  EXPECT_EQ(T->GetPlayPosition(), 20'100'000);
}

TEST_F(GlobalMediaTest, JumpOnAnIdentifiedLANClientKeepsPlayingAndArmsNothing) {
  // A LAN client follows its server; a local restart would fight the server's status.
  LAN.Identified = true;
  Play();
  T->SetPlayPosition(20'000'000);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(T->NextStartPlaybackTime(), 0);
}

TEST_F(GlobalMediaTest, PlayPressedWithin500msOfAJumpStartsAtOnce) {
  // A pending restart must not delay or repeat an explicit start.
  Play();
  T->SetPlayPosition(20'000'000);
  Advance(100);
  T->SetStatus(msPlaying);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(T->NextStartPlaybackTime(), 0);
}

struct FailingTimeline : FakeControl {
  void SetLocator(int64_t) override { throw std::runtime_error("locator failed"); }
};

TEST_F(GlobalMediaTest, AListenerThatRaisesDoesNotFreezeTheClock) {
  // A jump whose listener raised left the position cached for good: the show stood still.
  FailingTimeline failing;
  T->AssignMehrSpurControl(&failing);
  T->SetStatus(msPlaying);
  EXPECT_THROW(T->SetPlayPosition(10'000'000), std::runtime_error);
  EXPECT_FALSE(T->ReadCachedPlayPosition());
  T->SetStatus(msPlaying);
  const int64_t p = T->GetPlayPosition();
  Advance(10);
  EXPECT_EQ(T->GetPlayPosition(), p + 100'000);
  T->AssignMehrSpurControl(nullptr);
}

struct NestedJumpTimeline : FakeControl {
  void SetLocator(int64_t P) override {
    FakeControl::SetLocator(P);
    GlobalMediaManager.load()->SetPlayPosition(99);  // ignored: a jump is running
  }
};

TEST_F(GlobalMediaTest, AJumpFromInsideAJumpIsIgnored) {
  // A listener jumping again from inside a jump would recurse and leave listeners split.
  NestedJumpTimeline nested;
  T->AssignMehrSpurControl(&nested);
  T->SetPlayPosition(3'000'000);
  EXPECT_EQ(T->GetPlayPosition(), 3'000'000);
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.Position(99)")), 0);
  T->AssignMehrSpurControl(nullptr);
}

TEST_F(GlobalMediaTest, SoundSystemBackOnlineRepositionsEveryListenerViaZero) {
  // A listener left unpositioned after an export plays from a stale position.
  T->SetPlayPosition(8'000'000);
  T->SetIsOnline_SoundSystem(false);
  ClearCalls();
  T->SetIsOnline_SoundSystem(true);
  EXPECT_EQ(CallsStartingWith(QStringLiteral("Mixer.Position")),
            (QStringList{QStringLiteral("Mixer.Position(0)"), QStringLiteral("Mixer.Position(8000000)")}));
}

// ---- conversions ----

TEST_F(GlobalMediaTest, ConversionsTruncateTowardZeroAndRoundWhereStated) {
  // A conversion rounding the wrong way shifts editors and devices by one unit.
  EXPECT_EQ(T->SToPosition(3), 30'000'000);
  EXPECT_EQ(T->PositionToS(-15'000'000), -1);
  EXPECT_EQ(T->SToPositionFloat(1.25), 12'500'000);
  EXPECT_EQ(T->PositionToMS(int64_t(-19'999)), -1);
  EXPECT_DOUBLE_EQ(T->MSToPosition(0.25), 2'500.0);
  EXPECT_EQ(T->PositionToSample(10'000'000, 48'000), 48'000);
  EXPECT_EQ(T->PositionToSample(-1, 48'000), 0);
  EXPECT_EQ(T->SampleToPosition(24'000, 48'000), 5'000'000);
  EXPECT_EQ(T->GetPlayPositionMS(), 0);
  // Four-decimal fixed point: 1.5 ten-thousandths of a millisecond round to 2, 2.5 to 2.
  EXPECT_EQ(T->PositionToMS(TCurrency{15'000}).Value10000, 2);
  EXPECT_EQ(T->PositionToMS(TCurrency{25'000}).Value10000, 2);
  EXPECT_EQ(T->PositionToMS(TCurrency{-35'000}).Value10000, -4);
}

TEST_F(GlobalMediaTest, WaveMixerSamplesFollowTheMixerRateAndAreNeutralWithoutIt) {
  // Without a mixer rate the sample conversion divided by zero.
  Mixer().FSettings.SampleRate = 48'000;
  EXPECT_EQ(T->PositionToWaveMixerSample(10'000'000), 48'000);
  EXPECT_DOUBLE_EQ(T->WaveMixerSampleToPosition(24'000), 5'000'000.0);
  Mixer().FSettings.SampleRate = 0;
  EXPECT_DOUBLE_EQ(T->WaveMixerSampleToPosition(24'000), 0.0);
}

struct GridCase {
  int64_t pos;
  int64_t want;
};
class GlobalMediaGrid : public GlobalMediaTest, public testing::WithParamInterface<GridCase> {};
TEST_P(GlobalMediaGrid, SnapsToTheNearestGridPointTiesUpward) {
  // Snapping to the wrong grid point moves dropped commands off the grid.
  T->SetGrid_Length(10'000'000);
  T->SetGrid_Offset(2'000'000);
  EXPECT_EQ(T->GridPosition(GetParam().pos), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Points, GlobalMediaGrid,
                         testing::Values(GridCase{2'000'000, 2'000'000}, GridCase{6'999'999, 2'000'000},
                                         GridCase{7'000'000, 12'000'000}, GridCase{16'000'000, 12'000'000},
                                         GridCase{25'000'000, 22'000'000}, GridCase{27'000'000, 32'000'000}));

TEST_F(GlobalMediaTest, GridPositionWithoutAGridKeepsThePosition) {
  // The live settings have no grid until a project is activated: snapping divided by zero.
  EXPECT_EQ(T->Grid_Length(), 0.0);
  EXPECT_EQ(T->GridPosition(12'345), 12'345);
}

// ---- time texts ----

struct TextCase {
  int64_t pos;
  int32_t format;
  bool shorten;
  const char* want;
};
class GlobalMediaTimeText : public GlobalMediaTest, public testing::WithParamInterface<TextCase> {};
TEST_P(GlobalMediaTimeText, FormatsAndShortens) {
  // A time text that drops or keeps the wrong characters misreads the show's times.
  const int saved = TimeFormat;
  TimeFormat = GetParam().format;
  EXPECT_EQ(T->PositionToTimeStr(GetParam().pos, GetParam().shorten), QString::fromUtf8(GetParam().want));
  TimeFormat = saved;
}
INSTANTIATE_TEST_SUITE_P(
    Forms, GlobalMediaTimeText,
    testing::Values(TextCase{15'000'000, 1, false, "0:00:01.500"}, TextCase{15'000'000, 1, true, "1.500"},
                    TextCase{-5'000'000, 1, false, "-0:00:00.500"}, TextCase{-5'000'000, 1, true, "-500"},
                    TextCase{0, 1, false, "0:00:00.000"}, TextCase{0, 1, true, "00"},
                    TextCase{36'610'000'000, 1, false, "1:01:01.000"},
                    TextCase{1'234'567, 0, false, "01.234.567"}, TextCase{1'234'567, 0, true, "1.234.567"},
                    TextCase{15'000'000, 2, false, "00.001.500ms"}, TextCase{15'000'000, 2, true, "1.500ms"},
                    TextCase{9'223'372'036'854'775'807, 0, false, "> 9.223.372.036.854.775"}));

TEST_F(GlobalMediaTest, MillisecondTextsAndTheReaders) {
  // Readers that fail on a valid time text jump to a wrong position.
  const int saved = TimeFormat;
  TimeFormat = 1;
  EXPECT_EQ(T->MSToTimeStr(2500, false, true), QStringLiteral("+0:00:02.500"));
  EXPECT_EQ(T->MSToTimeStr(-2500, false, true), QStringLiteral("-0:00:02.500"));
  EXPECT_EQ(T->PositionToTimeStrInFormat(15'000'000, 2), QStringLiteral("00.001.500ms"));
  EXPECT_EQ(T->TimeStrToPosition(QStringLiteral("0:00:01.500"), false), 15'000'000);
  EXPECT_EQ(T->TimeStrToMS(QStringLiteral("1:02.5")), 62'500);
  EXPECT_EQ(T->TimeStrToPosition(QStringLiteral("no time"), false), 0);
  EXPECT_DOUBLE_EQ(T->TimeStrToPositionD(QStringLiteral("250ms")), 2'500'000.0);
  T->SetNextStartPlaybackTime(g_Now.load() + 300);
  EXPECT_EQ(T->NextStartPlaybackTime_TimeUntilInfoStr(), QStringLiteral("300"));
  T->SetNextStartPlaybackTime(0);
  EXPECT_EQ(T->NextStartPlaybackTime_TimeUntil(), 0);
  TimeFormat = saved;
}

}  // namespace
}  // namespace gmmtest
