// Guards the GPU resource wrapper against use-after-free and leaks (reference counting, the live
// counter, direct and deferred release), against wrong barriers from the tracked state (a bad
// transition request must be logged and refused, never crash), and against wrong lock sizes.

#include "common/LogCapture.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// The capture of the running test; its fixture or body starts it.
std::optional<lvtest::TLogCapture> g_Log;

// A resource object with no device: never touches Vulkan, frees nothing.
ID3D12Resource* FakeImage() {
  // The arguments are device, buffer, image, memory and a flag. 0x77 is a made-up handle that only
  // has to be non-null, so that the object counts as an image.
  return new ID3D12Resource(VK_NULL_HANDLE, VK_NULL_HANDLE, reinterpret_cast<VkImage>(uintptr_t(0x77)), VK_NULL_HANDLE,
                            false);
}
// The same with the buffer handle set instead. With no device and no memory behind it, mapping it
// has to fail, which the lock test uses.
ID3D12Resource* FakeBuffer() {
  return new ID3D12Resource(VK_NULL_HANDLE, reinterpret_cast<VkBuffer>(uintptr_t(0x88)), VK_NULL_HANDLE,
                            VK_NULL_HANDLE, false);
}

// Resources handed over by the deferred release path. Each entry stands for a reference that still
// has to be released.
std::vector<ID3D12Resource*> g_Deferred;
// Keeps the object alive instead of releasing it, so a test can still compare the pointer after
// the wrapper is gone.
void DeferRelease(ID3D12Resource* r) { g_Deferred.push_back(r); }

class ResourceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Only drops pointers: the objects were already released by the TearDown of the test before.
    g_Deferred.clear();
    g_Log.emplace();
  }
  void TearDown() override {
    // The hook goes first, so that nothing can be appended to g_Deferred while the loop walks over
    // it.
    SetDeferredReleaseHook(nullptr);
    for (auto* r : g_Deferred) r->Release();
    g_Log.reset();
  }
};

TEST_F(ResourceTest, LastReferenceDestroysAndLogsOnce) {
  // The counter is shared by the whole process, so a wrapper leaked by an earlier test already
  // shows here.
  ASSERT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  {
    IQMT_Renderer_D3D12_ResourcePtr a, b, c;
    // Creates a wrapper only when the pointer is empty. It returns true in both cases, so the
    // result does not tell whether something new was made.
    EXPECT_TRUE(CheckInit_D3D12_Resource(a));
    auto* first = a.get();
    EXPECT_TRUE(CheckInit_D3D12_Resource(a));  // kept
    EXPECT_EQ(a.get(), first);
    CheckInit_D3D12_Resource(b);
    CheckInit_D3D12_Resource(c);
    a->AsObject()->DebugName_CPU = QStringLiteral("Tex[CPU][A]");
    EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 3);
    // Copying the pointer adds a reference and no wrapper, so the counter stays at 3. After a and
    // b are reset it is 2: b's wrapper is gone, while a's lives on through shared.
    IQMT_Renderer_D3D12_ResourcePtr shared = a;  // a second record on the same wrapper
    a.reset();
    b.reset();
    EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 2);
    c.reset();
    EXPECT_EQ(shared->AsObject()->DebugName(), QStringLiteral("Tex[CPU][A]"));
    // Two wrappers have been destroyed by now without a line, because the counter had not reached
    // 0.
    EXPECT_TRUE(g_Log->Texts().isEmpty());
  }
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  // The end of the block drops shared, the last reference, and the counter falls from 1 to 0. Only
  // that step logs, and it names the wrapper destroyed last. With no GPU name set, the CPU name is
  // used.
  EXPECT_EQ(g_Log->Texts(), QStringList{QStringLiteral("TQMT_Renderer_D3D12_Resource(Tex[CPU][A]).Destroy: "
                                                "QMT_Renderer_D3D12_Resource_COUNTER = 0 -> no more resources allocated)")});
}

TEST_F(ResourceTest, SetToNilReleasesDirectOrDeferred) {
  IQMT_Renderer_D3D12_ResourcePtr p;
  CheckInit_D3D12_Resource(p);
  auto* r = p->AsObject();
  r->DebugName_GPU = QStringLiteral("G");
  r->DebugName_CPU = QStringLiteral("C");
  // The wrapper takes over the raw pointers; the test does not release them itself.
  r->GPUResource = FakeImage();
  r->UploadHeap = FakeBuffer();
  r->GPUResource_Size = 64;
  r->GPUResource_State = D3D12_RESOURCE_STATE_RENDER_TARGET;
  r->GPUResource_Desc.Width = 4;
  // True releases at once instead of going through the deferred hook, and the log lines say
  // "direct".
  r->SetToNil(true);
  EXPECT_TRUE(r->IsNil());
  EXPECT_EQ(r->GPUResource_Size, 0);
  // The tracked state must go back to COMMON, or the next resource put into this wrapper would
  // start its first barrier from a layout it never had.
  EXPECT_EQ(r->GPUResource_State, D3D12_RESOURCE_STATE_COMMON);
  EXPECT_EQ(r->GPUResource_Desc.Width, 4u);  // the description stays
  EXPECT_EQ(g_Log->Texts(), (QStringList{QStringLiteral("TQMT_Renderer_D3D12_Resource[G, 2].SetToNil(GPU, direct)"),
                                  QStringLiteral("TQMT_Renderer_D3D12_Resource[C, 2].SetToNil(CPU, direct)")}));

  g_Log->Clear();
  SetDeferredReleaseHook(&DeferRelease);
  ID3D12Resource* gpu = FakeImage();
  // The wrapper can be filled again after SetToNil, and its debug names are still set, as the log
  // lines below show.
  r->GPUResource = gpu;
  r->UploadHeap = FakeBuffer();
  // This was the last reference, so r dangles from here on and only gpu may still be compared.
  p.reset();  // the destructor hands both on
  ASSERT_EQ(g_Deferred.size(), 2u);
  // The GPU resource is handed on before the upload heap, the same order as in the log.
  EXPECT_EQ(g_Deferred[0], gpu);
  // The filter is needed because the wrapper's end also logs the line about the counter reaching
  // 0.
  EXPECT_EQ(g_Log->Texts().filter(QStringLiteral("SetToNil")), (QStringList{QStringLiteral("TQMT_Renderer_D3D12_Resource[G, 2].SetToNil(GPU)"),
                                            QStringLiteral("TQMT_Renderer_D3D12_Resource[C, 2].SetToNil(CPU)")}));
}

// ---- states: what each tracked state asks of a Vulkan barrier
struct StateCase {
  // Becomes part of the test's name, so it has to be unique and may hold only letters and digits.
  const char* Name;
  D3D12_RESOURCE_STATES State;
  // False for combinations that must be refused; their layout is then expected to be UNDEFINED.
  bool Valid;
  VkImageLayout Layout;
};
class ResourceStates : public testing::TestWithParam<StateCase> {};

TEST_P(ResourceStates, MapToLayouts) {
  const StateCase& c = GetParam();
  TQMT_VulkanResourceState s;
  EXPECT_EQ(D3D12_ResourceStateToVulkan(c.State, s), c.Valid);
  EXPECT_EQ(s.Layout, c.Layout);
  if (c.Valid) {
    // A valid state with no pipeline stage would give a barrier that waits for nothing.
    EXPECT_NE(s.Stages, 0u);
  }
}

// Read states may be combined, a write state must stand alone: render target with copy destination
// is refused, and so is unordered access with a shader read. Depth read with shader read keeps a
// depth layout, so the image can be tested and sampled at once. GENERIC_READ mixes shader and copy
// reads, which no single read-only layout covers, hence GENERAL.
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceStates,
    testing::Values(
        StateCase{"Common", D3D12_RESOURCE_STATE_COMMON, true, VK_IMAGE_LAYOUT_GENERAL},
        StateCase{"RenderTarget", D3D12_RESOURCE_STATE_RENDER_TARGET, true, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
        StateCase{"DepthWrite", D3D12_RESOURCE_STATE_DEPTH_WRITE, true, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        StateCase{"AllShaders", D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE,
                  true, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        StateCase{"SampledDepth", D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, true,
                  VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        StateCase{"GenericRead", D3D12_RESOURCE_STATE_GENERIC_READ, true, VK_IMAGE_LAYOUT_GENERAL},
        StateCase{"CopyDest", D3D12_RESOURCE_STATE_COPY_DEST, true, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        StateCase{"TwoWrites", D3D12_RESOURCE_STATE_RENDER_TARGET | D3D12_RESOURCE_STATE_COPY_DEST, false,
                  VK_IMAGE_LAYOUT_UNDEFINED},
        StateCase{"WriteWithRead", D3D12_RESOURCE_STATE_UNORDERED_ACCESS | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                  false, VK_IMAGE_LAYOUT_UNDEFINED},
        StateCase{"UnknownBit", 0x40000000u, false, VK_IMAGE_LAYOUT_UNDEFINED}),
    [](const testing::TestParamInfo<StateCase>& i) { return std::string(i.param.Name); });

TEST_F(ResourceTest, TransitionsFollowTrackedStateAndRefuseBadRequests) {
  IQMT_Renderer_D3D12_ResourcePtr p;
  CheckInit_D3D12_Resource(p);
  auto* r = p->AsObject();
  r->DebugName_GPU = QStringLiteral("Surface[T]");
  VkImageMemoryBarrier2 ib{};
  VkBufferMemoryBarrier2 bb{};
  // Both barrier pointers are supplied, so the missing resource is the only reason left to refuse.
  EXPECT_FALSE(r->TransitionTo(D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &ib, &bb));  // nil wrapper
  ASSERT_EQ(g_Log->Texts().size(), 1);
  EXPECT_TRUE(g_Log->Texts()[0].endsWith(QStringLiteral("error: no GPU resource"))) << g_Log->Texts()[0].toStdString();

  r->GPUResource = FakeImage();
  ASSERT_TRUE(r->TransitionTo(D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &ib, nullptr));
  // A fresh wrapper is tracked as COMMON, which maps to GENERAL. That is why the first barrier
  // starts there.
  EXPECT_EQ(ib.oldLayout, VK_IMAGE_LAYOUT_GENERAL);
  EXPECT_EQ(ib.newLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  EXPECT_EQ(ib.image, r->GPUResource->Image);
  ASSERT_TRUE(r->TransitionTo(D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, &ib, nullptr));
  // The old layout comes from the state stored by the previous call; the caller never passes it
  // in.
  EXPECT_EQ(ib.oldLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  // The source access has to contain the colour write, or the shader could read the image before
  // the rendered pixels are visible to it.
  EXPECT_EQ(ib.srcAccessMask & VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  EXPECT_EQ(ib.newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

  g_Log->Clear();
  EXPECT_FALSE(r->TransitionTo(D3D12_RESOURCE_STATE_RENDER_TARGET | D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &ib, nullptr));
  // The state itself is valid here, but the wrapper holds an image and only a buffer barrier is
  // offered.
  EXPECT_FALSE(r->TransitionTo(D3D12_RESOURCE_STATE_COPY_DEST, nullptr, nullptr, &bb));  // image needs an image barrier
  // A refused request must not move the tracked state, or the next barrier would name an old
  // layout the image is not in.
  EXPECT_EQ(r->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);  // unchanged
  ASSERT_EQ(g_Log->Texts().size(), 2);
  // 0x80 is the pixel shader state still in force; 0x404 is render target 0x4 together with copy
  // destination 0x400.
  EXPECT_EQ(g_Log->Texts()[0], QStringLiteral("TQMT_Renderer_D3D12_Resource[Surface[T]].TransitionTo(0x80 -> 0x404) error: "
                                       "not a valid state"));
  r->SetToNil(true);
}

TEST_F(ResourceTest, LockWithoutMappableResource) {
  IQMT_Renderer_D3D12_ResourcePtr p;
  CheckInit_D3D12_Resource(p);
  auto* r = p->AsObject();
  _D3DLOCKED_RECT lr;
  // A leftover value that shows whether a failing lock clears the record.
  lr.Pitch = 9;
  r->GPUResource = FakeImage();
  r->GPUResource_HeapProperties.Type = D3D12_HEAP_TYPE_DEFAULT;
  // There is no upload heap, and the image lies in a default heap the CPU cannot map. This is an
  // expected answer, so nothing is logged.
  EXPECT_EQ(r->LockRect(&lr, -1), E_NOINTERFACE);
  EXPECT_EQ(lr.Pitch, 0);
  EXPECT_TRUE(g_Log->Texts().isEmpty());
  r->SetToNil(true);
  // SetToNil has logged its own line, which must not be counted below.
  g_Log->Clear();
  // Unlike the refused lock above, an unlock with nothing to unlock is logged as a failure.
  EXPECT_EQ(r->UnlockRect(0), E_NOINTERFACE);
  ASSERT_EQ(g_Log->Texts().size(), 1);
  EXPECT_TRUE(g_Log->Texts()[0].startsWith(QStringLiteral("TQMT_Renderer_D3D12_Resource.UnLockRect(): FAILED: ")));

  // An upload heap that cannot be mapped: the failure is logged and returned, the record stays clear.
  g_Log->Clear();
  // From here the wrapper's end passes the upload heap to g_Deferred. The pointer p dies with the
  // test body, before TearDown releases that list.
  SetDeferredReleaseHook(&DeferRelease);
  r->UploadHeap = FakeBuffer();
  lr.Pitch = 9;
  EXPECT_TRUE(FAILED(r->LockRect(&lr, -1)));
  EXPECT_EQ(lr.Pitch, 0);
  EXPECT_EQ(lr.pBits, nullptr);
  ASSERT_EQ(g_Log->Texts().size(), 1);
  EXPECT_TRUE(g_Log->Texts()[0].startsWith(QStringLiteral("TQMT_Renderer_D3D12_Resource.LockRect().aResource.Map")));
}

// Two alignments and the second format; the first description always uses format 28. Strict asks
// for an exact comparison of the alignment.
struct DescCase {
  const char* Name;
  uint64_t AlignA, AlignB;
  DXGI_FORMAT FormatB;
  bool Strict, Want;
};
class ResourceDescEqual : public testing::TestWithParam<DescCase> {};
TEST_P(ResourceDescEqual, Compares) {
  const DescCase& c = GetParam();
  // Fields not set below keep the defaults of the type, the same in both, so only alignment and
  // format can differ.
  D3D12_RESOURCE_DESC a, b;
  a.Width = b.Width = 256;
  a.Height = b.Height = 64;
  a.Format = 28;
  a.Alignment = c.AlignA;
  b.Alignment = c.AlignB;
  b.Format = c.FormatB;
  EXPECT_EQ(ResourceDesc_Equal(a, b, c.Strict), c.Want);
}
// An alignment of 0 stands for the default of 65536 bytes, so the two are equal unless strict is
// set. 4096 is a different alignment and never matches 0. A different format is enough to fail
// even with equal alignments.
INSTANTIATE_TEST_SUITE_P(Table, ResourceDescEqual,
                         testing::Values(DescCase{"DefaultAlignment", 0, 65536, 28, false, true},
                                         DescCase{"DefaultAlignmentStrict", 0, 65536, 28, true, false},
                                         DescCase{"OtherAlignment", 0, 4096, 28, false, false},
                                         DescCase{"OtherFormat", 0, 0, 87, false, false}),
                         [](const testing::TestParamInfo<DescCase>& i) { return std::string(i.param.Name); });

// ---- with a real device: the upload heap maps, sizes follow the format
class ResourceVulkan : public ResourceTest {
 protected:
  void SetUp() override {
    // Runs first so that the log capture exists even when a skip below leaves early.
    ResourceTest::SetUp();
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo ici{};
    ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ici.pApplicationInfo = &app;
    // A machine without Vulkan skips these tests instead of failing them. TearDown still runs
    // after a skip, so it has to cope with handles that were never created.
    if (vkCreateInstance(&ici, nullptr, &Instance) != VK_SUCCESS) GTEST_SKIP() << "no Vulkan instance";
    // Asks for at most one device. With several present the call reports an incomplete list, which
    // does not matter here; with none, n becomes 0.
    uint32_t n = 1;
    VkPhysicalDevice pd = VK_NULL_HANDLE;
    vkEnumeratePhysicalDevices(Instance, &n, &pd);
    if (n == 0 || !pd) GTEST_SKIP() << "no Vulkan device";
    const float prio = 1.0f;
    // The queue family index stays 0. Nothing is submitted in these tests, so the kind of queue
    // does not matter.
    VkDeviceQueueCreateInfo q{};
    q.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    q.queueCount = 1;
    q.pQueuePriorities = &prio;
    VkDeviceCreateInfo dci{};
    dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &q;
    if (vkCreateDevice(pd, &dci, nullptr, &Device) != VK_SUCCESS) GTEST_SKIP() << "vkCreateDevice failed";
    vkGetPhysicalDeviceMemoryProperties(pd, &Mem);
  }
  void TearDown() override {
    // The base part releases the deferred resources, which may own buffers of this device. The
    // device must outlive them, and the instance must outlive the device.
    ResourceTest::TearDown();
    if (Device) vkDestroyDevice(Device, nullptr);
    if (Instance) vkDestroyInstance(Instance, nullptr);
  }
  // Makes a real buffer that the CPU can map. The returned object carries both buffer and memory;
  // nothing else here frees them, so it has to be released before the device is destroyed.
  ID3D12Resource* HostBuffer(VkDeviceSize Size) {
    VkBufferCreateInfo bci{};
    bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bci.size = Size;
    bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buf = VK_NULL_HANDLE;
    EXPECT_EQ(vkCreateBuffer(Device, &bci, nullptr, &buf), VK_SUCCESS);
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(Device, buf, &req);
    VkMemoryAllocateInfo mai{};
    mai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver may need more than the requested size, so its own figure is used.
    mai.allocationSize = req.size;
    // Coherent memory makes CPU writes visible without an explicit flush.
    const VkMemoryPropertyFlags want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // Takes the first type that the buffer allows and that has both flags. Vulkan guarantees one
    // for an ordinary buffer, so the index is set by the loop.
    for (uint32_t i = 0; i < Mem.memoryTypeCount; ++i)
      if ((req.memoryTypeBits & (1u << i)) && (Mem.memoryTypes[i].propertyFlags & want) == want) {
        mai.memoryTypeIndex = i;
        break;
      }
    VkDeviceMemory mem = VK_NULL_HANDLE;
    EXPECT_EQ(vkAllocateMemory(Device, &mai, nullptr, &mem), VK_SUCCESS);
    // A buffer needs its memory bound before use; offset 0 makes the mapped start the first byte
    // of the buffer.
    vkBindBufferMemory(Device, buf, mem, 0);
    return new ID3D12Resource(Device, buf, VK_NULL_HANDLE, mem, true);
  }
  // Null until created, so that TearDown destroys only what SetUp really made.
  VkInstance Instance = VK_NULL_HANDLE;
  VkDevice Device = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties Mem{};
};

TEST_F(ResourceVulkan, LockRectMapsUploadHeapAndSizesNV12) {
  IQMT_Renderer_D3D12_ResourcePtr p;
  CheckInit_D3D12_Resource(p);
  auto* r = p->AsObject();
  // 1080 luma rows and 540 chroma rows of 1920 bytes each: 1620 rows, 3110400 bytes.
  const int32_t size = 1920 * 1620;
  r->GPUResource = FakeImage();
  r->UploadHeap = HostBuffer(VkDeviceSize(size));
  r->GPUResource_Desc.Format = 103;  // NV12: chroma rows follow the luma rows
  r->GPUResource_Desc.Width = 1920;
  r->GPUResource_Desc.Height = 1080;
  r->GPUResource_Size = size;
  r->GPUResource_Stride = 1920;
  _D3DLOCKED_RECT lr;
  // Index -1 locks the resource as a whole, so both planes are counted: 1080 + 540 = 1620 rows.
  ASSERT_EQ(r->LockRect(&lr, -1), S_OK);
  EXPECT_EQ(lr.TotalRows, 1620);
  EXPECT_EQ(lr.Pitch, 1920);
  EXPECT_EQ(lr.TotalSize, size);
  ASSERT_NE(lr.pBits, nullptr);
  // Writing all bytes proves that the full size is mapped, and leaves a pattern for the next lock
  // to find.
  std::memset(lr.pBits, 0x5A, size_t(size));
  EXPECT_EQ(r->UnlockRect(-1), S_OK);

  r->GPUResource_NumSubresources = 1;
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp;
  fp.Footprint.RowPitch = 2048;
  fp.Footprint.Height = 1080;
  r->GPUResource_PlacedSubResourceFootprints = {fp};
  ASSERT_EQ(r->LockRect(&lr, 0), S_OK);
  // With a subresource index the pitch comes from that subresource's footprint, no longer from the
  // stride of 1920.
  EXPECT_EQ(lr.Pitch, 2048);
  EXPECT_EQ(lr.TotalSize, 1080 * 1920);
  // Reads the last byte of the whole buffer, past the luma plane but still inside the mapped
  // memory.
  EXPECT_EQ(static_cast<unsigned char*>(lr.pBits)[size - 1], 0x5A);  // the same memory again
  EXPECT_EQ(r->UnlockRect(0), S_OK);

  // The chroma plane starts at its footprint's offset in the same memory.
  static_cast<unsigned char*>(lr.pBits)[1920 * 1080] = 0xC3;
  r->GPUResource_NumSubresources = 2;
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT chroma;
  // The chroma plane begins right after the luma rows, at byte 2073600.
  chroma.Offset = 1920 * 1080;
  chroma.Footprint.RowPitch = 1920;
  // NV12 halves the chroma height, so 1080 picture rows leave 540 chroma rows.
  chroma.Footprint.Height = 540;
  r->GPUResource_PlacedSubResourceFootprints = {fp, chroma};
  ASSERT_EQ(r->LockRect(&lr, 1), S_OK);
  // Index 0 already gives the marker byte, so the returned pointer has been moved by the
  // footprint's offset.
  EXPECT_EQ(static_cast<unsigned char*>(lr.pBits)[0], 0xC3);
  EXPECT_EQ(lr.TotalRows, 540);
  EXPECT_EQ(r->UnlockRect(1), S_OK);
  // Released directly, while the device still exists.
  r->SetToNil(true);
  EXPECT_TRUE(g_Log->Texts().filter(QStringLiteral("FAILED")).isEmpty());
}

}  // namespace
