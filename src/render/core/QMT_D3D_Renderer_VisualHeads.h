#pragma once
// Which heads the rendered multi-head preset has, as far as an object's visibility goes: the
// visual engine asks, the multi-head folder answers. Without an answer there is one head 0
// (no multi-head mode).

#include <cstdint>
#include <vector>

struct IVisualHeadLayout {
  virtual ~IVisualHeadLayout() = default;
  virtual bool MultiheadMode() = 0;
  virtual int32_t HeadCount() = 0;
  virtual bool HeadIsRightEye(int32_t Head) = 0;
  // Some head of the rendered preset is in List.
  virtual bool IsAVisibleHeadInList(const std::vector<int32_t>& List) = 0;
  virtual bool IsHeadInList(int32_t Head, const std::vector<int32_t>& List) = 0;
};
void SetVisualHeadLayout(IVisualHeadLayout* Layout);
IVisualHeadLayout& VisualHeadLayout();
