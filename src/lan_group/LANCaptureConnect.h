#pragma once
// The reader of a capture window's connection to the server (port P+2): UTF-16LE requests cut
// per receipt; the start of a known request still arriving waits for the next receipt, anything
// else unmatched is logged once and dropped with the rest of the receipt. Socket-free, so the
// server frame, the fuzz target and the tests share it. Main thread.

#include "lan_group/LANProtocol.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lan {

enum class TCaptureRequest {
  MotionCaptureConnectionData,
  InteractivityConnectionData,
  LiveClockStreamTimes,
  Ping,
  Identification,  // the answer to the server's identification request
};

class TLANCaptureConnectReader {
 public:
  // A request of an unfinished message longer than this is dropped.
  static constexpr qsizetype kMaxPendingChars = 64 * 1024;
  using THandler = std::function<void(TCaptureRequest Request, const QString& Params)>;
  using TLog = std::function<void(const QString& Line)>;

  // Reads one receipt; returns the number of requests handled.
  int Receive(const QByteArray& Receipt, const THandler& Handler, const TLog& Log);
  qsizetype PendingChars() const { return FPending.size(); }

 private:
  TLANWireDecoder FDecoder;
  QString FPending;
};

}  // namespace lan
