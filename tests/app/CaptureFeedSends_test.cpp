// The program's capture window fed by its own render thread: with a picture shown at the
// window's address, a scripted capture server that identifies the window and names a motion
// target on loopback receives "^CaptureMotionData=" datagrams for the picture.

#include "ProgramTestSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ProtectedSetting.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <csignal>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kServerID = 0x0DDBA11CAFEF00Dull;

// The window pings its server every two seconds and leaves one that stays silent for 30 s.
void AnswerPings(QTcpSocket& Peer, QString& Got) {
  const QString ping = lan::MessageNoParams(u"^RequestPING");
  for (qsizetype at = Got.indexOf(ping); at >= 0; at = Got.indexOf(ping)) {
    Got.remove(at, ping.size());
    Peer.write(lan::TextToWire(lan::Message(u"^SendPING=", QString())));
  }
}

// Reads until Part arrives or the program has closed the line (its log then tells why).
bool ReadUntil(QTcpSocket& Peer, lan::TLANWireDecoder& Decoder, QString& Got, QStringView Part, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Got.contains(Part) && !deadline.hasExpired() && Peer.state() == QAbstractSocket::ConnectedState) {
    if (Peer.waitForReadyRead(500)) Got += Decoder.Decode(Peer.readAll());
    AnswerPings(Peer, Got);
  }
  return Got.contains(Part);
}

// How the program stands after a wait failed: a crash shows as one.
std::string ProgramState(QProcess& Program) {
  if (!Program.waitForFinished(2000)) return "the program is still running";
  return Program.exitStatus() == QProcess::CrashExit ? "the program crashed"
                                                     : "the program ended with " + std::to_string(Program.exitCode());
}

TEST(CaptureFeedSends, ThePictureOfTheCapturedObjectBecomesMotionDatagrams) {
  const QString secret = QStringLiteral("capture-test-secret");
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QUdpSocket motion;
  ASSERT_TRUE(motion.bind(QHostAddress::LocalHost, 0));
  const QString home = lvtest::NewTempDir(QStringLiteral("capturefeedhome"));
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::white);
  const QString png = home + QStringLiteral("/white.png");
  ASSERT_TRUE(picture.save(png));
  const QString show = apptest::WritePictureShow(home + QStringLiteral("/Capture.ORV_Project_lumaVISO_dedovodedada"), png);
  ASSERT_FALSE(show.isEmpty());
  apptest::WriteProgramSettings(home, [&] {
    const QString section = QStringLiteral("FormCaptureServer");
    GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(section, QStringLiteral("Port"), QString::number(server.serverPort() - 2));
    GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteInteger(section, QStringLiteral("ProcessingAddress"), 3);  // the show's object
    ProtectedSetting_Write(section, QStringLiteral("SharedSecret"), secret);
  });

  QProcess p;
  p.setProcessEnvironment(apptest::ProgramEnvironment(home, QStringLiteral("offscreen")));
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {show});
  ASSERT_TRUE(p.waitForStarted(10000));
  const QString log = apptest::ProgramLog(home);

  ASSERT_TRUE(server.waitForNewConnection(90000)) << apptest::ReadUtf16(log).toStdString();
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  lan::TLANWireDecoder decoder;
  QString got;
  ASSERT_TRUE(ReadUntil(*peer, decoder, got, u"^RequestMotionCaptureServerConnectionData\uFFFD", 30000))
      << ProgramState(p) << "\n" << apptest::ReadUtf16(log).toStdString();

  // Identification as the server, under the shared secret.
  got.clear();
  peer->write(lan::TextToWire(lan::BuildIdentificationRequest(kServerID, lan::NewNonce())));
  ASSERT_TRUE(ReadUntil(*peer, decoder, got, lan::EndTag(), 30000))
      << ProgramState(p) << "\n" << got.toStdString() << "\n" << apptest::ReadUtf16(log).toStdString();
  QString params = got.mid(got.indexOf(QString::fromLatin1(lan::kSendIdentification)) +
                           qsizetype(std::strlen(lan::kSendIdentification)));
  params.chop(lan::EndTag().size());
  lan::TLANIdentificationAnswer answer;
  ASSERT_TRUE(lan::ParseIdentificationAnswer(params, answer)) << got.toStdString();
  peer->write(lan::TextToWire(lan::BuildAuthentification(
      lan::IdentificationProof(secret, lan::TLANProofRole::Server, answer.ClientNonce, kServerID, answer.ClientID))));
  peer->write(lan::TextToWire(lan::Message(u"^DeliverMotionCaptureServerConnectionData=",
                                           QStringLiteral("127.0.0.1;") + QString::number(motion.localPort()))));
  peer->flush();

  // The motion socket opens in the window's next two-second step; frames then follow.
  QString datagram;
  QDeadlineTimer deadline(90000);
  while (datagram.isEmpty() && !deadline.hasExpired() && peer->state() == QAbstractSocket::ConnectedState) {
    if (peer->waitForReadyRead(100)) got += decoder.Decode(peer->readAll());
    AnswerPings(*peer, got);
    if (motion.waitForReadyRead(200) || motion.hasPendingDatagrams()) {
      QByteArray d(int(motion.pendingDatagramSize()), 0);
      motion.readDatagram(d.data(), d.size());
      datagram = QString::fromUtf8(d);
    }
  }
  EXPECT_TRUE(datagram.startsWith(QStringLiteral("^CaptureMotionData=0;"))) << datagram.toStdString() << "\n"
                                                                             << apptest::ReadUtf16(log).toStdString();
  EXPECT_TRUE(datagram.endsWith(lan::EndTag()));

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
