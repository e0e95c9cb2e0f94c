// A show controller drives the running program over OSC: with OSC enabled in the settings, a
// peer on loopback that sends and listens on one socket (UDP, TCP with a length prefix, TCP with
// SLIP) subscribes to the show's state, sends "/lumaviso/GOTO_TIME" 12.5 and "/lumaviso/START",
// gets "/lumaviso/reply" for each, and sees the position at 12.5 s and the show playing, in the
// subscribed channels and in the log's status lines. A peer outside AllowedPeers and a wildcard
// address change nothing; the OSCQuery port names the OSC port and every row of the table with
// its description.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/FreePorts.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/OSC_Address.h"
#include "remote/OSC_Framing.h"
#include "remote/OSC_Packet.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUdpSocket>

#include <lo/lo.h>

#include <functional>
#include <map>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

enum class TTransport { UDP, TCPLength, TCPSlip };

QByteArray Message(const char* Address, const std::function<void(lo_message)>& Add = {}) {
  lo_message m = lo_message_new();
  if (Add) Add(m);
  size_t size = 0;
  void* data = lo_message_serialise(m, Address, nullptr, &size);
  QByteArray out(static_cast<const char*>(data), qsizetype(size));
  free(data);
  lo_message_free(m);
  return out;
}
QByteArray StringMessage(const char* Address, const char* Text) {
  return Message(Address, [Text](lo_message m) { lo_message_add_string(m, Text); });
}

// A controller: one socket that sends and receives; what comes back is kept by address.
class TController {
 public:
  TController(TTransport Transport, uint16_t Port, const QString& From = QStringLiteral("127.0.0.1"))
      : FTransport(Transport), FPort(Port) {
    if (Transport == TTransport::UDP) FUdp.bind(QHostAddress(From), 0);
  }
  // TCP: connects, retried while the program starts (at most 90 s).
  bool Connect() {
    if (FTransport == TTransport::UDP) return true;
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
      FTcp.abort();
      FTcp.connectToHost(QHostAddress::LocalHost, FPort);
      if (FTcp.waitForConnected(1000)) return true;
      QThread::msleep(100);
    }
    return false;
  }
  void Send(const QByteArray& Packet) {
    if (FTransport == TTransport::UDP) {
      FUdp.writeDatagram(Packet, QHostAddress::LocalHost, FPort);
      return;
    }
    FTcp.write(OSCFramed(FTransport == TTransport::TCPSlip ? TOSCFraming::Slip : TOSCFraming::LengthPrefix, Packet));
    FTcp.waitForBytesWritten(5000);
  }
  // Reads until Done holds (at most TimeoutMs); Resend, when given, goes out again each second
  // (a datagram sent before the program listened is lost).
  bool Until(const std::function<bool()>& Done, int TimeoutMs = 60000, const QByteArray& Resend = {}) {
    QDeadlineTimer deadline(TimeoutMs);
    QDeadlineTimer resend(1000);
    while (!Done()) {
      if (deadline.hasExpired()) return false;
      if (!Resend.isEmpty() && resend.hasExpired()) {
        Send(Resend);
        resend.setRemainingTime(1000);
      }
      Read(100);
    }
    return true;
  }
  // The last string arguments received at each address; every reply in order.
  std::map<QString, QStringList> Last;
  QStringList Replies;
  bool Framed() const { return FReader.Framing() != TOSCFraming::Unknown; }
  TOSCFraming Framing() const { return FReader.Framing(); }

 private:
  void Read(int Ms) {
    std::vector<QByteArray> packets;
    if (FTransport == TTransport::UDP) {
      if (!FUdp.hasPendingDatagrams()) FUdp.waitForReadyRead(Ms);
      while (FUdp.hasPendingDatagrams()) {
        QByteArray d(int(FUdp.pendingDatagramSize()), Qt::Uninitialized);
        FUdp.readDatagram(d.data(), d.size());
        packets.push_back(d);
      }
    } else {
      if (FTcp.bytesAvailable() == 0) FTcp.waitForReadyRead(Ms);
      QStringList dropped;
      FReader.Feed(FTcp.readAll(), packets, dropped);
    }
    for (const QByteArray& p : packets) {
      std::vector<TOSCTimedMessage> out;
      QString error;
      if (!ReadOSCPacket(p.constData(), size_t(p.size()), out, error)) continue;
      for (const TOSCTimedMessage& m : out) {
        QStringList strings;
        const char* t = lo_message_get_types(m.Get());
        for (int i = 0; t && t[i]; ++i)
          if (t[i] == 's') strings << QString::fromUtf8(OSCArgText(lo_message_get_argv(m.Get())[i]));
        const QString address = QString::fromUtf8(m.Address);
        Last[address] = strings;
        if (address == QStringLiteral("/lumaviso/reply")) Replies << strings.join(QLatin1Char(' '));
      }
    }
  }

  TTransport FTransport;
  uint16_t FPort;
  QUdpSocket FUdp;
  QTcpSocket FTcp;
  TOSCStreamReader FReader;
};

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
