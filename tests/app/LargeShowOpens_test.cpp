// A long show as the operator opens it from the command line: the real program under Xvfb reads a
// wide-text project of several megabytes laid out as it writes its shows (read ahead on a thread
// of its own once the first sections are behind it), and F2 writes it back. The saved file holds
// every command with the time and comment it was written with. Faults guarded: a section lost or
// read twice where the read-ahead's batches meet, values of one command given to another.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QRect>
#include <QStringView>

#include <tuple>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr unsigned long kF2 = 0xffbf;
// Enough commands for a file of several read-ahead batches.
constexpr int kCommands = 24'000;

struct TCue {
  int64_t Start = -1, Duration = -1;
  QString Comment;
  bool operator==(const TCue& O) const {
    return std::tie(Start, Duration, Comment) == std::tie(O.Start, O.Duration, O.Comment);
  }
};

// The commands of a project text by their GUID.
QMap<int, TCue> Cues(const QString& Text) {
  QMap<int, TCue> cues;
  TCue cue;
  int guid = -1;
  bool inCommand = false;
  const auto keep = [&] {
    if (inCommand && guid >= 0) cues.insert(guid, cue);
    cue = TCue{};
    guid = -1;
  };
  for (QStringView line : QStringView(Text).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      keep();
      inCommand = line.startsWith(QLatin1String("[Command_"));
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!inCommand || eq < 0) continue;
    const QStringView key = line.left(eq), value = line.mid(eq + 1);
    if (key == QLatin1String("CommandGUID")) guid = value.toInt();
    else if (key == QLatin1String("StartTime")) cue.Start = value.toLongLong();
    else if (key == QLatin1String("Duration")) cue.Duration = value.toLongLong();
    else if (key == QLatin1String("Comment")) cue.Comment = value.toString();
  }
  keep();
  return cues;
}

// Saved, a show the program wrote, with its commands replaced by Commands (Count of them).
QString WithCommands(const QString& Saved, const QString& Commands, int Count) {
  QString out;
  bool inCommand = false, inGlobals = false, placed = false;
  for (QStringView line : QStringView(Saved).split(QLatin1Char('\n'))) {
    const QStringView bare = line.trimmed();
    if (bare.startsWith(QLatin1Char('['))) {
      inCommand = bare.startsWith(QLatin1String("[Command_"));
      inGlobals = bare == QLatin1String("[Project_Globals]");
      if (inCommand && !placed) {
        out += Commands;
        placed = true;
      }
    }
    if (inCommand || bare.isEmpty()) continue;
    if (inGlobals && bare.startsWith(QLatin1String("CommandCount=")))
      out += QStringLiteral("CommandCount=%1\r\n").arg(Count);
    else
      out += bare.toString() + QStringLiteral("\r\n");
  }
  return placed ? out : QString();
}

class LargeShowOpens : public apptest::TXvfbProgram {
 protected:
  // The program started with File: F2 in its main window, the file saved, the program ended.
  void OpenAndSave(const QString& File) {
    // Each start writes its own log: the one before goes first.
    QFile::remove(LogFile());
    ASSERT_NO_FATAL_FAILURE(StartProgram({File}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + File + QStringLiteral("...OK"), 180000));
    apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(input) << "no XTest connection to the program's X server";
    // The keys go to the window the user clicked last: the main window, low on its left.
    const QString mainTitle = QStringLiteral("Active: [");
    QRect main;
    ASSERT_TRUE(apptest::WaitUntil([&] { return (main = input.MappedWindowRect(mainTitle)).isValid(); }, 60000))
        << "the main window never came on the screen";
    input.Click(main.left() + 20, main.bottom() - 40);
    ASSERT_TRUE(apptest::FocusGoesTo(input, mainTitle));
    input.Press(kF2);
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Saving project: ") + File + QStringLiteral("...OK"), 180000))
        << "F2 saved nothing";
    input.Disconnect();
    Terminate();
  }
};

TEST_F(LargeShowOpens, EveryCommandComesBackFromTheSave) {
  // The program writes a show of one cue first: the long show keeps all its sections.
  apptest::TShowText small(1);
  small.Track(0, 0, QStringLiteral("cues"), QStringLiteral("TControlSpurControl"));
  small.Command(9, 0, Sec, 0, QStringLiteral("Action=0\r\n"));
  const QString file = small.Write(Home + QStringLiteral("/Long.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_FALSE(file.isEmpty());
  ASSERT_NO_FATAL_FAILURE(OpenAndSave(file));

  QString commands;
  for (int i = 0; i < kCommands; ++i) {
    // Every seventh cue has a comment, with a '=' of its own and letters beyond Latin-1; a
    // control cue has no length of its own.
    commands += QStringLiteral("[Command_%1]\r\nType=9\r\nCommandGUID=%2\r\nAddress=0\r\nStartTime=%3\r\n"
                               "Duration=0\r\nAction=0\r\n")
                    .arg(i)
                    .arg(i + 1)
                    .arg(int64_t(i) * Sec / 10);
    if (i % 7 == 0) commands += QStringLiteral("Comment=cue %1 = Ünter Ωmega\r\n").arg(i);
  }
  QString text = WithCommands(apptest::ReadStoredText(file), commands, kCommands);
  ASSERT_FALSE(text.isEmpty()) << "the saved show had no command";
  if (!text.startsWith(QLatin1String("[ORV-FileSettings]")))
    text = QStringLiteral("[ORV-FileSettings]\r\nIs-WideStringFile=1\r\n") + text;
  text.replace(QRegularExpression(QStringLiteral("Length=\\d+")), QStringLiteral("Length=%1").arg((kCommands + 20) * Sec / 10));
  const QMap<int, TCue> written = Cues(text);
  ASSERT_EQ(written.size(), kCommands);
  ASSERT_TRUE(lvtest::WriteFile(file, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
  ASSERT_GT(QFileInfo(file).size(), 4 << 20);

  ASSERT_NO_FATAL_FAILURE(OpenAndSave(file));
  const QMap<int, TCue> back = Cues(apptest::ReadStoredText(file));
  EXPECT_EQ(back.size(), written.size());
  int differing = 0;
  for (auto it = written.cbegin(); it != written.cend(); ++it) {
    const TCue got = back.value(it.key());
    if (got == it.value()) continue;
    if (++differing <= 3)
      ADD_FAILURE() << "command " << it.key() << " came back as start " << got.Start << " duration " << got.Duration
                    << " comment '" << got.Comment.toStdString() << "', written: start " << it.value().Start
                    << " duration " << it.value().Duration << " comment '" << it.value().Comment.toStdString() << "'";
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
