// The thumbnail of a load-object command's media source: made from the file once per source
// name, fitted into 256 x 256 and centred; none for files no picture reader knows.
#include "VisualTracksTestSupport.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "visual_tracks/LumaVISO_MediaThumbnail.h"

#include <QFile>
#include <QImage>

using namespace vttest;

namespace {

class MediaSourceThumbnail : public VisualStore {
 protected:
  QString Picture(const QString& Name, int W, int H, QRgb Colour) {
    QImage im(W, H, QImage::Format_RGB32);
    im.fill(Colour);
    const QString path = Dir + QLatin1Char('/') + Name;
    EXPECT_TRUE(im.save(path));
    return path;
  }
  const QImage* ThumbOf(TLumaVISOObjectLoadObjectCommand* C, const QString& Source) {
    C->StreamingMediaDataObject()->SetSourceName(Source);
    return C->GetStreamingMediaThumbnailBitmap();
  }
};

struct TFitCase {
  const char* Name;
  int W, H;
  QRect Covered;  // of the 256 x 256 thumbnail
};
const TFitCase kFits[] = {
    {"wide", 1024, 512, QRect(0, 64, 256, 128)},
    {"tall", 300, 600, QRect(64, 0, 128, 256)},
    {"small", 100, 50, QRect(78, 103, 100, 50)},  // keeps its size, centred
};

class MediaFileThumbnailFit : public MediaSourceThumbnail, public testing::WithParamInterface<TFitCase> {};

TEST_P(MediaFileThumbnailFit, ThePictureFitsCentredOnBlack) {
  const TFitCase& c = GetParam();
  const QImage t = MediaFileThumbnail(Picture(QStringLiteral("p.png"), c.W, c.H, qRgb(30, 200, 90)), 256);
  ASSERT_EQ(t.size(), QSize(256, 256));
  const QRect r = c.Covered;
  for (QPoint p : {r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1), r.center()})
    EXPECT_EQ(t.pixel(p), qRgb(30, 200, 90)) << c.Name << " " << p.x() << "," << p.y();
  if (r.left() > 1) EXPECT_EQ(t.pixel(r.left() - 2, r.center().y()), qRgb(0, 0, 0)) << c.Name;
  if (r.top() > 1) EXPECT_EQ(t.pixel(r.center().x(), r.top() - 2), qRgb(0, 0, 0)) << c.Name;
}
INSTANTIATE_TEST_SUITE_P(Shapes, MediaFileThumbnailFit, testing::ValuesIn(kFits),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(MediaSourceThumbnail, MadeOncePerSourceNameAndNoneForOtherFiles) {
  auto* c = Object(3, 0, 10 * Sec);
  const QString red = Picture(QStringLiteral("Red.png"), 64, 64, qRgb(255, 0, 0));
  const QImage* t = ThumbOf(c, red);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size(), QSize(256, 256));
  EXPECT_EQ(t->pixel(128, 128), qRgb(255, 0, 0));
  EXPECT_EQ(ThumbOf(c, red.toUpper().replace(Dir.toUpper(), Dir)), t) << "a change of case only keeps it";

  const QString text = Dir + QStringLiteral("/notes.txt");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  EXPECT_EQ(ThumbOf(c, text), nullptr);
  EXPECT_EQ(ThumbOf(c, Dir + QStringLiteral("/missing.png")), nullptr);
  EXPECT_EQ(ThumbOf(c, QString()), nullptr);

  const QImage* blue = ThumbOf(c, Picture(QStringLiteral("blue.png"), 64, 64, qRgb(0, 0, 255)));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->pixel(128, 128), qRgb(0, 0, 255));
}

}  // namespace
