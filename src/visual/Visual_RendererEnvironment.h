#pragma once
// What the renderer's initialisation and idle step ask of the program, answered by the visual
// engine (output on, recovery state) and the transport (pause during an initialisation, project
// loading, stop). The wiring file installs it.

#include "render/core/QMT_D3D_Renderer_Hooks.h"

// Main thread. The LAN-group slave state and the presentation lock keep the renderer's defaults
// (no slave, not locked) until the LAN group and the timeline answer them.
class TVisualRendererEnvironment final : public IQMT_RendererEnvironment {
 public:
  bool PauseTransport() override;
  bool RestoreTransport(bool WasPlaying) override;
  // The engine's settings have the output on; false without an engine.
  bool OutputEnabled() override;
  int32_t OutputRecoveryState() override;
  bool IsProjectLoading() override;
  // Any thread: the LAN-group client is enabled, and identified by its server.
  bool IsLANGroupSlave() override;
  bool PresentationLocked() override;
  void StopTransport() override;
};

TVisualRendererEnvironment& VisualRendererEnvironment();
