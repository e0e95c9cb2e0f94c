// The sectioned document file at project size: writing, and reading back in one forward pass,
// a document of about a million items (50 MB). Reported as MB/s of the document.

#include "core/Datei_SectionItem.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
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

void BM_SectionItemRead(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.orv"));
  WriteDocument(path);
  for (auto _ : state) benchmark::DoNotOptimize(ReadDocument(path));
  state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_SectionItemRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
