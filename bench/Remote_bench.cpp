// The executor against its floors: one command text offered to every row, against one keyword
// test per row's dot-string on the same text; a worker-thread call, against a push into a
// mutex-guarded deque, with no log and with a log that listens.

#include "BenchFloor.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const QString kText = QStringLiteral(".IA_ObjectPos=5;1;2;3");

void BM_ExecuteCommand(benchmark::State& State) {
  TQMT_RemoteCommands_Manager m;
  QStringList dots;
  for (int32_t i = 0; i < m.CommandsCount(); ++i) dots << m.Command(i)->CommandBaseString();
  bool sink = false;
  RunAgainstFloor(
      State, [&] { benchmark::DoNotOptimize(m.ExecuteCommand(kText, nullptr, false, false)); },
      [&] {
        for (const QString& d : dots) sink ^= StartsWithKeyword(d, kText, true);
        benchmark::DoNotOptimize(sink);
      });
}
BENCHMARK(BM_ExecuteCommand)->UseManualTime();

void DropLine(const QString&, bool, const QString&, bool) {}

// Arg 1: a log listens (as in the program), so the queue's log line is built; it drops it.
void BM_WorkerThreadCall(benchmark::State& State) {
  SetLogCallback(State.range(0) ? &DropLine : nullptr);
  auto m = std::make_unique<TQMT_RemoteCommands_Manager>();
  std::mutex lock;
  std::deque<TRemoteCommandCall> floor;
  // The calls come from a thread that is not the main thread, as from a network channel.
  std::thread([&] {
    RunAgainstFloor(
        State, [&] { benchmark::DoNotOptimize(m->ExecuteCommand(kText, nullptr, false, true)); },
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
}
BENCHMARK(BM_WorkerThreadCall)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
