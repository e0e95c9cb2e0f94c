// Descriptor ranges and vertex arrays of a render record, made once and reset on each rebuild.
#include "multihead/QMT_EditorRecord.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "render/core/QMT_D3D_Renderer_WarpData.h"

void PrepareRecordResources(TQMT_D3D_Renderer* r, TQMT_MeshDataForCommandManager& D, const QString& Name) {
  if (r && r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master && r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master) {
    if (!D.DescriptorHeap_CPU_SRV)
      D.DescriptorHeap_CPU_SRV = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
          Name + QStringLiteral(".DescriptorHeap_CPU_SRV"), r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
    if (!D.DescriptorHeap_GPU_SRV)
      D.DescriptorHeap_GPU_SRV = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
          Name + QStringLiteral(".DescriptorHeap_GPU_SRV"), r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    DXCheckResult(D.DescriptorHeap_CPU_SRV->Init(32, 0, &r->FD3D12_NULL_SRVDescriptorHandle12_Tex2D), false, false,
                  Name + QStringLiteral(".DescriptorHeap_CPU_SRV.Init"));
    const HRESULT gpu = D.DescriptorHeap_GPU_SRV->Init(32, 0, &r->FD3D12_NULL_SRVDescriptorHandle12_Tex2D);
    DXCheckResult(gpu, false, false, Name + QStringLiteral(".DescriptorHeap_GPU_SRV.Init"));
    if (gpu == 0) D.DescriptorHeap_GPU_SRV_Index = 2;
  }
  if (!D.VertexBuffer_Array)
    D.VertexBuffer_Array = std::make_unique<TQMT_Renderer_VertexBufferArrayArray>(3, Name + QStringLiteral(".VB_Array"));
}
