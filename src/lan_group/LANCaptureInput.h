#pragma once
// The server's capture input on UDP P+4: datagrams from the capture peers the server knows are
// read on the main thread into a bounded queue; the render thread drains it once per frame,
// joins the datagrams' UTF-8 text and hands every complete "^CaptureMotionData=" record to the
// capture rules. The socket is bound, read and closed on the main thread only, so receiving and
// rebinding never overlap.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QUdpSocket;

namespace lan {

// Joins datagrams and cuts the records out of them. Socket-free (fuzz target, tests).
class TLANCaptureRecordCutter {
 public:
  // Text that forms no record is dropped once it grows past this, with one log line.
  static constexpr qsizetype kMaxUnmatchedChars = 100;
  // A record still waiting for its end is dropped beyond this.
  static constexpr qsizetype kMaxRecordChars = 4096;
  using TRecord = std::function<void(const QString& Params)>;
  using TLog = std::function<void(const QString& Line)>;

  // Appends one datagram and hands out every complete record at the front; returns their number.
  int Append(const QByteArray& Datagram, const TRecord& Record, const TLog& Log);
  qsizetype PendingChars() const { return FBuffer.size(); }
  void Clear() { FBuffer.clear(); }

 private:
  QString FBuffer;
};

}  // namespace lan

class TLANCaptureInput : public QObject {
 public:
  static constexpr int kMaxQueuedDatagrams = 1024;
  static constexpr int64_t kDropLogIntervalMS = 60000;

  TLANCaptureInput();
  ~TLANCaptureInput() override;

  // Main thread.
  bool Bind(const QHostAddress& Address, uint16_t Port);
  void Close();
  bool IsBound() const { return FSocket != nullptr; }
  uint16_t Port() const;
  // Only datagrams from these addresses are taken; a local peer stands for all of this
  // computer's own addresses.
  void SetAllowedSenders(const QList<QHostAddress>& Senders);
  // While off, datagrams wait in the socket.
  void SetProcessing(bool On);
  // Reads what waits (also called by the idle step, since a datagram may wait from before).
  void ReadPending();
  // A datagram as the socket delivered it (tests and the read above).
  void TakeDatagram(const QByteArray& Data, const QHostAddress& Sender);
  int32_t Dropped() const { return FDropped.load(); }

  // Render thread, once per frame: the records of the queued datagrams. Returns their number.
  int Drain(const lan::TLANCaptureRecordCutter::TRecord& Record);
  // Program clock (ms) of the last record, 0: none yet.
  int64_t LastInputTime() const { return FLastInput.load(); }
  void ResetLastInputTime() { FLastInput = 0; }

  using TClock = std::function<int64_t()>;
  void SetClock(TClock Clock) { FClock = std::move(Clock); }

 private:
  bool SenderAllowed(const QHostAddress& Sender) const;
  int64_t Now() const;

  std::unique_ptr<QUdpSocket> FSocket;
  QList<QHostAddress> FAllowed;
  bool FAllowAllOwn = false;
  std::atomic<bool> FProcessing{false};
  std::mutex FQueueLock;
  std::deque<QByteArray> FQueue;
  lan::TLANCaptureRecordCutter FCutter;  // render thread
  std::atomic<int32_t> FDropped{0};
  std::atomic<int64_t> FLastInput{0};
  int64_t FLastDropLog = -kDropLogIntervalMS;
  TClock FClock;
};
