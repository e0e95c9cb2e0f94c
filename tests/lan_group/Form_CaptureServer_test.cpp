// The capture window against a scripted server on loopback: it asks for the motion target,
// identifies under its secret, sends one UTF-8 datagram per tracked object, refuses pictures of
// another format, disconnects on a version mismatch, and obeys exit only once identified.

#include "common/EventLoop.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/ProtectedSetting.h"
#include "lan_group/Form_CaptureServer.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Plays the server side of the capture window's protocol: a TCP server on loopback carries
// commands as wire text, and a UDP socket stands for the motion target that receives the records.
// Settings written in SetUp tell the window where to connect, so they must be in place before it
// is created. A test normally runs Start, then Identify, then SendMotionTarget, and after that
// feeds pictures. Answers gather in Received, and waiting goes through lvtest::Until, since window
// and server share the test's thread.
const QString kSection = QStringLiteral("FormCaptureServer");
const QString kSecret = QStringLiteral("stage-secret");
constexpr uint64_t kServerID = 0x1234567890ABCDEFull;

// Counts the orders instead of carrying them out, so a test can see that an exit or power-off got
// through while its own process keeps running.
struct TCountingServices final : ICaptureServerServices {
  int Exits = 0, PowerOffs = 0;
  void ExitProgram() override { ++Exits; }
  void PowerOff() override { ++PowerOffs; }
};

class CaptureWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("capture"));
    SetGlobalSettingsFolder(Root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_test"));
    // Port 0 lets the system pick a free port, which is why the number is read back from the
    // sockets afterwards.
    ASSERT_TRUE(Server.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(Motion.bind(QHostAddress::LocalHost, 0));
    GlobalSettings_WriteString(kSection, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    // The setting holds a base port and the window connects two above it: a server listening on
    // 47003 needs 47001 stored here.
    GlobalSettings_WriteString(kSection, QStringLiteral("Port"), QString::number(Server.serverPort() - 2));
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), true);
    ProtectedSetting_Write(kSection, QStringLiteral("SharedSecret"), kSecret);
  }
  void TearDown() override {
    // The window is destroyed while the settings are still open, and before the members it works
    // with go away.
    W.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // Starts the window and takes its connection; the first request is the motion target's.
  void Start() {
    W = std::make_unique<TFormCaptureServer>(nullptr, &Services);
    ASSERT_TRUE(lvtest::Until([&] { return Server.hasPendingConnections(); }));
    Peer = Server.nextPendingConnection();
    // The match includes the character right after the command name, so a name that has arrived
    // without its ending does not count yet.
    ASSERT_TRUE(WaitForText(u"^RequestMotionCaptureServerConnectionData\uFFFD"));
  }
  void Write(const QString& Text) { Peer->write(lan::TextToWire(Text)); }
  // Decoded text is appended and never removed here, so text received earlier can satisfy the wait
  // at once. Callers that need a fresh answer clear Received first.
  bool WaitForText(QStringView Part) {
    return lvtest::Until([&] {
      Received += Decoder.Decode(Peer->readAll());
      return Received.contains(Part);
    });
  }
  // Runs the identification as the server, under Secret.
  void Identify(const QString& Secret) {
    const QString nonce = lan::NewNonce();
    Received.clear();
    Write(lan::BuildIdentificationRequest(kServerID, nonce));
    ASSERT_TRUE(WaitForText(lan::EndTag()));
    // Cuts the parameters out from behind the command name and then drops the end tag. This relies
    // on the answer being the last text in Received, which the clear before the request provides.
    QString params = Received.mid(Received.indexOf(QString::fromLatin1(lan::kSendIdentification)) +
                                  qsizetype(strlen(lan::kSendIdentification)));
    params.chop(lan::EndTag().size());
    lan::TLANIdentificationAnswer answer;
    ASSERT_TRUE(lan::ParseIdentificationAnswer(params, answer));
    // The server's proof covers the client's nonce and both IDs, so it can only be built after the
    // answer has been parsed.
    Write(lan::BuildAuthentification(lan::IdentificationProof(Secret, lan::TLANProofRole::Server, answer.ClientNonce,
                                                              kServerID, answer.ClientID)));
  }
  void SendMotionTarget() {
    Write(lan::Message(u"^DeliverMotionCaptureServerConnectionData=",
                       QStringLiteral("127.0.0.1;") + QString::number(Motion.localPort())));
    // Delivery is asynchronous, so an empty picture is offered until the window accepts it, which
    // shows that the target is open. The probe uses address 0, so it has to run before a test sets
    // another processing address.
    ASSERT_TRUE(lvtest::Until([&] { return W->ProcessThisPicture(0, lan::TCapturePicture{}, true); }));
  }

  QString Root;
  QTcpServer Server;
  QUdpSocket Motion;
  // The server owns the sockets it hands out; QPointer becomes null if one is deleted.
  QPointer<QTcpSocket> Peer;
  lan::TLANWireDecoder Decoder;
  QString Received;
  TCountingServices Services;
  // Declared after Services, so the window is destroyed before the object it points to.
  std::unique_ptr<TFormCaptureServer> W;
  lvtest::TLogCapture Log;
};

// Draws two 6 by 6 squares in the first byte of four-byte pixels. At Size 256 the left one starts
// at byte (40 * 256 + 30) * 4 = 41080. Size must be at least 186, or the right square, which ends
// at column 185, would run into the next row.
std::vector<uint8_t> TwoBlobs(int Size) {
  std::vector<uint8_t> bits(size_t(Size * Size * 4), 0);
  for (const int x0 : {30, 180})
    for (int y = 40; y < 46; ++y)
      for (int x = x0; x < x0 + 6; ++x) bits[size_t((y * Size + x) * 4)] = 200;
  return bits;
}

TEST_F(CaptureWindow, IdentifiedWindowSendsOneDatagramPerObject) {
  Start();
  Identify(kSecret);
  ASSERT_TRUE(lvtest::Until([&] { return W->Identified(); }));
  SendMotionTarget();

  const std::vector<uint8_t> bits = TwoBlobs(256);
  const lan::TCapturePicture picture{bits.data(), 256, 256, 256 * 4, 4.0f};
  ASSERT_TRUE(W->ProcessThisPicture(0, picture, true));
  EXPECT_FALSE(W->ProcessThisPicture(7, picture, true));  // another object's texture
  QStringList datagrams;
  ASSERT_TRUE(lvtest::Until([&] {
    while (Motion.hasPendingDatagrams()) {
      QByteArray d(int(Motion.pendingDatagramSize()), 0);
      Motion.readDatagram(d.data(), d.size());
      datagrams << QString::fromUtf8(d);
    }
    return datagrams.size() >= 2;
  }));
  // The wait ends at two or more, so this exact count also catches a surplus datagram read in the
  // same pass.
  ASSERT_EQ(datagrams.size(), 2);
  // The fields are ID and live time. The empty probe frames left no object behind, so both squares
  // start at live time 1.
  EXPECT_TRUE(datagrams[0].startsWith(QStringLiteral("^CaptureMotionData=0;1;")));
  EXPECT_TRUE(datagrams[1].startsWith(QStringLiteral("^CaptureMotionData=1;1;")));
  EXPECT_TRUE(datagrams[1].endsWith(lan::EndTag()));
  EXPECT_EQ(W->InfoLines().size(), 2);

  EXPECT_FALSE(W->ProcessThisPicture(0, picture, false));
  EXPECT_EQ(W->InfoLines(), QStringList{lan::InvalidCaptureFormatText()});

  W->IdleAction(nullptr, 1'000'000'000);
  EXPECT_EQ(W->windowTitle(), QStringLiteral("ORV-Capture server (ON)"));
  Write(lan::MessageNoParams(u"^SendExitProgram"));
  ASSERT_TRUE(lvtest::Until([&] { return Services.Exits == 1; }));
}

TEST_F(CaptureWindow, OrdersBeforeIdentificationAreDropped) {
  Start();
  Write(lan::MessageNoParams(u"^SendExitProgram") + lan::MessageNoParams(u"^SendSystemPowerOFF"));
  // Both orders went out in one write with power-off last, so once its log line appears the exit
  // order has been dealt with too.
  ASSERT_TRUE(lvtest::Until([&] { return Log.Contains(QStringLiteral("Dropped power-off")); }));
  EXPECT_EQ(Services.Exits + Services.PowerOffs, 0);
}

TEST_F(CaptureWindow, WrongProofOrVersionDisconnects) {
  for (const bool versionMismatch : {false, true}) {
    Start();
    // 500 is shown as 5.0 in the status text. No identification precedes this message, so the
    // mismatch alone must end the connection.
    if (versionMismatch)
      Write(lan::Message(u"^Authentification:", QStringLiteral("500;x")));
    else
      Identify(QStringLiteral("another-secret"));
    ASSERT_TRUE(lvtest::Until([&] { return !W->Connected(); }));
    EXPECT_FALSE(W->Identified());
    if (versionMismatch) {
      EXPECT_EQ(W->StatusText(), QStringLiteral("Version mismatch [Self: 5.80  Server: 5.0] disconnecting..."));
    }
    W.reset();
    // Clears text and any half-decoded unit of the old connection, so neither reaches the next
    // pass.
    Received.clear();
    Decoder.Reset();
  }
}

// A message cut between two reads (in its name, in its parameters, in its END, inside a code
// unit) is read whole once its rest arrives, and the one behind it too.
TEST_F(CaptureWindow, AMessageSplitAcrossTwoReadsIsReadWhole) {
  const QByteArray request = lan::TextToWire(lan::BuildIdentificationRequest(kServerID, lan::NewNonce()));
  const QByteArray ping = lan::TextToWire(lan::Message(u"^RequestPing=", QStringLiteral("77")));
  // Two bytes make one code unit. Cuts 8 and 9 both leave 4 whole units pending, the latter with
  // half a unit more; the last cut completes the request and leaves 7 / 2 = 3 units of the ping.
  const qsizetype cuts[] = {8, 9, 60, request.size() - 4, request.size() + 7};
  for (const qsizetype cut : cuts) {
    SCOPED_TRACE(cut);
    Start();
    const QByteArray both = request + ping;
    Received.clear();
    Peer->write(both.left(cut));
    Peer->flush();
    const qsizetype units = cut > request.size() ? (cut - request.size()) / 2 : cut / 2;
    // The rest is written only after the window holds exactly the first part, otherwise both parts
    // could arrive in a single read.
    ASSERT_TRUE(lvtest::Until([&] { return W->PendingChars() == units; }));
    Peer->write(both.mid(cut));
    ASSERT_TRUE(WaitForText(QString::fromLatin1(lan::kSendIdentification)));
    // The window sends the ping back with the same text, which proves that the second message was
    // read intact.
    ASSERT_TRUE(WaitForText(lan::Message(u"^RequestPing=", QStringLiteral("77"))));
    EXPECT_EQ(W->PendingChars(), 0);
    EXPECT_FALSE(Log.Contains(QStringLiteral("Received unknown command")));
    W.reset();
    Decoder.Reset();
  }
}

TEST(CaptureWindowPorts, PortBoxGivesTheCapturePort) {
  EXPECT_EQ(TFormCaptureServer::CapturePortFor(QStringLiteral("47001"), 1), 47003);
  // Text that is not a number yields the fallback unchanged, without the offset of two.
  EXPECT_EQ(TFormCaptureServer::CapturePortFor(QStringLiteral("abc"), 47003), 47003);
}

}  // namespace

namespace {

// Returns what has arrived once Count is reached or the wait gives up, so callers check the size
// themselves. A Count of 0 just drains what is pending.
QStringList ReadDatagrams(QUdpSocket& Socket, int Count) {
  QStringList out;
  lvtest::Until([&] {
    while (Socket.hasPendingDatagrams()) {
      QByteArray d(int(Socket.pendingDatagramSize()), 0);
      Socket.readDatagram(d.data(), d.size());
      out << QString::fromUtf8(d);
    }
    return out.size() >= Count;
  });
  return out;
}

// The engine's feed reaches the program's window from the render thread: it wants the window's
// address and level only while a motion target is open, a picture handed from another thread
// becomes the datagrams, and a window that is gone is neither asked nor fed.
TEST_F(CaptureWindow, TheEnginesFeedReachesTheProgramsWindowFromAnotherThread) {
  IVisualCaptureFeed& feed = CaptureServerPictureFeed();
  int32_t address = -1, level = -1;
  EXPECT_FALSE(feed.WantedPicture(address, level));  // no window yet
  // The window comes from the program's own factory here, so the connection steps of Start are
  // repeated by hand.
  W.reset(static_cast<TFormCaptureServer*>(CreateCaptureServerToolWindow(nullptr)));
  ASSERT_TRUE(lvtest::Until([&] { return Server.hasPendingConnections(); }));
  Peer = Server.nextPendingConnection();
  ASSERT_TRUE(WaitForText(u"^RequestMotionCaptureServerConnectionData\uFFFD"));
  EXPECT_FALSE(feed.WantedPicture(address, level));  // connected, no motion target
  Identify(kSecret);
  ASSERT_TRUE(lvtest::Until([&] { return W->Identified(); }));
  SendMotionTarget();
  ReadDatagrams(Motion, 0);  // the empty probe frame sends nothing
  W->SetProcessingAddress(5);
  W->SetProcessingTexLevel(1);
  ASSERT_TRUE(feed.WantedPicture(address, level));
  EXPECT_EQ(address, 5);
  EXPECT_EQ(level, 1);

  TQMT_TextureLevelPicture picture;
  picture.Bits = TwoBlobs(256);
  picture.Width = picture.Height = 256;
  picture.Pitch = 256 * 4;
  picture.Format = 87;
  const int32_t before = W->CapturedFrameNr();
  std::thread render([&] { feed.TakePicture(5, picture, true); });
  // This thread runs no events during the join, so TakePicture has to finish without them; the
  // frame number read next has already gone up.
  render.join();
  EXPECT_EQ(W->CapturedFrameNr(), before + 1);
  const QStringList datagrams = ReadDatagrams(Motion, 2);
  ASSERT_EQ(datagrams.size(), 2);
  EXPECT_TRUE(datagrams[0].startsWith(QStringLiteral("^CaptureMotionData=0;1;")));
  EXPECT_TRUE(datagrams[1].startsWith(QStringLiteral("^CaptureMotionData=1;1;")));

  // Another format: no datagram, the error line instead.
  feed.TakePicture(5, TQMT_TextureLevelPicture{}, false);
  EXPECT_EQ(W->InfoLines(), QStringList{lan::InvalidCaptureFormatText()});

  W.reset();
  EXPECT_FALSE(feed.WantedPicture(address, level));
  feed.TakePicture(5, picture, true);  // nothing to feed: no crash
}

}  // namespace
