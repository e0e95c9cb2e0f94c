// The program makes the LAN connection manager at start: without the wiring row the LAN group's
// later windows would find no manager. The log names this computer once.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>

namespace {

TEST(LANGroupStarts, TheFirstInstanceLogsItsComputerOnce) {
  const QString home = lvtest::NewTempDir(QStringLiteral("lanhome"));
  const QString log = apptest::ProgramLog(home);
  QProcess p;
  p.setProcessEnvironment(apptest::ProgramEnvironment(home, QStringLiteral("offscreen")));
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString line = QStringLiteral("LAN group computer [");
  EXPECT_TRUE(apptest::WaitForText(log, QStringLiteral("Starting global mediamanager... DONE")))
      << apptest::ReadUtf16(log).toStdString();
  const QString text = apptest::ReadUtf16(log);
  EXPECT_EQ(text.count(line), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("[ORV-NET manager]: getting workstation-name...OK [")));
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
