#pragma once
// The server's record of one client computer: its send buffer, its reader and its
// identification. The server frame reaches in through ILANServerFrame; the record never sees a
// window. Main thread.

#include "lan_group/LANProtocol.h"
#include "lan_group/ORV_LANConnectionManager.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TORVLANServerClientsListItem;

// What a record needs of its server frame; the server window implements it, tests a fake.
struct ILANServerFrame {
  virtual ~ILANServerFrame() = default;
  virtual void SetStatusText(const QString& Text) = 0;
  // The server's own host text: a client there gets an empty complete status.
  virtual QString ServerHost() const = 0;
  // The full answer to a complete-status request of a client elsewhere: "^DeliverCompleteStatus:"
  // and the screen states behind it (renderer values the record does not know).
  virtual QString CompleteStatusAnswer(const TORVLANServerClientsListItem& Record) = 0;
  // "^SendProjectName=" + fields + END for the open project.
  virtual QString ProjectNameAnswer() = 0;
  virtual void SendGlobalColorManagementStatus(TORVLANServerClientsListItem& Record) = 0;
  // Closes and forgets both connections of the record.
  virtual void DropConnections(TORVLANServerClientsListItem& Record) = 0;
  // "^SendHeadConfig=" for this record from the current multi-head preset.
  virtual QString HeadConfigurationMessage(const TORVLANServerClientsListItem& Record) = 0;
  // "^DeliverDeviceEnabledStatus=" with the devices' switches.
  virtual QString DevicesStatusMessage() = 0;
  virtual bool TransportPlaying() const = 0;
  // The transport's live clocks for "^Request_LiveClockStreamTimes="; none: not answered.
  virtual const ILANLiveClocks* LiveClocks() const = 0;
  // The renderer's blend-out fade for a black-screen message: the current one, its default when
  // the current one is below 1 ms.
  virtual int64_t BlackScreenFadeMS() const { return 1000; }
  // The client's full-screen modes arrived (FullscreenModes of the record).
  virtual void FullscreenModesReceived(const TORVLANServerClientsListItem& Record) { (void)Record; }
  // "^ClientTriggered_Begin=" (Begin) or "^ClientTriggered_End=" for a capture rule of the client.
  virtual void ClientTriggered(bool Begin, int32_t ListID, int32_t ListIndex) {
    (void)Begin, (void)ListID, (void)ListIndex;
  }
  // The file push of the stream-transfer connection: true once the push of FileName ended (sent
  // whole, or missing and the client told so).
  virtual bool Send_FileToClient(TORVLANServerClientsListItem& /*Record*/, const QString& /*FileName*/) {
    return false;
  }
  // The client's own line about its sync state, for its row.
  virtual void SetClientStatusInfo(const TORVLANServerClientsListItem& /*Record*/, const QString& /*Text*/) {}
  // The stream-transfer port listens and no push step runs now.
  virtual bool PushPossible() const { return false; }
  // NET editing's base level of the open project ("^SendNETEditBaseLevelIndex=" fields); empty
  // when NET editing is off or no project is open.
  virtual QString NETEditBaseLevel() { return {}; }
  // A ping came back: the record's row shows its time and the clock-rate measurement.
  virtual void PingMeasured(const TORVLANServerClientsListItem& /*Record*/) {}
  // The text data of the text object at Address (0 to 299); empty when there is none.
  virtual QString SurfaceFontTextData(int32_t /*Address*/) { return {}; }
};

// One file on its way to a client over the stream-transfer connection.
struct TLANFilePush {
  QString NameIncoming;  // requested by the client, waiting for the push
  QString Name;          // full path being pushed
  int64_t Size = 0;
  int64_t Position = 0;  // next byte to send
  bool ClientReady = false;
  bool NeedsNewRequest = false;
  int64_t LastProgress = 0;  // program clock of the announce or the last chunk taken; 0: none
  std::unique_ptr<QIODevice> Stream;
  // Closes the stream and forgets both names, position and size.
  void Clear();
};

class TORVLANServerClientsListItem {
 public:
  // The record asks again this often while connected.
  static constexpr int64_t kIdentificationIntervalMS = 10000;
  // An unanswered request this old loses the record's connections.
  static constexpr int64_t kIdentificationTimeOutMS = 60000;
  // The identification round trip "^Authentification:" is still given for.
  static constexpr int64_t kIdentificationMaxRoundTripMS = 5000;
  static constexpr int kMaxHeads = 100;
  // A push without progress this long is abandoned.
  static constexpr int64_t kPushStallMS = 20000;

  using TClock = std::function<int64_t()>;  // program clock, ms

  explicit TORVLANServerClientsListItem(ILANServerFrame* Frame, TClock Now = {});

  // Send buffer (any thread, under its lock); the flush hands it to the command connection.
  void SendCommandString(const QString& Text);
  void SendStringFileInPlace(const QString& FileName, const QByteArray& Bytes);
  // Writes what the device takes and keeps the rest, a half code unit included, at the front.
  void SendCommandString_Flush(QIODevice* Device);
  QByteArray PendingBytes() const;

  // Received text of the command connection, decoded.
  void ProcessNewData(const QString& Data);
  // Raw receipt of the command connection (odd bytes carried).
  void ProcessNewBytes(const QByteArray& Receipt) { ProcessNewData(FDecoder.Decode(Receipt)); }

  // A command connection was tied to this record: ask the names, identify.
  void AssignTCPClient(QTcpSocket* Socket);
  QTcpSocket* AssignedTCPClient() const { return FAssignedTCPClient.data(); }
  void AssignStreamingTCPClient(QTcpSocket* Socket) { FAssignedStreamingTCPClient = Socket; }
  QTcpSocket* AssignedStreamingTCPClient() const { return FAssignedStreamingTCPClient.data(); }
  void ClearConnections();

  // The per-client idle step, from the server frame's timer.
  void IdleStep();

  void SetSharedSecret(const QString& Secret) { FSharedSecret = Secret; }
  void SetServerID(uint64_t ID) { FServerID = ID; }

  // Asks the client, at its next step without a file push, to scan its project's files (only
  // with media sync) or to reload its objects.
  void ForceClientFilesUpdate() { FForceClientFilesUpdate = true; }
  void ForceClientReloadObjects() { FForceClientReloadObjectsNextTime = true; }
  void ForceDevicesStatus() { FSendDevicesStatus = true; }
  bool MediaSync() const { return FMediaSync; }
  void SetMediaSync(bool Value) { FMediaSync = Value; }
  bool SameProjectAsServer() const { return FSameProjectAsServer; }
  void SetSameProjectAsServer(bool Value) { FSameProjectAsServer = Value; }
  bool DUDEvoEditing() const { return FDUDEvoEditing; }
  void SetDUDEvoEditing(bool Value) { FDUDEvoEditing = Value; }
  // The client's screen: sent with the complete status, the black screen also on a change.
  bool Fullscreen() const { return FFullscreen; }
  void SetFullscreen(bool Value) { FFullscreen = Value; }
  bool InfoMode() const { return FInfoMode; }
  void SetInfoMode(bool Value) { FInfoMode = Value; }
  bool StretchToExtentsMode() const { return FStretchToExtentsMode; }
  void SetStretchToExtentsMode(bool Value) { FStretchToExtentsMode = Value; }
  bool SyncToPCClockMode() const { return FSyncToPCClockMode; }
  void SetSyncToPCClockMode(bool Value) { FSyncToPCClockMode = Value; }
  // 0 full sync, 1 no sync, 2 state only, 3 state changes only.
  int SyncMode_NETClient() const { return FSyncMode_NETClient; }
  void SetSyncMode_NETClient(int Value) { FSyncMode_NETClient = Value; }
  bool BlackScreenMode() const { return FBlackScreenMode; }
  // A change goes to the client with the next idle step.
  void SetBlackScreenMode(bool Value);
  // The flag only: the server's broadcast carries the message itself.
  void StoreBlackScreenMode(bool Value) { FBlackScreenMode = Value; }
  // Marked in the client table (for "Delete").
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value) { FSelected = Value; }
  // Queues a file the client is asked to fetch ("^ForceFileUpload="); false when it waits already.
  bool AddFileToUpload(const QString& FileName);
  QStringList FilesToUpload() const { return FFilesToUpload; }
  // Sends a small file whole inside the command stream ("^SendStringFileInPlace="); false when
  // it cannot be read or is too large for that road.
  bool UploadStringFileOnPrimarySocket(const QString& FileName);
  // The client's screen is ready (not busy loading); a busy report holds for 5000 ms.
  bool ScreenReady() const;
  void SetScreenNotReady() { FIsScreenReady = false; FIsScreenReadyClientMessageTimeOut = Now() + 5000; }
  TLANFilePush& Push() { return FPush; }
  const TLANFilePush& Push() const { return FPush; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Identified() const;
  bool IdentifiedFlag() const { return FIdentifiedAsORVLANClient; }
  QString Host() const { return FHost; }
  void SetHost(const QString& Value) { FHost = Value.toUpper(); }
  QString Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value.toUpper(); }

  double PCClockSpeed() const { return FPCClockSpeed; }
  // Kept within 0.8 to 1.2; a change is sent to the client once, by the next idle step.
  void SetPCClockSpeed(double Value);
  // The next idle step sends the head configuration even while playing.
  void ForceMultiheadConfiguration() { FNextSendMultiheadConfigurationTime = 0; }
  void SetForceFullscreenResolutionIndex(int Index) { FForceFullscreenResolutionIndex = Index; }
  // The client's full-screen modes ("index:description") and the one it uses, as it last said.
  const QStringList& FullscreenModes() const { return FFullscreenModes; }
  int FullscreenModeIndex() const { return FFullscreenModeIndex; }
  void SetForceFullscreenRefreshrate(const QString& Text) { FForceFullscreenRefreshrate = Text; }
  void SetForceStreamingTCPClientReconnect() { ForceStreamingTCPClientReconnectOnClientSide = true; }
  int GetHeadsCount() const { return int(FHeads.size()); }
  void SetHeadsCount(int Value);
  int GetHeadsNr(int Index) const;
  void SetHeadsNr(int Index, int Value);
  QString GetHeadsModeDescr(bool Shortform) const;

  // True once after the client reported its names; the status pass checks them.
  bool TakeNameCheck() { return std::exchange(FNeedsCheckReceivedClientComputerName, false); }
  // This record takes the other's client: reported names, both connections (tagged to this one),
  // host, identification and unread text; the other keeps none of them. The head configuration
  // and the client's name become due at once here.
  void TakeOverClientFrom(TORVLANServerClientsListItem& Other);
  QString ReceivedClientComputerName() const { return FReceivedClientComputerName; }
  QString ReceivedClientComputerHOSTName() const { return FReceivedClientComputerHOSTName; }
  QString ReceivedClientComputerHOSTIP() const { return FReceivedClientComputerHOSTIP; }
  int64_t PingTimeMS() const { return FPingTimeMS; }
  bool PingGood() const { return FGoodPingCredit > 0; }
  // The client's clock against the server's, measured over the good pings (only shown; the
  // operator applies it with the row's "<"), and the hints of its panel and of that button.
  double PCClockSpeedrateMeasurement_Speedrate() const { return FMeasuredSpeedrate; }
  const QString& PCClockSpeedrateMeasurementHint() const { return FMeasurementHint; }
  const QString& PCClockSpeedrateAutocalcHint() const { return FAutocalcHint; }
  // The measurement starts again at the next good ping.
  void PCClockSpeedrateMeasurement_Speedrate_Reset();
  int DelayMS() const { return FDelayMS; }
  void SetDelayMS(int Value) { FDelayMS = Value; }
  // The rate last sent to the client; the broadcast sends a new one only.
  float LastSendedPlaybackrate() const { return FLastSendedPlaybackrate; }
  void SetLastSendedPlaybackrate(float Rate) { FLastSendedPlaybackrate = Rate; }

  // The record's settings in a section of the settings file (name, host, flags, heads).
  void ReadSettings(const QString& Section);
  void WriteSettings(const QString& Section) const;

  using TReaderRow = lan::TLANReaderRow<TORVLANServerClientsListItem>;
  // The command connection's dispatch table, in the reader's matching order, and its names.
  static const std::vector<TReaderRow>& ReaderRows();
  static const std::vector<lan::TLANCommandName>& CommandNames();

 private:
  int64_t Now() const;
  void Handle(int Index, const QString& Params);
  void ClientTriggered(bool Begin, QString Fields);
  static void LiveStreamMessage(TORVLANServerClientsListItem& Self, const QString& Name, const QString& Params);
  void HandleIdentification(const QString& Params);
  void HandlePing(QString Params);
  void SendIdentificationRequest();
  void IdleStepIdentified(int64_t Now);
  void PushStep(int64_t Now);
  // The file a client's request names here: undo names in the undo folder, others as the
  // search paths find them.
  QString LocalFileOfRequest(const QString& Name) const;
  // The kind rules of the record's switches (media sync, same project, live editing).
  bool KindAllowed(const QString& FileName) const;
  void HandleRequestFile(const QString& Params);
  void HandleRequestFileInfos(const QString& Params);
  void HandleRequestFileFrom(QString Params);

  ILANServerFrame* FFrame;
  TClock FNow;
  mutable std::mutex FSendLock;
  QByteArray FSendBuffer;  // wire bytes
  lan::TLANWireDecoder FDecoder;
  lan::TLANCommandReader FReader;

  QPointer<QTcpSocket> FAssignedTCPClient;
  QPointer<QTcpSocket> FAssignedStreamingTCPClient;
  bool FEnabled = true;
  bool FMediaSync = true;
  bool FForceClientFilesUpdate = false;
  bool FForceClientReloadObjectsNextTime = false;
  bool FSameProjectAsServer = true;
  bool FDUDEvoEditing = true;
  bool FSelected = false;
  bool FFullscreen = false;
  bool FInfoMode = false;
  bool FBlackScreenMode = false;
  bool FForceBlackScreenMode = false;
  bool FStretchToExtentsMode = false;
  bool FSyncToPCClockMode = true;
  int FSyncMode_NETClient = 0;
  TLANFilePush FPush;
  QStringList FFilesToUpload;
  bool FIsScreenReady = true;
  int64_t FIsScreenReadyClientMessageTimeOut = 0;
  QString FHost;
  QString FName;
  std::vector<int> FHeads;
  int FDelayMS = 0;
  double FPCClockSpeed = 1.0;
  double FForcePCClockSpeedrate = 0.0;
  float FLastSendedPlaybackrate = 12345.0f;

  bool FIdentifiedAsORVLANClient = false;
  bool FIdentifiedOnce = false;
  QString FSharedSecret;
  uint64_t FServerID = 0;
  QString FServerNonce;
  int64_t FIdentificationRequestTime = 0;  // 0: none outstanding
  int64_t FNextIdentificationRequestTime = 0;

  bool FNeedsClientComputerName = false;
  bool FNeedsCheckReceivedClientComputerName = false;
  QString FReceivedClientComputerName, FReceivedClientComputerHOSTName, FReceivedClientComputerHOSTIP;

  int64_t FPingBaseTime = 0;
  int64_t FNextPingAtTime = 0;  // 0: none planned
  int64_t FNextSendMultiheadConfigurationTime = 0;
  int64_t ForceRequestClientFullscreenResolutionsNextTime = 0;
  int FForceFullscreenResolutionIndex = -1;
  QStringList FFullscreenModes;
  int FFullscreenModeIndex = -1;
  QString FForceFullscreenRefreshrate;
  bool ForceStreamingTCPClientReconnectOnClientSide = false;
  bool FSendDevicesStatus = false;
  int64_t FPingTimeMS = -1;
  int FGoodPingCredit = 0;
  double FMeasuredSpeedrate = 1.0;
  int64_t FMeasureBaseClient = 0, FMeasureBaseServer = 0;
  QString FMeasurementHint, FAutocalcHint;
  int64_t FNextTimeForUpdateProject = 0;
  bool FProjectNameMark = false;
  int64_t FTimeLastCommandReceivedOK = 0;
};
