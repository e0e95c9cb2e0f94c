// The capture connect port's reader: requests whole, split or several in one receipt, unknown
// text logged once per receipt, and the text waiting for the next receipt bounded.

#include "lan_group/LANCaptureConnect.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using lan::TCaptureRequest;

// Gathers the callbacks of one Feed call over all its receipts. Requests and Params grow together,
// so the same index in both means the same request.
struct TReceipts {
  QList<TCaptureRequest> Requests;
  QStringList Params, Logs;
};

// Feeds Text's wire bytes in receipts of Step bytes.
TReceipts Feed(lan::TLANCaptureConnectReader& Reader, const QString& Text, qsizetype Step) {
  TReceipts out;
  const QByteArray wire = lan::TextToWire(Text);
  // Step must be above zero or the loop never ends. The cuts fall on wire bytes, not characters,
  // and mid() shortens the last piece. Reader belongs to the caller, so text left unfinished by
  // one call is still there for the next.
  for (qsizetype at = 0; at < wire.size(); at += Step)
    Reader.Receive(
        wire.mid(at, Step),
        [&](TCaptureRequest R, const QString& P) {
          out.Requests << R;
          out.Params << P;
        },
        [&](const QString& L) { out.Logs << L; });
  return out;
}

TEST(LANCaptureConnect, RequestsArriveWholeWhateverTheReceiptSize) {
  const QString text = QStringLiteral("^RequestPING\uFFFD^Request_LiveClockStreamTimes=0;5") + lan::EndTag() +
                       QStringLiteral("^RequestMotionCaptureServerConnectionData\uFFFD");
  // Step 1 puts every byte in its own receipt, while 4096 delivers the whole text at once; each
  // pass needs a fresh reader.
  for (qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(7), qsizetype(4096)}) {
    lan::TLANCaptureConnectReader reader;
    const TReceipts got = Feed(reader, text, step);
    EXPECT_EQ(got.Requests, (QList<TCaptureRequest>{TCaptureRequest::Ping, TCaptureRequest::LiveClockStreamTimes,
                                                    TCaptureRequest::MotionCaptureConnectionData}))
        << step;
    // value(1) gives an empty string when the request is missing, so the check fails without an
    // out-of-range access.
    EXPECT_EQ(got.Params.value(1), QStringLiteral("0;5")) << step;
    EXPECT_TRUE(got.Logs.isEmpty()) << step;
    EXPECT_EQ(reader.PendingChars(), 0) << step;
  }
}

TEST(LANCaptureConnect, UnknownTextIsLoggedOnceAndTheRestOfItsReceiptDropped) {
  lan::TLANCaptureConnectReader reader;
  // A step of 4096 exceeds the text, making it a single receipt. The valid ping after the unknown
  // command is therefore dropped with it, and the log starts at the caret, without "junk".
  const TReceipts got = Feed(reader, QStringLiteral("junk^Unknown\uFFFD^RequestPING\uFFFD"), 4096);
  EXPECT_TRUE(got.Requests.isEmpty());
  // Stops the test here if nothing was logged, since Logs[0] is read next.
  ASSERT_EQ(got.Logs.size(), 1);
  EXPECT_EQ(got.Logs[0], QStringLiteral("Interactivity client: Received unknown command: [^Unknown\uFFFD^RequestPING\uFFFD]"));
  // The next receipt starts afresh.
  EXPECT_EQ(Feed(reader, QStringLiteral("^RequestPING\uFFFD"), 4096).Requests.size(), 1);
  // Text without any caret is no command either.
  const TReceipts plain = Feed(reader, QStringLiteral("hello"), 4096);
  EXPECT_TRUE(plain.Requests.isEmpty());
  EXPECT_EQ(plain.Logs, QStringList{QStringLiteral("Interactivity client: Received unknown command: [hello]")});
  EXPECT_EQ(reader.PendingChars(), 0);
}

TEST(LANCaptureConnect, AnEndlessParameterTextIsNotKept) {
  lan::TLANCaptureConnectReader reader;
  // No terminator follows the 200000 characters, so the request can't complete and only the limit
  // keeps the pending text from growing.
  Feed(reader, QStringLiteral("^Request_LiveClockStreamTimes=") + QString(200000, u'x'), 65536);
  EXPECT_LE(reader.PendingChars(), lan::TLANCaptureConnectReader::kMaxPendingChars);
}

}  // namespace
