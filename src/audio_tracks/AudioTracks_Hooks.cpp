#include "audio_tracks/AudioTracks_Hooks.h"

#include "audio_tracks/WaveSpurControl.h"

void InstallAudioTracksHooks() { RegisterWaveTrackClasses(); }
