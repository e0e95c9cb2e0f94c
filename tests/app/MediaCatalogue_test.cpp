// The filter catalogue in the running program: the first start scans the GStreamer registry
// and writes its cache into the Configuration folder; the next start loads that cache.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <csignal>

namespace {

TEST(MediaCatalogue, TheFirstStartScansFiltersTheNextLoadsThem) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  const QProcessEnvironment env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  const QString log = apptest::ProgramLog(home);
  const QString config = home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/");
  auto run = [&](const QString& Expected) {
    QFile::remove(log);  // each start's own lines
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    EXPECT_TRUE(apptest::WaitForText(log, QStringLiteral("Starting global mediamanager... DONE")));
    EXPECT_TRUE(apptest::ReadUtf16(log).contains(Expected)) << Expected.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
  };
  run(QStringLiteral("Scanning filters OK"));
  EXPECT_TRUE(QFile::exists(config + QStringLiteral("CurrentFilters.txt"))) << config.toStdString();
  run(QStringLiteral("Loading filters OK"));
  EXPECT_FALSE(apptest::ReadUtf16(log).contains(QStringLiteral("Scanning filters OK"))) << "the second start's log";
}

}  // namespace
