/*
 * Serves the capture windows over TCP and admits their motion datagrams over UDP. ListeningStep
 * opens the TCP port and the input; each new client is asked to identify itself, and Read passes
 * its requests on to the matching answer. UpdateInput derives the allowed datagram senders from
 * the identified connections, so it has to run after each change to the peers, FEnabled or the
 * input's binding. The render thread enters only through ReceiveAndProcessData and reaches the
 * input through g_Input under g_InputLock.
 */
#include "lan_group/LANCaptureServer.h"

#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/LANSockets.h"
#include "lan_group/ORVLANServerClientsListItem.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"

#include <QMetaObject>
#include <QTcpSocket>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The capture input the render thread drains; its engine registers and unregisters it here, so
// the render thread never reaches a freed one.
std::mutex g_InputLock;
// Null while no input is registered. The first server to find it null enters its own input; a
// further server leaves it as it is.
TLANCaptureInput* g_Input = nullptr;

using lan::PeerText;
using lan::QtSocketOf;

}  // namespace

TLANCaptureServer::TLANCaptureServer(TLinks Links)
    : FLinks(std::move(Links)), FServer(std::make_unique<TSimpleTCPServer>()), FInput(std::make_unique<TLANCaptureInput>()) {
  FInput->SetClock([this] { return Now(); });
  {
    std::scoped_lock lock(g_InputLock);
    if (!g_Input) g_Input = FInput.get();
  }
  FServer->SetAllowChangeHostAndPortOnConnection(true);
  // A starting value only; ListeningStep replaces it with the command port + 2.
  FServer->SetPort(6001);
  FServer->OnAccept = [this](QObject*, TSimpleTCPClient* c, bool& a) { a = c && FLinks.PeerAllowed(c); };
  FServer->OnClientRead = [this](QObject*, TSimpleTCPClient* c, QBuffer& s) { Read(c, s); };
  FServer->OnClientConnected = [this](QObject*, TSimpleTCPClient* c) { Connected(c); };
  FServer->OnClientDisconnected = [this](QObject*, TSimpleTCPClient* c) {
    FLinks.Status(QStringLiteral("Interactivity Client: disconnected [") + PeerText(c) + u']');
    Gone(c);
  };
  // Gone may run twice for one client, here and on disconnect; removing a missing peer does
  // nothing.
  FServer->OnDestroy = [this](QObject*, TSimpleTCPClient* c) { Gone(c); };
  FServer->OnError = [this](QObject*, TSocketHandle s, int32_t code, const QString& m) {
    FLinks.Error(FServer.get(), s, code, m);
  };
}

TLANCaptureServer::~TLANCaptureServer() {
  // The socket goes first, so its last events never reach the peers or a freed input.
  FServer->OnDestroy = nullptr;
  FServer->OnClientDisconnected = nullptr;
  FServer->OnError = nullptr;
  FServer.reset();
  {
    // Waits for a drain in progress; after that the render thread finds null, and the input can be
    // freed.
    std::scoped_lock lock(g_InputLock);
    if (g_Input == FInput.get()) g_Input = nullptr;
  }
  FInput.reset();
}

void TLANCaptureServer::SetEnabled(bool On) {
  FEnabled = On;
  UpdateInput();
}

void TLANCaptureServer::Connected(TSimpleTCPClient* Client) {
  FLinks.Status(QStringLiteral("Interactivity Client: connected [") + PeerText(Client) + u']');
  // Silence from before this connection must not count: TimeOutStep measures nothing until a new
  // record has arrived.
  FInput->ResetLastInputTime();
  if (Client) SendIdentificationRequest(Client, FPeers[Client]);
  UpdateInput();
}

void TLANCaptureServer::Gone(TSimpleTCPClient* Client) {
  // Removed before UpdateInput, which then skips this client even if the server still lists the
  // connection.
  FPeers.remove(Client);
  FLinks.ConnectionsChanged();
  UpdateInput();
}

void TLANCaptureServer::UpdateInput() {
  QList<QHostAddress> senders;
  // Records count only from capture windows that proved who they are.
  for (TSimpleTCPClient* c : FServer->FConnections) {
    auto peer = FPeers.constFind(c);
    if (peer == FPeers.cend() || !peer->Identified) continue;
    if (QTcpSocket* q = QtSocketOf(c); q && q->state() == QAbstractSocket::ConnectedState) senders << q->peerAddress();
  }
  FInput->SetAllowedSenders(senders);
  // Needs all three: switched on, at least one identified sender and a bound socket.
  FInput->SetProcessing(FEnabled && !senders.isEmpty() && FInput->IsBound());
}

void TLANCaptureServer::ReceiveAndProcessData(int64_t FrameNr) {
  // Held until the records are processed, so the destructor cannot free the input in the middle of
  // a frame.
  std::scoped_lock lock(g_InputLock);
  if (!g_Input) return;
  std::vector<QString> records;
  g_Input->Drain([&](const QString& Params) { records.push_back(Params); });
  // Begin and End run only for frames that brought at least one record.
  if (records.empty()) return;
  TQMT_CaptureInputCommandsManager& m = GlobalCaptureInputCommandsManager();
  ProcessCaptureMotionData_Begin(m);
  for (const QString& r : records) ProcessCaptureMotionData(m, r, FrameNr);
  ProcessCaptureMotionData_End(m);
}

void TLANCaptureServer::SendIdentificationRequest(TSimpleTCPClient* Client, TPeer& Peer) {
  // Replaces the nonce of an earlier request, so a late answer to that one no longer verifies.
  Peer.Nonce = lan::NewNonce();
  Peer.NextRequestTime = Now() + TORVLANServerClientsListItem::kIdentificationIntervalMS;
  Answer(Client, lan::BuildIdentificationRequest(lan::InstanceID(), Peer.Nonce));
}

void TLANCaptureServer::IdentificationStep() {
  // Capture windows are asked again every cycle, as the clients are.
  const int64_t now = Now();
  // Walks a copy of the keys and looks each one up again, so the loop stays valid if sending
  // changes FPeers.
  for (TSimpleTCPClient* c : FPeers.keys())
    if (auto it = FPeers.find(c); c && it != FPeers.end() && now >= it->NextRequestTime)
      SendIdentificationRequest(c, it.value());
}

void TLANCaptureServer::Identification(TSimpleTCPClient* Client, const QString& Params) {
  TPeer& peer = FPeers[Client];
  lan::TLANIdentificationAnswer answer;
  // An empty nonce means no request is open, so an unasked or second answer fails like a wrong
  // one.
  const bool ok = !peer.Nonce.isEmpty() && lan::ParseIdentificationAnswer(Params, answer) &&
                  lan::VerifyIdentificationAnswer(answer, FSharedSecret, lan::InstanceID(), peer.Nonce);
  peer.Nonce.clear();  // one answer per request
  if (!ok) {
    FLinks.Status(QStringLiteral("Client identification failed [") + PeerText(Client) + u']');
    peer.Identified = false;
    // Withdraws the sender's admission now, before the queued disconnect takes effect.
    UpdateInput();
    // Closed from the event loop: this runs inside the connection's own reader.
    if (QTcpSocket* q = QtSocketOf(Client))
      QMetaObject::invokeMethod(q, [q] { q->disconnectFromHost(); }, Qt::QueuedConnection);
    return;
  }
  peer.Identified = true;
  // The proof covers the client's own nonce, so the client can check in turn that this server
  // knows the secret.
  Answer(Client, lan::BuildAuthentification(lan::IdentificationProof(FSharedSecret, lan::TLANProofRole::Server,
                                                                     answer.ClientNonce, lan::InstanceID(),
                                                                     answer.ClientID)));
  UpdateInput();
}

void TLANCaptureServer::Answer(TSimpleTCPClient* Client, const QString& Text) {
  const QByteArray wire = lan::TextToWire(Text);
  FServer->Send(Client, wire.constData(), int32_t(wire.size()));
}

// False means nothing was sent because the server is not listening; true does not confirm
// delivery.
bool TLANCaptureServer::Broadcast(const QString& Text) {
  if (!FServer->Listen()) return false;
  const QByteArray wire = lan::TextToWire(Text);
  FServer->Broadcast(wire.constData(), int32_t(wire.size()));
  return true;
}

void TLANCaptureServer::Read(TSimpleTCPClient* Client, QBuffer& Stream) {
  if (!Client) return;
  // Each client has its own Reader, so the texts of two clients do not mix. The Reader lives in
  // FPeers, so the entry must not be removed while it is calling back.
  FPeers[Client].Reader.Receive(
      Stream.readAll(),
      [&](lan::TCaptureRequest Request, const QString& Params) {
        switch (Request) {
          case lan::TCaptureRequest::MotionCaptureConnectionData:
            // Until ListeningStep has filled both texts, the answer holds only the separator.
            Answer(Client, lan::Message(u"^DeliverMotionCaptureServerConnectionData=", FUsedIP + u';' + FUsedPort));
            break;
          case lan::TCaptureRequest::InteractivityConnectionData:
            Answer(Client, lan::Message(u"^DeliverInteractivityServerConnectionData=", u";"));
            break;
          case lan::TCaptureRequest::Ping:
            Answer(Client, lan::Message(u"^SendPING=", u"1"));
            break;
          case lan::TCaptureRequest::LiveClockStreamTimes:
            // Answered only for an identified client and when a clock source is set; otherwise the
            // request is passed over in silence.
            if (FLiveClocks && FPeers.value(Client).Identified)
              Answer(Client, TORV_LANConnectionManager::LiveClockStreams_SyncString(Params, *FLiveClocks));
            break;
          case lan::TCaptureRequest::Identification:
            Identification(Client, Params);
            break;
        }
      },
      [this](const QString& Line) { FLinks.Log(Line); });
}

void TLANCaptureServer::ListeningStep(int64_t Now, uint16_t CommandPort, bool CommandListening) {
  // With command port 47001, TCP listens on 47003, the port CapturePortFor gives a peer, and the
  // datagrams go to 47005.
  const uint16_t port = uint16_t(CommandPort + 2);
  if (FServer->Port() != port) FServer->SetPort(port);
  if (FEnabled && CommandListening && !FServer->Listen() && Now >= FNextListenTime)
    FServer->SetListen(true);
  else if (!FEnabled && FServer->Listen())
    FServer->SetListen(false);
  if (!FServer->Listen()) {
    if (FInput->IsBound()) {
      FInput->Close();
      UpdateInput();
    }
    // Empty texts make the next listening step look up the address and bind anew.
    FUsedIP.clear();
    FUsedPort.clear();
  } else if ((FUsedIP.isEmpty() || FUsedPort.isEmpty() || !FInput->IsBound()) && Now >= FNextBindTime) {
    FLinks.Log(QStringLiteral("Updating MotionCapture status..."));
    FUsedIP = Get_ORV_LANConnectionManager()->ComputerIP();
    if (FUsedIP.isEmpty()) FUsedIP = QStringLiteral("127.0.0.1");
    const uint16_t udp = uint16_t(CommandPort + 4);
    FUsedPort = QString::number(udp);
    // A failed bind is tried again at a later step.
    if (FInput->Bind(QHostAddress(FUsedIP), udp))
      FLinks.Log(QStringLiteral("MotionCapture server IP: ") + FUsedIP + u':' + FUsedPort);
    else
      FNextBindTime = Now + 2000;
    // Needed after either result, since UpdateInput reads IsBound.
    UpdateInput();
  } else {
    FInput->ReadPending();
  }
}

// Returns the silence in ms since the last record, or 0 when off, without connections or before
// the first record.
int64_t TLANCaptureServer::TimeOutStep(int64_t Now) {
  const int64_t last = FInput->LastInputTime();
  if (!FEnabled || ConnectionsCount() == 0 || last <= 0) {
    FTimeOutPrevious = -1;
    return 0;
  }
  const int64_t actual = Now - last;
  // Stored before the tests below, so switching the time-out on late in a silence does not fire
  // it. With 5000 ms, checks at 4900, 5100 and 5300 run the commands only at 5100; a new record
  // brings the value down and arms it again.
  const int64_t previous = std::exchange(FTimeOutPrevious, actual);
  if (!FTimeOutEnabled || FTimeOutMS <= 0 || actual < FTimeOutMS) return actual;
  // Once per silence: only the first check past the time-out runs the commands.
  if (previous >= FTimeOutMS || FTimeOutCommands.trimmed().isEmpty()) return actual;
  FLinks.Log(QStringLiteral("Capture input timeout [") + QString::number(actual) + QStringLiteral("ms] -> Executing [") +
             FTimeOutCommands + u']');
  // Not blockable while playing: a silent tracker must be handled during the show.
  if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->ExecuteCommand(FTimeOutCommands, nullptr, false, false);
  return actual;
}
