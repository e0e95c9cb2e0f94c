// A show that plays for a long time must hold its memory and its clock. The real lumaVISO_server
// plays a control-track project with its output off, on SDL's audio stand-ins, for
// LV_SOAK_MINUTES (10 by default, fractions allowed). Three programs run side by side, each in a
// home of its own:
// - "playing": playing, no client: the resident set's growth per minute;
// - "web": playing, with a WebSocket subscriber to the web remote's position and status
//   channels: its growth, and the play position against the sound device's clock (the bytes
//   SDL's disk driver has written);
// - "idle": the same project open and stopped: the floor of the growth;
// - "pulse" (when PulseAudio is installed, in runs of 2 minutes or more): playing on a null sink
//   of a PulseAudio server the bench starts, whose monitor a recorder reads: the play position
//   against the sink's count of played samples and, apart, against the steady clock, and the
//   sink's count against the steady clock.
// The growth is the slope of VmRSS after the warm-up (the first minute, or the first quarter of a
// shorter run); the drift's floor is the standard error of its own fit, the smallest drift the
// samples can tell from none. CI runs it for one minute as the test "bench_soak_short": it fails
// only when a program does not start, play or stay up; its figures are for reading.

#include "../tests/common/FreePorts.h"
#include "BenchRunner.h"
#include "../tests/remote/WebRemoteClient.h"
#include "core/Globale_Definitionen_Settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* kProgramName = "lumaVISO_server";
constexpr const char* kEditionFolder = "lumaVISO server";
// FAudio's mastering voice on SDL's stand-in drivers: 32-bit float, stereo, 48 kHz.
constexpr double kDeviceBytesPerSecond = 48000.0 * 2 * 4;
constexpr int64_t kSec = 10'000'000;

double SoakMinutes() {
  const char* v = std::getenv("LV_SOAK_MINUTES");
  const double m = v ? std::atof(v) : 10.0;
  return m > 0.1 ? m : 10.0;
}

QString ReadUtf16(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// "H:MM:SS.mmm" (the program's default time format) or "N,NNNms", in seconds.
std::optional<double> ParseTimeText(const QString& Text) {
  static const QRegularExpression hms(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)\\.(\\d{1,3})$"));
  const QString t = Text.trimmed();
  if (const auto m = hms.match(t); m.hasMatch())
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble() +
           m.captured(4).toDouble() / std::pow(10.0, m.captured(4).size());
  if (t.endsWith(QStringLiteral("ms"))) {
    bool ok = false;
    const double ms = QString(t.chopped(2)).remove(QLatin1Char(',')).toDouble(&ok);
    if (ok) return ms / 1000;
  }
  return std::nullopt;
}

// Least squares of y over x: the slope and its standard error.
struct TFit {
  double Slope = 0, SlopeError = 0;
  size_t N = 0;
};
TFit FitLine(const std::vector<std::pair<double, double>>& XY) {
  TFit f;
  f.N = XY.size();
  if (f.N < 3) return f;
  double mx = 0, my = 0;
  for (const auto& [x, y] : XY) mx += x, my += y;
  mx /= double(f.N), my /= double(f.N);
  double sxx = 0, sxy = 0;
  for (const auto& [x, y] : XY) sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
  if (sxx <= 0) return f;
  f.Slope = sxy / sxx;
  double rss = 0;
  for (const auto& [x, y] : XY) {
    const double r = y - my - f.Slope * (x - mx);
    rss += r * r;
  }
  f.SlopeError = std::sqrt(rss / double(f.N - 2) / sxx);
  return f;
}

// A control-track project: markers every 10 s, two hours long, playing on the sound card's clock.
QByteArray ControlTrackProject() {
  constexpr int kMarkers = 720;
  QByteArray p =
      "[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\n\r\n"
      "[Global_Settings]\r\nLength=" + QByteArray::number(7200 * kSec) +
      "\r\nTrackCount=1\r\n\r\n"
      "[TrackInfos_0]\r\nType=TControlSpurControl\r\nAddress=0\r\nName=cues\r\n\r\n"
      "[GlobalMediaManager]\r\nSyncmode=0\r\n\r\n"
      "[Project_Globals]\r\nCommandCount=" + QByteArray::number(kMarkers) + "\r\n\r\n";
  for (int i = 0; i < kMarkers; ++i)
    p += "[Command_" + QByteArray::number(i) + "]\r\nType=9\r\nCommandGUID=" + QByteArray::number(i + 1) +
         "\r\nAddress=0\r\nStartTime=" + QByteArray::number((10 * i + 5) * kSec) + "\r\nDuration=" +
         QByteArray::number(kSec) + "\r\nAction=0\r\nID=" + QByteArray::number(i + 1) + "\r\n\r\n";
  return p;
}

// One lumaVISO_server in a home of its own.
class TShowProcess {
 public:
  TShowProcess(const char* AudioDriver, uint16_t WebPort, const QString& PulseServer = QString()) : FWebPort(WebPort) {
    const QString home = FHome.path();
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert(QStringLiteral("HOME"), home);
    FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FEnv.insert(QStringLiteral("SDL_AUDIODRIVER"), QString::fromLatin1(AudioDriver));
    FEnv.insert(QStringLiteral("SDL_DISKAUDIOFILE"), AudioFile());
    if (!PulseServer.isEmpty()) FEnv.insert(QStringLiteral("PULSE_SERVER"), PulseServer);
    FEnv.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
  }
  ~TShowProcess() { Close(); }

  QString AudioFile() const { return FHome.path() + QStringLiteral("/device.raw"); }
  QString LogFile() const {
    return FHome.path() + QStringLiteral("/Documents/lumaVISO/Logs/") + QString::fromLatin1(kProgramName) +
           QStringLiteral("_log.txt");
  }

  // Settings and project written, the program started with the project: empty when it is open.
  QString Open() {
    const QString config = FHome.path() + QStringLiteral("/Documents/lumaVISO/") +
                           QString::fromLatin1(kEditionFolder) + QStringLiteral("/Configuration/");
    QDir().mkpath(config);
    SetGlobalSettingsFolder(config, QString::fromLatin1(kProgramName));
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("Enabled"), false);
    if (FWebPort != 0) {
      const QString web = QStringLiteral("HTTP Server");
      GlobalSettings_WriteBool(web, QStringLiteral("Enabled"), true);
      GlobalSettings_WriteInteger(web, QStringLiteral("Port"), FWebPort);
      GlobalSettings_WriteString(web, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    }
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());

    const QString project = FHome.path() + QStringLiteral("/Soak show.ORV_Project_lumaVISO_dedovodedada");
    QFile f(project);
    if (!f.open(QIODevice::WriteOnly) || f.write(ControlTrackProject()) < 0) return QStringLiteral("project not written");
    f.close();
    FProcess.setProcessEnvironment(FEnv);
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.start(Program(), {project});
    if (!FProcess.waitForStarted(10000)) return QStringLiteral("did not start");
    if (!WaitForLog(QStringLiteral("OpenProject: ") + project + QStringLiteral("...OK")))
      return QStringLiteral("project did not open");
    return {};
  }

  // ".START" handed over by a second start, as a show controller does: empty when playing.
  QString Play() {
    QProcess second;
    second.setProcessEnvironment(FEnv);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(Program(), {QStringLiteral(".START")});
    if (!second.waitForFinished(60000)) return QStringLiteral("the second start did not end");
    if (!WaitForLog(QStringLiteral("Set playback status[Playing]...done"))) return QStringLiteral("did not play");
    return {};
  }

  bool Running() const { return FProcess.state() == QProcess::Running; }

  // A figure of /proc/PID/status in MiB ("VmRSS", or "RssAnon": the part no file backs, which
  // the kernel cannot drop under memory pressure), or a negative value when the process is gone.
  double StatusMiB(const QByteArray& Key) const {
    QFile f(QStringLiteral("/proc/%1/status").arg(FProcess.processId()));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith(Key + ':')) return line.mid(Key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
  }

  // The sound device's clock: seconds of sound SDL's disk driver has taken.
  double DeviceSeconds() const { return double(QFileInfo(AudioFile()).size()) / kDeviceBytesPerSecond; }

  void Close() {
    if (FProcess.state() == QProcess::NotRunning) return;
    ::kill(pid_t(FProcess.processId()), SIGTERM);
    if (!FProcess.waitForFinished(60000)) FProcess.kill();
    FProcess.waitForFinished(10000);
    QFile::remove(AudioFile());
  }

 private:
  static QString Program() { return QStringLiteral(LV_PROGRAM_DIR "/") + QString::fromLatin1(kProgramName); }
  bool WaitForLog(const QString& Text) const {
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && FProcess.state() == QProcess::Running) {
      if (ReadUtf16(LogFile()).contains(Text)) return true;
      QThread::msleep(50);
    }
    return false;
  }

  QTemporaryDir FHome;
  QProcessEnvironment FEnv;
  QProcess FProcess;
  uint16_t FWebPort = 0;
};

// A PulseAudio server of the bench's own with one null sink, and a recorder of the sink's monitor:
// the bytes recorded are the samples the sink played, at the sink's own clock. They are counted as
// they come, not stored (a ten-minute run would write hundreds of MiB). The server's log counts
// the times a stream ran dry: the sink then played silence the program's position does not count.
class TPulseSink {
 public:
  static bool Installed() {
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
  }
  // Empty when the sink runs and its monitor is recorded.
  QString Start() {
    const QString dir = FDir.path();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FServer = QStringLiteral("unix:") + dir + QStringLiteral("/pulse.sock");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("PULSE_SERVER"), FServer);
    FDaemon.setProcessEnvironment(env);
    FDaemon.setStandardOutputFile(dir + QStringLiteral("/daemon.log"));
    FDaemon.setStandardErrorFile(dir + QStringLiteral("/daemon.log"));
    FDaemon.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--log-level=debug"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--disable-shm=yes"), QStringLiteral("-F"), QStringLiteral("/dev/null"),
                   QStringLiteral("--load=module-null-sink sink_name=soak rate=48000 channels=2"),
                   QStringLiteral("--load=module-native-protocol-unix socket=") + dir +
                       QStringLiteral("/pulse.sock auth-anonymous=1")});
    if (!FDaemon.waitForStarted(10000)) return QStringLiteral("pulseaudio did not start");
    QDeadlineTimer up(20000);
    while (!QFileInfo::exists(dir + QStringLiteral("/pulse.sock"))) {
      if (up.hasExpired() || FDaemon.state() != QProcess::Running) return QStringLiteral("pulseaudio made no socket");
      QThread::msleep(50);
    }
    FRecorder.setProcessEnvironment(env);
    FRecorder.setReadChannel(QProcess::StandardOutput);
    FRecorder.setStandardErrorFile(QProcess::nullDevice());
    FRecorder.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("soak.monitor"), QStringLiteral("--raw"),
                                              QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                              QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    if (!FRecorder.waitForStarted(10000)) return QStringLiteral("parec did not start");
    return {};
  }
  ~TPulseSink() {
    for (QProcess* p : {&FRecorder, &FDaemon}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(10000)) p->kill();
      p->waitForFinished(5000);
    }
  }
  QString Server() const { return FServer; }
  // Seconds of sound the sink has played since the recorder started.
  double SinkSeconds() {
    Pump();
    return double(FRecorded) / kDeviceBytesPerSecond;
  }
  // Read often: a recorder whose pipe is full falls behind the sink.
  void Pump() {
    FRecorder.waitForReadyRead(0);
    FRecorded += FRecorder.readAllStandardOutput().size();
  }
  // The times a playback stream ran dry, from the server's log.
  int64_t Underruns() const {
    QFile f(FDir.path() + QStringLiteral("/daemon.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().count("underrun of '") : -1;
  }

 private:
  QTemporaryDir FDir;
  QString FServer;
  QProcess FDaemon, FRecorder;
  int64_t FRecorded = 0;
};

// The web remote's client: subscribed to the channels a remote page shows, read all along.
class TPositionSubscriber {
 public:
  bool Connect(uint16_t Port) {
    for (int i = 0;; ++i) {
      FClient = std::make_unique<webtest::TWsClient>();
      if (FClient->Connect(Port).empty()) break;
      if (i == 100) return false;
      QThread::msleep(100);
    }
    int id = 0;
    for (const char* c : {"Playposition_long", "Playposition", "PlaybackStatus", "cpu", "fps", "idle"})
      if (!FClient->Send(std::string(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":")") + c +
                        R"("},"id":)" + std::to_string(++id) + "}"))
        return false;
    return true;
  }
  // Reads what has come; the newest play position in seconds, when one came.
  std::optional<double> Pump() {
    FClient->Pump(5);
    std::optional<double> newest;
    static const QRegularExpression position(
        QStringLiteral("\"channel\"\\s*:\\s*\"Playposition_long\"\\s*,\\s*\"message\"\\s*:\\s*\"([^\"]*)\""));
    while (!FClient->Received.empty()) {
      const QString m = QString::fromStdString(FClient->Received.front());
      FClient->Received.pop_front();
      ++FMessages;
      if (const auto hit = position.match(m); hit.hasMatch())
        if (const auto s = ParseTimeText(hit.captured(1))) newest = s;
    }
    return newest;
  }
  int64_t Messages() const { return FMessages; }
  bool Closed() const { return !FClient || FClient->Closed; }

 private:
  std::unique_ptr<webtest::TWsClient> FClient;
  int64_t FMessages = 0;
};

void BM_SoakPlayingShow(benchmark::State& State) {
  const double minutes = SoakMinutes();
  const double warmup = std::min(1.0, minutes / 4);
  const uint16_t webPort = FreePort();
  auto fail = [&](const char* Which, const QString& Why) {
    static std::string message;
    message = (QString::fromLatin1(Which) + QStringLiteral(": ") + Why).toStdString();
    State.SkipWithError(message.c_str());
  };
  for (auto _ : State) {
    TShowProcess playing("dummy", 0), web("disk", webPort), idle("dummy", 0);
    const struct {
      const char* Name;
      TShowProcess& Show;
      bool Plays;
    } shows[] = {{"playing", playing, true}, {"web", web, true}, {"idle", idle, false}};
    for (const auto& s : shows)
      if (const QString e = s.Show.Open(); !e.isEmpty()) return fail(s.Name, e + "\n" + ReadUtf16(s.Show.LogFile()));
    TPositionSubscriber subscriber;
    if (!subscriber.Connect(webPort)) return fail("web", QStringLiteral("no WebSocket connection"));
    for (const auto& s : shows)
      if (s.Plays)
        if (const QString e = s.Show.Play(); !e.isEmpty()) return fail(s.Name, e + "\n" + ReadUtf16(s.Show.LogFile()));
    // The same show on a PulseAudio null sink, where PulseAudio is installed, in a run long enough
    // for a drift figure (CI's short run only checks that the programs start, play and stay up).
    std::unique_ptr<TPulseSink> sink;
    std::unique_ptr<TShowProcess> pulse;
    TPositionSubscriber pulseSubscriber;
    if (minutes < 2) {
      std::fprintf(stderr, "bench_soak: the null-sink figures need a run of 2 minutes or more\n");
    } else if (TPulseSink::Installed()) {
      sink = std::make_unique<TPulseSink>();
      if (const QString e = sink->Start(); !e.isEmpty()) return fail("pulse", e);
      const uint16_t pulsePort = FreePort();
      pulse = std::make_unique<TShowProcess>("pulseaudio", pulsePort, sink->Server());
      if (const QString e = pulse->Open(); !e.isEmpty()) return fail("pulse", e + "\n" + ReadUtf16(pulse->LogFile()));
      if (!pulseSubscriber.Connect(pulsePort)) return fail("pulse", QStringLiteral("no WebSocket connection"));
      if (const QString e = pulse->Play(); !e.isEmpty()) return fail("pulse", e + "\n" + ReadUtf16(pulse->LogFile()));
    } else {
      std::fprintf(stderr, "bench_soak: PulseAudio is not installed, the null-sink figures are left out\n");
    }
    std::vector<std::pair<double, double>> sinkPosition, steadyPosition, sinkSteady;

    std::vector<std::pair<double, double>> rss[3], anon[3], position, device;
    double firstRss[3] = {0, 0, 0}, lastRss[3] = {0, 0, 0};
    const TClock::time_point start = TClock::now();
    TClock::time_point nextRss = start;
    for (;;) {
      const double t = std::chrono::duration<double>(TClock::now() - start).count() / 60;  // minutes
      if (t >= minutes) break;
      // Pairs of (device seconds, play position) as each position arrives.
      if (const auto p = subscriber.Pump(); p && t >= warmup) {
        const double d = web.DeviceSeconds();
        position.emplace_back(d, *p);
        device.emplace_back(t * 60, d);
      }
      if (sink) sink->Pump();
      if (pulse)
        if (const auto p = pulseSubscriber.Pump(); p && t >= warmup) {
          const double d = sink->SinkSeconds();
          const double now = std::chrono::duration<double>(TClock::now() - start).count();
          sinkPosition.emplace_back(d, *p);
          steadyPosition.emplace_back(now, *p);
          sinkSteady.emplace_back(now, d);
        }
      if (TClock::now() < nextRss) continue;
      nextRss += std::chrono::seconds(1);
      for (int i = 0; i < 3; ++i) {
        const double r = shows[i].Show.StatusMiB("VmRSS"), a = shows[i].Show.StatusMiB("RssAnon");
        if (r < 0 || a < 0)
          return fail(shows[i].Name, QStringLiteral("ended while soaking\n") + ReadUtf16(shows[i].Show.LogFile()));
        if (t < warmup) continue;
        if (firstRss[i] == 0) firstRss[i] = r;
        lastRss[i] = r;
        rss[i].emplace_back(t, r);
        anon[i].emplace_back(t, a);
      }
      if (subscriber.Closed()) return fail("web", QStringLiteral("the server closed the WebSocket"));
      if (pulse && (!pulse->Running() || pulseSubscriber.Closed()))
        return fail("pulse", QStringLiteral("ended while soaking\n") + ReadUtf16(pulse->LogFile()));
    }
    const TFit gp = FitLine(rss[0]), gw = FitLine(rss[1]), gi = FitLine(rss[2]);
    const TFit drift = FitLine(position), deviceRate = FitLine(device);
    State.counters["minutes"] = minutes - warmup;
    State.counters["rss_playing_MiB"] = lastRss[0];
    State.counters["rss_web_MiB"] = lastRss[1];
    State.counters["rss_idle_MiB"] = lastRss[2];
    State.counters["growth_playing_MiB_per_min"] = gp.Slope;
    State.counters["growth_web_MiB_per_min"] = gw.Slope;
    State.counters["floor_growth_idle_MiB_per_min"] = gi.Slope;
    State.counters["anon_growth_playing_MiB_per_min"] = FitLine(anon[0]).Slope;
    State.counters["anon_growth_web_MiB_per_min"] = FitLine(anon[1]).Slope;
    State.counters["floor_anon_growth_idle_MiB_per_min"] = FitLine(anon[2]).Slope;
    State.counters["end_minus_start_playing_MiB"] = lastRss[0] - firstRss[0];
    State.counters["end_minus_start_web_MiB"] = lastRss[1] - firstRss[1];
    State.counters["end_minus_start_idle_MiB"] = lastRss[2] - firstRss[2];
    // Position seconds per device second, as milliseconds per minute away from 1.
    State.counters["drift_ms_per_min"] = (drift.Slope - 1) * 60'000;
    State.counters["floor_drift_ms_per_min"] = drift.SlopeError * 60'000;
    State.counters["device_vs_steady_ms_per_min"] = (deviceRate.Slope - 1) * 60'000;
    State.counters["positions"] = double(drift.N);
    if (pulse) {
      const TFit vsSink = FitLine(sinkPosition), vsSteady = FitLine(steadyPosition), sinkRate = FitLine(sinkSteady);
      State.counters["pulse_drift_vs_sink_ms_per_min"] = (vsSink.Slope - 1) * 60'000;
      State.counters["pulse_floor_drift_vs_sink_ms_per_min"] = vsSink.SlopeError * 60'000;
      State.counters["pulse_drift_vs_steady_ms_per_min"] = (vsSteady.Slope - 1) * 60'000;
      State.counters["pulse_sink_vs_steady_ms_per_min"] = (sinkRate.Slope - 1) * 60'000;
      State.counters["pulse_positions"] = double(vsSink.N);
      State.counters["pulse_sink_underruns"] = double(sink->Underruns());
      if (vsSink.N < 10) fail("pulse", QStringLiteral("too few positions came"));
    }
    State.counters["web_messages"] = double(subscriber.Messages());
    if (drift.N < 10) fail("web", QStringLiteral("too few positions came"));
  }
}
BENCHMARK(BM_SoakPlayingShow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
