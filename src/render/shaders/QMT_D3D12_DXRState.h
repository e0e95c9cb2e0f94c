#pragma once
// Ray-tracing pipeline builder: libraries, hit groups and local root-signature associations are
// collected, then laid out as the sub-objects of one pipeline and handed to the device. The
// builder owns every string and description the sub-objects point at, so it must outlive the
// creation call.
// Vulkan backend: the device side (IQMT_D3D12_DXRDevice) maps the sub-objects onto
// VK_KHR_ray_tracing_pipeline; a device without it answers "not supported".

#include "platform/Win32_Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct TQMT_Renderer_D3D12_RootSignature;
struct TQMT_Renderer_D3D12_RenderState;

enum D3D12_STATE_SUBOBJECT_TYPE : uint32_t {
  D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE = 1,
  D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE = 2,
  D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY = 5,
  D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION = 8,
  D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG = 9,
  D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG = 10,
  D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP = 11,
};
enum D3D12_HIT_GROUP_TYPE : uint32_t { D3D12_HIT_GROUP_TYPE_TRIANGLES = 0 };
enum D3D12_STATE_OBJECT_TYPE : uint32_t { D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE = 3 };

struct D3D12_STATE_SUBOBJECT {
  D3D12_STATE_SUBOBJECT_TYPE Type = D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY;
  const void* pDesc = nullptr;
};
struct D3D12_EXPORT_DESC {
  const QString* Name = nullptr;
  const QString* ExportToRename = nullptr;
  uint32_t Flags = 0;
};
struct D3D12_DXIL_LIBRARY_DESC {
  const void* pShaderBytecode = nullptr;
  size_t BytecodeLength = 0;
  uint32_t NumExports = 0;
  const D3D12_EXPORT_DESC* pExports = nullptr;
};
struct D3D12_HIT_GROUP_DESC {
  const QString* HitGroupExport = nullptr;
  D3D12_HIT_GROUP_TYPE Type = D3D12_HIT_GROUP_TYPE_TRIANGLES;
  const QString* AnyHitShaderImport = nullptr;
  const QString* ClosestHitShaderImport = nullptr;
  const QString* IntersectionShaderImport = nullptr;
};
struct D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION {
  const D3D12_STATE_SUBOBJECT* pSubobjectToAssociate = nullptr;
  uint32_t NumExports = 0;
  const QString* const* pExports = nullptr;
};
struct D3D12_RAYTRACING_SHADER_CONFIG {
  uint32_t MaxPayloadSizeInBytes = 0;
  uint32_t MaxAttributeSizeInBytes = 0;
};
struct D3D12_RAYTRACING_PIPELINE_CONFIG {
  uint32_t MaxTraceRecursionDepth = 0;
};
struct D3D12_ROOT_SIGNATURE_DESC_REF {
  TQMT_Renderer_D3D12_RootSignature* pRootSignature = nullptr;
};
struct D3D12_STATE_OBJECT_DESC {
  D3D12_STATE_OBJECT_TYPE Type = D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE;
  uint32_t NumSubobjects = 0;
  const D3D12_STATE_SUBOBJECT* pSubobjects = nullptr;
};

// The compiled code of one library (SPIR-V here); shared, since pipelines reference it.
struct TQMT_D3D12_DXILBlob {
  std::vector<uint8_t> Code;
};
using TQMT_D3D12_DXILBlobPtr = std::shared_ptr<const TQMT_D3D12_DXILBlob>;

// A created pipeline's shader identifiers (32 bytes each), by export name.
struct IQMT_D3D12_DXRStateObjectProperties {
  virtual ~IQMT_D3D12_DXRStateObjectProperties() = default;
  // nullptr for a name the pipeline does not export.
  virtual const void* GetShaderIdentifier(const QString& ExportName) = 0;
  virtual uint64_t GetPipelineStackSize() = 0;
};
using IQMT_D3D12_DXRStateObjectPropertiesPtr = std::shared_ptr<IQMT_D3D12_DXRStateObjectProperties>;

// The renderer's side of pipeline creation.
struct IQMT_D3D12_DXRDevice {
  virtual ~IQMT_D3D12_DXRDevice() = default;
  virtual TQMT_Renderer_D3D12_RootSignature* RootSignature_Objects_DXR_Global_Base() = 0;
  virtual TQMT_Renderer_D3D12_RootSignature* RootSignature_DXR_Dummy_Local() = 0;
  virtual HRESULT CreateStateObject(const D3D12_STATE_OBJECT_DESC& Desc, const QString& Name,
                                    IQMT_D3D12_DXRStateObjectPropertiesPtr& Properties) = 0;
};
// The device of this machine's renderer: no Vulkan driver here offers ray-tracing pipelines, so
// creation answers E_NOTIMPL and says so once per program run.
IQMT_D3D12_DXRDevice* QMT_D3D12_DXR_DefaultDevice();

constexpr uint32_t kQMT_DXR_ShaderIdentifierSize = 32;

class TQMT_D3D12_DXRState {
 public:
  struct TLibrary {
    void Init(const TQMT_D3D12_DXILBlobPtr& Blob, const QStringList& Symbols);
    std::vector<QString> FExportedSymbols;
    std::vector<D3D12_EXPORT_DESC> FExports;
    TQMT_D3D12_DXILBlobPtr FDXILBlob;
    D3D12_DXIL_LIBRARY_DESC FLibraryDesc;
  };
  struct THitGroup {
    void Init(const QString& HitGroupName, const QString& ClosestHit, const QString& AnyHit,
              const QString& Intersection);
    QString FHitGroupName, FClosestHitSymbol, FAnyHitSymbol, FIntersectionSymbol;
    D3D12_HIT_GROUP_DESC FHitGroupDesc;
  };
  struct TRootSignatureAssociation {
    void Init(TQMT_Renderer_D3D12_RootSignature* RootSignature, const QStringList& Symbols);
    TQMT_Renderer_D3D12_RootSignature* FRootSignature = nullptr;
    D3D12_ROOT_SIGNATURE_DESC_REF FRootSignaturePointer;
    std::vector<QString> FSymbols;
    std::vector<const QString*> FSymbolPointers;
    D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION FAssociation;
  };

  TQMT_D3D12_DXRState(const QString& StateName, TQMT_Renderer_D3D12_RenderState* RenderState,
                      IQMT_D3D12_DXRDevice* Device = nullptr);
  ~TQMT_D3D12_DXRState() { DXRState_Clear(); }
  TQMT_D3D12_DXRState(const TQMT_D3D12_DXRState&) = delete;
  TQMT_D3D12_DXRState& operator=(const TQMT_D3D12_DXRState&) = delete;

  void DXRState_AddLibrary(const TQMT_D3D12_DXILBlobPtr& Blob, const QStringList& Symbols);
  void DXRState_AddHitGroup(const QString& HitGroupName, const QString& ClosestHitSymbol,
                            const QString& AnyHitSymbol, const QString& IntersectionSymbol);
  void DXRState_AddRootSignatureAssociation(TQMT_Renderer_D3D12_RootSignature* RootSignature,
                                            const QStringList& Symbols);
  void SetMaxPayLoadSizeInBytes(uint32_t Value) { FDXRState_MaxPayLoadSizeInBytes = Value; }
  void SetMaxAttributeSizeInBytes(uint32_t Value) { FDXRState_MaxAttributeSizeInBytes = Value; }
  void SetMaxRecursionDepth(uint32_t Value) { FDXRState_MaxRecursionDepth = Value; }

  // False (logged) for a symbol exported twice or a hit-group / association symbol nobody
  // exports; Exports is then left as it was.
  bool DXRState_BuildShaderExportList(QStringList& Exports) const;
  HRESULT DXRState_Generate();
  void DXRState_Clear();

  const QString& StateName() const { return FStateName; }
  TQMT_Renderer_D3D12_RenderState* AssignedRenderState() const { return FAssigned_RenderState; }
  const IQMT_D3D12_DXRStateObjectPropertiesPtr& DXRStateObjectProperties() const { return FDXRStateObjectProperties; }
  const std::vector<D3D12_STATE_SUBOBJECT>& SubObjects() const { return FDXRState_SubObjects; }
  const std::deque<TLibrary>& Librarys() const { return FDXRState_Librarys; }
  const std::deque<THitGroup>& HitGroups() const { return FDXRState_HitGroups; }
  const std::deque<TRootSignatureAssociation>& RootSignatureAssociations() const {
    return FDXRState_RootSignatureAssociations;
  }
  uint32_t MaxPayLoadSizeInBytes() const { return FDXRState_MaxPayLoadSizeInBytes; }
  uint32_t MaxAttributeSizeInBytes() const { return FDXRState_MaxAttributeSizeInBytes; }
  uint32_t MaxRecursionDepth() const { return FDXRState_MaxRecursionDepth; }

 private:
  QString FStateName;
  TQMT_Renderer_D3D12_RenderState* FAssigned_RenderState;
  IQMT_D3D12_DXRDevice* FDevice;
  IQMT_D3D12_DXRStateObjectPropertiesPtr FDXRStateObjectProperties;
  std::vector<D3D12_STATE_SUBOBJECT> FDXRState_SubObjects;
  // Deques: the descriptions point into their own records, which must not move as more are added.
  std::deque<TLibrary> FDXRState_Librarys;
  std::deque<THitGroup> FDXRState_HitGroups;
  std::deque<TRootSignatureAssociation> FDXRState_RootSignatureAssociations;
  D3D12_RAYTRACING_SHADER_CONFIG FDXRState_Raytracing_Shader_Config;
  D3D12_RAYTRACING_PIPELINE_CONFIG FPipelineConfig;
  D3D12_ROOT_SIGNATURE_DESC_REF FGlobalRootSignature, FDummyLocalRootSignature;
  // The shader configuration's association and the export names it points at.
  std::vector<QString> FConfigExports;
  std::vector<const QString*> FConfigExportPointers;
  std::vector<D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION> FAssociations;
  uint32_t FDXRState_MaxPayLoadSizeInBytes = 32;
  uint32_t FDXRState_MaxAttributeSizeInBytes = 8;
  uint32_t FDXRState_MaxRecursionDepth = 10;
};
