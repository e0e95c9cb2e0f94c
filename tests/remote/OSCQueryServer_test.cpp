// The OSCQuery server on loopback, read over HTTP as a controller's browser reads it: the whole
// namespace against the command table, one node, an unknown path, the host info, and a peer the
// rule refuses.

#include "RemoteFixture.h"
#include "remote/OSCQueryServer.h"
#include "remote/OSC_Address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpSocket>

using remotetest::Until;

namespace {

// The defaults are what a failed exchange leaves behind: Status stays 0 without an HTTP/1.1 status
// line, Json stays empty without a JSON object as the body, and Closed stays false when the wait
// ended before the server hung up.
struct THttpAnswer {
  bool Closed = false;
  QByteArray Raw;
  int Status = 0;
  QJsonObject Json;
};

class OSCQuery : public remotetest::RemoteFixture {
 protected:
  void SetUp() override {
    RemoteFixture::SetUp();
    Q.SetManager(M.get());
    // The server reads its time from Now, so a test moves the clock by adding to it and never has
    // to sleep.
    Q.SetClock([this] { return Now; });
    Q.OnLogLine = [this](const QString& Line) { Log << Line; };
  }
  void Start(const QString& Peers) {
    QString error;
    // Port 0 lets the system pick a free port, which BoundPort() then reports to Send. A failed
    // ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(Q.Start(QStringLiteral("127.0.0.1"), 0, TAllowedPeers(Peers), error)) << error.toStdString();
    ASSERT_NE(Q.BoundPort(), 0);
  }
  // One request on a connection of its own; the answer once the server closed it.
  THttpAnswer Get(const QByteArray& Target) { return Send("GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); }
  THttpAnswer Send(const QByteArray& Request) {
    THttpAnswer a;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), Q.BoundPort());
    // UnconnectedState ends the wait as well, so a connection that fails at once does not use up
    // the whole wait. If neither state is reached, the caller gets the default answer.
    if (!Until([&] { return s.state() == QAbstractSocket::ConnectedState || s.state() == QAbstractSocket::UnconnectedState; }))
      return a;
    s.write(Request);
    // The end of the answer is the server closing the connection, not a Content-Length. The
    // condition drains the socket each time it is checked, so Raw grows while waiting.
    a.Closed = Until([&] {
      a.Raw += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState;
    });
    a.Raw += s.readAll();
    const int head = int(a.Raw.indexOf("\r\n\r\n"));
    // "HTTP/1.1 " is 9 characters long, so the three digits start at index 9: "HTTP/1.1 404 ..."
    // gives 404.
    if (a.Raw.startsWith("HTTP/1.1 ")) a.Status = a.Raw.mid(9, 3).toInt();
    // The 4 skips the blank line that ends the headers. A body that is not a JSON object parses to
    // an empty one, so later lookups fail as plain mismatches.
    if (head >= 0) a.Json = QJsonDocument::fromJson(a.Raw.mid(head + 4)).object();
    return a;
  }

  TOSCQueryServer Q;
  QStringList Log;
  int64_t Now = 1'000'000;
};

// A missing key at either step gives an empty object, never an error, so a wrong path shows up in
// the expectations that follow.
QJsonObject Child(const QJsonObject& Node, const QString& Name) {
  return Node.value(QStringLiteral("CONTENTS")).toObject().value(Name).toObject();
}

TEST_F(OSCQuery, TheNamespaceHoldsEveryRowWithItsDescriptionAndType) {
  Start(QStringLiteral("127.0.0.1"));
  const THttpAnswer a = Get("/");
  ASSERT_TRUE(a.Closed);
  ASSERT_EQ(a.Status, 200) << a.Raw.toStdString();
  EXPECT_TRUE(a.Raw.contains("Content-Type: application/json"));
  const QJsonObject root = Child(a.Json, QStringLiteral("lumaviso"));
  EXPECT_EQ(root.value(QStringLiteral("FULL_PATH")).toString(), QStringLiteral("/lumaviso"));
  const QJsonObject nodes = root.value(QStringLiteral("CONTENTS")).toObject();
  // With an empty table the loop below would check nothing and still pass.
  ASSERT_GT(M->CommandsCount(), 0);
  QSet<QString> seen;
  int rows = 0;
  for (int32_t i = 0; i < M->CommandsCount(); ++i) {
    const TQMT_RemoteCommand_CustomCommand* row = M->Command(i);
    const QString address = OSCAddressOfDotString(row->CommandBaseString());
    // The executor takes addresses without regard to case: the first row of one is listed.
    if (address.isEmpty() || seen.contains(address.toCaseFolded())) continue;
    seen.insert(address.toCaseFolded());
    ++rows;
    SCOPED_TRACE(address.toStdString());
    // "/lumaviso/" is 10 characters, so "/lumaviso/REC" is looked up under the key "REC".
    const QJsonObject n = nodes.value(address.mid(10)).toObject();
    EXPECT_EQ(n.value(QStringLiteral("FULL_PATH")).toString(), address);
    EXPECT_EQ(n.value(QStringLiteral("DESCRIPTION")).toString(), row->CommandDescr());
    EXPECT_EQ(n.value(QStringLiteral("ACCESS")).toInt(), 2);
    EXPECT_EQ(n.value(QStringLiteral("TYPE")).toString(),
              OSCRowTakesValue(row->CommandBaseString()) ? QStringLiteral("s") : QStringLiteral("N"));
  }
  // These two nodes are expected beside the command table, and both take a string.
  for (const char* extra : {"subscribe", "unsubscribe"}) {
    const QJsonObject n = nodes.value(QString::fromLatin1(extra)).toObject();
    EXPECT_EQ(n.value(QStringLiteral("FULL_PATH")).toString(), QStringLiteral("/lumaviso/") + QString::fromLatin1(extra));
    EXPECT_EQ(n.value(QStringLiteral("TYPE")).toString(), QStringLiteral("s"));
  }
  // The loop proves that each listed row has its node; the equal count proves there is no further
  // node. The 2 stands for subscribe and unsubscribe.
  EXPECT_EQ(nodes.size(), rows + 2);
  // The recording row the fixture adds has a trigger's type.
  EXPECT_EQ(nodes.value(QStringLiteral("REC")).toObject().value(QStringLiteral("TYPE")).toString(), QStringLiteral("N"));
}

TEST_F(OSCQuery, ANodeItsAttributeAndUnknownPaths) {
  Start(QStringLiteral("127.0.0.1"));
  const THttpAnswer node = Get("/lumaviso/REC");
  ASSERT_EQ(node.Status, 200);
  EXPECT_EQ(node.Json.value(QStringLiteral("FULL_PATH")).toString(), QStringLiteral("/lumaviso/REC"));
  EXPECT_EQ(node.Json.value(QStringLiteral("DESCRIPTION")).toString(), QStringLiteral("Records"));
  const THttpAnswer attribute = Get("/lumaviso/REC?TYPE");
  ASSERT_EQ(attribute.Status, 200);
  // The whole object is compared, so an attribute query has to return that attribute and nothing
  // else of the node.
  EXPECT_EQ(attribute.Json, (QJsonObject{{QStringLiteral("TYPE"), QStringLiteral("N")}}));
  // In turn: an unknown child of a known root, a foreign root, a path below a node without
  // children, and a known node asked for an attribute it does not offer.
  for (const QByteArray target : {QByteArray("/lumaviso/NoSuchCommand"), QByteArray("/other"),
                                  QByteArray("/lumaviso/REC/deeper"), QByteArray("/lumaviso/REC?VALUE")}) {
    SCOPED_TRACE(target.toStdString());
    const THttpAnswer a = Get(target);
    EXPECT_TRUE(a.Closed);
    EXPECT_EQ(a.Status, 404);
  }
}

TEST_F(OSCQuery, RequestsItDoesNotServeAreRefusedWithTheirStatus) {
  Start(QStringLiteral("127.0.0.1"));
  // A method other than GET or HEAD, a target without its leading slash, and a line that is no
  // request. The last request has no closing blank line, and its header value alone is
  // MaxOSCQueryRequestBytes long, so 431 has to come from the size, before the headers are
  // complete.
  const struct {
    QByteArray Request;
    int Status;
  } cases[] = {{"POST /lumaviso/REC HTTP/1.1\r\n\r\n", 405},
               {"GET lumaviso HTTP/1.1\r\n\r\n", 400},
               {"nonsense\r\n\r\n", 400},
               {"GET / HTTP/1.1\r\nX: " + QByteArray(MaxOSCQueryRequestBytes, 'x'), 431}};
  for (const auto& k : cases) {
    // Cut to 40 bytes so that the oversized request does not flood the trace.
    SCOPED_TRACE(k.Request.left(40).toStdString());
    const THttpAnswer a = Send(k.Request);
    EXPECT_TRUE(a.Closed);
    EXPECT_EQ(a.Status, k.Status);
  }
  // HEAD: the headers of the answer, no body.
  const THttpAnswer head = Send("HEAD /lumaviso/REC HTTP/1.1\r\n\r\n");
  EXPECT_EQ(head.Status, 200);
  // A body would follow the blank line, so ending on it shows that none was sent.
  EXPECT_TRUE(head.Raw.endsWith("\r\n\r\n")) << head.Raw.toStdString();
}

TEST_F(OSCQuery, AStartOnATakenPortOrAnUnreadableAddressFailsWithTheReason) {
  Start(QStringLiteral("127.0.0.1"));
  TOSCQueryServer second;
  QString error;
  // Q still holds this port, so the second server cannot bind it, and the reason has to name the
  // port.
  EXPECT_FALSE(second.Start(QStringLiteral("127.0.0.1"), Q.BoundPort(), TAllowedPeers(), error));
  EXPECT_TRUE(error.contains(QString::number(Q.BoundPort()))) << error.toStdString();
  EXPECT_FALSE(second.Listening());
  EXPECT_FALSE(second.Start(QStringLiteral("not an address"), 0, TAllowedPeers(), error));
  EXPECT_TRUE(error.contains(QStringLiteral("not an address"))) << error.toStdString();
  // The first goes on answering.
  EXPECT_EQ(Get("/?HOST_INFO").Status, 200);
}

TEST_F(OSCQuery, HostInfoNamesTheTransportThatIsOn) {
  Start(QStringLiteral("127.0.0.1"));
  const struct {
    uint16_t Udp, Tcp;
    const char* Transport;
    int Port;
  } cases[] = {{9000, 9001, "UDP", 9000}, {0, 9001, "TCP", 9001}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Transport);
    Q.SetHostInfo(QStringLiteral("Show computer"), k.Udp, k.Tcp);
    const THttpAnswer a = Get("/?HOST_INFO");
    ASSERT_EQ(a.Status, 200);
    EXPECT_EQ(a.Json.value(QStringLiteral("NAME")).toString(), QStringLiteral("Show computer"));
    EXPECT_EQ(a.Json.value(QStringLiteral("OSC_TRANSPORT")).toString(), QString::fromLatin1(k.Transport));
    EXPECT_EQ(a.Json.value(QStringLiteral("OSC_PORT")).toInt(), k.Port);
    const QJsonObject x = a.Json.value(QStringLiteral("EXTENSIONS")).toObject();
    // Each default is the opposite of what is expected, so a missing key fails too: LISTEN must be
    // present and false.
    for (const char* on : {"ACCESS", "DESCRIPTION", "TYPE"}) EXPECT_TRUE(x.value(QString::fromLatin1(on)).toBool(false)) << on;
    EXPECT_FALSE(x.value(QStringLiteral("LISTEN")).toBool(true));
  }
}

TEST_F(OSCQuery, ARefusedPeerGetsNoAnswerAndOneLogLineAMinute) {
  Start(QStringLiteral("10.0.0.7"));
  auto refusals = [this] { return Log.filter(QStringLiteral("refused 127.0.0.1")).size(); };
  for (int i = 0; i < 2; ++i) {
    const THttpAnswer a = Get("/");
    EXPECT_TRUE(a.Closed);
    EXPECT_TRUE(a.Raw.isEmpty()) << a.Raw.toStdString();
  }
  // Now has not moved between the two requests, so the second refusal adds no line.
  EXPECT_EQ(refusals(), 1);
  // Exactly 60'000 ms later counts as a new minute, so the next refusal is logged again.
  Now += 60'000;
  EXPECT_TRUE(Get("/").Raw.isEmpty());
  EXPECT_EQ(refusals(), 2);
  // The rule let loose: the same peer is answered.
  Q.SetAllowedPeers(TAllowedPeers(QStringLiteral("127.0.0.1")));
  EXPECT_EQ(Get("/").Status, 200);
}

}  // namespace
