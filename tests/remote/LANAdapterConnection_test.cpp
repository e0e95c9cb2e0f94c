// An adapter's connection against a fake on loopback, time driven by hand: the greeting on
// every connect (a service without it fed dot-commands after a reconnect), pings and their
// answers, time-outs and retries, the adapter's own question, and the peer gate.

#include "LANAdapterFixture.h"

using namespace adaptertest;
using gmmtest::Advance;
using gmmtest::LogContains;

namespace {

TEST_F(LANAdapterTest, ActiveConnectsAndTakesTheGreeting) {
  TQMT_LAN_Adapter_Device& d = Greeted();
  EXPECT_EQ(Fake.Accepted, 1);
  EXPECT_TRUE(d.Active());
  EXPECT_EQ(d.AdapterPort(), QString::number(Fake.Port()));  // "Active" came after the loaded port
}

// Wrong bytes are dropped at once, silence once the greeting's 100 ms have passed.
struct TNoGreeting {
  const char* Name;
  QByteArray Sent;
};
class NoGreeting : public LANAdapterTest, public testing::WithParamInterface<TNoGreeting> {};

TEST_P(NoGreeting, PeerIsDroppedOnEveryConnectAndItsLinesRunNothing) {
  Fake.Greet = !GetParam().Sent.isEmpty();
  Fake.Greeting = GetParam().Sent;
  PointAtFake();
  Make();
  ASSERT_TRUE(Until([&] { return Fake.Accepted == 1; }));
  if (Fake.Connected()) Fake.Send(".REC 1\n");
  Pump();
  Step(150);
  ASSERT_TRUE(Until([&] { return !Device().Connected(); }));
  EXPECT_EQ(HintCount(QStringLiteral("Greeting missing -> Disconnecting (waiting for 10s before reconnecting)...")), 1);
  Step(9000);
  EXPECT_EQ(Fake.Accepted, 1);
  Step(1000);  // the reconnect checks again
  ASSERT_TRUE(Until([&] { return Fake.Accepted == 2; }));
  if (Fake.Connected()) Fake.Send(".REC 2\n");
  Pump();
  Step(150);
  ASSERT_TRUE(Until([&] { return !Device().Connected(); }));
  EXPECT_TRUE(Ran.isEmpty()) << Ran.join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Peers, NoGreeting,
                         testing::Values(TNoGreeting{"Silent", QByteArray()},
                                         TNoGreeting{"OtherService", QByteArrayLiteral("SSH-2.0-OpenSSH_9.2\r\n")}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(LANAdapterTest, GreetingInTwoPiecesWithLinesBehindIsTaken) {
  Fake.Greet = false;
  PointAtFake();
  Make();
  ASSERT_TRUE(Until([&] { return Fake.Connected(); }));
  Fake.Send(QByteArray(LANAdapterGreeting).left(10));
  Pump();
  Fake.Send(QByteArray(LANAdapterGreeting).mid(10) + ".REC after\n");
  ASSERT_TRUE(Until([&] { return Ran.size() == 1; }));
  EXPECT_TRUE(Device().Greeted());
  EXPECT_EQ(Ran.value(0), QStringLiteral(".REC after"));
}

// The adapter answers the question, or echoes it: both count.
class PingAnswer : public LANAdapterTest, public testing::WithParamInterface<const char*> {};

TEST_P(PingAnswer, PingGoesOutEveryTenSecondsAndTheAnswerKeepsTheConnection) {
  Fake.PingAnswer = GetParam();
  TQMT_LAN_Adapter_Device& d = Greeted();
  Idle();
  ASSERT_TRUE(Until([&] { return Fake.Count("ORV_LAN_Adapter:OK?\n") == 1 && d.ConnectionCheckedTime() == 0; }));
  EXPECT_EQ(HintCount(QStringLiteral("Sended Ping OK")), 1);
  Step(5000);
  Step(4999);
  Pump();
  EXPECT_EQ(Fake.Count("ORV_LAN_Adapter:OK?\n"), 1);
  Step(1);
  ASSERT_TRUE(Until([&] { return Fake.Count("ORV_LAN_Adapter:OK?\n") == 2; }));
  EXPECT_TRUE(d.Connected());
  EXPECT_EQ(HintCount(QStringLiteral("Connection timeout -> Disconnecting (waiting for 10s before reconnecting)...")), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, PingAnswer, testing::Values("ORV_LAN_Adapter:OK\n", "ORV_LAN_Adapter:OK?\n"));

TEST_F(LANAdapterTest, UnansweredPingDisconnectsAndReconnectsTenSecondsLater) {
  Fake.AnswerPings = false;
  TQMT_LAN_Adapter_Device& d = Greeted();
  Idle();
  ASSERT_TRUE(Until([&] { return Fake.Count("ORV_LAN_Adapter:OK?\n") == 1; }));
  Step(4999);
  EXPECT_TRUE(d.Connected());
  Step(1);
  EXPECT_FALSE(d.Connected());
  EXPECT_TRUE(d.DisconnectedCausedByTimeout());
  EXPECT_EQ(HintCount(QStringLiteral("Connection timeout -> Disconnecting (waiting for 10s before reconnecting)...")), 1);
  ASSERT_TRUE(Until([&] { return !Fake.Connected(); }));
  Step(9999);
  EXPECT_EQ(HintCount(QStringLiteral("Connecting...")), 0);
  Step(1);
  EXPECT_EQ(HintCount(QStringLiteral("Connecting...")), 1);
  ASSERT_TRUE(Until([&] { return Fake.Accepted == 2 && d.Greeted(); }));
  EXPECT_FALSE(d.DisconnectedCausedByTimeout());  // cleared by the new connection
}

TEST_F(LANAdapterTest, RefusedConnectRetriesAfterTenSeconds) {
  Fake.Close();
  PointAtFake();
  Make();
  ASSERT_TRUE(Until([&] {
    return HintCount(QStringLiteral("Connection ERROR -> Disconnecting (waiting for 10s before reconnecting)...")) == 1;
  }));
  EXPECT_FALSE(Device().Connected());
  Step(9999);
  EXPECT_EQ(HintCount(QStringLiteral("Connecting...")), 0);
  Step(1);
  EXPECT_EQ(HintCount(QStringLiteral("Connecting...")), 1);
  ASSERT_TRUE(Until([&] {
    return HintCount(QStringLiteral("Connection ERROR -> Disconnecting (waiting for 10s before reconnecting)...")) == 2;
  }));
}

TEST_F(LANAdapterTest, ConnectingByHandSwitchesTheAdapterOnWithTheGreetingCheck) {
  PointAtFake(false);
  Make();
  EXPECT_FALSE(Device().Active());
  Device().SetConnected(true);
  EXPECT_TRUE(Device().Active());
  ASSERT_TRUE(Until([&] { return Device().Greeted(); }));
}

TEST_F(LANAdapterTest, AdaptersQuestionIsAnswered) {
  Greeted();
  Fake.Send("Caldrix:OK?\n");
  ASSERT_TRUE(Until([&] { return Fake.Count("Caldrix:OK\n") == 1; }));
  EXPECT_TRUE(Ran.isEmpty());
}

TEST_F(LANAdapterTest, HostOutsideAllowedPeersIsNeverTriedAndLoggedOnceAMinute) {
  GlobalSettings_WriteString(Section(), QStringLiteral("AllowedPeers"), QStringLiteral("10.9.8.7"));
  PointAtFake();
  Make();
  for (int i = 0; i < 3; ++i) Step(10000);
  Pump();
  EXPECT_EQ(Fake.Accepted, 0);
  EXPECT_FALSE(Device().Connected());
  EXPECT_EQ(gmmtest::g_Log->Count(QStringLiteral("is not among the allowed peers"), QStringLiteral("ORV-NET Adapter")), 1);
  Step(30000);
  EXPECT_EQ(gmmtest::g_Log->Count(QStringLiteral("is not among the allowed peers"), QStringLiteral("ORV-NET Adapter")), 2);
  EXPECT_EQ(Fake.Accepted, 0);
  EXPECT_EQ(HintCount(QStringLiteral("Connecting...")), 0);  // nothing is tried, so nothing is said
}

TEST_F(LANAdapterTest, DefaultHostIsAFixedPrivateAddressAndPeersDefaultToLocal) {
  Make();
  EXPECT_EQ(Device().AdapterHostIP(), QString::fromLatin1(LANAdapterDefaultHost));
  EXPECT_TRUE(QHostAddress(Device().AdapterHostIP()).isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16));
  EXPECT_EQ(Device().AdapterPort(), QStringLiteral("5000"));
  EXPECT_EQ(Device().AllowedPeers(), QStringLiteral("local"));
  EXPECT_FALSE(Device().Active());
}

}  // namespace
