// An older show with a D-AVE track and a DMX track as the operator opens it: the real program under
// Xvfb makes both tracks (it used to log them as unknown track types and drop them), and the fade
// on the D-AVE track is drawn in the lamp's yellow. With the pointer over a device track, Ins picks
// that track's insert mode and a click inserts a command there (a fade to dark on the D-AVE track,
// a value on the DMX track); F2 saves them and the reopened show has both.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr unsigned long kInsert = 0xff63, kF2 = 0xffbf;

class DeviceTracksShow : public apptest::TXvfbProgram {
 protected:
  // Ins where the pointer rests; true once the log tells the edit mode it changed to (it
  // writes each change).
  bool InsertModeTaken(apptest::TXvfbInput& Input) {
    const QString changed = QStringLiteral("Edit mode: ");
    const qsizetype before = apptest::ReadUtf16(LogFile()).count(changed);
    Input.Press(kInsert);
    return apptest::WaitUntil([&] { return apptest::ReadUtf16(LogFile()).count(changed) > before; }, 30000);
  }
  QString WriteShow() {
    const QString text = QStringLiteral(
        "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
        "[Global_Settings]\r\nLength=600000000\r\nTrackCount=2\r\n\r\n"
        "[TrackInfos_0]\r\nType=TPCOMSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=slides\r\n\r\n"
        "[TrackInfos_1]\r\nType=TDMXSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=dimmer\r\n\r\n"
        // No output port: a machine without one would warn in a timed box that holds the clicks.
        "[DMXDevices_Globals]\r\nCOMNr=0\r\n\r\n"
        "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
        "[Command_0]\r\nType=5\r\nCommandGUID=1\r\nAddress=0\r\nStartTime=%1\r\nDuration=%2\r\n"
        "DestBrightness=100\r\n\r\n")
                             .arg(1 * Sec)
                             .arg(2 * Sec);
    const QString show = Home + QStringLiteral("/Slides.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
  // Pure yellow pixels below the menu and tool bar (the fade's body and the held part after it),
  // and their bounding box.
  static int YellowPixels(const QImage& Screen, QRect* Box = nullptr) {
    int n = 0;
    QRect box;
    for (int y = 60; y < Screen.height(); ++y)
      for (int x = 0; x < Screen.width(); ++x)
        if (Screen.pixel(x, y) == qRgb(255, 255, 0)) {
          ++n;
          box |= QRect(x, y, 1, 1);
        }
    if (Box) *Box = box;
    return n;
  }
  // The pixels of Row that differ from the colour of its top left corner (the empty track).
  static int Marked(const QImage& Screen, QRect Row, QRgb Empty) {
    int n = 0;
    Row = Row.intersected(Screen.rect());
    for (int y = Row.top(); y <= Row.bottom(); ++y)
      for (int x = Row.left(); x <= Row.right(); ++x) n += Screen.pixel(x, y) != Empty ? 1 : 0;
    return n;
  }
  // The screen once its yellow has stayed the same for a second (at most 30 s), with at least
  // 50 yellow pixels.
  QImage SettledShot() {
    QImage last = Shot();
    QDeadlineTimer deadline(30000);
    int still = 0;
    while (still < 5 && !deadline.hasExpired()) {
      QThread::msleep(200);
      const QImage now = Shot();
      const int n = YellowPixels(now);
      still = n >= 50 && n == YellowPixels(last) ? still + 1 : 0;
      last = now;
    }
    return last;
  }
  // The commands of class Type in the project file on disk.
  static int Stored(const QString& Show, int Type) {
    QString text = QString::fromUtf8(lvtest::ReadFile(Show));
    if (!text.contains(QStringLiteral("Type="))) text = apptest::ReadUtf16(Show);
    int n = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n')))
      n += line.trimmed() == QStringLiteral("Type=%1").arg(Type) ? 1 : 0;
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

TEST_F(DeviceTracksShow, InsAndAClickInsertOnEitherTrackAndTheSavedShowReopensWithThem) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  QRect dmxRow;
  QRgb dmxEmpty = 0;
  {
    apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(input) << "no XTest connection to the program's X server";
    // The tracks read off the screen as a wide screen shows them.
    ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
    ASSERT_TRUE(apptest::UnlockEditingThroughModes(input, modesX)) << "the Modes menu did not unlock editing";
    // The lit lamp holds from the fade to the end of the view: yellow across the D-AVE track;
    // the DMX track lies below it, empty.
    const QImage before = SettledShot();
    QRect lit;
    const int yellowBefore = YellowPixels(before, &lit);
    ASSERT_GE(yellowBefore, 50) << "no fade drawn on the D-AVE track";
    ASSERT_GT(lit.width(), 200);
    dmxRow = QRect(lit.left(), lit.bottom() + 10, lit.width() - 20, lit.height() - 20);
    dmxEmpty = before.pixel(dmxRow.topLeft());
    ASSERT_EQ(Marked(before, dmxRow, dmxEmpty), 0) << "the DMX track is not empty";

    // Halfway along the lit part: a fade to dark from there on leaves the rest of the row unlit.
    const QPoint fade(lit.left() + lit.width() / 2, lit.center().y());
    input.MoveTo(fade.x(), fade.y());
    ASSERT_TRUE(InsertModeTaken(input)) << "Ins over the D-AVE track changed no edit mode";
    input.Click(fade.x(), fade.y());
    input.MoveTo(5, before.height() - 5);  // Xvfb draws the pointer into its screen
    int yellowAfter = yellowBefore;
    EXPECT_TRUE(apptest::WaitUntil([&] { return (yellowAfter = YellowPixels(Shot())) < yellowBefore * 3 / 4; }, 30000))
        << "the click inserted no fade to dark: yellow " << yellowBefore << " then " << yellowAfter;

    // Over the DMX track Ins steps on to its own insert mode.
    const QPoint value(lit.left() + lit.width() / 4, dmxRow.center().y());
    input.MoveTo(value.x(), value.y());
    ASSERT_TRUE(InsertModeTaken(input)) << "Ins over the DMX track changed no edit mode";
    input.Click(value.x(), value.y());
    input.MoveTo(5, before.height() - 5);
    EXPECT_TRUE(apptest::WaitUntil([&] { return Marked(Shot(), dmxRow, dmxEmpty) > 0; }, 30000)) << "the click inserted no DMX value";

    input.Press(kF2);
    EXPECT_TRUE(apptest::WaitUntil([&] { return Stored(show, 5) == 2 && Stored(show, 88) == 1; }, 30000))
        << "the saved show has " << Stored(show, 5) << " fades and " << Stored(show, 88) << " DMX values";
    input.Disconnect();
  }
  Terminate();

  // Reopened: the inserted fade darkens the lamp again and the DMX value is drawn.
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  // The window takes its saved size and view after the first paint: wait for the view to show
  // the darkened end, loosely bounded.
  QImage reopened;
  QRect lit;
  apptest::WaitUntil([&] {
    reopened = SettledShot();
    return YellowPixels(reopened, &lit) >= 50 && lit.right() < reopened.width() * 9 / 10;
  }, 60000);
  EXPECT_GE(YellowPixels(reopened, &lit), 50) << "no fade drawn on the reopened D-AVE track";
  EXPECT_LT(lit.right(), reopened.width() * 9 / 10) << "the reopened lamp stays lit to the end of the view";
  EXPECT_GT(Marked(reopened, dmxRow, dmxEmpty), 0) << "the reopened DMX track is empty";
  Terminate();
}

// On a 2-byte DMX device the operator takes the handle of a value of 1000 and drags it up by one
// pixel: one step of 2560 (fine mode off) gives 3560, and F2 saves it so. Fault guarded: a drag
// was held to 0..255, which cut the stored value down.
TEST_F(DeviceTracksShow, ADragOnATwoByteDeviceStepsByItsRangeAndIsSaved) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const QString text = QStringLiteral(
      "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
      "[Global_Settings]\r\nLength=600000000\r\nTrackCount=2\r\n\r\n"
      "[TrackInfos_0]\r\nType=TPCOMSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=slides\r\n\r\n"
      "[TrackInfos_1]\r\nType=TDMXSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=dimmer\r\n\r\n"
      "[DMXDevice_0]\r\nValueByteSize=2\r\n\r\n"
      // No output port: a machine without one would warn in a timed box that holds the clicks.
      "[DMXDevices_Globals]\r\nCOMNr=0\r\n\r\n"
      "[Project_Globals]\r\nCommandCount=2\r\n\r\n"
      "[Command_0]\r\nType=5\r\nCommandGUID=1\r\nAddress=0\r\nStartTime=%1\r\nDuration=%2\r\n"
      "DestBrightness=100\r\n\r\n"
      "[Command_1]\r\nType=88\r\nCommandGUID=2\r\nAddress=0\r\nStartTime=%1\r\nDuration=%3\r\n"
      "Value_0=1000\r\n\r\n")
                           .arg(1 * Sec)
                           .arg(2 * Sec)
                           .arg(1 * Sec);
  const QString show = Home + QStringLiteral("/Dimmer.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  {
    apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(input) << "no XTest connection to the program's X server";
    // The tracks read off the screen as a wide screen shows them.
    ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
    ASSERT_TRUE(apptest::UnlockEditingThroughModes(input, modesX)) << "the Modes menu did not unlock editing";
    // The fade's ramp runs from 1 s to 3 s and the lamp stays lit after it: its first full-height
    // column is the pixel of 3 s, its left edge that of 1 s.
    const QImage screen = SettledShot();
    QRect lit;
    ASSERT_GE(YellowPixels(screen, &lit), 50) << "no fade drawn on the D-AVE track";
    int end = -1;
    for (int x = lit.left(); x <= lit.right() && end < 0; ++x) {
      int column = 0;
      for (int y = lit.top(); y <= lit.bottom(); ++y) column += screen.pixel(x, y) == qRgb(255, 255, 0) ? 1 : 0;
      if (column >= lit.height() - 1) end = x;
    }
    ASSERT_GT(end, lit.left() + 4) << "no ramp to measure the time scale by";
    const int second = (lit.left() + end) / 2;  // 2 s: the DMX value's end and its handle
    const int y = lit.bottom() + 10 + (lit.height() - 20) / 2;
    // The press on the value's end selects it and takes its handle; one pixel up, let go: the
    // X server hands the program these in order, and editing is unlocked already.
    input.MoveTo(second, y);
    input.LeftButton(true);
    input.MoveTo(second, y - 1);
    input.LeftButton(false);
    input.MoveTo(5, screen.height() - 5);
    input.Press(kF2);
    const auto saved = [&] {
      QString file = QString::fromUtf8(lvtest::ReadFile(show));
      if (!file.contains(QStringLiteral("Type="))) file = apptest::ReadUtf16(show);
      return file;
    };
    EXPECT_TRUE(apptest::WaitUntil([&] { return saved().contains(QStringLiteral("Value_0=3560")); }, 30000))
        << saved().toStdString();
    input.Disconnect();
  }
  Terminate();
}

// A show with a DMX track and no DMX value yet opens the DMX port it names (a pseudo-terminal
// here): the operator patches values in with the port live. Fault guarded: only DMX commands
// opened the port.
TEST_F(DeviceTracksShow, ADMXTrackAloneOpensItsPort) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const QString slave = QString::fromLocal8Bit(ptsname(master));
  apptest::WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM3"), slave);
  });
  const QString text = QStringLiteral(
      "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
      "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n"
      "[TrackInfos_0]\r\nType=TDMXSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=dimmer\r\n\r\n"
      "[DMXDevices_Globals]\r\nCOMNr=3\r\n\r\n"
      "[Project_Globals]\r\nCommandCount=0\r\n\r\n");
  const QString show = Home + QStringLiteral("/Patch.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("COM3-manager: Opening COM3... OK"), 30000));
  Terminate();
  ::close(master);
}

}  // namespace
