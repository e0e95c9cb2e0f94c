#include "audio/Audio_Hooks.h"

#include "audio/WaveMixer.h"
#include "project/CommandList_Manager_Hooks.h"

namespace {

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

void InstallAudioHooks() { SetAudioMixerHook(&gAudioMixerHook); }
void RemoveAudioHooks() { SetAudioMixerHook(nullptr); }
