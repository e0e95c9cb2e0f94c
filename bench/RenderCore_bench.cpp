// Texture upload of a 1920x1080 RGBA picture through the renderer (upload heap, copy, wait)
// against a plain memcpy of the same bytes: on the CPU driver the memcpy is the physical limit.

#include "render/core/QMT_D3D_Renderer.h"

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

void BM_TextureUpload_1080p_RGBA(benchmark::State& state) {
  TQMT_D3D_Renderer renderer(nullptr);
  if (FAILED(renderer.D3D12_Device_Create(TQMT_D3D12_VkDeviceOptions{}))) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const std::vector<uint8_t> data = Picture();
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  for (auto _ : state) {
    D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(kWidth, kHeight, 28);
    const HRESULT hr = renderer.D3D12_CreateOrUpdate_Texture_WaitFor(
        QStringLiteral("Bench"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
        D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, data.data(), kBytes, kPitch);
    if (FAILED(hr)) {
      state.SkipWithError("upload failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  tex.Release();
}
BENCHMARK(BM_TextureUpload_1080p_RGBA)->Unit(benchmark::kMillisecond)->UseRealTime();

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
