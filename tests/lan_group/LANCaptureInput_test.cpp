// The server's capture input on UDP: records are joined across datagrams and cut at their end
// mark, text that forms none is dropped with one line, and only the capture peers' datagrams
// are taken, and only while records may flow.

#include "common/EventLoop.h"
#include "lan_group/LANCaptureInput.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QUdpSocket>

namespace {

const QString kEnd = lan::EndTag();
// Builds one complete record as the wire carries it: Record("a") is "^CaptureMotionData=a" plus
// the end mark, in UTF-8. The end mark has a multi-byte character, so sizes here count bytes, not
// characters.
QByteArray Record(const QString& Params) { return (QStringLiteral("^CaptureMotionData=") + Params + kEnd).toUtf8(); }

struct TCutCase {
  std::vector<QByteArray> Datagrams;
  QStringList Records;
  int LogLines;
};

class CaptureCutter : public testing::TestWithParam<TCutCase> {};

TEST_P(CaptureCutter, JoinsAndCutsRecords) {
  // One cutter takes all datagrams of a case, because the text and the partial character left by
  // one datagram must still be there for the next.
  lan::TLANCaptureRecordCutter cutter;
  QStringList records, log;
  for (const QByteArray& d : GetParam().Datagrams)
    cutter.Append(d, [&](const QString& p) { records << p; }, [&](const QString& l) { log << l; });
  EXPECT_EQ(records, GetParam().Records);
  EXPECT_EQ(log.size(), GetParam().LogLines);
  // Whatever stays unfinished must keep within the limit, or a sender that never ends a record
  // would make the buffer grow.
  EXPECT_LE(cutter.PendingChars(), lan::TLANCaptureRecordCutter::kMaxRecordChars);
}

const QByteArray kWhole = Record(QStringLiteral("0;1;2;3;4;5;6;7;8;9;10"));

// A record's first 12 bytes, "^CaptureMoti", may still become a record, so they yield neither a
// record nor a line. The five characters of "noise" vanish silently before a record, while 101
// unknown ones cost one line.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, CaptureCutter,
    testing::Values(
        TCutCase{{kWhole}, {QStringLiteral("0;1;2;3;4;5;6;7;8;9;10")}, 0},
        // Split inside the end mark's multi-byte character.
        TCutCase{{kWhole.left(kWhole.size() - 5), kWhole.right(5)}, {QStringLiteral("0;1;2;3;4;5;6;7;8;9;10")}, 0},
        TCutCase{{Record(QStringLiteral("a")) + Record(QStringLiteral("b"))}, {QStringLiteral("a"), QStringLiteral("b")}, 0},
        TCutCase{{"noise" + Record(QStringLiteral("c"))}, {QStringLiteral("c")}, 0},
        TCutCase{{Record(QStringLiteral("d")).left(12)}, {}, 0},
        TCutCase{{QByteArray(101, 'x'), Record(QStringLiteral("e"))}, {QStringLiteral("e")}, 1}));

TEST(CaptureCutterLog, UnknownTextIsCutTo99Characters) {
  lan::TLANCaptureRecordCutter cutter;
  QStringList log;
  // No record can complete in this text, so no record handler is given.
  cutter.Append(QByteArray(150, 'y'), nullptr, [&](const QString& l) { log << l; });
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0], QStringLiteral("Received unknown motion capture command(s): [") + QString(99, u'y') +
                        QStringLiteral("...]"));
  // Text that has been logged is gone from the buffer, so it cannot be reported twice.
  EXPECT_EQ(cutter.PendingChars(), 0);
}

class CaptureInput : public testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port; Input.Port() tells the sender which.
    ASSERT_TRUE(Input.Bind(QHostAddress::LocalHost, 0));
    Input.SetClock([this] { return Clock; });
  }
  int Drain() {
    return Input.Drain([&](const QString& p) { Records << p; });
  }
  TLANCaptureInput Input;
  QStringList Records;
  // Not zero, so that a stamped input time differs from the 0 that means nothing was taken.
  int64_t Clock = 5000;
};

TEST_F(CaptureInput, OnlyCapturePeersAreTaken) {
  Input.SetAllowedSenders({QHostAddress(QStringLiteral("10.1.1.1"))});
  Input.SetProcessing(true);
  // The sender's address is passed in directly, so no socket on that network is needed.
  Input.TakeDatagram(Record(QStringLiteral("foreign")), QHostAddress(QStringLiteral("10.1.1.2")));
  EXPECT_EQ(Drain(), 0);
  EXPECT_EQ(Input.Dropped(), 1);
  // A refused datagram is counted but must not pass for a sign of life from the capture.
  EXPECT_EQ(Input.LastInputTime(), 0);
  Input.TakeDatagram(Record(QStringLiteral("ok")), QHostAddress(QStringLiteral("10.1.1.1")));
  EXPECT_EQ(Drain(), 1);
  EXPECT_EQ(Records, QStringList{QStringLiteral("ok")});
  EXPECT_EQ(Input.LastInputTime(), 5000);
  // A local peer stands for every address of this computer.
  Input.SetAllowedSenders({QHostAddress::LocalHost});
  Input.TakeDatagram(Record(QStringLiteral("own")), QHostAddress(QStringLiteral("127.0.0.1")));
  EXPECT_EQ(Drain(), 1);
}

TEST_F(CaptureInput, DatagramsWaitInTheSocketWhileRecordsMayNotFlow) {
  Input.SetAllowedSenders({QHostAddress::LocalHost});
  QUdpSocket sender;
  const QByteArray two = Record(QStringLiteral("1")) + Record(QStringLiteral("2"));
  ASSERT_EQ(sender.writeDatagram(two, QHostAddress::LocalHost, Input.Port()), two.size());
  // Gives the datagram time to arrive, so the empty drain below comes from the closed gate.
  lvtest::Pump();
  EXPECT_EQ(Drain(), 0);
  Input.SetProcessing(true);
  ASSERT_TRUE(lvtest::Until([&] {
    Input.ReadPending();
    Drain();
    return Records.size() == 2;
  }));
  EXPECT_EQ(Records, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

}  // namespace
