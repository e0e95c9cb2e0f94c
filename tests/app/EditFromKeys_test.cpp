// The operator edits a show with the keyboard and the mouse: the real program under Xvfb opens a
// project with a control track holding one command; Ctrl+A and Ctrl+C copy it, Ctrl+V and a click
// further right on the track paste a copy there (its pixels change), Ctrl+Z takes it away again.
// Fault guarded: undo, the clipboard and paste were disabled in the main window.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QThread>

#include <csignal>
#include <functional>
#include <algorithm>
#include <optional>

namespace {

constexpr int64_t Sec = 10'000'000;

// The pixels that differ between two screens, as their bounding box (empty: none); only rows
// Rows when given.
QRect Changed(const QImage& A, const QImage& B, QRect Rows = QRect()) {
  QRect box;
  if (A.size() != B.size()) return box;
  const QRect area = Rows.isNull() ? A.rect() : Rows.intersected(A.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x)
      if (a[x] != b[x]) box |= QRect(x, y, 1, 1);
  }
  return box;
}

// The control command's marker: the first light block of at least 3 x 3 pixels below the ruler
// and right of the track headers (160 px; text strokes are thinner); its top left corner.
constexpr int kHeaderWidth = 160;  // a project without its own keeps the timeline's

std::optional<QPoint> CommandMarker(const QImage& Screen) {
  const auto light = [&](int X, int Y) {
    const QRgb p = Screen.pixel(X, Y);
    return std::min({qRed(p), qGreen(p), qBlue(p)}) > 170;
  };
  for (int y = 95; y < std::min(Screen.height() - 3, 300); ++y)
    for (int x = kHeaderWidth + 10; x < Screen.width() - 3; ++x) {
      bool block = true;
      for (int dy = 0; dy < 3 && block; ++dy)
        for (int dx = 0; dx < 3 && block; ++dx) block = light(x + dx, y + dy);
      if (block) return QPoint(x, y);
    }
  return std::nullopt;
}

class EditFromKeys : public apptest::TXvfbProgram {
 protected:
  // The program's environment as the user's session gives it, without the silent sound driver.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    Env = apptest::ProgramEnvironment(Home, QStringLiteral("xcb"));
  }
  // One control track with one command from 1 s to 6 s.
  QString WriteShow() {
    const QString text = QStringLiteral(
        "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
        "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n"
        "[TrackInfos_0]\r\nType=TControlSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=control\r\n\r\n"
        "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
        "[Command_0]\r\nType=9\r\nCommandGUID=1\r\nAddress=0\r\nStartTime=%1\r\nDuration=%2\r\nAction=0\r\n\r\n")
                             .arg(1 * Sec)
                             .arg(5 * Sec);
    const QString show = Home + QStringLiteral("/Cues.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
  // The screen below the menu and the tool bar, whose meters move all the time.
  static QRect Below(const QImage& Screen) { return QRect(0, kTopRows, Screen.width(), Screen.height() - kTopRows); }
  static constexpr int kTopRows = 60;
  // The screen once it has not changed below the top for half a second (at most TimeoutMs).
  QImage SettledShot(int TimeoutMs = 20000) {
    QImage last = Shot();
    QDeadlineTimer deadline(TimeoutMs);
    int still = 0;
    while (still < 10 && !deadline.hasExpired()) {
      QThread::msleep(100);
      const QImage now = Shot();
      still = Changed(now, last, Below(now)).isEmpty() ? still + 1 : 0;
      last = now;
    }
    return last;
  }
};

TEST_F(EditFromKeys, CopyPasteAtAClickAndUndoChangeTheTrackAndBack) {
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The tracks read off the screen as a wide screen shows them.
  ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";

  // The keys go to the window the user clicked last: an empty place below the track.
  input.Click(20, 300);
  // A busy host may show the window before its tracks are painted: wait for the command.
  QImage before;
  ASSERT_TRUE(apptest::WaitUntil([&] { return CommandMarker(before = SettledShot()).has_value(); }, 60000))
      << "the control command is not on the screen";
  input.Key('a', true);  // Ctrl+A, Ctrl+C: the command into the clipboard
  input.Key('c', true);
  input.Key('v', true);  // Ctrl+V: paste where the mouse clicks next
  const QImage beforePaste = SettledShot();
  // The window may have taken its saved size meanwhile: the marker where it is now.
  const std::optional<QPoint> marker = CommandMarker(beforePaste);
  ASSERT_TRUE(marker.has_value());
  // A little right of the command, on its track (the view shows about a minute).
  const QPoint at(marker->x() + 60, marker->y() + 20);
  ASSERT_LT(at.x(), before.width());
  input.Click(at.x(), at.y());
  input.MoveTo(20, 300);  // Xvfb draws the pointer into its screen
  const QImage pasted = SettledShot();
  // The copy crosses the track's row just below the marker, where the track was one colour.
  const auto copyAt = [](const QImage& Shot, QPoint Marker, int Width) -> std::optional<QRgb> {
    const int y = Marker.y() + 20;
    const QRgb lane = Shot.pixel(Marker.x() + 10, y);
    for (int x = Marker.x() + 10; x < std::min(Shot.width(), Marker.x() + Width); ++x)
      if (Shot.pixel(x, y) != lane) return Shot.pixel(x, y);
    return std::nullopt;
  };
  const std::optional<QPoint> pastedMarker = CommandMarker(pasted);
  ASSERT_TRUE(pastedMarker.has_value());
  const std::optional<QRgb> copy = copyAt(pasted, *pastedMarker, 75);
  ASSERT_TRUE(copy.has_value()) << "no copy appeared at the click";
  input.Key('z', true);
  const QImage undone = SettledShot();
  // The window may change its width meanwhile, and the view's scale with it: the whole row
  // right of the command up to the end of the track.
  const std::optional<QPoint> undoneMarker = CommandMarker(undone);
  ASSERT_TRUE(undoneMarker.has_value());
  const QPoint m = *undoneMarker;
  int end = m.x() + 10;
  while (end < undone.width() && qGray(undone.pixel(end, m.y() + 20)) < 120) ++end;  // up to the light scroll bar
  const std::optional<QRgb> left = copyAt(undone, m, end - m.x());
  EXPECT_FALSE(left.has_value() && *left == *copy) << "Ctrl+Z left the copy on the track";
  input.Disconnect();
  ::kill(program, SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

}  // namespace
