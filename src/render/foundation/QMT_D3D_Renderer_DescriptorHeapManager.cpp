/*
 * Shares one large descriptor heap among many users: a master owns the heap, and each slave holds
 * one contiguous range of its slots. A list sorted by start index records the ranges; item and
 * slave point at each other, so freeing either must undo both links. Master Init comes first, then
 * slave Init reserves a range, whose slots are handed out in turn or as a ring. Each new heap gets
 * a new ID, by which slaves and view records notice outdated handles. Calls made under the list's
 * lock take it again, so it must be recursive.
 */
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

const QString cTag = QStringLiteral("Global");
void Log(const QString& Text) { LogEntry(Text, true, false, cTag); }

std::atomic<int32_t> g_HeapUniqueID{0};
// Supplies the descriptor that SetDescriptorHandle_SRV copies when a view record has no handle of
// its own.
THookSlot<TNullSRVDescriptorHook> g_NullSRVHook{"NullSRVDescriptorHook"};

// Eight hex digits with leading zeros make text order equal to number order: 10 gives 0000000A and
// 16 gives 00000010, whereas a plain A would sort after 10. The list depends on this for its
// binary search.
QString IndexKey(uint32_t Index) { return QStringLiteral("%1").arg(Index, 8, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

void SetNullSRVDescriptorHook(TNullSRVDescriptorHook Hook) { g_NullSRVHook.Set(Hook); }

// Starts at 1, which leaves 0 to mean no heap in slaves and view records.
int32_t QMT_NextHeapUniqueID() { return g_HeapUniqueID.fetch_add(1) + 1; }

// ---------------------------------------------------------------- view records

void TQMT_Renderer_SRV_Data::Reset(bool FullReset) {
  // The record forgets its slot, so the next slave that sees it has to give it a fresh one.
  // Without FullReset the view description survives.
  IsSet = false;
  SRVDescriptorHandle12 = {};
  SRVDescriptorHeapPtr = nullptr;
  SRVDescriptorHeapUniqueID = 0;
  SRVDescriptorHeapIndex = -1;
  SRVTexIndexCB = -1;
  if (FullReset) SRViewDesc12 = {};
}

void TQMT_Renderer_UAV_Data::Reset(bool FullReset) {
  IsSet = false;
  UAVDescriptorHandle12 = {};
  UAVDescriptorHeapPtr = nullptr;
  UAVDescriptorHeapUniqueID = 0;
  UAVDescriptorHeapIndex = -1;
  if (FullReset) UAViewDesc12 = {};
}

// A partial reset keeps the number of entries, each reset on its own; a full one empties the list.
void TQMT_Renderer_UAV_Data_Array::Reset(bool FullReset) {
  for (auto& u : UAVs) u.Reset(FullReset);
  if (FullReset) UAVs.clear();
}

// ---------------------------------------------------------------- slaves list

TQMT_HeapSlavesList::TQMT_HeapSlavesList(TQMT_Renderer_D3D12_DescriptorHeapMaster*) { Clear(); }

TQMT_HeapSlavesList::~TQMT_HeapSlavesList() { Clear(); }

// Inserts in order of start index, so the allocator can read the gaps from neighbours. Takes over
// the item on success; when a range with the same start exists it throws, and the item still
// belongs to the caller. A null item is ignored.
void TQMT_HeapSlavesList::Add(PQMT_HeapSlavesListItem Item) {
  if (!Item) return;
  std::scoped_lock lock(*this);
  auto it = std::lower_bound(FList.begin(), FList.end(), Item->Index_Str,
                             [](PQMT_HeapSlavesListItem a, const QString& k) { return a->Index_Str < k; });
  if (it != FList.end() && (*it)->Index_Str == Item->Index_Str)
    throw std::runtime_error("String list does not allow duplicates");
  FList.insert(it, Item);
}

// Frees the item whether or not it is still in the list, and clears the caller's pointer. Clear
// depends on the first point: it detaches the item before the slave gets here.
bool TQMT_HeapSlavesList::RemoveAndNil(PQMT_HeapSlavesListItem& Item) {
  if (!Item) return false;
  std::scoped_lock lock(*this);
  auto it = std::find_if(FList.begin(), FList.end(),
                         [&](PQMT_HeapSlavesListItem a) { return a->Index_Str == Item->Index_Str; });
  if (it != FList.end()) FList.erase(it);
  PQMT_HeapSlavesListItem p = Item;
  Item = nullptr;  // the slave's own pointer, when passed by it
  delete p;
  return true;
}

// An index outside the list gives null, which is how the loops in the master find their end. The
// lock is released on return, so a caller that goes on using the item holds the list's lock
// itself.
PQMT_HeapSlavesListItem TQMT_HeapSlavesList::GetItem(int32_t Index) {
  std::scoped_lock lock(*this);
  if (Index < 0 || Index >= int32_t(FList.size())) return nullptr;
  return FList[size_t(Index)];
}

int32_t TQMT_HeapSlavesList::Count() {
  std::scoped_lock lock(*this);
  return int32_t(FList.size());
}

// Empties the list from the back and sets the slaves to nil. The lock stays held while SetToNil
// comes back in through RemoveAndNil on the same thread.
void TQMT_HeapSlavesList::Clear() {
  std::scoped_lock lock(*this);
  while (!FList.empty()) {
    const int32_t count = int32_t(FList.size());
    const int32_t pos = count - 1;
    PQMT_HeapSlavesListItem item = FList.back();
    FList.pop_back();  // detached first, so the slave's RemoveAndNil only frees it
    bool freed = false;
    try {
      // The slave is asked only while it still points at this item; otherwise SetToNil would give
      // up some other range.
      if (item->HeapSlave && item->HeapSlave->FHeapSlavesListItemPtr == item) freed = item->HeapSlave->SetToNil();
    } catch (const std::exception& e) {
      Log(QStringLiteral("TQMT_HeapSlavesList.Clear(Item[%1 / %2]).Item.HeapSlave.SetToNil exception: %3")
              .arg(pos).arg(count).arg(QString::fromUtf8(e.what())));
    }
    // When SetToNil returned true it has deleted the item already, and a second delete would free
    // it twice.
    if (!freed) {
      try {
        delete item;
      } catch (const std::exception& e) {
        Log(QStringLiteral("TQMT_HeapSlavesList.Clear(Item[%1 / %2]).Dispose(Item) exception: %3")
                .arg(pos).arg(count).arg(QString::fromUtf8(e.what())));
      }
    }
  }
}

// ---------------------------------------------------------------- master

TQMT_Renderer_D3D12_DescriptorHeapMaster::TQMT_Renderer_D3D12_DescriptorHeapMaster(const QString& _DebugName)
    : FDebugName(_DebugName), FHeapSlavesList_InUse(std::make_unique<TQMT_HeapSlavesList>(this)) {}

// Reset goes first, while the list pointer is still set: SetToNil of a slave reaches the list
// through it.
TQMT_Renderer_D3D12_DescriptorHeapMaster::~TQMT_Renderer_D3D12_DescriptorHeapMaster() {
  Reset();
  FHeapSlavesList_InUse.reset();
}

// Has three outcomes: without a device or descriptors the heap is freed and E_NOINTERFACE
// returned; with the same device and description nothing changes and the result is S_FALSE;
// otherwise a new heap replaces the old one. In the last case the slaves lose their ranges and
// have to call Init again.
HRESULT TQMT_Renderer_D3D12_DescriptorHeapMaster::Init(VkDevice Device, D3D12_DESCRIPTOR_HEAP_TYPE _Type,
                                                       uint32_t NumDescriptors, uint32_t Flags, uint32_t NodeMask,
                                                       const D3D12_CPU_DESCRIPTOR_HANDLE*) {
  HRESULT hr = S_OK;
  try {
    if (!Device || NumDescriptors == 0) {
      FHeap_DescriptorSize = 0;
      if (FHeap) {
        FHeap.reset();
        // The ranges stay, but no handle may keep pointing into the freed slots.
        FHeap_BaseDescriptorHandle_CPU = {};
        FHeap_BaseDescriptorHandle_GPU = {};
        std::scoped_lock lock(*FHeapSlavesList_InUse);
        for (int32_t i = 0; PQMT_HeapSlavesListItem item = FHeapSlavesList_InUse->GetItem(i); ++i)
          if (item->HeapSlave) {
            item->HeapSlave->FHeap_BaseDescriptorHandle_CPU = {};
            item->HeapSlave->FHeap_BaseDescriptorHandle_GPU = {};
          }
      }
      hr = E_NOINTERFACE;
    } else if (FHeap && Device == FHeap_D3D12DevicePtr && _Type == FHeap_Desc.Type &&
               NumDescriptors == FHeap_Desc.NumDescriptors && Flags == FHeap_Desc.Flags &&
               NodeMask == FHeap_Desc.NodeMask) {
      return S_FALSE;
    } else {
      Reset();
      FHeapUniqueID = QMT_NextHeapUniqueID();
      FHeap_D3D12DevicePtr = Device;
      FHeap_Desc.Type = _Type;
      FHeap_Desc.NumDescriptors = NumDescriptors;
      FHeap_Desc.Flags = Flags;
      FHeap_Desc.NodeMask = NodeMask;
      FHeap_DescriptorSize = int32_t(sizeof(TQMT_D3D12_Descriptor));
      FHeap = std::make_unique<ID3D12DescriptorHeap>(FHeap_Desc);
      if (!FHeap) {
        hr = E_POINTER;
      } else {
        if (!FDebugName.isEmpty()) FHeap->Name = FDebugName;
        FHeap_BaseDescriptorHandle_CPU = FHeap->GetCPUDescriptorHandleForHeapStart();
        // Only a shader-visible heap gets a GPU handle here; otherwise 0 tells the slaves that
        // there is none.
        FHeap_BaseDescriptorHandle_GPU = (Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE)
                                             ? FHeap->GetGPUDescriptorHandleForHeapStart()
                                             : D3D12_GPU_DESCRIPTOR_HANDLE{};
      }
    }
    if (FAILED(hr))
      Log(QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapMaster.Init(") + FDebugName + QStringLiteral(") error: ") +
          HResultToText(hr));
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapMaster.Init(") + FDebugName +
        QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    // hr may still be S_OK when the exception came, which must not pass as success; an earlier
    // failure code is kept.
    if (!FAILED(hr)) hr = E_UNEXPECTED;
  }
  return hr;
}

// Slaves let go of their handles before the slots are freed. They keep their assigned master, so
// they can be initialised again once the master has a new heap.
void TQMT_Renderer_D3D12_DescriptorHeapMaster::Reset() {
  if (FHeapSlavesList_InUse) FHeapSlavesList_InUse->Clear();
  if (FHeap) {
    FHeapUniqueID = QMT_NextHeapUniqueID();
    FHeap.reset();
  }
  FHeap_D3D12DevicePtr = VK_NULL_HANDLE;
  FHeap_BaseDescriptorHandle_CPU = {};
  FHeap_BaseDescriptorHandle_GPU = {};
}

// Reserves Count adjacent slots by best fit: the smallest gap that is large enough wins, and if
// there is none, the range goes after the last one. With ranges 0-3, 10-13 and 16-19 taken, Count
// 2 gets 14, an exact fit, rather than 4, and Count 8 gets 20. The slave works out its handles in
// its own Init.
HRESULT TQMT_Renderer_D3D12_DescriptorHeapMaster::AllocateSpaceForHeapSlave(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* Slave, uint32_t Count) {
  if (Count == 0 || FHeap_DescriptorSize == 0 || !FHeap || !Slave) return E_NOINTERFACE;
  const QString slaveName = Slave->FDebugName;
  // A range of the same size in the current heap is kept. Otherwise the old range is given up
  // before the search, so its slots count as free.
  if (PQMT_HeapSlavesListItem held = Slave->FHeapSlavesListItemPtr) {
    if (held->HeapPtr == FHeap.get() && held->HeapUniqueID == FHeapUniqueID && held->NumDescriptors == Count)
      return S_FALSE;
    Slave->SetToNil();
  }
  uint64_t start = 0;
  try {
    std::scoped_lock lock(*FHeapSlavesList_InUse);
    uint64_t position = 0, bestGap = std::numeric_limits<uint64_t>::max();
    bool found = false;
    for (int32_t i = 0;; ++i) {
      PQMT_HeapSlavesListItem item = FHeapSlavesList_InUse->GetItem(i);
      if (!item) break;
      const uint64_t first = item->Index_Start;
      const uint64_t gap = first > position ? first - position : 0;
      if (gap >= Count && gap < bestGap) {
        bestGap = gap;
        start = position;
        found = true;
        if (gap == Count) break;
      }
      position = first + item->NumDescriptors;
    }
    // position is now one past the last range, or 0 for an empty list.
    if (!found) start = position;
  } catch (const std::exception& e) {
    Log(FDebugName + QStringLiteral(".AllocateSpaceForHeapSlave(") + slaveName + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
    return E_UNEXPECTED;
  }
  // The sum is 64-bit because start is: in 32 bits, 20 + 4294967295 would wrap to 19 and pass.
  if (start + Count > FHeap_Desc.NumDescriptors) {
    Log(FDebugName + QStringLiteral(".AllocateSpaceForHeapSlave(") + slaveName +
        QStringLiteral(").AddNewListItem error: Not enough space"));
    return E_INVALIDARG;
  }
  auto* item = new TQMT_HeapSlavesListItem;
  try {
    item->HeapSlave = Slave;
    item->HeapPtr = FHeap.get();
    item->HeapUniqueID = FHeapUniqueID;
    item->Index_Start = uint32_t(start);
    item->Index_Str = IndexKey(item->Index_Start);
    item->Index_End = uint32_t(start + Count - 1);
    item->NumDescriptors = Count;
    FHeapSlavesList_InUse->Add(item);
    // Set only after Add has succeeded; when Add throws, the item is deleted below and the slave
    // must not point at it.
    Slave->FHeapSlavesListItemPtr = item;
  } catch (const std::exception& e) {
    delete item;
    Log(FDebugName + QStringLiteral(".AllocateSpaceForHeapSlave(") + slaveName +
        QStringLiteral(").AddNewListItem exception: ") + QString::fromUtf8(e.what()));
    return E_UNEXPECTED;
  }
  return S_OK;
}

// Translates an index within the slave's range into one of the heap. Checking against the range
// length, not the heap size, keeps a slave from writing into its neighbour's slots: a range
// starting at 14 with 2 slots takes index 1 to slot 15 and refuses 2.
bool TQMT_Renderer_D3D12_DescriptorHeapMaster::CopyDescriptorHandle(TQMT_Renderer_D3D12_DescriptorHeapSlave* Slave,
                                                                    uint32_t Index,
                                                                    const D3D12_CPU_DESCRIPTOR_HANDLE* SrcDescriptor) {
  if (!SrcDescriptor || !Slave || !Slave->FHeapSlavesListItemPtr) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle() error: (SrcDescriptor = nil) or (HeapSlave = nil) or "
                                    "(HeapSlave.FHeapSlavesListItemPtr = nil)"));
    return false;
  }
  if (!FHeap || FHeap_DescriptorSize == 0 || FHeap_Desc.NumDescriptors == 0) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle(Slave: ") + Slave->FDebugName +
        QStringLiteral(") error: HeapMaster not ready!"));
    return false;
  }
  const uint32_t length = Slave->FHeapSlavesListItemPtr->NumDescriptors;
  if (Index >= length) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle(Slave: ") + Slave->FDebugName +
        QStringLiteral(") error: Index too large (%1 > %2)").arg(Index).arg(length));
    return false;
  }
  return CopyDescriptorHandle(Slave->FHeapSlavesListItemPtr->Index_Start + Index, SrcDescriptor);
}

bool TQMT_Renderer_D3D12_DescriptorHeapMaster::CopyDescriptorHandle(uint32_t HeapIndex,
                                                                    const D3D12_CPU_DESCRIPTOR_HANDLE* SrcDescriptor) {
  if (!SrcDescriptor || SrcDescriptor->ptr == 0) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle() error: SrcDescritor(ptr) = NULL"));
    return false;
  }
  if (!FHeap || FHeap_DescriptorSize == 0 || FHeap_Desc.NumDescriptors == 0) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle() error: HeapMaster not ready!"));
    return false;
  }
  if (HeapIndex >= FHeap_Desc.NumDescriptors) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle() error: Index > NumDescriptors (%1 > %2)")
                         .arg(HeapIndex)
                         .arg(FHeap_Desc.NumDescriptors));
    return false;
  }
  const D3D12_CPU_DESCRIPTOR_HANDLE dest{FHeap_BaseDescriptorHandle_CPU.ptr + size_t(HeapIndex) * size_t(FHeap_DescriptorSize)};
  if (FHeap_BaseDescriptorHandle_CPU.ptr == 0 || dest.ptr == 0) {
    Log(FDebugName + QStringLiteral(".CopyDescriptorHandle() error: DestDescriptorHandle_CPU resolved to NULL"));
    return false;
  }
  // Copies the descriptor itself, not the handle; a slot copied onto itself is left alone and
  // still counts as success.
  if (dest.ptr != SrcDescriptor->ptr) *DescriptorFromHandle(dest) = *DescriptorFromHandle(*SrcDescriptor);
  return true;
}

// ---------------------------------------------------------------- slave

TQMT_Renderer_D3D12_DescriptorHeapSlave::TQMT_Renderer_D3D12_DescriptorHeapSlave(
    const QString& DebugName, TQMT_Renderer_D3D12_DescriptorHeapMaster* AssignedMaster)
    : FAssignedMaster(AssignedMaster), FDebugName(DebugName) {}

TQMT_Renderer_D3D12_DescriptorHeapSlave::~TQMT_Renderer_D3D12_DescriptorHeapSlave() { SetToNil(); }

// Reserves the range and derives the handles from its start. An unchanged setup returns S_FALSE
// early, in which case the slots are not refilled with NullDescriptor and the running counter is
// not rewound.
HRESULT TQMT_Renderer_D3D12_DescriptorHeapSlave::Init(uint32_t NumDescriptors, int32_t First_Next_Descriptor_BaseIndex,
                                                      const D3D12_CPU_DESCRIPTOR_HANDLE* NullDescriptor) {
  if (NumDescriptors == 0 || !FAssignedMaster || !FAssignedMaster->FHeap) return E_FAIL;
  HRESULT hr = S_OK;
  try {
    auto* m = FAssignedMaster;
    if (FHeapSlavesListItemPtr) {
      if (FHeap_D3D12DevicePtr == m->FHeap_D3D12DevicePtr && FHeapUniqueID == m->FHeapUniqueID &&
          FHeap_BaseDescriptorHandle_CPU.ptr != 0 &&
          (FHeap_BaseDescriptorHandle_GPU.ptr != 0) == (m->FHeap_BaseDescriptorHandle_GPU.ptr != 0) &&
          FHeap_First_Next_Descriptor_BaseIndex == First_Next_Descriptor_BaseIndex &&
          FHeapSlavesListItemPtr->NumDescriptors == NumDescriptors)
        return S_FALSE;
      // Done here so that AllocateSpaceForHeapSlave finds no held range; its SetToNil would wipe
      // the device and heap ID stored just below.
      m->FHeapSlavesList_InUse->RemoveAndNil(FHeapSlavesListItemPtr);
    }
    FHeap_D3D12DevicePtr = m->FHeap_D3D12DevicePtr;
    FHeapUniqueID = m->FHeapUniqueID;
    FHeap_First_Next_Descriptor_BaseIndex = First_Next_Descriptor_BaseIndex;
    hr = m->AllocateSpaceForHeapSlave(this, NumDescriptors);
    if (FAILED(hr)) {
      Log(QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapSlave.Init(") + FDebugName +
          QStringLiteral(") error: AllocateSpaceForHeapSlave failed"));
      return hr;
    }
    const size_t offset = size_t(FHeapSlavesListItemPtr->Index_Start) * size_t(m->FHeap_DescriptorSize);
    FHeap_BaseDescriptorHandle_CPU = {m->FHeap_BaseDescriptorHandle_CPU.ptr + offset};
    // A bare offset would look like a valid handle, so a master without GPU handles gives 0.
    FHeap_BaseDescriptorHandle_GPU = {m->FHeap_BaseDescriptorHandle_GPU.ptr ? m->FHeap_BaseDescriptorHandle_GPU.ptr + offset
                                                                            : 0};
    NumDescriptorsInHeapBy_DescriptorHandle_Next = FHeap_First_Next_Descriptor_BaseIndex;
    if (NullDescriptor)
      for (uint32_t i = 0; i < NumDescriptors; ++i) m->CopyDescriptorHandle(this, i, NullDescriptor);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapSlave.Init(") + FDebugName +
        QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    if (!FAILED(hr)) hr = E_UNEXPECTED;
  }
  return hr;
}

// Gives the range back and clears the handles; true means that the list item was deleted. The
// master and the first index stay, so Init can run again.
bool TQMT_Renderer_D3D12_DescriptorHeapSlave::SetToNil() {
  bool result = false;
  if (FHeapSlavesListItemPtr && FAssignedMaster && FAssignedMaster->FHeapSlavesList_InUse)
    result = FAssignedMaster->FHeapSlavesList_InUse->RemoveAndNil(FHeapSlavesListItemPtr);
  FHeap_BaseDescriptorHandle_CPU = {};
  FHeap_BaseDescriptorHandle_GPU = {};
  FHeap_D3D12DevicePtr = VK_NULL_HANDLE;
  FHeapUniqueID = 0;
  NumDescriptorsInHeapBy_DescriptorHandle_Next = FHeap_First_Next_Descriptor_BaseIndex;
  return result;
}

bool TQMT_Renderer_D3D12_DescriptorHeapSlave::IsNil() const {
  return !(FAssignedMaster && FAssignedMaster->FHeap &&
           (FHeap_BaseDescriptorHandle_CPU.ptr != 0 || FHeap_BaseDescriptorHandle_GPU.ptr != 0));
}

// Index counts from the start of the range, not from FHeap_First_Next_Descriptor_BaseIndex, and is
// not tested against the length; the caller keeps it inside.
D3D12_CPU_DESCRIPTOR_HANDLE TQMT_Renderer_D3D12_DescriptorHeapSlave::DescriptorHandle(int32_t Index) const {
  if (FHeap_BaseDescriptorHandle_CPU.ptr == 0 || !FAssignedMaster) return {};
  return {size_t(int64_t(FHeap_BaseDescriptorHandle_CPU.ptr) + int64_t(Index) * FAssignedMaster->FHeap_DescriptorSize)};
}

D3D12_GPU_DESCRIPTOR_HANDLE TQMT_Renderer_D3D12_DescriptorHeapSlave::DescriptorHandleGPU(int32_t Index) const {
  if (FHeap_BaseDescriptorHandle_GPU.ptr == 0 || !FAssignedMaster) return {};
  return {uint64_t(int64_t(FHeap_BaseDescriptorHandle_GPU.ptr) + int64_t(Index) * FAssignedMaster->FHeap_DescriptorSize)};
}

D3D12_CPU_DESCRIPTOR_HANDLE TQMT_Renderer_D3D12_DescriptorHeapSlave::DescriptorHandle_First() {
  NumDescriptorsInHeapBy_DescriptorHandle_Next = FHeap_First_Next_Descriptor_BaseIndex;
  return FHeap_BaseDescriptorHandle_CPU;
}

// Points at the slave's own field, so what it reads changes with Init and SetToNil, and it must
// not outlive the slave.
D3D12_CPU_DESCRIPTOR_HANDLE* TQMT_Renderer_D3D12_DescriptorHeapSlave::DescriptorHandle_First_Ptr() {
  NumDescriptorsInHeapBy_DescriptorHandle_Next = FHeap_First_Next_Descriptor_BaseIndex;
  return &FHeap_BaseDescriptorHandle_CPU;
}

// Hands out the slots in turn. With a first index of 0 and 3 slots, calls give 0, 1 and 2; the
// fourth logs the overflow and starts over at 0, a slot that was handed out before.
D3D12_CPU_DESCRIPTOR_HANDLE TQMT_Renderer_D3D12_DescriptorHeapSlave::DescriptorHandle_Next(int32_t* pIndex) {
  // pIndex is not written on this way out.
  if (!Heap() || !FHeapSlavesListItemPtr) return FHeap_BaseDescriptorHandle_CPU;
  int32_t& counter = NumDescriptorsInHeapBy_DescriptorHandle_Next;
  D3D12_CPU_DESCRIPTOR_HANDLE h;
  if (counter <= FHeap_First_Next_Descriptor_BaseIndex) {
    h = DescriptorHandle_First();
  } else if (counter < int32_t(NumDescriptors())) {
    h = DescriptorHandle(counter);
  } else {
    Log(QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapSlave(") + FDebugName +
        QStringLiteral(").DescriptorHandle_Next WARNING(ERROR): Index overflow[%1]").arg(counter));
    h = DescriptorHandle_First();
  }
  ++counter;
  if (pIndex) *pIndex = counter - 1;
  return h;
}

bool TQMT_Renderer_D3D12_DescriptorHeapSlave::CopyDescriptorHandle(uint32_t RangeStart_Index,
                                                                   const D3D12_CPU_DESCRIPTOR_HANDLE* SrcDescriptor,
                                                                   bool) {
  if (!FAssignedMaster) return false;
  return FAssignedMaster->CopyDescriptorHandle(this, RangeStart_Index, SrcDescriptor);
}

// Copies the record's view into a slot of this range, which works as a ring. A record that already
// has a slot here, at or below the counter, is written to that slot again; any other takes the
// slot at the counter. A missing handle is replaced by what the hook returns, if one is installed.
bool TQMT_Renderer_D3D12_DescriptorHeapSlave::SetDescriptorHandle_SRV(TQMT_Renderer_SRV_Data& SRVData) {
  const QString prefix = QStringLiteral("TQMT_Renderer_D3D12_DescriptorHeapSlave.SetDescriptorHandle_SRV(") + FDebugName;
  try {
    const int32_t base = FHeap_First_Next_Descriptor_BaseIndex;
    int32_t& counter = NumDescriptorsInHeapBy_DescriptorHandle_Next;
    const int32_t masterID = HeapUniqueID();
    int32_t i;
    if (SRVData.SRVDescriptorHeapPtr == this && SRVData.SRVDescriptorHeapUniqueID == masterID &&
        SRVData.SRVDescriptorHeapIndex >= base && SRVData.SRVDescriptorHeapIndex <= counter) {
      i = SRVData.SRVDescriptorHeapIndex;
    } else {
      SRVData.SRVDescriptorHeapPtr = this;
      SRVData.SRVDescriptorHeapUniqueID = masterID;
      // -1 marks the record as without a slot; if the copy fails it stays so and the next call
      // tries afresh.
      SRVData.SRVDescriptorHeapIndex = -1;
      i = counter;
    }
    const int32_t length = int32_t(NumDescriptors());
    QString error;
    if (i < 0)
      error = QStringLiteral(") error: DestIndex < 0");
    else if (i >= length)
      error = QStringLiteral(") error: DestIndex >= NumDescriptors (%1 > %2)").arg(i).arg(length);
    else if (!Heap())
      error = QStringLiteral(") error: Heap = nil");
    else if (i < base || i > counter)
      error = QStringLiteral(") error: DestIndex out of First-Next range");
    if (!error.isEmpty()) {
      Log(prefix + error);
      return false;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE src = SRVData.SRVDescriptorHandle12;
    if (src.ptr == 0) {
      TNullSRVDescriptorHook hook = g_NullSRVHook.Installed();
      if (hook) src = hook();
    }
    // A slot that could not be written holds a stale view: report it, keep the ring.
    if (!CopyDescriptorHandle(uint32_t(i), &src)) return false;
    // They differ only when a new slot was taken, so rewriting an old one does not move the ring.
    if (i != SRVData.SRVDescriptorHeapIndex) {
      SRVData.SRVDescriptorHeapIndex = i;
      SRVData.SRVTexIndexCB = i - base;
      // Steps from base to length - 1 and wraps: with base 2 and 8 slots, 2 goes to 3 and 7 back
      // to 2. The checks above have shown base <= i < length, so the divisor is at least 1.
      counter = base + ((counter - base + 1) % (length - base));
    }
    return true;
  } catch (const std::exception& e) {
    Log(prefix + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

// Gives a view record a slot and stores slave, heap ID, handle and index in it. A record from
// another slave or an earlier heap loses its old handle and gets a new slot even if
// UseExistingIndex is set. False means that there is no usable handle.
bool TQMT_Renderer_D3D12_DescriptorHeapSlave::CheckSetSlot(void*& HeapRef, int32_t& HeapID,
                                                           D3D12_CPU_DESCRIPTOR_HANDLE& Handle, int32_t& Index,
                                                           bool UseExistingIndex) {
  if (HeapID != FHeapUniqueID || HeapRef != this) {
    HeapRef = this;
    HeapID = FHeapUniqueID;
    Handle = {};
    UseExistingIndex = false;
  }
  // Only an index below the counter counts as handed out; otherwise DescriptorHandle_Next picks
  // the slot.
  if (UseExistingIndex && Index >= 0 && Index < int32_t(NumDescriptors()) &&
      Index < NumDescriptorsInHeapBy_DescriptorHandle_Next)
    Handle = DescriptorHandle(Index);
  else
    Handle = DescriptorHandle_Next(&Index);
  return Handle.ptr != 0;
}

bool TQMT_Renderer_D3D12_DescriptorHeapSlave::CheckSetDescriptorHandle_SRV(TQMT_Renderer_SRV_Data& SRV_Data,
                                                                           bool UseExistingIndex) {
  if (!Heap()) {
    // A partial reset: the record forgets its slot but keeps the view description for a later
    // attempt.
    SRV_Data.Reset(false);
    return false;
  }
  return CheckSetSlot(SRV_Data.SRVDescriptorHeapPtr, SRV_Data.SRVDescriptorHeapUniqueID,
                      SRV_Data.SRVDescriptorHandle12, SRV_Data.SRVDescriptorHeapIndex, UseExistingIndex);
}

bool TQMT_Renderer_D3D12_DescriptorHeapSlave::CheckSetDescriptorHandle_UAV(TQMT_Renderer_UAV_Data& UAV_Data,
                                                                           bool UseExistingIndex) {
  if (!Heap()) {
    UAV_Data.Reset(false);
    return false;
  }
  return CheckSetSlot(UAV_Data.UAVDescriptorHeapPtr, UAV_Data.UAVDescriptorHeapUniqueID,
                      UAV_Data.UAVDescriptorHandle12, UAV_Data.UAVDescriptorHeapIndex, UseExistingIndex);
}
