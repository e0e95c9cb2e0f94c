// Program clock: rate changes must never make the clock jump, and the text forms of elapsed
// times must keep their exact digits.

#include "core/Globale_Definitionen_Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <thread>

namespace {

class ClockRate : public testing::Test {
 protected:
  void SetUp() override {
    CreateGlobalClock();
    SetRealtimeClockSpeedRate(1.0);
  }
  void TearDown() override { SetRealtimeClockSpeedRate(1.0); }
};

TEST_F(ClockRate, ChangeWithinEpsilonChangesNothing) {
  const double before = GetRealtimeClockSpeedRate();
  EXPECT_DOUBLE_EQ(SetRealtimeClockSpeedRate(before + 1e-8), before);
  EXPECT_DOUBLE_EQ(GetRealtimeClockSpeedRate(), before);
}

// A rate change that reset the clock base wrongly would make the clock jump back or ahead.
TEST_F(ClockRate, SuccessiveChangesNeverJump) {
  // Let the clock run first, so a wrong rebase has time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double previous = 1.0;
  for (double rate : {2.0, 0.5, 3.0, 1.0}) {
    const int64_t us0 = GetGlobalMikrosecondsClock();
    const int64_t before = GetGlobalMSecClock();
    SetRealtimeClockSpeedRate(rate);
    const int64_t after = GetGlobalMSecClock();
    // The call's own real time, at the faster of the two rates: a wrong rebase would add the
    // whole time since the clock started, scaled. The scaled clock counts whole milliseconds
    // times the rate, so one tick of the millisecond counter inside the call moves it by the rate.
    const double realMs = double(GetGlobalMikrosecondsClock() - us0) / 1000.0;
    EXPECT_GE(after, before) << rate;
    EXPECT_LE(double(after - before), std::max(rate, previous) * (realMs + 1) + 1) << rate;
    previous = rate;
  }
}

TEST_F(ClockRate, FastRateAdvancesScaledButMicrosecondsStayReal) {
  SetRealtimeClockSpeedRate(2.0);
  const int64_t ms0 = GetGlobalMSecClock();
  const int64_t us0 = GetGlobalMikrosecondsClock();
  // Wait until 200 real milliseconds have passed on the unscaled counter.
  while (GetGlobalMikrosecondsClock() - us0 < 200'000) std::this_thread::yield();
  const int64_t scaled = GetGlobalMSecClock() - ms0;
  const int64_t real = (GetGlobalMikrosecondsClock() - us0) / 1000;
  EXPECT_GE(scaled, 2 * 200 - 2);
  EXPECT_LE(scaled, 2 * real + 2);
  EXPECT_EQ(GetGlobalClock100ns() / 10 >= GetGlobalMikrosecondsClock() - 1, true);
}

// In a child process: the clock stays at the end of its range for the rest of the process.
TEST_F(ClockRate, RateTooLargeForTheRangeHoldsTheClockAtItsEnd) {
  EXPECT_EXIT(
      {
        SetRealtimeClockSpeedRate(1e300);
        const int64_t us0 = GetGlobalMikrosecondsClock();
        while (GetGlobalMikrosecondsClock() - us0 < 3'000) std::this_thread::yield();
        const bool held = GetGlobalMSecClock() == INT64_MAX;
        SetRealtimeClockSpeedRate(1.0);
        std::_Exit(held && GetGlobalMSecClock() == INT64_MAX ? 0 : 1);  // no exit handlers in the child
      },
      testing::ExitedWithCode(0), "");
}

struct RefCase {
  int64_t in;
  int64_t want;
};
TEST(ClockUnits, ConversionsTruncateTowardZero) {
  const RefCase toMs[] = {{-15'000, -1}, {15'000, 1}, {9'999, 0}, {-9'999, 0}, {0, 0}};
  for (const auto& c : toMs) EXPECT_EQ(RefTimeToMSec(c.in), c.want) << c.in;
  EXPECT_EQ(MSecToRefTime(3), 30'000);
  EXPECT_EQ(MSecToRefTime(-3), -30'000);
}

struct PlusCase {
  int64_t deltaUs;
  uint32_t digits;
  const char* want;
};
class ClockPlusText : public testing::TestWithParam<PlusCase> {};
TEST_P(ClockPlusText, KeepsDigitsAndPadsIntegerPart) {
  EXPECT_EQ(ElapsedMillisecondsPlusText(GetParam().deltaUs, GetParam().digits),
            QString::fromLatin1(GetParam().want));
}
INSTANTIATE_TEST_SUITE_P(Forms, ClockPlusText,
                         testing::Values(PlusCase{12'345, 2, "12.34"}, PlusCase{345, 3, "000.345"},
                                         PlusCase{5, 1, "0.0"}, PlusCase{1'234'567, 3, "1234.567"},
                                         PlusCase{1'234'567, 0, "1234."}, PlusCase{0, 2, "00.00"}));

TEST(ClockElapsedText, DaysAndTimeOfDay) {
  EXPECT_EQ(ElapsedMillisecondsText(65'030), QStringLiteral("0 days, 00:01:05.30"));
  EXPECT_EQ(ElapsedMillisecondsText(86'400'000 + 3'600'000 + 7), QStringLiteral("1 days, 01:00:00.7"));
}

// Without a high-resolution counter the timer still measures, in whole milliseconds.
TEST(ClockTimer, LowResolutionCounterGivesMillisecondMultiples) {
  THighPerformanceTimer t(true);
  t.ForceLowResolutionForTest();
  EXPECT_FALSE(t.IsHighResolution());
  EXPECT_EQ(t.Frequency(), 1000);
  EXPECT_EQ(t.ElapsedNanoseconds() % 1'000'000, 0);
}

// The elapsed products are widened: a tick difference beyond 2^63/10^9 must not overflow.
TEST(ClockTimer, LongIntervalsDoNotOverflow) {
  const int64_t ticks = 20'000'000'000;  // over half an hour at 10 MHz: 2^63/10^9 is exceeded
  EXPECT_EQ(THighPerformanceTimer::ScaleTicks(ticks, 1'000'000'000, 10'000'000), 2'000'000'000'000);
  EXPECT_EQ(THighPerformanceTimer::ScaleTicks(-7, 1000, 2), -3500);
  EXPECT_EQ(THighPerformanceTimer::ScaleTicks(7, 1, 2), 3);  // truncates
  // A factor that divides the frequency (milliseconds of nanoseconds) truncates the same way.
  EXPECT_EQ(THighPerformanceTimer::ScaleTicks(-1'999'999, 1000, 1'000'000'000), -1);
  EXPECT_EQ(THighPerformanceTimer::ScaleTicks(1'999'999, 1000, 1'000'000'000), 1);
  EXPECT_EQ(THighPerformanceTimer::ScaleTicks(std::numeric_limits<int64_t>::max(), 1000, 1'000'000'000),
            std::numeric_limits<int64_t>::max() / 1'000'000);
  EXPECT_FLOAT_EQ(THighPerformanceTimer::MikrosecondsToSecond(1'500'000), 1.5f);
}

TEST(ClockSafeTime, FailingQueryLogsAndGivesZero) {
  SetTimeOfDayQueryForTest([]() -> double { throw std::runtime_error("no clock"); });
  EXPECT_EQ(SafeTime(), 0.0);
  SetTimeOfDayQueryForTest(nullptr);
  const double t = SafeTime();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
}

}  // namespace
