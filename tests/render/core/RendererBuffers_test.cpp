// Vertex and index buffers: they grow only, keep their content path through a persistent
// upload heap, and a short copy stays a failure (the end step's success used to overwrite it).

#include "RendererFixture.h"

#include <numeric>

using namespace lvtest;

namespace {

// Drives the creation and update of vertex and index buffers, often by calling again on the same
// buffer object, and compares the GPU contents with byte ramps read back. The ramps count up from
// a seed and wrap after 255; different seeds make bytes left from an earlier upload visible. A
// buffer object keeps its resource wrapper, while the GPU resource and upload heap inside it may
// be replaced, so capacity is checked on the wrapper and the used size on the view.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), seed);
  return v;
}

using VertexBuffers = RendererFixture;

TEST_F(VertexBuffers, SmallerUpdateKeepsTheBufferLargerOneReplacesIt) {
  TQMT_Renderer_VertexBuffer vb;
  // The sizes cover creation, an update that fits into the 4096 bytes and one that does not.
  const auto a = Bytes(4096, 1), b = Bytes(1024, 7), c = Bytes(8192, 3);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
                QStringLiteral("VB"), vb, 4096, 16, a.data(), D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                nullptr, false, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, true),
            S_OK);
  TQMT_Renderer_D3D12_Resource* w = vb.Resource();
  // Kept only to see whether the next update replaces the resource. It is not compared after the
  // growth, when the old resource may be gone and its address used again; the size tells it there.
  ID3D12Resource* gpu = w->GPUResource;
  EXPECT_EQ(vb.DebugName, QStringLiteral("VB[ALL].VB"));
  EXPECT_EQ(w->GPUResource_State, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
  EXPECT_EQ(ReadBuffer(*R, w, 4096), a);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
                QStringLiteral("VB"), vb, 1024, 16, b.data(), D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                nullptr, false, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, true),
            S_OK);
  EXPECT_EQ(w->GPUResource, gpu);
  // The capacity stays at 4096 while the view shrinks to 1024, so draws must go by the view: 1024
  // / 16 gives 64 elements.
  EXPECT_EQ(w->GPUResource_Size, 4096);
  EXPECT_EQ(vb.VertexBufferView12.SizeInBytes, 1024u);
  EXPECT_EQ(vb.nElements, 64);
  // Only the updated part is read, as the 1024 bytes do not reach the rest of the buffer.
  EXPECT_EQ(ReadBuffer(*R, w, 1024), b);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(QStringLiteral("VB"), vb, 8192, 16, c.data(),
                                                         D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                                         nullptr, false, nullptr, true),
            S_OK);
  EXPECT_EQ(w->GPUResource_Size, 8192);
  // The upload heap has to grow together with the buffer, or the next copy would not fit into it.
  EXPECT_EQ(w->UploadHeap->Desc.Width, 8192u);
  EXPECT_EQ(ReadBuffer(*R, w, 8192), c);
}

TEST_F(VertexBuffers, MinimumCapacityAndRawViews) {
  TQMT_Renderer_VertexBuffer vb;
  const auto a = Bytes(4800, 2);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
                QStringLiteral("Raw"), vb, 4800, 48, a.data(), D3D12_RESOURCE_STATE_COMMON, nullptr, true,
                R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, false, 65536),
            S_OK);
  // The minimum of 65536 sizes both the buffer and its upload heap, while the element count still
  // follows the data: 4800 / 48 = 100.
  EXPECT_EQ(vb.Resource()->GPUResource_Size, 65536);
  EXPECT_EQ(vb.Resource()->UploadHeap->Desc.Width, 65536u);
  EXPECT_EQ(vb.nElements, 100);
  EXPECT_EQ(vb.SRVData.SRViewDesc12.Format, 39u);
  EXPECT_EQ(vb.SRVData.SRViewDesc12.Flags, 1u);
  // The call that asks for a raw view also gets an unordered access view.
  EXPECT_TRUE(vb.UAVData.IsSet);
}

TEST_F(VertexBuffers, InvalidSizeRaisesWithItsText) {
  TQMT_Renderer_VertexBuffer vb;
  // The element count is size / stride, so a stride of 0 must be refused before it is used. The
  // log names both values.
  EXPECT_THROW(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(QStringLiteral("Bad"), vb, 100, 0, nullptr,
                                                            D3D12_RESOURCE_STATE_COMMON, nullptr, false,
                                                            nullptr, true),
               EDirectX);
  EXPECT_TRUE(LogHas(QStringLiteral("Invalid VertexDataSize or -Stride (Size: 100 + Stride: 0)")));
}

// The fault: with the wait flag, the end step's success replaced the E_UNEXPECTED of a copy
// that moved fewer bytes than asked.
TEST_F(VertexBuffers, ShortCopyStaysAFailure) {
  TQMT_Renderer_VertexBuffer vb;
  const auto a = Bytes(4096, 1);
  // This first, successful call creates the upload heap that is swapped below.
  ASSERT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(QStringLiteral("VB"), vb, 4096, 16, a.data(),
                                                         D3D12_RESOURCE_STATE_COMMON, nullptr, false, nullptr,
                                                         true),
            S_OK);
  // An upload heap too small for the next copy (as a caller that replaced it would leave it).
  TQMT_Renderer_D3D12_Resource* w = vb.Resource();
  D3D12_HEAP_PROPERTIES hp;
  hp.Type = D3D12_HEAP_TYPE_UPLOAD;
  // Copying the description of the real heap leaves the width as the only difference.
  D3D12_RESOURCE_DESC d = w->UploadHeap->Desc;
  d.Width = 256;
  ID3D12Resource* small = nullptr;
  ASSERT_EQ(
      R->FD3D12_Device->CreateCommittedResource(hp, 0, d, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &small),
      S_OK);
  // The old heap is released before its pointer is overwritten. The new one then belongs to the
  // wrapper, so the test does not release it.
  R->ReleaseAndNil_Interface(w->UploadHeap);
  w->UploadHeap = small;
  // 2048 bytes fit into the 4096-byte buffer, so nothing is created anew and the 256-byte heap
  // stays in use for the copy.
  EXPECT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(QStringLiteral("VB"), vb, 2048, 16, a.data(),
                                                         D3D12_RESOURCE_STATE_COMMON, nullptr, false, nullptr,
                                                         true),
            E_UNEXPECTED);
  // The copy is all or nothing: it reports 0 bytes and not the 256 that would have fitted.
  EXPECT_TRUE(LogHas(QStringLiteral(".UpdateSubresources(2048 bytes) error: Only 0 bytes transfered")));
}

using IndexBuffers = RendererFixture;

TEST_F(IndexBuffers, ThirtyTwoBitIndicesWithAStructuredView) {
  TQMT_Renderer_IndexBuffer ib;
  const auto a = Bytes(6000, 9);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_IndexBuffer_WaitFor(QStringLiteral("IB"), ib, 6000, a.data(),
                                                        D3D12_RESOURCE_STATE_INDEX_BUFFER, nullptr,
                                                        R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV),
            S_OK);
  // Indices take 4 bytes each, so 6000 bytes make 1500 elements, and the structured view must give
  // the same count and stride.
  EXPECT_EQ(ib.nElements, 1500);
  EXPECT_EQ(ib.IndexBufferView12.Format, 42u);
  EXPECT_EQ(ib.SRVData.SRViewDesc12.NumElements, 1500u);
  EXPECT_EQ(ib.SRVData.SRViewDesc12.StructureByteStride, 4u);
  EXPECT_EQ(ReadBuffer(*R, ib.Resource(), 6000), a);
  // A size of 0 raises even though ib already holds a valid buffer; it is not taken as a request
  // to empty it.
  EXPECT_THROW(R->D3D12_CreateOrUpdate_IndexBuffer_WaitFor(
                   QStringLiteral("IB"), ib, 0, nullptr, D3D12_RESOURCE_STATE_INDEX_BUFFER, nullptr, nullptr),
               EDirectX);
  EXPECT_TRUE(LogHas(QStringLiteral(") error: Invalid IndexDataSize (=0)")));
}

}  // namespace
