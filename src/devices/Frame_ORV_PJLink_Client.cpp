/*
 * Runs the link to one PJLink projector: a TCP client, the page that operates it, and an exchange
 * in which one sent line at a time awaits its reply. The idle step drives it: the first run loads
 * the settings, later runs refresh the widgets, connect or disconnect, and send the next queued
 * line or status query. Received bytes are split into lines, decoded, applied to the link state
 * and logged. The idle step sends nothing until a greeting has been decoded. The owner sets the
 * name before the first idle step and calls FormWillBeClosed before the delete if settings are to
 * be kept.
 */
#include "devices/Frame_ORV_PJLink_Client.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/ProtectedSetting.h"
#include "remote/Frame_ORV_TCPIPClient.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteHeaderLayout.h"

#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString kPasswordKey = QStringLiteral("PJlink_Password");

QStringList HelpLines() {
  QStringList l{QStringLiteral("PJLink commands:"), QString()};
  const auto add = [&l](const QString& Label, const QString& Command) { l << Label + QStringLiteral(": ") + Command; };
  add(QStringLiteral("Power status query"), QStringLiteral("%1POWR ?"));
  add(QStringLiteral(" OFF"), QStringLiteral("%1POWR 0"));
  add(QStringLiteral(" ON"), QStringLiteral("%1POWR 1"));
  add(QStringLiteral("Mute status query"), QStringLiteral("%1AVMT ?"));
  add(QStringLiteral(" Audio OFF"), QStringLiteral("%1AVMT 20"));
  add(QStringLiteral(" Audio ON"), QStringLiteral("%1AVMT 21"));
  add(QStringLiteral(" Video OFF"), QStringLiteral("%1AVMT 10"));
  add(QStringLiteral(" Video ON"), QStringLiteral("%1AVMT 11"));
  add(QStringLiteral(" Audio+Video OFF"), QStringLiteral("%1AVMT 30"));
  add(QStringLiteral(" Audio+Video ON"), QStringLiteral("%1AVMT 31"));
  add(QStringLiteral("Input switch query"), QStringLiteral("%1INPT ?"));
  static const char* const kKinds[] = {"RGB", "VIDEO", "DIGITAL", "STORAGE", "NETWORK"};
  // The input code is the kind's place in the table, counted from 1, followed by the input number:
  // DIGITAL is third, so "DIGITAL[2]" becomes "%1INPT 32". The table order therefore matters.
  for (int k = 0; k < 5; ++k)
    for (int n = 1; n <= 9; ++n)
      add(QStringLiteral(" ") + QLatin1String(kKinds[k]) + QLatin1Char('[') + QString::number(n) + QLatin1Char(']'),
          QStringLiteral("%1INPT ") + QString::number(k + 1) + QString::number(n));
  add(QStringLiteral("Error status query"), QStringLiteral("%1ERST ?"));
  add(QStringLiteral("Lamp status query"), QStringLiteral("%1LAMP ?"));
  add(QStringLiteral("Input toggling list query"), QStringLiteral("%1INST ?"));
  add(QStringLiteral("Projector name query"), QStringLiteral("%1NAME ?"));
  add(QStringLiteral("Manufacture name query"), QStringLiteral("%1INF1 ?"));
  add(QStringLiteral("Product name query"), QStringLiteral("%1INF2 ?"));
  add(QStringLiteral("Other information query"), QStringLiteral("%1INFO ?"));
  add(QStringLiteral("Class information query"), QStringLiteral("%1CLSS ?"));
  return l;
}

// A help or history line from its "%1" on; empty when it holds none.
QString CommandOfLine(const QString& Line) {
  // Cuts off whatever stands before the command, a label in the help list or the time in the
  // history: " ON: %1POWR 1" gives "%1POWR 1".
  const qsizetype at = Line.indexOf(QStringLiteral("%1"));
  return at < 0 ? QString() : Line.mid(at);
}

void SetBold(QPushButton* Button, bool Bold) {
  QFont f = Button->font();
  // Called for each decoded power or mute reply, so an unchanged font is left alone to spare the
  // button a new layout.
  if (f.bold() == Bold) return;
  f.setBold(Bold);
  Button->setFont(f);
}

}  // namespace

TFrame_ORV_PJLinkClient::TFrame_ORV_PJLinkClient(QWidget* AOwner) : QWidget(AOwner) {
  auto* outer = new QVBoxLayout(this);
  Box = BuildRemoteAddressBox(this, QStringLiteral("PJLink Client"), QStringLiteral("Client"));
  Box.ComboBox_Host->setToolTip(QStringLiteral("Enter the IP-address of the device"));
  Box.Edit_Port->setText(QStringLiteral("4352"));
  Box.Edit_Port->setToolTip(QStringLiteral("Port (Default=4352, double-click to set)"));
  Box.CheckBox_UDP->hide();  // always TCP
  Edit_Password = new QLineEdit;
  Edit_Password->setEchoMode(QLineEdit::Password);
  if (auto* row = qobject_cast<QHBoxLayout*>(Box.GroupBox->layout())) {
    row->insertWidget(4, new QLabel(QStringLiteral("Password:")));
    row->insertWidget(5, Edit_Password);
  }
  outer->addWidget(Box.GroupBox);

  auto* split = new QSplitter(Qt::Horizontal, this);
  Splitter_Commands = split;
  ListBox_PJLink_Commands = new QListWidget(split);
  ListBox_PJLink_Commands->setToolTip(
      QStringLiteral("Click writes the command to the \"Send data\" edit, double-click executes it"));
  Page = BuildRemoteChannelPage(split);
  outer->addWidget(split, 1);
  Frame_QMT_CommandsInputsPreset1 = Page.Frame_QMT_CommandsInputsPreset1;
  // The memo shows the lines at the next idle step, so a burst of replies redraws it once.
  FLog = TRemoteLogMemo(nullptr);

  auto* pjPage = new QWidget;
  auto* grid = new QGridLayout(pjPage);
  grid->addWidget(new QLabel(QStringLiteral("Power:")), 0, 0);
  Button_PowerOn = new QPushButton(QStringLiteral("ON"));
  Button_PowerOff = new QPushButton(QStringLiteral("OFF"));
  grid->addWidget(Button_PowerOn, 0, 1);
  grid->addWidget(Button_PowerOff, 0, 2);
  static const char* const kMuteKinds[] = {"Audio", "Video", "A+V"};
  // PJLink's AVMT digit of each button: 2 audio, 1 video, 3 both.
  static const int kMuteCodes[] = {2, 1, 3};
  grid->addWidget(new QLabel(QStringLiteral("Mute:")), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("unMute:")), 2, 0);
  for (int k = 0; k < 3; ++k) {
    Button_Mute[k] = new QPushButton(QString::fromLatin1(kMuteKinds[k]));
    Button_UnMute[k] = new QPushButton(QString::fromLatin1(kMuteKinds[k]));
    grid->addWidget(Button_Mute[k], 1, k + 1);
    grid->addWidget(Button_UnMute[k], 2, k + 1);
    // k is captured by value because the loop variable is gone when the click comes; kMuteCodes is
    // static and needs no capture. The middle button has k = 1 and code 1, so its mute click sends
    // "%1AVMT 11".
    connect(Button_Mute[k], &QPushButton::clicked, this, [this, k] { MuteButton(kMuteCodes[k], true); });
    connect(Button_UnMute[k], &QPushButton::clicked, this, [this, k] { MuteButton(kMuteCodes[k], false); });
  }
  Button_Refresh = new QPushButton(QStringLiteral("Refresh status"));
  grid->addWidget(Button_Refresh, 3, 0, 1, 2);
  Memo_PJLink_Status = new QPlainTextEdit;
  Memo_PJLink_Status->setReadOnly(true);
  grid->addWidget(Memo_PJLink_Status, 4, 0, 1, 4);
  Page.PageControl_Content->insertTab(0, pjPage, QStringLiteral("PJLink"));
  Page.PageControl_Content->setCurrentIndex(0);

  SimpleTCPClient = new TSimpleTCPClient(this);
  SimpleTCPClient->SetPort(4352);
  SimpleTCPClient->SetAllowChangeHostAndPortOnConnection(true);
  SimpleTCPClient->OnConnected = [this](QObject*) {
    AddMessage(QStringLiteral("Connected (") + SimpleTCPClient->Host() + QLatin1Char(':') +
               QString::number(SimpleTCPClient->Port()) + QLatin1Char(')'));
    // A half line left from the previous connection must not be joined to the new greeting. An
    // open socket is not yet a usable link: FPJLink_Connected waits for the greeting in
    // ApplyDecoded.
    FInput.Clear();
    FSplitter.Clear();
    FPJLink_Connected = false;
  };
  SimpleTCPClient->OnDisconnected = [this](QObject*) {
    AddMessage(QStringLiteral("Disconnected (") + SimpleTCPClient->Host() + QLatin1Char(':') +
               QString::number(SimpleTCPClient->Port()) + QLatin1Char(')'));
    FPJLink_Connected = false;
  };
  SimpleTCPClient->OnRead = [this](QObject*, QBuffer& Stream) { ClientRead(Stream); };
  SimpleTCPClient->OnError = [this](QObject*, TSocketHandle s, int32_t code, const QString& m) {
    AddMessage(QStringLiteral("Error (Socket ") + QString::number(s) + QStringLiteral("): ") + m +
               QStringLiteral(" (Code: ") + QString::number(code) + QLatin1Char(')'));
  };
  // A default name, which the main client keeps; further clients are renamed by the window before
  // their settings are read.
  SetName(QStringLiteral("Frame_ORV_PJLinkClient"));
  // Starting from the present time lets an enabled client connect soon after loading, without
  // waiting out a full reconnect interval.
  mNextReconnectionTime = GetGlobalMSecClock();
  // Polled in this order by FPJLink_QueryCommands_Index. The list must not be empty, since the
  // idle step takes an entry right after wrapping the index to 0.
  FPJLink_QueryCommands = {QStringLiteral("%1POWR ?"), QStringLiteral("%1AVMT ?"), QStringLiteral("%1INPT ?"),
                           QStringLiteral("%1ERST ?"), QStringLiteral("%1LAMP ?"), QStringLiteral("%1INST ?"),
                           QStringLiteral("%1NAME ?"), QStringLiteral("%1INF1 ?"), QStringLiteral("%1INF2 ?"),
                           QStringLiteral("%1INFO ?"), QStringLiteral("%1CLSS ?")};

  connect(Button_PowerOn, &QPushButton::clicked, this, [this] { PowerButton(true); });
  connect(Button_PowerOff, &QPushButton::clicked, this, [this] { PowerButton(false); });
  connect(Button_Refresh, &QPushButton::clicked, this, &TFrame_ORV_PJLinkClient::RefreshStatusClick);
  connect(Box.Edit_Port, &QLineEdit::editingFinished, this, &TFrame_ORV_PJLinkClient::Edit_PortExit);
  Box.Edit_Port->installEventFilter(this);
  Splitter_Commands->installEventFilter(this);
  Page.Edit_DataToSend->installEventFilter(this);
  // Opening the host list shows the network's computers; a double-click reads them again.
  Box.ComboBox_Host->installEventFilter(this);
  Box.ComboBox_Host->lineEdit()->installEventFilter(this);
  // Uses clicked, which setChecked doesn't emit; Refresh can therefore update the box without
  // switching the client.
  connect(Box.CheckBox_Enabled, &QCheckBox::clicked, this, [this](bool on) { SetClientEnabled(on); });
  connect(Box.ComboBox_Host, &QComboBox::activated, this, &TFrame_ORV_PJLinkClient::ComboBox_HostExit);
  connect(Box.ComboBox_Host->lineEdit(), &QLineEdit::editingFinished, this, &TFrame_ORV_PJLinkClient::ComboBox_HostExit);
  connect(Edit_Password, &QLineEdit::editingFinished, this, &TFrame_ORV_PJLinkClient::Edit_PasswordChange);
  connect(Page.Edit_DataToSend, &QLineEdit::returnPressed, this, [this] { SendData(Page.Edit_DataToSend->text()); });
  // A single click only fills the edit, so the command can be changed before Return sends it.
  connect(ListBox_PJLink_Commands, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
    const QString c = CommandOfLine(i->text());
    if (!c.isEmpty()) Page.Edit_DataToSend->setText(c);
  });
  connect(ListBox_PJLink_Commands, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) {
    const QString c = CommandOfLine(i->text());
    if (c.isEmpty()) return;
    Page.Edit_DataToSend->setText(c);
    SendData(c);
  });
  connect(Page.ListBox_DataToSend, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) {
    const QString c = CommandOfLine(i->text());
    if (c.isEmpty()) return;
    Page.Edit_DataToSend->setText(c);
    SendData(c);
  });
}

// The host list is filled without consuming the event, so the box still opens and the edit still
// handles its double-click. Double-clicks on the port and data edits are consumed, because they
// reset the port or send the text instead of selecting a word.
bool TFrame_ORV_PJLinkClient::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Splitter_Commands && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
    ApplyPendingCommandsWidth();
  if (Watched == Box.ComboBox_Host && Event->type() == QEvent::MouseButtonPress)
    FillRemoteHostList(Box.ComboBox_Host, false);
  if (Watched == Box.ComboBox_Host->lineEdit() && Event->type() == QEvent::MouseButtonDblClick)
    FillRemoteHostList(Box.ComboBox_Host, true);
  if (Event->type() == QEvent::MouseButtonDblClick) {
    if (Watched == Box.Edit_Port) {
      Edit_PortDblClick();
      return true;
    }
    if (Watched == Page.Edit_DataToSend) {
      SendData(Page.Edit_DataToSend->text());
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

TFrame_ORV_PJLinkClient::~TFrame_ORV_PJLinkClient() {
  // Set first, so that messages raised while the frame is being torn down are dropped by
  // AddMessage.
  FDestroying = true;
  // The base destructor takes the focus from an edit, whose editingFinished would reach this
  // frame after it is gone.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  // Closing the socket during the delete could still report a disconnect, an error or data, and
  // these callbacks use members of this frame. They are cleared first, and the client is freed
  // while those members exist.
  SimpleTCPClient->OnDisconnected = nullptr;
  SimpleTCPClient->OnError = nullptr;
  SimpleTCPClient->OnRead = nullptr;
  delete SimpleTCPClient;
}

// Derives the settings section and the header layout file from the object name, so two frames with
// the same name would share both. "Frame_ORV_PJLinkClient1" uses the section
// "Frame_ORV_PJLinkClient1_Settings".
void TFrame_ORV_PJLinkClient::SetName(const QString& Value) {
  setObjectName(Value);
  STR_SECTION_ORV_PJLink_Client = Value + QStringLiteral("_Settings");
  ColumnsFileName = ConfigurationFolder + STR_SECTION_ORV_PJLink_Client + QStringLiteral("_Header.cfg");
}

void TFrame_ORV_PJLinkClient::SetManager(TQMT_RemoteCommands_Manager* Manager) {
  FManager = Manager;
  Frame_QMT_CommandsInputsPreset1->SetManager(Manager);
}

TQMT_RemoteCommands_Manager* TFrame_ORV_PJLinkClient::Manager() const {
  // Looked up at each use, so a frame without its own manager follows the program's current one.
  return FManager ? FManager : RemoteCommandsManager();
}

// Times the replies and queries only. Reconnecting runs on the IdleTime passed to IdleAction, so a
// replaced clock doesn't move it.
int64_t TFrame_ORV_PJLinkClient::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

void TFrame_ORV_PJLinkClient::HintOutput(const QString& Text) {
  LogEntry(Text.left(MaxLogLineLength), true, false, QStringLiteral("ORV PJLink Client[") + FAddressStr + QLatin1Char(']'));
}

void TFrame_ORV_PJLinkClient::AddLogLine(const QString& Text) {
  HintOutput(Text);
  // The memo's text is only collected here; the flag makes Refresh show it.
  FLog.AddLogLine(Text);
  FLogChanged = true;
}

void TFrame_ORV_PJLinkClient::AddMessage(const QString& Message) {
  if (ProgramNotRunning.load() || FDestroying) return;
  AddLogLine(RemoteLogTime() + QStringLiteral(" Message: ") + Message);
}

void TFrame_ORV_PJLinkClient::SetClientEnabled(bool Value) {
  SetRemoteClientEnabled(*SimpleTCPClient, Value, [this](const QString& T) { HintOutput(T); });
}

void TFrame_ORV_PJLinkClient::SetPJlinkPassword(const QByteArray& Value) {
  FPJLinkPassword = Value;
  // An edit in use is left alone, so that loading doesn't overwrite what the operator is typing.
  if (!Edit_Password->hasFocus()) Edit_Password->setText(RemoteAnsiToText(Value));
}

// Runs from the first idle step and not from the constructor, because the name that selects the
// section may be set after construction.
void TFrame_ORV_PJLinkClient::LoadSettings() {
  const QString& s = STR_SECTION_ORV_PJLink_Client;
  Page.Edit_DataToSend->clear();
  // A port or host the client refuses is logged, and the remaining settings are still loaded.
  try {
    SimpleTCPClient->SetPort(uint16_t(GlobalSettings_ReadInteger(s, QStringLiteral("Port"), 4352)));
    SimpleTCPClient->SetHost(GlobalSettings_ReadString(s, QStringLiteral("Host"), SimpleTCPClient->Host()));
    SimpleTCPClient->SetUDPSocket(false);
    SimpleTCPClient->SetTCPNoDelay(true);
  } catch (const std::exception& e) {
    HintOutput(QString::fromUtf8(e.what()));
  }
  FPJlink = true;
  SetPJlinkPassword(RemoteTextToAnsi(ProtectedSetting_Read(s, kPasswordKey)));
  FPJLinkName = GlobalSettings_ReadString(s, QStringLiteral("PJlink_Name"), QString());
  // Applied after host, port and password, so a connection started by it already has what it
  // needs.
  SetClientEnabled(GlobalSettings_ReadBool(s, QStringLiteral("Enabled"), false));
  LoadRemoteChannelPageSettings(Page, s);
  // A hidden window's splitter has no width yet: the width waits for the first layout.
  FPendingCommandsWidth = std::max(0, GlobalSettings_ReadInteger(s, QStringLiteral("Width_PJLinkCommands"), 0));
  ApplyPendingCommandsWidth();
  // PJLink lines end with CR unless the operator chose otherwise.
  Page.ComboBox_AppendToSendData->setCurrentIndex(
      std::clamp(GlobalSettings_ReadInteger(s, QStringLiteral("Index_AddChar"), 1), 0, LineEndingsCount - 1));
  ListBox_PJLink_Commands->clear();
  ListBox_PJLink_Commands->addItems(HelpLines());
  // Without an assigned preset, the SetInputPresetName call below can't return early as "same
  // name" and has no previous preset to save.
  FAssigned_InputsPreset = nullptr;
  Frame_QMT_CommandsInputsPreset1->OnPresetNameChanged = [this](QObject*, const QString& name) {
    // When the preset frame no longer holds a preset, the pointer here is dropped too, so the
    // switch that follows neither compares with it nor saves through it.
    if (!Frame_QMT_CommandsInputsPreset1->Assigned_CommandsInputsPreset()) FAssigned_InputsPreset = nullptr;
    SetInputPresetName(name);
  };
  SetInputPresetName(GlobalSettings_ReadString(s, QStringLiteral("InputPreset"), QStringLiteral("unnamed")));
  FInput.Clear();
  FSocketReadNr = 0;
  mTitleCaptionTagSoll = 0;
  // No real tag reaches 255 (the largest is 12), so the next idle step is sure to set the caption.
  mTitleCaptionTagIst = 255;
  QString error;
  if (!LoadHeaderLayout(Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset, ColumnsFileName, error))
    HintOutput(error);
}

void TFrame_ORV_PJLinkClient::FormWillBeClosed() {
  const QString& s = STR_SECTION_ORV_PJLink_Client;
  GlobalSettings_WriteInteger(s, QStringLiteral("Port"), SimpleTCPClient->Port());
  GlobalSettings_WriteString(s, QStringLiteral("Host"), SimpleTCPClient->Host());
  ProtectedSetting_Write(s, kPasswordKey, RemoteAnsiToText(FPJLinkPassword));
  GlobalSettings_WriteString(s, QStringLiteral("PJlink_Name"), FPJLinkName);
  // "Enabled" is the wish to be connected, not the present state: a client whose projector is
  // switched off is stored as enabled and tries again at the next start.
  GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), SimpleTCPClient->AutoTryReconnect());
  SaveRemoteChannelPageSettings(Page, s);
  // A list never laid out keeps the width read.
  GlobalSettings_WriteInteger(s, QStringLiteral("Width_PJLinkCommands"),
                              FPendingCommandsWidth > 0 ? FPendingCommandsWidth : ListBox_PJLink_Commands->width());
  GlobalSettings_WriteString(s, QStringLiteral("InputPreset"), InputPresetName());
  Frame_QMT_CommandsInputsPreset1->SaveCurrentPresetIfModified();
  QString error;
  if (!SaveHeaderLayout(Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset, ColumnsFileName, error))
    HintOutput(error);
}

void TFrame_ORV_PJLinkClient::ApplyPendingCommandsWidth() {
  // Called on loading and on each show or resize of the splitter until it succeeds once; a pending
  // width of 0 means there is nothing left to do.
  if (FPendingCommandsWidth <= 0 || !Splitter_Commands->isVisible()) return;
  // From the splitter's own width: on its resize event the panes still have their old sizes.
  const int total = Splitter_Commands->width() - Splitter_Commands->handleWidth();
  if (Splitter_Commands->count() != 2 || total <= 1) return;
  // At least one pixel stays for the right pane. With a saved width of 300 and a total of 800 the
  // panes get 300 and 500; with a total of 200 they get 199 and 1.
  const int width = std::min(FPendingCommandsWidth, total - 1);
  // Cleared so that later resizes keep the operator's own splitter position, and so that closing
  // saves the list's real width.
  FPendingCommandsWidth = 0;
  Splitter_Commands->setSizes({width, total - width});
}

QString TFrame_ORV_PJLinkClient::InputPresetName() const {
  return FAssigned_InputsPreset ? FAssigned_InputsPreset->PresetName() : QStringLiteral("unnamed");
}

void TFrame_ORV_PJLinkClient::SetInputPresetName(const QString& Value) {
  // Names are compared without regard to case. Without an assigned preset the manager is asked for
  // one, which it makes if the name is unknown.
  if (FAssigned_InputsPreset && FAssigned_InputsPreset->PresetName().compare(Value, Qt::CaseInsensitive) == 0) return;
  if (TQMT_RemoteCommands_Manager* m = Manager()) SwitchInputsPreset(m->FindOrAddInputPreset(Value, true, nullptr));
}

void TFrame_ORV_PJLinkClient::SwitchInputsPreset(TQMT_RemoteCommand_InputsPreset* Preset) {
  if (FAssigned_InputsPreset == Preset) return;
  // The preset being left is saved before the pointer moves on, as its edits would otherwise no
  // longer be reachable from here.
  if (FAssigned_InputsPreset) FAssigned_InputsPreset->SaveToFile();
  FAssigned_InputsPreset = Preset;
  Frame_QMT_CommandsInputsPreset1->SetAssigned_CommandsInputsPreset(Preset);
}

void TFrame_ORV_PJLinkClient::IdleAction(QObject*, int64_t IdleTime) {
  try {
    // Kept for ApplyDecoded, which needs the idle time to put off the next connection attempt
    // after a refusal.
    FLastIdleTime = IdleTime;
    if (!Initialized) {
      Initialized = true;
      LoadSettings();
    }
    Refresh();
    // Keeping the link: at most one connect (or disconnect) every 5 seconds.
    if (SimpleTCPClient->AutoTryReconnect() != SimpleTCPClient->Connected() && IdleTime > mNextReconnectionTime) {
      // Moved on before the attempt, so a SetConnected that throws also waits for the interval
      // instead of being repeated at every idle step.
      mNextReconnectionTime = IdleTime + ReconnectIntervalMS;
      SimpleTCPClient->SetConnected(SimpleTCPClient->AutoTryReconnect());
    }
    // Packs the caption's state into one number to compare: 0 off, 1 connecting, 2 connected, plus
    // 10 when the tool windows are locked. A locked, connected client gives 12, which yields the
    // lock sign and, by 12 % 10 = 2, "(Connected)".
    mTitleCaptionTagSoll = uint8_t((SimpleTCPClient->Connected() ? 2 : SimpleTCPClient->AutoTryReconnect() ? 1 : 0) +
                                   (Lock_ToolsWindows ? 10 : 0));
    if (mTitleCaptionTagSoll != mTitleCaptionTagIst) {
      mTitleCaptionTagIst = mTitleCaptionTagSoll;
      QString caption = QStringLiteral("PJLink Client");
      if (mTitleCaptionTagIst >= 10) caption += QChar(0x00B0);
      const int state = mTitleCaptionTagIst % 10;
      if (state == 2) caption += QStringLiteral(" (Connected)");
      else if (state == 1) caption += QStringLiteral(" (Connecting)");
      FCaption = caption;
      Box.GroupBox->setTitle(caption);
    }
    // The socket may be open before the projector has greeted; queued lines and status queries
    // wait for both.
    if (!FPJLink_Connected || !SimpleTCPClient->Connected()) return;
    const int64_t now = Now();
    if (FPJLink_WaitingForAnswerFromProjector) {
      if (now < FPJLink_ReplyDeadline) return;
      // A silent projector must not stop every later line until the next reconnection.
      HintOutput(QStringLiteral("No reply from projector (") + FPJLink_LineAwaited + QLatin1Char(')'));
      FLog.AddLogLine(RemoteLogTime() + QStringLiteral(" No reply from projector (") + FPJLink_LineAwaited +
                      QLatin1Char(')'));
      FLogChanged = true;
      FPJLink_WaitingForAnswerFromProjector = false;
    }
    // Waiting lines go before status queries, so a button press isn't held up by polling. One line
    // leaves per step, and since no reply is awaited at this point, SendData sends it instead of
    // queuing it again.
    if (!FPJLink_CommandsToSendNext.isEmpty()) {
      SendData(FPJLink_CommandsToSendNext.takeFirst());
    } else if (now > FPJLink_TimeForNextRefreshQuery) {
      // After the last query the round starts again and the fast pace ends. With 11 queries, the
      // index 11 left by the last one becomes 0, and the first query is sent at once in the slow
      // round.
      if (FPJLink_QueryCommands_Index >= FPJLink_QueryCommands.size()) {
        FPJLink_QueryCommands_Index = 0;
        FPJLink_QueryAll = false;
      }
      SendData(FPJLink_QueryCommands.at(FPJLink_QueryCommands_Index++));
      // Counted from the time before sending; the next query also needs the reply, or its timeout,
      // so a slow projector stretches the round.
      FPJLink_TimeForNextRefreshQuery = now + (FPJLink_QueryAll ? QueryAllIntervalMS : QueryIntervalMS);
    }
  } catch (const std::exception& e) {
    HintOutput(QStringLiteral(".IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFrame_ORV_PJLinkClient::Refresh() {
  // Locking the tool windows disables the whole frame, but the link goes on running, because the
  // idle step doesn't look at the lock for its sending.
  setEnabled(!Lock_ToolsWindows);
  Frame_QMT_CommandsInputsPreset1->IdleAction(this, 0);
  // Compared with the value shown last and held back while the edit has the focus, so typing isn't
  // overwritten. The shown value stays old until then, and the update follows once the focus has
  // left.
  if (FShownPort != SimpleTCPClient->Port() && !Box.Edit_Port->hasFocus()) {
    FShownPort = SimpleTCPClient->Port();
    Box.Edit_Port->setText(QString::number(FShownPort));
  }
  if (mHostName != SimpleTCPClient->Host() && !Box.ComboBox_Host->hasFocus()) {
    mHostName = SimpleTCPClient->Host();
    Box.ComboBox_Host->setEditText(mHostName);
  }
  Box.CheckBox_Enabled->setChecked(SimpleTCPClient->AutoTryReconnect());
  Box.CheckBox_Connected->setChecked(SimpleTCPClient->Connected());
  if (FLogChanged) {
    FLogChanged = false;
    Page.Memo_Log->setPlainText(FLog.Lines().join(QLatin1Char('\n')));
  }
  if (FStatusChanged) {
    FStatusChanged = false;
    Memo_PJLink_Status->setPlainText(FStatusLines.join(QLatin1Char('\n')));
  }
}

int TFrame_ORV_PJLinkClient::AddCharIndex() const { return Page.ComboBox_AppendToSendData->currentIndex(); }

void TFrame_ORV_PJLinkClient::SendData(const QString& Data) { SendLine(Data, Data); }

void TFrame_ORV_PJLinkClient::SendLine(const QString& Data, const QString& Shown) {
  // Lines given while the socket is closed are dropped and not queued, so they don't reach the
  // projector late after a reconnection.
  if (!SimpleTCPClient->Connected() || Data.isEmpty()) return;
  // Just one line is under way at a time, as a reply is taken as the answer to the line sent last.
  // Later lines keep their order in the queue until the idle step takes them.
  if (FPJLink_WaitingForAnswerFromProjector) {
    FPJLink_CommandsToSendNext << Data;
    return;
  }
  QString line = Data;
  const int ending = AddCharIndex();
  if (ending > 0) {
    // Breaks inside the text would split it into several commands, so they go before the chosen
    // ending is added. With ending 0 the text is sent as it was given.
    line = WithoutLineBreaks(Data) + LineEndingText(ending);
    if (!FPJLinkCommandPrefix.isEmpty() && line.startsWith(QStringLiteral("%1")))
      line.replace(0, 2, FPJLinkCommandPrefix.left(2));
  }
  const QByteArray bytes = RemoteTextToAnsi(line);
  SimpleTCPClient->Send(bytes.constData(), int32_t(bytes.size()));
  // History, log and the awaited line use Shown and not Data, which keeps the authentication
  // digest out of them.
  const QString shown = WithoutLineBreaks(Shown);
  AddToSendHistory(Page.ListBox_DataToSend, RemoteLogTime() + QStringLiteral("  ") + shown);
  AddLogLine(RemoteLogTime() + QStringLiteral(" Out: ") + shown);
  // Set after Send, so a send that throws doesn't leave the link waiting for a reply to a line
  // that never went out.
  FPJLink_WaitingForAnswerFromProjector = true;
  FPJLink_LineAwaited = shown;
  FPJLink_ReplyDeadline = Now() + ReplyTimeOutMS;
}

QStringList TFrame_ORV_PJLinkClient::SendHistory() const {
  QStringList out;
  for (int i = 0; i < Page.ListBox_DataToSend->count(); ++i) out << Page.ListBox_DataToSend->item(i)->text();
  return out;
}

void TFrame_ORV_PJLinkClient::ClientRead(QBuffer& Stream) {
  // TCP delivers bytes without regard to lines: one read may hold part of a reply or several. The
  // splitter returns the complete lines and keeps the rest for the next read.
  const QList<QByteArray> lines = FSplitter.Take(Stream.readAll());
  if (const int dropped = FSplitter.TakeDroppedCount(); dropped > 0)
    HintOutput(QStringLiteral("Dropped ") + QString::number(dropped) + QStringLiteral(" received line(s) over ") +
               QString::number(TPJLinkLineSplitter::MaxLineLength) + QStringLiteral(" characters without CR"));
  for (const QByteArray& raw : lines) HandleLine(raw);
}

void TFrame_ORV_PJLinkClient::HandleLine(const QByteArray& Raw) {
  const QString line = WithoutLineBreaks(RemoteAnsiToText(Raw));
  TPJLinkDecoded d;
  if (FPJlink && SimpleTCPClient->Connected()) d = DecodePJLinkReply(line, FPJLinkCommandPrefix);
  // Comes before the answer to an authentication greeting below, because it clears the waiting
  // flag; otherwise SendLine would queue that answer, and the queue keeps only the full text,
  // digest included.
  ApplyDecoded(d);
  bool matched = false;
  if (FAssigned_InputsPreset) {
    // The preset works on a copy, so the log line below shows the text as it was received even if
    // the call changes its argument.
    QString data = line;
    matched = FAssigned_InputsPreset->ProcessInputData(FInput.LastProcessed, FInput.Current, data, false);
  }
  // A line counts as known when either the preset or the PJLink decoder accepted it.
  QString text = ((matched || d.Recognised()) ? QStringLiteral("(OK) [") : QStringLiteral("(unknown) [")) + line +
                 QLatin1Char(']');
  if (!d.Message.isEmpty()) text += QLatin1Char(' ') + d.Message;
  FInput.Current.clear();
  ++FSocketReadNr;
  AddLogLine(RemoteLogTime() + QStringLiteral(" In#") + QString::number(FSocketReadNr) + QStringLiteral(": ") + text);
  if (d.Kind == TPJLinkReplyKind::Authenticate) {
    const QString query = QStringLiteral("%1INFO ?");
    // The digest goes directly in front of an ordinary query, as PJLink authentication asks for,
    // so the reply to that query also shows whether the password was accepted. Only the query is
    // passed as the text to show.
    SendLine(RemoteAnsiToText(PJLinkDigest(d.Random, FPJLinkPassword)) + query, query);
  }
}

void TFrame_ORV_PJLinkClient::ApplyDecoded(const TPJLinkDecoded& D) {
  switch (D.Kind) {
    case TPJLinkReplyKind::None: return;
    case TPJLinkReplyKind::Authenticate:
    case TPJLinkReplyKind::Plain:
      // Either greeting opens the link and starts a full, fast status round. Time 0 makes the
      // first query due at the next idle step; after an authentication greeting it still waits for
      // the reply to the query HandleLine sends.
      FPJLink_Connected = true;
      FPJLink_WaitingForAnswerFromProjector = false;
      FPJLink_QueryCommands_Index = 0;
      FPJLink_QueryAll = true;
      FPJLink_TimeForNextRefreshQuery = 0;
      if (D.Kind == TPJLinkReplyKind::Authenticate) FPJLinkCommandPrefix = D.NTControl ? QStringLiteral("00") : QString();
      return;
    case TPJLinkReplyKind::Denied:
      FPJLink_Connected = false;
      FPJLink_WaitingForAnswerFromProjector = false;
      {
        // Not the socket's own reconnect at once, nor the idle step's at its next run: a refused
        // password is tried again once 5 s have passed since this attempt.
        mNextReconnectionTime = std::max(mNextReconnectionTime, FLastIdleTime + ReconnectIntervalMS);
        // The operator's choice is put back even when the disconnect throws, so a refused password
        // doesn't switch the client off for good.
        const bool keep = SimpleTCPClient->AutoTryReconnect();
        SimpleTCPClient->SetAutoTryReconnect(false);
        try {
          SimpleTCPClient->SetConnected(false);
        } catch (const std::exception& e) {
          HintOutput(QString::fromUtf8(e.what()));
        }
        SimpleTCPClient->SetAutoTryReconnect(keep);
      }
      return;
    case TPJLinkReplyKind::Reply:
      // Any decoded reply frees the line for the next command. The break leads on to the status
      // and button updates below, which the other kinds skip.
      FPJLink_WaitingForAnswerFromProjector = false;
      break;
  }
  HintOutput(QStringLiteral("PJLink: ") + D.Message);
  if (D.StatusLine >= 0) SetStatusLine(D.StatusLine, D.Message);
  if (D.SetsName) FPJLinkName = D.Name;
  // A negative value leaves the buttons as they are. 1 marks ON, 0 marks OFF, and any other value
  // takes the bold from both.
  if (D.PowerBold >= 0) {
    SetBold(Button_PowerOn, D.PowerBold == 1);
    SetBold(Button_PowerOff, D.PowerBold == 0);
  }
  // Bits for the three mute buttons: 1 for Audio, 2 for Video, 4 for A+V. A value of 2 makes only
  // Video bold, 0 makes none bold, and a negative value changes nothing.
  if (D.MuteBold >= 0) {
    SetBold(Button_Mute[0], (D.MuteBold & 1) != 0);
    SetBold(Button_Mute[1], (D.MuteBold & 2) != 0);
    SetBold(Button_Mute[2], (D.MuteBold & 4) != 0);
  }
}

void TFrame_ORV_PJLinkClient::SetStatusLine(int Line, const QString& Text) {
  while (FStatusLines.size() <= Line) FStatusLines << QString();
  FStatusLines[Line] = Text;
  FStatusChanged = true;
}

void TFrame_ORV_PJLinkClient::PowerButton(bool On) {
  SendData(On ? QStringLiteral("%1POWR 1") : QStringLiteral("%1POWR 0"));
  // This query is queued behind the command while the command's reply is awaited, so the bold
  // button follows what the projector reports and not the click.
  SendData(QStringLiteral("%1POWR ?"));
}

void TFrame_ORV_PJLinkClient::MuteButton(int Kind, bool Mute) {
  // The parameter is the kind digit followed by 1 for mute or 0 for unmute: Audio has kind 2, so
  // its buttons send "%1AVMT 21" and "%1AVMT 20".
  SendData(QStringLiteral("%1AVMT ") + QString::number(Kind) + (Mute ? QLatin1Char('1') : QLatin1Char('0')));
  SendData(QStringLiteral("%1AVMT ?"));
}

void TFrame_ORV_PJLinkClient::RefreshStatusClick() {
  // Sends nothing itself: the idle step starts the fast round from the first query once no reply
  // is awaited and the queue is empty.
  FPJLink_QueryAll = true;
  FPJLink_QueryCommands_Index = 0;
  FPJLink_TimeForNextRefreshQuery = 0;
}

void TFrame_ORV_PJLinkClient::ComboBox_HostExit() {
  // Reached from picking a list entry and from leaving the edit, so one change of host can bring
  // it here twice.
  ApplyRemoteClientHost(*SimpleTCPClient, Box.ComboBox_Host->currentText(), [this](const QString& T) { HintOutput(T); });
}

void TFrame_ORV_PJLinkClient::Edit_PortExit() {
  ApplyRemoteClientPort(*SimpleTCPClient, Box.Edit_Port->text(), [this](const QString& T) { HintOutput(T); });
}

void TFrame_ORV_PJLinkClient::Edit_PortDblClick() {
  try {
    // Disconnected before the port changes, so the old connection isn't kept under the new number.
    // An enabled client is connected again by the idle step.
    SimpleTCPClient->SetConnected(false);
    SimpleTCPClient->SetPort(4352);
  } catch (const std::exception& e) {
    HintOutput(QString::fromUtf8(e.what()));
  }
  // Written here directly because the double-clicked edit has the focus, and Refresh leaves a
  // focused edit alone.
  FShownPort = SimpleTCPClient->Port();
  Box.Edit_Port->setText(QString::number(FShownPort));
}

void TFrame_ORV_PJLinkClient::Edit_PasswordChange() {
  const QByteArray typed = RemoteTextToAnsi(Edit_Password->text());
  // editingFinished also comes when the edit is left without a change; that must not cut a working
  // connection.
  if (typed == FPJLinkPassword) return;
  try {
    // The password is used only when a greeting is answered, so the connection is closed to make a
    // new one use it. A failing disconnect is logged, and the new password is still stored.
    SimpleTCPClient->SetConnected(false);
  } catch (const std::exception& e) {
    HintOutput(QString::fromUtf8(e.what()));
  }
  FPJLinkPassword = typed;
}
