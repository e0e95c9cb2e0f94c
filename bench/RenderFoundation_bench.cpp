// Texture upload of one 1920x1080 RGBA picture through the GPU records (upload buffer with the
// device's footprint, copy to a DEFAULT texture on a copy command manager, fence wait), against a
// plain memcpy of the same bytes in the same run: on a CPU driver the copy is the physical limit
// (the bare vkCmdCopyBufferToImage floor stands in RenderCore_bench). Also the constant-buffer
// ring update of a typical matrix block against copying it into ordinary memory.

#include "render/foundation/QMT_D3D_Renderer_Buffers.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"

#include "../tests/render/foundation/VulkanTestDevice.h"
#include "BenchFloor.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t cWidth = 1920, cHeight = 1080;

std::unique_ptr<TVulkanTestDevice> g_Device;
TVulkanTestDevice* SharedDevice() {
  if (!g_Device) g_Device = TVulkanTestDevice::Create();
  return g_Device.get();
}

void BM_TextureUpload1080p(benchmark::State& state) {
  TVulkanTestDevice* vk = SharedDevice();
  if (!vk) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  ID3D12Device* dev = vk->Device();
  const D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(cWidth, cHeight, DXGI_FORMAT_R8G8B8A8_UNORM);
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp;
  uint32_t rows = 0;
  uint64_t rowSize = 0, total = 0;
  dev->GetCopyableFootprints(&desc, 0, 1, 0, &fp, &rows, &rowSize, &total);
  TQMT_ComPtr<ID3D12Resource> up =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(dev, D3D12_HEAP_TYPE_UPLOAD, total));
  TQMT_ComPtr<ID3D12Resource> tex =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestTexture(dev, cWidth, cHeight, DXGI_FORMAT_R8G8B8A8_UNORM, 0));
  TQMT_D3D12_Renderer_CommandManager m;
  if (!up || !tex ||
      m.Init(QStringLiteral("Bench"), dev, 2, D3D12_COMMAND_LIST_TYPE_COPY, nullptr, 0, 0, 0) != S_OK) {
    state.SkipWithError("set-up failed");
    return;
  }
  IQMT_Renderer_D3D12_ResourcePtr wrapper;
  CheckInit_D3D12_Resource(wrapper);
  TQMT_Renderer_D3D12_Resource* w = wrapper->AsObject();
  tex->AddRef();
  w->GPUResource = tex.get();
  w->GPUResource_Desc = desc;
  std::vector<uint8_t> picture(size_t(cWidth) * cHeight * 4, 0x5A);
  VkBufferImageCopy region{};
  region.bufferRowLength = fp.Footprint.RowPitch / 4;
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {cWidth, cHeight, 1};
  std::vector<uint8_t> copy(picture.size());
  auto upload = [&] {
    void* p = nullptr;
    up->Map(0, &p);
    for (uint32_t y = 0; y < rows; ++y)
      std::memcpy(static_cast<uint8_t*>(p) + uint64_t(y) * fp.Footprint.RowPitch,
                  picture.data() + uint64_t(y) * rowSize, rowSize);
    up->Unmap(0);
    m.Lock();
    m.CommandAllocator_Reset(true);
    m.CommandList_BeginRecording();
    m.Renderer_CommandList().ResourceBarrier(w, 0, D3D12_RESOURCE_STATE_COPY_DEST);
    vkCmdCopyBufferToImage(m.CommandList()->Buffer(), up->Buffer, tex->Image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    m.Renderer_CommandList().ResourceBarrier(w, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    m.CommandList_EndRecordingAndExecute(true);
    m.Unlock();
  };
  auto floor = [&] {
    std::memcpy(copy.data(), picture.data(), picture.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  };
  RunAgainstFloor(state, upload, floor);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
// Wall time: the copy runs on the driver's own thread.
BENCHMARK(BM_TextureUpload1080p)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ConstantBufferRingUpdate(benchmark::State& state) {
  TVulkanTestDevice* vk = SharedDevice();
  if (!vk) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  TQMT_Renderer_ConstantBuffer_GPU ring;
  if (ring.Init(QStringLiteral("Bench"), vk->Device(), 3, 192, nullptr, false) != S_OK) {
    state.SkipWithError("set-up failed");
    return;
  }
  float matrices[48] = {};
  float plain[48];
  // Floor: the same bytes copied into ordinary memory.
  RunAgainstFloor(
      state, [&] { benchmark::DoNotOptimize(ring.UpdateData(matrices, sizeof matrices, true)); },
      [&] {
        std::memcpy(plain, matrices, sizeof matrices);
        benchmark::DoNotOptimize(plain);
        benchmark::ClobberMemory();
      });
}
BENCHMARK(BM_ConstantBufferRingUpdate)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  const int result = RunBenchmarks(argc, argv);
  g_Device.reset();  // before the driver goes away at exit
  return result;
}
