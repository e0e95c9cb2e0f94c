/*
 * Connects the wave mixer and the sound engine manager to the layers below through three hooks:
 * sample conversion, creation of the audio output, and the notice that a media data object is
 * going. The hook objects are file-level statics, so the installed pointers stay valid until
 * RemoveAudioHooks clears them. The factory also ties the engine manager to its mixer and to the
 * transport by two callbacks.
 */
#include "audio/Audio_Hooks.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Hooks.h"

namespace {

// Looks the mixer up on each call and falls back to the base class conversions while there is
// none.
class TAudioMixerHook final : public IAudioMixerHook {
 public:
  int64_t SampleToPosition(int64_t Samples, int32_t Rate) override {
    if (TWaveMixer* m = GlobalWaveMixer()) return m->SampleToPosition(Samples, Rate);
    return IAudioMixerHook::SampleToPosition(Samples, Rate);
  }
  int32_t SampleRate() override {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->Settings().SampleRate : IAudioMixerHook::SampleRate();
  }
};
TAudioMixerHook gAudioMixerHook;

}  // namespace

bool AudioOutputBusy(const TWaveMixer& Mixer, const TGlobalMediaManager* Transport) {
  if (!Mixer.StatusStoppedAndStable()) return true;
  // Without a transport the mixer's state alone decides.
  if (!Transport) return false;
  // A show about to start (or loading) must not wait for the engines to come back.
  if (Transport->IsBusyLoadingOrSaving() || Transport->NextStartPlaybackTime() != 0) return true;
  const IGMM_LumaVISOManager* visual = Transport->LumaVISOManager();
  return visual && visual->FullScreen();
}

namespace {

class TAudioOutputFactory final : public IGMM_AudioOutputFactory {
 public:
  IGMM_AudioEngineManager* CreateAudioEngineManager() override { return new TXAudio2Manager(); }
  IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager* M) override {
    // A manager of another type gives nullptr: the mixer is still created, but no callbacks are
    // set.
    auto* manager = dynamic_cast<TXAudio2Manager*>(M);
    auto* mixer = new TWaveMixer(manager);
    if (manager) {
      // The query keeps the mixer's plain pointer, so it must not be called after the mixer is
      // gone.
      manager->SetOutputBusyQuery([mixer] { return AudioOutputBusy(*mixer, GlobalMediaManager.load()); });
      // Requested from FAudio's thread, carried out here on the main thread's idle step.
      manager->SetOnCriticalError([](const QString& Text) {
        if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->StopAndReleaseAudioFromAnyThread(Text);
      });
    }
    return mixer;
  }
};
TAudioOutputFactory gAudioOutputFactory;

void ForgetInReaders(TQMT_StreamingMediaDataObject* Data) {
  if (TQMT_AudioStreamReaderManager* m = GlobalAudioStreamReaderManager()) m->ForgetDataObject(Data);
}

}  // namespace

void InstallAudioHooks() {
  SetAudioMixerHook(&gAudioMixerHook);
  SetGMMAudioOutputFactory(&gAudioOutputFactory);
  SetStreamingMediaDataObjectGoingHook(&ForgetInReaders);
}
void RemoveAudioHooks() {
  // Cleared in the reverse order of InstallAudioHooks.
  SetStreamingMediaDataObjectGoingHook(nullptr);
  SetGMMAudioOutputFactory(nullptr);
  SetAudioMixerHook(nullptr);
}
