// The operator opens a capture-commands list as a user does: the real program under Xvfb opens
// a generated project whose global track holds one set-capture-commands command, "Unlock" from
// the Modes menu allows editing, and a double click on the command opens its editor. Fault
// guarded: the command opened only the base editor (logged as a class still waiting for its
// editor), with no rules to edit.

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

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kSetCaptureCommands = 93;

class CaptureEditorOpens : public apptest::TXvfbProgram {
 protected:
  // The global track whose capture-commands command covers the visible view.
  QString WriteShow() {
    const QString text =
        QStringLiteral(
            "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
            "[Global_Settings]\r\nLength=6000000000\r\nTrackCount=1\r\n\r\n"
            "[TrackInfos_0]\r\nType=TLumaVISOGlobalSpurControl\r\nAddress=0\r\nEnabled=1\r\nName=global\r\n\r\n"
            "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
            "[Command_0]\r\nType=%1\r\nCommandGUID=1\r\nAddress=0\r\nStartTime=%2\r\nDuration=%3\r\n\r\n")
            .arg(kSetCaptureCommands)
            .arg(100 * Sec)
            .arg(10 * Sec);
    const QString show = Home + QStringLiteral("/Capture.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
};

TEST_F(CaptureEditorOpens, ADoubleClickOnTheCommandOpensTheCaptureCommandsEditor) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The tracks read off the screen as a wide screen shows them.
  ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
  ASSERT_TRUE(apptest::UnlockEditingThroughModes(input, modesX)) << "the Modes menu did not unlock editing";

  // The command's mark stands at 100 s, right of the locator at 0 s: the first teal pixel right
  // of the track headers (160 px, the timeline's own), row by row from the top of the tracks, on
  // a screen whose tracks stand still (the window takes its saved layout after its first paint).
  int x = -1, y = -1;
  const auto findMark = [&] {
    const QImage screen = apptest::StillShot([&] { return Shot(); }, QRect(170, 90, 1110, 310));
    x = y = -1;
    for (int row = 90; row < std::min(screen.height(), 400) && y < 0; ++row)
      for (int column = 170; column < screen.width() && y < 0; ++column) {
        const QRgb p = screen.pixel(column, row);
        if (qGreen(p) > qRed(p) + 40 && qBlue(p) > qRed(p) + 40) {
          x = column + 1;
          y = row + 4;
        }
      }
    return y > 0;
  };
  ASSERT_TRUE(findMark()) << "the capture-commands command is not on the screen";
  const QString title = QStringLiteral("Edit [Global: Capture-input commands #0");
  input.MoveTo(x, y);
  input.DoubleClick(x, y);
  const bool opened = !apptest::WaitForWindow(input, title, 30000).isEmpty();
  ASSERT_TRUE(opened) << "the double click at " << x << "," << y << " opened no window titled " << title.toStdString();
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("No editor of its own yet for TLumaVISOGlobalSetCaptureCommandsCommand")))
      << "the base editor opened";
  input.Disconnect();
  ::kill(program, SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

}  // namespace
