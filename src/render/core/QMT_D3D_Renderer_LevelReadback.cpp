// One mip level of a texture into a host-readable buffer, copied on the read-back manager's list
// and waited for; the texture goes back to the state it was in.
#include "render/core/QMT_D3D_Renderer_LevelReadback.h"

#include "render/core/QMT_D3D12_VkDevice.h"
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <algorithm>
#include <cstring>

using namespace QMT_D3D12;

namespace {

// These DXGI ranges are BC1 to BC5 and BC6H to BC7. They store blocks of 4x4 texels, so a size
// computed from bytes per texel would not fit them.
bool IsBlockFormat(DXGI_FORMAT f) { return (f >= 70 && f <= 84) || (f >= 94 && f <= 99); }

}  // namespace

void QMT_CopyToHostReadBarrier(ID3D12GraphicsCommandList& List, VkBuffer Buffer) {
  VkBufferMemoryBarrier2 host{};
  host.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2;
  host.srcStageMask = VK_PIPELINE_STAGE_2_COPY_BIT;
  host.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
  // Waiting for the GPU alone does not make its writes visible to the host; Vulkan also needs this
  // dependency from the copy to host reads.
  host.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
  host.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
  host.srcQueueFamilyIndex = host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  host.buffer = Buffer;
  host.size = VK_WHOLE_SIZE;
  List.ResourceBarrier(nullptr, &host);
}

HRESULT QMT_ReadTextureLevel(TQMT_D3D_Renderer& Renderer, TQMT_Renderer_Texture& Texture, uint32_t Level,
                             TQMT_TextureLevelPicture& Out, TQMT_D3D12_Renderer_CommandManager* CommandManager) {
  TQMT_D3D12_VkDevice* dev = nullptr;
  TQMT_Renderer_D3D12_Resource* w = Texture.Resource();
  if (!Renderer.D3D12_DeviceIfAny(dev) || !dev || !w || !w->GPUResource || !w->GPUResource->Image)
    return E_NOINTERFACE;
  // The caller's manager comes first, then the read-back manager, then the copy manager.
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager
                                          : Renderer.FD3D12_CommandManager_Readback
                                              ? Renderer.FD3D12_CommandManager_Readback
                                              : Renderer.FD3D12_CommandManager_Copy;
  if (!m) return E_NOINTERFACE;
  ID3D12Resource* img = w->GPUResource;
  const D3D12_RESOURCE_DESC& desc = img->Desc;
  const uint32_t bits = DXGI_BitsPerPixel(desc.Format);
  // A format whose texels are not whole bytes is refused too, since the packed size below counts
  // in bytes.
  if (Level >= std::max<uint32_t>(desc.MipLevels, 1) || DXGI_IsTwoPlaneFormat(desc.Format) ||
      IsBlockFormat(desc.Format) || bits == 0 || bits % 8 != 0)
    return E_INVALIDARG;
  const uint32_t texel = bits / 8;
  // Each level halves the size, but not below 1: 1920x1080 at level 3 is 240x135, and at level 11
  // it is 1x1.
  const uint32_t width = std::max<uint32_t>(uint32_t(desc.Width >> Level), 1);
  const uint32_t height = std::max<uint32_t>(desc.Height >> Level, 1);
  // Widened before multiplying, so a large picture does not overflow 32 bits.
  const uint64_t size = uint64_t(width) * height * texel;

  ID3D12Resource* buffer = nullptr;
  {
    D3D12_HEAP_PROPERTIES hp;
    hp.Type = D3D12_HEAP_TYPE_READBACK;
    hp.CreationNodeMask = hp.VisibleNodeMask = 1;
    const HRESULT made = dev->CreateCommittedResource(hp, 0, D3D12_BufferResourceDesc(std::max<uint64_t>(size, 256)),
                                                      D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &buffer);
    if (FAILED(made) || !buffer) return FAILED(made) ? made : E_OUTOFMEMORY;
    buffer->Name = QStringLiteral("TextureLevelReadback");
  }
  // Released through the renderer's list, which keeps it while the GPU may still use it.
  struct TDrop {
    // Both members are references, so the destructor releases the buffer on every return below,
    // including a lock timeout or a failed recording.
    TQMT_D3D_Renderer& R;
    ID3D12Resource*& B;
    ~TDrop() { R.ReleaseAndNil_Interface(B); }
  } drop{Renderer, buffer};

  HRESULT hr = VFW_E_TIMEOUT;
  if (!m->Lock(10000)) return hr;
  const HRESULT rec = Renderer.D3D12_CommandManager_EnterBeginRecording(m, true);
  if (SUCCEEDED(rec)) {
    // Remembered so that the second barrier can put the texture back into the state its other
    // users expect.
    const D3D12_RESOURCE_STATES before = w->GPUResource_State;
    Renderer.D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, before, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // The zeroed row length and image height mean tightly packed rows in Vulkan, which is what
    // Pitch reports.
    VkBufferImageCopy region{};
    region.imageSubresource = {DXGI_FormatAspects(desc.Format), Level, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(m->CommandList()->TransferBuffer(), img->Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                           buffer->Buffer, 1, &region);
    QMT_CopyToHostReadBarrier(*m->CommandList(), buffer->Buffer);
    Renderer.D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, D3D12_RESOURCE_STATE_COPY_SOURCE, before);
    hr = Renderer.D3D12_CommandManager_EndExecuteAndLeave(m);
  } else {
    hr = rec;
  }
  // The manager is free again before the mapping, as the buffer belongs to this call alone.
  m->Unlock();
  if (FAILED(hr)) return hr;

  void* mapped = nullptr;
  if (buffer->Map(0, &mapped) != VK_SUCCESS || !mapped) return E_FAIL;
  // Out is first touched here, so a failure before this point leaves the caller's picture as it
  // was.
  Out.Bits.resize(size_t(size));
  std::memcpy(Out.Bits.data(), mapped, size_t(size));
  buffer->Unmap(0);
  Out.Width = int32_t(width);
  Out.Height = int32_t(height);
  Out.Pitch = int32_t(width * texel);
  Out.Format = desc.Format;
  return S_OK;
}
