#include "lan_group/LANServerEngine.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Global_StartupManager_State.h"
#include "lan_group/LANCaptureServer.h"
#include "lan_group/LANClientEngine.h"
#include "lan_group/LANFilePusher.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/LANSockets.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/MehrSpurProjekt.h"
#include "project/Undo_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"
#include "visual/QMT_InteractivityManagementClasses_LAN.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTime>

#include <array>
#include <atomic>
#include <cmath>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET Server");
const QString kSection = QStringLiteral("ORV_LAN_SERVER_Settings");
const QString kLocalClientSection = QStringLiteral("ORV_LAN_SERVER_LocalClient");
const QString kDefinedClientSection = QStringLiteral("ORV_LAN_SERVER_DefinedClient");
const QString kServerPresetPrefix = QStringLiteral("LAN_Server_Current");

using TPresetManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;
using lan::PeerText;
using lan::QtSocketOf;

TQMT_D3D_Renderer* Renderer() { return GlobalRenderer.load(); }

QString StatusName(int Status) {
  static const std::array<const char*, 5> names = {"Closed", "Stopped", "Paused", "Playing", "Recording"};
  return Status >= 0 && Status < int(names.size()) ? QString::fromLatin1(names[size_t(Status)]) : QString::number(Status);
}

std::vector<bool> ProgramDevicesStatus() {
  const auto flags = ReadProgramDevicesStatus();
  return std::vector<bool>(flags.begin(), flags.end());
}

std::optional<TLANNETEditProject> ProgramNETEditProject() {
  TMehrspurEditorProjekte* projects = TMehrspurEditorProjekte::Current();
  TMehrSpurProjekt* p = projects ? projects->ActiveProjekt() : nullptr;
  TUndo_Manager* u = p ? p->UndoManager() : nullptr;
  if (!u) return std::nullopt;
  TLANNETEditProject r;
  r.FileName = QFileInfo(p->GetProjektDateiName()).fileName();
  r.LastSaveTime = p->ProjectLastSaveDateTime();
  r.NrEditings = u->NETEdit_NrEditings();
  r.BaseUndoCount = p->NETEdit_BaseLevelUndoCount();
  r.BaseEndingIndex = p->NETEdit_BaseLevelEndungsIndex();
  r.CurrentEndingIndex = u->NETEdit_CurrentEndingIndex();
  r.UndoCount = u->UndoCount();
  r.RedoCount = u->RedoCount();
  return r;
}

bool SameKey(const QString& Name, const QString& Key) {
  return !Name.isEmpty() && QFileInfo(Name).completeBaseName().compare(Key, Qt::CaseInsensitive) == 0;
}

// Read by the hooks on any thread; set and cleared by the wiring while no other thread runs.
std::atomic<TLANServerEngine*> g_ProgramEngine{nullptr};
std::atomic<TLANClientEngine*> g_ProgramClientEngine{nullptr};

}  // namespace

TLANServerEngine* ProgramLANServerEngine() { return g_ProgramEngine.load(); }
TLANClientEngine* ProgramLANClientEngine() { return g_ProgramClientEngine.load(); }

void MakeProgramLANEngines() {
  if (!g_ProgramEngine.load()) g_ProgramEngine = new TLANServerEngine();
  if (!g_ProgramClientEngine.load()) g_ProgramClientEngine = new TLANClientEngine();
}

void FreeProgramLANEngines() {
  delete g_ProgramClientEngine.exchange(nullptr);
  delete g_ProgramEngine.exchange(nullptr);
}

TLANServerEngine::TLANServerEngine(QObject* Parent) : QObject(Parent) {
  FCapture = std::make_unique<TLANCaptureServer>(TLANCaptureServer::TLinks{
      [this] { return Now(); },
      [this](const QString& Line) { Log(Line); },
      [this](const QString& Line) {
        SetStatusText(Line);
        Log(Line);
      },
      [this](TSimpleTCPClient* c) { return PeerAllowed(c); },
      [this] { RequestStatusPass(); },
      [this](TSimpleTCPServer* Server, TSocketHandle Socket, int32_t Code, const QString& Message) {
        ServerError(Server, Socket, Code, Message);
      }});
  ORVLAN_TCPServer = new TSimpleTCPServer(this);
  ORVLAN_TCPServer_StreamTransfer = new TSimpleTCPServer(this);
  SimpleTCPServer_MotionCaptureConnect = FCapture->Server();
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer})
    s->SetAllowChangeHostAndPortOnConnection(true);
  ORVLAN_TCPServer->SetPort(6000);
  ORVLAN_TCPServer_StreamTransfer->SetPort(6001);
  ORVLAN_TCPServer_StreamTransfer->SetSendBufferSize(kStreamTransferSendBuffer);
  FPusher = std::make_unique<TLANFilePusher>(
      ORVLAN_TCPServer_StreamTransfer,
      TLANFilePusher::TLinks{[this] { return Now(); }, [this](const QString& Line) { Log(Line); },
                             [this](const TORVLANServerClientsListItem& r, const QString& Text) { SetPushInfo(r, Text); }});
  FPusher->SetSendBuffer(kStreamTransferSendBuffer);

  ORVLAN_TCPServer->OnAccept = [this](QObject*, TSimpleTCPClient* c, bool& a) { ORVLAN_TCPServerAccept(c, a); };
  ORVLAN_TCPServer->OnClientConnected = [this](QObject*, TSimpleTCPClient* c) { ORVLAN_TCPServerClientConnected(c); };
  ORVLAN_TCPServer->OnClientDisconnected = [this](QObject*, TSimpleTCPClient* c) {
    ORVLAN_TCPServerClientDisconnected(c);
  };
  ORVLAN_TCPServer->OnClientRead = [this](QObject*, TSimpleTCPClient* c, QBuffer& s) { ORVLAN_TCPServerClientRead(c, s); };
  ORVLAN_TCPServer->OnDestroy = [this](QObject*, TSimpleTCPClient* c) { TCPClientDestroyed(c); };
  ORVLAN_TCPServer->OnError = [this](QObject*, TSocketHandle s, int32_t code, const QString& m) {
    ServerError(ORVLAN_TCPServer, s, code, m);
  };
  ORVLAN_TCPServer_StreamTransfer->OnAccept = [this](QObject*, TSimpleTCPClient* c, bool& a) { StreamTransferAccept(c, a); };
  ORVLAN_TCPServer_StreamTransfer->OnClientConnected = [this](QObject*, TSimpleTCPClient* c) {
    StreamTransferClientConnected(c);
  };
  ORVLAN_TCPServer_StreamTransfer->OnClientDisconnected = [this](QObject*, TSimpleTCPClient* c) {
    StreamTransferClientDisconnected(c);
  };
  // Confirmations of received chunks: read and dropped.
  ORVLAN_TCPServer_StreamTransfer->OnClientRead = [](QObject*, TSimpleTCPClient*, QBuffer&) {};
  ORVLAN_TCPServer_StreamTransfer->OnError = [this](QObject*, TSocketHandle s, int32_t code, const QString& m) {
    ServerError(ORVLAN_TCPServer_StreamTransfer, s, code, m);
  };
}

TLANServerEngine::~TLANServerEngine() {
  // The sockets go first, so their destroy events never reach a freed list.
  FCapture.reset();
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer}) {
    s->OnDestroy = nullptr;
    s->OnClientDisconnected = nullptr;
    s->OnError = nullptr;
    delete s;
  }
  ORVLAN_TCPServer = ORVLAN_TCPServer_StreamTransfer = SimpleTCPServer_MotionCaptureConnect = nullptr;
  FDefinedClients.reset();
  FAdapterConfigurator.reset();
  FPrivateClient.reset();
}

void TLANServerEngine::SetInterfaceNetworks(TInterfaceNetworksSource Source) {
  FInterfaces = std::move(Source);
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
}

int64_t TLANServerEngine::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

void TLANServerEngine::Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

void TLANServerEngine::SetStatusText(const QString& Text) {
  FStatusText = TimeToStrProgram(QTime::currentTime()) + QStringLiteral(": ") + Text;
  emit StatusTextChanged(FStatusText);
}

void TLANServerEngine::SetFlag(std::atomic<bool>& Flag, bool On) {
  if (Flag.exchange(On) != On) emit SettingsChanged();
}

uint16_t TLANServerEngine::CommandPort() const { return ORVLAN_TCPServer->Port(); }
uint16_t TLANServerEngine::StreamTransferPort() const { return ORVLAN_TCPServer_StreamTransfer->Port(); }
uint16_t TLANServerEngine::CaptureConnectPort() const { return SimpleTCPServer_MotionCaptureConnect->Port(); }

bool TLANServerEngine::ListensAt(const QString& Host, uint16_t Port) const {
  if (!ORVLAN_TCPServer->Listen() || ORVLAN_TCPServer->Port() != Port || Host.isEmpty()) return false;
  const QString bind = ORVLAN_TCPServer->BindAddress();
  const QString local = bind.isEmpty() || bind == QLatin1String("0.0.0.0") ? ORVLAN_TCPServer->LocalIP() : bind;
  return Host.compare(local, Qt::CaseInsensitive) == 0;
}

void TLANServerEngine::SetLiveClocks(const ILANLiveClocks* Clocks) {
  FLiveClocks = Clocks;
  FCapture->SetLiveClocks(Clocks);
}

TLANCaptureServer& TLANServerEngine::Capture() const { return *FCapture; }
TLANCaptureInput* TLANServerEngine::CaptureInput() const { return FCapture->Input(); }
QString TLANServerEngine::UsedMotionCaptureIP() const { return FCapture->UsedIP(); }
QString TLANServerEngine::UsedMotionCapturePort() const { return FCapture->UsedPort(); }

void TLANServerEngine::ApplyAccessSettings() {
  const QString bind = GlobalSettings_ReadString(kSection, QStringLiteral("BindAddress"), QStringLiteral("0.0.0.0"));
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer, SimpleTCPServer_MotionCaptureConnect})
    s->SetBindAddress(bind);
  FAllowedPeers = TAllowedPeers(GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("local")));
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
  for (const QString& r : FAllowedPeers.Rejected()) Log(QStringLiteral("Ignoring unreadable AllowedPeers entry [") + r + u']');
}

void TLANServerEngine::SetUpRecord(TORVLANServerClientsListItem& Record) {
  Record.SetSharedSecret(FSharedSecret);
  Record.SetServerID(lan::InstanceID());
}

void TLANServerEngine::Initialize() {
  if (FInitialized || GetEdition() == TEdition::Professional) return;
  FInitialized = true;
  NextAllowedEnableListenTime = NextAllowedEnableListenTimeStreamTransfer = 0;
  FCapture->HoldOffListening(0);
  NextUpdateClientsStatusTime = 0;
  FServerHost = ORVLAN_TCPServer->LocalHostName();
  ApplyAccessSettings();
  SetPortText(GlobalSettings_ReadString(kSection, QStringLiteral("Port"), FPortText));
  FSharedSecret = lan::LANSharedSecret(kSection);
  FCapture->SetSharedSecret(FSharedSecret);
  // Edits stay on the server's own preset; the rendered preset's file is the renderer's.
  if (!FAdapterConfigurator)
    FAdapterConfigurator = std::make_unique<TPresetManager>(Renderer(), false, kServerPresetPrefix, false);
  FPreview = GlobalSettings_ReadBool(kSection, QStringLiteral("MultiheadPreviewMode"), false);
  FPreviewAllHeads = GlobalSettings_ReadBool(kSection, QStringLiteral("MultiheadPreviewALLHeads"), false);
  FSimulateWindowed = GlobalSettings_ReadBool(kSection, QStringLiteral("SimulateMultiheadInWindowedMode"), false);
  FLocalScreenPreviewSetting = GlobalSettings_ReadBool(kSection, QStringLiteral("LocalScreen_PreviewMode"), false);
  if (!FPrivateClient) {
    FPrivateClient = std::make_unique<TORVLANServerClientsListItem>(this, [this] { return Now(); });
    FPrivateClient->ReadSettings(kLocalClientSection);
  }
  if (!FDefinedClients) {
    FDefinedClients = std::make_unique<TORVLANServerClientsList>(this, [this] { return Now(); });
    FDefinedClients->SetNewRecordSetup([this](TORVLANServerClientsListItem& r) { SetUpRecord(r); });
  }
  const int count = std::clamp(GlobalSettings_ReadInteger(kSection, QStringLiteral("NumDefinedClients"), 0), 0,
                               kMaxClientRecords);
  for (int i = count - 1; i >= 0; --i) {
    TORVLANServerClientsListItem* r = FDefinedClients->UpdateOrAddClient(nullptr, false, UpdateStatusCounter);
    r->ReadSettings(kDefinedClientSection + QString::number(i));
  }
  FBuffersize_DataUploads =
      GlobalSettings_ReadInteger(kSection, QStringLiteral("Buffersize_DataUploads"), kStreamTransferSendBuffer);
  FLiveEditing = GlobalSettings_ReadBool(kSection, QStringLiteral("LiveEditingEnabled"), true);
  FCapture->SetEnabled(GlobalSettings_ReadBool(kSection, QStringLiteral("CaptureServer_Enabled"), FCapture->Enabled()));
  FCapture->SetTimeOutEnabled(GlobalSettings_ReadBool(kSection, QStringLiteral("CaptureInputTimeOut_Enabled"), false));
  FCapture->SetTimeOutMS(GlobalSettings_ReadInteger(kSection, QStringLiteral("CaptureServerTime_TimeOut_Exec"), 0));
  FCapture->SetTimeOutCommands(
      GlobalSettings_ReadString(kSection, QStringLiteral("CaptureInputTimeOut_ExcecuteString"), QString()));
  const bool enabled = GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false);
  emit SettingsChanged();
  if (enabled) SetEnabled(true);
  emit RowsChanged();
}

void TLANServerEngine::DeInitialize() {
  if (FIsDEInitialized) return;
  FIsDEInitialized = true;
  if (FAdapterConfigurator) {
    if (!MultiheadPresetsFolder.isEmpty()) {
      // Nobody answers questions while the LAN group shuts down: a preset renamed onto an
      // existing file keeps its edits in the current file and leaves that file alone.
      TQMT_MultiAdapterPresentationConfiguration_Preset* p = FAdapterConfigurator->GetCurrentPreset();
      const bool wouldAsk = p && p->NameChangedSinceLastSaving() && QFileInfo::exists(p->GetFilename());
      FAdapterConfigurator->SaveCurrentPreset(false, true, !wouldAsk);
    }
    FAdapterConfigurator.reset();
  }
  if (FInitialized) {
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), FEnabled.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("LiveEditingEnabled"), FLiveEditing.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("MultiheadPreviewMode"), FPreview.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("MultiheadPreviewALLHeads"), FPreviewAllHeads.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("SimulateMultiheadInWindowedMode"), FSimulateWindowed.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("LocalScreen_PreviewMode"), FLocalScreenPreviewSetting.load());
    if (FPrivateClient) FPrivateClient->WriteSettings(kLocalClientSection);
    GlobalSettings_WriteString(kSection, QStringLiteral("Port"), FPortText);
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Buffersize_DataUploads"), FBuffersize_DataUploads);
    GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), ORVLAN_TCPServer->BindAddress());
    GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), FAllowedPeers.Text());
    const int count = FDefinedClients ? FDefinedClients->ClientsCount() : 0;
    GlobalSettings_WriteInteger(kSection, QStringLiteral("NumDefinedClients"), count);
    for (int i = 0; i < count; ++i) {
      TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
      r->WriteSettings(kDefinedClientSection + QString::number(i));
      r->SendCommandString_Flush(r->AssignedTCPClient());
    }
    GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureServer_Enabled"), FCapture->Enabled());
    GlobalSettings_WriteBool(kSection, QStringLiteral("CaptureInputTimeOut_Enabled"), FCapture->TimeOutEnabled());
    GlobalSettings_WriteInteger(kSection, QStringLiteral("CaptureServerTime_TimeOut_Exec"), int(FCapture->TimeOutMS()));
    GlobalSettings_WriteString(kSection, QStringLiteral("CaptureInputTimeOut_ExcecuteString"), FCapture->TimeOutCommands());
  }
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer, SimpleTCPServer_MotionCaptureConnect})
    s->SetListen(false);
}

void TLANServerEngine::SetEnabled(bool On) {
  if (GetEdition() == TEdition::Professional) return;
  const bool changed = FEnabled.exchange(On) != On;
  if (!ORVLAN_TCPServer_StreamTransfer->Listen()) {
    ORVLAN_TCPServer_StreamTransfer->SetSendBufferSize(FBuffersize_DataUploads);
    FPusher->SetSendBuffer(FBuffersize_DataUploads);
  }
  ORVLAN_TCPServer->SetListen(On);
  ORVLAN_TCPServer_StreamTransfer->SetListen(On);
  if (changed) emit SettingsChanged();
  emit EnabledApplied(On);
}

void TLANServerEngine::SetLiveEditing(bool On) { SetFlag(FLiveEditing, On); }

void TLANServerEngine::SetPortText(const QString& Text) {
  const QString text = Text.trimmed();
  if (text.isEmpty()) return;
  if (FPortText != Text) {
    FPortText = Text;
    emit SettingsChanged();
  }
  bool ok = false;
  const uint port = text.toUInt(&ok);
  if (!ok || port > 65535) {
    Log(QStringLiteral("Invalid port [") + lan::CutForLog(text) + u']');
    return;
  }
  ORVLAN_TCPServer->SetPort(uint16_t(port));
  ORVLAN_TCPServer_StreamTransfer->SetPort(uint16_t(port + 1));
}

bool TLANServerEngine::PeerAllowed(TSimpleTCPClient* Client) {
  QHostAddress peer(Client->Host());
  if (FAllowedPeers.Allows(peer)) return true;
  const int64_t now = Now();
  auto it = FRefusalLogged.find(Client->Host());
  if (it == FRefusalLogged.end() || now - it.value() >= kRefusalLogIntervalMS) {
    FRefusalLogged.insert(Client->Host(), now);
    Log(QStringLiteral("Client connection refused: not allowed [") + PeerText(Client) + u']');
  }
  return false;
}

bool TLANServerEngine::FindOrAssignClientOfConnection(TSimpleTCPClient* Connection, bool Streaming,
                                                      TORVLANServerClientsListItem*& Record) {
  Record = nullptr;
  if (!Connection || !FDefinedClients) return false;
  return FDefinedClients->FindOrAssignConnection(QtSocketOf(Connection), Connection->Host(), Streaming,
                                                 UpdateStatusCounter, Record);
}

void TLANServerEngine::ORVLAN_TCPServerAccept(TSimpleTCPClient* Client, bool& Accept) {
  Accept = true;
  if (!Client) {
    Accept = false;
    Log(QStringLiteral("Client connection refused: no client [nil]"));
    return;
  }
  if (!PeerAllowed(Client)) {
    Accept = false;
    return;
  }
  for (TSimpleTCPClient* old : std::vector<TSimpleTCPClient*>(ORVLAN_TCPServer->FConnections)) {
    if (old == Client || !old->Connected() || old->Port() != Client->Port() ||
        old->Host().compare(Client->Host(), Qt::CaseInsensitive) != 0)
      continue;
    Log(QStringLiteral("Client connection already/still in use [") + PeerText(Client) +
        QStringLiteral("] -> Closing old (broken) connection..."));
    ORVLAN_TCPServer->CloseConnection(old);
    break;  // the new one still passes the record check below
  }
  UpdateClientsStatus();
  // A new address needs a free record place.
  if (!FDefinedClients->HasPlaceFor(Client->Host()) && FDefinedClients->ClientsCount() >= kMaxClientRecords) {
    Accept = false;
    Log(QStringLiteral("Client connection refused: too many clients [") + PeerText(Client) + u']');
    return;
  }
  TORVLANServerClientsListItem* record = nullptr;
  if (!FindOrAssignClientOfConnection(Client, false, record)) {
    // A record was just made for the address; it takes the same check as a known one.
    record = TORVLANServerClientsList::RecordOfConnection(QtSocketOf(Client));
    if (!record) return;
  }
  if (record->Enabled()) {
    Log(QStringLiteral("Client connection established [") + PeerText(Client) + u']');
  } else {
    Accept = false;
    record->ClearConnections();
    Log(QStringLiteral("Client connection refused: Client DISABLED [") + PeerText(Client) + u']');
  }
  emit RowsChanged();
}

void TLANServerEngine::ORVLAN_TCPServerClientConnected(TSimpleTCPClient* Client) {
  RequestStatusPass();
  const QString line = QStringLiteral("Client connected [") + PeerText(Client) + u']';
  SetStatusText(line);
  Log(line);
  UpdateClientsStatus();
}

void TLANServerEngine::ORVLAN_TCPServerClientDisconnected(TSimpleTCPClient* Client) {
  const QString line = QStringLiteral("Client disconnected [") + PeerText(Client) + u']';
  Log(line);
  QTcpSocket* socket = QtSocketOf(Client);
  if (TORVLANServerClientsListItem* r = TORVLANServerClientsList::RecordOfConnection(socket)) {
    if (r->AssignedTCPClient() == socket) r->AssignTCPClient(nullptr);
    SetRowInfo(*r, line);
  }
  if (socket) TORVLANServerClientsList::SetRecordOfConnection(socket, nullptr);
  SetStatusText(line);
  RequestStatusPass();
}

void TLANServerEngine::ORVLAN_TCPServerClientRead(TSimpleTCPClient* Client, QBuffer& Stream) {
  if (!Client) {
    Log(QStringLiteral("ClientRead error: Client = nil"));
    return;
  }
  const QByteArray bytes = Stream.readAll();
  TORVLANServerClientsListItem* record = nullptr;
  if (!FindOrAssignClientOfConnection(Client, false, record) || !record) return;
  record->ProcessNewBytes(bytes);
}

void TLANServerEngine::TCPClientDestroyed(TSimpleTCPClient* Client) {
  if (FDefinedClients) FDefinedClients->ForgetConnection(QtSocketOf(Client));
}

void TLANServerEngine::StreamTransferAccept(TSimpleTCPClient* Client, bool& Accept) {
  Accept = Client && PeerAllowed(Client);
}

void TLANServerEngine::StreamTransferClientConnected(TSimpleTCPClient* Client) {
  RequestStatusPass();
  const QString line = QStringLiteral("Streaming client connected [") + PeerText(Client) + u']';
  SetStatusText(line);
  Log(line);
  TORVLANServerClientsListItem* record = nullptr;
  FindOrAssignClientOfConnection(Client, true, record);
}

void TLANServerEngine::StreamTransferClientDisconnected(TSimpleTCPClient* Client) {
  QTcpSocket* socket = QtSocketOf(Client);
  if (FDefinedClients)
    for (int i = FDefinedClients->ClientsCount() - 1; i >= 0; --i) {
      TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
      if (socket && r->AssignedStreamingTCPClient() == socket) {
        r->AssignStreamingTCPClient(nullptr);
        // The next connection gets the announcement again; the position stays for a resume.
        r->Push().Stream.reset();
        r->Push().NeedsNewRequest = true;
      }
    }
  RequestStatusPass();
  const QString line = QStringLiteral("Streaming client disconnected [") + PeerText(Client) + u']';
  SetStatusText(line);
  Log(line);
}

void TLANServerEngine::ServerError(TSimpleTCPServer* Server, TSocketHandle Socket, int32_t ErrorCode,
                                   const QString& Message) {
  RequestStatusPass();
  QString line;
  if (Socket == Server->Socket()) {
    Server->SetListen(false);
    if (Server == ORVLAN_TCPServer) {
      line = QStringLiteral(" Server socket ERROR (-> Reset, disconnecting for 5s): ") + Message;
      NextAllowedEnableListenTime = Now() + 5000;
    } else if (Server == ORVLAN_TCPServer_StreamTransfer) {
      line = QStringLiteral(" Streaming-ERROR [Streaming-Server]: ") + Message;
      NextAllowedEnableListenTimeStreamTransfer = Now() + 2000;
    } else {
      line = QStringLiteral(" Capture server ERROR: ") + Message;
      FCapture->HoldOffListening(Now() + 2000);
    }
  } else if (ErrorCode == WSAEWOULDBLOCK) {
    line = QStringLiteral(" Client socket message: ") + Message;
  } else {
    line = QStringLiteral(" Client socket ERROR: ") + Message;
  }
  SetStatusText(line);
  Log(line);
}

void TLANServerEngine::ListeningStep(int64_t now) {
  const bool on = FEnabled.load();
  if (ORVLAN_TCPServer->Listen() != on && (!on || now >= NextAllowedEnableListenTime)) ORVLAN_TCPServer->SetListen(on);
  if (ORVLAN_TCPServer_StreamTransfer->Listen() != on && (!on || now >= NextAllowedEnableListenTimeStreamTransfer))
    ORVLAN_TCPServer_StreamTransfer->SetListen(on);
  FCapture->ListeningStep(now, ORVLAN_TCPServer->Port(), on && ORVLAN_TCPServer->Listen());
}

bool TLANServerEngine::ListenAndStatusStep(int64_t now) {
  if (!FInitialized) Initialize();
  ListeningStep(now);
  if (now < NextUpdateClientsStatusTime) return false;
  NextUpdateClientsStatusTime = now + 2000;
  UpdateClientsStatus();
  return true;
}

void TLANServerEngine::RecordsStep(int64_t now, bool ForceHeadConfigs) {
  if (FDefinedClients)
    for (int i = 0; i < FDefinedClients->ClientsCount(); ++i)
      if (TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i)) {
        if (ForceHeadConfigs && r->AssignedTCPClient()) r->ForceMultiheadConfiguration();
        r->IdleStep();
      }
  if (NeedsUpdateGlobalColorManagementStatus && ORVLAN_TCPServer->Listen()) {
    NeedsUpdateGlobalColorManagementStatus = false;
    SendGlobalColorManagementStatus();
  }
  FCaptureSilence = FCapture->TimeOutStep(now);
  DevicesStatusStep(now);
  FCapture->IdentificationStep();
}

int TLANServerEngine::ConnectionsCount() const { return int(ORVLAN_TCPServer->FConnections.size()); }

int TLANServerEngine::CaptureConnectionsCount() const { return FCapture->ConnectionsCount(); }

void TLANServerEngine::UpdateClientsStatus() {
  if (GetEdition() == TEdition::Professional || !FDefinedClients) return;
  ++UpdateStatusCounter;
  int32_t connected = 0;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    const TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->AssignedTCPClient() && r->AssignedTCPClient()->state() == QAbstractSocket::ConnectedState) ++connected;
  }
  FClientsConnected = connected;
  CheckClientNames();
  FAnyConnection = ConnectionsCount() > 0;
  FCapture->UpdateInput();
  emit ClientsStatusChanged();
}

void TLANServerEngine::CheckClientNames() {
  // Repeated from the start after every slot change; each record's check is taken once.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < FDefinedClients->ClientsCount() && !changed; ++i) {
      TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
      if (!r->TakeNameCheck()) continue;
      const QString reported = r->ReceivedClientComputerName().toUpper();
      if (reported.isEmpty() || reported.compare(r->Name(), Qt::CaseInsensitive) == 0) continue;
      for (int j = 0; j < FDefinedClients->ClientsCount(); ++j) {
        TORVLANServerClientsListItem* other = FDefinedClients->GetORVLANServerClientsListItem(j);
        if (j == i || other->AssignedTCPClient() || other->AssignedStreamingTCPClient() || other->Name() != reported)
          continue;
        Log(QStringLiteral("Changing Client[") + QString::number(i) + QStringLiteral("] slot to [") + QString::number(j) +
            QStringLiteral("] because client-name matched [") + reported + u']');
        other->TakeOverClientFrom(*r);
        Log(QStringLiteral("Releasing Client[") + QString::number(i) + QStringLiteral("]..."));
        FRowInfo.remove(r);
        FDefinedClients->Delete(i);
        changed = true;
        break;
      }
      if (changed) break;
      Log(QStringLiteral("Changing Client[") + QString::number(i) + QStringLiteral("] name from [") + r->Name() +
          QStringLiteral("] to [") + reported + QStringLiteral("] because client") + QChar(0xFFFD) +
          QStringLiteral("s-name was changed..."));
      r->SetName(reported);
    }
  }
}

void TLANServerEngine::AddClient() {
  if (!FDefinedClients) return;
  FDefinedClients->UpdateOrAddClient(nullptr, false, UpdateStatusCounter);
  emit RowsChanged();
}

void TLANServerEngine::DeleteSelectedClients() {
  if (!FDefinedClients) return;
  // The list keeps a record that still has a connection.
  for (int i = FDefinedClients->ClientsCount() - 1; i >= 0; --i)
    if (FDefinedClients->GetORVLANServerClientsListItem(i)->Selected()) FDefinedClients->Delete(i);
  emit RowsChanged();
}

void TLANServerEngine::SetOnAllClients(void (TORVLANServerClientsListItem::*Set)(bool), bool On) {
  if (!FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) (FDefinedClients->GetORVLANServerClientsListItem(i)->*Set)(On);
  emit RowsChanged();
}

void TLANServerEngine::PingMeasured(const TORVLANServerClientsListItem& Record) { emit RecordPingMeasured(&Record); }

void TLANServerEngine::FullscreenModesReceived(const TORVLANServerClientsListItem& Record) {
  emit RecordFullscreenModesReceived(&Record);
}

void TLANServerEngine::ForceSocketReset() {
  Log(QStringLiteral("Forcing server sockets to reset..."));
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer, SimpleTCPServer_MotionCaptureConnect})
    if (s->Listen()) s->SetListen(false);
}

void TLANServerEngine::DropConnections(TORVLANServerClientsListItem& Record) {
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer})
    for (TSimpleTCPClient* c : std::vector<TSimpleTCPClient*>(s->FConnections)) {
      QTcpSocket* q = QtSocketOf(c);
      if (q && (q == Record.AssignedTCPClient() || q == Record.AssignedStreamingTCPClient())) s->CloseConnection(c);
    }
}

QString TLANServerEngine::CompleteStatusAnswer(const TORVLANServerClientsListItem& Record) {
  TLANTransportState transport;
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) {
    transport.Status = int(t->Status());
    transport.Position = t->GetPlayPosition();
    transport.Rate = t->GetPlaybackRate();
  }
  const TQMT_D3D_Renderer* r = Renderer();
  const bool freeze = r && r->GetFreezeScreenActuallyIsON();
  const int32_t freezeFade = r ? r->FreezeScreenFadeDurationMS() : 0;
  return lan::Message(u"^DeliverCompleteStatus:",
                      TORV_LANConnectionManager::CompleteStatusString(transport, Record.DelayMS(),
                                                                      Record.StretchToExtentsMode(),
                                                                      Record.SyncToPCClockMode(),
                                                                      Record.SyncMode_NETClient())) +
         lan::Message(u"^SendFullscreen=", lan::BoolText(Record.Fullscreen())) +
         lan::Message(u"^SendInfoMode=", lan::BoolText(Record.InfoMode())) +
         lan::Message(u"^SendBlackScreenMode=",
                      lan::BoolText(Record.BlackScreenMode()) + u';' + QString::number(BlackScreenFadeMS())) +
         lan::Message(u"^SendFreezeScreenMode=", lan::BoolText(freeze) + u';' + QString::number(freezeFade));
}

int64_t TLANServerEngine::BlackScreenFadeMS() const {
  const TQMT_D3D_Renderer* r = GlobalRenderer.load();
  if (!r) return 1000;
  return r->BlendOutDurationActual() < 1 ? r->BlendOutDurationDefault() : r->BlendOutDurationActual();
}

QString TLANServerEngine::ProjectNameAnswer() {
  ILANServedFiles* served = LANServedFiles();
  const QString project = served ? served->ProjectFileName() : QString();
  const QFileInfo info(project);
  if (project.isEmpty() || !info.isFile()) return lan::Message(u"^SendProjectName=", u"0;0;0;");
  const qint64 fileTime = lan::WindowsFileTime(info.lastModified());
  return lan::Message(u"^SendProjectName=", QString::number(info.size()) + u';' + QString::number(fileTime) + u';' +
                                                QString::number(fileTime) + u';' + info.absoluteFilePath());
}

QString TLANServerEngine::HeadConfigurationMessage(const TORVLANServerClientsListItem& Record) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* preset = ServerPreset();
  if (!preset) return QString();  // no preset here: nothing to configure
  // A client draws its heads at the scaling the text carries: left at 0 (it is otherwise set only
  // for the local preview), a client shows nothing.
  if (TQMT_D3D_Renderer* r = Renderer())
    preset->SetViewPortScalingFactorMerker(r->CalcViewportScalingFactorForMultiheadPreset(preset));
  std::vector<int> heads;
  for (int i = 0; i < Record.GetHeadsCount(); ++i) heads.push_back(Record.GetHeadsNr(i));
  return TORV_LANConnectionManager::BuildMultiheadConfigurationString(*preset, heads, Record.GetHeadsModeDescr(true));
}

void TLANServerEngine::ClientTriggered(bool Begin, int32_t ListID, int32_t ListIndex) {
  TQMT_CaptureInputCommandsManager& m = GlobalCaptureInputCommandsManager();
  if (Begin)
    Process_ClientTriggered_Begin(m, ListID, ListIndex);
  else
    Process_ClientTriggered_End(m, ListID, ListIndex);
}

QString TLANServerEngine::DevicesStatusMessage() {
  return lan::Message(u"^DeliverDeviceEnabledStatus=",
                      TORV_LANConnectionManager::DevicesONOFFStatusText(ReadProgramDevicesStatus()));
}

int32_t TLANServerEngine::PushChunkSize() const { return FPusher->ChunkSize(); }

bool TLANServerEngine::PushPossible() const { return FPusher->Possible(); }

void TLANServerEngine::SetPushInfo(const TORVLANServerClientsListItem& Record, const QString& Text) {
  SetRowInfo(Record, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + Text);
}

bool TLANServerEngine::Send_FileToClient(TORVLANServerClientsListItem& Record, const QString& FileName) {
  return FPusher->Step(Record, FileName);
}

void TLANServerEngine::SetRowInfo(const TORVLANServerClientsListItem& Record, const QString& Text) {
  FRowInfo.insert(&Record, Text);
}

template <typename F>
void TLANServerEngine::ForEachTarget(F&& Fn) {
  if (!FDefinedClients) return;
  const QString self = FServerHost;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Enabled() && r->Identified() && r->Host().compare(self, Qt::CaseInsensitive) != 0) Fn(*r);
  }
}

void TLANServerEngine::Send_CommandStrToClients(const QString& Text) {
  if (FClientsConnected <= 0) return;
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(Text); });
}

QString TLANServerEngine::NETEditBaseLevel() {
  const std::optional<TLANNETEditProject> p = FNETEditProject ? FNETEditProject() : ProgramNETEditProject();
  if (!FLiveEditing.load() || !p) return QString();
  QString text = p->FileName + u';' + QString::number(p->LastSaveTime) + u';';
  for (int32_t v : {p->NrEditings, p->BaseUndoCount, p->BaseEndingIndex, p->CurrentEndingIndex, p->UndoCount, p->RedoCount})
    text += QString::number(v) + u';';
  return text;
}

void TLANServerEngine::Undo_Execute(int32_t NewUndoCount, int32_t NewEndingIndex, int32_t NrEditings,
                                       bool ForceDownload) {
  if (FClientsConnected <= 0 || !FLiveEditing.load()) return;
  const std::optional<TLANNETEditProject> p = FNETEditProject ? FNETEditProject() : ProgramNETEditProject();
  if (!p) return;
  const QString text = lan::Message(
      u"^SendNETEditExecute=", p->FileName + u';' + QString::number(p->LastSaveTime) + u';' +
                                   QString::number(NewUndoCount) + u';' + QString::number(NewEndingIndex) + u';' +
                                   QString::number(NrEditings) + u';' + (ForceDownload ? u'1' : u'0'));
  // Only clients playing the server's project and following its editing.
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    if (r.SameProjectAsServer() && r.DUDEvoEditing()) r.SendCommandString(text);
  });
}

void TLANServerEngine::ForceUpdateCurrentProjectFilesToClients() {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified() && r->MediaSync()) r->ForceClientFilesUpdate();
  }
}

void TLANServerEngine::ForceReloadObjectsToAllClients() {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified()) r->ForceClientReloadObjects();
  }
}

void TLANServerEngine::DevicesStatusStep(int64_t now) {
  if (now < NextDevicesStatusCheckTime || !ORVLAN_TCPServer->Listen() || FClientsConnected <= 0) return;
  NextDevicesStatusCheckTime = now + 100;
  if (FSentDevicesStatus != ProgramDevicesStatus()) ForceUpdateDevicesONOFFStatus();
}

void TLANServerEngine::ForceUpdateDevicesONOFFStatus() {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients) return;
  FSentDevicesStatus = ProgramDevicesStatus();
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified()) r->ForceDevicesStatus();
  }
}

void TLANServerEngine::Send_CloseProject(const QString& FileName) {
  if (!FEnabled.load() || FClientsConnected <= 0 || FileName.isEmpty()) return;
  Send_CommandStrToClients(lan::Message(u"^CloseProjectName=", FileName));
}

void TLANServerEngine::Send_SurfaceFont_TextData(int32_t Address, const QString& Text) {
  if (FClientsConnected <= 0) return;
  // The text ends where END stands; one inside it would cut the message.
  QString text = Text;
  text.remove(lan::EndTag());
  const QString message = lan::Message(u"^Deliver_SurfaceFont_TextData=", QString::number(Address) + u';' + text);
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(message); });
}

QString TLANServerEngine::SurfaceFontTextData(int32_t Address) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  TLumaVISO_ObjectDevice* d = e && Address >= 0 && Address <= 299 ? e->ObjectDevice(Address) : nullptr;
  return d ? d->GetSurfaceFont_TextData().remove(lan::EndTag()) : QString();
}

QString TLANServerEngine::GlobalColorManagementStatusMessage() {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  const TQMT_ColormanagementShaderStatus& status = e ? e->FColormanagementShaderStatus : Default_ColormanagementShaderStatus;
  return QStringLiteral("^SendGlobalColorManagementStatus") + lan::kNoParamMark +
         ColormanagementShaderStatusToString(status) + lan::EndTag();
}

void TLANServerEngine::SendGlobalColorManagementStatus(TORVLANServerClientsListItem& Record) {
  Record.SendCommandString(GlobalColorManagementStatusMessage());
}

void TLANServerEngine::SendGlobalColorManagementStatus() {
  if (!FEnabled.load() || FClientsConnected <= 0) return;
  const QString message = GlobalColorManagementStatusMessage();
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(message); });
}

void TLANServerEngine::ForceUpdateGlobalColorManagementStatus() {
  if (!ProgramClosing.load() && FEnabled.load()) NeedsUpdateGlobalColorManagementStatus = true;
}

void TLANServerEngine::Send_PlayPosition(int64_t Position) {
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendPlayPosition=", QString::number(Position));
  const QString info = QStringLiteral("Sended playposition: ") + MSecToTimeText_HMS(Position / 10000);
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    r.SendCommandString(text);
    SetRowInfo(r, info);
  });
}

void TLANServerEngine::Send_NewPlaybackStatus(int Status, int64_t LiveClockPosition) {
  FTransportStatus = Status;
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendStatus=", QString::number(Status) + u';' + QString::number(LiveClockPosition));
  const QString info = QStringLiteral("Sended status: ") + StatusName(Status);
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    r.SendCommandString(text);
    SetRowInfo(r, info);
  });
}

void TLANServerEngine::Send_PlaybackRate(float Rate) {
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendPlaybackRate=", lan::FixedRateText(Rate));
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    const float last = r.LastSendedPlaybackrate();
    if (last == Rate && !std::isnan(last)) return;
    r.SetLastSendedPlaybackrate(Rate);
    r.SendCommandString(text);
    r.SendCommandString_Flush(r.AssignedTCPClient());
  });
}

void TLANServerEngine::Send_BlackScreenMode(bool On, int64_t FadeTimeMS) {
  if (!FEnabled.load() || FClientsConnected <= 0 || !FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) FDefinedClients->GetORVLANServerClientsListItem(i)->StoreBlackScreenMode(On);
  const QString text = lan::Message(u"^SendBlackScreenMode=", lan::BoolText(On) + u';' + QString::number(FadeTimeMS));
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(text); });
}

void TLANServerEngine::SendShutdownCommand(const QString& Kind, QStringView Name) {
  if (!FEnabled.load()) {
    Log(QStringLiteral("Sending NO ") + Kind + QStringLiteral("-command: Server is OFF"));
    return;
  }
  QString line = QStringLiteral("Sending ") + Kind + QStringLiteral("-command to [");
  const QString text = lan::MessageNoParams(Name);
  if (FClientsConnected > 0)
    ForEachTarget([&](TORVLANServerClientsListItem& r) {
      r.SendCommandString(text);
      r.SendCommandString_Flush(r.AssignedTCPClient());
      line += u' ' + r.Name() + u' ';
    });
  if (FCapture->Broadcast(text)) line += QStringLiteral(" Capture-client ");
  Log(line + u']');
}

void TLANServerEngine::BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS) {
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendFreezeScreenModeBegin=", QString::number(TimeOutMS) + u';' +
                                                                        QString::number(FadeDurationMS));
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    r.SetScreenNotReady();
    r.SendCommandString(text);
  });
}

void TLANServerEngine::EndFreezeScreen(int32_t FadeDurationMS) {
  Send_CommandStrToClients(lan::Message(u"^SendFreezeScreenModeEnd=", QString::number(FadeDurationMS)));
}

bool TLANServerEngine::AnyClientScreenBusy() const {
  if (!FInitialized || !ORVLAN_TCPServer->Listen() || !FDefinedClients) return false;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    const TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified() && !r->ScreenReady()) return true;
  }
  return false;
}

void TLANServerEngine::Send_Interactivity_InputData(int32_t Destination, int32_t Address,
                                                       const TQMT_InteractivityInput& Request) {
  Send_CommandStrToClients(Get_InteractivityInputDataString(Destination, Address, Request));
}

void TLANServerEngine::Send_Interactivity_InputLiveCorrectionData(
    int32_t Destination, int32_t Address, int64_t StartTime, int64_t Offset,
    const std::vector<TQMT_InteractivityValueData>& Values) {
  Send_CommandStrToClients(
      Get_InteractivityInputLiveCorrectionDataString(Destination, Address, StartTime, Offset, Values));
}

void TLANServerEngine::ForceUpdateFileToClients(const QString& FileName) {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients || !QFileInfo(FileName).isFile()) return;
  // A changed file the clients may not have: they are never told to fetch it.
  if (!lan::MayServeFile(LANServedFiles(), FileName)) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified() && r->MediaSync()) r->AddFileToUpload(FileName);
  }
}

void TLANServerEngine::PushPresetFileToClientsUsingIt(
    const QString& FileName,
    const std::function<bool(const TQMT_SingleAdapterPresentationConfiguration&, const QString&)>& Uses) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* preset = ServerPreset();
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients || !preset) return;
  const QString key = QFileInfo(FileName).completeBaseName();
  const int heads = preset->GetAdaptersCount();
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (!r->Identified()) continue;
    for (int k = 0; k < r->GetHeadsCount(); ++k) {
      const int h = r->GetHeadsNr(k);
      if (h < 0 || h >= heads) continue;
      const TQMT_SingleAdapterPresentationConfiguration* head = preset->GetAdapterConfig(h);
      if (head && Uses(*head, key)) {
        r->UploadStringFileOnPrimarySocket(FileName);
        break;  // once per record
      }
    }
  }
}

void TLANServerEngine::ForceUpdateWarpFileToClientsUsingIt(const QString& FileName) {
  PushPresetFileToClientsUsingIt(FileName, [](const TQMT_SingleAdapterPresentationConfiguration& h, const QString& key) {
    if (h.WarpEnabled && SameKey(h.WarpName, key)) return true;
    for (int e = 1; e < kSoftedgeAreaCount; ++e)
      if (h.SoftedgeMaskWarpEnabled[size_t(e)] && SameKey(h.SoftedgeMaskWarpName[size_t(e)], key)) return true;
    return false;
  });
}

void TLANServerEngine::ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName) {
  PushPresetFileToClientsUsingIt(FileName, [](const TQMT_SingleAdapterPresentationConfiguration& h, const QString& key) {
    for (int e = 0; e < kSoftedgeAreaCount; ++e)
      if (h.Resulting_SoftedgeArea[size_t(e)] && SameKey(h.SoftedgeMaskName[size_t(e)], key)) return true;
    return false;
  });
}

void TLANServerEngine::Send_ExitProgram() { SendShutdownCommand(QStringLiteral("Exit"), u"^SendExitProgram"); }

void TLANServerEngine::Send_SystemPowerOFF() {
  SendShutdownCommand(QStringLiteral("Shutdown"), u"^SendSystemPowerOFF");
}

TQMT_MultiAdapterPresentationConfiguration_Preset* TLANServerEngine::ServerPreset() const {
  return FAdapterConfigurator ? FAdapterConfigurator->GetCurrentPreset() : nullptr;
}
