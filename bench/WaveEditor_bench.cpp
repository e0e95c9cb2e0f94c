// The wave editor's view of one hour on 1920 columns: a 10 px scroll with its paint, and a full
// repaint, each next to the file's own peak read for the columns it needs plus drawing 1920
// cached strokes into an image of the same size.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "audio/WaveDatei.h"
#include "audio_tracks/WaveEditControl.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kColumns = 1920;
constexpr int kHeight = 200;
constexpr int64_t kFrames = 3600LL * kRate;

// A sparse hour of stereo samples with its peak file made beforehand.
QString HourFile() {
  static QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("hour.wav"));
  if (QFile::exists(name)) return name;
  const std::vector<uint8_t> h = MakeWaveHeader(MakePcm16Format(2, kRate), uint32_t(kFrames * 4));
  QFile f(name);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(reinterpret_cast<const char*>(h.data()), qint64(h.size()));
  f.resize(qint64(h.size()) + kFrames * 4);
  QFile wif(dir.filePath(QStringLiteral("hour.WIF")));
  wif.open(QIODevice::WriteOnly | QIODevice::Truncate);
  std::vector<uint8_t> recs(size_t(kFrames / 200) * 8);
  for (size_t k = 0; k < recs.size() / 8; ++k)
    PutRecord(recs.data() + 8 * k, {int16_t(k % 30000), int16_t(-int16_t(k % 20000)), 5000, -5000});
  wif.write(reinterpret_cast<const char*>(recs.data()), qint64(recs.size()));
  return name;
}

// The floor's drawing: background and two strokes per column, as the view draws them.
void DrawStrokes(QImage& Image, const TWaveGraphicSampleArray& G, int32_t Zoom) {
  QPainter p(&Image);
  p.fillRect(Image.rect(), QColor(240, 240, 240));
  p.setPen(QColor(255, 255, 0));
  const int y1 = kHeight / 4, y2 = kHeight - kHeight / 4;
  for (int i = 0; i < kColumns; ++i) {
    p.drawLine(i, y1 - G[size_t(i)].lp / Zoom, i, y1 - G[size_t(i)].lm / Zoom);
    p.drawLine(i, y2 - G[size_t(i)].rp / Zoom, i, y2 - G[size_t(i)].rm / Zoom);
  }
}

struct TViewBench {
  TWaveEditControl View;
  QImage Image{kColumns, kHeight, QImage::Format_RGB32};
  QImage FloorImage{kColumns, kHeight, QImage::Format_RGB32};
  TWaveGraphicSampleArray Floor = TWaveGraphicSampleArray(kColumns + 1);
  TWaveDatei* File = nullptr;

  TViewBench() {
    View.resize(kColumns, kHeight);
    View.SetDateiName(HourFile());
    View.SetHide_Locator(true);
    View.SetSampleBereich(600 * kRate);  // ten minutes on the screen
    View.SetSamplePos_links(int32_t(kFrames / 2));
    File = View.WaveDatei();
    View.render(&Image);  // the cache holds the view
  }
  int64_t PerColumn() const { return int64_t(View.SampleBereich()) * 10000 / kColumns; }
};

void BM_Scroll10AndPaint(benchmark::State& State) {
  TViewBench b;
  if (!b.File) return State.SkipWithError("no wave document");
  int direction = 1;
  const int64_t start = int64_t(b.View.SamplePos_links()) * 10000;
  // The floor's cache holds the same picture as the view's.
  b.File->ReadGraphicSamples(b.Floor, 0, kColumns - 1, start, start + (kColumns - 1) * b.PerColumn());
  TWaveGraphicSampleArray exposed(10);
  const int64_t at = start + (kColumns - 10) * b.PerColumn();
  RunAgainstFloor(
      State,
      [&] {
        benchmark::DoNotOptimize(b.View.Scrolle(10 * direction));
        b.View.render(&b.Image);
      },
      [&] {
        // The 10 columns the scroll exposes, then the whole picture from the cache.
        b.File->ReadGraphicSamples(exposed, 0, 9, at, at + 9 * b.PerColumn());
        DrawStrokes(b.FloorImage, b.Floor, b.View.VerticalZoom());
      },
      [&] { direction = -direction; });
  State.counters["columns_read"] = 10;
}
BENCHMARK(BM_Scroll10AndPaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& State) {
  TViewBench b;
  if (!b.File) return State.SkipWithError("no wave document");
  const int64_t start = int64_t(b.View.SamplePos_links()) * 10000;
  RunAgainstFloor(
      State,
      [&] {
        b.View.Neuzeichnen(0, std::numeric_limits<int32_t>::max());
        b.View.render(&b.Image);
      },
      [&] {
        b.File->ReadGraphicSamples(b.Floor, 0, kColumns - 1, start, start + (kColumns - 1) * b.PerColumn());
        DrawStrokes(b.FloorImage, b.Floor, b.View.VerticalZoom());
      });
  State.counters["columns_read"] = kColumns;
}
BENCHMARK(BM_FullRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  WaveDateiManager_StartUp();
  const int result = RunBenchmarks(argc, argv);
  WaveDateiManager_ShutDown();
  return result;
}
