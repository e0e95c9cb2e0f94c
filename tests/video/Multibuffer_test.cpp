// The multibuffer's search, insertion, recycling and clearing, for both kinds in one table.
// Fault shown: with "no blending" a read exactly at a frame's time gave the previous frame and
// past the newest the second newest.

#include "video/QMT_VideoOnTexture_Object_Multibuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

template <class TData>
class TFakeOwner : public IQMT_MultibufferOwner<TData> {
 public:
  HRESULT InitializeFrameData(TData*& Data, bool CreateTextures) override {
    if (!Data) {
      Data = new TData;
      ++Records;
    }
    if (CreateTextures) {
      Data->HasTextures = true;
      Data->Desc();
    }
    return S_OK;
  }
  void FreeFrameData(TData*& Data) override {
    delete Data;
    Data = nullptr;
    --Records;
  }
  bool Multibuffer_IsFillingStartToEndPosition() override { return Filling; }
  int64_t Multibuffer_ClearHalfBuffer() override { return 0; }
  int64_t FrameBytes() override { return 1; }
  QString Name() override { return QStringLiteral("Fake"); }
  bool Filling = false;
  int Records = 0;
};

template <class TList, class TData>
struct TKind {
  using List = TList;
  using Data = TData;
};
using DSKind = TKind<TQMT_DS_MultibufferSampleList, TQMT_VideoSampleData>;
using MFKind = TKind<TQMT_MF_MultibufferSampleList, TQMT_VideoFrameData>;

template <class K>
class Multibuffer : public testing::Test {
 protected:
  using List = typename K::List;
  using Data = typename K::Data;
  ~Multibuffer() override {
    FList.reset();
    EXPECT_EQ(FOwner.Records, 0);  // every record was freed
  }
  // Stores a decoded frame the way its writer does: a fresh record in, the replaced one back.
  bool Store(int64_t Time, bool* Exact = nullptr) {
    Data* d = nullptr;
    FOwner.InitializeFrameData(d, true);
    d->SampleTime() = Time;
    int32_t index = FList->FLastAddIndexInBuffer;
    typename List::TSample* s = nullptr;
    const bool ok = FList->Find(Time, true, index, s, Exact, &d);
    if (d) FOwner.FreeFrameData(d);
    return ok;
  }
  std::vector<int64_t> Times() {
    std::vector<int64_t> t;
    for (int32_t i = 0; i < FList->BufferedCount(); ++i)
      t.push_back(FList->GetBufferSample(i)->FData->SampleTime());
    return t;
  }
  int32_t Read(int64_t Position, bool* Found = nullptr) {
    int32_t index = 0;
    typename List::TSample* s = nullptr;
    const bool f = FList->Find(Position, false, index, s, nullptr, nullptr);
    if (Found) *Found = f;
    return index;
  }
  TFakeOwner<Data> FOwner;
  std::unique_ptr<List> FList = std::make_unique<List>(&FOwner);
};
using Kinds = testing::Types<DSKind, MFKind>;
TYPED_TEST_SUITE(Multibuffer, Kinds);

TYPED_TEST(Multibuffer, ReadsFindTheBlendPairsFirst) {
  bool found = true;
  EXPECT_EQ(this->Read(5, &found), 0);
  EXPECT_FALSE(found);  // empty
  ASSERT_TRUE(this->Store(1'000'000));
  EXPECT_EQ(this->Read(9'000'000, &found), 0);  // one sample: that one
  EXPECT_TRUE(found);
  for (int64_t t : {2'000'000, 3'000'000, 4'000'000}) ASSERT_TRUE(this->Store(t));
  EXPECT_EQ(this->Read(9'000'000), 2);  // past the newest: count - 2
  EXPECT_EQ(this->Read(3'000'000), 1);  // exactly at a frame: the one before it
  EXPECT_EQ(this->FList->FPrevReadPosInBuffer, 3'000'000);
  EXPECT_EQ(this->FList->FPrevPrevReadPosInBuffer, 9'000'000);
}

// Reads keep the blend-pair rule after every kind of change to the list.
TYPED_TEST(Multibuffer, ReadsFollowEveryChange) {
  const auto expected = [&](int64_t Position) {
    const std::vector<int64_t> t = this->Times();
    const int32_t first = int32_t(std::lower_bound(t.begin(), t.end(), Position) - t.begin());
    return std::max(0, std::min(first, int32_t(t.size()) - 1) - 1);
  };
  const auto check = [&](const char* Step) {
    for (int64_t p : {0LL, 1'500'000LL, 3'000'000LL, 3'000'400LL, 3'000'500LL, 6'500'000LL, 12'500'000LL, 99'000'000LL})
      EXPECT_EQ(this->Read(p), expected(p)) << Step << " at " << p;
  };
  this->FList->SetNumSamplesTotalSoll(20);
  for (int64_t t = 1; t <= 16; ++t) ASSERT_TRUE(this->Store(t * 1'000'000));
  check("filled");
  ASSERT_TRUE(this->Store(6'600'000));  // between two, after a read
  check("stored between");
  ASSERT_TRUE(this->Store(3'000'500));  // Media Foundation: within 1 ms, the record's time moves
  check("stored near a frame");
  this->FList->ClearMultiBufferFromStartTo(2'000'000);
  check("cleared from the start");
  const int32_t before = this->FList->BufferedCount();
  this->Read(6'500'000);  // thinning spares the area around the last read
  this->FList->ClearHalfBuffer();
  EXPECT_LT(this->FList->BufferedCount(), before);
  check("thinned");
  this->FList->ClearMultiBuffer(false);
  EXPECT_EQ(this->Read(5'000'000), 0);
}

TYPED_TEST(Multibuffer, NoBlendShowsTheFrameAtOrBeforeThePosition) {
  for (int64_t t : {1'000'000, 2'000'000, 3'000'000}) ASSERT_TRUE(this->Store(t));
  int32_t i = -1;
  ASSERT_TRUE(this->FList->FindNoBlend(2'000'000, i));
  EXPECT_EQ(i, 1);
  ASSERT_TRUE(this->FList->FindNoBlend(9'000'000, i));
  EXPECT_EQ(i, 2);
  ASSERT_TRUE(this->FList->FindNoBlend(0, i));
  EXPECT_EQ(i, 0);
  this->FList->ClearMultiBuffer(true);
  EXPECT_FALSE(this->FList->FindNoBlend(0, i));
}

TYPED_TEST(Multibuffer, ExactStoreAddsNone) {
  ASSERT_TRUE(this->Store(1'000'000));
  bool exact = false;
  EXPECT_TRUE(this->Store(1'000'000, &exact));
  EXPECT_TRUE(exact);
  EXPECT_EQ(this->FList->BufferedCount(), 1);
  if constexpr (TestFixture::List::IsMF) {
    EXPECT_TRUE(this->Store(1'005'000, &exact));  // within 1 ms: the same frame, new time
    EXPECT_TRUE(exact);
    EXPECT_EQ(this->Times(), std::vector<int64_t>{1'005'000});
  }
}

TYPED_TEST(Multibuffer, FullListRecyclesOldestForLaterAndNewestForEarlier) {
  for (int64_t t : {10, 20, 30, 40}) ASSERT_TRUE(this->Store(t * 100'000));
  ASSERT_EQ(this->FList->BufferedCount(), 4);  // the target of 4 reached
  ASSERT_TRUE(this->Store(5'000'000));
  EXPECT_EQ(this->Times(), (std::vector<int64_t>{2'000'000, 3'000'000, 4'000'000, 5'000'000}));
  ASSERT_TRUE(this->Store(2'500'000));
  EXPECT_EQ(this->Times(), (std::vector<int64_t>{2'000'000, 2'500'000, 3'000'000, 4'000'000}));
  EXPECT_EQ(this->FList->FMinPosInBuffer, 2'000'000);
  EXPECT_EQ(this->FList->FMaxPosInBuffer, 4'000'000);
}

TYPED_TEST(Multibuffer, ClearingKeepsOrFreesSamples) {
  EXPECT_EQ(this->FList->PreLoadBuffer(4), S_OK);
  EXPECT_EQ(this->FList->PreLoadBuffer(4), S_FALSE);  // four spares already
  EXPECT_EQ(this->FList->UnusedCount(), 4);
  for (int64_t t : {1, 2, 3}) ASSERT_TRUE(this->Store(t * 400'000));
  EXPECT_EQ(this->FList->UnusedCount(), 1);
  // 10 or fewer buffered: only the spare list is thinned (its last sample stays)
  this->FList->ClearHalfBuffer();
  EXPECT_EQ(this->FList->BufferedCount(), 3);
  this->Read(500'000);
  this->FList->ClearMultiBuffer(false);
  EXPECT_EQ(this->FList->BufferedCount(), 0);
  EXPECT_EQ(this->FList->UnusedCount(), 4);
  EXPECT_EQ(this->FList->FMinPosInBuffer, 0);
  EXPECT_EQ(this->FList->FMaxPosInBuffer, 0);
  EXPECT_EQ(this->FList->FPrevReadPosInBuffer, -1);
  EXPECT_EQ(this->FList->FPrevReadIndexInBuffer, -1);
  EXPECT_EQ(this->FList->FLastAddIndexInBuffer, -1);
}

TYPED_TEST(Multibuffer, ClearHalfBufferThinsEverySecondOldFrame) {
  this->FList->SetNumSamplesTotalSoll(20);
  for (int64_t t = 1; t <= 20; ++t) ASSERT_TRUE(this->Store(t * 400'000));
  this->Read(19 * 400'000);  // the reader (index 17) behind the writer (19): thin the old part
  EXPECT_EQ(this->FList->ClearHalfBuffer(), 0);  // records without textures count no bytes
  const std::vector<int64_t> t = this->Times();
  ASSERT_EQ(t.size(), 10u);  // from 0 up to index min(17 - 2, 10): every second one
  EXPECT_EQ(t[0], 2 * 400'000);
  EXPECT_EQ(t[4], 10 * 400'000);
  EXPECT_EQ(t[5], 12 * 400'000);
  EXPECT_EQ(t.back(), 20 * 400'000);
  EXPECT_EQ(this->FList->FNumSamplesTotalIst, 10);
}

}  // namespace
