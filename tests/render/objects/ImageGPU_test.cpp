// The image object's own GPU working set on the CPU Vulkan driver with validation layers.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"

#include "RendererFixture.h"

#include <gtest/gtest.h>

namespace {

// Descriptors each master has handed out, range by range.
std::vector<uint32_t> Reserved(TQMT_D3D_Renderer& R) {
  // Yields two numbers for each master, the descriptors handed out and the ranges they lie in, in
  // a fixed order, so two results can be compared as a whole. The range count also reveals a
  // leftover range that holds no descriptors, which the sum alone would miss.
  std::vector<uint32_t> out;
  for (auto* m : {R.FD3D12_DescriptorHeap_CPU_RTV_Master, R.FD3D12_DescriptorHeap_CPU_DSV_Master,
                  R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master, R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master,
                  R.FD3D12_DescriptorHeap_CPU_SAMPLER_Master, R.FD3D12_DescriptorHeap_GPU_SAMPLER_Master}) {
    uint32_t n = 0;
    // The loop relies on GetItem giving null past the last item.
    for (int32_t i = 0; PQMT_HeapSlavesListItem item = m->FHeapSlavesList_InUse->GetItem(i); ++i) n += item->NumDescriptors;
    out.push_back(n);
    out.push_back(uint32_t(m->FHeapSlavesList_InUse->Count()));
  }
  return out;
}

using ImageWorkingSet = lvtest::RendererFixture;

TEST_F(ImageWorkingSet, ReservesTheRangesAndGivesEveryDescriptorBack) {
  // Taken before the image exists, because the renderer may hold ranges of its own. Later checks
  // compare with this state and not with zero.
  const std::vector<uint32_t> before = Reserved(*R);
  auto image = std::make_unique<TQMT_D3D_Image>(nullptr, R.get(), 5);
  // The texture counts are set before D3D12_Initialize, which fixes the sizes of the ranges.
  image->FImage_TexturesCount = 2;
  image->FShaderMaskTexturesCount = 1;
  ASSERT_EQ(image->D3D12_Initialize(), S_OK) << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();

  // A renderer without back buffers still counts as one, so no size below becomes zero through B.
  const int32_t B = std::max(1, R->FDXGI_BackbufferCount);
  const int32_t O = R->FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Textures;
  // Adding 63 and dividing by 64 in integers rounds up to a multiple of 64. If O were 20, 20 + 16
  // * 23 = 388 would become 448.
  const int32_t base = (O + 16 * (9 * 2 + 4 + 1) + 63) / 64 * 64;
  EXPECT_EQ(image->FObjectDescriptorCount_CBV_SRV_UAV_Base, base);
  // With B = 2 and a base of 384 this is 4 * (384 + 4 + 3) = 1564, rounded up to 1600.
  EXPECT_EQ(image->FObjectDescriptorCount_CPU_CBV_SRV_UAV, (2 * B * (base + 2 * B + 3) + 63) / 64 * 64);
  EXPECT_EQ(image->FObjectDescriptorCount_CBV_SRV_UAV_Base % 64, 0);
  struct {
    TQMT_Renderer_D3D12_DescriptorHeapSlave* S;
    const char* Name;
    uint32_t N;
  } const ranges[] = {
      {image->FD3D12Obj_DescriptorHeap_CPU_RTV_RTs.get(), "FD3D12Obj_DescriptorHeap_CPU_RTV_RTs", 16},
      {image->FD3D12Obj_DescriptorHeap_CPU_DSV.get(), "FD3D12Obj_DescriptorHeap_CPU_DSV", 16},
      {image->FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.get(), "FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV",
       uint32_t(image->FObjectDescriptorCount_CPU_CBV_SRV_UAV)},
      {image->FD3D12Obj_DescriptorHeap_CPU_SAMPLER.get(), "FD3D12Obj_DescriptorHeap_CPU_SAMPLER", 16},
      {image->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV.get(), "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV", uint32_t(base)},
      {image->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global.get(), "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global", 32},
      {image->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator.get(),
       "FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator", 512},
      {image->FD3D12Obj_DescriptorHeap_GPU_SAMPLER.get(), "FD3D12Obj_DescriptorHeap_GPU_SAMPLER", 16},
  };
  for (const auto& r : ranges) {
    // Has to stop the test on null, since the next lines go through the pointer.
    ASSERT_NE(r.S, nullptr) << r.Name;
    EXPECT_EQ(r.S->NumDescriptors(), r.N) << r.Name;
    EXPECT_EQ(r.S->DebugName(), QLatin1String(r.Name) + QStringLiteral(".Obj[5]"));
  }
  EXPECT_TRUE(image->FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex->IsNil());  // the triangle list's
  // The heap array has to hold the very heap in which the image's GPU range lies, not merely one
  // of the same kind.
  EXPECT_EQ(image->FD3D12Obj_DescriptorHeaps_GPU[0], image->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV->Heap());
  EXPECT_EQ(image->FD3D12Obj_CommandManager_Graphics->DebugName(), QStringLiteral("Obj[5].FD3D12Obj_CommandManager_Graphics"));
  EXPECT_EQ(image->FD3D12Obj_CommandManager_Copy->DebugName(), QStringLiteral("Obj[5].FD3D12Obj_CommandManager_Copy"));
  // These two buffers have twice as many copies as there are back buffers, while the lights buffer
  // has one for each.
  EXPECT_EQ(image->FD3D12Obj_ConstantBuffer_inRootSig_GPU.NumBuffers(), 2 * B);
  EXPECT_EQ(image->FD3D12Obj_ConstantBuffer_Enhanced_GPU.NumBuffers(), 2 * B);
  EXPECT_EQ(image->FD3D12Obj_ConstantBuffer_Lights_GPU.NumBuffers(), B);
  EXPECT_NE(image->FD3D12Obj_Buffer_Materials_GPU.Resource(), nullptr);
  EXPECT_EQ(image->FD3D12Obj_ScissorRect.right, R->FMaxTextureSize);
  // Shows that Reserved notices the image's ranges. Without it the equal results after the release
  // would prove nothing.
  EXPECT_NE(Reserved(*R), before);

  image->D3D12_Release();
  // Both numbers of every master must be back, so neither a descriptor nor an empty range may stay
  // behind.
  EXPECT_EQ(Reserved(*R), before);
  // The managers are still reached through their pointers after the release: it empties them but
  // leaves the objects in place, which lets the second D3D12_Initialize fill them again.
  EXPECT_TRUE(image->FD3D12Obj_CommandManager_Graphics->IsNil());
  EXPECT_TRUE(image->FD3D12Obj_CommandManager_Copy->IsNil());

  // The next load makes new queues and lists.
  ASSERT_EQ(image->D3D12_Initialize(), S_OK);
  EXPECT_FALSE(image->FD3D12Obj_CommandManager_Graphics->IsNil());
  image->D3D12_Release();
  EXPECT_EQ(Reserved(*R), before);
  // Destroying an image that is already released must not give its ranges back a second time.
  image.reset();
  EXPECT_EQ(Reserved(*R), before);
}

TEST_F(ImageWorkingSet, WithoutMasterHeapsTheFailureIsLoggedAndReturned) {
  // With no renderer there is no master heap to reserve from. The exception this raises has to end
  // inside D3D12_Initialize, which logs it and returns a negative result.
  TQMT_D3D_Image image(nullptr, nullptr, -1);
  EXPECT_LT(image.D3D12_Initialize(), 0);
  EXPECT_TRUE(lvtest::LogHas(QStringLiteral("TQMT_D3D_Image[no Objectdrawer].D3D12_Initialize exception: ")));
}

}  // namespace
