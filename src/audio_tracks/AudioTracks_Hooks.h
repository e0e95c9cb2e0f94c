#pragma once
// Registers the wave track and its command classes (main thread, at start-up,
// before a project is read).

void InstallAudioTracksHooks();
