/*
 * Receives text over TCP or UDP, filters it, hands it to the remote command processing and sends
 * typed text to the connected peers. The first IdleAction loads the settings through
 * InitializeOnce and opens the server if it is enabled; RefreshControls then copies the server's
 * state into the window about every two seconds, and FormWillBeClosed writes the settings back. A
 * TCP peer passes Accept once and ClientRead for its data, while a UDP datagram passes ClientRead
 * alone. There size, rate and password are checked before ProcessReceivedText sees any text.
 */
#include "remote/Form_ORVTCPIPServer.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/RemoteChannelPage.h"
#include "remote/RemoteHeaderLayout.h"
#include "remote/SimpleTCP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kSection = QStringLiteral("ORV_TCPIP_Server");
const QString kLogTag = QStringLiteral("ORV-TCP/IP Server");
const QByteArray kAuthPrefix = QByteArrayLiteral(".AUTH=");
constexpr int kMaxAuthLine = 1024;

}  // namespace

TFormORVTCPIPServer::TFormORVTCPIPServer(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("FormORVTCPIPServer"));
  setWindowTitle(QStringLiteral("TCP/IP Server"));
  auto* outer = new QVBoxLayout(this);
  const TRemoteAddressBox box = BuildRemoteAddressBox(this, QStringLiteral("TCP/IP Server"), QStringLiteral("Server"));
  GroupBox_Server_Settings = box.GroupBox;
  outer->addWidget(GroupBox_Server_Settings);
  ComboBox_Host = box.ComboBox_Host;
  ComboBox_Host->setEnabled(false);
  Edit_Port = box.Edit_Port;
  CheckBox_ServerEnabled = box.CheckBox_Enabled;
  CheckBox_ServerConnected = box.CheckBox_Connected;
  CheckBox_UDP = box.CheckBox_UDP;
  Access = BuildRemoteAccessBox(this, false);
  outer->addWidget(Access.GroupBox);

  const TRemoteChannelPage page = BuildRemoteChannelPage(this);
  FPage = page;
  Panel_BaseContent = page.Panel_BaseContent;
  Panel_BaseContent->setEnabled(false);
  outer->addWidget(Panel_BaseContent, 1);
  PageControl_Content = page.PageControl_Content;
  GroupBox_SendData = page.GroupBox_SendData;
  Edit_DataToSend = page.Edit_DataToSend;
  ComboBox_AppendToSendData = page.ComboBox_AppendToSendData;
  ListBox_DataToSend = page.ListBox_DataToSend;
  GroupBox_Messages = page.GroupBox_Messages;
  Memo_Log = page.Memo_Log;
  Frame_QMT_CommandsInputsPreset1 = page.Frame_QMT_CommandsInputsPreset1;
  FLog = TRemoteLogMemo(Memo_Log);

  SimpleTCPServer1 = new TSimpleTCPServer(this);
  SimpleTCPServer1->SetPort(5000);
  SimpleTCPServer1->SetAllowChangeHostAndPortOnConnection(true);
  SimpleTCPServer1->OnAccept = [this](QObject*, TSimpleTCPClient* c, bool& accept) { Accept(c, accept); };
  SimpleTCPServer1->OnClientConnected = [this](QObject*, TSimpleTCPClient* c) { ClientConnected(c); };
  SimpleTCPServer1->OnClientDisconnected = [this](QObject*, TSimpleTCPClient* c) { ClientDisconnected(c); };
  SimpleTCPServer1->OnClientRead = [this](QObject*, TSimpleTCPClient* c, QBuffer& s) { ClientRead(c, s); };
  SimpleTCPServer1->OnError = [this](QObject*, TSocketHandle s, int32_t code, const QString& m) {
    ServerError(s, code, m);
  };
  // The login state is keyed by the client's pointer, so the entry must go with the object.
  // Otherwise a later client allocated at the same address would find Authenticated already set.
  SimpleTCPServer1->OnDestroy = [this](QObject* Sender, TSimpleTCPClient* c) {
    if (Sender == SimpleTCPServer1) FConnectionStates.remove(c);
  };

  connect(Edit_Port, &QLineEdit::editingFinished, this, &TFormORVTCPIPServer::Edit_PortExit);
  connect(CheckBox_ServerEnabled, &QCheckBox::clicked, this, &TFormORVTCPIPServer::CheckBox_ServerEnabledClick);
  connect(CheckBox_UDP, &QCheckBox::clicked, this, &TFormORVTCPIPServer::CheckBox_UDPClick);
  connect(Edit_DataToSend, &QLineEdit::returnPressed, this, [this] { SendData(Edit_DataToSend->text()); });
  ConnectRemoteAccessBox(Access, kSection, [this] { AccessChanged(); });
}

TFormORVTCPIPServer::~TFormORVTCPIPServer() {
  // The server's handlers reach into this window; it stops before the members go.
  SimpleTCPServer1->OnClientDisconnected = nullptr;
  SimpleTCPServer1->OnDestroy = nullptr;
  SimpleTCPServer1->OnError = nullptr;
  // SetListen may throw, and an exception leaving a destructor would end the program.
  try {
    SimpleTCPServer1->SetListen(false);
  } catch (const std::exception&) {
  }
  // Deleted here although this window is its parent: Qt deletes children in the base class's
  // destructor, when the members the handlers use are already gone.
  delete SimpleTCPServer1;
}

void TFormORVTCPIPServer::SetManager(TQMT_RemoteCommands_Manager* Manager) {
  FManager = Manager;
  Frame_QMT_CommandsInputsPreset1->SetManager(Manager);
}

TQMT_RemoteCommands_Manager* TFormORVTCPIPServer::Manager() const {
  return FManager ? FManager : RemoteCommandsManager();
}

// The source is kept in FInterfaces as well, because LoadSecuritySettings replaces FAllowedPeers
// with a new object that knows nothing of it.
void TFormORVTCPIPServer::SetInterfaceNetworks(TInterfaceNetworksSource Source) {
  FInterfaces = std::move(Source);
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
}

int64_t TFormORVTCPIPServer::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

// Cuts the text to MaxLogLineLength, since parts of it can come from settings or from a peer.
void TFormORVTCPIPServer::ServerLog(const QString& Text) { LogEntry(Text.left(MaxLogLineLength), true, false, kLogTag); }

// Reads the bind address, the peer list and the password verifier. It does not reopen a listening
// server; AccessChanged does that when the address differs.
void TFormORVTCPIPServer::LoadSecuritySettings() {
  SimpleTCPServer1->SetBindAddress(GlobalSettings_ReadString(kSection, QStringLiteral("BindAddress"),
                                                             QStringLiteral("0.0.0.0")));
  FAllowedPeers = TAllowedPeers(GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("local")));
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
  for (const QString& bad : FAllowedPeers.Rejected())
    ServerLog(QStringLiteral("AllowedPeers: ignored entry [") + bad + QLatin1Char(']'));
  FPasswordVerifier = LoadRemotePasswordVerifier(kSection);
}

void TFormORVTCPIPServer::AccessChanged() {
  // Read before the reload, which overwrites the server's address; without this copy the
  // comparison below could not see a change.
  const QString bound = SimpleTCPServer1->BindAddress();
  LoadSecuritySettings();
  // Connections already taken keep their authentication; new ones meet the new rules.
  if (SimpleTCPServer1->BindAddress() == bound || !SimpleTCPServer1->Listen()) return;
  // If opening again throws, the server stays as SetListen left it and the reason is logged; the
  // next RefreshControls sets the Enabled box from Listen().
  try {
    SimpleTCPServer1->SetListen(false);
    SimpleTCPServer1->SetListen(true);
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
}

// Runs its body once, on the first idle step. The flag is set before the work, so a setting that
// fails is logged once and not tried again on each later step.
bool TFormORVTCPIPServer::InitializeOnce() {
  if (FInitialized) return true;
  FInitialized = true;
  NextIdleTime = 0;
  Edit_DataToSend->clear();
  LoadRemoteAccessBox(Access, kSection);
  LoadSecuritySettings();
  try {
    // Port and protocol are set before SetListen, so that the server opens with the saved values.
    // An exception from any of these calls skips the rest of the block, but the window's other
    // settings are still loaded.
    SimpleTCPServer1->SetPort(uint16_t(GlobalSettings_ReadInteger(kSection, QStringLiteral("Port"), 5000)));
    SimpleTCPServer1->SetUDPSocket(GlobalSettings_ReadBool(kSection, QStringLiteral("UDP"), SimpleTCPServer1->UDPSocket()));
    const bool enabled = GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false);
    if (enabled != SimpleTCPServer1->Listen()) SimpleTCPServer1->SetListen(enabled);
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
  LoadRemoteChannelPageSettings(FPage, kSection);
  Frame_QMT_CommandsInputsPreset1->OnPresetNameChanged = [this](QObject*, const QString& name) {
    SetInputPresetName(name);
  };
  // With no preset assigned, SetInputPresetName cannot return early on an equal name and really
  // looks up the saved one.
  FLocal_InputsPreset = nullptr;
  SetInputPresetName(GlobalSettings_ReadString(kSection, QStringLiteral("InputPreset"), QStringLiteral("unnamed")));
  FSocketReadNr = 0;
  FInput.Clear();
  // 255 is a value RefreshControls does not produce: it computes the connection count, limited to
  // 16, or 1000, plus 10000 under the tools lock. So the first refresh sets the caption.
  mTitleCaptionTagSoll = mTitleCaptionTagIst = 255;
  ColumnsFileName = ConfigurationFolder + QStringLiteral("ORV_TCPIP_Server_Header.cfg");
  QString error;
  if (!LoadHeaderLayout(Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset, ColumnsFileName, error))
    ServerLog(error);
  return true;
}

// InitializeOnce sets NextIdleTime to 0, so the first step also refreshes the controls; after that
// they are refreshed at most every 2000 ms. Exceptions end here and do not reach the caller of the
// idle step.
void TFormORVTCPIPServer::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    InitializeOnce();
    if (IdleTime < NextIdleTime) return;
    NextIdleTime = IdleTime + 2000;
    RefreshControls();
  } catch (const std::exception& e) {
    ServerLog(QStringLiteral("TFormORVTCPIPServer.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormORVTCPIPServer::RefreshControls() {
  TSimpleTCPServer* s = SimpleTCPServer1;
  Panel_BaseContent->setEnabled(!Lock_ToolsWindows);
  Frame_QMT_CommandsInputsPreset1->IdleAction(this, NextIdleTime);
  // The field is written only when the server's port differs from the one last shown, so a refresh
  // does not wipe out a number being typed. The initial -1 equals no port, which makes the first
  // refresh fill the field.
  if (FShownPort != s->Port()) {
    FShownPort = s->Port();
    Edit_Port->setText(QString::number(FShownPort));
  }
  if (FShownUDP != int(s->UDPSocket())) {
    FShownUDP = int(s->UDPSocket());
    CheckBox_UDP->setChecked(s->UDPSocket());
  }
  const QString host = s->LocalHostName();
  const QString ip = s->LocalIP();
  if (host != mLocalHostName || ip != mLocalIP) {
    mLocalHostName = host;
    mLocalIP = ip;
    ComboBox_Host->setEditText(host + QStringLiteral("  (") + ip + QLatin1Char(')'));
  }
  CheckBox_ServerEnabled->setChecked(s->Listen());
  const int count = int(s->FConnections.size());
  if (count != FShownConnections) {
    FShownConnections = count;
    CheckBox_ServerConnected->setChecked(count > 0);
    CheckBox_ServerConnected->setText(count > 0 ? QStringLiteral("Connected (%1)").arg(count) : QStringLiteral("Connected"));
  }
  // Packs the caption's whole state into one number, so one comparison tells whether to set the
  // title. Listening with 3 connections under the tools lock gives 10003: the degree sign is
  // added, 10000 comes off, and the caption ends in "(ON (3))". Not listening gives 1000, which
  // adds no suffix.
  mTitleCaptionTagSoll = (s->Listen() ? count : 1000) + (Lock_ToolsWindows ? 10000 : 0);
  if (mTitleCaptionTagSoll != mTitleCaptionTagIst) {
    mTitleCaptionTagIst = mTitleCaptionTagSoll;
    int state = mTitleCaptionTagIst;
    QString caption = QStringLiteral("TCP/IP Server");
    if (state >= 10000) {
      caption += QChar(0x00B0);
      state -= 10000;
    }
    if (state != 1000) caption += QStringLiteral(" (ON (%1))").arg(state);
    setWindowTitle(caption);
  }
}

void TFormORVTCPIPServer::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Port"), SimpleTCPServer1->Port());
  GlobalSettings_WriteBool(kSection, QStringLiteral("UDP"), SimpleTCPServer1->UDPSocket());
  // Saves whether the server is listening, not what the box shows; a start that failed is
  // therefore saved as disabled.
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), SimpleTCPServer1->Listen());
  SaveRemoteChannelPageSettings(FPage, kSection);
  GlobalSettings_WriteString(kSection, QStringLiteral("InputPreset"), InputPresetName());
  GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), SimpleTCPServer1->BindAddress());
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), FAllowedPeers.Text());
  Frame_QMT_CommandsInputsPreset1->SaveCurrentPresetIfModified();
  QString error;
  // ColumnsFileName is empty until InitializeOnce has run; a window closed before that has no
  // layout to save.
  if (!ColumnsFileName.isEmpty() &&
      !SaveHeaderLayout(Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset, ColumnsFileName, error))
    ServerLog(error);
}

QString TFormORVTCPIPServer::InputPresetName() const {
  return FLocal_InputsPreset ? FLocal_InputsPreset->PresetName() : QStringLiteral("unnamed");
}

// Names are compared without regard to case, so "Show" and "show" keep the current preset. Without
// a manager nothing changes.
void TFormORVTCPIPServer::SetInputPresetName(const QString& Value) {
  if (FLocal_InputsPreset && FLocal_InputsPreset->PresetName().compare(Value, Qt::CaseInsensitive) == 0) return;
  if (TQMT_RemoteCommands_Manager* m = Manager()) SwitchLocalInputsPreset(m->FindOrAddInputPreset(Value, true, nullptr));
}

void TFormORVTCPIPServer::SwitchLocalInputsPreset(TQMT_RemoteCommand_InputsPreset* Preset) {
  if (Preset == FLocal_InputsPreset) return;
  // The old preset is written to its file before the pointer moves on, because afterwards this
  // window no longer refers to it.
  if (FLocal_InputsPreset) FLocal_InputsPreset->SaveToFile();
  FLocal_InputsPreset = Preset;
  Frame_QMT_CommandsInputsPreset1->SetAssigned_CommandsInputsPreset(Preset);
}

void TFormORVTCPIPServer::AddMessage(const QString& Message) {
  if (ProgramNotRunning.load()) return;
  FLog.AddLogLine(RemoteLogTime() + QStringLiteral("  Message: ") + Message);
}

// Writes at most one line a minute for a peer, whatever the reason, so a peer that keeps trying
// cannot flood the log. A refusal at 0 ms is logged, further ones up to 59999 ms are silent, and
// one at 60000 ms is logged again.
void TFormORVTCPIPServer::LogRefusal(const QString& Peer, const QString& Reason) {
  const int64_t now = Now();
  auto it = FRefusalLogged.find(Peer);
  if (it != FRefusalLogged.end() && now - it.value() < 60000) return;
  // Bounds the memory taken by many different addresses. The price is that a peer forgotten here
  // may be logged again within its minute.
  if (FRefusalLogged.size() > 4096) FRefusalLogged.clear();
  FRefusalLogged.insert(Peer, now);
  const QString text = QStringLiteral("Refused ") + Peer + QStringLiteral(": ") + Reason;
  ServerLog(text);
  AddMessage(text);
}

// Counts messages in windows of one second, each starting with the first message after the last
// window ran out. With a limit of 100, messages 1 to 100 return true and 101 returns false until
// the window is 1000 ms old. The key holds no port, so several connections of one host share a
// count.
bool TFormORVTCPIPServer::RateAllows(const QString& Peer) {
  const int64_t now = Now();
  if (FPeerRates.size() > 4096) FPeerRates.clear();
  TPeerRate& r = FPeerRates[Peer];
  // A clock that went backwards also opens a new window; otherwise the old count would stand until
  // the clock had caught up.
  if (now - r.WindowStart >= 1000 || now < r.WindowStart) {
    r.WindowStart = now;
    r.Count = 0;
  }
  return ++r.Count <= MaxPeerMessagesPerSecond;
}

// Changes the flag only to refuse; a peer that passes both tests keeps the value handed in. Host
// text that is no address gives a null address, which Allows takes only with "*".
void TFormORVTCPIPServer::Accept(TSimpleTCPClient* Client, bool& Accept) {
  const QString peer = Client->Host();
  if (!FAllowedPeers.Allows(QHostAddress(peer))) {
    Accept = false;
    LogRefusal(peer, QStringLiteral("not an allowed peer"));
  } else if (int(SimpleTCPServer1->FConnections.size()) >= MaxServerConnections) {
    Accept = false;
    LogRefusal(peer, QStringLiteral("too many connections"));
  }
}

bool TFormORVTCPIPServer::PasswordMatches(const QByteArray& Line) const {
  QByteArray l = Line;
  // The line was cut at the line feed, so a sender using CR LF leaves a CR that would otherwise
  // count as part of the password. The prefix test after it is case-sensitive.
  if (l.endsWith('\r')) l.chop(1);
  if (!l.startsWith(kAuthPrefix)) return false;
  return EditPassword_Verify(QString::fromUtf8(l.mid(kAuthPrefix.size())), FPasswordVerifier);
}

// With no password set everything passes unchanged. On success Bytes keeps what follows the
// password line, so a command sent in the same packet is still run; on failure it is empty.
bool TFormORVTCPIPServer::Authenticate(TSimpleTCPClient* Client, QByteArray& Bytes) {
  if (FPasswordVerifier.isEmpty()) return true;
  // A datagram has no connection to remember a login by, so each one must carry the complete line
  // with its line feed. From ".AUTH=x\n.Go" the text ".Go" remains.
  if (!Client) {
    const qsizetype end = Bytes.indexOf('\n');
    const bool ok = end >= 0 && PasswordMatches(Bytes.left(end));
    Bytes = ok ? Bytes.mid(end + 1) : QByteArray();
    return ok;
  }
  TConnectionState& state = FConnectionStates[Client];
  if (state.Authenticated) return true;
  // TCP may deliver the line in pieces, so they are collected until a line feed arrives. Up to
  // kMaxAuthLine bytes without one mean "wait"; beyond that the attempt counts as failed, which
  // bounds Pending.
  state.Pending += Bytes;
  Bytes.clear();
  const qsizetype end = state.Pending.indexOf('\n');
  if (end < 0 && state.Pending.size() <= kMaxAuthLine) return false;
  const bool ok = end >= 0 && end <= kMaxAuthLine && PasswordMatches(state.Pending.left(end));
  if (ok) {
    state.Authenticated = true;
    Bytes = state.Pending.mid(end + 1);
    state.Pending.clear();
    return true;
  }
  LogRefusal(Client->Host(), QStringLiteral("wrong password"));
  // Nothing may use state or Client after this call: closing can destroy the client, and OnDestroy
  // then removes the entry that state refers to. The log line above needs the host and so comes
  // first.
  SimpleTCPServer1->CloseConnection(Client);
  return false;
}

// A null Client means a UDP datagram. Those never pass Accept, so the peer list is checked here
// for them. The peer's name is copied at the start, because Authenticate may close the connection.
void TFormORVTCPIPServer::ClientRead(TSimpleTCPClient* Client, QBuffer& Stream) {
  QByteArray bytes = Stream.readAll();
  const QString peer = Client ? Client->Host() : SimpleTCPServer1->UDPRemoteAddress().toString();
  if (!Client && !FAllowedPeers.Allows(SimpleTCPServer1->UDPRemoteAddress())) {
    LogRefusal(peer, QStringLiteral("not an allowed peer"));
    return;
  }
  if (bytes.size() > MaxServerReadBytes) {
    LogRefusal(peer, QStringLiteral("read of %1 bytes").arg(bytes.size()));
    return;
  }
  // Counted before the password is checked, so wrong guesses use up the peer's allowance too.
  if (!RateAllows(peer)) {
    LogRefusal(peer, QStringLiteral("more than %1 messages a second").arg(MaxPeerMessagesPerSecond));
    return;
  }
  if (!Authenticate(Client, bytes)) {
    if (!Client) LogRefusal(peer, QStringLiteral("wrong password"));
    return;
  }
  // The packet held just the password line, so there is nothing to run, count or log.
  if (bytes.isEmpty()) return;
  const QString r = ProcessReceivedText(Manager(), FLocal_InputsPreset, FInput, RemoteAnsiToText(bytes),
                                        TRemoteCommandChannel::TcpUdp);
  ++FSocketReadNr;
  const QString head = RemoteLogTime() + QStringLiteral(" In#") + QString::number(FSocketReadNr) + QStringLiteral("  ");
  const QString l = Client ? head + Client->Host() + QStringLiteral("(@") + QString::number(Client->Port()) +
                                 QStringLiteral("): ") + r
                           : head + QStringLiteral("->UDP: ") + r;
  FLog.AddLogLine(l);
  FLog.InsertAtTop(l);
}

void TFormORVTCPIPServer::ClientConnected(TSimpleTCPClient* Client) {
  AddMessage(QStringLiteral("Connected: ") + Client->Host() + QStringLiteral("(@") + QString::number(Client->Port()) +
             QLatin1Char(')'));
  FInput.Clear();
}

void TFormORVTCPIPServer::ClientDisconnected(TSimpleTCPClient* Client) {
  AddMessage(QStringLiteral("Disconnected: ") + Client->Host() + QStringLiteral("(@") +
             QString::number(Client->Port()) + QLatin1Char(')'));
}

void TFormORVTCPIPServer::ServerError(TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg) {
  AddMessage(QStringLiteral("Error (Socket ") + QString::number(Socket) + QStringLiteral("): ") + ErrorMsg +
             QStringLiteral(" (Code: ") + QString::number(ErrorCode) + QLatin1Char(')'));
}

// Sends to the connected clients, but does nothing while the server is not listening: no history
// entry and no log line.
void TFormORVTCPIPServer::SendData(const QString& Data) {
  try {
    QString text = Data;
    // A leading label in square brackets is not sent: "[Light on].Go" goes out as ".Go". Without a
    // closing bracket the text stays as it is.
    if (text.startsWith(QLatin1Char('['))) {
      const qsizetype close = text.indexOf(QLatin1Char(']'));
      if (close > 0) text.remove(0, close + 1);
    }
    if (!SimpleTCPServer1->Listen()) return;
    const QString sent = text + LineEndingText(ComboBox_AppendToSendData->currentIndex());
    const QByteArray bytes = RemoteTextToAnsi(sent);
    SimpleTCPServer1->Broadcast(bytes.constData(), int32_t(bytes.size()));
    AddToSendHistory(ListBox_DataToSend, RemoteLogTime() + QStringLiteral("  ") + sent);
    FLog.AddLogLine(RemoteLogTime() + QStringLiteral(" Out: ") + text);
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
}

void TFormORVTCPIPServer::Edit_PortExit() {
  bool ok = false;
  const int port = Edit_Port->text().toInt(&ok);
  // The range is checked before the cast, which would otherwise wrap: 65616 would become port 80.
  // On a bad entry the field goes back to the server's port.
  if (!ok || port < 0 || port > 65535) {
    ServerLog(QStringLiteral("'") + Edit_Port->text() + QStringLiteral("' is not a valid integer value"));
    Edit_Port->setText(QString::number(SimpleTCPServer1->Port()));
    return;
  }
  try {
    SimpleTCPServer1->SetPort(uint16_t(port));
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
}

// If SetListen throws, the box may disagree with the server for a moment; RefreshControls sets it
// from Listen() on its next run.
void TFormORVTCPIPServer::CheckBox_ServerEnabledClick() {
  try {
    if (CheckBox_ServerEnabled->isChecked() != SimpleTCPServer1->Listen())
      SimpleTCPServer1->SetListen(CheckBox_ServerEnabled->isChecked());
  } catch (const std::exception& e) {
    ServerLog(QString::fromUtf8(e.what()));
  }
}

void TFormORVTCPIPServer::CheckBox_UDPClick() {
  SimpleTCPServer1->SetUDPSocket(CheckBox_UDP->isChecked());
  // Forgets the shown state, so the next refresh sets the box from what the server really uses,
  // even if it did not take the change.
  FShownUDP = -1;
}
