/*
 * Cuts a capture connection's receipts into requests by trying a fixed command table at the start
 * of the text. Receive joins the kept remainder with the newly decoded text, hands each match to
 * the handler, and stores an unfinished request for the next call.
 */
#include "lan_group/LANCaptureConnect.h"

#include <utility>

namespace lan {

namespace {

// Without an end tag the Name is the complete request; with one, parameters follow the "=".
struct TCaptureCommand {
  const char16_t* Name;
  bool HasEndTag;
  TCaptureRequest Request;
};
constexpr TCaptureCommand kCaptureCommands[] = {
    {u"^RequestMotionCaptureServerConnectionData\uFFFD", false, TCaptureRequest::MotionCaptureConnectionData},
    {u"^RequestInteractivityServerConnectionData\uFFFD", false, TCaptureRequest::InteractivityConnectionData},
    {u"^Request_LiveClockStreamTimes=", true, TCaptureRequest::LiveClockStreamTimes},
    {u"^RequestPING\uFFFD", false, TCaptureRequest::Ping},
    {u"^SendIdentification=", true, TCaptureRequest::Identification},
};

}  // namespace

int TLANCaptureConnectReader::Receive(const QByteArray& Receipt, const THandler& Handler, const TLog& Log) {
  // Emptying FPending here means every exit below drops the remainder unless it is stored again.
  QString text = std::exchange(FPending, QString()) + FDecoder.Decode(Receipt);
  int handled = 0;
  while (!text.isEmpty()) {
    DeleteForeigenCharsFromInputStr(text);
    if (text.isEmpty()) break;
    bool matched = false;
    bool incomplete = false;
    for (const TCaptureCommand& cmd : kCaptureCommands) {
      const QStringView name(cmd.Name);
      // Tested before extraction, so a request cut in two is not reported as unknown.
      if (MessageStillArriving(text, name, cmd.HasEndTag)) {
        incomplete = true;
        break;
      }
      QString params;
      if (!ExtractCommandString(name, text, params, cmd.HasEndTag)) continue;
      matched = true;
      ++handled;
      if (Handler) Handler(cmd.Request, params);
      break;
    }
    if (incomplete) {
      // Exactly 65536 characters are still kept; one more drops them all.
      if (text.size() <= kMaxPendingChars)
        FPending = text;
      else if (Log)
        Log(QStringLiteral("Interactivity client: Dropped an overlong request: [") + CutForLog(text) + u']');
      break;
    }
    if (!matched) {
      const QString shown = text.size() > 100 ? text.left(99) + QStringLiteral("...") : text;
      if (Log) Log(QStringLiteral("Interactivity client: Received unknown command: [") + shown + u']');
      break;
    }
  }
  return handled;
}

}  // namespace lan
