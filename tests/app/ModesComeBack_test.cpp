// The editing modes across a restart, as the operator leaves them: the real program under Xvfb,
// snap switched off with A, the grid to "Show GRID" with Ctrl+D, X-fine and Y-fine on with X and
// Y; closed, started again and closed: snap and grid are as they were left, X-fine and Y-fine
// (and single mode) start off. Read back from the settings file each close writes. Fault guarded:
// the closing wrote none of these states and the start read none.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

namespace {

using apptest::WaitForText;

class ModesComeBack : public apptest::TXvfbProgram {
 protected:
  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartProgram({}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  }
  // The value the last close wrote for Mode + "_Checked" ("1", "0", empty when none).
  QString Written(const QString& Mode) {
    const QString file = apptest::WriteProgramSettings(Home, [] {});
    const QByteArray key = (Mode + QStringLiteral("_Checked=")).toUtf8();
    for (const QByteArray& line : lvtest::ReadFile(file).split('\n'))
      if (line.trimmed().startsWith(key)) return QString::fromUtf8(line.trimmed().mid(key.size()));
    return QString();
  }
};

TEST_F(ModesComeBack, SnapAndGridAsLeftTheFineModesOff) {
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x);
    const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
    ASSERT_GT(modesX, 0);
    ASSERT_TRUE(apptest::WaitUntil([&] { return x.MappedWindowRect(QStringLiteral("lumaVISO")).isValid(); }, 30000));
    ASSERT_TRUE(apptest::FocusGoesTo(x, QStringLiteral("lumaVISO")));
    x.Press('a');
    x.Key('d', true);
    x.Press('x');
    x.Press('y');
    // The program takes the X server's events in their order: once the Modes menu a click after
    // the keys opened shows, the keys were taken, and the close that follows writes what they
    // left. (The mode buttons lie outside the panel's shown part in a window of this size.)
    QString why;
    ASSERT_FALSE(apptest::OpenMenuBarMenu(x, modesX, &why).isEmpty()) << why.toStdString();
    x.Press(0xff1b);  // Escape
    ASSERT_TRUE(apptest::WaitUntil([&] { return apptest::OpenMenuBelowTitle(x, modesX).isEmpty(); }, 30000))
        << "Escape left the Modes menu open";
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const struct {
    const char* Mode;
    const char* First;
    const char* Second;
  } cases[] = {
      {"Action_Modes_SwapSnapMode", "0", "0"},     {"Action_Modes_Grid_Off", "0", "0"},
      {"Action_Modes_Grid_ShowOnly", "1", "1"},    {"Action_Modes_Grid_ON", "0", "0"},
      {"Action_Modes_SwapXFineMode", "1", "0"},    {"Action_Modes_SwapYFineMode", "1", "0"},
      {"Action_Modes_SingleMode", "0", "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Written(QString::fromLatin1(c.Mode)), QString::fromLatin1(c.First)) << c.Mode << " after the keys";

  QFile::remove(LogFile());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Terminate());
  for (const auto& c : cases)
    EXPECT_EQ(Written(QString::fromLatin1(c.Mode)), QString::fromLatin1(c.Second)) << c.Mode << " after the restart";
}

}  // namespace
