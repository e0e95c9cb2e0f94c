#pragma once
// TFrame_ORVLANServer: the server role of the LAN group. Listens for client computers on the
// command port P and the stream-transfer port P+1, and for capture windows on P+2; ties each
// connection to a client record and keeps every identified client in step with the server's
// transport. Only peers "AllowedPeers" lets in get a record, at most kMaxClientRecords of them
// from connections. Main thread.

#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsList.h"
#include "remote/AllowedPeers.h"
#include "remote/SimpleTCP.h"

#include <QHash>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TQMT_InteractivityInput;
struct TQMT_InteractivityValueData;
class QCheckBox;
class TQMT_MultiAdapterPresentationConfiguration_Preset;
class TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;
class TFrame_MultiheadEditor;
class QPushButton;
struct TQMT_SingleAdapterPresentationConfiguration;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TMouseUpDownEdit;
class QTcpSocket;
class QVBoxLayout;
class QScrollArea;
class QWheelEvent;
class TFrame_ORVLANServerConnection;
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

class TFrame_ORVLANServer : public QWidget, public ILANServerFrame {
  Q_OBJECT
 public:
  // Records made from connections; a connection from a new address beyond this is refused.
  static constexpr int kMaxClientRecords = 64;
  // A refused peer is logged at most this often.
  static constexpr int64_t kRefusalLogIntervalMS = 60000;
  static constexpr int32_t kStreamTransferSendBuffer = 524288;

  explicit TFrame_ORVLANServer(QWidget* AOwner = nullptr);
  ~TFrame_ORVLANServer() override;

  // The program clock (ms) of the idle step and the records; nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  // The networks "local" stands for; nullptr: this computer's interfaces.
  void SetInterfaceNetworks(TInterfaceNetworksSource Source);

  void Initialize();
  void DeInitialize();
  bool Initialized() const { return FInitialized; }
  void IdleAction(QObject* Sender, int64_t IdleTime);
  void UpdateClientsStatus();
  bool IsAnyClientConnected() const;
  void ForceSocketReset();
  bool ChangeMultiheadPreset(const QString&) { return false; }
  // The preset changed elsewhere (a remote command, the screen's aspect): the clients get their
  // head configurations again and the local preview follows.
  void ForceUpdateMultiheadPreset();
  // This computer shows the server's preset but leaves black and freeze screen out.
  bool LocalScreen_PreviewMode() const { return FLocalScreenPreviewMode; }
  // The same for the renderer's thread: the program's server frame's state, false without one.
  static bool LocalScreenPreviewModeActive();
  bool LocalScreen_SimulateMode() const;

  void CheckBox_ServerEnabledClick();
  // A wheel turn the window got: the "Clients" tab scrolls the rows; on "Multihead" it goes to
  // the editor. True when handled.
  bool FrameMouseWheel(QWheelEvent* Event);
  void Edit_PortExit();

  // Broadcasts to the identified, enabled clients elsewhere.
  void Send_CommandStrToClients(const QString& Text);
  // A loaded text object's text.
  void Send_SurfaceFont_TextData(int32_t Address, const QString& Text);
  // An undo step was recorded, undone or redone: the live-editing clients replay it.
  void Undo_Execute(int32_t NewUndoCount, int32_t NewEndingIndex, int32_t NrEditings, bool ForceDownload);
  QString NETEditBaseLevel() override;
  // The open project; nullopt when none is open (the program's by default).
  void SetNETEditProjectSource(std::function<std::optional<TLANNETEditProject>()> Source) {
    FNETEditProject = std::move(Source);
  }
  // "U" and "R": every identified client (with media sync) scans its project's files, or
  // reloads its objects, at its next step without a file push.
  void ForceUpdateCurrentProjectFilesToClients();
  void ForceReloadObjectsToAllClients();
  // A track or device was switched: every identified client gets the devices' on/off state.
  void ForceUpdateDevicesONOFFStatus();
  // The project (its name here) was closed or renamed: the clients close their copy.
  void Send_CloseProject(const QString& FileName);
  // The visual engine's global colour management; the forced form goes with the next idle step.
  void SendGlobalColorManagementStatus();
  void ForceUpdateGlobalColorManagementStatus();
  // "^SendGlobalColorManagementStatus" with the visual engine's status (the default without one).
  static QString GlobalColorManagementStatusMessage();
  void Send_PlayPosition(int64_t Position);
  void Send_NewPlaybackStatus(int Status, int64_t LiveClockPosition);
  void Send_PlaybackRate(float Rate);
  void Send_BlackScreenMode(bool On, int64_t FadeTimeMS);
  // Interactivity requests and live corrections, to every target client.
  void Send_Interactivity_InputData(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& Request);
  void Send_Interactivity_InputLiveCorrectionData(int32_t Destination, int32_t Address, int64_t StartTime,
                                                  int64_t Offset, const std::vector<TQMT_InteractivityValueData>& Values);
  // Every identified client with media sync is asked to fetch the file, when it may be served.
  void ForceUpdateFileToClients(const QString& FileName);
  // A saved warp or mask goes at once to each identified client one of whose heads uses it
  // (name compared without folder, extension and case).
  void ForceUpdateWarpFileToClientsUsingIt(const QString& FileName);
  void ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName);
  void BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS);
  void EndFreezeScreen(int32_t FadeDurationMS);
  // An identified client reported its screen busy.
  bool AnyClientScreenBusy() const;
  void Send_ExitProgram();
  void Send_SystemPowerOFF();

  // Render thread, once per frame: the capture records that came in since, to the capture rules.
  // Answers false, as callers expect.
  static bool ReceiveAndProcessDataFromMotionCaptureSocket(int64_t FrameNr);
  TLANCaptureInput* CaptureInput() const;
  QString UsedMotionCaptureIP() const;
  QString UsedMotionCapturePort() const;

  int ConnectionsCount() const;
  // The "Enabled" setting (any thread).
  bool ServerEnabled() const { return FServerEnabled.load(); }
  int CaptureConnectionsCount() const;
  TORVLANServerClientsList* DefinedClients() const { return FDefinedClients.get(); }
  // The server's own multi-head preset manager (current preset "LAN_Server_Current"), which the
  // "Multihead" tab edits and the clients' head configurations come from; made by Initialize.
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* AdapterConfigurator() const {
    return FAdapterConfigurator.get();
  }
  // Its current preset, or nullptr before Initialize.
  TQMT_MultiAdapterPresentationConfiguration_Preset* ServerPreset() const;
  // The server computer's own screen: which heads of the server's preset it shows.
  TORVLANServerClientsListItem* PrivateClient() const { return FPrivateClient.get(); }
  // Bytes of one push chunk: the stream-transfer send buffer less one, at least 1024.
  int32_t PushChunkSize() const;
  uint16_t CommandPort() const;
  // The command server listens on Port at Host: its bound address or, bound to every
  // interface, this computer's IP (Host as a client's host box holds it, any case).
  bool ListensAt(const QString& Host, uint16_t Port) const;
  uint16_t StreamTransferPort() const;
  uint16_t CaptureConnectPort() const;
  // The row showing a record, or nullptr.
  TFrame_ORVLANServerConnection* ConnectionFrame(const TORVLANServerClientsListItem& Record) const;
  // The last text of a record's row.
  QString RowInfo(const TORVLANServerClientsListItem& Record) const;

  // ILANServerFrame
  void SetStatusText(const QString& Text) override;
  QString ServerHost() const override;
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
  // The transport's live clocks the clients follow; nullptr answers no times.
  void SetLiveClocks(const ILANLiveClocks* Clocks);
  bool Send_FileToClient(TORVLANServerClientsListItem& Record, const QString& FileName) override;
  bool PushPossible() const override;
  void FullscreenModesReceived(const TORVLANServerClientsListItem& Record) override;
  void ClientTriggered(bool Begin, int32_t ListID, int32_t ListIndex) override;
  void SetClientStatusInfo(const TORVLANServerClientsListItem& Record, const QString& Text) override {
    SetRowInfo(Record, Text);
  }
  void PingMeasured(const TORVLANServerClientsListItem& Record) override;
  QString GetStatusText() const;

  QGroupBox* GroupBox_ORVLANServer = nullptr;
  QLineEdit* Edit_Host = nullptr;
  QComboBox* ComboBox_Port = nullptr;
  QCheckBox* CheckBox_ServerEnabled = nullptr;
  QCheckBox* CheckBox_ServerConnected = nullptr;
  QLabel* Label_Status = nullptr;
  QGroupBox* GroupBox_CaptureServer = nullptr;
  QCheckBox* CheckBox_CaptureServerEnabled = nullptr;
  QCheckBox* CheckBox_CaptureServerConnected = nullptr;
  QCheckBox* CheckBox_CaptureInputTimeOut_Enabled = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_CaptureInputTimeOut = nullptr;
  QLineEdit* Edit_ExecuteOnInputTimeOut = nullptr;
  QLabel* Label_CaptureServerInputTimeout = nullptr;
  // Leaving the time edit: its text becomes the time-out; unreadable text shows the one kept.
  void MouseUpDownEdit_CaptureInputTimeOutExit();
  // A remote command chosen from the selector is appended to the time-out commands.
  void Edit_ExecuteOnInputTimeOutDblClick();
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The time-out settings the capture check runs with.
  bool CaptureTimeOutEnabled() const;
  int64_t CaptureTimeOutMS() const;
  QString CaptureTimeOutCommands() const;
  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Clients = nullptr;
  QCheckBox* CheckBox_DUDEVO_LiveEditing = nullptr;
  QPushButton* Button_Client_Add = nullptr;
  QPushButton* Button_DeleteSelected = nullptr;
  QCheckBox* CheckBox_ALL_Selected = nullptr;
  QCheckBox* CheckBox_ALL_Enabled = nullptr;
  QCheckBox* CheckBox_ALL_SameProject = nullptr;
  QCheckBox* CheckBox_ALL_MediaSync = nullptr;
  QCheckBox* CheckBox_ALL_DUDEVOEditing = nullptr;
  QCheckBox* CheckBox_ALL_BlackScreenMode = nullptr;
  QCheckBox* CheckBox_ALL_InfoMode = nullptr;
  QCheckBox* CheckBox_ALL_StretchToExtents = nullptr;
  QCheckBox* CheckBox_ALL_Fullscreen = nullptr;
  QCheckBox* CheckBox_ALL_SyncToPCClock = nullptr;
  // The client table's column captions, left to right.
  std::vector<QLabel*> HeaderCaptions;
  QPushButton* Button_ForceAllClientsToRequestUpdateOfProjectFiles = nullptr;
  QPushButton* Button_ReloadObjectsALL = nullptr;
  QScrollArea* ScrollBox_Clients = nullptr;
  QWidget* Panel_Clients = nullptr;
  QWidget* TabSheet_Multihead = nullptr;
  TFrame_MultiheadEditor* Frame_MultiheadEditor1 = nullptr;
  QGroupBox* GroupBox_LocalScreen = nullptr;
  QCheckBox* CheckBox_MultiheadPreview = nullptr;
  QCheckBox* CheckBox_MultiheadPreviewALLHeads = nullptr;
  QCheckBox* CheckBox_SimulateMultiheadInWindowedMode = nullptr;
  QCheckBox* CheckBox_LocalScreen_PreviewMode = nullptr;
  QPushButton* Button_MultiheadPreview_Heads = nullptr;
  QPushButton* Button_Open_GlobalColorManagement = nullptr;
  TSimpleTCPServer* ORVLAN_TCPServer = nullptr;
  TSimpleTCPServer* ORVLAN_TCPServer_StreamTransfer = nullptr;
  // The capture engine's connect server.
  TSimpleTCPServer* SimpleTCPServer_MotionCaptureConnect = nullptr;

  // Set when the window's caption should follow the frame.
  bool CaptionChanged = false;

 private:
  int64_t Now() const;
  void Log(const QString& Text);
  // False when the peer may not reach the server; the refusal is logged once a minute per host.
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
  void RefreshCaption();
  void RefreshRows();
  // The ALL boxes show whether all, none or some records have their flag.
  void RefreshAllBoxes();
  void Button_Client_AddClick();
  void Button_DeleteSelectedClick();
  // Each identified, enabled record of another computer.
  template <typename F>
  void ForEachTarget(F&& Fn);
  void SetUpRecord(TORVLANServerClientsListItem& Record);
  void SetRowInfo(const TORVLANServerClientsListItem& Record, const QString& Text);
  void ApplyAccessSettings();
  // The capture engine's time-out check, its silence shown.
  void CaptureTimeOutStep(int64_t Now);

  // Sends FileName to each identified record one of whose heads Uses it.
  void PushPresetFileToClientsUsingIt(const QString& FileName,
                                      const std::function<bool(const TQMT_SingleAdapterPresentationConfiguration&,
                                                               const QString& Key)>& Uses);
  void SetPushInfo(const TORVLANServerClientsListItem& Record, const QString& Text);
  void Button_MultiheadPreview_HeadsClick();
  void Button_Open_GlobalColorManagementClick();
  void ForceEditorFrameDataChanged();
  void RefreshPrivateHeadsButton();
  void EnableLocalScreenControls();
  bool EditorChanged() const;
  // The server's preset (or the heads the private record picks) on this computer's screen, or
  // the renderer's own preset back; with the renderer's Rendering mutex (1 ms) or later.
  void LocalMultiheadPreviewStep();
  void RestoreLocalPreview();

  bool FInitialized = false;
  std::unique_ptr<TLANFilePusher> FPusher;
  // The settings the server runs with; their boxes show them and set them.
  std::atomic<bool> FServerEnabled{false}, FLiveEditing{true}, FPreview{false}, FPreviewAllHeads{false},
      FSimulateWindowed{false}, FLocalScreenPreviewSetting{false};
  QString FServerHost;  // this computer as the clients reach it; its box shows it
  // A connection on the command port at the last status pass.
  std::atomic<bool> FAnyConnection{false};
  std::unique_ptr<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager> FAdapterConfigurator;
  std::unique_ptr<TORVLANServerClientsListItem> FPrivateClient;
  bool NeedsUpdateMultiheadConfiguration = true;
  bool NeedsUpdateGlobalColorManagementStatus = true;
  std::function<std::optional<TLANNETEditProject>()> FNETEditProject;
  bool NeedsUpdateLocalMultiheadConfiguration = false;
  bool ForceSendMHConfig = false;
  int32_t FLastChangeTAG_FromPreset = 0;
  bool FLocalScreenPreviewMode = false;
  std::unique_ptr<TLANCaptureServer> FCapture;
  bool FIsDEInitialized = false;
  bool FIdleRekursion = false;
  int64_t NextUpdateClientsStatusTime = 0;
  // The devices status last sent: a switch made where no track tells the group (the control
  // track's, a remote command's) is sent by the idle step's comparison.
  std::optional<std::vector<bool>> FSentDevicesStatus;
  int64_t NextDevicesStatusCheckTime = 0;
  void DevicesStatusStep(int64_t now);
  int64_t NextAllowedEnableListenTime = 0;
  int64_t NextAllowedEnableListenTimeStreamTransfer = 0;
  uint32_t UpdateStatusCounter = 0;
  int FCaptionSum = -1;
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
  QVBoxLayout* FRowsLayout = nullptr;
  std::function<int64_t()> FClock;
};
