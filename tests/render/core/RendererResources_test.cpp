// Resources, surfaces, shared textures and clears: matching requests keep what exists,
// replaced objects wait on the deferred list, and a second clear with the same colour in one
// frame records nothing.

#include "RendererFixture.h"

#include <unistd.h>

using namespace lvtest;

namespace {

using RendererResources = RendererFixture;

// The returned object has room for two buffers, GPUResource and UploadHeap. A request with the
// upload heap type fills only the second, so a caller that takes GPUResource from such an object
// gets null.
TEST_F(RendererResources, UploadHeapKindMakesOnlyTheHeap) {
  IQMT_Renderer_D3D12_ResourcePtr r;
  EXPECT_EQ(R->D3D12_Create_Resource_WaitFor(QStringLiteral("U"), r, D3D12_BufferResourceDesc(4096),
                                             D3D12_HeapProperties(D3D12_HEAP_TYPE_UPLOAD), 0,
                                             D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, false, nullptr, 0),
            S_OK);
  EXPECT_EQ(r->AsObject()->GPUResource, nullptr);
  EXPECT_NE(r->AsObject()->UploadHeap, nullptr);
  // The name passed in gets a suffix for the side it labels: U becomes U.CPU for the upload heap.
  EXPECT_EQ(r->AsObject()->DebugName_CPU, QStringLiteral("U.CPU"));
}

// Three requests go through the same pointer r, and the result code tells what happened: S_OK
// means a resource was made, S_FALSE means the one already held was kept.
TEST_F(RendererResources, MatchingRequestKeepsTheResourceAnotherWidthReplacesIt) {
  IQMT_Renderer_D3D12_ResourcePtr r;
  std::vector<uint8_t> data(1000);
  // The values wrap at 256 (i = 86 gives 258, stored as 2). They are not read back here; they only
  // give the first request something to upload.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 3);
  ASSERT_EQ(R->D3D12_Create_Resource_WaitFor(QStringLiteral("D"), r, D3D12_BufferResourceDesc(1000),
                                             D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                             D3D12_RESOURCE_STATE_COMMON, nullptr, true, data.data(), 1000),
            S_OK);
  // A plain pointer for comparing identity. It owns nothing, so it must not be used after the
  // third request, which replaces the object.
  TQMT_Renderer_D3D12_Resource* first = r->AsObject();
  // This request carries no data while the first one did, and it still matches: a difference in
  // the upload arguments alone does not cause a replacement.
  EXPECT_EQ(R->D3D12_Create_Resource_WaitFor(QStringLiteral("D"), r, D3D12_BufferResourceDesc(1000),
                                             D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                             D3D12_RESOURCE_STATE_COMMON, nullptr, false, nullptr, 0),
            S_FALSE);
  EXPECT_EQ(r->AsObject(), first);
  // Another width replaces it; the old buffer waits for its frame on the deferred list.
  EXPECT_EQ(R->D3D12_Create_Resource_WaitFor(QStringLiteral("D"), r, D3D12_BufferResourceDesc(2000),
                                             D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                             D3D12_RESOURCE_STATE_COMMON, nullptr, false, nullptr, 0),
            S_OK);
  // At least one, not exactly one, so the check does not depend on what else is waiting on the
  // list.
  EXPECT_GE(R->FInterfacesToReleaseList->Count(), 1);
}

// Alignment 0 asks for the default, which is 64 KiB: such a request matches a resource made
// with 65536 and must not replace it.
TEST_F(RendererResources, DefaultAlignmentMatchesThe64KiBAlignment) {
  IQMT_Renderer_D3D12_ResourcePtr r;
  D3D12_RESOURCE_DESC aligned = D3D12_BufferResourceDesc(4096);
  aligned.Alignment = 65536;
  ASSERT_EQ(R->D3D12_Create_Resource_WaitFor(QStringLiteral("A"), r, aligned,
                                             D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                             D3D12_RESOURCE_STATE_COMMON, nullptr, false, nullptr, 0),
            S_OK);
  TQMT_Renderer_D3D12_Resource* first = r->AsObject();
  // Both the wrapper and the GPU resource inside it are remembered, because the wrapper could stay
  // the same while its inner resource was made again.
  ID3D12Resource* gpu = first->GPUResource;
  D3D12_RESOURCE_DESC plain = aligned;
  // Alignment is the only field that differs between the two descriptions, so S_OK below would
  // mean that 0 and 65536 were compared as plain numbers.
  plain.Alignment = 0;
  EXPECT_EQ(R->D3D12_Create_Resource_WaitFor(QStringLiteral("A"), r, plain,
                                             D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
                                             D3D12_RESOURCE_STATE_COMMON, nullptr, false, nullptr, 0),
            S_FALSE);
  EXPECT_EQ(r->AsObject(), first);
  EXPECT_EQ(r->AsObject()->GPUResource, gpu);
}

TEST_F(RendererResources, SurfaceWithTheSameDescriptionIsKept) {
  TQMT_Renderer_Surface s;
  TQMT_Renderer_SurfaceDesc d;
  d.Desc12 = TextureDesc(64, 32, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  EXPECT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("RT"), s, d), S_OK);
  // The surface is the test's own object and its address says nothing, so the GPU resource inside
  // is what shows whether the second call made anything.
  ID3D12Resource* first = s.Resource()->GPUResource;
  EXPECT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("RT"), s, d), S_FALSE);
  EXPECT_EQ(s.Resource()->GPUResource, first);
  EXPECT_EQ(s.DebugName, QStringLiteral("Surface[RT]"));
  EXPECT_EQ(s.Resource()->DebugName_GPU, QStringLiteral("Surface[RT][GPU]"));
}

// The clear returns true when it was carried out and false when it was skipped. Within one
// recording the answers are: red true, red again false, blue true, blue again but forced true.
TEST_F(RendererResources, ClearOfTheSameColourInOneFrameIsSkipped) {
  TQMT_Renderer_Surface s;
  TQMT_Renderer_SurfaceDesc d;
  d.Desc12 = TextureDesc(64, 32, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("RT"), s, d), S_OK);
  // The view is written into the handle, so the handle has to be taken from the descriptor heap
  // before CreateRenderTargetView runs.
  ASSERT_TRUE(s.CheckSetDescriptorHandle_RTV(R->FD3D12_DescriptorHeap_CPU_RTV_RTs, true));
  Dev->CreateRenderTargetView(s.Resource()->GPUResource, s.RTVDescriptorHandle12);
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(g, false), S_OK);
  // A layout change is itself a recorded command, so this comes after the recording has begun and
  // before the first clear uses the image.
  R->D3D12_InitialLayout(g, s.Resource());
  const TD3DColorValue red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  EXPECT_TRUE(R->D3D12_ClearRendertargetRect(&s, red, nullptr, nullptr, false));
  EXPECT_FALSE(R->D3D12_ClearRendertargetRect(&s, red, nullptr, nullptr, false));
  EXPECT_TRUE(R->D3D12_ClearRendertargetRect(&s, blue, nullptr, nullptr, false));
  // The last argument forces the clear: the colour is the same as in the line before, yet it is
  // not skipped.
  EXPECT_TRUE(R->D3D12_ClearRendertargetRect(&s, blue, nullptr, nullptr, true));
  EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(g), S_OK);
  // A null surface gives false, the same answer as a skipped clear, so the caller cannot tell the
  // two apart by the result.
  EXPECT_FALSE(R->D3D12_ClearRendertargetRect(nullptr, red, nullptr, nullptr, false));
}

// A buffer that is already large enough is reused. The 4096-byte resource serves the request for
// 1024 bytes, and the call answers S_FALSE.
TEST_F(RendererResources, AccelerationStructureBufferShrinksOnlyItsSize) {
  TQMT_Renderer_RASBuffer b;
  ASSERT_EQ(R->D3D12_Create_RASBuffer(QStringLiteral("AS"), b, 4096, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
                                      true, D3D12_RESOURCE_STATE_UNORDERED_ACCESS),
            S_OK);
  ID3D12Resource* first = b.Resource()->GPUResource;
  EXPECT_EQ(b.DebugName, QStringLiteral("RASB[ALL].AS"));
  EXPECT_TRUE(b.SRVData.IsSet);
  EXPECT_EQ(R->D3D12_Create_RASBuffer(QStringLiteral("AS"), b, 1024, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
                                      true, D3D12_RESOURCE_STATE_UNORDERED_ACCESS),
            S_FALSE);
  EXPECT_EQ(b.Resource()->GPUResource, first);
  // SizeInBytes follows the last request, not the allocation: it says 1024 while the resource was
  // made for 4096. Code that needs the real capacity must not read it from here.
  EXPECT_EQ(b.SizeInBytes, 1024u);
  // Size 0 is refused with E_FAIL although b holds a larger buffer, so zero does not count as one
  // more shrink.
  EXPECT_EQ(R->D3D12_Create_RASBuffer(QStringLiteral("AS"), b, 0, nullptr, false, 0), E_FAIL);
}

TEST_F(RendererResources, SharedTextureOpensOnTheOtherSide) {
  if (!Dev->ExternalMemoryFd) GTEST_SKIP() << "no external memory on this device";
  TQMT_Renderer_Texture shared, opened;
  // File descriptors start at 0, so -1 means none, and the check after the creation accepts 0 as
  // well.
  int handle = -1;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateTexture_SharedHandle_WaitFor(
                QStringLiteral("Video"), shared, handle,
                TextureDesc(32, 16, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET), srv,
                R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr),
            S_OK);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(shared.DebugName, QStringLiteral("Tex[ALL,SHARED][Video]"));
  // The test makes no render target view itself; the creation call has to supply one along with
  // the shader resource view.
  EXPECT_NE(shared.RTVDescriptorHandle12.ptr, 0u);
  EXPECT_EQ(R->D3D12_CreateTexture2D_FromHandle(QString(), opened, handle, srv,
                                                R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr),
            S_OK);
  ASSERT_NE(opened.Resource()->GPUResource, nullptr);
  // No size is passed when the texture is opened, so the 32 has to be worked out from the handle
  // rather than from an argument.
  EXPECT_EQ(opened.Resource()->GPUResource_Desc.Width, 32u);
  // An unusable handle has to come back as an error code, also when the texture object passed in
  // already holds an opened texture.
  EXPECT_EQ(R->D3D12_CreateTexture2D_FromHandle(QString(), opened, 12345, srv, nullptr, nullptr),
            E_INVALIDARG);
  // The handle still belongs to the test after it has been opened. A successful Vulkan import
  // takes over the descriptor it is given, so passing this very number to the import would make
  // this a second close.
  close(handle);
}

}  // namespace

namespace {

// A multisampled surface is resolved at most once per frame into the same destination.
TEST_F(RendererResources, MultisampleResolveRunsOncePerFrame) {
  TQMT_Renderer_Surface msaa, single;
  TQMT_Renderer_SurfaceDesc d;
  d.Desc12 = TextureDesc(32, 32, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("Single"), single, d), S_OK);
  // Only the sample count changes, to four; size and format stay equal, as a resolve needs them to
  // be.
  d.Desc12.SampleDesc = {4, 0};
  ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("MSAA"), msaa, d), S_OK);
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(g, false), S_OK);
  R->D3D12_InitialLayout(g, msaa.Resource());
  R->D3D12_InitialLayout(g, single.Resource());
  // The resolve depends on frame numbers, so the test sets them by hand: the current frame is 5
  // and the source was last rendered to in frame 5.
  R->RenderFrameNr = 5;
  msaa.Resource()->RenderFrameNr_SetAsRT = 5;
  EXPECT_EQ(R->D3D12_ResolveMSAASurface(&g->Renderer_CommandList(), &single, &msaa), S_OK);
  // The destination is stamped with the same frame number, so after the resolve it counts as
  // rendered to in frame 5.
  EXPECT_EQ(single.Resource()->RenderFrameNr_SetAsRT, 5u);
  EXPECT_EQ(R->D3D12_ResolveMSAASurface(&g->Renderer_CommandList(), &single, &msaa), S_FALSE);
  // The source is left in the resolve state and not put back. The tracked state changes while
  // recording, before anything has executed, and whoever uses the surface next has to move it on
  // from there.
  EXPECT_EQ(msaa.Resource()->GPUResource_State, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
  EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(g), S_OK);
}

// The two surfaces agree in size and differ in format (87 and 28). The call answers S_FALSE, which
// passes a SUCCEEDED check, so the caller carries on without a resolved picture.
TEST_F(RendererResources, ResolveOfMismatchedFormatsIsLoggedAndSkipped) {
  TQMT_Renderer_Surface msaa, single;
  TQMT_Renderer_SurfaceDesc d;
  d.Desc12 = TextureDesc(16, 16, 87, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("Single"), single, d), S_OK);
  d.Desc12 = TextureDesc(16, 16, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  d.Desc12.SampleDesc = {4, 0};
  ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("MSAA"), msaa, d), S_OK);
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(g, false), S_OK);
  EXPECT_EQ(R->D3D12_ResolveMSAAResource(&g->Renderer_CommandList(), single.Resource(), msaa.Resource()),
            S_FALSE);
  EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(g), S_OK);
  // A repeated resolve of a surface answers S_FALSE too, so the log line is what marks a mismatch.
  EXPECT_TRUE(LogHas(QStringLiteral(") error: DXGI_Format mismatch[")));
}

}  // namespace
