// Recording helpers of the Vulkan backend: first layouts of new images, descriptor tables and
// root arguments of compute and graphics passes.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/core/QMT_D3D_Renderer_Samplers.h"

#include <cstring>

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

// Moves a new image out of its undefined layout into the one that matches its tracked
// GPUResource_State, so later barriers can start from that state. Without a command manager it
// records through FD3D12_CommandManager_Copy. Resources that have no image, such as plain buffers,
// are ignored.
void TQMT_D3D_Renderer::D3D12_InitialLayout(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                            TQMT_Renderer_D3D12_Resource* Resource) {
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
  if (!Resource || !Resource->GPUResource || !Resource->GPUResource->Image) return;
  if (!m || !m->CommandList() || !m->CommandList()->Recording()) {
    // No list to record into: the image's first transition starts from its undefined layout.
    Resource->GPUResource->InitialLayoutUndefined = true;
    return;
  }
  TQMT_VulkanResourceState to;
  // A state without a Vulkan counterpart records nothing, because the barrier below takes its
  // stages, access and layout from this translation.
  if (!D3D12_ResourceStateToVulkan(Resource->GPUResource_State, to)) return;
  VkImageMemoryBarrier2 b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
  // Nothing earlier has to be waited for: an undefined old layout lets the driver discard whatever
  // the memory held. For the same reason this barrier must not be used on an image whose contents
  // are still needed.
  b.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
  b.dstStageMask = to.Stages;
  b.dstAccessMask = to.Access;
  b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  b.newLayout = to.Layout;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = Resource->GPUResource->Image;
  // The barrier covers all mips and array layers, so the whole image ends up in one layout. The
  // aspects follow the format, since a depth image has no colour aspect.
  b.subresourceRange = {DXGI_FormatAspects(Resource->GPUResource->Desc.Format), 0, VK_REMAINING_MIP_LEVELS, 0,
                        VK_REMAINING_ARRAY_LAYERS};
  m->CommandList()->ResourceBarrier(&b, nullptr);
}

// The compute variant takes the root signature from its caller, while the graphics variant below
// reads the one set on the command list. Both end in Vk_SetRootDescriptorTable.
void TQMT_D3D_Renderer::D3D12_SetComputeRootDescriptorTable(
    TQMT_D3D12_Renderer_CommandManager* CommandManager, TQMT_Renderer_D3D12_RootSignature* RootSignature,
    uint32_t RootParameter, D3D12_GPU_DESCRIPTOR_HANDLE Table) {
  if (!CommandManager || !CommandManager->CommandList() || !RootSignature) return;
  Vk_SetRootDescriptorTable(CommandManager, RootSignature->RootSignature, VK_PIPELINE_BIND_POINT_COMPUTE,
                            RootParameter, Table);
}

// The list's graphics root signature must be set before this call; with none set, the shared
// helper returns without binding anything.
void TQMT_D3D_Renderer::D3D12_SetGraphicsRootDescriptorTable(
    TQMT_D3D12_Renderer_CommandManager* CommandManager, uint32_t RootParameter,
    D3D12_GPU_DESCRIPTOR_HANDLE Table) {
  if (!CommandManager || !CommandManager->CommandList()) return;
  Vk_SetRootDescriptorTable(CommandManager, CommandManager->CommandList()->GraphicsRootSignature(),
                            VK_PIPELINE_BIND_POINT_GRAPHICS, RootParameter, Table);
}

// Num32BitValues counts 32-bit values, not bytes; the shared helper converts it and cuts it to the
// size the root parameter declares.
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

// Binds the buffer's current resource as a uniform buffer by a push descriptor. The result is true
// only once the push is recorded; a missing list, signature, resource or device function, or a
// parameter of another type, gives false and leaves the earlier bindings alone.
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
  // This is an extension command, so its address is asked from the device; it is null when the
  // device was created without the extension.
  auto push = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
      vkGetDeviceProcAddr(FD3D12_Device->Device, "vkCmdPushDescriptorSetKHR"));
  if (!push) return false;
  // The shader sees the buffer from its first byte to its end; no sub-range can be chosen here.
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

// Translates a descriptor table into Vulkan writes, one pass per binding of the root parameter.
// dstSet stays null here: pushed writes ignore it and the caller fills it in for allocated sets.
// Out must stay alive and its arrays unchanged until the writes are used, because they point into
// Images and Buffers. A null Table is treated as a table of empty slots.
void TQMT_D3D_Renderer::Vk_TableWrites(const TVk_RootParameter& Parameter, const TQMT_D3D12_Descriptor* Table,
                                       TVk_TableWrites& Out, const ID3D12GraphicsCommandList* List) {
  Out.Writes.clear();
  Out.Images.clear();
  Out.Buffers.clear();
  // The total is an upper bound for either array, since each table entry adds at most one element
  // to one of them. A reallocation during the loop would leave earlier pImageInfo and pBufferInfo
  // pointers dangling.
  size_t total = 0;
  for (const auto& b : Parameter.Bindings) total += b.Count;
  // Reserved up front: the writes point into these arrays.
  Out.Images.reserve(total);
  Out.Buffers.reserve(total);
  // An empty sampler slot reads through the default sampler (point, wrap): a sampler cannot be null.
  VkSampler fallback = VK_NULL_HANDLE;
  for (const auto& b : Parameter.Bindings) {
    const bool sampler = b.Type == VK_DESCRIPTOR_TYPE_SAMPLER;
    const bool image = b.Type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE || b.Type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    const bool buffer = b.Type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || b.Type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    if (!image && !buffer && !sampler) continue;
    if (sampler && !fallback)
      if (TQMT_D3D12_SamplerCache* cache = SamplerCache()) fallback = cache->Get(D3D12_SAMPLER_DESC{});
    // One write per run of usable entries (an entry that cannot be bound ends a run).
    VkWriteDescriptorSet w{};
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstBinding = b.Offset;
    w.descriptorType = b.Type;
    // Closes the current run, if it has any entries, and resets the count and pointers so that the
    // next usable entry starts a new one. Binding and type stay, as they are the same for the
    // whole loop over j.
    auto flush = [&] {
      if (w.descriptorCount) Out.Writes.push_back(w);
      w.descriptorCount = 0;
      w.pImageInfo = nullptr;
      w.pBufferInfo = nullptr;
    };
    for (uint32_t j = 0; j < b.Count; ++j) {
      // Offset serves both as the Vulkan binding number and as the position in the table: a
      // binding with Offset 3 and Count 2 is written to binding 3 and reads Table[3] and Table[4].
      const TQMT_D3D12_Descriptor* d = Table ? &Table[b.Offset + j] : nullptr;
      bool usable;
      if (sampler) {
        const VkSampler s = d && d->Sampler ? d->Sampler : fallback;
        usable = s != VK_NULL_HANDLE;
        if (usable) {
          Out.Images.push_back({s, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
          if (!w.descriptorCount) w.pImageInfo = &Out.Images.back();
        }
      } else if (image) {
        // A target the draw renders into is in its attachment layout: its sampled view (which a
        // shader indexing the array uses statically) becomes a null view.
        const bool rendered = b.Type == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE && d && d->ImageView && d->FirstMip == 0 &&
                              List && List->IsBoundTarget(d->Image);
        // Only a sampled view starting at mip 0 is swapped for a null view; views of later mips
        // and storage images keep theirs. Compute passes hand in no List, so the check never
        // applies to them.
        const VkImageView view = d && !rendered ? d->ImageView : VK_NULL_HANDLE;
        // An empty slot is a null view (the device accepts them), else it stays unwritten.
        usable = view || FD3D12_Device->NullDescriptors;
        if (usable) {
          Out.Images.push_back({VK_NULL_HANDLE, view,
                                b.Type == VK_DESCRIPTOR_TYPE_STORAGE_IMAGE ? VK_IMAGE_LAYOUT_GENERAL
                                                                           : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
          if (!w.descriptorCount) w.pImageInfo = &Out.Images.back();
        }
      } else {
        // Unlike images and samplers, an empty buffer slot gets no replacement; it stays unwritten
        // and splits the run.
        usable = d && d->Buffer;
        if (usable) {
          // A Range of 0 stands for the rest of the buffer from Offset on.
          Out.Buffers.push_back({d->Buffer, d->Offset, d->Range ? d->Range : VK_WHOLE_SIZE});
          if (!w.descriptorCount) w.pBufferInfo = &Out.Buffers.back();
        }
      }
      if (!usable) {
        flush();
        continue;
      }
      // The first entry of a run fixes its array element. With Count 4 and entry 1 unusable, the
      // result is two writes: element 0 with count 1, then element 2 with count 2.
      if (!w.descriptorCount) w.dstArrayElement = j;
      ++w.descriptorCount;
    }
    flush();
  }
}

// Binds one descriptor table for either bind point. A parameter marked Pushed has its descriptors
// recorded straight into the command buffer; any other gets a freshly allocated set.
// CommandManager and its list must be valid, which both public callers check first.
void TQMT_D3D_Renderer::Vk_SetRootDescriptorTable(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                  ID3D12RootSignature* RootSignature,
                                                  VkPipelineBindPoint BindPoint, uint32_t RootParameter,
                                                  D3D12_GPU_DESCRIPTOR_HANDLE Table) {
  if (!RootSignature) return;
  const TVk_RootLayout* layout = Vk_RootLayout(RootSignature);
  if (!layout || RootParameter >= layout->Parameters.size()) return;
  const TVk_RootParameter& p = layout->Parameters[RootParameter];
  if (p.Type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE || p.Bindings.empty()) return;
  TVk_TableWrites t;
  // The handle's ptr is the address of the table's first descriptor in this process, so the
  // entries are read now, at recording time. The list goes along for graphics only, to recognise
  // images that are bound as render targets.
  Vk_TableWrites(p, reinterpret_cast<const TQMT_D3D12_Descriptor*>(size_t(Table.ptr)), t,
                 BindPoint == VK_PIPELINE_BIND_POINT_GRAPHICS ? CommandManager->CommandList() : nullptr);
  const VkCommandBuffer cb = CommandManager->CommandList()->Buffer();
  if (p.Pushed) {
    if (t.Writes.empty()) return;
    auto push = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(FD3D12_Device->Device, "vkCmdPushDescriptorSetKHR"));
    if (!push) return;
    push(cb, BindPoint, RootSignature->Layout, p.Set, uint32_t(t.Writes.size()), t.Writes.data());
  } else {
    // Later tables: a set of their own for this bind, from the recording allocator's pools
    // (free again once the GPU is done with the recording).
    ID3D12CommandAllocator* allocator = CommandManager->CommandList()->Allocator();
    const VkDescriptorSet set = allocator ? allocator->AllocateDescriptorSet(p.SetLayout, p.PoolSizes) : VK_NULL_HANDLE;
    if (!set) {
      RendererLog(QStringLiteral("D3D12_SetRootDescriptorTable(") + RootSignature->Name +
                  QStringLiteral(") error: no descriptor set for root parameter %1").arg(RootParameter));
      return;
    }
    // The set is new and not yet bound, so it can be updated directly; this has to happen before
    // the bind below, since changing a bound set would normally invalidate the command buffer.
    for (VkWriteDescriptorSet& w : t.Writes) w.dstSet = set;
    if (!t.Writes.empty())
      vkUpdateDescriptorSets(FD3D12_Device->Device, uint32_t(t.Writes.size()), t.Writes.data(), 0, nullptr);
    vkCmdBindDescriptorSets(cb, BindPoint, RootSignature->Layout, p.Set, 1, &set, 0, nullptr);
  }
  // The layout's own sampler set sits at a separate set index and is bound again with each table
  // that gets this far, for the same bind point.
  if (layout->SamplerSet)
    vkCmdBindDescriptorSets(cb, BindPoint, RootSignature->Layout, layout->SamplerSetIndex, 1,
                            &layout->SamplerSet, 0, nullptr);
}

// Delivers root constants in one of two ways, as the root layout decided: through a slot of a
// mapped uniform buffer or as real push constants. In both, values beyond PushSize are dropped:
// with a PushSize of 16, six values (24 bytes) are cut to the first four.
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
    // The slots are used in turn, and the atomic counter gives concurrent recordings different
    // numbers. With 4 slots of 256 bytes, a counter of 5 gives slot 1 and offset 256. After Slots
    // calls the first slot is written again.
    const uint32_t slot = p.Slice->Next.fetch_add(1) % p.Slice->Slots;
    const uint32_t offset = slot * p.Slice->SlotSize;
    std::memcpy(static_cast<uint8_t*>(p.Slice->Mapped) + offset, Data, std::min(p.PushSize, Num32BitValues * 4));
    // The descriptor set stays the same for every slot; only the dynamic offset selects the one
    // just filled.
    vkCmdBindDescriptorSets(CommandManager->CommandList()->Buffer(), BindPoint, RootSignature->Layout, p.Set, 1,
                            &p.Slice->Set, 1, &offset);
    return;
  }
  vkCmdPushConstants(CommandManager->CommandList()->Buffer(), RootSignature->Layout, VK_SHADER_STAGE_ALL,
                     p.PushOffset, std::min(p.PushSize, Num32BitValues * 4), Data);
}

// Creates the cache on first use and returns nullptr as long as there is no device, so a later
// call can still succeed. The lock keeps two threads from building it twice; it does not cover
// what callers do with the returned pointer. The renderer keeps ownership.
TQMT_D3D12_SamplerCache* TQMT_D3D_Renderer::SamplerCache() {
  std::scoped_lock lock(FD3D12_SamplerCache_CS);
  if (!FD3D12_SamplerCache && FD3D12_Device && FD3D12_Device->Device)
    FD3D12_SamplerCache =
        std::make_unique<TQMT_D3D12_SamplerCache>(
            FD3D12_Device->Device, FD3D12_Device->PhysicalDevice, TQMT_D3D12_SamplerCache::kCapacity,
            TQMT_D3D12_SamplerFeatures{FD3D12_Device->CustomBorderColors, FD3D12_Device->SamplerMinMax,
                                       FD3D12_Device->MirrorClampToEdge});
  return FD3D12_SamplerCache.get();
}

bool TQMT_D3D_Renderer::D3D12_CreateSampler(const D3D12_SAMPLER_DESC& Desc, D3D12_CPU_DESCRIPTOR_HANDLE Dest) {
  TQMT_D3D12_Descriptor* slot = DescriptorFromHandle(Dest);
  TQMT_D3D12_SamplerCache* cache = SamplerCache();
  if (!slot || !cache) return false;
  const VkSampler s = cache->Get(Desc);
  // The sampler is fetched before the slot is touched, so a failure leaves the old descriptor
  // intact. On success the slot is reset first, so no image or buffer fields of an earlier
  // descriptor remain beside the sampler.
  if (!s) return false;
  *slot = TQMT_D3D12_Descriptor{};
  slot->Type = VK_DESCRIPTOR_TYPE_SAMPLER;
  slot->Sampler = s;
  return true;
}
