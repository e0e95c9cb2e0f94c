// A controller drives the Screen window of the real program under Xvfb while a white picture
// stands on the output: the window goes to the place and size sent, black screen fades the
// picture out and back, a frozen screen keeps its last frame while the info text is switched on,
// full screen covers the X screen and comes back, and ".MULTIHEAD=on" (not the keyword) leaves
// the picture as it is. A black screen sent with 2000 ms fades through grey for about that long;
// ".MULTIHEAD=ON" and a preset's name lay the output out over that preset's heads. With the LAN
// server on, a preset's name goes to the server's own presets and on to its clients, and the
// server's preview mode keeps black screen off the local picture while the clients get it.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/FreePorts.h"
#include "common/LANPeer.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>
#include <functional>

namespace {

using apptest::WaitForText;

// The white pixels of the screen and the box around them: the rows and columns holding at least
// 24 of them, so that the pointer Xvfb draws into its screen (white-edged, wherever it rests) is
// no part of the picture.
struct TWhite {
  QRect Box;
  int Count = 0;
};
TWhite WhiteArea(const QImage& Shot) {
  TWhite out;
  std::vector<int> rows(size_t(Shot.height()), 0), columns(size_t(Shot.width()), 0);
  for (int y = 0; y < Shot.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Shot.constScanLine(y));
    for (int x = 0; x < Shot.width(); ++x) {
      if (qRed(row[x]) < 230 || qGreen(row[x]) < 230 || qBlue(row[x]) < 230) continue;
      ++rows[size_t(y)];
      ++columns[size_t(x)];
      ++out.Count;
    }
  }
  constexpr int kLine = 24;
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int y = 0; y < Shot.height(); ++y)
    if (rows[size_t(y)] >= kLine) {
      if (top < 0) top = y;
      bottom = y;
    }
  for (int x = 0; x < Shot.width(); ++x)
    if (columns[size_t(x)] >= kLine) {
      if (left < 0) left = x;
      right = x;
    }
  if (top >= 0 && left >= 0) out.Box = QRect(QPoint(left, top), QPoint(right, bottom));
  return out;
}

// Share of Box's pixels that are an even grey from Low to High: a white picture caught within
// its fade, or (0 to 40) gone black.
double GreyShare(const QImage& Shot, const QRect& Box, int Low = 40, int High = 200) {
  int grey = 0;
  const QRect box = Box & Shot.rect();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Shot.constScanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) {
      const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
      if (r >= Low && r <= High && std::abs(r - g) < 12 && std::abs(r - b) < 12) ++grey;
    }
  }
  return box.isEmpty() ? 0.0 : double(grey) / (double(box.width()) * box.height());
}

class ScreenRowsShow : public apptest::TXvfbProgram {
 protected:
  void StartWithPeer(const std::function<void()>& Settings = {}) {
    ASSERT_TRUE(Controller.listen(QHostAddress::LocalHost, 0));
    apptest::WritePeerSettings(Home, QStringLiteral("Frame_ORV_TCPIPClient_Main_Settings"), Controller.serverPort());
    if (Settings) apptest::WriteProgramSettings(Home, Settings);
    QImage white(64, 64, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString png = Home + QStringLiteral("/white.png");
    ASSERT_TRUE(white.save(png));
    const QString show = apptest::WritePictureShow(Home + QStringLiteral("/White.ORV_Project_lumaVISO_dedovodedada"), png);
    ASSERT_FALSE(show.isEmpty());
    // Two minutes long: the locator can leave the picture's minute.
    QByteArray text = lvtest::ReadFile(show);
    text.replace("Length=600000000", "Length=1200000000");
    ASSERT_TRUE(lvtest::WriteFile(show, text));
    ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
    ASSERT_TRUE(Controller.waitForNewConnection(90000));
    Peer = Controller.nextPendingConnection();
    ASSERT_NE(Peer, nullptr);
  }
  void Send(const char* Command) {
    Peer->write(QByteArray(Command) + "\r\n");
    Peer->waitForBytesWritten(5000);
  }
  // Loose bound for a busy host: shots until the screen shows what is wanted.
  TWhite Until(const std::function<bool(const TWhite&)>& Wanted) {
    TWhite area;
    for (int i = 0; i < 300; ++i) {
      area = WhiteArea(Shot());
      if (Wanted(area)) break;
      QThread::msleep(100);
    }
    return area;
  }
  // The lit screen once its box stays the same for a second (the other windows gone).
  TWhite Settled() {
    TWhite last;
    int same = 0;
    for (int i = 0; i < 300 && same < 10; ++i) {
      const TWhite now = WhiteArea(Shot());
      same = now.Count > 2000 && now.Box == last.Box ? same + 1 : 0;
      last = now;
      QThread::msleep(100);
    }
    return last;
  }
  QTcpServer Controller;
  QTcpSocket* Peer = nullptr;
};

TEST_F(ScreenRowsShow, TheWindowFollowsTheScreenRows) {
  // The log tells each row taken: the freeze below waits on its rows, not on a time.
  ASSERT_NO_FATAL_FAILURE(StartWithPeer([] {
    GlobalSettings_WriteBool(QStringLiteral("RemoteCommands_Manger_Settings"), QStringLiteral("Log_CommandExecution"), true);
  }));
  Send(".SCREENINFOS_OFF");
  Send(".SCREEN_ONLY");
  auto lit = [](const TWhite& A) { return A.Count > 2000; };
  auto dark = [](const TWhite& A) { return A.Count < 1000; };
  const TWhite first = Settled();
  ASSERT_TRUE(lit(first)) << "the picture never came on the screen";
  // The forms the rows do not read change nothing: the black screen after them shows they ran.
  Send(".SCREEN_SETSIZE=800X600");
  Send(".SCREEN_SETPOSITION=100");
  Send(".SCREEN_SETPOSITION=-5,10");
  Send(".BLACKSCREEN_ON=1");
  ASSERT_TRUE(dark(Until(dark))) << "black screen left the picture on";
  Send(".BLACKSCREEN_OFF=1");
  // A loaded host can show a frame of the fade's way back first: what counts is where it stays.
  auto at = [&](const QRect& Box) {
    return [&, Box](const TWhite& A) {
      return lit(A) && (A.Box.topLeft() - Box.topLeft()).manhattanLength() <= 2 &&
             (A.Box.bottomRight() - Box.bottomRight()).manhattanLength() <= 2;
    };
  };
  const TWhite unchanged = Until(at(first.Box));
  ASSERT_TRUE(lit(unchanged)) << "the picture did not come back after the black screen";
  EXPECT_TRUE(at(first.Box)(unchanged)) << "the picture moved: " << unchanged.Box.x() << "," << unchanged.Box.y();

  Send(".SCREEN_SETSIZE=800x600");
  Send(".SCREEN_SETPOSITION=100,50");
  const QRect window(100, 50, 800, 600);
  // A frame drawn while the window takes its new size can stand inside it with the old layout:
  // where the picture settles counts.
  Until([&](const TWhite& A) { return lit(A) && window.contains(A.Box); });
  const TWhite placed = Settled();
  EXPECT_TRUE(window.contains(placed.Box)) << "the picture is not inside the window sent: " << placed.Box.x() << ","
                                            << placed.Box.y() << " " << placed.Box.width() << "x" << placed.Box.height();
  // The picture keeps its ratio: it touches the window's top and bottom or its sides.
  EXPECT_TRUE((placed.Box.top() == 50 && placed.Box.height() == 600) || (placed.Box.left() == 100 && placed.Box.width() == 800));

  // Frozen, the screen keeps the picture after the locator left it; unfrozen it shows the
  // black of that place, and the picture again back at its own.
  // The freeze row comes back once the render thread holds the frame; the jump's once the
  // locator stands where the picture is not.
  Send(".FREEZESCREEN_ON");
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Executed OK: .FREEZESCREEN_ON"), 30000)) << "the freeze was not taken";
  Send(".GOTO_TIME=0:01:30.000");
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Executed OK: .GOTO_TIME="), 30000)) << "the jump was not taken";
  // The span is what is checked: the frozen screen keeps the picture for 2 s after the jump.
  TWhite frozen = WhiteArea(Shot());
  QElapsedTimer held;
  held.start();
  while (lit(frozen) && held.elapsed() < 2000) {
    QThread::msleep(100);
    frozen = WhiteArea(Shot());
  }
  Send(".FREEZESCREEN_OFF=1");
  const TWhite thawed = Until(dark);
  Send(".GOTO_TIME=0:00:10.000");
  const TWhite again = Until(lit);
  EXPECT_TRUE(lit(frozen)) << "the frozen screen did not keep the picture";
  EXPECT_TRUE(dark(thawed)) << "the unfrozen screen kept the picture after the jump made while frozen";
  EXPECT_TRUE(lit(again));

  Send(".SCREENINFOS_OFF");
  // Not the keyword: taken, and the output stays as it is (the black screen after it shows it ran).
  Send(".MULTIHEAD=on");
  Send(".BLACKSCREEN_ON=1");
  ASSERT_TRUE(dark(Until(dark)));
  Send(".BLACKSCREEN_OFF=1");
  const TWhite after = Until(at(placed.Box));
  EXPECT_TRUE(at(placed.Box)(after)) << "the picture moved: " << after.Box.x() << "," << after.Box.y();
  // Full screen without a mode chosen: the default one, the whole X screen; back to the window.
  Send(".FULLSCREEN_ON");
  const TWhite full = Until([](const TWhite& A) { return A.Box.height() >= 1000; });
  EXPECT_GE(full.Box.height(), 1000) << "full screen did not cover the screen";
  Send(".FULLSCREEN_OFF");
  const TWhite windowed = Until([&](const TWhite& A) { return lit(A) && window.contains(A.Box); });
  EXPECT_TRUE(window.contains(windowed.Box)) << "the window did not come back from full screen";
  Terminate();
}

TEST_F(ScreenRowsShow, BlackScreenFadesOverItsTimeAndAPresetBecomesCurrent) {
  // Multi-head in the one window once it is on; a preset of three heads among the loaded ones.
  const QString stage = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Presets/Multihead/Stage.ORV_MultiHeadPreset");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(stage).absolutePath()));
  ASSERT_TRUE(lvtest::WriteFile(stage, "[MAPCP_GlobalSettings]\r\nName=Stage\r\nAdaptersCount=3\r\n"));
  ASSERT_NO_FATAL_FAILURE(StartWithPeer([] {
    const QString section = QStringLiteral("LumaVISO_Manager");
    GlobalSettings_WriteBool(section, QStringLiteral("UseMultihead"), false);
    GlobalSettings_WriteBool(section, QStringLiteral("WindowedMultihead"), true);
    GlobalSettings_WriteBool(QStringLiteral("RemoteCommands_Manger_Settings"), QStringLiteral("Log_CommandExecution"), true);
  }));
  Send(".SCREENINFOS_OFF");
  Send(".SCREEN_ONLY");
  const TWhite first = Settled();
  ASSERT_GT(first.Count, 2000) << "the picture never came on the screen";

  QElapsedTimer fade;
  fade.start();
  Send(".BLACKSCREEN_ON=2000");
  double greyest = 0;
  int64_t darkAfter = -1;
  for (int i = 0; i < 300 && darkAfter < 0; ++i) {
    const QImage shot = Shot();
    greyest = std::max(greyest, GreyShare(shot, first.Box));
    if (GreyShare(shot, first.Box, 0, 40) > 0.95) darkAfter = fade.elapsed();
    QThread::msleep(50);
  }
  EXPECT_GT(greyest, 0.8) << "the picture went dark without fading";
  // A lower bound only: a busy host makes the fade look longer, never shorter.
  EXPECT_GE(darkAfter, 1500) << "the fade was shorter than the time sent";
  Send(".BLACKSCREEN_OFF=1");
  ASSERT_GT(Until([](const TWhite& A) { return A.Count > 2000; }).Count, 2000);

  Send(".MULTIHEAD=ON");
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[1]")))
      << "multi-head did not come on";
  Send(".MULTIHEAD=Stage");
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Executed OK: .MULTIHEAD= (Multihead: Switch preset "
                                                    "(Enable/disable))  Now active: Stage")));
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[2]")))
      << "the output is not laid out over the preset's three heads";
  Terminate();
}

TEST_F(ScreenRowsShow, WithTheLANServerOnAPresetReachesTheClientsAndPreviewKeepsThePicture) {
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const QString stage = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Presets/Multihead/Stage.ORV_MultiHeadPreset");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(stage).absolutePath()));
  ASSERT_TRUE(lvtest::WriteFile(stage, "[MAPCP_GlobalSettings]\r\nName=Stage\r\nAdaptersCount=3\r\n"));
  ASSERT_NO_FATAL_FAILURE(StartWithPeer([&] {
    const QString section = QStringLiteral("ORV_LAN_SERVER_Settings");
    GlobalSettings_WriteString(section, QStringLiteral("Port"), QString::number(port));
    GlobalSettings_WriteString(section, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteBool(section, QStringLiteral("LocalScreen_PreviewMode"), true);
    GlobalSettings_WriteBool(QStringLiteral("RemoteCommands_Manger_Settings"), QStringLiteral("Log_CommandExecution"), true);
  }));
  Send(".SCREENINFOS_OFF");
  Send(".SCREEN_ONLY");
  auto lit = [](const TWhite& A) { return A.Count > 2000; };
  ASSERT_TRUE(lit(Settled())) << "the picture never came on the screen";

  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(client.waitForConnected(10000));
  lan::TLANWireDecoder decoder;
  QString got;
  auto receive = [&](const QString& Part) {
    for (QDeadlineTimer deadline(60000); !got.contains(Part) && !deadline.hasExpired();)
      if (client.waitForReadyRead(200)) got += decoder.Decode(client.readAll());
    return got.contains(Part);
  };
  std::optional<QString> answer;
  for (QDeadlineTimer deadline(60000); !(answer = IdentificationAnswerFor(got, 5, QStringLiteral("n1"))) &&
                                       !deadline.hasExpired();)
    if (client.waitForReadyRead(200)) got += decoder.Decode(client.readAll());
  ASSERT_TRUE(answer.has_value()) << got.toStdString();
  client.write(lan::TextToWire(*answer));
  ASSERT_TRUE(receive(QStringLiteral("^Authentification:"))) << got.toStdString();

  got.clear();
  Send(".MULTIHEAD=Stage");
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Executed OK: .MULTIHEAD= (Multihead: Switch preset "
                                                    "(Enable/disable))  Now active (server): Stage")));
  EXPECT_TRUE(receive(QStringLiteral(") of Stage#NumHeads:"))) << got.toStdString();

  Send(".BLACKSCREEN_ON=1");
  EXPECT_TRUE(receive(QStringLiteral("^SendBlackScreenMode=-1;"))) << got.toStdString();
  // A few frames more than the fade would take: the local picture stays.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(lit(WhiteArea(Shot()))) << "preview mode let black screen darken the local picture";
    QThread::msleep(100);
  }
  Terminate();
}

}  // namespace
