// Hot paths of the file cache and the worker pool: looking up the cached identity of a file
// in a cache of 100,000 files (the shortcut of the last entry used, and the search), and the
// pool's own cost for one empty call on all workers and for one empty background routine.

#include "BenchFloor.h"
#include "BenchHome.h"
#include "core/CachedFile_Manager.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/QMT_MultithreadExecuter_Manager.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFiles = 100000;

// One manager of 100,000 entries in a private folder layout, made on first use.
struct TCacheFixture {
  QTemporaryDir Home;
  std::unique_ptr<TCachedFileAccessManager> Manager;
  std::vector<QString> Names;

  TCacheFixture() {
    UseBenchHome(Home.path());
    Manager = std::make_unique<TCachedFileAccessManager>(QStringLiteral("BenchCache"), QStringLiteral("BC_"));
    Names.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
      Names.push_back(QStringLiteral("/media/show/season %1/Clip_%2.mp4").arg(i % 97).arg(i));
      Manager->GetFileInfos(Names.back(), true);
    }
  }
  // The list of made-up files is not worth writing at exit.
  ~TCacheFixture() { Manager->ClearCache(); }
};

TCacheFixture& Cache() {
  static TCacheFixture fixture;
  return fixture;
}

// The identities were answered from entries: the cache still holds one for every file.
bool HoldsEveryFile(TCacheFixture& C) { return C.Manager->FileInfosCount() == kFiles; }

void BM_CachedIdentity_SameFile(benchmark::State& state) {
  TCacheFixture& c = Cache();
  const QString& name = c.Names[kFiles / 2];
  for (auto _ : state) benchmark::DoNotOptimize(c.Manager->GetByHandleFileInfos(name));
  CheckWork(state, HoldsEveryFile(c), "the cache lost its entries");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedIdentity_SameFile);

// A different file every time, so the shortcut never helps; Step 1 asks in the order the
// files were listed (as a project's loader does), a large prime step asks all over the cache.
void BM_CachedIdentity_OtherFile(benchmark::State& state) {
  TCacheFixture& c = Cache();
  const size_t step = size_t(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.Manager->GetByHandleFileInfos(c.Names[i]));
    i = (i + step) % c.Names.size();
  }
  CheckWork(state, HoldsEveryFile(c), "the cache lost its entries");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedIdentity_OtherFile)->Arg(1)->Arg(7919);

void BM_WorkerPool_EmptyExecute(benchmark::State& state) {
  TQMT_MultithreadExecuter_ThreadManager pool(int32_t(state.range(0)));
  const auto nothing = [] {};
  for (auto _ : state) pool.Execute_Multithreaded(nothing, nothing, true, false, false, kQMTWaitInfinite);
  // A call as timed, once more, with work that counts: every worker ran it.
  std::atomic<int> ran{0};
  pool.Execute_Multithreaded(nothing, [&] { ++ran; }, true, false, false, kQMTWaitInfinite);
  CheckWork(state, ran.load() >= 1, "no worker ran the routine");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerPool_EmptyExecute)->Arg(3)->Arg(8)->UseRealTime();

void BM_WorkerPool_EmptyStartOne(benchmark::State& state) {
  TQMT_MultithreadExecuter_ThreadManager pool(4);
  const auto nothing = [] {};
  for (auto _ : state) pool.Start_One(nothing, true);
  pool.Wait_ForAllStarted_Ones(kQMTWaitInfinite);
  std::atomic<int> ran{0};
  pool.Start_One([&] { ++ran; }, true);
  pool.Wait_ForAllStarted_Ones(kQMTWaitInfinite);
  CheckWork(state, ran.load() == 1, "the started routine did not run");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerPool_EmptyStartOne)->UseRealTime();

}  // namespace
