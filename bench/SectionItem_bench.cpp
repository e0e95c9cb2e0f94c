// The sectioned document file at project size: writing, and reading back in one forward pass,
// a document of about a million items (50 MB). Reported as MB/s of the document; the reads stand
// next to reading the same bytes and splitting them into decoded lines.

#include "core/Datei_SectionItem.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QStringTokenizer>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr int kSections = 50'000;
constexpr int kItemsPerSection = 20;  // about a million items

// Names and texts made once, so the loops measure the document and not QString::arg.
struct TDocumentShape {
  std::vector<QString> Sections;
  std::vector<QString> Keys;
  std::vector<QString> Texts;
  TDocumentShape() {
    for (int s = 0; s < kSections; ++s) Sections.push_back(QStringLiteral("Command_%1").arg(s));
    for (int k = 0; k < kItemsPerSection; ++k) Keys.push_back(QStringLiteral("Property%1").arg(k));
    for (int t = 0; t < 16; ++t) Texts.push_back(QStringLiteral("Clip %1 take.mp4").arg(t));
  }
};

const TDocumentShape& Shape() {
  static const TDocumentShape shape;
  return shape;
}

void WriteDocument(const QString& Path) {
  const TDocumentShape& n = Shape();
  TSectionItemDatei d;
  d.SetDateiName(Path);
  d.PrepareWriting();
  for (int s = 0; s < kSections; ++s) {
    for (int k = 0; k < kItemsPerSection; ++k) {
      switch (k % 4) {
        case 0: d.WriteString(n.Sections[s], n.Keys[k], n.Texts[(s + k) % 16]); break;
        case 1: d.WriteFloat(n.Sections[s], n.Keys[k], s * 0.25 + k); break;
        case 2: d.WriteBoolean(n.Sections[s], n.Keys[k], (s + k) % 3 == 0); break;
        default: d.WriteInteger(n.Sections[s], n.Keys[k], int64_t(s) * 10'000'019 + k); break;
      }
    }
  }
  d.ResetMode();
}

int64_t ReadDocument(const QString& Path) {
  const TDocumentShape& n = Shape();
  TSectionItemDatei d;
  d.SetDateiName(Path);
  d.PrepareReading();
  int64_t sum = 0;
  for (int s = 0; s < kSections; ++s) {
    for (int k = 0; k < kItemsPerSection; ++k) {
      switch (k % 4) {
        case 0: sum += d.ReadString(n.Sections[s], n.Keys[k], QString()).size(); break;
        case 1: sum += int64_t(d.ReadFloat(n.Sections[s], n.Keys[k], 0)); break;
        case 2: sum += d.ReadBoolean(n.Sections[s], n.Keys[k], false); break;
        default: sum += d.ReadInteger(n.Sections[s], n.Keys[k], 0); break;
      }
    }
  }
  d.ResetMode();
  return sum;
}

void BM_SectionItemWrite(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.orv"));
  Shape();
  for (auto _ : state) WriteDocument(path);
  const int64_t bytes = QFileInfo(path).size();
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["items"] = double(kSections) * kItemsPerSection;
  state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_SectionItemWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of any reader: the file's bytes read and decoded into lines (UTF-16, or the 8-bit
// form as Latin-1, which costs the same as the code page's table).
size_t ReadLinesFloor(const QString& Path, bool Wide) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = f.readAll();
  const QString text =
      Wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
           : QString::fromLatin1(bytes);
  std::vector<QStringView> lines;
  for (const QStringView line : QStringTokenizer(text, u'\n')) lines.push_back(line);
  benchmark::DoNotOptimize(lines.data());
  return lines.size();
}

void BM_SectionItemRead(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.orv"));
  WriteDocument(path);
  RunAgainstFloor(
      state, [&] { benchmark::DoNotOptimize(ReadDocument(path)); },
      [&] {
        if (ReadLinesFloor(path, true) == 0) state.SkipWithError("floor read failed");
      });
  state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_SectionItemRead)->Unit(benchmark::kMillisecond)->UseManualTime();

// An old 8-bit document (no wide-string settings) read through the stream's line reader.
constexpr int k8BitSections = 5'000;

void Write8BitDocument(const QString& Path) {
  const TDocumentShape& n = Shape();
  QByteArray bytes;
  for (int s = 0; s < k8BitSections; ++s) {
    bytes += n.Sections[s].toLatin1().prepend('[').append("]\r\n");
    for (int k = 0; k < kItemsPerSection; ++k)
      bytes += n.Keys[k].toLatin1() + '=' + QByteArray::number(int64_t(s) * 10'000'019 + k) + "\r\n";
  }
  QFile f(Path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

int64_t Read8BitDocument(const QString& Path) {
  const TDocumentShape& n = Shape();
  TSectionItemDatei d;
  d.SetDateiName(Path);
  d.PrepareReading();
  int64_t sum = 0;
  for (int s = 0; s < k8BitSections; ++s)
    for (int k = 0; k < kItemsPerSection; ++k) sum += d.ReadInteger(n.Sections[s], n.Keys[k], 0);
  d.ResetMode();
  return sum;
}

void BM_SectionItemRead8Bit(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("old.orv"));
  Write8BitDocument(path);
  if (Read8BitDocument(path) == 0) {
    state.SkipWithError("8-bit document not read");
    return;
  }
  RunAgainstFloor(
      state, [&] { benchmark::DoNotOptimize(Read8BitDocument(path)); },
      [&] {
        if (ReadLinesFloor(path, false) == 0) state.SkipWithError("floor read failed");
      });
  state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SectionItemRead8Bit)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
