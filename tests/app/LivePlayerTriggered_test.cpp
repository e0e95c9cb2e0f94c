// A live player as the operator uses it: the real program under Xvfb opens a project whose
// load-object command plays a red WebM on its own clock, waiting for a start command. While the
// show runs nothing red is on the Screen; ".IA_LivePlayer_TriggerStart=" over the TCP channel
// starts the player and the red picture fades in where the object lies.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <gst/gst.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 5;

// Four seconds of a red 160 x 120 VP8 WebM; false when the encoder is missing.
bool WriteRedClip(const QString& Path) {
  gst_init(nullptr, nullptr);
  GError* error = nullptr;
  const QByteArray desc = QStringLiteral(
                              "videotestsrc pattern=red num-buffers=100 ! video/x-raw,width=160,height=120,"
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
  gst_element_set_state(p, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(p);
  GstMessage* msg =
      gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
  return ok;
}

// Strongly red pixels that were not so on the reference shot.
int RedArea(const QImage& Now, const QImage& Before) {
  int n = 0;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x)
      n += a[x] != b[x] && qRed(a[x]) >= 150 && qGreen(a[x]) * 4 < qRed(a[x]) && qBlue(a[x]) * 4 < qRed(a[x]);
  }
  return n;
}
constexpr int kPictureArea = 1500;

class LivePlayerTriggered : public apptest::TXvfbProgram {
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
    show.Track(0, kAddress, QStringLiteral("live"));
    show.Command(devclass::ObjectLoadObject, kAddress, 1 * Sec, 60 * Sec,
                 QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\nVideoPlayback_0=1\r\nSMOD_UseOwnClock=1\r\n"
                                "Start_TriggeredByCommand=1\r\nLoop_NumLoops=-1\r\nLiveStreamFadeInTime=0\r\n"
                                "SMOD_SourceFile=") +
                     Clip + QStringLiteral("\r\n"));
    show.Command(devclass::ObjectFadeColorRGB, kAddress, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
    show.Command(devclass::ObjectFadeColorA, kAddress, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
    const QString file = show.Write(Home + QStringLiteral("/Live.ORV_Project_lumaVISO_dedovodedada"));
    EXPECT_FALSE(file.isEmpty());
    return file;
  }
  void Send(const QByteArray& Command) { ASSERT_TRUE(apptest::SendRemoteText(Port, Command)); }
  // The largest red area seen within Ms.
  int MostRedWithin(const QImage& Before, qint64 Ms, int Enough) {
    QElapsedTimer t;
    t.start();
    int most = 0;
    while (t.elapsed() < Ms && most < Enough) {
      most = std::max(most, RedArea(Shot(), Before));
      QThread::msleep(100);
    }
    return most;
  }
  uint16_t Port = 0;
};

TEST_F(LivePlayerTriggered, TheStartCommandFadesTheWaitingPlayerIn) {
  const QString clip = Home + QStringLiteral("/red.webm");
  if (!WriteRedClip(clip)) GTEST_SKIP() << "no VP8 encoder";
  const QString show = WriteShow(clip);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  QThread::msleep(3000);
  const QImage before = Shot();

  ASSERT_NO_FATAL_FAILURE(Send(".START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Started live player (Address: 5)")));
  // Waiting for its trigger the player draws nothing, however long the show runs.
  EXPECT_LT(MostRedWithin(before, 4000, kPictureArea), kPictureArea) << "the player showed before its start";

  ASSERT_NO_FATAL_FAILURE(Send(".IA_LivePlayer_TriggerStart=5;0;500"));
  EXPECT_GE(MostRedWithin(before, 30000, kPictureArea), kPictureArea) << "the started player never showed";
  Terminate();
}

}  // namespace
