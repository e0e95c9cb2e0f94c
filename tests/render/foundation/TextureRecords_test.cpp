// Guards the texture, surface and depth-stencil records against lost or leaked wrappers (copies
// share one wrapper, the last record frees it, an owned depth texture is freed with its record),
// against views that lose or keep their descriptor slot at the wrong time, and against names and
// frame numbers taken from the wrong record.

#include "common/FakeRendererState.h"
#include "common/LogCapture.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include "core/Globale_Definitionen_Log.h"
#include "render/foundation/QMT_Renderer_Hooks.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace {

// The capture of the running test; its fixture or body starts it.
std::optional<lvtest::TLogCapture> g_Log;

// An image resource with no device: never touches Vulkan.
ID3D12Resource* FakeImage(DXGI_FORMAT Format, uint32_t Flags) {
  // The caller owns the first reference and has to release it, as Fill does.
  auto* r = new ID3D12Resource(VK_NULL_HANDLE, VK_NULL_HANDLE, reinterpret_cast<VkImage>(uintptr_t(0x77)),
                               VK_NULL_HANDLE, false);
  r->Desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  r->Desc.Width = 64;
  r->Desc.Height = 32;
  r->Desc.Format = Format;
  r->Desc.Flags = Flags;
  r->HeapProperties.Type = D3D12_HEAP_TYPE_DEFAULT;
  return r;
}

// The fixture sets up a 16-slot render-target heap and a slave of 8 slots on it, so the tests can
// hand out descriptor slots without a graphics device.
class TextureRecords : public testing::Test {
 protected:
  void SetUp() override {
    g_Log.emplace();
    SetRendererStateHook(&Renderer);
    // The device is a made-up non-null value, and the heap must exist before the slave can take
    // its share of it.
    ASSERT_EQ(Master.Init(reinterpret_cast<VkDevice>(uintptr_t(1)), D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 16, 0, 0),
              S_OK);
    ASSERT_EQ(Slave.Init(8, 0), S_OK);
  }
  void TearDown() override {
    SetRendererStateHook(nullptr);
    g_Log.reset();
  }
  // A texture holding a resource of its own.
  void Fill(TQMT_Renderer_Texture& t, const QString& Name, uint32_t Flags = 0) {
    ID3D12Resource* r = FakeImage(DXGI_FORMAT_R8G8B8A8_UNORM, Flags);
    // A failed ASSERT leaves Fill but not the calling test, which would then go on with an
    // unfilled texture.
    ASSERT_EQ(t.FromResource(r), S_OK);
    // Gives back the reference from FakeImage; from here on the texture's own hold keeps the
    // resource alive.
    r->Release();
    t.DebugName = Name;
  }
  lvtest::FakeRendererState Renderer;
  // Declared before Slave, which points to it, so that it is also destroyed after it.
  TQMT_Renderer_D3D12_DescriptorHeapMaster Master{QStringLiteral("RTV")};
  TQMT_Renderer_D3D12_DescriptorHeapSlave Slave{QStringLiteral("Slave"), &Master};
};

TEST_F(TextureRecords, AssignmentSharesTheWrapperAndKeepsTheDestinationName) {
  // Wrappers are counted against this starting value, not against zero. The inner block ends the
  // records before the final check, which would otherwise still see their wrapper.
  const int32_t before = QMT_Renderer_D3D12_Resource_COUNTER.load();
  {
    TQMT_Renderer_Texture a;
    Fill(a, QStringLiteral("A"));
    ASSERT_TRUE(a.CheckSetDescriptorHandle_RTV(&Slave, true));
    a.SRVData.SRVTexIndexCB = 5;
    TQMT_Renderer_Texture b;
    b.DebugName = QStringLiteral("B");
    b = a;
    EXPECT_EQ(b.DebugName, QStringLiteral("B"));
    EXPECT_EQ(b.Texture12.get(), a.Texture12.get());
    EXPECT_EQ(b.RTVDescriptorHandle12.ptr, a.RTVDescriptorHandle12.ptr);
    EXPECT_EQ(b.SRVData.SRVTexIndexCB, 5);
    // Two records but one wrapper: the assignment raised no count.
    EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before + 1);
    EXPECT_FALSE(b.IsEqual(a));  // the names differ by reference
    TQMT_Renderer_Texture c;
    c = a;
    // Assignment left c with its own name, so the name is copied by hand. A copied QString shares
    // its data with the source, which a comparison by reference needs.
    c.DebugName = a.DebugName;
    EXPECT_TRUE(c.IsEqual(a));

    TQMT_Renderer_Texture d;
    // Unlike the assignment operator, AssignTo renames the destination after its source and passes
    // on no view: d ends with index -1 although a has SRV index 5 and a render-target slot.
    EXPECT_EQ(a.AssignTo(d, false), S_OK);
    EXPECT_EQ(d.DebugName, QStringLiteral("A.AssignTo"));
    EXPECT_EQ(d.Texture12.get(), a.Texture12.get());
    EXPECT_EQ(d.SRVData.SRVTexIndexCB, -1);
    EXPECT_EQ(d.RTVDescriptorHeapIndex, -1);
    a.Release();
    EXPECT_TRUE(a.IsNil());
    EXPECT_FALSE(b.IsNil());  // b and d still hold it
  }
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before);
}

TEST_F(TextureRecords, SurfaceLevelsAreOneSurface) {
  TQMT_Renderer_Texture t;
  Fill(t, QStringLiteral("T"), D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  EXPECT_TRUE(t.IsRenderTarget());
  // The slot is taken before the surfaces are fetched, so that there is a handle for them to
  // inherit.
  t.CheckSetDescriptorHandle_RTV(&Slave, false);
  TQMT_Renderer_Surface s0, s3;
  EXPECT_EQ(t.GetSurfaceLevel(0, s0), S_OK);
  // The level number selects nothing: level 3 succeeds on a texture that reports one level, and
  // yields the wrapper of level 0.
  EXPECT_EQ(t.GetSurfaceLevel(3, s3), S_OK);
  EXPECT_EQ(t.GetLevelCount(), 1);
  EXPECT_EQ(s0.Surface12.get(), s3.Surface12.get());
  EXPECT_EQ(s0.DebugName, QStringLiteral("T.GetSurfaceLevel"));
  // This is a plain pointer to the texture record, valid only as long as t lives.
  EXPECT_EQ(s0.SourceTexturePtr, &t);
  EXPECT_EQ(s0.RTVDescriptorHandle12.ptr, t.RTVDescriptorHandle12.ptr);
  EXPECT_EQ(s0.RTViewDesc12.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(s0.RTViewDesc12.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);

  TQMT_Renderer_Surface assigned;
  EXPECT_EQ(t.AssignTo(assigned), S_OK);
  EXPECT_EQ(assigned.DebugName, QStringLiteral("T.AssignTo"));
  // This constructs a new record, which has no name of its own to keep, so it gets one built from
  // the source's name.
  TQMT_Renderer_Surface copy = assigned;
  EXPECT_EQ(copy.DebugName, QStringLiteral("Surface.Assign.FromSrc[T.AssignTo]"));
  EXPECT_EQ(copy.Surface12.get(), t.Texture12.get());
}

TEST_F(TextureRecords, AnUnfilledSurfaceIsNilButCounted) {
  const int32_t before = QMT_Renderer_D3D12_Resource_COUNTER.load();
  {
    TQMT_Renderer_Surface s;
    EXPECT_TRUE(s.IsNil());
    EXPECT_TRUE(bool(s.Surface12));
    EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before + 1);
    // The first flag decides what counts as filled: with true an empty wrapper is not enough, with
    // false its mere presence is.
    EXPECT_FALSE(s.IsNotNil(true, false));
    EXPECT_TRUE(s.IsNotNil(false, false));
    // SetToNil gives up even the empty wrapper; CheckInit then makes a new one.
    s.SetToNil();
    EXPECT_FALSE(bool(s.Surface12));
    s.CheckInit();
    EXPECT_TRUE(bool(s.Surface12));
    TQMT_Renderer_SurfaceDesc desc;
    // The wrapper is back but holds no resource, so there is nothing to describe.
    EXPECT_EQ(s.GetDesc(desc), E_NOINTERFACE);
  }
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before);
}

TEST_F(TextureRecords, RenderTargetSlotStaysUntilTheHeapChanges) {
  TQMT_Renderer_Texture t;
  Fill(t, QStringLiteral("T"));
  ASSERT_TRUE(t.CheckSetDescriptorHandle_RTV(&Slave, true));
  const int32_t slot = t.RTVDescriptorHeapIndex;
  const size_t handle = t.RTVDescriptorHandle12.ptr;
  // With UseExistingIndex true a repeated call must cost no further slot; otherwise a texture
  // bound again and again would use up the heap.
  ASSERT_TRUE(t.CheckSetDescriptorHandle_RTV(&Slave, true));
  EXPECT_EQ(t.RTVDescriptorHeapIndex, slot);
  EXPECT_EQ(t.RTVDescriptorHandle12.ptr, handle);
  // Without UseExistingIndex the next slot is taken.
  ASSERT_TRUE(t.CheckSetDescriptorHandle_RTV(&Slave, false));
  EXPECT_EQ(t.RTVDescriptorHeapIndex, slot + 1);

  // Reset and Init create a new heap, in which the remembered slot means nothing. The record
  // notices by the heap's unique ID and takes a new slot even though UseExistingIndex is true: the
  // index goes from slot + 1 to 0.
  Master.Reset();
  ASSERT_EQ(Master.Init(reinterpret_cast<VkDevice>(uintptr_t(1)), D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 16, 0, 0),
            S_OK);
  ASSERT_EQ(Slave.Init(8, 0), S_OK);
  ASSERT_TRUE(t.CheckSetDescriptorHandle_RTV(&Slave, true));
  EXPECT_EQ(t.RTVDescriptorHeapUniqueID, Slave.HeapUniqueID());
  EXPECT_EQ(t.RTVDescriptorHeapIndex, 0);  // a fresh slot of the new heap

  // Without a heap the call fails and also clears the old index and handle, so no stale slot stays
  // in use.
  EXPECT_FALSE(t.CheckSetDescriptorHandle_RTV(nullptr, true));
  EXPECT_EQ(t.RTVDescriptorHeapIndex, -1);
  EXPECT_EQ(t.RTVDescriptorHandle12.ptr, 0u);
  // Set by hand, so that the -1 below proves a reset and is not just the initial value.
  t.SRVData.SRVTexIndexCB = 3;
  EXPECT_FALSE(t.CheckSetDescriptorHandle_SRV(nullptr, true));
  EXPECT_EQ(t.SRVData.SRVTexIndexCB, -1);
}

TEST_F(TextureRecords, DepthTextureIsFreedWithItsRecord) {
  const int32_t before = QMT_Renderer_D3D12_Resource_COUNTER.load();
  {
    TQMT_Renderer_DepthStencilSurface ds;
    EXPECT_TRUE(ds.IsFirstMSAAResolve);
    EXPECT_FALSE(ds.NeedsMSAAResolve);
    // Two different indices show which one is reported: 9 from the depth texture while there is
    // one, not the record's own 2.
    ds.SRVData.SRVTexIndexCB = 2;
    // The record owns this raw pointer, so the test must not delete it.
    ds.DepthTexture = new TQMT_Renderer_Texture;
    Fill(*ds.DepthTexture, QStringLiteral("Depth"));
    ds.DepthTexture->SRVData.SRVTexIndexCB = 9;
    EXPECT_EQ(ds.SRVTexIndexCB(), 9);
    ds.SetToNil();
    EXPECT_EQ(ds.DepthTexture, nullptr);
    EXPECT_EQ(ds.SRVTexIndexCB(), -1);  // the record's own view, fully reset
    // Still owned and freed at the end: a second depth texture.
    ds.DepthTexture = new TQMT_Renderer_Texture;
    Fill(*ds.DepthTexture, QStringLiteral("Depth2"));
  }
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before);
}

TEST_F(TextureRecords, FrameNumbersComeFromTheRenderer) {
  TQMT_Renderer_Surface s;
  // Even an unfilled surface has a wrapper, and that is where frame numbers and clear colours are
  // kept.
  TQMT_Renderer_D3D12_Resource* r = s.Resource();
  r->ColorValue_ToClearWith = {0.1f, 0.2f, 0.3f, 0.4f};
  Renderer.FrameNr = 41;
  // The setter returns the frame stored before, here 0, and stores 41. A null colour means the
  // wrapper's ColorValue_ToClearWith is recorded.
  EXPECT_EQ(s.SetRenderFrameNr_Cleared(nullptr), 0u);
  EXPECT_EQ(s.RenderFrameNr_Cleared(), 41u);
  EXPECT_EQ(r->ColorValue_Cleared.b, 0.3f);
  Renderer.FrameNr = 42;
  const TD3DColorValue red{1, 0, 0, 1};
  EXPECT_EQ(s.SetRenderFrameNr_Cleared(&red), 41u);
  EXPECT_EQ(r->ColorValue_Cleared.r, 1.0f);
  // Unlike the clear setter this one returns the frame just stored: 42 on the first call, not 0.
  EXPECT_EQ(s.SetRenderFrameNr_SetAsRT(), 42u);
  TQMT_Renderer_Texture t;
  EXPECT_EQ(t.RenderFrameNr_SetAsRT(), 0u);
  t.SetRenderFrameNr_SetAsRT();  // no wrapper: nothing
}

TEST_F(TextureRecords, FromResourceReadsDescriptionAndHeap) {
  TQMT_Renderer_Texture t;
  EXPECT_EQ(t.FromResource(nullptr), E_NOINTERFACE);
  TQMT_Renderer_SurfaceDesc desc;
  EXPECT_EQ(t.GetDesc(desc), E_NOINTERFACE);
  Fill(t, QStringLiteral("T"));
  EXPECT_EQ(t.Resource()->GPUResource_HeapProperties.Type, D3D12_HEAP_TYPE_DEFAULT);
  EXPECT_EQ(t.GetDesc(desc), S_OK);
  EXPECT_EQ(desc.GetWidth(), 64u);
  EXPECT_EQ(desc.GetHeight(), 32u);
  EXPECT_EQ(desc.GetFormat12(), DXGI_FORMAT_R8G8B8A8_UNORM);
  // A DEFAULT-heap texture without upload heap cannot be locked.
  _D3DLOCKED_RECT locked;
  EXPECT_EQ(t.LockRect(&locked, -1), E_NOINTERFACE);
  // A failed lock leaves no pointer that could be written through.
  EXPECT_EQ(locked.pBits, nullptr);
  EXPECT_EQ(t.GetGPUVirtualAddress(), 0u);
}

}  // namespace
