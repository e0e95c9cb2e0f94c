// A show controller drives the running program over OSC: with OSC enabled in the settings, a
// peer on loopback that sends and listens on one socket (UDP, TCP with a length prefix, TCP with
// SLIP) subscribes to the show's state, sends "/lumaviso/GOTO_TIME" 12.5 and "/lumaviso/START",
// gets "/lumaviso/reply" for each, and sees the position at 12.5 s and the show playing, in the
// subscribed channels and in the log's status lines. A peer outside AllowedPeers and a wildcard
// address change nothing; the OSCQuery port names the OSC port and every row of the table with
// its description.

#include "OSCPeerSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/FreePorts.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/OSC_Address.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;
using namespace oscpeer;

class OSCDrivesShow : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    UdpPort = FreePort();
    TcpPort = FreePort();
    QueryPort = FreePort();
    ASSERT_TRUE(UdpPort && TcpPort && QueryPort);
  }
  void Start(const QString& AllowedPeers = QStringLiteral("local")) {
    apptest::WriteProgramSettings(Home, [&] {
      const QString s = QStringLiteral("OSC_Server");
      GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
      GlobalSettings_WriteInteger(s, QStringLiteral("UDPPort"), UdpPort);
      GlobalSettings_WriteInteger(s, QStringLiteral("TCPPort"), TcpPort);
      GlobalSettings_WriteInteger(s, QStringLiteral("OSCQueryPort"), QueryPort);
      GlobalSettings_WriteString(s, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
      GlobalSettings_WriteString(s, QStringLiteral("AllowedPeers"), AllowedPeers);
    });
    const QString show = apptest::WriteMinuteShow(Home);
    ASSERT_FALSE(show.isEmpty());
    ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")))
        << ReadUtf16(LogFile()).toStdString();
  }
  // Subscribes to Channel and waits for its first text.
  bool Subscribe(TController& C, const char* Channel) {
    const QByteArray subscribe = StringMessage("/lumaviso/subscribe", Channel);
    C.Send(subscribe);
    const QString address = QStringLiteral("/lumaviso/") + QString::fromLatin1(Channel);
    return C.Until([&] { return C.Last.count(address) > 0; }, 90000, subscribe);
  }
  // The OSCQuery port's JSON answer to a GET of Target.
  QJsonObject Get(const char* Target) const {
    QTcpSocket http;
    http.connectToHost(QHostAddress::LocalHost, QueryPort);
    if (!http.waitForConnected(10000)) return {};
    http.write(QByteArray("GET ") + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (http.waitForReadyRead(10000)) answer += http.readAll();
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
  }
  uint16_t UdpPort = 0, TcpPort = 0, QueryPort = 0;
};

class OSCDrivesShowOver : public OSCDrivesShow, public testing::WithParamInterface<TTransport> {};

TEST_P(OSCDrivesShowOver, GotoTimeAndStartPlayTheShowAndEachIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(Start());
  TController c(GetParam(), GetParam() == TTransport::UDP ? UdpPort : TcpPort);
  ASSERT_TRUE(c.Connect());
  ASSERT_TRUE(Subscribe(c, "PlaybackStatus")) << ReadUtf16(LogFile()).toStdString();
  ASSERT_TRUE(Subscribe(c, "Playposition_long"));

  c.Send(Message("/lumaviso/GOTO_TIME", [](lo_message m) { lo_message_add_float(m, 12.5f); }));
  ASSERT_TRUE(c.Until([&] { return c.Replies.contains(QStringLiteral("/lumaviso/GOTO_TIME OK")); }))
      << c.Replies.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(c.Until([&] {
    return c.Last[QStringLiteral("/lumaviso/Playposition_long")].value(0).contains(QStringLiteral("12.5"));
  })) << c.Last[QStringLiteral("/lumaviso/Playposition_long")].value(0).toStdString();
  c.Send(Message("/lumaviso/START"));
  ASSERT_TRUE(c.Until([&] { return c.Replies.contains(QStringLiteral("/lumaviso/START OK")); }));
  EXPECT_TRUE(c.Until([&] {
    return c.Last[QStringLiteral("/lumaviso/PlaybackStatus")].value(0) == QStringLiteral("Playing");
  })) << c.Last[QStringLiteral("/lumaviso/PlaybackStatus")].value(0).toStdString();
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Playing]...done")));
  if (GetParam() != TTransport::UDP)
    EXPECT_EQ(c.Framing(), GetParam() == TTransport::TCPSlip ? TOSCFraming::Slip : TOSCFraming::LengthPrefix);
}

INSTANTIATE_TEST_SUITE_P(Transports, OSCDrivesShowOver,
                         testing::Values(TTransport::UDP, TTransport::TCPLength, TTransport::TCPSlip),
                         [](const testing::TestParamInfo<TTransport>& i) {
                           return i.param == TTransport::UDP         ? "UDP"
                                  : i.param == TTransport::TCPLength ? "TCPLength"
                                                                     : "TCPSlip";
                         });

TEST_F(OSCDrivesShow, AnOutsidePeerAndAWildcardChangeNothingAndOSCQueryListsEveryRow) {
  ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("127.0.0.1")));
  TController controller(TTransport::UDP, UdpPort);
  ASSERT_TRUE(Subscribe(controller, "PlaybackStatus")) << ReadUtf16(LogFile()).toStdString();
  const QString before = controller.Last[QStringLiteral("/lumaviso/PlaybackStatus")].value(0);

  TController outside(TTransport::UDP, UdpPort, QStringLiteral("127.0.0.3"));
  outside.Send(Message("/lumaviso/START"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Refused 127.0.0.3: not an allowed peer")));
  controller.Send(Message("/lumaviso/ST*"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("address pattern [/lumaviso/ST*]")));
  // Each message above was handled before this one's answer.
  controller.Send(Message("/lumaviso/NO_SUCH_ROW"));
  ASSERT_TRUE(controller.Until(
      [&] { return controller.Replies.contains(QStringLiteral("/lumaviso/NO_SUCH_ROW unknown")); }));
  EXPECT_EQ(controller.Last[QStringLiteral("/lumaviso/PlaybackStatus")].value(0), before);
  EXPECT_FALSE(ReadUtf16(LogFile()).contains(QStringLiteral("Set playback status[Playing]")));

  const QJsonObject info = Get("/?HOST_INFO");
  EXPECT_EQ(info.value(QStringLiteral("OSC_TRANSPORT")).toString(), QStringLiteral("UDP"));
  EXPECT_EQ(info.value(QStringLiteral("OSC_PORT")).toInt(), UdpPort);
  // Every row of the command table, with its description, as a browser reads the namespace.
  const QJsonObject root = Get("/");
  const TQMT_RemoteCommands_Manager table;
  int rows = 0;
  for (int32_t i = 0; i < table.CommandsCount(); ++i) {
    const TQMT_RemoteCommand_CustomCommand* row = table.Command(i);
    const QString address = OSCAddressOfDotString(row->CommandBaseString());
    if (address.isEmpty()) continue;
    QJsonObject node = root;
    for (const QString& part : address.split(QLatin1Char('/'), Qt::SkipEmptyParts))
      node = node.value(QStringLiteral("CONTENTS")).toObject().value(part).toObject();
    EXPECT_EQ(node.value(QStringLiteral("DESCRIPTION")).toString(), row->CommandDescr()) << address.toStdString();
    ++rows;
  }
  EXPECT_GT(rows, 100);
}

}  // namespace
