// The thumbnail cache's two paths, each next to the bare picture reading it stands for: the
// pixel size of a picture already in the cache (against reading the size from the file's
// header), and the first request for a 1920x1080 picture, which decodes it, makes the three
// thumbnails and writes the JPEG (against decoding the picture alone).

#include "BenchFloor.h"
#include "BenchHome.h"
#include "BenchRunner.h"
#include "explorer/CachedFileInfos_Manager.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

struct TThumbFixture {
  QTemporaryDir Home;
  std::unique_ptr<TCachedFileInfosWithThumbsManager> Cache;
  QString Picture;

  TThumbFixture() {
    UseBenchHome(Home.path());
    Cache = std::make_unique<TCachedFileInfosWithThumbsManager>(QStringLiteral("BenchThumbs"), QStringLiteral("ORV_CT_"));
    Cache->SetCacheLocation(Home.path() + QStringLiteral("/cache"));
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    Picture = Home.path() + QStringLiteral("/picture.png");
    image.save(Picture);
  }
  ~TThumbFixture() { Cache->ClearCache(); }
};

TThumbFixture& Fixture() {
  static TThumbFixture fixture;
  return fixture;
}

void BM_PictureSize_Cached(benchmark::State& State) {
  TThumbFixture& f = Fixture();
  // An entry whose picture was read: a null one or one without the size would time a miss.
  const auto holdsThePicture = [&] {
    const TCachedFileInfosWithThumb* e = f.Cache->GetFileInfosWithThumb(f.Picture, false);
    return e && e->FWidth == 1920 && e->FHeight == 1080;
  };
  if (!CheckWork(State, holdsThePicture(), "the cache holds no entry with the picture's size")) return;
  RunAgainstFloor(
      State,
      [&] {
        TCachedFileInfosWithThumb* e = f.Cache->GetFileInfosWithThumb(f.Picture, false);
        benchmark::DoNotOptimize(e ? e->FWidth : 0);
      },
      [&] { benchmark::DoNotOptimize(QImageReader(f.Picture).size()); });
  CheckWork(State, holdsThePicture(), "the cached entry lost the picture's size");
  CheckWork(State, QImageReader(f.Picture).size() == QSize(1920, 1080), "the floor read another size");
}
BENCHMARK(BM_PictureSize_Cached)->UseManualTime();

void BM_Thumbnail_FirstRequest(benchmark::State& State) {
  TThumbFixture& f = Fixture();
  TCachedFileInfosWithThumb* made = nullptr;
  QImage decoded;
  RunAgainstFloor(
      State,
      [&] { made = f.Cache->GetFileInfosWithThumb(f.Picture, false); },
      [&] { decoded = QImageReader(f.Picture).read(); },
      [&] {
        CheckWork(State, made && made->FWidth == 1920 && made->FHeight == 1080 && made->FThumbnailIndex >= 0,
                  "the first request made no thumbnail of the picture");
        CheckWork(State, decoded.size() == QSize(1920, 1080), "the floor decoded no picture");
        made = nullptr;
        decoded = QImage();
        // The next request is a first one again.
        TCachedFileInfos* e = f.Cache->GetFileInfos(f.Picture, false);
        f.Cache->DeleteFileInfos(e, -1);
        f.Cache->ClearAllImageLists();
      });
}
BENCHMARK(BM_Thumbnail_FirstRequest)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
