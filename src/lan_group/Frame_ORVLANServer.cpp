/*
 * Shows the LAN group's server engine, edits its settings and runs its idle work. Control changes
 * go to the engine, whose signals refresh the settings, the status and one row per client record.
 * IdleAction runs the engine's listening step, the multihead editor, the local preview and the
 * engine's records step in that order, so a preset change found early goes out in the same step.
 * Slots and remote requests mostly just set flags that this step works off. Initialize runs with
 * the first idle step, and after DeInitialize the idle step does nothing.
 */
#include "lan_group/Frame_ORVLANServer.h"

#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "lan_group/Dialog_ORVLANServerHeadConfiguration.h"
#include "lan_group/Frame_ORVLANServerConnection.h"
#include "lan_group/LANCaptureServer.h"
#include "lan_group/LANWheel.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "main_window/GlobalSettingsDLG.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <atomic>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET Server");
const QString kCaption = QStringLiteral("ORV-NET Server");
// The local preview waits for a later step rather than hold up the frame being drawn.
constexpr uint32_t kPreviewRenderingWaitMS = 1;

using TPresetManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

// The renderer may not exist, so callers must be ready for nullptr.
TQMT_D3D_Renderer* Renderer() { return GlobalRenderer.load(); }

// Gives nullptr when there is no renderer, or when its configurator is not of the manager type
// needed here. One test on the result covers both cases.
TPresetManager* RendererPresets(TQMT_D3D_Renderer* R) {
  return R ? dynamic_cast<TPresetManager*>(R->AdapterConfigurator()) : nullptr;
}

// The preview mode of the frame that last set it; the renderer reads it every frame.
std::atomic<bool> g_LocalScreenPreviewMode{false};

// The time-out edits' form, "00:00:00.000".
QString CaptureTimeText(int64_t MSec) { return MSecToTimeStr(std::max<int64_t>(MSec, 0), 0).rightJustified(12, u'0'); }

}  // namespace

// Takes the engine passed in, else the program's, else makes its own. The three socket members are
// bound to the engine's objects, so they stand for the same sockets and not for copies. They are
// initialised through the engine pointer, which may itself come from FOwnEngine, so the
// declaration order of these members matters.
TFrame_ORVLANServer::TFrame_ORVLANServer(QWidget* AOwner, TLANServerEngine* Engine)
    : QWidget(AOwner),
      FOwnEngine(Engine || ProgramLANServerEngine() ? nullptr : std::make_unique<TLANServerEngine>()),
      E(Engine ? Engine : FOwnEngine ? FOwnEngine.get() : ProgramLANServerEngine()),
      ORVLAN_TCPServer(E->ORVLAN_TCPServer),
      ORVLAN_TCPServer_StreamTransfer(E->ORVLAN_TCPServer_StreamTransfer),
      SimpleTCPServer_MotionCaptureConnect(E->SimpleTCPServer_MotionCaptureConnect) {
  setObjectName(QStringLiteral("Frame_ORVLANServer"));
  auto* outer = new QVBoxLayout(this);
  GroupBox_ORVLANServer = new QGroupBox(kCaption, this);
  auto* top = new QHBoxLayout(GroupBox_ORVLANServer);
  Edit_Host = new QLineEdit(GroupBox_ORVLANServer);
  Edit_Host->setReadOnly(true);
  ComboBox_Port = new QComboBox(GroupBox_ORVLANServer);
  ComboBox_Port->setEditable(true);
  // A first text for the box; ShowSettings at the end of the constructor replaces it when the
  // engine has another port.
  ComboBox_Port->setEditText(QStringLiteral("47001"));
  CheckBox_ServerEnabled = new QCheckBox(QStringLiteral("Enabled"), GroupBox_ORVLANServer);
  CheckBox_ServerEnabled->setToolTip(QStringLiteral("Enabled/Disable ORV-LAN Server (listening)"));
  CheckBox_ServerConnected = new QCheckBox(QStringLiteral("Connected"), GroupBox_ORVLANServer);
  CheckBox_ServerConnected->setToolTip(QStringLiteral("If checked, there is a connection to a client"));
  // Display alone: the box follows the engine's connections in ShowClientsStatus and cannot be
  // clicked.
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
  // Turning the digit at the cursor counts as a finished entry. It goes through the same slot as
  // leaving the field, so the engine gets the new time and the text is brought back to its fixed
  // form.
  MouseUpDownEdit_CaptureInputTimeOut->EvMouseUpDown = [this](QObject*, bool Up) {
    if (ChangeDigitAtCursor(MouseUpDownEdit_CaptureInputTimeOut, Up, false)) MouseUpDownEdit_CaptureInputTimeOutExit();
  };
  MouseUpDownEdit_CaptureInputTimeOut->OnExit = [this](QObject*) { MouseUpDownEdit_CaptureInputTimeOutExit(); };
  Edit_ExecuteOnInputTimeOut = new QLineEdit(GroupBox_CaptureServer);
  Edit_ExecuteOnInputTimeOut->setObjectName(QStringLiteral("Edit_ExecuteOnInputTimeOut"));
  Edit_ExecuteOnInputTimeOut->setToolTip(QStringLiteral("Command(s) to execute if input-timeout is reached"));
  // A line edit has no double-click signal, so the event filter catches the event that opens the
  // command selector.
  Edit_ExecuteOnInputTimeOut->installEventFilter(this);
  Label_CaptureServerInputTimeout = new QLabel(u'[' + CaptureTimeText(0) + u']', GroupBox_CaptureServer);
  Label_CaptureServerInputTimeout->setToolTip(QStringLiteral("Actual input lag"));
  connect(CheckBox_CaptureServerEnabled, &QCheckBox::toggled, this, [this](bool On) { E->Capture().SetEnabled(On); });
  connect(CheckBox_CaptureInputTimeOut_Enabled, &QCheckBox::toggled, this,
          [this](bool On) { E->Capture().SetTimeOutEnabled(On); });
  connect(Edit_ExecuteOnInputTimeOut, &QLineEdit::textChanged, this,
          [this](const QString& Text) { E->Capture().SetTimeOutCommands(Text); });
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
  // Set before the toggled signal is connected, so it does not reach the engine. ShowSettings
  // brings in the engine's own value later.
  CheckBox_DUDEVO_LiveEditing->setChecked(true);
  header->addWidget(CheckBox_DUDEVO_LiveEditing);
  Button_ForceAllClientsToRequestUpdateOfProjectFiles = new QPushButton(QStringLiteral("U"), TabSheet_Clients);
  Button_ForceAllClientsToRequestUpdateOfProjectFiles->setToolTip(
      QStringLiteral("Update: newer files of the project are copied from the server to every client playing the same project"));
  Button_ReloadObjectsALL = new QPushButton(QStringLiteral("R"), TabSheet_Clients);
  Button_ReloadObjectsALL->setToolTip(QStringLiteral("Reload objects on all connected clients"));
  Button_Client_Add = new QPushButton(QStringLiteral("Add"), TabSheet_Clients);
  Button_DeleteSelected = new QPushButton(QStringLiteral("Delete"), TabSheet_Clients);
  // Both buttons are inserted at position 0, so the later one ends up in front. The header
  // therefore starts with Add, then Delete, then NET Editing.
  header->insertWidget(0, Button_DeleteSelected);
  header->insertWidget(0, Button_Client_Add);
  connect(Button_Client_Add, &QPushButton::clicked, this, [this] { E->AddClient(); });
  connect(Button_DeleteSelected, &QPushButton::clicked, this, [this] { E->DeleteSelectedClients(); });
  // One column caption per record property, above its ALL box where it has one. Each box sets
  // its flag on every record; a click only, not the status pass showing the state.
  using TFlagSetter = void (TORVLANServerClientsListItem::*)(bool);
  // Builds one header cell with its caption and returns the cell's layout, so that the caller can
  // put more controls under the caption.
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
    // The box must be stored before the connect below, because the lambda copies the pointer's
    // value at that moment.
    Box = new QCheckBox(TabSheet_Clients);
    Box->setToolTip(Hint);
    cell->addWidget(Box);
    connect(Box, &QCheckBox::clicked, this, [this, Box, Set] {
      if (!E->DefinedClients()) return;
      // A box that has shown the mixed state steps through unchecked, partial, checked when
      // clicked. A click on an unchecked one gives partial, which must mean "on": the code counts
      // everything but unchecked as on and then shows a full check. Mixed becomes checked, so also
      // on, and checked becomes unchecked, so off.
      const bool on = Box->checkState() != Qt::Unchecked;
      Box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      E->SetOnAllClients(Set, on);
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
  // The returned layout puts the update button under this column's ALL box, since that button also
  // copies files to the clients.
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
  // A caption without an ALL box, because a connection is a state that cannot be set on the
  // records.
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
  // The stretch has to remain the last item of this layout. RefreshRows takes out everything
  // before it and inserts rows in front of it, which keeps the rows at the top of the panel.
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
  connect(CheckBox_DUDEVO_LiveEditing, &QCheckBox::toggled, this, [this](bool On) { E->SetLiveEditing(On); });
  connect(CheckBox_MultiheadPreview, &QCheckBox::toggled, this, [this](bool On) { E->SetPreview(On); });
  connect(CheckBox_MultiheadPreviewALLHeads, &QCheckBox::toggled, this, [this](bool On) { E->SetPreviewAllHeads(On); });
  connect(CheckBox_SimulateMultiheadInWindowedMode, &QCheckBox::toggled, this,
          [this](bool On) { E->SetSimulateWindowed(On); });
  connect(CheckBox_LocalScreen_PreviewMode, &QCheckBox::toggled, this,
          [this](bool On) { E->SetLocalScreenPreviewSetting(On); });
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
  // These boxes have two handlers. toggled hands the value to the engine, also when ShowSettings
  // changes the box, while clicked reports just the operator's own clicks and asks for a new
  // preview. Qt sends toggled before clicked, so the engine has the new value by the time the
  // editor is marked as changed.
  for (QCheckBox* b : {CheckBox_MultiheadPreview, CheckBox_MultiheadPreviewALLHeads,
                       CheckBox_SimulateMultiheadInWindowedMode, CheckBox_LocalScreen_PreviewMode})
    connect(b, &QCheckBox::clicked, this, [this] { ForceEditorFrameDataChanged(); });
  connect(Button_MultiheadPreview_Heads, &QPushButton::clicked, this, [this] { Button_MultiheadPreview_HeadsClick(); });
  connect(Button_Open_GlobalColorManagement, &QPushButton::clicked, this,
          [this] { Button_Open_GlobalColorManagementClick(); });
  EnableLocalScreenControls();
  outer->addWidget(PageControl, 1);

  // The view follows the engine; each control's change goes to the engine first.
  connect(CheckBox_ServerEnabled, &QCheckBox::toggled, this, [this] { CheckBox_ServerEnabledClick(); });
  // The port goes to the engine on Return or when the field is left, not with each digit typed.
  connect(ComboBox_Port->lineEdit(), &QLineEdit::editingFinished, this, [this] { Edit_PortExit(); });
  connect(E, &TLANServerEngine::SettingsChanged, this, [this] { ShowSettings(); });
  connect(E, &TLANServerEngine::EnabledApplied, this, [this](bool On) { EnabledApplied(On); });
  connect(E, &TLANServerEngine::StatusTextChanged, this, [this](const QString& Line) {
    Label_Status->setText(Line);
    Label_Status->setToolTip(Line);
  });
  connect(E, &TLANServerEngine::ClientsStatusChanged, this, [this] { ShowClientsStatus(); });
  connect(E, &TLANServerEngine::RowsChanged, this, [this] { RefreshRows(); });
  // A record may have no row at this moment, so the lookup can give nullptr and the measurement is
  // then not shown.
  connect(E, &TLANServerEngine::RecordPingMeasured, this, [this](const TORVLANServerClientsListItem* r) {
    if (TFrame_ORVLANServerConnection* row = ConnectionFrame(*r)) row->ShowPing();
  });
  connect(E, &TLANServerEngine::RecordFullscreenModesReceived, this, [this](const TORVLANServerClientsListItem* r) {
    if (TFrame_ORVLANServerConnection* row = ConnectionFrame(*r)) row->UpdateFullscreenModes();
  });
  // Comes after the connections, so a box changed here also runs its handler. That hands the
  // engine the value it has just reported.
  ShowSettings();
}

TFrame_ORVLANServer::~TFrame_ORVLANServer() {
  // The editor works on the engine's preset manager. It has to let go of it before an engine owned
  // by this frame is destroyed.
  if (Frame_MultiheadEditor1) Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(nullptr);
  // The engine's records and sockets go before the rows that show them.
  disconnect(E, nullptr, this, nullptr);
  FOwnEngine.reset();
  // The flag is shared by all frames. It is cleared just when this frame's own preview mode is on,
  // so that closing a frame with the mode off does not switch off another frame's.
  if (FLocalScreenPreviewMode) g_LocalScreenPreviewMode = false;
}

void TFrame_ORVLANServer::Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

QString TFrame_ORVLANServer::GetStatusText() const { return Label_Status->text(); }

bool TFrame_ORVLANServer::CaptureTimeOutEnabled() const { return E->Capture().TimeOutEnabled(); }
int64_t TFrame_ORVLANServer::CaptureTimeOutMS() const { return E->Capture().TimeOutMS(); }
QString TFrame_ORVLANServer::CaptureTimeOutCommands() const { return E->Capture().TimeOutCommands(); }

void TFrame_ORVLANServer::ShowSettings() {
  for (auto [box, on] : std::initializer_list<std::pair<QCheckBox*, bool>>{
           {CheckBox_ServerEnabled, E->Enabled()},
           {CheckBox_DUDEVO_LiveEditing, E->LiveEditing()},
           {CheckBox_MultiheadPreview, E->Preview()},
           {CheckBox_MultiheadPreviewALLHeads, E->PreviewAllHeads()},
           {CheckBox_SimulateMultiheadInWindowedMode, E->SimulateWindowed()},
           {CheckBox_LocalScreen_PreviewMode, E->LocalScreenPreviewSetting()},
           {CheckBox_CaptureServerEnabled, E->Capture().Enabled()},
           {CheckBox_CaptureInputTimeOut_Enabled, E->Capture().TimeOutEnabled()}})
    box->setChecked(on);  // a box already showing it stays quiet; one that changes sets the same value
  // The texts are written just when they differ, so the cursor stays where it is when the engine
  // reports settings that came from this very field.
  if (ComboBox_Port->currentText() != E->PortText()) ComboBox_Port->setEditText(E->PortText());
  if (Edit_ExecuteOnInputTimeOut->text() != E->Capture().TimeOutCommands())
    Edit_ExecuteOnInputTimeOut->setText(E->Capture().TimeOutCommands());
  MouseUpDownEdit_CaptureInputTimeOut->SetText(CaptureTimeText(E->Capture().TimeOutMS()));
  // Which controls can be used depends on the enabled and preview settings just shown, so this
  // comes last.
  EnableLocalScreenControls();
}

void TFrame_ORVLANServer::Initialize() {
  // Runs once, and not at all in the Professional edition. The mark is set before the work starts,
  // so a nested call returns here.
  if (FInitialized || GetEdition() == TEdition::Professional) return;
  FInitialized = true;
  E->Initialize();
  Edit_Host->setText(E->ServerHost());
  // Attaches the editor to the engine's presets unless it already has a manager. Clearing both
  // change marks keeps the loading from looking like an edit, which LocalMultiheadPreviewStep
  // would act on.
  if (E->AdapterConfigurator() && !Frame_MultiheadEditor1->AssignedAdapterConfigurator()) {
    Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(E->AdapterConfigurator());
    Frame_MultiheadEditor1->SetUpdateToCurrentPresetOfAssignedConfigurator(true);
    Frame_MultiheadEditor1->SetChanged(false);
    Frame_MultiheadEditor1->SetChangedDynamic(false);
  }
  ShowSettings();
  // With preview on from the stored settings, the first idle step has to draw it without waiting
  // for a click or an edit.
  if (E->Preview()) NeedsUpdateLocalMultiheadConfiguration = true;
  RefreshPrivateHeadsButton();
  RefreshRows();
}

void TFrame_ORVLANServer::DeInitialize() {
  // Called from the window's close step and again from its destructor. The second call ends here.
  if (E->DeInitialized()) return;
  // The editor lets go of the presets while the engine still has them.
  Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(nullptr);
  E->DeInitialize();
}

void TFrame_ORVLANServer::CheckBox_ServerEnabledClick() { E->SetEnabled(CheckBox_ServerEnabled->isChecked()); }

void TFrame_ORVLANServer::Edit_PortExit() { E->SetPortText(ComboBox_Port->currentText()); }

void TFrame_ORVLANServer::EnabledApplied(bool On) {
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  GroupBox_ORVLANServer->setTitle(On ? kCaption + QStringLiteral(" (") + m->ComputerName() + QStringLiteral(" @ ") +
                                           m->ComputerIP() + u')'
                                     : kCaption);
  // The port is locked while the server is on; changing it means switching the server off first.
  ComboBox_Port->setEnabled(!On);
  // The local preview and the clients' head configurations are looked at again.
  Frame_MultiheadEditor1->SetChanged(true);
  // Besides the controls this also updates the preview mode that the renderer reads, which counts
  // just while the server is enabled.
  EnableLocalScreenControls();
  // Lets the window renew its caption with its next idle step, without waiting for its regular
  // interval.
  CaptionChanged = true;
}

void TFrame_ORVLANServer::ShowClientsStatus() {
  CheckBox_ServerConnected->setChecked(E->AnyConnection());
  CheckBox_CaptureServerConnected->setChecked(E->CaptureConnectionsCount() > 0);
  EnableLocalScreenControls();
  RefreshCaption();
  RefreshRows();
}

void TFrame_ORVLANServer::IdleAction(QObject*, int64_t IdleTime) {
  // The recursion flag stops a second step from starting inside a running one, for example when
  // one of the calls below processes events and the timer fires again.
  if (E->DeInitialized() || FIdleRekursion || GetEdition() == TEdition::Professional) return;
  FIdleRekursion = true;
  // The engine is initialised with the first idle step and not in the constructor, so a frame that
  // is built but not yet driven does not start it.
  if (!FInitialized) Initialize();
  E->ListenAndStatusStep(IdleTime);
  Frame_MultiheadEditor1->IdleAction(uint32_t(IdleTime));
  // Has to come before the tag comparison and RecordsStep. It can change the server preset and set
  // ForceSendMHConfig, and the clients then get the result in this same step.
  LocalMultiheadPreviewStep();
  if (TPresetManager* presets = E->AdapterConfigurator()) {
    // A switch raises the manager's tag, an edit the preset's own; both only grow.
    const int32_t tag = presets->LastChangeTAG() + presets->GetCurrentPreset()->LastChangeTAG();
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
  // Hands over the request to send the head configurations. The flag is cleared after the call, so
  // requests raised earlier in this step or between two steps are served once.
  E->RecordsStep(IdleTime, ForceSendMHConfig);
  ForceSendMHConfig = false;
  // Shows how long the capture input has been silent. CaptureTimeText turns negative values into
  // zero, so the label does not show a minus sign.
  Label_CaptureServerInputTimeout->setText(u'[' + CaptureTimeText(E->CaptureSilenceMS()) + u']');
  FIdleRekursion = false;
}

void TFrame_ORVLANServer::MouseUpDownEdit_CaptureInputTimeOutExit() {
  int64_t ms = 0;
  // Text that cannot be read as a time leaves the engine's value alone. The field is rewritten
  // from the engine in both cases, so a wrong entry falls back to the last valid time and a good
  // one gets the fixed form.
  if (TimeTextToMSec(ms, MouseUpDownEdit_CaptureInputTimeOut->text().trimmed(), false)) E->Capture().SetTimeOutMS(ms);
  MouseUpDownEdit_CaptureInputTimeOut->SetText(CaptureTimeText(E->Capture().TimeOutMS()));
}

void TFrame_ORVLANServer::Edit_ExecuteOnInputTimeOutDblClick() {
  TQMT_RemoteCommands_Manager* m = RemoteCommandsManager();
  TQMT_RemoteCommand_CustomCommand* chosen = m ? m->ShowCommandSelector() : nullptr;
  // No manager, or a selector closed without a choice, leaves the field unchanged.
  if (!chosen) return;
  QString text = Edit_ExecuteOnInputTimeOut->text();
  // The chosen command is added behind those already there, with one space between them. "A" and a
  // chosen "B" give "A B", while an empty field or one ending in a space gets no extra space.
  // Setting the text also passes it to the engine through textChanged.
  if (!text.isEmpty() && !text.endsWith(u' ')) text += u' ';
  Edit_ExecuteOnInputTimeOut->setText(text + chosen->CommandBaseString());
}

bool TFrame_ORVLANServer::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit_ExecuteOnInputTimeOut && Event->type() == QEvent::MouseButtonDblClick) {
    Edit_ExecuteOnInputTimeOutDblClick();
    // Consumes the double-click, so the line edit does not also select a word.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

bool TFrame_ORVLANServer::ReceiveAndProcessDataFromMotionCaptureSocket(int64_t FrameNr) {
  TLANCaptureServer::ReceiveAndProcessData(FrameNr);
  // The result is false whatever the capture server did with the data, so callers cannot tell from
  // it whether input arrived.
  return false;
}

bool TFrame_ORVLANServer::EditorChanged() const {
  // The editor keeps two separate change marks, and either one is enough for the preview step to
  // run.
  return Frame_MultiheadEditor1->Changed() || Frame_MultiheadEditor1->ChangedDynamic();
}

void TFrame_ORVLANServer::ForceEditorFrameDataChanged() {
  // Just marks the work; the preview itself is rebuilt by the next idle step, which can wait for
  // the renderer.
  Frame_MultiheadEditor1->SetChanged(true);
  EnableLocalScreenControls();
}

void TFrame_ORVLANServer::ForceUpdateMultiheadPreset() {
  if (GetEdition() == TEdition::Professional || !E->AdapterConfigurator()) return;
  // The request is noted and not carried out here. The next idle step refreshes the editor's list
  // and sends the configuration to the clients.
  NeedsUpdateMultiheadConfiguration = true;
  TQMT_D3D_Renderer* r = Renderer();
  // The local screen is asked to follow just when the preview is on and the renderer shows
  // fullscreen or windowed multihead.
  if (E->Preview() && r && (r->FFullscreen || r->GetWindowedMultihead()))
    NeedsUpdateLocalMultiheadConfiguration = true;
}

void TFrame_ORVLANServer::RefreshPrivateHeadsButton() {
  // Before the engine has its private client there are no heads to describe, and the button keeps
  // its text.
  if (!E->PrivateClient()) return;
  Button_MultiheadPreview_Heads->setText(E->PrivateClient()->GetHeadsModeDescr(true));
  Button_MultiheadPreview_Heads->setToolTip(E->PrivateClient()->GetHeadsModeDescr(false));
}

void TFrame_ORVLANServer::Button_Open_GlobalColorManagementClick() {
  GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_lumaVISO_GlobalColorManagement"), false, window());
}

void TFrame_ORVLANServer::Button_MultiheadPreview_HeadsClick() {
  if (!E->PrivateClient()) return;
  TDialog_ORVLANServerHeadConfiguration dialog(E->PrivateClient(), this);
  // Blocks until the dialog closes. Its result is not looked at: the button is refreshed and the
  // editor marked as changed in either case, so the preview takes over whatever head choice the
  // private client now holds.
  dialog.exec();
  RefreshPrivateHeadsButton();
  Frame_MultiheadEditor1->SetChanged(true);
}

void TFrame_ORVLANServer::EnableLocalScreenControls() {
  // The controls depend on each other in steps. The preview box needs the server on; the boxes for
  // all heads and simulation also need the preview on; the heads button needs "ALL heads" off as
  // well. With server, preview and all heads on, everything but the heads button can be used.
  const bool on = E->Enabled();
  CheckBox_MultiheadPreview->setEnabled(on);
  CheckBox_LocalScreen_PreviewMode->setEnabled(on);
  const bool preview = on && E->Preview();
  CheckBox_MultiheadPreviewALLHeads->setEnabled(preview);
  CheckBox_SimulateMultiheadInWindowedMode->setEnabled(preview);
  Button_MultiheadPreview_Heads->setEnabled(preview && !E->PreviewAllHeads());
  // The stored setting takes effect just while the server is on. The member remembers what this
  // frame published, so that the destructor knows whether to take it back.
  FLocalScreenPreviewMode = on && E->LocalScreenPreviewSetting();
  g_LocalScreenPreviewMode = FLocalScreenPreviewMode;
}

bool TFrame_ORVLANServer::LocalScreenPreviewModeActive() { return g_LocalScreenPreviewMode.load(); }

void TFrame_ORVLANServer::RestoreLocalPreview() {
  TQMT_D3D_Renderer* r = Renderer();
  TPresetManager* own = RendererPresets(r);
  TQMT_MultiAdapterPresentationConfiguration_Preset* rendered = own ? own->GetCurrentPreset_Rendered() : nullptr;
  // The mark says that the rendered preset holds the server's layout. Without it there is nothing
  // to undo, which makes repeated calls harmless. Passing this test also proves that the renderer
  // and its manager exist, so both are used below without further checks.
  if (!rendered || !rendered->FORVLANServerMode) return;
  rendered->FORVLANServerMode = false;
  // The renderer's own current preset drawn again, as its manager keeps it.
  own->SetCurrentPreset(own->GetCurrentPreset());
  r->SetUseMultiheadMode(false);
  if (!NeedsUpdateLocalMultiheadConfiguration) r->SetNeedsAdjustGlobalViewPort(true);
}

void TFrame_ORVLANServer::LocalMultiheadPreviewStep() {
  if (!E->AdapterConfigurator()) return;
  TQMT_D3D_Renderer* r = Renderer();
  TPresetManager* own = RendererPresets(r);
  TQMT_MultiAdapterPresentationConfiguration_Preset* rendered = own ? own->GetCurrentPreset_Rendered() : nullptr;
  const bool enabled = E->Enabled();
  const bool preview = E->Preview();
  // Nothing to do when no update is requested, the editor is unchanged, and the preview is either
  // off or already drawn. The last part also catches a rendered preset without the server mark
  // while the preview is on, so the preview is then drawn with no flag set.
  if (!NeedsUpdateMultiheadConfiguration && !NeedsUpdateLocalMultiheadConfiguration && !EditorChanged() &&
      (!enabled || !preview || (rendered && rendered->FORVLANServerMode)))
    return;
  TRenderingLock rendering(r, kPreviewRenderingWaitMS);
  if (!rendering) {
    // The local screen waits for a free frame (the flags stay set); the clients need not wait.
    if (NeedsUpdateMultiheadConfiguration) ForceSendMHConfig = true;
    // Leaves with the update flags and the editor's marks untouched, so the next idle step tries
    // again.
    return;
  }
  try {
    // The adapter list is read again before the server's preset is used, and just for a requested
    // multihead update; a plain editor change does not need it.
    if (NeedsUpdateMultiheadConfiguration) Frame_MultiheadEditor1->UpdateMultiAdapterList(true);
    TQMT_MultiAdapterPresentationConfiguration_Preset* server = E->AdapterConfigurator()->GetCurrentPreset();
    if (enabled && preview && r && rendered) {
      // The order matters here: the mode flags are cleared, the preset is recomputed, and the
      // scaling factor is then calculated from the recomputed preset.
      server->FORVLANServerMode = server->FORVLANClientMode = server->FNoUpdateMode = false;
      server->Update_Preset();
      server->SetViewPortScalingFactorMerker(r->CalcViewportScalingFactorForMultiheadPreset(server));
      const bool all = E->PreviewAllHeads();
      // Without a private client no heads are picked, which counts the same as an empty choice.
      const int heads = E->PrivateClient() ? E->PrivateClient()->GetHeadsCount() : 0;
      // Neither all heads nor a single one is chosen, so there is nothing to preview and the
      // renderer leaves multihead mode.
      if (!all && heads == 0) {
        r->SetUseMultiheadMode(false);
      } else {
        // The temporary copy keeps the layout the server preset computed for the picked heads.
        TQMT_MultiAdapterPresentationConfiguration_Preset picked(E->AdapterConfigurator());
        // With all heads chosen the server preset is copied as it is; otherwise this is turned to
        // the temporary one below.
        TQMT_MultiAdapterPresentationConfiguration_Preset* source = server;
        if (!all) {
          picked.SetWithinUpdate(true);
          // The count goes to zero before the general data is copied and then to the number of
          // picked heads. The loop below fills those places from 0 to heads - 1, all inside one
          // update bracket.
          picked.SetAdaptersCount(0);
          picked.CopyDataFrom(server, false, false);
          picked.FNoUpdateMode = true;
          picked.SetAdaptersCount(heads);
          // Picked numbers may point past the adapters the preset has now, so they are limited to
          // the last one. With three adapters last is 2, and the picks 1 and 5 copy heads 1 and 2
          // into places 0 and 1. A preset without adapters gives 0 and not -1, which keeps the
          // clamp's range valid.
          const int last = std::max(server->GetAdaptersCount() - 1, 0);
          for (int k = 0; k < heads; ++k) picked.CopyHeadFrom(server, std::clamp(E->PrivateClient()->GetHeadsNr(k), 0, last), k);
          picked.SetWithinUpdate(false);
          // The temporary preset ends with this block, so source must not be used after it. The
          // copy into the rendered preset is therefore made inside the block.
          source = &picked;
        }
        rendered->CopyDataFrom(source, true, false);
        // Set once the copy is complete. This mark keeps the next idle step from drawing the same
        // preview again, and it tells RestoreLocalPreview that there is something to undo.
        rendered->FORVLANServerMode = true;
        r->SetUseMultiheadMode(true);
        r->SetWindowedMultihead(E->SimulateWindowed());
        r->SetNeedsAdjustGlobalViewPort(true);
      }
      server->FORVLANServerMode = false;
    } else {
      // Reached when the server or the preview is switched off, since both mark the editor as
      // changed and so get past the early return above. The renderer then gets its own preset
      // back.
      RestoreLocalPreview();
    }
    // The editor's copy is refreshed from the presets, but not while a dynamic change is marked,
    // because that would interfere with the edit in progress.
    if (!Frame_MultiheadEditor1->ChangedDynamic()) Frame_MultiheadEditor1->UpdateEditorConfiguration(false);
  } catch (const std::exception& e) {
    // An exception goes to the log and does not leave the idle step. The flags are cleared below
    // all the same, so the failed request does not stay pending.
    Log(QStringLiteral("Local multihead preview exception: ") + QString::fromUtf8(e.what()));
  }
  // The clients get the configuration also when the local preview failed or is off. RecordsStep
  // sends it later in the same idle step.
  ForceSendMHConfig = true;
  NeedsUpdateMultiheadConfiguration = NeedsUpdateLocalMultiheadConfiguration = false;
  // Both marks are cleared at the end, after the edit has been used. Clearing them earlier would
  // lose an edit when the renderer was not free.
  Frame_MultiheadEditor1->SetChanged(false);
  Frame_MultiheadEditor1->SetChangedDynamic(false);
}

void TFrame_ORVLANServer::RefreshCaption() {
  const bool on = E->Enabled();
  // One number stands for the state shown: 1 for an enabled server plus the connections. An
  // enabled server with two clients gives 3 and a third client makes it 4, so the title is rebuilt
  // on that change and not with each status pass.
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
  // The window's own caption also shows the connection count, so it is asked to follow.
  CaptionChanged = true;
}

bool TFrame_ORVLANServer::FrameMouseWheel(QWheelEvent* Event) {
  // A focused list control uses the wheel itself.
  if (IsListControlFocused()) return false;
  if (PageControl->currentWidget() == TabSheet_Clients) {
    lan::ScrollBoxByWheel(ScrollBox_Clients, *Event, 6);
    // The turn counts as handled on this page even when the list could not move, so a wheel turn
    // at the end of the list is not passed on.
    return true;
  }
  // The frame has no scroll box of its own around its content: what the editor leaves stays
  // unhandled.
  return PageControl->currentWidget() == TabSheet_Multihead && Frame_MultiheadEditor1->FrameMouseWheel(Event);
}

void TFrame_ORVLANServer::RefreshRows() {
  if (!E->DefinedClients()) return;
  // One row per record in name order; rows of records still there keep their widgets (and what
  // the operator is typing).
  QHash<const TORVLANServerClientsListItem*, TFrame_ORVLANServerConnection*> old;
  // Takes out everything but the trailing stretch. The rows are kept in a hash under their
  // record's address, which is how they are found again in the new order.
  while (FRowsLayout->count() > 1) {
    QLayoutItem* item = FRowsLayout->takeAt(0);
    if (auto* row = qobject_cast<TFrame_ORVLANServerConnection*>(item->widget())) old.insert(row->ListItem(), row);
    // Deletes the layout's item and not the row; the widget still belongs to the panel.
    delete item;
  }
  for (int i = 0; i < E->DefinedClients()->ClientsCount(); ++i) {
    TORVLANServerClientsListItem* r = E->DefinedClients()->GetORVLANServerClientsListItemSortedByName(i);
    // take also removes the entry. What is left in the hash after the loop are the rows whose
    // records are no longer in the list.
    TFrame_ORVLANServerConnection* row = old.take(r);
    if (!row) row = new TFrame_ORVLANServerConnection(r, Panel_Clients);
    row->UpdateFromListItem(E->RowInfo(*r));
    // Inserts in front of the stretch. With the stretch alone the count is 1 and the first row
    // goes to place 0; the second finds a count of 2 and goes to place 1, so the rows keep the
    // name order.
    FRowsLayout->insertWidget(FRowsLayout->count() - 1, row);
  }
  // Rows without a record must go in the same pass, since they still hold a pointer to the old
  // record.
  qDeleteAll(old);
  RefreshAllBoxes();
}

void TFrame_ORVLANServer::RefreshAllBoxes() {
  const int n = E->DefinedClients() ? E->DefinedClients()->ClientsCount() : 0;
  using TFlag = bool (TORVLANServerClientsListItem::*)() const;
  // Counts the records that have the flag. With three clients, none on shows unchecked, three on
  // shows checked, and one or two show the partial state. Setting the state does not send clicked,
  // so showing it does not write the flag back to the records.
  const auto show = [&](QCheckBox* Box, TFlag Flag) {
    int on = 0;
    for (int i = 0; i < n; ++i) on += (E->DefinedClients()->GetORVLANServerClientsListItem(i)->*Flag)() ? 1 : 0;
    Box->setCheckState(on == 0 ? Qt::Unchecked : on == n ? Qt::Checked : Qt::PartiallyChecked);
  };
  bool anySelected = false;
  for (int i = 0; i < n; ++i) anySelected = anySelected || E->DefinedClients()->GetORVLANServerClientsListItem(i)->Selected();
  // Deleting needs at least one selected record, so the button is off for an empty list too.
  Button_DeleteSelected->setEnabled(anySelected);
  for (QCheckBox* b : {CheckBox_ALL_DUDEVOEditing, CheckBox_ALL_Selected, CheckBox_ALL_Enabled, CheckBox_ALL_Fullscreen})
    b->setEnabled(n > 0);
  // Without records the counting is skipped. Zero flags would equal zero records, and "none" and
  // "all" could not be told apart.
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

// Searches the rows one by one and compares record addresses. The trailing stretch has no widget,
// so the cast gives nullptr and skips it. The result is nullptr for a record that has no row, and
// callers have to test for that.
TFrame_ORVLANServerConnection* TFrame_ORVLANServer::ConnectionFrame(const TORVLANServerClientsListItem& Record) const {
  for (int i = 0; i < FRowsLayout->count(); ++i)
    if (auto* row = qobject_cast<TFrame_ORVLANServerConnection*>(FRowsLayout->itemAt(i)->widget()))
      if (row->ListItem() == &Record) return row;
  return nullptr;
}

