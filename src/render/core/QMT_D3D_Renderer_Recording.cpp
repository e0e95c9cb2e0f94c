// Recording helpers of the Vulkan backend: first layouts of new images, descriptor tables and
// root arguments of compute and graphics passes.
#include "render/core/QMT_D3D_Renderer.h"

#include <cstring>

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

void TQMT_D3D_Renderer::D3D12_InitialLayout(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                            TQMT_Renderer_D3D12_Resource* Resource) {
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
  if (!m || !m->CommandList() || !m->CommandList()->Recording() || !Resource || !Resource->GPUResource ||
      !Resource->GPUResource->Image)
    return;
  TQMT_VulkanResourceState to;
  if (!D3D12_ResourceStateToVulkan(Resource->GPUResource_State, to)) return;
  VkImageMemoryBarrier2 b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
  b.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
  b.dstStageMask = to.Stages;
  b.dstAccessMask = to.Access;
  b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  b.newLayout = to.Layout;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = Resource->GPUResource->Image;
  b.subresourceRange = {DXGI_FormatAspects(Resource->GPUResource->Desc.Format), 0, VK_REMAINING_MIP_LEVELS, 0,
                        VK_REMAINING_ARRAY_LAYERS};
  m->CommandList()->ResourceBarrier(&b, nullptr);
}

void TQMT_D3D_Renderer::D3D12_SetComputeRootDescriptorTable(
    TQMT_D3D12_Renderer_CommandManager* CommandManager, TQMT_Renderer_D3D12_RootSignature* RootSignature,
    uint32_t RootParameter, D3D12_GPU_DESCRIPTOR_HANDLE Table) {
  if (!CommandManager || !CommandManager->CommandList() || !RootSignature) return;
  Vk_SetRootDescriptorTable(CommandManager, RootSignature->RootSignature, VK_PIPELINE_BIND_POINT_COMPUTE,
                            RootParameter, Table);
}

void TQMT_D3D_Renderer::D3D12_SetGraphicsRootDescriptorTable(
    TQMT_D3D12_Renderer_CommandManager* CommandManager, uint32_t RootParameter,
    D3D12_GPU_DESCRIPTOR_HANDLE Table) {
  if (!CommandManager || !CommandManager->CommandList()) return;
  Vk_SetRootDescriptorTable(CommandManager, CommandManager->CommandList()->GraphicsRootSignature(),
                            VK_PIPELINE_BIND_POINT_GRAPHICS, RootParameter, Table);
}

void TQMT_D3D_Renderer::D3D12_SetComputeRoot32BitConstants(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                           TQMT_Renderer_D3D12_RootSignature* RootSignature,
                                                           uint32_t RootParameter, uint32_t Num32BitValues,
                                                           const void* Data) {
  if (!CommandManager || !CommandManager->CommandList() || !RootSignature) return;
  Vk_SetRoot32BitConstants(CommandManager, RootSignature->RootSignature, RootParameter, Num32BitValues, Data,
                           VK_PIPELINE_BIND_POINT_COMPUTE);
}

void TQMT_D3D_Renderer::D3D12_SetGraphicsRoot32BitConstants(
    TQMT_D3D12_Renderer_CommandManager* CommandManager, uint32_t RootParameter, uint32_t Num32BitValues,
    const void* Data) {
  if (!CommandManager || !CommandManager->CommandList()) return;
  Vk_SetRoot32BitConstants(CommandManager, CommandManager->CommandList()->GraphicsRootSignature(),
                           RootParameter, Num32BitValues, Data);
}

bool TQMT_D3D_Renderer::D3D12_SetGraphicsRootConstantBufferView(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                                uint32_t RootParameter,
                                                                TQMT_Renderer_ConstantBuffer_GPU& Buffer) {
  if (!CommandManager || !CommandManager->CommandList()) return false;
  ID3D12RootSignature* rs = CommandManager->CommandList()->GraphicsRootSignature();
  const TVk_RootLayout* layout = rs ? Vk_RootLayout(rs) : nullptr;
  if (!layout || RootParameter >= layout->Parameters.size()) return false;
  const TVk_RootParameter& p = layout->Parameters[RootParameter];
  const TQMT_Renderer_ConstantBuffer* cb = Buffer.Current();
  TQMT_Renderer_D3D12_Resource* r = cb ? cb->Resource() : nullptr;
  if (p.Type != D3D12_ROOT_PARAMETER_TYPE_CBV || p.Bindings.empty() || !r || !r->GPUResource ||
      !r->GPUResource->Buffer)
    return false;
  auto push = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
      vkGetDeviceProcAddr(FD3D12_Device->Device, "vkCmdPushDescriptorSetKHR"));
  if (!push) return false;
  const VkDescriptorBufferInfo bi{r->GPUResource->Buffer, 0, VK_WHOLE_SIZE};
  VkWriteDescriptorSet w{};
  w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  w.dstBinding = p.Bindings[0].Offset;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  w.pBufferInfo = &bi;
  // Pushes are incremental: the table's descriptors in the same set stay as they were.
  push(CommandManager->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_GRAPHICS, rs->Layout, p.Set, 1, &w);
  return true;
}

void TQMT_D3D_Renderer::Vk_SetRootDescriptorTable(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                  ID3D12RootSignature* RootSignature,
                                                  VkPipelineBindPoint BindPoint, uint32_t RootParameter,
                                                  D3D12_GPU_DESCRIPTOR_HANDLE Table) {
  if (!RootSignature) return;
  const TVk_RootLayout* layout = Vk_RootLayout(RootSignature);
  if (!layout || RootParameter >= layout->Parameters.size()) return;
  const TVk_RootParameter& p = layout->Parameters[RootParameter];
  if (p.Type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE || p.Bindings.empty()) return;
  if (!p.Pushed) {
    RendererLog(QStringLiteral("D3D12_SetRootDescriptorTable(") + RootSignature->Name +
                QStringLiteral(
                    ") error: only the first descriptor table of a root signature is bound on this backend"));
    return;
  }
  const auto* table = reinterpret_cast<const TQMT_D3D12_Descriptor*>(size_t(Table.ptr));
  std::vector<VkWriteDescriptorSet> writes;
  size_t total = 0;
  for (const auto& b : p.Bindings) total += b.Count;
  // Reserved up front: the writes point into these arrays.
  std::vector<VkDescriptorImageInfo> images;
  std::vector<VkDescriptorBufferInfo> buffers;
  images.reserve(total);
  buffers.reserve(total);
  for (const auto& b : p.Bindings) {
    const bool image =
        b.Type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE || b.Type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    const bool buffer =
        b.Type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || b.Type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    if (!image && !buffer) continue;  // samplers come as static samplers
    // One write per run of usable entries (an entry that cannot be bound ends a run).
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstBinding = b.Offset;
    w.descriptorType = b.Type;
    auto flush = [&] {
      if (w.descriptorCount) writes.push_back(w);
      w.descriptorCount = 0;
      w.pImageInfo = nullptr;
      w.pBufferInfo = nullptr;
    };
    for (uint32_t j = 0; j < b.Count; ++j) {
      const TQMT_D3D12_Descriptor* d = table ? &table[b.Offset + j] : nullptr;
      bool usable;
      if (image) {
        // An empty slot is a null view (the device accepts them), else it stays unwritten.
        usable = (d && d->ImageView) || FD3D12_Device->NullDescriptors;
        if (usable) {
          images.push_back({VK_NULL_HANDLE, d ? d->ImageView : VK_NULL_HANDLE,
                            b.Type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE
                                ? VK_IMAGE_LAYOUT_GENERAL
                                : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
          if (!w.descriptorCount) w.pImageInfo = &images.back();
        }
      } else {
        usable = d && d->Buffer;
        if (usable) {
          buffers.push_back({d->Buffer, d->Offset, d->Range ? d->Range : VK_WHOLE_SIZE});
          if (!w.descriptorCount) w.pBufferInfo = &buffers.back();
        }
      }
      if (!usable) {
        flush();
        continue;
      }
      if (!w.descriptorCount) w.dstArrayElement = j;
      ++w.descriptorCount;
    }
    flush();
  }
  if (writes.empty()) return;
  auto push = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
      vkGetDeviceProcAddr(FD3D12_Device->Device, "vkCmdPushDescriptorSetKHR"));
  if (!push) return;
  const VkCommandBuffer cb = CommandManager->CommandList()->Buffer();
  push(cb, BindPoint, RootSignature->Layout, p.Set, uint32_t(writes.size()), writes.data());
  if (layout->SamplerSet)
    vkCmdBindDescriptorSets(cb, BindPoint, RootSignature->Layout, layout->SamplerSetIndex, 1,
                            &layout->SamplerSet, 0, nullptr);
}

void TQMT_D3D_Renderer::Vk_SetRoot32BitConstants(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                 ID3D12RootSignature* RootSignature, uint32_t RootParameter,
                                                 uint32_t Num32BitValues, const void* Data,
                                                 VkPipelineBindPoint BindPoint) {
  if (!RootSignature) return;
  const TVk_RootLayout* layout = Vk_RootLayout(RootSignature);
  if (!layout || RootParameter >= layout->Parameters.size()) return;
  const TVk_RootParameter& p = layout->Parameters[RootParameter];
  if (p.Type != D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS) return;
  if (p.UniformSlice) {
    if (!p.Slice) return;
    const uint32_t slot = p.Slice->Next.fetch_add(1) % p.Slice->Slots;
    const uint32_t offset = slot * p.Slice->SlotSize;
    std::memcpy(static_cast<uint8_t*>(p.Slice->Mapped) + offset, Data, std::min(p.PushSize, Num32BitValues * 4));
    vkCmdBindDescriptorSets(CommandManager->CommandList()->Buffer(), BindPoint, RootSignature->Layout, p.Set, 1,
                            &p.Slice->Set, 1, &offset);
    return;
  }
  vkCmdPushConstants(CommandManager->CommandList()->Buffer(), RootSignature->Layout, VK_SHADER_STAGE_ALL,
                     p.PushOffset, std::min(p.PushSize, Num32BitValues * 4), Data);
}
