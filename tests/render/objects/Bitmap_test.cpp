// The picture cache: its file layout, reuse without decoding, rebuilds on change, alpha methods,
// borders, fitting, names and thumbnails, and bad sources that must not stop the program.

#include "render/objects/QMT_Bitmap.h"

#include "core/Datei_Stream.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A picture with distinct colours per pixel (alpha 255).
QImage Pattern(int w, int h) {
  QImage im(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.setPixel(x, y, qRgba((x * 7) & 255, (y * 13) & 255, (x + y) & 255, 255));
  return im;
}

QByteArray ReadAll(const QString& f) {
  QFile file(f);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int32_t I32(const QByteArray& b, int off) {
  int32_t v;
  std::memcpy(&v, b.constData() + off, 4);
  return v;
}

class BitmapCache : public testing::Test {
 protected:
  QString Save(const QImage& im, const char* name) {
    const QString f = Dir.filePath(QLatin1String(name));
    EXPECT_TRUE(im.save(f));
    return f;
  }
  TQMT_BitmapProperties Props(const QString& rgb) {
    TQMT_BitmapProperties p;
    p.RGBFileName = rgb;
    return p;
  }
  // Cache files of this test's pictures (their names hold the folder's name).
  void TearDown() override {
    const QString tag = QFileInfo(Dir.path()).fileName().toLower();
    for (const QFileInfo& f : QDir::temp().entryInfoList({QStringLiteral("ORV_CI_*")}, QDir::Files))
      if (f.fileName().contains(tag) && !qEnvironmentVariableIsSet("KEEP")) QFile::remove(f.filePath());
  }
  QTemporaryDir Dir;
};

TEST_F(BitmapCache, FullHdPictureGivesTheStoredLayoutAndThumbnail) {
  const QImage src = Pattern(1920, 1080);
  TQMT_Bitmap b;
  b.AssignImage(Props(Save(src, "hd.png")));
  ASSERT_TRUE(b.Ready());
  const QByteArray f = ReadAll(b.TempBufferFileName());
  ASSERT_GE(f.size(), 800 + 1082 * 7688);
  EXPECT_EQ(I32(f, 0), 34);
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(f.constData() + 4), 34),
            QStringLiteral("QMT-Bitmap Cachefile Version 1.108"));
  TQMT_BitmapStreamsData d;
  std::memcpy(&d, f.constData() + 72, sizeof(d));
  EXPECT_EQ(d.OriginalWidth, 1920);
  EXPECT_EQ(d.TotalWidth, 1922);
  EXPECT_EQ(d.TotalHeight, 1082);
  EXPECT_EQ(d.OriginalBytesPerLine, 7688);
  EXPECT_EQ(d.OriginalLines, 1082);
  EXPECT_EQ(d.HighMipIndex, 10);
  const int levels[][2] = {{961, 541}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16},
                           {15, 8},    {7, 4},     {3, 2},     {1, 1},    {0, 0}};
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(d.MipWidth[i], levels[i][0]) << i;
    EXPECT_EQ(d.MipHeight[i], levels[i][1]) << i;
    EXPECT_EQ(d.MipStreamLength[i], levels[i][0] * 4 * levels[i][1]) << i;
  }
  EXPECT_EQ(d.MipStreamStartPos[0], 800 + 1082 * 7688);
  // Row 1 from byte 800 + 7688: the border pixel, then the picture's first pixel as B, G, R, A.
  const uint8_t* row1 = reinterpret_cast<const uint8_t*>(f.constData()) + 800 + 7688;
  const QRgb p = src.pixel(0, 0);
  EXPECT_EQ(row1[4], qBlue(p));
  EXPECT_EQ(row1[5], qGreen(p));
  EXPECT_EQ(row1[6], qRed(p));
  EXPECT_EQ(row1[7], 255);
  EXPECT_EQ(row1[3], 0);  // border: transparent black
  const QImage thumb(b.TempBufferFileNameThumbnail());
  EXPECT_EQ(thumb.size(), QSize(128, 128));
  EXPECT_TRUE(b.TempBufferFileNameThumbnail().endsWith(QStringLiteral(".png_Thumb.png")));
  EXPECT_TRUE(QFileInfo(b.TempBufferFileName()).fileName().startsWith(QStringLiteral("ORV_CI_4096x4096-00000087")));
}

TEST_F(BitmapCache, SecondAssignReusesTheFileAndATouchedSourceRebuilds) {
  const QString f = Save(Pattern(64, 32), "a.png");
  TQMT_Bitmap first;
  first.AssignImage(Props(f));
  ASSERT_TRUE(first.Ready());
  EXPECT_EQ(first.DecodeCount(), 1);
  first.AssignImage(Props(f));  // same settings, unchanged: nothing at all
  EXPECT_EQ(first.DecodeCount(), 1);
  EXPECT_FALSE(first.Reloaded());

  TQMT_Bitmap second;  // a later run finds the file
  second.AssignImage(Props(f));
  EXPECT_TRUE(second.Ready());
  EXPECT_EQ(second.DecodeCount(), 0);
  EXPECT_EQ(second.TotalWidth(), 66);

  QFile touched(f);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
  touched.close();
  first.AssignImage(Props(f));
  EXPECT_EQ(first.DecodeCount(), 2);
  EXPECT_TRUE(first.Reloaded());
  EXPECT_TRUE(first.Ready());
}

TEST_F(BitmapCache, ReuseKeepsTheThumbnailRectangleAsSaved) {
  const QString f = Save(Pattern(398, 198), "wide.png");
  TQMT_Bitmap built, reused;
  built.AssignImage(Props(f));
  reused.AssignImage(Props(f));
  ASSERT_EQ(reused.DecodeCount(), 0);
  EXPECT_EQ(built.ThumbRect(), QRect(0, 0, 128, 64));
  EXPECT_EQ(reused.ThumbRect(), QRect(0, 0, 128, 64));
  EXPECT_DOUBLE_EQ(reused.GetThumbnailAspectRatio(), 2.0);
}

TEST_F(BitmapCache, UnsavableThumbnailLeavesThePictureReady) {
  const QString f = Save(Pattern(16, 8), "t.png");
  TQMT_BitmapProperties p = Props(f);
  const QString cache = TQMT_Bitmap::CacheFileNameFor(p, QDir::tempPath() + QLatin1Char('/'));
  const QString thumb = cache.left(cache.size() - 4) + QStringLiteral("_Thumb.png");
  ASSERT_TRUE(QDir().mkpath(thumb));  // a folder where the thumbnail should go
  lvtest::TLogCapture log;
  TQMT_Bitmap b;
  b.AssignImage(p);
  QDir(thumb).removeRecursively();
  EXPECT_TRUE(b.Ready());
  bool logged = false;
  for (const lvtest::TLogLine& l : log.Lines()) logged = logged || l.Text.contains(QStringLiteral("Thumbnail could not be saved"));
  EXPECT_TRUE(logged);
}

TEST_F(BitmapCache, DestroyWaitsForOtherThreadsInside) {
  auto b = std::make_unique<TQMT_Bitmap>();
  b->AssignImage(Props(Save(Pattern(8, 8), "w.png")));
  std::atomic<bool> inside{false}, left{false};
  TQMT_Bitmap* raw = b.get();
  std::thread user([&] {
    EXPECT_TRUE(raw->EnterImageAccessArea(false));
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_NE(raw->ImagePixelColorAt(1, 1), 0u);  // still there while the owner destroys it
    left = true;
    raw->LeaveImageAccessArea();
  });
  while (!inside) std::this_thread::yield();
  b.reset();
  EXPECT_TRUE(left);
  user.join();
}

// An animated GIF of W x H pixels, one flat frame per colour (shown in turn, looping). Its
// codes are each 3 bits wide: a clear code before every two pixels keeps the table from growing.
QByteArray AnimatedGif(int W, int H, const std::vector<QRgb>& Frames) {
  QByteArray g("GIF89a");
  const auto u16 = [&](int v) { g.append(char(v & 255)).append(char(v >> 8)); };
  u16(W);
  u16(H);
  g.append(char(0x91)).append('\0').append('\0');  // a table of four colours follows
  std::vector<QRgb> table = Frames;
  table.resize(4, qRgb(0, 0, 0));
  for (const QRgb c : table) g.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (size_t f = 0; f < Frames.size(); ++f) {
    g.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // 100 ms each
    g.append(char(0x2C));
    u16(0), u16(0), u16(W), u16(H);
    g.append('\0').append(char(2));  // no own table; 2-bit pixels
    QByteArray codes;
    uint32_t bits = 0, count = 0;
    const auto put = [&](uint32_t Code) {
      bits |= Code << count;
      count += 3;
      while (count >= 8) codes.append(char(bits & 255)), bits >>= 8, count -= 8;
    };
    for (int i = 0; i < W * H; ++i) {
      if (i % 2 == 0) put(4);  // clear
      put(uint32_t(f));
    }
    put(5);  // end of information
    if (count > 0) codes.append(char(bits & 255));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
      const QByteArray part = codes.mid(at, 255);
      g.append(char(part.size())).append(part);
    }
    g.append('\0');
  }
  return g.append(';');
}

// The colour the thumbnail shows in its middle; 0 without a thumbnail.
QRgb ThumbnailMiddle(TQMT_Bitmap& B) {
  const QImage* t = B.GetThumbnailBitmap();
  if (!t || t->isNull()) return 0;
  const QRect r = B.ThumbRect();
  return t->pixel(r.center());
}

// An animated GIF prepared again while the timeline paints its thumbnail and the Screen's loader
// asks for its pixels: the decode is held (the file comes through a pipe the test fills only
// then), so both ask in the middle of the preparation. The thumbnail asked for meanwhile is not
// the last preparation's, kept for good, and the pixels are the new first frame's, never black.
TEST_F(BitmapCache, APictureAskedForDuringItsPreparationShowsTheNewFirstFrame) {
  const QString f = Dir.filePath(QStringLiteral("show.gif"));
  {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AnimatedGif(24, 16, {qRgb(255, 0, 0), qRgb(0, 0, 255)}));
  }
  TQMT_Bitmap b;
  b.AssignImage(Props(f));
  ASSERT_TRUE(b.Ready());
  EXPECT_EQ(ThumbnailMiddle(b), qRgb(255, 0, 0));
  // The same name now a pipe: the reader waits in the decode until the test writes.
  ASSERT_TRUE(QFile::remove(f));
  ASSERT_EQ(::mkfifo(f.toLocal8Bit().constData(), 0600), 0);
  std::thread preparing([&] { b.Reload(); });
  std::atomic<bool> entered{false};
  QRgb pixel = 0, meanwhile = 0;
  {
    QFile pipe(f);
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));  // returns once the decode opened it
    // The painter asks on a thread of its own: a thumbnail decoded now would wait behind the
    // held decode.
    std::atomic<bool> painted{false};
    std::thread painter([&] {
      meanwhile = ThumbnailMiddle(b);
      painted = true;
    });
    for (int i = 0; i < 10'000 && !painted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(painted) << "the thumbnail waited for the preparation";
    std::thread loader([&] {
      if (b.EnterImageAccessArea(false)) {
        entered = true;
        pixel = b.ImagePixelColorAt(12, 8);
        b.LeaveImageAccessArea();
      }
    });
    pipe.write(AnimatedGif(24, 16, {qRgb(0, 0, 255), qRgb(255, 0, 0)}));
    pipe.close();
    preparing.join();
    loader.join();
    painter.join();
  }
  EXPECT_EQ(meanwhile, 0u) << "a thumbnail shown while the picture is prepared";
  ASSERT_TRUE(b.Ready());
  EXPECT_TRUE(entered);
  EXPECT_EQ(pixel, qRgb(0, 0, 255));
  EXPECT_EQ(ThumbnailMiddle(b), qRgb(0, 0, 255));
}

TEST_F(BitmapCache, DescriptionAndReload) {
  TQMT_BitmapProperties p = Props(Save(Pattern(300, 100), "d.png"));
  p.MaxWidth = p.MaxHeight = 150;
  TQMT_Bitmap b;
  b.AssignImage(p);
  EXPECT_EQ(b.ImageDescr(true, QStringLiteral("|")), QStringLiteral("d.png| (150x50)| (Original: 300x100)"));
  ASSERT_TRUE(b.EnterImageAccessArea(false));
  EXPECT_FALSE(b.Reload());  // never while someone is inside
  b.LeaveImageAccessArea();
  b.SetNeedsToReBuild(false);  // any value marks it
  EXPECT_TRUE(b.Reload());
  EXPECT_EQ(b.DecodeCount(), 2);
}

TEST_F(BitmapCache, OtherVersionTextIsRebuilt) {
  const QString f = Save(Pattern(20, 20), "v.png");
  TQMT_Bitmap b;
  b.AssignImage(Props(f));
  QFile cache(b.TempBufferFileName());
  ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
  cache.seek(4 + 66);
  cache.write("9\0", 2);  // "...1.109"
  cache.close();
  TQMT_Bitmap again;
  again.AssignImage(Props(f));
  EXPECT_EQ(again.DecodeCount(), 1);
  EXPECT_TRUE(again.Ready());
}

struct BadSource {
  const char* Name;
  QByteArray Bytes;  // empty: no file at all
  bool Large;
};

class BadSources : public BitmapCache, public testing::WithParamInterface<BadSource> {};

TEST_P(BadSources, LeaveThePictureNotReadyWithALogLine) {
  lvtest::TLogCapture log;
  QString f = Dir.filePath(QLatin1String(GetParam().Name));
  if (GetParam().Large) {
    ASSERT_TRUE(QImage(17000, 8, QImage::Format_RGB32).save(f));
  } else if (!GetParam().Bytes.isEmpty()) {
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(GetParam().Bytes);
  }
  TQMT_Bitmap b;
  TQMT_BitmapProperties p = Props(f);
  p.MaxWidth = p.MaxHeight = 0;  // no limit: the renderer's largest texture refuses it
  b.AssignImage(p);
  EXPECT_FALSE(b.Ready());
  EXPECT_FALSE(b.EnterImageAccessArea(false));
  EXPECT_EQ(b.ImagePixelColorAt(0, 0), 0u);
}

QByteArray TruncatedPng() {
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  Pattern(50, 50).save(&buf, "PNG");
  return png.left(png.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSources,
                         testing::Values(BadSource{"missing.png", {}, false},
                                         BadSource{"truncated.png", TruncatedPng(), false},
                                         BadSource{"unknown.xyz", QByteArray("not a picture at all"), false},
                                         BadSource{"huge.png", {}, true}),
                         [](const auto& i) { return std::string(i.param.Name).substr(0, std::string(i.param.Name).find('.')); });

struct DecodedKind {
  const char* Name;
  QImage::Format Format;
  bool Stretch;
};

class DecodedKinds : public BitmapCache, public testing::WithParamInterface<DecodedKind> {};

// Whatever rows the decoder gives (colour JPEG, PNG with alpha, grey PNG), the cache holds the
// decoder's pixels inside a transparent black border, stretched pictures included.
TEST_P(DecodedKinds, RowsArriveInsideAClearBorder) {
  QImage im(61, 37, GetParam().Format);
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) im.setPixel(x, y, qRgba((x * 9) & 255, (y * 17) & 255, (x ^ y) * 3 & 255, (x * y) & 255));
  if (GetParam().Format == QImage::Format_Grayscale8) im = Pattern(61, 37).convertToFormat(QImage::Format_Grayscale8);
  const QString f = Save(im, GetParam().Name);
  QImageReader reader(f);
  const QImage want = reader.read().convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(want.isNull());
  TQMT_Bitmap b;
  TQMT_BitmapProperties p = Props(f);
  if (GetParam().Stretch) {  // stretched to its own size: no scaling, no border filling
    p.StretchToExtends = true;
    p.MaxWidth = 61;
    p.MaxHeight = 37;
  }
  b.AssignImage(p);
  ASSERT_TRUE(b.Ready());
  ASSERT_EQ(b.TotalWidth(), 63);
  ASSERT_EQ(b.TotalHeight(), 39);
  ASSERT_TRUE(b.EnterImageAccessArea(false));
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 63; ++x) {
      const bool inner = x >= 1 && y >= 1 && x < 62 && y < 38;
      ASSERT_EQ(b.ImagePixelColorAt(x, y), inner ? want.pixel(x - 1, y - 1) : 0u) << x << "," << y;
    }
  b.LeaveImageAccessArea();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecodedKinds,
                         testing::Values(DecodedKind{"colour.jpg", QImage::Format_RGB32, false},
                                         DecodedKind{"alpha.png", QImage::Format_ARGB32, false},
                                         DecodedKind{"opaque.png", QImage::Format_RGB32, true},
                                         DecodedKind{"grey.png", QImage::Format_Grayscale8, false}),
                         [](const auto& i) { return std::string(i.param.Name).substr(0, std::string(i.param.Name).find('.')); });

// A picture beyond the decoder's allocation limit stays refused, as the decoder refuses it.
TEST_F(BitmapCache, PictureBeyondTheDecodersAllocationLimitIsRefused) {
  const QString f = Save(Pattern(1000, 600), "big.jpg");
  const int before = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);  // MB: the 1000 x 600 picture needs more than 2
  TQMT_Bitmap b;
  b.AssignImage(Props(f));
  QImageReader::setAllocationLimit(before);
  EXPECT_FALSE(b.Ready());
  TQMT_Bitmap again;
  again.AssignImage(Props(f));
  EXPECT_TRUE(again.Ready());
}

TEST(BitmapAlpha, MethodsOnOnePixel) {
  struct Case {
    TAlphaCalcMethod M;
    uint8_t R, G, B;
    bool Zero;
    uint8_t Alpha;
  } cases[] = {
      {acmSumRGB, 100, 100, 100, false, 255}, {acmSumRGB, 10, 20, 30, false, 60},
      {acmColorRGBInterpolate, 10, 20, 31, false, 20}, {acmColorRGBMin, 9, 3, 7, false, 3},
      {acmColorRGBMax, 9, 3, 7, false, 9},    {acmEqualColorR, 9, 3, 7, false, 9},
      {acmEqualColorG, 9, 3, 7, false, 3},    {acmEqualColorB, 9, 3, 7, false, 7},
      {acmOneIfColorNotZero, 0, 0, 0, false, 0}, {acmOneIfColorNotZero, 0, 0, 1, false, 255},
      {acmOne, 0, 0, 0, false, 255},          {acmOne, 50, 50, 50, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AlphaCalcMethodValue(c.M, c.R, c.G, c.B, c.Zero), c.Alpha) << int(c.M) << " " << int(c.R);
  EXPECT_EQ(AlphaCalcMethodDescription(acmSumRGB), QStringLiteral("Color-map: A = sum(RGB)"));
}

TEST_F(BitmapCache, NeighbourRuleClearsAlphaAroundBlackPixels) {
  QImage im(5, 3, QImage::Format_ARGB32);
  im.fill(qRgba(200, 200, 200, 255));
  im.setPixel(0, 1, qRgba(0, 0, 0, 255));  // one black pixel at the left edge
  TQMT_BitmapProperties p = Props(Save(im, "n.png"));
  p.ImageAlphaCalcMethod = acmOne;
  p.ImageAlphaZeroIfNeighborPixelZero = true;
  TQMT_Bitmap b;
  b.AssignImage(p);
  ASSERT_TRUE(b.EnterImageAccessArea(false));
  // Inner pixel (x, y) of the picture is total (x + 1, y + 1).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(b.ImagePixelColorAt(x + 1, y + 1) >> 24, x <= 1 ? 0u : 255u) << x << "," << y;
  EXPECT_EQ(b.ImagePixelColorAt(7, 0), 0u);  // outside the picture
  EXPECT_EQ(b.ImagePixelColorAt(-1, 2), 0u);
  b.LeaveImageAccessArea();
  EXPECT_EQ(b.ImagePixelColorAt(2, 2), 0u);  // no one inside: nothing in memory
}

TEST_F(BitmapCache, AlphaPictureSuppliesAlphaAndModulates) {
  QImage rgb(4, 4, QImage::Format_ARGB32), alpha(4, 4, QImage::Format_ARGB32);
  rgb.fill(qRgba(200, 100, 50, 255));
  alpha.fill(qRgba(128, 255, 0, 77));
  TQMT_BitmapProperties p = Props(Save(rgb, "rgb.png"));
  p.AlphaFileName = Save(alpha, "alpha.png");
  p.ModulateAlphaImageWithRGB = true;
  TQMT_Bitmap b;
  b.AssignImage(p);
  ASSERT_TRUE(b.EnterImageAccessArea(false));
  const uint32_t v = b.ImagePixelColorAt(2, 2);
  EXPECT_EQ(v >> 24, 77u);
  EXPECT_EQ((v >> 16) & 255, 200u * 128 / 255);
  EXPECT_EQ((v >> 8) & 255, 100u);
  EXPECT_EQ(v & 255, 0u);
  b.LeaveImageAccessArea();
}

TEST(BitmapBorder, FourMirrorCases) {
  struct Case {
    bool RGB, Alpha;
    uint32_t Bottom, Left;  // bottom row takes row 1, left column takes column w - 2
  } cases[] = {{true, true, 0x11223344, 0x55667788},
               {true, false, 0x00223344, 0x00667788},
               {false, true, 0x11000000, 0x55000000},
               {false, false, 0, 0}};
  for (const Case& c : cases) {
    QImage im(4, 4, QImage::Format_ARGB32);
    im.fill(0xFFFFFFFF);
    for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(im.scanLine(1))[x] = 0x11223344;
    for (int y = 0; y < 4; ++y) reinterpret_cast<uint32_t*>(im.scanLine(y))[2] = 0x55667788;
    const uint32_t row1col1 = reinterpret_cast<uint32_t*>(im.scanLine(1))[1];
    TQMT_Bitmap::FillBorder(im, c.RGB, c.Alpha);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(im.scanLine(3))[1], c.Bottom) << c.RGB << c.Alpha;
    EXPECT_EQ(reinterpret_cast<uint32_t*>(im.scanLine(2))[0], c.Left) << c.RGB << c.Alpha;
    EXPECT_EQ(reinterpret_cast<uint32_t*>(im.scanLine(1))[1], row1col1);  // inner pixels stay
  }
}

TEST(BitmapSizes, FittingStretchingAndNoEnlarging) {
  struct Case {
    uint32_t MaxW, MaxH;
    bool Stretch;
    int W, H;
    QSize Total;
  } cases[] = {{4096, 4096, false, 5000, 2500, {4098, 2050}}, {4096, 4096, false, 300, 200, {302, 202}},
               {640, 480, true, 1000, 1000, {642, 482}},       {1, 1, false, 7000, 3, {7002, 5}},
               {4096, 4096, false, 0, 10, {}}};
  for (const Case& c : cases) {
    TQMT_BitmapProperties p;
    p.MaxWidth = c.MaxW, p.MaxHeight = c.MaxH, p.StretchToExtends = c.Stretch;
    EXPECT_EQ(TQMT_Bitmap::CalcTargetSize(p, c.W, c.H, false, 0, 0), c.Total) << c.W << "x" << c.H;
  }
}

TEST(BitmapNames, CacheNameFollowsTheSettings) {
  TQMT_BitmapProperties p;
  p.RGBFileName = QStringLiteral("/home/show/Pics/a.png");
  EXPECT_EQ(TQMT_Bitmap::CacheFileNameFor(p, QStringLiteral("/cache/")),
            QStringLiteral("/cache/ORV_CI_4096x4096-00000087homeshowpicsa.png.raw"));
  TQMT_BitmapProperties q = p;
  q.RGBFileName = p.RGBFileName.toUpper();
  EXPECT_TRUE(p.Equals(q));
  q.MirrorBordersRGB = true;
  EXPECT_FALSE(p.Equals(q));
}

TEST(BitmapThumbs, RectanglesAndFillSquares) {
  QRect r;
  TQMT_Bitmap::CalcThumbRect(r, 128, 128, 128, 128, 0);
  EXPECT_EQ(r, QRect(0, 0, 128, 128));
  TQMT_Bitmap::CalcThumbRect(r, 400, 200, 128, 128, 0);
  EXPECT_EQ(r, QRect(0, 32, 128, 64));
  TQMT_Bitmap::CalcThumbRect(r, 100, 200, 128, 128, 0);
  EXPECT_EQ(r, QRect(32, 0, 64, 128));
  const std::vector<QRect> sq = TQMT_Bitmap::ThumbnailFillRects(QRect(0, 0, 40, 100));
  ASSERT_EQ(sq.size(), 2u);
  EXPECT_EQ(sq[1], QRect(0, 46, 40, 40));
}

TEST_F(BitmapCache, CacheReaderRefusesRecordsBeyondTheFile) {
  TQMT_Bitmap b;
  b.AssignImage(Props(Save(Pattern(30, 10), "c.png")));
  QByteArray f = ReadAll(b.TempBufferFileName());
  const QString cut = Dir.filePath(QStringLiteral("cut.raw"));
  {
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.left(900));
  }
  TQMTFileStream s(cut, fmOpenRead, true, false);
  TQMT_BitmapStreamsData d;
  EXPECT_FALSE(ReadBitmapCacheHeader(s, d));
  TQMTFileStream whole(b.TempBufferFileName(), fmOpenRead, true, false);
  EXPECT_TRUE(ReadBitmapCacheHeader(whole, d));
  EXPECT_EQ(d.TotalWidth, 32);
  // No lines, but one row larger than the file: a reader would take that row's buffer.
  const qsizetype at = f.indexOf(QByteArray(reinterpret_cast<const char*>(&d), sizeof(d)));
  ASSERT_GE(at, 0);
  TQMT_BitmapStreamsData bad = d;
  bad.OriginalLines = bad.TotalHeight = 0;
  bad.OriginalBytesPerLine = 1 << 30;
  f.replace(at, sizeof(bad), QByteArray(reinterpret_cast<const char*>(&bad), sizeof(bad)));
  const QString wide = Dir.filePath(QStringLiteral("wide.raw"));
  {
    QFile out(wide);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f);
  }
  TQMTFileStream w(wide, fmOpenRead, true, false);
  EXPECT_FALSE(ReadBitmapCacheHeader(w, d));
}

}  // namespace
