// A command drawn wider than its time (a point in time's marker square) is hit anywhere on its
// marker: a press there selects it and a double click opens its editor. The fault: the hit test
// took only its time span and 2 pixels of tolerance, so a click in the marker's middle missed.

#include "MehrSpurTestSupport.h"
#include "timeline/Timeline_Hooks.h"

namespace {

using namespace mstest;

struct TEditRecorder : ITrackMenusHook {
  std::vector<TCustomCommand*> Edited;
  void EditCommand(TCustomSpurControl*, TCustomCommand* Command) override { Edited.push_back(Command); }
};

struct TMarkerCase {
  const char* Name;
  int DX;  // from the start pixel
  bool Hits;
  friend void PrintTo(const TMarkerCase& c, std::ostream* os) { *os << c.Name; }
};

class MarkerClicks : public TimelineTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TimelineTest::SetUp());
    SetTrackMenusHook(&Recorder);
  }
  void TearDown() override {
    SetTrackMenusHook(nullptr);
    TimelineTest::TearDown();
  }
  TEditRecorder Recorder;
};

class MarkerHit : public MarkerClicks, public testing::WithParamInterface<TMarkerCase> {};

constexpr int kMarker = 20;

TEST_P(MarkerHit, APressAndADoubleClickOnTheMarkerTakeItsCommand) {
  const TMarkerCase& c = GetParam();
  // A long command before it on the same track ends well left of the marker.
  TTLCommand* before = Make(0, 0, 1 * Sec);
  TTLCommand* mark = Make(0, 4 * Sec, 0);
  mark->MarkerWidth = kMarker;
  const QPoint p(X(4 * Sec) + c.DX, MidY(Track0));
  ASSERT_GT(p.x(), X(1 * Sec) + 10) << "the earlier command reaches the point";

  Press(Track0, p);
  Release(Track0, p);
  EXPECT_EQ(mark->Selected(), c.Hits) << "a press at " << c.DX << " px from the start";
  EXPECT_FALSE(before->Selected());

  QTest::mouseDClick(Track0, Qt::LeftButton, Qt::NoModifier, p);
  if (c.Hits) {
    ASSERT_EQ(Recorder.Edited.size(), 1u) << "a double click at " << c.DX << " px from the start";
    EXPECT_EQ(Recorder.Edited[0], mark);
    EXPECT_EQ(Project->Store.ActualCommand(), mark);
  } else {
    EXPECT_TRUE(Recorder.Edited.empty()) << "a double click at " << c.DX << " px from the start";
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, MarkerHit,
                         testing::Values(TMarkerCase{"LeftOfTheGrace", -3, false}, TMarkerCase{"InTheGrace", -2, true},
                                         TMarkerCase{"OnTheStart", 0, true}, TMarkerCase{"PastTheTolerance", 5, true},
                                         TMarkerCase{"InTheMiddle", kMarker / 2, true},
                                         TMarkerCase{"OnTheRightEdge", kMarker, true},
                                         TMarkerCase{"RightOfTheMarker", kMarker + 1, false},
                                         TMarkerCase{"FarRight", 3 * kMarker, false}),
                         [](const auto& I) { return std::string(I.param.Name); });

// A command without a marker keeps its time span and tolerance: 3 pixels past its end is no hit.
TEST_F(MarkerClicks, ACommandWithoutAMarkerIsHitOnlyOnItsTime) {
  TTLCommand* a = Make(0, 4 * Sec, 0);
  const QPoint p(X(4 * Sec) + 5, MidY(Track0));
  QTest::mouseDClick(Track0, Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_TRUE(Recorder.Edited.empty());
  const QPoint on(X(4 * Sec) + 1, MidY(Track0));
  QTest::mouseDClick(Track0, Qt::LeftButton, Qt::NoModifier, on);
  ASSERT_EQ(Recorder.Edited.size(), 1u);
  EXPECT_EQ(Recorder.Edited[0], a);
}

}  // namespace
