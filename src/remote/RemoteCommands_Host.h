#pragma once
// The program's remote-commands host: the run state from the core, the control track over the
// transport's one control manager, the visual engine's freeze screen before jumps, the main
// window's loop play mode; the position, continue and jump rows keep the interface's transport
// actions.

#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_ControlTrack.h"

#include <optional>

class TControlManager;

class TRemoteCommandsHost final : public IRemoteCommandsHost {
 public:
  bool StartupOrShutdownActive() override;
  // nullptr without a transport or when its control manager is not the timeline's.
  IRemoteControlTrack* ControlTrack() override;
  // Freezes the output before a jump when the global freeze screen is on.
  void CheckForFreezeScreen() override;
  // The main window's fast forward and backward (the interface's 1 s step without one).
  void GlobalPosition_Next() override;
  void GlobalPosition_Prev() override;
  // The main window's play mode: looping the marked area (or the project) or normal.
  void SetLoopMode(bool Loop) override;

  // The main window's files, volumes and windows (nothing without a main window).
  bool OpenFile(const QString& FileName) override;
  bool Close_ActiveSheet() override;
  bool Close_AllSheets() override;
  void SetUpdateFilesRequested() override;
  int32_t PlaybackVolume() override;
  void ChangePlaybackVolume(int32_t Percent) override;
  void Volume_Up() override;
  void Volume_Down() override;
  void ChangeApplicationVolume(int32_t Percent) override;
  void MasterVolume_Up() override;
  void MasterVolume_Down() override;
  void ApplicationVolumeMute(int32_t Mode) override;
  void Action_ScreenOnlyUpdate() override;
  void ActivateApplication() override;

 private:
  TControlManager* FFor = nullptr;
  std::optional<TRemoteControlTrack> FTrack;
};
