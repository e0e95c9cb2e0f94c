/*
 * Keeps one slot for each service that higher subsystems install, and gives the foundation access
 * to them. The state and message-box hooks are handed out as they are, so callers test for
 * nullptr, while colour conversion and halt bring their own fallback.
 */
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "platform/HookSlot.h"

#include <atomic>
#include <cstdlib>

namespace {
THookSlot<IRendererStateHook> g_StateHook{"RendererStateHook"};
THookSlot<TRendererMessageBoxHook> g_MessageBoxHook{"RendererMessageBoxHook"};
THookSlot<TColorToRGBValueHook> g_ColorHook{"ColorToRGBValueHook"};
THookSlot<TRendererHaltHook> g_HaltHook{"RendererHaltHook"};
}  // namespace

void SetRendererStateHook(IRendererStateHook* Hook) { g_StateHook.Set(Hook); }
IRendererStateHook* RendererStateHook() { return g_StateHook.Installed(); }

void SetRendererMessageBoxHook(TRendererMessageBoxHook Hook) { g_MessageBoxHook.Set(Hook); }
TRendererMessageBoxHook RendererMessageBoxHook() { return g_MessageBoxHook.Installed(); }

void SetColorToRGBValueHook(TColorToRGBValueHook Hook) { g_ColorHook.Set(Hook); }
uint32_t ColorToRGBValue(uint32_t Color) {
  // Read once into a local, so the test and the call use the same pointer.
  const TColorToRGBValueHook hook = g_ColorHook.Installed();
  return hook ? hook(Color) : Color;
}

void SetRendererHaltHook(TRendererHaltHook Hook) { g_HaltHook.Set(Hook); }
void RendererHalt(int32_t ExitCode) {
  if (const TRendererHaltHook hook = g_HaltHook.Installed()) {
    hook(ExitCode);
    // If the hook returns, so does this function.
    return;
  }
  // Ends at once, without running static destructors or atexit handlers.
  std::_Exit(ExitCode);
}
