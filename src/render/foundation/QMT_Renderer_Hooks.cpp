#include "render/foundation/QMT_Renderer_Hooks.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<IRendererStateHook*> g_StateHook{nullptr};
std::atomic<TRendererMessageBoxHook> g_MessageBoxHook{nullptr};
std::atomic<TColorToRGBValueHook> g_ColorHook{nullptr};
std::atomic<TRendererHaltHook> g_HaltHook{nullptr};
}  // namespace

void SetRendererStateHook(IRendererStateHook* Hook) { g_StateHook.store(Hook); }
IRendererStateHook* RendererStateHook() { return g_StateHook.load(); }

void SetRendererMessageBoxHook(TRendererMessageBoxHook Hook) { g_MessageBoxHook.store(Hook); }
TRendererMessageBoxHook RendererMessageBoxHook() { return g_MessageBoxHook.load(); }

void SetColorToRGBValueHook(TColorToRGBValueHook Hook) { g_ColorHook.store(Hook); }
uint32_t ColorToRGBValue(uint32_t Color) {
  const TColorToRGBValueHook hook = g_ColorHook.load();
  return hook ? hook(Color) : Color;
}

void SetRendererHaltHook(TRendererHaltHook Hook) { g_HaltHook.store(Hook); }
void RendererHalt(int32_t ExitCode) {
  if (const TRendererHaltHook hook = g_HaltHook.load()) {
    hook(ExitCode);
    return;
  }
  std::_Exit(ExitCode);
}
