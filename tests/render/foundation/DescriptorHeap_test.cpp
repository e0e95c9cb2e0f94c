// Guards the descriptor heaps against overlapping or lost slot ranges: best-fit placement,
// reuse of freed ranges, "Not enough space" on overflow, stale ranges after a heap reset, the
// next-slot cycle's overflow wrap and the shader-visible view ring.

#include "common/LogCapture.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace {

// The capture of the running test; its fixture starts it.
std::optional<lvtest::TLogCapture> g_Log;
QStringList Lines() { return g_Log->Texts(); }

// The heaps are CPU slot tables; the device is only compared, never called.
VkDevice FakeDevice() { return reinterpret_cast<VkDevice>(uintptr_t(0x1000)); }

// Gives the first slot of the slave's range in the master's heap, or -1 when the slave holds no
// range.
int32_t StartOf(const TQMT_Renderer_D3D12_DescriptorHeapSlave& s) {
  return s.FHeapSlavesListItemPtr ? int32_t(s.FHeapSlavesListItemPtr->Index_Start) : -1;
}

// Each test gets a shader-visible heap of 100 slots, and the expected positions and overflow
// limits below are worked out from that size.
class DescriptorHeapTest : public testing::Test {
 protected:
  void SetUp() override {
    g_Log.emplace();
    g_Log->SetOnLine([](const lvtest::TLogLine& Line) {
      EXPECT_EQ(Line.Tag, QStringLiteral("Global")) << Line.Text.toStdString();
    });
    ASSERT_EQ(Master.Init(FakeDevice(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 100,
                          D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0),
              S_OK);
  }
  void TearDown() override {
    // The slaves refer to Master and may still log when they end, so they go while both Master and
    // the capture exist.
    Slaves.clear();
    g_Log.reset();
  }
  // Each slave is held by a unique_ptr, so the returned reference stays valid when the vector
  // grows with later calls.
  TQMT_Renderer_D3D12_DescriptorHeapSlave& NewSlave(const QString& Name) {
    Slaves.push_back(std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(Name, &Master));
    return *Slaves.back();
  }
  TQMT_Renderer_D3D12_DescriptorHeapMaster Master{QStringLiteral("Heap_SRV")};
  std::vector<std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave>> Slaves;  // destroyed before Master
};

// ---- allocation: a table of requests against one layout with two freed gaps
struct AllocCase {
  // Also becomes the suffix of the test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* Name;
  uint32_t Count;
  HRESULT Want;
  // First slot expected for the range, or -1 when the request must fail.
  int32_t WantStart;
};
class DescriptorHeapAlloc : public DescriptorHeapTest, public testing::WithParamInterface<AllocCase> {};

TEST_P(DescriptorHeapAlloc, BestFitAfterFreeing) {
  // Ranges 0-9, 10-24, 25-34, 35-42, 43-52; freeing the 2nd and 4th leaves gaps of 15 and 8.
  const uint32_t sizes[] = {10, 15, 10, 8, 10};
  for (uint32_t n : sizes) ASSERT_EQ(NewSlave(QStringLiteral("S")).Init(n, 0), S_OK);
  EXPECT_EQ(StartOf(*Slaves[4]), 43);
  EXPECT_TRUE(Slaves[1]->SetToNil());
  // Now slots 10-24 and 35-42 are free, and slots 53-99 behind the last range were never used.
  EXPECT_TRUE(Slaves[3]->SetToNil());
  EXPECT_EQ(Master.FHeapSlavesList_InUse->Count(), 3);

  const AllocCase& c = GetParam();
  auto& s = NewSlave(QStringLiteral("Req"));
  // Drops everything logged while the layout was built, so the line counts below concern this one
  // request.
  g_Log->Clear();
  EXPECT_EQ(s.Init(c.Count, 0), c.Want);
  EXPECT_EQ(StartOf(s), c.WantStart);
  if (FAILED(c.Want)) {
    // A failed request is reported twice: first by the master that found no space, then by the
    // slave whose Init gave up.
    ASSERT_EQ(Lines().size(), 2);
    EXPECT_EQ(Lines()[0], QStringLiteral("Heap_SRV.AllocateSpaceForHeapSlave(Req).AddNewListItem error: Not enough space"));
    EXPECT_EQ(Lines()[1], QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapSlave.Init(Req) error: AllocateSpaceForHeapSlave failed"));
    EXPECT_TRUE(s.IsNil());
  } else {
    EXPECT_TRUE(Lines().isEmpty());
    // A handle is the heap's base address plus the slot number times the descriptor size, so slot
    // 35 lies 35 descriptors behind the base.
    EXPECT_EQ(s.DescriptorHandle(0).ptr,
              Master.FHeap_BaseDescriptorHandle_CPU.ptr + size_t(c.WantStart) * sizeof(TQMT_D3D12_Descriptor));
  }
}

// 5 fits both gaps and takes the smaller one at 35, while 12 fits only the gap at 10. 16 fits
// neither and goes behind the last range at 53. From there 47 slots end exactly at 99, but 48
// would need slot 100, which is outside the heap. Free slots are not added up across gaps.
INSTANTIATE_TEST_SUITE_P(
    Requests, DescriptorHeapAlloc,
    testing::Values(AllocCase{"ExactSmallGap", 8, S_OK, 35}, AllocCase{"SmallerGapWins", 5, S_OK, 35},
                    AllocCase{"ExactLargeGap", 15, S_OK, 10}, AllocCase{"OnlyLargeGapFits", 12, S_OK, 10},
                    AllocCase{"AfterLastRange", 16, S_OK, 53}, AllocCase{"FillsToTheEnd", 47, S_OK, 53},
                    AllocCase{"NotEnoughSpace", 48, E_INVALIDARG, -1}),
    [](const testing::TestParamInfo<AllocCase>& i) { return std::string(i.param.Name); });

TEST_F(DescriptorHeapTest, TwoRangesWithAGapAndAnOverflow) {
  auto& a = NewSlave(QStringLiteral("A"));
  auto& gap = NewSlave(QStringLiteral("Gap"));
  auto& b = NewSlave(QStringLiteral("B"));
  ASSERT_EQ(a.Init(10, 0), S_OK);
  ASSERT_EQ(gap.Init(10, 0), S_OK);
  ASSERT_EQ(b.Init(10, 0), S_OK);
  gap.SetToNil();
  auto& c = NewSlave(QStringLiteral("C"));
  EXPECT_EQ(c.Init(80, 0), E_INVALIDARG);  // 30-109 exceeds 100 slots
  // The failed attempt must not block the slave: the same object can ask again and gets the freed
  // gap 10-19.
  EXPECT_EQ(c.Init(10, 0), S_OK);
  EXPECT_EQ(StartOf(c), 10);
}

TEST_F(DescriptorHeapTest, ReInitKeepsRangeUntilMasterIsReset) {
  auto& s = NewSlave(QStringLiteral("S"));
  ASSERT_EQ(s.Init(10, 0), S_OK);
  const int32_t oldID = Master.FHeapUniqueID;
  // S_FALSE means that nothing had to be done: the slave keeps its range, and handles taken from
  // it stay valid. The master answers an identical Init in the same way.
  EXPECT_EQ(s.Init(10, 0), S_FALSE);
  EXPECT_EQ(s.Init(10, 0, nullptr), S_FALSE);
  EXPECT_EQ(Master.Init(FakeDevice(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 100,
                        D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0),
            S_FALSE);

  // The slaves are not told one by one to start again, yet their ranges are gone. Each has to call
  // Init once the master has a heap.
  Master.Reset();
  EXPECT_TRUE(s.IsNil());
  EXPECT_EQ(s.FHeapSlavesListItemPtr, nullptr);
  EXPECT_EQ(s.Init(10, 0), E_FAIL);  // no heap

  ASSERT_EQ(Master.Init(FakeDevice(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 100,
                        D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0),
            S_OK);
  // The ID tells views of an old heap from views of the current one, even if the new slots lie at
  // the same address.
  EXPECT_GT(Master.FHeapUniqueID, oldID + 1);  // the reset and the new heap each took an ID
  EXPECT_EQ(s.Init(10, 0), S_OK);
  EXPECT_EQ(s.FHeapUniqueID, Master.FHeapUniqueID);
  EXPECT_FALSE(s.IsNil());
}

TEST_F(DescriptorHeapTest, InitWithoutSlotsFailsWithLine) {
  TQMT_Renderer_D3D12_DescriptorHeapMaster m(QStringLiteral("Empty"));
  g_Log->Clear();
  EXPECT_EQ(m.Init(FakeDevice(), D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 0, 0, 0), E_NOINTERFACE);
  // No slots and no device are refused alike, with one line for each attempt.
  EXPECT_EQ(m.Init(VK_NULL_HANDLE, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 4, 0, 0), E_NOINTERFACE);
  ASSERT_EQ(Lines().size(), 2);
  EXPECT_EQ(Lines()[0], QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapMaster.Init(Empty) error: ") +
                            HResultToText(E_NOINTERFACE));
  EXPECT_TRUE(m.IsNil());
  // The refusal comes without a descriptor size being set, so nothing can compute slot addresses
  // from this heap.
  EXPECT_EQ(m.FHeap_DescriptorSize, 0);
}

// A failed re-Init frees the slots of a live heap; the ranges stay listed, but no handle may
// still point into the freed slots (an owner would write its view there).
TEST_F(DescriptorHeapTest, FailedReInitLeavesNoHandleIntoTheFreedHeap) {
  auto& s = NewSlave(QStringLiteral("S"));
  ASSERT_EQ(s.Init(8, 0), S_OK);
  EXPECT_EQ(Master.Init(FakeDevice(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 0,
                        D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0),
            E_NOINTERFACE);
  EXPECT_TRUE(Master.IsNil());
  EXPECT_EQ(Master.FHeapSlavesList_InUse->Count(), 1);  // the range is kept
  // The slave counts as nil although its range is still listed, so the state of the master's heap
  // has to be part of this answer.
  EXPECT_TRUE(s.IsNil());
  EXPECT_EQ(s.DescriptorHandle(0).ptr, 0u);
  EXPECT_EQ(s.DescriptorHandleGPU(0).ptr, 0u);
  EXPECT_EQ(s.DescriptorHandle_Next().ptr, 0u);
  TQMT_Renderer_SRV_Data srv;
  EXPECT_FALSE(s.CheckSetDescriptorHandle_SRV(srv, false));

  ASSERT_EQ(Master.Init(FakeDevice(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 100,
                        D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0),
            S_OK);
  // The answer is S_OK and not S_FALSE, although size and range are as before: the heap is a new
  // one. The count of 1 below shows that the stale range was replaced and not joined by a second.
  EXPECT_EQ(s.Init(8, 0), S_OK);  // a fresh range in the new heap
  EXPECT_FALSE(s.IsNil());
  EXPECT_EQ(Master.FHeapSlavesList_InUse->Count(), 1);
}

TEST_F(DescriptorHeapTest, NextSlotCycleWrapsWithWarning) {
  auto& s = NewSlave(QStringLiteral("Cyc"));
  ASSERT_EQ(s.Init(4, 0), S_OK);
  s.DescriptorHandle_First();
  std::vector<int32_t> got;
  // One call more than there are slots, so the last one has to wrap to slot 0.
  for (int n = 0; n < 5; ++n) {
    // Starts with a value no slot can have, so a call that does not write the index is noticed.
    int32_t idx = -7;
    const auto h = s.DescriptorHandle_Next(&idx);
    EXPECT_EQ(h.ptr, s.DescriptorHandle(idx).ptr);
    got.push_back(idx);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3, 0}));
  ASSERT_EQ(Lines().size(), 1);
  // The number in brackets is the index that ran over, 4 in a range with slots 0 to 3. The call
  // still returns a usable slot, the first one.
  EXPECT_EQ(Lines()[0], QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapSlave(Cyc).DescriptorHandle_Next "
                                       "WARNING(ERROR): Index overflow[4]"));
}

TEST_F(DescriptorHeapTest, ViewRingWrapsAndKeepsValidSlots) {
  auto& s = NewSlave(QStringLiteral("Ring"));
  ASSERT_EQ(NewSlave(QStringLiteral("Before")).Init(3, 0), S_OK);  // the ring does not start at slot 0
  // The second argument keeps the first two slots out of the ring, so views cycle through slots 2
  // to 7 and the fixed slots are not overwritten.
  ASSERT_EQ(s.Init(8, 2), S_OK);
  TQMT_D3D12_Descriptor view;
  view.ImageView = reinterpret_cast<VkImageView>(uintptr_t(0xABC));
  std::vector<int32_t> got;
  for (int n = 0; n < 7; ++n) {
    // A new record on every pass has no slot yet, so each call has to take the next one. Seven
    // calls on six slots make the last one return to slot 2.
    TQMT_Renderer_SRV_Data r;
    r.SRVDescriptorHandle12 = {size_t(&view)};
    ASSERT_TRUE(s.SetDescriptorHandle_SRV(r));
    // The shader's index counts from the first ring slot, so heap index 2 becomes 0.
    EXPECT_EQ(r.SRVTexIndexCB, r.SRVDescriptorHeapIndex - 2);
    got.push_back(r.SRVDescriptorHeapIndex);
  }
  EXPECT_EQ(got, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 2}));
  // The range starts at slot 3 behind the other slave, so the ring's local index 5 is slot 8 of
  // the master.
  EXPECT_EQ(Master.FHeap->Slots[3 + 5].ImageView, view.ImageView);  // written through to the master's table

  TQMT_Renderer_SRV_Data held;
  held.SRVDescriptorHandle12 = {size_t(&view)};
  // The previous loop ended on slot 2, so the next is 3. The second and third call find the
  // record's slot still valid and keep it, which leaves the counter at 4.
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(s.SetDescriptorHandle_SRV(held));  // first call takes slot 3
  EXPECT_EQ(held.SRVDescriptorHeapIndex, 3);
  EXPECT_EQ(s.NumDescriptorsInHeapBy_DescriptorHandle_Next, 4);

  // A record of an earlier heap (another ID) takes a fresh slot.
  held.SRVDescriptorHeapUniqueID = -123;
  ASSERT_TRUE(s.SetDescriptorHandle_SRV(held));
  EXPECT_EQ(held.SRVDescriptorHeapIndex, 4);
  // Wrapping is normal for the view ring and writes no warning, unlike the cycle of
  // DescriptorHandle_Next.
  EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(DescriptorHeapTest, ViewRingWithoutSourceLogsAndFails) {
  auto& s = NewSlave(QStringLiteral("Ring"));
  ASSERT_EQ(s.Init(4, 0), S_OK);
  TQMT_Renderer_SRV_Data r;  // no view and no null descriptor installed
  EXPECT_FALSE(s.SetDescriptorHandle_SRV(r));
  EXPECT_EQ(Lines(), QStringList{QStringLiteral("Heap_SRV.CopyDescriptorHandle() error: SrcDescritor(ptr) = NULL")});
  // The source is checked before a slot is taken, so a failed call does not use up a place in the
  // ring.
  EXPECT_EQ(s.NumDescriptorsInHeapBy_DescriptorHandle_Next, 0);  // the ring did not move

  // The hook supplies a substitute view for records without one. Its descriptor is static because
  // the returned handle is only an address and must remain valid after the hook returns.
  SetNullSRVDescriptorHook([] {
    static TQMT_D3D12_Descriptor null;
    return D3D12_CPU_DESCRIPTOR_HANDLE{size_t(&null)};
  });
  EXPECT_TRUE(s.SetDescriptorHandle_SRV(r));
  // The hook is global, so leaving it installed would hide the missing-source error from later
  // tests.
  SetNullSRVDescriptorHook(nullptr);
}

TEST_F(DescriptorHeapTest, CheckSetReusesOnlyOwnSlots) {
  auto& a = NewSlave(QStringLiteral("A"));
  auto& b = NewSlave(QStringLiteral("B"));
  ASSERT_EQ(a.Init(4, 0), S_OK);
  ASSERT_EQ(b.Init(4, 0), S_OK);
  TQMT_Renderer_SRV_Data r;
  // With true the record keeps a slot it already holds in this slave; with false it is given the
  // next one.
  ASSERT_TRUE(a.CheckSetDescriptorHandle_SRV(r, true));
  EXPECT_EQ(r.SRVDescriptorHeapIndex, 0);
  ASSERT_TRUE(a.CheckSetDescriptorHandle_SRV(r, true));
  EXPECT_EQ(r.SRVDescriptorHeapIndex, 0);  // kept
  EXPECT_EQ(r.SRVDescriptorHandle12.ptr, a.DescriptorHandle(0).ptr);

  // The record's index 0 would be valid in b as well, so the owner must be compared too; otherwise
  // the handle would go on pointing into a's range.
  ASSERT_TRUE(b.CheckSetDescriptorHandle_SRV(r, true));  // record of another slave
  EXPECT_EQ(r.SRVDescriptorHeapPtr, &b);
  EXPECT_EQ(r.SRVDescriptorHandle12.ptr, b.DescriptorHandle(0).ptr);
  ASSERT_TRUE(b.CheckSetDescriptorHandle_SRV(r, false));
  EXPECT_EQ(r.SRVDescriptorHeapIndex, 1);

  TQMT_Renderer_UAV_Data u;
  ASSERT_TRUE(a.CheckSetDescriptorHandle_UAV(u, false));
  // Both kinds of view draw from one slot cycle: the SRV took slot 0 of a, so the UAV receives
  // slot 1.
  EXPECT_EQ(u.UAVDescriptorHeapIndex, 1);

  Master.Reset();
  // A failed call also clears the record, so no caller can go on using a pointer or index from the
  // heap that was reset.
  EXPECT_FALSE(a.CheckSetDescriptorHandle_SRV(r, true));
  EXPECT_EQ(r.SRVDescriptorHeapPtr, nullptr);
  EXPECT_EQ(r.SRVDescriptorHeapIndex, -1);
}

TEST_F(DescriptorHeapTest, CopyChecksItsRange) {
  auto& s = NewSlave(QStringLiteral("S"));
  ASSERT_EQ(s.Init(2, 0), S_OK);
  TQMT_D3D12_Descriptor src;
  src.Sampler = reinterpret_cast<VkSampler>(uintptr_t(0x55));
  const D3D12_CPU_DESCRIPTOR_HANDLE h{size_t(&src)};
  EXPECT_TRUE(s.CopyDescriptorHandle(1, &h));
  EXPECT_EQ(DescriptorFromHandle(s.DescriptorHandle(1))->Sampler, src.Sampler);
  // The range has slots 0 and 1, so index 2 is the first one refused. Without this check the copy
  // would land in the slot of whichever slave comes next.
  EXPECT_FALSE(s.CopyDescriptorHandle(2, &h));
  // The master checks against the whole heap, whose last slot is 99, and its line names no slave.
  EXPECT_FALSE(Master.CopyDescriptorHandle(100, &h));
  EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Heap_SRV.CopyDescriptorHandle(Slave: S) error: Index too large (2 > 2)"),
                                  QStringLiteral("Heap_SRV.CopyDescriptorHandle() error: Index > NumDescriptors (100 > 100)")}));
}

TEST(DescriptorViewRecords, ResetKeepsDescriptionUnlessFull) {
  TQMT_Renderer_SRV_Data r;
  r.SRViewDesc12.Format = 28;
  r.SRVDescriptorHeapIndex = 5;
  r.SRVDescriptorHeapIndexGPU = 9;
  // The partial reset drops the slot but keeps the description and the GPU index, so the same view
  // can be placed again.
  r.Reset(false);
  EXPECT_EQ(r.SRViewDesc12.Format, 28u);
  EXPECT_EQ(r.SRVDescriptorHeapIndex, -1);
  EXPECT_EQ(r.SRVDescriptorHeapIndexGPU, 9);
  r.Reset(true);
  EXPECT_EQ(r.SRViewDesc12.Format, 0u);

  TQMT_Renderer_UAV_Data_Array a;
  // A negative length is treated as 0.
  a.SetLength(-3);
  EXPECT_EQ(a.Count(), 0);
  a.SetLength(3);
  a.UAVs[2].UAVDescriptorHeapIndex = 4;
  // The copy must have its own elements: resetting a clears its index to -1 while the copy still
  // holds 4.
  TQMT_Renderer_UAV_Data_Array copy = a;
  a.Reset(false);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.UAVs[2].UAVDescriptorHeapIndex, -1);
  EXPECT_EQ(copy.UAVs[2].UAVDescriptorHeapIndex, 4);
  // The full reset empties the array, whereas the partial one above kept its three elements and
  // reset each of them.
  a.Reset(true);
  EXPECT_EQ(a.Count(), 0);
}

}  // namespace
