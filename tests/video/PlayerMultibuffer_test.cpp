// The multibuffer fill control: a wrong decision seeks on every frame (a stuttering picture),
// never seeks (a frozen one) or decodes the wrong stretch when playing backwards.

#include "video/QMT_VideoOnTexture_Object_Player_Multibuffer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

namespace {

constexpr int64_t kMS = 10'000;
constexpr int64_t kSec = 1000 * kMS;
constexpr int64_t kFrame = 40 * kMS;  // 25 fps

// A decoder and its multibuffer: a seek decodes frames from the target up to the area's end
// (or a buffer's worth without an area).
struct FakeDecoder {
  int64_t Duration;
  size_t Capacity;
  std::set<int64_t> Frames;
  int64_t Cur = 0, SeekPos = -1;
  bool EOS = false;

  TQMT_MultibufferFillView View(bool Clear) const {
    TQMT_MultibufferFillView v;
    v.Used = int32_t(Frames.size());
    v.TotalSoll = v.TotalIst = int32_t(Capacity);
    if (!Frames.empty()) {
      v.Min = *Frames.begin();
      v.Max = *Frames.rbegin();
      v.UsedLength = v.Max - v.Min;
    }
    v.ClearAtNextSeeking = Clear;
    return v;
  }
  void Decode(int64_t From, int64_t To, bool Clear) {
    if (Clear) Frames.clear();
    SeekPos = From;
    EOS = false;
    for (int64_t t = From; t < To; t = (t / kFrame + 1) * kFrame) {
      if (t >= Duration) {
        EOS = true;
        break;
      }
      // A full list gives up its newest frame for an older one, else its oldest.
      if (Frames.size() >= Capacity && !Frames.count(t))
        Frames.erase(t < *Frames.rbegin() ? std::prev(Frames.end()) : Frames.begin());
      Frames.insert(t);
      Cur = t;
    }
    Cur = std::max(Cur, To);  // the sink signals the area's end with the next frame
  }
};

struct Player {
  FakeDecoder Dec;
  TQMT_MultibufferFillControl Fill;
  bool Clear = false;
  int64_t NowMS = 0;
  std::vector<std::pair<int64_t, int64_t>> Areas;  // seeks into an area
  int Seeks = 0;
  QString Info;

  Player(int64_t Duration, int64_t Length) : Dec{Duration, size_t(Length / kFrame), {}} {
    Fill.AdjustLength(Length);
  }
  TQMT_MultibufferFillArgs Args(int64_t S, bool Fwd) const {
    TQMT_MultibufferFillArgs a;
    a.PositionSoll = a.PositionIst = S;
    a.Position_Ende = Dec.Duration;
    a.FrameTime = a.EngineFrameTime = kFrame;
    a.FrameTimeMS = 40;
    a.CurrentFrame = Dec.Cur;
    a.SeekPosition = a.SeekedActualPosition = Dec.SeekPos;
    a.EndOfStream = Dec.EOS;
    a.StreamingVorwards = Fwd;
    return a;
  }
  // One sync check at play position S; a seek decodes at once.
  void Sync(int64_t S, bool Fwd) {
    NowMS += 40;
    TQMT_MultibufferFillArgs a = Args(S, Fwd);
    TQMT_MultibufferFillView v = Dec.View(Clear);
    const bool seek = Fill.Multibuffer_CheckFillArea(a, v, Info);
    Clear = v.ClearAtNextSeeking;
    if (!seek) return;
    ++Seeks;
    const bool area = Fill.Multibuffer_IsFillingStartToEndPosition();
    const int64_t t = Fill.CalcSeekTarget(a, v, true, NowMS, Info);
    Clear = v.ClearAtNextSeeking;
    if (area) Areas.emplace_back(Fill.FMultibuffer_ActualStartPosition, Fill.FMultibuffer_ActualEndPosition);
    Dec.Decode(t, area ? Fill.FMultibuffer_ActualEndPosition : t + int64_t(Dec.Capacity) * kFrame, Clear);
    Clear = false;
  }
};

TEST(PlayerMultibuffer, ShortClipCompletelyBufferedNeverSeeksAgain) {
  Player p(3 * kSec, 60 * kSec);
  p.Sync(0, true);
  ASSERT_EQ(p.Seeks, 1);
  ASSERT_EQ(p.Dec.Frames.size(), 75u);
  // Scrubbed back and forth over the whole clip.
  for (int round = 0; round < 3; ++round) {
    for (int64_t s = 0; s < 3 * kSec; s += 3 * kFrame) p.Sync(s, true);
    for (int64_t s = 3 * kSec; s >= 0; s -= 7 * kFrame) p.Sync(s, false);
  }
  EXPECT_EQ(p.Seeks, 1);
  EXPECT_TRUE(p.Info.contains(QStringLiteral("[*completely buffered*]")));
}

TEST(PlayerMultibuffer, PlayingBackwardsDecodesAreasEndingWhereTheLastBegan) {
  Player p(60 * kSec, 2 * kSec);
  p.Sync(40 * kSec, true);  // buffered forwards from 40 s
  ASSERT_EQ(p.Dec.Frames.size(), 50u);
  for (int64_t s = 41 * kSec; s > 30 * kSec; s -= kFrame) {
    p.Sync(s, false);
    // Whatever the buffer does, the frame shown is always held.
    if (s < 41 * kSec - 500 * kMS) {
      ASSERT_LE(*p.Dec.Frames.begin(), s) << "at " << s / kMS << " ms";
    }
  }
  ASSERT_GE(p.Areas.size(), 10u);
  for (size_t i = 0; i < p.Areas.size(); ++i) {
    const auto [as, ae] = p.Areas[i];
    EXPECT_GE(ae - as, 300 * kMS) << i;
    if (i > 0) {
      EXPECT_EQ(ae, p.Areas[i - 1].first) << i;
    }
  }
}

struct JumpCase {
  const char* Name;
  int64_t Target;  // play position; from the buffer's end when FromEnd
  bool FromEnd, Seek;
};
class PlayerMultibufferJump : public testing::TestWithParam<JumpCase> {};

TEST_P(PlayerMultibufferJump, SeeksOnlyWhenFarAndRefillsBeforeTheTarget) {
  const JumpCase& c = GetParam();
  Player p(60 * kSec, 2 * kSec);
  p.Sync(10 * kSec, true);
  const int64_t target = c.Target + (c.FromEnd ? *p.Dec.Frames.rbegin() : 0);
  TQMT_MultibufferFillArgs a = p.Args(target, true);
  TQMT_MultibufferFillView v = p.Dec.View(false);
  QString info;
  EXPECT_EQ(p.Fill.Multibuffer_CheckFillArea(a, v, info), c.Seek);
  if (!c.Seek) return;
  EXPECT_TRUE(v.ClearAtNextSeeking);
  EXPECT_EQ(p.Fill.CalcSeekTarget(a, v, true, 0, info), target - 2 * kFrame);
  EXPECT_TRUE(info.contains(QStringLiteral("[to pos-offset]")));
}

// The read-ahead offset is a quarter of the 2 s buffer.
const JumpCase kJumps[] = {
    {"NextFrame", kFrame, true, false},
    {"WithinOffsetPlus5s", 500 * kMS + 4900 * kMS, true, false},
    {"PastOffsetPlus5s", 500 * kMS + 5100 * kMS, true, true},
    {"FarBack", 5 * kSec, false, true},
};
INSTANTIATE_TEST_SUITE_P(Jumps, PlayerMultibufferJump, testing::ValuesIn(kJumps),
                         [](const auto& i) { return std::string(i.param.Name); });

// A seek's arguments at play position S: only the position and the frame time count.
TQMT_MultibufferFillArgs SeekArgs(int64_t S) {
  TQMT_MultibufferFillArgs a;
  a.PositionSoll = S;
  a.FrameTime = kFrame;
  return a;
}

TEST(PlayerMultibuffer, ContinuesAtTheBufferEndUnlessCleared) {
  TQMT_MultibufferFillControl f;
  const TQMT_MultibufferFillArgs a = SeekArgs(30 * kSec);
  TQMT_MultibufferFillView v;
  v.Used = 10;
  v.Min = 20 * kSec;
  v.Max = 21 * kSec;
  QString info;
  EXPECT_EQ(f.CalcSeekTarget(a, v, false, 0, info), 21 * kSec);
  EXPECT_EQ(info, QStringLiteral("[to MB-end]"));
  v.ClearAtNextSeeking = true;
  EXPECT_EQ(f.CalcSeekTarget(a, v, false, 0, info), 30 * kSec - 2 * kFrame);
}

TEST(PlayerMultibuffer, RepeatedSeeksWithin100msStepBack) {
  TQMT_MultibufferFillControl f;
  const TQMT_MultibufferFillArgs a = SeekArgs(10 * kSec);
  TQMT_MultibufferFillView v;
  const int64_t t = 10 * kSec - 2 * kFrame;
  const struct {
    int64_t NowMS;
    int64_t Want;
    const char* Info;
  } steps[] = {{0, t, "[to pos-offset]"},
               {50, t - 100 * kMS, "[to pos-offset[x1]]"},
               {90, t - 200 * kMS, "[to pos-offset[x2]]"}};
  for (const auto& s : steps) {
    QString info;
    EXPECT_EQ(f.CalcSeekTarget(a, v, true, s.NowMS, info), s.Want) << s.NowMS;
    EXPECT_EQ(info, QString::fromLatin1(s.Info));
  }
  // Without the back-off every repeat goes to the same place.
  TQMT_MultibufferFillControl g;
  QString info;
  g.CalcSeekTarget(a, v, false, 0, info);
  EXPECT_EQ(g.CalcSeekTarget(a, v, false, 10, info), t);
}

TEST(PlayerMultibuffer, SizesFromLengthAndFrameRate) {
  TQMT_MultibufferFillControl f;
  f.AdjustLength(50 * kMS);
  EXPECT_EQ(f.FMultibuffer_Length_Soll, 100 * kMS);
  EXPECT_EQ(f.FMultibuffer_PositionOffset_Soll, 25 * kMS);
  const struct {
    int64_t Length;
    double Fps, AvgMS;
    int32_t Want;
  } cases[] = {
      {1 * kSec, 25, 0, 25},     {1 * kSec, 250, 0, 200},  // 5 ms frames
      {10 * kSec, 0.5, 0, 10},  // 1000 ms frames
      {1 * kSec, 0, 40, 25},     {100 * kMS, 25, 0, 4},  // at least four
      {1 * kSec, 0, 0, 50},  // no frame duration: 20 ms each
  };
  for (const auto& c : cases)
    EXPECT_EQ(TQMT_MultibufferFillControl::SampleCountFor(c.Length, c.Fps, c.AvgMS), c.Want)
        << c.Length / kMS << " ms at " << c.Fps << " fps";
}

}  // namespace
