// The operator changes a program setting as a user does: the real program under Xvfb, the
// Screen menu's "Settings..." opens the global settings dialog, a value is changed and "OK"
// applies it; the program's settings file holds it and the page shown after the program ended.
// Faults guarded: the menu entry was missing and the dialog's screen values never reached their
// owners; the page was stored by its tab's place.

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

class SettingsDialogApplies : public apptest::TXvfbProgram {
 protected:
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
    const QString text = apptest::ReadStoredText(file);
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
  // The dialog counts as open once the X server maps its window, not once pixels change.
  const QString title = QStringLiteral("Global settings");
  bool menuRead = false;
  const QRect dialog =
      apptest::OpenFromScreenMenu(input, [this] { return Shot(); }, titleX, line, entries, title, menuRead);
  ASSERT_FALSE(dialog.isEmpty()) << (menuRead ? "Colormanagement... opened no dialog"
                                              : "the Screen menu could not be read from the screen");
  // The dialog opens at the top left (no window manager places it) on its colour-management
  // page. The keyboard goes to it as a window manager would give it.
  ASSERT_TRUE(apptest::FocusGoesTo(input, title));
  // Settled, as the operator looks before clicking (it never fails the test by itself).
  StillShot(QRect(0, 20, 440, 640));
  // Brightness "Global" takes "0.5", then OK. The program takes the X server's events in their
  // order: the click gives the field the focus before the keys reach it, and OK comes last.
  input.Click(209, 204);
  input.Key('a', true);
  for (unsigned long key : {0x30ul, 0x2eul, 0x35ul}) input.Press(key);  // "0.5"
  input.Click(426, 624);
  // OK applies the values, then closes the dialog: its window unmapped says both happened.
  QDeadlineTimer closeDeadline(60000);
  while (!input.MappedWindowRect(title).isEmpty() && !closeDeadline.hasExpired()) QThread::msleep(50);
  ASSERT_TRUE(input.MappedWindowRect(title).isEmpty()) << "OK did not close the dialog";
  input.Disconnect();
  // The visual engine writes its settings when the program ends.
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const std::optional<QString> stored = StoredValue(QStringLiteral("ColormanagementShaderStatus_Brightness_Master"));
  ASSERT_TRUE(stored.has_value()) << "the settings file holds no colour management";
  EXPECT_NEAR(stored->toDouble(), 0.5, 1e-6) << stored->toStdString();
  // The page it showed, the Screen page, is stored by its place in the stored page order (the
  // fifth), not by its tab's place (the sixth).
  EXPECT_EQ(StoredValue(QStringLiteral("ActivePage")).value_or(QString()), QStringLiteral("4"));
}

}  // namespace
