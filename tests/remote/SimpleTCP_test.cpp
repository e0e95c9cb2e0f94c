// The socket component on loopback: connect, refuse, peer close and reconnect, would-block,
// datagram mode, accepting and refusing, port changes, and the peer matcher.

#include "common/LogCapture.h"
#include "remote/AllowedPeers.h"
#include "remote/SimpleTCP.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Spins the event loop until Done or 5 s (a loose bound for a busy sanitizer host).
bool Until(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(5000);
  // The condition is tested before the deadline, so one that already holds returns true without
  // running the loop.
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    // Qt delivers socket signals while the loop runs; a plain sleep here would leave the handlers
    // uncalled.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// A port nobody listens on: bound once and released.
uint16_t ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // Read before close, since a server that no longer listens reports port 0.
  const uint16_t port = probe.serverPort();
  probe.close();
  return port;
}

TEST(SimpleTCPClient, RefusedConnectCountsAsConnectedThenDisconnectsWithTheText) {
  TSimpleTCPClient c;
  QStringList events;
  c.OnDisconnected = [&](QObject*) { events << QStringLiteral("disconnected"); };
  c.OnError = [&](QObject*, TSocketHandle, int32_t code, const QString& m) {
    events << QString::number(code) + QLatin1Char(' ') + m;
  };
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(ClosedPort());
  c.SetConnected(true);
  // Connected turns true as soon as the attempt starts, before its outcome is known. Callers that
  // need a finished connect have to wait for OnConnected.
  EXPECT_TRUE(c.Connected());
  ASSERT_TRUE(Until([&] { return events.size() >= 2; }));
  // The order is part of the check: disconnected first, then the error. The code is the Winsock
  // number 10061, not the platform's own errno, and the text begins with the host as given and the
  // address it led to.
  EXPECT_EQ(events, (QStringList{QStringLiteral("disconnected"),
                                 QStringLiteral("10061 [Host: 127.0.0.1  @IP: 127.0.0.1]: Connection refused")}));
  EXPECT_FALSE(c.Connected());
}

// The owner cleared some handlers by hand before deleting its client and left the others set:
// the disconnect on the way out then called into an owner half gone.
TEST(SimpleTCPClient, ADeletedClientCallsNoneOfItsOwnersHandlers) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  QStringList events;
  // Held by pointer, so the test decides the moment of deletion while events still lives and could
  // record a late call.
  auto c = std::make_unique<TSimpleTCPClient>();
  c->OnConnected = [&](QObject*) { events << QStringLiteral("connected"); };
  c->OnDisconnected = [&](QObject*) { events << QStringLiteral("disconnected"); };
  c->OnRead = [&](QObject*, QBuffer&) { events << QStringLiteral("read"); };
  c->OnDataAvailable = [&](QObject*, int32_t) { events << QStringLiteral("data"); };
  c->OnError = [&](QObject*, TSocketHandle, int32_t, const QString&) { events << QStringLiteral("error"); };
  c->OnWrite = [&](QObject*) { events << QStringLiteral("write"); };
  c->SetHost(QStringLiteral("127.0.0.1"));
  c->SetPort(peer.serverPort());
  c->SetConnected(true);
  // Both ends must be up, otherwise the deletion would have no open connection to take down.
  ASSERT_TRUE(Until([&] { return events.contains(QStringLiteral("connected")) && peer.hasPendingConnections(); }));
  // Connected is already in the list, so the comparison is with this snapshot and not with an
  // empty list.
  const QStringList before = events;
  c.reset();
  EXPECT_EQ(events, before);
}

TEST(SimpleTCPClient, UnresolvableNameIsBadAddress) {
  TSimpleTCPClient c;
  int32_t code = 0;
  c.OnError = [&](QObject*, TSocketHandle, int32_t e, const QString&) { code = e; };
  c.SetHost(QStringLiteral("no-such-host.invalid"));
  c.SetPort(1);
  c.SetConnected(true);
  // There is no wait before this check: a name that cannot be resolved is reported from within
  // SetConnected. The value is 10014, whose text is Bad address.
  EXPECT_EQ(code, WSAEFAULT);
  EXPECT_FALSE(c.Connected());
}

TEST(SimpleTCPClient, NameOfThisComputerConnects) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::AnyIPv4, 0));
  TSimpleTCPClient c;
  bool connected = false;
  c.OnConnected = [&](QObject*) { connected = true; };
  // An error fails the test with its own text, which says more than the timeout that would follow.
  c.OnError = [](QObject*, TSocketHandle, int32_t, const QString& m) { ADD_FAILURE() << m.toStdString(); };
  c.SetHost(QStringLiteral("localhost"));
  c.SetPort(peer.serverPort());
  c.SetConnected(true);
  EXPECT_TRUE(Until([&] { return connected; }));
}

TEST(SimpleTCPClient, WithoutErrorHandlerTheErrorIsLoggedNotThrownThroughTheLoop) {
  lvtest::TLogCapture log;
  TSimpleTCPClient c;
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(ClosedPort());
  c.SetConnected(true);
  EXPECT_TRUE(Until([&] { return !c.Connected(); }));
  // The code can still be read after the disconnect, which gives an owner without an error handler
  // a way to learn the reason.
  EXPECT_EQ(c.LastSocketErrorCode(), 10061);
  EXPECT_TRUE(log.Contains(QStringLiteral("TSimpleTCPClient exception: [Host: 127.0.0.1  @IP: 127.0.0.1]: Connection refused")))
      << log.All().toStdString();
}

TEST(SimpleTCPClient, ReceiveCompletelyEndsAtTheReceiveTimeout) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  TSimpleTCPClient c;
  bool connected = false;
  c.OnConnected = [&](QObject*) { connected = true; };
  c.OnDataAvailable = [](QObject*, int32_t) {};  // reads stay with the test
  c.SetRecvTimeout(200);
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(peer.serverPort());
  c.SetConnected(true);
  ASSERT_TRUE(Until([&] { return connected && peer.hasPendingConnections(); }));
  QTcpSocket* s = peer.nextPendingConnection();
  s->write("ab");
  // Receive blocks below without the event loop running, so the peer's bytes have to be pushed out
  // by hand first.
  s->flush();
  char buffer[10] = {};
  // Asked for all 10 bytes, the call gives back the 2 that came once the 200 ms are over, not an
  // error.
  EXPECT_EQ(c.Receive(buffer, 10, true), 2);  // the peer sends no more: the wait ends
  EXPECT_EQ(QByteArray(buffer, 2), QByteArray("ab"));
}

TEST(SimpleTCPClient, PeerCloseFiresDisconnectedTwiceAndReconnectsAtOnce) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  TSimpleTCPClient c;
  int connects = 0, disconnects = 0;
  c.OnConnected = [&](QObject*) { ++connects; };
  c.OnDisconnected = [&](QObject*) { ++disconnects; };
  // With this set, the close by the peer leads straight to a new attempt. The peer's server keeps
  // listening, so that attempt can succeed.
  c.SetAutoTryReconnect(true);
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(peer.serverPort());
  c.SetConnected(true);
  ASSERT_TRUE(Until([&] { return connects == 1 && peer.hasPendingConnections(); }));
  QTcpSocket* accepted = peer.nextPendingConnection();
  accepted->close();
  // One close by the peer raises OnDisconnected twice; an owner that counts or cleans up in it
  // must cope with the second call.
  ASSERT_TRUE(Until([&] { return disconnects == 2; }));
  EXPECT_TRUE(c.Connected());  // the new connect is already under way
  EXPECT_TRUE(Until([&] { return connects == 2; }));
  // Checked again after the second connect: the reconnect itself adds no further disconnect.
  EXPECT_EQ(disconnects, 2);
}

TEST(SimpleTCPClient, SendIntoAPeerThatStopsReadingWouldBlock) {
  // A raw peer that never reads, so the kernel buffers fill up.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero, so bind picks a free one and getsockname reads it back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  // The test owns the clock, so the blocked period ends when now is moved and not by waiting.
  int64_t now = 5000;
  TSimpleTCPClient c;
  c.SetClock([&] { return now; });
  bool connected = false;
  c.OnConnected = [&](QObject*) { connected = true; };
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(ntohs(a.sin_port));
  c.SetConnected(true);
  ASSERT_TRUE(Until([&] { return connected; }));
  // The kernel completes the connect from the listen queue, so the client could be connected
  // before this accept.
  const int peer = ::accept(listener, nullptr, nullptr);
  const QByteArray chunk(4096, 'x');
  // Starts at a value other than 0, as 0 is the result the loop waits for.
  int32_t sent = 1;
  // Pieces of 4096 bytes are sent until the buffers on both sides are full. Send then returns 0
  // and takes nothing, with the reason in LastSocketErrorCode.
  ASSERT_TRUE(Until([&] {
    sent = c.Send(chunk.constData(), int32_t(chunk.size()));
    return sent == 0;
  }));
  EXPECT_EQ(c.LastSocketErrorCode(), WSAEWOULDBLOCK);
  EXPECT_TRUE(c.SendingBLOCKED());
  // A full buffer is no failure: the connection stays and the sender may try again later.
  EXPECT_TRUE(c.Connected());
  // The peer has still read nothing. The blocked state was set at 5000 and is over at 5100 by time
  // alone, so it says when to try again, not that there is room.
  now += 100;
  EXPECT_FALSE(c.SendingBLOCKED());
  c.SetConnected(false);
  ::close(peer);
  ::close(listener);
}

TEST(SimpleTCPClient, OddBufferSizeStoresTheLowerEvenNumber) {
  // Without a socket these are the stored wishes: 8193 becomes 8192. A started server reports what
  // the system granted instead.
  TSimpleTCPClient c;
  c.SetSendBufferSize(8193);
  c.SetRecvBufferSize(8193);
  EXPECT_EQ(c.SendBufferSize(), 8192);
  EXPECT_EQ(c.RecvBufferSize(), 8192);
}

TEST(SimpleTCPClient, DatagramClientIsConnectedAfterBindingWithoutConnectedEvent) {
  // A datagram client binds the port it sends to, as its peers do.
  QUdpSocket peer;
  // Sharing is needed because the client binds this same port; an exclusive bind would make its
  // start fail.
  ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
  TSimpleTCPClient c;
  bool connectedEvent = false;
  c.OnConnected = [&](QObject*) { connectedEvent = true; };
  c.SetUDPSocket(true);
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(peer.localPort());
  c.SetConnected(true);
  // No wait is needed, as binding finishes inside SetConnected. An owner must not wait for
  // OnConnected in this mode.
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(c.Send("ping", 4), 4);
  ASSERT_TRUE(Until([&] { return peer.hasPendingDatagrams(); }));
  EXPECT_EQ(peer.receiveDatagram().data(), QByteArray("ping"));
  // Gives a queued event the chance to arrive before its absence is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(connectedEvent);
}

TEST(SimpleTCPClient, HostChangeWhileConnectedRaisesUnlessAllowed) {
  QTcpServer peer;
  ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
  TSimpleTCPClient c;
  c.SetHost(QStringLiteral("127.0.0.1"));
  c.SetPort(peer.serverPort());
  // Nothing is awaited: the attempt under way already counts as connected and locks host and port.
  c.SetConnected(true);
  try {
    c.SetHost(QStringLiteral("127.0.0.2"));
    // Reached when SetHost did not raise. EXPECT_THROW would not give access to the message
    // checked below.
    ADD_FAILURE() << "no exception";
  } catch (const ESimpleTCPClientException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Can not change Host while connected"));
  }
  EXPECT_THROW(c.SetPort(1), ESimpleTCPClientException);
  // A client with neither host nor port set raises at the attempt itself.
  TSimpleTCPClient none;
  EXPECT_THROW(none.SetConnected(true), ESimpleTCPClientException);
}

// Starts each test with a stream server listening on loopback and counts its events. The handlers
// are set before SetListen, so nothing from the start is missed. Tests connect to BoundPort, the
// port actually in use.
class SimpleTCPServerTest : public testing::Test {
 protected:
  void SetUp() override {
    S.SetBindAddress(QStringLiteral("127.0.0.1"));
    S.OnError = [this](QObject*, TSocketHandle, int32_t, const QString& m) { Errors << m; };
    S.OnClientConnected = [this](QObject*, TSimpleTCPClient*) { ++Connected; };
    S.OnClientDisconnected = [this](QObject*, TSimpleTCPClient*) { ++Disconnected; };
    S.OnDestroy = [this](QObject*, TSimpleTCPClient*) { ++Destroyed; };
    // Appends, because one text of the peer may arrive in several reads.
    S.OnClientRead = [this](QObject*, TSimpleTCPClient*, QBuffer& b) { Read += b.readAll(); };
    S.SetListen(true);
    // A fatal failure in SetUp keeps the test body from running against a server that does not
    // listen.
    ASSERT_TRUE(S.Listen());
  }
  TSimpleTCPServer S;
  QStringList Errors;
  int Connected = 0, Disconnected = 0, Destroyed = 0;
  QByteArray Read;
};

TEST_F(SimpleTCPServerTest, AcceptsReadsAndFreesAClosedConnection) {
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, S.BoundPort());
  ASSERT_TRUE(Until([&] { return Connected == 1; }));
  ASSERT_EQ(S.FConnections.size(), 1u);
  // A QPointer turns null when its object is deleted, which shows that the server frees the
  // connection and does not merely drop it from the list.
  QPointer<TSimpleTCPClient> c = S.FConnections[0];
  // On an accepted connection Host and Port name the remote end, so the port is the peer's local
  // one.
  EXPECT_EQ(c->Host(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(c->Port(), peer.localPort());
  peer.write(".START\r\n");
  ASSERT_TRUE(Until([&] { return Read == ".START\r\n"; }));
  peer.disconnectFromHost();
  // Both conditions are awaited, as leaving the list and being deleted need not happen in the same
  // step.
  ASSERT_TRUE(Until([&] { return S.FConnections.empty() && !c; }));
  EXPECT_EQ(Disconnected, 1);
  EXPECT_EQ(Destroyed, 2);  // (server, connection), then the connection's own
}

TEST_F(SimpleTCPServerTest, RefusingOnAcceptFreesTheConnectionWithoutConnectedEvent) {
  // The answer is given through the reference. With false the connection is freed and OnDestroy is
  // still called twice, as after an ordinary close, but OnClientConnected is not called.
  S.OnAccept = [](QObject*, TSimpleTCPClient*, bool& accept) { accept = false; };
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, S.BoundPort());
  ASSERT_TRUE(Until([&] { return Destroyed == 2; }));
  EXPECT_EQ(Connected, 0);
  EXPECT_TRUE(S.FConnections.empty());
  // The peer's connect may have succeeded before the refusal, so it learns of it by the connection
  // being closed.
  EXPECT_TRUE(Until([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(SimpleTCPServerTest, HoldingConnectionsRefusesDatagramMode) {
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, S.BoundPort());
  ASSERT_TRUE(Until([&] { return Connected == 1; }));
  // The change is ignored without an exception: the server stays a stream server and goes on
  // listening, so a caller has to read UDPSocket to see the result.
  S.SetUDPSocket(true);
  EXPECT_FALSE(S.UDPSocket());
  EXPECT_TRUE(S.Listen());
}

TEST_F(SimpleTCPServerTest, PortChangeWhileListeningRaisesOrRestarts) {
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, S.BoundPort());
  ASSERT_TRUE(Until([&] { return Connected == 1; }));
  const uint16_t other = ClosedPort();
  try {
    // The connection accepted above is still there; a raised exception must come before anything
    // is changed.
    S.SetPort(other);
    ADD_FAILURE() << "no exception";
  } catch (const ESimpleTCPClientException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Can not change Port while listening"));
  }
  S.SetAllowChangeHostAndPortOnConnection(true);
  // With the permission the server restarts on the new port at once. The price is the open
  // connection: the list is empty and OnClientDisconnected has been called once.
  S.SetPort(other);
  EXPECT_TRUE(S.Listen());
  EXPECT_EQ(S.BoundPort(), other);
  EXPECT_TRUE(S.FConnections.empty());
  EXPECT_EQ(Disconnected, 1);
}

TEST_F(SimpleTCPServerTest, StartedStreamServerReportsGrantedBufferSizes) {
  S.SetListen(false);
  // Set while stopped, so the next start asks the system for the rounded 8192 and stores the size
  // it was given in place of the wish.
  S.SetSendBufferSize(8193);
  S.SetListen(true);
  EXPECT_GE(S.SendBufferSize(), 8192);  // the system may grant more than asked
  EXPECT_NE(S.SendBufferSize(), 8193);
}

TEST_F(SimpleTCPServerTest, DatagramServerReceivesAndBroadcastsToItsTarget) {
  // The server is stopped first, then gets its mode, target and port, and is started again with
  // all of them.
  S.SetListen(false);
  S.SetUDPSocket(true);
  // The broadcast goes to the server's own port: the peer listens there on another loopback address.
  S.SetUDPBroadcastAddress(QStringLiteral("127.0.0.2"));
  QUdpSocket peer;
  // The server holds the same port number on 127.0.0.1. The two addresses differ, so the two binds
  // do not clash.
  ASSERT_TRUE(peer.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  S.SetPort(peer.localPort());
  S.SetListen(true);
  ASSERT_TRUE(S.Listen());
  S.Broadcast("hello", 5);
  ASSERT_TRUE(Until([&] { return peer.hasPendingDatagrams(); }));
  EXPECT_EQ(peer.receiveDatagram().data(), QByteArray("hello"));
  QUdpSocket sender;
  sender.writeDatagram("ping", 4, QHostAddress::LocalHost, S.BoundPort());
  ASSERT_TRUE(Until([&] { return Read == "ping"; }));
  // After a datagram has been received, this holds the address it came from.
  EXPECT_EQ(S.UDPRemoteAddress(), QHostAddress(QHostAddress::LocalHost));
  TSimpleTCPServer defaults;
  EXPECT_EQ(defaults.UDPBroadcastAddress(), QStringLiteral("255.255.255.255"));
}

TEST(SimpleTCPServer, BindFailureIsAddressInUseAndLeavesListenFalse) {
  // Keeps the port taken for the whole test, where ClosedPort would have released it.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  TSimpleTCPServer s;
  QString error;
  s.OnError = [&](QObject*, TSocketHandle, int32_t, const QString& m) { error = m; };
  s.SetBindAddress(QStringLiteral("127.0.0.1"));
  s.SetPort(holder.serverPort());
  s.SetListen(true);
  // A failed start reports through OnError, raises nothing and sets Listen back to false, all
  // before SetListen returns.
  EXPECT_FALSE(s.Listen());
  EXPECT_TRUE(error.endsWith(QStringLiteral("Address already in use"))) << error.toStdString();
}

TEST(SocketErrorText, KnownAndUnknownCodes) {
  // The codes are Winsock numbers with the texts that Linux users know. An unknown number gets a
  // fixed text, never an empty one.
  EXPECT_EQ(SocketErrorText(10061), QStringLiteral("Connection refused"));
  EXPECT_EQ(SocketErrorText(10014), QStringLiteral("Bad address"));
  EXPECT_EQ(SocketErrorText(4242), QStringLiteral("Not a WinSock error ?"));
  // The highest byte comes first: C0 is 192, A8 is 168, then 00 and 01.
  EXPECT_EQ(DottedIPv4(0xC0A80001u), QStringLiteral("192.168.0.1"));
}

// One row of the table below: a comma-separated list of allowed peers, the address that asks, and
// the expected answer.
struct TPeerCase {
  const char* Allowed;
  const char* Peer;
  bool Allows;
};

class AllowedPeers : public testing::TestWithParam<TPeerCase> {};

TEST_P(AllowedPeers, Matches) {
  TAllowedPeers p(QString::fromLatin1(GetParam().Allowed));
  // This computer's one interface network, as the fake list gives it.
  p.SetInterfaceNetworks([] { return QList<TInterfaceNetwork>{{QHostAddress(QStringLiteral("192.168.5.20")), 24}}; });
  // The interface list is replaced before this call, so the result does not depend on the network
  // of the computer running the test.
  EXPECT_EQ(p.Allows(QHostAddress(QString::fromLatin1(GetParam().Peer))), GetParam().Allows);
}

const TPeerCase kPeerCases[] = {
    {"local", "127.0.0.1", true},        {"local", "::1", true},
    {"local", "192.168.5.77", true},     {"local", "192.168.6.1", false},
    {"local", "8.8.8.8", false},         {"127.0.0.1", "127.0.0.2", false},
    {"127.0.0.1", "127.0.0.1", true},    {"10.0.0.0/8, 127.0.0.1", "10.1.2.3", true},
    {"*", "8.8.8.8", true},              {"", "127.0.0.1", false},
    {"bogus, 10.0.0.7", "10.0.0.7", true}, {"local", "::ffff:192.168.5.9", true},
};
INSTANTIATE_TEST_SUITE_P(Cases, AllowedPeers, testing::ValuesIn(kPeerCases));

TEST(ConstantTimeEquals, ComparesWholeTexts) {
  EXPECT_TRUE(ConstantTimeEquals("secret", "secret"));
  EXPECT_FALSE(ConstantTimeEquals("secreT", "secret"));
  // A text that merely begins with the other one is not equal, and an empty text does not match a
  // filled one from either side.
  EXPECT_FALSE(ConstantTimeEquals("secret1", "secret"));
  EXPECT_FALSE(ConstantTimeEquals("", "secret"));
  EXPECT_FALSE(ConstantTimeEquals("x", ""));
}

}  // namespace

#include "remote/RemoteTextChannel.h"

namespace {

TEST(RemoteAnsiText, EveryByteRoundTripsAndTheEuroIsByte80) {
  // Built with its length, so the zero byte at the front does not end the array.
  QByteArray all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = char(i);
  // Each of the 256 bytes needs a character of its own; if two shared one, the way back would lose
  // a byte.
  EXPECT_EQ(RemoteTextToAnsi(RemoteAnsiToText(all)), all);
  // Byte 80 must become U+20AC; a Latin-1 conversion would give U+0080.
  EXPECT_EQ(RemoteAnsiToText(QByteArray("\x80")), QString(QChar(0x20AC)));
  // The other direction can lose text: a character without a byte of its own, here U+4E2D, becomes
  // a question mark.
  EXPECT_EQ(RemoteTextToAnsi(QString(QChar(0x4E2D))), QByteArray("?"));
}

}  // namespace
