// Per-frame costs of the shared services: a program-clock reading and a log entry that goes
// to the log file.

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

void BM_GetGlobalMSecClock(benchmark::State& state) {
  CreateGlobalClock();
  for (auto _ : state) benchmark::DoNotOptimize(GetGlobalMSecClock());
}
BENCHMARK(BM_GetGlobalMSecClock);

void BM_GetGlobalMikrosecondsClock(benchmark::State& state) {
  CreateGlobalClock();
  for (auto _ : state) benchmark::DoNotOptimize(GetGlobalMikrosecondsClock());
}
BENCHMARK(BM_GetGlobalMikrosecondsClock);

void FileLogCallback(const QString& Text, bool WriteToFile, const QString& Tag, bool) {
  if (WriteToFile) WriteLogLine(Text, Tag);
}

void BM_LogEntryToFile(benchmark::State& state) {
  QTemporaryDir dir;
  LogsFolder = dir.path();
  ProgramName = QStringLiteral("bench");
  SetLogCallback(&FileLogCallback);
  SetMemoryLogLineLimit(1000);  // the log window keeps a bounded copy
  OpenLog();
  const QString text = QStringLiteral("Renderer frame done, 4 heads, 12 objects");
  for (auto _ : state) LogEntry(text, true, false, QStringLiteral("Global"));
  CloseLog();
  SetLogCallback(nullptr);
}
BENCHMARK(BM_LogEntryToFile);

}  // namespace

BENCHMARK_MAIN();
