#pragma once
// The program's remote-commands host: the run state from the core, the control track over the
// transport's one control manager; the position, continue and jump rows keep the interface's
// transport actions. No loop mode and no freeze screen yet (the transport has no loop, and the
// visual engine does not exist).

#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_ControlTrack.h"

#include <optional>

class TControlManager;

class TRemoteCommandsHost final : public IRemoteCommandsHost {
 public:
  bool StartupOrShutdownActive() override;
  // nullptr without a transport or when its control manager is not the timeline's.
  IRemoteControlTrack* ControlTrack() override;

 private:
  TControlManager* FFor = nullptr;
  std::optional<TRemoteControlTrack> FTrack;
};
