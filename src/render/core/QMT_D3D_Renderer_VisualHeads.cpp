/*
 * Holds the head layout that visibility questions are passed to, set and fetched through one
 * shared slot, with a single head 0 outside multi-head mode as its stand-by.
 */
#include "render/core/QMT_D3D_Renderer_VisualHeads.h"

#include "platform/HookSlot.h"

#include <algorithm>

namespace {

class TSingleHead final : public IVisualHeadLayout {
 public:
  bool MultiheadMode() override { return false; }
  int32_t HeadCount() override { return 1; }
  bool HeadIsRightEye(int32_t) override { return false; }
  bool IsAVisibleHeadInList(const std::vector<int32_t>& List) override { return IsHeadInList(0, List); }
  bool IsHeadInList(int32_t Head, const std::vector<int32_t>& List) override {
    // An empty list means no restriction: {} accepts head 0, {1, 2} does not.
    return List.empty() || std::find(List.begin(), List.end(), Head) != List.end();
  }
};
THookSlot<IVisualHeadLayout, TSingleHead> g_HeadLayout{"VisualHeadLayout"};

}  // namespace

void SetVisualHeadLayout(IVisualHeadLayout* Layout) { g_HeadLayout.Set(Layout); }
IVisualHeadLayout& VisualHeadLayout() { return g_HeadLayout.Get(); }
