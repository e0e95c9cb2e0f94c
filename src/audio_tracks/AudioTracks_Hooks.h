#pragma once
// Registers the wave track and its command classes (the mixer's own thread finds their readers)
// and makes the program-wide editors of the two wave commands (main thread, at start-up, before a
// project is read); Remove frees them.

#include "playback/GlobalMedia_Manager_Types.h"

class TCustomCommand;
class TVolumeCommandEditor;
class TWaveReferenceCommandEditor;

void InstallAudioTracksHooks();
void RemoveAudioTracksHooks();

// The editors (nullptr before the install and after the removal).
TWaveReferenceCommandEditor* WaveReferenceCommandEditor();
TVolumeCommandEditor* VolumeCommandEditor();
// Opens the editor of a wave reference or volume point; false for other commands or while an
// editor is open.
bool EditWaveCommand(TCustomCommand* Command);

// The media player window's "Sync.": while its button is down, starting a recording in the wave
// editor starts that player and stopping it stops the player. Main thread. The media player
// window installs it; nullptr (the default) means the button is up.
struct IMediaPlayerSyncHook {
  virtual ~IMediaPlayerSyncHook() = default;
  virtual bool SyncOn() const = 0;
  virtual TMediaStatus PlayerStatus() const = 0;
  virtual void StartPlayer() = 0;
  virtual void StopPlayer() = 0;
};
void SetMediaPlayerSyncHook(IMediaPlayerSyncHook* Hook);
// The installed hook while its button is down, else nullptr.
IMediaPlayerSyncHook* MediaPlayerSyncWhenOn();
