// The image object's own GPU working set: two command managers, ten descriptor ranges of the
// renderer's master heaps and four constant-buffer rings, reserved per load and given back on
// unloading.

#include "render/objects/QMT_D3D_Image.h"

#include "core/ScopeExit.h"
#include "render/core/QMT_D3D12_VkDevice.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <exception>

namespace {

// Bytes per material record, used both as the stride of the material buffer and to work out its
// total size.
constexpr int32_t kMaterialRecordSize = 552;

// Rounds a count that is not negative up to a multiple of 64: 0 stays 0, 64 stays 64, 65 becomes
// 128. The sum is made in 64 bits and narrowed at the end.
int32_t RoundUp64(int64_t v) { return int32_t((v + 63) / 64 * 64); }

}  // namespace

// The pointers are borrowed and may be null, since CreateGPUWrappers makes no ranges without a
// renderer or master heap. A range missing from this list would not be given back by
// D3D12_Release.
std::vector<TQMT_Renderer_D3D12_DescriptorHeapSlave*> TQMT_D3D_Image::DescriptorRanges() const {
  return {FD3D12Obj_DescriptorHeap_CPU_RTV_RTs.get(),
          FD3D12Obj_DescriptorHeap_CPU_DSV.get(),
          FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex.get(),
          FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.get(),
          FD3D12Obj_DescriptorHeap_CPU_SAMPLER.get(),
          FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV.get(),
          FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global.get(),
          FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute.get(),
          FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator.get(),
          FD3D12Obj_DescriptorHeap_GPU_SAMPLER.get()};
}

// Makes the wrapper objects that D3D12_Initialize later fills through Init. It has to come first,
// because D3D12_Initialize uses both command managers without a null test. Without a renderer the
// managers exist but all ranges stay null.
void TQMT_D3D_Image::CreateGPUWrappers() {
  FD3D12Obj_CommandManager_Graphics = std::make_unique<TQMT_D3D12_Renderer_CommandManager>();
  FD3D12Obj_CommandManager_Copy = std::make_unique<TQMT_D3D12_Renderer_CommandManager>();
  FD3D12Obj_ConstantBuffer_inRootSig_GPU.Prepare(0);
  FD3D12Obj_ConstantBuffer_Matrixes_GPU.Prepare(0);
  FD3D12Obj_ConstantBuffer_Enhanced_GPU.Prepare(0);
  FD3D12Obj_ConstantBuffer_Lights_GPU.Prepare(0);
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (!r) return;
  // Each range is named after its field and the object, which tells the objects apart within a
  // shared master heap. A missing master yields null here, and D3D12_Initialize turns that into an
  // error when it reserves the range.
  auto range = [&](const char* Field, TQMT_Renderer_D3D12_DescriptorHeapMaster* Master) {
    return Master ? std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
                        QLatin1String(Field) + QLatin1Char('.') + FBasicObjectName, Master)
                  : nullptr;
  };
  FD3D12Obj_DescriptorHeap_CPU_RTV_RTs =
      range("FD3D12Obj_DescriptorHeap_CPU_RTV_RTs", r->FD3D12_DescriptorHeap_CPU_RTV_Master);
  FD3D12Obj_DescriptorHeap_CPU_DSV =
      range("FD3D12Obj_DescriptorHeap_CPU_DSV", r->FD3D12_DescriptorHeap_CPU_DSV_Master);
  FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex = range("FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex",
                                                           r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
  FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV =
      range("FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV", r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
  FD3D12Obj_DescriptorHeap_CPU_SAMPLER =
      range("FD3D12Obj_DescriptorHeap_CPU_SAMPLER", r->FD3D12_DescriptorHeap_CPU_SAMPLER_Master);
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV =
      range("FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV", r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
  // This range, the main one, the compute one and the mipmap one all come from the same
  // shader-visible master heap. Direct3D 12 allows one such view heap to be set on a command list
  // at a time, so passes can change ranges without changing heaps.
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global = range(
      "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global", r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute = range("FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute",
                                                           r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator =
      range("FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator",
            r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
  FD3D12Obj_DescriptorHeap_GPU_SAMPLER =
      range("FD3D12Obj_DescriptorHeap_GPU_SAMPLER", r->FD3D12_DescriptorHeap_GPU_SAMPLER_Master);
}

// Chooses whether the object draws with a technique of its own, and compiles that technique when
// it does.
void TQMT_D3D_Image::D3D12_InitializeGraphicsTechnique() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  auto* own = FD3D12Obj_ShaderTechnique_Graphics_Own.get();
  // The base technique of the base file is the shared default handle's: an object without an
  // effect file of its own draws with that handle and compiles nothing of its own.
  if (V.ShaderFile.isEmpty() || !r) {
    // Only a selection of the own handle is withdrawn; any other selected handle stays. The own
    // handle itself is kept, so a later load with an effect file can use it again.
    if (own && FD3D12Obj_ShaderTechnique_Graphics == own) {
      FD3D12Obj_ShaderTechnique_Graphics = nullptr;
      FD3D12Obj_ShaderTechniqueSettings = nullptr;
    }
    return;
  }
  if (!own)
    if (IQMT_RendererSubsystemFactory* f = RendererSubsystemFactory())
      FD3D12Obj_ShaderTechnique_Graphics_Own.reset(f->CreateTechnique(
          r, r->FD3D12_Shader_Manager, QStringLiteral("ST_Obj_Graphics_") + QString::number(FAddress)));
  // Also null when no factory is installed or it returned another type; the earlier selection then
  // stays in place.
  auto* h = dynamic_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(FD3D12Obj_ShaderTechnique_Graphics_Own.get());
  if (!h) return;
  if (!FD3D12Obj_ShaderTechniqueSettings_Own)
    FD3D12Obj_ShaderTechniqueSettings_Own = std::make_unique<TQMT_D3D12_Shader_Technique_Settings>();
  {
    // The handle is its own lock; the render thread reads its description while drawing.
    h->Acquire();
    // Releases the lock at the end of this block, also when a call below throws.
    TScopeExit release([h] { h->Release(); });
    // The base description goes in first and the object's own settings after it, so that they are
    // not overwritten. All of it has to be in place before Init, which builds from it.
    r->ObjectGraphicsTechniqueDesc(*h->BaseStateDesc());
    h->SetBaseRootSignature_Graphics(&r->FD3D12_RootSignature_Objects_Graphics);
    h->SetBaseRootSignature_Compute(&r->FD3D12_RootSignature_Objects_Compute_ModelAnimation);
    // Format 0 is DXGI_FORMAT_UNKNOWN: no format was asked for, and the one from the base
    // description remains.
    if (V.ShaderRendertargetData.Format != 0) h->SetQuad2DPass_RTVFormat(V.ShaderRendertargetData.Format);
    // A file or technique that is not there leaves the handle invalid: the object draws nothing,
    // and the shader manager has logged why.
    h->Init(V.ShaderFile, V.ShaderTechniqueToUse, FD3D12Obj_ShaderTechniqueSettings_Own.get(), INFINITE);
  }
  // Both selections are plain pointers to objects held by the _Own members, so D3D12_Finalize has
  // to clear them before it destroys the handle.
  FD3D12Obj_ShaderTechnique_Graphics = h;
  FD3D12Obj_ShaderTechniqueSettings = FD3D12Obj_ShaderTechniqueSettings_Own.get();
}

// Builds the working set step by step and ends with an open graphics command list. A
// std::exception is logged and becomes a negative result instead of reaching the caller. Parts
// made before a failure are not undone here; D3D12_Release gives them back.
HRESULT TQMT_D3D_Image::D3D12_Initialize() {
  HRESULT result = E_FAIL;
  const QString P = FBasicObjectName + QLatin1Char('.');
  try {
    TQMT_D3D_Renderer* r = FAssigned_Renderer;
    if (!r || !r->D3D_DeviceIfAny()) throw EDirectX(QStringLiteral("no device"));
    ID3D12Device* dev = &r->FD3D12_Device->D3D12;
    // At least one, since the count multiplies the ring and range sizes below and a zero would
    // leave them empty.
    const int32_t B = std::max(1, r->FDXGI_BackbufferCount);
    // The failing code is stored before DXCheckResult sees it, so the catch block can still return
    // the precise error when that call throws.
    auto check = [&](HRESULT hr, const QString& Text) {
      if (FAILED(hr)) result = hr;
      DXCheckResult(hr, false, true, Text);
    };
    // A manager that still holds its objects is kept, so a repeated call does not create them
    // twice.
    if (FD3D12Obj_CommandManager_Graphics->IsNil())
      check(FD3D12Obj_CommandManager_Graphics->Init(P + QStringLiteral("FD3D12Obj_CommandManager_Graphics"),
                                                    dev, B, D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr,
                                                    D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME, 0, 0),
            P + QStringLiteral("FD3D12Obj_CommandManager_Graphics.Init(Direct, Realtime/High)"));
    // Despite its name this manager records direct command lists, and it is set up with 1 where
    // the graphics manager gets the back-buffer count.
    if (FD3D12Obj_CommandManager_Copy->IsNil())
      check(FD3D12Obj_CommandManager_Copy->Init(P + QStringLiteral("FD3D12Obj_CommandManager_Copy"), dev, 1,
                                                D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr,
                                                D3D12_COMMAND_QUEUE_PRIORITY_HIGH, 0, 0),
            P + QStringLiteral("FD3D12Obj_CommandManager_Copy.Init(Copy, Normal)"));

    const int32_t O = r->FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Textures;
    const int64_t T = FImage_TexturesCount, M = FShaderMaskTexturesCount, R = FD3D12Obj_NumRTsUAVs;
    const int64_t D = F3DModel_Object ? F3DModel_Object->TexturesCount() : 0;
    // The counts are added in 64 bits. With an offset of 0, one texture, two masks and nothing
    // else, this is 16 * (8 * 2 + 4 + 2) = 352, rounded up to 384.
    FObjectDescriptorCount_CBV_SRV_UAV_Base = RoundUp64(O + 16 * ((T + 7) * 2 + 4 + M + 2 * R + D));
    // Leaves room for two full sets per back buffer plus the extra views. With 2 back buffers and
    // a base count of 384 this is 4 * (384 + 4 + 3) = 1564, rounded up to 1600.
    FObjectDescriptorCount_CPU_CBV_SRV_UAV =
        RoundUp64(int64_t(2 * B) * (FObjectDescriptorCount_CBV_SRV_UAV_Base + 2 * B + 3));

    // Stops the whole initialisation when a range has no wrapper or its reservation fails, so the
    // code below can use the ranges without testing them.
    auto reserve = [&](const std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave>& S, const char* Field,
                       int64_t N, int32_t First, const D3D12_CPU_DESCRIPTOR_HANDLE* Null) {
      if (!S) throw EDirectX(P + QLatin1String(Field) + QStringLiteral(": no master heap"));
      check(S->Init(uint32_t(N), First, Null), P + QLatin1String(Field) + QStringLiteral(".Init()"));
    };
    reserve(FD3D12Obj_DescriptorHeap_CPU_RTV_RTs, "FD3D12Obj_DescriptorHeap_CPU_RTV_RTs", 16, 0, nullptr);
    reserve(FD3D12Obj_DescriptorHeap_CPU_DSV, "FD3D12Obj_DescriptorHeap_CPU_DSV", 16, 0, nullptr);
    reserve(FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV, "FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV",
            FObjectDescriptorCount_CPU_CBV_SRV_UAV, 0, nullptr);
    // Ten of the 16 slots are used by PrepareDrawState, one per texture stage; the shader-visible
    // sampler range has to offer the same slots because samplers are copied slot to slot.
    reserve(FD3D12Obj_DescriptorHeap_CPU_SAMPLER, "FD3D12Obj_DescriptorHeap_CPU_SAMPLER", 16, 0, nullptr);
    // This range passes the texture offset of the root signature as First, where the others pass
    // 0; the base count already includes that offset.
    reserve(FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV, "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV",
            FObjectDescriptorCount_CBV_SRV_UAV_Base, O, &r->FD3D12_NULL_SRVDescriptorHandle12_Buffer);
    reserve(FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global,
            "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global", 32, 0,
            &r->FD3D12_NULL_SRVDescriptorHandle12_Buffer);
    reserve(FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator,
            "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator", 512, 0,
            &r->FD3D12_NULL_UAVDescriptorHandle12_Tex2D);
    reserve(FD3D12Obj_DescriptorHeap_GPU_SAMPLER, "FD3D12Obj_DescriptorHeap_GPU_SAMPLER", 16, 0, nullptr);
    // The heaps can be read only once their ranges are reserved. Views sit at index 0 and samplers
    // at 1; D3D12_Release clears both pointers.
    FD3D12Obj_DescriptorHeaps_GPU[0] = FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV->Heap();
    FD3D12Obj_DescriptorHeaps_GPU[1] = FD3D12Obj_DescriptorHeap_GPU_SAMPLER->Heap();

    // The rings and the material buffer below are given this range for their views, so it has to
    // be reserved before them.
    TQMT_Renderer_D3D12_DescriptorHeapSlave* cpu = FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.get();
    // Two entries per back buffer, so 2 back buffers give 4. The number after the count is the
    // size of one entry in bytes; PrepareConstantBuffers uploads the whole structure, so a
    // structure that grows needs its number raised here as well.
    check(FD3D12Obj_ConstantBuffer_inRootSig_GPU.Init(FBasicObjectName + QStringLiteral(".CB_RootSig"), dev,
                                                      2 * B, 88, cpu, false),
          P + QStringLiteral("FD3D12Obj_ConstantBuffer_inRootSig_GPU.Init()"));
    check(FD3D12Obj_ConstantBuffer_Matrixes_GPU.Init(FBasicObjectName + QStringLiteral(".CB_Matrixes"), dev,
                                                     2 * B, 1040, cpu, false),
          P + QStringLiteral("FD3D12Obj_ConstantBuffer_Matrixes_GPU.Init()"));
    check(FD3D12Obj_ConstantBuffer_Enhanced_GPU.Init(FBasicObjectName + QStringLiteral(".CB_Enhanced"), dev,
                                                     2 * B, 3948, cpu, false),
          P + QStringLiteral("FD3D12Obj_ConstantBuffer_Enhanced_GPU.Init()"));
    // The light ring has one entry per back buffer, half as many as the other three.
    check(FD3D12Obj_ConstantBuffer_Lights_GPU.Init(FBasicObjectName + QStringLiteral(".CB_Lights"), dev,
                                                   std::max(1, r->FDXGI_BackbufferCount), 11904, cpu, false),
          P + QStringLiteral("FD3D12Obj_ConstantBuffer_Lights_GPU.Init()"));

    // A model without materials still gets one record.
    const int32_t materials = std::max(1, F3DModel_Object ? F3DModel_Object->MaterialsCount() : 0);
    // The buffer starts with zeroed records: three materials take 3 * 552 = 1656 bytes.
    const std::vector<uint8_t> zero(size_t(materials) * kMaterialRecordSize);
    check(r->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
              FBasicObjectName + QStringLiteral(".SB_Materials"), FD3D12Obj_Buffer_Materials_GPU,
              int32_t(zero.size()), kMaterialRecordSize, zero.data(),
              D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false, cpu, true),
          P + QStringLiteral("D3D12_CreateOrUpdate_VertexBuffer_WaitFor()"));
    // Covers the largest possible texture, so the viewport and not the scissor limits what is
    // drawn, whatever the target size.
    FD3D12Obj_ScissorRect = {0, 0, r->FMaxTextureSize, r->FMaxTextureSize};
    // Comes last, so the list is opened only after everything it may refer to exists.
    result = FD3D12Obj_CommandManager_Graphics->CommandList_BeginRecording();
  } catch (const std::exception& e) {
    // Makes sure that an exception cannot end in a success code.
    if (result >= 0) result = E_UNEXPECTED;
    const QString who =
        FAssigned_ObjectDrawer ? QString::number(FAddress) : QStringLiteral("no Objectdrawer");
    RendererLog(QStringLiteral("TQMT_D3D_Image[") + who + QStringLiteral("].D3D12_Initialize exception: ") +
                QString::fromUtf8(e.what()));
  }
  return result;
}

// Empties the wrappers but keeps them, so D3D12_Initialize can fill them again at the next load.
// The null tests also allow a call after a failed or partial setup.
void TQMT_D3D_Image::D3D12_Release() {
  if (FD3D12Obj_CommandManager_Graphics) FD3D12Obj_CommandManager_Graphics->SetToNil();
  if (FD3D12Obj_CommandManager_Copy) FD3D12Obj_CommandManager_Copy->SetToNil();
  for (TQMT_Renderer_D3D12_DescriptorHeapSlave* s : DescriptorRanges())
    if (s) s->SetToNil();
  FD3D12Obj_DescriptorHeaps_GPU[0] = FD3D12Obj_DescriptorHeaps_GPU[1] = nullptr;
  FD3D12Obj_ConstantBuffer_inRootSig_GPU.Release();
  FD3D12Obj_ConstantBuffer_Matrixes_GPU.Release();
  FD3D12Obj_ConstantBuffer_Enhanced_GPU.Release();
  FD3D12Obj_ConstantBuffer_Lights_GPU.Release();
  FD3D12Obj_Buffer_Materials_GPU.SetToNil();
  // The model's pose technique keeps the render states it last bound, and with them the device's
  // root signature: an unloaded object lets them go, since the device may go before the object
  // does (the output is switched off, the program closes). The next model load binds it again.
  if (FD3D12Obj_ShaderTechnique_Compute) FD3D12Obj_ShaderTechnique_Compute->DeInit(true);
  if (FD3D12Obj_ShaderTechnique_Graphics_Own) FD3D12Obj_ShaderTechnique_Graphics_Own->DeInit(true);
}

// Gives up the wrappers as well, so CreateGPUWrappers has to run again before another
// D3D12_Initialize. D3D12_Release comes first because it works through the wrappers destroyed
// below.
void TQMT_D3D_Image::D3D12_Finalize() {
  D3D12_Release();
  FD3D12Obj_ShaderTechnique_Compute.reset();
  // The comparison needs the own handle to be alive still, so it stands before the reset. A
  // selected shared handle is left untouched.
  if (FD3D12Obj_ShaderTechnique_Graphics == FD3D12Obj_ShaderTechnique_Graphics_Own.get()) {
    FD3D12Obj_ShaderTechnique_Graphics = nullptr;
    FD3D12Obj_ShaderTechniqueSettings = nullptr;
  }
  // The active pointer can refer to the own handle independently of the selection above, so it is
  // cleared separately to avoid leaving it dangling.
  if (FD3D12Obj_ShaderTechnique_Active == FD3D12Obj_ShaderTechnique_Graphics_Own.get())
    FD3D12Obj_ShaderTechnique_Active = nullptr;
  FD3D12Obj_ShaderTechnique_Graphics_Own.reset();
  FD3D12Obj_CommandManager_Graphics.reset();
  FD3D12Obj_CommandManager_Copy.reset();
  // The ranges were already emptied by D3D12_Release; only the wrapper objects go here.
  FD3D12Obj_DescriptorHeap_CPU_RTV_RTs.reset();
  FD3D12Obj_DescriptorHeap_CPU_DSV.reset();
  FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex.reset();
  FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.reset();
  FD3D12Obj_DescriptorHeap_CPU_SAMPLER.reset();
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV.reset();
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global.reset();
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute.reset();
  FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator.reset();
  FD3D12Obj_DescriptorHeap_GPU_SAMPLER.reset();
}
