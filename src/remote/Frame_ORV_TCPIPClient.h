#pragma once
// TFrame_ORV_TCPIPClient: one outgoing TCP or UDP connection whose peer sends remote-control
// text (matched against the frame's input preset, otherwise run as dot-commands) or receives
// typed text. While enabled the frame keeps the link up, trying every 5 seconds from its idle
// step. The TCP/IP client window names its frames and drives them. Main thread only.

#include "remote/RemoteChannelPage.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TQMT_RemoteCommand_InputsPreset;

// The network computers for the host box (Refresh reads the neighbourhood again); the LAN group
// installs it. Without one the box keeps what was typed.
using TRemoteNetworkComputersHook = QStringList (*)(bool Refresh);
void SetRemoteNetworkComputersHook(TRemoteNetworkComputersHook Hook);
// A host box's items := the network computers (read again first when Refresh); what was typed
// stays. Without the hook the box is left as it is.
void FillRemoteHostList(QComboBox* Box, bool Refresh);

class TFrame_ORV_TCPIPClient : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_ORV_TCPIPClient(QWidget* AOwner = nullptr);
  ~TFrame_ORV_TCPIPClient() override;

  // The component name; the settings section is Name + "_Settings".
  void SetName(const QString& Value);
  QString SettingsSection() const { return STR_SECTION_ORV_TCPIP_Client; }
  QString ColumnsFile() const { return ColumnsFileName; }
  void SetAddressStr(const QString& Value) { FAddressStr = Value; }
  // nullptr: the program's manager.
  void SetManager(TQMT_RemoteCommands_Manager* Manager);
  TQMT_RemoteCommands_Manager* Manager() const;

  void IdleAction(QObject* Sender, int64_t IdleTime);
  void FormWillBeClosed();
  void UpdateInputs();
  void AddMessage(const QString& Message);
  void SendData(const QString& Data);
  void HintOutput(const QString& Text);
  bool InitializeOnce();
  void SwitchLocalInputsPreset(TQMT_RemoteCommand_InputsPreset* Preset);
  QString InputPresetName() const;
  void SetInputPresetName(const QString& Value);
  TQMT_RemoteCommand_InputsPreset* Local_InputsPreset() const { return FLocal_InputsPreset; }
  bool Active() const { return SimpleTCPClient->Connected(); }
  // The frame keeps connecting while enabled (the client's AutoTryReconnect).
  bool ClientEnabled() const { return SimpleTCPClient->AutoTryReconnect(); }
  void SetClientEnabled(bool Value);
  QString Caption() const { return FCaption; }
  const QStringList& LogLines() const { return FLog.Lines(); }

  void ComboBox_HostExit();
  // The host box's list from the network computers (Refresh: read them again first).
  void FillHostList(bool Refresh);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void Edit_PortExit();
  void CheckBox_UDPClick();

  TRemoteAddressBox Box;
  TRemoteChannelPage Page;
  TFrame_QMT_CommandsInputsPreset* Frame_QMT_CommandsInputsPreset1 = nullptr;
  TSimpleTCPClient* SimpleTCPClient = nullptr;

 private:
  void ClientRead(QBuffer& Stream);
  void ClientError(TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg);
  void Refresh();

  bool Initialized = false;
  bool FDestroying = false;
  QString mHostName;
  int64_t mNextReconnectionTime = 0;
  uint8_t mTitleCaptionTagSoll = 0;
  uint8_t mTitleCaptionTagIst = 255;
  int32_t FSocketReadNr = 0;
  TQMT_RemoteCommand_InputsPreset* FLocal_InputsPreset = nullptr;
  TRemoteTextInput FInput;
  QString ColumnsFileName;
  QString STR_SECTION_ORV_TCPIP_Client;
  QString FAddressStr = QStringLiteral("0");
  QString FCaption = QStringLiteral("TCP/IP Client");
  int FShownPort = -1;
  int FShownUDP = -1;
  TQMT_RemoteCommands_Manager* FManager = nullptr;
  TRemoteLogMemo FLog;
  QStringList FPendingSendHistory;  // sent since the last idle step, oldest first
};
