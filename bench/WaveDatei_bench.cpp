// The wave document against the bare file calls under it: writing 60 s of stereo, inserting at
// frame 0 of 60 s, and drawing one hour on 1920 columns.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "audio/WaveDatei.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kRate = 48000;

// The directory is created on the first call and kept until the program ends, when QTemporaryDir
// removes it with its files. The benchmarks share it, so each uses file names of its own.
QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}

// Frames are interleaved stereo, two values each. The values lie between -30000 and 29999, so they
// fit int16_t, and the pattern repeats only after 60000 values because 7919 and 60000 share no
// factor. It starts with -30000, -22081, so samples that land one frame off fail a comparison.
std::vector<int16_t> Samples(int64_t Frames) {
  std::vector<int16_t> s(size_t(Frames) * 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i * 7919) % 60000 - 30000);
  return s;
}

// Truncate drops what the file held, so the insert benchmark can restore its file with the same
// call. The QFile closes on return, which flushes its buffer before the next reader opens the
// file.
void WriteWave(const QString& Name, const std::vector<int16_t>& S) {
  const std::vector<uint8_t> h = MakeWaveHeader(MakePcm16Format(2, kRate), uint32_t(S.size() * 2));
  QFile f(Name);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(reinterpret_cast<const char*>(h.data()), qint64(h.size()));
  f.write(reinterpret_cast<const char*>(S.data()), qint64(S.size() * 2));
}

// Whether File ends with the bytes of S and is Header bytes longer.
bool EndsWithSamples(const QString& File, const std::vector<int16_t>& S, qint64 Header) {
  QFile f(File);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const qint64 bytes = qint64(S.size() * 2);
  if (f.size() < bytes + Header || !f.seek(f.size() - bytes)) return false;
  return f.read(bytes) == QByteArray::fromRawData(reinterpret_cast<const char*>(S.data()), bytes);
}

void BM_WriteSamples60s(benchmark::State& State) {
  const int64_t frames = 60LL * kRate;
  const std::vector<int16_t> s = Samples(frames);
  // A piece is 16384 stereo frames of 4 bytes, 65536 bytes. The 2,880,000 frames take 176 pieces,
  // the last one 12,800 frames long.
  const int piece = 65536 / 4;
  TGlobalWaveDateiManager manager;
  const QString name = Dir().filePath(QStringLiteral("w.wav"));
  const QString plain = Dir().filePath(QStringLiteral("plain.raw"));
  RunAgainstFloor(
      State,
      [&] {
        TWaveDatei d(&manager);
        d.CreateWaveDatei(name, 2, kRate, true);
        for (int64_t at = 0; at < frames; at += piece) {
          const int n = int(std::min<int64_t>(piece, frames - at));
          d.WriteSamples(int(at), n, s.data() + at * 2, n * 4);
        }
      },
      [&] {
        QFile f(plain);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int64_t at = 0; at < frames; at += piece) {
          const int64_t n = std::min<int64_t>(piece, frames - at);
          f.write(reinterpret_cast<const char*>(s.data() + at * 2), n * 4);
        }
        f.flush();
      });
  CheckWork(State, EndsWithSamples(name, s, 44), "the wave file does not hold the samples written");
  CheckWork(State, EndsWithSamples(plain, s, 0) && QFileInfo(plain).size() == qint64(s.size() * 2),
            "the plain file does not hold the samples written");
}
BENCHMARK(BM_WriteSamples60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InsertAtZero60s(benchmark::State& State) {
  const std::vector<int16_t> base = Samples(60LL * kRate);
  const std::vector<int16_t> clip = Samples(kRate);
  const QString name = Dir().filePath(QStringLiteral("i.wav"));
  const QString other = Dir().filePath(QStringLiteral("clip.wav"));
  const QString plain = Dir().filePath(QStringLiteral("moved.raw"));
  WriteWave(other, clip);
  WriteWave(plain, base);
  TGlobalWaveDateiManager manager;
  TWaveDatei d(&manager);
  WriteWave(name, base);
  d.SetWaveDateiName(name);
  const int64_t bytes = int64_t(base.size() + clip.size()) * 2;
  // The expected result is the clip, then the old samples. The clip's 96000 values are not a whole
  // number of 60000-value periods, so a clip put at the end instead would give different bytes.
  std::vector<int16_t> inserted(clip);
  inserted.insert(inserted.end(), base.begin(), base.end());
  int64_t insertedRight = 0;
  RunAgainstFloor(
      State, [&] { d.InsertWaveFile(0, other); },
      [&] {
        // The same 800-byte pieces read and written once each.
        const int fd = ::open(QFile::encodeName(plain).constData(), O_RDWR);
        char buf[800];
        // With bytes at 11,712,000 the loop moves 14,640 pieces, each by 192,000 bytes (one
        // second). The file starts out shorter than that, but the writes run 240 pieces ahead of
        // the reads and extend it in time. Later reads meet bytes already moved: what counts here
        // is the amount of reading and writing, not the content.
        for (int64_t at = 0; at + 800 <= bytes; at += 800) {
          if (::pread(fd, buf, 800, at) != 800) break;
          if (::pwrite(fd, buf, 800, at + 4 * kRate) != 800) break;
        }
        ::close(fd);
      },
      [&] {
        // EndsWithSamples and WriteWave open the file themselves, so the document closes it first
        // and takes it up again once the 60 s are back. Without the restoring, each pass would
        // insert into a file one second longer.
        d.CloseFiles();
        insertedRight += EndsWithSamples(name, inserted, 44);
        WriteWave(name, base);
        d.SetWaveDateiName(name);
      });
  CheckWork(State, insertedRight == int64_t(State.iterations()), "the file does not hold the clip before its samples");
  CheckWork(State, QFileInfo(plain).size() >= bytes + 4 * kRate - 800, "the floor did not move every piece");
}
BENCHMARK(BM_InsertAtZero60s)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadGraphicSamplesOneHour(benchmark::State& State) {
  // A sparse hour of samples with a peak file made beforehand.
  const int64_t frames = 3600LL * kRate;
  const QString name = Dir().filePath(QStringLiteral("hour.wav"));
  {
    const std::vector<uint8_t> h = MakeWaveHeader(MakePcm16Format(2, kRate), uint32_t(frames * 4));
    QFile f(name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char*>(h.data()), qint64(h.size()));
    f.resize(qint64(h.size()) + frames * 4);
    QFile wif(Dir().filePath(QStringLiteral("hour.WIF")));
    wif.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::vector<uint8_t> recs(size_t(frames / 200) * 8);
    // Each 200 frames get one record of four 16-bit values, 864,000 records in all. The samples
    // themselves read as zeros, so peaks such as 5 and -5 in the picture show that it came from
    // these records.
    for (size_t k = 0; k < recs.size() / 8; ++k) PutRecord(recs.data() + 8 * k, {int16_t(k % 30000), 0, 5, -5});
    wif.write(reinterpret_cast<const char*>(recs.data()), qint64(recs.size()));
  }
  TGlobalWaveDateiManager manager;
  TWaveDatei d(&manager);
  d.SetWaveDateiName(name);
  const int columns = 1920;
  // Positions count ten-thousandths of a frame. The step is 900,000,000, which is 90,000 frames or
  // 450 records a column. The product before the division is 1,728,000,000,000 and needs 64 bits.
  const int64_t step = frames * 10000 / columns;
  const int level = d.SelectGraphicFileLevel(step);
  const QString levelFile = level == 0 ? d.GrafikDateiName() : d.ZusatzGrafikDateiName(level);
  const qint64 levelBytes = QFile(levelFile).size();
  TWaveGraphicSampleArray gs(columns + 1);
  std::vector<char> raw(size_t(levelBytes) + 8);
  int64_t read = 0, floorRead = 0;
  RunAgainstFloor(
      State, [&] { read += d.ReadGraphicSamples(gs, 0, columns, 0, frames * 10000); },
      [&] {
        const int fd = ::open(QFile::encodeName(levelFile).constData(), O_RDONLY);
        floorRead += ::pread(fd, raw.data(), size_t(levelBytes), 0);
        ::close(fd);
      });
  // Every column folds the records under it: the right channel's fixed peaks, a left peak.
  bool folded = read == int64_t(State.iterations());
  // The left peak k % 30000 is zero just once in 30000 records, so a column over 450 of them must
  // have a positive maximum, 449 in the first column.
  for (int c = 0; c < columns; ++c) folded = folded && gs[size_t(c)].rp == 5 && gs[size_t(c)].rm == -5 && gs[size_t(c)].lp > 0;
  CheckWork(State, folded, "the graphic samples are not the peak file's");
  CheckWork(State, levelBytes > 0 && floorRead == levelBytes * int64_t(State.iterations()), "the floor read short");
  State.counters["level"] = level;
}
BENCHMARK(BM_ReadGraphicSamplesOneHour)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
