/*
 * Takes the renderer's Rendering lock in the constructor and hands that ownership on by moves, so
 * that one successful enter is matched by one leave in Release.
 */
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include "render/core/QMT_D3D_Renderer.h"

#include <utility>

TRenderingLock::TRenderingLock(TQMT_D3D_Renderer* Renderer, uint32_t TimeOut)
    : FRenderer(Renderer), FNoRenderer(Renderer == nullptr) {
  FHeld = FRenderer && FRenderer->EnterCriticalSection_Rendering(TimeOut);
}

TRenderingLock::TRenderingLock(TRenderingLock&& Other) noexcept
    : FRenderer(std::exchange(Other.FRenderer, nullptr)),
      FHeld(std::exchange(Other.FHeld, false)),
      FNoRenderer(std::exchange(Other.FNoRenderer, false)) {}

TRenderingLock& TRenderingLock::operator=(TRenderingLock&& Other) noexcept {
  if (this != &Other) {
    // The lock held so far is given back first; overwriting FHeld would otherwise leave it taken
    // for good.
    Release();
    FRenderer = std::exchange(Other.FRenderer, nullptr);
    FHeld = std::exchange(Other.FHeld, false);
    FNoRenderer = std::exchange(Other.FNoRenderer, false);
  }
  return *this;
}

void TRenderingLock::Release() {
  if (FHeld) FRenderer->LeaveCriticalSection_Rendering();
  FHeld = false;
  FNoRenderer = false;
}
