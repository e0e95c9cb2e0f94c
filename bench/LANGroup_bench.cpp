// The LAN group's wire: cutting many small messages from one buffer against a plain scan for
// END over it, and the record's send buffer with its flush against a raw socket write of the
// same bytes over loopback.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsListItem.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Measures the two directions of the group's wire apart from any server or client window. For
// reading, a command reader cuts 10,000 short messages out of one text while the floor just
// searches for the end tag. For writing, a record buffers 1 MiB of text and flushes it into a
// loopback socket while the floor writes the ready bytes. Both ends of the socket run in one
// thread, so the receiving helper also has to drive the sender.
constexpr int kMessages = 10000;

QString ManyMessages() {
  QString text;
  for (int i = 0; i < kMessages; ++i) text += lan::Message(u"^RequestPing=", QString::number(i));
  return text;
}

void BM_CutSmallMessages(benchmark::State& State) {
  const QString text = ManyMessages();
  const std::vector<lan::TLANCommandName> names = {{"^SendPing=", true}, {"^RequestPing=", true}};
  int64_t cut = 0, found = 0;
  RunAgainstFloor(
      State,
      [&] {
        // A new reader for each pass, so no remainder or count of an earlier pass gets into this
        // one. Append's result is added up as the number of messages cut.
        lan::TLANCommandReader reader(names, QStringLiteral("bench"));
        cut += reader.Append(text, [](int, const QString&) {});
      },
      [&] {
        const QString end = lan::EndTag();
        // The next search starts 4 characters after the last hit, so the same tag is not found
        // twice.
        for (qsizetype at = text.indexOf(end); at >= 0; at = text.indexOf(end, at + 4)) ++found;
        benchmark::DoNotOptimize(found);
      });
  State.counters["messages"] = benchmark::Counter(double(cut), benchmark::Counter::kIsRate);
  // Each pass must cut all messages: 3 passes make 30,000.
  CheckWork(State, cut == int64_t(State.iterations()) * kMessages, "messages lost");
  CheckWork(State, found == cut, "the scan found other messages than the reader cut");
}
BENCHMARK(BM_CutSmallMessages)->UseManualTime();

// One loopback pair; the reading end drains everything written.
struct TLoopback {
  QTcpServer Server;
  QTcpSocket Client;
  // Declared after Server and so destroyed before it, which keeps the server from deleting its
  // child socket a second time.
  std::unique_ptr<QTcpSocket> Accepted;
  TLoopback() {
    Server.listen(QHostAddress::LocalHost);
    Client.connectToHost(QHostAddress::LocalHost, Server.serverPort());
    Server.waitForNewConnection(10000);
    Accepted.reset(Server.nextPendingConnection());
    Client.waitForConnected(10000);
  }
  // Reads until Bytes came, for at most 30 s; gives the bytes read.
  qint64 Drain(qint64 Bytes) {
    qint64 got = 0;
    WaitUntil([&] { return got >= Bytes; },
              [&] {
                // Sender and reader share this thread, so the sender's buffered bytes must be
                // pushed out here or the reader would wait for them in vain.
                Accepted->waitForBytesWritten(100);
                // waitForReadyRead waits for new data, so it is called only when nothing is
                // already there to be read.
                if (Client.bytesAvailable() == 0) Client.waitForReadyRead(1000);
                got += Client.readAll().size();
                QCoreApplication::processEvents();
              });
    return got;
  }
};

void BM_SendAndFlushOneMiB(benchmark::State& State) {
  TLoopback link;
  const QString text(512 * 1024, QChar(u'x'));  // 1 MiB on the wire
  const QByteArray wire = lan::TextToWire(text);
  TORVLANServerClientsListItem record(nullptr, [] { return int64_t(1); });
  if (!link.Accepted || link.Client.state() != QAbstractSocket::ConnectedState)
    return State.SkipWithError("no loopback connection");
  qint64 sent = 0, floorSent = 0;
  RunAgainstFloor(
      State,
      [&] {
        // The first call fills the record's buffer and the flush hands it to the socket. The
        // equality check on the size also shows that the record adds no bytes of its own.
        record.SendCommandString(text);
        record.SendCommandString_Flush(link.Accepted.get());
        sent = link.Drain(wire.size());
      },
      [&] {
        link.Accepted->write(wire);
        floorSent = link.Drain(wire.size());
      },
      [&] {
        CheckWork(State, sent == wire.size(), "the record's flush did not bring its bytes in 30 s");
        CheckWork(State, floorSent == wire.size(), "the raw write did not bring its bytes in 30 s");
      });
  State.counters["bytes"] = benchmark::Counter(double(wire.size()) * double(State.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendAndFlushOneMiB)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
