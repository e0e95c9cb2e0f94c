// Guards the command manager on a real Vulkan device: recorded work must reach the GPU and be
// waited for; a ring of allocators must never recycle work still in flight; a fence the GPU
// never reaches must end the wait with a time-out instead of hanging the calling thread, and the
// wait must not hold the manager's lock; misuse (double reset, double close, a transition to the
// tracked state) is logged and answered, not crashed.

#include "common/LogCapture.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include "VulkanTest.h"
#include "core/Globale_Definitionen_Log.h"

#include <QStringList>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The capture of the running test; its fixture starts it.
std::optional<lvtest::TLogCapture> g_Log;

int CountLines(const QString& Part) { return g_Log->Count(Part); }

class CommandManager : public TVulkanTest {
 protected:
  void SetUp() override {
    TVulkanTest::SetUp();
    if (IsSkipped()) return;
    g_Log.emplace();
  }
  void TearDown() override {
    g_Log.reset();
  }
  void InitManager(TQMT_D3D12_Renderer_CommandManager& m, int32_t NumAllocators,
                   D3D12_COMMAND_LIST_TYPE Type = D3D12_COMMAND_LIST_TYPE_DIRECT) {
    ASSERT_EQ(m.Init(QStringLiteral("Test"), Device(), NumAllocators, Type, nullptr, 0, 0, 0), S_OK);
  }
  // Records a fill of Size bytes at Offset with Value.
  static void Fill(TQMT_D3D12_Renderer_CommandManager& m, ID3D12Resource* Buffer, uint64_t Offset,
                   uint64_t Size, uint32_t Value) {
    vkCmdFillBuffer(m.CommandList()->Buffer(), Buffer->Buffer, Offset, Size, Value);
  }
  static std::vector<uint32_t> Read(ID3D12Resource* Buffer, size_t Count) {
    void* p = nullptr;
    EXPECT_EQ(Buffer->Map(0, &p), VK_SUCCESS);
    std::vector<uint32_t> v(Count);
    std::memcpy(v.data(), p, Count * 4);
    Buffer->Unmap(0);
    return v;
  }
};

TEST_F(CommandManager, RecordsExecutesAndWaitsForTheFence) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 2);
  TQMT_ComPtr<ID3D12Resource> buffer =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, 256));
  ASSERT_TRUE(buffer);

  ASSERT_TRUE(m.Lock(INFINITE));
  EXPECT_EQ(m.CommandAllocator_Reset(0), S_OK);
  EXPECT_EQ(m.CommandList_BeginRecording(), S_OK);
  Fill(m, buffer.get(), 0, 256, 0xA5A5A5A5u);
  EXPECT_EQ(m.CommandList_EndRecordingAndExecute(true), S_OK);
  m.Unlock();

  EXPECT_EQ(Read(buffer.get(), 64), std::vector<uint32_t>(64, 0xA5A5A5A5u));
  const TQMT_D3D12_Renderer_CommandAllocator* a = m.GetRenderer_CommandAllocator(0);
  EXPECT_GE(a->Fence->GetCompletedValue(), a->FenceValue);
  EXPECT_EQ(m.Renderer_CommandList().ActiveCommandListState, clsClosed);
}

// Each recording goes to the next allocator without waiting; an allocator is only recycled after
// its own fence, so every round's fill must survive.
TEST_F(CommandManager, AllocatorRingKeepsWorkInFlight) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 3);
  constexpr int cRounds = 10;
  TQMT_ComPtr<ID3D12Resource> buffer =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, cRounds * 256));
  ASSERT_TRUE(buffer);
  for (int i = 0; i < cRounds; ++i) {
    ASSERT_TRUE(m.Lock(INFINITE));
    EXPECT_EQ(m.CommandAllocator_Reset(true), S_OK);
    EXPECT_EQ(m.ActiveAllocatorIndex(), (i + 1) % 3);
    EXPECT_EQ(m.CommandList_BeginRecording(), S_OK);
    Fill(m, buffer.get(), uint64_t(i) * 256, 256, uint32_t(i + 1));
    // A list reset onto an allocator while its earlier recording is pending gets a fresh buffer.
    EXPECT_EQ(m.CommandList_EndRecordingAndExecute(false), S_OK);
    m.Unlock();
  }
  EXPECT_EQ(m.CommandQueue_Flush_All(), S_OK);
  const std::vector<uint32_t> v = Read(buffer.get(), cRounds * 64);
  for (int i = 0; i < cRounds; ++i) EXPECT_EQ(v[size_t(i) * 64 + 63], uint32_t(i + 1)) << "round " << i;
}

// Destroying a manager right after a submission must not free command memory the GPU still
// executes: the allocator waits for its last submission first.
TEST_F(CommandManager, DestroyRightAfterSubmitKeepsTheWork) {
  constexpr uint64_t cSize = 16u << 20;
  TQMT_ComPtr<ID3D12Resource> buffer =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, cSize));
  ASSERT_TRUE(buffer);
  {
    TQMT_D3D12_Renderer_CommandManager m;
    InitManager(m, 1);
    m.Lock();
    m.CommandList_BeginRecording();
    Fill(m, buffer.get(), 0, cSize, 0x01020304u);
    EXPECT_EQ(m.CommandList_EndRecordingAndExecute(false), S_OK);
    m.Unlock();
  }
  vkDeviceWaitIdle(Device()->Device);
  const std::vector<uint32_t> v = Read(buffer.get(), 16);
  EXPECT_EQ(v.back(), 0x01020304u);
  EXPECT_EQ(CountLines(QStringLiteral("command pool not freed")), 0);
}

// The loader's list runs on another manager's queue; only the executing manager is locked.
TEST_F(CommandManager, ExecutesAnotherManagersList) {
  TQMT_D3D12_Renderer_CommandManager recorder, executor;
  InitManager(recorder, 1);
  InitManager(executor, 1);
  TQMT_ComPtr<ID3D12Resource> buffer =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, 256));
  recorder.Lock();
  recorder.CommandList_BeginRecording();
  Fill(recorder, buffer.get(), 0, 256, 0x77u);
  EXPECT_EQ(executor.CommandList_EndRecordingAndExecute(true, true, &recorder), S_OK);
  EXPECT_EQ(recorder.Renderer_CommandList().ActiveCommandListState, clsClosed);
  recorder.Unlock();
  EXPECT_EQ(Read(buffer.get(), 1)[0], 0x77u);
}

TEST_F(CommandManager, ReInitKeepsOrRecreates) {
  TQMT_D3D12_Renderer_CommandManager m;
  ASSERT_EQ(m.Init(QStringLiteral("Gfx"), Device(), 2, D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr,
                   D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME, 0, 0),
            S_OK);
  // Vulkan fixes priorities at device creation; the request is kept, realtime lowered to high.
  EXPECT_EQ(m.Renderer_CommandQueue().CommandQueueDesc.Priority, D3D12_COMMAND_QUEUE_PRIORITY_HIGH);
  EXPECT_EQ(m.Merker_cqPriority, D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME);
  EXPECT_EQ(CountLines(QStringLiteral("TQMT_D3D12_Renderer_CommandQueue.Init(Gfx).CreateCommandQueue(): OK")),
            1);
  ID3D12CommandQueue* queue = m.CommandQueue();

  m.Lock();
  m.CommandAllocator_Reset(0);
  m.CommandList_BeginRecording();
  EXPECT_EQ(m.Init(QStringLiteral("Gfx"), Device(), 2, D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr,
                   D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME, 0, 0),
            S_FALSE);
  EXPECT_EQ(m.Renderer_CommandList().ActiveCommandListState, clsClosed);
  EXPECT_EQ(m.CommandQueue(), queue);
  m.Unlock();

  // Another node mask re-creates everything.
  EXPECT_EQ(m.Init(QStringLiteral("Gfx"), Device(), 2, D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr,
                   D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME, 0, 1),
            S_OK);
  EXPECT_TRUE(m.IsNotNil());
  EXPECT_FALSE(m.NeedsInit(2));
  EXPECT_TRUE(m.NeedsInit(3));

  EXPECT_EQ(m.Init(QStringLiteral("Gfx"), Device(), 0, D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr, 0, 0, 0),
            E_UNEXPECTED);
  EXPECT_TRUE(m.IsNil());
}

TEST_F(CommandManager, QueueTypesMapOntoFamiliesAndVideoIsRefused) {
  for (D3D12_COMMAND_LIST_TYPE t :
       {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_LIST_TYPE_COMPUTE, D3D12_COMMAND_LIST_TYPE_COPY}) {
    TQMT_D3D12_Renderer_CommandManager m;
    EXPECT_EQ(m.Init(QStringLiteral("T"), Device(), 1, t, nullptr, 0, 0, 0), S_OK) << t;
  }
  // No video queues here: creation fails, raised like every creation failure.
  TQMT_D3D12_Renderer_CommandManager video;
  EXPECT_THROW(video.Init(QStringLiteral("Video"), Device(), 1, D3D12_COMMAND_LIST_TYPE_VIDEO_DECODE, nullptr,
                          0, 0, 0),
               EDirectX);
  EXPECT_EQ(CountLines(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.Init(Video) exception: ")), 1);
  EXPECT_EQ(video.Renderer_CommandList().CommandListVideoDecode(), nullptr);
}

TEST_F(CommandManager, AllocatorIndexWrapsAndOutOfRangeFallsBackToZero) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 3);
  m.Lock();
  EXPECT_EQ(m.CommandAllocator_Reset(2), S_OK);
  EXPECT_EQ(m.CommandAllocator_Reset(true), S_OK);
  EXPECT_EQ(m.ActiveAllocatorIndex(), 0);
  EXPECT_EQ(m.CommandAllocator_Reset(1), S_OK);
  EXPECT_EQ(m.CommandAllocator_Reset(5), E_NOINTERFACE);
  EXPECT_EQ(m.ActiveAllocatorIndex(), 0);
  EXPECT_EQ(m.GetRenderer_CommandAllocator(3), nullptr);
  m.Unlock();
}

TEST_F(CommandManager, SecondResetAndSecondCloseAreWarnings) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  m.Lock();
  EXPECT_EQ(m.CommandList_Reset(nullptr), S_OK);
  EXPECT_EQ(m.CommandList_Reset(nullptr), S_FALSE);
  EXPECT_EQ(CountLines(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_Reset(Test) warning: "
                                      "Already recording")),
            1);
  EXPECT_EQ(m.CommandList_Close(nullptr), S_OK);
  EXPECT_EQ(m.CommandList_Close(nullptr), S_FALSE);
  EXPECT_EQ(CountLines(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_Reset(Test) warning: "
                                      "Already closed")),
            1);
  // A closed list is submitted again.
  EXPECT_EQ(m.CommandList_EndRecordingAndExecute(true), S_OK);
  m.Unlock();
}

// A GPU that is stuck: the queue waits on a fence nobody signals before it reaches the
// allocator's fence.
TEST_F(CommandManager, UnreachedFenceEndsWithTimeOut) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  m.FenceWaitTimeOutMS = 60;
  m.FenceWaitSliceMS = 20;
  ID3D12Fence* raw = nullptr;
  ASSERT_EQ(CreateFence(Device(), 0, &raw), S_OK);
  TQMT_ComPtr<ID3D12Fence> blocker = TQMT_ComPtr<ID3D12Fence>::Adopt(raw);
  m.CommandQueue()->Wait(blocker.get(), 1);

  EXPECT_EQ(m.CommandQueue_Flush(true), QMT_FENCE_WAIT_TIMEOUT);
  EXPECT_EQ(
      CountLines(QStringLiteral("Test.CommandQueue_Flush().CmdAllocator[0]: 5s++ ongoing... (ERROR? Continue "
                                "waiting...)")),
      2);
  EXPECT_EQ(CountLines(QStringLiteral("Test.CommandQueue_Flush().CmdAllocator[0]: TIMEOUT after 60 ms")), 1);
  EXPECT_FALSE(m.WaitForAllocator(0, 0));

  // An allocator whose work may still run is not recycled; recording still works.
  m.Lock();
  EXPECT_EQ(m.CommandAllocator_Reset(0), QMT_FENCE_WAIT_TIMEOUT);
  EXPECT_EQ(m.CommandList_BeginRecording(), S_OK);
  EXPECT_EQ(m.CommandList_Close(nullptr), S_OK);
  m.Unlock();

  blocker->Signal(1);
  EXPECT_TRUE(m.WaitForAllocator(0, 30000));
  EXPECT_EQ(m.CommandQueue_Wait_Allocator(4), E_NOINTERFACE);
  EXPECT_EQ(CountLines(QStringLiteral("Test.CommandQueue_Flush().CmdAllocator[4]: Index out of range ;)")),
            1);
}

// A long wait writes one line per slice and a last one when it is done; the fence is reached from
// the log callback after the second line, so the count does not depend on timing.
TEST_F(CommandManager, LongWaitLogsEverySliceAndTheEnd) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  m.FenceWaitSliceMS = 10;
  m.FenceWaitTimeOutMS = 60000;
  TQMT_D3D12_Renderer_CommandAllocator* a = m.GetRenderer_CommandAllocator(0);
  a->FenceValue = 3;
  int seen = 0;
  g_Log->SetOnLine([&](const lvtest::TLogLine& Line) {
    if (Line.Text.contains(QStringLiteral("5s++")) && ++seen == 2) a->Fence->Signal(3);
  });
  EXPECT_EQ(m.CommandQueue_Wait(), S_OK);
  g_Log->SetOnLine({});
  EXPECT_EQ(CountLines(QStringLiteral("5s++ ongoing")), 2);
  EXPECT_EQ(CountLines(QStringLiteral("Test.CommandQueue_Flush().CmdAllocator[0]: Now DONE ;)")), 1);
}

// The waiting thread must leave the manager usable for others.
TEST_F(CommandManager, WaitDoesNotHoldTheLock) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  m.FenceWaitSliceMS = 5;
  m.FenceWaitTimeOutMS = 60000;
  TQMT_D3D12_Renderer_CommandAllocator* a = m.GetRenderer_CommandAllocator(0);
  a->FenceValue = 1;
  HRESULT result = E_FAIL;
  std::thread waiter([&] { result = m.CommandQueue_Wait(); });
  bool waiting = false;
  waiting = g_Log->WaitFor(QStringLiteral("5s++"), std::chrono::seconds(30));
  EXPECT_TRUE(waiting);
  const bool locked = m.Lock(0);  // the waiter is inside its wait now
  if (locked) m.Unlock();
  a->Fence->Signal(1);
  waiter.join();
  EXPECT_TRUE(locked);
  EXPECT_EQ(result, S_OK);
}

TEST_F(CommandManager, LockTriesWaitsOrTimesOut) {
  TQMT_D3D12_Renderer_CommandManager m;
  ASSERT_TRUE(m.Lock(0));
  EXPECT_TRUE(m.Lock(INFINITE));  // recursive
  bool other = true, otherTimed = true;
  std::thread t([&] {
    other = m.Lock(0);
    otherTimed = m.Lock(20);
  });
  t.join();
  EXPECT_FALSE(other);
  EXPECT_FALSE(otherTimed);
  m.Unlock();
  m.Unlock();
}

class CommandListRecord : public CommandManager {};

TEST_F(CommandListRecord, BarrierFollowsTheTrackedState) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  TQMT_Renderer_Texture tex;
  ASSERT_EQ(tex.FromResource(
                TQMT_ComPtr<ID3D12Resource>::Adopt(TestTexture(Device(), 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM,
                                                               D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET))
                    .get()),
            S_OK);
  TQMT_Renderer_D3D12_Resource* r = tex.Resource();
  TQMT_D3D12_Renderer_CommandList& list = m.Renderer_CommandList();
  m.Lock();
  m.CommandList_BeginRecording();
  EXPECT_EQ(list.ResourceBarrier(r, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_DEST), S_OK);
  EXPECT_EQ(r->GPUResource_State, D3D12_RESOURCE_STATE_COPY_DEST);
  EXPECT_EQ(r->GPUResource_State_Commandlist, &list);
  // Already there: nothing recorded.
  EXPECT_EQ(list.ResourceBarrier(r, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_DEST),
            E_NOINTERFACE);
  // Two write states at once cannot be one barrier: logged, refused, state kept.
  EXPECT_EQ(list.ResourceBarrier(r, D3D12_RESOURCE_STATE_COMMON,
                                 D3D12_RESOURCE_STATE_RENDER_TARGET | D3D12_RESOURCE_STATE_COPY_DEST),
            E_INVALIDARG);
  EXPECT_EQ(r->GPUResource_State, D3D12_RESOURCE_STATE_COPY_DEST);
  EXPECT_EQ(CountLines(QStringLiteral("not a valid state")), 1);
  EXPECT_EQ(list.ResourceBarrier(nullptr, 0, D3D12_RESOURCE_STATE_COPY_DEST), E_NOINTERFACE);
  EXPECT_EQ(m.CommandList_EndRecordingAndExecute(true), S_OK);
  m.Unlock();
}

// A clear goes through the tracked transition and the view in the surface's descriptor slot;
// the read-back shows the colour inside the rectangle only.
TEST_F(CommandListRecord, ClearsARenderTargetThroughItsView) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  TQMT_Renderer_D3D12_DescriptorHeapMaster master(QStringLiteral("RTV"));
  ASSERT_EQ(master.Init(Device()->Device, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 8, 0, 0), S_OK);
  TQMT_Renderer_D3D12_DescriptorHeapSlave slave(QStringLiteral("RTs"), &master);
  ASSERT_EQ(slave.Init(4, 0), S_OK);

  TQMT_Renderer_Texture tex;
  tex.DebugName = QStringLiteral("RT");
  tex.FromResource(TQMT_ComPtr<ID3D12Resource>::Adopt(TestTexture(Device(), 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM,
                                                                  D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET))
                       .get());
  ASSERT_TRUE(tex.Resource()->GPUResource);
  TQMT_Renderer_Surface surface;
  ASSERT_EQ(tex.GetSurfaceLevel(0, surface), S_OK);
  ASSERT_TRUE(surface.CheckSetDescriptorHandle_RTV(&slave, true));
  VkImageViewCreateInfo vi{};
  vi.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  vi.image = tex.Resource()->GPUResource->Image;
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.format = VK_FORMAT_R8G8B8A8_UNORM;
  vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkImageView view = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateImageView(Device()->Device, &vi, nullptr, &view), VK_SUCCESS);
  DescriptorFromHandle(surface.RTVDescriptorHandle12)->ImageView = view;

  TQMT_ComPtr<ID3D12Resource> readback =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_READBACK, 4 * 4 * 4));
  TQMT_D3D12_Renderer_CommandList& list = m.Renderer_CommandList();
  m.Lock();
  m.CommandAllocator_Reset(0);
  m.CommandList_BeginRecording();
  list.ClearRendertargetSurface(&surface, TD3DColorValue{0, 0, 0, 0}, nullptr);
  const RECT rect{1, 1, 3, 3};
  list.ClearRendertargetSurface(&surface, TD3DColorValue{1, 0, 0, 1}, &rect);
  EXPECT_EQ(list.ResourceBarrier(surface.Resource(), 0, D3D12_RESOURCE_STATE_COPY_SOURCE), S_OK);
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {4, 4, 1};
  vkCmdCopyImageToBuffer(m.CommandList()->Buffer(), surface.Resource()->GPUResource->Image,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->Buffer, 1, &region);
  EXPECT_EQ(m.CommandList_EndRecordingAndExecute(true), S_OK);
  m.Unlock();

  EXPECT_EQ(surface.Resource()->ColorValue_Cleared.r, 1.0f);
  const std::vector<uint32_t> px = Read(readback.get(), 16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(px[size_t(y * 4 + x)], inside ? 0xFF0000FFu : 0u) << x << "," << y;
    }

  // A whole clear of the bound target waits for the next draw's load; with no draw coming, the
  // barrier after it still finds the target cleared.
  const ID3D12GraphicsCommandList::TAttachment bound{view, 4, 4, 0, tex.Resource()->GPUResource->Image};
  m.Lock();
  m.CommandAllocator_Reset(0);
  m.CommandList_BeginRecording();
  m.CommandList()->OMSetRenderTargets(1, &bound, nullptr);
  list.ClearRendertargetSurface(&surface, TD3DColorValue{0, 0, 1, 1}, nullptr);
  EXPECT_EQ(list.ResourceBarrier(surface.Resource(), 0, D3D12_RESOURCE_STATE_COPY_SOURCE), S_OK);
  vkCmdCopyImageToBuffer(m.CommandList()->Buffer(), surface.Resource()->GPUResource->Image,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback->Buffer, 1, &region);
  EXPECT_EQ(m.CommandList_EndRecordingAndExecute(true), S_OK);
  m.Unlock();
  for (uint32_t p : Read(readback.get(), 16)) EXPECT_EQ(p, 0xFFFF0000u);
  vkDestroyImageView(Device()->Device, view, nullptr);
}

TEST_F(CommandListRecord, ViewportIsRememberedAndMissingSurfacesAreIgnored) {
  TQMT_D3D12_Renderer_CommandManager m;
  InitManager(m, 1);
  TQMT_D3D12_Renderer_CommandList& list = m.Renderer_CommandList();
  D3D12_VIEWPORT got{1, 2, 3, 4, 5, 6};
  list.GetViewport12(got);  // none set: untouched
  EXPECT_EQ(got.Width, 3.0f);
  const D3D12_VIEWPORT vp{0, 0, 640, 480, 0, 1};
  m.Lock();
  m.CommandList_BeginRecording();
  list.SetViewport12(vp);
  list.ClearRendertargetSurface(nullptr, TD3DColorValue{}, nullptr);
  list.ClearDepthStencilSurface(nullptr, 1.0f, nullptr);
  TQMT_Renderer_Surface empty;
  list.ClearRendertargetSurface(&empty, TD3DColorValue{}, nullptr);
  m.CommandList_EndRecordingAndExecute(true);
  m.Unlock();
  EXPECT_EQ(list.ActiveViewport12, &vp);
  list.GetViewport12(got);
  EXPECT_EQ(got.Width, 640.0f);
  EXPECT_EQ(got.MaxDepth, 1.0f);
  list.ActiveRenderTargets[0] = &empty;
  list.RendertargetsBound = 1;
  list.ResetActiveRendertargets();
  EXPECT_EQ(list.ActiveRenderTargets[0], nullptr);
  EXPECT_EQ(list.RendertargetsBound, 0);
}

}  // namespace
