// Guards the device stand-in: sub-resource layouts in upload buffers (256-byte rows, 512-byte
// placement, the chroma plane of planar formats behind the luma plane), committed resources in
// every heap kind, and a texture that goes up through an upload buffer and back through a
// readback buffer byte for byte; bad descriptions fail cleanly instead of crashing.

#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

#include "VulkanTest.h"
#include "core/Globale_Definitionen_Log.h"

#include <cstring>
#include <numeric>

namespace {

// Two kinds of check run here. The footprint tests need only a default-constructed ID3D12Device
// and compare offsets, pitches and sizes with numbers worked out by hand, while the DeviceStandIn
// tests create resources on the device of the TVulkanTest fixture. The round trip ties both
// together: the footprints size its two buffers, become the Vulkan copy regions in both directions
// and decide which bytes are compared at the end. That test also has to record its barriers and
// copies between the manager's lock, allocator reset and execute calls.
D3D12_RESOURCE_DESC Tex2D(uint32_t Width, uint32_t Height, DXGI_FORMAT Format, uint16_t Mips = 1) {
  return D3D12_Texture2DResourceDesc(Width, Height, Format, Mips);
}

TEST(CopyableFootprints, RowsAndPlanesAreAligned) {
  ID3D12Device dev;
  const D3D12_RESOURCE_DESC rgba = Tex2D(37, 19, DXGI_FORMAT_R8G8B8A8_UNORM, 2);
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp[2];
  uint32_t rows[2];
  uint64_t rowSize[2], total = 0;
  // A row of mip 0 takes 37 * 4 = 148 bytes. The last row of a sub-resource carries no padding, so
  // mip 0 ends at 256 * 18 + 148 = 4756, and the next multiple of 512 is 5120. Mip 1 is 18 x 9
  // with rows of 72 bytes; placed at 5120 it gives a total of 5120 + 256 * 8 + 72 = 7240.
  dev.GetCopyableFootprints(&rgba, 0, 2, 0, fp, rows, rowSize, &total);
  EXPECT_EQ(fp[0].Offset, 0u);
  EXPECT_EQ(fp[0].Footprint.RowPitch, 256u);  // 148 bytes rounded up
  EXPECT_EQ(rowSize[0], 148u);
  EXPECT_EQ(rows[0], 19u);
  EXPECT_EQ(fp[1].Footprint.Width, 18u);
  EXPECT_EQ(fp[1].Offset % 512, 0u);
  EXPECT_GE(fp[1].Offset, 256u * 18 + 148);
  EXPECT_EQ(total, fp[1].Offset + 256u * 8 + 72);

  const D3D12_RESOURCE_DESC nv12 = Tex2D(1024, 64, DXGI_FORMAT_NV12);
  // Planes count as sub-resources, so one mip yields two entries. Luma takes 1024 * 64 = 65536
  // bytes, already a multiple of 512, and chroma follows at once with 32 rows of 512 two-byte
  // texels: 32768 bytes more, 98304 in all.
  dev.GetCopyableFootprints(&nv12, 0, 2, 0, fp, rows, rowSize, &total);
  EXPECT_EQ(fp[0].Footprint.Format, DXGI_FORMAT_R8_UNORM);
  EXPECT_EQ(fp[0].Footprint.RowPitch, 1024u);
  EXPECT_EQ(fp[1].Footprint.Format, DXGI_FORMAT_R8G8_UNORM);
  EXPECT_EQ(fp[1].Offset, 1024u * 64);
  EXPECT_EQ(fp[1].Footprint.Width, 512u);
  EXPECT_EQ(fp[1].Footprint.Height, 32u);
  EXPECT_EQ(total, 1024u * 64 * 3 / 2);
  // 1920 is no multiple of 256: rows of 2048 bytes.
  const D3D12_RESOURCE_DESC hd = Tex2D(1920, 1080, DXGI_FORMAT_NV12);
  dev.GetCopyableFootprints(&hd, 0, 2, 0, fp, rows, rowSize, &total);
  EXPECT_EQ(fp[0].Footprint.RowPitch, 2048u);
  EXPECT_EQ(fp[1].Offset % 512, 0u);
}

class DeviceStandIn : public TVulkanTest {};

TEST_F(DeviceStandIn, BadDescriptionsFailCleanly) {
  struct Case {
    D3D12_RESOURCE_DESC Desc;
    HRESULT Want;
  };
  D3D12_RESOURCE_DESC emptyBuffer;
  emptyBuffer.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  // A volume is well formed but not supported, which is why it expects E_NOTIMPL where the
  // malformed descriptions expect E_INVALIDARG.
  D3D12_RESOURCE_DESC volume = Tex2D(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
  volume.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D;
  for (const Case& c :
       {Case{emptyBuffer, E_INVALIDARG}, Case{Tex2D(4, 4, 9999), E_INVALIDARG},
        Case{Tex2D(0, 4, DXGI_FORMAT_R8G8B8A8_UNORM), E_INVALIDARG}, Case{volume, E_NOTIMPL}}) {
    D3D12_HEAP_PROPERTIES heap;
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    // The pointer starts as a non-null dummy that is never dereferenced; only a call that writes
    // null on failure can pass the check below.
    ID3D12Resource* r = reinterpret_cast<ID3D12Resource*>(uintptr_t(1));
    EXPECT_EQ(Device()->CreateCommittedResource(&heap, 0, &c.Desc, 0, nullptr, &r), c.Want);
    EXPECT_EQ(r, nullptr);
  }
}

struct RoundTripCase {
  // Also becomes the gtest parameter name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  uint32_t Width, Height;
  DXGI_FORMAT Format;
  VkFormat PlaneFormat;  // of every plane's copy
};
class TextureRoundTrip : public DeviceStandIn, public testing::WithParamInterface<RoundTripCase> {};

// Upload buffer -> DEFAULT texture -> READBACK buffer, with the footprints of the device.
TEST_P(TextureRoundTrip, BytesComeBackUnchanged) {
  const RoundTripCase& c = GetParam();
  const D3D12_RESOURCE_DESC desc = Tex2D(c.Width, c.Height, c.Format);
  const uint32_t planes = DXGI_PlaneCount(c.Format);
  VkFormatProperties props{};
  vkGetPhysicalDeviceFormatProperties(Device()->PhysicalDevice, DXGI_FormatToVulkan(c.Format), &props);
  const bool supported = (props.optimalTilingFeatures & VK_FORMAT_FEATURE_TRANSFER_DST_BIT) != 0;
  // A run on a driver without the format still passes, so the test report records which case it
  // was.
  RecordProperty("FormatSupported", supported ? 1 : 0);
  TQMT_ComPtr<ID3D12Resource> tex =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestTexture(Device(), c.Width, c.Height, c.Format, 0));
  if (!supported) {
    // A device without the format refuses the texture; nothing is created, nothing crashes.
    EXPECT_FALSE(tex) << c.Name;
    return;
  }
  ASSERT_TRUE(tex);
  // Room for two planes, enough for NV12; a case with a three-plane format needs larger arrays
  // here.
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp[2];
  uint32_t rows[2];
  uint64_t rowSize[2], total = 0;
  Device()->GetCopyableFootprints(&desc, 0, planes, 0, fp, rows, rowSize, &total);
  TQMT_ComPtr<ID3D12Resource> up =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, total));
  TQMT_ComPtr<ID3D12Resource> back =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_READBACK, total));
  ASSERT_TRUE(up && back);
  std::vector<uint8_t> pattern(total);
  // The byte at offset n is (n + 7) mod 256, so the values wrap and neighbouring bytes differ.
  std::iota(pattern.begin(), pattern.end(), uint8_t(7));
  void* p = nullptr;
  ASSERT_EQ(up->Map(0, &p), VK_SUCCESS);
  std::memcpy(p, pattern.data(), total);
  up->Unmap(0);

  TQMT_D3D12_Renderer_CommandManager m;
  ASSERT_EQ(m.Init(QStringLiteral("Copy"), Device(), 1, D3D12_COMMAND_LIST_TYPE_COPY, nullptr, 0, 0, 0),
            S_OK);
  IQMT_Renderer_D3D12_ResourcePtr wrapper;
  CheckInit_D3D12_Resource(wrapper);
  TQMT_Renderer_D3D12_Resource* w = wrapper->AsObject();
  // Adopt gave tex the reference from creation. The wrapper receives the same raw pointer, so a
  // second reference is taken for it.
  tex->AddRef();
  w->GPUResource = tex.get();
  w->GPUResource_Desc = desc;
  m.Lock();
  m.CommandAllocator_Reset(0);
  m.CommandList_BeginRecording();
  TQMT_D3D12_Renderer_CommandList& list = m.Renderer_CommandList();
  // The barrier has to come first: the copy below names TRANSFER_DST_OPTIMAL as the layout the
  // image is already in.
  ASSERT_EQ(list.ResourceBarrier(w, 0, D3D12_RESOURCE_STATE_COPY_DEST), S_OK);
  std::vector<VkBufferImageCopy> regions(planes);
  for (uint32_t i = 0; i < planes; ++i) {
    VkBufferImageCopy& r = regions[i];
    r = {};
    r.bufferOffset = fp[i].Offset;
    // Vulkan wants the row length in texels, not bytes. The 37-wide RGBA case has 148 / 37 = 4
    // bytes per texel and 256 / 4 = 64 texels per row; NV12 chroma has 64 / 32 = 2 bytes and 128
    // texels.
    const uint32_t texelBytes = uint32_t(rowSize[i] / fp[i].Footprint.Width);
    r.bufferRowLength = fp[i].Footprint.RowPitch / texelBytes;
    // A copy of a multi-planar image must name one plane per region, and the plane bits follow
    // each other, so shifting by i selects plane i. Single-plane formats use the colour aspect
    // instead.
    r.imageSubresource = {planes > 1 ? VkImageAspectFlags(VK_IMAGE_ASPECT_PLANE_0_BIT << i)
                                     : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT),
                          0, 0, 1};
    // The extent counts texels of the plane: 32 x 16 for the chroma of the 64 x 32 NV12 case.
    r.imageExtent = {fp[i].Footprint.Width, fp[i].Footprint.Height, 1};
  }
  vkCmdCopyBufferToImage(m.CommandList()->Buffer(), up->Buffer, tex->Image,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, planes, regions.data());
  ASSERT_EQ(list.ResourceBarrier(w, 0, D3D12_RESOURCE_STATE_COPY_SOURCE), S_OK);
  // The same regions serve the way back, so each byte returns to the offset it was uploaded from
  // and can be compared in place.
  vkCmdCopyImageToBuffer(m.CommandList()->Buffer(), tex->Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         back->Buffer, planes, regions.data());
  // The readback buffer is mapped right after this, so the GPU work must be complete when the call
  // returns.
  EXPECT_EQ(m.CommandList_EndRecordingAndExecute(true), S_OK);
  m.Unlock();

  ASSERT_EQ(back->Map(0, &p), VK_SUCCESS);
  const auto* got = static_cast<const uint8_t*>(p);
  for (uint32_t i = 0; i < planes; ++i)
    for (uint32_t y = 0; y < rows[i]; ++y) {
      const uint64_t at = fp[i].Offset + uint64_t(y) * fp[i].Footprint.RowPitch;
      // Only the rowSize bytes are compared. The image copy does not write the padding up to
      // RowPitch, so those bytes of the readback buffer need not match the pattern.
      ASSERT_EQ(std::memcmp(got + at, pattern.data() + at, rowSize[i]), 0)
          << c.Name << " plane " << i << " row " << y;
    }
  back->Unmap(0);
}
INSTANTIATE_TEST_SUITE_P(
    Formats, TextureRoundTrip,
    testing::Values(
        RoundTripCase{"RGBA_OddWidth", 37, 19, DXGI_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM},
        RoundTripCase{"Float16", 16, 8, DXGI_FORMAT_R16G16B16A16_FLOAT, VK_FORMAT_R16G16B16A16_SFLOAT},
        RoundTripCase{"NV12", 64, 32, DXGI_FORMAT_NV12, VK_FORMAT_G8_B8R8_2PLANE_420_UNORM}),
    [](const testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.Name); });

TEST_F(DeviceStandIn, HeapsDecideWhatCanBeMapped) {
  struct Case {
    D3D12_HEAP_TYPE Heap;
    bool Mappable;
  };
  for (const Case c : {Case{D3D12_HEAP_TYPE_UPLOAD, true}, Case{D3D12_HEAP_TYPE_READBACK, true}}) {
    TQMT_ComPtr<ID3D12Resource> b = TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), c.Heap, 1000));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->HostVisible, c.Mappable);
    EXPECT_NE(b->GetGPUVirtualAddress(), 0u);
    D3D12_HEAP_PROPERTIES props;
    b->GetHeapProperties(&props, nullptr);
    EXPECT_EQ(props.Type, c.Heap);
  }
  // DEFAULT memory may be host-visible on a CPU driver; the wrapper's lock still refuses it.
  IQMT_Renderer_D3D12_ResourcePtr w;
  CheckInit_D3D12_Resource(w);
  w->AsObject()->GPUResource = TestBuffer(Device(), D3D12_HEAP_TYPE_DEFAULT, 256);
  // Set by hand, because the buffer was created outside the wrapper and assigned to it directly.
  w->AsObject()->GPUResource_HeapProperties.Type = D3D12_HEAP_TYPE_DEFAULT;
  _D3DLOCKED_RECT locked;
  EXPECT_EQ(w->AsObject()->LockRect(&locked, -1), E_NOINTERFACE);
}

}  // namespace
