// The renderer's creation operations for render targets, depth buffers and textures, the
// multisampling query and the vertex-buffer lock, on the CPU driver.

#include "RendererFixture.h"

#include <array>

using namespace lvtest;

namespace {

using RendererCreation = RendererFixture;

TEST_F(RendererCreation, RenderTargetGetsItsViewAndCanBeBound) {
  TQMT_Renderer_Surface rt;
  // Direct3D 9's A8R8G8B8 is DXGI's B8G8R8A8.
  ASSERT_EQ(
      R->CreateNewRenderTarget_D3D9Format(QStringLiteral("Head"), 64, 32, 21, {1, 0}, rt, nullptr, nullptr),
      S_OK);
  // Besides the checks below, the fixture judges the binding and the clear:
  // RendererFixture::TearDown compares the count of validation messages with the one taken before
  // the test.
  ASSERT_TRUE(rt.Resource() && rt.Resource()->GPUResource);
  EXPECT_EQ(rt.Resource()->GPUResource_Desc.Format, 87u);
  EXPECT_EQ(rt.RTViewDesc12.Format, 87u);
  EXPECT_EQ(rt.RTViewDesc12.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);
  const TQMT_D3D12_Descriptor* view = DescriptorFromHandle(rt.RTVDescriptorHandle12);
  ASSERT_TRUE(view && view->ImageView);
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(g, false), S_OK);
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&rt, nullptr, QString(), nullptr, false, 0), S_OK);
  EXPECT_TRUE(R->D3D12_ClearRendertargetRect(&rt, {0, 1, 0, 1}, nullptr, nullptr, true));
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(g), S_OK);
}

// Readable is the format expected of both the shader view and DepthTexture. A row that wants a
// failure leaves it 0, as the test returns before looking at it.
struct DepthCase {
  const char* Name;
  DXGI_FORMAT Format;
  uint32_t Samples;
  HRESULT Want;
  DXGI_FORMAT Readable;
};
class DepthBuffers : public RendererCreation, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthBuffers, GetDepthViewReadableViewAndDepthTexture) {
  const DepthCase c = GetParam();
  TQMT_Renderer_DepthStencilSurface ds;
  ASSERT_EQ(
      R->CreateNewDepthStencilSurface(QStringLiteral("DB"), 40, 24, c.Format, {c.Samples, 0}, ds, nullptr,
                                      nullptr, nullptr, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV),
      c.Want);
  // A refusal has to leave the caller's struct empty: no GPU resource, no shader view marked as
  // set and no DepthTexture that could be taken for a usable one.
  if (FAILED(c.Want)) {
    EXPECT_TRUE(LogHas(QStringLiteral("DB SRV Creation FAILED: Unsupported Depthbuffer-Format[")));
    EXPECT_FALSE(ds.DepthSurface.Resource() && ds.DepthSurface.Resource()->GPUResource);
    EXPECT_FALSE(ds.SRVData.IsSet);
    EXPECT_EQ(ds.DepthTexture, nullptr);
    return;
  }
  ASSERT_TRUE(ds.DepthSurface.Resource()->GPUResource);
  ASSERT_NE(ds.DSVDescriptorHandle12.ptr, 0u);
  EXPECT_TRUE(DescriptorFromHandle(ds.DSVDescriptorHandle12)->ImageView);
  EXPECT_EQ(ds.DSViewDesc12.ViewDimension, c.Samples > 1 ? 4u : D3D12_DSV_DIMENSION_TEXTURE2D);
  EXPECT_TRUE(ds.SRVData.IsSet);
  EXPECT_EQ(ds.SRVData.SRViewDesc12.Format, c.Readable);
  EXPECT_EQ(ds.SRVData.SRViewDesc12.ViewDimension, c.Samples > 1 ? 6u : 4u);
  ASSERT_NE(ds.DepthTexture, nullptr);
  TQMT_Renderer_D3D12_Resource* t = ds.DepthTexture->Resource();
  ASSERT_TRUE(t && t->GPUResource);
  EXPECT_TRUE(ds.DepthTexture->DebugName.contains(QStringLiteral("[DB.DepthTexture]")));
  EXPECT_EQ(t->GPUResource_Desc.Format, c.Readable);
  // DepthTexture holds one sample per texel whatever the buffer has: D32Multisampled asks for 4
  // samples and still expects a Count of 1 here.
  EXPECT_EQ(t->GPUResource_Desc.SampleDesc.Count, 1u);
  EXPECT_TRUE(ds.DepthTexture->SRVData.IsSet);
  // Both flags are expected on single-sampled rows as well, so NeedsMSAAResolve is no sign that
  // the buffer is multisampled.
  EXPECT_TRUE(ds.NeedsMSAAResolve);
  EXPECT_TRUE(ds.IsFirstMSAAResolve);
}

// D32 becomes 41 with one sample and with four, D16 becomes 56, and 42 has no readable
// counterpart, which fails the whole creation rather than giving a buffer without a shader view.
INSTANTIATE_TEST_SUITE_P(
    Formats, DepthBuffers,
    testing::Values(DepthCase{"D32", 40, 1, S_OK, 41}, DepthCase{"D32Multisampled", 40, 4, S_OK, 41},
                    DepthCase{"D16", 55, 1, S_OK, 56}, DepthCase{"NoReadableForm", 42, 1, E_UNEXPECTED, 0}),
    [](const testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.Name); });

TEST_F(RendererCreation, DepthBufferWithoutFormatIsRefused) {
  TQMT_Renderer_DepthStencilSurface ds;
  EXPECT_EQ(R->CreateNewDepthStencilSurface_D3D9Format(QStringLiteral("DB"), 8, 8, 0, {1, 0}, ds),
            E_UNEXPECTED);
  EXPECT_FALSE(ds.DepthSurface.Resource() && ds.DepthSurface.Resource()->GPUResource);
}

// GPU and CPUHeap say which of the wrapper's two resources, GPUResource and UploadHeap, must exist
// afterwards; both are false where Want is a failure.
struct TextureCase {
  const char* Name;
  D3D12_HEAP_TYPE Heap;
  bool WithUploadHeap;
  HRESULT Want;
  bool GPU, CPUHeap;
};
class NewTextures : public RendererCreation, public testing::WithParamInterface<TextureCase> {};

TEST_P(NewTextures, FollowTheirHeapType) {
  const TextureCase c = GetParam();
  TQMT_Renderer_SurfaceDesc sd;
  sd.Desc12 = TextureDesc(100, 10, 28);
  sd.Desc12.DepthOrArraySize = 0;  // taken as 1
  sd.HeapType12 = c.Heap;
  TQMT_Renderer_Texture tex;
  EXPECT_EQ(R->CreateNewTexture(QStringLiteral("Tex"), tex, sd, 1, nullptr, nullptr,
                                R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, 0, c.WithUploadHeap, 0),
            c.Want);
  // The wrapper may be null after a refusal, so w is tested first; a null then counts as false, as
  // the Readback row wants.
  TQMT_Renderer_D3D12_Resource* w = tex.Resource();
  EXPECT_EQ(w && w->GPUResource, c.GPU);
  EXPECT_EQ(w && w->UploadHeap, c.CPUHeap);
  if (c.Heap == D3D12_HEAP_TYPE_UPLOAD && w && w->UploadHeap) {
    // Ten full rows make 5120 bytes, the last one padded too. The bound is a minimum, so a larger
    // heap also passes.
    EXPECT_GE(w->UploadHeap->Desc.Width, uint64_t(512) * 10);  // 400-byte rows padded to 512
  }
  if (FAILED(c.Want)) {
    EXPECT_TRUE(LogHas(QStringLiteral("CreateNewTexture[Tex]: Unsupported Heaptype")));
  }
}

// A default-heap texture gets a CPU heap on request, while an upload texture has the CPU heap
// alone. CreateNewTexture refuses Readback although D3D12_CreateOrUpdate_Texture_WaitFor accepts
// that heap type, as MakeReadbackTarget in the fixture shows.
INSTANTIATE_TEST_SUITE_P(
    Heaps, NewTextures,
    testing::Values(TextureCase{"Default", D3D12_HEAP_TYPE_DEFAULT, false, S_OK, true, false},
                    TextureCase{"DefaultWithUploadHeap", D3D12_HEAP_TYPE_DEFAULT, true, S_OK, true, true},
                    TextureCase{"Upload", D3D12_HEAP_TYPE_UPLOAD, false, S_OK, false, true},
                    TextureCase{"Readback", D3D12_HEAP_TYPE_READBACK, false, E_UNEXPECTED, false, false}),
    [](const testing::TestParamInfo<TextureCase>& i) { return std::string(i.param.Name); });

TEST_F(RendererCreation, Direct3D9FormsAreRefusedUnderTheirNames) {
  IDirect3DTexture9* tex = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  TQMT_Renderer_SurfaceDesc sd;
  EXPECT_EQ(R->CreateNewTexture(QStringLiteral("T"), tex, sd, 1), E_FAIL);
  EXPECT_EQ(R->CreateNewVertexBuffer(64, 0, 0, 0, vb), E_FAIL);
  EXPECT_EQ(R->CreateNewIndexBuffer(64, 0, 101, 0), E_FAIL);
  // The description is filled in although the call fails: the two checks below find the width and
  // the pool that were passed.
  EXPECT_EQ(R->CreateNewOffscreenPlainSurface(32, 16, 21, 2, sd), E_FAIL);
  EXPECT_EQ(sd.GetWidth(), 32u);
  EXPECT_EQ(sd.Desc9.Pool, 2u);
  for (const char* name : {"CreateNewTexture: FAILED", "CreateNewVertexBuffer: FAILED",
                           "CreateNewIndexBuffer: FAILED", "CreateNewOffscreenPlainSurface: FAILED"})
    EXPECT_TRUE(LogHas(QLatin1String(name))) << name;
  // Starts as a non-null junk address, so the null found afterwards proves that the refused lock
  // wrote to it.
  void* data = reinterpret_cast<void*>(1);
  EXPECT_EQ(R->LockVertexBuffer(static_cast<IDirect3DVertexBuffer9*>(nullptr), &data, 0, 0, 0),
            E_NOINTERFACE);
  EXPECT_EQ(data, nullptr);
}

TEST_F(RendererCreation, MultisamplingQueryListsWhatTheDeviceOffers) {
  // The bogus entry must be gone afterwards: a first Count of 1 shows that the query replaces the
  // vector's content instead of appending to it.
  std::vector<DXGI_SAMPLE_DESC> descs{{7, 7}};
  const int32_t n = R->GetSupportedMultisamplingSampleDescs(28, descs);
  ASSERT_EQ(n, int32_t(descs.size()));
  ASSERT_GE(n, 1);
  EXPECT_EQ(descs[0].Count, 1u);
  for (const DXGI_SAMPLE_DESC& d : descs) {
    EXPECT_EQ(d.Count & (d.Count - 1), 0u) << d.Count;  // Vulkan counts are powers of two
    EXPECT_EQ(d.Quality, 0u);
  }
  EXPECT_TRUE(
      LogHas(QStringLiteral("D3D12.Check.MSAA[DXGI_FORMAT_R8G8B8A8_UNORM]: SampleCount 1 Quality level 1")));
  // A count that the list cannot contain is still probed and logged, with level 0. For an offered
  // count the log gives the number of levels, 1, while the list entry holds the index, 0.
  EXPECT_TRUE(LogHas(QStringLiteral("]: SampleCount 3 Quality level 0")));
}

TEST_F(RendererCreation, VertexBufferLockSeesItsData) {
  TQMT_Renderer_VertexBuffer vb;
  const std::array<float, 6> data{1, 2, 3, 4, 5, 6};
  ASSERT_EQ(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
                QStringLiteral("VB"), vb, sizeof(data), 8, data.data(),
                D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false, nullptr, false),
            S_OK);
  void* p = nullptr;
  ASSERT_EQ(R->LockVertexBuffer(vb, &p, 0, 0, 0), S_OK);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data.data(), sizeof(data)), 0);
  EXPECT_EQ(vb.Unlock(), S_OK);
}

// A decoder of the renderable objects standing in for the real one.
struct FakeTexImage : IQMT_TexImage {
  // The count is kept outside the image because the factory hands the image out with new and keeps
  // no pointer to it; the test can still read the count once the image is gone.
  explicit FakeTexImage(HRESULT LoadResult, int* Reads) : FLoad(LoadResult), FReads(Reads) {}
  HRESULT Load() override { return FLoad; }
  HRESULT ReadToD3DTexture(TQMT_Renderer_Texture&, TQMT_Renderer_D3D12_DescriptorHeapSlave*) override {
    ++*FReads;
    return S_OK;
  }
  HRESULT FLoad;
  int* FReads;
};
// Registers itself for as long as it lives: a test switches decoding on by declaring one, and the
// destructor takes it away before the fixture's TearDown destroys the renderer. It serves images;
// the other creations return null.
struct DecoderFactory : IQMT_RendererSubsystemFactory {
  DecoderFactory() { SetRendererSubsystemFactory(this); }
  ~DecoderFactory() override { SetRendererSubsystemFactory(nullptr); }
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind) override {
    return nullptr;
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager*,
                                                         const QString&) override {
    return nullptr;
  }
  IQMT_TexImage* CreateTexImage(const QString& Name, bool IsBitmap) override {
    Asked = Name;
    AskedBitmap = IsBitmap;
    return new FakeTexImage(LoadResult, &Reads);
  }
  // Copied into each image at its creation, so a change counts from the next CreateTexImage on.
  HRESULT LoadResult = S_OK;
  int Reads = 0;
  QString Asked;
  bool AskedBitmap = false;
};

TEST_F(RendererCreation, TextureFromResourceGoesThroughTheDecoder) {
  TQMT_Renderer_Texture tex;
  EXPECT_EQ(R->CreateNewTextureFromResource(QStringLiteral("LOGO"), tex, nullptr, true),
            E_FAIL);  // no decoder
  DecoderFactory factory;
  EXPECT_EQ(R->CreateNewTextureFromResource(QStringLiteral("LOGO"), tex, nullptr, true), S_OK);
  EXPECT_EQ(factory.Asked, QStringLiteral("LOGO"));
  EXPECT_TRUE(factory.AskedBitmap);
  EXPECT_EQ(factory.Reads, 1);
  factory.LoadResult = E_OUTOFMEMORY;
  // The first load succeeded, but the fake wrote nothing into tex. It therefore still has no
  // resource, and this call gets as far as Load, whose error comes back unchanged.
  EXPECT_EQ(R->CreateNewTextureFromResource(QStringLiteral("RAW"), tex, nullptr, false), E_OUTOFMEMORY);
  EXPECT_EQ(factory.Reads, 1);  // not written after a failed load
  EXPECT_TRUE(LogHas(QStringLiteral("CreateNewTextureFromResource(RAW).Load: FAILED")));

  TQMT_Renderer_Texture held;
  D3D12_RESOURCE_DESC desc = TextureDesc(4, 4, 28);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Held"), held, desc, srv,
                                                    D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  // LoadResult is still E_OUTOFMEMORY, so S_FALSE shows that a texture already holding a resource
  // is turned away before a load could report its error. FAILED does not count S_FALSE as an
  // error; a caller who needs to know must compare with S_OK.
  EXPECT_EQ(R->CreateNewTextureFromResource(QStringLiteral("LOGO"), held, nullptr, true), S_FALSE);
}

}  // namespace
