// The shared samplers of descriptor slots: one VkSampler per distinct description.
#include "render/core/QMT_D3D_Renderer_Samplers.h"

#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// The reduction group is a two-bit field, not separate flags. kFilterMaximum has both bits set and
// equals the mask, so a filter must be masked and then compared: 0x95 & 0x180 gives 0x80, a
// comparison filter.
constexpr uint32_t kFilterAnisotropic = 0x40, kFilterReductionMask = 0x180, kFilterComparison = 0x80,
                   kFilterMinimum = 0x100, kFilterMaximum = 0x180;
// VK_LOD_CLAMP_NONE: the whole chain.
constexpr float kLodNone = 1000.0f;

// Floats enter the key as whole steps, so nearly equal values share one sampler and keys compare
// exactly. FromSteps turns them back when the sampler is created.
int32_t Steps(float Value) { return int32_t(std::lround(double(Value) / double(TQMT_D3D12_SamplerCache::kLodStep))); }
float FromSteps(int32_t Steps) { return float(Steps) * TQMT_D3D12_SamplerCache::kLodStep; }

// Transparent black, opaque black, opaque white.
constexpr float kFixedBorders[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
// Parallel to kFixedBorders: one index selects both the colour and its Vulkan kind, so the order
// must match.
constexpr VkBorderColor kFixedBorderKinds[3] = {VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK,
                                                VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE};

// The nearest fixed border colour by squared distance.
int NearestBorder(const float C[4]) {
  int best = 0;
  float bestDistance = INFINITY;
  for (int i = 0; i < 3; ++i) {
    float d = 0;
    for (int k = 0; k < 4; ++k) d += (C[k] - kFixedBorders[i][k]) * (C[k] - kFixedBorders[i][k]);
    // The strict comparison gives ties to the earlier entry. (0, 0, 0, 0.5) is 0.25 from both
    // blacks and becomes transparent black.
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

}  // namespace

// Shift picks the filter bit: 2 for magnification, 4 for minification. With 0x14 both bits are
// set, so both are linear, while bit 0, the mip bit, is clear.
VkFilter QMT_VkFilterOf(uint32_t D3DFilter, int Shift) {
  return ((D3DFilter >> Shift) & 1) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

// The default covers mode 1 and unknown values. Mode 5 needs a device feature that is not checked
// here; CreateInfo replaces that mode when the feature is absent.
VkSamplerAddressMode QMT_VkAddressOf(uint32_t D3DAddressMode) {
  switch (D3DAddressMode) {
    case 2:
      return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case 3:
      return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case 4:
      return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case 5:
      return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    default:
      return VK_SAMPLER_ADDRESS_MODE_REPEAT;
  }
}

TQMT_D3D12_SamplerCache::TQMT_D3D12_SamplerCache(VkDevice Device, VkPhysicalDevice PhysicalDevice, size_t Capacity,
                                                 TQMT_D3D12_SamplerFeatures Features)
    : FDevice(Device), FCapacity(Capacity) {
  // Without a physical device nothing can be queried, so Features is ignored and the members keep
  // their initial values.
  if (!PhysicalDevice) return;
  FFeatures = Features;
  VkPhysicalDeviceFeatures features{};
  vkGetPhysicalDeviceFeatures(PhysicalDevice, &features);
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(PhysicalDevice, &props);
  // The device enables anisotropy whenever it is offered.
  FAnisotropy = features.samplerAnisotropy == VK_TRUE;
  FMaxAnisotropy = std::max(1.0f, props.limits.maxSamplerAnisotropy);
  // D3D12's own bias range ends at 15.99, and the device limit may be lower.
  FMaxLodBias = std::min(15.99f, props.limits.maxSamplerLodBias);
  if (FFeatures.CustomBorderColors) {
    // Every sampler of the cache may have its own colour.
    VkPhysicalDeviceCustomBorderColorPropertiesEXT border{};
    border.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_PROPERTIES_EXT;
    VkPhysicalDeviceProperties2 p2{};
    p2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    p2.pNext = &border;
    vkGetPhysicalDeviceProperties2(PhysicalDevice, &p2);
    // Custom colours are used only if the device allows as many such samplers as the cache can
    // hold, so filling the cache cannot exceed that limit.
    FFeatures.CustomBorderColors = border.maxCustomBorderColorSamplers >= FCapacity;
  }
}

// The cache owns its samplers. The device must still exist at this point, and Vulkan requires that
// no pending work uses them.
TQMT_D3D12_SamplerCache::~TQMT_D3D12_SamplerCache() {
  if (!FDevice) return;
  for (auto& [key, sampler] : FSamplers)
    if (sampler) vkDestroySampler(FDevice, sampler, nullptr);
}

// Reduces a description to what affects the sampler on this device, so descriptions with the same
// effect share one. CreateInfo reads the entries by position, so any change of their order must be
// made in both methods.
TQMT_D3D12_SamplerCache::TKey TQMT_D3D12_SamplerCache::KeyOf(const D3D12_SAMPLER_DESC& D) const {
  const bool aniso = (D.Filter & kFilterAnisotropic) && FAnisotropy;
  const bool compare = (D.Filter & kFilterReductionMask) == kFilterComparison;
  // NaN has to be caught before clamping, because std::clamp would pass it on to the rounding.
  const float bias = std::isfinite(D.MipLODBias) ? std::clamp(D.MipLODBias, -FMaxLodBias, FMaxLodBias) : 0.0f;
  const float minLod = std::isnan(D.MinLOD) ? 0.0f : std::clamp(D.MinLOD, 0.0f, kLodNone);
  // The lower bound is minLod, since Vulkan requires maxLod >= minLod. MinLOD 4 with MaxLOD 2
  // gives 4 for both.
  const float maxLod = std::isnan(D.MaxLOD) ? kLodNone : std::clamp(D.MaxLOD, minLod, kLodNone);
  float border[4];
  for (int k = 0; k < 4; ++k) border[k] = std::isnan(D.BorderColor[k]) ? 0.0f : std::clamp(D.BorderColor[k], 0.0f, 1.0f);
  const int nearest = NearestBorder(border);
  VkBorderColor kind = kFixedBorderKinds[nearest];
  std::array<int32_t, 4> colour{};
  if (FFeatures.CustomBorderColors) {
    // In 1/1024 steps (finer than any 8- or 10-bit texel); a fixed colour keeps its own kind.
    bool fixed = true;
    for (int k = 0; k < 4; ++k) {
      // 0.5 becomes 512 and 1.0 becomes 1024. If all four channels match the nearest fixed colour,
      // the colour entries go back to zero and the key needs no custom border.
      colour[k] = int32_t(std::lround(border[k] * 1024.0f));
      fixed = fixed && colour[k] == int32_t(kFixedBorders[nearest][k] * 1024.0f);
    }
    if (fixed) colour = {};
    else kind = VK_BORDER_COLOR_FLOAT_CUSTOM_EXT;
  }
  // Without the reduction feature the min/max groups filter as the plain ones.
  const uint32_t filter = FFeatures.MinMax || compare ? D.Filter & 0x1FF : D.Filter & 0x7F;
  // A 0 in the anisotropy or comparison entry means off, so MaxAnisotropy and ComparisonFunc do
  // not split keys when the filter ignores them. Address modes are forced into 1 to 5, which turns
  // 0 into 1.
  return {int32_t(filter),
          int32_t(std::clamp<uint32_t>(D.AddressU, 1, 5)),
          int32_t(std::clamp<uint32_t>(D.AddressV, 1, 5)),
          int32_t(std::clamp<uint32_t>(D.AddressW, 1, 5)),
          Steps(bias),
          aniso ? int32_t(std::clamp<float>(float(D.MaxAnisotropy), 1.0f, FMaxAnisotropy)) : 0,
          compare ? int32_t(std::clamp<uint32_t>(D.ComparisonFunc, 1, 8)) : 0,
          int32_t(kind),
          Steps(minLod),
          Steps(maxLod),
          colour[0],
          colour[1],
          colour[2],
          colour[3]};
}

// Everything is derived from the key rather than from Desc, so equal keys give identical samplers.
// The result may point into Chain, which must stay alive and in place until vkCreateSampler has
// run.
VkSamplerCreateInfo TQMT_D3D12_SamplerCache::CreateInfo(const D3D12_SAMPLER_DESC& Desc,
                                                        TQMT_D3D12_SamplerChain& Chain) const {
  const TKey k = KeyOf(Desc);
  const uint32_t filter = uint32_t(k[0]);
  VkSamplerCreateInfo sci{};
  sci.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  const bool aniso = k[5] > 0;
  sci.magFilter = aniso ? VK_FILTER_LINEAR : QMT_VkFilterOf(filter, 2);
  sci.minFilter = aniso ? VK_FILTER_LINEAR : QMT_VkFilterOf(filter, 4);
  sci.mipmapMode = aniso || (filter & 1) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  // A device without mirror-once mirrors on (alike within one mirrored copy).
  auto address = [this](int32_t Mode) {
    return Mode == 5 && !FFeatures.MirrorClampToEdge ? VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT
                                                     : QMT_VkAddressOf(uint32_t(Mode));
  };
  sci.addressModeU = address(k[1]);
  sci.addressModeV = address(k[2]);
  sci.addressModeW = address(k[3]);
  sci.mipLodBias = FromSteps(k[4]);
  sci.anisotropyEnable = aniso ? VK_TRUE : VK_FALSE;
  sci.maxAnisotropy = aniso ? float(k[5]) : 1.0f;
  sci.compareEnable = k[6] > 0 ? VK_TRUE : VK_FALSE;
  // Both APIs list the comparisons in the same order, but D3D12 starts at 1 and Vulkan at 0: 4,
  // less or equal, becomes 3.
  sci.compareOp = k[6] > 0 ? VkCompareOp(k[6] - 1) : VK_COMPARE_OP_NEVER;
  sci.borderColor = VkBorderColor(k[7]);
  sci.minLod = FromSteps(k[8]);
  sci.maxLod = FromSteps(k[9]);
  // Points at the tail of the pNext chain, so the reduction block attaches to sci directly or
  // behind the border block.
  const void** next = &sci.pNext;
  if (sci.borderColor == VK_BORDER_COLOR_FLOAT_CUSTOM_EXT) {
    Chain.Border = {};
    Chain.Border.sType = VK_STRUCTURE_TYPE_SAMPLER_CUSTOM_BORDER_COLOR_CREATE_INFO_EXT;
    for (int c = 0; c < 4; ++c) Chain.Border.customBorderColor.float32[c] = float(k[10 + c]) / 1024.0f;
    // An undefined format does not tie the sampler to one image format, but Vulkan allows it only
    // with the customBorderColorWithoutFormat feature.
    Chain.Border.format = VK_FORMAT_UNDEFINED;
    *next = &Chain.Border;
    next = &Chain.Border.pNext;
  }
  // Minimum and maximum get this far only on devices with the reduction feature, because KeyOf
  // strips those bits otherwise: 0x115 becomes 0x15.
  const uint32_t reduction = filter & kFilterReductionMask;
  if (reduction == kFilterMinimum || reduction == kFilterMaximum) {
    Chain.Reduction = {};
    Chain.Reduction.sType = VK_STRUCTURE_TYPE_SAMPLER_REDUCTION_MODE_CREATE_INFO;
    Chain.Reduction.reductionMode =
        reduction == kFilterMinimum ? VK_SAMPLER_REDUCTION_MODE_MIN : VK_SAMPLER_REDUCTION_MODE_MAX;
    *next = &Chain.Reduction;
  }
  return sci;
}

// Returns the shared sampler for a description, or a null handle if there is no device, the cache
// is full or creation fails. Callers must not destroy it.
VkSampler TQMT_D3D12_SamplerCache::Get(const D3D12_SAMPLER_DESC& Desc) {
  if (!FDevice) return VK_NULL_HANDLE;
  const TKey key = KeyOf(Desc);
  // Held across lookup, creation and insertion, so two threads cannot create the same sampler
  // twice.
  std::scoped_lock lock(FLock);
  if (auto it = FSamplers.find(key); it != FSamplers.end()) return it->second;
  // Checked after the lookup, so a full cache still serves the descriptions it knows. The message
  // is logged once.
  if (FSamplers.size() >= FCapacity) {
    if (!FFullLogged)
      RendererLog(QStringLiteral("CreateSampler error: all %1 samplers in use, further sampler settings "
                                 "keep the sampler they had")
                      .arg(FCapacity));
    FFullLogged = true;
    return VK_NULL_HANDLE;
  }
  TQMT_D3D12_SamplerChain chain;
  const VkSamplerCreateInfo sci = CreateInfo(Desc, chain);
  VkSampler s = VK_NULL_HANDLE;
  if (DXCheckResult(vkCreateSampler(FDevice, &sci, nullptr, &s), false, false,
                    QStringLiteral("CreateSampler.vkCreateSampler")) != VK_SUCCESS)
    return VK_NULL_HANDLE;
  // Only successful samplers are stored, so a failed description is tried again on the next call.
  FSamplers.emplace(key, s);
  return s;
}

size_t TQMT_D3D12_SamplerCache::Count() {
  // Other threads may be inserting through Get, so even reading the size needs the lock.
  std::scoped_lock lock(FLock);
  return FSamplers.size();
}
