#pragma once
// TFormORVTCPIPServer: the tool window of the TCP/UDP remote server. Text a peer sends is
// matched against the window's input preset and otherwise run as dot-commands; the window
// logs connections and data and sends typed text to every peer. Only peers the settings allow
// reach it: "AllowedPeers" (default "local"), an optional "Password" (the first line of a
// connection, the start of each datagram: ".AUTH=" + password), at most 16 connections, reads
// of at most 64 KiB and 100 messages a second per peer. Main thread only.

#include "remote/AllowedPeers.h"
#include "remote/RemoteChannelPage.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"
#include "ui/Form_ORV.h"

#include <QHash>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QWidget;
class TFrame_QMT_CommandsInputsPreset;
class TQMT_RemoteCommand_InputsPreset;
class TSimpleTCPClient;
class TSimpleTCPServer;

inline constexpr int MaxServerConnections = 16;
inline constexpr int MaxServerReadBytes = 64 * 1024;
inline constexpr int MaxPeerMessagesPerSecond = 100;

class TFormORVTCPIPServer : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  explicit TFormORVTCPIPServer(QWidget* AOwner = nullptr);
  ~TFormORVTCPIPServer() override;

  // nullptr: the program's manager.
  void SetManager(TQMT_RemoteCommands_Manager* Manager);
  TQMT_RemoteCommands_Manager* Manager() const;
  // The clock of the rate limit and the refusal log (ms); nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  // The networks "local" stands for; nullptr: this computer's interfaces.
  void SetInterfaceNetworks(TInterfaceNetworksSource Source);

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  void AddMessage(const QString& Message);
  void SendData(const QString& Data);
  bool InitializeOnce();
  void SwitchLocalInputsPreset(TQMT_RemoteCommand_InputsPreset* Preset);
  QString InputPresetName() const;
  void SetInputPresetName(const QString& Value);
  TQMT_RemoteCommand_InputsPreset* Local_InputsPreset() const { return FLocal_InputsPreset; }
  const QStringList& LogLines() const { return FLog.Lines(); }
  bool Initialized() const { return FInitialized; }

  void Edit_PortExit();
  void CheckBox_ServerEnabledClick();
  void CheckBox_UDPClick();

  QGroupBox* GroupBox_Server_Settings = nullptr;
  QComboBox* ComboBox_Host = nullptr;
  QLineEdit* Edit_Port = nullptr;
  QCheckBox* CheckBox_ServerEnabled = nullptr;
  QCheckBox* CheckBox_ServerConnected = nullptr;
  QCheckBox* CheckBox_UDP = nullptr;
  QWidget* Panel_BaseContent = nullptr;
  QTabWidget* PageControl_Content = nullptr;
  QGroupBox* GroupBox_SendData = nullptr;
  QLineEdit* Edit_DataToSend = nullptr;
  QComboBox* ComboBox_AppendToSendData = nullptr;
  QListWidget* ListBox_DataToSend = nullptr;
  QGroupBox* GroupBox_Messages = nullptr;
  QPlainTextEdit* Memo_Log = nullptr;
  TFrame_QMT_CommandsInputsPreset* Frame_QMT_CommandsInputsPreset1 = nullptr;
  TSimpleTCPServer* SimpleTCPServer1 = nullptr;
  TRemoteAccessBox Access;

 private:
  struct TConnectionState {
    bool Authenticated = false;
    QByteArray Pending;
  };
  struct TPeerRate {
    int64_t WindowStart = 0;
    int32_t Count = 0;
  };

  void ClientConnected(TSimpleTCPClient* Client);
  void ClientDisconnected(TSimpleTCPClient* Client);
  void ClientRead(TSimpleTCPClient* Client, QBuffer& Stream);
  void ServerError(TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg);
  void Accept(TSimpleTCPClient* Client, bool& Accept);
  // Takes the password line off Bytes; false when the peer did not (yet) authenticate.
  bool Authenticate(TSimpleTCPClient* Client, QByteArray& Bytes);
  bool PasswordMatches(const QByteArray& Line) const;
  bool RateAllows(const QString& Peer);
  void LogRefusal(const QString& Peer, const QString& Reason);
  void ServerLog(const QString& Text);
  void RefreshControls();
  void LoadSecuritySettings();
  // After an edit of the access fields: a changed bind address takes a listening server anew.
  void AccessChanged();
  int64_t Now() const;

  bool FInitialized = false;
  QString mLocalHostName;
  QString mLocalIP;
  int32_t mTitleCaptionTagSoll = 255;
  int32_t mTitleCaptionTagIst = 255;
  int32_t FSocketReadNr = 0;
  TQMT_RemoteCommand_InputsPreset* FLocal_InputsPreset = nullptr;
  TRemoteTextInput FInput;
  QString ColumnsFileName;
  int64_t NextIdleTime = 0;
  int FShownPort = -1;
  int FShownUDP = -1;
  int FShownConnections = -1;

  TQMT_RemoteCommands_Manager* FManager = nullptr;
  TRemoteChannelPage FPage;
  TRemoteLogMemo FLog;
  TAllowedPeers FAllowedPeers;
  TInterfaceNetworksSource FInterfaces;
  QString FPasswordVerifier;
  QHash<TSimpleTCPClient*, TConnectionState> FConnectionStates;
  QHash<QString, TPeerRate> FPeerRates;
  QHash<QString, int64_t> FRefusalLogged;
  std::function<int64_t()> FClock;
};
