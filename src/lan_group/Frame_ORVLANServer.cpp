#include "lan_group/Frame_ORVLANServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "lan_group/Frame_ORVLANServerConnection.h"
#include "lan_group/LANCaptureServer.h"
#include "lan_group/LANFilePusher.h"
#include "lan_group/LANSockets.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "core/SearchPath_Manager.h"
#include "audio/WaveMixer.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/LANWheel.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "playback/GlobalMedia_Manager.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "lan_group/Dialog_ORVLANServerHeadConfiguration.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/SimpleTCP.h"
#include "ui/QMT_Components.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "project/MehrSpurProjekt.h"
#include "project/Undo_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"
#include "visual/QMT_InteractivityManagementClasses_LAN.h"

#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTime>
#include <QVBoxLayout>
#include <QVariant>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET Server");
const QString kSection = QStringLiteral("ORV_LAN_SERVER_Settings");
const QString kLocalClientSection = QStringLiteral("ORV_LAN_SERVER_LocalClient");
const QString kDefinedClientSection = QStringLiteral("ORV_LAN_SERVER_DefinedClient");
const QString kCaption = QStringLiteral("ORV-NET Server");
const QString kServerPresetPrefix = QStringLiteral("LAN_Server_Current");
// The local preview waits for a later step rather than hold up the frame being drawn.
constexpr uint32_t kPreviewRenderingWaitMS = 1;

using TPresetManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

TQMT_D3D_Renderer* Renderer() { return GlobalRenderer.load(); }

TPresetManager* RendererPresets(TQMT_D3D_Renderer* R) {
  return R ? dynamic_cast<TPresetManager*>(R->AdapterConfigurator()) : nullptr;
}

using lan::PeerText;
using lan::QtSocketOf;

QString StatusName(int Status) {
  static const std::array<const char*, 5> names = {"Closed", "Stopped", "Paused", "Playing", "Recording"};
  return Status >= 0 && Status < int(names.size()) ? QString::fromLatin1(names[size_t(Status)]) : QString::number(Status);
}

// The preview mode of the frame that last set it; the renderer reads it every frame.
std::atomic<bool> g_LocalScreenPreviewMode{false};

// The time-out edits' form, "00:00:00.000".
QString CaptureTimeText(int64_t MSec) { return MSecToTimeStr(std::max<int64_t>(MSec, 0), 0).rightJustified(12, u'0'); }

}  // namespace

TFrame_ORVLANServer::TFrame_ORVLANServer(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("Frame_ORVLANServer"));
  FCapture = std::make_unique<TLANCaptureServer>(TLANCaptureServer::TLinks{
      [this] { return Now(); },
      [this](const QString& Line) { Log(Line); },
      [this](const QString& Line) {
        SetStatusText(Line);
        Log(Line);
      },
      [this](TSimpleTCPClient* c) { return PeerAllowed(c); },
      [this] { NextUpdateClientsStatusTime = Now() + 100; },
      [this](TSimpleTCPServer* Server, TSocketHandle Socket, int32_t Code, const QString& Message) {
        ServerError(Server, Socket, Code, Message);
      }});
  auto* outer = new QVBoxLayout(this);
  GroupBox_ORVLANServer = new QGroupBox(kCaption, this);
  auto* top = new QHBoxLayout(GroupBox_ORVLANServer);
  Edit_Host = new QLineEdit(GroupBox_ORVLANServer);
  Edit_Host->setReadOnly(true);
  ComboBox_Port = new QComboBox(GroupBox_ORVLANServer);
  ComboBox_Port->setEditable(true);
  ComboBox_Port->setEditText(QStringLiteral("47001"));
  CheckBox_ServerEnabled = new QCheckBox(QStringLiteral("Enabled"), GroupBox_ORVLANServer);
  CheckBox_ServerEnabled->setToolTip(QStringLiteral("Enabled/Disable ORV-LAN Server (listening)"));
  CheckBox_ServerConnected = new QCheckBox(QStringLiteral("Connected"), GroupBox_ORVLANServer);
  CheckBox_ServerConnected->setToolTip(QStringLiteral("If checked, there is a connection to a client"));
  CheckBox_ServerConnected->setEnabled(false);
  top->addWidget(Edit_Host);
  top->addWidget(ComboBox_Port);
  top->addWidget(CheckBox_ServerEnabled);
  top->addWidget(CheckBox_ServerConnected);
  outer->addWidget(GroupBox_ORVLANServer);

  auto* status = new QGroupBox(QStringLiteral("Status"), this);
  auto* statusLayout = new QHBoxLayout(status);
  Label_Status = new QLabel(QStringLiteral("OK"), status);
  statusLayout->addWidget(Label_Status);
  outer->addWidget(status);

  GroupBox_CaptureServer = new QGroupBox(QStringLiteral("Capture server"), this);
  auto* capture = new QHBoxLayout(GroupBox_CaptureServer);
  CheckBox_CaptureServerEnabled = new QCheckBox(QStringLiteral("Enabled"), GroupBox_CaptureServer);
  CheckBox_CaptureServerConnected = new QCheckBox(QStringLiteral("connected"), GroupBox_CaptureServer);
  CheckBox_CaptureServerConnected->setEnabled(false);
  CheckBox_CaptureServerEnabled->setToolTip(QStringLiteral("If checked, process input from Capture server"));
  CheckBox_CaptureServerConnected->setToolTip(QStringLiteral("If checked, there is a connection to a Capture server"));
  CheckBox_CaptureInputTimeOut_Enabled = new QCheckBox(QStringLiteral("Input timeout"), GroupBox_CaptureServer);
  CheckBox_CaptureInputTimeOut_Enabled->setObjectName(QStringLiteral("CheckBox_CaptureInputTimeOut_Enabled"));
  CheckBox_CaptureInputTimeOut_Enabled->setToolTip(QStringLiteral("Enable processing of input timeout command(s)"));
  MouseUpDownEdit_CaptureInputTimeOut = new TMouseUpDownEdit(GroupBox_CaptureServer);
  MouseUpDownEdit_CaptureInputTimeOut->setObjectName(QStringLiteral("MouseUpDownEdit_CaptureInputTimeOut"));
  MouseUpDownEdit_CaptureInputTimeOut->setText(CaptureTimeText(0));
  MouseUpDownEdit_CaptureInputTimeOut->setToolTip(QStringLiteral(
      "If no capture input is received for the given time, execute command(s) in the next field (<=0 -> disabled)"));
  MouseUpDownEdit_CaptureInputTimeOut->AllowNegative = false;
  MouseUpDownEdit_CaptureInputTimeOut->EvMouseUpDown = [this](QObject*, bool Up) {
    if (ChangeDigitAtCursor(MouseUpDownEdit_CaptureInputTimeOut, Up, false)) MouseUpDownEdit_CaptureInputTimeOutExit();
  };
  MouseUpDownEdit_CaptureInputTimeOut->OnExit = [this](QObject*) { MouseUpDownEdit_CaptureInputTimeOutExit(); };
  Edit_ExecuteOnInputTimeOut = new QLineEdit(GroupBox_CaptureServer);
  Edit_ExecuteOnInputTimeOut->setObjectName(QStringLiteral("Edit_ExecuteOnInputTimeOut"));
  Edit_ExecuteOnInputTimeOut->setToolTip(QStringLiteral("Command(s) to execute if input-timeout is reached"));
  Edit_ExecuteOnInputTimeOut->installEventFilter(this);
  Label_CaptureServerInputTimeout = new QLabel(u'[' + CaptureTimeText(0) + u']', GroupBox_CaptureServer);
  Label_CaptureServerInputTimeout->setToolTip(QStringLiteral("Actual input lag"));
  connect(CheckBox_CaptureServerEnabled, &QCheckBox::toggled, this, [this](bool On) { FCapture->SetEnabled(On); });
  connect(CheckBox_CaptureInputTimeOut_Enabled, &QCheckBox::toggled, this,
          [this](bool On) { FCapture->SetTimeOutEnabled(On); });
  connect(Edit_ExecuteOnInputTimeOut, &QLineEdit::textChanged, this,
          [this](const QString& Text) { FCapture->SetTimeOutCommands(Text); });
  FCapture->SetEnabled(CheckBox_CaptureServerEnabled->isChecked());
  capture->addWidget(CheckBox_CaptureServerEnabled);
  capture->addWidget(CheckBox_CaptureServerConnected);
  capture->addWidget(CheckBox_CaptureInputTimeOut_Enabled);
  capture->addWidget(MouseUpDownEdit_CaptureInputTimeOut);
  capture->addWidget(Edit_ExecuteOnInputTimeOut, 1);
  capture->addWidget(Label_CaptureServerInputTimeout);
  outer->addWidget(GroupBox_CaptureServer);

  PageControl = new QTabWidget(this);
  TabSheet_Clients = new QWidget(PageControl);
  auto* clients = new QVBoxLayout(TabSheet_Clients);
  clients->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout();
  CheckBox_DUDEVO_LiveEditing = new QCheckBox(QStringLiteral("NET Editing"), TabSheet_Clients);
  CheckBox_DUDEVO_LiveEditing->setToolTip(
      QStringLiteral("NET Editing allows to sync all clients to every editing done on the server"));
  CheckBox_DUDEVO_LiveEditing->setChecked(true);
  header->addWidget(CheckBox_DUDEVO_LiveEditing);
  Button_ForceAllClientsToRequestUpdateOfProjectFiles = new QPushButton(QStringLiteral("U"), TabSheet_Clients);
  Button_ForceAllClientsToRequestUpdateOfProjectFiles->setToolTip(
      QStringLiteral("Update: newer files of the project are copied from the server to every client playing the same project"));
  Button_ReloadObjectsALL = new QPushButton(QStringLiteral("R"), TabSheet_Clients);
  Button_ReloadObjectsALL->setToolTip(QStringLiteral("Reload objects on all connected clients"));
  Button_Client_Add = new QPushButton(QStringLiteral("Add"), TabSheet_Clients);
  Button_DeleteSelected = new QPushButton(QStringLiteral("Delete"), TabSheet_Clients);
  header->insertWidget(0, Button_DeleteSelected);
  header->insertWidget(0, Button_Client_Add);
  connect(Button_Client_Add, &QPushButton::clicked, this, [this] { Button_Client_AddClick(); });
  connect(Button_DeleteSelected, &QPushButton::clicked, this, [this] { Button_DeleteSelectedClick(); });
  // One column caption per record property, above its ALL box where it has one. Each box sets
  // its flag on every record; a click only, not the status pass showing the state.
  using TFlagSetter = void (TORVLANServerClientsListItem::*)(bool);
  const auto column = [&](const QString& Caption, const QString& Hint) {
    auto* cell = new QWidget(TabSheet_Clients);
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(1, 0, 1, 0);
    v->setSpacing(0);
    auto* label = new QLabel(Caption, cell);
    label->setToolTip(Hint);
    v->addWidget(label);
    header->addWidget(cell);
    HeaderCaptions.push_back(label);
    return v;
  };
  const auto allBox = [&](QCheckBox*& Box, const QString& Caption, const QString& CaptionHint, const QString& Hint,
                          TFlagSetter Set) {
    QVBoxLayout* cell = column(Caption, CaptionHint);
    Box = new QCheckBox(TabSheet_Clients);
    Box->setToolTip(Hint);
    cell->addWidget(Box);
    connect(Box, &QCheckBox::clicked, this, [this, Box, Set] {
      if (!FDefinedClients) return;
      const bool on = Box->checkState() != Qt::Unchecked;
      Box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      for (int i = 0; i < FDefinedClients->ClientsCount(); ++i)
        (FDefinedClients->GetORVLANServerClientsListItem(i)->*Set)(on);
      RefreshRows();
    });
    return cell;
  };
  allBox(CheckBox_ALL_BlackScreenMode, QStringLiteral("B"), QStringLiteral("BLACK screen mode"),
         QStringLiteral("Toggle BLACK screen mode on all clients"), &TORVLANServerClientsListItem::SetBlackScreenMode);
  allBox(CheckBox_ALL_InfoMode, QStringLiteral("i"), QStringLiteral("If checked, informations are displayed on all clients"),
         QStringLiteral("Show infos on all clients"), &TORVLANServerClientsListItem::SetInfoMode);
  allBox(CheckBox_ALL_StretchToExtents, QStringLiteral("S"),
         QStringLiteral("If checked, stretch content to screen extents on all clients"),
         QStringLiteral("Stretch screen content to extents on all clients"),
         &TORVLANServerClientsListItem::SetStretchToExtentsMode);
  allBox(CheckBox_ALL_Fullscreen, QStringLiteral("Fullscreen resolution"), QString(),
         QStringLiteral("Fullscreen ON/OFF for ALL clients"), &TORVLANServerClientsListItem::SetFullscreen);
  const QString clockHint = QStringLiteral("Sync to PC-clock and disable audio on all clients");
  allBox(CheckBox_ALL_SyncToPCClock, QStringLiteral("C"), clockHint, clockHint,
         &TORVLANServerClientsListItem::SetSyncToPCClockMode);
  const QString mediaHint =
      QStringLiteral("Media-sync: If checked, Media-content is uploaded to the client if it is newer on the server");
  allBox(CheckBox_ALL_MediaSync, QStringLiteral("M"), mediaHint, mediaHint, &TORVLANServerClientsListItem::SetMediaSync)
      ->addWidget(Button_ForceAllClientsToRequestUpdateOfProjectFiles);
  const QString editingHint = QStringLiteral(
      "ORV-NET Editing: If checked, client syncs to editing done on server (If project sync is enabled too)");
  allBox(CheckBox_ALL_DUDEVOEditing, QStringLiteral("N"), editingHint, editingHint,
         &TORVLANServerClientsListItem::SetDUDEvoEditing);
  const QString projectHint = QStringLiteral("Project sync: If checked, client plays the same project as the server");
  allBox(CheckBox_ALL_SameProject, QStringLiteral("P"), projectHint, projectHint,
         &TORVLANServerClientsListItem::SetSameProjectAsServer);
  const QString enabledHint = QStringLiteral("Enabled: If Disabled server will not connect to the client");
  allBox(CheckBox_ALL_Enabled, QStringLiteral("E"), enabledHint, enabledHint, &TORVLANServerClientsListItem::SetEnabled);
  column(QStringLiteral("Con"), QStringLiteral("Connected"));
  allBox(CheckBox_ALL_Selected, QStringLiteral("S"), QStringLiteral("Selected"), QStringLiteral("Select / Deselect ALL clients"),
         &TORVLANServerClientsListItem::SetSelected);
  header->addWidget(Button_ReloadObjectsALL);
  for (const char* caption : {"Head(s)", "Client IP address", "Client (host)name", "Delay", "Syncing", "Speed"})
    column(QString::fromLatin1(caption), QString());
  header->addStretch(1);
  clients->addLayout(header);
  connect(Button_ForceAllClientsToRequestUpdateOfProjectFiles, &QPushButton::clicked, this,
          [this] { ForceUpdateCurrentProjectFilesToClients(); });
  connect(Button_ReloadObjectsALL, &QPushButton::clicked, this, [this] { ForceReloadObjectsToAllClients(); });
  ScrollBox_Clients = new QScrollArea(TabSheet_Clients);
  ScrollBox_Clients->setWidgetResizable(true);
  Panel_Clients = new QWidget(ScrollBox_Clients);
  FRowsLayout = new QVBoxLayout(Panel_Clients);
  FRowsLayout->addStretch(1);
  ScrollBox_Clients->setWidget(Panel_Clients);
  clients->addWidget(ScrollBox_Clients);
  PageControl->addTab(TabSheet_Clients, QStringLiteral("Clients"));
  TabSheet_Multihead = new QWidget(PageControl);
  auto* mh = new QVBoxLayout(TabSheet_Multihead);
  GroupBox_LocalScreen = new QGroupBox(QStringLiteral("Local screen"), TabSheet_Multihead);
  auto* local = new QHBoxLayout(GroupBox_LocalScreen);
  CheckBox_MultiheadPreview = new QCheckBox(QStringLiteral("Multihead:"), GroupBox_LocalScreen);
  CheckBox_MultiheadPreview->setToolTip(
      QStringLiteral("Local multihead: Enable the servers multihead-configuration for this machine"));
  Button_MultiheadPreview_Heads = new QPushButton(GroupBox_LocalScreen);
  Button_Open_GlobalColorManagement = new QPushButton(QStringLiteral("Global Color-management"), GroupBox_LocalScreen);
  Button_Open_GlobalColorManagement->setToolTip(QStringLiteral("Opens Global-settings dialog showing Color-management page"));
  CheckBox_MultiheadPreviewALLHeads = new QCheckBox(QStringLiteral("ALL heads /"), GroupBox_LocalScreen);
  CheckBox_MultiheadPreviewALLHeads->setToolTip(QStringLiteral("Preview all defined heads"));
  CheckBox_SimulateMultiheadInWindowedMode = new QCheckBox(QStringLiteral("Simulate"), GroupBox_LocalScreen);
  CheckBox_SimulateMultiheadInWindowedMode->setToolTip(QStringLiteral("Simulate multihead in windowed mode"));
  CheckBox_LocalScreen_PreviewMode = new QCheckBox(QStringLiteral("Preview mode"), GroupBox_LocalScreen);
  CheckBox_LocalScreen_PreviewMode->setToolTip(QStringLiteral("Ignore Black- and Freeze-screen on the local screen "));
  // The boxes show the settings the server runs with; each change reaches its field first.
  for (auto [box, field] : std::initializer_list<std::pair<QCheckBox*, std::atomic<bool>*>>{
           {CheckBox_ServerEnabled, &FServerEnabled},
           {CheckBox_DUDEVO_LiveEditing, &FLiveEditing},
           {CheckBox_MultiheadPreview, &FPreview},
           {CheckBox_MultiheadPreviewALLHeads, &FPreviewAllHeads},
           {CheckBox_SimulateMultiheadInWindowedMode, &FSimulateWindowed},
           {CheckBox_LocalScreen_PreviewMode, &FLocalScreenPreviewSetting}}) {
    field->store(box->isChecked());
    connect(box, &QCheckBox::toggled, this, [f = field](bool On) { f->store(On); });
  }
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_MultiheadPreview, CheckBox_MultiheadPreviewALLHeads,
                                                    Button_MultiheadPreview_Heads,
                                                    CheckBox_SimulateMultiheadInWindowedMode,
                                                    CheckBox_LocalScreen_PreviewMode, Button_Open_GlobalColorManagement})
    local->addWidget(w);
  local->addStretch(1);
  mh->addWidget(GroupBox_LocalScreen);
  Frame_MultiheadEditor1 = new TFrame_MultiheadEditor(TabSheet_Multihead);
  mh->addWidget(Frame_MultiheadEditor1, 1);
  PageControl->addTab(TabSheet_Multihead, QStringLiteral("Multihead"));
  for (QCheckBox* b : {CheckBox_MultiheadPreview, CheckBox_MultiheadPreviewALLHeads,
                       CheckBox_SimulateMultiheadInWindowedMode, CheckBox_LocalScreen_PreviewMode})
    connect(b, &QCheckBox::clicked, this, [this] { ForceEditorFrameDataChanged(); });
  connect(Button_MultiheadPreview_Heads, &QPushButton::clicked, this, [this] { Button_MultiheadPreview_HeadsClick(); });
  connect(Button_Open_GlobalColorManagement, &QPushButton::clicked, this,
          [this] { Button_Open_GlobalColorManagementClick(); });
  EnableLocalScreenControls();
  outer->addWidget(PageControl, 1);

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

  connect(CheckBox_ServerEnabled, &QCheckBox::toggled, this, [this] { CheckBox_ServerEnabledClick(); });
  connect(ComboBox_Port->lineEdit(), &QLineEdit::editingFinished, this, [this] { Edit_PortExit(); });
}

TFrame_ORVLANServer::~TFrame_ORVLANServer() {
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
  if (Frame_MultiheadEditor1) Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(nullptr);
  FAdapterConfigurator.reset();
  FPrivateClient.reset();
  if (FLocalScreenPreviewMode) g_LocalScreenPreviewMode = false;
}

void TFrame_ORVLANServer::SetInterfaceNetworks(TInterfaceNetworksSource Source) {
  FInterfaces = std::move(Source);
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
}

int64_t TFrame_ORVLANServer::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

void TFrame_ORVLANServer::Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

void TFrame_ORVLANServer::SetStatusText(const QString& Text) {
  const QString line = TimeToStrProgram(QTime::currentTime()) + QStringLiteral(": ") + Text;
  Label_Status->setText(line);
  Label_Status->setToolTip(line);
}

QString TFrame_ORVLANServer::GetStatusText() const { return Label_Status->text(); }

QString TFrame_ORVLANServer::ServerHost() const { return FServerHost; }

uint16_t TFrame_ORVLANServer::CommandPort() const { return ORVLAN_TCPServer->Port(); }

bool TFrame_ORVLANServer::ListensAt(const QString& Host, uint16_t Port) const {
  if (!ORVLAN_TCPServer->Listen() || ORVLAN_TCPServer->Port() != Port || Host.isEmpty()) return false;
  const QString bind = ORVLAN_TCPServer->BindAddress();
  const QString local = bind.isEmpty() || bind == QLatin1String("0.0.0.0") ? ORVLAN_TCPServer->LocalIP() : bind;
  return Host.compare(local, Qt::CaseInsensitive) == 0;
}
uint16_t TFrame_ORVLANServer::StreamTransferPort() const { return ORVLAN_TCPServer_StreamTransfer->Port(); }
void TFrame_ORVLANServer::SetLiveClocks(const ILANLiveClocks* Clocks) {
  FLiveClocks = Clocks;
  FCapture->SetLiveClocks(Clocks);
}

TLANCaptureInput* TFrame_ORVLANServer::CaptureInput() const { return FCapture->Input(); }
QString TFrame_ORVLANServer::UsedMotionCaptureIP() const { return FCapture->UsedIP(); }
QString TFrame_ORVLANServer::UsedMotionCapturePort() const { return FCapture->UsedPort(); }
bool TFrame_ORVLANServer::CaptureTimeOutEnabled() const { return FCapture->TimeOutEnabled(); }
int64_t TFrame_ORVLANServer::CaptureTimeOutMS() const { return FCapture->TimeOutMS(); }
QString TFrame_ORVLANServer::CaptureTimeOutCommands() const { return FCapture->TimeOutCommands(); }

uint16_t TFrame_ORVLANServer::CaptureConnectPort() const { return SimpleTCPServer_MotionCaptureConnect->Port(); }

void TFrame_ORVLANServer::ApplyAccessSettings() {
  const QString bind = GlobalSettings_ReadString(kSection, QStringLiteral("BindAddress"), QStringLiteral("0.0.0.0"));
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer, SimpleTCPServer_MotionCaptureConnect})
    s->SetBindAddress(bind);
  FAllowedPeers = TAllowedPeers(GlobalSettings_ReadString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("local")));
  FAllowedPeers.SetInterfaceNetworks(FInterfaces);
  for (const QString& r : FAllowedPeers.Rejected()) Log(QStringLiteral("Ignoring unreadable AllowedPeers entry [") + r + u']');
}

void TFrame_ORVLANServer::SetUpRecord(TORVLANServerClientsListItem& Record) {
  Record.SetSharedSecret(FSharedSecret);
  Record.SetServerID(lan::InstanceID());
}

void TFrame_ORVLANServer::Initialize() {
  if (FInitialized || GetEdition() == TEdition::Professional) return;
  FInitialized = true;
  NextAllowedEnableListenTime = NextAllowedEnableListenTimeStreamTransfer = 0;
  FCapture->HoldOffListening(0);
  NextUpdateClientsStatusTime = 0;
  FServerHost = ORVLAN_TCPServer->LocalHostName();
  Edit_Host->setText(FServerHost);
  ApplyAccessSettings();
  ComboBox_Port->setEditText(GlobalSettings_ReadString(kSection, QStringLiteral("Port"), ComboBox_Port->currentText()));
  Edit_PortExit();
  FSharedSecret = lan::LANSharedSecret(kSection);
  FCapture->SetSharedSecret(FSharedSecret);
  if (!FAdapterConfigurator) {
    // Edits stay on the server's own preset; the rendered preset's file is the renderer's.
    FAdapterConfigurator = std::make_unique<TPresetManager>(Renderer(), false, kServerPresetPrefix, false);
    Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(FAdapterConfigurator.get());
    Frame_MultiheadEditor1->SetUpdateToCurrentPresetOfAssignedConfigurator(true);
    Frame_MultiheadEditor1->SetChanged(false);
    Frame_MultiheadEditor1->SetChangedDynamic(false);
  }
  CheckBox_MultiheadPreview->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("MultiheadPreviewMode"), false));
  CheckBox_MultiheadPreviewALLHeads->setChecked(
      GlobalSettings_ReadBool(kSection, QStringLiteral("MultiheadPreviewALLHeads"), false));
  CheckBox_SimulateMultiheadInWindowedMode->setChecked(
      GlobalSettings_ReadBool(kSection, QStringLiteral("SimulateMultiheadInWindowedMode"), false));
  CheckBox_LocalScreen_PreviewMode->setChecked(
      GlobalSettings_ReadBool(kSection, QStringLiteral("LocalScreen_PreviewMode"), false));
  if (FPreview.load()) NeedsUpdateLocalMultiheadConfiguration = true;
  EnableLocalScreenControls();
  if (!FPrivateClient) {
    FPrivateClient = std::make_unique<TORVLANServerClientsListItem>(this, [this] { return Now(); });
    FPrivateClient->ReadSettings(kLocalClientSection);
    RefreshPrivateHeadsButton();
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
  CheckBox_ServerEnabled->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false));
  CheckBox_DUDEVO_LiveEditing->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("LiveEditingEnabled"), true));
  CheckBox_CaptureServerEnabled->setChecked(
      GlobalSettings_ReadBool(kSection, QStringLiteral("CaptureServer_Enabled"), FCapture->Enabled()));
  CheckBox_CaptureInputTimeOut_Enabled->setChecked(
      GlobalSettings_ReadBool(kSection, QStringLiteral("CaptureInputTimeOut_Enabled"), false));
  FCapture->SetTimeOutMS(GlobalSettings_ReadInteger(kSection, QStringLiteral("CaptureServerTime_TimeOut_Exec"), 0));
  MouseUpDownEdit_CaptureInputTimeOut->SetText(CaptureTimeText(FCapture->TimeOutMS()));
  Edit_ExecuteOnInputTimeOut->setText(
      GlobalSettings_ReadString(kSection, QStringLiteral("CaptureInputTimeOut_ExcecuteString"), QString()));
  RefreshRows();
}

void TFrame_ORVLANServer::MouseUpDownEdit_CaptureInputTimeOutExit() {
  int64_t ms = 0;
  if (TimeTextToMSec(ms, MouseUpDownEdit_CaptureInputTimeOut->text().trimmed(), false)) FCapture->SetTimeOutMS(ms);
  MouseUpDownEdit_CaptureInputTimeOut->SetText(CaptureTimeText(FCapture->TimeOutMS()));
}

void TFrame_ORVLANServer::Edit_ExecuteOnInputTimeOutDblClick() {
  TQMT_RemoteCommands_Manager* m = RemoteCommandsManager();
  TQMT_RemoteCommand_CustomCommand* chosen = m ? m->ShowCommandSelector() : nullptr;
  if (!chosen) return;
  QString text = Edit_ExecuteOnInputTimeOut->text();
  if (!text.isEmpty() && !text.endsWith(u' ')) text += u' ';
  Edit_ExecuteOnInputTimeOut->setText(text + chosen->CommandBaseString());
}

bool TFrame_ORVLANServer::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit_ExecuteOnInputTimeOut && Event->type() == QEvent::MouseButtonDblClick) {
    Edit_ExecuteOnInputTimeOutDblClick();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFrame_ORVLANServer::CaptureTimeOutStep(int64_t now) {
  Label_CaptureServerInputTimeout->setText(u'[' + CaptureTimeText(FCapture->TimeOutStep(now)) + u']');
}

void TFrame_ORVLANServer::DeInitialize() {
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
    Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(nullptr);
    FAdapterConfigurator.reset();
  }
  if (FInitialized) {
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), FServerEnabled.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("LiveEditingEnabled"), FLiveEditing.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("MultiheadPreviewMode"), FPreview.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("MultiheadPreviewALLHeads"),
                             FPreviewAllHeads.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("SimulateMultiheadInWindowedMode"),
                             FSimulateWindowed.load());
    GlobalSettings_WriteBool(kSection, QStringLiteral("LocalScreen_PreviewMode"),
                             FLocalScreenPreviewSetting.load());
    if (FPrivateClient) FPrivateClient->WriteSettings(kLocalClientSection);
    GlobalSettings_WriteString(kSection, QStringLiteral("Port"), ComboBox_Port->currentText());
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

void TFrame_ORVLANServer::CheckBox_ServerEnabledClick() {
  if (GetEdition() == TEdition::Professional) return;
  const bool on = FServerEnabled.load();
  if (!ORVLAN_TCPServer_StreamTransfer->Listen()) {
    ORVLAN_TCPServer_StreamTransfer->SetSendBufferSize(FBuffersize_DataUploads);
    FPusher->SetSendBuffer(FBuffersize_DataUploads);
  }
  ORVLAN_TCPServer->SetListen(on);
  ORVLAN_TCPServer_StreamTransfer->SetListen(on);
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  GroupBox_ORVLANServer->setTitle(on ? kCaption + QStringLiteral(" (") + m->ComputerName() + QStringLiteral(" @ ") +
                                           m->ComputerIP() + u')'
                                     : kCaption);
  ComboBox_Port->setEnabled(!on);
  // The local preview and the clients' head configurations are looked at again.
  Frame_MultiheadEditor1->SetChanged(true);
  EnableLocalScreenControls();
  CaptionChanged = true;
}

void TFrame_ORVLANServer::Edit_PortExit() {
  const QString text = ComboBox_Port->currentText().trimmed();
  if (text.isEmpty()) return;
  bool ok = false;
  const uint port = text.toUInt(&ok);
  if (!ok || port > 65535) {
    Log(QStringLiteral("Invalid port [") + lan::CutForLog(text) + u']');
    return;
  }
  ORVLAN_TCPServer->SetPort(uint16_t(port));
  ORVLAN_TCPServer_StreamTransfer->SetPort(uint16_t(port + 1));
}

bool TFrame_ORVLANServer::PeerAllowed(TSimpleTCPClient* Client) {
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

bool TFrame_ORVLANServer::FindOrAssignClientOfConnection(TSimpleTCPClient* Connection, bool Streaming,
                                                         TORVLANServerClientsListItem*& Record) {
  Record = nullptr;
  if (!Connection || !FDefinedClients) return false;
  return FDefinedClients->FindOrAssignConnection(QtSocketOf(Connection), Connection->Host(), Streaming,
                                                 UpdateStatusCounter, Record);
}

void TFrame_ORVLANServer::ORVLAN_TCPServerAccept(TSimpleTCPClient* Client, bool& Accept) {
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
  RefreshRows();
}

void TFrame_ORVLANServer::ORVLAN_TCPServerClientConnected(TSimpleTCPClient* Client) {
  NextUpdateClientsStatusTime = Now() + 100;
  const QString line = QStringLiteral("Client connected [") + PeerText(Client) + u']';
  SetStatusText(line);
  Log(line);
  UpdateClientsStatus();
}

void TFrame_ORVLANServer::ORVLAN_TCPServerClientDisconnected(TSimpleTCPClient* Client) {
  const QString line = QStringLiteral("Client disconnected [") + PeerText(Client) + u']';
  Log(line);
  QTcpSocket* socket = QtSocketOf(Client);
  if (TORVLANServerClientsListItem* r = TORVLANServerClientsList::RecordOfConnection(socket)) {
    if (r->AssignedTCPClient() == socket) r->AssignTCPClient(nullptr);
    SetRowInfo(*r, line);
  }
  if (socket) TORVLANServerClientsList::SetRecordOfConnection(socket, nullptr);
  SetStatusText(line);
  NextUpdateClientsStatusTime = Now() + 100;
}

void TFrame_ORVLANServer::ORVLAN_TCPServerClientRead(TSimpleTCPClient* Client, QBuffer& Stream) {
  if (!Client) {
    Log(QStringLiteral("ClientRead error: Client = nil"));
    return;
  }
  const QByteArray bytes = Stream.readAll();
  TORVLANServerClientsListItem* record = nullptr;
  if (!FindOrAssignClientOfConnection(Client, false, record) || !record) return;
  record->ProcessNewBytes(bytes);
}

void TFrame_ORVLANServer::TCPClientDestroyed(TSimpleTCPClient* Client) {
  if (FDefinedClients) FDefinedClients->ForgetConnection(QtSocketOf(Client));
}

void TFrame_ORVLANServer::StreamTransferAccept(TSimpleTCPClient* Client, bool& Accept) {
  Accept = Client && PeerAllowed(Client);
}

void TFrame_ORVLANServer::StreamTransferClientConnected(TSimpleTCPClient* Client) {
  NextUpdateClientsStatusTime = Now() + 100;
  const QString line = QStringLiteral("Streaming client connected [") + PeerText(Client) + u']';
  SetStatusText(line);
  Log(line);
  TORVLANServerClientsListItem* record = nullptr;
  FindOrAssignClientOfConnection(Client, true, record);
}

void TFrame_ORVLANServer::StreamTransferClientDisconnected(TSimpleTCPClient* Client) {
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
  NextUpdateClientsStatusTime = Now() + 100;
  const QString line = QStringLiteral("Streaming client disconnected [") + PeerText(Client) + u']';
  SetStatusText(line);
  Log(line);
}

bool TFrame_ORVLANServer::ReceiveAndProcessDataFromMotionCaptureSocket(int64_t FrameNr) {
  TLANCaptureServer::ReceiveAndProcessData(FrameNr);
  return false;
}

void TFrame_ORVLANServer::ServerError(TSimpleTCPServer* Server, TSocketHandle Socket, int32_t ErrorCode,
                                      const QString& Message) {
  NextUpdateClientsStatusTime = Now() + 100;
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

void TFrame_ORVLANServer::ListeningStep(int64_t now) {
  const bool on = FServerEnabled.load();
  if (ORVLAN_TCPServer->Listen() != on && (!on || now >= NextAllowedEnableListenTime)) ORVLAN_TCPServer->SetListen(on);
  if (ORVLAN_TCPServer_StreamTransfer->Listen() != on && (!on || now >= NextAllowedEnableListenTimeStreamTransfer))
    ORVLAN_TCPServer_StreamTransfer->SetListen(on);
  FCapture->ListeningStep(now, ORVLAN_TCPServer->Port(), on && ORVLAN_TCPServer->Listen());
}

void TFrame_ORVLANServer::IdleAction(QObject*, int64_t IdleTime) {
  if (FIsDEInitialized || FIdleRekursion || GetEdition() == TEdition::Professional) return;
  FIdleRekursion = true;
  if (!FInitialized) Initialize();
  ListeningStep(IdleTime);
  if (IdleTime >= NextUpdateClientsStatusTime) {
    NextUpdateClientsStatusTime = IdleTime + 2000;
    UpdateClientsStatus();
  }
  Frame_MultiheadEditor1->IdleAction(uint32_t(IdleTime));
  LocalMultiheadPreviewStep();
  if (FAdapterConfigurator) {
    // A switch raises the manager's tag, an edit the preset's own; both only grow.
    const int32_t tag = FAdapterConfigurator->LastChangeTAG() + FAdapterConfigurator->GetCurrentPreset()->LastChangeTAG();
    if (tag != FLastChangeTAG_FromPreset) {
      FLastChangeTAG_FromPreset = tag;
      ForceSendMHConfig = true;
      // Switched from outside (a remote command): the editor's copy follows, or its next edit
      // would bring the old preset back. Its own edits keep the name and are not copied back.
      TQMT_MultiAdapterPresentationConfiguration_Preset* edited =
          Frame_MultiheadEditor1->EditorMultiAdapterPresentationConfiguration_Preset();
      if (!EditorChanged() && edited && edited->GetName() != ServerPreset()->GetName())
        Frame_MultiheadEditor1->UpdateEditorConfiguration(true);
    }
  }
  if (FDefinedClients)
    for (int i = 0; i < FDefinedClients->ClientsCount(); ++i)
      if (TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i)) {
        if (ForceSendMHConfig && r->AssignedTCPClient()) r->ForceMultiheadConfiguration();
        r->IdleStep();
      }
  ForceSendMHConfig = false;
  if (NeedsUpdateGlobalColorManagementStatus && ORVLAN_TCPServer->Listen()) {
    NeedsUpdateGlobalColorManagementStatus = false;
    SendGlobalColorManagementStatus();
  }
  CaptureTimeOutStep(IdleTime);
  DevicesStatusStep(IdleTime);
  FCapture->IdentificationStep();
  FIdleRekursion = false;
}

bool TFrame_ORVLANServer::EditorChanged() const {
  return Frame_MultiheadEditor1->Changed() || Frame_MultiheadEditor1->ChangedDynamic();
}

void TFrame_ORVLANServer::ForceEditorFrameDataChanged() {
  Frame_MultiheadEditor1->SetChanged(true);
  EnableLocalScreenControls();
}

void TFrame_ORVLANServer::ForceUpdateMultiheadPreset() {
  if (GetEdition() == TEdition::Professional || !FAdapterConfigurator) return;
  NeedsUpdateMultiheadConfiguration = true;
  TQMT_D3D_Renderer* r = Renderer();
  if (FPreview.load() && r && (r->FFullscreen || r->GetWindowedMultihead()))
    NeedsUpdateLocalMultiheadConfiguration = true;
}

bool TFrame_ORVLANServer::LocalScreen_SimulateMode() const {
  return FServerEnabled.load() && FPreview.load();
}

void TFrame_ORVLANServer::RefreshPrivateHeadsButton() {
  if (!FPrivateClient) return;
  Button_MultiheadPreview_Heads->setText(FPrivateClient->GetHeadsModeDescr(true));
  Button_MultiheadPreview_Heads->setToolTip(FPrivateClient->GetHeadsModeDescr(false));
}

void TFrame_ORVLANServer::Button_Open_GlobalColorManagementClick() {
  GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_lumaVISO_GlobalColorManagement"), false, window());
}

void TFrame_ORVLANServer::Button_MultiheadPreview_HeadsClick() {
  if (!FPrivateClient) return;
  TDialog_ORVLANServerHeadConfiguration dialog(FPrivateClient.get(), this);
  dialog.exec();
  RefreshPrivateHeadsButton();
  Frame_MultiheadEditor1->SetChanged(true);
}

void TFrame_ORVLANServer::EnableLocalScreenControls() {
  const bool on = FServerEnabled.load();
  CheckBox_MultiheadPreview->setEnabled(on);
  CheckBox_LocalScreen_PreviewMode->setEnabled(on);
  const bool preview = on && FPreview.load();
  CheckBox_MultiheadPreviewALLHeads->setEnabled(preview);
  CheckBox_SimulateMultiheadInWindowedMode->setEnabled(preview);
  Button_MultiheadPreview_Heads->setEnabled(preview && !FPreviewAllHeads.load());
  FLocalScreenPreviewMode = on && FLocalScreenPreviewSetting.load();
  g_LocalScreenPreviewMode = FLocalScreenPreviewMode;
}

bool TFrame_ORVLANServer::LocalScreenPreviewModeActive() { return g_LocalScreenPreviewMode.load(); }

void TFrame_ORVLANServer::RestoreLocalPreview() {
  TQMT_D3D_Renderer* r = Renderer();
  TPresetManager* own = RendererPresets(r);
  TQMT_MultiAdapterPresentationConfiguration_Preset* rendered = own ? own->GetCurrentPreset_Rendered() : nullptr;
  if (!rendered || !rendered->FORVLANServerMode) return;
  rendered->FORVLANServerMode = false;
  // The renderer's own current preset drawn again, as its manager keeps it.
  own->SetCurrentPreset(own->GetCurrentPreset());
  r->SetUseMultiheadMode(false);
  if (!NeedsUpdateLocalMultiheadConfiguration) r->SetNeedsAdjustGlobalViewPort(true);
}

void TFrame_ORVLANServer::LocalMultiheadPreviewStep() {
  if (!FAdapterConfigurator) return;
  TQMT_D3D_Renderer* r = Renderer();
  TPresetManager* own = RendererPresets(r);
  TQMT_MultiAdapterPresentationConfiguration_Preset* rendered = own ? own->GetCurrentPreset_Rendered() : nullptr;
  const bool enabled = FServerEnabled.load();
  const bool preview = FPreview.load();
  if (!NeedsUpdateMultiheadConfiguration && !NeedsUpdateLocalMultiheadConfiguration && !EditorChanged() &&
      (!enabled || !preview || (rendered && rendered->FORVLANServerMode)))
    return;
  TRenderingLock rendering(r, kPreviewRenderingWaitMS);
  if (!rendering) {
    // The local screen waits for a free frame (the flags stay set); the clients need not wait.
    if (NeedsUpdateMultiheadConfiguration) ForceSendMHConfig = true;
    return;
  }
  try {
    if (NeedsUpdateMultiheadConfiguration) Frame_MultiheadEditor1->UpdateMultiAdapterList(true);
    TQMT_MultiAdapterPresentationConfiguration_Preset* server = FAdapterConfigurator->GetCurrentPreset();
    if (enabled && preview && r && rendered) {
      server->FORVLANServerMode = server->FORVLANClientMode = server->FNoUpdateMode = false;
      server->Update_Preset();
      server->SetViewPortScalingFactorMerker(r->CalcViewportScalingFactorForMultiheadPreset(server));
      const bool all = FPreviewAllHeads.load();
      const int heads = FPrivateClient ? FPrivateClient->GetHeadsCount() : 0;
      if (!all && heads == 0) {
        r->SetUseMultiheadMode(false);
      } else {
        // The temporary copy keeps the layout the server preset computed for the picked heads.
        TQMT_MultiAdapterPresentationConfiguration_Preset picked(FAdapterConfigurator.get());
        TQMT_MultiAdapterPresentationConfiguration_Preset* source = server;
        if (!all) {
          picked.SetWithinUpdate(true);
          picked.SetAdaptersCount(0);
          picked.CopyDataFrom(server, false, false);
          picked.FNoUpdateMode = true;
          picked.SetAdaptersCount(heads);
          const int last = std::max(server->GetAdaptersCount() - 1, 0);
          for (int k = 0; k < heads; ++k) picked.CopyHeadFrom(server, std::clamp(FPrivateClient->GetHeadsNr(k), 0, last), k);
          picked.SetWithinUpdate(false);
          source = &picked;
        }
        rendered->CopyDataFrom(source, true, false);
        rendered->FORVLANServerMode = true;
        r->SetUseMultiheadMode(true);
        r->SetWindowedMultihead(FSimulateWindowed.load());
        r->SetNeedsAdjustGlobalViewPort(true);
      }
      server->FORVLANServerMode = false;
    } else {
      RestoreLocalPreview();
    }
    if (!Frame_MultiheadEditor1->ChangedDynamic()) Frame_MultiheadEditor1->UpdateEditorConfiguration(false);
  } catch (const std::exception& e) {
    Log(QStringLiteral("Local multihead preview exception: ") + QString::fromUtf8(e.what()));
  }
  ForceSendMHConfig = true;
  NeedsUpdateMultiheadConfiguration = NeedsUpdateLocalMultiheadConfiguration = false;
  Frame_MultiheadEditor1->SetChanged(false);
  Frame_MultiheadEditor1->SetChangedDynamic(false);
}

int TFrame_ORVLANServer::ConnectionsCount() const { return int(ORVLAN_TCPServer->FConnections.size()); }

int TFrame_ORVLANServer::CaptureConnectionsCount() const { return FCapture->ConnectionsCount(); }

void TFrame_ORVLANServer::UpdateClientsStatus() {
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
  CheckBox_ServerConnected->setChecked(FAnyConnection);
  CheckBox_CaptureServerConnected->setChecked(CaptureConnectionsCount() > 0);
  EnableLocalScreenControls();
  FCapture->UpdateInput();
  RefreshCaption();
  RefreshRows();
}

void TFrame_ORVLANServer::CheckClientNames() {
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

void TFrame_ORVLANServer::RefreshCaption() {
  const bool on = FServerEnabled.load();
  const int sum = (on ? 1 : 0) + ConnectionsCount();
  if (sum == FCaptionSum) return;
  FCaptionSum = sum;
  QString details;
  if (on) {
    TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
    details = u'(' + m->ComputerName() + QStringLiteral(" @ ") + m->ComputerIP() + QStringLiteral("): ") +
              QString::number(ConnectionsCount()) + QStringLiteral(" client(s) connected");
  }
  GroupBox_ORVLANServer->setTitle(on ? kCaption + QStringLiteral("  ") + details : kCaption);
  CaptionChanged = true;
}

bool TFrame_ORVLANServer::FrameMouseWheel(QWheelEvent* Event) {
  if (IsListControlFocused()) return false;
  if (PageControl->currentWidget() == TabSheet_Clients) {
    lan::ScrollBoxByWheel(ScrollBox_Clients, *Event, 6);
    return true;
  }
  // The frame has no scroll box of its own around its content: what the editor leaves stays
  // unhandled.
  return PageControl->currentWidget() == TabSheet_Multihead && Frame_MultiheadEditor1->FrameMouseWheel(Event);
}

void TFrame_ORVLANServer::RefreshRows() {
  if (!FDefinedClients) return;
  // One row per record in name order; rows of records still there keep their widgets (and what
  // the operator is typing).
  QHash<const TORVLANServerClientsListItem*, TFrame_ORVLANServerConnection*> old;
  while (FRowsLayout->count() > 1) {
    QLayoutItem* item = FRowsLayout->takeAt(0);
    if (auto* row = qobject_cast<TFrame_ORVLANServerConnection*>(item->widget())) old.insert(row->ListItem(), row);
    delete item;
  }
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItemSortedByName(i);
    TFrame_ORVLANServerConnection* row = old.take(r);
    if (!row) row = new TFrame_ORVLANServerConnection(r, Panel_Clients);
    row->UpdateFromListItem(FRowInfo.value(r));
    FRowsLayout->insertWidget(FRowsLayout->count() - 1, row);
  }
  qDeleteAll(old);
  RefreshAllBoxes();
}

void TFrame_ORVLANServer::RefreshAllBoxes() {
  const int n = FDefinedClients ? FDefinedClients->ClientsCount() : 0;
  using TFlag = bool (TORVLANServerClientsListItem::*)() const;
  const auto show = [&](QCheckBox* Box, TFlag Flag) {
    int on = 0;
    for (int i = 0; i < n; ++i) on += (FDefinedClients->GetORVLANServerClientsListItem(i)->*Flag)() ? 1 : 0;
    Box->setCheckState(on == 0 ? Qt::Unchecked : on == n ? Qt::Checked : Qt::PartiallyChecked);
  };
  bool anySelected = false;
  for (int i = 0; i < n; ++i) anySelected = anySelected || FDefinedClients->GetORVLANServerClientsListItem(i)->Selected();
  Button_DeleteSelected->setEnabled(anySelected);
  for (QCheckBox* b : {CheckBox_ALL_DUDEVOEditing, CheckBox_ALL_Selected, CheckBox_ALL_Enabled, CheckBox_ALL_Fullscreen})
    b->setEnabled(n > 0);
  if (n == 0) {
    for (QCheckBox* b : {CheckBox_ALL_DUDEVOEditing, CheckBox_ALL_Selected, CheckBox_ALL_Enabled, CheckBox_ALL_Fullscreen,
                         CheckBox_ALL_InfoMode})
      b->setChecked(false);
    return;
  }
  show(CheckBox_ALL_Selected, &TORVLANServerClientsListItem::Selected);
  show(CheckBox_ALL_Enabled, &TORVLANServerClientsListItem::Enabled);
  show(CheckBox_ALL_SameProject, &TORVLANServerClientsListItem::SameProjectAsServer);
  show(CheckBox_ALL_MediaSync, &TORVLANServerClientsListItem::MediaSync);
  show(CheckBox_ALL_DUDEVOEditing, &TORVLANServerClientsListItem::DUDEvoEditing);
  show(CheckBox_ALL_StretchToExtents, &TORVLANServerClientsListItem::StretchToExtentsMode);
  show(CheckBox_ALL_SyncToPCClock, &TORVLANServerClientsListItem::SyncToPCClockMode);
  show(CheckBox_ALL_Fullscreen, &TORVLANServerClientsListItem::Fullscreen);
  show(CheckBox_ALL_InfoMode, &TORVLANServerClientsListItem::InfoMode);
  show(CheckBox_ALL_BlackScreenMode, &TORVLANServerClientsListItem::BlackScreenMode);
}

void TFrame_ORVLANServer::Button_Client_AddClick() {
  if (!FDefinedClients) return;
  FDefinedClients->UpdateOrAddClient(nullptr, false, UpdateStatusCounter);
  RefreshRows();
}

void TFrame_ORVLANServer::Button_DeleteSelectedClick() {
  if (!FDefinedClients) return;
  // The list keeps a record that still has a connection.
  for (int i = FDefinedClients->ClientsCount() - 1; i >= 0; --i)
    if (FDefinedClients->GetORVLANServerClientsListItem(i)->Selected()) FDefinedClients->Delete(i);
  RefreshRows();
}

void TFrame_ORVLANServer::PingMeasured(const TORVLANServerClientsListItem& Record) {
  if (TFrame_ORVLANServerConnection* row = ConnectionFrame(Record)) row->ShowPing();
}

TFrame_ORVLANServerConnection* TFrame_ORVLANServer::ConnectionFrame(const TORVLANServerClientsListItem& Record) const {
  for (int i = 0; i < FRowsLayout->count(); ++i)
    if (auto* row = qobject_cast<TFrame_ORVLANServerConnection*>(FRowsLayout->itemAt(i)->widget()))
      if (row->ListItem() == &Record) return row;
  return nullptr;
}

bool TFrame_ORVLANServer::IsAnyClientConnected() const {
  return FServerEnabled.load() && FAnyConnection.load();
}

void TFrame_ORVLANServer::ForceSocketReset() {
  Log(QStringLiteral("Forcing server sockets to reset..."));
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer, SimpleTCPServer_MotionCaptureConnect})
    if (s->Listen()) s->SetListen(false);
}

void TFrame_ORVLANServer::DropConnections(TORVLANServerClientsListItem& Record) {
  for (TSimpleTCPServer* s : {ORVLAN_TCPServer, ORVLAN_TCPServer_StreamTransfer})
    for (TSimpleTCPClient* c : std::vector<TSimpleTCPClient*>(s->FConnections)) {
      QTcpSocket* q = QtSocketOf(c);
      if (q && (q == Record.AssignedTCPClient() || q == Record.AssignedStreamingTCPClient())) s->CloseConnection(c);
    }
}

QString TFrame_ORVLANServer::CompleteStatusAnswer(const TORVLANServerClientsListItem& Record) {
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

int64_t TFrame_ORVLANServer::BlackScreenFadeMS() const {
  const TQMT_D3D_Renderer* r = GlobalRenderer.load();
  if (!r) return 1000;
  return r->BlendOutDurationActual() < 1 ? r->BlendOutDurationDefault() : r->BlendOutDurationActual();
}

QString TFrame_ORVLANServer::ProjectNameAnswer() {
  ILANServedFiles* served = LANServedFiles();
  const QString project = served ? served->ProjectFileName() : QString();
  const QFileInfo info(project);
  if (project.isEmpty() || !info.isFile()) return lan::Message(u"^SendProjectName=", u"0;0;0;");
  const qint64 fileTime = lan::WindowsFileTime(info.lastModified());
  return lan::Message(u"^SendProjectName=", QString::number(info.size()) + u';' + QString::number(fileTime) + u';' +
                                                QString::number(fileTime) + u';' + info.absoluteFilePath());
}

TQMT_MultiAdapterPresentationConfiguration_Preset* TFrame_ORVLANServer::ServerPreset() const {
  return FAdapterConfigurator ? FAdapterConfigurator->GetCurrentPreset() : nullptr;
}

QString TFrame_ORVLANServer::HeadConfigurationMessage(const TORVLANServerClientsListItem& Record) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* preset = ServerPreset();
  if (!preset) return QString();  // no preset here: nothing to configure
  std::vector<int> heads;
  for (int i = 0; i < Record.GetHeadsCount(); ++i) heads.push_back(Record.GetHeadsNr(i));
  return TORV_LANConnectionManager::BuildMultiheadConfigurationString(*preset, heads, Record.GetHeadsModeDescr(true));
}

void TFrame_ORVLANServer::FullscreenModesReceived(const TORVLANServerClientsListItem& Record) {
  if (TFrame_ORVLANServerConnection* row = ConnectionFrame(Record)) row->UpdateFullscreenModes();
}

void TFrame_ORVLANServer::ClientTriggered(bool Begin, int32_t ListID, int32_t ListIndex) {
  TQMT_CaptureInputCommandsManager& m = GlobalCaptureInputCommandsManager();
  if (Begin)
    Process_ClientTriggered_Begin(m, ListID, ListIndex);
  else
    Process_ClientTriggered_End(m, ListID, ListIndex);
}

QString TFrame_ORVLANServer::DevicesStatusMessage() {
  return lan::Message(u"^DeliverDeviceEnabledStatus=",
                      TORV_LANConnectionManager::DevicesONOFFStatusText(ReadProgramDevicesStatus()));
}

int32_t TFrame_ORVLANServer::PushChunkSize() const { return FPusher->ChunkSize(); }

bool TFrame_ORVLANServer::PushPossible() const { return FPusher->Possible(); }

void TFrame_ORVLANServer::SetPushInfo(const TORVLANServerClientsListItem& Record, const QString& Text) {
  SetRowInfo(Record, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + Text);
}

bool TFrame_ORVLANServer::Send_FileToClient(TORVLANServerClientsListItem& Record, const QString& FileName) {
  return FPusher->Step(Record, FileName);
}

QString TFrame_ORVLANServer::RowInfo(const TORVLANServerClientsListItem& Record) const {
  return FRowInfo.value(&Record);
}

void TFrame_ORVLANServer::SetRowInfo(const TORVLANServerClientsListItem& Record, const QString& Text) {
  FRowInfo.insert(&Record, Text);
}

template <typename F>
void TFrame_ORVLANServer::ForEachTarget(F&& Fn) {
  if (!FDefinedClients) return;
  const QString self = FServerHost;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Enabled() && r->Identified() && r->Host().compare(self, Qt::CaseInsensitive) != 0) Fn(*r);
  }
}

void TFrame_ORVLANServer::Send_CommandStrToClients(const QString& Text) {
  if (FClientsConnected <= 0) return;
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(Text); });
}

namespace {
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
}  // namespace

QString TFrame_ORVLANServer::NETEditBaseLevel() {
  const std::optional<TLANNETEditProject> p = FNETEditProject ? FNETEditProject() : ProgramNETEditProject();
  if (!FLiveEditing.load() || !p) return QString();
  QString text = p->FileName + u';' + QString::number(p->LastSaveTime) + u';';
  for (int32_t v : {p->NrEditings, p->BaseUndoCount, p->BaseEndingIndex, p->CurrentEndingIndex, p->UndoCount, p->RedoCount})
    text += QString::number(v) + u';';
  return text;
}

void TFrame_ORVLANServer::Undo_Execute(int32_t NewUndoCount, int32_t NewEndingIndex, int32_t NrEditings,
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

void TFrame_ORVLANServer::ForceUpdateCurrentProjectFilesToClients() {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified() && r->MediaSync()) r->ForceClientFilesUpdate();
  }
}

void TFrame_ORVLANServer::ForceReloadObjectsToAllClients() {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified()) r->ForceClientReloadObjects();
  }
}

namespace {
std::vector<bool> ProgramDevicesStatus() {
  const auto flags = ReadProgramDevicesStatus();
  return std::vector<bool>(flags.begin(), flags.end());
}
}  // namespace

void TFrame_ORVLANServer::DevicesStatusStep(int64_t now) {
  if (now < NextDevicesStatusCheckTime || !ORVLAN_TCPServer->Listen() || FClientsConnected <= 0) return;
  NextDevicesStatusCheckTime = now + 100;
  if (FSentDevicesStatus != ProgramDevicesStatus()) ForceUpdateDevicesONOFFStatus();
}

void TFrame_ORVLANServer::ForceUpdateDevicesONOFFStatus() {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients) return;
  FSentDevicesStatus = ProgramDevicesStatus();
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified()) r->ForceDevicesStatus();
  }
}

void TFrame_ORVLANServer::Send_CloseProject(const QString& FileName) {
  if (!FServerEnabled.load() || FClientsConnected <= 0 || FileName.isEmpty()) return;
  Send_CommandStrToClients(lan::Message(u"^CloseProjectName=", FileName));
}

void TFrame_ORVLANServer::Send_SurfaceFont_TextData(int32_t Address, const QString& Text) {
  if (FClientsConnected <= 0) return;
  // The text ends where END stands; one inside it would cut the message.
  QString text = Text;
  text.remove(lan::EndTag());
  const QString message = lan::Message(u"^Deliver_SurfaceFont_TextData=", QString::number(Address) + u';' + text);
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(message); });
}

QString TFrame_ORVLANServer::SurfaceFontTextData(int32_t Address) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  TLumaVISO_ObjectDevice* d = e && Address >= 0 && Address <= 299 ? e->ObjectDevice(Address) : nullptr;
  return d ? d->GetSurfaceFont_TextData().remove(lan::EndTag()) : QString();
}

QString TFrame_ORVLANServer::GlobalColorManagementStatusMessage() {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  const TQMT_ColormanagementShaderStatus& status = e ? e->FColormanagementShaderStatus : Default_ColormanagementShaderStatus;
  return QStringLiteral("^SendGlobalColorManagementStatus") + lan::kNoParamMark +
         ColormanagementShaderStatusToString(status) + lan::EndTag();
}

void TFrame_ORVLANServer::SendGlobalColorManagementStatus(TORVLANServerClientsListItem& Record) {
  Record.SendCommandString(GlobalColorManagementStatusMessage());
}

void TFrame_ORVLANServer::SendGlobalColorManagementStatus() {
  if (!FServerEnabled.load() || FClientsConnected <= 0) return;
  const QString message = GlobalColorManagementStatusMessage();
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(message); });
}

void TFrame_ORVLANServer::ForceUpdateGlobalColorManagementStatus() {
  if (!ProgramClosing.load() && FServerEnabled.load()) NeedsUpdateGlobalColorManagementStatus = true;
}

void TFrame_ORVLANServer::Send_PlayPosition(int64_t Position) {
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendPlayPosition=", QString::number(Position));
  const QString info = QStringLiteral("Sended playposition: ") + MSecToTimeText_HMS(Position / 10000);
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    r.SendCommandString(text);
    SetRowInfo(r, info);
  });
}

void TFrame_ORVLANServer::Send_NewPlaybackStatus(int Status, int64_t LiveClockPosition) {
  FTransportStatus = Status;
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendStatus=", QString::number(Status) + u';' + QString::number(LiveClockPosition));
  const QString info = QStringLiteral("Sended status: ") + StatusName(Status);
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    r.SendCommandString(text);
    SetRowInfo(r, info);
  });
}

void TFrame_ORVLANServer::Send_PlaybackRate(float Rate) {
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

void TFrame_ORVLANServer::Send_BlackScreenMode(bool On, int64_t FadeTimeMS) {
  if (!FServerEnabled.load() || FClientsConnected <= 0 || !FDefinedClients) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) FDefinedClients->GetORVLANServerClientsListItem(i)->StoreBlackScreenMode(On);
  const QString text = lan::Message(u"^SendBlackScreenMode=", lan::BoolText(On) + u';' + QString::number(FadeTimeMS));
  ForEachTarget([&](TORVLANServerClientsListItem& r) { r.SendCommandString(text); });
}

void TFrame_ORVLANServer::SendShutdownCommand(const QString& Kind, QStringView Name) {
  if (!FServerEnabled.load()) {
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

void TFrame_ORVLANServer::BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS) {
  if (FClientsConnected <= 0) return;
  const QString text = lan::Message(u"^SendFreezeScreenModeBegin=", QString::number(TimeOutMS) + u';' +
                                                                        QString::number(FadeDurationMS));
  ForEachTarget([&](TORVLANServerClientsListItem& r) {
    r.SetScreenNotReady();
    r.SendCommandString(text);
  });
}

void TFrame_ORVLANServer::EndFreezeScreen(int32_t FadeDurationMS) {
  Send_CommandStrToClients(lan::Message(u"^SendFreezeScreenModeEnd=", QString::number(FadeDurationMS)));
}

bool TFrame_ORVLANServer::AnyClientScreenBusy() const {
  if (!FInitialized || !ORVLAN_TCPServer->Listen() || !FDefinedClients) return false;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    const TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified() && !r->ScreenReady()) return true;
  }
  return false;
}

void TFrame_ORVLANServer::Send_Interactivity_InputData(int32_t Destination, int32_t Address,
                                                       const TQMT_InteractivityInput& Request) {
  Send_CommandStrToClients(Get_InteractivityInputDataString(Destination, Address, Request));
}

void TFrame_ORVLANServer::Send_Interactivity_InputLiveCorrectionData(
    int32_t Destination, int32_t Address, int64_t StartTime, int64_t Offset,
    const std::vector<TQMT_InteractivityValueData>& Values) {
  Send_CommandStrToClients(
      Get_InteractivityInputLiveCorrectionDataString(Destination, Address, StartTime, Offset, Values));
}

void TFrame_ORVLANServer::ForceUpdateFileToClients(const QString& FileName) {
  if (!ORVLAN_TCPServer->Listen() || !FDefinedClients || !QFileInfo(FileName).isFile()) return;
  // A changed file the clients may not have: they are never told to fetch it.
  if (!lan::MayServeFile(LANServedFiles(), FileName)) return;
  for (int i = 0; i < FDefinedClients->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = FDefinedClients->GetORVLANServerClientsListItem(i);
    if (r->Identified() && r->MediaSync()) r->AddFileToUpload(FileName);
  }
}

void TFrame_ORVLANServer::PushPresetFileToClientsUsingIt(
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

namespace {
bool SameKey(const QString& Name, const QString& Key) {
  return !Name.isEmpty() && QFileInfo(Name).completeBaseName().compare(Key, Qt::CaseInsensitive) == 0;
}
}  // namespace

void TFrame_ORVLANServer::ForceUpdateWarpFileToClientsUsingIt(const QString& FileName) {
  PushPresetFileToClientsUsingIt(FileName, [](const TQMT_SingleAdapterPresentationConfiguration& h, const QString& key) {
    if (h.WarpEnabled && SameKey(h.WarpName, key)) return true;
    for (int e = 1; e < kSoftedgeAreaCount; ++e)
      if (h.SoftedgeMaskWarpEnabled[size_t(e)] && SameKey(h.SoftedgeMaskWarpName[size_t(e)], key)) return true;
    return false;
  });
}

void TFrame_ORVLANServer::ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName) {
  PushPresetFileToClientsUsingIt(FileName, [](const TQMT_SingleAdapterPresentationConfiguration& h, const QString& key) {
    for (int e = 0; e < kSoftedgeAreaCount; ++e)
      if (h.Resulting_SoftedgeArea[size_t(e)] && SameKey(h.SoftedgeMaskName[size_t(e)], key)) return true;
    return false;
  });
}

void TFrame_ORVLANServer::Send_ExitProgram() { SendShutdownCommand(QStringLiteral("Exit"), u"^SendExitProgram"); }

void TFrame_ORVLANServer::Send_SystemPowerOFF() {
  SendShutdownCommand(QStringLiteral("Shutdown"), u"^SendSystemPowerOFF");
}
