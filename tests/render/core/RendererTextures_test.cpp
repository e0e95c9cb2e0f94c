// Texture creation and upload: bytes must arrive on the GPU unchanged for every heap kind and
// for the two-plane video formats; a short upload must be reported as a failure (it used to
// count as success), and an upload heap left from a smaller texture must grow instead of
// cutting the next upload short.

#include "RendererFixture.h"

#include <numeric>

using namespace lvtest;

namespace {

// Creates textures through D3D12_CreateOrUpdate_Texture_WaitFor and compares what arrives on the
// GPU, byte for byte, with a generated pattern. The parameterised test sends one table row after
// another through creation, upload and read-back. The single tests then look at views, at reuse of
// an existing texture, at heap sizes and at refused or incomplete uploads. The call takes the
// description by reference and may change it, so tests that call twice build it anew in between.
struct TexCase {
  const char* Name;
  D3D12_HEAP_TYPE Heap;
  DXGI_FORMAT Format;
  uint32_t Width, Height;
  uint32_t BytesPerRow;  // source row bytes (two-plane: luma row)
  uint32_t Rows;         // source rows (two-plane: luma + chroma rows)
};

// Test data that depends on position and seed: two seeds such as 1 and 2 differ in every byte, so
// old content cannot pass for new.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  // The step of 131 is odd, so 256 neighbouring bytes are all different, and the shifted term
  // moves the pattern on by one every 512 bytes, which makes rows copied to a wrong place show up.
  // With seed 1, byte 0 is 7, byte 1 is 138 and byte 512 is 8.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return v;
}

class TextureRoundTrip : public RendererFixture, public testing::WithParamInterface<TexCase> {};

TEST_P(TextureRoundTrip, UploadedBytesComeBackUnchanged) {
  const TexCase c = GetParam();
  // The row count includes the chroma rows. The 64 x 32 NV12 case has 32 luma and 16 chroma rows
  // of 64 bytes, 3072 bytes in all.
  const std::vector<uint8_t> data = Pattern(size_t(c.BytesPerRow) * c.Rows, c.Width);
  TQMT_Renderer_Texture tex;
  D3D12_RESOURCE_DESC desc = TextureDesc(c.Width, c.Height, c.Format);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  const HRESULT hr = R->D3D12_CreateOrUpdate_Texture_WaitFor(
      QStringLiteral("RoundTrip"), tex, desc, srv, c.Heap, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
      D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, data.data(), uint32_t(data.size()), c.BytesPerRow);
  ASSERT_EQ(hr, S_OK);
  TQMT_Renderer_D3D12_Resource* w = tex.Resource();
  ASSERT_NE(w, nullptr);
  if (c.Heap == D3D12_HEAP_TYPE_DEFAULT || c.Heap == D3D12_HEAP_TYPE_READBACK) {
    ASSERT_NE(w->GPUResource, nullptr);
    // The call asked for the shader resource state, but the record must name the state the upload
    // really left; a later barrier that starts from the recorded state would otherwise be wrong.
    EXPECT_EQ(w->GPUResource_State, D3D12_RESOURCE_STATE_COMMON);  // uploads end in COMMON
    // The data comes back without the padding between rows, and comparing vectors also compares
    // their length.
    EXPECT_EQ(ReadBack(*R, tex), data);
  } else {
    // CPU-only records keep no GPU texture; their heap is written and read by the CPU.
    EXPECT_EQ(w->GPUResource, nullptr);
    // The heap is mapped next, so a missing one has to end the test here.
    ASSERT_NE(w->UploadHeap, nullptr);
    void* p = nullptr;
    ASSERT_EQ(w->UploadHeap->Map(0, &p), VK_SUCCESS);
    std::memcpy(p, data.data(), data.size());
    w->UploadHeap->Unmap(0);
    // A second mapping reads the bytes back, which shows that they live in the heap itself and
    // outlast the first Unmap.
    ASSERT_EQ(w->UploadHeap->Map(0, &p), VK_SUCCESS);
    EXPECT_EQ(std::memcmp(p, data.data(), data.size()), 0);
    w->UploadHeap->Unmap(0);
  }
}

// The odd sizes are there for the row pitch: a row of 37 bytes does not fill the 256-byte pitch
// Direct3D 12 asks of buffer rows, so each row has to be copied separately. The two-plane cases
// add a second copy region for the chroma.
INSTANTIATE_TEST_SUITE_P(
    HeapsAndFormats, TextureRoundTrip,
    testing::Values(TexCase{"Default_RGBA8", D3D12_HEAP_TYPE_DEFAULT, 28, 64, 48, 64 * 4, 48},
                    TexCase{"Default_OddWidth_R8", D3D12_HEAP_TYPE_DEFAULT, 61, 37, 19, 37, 19},
                    TexCase{"Readback_BGRA8", D3D12_HEAP_TYPE_READBACK, 87, 33, 17, 33 * 4, 17},
                    TexCase{"Upload_RGBA8", D3D12_HEAP_TYPE_UPLOAD, 28, 16, 16, 64, 16},
                    TexCase{"Custom_RGBA8", D3D12_HEAP_TYPE_CUSTOM, 28, 16, 16, 64, 16},
                    TexCase{"Default_NV12", D3D12_HEAP_TYPE_DEFAULT, 103, 64, 32, 64, 48},
                    TexCase{"Default_P010", D3D12_HEAP_TYPE_DEFAULT, 104, 32, 16, 64, 24}),
    [](const testing::TestParamInfo<TexCase>& i) { return std::string(i.param.Name); });

using TextureCreation = RendererFixture;

TEST_F(TextureCreation, FullChainAndPerLevelViewsForMipmapGeneration) {
  TQMT_Renderer_Texture tex;
  // Zero levels ask for the full chain. The larger side, 1920, can be halved ten times before it
  // reaches 1, which makes 11 levels with the first.
  D3D12_RESOURCE_DESC desc = TextureDesc(1920, 1080, 28, 0, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Mips"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                nullptr, nullptr, 0, 0),
            S_OK);
  // The resolved level count is written back into the caller's description.
  EXPECT_EQ(desc.MipLevels, 11);
  EXPECT_EQ(tex.Resource()->GPUResource_PlacedSubResourceFootprints.size(), 11u);
  // The count is asserted first, because the loop below would pass without a check on an empty
  // list.
  ASSERT_EQ(tex.UAVData_Mip.Count(), 11);
  for (const auto& u : tex.UAVData_Mip.UAVs) EXPECT_TRUE(u.IsSet);
  EXPECT_TRUE(tex.SRVData.IsSet);
  EXPECT_EQ(tex.DebugName, QStringLiteral("Tex[ALL][Mips]"));
  EXPECT_EQ(tex.Resource()->UploadHeap, nullptr);  // no data, no heap
}

TEST_F(TextureCreation, TwoPlaneFormatGetsLumaAndChromaViews) {
  TQMT_Renderer_Texture tex;
  // Five levels are asked for on purpose; a two-plane texture has to come back with one.
  D3D12_RESOURCE_DESC desc = TextureDesc(64, 32, 103, 5, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(
      R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("NV12"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                              R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                              D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
      S_OK);
  EXPECT_EQ(desc.MipLevels, 1);
  // One level in two planes makes two subresources.
  EXPECT_EQ(tex.Resource()->GPUResource_NumSubresources, 2);
  // Each plane is read through a format of its own: luma as a single channel, and chroma as a pair
  // of channels from plane slice 1.
  EXPECT_EQ(tex.SRVData.SRViewDesc12.Format, 61u);
  EXPECT_TRUE(tex.SRVData_Chrominance.IsSet);
  EXPECT_EQ(tex.SRVData_Chrominance.SRViewDesc12.Format, 49u);
  EXPECT_EQ(tex.SRVData_Chrominance.SRViewDesc12.PlaneSlice, 1u);
  EXPECT_TRUE(tex.UAVData_Chrominance.IsSet);
}

// Without a slave no view is made, but the record still holds the view description (in the
// luma format, all levels) that a view made for it later uses.
TEST_F(TextureCreation, ViewDescriptionIsKeptWithoutASlave) {
  TQMT_Renderer_Texture tex;
  D3D12_RESOURCE_DESC desc = TextureDesc(64, 32, 103);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  // The first null pointer stands where the tests above pass the descriptor heap; without it there
  // is nowhere to put a view.
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("NoSlave"), tex, desc, srv,
                                                    D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  EXPECT_FALSE(tex.SRVData.IsSet);
  EXPECT_EQ(tex.SRVData.SRViewDesc12.ViewDimension, 4u);
  EXPECT_EQ(tex.SRVData.SRViewDesc12.Format, 61u);
  // All bits set is Direct3D's way to say every level from the first one down, so the description
  // does not depend on the level count.
  EXPECT_EQ(tex.SRVData.SRViewDesc12.MipLevels, 0xFFFFFFFFu);
}

TEST_F(TextureCreation, SameDescriptionKeepsTextureAndStillUploads) {
  std::vector<uint8_t> a = Pattern(32 * 32 * 4, 1), b = Pattern(32 * 32 * 4, 2);
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  D3D12_RESOURCE_DESC desc = TextureDesc(32, 32, 28);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Keep"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, a.data(), uint32_t(a.size()), 128),
            S_OK);
  ID3D12Resource* first = tex.Resource()->GPUResource;
  // Built anew, because the first call had the description by reference and may have filled in
  // fields.
  desc = TextureDesc(32, 32, 28);
  EXPECT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Keep"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, b.data(), uint32_t(b.size()), 128),
            S_FALSE);
  // S_FALSE is still a success code: the same GPU object is kept, so views and pointers made for
  // it stay valid, and only the content is new.
  EXPECT_EQ(tex.Resource()->GPUResource, first);
  EXPECT_EQ(ReadBack(*R, tex), b);
}

TEST_F(TextureCreation, UnknownFormatIsRefusedAndLogged) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  D3D12_RESOURCE_DESC desc = TextureDesc(8, 8, 0);
  EXPECT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Bad"), tex, desc, srv,
                                                    D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            E_INVALIDARG);
  EXPECT_TRUE(LogHas(QStringLiteral("D3D12_CreateOrUpdate_Texture(Tex[ALL][Bad]): Invalid format")));
  // The record itself exists even after a refusal; it simply holds no texture.
  EXPECT_EQ(tex.Resource()->GPUResource, nullptr);
}

// The fault: a texture that grows while its record keeps the old, smaller upload heap used to
// have its upload cut short (and, with the short copy counted as success, show stale texels).
TEST_F(TextureCreation, GrownTextureGetsALargerUploadHeap) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  std::vector<uint8_t> small = Pattern(16 * 16 * 4, 3);
  D3D12_RESOURCE_DESC desc = TextureDesc(16, 16, 28);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Grow"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, small.data(), uint32_t(small.size()), 64),
            S_OK);
  // The size is copied as a number because the second call may replace the heap object.
  const uint64_t before = tex.Resource()->UploadHeap->Desc.Width;
  // The growth is large: 480000 bytes against 1024 before. Rows of 1600 bytes also need a pitch of
  // 1792 in the heap, so it has to hold more than the plain data size.
  std::vector<uint8_t> big = Pattern(400 * 300 * 4, 4);
  desc = TextureDesc(400, 300, 28);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Grow"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, big.data(), uint32_t(big.size()), 1600),
            S_OK);
  EXPECT_GT(tex.Resource()->UploadHeap->Desc.Width, before);
  EXPECT_EQ(ReadBack(*R, tex), big);
}

// The fault: fewer bytes reached the GPU than the caller handed over and the call still
// answered with a success code.
TEST_F(TextureCreation, ShortUploadIsAFailure) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  // The texture takes 16 rows of 64 bytes, 1024 in all. The 512 bytes on top make up the 1536
  // against 1024 in the expected log line.
  std::vector<uint8_t> data = Pattern(16 * 16 * 4 + 512, 5);  // more than the texture takes
  D3D12_RESOURCE_DESC desc = TextureDesc(16, 16, 28);
  const HRESULT hr = R->D3D12_CreateOrUpdate_Texture_WaitFor(
      QStringLiteral("Short"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
      D3D12_RESOURCE_STATE_COMMON, nullptr, data.data(), uint32_t(data.size()), 64);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_TRUE(LogHas(QStringLiteral(").UpdateSubresources(1536 bytes) failed (1024 bytes)")));
}

// Rows padded to a wider pitch (as decoders hand them over) are a complete upload even though
// the last row's padding is not copied.
TEST_F(TextureCreation, PaddedRowsAreACompleteUpload) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  // 2048 bytes are handed over, but the last pixel ends at 15 * 128 + 64 = 1984. The remaining 64
  // bytes are padding, so a plain comparison of the copied size with the given size would call
  // this upload short.
  const uint32_t pitch = 128, row = 16 * 4, rows = 16;
  const std::vector<uint8_t> data = Pattern(size_t(pitch) * rows, 7);
  D3D12_RESOURCE_DESC desc = TextureDesc(16, rows, 28);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Padded"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, data.data(), uint32_t(data.size()), pitch),
            S_OK);
  std::vector<uint8_t> tight;
  // Cuts the padding away to get what the read-back returns: row 1, for example, is bytes 128 to
  // 191 of the source.
  for (uint32_t y = 0; y < rows; ++y)
    tight.insert(tight.end(), data.begin() + y * pitch, data.begin() + y * pitch + row);
  EXPECT_EQ(ReadBack(*R, tex), tight);
}

TEST_F(TextureCreation, DataShorterThanTheTextureIsNotReadPastItsEnd) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  std::vector<uint8_t> data = Pattern(16 * 8 * 4, 6);  // half the rows
  D3D12_RESOURCE_DESC desc = TextureDesc(16, 16, 28);
  // 512 bytes are given where 1024 are needed. The call has to answer with a failure and must not
  // take the missing rows from memory behind the vector.
  EXPECT_TRUE(FAILED(R->D3D12_CreateOrUpdate_Texture_WaitFor(
      QStringLiteral("Half"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
      D3D12_RESOURCE_STATE_COMMON, nullptr, data.data(), uint32_t(data.size()), 64)));
}

TEST_F(TextureCreation, ReadbackHeapWithoutDataIsSizedFromTheTexture) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  D3D12_RESOURCE_DESC desc = TextureDesc(300, 200, 28);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RB"), tex, desc, srv,
                                                    D3D12_HEAP_TYPE_READBACK, nullptr, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  TQMT_Renderer_D3D12_Resource* w = tex.Resource();
  ASSERT_NE(w->UploadHeap, nullptr);
  EXPECT_EQ(w->UploadHeapType, D3D12_HEAP_TYPE_READBACK);
  EXPECT_EQ(w->UploadHeap->Desc.Width % 65536, 0u);
  // A row of 1200 bytes is padded to 1280. The last row needs no padding, so the least size is
  // 1280 * 199 + 1200 = 255920 bytes, which becomes 262144 when rounded up to whole blocks of
  // 65536.
  EXPECT_GE(w->UploadHeap->Desc.Width, uint64_t(1280) * 199 + 1200);
  EXPECT_EQ(w->DebugName_CPU, QStringLiteral("Tex[CPU][RDB][RB]"));
}

TEST_F(TextureCreation, UploadHeapKindReleasesTheGPUTexture) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  std::vector<uint8_t> data = Pattern(16 * 16 * 4, 7);
  D3D12_RESOURCE_DESC desc = TextureDesc(16, 16, 28);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Swap"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, data.data(), uint32_t(data.size()), 64),
            S_OK);
  desc = TextureDesc(16, 16, 28);
  // Size and format are the same as before and only the heap kind differs, so the kind has to
  // count as a change too.
  EXPECT_TRUE(SUCCEEDED(R->D3D12_CreateOrUpdate_Texture_WaitFor(
      QStringLiteral("Swap"), tex, desc, srv, D3D12_HEAP_TYPE_UPLOAD, nullptr, nullptr,
      D3D12_RESOURCE_STATE_COMMON, nullptr, data.data(), uint32_t(data.size()), 64)));
  EXPECT_EQ(tex.Resource()->GPUResource, nullptr);
  EXPECT_NE(tex.Resource()->UploadHeap, nullptr);
  // Asked again, the CPU-only record keeps its heap.
  desc = TextureDesc(16, 16, 28);
  // There is no GPU texture to compare with now, so the call has to recognise a CPU-only record as
  // up to date by other means; otherwise it would rebuild the heap on each call.
  EXPECT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Swap"), tex, desc, srv, D3D12_HEAP_TYPE_UPLOAD, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, data.data(), uint32_t(data.size()), 64),
            S_FALSE);
}

}  // namespace
