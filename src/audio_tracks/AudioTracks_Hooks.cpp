/*
 * Holds the two wave command editors and the slot for the media player's sync hook.
 * EditWaveCommand picks the editor by the command's dynamic type, so a null command matches
 * neither cast and gives false, as does an editor that is not installed.
 */
#include "audio_tracks/AudioTracks_Hooks.h"

#include "audio_tracks/WaveCommand_Editors.h"
#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "platform/HookSlot.h"

#include <memory>

namespace {
std::unique_ptr<TWaveReferenceCommandEditor> g_WaveReferenceEditor;
std::unique_ptr<TVolumeCommandEditor> g_VolumeEditor;
THookSlot<IMediaPlayerSyncHook> g_MediaPlayerSync{"MediaPlayerSync"};
}  // namespace

void InstallAudioTracksHooks() {
  RegisterWaveTrackClasses();
  // A repeated install keeps the existing editors, so pointers already handed out stay valid; only
  // the class registration runs again.
  if (!g_WaveReferenceEditor) g_WaveReferenceEditor = std::make_unique<TWaveReferenceCommandEditor>();
  if (!g_VolumeEditor) g_VolumeEditor = std::make_unique<TVolumeCommandEditor>();
}

void RemoveAudioTracksHooks() {
  g_WaveReferenceEditor.reset();
  g_VolumeEditor.reset();
}

TWaveReferenceCommandEditor* WaveReferenceCommandEditor() { return g_WaveReferenceEditor.get(); }
TVolumeCommandEditor* VolumeCommandEditor() { return g_VolumeEditor.get(); }

bool EditWaveCommand(TCustomCommand* Command) {
  if (dynamic_cast<TWaveReferenceCommand*>(Command) != nullptr && g_WaveReferenceEditor)
    return g_WaveReferenceEditor->Execute(Command);
  if (dynamic_cast<TWaveVolumeCommand*>(Command) != nullptr && g_VolumeEditor) return g_VolumeEditor->Execute(Command);
  return false;
}

void SetMediaPlayerSyncHook(IMediaPlayerSyncHook* Hook) { g_MediaPlayerSync.Set(Hook); }

IMediaPlayerSyncHook* MediaPlayerSyncWhenOn() {
  // The slot is read once, so the button test and the returned pointer concern the same hook.
  IMediaPlayerSyncHook* h = g_MediaPlayerSync.Installed();
  return h != nullptr && h->SyncOn() ? h : nullptr;
}
