#pragma once
// TFormORV_HTTP_Server ("ORV-Web Server"): the web remote's tool window. It runs the web
// server (pages and WebSocket clients on one port), turns client text into dot-commands for
// the executor (three commands it answers itself, to the asker only), and every 50 ms
// publishes the show's state on the channels clients subscribed to, only what changed.
// Server events arrive on the server's thread and take SyncAccess_CS; the idle step only
// try-locks it, so the main thread never waits for the network.

#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteChannelPage.h"
#include "remote/WebRemoteServer.h"
#include "remote/WebRemoteObjects.h"
#include "remote/WebRemoteTexts.h"
#include "ui/Form_ORV.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QCheckBox;
class QLineEdit;
#include <QList>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The show's state as the channels read it, taken once per update on the main thread.
struct TWebShowValues {
  int32_t Cpu = 0;
  double Fps = 0;
  QString IdleText;
  int32_t VolOut = 0;
  int32_t VolAppPosition = 0;
  int32_t VolAppMaximum = 100;
  bool MuteApp = false;
  int32_t Status = 0;  // TMediaStatus
  int64_t PlayPosition = 0;
  double Rate = 1, RateMin = 0.1, RateMax = 4;
  QString StartsIn;
  bool ContinueFlag = false;
  bool HasProject = false;
  int64_t ProjectLength = 0;
  QString ProjectName;
  int64_t ControlTag = 0;
};

// Where the channels' values come from. The default reads the transport, its command store,
// the main window's idle text and the system master volume (which the application volume and
// mute act on); what it cannot reach (the renderer's frame rate, live players) stays neutral.
class IWebRemoteShowState {
 public:
  virtual ~IWebRemoteShowState() = default;
  virtual TWebShowValues Values();
  virtual QString TimeText(int64_t Position, bool Shorten);
  virtual QString ControlCommandsList();
  // One state per channel of the control-state commands; empty while a project loads.
  virtual QVector<TWebControlState> ControlStates();
  // True when the live-player text changed; Text is the current one.
  virtual bool LivePlayers(QString& Text);
};

class TCommandListmanager;
// Per channel of the store's control-state commands (address 0), from the first: the last
// command starting at or before Position. Empty without such commands. Takes the store's
// shared access.
QVector<TWebControlState> WebControlStatesAt(TCommandListmanager* Store, int64_t Position);

inline constexpr int WebChannelIntervalMS = 50;
inline constexpr int WebLogAnswerBytes = 1024 * 1024;

class TFormORV_HTTP_Server : public TFormORVToolsWindow, private IWebRemoteEvents {
  Q_OBJECT
 public:
  explicit TFormORV_HTTP_Server(QWidget* AOwner = nullptr);
  ~TFormORV_HTTP_Server() override;

  // nullptr: the program's manager / the transport-backed state / this computer's networks.
  void SetManager(TQMT_RemoteCommands_Manager* Manager) { FManager = Manager; }
  void SetShowState(IWebRemoteShowState* State) { FShowState = State; }
  void SetInterfaceNetworks(TInterfaceNetworksSource Source) { FInterfaces = std::move(Source); }

  void SetEnabled(bool Enabled);
  void ForceUpdate();
  void ORVWebCommands_LastChangedTag_INC() { FORVWebCommands_LastChangedTag.fetch_add(1); }
  void AddDataToChannel_ORV_NET_Adapter(int32_t Address, const QString& Data);
  bool IsInitialized() const { return FormIsInitialized; }
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  void Publish();
  void Broadcast();

  uint16_t BoundPort() const { return FServer.BoundPort(); }
  bool ServerActive() const { return FServer.Active(); }
  int ConnectionCount() const { return FServer.ConnectionCount(); }
  QStringList ConnectionsInUse();
  QMap<QString, int> ChannelsInUse();
  QStringList AvailableChannels();
  TORVWebCommands_Manager& WebCommandsManager() { return *FORVWebCommands_Manager; }
  TORVWebControlStates_Manager& WebControlStatesManager() { return *FORVWebControlStates_Manager; }

  QLineEdit* Edit_Port = nullptr;
  QLineEdit* Edit_Page = nullptr;
  QCheckBox* CheckBox_Enabled = nullptr;
  QCheckBox* CheckBox_Active = nullptr;
  QCheckBox* CheckBox_Logging = nullptr;
  QCheckBox* CheckBox_Channels_LogOutput = nullptr;
  QPlainTextEdit* Memo_GlobalWebCommands = nullptr;
  QPlainTextEdit* scMemo_Log = nullptr;
  QListWidget* ListBox_ClientList = nullptr;
  QListWidget* ListBox_Channels = nullptr;
  QLineEdit* Edit_MessageText = nullptr;
  QLineEdit* Edit_Channel = nullptr;
  QPushButton* Button_Publish = nullptr;
  QPushButton* Button_Broadcast = nullptr;
  TRemoteAccessBox Access;

 private:
  // Server thread.
  void WebLog(const QString& Text) override;
  bool WebCommand(const TWebPeer& Peer, const QString& Text, const QString& Info, QString& Answer) override;
  bool WebMaySubscribe(const TWebPeer& Peer, const QString& Channel) override;
  bool WebMayPublish(const QString& Channel) override;
  void WebClientsChanged(const std::vector<TWebClientInfo>& Clients) override;
  void WebSubscribed(const TWebPeer& Peer, const QString& Channel) override;

  void LoadSettings();
  void ReadAccessSettings();
  // The server as the settings want it now (the page file apart, which changes in place).
  TWebServerConfig WantedConfig();
  static QString ConfigKey(const TWebServerConfig& Config);
  void FlushLogView(int64_t IdleTime);
  // The server's own log file follows "Logging": named and created when it is switched on.
  void UpdateLogFile(bool Logging);
  void ChannelUpdate();
  void RedrawLists();
  void UpdateCaption();
  QString LastLogPart();
  TQMT_RemoteCommands_Manager* Manager() const { return FManager ? FManager : RemoteCommandsManager(); }
  IWebRemoteShowState& ShowState() { return FShowState ? *FShowState : FDefaultShowState; }

  std::recursive_mutex SyncAccess_CS;
  QStringList ConnectionsInUseList;
  QMap<QString, int> ChannelsInUseList;
  bool BuildAvailableChannelsList = true;
  QStringList AvailableChannelsList;
  std::atomic<bool> ChannelUpdateForceCompleteUpdate{false};
  std::atomic<bool> FListsChanged{true};
  std::atomic<bool> FCaptionChanged{true};

  QString ChannelUpdateMerker_ProjectName;
  int64_t ChannelUpdateMerker_ProjectLength = 0;
  int64_t ChannelUpdateMerker_GlobalMediaManagerPlayPosition = 0;
  double ChannelUpdateMerker_ControlManagerLastChangedTag = 0;
  double ChannelUpdateMerker_GlobalMediaManagerCPU_Total_Current = 0;
  double ChannelUpdateMerker_GlobalMediaManagerScreenFPS = 0;
  QString ChannelUpdateMerker_GlobalMediaManagerIdleFPS;
  int32_t ChannelUpdateMerker_GlobalMediaManagerVolumeApp = 0;
  int32_t ChannelUpdateMerker_GlobalMediaManagerVolumeSys = 0;
  bool ChannelUpdateMerker_GlobalMediaManagerVolumeMuteApp = false;
  int32_t ChannelUpdateMerker_GlobalMediaManagerStatus = 0;
  double ChannelUpdateMerker_GlobalMediaManagerPlaybackRate = 0;
  double ChannelUpdateMerker_GlobalMediaManagerPlaybackRate_Min = 0;
  double ChannelUpdateMerker_GlobalMediaManagerPlaybackRate_Max = 0;
  QString ChannelUpdateMerker_GlobalMediaManagerNextStartPlaybackTime_TimeUntilInfoStr;
  QString ChannelUpdateMerker_ORVWeb_ChannelData_LivePlayers;
  bool ChannelUpdateMerker_GlobalMediaManagerControlManagerIgnoreActionNextRun = false;
  int32_t ChannelUpdateMerker_ORVWebCommands_LastChangedTag = 0;

  std::atomic<int32_t> FORVWebCommands_LastChangedTag{0};
  QStringList ChannelDataToSend_ORV_NET_Adapter{QString()};
  std::unique_ptr<TORVWebControlStates_Manager> FORVWebControlStates_Manager;
  std::unique_ptr<TORVWebCommands_Manager> FORVWebCommands_Manager;
  TWebRemoteObjectEntries FObjectEntries;
  bool FormIsInitialized = false;
  bool FShownLocked = false;
  QList<QWidget*> FLockedByToolsLock;
  int64_t FNextSetEnabled_IdleTime = 0;
  int64_t FNextLogFlush = 0;
  int64_t FNextChannelUpdate = 0;
  int64_t FLastStartErrorLogged = -1000000;

  std::atomic<bool> FLogging{false};
  std::atomic<bool> FChannelsLogOutput{false};
  std::mutex FLogLock;
  QStringList FLogLines;
  QString FLogFileName;
  bool FLogFileSwitch = false;
  QFile FLogFile;  // open while logging; written under FLogLock
  int64_t FLogNumber = 0;
  bool FNewLines = false;

  TQMT_RemoteCommands_Manager* FManager = nullptr;
  IWebRemoteShowState* FShowState = nullptr;
  IWebRemoteShowState FDefaultShowState;
  TInterfaceNetworksSource FInterfaces;
  QString FBindAddress = QStringLiteral("0.0.0.0");
  QString FAllowedPeers = QStringLiteral("local");
  QString FPasswordVerifier;
  QString FAllowedOrigins;
  QString FRunningConfigKey;  // of the server started last
  TWebRemoteServer FServer{this};
};
