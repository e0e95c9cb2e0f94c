// The sectioned document file at project size: writing, and reading back in one forward pass,
// a document of about a million items (50 MB). Reported as MB/s of the document; the reads stand
// next to reading the same bytes and splitting them into decoded lines.

#include "core/Datei_SectionItem.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringTokenizer>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

// WriteDocument, WrittenSum and ReadDocument walk these two counts in the same nested order and
// pick a value's type by k % 4, so a change to one of them must be made in all three. 50,000
// sections of 20 items give 1,000,000 items, a quarter of each type.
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

// The shape is built on the first call and then shared, so a benchmark that uses it must call
// this, directly or through a writer, before its timed loop starts.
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
        // Quarters are exact in binary. Section 3, item 5 stores 5.75, and both sums cut it to 5
        // through int64_t.
        case 1: d.WriteFloat(n.Sections[s], n.Keys[k], s * 0.25 + k); break;
        case 2: d.WriteBoolean(n.Sections[s], n.Keys[k], (s + k) % 3 == 0); break;
        // The cast comes before the multiplication because the product leaves 32 bits from section
        // 215 on: 215 * 10,000,019 is 2,150,004,085.
        default: d.WriteInteger(n.Sections[s], n.Keys[k], int64_t(s) * 10'000'019 + k); break;
      }
    }
  }
  d.ResetMode();
}

// What ReadDocument gives for the document WriteDocument writes.
int64_t WrittenSum() {
  const TDocumentShape& n = Shape();
  // Section 0 alone gives 76 for the text lengths, 45 for the floats, 2 for the booleans and 55
  // for the integers, 178 in all. The full total is near 6.2e16, which int64_t holds with room to
  // spare.
  int64_t sum = 0;
  for (int s = 0; s < kSections; ++s)
    for (int k = 0; k < kItemsPerSection; ++k) {
      switch (k % 4) {
        case 0: sum += n.Texts[(s + k) % 16].size(); break;
        case 1: sum += int64_t(s * 0.25 + k); break;
        case 2: sum += (s + k) % 3 == 0; break;
        default: sum += int64_t(s) * 10'000'019 + k; break;
      }
    }
  return sum;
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
        // Each read passes an empty or zero fallback, so a nonzero value answered with it is
        // missing from the total and the comparison with WrittenSum shows it.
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
  CheckWork(state, ReadDocument(path) == WrittenSum(), "the written document does not read back");
  // Every iteration writes the same content to the same path, so one size stands for all of them.
  const int64_t bytes = QFileInfo(path).size();
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["items"] = double(kSections) * kItemsPerSection;
  state.counters["file_MB"] = double(bytes) / 1e6;
}
// Real time counts the waits on the disk, which CPU time would leave out.
BENCHMARK(BM_SectionItemWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of any reader: the file's bytes read and decoded into lines (UTF-16, or the 8-bit
// form as Latin-1, which costs the same as the code page's table).
size_t ReadLinesFloor(const QString& Path, bool Wide) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = f.readAll();
  // Two bytes make one UTF-16 unit, so an odd last byte is dropped: 5 bytes give 2 units.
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
  CheckWork(state, ReadDocument(path) == WrittenSum(), "the read gave other values than were written");
  state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}
// Manual time makes the library report what is handed to it per iteration instead of its own
// clock, so the loop has to set that time itself.
BENCHMARK(BM_SectionItemRead)->Unit(benchmark::kMillisecond)->UseManualTime();

// An old 8-bit document (no wide-string settings) read through the stream's line reader.
constexpr int k8BitSections = 5'000;

void Write8BitDocument(const QString& Path) {
  const TDocumentShape& n = Shape();
  QByteArray bytes;
  // k8BitSections must not exceed kSections, because the names come from the shared shape. Section
  // 1 starts as [Command_1], then Property0=10000019, each ended by a carriage return and line
  // feed.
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
  // A trial read before timing: the values written add up to far more than zero, so zero means
  // nothing came back. The return keeps the timed loop from starting.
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

// The sectioned-document fuzz target's seeds, each read through the document: every key the
// file shows, in its section, as a string. The floor reads the same bytes and splits them
// into lines. The names are taken before the clock runs.
struct TSeed {
  QString Path;
  qint64 Bytes = 0;
  bool Wide = false;
  std::vector<std::pair<QString, QString>> Keys;  // section, key
};

std::vector<TSeed> LoadSeeds() {
  std::vector<TSeed> seeds;
  const QDir dir(QStringLiteral(LV_FUZZ_CORPUS_DIR "/SectionItem_fuzz"));
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    TSeed seed;
    seed.Path = info.filePath();
    seed.Bytes = bytes.size();
    // An ASCII character in little-endian UTF-16 has zero as its second byte: '[' is 5B 00, while
    // 8-bit text such as "[C" is 5B 43. The size test comes first so that bytes[1] exists.
    seed.Wide = bytes.size() >= 2 && bytes[1] == 0;
    QString text = seed.Wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                  bytes.size() / 2)
                             : QString::fromLatin1(bytes);
    // Turns \r\n into two breaks, whose empty part the split skips, and lets a lone \r end a line
    // too.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString section;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      // "[Command_3]" has 11 characters, and the 9 from position 1 are the name. In other lines
      // the first '=' ends the key, so "A=B=C" gives A and "=x" gives none. Keys ahead of the
      // first header get an empty section, and repeated keys stay in the list.
      if (line.startsWith(QLatin1Char('['))) section = line.mid(1, line.size() - 2);
      else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) seed.Keys.push_back({section, line.left(eq)});
    }
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

int64_t ReadSeed(const TSeed& Seed) {
  TSectionItemDatei d;
  d.SetDateiName(Seed.Path);
  if (!d.PrepareReading()) return 0;
  // Starting at 1 keeps a seed that opened but gave no text apart from one refused, which returns
  // 0.
  int64_t sum = 1;
  for (const auto& [section, key] : Seed.Keys) sum += d.ReadString(section, key, QString()).size();
  d.ResetMode();
  return sum;
}

void BM_SectionItemReadFuzzSeeds(benchmark::State& state) {
  const std::vector<TSeed> seeds = LoadSeeds();
  if (seeds.empty()) {
    state.SkipWithError("no seeds in " LV_FUZZ_CORPUS_DIR "/SectionItem_fuzz");
    return;
  }
  // Totals for one pass over all seeds, which is one iteration; only the byte rate is multiplied
  // by the iteration count.
  int64_t bytes = 0, keys = 0;
  for (const TSeed& s : seeds) {
    bytes += s.Bytes;
    keys += int64_t(s.Keys.size());
  }
  RunAgainstFloor(
      state,
      [&] {
        for (const TSeed& s : seeds) benchmark::DoNotOptimize(ReadSeed(s));
      },
      [&] {
        for (const TSeed& s : seeds) benchmark::DoNotOptimize(ReadLinesFloor(s.Path, s.Wide));
      });
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.counters["seeds"] = double(seeds.size());
  state.counters["bytes_read"] = double(bytes);
  state.counters["keys_read"] = double(keys);
}
BENCHMARK(BM_SectionItemReadFuzzSeeds)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
