// The command-channel reader: a message must be handled once however the receipts cut it, and
// unknown text must be recovered from with one log line, never by eating a good message.

#include "common/LogCapture.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace lan;

namespace {

const QString X = QString(kNoParamMark);

std::vector<TLANCommandName> TestNames() {
  return {{"^RequestPing=", true},
          {"^RequestProjectName" + X, false},
          {"^DeliverCompleteStatus:", true},
          {"^SendGlobalColorManagementStatus" + X, true}};
}

// Feeds the wire bytes of Text cut at the given byte offsets; returns "index:params" per message.
QStringList Read(const QString& Text, std::vector<qsizetype> Cuts) {
  TLANCommandReader reader(TestNames(), QStringLiteral("test"));
  TLANWireDecoder decoder;
  QStringList got;
  const QByteArray wire = TextToWire(Text);
  Cuts.push_back(wire.size());
  qsizetype from = 0;
  for (qsizetype cut : Cuts) {
    reader.Append(decoder.Decode(wire.mid(from, cut - from)),
                  [&](int i, const QString& p) { got << QString::number(i) + u':' + p; });
    from = cut;
  }
  return got;
}

struct ReceiptCase {
  const char* what;
  QString text;
  std::vector<qsizetype> cuts;  // byte offsets
  QStringList want;
};

class ReaderReceipts : public testing::TestWithParam<ReceiptCase> {};

TEST_P(ReaderReceipts, HandlesEachMessageOnce) {
  const ReceiptCase& c = GetParam();
  lvtest::TLogCapture log;
  EXPECT_EQ(Read(c.text, c.cuts), c.want) << c.what;
  EXPECT_TRUE(log.Texts(QStringLiteral("test")).isEmpty()) << c.what;
}

const QString kPing = "^RequestPing=42" + EndTag();
const qsizetype kPingBytes = kPing.size() * 2;

INSTANTIATE_TEST_SUITE_P(
    Cuts, ReaderReceipts,
    testing::Values(
        ReceiptCase{"three receipts", kPing, {6, 20}, {"0:42"}},
        // The last U+FFFD of END split between its two bytes.
        ReceiptCase{"odd byte inside END", kPing, {kPingBytes - 1}, {"0:42"}},
        ReceiptCase{"odd byte inside the first END mark", kPing, {kPingBytes - 7}, {"0:42"}},
        ReceiptCase{"two in one receipt", kPing + "^RequestProjectName" + X, {}, {"0:42", "1:"}},
        ReceiptCase{"text before ^ dropped", "garbage" + kPing, {}, {"0:42"}},
        ReceiptCase{"empty complete status", "^DeliverCompleteStatus:" + EndTag(), {}, {"2:"}},
        ReceiptCase{"colour status behind its mark", "^SendGlobalColorManagementStatus" + X + "abc;1" + EndTag(),
                    {}, {"3:abc;1"}}));

TEST(Reader, UnknownMessageBeforeAnotherIsDeletedUpToTheSecondCaret) {
  lvtest::TLogCapture log;
  EXPECT_EQ(Read("^Bogus" + X + "junk" + kPing, {}), QStringList{"0:42"});
  ASSERT_EQ(log.Texts(QStringLiteral("test")).size(), 1);
  EXPECT_TRUE(log.Texts(QStringLiteral("test"))[0].startsWith(
      "Input-data ERROR: Deleting unknown command(s) until second START-tag at Pos[10]: \"^Bogus"));
}

TEST(Reader, UnknownParameterisedMessageAtTheEndIsDeletedThroughItsEnd) {
  lvtest::TLogCapture log;
  TLANCommandReader reader(TestNames(), QStringLiteral("test"));
  reader.Append("^Bogus=1" + EndTag(), [](int, const QString&) { FAIL(); });
  EXPECT_TRUE(reader.Buffer().isEmpty());
  ASSERT_EQ(log.Texts(QStringLiteral("test")).size(), 1);
  EXPECT_TRUE(log.Texts(QStringLiteral("test"))[0].startsWith(
      "Input-data ERROR: Deleting unknown command(s) until first END-tag at Pos[8]: \"^Bogus=1"));
}

TEST(Reader, NameFollowedByALetterIsNotMatched) {
  // "^RequestProjectName" + U+FFFD + "x" is a different word; it waits for the next "^".
  lvtest::TLogCapture log;
  EXPECT_TRUE(Read("^RequestProjectName" + X + "x", {}).isEmpty());
  EXPECT_TRUE(StartsWithWholeWord(u"^SendPing=1", u"^SendPing="));
  EXPECT_FALSE(StartsWithWholeWord(u"^RequestPingX", u"^RequestPing"));
  EXPECT_TRUE(StartsWithWholeWord(u"^RequestPing5", u"^RequestPing"));
}

TEST(Reader, HandlerPumpingMoreDataReadsItInTheSameLoop) {
  TLANCommandReader reader(TestNames(), QStringLiteral("test"));
  QStringList got;
  std::function<void(int, const QString&)> h = [&](int i, const QString& p) {
    got << p;
    if (got.size() == 1) reader.Append("^RequestPing=2" + EndTag(), h);  // re-entry only appends
    (void)i;
  };
  reader.Append("^RequestPing=1" + EndTag(), h);
  EXPECT_EQ(got, (QStringList{"1", "2"}));
}

TEST(Reader, GarbageKeepsTheBufferBounded) {
  // 10 MB of bytes without a message may not pile up.
  lvtest::TLogCapture log;
  TLANCommandReader reader(TestNames(), QStringLiteral("test"));
  TLANWireDecoder decoder;
  QByteArray chunk(64 * 1024, 'A');
  for (int i = 0; i < 160; ++i) {
    chunk[i % chunk.size()] = char(i);
    reader.Append(decoder.Decode(chunk), [](int, const QString&) {});
    ASSERT_LE(reader.Buffer().size() * 2, kMaxUnreadBytes + chunk.size());
  }
  EXPECT_GE(log.Count(QStringLiteral("bytes of unread LAN input")), 1);
  // and a message after the garbage still gets through
  QStringList got;
  reader.Append(kPing, [&](int, const QString& p) { got << p; });
  EXPECT_EQ(got, QStringList{"42"});
}

TEST(Fields, ExtractToNextSpacerWithoutSeparatorKeepsTheText) {
  QString f = QStringLiteral("a;b");
  EXPECT_EQ(ExtractToNextSpacer(f), "a");
  EXPECT_EQ(ExtractToNextSpacer(f), "b");
  EXPECT_EQ(f, "b");
  EXPECT_EQ(ExtractToNextSpacer_A(f, true), "b");
  EXPECT_TRUE(f.isEmpty());
}

TEST(Fields, ValueTexts) {
  EXPECT_EQ(BoolText(true), "-1");
  EXPECT_EQ(BoolText(false), "0");
  for (const char* t : {"1", "-1", "true", "True"}) EXPECT_TRUE(TextToBool(QString::fromLatin1(t), false)) << t;
  EXPECT_FALSE(TextToBool(u"false", true));
  EXPECT_TRUE(TextToBool(u"nonsense", true));
  EXPECT_EQ(FixedRateText(1.0), "1.0000000");
}

TEST(Wire, LittleEndianWhateverTheHost) {
  EXPECT_EQ(TextToWire(u"^A"), QByteArray("^\0A\0", 4));
  EXPECT_EQ(TextToWire(QString(QChar(0xFFFD))), QByteArray("\xFD\xFF", 2));
}

}  // namespace

namespace {

// A small file inside the command channel is cut by its announced size: file bytes that look
// like END or "^" must neither cut it short nor be taken for messages.
class InPlaceFile : public testing::Test {
 protected:
  std::vector<TLANCommandName> Names() {
    return {{"^SendStringFileInPlace=", true, true}, {"^RequestPing=", true}};
  }
  QByteArray Wire(const QByteArray& Bytes) {
    QByteArray w = TextToWire(QStringLiteral("^SendStringFileInPlace=") + QString::number(Bytes.size()) + QStringLiteral(";f.txt;"));
    w += Bytes;
    if (Bytes.size() % 2) w += char(59);
    return w + TextToWire(EndTag()) + TextToWire(kPing);
  }
  // Feeds Wire in receipts of Step bytes; returns the files and pings seen.
  QStringList Feed(const QByteArray& Wire, qsizetype Step, TLANCommandReader& Reader) {
    TLANWireDecoder decoder;
    QStringList got;
    for (qsizetype at = 0; at < Wire.size(); at += Step)
      Reader.Append(decoder.Decode(Wire.mid(at, Step)), [&](int i, const QString& p) {
        if (i == 1) {
          got << QStringLiteral("ping");
          return;
        }
        QString name;
        QByteArray bytes;
        got << (InPlaceFileFromParams(p, name, bytes) ? name + u':' + QString::fromLatin1(bytes.toHex())
                                                       : QStringLiteral("refused"));
      });
    return got;
  }
};

TEST_F(InPlaceFile, BytesLookingLikeEndDoNotCutIt) {
  const QByteArray bytes = TextToWire(EndTag() + QStringLiteral("^RequestPing=1") + EndTag()) + QByteArray("z");  // odd size
  for (qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(1000)}) {
    TLANCommandReader reader(Names(), QStringLiteral("test"));
    EXPECT_EQ(Feed(Wire(bytes), step, reader),
              (QStringList{QStringLiteral("f.txt:") + QString::fromLatin1(bytes.toHex()), QStringLiteral("ping")}))
        << step;
  }
}

TEST_F(InPlaceFile, AboveSixteenMiBIsRefused) {
  lvtest::TLogCapture log;
  TLANCommandReader reader(Names(), QStringLiteral("test"));
  const QStringList got = Feed(TextToWire(QStringLiteral("^SendStringFileInPlace=16777217;f.txt;")), 64, reader);
  EXPECT_EQ(got, QStringList{QStringLiteral("refused")});
  EXPECT_TRUE(log.Contains(QStringLiteral("Refused in-place file of 16777217 bytes")));
}

TEST_F(InPlaceFile, AnnouncedBytesDoNotCountAsUnreadText) {
  // A 6 MiB file arriving in pieces is more than 4 MiB of unread text, but announced.
  lvtest::TLogCapture log;
  TLANCommandReader reader(Names(), QStringLiteral("test"));
  const QByteArray bytes(6 * 1024 * 1024, 'q');
  const QStringList got = Feed(Wire(bytes), 256 * 1024, reader);
  ASSERT_EQ(got.size(), 2);
  EXPECT_TRUE(got[0].startsWith(QStringLiteral("f.txt:7171")));
  EXPECT_FALSE(log.Contains(QStringLiteral("bytes of unread LAN input")));
}

}  // namespace
