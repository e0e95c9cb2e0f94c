/*
 * Answers HTTP GET and HEAD requests with JSON descriptions of the remote commands. An accepted
 * socket gets an entry in FConnections, where Read gathers its bytes until AnswerRequest returns a
 * status; Respond then writes one answer and closes. Answer finds the document by walking the tree
 * that Namespace builds, or takes it from HostInfo. The allowed-peers rule is applied on
 * accepting, and again to open sockets when the rule changes.
 */
#include "remote/OSCQueryServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "remote/OSC_Address.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

const QString kLogTag = QStringLiteral("OSC Server");
const QString kRoot = QStringLiteral("lumaviso");
constexpr int kAccessWrite = 2;

QJsonObject Leaf(const QString& FullPath, const QString& Description, const QString& Type) {
  return QJsonObject{{QStringLiteral("FULL_PATH"), FullPath},
                     {QStringLiteral("DESCRIPTION"), Description},
                     {QStringLiteral("ACCESS"), kAccessWrite},
                     {QStringLiteral("TYPE"), Type}};
}

// Puts Node at Parts below Parent, making the containers on the way.
void Insert(QJsonObject& Parent, const QString& ParentPath, const QStringList& Parts, int Index, const QJsonObject& Node) {
  // Qt's JSON objects are values: contents and child are copies, so each must be put back after a
  // change or the new node is lost. Parts a, b below "/lumaviso" make a container "/lumaviso/a"
  // holding the leaf b.
  const QString key = QStringLiteral("CONTENTS");
  QJsonObject contents = Parent.value(key).toObject();
  const QString path = (ParentPath == QStringLiteral("/") ? QString() : ParentPath) + QLatin1Char('/') + Parts[Index];
  if (Index + 1 == Parts.size()) {
    // A node already at this place stays, be it a leaf or a container made on the way to a deeper
    // one.
    if (!contents.contains(Parts[Index])) contents.insert(Parts[Index], Node);
  } else {
    // An existing leaf can become a container too: it keeps its attributes and gains CONTENTS.
    QJsonObject child = contents.value(Parts[Index]).toObject();
    if (child.isEmpty()) child.insert(QStringLiteral("FULL_PATH"), path);
    Insert(child, path, Parts, Index + 1, Node);
    contents.insert(Parts[Index], child);
  }
  Parent.insert(key, contents);
}

QByteArray StatusLine(int Status) {
  switch (Status) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 431: return "431 Request Header Fields Too Large";
    default: return "500 Internal Server Error";
  }
}

QHostAddress PlainAddress(const QHostAddress& A) {
  bool v4 = false;
  const quint32 ip = A.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip) : A;
}

}  // namespace

TOSCQueryServer::TOSCQueryServer(QObject* Owner) : QObject(Owner) {}

TOSCQueryServer::~TOSCQueryServer() { Stop(); }

TQMT_RemoteCommands_Manager* TOSCQueryServer::Manager() const { return FManager ? FManager : RemoteCommandsManager(); }

int64_t TOSCQueryServer::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

void TOSCQueryServer::Log(const QString& Text) {
  const QString line = QStringLiteral("OSCQuery: ") + Text;
  if (OnLogLine) OnLogLine(line);
  else LogEntry(line, true, false, kLogTag);
}

bool TOSCQueryServer::Start(const QString& BindAddress, uint16_t Port, const TAllowedPeers& Peers, QString& Error) {
  // A second Start is a restart: open connections end, and if the new address or port fails, the
  // old listener is gone as well.
  Stop();
  FPeers = Peers;
  QHostAddress bind;
  // Takes a numeric address only; a host name such as "localhost" is refused here.
  if (!bind.setAddress(BindAddress.trimmed())) {
    Error = QStringLiteral("bind address not readable: ") + BindAddress;
    return false;
  }
  FServer = new QTcpServer(this);
  // Limits only the connections Qt holds for pickup; NewConnection counts the accepted ones
  // itself.
  FServer->setMaxPendingConnections(MaxOSCQueryConnections);
  if (!FServer->listen(bind, Port)) {
    Error = QStringLiteral("port ") + QString::number(Port) + QStringLiteral(" on ") + BindAddress +
            QStringLiteral(" not opened: ") + FServer->errorString();
    delete FServer;
    FServer = nullptr;
    return false;
  }
  connect(FServer, &QTcpServer::newConnection, this, &TOSCQueryServer::NewConnection);
  return true;
}

void TOSCQueryServer::Stop() {
  // The order matters: abort emits disconnected at once, and its handler would change FConnections
  // during the loop. So the keys are copied, the hash emptied and the handlers cut first, which
  // leaves the deletion of the sockets to this loop.
  const QList<QTcpSocket*> sockets = FConnections.keys();
  FConnections.clear();
  for (QTcpSocket* s : sockets) {
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
  if (!FServer) return;
  FServer->close();
  delete FServer;
  FServer = nullptr;
}

void TOSCQueryServer::SetAllowedPeers(const TAllowedPeers& Peers) {
  FPeers = Peers;
  // keys() is a copy, needed because each abort runs the disconnected handler, which removes the
  // socket from the hash.
  for (QTcpSocket* s : FConnections.keys())
    if (!Allows(s)) s->abort();
}

bool TOSCQueryServer::Listening() const { return FServer && FServer->isListening(); }

// After a Start with port 0 this tells the port the system chose.
uint16_t TOSCQueryServer::BoundPort() const { return Listening() ? FServer->serverPort() : 0; }

void TOSCQueryServer::SetHostInfo(const QString& Name, uint16_t UDPPort, uint16_t TCPPort) {
  FName = Name;
  FUDPPort = UDPPort;
  FTCPPort = TCPPort;
}

bool TOSCQueryServer::Allows(QTcpSocket* Socket) const { return FPeers.Allows(PlainAddress(Socket->peerAddress())); }

void TOSCQueryServer::NewConnection() {
  // One signal can stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* s = FServer ? FServer->nextPendingConnection() : nullptr) {
    const QString peer = PlainAddress(s->peerAddress()).toString();
    QString refusal;
    if (!Allows(s)) refusal = QStringLiteral("peer not allowed (AllowedPeers)");
    else if (FConnections.size() >= MaxOSCQueryConnections) refusal = QStringLiteral("too many connections");
    if (!refusal.isEmpty()) {
      // No answer at all: a refused peer learns nothing about the show.
      s->abort();
      s->deleteLater();
      const int64_t now = Now();
      // Many peers do not grow the memo without end: a minute old entry tells nothing.
      if (FRefusalLogged.size() > 1024) FRefusalLogged.removeIf([now](auto E) { return now - E.value() >= 60'000; });
      // The time is stored only when a line is logged, so a peer that keeps trying still shows up
      // once a minute: logged at 5000 ms, silent until 64999, logged again at 65000. Both refusal
      // reasons share the entry.
      auto it = FRefusalLogged.find(peer);
      if (it == FRefusalLogged.end() || now - it.value() >= 60'000) {
        FRefusalLogged.insert(peer, now);
        Log(QStringLiteral("refused ") + peer + QStringLiteral(": ") + refusal);
      }
      continue;
    }
    // Read ignores sockets without an entry, so this comes before the handlers. The timer below
    // counts from acceptance, not from the last byte, and has the socket as its context, so it
    // ends with it.
    FConnections.insert(s, TConnection{});
    connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
    // Outside Stop, this is where an accepted socket leaves the hash and is deleted, whether the
    // peer, the timer or Respond ended it.
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
      FConnections.remove(s);
      s->deleteLater();
    });
    // A peer that never ends its request does not hold a connection for ever.
    QTimer::singleShot(OSCQueryIdleTimeoutMS, s, [s] { s->abort(); });
  }
}

void TOSCQueryServer::Read(QTcpSocket* Socket) {
  auto it = FConnections.find(Socket);
  if (it == FConnections.end()) return;
  // One answer per connection: later bytes, such as a second request, are read and dropped.
  if (it->Answered) {
    Socket->readAll();
    return;
  }
  // Reads at most one byte over the limit, which is enough for AnswerRequest to see the excess:
  // with 8000 bytes held, 193 more are taken.
  it->Request += Socket->read(MaxOSCQueryRequestBytes + 1 - it->Request.size());
  QByteArray body;
  bool headOnly = false;
  const int status = AnswerRequest(it->Request, body, headOnly);
  if (status == 0) return;
  // Set before Respond, since closing may run the disconnected handler at once and remove the
  // entry that it points to.
  it->Answered = true;
  Respond(Socket, status, body, headOnly);
}

// Works on bytes alone, without a socket. Only the request line counts; header fields are not
// looked at. "GET /lumaviso HTTP/1.1" has three parts, while a doubled blank gives four and so
// 400.
int TOSCQueryServer::AnswerRequest(const QByteArray& Request, QByteArray& Body, bool& HeadOnly) {
  Body.clear();
  HeadOnly = false;
  // Without the empty line that ends the header the request is incomplete: 0 waits for more, 431
  // gives up once the limit is passed.
  if (!Request.contains("\r\n\r\n")) return Request.size() > MaxOSCQueryRequestBytes ? 431 : 0;
  const QByteArray line = Request.left(int(Request.indexOf("\r\n")));
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/')) return 400;
  HeadOnly = parts[0] == "HEAD";
  if (parts[0] != "GET" && !HeadOnly) return 405;
  return Answer(QString::fromLatin1(parts[1]), Body);
}

// A HEAD answer carries the length the GET body would have, but no body. Unlike abort,
// disconnectFromHost lets the written bytes go out before it closes.
void TOSCQueryServer::Respond(QTcpSocket* Socket, int Status, const QByteArray& Body, bool HeadOnly) {
  QByteArray out = "HTTP/1.1 " + StatusLine(Status) + "\r\n";
  if (!Body.isEmpty()) out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
  if (!HeadOnly) out += Body;
  Socket->write(out);
  Socket->disconnectFromHost();
}

QJsonObject TOSCQueryServer::Namespace() {
  QJsonObject root{{QStringLiteral("FULL_PATH"), QStringLiteral("/")},
                   {QStringLiteral("DESCRIPTION"), FName}};
  const QString base = QLatin1Char('/') + kRoot;
  QJsonObject lumaviso{{QStringLiteral("FULL_PATH"), base},
                       {QStringLiteral("DESCRIPTION"), QStringLiteral("The remote commands")},
                       {QStringLiteral("CONTENTS"), QJsonObject()}};
  // The executor matches addresses without regard to case: the first row of an address wins.
  QSet<QString> taken;
  // Addresses are compared case-folded, but the node keeps the spelling of the row that won. The
  // prefix is cut off and the rest split at "/", so "/lumaviso/a/b" becomes the parts a and b.
  const auto add = [&](const QString& Address, const QJsonObject& Node) {
    if (!Address.startsWith(base + QLatin1Char('/')) || taken.contains(Address.toCaseFolded())) return;
    taken.insert(Address.toCaseFolded());
    Insert(lumaviso, base, Address.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts), 0, Node);
  };
  // These two go in before the table, so a row of the same name cannot take their place.
  add(base + QStringLiteral("/subscribe"),
      Leaf(base + QStringLiteral("/subscribe"),
           QStringLiteral("Sends a state channel's text now and on each change (channel, optional int32 port)"),
           QStringLiteral("s")));
  add(base + QStringLiteral("/unsubscribe"),
      Leaf(base + QStringLiteral("/unsubscribe"), QStringLiteral("Ends a state channel's subscription (channel)"),
           QStringLiteral("s")));
  // Without a manager the tree still has the two subscription nodes.
  if (TQMT_RemoteCommands_Manager* m = Manager()) {
    for (int32_t i = 0; i < m->CommandsCount(); ++i) {
      const TQMT_RemoteCommand_CustomCommand* row = m->Command(i);
      const QString address = OSCAddressOfDotString(row->CommandBaseString());
      if (address.isEmpty()) continue;
      // The row ".GOTO_TIME=" becomes "/lumaviso/GOTO_TIME" with type "s"; a row without a value
      // gets "N".
      add(address, Leaf(address, row->CommandDescr(),
                        OSCRowTakesValue(row->CommandBaseString()) ? QStringLiteral("s") : QStringLiteral("N")));
    }
  }
  // Must come last: root receives a copy of lumaviso, so later additions would not show.
  root.insert(QStringLiteral("CONTENTS"), QJsonObject{{kRoot, lumaviso}});
  return root;
}

QJsonObject TOSCQueryServer::HostInfo() const {
  QJsonObject info{{QStringLiteral("NAME"), FName},
                   {QStringLiteral("EXTENSIONS"),
                    QJsonObject{{QStringLiteral("ACCESS"), true},
                                {QStringLiteral("DESCRIPTION"), true},
                                {QStringLiteral("TYPE"), true},
                                {QStringLiteral("LISTEN"), false}}}};
  // One transport is named, UDP before TCP: with ports 8000 and 8001 set the answer says UDP,
  // 8000. With both 0 the transport keys are left out.
  if (FUDPPort != 0) {
    info.insert(QStringLiteral("OSC_TRANSPORT"), QStringLiteral("UDP"));
    info.insert(QStringLiteral("OSC_PORT"), int(FUDPPort));
  } else if (FTCPPort != 0) {
    info.insert(QStringLiteral("OSC_TRANSPORT"), QStringLiteral("TCP"));
    info.insert(QStringLiteral("OSC_PORT"), int(FTCPPort));
  }
  return info;
}

int TOSCQueryServer::Answer(const QString& Target, QByteArray& Body) {
  Body.clear();
  // The query is split off before percent-decoding, so an encoded "?" (%3F) stays part of the
  // path.
  const int q = int(Target.indexOf(QLatin1Char('?')));
  QString path = QUrl::fromPercentEncoding(Target.left(q < 0 ? Target.size() : q).toLatin1());
  const QString query = q < 0 ? QString() : Target.mid(q + 1);
  if (!path.startsWith(QLatin1Char('/'))) return 400;
  if (query == QStringLiteral("HOST_INFO")) {
    if (path != QStringLiteral("/")) return 404;
    Body = QJsonDocument(HostInfo()).toJson(QJsonDocument::Compact);
    return 200;
  }
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  QJsonObject node = Namespace();
  // Each part steps into CONTENTS, with case respected. "/" has no parts and gives the whole tree;
  // a path going on below a leaf finds no CONTENTS and ends in 404.
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QJsonValue child = node.value(QStringLiteral("CONTENTS")).toObject().value(part);
    if (!child.isObject()) return 404;
    node = child.toObject();
  }
  // One attribute of the node: {"ATTRIBUTE": value}.
  if (!query.isEmpty()) {
    // "/lumaviso/GOTO_TIME?TYPE" gives {"TYPE":"s"}; an attribute the node lacks is a 404.
    if (!node.contains(query)) return 404;
    node = QJsonObject{{query, node.value(query)}};
  }
  Body = QJsonDocument(node).toJson(QJsonDocument::Compact);
  return 200;
}
