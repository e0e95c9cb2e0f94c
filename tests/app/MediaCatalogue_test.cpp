// The filter catalogue in the running program: the first start scans the GStreamer registry
// and writes its cache into the Configuration folder; the next start loads that cache. A
// project naming a video file has it inspected through the one graph builder.

#include "ProgramTestSupport.h"
#include "common/GstPipeline.h"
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

// A wave reference on a WebM at 0 s: opening the project inspects the clip, and its sound
// reader builds from it; each build writes one line naming the clip and its steps.
TEST(MediaCatalogue, AProjectOnAVideoFileLogsTheClipsBuildLines) {
  const QString home = lvtest::NewTempDir(QStringLiteral("home"));
  const QString clip = home + QStringLiteral("/clip.webm");
  ASSERT_TRUE(lvtest::RunPipeline(
      QStringLiteral("videotestsrc num-buffers=25 ! video/x-raw,width=320,height=240,framerate=25/1 ! vp8enc deadline=1 ! "
                     "webmmux name=m ! filesink location=\"") +
      clip +
      QStringLiteral("\" audiotestsrc num-buffers=47 ! audio/x-raw,rate=48000 ! audioconvert ! vorbisenc ! m.")));
  const QString project = home + QStringLiteral("/show.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(
      project, (QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.13\r\n\r\n"
                               "[Global_Settings]\r\nLength=1200000000\r\nTrackCount=1\r\n\r\n"
                               "[TrackInfos_0]\r\nType=TWaveSpurControl\r\nName=music\r\n\r\n"
                               "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
                               "[Command_0]\r\nCommandGUID=1\r\nType=2\r\nAddress=0\r\nStartTime=0\r\n"
                               "Duration=20000000\r\nWaveFile=") +
                clip + QStringLiteral("\r\n"))
                   .toUtf8()));
  QProcessEnvironment env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  const QString log = home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt");
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {project});
  ASSERT_TRUE(p.waitForStarted(10000));
  // The reader's build: sound only, from the clip, its source and splitter added.
  const QString reader = QStringLiteral("BuildRenderGraph(A) ");
  EXPECT_TRUE(apptest::WaitForText(log, reader)) << apptest::ReadUtf16(log).toStdString();
  const QString text = apptest::ReadUtf16(log);
  QStringList builds;
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (line.contains(QStringLiteral("BuildRenderGraph(")) && line.contains(clip)) builds << line;
  EXPECT_FALSE(builds.isEmpty()) << text.toStdString();
  for (const QString& line : builds) {
    EXPECT_TRUE(line.contains(QStringLiteral("1. Adding Sourcefilter: OK"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("1.1. Adding Splitter: OK"))) << line.toStdString();
  }
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
