#pragma once
// The main window folder's services: message pumping, the main-loop host, the transport's and
// the UI foundation's view of the main window, all going to Main.

class TFormMehrspurEditor;

void InstallMainWindowHooks(TFormMehrspurEditor* Main);
void RemoveMainWindowHooks();
// The editing modes, the command popups, the undo manager's environment and the Y-fine
// rotation step, answered by Main.
void InstallMainWindowEditingHooks(TFormMehrspurEditor* Main);
void RemoveMainWindowEditingHooks();
// The theme manager's menu and repaint calls (part of the two above).
void InstallMainWindowThemeHook();
void RemoveMainWindowThemeHook();

#include <cstdint>

// The master volume (0..65535) and mute switch of the system's speaker line. Until the audio
// mixer installs one, reads give 0 and unmuted and writes do nothing.
struct ISystemMasterVolume {
  virtual ~ISystemMasterVolume() = default;
  virtual uint32_t Volume() { return 0; }
  virtual bool Mute() { return false; }
  virtual void SetVolume(uint32_t /*Value*/) {}
  virtual void SetMute(bool /*Value*/) {}
};
void SetSystemMasterVolumeHook(ISystemMasterVolume* Hook);
ISystemMasterVolume& SystemMasterVolume();

class QString;

// The visual output as the main window's screen actions reach it. Until the visual engine and
// its output window install one there is no output: nothing is enabled and the calls do nothing.
struct IMainWindowOutput {
  virtual ~IMainWindowOutput() = default;
  virtual bool OutputEnabled() { return false; }
  // The output window's black (blend-out) screen.
  virtual void ToggleBlendOutScreen() {}
  // The renderer's information overlay.
  virtual bool InfoMode() { return false; }
  virtual void SetInfoMode(bool /*Value*/) {}
  // The renderer initialises again; Reason goes to its log.
  virtual void ForceReInitialize(const QString& /*Reason*/) {}
};
void SetMainWindowOutputHook(IMainWindowOutput* Hook);
IMainWindowOutput& MainWindowOutput();

// Opens the audio/video export dialog (false while it is open). Until the export installs one,
// the Project menu's "Export to audio-/video file..." stays disabled.
using TExportAudioVideoFileHook = bool (*)();
void SetExportAudioVideoFileHook(TExportAudioVideoFileHook Hook);

// Opens the older audio/video export dialog (false while it is open); until the export installs
// one, "Export to audio-/video file [Legacy]..." stays disabled.
void SetExportProjectAsAVIHook(TExportAudioVideoFileHook Hook);
// The export's "Copy project..." dialog for the open project; nullptr: the entry stays disabled.
class TMehrSpurProjekt;
using TExportCopyProjectHook = bool (*)(TMehrSpurProjekt* Projekt);
void SetExportCopyProjectHook(TExportCopyProjectHook Hook);

// The wave export over the area (an empty one becomes the whole project and is handed back).
// Until the wave tracks install one, "WAVE export..." stays disabled.
using TExportWavetracksHook = bool (*)(int64_t& AreaStart, int64_t& AreaEnd, int64_t ProjectLength);
void SetExportWavetracksHook(TExportWavetracksHook Hook);

// Frees the network I/O adapters' manager in its step of the ordered shutdown. Until the remote
// folder installs one the step does nothing.
using TMainWindowShutdownHook = void (*)();
void SetLANAdapterManagerReleaseHook(TMainWindowShutdownHook Hook);
// The step "Releasing remote commands manager"; until the remote folder installs one it does nothing.
void SetRemoteCommandsManagerReleaseHook(TMainWindowShutdownHook Hook);
// The step "Shutdown ORV NET server" and, when the shutdown throws, the server's socket reset.
void SetLANServerShutdownHooks(TMainWindowShutdownHook ShutDown, TMainWindowShutdownHook SocketReset);
// The step "Shutdown ORV NET client".
void SetLANClientShutdownHook(TMainWindowShutdownHook ShutDown);

// Any thread: queues a picture (by its key) for reloading in the main loop; nothing without a
// main window.
void AddImageToUpdateInMainThread(const QString& Key);
