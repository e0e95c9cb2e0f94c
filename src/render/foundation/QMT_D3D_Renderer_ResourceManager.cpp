/*
 * Backs the renderer's resources with Vulkan objects. A reference-counted wrapper holds up to two
 * of them, a GPU resource and an upload heap, together with the tracked state, the description and
 * the sub-resource footprints. CPU access runs from LockRect through LockableResource to a
 * persistent mapping, and UnlockRect lowers its use count. State changes go through TransitionTo,
 * which translates the old and the new state into Vulkan terms and fills a barrier that the caller
 * still has to record. SetToNil, also run by the wrapper's destructor, hands both objects to the
 * deferred-release hook so that frames in flight can finish with them.
 */
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <bit>

// Number of live wrappers: the constructor adds one, the destructor takes one away. It is signed
// so that a surplus decrement shows up as a negative value instead of wrapping around.
std::atomic<int32_t> QMT_Renderer_D3D12_Resource_COUNTER{0};

namespace {

const QString cTag = QStringLiteral("Global");
void Log(const QString& Text) { LogEntry(Text, true, false, cTag); }

THookSlot<TDeferredReleaseHook> g_DeferredRelease{"DeferredReleaseHook"};

void ReleaseDeferred(ID3D12Resource* r) {
  if (TDeferredReleaseHook hook = g_DeferredRelease.Installed())
    hook(r);
  else
    QMT_DeferredRelease(r);
}

// The two-plane 4:2:0 formats: a full-height luma plane followed by a chroma plane of half the
// height. LockRect needs them to count the rows of both planes.
constexpr DXGI_FORMAT cNV12 = 103, cP010 = 104, cP016 = 105;

}  // namespace

// ---------------------------------------------------------------- Vulkan resource

ID3D12Resource::ID3D12Resource(VkDevice Device, VkBuffer Buffer, VkImage Image, VkDeviceMemory Memory,
                               bool HostVisible)
    : Device(Device), Buffer(Buffer), Image(Image), Memory(Memory), HostVisible(HostVisible) {}

ID3D12Resource::~ID3D12Resource() {
  // Handles that belong to someone else are left alone, including their memory and any mapping.
  if (!Device || !OwnsHandles) return;
  // The order matters: the mapping ends first, then the buffer or image goes, and the memory bound
  // to it is freed last.
  if (FMapped) vkUnmapMemory(Device, Memory);
  if (Buffer) vkDestroyBuffer(Device, Buffer, nullptr);
  if (Image) vkDestroyImage(Device, Image, nullptr);
  if (Memory) vkFreeMemory(Device, Memory, nullptr);
}

void ID3D12Resource::GetHeapProperties(D3D12_HEAP_PROPERTIES* pHeapProperties, D3D12_HEAP_FLAGS* pHeapFlags) const {
  if (pHeapProperties) *pHeapProperties = HeapProperties;
  if (pHeapFlags) *pHeapFlags = HeapFlags;
}

// The sub-resource index is ignored: the pointer is the start of the whole memory, and callers add
// the footprint offset themselves. On failure *ppData is nullptr. Memory that is not host-visible
// is refused before the driver is asked.
VkResult ID3D12Resource::Map(uint32_t, void** ppData) {
  if (ppData) *ppData = nullptr;
  if (!HostVisible || !Memory || !Device) return VK_ERROR_MEMORY_MAP_FAILED;
  // Mapped once and kept until the memory goes: a map costs a driver call, and constant
  // buffers are written several times a frame.
  if (!FMapped) {
    const VkResult r = vkMapMemory(Device, Memory, 0, VK_WHOLE_SIZE, 0, &FMapped);
    if (r != VK_SUCCESS) {
      // Vulkan does not promise a usable pointer after a failed map. Keeping nullptr lets the next
      // Map try again and keeps the destructor from unmapping memory that was never mapped.
      FMapped = nullptr;
      return r;
    }
  }
  ++FMapCount;
  if (ppData) *ppData = FMapped;
  return VK_SUCCESS;
}

void ID3D12Resource::Unmap(uint32_t) {
  // Lowers the count without unmapping, so the cached pointer stays valid for the next Map. A
  // surplus Unmap stops at zero.
  if (FMapCount > 0) --FMapCount;
}

void SetDeferredReleaseHook(TDeferredReleaseHook Hook) { g_DeferredRelease.Set(Hook); }

// ---------------------------------------------------------------- states

bool D3D12_ResourceStateToVulkan(D3D12_RESOURCE_STATES State, TQMT_VulkanResourceState& Out) {
  // Builds layout, access and stages as the union of the table rows whose bits are set in State.
  // On a false return Out is back to its default value.
  Out = {};
  if (State == D3D12_RESOURCE_STATE_COMMON) {
    // The common state matches no row of the table, so it is answered here with the general layout
    // and the broadest access and stages.
    Out = {VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
           VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
    return true;
  }
  struct Bit {
    D3D12_RESOURCE_STATES State;
    bool Write;
    VkImageLayout Layout;
    VkAccessFlags2 Access;
    VkPipelineStageFlags2 Stages;
  };
  // One row for each state bit. Write marks the states that may not be combined with others. The
  // image layout is meaningless for buffers, for which TransitionTo uses just access and stages.
  static const Bit cBits[] = {
      {D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false, VK_IMAGE_LAYOUT_GENERAL,
       VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_UNIFORM_READ_BIT,
       VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | VK_PIPELINE_STAGE_2_ALL_GRAPHICS_BIT |
           VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT},
      {D3D12_RESOURCE_STATE_INDEX_BUFFER, false, VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_2_INDEX_READ_BIT,
       VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT},
      {D3D12_RESOURCE_STATE_RENDER_TARGET, true, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
       VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
       VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT},
      {D3D12_RESOURCE_STATE_UNORDERED_ACCESS, true, VK_IMAGE_LAYOUT_GENERAL,
       VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
       VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT},
      {D3D12_RESOURCE_STATE_DEPTH_WRITE, true, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
       VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT},
      {D3D12_RESOURCE_STATE_DEPTH_READ, false, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,
       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT,
       VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT},
      {D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, false, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
       VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT,
       VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT},
      {D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, false, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
       VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT,
       VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT},
      {D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, false, VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT,
       VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT},
      {D3D12_RESOURCE_STATE_COPY_DEST, true, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_2_TRANSFER_WRITE_BIT,
       VK_PIPELINE_STAGE_2_COPY_BIT},
      {D3D12_RESOURCE_STATE_COPY_SOURCE, false, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_2_TRANSFER_READ_BIT,
       VK_PIPELINE_STAGE_2_COPY_BIT},
      {D3D12_RESOURCE_STATE_RESOLVE_DEST, true, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_2_TRANSFER_WRITE_BIT,
       VK_PIPELINE_STAGE_2_RESOLVE_BIT},
      {D3D12_RESOURCE_STATE_RESOLVE_SOURCE, false, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_2_TRANSFER_READ_BIT,
       VK_PIPELINE_STAGE_2_RESOLVE_BIT},
  };
  D3D12_RESOURCE_STATES known = 0;
  int writes = 0;
  bool first = true;
  for (const Bit& b : cBits) {
    // Collected before the test below, so that known ends up holding the bits of the whole table
    // and not just those found in State.
    known |= b.State;
    if (!(State & b.State)) continue;
    writes += b.Write ? 1 : 0;
    if (first)
      Out.Layout = b.Layout;
    else if (Out.Layout != b.Layout) {
      // Depth read-only images can also be sampled; other mixed reads share the general layout.
      const bool depthRead = (Out.Layout == VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL &&
                              b.Layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) ||
                             (b.Layout == VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL &&
                              Out.Layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
      // Pixel and non-pixel shader resource share one layout and never get here. Depth read plus
      // pixel shader resource stays depth read-only; copy source plus pixel shader resource
      // becomes general. Once general, the layout stays general, because no further row can form
      // the depth pair with it.
      Out.Layout = depthRead ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_GENERAL;
    }
    first = false;
    Out.Access |= b.Access;
    Out.Stages |= b.Stages;
  }
  // A write state stands alone; unknown bits have no meaning.
  const bool valid = (State & ~known) == 0 && (writes == 0 || (writes == 1 && std::popcount(State) == 1));
  // Drops the partly built union. Render target plus copy source, for example, counts one write
  // but two bits and is refused; two read bits count no write and pass.
  if (!valid) Out = {};
  return valid;
}

// ---------------------------------------------------------------- wrapper

TQMT_Renderer_D3D12_Resource::TQMT_Renderer_D3D12_Resource() { ++QMT_Renderer_D3D12_Resource_COUNTER; }

TQMT_Renderer_D3D12_Resource::~TQMT_Renderer_D3D12_Resource() {
  const QString prefix = QStringLiteral("TQMT_Renderer_D3D12_Resource(") + DebugName_CPU;
  // An exception leaving a destructor would end the program, so the counting and the cleanup are
  // each guarded, and a failure while logging the counter does not keep SetToNil from running.
  try {
    const int32_t value = --QMT_Renderer_D3D12_Resource_COUNTER;
    if (value == 0)
      Log(prefix + QStringLiteral(").Destroy: QMT_Renderer_D3D12_Resource_COUNTER = %1 -> no more resources allocated)")
                       .arg(value));
    else if (value < 0)
      Log(prefix + QStringLiteral(").Destroy: WARNING/ERROR: QMT_Renderer_D3D12_Resource_COUNTER = %1 this must not "
                                  "happen Anselm!!!)")
                       .arg(value));
  } catch (const std::exception& e) {
    Log(prefix + QStringLiteral(").Destroy: Check QMT_Renderer_D3D12_Resource_COUNTER Exception: ") +
        QString::fromUtf8(e.what()));
  }
  try {
    // Deferred, because the GPU may still be working on a frame that uses these resources.
    SetToNil(false);
  } catch (const std::exception& e) {
    Log(prefix + QStringLiteral(").Destroy.SetToNil() Exception: ") + QString::fromUtf8(e.what()));
  }
}

int32_t TQMT_Renderer_D3D12_Resource::_Release() {
  // The new count is kept in a local variable because the member is gone after delete.
  const int32_t n = --FRefCount;
  if (n == 0) delete this;
  return n;
}

// Returns the wrapper to its empty state and can be called repeatedly, as null pointers are
// skipped. DirectRelease drops the references immediately and so requires that the GPU no longer
// uses the resources. GPUResource_Desc is kept. pData is merely forgotten; the memory behind it is
// not freed here.
void TQMT_Renderer_D3D12_Resource::SetToNil(bool DirectRelease) {
  GPUResource_Size = 0;
  GPUResource_Stride = 0;
  GPUResource_Data.pData = nullptr;
  GPUResource_State = D3D12_RESOURCE_STATE_COMMON;
  GPUResource_NumSubresources = 0;
  GPUResource_PlacedSubResourceFootprints.clear();

  auto drop = [&](ID3D12Resource*& r, const QString& name, const char* kind, const char* what) {
    if (!r) return;
    uint32_t count = 0;
    const QString head = QStringLiteral("TQMT_Renderer_D3D12_Resource[") + name;
    try {
      // The matching AddRef and Release serve to read the count for the log. The value includes
      // the temporary reference, so a resource held once is logged as 2.
      count = r->AddRef();
      r->Release();
      ID3D12Resource* p = r;
      // The member is cleared before the reference is given up, so it never points at a resource
      // that may already be destroyed.
      r = nullptr;
      Log(head + QStringLiteral(", %1].SetToNil(%2%3)")
                     .arg(count)
                     .arg(QLatin1String(kind))
                     .arg(DirectRelease ? QStringLiteral(", direct") : QString()));
      if (DirectRelease)
        p->Release();
      else
        ReleaseDeferred(p);
    } catch (const std::exception& e) {
      Log(head + QStringLiteral(", %1].SetToNil(%2) Exception: ").arg(count).arg(QLatin1String(what)) +
          QString::fromUtf8(e.what()));
    }
  };
  drop(GPUResource, DebugName_GPU, "GPU", "GPUResource");
  drop(UploadHeap, DebugName_CPU, "CPU", "UploadHeap");
}

D3D12_RESOURCE_DESC TQMT_Renderer_D3D12_Resource::GPUResource_GetDesc() {
  // Refreshes the cached description from the live object, the GPU resource first. With neither
  // object present the last known description is returned.
  if (GPUResource)
    GPUResource_Desc = GPUResource->GetDesc();
  else if (UploadHeap)
    GPUResource_Desc = UploadHeap->GetDesc();
  return GPUResource_Desc;
}

// The upload heap wins when there is one, since it is the CPU-side copy. The GPU resource itself
// can be locked when it lives in an UPLOAD heap; with any other heap type the result is nullptr
// and LockRect answers E_NOINTERFACE.
ID3D12Resource* TQMT_Renderer_D3D12_Resource::LockableResource() const {
  if (UploadHeap) return UploadHeap;
  if (GPUResource && GPUResource_HeapProperties.Type == D3D12_HEAP_TYPE_UPLOAD) return GPUResource;
  return nullptr;
}

HRESULT TQMT_Renderer_D3D12_Resource::LockRect(_D3DLOCKED_RECT* pLockedRect, int32_t SubResourceIndex) {
  if (!pLockedRect) return E_POINTER;
  *pLockedRect = {};
  ID3D12Resource* r = LockableResource();
  if (!r) return E_NOINTERFACE;
  // A negative index means the whole resource; Map gets 0 for it, while the branches below still
  // test the original value.
  const uint32_t sub = uint32_t(std::max(SubResourceIndex, 0));
  void* bits = nullptr;
  const VkResult vr = DXCheckResult(r->Map(sub, &bits), false, false,
                                    QStringLiteral("TQMT_Renderer_D3D12_Resource.LockRect().aResource.Map"));
  if (vr != VK_SUCCESS) return VkResultToHRESULT(vr);
  pLockedRect->pBits = bits;
  if (!GPUResource) {
    pLockedRect->TotalSize = GPUResource_Size;
    // An upload heap on its own has tightly packed rows: 100 texels of 4 bytes give a pitch of
    // 400, with no rounding to 256.
    pLockedRect->Pitch = int32_t(DXGIFormatToBytesPerPixel(GPUResource_Desc.Format) * GPUResource_Desc.Width);
  } else if (SubResourceIndex < 0) {
    const DXGI_FORMAT f = GPUResource_Desc.Format;
    pLockedRect->TotalSize = GPUResource_Size;
    pLockedRect->Pitch = GPUResource_Stride;
    pLockedRect->TotalRows = int32_t(GPUResource_Desc.Height);
    // Adds the half-height chroma plane: a height of 1080 gives 1620 rows.
    if (f == cNV12 || f == cP010 || f == cP016) pLockedRect->TotalRows = pLockedRect->TotalRows * 3 / 2;
  } else if (SubResourceIndex < GPUResource_NumSubresources &&
             size_t(SubResourceIndex) < GPUResource_PlacedSubResourceFootprints.size()) {
    // Example for an NV12 texture of 1920 x 1080 with one mip and footprints starting at offset 0:
    // the row pitch is 1920 rounded up to 2048, so plane 1 (index 1) starts at 2048 * 1080 =
    // 2211840, already a multiple of 512, and has 540 rows.
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& placed =
        GPUResource_PlacedSubResourceFootprints[size_t(SubResourceIndex)];
    const auto& fp = placed.Footprint;
    // One mapping holds every subresource; a plane or level starts at its footprint's offset.
    pLockedRect->pBits = static_cast<uint8_t*>(bits) + placed.Offset;
    pLockedRect->Pitch = int32_t(fp.RowPitch);
    pLockedRect->TotalRows = int32_t(fp.Height);
    pLockedRect->TotalSize = pLockedRect->TotalRows * GPUResource_Stride;
  }
  return S_OK;
}

HRESULT TQMT_Renderer_D3D12_Resource::LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT*, uint32_t) {
  // The rectangle and the flags are ignored; the whole resource is locked.
  return LockRect(pLockedRect, -1);
}

HRESULT TQMT_Renderer_D3D12_Resource::UnlockRect(int32_t SubResourceIndex) {
  // Looks the resource up again instead of remembering it, so the upload heap must not be replaced
  // or dropped between LockRect and UnlockRect.
  ID3D12Resource* r = LockableResource();
  if (!r) return DXCheckResult(E_NOINTERFACE, false, false, QStringLiteral("TQMT_Renderer_D3D12_Resource.UnLockRect()"));
  r->Unmap(uint32_t(std::max(SubResourceIndex, 0)));
  return S_OK;
}

bool TQMT_Renderer_D3D12_Resource::TransitionTo(D3D12_RESOURCE_STATES NewState,
                                                TQMT_D3D12_Renderer_CommandList* CommandList,
                                                VkImageMemoryBarrier2* ImageBarrier,
                                                VkBufferMemoryBarrier2* BufferBarrier) {
  const QString head = QStringLiteral("TQMT_Renderer_D3D12_Resource[") + DebugName() +
                       QStringLiteral("].TransitionTo(0x%1 -> 0x%2) error: ")
                           .arg(GPUResource_State, 0, 16)
                           .arg(NewState, 0, 16);
  TQMT_VulkanResourceState from, to;
  if (!GPUResource) {
    Log(head + QStringLiteral("no GPU resource"));
    return false;
  }
  if (!D3D12_ResourceStateToVulkan(NewState, to)) {
    Log(head + QStringLiteral("not a valid state"));
    return false;
  }
  // An untranslatable old state does not stop the transition: the barrier waits for all commands
  // and starts from the undefined layout, which allows Vulkan to discard the image's contents.
  if (!D3D12_ResourceStateToVulkan(GPUResource_State, from)) from = {VK_IMAGE_LAYOUT_UNDEFINED, 0, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT};
  if (GPUResource->Image) {
    if (!ImageBarrier) {
      Log(head + QStringLiteral("no image barrier given"));
      return false;
    }
    if (GPUResource->InitialLayoutUndefined) {
      // A fresh image is in the undefined layout whatever state is tracked for it. With a tracked
      // copy destination, the barrier would otherwise name a layout the image never had. The flag
      // is cleared once the last error exit for images is passed, so a refused call does not use
      // it up.
      from.Layout = VK_IMAGE_LAYOUT_UNDEFINED;
      GPUResource->InitialLayoutUndefined = false;
    }
    VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT;
    switch (GPUResource_Desc.Format) {
      case 40: case 55: aspect = VK_IMAGE_ASPECT_DEPTH_BIT; break;      // D32_FLOAT, D16_UNORM
      // These formats need both aspects in the barrier, since depth and stencil change layout
      // together.
      case 20: case 45: aspect = VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT; break;
      default: break;
    }
    *ImageBarrier = {};
    ImageBarrier->sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    ImageBarrier->srcStageMask = from.Stages;
    ImageBarrier->srcAccessMask = from.Access;
    ImageBarrier->dstStageMask = to.Stages;
    ImageBarrier->dstAccessMask = to.Access;
    ImageBarrier->oldLayout = from.Layout;
    ImageBarrier->newLayout = to.Layout;
    // No ownership transfer between queue families takes place.
    ImageBarrier->srcQueueFamilyIndex = ImageBarrier->dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    ImageBarrier->image = GPUResource->Image;
    // Covers all mips and layers, because the wrapper tracks a single state for the whole
    // resource.
    ImageBarrier->subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  } else {
    if (!BufferBarrier) {
      Log(head + QStringLiteral("no buffer barrier given"));
      return false;
    }
    *BufferBarrier = {};
    BufferBarrier->sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2;
    BufferBarrier->srcStageMask = from.Stages;
    BufferBarrier->srcAccessMask = from.Access;
    BufferBarrier->dstStageMask = to.Stages;
    BufferBarrier->dstAccessMask = to.Access;
    BufferBarrier->srcQueueFamilyIndex = BufferBarrier->dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    BufferBarrier->buffer = GPUResource->Buffer;
    BufferBarrier->offset = 0;
    BufferBarrier->size = VK_WHOLE_SIZE;
  }
  // Reached on success only, so a refused transition leaves the tracked state as it was. From here
  // on the next barrier starts from NewState, which is why the caller must record this one, and in
  // the order of the calls.
  GPUResource_State = NewState;
  GPUResource_State_Commandlist = CommandList;
  return true;
}

// ---------------------------------------------------------------- unit routines

bool CheckInit_D3D12_Resource(IQMT_Renderer_D3D12_ResourcePtr& Resource) {
  // An existing wrapper is kept with its contents; a new, empty one is made just for a null
  // pointer.
  if (!Resource) {
    auto* r = new TQMT_Renderer_D3D12_Resource;
    r->_AddRef();
    Resource = IQMT_Renderer_D3D12_ResourcePtr(r);
  }
  return true;
}

bool ResourceDesc_Equal(const D3D12_RESOURCE_DESC& A, const D3D12_RESOURCE_DESC& B, bool StrictAlignment) {
  // In Direct3D 12 an alignment of 0 asks for the default, which is 65536 for ordinary resources.
  // Unless StrictAlignment is set, 0 and 65536 therefore count as equal, while 0 and 4194304 still
  // differ.
  bool alignment = A.Alignment == B.Alignment;
  if (!alignment && !StrictAlignment)
    alignment = (A.Alignment == 0 && B.Alignment == 65536) || (A.Alignment == 65536 && B.Alignment == 0);
  return alignment && A.Dimension == B.Dimension && A.Width == B.Width && A.Height == B.Height &&
         A.DepthOrArraySize == B.DepthOrArraySize && A.MipLevels == B.MipLevels && A.Format == B.Format &&
         A.SampleDesc.Count == B.SampleDesc.Count && A.SampleDesc.Quality == B.SampleDesc.Quality &&
         A.Layout == B.Layout && A.Flags == B.Flags;
}
