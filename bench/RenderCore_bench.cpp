// Texture upload of a 1920x1080 RGBA picture through the renderer (upload heap, copy, wait)
// next to a bare staging-buffer copy on the same device, an empty 1920x1080 frame next to a bare
// clear and copy, one 1920x1080 head through the scene pass (clears, info layer, composition)
// next to one full-screen textured quad, and a plain memcpy of the same bytes.

#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include "BenchFloor.h"
#include "BenchRenderer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Every floor and every picture in the benchmarks shares these sizes: a row is 1920 * 4 = 7680
// bytes with no padding, and the whole picture 7680 * 1080 = 8,294,400 bytes, which fits uint32_t.
constexpr uint32_t kWidth = 1920, kHeight = 1080, kPitch = kWidth * 4, kBytes = kPitch * kHeight;

// Fills the picture with a fixed pattern, so that each run moves the same bytes. Each byte is bits
// 24 to 31 of the product, since the cast drops what lies above: i = 0 gives 0, i = 1 gives 0x9E
// (158), and i = 2 gives 0x13C, cut to 0x3C (60).
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(kBytes);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 2654435761u >> 24);
  return p;
}

// Returns the lowest memory type that the resource allows and that has all the wanted flags, or -1
// when there is none. With Bits = 0b0110, type 0 is passed over whatever its flags are; if type 1
// lacks a wanted flag and type 2 has them all, the answer is 2. Vulkan caps the count at 32, so
// the shift stays in range.
int32_t MemoryType(const VkPhysicalDeviceMemoryProperties& Props, uint32_t Bits, VkMemoryPropertyFlags Want) {
  for (uint32_t i = 0; i < Props.memoryTypeCount; ++i)
    if ((Bits & (1u << i)) && (Props.memoryTypes[i].propertyFlags & Want) == Want) return int32_t(i);
  return -1;
}

// One command buffer on the device's queue, submitted and waited for on a fence; the images and
// buffers of a floor.
class TBareCommands {
 public:
  // FReady becomes true only when the last step succeeds. After an early return the handles not
  // yet made are still null, which the destructor checks for, so a half-built object can be
  // destroyed and simply tests false.
  explicit TBareCommands(const TQMT_D3D12_VkDevice& D) : FDev(D.Device), FProps(D.MemoryProperties) {
    vkGetDeviceQueue(FDev, D.QueueFamilyIndex, 0, &FQueue);
    VkCommandPoolCreateInfo pi{};
    pi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // The one command buffer is recorded anew for each submission. This flag lets
    // vkBeginCommandBuffer reset it implicitly; without it a second Begin on the same buffer would
    // be invalid.
    pi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pi.queueFamilyIndex = D.QueueFamilyIndex;
    // No signalled flag is set: vkQueueSubmit needs an unsignalled fence, and the first submission
    // comes before any reset.
    VkFenceCreateInfo fi{};
    fi.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    if (vkCreateCommandPool(FDev, &pi, nullptr, &FPool) != VK_SUCCESS ||
        vkCreateFence(FDev, &fi, nullptr, &FFence) != VK_SUCCESS)
      return;
    VkCommandBufferAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    ai.commandPool = FPool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    FReady = vkAllocateCommandBuffers(FDev, &ai, &FCmd) == VK_SUCCESS;
  }
  // Destroying the pool also frees the command buffer. Images and the buffer go before the memory
  // bound to them, and freeing the staging memory ends its mapping. The device is only borrowed,
  // so it must outlive this object.
  ~TBareCommands() {
    if (FFence) vkDestroyFence(FDev, FFence, nullptr);
    if (FPool) vkDestroyCommandPool(FDev, FPool, nullptr);
    for (VkImage i : FImages) vkDestroyImage(FDev, i, nullptr);
    if (FBuffer) vkDestroyBuffer(FDev, FBuffer, nullptr);
    for (VkDeviceMemory m : FMemory) vkFreeMemory(FDev, m, nullptr);
  }
  explicit operator bool() const { return FReady; }

 protected:
  // A device-local optimal-tiling RGBA8 image of the picture's size; VK_NULL_HANDLE on failure.
  VkImage NewImage(VkImageUsageFlags Usage) {
    // Fields left at zero count here too: exclusive sharing and an undefined initial layout, which
    // is why the users' first barrier starts from VK_IMAGE_LAYOUT_UNDEFINED.
    VkImageCreateInfo ii{};
    ii.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ii.imageType = VK_IMAGE_TYPE_2D;
    ii.format = VK_FORMAT_R8G8B8A8_UNORM;
    ii.extent = {kWidth, kHeight, 1};
    ii.mipLevels = ii.arrayLayers = 1;
    ii.samples = VK_SAMPLE_COUNT_1_BIT;
    ii.tiling = VK_IMAGE_TILING_OPTIMAL;
    ii.usage = Usage;
    VkImage image = VK_NULL_HANDLE;
    if (vkCreateImage(FDev, &ii, nullptr, &image) != VK_SUCCESS) return VK_NULL_HANDLE;
    // Recorded before memory is allocated and bound, so the destructor also destroys an image
    // whose later steps fail.
    FImages.push_back(image);
    VkMemoryRequirements r;
    vkGetImageMemoryRequirements(FDev, image, &r);
    VkDeviceMemory m = Allocate(r, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    return m && vkBindImageMemory(FDev, image, m, 0) == VK_SUCCESS ? image : VK_NULL_HANDLE;
  }
  // A host-visible staging buffer of the picture's size, mapped.
  bool NewStagingBuffer() {
    // One object holds one staging buffer: FBuffer and FMapped are single fields, so this may be
    // called only once.
    VkBufferCreateInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bi.size = kBytes;
    bi.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (vkCreateBuffer(FDev, &bi, nullptr, &FBuffer) != VK_SUCCESS) return false;
    VkMemoryRequirements r;
    vkGetBufferMemoryRequirements(FDev, FBuffer, &r);
    // Host-coherent memory makes a plain memcpy visible to the device at the next submit, with no
    // vkFlushMappedMemoryRanges.
    VkDeviceMemory m = Allocate(r, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    return m && vkBindBufferMemory(FDev, FBuffer, m, 0) == VK_SUCCESS &&
           vkMapMemory(FDev, m, 0, VK_WHOLE_SIZE, 0, &FMapped) == VK_SUCCESS;
  }
  // Must not be called while an earlier submission is still running. SubmitAndWait ensures that by
  // returning after the fence has signalled.
  void Begin() {
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(FCmd, &bi);
  }
  // Records a layout change for the single mip level and layer that NewImage creates. Both queue
  // families are ignored because the work stays on one queue and ownership never moves.
  void Barrier(VkImage Image, VkImageLayout From, VkImageLayout To, VkAccessFlags FromAccess,
               VkAccessFlags ToAccess, VkPipelineStageFlags FromStage, VkPipelineStageFlags ToStage) {
    VkImageMemoryBarrier b{};
    b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = Image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    b.oldLayout = From;
    b.newLayout = To;
    b.srcAccessMask = FromAccess;
    b.dstAccessMask = ToAccess;
    vkCmdPipelineBarrier(FCmd, FromStage, ToStage, 0, 0, nullptr, 0, nullptr, 1, &b);
  }
  // Blocks until the device has finished, so a floor's time covers the whole work and not just its
  // submission. The fence is reset after the wait because the next submit needs it unsignalled.
  bool SubmitAndWait() {
    vkEndCommandBuffer(FCmd);
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &FCmd;
    if (vkQueueSubmit(FQueue, 1, &si, FFence) != VK_SUCCESS) return false;
    const bool ok = vkWaitForFences(FDev, 1, &FFence, VK_TRUE, UINT64_MAX) == VK_SUCCESS;
    vkResetFences(FDev, 1, &FFence);
    return ok;
  }

  VkDevice FDev;
  VkCommandBuffer FCmd = VK_NULL_HANDLE;
  VkBuffer FBuffer = VK_NULL_HANDLE;
  // Set by NewStagingBuffer and valid until the destructor frees the memory; null until then.
  void* FMapped = nullptr;

 private:
  // Gives each resource an allocation of its own, which is why the callers bind at offset 0. The
  // memory is owned by FMemory as soon as it exists; callers must not free it. Returns null when
  // no memory type fits or the allocation fails.
  VkDeviceMemory Allocate(const VkMemoryRequirements& R, VkMemoryPropertyFlags Want) {
    const int32_t type = MemoryType(FProps, R.memoryTypeBits, Want);
    if (type < 0) return VK_NULL_HANDLE;
    VkMemoryAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    ai.allocationSize = R.size;
    ai.memoryTypeIndex = uint32_t(type);
    VkDeviceMemory m = VK_NULL_HANDLE;
    if (vkAllocateMemory(FDev, &ai, nullptr, &m) != VK_SUCCESS) return VK_NULL_HANDLE;
    FMemory.push_back(m);
    return m;
  }
  VkPhysicalDeviceMemoryProperties FProps;
  VkQueue FQueue = VK_NULL_HANDLE;
  VkCommandPool FPool = VK_NULL_HANDLE;
  VkFence FFence = VK_NULL_HANDLE;
  std::vector<VkImage> FImages;
  std::vector<VkDeviceMemory> FMemory;
  bool FReady = false;
};

// The upload floor: the picture copied into a persistently mapped staging buffer, one
// vkCmdCopyBufferToImage into an optimal-tiling image between two layout barriers, submit, wait.
class TBareUpload : public TBareCommands {
 public:
  explicit TBareUpload(const TQMT_D3D12_VkDevice& D) : TBareCommands(D) {
    // The sampled usage is needed for the closing change to the shader-read layout, although
    // nothing here samples the image.
    FImage = NewImage(VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
    FSet = FImage && NewStagingBuffer();
  }
  // Must be tested before Upload, which writes through FMapped and uses the command buffer
  // unchecked. It hides the base's operator and therefore calls it explicitly.
  explicit operator bool() const { return FSet && TBareCommands::operator bool(); }

  // Data must hold at least kBytes. The copy into the staging buffer is part of the measured work,
  // as the renderer too starts from ordinary memory.
  bool Upload(const uint8_t* Data) {
    std::memcpy(FMapped, Data, kBytes);
    Begin();
    // Starting from the undefined layout discards the old pixels, which is fine as the copy
    // overwrites them all. It also makes the first call and later ones, which find the image in
    // the shader-read layout, take the same path.
    Barrier(FImage, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    // Row length and image height stay 0, which tells Vulkan that the rows are tightly packed,
    // matching kPitch.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {kWidth, kHeight, 1};
    vkCmdCopyBufferToImage(FCmd, FBuffer, FImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    Barrier(FImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    return SubmitAndWait();
  }

 private:
  VkImage FImage = VK_NULL_HANDLE;
  bool FSet = false;
};

// The empty-frame floor: one vkCmdClearColorImage of a 1920x1080 image and a copy of it into a
// second image of that size, submitted and waited for once.
class TBareClearAndCopy : public TBareCommands {
 public:
  explicit TBareClearAndCopy(const TQMT_D3D12_VkDevice& D) : TBareCommands(D) {
    // The target is both cleared, which counts as a transfer write, and read by the copy, so it
    // needs both usages.
    FTarget = NewImage(VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    FCopy = NewImage(VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  }
  explicit operator bool() const { return FTarget && FCopy && TBareCommands::operator bool(); }

  bool Frame() {
    Begin();
    Barrier(FTarget, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    const VkClearColorValue colour{{0.2f, 0.4f, 0.6f, 1.0f}};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(FCmd, FTarget, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1, &range);
    // Besides changing the layout, this makes the copy wait for the clear's writes; without it the
    // copy could read pixels not yet cleared.
    Barrier(FTarget, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_PIPELINE_STAGE_TRANSFER_BIT);
    // The second image is wholly overwritten in each frame, so its old content may be dropped.
    Barrier(FCopy, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkImageCopy region{};
    region.srcSubresource = region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.extent = {kWidth, kHeight, 1};
    vkCmdCopyImage(FCmd, FTarget, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, FCopy, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                   &region);
    return SubmitAndWait();
  }

 private:
  VkImage FTarget = VK_NULL_HANDLE, FCopy = VK_NULL_HANDLE;
};

// Through the renderer (upload heap, copy, wait), next to the bare copy on the same device.
void BM_TextureUpload_1080p_RGBA(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  if (FAILED(renderer.D3D12_Device_Create(TQMT_D3D12_VkDeviceOptions{})) || !renderer.FD3D12_Device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const std::vector<uint8_t> data = Picture();
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  {
    // The inner scope destroys the floor's Vulkan objects while the renderer's device still
    // exists.
    TBareUpload bare(*renderer.FD3D12_Device);
    if (!bare) {
      state.SkipWithError("no staging set-up");
      return;
    }
    RunAgainstFloor(
        state,
        [&] {
          D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(kWidth, kHeight, 28);
          // The same tex goes in on every pass, so only the first call finds it empty.
          const HRESULT hr = renderer.D3D12_CreateOrUpdate_Texture_WaitFor(
              QStringLiteral("Bench"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, data.data(), kBytes, kPitch);
          if (FAILED(hr)) state.SkipWithError("upload failed");
        },
        [&] {
          if (!bare.Upload(data.data())) state.SkipWithError("bare upload failed");
        });
  }
  // Counts one picture per iteration, the renderer's; the floor's copy is not added.
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  tex.Release();
}
// With manual time the library reports what is set through SetIterationTime, not the loop's own
// duration, which would contain the floor as well.
BENCHMARK(BM_TextureUpload_1080p_RGBA)->Unit(benchmark::kMillisecond)->UseManualTime();

// One empty 1920x1080 frame through the renderer's own steps (begin, clear to the background,
// end, offscreen present, sweep) next to the bare clear and copy on the same device. The
// render thread is switched off so that this thread drives the frames.
void BM_EmptyFrame_1080p(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  StartIdle(renderer);
  // The size is checked because the floor always works on 1920x1080 images; a frame of another
  // size would not be comparable.
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device || renderer.FRenderWindowClientWidth != int32_t(kWidth) ||
      renderer.FRenderWindowClientHeight != int32_t(kHeight)) {
    state.SkipWithError("no 1920x1080 offscreen renderer");
    return;
  }
  {
    TBareClearAndCopy bare(*renderer.FD3D12_Device);
    if (!bare) {
      state.SkipWithError("no floor set-up");
      return;
    }
    RunAgainstFloor(
        state,
        [&] {
          ++renderer.RenderFrameNr;
          bool presented = false;
          // When the begin fails, RenderScene is skipped by the short circuit, yet the end,
          // present and sweep below still run.
          if (FAILED(renderer.D3D12_RenderFrame_Begin()) || !renderer.RenderScene()) state.SkipWithError("frame failed");
          renderer.D3D12_RenderFrame_End();
          renderer.Internal_Present(presented);
          renderer.FInterfacesToReleaseList->ReleaseToCurrentFrameNr();
        },
        [&] {
          if (!bare.Frame()) state.SkipWithError("bare frame failed");
        });
  }
}
BENCHMARK(BM_EmptyFrame_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();

// One 1920x1080 head through the scene pass (clears, info layer, plain composition into the
// back buffer) next to one full-screen textured quad of the head's picture, each in a frame of
// its own.
void BM_HeadSceneAndComposition_1080p(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  StartIdle(renderer);
  // The code below indexes the first head target directly, so an empty list has to stop here.
  if (!renderer.FRenderer_Initialized || !renderer.FD3D12_Device || renderer.FBackbuffer_RenderTargetData.empty()) {
    state.SkipWithError("no offscreen renderer with a head target");
    return;
  }
  {
    TBaseTechniques base(renderer, {{&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                                     &TQMT_D3D_Renderer::FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering},
                                    {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur, &TQMT_D3D_Renderer::FD3D12_RootSignature_Quad}});
    if (!base) {
      state.SkipWithError("base techniques not ready");
      return;
    }
    TQMT_Renderer_Texture& picture = renderer.FBackbuffer_RenderTargetData[0]->RenderTargetTexture;
    // Both sides run through the same DriveFrame, so the cost of a frame is in both times and the
    // difference comes from the bodies.
    auto frame = [&](auto&& Body) { DriveFrame(renderer, state, Body); };
    RunAgainstFloor(
        state,
        [&] {
          frame([&] {
            renderer.FCurrentViewportNr = 0;
            renderer.RenderScene();
          });
        },
        [&] {
          frame([&] {
            TQMT_D3D12_Renderer_CommandManager* g = renderer.FD3D12_CommandManager_Graphics;
            // A failed draw only marks the error and does not return, so the recording is still
            // ended and the lock released.
            g->Lock(INFINITE);
            g->CommandList_BeginRecording();
            // Into the head's second target of that size and format (the technique's own).
            if (FAILED(renderer.D3D12_DrawTexturedQuadOnSurface(&renderer.FBackbuffer_RenderTargetData[0]->MotionBlurSurface,
                                                                1.0f, picture, false, QStringLiteral("Bench"), 1000, false)))
              state.SkipWithError("quad failed");
            g->CommandList_EndRecordingAndExecute(true, false, nullptr);
            g->Unlock();
          });
        });
  }
}
BENCHMARK(BM_HeadSceneAndComposition_1080p)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Memcpy_1080p_RGBA(benchmark::State& state) {
  const std::vector<uint8_t> data = Picture();
  std::vector<uint8_t> dest(kBytes);
  for (auto _ : state) {
    std::memcpy(dest.data(), data.data(), kBytes);
    // Together with ClobberMemory this makes the compiler treat the copied bytes as used, so it
    // cannot drop the repeated copies.
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  // The destination starts as zeros and the picture does not consist of zeros only, so a loop that
  // copied nothing would be caught.
  CheckWork(state, dest == data, "the copy differs from the picture");
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
// Wall-clock time, as there is no floor here to set a manual time.
BENCHMARK(BM_Memcpy_1080p_RGBA)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunRendererBenchmarks(argc, argv); }
