// The two programs as a user starts them: the first instance starts in the documented order,
// shows its window and stays up; a second instance hands its command line over and exits, and
// the first runs the entries; closing shuts down in the documented order with exit code 0. A
// first instance that was killed leaves a lock behind that does not make the next start a
// second instance.

#include "../remote/WebRemoteClient.h"
#include "ProgramTestSupport.h"
#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <optional>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;



// The log's line texts without time and number ("... #12: text" -> "text").
QStringList LogTexts(const QString& log) {
  QStringList out;
  for (const QString& line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const qsizetype at = line.indexOf(QStringLiteral(": "), line.indexOf(QLatin1Char('#')));
    out << (at < 0 ? line : line.mid(at + 2));
  }
  return out;
}

// Each wanted text appears, in this order (other lines may lie between).
void ExpectInOrder(const QStringList& texts, const QStringList& want) {
  qsizetype from = 0;
  for (const QString& w : want) {
    const qsizetype at = texts.indexOf(w, from);
    EXPECT_GE(at, 0) << "missing or out of order: " << w.toStdString();
    if (at >= 0) from = at + 1;
  }
}

struct Edition {
  const char* program;
  const char* folder;
};

class Programs : public testing::TestWithParam<Edition> {
 protected:
  void SetUp() override {
    home = lvtest::NewTempDir(QStringLiteral("home"));
    runtime = home + QStringLiteral("/runtime");
    env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
  }
  QString Program() const {
    return QStringLiteral(LV_PROGRAM_DIR "/") + QString::fromLatin1(GetParam().program);
  }
  QString LogFile() const {
    return home + QStringLiteral("/Documents/lumaVISO/Logs/") + QString::fromLatin1(GetParam().program) +
           QStringLiteral("_log.txt");
  }
  QString Caption() const { return QString::fromLatin1(GetParam().folder); }
  void Start(QProcess& p, const QStringList& args = {}) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(Program(), args);
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  // Running: the transport has taken its first idle pass.
  bool WaitUntilRunning() {
    return WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE"));
  }
  void Terminate(QProcess& p) {
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
  }
  // Waits until the running instance has taken every queued entry (leaving them queued).
  bool WaitUntilQueueTaken(int timeoutMs = 60000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      const QByteArray ownConfig = qgetenv("XDG_CONFIG_HOME"), ownRuntime = qgetenv("XDG_RUNTIME_DIR");
      qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
      qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
      bool any = false;
      {
        TGlobalRegistryManager registry;
        QString entry;
        any = registry.GetNextCommandToExecute(entry, true);
      }
      qputenv("XDG_CONFIG_HOME", ownConfig);
      qputenv("XDG_RUNTIME_DIR", ownRuntime);
      if (!any) return true;
      QThread::msleep(20);
    }
    return false;
  }
  // Writes the edition's settings before its start, as a user's earlier session left them.
  template <typename F>
  void WriteSettings(F Write) {
    const QString config =
        home + QStringLiteral("/Documents/lumaVISO/") + Caption() + QStringLiteral("/Configuration/");
    QDir().mkpath(config);
    CloseGlobalSettings();  // whatever another test of this process left open
    SetGlobalSettingsFolder(config, QString::fromLatin1(GetParam().program));
    Write();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  QStringList Queued() {
    const QByteArray ownConfig = qgetenv("XDG_CONFIG_HOME"), ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    QStringList queued;
    {
      TGlobalRegistryManager registry;
      QString entry;
      while (registry.GetNextCommandToExecute(entry, true)) {
        queued << entry;
        registry.GetNextCommandToExecute(entry, false);
      }
    }
    qputenv("XDG_CONFIG_HOME", ownConfig);
    qputenv("XDG_RUNTIME_DIR", ownRuntime);
    return queued;
  }
  QString home, runtime;
  QProcessEnvironment env;
};

TEST_P(Programs, StartsHandsOverAndShutsDownInOrder) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(WaitUntilRunning()) << ReadUtf16(LogFile()).toStdString();
  const QString edition =
      home + QStringLiteral("/Documents/lumaVISO/") + QString::fromLatin1(GetParam().folder);
  EXPECT_TRUE(QFileInfo(edition + QStringLiteral("/Configuration")).isDir());

  // A second instance queues its command line and exits at once; the first runs both entries.
  QProcess second;
  Start(second, {QStringLiteral("a"), QStringLiteral("b.prj"), QStringLiteral(".SCREEN_ONLY")});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitUntilQueueTaken()) << ReadUtf16(LogFile()).toStdString();

  // Still up after the hand-over.
  EXPECT_EQ(first.state(), QProcess::Running);
  Terminate(first);

  const QString log = ReadUtf16(LogFile());
  EXPECT_THAT(log.left(200).toStdString(), testing::HasSubstr(" #1: FIRST entry - starting application :-)"));
  EXPECT_TRUE(log.endsWith(QStringLiteral(": Last entry - EXIT!!! ;-)\r\n\r\n")))
      << log.right(200).toStdString();
  const QStringList texts = LogTexts(log);
  const QString m = QStringLiteral("[ORV Multitrack-Editor]: ");
  const QString g = QStringLiteral("[ORV Global Media manager]: ");
  const QString s = m + QStringLiteral("Shutting down... (");
  ExpectInOrder(
      texts,
      {
          // start-up
          QStringLiteral("FIRST entry - starting application :-)"),
          g + QStringLiteral("Initializing GlobalMediaManager..."),
          g + QStringLiteral("Initializing GlobalMediaManager OK"),
          QStringLiteral("Creating forms..."),
          QStringLiteral("Created ") + Caption(),
          QStringLiteral("Creating forms...OK"),
          // The first start's standard arrangement shows the windows before the start-up ends.
          m + QStringLiteral("Main window shown"),
          m + QStringLiteral("Initialize_AfterStartup... DONE"),
          g + QStringLiteral("Starting global mediamanager... DONE"),
          // shutdown
          s + QStringLiteral("Closing opened dialogs)..."),
          s + QStringLiteral("Prepare GlobalMEDIA manager)..."),
          g + QStringLiteral("Shutting down... (Prepare lumaVISO manager)..."),
          s + QStringLiteral("Prepare GlobalMEDIA manager)...DONE"),
          s + QStringLiteral("Prepare streamingMEDIA manager)...DONE"),
          s + QStringLiteral("Closing opened projects)..."),
          s + QStringLiteral("Shutdown ORV NET server)...DONE"),
          s + QStringLiteral("Shutdown ORV NET client)...DONE"),
          s + QStringLiteral("Saving explorer cache)...DONE"),
          s + QStringLiteral("Saving texture cache)...DONE"),
          s + QStringLiteral("WillBeClosed: ") + Caption() + QStringLiteral(")...OK"),
          s + QStringLiteral("Releasing global media manager)..."),
          g + QStringLiteral(
                  "Shutting down... (Closing global media manager - CaptureInput commands manager)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager - DMX manager)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager - lumaVISO manager)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager - Control manager)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager - PCOM manager)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager - Audio mixer)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager - Sound manager)..."),
          g + QStringLiteral("Shutting down... (Closing global media manager)... DONE"),
          s + QStringLiteral("Releasing global media manager)...DONE"),
          s + QStringLiteral("Releasing ORV NET adapter manager)...DONE"),
          s + QStringLiteral("Releasing remote commands manager)...DONE"),
          QStringLiteral("Last entry - EXIT!!! ;-)"),
      });
  // Lines of the transport's timer thread carry its registered name.
  EXPECT_TRUE(log.contains(QStringLiteral("[Thread: ORV GlobalMediaManager: WorkerThread[")));
  // Nothing was left in the queue, and the settings file was written at exit.
  EXPECT_TRUE(Queued().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(edition + QStringLiteral("/Configuration/") +
                                QString::fromLatin1(GetParam().program) + QStringLiteral(".INI")));
}

// Guards against a program that starts without a usable graphics device and fails later
// without a reason, or that ends without its log's last line.
TEST_P(Programs, WithoutAVulkanDeviceStopsAtStartWithTheMessage) {
  env.insert(QStringLiteral("VK_ICD_FILENAMES"), home + QStringLiteral("/no-such-driver.json"));
  env.insert(QStringLiteral("VK_DRIVER_FILES"), home + QStringLiteral("/no-such-driver.json"));
  QProcess p;
  Start(p);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(p.exitCode(), 0);
  const QString log = ReadUtf16(LogFile());
  const QStringList texts = LogTexts(log);
  ExpectInOrder(texts, {QStringLiteral("[ORV Global Media manager]: Program aborted: Vulkan with a graphics device "
                                       "must be installed to run this software!"),
                        QStringLiteral("Last entry - EXIT!!! ;-)")});
  EXPECT_FALSE(texts.contains(QStringLiteral("Creating forms...")));
  EXPECT_TRUE(log.endsWith(QStringLiteral(": Last entry - EXIT!!! ;-)\r\n\r\n"))) << log.right(200).toStdString();
}

TEST_P(Programs, AfterStartUpEveryHookSlotIsInstalledOrListedAtItsDefault) {
  // Fault: a hook only tests install leaves the running program on its neutral default.
  QProcess p;
  Start(p);
  ASSERT_TRUE(WaitUntilRunning()) << ReadUtf16(LogFile()).toStdString();
  Terminate(p);
  const QStringList texts = LogTexts(ReadUtf16(LogFile()));
  const QString g = QStringLiteral("[Global]: ");
  const QString listLine = g + QStringLiteral("Hook slots left at their default: ");
  const auto list = std::find_if(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(listLine); });
  ASSERT_NE(list, texts.end()) << "no hook-slot check after start-up";
  // The check is not vacuous: the slots the wiring installs are not on the list.
  EXPECT_THAT(list->toStdString(), testing::Not(testing::HasSubstr("LogCallback")));
  EXPECT_THAT(list->toStdString(), testing::HasSubstr("(renderer)"));
  QStringList unwired;
  for (const QString& t : texts)
    if (t.startsWith(g + QStringLiteral("Hook slot not installed: ")) ||
        t.startsWith(g + QStringLiteral("Hook slot listed at its default but installed or gone: ")))
      unwired << t.mid(g.size());
  EXPECT_TRUE(unwired.isEmpty()) << unwired.join(QLatin1Char('\n')).toStdString() << "\n" << list->toStdString();
}

TEST_P(Programs, TheScreenWindowIsMadeAndTheOutputRunsUntilAPlainExit) {
  // Faults: a program whose renderer has no window to draw into, and one that aborts at exit
  // once its output has run (the techniques outlived their device).
  QProcess p;
  Start(p);
  ASSERT_TRUE(WaitUntilRunning()) << ReadUtf16(LogFile()).toStdString();
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")))
      << ReadUtf16(LogFile()).toStdString();
  // A compiled base technique holds objects of the device.
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ExecuteItem[Basic_BackbufferTexture]")))
      << ReadUtf16(LogFile()).toStdString();
  Terminate(p);
  ExpectInOrder(LogTexts(ReadUtf16(LogFile())),
                {QStringLiteral("[ORV Screen]: Creating Screen window"),
                 QStringLiteral("[ORV Screen]: Creating Screen window OK"),
                 QStringLiteral("[ORV lumaVISO manager]: Initializing Screen..."),
                 QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK"),
                 QStringLiteral("[ORV lumaVISO manager]: Disabling Screen OK")});
}

TEST_P(Programs, KilledFirstInstanceDoesNotMakeTheNextStartASecondOne) {
  // Fault: the lock of a crashed instance stays, and every later start only hands over to a
  // program that no longer runs.
  QProcess crashed;
  Start(crashed);
  ASSERT_TRUE(WaitUntilRunning());
  ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
  ASSERT_TRUE(crashed.waitForFinished(60000));
  QFile::remove(LogFile());

  QProcess next;
  Start(next, {QStringLiteral("after.prj")});
  ASSERT_TRUE(WaitUntilRunning()) << "the next start did not become the running instance";
  // Its own command line goes to itself.
  EXPECT_TRUE(WaitUntilQueueTaken());
  Terminate(next);
}

TEST_P(Programs, RemoteServerStartsPlaybackOnStartFromALoopbackPeer) {
  // The server window must exist in the running program, load its settings and reach the
  // executor: a peer's ".START" plays the open show, and its play position moves (read on the
  // web remote's "Playposition_long" channel).
  const uint16_t port = FreePort();
  const uint16_t webPort = FreePort();
  ASSERT_TRUE(port != 0 && webPort != 0 && port != webPort);
  WriteSettings([port, webPort] {
    const QString server = QStringLiteral("ORV_TCPIP_Server");
    GlobalSettings_WriteBool(server, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteInteger(server, QStringLiteral("Port"), port);
    GlobalSettings_WriteString(server, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    const QString web = QStringLiteral("HTTP Server");
    GlobalSettings_WriteBool(web, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteString(web, QStringLiteral("Port"), QString::number(webPort));
    GlobalSettings_WriteString(web, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(QStringLiteral("RemoteCommands_Manger_Settings"), QStringLiteral("Log_CommandExecution"),
                             true);
  });
  // One minute of an empty show on the computer's clock: no sound device needed to play.
  const QString show = home + QStringLiteral("/Remote show.ORV_Project_lumaVISO_dedovodedada");
  lvtest::WriteFile(show, QByteArrayLiteral("[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\n\r\n"
                                            "[Global_Settings]\r\nLength=600000000\r\nTrackCount=0\r\n\r\n"
                                            "[GlobalMediaManager]\r\nSyncmode=1\r\n"));
  env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  QProcess p;
  Start(p, {show});
  ASSERT_TRUE(WaitUntilRunning()) << ReadUtf16(LogFile()).toStdString();
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")))
      << ReadUtf16(LogFile()).toStdString();
  QTcpSocket peer;
  QDeadlineTimer deadline(60000);
  while (peer.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    peer.abort();
    peer.connectToHost(QHostAddress::LocalHost, port);
    if (!peer.waitForConnected(1000)) QThread::msleep(100);
  }
  ASSERT_EQ(peer.state(), QAbstractSocket::ConnectedState) << ReadUtf16(LogFile()).toStdString();
  peer.write(".START\r\n");
  peer.waitForBytesWritten(5000);
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Executed OK: .START"))) << ReadUtf16(LogFile()).toStdString();
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Playing]...done")))
      << ReadUtf16(LogFile()).toStdString();

  // The web server starts at its window's first enable check.
  std::optional<webtest::TWsClient> client;
  bool connected = false;
  while (!connected && !deadline.hasExpired()) {
    client.emplace();
    connected = client->Connect(webPort).empty();
    if (!connected) QThread::msleep(100);
  }
  ASSERT_TRUE(connected) << ReadUtf16(LogFile()).toStdString();
  webtest::TWsClient& web = *client;
  ASSERT_TRUE(web.Send(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":"Playposition_long"}})"));
  QStringList positions;
  while (positions.size() < 2 && !deadline.hasExpired()) {
    web.Pump(50);
    for (; !web.Received.empty(); web.Received.pop_front()) {
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(web.Received.front())).object();
      const QJsonObject params = o.value(QStringLiteral("params")).toObject();
      if (params.value(QStringLiteral("channel")).toString() == QStringLiteral("Playposition_long"))
        positions << params.value(QStringLiteral("message")).toString();
    }
  }
  // Sent only on change: a second value means the position moved (one pump may bring more).
  ASSERT_GE(positions.size(), 2) << ReadUtf16(LogFile()).toStdString();
  EXPECT_NE(positions[0], positions[1]);
  ExpectInOrder(LogTexts(ReadUtf16(LogFile())), {QStringLiteral("Created TCP/IP Server"), QStringLiteral("Creating forms...OK")});
  Terminate(p);
}

TEST_P(Programs, SecondStartsHandTheRunningInstanceStartThenStop) {
  // A show controller that can only launch programs drives the running one by starting it
  // again with a command: ".START" must play it and a later ".STOP" stop it, and neither start
  // may become an instance of its own.
  WriteSettings([] {
    GlobalSettings_WriteBool(QStringLiteral("RemoteCommands_Manger_Settings"), QStringLiteral("Log_CommandExecution"),
                             true);
  });
  // The transport plays only with a project open: an empty show of one minute, no tracks, on
  // the computer's clock (the test host has no sound device to follow).
  const QString show = home + QStringLiteral("/Empty show.ORV_Project_lumaVISO_dedovodedada");
  lvtest::WriteFile(show, QByteArrayLiteral("[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\n\r\n"
                                            "[Global_Settings]\r\nLength=600000000\r\nTrackCount=0\r\n\r\n"
                                            "[GlobalMediaManager]\r\nSyncmode=1\r\n"));
  QProcess first;
  Start(first, {show});
  ASSERT_TRUE(WaitUntilRunning()) << ReadUtf16(LogFile()).toStdString();
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")))
      << ReadUtf16(LogFile()).toStdString();
  const struct {
    const char* command;
    const char* status;
  } steps[] = {{".START", "Playing"}, {".STOP", "Stopped"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    QProcess second;
    Start(second, {QString::fromLatin1(step.command)});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Executed OK: ") + QString::fromLatin1(step.command) +
                                           QStringLiteral(" (")))
        << ReadUtf16(LogFile()).toStdString();
    EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[") + QString::fromLatin1(step.status) +
                                           QStringLiteral("]...done")))
        << ReadUtf16(LogFile()).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
  }
  Terminate(first);
  const QStringList texts = LogTexts(ReadUtf16(LogFile()));
  const QString g = QStringLiteral("[ORV Global Media manager]: ");
  // A status change to the status the transport already has logs nothing: the stop's line shows
  // the start had taken.
  ExpectInOrder(texts, {g + QStringLiteral("Starting global mediamanager... DONE"),
                        g + QStringLiteral("Set playback status[Playing]...done"),
                        g + QStringLiteral("Set playback status[Stopped]...done")});
  // Only the first start wrote the start-up line: the second ones only handed over.
  EXPECT_EQ(texts.count(QStringLiteral("FIRST entry - starting application :-)")), 1);
}

INSTANTIATE_TEST_SUITE_P(Editions, Programs,
                         testing::Values(Edition{"lumaVISO_server", "lumaVISO server"},
                                         Edition{"lumaVISO_dedovodedada", "lumaVISO professional"}));

}  // namespace
