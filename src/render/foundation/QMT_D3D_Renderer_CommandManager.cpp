/*
 * Maps Direct3D 12 style command recording onto Vulkan: fences are timeline semaphores, allocators
 * are command pools, and a list records into a buffer its allocator hands out. Records add names
 * and state to these objects, and the manager holds one queue, one list and several allocators.
 * Recording runs in the order CommandAllocator_Reset, CommandList_BeginRecording, the draws,
 * CommandList_EndRecordingAndExecute. Each allocator record has a fence and a counter; a signal on
 * the queue raises the counter, and waiting for that value tells when the pool may be recycled.
 * The manager itself is the lock its methods take.
 */
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"

#include "core/Globale_Definitionen_Log.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "render/foundation/QMT_DXErrors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

namespace {

const QString cTag = QStringLiteral("Global");
void Log(const QString& Text) { LogEntry(Text, true, false, cTag); }
QString Msg(const std::exception& e) { return QString::fromUtf8(e.what()); }

// How long a dying allocator waits for its last submission before it gives its pool up.
constexpr uint32_t cAllocatorDestroyWaitMS = 2000;

// Bundles share the direct family. UINT32_MAX stands for a type without a queue, and the three
// create functions that call this turn it into E_NOINTERFACE.
uint32_t QueueFamilyFor(const ID3D12Device* Device, D3D12_COMMAND_LIST_TYPE Type) {
  switch (Type) {
    case D3D12_COMMAND_LIST_TYPE_DIRECT:
    case D3D12_COMMAND_LIST_TYPE_BUNDLE:
      return Device->QueueFamily_Direct;
    case D3D12_COMMAND_LIST_TYPE_COMPUTE:
      return Device->QueueFamily_Compute;
    case D3D12_COMMAND_LIST_TYPE_COPY:
      return Device->QueueFamily_Copy;
    default:
      return UINT32_MAX;  // no video queues on this backend
  }
}

// Gives up the reference held in a raw pointer member. The member is nulled before the object is
// handed on, so a second call finds nothing to do.
template <class T>
void DropRef(T*& p) {
  if (T* q = p) {
    p = nullptr;
    QMT_DeferredRelease(q);
  }
}

}  // namespace

// ---------------------------------------------------------------- fence

ID3D12Fence::~ID3D12Fence() {
  if (Device && Semaphore) vkDestroySemaphore(Device, Semaphore, nullptr);
}

// Reads the semaphore's counter without blocking. A failure is reported with raising switched off
// (third argument false), which matters because the destructors below call this.
uint64_t ID3D12Fence::GetCompletedValue() const {
  uint64_t v = 0;
  const VkResult r = vkGetSemaphoreCounterValue(Device, Semaphore, &v);
  if (r != VK_SUCCESS) {
    DXCheckResult(r, false, false,
                  QStringLiteral("ID3D12Fence(") + Name + QStringLiteral(").GetCompletedValue"));
    return UINT64_MAX;  // a lost device never blocks a waiter
  }
  return v;
}

// Raises the counter from the CPU. Vulkan requires the value of a timeline semaphore to grow, so
// Value has to be above the current one.
VkResult ID3D12Fence::Signal(uint64_t Value) {
  VkSemaphoreSignalInfo si{};
  si.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO;
  si.semaphore = Semaphore;
  si.value = Value;
  return DXCheckResult(vkSignalSemaphore(Device, &si), false, false,
                       QStringLiteral("ID3D12Fence(") + Name + QStringLiteral(").Signal"));
}

// Blocks the calling thread until the counter reaches Value. Vulkan takes nanoseconds, so the
// milliseconds are widened to 64 bits before the multiplication: 2000 ms become 2,000,000,000 ns,
// and 5000 ms would already overflow 32 bits.
VkResult ID3D12Fence::WaitFor(uint64_t Value, uint32_t TimeOutMS) const {
  VkSemaphoreWaitInfo wi{};
  wi.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
  wi.semaphoreCount = 1;
  wi.pSemaphores = &Semaphore;
  wi.pValues = &Value;
  const VkResult r = vkWaitSemaphores(Device, &wi, uint64_t(TimeOutMS) * 1000000u);
  // A timeout is a normal answer for a caller that waits in slices, so it skips the error report.
  if (r == VK_TIMEOUT) return r;
  return DXCheckResult(r, false, false, QStringLiteral("ID3D12Fence(") + Name + QStringLiteral(").WaitFor"));
}

// The fence owns the semaphore and destroys it. Both callers in this code start at 0 and signal
// from 1 upward, so value 0 counts as reached from the beginning.
HRESULT CreateFence(ID3D12Device* Device, uint64_t InitialValue, ID3D12Fence** ppFence) {
  if (!ppFence) return E_POINTER;
  *ppFence = nullptr;
  if (!Device || !Device->Device) return E_NOINTERFACE;
  VkSemaphoreTypeCreateInfo ti{};
  ti.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
  ti.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  ti.initialValue = InitialValue;
  VkSemaphoreCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  ci.pNext = &ti;
  VkSemaphore s = VK_NULL_HANDLE;
  const VkResult r = DXCheckResult(vkCreateSemaphore(Device->Device, &ci, nullptr, &s), false, false,
                                   QStringLiteral("CreateFence.vkCreateSemaphore"));
  if (r != VK_SUCCESS) return VkResultToHRESULT(r);
  *ppFence = new ID3D12Fence(Device->Device, s);
  return S_OK;
}

// ---------------------------------------------------------------- allocator

ID3D12CommandAllocator::~ID3D12CommandAllocator() {
  if (!Device || !Pool) return;
  // LastFence and LastFenceValue are noted by ID3D12CommandQueue::Submit and by
  // CommandQueue_Signal_Allocator. An allocator whose work was never submitted has no LastFence
  // and is freed without a wait.
  if (LastFence && LastFence->GetCompletedValue() < LastFenceValue &&
      LastFence->WaitFor(LastFenceValue, cAllocatorDestroyWaitMS) != VK_SUCCESS) {
    // Freeing a pool the GPU still executes corrupts its work; leaking it is the lesser harm.
    Log(QStringLiteral("ID3D12CommandAllocator(") + Name +
        QStringLiteral(").Destroy error: GPU still busy with its work, command pool not freed"));
    return;
  }
  // Destroying the command pool frees its command buffers too, so the entries of Buffers need no
  // call of their own. The descriptor pools are separate objects and have to be destroyed one by
  // one.
  for (const TDescriptorPool& p : DescriptorPools) vkDestroyDescriptorPool(Device, p.Pool, nullptr);
  vkDestroyCommandPool(Device, Pool, nullptr);
}

// Makes the command buffers and descriptor pools usable again. The GPU must be finished with them,
// which CommandAllocator_Reset makes sure of by waiting for the fence first. Descriptor sets
// handed out earlier are invalid afterwards.
VkResult ID3D12CommandAllocator::Reset() {
  BuffersUsed = 0;
  // Pools behind DescriptorPool_Current have not been used since the last reset and need none. The
  // size check covers the case where the index stands one past the end because a new pool could
  // not be created.
  for (size_t i = 0; i < DescriptorPools.size() && i <= DescriptorPool_Current; ++i) {
    TDescriptorPool& p = DescriptorPools[i];
    vkResetDescriptorPool(Device, p.Pool, 0);
    p.SetsLeft = p.Sets;
    p.Left = p.Sizes;
  }
  DescriptorPool_Current = 0;
  return vkResetCommandPool(Device, Pool, 0);
}

VkDescriptorSet ID3D12CommandAllocator::AllocateDescriptorSet(VkDescriptorSetLayout Layout,
                                                              const std::vector<VkDescriptorPoolSize>& Sizes) {
  // Hands out one set for Layout, with Sizes naming the descriptors it takes by type. Pools are
  // tried from the current one on, and a new one is made when none fits. The set belongs to its
  // pool and lasts until Reset; a null result means no device, no layout or a failed Vulkan call.
  if (!Device || !Layout) return VK_NULL_HANDLE;
  const QString where = QStringLiteral("ID3D12CommandAllocator(") + Name + QLatin1Char(')');
  // Takes one set's descriptors from a pool when they are left there.
  auto take = [&](TDescriptorPool& P) {
    if (P.SetsLeft == 0) return false;
    // The first pass checks and the second subtracts, so a pool that lacks one type is passed over
    // with its counts unchanged.
    for (const VkDescriptorPoolSize& z : Sizes) {
      auto it = std::find_if(P.Left.begin(), P.Left.end(), [&](const VkDescriptorPoolSize& l) { return l.type == z.type; });
      if (z.descriptorCount && (it == P.Left.end() || it->descriptorCount < z.descriptorCount)) return false;
    }
    for (const VkDescriptorPoolSize& z : Sizes)
      for (VkDescriptorPoolSize& l : P.Left)
        if (l.type == z.type) l.descriptorCount -= z.descriptorCount;
    --P.SetsLeft;
    return true;
  };
  VkDescriptorSetAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &Layout;
  auto allocate = [&](TDescriptorPool& P, VkDescriptorSet& Set) {
    ai.descriptorPool = P.Pool;
    const VkResult r = vkAllocateDescriptorSets(Device, &ai, &Set);
    // These two codes mean a full pool and are no error, so they are not reported; other failures
    // are.
    if (r == VK_ERROR_OUT_OF_POOL_MEMORY || r == VK_ERROR_FRAGMENTED_POOL) {
      P.SetsLeft = 0;  // full after all: the next pool is tried
      return false;
    }
    return DXCheckResult(r, false, false, where + QStringLiteral(".vkAllocateDescriptorSets")) == VK_SUCCESS;
  };
  VkDescriptorSet set = VK_NULL_HANDLE;
  // The index stays where a set was found, so pools already passed over are not searched again
  // until Reset puts it back to 0.
  for (; DescriptorPool_Current < DescriptorPools.size(); ++DescriptorPool_Current) {
    TDescriptorPool& p = DescriptorPools[DescriptorPool_Current];
    if (take(p) && allocate(p, set)) return set;
  }
  // Each new pool holds twice the sets of the one before (from 16, at most 1024), each of them
  // as large as this one; a pool that lacks a kind of descriptor is passed over.
  TDescriptorPool p;
  // With no pool yet, 16 << 0 gives 16 sets; the second pool gets 32, and from the seventh on 16
  // << 6 gives 1024. If a set needs 3 descriptors of one type and 1 of another, the first pool
  // holds 48 and 16 of them.
  p.Sets = p.SetsLeft = 16u << std::min<size_t>(DescriptorPools.size(), 6);
  for (const VkDescriptorPoolSize& z : Sizes)
    if (z.descriptorCount) p.Sizes.push_back({z.type, z.descriptorCount * p.Sets});
  p.Left = p.Sizes;
  VkDescriptorPoolCreateInfo pci{};
  pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pci.maxSets = p.Sets;
  pci.poolSizeCount = uint32_t(p.Sizes.size());
  pci.pPoolSizes = p.Sizes.data();
  if (DXCheckResult(vkCreateDescriptorPool(Device, &pci, nullptr, &p.Pool), false, false,
                    where + QStringLiteral(".vkCreateDescriptorPool")) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  DescriptorPools.push_back(std::move(p));
  DescriptorPool_Current = DescriptorPools.size() - 1;
  TDescriptorPool& made = DescriptorPools.back();
  // The new pool goes through the same two steps as an old one, so that its counts include this
  // first set.
  return take(made) && allocate(made, set) ? set : VK_NULL_HANDLE;
}

// Gives the next buffer not handed out since the last Reset and allocates one when there is none.
// Buffers are kept across resets, so a steady number of recordings per round soon needs no more
// allocation. The pool owns the buffer; null means that the allocation failed, which has been
// reported.
VkCommandBuffer ID3D12CommandAllocator::NextBuffer() {
  if (BuffersUsed >= Buffers.size()) {
    VkCommandBufferAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    ai.commandPool = Pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer b = VK_NULL_HANDLE;
    if (DXCheckResult(vkAllocateCommandBuffers(Device, &ai, &b), false, false,
                      QStringLiteral("ID3D12CommandAllocator(") + Name +
                          QStringLiteral(").vkAllocateCommandBuffers")) != VK_SUCCESS)
      return VK_NULL_HANDLE;
    Buffers.push_back(b);
  }
  return Buffers[BuffersUsed++];
}

HRESULT CreateCommandAllocator(ID3D12Device* Device, D3D12_COMMAND_LIST_TYPE Type,
                               ID3D12CommandAllocator** ppAllocator) {
  if (!ppAllocator) return E_POINTER;
  *ppAllocator = nullptr;
  if (!Device || !Device->Device) return E_NOINTERFACE;
  const uint32_t family = QueueFamilyFor(Device, Type);
  if (family == UINT32_MAX) return E_NOINTERFACE;
  // The pool is created without the flag for resetting single buffers, so Vulkan lets them be
  // recycled just all together through vkResetCommandPool. For this reason a list takes another
  // buffer from NextBuffer at its reset and does not begin the old one again.
  VkCommandPoolCreateInfo ci{};
  ci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  ci.queueFamilyIndex = family;
  VkCommandPool pool = VK_NULL_HANDLE;
  const VkResult r = DXCheckResult(vkCreateCommandPool(Device->Device, &ci, nullptr, &pool), false, false,
                                   QStringLiteral("CreateCommandAllocator.vkCreateCommandPool"));
  if (r != VK_SUCCESS) return VkResultToHRESULT(r);
  // From here on the allocator owns the pool. It keeps the VkDevice itself, not the ID3D12Device,
  // and needs that device to be alive when it is destroyed.
  auto* a = new ID3D12CommandAllocator;
  a->Device = Device->Device;
  a->Pool = pool;
  a->Type = Type;
  *ppAllocator = a;
  return S_OK;
}

// ---------------------------------------------------------------- queue

VkResult ID3D12CommandQueue::Submit(VkCommandBuffer Buffer, ID3D12Fence* SignalFence, uint64_t SignalValue,
                                    ID3D12CommandAllocator* Executed) {
  // Command lists and signals both go through here. A submission waits for the pending fences,
  // runs Buffer if there is one, then raises SignalFence and the queue's own progress fence. The
  // references in waits keep the awaited fences alive during the call.
  std::vector<std::pair<TQMT_ComPtr<ID3D12Fence>, uint64_t>> waits;
  std::vector<VkSemaphoreSubmitInfo> signalInfos;
  auto addSignal = [&](ID3D12Fence* f, uint64_t v) {
    VkSemaphoreSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    si.semaphore = f->Semaphore;
    si.value = v;
    si.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    signalInfos.push_back(si);
  };
  if (SignalFence) addSignal(SignalFence, SignalValue);
  std::vector<VkSemaphoreSubmitInfo> waitInfos;
  VkCommandBufferSubmitInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
  bi.commandBuffer = Buffer;
  VkSubmitInfo2 submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
  submit.commandBufferInfoCount = Buffer ? 1 : 0;
  submit.pCommandBufferInfos = Buffer ? &bi : nullptr;
  VkResult r;
  uint64_t progress = 0;
  {
    // Waits, progress value and submission in one order for all threads using this queue.
    std::scoped_lock lock(FWaitLock);
    // The pending waits go into this one submission and the list is left empty. Once is enough: in
    // Vulkan a semaphore wait also holds back what is submitted later to the same queue.
    waits.swap(FPendingWaits);
    for (const auto& w : waits) {
      VkSemaphoreSubmitInfo si{};
      si.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
      si.semaphore = w.first->Semaphore;
      si.value = w.second;
      si.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
      waitInfos.push_back(si);
    }
    if (FProgress) {
      // The new value goes into FProgressValue after a successful submission, so a failed one
      // leaves no value behind that the GPU would not reach. From 7, a success moves it to 8;
      // after a failure the next try uses 8 again.
      progress = FProgressValue + 1;
      addSignal(FProgress.get(), progress);
    }
    // The pointers are taken after the last push_back, because a growing vector moves its
    // elements.
    submit.waitSemaphoreInfoCount = uint32_t(waitInfos.size());
    submit.pWaitSemaphoreInfos = waitInfos.data();
    submit.signalSemaphoreInfoCount = uint32_t(signalInfos.size());
    submit.pSignalSemaphoreInfos = signalInfos.data();
    {
      // Vulkan wants a VkQueue used by one thread at a time, and several queue objects can share
      // one, since CreateCommandQueue fetches number 0 of the family each time. So the lock sits
      // in the device. It is taken inside FWaitLock; keep that order to avoid a deadlock.
      std::scoped_lock submitLock(Device->QueueSubmitLock);
      r = vkQueueSubmit2(Queue, 1, &submit, VK_NULL_HANDLE);
    }
    if (r == VK_SUCCESS) {
      FProgressValue = progress;
    } else {
      // The waits did not happen; keep them for the next submission.
      FPendingWaits.insert(FPendingWaits.begin(), waits.begin(), waits.end());
    }
  }
  // Tells the allocator which progress value ends this work, so that its destructor knows how long
  // the pool is in use. Signal names no allocator, as its buffer belongs to the queue.
  if (r == VK_SUCCESS && Executed && FProgress) {
    Executed->LastFence = FProgress;
    Executed->LastFenceValue = progress;
  }
  return DXCheckResult(r, false, false,
                       QStringLiteral("ID3D12CommandQueue(") + Name + QStringLiteral(").Submit"));
}

VkResult ID3D12CommandQueue::ExecuteCommandList(ID3D12GraphicsCommandList* List) {
  // A list that has no buffer or is still recording is refused, since Vulkan accepts just finished
  // command buffers. The same closed list may be passed more than once.
  if (!List || !List->Buffer() || List->Recording()) return VK_ERROR_INITIALIZATION_FAILED;
  return Submit(List->Buffer(), nullptr, 0, List->Allocator());
}

// The GPU raises Fence to Value when the work submitted to this queue before has finished. The
// signal travels with the empty command buffer recorded at creation, and like other submissions it
// takes the pending waits along.
VkResult ID3D12CommandQueue::Signal(ID3D12Fence* Fence, uint64_t Value) {
  if (!Fence) return VK_ERROR_INITIALIZATION_FAILED;
  return Submit(FNoOp, Fence, Value);
}

ID3D12CommandQueue::~ID3D12CommandQueue() {
  // There is no pool when creation stopped early. Otherwise the wait is for the highest progress
  // value, because the no-op buffer in this pool may still be pending from a Signal.
  if (!FNoOpPool) return;
  uint64_t last = 0;
  {
    std::scoped_lock lock(FWaitLock);
    last = FProgressValue;
  }
  if (FProgress && FProgress->GetCompletedValue() < last &&
      FProgress->WaitFor(last, cAllocatorDestroyWaitMS) != VK_SUCCESS) {
    Log(QStringLiteral("ID3D12CommandQueue(") + Name +
        QStringLiteral(").Destroy error: GPU still busy with its work, command pool not freed"));
    return;
  }
  vkDestroyCommandPool(Device->Device, FNoOpPool, nullptr);
}

// Nothing reaches the GPU yet: the pair is stored and goes along with the next Submit on this
// queue. The stored reference keeps the fence alive until then. The calling thread does not wait.
VkResult ID3D12CommandQueue::Wait(ID3D12Fence* Fence, uint64_t Value) {
  if (!Fence) return VK_ERROR_INITIALIZATION_FAILED;
  std::scoped_lock lock(FWaitLock);
  FPendingWaits.emplace_back(TQMT_ComPtr<ID3D12Fence>(Fence), Value);
  return VK_SUCCESS;
}

// Builds the progress fence, the queue object, and then the command pool with the no-op buffer
// that Signal submits. Bundles are refused, because they run inside another list and not on a
// queue.
HRESULT CreateCommandQueue(ID3D12Device* Device, const D3D12_COMMAND_QUEUE_DESC* pDesc,
                           ID3D12CommandQueue** ppQueue) {
  if (!ppQueue) return E_POINTER;
  *ppQueue = nullptr;
  if (!Device || !Device->Device || !pDesc) return E_NOINTERFACE;
  const uint32_t family = QueueFamilyFor(Device, pDesc->Type);
  if (family == UINT32_MAX || pDesc->Type == D3D12_COMMAND_LIST_TYPE_BUNDLE) return E_NOINTERFACE;
  ID3D12Fence* progress = nullptr;
  const HRESULT hr = CreateFence(Device, 0, &progress);
  if (FAILED(hr)) return hr;
  auto* q = new ID3D12CommandQueue;
  q->Device = Device;
  q->QueueFamily = family;
  q->Desc = *pDesc;
  // Adopt takes over the reference that CreateFence returned, so the queue is now responsible for
  // the fence.
  q->FProgress = TQMT_ComPtr<ID3D12Fence>::Adopt(progress);
  vkGetDeviceQueue(Device->Device, family, 0, &q->Queue);
  VkCommandPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pi.queueFamilyIndex = family;
  VkResult r = DXCheckResult(vkCreateCommandPool(Device->Device, &pi, nullptr, &q->FNoOpPool), false, false,
                             QStringLiteral("CreateCommandQueue.vkCreateCommandPool"));
  if (r == VK_SUCCESS) {
    VkCommandBufferAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    ai.commandPool = q->FNoOpPool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    r = DXCheckResult(vkAllocateCommandBuffers(Device->Device, &ai, &q->FNoOp), false, false,
                      QStringLiteral("CreateCommandQueue.vkAllocateCommandBuffers"));
  }
  if (r == VK_SUCCESS) {
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // Several signals can be in flight at once, and without this flag the single no-op buffer must
    // not be pending twice.
    bi.flags = VK_COMMAND_BUFFER_USAGE_SIMULTANEOUS_USE_BIT;
    r = vkBeginCommandBuffer(q->FNoOp, &bi);
    if (r == VK_SUCCESS) r = vkEndCommandBuffer(q->FNoOp);
    DXCheckResult(r, false, false, QStringLiteral("CreateCommandQueue.NoOp"));
  }
  // The steps above run just after a success of the one before, so one exit serves all failures.
  // The destructor copes with a missing pool, and with the progress value still 0 it does not
  // wait.
  if (r != VK_SUCCESS) {
    q->Release();
    return VkResultToHRESULT(r);
  }
  *ppQueue = q;
  return S_OK;
}

// ---------------------------------------------------------------- list

VkResult ID3D12GraphicsCommandList::Reset(ID3D12CommandAllocator* Allocator, ID3D12PipelineState*) {
  // Starts recording into the allocator's next buffer and refuses a list that is still recording.
  // The buffer used before is not touched, as the GPU may still be running it. The pipeline state
  // argument is ignored.
  if (FRecording || !Allocator) return VK_ERROR_INITIALIZATION_FAILED;
  const VkCommandBuffer b = Allocator->NextBuffer();
  // NextBuffer has already reported the actual Vulkan result; the caller sees this code whatever
  // the cause was.
  if (!b) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  VkCommandBufferBeginInfo bi{};
  bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  // A closed list may be executed again (Direct3D 12 allows it).
  bi.flags = VK_COMMAND_BUFFER_USAGE_SIMULTANEOUS_USE_BIT;
  const VkResult r = vkBeginCommandBuffer(b, &bi);
  if (r != VK_SUCCESS) return r;
  // The reference keeps the pool that owns FBuffer alive as long as the list uses it. Allocator
  // and buffer change after a successful begin, so a failed reset leaves the list with the closed
  // buffer it had.
  FAllocator = TQMT_ComPtr<ID3D12CommandAllocator>(Allocator);
  FBuffer = b;
  FRecording = true;
  // A reset list starts with nothing bound, as in Direct3D 12.
  FRenderingOpen = false;
  FPendingClear = false;
  FBoundGraphics = FBoundCompute = VK_NULL_HANDLE;
  FColors.clear();
  FDepthStencil = {};
  FGraphicsRootSignature = nullptr;
  return VK_SUCCESS;
}

VkResult ID3D12GraphicsCommandList::Close() {
  if (!FRecording) return VK_ERROR_INITIALIZATION_FAILED;
  // Vulkan does not allow a command buffer to end inside an open rendering, and a clear still
  // waiting for a draw would be lost without this call.
  EndRendering();
  FRecording = false;
  return vkEndCommandBuffer(FBuffer);
}

// Brings the buffer to a point outside any rendering. A waiting clear and an open rendering do not
// occur together: a clear is put off right after the rendering was closed, and DrawBuffer uses it
// up before it opens the next one.
void ID3D12GraphicsCommandList::EndRendering() {
  if (FPendingClear) {
    // No draw came: the clear is recorded where it was asked for, before what follows.
    FPendingClear = false;
    // FColors still holds the target the clear was meant for, because OMSetRenderTargets calls
    // EndRendering before it replaces the list. The flag is already down, and the clear itself
    // does not call back into this method.
    if (!FColors.empty())
      ClearThroughOwnRendering(FColors[0].View, FColors[0].Width, FColors[0].Height, FPendingClearColor, nullptr);
  }
  if (!FRenderingOpen) return;
  vkCmdEndRendering(FBuffer);
  FRenderingOpen = false;
}

// For commands that must stand outside a rendering, such as copies. The next draw opens the
// rendering again through DrawBuffer.
VkCommandBuffer ID3D12GraphicsCommandList::TransferBuffer() {
  if (FRecording) EndRendering();
  return FBuffer;
}

void ID3D12GraphicsCommandList::OMSetRenderTargets(uint32_t NumViews, const TAttachment* Colors,
                                                   const TAttachment* DepthStencil) {
  if (!FRecording) return;
  // Comes before the targets change, so that a waiting clear still goes to the old target. The new
  // targets are just stored here; DrawBuffer opens a rendering on them when the first draw comes.
  EndRendering();
  // Views past the eighth are dropped, which the fixed array in DrawBuffer depends on. Null Colors
  // unbinds the colour targets.
  FColors.assign(Colors, Colors + (Colors ? std::min<uint32_t>(NumViews, 8) : 0));
  FDepthStencil = DepthStencil ? *DepthStencil : TAttachment{};
  ++FBindings;
}

bool ID3D12GraphicsCommandList::IsBoundTarget(VkImage Image) const {
  if (!Image) return false;
  // Slots without a view do not count, since nothing can be drawn into them.
  if (FDepthStencil.View && FDepthStencil.Image == Image) return true;
  return std::any_of(FColors.begin(), FColors.end(), [Image](const TAttachment& a) { return a.View && a.Image == Image; });
}

VkCommandBuffer ID3D12GraphicsCommandList::DrawBuffer() {
  // An open rendering is used as it is, so a run of draws shares one. The first draw after a
  // barrier, copy, clear or target change finds it closed and opens a new one below.
  if (!FRecording || FRenderingOpen) return FBuffer;
  uint32_t w = UINT32_MAX, h = UINT32_MAX;
  std::array<VkRenderingAttachmentInfo, 8> colors{};  // OMSetRenderTargets keeps at most 8
  for (size_t i = 0; i < FColors.size(); ++i) {
    VkRenderingAttachmentInfo& a = colors[i];
    a.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    a.imageView = FColors[i].View;
    a.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // Loading the old content means that closing and reopening a rendering between two draws loses
    // nothing.
    a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // The render area is the smallest width and height among the views, as it must fit into all of
    // them. A slot without a view keeps its place, so output numbers still match, but has no say
    // in the size.
    if (a.imageView) w = std::min(w, FColors[i].Width), h = std::min(h, FColors[i].Height);
  }
  const bool clear = FPendingClear && !FColors.empty() && colors[0].imageView;
  VkRenderingAttachmentInfo depth{};
  depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
  depth.imageView = FDepthStencil.View;
  depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  if (depth.imageView) w = std::min(w, FDepthStencil.Width), h = std::min(h, FDepthStencil.Height);
  // UINT32_MAX is left over when no target has a view.
  if (w == UINT32_MAX || w == 0 || h == 0) return FBuffer;  // nothing to render into
  // The waiting clear becomes the load, over the whole target only.
  if (clear && w == FColors[0].Width && h == FColors[0].Height) {
    // This saves a separate rendering for the clear. The sizes have to match because a load clear
    // touches just the render area: with a 1920x1080 target and a 1024x1024 depth buffer the area
    // is 1024x1024, and the rest of the target would keep its old content.
    colors[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    std::copy(FPendingClearColor, FPendingClearColor + 4, colors[0].clearValue.color.float32);
    FPendingClear = false;
  } else if (clear) {
    // In the other case the clear is recorded by itself over the full target, and the rendering
    // opened below loads the cleared content. No rendering is open at this point, so nothing else
    // is ended.
    EndRendering();
  }
  VkRenderingInfo ri{};
  ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
  ri.renderArea = {{0, 0}, {w, h}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = uint32_t(FColors.size());
  ri.pColorAttachments = colors.data();
  // Depth and stencil use the same view. The stencil attachment is given just for formats with a
  // stencil plane, because Vulkan does not accept one without it.
  ri.pDepthAttachment = depth.imageView ? &depth : nullptr;
  ri.pStencilAttachment =
      depth.imageView && (FDepthStencil.Aspects & VK_IMAGE_ASPECT_STENCIL_BIT) ? &depth : nullptr;
  vkCmdBeginRendering(FBuffer, &ri);
  FRenderingOpen = true;
  return FBuffer;
}

void ID3D12GraphicsCommandList::DrawInstanced(uint32_t VertexCount, uint32_t InstanceCount,
                                              uint32_t StartVertex, uint32_t StartInstance) {
  if (!FRecording) return;
  // DrawBuffer runs before the draw is recorded, as it may first have to open the rendering and
  // settle a waiting clear.
  vkCmdDraw(DrawBuffer(), VertexCount, InstanceCount, StartVertex, StartInstance);
}

void ID3D12GraphicsCommandList::RSSetScissorRect(const D3D12_RECT& Rect) {
  if (!FRecording) return;
  // Vulkan rejects negative offsets and takes a size instead of right and bottom edges. Left -10
  // and right 100 become offset 0 and width 100, so the visible part stays the same; a rectangle
  // whose right lies before its left gets width 0.
  const int32_t l = std::max(0, int32_t(Rect.left)), t = std::max(0, int32_t(Rect.top));
  const VkRect2D r{
      {l, t},
      {uint32_t(std::max(int32_t(Rect.right) - l, 0)), uint32_t(std::max(int32_t(Rect.bottom) - t, 0))}};
  vkCmdSetScissor(FBuffer, 0, 1, &r);
}

void ID3D12GraphicsCommandList::OMSetBlendFactor(const float Factor[4]) {
  if (FRecording) vkCmdSetBlendConstants(FBuffer, Factor);
}

void ID3D12GraphicsCommandList::IASetPrimitiveTopology(uint32_t Topology) {
  // Indexed by the Direct3D topology number, where 1 is a point list and 5 a triangle strip. 0
  // (undefined) is drawn as points, and numbers from 6 on fall back to the triangle strip.
  static constexpr VkPrimitiveTopology kTopology[] = {
      VK_PRIMITIVE_TOPOLOGY_POINT_LIST,    VK_PRIMITIVE_TOPOLOGY_POINT_LIST,
      VK_PRIMITIVE_TOPOLOGY_LINE_LIST,     VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,
      VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP};
  if (FRecording)
    vkCmdSetPrimitiveTopology(FBuffer, kTopology[Topology < std::size(kTopology) ? Topology : 5]);
}

void ID3D12GraphicsCommandList::IASetVertexBuffer(VkBuffer Buffer) {
  const VkDeviceSize offset = 0;
  // Binds the buffer from its start to binding 0. A null buffer is skipped, so the former binding
  // stays in place.
  if (FRecording && Buffer) vkCmdBindVertexBuffers(FBuffer, 0, 1, &Buffer, &offset);
}

void ID3D12GraphicsCommandList::ResourceBarrier(const VkImageMemoryBarrier2* ImageBarrier,
                                                const VkBufferMemoryBarrier2* BufferBarrier) {
  if (!FRecording || (!ImageBarrier && !BufferBarrier)) return;
  // Image layout changes are not allowed inside this kind of rendering, so it is closed first.
  // Closing it also puts a waiting clear in front of the barrier, while the image is still in the
  // layout the clear expects.
  EndRendering();
  VkDependencyInfo di{};
  di.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
  di.imageMemoryBarrierCount = ImageBarrier ? 1 : 0;
  di.pImageMemoryBarriers = ImageBarrier;
  di.bufferMemoryBarrierCount = BufferBarrier ? 1 : 0;
  di.pBufferMemoryBarriers = BufferBarrier;
  vkCmdPipelineBarrier2(FBuffer, &di);
}

void ID3D12GraphicsCommandList::RSSetViewport(const D3D12_VIEWPORT& Viewport) {
  if (!FRecording) return;
  // Clip space Y points up in Direct3D and down in Vulkan. Starting at the bottom edge with a
  // negative height turns the picture over: top 0 and height 1080 become y 1080 and height -1080.
  const VkViewport v{Viewport.TopLeftX, Viewport.TopLeftY + Viewport.Height,
                     Viewport.Width,    -Viewport.Height,
                     Viewport.MinDepth, Viewport.MaxDepth};
  vkCmdSetViewport(FBuffer, 0, 1, &v);
}

namespace {

// Limits a clear rectangle to the target; no rectangle means all of it. Right and bottom are
// clamped from l and t upward, so a size cannot become negative. On 800x600, left -20, top 10,
// right 900 and bottom 50 give offset 0,10 and size 800x40.
VkRect2D ClearArea(uint32_t Width, uint32_t Height, const D3D12_RECT* pRect) {
  VkRect2D area{{0, 0}, {Width, Height}};
  if (pRect) {
    const int32_t l = std::clamp(pRect->left, 0, int32_t(Width)),
                  t = std::clamp(pRect->top, 0, int32_t(Height));
    const int32_t r = std::clamp(pRect->right, l, int32_t(Width)),
                  b = std::clamp(pRect->bottom, t, int32_t(Height));
    area = {{l, t}, {uint32_t(r - l), uint32_t(b - t)}};
  }
  return area;
}

}  // namespace

void ID3D12GraphicsCommandList::ClearRenderTargetView(VkImageView View, uint32_t Width, uint32_t Height,
                                                      const float ColorRGBA[4], const D3D12_RECT* pRect) {
  if (!FRecording || !View) return;
  // Needed in both cases below: an earlier clear that still waits is recorded first, so clears
  // keep their order, and another rendering cannot be opened inside one that is open.
  EndRendering();
  const VkRect2D area = ClearArea(Width, Height, pRect);
  // The clear can wait for the next draw if it covers all of the one bound colour target, since
  // DrawBuffer can then make it the load operation of slot 0. A partial rectangle, another view or
  // more targets are cleared at once.
  if (FColors.size() == 1 && FColors[0].View == View && FColors[0].Width == Width && FColors[0].Height == Height &&
      area.offset.x == 0 && area.offset.y == 0 && area.extent.width == Width && area.extent.height == Height) {
    FPendingClear = true;
    // The values are copied, because the caller's array may be gone when the clear is recorded.
    std::copy(ColorRGBA, ColorRGBA + 4, FPendingClearColor);
    return;
  }
  ClearThroughOwnRendering(View, Width, Height, ColorRGBA, pRect);
}

// Clears by opening a rendering with a clearing load operation and closing it again without a
// draw. The list must be recording with no rendering open. The load clears just the render area,
// which is how pRect takes effect.
void ID3D12GraphicsCommandList::ClearThroughOwnRendering(VkImageView View, uint32_t Width, uint32_t Height,
                                                         const float ColorRGBA[4], const D3D12_RECT* pRect) {
  VkRenderingAttachmentInfo att{};
  att.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
  att.imageView = View;
  att.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  att.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  std::copy(ColorRGBA, ColorRGBA + 4, att.clearValue.color.float32);
  VkRenderingInfo ri{};
  ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
  ri.renderArea = ClearArea(Width, Height, pRect);
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &att;
  // Vulkan does not accept an empty render area, and there would be nothing to clear.
  if (ri.renderArea.extent.width == 0 || ri.renderArea.extent.height == 0) return;
  vkCmdBeginRendering(FBuffer, &ri);
  vkCmdEndRendering(FBuffer);
}

void ID3D12GraphicsCommandList::ClearDepthStencilView(VkImageView View, VkImageAspectFlags Aspects,
                                                      uint32_t Width, uint32_t Height, float Depth,
                                                      uint8_t Stencil, const D3D12_RECT* pRect) {
  if (!FRecording || !View) return;
  // Unlike a full colour clear, the depth clear is recorded right here and not put off until the
  // next draw, so the rendering has to be closed first.
  EndRendering();
  VkRenderingAttachmentInfo depth{};
  depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
  depth.imageView = View;
  depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  depth.clearValue.depthStencil = {Depth, Stencil};
  // Only the depth plane is cleared; the stencil keeps its content.
  VkRenderingAttachmentInfo stencil = depth;
  stencil.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  VkRenderingInfo ri{};
  ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
  ri.renderArea = ClearArea(Width, Height, pRect);
  ri.layerCount = 1;
  ri.pDepthAttachment = &depth;
  ri.pStencilAttachment = (Aspects & VK_IMAGE_ASPECT_STENCIL_BIT) ? &stencil : nullptr;
  if (ri.renderArea.extent.width == 0 || ri.renderArea.extent.height == 0) return;
  vkCmdBeginRendering(FBuffer, &ri);
  vkCmdEndRendering(FBuffer);
}

// Gives back a list that is already recording into a buffer of Allocator, as in Direct3D 12. The
// caller has to close it before it can be executed or reset. The node mask is not used.
HRESULT CreateCommandList(ID3D12Device* Device, uint32_t, D3D12_COMMAND_LIST_TYPE Type,
                          ID3D12CommandAllocator* Allocator, ID3D12PipelineState* InitialState,
                          ID3D12GraphicsCommandList** ppList) {
  if (!ppList) return E_POINTER;
  *ppList = nullptr;
  if (!Device || !Device->Device) return E_NOINTERFACE;
  if (QueueFamilyFor(Device, Type) == UINT32_MAX || !Allocator) return E_NOINTERFACE;
  auto* l = new ID3D12GraphicsCommandList;
  l->Device = Device;
  l->Type = Type;
  const VkResult r = DXCheckResult(l->Reset(Allocator, InitialState), false, false,
                                   QStringLiteral("CreateCommandList.vkBeginCommandBuffer"));
  if (r != VK_SUCCESS) {
    l->Release();
    return VkResultToHRESULT(r);
  }
  *ppList = l;
  return S_OK;
}

// ---------------------------------------------------------------- records

void TQMT_D3D12_Renderer_CommandAllocator::Prepare() {
  // The record holds raw pointers, so overwriting one that is in use would lose its references.
  // After SetToNil the record can be prepared again.
  if (Fence) {
    Log(QStringLiteral("TQMT_D3D12_Renderer_CommandAllocator(") + DebugName +
        QStringLiteral(").Prepare DUPLICATE call"));
    return;
  }
  *this = TQMT_D3D12_Renderer_CommandAllocator();
}

HRESULT TQMT_D3D12_Renderer_CommandAllocator::Init(const QString& _DebugName, ID3D12Device* D3D12_Device,
                                                   D3D12_COMMAND_LIST_TYPE COMMAND_LIST_TYPE) {
  SetToNil();
  // Counter and fence both start at 0, so an allocator without a signal counts as finished and the
  // first signal uses 1.
  FenceValue = 0;
  FenceEvent = true;
  DebugName = _DebugName;
  DebugName_Fence = DebugName + QStringLiteral(".Fence");
  DebugName_CmdAllocator = DebugName + QStringLiteral(".CmdAllocator");
  HRESULT hr = CreateCommandAllocator(D3D12_Device, COMMAND_LIST_TYPE, &CommandAllocator);
  // Failures raise here because the third argument is true, so the allocator can be named below
  // without a null check. The fence is treated the same way.
  DXCheckResult(hr, false, true,
                QStringLiteral("TQMT_D3D12_Renderer_CommandAllocator.Init(") + DebugName +
                    QStringLiteral(").D3D12.CreateCommandAllocator()"));
  CommandAllocator->Name = DebugName_CmdAllocator;
  hr = CreateFence(D3D12_Device, 0, &Fence);
  DXCheckResult(hr, false, true,
                QStringLiteral("TQMT_D3D12_Renderer_CommandAllocator.Init(") + DebugName +
                    QStringLiteral(").D3D12.CreateFence()"));
  Fence->Name = DebugName_Fence;
  return hr;
}

// Also runs at the start of Init, so a record can be initialised again without losing what it
// held.
void TQMT_D3D12_Renderer_CommandAllocator::SetToNil() {
  DropRef(CommandAllocator);
  DropRef(Fence);
  FenceEvent = false;
  FenceValue = 0;
}

void TQMT_D3D12_Renderer_CommandQueue::Prepare() {
  if (CommandQueue) {
    Log(QStringLiteral("TQMT_D3D12_Renderer_CommandQueue(") + DebugName +
        QStringLiteral(").Prepare DUPLICATE call"));
    return;
  }
  *this = TQMT_D3D12_Renderer_CommandQueue();
}

// Replaces the queue held before. Global realtime priority is lowered to high before the queue is
// created. Without a device the result stays E_NOINTERFACE, and like other failures it raises at
// the end, is logged and goes on to the caller.
HRESULT TQMT_D3D12_Renderer_CommandQueue::Init(const QString& Name, ID3D12Device* Device,
                                               D3D12_COMMAND_LIST_TYPE Type, int32_t Priority,
                                               D3D12_COMMAND_QUEUE_FLAGS Flags, uint32_t NodeMask) {
  const QString head = QStringLiteral("TQMT_D3D12_Renderer_CommandQueue.Init(") + Name + QLatin1Char(')');
  try {
    SetToNil();
    CommandQueueDesc.Type = Type;
    CommandQueueDesc.Priority = Priority == D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME
                                    ? D3D12_COMMAND_QUEUE_PRIORITY_HIGH
                                    : Priority;
    CommandQueueDesc.Flags = Flags;
    CommandQueueDesc.NodeMask = NodeMask;
    DebugName = Name;
    DebugName_CmdQueue = Name + QStringLiteral(".CommandQueue");
    HRESULT hr = E_NOINTERFACE;
    if (Device) {
      hr = CreateCommandQueue(Device, &CommandQueueDesc, &CommandQueue);
      if (FAILED(hr)) DXCheckResult(hr, false, false, head + QStringLiteral(".CreateCommandQueue(REALTIME)"));
      if (CommandQueue) CommandQueue->Name = DebugName_CmdQueue;
    }
    return DXCheckResult(hr, false, true, head + QStringLiteral(".CreateCommandQueue()"), true);
  } catch (const std::exception& e) {
    Log(head + QStringLiteral(" exception: ") + Msg(e));
    throw;
  }
}

void TQMT_D3D12_Renderer_CommandQueue::SetToNil() { DropRef(CommandQueue); }

void TQMT_D3D12_Renderer_CommandList::Prepare() {
  if (CommandList) {
    Log(QStringLiteral("TQMT_D3D12_Renderer_CommandList(") + DebugName +
        QStringLiteral(").Prepare DUPLICATE call"));
    return;
  }
  *this = TQMT_D3D12_Renderer_CommandList();
}

HRESULT TQMT_D3D12_Renderer_CommandList::Init(const QString& _DebugName, ID3D12Device* D3D12_Device,
                                              uint32_t clnodeMask, D3D12_COMMAND_LIST_TYPE _cl_type,
                                              ID3D12CommandAllocator* clpCommandAllocator,
                                              ID3D12PipelineState* clpInitialState) {
  try {
    SetToNil();
    DebugName = _DebugName;
    DebugName_CmdList = DebugName + QStringLiteral(".CommandList");
    CL_Type = _cl_type;
    // CreateCommandList returns a recording list, while CommandList_Reset wants a closed one, so
    // it is closed again below. The empty buffer spent on this can be used again after the
    // allocator's next Reset.
    const HRESULT hr = CreateCommandList(D3D12_Device, clnodeMask, _cl_type, clpCommandAllocator,
                                         clpInitialState, &CommandList);
    DXCheckResult(hr, false, true,
                  QStringLiteral("TQMT_D3D12_Renderer_CommandList.Init(") + DebugName +
                      QStringLiteral(") .CreateCommandAllocator()"));
    CommandList->Name = DebugName_CmdList;
    DXCheckResult(
        CommandList->Close(), false, false,
        QStringLiteral("TQMT_D3D12_Renderer_CommandList.Init(") + DebugName + QStringLiteral(").Close"));
    ActiveCommandListState = clsClosed;
    return hr;
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_D3D12_Renderer_CommandList.Init(") + _DebugName +
        QStringLiteral(") exception: ") + Msg(e));
    throw;
  }
}

void TQMT_D3D12_Renderer_CommandList::SetToNil() {
  // Targets and viewport are forgotten together with the list they were set on, so a later list
  // does not seem to have them bound.
  DropRef(CommandList);
  ResetActiveRendertargets();
  ActiveDepthStencilSurface = nullptr;
  ActiveViewport12 = nullptr;
  ActiveCommandListState = clsClosed;
}

void TQMT_D3D12_Renderer_CommandList::ResetActiveRendertargets() {
  RendertargetsBound = 0;
  std::fill(std::begin(ActiveRenderTargets), std::end(ActiveRenderTargets), nullptr);
}

// Moves a resource to StateAfter on this list. The before state passed in is ignored; the state
// tracked in the resource decides. That is why the clear methods below can pass COMMON without
// looking.
HRESULT TQMT_D3D12_Renderer_CommandList::ResourceBarrier(TQMT_Renderer_D3D12_Resource* Resource,
                                                         D3D12_RESOURCE_STATES,
                                                         D3D12_RESOURCE_STATES StateAfter, uint32_t, int32_t,
                                                         int32_t) {
  if (!CommandList || !Resource || !Resource->GPUResource) return E_NOINTERFACE;
  // The resource is already in the wanted state and nothing is recorded. E_NOINTERFACE is
  // therefore no sign of trouble here, and the clear methods go on whatever this returns.
  if (Resource->GPUResource_State == StateAfter) return E_NOINTERFACE;
  try {
    VkImageMemoryBarrier2 image{};
    VkBufferMemoryBarrier2 buffer{};
    if (!Resource->TransitionTo(StateAfter, this, &image, &buffer)) return E_INVALIDARG;  // logged there
    // TransitionTo gets room for both kinds of barrier; a resource with a VkImage uses the image
    // barrier, others the buffer barrier.
    const bool isImage = Resource->GPUResource->Image != VK_NULL_HANDLE;
    CommandList->ResourceBarrier(isImage ? &image : nullptr, isImage ? nullptr : &buffer);
    return S_OK;
  } catch (const std::exception& e) {
    Log(DebugName_CmdList + QStringLiteral(".ResourceBarrier(") + Resource->DebugName_GPU +
        QStringLiteral(") exception: ") + Msg(e));
    return E_UNEXPECTED;
  }
}

void TQMT_D3D12_Renderer_CommandList::ClearRendertargetSurface(TQMT_Renderer_Surface* RenderTarget,
                                                               const TD3DColorValue& ColorRGBA,
                                                               const D3D12_RECT* pRect) {
  // The surface need not be bound to be cleared. Without a surface or a view handle the call does
  // nothing, while a handle whose slot holds no image view is logged further down.
  if (!RenderTarget || RenderTarget->IsNil() || RenderTarget->RTVDescriptorHandle12.ptr == 0) return;
  RenderTarget->SetRenderFrameNr_Cleared(&ColorRGBA);
  TQMT_Renderer_D3D12_Resource* res = RenderTarget->Resource();
  // Has to come before the clear, which expects the image in the colour attachment layout. It also
  // closes an open rendering if a barrier is needed.
  ResourceBarrier(res, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_RENDER_TARGET);
  const TQMT_D3D12_Descriptor* view = DescriptorFromHandle(RenderTarget->RTVDescriptorHandle12);
  if (!CommandList || !res->GPUResource || !view->ImageView) {
    Log(DebugName_CmdList + QStringLiteral(".ClearRendertargetSurface(") + RenderTarget->DebugName +
        QStringLiteral(") error: no render-target view at its handle"));
    return;
  }
  const float color[4] = {ColorRGBA.r, ColorRGBA.g, ColorRGBA.b, ColorRGBA.a};
  const D3D12_RESOURCE_DESC& d = res->GPUResource->Desc;
  CommandList->ClearRenderTargetView(view->ImageView, uint32_t(d.Width), d.Height, color, pRect);
}

void TQMT_D3D12_Renderer_CommandList::ClearDepthStencilSurface(TQMT_Renderer_DepthStencilSurface* DSSurface,
                                                               float ColorDepth, const D3D12_RECT* pRect) {
  if (!DSSurface || !DSSurface->DepthSurface.Surface12 || DSSurface->DSVDescriptorHandle12.ptr == 0) return;
  TQMT_Renderer_D3D12_Resource* res = DSSurface->DepthSurface.Resource();
  // The depth clear expects the depth attachment layout, so the transition comes first here as
  // well.
  ResourceBarrier(res, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_DEPTH_WRITE);
  DSSurface->DepthSurface.SetRenderFrameNr_Cleared(nullptr);
  // A multisampled depth surface is marked as needing a resolve, because its samples are about to
  // change. The mark is set here but not taken back.
  if (!DSSurface->NeedsMSAAResolve && res->GPUResource && res->GPUResource->Desc.SampleDesc.Count > 1)
    DSSurface->NeedsMSAAResolve = true;
  const TQMT_D3D12_Descriptor* view = DescriptorFromHandle(DSSurface->DSVDescriptorHandle12);
  if (!CommandList || !res->GPUResource || !view->ImageView) {
    Log(DebugName_CmdList + QStringLiteral(".ClearDepthStencilSurface(") + DSSurface->DepthSurface.DebugName +
        QStringLiteral(") error: no depth-stencil view at its handle"));
    return;
  }
  const D3D12_RESOURCE_DESC& d = res->GPUResource->Desc;
  CommandList->ClearDepthStencilView(view->ImageView, DXGI_FormatAspects(d.Format), uint32_t(d.Width),
                                     d.Height, ColorDepth, 0, pRect);
}

void TQMT_D3D12_Renderer_CommandList::SetViewport12(const D3D12_VIEWPORT& Viewport12) {
  if (!CommandList) return;
  CommandList->RSSetViewport(Viewport12);
  // For GetViewport12 the pointer is just a mark that a viewport was set. The values come from the
  // copy below, since the caller's object may be gone by then.
  ActiveViewport12 = &Viewport12;
  LastSetViewport12 = Viewport12;
}

void TQMT_D3D12_Renderer_CommandList::GetViewport12(D3D12_VIEWPORT& Viewport12) const {
  // Without a viewport set since the last SetToNil the argument stays as it was, so the caller
  // should give it a start value.
  if (ActiveViewport12) Viewport12 = LastSetViewport12;
}

// ---------------------------------------------------------------- manager

TQMT_D3D12_Renderer_CommandManager::TQMT_D3D12_Renderer_CommandManager() {
  FRenderer_CommandQueue.Prepare();
  FRenderer_CommandList.Prepare();
}

TQMT_D3D12_Renderer_CommandManager::~TQMT_D3D12_Renderer_CommandManager() { SetToNil(); }

// Takes the manager's lock: 0 tries once, INFINITE blocks until it is free, other values are a
// limit in milliseconds. INFINITE has its own branch because as a plain number it would be a limit
// of about 49 days. After true the caller has to unlock, once for each successful call.
bool TQMT_D3D12_Renderer_CommandManager::Lock(uint32_t WaitingTime) {
  if (WaitingTime == 0) return try_lock();
  if (WaitingTime == INFINITE) {
    lock();
    return true;
  }
  return try_lock_for(std::chrono::milliseconds(WaitingTime));
}

// Builds allocators, queue and list, or keeps them when nothing changed. S_OK means built and
// S_FALSE kept; with no allocators wanted the manager is emptied and E_UNEXPECTED returned. A
// failed creation is logged and raised.
HRESULT TQMT_D3D12_Renderer_CommandManager::Init(const QString& Name, ID3D12Device* Device,
                                                 int32_t NumAllocators, D3D12_COMMAND_LIST_TYPE cl_type,
                                                 ID3D12PipelineState* clpInitialState, int32_t cqPriority,
                                                 D3D12_COMMAND_QUEUE_FLAGS cqFlags, uint32_t cqNodeMask) {
  FDebugName = Name;
  try {
    // The live queue and list are checked along with the stored parameters, because those are
    // stored before the build starts. After a failed build they would match, but the list, made
    // last, is missing, and so the next Init tries again.
    if (FRenderer_CommandQueue.IsNotNil() && FRenderer_CommandList.IsNotNil() &&
        this->NumAllocators() == NumAllocators && Merker_D3D12_DevicePtr == Device &&
        Merker_NumAllocators == NumAllocators && Merker_cl_type == cl_type &&
        Merker_clpInitialStatePtr == clpInitialState && Merker_cqPriority == cqPriority &&
        Merker_cqFlags == cqFlags && Merker_cqNodeMask == cqNodeMask) {
      // A kept manager has to be ready for CommandList_Reset, which refuses a list that is still
      // recording. What was recorded so far is not executed.
      if (FRenderer_CommandList.ActiveCommandListState == clsRecord) CommandList_Close(nullptr);
      return S_FALSE;
    }
    Merker_D3D12_DevicePtr = Device;
    Merker_NumAllocators = NumAllocators;
    Merker_cl_type = cl_type;
    Merker_clpInitialStatePtr = clpInitialState;
    Merker_cqPriority = cqPriority;
    Merker_cqFlags = cqFlags;
    Merker_cqNodeMask = cqNodeMask;
    SetToNil();
    HRESULT hr = E_UNEXPECTED;
    if (NumAllocators > 0) {
      FRenderer_CommandAllocator.resize(size_t(NumAllocators));
      for (int32_t i = 0; i < NumAllocators; ++i)
        FRenderer_CommandAllocator[size_t(i)].Init(FDebugName + QStringLiteral("[%1]").arg(i), Device,
                                                   cl_type);
      FRenderer_CommandQueue.Init(FDebugName, Device, cl_type, cqPriority, cqFlags, cqNodeMask);
      // The list needs an allocator to begin with, so it comes after them and starts on number 0,
      // the one SetToNil has made active.
      FRenderer_CommandList.Init(FDebugName, Device, cqNodeMask, cl_type,
                                 FRenderer_CommandAllocator[0].CommandAllocator, clpInitialState);
      hr = S_OK;
    }
    return hr;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.Init(") + Name +
                QStringLiteral(") exception: ") + Msg(e));
    throw;
  }
}

void TQMT_D3D12_Renderer_CommandManager::SetToNil() {
  // The destructor calls this too, so exceptions are logged and stop here. There is no wait for
  // the GPU in this method; the destructors of the allocator and the queue wait for their own last
  // work.
  try {
    FActiveAllocatorIndex = 0;
    FRenderer_CommandList.SetToNil();
    for (auto& a : FRenderer_CommandAllocator) a.SetToNil();
    FRenderer_CommandAllocator.clear();
    FRenderer_CommandQueue.SetToNil();
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.SetToNil(") + FDebugName +
                QStringLiteral(") exception: ") + Msg(e));
  }
}

bool TQMT_D3D12_Renderer_CommandManager::IsNil() const {
  // A half-built manager is not nil: one live part is enough.
  if (FRenderer_CommandQueue.IsNotNil() || FRenderer_CommandList.IsNotNil()) return false;
  return std::all_of(FRenderer_CommandAllocator.begin(), FRenderer_CommandAllocator.end(),
                     [](const TQMT_D3D12_Renderer_CommandAllocator& a) { return a.IsNil(); });
}

ID3D12CommandAllocator* TQMT_D3D12_Renderer_CommandManager::CommandAllocator() const {
  // With no allocators even index 0 is out of range, so the result is null and CommandList_Reset
  // answers E_NOINTERFACE.
  if (FActiveAllocatorIndex < 0 || FActiveAllocatorIndex >= NumAllocators()) return nullptr;
  return FRenderer_CommandAllocator[size_t(FActiveAllocatorIndex)].CommandAllocator;
}

TQMT_D3D12_Renderer_CommandAllocator* TQMT_D3D12_Renderer_CommandManager::GetRenderer_CommandAllocator(
    int32_t Index) {
  if (Index < 0 || Index >= NumAllocators()) return nullptr;
  // Points into the manager's vector, so it becomes invalid with SetToNil or with an Init that
  // rebuilds.
  return &FRenderer_CommandAllocator[size_t(Index)];
}

// Waits for the GPU, recycles the allocator's pool and makes the allocator active for the next
// CommandList_Reset. The list must not be recording into this allocator at that moment, because
// the pool reset wipes its buffer.
HRESULT TQMT_D3D12_Renderer_CommandManager::CommandAllocator_Reset(int32_t Index) {
  if (Index < 0 || Index >= NumAllocators()) {
    FActiveAllocatorIndex = 0;
    return E_NOINTERFACE;
  }
  HRESULT hr = S_OK;
  try {
    // Signals a new fence value and waits for it. As the signal goes to the end of the queue, the
    // wait covers what this queue was given up to now, including work from other allocators.
    const HRESULT flush = CommandQueue_Flush_Allocator(Index, true);
    ID3D12CommandAllocator* a = FRenderer_CommandAllocator[size_t(Index)].CommandAllocator;
    if (flush == QMT_FENCE_WAIT_TIMEOUT) {
      // Its last work still runs: recycling the pool now would destroy it. The allocator keeps
      // its buffers; the next recording takes a fresh one.
      hr = flush;
    } else if (a) {
      hr = VkResultToHRESULT(
          DXCheckResult(a->Reset(), false, false,
                        QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandAllocator_Reset(") +
                            FDebugName + QStringLiteral(").Reset")));
    } else {
      hr = E_NOINTERFACE;
    }
    FActiveAllocatorIndex = Index;
  } catch (const std::exception& e) {
    if (!FAILED(hr)) hr = E_UNEXPECTED;
    RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandAllocator_Reset(") + FDebugName +
                QStringLiteral(") exception: ") + Msg(e));
  }
  return hr;
}

// With true it goes round the allocators: of 3, number 2 is followed by 0. Pass a real bool,
// because an integer picks the overload above: 1 means allocator number 1, while true means the
// next one.
HRESULT TQMT_D3D12_Renderer_CommandManager::CommandAllocator_Reset(bool SwitchToNext) {
  if (SwitchToNext) {
    ++FActiveAllocatorIndex;
    if (FActiveAllocatorIndex >= NumAllocators()) FActiveAllocatorIndex = 0;
  }
  return CommandAllocator_Reset(FActiveAllocatorIndex);
}

// Begins recording with the active allocator, which is not reset here; several recordings between
// two allocator resets each get their own buffer. S_FALSE means that the list was recording
// already and goes on with what it has.
HRESULT TQMT_D3D12_Renderer_CommandManager::CommandList_Reset(ID3D12PipelineState* pInitialState) {
  const QString head =
      QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_Reset(") + FDebugName + QLatin1Char(')');
  HRESULT hr = S_OK;
  try {
    if (FRenderer_CommandList.ActiveCommandListState == clsRecord) {
      RendererLog(head + QStringLiteral(" warning: Already recording"));
      return S_FALSE;
    }
    if (!FRenderer_CommandList.CommandList || !CommandAllocator()) return E_NOINTERFACE;
    FRenderer_CommandList.ActiveCommandListState = clsRecord;
    FRenderer_CommandList.ResetActiveRendertargets();
    hr = VkResultToHRESULT(DXCheckResult(
        FRenderer_CommandList.CommandList->Reset(CommandAllocator(), pInitialState), false, false, head));
    // A list that could not begin is not recording.
    if (FAILED(hr)) FRenderer_CommandList.ActiveCommandListState = clsClosed;
  } catch (const std::exception& e) {
    if (!FAILED(hr)) hr = E_UNEXPECTED;
    RendererLog(head + QStringLiteral(" exception: ") + Msg(e));
  }
  return hr;
}

// Closes the given list, or the manager's own for null. S_FALSE means it was not recording.
HRESULT TQMT_D3D12_Renderer_CommandManager::CommandList_Close(
    TQMT_D3D12_Renderer_CommandList* Renderer_CommandListToExecute) {
  TQMT_D3D12_Renderer_CommandList* list =
      Renderer_CommandListToExecute ? Renderer_CommandListToExecute : &FRenderer_CommandList;
  HRESULT hr = S_OK;
  try {
    if (list->ActiveCommandListState != clsRecord) {
      RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_Reset(") + FDebugName +
                  QStringLiteral(") warning: Already closed"));
      return S_FALSE;
    }
    // Set before Vulkan is asked, so after a failed close the list counts as closed and a new
    // CommandList_Reset is possible.
    list->ActiveCommandListState = clsClosed;
    if (!list->CommandList) return E_NOINTERFACE;
    const VkResult r = DXCheckResult(
        list->CommandList->Close(), false, false,
        FDebugName + QStringLiteral(".CommandList.Close(") + list->DebugName_CmdList + QLatin1Char(')'));
    hr = VkResultToHRESULT(r);
    if (hr == DXGI_ERROR_DEVICE_REMOVED)  // Vulkan gives no reason beyond the loss itself
      hr = DXCheckResult(hr, false, false, FDebugName + QStringLiteral(".GetDeviceRemovedReason: "));
  } catch (const std::exception& e) {
    if (!FAILED(hr)) hr = E_UNEXPECTED;
    RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_Close(") + FDebugName +
                QStringLiteral(") exception: ") + Msg(e));
  }
  return hr;
}

void TQMT_D3D12_Renderer_CommandManager::CommandList_ClearState() {
  // Vulkan command buffers carry no state to clear between draws; kept for the callers.
}

HRESULT TQMT_D3D12_Renderer_CommandManager::CommandList_BeginRecording() {
  // Covers the reset and not the recording that follows. Threads that share this manager have to
  // hold its lock themselves while they record.
  std::scoped_lock lock(*this);
  return CommandList_Reset(nullptr);
}

HRESULT TQMT_D3D12_Renderer_CommandManager::CommandList_EndRecordingAndExecute(
    bool WaitForExecution, bool WaitForExecutionGPU,
    TQMT_D3D12_Renderer_CommandManager* CommandManager_with_CommandListToExecute) {
  // Closes the list, submits it on this manager's queue and waits if asked. The list may come from
  // another manager, but queue and fence are this one's. A failed close or wait raises, while a
  // failed submission is logged and returned.
  std::unique_lock lock(*this);
  try {
    TQMT_D3D12_Renderer_CommandManager* source =
        CommandManager_with_CommandListToExecute ? CommandManager_with_CommandListToExecute : this;
    HRESULT hr = CommandList_Close(&source->FRenderer_CommandList);
    DXCheckResult(
        hr, false, true,
        QStringLiteral(
            "D3D12_Renderer_CommandManager.CommandList_EndRecordingAndExecute.CommandQueue_Close()"));
    // S_FALSE passes as well, so a list that was closed earlier is submitted as it stands.
    if (!FAILED(hr)) {
      if (!source->FRenderer_CommandList.CommandList || !CommandQueue()) {
        hr = E_NOINTERFACE;
      } else {
        hr = VkResultToHRESULT(CommandQueue()->ExecuteCommandList(source->FRenderer_CommandList.CommandList));
        if (WaitForExecutionGPU && !FAILED(hr)) {
          hr = CommandQueue_Wait_GPU();
          DXCheckResult(hr, false, true,
                        QStringLiteral("D3D12_Renderer_CommandManager.CommandList_EndRecordingAndExecute."
                                       "CommandQueue_Wait_GPU()"));
        }
        if (WaitForExecution && !FAILED(hr)) {
          // Read while the lock is held: once it is released, another thread may make a different
          // allocator active, and the wait has to use the index that was signalled.
          const int32_t index = FActiveAllocatorIndex;
          hr = CommandQueue_Signal_Allocator(index);
          // The CPU wait runs without this call's hold on the lock.
          lock.unlock();
          if (!FAILED(hr)) hr = CommandQueue_Wait_Allocator(index);
          DXCheckResult(
              hr, false, true,
              QStringLiteral(
                  "D3D12_Renderer_CommandManager.CommandList_EndRecordingAndExecute.CommandQueue_Flush()"));
        }
      }
    }
    if (FAILED(hr))
      RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_EndRecordingAndExecute(") +
                  FDebugName + QStringLiteral(") FAILED: ") + DXResultText(hr));
    return hr;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Renderer_CommandManager.CommandList_EndRecordingAndExecute(") +
                FDebugName + QStringLiteral(") exception: ") + Msg(e));
    throw;
  }
}

// Puts a signal of the allocator's fence at the end of the queue, with the next counter value. The
// lock spans counting and signalling, so values reach the queue in rising order, as a timeline
// semaphore needs. Callers here already hold the lock, so it must allow the same thread to take it
// again.
HRESULT TQMT_D3D12_Renderer_CommandManager::CommandQueue_Signal_Allocator(int32_t Index) {
  std::scoped_lock lock(*this);
  if (!CommandQueue() || Index < 0 || Index >= NumAllocators()) return E_UNEXPECTED;
  TQMT_D3D12_Renderer_CommandAllocator& a = FRenderer_CommandAllocator[size_t(Index)];
  if (!a.Fence) return E_UNEXPECTED;
  // fetch_add returns the old value, hence the + 1: a counter at 5 moves to 6, and 6 is signalled.
  const uint64_t value = std::atomic_ref<uint64_t>(a.FenceValue).fetch_add(1) + 1;
  const VkResult r = DXCheckResult(CommandQueue()->Signal(a.Fence, value), false, false,
                                   FDebugName + QStringLiteral(".CommandQueue_Signal.Signal(%1)").arg(Index));
  // Queue order: reaching this value means everything the allocator recorded before has run.
  if (r == VK_SUCCESS && a.CommandAllocator) {
    // Replaces the progress value noted by Submit. This signal was queued after that work, so the
    // allocator's destructor still waits long enough.
    a.CommandAllocator->LastFence = TQMT_ComPtr<ID3D12Fence>(a.Fence);
    a.CommandAllocator->LastFenceValue = value;
  }
  return VkResultToHRESULT(r);
}

// Makes the GPU wait and not the CPU: the queue's next submission starts after the work signalled
// here. A successful signal proves that index, queue and fence are there, and the lock held around
// both steps keeps them so.
HRESULT TQMT_D3D12_Renderer_CommandManager::CommandQueue_Wait_GPU_Allocator(int32_t Index) {
  std::scoped_lock lock(*this);
  const HRESULT hr = CommandQueue_Signal_Allocator(Index);
  if (FAILED(hr)) return hr;
  const TQMT_D3D12_Renderer_CommandAllocator& a = FRenderer_CommandAllocator[size_t(Index)];
  return VkResultToHRESULT(CommandQueue()->Wait(a.Fence, a.FenceValue));
}

HRESULT TQMT_D3D12_Renderer_CommandManager::CommandQueue_Wait_Allocator(int32_t Index) {
  return WaitForFence(Index, FenceWaitTimeOutMS);
}

bool TQMT_D3D12_Renderer_CommandManager::WaitForAllocator(int32_t Index, uint32_t TimeOutMS) {
  // Timeout, wrong index and failure all become false. A time of 0 asks without waiting.
  return WaitForFence(Index, TimeOutMS) == S_OK;
}

// Blocks the calling thread until the allocator's fence reaches the value signalled last, in
// slices so that a long wait shows up in the log. It signals nothing itself, so work submitted
// after that signal is not covered; CommandQueue_Flush_Allocator does both.
HRESULT TQMT_D3D12_Renderer_CommandManager::WaitForFence(int32_t Index, uint32_t TimeOutMS) {
  const QString head = FDebugName + QStringLiteral(".CommandQueue_Flush().CmdAllocator[%1]").arg(Index);
  HRESULT hr = S_OK;
  try {
    TQMT_ComPtr<ID3D12Fence> fence;
    uint64_t value = 0;
    {
      // Only the reading of the fence is under the lock: the wait itself must never block the
      // other users of this manager.
      std::scoped_lock lock(*this);
      if (Index < 0 || Index >= NumAllocators()) {
        Log(head + QStringLiteral(": Index out of range ;)"));
        return E_NOINTERFACE;
      }
      const TQMT_D3D12_Renderer_CommandAllocator& a = FRenderer_CommandAllocator[size_t(Index)];
      if (!a.Fence) return E_NOINTERFACE;
      // An own reference, since another thread may run SetToNil once the lock is released, and the
      // fence has to outlive the wait.
      fence = TQMT_ComPtr<ID3D12Fence>(a.Fence);
      value = a.FenceValue;
    }
    // Also the exit for an allocator without a signal, where 0 >= 0 holds, and for a fence that
    // cannot be read, whose value comes back as UINT64_MAX.
    if (fence->GetCompletedValue() >= value) return S_OK;
    // A slice of 0 would leave waited unchanged and the loop could run without reaching its limit.
    const uint32_t slice = std::max<uint32_t>(FenceWaitSliceMS, 1);
    uint32_t waited = 0;
    int slicesLogged = 0;
    for (;;) {
      // The last slice is cut to the time left: a limit of 12000 with slices of 5000 waits 5000,
      // 5000 and 2000. waited does not exceed TimeOutMS here, so the subtraction cannot wrap. A
      // limit of 0 gives one step of 0 and then the timeout.
      const uint32_t step = std::min(slice, TimeOutMS - waited);
      const VkResult r = fence->WaitFor(value, step);
      if (r == VK_SUCCESS) break;
      if (r != VK_TIMEOUT) return VkResultToHRESULT(r);  // logged by the fence
      waited += step;
      if (waited >= TimeOutMS) {
        Log(head + QStringLiteral(": TIMEOUT after %1 ms (GPU did not reach fence value %2)")
                       .arg(waited)
                       .arg(value));
        return QMT_FENCE_WAIT_TIMEOUT;
      }
      Log(head + QStringLiteral(": 5s++ ongoing... (ERROR? Continue waiting...)"));
      ++slicesLogged;
    }
    if (slicesLogged > 0) Log(head + QStringLiteral(": Now DONE ;)"));
  } catch (const std::exception& e) {
    if (!FAILED(hr)) hr = E_UNEXPECTED;
    Log(FDebugName + QStringLiteral("CommandQueue_Flush().CmdAllocator[%1] exception: ").arg(Index) + Msg(e));
  }
  return hr;
}

HRESULT TQMT_D3D12_Renderer_CommandManager::CommandQueue_Flush_Allocator(int32_t Index, bool Wait) {
  HRESULT hr = S_OK;
  try {
    {
      // Released before the wait so that others can use the manager meanwhile. It may be rebuilt
      // in that gap, which is why WaitForFence checks the index again. With Wait false just the
      // signal is queued, and WaitForAllocator can follow later.
      std::scoped_lock lock(*this);
      if (Index < 0 || Index >= NumAllocators()) return E_NOINTERFACE;
      hr = CommandQueue_Signal_Allocator(Index);
    }
    if (Wait && !FAILED(hr)) hr = CommandQueue_Wait_Allocator(Index);
  } catch (const std::exception& e) {
    if (!FAILED(hr)) hr = E_UNEXPECTED;
    Log(FDebugName + QStringLiteral("CommandQueue_Flush().CmdAllocator[%1] exception: ").arg(Index) + Msg(e));
  }
  return hr;
}

HRESULT TQMT_D3D12_Renderer_CommandManager::CommandQueue_Flush_All() {
  int32_t n = 0;
  {
    std::scoped_lock lock(*this);
    if (!FRenderer_CommandList.CommandList) return E_NOINTERFACE;
    // The count is a snapshot, and the lock is free between allocators. If the manager shrinks
    // meanwhile, the index check in CommandQueue_Flush_Allocator answers E_NOINTERFACE and nothing
    // is read past the end.
    n = NumAllocators();
  }
  HRESULT hr = S_OK;
  for (int32_t i = 0; i < n; ++i) hr = CommandQueue_Flush_Allocator(i, true);
  return hr;
}
