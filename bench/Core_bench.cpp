// Per-frame costs of the shared services: a program-clock reading and a log entry that goes
// to the log file, next to one write() of the same bytes.

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"

#include "BenchFloor.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

void BM_GetGlobalMSecClock(benchmark::State& state) {
  CreateGlobalClock();
  const int64_t before = GetGlobalMSecClock();
  for (auto _ : state) benchmark::DoNotOptimize(GetGlobalMSecClock());
  CheckWork(state, GetGlobalMSecClock() >= before && before >= 0, "the clock went back");
}
BENCHMARK(BM_GetGlobalMSecClock);

void BM_GetGlobalMikrosecondsClock(benchmark::State& state) {
  CreateGlobalClock();
  const int64_t before = GetGlobalMikrosecondsClock();
  for (auto _ : state) benchmark::DoNotOptimize(GetGlobalMikrosecondsClock());
  CheckWork(state, GetGlobalMikrosecondsClock() > before, "the microsecond clock stood still");
}
BENCHMARK(BM_GetGlobalMikrosecondsClock);

void FileLogCallback(const QString& Text, bool WriteToFile, const QString& Tag, bool) {
  if (WriteToFile) WriteLogLine(Text, Tag);
}

// The log is opened once per process (as in the program): one folder and one log for every run
// of the benchmark.
struct TBenchLog {
  QTemporaryDir Dir;
  TBenchLog() {
    LogsFolder = Dir.path();
    ProgramName = QStringLiteral("bench");
    SetLogCallback(&FileLogCallback);
    SetMemoryLogLineLimit(1000);  // the log window keeps a bounded copy
    OpenLog();
  }
};

// Next to one write() of a line of the same length (UTF-16, as the log file holds it) to a file
// of its own in the same folder.
void BM_LogEntryToFile(benchmark::State& state) {
  static TBenchLog log;
  const QString text = QStringLiteral("Renderer frame done, 4 heads, 12 objects");
  const QString sample = QStringLiteral("12:34:56 #1234567: [Global]: ") + text + QStringLiteral("\r\n");
  const QByteArray bytes(reinterpret_cast<const char*>(sample.utf16()), sample.size() * 2);
  const QByteArray floorName = QFile::encodeName(log.Dir.path() + QStringLiteral("/floor.txt"));
  const int fd = ::open(floorName.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0 || !QFile::exists(LogFileName())) {
    state.SkipWithError("no log or floor file");
    if (fd >= 0) ::close(fd);
    return;
  }
  const qint64 before = QFileInfo(LogFileName()).size();
  RunAgainstFloor(
      state, [&] { LogEntry(text, true, false, QStringLiteral("Global")); },
      [&] { benchmark::DoNotOptimize(::write(fd, bytes.constData(), size_t(bytes.size()))); });
  ::close(fd);
  // Each entry must have reached the file, or the figure says nothing.
  if (QFileInfo(LogFileName()).size() - before < qint64(state.iterations()) * bytes.size() / 2)
    state.SkipWithError("the log file did not grow");
}
BENCHMARK(BM_LogEntryToFile)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
