// A video object's additional filter as the operator sees it: the real program under Xvfb opens
// a project whose load-object command names a picture filter after the decoder ("mirror", which
// reflects the left half into the right), and, started, the Screen window shows the clip's left
// red half on both sides where the clip itself is red on the left and blue on the right.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/GstPipeline.h"
#include "common/TestEnv.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <gst/gst.h>

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

namespace {

using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;

// Plain red or plain blue pixels of Now that were something else before the show started.
int NewPixelsOf(const QImage& Now, const QImage& Before, bool Red) {
  int n = 0;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* now = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* was = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x) {
      const int strong = Red ? qRed(now[x]) : qBlue(now[x]), weak = Red ? qBlue(now[x]) : qRed(now[x]);
      n += now[x] != was[x] && strong >= 150 && 4 * qGreen(now[x]) < strong && 4 * weak < strong;
    }
  }
  return n;
}

class VideoFilter : public apptest::TXvfbProgram {};

TEST_F(VideoFilter, ANamedFilterAfterTheDecoderChangesThePictureOnTheScreen) {
  gst_init(nullptr, nullptr);
  if (!gstown::HasFactory("mirror")) GTEST_SKIP() << "no mirror element";
  const QString clip = Home + QStringLiteral("/halves.webm");
  // 8 s: red on the left half, blue on the right.
  if (!lvtest::RunPipeline(
          QStringLiteral("compositor name=c sink_1::xpos=80 ! video/x-raw,width=160,height=120,framerate=25/1 ! "
                         "videoconvert ! vp8enc deadline=1 keyframe-max-dist=10 ! webmmux ! filesink location=") +
          clip +
          QStringLiteral(" videotestsrc num-buffers=200 pattern=solid-color foreground-color=0xffff0000 ! "
                         "video/x-raw,width=80,height=120,framerate=25/1 ! c. "
                         "videotestsrc num-buffers=200 pattern=solid-color foreground-color=0xff0000ff ! "
                         "video/x-raw,width=80,height=120,framerate=25/1 ! c.")))
    GTEST_SKIP() << "no VP8 encoder or compositor";
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  apptest::WriteRemoteServerSettings(Home, port);
  apptest::TShowText show(1);
  show.Track(0, kAddress, QStringLiteral("video"));
  show.Command(devclass::ObjectLoadObject, kAddress, 1 * Sec, 60 * Sec,
               QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\nVideoPlayback_0=1\r\nSMOD_SourceFile=") + clip +
                   QStringLiteral("\r\nPreferred_Additional_VideoFilter_DSFC_CategoryIndex_=0\r\n"
                                  "Preferred_Additional_VideoFilter_DSFC_CategoryName_=DirectShow Filters\r\n"
                                  "Preferred_Additional_VideoFilter_DSFC_FilterName_=mirror\r\n"));
  show.Command(devclass::ObjectFadeColorRGB, kAddress, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
  show.Command(devclass::ObjectFadeColorA, kAddress, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
  const QString project = show.Write(Home + QStringLiteral("/Filter.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_FALSE(project.isEmpty());

  ASSERT_NO_FATAL_FAILURE(StartProgram({project}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + project + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  const QImage before = Shot();
  ASSERT_TRUE(apptest::SendRemoteText(port, ".START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Created new videoplayer [1]")));

  // The picture's full area red, then some more shots: blue never comes where the clip has it.
  constexpr int kPicture = 1500;
  QElapsedTimer t;
  t.start();
  int shotsRed = 0, mostBlue = 0, mostRed = 0;
  while (t.elapsed() < 40000 && shotsRed < 10) {
    const QImage now = Shot();
    const int red = NewPixelsOf(now, before, true);
    mostRed = std::max(mostRed, red);
    if (red >= kPicture) {
      ++shotsRed;
      mostBlue = std::max(mostBlue, NewPixelsOf(now, before, false));
    }
    QThread::msleep(100);
  }
  ASSERT_EQ(shotsRed, 10) << "the picture never came on the screen red (most red pixels: " << mostRed << ")";
  EXPECT_LT(mostBlue, kPicture / 20) << "the clip's blue right half shows: the filter did not run";
  const QString log = apptest::ReadUtf16(LogFile());
  EXPECT_TRUE(log.contains(QStringLiteral("Additional video-filter: mirror OK")));
  EXPECT_FALSE(log.contains(QStringLiteral("Additional video-filter: mirror ERROR")));
  Terminate();
}

}  // namespace
