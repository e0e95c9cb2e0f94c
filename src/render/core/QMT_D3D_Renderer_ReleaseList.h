#pragma once
// The renderer's deferred release list.

#include "core/Global_SyncThreadAccessManager.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

class TQMT_D3D_Renderer;

// The deferred release list: replaced GPU objects wait here until the GPU has passed their frame.
class TQMT_D3D_Renderer_InterfacesToReleaseList {
 public:
  explicit TQMT_D3D_Renderer_InterfacesToReleaseList(TQMT_D3D_Renderer* Renderer) : FRenderer(Renderer) {}
  ~TQMT_D3D_Renderer_InterfacesToReleaseList() { ReleaseAllAndClear(); }
  // Takes over the caller's reference (nullptr is ignored).
  void AddInterfaceToRelease(TQMT_D3D12_VkObject* Object);
  void ReleaseToCurrentFrameNr();
  void ReleaseAllAndClear();
  // True when the list is (or becomes) empty within TimeOut ms.
  bool WaitForEmpty(uint32_t TimeOut) { return FIsEmpty_Event.WaitFor(TimeOut); }
  int32_t Count();

 private:
  struct TEntry {
    TQMT_D3D12_VkObject* Object;
    uint64_t FrameNr;
  };
  // Empty when it did not raise, else the exception's message.
  static QString ReleaseOne(TQMT_D3D_Renderer* Renderer, TQMT_D3D12_VkObject* Object);
  void SetEmptyIfEmpty();
  TQMT_D3D_Renderer* const FRenderer;
  std::mutex FLock;
  std::vector<TEntry> FList;
  TSyncEvent FIsEmpty_Event{true, true};
};
