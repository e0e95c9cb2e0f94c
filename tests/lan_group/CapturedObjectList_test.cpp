// The capture window's tracking: marked areas of a picture become objects whose IDs survive
// movement, hand over to the right successor, close gaps on request, and turn into records the
// server's capture input cuts back into the same fields.

#include "lan_group/CapturedObjectList.h"
#include "lan_group/LANCaptureInput.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSize = 256;  // one pixel is 1/256, so the default object margin joins neighbours

struct TBox {
  int X, Y, W, H;
};

class TPicture {
 public:
  explicit TPicture(std::vector<TBox> Boxes) : FBits(kSize * kSize * 4, 0) {
    for (const TBox& b : Boxes)
      for (int y = b.Y; y < b.Y + b.H; ++y)
        for (int x = b.X; x < b.X + b.W; ++x) FBits[static_cast<size_t>((y * kSize + x) * 4)] = 255;
  }
  void SetByte(int X, int Y, int Byte, uint8_t V) { FBits[static_cast<size_t>((Y * kSize + X) * 4 + Byte)] = V; }
  lan::TCapturePicture View() const { return {FBits.data(), kSize, kSize, kSize * 4, 4.0f}; }

 private:
  std::vector<uint8_t> FBits;
};

float CenterX(const TBox& b) { return (static_cast<float>(b.X) + (b.W - 1) / 2.0f) / kSize - 0.5f; }

const lan::TCapturedObject* NearestTo(const std::vector<lan::TCapturedObject>& Objects, const TBox& b) {
  const lan::TCapturedObject* best = nullptr;
  for (const auto& o : Objects)
    if (best == nullptr || std::abs(o.CenterX - CenterX(b)) < std::abs(best->CenterX - CenterX(b))) best = &o;
  return best;
}

TEST(CapturedObjects, TwoBlobsKeepTheirIDsWhileTheyMove) {
  lan::TCapturedObjectList list;
  const lan::TCaptureThresholds t;
  for (int step = 0; step < 6; ++step) {
    // The left blob walks right and down, the right one left and down: IDs follow the blobs.
    const TBox left{20 + 3 * step, 30 + 2 * step, 6, 6};
    const TBox right{200 - 3 * step, 30 + 2 * step, 6, 6};
    list.ProcessPicture(TPicture({left, right}).View(), t);
    const auto objects = list.Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(NearestTo(objects, left)->ID, 0) << step;
    EXPECT_EQ(NearestTo(objects, right)->ID, 1) << step;
    EXPECT_EQ(NearestTo(objects, left)->LiveTime, step + 1);
    EXPECT_EQ(NearestTo(objects, left)->NumPixels, 37);  // the first pixel counts twice
  }
}

TEST(CapturedObjects, RecordsReachTheServerCutterWithTheirFields) {
  lan::TCapturedObjectList list;
  list.ProcessPicture(TPicture({{128, 64, 3, 3}}).View(), {});
  QStringList records, info;
  list.BuildSendingStringList(records, &info, kSize * kSize);
  ASSERT_EQ(records.size(), 1);
  const QString params = QStringLiteral(
      "0;1;0.000152587890625;0.00390625;0.24609375;0.0078125;0.0078125;0;0.2421875;0.0078125;0.25");
  EXPECT_EQ(records[0], QStringLiteral("^CaptureMotionData=") + params + lan::EndTag());
  EXPECT_EQ(info, QStringList{QStringLiteral("ID:    0  Livetime: 1  nPixels(10 = 0.00015)  Center(0.00391, 0.24609)"
                                             "  Size(0.00781, 0.00781)  Min(0.0, 0.24219)  Max(0.00781, 0.25)")});

  lan::TLANCaptureRecordCutter cutter;
  QStringList cut;
  cutter.Append(records[0].toUtf8(), [&](const QString& p) { cut << p; }, [](const QString&) {});
  EXPECT_EQ(cut, QStringList{params});
}

// Which successor takes an old ID: with few objects the first close one in scan order, with
// four or more in the list the one closer on both axes.
struct THandOverCase {
  const char* Name;
  std::vector<TBox> First, Second;
  TBox Heir;  // the object of the second frame that must carry ID 0
  int HeirLiveTime;  // 2 when it took the old object's over
};

class CapturedHandOver : public testing::TestWithParam<THandOverCase> {};

TEST_P(CapturedHandOver, OldIDGoesToTheRightSuccessor) {
  lan::TCapturedObjectList list;
  list.ProcessPicture(TPicture(GetParam().First).View(), {});
  list.ProcessPicture(TPicture(GetParam().Second).View(), {});
  const auto objects = list.Objects();
  ASSERT_EQ(objects.size(), GetParam().Second.size());
  const lan::TCapturedObject* heir = NearestTo(objects, GetParam().Heir);
  EXPECT_EQ(heir->ID, 0);
  EXPECT_EQ(heir->LiveTime, GetParam().HeirLiveTime);
}

const TBox kOld{100, 100, 4, 4};
const TBox kFirstNear{106, 92, 4, 4};   // scanned first, 6 px right and 8 up
const TBox kCloser{101, 103, 4, 4};     // 1 px right and 3 down
const TBox kFarOld{10, 200, 4, 4};
const TBox kFarNew{12, 200, 4, 4};

INSTANTIATE_TEST_SUITE_P(
    Frames, CapturedHandOver,
    testing::Values(THandOverCase{"FewTakeTheFirst", {kOld}, {kFirstNear, kCloser}, kFirstNear, 2},
                    THandOverCase{"ManyTakeTheNearest", {kOld, kFarOld}, {kFirstNear, kCloser, kFarNew}, kCloser, 2},
                    THandOverCase{"TooFarStartsAgain", {kFarOld}, {{200, 30, 4, 4}}, {200, 30, 4, 4}, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CapturedObjects, ReAssignClosesTheGapLeftByIDZero) {
  for (const bool reassign : {false, true}) {
    lan::TCapturedObjectList list;
    lan::TCaptureThresholds t;
    t.ReAssignIDs = reassign;
    list.ProcessPicture(TPicture({{50, 20, 5, 5}, {50, 150, 5, 5}}).View(), t);
    list.ProcessPicture(TPicture({{52, 152, 5, 5}}).View(), t);
    const auto objects = list.Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].ID, reassign ? 0 : 1) << reassign;
  }
}

// Marks spaced wider than the object margin are objects of their own: each of many new ones
// takes a different lowest free ID; when half of them go, ID 0's successor is kept and, with
// reassignment, the IDs above the new count are moved down into the gaps.
TEST(CapturedObjects, ManyObjectsTakeDistinctLowestIDs) {
  for (const bool reassign : {false, true}) {
    lan::TCapturedObjectList list;
    lan::TCaptureThresholds t;
    t.ReAssignIDs = reassign;
    std::vector<TBox> all, half;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        all.push_back({x * 16, y * 16, 1, 1});
        if (y % 2 == 1) half.push_back({x * 16, y * 16, 1, 1});
      }
    list.ProcessPicture(TPicture(all).View(), t);
    std::vector<int> ids;
    for (const auto& o : list.Objects()) ids.push_back(o.ID);
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), all.size());
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], int(i)) << reassign;

    list.ProcessPicture(TPicture(half).View(), t);
    ids.clear();
    for (const auto& o : list.Objects()) ids.push_back(o.ID);
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids.size(), half.size());
    EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << reassign;
    if (reassign) {
      EXPECT_LT(ids.back(), int(half.size())) << "an ID above the count was kept";
    } else {
      EXPECT_GE(ids.back(), int(half.size()));  // kept where they were handed over
    }
  }
}

// A 9-pixel-wide square is 8/256 wide: exactly the limits keeps it, one pixel more filters it.
struct TSizeCase {
  float Min, Max;
  int Objects, TooSmall, TooBig;
};

class CapturedSizeFilter : public testing::TestWithParam<TSizeCase> {};

TEST_P(CapturedSizeFilter, LimitsAreInclusive) {
  lan::TCapturedObjectList list;
  lan::TCaptureThresholds t;
  t.ObjectSize_Min = GetParam().Min;
  t.ObjectSize_Max = GetParam().Max;
  list.ProcessPicture(TPicture({{40, 40, 9, 9}, {150, 150, 9, 9}}).View(), t);
  const auto counts = list.Counts();
  EXPECT_EQ(counts.NumObjects, GetParam().Objects);
  EXPECT_EQ(counts.FilteredOut_ToSmall, GetParam().TooSmall);
  EXPECT_EQ(counts.FilteredOut_ToBig, GetParam().TooBig);
}

constexpr float kBlob = 8.0f / kSize;
constexpr float kPixel = 1.0f / kSize;

INSTANTIATE_TEST_SUITE_P(Sizes, CapturedSizeFilter,
                         testing::Values(TSizeCase{kBlob, 1.0f, 2, 0, 0}, TSizeCase{0.0f, kBlob, 2, 0, 0},
                                         TSizeCase{kBlob + kPixel, 1.0f, 0, 2, 0},
                                         TSizeCase{0.0f, kBlob - kPixel, 0, 0, 2}));

TEST(CapturedObjects, AnEmptyFrameEndsEveryObjectAndOnlyTheFirstByteMarks) {
  lan::TCapturedObjectList list;
  list.ProcessPicture(TPicture({{10, 10, 4, 4}}).View(), {});
  TPicture unmarked({});
  for (int byte = 1; byte < 4; ++byte) unmarked.SetByte(60, 60, byte, 255);  // green, red, alpha
  list.ProcessPicture(unmarked.View(), {});
  QStringList records;
  list.BuildSendingStringList(records, nullptr, kSize * kSize);
  EXPECT_TRUE(records.isEmpty());
  EXPECT_EQ(list.Counts().NumObjects, 0);
  list.ProcessPicture(TPicture({{10, 10, 4, 4}}).View(), {});
  EXPECT_EQ(list.Objects().at(0).LiveTime, 1);  // a fresh object, not the old one back
}

}  // namespace
