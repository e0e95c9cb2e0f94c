// The running program takes a controller's commands over its TCP/IP client window: the main
// client connects to the test's peer on loopback, a ".TCPIP_CLIENT_SEND=" it receives comes
// back through that client, and ".SHUTDOWN_PROGRAM" closes the program by itself (exit code 0,
// no question asked of anybody at the computer). Under Xvfb the screen rows change what the
// Screen window shows: the other windows go, the info text comes and goes, the window moves to
// the place sent, hides and draws again when shown. A program started maximized has its window
// asked maximized of the window manager, as a window manager listening on the root window gets it.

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
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <xcb/xcb.h>

#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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
  // Moved, the window shows its text again once it has drawn at its new place.
  const TBright moved = until([&](const TBright& A) {
    return A.Box.left() >= 400 && A.Box.top() >= 300 && A.Count > plain.Count + 200;
  });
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

// ".SYS_EXECUTE_MAXIMIZED=" from a controller: the small window program starts with its argument,
// and once its window maps the program asks the window manager (here: whoever listens on the
// root window) to maximize that very window, and logs it.
TEST_F(RemoteScreenRows, AProgramStartedMaximizedHasItsWindowAskedMaximized) {
  QTcpServer controller;
  ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
  apptest::WritePeerSettings(Home, QStringLiteral("Frame_ORV_TCPIPClient_Main_Settings"), controller.serverPort());
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(controller.waitForNewConnection(90000)) << ReadUtf16(LogFile()).toStdString();
  QTcpSocket* peer = controller.nextPendingConnection();
  ASSERT_NE(peer, nullptr);

  // A window manager's view of the program's X server.
  setenv("XAUTHORITY", ProgramVariable("XAUTHORITY").constData(), 1);
  xcb_connection_t* x = xcb_connect(ProgramVariable("DISPLAY").constData(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(x));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  const auto atom = [x](const char* Name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE"), vert = atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                   horz = atom("_NET_WM_STATE_MAXIMIZED_HORZ");

  const QString file = Home + QStringLiteral("/started-window.txt");
  // Inside "<" ">", as a controller sends a value that may hold a '.' followed by a blank (a
  // clone or home in a folder made by mktemp): without them the argument would go as a command.
  peer->write(".SYS_EXECUTE_MAXIMIZED=<\"" LV_WINDOW_PROGRAM "\" " + file.toUtf8() + ">\r\n");
  peer->waitForBytesWritten(5000);
  xcb_window_t asked = XCB_WINDOW_NONE;
  for (QDeadlineTimer d(60000); asked == XCB_WINDOW_NONE && !d.hasExpired();) {
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    ::poll(&fd, 1, 200);
    while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == state && m->data.data32[0] == 1 &&
          m->data.data32[1] == vert && m->data.data32[2] == horz)
        asked = m->window;
      std::free(e);
    }
  }
  EXPECT_NE(asked, xcb_window_t(XCB_WINDOW_NONE)) << "no maximize request reached the root window";
  // The very window the started program mapped (it wrote its id once mapped).
  EXPECT_TRUE(apptest::WaitUntil([&] { return QFile::exists(file); }, 30000));
  EXPECT_EQ(lvtest::ReadFile(file).trimmed().toUInt(), asked);
  const QRegularExpression logged(QRegularExpression::escape(QStringLiteral("Window of [" LV_WINDOW_PROGRAM "] (process ")) +
                                  QStringLiteral("\\d+\\): maximized"));
  EXPECT_TRUE(apptest::WaitUntil([&] { return logged.match(ReadUtf16(LogFile())).hasMatch(); }, 30000));
  // The started program goes with its window's process id.
  xcb_get_property_reply_t* pid =
      xcb_get_property_reply(x, xcb_get_property(x, 0, asked, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
  if (pid && xcb_get_property_value_length(pid) >= 4) ::kill(pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(pid))), SIGTERM);
  std::free(pid);
  xcb_disconnect(x);
  Terminate();
}

}  // namespace
