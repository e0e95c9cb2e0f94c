/*
 * Keeps one program-wide slot for each service the command model calls, and pairs each setter with
 * a getter on the same slot. Callers fetch the hook through the getter each time, so replacing it
 * takes effect with their next call. The code also holds the table of class identities and the
 * default methods that need more than a fixed answer: the sample conversion, and the loading and
 * saving queries passed on to ProjectTransportHook.
 */
#include "project/CommandList_Manager_Hooks.h"
#include "platform/HookSlot.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace {

THookSlot<ITimelineHook> gTimeline{"TimelineHook"};
THookSlot<ISpurControlHook> gSpurControl{"SpurControlHook"};
THookSlot<ITransportHook> gTransport{"TransportHook"};
THookSlot<IAudioMixerHook> gAudioMixer{"AudioMixerHook"};
THookSlot<IVisualEngineHook> gVisualEngine{"VisualEngineHook"};
THookSlot<IMainWindowHook> gMainWindow{"MainWindowHook"};
THookSlot<ILANGroupHook> gLANGroup{"LANGroupHook"};

}  // namespace

const TNamedClassIdentity* NamedClassIdentity(const QString& Name) {
  if (Name.isEmpty()) return nullptr;
  static std::mutex lock;
  // Never freed: identities are compared by address for the whole run.
  static auto* names = new QHash<QString, TNamedClassIdentity*>();
  // Search and insertion share one lock. Otherwise two threads asking for the same new name could
  // each create an identity, and comparing by address would fail.
  std::scoped_lock guard(lock);
  auto it = names->find(Name);
  if (it != names->end()) return it.value();
  auto* id = new TNamedClassIdentity(Name);
  names->insert(Name, id);
  return id;
}

// At a rate of 44100, 22050 samples give 5000000, half a second in 100 ns units. A Rate of 0 or
// less falls back to SampleRate(), which an installed mixer may override; if that is not positive
// either, the result is 0 instead of a division by zero.
int64_t IAudioMixerHook::SampleToPosition(int64_t Samples, int32_t Rate) {
  const int32_t r = Rate > 0 ? Rate : SampleRate();
  if (r <= 0) return 0;
  // Widened, and held at the ends of the range: a damaged file may give any count.
  const __int128 position = __int128(Samples) * 10000000 / r;
  return int64_t(std::clamp<__int128>(position, std::numeric_limits<int64_t>::min(),
                                      std::numeric_limits<int64_t>::max()));
}

bool ITransportHook::IsProjectLoading() { return ProjectTransportHook().IsProjectLoading(); }
bool ITransportHook::IsMacroLoading() { return ProjectTransportHook().IsMacroLoading(); }
bool ITransportHook::IsSaving() { return ProjectTransportHook().IsSaving(); }

void SetTimelineHook(ITimelineHook* Hook) { gTimeline.Set(Hook); }
ITimelineHook& TimelineHook() { return gTimeline.Get(); }
void SetSpurControlHook(ISpurControlHook* Hook) { gSpurControl.Set(Hook); }
ISpurControlHook& SpurControlHook() { return gSpurControl.Get(); }
void SetTransportHook(ITransportHook* Hook) { gTransport.Set(Hook); }
ITransportHook& TransportHook() { return gTransport.Get(); }
void SetAudioMixerHook(IAudioMixerHook* Hook) { gAudioMixer.Set(Hook); }
IAudioMixerHook& AudioMixerHook() { return gAudioMixer.Get(); }
void SetVisualEngineHook(IVisualEngineHook* Hook) { gVisualEngine.Set(Hook); }
IVisualEngineHook& VisualEngineHook() { return gVisualEngine.Get(); }
void SetMainWindowHook(IMainWindowHook* Hook) { gMainWindow.Set(Hook); }
IMainWindowHook& MainWindowHook() { return gMainWindow.Get(); }
void SetLANGroupHook(ILANGroupHook* Hook) { gLANGroup.Set(Hook); }
ILANGroupHook& LANGroupHook() { return gLANGroup.Get(); }
