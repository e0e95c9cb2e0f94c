// Texture upload of a 1920x1080 RGBA picture through the renderer (upload heap, copy, wait)
// next to a bare staging-buffer copy on the same device, and a plain memcpy of the same bytes.

#include "render/core/QMT_D3D_Renderer.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080, kPitch = kWidth * 4, kBytes = kPitch * kHeight;

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(kBytes);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 2654435761u >> 24);
  return p;
}

int32_t MemoryType(const VkPhysicalDeviceMemoryProperties& Props, uint32_t Bits, VkMemoryPropertyFlags Want) {
  for (uint32_t i = 0; i < Props.memoryTypeCount; ++i)
    if ((Bits & (1u << i)) && (Props.memoryTypes[i].propertyFlags & Want) == Want) return int32_t(i);
  return -1;
}

// The floor on this device: the picture copied into a persistently mapped staging buffer, one
// vkCmdCopyBufferToImage into an optimal-tiling image between two layout barriers, submit, wait.
class TBareUpload {
 public:
  explicit TBareUpload(const TQMT_D3D12_VkDevice& D) : FDev(D.Device) {
    vkGetDeviceQueue(FDev, D.QueueFamilyIndex, 0, &FQueue);
    VkBufferCreateInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bi.size = kBytes;
    bi.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkImageCreateInfo ii{};
    ii.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    ii.imageType = VK_IMAGE_TYPE_2D;
    ii.format = VK_FORMAT_R8G8B8A8_UNORM;
    ii.extent = {kWidth, kHeight, 1};
    ii.mipLevels = ii.arrayLayers = 1;
    ii.samples = VK_SAMPLE_COUNT_1_BIT;
    ii.tiling = VK_IMAGE_TILING_OPTIMAL;
    ii.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (vkCreateBuffer(FDev, &bi, nullptr, &FBuffer) != VK_SUCCESS ||
        vkCreateImage(FDev, &ii, nullptr, &FImage) != VK_SUCCESS)
      return;
    VkMemoryRequirements br, ir;
    vkGetBufferMemoryRequirements(FDev, FBuffer, &br);
    vkGetImageMemoryRequirements(FDev, FImage, &ir);
    const int32_t bt = MemoryType(D.MemoryProperties, br.memoryTypeBits,
                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    const int32_t it = MemoryType(D.MemoryProperties, ir.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (bt < 0 || it < 0) return;
    VkMemoryAllocateInfo ba{};
    ba.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    ba.allocationSize = br.size;
    ba.memoryTypeIndex = uint32_t(bt);
    VkMemoryAllocateInfo ia{};
    ia.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    ia.allocationSize = ir.size;
    ia.memoryTypeIndex = uint32_t(it);
    if (vkAllocateMemory(FDev, &ba, nullptr, &FBufferMemory) != VK_SUCCESS ||
        vkAllocateMemory(FDev, &ia, nullptr, &FImageMemory) != VK_SUCCESS ||
        vkBindBufferMemory(FDev, FBuffer, FBufferMemory, 0) != VK_SUCCESS ||
        vkBindImageMemory(FDev, FImage, FImageMemory, 0) != VK_SUCCESS ||
        vkMapMemory(FDev, FBufferMemory, 0, VK_WHOLE_SIZE, 0, &FMapped) != VK_SUCCESS)
      return;
    VkCommandPoolCreateInfo pi{};
    pi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pi.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pi.queueFamilyIndex = D.QueueFamilyIndex;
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
  ~TBareUpload() {
    if (FFence) vkDestroyFence(FDev, FFence, nullptr);
    if (FPool) vkDestroyCommandPool(FDev, FPool, nullptr);
    if (FImage) vkDestroyImage(FDev, FImage, nullptr);
    if (FBuffer) vkDestroyBuffer(FDev, FBuffer, nullptr);
    if (FImageMemory) vkFreeMemory(FDev, FImageMemory, nullptr);
    if (FBufferMemory) vkFreeMemory(FDev, FBufferMemory, nullptr);
  }
  explicit operator bool() const { return FReady; }

  bool Upload(const uint8_t* Data) {
    std::memcpy(FMapped, Data, kBytes);
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(FCmd, &bi);
    VkImageMemoryBarrier b{};
    b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = FImage;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(FCmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &b);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {kWidth, kHeight, 1};
    vkCmdCopyBufferToImage(FCmd, FBuffer, FImage, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    b.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    vkCmdPipelineBarrier(FCmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &b);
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

 private:
  VkDevice FDev;
  VkQueue FQueue = VK_NULL_HANDLE;
  VkBuffer FBuffer = VK_NULL_HANDLE;
  VkImage FImage = VK_NULL_HANDLE;
  VkDeviceMemory FBufferMemory = VK_NULL_HANDLE, FImageMemory = VK_NULL_HANDLE;
  void* FMapped = nullptr;
  VkCommandPool FPool = VK_NULL_HANDLE;
  VkCommandBuffer FCmd = VK_NULL_HANDLE;
  VkFence FFence = VK_NULL_HANDLE;
  bool FReady = false;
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
    TBareUpload bare(*renderer.FD3D12_Device);
    if (!bare) {
      state.SkipWithError("no staging set-up");
      return;
    }
    RunAgainstFloor(
        state,
        [&] {
          D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(kWidth, kHeight, 28);
          const HRESULT hr = renderer.D3D12_CreateOrUpdate_Texture_WaitFor(
              QStringLiteral("Bench"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
              D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, data.data(), kBytes, kPitch);
          if (FAILED(hr)) state.SkipWithError("upload failed");
        },
        [&] {
          if (!bare.Upload(data.data())) state.SkipWithError("bare upload failed");
        });
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  tex.Release();
}
BENCHMARK(BM_TextureUpload_1080p_RGBA)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Memcpy_1080p_RGBA(benchmark::State& state) {
  const std::vector<uint8_t> data = Picture();
  std::vector<uint8_t> dest(kBytes);
  for (auto _ : state) {
    std::memcpy(dest.data(), data.data(), kBytes);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy_1080p_RGBA)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
