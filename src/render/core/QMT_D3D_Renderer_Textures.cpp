// Texture creation and upload, and the sub-resource copy every upload records.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_LevelReadback.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include "core/Globale_Definitionen_Clock.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace QMT_D3D12;

namespace {

// Rounds up to a multiple of a, which must not be zero: RoundUp(65537, 65536) is 131072, while an
// exact multiple stays as it is.
uint64_t RoundUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Links a video texture format to the plain formats its views use. Chroma is 0 where no
// second-plane view is made.
struct TVideoViewFormat {
  DXGI_FORMAT Texture, View, Chroma;
};
// A format that DXGI_IsTwoPlaneFormat accepts needs a row with a Chroma entry here, because
// texture creation dereferences its row when it makes the second plane's views.
constexpr TVideoViewFormat kVideoViews[] = {
    {kFmt_AYUV, kFmt_RGBA8, 0},         {kFmt_YUY2, kFmt_RGBA8, 0},
    {kFmt_Y410, kFmt_R10G10B10A2, 0},   {kFmt_Y416, kFmt_RGBA16_UNorm, 0},
    {kFmt_NV12, kFmt_R8, kFmt_R8G8},    {kFmt_P010, kFmt_R16, kFmt_R16G16},
    {kFmt_P016, kFmt_R16, kFmt_R16G16}, {kFmt_Y210, kFmt_R16, 0},
    {kFmt_Y216, kFmt_R16, 0},           {kFmt_P8, kFmt_R8, 0},
};
// Null means the format is not in the table; texture creation then leaves the view format as it
// was given.
const TVideoViewFormat* VideoView(DXGI_FORMAT f) {
  for (const auto& v : kVideoViews)
    if (v.Texture == f) return &v;
  return nullptr;
}

// Bytes of one texel of the image a resource was made in.
uint32_t ImageTexelBytes(const ID3D12Resource* r) {
  // Bits per pixel would spread the chroma over the luma texels (12 bits for NV12), which is the
  // texel size of neither plane, so the luma size is used.
  if (DXGI_IsTwoPlaneFormat(r->Desc.Format)) return DXGI_TwoPlaneLumaBytes(r->Desc.Format);
  return DXGI_BitsPerPixel(r->Desc.Format) / 8;
}

// The copy region of one subresource between a buffer in its copyable footprint and the image.
// A two-plane format's chroma plane lies below the luma rows, in luma-sized texels.
VkBufferImageCopy SubresourceCopyRegion(const D3D12_RESOURCE_DESC& Desc,
                                        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& Layout, uint32_t Rows,
                                        uint64_t RowSize, uint32_t Sub, uint32_t Texel) {
  // D3D12 numbers subresources mip by mip within a plane, so Sub at or past the mip count belongs
  // to the second plane.
  const uint32_t mips = std::max<uint32_t>(Desc.MipLevels, 1);
  const bool chroma = DXGI_IsTwoPlaneFormat(Desc.Format) && Sub >= mips;
  VkBufferImageCopy r{};
  r.bufferOffset = Layout.Offset;
  // Vulkan counts the buffer's row length in texels, not bytes: a pitch of 256 at 4 bytes per
  // texel gives 64. Zero tells Vulkan that the rows are packed to the image extent.
  r.bufferRowLength = Texel ? Layout.Footprint.RowPitch / Texel : 0;
  r.imageSubresource = {DXGI_FormatAspects(Desc.Format), chroma ? 0 : Sub % mips, 0, 1};
  if (chroma) {
    // For a 1920x1080 NV12 texture the chroma rows start at y = 1080, and the extent is 1920 / 1 =
    // 1920 texels by 540 rows. For P010 a row of 3840 bytes at 2 bytes per texel again gives 1920.
    r.imageOffset = {0, int32_t(Desc.Height), 0};
    r.imageExtent = {uint32_t(RowSize / Texel), Rows, 1};
  } else {
    r.imageExtent = {Layout.Footprint.Width, Layout.Footprint.Height, 1};
  }
  return r;
}

// Counts the levels from the longer side down to 1: 1920x1080 takes ten halvings and so has 11
// levels. A side of 0 or 1 gives 1.
uint16_t FullChainLength(uint64_t Width, uint32_t Height) {
  uint64_t side = std::max<uint64_t>(Width, Height);
  uint16_t n = 1;
  while (side > 1) {
    side >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

// Copies Data row by row into the mapped intermediate, then records the copy from there into Dest.
// Returns how many source bytes were covered, or 0 when it refuses before recording anything. It
// records no barriers, so Dest must already be in the copy-destination state, and Intermediate
// must stay alive and unchanged until the commands have run.
uint64_t TQMT_D3D_Renderer::UpdateSubresources(TQMT_D3D12_Renderer_CommandManager* Manager,
                                               TQMT_Renderer_D3D12_Resource* Dest,
                                               ID3D12Resource* Intermediate, uint32_t FirstSub,
                                               uint32_t NumSub, const void* Data, uint64_t RowPitch,
                                               uint64_t DataSize) {
  if (!Manager || !Manager->CommandList() || !Dest || !Dest->GPUResource || !Intermediate || !Data ||
      NumSub == 0)
    return 0;
  ID3D12Resource* dst = Dest->GPUResource;
  // A local copy, so that the clamped buffer width below does not alter the resource's own
  // description.
  D3D12_RESOURCE_DESC desc = dst->Desc;
  // A buffer takes the data's size, not its capacity.
  if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
    desc.Width = std::min<uint64_t>(desc.Width, DataSize);
  std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(NumSub);
  std::vector<uint32_t> rows(NumSub);
  std::vector<uint64_t> rowSizes(NumSub);
  uint64_t total = 0;
  // The layouts start at offset 0 of the intermediate, so each upload overwrites what an earlier
  // one left there.
  FD3D12_Device->D3D12.GetCopyableFootprints(&desc, FirstSub, NumSub, 0, layouts.data(), rows.data(),
                                             rowSizes.data(), &total);
  if (Intermediate->Desc.Width < total) return 0;  // the intermediate cannot hold the layout
  const bool isBuffer = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
  // Source rows follow each other at RowPitch, planes one after another: never read past DataSize.
  uint64_t needed = 0;
  // Example with a 4x4 NV12 texture at RowPitch 8: luma needs 8 * 3 + 4 = 28 bytes plus 4 of
  // padding before the next plane, chroma 8 * 1 + 4 = 12, together 44.
  for (uint32_t k = 0; k < NumSub; ++k) {
    const uint64_t pitch = isBuffer ? rowSizes[k] : RowPitch;
    // With a pitch below the row size, neighbouring source rows would overlap.
    if (!isBuffer && pitch < rowSizes[k]) return 0;
    needed += pitch * (rows[k] - 1) + rowSizes[k];
    if (k + 1 < NumSub) needed += pitch - rowSizes[k];
  }
  if (needed > DataSize) return 0;
  // The last row counts at its full pitch too, so padded rows are a complete copy.
  const uint64_t lastPitch = isBuffer ? rowSizes[NumSub - 1] : RowPitch;
  // In the 4x4 NV12 example this is 44 + 8 - 4 = 48 at most, so both 44 and 48 bytes of data count
  // as complete. With 60 bytes the result stays 48, which the uploading caller treats as a
  // failure.
  const uint64_t covered = std::min(DataSize, needed + lastPitch - rowSizes[NumSub - 1]);
  void* mapped = nullptr;
  if (Intermediate->Map(0, &mapped) != VK_SUCCESS || !mapped) return 0;
  const auto* src = static_cast<const uint8_t*>(Data);
  uint64_t srcOffset = 0;
  std::vector<VkBufferImageCopy> regions;
  for (uint32_t k = 0; k < NumSub; ++k) {
    auto* out = static_cast<uint8_t*>(mapped) + layouts[k].Offset;
    const uint64_t pitch = isBuffer ? rowSizes[k] : RowPitch;
    // Rows are copied one at a time because the footprint's pitch is aligned for D3D12 and usually
    // differs from the source pitch. Only the row's used bytes are copied, not the padding.
    for (uint32_t y = 0; y < rows[k]; ++y)
      std::memcpy(out + uint64_t(y) * layouts[k].Footprint.RowPitch, src + srcOffset + uint64_t(y) * pitch,
                  size_t(rowSizes[k]));
    // Moves on by whole pitches, last row included, which matches the padding that the size check
    // added between planes.
    srcOffset += pitch * rows[k];
    if (!isBuffer)
      regions.push_back(
          SubresourceCopyRegion(desc, layouts[k], rows[k], rowSizes[k], FirstSub + k, ImageTexelBytes(dst)));
  }
  Intermediate->Unmap(0);
  const VkCommandBuffer cb = Manager->CommandList()->TransferBuffer();
  if (isBuffer) {
    // A buffer has a single subresource, so only the first layout counts, and the copy writes from
    // the start of the destination.
    VkBufferCopy c{layouts[0].Offset, 0, rowSizes[0]};
    vkCmdCopyBuffer(cb, Intermediate->Buffer, dst->Buffer, 1, &c);
  } else {
    // The layout named here must be the one the image has when the command runs; the caller's
    // barrier to COPY_DEST provides it.
    vkCmdCopyBufferToImage(cb, Intermediate->Buffer, dst->Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           uint32_t(regions.size()), regions.data());
  }
  return covered;
}

// Records a copy of all subresources from the GPU image into the record's UploadHeap, which serves
// as the readback buffer here. Nothing is read yet: the bytes are there only after the command
// list has executed. The texture is left in the copy-source state, as no barrier back is recorded.
HRESULT TQMT_D3D_Renderer::D3D12_CopyTextureToReadbackHeap(
    TQMT_Renderer_Texture& Texture, TQMT_D3D12_Renderer_CommandManager* CommandManager) {
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
  TQMT_Renderer_D3D12_Resource* w = Texture.Resource();
  if (!m || !m->CommandList() || !w || !w->GPUResource || !w->UploadHeap || !w->GPUResource->Image)
    return E_NOINTERFACE;
  ID3D12Resource* img = w->GPUResource;
  const D3D12_RESOURCE_DESC desc = img->Desc;
  const uint32_t n = uint32_t(std::max(w->GPUResource_NumSubresources, 1));
  std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(n);
  std::vector<uint32_t> rows(n);
  std::vector<uint64_t> rowSizes(n);
  uint64_t total = 0;
  FD3D12_Device->D3D12.GetCopyableFootprints(&desc, 0, n, 0, layouts.data(), rows.data(), rowSizes.data(),
                                             &total);
  // The heap must hold the whole aligned layout, not just the packed pixels, or the copy would
  // write past its end.
  if (w->UploadHeap->Desc.Width < total) return E_UNEXPECTED;
  // Must come before the copy, which names the matching transfer-source layout.
  D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, w->GPUResource_State,
                        D3D12_RESOURCE_STATE_COPY_SOURCE);
  std::vector<VkBufferImageCopy> regions;
  const uint32_t texel = ImageTexelBytes(img);
  for (uint32_t k = 0; k < n; ++k)
    regions.push_back(SubresourceCopyRegion(desc, layouts[k], rows[k], rowSizes[k], k, texel));
  vkCmdCopyImageToBuffer(m->CommandList()->TransferBuffer(), img->Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         w->UploadHeap->Buffer, uint32_t(regions.size()), regions.data());
  // In Vulkan, waiting on a fence does not by itself make transfer writes visible to the CPU, so
  // the buffer needs this barrier after the copy.
  QMT_CopyToHostReadBarrier(*m->CommandList(), w->UploadHeap->Buffer);
  return S_OK;
}

// Turns an EDirectX raised during creation into an HRESULT. The inner method writes its code
// through a reference, so the code survives the throw. If that code is still a success, as when
// only the CPU heap's creation fails, E_FAIL is returned instead. Other exceptions pass through.
HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_Texture(
    const QString& DebugName, TQMT_Renderer_Texture& Texture, D3D12_RESOURCE_DESC& Desc,
    const D3D12_SHADER_RESOURCE_VIEW_DESC& SRVDesc, D3D12_HEAP_TYPE HeapType,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_RTV, D3D12_RESOURCE_STATES EndState,
    TQMT_D3D12_Renderer_CommandManager* CommandManager, const void* Data, uint64_t DataSize,
    uint64_t RowPitch, uint32_t CPUPageProperty, D3D12_HEAP_FLAGS HeapFlags) {
  HRESULT result = E_FAIL;
  try {
    return D3D12_CreateOrUpdate_Texture_Unsafe(DebugName, Texture, Desc, SRVDesc, HeapType, DescriptorHeap,
                                               DescriptorHeap_RTV, EndState, CommandManager, Data, DataSize,
                                               RowPitch, CPUPageProperty, HeapFlags, result);
  } catch (const EDirectX&) {
    // Already logged by the check that raised it.
    return FAILED(result) ? result : E_FAIL;
  }
}

// Works in three stages: the GPU texture with its views, the CPU-side heap, then the upload
// recorded through UpdateSubresources. Result carries the outcome from stage to stage, and S_FALSE
// means an existing object was kept. Desc is also an output: its mip count is normalised, and
// after a creation it holds the resource's own description.
HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_Texture_Unsafe(
    const QString& DebugName, TQMT_Renderer_Texture& Texture, D3D12_RESOURCE_DESC& Desc,
    const D3D12_SHADER_RESOURCE_VIEW_DESC& SRVDesc, D3D12_HEAP_TYPE HeapType,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_RTV, D3D12_RESOURCE_STATES EndState,
    TQMT_D3D12_Renderer_CommandManager* CommandManager, const void* Data, uint64_t DataSize,
    uint64_t RowPitch, uint32_t CPUPageProperty, D3D12_HEAP_FLAGS HeapFlags, HRESULT& Result) {
  Result = E_FAIL;
  CheckInit_D3D12_Resource(Texture.Texture12);
  TQMT_Renderer_D3D12_Resource* w = Texture.Resource();
  // The names are filled only when empty, so a reused record keeps its first one.
  if (Texture.DebugName.isEmpty())
    Texture.DebugName = QStringLiteral("Tex[ALL][") + DebugName + QLatin1Char(']');
  if (w->DebugName_GPU.isEmpty())
    w->DebugName_GPU = QStringLiteral("Tex[GPU][") + DebugName + QLatin1Char(']');
  if (w->DebugName_CPU.isEmpty())
    w->DebugName_CPU = QStringLiteral("Tex[CPU][") + DebugName + QLatin1Char(']');
  if (Desc.Format == kFmt_Unknown) {
    Result = E_INVALIDARG;
    DXCheckResult(Result, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_Texture(") + Texture.DebugName +
                      QStringLiteral("): Invalid format: ") + DXGI_FormatToName(Desc.Format, false) +
                      QLatin1Char(')'));
  }
  if (!FD3D12_Device) {
    Result = E_NOINTERFACE;
    return Result;
  }
  TQMT_D3D12_VkDevice& dev = *FD3D12_Device;
  const bool twoPlane = DXGI_IsTwoPlaneFormat(Desc.Format);
  w->GPUResource_NumSubresources = 1;
  // Subresources are counted per plane here: one mip level in each of two planes.
  if (twoPlane) {
    Desc.MipLevels = 1;
    w->GPUResource_NumSubresources = 2;
  } else {
    // Zero asks for the full chain: for 1920x1080 it becomes 16 here and 11 on the next line. This
    // has to happen before the comparison with the stored description, or an unchanged texture
    // would look different.
    if (Desc.MipLevels == 0 || Desc.MipLevels > 16) Desc.MipLevels = 16;
    Desc.MipLevels = std::min<uint16_t>(Desc.MipLevels, FullChainLength(Desc.Width, Desc.Height));
    w->GPUResource_NumSubresources = Desc.MipLevels;
  }
  // With data to upload the caller's EndState is replaced: the texture is created in COMMON and
  // goes back to COMMON after the copy.
  if (Data && DataSize && RowPitch) EndState = D3D12_RESOURCE_STATE_COMMON;

  // A readback texture also gets a GPU image; its readback memory is the separate CPU-side heap
  // made further down.
  const bool gpuTexture = HeapType == D3D12_HEAP_TYPE_DEFAULT || HeapType == D3D12_HEAP_TYPE_READBACK;
  if (gpuTexture) {
    // An equal texture is kept together with its views and descriptors. S_FALSE is a success code,
    // so the upload below still runs and refreshes the contents.
    if (w->GPUResource && ResourceDesc_Equal(w->GPUResource_Desc, Desc, false) &&
        w->GPUResource_HeapProperties.CPUPageProperty == CPUPageProperty) {
      Result = S_FALSE;
    } else {
      if (w->GPUResource) ReleaseAndNil_Interface(w->GPUResource);
      D3D12_CLEAR_VALUE clear;
      const D3D12_CLEAR_VALUE* pClear = nullptr;
      TQMT_Renderer_D3D12_DescriptorHeapSlave* rtv =
          DescriptorHeap_RTV ? DescriptorHeap_RTV : FD3D12_DescriptorHeap_CPU_RTV_RTs;
      // D3D12 accepts an optimized clear value only for render targets and depth-stencil textures,
      // so the pointer stays null for others. The value's format must fit the resource, hence the
      // overwrite below.
      if ((Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) && rtv) {
        clear = rtv->OptimizedClearValue;
        pClear = &clear;
      } else if ((Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) && FD3D12_DescriptorHeap_CPU_DSV) {
        clear = FD3D12_DescriptorHeap_CPU_DSV->OptimizedClearValue;
        pClear = &clear;
      }
      if (pClear) clear.Format = Desc.Format;
      w->GPUResource_Desc = Desc;
      w->GPUResource_State = EndState;
      D3D12_HEAP_PROPERTIES hp;
      // D3D12 takes an explicit page property only with a custom heap type. The properties are
      // stored, so the next call can see whether the requested one has changed.
      if (CPUPageProperty) {
        hp.Type = D3D12_HEAP_TYPE_CUSTOM;
        hp.CPUPageProperty = CPUPageProperty;
        hp.MemoryPoolPreference = 1;
      } else {
        hp.Type = D3D12_HEAP_TYPE_DEFAULT;
      }
      hp.CreationNodeMask = hp.VisibleNodeMask = 1;
      w->GPUResource_HeapProperties = hp;
      Result = dev.CreateCommittedResource(hp, HeapFlags, Desc, EndState, pClear, &w->GPUResource);
      DXCheckResult(Result, false, true,
                    QStringLiteral("D3D12_CreateOrUpdate_Texture(") + Texture.DebugName +
                        QStringLiteral(").CreateCommittedResource(Default, ") +
                        DXGI_FormatToName(Desc.Format, false) + QLatin1Char(')'));
      w->GPUResource->Name = w->DebugName_GPU;
      D3D12_InitialLayout(CommandManager, w);
      // The resource's own description replaces the requested one for the caller and for the
      // equality test of the next call.
      Desc = w->GPUResource->GetDesc();
      w->GPUResource_Desc = Desc;
      w->GPUResource_Size =
          int32_t(dev.GetRequiredIntermediateSize(Desc, 0, uint32_t(w->GPUResource_NumSubresources)));
      w->GPUResource_PlacedSubResourceFootprints.assign(size_t(w->GPUResource_NumSubresources), {});
      uint64_t total = 0;
      dev.D3D12.GetCopyableFootprints(&Desc, 0, uint32_t(w->GPUResource_NumSubresources), 0,
                                      w->GPUResource_PlacedSubResourceFootprints.data(), nullptr, nullptr,
                                      &total);
      // Bytes of the full copy layout with its aligned rows, used below as a lower bound for the
      // CPU heap.
      w->GPUResource_Size = int32_t(total);
      w->GPUResource_Stride = int32_t(w->GPUResource_PlacedSubResourceFootprints[0].Footprint.RowPitch);
      // The old views described the resource just released, so they are marked unset before new
      // ones are made. Those that cannot be made stay unset.
      Texture.RTVDescriptorHandle12 = {};
      Texture.SRVData.IsSet = Texture.UAVData.IsSet = false;
      Texture.SRVData_Chrominance.IsSet = Texture.UAVData_Chrominance.IsSet = false;

      if (SUCCEEDED(Result)) {
        if ((Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) && rtv &&
            Texture.CheckSetDescriptorHandle_RTV(rtv, true))
          dev.CreateRenderTargetView(w->GPUResource, Texture.RTVDescriptorHandle12);
        const TVideoViewFormat* video = VideoView(Desc.Format);
        // The record keeps its view description also without a slave, for a view made later.
        Texture.SRVData.SRViewDesc12 = SRVDesc;
        // This is D3D12's value for all levels from the most detailed one down.
        Texture.SRVData.SRViewDesc12.MipLevels = 0xFFFFFFFFu;
        if (video) Texture.SRVData.SRViewDesc12.Format = video->View;
        if (DescriptorHeap) {
          if (Texture.CheckSetDescriptorHandle_SRV(DescriptorHeap, true)) {
            dev.CreateShaderResourceView(w->GPUResource, &Texture.SRVData.SRViewDesc12,
                                         Texture.SRVData.SRVDescriptorHandle12);
            Texture.SRVData.IsSet = true;
            // The chroma view repeats the luma view with another format and plane: for NV12, R8 on
            // plane 0 and R8G8 on plane 1. A one-plane texture takes the other branch, which drops
            // a chroma record left from earlier use.
            if (twoPlane && DescriptorHeap->CheckSetDescriptorHandle_SRV(Texture.SRVData_Chrominance, true)) {
              Texture.SRVData_Chrominance.SRViewDesc12 = Texture.SRVData.SRViewDesc12;
              Texture.SRVData_Chrominance.SRViewDesc12.Format = video->Chroma;
              Texture.SRVData_Chrominance.SRViewDesc12.PlaneSlice = 1;
              dev.CreateShaderResourceView(w->GPUResource, &Texture.SRVData_Chrominance.SRViewDesc12,
                                           Texture.SRVData_Chrominance.SRVDescriptorHandle12);
              Texture.SRVData_Chrominance.IsSet = true;
            } else {
              Texture.SRVData_Chrominance.Reset(true);
            }
          }
          if (Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) {
            // A zeroed description leaves the format unknown, which D3D12 reads as the resource's
            // own format. Video formats replace it with their plain view format.
            Texture.UAVData.UAViewDesc12 = {};
            Texture.UAVData.UAViewDesc12.ViewDimension = kUAV_Texture2D;
            if (video) Texture.UAVData.UAViewDesc12.Format = video->View;
            if (Texture.CheckSetDescriptorHandle_UAV(DescriptorHeap, true)) {
              dev.CreateUnorderedAccessView(w->GPUResource, &Texture.UAVData.UAViewDesc12,
                                            Texture.UAVData.UAVDescriptorHandle12);
              Texture.UAVData.IsSet = true;
              if (twoPlane &&
                  DescriptorHeap->CheckSetDescriptorHandle_UAV(Texture.UAVData_Chrominance, true)) {
                Texture.UAVData_Chrominance.UAViewDesc12 = Texture.UAVData.UAViewDesc12;
                Texture.UAVData_Chrominance.UAViewDesc12.Format = video->Chroma;
                Texture.UAVData_Chrominance.UAViewDesc12.PlaneSlice = 1;
                dev.CreateUnorderedAccessView(w->GPUResource, &Texture.UAVData_Chrominance.UAViewDesc12,
                                              Texture.UAVData_Chrominance.UAVDescriptorHandle12);
                Texture.UAVData_Chrominance.IsSet = true;
              } else {
                Texture.UAVData_Chrominance.Reset(true);
              }
            }
            // An unordered access view covers a single mip level, so each level gets its own. A
            // chain of 11 levels gives slices 0 to 10, and a two-plane texture has one entry, for
            // luma.
            Texture.UAVData_Mip.SetLength(Desc.MipLevels);
            for (int32_t i = 0; i < Texture.UAVData_Mip.Count(); ++i) {
              TQMT_Renderer_UAV_Data& mip = Texture.UAVData_Mip.UAVs[size_t(i)];
              mip.UAViewDesc12 = Texture.UAVData.UAViewDesc12;
              mip.UAViewDesc12.MipSlice = uint32_t(i);
              mip.UAViewDesc12.PlaneSlice = 0;
              if (DescriptorHeap->CheckSetDescriptorHandle_UAV(mip, true)) {
                dev.CreateUnorderedAccessView(w->GPUResource, &mip.UAViewDesc12, mip.UAVDescriptorHandle12);
                mip.IsSet = true;
              }
            }
          }
        }
      }
    }
  } else {
    // Upload and custom types have no GPU texture, so one left from earlier use goes, along with
    // the views onto it.
    if (w->GPUResource) ReleaseAndNil_Interface(w->GPUResource);
    Texture.SRVData.Reset(true);
    Texture.UAVData.Reset(true);
  }

  // CPU-side heap
  if (DataSize == 0 && HeapType != D3D12_HEAP_TYPE_READBACK) {
    if (w->UploadHeap) ReleaseAndNil_Interface(w->UploadHeap);
    return Result;
  }
  w->UploadHeapType = HeapType == D3D12_HEAP_TYPE_DEFAULT ? D3D12_HEAP_TYPE_UPLOAD : HeapType;
  uint64_t heapSize = DataSize;
  // The heap must hold the aligned layout, which can exceed the data. A 100x100 RGBA8 texture with
  // one level has 40000 bytes of data, but its 400-byte rows are spaced 512 apart: 512 * 99 + 400
  // = 51088, rounded up to 65536.
  if (w->GPUResource_Size > 0) heapSize = std::max<uint64_t>(heapSize, uint64_t(w->GPUResource_Size));
  if (w->GPUResource)
    heapSize = std::max(heapSize, dev.GetRequiredIntermediateSize(w->GPUResource->Desc, 0,
                                                                  uint32_t(w->GPUResource_NumSubresources)));
  heapSize = RoundUp(std::max<uint64_t>(heapSize, 1), 65536);
  // A heap left from a smaller texture would cut the upload short: it grows with the texture.
  if (w->UploadHeap && w->UploadHeap->Desc.Width < heapSize) {
    RendererLog(QStringLiteral("D3D12_CreateOrUpdate_Texture(") + w->DebugName_CPU +
                QStringLiteral("): upload heap grows from %1 to %2 bytes")
                    .arg(w->UploadHeap->Desc.Width)
                    .arg(heapSize));
    ReleaseAndNil_Interface(w->UploadHeap);
  }
  // Taken before the creation below, which would otherwise make every heap look like an old one.
  const bool heapExisted = w->UploadHeap != nullptr;
  if (heapExisted && !w->GPUResource) Result = S_FALSE;  // a CPU-only record keeps its heap
  if (!w->UploadHeap) {
    const char* kind = w->UploadHeapType == D3D12_HEAP_TYPE_READBACK ? "RDB"
                       : w->UploadHeapType == D3D12_HEAP_TYPE_CUSTOM ? "CUS"
                                                                     : "UPL";
    w->DebugName_CPU =
        QStringLiteral("Tex[CPU][%1][").arg(QLatin1String(kind)) + DebugName + QLatin1Char(']');
    D3D12_RESOURCE_DESC bd = D3D12_BufferResourceDesc(heapSize);
    bd.Alignment = 65536;
    D3D12_HEAP_PROPERTIES hp;
    // Custom CPU heaps are host-visible buffers like upload heaps on this backend.
    hp.Type = w->UploadHeapType == D3D12_HEAP_TYPE_CUSTOM ? D3D12_HEAP_TYPE_UPLOAD : w->UploadHeapType;
    hp.CreationNodeMask = hp.VisibleNodeMask = 1;
    // D3D12 prescribes these initial states: COPY_DEST for readback heaps and GENERIC_READ for
    // upload heaps.
    const D3D12_RESOURCE_STATES state = w->UploadHeapType == D3D12_HEAP_TYPE_READBACK
                                            ? D3D12_RESOURCE_STATE_COPY_DEST
                                            : D3D12_RESOURCE_STATE_GENERIC_READ;
    // A separate hr keeps the GPU texture's result intact; only a record without a GPU texture
    // takes it over as Result.
    const HRESULT hr = dev.CreateCommittedResource(hp, 0, bd, state, nullptr, &w->UploadHeap);
    DXCheckResult(hr, false, true,
                  QStringLiteral("D3D12_CreateOrUpdate_Texture(") + w->DebugName_CPU +
                      QStringLiteral(").CreateCommittedResource(Upload)"));
    w->UploadHeap->Name = w->DebugName_CPU;
    if (!w->GPUResource) {
      // TakeSpareUploadTexture later compares this description, so a CPU-only record needs it
      // although it has no GPU resource.
      w->GPUResource_Desc = Desc;
      Result = hr;
    }
  }

  // Upload of the first sub-resource (both planes of a two-plane format) from memory.
  if (SUCCEEDED(Result) && w->GPUResource && Data && RowPitch) {
    TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
    if (!m || !m->CommandList()) return E_NOINTERFACE;
    const uint64_t size = heapExisted ? DataSize : heapSize;
    // Keeps the caller's pointer, not a copy, so it is valid only as long as the caller's memory.
    w->GPUResource_Data.pData = const_cast<void*>(Data);
    w->GPUResource_Data.RowPitch = int64_t(RowPitch);
    w->GPUResource_Data.SlicePitch = int64_t(size);
    D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, w->GPUResource_State,
                          D3D12_RESOURCE_STATE_COPY_DEST);
    // Only level 0 is filled from memory; further mip levels are not written here.
    const uint32_t subs = twoPlane ? 2 : 1;
    const uint64_t copied = UpdateSubresources(m, w, w->UploadHeap, 0, subs, Data, RowPitch, DataSize);
    D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, D3D12_RESOURCE_STATE_COPY_DEST, EndState);
    // Surplus data counts as well: DataSize must not exceed what the rows cover at full pitch.
    if (copied < DataSize) {
      // Fewer bytes on the GPU than the caller handed over is a failed upload, not a success.
      Result = E_UNEXPECTED;
      DXCheckResult(
          Result, false, false,
          QStringLiteral("D3D12_CreateOrUpdate_Texture(") + Texture.DebugName +
              QStringLiteral(").UpdateSubresources(%1 bytes) failed (%2 bytes)").arg(DataSize).arg(copied));
    }
  }
  return Result;
}

namespace {

// A record alone on a CPU-only upload heap: what may wait as a spare.
bool IsLoneUploadHeap(const TQMT_Renderer_Texture& Texture) {
  TQMT_Renderer_D3D12_Resource* w = Texture.Resource();
  if (!w || w->GPUResource || !w->UploadHeap || w->UploadHeapType != D3D12_HEAP_TYPE_UPLOAD) return false;
  // _AddRef returns the raised count, so 2 means that this texture held the only reference before
  // the call.
  const bool alone = w->_AddRef() == 2;
  w->_Release();
  return alone;
}

uint64_t UploadHeapBytes(const TQMT_Renderer_Texture& Texture) {
  const TQMT_Renderer_D3D12_Resource* w = Texture.Resource();
  // For a buffer, Desc.Width is its size in bytes.
  return w && w->UploadHeap ? w->UploadHeap->Desc.Width : 0;
}

}  // namespace

// Texture ends up empty on every path. A lone upload heap within the byte limit is kept as a spare
// for FreeDelay milliseconds, so that TakeSpareUploadTexture can hand it out again; anything else
// is released at once.
void TQMT_D3D_Renderer::ReleaseTexture(TQMT_Renderer_Texture& Texture, uint32_t FreeDelay) {
  if (FreeDelay == 0 || !IsLoneUploadHeap(Texture) || UploadHeapBytes(Texture) > kSpareUploadBytes) {
    Texture.SetToNil(true);
    return;
  }
  const uint64_t bytes = UploadHeapBytes(Texture);
  std::vector<TSpareUploadTexture> dropped;  // released outside the lock
  {
    std::lock_guard lock(FSpareUploadTextures_CS);
    // While the device goes (the flag falls before its spares are released) nothing is kept.
    if (!FRenderer_Initialized || !FD3D12_Device) {
      Texture.SetToNil(true);
      return;
    }
    const int64_t now = GetGlobalMSecClock();
    // Starts with the new heap's size, so the limit holds after it is added. With a limit of 100,
    // spares of 40, 30 and 20 and a new heap of 50, kept is 140; dropping the oldest gives 100 and
    // the loop stops.
    uint64_t kept = bytes;
    for (const TSpareUploadTexture& s : FSpareUploadTextures) kept += UploadHeapBytes(s.Texture);
    // The expired and then the oldest make room.
    auto it = FSpareUploadTextures.begin();
    // Stops at the first spare that is unexpired and fits. An expired one behind it stays until
    // ReleaseSpareUploadTextures runs.
    for (; it != FSpareUploadTextures.end() && (kept > kSpareUploadBytes || it->Until <= now); ++it)
      kept -= UploadHeapBytes(it->Texture);
    std::move(FSpareUploadTextures.begin(), it, std::back_inserter(dropped));
    FSpareUploadTextures.erase(FSpareUploadTextures.begin(), it);
    FSpareUploadTextures.push_back({std::move(Texture), now + int64_t(FreeDelay)});
  }
  Texture.SetToNil(true);
  for (TSpareUploadTexture& s : dropped) s.Texture.SetToNil(true);
}

// Moves the first spare with an equal description into Texture, which must be empty. The heap's
// bytes are not cleared, so it still holds what its last user wrote.
bool TQMT_D3D_Renderer::TakeSpareUploadTexture(const D3D12_RESOURCE_DESC& Desc, TQMT_Renderer_Texture& Texture) {
  if (Texture.Resource()) return false;
  // Takes the same lock itself, so it has to run before the lock below. It also keeps expired
  // spares from being handed out.
  ReleaseSpareUploadTextures(false);
  std::lock_guard lock(FSpareUploadTextures_CS);
  for (auto it = FSpareUploadTextures.begin(); it != FSpareUploadTextures.end(); ++it) {
    // Resource() needs no null check, since only records that passed IsLoneUploadHeap enter the
    // list.
    const D3D12_RESOURCE_DESC& d = it->Texture.Resource()->GPUResource_Desc;
    if (d.Dimension == Desc.Dimension && d.Width == Desc.Width && d.Height == Desc.Height &&
        d.Format == Desc.Format && d.MipLevels == Desc.MipLevels && d.DepthOrArraySize == Desc.DepthOrArraySize) {
      Texture = std::move(it->Texture);
      FSpareUploadTextures.erase(it);
      return true;
    }
  }
  return false;
}

// Releases the expired spares, or all of them when All is set, and returns how many remain.
int32_t TQMT_D3D_Renderer::ReleaseSpareUploadTextures(bool All) {
  std::vector<TSpareUploadTexture> dropped;
  int32_t left = 0;
  {
    std::lock_guard lock(FSpareUploadTextures_CS);
    const int64_t now = GetGlobalMSecClock();
    // The stable partition keeps the remaining spares in order of arrival, which ReleaseTexture
    // relies on to drop the oldest first.
    auto keep = std::stable_partition(FSpareUploadTextures.begin(), FSpareUploadTextures.end(),
                                      [&](const TSpareUploadTexture& s) { return !All && s.Until > now; });
    std::move(keep, FSpareUploadTextures.end(), std::back_inserter(dropped));
    FSpareUploadTextures.erase(keep, FSpareUploadTextures.end());
    left = int32_t(FSpareUploadTextures.size());
  }
  // The textures are released only after the lock is gone, so other threads do not wait for it.
  for (TSpareUploadTexture& s : dropped) s.Texture.SetToNil(true);
  return left;
}

// Wraps D3D12_CreateOrUpdate_Texture in a recording of its own on the given manager, or on the
// copy manager if none is given, and submits it before returning.
HRESULT TQMT_D3D_Renderer::D3D12_CreateOrUpdate_Texture_WaitFor(
    const QString& DebugName, TQMT_Renderer_Texture& Texture, D3D12_RESOURCE_DESC& Desc,
    const D3D12_SHADER_RESOURCE_VIEW_DESC& SRVDesc, D3D12_HEAP_TYPE HeapType,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_RTV, D3D12_RESOURCE_STATES EndState,
    TQMT_D3D12_Renderer_CommandManager* CommandManager, const void* Data, uint32_t DataSize,
    uint32_t RowPitch, uint32_t CPUPageProperty, D3D12_HEAP_FLAGS HeapFlags) {
  TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
  if (!m) return E_NOINTERFACE;
  // A CPU-only upload texture needs no commands: a spare of its kind serves as it is.
  if (HeapType == D3D12_HEAP_TYPE_UPLOAD && !Data && TakeSpareUploadTexture(Desc, Texture)) {
    Texture.DebugName = DebugName;
    return S_OK;
  }
  HRESULT hr = D3D12_CommandManager_EnterBeginRecording(m, false);
  // A failed begin returns without the matching end call.
  if (FAILED(hr)) return hr;
  HRESULT end = S_OK;
  try {
    hr = D3D12_CreateOrUpdate_Texture(DebugName, Texture, Desc, SRVDesc, HeapType, DescriptorHeap,
                                      DescriptorHeap_RTV, EndState, m, Data, DataSize, RowPitch,
                                      CPUPageProperty, HeapFlags);
  } catch (...) {
    // EDirectX is already turned into a code further in, but others, such as a failed vector
    // allocation, can still arrive here. The recording must be ended before they travel on, or the
    // manager would stay entered.
    D3D12_CommandManager_EndExecuteAndLeave(m);
    throw;
  }
  // Runs even when creation failed, to pair with the begin call.
  end = D3D12_CommandManager_EndExecuteAndLeave(m);
  // The creation error takes precedence over an execution error, and S_FALSE is passed on when
  // execution succeeds.
  if (SUCCEEDED(hr) && FAILED(end)) hr = end;
  return hr;
}
