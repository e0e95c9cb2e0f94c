// A video on an object track as the operator sees it: the real program under Xvfb opens a
// project whose load-object command shows a WebM from 1 s (red for its first two seconds, blue
// after), and, started, the Screen window shows the red picture and later the blue one where the
// object lies; the player pool names the player it made.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstring>

namespace {

using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;
constexpr int kFrames = 150, kRedFrames = 50;  // 6 s at 25 fps, red for the first 2 s

// A 160 x 120 VP8 WebM whose frames are red, then blue; false when the encoder is missing.
bool WriteColourClip(const QString& Path) {
  gst_init(nullptr, nullptr);
  GError* error = nullptr;
  const QByteArray desc = QStringLiteral(
                              "appsrc name=src format=time caps=video/x-raw,format=I420,width=160,height=120,"
                              "framerate=25/1 ! vp8enc deadline=1 keyframe-max-dist=10 ! webmmux ! filesink "
                              "location=\"%1\"")
                              .arg(Path)
                              .toUtf8();
  GstElement* p = gst_parse_launch(desc.constData(), &error);
  if (error) {
    g_error_free(error);
    if (p) gst_object_unref(p);
    return false;
  }
  GstElement* src = gst_bin_get_by_name(GST_BIN(p), "src");
  gst_element_set_state(p, GST_STATE_PLAYING);
  const gsize luma = 160 * 120, chroma = 80 * 60;
  for (int i = 0; i < kFrames; ++i) {
    // Limited-range BT.601 red and blue.
    const bool red = i < kRedFrames;
    GstBuffer* b = gst_buffer_new_allocate(nullptr, luma + 2 * chroma, nullptr);
    GstMapInfo m;
    gst_buffer_map(b, &m, GST_MAP_WRITE);
    std::memset(m.data, red ? 81 : 41, luma);
    std::memset(m.data + luma, red ? 90 : 240, chroma);
    std::memset(m.data + luma + chroma, red ? 240 : 110, chroma);
    gst_buffer_unmap(b, &m);
    GST_BUFFER_PTS(b) = GstClockTime(i) * 40 * GST_MSECOND;
    GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(src), b);
  }
  gst_app_src_end_of_stream(GST_APP_SRC(src));
  GstBus* bus = gst_element_get_bus(p);
  GstMessage* msg =
      gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(src);
  gst_object_unref(p);
  return ok;
}

// Pixels of one plain colour that were not so before the show started.
int AreaOf(const QImage& Now, const QImage& Before, bool Red) {
  int n = 0;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x) {
      const int r = qRed(a[x]), g = qGreen(a[x]), bl = qBlue(a[x]);
      const int main = Red ? r : bl, other = Red ? bl : r;
      n += a[x] != b[x] && main >= 150 && g * 4 < main && other * 4 < main;
    }
  }
  return n;
}
constexpr int kPictureArea = 1500;

class VideoPlays : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    Port = FreePort();
    ASSERT_NE(Port, 0);
  }
  QString WriteShow(const QString& Clip) {
    apptest::WriteRemoteServerSettings(Home, Port);
    apptest::TShowText show(1);
    show.Track(0, kAddress, QStringLiteral("video"));
    show.Command(devclass::ObjectLoadObject, kAddress, 1 * Sec, 60 * Sec,
                 QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\nVideoPlayback_0=1\r\nSMOD_SourceFile=") + Clip +
                     QStringLiteral("\r\n"));
    show.Command(devclass::ObjectFadeColorRGB, kAddress, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
    show.Command(devclass::ObjectFadeColorA, kAddress, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
    const QString file = show.Write(Home + QStringLiteral("/Video.ORV_Project_lumaVISO_dedovodedada"));
    EXPECT_FALSE(file.isEmpty());
    return file;
  }
  void Send(const QByteArray& Command) { ASSERT_TRUE(apptest::SendRemoteText(Port, Command)); }
  uint16_t Port = 0;
};

TEST_F(VideoPlays, TheScreenFollowsTheVideosColoursWhilePlaying) {
  const QString clip = Home + QStringLiteral("/colours.webm");
  if (!WriteColourClip(clip)) GTEST_SKIP() << "no VP8 encoder";
  const QString show = WriteShow(clip);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  QThread::msleep(3000);
  const QImage before = Shot();
  EXPECT_LT(AreaOf(before, before, true), 1);  // the check's floor

  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  QElapsedTimer t;
  t.start();
  qint64 redAt = -1, blueAt = -1;
  // Loose bounds: a busy host plays late; the shots tell where the video stands.
  while (t.elapsed() < 40000 && blueAt < 0) {
    const QImage now = Shot();
    if (redAt < 0 && AreaOf(now, before, true) >= kPictureArea) redAt = t.elapsed();
    if (redAt >= 0 && AreaOf(now, before, false) >= kPictureArea) blueAt = t.elapsed();
    QThread::msleep(100);
  }
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Created new videoplayer [1]")));
  ASSERT_GE(redAt, 0) << "the video's red frames never came on the screen";
  ASSERT_GE(blueAt, 0) << "the video never turned blue";
  EXPECT_GT(blueAt - redAt, 500) << "red and blue came together: the frames do not follow the position";
  Terminate();
}

}  // namespace
