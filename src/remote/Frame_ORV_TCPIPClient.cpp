#include "remote/Frame_ORV_TCPIPClient.h"

#include "platform/HookSlot.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/RemoteHeaderLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {
THookSlot<TRemoteNetworkComputersHook> g_NetworkComputers{"RemoteNetworkComputers"};
}  // namespace

void SetRemoteNetworkComputersHook(TRemoteNetworkComputersHook Hook) { g_NetworkComputers.Set(Hook); }

TFrame_ORV_TCPIPClient::TFrame_ORV_TCPIPClient(QWidget* AOwner) : QWidget(AOwner) {
  auto* outer = new QVBoxLayout(this);
  Box = BuildRemoteAddressBox(this, QStringLiteral("TCP/IP Client"), QStringLiteral("Client"));
  Box.ComboBox_Host->setToolTip(QStringLiteral("Enter the IP-address of the server"));
  outer->addWidget(Box.GroupBox);
  Page = BuildRemoteChannelPage(this);
  outer->addWidget(Page.Panel_BaseContent, 1);
  Frame_QMT_CommandsInputsPreset1 = Page.Frame_QMT_CommandsInputsPreset1;
  // Log and history follow at the idle step: a send waits for no widget.
  FLog = TRemoteLogMemo(Page.Memo_Log, true);

  SimpleTCPClient = new TSimpleTCPClient(this);
  SimpleTCPClient->SetPort(5000);
  SimpleTCPClient->SetAllowChangeHostAndPortOnConnection(true);
  SimpleTCPClient->OnConnected = [this](QObject*) {
    AddMessage(QStringLiteral("Connected (") + SimpleTCPClient->Host() + QLatin1Char(':') +
               QString::number(SimpleTCPClient->Port()) + QLatin1Char(')'));
    FInput.Clear();
  };
  SimpleTCPClient->OnDisconnected = [this](QObject*) {
    AddMessage(QStringLiteral("Disconnected (") + SimpleTCPClient->Host() + QLatin1Char(':') +
               QString::number(SimpleTCPClient->Port()) + QLatin1Char(')'));
  };
  SimpleTCPClient->OnRead = [this](QObject*, QBuffer& Stream) { ClientRead(Stream); };
  SimpleTCPClient->OnError = [this](QObject*, TSocketHandle s, int32_t code, const QString& m) {
    ClientError(s, code, m);
  };
  SetName(QStringLiteral("Frame_ORV_TCPIPClient"));
  mNextReconnectionTime = GetGlobalMSecClock();

  connect(Box.Edit_Port, &QLineEdit::editingFinished, this, &TFrame_ORV_TCPIPClient::Edit_PortExit);
  connect(Box.CheckBox_Enabled, &QCheckBox::clicked, this, [this](bool on) { SetClientEnabled(on); });
  connect(Box.CheckBox_UDP, &QCheckBox::clicked, this, &TFrame_ORV_TCPIPClient::CheckBox_UDPClick);
  connect(Box.ComboBox_Host, &QComboBox::activated, this, &TFrame_ORV_TCPIPClient::ComboBox_HostExit);
  connect(Box.ComboBox_Host->lineEdit(), &QLineEdit::editingFinished, this, &TFrame_ORV_TCPIPClient::ComboBox_HostExit);
  connect(Page.Edit_DataToSend, &QLineEdit::returnPressed, this, [this] { SendData(Page.Edit_DataToSend->text()); });
  // Double-click refreshes the list; opening it shows the computers known now.
  Box.ComboBox_Host->lineEdit()->installEventFilter(this);
  Box.ComboBox_Host->installEventFilter(this);
}

void FillRemoteHostList(QComboBox* Box, bool Refresh) {
  TRemoteNetworkComputersHook computers = g_NetworkComputers.Installed();
  if (!computers || !Box) return;
  const QString text = Box->currentText();
  const QStringList names = computers(Refresh);
  Box->clear();
  Box->addItems(names);
  Box->setEditText(text);
}

void TFrame_ORV_TCPIPClient::FillHostList(bool Refresh) { FillRemoteHostList(Box.ComboBox_Host, Refresh); }

bool TFrame_ORV_TCPIPClient::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Box.ComboBox_Host->lineEdit() && Event->type() == QEvent::MouseButtonDblClick) FillHostList(true);
  if (Watched == Box.ComboBox_Host && Event->type() == QEvent::MouseButtonPress) FillHostList(false);
  return QWidget::eventFilter(Watched, Event);
}

TFrame_ORV_TCPIPClient::~TFrame_ORV_TCPIPClient() {
  FDestroying = true;
  delete SimpleTCPClient;  // it calls none of our handlers on its way out
}

void TFrame_ORV_TCPIPClient::SetName(const QString& Value) {
  setObjectName(Value);
  STR_SECTION_ORV_TCPIP_Client = Value + QStringLiteral("_Settings");
  ColumnsFileName = ConfigurationFolder + STR_SECTION_ORV_TCPIP_Client + QStringLiteral("_Header.cfg");
}

void TFrame_ORV_TCPIPClient::SetManager(TQMT_RemoteCommands_Manager* Manager) {
  FManager = Manager;
  Frame_QMT_CommandsInputsPreset1->SetManager(Manager);
}

TQMT_RemoteCommands_Manager* TFrame_ORV_TCPIPClient::Manager() const {
  return FManager ? FManager : RemoteCommandsManager();
}

void TFrame_ORV_TCPIPClient::HintOutput(const QString& Text) {
  LogEntry(Text.left(MaxLogLineLength), true, false, QStringLiteral("ORV TCP/IP Client[") + FAddressStr + QLatin1Char(']'));
}

void TFrame_ORV_TCPIPClient::SetClientEnabled(bool Value) {
  SetRemoteClientEnabled(*SimpleTCPClient, Value, [this](const QString& T) { HintOutput(T); });
}

bool TFrame_ORV_TCPIPClient::InitializeOnce() {
  if (Initialized) return true;
  Initialized = true;
  const QString& s = STR_SECTION_ORV_TCPIP_Client;
  Page.Edit_DataToSend->clear();
  try {
    SimpleTCPClient->SetPort(uint16_t(GlobalSettings_ReadInteger(s, QStringLiteral("Port"), 5000)));
    SimpleTCPClient->SetHost(GlobalSettings_ReadString(s, QStringLiteral("Host"), SimpleTCPClient->Host()));
    SimpleTCPClient->SetUDPSocket(GlobalSettings_ReadBool(s, QStringLiteral("UDP"), SimpleTCPClient->UDPSocket()));
  } catch (const std::exception& e) {
    HintOutput(QString::fromUtf8(e.what()));
  }
  SetClientEnabled(GlobalSettings_ReadBool(s, QStringLiteral("Enabled"), false));
  LoadRemoteChannelPageSettings(Page, s);
  FLocal_InputsPreset = nullptr;
  Frame_QMT_CommandsInputsPreset1->OnPresetNameChanged = [this](QObject*, const QString& name) {
    // A deleted preset is gone from the editor already: forget it before switching.
    if (!Frame_QMT_CommandsInputsPreset1->Assigned_CommandsInputsPreset()) FLocal_InputsPreset = nullptr;
    SetInputPresetName(name);
  };
  SetInputPresetName(GlobalSettings_ReadString(s, QStringLiteral("InputPreset"), QStringLiteral("unnamed")));
  FInput.Clear();
  FSocketReadNr = 0;
  mTitleCaptionTagSoll = 0;
  mTitleCaptionTagIst = 255;
  QString error;
  if (!LoadHeaderLayout(Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset, ColumnsFileName, error))
    HintOutput(error);
  return true;
}

void TFrame_ORV_TCPIPClient::IdleAction(QObject*, int64_t IdleTime) {
  try {
    InitializeOnce();
    Refresh();
    // Keeping the link: at most one connect (or disconnect) every 5 seconds.
    if (SimpleTCPClient->AutoTryReconnect() != SimpleTCPClient->Connected() && IdleTime > mNextReconnectionTime) {
      mNextReconnectionTime = IdleTime + 5000;
      SimpleTCPClient->SetConnected(SimpleTCPClient->AutoTryReconnect());
    }
    mTitleCaptionTagSoll = uint8_t((SimpleTCPClient->Connected() ? 2 : SimpleTCPClient->AutoTryReconnect() ? 1 : 0) +
                                   (Lock_ToolsWindows ? 10 : 0));
    if (mTitleCaptionTagSoll != mTitleCaptionTagIst) {
      mTitleCaptionTagIst = mTitleCaptionTagSoll;
      QString caption = QStringLiteral("TCP/IP Client");
      if (mTitleCaptionTagIst >= 10) caption += QChar(0x00B0);
      const int state = mTitleCaptionTagIst % 10;
      if (state == 2) caption += QStringLiteral(" (Connected)");
      else if (state == 1) caption += QStringLiteral(" (Connecting)");
      FCaption = caption;
      setWindowTitle(caption);
    }
  } catch (const std::exception& e) {
    HintOutput(QStringLiteral(".IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFrame_ORV_TCPIPClient::Refresh() {
  Page.Panel_BaseContent->setEnabled(!Lock_ToolsWindows);
  AddToSendHistory(Page.ListBox_DataToSend, FPendingSendHistory);
  FLog.Flush();
  Frame_QMT_CommandsInputsPreset1->IdleAction(this, 0);
  if (FShownPort != SimpleTCPClient->Port()) {
    FShownPort = SimpleTCPClient->Port();
    Box.Edit_Port->setText(QString::number(FShownPort));
  }
  if (FShownUDP != int(SimpleTCPClient->UDPSocket())) {
    FShownUDP = int(SimpleTCPClient->UDPSocket());
    Box.CheckBox_UDP->setChecked(SimpleTCPClient->UDPSocket());
  }
  if (mHostName != SimpleTCPClient->Host()) {
    mHostName = SimpleTCPClient->Host();
    Box.ComboBox_Host->setEditText(mHostName);
  }
  Box.CheckBox_Enabled->setChecked(SimpleTCPClient->AutoTryReconnect());
  Box.CheckBox_Connected->setChecked(SimpleTCPClient->Connected());
}

void TFrame_ORV_TCPIPClient::FormWillBeClosed() {
  const QString& s = STR_SECTION_ORV_TCPIP_Client;
  GlobalSettings_WriteInteger(s, QStringLiteral("Port"), SimpleTCPClient->Port());
  GlobalSettings_WriteString(s, QStringLiteral("Host"), SimpleTCPClient->Host());
  GlobalSettings_WriteBool(s, QStringLiteral("UDP"), SimpleTCPClient->UDPSocket());
  GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), SimpleTCPClient->AutoTryReconnect());
  SaveRemoteChannelPageSettings(Page, s);
  GlobalSettings_WriteString(s, QStringLiteral("InputPreset"), InputPresetName());
  Frame_QMT_CommandsInputsPreset1->SaveCurrentPresetIfModified();
  QString error;
  if (!SaveHeaderLayout(Frame_QMT_CommandsInputsPreset1->VirtualStringTree_InputsPreset, ColumnsFileName, error))
    HintOutput(error);
}

void TFrame_ORV_TCPIPClient::UpdateInputs() { Frame_QMT_CommandsInputsPreset1->UpdateInputs(); }

QString TFrame_ORV_TCPIPClient::InputPresetName() const {
  return FLocal_InputsPreset ? FLocal_InputsPreset->PresetName() : QStringLiteral("unnamed");
}

void TFrame_ORV_TCPIPClient::SetInputPresetName(const QString& Value) {
  if (FLocal_InputsPreset && FLocal_InputsPreset->PresetName().compare(Value, Qt::CaseInsensitive) == 0) return;
  // A new name starts as a copy of the current preset.
  if (TQMT_RemoteCommands_Manager* m = Manager())
    SwitchLocalInputsPreset(m->FindOrAddInputPreset(Value, true, FLocal_InputsPreset));
}

void TFrame_ORV_TCPIPClient::SwitchLocalInputsPreset(TQMT_RemoteCommand_InputsPreset* Preset) {
  if (FLocal_InputsPreset && FLocal_InputsPreset == Preset) return;
  FLocal_InputsPreset = Preset;
  Frame_QMT_CommandsInputsPreset1->SetAssigned_CommandsInputsPreset(Preset);
}

void TFrame_ORV_TCPIPClient::AddMessage(const QString& Message) {
  if (ProgramNotRunning.load() || FDestroying) return;
  FLog.AddLogLine(RemoteLogTime() + QStringLiteral("  Message: ") + Message);
}

void TFrame_ORV_TCPIPClient::ClientError(TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg) {
  AddMessage(QStringLiteral("Error (Socket ") + QString::number(Socket) + QStringLiteral("): ") + ErrorMsg +
             QStringLiteral(" (Code: ") + QString::number(ErrorCode) + QLatin1Char(')'));
}

void TFrame_ORV_TCPIPClient::ClientRead(QBuffer& Stream) {
  const QString r = ProcessReceivedText(Manager(), FLocal_InputsPreset, FInput, RemoteAnsiToText(Stream.readAll()),
                                        TRemoteCommandChannel::ClientFrame);
  ++FSocketReadNr;
  FLog.AddLogLine(RemoteLogTime() + QStringLiteral(" In#") + QString::number(FSocketReadNr) + QStringLiteral(": ") + r);
}

void TFrame_ORV_TCPIPClient::SendData(const QString& Data) {
  if (!SimpleTCPClient->Connected()) return;
  const QString sent = Data + LineEndingText(Page.ComboBox_AppendToSendData->currentIndex());
  const QByteArray bytes = RemoteTextToAnsi(sent);
  SimpleTCPClient->Send(bytes.constData(), int32_t(bytes.size()));
  const QString time = RemoteLogTime();
  FPendingSendHistory << time + QStringLiteral("  ") + sent;
  if (FPendingSendHistory.size() > 100) FPendingSendHistory.removeFirst();
  FLog.AddLogLine(time + QStringLiteral(" Out: ") + Data);
}

void TFrame_ORV_TCPIPClient::ComboBox_HostExit() {
  ApplyRemoteClientHost(*SimpleTCPClient, Box.ComboBox_Host->currentText(), [this](const QString& T) { HintOutput(T); });
}

void TFrame_ORV_TCPIPClient::Edit_PortExit() {
  ApplyRemoteClientPort(*SimpleTCPClient, Box.Edit_Port->text(), [this](const QString& T) { HintOutput(T); });
}

void TFrame_ORV_TCPIPClient::CheckBox_UDPClick() {
  try {
    SimpleTCPClient->SetConnected(false);
  } catch (const std::exception& e) {
    HintOutput(QString::fromUtf8(e.what()));
  }
  SimpleTCPClient->SetUDPSocket(Box.CheckBox_UDP->isChecked());
  FShownUDP = -1;
}
