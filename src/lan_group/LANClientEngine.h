#pragma once
// TLANClientEngine: the client role of the LAN group, without a widget. Connects to a server's command port P
// and stream-transfer port P+1 (from "LocalAddress" when set), identifies itself, fetches the
// server's project and the files it asks for into the client-projects folder, opens the project
// and follows the server's transport. Orders that change this computer (exit, power-off, file
// writes, transport) are obeyed only while identified. Holds the settings ("Enabled", host, port,
// the client's name) as fields; the client window shows them and its controls set them. Main
// thread; the atomics are read on any thread.

#include "lan_group/LANProtocol.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct ILANLiveClocks;
class TUndo_Manager;

// Setting the computer clock: set, refused for lack of the privilege, or failed otherwise.
enum class TLANClockResult { Set, PrivilegeFailed, SetFailed };

// What the client changes on this computer; the program installs the real one, tests a fake.
struct ILANClientServices {
  virtual ~ILANClientServices() = default;
  virtual void SetTransportStatus(int Status) = 0;  // 1 stopped, 2 paused, 3 playing
  virtual void SetPlayPosition(int64_t Position) = 0;  // 100 ns
  virtual void SetPlaybackRate(double Rate) = 0;
  virtual bool OpenProject(const QString& FileName) = 0;
  // A file of the show is now here (in place under its local name): whoever plays it looks again.
  virtual void FileReceived(const QString& FileName) { (void)FileName; }
  virtual void ExitProgram() = 0;
  virtual void PowerOff() = 0;
  // The transport as the rate correction reads it; neutral without one.
  virtual int TransportStatus() { return 1; }
  virtual int64_t TransportPosition() { return 0; }  // 100 ns
  virtual double TransportRate() { return 1.0; }
  // The transport's client settings the complete status carries (sync mode 0 full, 1 none,
  // 2 state only, 3 state changes only).
  virtual bool SyncToPCClockNoAudio() { return false; }
  virtual void SetSyncToPCClockNoAudio(bool Value) { (void)Value; }
  virtual void SetSyncMode(int Mode) { (void)Mode; }
  virtual bool ProjectLoading() { return false; }
  // The server restarted: every open project tab closes.
  virtual void CloseAllProjects() {}
  // The screen as the server leads it; fades in ms.
  virtual void SetBlackScreen(bool On, int FadeMS) { (void)On, (void)FadeMS; }
  virtual void BeginFreezeScreen(int TimeOutMS, int FadeMS) { (void)TimeOutMS, (void)FadeMS; }
  virtual void EndFreezeScreen(int FadeMS) { (void)FadeMS; }
  virtual void SetFullScreen(bool On) { (void)On; }
  virtual void SetInfoMode(bool On) { (void)On; }
  // The screen's full-screen modes ("index:description" each), the one in use and its refresh
  // rate; switching to mode Index of that list.
  virtual QStringList FullscreenModes(int& Current) { Current = -1; return {}; }
  virtual int FullscreenRefreshRate() { return 0; }
  virtual void ApplyFullscreenMode(int Index) { (void)Index; }
  // The server's devices on/off text: this computer's devices take it.
  virtual void ApplyDevicesStatus(const QString& Text) { (void)Text; }
  // Every object of the output loads again.
  virtual void ReloadObjects() {}
  // A warp or soft-edge mask file arrived: the heads that use it load it again; true when one did.
  virtual bool UpdateWarpIfUsed(const QString& FileName) { (void)FileName; return false; }
  virtual bool UpdateSoftedgeMaskIfUsed(const QString& FileName) { (void)FileName; return false; }
  // The server's text data for the text object at Address (0 to 299).
  virtual void SetSurfaceFontTextData(int32_t Address, const QString& Text) { (void)Address, (void)Text; }
  // The server's global colour-management status text replaces this computer's.
  virtual void ApplyGlobalColorManagementStatus(const QString& Text) { (void)Text; }
  // An object of the output is loading or busy: the screen is not ready.
  virtual bool ScreenBusy() { return false; }
  // Files the open project's commands use, as the project names them.
  virtual QStringList ProjectUsedFiles() { return {}; }
  // The server closed this project (local name): its tab closes when it is open.
  virtual void CloseProject(const QString& FileName) { (void)FileName; }
  // The open project's undo manager, its file name and identity (its last-save time); nullptr
  // when none is open.
  virtual TUndo_Manager* ActiveUndoManager(QString& FileName, int64_t& Identity) {
    return (void)FileName, (void)Identity, nullptr;
  }
  // A received head configuration (the text after "^SendHeadConfig=") made the screen set-up;
  // false when it could not be applied. Restoring brings back this computer's own set-up when
  // a server's replaced it.
  virtual bool ApplyMultiheadConfiguration(const QString& Text) { (void)Text; return false; }
  virtual void RestoreOwnMultiheadPreset() {}
  // Grows with every change of the screen set-up made here.
  virtual int32_t MultiheadChangeTag() { return 0; }
  // The transport's live clock streams; nullptr without a transport.
  virtual ILANLiveClocks* LiveClocks() { return nullptr; }
  // One "^SendLiveClockSlaveStatus" message, whole; false when it was not one.
  virtual bool ProcessLiveClockSlaveStatus(const QString& Message) { (void)Message; return false; }
  // The computer clock: what it reads now and setting it (Reason tells a failure).
  virtual QDateTime LocalTime() { return QDateTime::currentDateTime(); }
  virtual TLANClockResult SetComputerClock(const QDateTime& Time, QString& Reason) {
    (void)Time;
    Reason = QStringLiteral("no clock here");
    return TLANClockResult::PrivilegeFailed;
  }
};

class TLANClientEngine : public QObject {
  Q_OBJECT
 public:
  static constexpr int64_t kDeadConnectionMS = 30000;
  static constexpr int64_t kReconnectDelayMS = 2000;
  static constexpr int64_t kConnectTimeOutMS = 5000;
  // A download without a byte for this long asks to go on from what arrived; a resume not
  // answered for as long gives the file up.
  static constexpr int64_t kTransferTimeOutMS = 10000;
  static constexpr int kServerVersion = lan::kProtocolVersion;
  // The temporary name a download is written under until it is whole.
  static inline const QString kDownloadFileName = QStringLiteral("ORV_DownloadInProgress.tmp");

  explicit TLANClientEngine(QObject* Parent = nullptr);
  ~TLANClientEngine() override;

  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  void SetServices(ILANClientServices* Services) { FServices = Services; }
  // This program instance's ID in the identification; two instances are two computers.
  void SetInstanceID(uint64_t ID) { FClientID = ID; }

  void Initialize();
  void DeInitialize();
  void IdleAction(int64_t IdleTime);

  bool Identified() const;
  bool Connected() const { return FCommand.state() == QAbstractSocket::ConnectedState; }
  QString StatusText() const { return FStatusText; }
  // One complete status of the server: status, position and client delay (100 ns), rate, the
  // time the request went out (ms) and the client's sync mode (0 full, 1 none, 2 state only,
  // 3 state changes only).
  void UpdatePlaybackStatus(int Status, int64_t Position, int64_t ClientDelay, double Rate, int64_t RequestTime,
                            int SyncMode);
  const QString& SyncStateText() const { return FSyncState; }
  // A complete-status text ("CS" + fields) answering a request queued at RequestTime (ms):
  // sets the computer clock when it is off by more than 2 s on a short ping, takes the
  // transport's client settings and follows the play state. True when the server time was read.
  bool ProcessCompleteStatus(QString Text, int64_t RequestTime);
  // The log line of the last clock adjustment, empty before one.
  const QString& ClockAdjustText() const { return FClockAdjustText; }
  QString DownloadText() const { return FDownloadText; }
  // Bytes of the running download written so far (0 without one).
  qint64 DownloadReceived() const { return FDownloadFile ? FDownloadReceived : 0; }
  uint16_t CommandPort() const { return FPort; }
  uint16_t StreamTransferPort() const { return uint16_t(FPort + 1); }
  // The local name of the server's project, once it arrived; empty before.
  QString ProjectFileName() const { return FProjectFileName; }

  // A file the program needs from the server: FileName (a server name or its local form) is
  // fetched into the client folder, waiting up to TimeOutMS while events run, and becomes the
  // local name. DefaultResult when this client cannot fetch it.
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOutMS, bool ForceDownload, bool DefaultResult);

  using TReaderRow = lan::TLANReaderRow<TLANClientEngine>;
  // The command connection's dispatch table, in the reader's matching order, and its names.
  static const std::vector<TReaderRow>& ReaderRows();
  static const std::vector<lan::TLANCommandName>& CommandNames();
  // Received text of the command connection (decoded).
  void ProcessNewData(const QString& Data);
  void SendCommandString(const QString& Text);
  void SendCommandString_Flush();
  // Any thread: queued while connected, sent by the next idle step.
  void AddCommandToSendFromOtherThread(const QString& Text);
  // Any thread: a trigger of list ListID, entry ListIndex ended on this computer.
  void Send_ClientTrigger_End(int32_t ListID, int32_t ListIndex);
  // Asks the server for its devices' on/off state with the next identified idle step.
  void Request_DevicesONOFFStatus();
  // Enabled and the command connection up.
  bool IsConnectedAndInSlaveMode() const;
  // The same, connected for more than 3000 ms: a server that refuses this client (its own
  // program, another version) has had time to say so.
  bool IsConnectedAndInSlaveModeAndNotDisabledByServer() const;
  bool IsConnectedAndInSlaveModeAndNotDisabledByServerAnyThread() const;
  // The server's host as the client uses it (the host box's text, trimmed, upper case).
  const QString& HostText() const { return FHost; }
  // Any thread: the "Enabled" box, IsConnectedAndInSlaveMode, and the delay (100 ns) the
  // server's last complete status gave this client.
  bool IsEnabledAnyThread() const { return FEnabledFlag.load(); }
  bool IsConnectedAndInSlaveModeAnyThread() const { return FEnabledFlag.load() && FConnectedFlag.load(); }
  // Any thread: enabled, connected and identified by its server.
  bool IsIdentifiedAnyThread() const { return IsConnectedAndInSlaveModeAnyThread() && FIdentified.load(); }
  int64_t ClientDelayAnyThread() const { return FClientDelay.load(); }
  // Any thread: asks the server for the text data of the text object at Address.
  void Request_SurfaceFont_TextData(int32_t Address);

  // The settings. Enabled on: connects from the next step with the host as it is now.
  bool Enabled() const { return FEnabledFlag.load(); }
  void SetEnabled(bool On);
  // The host as typed; ApplyHost takes it (a changed host drops the connection).
  QString HostSetting() const { return FHostSetting; }
  void SetHostText(const QString& Text) { FHostSetting = Text; }
  void ApplyHost();
  // The port as typed; a number from 1 to 65534 becomes the command port.
  QString PortText() const { return FPortText; }
  void SetPortText(const QString& Text);
  // The name sent on the wire.
  QString ClientName() const { return FClientName; }
  void SetClientName(const QString& Name);

  // Escape while a file is awaited.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 signals:
  void SettingsChanged();
  void EnabledApplied(bool On);
  void StatusChanged(const QString& Line);
  void DownloadStatusChanged(const QString& Text);
  void ConnectedChanged(bool On);

 private:
  int64_t Now() const;
  void Log(const QString& Text);
  void SetStatus(const QString& Text);
  void SetDownloadStatus(const QString& Text);
  void Connect();
  void Disconnect();
  // The stream-transfer connection is made again while the command connection is up.
  void EnsureStreamConnection();
  // The stream broke or stalled in a download: "^RequestFileFrom=" with the bytes written, the
  // stream connection made again once "^SendFileFrom=" moved the temporary file there.
  void RequestResume();
  void HandleSendFileFrom(QString Params);
  // Stall and give-up checks of the running download.
  void DownloadStep(int64_t Time);
  // "^SendFileBREAK", counted until the server answers it.
  void SendFileBreak();
  void CommandConnected();
  void CommandRead();
  void StreamRead();
  void Handle(int Index, const QString& Params);
  // True when the order may act; else dropped with one line.
  bool MayObey(const QString& What);
  void HandleIdentificationRequest(const QString& Params);
  // "^DeliverFullscreenResolutions=" and "^DeliverFullscreenRefreshrate=" for this screen.
  QString FullscreenResolutionsAnswer();
  void HandleAuthentification(const QString& Params);
  void HandleStatus(QString Params);
  void ProcessNETEditBaseLevel(QString Params);
  void ProcessNETEditExecute(const QString& Params);
  // The open project named like the server's with its identity; nullptr logs why not.
  TUndo_Manager* NETEditProject(QString& Fields, bool CloseOnly);
  void NETEditIdleStep(int64_t Now);
  void HandleCompleteStatus(QString Params);
  void HandleProjectName(QString Params);
  void HandleSendFile(QString Params);
  void HandleInPlaceFile(const QString& Params);
  // A received warp or mask reaches the heads that use it ("Updated Warp[...]" when one did).
  void ApplyScreenFile(const QString& LocalName);
  void HandleSessionData(const QString& Params);
  void QueueUsedFile(const QString& ServerName);
  void HandleFileInfos(QString Params);
  void RequestNextFileInfos(int64_t Now);
  void ApplyReceivedMultiheadConfiguration();
  // Position, rate and status of one read, applied after it by the sync mode.
  void ApplyPlayStateBatch();
  // "^SendScreenReady=" when forced or changed since the last one sent.
  void SendScreenReady();
  static void LiveStreamOrder(TLANClientEngine& Self, const QString& Name, const QString& Params);
  void AdjustComputerClock(const QDateTime& ServerTime, const QString& ServerText, int64_t Ping);
  void RequestFile(const QString& ServerName);
  // "^RequestFileInfos=" for one file, the one question asked at a time.
  void AskFileInfos(const QString& ServerName, int64_t Now);
  // The names end in the same file name (either slash), case aside.
  static bool SameFileNamePart(const QString& A, const QString& B);
  // An information request whose answer was lost is dropped.
  void DropLostFileInfosRequest(int64_t Now);
  void FinishDownload();
  void AbortDownload(const QString& Why);
  // A shader here (arrived or found current): its include files go to the used-file queue,
  // looked at by the idle step (the include search may itself fetch, never inside a read).
  void QueueShaderIncludes(const QString& LocalName);
  void QueueIncludesOfShadersStep();
  // Projects the server closed, closed by the idle step once no project loads; true when it
  // closed them (a load holds them back).
  bool CloseListStep();
  // The last moment data may still come for the running download (0 without one).
  int64_t TransferTimeOut() const;

  QTcpSocket FCommand;
  QTcpSocket FStream;
  lan::TLANWireDecoder FDecoder;
  std::unique_ptr<lan::TLANCommandReader> FReader;
  QByteArray FSendBuffer;
  std::mutex FCommandsFromOtherThreadsToSend_CS;
  QStringList FCommandsFromOtherThreadsToSend;  // under the lock above
  std::atomic<bool> FConnectedFlag{false};
  std::atomic<bool> FEnabledFlag{false};
  QString FClientName;  // sent on the wire
  QString FHostSetting;
  QString FPortText = QStringLiteral("47001");
  std::atomic<int64_t> FConnectedSince{0};  // 0 while the command connection is down
  bool FNETEditingIsON = false;
  bool FNETEditNeedsRestoreBaseLevelIndex = false;
  int64_t FNETEditNeedsRestoreBaseLevelIndexTimeOut = 0;
  bool FNETEditNeedsResetToZeroIndex = false;
  bool FNETEditNeedsExecute = false;
  bool FNETEditDownloadLastFile = false;
  int64_t FNETEditWaitforNextExecuteTime = 0;
  // The server's base level as last received.
  int32_t FNETEditNrEditings = -1, FNETEditBaseUndoCount = -1, FNETEditBaseEndingIndex = -1;
  std::atomic<int64_t> FClientDelay{0};
  std::atomic<bool> FNeeds_Request_DevicesONOFFStatus{false};  // the command connection, for other threads
  ILANClientServices* FServices = nullptr;
  std::function<int64_t()> FClock;

  bool FInitialized = false;
  bool FIsDEInitialized = false;
  QString FHost;
  uint16_t FPort = 47001;
  QString FLocalAddress;
  QString FSharedSecret;
  int64_t FNextConnectTime = 0;
  int64_t FConnectStartedAt = 0;
  int64_t FMainSocketNextTimeOut = 0;
  int64_t FIdentificationTime = 0;
  int64_t FConnectedAt = 0;
  int64_t FNextOwnServerCheck = 0;
  std::atomic<bool> FIdentified{false};
  bool FOwnServer = false;
  uint64_t FServerID = 0;
  uint64_t FClientID = 0;
  QString FClientNonce;
  QString FStatusText, FDownloadText;

  // The download running on the stream-transfer connection.
  QString FDownloadServerName;  // as the server named it
  QString FDownloadLocalName;
  QString FLastReceivedLocalName;  // where the last finished download was put
  qint64 FDownloadSize = -1;
  qint64 FDownloadReceived = 0;
  // Breaks sent whose "^SendFileBREAKProcessed" has not come back yet.
  int32_t FBreaksUnanswered = 0;
  int64_t FLastBreakSentAt = 0;
  std::unique_ptr<QFile> FDownloadFile;
  int64_t FLastStreamDataTime = 0;
  bool FResumePending = false;
  bool FResumed = false;  // the running download went on after a break
  bool FResumeAwaitingData = false;  // no byte has come since the resume was asked for
  int64_t FResumeRequestedAt = 0;
  QStringList FDownloadQueue;  // server names still to fetch
  QStringList FCloseList;  // local project names the server closed
  QStringList FShadersToScan;  // local shader names whose includes are still to be queued
  QString FServerProjectName;
  QString FProjectFileName;
  bool FProjectRequested = false;
  int64_t FNextCompleteStatusRequest = 0;
  int64_t FNextTimeToCheckServerTime = 0;
  int64_t FNextIdleActionTime_UpdateStatus = 0;
  QString FServerSessionData;
  struct TPlayStateBatch {
    std::optional<int64_t> Position;  // 100 ns
    std::optional<double> Rate;
    std::optional<int> Status;
  } FBatch;
  int FLastIncomingStatus = 1;
  bool FForceSendIsScreenReady = false, FIsScreenReady = true;
  int FSyncMode = 0;  // the server's last complete status says it
  // Files whose information is still to be asked for, and the one asked for now.
  QStringList FUsedFileQueue;
  QString FPendingInfoName;
  int64_t FInfoRequestTimeOut = 0;
  bool FSessionDataRequestNeeded = false;
  QString FMultiheadConfiguration, FActualMultiheadConfiguration;
  bool FMultiheadConfigurationChanged = false;
  bool FMultiheadReceived = false;
  int32_t FMultiheadChangeTag = 0;
  QString FClockAdjustText;
  int64_t FCompleteStatusRequestTime = -1;
  int64_t ResynctoNormalSpeedTimeOut = 0;
  double FServerPlaybackRate = 1.0;
  int UpdatePlaybackStatus_LastIncoming_Status = -1;
  QString FSyncState;
  int FReceiving = 0;  // ReceiveFileFromServer waits
  bool FEscapePressed = false;
};
