// The running program takes a controller's commands over its TCP/IP client window: the main
// client connects to the test's peer on loopback, a ".TCPIP_CLIENT_SEND=" it receives comes
// back through that client, and ".SHUTDOWN_PROGRAM" closes the program by itself (exit code 0,
// no question asked of anybody at the computer). Under Xvfb the screen rows change what the
// Screen window shows: the other windows go, the info text comes and goes, the window moves to
// the place sent, hides and draws again when shown.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QThread>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdlib>
#include <functional>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

// The screen's bright pixels (the output's texts on black) and the box around them; the X
// server's cursor at the screen's centre is left out.
struct TBright {
  QRect Box;
  int Count = 0;
};
TBright BrightArea(const QImage& Shot) {
  TBright out;
  const QPoint centre(Shot.width() / 2, Shot.height() / 2);
  for (int y = 0; y < Shot.height(); ++y)
    for (int x = 0; x < Shot.width(); ++x) {
      if (std::abs(x - centre.x()) < 20 && std::abs(y - centre.y()) < 20) continue;
      if (qGray(Shot.pixel(x, y)) <= 160) continue;
      out.Box |= QRect(x, y, 1, 1);
      ++out.Count;
    }
  return out;
}

TEST(RemoteCommandsAct, PeerCommandsEchoThroughTheClientWindowAndExitTheProgram) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  QProcessEnvironment env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QTcpServer controller;
  ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
  apptest::WritePeerSettings(home, QStringLiteral("Frame_ORV_TCPIPClient_Main_Settings"), controller.serverPort());

  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString log = apptest::ProgramLog(home);
  ASSERT_TRUE(WaitForText(log, QStringLiteral("Created TCP/IP Client"))) << ReadUtf16(log).toStdString();
  ASSERT_TRUE(controller.waitForNewConnection(90000)) << ReadUtf16(log).toStdString();
  QTcpSocket* peer = controller.nextPendingConnection();
  ASSERT_NE(peer, nullptr);

  peer->write(".TCPIP_CLIENT_SEND=hello\r\n");
  peer->waitForBytesWritten(5000);
  QByteArray got;
  QDeadlineTimer deadline(60000);
  while (!got.contains("hello") && !deadline.hasExpired())
    if (peer->waitForReadyRead(200)) got += peer->readAll();
  EXPECT_EQ(got, QByteArray("hello")) << ReadUtf16(log).toStdString();

  peer->write(".SHUTDOWN_PROGRAM\r\n");
  peer->waitForBytesWritten(5000);
  ASSERT_TRUE(p.waitForFinished(90000)) << ReadUtf16(log).toStdString();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

class RemoteScreenRows : public apptest::TXvfbProgram {};

TEST_F(RemoteScreenRows, InfoTextComesAndGoesAndTheWindowMovesWhereSent) {
  QTcpServer controller;
  ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
  apptest::WritePeerSettings(Home, QStringLiteral("Frame_ORV_TCPIPClient_Main_Settings"), controller.serverPort());
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  ASSERT_TRUE(controller.waitForNewConnection(90000));
  QTcpSocket* peer = controller.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  auto send = [&](const char* Command) {
    peer->write(QByteArray(Command) + "\r\n");
    peer->waitForBytesWritten(5000);
  };
  // Loose bound for a busy host: shots until the screen shows what is wanted.
  auto until = [&](const std::function<bool(const TBright&)>& Wanted) {
    TBright area;
    for (int i = 0; i < 300; ++i) {
      area = BrightArea(Shot());
      if (Wanted(area)) break;
      QThread::msleep(100);
    }
    return area;
  };
  // Only the Screen window stays: the main window's bright widgets leave the screen. What is
  // left bright is the play status line.
  send(".SCREEN_ONLY");
  send(".SCREENINFOS_OFF");
  const TBright plain = until([](const TBright& A) { return A.Count > 0 && A.Count < 3000; });
  ASSERT_LT(plain.Count, 3000) << "the other windows stayed on the screen";
  send(".SCREENINFOS_ON");
  const TBright shown = until([&](const TBright& A) { return A.Count > plain.Count + 200; });
  ASSERT_GT(shown.Count, plain.Count + 200) << "the info text never came on the screen";
  // Ignored forms first: neither moves the window.
  send(".SCREEN_SETPOSITION=-5,10");
  send(".SCREEN_SETPOSITION=400");
  send(".SCREEN_SETPOSITION=400,300");
  const TBright moved = until([](const TBright& A) { return A.Box.left() >= 400 && A.Box.top() >= 300; });
  EXPECT_GE(moved.Box.left(), 400) << "from " << shown.Box.left();
  EXPECT_GE(moved.Box.top(), 300) << "from " << shown.Box.top();
  send(".SCREENINFOS_TOGGLE");
  // The status line's length varies with what the program reports; the info text is the bulk.
  const TBright hidden = until([&](const TBright& A) { return A.Count + 150 < moved.Count; });
  EXPECT_LT(hidden.Count + 150, moved.Count) << "the info text stayed";
  // The Screen window itself goes, its status line with it.
  send(".SCREEN_HIDE=");
  EXPECT_EQ(until([](const TBright& A) { return A.Count == 0; }).Count, 0) << "the Screen window stayed";
  // Shown again after the stay-on-top the moves asked for, it draws again where it was.
  send(".SCREEN_HIDE=0");
  const TBright back = until([&](const TBright& A) { return A.Count > 0 && A.Box.left() >= 400; });
  EXPECT_GT(back.Count, 0) << "the Screen window stayed blank after it was shown again";
  EXPECT_GE(back.Box.left(), 400);
  Terminate();
}

}  // namespace
