#pragma once
// What the audio engine installs for the folders below it: the sample conversions of the
// mixer (the project's sample-based positions), from the mixer while one exists.

void InstallAudioHooks();
void RemoveAudioHooks();

class TWaveMixer;
class TGlobalMediaManager;
// The idle release keeps the sound engines while this holds: the mixer is not stopped and
// stable, the transport loads or saves a project or has a delayed start pending, or the
// visual output is full screen.
bool AudioOutputBusy(const TWaveMixer& Mixer, const TGlobalMediaManager* Transport);
