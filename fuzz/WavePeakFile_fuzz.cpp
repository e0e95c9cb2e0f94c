// Reads arbitrary bytes as the ".WIF" peak file of a small wave file: the document builds its
// level files from it and draws views at every zoom. Never a crash or an overrun.

#include "audio/WaveDatei.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  (void)BuildPeakLevel(Data, int64_t(Size));
  static QTemporaryDir dir;
  static const QString wave = [] {
    const QString name = dir.filePath(QStringLiteral("f.wav"));
    const std::vector<int16_t> samples(2 * 5000, 1000);
    std::vector<uint8_t> h = MakeWaveHeader(MakePcm16Format(2, 48000), uint32_t(samples.size() * 2));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(reinterpret_cast<const char*>(h.data()), qint64(h.size()));
      f.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 2));
    }
    return name;
  }();
  {
    QFile wif(dir.filePath(QStringLiteral("f.WIF")));
    if (!wif.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    wif.write(reinterpret_cast<const char*>(Data), qint64(Size));
  }
  static TGlobalWaveDateiManager manager;
  TWaveDatei d(&manager);
  d.SetWaveDateiName(wave);
  TWaveGraphicSampleArray gs;
  for (int64_t frames : {1, 300, 5000, 100000, 4000000}) d.ReadGraphicSamples(gs, 0, 16, 0, frames * 10000 * 16);
  return 0;
}
