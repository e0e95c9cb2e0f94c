#pragma once
// One stream of GPU work: a command queue, a ring of command allocators each with its own fence,
// and one command list, behind one recursive lock; plus the command-list record every drawing
// routine receives.
// Vulkan backend: a queue is a VkQueue, an allocator a VkCommandPool with one VkCommandBuffer,
// a fence a timeline semaphore, the command list records into the active allocator's buffer.

#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <mutex>
#include <vector>

enum D3D12_COMMAND_LIST_TYPE : int32_t {
  D3D12_COMMAND_LIST_TYPE_DIRECT = 0,
  D3D12_COMMAND_LIST_TYPE_BUNDLE = 1,
  D3D12_COMMAND_LIST_TYPE_COMPUTE = 2,
  D3D12_COMMAND_LIST_TYPE_COPY = 3,
  D3D12_COMMAND_LIST_TYPE_VIDEO_DECODE = 4,
  D3D12_COMMAND_LIST_TYPE_VIDEO_PROCESS = 5,
  D3D12_COMMAND_LIST_TYPE_VIDEO_ENCODE = 6,
};
constexpr int32_t D3D12_COMMAND_QUEUE_PRIORITY_NORMAL = 0;
constexpr int32_t D3D12_COMMAND_QUEUE_PRIORITY_HIGH = 100;
constexpr int32_t D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME = 10000;
using D3D12_COMMAND_QUEUE_FLAGS = uint32_t;

struct D3D12_COMMAND_QUEUE_DESC {
  D3D12_COMMAND_LIST_TYPE Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  int32_t Priority = 0;
  D3D12_COMMAND_QUEUE_FLAGS Flags = 0;
  uint32_t NodeMask = 0;
};
struct D3D12_VIEWPORT {
  float TopLeftX = 0, TopLeftY = 0, Width = 0, Height = 0, MinDepth = 0, MaxDepth = 0;
};
using D3D12_RECT = RECT;

constexpr uint32_t INFINITE = 0xFFFFFFFF;

// The shader effects' pipeline state object (defined with the render states).
struct ID3D12PipelineState;
struct ID3D12GraphicsCommandList;
struct ID3D12RootSignature;

// Stands in for ID3D12Fence: a timeline semaphore.
struct ID3D12Fence : TQMT_D3D12_VkObject {
  ID3D12Fence(VkDevice Device, VkSemaphore Semaphore) : Device(Device), Semaphore(Semaphore) {}
  // The value the GPU (or the host) has reached; UINT64_MAX when the device is lost.
  uint64_t GetCompletedValue() const;
  // Host-side signal (what a queue signal does once the GPU gets there).
  VkResult Signal(uint64_t Value);
  // VK_SUCCESS once Value is reached, VK_TIMEOUT after TimeOutMS, or a device error.
  VkResult WaitFor(uint64_t Value, uint32_t TimeOutMS) const;

  const VkDevice Device;
  const VkSemaphore Semaphore;
  QString Name;

 private:
  ~ID3D12Fence() override;
};
HRESULT CreateFence(ID3D12Device* Device, uint64_t InitialValue, ID3D12Fence** ppFence);

// Stands in for ID3D12CommandAllocator: a command pool. Like Direct3D 12's allocator it keeps
// everything recorded into it until Reset: each recording takes a buffer of its own, so a list
// reset onto an allocator whose work is still in flight never touches that work.
struct ID3D12CommandAllocator : TQMT_D3D12_VkObject {
  // Recycles every buffer; the caller has made sure the GPU is done with them.
  VkResult Reset();
  // The next unused buffer (allocated when needed); VK_NULL_HANDLE when allocation fails.
  VkCommandBuffer NextBuffer();
  // A descriptor set of Layout for a table bound while recording into this allocator (Sizes:
  // what one set takes). It lives until Reset; a full pool is followed by a larger one, and the
  // pools are kept for the next recordings. VK_NULL_HANDLE when none can be made.
  VkDescriptorSet AllocateDescriptorSet(VkDescriptorSetLayout Layout, const std::vector<VkDescriptorPoolSize>& Sizes);

  VkDevice Device = VK_NULL_HANDLE;
  VkCommandPool Pool = VK_NULL_HANDLE;
  std::vector<VkCommandBuffer> Buffers;
  uint32_t BuffersUsed = 0;  // since the last Reset
  // A pool with what is left of it since the last Reset (counted here: drivers need not
  // refuse a set beyond a pool's size).
  struct TDescriptorPool {
    VkDescriptorPool Pool = VK_NULL_HANDLE;
    uint32_t Sets = 0, SetsLeft = 0;
    std::vector<VkDescriptorPoolSize> Sizes, Left;
  };
  std::vector<TDescriptorPool> DescriptorPools;
  size_t DescriptorPool_Current = 0;  // sets come from this pool on (since the last Reset)
  D3D12_COMMAND_LIST_TYPE Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  // The last submission of Buffer, so the pool is not destroyed under the GPU's feet.
  TQMT_ComPtr<ID3D12Fence> LastFence;
  uint64_t LastFenceValue = 0;
  QString Name;

 private:
  friend HRESULT CreateCommandAllocator(ID3D12Device*, D3D12_COMMAND_LIST_TYPE, ID3D12CommandAllocator**);
  ID3D12CommandAllocator() = default;
  // Waits (bounded) for the last submission before it destroys the pool.
  ~ID3D12CommandAllocator() override;
};
// E_NOINTERFACE for the video types: this backend has no video queues.
HRESULT CreateCommandAllocator(ID3D12Device* Device, D3D12_COMMAND_LIST_TYPE Type,
                               ID3D12CommandAllocator** ppAllocator);

// Stands in for ID3D12CommandQueue.
struct ID3D12CommandQueue : TQMT_D3D12_VkObject {
  // Submits the list's buffer; waits queued by Wait go into the same batch.
  VkResult ExecuteCommandList(ID3D12GraphicsCommandList* List);
  // Signals Fence with Value once everything submitted before has finished.
  VkResult Signal(ID3D12Fence* Fence, uint64_t Value);
  // A GPU-side wait: the next submission on this queue waits for Value. The CPU does not block.
  VkResult Wait(ID3D12Fence* Fence, uint64_t Value);

  ID3D12Device* Device = nullptr;
  VkQueue Queue = VK_NULL_HANDLE;
  uint32_t QueueFamily = UINT32_MAX;
  D3D12_COMMAND_QUEUE_DESC Desc;
  QString Name;

 private:
  friend HRESULT CreateCommandQueue(ID3D12Device*, const D3D12_COMMAND_QUEUE_DESC*, ID3D12CommandQueue**);
  ID3D12CommandQueue() = default;
  ~ID3D12CommandQueue() override;
  VkResult Submit(VkCommandBuffer Buffer, ID3D12Fence* SignalFence, uint64_t SignalValue,
                  ID3D12CommandAllocator* Executed = nullptr);
  // Reached by every submission in turn, so an allocator knows when its buffers are free.
  TQMT_ComPtr<ID3D12Fence> FProgress;
  uint64_t FProgressValue = 0;  // under FWaitLock
  // An empty recorded buffer that carries the signal-only submissions (CPU drivers mishandle
  // batches without any buffer).
  VkCommandPool FNoOpPool = VK_NULL_HANDLE;
  VkCommandBuffer FNoOp = VK_NULL_HANDLE;
  std::mutex FWaitLock;
  std::vector<std::pair<TQMT_ComPtr<ID3D12Fence>, uint64_t>> FPendingWaits;
};
// Queue priorities are fixed at Vulkan device creation; the requested one is only kept in Desc.
HRESULT CreateCommandQueue(ID3D12Device* Device, const D3D12_COMMAND_QUEUE_DESC* pDesc,
                           ID3D12CommandQueue** ppQueue);

// Stands in for ID3D12GraphicsCommandList6: records into the buffer of the allocator it was
// last reset onto.
struct ID3D12GraphicsCommandList : TQMT_D3D12_VkObject {
  VkResult Reset(ID3D12CommandAllocator* Allocator, ID3D12PipelineState* InitialState);
  VkResult Close();
  bool Recording() const { return FRecording; }
  VkCommandBuffer Buffer() const { return FBuffer; }
  ID3D12CommandAllocator* Allocator() const { return FAllocator.get(); }

  void ResourceBarrier(const VkImageMemoryBarrier2* ImageBarrier,
                       const VkBufferMemoryBarrier2* BufferBarrier);
  // Direct3D 12 conventions: y runs down the target (the Vulkan viewport is flipped).
  void RSSetViewport(const D3D12_VIEWPORT& Viewport);
  void RSSetScissorRect(const D3D12_RECT& Rect);
  void OMSetBlendFactor(const float Factor[4]);
  // D3D_PRIMITIVE_TOPOLOGY: 1 points, 2 lines, 3 line strip, 4 triangles, 5 triangle strip.
  void IASetPrimitiveTopology(uint32_t Topology);
  void IASetVertexBuffer(VkBuffer Buffer);
  void SetGraphicsRootSignature(ID3D12RootSignature* RootSignature) {
    FGraphicsRootSignature = RootSignature;
  }
  ID3D12RootSignature* GraphicsRootSignature() const { return FGraphicsRootSignature; }
  // Binds a pipeline unless it is the one bound last at its bind point in this recording; a
  // bind made around it (vkCmdBindPipeline on Buffer()) is not seen here.
  void BindPipeline(VkPipelineBindPoint Point, VkPipeline Pipeline) {
    VkPipeline& last = Point == VK_PIPELINE_BIND_POINT_COMPUTE ? FBoundCompute : FBoundGraphics;
    if (last == Pipeline) return;
    last = Pipeline;
    vkCmdBindPipeline(FBuffer, Point, Pipeline);
  }

  // Render targets are bound as Direct3D 12 binds them. The Vulkan rendering into them is begun
  // by the first draw and ended by the first command that Vulkan allows only outside a
  // rendering (barriers, clears, copies, dispatches, Close), so the targets are loaded and
  // stored around every such break.
  struct TAttachment {
    VkImageView View = VK_NULL_HANDLE;  // none: the slot is bound to nothing
    uint32_t Width = 0, Height = 0;
    VkImageAspectFlags Aspects = 0;  // depth-stencil only
    VkImage Image = VK_NULL_HANDLE;  // level 0 of it is the view's
  };
  void OMSetRenderTargets(uint32_t NumViews, const TAttachment* Colors, const TAttachment* DepthStencil);
  // OMSetRenderTargets calls since the list was created.
  uint32_t RenderTargetBindings() const { return FBindings; }
  // Whether level 0 of Image is a bound colour or depth target.
  bool IsBoundTarget(VkImage Image) const;
  void DrawInstanced(uint32_t VertexCount, uint32_t InstanceCount, uint32_t StartVertex,
                     uint32_t StartInstance);
  // The buffer for commands that run outside a rendering; ends the open one.
  VkCommandBuffer TransferBuffer();
  // The buffer for a draw, inside a rendering into the bound targets (none bound: as it stands).
  VkCommandBuffer DrawBuffer();
  bool InsideRendering() const { return FRenderingOpen; }

  // Clears an image view through a short rendering of its own; a whole clear of the one bound
  // colour target waits instead and becomes the next draw's load (one rendering, not two).
  void ClearRenderTargetView(VkImageView View, uint32_t Width, uint32_t Height, const float ColorRGBA[4],
                             const D3D12_RECT* pRect);
  void ClearDepthStencilView(VkImageView View, VkImageAspectFlags Aspects, uint32_t Width, uint32_t Height,
                             float Depth, uint8_t Stencil, const D3D12_RECT* pRect);

  ID3D12Device* Device = nullptr;
  D3D12_COMMAND_LIST_TYPE Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  QString Name;

 private:
  friend HRESULT CreateCommandList(ID3D12Device*, uint32_t, D3D12_COMMAND_LIST_TYPE, ID3D12CommandAllocator*,
                                   ID3D12PipelineState*, ID3D12GraphicsCommandList**);
  ID3D12GraphicsCommandList() = default;
  ~ID3D12GraphicsCommandList() override = default;
  void EndRendering();
  void ClearThroughOwnRendering(VkImageView View, uint32_t Width, uint32_t Height, const float ColorRGBA[4],
                                const D3D12_RECT* pRect);
  TQMT_ComPtr<ID3D12CommandAllocator> FAllocator;
  VkCommandBuffer FBuffer = VK_NULL_HANDLE;
  bool FRecording = false;
  bool FRenderingOpen = false;
  // A clear of FColors[0] not yet recorded.
  bool FPendingClear = false;
  float FPendingClearColor[4] = {};
  std::vector<TAttachment> FColors;
  TAttachment FDepthStencil;
  uint32_t FBindings = 0;
  ID3D12RootSignature* FGraphicsRootSignature = nullptr;
  VkPipeline FBoundGraphics = VK_NULL_HANDLE, FBoundCompute = VK_NULL_HANDLE;
};
using ID3D12GraphicsCommandList6 = ID3D12GraphicsCommandList;
// The video decode list: none on this backend.
struct ID3D12VideoDecodeCommandList2;
// Created recording, like Direct3D 12's.
HRESULT CreateCommandList(ID3D12Device* Device, uint32_t NodeMask, D3D12_COMMAND_LIST_TYPE Type,
                          ID3D12CommandAllocator* Allocator, ID3D12PipelineState* InitialState,
                          ID3D12GraphicsCommandList** ppList);

class TQMT_Renderer_Surface;
class TQMT_Renderer_DepthStencilSurface;

// Vulkan backend: a command pool with a timeline semaphore as its fence.
struct TQMT_D3D12_Renderer_CommandAllocator {
  ID3D12CommandAllocator* CommandAllocator = nullptr;  // one reference held
  ID3D12Fence* Fence = nullptr;                        // one reference held
  // The CPU waits on the timeline semaphore itself; true while the record is initialised.
  bool FenceEvent = false;
  uint64_t FenceValue = 0;  // raised by an atomic add before each signal
  QString DebugName;
  QString DebugName_Fence;
  QString DebugName_CmdAllocator;

  void Prepare();
  // Raises EDirectX when a creation fails.
  HRESULT Init(const QString& _DebugName, ID3D12Device* D3D12_Device,
               D3D12_COMMAND_LIST_TYPE COMMAND_LIST_TYPE);
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const { return !CommandAllocator && !Fence; }
  bool IsNotNil() const { return !IsNil(); }
};

// Vulkan backend: queue 0 of the family that serves the list type.
struct TQMT_D3D12_Renderer_CommandQueue {
  ID3D12CommandQueue* CommandQueue = nullptr;  // one reference held
  D3D12_COMMAND_QUEUE_DESC CommandQueueDesc;
  QString DebugName;
  QString DebugName_CmdQueue;

  void Prepare();
  HRESULT Init(const QString& Name, ID3D12Device* Device, D3D12_COMMAND_LIST_TYPE Type, int32_t Priority,
               D3D12_COMMAND_QUEUE_FLAGS Flags, uint32_t NodeMask);
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const { return !CommandQueue; }
  bool IsNotNil() const { return !IsNil(); }
};

enum TCommandList_State : int32_t { clsClosed = 0, clsRecord = 1 };

// Vulkan backend: records into a VkCommandBuffer of the active allocator.
struct TQMT_D3D12_Renderer_CommandList {
  ID3D12GraphicsCommandList6* CommandList = nullptr;  // one reference held
  D3D12_COMMAND_LIST_TYPE CL_Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  int32_t RendertargetsBound = 0;
  // Filled by the code that binds render targets.
  TQMT_Renderer_Surface* ActiveRenderTargets[9] = {};
  TQMT_Renderer_DepthStencilSurface* ActiveDepthStencilSurface = nullptr;
  const D3D12_VIEWPORT* ActiveViewport12 = nullptr;
  D3D12_VIEWPORT LastSetViewport12;
  TCommandList_State ActiveCommandListState = clsClosed;
  QString DebugName;
  QString DebugName_CmdList;

  void Prepare();
  HRESULT Init(const QString& _DebugName, ID3D12Device* D3D12_Device, uint32_t clnodeMask,
               D3D12_COMMAND_LIST_TYPE _cl_type, ID3D12CommandAllocator* clpCommandAllocator,
               ID3D12PipelineState* clpInitialState);
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const { return !CommandList; }
  bool IsNotNil() const { return !IsNil(); }
  void ResetActiveRendertargets();
  // Records one transition from the wrapper's tracked state; StateBefore, the flag and the two
  // integers are accepted and not used. E_NOINTERFACE when nothing was recorded.
  HRESULT ResourceBarrier(TQMT_Renderer_D3D12_Resource* Resource, D3D12_RESOURCE_STATES StateBefore,
                          D3D12_RESOURCE_STATES StateAfter, uint32_t Flags = 0, int32_t Unused1 = 0,
                          int32_t Unused2 = 0);
  HRESULT ResourceBarrier(const IQMT_Renderer_D3D12_ResourcePtr& Resource, D3D12_RESOURCE_STATES StateBefore,
                          D3D12_RESOURCE_STATES StateAfter) {
    return ResourceBarrier(Resource ? Resource->AsObject() : nullptr, StateBefore, StateAfter);
  }
  void ClearRendertargetSurface(TQMT_Renderer_Surface* RenderTarget, const TD3DColorValue& ColorRGBA,
                                const D3D12_RECT* pRect);
  void ClearDepthStencilSurface(TQMT_Renderer_DepthStencilSurface* DSSurface, float ColorDepth,
                                const D3D12_RECT* pRect);
  // Viewport12 must outlive its use as ActiveViewport12.
  void SetViewport12(const D3D12_VIEWPORT& Viewport12);
  void GetViewport12(D3D12_VIEWPORT& Viewport12) const;
  ID3D12VideoDecodeCommandList2* CommandListVideoDecode() const { return nullptr; }
};

// Fence waits give up after FenceWaitTimeOutMS with this result and a log line.
constexpr HRESULT QMT_FENCE_WAIT_TIMEOUT = VFW_E_TIMEOUT;

// Vulkan backend: one VkQueue, a ring of command pools with timeline fences, one command list.
class TQMT_D3D12_Renderer_CommandManager : public std::recursive_timed_mutex {
 public:
  TQMT_D3D12_Renderer_CommandManager();
  ~TQMT_D3D12_Renderer_CommandManager();
  TQMT_D3D12_Renderer_CommandManager(const TQMT_D3D12_Renderer_CommandManager&) = delete;
  TQMT_D3D12_Renderer_CommandManager& operator=(const TQMT_D3D12_Renderer_CommandManager&) = delete;

  // 0: one try; INFINITE: without limit; any other value: up to that many ms. True when held.
  bool Lock(uint32_t WaitingTime = INFINITE);
  void Unlock() { unlock(); }

  // Raises (EDirectX) when a record cannot be created.
  HRESULT Init(const QString& Name, ID3D12Device* Device, int32_t NumAllocators,
               D3D12_COMMAND_LIST_TYPE cl_type, ID3D12PipelineState* clpInitialState, int32_t cqPriority,
               D3D12_COMMAND_QUEUE_FLAGS cqFlags, uint32_t cqNodeMask);
  bool NeedsInit(int32_t NumAllocators) const { return IsNil() || NumAllocators != this->NumAllocators(); }
  void SetToNil();
  bool IsNil() const;
  bool IsNotNil() const { return !IsNil(); }

  HRESULT CommandAllocator_Reset(int32_t Index);
  HRESULT CommandAllocator_Reset(bool SwitchToNext);
  // Callers hold the lock.
  HRESULT CommandList_Reset(ID3D12PipelineState* pInitialState);
  HRESULT CommandList_Close(TQMT_D3D12_Renderer_CommandList* Renderer_CommandListToExecute);
  void CommandList_ClearState();
  HRESULT CommandList_BeginRecording();
  // Raises (EDirectX) when closing, executing or waiting fails.
  HRESULT CommandList_EndRecordingAndExecute(
      bool WaitForExecution, bool WaitForExecutionGPU = false,
      TQMT_D3D12_Renderer_CommandManager* CommandManager_with_CommandListToExecute = nullptr);
  HRESULT CommandQueue_Signal() { return CommandQueue_Signal_Allocator(FActiveAllocatorIndex); }
  HRESULT CommandQueue_Wait() { return CommandQueue_Wait_Allocator(FActiveAllocatorIndex); }
  HRESULT CommandQueue_Wait_GPU() { return CommandQueue_Wait_GPU_Allocator(FActiveAllocatorIndex); }
  HRESULT CommandQueue_Flush(bool WaitForExecution) {
    return CommandQueue_Flush_Allocator(FActiveAllocatorIndex, WaitForExecution);
  }
  HRESULT CommandQueue_Flush_All();
  TQMT_D3D12_Renderer_CommandAllocator* GetRenderer_CommandAllocator(int32_t Index);

  HRESULT CommandQueue_Signal_Allocator(int32_t Index);
  // Waits on the CPU until the GPU has reached the allocator's fence value: in slices of
  // FenceWaitSliceMS with a line after each, at most FenceWaitTimeOutMS in all. The manager's
  // lock is taken only to read the fence, never held by the wait itself.
  HRESULT CommandQueue_Wait_Allocator(int32_t Index);
  HRESULT CommandQueue_Wait_GPU_Allocator(int32_t Index);
  HRESULT CommandQueue_Flush_Allocator(int32_t Index, bool Wait);
  // The same wait with its own time-out: false when it ran out (or nothing could be waited on).
  bool WaitForAllocator(int32_t Index, uint32_t TimeOutMS);

  const QString& DebugName() const { return FDebugName; }
  int32_t NumAllocators() const { return int32_t(FRenderer_CommandAllocator.size()); }
  int32_t ActiveAllocatorIndex() const { return FActiveAllocatorIndex; }
  ID3D12CommandAllocator* CommandAllocator() const;
  TQMT_D3D12_Renderer_CommandQueue& Renderer_CommandQueue() { return FRenderer_CommandQueue; }
  ID3D12CommandQueue* CommandQueue() const { return FRenderer_CommandQueue.CommandQueue; }
  TQMT_D3D12_Renderer_CommandList& Renderer_CommandList() { return FRenderer_CommandList; }
  ID3D12GraphicsCommandList6* CommandList() const { return FRenderer_CommandList.CommandList; }

  // Overall limit and log slice of one fence wait (ms).
  uint32_t FenceWaitTimeOutMS = 20000;
  uint32_t FenceWaitSliceMS = 5000;

  std::vector<TQMT_D3D12_Renderer_CommandAllocator> FRenderer_CommandAllocator;
  TQMT_D3D12_Renderer_CommandQueue FRenderer_CommandQueue;
  TQMT_D3D12_Renderer_CommandList FRenderer_CommandList;
  ID3D12Device* Merker_D3D12_DevicePtr = nullptr;
  int32_t Merker_NumAllocators = 0;
  D3D12_COMMAND_LIST_TYPE Merker_cl_type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  ID3D12PipelineState* Merker_clpInitialStatePtr = nullptr;
  int32_t Merker_cqPriority = 0;
  D3D12_COMMAND_QUEUE_FLAGS Merker_cqFlags = 0;
  uint32_t Merker_cqNodeMask = 0;
  int32_t FActiveAllocatorIndex = 0;
  QString FDebugName;

 private:
  HRESULT WaitForFence(int32_t Index, uint32_t TimeOutMS);
};
