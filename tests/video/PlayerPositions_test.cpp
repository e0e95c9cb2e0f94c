// The stream position a player shows: a wrong sign or rate here shows the wrong frame of every
// video, and a seek rule too eager makes the decoder seek on every render frame.

#include "video/QMT_VideoOnTexture_Object_Player_Positions.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSec = 10'000'000;
constexpr int64_t kFrame = 400'000;  // 25 fps

struct PositionCase {
  const char* Name;
  int64_t Play;  // timeline position
  double Rate;
  int64_t PlayFrom, Anfang, Ende;
  float VideoOffset;
  int64_t WantFrameMin, WantFrameMax;
};
class PlayerPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(PlayerPositions, ShowTheFrameOfThePlayPosition) {
  const PositionCase& c = GetParam();
  TQMT_VideoPlayerPositions p;
  p.FCurrentStartPos = 5 * kSec;
  p.FCurrentPlayFromPos = c.PlayFrom;
  p.FPlaybackRate = c.Rate;
  p.Position_Anfang = c.Anfang;
  p.Position_Ende = c.Ende;
  const int64_t frame = p.StreamPositionFor(c.Play + QMT_VideoOffsetToPosition(c.VideoOffset)) / kFrame;
  EXPECT_GE(frame, c.WantFrameMin);
  EXPECT_LE(frame, c.WantFrameMax);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerPositions,
    testing::Values(PositionCase{"OneSecondIn", 6 * kSec, 1.0, -1, 0, 0, 0, 25, 25},
                    PositionCase{"DoubleRateFromPlayFrom", 6 * kSec, 2.0, 3 * kSec, 0, 0, 0, 125, 125},
                    PositionCase{"PastTheRange", 25 * kSec, 1.0, -1, 0, 8 * kSec, 0, 200, 200},
                    PositionCase{"BeforeTheRange", 4 * kSec, 1.0, -1, 2 * kSec, 0, 0, 50, 50},
                    PositionCase{"HalfSecondVideoOffset", 6 * kSec, 1.0, -1, 0, 0, 0.5f, 37, 38}),
    [](const testing::TestParamInfo<PositionCase>& i) { return i.param.Name; });

TEST(PlayerPositionsCaps, TheEndOfTheStreamCapsThePosition) {
  TQMT_VideoPlayerPositions p;
  p.FStreamDuration = 10 * kSec;
  EXPECT_EQ(p.StreamPositionFor(12 * kSec), 10 * kSec);
  p.FEOSStartTime = 9 * kSec;
  EXPECT_EQ(p.StreamPositionFor(12 * kSec), 9 * kSec);
  // A live clock is not scaled by the rate.
  p = TQMT_VideoPlayerPositions();
  p.FUseLiveClock = true;
  p.FPlaybackRate = 3.0;
  p.FCurrentStartPos = kSec;
  EXPECT_EQ(p.StreamPositionFor(3 * kSec), 2 * kSec);
}

TEST(PlayerPositionsWindow, StandsStillOutsideTheLoadWindow) {
  TQMT_VideoPlayerPositions p;
  p.FLoadPos = 2 * kSec;
  p.FUnLoadPos = 4 * kSec;
  EXPECT_FALSE(p.InLoadWindow(kSec));
  EXPECT_TRUE(p.InLoadWindow(3 * kSec));
  EXPECT_FALSE(p.InLoadWindow(5 * kSec));
  p.FUnLoadPos = 0;
  EXPECT_TRUE(p.InLoadWindow(100 * kSec));
}

// A scrub that turns back for a moment must not switch the decoder's direction.
TEST(PlayerDirection, DecodingFollowsOnlyAChangeHeldFor100ms) {
  TQMT_VideoPlayerPositions p;
  EXPECT_FALSE(p.UpdateDirection(10 * kFrame, 1000, true));
  EXPECT_FALSE(p.UpdateDirection(9 * kFrame, 1010, true));  // backwards now
  EXPECT_FALSE(p.FIsPlayingVorwards);
  EXPECT_TRUE(p.FIsStreamingVorwards);
  EXPECT_FALSE(p.UpdateDirection(8 * kFrame, 1099, true));  // held 99 ms since the last agreement
  EXPECT_TRUE(p.UpdateDirection(7 * kFrame, 1101, true));
  EXPECT_FALSE(p.FIsStreamingVorwards);
  // A short turn forwards again keeps decoding backwards.
  EXPECT_FALSE(p.UpdateDirection(8 * kFrame, 1150, true));
  EXPECT_FALSE(p.UpdateDirection(7 * kFrame, 1160, true));
  EXPECT_FALSE(p.FIsStreamingVorwards);
  // Without the multibuffer the decoder always runs forwards.
  EXPECT_FALSE(p.UpdateDirection(6 * kFrame, 5000, false));
  EXPECT_TRUE(p.FIsStreamingVorwards);
}

TEST(PlayerSeek, OnlyBeyondAFrameAheadOrTheDelayBehind) {
  struct Case {
    int64_t Ist, Soll;
    bool Want;
  };
  for (const Case& c : {Case{10 * kFrame + kFrame - 1, 10 * kFrame, false}, Case{12 * kFrame, 10 * kFrame, true},
                        Case{10 * kSec - 1999 * 10'000, 10 * kSec, false},
                        Case{10 * kSec - 2001 * 10'000, 10 * kSec, true}})
    EXPECT_EQ(QMT_VideoSeekNeeded(c.Ist, c.Soll, kFrame, 2000), c.Want) << c.Ist << " " << c.Soll;
  EXPECT_EQ(QMT_VideoSeekTarget(10 * kFrame, kFrame), 10 * kFrame - kFrame / 2);
  EXPECT_EQ(QMT_VideoSeekTarget(100, kFrame), 0);
}

}  // namespace
