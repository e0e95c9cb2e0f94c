#pragma once
// The control track's settings, shared by the control manager and the transport that keeps
// them with the global settings.

struct TControlManagerSettings {
  bool Enabled = true;
  bool operator==(const TControlManagerSettings&) const = default;
};
