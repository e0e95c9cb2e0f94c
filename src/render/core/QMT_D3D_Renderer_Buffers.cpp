// Vertex and index buffer creation and upload through a persistent upload heap.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <algorithm>

using namespace QMT_D3D12;

// Records the copy from the upload heap into the GPU buffer, between a barrier to COPY_DEST and
// one to EndState. New Data goes through the heap first; without Data, CopyHeap replays what the
// heap already holds; with neither, no command is recorded. Buffer must already have its GPU
// buffer and an upload heap of at least Size bytes, which both create methods see to before
// calling. Result is the caller's code from the creation steps and comes back unchanged when
// WaitFor is false and the copy is complete.
HRESULT TQMT_D3D_Renderer::D3D12_UploadBufferData(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                  TQMT_Renderer_D3D12_Resource* Buffer, const void* Data,
                                                  int32_t Size, bool CopyHeap, D3D12_RESOURCE_STATES EndState,
                                                  bool WaitFor, HRESULT Result,
                                                  const QString& ShortCopyText) {
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
  if (!m) return E_NOINTERFACE;
  // Held until the method returns, so no other thread that takes the same lock can slip commands
  // in between the two barriers or between begin and execute.
  std::scoped_lock lock(*m);
  // With WaitFor the method opens and ends the recording itself. Without it the commands just join
  // the manager's current list, so the caller must have that list recording and must execute it
  // later.
  if (WaitFor) {
    const HRESULT begin = D3D12_CommandManager_EnterBeginRecording(m, false);
    if (FAILED(begin)) return begin;
  }
  HRESULT copyResult = S_OK;
  try {
    TQMT_D3D12_Renderer_CommandList* list = &m->Renderer_CommandList();
    if (Data || CopyHeap) {
      // The state before the copy is read from the buffer rather than assumed: a new buffer that
      // gets Data starts in COMMON, while a reused one may be in another state.
      D3D12_ResourceBarrier(list, Buffer, Buffer->GPUResource_State, D3D12_RESOURCE_STATE_COPY_DEST);
      if (Data) {
        // Only the caller's pointer is stored, not a copy of the bytes, so pData is good no longer
        // than the caller's data. A buffer is a single row, which is why row pitch and slice pitch
        // both equal Size.
        Buffer->GPUResource_Data.pData = const_cast<void*>(Data);
        Buffer->GPUResource_Data.RowPitch = Buffer->GPUResource_Data.SlicePitch = Size;
        const uint64_t copied =
            UpdateSubresources(m, Buffer, Buffer->UploadHeap, 0, 1, Data, uint64_t(Size), uint64_t(Size));
        // With Size 1000 and 0 bytes copied, the text's %1 becomes 1000 and %2 becomes 0. The
        // failure is kept in copyResult instead of being returned here, because the closing
        // barrier and the end step still have to follow.
        if (copied < uint64_t(Size)) {
          copyResult = E_UNEXPECTED;
          DXCheckResult(copyResult, false, false, ShortCopyText.arg(Size).arg(copied));
        }
      } else {
        // Source and destination offsets are both 0, so the first Size bytes of the heap land at
        // the start of the buffer.
        VkBufferCopy c{0, 0, uint64_t(Size)};
        vkCmdCopyBuffer(m->CommandList()->TransferBuffer(), Buffer->UploadHeap->Buffer,
                        Buffer->GPUResource->Buffer, 1, &c);
      }
      D3D12_ResourceBarrier(list, Buffer, D3D12_RESOURCE_STATE_COPY_DEST, EndState);
    }
  } catch (...) {
    // An exception must not leave the recording open that this call began. The result of the end
    // step is dropped here, as the exception carries the error.
    if (WaitFor) D3D12_CommandManager_EndExecuteAndLeave(m);
    throw;
  }
  // The end step's result replaces the one passed in, so the S_FALSE for a reused upload heap
  // reaches the caller only when WaitFor is false.
  if (WaitFor) Result = D3D12_CommandManager_EndExecuteAndLeave(m);
  // A short copy stays a failure even when the end step succeeds.
  if (FAILED(copyResult)) Result = copyResult;
  return Result;
}

// Works in stages: reuse or create the GPU buffer, refresh the vertex view and optional
// descriptors if the size changed, make sure there is an upload heap, then hand over to
// D3D12_UploadBufferData. Data may be null: a new buffer then stays unfilled, while an existing
// one is filled again from its upload heap.
HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_VertexBuffer(
    const QString& DebugName, TQMT_Renderer_VertexBuffer& VertexBuffer, int32_t VertexDataSize,
    int32_t VertexDataStride, const void* Data, D3D12_RESOURCE_STATES EndState,
    TQMT_D3D12_Renderer_CommandManager* CommandManager, bool AllowUnorderedAccess,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap, bool AsStructuredBuffer, bool WaitFor,
    int32_t MinimumCapacity) {
  // Both values must be at least 1: the element count below divides by the stride, and the size is
  // cast to unsigned.
  if (VertexDataSize < 1 || VertexDataStride < 1)
    DXCheckResult(E_INVALIDARG, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + VertexBuffer.DebugName +
                      QStringLiteral("): Invalid VertexDataSize or -Stride (Size: %1 + Stride: %2)")
                          .arg(VertexDataSize)
                          .arg(VertexDataStride));
  if (!FD3D12_Device) return E_NOINTERFACE;
  TQMT_D3D12_VkDevice& dev = *FD3D12_Device;
  // Spare room lets a buffer grow without being replaced. With 4000 bytes of data and a minimum of
  // 16000, 16000 are allocated while the view covers 4000; a later call with 10000 still fits.
  const int32_t capacity = std::max(VertexDataSize, MinimumCapacity);
  CheckInit_D3D12_Resource(VertexBuffer.VertexBuffer12);
  TQMT_Renderer_D3D12_Resource* w = VertexBuffer.Resource();
  // Names are set only while empty. D3D12_Update_VertexBuffer passes the stored name back in, and
  // without this test it would gain another prefix with each update.
  if (VertexBuffer.DebugName.isEmpty()) VertexBuffer.DebugName = QStringLiteral("VB[ALL].") + DebugName;
  if (w->DebugName_CPU.isEmpty()) w->DebugName_CPU = QStringLiteral("VB[CPU].") + DebugName;
  if (w->DebugName_GPU.isEmpty()) w->DebugName_GPU = QStringLiteral("VB[GPU].") + DebugName;
  // Taken before the buffer can be replaced below. It ends up as CopyHeap, and stays true only if
  // the upload heap was there as well.
  bool existedOnEntry = w->GPUResource != nullptr;
  const uint32_t flags = AllowUnorderedAccess ? uint32_t(D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) : 0;
  HRESULT hr = S_OK;
  // Reuse needs exactly the same flags and enough room. A smaller request keeps the larger buffer;
  // a change of AllowUnorderedAccess makes a new one.
  if (!(w->GPUResource && w->GPUResource_Desc.Flags == flags && w->GPUResource_Size >= capacity)) {
    w->SetToNil(false);
    // With Data the upload moves the buffer on from COMMON to EndState. Without Data a first call
    // records no barrier, so the buffer has to be created in EndState directly.
    w->GPUResource_State = Data ? D3D12_RESOURCE_STATE_COMMON : EndState;
    hr = dev.CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                     D3D12_BufferResourceDesc(uint64_t(capacity), flags),
                                     w->GPUResource_State, nullptr, &w->GPUResource);
    DXCheckResult(hr, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + VertexBuffer.DebugName +
                      QStringLiteral(").CreateCommittedResource(Default)"));
    w->GPUResource->Name = w->DebugName_GPU;
    w->GPUResource_Size = capacity;
    // The reuse test above and D3D12_Update_VertexBuffer both read GPUResource_Desc.Flags, so the
    // description has to follow the new buffer.
    w->GPUResource_GetDesc();
    VertexBuffer.VertexBufferView12.BufferLocation = w->GPUResource->GetGPUVirtualAddress();
    // Zero can never equal a valid size, so the block below must run. Otherwise a new buffer of
    // the same data size would keep descriptors made for the old one.
    VertexBuffer.VertexBufferView12.SizeInBytes = 0;
  }
  if (VertexBuffer.VertexBufferView12.SizeInBytes != uint32_t(VertexDataSize)) {
    VertexBuffer.VertexBufferView12.SizeInBytes = uint32_t(VertexDataSize);
    VertexBuffer.VertexBufferView12.StrideInBytes = uint32_t(VertexDataStride);
    // Whole elements only: 4096 bytes at stride 32 give 128, and 100 bytes give 3.
    VertexBuffer.nElements = VertexDataSize / VertexDataStride;
    if (DescriptorHeap) {
      D3D12_SHADER_RESOURCE_VIEW_DESC& sv = VertexBuffer.SRVData.SRViewDesc12;
      // The description lives in the buffer record between calls, so it is cleared first; a raw
      // format or flag from an earlier call must not linger in a structured view.
      sv = {};
      sv.ViewDimension = kSRV_Buffer;
      sv.Shader4ComponentMapping = kDefaultComponentMapping;
      sv.FirstElement = 0;
      sv.NumElements = uint32_t(VertexBuffer.nElements);
      if (AsStructuredBuffer) {
        sv.StructureByteStride = uint32_t(VertexDataStride);
        RendererLogMessage(QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + w->DebugName_GPU +
                               QStringLiteral(").SRV as StructuredBuffer(") + DescriptorHeap->FDebugName +
                               QStringLiteral("), Stride: %1 Elements: %2")
                                   .arg(VertexDataStride)
                                   .arg(VertexBuffer.nElements),
                           true, false, QString());
      } else {
        sv.Format = kFmt_R32_Typeless;
        sv.Flags = kBufferView_Raw;
      }
      // Without a descriptor handle the call ends before the upload, so the buffer has not
      // received Data when E_POINTER comes back.
      if (!DescriptorHeap->CheckSetDescriptorHandle_SRV(VertexBuffer.SRVData, true)) {
        RendererLogMessage(QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + w->DebugName_GPU +
                               QStringLiteral(").CheckSetDescriptorHandle_SRV(") +
                               DescriptorHeap->FDebugName + QStringLiteral(") error: failed"),
                           true, false, QString());
        return E_POINTER;
      }
      dev.CreateShaderResourceView(w->GPUResource, &sv, VertexBuffer.SRVData.SRVDescriptorHandle12);
      VertexBuffer.SRVData.IsSet = true;
      // The unordered access view needs a buffer created with the matching flag, which the reuse
      // test has ensured by now.
      if (AllowUnorderedAccess) {
        D3D12_UNORDERED_ACCESS_VIEW_DESC& uv = VertexBuffer.UAVData.UAViewDesc12;
        uv = {};
        uv.ViewDimension = kUAV_Buffer;
        uv.FirstElement = 0;
        uv.NumElements = uint32_t(VertexBuffer.nElements);
        if (AsStructuredBuffer) {
          uv.StructureByteStride = uint32_t(VertexDataStride);
        } else {
          uv.Format = kFmt_R32_Typeless;
          uv.Flags = kBufferView_Raw;
        }
        if (!DescriptorHeap->CheckSetDescriptorHandle_UAV(VertexBuffer.UAVData, true)) {
          RendererLogMessage(QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + w->DebugName_GPU +
                                 QStringLiteral(").CheckSetDescriptorHandle_UAV(") +
                                 DescriptorHeap->FDebugName + QStringLiteral(") error: failed"),
                             true, false, QString());
          return E_POINTER;
        }
        dev.CreateUnorderedAccessView(w->GPUResource, &uv, VertexBuffer.UAVData.UAVDescriptorHandle12);
        VertexBuffer.UAVData.IsSet = true;
      }
    }
  }
  if (w->UploadHeap) {
    // S_FALSE is a success code, so FAILED() does not trip on it; it tells a reused heap from a
    // newly made one.
    hr = S_FALSE;
  } else {
    // Sized to the whole buffer, not just to this call's data, so that later uploads into the
    // spare capacity fit the same heap.
    hr = dev.CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_UPLOAD), 0,
                                     D3D12_BufferResourceDesc(uint64_t(w->GPUResource_Size), 0),
                                     D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &w->UploadHeap);
    DXCheckResult(hr, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + VertexBuffer.DebugName +
                      QStringLiteral(").CreateCommittedResource(Upload)"));
    w->UploadHeap->Name = w->DebugName_CPU;
    // A new heap holds no earlier data, so there is nothing to replay from it.
    existedOnEntry = false;
  }

  // Passes the data size, not the capacity, so spare room is not copied. The %1 and %2 in the text
  // are filled in only if the copy falls short.
  return D3D12_UploadBufferData(
      CommandManager, w, Data, VertexDataSize, existedOnEntry, EndState, WaitFor, hr,
      QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer(") + VertexBuffer.DebugName +
          QStringLiteral(").UpdateSubresources(%1 bytes) error: Only %2 bytes transfered"));
}

HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
    const QString& DebugName, TQMT_Renderer_VertexBuffer& VertexBuffer, int32_t VertexDataSize,
    int32_t VertexDataStride, const void* Data, D3D12_RESOURCE_STATES EndState,
    TQMT_D3D12_Renderer_CommandManager* CommandManager, bool AllowUnorderedAccess,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap, bool AsStructuredBuffer,
    int32_t MinimumCapacity) {
  return D3D12_CreateOrUpdate_VertexBuffer(DebugName, VertexBuffer, VertexDataSize, VertexDataStride, Data,
                                           EndState, CommandManager, AllowUnorderedAccess, DescriptorHeap,
                                           AsStructuredBuffer, true, MinimumCapacity);
}

// Follows the same stages as the vertex version, but allocates exactly the requested size and
// offers no unordered access. Indices are always 32 bits wide.
HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_IndexBuffer(
    const QString& DebugName, TQMT_Renderer_IndexBuffer& IndexBuffer, int32_t IndexDataSize, const void* Data,
    D3D12_RESOURCE_STATES EndState, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap, bool WaitFor) {
  if (IndexDataSize <= 0)
    DXCheckResult(E_INVALIDARG, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_IndexBuffer(") + IndexBuffer.DebugName +
                      QStringLiteral(") error: Invalid IndexDataSize (=%1)").arg(IndexDataSize));
  if (!FD3D12_Device) return E_NOINTERFACE;
  TQMT_D3D12_VkDevice& dev = *FD3D12_Device;
  CheckInit_D3D12_Resource(IndexBuffer.IndexBuffer12);
  TQMT_Renderer_D3D12_Resource* w = IndexBuffer.Resource();
  if (IndexBuffer.DebugName.isEmpty()) IndexBuffer.DebugName = QStringLiteral("VB[ALL].") + DebugName;
  if (w->DebugName_CPU.isEmpty()) w->DebugName_CPU = QStringLiteral("VB[CPU].") + DebugName;
  if (w->DebugName_GPU.isEmpty()) w->DebugName_GPU = QStringLiteral("VB[GPU].") + DebugName;
  bool existedOnEntry = w->GPUResource != nullptr;
  HRESULT hr = S_OK;
  // A buffer of 1200 bytes serves a request for 600 as it is; one for 2400 replaces it.
  if (!w->GPUResource || w->GPUResource_Size < IndexDataSize) {
    w->SetToNil(false);
    w->GPUResource_State = Data ? D3D12_RESOURCE_STATE_COMMON : EndState;
    hr = dev.CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                     D3D12_BufferResourceDesc(uint64_t(IndexDataSize), 0),
                                     w->GPUResource_State, nullptr, &w->GPUResource);
    DXCheckResult(hr, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_IndexBuffer(") + IndexBuffer.DebugName +
                      QStringLiteral(").CreateCommittedResource(Default)"));
    w->GPUResource->Name = w->DebugName_GPU;
    w->GPUResource_Size = IndexDataSize;
    w->GPUResource_GetDesc();
    IndexBuffer.IndexBufferView12.BufferLocation = w->GPUResource->GetGPUVirtualAddress();
    // As with vertex buffers, zero forces the view and descriptor to be rebuilt for the new
    // buffer.
    IndexBuffer.IndexBufferView12.SizeInBytes = 0;
  }
  if (IndexBuffer.IndexBufferView12.SizeInBytes != uint32_t(IndexDataSize)) {
    IndexBuffer.IndexBufferView12.SizeInBytes = uint32_t(IndexDataSize);
    IndexBuffer.IndexBufferView12.Format = kFmt_R32_UInt;
    // 600 bytes make 150 indices. The 4 here, the element count and stride of the shader view and
    // the R32 format belong together and must change together.
    IndexBuffer.nElements = IndexDataSize / 4;
    if (DescriptorHeap) {
      D3D12_SHADER_RESOURCE_VIEW_DESC& sv = IndexBuffer.SRVData.SRViewDesc12;
      sv.ViewDimension = kSRV_Buffer;
      sv.Shader4ComponentMapping = kDefaultComponentMapping;
      sv.FirstElement = 0;
      sv.NumElements = uint32_t(IndexDataSize / 4);
      sv.StructureByteStride = 4;
      sv.Flags = 0;
      RendererLogMessage(QStringLiteral("D3D12_CreateOrUpdate_IndexBuffer(") + w->DebugName_GPU +
                             QStringLiteral(").SRV as StructuredBuffer(") + DescriptorHeap->FDebugName +
                             QStringLiteral("), Stride: 4 Elements: %1").arg(IndexDataSize / 4),
                         true, false, QString());
      if (!DescriptorHeap->CheckSetDescriptorHandle_SRV(IndexBuffer.SRVData, true)) {
        RendererLogMessage(QStringLiteral("D3D12_CreateOrUpdate_IndexBuffer(") + w->DebugName_GPU +
                               QStringLiteral(").CheckSetDescriptorHandle_SRV(") +
                               DescriptorHeap->FDebugName + QStringLiteral(") error: failed"),
                           true, false, QString());
        return E_POINTER;
      }
      dev.CreateShaderResourceView(w->GPUResource, &sv, IndexBuffer.SRVData.SRVDescriptorHandle12);
      IndexBuffer.SRVData.IsSet = true;
    }
  }
  // A heap of 1200 bytes is dropped for a request of 2400 but kept for one of 600.
  if (w->UploadHeap && w->UploadHeap->Desc.Width < uint64_t(IndexDataSize))
    ReleaseAndNil_Interface(w->UploadHeap);  // a heap from a smaller request cannot carry this one
  if (w->UploadHeap) {
    hr = S_FALSE;
  } else {
    hr = dev.CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_UPLOAD), 0,
                                     D3D12_BufferResourceDesc(uint64_t(IndexDataSize), 0),
                                     D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &w->UploadHeap);
    DXCheckResult(hr, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_IndexBuffer(") + IndexBuffer.DebugName +
                      QStringLiteral(").CreateCommittedResource(Upload)"));
    w->UploadHeap->Name = w->DebugName_CPU;
    existedOnEntry = false;
  }
  // With no Data and no earlier heap content there is nothing to copy, so the command manager is
  // not touched at all.
  if (FAILED(hr) || (!Data && !existedOnEntry)) return hr;
  return D3D12_UploadBufferData(CommandManager, w, Data, IndexDataSize, existedOnEntry, EndState, WaitFor, hr,
                                QStringLiteral("D3D12_CreateOrUpdate_IndexBuffer(") + IndexBuffer.DebugName +
                                    QStringLiteral(").UpdateSubresources(%1 bytes) failed (%2 bytes)"));
}

HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_IndexBuffer_WaitFor(
    const QString& DebugName, TQMT_Renderer_IndexBuffer& IndexBuffer, int32_t IndexDataSize, const void* Data,
    D3D12_RESOURCE_STATES EndState, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap) {
  return D3D12_CreateOrUpdate_IndexBuffer(DebugName, IndexBuffer, IndexDataSize, Data, EndState,
                                          CommandManager, DescriptorHeap, true);
}

// Refills a buffer that has been created before; otherwise returns E_FAIL. A Size or Stride of 0
// keeps the current value from the vertex view, and null Data sends the upload heap's content
// again.
HRESULT TQMT_D3D_Renderer::D3D12_Update_VertexBuffer(TQMT_Renderer_VertexBuffer& VertexBuffer, int32_t Size,
                                                     int32_t Stride, const void* Data,
                                                     D3D12_RESOURCE_STATES EndState,
                                                     TQMT_D3D12_Renderer_CommandManager* CommandManager) {
  if (!VertexBuffer.VertexBuffer12) return E_FAIL;
  if (Size == 0) Size = int32_t(VertexBuffer.VertexBufferView12.SizeInBytes);
  if (Stride == 0) Stride = int32_t(VertexBuffer.VertexBufferView12.StrideInBytes);
  // An update keeps the buffer: a buffer made for unordered access stays one (a change of flags
  // would make a new, empty buffer and drop its views).
  const TQMT_Renderer_D3D12_Resource* R = VertexBuffer.Resource();
  const bool UnorderedAccess =
      R && R->GPUResource && (R->GPUResource_Desc.Flags & uint32_t(D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS));
  // No descriptor heap is passed, so this call writes no shader views and the structured-buffer
  // argument has no effect.
  return D3D12_CreateOrUpdate_VertexBuffer_WaitFor(VertexBuffer.DebugName, VertexBuffer, Size, Stride, Data,
                                                   EndState, CommandManager, UnorderedAccess, nullptr, true, 0);
}

// Index counterpart of the vertex update: E_FAIL if the buffer was never set up, and a Size of 0
// takes the size in the index view.
HRESULT TQMT_D3D_Renderer::D3D12_Update_IndexBuffer(TQMT_Renderer_IndexBuffer& IndexBuffer, int32_t Size,
                                                    const void* Data, D3D12_RESOURCE_STATES EndState,
                                                    TQMT_D3D12_Renderer_CommandManager* CommandManager) {
  if (!IndexBuffer.IndexBuffer12) return E_FAIL;
  if (Size == 0) Size = int32_t(IndexBuffer.IndexBufferView12.SizeInBytes);
  return D3D12_CreateOrUpdate_IndexBuffer_WaitFor(IndexBuffer.DebugName, IndexBuffer, Size, Data, EndState,
                                                  CommandManager, nullptr);
}
