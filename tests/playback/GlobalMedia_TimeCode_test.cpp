// Time-code chasing: a wrong rate trim or status text for an offset, a resync jump that
// repeats too soon, a lost reference that does not pause, and a free time code that refuses
// every value after one that came too early.

#include "playback/GlobalMedia_Fakes.h"

namespace gmmtest {
namespace {

class GlobalMediaTimeCode : public GlobalMediaTest {
 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    Device.FTimeCodeTolerancyTime = 60'000;
  }
  // A first value that only sets up the timing (its interval from 0 is out of range), then,
  // 20 ms later, a steady value that leaves the transport d ms ahead of the reference.
  void SteadyValueWithTransportAhead(int64_t dMS) {
    Play();
    const int64_t second = 200'000 - dMS * 10'000;
    ASSERT_TRUE(T->ProcessTimeCode(second - 200'000, &Device, false));
    Advance(20);
    ASSERT_EQ(T->GetPlayPosition(), 200'000);
    ASSERT_TRUE(T->ProcessTimeCode(second, &Device, false));
  }
  TQMT_LAN_Adapter_Device_TimeCodeFields Device;
};

struct TrimCase {
  int64_t d;
  double rate;
  const char* text;
};
class GlobalMediaTimeCodeTrim : public GlobalMediaTimeCode, public testing::WithParamInterface<TrimCase> {};

TEST_P(GlobalMediaTimeCodeTrim, TheOffsetPicksTheRateAndText) {
  // A wrong trim for an offset makes the chase overshoot or never catch up.
  SteadyValueWithTransportAhead(GetParam().d);
  EXPECT_EQ(T->TimeCodeEventAccuracy(), 0);
  EXPECT_EQ(T->TimeCodeEventAccuracyInfoStr(), QStringLiteral("Accuracy (OK):"));
  EXPECT_EQ(T->TimeCodePlaypositionDiffMS(), GetParam().d);
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), GetParam().rate);
  EXPECT_EQ(Device.FTimeCodeInfoStr, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(T->Status(), msPlaying);
}
INSTANTIATE_TEST_SUITE_P(
    Rows, GlobalMediaTimeCodeTrim,
    testing::Values(TrimCase{-1500, 2.0, "Catching up with 100%"}, TrimCase{-1000, 1.5, "Catching up with 50%"},
                    TrimCase{-600, 1.5, "Catching up with 50%"}, TrimCase{-200, 1.2, "Catching up with 20%"},
                    TrimCase{-60, 1.1, "Catching up with 10%"}, TrimCase{-30, 1.01, "Catching up with 1%"},
                    TrimCase{-8, 1.0025, "Catching up with 0.25%"}, TrimCase{-4, 1.0, "In sync."},
                    TrimCase{4, 1.0, "In sync."}, TrimCase{8, 1.0 / 1.0025, "Slowing down with 0.25%"},
                    TrimCase{30, 1.0 / 1.01, "Slowing down with 1%"}, TrimCase{60, 1.0 / 1.1, "Slowing down with 10%"},
                    TrimCase{200, 1.0 / 1.2, "Slowing down with 20%"}, TrimCase{1000, 1.0 / 1.5, "Slowing down with 50%"},
                    TrimCase{1500, 0.5, "Slowing down with 100%"}));

TEST_F(GlobalMediaTimeCode, ATrimmedRateReturnsToNormalASecondAfterTheLastTrim) {
  // A trimmed rate that stays drifts the show away again.
  SteadyValueWithTransportAhead(-30);
  ASSERT_DOUBLE_EQ(T->GetPlaybackRate(), 1.01);
  const int64_t trimmed = g_Now.load();
  g_Now = trimmed + 999;
  Idle();
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 1.01);
  g_Now = trimmed + 1000;
  Idle();
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 1.0);
  EXPECT_EQ(T->TimeCodeResynctoNormalSpeedTimeOut(), 0);
}

struct AccuracyCase {
  int32_t accuracy;
  bool steers;
};
class GlobalMediaTimeCodeAccuracy : public GlobalMediaTimeCode, public testing::WithParamInterface<AccuracyCase> {};
TEST_P(GlobalMediaTimeCodeAccuracy, OnlyValuesStrictlyInsideHundredSteer) {
  // Values from a jittering source would steer the rate wildly.
  Play();
  const int32_t a = GetParam().accuracy;
  ASSERT_TRUE(T->ProcessTimeCode(200'000 - (20 - a) * 10'000, &Device, false));
  Advance(20);
  ASSERT_TRUE(T->ProcessTimeCode(200'000, &Device, false));
  EXPECT_EQ(T->TimeCodeEventAccuracy(), a);
  if (GetParam().steers) {
    EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("In sync."));
    EXPECT_EQ(T->TimeCodeEventAccuracyInfoStr(), QStringLiteral("Accuracy (LOW):"));
  } else {
    EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("ignored > timecode frequency out of range (20ms)..."));
    EXPECT_EQ(T->TimeCodeEventAccuracyInfoStr(), QStringLiteral("Accuracy (TOO LOW):"));
  }
  EXPECT_EQ(T->TimeCodeEventAccuracyValueStr(), QString::number(a) + QStringLiteral("ms"));
}
INSTANTIATE_TEST_SUITE_P(Bounds, GlobalMediaTimeCodeAccuracy,
                         testing::Values(AccuracyCase{99, true}, AccuracyCase{100, false}, AccuracyCase{-99, true},
                                         AccuracyCase{-100, false}));

TEST_F(GlobalMediaTimeCode, FarAheadResyncsByAJumpWithThePreroll) {
  // Trimming across seconds takes far too long; the jump must include the preroll.
  Device.FTimeCodePrerollTime = 40;
  SteadyValueWithTransportAhead(-7000);
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("Resyncing..."));
  EXPECT_EQ(T->GetPlayPosition(), 70'200'000 + 400'000);
  EXPECT_EQ(T->TimeCodeNextChangeStatusTime(), g_Now.load() + 5000);
}

TEST_F(GlobalMediaTimeCode, NoSecondJumpBeforeTheGuardTimeTheRateIsTrimmedInstead) {
  // Jumping on every value would stutter while the transport restarts after a jump.
  ASSERT_TRUE(T->ProcessTimeCode(50'000'000, &Device, false));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("Starting..."));
  ASSERT_EQ(T->Status(), msPlaying);
  Advance(10);
  T->SetPlayPosition(0);  // the operator jumps back 5 s
  Advance(501);
  Idle();
  ASSERT_EQ(T->Status(), msPlaying);
  Advance(189);
  ASSERT_TRUE(T->ProcessTimeCode(57'000'000, &Device, false));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("Catching up with 100%"));
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), 2.0);
  EXPECT_EQ(T->GetPlayPosition(), 1'890'000);
}

TEST_F(GlobalMediaTimeCode, StartingAndPositionOnlyValues) {
  // A start or locate from time code at the wrong place starts the show off cue.
  Device.FTimeCodePrerollTime = 40;
  Device.FTimeCodeOffsetTime = 1000;
  ASSERT_TRUE(T->ProcessTimeCode(5'000'000, &Device, true));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("Adjusting position..."));
  EXPECT_EQ(T->Status(), msPaused);
  EXPECT_EQ(T->GetPlayPosition(), 5'000'000 + 10'000'000 + 400'000);
  EXPECT_EQ(T->TimeCodeNextChangeStatusTime(), g_Now.load() + 50);
  T->SetStatus(msStopped);
  ASSERT_TRUE(T->ProcessTimeCode(5'000'000, &Device, false));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("Starting..."));
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(T->TimeCodeNextChangeStatusTime(), g_Now.load() + 10'000);
}

TEST_F(GlobalMediaTimeCode, ValuesWithoutAProjectOrBehindItAreCountedButNotApplied) {
  // Time code outside the project must not move the show, yet must keep the loss check armed.
  ASSERT_TRUE(T->ProcessTimeCode(Control.Project.Length, &Device, false));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("ignored > timecode behind project..."));
  T->AssignMehrSpurControl(nullptr);
  ASSERT_TRUE(T->ProcessTimeCode(0, &Device, false));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("ignored > no project to sync to..."));
  EXPECT_EQ(T->TimeCodeEventNr(), 2);
  EXPECT_TRUE(T->TimeCodeReadingActive());
  EXPECT_EQ(T->Status(), msStopped);
}

TEST_F(GlobalMediaTimeCode, ValuesAreRefusedWhileBusyLoadingOrProcessingAnother) {
  // Values during a load or inside another value's processing act on half-built state.
  SetSystemBusy(true);
  EXPECT_FALSE(T->ProcessTimeCode(0, &Device, false));
  EXPECT_EQ(Device.FTimeCodeInfoStr, QStringLiteral("ignored > system busy..."));
  EXPECT_FALSE(T->ProcessFreeTimeCode(0, &Device, false));
  SetSystemBusy(false);
  T->SetIsProjectLoading(true);
  EXPECT_FALSE(T->ProcessTimeCode(0, &Device, false));
  T->SetIsProjectLoading(false);

  TQMT_LAN_Adapter_Device_TimeCodeFields inner;
  bool innerResult = true;
  T->SetOnStatusChanged([&](TGlobalMediaManager* Sender) { innerResult = Sender->ProcessTimeCode(0, &inner, false); });
  ASSERT_TRUE(T->ProcessTimeCode(1'000, &Device, false));
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(inner.FTimeCodeInfoStr, QStringLiteral("ignored > recursion..."));
  EXPECT_EQ(T->TimeCodeEventNr(), 1);
}

TEST_F(GlobalMediaTimeCode, LosingTheReferencePausesOnce) {
  // A show that follows time code must stop when the source stops.
  Device.FTimeCodeTolerancyTime = 100;
  ASSERT_TRUE(T->ProcessTimeCode(0, &Device, false));
  ASSERT_EQ(T->Status(), msPlaying);
  Advance(99);
  Idle();
  EXPECT_EQ(T->Status(), msPlaying);
  Advance(1);
  ClearCalls();
  Idle();
  Idle();
  EXPECT_EQ(T->Status(), msPaused);
  EXPECT_FALSE(T->TimeCodeReadingActive());
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.Status(Paused)")), 1);
}

// ---- free time code ----

class GlobalMediaFreeTimeCode : public GlobalMediaTimeCode {
 protected:
  void SetUp() override {
    GlobalMediaTimeCode::SetUp();
    Device.FFreeTimeCodeMultiplicator = 1;
    T->SetPlaybackrate_Min(-5);
    T->SetPlaybackrate_Max(5);
  }
};

struct FreeCase {
  double transportRate;
  int64_t intervalMS;
  double wantRate;
  const char* suffix;
};
class GlobalMediaFreeTimeCodeRows : public GlobalMediaFreeTimeCode, public testing::WithParamInterface<FreeCase> {};

TEST_P(GlobalMediaFreeTimeCodeRows, TheDistanceFromTheReferencePicksTheOffset) {
  // A reference standing still (rate 0, h 0) against a transport that ran at the given rate.
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'000'000, &Device, false));
  ASSERT_EQ(Device.FFreeTimeCodeInfoStr, QStringLiteral("Starting..."));
  T->SetPlaybackRate(GetParam().transportRate);
  Advance(GetParam().intervalMS);
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'000'000, &Device, false));
  EXPECT_DOUBLE_EQ(T->GetPlaybackRate(), GetParam().wantRate);
  EXPECT_EQ(Device.FFreeTimeCodeInfoStr, QStringLiteral("Tolerancy: 0.0") + QString::fromUtf8(GetParam().suffix));
}
INSTANTIATE_TEST_SUITE_P(
    Rows, GlobalMediaFreeTimeCodeRows,
    testing::Values(FreeCase{1, 101, -2, "ms - Catching up (200%)..."}, FreeCase{1, 60, -1, "ms - Catching up (100%)..."},
                    FreeCase{1, 21, -0.1, "ms - Catching up (10%)..."}, FreeCase{0.1, 21, -0.01, "ms - Catching up (1%)..."},
                    FreeCase{0.01, 21, -0.0001, "ms - Catching up (0.01%)..."},
                    FreeCase{0.001, 21, -0.00001, "ms - Catching up (0.001%)..."},
                    FreeCase{0.0001, 21, 0, "ms - In sync..."}, FreeCase{-1, 101, 2, "ms - Slowing down (200%)..."},
                    FreeCase{-1, 60, 1, "ms - Slowing down (100%)..."}, FreeCase{-1, 21, 0.1, "ms - Slowing down (10%)..."},
                    FreeCase{-0.1, 21, 0.01, "ms - Slowing down (1%)..."},
                    FreeCase{-0.01, 21, 0.0001, "ms - Slowing down (0.01%)..."},
                    FreeCase{-0.001, 21, 0.00001, "ms - Slowing down (0.001%)..."}));

TEST_F(GlobalMediaFreeTimeCode, AValueTooSoonAfterTheLastDoesNotBlockTheNextOnes) {
  // The early return for values within 20 ms left the recursion flag set: every later value
  // was refused.
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'000'000, &Device, false));
  Advance(10);
  EXPECT_TRUE(T->ProcessFreeTimeCode(1'100'000, &Device, false));
  EXPECT_EQ(T->TimeCodeThisEventTime(), g_Now.load() - 10);
  Advance(30);
  EXPECT_TRUE(T->ProcessFreeTimeCode(1'400'000, &Device, false));
  EXPECT_EQ(T->TimeCodeThisEventTime(), g_Now.load());
  EXPECT_EQ(T->TimeCodePlayposition(), 1'400'000);
}

TEST_F(GlobalMediaFreeTimeCode, AbsorbabilityMovesTheReferenceByAShareOfEachDeviation) {
  // A wrong weight turns smoothing into lag or jitter.
  Device.FFreeTimeCodeAbsorbabilityValue = 4;
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'000'000, &Device, false));
  EXPECT_EQ(T->TimeCodePlayposition(), 250'000);
  Advance(40);
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'400'000, &Device, false));
  EXPECT_EQ(T->TimeCodePlayposition(), 250'000 + (1'400'000 - 250'000) / 4);
}

TEST_F(GlobalMediaFreeTimeCode, CounterScalingAndTheProjectLimits) {
  // A wrongly scaled counter chases another point of the show.
  Device.FFreeTimeCodePreOffset = 100;
  Device.FFreeTimeCodeMultiplicator = 10;
  Device.FFreeTimeCodeOffset = 5'000;
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'100, &Device, false));
  EXPECT_EQ(T->TimeCodePlayposition(), 15'000);
  Advance(40);
  ASSERT_TRUE(T->ProcessFreeTimeCode(-10'000, &Device, false));
  EXPECT_EQ(Device.FFreeTimeCodeInfoStr, QStringLiteral("ignored > timecode outside project..."));
  Device.FFreeTimeCodeMultiplicator = 0;
  Advance(40);
  const int32_t events = T->TimeCodeEventNr();
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'100, &Device, false));
  EXPECT_EQ(T->TimeCodeEventNr(), events + 1);
  EXPECT_EQ(T->TimeCodeThisEventTime(), g_Now.load() - 40);
}

TEST_F(GlobalMediaFreeTimeCode, MoreThanTenSecondsAwayAdjustsThePositionAndPauses) {
  // Trimming across ten seconds would take minutes; the position must be set.
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'000'000, &Device, false));
  Advance(100);
  ASSERT_TRUE(T->ProcessFreeTimeCode(1'000'000 + 200'000'000, &Device, false));
  EXPECT_EQ(Device.FFreeTimeCodeInfoStr, QStringLiteral("Adjusting position..."));
  EXPECT_EQ(T->GetPlayPosition(), 201'000'000);
  // Paused first, then the jump: the transport reaches "paused" once the jump has settled.
  EXPECT_EQ(T->NextStartPlaybackTime_Mode(), msPaused);
  Advance(501);
  Idle();
  EXPECT_EQ(T->Status(), msPaused);
}

}  // namespace
}  // namespace gmmtest
