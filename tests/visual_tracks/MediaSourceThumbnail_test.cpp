// The thumbnail of a load-object command's media source: made from the file once per source
// name, fitted into 256 x 256 and centred; none for files no picture reader knows.
#include "VisualTracksTestSupport.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "visual_tracks/LumaVISO_MediaThumbnail.h"

#include <gst/gst.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThreadPool>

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

// A green 160 x 120 VP8 clip of a second in Dir; empty when no encoder is there.
QString GreenClip(const QString& Dir) {
  gst_init(nullptr, nullptr);
  const QString path = Dir + QStringLiteral("/green.webm");
  const QByteArray desc = QStringLiteral("videotestsrc pattern=green num-buffers=25 ! video/x-raw,width=160,height=120,"
                                         "framerate=25/1 ! vp8enc deadline=1 ! webmmux ! filesink location=\"%1\"")
                              .arg(path)
                              .toUtf8();
  GstElement* p = gst_parse_launch(desc.constData(), nullptr);
  if (!p) return QString();
  gst_element_set_state(p, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(p);
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
  return ok ? path : QString();
}

// A video's first frame, fitted and centred like a picture; nothing (and why) for a file that
// does not decode.
TEST_F(MediaSourceThumbnail, AVideoGivesItsFirstFrameAndABrokenOneNone) {
  const QString clip = GreenClip(Dir);
  if (clip.isEmpty()) GTEST_SKIP() << "no VP8 encoder";
  QString why;
  const QImage t = VideoFileThumbnail(clip, 256, &why);
  ASSERT_EQ(t.size(), QSize(256, 256)) << why.toStdString();
  const QRgb c = t.pixel(128, 128);
  EXPECT_TRUE(qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60) << std::hex << c;
  EXPECT_EQ(t.pixel(128, 10), qRgb(0, 0, 0)) << "a 4:3 frame leaves black above it";
  const QString broken = Dir + QStringLiteral("/broken.webm");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, '\x5a'));
  f.close();
  EXPECT_TRUE(VideoFileThumbnail(broken, 256, &why).isNull());
  EXPECT_FALSE(why.isEmpty());
  EXPECT_TRUE(VideoFileThumbnail(Dir + QStringLiteral("/missing.webm"), 256).isNull());
}

// The command's video thumbnail is decoded off the main thread and taken there: none until it
// comes, the frame once it has; a source changed meanwhile keeps its own thumbnail.
TEST_F(MediaSourceThumbnail, AVideoSourcesFrameComesLaterAndOnlyForItsSource) {
  const QString clip = GreenClip(Dir);
  if (clip.isEmpty()) GTEST_SKIP() << "no VP8 encoder";
  auto* c = Object(3, 0, 10 * Sec);
  c->StreamingMediaDataObject()->SetVideoSourceIndex(0);
  const auto settle = [] {
    QThreadPool::globalInstance()->waitForDone(30000);
    QCoreApplication::processEvents();
  };
  const QImage* t = ThumbOf(c, clip);
  settle();
  t = c->GetStreamingMediaThumbnailBitmap();
  ASSERT_NE(t, nullptr) << "the video's frame never came";
  EXPECT_GT(qGreen(t->pixel(128, 128)), 200);

  // Another source before the frame is ready: the frame is dropped.
  const QString copy = Dir + QStringLiteral("/copy.webm");
  ASSERT_TRUE(QFile::copy(clip, copy));
  EXPECT_EQ(ThumbOf(c, copy), nullptr) << "not decoded yet";
  ThumbOf(c, Picture(QStringLiteral("blue.png"), 64, 64, qRgb(0, 0, 255)));
  settle();
  t = c->GetStreamingMediaThumbnailBitmap();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixel(128, 128), qRgb(0, 0, 255)) << "the earlier source's frame replaced the picture's";

  // A command deleted (and freed) before its frame is ready: the frame that comes later finds
  // nobody to hand it to (a sanitizer or valgrind run sees no access to the freed command).
  auto* gone = Object(4, 0, 10 * Sec);
  gone->StreamingMediaDataObject()->SetVideoSourceIndex(0);
  EXPECT_EQ(ThumbOf(gone, Dir + QStringLiteral("/copy.webm")), nullptr);
  Edit([&] { gone->DeleteCommand(); });
  settle();
}

}  // namespace
