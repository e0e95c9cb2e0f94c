/*
 * Builds the binding table of a ray-tracing pass as a byte image and fills in the dispatch
 * description that points into it. DXRSBT_Generate checks its inputs, lets LayOut turn the pass
 * functions into ray-generation, miss and hit-group entries, copies identifiers and root arguments
 * into the image and hands that to the upload callback. The layout is kept until DXRSBT_Reset sets
 * the computed size back to 0, so changed records or addresses need a reset first. The
 * acceleration-structure manager must have numbered its entries before the layout, because
 * unnumbered records get no hit-group record.
 */
#include "render/shaders/QMT_D3D12_DXR_ShaderBindingTable.h"

#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

// Exact multiples stay as they are, and 80 with alignment 32 gives 111 / 32 * 32 = 96. The sum is
// done in 64 bits and the result cut to 32.
constexpr uint32_t RoundUp(uint64_t Value, uint32_t Alignment) {
  return uint32_t((Value + Alignment - 1) / Alignment * Alignment);
}

// The six root arguments of the full-access local root signature: the four constant buffers at
// registers 0..3, then the view and sampler tables.
std::array<uint64_t, 6> RootArguments(const TQMT_D3D12_DXR_SBT_Data& D) {
  // The order here is what the shaders see, and it differs from the field order of the struct,
  // which has the two descriptor tables first.
  return {D.DXR_GPUAddress_CB_inRootSig, D.DXR_GPUAddress_CB_Matrixes, D.DXR_GPUAddress_CB_Enhanced,
          D.DXR_GPUAddress_CB_Lights, D.DXR_GPUAddress_DescriptorHeap_Object_GPU_CBV_SRV_UAV,
          D.DXR_GPUAddress_DescriptorHeap_Object_GPU_SAMPLER};
}

// Feeds the error text of LayOut only; a kind without its own case is reported as DXR.
const char* FunctionTypeName(TQMT_D3D12_ShaderFunctionType Kind) {
  switch (Kind) {
    case sft_NULL: return "NULL";
    case sft_VertexShader: return "VertexShader";
    case sft_PixelShader: return "PixelShader";
    case sft_DomainShader: return "DomainShader";
    case sft_HullShader: return "HullShader";
    case sft_GeometryShader: return "GeometryShader";
    case sft_ComputeShader: return "ComputeShader";
    default: return "DXR";
  }
}

}  // namespace

void TQMT_D3D12_DXR_ShaderBindingTable::TSBTEntry::Init(const QString& EntryPoint, std::span<const uint64_t> InputData) {
  FEntryPoint = EntryPoint;
  // The data is copied because callers pass a span over the temporary array of RootArguments,
  // which is gone after the call.
  FInputData.assign(InputData.begin(), InputData.end());
}

// Manager and PassData are kept as plain pointers and must outlive the table. Null is accepted
// here and rejected in DXRSBT_Generate.
TQMT_D3D12_DXR_ShaderBindingTable::TQMT_D3D12_DXR_ShaderBindingTable(
    const QString& TechniqueName, TQMT_D3D12_DXR_RASSBT_Manager* Manager,
    const TQMT_D3D12_Shader_Technique_Pass_Data* PassData, int32_t PassNr, int32_t CallNr, TQMT_D3D12_DXR_SBTUpload Upload)
    : FTechniqueName(TechniqueName),
      FManager(Manager),
      FAssigned_Shader_Technique_Pass_Data(PassData),
      FAssigned_Shader_Technique_Pass_Nr(PassNr),
      FAssignedCallNr(CallNr),
      FUpload(std::move(Upload)) {}

// Zeroing the computed size is what makes the next DXRSBT_Generate lay out again. The dispatch
// description is left alone, so after a reset it still describes the former table until a
// generation succeeds.
void TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_Reset(bool ReleaseResources) {
  FDXRSBT_LengthUsed_RayGen = FDXRSBT_LengthUsed_Miss = FDXRSBT_LengthUsed_HitGroup = 0;
  FDXRSBT_RayGenEntrySize = FDXRSBT_MissEntrySize = FDXRSBT_HitGroupEntrySize = 0;
  FDXRSBT_RayGenSectionSize = FDXRSBT_MissSectionSize = FDXRSBT_HitGroupSectionSize = 0;
  FDXRSBT_RayGenSectionSizeAligned = FDXRSBT_MissSectionSizeAligned = FDXRSBT_HitGroupSectionSizeAligned = 0;
  FDXRSBT_ProgIDSize = FDXRSBT_ComputedSBTSize = 0;
  if (ReleaseResources) {
    FDXRSBT_RayGen.clear();
    FDXRSBT_Miss.clear();
    FDXRSBT_HitGroup.clear();
    FTable.clear();
    FGPUAddress = 0;
  }
}

void TQMT_D3D12_DXR_ShaderBindingTable::Add(TSBTEntryArray& Entries, uint32_t& Used, const QString& EntryPoint,
                                            std::span<const uint64_t> Data) {
  // The array keeps its length across resets; only the used part is rewritten.
  if (Entries.size() <= Used) Entries.resize(Used + 1);
  // Entries behind Used can still hold names and data of an earlier layout, so readers must stop
  // at the used length and not at the array size.
  Entries[Used++].Init(EntryPoint, Data);
}

// The three adders do not update any size, so they have to run before DXRSBT_ComputeSBTSize.
void TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_AddRayGenerationProgram(const QString& EntryPoint,
                                                                       std::span<const uint64_t> InputData) {
  Add(FDXRSBT_RayGen, FDXRSBT_LengthUsed_RayGen, EntryPoint, InputData);
}
void TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_AddMissProgram(const QString& EntryPoint,
                                                              std::span<const uint64_t> InputData) {
  Add(FDXRSBT_Miss, FDXRSBT_LengthUsed_Miss, EntryPoint, InputData);
}
void TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_AddHitGroup(const QString& EntryPoint,
                                                           std::span<const uint64_t> InputData) {
  Add(FDXRSBT_HitGroup, FDXRSBT_LengthUsed_HitGroup, EntryPoint, InputData);
}

// The records of a section share one stride, so the longest argument list decides: six arguments
// give 32 + 48 = 80, rounded up to 96. A section without entries still gets a stride of 32, but
// its size becomes 0.
uint32_t TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_GetEntrySize(const TSBTEntryArray& Entries, uint32_t Used) const {
  size_t MaxArgs = 0;
  for (uint32_t i = 0; i < Used && i < Entries.size(); ++i) MaxArgs = std::max(MaxArgs, Entries[i].FInputData.size());
  return RoundUp(kQMT_DXR_ShaderIdentifierSize + 8 * MaxArgs, kQMT_DXR_ShaderIdentifierSize);
}

// Each section is padded to 64 bytes because Direct3D 12 wants shader tables to start on that
// boundary. One ray-generation record of 96 bytes, one miss record of 32 and three hit-group
// records of 96 give 128 + 64 + 320 = 512.
uint32_t TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_ComputeSBTSize() {
  FDXRSBT_ProgIDSize = kQMT_DXR_ShaderIdentifierSize;
  FDXRSBT_RayGenEntrySize = DXRSBT_GetEntrySize(FDXRSBT_RayGen, FDXRSBT_LengthUsed_RayGen);
  FDXRSBT_MissEntrySize = DXRSBT_GetEntrySize(FDXRSBT_Miss, FDXRSBT_LengthUsed_Miss);
  FDXRSBT_HitGroupEntrySize = DXRSBT_GetEntrySize(FDXRSBT_HitGroup, FDXRSBT_LengthUsed_HitGroup);
  FDXRSBT_RayGenSectionSize = FDXRSBT_RayGenEntrySize * FDXRSBT_LengthUsed_RayGen;
  FDXRSBT_MissSectionSize = FDXRSBT_MissEntrySize * FDXRSBT_LengthUsed_Miss;
  FDXRSBT_HitGroupSectionSize = FDXRSBT_HitGroupEntrySize * FDXRSBT_LengthUsed_HitGroup;
  FDXRSBT_RayGenSectionSizeAligned = RoundUp(FDXRSBT_RayGenSectionSize, 64);
  FDXRSBT_MissSectionSizeAligned = RoundUp(FDXRSBT_MissSectionSize, 64);
  FDXRSBT_HitGroupSectionSizeAligned = RoundUp(FDXRSBT_HitGroupSectionSize, 64);
  // The total is 0 only when none of the sections has an entry, which DXRSBT_Generate reports as
  // an error.
  FDXRSBT_ComputedSBTSize = RoundUp(uint64_t(FDXRSBT_RayGenSectionSizeAligned) + FDXRSBT_MissSectionSizeAligned +
                                        FDXRSBT_HitGroupSectionSizeAligned,
                                    256);
  return FDXRSBT_ComputedSBTSize;
}

uint32_t TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_CopyShaderData(IQMT_D3D12_DXRStateObjectProperties* Properties,
                                                                  uint8_t* Destination, const TSBTEntryArray& Entries,
                                                                  uint32_t Used, uint32_t EntrySize) {
  // The destination advances by the section's stride, not by the bytes written, so a record with
  // fewer arguments leaves the zeros of the image behind it.
  for (uint32_t i = 0; i < Used; ++i) {
    const TSBTEntry& E = Entries[i];
    const void* Id = Properties->GetShaderIdentifier(E.FEntryPoint);
    if (!Id)
      throw std::range_error(
          ("TQMT_D3D12_DXR_ShaderBindingTable.DXRSBT_CopyShaderData() error: Unknown shader identifier used in the SBT [" +
           E.FEntryPoint + "]")
              .toStdString());
    std::memcpy(Destination, Id, kQMT_DXR_ShaderIdentifierSize);
    if (!E.FInputData.empty())
      std::memcpy(Destination + kQMT_DXR_ShaderIdentifierSize, E.FInputData.data(), 8 * E.FInputData.size());
    Destination += EntrySize;
  }
  // Must agree with the aligned section sizes of DXRSBT_ComputeSBTSize, since the caller places
  // the next section by this value while the dispatch description uses those.
  return RoundUp(uint64_t(EntrySize) * Used, 64);
}

// Walks the pass functions in order and collects hit shaders into groups. A group ends when a
// second shader of a kind it already has arrives: closest A, any B, closest C gives HitGroup0 from
// A and B, then HitGroup1 from C.
HRESULT TQMT_D3D12_DXR_ShaderBindingTable::LayOut(const QString& Prefix) {
  std::array<QString, 3> Pending;  // closest-hit, any-hit, intersection
  int32_t GroupNr = 0;
  // Does nothing while the group has no shader of this kind. The generated name must be known to
  // the state object, otherwise the copy of the identifiers throws.
  auto Flush = [&](int Kind) {
    if (Pending[Kind].isEmpty()) return;
    const QString Name = QStringLiteral("HitGroup%1").arg(GroupNr);
    // Writes the group once per entry of the frame, in the manager's order, so record i belongs to
    // instance i. With two groups and three entries, records 0 to 2 are HitGroup0 and 3 to 5 are
    // HitGroup1.
    for (int32_t i = 0, n = FManager->Count(); i < n; ++i) {
      TQMT_D3D12_DXR_RASSBT* R = FManager->GetRASSBTNr(i);
      if (R && R->EntryNr >= 0) DXRSBT_AddHitGroup(Name, RootArguments(R->SBT_Data));
    }
    ++GroupNr;
    for (QString& s : Pending) s.clear();
  };
  for (const auto& F : FAssigned_Shader_Technique_Pass_Data->ShaderPassFunctions) {
    switch (F.ShaderFunctionType) {
      case sft_DXR_RayGenShader: {
        // The ray-generation shader borrows the arguments of the first record; without a record
        // that has an ID, no ray-generation entry is added.
        TQMT_D3D12_DXR_RASSBT* First = FManager->GetRASSBTNr(0);
        if (First && !First->ID.isEmpty())
          DXRSBT_AddRayGenerationProgram(F.ShaderFunctionName, RootArguments(First->SBT_Data));
        break;
      }
      case sft_DXR_MissShader: DXRSBT_AddMissProgram(F.ShaderFunctionName, {}); break;
      case sft_DXR_HitClosestShader: Flush(0); Pending[0] = F.ShaderFunctionName; break;
      case sft_DXR_HitAnyShader: Flush(1); Pending[1] = F.ShaderFunctionName; break;
      case sft_DXR_HitIntersectionShader: Flush(2); Pending[2] = F.ShaderFunctionName; break;
      default:
        RendererLog(Prefix + QStringLiteral(") error: ShaderPassType(") +
                    QLatin1String(FunctionTypeName(F.ShaderFunctionType)) + QStringLiteral(") wrong: must be sft_DXR_..."));
        return E_FAIL;
    }
  }
  // No further function comes to close the last group, so it is written here if it has a
  // closest-hit shader.
  Flush(0);
  DXRSBT_ComputeSBTSize();
  return S_OK;
}

HRESULT TQMT_D3D12_DXR_ShaderBindingTable::DXRSBT_Generate(IQMT_D3D12_DXRStateObjectProperties* Properties,
                                                           TQMT_D3D12_Renderer_CommandManager* CommandManager) {
  const QString Prefix = QStringLiteral("TQMT_D3D12_DXR_ShaderBindingTable.DXRSBT_Generate(") + FTechniqueName;
  HRESULT Result = E_FAIL;
  try {
    if (!Properties) {
      RendererLog(Prefix + QStringLiteral(") error: DXRStateObjectProperties not assigned"));
      return E_FAIL;
    }
    if (!FAssigned_Shader_Technique_Pass_Data) {
      RendererLog(Prefix + QStringLiteral(") error: Shader_Technique_Pass_Data not assigned"));
      return E_FAIL;
    }
    if (FAssigned_Shader_Technique_Pass_Data->ShaderPassType != spt_DXR) {
      RendererLog(Prefix + QStringLiteral(") error: ShaderPassType(") +
                  ShaderPassTypeName(FAssigned_Shader_Technique_Pass_Data->ShaderPassType) +
                  QStringLiteral(") wrong: must be spt_DXR"));
      return E_FAIL;
    }
    if (!FManager || FManager->Count() == 0) {
      RendererLog(Prefix + QStringLiteral(") error: No Raytracing Accelleration structure(s) defined"));
      return E_FAIL;
    }
    // Root arguments are captured during the layout. While a layout exists, this step is skipped
    // and the addresses captured then are written again.
    if (FDXRSBT_ComputedSBTSize == 0 && FAILED(LayOut(Prefix))) return E_FAIL;
    if (FDXRSBT_ComputedSBTSize == 0) {
      RendererLog(Prefix + QStringLiteral(") error: DXRSBT_ComputedSBTSize = 0"));
      return E_FAIL;
    }
    Result = S_OK;  // the table's CPU image is ours to write
    // Refilling with zeros clears the gaps between records and sections, also when an earlier
    // image of the same size is being replaced.
    FTable.assign(FDXRSBT_ComputedSBTSize, 0);
    uint8_t* D = FTable.data();
    D += DXRSBT_CopyShaderData(Properties, D, FDXRSBT_RayGen, FDXRSBT_LengthUsed_RayGen, FDXRSBT_RayGenEntrySize);
    D += DXRSBT_CopyShaderData(Properties, D, FDXRSBT_Miss, FDXRSBT_LengthUsed_Miss, FDXRSBT_MissEntrySize);
    DXRSBT_CopyShaderData(Properties, D, FDXRSBT_HitGroup, FDXRSBT_LengthUsed_HitGroup, FDXRSBT_HitGroupEntrySize);

    // The image is finished at this point, so Table() can be read even though the call fails.
    if (!FUpload) {
      RendererLog(Prefix + QStringLiteral(") error: FDXRSBTBuffer not assigned"));
      return E_FAIL;
    }
    const QString Name = FTechniqueName + QStringLiteral(".SBT[%1, %2]").arg(FAssigned_Shader_Technique_Pass_Nr).arg(FAssignedCallNr);
    Result = FUpload(FTable, Name, CommandManager, FGPUAddress);
    if (FAILED(Result)) return Result;

    // Reached only after a successful upload, so a failed one leaves the former description in
    // place. With the sizes 128 and 64, the miss table starts at the base address + 128 and the
    // hit groups at + 192.
    D3D12_DISPATCH_RAYS_DESC& R = FDXR_Dispatch_Rays_Desc;
    R.RayGenerationShaderRecord = {FGPUAddress, FDXRSBT_RayGenSectionSize};
    R.MissShaderTable = {FGPUAddress + FDXRSBT_RayGenSectionSizeAligned, FDXRSBT_MissSectionSize, FDXRSBT_MissEntrySize};
    R.HitGroupTable = {FGPUAddress + FDXRSBT_RayGenSectionSizeAligned + FDXRSBT_MissSectionSizeAligned,
                       FDXRSBT_HitGroupSectionSize, FDXRSBT_HitGroupEntrySize};
    // No image size is known here; a dispatch with width and height 0 starts no rays, so both must
    // be set before use.
    R.Width = 0;
    R.Height = 0;
    R.Depth = 1;
    Result = S_OK;
  } catch (const std::exception& e) {
    RendererLog(Prefix + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    // An exception during the checks or the layout keeps E_FAIL; one during the copy or the upload
    // finds S_OK and becomes E_NOINTERFACE.
    if (!FAILED(Result)) Result = E_NOINTERFACE;
  }
  return Result;
}
