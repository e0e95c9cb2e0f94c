// The editing modes across a restart, as the operator leaves them: the real program under Xvfb,
// snap switched off with A, the grid to "Show GRID" with Ctrl+D, X-fine and Y-fine on with X and
// Y; closed, started again and closed: snap and grid are as they were left, X-fine and Y-fine
// (and single mode) start off. Read back from the settings file each close writes. Fault guarded:
// the closing wrote none of these states and the start read none.

#include "ProgramTestSupport.h"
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
    ASSERT_TRUE(apptest::WaitUntil([&] { return x.MappedWindowRect(QStringLiteral("lumaVISO")).isValid(); }, 30000));
    ASSERT_TRUE(x.FocusWindow(QStringLiteral("lumaVISO")));
    QThread::msleep(300);  // the focus reaches the program before the keys
    x.Press('a');
    x.Key('d', true);
    x.Press('x');
    x.Press('y');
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
