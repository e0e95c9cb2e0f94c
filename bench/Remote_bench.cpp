// The executor against its floors: one command text run by its row into a real value set on a
// running live clock, against one keyword test per row's dot-string on the same text; a
// worker-thread call, against a push into a mutex-guarded deque, with no log and with a log
// that listens.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const QString kText = QStringLiteral(".IA_ObjectPos=5;1;2;3");

// The object device's position set of address 5, as the engine's lookup finds it.
struct TOneSet final : IInteractivityValueLookup {
  TQMT_InteractivityValueClass Set{3, 5, ivct_Object_Position};
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Kind, int32_t A) override {
    return Kind == ivct_Object_Position && A == 5 ? &Set : nullptr;
  }
};

// Every row's dot-string, the floor's keyword tests run over.
QStringList DotStrings(const TQMT_RemoteCommands_Manager& M) {
  QStringList dots;
  for (int32_t i = 0; i < M.CommandsCount(); ++i) dots << M.Command(i)->CommandBaseString();
  return dots;
}

// The executor's text run by its row, against one keyword test per row on the same text.
template <class Between = TNothingBetween>
void ExecuteAgainstKeywordFloor(benchmark::State& State, TQMT_RemoteCommands_Manager& M, const QString& Text,
                                Between&& AfterBoth = {}) {
  const QStringList dots = DotStrings(M);
  bool sink = false;
  RunAgainstFloor(
      State,
      [&] {
        if (!M.ExecuteCommand(Text, nullptr, false, false)) State.SkipWithError("not taken");
      },
      [&] {
        for (const QString& d : dots) sink ^= StartsWithKeyword(d, Text, true);
        benchmark::DoNotOptimize(sink);
      },
      std::forward<Between>(AfterBoth));
}

void BM_ExecuteCommand(benchmark::State& State) {
  // The transport gives the live clock the row's "now" comes from.
  auto transport = std::make_unique<TGlobalMediaManager>(true, false);
  GlobalMediaManager = transport.get();
  TOneSet sets;
  SetInteractivityValueLookup(&sets);
  TQMT_RemoteCommands_Manager m;
  // A request is timed from the clock's position, and one at its very start is refused: the
  // clock just made reads 0 for its first millisecond.
  TLiveClockStreamManager* clocks = transport->LiveClockStreamManager();
  TLiveClockStream* clock = clocks ? clocks->GetLiveClockStream(0) : nullptr;
  if (!clock || !WaitUntil([&] { return clock->GetPosition() > 0; }, [] { std::this_thread::yield(); })) {
    State.SkipWithError("the live clock did not start");
    SetInteractivityValueLookup(nullptr);
    GlobalMediaManager = nullptr;
    return;
  }
  int32_t queued = 0;
  ExecuteAgainstKeywordFloor(
      State, m, kText,
      [&] {
        // An active set queues each request for the next frame; no frame runs here, so the
        // queue is emptied now and then, untimed.
        if (++queued < 1000) return;
        queued = 0;
        if (sets.Set.InputQueueCount() == 0) State.SkipWithError("the set took no request");
        sets.Set.ResetInput(0);
      });
  SetInteractivityValueLookup(nullptr);
  GlobalMediaManager = nullptr;
}
BENCHMARK(BM_ExecuteCommand)->UseManualTime();

// A screen row among all 123: the executor's lead filter passes most rows over, against the
// keyword test per row's dot-string. Without a renderer the row takes the text and acts on nothing.
void BM_ExecuteScreenInfosToggle(benchmark::State& State) {
  TQMT_RemoteCommands_Manager m;
  ExecuteAgainstKeywordFloor(State, m, QStringLiteral(".SCREENINFOS_TOGGLE"));
  State.counters["rows"] = double(m.CommandsCount());
}
BENCHMARK(BM_ExecuteScreenInfosToggle)->UseManualTime();

void DropLine(const QString&, bool, const QString&, bool) {}

// Arg 1: a log listens (as in the program), so the queue's log line is built; it drops it.
void BM_WorkerThreadCall(benchmark::State& State) {
  SetLogCallback(State.range(0) ? &DropLine : nullptr);
  auto m = std::make_unique<TQMT_RemoteCommands_Manager>();
  std::mutex lock;
  std::deque<TRemoteCommandCall> floor;
  int64_t refused = 0;
  // The calls come from a thread that is not the main thread, as from a network channel.
  std::thread([&] {
    RunAgainstFloor(
        State, [&] { refused += !m->ExecuteCommand(kText, nullptr, false, true); },
        [&] {
          std::scoped_lock l(lock);
          floor.push_back({kText, false, true, TRemoteCommandChannel::Local});
        },
        [&] {
          // Keeps both queues short of the manager's bound (a fresh manager starts empty).
          if (floor.size() < 1000) return;
          floor.clear();
          m = std::make_unique<TQMT_RemoteCommands_Manager>();
        });
  }).join();
  SetLogCallback(nullptr);
  // A call the manager did not queue did no work.
  if (refused > 0) State.SkipWithError("the manager refused a call");
}
BENCHMARK(BM_WorkerThreadCall)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
