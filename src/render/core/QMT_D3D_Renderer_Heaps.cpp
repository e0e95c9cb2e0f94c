// Descriptor heaps, null descriptors and the renderer's fixed root signatures.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <cfloat>

namespace {

// Sets up the descriptor heaps and root signatures that the renderer's passes bind. Small helpers
// fill in ranges, root parameters and static samplers; one long method initialises the CPU heaps,
// hands out the null descriptor handles, sizes the GPU heaps after the CPU ones and then creates
// the signatures, and a second method builds the back buffer composition signature separately. The
// results go into renderer members, including the range offsets of the object signatures. The
// order matters: GPU master sizes are read from CPU masters that must already be initialised, and
// offsets are read only after their signature has been created.
D3D12_DESCRIPTOR_RANGE1 Range(D3D12_DESCRIPTOR_RANGE_TYPE Type, uint32_t Count, uint32_t Register, uint32_t Space,
                              uint32_t Flags) {
  D3D12_DESCRIPTOR_RANGE1 r;
  r.RangeType = Type;
  r.NumDescriptors = Count;
  r.BaseShaderRegister = Register;
  r.RegisterSpace = Space;
  r.Flags = Flags;
  return r;
}

// The count is in 32-bit values, each costing one of the 64 DWORDs D3D12 allows a root signature;
// a descriptor table costs one and a root CBV two.
D3D12_ROOT_PARAMETER1 Constants(uint32_t Count, D3D12_SHADER_VISIBILITY Visibility = D3D12_SHADER_VISIBILITY_ALL) {
  D3D12_ROOT_PARAMETER1 p;
  p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
  p.Constants.Num32BitValues = Count;
  p.ShaderVisibility = Visibility;
  return p;
}

// Takes only the number of ranges. The ranges themselves travel as one flat list beside the
// parameters, so the table counts of a signature must add up to the length of that list, in the
// same order.
D3D12_ROOT_PARAMETER1 Table(uint32_t Ranges, D3D12_SHADER_VISIBILITY Visibility = D3D12_SHADER_VISIBILITY_ALL) {
  D3D12_ROOT_PARAMETER1 p;
  p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
  p.DescriptorTable.NumDescriptorRanges = Ranges;
  p.ShaderVisibility = Visibility;
  return p;
}

D3D12_ROOT_PARAMETER1 RootCBV(uint32_t Register) {
  D3D12_ROOT_PARAMETER1 p;
  p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
  p.Descriptor.ShaderRegister = Register;
  return p;
}

// One address mode serves all three axes, and only pixel shaders see the sampler. The LOD span
// from 0 to FLT_MAX leaves all mip levels selectable.
D3D12_STATIC_SAMPLER_DESC Sampler(uint32_t Filter, uint32_t Address, uint32_t MaxAnisotropy, uint32_t Comparison,
                                  uint32_t Register) {
  D3D12_STATIC_SAMPLER_DESC s;
  s.Filter = Filter;
  s.AddressU = s.AddressV = s.AddressW = Address;
  s.MaxAnisotropy = MaxAnisotropy;
  s.ComparisonFunc = Comparison;
  s.MinLOD = 0;
  s.MaxLOD = FLT_MAX;
  s.ShaderRegister = Register;
  s.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
  return s;
}

constexpr uint32_t kAddressClamp = 3, kAddressBorder = 4;
// The graphics value 29 (16 + 8 + 4 + 1) contains the kFlags_InputLayout bit, so those signatures
// accept vertex input; the compute value 894 contains neither that bit nor the kFlags_Local bit.
constexpr uint32_t kFlags_Graphics = 29, kFlags_Compute = 894, kFlags_InputLayout = 1, kFlags_Local = 128;

}  // namespace

// Runs in the order CPU masters, CPU slaves, null handles, GPU masters, GPU slaves, root
// signatures. Masters receive the device, heap type and flags, slaves only a descriptor count. The
// text passed along with each check names the heap, so a failure can be told apart in the log.
void TQMT_D3D_Renderer::D3D12_DescriptorHeaps_And_RootSignatures_Create() {
  const VkDevice vk = FD3D12_Device->Device;
  auto master = [&](TQMT_Renderer_D3D12_DescriptorHeapMaster* M, D3D12_DESCRIPTOR_HEAP_TYPE Type, uint32_t N,
                    uint32_t Flags, const QString& Check) {
    DXCheckResult(M->Init(vk, Type, N, Flags, 0), false, true, Check);
  };
  auto masterLine = [](const TQMT_Renderer_D3D12_DescriptorHeapMaster* M) {
    return QStringLiteral("Renderer_Initialize: D3D12.DescriptorHeap_Master.Init(") + M->DebugName() + QLatin1Char(')');
  };
  auto slave = [](TQMT_Renderer_D3D12_DescriptorHeapSlave* S, uint32_t N, const QString& Check) {
    DXCheckResult(S->Init(N, 0), false, true, Check);
  };
  auto cpuLine = [](const char* Field) {
    return QStringLiteral("Renderer_Initialize: D3D12.CreateDescriptorHeap(") + QLatin1String(Field) + QLatin1Char(')');
  };
  auto gpuLine = [](const TQMT_Renderer_D3D12_DescriptorHeapSlave* S) {
    return QStringLiteral("Renderer_Initialize: D3D12.DescriptorHeap.Init(GPU[") + S->DebugName() +
           QStringLiteral("] CBV_SRV_UAV)");
  };
  master(FD3D12_DescriptorHeap_CPU_RTV_Master, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 8192, 0,
         masterLine(FD3D12_DescriptorHeap_CPU_RTV_Master));
  master(FD3D12_DescriptorHeap_CPU_DSV_Master, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 8192, 0,
         masterLine(FD3D12_DescriptorHeap_CPU_DSV_Master));
  master(FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 524288, 0,
         masterLine(FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master));
  master(FD3D12_DescriptorHeap_CPU_SAMPLER_Master, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 2048, 0,
         masterLine(FD3D12_DescriptorHeap_CPU_SAMPLER_Master));
  // One slot per back buffer, and at least one even while the count is still zero.
  slave(FD3D12_DescriptorHeap_CPU_RTV_Backbuffers, uint32_t(std::max(FDXGI_BackbufferCount, 1)),
        cpuLine("FD3D12_DescriptorHeap_CPU_RTV_Backbuffers"));
  slave(FD3D12_DescriptorHeap_CPU_RTV_RTs, 1024, cpuLine("FD3D12_DescriptorHeap_CPU_RTV_RTs"));
  slave(FD3D12_DescriptorHeap_CPU_DSV, 64, cpuLine("FD3D12_DescriptorHeap_CPU_DSV"));
  slave(FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, 1024, cpuLine("FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV"));
  slave(FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors, 4, cpuLine("FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors"));
  slave(FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors, 4,
        cpuLine("FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors"));

  // Null views: with robustness2 the device reads empty slots as zero; the slots stay empty.
  FD3D12_NULL_RTVDescriptorHandle12_Tex2D = FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors->DescriptorHandle(0);
  // The four slots of this heap are fixed: 0 texture SRV, 1 texture UAV, 2 acceleration structure,
  // 3 buffer SRV.
  FD3D12_NULL_SRVDescriptorHandle12_Tex2D = FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors->DescriptorHandle(0);
  FD3D12_NULL_UAVDescriptorHandle12_Tex2D = FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors->DescriptorHandle(1);
  // Slot 2 stays reserved on every device, but below tier 11 the handle itself is left empty.
  // Signatures for raytracing are already created for any non-zero tier, so code for such devices
  // cannot count on this handle.
  FD3D12_NULL_SRVDescriptorHandle12_TLAS = FD3D12_FeatureDataSets.RaytracingTier >= 11
                                               ? FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors->DescriptorHandle(2)
                                               : D3D12_CPU_DESCRIPTOR_HANDLE{};
  FD3D12_NULL_SRVDescriptorHandle12_Buffer = FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors->DescriptorHandle(3);

  // The shader-visible heap takes its capacity from the CPU heap, here 524288 descriptors, so
  // changing the CPU number above changes both. The sampler pair below works the same way with
  // 2048.
  master(FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV,
         FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master->Heap_Desc().NumDescriptors,
         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, masterLine(FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master));
  master(FD3D12_DescriptorHeap_GPU_SAMPLER_Master, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER,
         FD3D12_DescriptorHeap_CPU_SAMPLER_Master->Heap_Desc().NumDescriptors, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE,
         QStringLiteral("Renderer_Initialize: D3D12.DescriptorHeap.Init(GPU[") +
             FD3D12_DescriptorHeap_GPU_SAMPLER_Master->DebugName() + QStringLiteral("] SAMLER)"));
  for (auto* s : {FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV, FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve,
                  FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV, FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator})
    slave(s, 512, gpuLine(s));

  // Root signatures.
  const uint32_t U = FD3D12_UnboundDescriptorsNumber, M = FD3D12_MaxUAVs, V = FD3D12_DescriptorRangeFlagsFullVolatile;
  // Field serves both as the name given to the signature and as the log text. With Checked false
  // the result is not passed to DXCheckResult; the raytracing signatures are created that way.
  auto create = [&](const char* Field, TQMT_Renderer_D3D12_RootSignature& RS,
                    const std::vector<D3D12_DESCRIPTOR_RANGE1>& Ranges, const std::vector<D3D12_ROOT_PARAMETER1>& Params,
                    const std::vector<D3D12_STATIC_SAMPLER_DESC>& Samplers, uint32_t Flags, bool Checked) {
    const HRESULT hr = D3D12_Create_RootSignature(QLatin1String(Field), RS, Ranges, Params, Samplers, Flags);
    if (Checked)
      DXCheckResult(hr, false, true,
                    QStringLiteral("Renderer_Initialize: D3D12_Create_RootSignature(") + QLatin1String(Field) +
                        QLatin1Char(')'));
  };
  const D3D12_STATIC_SAMPLER_DESC point = Sampler(0, kAddressBorder, 0, 1, 0);
  // The two samplers differ only in register and address mode: s0 clamps to the edge texel, s1
  // returns the border colour outside the picture.
  D3D12_STATIC_SAMPLER_DESC aniso0 = Sampler(0x55, kAddressClamp, 16, 4, 0);
  D3D12_STATIC_SAMPLER_DESC aniso1 = Sampler(0x55, kAddressBorder, 16, 4, 1);
  create("FD3D12_RootSignature_SoftedgeWarp", FD3D12_RootSignature_SoftedgeWarp,
         {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, U, 0, 0, V)}, {Constants(38), Table(1)}, {aniso0, aniso1},
         kFlags_Graphics, true);
  // No table and no sampler: shaders under this signature can read no textures, and the 14
  // constants reach the vertex stage only.
  create("FD3D12_RootSignature_2D", FD3D12_RootSignature_2D, {}, {Constants(14, D3D12_SHADER_VISIBILITY_VERTEX)}, {},
         kFlags_Graphics, true);
  create("FD3D12_RootSignature_Compute_MSAADepthResolve", FD3D12_RootSignature_Compute_MSAADepthResolve,
         {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, V), Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, V)},
         {Table(2)}, {}, kFlags_Compute, true);
  create("FD3D12_RootSignature_Compute_RGB_to_YUV", FD3D12_RootSignature_Compute_RGB_to_YUV,
         {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, V), Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 3, 0, 0, V)},
         {Constants(14), Table(2)}, {}, kFlags_Compute, true);
  // There is no SRV range, so a shader can reach the source level as well as the target levels
  // only as UAVs.
  create("FD3D12_RootSignature_Compute_MipmapGenerator", FD3D12_RootSignature_Compute_MipmapGenerator,
         {Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, U, 0, 0, V)}, {Constants(14), Table(1)}, {}, kFlags_Compute, true);
  // The textures start at t1 here, while the warp and video source signatures start at t0; shaders
  // cannot be swapped between them without changing registers.
  create("FD3D12_RootSignature_Quad", FD3D12_RootSignature_Quad, {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, U, 1, 0, V)},
         {Constants(14), Table(1, D3D12_SHADER_VISIBILITY_PIXEL)}, {point}, kFlags_Graphics, true);
  create("FD3D12_RootSignature_VideoSourceRenderer", FD3D12_RootSignature_VideoSourceRenderer,
         {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, U, 0, 0, V)}, {Constants(16), Table(1, D3D12_SHADER_VISIBILITY_PIXEL)},
         {point}, kFlags_Graphics, true);
  // The first four ranges form one table, the samplers a second one, since D3D12 does not let
  // samplers share a table with other views. The unbounded texture range must stay last in its
  // table, as nothing can be appended behind it; 3 + 1 + M descriptors come before it. Both SRV
  // ranges starting at t1 are legal because their register spaces differ. The sampler range gets
  // flags 0, as data flags are not allowed on samplers.
  FD3D12_RootSignature_Objects_DescriptorRanges = {
      Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 3, 1, 1, V), Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, V),
      Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, M, 0, 0, V), Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, U, 1, 0, V),
      Range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, 10, 0, 0, 0)};
  // The samplers begin their own table, so their offset restarts at 0. Index 4 is the position in
  // the list above: inserting a range means adapting this index, the GetOffset calls below and the
  // table counts of both signatures that use the list.
  FD3D12_RootSignature_Objects_DescriptorRanges[4].OffsetInDescriptorsFromTableStart = 0;
  // Root cost is 22 constants + 3 x 2 for the CBVs + 2 tables = 30 DWORDs, well within the limit
  // of 64.
  create("FD3D12_RootSignature_Objects_Graphics", FD3D12_RootSignature_Objects_Graphics,
         FD3D12_RootSignature_Objects_DescriptorRanges,
         {Constants(22), RootCBV(1), RootCBV(2), RootCBV(3), Table(4), Table(1)}, {}, kFlags_InputLayout, true);
  {
    const TQMT_Renderer_D3D12_RootSignature& o = FD3D12_RootSignature_Objects_Graphics;
    // The offsets are read back from the finished signature, so code filling the tables need not
    // repeat the range sizes, such as the M UAVs that push the textures back.
    FD3D12_RootSignature_Objects_Graphics_Offset_SRV_DXR_VertexIndexBuffers = o.GetOffset(0);
    FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Materials = o.GetOffset(1);
    FD3D12_RootSignature_Objects_Graphics_Offset_UAV_ShaderRendertargets = o.GetOffset(2);
    FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Textures = o.GetOffset(3);
    FD3D12_RootSignature_Objects_Graphics_Offset_SAMPLERS = o.GetOffset(4);
  }
  {
    // The vertex pass of 3D models reads and writes buffers only. Its seven inputs t0..t6 are
    // one range each (the same table), so each can be a buffer of its own element type.
    const uint32_t B = V | QMT_DESCRIPTOR_RANGE_FLAG_BUFFER_VIEWS;
    std::vector<D3D12_DESCRIPTOR_RANGE1> ranges{Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, B)};
    for (uint32_t t = 0; t < 7; ++t) ranges.push_back(Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, t, 0, B));
    // The list ends with 1 UAV + 7 SRVs + 1 CBV = 9 ranges of one descriptor each. Table takes its
    // count from the vector, so a further range needs no second edit.
    ranges.push_back(Range(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 1, 0, V));
    create("FD3D12_RootSignature_Objects_Compute_ModelAnimation", FD3D12_RootSignature_Objects_Compute_ModelAnimation,
           ranges, {Constants(4), Table(uint32_t(ranges.size()))}, {}, kFlags_Compute, true);
  }
  if (FD3D12_FeatureDataSets.RaytracingTier != 0) {
    create("FD3D12_RootSignature_DXR_Dummy_Global", FD3D12_RootSignature_DXR_Dummy_Global, {}, {}, {}, 0, false);
    create("FD3D12_RootSignature_DXR_Dummy_Local", FD3D12_RootSignature_DXR_Dummy_Local, {}, {}, {}, kFlags_Local, false);
    // Register space 1 separates these 30 UAVs from the UAVs of the local signature, which sit in
    // space 0. The SRV uses t0 of space 1, next to the local t1 to t3 of the same space. That gap
    // must be kept, because a global and a local signature used together may not claim the same
    // register.
    create("FD3D12_RootSignature_Objects_DXR_Global_Base", FD3D12_RootSignature_Objects_DXR_Global_Base,
           {Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 30, 0, 1, V), Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 1, V)},
           {Table(2)}, {}, kFlags_InputLayout, false);
    FD3D12_RootSignature_Objects_DXR_Global_Base_Offset_UAVs = FD3D12_RootSignature_Objects_DXR_Global_Base.GetOffset(0);
    FD3D12_RootSignature_Objects_DXR_Global_Base_Offset_SRVs = FD3D12_RootSignature_Objects_DXR_Global_Base.GetOffset(1);
    // Shares the range list with the graphics signature and keeps the parameter positions: index 0
    // is a constant buffer at b0 instead of 22 inline constants, then come b1 to b3 and the two
    // tables.
    create("FD3D12_RootSignature_Objects_DXR_Local_FullAccess", FD3D12_RootSignature_Objects_DXR_Local_FullAccess,
           FD3D12_RootSignature_Objects_DescriptorRanges,
           {RootCBV(0), RootCBV(1), RootCBV(2), RootCBV(3), Table(4), Table(1)}, {}, kFlags_Local, false);
    // Miss and hit get empty local signatures, so their shader records carry no root arguments.
    create("FD3D12_RootSignature_Objects_DXR_Local_Miss", FD3D12_RootSignature_Objects_DXR_Local_Miss, {}, {}, {},
           kFlags_Local, false);
    create("FD3D12_RootSignature_Objects_DXR_Local_Hit", FD3D12_RootSignature_Objects_DXR_Local_Hit, {}, {}, {},
           kFlags_Local, false);
  }
}

// Hands the HRESULT back unchecked, so the caller has to deal with a failure. It also reads
// FD3D12_DescriptorRangeFlagsFullVolatile, which must have its final value before the call.
HRESULT TQMT_D3D_Renderer::D3D12_Create_RootSignature_BackbufferRenderTarget() {
  // The per-head composition: 14 constants, three pictures from t0, one point sampler.
  const D3D12_STATIC_SAMPLER_DESC point = Sampler(0, kAddressBorder, 0, 1, 0);
  // The range has a fixed count of three, unlike the unbounded ones above, and its table is
  // visible to the pixel stage only, while the constants reach all stages.
  return D3D12_Create_RootSignature(
      QStringLiteral("FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering"),
      FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering,
      {Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 3, 0, 0, FD3D12_DescriptorRangeFlagsFullVolatile)},
      {Constants(14), Table(1, D3D12_SHADER_VISIBILITY_PIXEL)}, {point}, kFlags_Graphics);
}
