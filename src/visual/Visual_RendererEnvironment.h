#pragma once
// What the renderer's initialisation and idle step ask of the program, answered by the visual
// engine (output on, recovery state) and the transport (pause during an initialisation, project
// loading, stop). The wiring file installs it.

#include "render/core/QMT_D3D_Renderer_Hooks.h"

// Main thread. Without a LAN group or a timeline the slave states and the presentation lock
// answer no.
class TVisualRendererEnvironment final : public IQMT_RendererEnvironment {
 public:
  bool PauseTransport() override;
  bool RestoreTransport(bool WasPlaying) override;
  // The engine's settings have the output on; false without an engine.
  bool OutputEnabled() override;
  int32_t OutputRecoveryState() override;
  bool IsProjectLoading() override;
  // Any thread: the LAN-group client is enabled; enabled and connected to its server.
  bool IsLANGroupSlave() override;
  bool IsLANGroupConnectedSlave() override;
  // The timeline is locked for presentation, or a LAN-group server identified this client.
  bool PresentationLocked() override;
  void StopTransport() override;
};

TVisualRendererEnvironment& VisualRendererEnvironment();
