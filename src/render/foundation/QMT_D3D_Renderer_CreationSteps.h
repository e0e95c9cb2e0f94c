#pragma once
// The steps that make GPU objects (a buffer, an image, its memory, a shader module, a pipeline),
// and what owns their handles while a creation is under way. Each creation makes its owning
// record first and puts every handle into it as it is made, so a failure anywhere is "drop the
// record and return".

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace qmt_creation_detail {
inline std::atomic<int32_t> g_FailAt{-1};  // steps still to pass before the one that fails
inline std::atomic<int32_t> g_Taken{0};
}  // namespace qmt_creation_detail

// For tests of the failure paths: the step Count steps from now (0: the next) fails as an
// out-of-memory device would; -1 fails none (the program never sets one). Returns the steps
// taken since the previous call, so a test can count the steps of one creation first.
inline int32_t QMT_FailCreationStepAt(int32_t Count) {
  qmt_creation_detail::g_FailAt.store(Count);
  return qmt_creation_detail::g_Taken.exchange(0);
}

// One creation step: what Call returns, or the injected failure without making the call.
template <class TCall>
VkResult QMT_CreationStep(TCall&& Call) {
  qmt_creation_detail::g_Taken.fetch_add(1);
  int32_t left = qmt_creation_detail::g_FailAt.load();
  while (left >= 0 && !qmt_creation_detail::g_FailAt.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  return std::forward<TCall>(Call)();
}

// The shader modules of one pipeline, destroyed with the list (once the pipeline is made, or
// on any way out before).
class TQMT_VkShaderModules {
 public:
  explicit TQMT_VkShaderModules(VkDevice Device) : FDevice(Device) {}
  TQMT_VkShaderModules(const TQMT_VkShaderModules&) = delete;
  TQMT_VkShaderModules& operator=(const TQMT_VkShaderModules&) = delete;
  TQMT_VkShaderModules(TQMT_VkShaderModules&& o) noexcept
      : FDevice(o.FDevice), FModules(std::exchange(o.FModules, {})) {}
  TQMT_VkShaderModules& operator=(TQMT_VkShaderModules&& o) noexcept {
    std::swap(FDevice, o.FDevice);
    std::swap(FModules, o.FModules);
    return *this;
  }
  ~TQMT_VkShaderModules() {
    for (VkShaderModule m : FModules) vkDestroyShaderModule(FDevice, m, nullptr);
  }

  // A module of Words (SPIR-V); VK_NULL_HANDLE, with Result telling why, when none was made.
  VkShaderModule Add(const uint32_t* Words, size_t Bytes, VkResult& Result) {
    VkShaderModuleCreateInfo mci{};
    mci.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    mci.codeSize = Bytes;
    mci.pCode = Words;
    FModules.reserve(FModules.size() + 1);  // the handle has its place before it exists
    VkShaderModule m = VK_NULL_HANDLE;
    Result = QMT_CreationStep([&] { return vkCreateShaderModule(FDevice, &mci, nullptr, &m); });
    if (Result != VK_SUCCESS || !m) return VK_NULL_HANDLE;
    FModules.push_back(m);
    return m;
  }
  size_t size() const { return FModules.size(); }

 private:
  VkDevice FDevice;
  std::vector<VkShaderModule> FModules;
};
