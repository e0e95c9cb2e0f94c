/*
 * Sets up and tears down the vertex, index and constant buffer records and moves CPU data into the
 * upload memory behind them. Vertex and index records get a resource wrapper from Prepare; Lock
 * and Unlock then map and unmap that wrapper's upload heap. The constant buffer ring needs Init
 * first, which creates the buffers and, given a descriptor heap, their uniform-buffer descriptors.
 * After that UpdateData steps to the next entry and copies into it, and the readers answer for the
 * entry at Index. The vertex buffer pool is driven by Next_Frame followed by Next_Call, which pick
 * the record that VB() hands out.
 */
#include "render/foundation/QMT_D3D_Renderer_Buffers.h"

#include "core/Globale_Definitionen_Log.h"

#include <cstring>

namespace {

const QString cTag = QStringLiteral("Global");
void Log(const QString& Text) { LogEntry(Text, true, false, cTag); }

// Rounds up to a multiple of 256, the alignment Direct3D 12 asks of constant buffer views: 1 to
// 256 give 256, 257 gives 512, and 0 stays 0. The mask works because 256 is a power of two.
constexpr uint32_t RoundUp256(uint32_t v) { return (v + 255u) & ~255u; }

// Shared by both Lock methods. The out pointer is nulled first, so a caller that ignores the
// result is not left with an old address. A record without an upload heap gives E_NOINTERFACE.
HRESULT MapUploadHeap(TQMT_Renderer_D3D12_Resource* r, void** ppbData, const QString& Text) {
  if (ppbData) *ppbData = nullptr;
  if (!r || !r->UploadHeap) return E_NOINTERFACE;
  return VkResultToHRESULT(DXCheckResult(r->UploadHeap->Map(0, ppbData), false, false, Text));
}

}  // namespace

void QMT_WriteConstantBufferView(ID3D12Resource* Buffer, uint64_t Offset, uint32_t Size,
                                 D3D12_CPU_DESCRIPTOR_HANDLE Handle) {
  // A null Buffer still rewrites the slot, with VK_NULL_HANDLE as its buffer, so nothing of a
  // former view stays behind in it.
  TQMT_D3D12_Descriptor* d = DescriptorFromHandle(Handle);
  if (!d) return;
  *d = {};
  d->Type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  d->Buffer = Buffer ? Buffer->Buffer : VK_NULL_HANDLE;
  d->Offset = Offset;
  d->Range = Size;
}

// ---------------------------------------------------------------- vertex buffer

void TQMT_Renderer_VertexBuffer::Prepare() {
  // A record that holds a wrapper is left as it is; it takes SetToNil to make it ready for another
  // Prepare.
  if (VertexBuffer12) {
    Log(QStringLiteral("TQMT_Renderer_VertexBuffer(") + DebugName +
        QStringLiteral(").Prepare DUPLICATE call"));
    return;
  }
  SRVData.Reset(true);
  UAVData.Reset(true);
  CheckInit_D3D12_Resource(VertexBuffer12);
}

void TQMT_Renderer_VertexBuffer::SetToNil() {
  VBuffer9 = nullptr;
  VertexBuffer12.reset();
  nElements = 0;
  VertexBufferView12 = {};
  SRVData.Reset(true);
  UAVData.Reset(true);
}

// The wrapper alone does not count as a buffer: after Prepare the record already has one, and the
// wrapper's own IsNil decides.
bool TQMT_Renderer_VertexBuffer::IsNil() const {
  return !VBuffer9 && (!VertexBuffer12 || VertexBuffer12->AsObject()->IsNil());
}

HRESULT TQMT_Renderer_VertexBuffer::Lock(uint32_t, uint32_t, void** ppbData, uint32_t) {
  if (VBuffer9) return E_NOTIMPL;  // no Direct3D 9 on this backend
  return MapUploadHeap(Resource(), ppbData,
                       QStringLiteral("TQMT_Renderer_VertexBuffer(") + DebugName + QStringLiteral(").Lock"));
}

HRESULT TQMT_Renderer_VertexBuffer::Unlock() {
  if (VBuffer9) return E_NOTIMPL;
  if (TQMT_Renderer_D3D12_Resource* r = Resource(); r && r->UploadHeap) r->UploadHeap->Unmap(0);
  return S_OK;
}

// The resource is checked before pDesc, so an empty record answers S_FALSE even for a null pDesc.
// S_FALSE passes a FAILED test, and pDesc is then untouched.
HRESULT TQMT_Renderer_VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) const {
  if (VBuffer9) return E_NOTIMPL;
  TQMT_Renderer_D3D12_Resource* r = Resource();
  if (!r || !r->GPUResource) return S_FALSE;
  if (!pDesc) return E_POINTER;
  const D3D12_RESOURCE_DESC d = r->GPUResource->GetDesc();
  pDesc->Format = DXGI_FormatToD3D9(d.Format);
  pDesc->_Type = D3DRTYPE_VERTEXBUFFER;
  pDesc->Usage = D3DUSAGE_WRITEONLY;
  pDesc->Pool = D3DPOOL_DEFAULT;
  pDesc->Size = uint32_t(d.Width);
  return S_OK;
}

// ---------------------------------------------------------------- index buffer

void TQMT_Renderer_IndexBuffer::Prepare() {
  // The guard has to come before the assignment below, which would drop a wrapper in use. Unlike
  // the vertex buffer's Prepare, this one also resets DebugName, nElements and the view, so a name
  // has to be set afterwards.
  if (IndexBuffer12) {
    Log(QStringLiteral("TQMT_Renderer_IndexBuffer(") + DebugName +
        QStringLiteral(").Prepare DUPLICATE call"));
    return;
  }
  *this = TQMT_Renderer_IndexBuffer();
  SRVData.Init();
  UAVData.Init();
  CheckInit_D3D12_Resource(IndexBuffer12);
}

void TQMT_Renderer_IndexBuffer::SetToNil() {
  IndexBuffer12.reset();
  SRVData.Reset(true);
  UAVData.Reset(true);
  nElements = 0;
  IndexBufferView12 = {};
}

bool TQMT_Renderer_IndexBuffer::IsNil() const { return !IndexBuffer12 || IndexBuffer12->AsObject()->IsNil(); }

HRESULT TQMT_Renderer_IndexBuffer::Lock(uint32_t, uint32_t, void** ppbData, uint32_t) {
  return MapUploadHeap(Resource(), ppbData,
                       QStringLiteral("TQMT_Renderer_IndexBuffer(") + DebugName + QStringLiteral(").Lock"));
}

HRESULT TQMT_Renderer_IndexBuffer::Unlock() {
  TQMT_Renderer_D3D12_Resource* r = Resource();
  if (!r || !r->UploadHeap) return S_FALSE;
  r->UploadHeap->Unmap(0);
  return S_OK;
}

void TQMT_Renderer_VertexIndexRenderData::Prepare() {
  if (IndexBuffer.IndexBuffer12) {
    Log(QStringLiteral("TQMT_Renderer_VertexIndexRenderData().Prepare DUPLICATE call"));
    return;
  }
  VertexBuffer.Prepare();
  IndexBuffer.Prepare();
}

// ---------------------------------------------------------------- constant buffer

void TQMT_Renderer_ConstantBuffer::Prepare() {
  if (CBuffer) {
    Log(QStringLiteral("TQMT_Renderer_ConstantBuffer(") + DebugName +
        QStringLiteral(").Prepare DUPLICATE call"));
    return;
  }
  // NeedsUpdate starts true so that the first unforced UpdateData writes. Index -1 means that no
  // descriptor slot has been taken yet; Init tests for it before it reuses one.
  CheckInit_D3D12_Resource(CBuffer);
  NeedsUpdate = true;
  CBVDescriptorHeapUniqueID = 0;
  CBVDescriptorHeapIndex = -1;
}

// The heap ID and index of the descriptor slot survive this call. Init relies on that: it empties
// an entry and can still find its old slot when UseExistingIndex is set.
void TQMT_Renderer_ConstantBuffer::SetToNil() {
  CBuffer.reset();
  CBVDescriptorHandle12 = {};
  NeedsUpdate = true;
}

bool TQMT_Renderer_ConstantBuffer::IsNil() const { return !CBuffer || CBuffer->AsObject()->IsNil(); }

void TQMT_Renderer_ConstantBuffer_GPU::Prepare(int32_t NumBuffers) {
  if (NumBuffers < 0) NumBuffers = 0;
  // Index starts on the last entry because UpdateData advances before it writes: with 3 buffers it
  // starts at 2 and the first update lands in entry 0. No buffers give -1, for which Current
  // returns nullptr.
  Index = NumBuffers - 1;
  const size_t old = CBuffers.size();
  CBuffers.resize(size_t(NumBuffers));  // dropped entries release their wrappers
  for (size_t i = old; i < CBuffers.size(); ++i) CBuffers[i].Prepare();
}

HRESULT TQMT_Renderer_ConstantBuffer_GPU::Init(const QString& _DebugName, ID3D12Device* Device,
                                               int32_t NumBuffers, uint32_t BufferSizeInBytes,
                                               TQMT_Renderer_D3D12_DescriptorHeapSlave* D3D12_DescriptorHeap,
                                               bool UseExistingIndex) {
  if (!Device) return E_INVALIDARG;
  try {
    // A ring with the same count and no nil entry is kept, and the other arguments are not looked
    // at. Release it first to have it built anew.
    if (this->NumBuffers() == NumBuffers && !IsNil(true)) return S_FALSE;
    if (NumBuffers < 0) NumBuffers = 0;
    Index = NumBuffers - 1;
    DebugName = _DebugName;
    // Entries about to be cut off give up their buffers before the resize; added ones get Prepare,
    // so the loop below can treat old and new entries alike.
    for (size_t i = size_t(NumBuffers); i < CBuffers.size(); ++i) CBuffers[i].SetToNil();
    const size_t old = CBuffers.size();
    CBuffers.resize(size_t(NumBuffers));
    for (size_t i = old; i < CBuffers.size(); ++i) CBuffers[i].Prepare();
    const uint32_t size = RoundUp256(BufferSizeInBytes);
    for (size_t i = 0; i < CBuffers.size(); ++i) {
      TQMT_Renderer_ConstantBuffer& cb = CBuffers[i];
      cb.SetToNil();
      CheckInit_D3D12_Resource(cb.CBuffer);
      TQMT_Renderer_D3D12_Resource* r = cb.CBuffer->AsObject();
      if (r->DebugName_CPU.isEmpty())
        r->DebugName_CPU = DebugName + QStringLiteral(".CB_UploadHeap[%1]").arg(i);
      cb.CBResource_Desc = {};
      cb.CBResource_Desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
      cb.CBResource_Desc.Width = size;
      cb.CBResource_Desc.Height = 1;
      cb.CBResource_Desc.DepthOrArraySize = 1;
      cb.CBResource_Desc.MipLevels = 1;
      cb.CBResource_Desc.SampleDesc.Count = 1;
      cb.CBResource_Desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
      D3D12_HEAP_PROPERTIES heap;
      heap.Type = D3D12_HEAP_TYPE_UPLOAD;
      heap.CreationNodeMask = heap.VisibleNodeMask = 1;
      ID3D12Resource* res = nullptr;
      const HRESULT hr = Device->CreateCommittedResource(&heap, 0, &cb.CBResource_Desc,
                                                         D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &res);
      // The third argument true turns a failure into an exception, which is why res is used below
      // without a null check.
      DXCheckResult(hr, false, true, r->DebugName_CPU + QStringLiteral(".CreateCommittedResource"));
      res->Name = r->DebugName_CPU;
      r->GPUResource = res;
      r->GPUResource_Desc = cb.CBResource_Desc;
      r->GPUResource_HeapProperties = heap;
      r->GPUResource_Size = int32_t(size);
      r->GPUResource_State = D3D12_RESOURCE_STATE_GENERIC_READ;
      cb.ElementIndex = 0;
      cb.CBView12_Desc.SizeInBytes = size;
      cb.CBView12_Desc.BufferLocation = res->GetGPUVirtualAddress() + uint64_t(cb.ElementIndex) * size;
      cb.DebugName = r->DebugName_CPU;

      TQMT_Renderer_D3D12_DescriptorHeapSlave* slave = D3D12_DescriptorHeap;
      // Without a descriptor heap the entry still works through its GPU address; just its
      // descriptor handle stays zero.
      if (!slave || slave->IsNil()) {
        cb.CBVDescriptorHandle12 = {};
        continue;
      }
      // The old slot is taken again if it came from this same heap and lies inside both limits.
      // Otherwise a new slot is drawn, and its index and heap ID are kept for the next Init.
      if (UseExistingIndex && cb.CBVDescriptorHeapUniqueID == slave->HeapUniqueID() &&
          cb.CBVDescriptorHeapIndex >= 0 && uint32_t(cb.CBVDescriptorHeapIndex) < slave->NumDescriptors() &&
          cb.CBVDescriptorHeapIndex < slave->NumDescriptorsInHeapBy_DescriptorHandle_Next) {
        cb.CBVDescriptorHandle12 = slave->DescriptorHandle(cb.CBVDescriptorHeapIndex);
      } else {
        cb.CBVDescriptorHeapUniqueID = slave->HeapUniqueID();
        cb.CBVDescriptorHandle12 = slave->DescriptorHandle_Next(&cb.CBVDescriptorHeapIndex);
      }
      QMT_WriteConstantBufferView(res, uint64_t(cb.ElementIndex) * size, size, cb.CBVDescriptorHandle12);
    }
    return S_OK;
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_Renderer_ConstantBuffer_GPU.Init(") + _DebugName +
        QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    throw;
  }
}

HRESULT TQMT_Renderer_ConstantBuffer_GPU::UpdateData(const void* DataPtr, int32_t DataSize,
                                                     bool ForceUpdate) {
  if (!DataPtr || DataSize <= 0) return E_INVALIDARG;
  // Moving on first leaves the entry written last time alone while the GPU may still read it; with
  // 3 entries Index runs 2, 0, 1, 2. Nothing here waits for the GPU, so the ring must have enough
  // entries for the updates in flight.
  SwitchIndexToNextBuffer();
  TQMT_Renderer_ConstantBuffer* cb = Current();
  if (!cb || cb->IsNil()) return E_INVALIDARG;
  if (!ForceUpdate && !cb->NeedsUpdate) return S_FALSE;
  TQMT_Renderer_D3D12_Resource* r = cb->Resource();
  if (!r->GPUResource) return E_INVALIDARG;
  // Writing past the buffer would overwrite whatever memory follows it.
  if (uint64_t(DataSize) > r->GPUResource->GetDesc().Width) {
    Log(DebugName +
        QStringLiteral(".ConstantBuffer_UploadHeaps[%1].UpdateData error: %2 bytes do not fit into %3")
            .arg(Index)
            .arg(DataSize)
            .arg(r->GPUResource->GetDesc().Width));
    return E_INVALIDARG;
  }
  cb->NeedsUpdate = false;
  void* p = nullptr;
  VkResult mapped = r->GPUResource->Map(0, &p);
  // The message is built only for a failure: this runs several times a frame.
  if (mapped != VK_SUCCESS)
    mapped = DXCheckResult(mapped, false, true,
                           DebugName + QStringLiteral(".ConstantBuffer_UploadHeaps[%1].CBuffer.Buffer.Map()").arg(Index));
  const HRESULT hr = VkResultToHRESULT(mapped);
  r->GPUResource_Data.pData = p;
  // A map that reports success without an address becomes E_FAIL, so the copy below has a target.
  if (!p) return FAILED(hr) ? hr : E_FAIL;
  std::memcpy(p, DataPtr, size_t(DataSize));
  r->GPUResource->Unmap(0);
  return hr;
}

void TQMT_Renderer_ConstantBuffer_GPU::SetToNil() {
  for (auto& cb : CBuffers) cb.SetToNil();
}

void TQMT_Renderer_ConstantBuffer_GPU::Release() {
  SetToNil();
  Index = -1;
  CBuffers.clear();
}

// With Any the question is whether some entry is nil, without it whether all are. An empty ring
// answers false to the first and true to the second, so IsNotNil is false for it.
bool TQMT_Renderer_ConstantBuffer_GPU::IsNil(bool Any) const {
  if (Any) {
    for (const auto& cb : CBuffers)
      if (cb.IsNil()) return true;
    return false;
  }
  for (const auto& cb : CBuffers)
    if (!cb.IsNil()) return false;
  return true;
}

// Marks all entries, because each has its own flag and UpdateData clears just the one it writes.
void TQMT_Renderer_ConstantBuffer_GPU::NeedsUpdate() {
  for (auto& cb : CBuffers) cb.NeedsUpdate = true;
}

int32_t TQMT_Renderer_ConstantBuffer_GPU::SwitchIndexToNextBuffer() {
  // The guard avoids a modulo by zero on an empty ring.
  if (!CBuffers.empty()) Index = (Index + 1) % NumBuffers();
  return Index;
}

TQMT_Renderer_ConstantBuffer* TQMT_Renderer_ConstantBuffer_GPU::Current() {
  if (Index < 0 || Index >= NumBuffers()) return nullptr;
  return &CBuffers[size_t(Index)];
}

uint64_t TQMT_Renderer_ConstantBuffer_GPU::BufferLocation_GPU() const {
  if (Index < 0 || Index >= NumBuffers()) return 0;
  return CBuffers[size_t(Index)].CBView12_Desc.BufferLocation;
}

D3D12_CPU_DESCRIPTOR_HANDLE* TQMT_Renderer_ConstantBuffer_GPU::CBVDescriptorHandlePtr() {
  TQMT_Renderer_ConstantBuffer* cb = Current();
  return cb ? &cb->CBVDescriptorHandle12 : nullptr;
}

// ---------------------------------------------------------------- vertex-buffer pool

TQMT_Renderer_VertexBufferArrayArray::TQMT_Renderer_VertexBufferArrayArray(uint32_t MaxFrames,
                                                                           const QString& DebugName)
    : FDebugName(DebugName), FMax_Frames(MaxFrames) {}

TQMT_Renderer_VertexBufferArrayArray::~TQMT_Renderer_VertexBufferArrayArray() {
  FVB = nullptr;
  for (auto& frame : FVertexbufferArray)
    for (auto& vb : frame) vb.Release();
}

// Empties the records but keeps them and the current position, so VB() still points at a record,
// now without a buffer.
void TQMT_Renderer_VertexBufferArrayArray::SetToNil() {
  for (auto& frame : FVertexbufferArray)
    for (auto& vb : frame) vb.SetToNil();
}

QString TQMT_Renderer_VertexBufferArrayArray::DebugName_VB() const {
  return FDebugName + QStringLiteral(".%1.%2").arg(FIndex_Frame).arg(FIndex_CallNrInFrame);
}

void TQMT_Renderer_VertexBufferArrayArray::Next_Frame() {
  SelectFrame(FIndex_Frame + 1);
  FIsNewFrame = true;
}

void TQMT_Renderer_VertexBufferArrayArray::Next_Call() {
  // SelectFrame has already chosen call 0, so the first Next_Call of a frame must stay there.
  // Without the flag, record 0 of the frame would be skipped.
  SelectCall(FIsNewFrame ? 0 : FIndex_CallNrInFrame + 1);
  FIsNewFrame = false;
}

void TQMT_Renderer_VertexBufferArrayArray::SelectFrame(uint32_t Frame) {
  // Wraps after the last frame and also starts at 0 on first use, when FVB is still null: with
  // FMax_Frames 3 the frames run 0, 1, 2, 0.
  if (Frame >= FMax_Frames || !FVB) Frame = 0;
  if (Frame == FIndex_Frame && FVB) return;
  FIndex_CallNrInFrame = 0;
  FIndex_Frame = Frame;
  // Arrays only grow, so a record keeps its buffer for the next round of frames.
  if (FVertexbufferArray.size() < size_t(Frame) + 1) FVertexbufferArray.resize(size_t(Frame) + 1);
  if (FVertexbufferArray[Frame].empty()) FVertexbufferArray[Frame].resize(1);
  FVB = &FVertexbufferArray[Frame][0];
}

void TQMT_Renderer_VertexBufferArrayArray::SelectCall(uint32_t Call) {
  if (Call == FIndex_CallNrInFrame && FVB) return;
  if (FVertexbufferArray.size() < size_t(FIndex_Frame) + 1)
    FVertexbufferArray.resize(size_t(FIndex_Frame) + 1);
  auto& frame = FVertexbufferArray[FIndex_Frame];
  // Growing the frame can move its records, so FVB is taken after the resize. Pointers got earlier
  // from VB() must not be kept across Next_Call.
  if (frame.size() < size_t(Call) + 1) frame.resize(size_t(Call) + 1);
  FIndex_CallNrInFrame = Call;
  FVB = &frame[Call];
}
