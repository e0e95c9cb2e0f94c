// The operator changes a program setting as a user does: the real program under Xvfb, the
// Screen menu's "Settings..." opens the global settings dialog, a value is changed and "OK"
// applies it; the program's settings file holds it after the program ended. Fault guarded: the
// menu entry was missing and the dialog's screen values never reached their owners.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QImage>
#include <QMenuBar>
#include <QRect>
#include <QStringTokenizer>
#include <QThread>

#include <csignal>
#include <optional>
#include <vector>

namespace {

using apptest::Changed;
using apptest::ScreenMenuLine;
using apptest::TextLines;

class SettingsDialogApplies : public apptest::TXvfbProgram {
 protected:
  // The screen once Area differs from From and has kept the same changed box for two looks
  // (at most 30 s); the box into Box.
  QImage SettledChange(const QImage& From, QRect Area, QRect& Box) {
    QDeadlineTimer deadline(30000);
    QRect last;
    QImage now;
    int same = 0;
    while (same < 2 && !deadline.hasExpired()) {
      QThread::msleep(100);
      now = Shot();
      Box = Changed(From, now, Area);
      same = !Box.isEmpty() && Box == last ? same + 1 : 0;
      last = Box;
    }
    return now;
  }
  // The screen once Area has not changed for half a second (at most 30 s).
  QImage StillShot(QRect Area) {
    QDeadlineTimer deadline(30000);
    QImage last = Shot();
    int still = 0;
    while (still < 5 && !deadline.hasExpired()) {
      QThread::msleep(100);
      const QImage now = Shot();
      still = Changed(last, now, Area).isEmpty() ? still + 1 : 0;
      last = now;
    }
    return last;
  }
  // Key's value in the program's settings file (UTF-16 or 8-bit text of "Key=Value" lines).
  std::optional<QString> StoredValue(const QString& Key) {
    const QString file = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/lumaVISO_server.INI");
    const QByteArray bytes = lvtest::ReadFile(file);
    const QString text = bytes.contains('\0') ? apptest::ReadUtf16(file) : QString::fromUtf8(bytes);
    for (QStringView line : QStringTokenizer(text, u'\n'))
      if (line.trimmed().startsWith(Key + QLatin1Char('='))) return line.trimmed().mid(Key.size() + 1).toString();
    return std::nullopt;
  }
};

TEST_F(SettingsDialogApplies, ScreenSettingsFromTheMenuAreWrittenWithOK) {
  int entries = 0, titleX = -1;
  const int line = ScreenMenuLine(QStringLiteral("Action_Screen_Colormanagement_Global"), entries, titleX);
  ASSERT_GE(line, 0) << "the Screen menu has no Colormanagement... entry";
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // Without a window manager the tool windows stand over the menu bar: they are moved below it,
  // and the Screen menu opens by a click on its title (placed as the program places it).
  apptest::MoveLANWindowsBelowMenuBar(input);
  ASSERT_GT(titleX, 0);
  // Below the menu bar, left of the meters and the log window and above the status bar, which
  // change all the time; tall enough for the whole Screen menu.
  const QRect area(0, 20, 760, 920);
  const QImage before = StillShot(QRect(0, 0, 760, 940));
  // The pointer comes to the title first: the menu bar opens a menu for a press over a title it
  // has seen the pointer on.
  QRect popup;
  QImage menu;
  std::vector<int> lines;
  for (int attempt = 0; attempt < 5 && int(lines.size()) != entries; ++attempt) {
    input.MoveTo(titleX, 8);
    QThread::msleep(300);
    input.Click(titleX, 8);
    SettledChange(before, area, popup);
    menu = StillShot(area);
    popup = Changed(before, menu, area);
    lines = TextLines(menu, popup);
  }
  // Read from the screen's pixels: on a loaded host (the sanitizer build) an open menu can stay
  // half drawn; the menu's own entries are checked in the main window's tests.
  if (int(lines.size()) != entries) GTEST_SKIP() << "the Screen menu could not be read from the screen";
  ASSERT_LT(line, int(lines.size())) << "the Screen menu shows fewer entries than it holds";
  input.Click(popup.left() + 40, lines[size_t(line)]);
  // The dialog opens at the top left (no window manager places it) on its colour-management
  // page: Brightness "Global" takes "0.5", then OK.
  QRect dialog;
  SettledChange(menu, QRect(0, 20, 440, 600), dialog);
  ASSERT_FALSE(dialog.isEmpty()) << "no dialog opened";
  const QImage shown = StillShot(QRect(0, 20, 440, 640));
  // The field shows its focus frame before the keys go to it, then the typed text.
  const QRect field(90, 190, 230, 30);
  input.Click(209, 204);
  QRect focused, typed;
  const QImage clicked = SettledChange(shown, field, focused);
  ASSERT_FALSE(focused.isEmpty()) << "the Brightness field did not take the focus";
  input.Key('a', true);
  for (unsigned long key : {0x30ul, 0x2eul, 0x35ul}) input.Press(key);  // "0.5"
  SettledChange(clicked, field, typed);
  ASSERT_FALSE(typed.isEmpty()) << "the Brightness field did not take the text";
  input.Click(426, 624);
  input.Disconnect();
  // The visual engine writes its settings when the program ends.
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const std::optional<QString> stored = StoredValue(QStringLiteral("ColormanagementShaderStatus_Brightness_Master"));
  ASSERT_TRUE(stored.has_value()) << "the settings file holds no colour management";
  EXPECT_NEAR(stored->toDouble(), 0.5, 1e-6) << stored->toStdString();
}

}  // namespace
