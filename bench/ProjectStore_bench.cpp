// The command store in bulk: inserting 100,000 commands (as a project is read: updates
// suspended inside one exclusive access) and the one UpdateLists that files them into their
// lists, gives them GUIDs and rebuilds the derived lists. Into one list (the worst case) and
// spread over 300 addresses. Then commands created one by one, next to that bulk filing. The
// program main is Project_bench.cpp's.

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

class TStoreBenchCommand;
class TStoreBenchCommandClassInfo : public TCommandClassInfoOf<TStoreBenchCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 951; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TStoreBenchCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TStoreBenchCommandClassInfo info(QStringLiteral("TStoreBenchCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

constexpr int64_t Step = 10'000'000;  // one second

// Inserts Count commands as a project is read (updates suspended inside one exclusive
// access) and files them with the one UpdateLists at its end.
std::unique_ptr<TCommandListmanager> BulkFilled(int32_t Count, int32_t Addresses, uint64_t Seed) {
  auto store = std::make_unique<TCommandListmanager>(nullptr);
  std::mt19937_64 rng(Seed);
  std::uniform_int_distribution<int64_t> start(0, int64_t(Count) * Step);
  {
    const TStoreAccess access(store.get(), true);
    store->SetUpdateCommands_Mode(false);
    for (int32_t i = 0; i < Count; ++i) {
      TStoreBenchCommand* c = TCustomCommand::CreateCommand<TStoreBenchCommand>(store.get());
      c->SetAddress(i % Addresses);
      c->SetStartZeit(start(rng));
      c->SetDauer(Step / 4);
    }
    store->SetUpdateCommands_Mode(true);
  }  // leaving it: the one UpdateLists
  return store;
}

void BM_StoreInsertAndUpdateLists(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const int32_t addresses = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    auto store = BulkFilled(count, addresses, 11);
    state.PauseTiming();
    const int32_t filed = store->CommandsCount();
    const int32_t nextGuid = store->NextFreeCommandGUID();
    store.reset();
    if (filed != count || nextGuid != count + 1) {
      // No ResumeTiming after an error: the library refuses it.
      state.SkipWithError(
          ("store not filled: " + std::to_string(filed) + " commands, next GUID " + std::to_string(nextGuid))
              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StoreInsertAndUpdateLists)
    ->Args({100000, 1})
    ->Args({100000, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Commands created one by one with updates running, each edit its own store access (as the
// timeline's mouse makes them): each lands in its sorted place at once. Next to the bulk
// insert of the same count into one list (the floor of the same filing), with its growth over
// the count.
void BM_StoreCreateOneByOne(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::unique_ptr<TCommandListmanager> store;
  std::unique_ptr<TCommandListmanager> floorStore;
  int32_t filed = 0, floorFiled = 0, nextGuid = 0;
  RunAgainstFloor(
      state,
      [&] {
        store = std::make_unique<TCommandListmanager>(nullptr);
        std::mt19937_64 rng(13);
        std::uniform_int_distribution<int64_t> start(0, int64_t(count) * Step);
        for (int32_t i = 0; i < count; ++i) {
          TStoreBenchCommand* c = TCustomCommand::CreateCommand<TStoreBenchCommand>(store.get());
          c->SetStartZeit(start(rng));
          c->SetDauer(Step / 4);
        }
      },
      [&] { floorStore = BulkFilled(count, 1, 13); },
      [&] {
        filed = store->CommandsCount();
        nextGuid = store->NextFreeCommandGUID();
        floorFiled = floorStore->CommandsCount();
        store.reset();
        floorStore.reset();
      });
  if (filed != count || floorFiled != count || nextGuid != count + 1)
    state.SkipWithError(("store not filled: " + std::to_string(filed) + " commands one by one, " +
                         std::to_string(floorFiled) + " in bulk, next GUID " + std::to_string(nextGuid))
                            .c_str());
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}
BENCHMARK(BM_StoreCreateOneByOne)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace
