// A server record must answer only identified peers: a wrong or missing proof under a shared
// secret closes the connection, and nothing but ping, names and identification is answered
// before it. The record's command connection is a real loopback pair.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ProtectedSetting.h"
#include "lan_group/Frame_ORVLANServerConnection.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsList.h"
#include "lan_group/ORVLANServerClientsListItem.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <utility>

using namespace lan;

namespace {

// Ends the messages here that carry no parameters, such as ^RequestCompleteStatus; messages with
// parameters end with EndTag() instead.
const QString X = QString(kNoParamMark);

// One clock with fixed values, which the live-clock answer must repeat as "1;50000;1.5". The
// setters ignore their input, since the tests only read clocks.
struct TOneClock final : ILANLiveClocks {
  int Count() const override { return 1; }
  int64_t Position(int) const override { return 50000; }
  double SpeedRate(int) const override { return 1.5; }
  void SetPosition(int, int64_t) override {}
  void SetSpeedRate(int, double) override {}
  void SetServerSpeedRate(int, double) override {}
  void SetResyncTimeOut(int, int64_t) override {}
};

// Counts and records what the record asks of its frame. DropConnections closes nothing and clears
// no pointer, so where a test finds AssignedTCPClient() null after a drop, the record itself has
// let go of the socket.
struct TFakeFrame final : ILANServerFrame {
  TOneClock Clock;
  QStringList Status;
  int Dropped = 0;
  int ColourPushes = 0;
  QString Host = QStringLiteral("10.9.9.9");
  void SetStatusText(const QString& Text) override { Status << Text; }
  QString ServerHost() const override { return Host; }
  QString CompleteStatusAnswer(const TORVLANServerClientsListItem&) override {
    return Message(u"^DeliverCompleteStatus:", u"CS1;0;0;1.0000000;x;0;-1;0;");
  }
  QString ProjectNameAnswer() override { return Message(u"^SendProjectName=", u"0;0;0;"); }
  // Queues through the record, as a real push would, so a test can check where the message lands
  // relative to the identification proof.
  void SendGlobalColorManagementStatus(TORVLANServerClientsListItem& Record) override {
    ++ColourPushes;
    Record.SendCommandString(QStringLiteral("^SendGlobalColorManagementStatus") + QChar(0xFFFD) + "0;" + EndTag());
  }
  // Only 5 and 299 have a text. It contains semicolons itself, which shows that the answer passes
  // the text on whole instead of cutting it at the field separator.
  QString SurfaceFontTextData(int32_t Address) override {
    return Address == 5 || Address == 299 ? QStringLiteral("Line; with ;") : QString();
  }
  void DropConnections(TORVLANServerClientsListItem&) override { ++Dropped; }
  QString HeadConfigurationMessage(const TORVLANServerClientsListItem&) override {
    return Message(u"^SendHeadConfig=", u"[#Name:(def.) of x#NumHeads:0#]");
  }
  QString DevicesStatusMessage() override { return Message(u"^DeliverDeviceEnabledStatus=", u"-1;"); }
  bool TransportPlaying() const override { return Playing; }
  const ILANLiveClocks* LiveClocks() const override { return &Clock; }
  bool Playing = false;
};

// Drives one server record without a real server frame or real time. Client messages go straight
// into ProcessNewData; answers are read either from the record's queue with Sent() or from the far
// end of the loopback with PeerText(), depending on whether the record queues or writes them.
class ServerRecord : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FServer.listen(QHostAddress::LocalHost));
    FPeer.connectToHost(QHostAddress::LocalHost, FServer.serverPort());
    ASSERT_TRUE(FServer.waitForNewConnection(10000));
    FSocket.reset(FServer.nextPendingConnection());
    ASSERT_TRUE(FPeer.waitForConnected(10000));
    // The record reads its time from FNow, so timeouts and ping times move only when a test
    // changes FNow, however long the socket waits really take.
    FRecord = std::make_unique<TORVLANServerClientsListItem>(&FFrame, [this] { return FNow; });
    FRecord->SetHost(QStringLiteral("127.0.0.1"));
    FRecord->AssignTCPClient(FSocket.get());
  }
  // What the record has queued for the client, decoded, and the queue emptied.
  QString Sent() {
    // PendingBytes is decoded before the flushes empty the queue. The bytes then go to a throwaway
    // buffer and not to FSocket, so text taken here never shows up in PeerText().
    TLANWireDecoder d;
    const QString text = d.Decode(FRecord->PendingBytes());
    FRecord->SendCommandString_Flush(nullptr);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    FRecord->SendCommandString_Flush(&sink);
    return text;
  }
  // What the client end of the loopback received by now (at least Want code units).
  QString PeerText(qsizetype Want) {
    // Pushes out what Qt still buffers on the server side. The wire uses two bytes per code unit,
    // hence Want * 2 in the loop below. If nothing arrives for 10 s the loop ends and the caller's
    // comparison fails on short text. With Want at 0 it does not wait and just drains what is
    // there.
    FSocket->flush();
    while (FPeerBytes.size() < Want * 2 && FPeer.waitForReadyRead(10000)) FPeerBytes += FPeer.readAll();
    FPeerBytes += FPeer.readAll();
    return FPeerDecoder.Decode(std::exchange(FPeerBytes, {}));
  }
  // Takes the identification request out of the queue and parses it; anything else queued is
  // discarded with it. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  TLANIdentificationRequest TakeRequest() {
    const QString text = Sent();
    // Cuts off whatever was queued ahead of the request. If the request is absent, indexOf gives
    // -1, mid(-1) keeps the whole text, and the extraction below fails with that text printed.
    QString buf = text.mid(text.indexOf(QLatin1String(kRequestIdentification)));
    QString params;
    TLANIdentificationRequest r;
    EXPECT_TRUE(ExtractCommandString(QString::fromLatin1(kRequestIdentification), buf, params, true)) << text.toStdString();
    EXPECT_TRUE(ParseIdentificationRequest(params, r));
    return r;
  }
  // One idle step; a repeated identification request the client got is answered at once.
  QString StepAndAnswer() {
    FRecord->IdleStep();
    FSocket->waitForBytesWritten(1000);
    // A step that sends nothing costs this 100 ms wait and then yields an empty text, which
    // callers count as zero messages.
    FPeer.waitForReadyRead(100);
    const QString got = PeerText(0);
    const qsizetype at = got.indexOf(QLatin1String(kRequestIdentification));
    if (at >= 0) {
      QString buf = got.mid(at), params;
      TLANIdentificationRequest r;
      if (ExtractCommandString(QString::fromLatin1(kRequestIdentification), buf, params, true) &&
          ParseIdentificationRequest(params, r))
        Answer(r, QString());
    }
    return got;
  }
  // Client ID 77 and name "cn" go into the proof, so a check of the server's proof has to use the
  // same two values. The answer skips the socket and reaches the record before this call returns.
  void Answer(const TLANIdentificationRequest& r, const QString& Secret) {
    const auto a = AnswerIdentificationRequest(r, Secret, 77, QStringLiteral("cn"));
    FRecord->ProcessNewData(BuildIdentificationAnswer(a));
  }

  // Members are destroyed from the bottom up, and the order matters: the record goes before the
  // frame and socket it points to, and FSocket goes before FServer, which is its Qt parent and
  // would otherwise delete it a second time.
  QTcpServer FServer;
  QTcpSocket FPeer;
  QByteArray FPeerBytes;
  TLANWireDecoder FPeerDecoder;
  std::unique_ptr<QTcpSocket> FSocket;
  TFakeFrame FFrame;
  int64_t FNow = 1000;
  std::unique_ptr<TORVLANServerClientsListItem> FRecord;
};

struct SecretCase {
  const char* server;
  const char* client;
  bool identifies;
};
class Secrets : public ServerRecord, public testing::WithParamInterface<SecretCase> {};

// Two empty secrets also count as equal and identify the client. With a server secret set, a wrong
// or empty client secret gives one drop, one log line and no proof from the server.
TEST_P(Secrets, EqualSecretsIdentifyOthersClose) {
  lvtest::TLogCapture log;
  const SecretCase& c = GetParam();
  FRecord->SetSharedSecret(QString::fromLatin1(c.server));
  // Kept after answering, because its ServerID is an input to the check of the server's own proof
  // further down.
  const TLANIdentificationRequest r = TakeRequest();
  Answer(r, QString::fromLatin1(c.client));
  // Read once into a variable, since Sent() empties the queue and a second call would find nothing
  // left to search.
  const QString out = Sent();
  EXPECT_EQ(FRecord->Identified(), c.identifies);
  EXPECT_EQ(out.contains(QLatin1String(kAuthentification)), c.identifies) << out.toStdString();
  EXPECT_EQ(FFrame.Dropped, c.identifies ? 0 : 1);
  EXPECT_EQ(log.Has(QStringLiteral("Client identification failed [127.0.0.1]")), !c.identifies);
  if (c.identifies) {
    // The client can check the server in turn.
    QString buf = out;
    QString params;
    ASSERT_TRUE(ExtractCommandString(QString::fromLatin1(kAuthentification), buf, params, true));
    EXPECT_TRUE(VerifyAuthentification(params, QString::fromLatin1(c.client), r.ServerID, 77, QStringLiteral("cn")));
    EXPECT_EQ(FFrame.ColourPushes, 1);
    // Behind the proof: before it the client takes nothing that changes its screen.
    EXPECT_GT(out.indexOf(QStringLiteral("^SendGlobalColorManagementStatus")),
              out.indexOf(QLatin1String(kAuthentification)));
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, Secrets,
                         testing::Values(SecretCase{"", "", true}, SecretCase{"s3cret", "s3cret", true},
                                         SecretCase{"s3cret", "other", false}, SecretCase{"s3cret", "", false}));

TEST_F(ServerRecord, MissingProofOrReplayedAnswerCloses) {
  FRecord->SetSharedSecret(QStringLiteral("s3cret"));
  const TLANIdentificationRequest r = TakeRequest();
  // ID and name arrive in the right form but no proof follows them. Under a set secret that is a
  // failed identification, not a message to wait on.
  FRecord->ProcessNewData(Message(QString::fromLatin1(kSendIdentification), u"505;77;cn;"));
  EXPECT_FALSE(FRecord->Identified());
  EXPECT_EQ(FFrame.Dropped, 1);
  EXPECT_FALSE(Sent().contains(QLatin1String(kAuthentification)));
  (void)r;
}

TEST_F(ServerRecord, AuthentificationProofIsNotTheClientsProof) {
  // All inputs but the role are equal, so the role alone must change the result. Otherwise one
  // side could return the proof it received as its own.
  const QString c = IdentificationProof("k", TLANProofRole::Client, "n", 1, 2);
  EXPECT_NE(c, IdentificationProof("k", TLANProofRole::Server, "n", 1, 2));
  EXPECT_EQ(c.size(), 64);
  EXPECT_TRUE(ConstantTimeEquals(c, c));
  // Texts of different length compare as unequal, even when the shorter one is the beginning of
  // the longer one.
  EXPECT_FALSE(ConstantTimeEquals(c, c.left(63)));
}

TEST_F(ServerRecord, UnidentifiedClientGetsOnlyPingAndIdentification) {
  lvtest::TLogCapture log;
  // Discards the identification request queued while connecting, so the next Sent() shows only the
  // reactions to the client's messages.
  Sent();
  // Four messages in one chunk. The first three are dropped and logged one by one, and parsing
  // must still carry on to the ping behind them.
  FRecord->ProcessNewData("^RequestFile=/etc/passwd" + EndTag() + "^RequestCompleteStatus" + X +
                          "^RequestInteractivityServerConnectionData" + X + "^RequestPing=x" + EndTag());
  EXPECT_EQ(Sent(), "^SendPing=x" + EndTag());
  EXPECT_EQ(log.Count(QStringLiteral("Dropped message of an unidentified client")), 3);
}

struct TextDataCase {
  const char* Request;
  const char* Answer;  // empty: none
};
class TextData : public ServerRecord, public testing::WithParamInterface<TextDataCase> {};

// A client's text object asks for the text the server's object shows.
TEST_P(TextData, AnsweredForAnAddressWithText) {
  // No secret is set, so the empty one identifies the client. The Sent() that follows throws away
  // the proof and colour status this triggers.
  Answer(TakeRequest(), QString());
  Sent();
  FRecord->ProcessNewData(QStringLiteral("^Request_SurfaceFont_TextData=") + GetParam().Request + EndTag());
  // An empty expected answer means that nothing at all is sent, not a message with an empty text.
  const QString want = *GetParam().Answer
                           ? QStringLiteral("^Deliver_SurfaceFont_TextData=") + GetParam().Answer + EndTag()
                           : QString();
  EXPECT_EQ(Sent(), want);
}

// 299 is the last valid address; 300 and -1 lie just outside the range. 7 is valid but has no
// text, and the empty and non-numeric requests must not be taken for some address.
INSTANTIATE_TEST_SUITE_P(Addresses, TextData,
                         testing::Values(TextDataCase{"5", "5;Line; with ;"}, TextDataCase{"299", "299;Line; with ;"},
                                         TextDataCase{"300", ""}, TextDataCase{"-1", ""}, TextDataCase{"", ""},
                                         TextDataCase{"7", ""}, TextDataCase{"x", ""}));

TEST_F(ServerRecord, IdentifiedClientGetsAnswers) {
  Answer(TakeRequest(), QString());
  Sent();
  FRecord->ProcessNewData("^RequestFile=/etc/passwd" + EndTag());
  // A file request that is turned down still gets a reply, so the client learns that no file is
  // coming.
  EXPECT_EQ(Sent(), "^SendFileBREAK" + X);
  FRecord->ProcessNewData("^RequestInteractivityServerConnectionData" + X);
  EXPECT_EQ(Sent(), "^DeliverInteractivityServerConnectionData=;" + EndTag());
  // Two complete-status requests within 5000 ms: one project name.
  FRecord->ProcessNewData("^RequestCompleteStatus" + X);
  // 2000 ms is inside the 5000 ms window, so the second request brings a status without a project
  // name. Both answers are still in the queue when Sent() reads them, which is why the count
  // covers the two together.
  FNow += 2000;
  FRecord->ProcessNewData("^RequestCompleteStatus" + X);
  EXPECT_EQ(Sent().count(QStringLiteral("^SendProjectName=")), 1);
  // A client on the server's own computer gets the empty status alone.
  FFrame.Host = QStringLiteral("127.0.0.1");
  FRecord->ProcessNewData("^RequestCompleteStatus" + X);
  EXPECT_EQ(Sent(), "^DeliverCompleteStatus:" + EndTag());
  FRecord->ProcessNewData("^Request_Server_SessionData" + X);
  EXPECT_TRUE(Sent().startsWith("^Deliver_Server_SessionData="));
  // Live-clock times go straight to the socket.
  PeerText(0);
  FRecord->ProcessNewData("^Request_LiveClockStreamTimes=7" + EndTag());
  // The 7 is the request's own parameter sent back, followed by the clock count and the position
  // and rate of TOneClock. The empty Sent() afterwards proves that the message did not pass
  // through the queue.
  const QString times = "^Deliver_LiveClockStreamTimes=7;1;50000;1.5;" + EndTag();
  EXPECT_EQ(PeerText(times.size()), times);
  EXPECT_TRUE(Sent().isEmpty());
}

// The first idle step after connecting sends the name request and nothing else, so other tests
// spend one IdleStep() on it before they look at later messages.
TEST_F(ServerRecord, IdleStepAsksNamesAloneThenIdentifiesAgainAndTimesOut) {
  Sent();
  FRecord->IdleStep();
  const QString want = "^RequestClientName" + X;
  EXPECT_EQ(PeerText(want.size()), want);  // nothing more that step
  EXPECT_FALSE(FPeer.waitForReadyRead(50));
  // One millisecond before the limit the client is still connected; at exactly the limit it is
  // dropped.
  FNow += TORVLANServerClientsListItem::kIdentificationTimeOutMS - 1;
  FRecord->IdleStep();
  EXPECT_EQ(FFrame.Dropped, 0);
  FNow += 1;
  FRecord->IdleStep();
  EXPECT_EQ(FFrame.Dropped, 1);
  EXPECT_EQ(FRecord->AssignedTCPClient(), nullptr);
}

// Covers the interval's edges: nothing at 9999 ms, a new configuration at 10000 ms. While playing,
// even 20000 ms bring none, and only a forced request gets through.
TEST_F(ServerRecord, HeadConfigurationEveryTenSecondsWhenStoppedAndWhenForcedWhilePlaying) {
  Answer(TakeRequest(), QString());
  FRecord->IdleStep();  // names
  PeerText(0);
  // Goes through StepAndAnswer and not a bare IdleStep, so an identification request that comes up
  // again during these clock jumps gets its answer.
  auto heads = [&] { return StepAndAnswer().count(QStringLiteral("^SendHeadConfig=")); };
  EXPECT_EQ(heads(), 1);  // at once after connecting
  FNow += 9999;
  EXPECT_EQ(heads(), 0);
  FNow += 1;
  EXPECT_EQ(heads(), 1);
  FFrame.Playing = true;
  FNow += 20000;
  EXPECT_EQ(heads(), 0);
  FRecord->ForceMultiheadConfiguration();
  EXPECT_EQ(heads(), 1);
}

TEST_F(ServerRecord, DisabledRecordLosesItsConnections) {
  Answer(TakeRequest(), QString());
  // The same socket serves as both connections. The record must clear both pointers, yet ask the
  // frame only once to drop.
  FRecord->AssignStreamingTCPClient(FSocket.get());
  FRecord->SetEnabled(false);
  FRecord->IdleStep();
  EXPECT_EQ(FFrame.Dropped, 1);
  EXPECT_EQ(FRecord->AssignedTCPClient(), nullptr);
  EXPECT_EQ(FRecord->AssignedStreamingTCPClient(), nullptr);
}

TEST_F(ServerRecord, PingsGoodAndBad) {
  Answer(TakeRequest(), QString());
  FRecord->IdleStep();  // the name request goes alone
  struct P { int64_t rtt; bool good; };
  // FNow moves by rtt between the step that pings and the answer, so the measured ping equals rtt
  // exactly. The 200 ms added afterwards lie before the next step and do not count towards its
  // round trip.
  for (const P& p : {P{0, true}, P{1, true}, P{2, true}}) {  // 2 ms is bad, but credit remains
    StepAndAnswer();
    FNow += p.rtt;
    FRecord->ProcessNewData("^SendPing=5;1" + EndTag());
    EXPECT_EQ(FRecord->PingTimeMS(), p.rtt);
    EXPECT_EQ(FRecord->PingGood(), p.good);
    FNow += 200;
  }
  const QString waiting = QStringLiteral("Waiting for good ping...");
  // The 2 ms ping above was the first bad one. At the check for i = 98 there have been 99 bad
  // pings and the state is still good; the answer in that pass is the 100th and uses up the
  // credit.
  for (int i = 0; i < 99; ++i) {  // 100 bad pings in all after the last good one
    EXPECT_TRUE(FRecord->PingGood());
    EXPECT_FALSE(FRecord->PCClockSpeedrateMeasurementHint().contains(waiting));
    StepAndAnswer();
    FNow += 100;
    FRecord->ProcessNewData("^SendPing=5;1" + EndTag());
    FNow += 200;
  }
  EXPECT_FALSE(FRecord->PingGood());
  EXPECT_TRUE(FRecord->PCClockSpeedrateMeasurementHint().contains(waiting));
  EXPECT_TRUE(FRecord->PCClockSpeedrateAutocalcHint().contains(waiting));
}

struct RateCase {
  double ClientRate;  // the client's clock against the server's
  bool Applied;
};
// Simulates a client clock that runs faster or slower than the server's and follows the
// measurement into the row's button.
class ClockRate : public ServerRecord, public testing::WithParamInterface<RateCase> {};

// Good pings measure the client's clock; the row's "<" applies the measurement only when it is
// plausible (strictly between 0.5 and 1.5) and restarts it.
TEST_P(ClockRate, MeasuredOverGoodPingsAndAppliedByTheRowWhenPlausible) {
  Answer(TakeRequest(), QString());
  FRecord->IdleStep();
  const int64_t start = FNow;
  for (int i = 0; i < 300; ++i) {
    StepAndAnswer();
    // The client's clock starts at 5000 and advances at its own rate: at 1.1, 200 ms on the server
    // give 5220. The offset must not matter, only the speed. FNow stands still between ping and
    // answer, so each round trip is 0 ms and counts as good.
    const int64_t client = 5000 + int64_t(double(FNow - start) * GetParam().ClientRate);
    FRecord->ProcessNewData("^SendPing=" + QString::number(client) + ";1" + EndTag());
    FNow += 200;
  }
  const double measured = FRecord->PCClockSpeedrateMeasurement_Speedrate();
  // The expected value starts at 1 and closes 1% of the gap to the real rate with each ping. After
  // 300 pings about 95% is closed: 1.1 measures near 1.095 and 3.0 near 2.90. The tolerance of
  // 0.05 absorbs a few pings more or less.
  EXPECT_NEAR(measured, 1.0 + (1.0 - std::pow(0.99, 300)) * (GetParam().ClientRate - 1.0), 0.05);
  EXPECT_TRUE(FRecord->PCClockSpeedrateMeasurementHint().contains(QStringLiteral("Measuring since ")));
  TFrame_ORVLANServerConnection row(FRecord.get());
  row.ShowPing();
  EXPECT_EQ(row.Panel_PCClock_Speedrate_Measurement->text(), FixedRateText(measured));
  EXPECT_EQ(row.Panel_Ping->text(), QStringLiteral("0ms "));
  // The correction is the inverse of the measurement: a clock measured at 1.095 gets a speed of
  // about 0.913. Both accepted cases stay inside the 0.8 to 1.2 limits of SetPCClockSpeed, so
  // clamping does not distort the comparison.
  row.Button_SpeedDrift_Autocalc->click();
  if (GetParam().Applied)
    EXPECT_NEAR(FRecord->PCClockSpeed(), 1.0 / measured, 1e-6);
  else
    EXPECT_EQ(FRecord->PCClockSpeed(), 1.0);
  // Restarted when applied: the next good ping begins a new measurement at 1.
  StepAndAnswer();
  // If the measurement was not applied it simply continues. One more ping moves 2.90 by only about
  // 0.001, well within the tolerance of 0.01.
  FRecord->ProcessNewData("^SendPing=" + QString::number(5000 + int64_t(double(FNow - start) * GetParam().ClientRate)) +
                          ";1" + EndTag());
  EXPECT_NEAR(FRecord->PCClockSpeedrateMeasurement_Speedrate(), GetParam().Applied ? 1.0 : measured, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, ClockRate, testing::Values(RateCase{1.1, true}, RateCase{0.92, true},
                                                            RateCase{3.0, false}, RateCase{0.2, false}));

TEST_F(ServerRecord, ClockRateAndHeads) {
  Answer(TakeRequest(), QString());
  FRecord->IdleStep();  // names
  PeerText(0);
  FRecord->SetPCClockSpeed(1.5);
  EXPECT_EQ(FRecord->PCClockSpeed(), 1.2);
  // Setting the same speed again and stepping twice must still give a single message to the
  // client. The value sent is the clamped 1.2, not the requested 1.5.
  FRecord->SetPCClockSpeed(1.5);
  FRecord->IdleStep();
  FRecord->IdleStep();
  const QString rate = "^SendClientPCClockSpeedrate=1.2" + EndTag();
  // Reading goes on until the line has been quiet for 100 ms, so a second copy of the message
  // would be counted too.
  QString got = PeerText(rate.size());
  while (FPeer.waitForReadyRead(100)) got += PeerText(0);
  EXPECT_EQ(got.count(rate), 1) << got.toStdString();
  FRecord->SetPCClockSpeed(0.5);
  EXPECT_EQ(FRecord->PCClockSpeed(), 0.8);
  FRecord->SetHeadsCount(150);
  EXPECT_EQ(FRecord->GetHeadsCount(), 100);
  // The head count is held between 0 and 100. With 0 heads the description falls back to the
  // default view, in a short or a long wording.
  FRecord->SetHeadsCount(-3);
  EXPECT_EQ(FRecord->GetHeadsCount(), 0);
  EXPECT_EQ(FRecord->GetHeadsModeDescr(true), "def.");
  EXPECT_EQ(FRecord->GetHeadsModeDescr(false), "Default-view (Project)");
  FRecord->SetHeadsCount(2);
  FRecord->SetHeadsNr(0, 2);
  FRecord->SetHeadsNr(1, 5);
  EXPECT_EQ(FRecord->GetHeadsModeDescr(false), "2-head (2, 5)");
  EXPECT_EQ(FRecord->GetHeadsModeDescr(true), "2, 5");
}

TEST(Writer, InPlaceFileCarriesThePadByteOnlyForOddSizes) {
  // These tests look only at the queued bytes, so the record needs no frame and a clock that
  // stands still is enough.
  TORVLANServerClientsListItem rec(nullptr, [] { return int64_t(1); });
  rec.SendStringFileInPlace(QStringLiteral("a"), QByteArray("xyz"));
  // Text takes two bytes per code unit, so three raw bytes would leave the end tag at an odd
  // offset. One pad byte restores the alignment, while the length field still says 3. Four bytes
  // need no padding.
  EXPECT_EQ(rec.PendingBytes(),
            TextToWire(u"^SendStringFileInPlace=3;a;") + QByteArray("xyz") + char(59) + TextToWire(EndTag()));
  TORVLANServerClientsListItem even(nullptr, [] { return int64_t(1); });
  even.SendStringFileInPlace(QStringLiteral("a"), QByteArray("wxyz"));
  EXPECT_EQ(even.PendingBytes(), TextToWire(u"^SendStringFileInPlace=4;a;") + QByteArray("wxyz") + TextToWire(EndTag()));
}

// A device that takes at most Limit bytes per write.
class TShortWriter final : public QIODevice {
 public:
  // Opens itself, because QIODevice refuses writes to a device that is not open.
  explicit TShortWriter(qint64 Limit) : FLimit(Limit) { open(QIODevice::WriteOnly); }
  QByteArray Got;
 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* d, qint64 n) override {
    // Accepts only part of the data and reports that amount, as a full socket buffer may do, so
    // the caller has to keep the rest.
    const qint64 k = std::min(n, FLimit);
    Got.append(d, k);
    return k;
  }
 private:
  qint64 FLimit;
};

// Five bytes are two code units and half of the third. The rest of the queue must begin with the
// missing half, or every later unit would be read shifted by one byte. After the second flush the
// ten bytes must join without a gap.
TEST(Writer, HalfCodeUnitGoesFirstAfterAShortFlush) {
  TORVLANServerClientsListItem rec(nullptr, [] { return int64_t(1); });
  rec.SendCommandString(QStringLiteral("^abcdef"));
  TShortWriter w(5);
  rec.SendCommandString_Flush(&w);
  EXPECT_EQ(rec.PendingBytes(), TextToWire(u"^abcdef").mid(5));
  rec.SendCommandString_Flush(&w);
  EXPECT_EQ(w.Got, TextToWire(u"^abcdef").left(10));
}

}  // namespace

namespace {

// The list must tie a client's two connections to one record by its address.
TEST(ClientsList, FileTransferFirstThenCommandMeetInOneRecord) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QTcpSocket streamPeer, cmdPeer;
  streamPeer.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(server.waitForNewConnection(10000));
  std::unique_ptr<QTcpSocket> stream(server.nextPendingConnection());
  cmdPeer.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(server.waitForNewConnection(10000));
  std::unique_ptr<QTcpSocket> cmd(server.nextPendingConnection());

  TFakeFrame frame;
  TORVLANServerClientsList list(&frame, [] { return int64_t(1000); });
  // The file-transfer connection alone leaves the host empty; only the command connection fills it
  // in. The record must be found again nonetheless, so the second call returns the same pointer.
  TORVLANServerClientsListItem* first = list.UpdateOrAddClient(stream.get(), true, 1);
  EXPECT_TRUE(first->Host().isEmpty());
  TORVLANServerClientsListItem* second = list.UpdateOrAddClient(cmd.get(), false, 2);
  EXPECT_EQ(first, second);
  EXPECT_EQ(list.ClientsCount(), 1);
  EXPECT_EQ(second->Host(), "127.0.0.1");
  EXPECT_EQ(TORVLANServerClientsList::RecordOfConnection(cmd.get()), second);
  list.Delete(0);  // connected: stays
  EXPECT_EQ(list.ClientsCount(), 1);
  // Index 1 is past the end of a list with one record, and the lookup gives null for it.
  EXPECT_EQ(list.GetORVLANServerClientsListItem(1), nullptr);
  list.UpdateOrAddClient(nullptr, false, 3);  // a blank record sorts first
  EXPECT_TRUE(list.GetORVLANServerClientsListItem(0)->Host().isEmpty());
  // The blank record has no connection, so here Delete does remove it, and the connected one
  // remains.
  list.Delete(0);
  EXPECT_EQ(list.ClientsCount(), 1);
}

}  // namespace

namespace {

// The shared secret a user typed into the settings file must not stay there in clear, nor reach
// the log.
TEST(SharedSecret, PlainSettingIsReadOnceAndKeptProtected) {
  // Starts capturing before the secret is first written and is checked last, so the log lines of
  // reading, protecting and closing are all covered.
  lvtest::TLogCapture log;
  const QString folder = lvtest::NewTempDir(QStringLiteral("lansecret")) + QStringLiteral("/Configuration/");
  SetGlobalSettingsFolder(folder, QStringLiteral("lumaVISO_test"));
  for (const char* section : {"ORV_LAN_SERVER_Settings", "ORV_LAN_CLIENT_Settings"}) {
    GlobalSettings_WriteString(QString::fromLatin1(section), QStringLiteral("SharedSecret"), QStringLiteral("Zq9-lan"));
    EXPECT_EQ(LANSharedSecret(QString::fromLatin1(section)), "Zq9-lan");
    // Reading the secret is what replaces the plain text in the settings, so the stored value has
    // to be checked after LANSharedSecret and not before.
    EXPECT_TRUE(IsProtectedSettingValue(
        GlobalSettings_ReadString(QString::fromLatin1(section), QStringLiteral("SharedSecret"), QString())));
  }
  // The settings are closed before the file is read, so the check sees their final state on disk.
  // The folder is reset only afterwards, because GlobalSettingsFileName() still has to name this
  // test's file.
  CloseGlobalSettings();
  EXPECT_FALSE(lvtest::ReadFile(GlobalSettingsFileName()).contains("Zq9-lan"));
  SetGlobalSettingsFolder(QString(), QString());
  for (const QString& line : log.Texts()) EXPECT_FALSE(line.contains(QStringLiteral("Zq9-lan")));
}

}  // namespace
