#pragma once
// The renderer's state as the renderer foundation reads it, with fields a test sets. Installed
// for the fake's lifetime when Install is true.

#include "render/foundation/QMT_Renderer_Hooks.h"

namespace lvtest {

struct FakeRendererState : IRendererStateHook {
  explicit FakeRendererState(bool Install = false) : FInstalled(Install) {
    if (Install) FPrevious = RendererStateHook(), SetRendererStateHook(this);
  }
  // The hook installed before (the renderer's own in renderer tests) comes back.
  ~FakeRendererState() override {
    if (FInstalled) SetRendererStateHook(FPrevious);
  }
  FakeRendererState(const FakeRendererState&) = delete;
  FakeRendererState& operator=(const FakeRendererState&) = delete;

  bool RendererInitialized() const override { return Initialized; }
  bool RendererInitializing() const override { return Initializing; }
  int64_t ActualPlayPositionMS() const override { return PositionMS; }
  int64_t RenderFrameNr() const override { return FrameNr; }
  bool D3D_DeviceIfAny() const override { return DeviceIfAny; }
  bool FullScreen() const override { return false; }
  bool MonitorIsRendered(int32_t) const override { return false; }
  uint32_t AlphaCalcMethodToD3DFormat(int32_t, bool Compressed) const override {
    return Compressed ? CompressedFormat : Format;
  }

  bool Initialized = true, Initializing = false, DeviceIfAny = false;
  int64_t PositionMS = 0, FrameNr = 0;
  uint32_t Format = 0, CompressedFormat = 0;

 private:
  bool FInstalled;
  IRendererStateHook* FPrevious = nullptr;
};

}  // namespace lvtest
