/*
 * Collects shader libraries, hit groups and root-signature associations as records, then flattens
 * them into one array of sub-objects and hands that to a device that creates the ray-tracing
 * pipeline. The Add methods fill the records, and DXRState_Generate reads them, checks the symbol
 * names through DXRState_BuildShaderExportList and keeps the resulting properties. The
 * descriptions are linked by raw pointers into the builder's own members, so strings are stored
 * before their addresses are taken and arrays get their final size before anything points into
 * them. Without a device from the caller, a stand-by device refuses creation with E_NOTIMPL.
 */
#include "render/shaders/QMT_D3D12_DXRState.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QSet>

#include <atomic>
#include <exception>

namespace {

// Turns an empty name into a null pointer, which marks the shader as absent in a hit-group
// description. The result is the address of the argument itself, so pass a stored member and not a
// temporary.
const QString* OrNil(const QString& S) { return S.isEmpty() ? nullptr : &S; }

// Fallback for builders constructed without a device. Its null root signatures still pass through
// DXRState_Generate into the sub-objects, and the refusal comes only from CreateStateObject.
class TNoRayTracingDevice final : public IQMT_D3D12_DXRDevice {
 public:
  TQMT_Renderer_D3D12_RootSignature* RootSignature_Objects_DXR_Global_Base() override { return nullptr; }
  TQMT_Renderer_D3D12_RootSignature* RootSignature_DXR_Dummy_Local() override { return nullptr; }
  HRESULT CreateStateObject(const D3D12_STATE_OBJECT_DESC&, const QString&,
                            IQMT_D3D12_DXRStateObjectPropertiesPtr& Properties) override {
    // Drops whatever the caller's pointer held, so a refused creation cannot be mistaken for an
    // earlier pipeline.
    Properties.reset();
    static std::atomic<bool> Told{false};
    // The atomic exchange lets exactly one call see false, so the message appears once even when
    // several threads create pipelines.
    if (!Told.exchange(true))
      RendererLog(QStringLiteral("Raytracing not supported: the device offers no VK_KHR_ray_tracing_pipeline"));
    return E_NOTIMPL;
  }
};

}  // namespace

// The function-local static is built on the first call and shared by every builder that passed no
// device. Callers must not delete it.
IQMT_D3D12_DXRDevice* QMT_D3D12_DXR_DefaultDevice() {
  static TNoRayTracingDevice Device;
  return &Device;
}

// ---- nested records

void TQMT_D3D12_DXRState::TLibrary::Init(const TQMT_D3D12_DXILBlobPtr& Blob, const QStringList& Symbols) {
  if (Symbols.isEmpty()) {
    RendererLog(QStringLiteral("TQMT_D3D12_DXRState.TLibrary.Init() error: ExportedSymbols empty"));
    return;
  }
  // Room for all names is reserved up front, so the strings do not move while the loop appends
  // them.
  FExportedSymbols.reserve(Symbols.size());
  for (qsizetype i = 0; i < Symbols.size(); ++i) {
    if (Symbols[i].isEmpty()) {
      RendererLog(QStringLiteral("TQMT_D3D12_DXRState.TLibrary.Init() error: ExportedSymbols[%1] empty").arg(i));
      return;
    }
    FExportedSymbols.push_back(Symbols[i]);
  }
  // The descriptions point into FExportedSymbols, which no longer grows.
  FExports.resize(FExportedSymbols.size());
  for (size_t i = 0; i < FExportedSymbols.size(); ++i) FExports[i].Name = &FExportedSymbols[i];
  // Holding the shared pointer keeps the bytecode alive for as long as this record exists, since
  // the description below stores only a raw address. A null blob gives a null address with length
  // 0.
  FDXILBlob = Blob;
  FLibraryDesc.pShaderBytecode = Blob ? Blob->Code.data() : nullptr;
  FLibraryDesc.BytecodeLength = Blob ? Blob->Code.size() : 0;
  FLibraryDesc.NumExports = uint32_t(FExports.size());
  FLibraryDesc.pExports = FExports.data();
}

// Copies the names into the record first and then points the description at those copies, so it
// does not depend on the caller's strings. The record must stay at its address afterwards. The
// any-hit and intersection names may be empty, the other two may not.
void TQMT_D3D12_DXRState::THitGroup::Init(const QString& HitGroupName, const QString& ClosestHit,
                                          const QString& AnyHit, const QString& Intersection) {
  if (HitGroupName.isEmpty() || ClosestHit.isEmpty()) {
    RendererLog(QStringLiteral("TQMT_D3D12_DXRState.THitGroup.Init(HitGroupName='%1' or ClosestHitSymbol='%2') error")
                    .arg(HitGroupName, ClosestHit));
    return;
  }
  FHitGroupName = HitGroupName;
  FClosestHitSymbol = ClosestHit;
  FAnyHitSymbol = AnyHit;
  FIntersectionSymbol = Intersection;
  FHitGroupDesc.HitGroupExport = &FHitGroupName;
  FHitGroupDesc.Type = D3D12_HIT_GROUP_TYPE_TRIANGLES;
  FHitGroupDesc.AnyHitShaderImport = OrNil(FAnyHitSymbol);
  FHitGroupDesc.ClosestHitShaderImport = OrNil(FClosestHitSymbol);
  FHitGroupDesc.IntersectionShaderImport = OrNil(FIntersectionSymbol);
}

void TQMT_D3D12_DXRState::TRootSignatureAssociation::Init(TQMT_Renderer_D3D12_RootSignature* RootSignature,
                                                          const QStringList& Symbols) {
  // The signature is kept as a plain pointer, so the caller must keep it alive until the pipeline
  // has been created.
  FRootSignature = RootSignature;
  FRootSignaturePointer.pRootSignature = RootSignature;
  FSymbols.reserve(Symbols.size());
  for (qsizetype i = 0; i < Symbols.size(); ++i) {
    if (Symbols[i].isEmpty()) {
      RendererLog(QStringLiteral("TQMT_D3D12_DXRState.TRootSignatureAssociation.Init() error: Symbols[%1] empty").arg(i));
      // Stops at the first empty name but keeps those before it: {"A", "", "B"} associates only
      // "A".
      break;
    }
    FSymbols.push_back(Symbols[i]);
  }
  // Addresses are taken in a second pass, once FSymbols has stopped growing; appending a name
  // later could leave these pointers dangling.
  for (const QString& s : FSymbols) FSymbolPointers.push_back(&s);
  // The link to the associated sub-object stays null here, because that array exists only once
  // DXRState_Generate has sized it.
  FAssociation.NumExports = uint32_t(FSymbolPointers.size());
  FAssociation.pExports = FSymbolPointers.data();
}

// ---- builder

TQMT_D3D12_DXRState::TQMT_D3D12_DXRState(const QString& StateName, TQMT_Renderer_D3D12_RenderState* RenderState,
                                         IQMT_D3D12_DXRDevice* Device)
    : FStateName(StateName), FAssigned_RenderState(RenderState), FDevice(Device ? Device : QMT_D3D12_DXR_DefaultDevice()) {}

void TQMT_D3D12_DXRState::DXRState_AddLibrary(const TQMT_D3D12_DXILBlobPtr& Blob, const QStringList& Symbols) {
  // The record is created inside the deque and initialised there. Filling a local one and copying
  // it in would leave its description pointing at the local's strings.
  FDXRState_Librarys.emplace_back();
  FDXRState_Librarys.back().Init(Blob, Symbols);
}

void TQMT_D3D12_DXRState::DXRState_AddHitGroup(const QString& HitGroupName, const QString& ClosestHitSymbol,
                                               const QString& AnyHitSymbol, const QString& IntersectionSymbol) {
  // Checked before the record is appended, so a refused hit group leaves nothing behind in the
  // deque.
  if (HitGroupName.isEmpty() || ClosestHitSymbol.isEmpty()) {
    RendererLog(QStringLiteral("TQMT_D3D12_DXRState.DXRState_AddHitGroup(%1) error: ").arg(FStateName) +
                QStringLiteral("HitGroupName and ClosestHitSymbol must not be empty"));
    return;
  }
  FDXRState_HitGroups.emplace_back();
  FDXRState_HitGroups.back().Init(HitGroupName, ClosestHitSymbol, AnyHitSymbol, IntersectionSymbol);
}

void TQMT_D3D12_DXRState::DXRState_AddRootSignatureAssociation(TQMT_Renderer_D3D12_RootSignature* RootSignature,
                                                               const QStringList& Symbols) {
  FDXRState_RootSignatureAssociations.emplace_back();
  FDXRState_RootSignatureAssociations.back().Init(RootSignature, Symbols);
}

// Works out which names the finished pipeline exposes: library symbols not consumed by a hit
// group, followed by the hit-group names. Libraries exporting RayGen, Miss and Hit plus a group HG
// with closest hit Hit give RayGen, Miss, HG.
bool TQMT_D3D12_DXRState::DXRState_BuildShaderExportList(QStringList& Exports) const {
  const QString Prefix = QStringLiteral("TQMT_D3D12_DXRState.DXRState_BuildShaderExportList() error: [");
  auto Fail = [&](const QString& Symbol, const char* What) {
    RendererLog(Prefix + Symbol + QLatin1String(What));
    return false;
  };
  QStringList Collected;
  // The set answers the lookups, while the list keeps the order in which libraries were added.
  QSet<QString> Known;
  for (const TLibrary& Lib : FDXRState_Librarys)
    for (const QString& s : Lib.FExportedSymbols) {
      if (Known.contains(s)) return Fail(s, "] Multiple definition of a symbol in the imported DXIL libraries");
      Known.insert(s);
      Collected << s;
    }
  for (const THitGroup& G : FDXRState_HitGroups) {
    if (!G.FAnyHitSymbol.isEmpty() && !Known.contains(G.FAnyHitSymbol))
      return Fail(G.FAnyHitSymbol, "] Any hit symbol not found in the imported DXIL libraries");
    if (!G.FClosestHitSymbol.isEmpty() && !Known.contains(G.FClosestHitSymbol))
      return Fail(G.FClosestHitSymbol, "] Closest hit symbol not found in the imported DXIL libraries");
    if (!G.FIntersectionSymbol.isEmpty() && !Known.contains(G.FIntersectionSymbol))
      return Fail(G.FIntersectionSymbol, "] Intersection symbol not found in the imported DXIL libraries");
    // Group names become known too, since a root-signature association may name a hit group as
    // well as a library symbol.
    Known.insert(G.FHitGroupName);
  }
  for (const TRootSignatureAssociation& A : FDXRState_RootSignatureAssociations)
    for (const QString& s : A.FSymbols)
      if (!s.isEmpty() && !Known.contains(s))
        return Fail(s, "] Root association symbol not found in the imported DXIL libraries and hit group names");
  // Removal waits until all checks have passed. Two groups may share a shader; the second
  // removeOne then finds nothing and changes nothing.
  for (const THitGroup& G : FDXRState_HitGroups)
    for (const QString* s : {&G.FAnyHitSymbol, &G.FClosestHitSymbol, &G.FIntersectionSymbol})
      if (!s->isEmpty()) Collected.removeOne(*s);
  for (const THitGroup& G : FDXRState_HitGroups) Collected << G.FHitGroupName;
  Exports = Collected;
  return true;
}

// Rebuilds the whole sub-object array from the records on each call, so it can run again after
// more records or other limits are set. The new properties are stored only after creation
// succeeded and delivered them.
HRESULT TQMT_D3D12_DXRState::DXRState_Generate() {
  const QString Prefix = QStringLiteral("TQMT_D3D12_DXRState[") + FStateName;
  HRESULT Result = E_FAIL;
  // Forgets the previous pipeline first, so a failed run does not leave old shader identifiers on
  // offer.
  FDXRStateObjectProperties.reset();
  try {
    // One slot per library and hit group, two per root-signature association (signature and link),
    // and five fixed ones: shader configuration, its association, global signature, dummy local
    // signature and pipeline configuration. One library, two hit groups and one association need 1
    // + 2 + 2 + 5 = 10. A new kind of sub-object must be counted here, or the writes below run
    // past the end.
    const size_t Count = FDXRState_Librarys.size() + FDXRState_HitGroups.size() +
                         2 * FDXRState_RootSignatureAssociations.size() + 5;
    FDXRState_SubObjects.assign(Count, D3D12_STATE_SUBOBJECT{});
    // Associations point at sub-objects: the array is sized once above and never moves.
    FAssociations.assign(FDXRState_RootSignatureAssociations.size() + 1, D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION{});
    size_t n = 0;
    for (const TLibrary& Lib : FDXRState_Librarys)
      FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY, &Lib.FLibraryDesc};
    for (const THitGroup& G : FDXRState_HitGroups)
      FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP, &G.FHitGroupDesc};

    FDXRState_Raytracing_Shader_Config.MaxPayloadSizeInBytes = FDXRState_MaxPayLoadSizeInBytes;
    FDXRState_Raytracing_Shader_Config.MaxAttributeSizeInBytes = FDXRState_MaxAttributeSizeInBytes;
    // Remembered because the association written next must point back at this slot; in the example
    // above it is 3.
    const size_t ConfigIndex = n;
    FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG, &FDXRState_Raytracing_Shader_Config};

    QStringList Names;
    DXRState_BuildShaderExportList(Names);  // the device judges what a failed list leaves
    // The names are copied into a member before their addresses are taken, as Names ends with the
    // try block while the sub-objects remain readable through SubObjects().
    FConfigExports.assign(Names.begin(), Names.end());
    FConfigExportPointers.clear();
    for (const QString& s : FConfigExports) FConfigExportPointers.push_back(&s);
    FAssociations[0] = {&FDXRState_SubObjects[ConfigIndex], uint32_t(FConfigExportPointers.size()),
                        FConfigExportPointers.data()};
    FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION, &FAssociations[0]};

    // Each signature is directly followed by the association that refers to it. FAssociations[0]
    // belongs to the shader configuration, hence the offset of one: in the example, association 0
    // uses slots 5 and 6 and FAssociations[1].
    for (size_t i = 0; i < FDXRState_RootSignatureAssociations.size(); ++i) {
      TRootSignatureAssociation& A = FDXRState_RootSignatureAssociations[i];
      const size_t RootIndex = n;
      FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, &A.FRootSignaturePointer};
      A.FAssociation.pSubobjectToAssociate = &FDXRState_SubObjects[RootIndex];
      FAssociations[i + 1] = A.FAssociation;
      FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION, &FAssociations[i + 1]};
    }
    FGlobalRootSignature.pRootSignature = FDevice->RootSignature_Objects_DXR_Global_Base();
    FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE, &FGlobalRootSignature};
    FDummyLocalRootSignature.pRootSignature = FDevice->RootSignature_DXR_Dummy_Local();
    FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, &FDummyLocalRootSignature};
    FPipelineConfig.MaxTraceRecursionDepth = FDXRState_MaxRecursionDepth;
    FDXRState_SubObjects[n++] = {D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG, &FPipelineConfig};

    D3D12_STATE_OBJECT_DESC Desc;
    Desc.Type = D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE;
    Desc.NumSubobjects = uint32_t(n);
    Desc.pSubobjects = FDXRState_SubObjects.data();
    IQMT_D3D12_DXRStateObjectPropertiesPtr Properties;
    Result = FDevice->CreateStateObject(Desc, FStateName, Properties);
    if (FAILED(Result)) {
      RendererLog(Prefix + QStringLiteral("].DXRState_Generate.CreateStateObject FAILED: Could not create the raytracing "
                                          "state object: ") +
                  HResultToText(Result));
      return Result;
    }
    // A success code without properties counts as failure, because shader identifiers could not be
    // looked up.
    if (!Properties) {
      Result = E_NOINTERFACE;
      RendererLog(Prefix + QStringLiteral("] error: Could not query DXRStateObjectProperties from DXRStateObject"));
      return Result;
    }
    FDXRStateObjectProperties = Properties;
    RendererLog(Prefix + QStringLiteral("]: Get stacksize: ") +
                IntToStrThousandsPadded(int64_t(Properties->GetPipelineStackSize()), 8));
    Result = S_OK;
  } catch (const std::exception& e) {
    RendererLog(Prefix + QStringLiteral("].DXRState_Generate.CreateStateObject Exception: ") + QString::fromUtf8(e.what()));
    // An exception before creation leaves the initial E_FAIL in place. One thrown after the device
    // reported success, such as while logging, must not return a success code.
    if (!FAILED(Result)) Result = E_UNEXPECTED;
  }
  return Result;
}

void TQMT_D3D12_DXRState::DXRState_Clear() {
  // The device keeps the pipeline alive while frames in flight use it (shared ownership).
  FDXRStateObjectProperties.reset();
  // The sub-objects go before the records they point into. State name, device and size limits
  // survive, so the builder can be filled again.
  FDXRState_SubObjects.clear();
  FAssociations.clear();
  FDXRState_Librarys.clear();
  FDXRState_HitGroups.clear();
  FDXRState_RootSignatureAssociations.clear();
}
