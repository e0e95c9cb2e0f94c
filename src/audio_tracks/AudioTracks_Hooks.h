#pragma once
// Registers the wave track and its command classes, makes the program-wide editors of the two
// wave commands and starts the thread that hands the transport's wave references to the mixer
// (main thread, at start-up, before a project is read); Remove stops and frees them.

class TCustomCommand;
class TVolumeCommandEditor;
class TWaveReferenceCommandEditor;
class TWaveTrackStreamScheduler;

void InstallAudioTracksHooks();
void RemoveAudioTracksHooks();

// The editors (nullptr before the install and after the removal).
TWaveReferenceCommandEditor* WaveReferenceCommandEditor();
TVolumeCommandEditor* VolumeCommandEditor();
TWaveTrackStreamScheduler* WaveTrackStreamScheduler();
// Opens the editor of a wave reference or volume point; false for other commands or while an
// editor is open.
bool EditWaveCommand(TCustomCommand* Command);
