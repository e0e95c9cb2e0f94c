#pragma once
// Vertex, index and constant buffer records: a buffer resource with its view, the ring of
// constant buffers in upload heaps (each update goes to the next one) and a pool of vertex
// buffers by frame and draw call.
// Vulkan backend: buffers are VkBuffers; a constant-buffer view is a uniform-buffer descriptor
// (buffer, offset, range) written into its descriptor slot.

#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <QString>

#include <cstdint>
#include <vector>

// Direct3D 9 buffers: never created on this backend.
struct IDirect3DVertexBuffer9;

struct D3D12_VERTEX_BUFFER_VIEW {
  uint64_t BufferLocation = 0;
  uint32_t SizeInBytes = 0;
  uint32_t StrideInBytes = 0;
};
struct D3D12_INDEX_BUFFER_VIEW {
  uint64_t BufferLocation = 0;
  uint32_t SizeInBytes = 0;
  DXGI_FORMAT Format = 0;
};
struct D3D12_CONSTANT_BUFFER_VIEW_DESC {
  uint64_t BufferLocation = 0;
  uint32_t SizeInBytes = 0;
};
constexpr uint32_t D3DRTYPE_VERTEXBUFFER = 6;
constexpr uint32_t D3DUSAGE_WRITEONLY = 8;
constexpr uint32_t D3DPOOL_DEFAULT = 0;
struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format = 0;
  uint32_t _Type = 0;
  uint32_t Usage = 0;
  uint32_t Pool = 0;
  uint32_t Size = 0;
  uint32_t FVF = 0;
};

// Writes a uniform-buffer descriptor for Size bytes of Buffer from Offset at Handle (nothing for
// a zero handle). What Direct3D 12's CreateConstantBufferView does from a GPU address.
void QMT_WriteConstantBufferView(ID3D12Resource* Buffer, uint64_t Offset, uint32_t Size,
                                 D3D12_CPU_DESCRIPTOR_HANDLE Handle);

// Vulkan backend: VertexBuffer12 wraps a VkBuffer.
struct TQMT_Renderer_VertexBuffer {
  IDirect3DVertexBuffer9* VBuffer9 = nullptr;
  IQMT_Renderer_D3D12_ResourcePtr VertexBuffer12;
  QString DebugName;
  D3D12_VERTEX_BUFFER_VIEW VertexBufferView12;
  TQMT_Renderer_SRV_Data SRVData;
  TQMT_Renderer_UAV_Data UAVData;
  int32_t nElements = 0;

  void Prepare();
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const;
  bool IsNotNil() const { return !IsNil(); }
  // Maps the upload heap from its start: offset, size and flags are not used.
  HRESULT Lock(uint32_t OffsetToLock, uint32_t SizeToLock, void** ppbData, uint32_t Flags);
  HRESULT Unlock();
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) const;
  TQMT_Renderer_D3D12_Resource* Resource() const {
    return VertexBuffer12 ? VertexBuffer12->AsObject() : nullptr;
  }
};

// Vulkan backend: IndexBuffer12 wraps a VkBuffer.
struct TQMT_Renderer_IndexBuffer {
  IQMT_Renderer_D3D12_ResourcePtr IndexBuffer12;
  QString DebugName;
  D3D12_INDEX_BUFFER_VIEW IndexBufferView12;
  TQMT_Renderer_SRV_Data SRVData;
  TQMT_Renderer_UAV_Data UAVData;
  int32_t nElements = 0;

  void Prepare();
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const;
  bool IsNotNil() const { return !IsNil(); }
  HRESULT Lock(uint32_t OffsetToLock, uint32_t SizeToLock, void** ppbData, uint32_t Flags);
  HRESULT Unlock();
  TQMT_Renderer_D3D12_Resource* Resource() const {
    return IndexBuffer12 ? IndexBuffer12->AsObject() : nullptr;
  }
};

struct TQMT_Renderer_VertexIndexRenderData {
  TQMT_Renderer_VertexBuffer VertexBuffer;
  TQMT_Renderer_IndexBuffer IndexBuffer;

  void Prepare();
  void SetToNil() {
    VertexBuffer.SetToNil();
    IndexBuffer.SetToNil();
  }
  void Release() { SetToNil(); }
};

// Vulkan backend: a host-visible VkBuffer and its uniform-buffer descriptor.
struct TQMT_Renderer_ConstantBuffer {
  IQMT_Renderer_D3D12_ResourcePtr CBuffer;
  D3D12_RESOURCE_DESC CBResource_Desc;
  D3D12_CONSTANT_BUFFER_VIEW_DESC CBView12_Desc;
  D3D12_CPU_DESCRIPTOR_HANDLE CBVDescriptorHandle12;
  int32_t CBVDescriptorHeapUniqueID = 0;
  int32_t CBVDescriptorHeapIndex = -1;
  int32_t ElementIndex = 0;
  QString DebugName;
  bool NeedsUpdate = true;

  void Prepare();
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const;
  bool IsNotNil() const { return !IsNil(); }
  TQMT_Renderer_D3D12_Resource* Resource() const { return CBuffer ? CBuffer->AsObject() : nullptr; }
};

// Vulkan backend: a ring of host-visible VkBuffers.
struct TQMT_Renderer_ConstantBuffer_GPU {
  std::vector<TQMT_Renderer_ConstantBuffer> CBuffers;
  int32_t Index = -1;
  QString DebugName;

  void Prepare(int32_t NumBuffers);
  // Raises (EDirectX) when a buffer cannot be created; logs and raises again on any exception.
  HRESULT Init(const QString& _DebugName, ID3D12Device* Device, int32_t NumBuffers,
               uint32_t BufferSizeInBytes, TQMT_Renderer_D3D12_DescriptorHeapSlave* D3D12_DescriptorHeap,
               bool UseExistingIndex);
  // E_INVALIDARG (with a line) for more bytes than a buffer holds.
  HRESULT UpdateData(const void* DataPtr, int32_t DataSize, bool ForceUpdate);
  void SetToNil();
  void Release();
  bool IsNil(bool Any) const;
  bool IsNotNil() const { return !IsNil(false); }
  int32_t NumBuffers() const { return int32_t(CBuffers.size()); }
  void NeedsUpdate();
  int32_t SwitchIndexToNextBuffer();
  uint64_t BufferLocation_GPU() const;
  D3D12_CPU_DESCRIPTOR_HANDLE* CBVDescriptorHandlePtr();
  // The current entry, nullptr when none.
  TQMT_Renderer_ConstantBuffer* Current();
};

// Vulkan backend: vertex buffers over VkBuffers, by frame and draw call.
class TQMT_Renderer_VertexBufferArrayArray {
 public:
  TQMT_Renderer_VertexBufferArrayArray(uint32_t MaxFrames, const QString& DebugName);
  ~TQMT_Renderer_VertexBufferArrayArray();
  TQMT_Renderer_VertexBufferArrayArray(const TQMT_Renderer_VertexBufferArrayArray&) = delete;
  TQMT_Renderer_VertexBufferArrayArray& operator=(const TQMT_Renderer_VertexBufferArrayArray&) = delete;

  void SetToNil();
  void Next_Frame();
  void Next_Call();

  uint32_t Max_Frames() const { return FMax_Frames; }
  void SetMax_Frames(uint32_t Value) {
    if (Value != FMax_Frames) FMax_Frames = Value;
  }
  uint32_t Index_Frame() const { return FIndex_Frame; }
  uint32_t Index_CallNrInFrame() const { return FIndex_CallNrInFrame; }
  TQMT_Renderer_VertexBuffer* VB() const { return FVB; }
  // Buffer records over all frames: stays put while the same calls repeat frame after frame.
  size_t BufferCount() const {
    size_t n = 0;
    for (const auto& frame : FVertexbufferArray) n += frame.size();
    return n;
  }
  const QString& DebugName() const { return FDebugName; }
  QString DebugName_VB() const;

 private:
  void SelectFrame(uint32_t Frame);
  void SelectCall(uint32_t Call);

  QString FDebugName;
  std::vector<std::vector<TQMT_Renderer_VertexBuffer>> FVertexbufferArray;
  uint32_t FMax_Frames = 0;
  uint32_t FIndex_Frame = 0;
  uint32_t FIndex_CallNrInFrame = 0;
  bool FIsNewFrame = false;
  TQMT_Renderer_VertexBuffer* FVB = nullptr;
};
