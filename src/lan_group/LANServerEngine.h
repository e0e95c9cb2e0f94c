#pragma once
// TLANServerEngine: the server role of the LAN group without a widget. Listens for client
// computers on the command port P and the stream-transfer port P+1, and for capture windows on
// P+2; ties each connection to a client record, keeps every identified client in step with the
// server's transport and pushes the files they ask for. Only peers "AllowedPeers" lets in get a
// record, at most kMaxClientRecords of them from connections. Holds the settings the server runs
// with ("Enabled", the port, NET editing, the local preview); the server window shows them and
// its controls set them. Main thread; the settings' atomics are read on any thread.

#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsList.h"
#include "remote/AllowedPeers.h"
#include "remote/SimpleTCP.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TQMT_InteractivityInput;
struct TQMT_InteractivityValueData;
struct TQMT_SingleAdapterPresentationConfiguration;
class TQMT_MultiAdapterPresentationConfiguration_Preset;
class TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;
class TLANCaptureInput;
class TLANCaptureServer;
class TLANFilePusher;

// The open project as NET editing reads it: file name, last save time and the undo state.
struct TLANNETEditProject {
  QString FileName;
  int64_t LastSaveTime = 0;
  int32_t NrEditings = 0, BaseUndoCount = 0, BaseEndingIndex = 0, CurrentEndingIndex = 0, UndoCount = 0,
          RedoCount = 0;
};

class TLANServerEngine : public QObject, public ILANServerFrame {
  Q_OBJECT
 public:
  // Records made from connections; a connection from a new address beyond this is refused.
  static constexpr int kMaxClientRecords = 64;
  // A refused peer is logged at most this often.
  static constexpr int64_t kRefusalLogIntervalMS = 60000;
  static constexpr int32_t kStreamTransferSendBuffer = 524288;

  explicit TLANServerEngine(QObject* Parent = nullptr);
  ~TLANServerEngine() override;

  // The program clock (ms) of the steps and the records; nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  int64_t Now() const;
  // The networks "local" stands for; nullptr: this computer's interfaces.
  void SetInterfaceNetworks(TInterfaceNetworksSource Source);

  // Reads the settings, makes the records and the server's preset manager (once).
  void Initialize();
  // Writes the settings, saves the server's preset and stops listening; the steps end.
  void DeInitialize();
  bool Initialized() const { return FInitialized; }
  bool DeInitialized() const { return FIsDEInitialized; }

  // The settings. Each setter takes effect at once and reports by SettingsChanged.
  bool Enabled() const { return FEnabled.load(); }
  void SetEnabled(bool On);
  bool LiveEditing() const { return FLiveEditing.load(); }
  void SetLiveEditing(bool On);
  // The port text as typed; a number up to 65535 sets the command port and the next one.
  QString PortText() const { return FPortText; }
  void SetPortText(const QString& Text);
  bool Preview() const { return FPreview.load(); }
  bool PreviewAllHeads() const { return FPreviewAllHeads.load(); }
  bool SimulateWindowed() const { return FSimulateWindowed.load(); }
  bool LocalScreenPreviewSetting() const { return FLocalScreenPreviewSetting.load(); }
  void SetPreview(bool On) { SetFlag(FPreview, On); }
  void SetPreviewAllHeads(bool On) { SetFlag(FPreviewAllHeads, On); }
  void SetSimulateWindowed(bool On) { SetFlag(FSimulateWindowed, On); }
  void SetLocalScreenPreviewSetting(bool On) { SetFlag(FLocalScreenPreviewSetting, On); }
  TLANCaptureServer& Capture() const;

  // The idle step in two halves: listening and the status pass (true when the pass ran) before
  // the window's preview; the records (their head configurations again with ForceHeadConfigs),
  // the colour status, the devices status and the capture engine after it.
  bool ListenAndStatusStep(int64_t Now);
  void RecordsStep(int64_t Now, bool ForceHeadConfigs);
  void UpdateClientsStatus();
  void RequestStatusPass() { NextUpdateClientsStatusTime = Now() + 100; }
  // The capture input's silence at the last step, ms.
  int64_t CaptureSilenceMS() const { return FCaptureSilence; }

  bool IsAnyClientConnected() const { return FEnabled.load() && FAnyConnection.load(); }
  bool AnyConnection() const { return FAnyConnection.load(); }
  int ConnectionsCount() const;
  int CaptureConnectionsCount() const;
  void ForceSocketReset();

  // Broadcasts to the identified, enabled clients elsewhere.
  void Send_CommandStrToClients(const QString& Text);
  void Send_SurfaceFont_TextData(int32_t Address, const QString& Text);
  void Undo_Execute(int32_t NewUndoCount, int32_t NewEndingIndex, int32_t NrEditings, bool ForceDownload);
  void SetNETEditProjectSource(std::function<std::optional<TLANNETEditProject>()> Source) {
    FNETEditProject = std::move(Source);
  }
  void ForceUpdateCurrentProjectFilesToClients();
  void ForceReloadObjectsToAllClients();
  void ForceUpdateDevicesONOFFStatus();
  void Send_CloseProject(const QString& FileName);
  void SendGlobalColorManagementStatus();
  void ForceUpdateGlobalColorManagementStatus();
  static QString GlobalColorManagementStatusMessage();
  void Send_PlayPosition(int64_t Position);
  void Send_NewPlaybackStatus(int Status, int64_t LiveClockPosition);
  void Send_PlaybackRate(float Rate);
  void Send_BlackScreenMode(bool On, int64_t FadeTimeMS);
  void Send_Interactivity_InputData(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& Request);
  void Send_Interactivity_InputLiveCorrectionData(int32_t Destination, int32_t Address, int64_t StartTime,
                                                  int64_t Offset, const std::vector<TQMT_InteractivityValueData>& Values);
  void ForceUpdateFileToClients(const QString& FileName);
  void ForceUpdateWarpFileToClientsUsingIt(const QString& FileName);
  void ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName);
  void BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS);
  void EndFreezeScreen(int32_t FadeDurationMS);
  bool AnyClientScreenBusy() const;
  void Send_ExitProgram();
  void Send_SystemPowerOFF();

  // The client records.
  TORVLANServerClientsList* DefinedClients() const { return FDefinedClients.get(); }
  void AddClient();
  // Selected records go, those with a connection stay.
  void DeleteSelectedClients();
  // Sets a flag on every record.
  void SetOnAllClients(void (TORVLANServerClientsListItem::*Set)(bool), bool On);
  TORVLANServerClientsListItem* PrivateClient() const { return FPrivateClient.get(); }
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* AdapterConfigurator() const {
    return FAdapterConfigurator.get();
  }
  TQMT_MultiAdapterPresentationConfiguration_Preset* ServerPreset() const;
  // The last text of a record's row.
  QString RowInfo(const TORVLANServerClientsListItem& Record) const { return FRowInfo.value(&Record); }
  QString StatusText() const { return FStatusText; }

  int32_t PushChunkSize() const;
  uint16_t CommandPort() const;
  bool ListensAt(const QString& Host, uint16_t Port) const;
  uint16_t StreamTransferPort() const;
  uint16_t CaptureConnectPort() const;
  TLANCaptureInput* CaptureInput() const;
  QString UsedMotionCaptureIP() const;
  QString UsedMotionCapturePort() const;
  void SetLiveClocks(const ILANLiveClocks* Clocks);

  // ILANServerFrame
  void SetStatusText(const QString& Text) override;
  QString ServerHost() const override { return FServerHost; }
  QString CompleteStatusAnswer(const TORVLANServerClientsListItem& Record) override;
  int64_t BlackScreenFadeMS() const override;
  QString ProjectNameAnswer() override;
  void SendGlobalColorManagementStatus(TORVLANServerClientsListItem& Record) override;
  QString SurfaceFontTextData(int32_t Address) override;
  void DropConnections(TORVLANServerClientsListItem& Record) override;
  QString HeadConfigurationMessage(const TORVLANServerClientsListItem& Record) override;
  QString DevicesStatusMessage() override;
  bool TransportPlaying() const override { return FTransportStatus == 3; }
  const ILANLiveClocks* LiveClocks() const override { return FLiveClocks; }
  bool Send_FileToClient(TORVLANServerClientsListItem& Record, const QString& FileName) override;
  bool PushPossible() const override;
  void FullscreenModesReceived(const TORVLANServerClientsListItem& Record) override;
  void ClientTriggered(bool Begin, int32_t ListID, int32_t ListIndex) override;
  void SetClientStatusInfo(const TORVLANServerClientsListItem& Record, const QString& Text) override {
    SetRowInfo(Record, Text);
  }
  void PingMeasured(const TORVLANServerClientsListItem& Record) override;
  QString NETEditBaseLevel() override;

  TSimpleTCPServer* ORVLAN_TCPServer = nullptr;
  TSimpleTCPServer* ORVLAN_TCPServer_StreamTransfer = nullptr;
  // The capture engine's connect server.
  TSimpleTCPServer* SimpleTCPServer_MotionCaptureConnect = nullptr;

 signals:
  // A setting changed (the window's boxes follow).
  void SettingsChanged();
  // "Enabled" was applied (also when it kept its value).
  void EnabledApplied(bool On);
  void StatusTextChanged(const QString& Line);
  // The status pass ran: connections, captions and rows may show something new.
  void ClientsStatusChanged();
  // Records came or went, or their flags changed.
  void RowsChanged();
  void RecordPingMeasured(const TORVLANServerClientsListItem* Record);
  void RecordFullscreenModesReceived(const TORVLANServerClientsListItem* Record);

 private:
  void Log(const QString& Text);
  void SetFlag(std::atomic<bool>& Flag, bool On);
  bool PeerAllowed(TSimpleTCPClient* Client);
  bool FindOrAssignClientOfConnection(TSimpleTCPClient* Connection, bool Streaming,
                                      TORVLANServerClientsListItem*& Record);
  void ORVLAN_TCPServerAccept(TSimpleTCPClient* Client, bool& Accept);
  void ORVLAN_TCPServerClientConnected(TSimpleTCPClient* Client);
  void ORVLAN_TCPServerClientDisconnected(TSimpleTCPClient* Client);
  void ORVLAN_TCPServerClientRead(TSimpleTCPClient* Client, QBuffer& Stream);
  void StreamTransferAccept(TSimpleTCPClient* Client, bool& Accept);
  void StreamTransferClientConnected(TSimpleTCPClient* Client);
  void StreamTransferClientDisconnected(TSimpleTCPClient* Client);
  void ServerError(TSimpleTCPServer* Server, TSocketHandle Socket, int32_t ErrorCode, const QString& Message);
  void TCPClientDestroyed(TSimpleTCPClient* Client);
  void SendShutdownCommand(const QString& Kind, QStringView Name);
  void ListeningStep(int64_t Now);
  // A client reporting the name of a record without connections moves to that record.
  void CheckClientNames();
  // Each identified, enabled record of another computer.
  template <typename F>
  void ForEachTarget(F&& Fn);
  void SetUpRecord(TORVLANServerClientsListItem& Record);
  void SetRowInfo(const TORVLANServerClientsListItem& Record, const QString& Text);
  void ApplyAccessSettings();
  // A switch made where no track tells the group (the control track's, a remote command's) is
  // sent by the comparison with the status last sent.
  void DevicesStatusStep(int64_t Now);
  void PushPresetFileToClientsUsingIt(const QString& FileName,
                                      const std::function<bool(const TQMT_SingleAdapterPresentationConfiguration&,
                                                               const QString& Key)>& Uses);
  void SetPushInfo(const TORVLANServerClientsListItem& Record, const QString& Text);

  bool FInitialized = false;
  bool FIsDEInitialized = false;
  std::unique_ptr<TLANCaptureServer> FCapture;
  std::unique_ptr<TLANFilePusher> FPusher;
  std::atomic<bool> FEnabled{false}, FLiveEditing{true}, FPreview{false}, FPreviewAllHeads{false},
      FSimulateWindowed{false}, FLocalScreenPreviewSetting{false};
  QString FPortText = QStringLiteral("47001");
  QString FServerHost;  // this computer as the clients reach it
  QString FStatusText;
  std::atomic<bool> FAnyConnection{false};
  std::unique_ptr<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager> FAdapterConfigurator;
  std::unique_ptr<TORVLANServerClientsListItem> FPrivateClient;
  bool NeedsUpdateGlobalColorManagementStatus = true;
  std::function<std::optional<TLANNETEditProject>()> FNETEditProject;
  int64_t NextUpdateClientsStatusTime = 0;
  std::optional<std::vector<bool>> FSentDevicesStatus;
  int64_t NextDevicesStatusCheckTime = 0;
  int64_t NextAllowedEnableListenTime = 0;
  int64_t NextAllowedEnableListenTimeStreamTransfer = 0;
  int64_t FCaptureSilence = 0;
  uint32_t UpdateStatusCounter = 0;
  int32_t FClientsConnected = 0;
  int FTransportStatus = 0;
  int32_t FBuffersize_DataUploads = kStreamTransferSendBuffer;
  std::unique_ptr<TORVLANServerClientsList> FDefinedClients;
  TAllowedPeers FAllowedPeers;
  TInterfaceNetworksSource FInterfaces;
  QHash<QString, int64_t> FRefusalLogged;
  const ILANLiveClocks* FLiveClocks = nullptr;
  QHash<const TORVLANServerClientsListItem*, QString> FRowInfo;
  QString FSharedSecret;
  std::function<int64_t()> FClock;
};

class TLANClientEngine;

// The program's server and client engines, made by the wiring before the tool windows and freed
// after them; nullptr outside the program (a window then makes its own).
TLANServerEngine* ProgramLANServerEngine();
TLANClientEngine* ProgramLANClientEngine();
void MakeProgramLANEngines();
void FreeProgramLANEngines();
