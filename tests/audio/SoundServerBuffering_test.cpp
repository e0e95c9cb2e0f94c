// FAudio's device on a PulseAudio server of the test's own. FAudio opens it with one 10 ms mixing
// pass of buffering: a server not fed within that plays silence its clock counts and the program
// does not, and the play position falls behind the device for good. The stream asks for the
// buffering the program prepares; an operator's own PULSE_LATENCY_MSEC stands.
#include "audio/XAudio2_Manager.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// A PulseAudio server with one null sink on a socket in a folder of its own; its log names what
// each stream asked for.
class TPulseServer {
 public:
  bool Start() {
    const QString dir = FDir.path();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    FDaemon.setProcessEnvironment(env);
    FDaemon.setStandardOutputFile(LogFile());
    FDaemon.setStandardErrorFile(LogFile());
    FDaemon.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("-vvv"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-F"),
                   QStringLiteral("/dev/null"), QStringLiteral("--load=module-null-sink sink_name=test rate=48000 channels=2"),
                   QStringLiteral("--load=module-native-protocol-unix socket=") + Socket() +
                       QStringLiteral(" auth-anonymous=1")});
    if (!FDaemon.waitForStarted(10000)) return false;
    QDeadlineTimer up(20000);
    while (!QFileInfo::exists(Socket())) {
      if (up.hasExpired() || FDaemon.state() != QProcess::Running) return false;
      QThread::msleep(20);
    }
    return true;
  }
  ~TPulseServer() {
    if (FDaemon.state() == QProcess::NotRunning) return;
    FDaemon.terminate();
    if (!FDaemon.waitForFinished(10000)) FDaemon.kill();
    FDaemon.waitForFinished(5000);
  }
  QString Address() const { return QStringLiteral("unix:") + Socket(); }
  // The buffer the first playback stream asked for, in ms, once the server logged it.
  std::optional<double> RequestedBufferMS(int TimeoutMS) const {
    static const QRegularExpression requested(QStringLiteral("Requested tlength=([0-9.]+) ms"));
    QDeadlineTimer deadline(TimeoutMS);
    do {
      QFile f(LogFile());
      if (f.open(QIODevice::ReadOnly))
        if (const auto m = requested.match(QString::fromUtf8(f.readAll())); m.hasMatch()) return m.captured(1).toDouble();
      QThread::msleep(20);
    } while (!deadline.hasExpired() && FDaemon.state() == QProcess::Running);
    return std::nullopt;
  }

 private:
  QString Socket() const { return FDir.path() + QStringLiteral("/pulse.sock"); }
  QString LogFile() const { return FDir.path() + QStringLiteral("/daemon.log"); }
  QTemporaryDir FDir;
  QProcess FDaemon;
};

struct BufferCase {
  const char* OperatorsLatency;  // PULSE_LATENCY_MSEC before the program starts; null: unset
  double RequestedMS;
};

class SoundServerBuffering : public testing::TestWithParam<BufferCase> {};

TEST_P(SoundServerBuffering, TheDeviceStreamAsksForThePreparedBuffer) {
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
      << "pulseaudio is not installed (scripts/install-deps.sh installs it)";
  TPulseServer server;
  ASSERT_TRUE(server.Start()) << "the PulseAudio server did not start";
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSE_SERVER", server.Address().toLocal8Bit().constData(), 1);
  if (GetParam().OperatorsLatency) setenv("PULSE_LATENCY_MSEC", GetParam().OperatorsLatency, 1);
  else unsetenv("PULSE_LATENCY_MSEC");

  PrepareSoundServerBuffering();
  FAudio* engine = nullptr;
  ASSERT_EQ(FAudioCreate(&engine, 0, FAUDIO_DEFAULT_PROCESSOR), 0u);
  FAudioMasteringVoice* master = nullptr;
  const uint32_t r = FAudio_CreateMasteringVoice(engine, &master, 0, 0, 0, 0, nullptr);
  const std::optional<double> requested = r == 0 ? server.RequestedBufferMS(20000) : std::nullopt;
  if (master) FAudioVoice_DestroyVoice(master);
  FAudio_Release(engine);
  unsetenv("PULSE_LATENCY_MSEC");
  ASSERT_EQ(r, 0u) << "no mastering voice on the PulseAudio server";
  ASSERT_TRUE(requested.has_value()) << "the server logged no playback stream";
  EXPECT_NEAR(*requested, GetParam().RequestedMS, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Latencies, SoundServerBuffering,
                         testing::Values(BufferCase{nullptr, double(kSoundServerBufferMS)}, BufferCase{"250", 250.0}),
                         [](const testing::TestParamInfo<BufferCase>& I) {
                           return I.param.OperatorsLatency ? std::string("OperatorsOwn") : std::string("Unset");
                         });

}  // namespace
