// The interactivity limits of 300 object devices with nothing changed since the last frame,
// against the fade calculation of the same nine datasets per address alone.

#include "BenchFloor.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "visual/Custom_Device.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Gives 300 addresses two settings commands each and asks for their limits at 6 s, over and over
// at the same position. CalcInteractivityLimits gets its state from the caller and reaches the
// store and the values through global hooks, so the bench hangs its own objects into those hooks
// and takes them out before it returns. The floor runs the fade calculation for the same addresses
// and kinds into plain float vectors.
constexpr int32_t kAddresses = 300;
constexpr int64_t kSec = 10'000'000;

// BenchStore takes no argument that could carry the store, so the bench leaves it here for the
// length of its run.
TCommandListmanager* gStore = nullptr;
TCommandListmanager* BenchStore() { return gStore; }

// Owns one value object per address and kind, sized like the default value of that kind, and lends
// out raw pointers to them.
class TBenchValues final : public IInteractivityValueLookup {
 public:
  TBenchValues() {
    for (int32_t a = 0; a < kAddresses; ++a)
      for (int32_t k = 0; k < 9; ++k)
        FValues[size_t(a)][size_t(k)] = std::make_unique<TQMT_InteractivityValueClass>(
            DefaultInteractivityValue(k)->NumValues(), a, TQMT_InteractivityValueClassType(k));
  }
  // There is no range check: Address must lie in 0 to 299 and Kind in 0 to 8.
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Kind, int32_t Address) override {
    return FValues[size_t(Address)][size_t(Kind)].get();
  }

 private:
  std::array<std::array<std::unique_ptr<TQMT_InteractivityValueClass>, 9>, kAddresses> FValues;
};

void CalcInteractivityLimits300(benchmark::State& State) {
  CreateGlobalSyncThreadAccessManager();
  TCommandListmanager store(nullptr, nullptr);
  gStore = &store;
  SetVisualDevicesCommandStore(&BenchStore);
  TBenchValues values;
  SetInteractivityValueLookup(&values);
  {
    const TStoreAccess access(&store, true);
    for (int32_t a = 0; a < kAddresses; ++a)
      for (int64_t s : {kSec, 5 * kSec}) {
        auto* c = TCustomCommand::CreateCommand<TLumaVISOInteractivitySettingsCommand>(&store);
        c->SetAddress(a);
        c->SetStartZeit(s);
        c->SetDauer(2 * kSec);
        // This limit becomes 1.5 in the command at 1 s and 5.5 in the one at 5 s.
        c->GetDataSet(0)->SetLimit_Max(0, 0.5f + float(s / kSec));
        c->GetDataSet(8)->SetLimit_Max(17, 3.0f);
      }
  }
  store.UpdateLists(false, false);

  // What one address carries from frame to frame. The calculation takes the members by reference,
  // so each address needs its own set; a shared one would hand it the state of the address before.
  struct TMemory {
    const TCustomCommand* LoadObject = nullptr;
    const TCustomCommand* Command = nullptr;
    bool Within = false;
    int32_t Tag = 0;
  };
  std::vector<TMemory> memory(kAddresses);
  const int64_t position = 6 * kSec;  // inside the second command's fade
  std::vector<TCommandList*> lists(kAddresses);
  std::vector<std::array<std::vector<float>, 9>> floorValues(kAddresses);
  for (int32_t a = 0; a < kAddresses; ++a) {
    lists[size_t(a)] = store.GetCommandList(TLumaVISOInteractivitySettingsCommand::StaticClass(), a, false);
    for (int32_t k = 0; k < 9; ++k)
      floorValues[size_t(a)][size_t(k)].assign(size_t(DefaultInteractivityValue(k)->Num_AValues()), 0.0f);
  }
  {
    // One access spans the first frame and the whole run, so taking it is in neither side's time.
    const TStoreAccess access(&store, false);
    // The first frame publishes; the measured ones find nothing changed.
    for (int32_t a = 0; a < kAddresses; ++a) {
      TMemory& m = memory[size_t(a)];
      TLumaVISOInteractivitySettingsCommand::CalcInteractivityLimits(a, position, nullptr, m.LoadObject, m.Command,
                                                                     m.Within, m.Tag);
    }
    RunAgainstFloor(
        State,
        [&] {
          for (int32_t a = 0; a < kAddresses; ++a) {
            TMemory& m = memory[size_t(a)];
            TLumaVISOInteractivitySettingsCommand::CalcInteractivityLimits(a, position, nullptr, m.LoadObject, m.Command,
                                                                           m.Within, m.Tag);
          }
        },
        [&] {
          for (int32_t a = 0; a < kAddresses; ++a)
            for (int32_t k = 0; k < 9; ++k) {
              TInteractivityKindScope kind(k);
              TQMT_InteractivityValueClass* def = DefaultInteractivityValue(k);
              std::vector<float>& v = floorValues[size_t(a)][size_t(k)];
              bool changed = false;
              // The vector was made as long as the kind's default value, so one count fits both
              // the output and the defaults.
              CalcSubTrackFadeValueAt(lists[size_t(a)], position, v.data(), def->AValue0(), int32_t(v.size()), 0,
                                      &changed);
              // Nothing reads the floor's values, so without this the compiler could drop the
              // work.
              benchmark::DoNotOptimize(v.data());
            }
        });
  }
  // One address stands for the rest, since all were given the same pair of commands.
  if (memory[0].Command == nullptr) State.SkipWithError("no command in force");
  // The hooks point at locals of this function, so they are cleared before those are destroyed.
  SetInteractivityValueLookup(nullptr);
  SetVisualDevicesCommandStore(nullptr);
  gStore = nullptr;
}
BENCHMARK(CalcInteractivityLimits300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
