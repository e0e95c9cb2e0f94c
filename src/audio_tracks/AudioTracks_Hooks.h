#pragma once
// Registers the wave track and its command classes (the mixer's own thread finds their readers)
// and makes the program-wide editors of the two wave commands (main thread, at start-up, before a
// project is read); Remove frees them.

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
