// An older show with a D-AVE track and a DMX track as the operator opens it: the real program under
// Xvfb makes both tracks (it used to log them as unknown track types and drop them), and the fade
// on the D-AVE track is drawn in the lamp's yellow.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

#include <csignal>

namespace {

constexpr int64_t Sec = 10'000'000;

class DeviceTracksShow : public apptest::TXvfbProgram {
 protected:
  QString WriteShow() {
    const QString text = QStringLiteral(
        "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
        "[Global_Settings]\r\nLength=600000000\r\nTrackCount=2\r\n\r\n"
        "[TrackInfos_0]\r\nType=TPCOMSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=slides\r\n\r\n"
        "[TrackInfos_1]\r\nType=TDMXSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=dimmer\r\n\r\n"
        "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
        "[Command_0]\r\nType=5\r\nCommandGUID=1\r\nAddress=0\r\nStartTime=%1\r\nDuration=%2\r\n"
        "DestBrightness=100\r\n\r\n")
                             .arg(1 * Sec)
                             .arg(2 * Sec);
    const QString show = Home + QStringLiteral("/Slides.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
  // Pure yellow pixels below the menu and tool bar (the fade's body and the held part after it).
  static int YellowPixels(const QImage& Screen) {
    int n = 0;
    for (int y = 60; y < Screen.height(); ++y)
      for (int x = 0; x < Screen.width(); ++x) n += Screen.pixel(x, y) == qRgb(255, 255, 0) ? 1 : 0;
    return n;
  }
};

TEST_F(DeviceTracksShow, BothTracksAreMadeAndTheFadeIsDrawn) {
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const QString log = apptest::ReadUtf16(LogFile());
  EXPECT_FALSE(log.contains(QStringLiteral("Unknown track type [TPCOMSpurControl]")));
  EXPECT_FALSE(log.contains(QStringLiteral("Unknown track type [TDMXSpurControl]")));
  // The window settles into its size first: wait for the lamp's colour, loosely bounded.
  int yellow = 0;
  QDeadlineTimer deadline(60000);
  while (yellow < 50 && !deadline.hasExpired()) {
    yellow = YellowPixels(Shot());
    if (yellow < 50) QThread::msleep(200);
  }
  EXPECT_GE(yellow, 50) << "no fade drawn on a D-AVE track";
  if (const pid_t program = ProgramPid(); program != 0) ::kill(program, SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

}  // namespace
