#pragma once
// TFormORV_HTTP_Server ("ORV-Web Server"): the web remote's tool window. It runs the web
// server (pages and WebSocket clients on one port), turns client text into dot-commands for
// the executor (three commands it answers itself, to the asker only), and every 50 ms
// publishes the show's state (the program's state publisher) on the channels clients
// subscribed to, only what changed. Server events arrive on the server's thread and take SyncAccess_CS; the idle step only
// try-locks it, so the main thread never waits for the network.

#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteChannelPage.h"
#include "remote/RemoteStatePublisher.h"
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

inline constexpr int WebChannelIntervalMS = RemoteStateIntervalMS;
inline constexpr int WebLogAnswerBytes = 1024 * 1024;

class TFormORV_HTTP_Server : public TFormORVToolsWindow, private IWebRemoteEvents, private IRemoteStateWebClient {
  Q_OBJECT
 public:
  explicit TFormORV_HTTP_Server(QWidget* AOwner = nullptr);
  ~TFormORV_HTTP_Server() override;

  // nullptr: the program's manager / this computer's networks.
  void SetManager(TQMT_RemoteCommands_Manager* Manager) { FManager = Manager; }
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
  TORVWebControlStates_Manager& WebControlStatesManager() { return RemoteStatePublisher().ControlStates(); }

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

  // The publisher's cycle, main thread.
  std::unique_lock<std::recursive_mutex> TryScope() override;
  bool Receiving() override;
  bool TakeForcedUpdate() override;
  void ChannelDue(const QString& Channel, const std::function<QString()>& Text) override;
  void CycleDone() override;
  int32_t WebCommandsTag() override;
  QString WebCommandsText() override;

  void LoadSettings();
  void ReadAccessSettings();
  // The server as the settings want it now (the page file apart, which changes in place).
  TWebServerConfig WantedConfig();
  static QString ConfigKey(const TWebServerConfig& Config);
  void FlushLogView(int64_t IdleTime);
  // The server's own log file follows "Logging": named and created when it is switched on.
  void UpdateLogFile(bool Logging);
  void RedrawLists();
  void UpdateCaption();
  QString LastLogPart();
  TQMT_RemoteCommands_Manager* Manager() const { return FManager ? FManager : RemoteCommandsManager(); }

  std::recursive_mutex SyncAccess_CS;
  QStringList ConnectionsInUseList;
  QMap<QString, int> ChannelsInUseList;
  bool BuildAvailableChannelsList = true;
  QStringList AvailableChannelsList;
  std::atomic<bool> ChannelUpdateForceCompleteUpdate{false};
  std::atomic<bool> FListsChanged{true};
  std::atomic<bool> FCaptionChanged{true};

  std::atomic<int32_t> FORVWebCommands_LastChangedTag{0};
  QStringList ChannelDataToSend_ORV_NET_Adapter{QString()};
  std::unique_ptr<TORVWebCommands_Manager> FORVWebCommands_Manager;
  TWebRemoteObjectEntries FObjectEntries;
  bool FormIsInitialized = false;
  bool FShownLocked = false;
  QList<QWidget*> FLockedByToolsLock;
  int64_t FNextSetEnabled_IdleTime = 0;
  int64_t FNextLogFlush = 0;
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
  TInterfaceNetworksSource FInterfaces;
  QString FBindAddress = QStringLiteral("0.0.0.0");
  QString FAllowedPeers = QStringLiteral("local");
  QString FPasswordVerifier;
  QString FAllowedOrigins;
  QString FRunningConfigKey;  // of the server started last
  TWebRemoteServer FServer{this};
};
