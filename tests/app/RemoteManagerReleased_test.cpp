// The remote commands manager of the running program is released once, in its place in the
// ordered shutdown, with its settings written to the settings file; nothing after the release
// makes it again (a second manager would be released, and logged, a second time at the exit).

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

namespace {

class RemoteManagerReleased : public apptest::TXvfbProgram {};

TEST_F(RemoteManagerReleased, OnceAtShutdownWithItsSettingsWritten) {
  const QString show = apptest::WriteMinuteShow(Home);
  ASSERT_FALSE(show.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  ASSERT_NO_FATAL_FAILURE(Terminate());

  const QString released = QStringLiteral("[ORV Remote-commands manager]: Released, settings saved");
  const QString step = QStringLiteral("Shutting down... (Releasing remote commands manager)...");
  QStringList lines = apptest::ReadUtf16(LogFile()).split(QLatin1Char('\n'));
  for (QString& l : lines) l = l.trimmed();
  const auto at = [&](const QString& Text) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].endsWith(Text)) return i;
    return -1;
  };
  const int begun = at(step), freed = at(released), done = at(step + QStringLiteral("DONE"));
  ASSERT_GE(begun, 0) << "no release step in the log";
  EXPECT_TRUE(begun < freed && freed < done) << "the release logged at line " << freed << ", its step at lines " << begun
                                             << " to " << done;
  EXPECT_EQ(lines.filter(released).size(), 1) << lines.filter(released).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.filter(QStringLiteral("Last entry - EXIT!!!")).size() == 1 && at(QStringLiteral("Last entry - EXIT!!! ;-)")) > done);
  EXPECT_TRUE(apptest::UnexpectedErrorLines(lines.join(QLatin1Char('\n'))).isEmpty())
      << apptest::UnexpectedErrorLines(lines.join(QLatin1Char('\n'))).join(QLatin1Char('\n')).toStdString();

  // Written by the manager itself: the test's settings held none of its keys.
  const QString ini =
      Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/lumaVISO_server.INI");
  const QString settings = QString::fromUtf8(lvtest::ReadFile(ini));
  EXPECT_TRUE(settings.contains(QStringLiteral("[RemoteCommands_Manger_Settings]")) &&
              settings.contains(QStringLiteral("Log_UnknownCommands=")))
      << ini.toStdString() << ":\n" << settings.toStdString();
}

}  // namespace
