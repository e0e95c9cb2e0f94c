#pragma once
// An OSC controller for the program tests: one socket that sends and receives (UDP, or TCP with
// a length prefix or SLIP), and the messages it sends built by liblo.

#include "common/OSCMessage.h"
#include "remote/OSC_Framing.h"
#include "remote/OSC_Packet.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <lo/lo.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace oscpeer {

enum class TTransport { UDP, TCPLength, TCPSlip };

inline QByteArray Message(const char* Address, const std::function<void(lo_message)>& Add = {}) {
  return lvtest::OSCMessage(Address, Add);
}
inline QByteArray StringMessage(const char* Address, const char* Text) {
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

}  // namespace oscpeer
