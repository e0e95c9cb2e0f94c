// A network I/O adapter drives the real server program: a fake adapter on loopback (this
// test's QTcpServer) greets, answers pings and, once asked for time code, reports digital port 1;
// the adapter's preset maps that line to ".START". The show plays, and the play position comes
// back to the adapter as MIDI time code.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <functional>

namespace {

bool Until(const std::function<bool()>& Done, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class AdapterDrivesShow : public testing::Test {
 protected:
  void SetUp() override {
    Home = lvtest::NewTempDir(QStringLiteral("adapter"));
    Env = apptest::ProgramEnvironment(Home, QStringLiteral("offscreen"));
    Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("no-such-driver"));  // the PC clock keeps time
    ASSERT_TRUE(Fake.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&Fake, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = Fake.nextPendingConnection()) {
        ++Accepted;
        Peer = s;
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
          const QByteArray b = s->readAll();
          Got += b;
          if (b.contains("ORV_LAN_Adapter:OK?\n")) s->write("ORV_LAN_Adapter:OK\n");
        });
        s->write("8Pin-Input-Server to Caldrix-Client\n");
      }
    });
    const QString edition = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/");
    ASSERT_TRUE(lvtest::WriteFile(edition + QStringLiteral("Configuration/lumaVISO_server.INI"),
                                  QStringLiteral("[ORV_LAN_Adapter_Settings]\r\nAdapterCount=1\r\n"
                                                 "[ORV_LAN_Adapter_Settings0]\r\nAdapterHostIP=127.0.0.1\r\nAdapterPort=%1\r\n"
                                                 "Active=1\r\nEnableTimecodeSending=1\r\nInputPresetName=show\r\n")
                                      .arg(Fake.serverPort())
                                      .toLatin1()));
    PresetFile = edition + QStringLiteral("Presets/ORV-NET Adapter/show.ORV_LANAdapterInputPreset");
    const QString preset = QStringLiteral(
        "[ORV-FileSettings]\r\nIs-WideStringFile=1\r\n[Globals]\r\nInputsCount=1\r\n[Input_0]\r\n"
        "OutputCommandName=Start the show\r\nInputString=Digital_Input_Port1=1\n\r\nOutputCommand=.START\r\n");
    ASSERT_TRUE(lvtest::WriteFile(
        PresetFile, QByteArray(reinterpret_cast<const char*>(preset.utf16()), preset.size() * 2)));
  }
  void TearDown() override {
    if (Program.state() != QProcess::NotRunning) {
      Program.kill();
      Program.waitForFinished(30000);
    }
    if (HasFailure()) ADD_FAILURE() << Log().right(20000).toStdString() << "\nadapter got: " << Got.toStdString();
  }
  QString Log() const {
    return apptest::ReadUtf16(apptest::ProgramLog(Home));
  }
  // A show of two minutes with nothing on it but time.
  QString WriteProject() {
    const QString path = Home + QStringLiteral("/show.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(
        path, QByteArrayLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.13\r\n\r\n"
                                "[Global_Settings]\r\nLength=1200000000\r\nTrackCount=0\r\n\r\n"
                                "[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n[Project_Globals]\r\nCommandCount=0\r\n")));
    return path;
  }

  QString Home, PresetFile;
  QProcessEnvironment Env;
  QProcess Program;
  QTcpServer Fake;
  QPointer<QTcpSocket> Peer;
  int Accepted = 0;
  QByteArray Got;
};

TEST_F(AdapterDrivesShow, PortLineOfThePresetStartsTheShowAndTimeCodeGoesBack) {
  Program.setProcessEnvironment(Env);
  Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Program.setStandardOutputFile(QProcess::nullDevice());
  Program.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {WriteProject()});
  ASSERT_TRUE(Program.waitForStarted(10000));
  // Stopped, the adapter hears the position once; asked for time code, it reports its port.
  ASSERT_TRUE(Until([&] { return Got.contains("MIDI:mtc_enable\n") && Got.contains("MIDI:mtc-mmc=0:00:00.000\n"); },
                    90000));
  EXPECT_FALSE(Got.contains("MIDI:mtc="));
  EXPECT_FALSE(Log().contains(QStringLiteral("Set playback status[Playing]")));
  ASSERT_TRUE(Peer);
  Peer->write("Digital_Input_Port1=1\n");
  ASSERT_TRUE(Until([&] { return Log().contains(QStringLiteral("Set playback status[Playing]...done")); }, 30000));
  // Playing: a time code every 100 ms that moves on.
  ASSERT_TRUE(Until([&] { return Got.count("MIDI:mtc=") >= 5; }, 30000));
  QStringList codes;
  for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("MIDI:mtc=(\\d+:\\d\\d:\\d\\d\\.\\d\\d\\d)\n"))
                                              .globalMatch(QString::fromLatin1(Got)))
    codes << m.captured(1);
  ASSERT_GE(codes.size(), 5) << Got.toStdString();
  EXPECT_GT(codes.last(), codes.first());
  EXPECT_EQ(Accepted, 1);

  ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
  ASSERT_TRUE(Until([&] { return Program.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(Program.exitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(PresetFile));  // written back at the end, under its own name
}

}  // namespace
