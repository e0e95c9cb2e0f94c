// The server program with a project written as a file, driven over its TCP remote port as a
// show controller drives it. A jump of a minute followed at once by a start played the first
// 1.5 s silent; without a sound device a start said "Playing" while nothing moved, and a show
// set to the PC clock must play without one.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;


// The text after the first line that holds After (empty when none does).
QString LogAfter(const QString& Log, const QString& After) {
  const qsizetype at = Log.indexOf(After);
  return at < 0 ? QString() : Log.mid(at + After.size());
}

bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!deadline.hasExpired()) {
    if (Done()) return true;
    QThread::msleep(20);
  }
  return Done();
}

// 16-bit stereo: silence with two impulses, at 0.1 s and at 1.0 s.
QByteArray ImpulseWav() {
  const int32_t frames = 3 * kRate;
  QByteArray data(frames * 4, '\0');
  for (int32_t f : {kRate / 10, kRate}) {
    const int16_t v = 29490;
    std::memcpy(data.data() + f * 4, &v, 2);
    std::memcpy(data.data() + f * 4 + 2, &v, 2);
  }
  auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(kRate) +
         u32(kRate * 4) + u16(4) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// Frames of the disk driver's float stereo file where both channels hold an impulse.
std::vector<int64_t> Impulses(const QString& Path) {
  const QByteArray raw = lvtest::ReadFile(Path);
  std::vector<float> got(size_t(raw.size()) / sizeof(float));
  std::memcpy(got.data(), raw.constData(), got.size() * sizeof(float));
  std::vector<int64_t> at;
  for (size_t i = 0; i + 1 < got.size(); i += 2)
    if (std::abs(got[i]) > 0.5f && std::abs(got[i + 1]) > 0.5f) at.push_back(int64_t(i / 2));
  return at;
}

class SoundStarts : public testing::Test {
 protected:
  void SetUp() override {
    home = lvtest::NewTempDir(QStringLiteral("sound"));
    env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
    env.remove(QStringLiteral("SDL_DISKAUDIOFILE"));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
    probe.close();
    // The TCP remote port on, for this machine only, as a show controller would use it.
    const QString config = home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/lumaVISO_server.INI");
    ASSERT_TRUE(lvtest::WriteFile(config, QStringLiteral("[ORV_TCPIP_Server]\r\nPort=%1\r\nUDP=0\r\nEnabled=1\r\n"
                                                         "AllowedPeers=local\r\n")
                                              .arg(port)
                                              .toLatin1()));
  }
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(30000);
    }
  }
  QString LogFile() const { return apptest::ProgramLog(home); }
  QString Log() const { return apptest::ReadUtf16(LogFile()); }

  // A project of 120 s: Syncmode, the mixer at 48 kHz and the given commands.
  QString WriteProject(int32_t Syncmode, const QString& Tracks, const QStringList& Commands) {
    QString text = QStringLiteral(
                       "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.13\r\n\r\n"
                       "[Global_Settings]\r\nLength=1200000000\r\n%1\r\n"
                       "[GlobalMediaManager]\r\nSyncmode=%2\r\n\r\n"
                       "[WaveMixer]\r\nChannels=2\r\nSampleRate=%3\r\nBlockSizeMS=500\r\nBlockNumber=3\r\n"
                       "BitsPerSampleFormat=3\r\nMainVolume=1024\r\nAddress0_Muted=0\r\nVolumeFactorForWavePlayerNr0=1\r\n\r\n"
                       "[Project_Globals]\r\nCommandCount=%4\r\n\r\n")
                       .arg(Tracks)
                       .arg(Syncmode)
                       .arg(kRate)
                       .arg(Commands.size());
    for (qsizetype i = 0; i < Commands.size(); ++i)
      text += QStringLiteral("[Command_%1]\r\nCommandGUID=%2\r\n").arg(i).arg(i + 1) + Commands[i] + QStringLiteral("\r\n");
    const QString path = home + QStringLiteral("/show.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(path, text.toLatin1()));
    return path;
  }
  // Starts the program on the project; true once it is open and the remote port answers.
  bool Start(const QString& Project, const QString& Driver) {
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), Driver);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {Project});
    if (!program.waitForStarted(10000)) return false;
    if (!WaitUntil([&] { return Log().contains(QStringLiteral("Opening project OK [")); }, 60000)) return false;
    return WaitUntil(
        [&] {
          remote.abort();
          remote.connectToHost(QHostAddress::LocalHost, port);
          return remote.waitForConnected(200);
        },
        30000);
  }
  void Send(const QByteArray& Lines) {
    remote.write(Lines);
    ASSERT_TRUE(remote.waitForBytesWritten(5000));
  }
  void Terminate() {
    remote.abort();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
  }

  QString home;
  quint16 port = 0;
  QProcessEnvironment env;
  QProcess program;
  QTcpSocket remote;
};

const QString kPlayingDone = QStringLiteral("Set playback status[Playing]...done");

TEST_F(SoundStarts, AFarJumpThenAnImmediateStartSoundsFromTheFirstBlock) {
  const QString wav = home + QStringLiteral("/impulses.wav");
  ASSERT_TRUE(lvtest::WriteFile(wav, ImpulseWav()));
  const QString out = home + QStringLiteral("/disk.raw");
  env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), out);
  // A wave reference at 60 s, far beyond the readers' window around 0.
  const QString project =
      WriteProject(0, QStringLiteral("TrackCount=1\r\n\r\n[TrackInfos_0]\r\nType=TWaveSpurControl\r\nName=music\r\n"),
                   {QStringLiteral("Type=2\r\nAddress=0\r\nStartTime=600000000\r\nDuration=30000000\r\nWaveFile=") + wav +
                    QStringLiteral("\r\n")});
  ASSERT_TRUE(Start(project, QStringLiteral("disk"))) << Log().toStdString();
  Send(".GOTO_TIME=0:01:00.000\r\n.START\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Log().contains(kPlayingDone); }, 30000)) << Log().toStdString();
  // The driver writes in real time: both impulses are on the file about 1 s after the start.
  std::vector<int64_t> at;
  WaitUntil([&] { return (at = Impulses(out)).size() >= 2; }, 20000);
  Terminate();
  at = Impulses(out);
  ASSERT_EQ(at.size(), 2u) << Log().toStdString();
  // The device runs at the mixer's rate: the second impulse follows the first by 0.9 s exactly.
  EXPECT_EQ(at[1] - at[0], kRate - kRate / 10);
}

struct NoDeviceCase {
  const char* Name;
  int32_t Syncmode;
  bool Moves;
};
class SoundStartsWithoutDevice : public SoundStarts, public testing::WithParamInterface<NoDeviceCase> {};

// A control command stops the show at 0.5 s: its stop is seen only when the position moves.
TEST_P(SoundStartsWithoutDevice, StaysStoppedOnTheSoundCardAndPlaysOnThePCClock) {
  const QString project =
      WriteProject(GetParam().Syncmode,
                   QStringLiteral("TrackCount=1\r\n\r\n[TrackInfos_0]\r\nType=TControlSpurControl\r\nName=control\r\n"),
                   {QStringLiteral("Type=9\r\nAddress=0\r\nStartTime=5000000\r\nDuration=1000000\r\nAction=2\r\n")});
  ASSERT_TRUE(Start(project, QStringLiteral("no-such-driver"))) << Log().toStdString();
  Send(".START\r\n");
  ASSERT_TRUE(WaitUntil([&] { return LogAfter(Log(), QStringLiteral("Set playback status[Playing]...")).contains(kPlayingDone); },
                        30000))
      << Log().toStdString();
  const QString start = LogAfter(Log(), QStringLiteral("Set playback status[Playing]..."));
  EXPECT_TRUE(start.contains(QStringLiteral("Playback preparation FAILED -> STOPPED and released sound-devices (check used "
                                            "sound-device(s) in global-settings?)...")))
      << start.toStdString();
  const auto stopped = [&] {
    return LogAfter(Log(), kPlayingDone).contains(QStringLiteral("Set playback status[Stopped]..."));
  };
  if (GetParam().Moves) {
    EXPECT_TRUE(WaitUntil(stopped, 20000)) << Log().toStdString();
  } else {
    QThread::msleep(2000);
    EXPECT_FALSE(stopped()) << Log().toStdString();
  }
  Terminate();
}
INSTANTIATE_TEST_SUITE_P(Syncmodes, SoundStartsWithoutDevice,
                         testing::Values(NoDeviceCase{"SoundCard", 0, false}, NoDeviceCase{"PCClock", 1, true}),
                         [](const testing::TestParamInfo<NoDeviceCase>& i) { return std::string(i.param.Name); });

}  // namespace
