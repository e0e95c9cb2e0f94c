#pragma once
// Samplers made into descriptor slots (Direct3D 12's CreateSampler). Vulkan backend: a slot holds
// a VkSampler shared through a bounded cache keyed by the whole (quantised) description; the
// cache lives as long as the device, so a recorded list never sees its samplers go.

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

// Filter (D3D12_FILTER bits: mip 0x1, mag 0x4, min 0x10, anisotropic 0x55, reduction in 0x180),
// address modes 1 wrap .. 5 mirror once, comparison 1 never .. 8 always.
struct D3D12_SAMPLER_DESC {
  uint32_t Filter = 0, AddressU = 1, AddressV = 1, AddressW = 3;
  float MipLODBias = 0;
  uint32_t MaxAnisotropy = 0, ComparisonFunc = 1;
  float BorderColor[4] = {};
  float MinLOD = 0, MaxLOD = 0;
  bool operator==(const D3D12_SAMPLER_DESC&) const = default;
};

VkFilter QMT_VkFilterOf(uint32_t D3DFilter, int Shift);
VkSamplerAddressMode QMT_VkAddressOf(uint32_t D3DAddressMode);

// What the device was made with; without a feature its nearest form is used (the nearest of
// the three fixed border colours, plain filtering, mirror on).
struct TQMT_D3D12_SamplerFeatures {
  bool CustomBorderColors = false, MinMax = false, MirrorClampToEdge = false;
};

// The structures a creation chains behind its VkSamplerCreateInfo.
struct TQMT_D3D12_SamplerChain {
  VkSamplerCustomBorderColorCreateInfoEXT Border{};
  VkSamplerReductionModeCreateInfo Reduction{};
};

class TQMT_D3D12_SamplerCache {
 public:
  // Enough for every stage of a full show; a description beyond it keeps the slot's sampler.
  static constexpr size_t kCapacity = 2048;
  // Bias and level-of-detail limits are taken in steps of 1/16 (finer is not visible), so an
  // animated bias makes at most a few hundred samplers.
  static constexpr float kLodStep = 1.0f / 16;

  TQMT_D3D12_SamplerCache(VkDevice Device, VkPhysicalDevice PhysicalDevice, size_t Capacity = kCapacity,
                          TQMT_D3D12_SamplerFeatures Features = {});
  ~TQMT_D3D12_SamplerCache();
  TQMT_D3D12_SamplerCache(const TQMT_D3D12_SamplerCache&) = delete;
  TQMT_D3D12_SamplerCache& operator=(const TQMT_D3D12_SamplerCache&) = delete;

  // The shared sampler of Desc, made on its first use; VK_NULL_HANDLE when the cache is full
  // (logged once) or the device refuses it.
  VkSampler Get(const D3D12_SAMPLER_DESC& Desc);
  size_t Count();
  VkDevice Device() const { return FDevice; }

  // What the device is asked for; an exact border colour and a min/max reduction go into Chain,
  // linked from the result's pNext.
  VkSamplerCreateInfo CreateInfo(const D3D12_SAMPLER_DESC& Desc, TQMT_D3D12_SamplerChain& Chain) const;

 private:
  // Filter, addresses U V W, bias, anisotropy, comparison, border kind, LOD range, border colour.
  using TKey = std::array<int32_t, 14>;
  TKey KeyOf(const D3D12_SAMPLER_DESC& Desc) const;

  const VkDevice FDevice;
  const size_t FCapacity;
  bool FAnisotropy = false;
  float FMaxAnisotropy = 1, FMaxLodBias = 15.99f;
  TQMT_D3D12_SamplerFeatures FFeatures;
  std::mutex FLock;
  std::map<TKey, VkSampler> FSamplers;
  bool FFullLogged = false;
};
