// The client's rate correction: lags and leads map to their catch-up steps, a lag within twice
// the ping is left as "High ping", beyond 5 s the transport stops, and a paused server rate
// does not divide by zero.

#include "lan_group/LANClientSync.h"

#include <gtest/gtest.h>

namespace {

struct TSyncCase {
  int64_t Diff, Ping;
  double ServerRate;
  bool Stop, ChangeRate, CatchUp;
  double Rate;
  const char* State;
};

class LANClientSync : public testing::TestWithParam<TSyncCase> {};

TEST_P(LANClientSync, DifferenceGivesItsCorrection) {
  const TSyncCase& c = GetParam();
  const lan::TLANSyncCorrection out = lan::LANClientSync_PlayingCorrection(c.Diff, c.Ping, c.ServerRate);
  EXPECT_EQ(out.Stop, c.Stop);
  EXPECT_EQ(out.ChangeRate, c.ChangeRate);
  EXPECT_EQ(out.CatchUp, c.CatchUp);
  if (c.ChangeRate) {
    EXPECT_DOUBLE_EQ(out.Rate, c.Rate);
  }
  EXPECT_EQ(out.State, QString::fromUtf8(c.State));
}

INSTANTIATE_TEST_SUITE_P(
    Differences, LANClientSync,
    testing::Values(TSyncCase{-300, 120, 1.0, false, true, true, 1.2, "Catching up with 20%"},
                    TSyncCase{-7, 1, 1.0, false, true, true, 1.005, "Catching up with 0.5%"},
                    TSyncCase{-3, 1, 1.0, false, true, true, 1.0025, "Catching up with 0.25%"},
                    TSyncCase{-1500, 10, 1.0, false, true, true, 2.0, "Catching up with 100%"},
                    TSyncCase{-200, 120, 1.0, false, false, false, 0, "High ping"},
                    TSyncCase{60, 5, 1.0, false, true, true, 1.0 / 1.1, "Slowing down with 10%"},
                    TSyncCase{10, 5, 2.0, false, true, false, 2.0, "In sync.(+-5ms) (Ping: 5ms)"},
                    TSyncCase{2, 0, 1.0, false, true, false, 1.0, "In sync. (Ping: 0ms)"},
                    TSyncCase{-6000, 10, 1.0, true, false, false, 0, "Stopped"},
                    // A paused server: the difference is taken at rate 0.0001.
                    TSyncCase{1, 5, 0.0, false, true, true, 0.0, "Slowing down with 100%"}));

TEST(LANClientSyncStart, StartsAheadByTheRoundTripLessTheDelay) {
  EXPECT_EQ(lan::LANClientSync_StartPosition(50'000'000, 40, 1.5, 100'000), 50'000'000 + 600'000 - 100'000);
}

}  // namespace
