// The play-time searches of a command list: the command due at a position and the first
// command visible from a position, on lists of 1,000 to 100,000 commands; random positions
// (every query bisects, next to std::upper_bound over the same starts) and a play position that
// moves on (the cache answers).

#include "BenchRunner.h"

#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

class TBenchCommand;
class TBenchCommandClassInfo : public TCommandClassInfoOf<TBenchCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 950; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TBenchCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TBenchCommandClassInfo info(QStringLiteral("TBenchCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

constexpr int64_t Step = 10'000'000;  // one command per second of show

struct TBenchList {
  std::unique_ptr<TCommandListmanager> Store;
  TCommandList* List = nullptr;
  int64_t End = 0;
};

// One store per size, filled in bulk (updates suspended, one sort at the end).
TCommandList* ListOfSize(int32_t Count, int64_t& End) {
  static std::map<int32_t, TBenchList> lists;
  TBenchList& b = lists[Count];
  if (b.List == nullptr) {
    b.Store = std::make_unique<TCommandListmanager>(nullptr);
    std::mt19937_64 rng(Count);
    std::uniform_int_distribution<int64_t> jitter(0, Step / 2);
    {
      const TStoreAccess access(b.Store.get(), true);
      b.Store->SetUpdateCommands_Mode(false);
      for (int32_t i = 0; i < Count; ++i) {
        TBenchCommand* c = TCustomCommand::CreateCommand<TBenchCommand>(b.Store.get());
        c->SetAddress(0);
        c->SetStartZeit(int64_t(i) * Step + jitter(rng));
        c->SetDauer(Step / 4);
      }
      b.Store->SetUpdateCommands_Mode(true);
    }
    b.Store->UpdateLists(true, true);
    b.List = b.Store->GetCommandList(TBenchCommand::StaticClass(), 0, false);
    b.End = int64_t(Count) * Step;
  }
  End = b.End;
  return b.List;
}

std::vector<int64_t> RandomPositions(int64_t End) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> pos(-Step, End + Step);
  std::vector<int64_t> v(4096);
  for (int64_t& p : v) p = pos(rng);
  return v;
}

// The starts (or the ends) of a list's commands, in list order.
std::vector<int64_t> Positions(const TCommandList* l, int64_t (TCustomCommand::*Of)() const) {
  std::vector<int64_t> v(size_t(l->CommandCount()));
  for (int32_t i = 0; i < l->CommandCount(); ++i) v[size_t(i)] = (l->GetCommand(i)->*Of)();
  return v;
}

// One batch of random positions per iteration, next to std::upper_bound over a plain array of
// the same starts (the floor of any search by position). Before, every answer is checked against
// Expected's from plain arrays of the starts and ends: a search that is fast and wrong errors.
template <class Search, class TExpected>
void RunSearchAgainstUpperBound(benchmark::State& state, Search&& search, TExpected&& Expected) {
  int64_t end = 0;
  TCommandList* l = ListOfSize(static_cast<int32_t>(state.range(0)), end);
  const std::vector<int64_t> positions = RandomPositions(end);
  const std::vector<int64_t> starts = Positions(l, &TCustomCommand::MinPosition);
  const std::vector<int64_t> ends = Positions(l, &TCustomCommand::MaxPosition);
  int64_t wrong = 0;
  for (const int64_t p : positions)
    if (search(l, p) != Expected(starts, ends, p)) ++wrong;
  state.counters["wrong_answers"] = double(wrong);
  if (wrong > 0) state.SkipWithError("the search's answers differ from the plain arrays'");
  RunAgainstFloor(
      state,
      [&] {
        for (const int64_t p : positions) benchmark::DoNotOptimize(search(l, p));
      },
      [&] {
        for (const int64_t p : positions)
          benchmark::DoNotOptimize(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin() - 1);
      });
  state.SetItemsProcessed(state.iterations() * int64_t(positions.size()));
  state.SetComplexityN(state.range(0));
}

void BM_IndexOfLastCommandInPosition_Random(benchmark::State& state) {
  RunSearchAgainstUpperBound(
      state, [](TCommandList* l, int64_t p) { return l->IndexOfLastCommandInPosition(p); },
      [](const std::vector<int64_t>& Starts, const std::vector<int64_t>&, int64_t p) {
        return int32_t(std::upper_bound(Starts.begin(), Starts.end(), p) - Starts.begin() - 1);
      });
}
BENCHMARK(BM_IndexOfLastCommandInPosition_Random)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oLogN)
    ->UseManualTime();

void BM_IndexOfLastCommandInPosition_Playing(benchmark::State& state) {
  int64_t end = 0;
  TCommandList* l = ListOfSize(static_cast<int32_t>(state.range(0)), end);
  int64_t pos = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l->IndexOfLastCommandInPosition(pos));
    pos += 166'667;  // one 60 Hz frame
    if (pos > end) pos = 0;
  }
  // The frames played (up to 100,000 of them) each found the command std::upper_bound finds.
  const std::vector<int64_t> starts = Positions(l, &TCustomCommand::MinPosition);
  bool right = !starts.empty();
  pos = 0;
  for (int64_t k = 0; right && k < std::min<int64_t>(state.iterations(), 100'000); ++k) {
    right = l->IndexOfLastCommandInPosition(pos) == int32_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
    pos += 166'667;
    if (pos > end) pos = 0;
  }
  CheckWork(state, right, "a played frame found another command than std::upper_bound");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexOfLastCommandInPosition_Playing)->Arg(100000);

void BM_IndexOfFirstCommandBehindPosition_Random(benchmark::State& state) {
  RunSearchAgainstUpperBound(
      state, [](TCommandList* l, int64_t p) { return l->IndexOfFirstCommandBehindPosition(p, -1); },
      [](const std::vector<int64_t>&, const std::vector<int64_t>& Ends, int64_t p) {
        // The first not ending before p; the last when all do.
        const auto i = std::lower_bound(Ends.begin(), Ends.end(), p) - Ends.begin();
        return int32_t(std::min<ptrdiff_t>(i, ptrdiff_t(Ends.size()) - 1));
      });
}
BENCHMARK(BM_IndexOfFirstCommandBehindPosition_Random)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oLogN)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // The store's set-up creates the program's folders: in a private HOME, not the user's.
  QTemporaryDir home;
  setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);
  setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit().constData(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  CreateGlobalSyncThreadAccessManager();
  // Measured as in the running program: the store files its commands when an exclusive
  // access is left only once start-up has ended.
  return RunBenchmarks(
      argc, argv,
      [] {
        ProgramNotRunning = false;
        return true;
      },
      // As at the close: the documents left at exit are only freed.
      [] { ProgramNotRunning = true; });
}
