// The project copy's block copy of one 256 MiB file with its progress call and ESC check, next
// to the floor in the same run: a plain loop of 1 MiB QFile reads and writes of the same file.
// The destinations are written again in every iteration and removed at the end.

#include "BenchFloor.h"

#include "project/ProjectCopy.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kFileBytes = qint64(256) << 20;
constexpr qint64 kBlock = qint64(1) << 20;

bool PlainCopy(const QString& From, const QString& To) {
  QFile in(From), out(To);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray block(kBlock, Qt::Uninitialized);
  for (qint64 n; (n = in.read(block.data(), kBlock)) > 0;)
    if (out.write(block.constData(), n) != n) return false;
  return true;
}

void BM_CopyFileInBlocks256MiB(benchmark::State& State) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.mov"));
  {
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly)) {
      State.SkipWithError("no temp file");
      return;
    }
    const QByteArray block(kBlock, 'v');
    for (qint64 done = 0; done < kFileBytes; done += kBlock) f.write(block);
  }
  int64_t progressCalls = 0, escChecks = 0, bytes = 0;
  bool ok = true;
  RunAgainstFloor(
      State,
      [&] {
        ok = CopyFileInBlocks(
                 source, dir.filePath(QStringLiteral("copy.mov")),
                 [&](int64_t Done) {
                   ++progressCalls;
                   benchmark::DoNotOptimize(Done);
                 },
                 [&] {
                   ++escChecks;
                   return true;
                 }) &&
             ok;
        bytes += kFileBytes;
      },
      [&] { ok = PlainCopy(source, dir.filePath(QStringLiteral("plain.mov"))) && ok; });
  if (!ok) State.SkipWithError("a copy failed");
  State.SetBytesProcessed(bytes);
  State.counters["progress_calls"] = benchmark::Counter(double(progressCalls), benchmark::Counter::kAvgIterations);
  State.counters["esc_checks"] = benchmark::Counter(double(escChecks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CopyFileInBlocks256MiB)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
