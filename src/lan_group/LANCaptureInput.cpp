/*
 * Receives motion capture datagrams over UDP, queues those from permitted senders and cuts them
 * into records on demand. The socket's readyRead leads through ReadPending to TakeDatagram, which
 * fills the queue; Drain empties it through FCutter, which calls back once per record. FQueueLock
 * guards the queue, the state both sides share.
 */
#include "lan_group/LANCaptureInput.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "lan_group/LANProtocol.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET Server");
const QString kRecord = QStringLiteral("^CaptureMotionData=");

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// Tolerant comparison lets an IPv4 address match its IPv6-mapped form.
bool IsOwnAddress(const QHostAddress& A) {
  if (A.isLoopback()) return true;
  for (const QHostAddress& own : QNetworkInterface::allAddresses())
    if (own.isEqual(A, QHostAddress::TolerantConversion)) return true;
  return false;
}

}  // namespace

namespace lan {

// Keeps unfinished text in FBuffer between calls. From "ab", a full record holding "1;2" and then
// "^Capt", it drops "ab", reports "1;2" and keeps "^Capt" for the next datagram.
int TLANCaptureRecordCutter::Append(const QByteArray& Datagram, const TRecord& Record, const TLog& Log) {
  FBuffer += QString::fromUtf8(Datagram);
  const QString end = EndTag();
  int records = 0;
  while (!FBuffer.isEmpty()) {
    if (FBuffer.startsWith(kRecord)) {
      const qsizetype close = FBuffer.indexOf(end, kRecord.size());
      if (close >= 0) {
        const QString params = FBuffer.mid(kRecord.size(), close - kRecord.size());
        // The record leaves the buffer before the callback runs, so the buffer is already
        // consistent by then.
        FBuffer.remove(0, close + end.size());
        ++records;
        if (Record) Record(params);
        continue;
      }
      if (FBuffer.size() <= kMaxRecordChars) break;  // its end may come with the next datagram
    } else {
      const qsizetype next = FBuffer.indexOf(kRecord);
      if (next > 0) {
        FBuffer.remove(0, next);  // stray text before a record
        continue;
      }
      if (FBuffer.size() <= kMaxUnmatchedChars) break;  // may still become a record's start
    }
    if (Log)
      Log(QStringLiteral("Received unknown motion capture command(s): [") + FBuffer.left(99) + QStringLiteral("...]"));
    FBuffer.clear();
  }
  return records;
}

}  // namespace lan

TLANCaptureInput::TLANCaptureInput() = default;
TLANCaptureInput::~TLANCaptureInput() { Close(); }

int64_t TLANCaptureInput::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

bool TLANCaptureInput::Bind(const QHostAddress& Address, uint16_t Port) {
  // Closing first means a failed bind leaves no socket, and Port() then returns 0.
  Close();
  auto socket = std::make_unique<QUdpSocket>();
  if (!socket->bind(Address, Port)) {
    Log(QStringLiteral("MotionCapture server: cannot bind ") + Address.toString() + u':' + QString::number(Port) +
        QStringLiteral(" (") + socket->errorString() + u')');
    return false;
  }
  FSocket = std::move(socket);
  QObject::connect(FSocket.get(), &QUdpSocket::readyRead, this, [this] { ReadPending(); });
  return true;
}

void TLANCaptureInput::Close() {
  FSocket.reset();
  std::scoped_lock lock(FQueueLock);
  FQueue.clear();
}

uint16_t TLANCaptureInput::Port() const { return FSocket ? FSocket->localPort() : 0; }

// One listed address of this machine admits all of its addresses, since a local sender may appear
// under any of them.
void TLANCaptureInput::SetAllowedSenders(const QList<QHostAddress>& Senders) {
  FAllowed = Senders;
  FAllowAllOwn = false;
  for (const QHostAddress& a : Senders)
    if (IsOwnAddress(a)) FAllowAllOwn = true;
}

void TLANCaptureInput::SetProcessing(bool On) {
  FProcessing = On;
  // Datagrams that arrived while processing was off raise no new readyRead until they are read, so
  // they are fetched here.
  if (On) ReadPending();
}

bool TLANCaptureInput::SenderAllowed(const QHostAddress& Sender) const {
  for (const QHostAddress& a : FAllowed)
    if (a.isEqual(Sender, QHostAddress::TolerantConversion)) return true;
  return FAllowAllOwn && IsOwnAddress(Sender);
}

void TLANCaptureInput::ReadPending() {
  while (FProcessing && FSocket && FSocket->hasPendingDatagrams()) {
    const QNetworkDatagram d = FSocket->receiveDatagram(65536);
    TakeDatagram(d.data(), d.senderAddress());
  }
}

void TLANCaptureInput::TakeDatagram(const QByteArray& Data, const QHostAddress& Sender) {
  if (!SenderAllowed(Sender)) {
    ++FDropped;
    const int64_t now = Now();
    // Limits logging to one line per interval; the count shown also includes datagrams pushed out
    // of a full queue.
    if (now - FLastDropLog >= kDropLogIntervalMS) {
      FLastDropLog = now;
      Log(QStringLiteral("Capture datagram dropped: not from a capture peer [") + Sender.toString() +
          QStringLiteral("] (") + QString::number(FDropped.load()) + QStringLiteral(" so far)"));
    }
    return;
  }
  std::scoped_lock lock(FQueueLock);
  // A full queue gives up its oldest datagram, so the latest motion survives.
  if (FQueue.size() >= size_t(kMaxQueuedDatagrams)) {
    FQueue.pop_front();
    ++FDropped;
  }
  FQueue.push_back(Data);
}

int TLANCaptureInput::Drain(const lan::TLANCaptureRecordCutter::TRecord& Record) {
  std::deque<QByteArray> batch;
  {
    std::scoped_lock lock(FQueueLock);
    // Swapping keeps the lock short: cutting and callbacks run without it and do not hold up
    // TakeDatagram.
    batch.swap(FQueue);
  }
  int records = 0;
  for (const QByteArray& d : batch)
    records += FCutter.Append(
        d,
        [&](const QString& Params) {
          // A clock value of 0 is stored as 1, so FLastInput is never 0 once a record has come in.
          FLastInput = std::max<int64_t>(Now(), 1);
          if (Record) Record(Params);
        },
        [](const QString& Line) { Log(Line); });
  return records;
}
