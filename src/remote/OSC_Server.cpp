/*
 * Receives OSC packets over UDP and TCP, runs their messages as remote commands and sends replies
 * and channel texts back. Datagram and StreamRead both end in HandlePacket, which checks the
 * limits, runs what is due through Run and queues the rest in FWaiting, from which Step later runs
 * it. Apply has to be called before the transports listen, and Step has to be called repeatedly or
 * waiting bundles never run and datagram subscriptions never end. Subscriptions share one
 * publisher listener, added by Subscribe and removed by Step once the list is empty. A command may
 * close connections or change the settings while it runs, so several loops here work on copies or
 * on entries already taken out.
 */
#include "remote/OSC_Server.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "remote/OSC_Address.h"
#include "remote/OSC_Arguments.h"
#include "remote/OSCQueryServer.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteStatePublisher.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"

#include <QBuffer>

#include <algorithm>
#include <exception>

namespace {

const QString kSection = QStringLiteral("OSC_Server");
const QString kLogTag = QStringLiteral("OSC Server");
const QString kPrefix = QStringLiteral("/lumaviso/");
const QString kReply = QStringLiteral("/lumaviso/reply");
const QString kCommand = QStringLiteral("/lumaviso/command");
const QString kSubscribe = QStringLiteral("/lumaviso/subscribe");
const QString kUnsubscribe = QStringLiteral("/lumaviso/unsubscribe");

// A strict order, as std::upper_bound needs it: seconds decide first and the fraction only breaks
// a tie, so {5, 900} comes before {6, 1}.
bool Earlier(const lo_timetag& A, const lo_timetag& B) { return A.sec != B.sec ? A.sec < B.sec : A.frac < B.frac; }

// True if the address holds any wildcard character of OSC address patterns; Run refuses those,
// since a message is meant to name one row.
bool HasPattern(const QString& Address) {
  for (const QChar c : Address)
    if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'{' || c == u'}') return true;
  return false;
}

// Framing is left out on purpose of the comparison: it tells how to write to a peer, not who it
// is. The connection keeps a TCP peer apart from a datagram peer with the same address and port.
bool SamePeer(const TOSCServer::TPeer& A, const TOSCServer::TPeer& B) {
  return A.Connection == B.Connection && A.Address == B.Address && A.Port == B.Port;
}

// For the log only: the types "sf" become " ,sf", and a message without arguments adds nothing.
QString TypesOf(lo_message M) {
  const char* t = lo_message_get_types(M);
  return t && *t ? QStringLiteral(" ,") + QString::fromLatin1(t) : QString();
}

}  // namespace

TOSCServerSettings TOSCServerSettings::Load() {
  TOSCServerSettings s;
  // A port out of range falls back to the default instead of being clamped: 70000 gives 8000 for
  // UDP. The same holds for -1, so OSCAnyFreePort cannot come in through the settings.
  auto port = [](const char* Key, int Default) {
    const int p = GlobalSettings_ReadInteger(kSection, QString::fromLatin1(Key), Default);
    return p >= 0 && p <= 65535 ? p : Default;
  };
  s.Enabled = GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false);
  s.UDPPort = port("UDPPort", 8000);
  s.TCPPort = port("TCPPort", 8000);
  s.OSCQueryPort = port("OSCQueryPort", 8001);
  s.BindAddress = GlobalSettings_ReadString(kSection, QStringLiteral("BindAddress"), QStringLiteral("0.0.0.0"));
  s.AllowedPeers = GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("local"));
  return s;
}

void TOSCServerSettings::Save() const {
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), Enabled);
  // A negative port such as OSCAnyFreePort is stored as 0, which reads back as a transport that is
  // off.
  GlobalSettings_WriteInteger(kSection, QStringLiteral("UDPPort"), std::max(UDPPort, 0));
  GlobalSettings_WriteInteger(kSection, QStringLiteral("TCPPort"), std::max(TCPPort, 0));
  GlobalSettings_WriteInteger(kSection, QStringLiteral("OSCQueryPort"), std::max(OSCQueryPort, 0));
  GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), BindAddress);
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), AllowedPeers);
}

TOSCServer::TOSCServer(QObject* Owner) {
  FUDP = new TSimpleTCPServer(Owner);
  FUDP->SetUDPSocket(true);
  FUDP->SetRecvBufferSize(MaxOSCPacketBytes * 2);
  // The client argument is not used for datagrams; Datagram asks the socket itself for the sender.
  FUDP->OnClientRead = [this](QObject*, TSimpleTCPClient*, QBuffer& s) { Datagram(s); };
  FUDP->OnError = [this](QObject*, TSocketHandle, int32_t, const QString& m) {
    ServerLog(QStringLiteral("UDP: ") + m);
  };
  FTCP = new TSimpleTCPServer(Owner);
  FTCP->OnAccept = [this](QObject*, TSimpleTCPClient* c, bool& accept) { Accept(c, accept); };
  FTCP->OnClientRead = [this](QObject*, TSimpleTCPClient* c, QBuffer& s) { StreamRead(c, s); };
  FTCP->OnClientConnected = [this](QObject*, TSimpleTCPClient* c) {
    LogLine(RemoteLogTime() + QStringLiteral("  Connected: ") + c->Host() + QStringLiteral("(@") +
            QString::number(c->Port()) + QLatin1Char(')'));
  };
  FTCP->OnClientDisconnected = [this](QObject*, TSimpleTCPClient* c) {
    LogLine(RemoteLogTime() + QStringLiteral("  Disconnected: ") + c->Host() + QStringLiteral("(@") +
            QString::number(c->Port()) + QLatin1Char(')'));
  };
  // Forgets everything keyed by this client before its pointer goes stale. The subscriptions must
  // go while their QPointer still holds the client: once it reads null, an entry counts as a
  // datagram peer.
  FTCP->OnDestroy = [this](QObject* Sender, TSimpleTCPClient* c) {
    if (Sender != FTCP) return;
    FStreams.remove(c);
    std::erase_if(FSubscriptions, [c](const TSubscription& s) { return s.To.Connection == c; });
  };
  FTCP->OnError = [this](QObject*, TSocketHandle, int32_t, const QString& m) {
    ServerLog(QStringLiteral("TCP: ") + m);
  };
}

// The query server goes first, then the listener, whose callback captures this object and must not
// outlive it.
TOSCServer::~TOSCServer() {
  FQuery.reset();
  if (FListener) Publisher().RemoveListener(FListener);
  for (TSimpleTCPServer* s : {FUDP, FTCP}) {
    // Cleared before the stop, so that closing the sockets calls none of these handlers on an
    // object being destroyed.
    s->OnClientDisconnected = nullptr;
    s->OnDestroy = nullptr;
    s->OnError = nullptr;
    StopTransport(s);
    delete s;
  }
}

void TOSCServer::SetPublisher(TRemoteStatePublisher* StatePublisher) {
  // The listener has to be removed while Publisher() still returns the old publisher, so this
  // comes before FPublisher changes.
  if (FListener) Publisher().RemoveListener(FListener);
  FListener = 0;
  // Subscriptions do not move to the new publisher. Peers have to subscribe again, and the first
  // to do so registers the listener there.
  FSubscriptions.clear();
  FPublisher = StatePublisher;
}

void TOSCServer::SetInterfaceNetworks(TInterfaceNetworksSource Source) {
  // Kept as well as passed on, because Apply builds a new FAllowedPeers each time and has to hand
  // the source to it again.
  FInterfaces = std::move(Source);
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
}

TQMT_RemoteCommands_Manager* TOSCServer::Manager() const { return FManager ? FManager : RemoteCommandsManager(); }
TRemoteStatePublisher& TOSCServer::Publisher() const { return FPublisher ? *FPublisher : RemoteStatePublisher(); }
int64_t TOSCServer::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

lo_timetag TOSCServer::WallNow() const {
  if (FWallClock) return FWallClock();
  lo_timetag t;
  lo_timetag_now(&t);
  return t;
}

QString TOSCServer::PeerText(const TPeer& Peer) const {
  return Peer.Address.toString() + QStringLiteral("(@") + QString::number(Peer.Port) +
         (Peer.Connection ? QStringLiteral(", TCP)") : QStringLiteral(", UDP)"));
}

// Writes to the program's log and to the window's log; LogLine alone reaches only the window.
void TOSCServer::ServerLog(const QString& Text) {
  LogEntry(Text.left(MaxLogLineLength), true, false, kLogTag);
  LogLine(RemoteLogTime() + QStringLiteral("  Message: ") + Text);
}

void TOSCServer::LogLine(const QString& Text) {
  if (OnLogLine) OnLogLine(Text.left(MaxLogLineLength));
}

// Logs a refusal unless the same address and kind was logged within the last minute. The port is
// not part of the key, so a host sending from changing ports shares one entry. Logged at 10000 ms,
// the next line can come at 70000 ms; silent refusals in between do not extend the wait.
void TOSCServer::LogRefusal(const TPeer& Peer, const QString& Kind, const QString& Reason) {
  const int64_t now = Now();
  const QString key = Peer.Address.toString() + QLatin1Char('|') + Kind;
  auto it = FRefusalLogged.find(key);
  // The last test lets a line through when the clock has gone back, which would otherwise silence
  // the key until the clock caught up.
  if (it != FRefusalLogged.end() && now - it.value() < 60000 && now >= it.value()) return;
  // Keeps the table bounded; the cost is that some refusals are logged again before their minute
  // is over.
  if (FRefusalLogged.size() > 4096) FRefusalLogged.clear();
  FRefusalLogged.insert(key, now);
  ServerLog(QStringLiteral("Refused ") + Peer.Address.toString() + QStringLiteral(": ") + Reason);
}

// Counts messages per address, over all its ports and connections, in windows of one second. A
// window starts with the first packet after the previous one has run out, or when the clock has
// gone back.
bool TOSCServer::RateAllows(const TPeer& Peer, int32_t Messages) {
  const int64_t now = Now();
  // Done before the reference below is taken, since clearing the hash would leave it dangling.
  if (FPeerRates.size() > 4096) FPeerRates.clear();
  TPeerRate& r = FPeerRates[Peer.Address.toString()];
  if (now - r.WindowStart >= 1000 || now < r.WindowStart) {
    r.WindowStart = now;
    r.Count = 0;
  }
  // A packet is let through whole or not at all. With 150 messages counted, a packet of 60 would
  // make 210, so it is refused and the count is set to 200, which also refuses further messages
  // until the window ends.
  if (r.Count + Messages > MaxOSCPeerMessagesPerSecond) {
    r.Count = MaxOSCPeerMessagesPerSecond;
    return false;
  }
  r.Count += Messages;
  return true;
}

// ---- transports ----

bool TOSCServer::StartTransport(TSimpleTCPServer* Server, int Port, const QString& Name) {
  try {
    Server->SetBindAddress(FSettings.BindAddress);
    // Port 0 lets the system choose, which is why the log line below prints BoundPort and not the
    // port asked for.
    Server->SetPort(uint16_t(Port == OSCAnyFreePort ? 0 : Port));
    Server->SetListen(true);
  } catch (const std::exception& e) {
    ServerLog(Name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  // Listen() decides the result, so a failed start is logged and returned as false, never thrown
  // to the caller.
  if (Server->Listen())
    ServerLog(Name + QStringLiteral(" on ") + FSettings.BindAddress + QLatin1Char(':') +
              QString::number(Server->BoundPort()));
  return Server->Listen();
}

// Exceptions end here, as the destructor calls this too and none may leave it.
void TOSCServer::StopTransport(TSimpleTCPServer* Server) {
  try {
    if (Server->Listen()) Server->SetListen(false);
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
}

bool TOSCServer::UDPListening() const { return FUDP->Listen(); }
bool TOSCServer::TCPListening() const { return FTCP->Listen(); }
uint16_t TOSCServer::UDPBoundPort() const { return FUDP->Listen() ? FUDP->BoundPort() : 0; }
uint16_t TOSCServer::TCPBoundPort() const { return FTCP->Listen() ? FTCP->BoundPort() : 0; }
int TOSCServer::TCPConnections() const { return int(FTCP->FConnections.size()); }

void TOSCServer::Apply(const TOSCServerSettings& Settings) {
  // Copied before FSettings changes: the rebind test and FollowOSCQuery both compare old with new.
  const TOSCServerSettings old = FSettings;
  const bool wasOn = FUDP->Listen() || FTCP->Listen();
  FSettings = Settings;
  // The new rule is in place before a socket is started below, so no packet on a new socket is
  // judged by the old one.
  FAllowedPeers = TAllowedPeers(Settings.AllowedPeers);
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
  for (const QString& bad : FAllowedPeers.Rejected())
    ServerLog(QStringLiteral("AllowedPeers: ignored entry [") + bad + QLatin1Char(']'));
  const bool rebind = old.BindAddress != Settings.BindAddress;
  // Stops a transport that is no longer wanted or whose port or bind address changed, then starts
  // it if it is wanted and not listening. Unchanged settings therefore leave a running socket and
  // its connections alone, but retry a start that failed before.
  auto follow = [&](TSimpleTCPServer* Server, int Port, int OldPort, const QString& Name) {
    const bool want = Settings.Enabled && Port != 0;
    if (Server->Listen() && (!want || rebind || Port != OldPort)) StopTransport(Server);
    if (want && !Server->Listen()) StartTransport(Server, Port, Name);
  };
  follow(FUDP, Settings.UDPPort, old.UDPPort, QStringLiteral("UDP"));
  follow(FTCP, Settings.TCPPort, old.TCPPort, QStringLiteral("TCP"));
  if (!Settings.Enabled) {
    DropWaiting([](const TWaiting&) { return true; }, QStringLiteral("OSC is turned off"));
    FSubscriptions.clear();
    if (wasOn) ServerLog(QStringLiteral("Stopped"));
  } else {
    DropRefusedPeers();
  }
  // Has to come last, because the query server is told the ports the transports are really bound
  // to.
  FollowOSCQuery(old);
}

void TOSCServer::DropWaiting(const std::function<bool(const TWaiting&)>& Which, const QString& Why) {
  int dropped = 0;
  // Erasing keeps the order of the remaining entries, so FWaiting stays sorted by due time.
  std::erase_if(FWaiting, [&](const TWaiting& w) {
    const bool drop = Which(w);
    dropped += drop;
    return drop;
  });
  if (dropped > 0) ServerLog(QStringLiteral("Dropped %1 waiting bundle(s): ").arg(dropped) + Why);
}

void TOSCServer::DropRefusedPeers() {
  DropWaiting([this](const TWaiting& w) { return !FAllowedPeers.Allows(w.Peer.Address); },
              QStringLiteral("their sender is no longer an allowed peer"));
  std::erase_if(FSubscriptions, [this](const TSubscription& s) { return !FAllowedPeers.Allows(s.To.Address); });
  // A copy is walked, because CloseConnection can change FConnections during the loop.
  const std::vector<TSimpleTCPClient*> connections = FTCP->FConnections;
  for (TSimpleTCPClient* c : connections)
    if (!FAllowedPeers.Allows(QHostAddress(c->Host()))) {
      ServerLog(QStringLiteral("Closed ") + c->Host() + QStringLiteral(": no longer an allowed peer"));
      FTCP->CloseConnection(c);
    }
}

void TOSCServer::Accept(TSimpleTCPClient* Client, bool& Accept) {
  // Built only for the check and the log, so it carries no connection. Accept is only ever set to
  // false here; otherwise the caller's value stands.
  TPeer peer{QHostAddress(Client->Host()), Client->Port(), nullptr, TOSCFraming::Unknown};
  if (!FAllowedPeers.Allows(peer.Address)) {
    Accept = false;
    LogRefusal(peer, QStringLiteral("peer"), QStringLiteral("not an allowed peer"));
  } else if (int(FTCP->FConnections.size()) >= MaxOSCConnections) {
    Accept = false;
    LogRefusal(peer, QStringLiteral("connections"), QStringLiteral("more than %1 connections").arg(MaxOSCConnections));
  }
}

void TOSCServer::Datagram(QBuffer& Stream) {
  TPeer peer{FUDP->UDPRemoteAddress(), FUDP->UDPRemotePort(), nullptr, TOSCFraming::Unknown};
  // The sender is checked before the packet is read, so a peer that is not allowed never reaches
  // the parser.
  if (!FAllowedPeers.Allows(peer.Address)) {
    LogRefusal(peer, QStringLiteral("peer"), QStringLiteral("not an allowed peer"));
    return;
  }
  HandlePacket(Stream.buffer(), peer);
}

void TOSCServer::StreamRead(TSimpleTCPClient* Client, QBuffer& Stream) {
  // Each connection has its own reader, created on its first data and removed by OnDestroy. The
  // reference must not be used once packets are being handled, as a command may close the
  // connection and remove the reader.
  TOSCStreamReader& reader = FStreams[Client];
  std::vector<QByteArray> packets;
  QStringList dropped;
  reader.Feed(Stream.buffer(), packets, dropped);
  // The framing is asked for after Feed, so that replies use what the reader knows once it has
  // seen this data.
  const TPeer peer{QHostAddress(Client->Host()), Client->Port(), Client, reader.Framing()};
  for (const QString& d : dropped) LogRefusal(peer, QStringLiteral("size"), d);
  for (const QByteArray& p : packets) {
    if (!FStreams.contains(Client)) return;  // a command closed the connection
    HandlePacket(p, peer);
  }
}

// ---- packets ----

void TOSCServer::HandlePacket(const QByteArray& Packet, const TPeer& Peer) {
  if (Packet.size() > MaxOSCPacketBytes) {
    LogRefusal(Peer, QStringLiteral("size"), QStringLiteral("a packet of %1 bytes").arg(Packet.size()));
    return;
  }
  std::vector<TOSCTimedMessage> messages;
  QString error;
  if (!ReadOSCPacket(Packet.constData(), size_t(Packet.size()), messages, error)) {
    LogRefusal(Peer, QStringLiteral("malformed"), QStringLiteral("malformed packet (") + error + QLatin1Char(')'));
    return;
  }
  // The whole packet is charged on arrival, including messages that wait for a later time; Step
  // does not count them again.
  if (!RateAllows(Peer, int32_t(messages.size()))) {
    LogRefusal(Peer, QStringLiteral("rate"),
               QStringLiteral("more than %1 messages a second").arg(MaxOSCPeerMessagesPerSecond));
    return;
  }
  // Messages due now run in order; later ones wait, grouped by their bundle's time tag. The
  // limits are checked before anything runs, so a refused packet runs nothing.
  const lo_timetag now = WallNow();
  // A time tag in the past is not later: one due two seconds ago gives a difference of -2 and runs
  // at once.
  auto isLater = [&now](const TOSCTimedMessage& m) {
    return !OSCTimeTagIsImmediate(m.Due) && lo_timetag_diff(m.Due, now) > 0;
  };
  int groups = 0;
  const lo_timetag* last = nullptr;
  for (const TOSCTimedMessage& m : messages) {
    if (!isLater(m)) continue;
    if (lo_timetag_diff(m.Due, now) > MaxOSCBundleAheadSeconds) {
      LogRefusal(Peer, QStringLiteral("bundle"), QStringLiteral("a bundle due more than 24 h ahead"));
      return;
    }
    // Counts runs of equal tags just as the second loop groups them: later tags A, A, B, A make
    // three groups. Messages due now are skipped and do not break a run.
    if (!last || last->sec != m.Due.sec || last->frac != m.Due.frac) ++groups;
    last = &m.Due;
  }
  // A packet with nothing to wait for passes even when the queue is full.
  if (groups > 0 && int(FWaiting.size()) + groups > MaxOSCWaitingBundles) {
    LogRefusal(Peer, QStringLiteral("bundle"),
               QStringLiteral("more than %1 bundles waiting").arg(MaxOSCWaitingBundles));
    return;
  }
  // Collected apart and put into FWaiting only after the due messages have run, as a command can
  // change that queue.
  std::vector<TWaiting> later;
  for (TOSCTimedMessage& m : messages) {
    if (!isLater(m)) {
      Run(m, Peer);
      continue;
    }
    if (later.empty() || later.back().Due.sec != m.Due.sec || later.back().Due.frac != m.Due.frac) {
      TWaiting w;
      w.Due = m.Due;
      w.Peer = Peer;
      later.push_back(std::move(w));
    }
    later.back().Messages.push_back(std::move(m));
  }
  for (TWaiting& w : later) {
    // The upper bound puts an entry behind those with the same tag, so equal times keep their
    // order of arrival. In a queue due at 10, 20, 20, a new 15 goes second and a new 20 last.
    const auto at = std::upper_bound(FWaiting.begin(), FWaiting.end(), w.Due,
                                     [](const lo_timetag& due, const TWaiting& x) { return Earlier(due, x.Due); });
    FWaiting.insert(at, std::move(w));
  }
}

void TOSCServer::Step() {
  if (!FWaiting.empty()) {
    const lo_timetag now = WallNow();
    std::vector<TWaiting> due;
    // The queue is sorted, so the first entry not yet due ends the search.
    while (!FWaiting.empty() && lo_timetag_diff(FWaiting.front().Due, now) <= 0) {
      due.push_back(std::move(FWaiting.front()));
      FWaiting.erase(FWaiting.begin());
    }
    // The due entries were moved out first, because a command may call Apply and so erase from
    // FWaiting while this loop runs.
    for (const TWaiting& w : due)
      for (const TOSCTimedMessage& m : w.Messages) Run(m, w.Peer);
  }
  if (!FSubscriptions.empty()) {
    const int64_t now = Now();
    // Only datagram subscriptions age, as nothing else tells that their receiver has gone; TCP
    // ones end with the connection. One renewed exactly 60000 ms ago is still kept.
    std::erase_if(FSubscriptions, [now](const TSubscription& s) {
      return !s.To.Connection && now - s.Renewed > OSCSubscriptionLifeMS;
    });
  }
  // The listener is dropped here however the last subscription ended; the next Subscribe adds it
  // again.
  if (FSubscriptions.empty() && FListener) {
    Publisher().RemoveListener(FListener);
    FListener = 0;
  }
}

TQMT_RemoteCommand_CustomCommand* TOSCServer::RowOfAddress(const QString& Address) {
  TQMT_RemoteCommands_Manager* m = Manager();
  if (!m) return nullptr;
  // The index is rebuilt when the manager or its row count changes. That is enough only while rows
  // are never removed or replaced, since the index holds bare row pointers.
  if (m != FRowsManager || m->CommandsCount() != FRowsCount) {
    FRows.clear();
    FRowsManager = m;
    FRowsCount = m->CommandsCount();
    for (int32_t i = 0; i < FRowsCount; ++i) {
      TQMT_RemoteCommand_CustomCommand* row = m->Command(i);
      const QString a = OSCAddressOfDotString(row->CommandBaseString());
      // Rows without an OSC address are left out, and where two rows share an address, the first
      // in the table wins.
      if (!a.isEmpty() && !FRows.contains(a.toCaseFolded())) FRows.insert(a.toCaseFolded(), row);
    }
  }
  return FRows.value(Address.toCaseFolded(), nullptr);
}

void TOSCServer::Run(const TOSCTimedMessage& Message, const TPeer& Peer) {
  const QString address = QString::fromUtf8(Message.Address);
  if (HasPattern(address)) {
    LogRefusal(Peer, QStringLiteral("pattern"), QStringLiteral("address pattern [") + address +
                                                    QStringLiteral("] (one message runs one command)"));
    return;
  }
  if (address == kSubscribe || address == kUnsubscribe) {
    Subscribe(Message, Peer, address, address == kSubscribe);
    return;
  }
  RunCommandMessage(Message, Peer, address);
}

// Takes the command text either ready-made from the string sent to the command address, or builds
// it from the row the address names and the arguments. Refused arguments are logged without a
// reply, whereas an unknown address is answered with "unknown".
void TOSCServer::RunCommandMessage(const TOSCTimedMessage& Message, const TPeer& Peer, const QString& Address) {
  TQMT_RemoteCommands_Manager* manager = Manager();
  if (!manager) return;
  QString text;
  bool onlyOne = true;
  if (Address.compare(kCommand, Qt::CaseInsensitive) == 0) {
    const char* types = lo_message_get_types(Message.Get());
    // Requiring exactly one string makes the access to argv[0] below valid.
    if (!types || QByteArray(types) != "s") {
      LogRefusal(Peer, QStringLiteral("arguments"), Address + QStringLiteral(" takes one string"));
      return;
    }
    text = QString::fromUtf8(OSCArgText(lo_message_get_argv(Message.Get())[0]));
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
      LogRefusal(Peer, QStringLiteral("arguments"), Address + QStringLiteral(": a string holds a line break"));
      return;
    }
    onlyOne = false;
  } else {
    TQMT_RemoteCommand_CustomCommand* row = Address.startsWith(kPrefix) ? RowOfAddress(Address) : nullptr;
    if (!row) {
      LogLine(RemoteLogTime() + QStringLiteral(" In  ") + PeerText(Peer) + QStringLiteral(": ") + Address +
              QStringLiteral(" (unknown address)"));
      Reply(Peer, Address, false);
      return;
    }
    const QString dot = row->CommandBaseString();
    const TOSCValue value = OSCArgumentsToValue(Message.Get(), OSCRowTakesValue(dot), OSCTimeFieldOfRow(dot));
    if (value.Kind == TOSCValueKind::Refused) {
      LogRefusal(Peer, QStringLiteral("arguments"), Address + QStringLiteral(": ") + value.Error);
      return;
    }
    // Ends quietly: nothing runs, no reply goes out and no line is logged.
    if (value.Kind == TOSCValueKind::Release) return;
    // The value is appended as it is, so any separator has to be part of value.Text already.
    text = dot + value.Text;
  }
  const bool ok = manager->ExecuteCommand(text, nullptr, onlyOne, false, TRemoteCommandChannel::OSC);
  // The test spares building the line when no one listens; LogLine would drop it anyway.
  if (OnLogLine)
    LogLine(RemoteLogTime() + QStringLiteral(" In  ") + PeerText(Peer) + QStringLiteral(": ") + Address +
          TypesOf(Message.Get()) + (ok ? QStringLiteral(" (OK) [") : QStringLiteral(" (unknown) [")) + text +
          QLatin1Char(']'));
  Reply(Peer, Address, ok);
}

// The reply carries the address as it was sent, so the sender can match it to its message.
void TOSCServer::Reply(const TPeer& Peer, const QString& Address, bool OK) {
  Send(Peer, OSCMessageBytes(kReply.toLatin1().constData(),
                             {Address.toUtf8(), OK ? QByteArrayLiteral("OK") : QByteArrayLiteral("unknown")}));
  if (OnLogLine)
    LogLine(RemoteLogTime() + QStringLiteral(" Out ") + PeerText(Peer) + QStringLiteral(": ") + kReply +
            QLatin1Char(' ') + Address + (OK ? QStringLiteral(" OK") : QStringLiteral(" unknown")));
}

// Sends on the peer's connection with the framing that peer uses, or else as a datagram from the
// listening UDP socket; with UDP off the packet is dropped. Errors are logged here, so one failed
// send does not end a caller's loop over several peers.
void TOSCServer::Send(const TPeer& Peer, const QByteArray& Packet) {
  try {
    if (Peer.Connection) {
      // A client object can outlive its place in the list, so a pointer that is not null does not
      // prove an open connection.
      if (std::find(FTCP->FConnections.begin(), FTCP->FConnections.end(), Peer.Connection.data()) ==
          FTCP->FConnections.end())
        return;
      const QByteArray framed = OSCFramed(Peer.Framing, Packet);
      FTCP->Send(Peer.Connection.data(), framed.constData(), int32_t(framed.size()));
    } else if (FUDP->Listen()) {
      FUDP->SendDatagramTo(Peer.Address, Peer.Port, Packet.constData(), int32_t(Packet.size()));
    }
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
}

// ---- subscriptions ----

void TOSCServer::Subscribe(const TOSCTimedMessage& Message, const TPeer& Peer, const QString& Address, bool On) {
  const char* types = lo_message_get_types(Message.Get());
  lo_arg** argv = lo_message_get_argv(Message.Get());
  const QByteArray t = types ? QByteArray(types) : QByteArray();
  // Only these two type strings pass, so argv[0] is a string and, with "si", argv[1] is a 32-bit
  // integer.
  if (t != "s" && t != "si") {
    LogRefusal(Peer, QStringLiteral("arguments"), Address + QStringLiteral(" takes a channel and an optional port"));
    return;
  }
  const QString channel = QString::fromUtf8(OSCArgText(argv[0]));
  TPeer to = Peer;
  if (t == "si") {
    // Checked at full width before the cast: 65536 would turn into port 0.
    if (OSCArgValue<int32_t>(argv[1]) <= 0 || OSCArgValue<int32_t>(argv[1]) > 65535) {
      LogRefusal(Peer, QStringLiteral("arguments"),
                 Address + QStringLiteral(": port %1").arg(OSCArgValue<int32_t>(argv[1])));
      return;
    }
    // Only the port can be chosen. The address stays the sender's, so a peer cannot direct a
    // channel to another host.
    to.Port = uint16_t(OSCArgValue<int32_t>(argv[1]));
    to.Connection = nullptr;  // a port named: datagrams to it
  }
  const bool known = TRemoteStatePublisher::IsChannel(channel);
  // Compares with the target after the port was replaced, so unsubscribing has to name the same
  // port as subscribing did.
  auto same = [&](const TSubscription& s) { return s.Channel == channel && SamePeer(s.To, to); };
  if (!On) {
    std::erase_if(FSubscriptions, same);
  } else if (known) {
    auto it = std::find_if(FSubscriptions.begin(), FSubscriptions.end(), same);
    // A repeated subscribe only renews the entry. It is looked up before the limits are tested, so
    // a peer at its limit can still keep what it has.
    if (it != FSubscriptions.end()) {
      it->Renewed = Now();
    } else if (int(FSubscriptions.size()) >= MaxOSCSubscriptions ||
               std::count_if(FSubscriptions.begin(), FSubscriptions.end(), [&](const TSubscription& s) {
                 // Counted by address, so connections and ports of one host share the limit: with
                 // 32 entries held, the next is refused.
                 return s.To.Address == Peer.Address;
               }) >= MaxOSCPeerSubscriptions) {
      LogRefusal(Peer, QStringLiteral("subscriptions"),
                 QStringLiteral("more than %1 subscriptions in all or %2 of one peer")
                     .arg(MaxOSCSubscriptions)
                     .arg(MaxOSCPeerSubscriptions));
      return;
    } else {
      FSubscriptions.push_back({to, channel, Now()});
    }
    // One listener serves all subscriptions; ChannelChanged picks those of the channel that
    // changed.
    if (!FListener)
      FListener = Publisher().AddListener([this](const QString& c, const QString& text) { ChannelChanged(c, text); });
  }
  LogLine(RemoteLogTime() + QStringLiteral(" In  ") + PeerText(Peer) + QStringLiteral(": ") + Address +
          QLatin1Char(' ') + channel + (known ? QStringLiteral(" (OK)") : QStringLiteral(" (unknown)")));
  Reply(Peer, Address, known);
  QString text;
  // Sent after the reply and to the target, which may be another port than the one the reply went
  // to. A new subscriber thus has the present text without waiting for a change.
  if (On && known && Publisher().CurrentText(channel, text))
    Send(to, OSCMessageBytes((kPrefix + channel).toUtf8().constData(), {text.toUtf8()}));
}

void TOSCServer::ChannelChanged(const QString& Channel, const QString& Text) {
  QByteArray packet;
  // Sending may close a connection and so change the list: walk a copy.
  const std::vector<TSubscription> subscriptions = FSubscriptions;
  for (const TSubscription& s : subscriptions) {
    if (s.Channel != Channel) continue;
    // Built at the first match and reused for the rest, so a change no one subscribed to costs no
    // packet; Send adds the framing each peer needs.
    if (packet.isEmpty()) packet = OSCMessageBytes((kPrefix + Channel).toUtf8().constData(), {Text.toUtf8()});
    Send(s.To, packet);
  }
}

// Starts, restarts or ends the query server to match FSettings; Old only serves to detect a
// changed port or bind address.
void TOSCServer::FollowOSCQuery(const TOSCServerSettings& Old) {
  const bool want = FSettings.Enabled && FSettings.OSCQueryPort != 0;
  if (!want) {
    if (FQuery && FQuery->Listening()) ServerLog(QStringLiteral("OSCQuery stopped"));
    FQuery.reset();
    return;
  }
  if (FQuery && FQuery->Listening() &&
      (Old.OSCQueryPort != FSettings.OSCQueryPort || Old.BindAddress != FSettings.BindAddress))
    FQuery->Stop();
  if (!FQuery) {
    FQuery = std::make_unique<TOSCQueryServer>();
    FQuery->OnLogLine = [this](const QString& Line) { ServerLog(Line); };
  }
  // Set on every call, also while the server keeps running, as the bound UDP and TCP ports may
  // have changed in Apply.
  FQuery->SetManager(FManager);
  FQuery->SetClock(FClock);
  FQuery->SetHostInfo(QStringLiteral("lumaVISO"), UDPBoundPort(), TCPBoundPort());
  if (FQuery->Listening()) {
    // A server that keeps running only needs the new peer rule; a stopped or new one gets it
    // through Start.
    FQuery->SetAllowedPeers(FAllowedPeers);
    return;
  }
  QString error;
  const uint16_t port = uint16_t(FSettings.OSCQueryPort == OSCAnyFreePort ? 0 : FSettings.OSCQueryPort);
  if (FQuery->Start(FSettings.BindAddress, port, FAllowedPeers, error))
    ServerLog(QStringLiteral("OSCQuery on ") + FSettings.BindAddress + QLatin1Char(':') +
              QString::number(FQuery->BoundPort()));
  else
    ServerLog(QStringLiteral("OSCQuery: ") + error);
}

// 0 means not listening, as with the other bound ports.
uint16_t TOSCServer::OSCQueryBoundPort() const { return FQuery && FQuery->Listening() ? FQuery->BoundPort() : 0; }
