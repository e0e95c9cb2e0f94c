/*
 * Runs an HTTP and WebSocket server on a thread of its own, built on Boost.Asio and Beast. An
 * accepted connection first passes the peer filter and becomes an HTTP session that reads a single
 * request; after the origin and password checks it is either answered and closed, or its socket
 * and slot move on to a WebSocket session. Session state has no lock because it is touched on the
 * server thread, so calls from other threads post their work into the io_context. Start creates
 * the state and Stop joins the thread before freeing it; between runs, publishing calls do
 * nothing.
 */
#include "remote/WebRemoteServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/WebRemoteTexts.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QMimeDatabase>
#include <QUrlQuery>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

// Messages, not bytes, that may wait for one WebSocket client, the one being written included.
// With 1024 waiting, the next Send closes the client.
constexpr size_t kMaxQueuedWrites = 1024;

QString Qs(beast::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }

// An IPv4 peer on an IPv6 socket appears with the seven characters "::ffff:" in front; they are
// cut so that the same peer reads alike on both kinds of socket.
QString EndpointText(const tcp::endpoint& e) {
  QString a = QString::fromStdString(e.address().to_string());
  if (a.startsWith(QStringLiteral("::ffff:"))) a = a.mid(7);
  return a + QLatin1Char(':') + QString::number(e.port());
}

// An IPv4 loopback peer on an IPv6 socket arrives as a mapped address, which the IPv6 test does
// not count as loopback, so it is unwrapped first.
bool IsLoopback(const net::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return a.to_v6().to_v4().is_loopback();
  return a.is_loopback();
}

QHostAddress ToQt(const net::ip::address& a) { return QHostAddress(QString::fromStdString(a.to_string())); }

// The headers for the log; cookies and credentials only by name.
QString HeadersForLog(const http::fields& Fields) {
  QString out;
  for (const auto& f : Fields) {
    const QString name = Qs(f.name_string());
    const bool secret = f.name() == http::field::cookie || f.name() == http::field::authorization ||
                        name.compare(QStringLiteral("Proxy-Authorization"), Qt::CaseInsensitive) == 0;
    if (!out.isEmpty()) out += QLatin1Char(' ');
    out += name + QStringLiteral(": ") + (secret ? QStringLiteral("(hidden)") : Qs(f.value()));
  }
  // Line breaks become spaces so that one request's headers stay on one log line.
  out.replace(QLatin1Char('\r'), QLatin1Char(' '));
  out.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return out;
}

}  // namespace

// The Basic header is tried first and its user name ignored. The split is at the first colon, so a
// password may contain more of them: "user:a:b" gives "a:b". Without a usable header the password
// item of the query counts, which is the way open to browser WebSockets. An empty result means
// none was given, and OnRead refuses it when a password is set.
QString WebGivenPassword(const QString& Authorization, const QString& Target) {
  const QString a = Authorization.trimmed();
  if (a.startsWith(QStringLiteral("Basic "), Qt::CaseInsensitive)) {
    const QByteArray decoded = QByteArray::fromBase64(a.mid(6).trimmed().toLatin1());
    const qsizetype colon = decoded.indexOf(':');
    if (colon >= 0) return QString::fromUtf8(decoded.mid(colon + 1));
  }
  const qsizetype q = Target.indexOf(QLatin1Char('?'));
  if (q >= 0) {
    const QUrlQuery query(Target.mid(q + 1));
    if (query.hasQueryItem(QStringLiteral("password")))
      return query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
  }
  return QString();
}

// The state of one run, from Start to Stop. Connections refers to the counter in the owning
// server, so slots still count down correctly while this object is being destroyed.
struct TWebRemoteServer::TImpl {
  struct TWsSession;
  // One per open TCP connection; its end frees the place.
  struct TSlot {
    // Held through a shared_ptr that the HTTP session hands to the WebSocket session on an
    // upgrade, so a connection counts once over both stages.
    explicit TSlot(std::atomic<int>& Count) : FCount(Count) { FCount.fetch_add(1); }
    ~TSlot() { FCount.fetch_sub(1); }
    std::atomic<int>& FCount;
  };

  IWebRemoteEvents* Events;
  TWebServerConfig Config;
  TAllowedPeers Peers;
  std::atomic<int>& Connections;
  // The hint 1 promises that a single thread runs this context. It is declared before Acceptor,
  // which is built on it and must be destroyed before it.
  net::io_context Ioc{1};
  tcp::acceptor Acceptor{Ioc};
  std::thread Thread;
  // Guards PageFile, which SetPageFile writes from a caller's thread while the server thread reads
  // it through Page.
  std::mutex PageLock;
  QString PageFile;
  uint64_t NextId = 1;
  uint16_t BoundPort = 0;  // set before the thread starts
  // Weak on purpose: a session lives through the handlers of its pending reads and writes, so an
  // entry here may already be dead and has to be locked before use.
  std::map<uint64_t, std::weak_ptr<TWsSession>> Sessions;  // server thread only
  QHash<QString, int64_t> RefusalLogged;                   // server thread only

  TImpl(IWebRemoteEvents* E, const TWebServerConfig& C, std::atomic<int>& Count)
      : Events(E), Config(C), Peers(C.AllowedPeers), Connections(Count), PageFile(C.PageFile) {
    if (Config.Interfaces) Peers.SetInterfaceNetworks(Config.Interfaces);
  }

  void Log(const QString& Text) { Events->WebLog(Text); }

  // The stored time is that of the last logged refusal, not of the last refusal, so steady
  // attempts still show up once a minute: refusals at 0, 30000 and 60000 ms log the first and the
  // third. Past 4096 entries the table is emptied to bound its memory, at the price of some
  // repeated lines.
  void LogRefusal(const QString& Peer, const QString& Reason) {
    const int64_t now = GetGlobalMSecClock();
    auto it = RefusalLogged.find(Peer);
    if (it != RefusalLogged.end() && now - it.value() < 60000) return;
    if (RefusalLogged.size() > 4096) RefusalLogged.clear();
    RefusalLogged.insert(Peer, now);
    Log(QStringLiteral("Refused ") + Peer + QStringLiteral(": ") + Reason);
  }

  QString Page() {
    std::lock_guard<std::mutex> l(PageLock);
    return PageFile;
  }

  // The Origin header, when there is one, names this server or an allowed origin.
  bool OriginAllowed(const std::optional<QString>& Origin) {
    // Collected anew for each upgrade, so an interface that came up after Start counts too.
    // BoundPort is used instead of Config.Port because a configured 0 lets the system choose the
    // port.
    const QList<TInterfaceNetwork> networks =
        Config.Interfaces ? Config.Interfaces() : TAllowedPeers::SystemInterfaceNetworks();
    QList<QHostAddress> addresses{QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    for (const TInterfaceNetwork& n : networks) addresses << n.first;
    const QString host = Config.HostName.isEmpty() ? QHostInfo::localHostName() : Config.HostName;
    return WebOriginAllowed(Origin, WebOwnOrigins(addresses, host, BoundPort), Config.AllowedOrigins);
  }

  std::vector<TWebClientInfo> Clients();
  // Call on the server thread, since Clients reads Sessions. The receiver gets a finished copy of
  // the list.
  void ClientsChanged() { Events->WebClientsChanged(Clients()); }
  void Accept();
  void PublishNow(const std::string& Channel, const std::shared_ptr<const std::string>& Text);
  void BroadcastNow(const std::shared_ptr<const std::string>& Text);
};

namespace {

using TImpl = TWebRemoteServer::TImpl;

// One request on one connection. Each asynchronous step captures a shared_ptr to the session, so
// it lives exactly as long as an operation is pending or a handler runs, and its slot is freed
// with it unless an upgrade took the slot over.
struct THttpSession : std::enable_shared_from_this<THttpSession> {
  THttpSession(TImpl& S, tcp::socket&& Socket, std::shared_ptr<TImpl::TSlot> Slot, bool Full, bool Loopback)
      : Server(S), Stream(std::move(Socket)), Slot(std::move(Slot)), Full(Full), Loopback(Loopback) {
    beast::error_code ec;
    Conn = EndpointText(Stream.socket().remote_endpoint(ec));
  }

  void Run() {
    Parser.emplace();
    Parser->header_limit(WebMaxHeaderBytes);
    Parser->body_limit(0);
    // Set once for the whole request, so a client sending its headers byte by byte gains no extra
    // time.
    Stream.expires_after(std::chrono::seconds(WebReadTimeoutSeconds));
    http::async_read(Stream, Buffer, *Parser, [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec);
  void Serve(const http::request<http::empty_body>& Req);
  void Send(http::status Status, const QString& ContentType, const QByteArray& Body, bool Head,
            const std::vector<std::pair<http::field, std::string>>& Extra = {}) {
    SendBody(Status, ContentType, std::string(Body.constData(), size_t(Body.size())), Head, Extra);
  }
  void SendBody(http::status Status, const QString& ContentType, std::string&& Body, bool Head,
            const std::vector<std::pair<http::field, std::string>>& Extra = {}) {
    // Shared with the completion handler because async_write only refers to the response, which
    // has to outlive this function.
    auto res = std::make_shared<http::response<http::string_body>>(Status, 11);
    res->set(http::field::server, "lumaVISO");
    res->keep_alive(false);
    for (const auto& [f, v] : Extra) res->set(f, v);
    if (!ContentType.isEmpty()) res->set(http::field::content_type, ContentType.toStdString());
    // A HEAD answer states the length a GET would have but carries no body: for a 500-byte page,
    // Content-Length is 500 and no content follows.
    if (Head) {
      res->content_length(size_t(Body.size()));
    } else {
      res->body() = std::move(Body);
      res->prepare_payload();
    }
    // Shutting down the send side tells the client that the answer is complete. The socket itself
    // closes when this handler releases the last reference to the session.
    http::async_write(Stream, *res, [self = shared_from_this(), res](beast::error_code, size_t) {
      beast::error_code e;
      self->Stream.socket().shutdown(tcp::socket::shutdown_send, e);
    });
  }

  TImpl& Server;
  beast::tcp_stream Stream;
  beast::flat_buffer Buffer;
  std::optional<http::request_parser<http::empty_body>> Parser;
  std::shared_ptr<TImpl::TSlot> Slot;
  bool Full;
  bool Loopback;
  QString Conn;
};

}  // namespace

// One upgraded client. A read is always pending while it is open, and at most one write, since
// Beast forbids overlapping writes on a stream. Everything here runs on the server thread.
struct TWebRemoteServer::TImpl::TWsSession : std::enable_shared_from_this<TWsSession> {
  TWsSession(TImpl& S, tcp::socket&& Socket, std::shared_ptr<TSlot> Slot, TWebPeer P)
      : Server(S), Ws(std::move(Socket)), Slot(std::move(Slot)), Peer(std::move(P)) {}

  void Run(http::request<http::empty_body> Req) {
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(WebReadTimeoutSeconds);
    // A ping after 10 s of silence, closed 10 s later without an answer.
    t.idle_timeout = std::chrono::seconds(2 * WebReadTimeoutSeconds);
    t.keep_alive_pings = true;
    // The deadline of the HTTP read would otherwise go on running beneath the WebSocket stream,
    // which has timeouts of its own.
    beast::get_lowest_layer(Ws).expires_never();
    Ws.set_option(t);
    Ws.read_message_max(WebMaxMessageBytes);
    Ws.auto_fragment(false);
    Ws.text(true);
    Ws.async_accept(Req, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
  }

  void OnAccept(beast::error_code ec) {
    // A failed handshake was never entered in Sessions, so no list change is reported, and the
    // session ends with this handler.
    if (ec) {
      Server.Log(Peer.Connection + QStringLiteral(" Error(accept): ") + Qs(ec.message()));
      return;
    }
    // Registered before ClientsChanged so that the reported list already contains the new client.
    Server.Sessions[Peer.Id] = weak_from_this();
    Server.Log(Peer.Connection + QStringLiteral(" wsConnect  ") + Peer.Connection);
    Server.ClientsChanged();
    Read();
  }

  void Read() {
    Ws.async_read(Buffer, [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    // Both an orderly close and a broken connection end up here. No new read is started, which
    // lets the session go once a pending write has finished.
    if (ec) {
      Closed(ec);
      return;
    }
    const std::string data = beast::buffers_to_string(Buffer.data());
    // Without this the next message would be appended to the one just handled.
    Buffer.consume(Buffer.size());
    if (!Ws.got_text()) {
      Server.Log(Peer.Connection + QStringLiteral(" Binary=") + QString::number(data.size()) + QStringLiteral("bytes"));
    } else if (RateAllows()) {
      Handle(QString::fromUtf8(data.data(), qsizetype(data.size())));
    }
    // Started only after the message was handled, so one client's messages are worked through in
    // order. If handling closed the socket, this read fails and leads to Closed.
    Read();
  }

  // Counts within windows of one second; the second condition opens a new window if the clock
  // jumps back. Counting goes on past the limit so that the drop is logged just once per window,
  // at limit + 1.
  bool RateAllows() {
    const int64_t now = GetGlobalMSecClock();
    if (now - WindowStart >= 1000 || now < WindowStart) {
      WindowStart = now;
      Count = 0;
    }
    if (++Count <= WebMaxMessagesPerSecond) return true;
    if (Count == WebMaxMessagesPerSecond + 1)
      Server.Log(Peer.Connection + QStringLiteral(" more than ") + QString::number(WebMaxMessagesPerSecond) +
                 QStringLiteral(" messages a second: dropped"));
    return false;
  }

  void Handle(const QString& Text) {
    const TWebMessage m = ParseWebMessage(Text);
    switch (m.Kind) {
      case TWebMessageKind::Text: {
        QString answer;
        // A message without a method is passed on whole, otherwise only its extracted content. The
        // answer goes back to the sender alone, although it travels in a broadcast envelope.
        Server.Events->WebCommand(Peer, m.Method.isEmpty() ? Text : m.Message, Peer.Connection + QStringLiteral(" Message="),
                                  answer);
        if (!answer.isEmpty()) Send(std::make_shared<const std::string>(WebBroadcastText(answer).toStdString()));
        break;
      }
      case TWebMessageKind::Rpc: {
        QString answer;
        const bool handled = Server.Events->WebCommand(
            Peer, m.Message,
            Peer.Connection + QStringLiteral(" RPC: ID=") + m.Id.toVariant().toString() + QStringLiteral(" Method=") +
                m.Method + QStringLiteral(" Params=") + m.Message,
            answer);
        // The caller gets a reply in either case: the answer text if there is one, otherwise
        // whether the command was handled. A handled command without an answer returns true, an
        // unknown one without an answer false.
        const QJsonValue result = answer.isEmpty() ? QJsonValue(handled) : QJsonValue(answer);
        Send(std::make_shared<const std::string>(WebResultText(m.Id, result).toStdString()));
        break;
      }
      case TWebMessageKind::Subscribe: {
        const bool ok = !m.Channel.isEmpty() && Server.Events->WebMaySubscribe(Peer, m.Channel);
        Server.Log(Peer.Connection + QStringLiteral(" BeforeSubscription[") + m.Channel +
                   (ok ? QStringLiteral("] ACCEPTED") : QStringLiteral("] DENIED")));
        if (!ok) {
          Send(std::make_shared<const std::string>(
              WebErrorText(m.Id, -32001, QStringLiteral("subscription denied: ") + m.Channel).toStdString()));
          break;
        }
        // Stored before WebSubscribed is called, so a value published in response to that event
        // already reaches this client.
        Channels.insert(m.Channel.toStdString());
        Server.ClientsChanged();
        Server.Log(Peer.Connection + QStringLiteral(" Subscription: ") + m.Channel);
        Server.Events->WebSubscribed(Peer, m.Channel);
        // A request without an id expects no reply in JSON-RPC; the subscribe call of the served
        // client script sends none.
        if (!m.Id.isUndefined() && !m.Id.isNull())
          Send(std::make_shared<const std::string>(WebResultText(m.Id, QStringLiteral("subscribed")).toStdString()));
        break;
      }
      case TWebMessageKind::Unsubscribe:
        // Leaving a channel that was not subscribed changes nothing and is neither logged nor
        // reported.
        if (Channels.erase(m.Channel.toStdString()) > 0) {
          Server.ClientsChanged();
          Server.Log(Peer.Connection + QStringLiteral(" UnSubscription: ") + m.Channel);
        }
        break;
      case TWebMessageKind::Publish:
        if (m.Channel.isEmpty() || !Server.Events->WebMayPublish(m.Channel)) {
          Send(std::make_shared<const std::string>(
              WebErrorText(m.Id, -32002, QStringLiteral("publish denied: ") + m.Channel).toStdString()));
          break;
        }
        // Goes to each subscriber, the sender included if it subscribed to the channel itself.
        Server.PublishNow(m.Channel.toStdString(),
                          std::make_shared<const std::string>(WebPublishText(m.Channel, m.Message).toStdString()));
        break;
      case TWebMessageKind::Broadcast:
        Server.BroadcastNow(std::make_shared<const std::string>(WebBroadcastText(m.Message).toStdString()));
        break;
    }
  }

  // The front of the queue is the message being written. Only the push that makes the size 1
  // starts a write; with three quick sends the first starts it and the other two are picked up one
  // by one by its completion handler. Once Closing is set, further texts are dropped.
  void Send(std::shared_ptr<const std::string> Text) {
    if (Closing) return;
    if (Queue.size() >= kMaxQueuedWrites) {
      // A client that does not read loses its place rather than the server its memory.
      Server.Log(Peer.Connection + QStringLiteral(" too slow: closed"));
      Close();
      return;
    }
    Queue.push_back(std::move(Text));
    if (Queue.size() == 1) Write();
  }

  void Write() {
    // The buffer only points at the front string, so the entry may be popped no earlier than in
    // the handler.
    Ws.async_write(net::buffer(*Queue.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->Queue.pop_front();
      if (ec) return;
      if (!self->Queue.empty()) self->Write();
    });
  }

  // Closes the TCP socket without a WebSocket closing handshake; the pending read then fails and
  // Closed does the rest. The session must not be erased from Sessions here, because Close can be
  // reached from Send while PublishNow, BroadcastNow or Stop is looping over that map.
  void Close() {
    if (Closing) return;
    Closing = true;
    beast::error_code ec;
    beast::get_lowest_layer(Ws).socket().close(ec);
  }

  // Reached from the failed read, so once per session. The entry is erased before ClientsChanged,
  // so the reported list no longer holds this client. The logged code is 0 if the peer sent no
  // close frame.
  void Closed(beast::error_code ec) {
    Closing = true;
    Server.Sessions.erase(Peer.Id);
    Channels.clear();
    const int code = Ws.reason().code;
    Server.Log(Peer.Connection + QStringLiteral(" wsDisconnect= ") + QString::number(code) + QStringLiteral(" (") +
               Qs(ec.message()) + QLatin1Char(')'));
    Server.ClientsChanged();
  }

  TImpl& Server;
  websocket::stream<beast::tcp_stream> Ws;
  beast::flat_buffer Buffer;
  std::shared_ptr<TSlot> Slot;
  TWebPeer Peer;
  std::set<std::string> Channels;
  std::deque<std::shared_ptr<const std::string>> Queue;
  int64_t WindowStart = 0;
  int Count = 0;
  bool Closing = false;
};

// The checks run in a fixed order: read error, full server, method, origin of an upgrade,
// password. Only a request that passes them all is upgraded or served. A client that leaves
// without sending a request is not logged.
void THttpSession::OnRead(beast::error_code ec) {
  if (ec) {
    if (ec == http::error::header_limit) {
      Send(http::status::request_header_fields_too_large, QStringLiteral("text/plain"), "Request headers too large", false);
    } else if (ec != http::error::end_of_stream && ec != net::error::operation_aborted) {
      Server.Log(Conn + QStringLiteral(" Error(read): ") + Qs(ec.message()));
    }
    return;
  }
  const http::request<http::empty_body>& req = Parser->get();
  // Decided at accept time but answered only now that the request has been read, so the client
  // sees a 503 status and not just a dropped connection.
  if (Full) {
    Server.LogRefusal(Conn, QStringLiteral("too many connections"));
    Send(http::status::service_unavailable, QStringLiteral("text/plain"), "Too many connections", false);
    return;
  }
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    Server.Log(QStringLiteral("OnCommandOther(") + Qs(req.method_string()) + QStringLiteral("): Unknown command..."));
    Send(http::status::method_not_allowed, QStringLiteral("text/plain"), "Method not allowed", false,
         {{http::field::allow, "GET, HEAD"}});
    return;
  }
  // Browsers let a page of any site open a WebSocket and name that site in Origin, so the header
  // is checked for upgrades; ordinary requests skip this step.
  if (websocket::is_upgrade(req)) {
    const auto origin = req.find(http::field::origin);
    const std::optional<QString> given =
        origin == req.end() ? std::nullopt : std::optional<QString>(Qs(origin->value()));
    if (!Server.OriginAllowed(given)) {
      Server.LogRefusal(Conn, QStringLiteral("upgrade from origin [") + given->left(200) +
                                  QStringLiteral("] not allowed (AllowedOrigins)"));
      Send(http::status::forbidden, QStringLiteral("text/plain"), "Origin not allowed", false);
      return;
    }
  }
  const QString target = Qs(req.target());
  bool authorised = false;
  // With no verifier set nobody is asked for a password, and authorised stays false. The peer data
  // handed to the events therefore tells a proven password from an open server.
  if (!Server.Config.PasswordVerifier.isEmpty()) {
    const QString given = WebGivenPassword(Qs(req[http::field::authorization]), target);
    if (given.isEmpty() || !EditPassword_Verify(given, Server.Config.PasswordVerifier)) {
      Server.LogRefusal(Conn, QStringLiteral("no or wrong password"));
      Send(http::status::unauthorized, QStringLiteral("text/plain"), "Password required", req.method() == http::verb::head,
           {{http::field::www_authenticate, "Basic realm=\"lumaVISO web remote\""}});
      return;
    }
    authorised = true;
  }
  if (websocket::is_upgrade(req)) {
    Server.Log(Conn + QStringLiteral(" Handshake: ") + Conn.section(QLatin1Char(':'), 0, 0) + QStringLiteral(" (Headers: ") +
               HeadersForLog(req) + QLatin1Char(')'));
    TWebPeer peer{Server.NextId++, Conn, Loopback, authorised};
    // From here on this session has given away its socket and slot, and the release in the next
    // line moves the request out of the parser, so req must not be used afterwards.
    auto ws = std::make_shared<TImpl::TWsSession>(Server, Stream.release_socket(), std::move(Slot), peer);
    ws->Run(Parser->release());
    return;
  }
  Serve(req);
}

// The query is cut off, then the path is matched in turn against the client script, the page at
// "/" and files under the page's folder. An exception on the way is logged and the connection ends
// without an answer.
void THttpSession::Serve(const http::request<http::empty_body>& Req) {
  const bool head = Req.method() == http::verb::head;
  QString path = Qs(Req.target());
  const qsizetype q = path.indexOf(QLatin1Char('?'));
  if (q >= 0) path.truncate(q);
  try {
    if (!path.startsWith(QLatin1Char('/'))) {
      Server.Log(QStringLiteral("OK: OnCommandGet(") + path + QStringLiteral("): Unknown command..."));
      Send(http::status::bad_request, QStringLiteral("text/plain"), "Bad request", head);
      return;
    }
    // Comes before the page is looked at, so the script is available even when no page is set.
    if (path == QLatin1String(WebClientScriptPath)) {
      Send(http::status::ok, QStringLiteral("text/javascript"), QByteArray(WebClientScript()), head);
      return;
    }
    // Read once, so the whole request works with the same page even if SetPageFile changes it
    // meanwhile.
    const QString page = Server.Page();
    if (path == QStringLiteral("/")) {
      QFile f(page);
      if (page.isEmpty() || !QFileInfo(page).isFile() || !f.open(QIODevice::ReadOnly)) {
        Server.Log(QStringLiteral("ERROR: OnCommandGet(") + path + QStringLiteral(") -> FILE NOT FOUND: [") + page +
                   QLatin1Char(']'));
        Send(http::status::not_found, QStringLiteral("text/plain"),
             (QStringLiteral("ORV-Web Server error: FILE NOT FOUND: [") + page + QLatin1Char(']')).toUtf8(), head);
        return;
      }
      Server.Log(QStringLiteral("OK: OnCommandGet(") + path + QStringLiteral(") -> Serving [text/html]: "));
      Send(http::status::ok, QStringLiteral("text/html"), f.readAll(), head);
      return;
    }
    const QString folder = QFileInfo(page).absolutePath();
    // Without a page there is no folder to serve from, so an empty name leads to the 404 below.
    const QString file = page.isEmpty() ? QString() : ResolveWebFile(folder, path);
    if (file.isEmpty()) {
      Server.Log(QStringLiteral("ERROR: OnCommandGet(") + path + QStringLiteral(") -> FILE NOT FOUND: [") + path +
                 QLatin1Char(']'));
      Send(http::status::not_found, QStringLiteral("text/plain"), "Not found", head);
      return;
    }
    QString type = WebContentTypeOf(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      Server.Log(QStringLiteral("Exception in OnCommandGet.MemoryStream.LoadFromFile(") + file + QStringLiteral("): ") +
                 f.errorString());
      Send(http::status::not_found, QStringLiteral("text/plain"), "Not found", head);
      return;
    }
    if (type.isEmpty()) {
      // Goes by the file name extension alone, without looking into the content; an unknown
      // extension yields application/octet-stream.
      type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
      Server.Log(QStringLiteral("OK (MIME unknown): OnCommandGet(") + path + QStringLiteral(") -> SmartServing [") + type +
                 QStringLiteral("]: ") + file);
    } else {
      Server.Log(QStringLiteral("OK: OnCommandGet(") + path + QStringLiteral(") -> Serving [") + type + QStringLiteral("]: ") +
                 file);
    }
    // Read straight into the body: a page or a video clip is copied once.
    std::string body(size_t(f.size()), '\0');
    // For HEAD the body keeps the file's size unread, since SendBody needs only its length. For
    // GET it shrinks to the bytes really read; a failed read returns -1, which becomes an empty
    // body.
    if (!head) body.resize(size_t(std::max<qint64>(0, f.read(body.data(), qint64(body.size())))));
    SendBody(http::status::ok, type, std::move(body), head);
  } catch (const std::exception& e) {
    Server.Log(QStringLiteral("Exception: OnCommandGet(") + path + QStringLiteral("): ") + QString::fromUtf8(e.what()));
  }
}

// Server thread only. Sessions already closing are left out although their entry remains until
// Closed runs. The order is that of the ids, hence of connecting.
std::vector<TWebClientInfo> TWebRemoteServer::TImpl::Clients() {
  std::vector<TWebClientInfo> out;
  for (const auto& [id, weak] : Sessions) {
    auto s = weak.lock();
    if (!s || s->Closing) continue;
    TWebClientInfo c{id, s->Peer.Connection, {}};
    for (const std::string& ch : s->Channels) c.Channels << QString::fromStdString(ch);
    out.push_back(std::move(c));
  }
  return out;
}

// The text is built once and shared by the queues of all receivers, so a large message is not
// copied for each client.
void TWebRemoteServer::TImpl::PublishNow(const std::string& Channel, const std::shared_ptr<const std::string>& Text) {
  for (const auto& [id, weak] : Sessions)
    if (auto s = weak.lock(); s && s->Channels.count(Channel)) s->Send(Text);
}

void TWebRemoteServer::TImpl::BroadcastNow(const std::shared_ptr<const std::string>& Text) {
  for (const auto& [id, weak] : Sessions)
    if (auto s = weak.lock()) s->Send(Text);
}

void TWebRemoteServer::TImpl::Accept() {
  Acceptor.async_accept(Ioc, [this](beast::error_code ec, tcp::socket socket) {
    // Closing the acceptor in Stop ends the chain here; in the other cases the handler asks for
    // the next connection at its end.
    if (ec == net::error::operation_aborted || !Acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: report, keep listening.
      Log(QStringLiteral("Error(accept): ") + Qs(ec.message()));
    } else {
      beast::error_code e;
      const tcp::endpoint remote = socket.remote_endpoint(e);
      // The peer is already gone; its socket is closed when this handler returns.
      if (e) {
      } else if (!Peers.Allows(ToQt(remote.address()))) {
        LogRefusal(QString::fromStdString(remote.address().to_string()), QStringLiteral("not an allowed peer"));
        socket.close(e);
      } else {
        socket.set_option(tcp::no_delay(true), e);
        // Measured before this connection takes its own slot: with WebMaxConnections open, the
        // next one is marked full. It still holds a slot while its refusal is being sent.
        const bool full = Connections.load() >= WebMaxConnections;
        auto slot = std::make_shared<TSlot>(Connections);
        std::make_shared<THttpSession>(*this, std::move(socket), std::move(slot), full, IsLoopback(remote.address()))->Run();
      }
    }
    Accept();
  });
}

TWebRemoteServer::TWebRemoteServer(IWebRemoteEvents* Events) : FEvents(Events) {}

TWebRemoteServer::~TWebRemoteServer() { Stop(); }

// Ends a previous run first. Opening, binding and listening happen on the calling thread, so a
// failure comes back at once as false with Error filled in, and the server then stays stopped.
bool TWebRemoteServer::Start(const TWebServerConfig& Config, QString& Error) {
  Stop();
  auto impl = std::make_unique<TImpl>(FEvents, Config, FConnections);
  try {
    beast::error_code ec;
    const net::ip::address address = net::ip::make_address(Config.BindAddress.toStdString(), ec);
    if (ec) throw std::runtime_error("bind address [" + Config.BindAddress.toStdString() + "]: " + ec.message());
    const tcp::endpoint endpoint(address, Config.Port);
    impl->Acceptor.open(endpoint.protocol());
    impl->Acceptor.set_option(net::socket_base::reuse_address(true));
    impl->Acceptor.bind(endpoint);
    impl->Acceptor.listen(net::socket_base::max_listen_connections);
    impl->BoundPort = impl->Acceptor.local_endpoint().port();
    FBoundPort = impl->BoundPort;
  } catch (const std::exception& e) {
    Error = QStringLiteral("Could not bind socket. Address and port are already in use or not allowed (") +
            Config.BindAddress + QLatin1Char(':') + QString::number(Config.Port) + QStringLiteral("): ") +
            QString::fromUtf8(e.what());
    return false;
  }
  TImpl* raw = impl.get();
  // Must come before the thread starts: run returns immediately when the context has no work, and
  // the thread would end.
  raw->Accept();
  raw->Thread = std::thread([raw] {
    for (;;) {
      try {
        // An exception from a handler leaves run but does not stop the context, so the loop enters
        // it again and the other connections carry on. A normal return means the context was
        // stopped or ran out of work.
        raw->Ioc.run();
        return;
      } catch (const std::exception& e) {
        raw->Log(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()) + QStringLiteral(" (Connection unknown (nil))"));
      }
    }
  });
  {
    std::lock_guard<std::mutex> l(FLock);
    FImpl = std::move(impl);
  }
  FActive = true;
  return true;
}

// Does nothing when not running. FImpl is taken out under the lock, so later calls find none, but
// the join happens outside it: an event on the server thread may be waiting for FLock in Publish.
// Must not be called from the server thread, which cannot join itself.
void TWebRemoteServer::Stop() {
  std::unique_ptr<TImpl> impl;
  {
    std::lock_guard<std::mutex> l(FLock);
    impl = std::move(FImpl);
  }
  if (!impl) return;
  FActive = false;
  // Posted because Sessions and the sockets belong to the server thread. Stopping the context
  // comes last and leaves the remaining handlers unrun; destroying the context frees them, and
  // with them the sessions they hold.
  net::post(impl->Ioc, [raw = impl.get()] {
    beast::error_code ec;
    raw->Acceptor.close(ec);
    for (const auto& [id, weak] : raw->Sessions)
      if (auto s = weak.lock()) s->Close();
    raw->Sessions.clear();
    raw->Ioc.stop();
  });
  if (impl->Thread.joinable()) impl->Thread.join();
  impl.reset();
  FBoundPort = 0;
  // Sessions cut off by the stop do not report their own end, so the empty list is announced here,
  // on the caller's thread.
  if (FEvents) FEvents->WebClientsChanged({});
}

// May be called from any thread. The envelope is built here and delivery is posted; FLock is held
// until then, so Stop cannot take the state away in between. The raw pointer stays valid in the
// handler because Stop joins the thread before freeing it.
void TWebRemoteServer::Publish(const QString& Channel, const QString& Message) {
  std::lock_guard<std::mutex> l(FLock);
  if (!FImpl) return;
  auto text = std::make_shared<const std::string>(WebPublishText(Channel, Message).toStdString());
  net::post(FImpl->Ioc, [raw = FImpl.get(), ch = Channel.toStdString(), text] { raw->PublishNow(ch, text); });
}

void TWebRemoteServer::Broadcast(const QString& Message) {
  std::lock_guard<std::mutex> l(FLock);
  if (!FImpl) return;
  auto text = std::make_shared<const std::string>(WebBroadcastText(Message).toStdString());
  net::post(FImpl->Ioc, [raw = FImpl.get(), text] { raw->BroadcastNow(text); });
}

// Text goes out exactly as given, without an envelope. The lookup happens on the server thread,
// and an id whose client has left is silently ignored.
void TWebRemoteServer::SendTo(uint64_t Id, const QByteArray& Text) {
  std::lock_guard<std::mutex> l(FLock);
  if (!FImpl) return;
  auto text = std::make_shared<const std::string>(Text.toStdString());
  net::post(FImpl->Ioc, [raw = FImpl.get(), Id, text] {
    auto it = raw->Sessions.find(Id);
    if (it == raw->Sessions.end()) return;
    if (auto s = it->second.lock()) s->Send(text);
  });
}

// Takes effect from the next request. The name lives in the current run only: a later Start begins
// with the page of its Config. FLock is taken before PageLock, and Page takes PageLock alone.
void TWebRemoteServer::SetPageFile(const QString& PageFile) {
  std::lock_guard<std::mutex> l(FLock);
  if (!FImpl) return;
  std::lock_guard<std::mutex> p(FImpl->PageLock);
  FImpl->PageFile = PageFile;
}
