#include "audio_tracks/AudioTracks_Hooks.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/WaveTrack_Streams.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Hooks.h"

#include "audio_tracks/WaveCommand_Editors.h"
#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"

#include <memory>

namespace {
std::unique_ptr<TWaveReferenceCommandEditor> g_WaveReferenceEditor;
std::unique_ptr<TVolumeCommandEditor> g_VolumeEditor;
std::unique_ptr<TWaveTrackStreamScheduler> g_Scheduler;

// The transport's store and the one mixer, held under the playback lock for a whole pass (the
// transport swaps its project only under the exclusive lock).
TWaveTrackStreamScheduler::TSource ProgramSource() {
  TWaveTrackStreamScheduler::TSource s;
  s.Enter = [] { return TGlobalMediaManager::EnterCriticalSection_Playback(false, 100); };
  s.Leave = [] { TGlobalMediaManager::LeaveCriticalSection_Playback(false); };
  s.Store = [] { return TransportHook().CommandListManager(); };
  s.Readers = []() -> TQMT_AudioStreamReaderManager* {
    TWaveMixer* m = GlobalWaveMixer();
    return m != nullptr ? m->AudioStreamReaderManager() : nullptr;
  };
  s.MixPosition = []() -> int64_t {
    TWaveMixer* m = GlobalWaveMixer();
    return m != nullptr ? m->MixPosition() : 0;
  };
  return s;
}
}  // namespace

void InstallAudioTracksHooks() {
  RegisterWaveTrackClasses();
  if (!g_WaveReferenceEditor) g_WaveReferenceEditor = std::make_unique<TWaveReferenceCommandEditor>();
  if (!g_VolumeEditor) g_VolumeEditor = std::make_unique<TVolumeCommandEditor>();
  if (!g_Scheduler) g_Scheduler = std::make_unique<TWaveTrackStreamScheduler>(ProgramSource());
}

void RemoveAudioTracksHooks() {
  g_Scheduler.reset();
  g_WaveReferenceEditor.reset();
  g_VolumeEditor.reset();
}

TWaveReferenceCommandEditor* WaveReferenceCommandEditor() { return g_WaveReferenceEditor.get(); }
TVolumeCommandEditor* VolumeCommandEditor() { return g_VolumeEditor.get(); }

TWaveTrackStreamScheduler* WaveTrackStreamScheduler() { return g_Scheduler.get(); }

bool EditWaveCommand(TCustomCommand* Command) {
  if (dynamic_cast<TWaveReferenceCommand*>(Command) != nullptr && g_WaveReferenceEditor)
    return g_WaveReferenceEditor->Execute(Command);
  if (dynamic_cast<TWaveVolumeCommand*>(Command) != nullptr && g_VolumeEditor) return g_VolumeEditor->Execute(Command);
  return false;
}
