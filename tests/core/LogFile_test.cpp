// The log file of a run: exact first and last lines, numbering, UTF-16LE without BOM, CR LF,
// ten backups of earlier runs, and the memory copy for the log window.

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Setup.h"

#include "common/TestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <thread>

namespace {

// Runs the log in a temporary folder, then decodes the file it wrote and compares its lines, or
// the memory copy, with the expected text. The log's state belongs to the process, so it is reset
// around each test, and Run resets it after closing so that the next OpenLog counts as a new
// program start. Tests that look at the memory copy make the calls themselves and take the copy
// before CloseLog.
QString ReadUtf16(const QString& path) {
  const QByteArray b = lvtest::ReadFile(path);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// Empty parts are kept, so the line ends at the close of the file show up as empty last entries.
QStringList Lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

class LogFile : public testing::Test {
 protected:
  void SetUp() override {
    ResetLogForTest();
    // LogFileName() is built from these two globals, so they must be set before OpenLog.
    LogsFolder = lvtest::NewTempDir(QStringLiteral("logs"));
    ProgramName = QStringLiteral("lumaVISO_server");
  }
  void TearDown() override { ResetLogForTest(); }
  // Passes an empty tag, so a text that needs a prefix such as [Global] brings it along.
  QString Run(const QStringList& texts) {
    OpenLog();
    for (const QString& t : texts) WriteLogLine(t, QString());
    CloseLog();
    ResetLogForTest();
    return ReadUtf16(LogFileName());
  }
};

TEST_F(LogFile, FirstRunHasTwoHeadLinesAndExactLastLine) {
  const QString text = Run({QStringLiteral("[Global]: hello")});
  // The mark is looked for in the raw bytes because QString::fromUtf16 removes a byte-order mark
  // while decoding.
  const QByteArray raw = lvtest::ReadFile(LogFileName());
  ASSERT_GE(raw.size(), 4);
  EXPECT_NE(raw.left(2), QByteArray("\xFF\xFE", 2)) << "no byte-order mark";
  const QStringList lines = Lines(text);
  ASSERT_GE(lines.size(), 5);
  // Only the first line carries the date; the pattern for the third line expects the time alone.
  const QRegularExpression head(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d #1: FIRST entry - starting application :-\)$)"));
  EXPECT_TRUE(head.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_THAT(lines[1].toStdString(), testing::EndsWith("#2: Creating log-file OK: " + LogFileName().toStdString()));
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d:\d\d:\d\d #3: \[Global\]: hello$)")).match(lines[2]).hasMatch())
      << lines[2].toStdString();
  EXPECT_THAT(lines[3].toStdString(), testing::EndsWith("#4: Last entry - EXIT!!! ;-)"));
  EXPECT_TRUE(text.endsWith(QStringLiteral(";-)\r\n\r\n")));
}

TEST_F(LogFile, LaterRunNamesTheBackupAndKeepsTenRuns) {
  // Runs 0 to 11 leave run 11 in the log itself and run 10 - i in backup i. Backup 9 therefore
  // holds run 1, and run 0 is gone.
  for (int run = 0; run < 12; ++run) Run({QStringLiteral("run %1").arg(run)});
  const QStringList lines = Lines(ReadUtf16(LogFileName()));
  // From the second run on, the backup message takes number 2 and the creation message moves to 3.
  EXPECT_THAT(lines[1].toStdString(), testing::HasSubstr("#2: Old Log-file already exists: "));
  EXPECT_THAT(lines[1].toStdString(), testing::EndsWith(" -> made backup(s) OK"));
  EXPECT_THAT(lines[2].toStdString(), testing::HasSubstr("#3: Creating log-file OK: "));
  QStringList files = QDir(LogsFolder).entryList(QDir::Files, QDir::Name);
  QStringList want{QStringLiteral("lumaVISO_server_log.txt")};
  for (int i = 0; i < 10; ++i) want << QStringLiteral("lumaVISO_server_log.txt_Backup_%1").arg(i);
  want.sort();
  files.sort();
  EXPECT_EQ(files, want);
  // backup 0 is the run before the last one
  EXPECT_TRUE(ReadUtf16(LogFileName() + QStringLiteral("_Backup_0")).contains(QStringLiteral("run 10")));
  // The line end belongs to the search text, since "run 1" alone would also match "run 10" and
  // "run 11".
  EXPECT_TRUE(ReadUtf16(LogFileName() + QStringLiteral("_Backup_9")).contains(QStringLiteral("run 1\r\n")));
}

// Before the folder layout is set the log lives in memory only: no file in the file system's root.
TEST_F(LogFile, WithoutALogsFolderTheLogStaysInMemory) {
  LogsFolder.clear();
  // A name no other test here uses, so a file found in the root could only come from this test.
  ProgramName = QStringLiteral("lv_log_without_folder");
  OpenLog();
  WriteLogLine(QStringLiteral("kept in memory"), QString());
  EXPECT_TRUE(CopyMemoryLog().contains(QStringLiteral("kept in memory")));
  CloseLog();
  EXPECT_FALSE(QFile::exists(LogFileName()));
  EXPECT_FALSE(QFile::exists(QStringLiteral("/lv_log_without_folder_log.txt")));
}

// CR and LF are replaced one by one, so "a\r\nb" becomes a, two blanks, b. A NUL goes into the
// file unchanged but becomes a blank in the memory copy.
TEST_F(LogFile, LineBreaksBecomeBlanksAndNulOnlyInMemory) {
  OpenLog();
  WriteLogLine(QStringLiteral("a\r\nb"), QStringLiteral("Tag"));
  WriteLogLine(QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QString());
  const QString memory = CopyMemoryLog();
  CloseLog();
  const QString file = ReadUtf16(LogFileName());
  EXPECT_TRUE(file.contains(QStringLiteral("[Tag]: a  b\r\n")));
  EXPECT_TRUE(file.contains(QStringLiteral("x") + QChar(0) + QStringLiteral("y\r\n")));
  EXPECT_TRUE(memory.contains(QStringLiteral("x y\r\n")));
}

TEST_F(LogFile, MemoryLimitKeepsTheLastLines) {
  OpenLog();
  // Two head lines and five entries make seven lines; the limit drops them from the front, so
  // entries 3 to 5 remain.
  SetMemoryLogLineLimit(3);
  for (int i = 1; i <= 5; ++i) WriteLogLine(QStringLiteral("entry %1").arg(i));
  EXPECT_EQ(MemoryLogLineCount(), 3);
  // Has to be asked before CopyMemoryLog, because taking the copy clears the changed state.
  EXPECT_TRUE(MemoryLogChanged());
  const QStringList lines = CopyMemoryLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_FALSE(MemoryLogChanged());
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("entry 3")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("entry 5")));
}

// Entries from other threads before the main thread opened the log are dropped, and once
// start-up has finished without a log nothing reaches any file.
TEST_F(LogFile, NoFileWithoutMainThreadOpen) {
  // Joining at once makes sure the worker's entry has been handled before the state is checked.
  std::thread([] { WriteLogLine(QStringLiteral("early worker line")); }).join();
  EXPECT_FALSE(IsLogOpened());
  SetStartupFinished(true);
  WriteLogLine(QStringLiteral("late line"));
  // After the end of start-up even an explicit open from the main thread must have no effect.
  OpenLog();
  EXPECT_FALSE(IsLogOpened());
  EXPECT_FALSE(QFile::exists(LogFileName()));
}

TEST_F(LogFile, UnwritableFolderReportsFailureAndKeepsMemoryLog) {
  LogsFolder = lvtest::NewTempDir(QStringLiteral("missing")) + QStringLiteral("/not/there");
  OpenLog();
  WriteLogLine(QStringLiteral("still in memory"));
  const QString memory = CopyMemoryLog();
  CloseLog();
  EXPECT_TRUE(memory.contains(QStringLiteral("#2: Creating log-file FAILED: ")));
  EXPECT_TRUE(memory.contains(QStringLiteral("Exception opening log-file: ")));
  EXPECT_TRUE(memory.contains(QStringLiteral("still in memory")));
}

}  // namespace
