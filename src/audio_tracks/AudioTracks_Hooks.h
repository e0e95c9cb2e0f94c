#pragma once
// Installs the wave track's command classes into their registry slots (main thread, at start-up,
// before a project is read).

void InstallAudioTracksHooks();
