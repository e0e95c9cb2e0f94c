#pragma once
// TFrame_ORV_PJLinkClient: one PJLink class 1 projector on TCP (port 4352). While enabled it
// keeps the connection, answers the greeting (MD5 of the projector's random text and the
// password), polls the eleven status queries and decodes every reply line into the status page,
// the log and the input preset. One line is outstanding at a time; the next waits for its reply
// or, when none comes, for ReplyTimeOutMS. Main thread only; the PJLink window drives it.

#include "devices/PJLink_Protocol.h"
#include "remote/RemoteChannelPage.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TQMT_RemoteCommand_InputsPreset;
class TQMT_RemoteCommands_Manager;

class TFrame_ORV_PJLinkClient : public QWidget {
  Q_OBJECT
 public:
  // A connect or disconnect attempt of the idle step at most this often.
  static constexpr int64_t ReconnectIntervalMS = 5000;
  // A sent line's reply is awaited this long; then the queue goes on.
  static constexpr int64_t ReplyTimeOutMS = 5000;
  // Status queries: one every 10 s, 10 ms apart during a full pass.
  static constexpr int64_t QueryIntervalMS = 10000;
  static constexpr int64_t QueryAllIntervalMS = 10;

  explicit TFrame_ORV_PJLinkClient(QWidget* AOwner = nullptr);
  ~TFrame_ORV_PJLinkClient() override;

  // The component name; the settings section is Name + "_Settings".
  void SetName(const QString& Value);
  QString SettingsSection() const { return STR_SECTION_ORV_PJLink_Client; }
  QString AddressStr() const { return FAddressStr; }
  void SetAddressStr(const QString& Value) { FAddressStr = Value; }
  // nullptr: the program's manager.
  void SetManager(TQMT_RemoteCommands_Manager* Manager);
  TQMT_RemoteCommands_Manager* Manager() const;
  // The millisecond clock of reply time-outs and status queries; nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }

  void IdleAction(QObject* Sender, int64_t IdleTime);
  void FormWillBeClosed();
  void SendData(const QString& Data);
  void AddMessage(const QString& Message);
  void HintOutput(const QString& Text);
  void AddLogLine(const QString& Text);

  bool Active() const { return SimpleTCPClient->Connected(); }
  bool ClientEnabled() const { return SimpleTCPClient->AutoTryReconnect(); }
  void SetClientEnabled(bool Value);
  bool PJlink() const { return FPJlink; }
  void SetPJlink(bool Value) { FPJlink = Value; }
  void SetPJlinkPassword(const QByteArray& Value);
  QString PJLinkName() const { return FPJLinkName; }
  bool PJLink_Connected() const { return FPJLink_Connected; }
  bool WaitingForAnswer() const { return FPJLink_WaitingForAnswerFromProjector; }
  QString CommandPrefix() const { return FPJLinkCommandPrefix; }
  QString InputPresetName() const;
  void SetInputPresetName(const QString& Value);
  QString Caption() const { return FCaption; }
  const QStringList& LogLines() const { return FLog.Lines(); }
  const QStringList& StatusLines() const { return FStatusLines; }
  QStringList SendHistory() const;
  int AddCharIndex() const;

  // The buttons and edits as the operator uses them.
  void PowerButton(bool On);
  void MuteButton(int Kind, bool Mute);  // Kind as PJLink's AVMT digit: 1 video, 2 audio, 3 both
  void RefreshStatusClick();
  void ComboBox_HostExit();
  void Edit_PortExit();
  void Edit_PortDblClick();  // back to PJLink's own port
  void Edit_PasswordChange();

  TRemoteAddressBox Box;
  TRemoteChannelPage Page;
  QLineEdit* Edit_Password = nullptr;
  QListWidget* ListBox_PJLink_Commands = nullptr;
  QSplitter* Splitter_Commands = nullptr;  // the help list and the pages
  QPlainTextEdit* Memo_PJLink_Status = nullptr;
  QPushButton* Button_PowerOn = nullptr;
  QPushButton* Button_PowerOff = nullptr;
  QPushButton* Button_Mute[3] = {};    // Audio, Video, A+V
  QPushButton* Button_UnMute[3] = {};  // Audio, Video, A+V
  QPushButton* Button_Refresh = nullptr;
  TFrame_QMT_CommandsInputsPreset* Frame_QMT_CommandsInputsPreset1 = nullptr;
  TSimpleTCPClient* SimpleTCPClient = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void LoadSettings();
  // The stored help-list width, once the splitter has a width of its own.
  void ApplyPendingCommandsWidth();
  void Refresh();
  void ClientRead(QBuffer& Stream);
  void HandleLine(const QByteArray& Raw);
  // Sends Data; the history and log show Shown instead (the authentication line without its
  // digest).
  void SendLine(const QString& Data, const QString& Shown);
  void ApplyDecoded(const TPJLinkDecoded& D);
  void SetStatusLine(int Line, const QString& Text);
  void SwitchInputsPreset(TQMT_RemoteCommand_InputsPreset* Preset);
  int64_t Now() const;

  bool Initialized = false;
  bool FDestroying = false;
  QString mHostName;
  int64_t mNextReconnectionTime = 0;
  int64_t FLastIdleTime = 0;  // the idle clock of the last idle step
  // The stored help-list width until the list is first laid out (0: applied or none stored).
  int FPendingCommandsWidth = 0;
  uint8_t mTitleCaptionTagSoll = 0;
  uint8_t mTitleCaptionTagIst = 255;
  int32_t FSocketReadNr = 0;
  TQMT_RemoteCommand_InputsPreset* FAssigned_InputsPreset = nullptr;
  TRemoteTextInput FInput;
  QString ColumnsFileName;
  QString STR_SECTION_ORV_PJLink_Client;
  bool FPJlink = true;
  QByteArray FPJLinkPassword;
  QString FPJLinkName;
  bool FPJLink_Connected = false;
  QString FPJLinkCommandPrefix;
  bool FPJLink_WaitingForAnswerFromProjector = false;
  int64_t FPJLink_ReplyDeadline = 0;
  QString FPJLink_LineAwaited;  // as shown: never the digest
  int64_t FPJLink_TimeForNextRefreshQuery = 0;
  bool FPJLink_QueryAll = false;
  QStringList FPJLink_QueryCommands;
  QStringList FPJLink_CommandsToSendNext;
  int FPJLink_QueryCommands_Index = 0;
  QString FAddressStr = QStringLiteral("0");
  QString FCaption = QStringLiteral("PJLink Client");
  int FShownPort = -1;
  TPJLinkLineSplitter FSplitter;
  QStringList FStatusLines;
  TQMT_RemoteCommands_Manager* FManager = nullptr;
  std::function<int64_t()> FClock;
  TRemoteLogMemo FLog;
  bool FLogChanged = false;
  bool FStatusChanged = false;
};
