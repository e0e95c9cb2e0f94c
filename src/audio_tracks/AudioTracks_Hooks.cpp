#include "audio_tracks/AudioTracks_Hooks.h"

#include "audio_tracks/WaveTrack_Commands.h"

void InstallAudioTracksHooks() { RegisterWaveCommandClasses(); }
