/*
 * Keeps one record per ID with its own bottom-level and top-level generators, and once per frame
 * merges the current records into a single top-level structure. Get_RASSBT creates or finds
 * records, their frame numbers decide whether Generate_RAS includes them, and the owner's
 * callbacks supply the frame number, reset the tables and do the actual build. The public methods
 * take FLock, but the record pointers they hand out stay valid only until the record is removed or
 * the manager is reset.
 */
#include "render/shaders/QMT_D3D12_DXR_RASSBT_Manager.h"

#include "render/foundation/QMT_Renderer_Types_Log.h"

TQMT_D3D12_DXR_RASSBT_Manager::TQMT_D3D12_DXR_RASSBT_Manager(TQMT_D3D12_DXR_RASSBT_Owner Owner)
    : FOwner(std::move(Owner)) {
  // Reads the name from FOwner, since the Owner parameter has already been moved from.
  FGenerator_BLAS.Init(FOwner.TechniqueName + QStringLiteral(".Generator_BLAS"));
  FGenerator_TLAS.Init(FOwner.TechniqueName + QStringLiteral(".Generator_TLAS"));
}

TQMT_D3D12_DXR_RASSBT_Manager::~TQMT_D3D12_DXR_RASSBT_Manager() { Reset(true); }

// With the flag set, a missing record is created and an existing one has its top-level instances
// reset for refilling. Without it this is a pure lookup that returns false and a null Record for
// an unknown ID.
bool TQMT_D3D12_DXR_RASSBT_Manager::Get_RASSBT(TQMT_D3D12_DXR_RASSBT*& Record, const QString& ID,
                                              bool CalledForGetOrUpdateTLAS) {
  std::scoped_lock Lock(FLock);
  Record = nullptr;
  auto It = FRASSBTs.find(ID);
  if (It != FRASSBTs.end()) {
    Record = It->second.get();
    if (CalledForGetOrUpdateTLAS) Record->RAS_Generator_TLAS.Reset();
    return true;
  }
  if (!CalledForGetOrUpdateTLAS) return false;
  auto New = std::make_unique<TQMT_D3D12_DXR_RASSBT>();
  New->ID = ID;
  New->RAS_Generator_BLAS.Init(ID);
  New->RAS_Generator_TLAS.Init(ID);
  // The raw pointer is taken before the move, which leaves New empty. The record stays at this
  // address when ownership passes to the container.
  Record = New.get();
  FRASSBTs.emplace(ID, std::move(New));
  return true;
}

// Index is a position in the container's order, not EntryNr, so it can change meaning when records
// are added or removed.
TQMT_D3D12_DXR_RASSBT* TQMT_D3D12_DXR_RASSBT_Manager::GetRASSBTNr(int32_t Index) {
  std::scoped_lock Lock(FLock);
  if (Index < 0 || size_t(Index) >= FRASSBTs.size()) return nullptr;
  return std::next(FRASSBTs.begin(), Index)->second.get();
}

int32_t TQMT_D3D12_DXR_RASSBT_Manager::Count() {
  std::scoped_lock Lock(FLock);
  return int32_t(FRASSBTs.size());
}

bool TQMT_D3D12_DXR_RASSBT_Manager::Remove_RASSBT(const QString& ID) {
  std::scoped_lock Lock(FLock);
  auto It = FRASSBTs.find(ID);
  if (It == FRASSBTs.end()) return false;
  It->second->RAS_Generator_BLAS.Reset();
  It->second->RAS_Generator_TLAS.Reset();
  FRASSBTs.erase(It);
  return true;
}

// Takes no lock itself; Reset and Reset_RASSBT call it with FLock already held.
void TQMT_D3D12_DXR_RASSBT_Manager::FreeAllRecords() {
  for (auto& [Id, Record] : FRASSBTs) {
    Record->RAS_Generator_BLAS.Reset();
    Record->RAS_Generator_TLAS.Reset();
  }
  FRASSBTs.clear();
}

void TQMT_D3D12_DXR_RASSBT_Manager::Reset(bool ReleaseResources) {
  std::scoped_lock Lock(FLock);
  // The owner's callback runs while FLock is held and before the records are freed.
  if (FOwner.SBTs_Reset) FOwner.SBTs_Reset(ReleaseResources);
  FGenerator_BLAS.Reset();
  FGenerator_TLAS.Reset();
  FreeAllRecords();
}

void TQMT_D3D12_DXR_RASSBT_Manager::Reset_RASSBT() {
  std::scoped_lock Lock(FLock);
  FreeAllRecords();
}

bool TQMT_D3D12_DXR_RASSBT_Manager::Generate_RAS(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                TQMT_Renderer_D3D12_DescriptorHeapSlave* Heap) {
  std::scoped_lock Lock(FLock);
  const uint64_t Frame = FOwner.RenderFrameNr ? FOwner.RenderFrameNr() : 0;
  // The merge runs at most once per frame number; further calls in the same frame return here.
  if (Frame == FRenderFrameNr_GenerateRAS) return true;
  FRenderFrameNr_GenerateRAS = Frame;
  if (FRASSBTs.empty()) return false;

  FGenerator_TLAS.Reset();
  int32_t k = 0;
  for (auto& [Id, Record] : FRASSBTs) {
    // Only entries both built and bound in this frame have hit-group records in its table.
    if (Record->RenderFrameNr_RAS == Frame && Record->RenderFrameNr_SBT == Frame) {
      // Numbers follow the order in which instances are added, without gaps. If the second of
      // three records is stale, they become 0, -1 and 1.
      Record->EntryNr = k++;
      FGenerator_TLAS.AddInstancesFrom(Record->RAS_Generator_TLAS);
    } else {
      Record->EntryNr = -1;
    }
  }
  uint64_t InstanceDescsSize = 0;
  FGenerator_TLAS.ComputeASBufferSizes(FOwner.Device, false, FRAYTRACING_TLAS_Scratch_DataSizeInBytes,
                                       FRAYTRACING_TLAS_Result_DataMaxSizeInBytes, InstanceDescsSize);
  const QString Prefix = FOwner.TechniqueName + QStringLiteral("RASSBT_Manager.Generate_RAS().ComputeASBufferSizes(");
  if (FRAYTRACING_TLAS_Scratch_DataSizeInBytes == 0) {
    RendererLog(Prefix + QStringLiteral("TLAS_Scratch_DataSizeInBytes) error: Size = 0"));
    return false;
  }
  if (FRAYTRACING_TLAS_Result_DataMaxSizeInBytes == 0) {
    RendererLog(Prefix + QStringLiteral("FRAYTRACING_TLAS_Result_DataMaxSizeInBytes) error: Size = 0"));
    return false;
  }
  if (InstanceDescsSize == 0) {
    RendererLog(Prefix + QStringLiteral("InstanceDescsSize) error: Size = 0"));
    return false;
  }
  if (!FOwner.BuildTLAS) return false;
  // The instance description size is rounded up to a multiple of 256: 300 becomes 512, while 256
  // stays 256.
  return FOwner.BuildTLAS(FGenerator_TLAS, CommandManager, Heap, FRAYTRACING_TLAS_Scratch_DataSizeInBytes,
                          FRAYTRACING_TLAS_Result_DataMaxSizeInBytes, (InstanceDescsSize + 255) & ~uint64_t(255));
}
