// One frame of 300 light devices after a reset, 10,000 fade commands in all, next to its floor:
// a plain loop that finds the same commands with IndexOfLastCommandInPosition (lists fetched
// beforehand) and copies their values. The devices add the class and list lookups, the fades
// from the previous commands and their status bookkeeping.

#include "BenchFloor.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/LumaVISO_DuzevDevice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Devices = 300;
constexpr int64_t Sec = 10'000'000;

QString SlotName(int32_t ID) {
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->CommandClass_GUID() == ID) return c->ClassName();
  return QString();
}

template <int ID, int N>
class TFade;
template <int ID, int N>
class TFadeInfo : public TFadeValuesCommandClassInfoOf<TFade<ID, N>, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf<TFade<ID, N>, TCustomSubTrackFadeValuesCommandClassInfo>::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return ID; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};
template <int ID, int N>
class TFade : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TFadeInfo<ID, N> info(SlotName(ID), TCustomSubTrackFadeValuesCommand::StaticClass());
    return &info;
  }
  int32_t Num_Values() const override { return N; }
  float MinValue(int32_t) const override { return -1e7f; }
  float MaxValue(int32_t) const override { return 1e7f; }
};

TCommandListmanager* g_Store = nullptr;
TCommandListmanager* TheStore() { return g_Store; }

template <class T>
void Place(TCommandListmanager& Store, int32_t Address, int64_t Start, float Value) {
  T* c = TCustomCommand::CreateCommand<T>(&Store);
  c->SetAddress(Address);
  c->SetStartZeit(Start);
  c->SetDauer(Sec);
  for (int32_t i = 0; i < c->Num_Values(); ++i) c->SetValue(i, Value + float(i));
}

void UpdateThreeHundredLights(benchmark::State& State) {
  CreateGlobalSyncThreadAccessManager();
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadeColor, 3>::StaticClass());
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadePosition, 3>::StaticClass());
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadeRotation, 3>::StaticClass());
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadeParameters, 27>::StaticClass());
  TCommandListmanager store(nullptr, nullptr);
  store.Enter_CS_CommandListManager(true);
  // 300 addresses x 4 classes x 8 commands = 9,600, plus 400 more on the first 100 addresses.
  for (int32_t a = 0; a < Devices; ++a)
    for (int k = 0; k < (a < 100 ? 9 : 8); ++k) {
      const int64_t at = int64_t(k) * 2 * Sec;
      Place<TFade<devclass::DuzevFadeColor, 3>>(store, a, at, float(k));
      Place<TFade<devclass::DuzevFadePosition, 3>>(store, a, at, float(k));
      Place<TFade<devclass::DuzevFadeRotation, 3>>(store, a, at, float(k));
      Place<TFade<devclass::DuzevFadeParameters, 27>>(store, a, at, float(k));
    }
  store.Leave_CS_CommandListManager(true);
  g_Store = &store;
  SetVisualDevicesCommandStore(&TheStore);

  std::vector<TDevice_CustomSettings> records(Devices);
  std::vector<TDeviceFrameCounter> counters(Devices);
  std::vector<std::unique_ptr<TLumaVISO_DuzevDevice>> lights;
  for (int32_t a = 0; a < Devices; ++a)
    lights.push_back(std::make_unique<TLumaVISO_DuzevDevice>(a, &records[size_t(a)], &counters[size_t(a)]));

  std::vector<TCommandList*> lists;
  for (int32_t a = 0; a < Devices; ++a)
    for (int32_t id : {devclass::DuzevFadeColor, devclass::DuzevFadePosition, devclass::DuzevFadeRotation,
                       devclass::DuzevFadeParameters})
      lists.push_back(DeviceCommandList(&store, id, a));
  std::vector<float> copied(lists.size() * 27);

  const int64_t position = 7 * Sec + Sec / 2;  // inside the fade of the fourth commands
  store.Enter_CS_CommandListManager(false);
  RunAgainstFloor(
      State,
      [&] {
        for (auto& l : lights) {
          l->Reset_Status();
          l->Reset_Actuals(true);
          benchmark::DoNotOptimize(l->Update_Device(position));
        }
      },
      [&] {
        for (size_t i = 0; i < lists.size(); ++i) {
          auto* c = static_cast<TCustomSubTrackFadeValuesCommand*>(
              lists[i]->GetCommand(lists[i]->IndexOfLastCommandInPosition(position, -1)));
          for (int32_t v = 0; v < c->Num_Values(); ++v) copied[i * 27 + size_t(v)] = c->GetValue(v);
        }
        benchmark::DoNotOptimize(copied.data());
      });
  store.Leave_CS_CommandListManager(false);
  lights.clear();
  SetVisualDevicesCommandStore(nullptr);
  g_Store = nullptr;
  CommandClassRegistry_Init();
}
BENCHMARK(UpdateThreeHundredLights)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
