#pragma once
// What the audio engine installs for the folders below it: the sample conversions of the
// mixer (the project's sample-based positions), from the mixer while one exists.

void InstallAudioHooks();
void RemoveAudioHooks();
