#pragma once
// TFrame_ORVLANServer: the server window's view of the LAN group's server engine
// (TLANServerEngine): the listening switch and port, the status line, the capture group, one row
// per client record and the multi-head editor with the local screen's preview. Each control sets
// the engine's setting; the engine's signals refresh the view. Main thread.

#include "lan_group/LANServerEngine.h"

#include <QHash>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class TFrame_MultiheadEditor;
class QPushButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TMouseUpDownEdit;
class QVBoxLayout;
class QScrollArea;
class QWheelEvent;
class TFrame_ORVLANServerConnection;

class TFrame_ORVLANServer : public QWidget {
  Q_OBJECT

  // The engine shown: the program's, else one of the frame's own (declared first: the server
  // pointers below refer into it).
  std::unique_ptr<TLANServerEngine> FOwnEngine;
  TLANServerEngine* E;

 public:
  static constexpr int kMaxClientRecords = TLANServerEngine::kMaxClientRecords;
  static constexpr int64_t kRefusalLogIntervalMS = TLANServerEngine::kRefusalLogIntervalMS;
  static constexpr int32_t kStreamTransferSendBuffer = TLANServerEngine::kStreamTransferSendBuffer;

  // Engine nullptr: the program's engine, or one of its own when there is none.
  explicit TFrame_ORVLANServer(QWidget* AOwner = nullptr, TLANServerEngine* Engine = nullptr);
  ~TFrame_ORVLANServer() override;

  TLANServerEngine& Engine() const { return *E; }
  void SetClock(std::function<int64_t()> Clock) { E->SetClock(std::move(Clock)); }
  void SetInterfaceNetworks(TInterfaceNetworksSource Source) { E->SetInterfaceNetworks(std::move(Source)); }

  void Initialize();
  void DeInitialize();
  bool Initialized() const { return FInitialized; }
  void IdleAction(QObject* Sender, int64_t IdleTime);
  void UpdateClientsStatus() { E->UpdateClientsStatus(); }
  bool IsAnyClientConnected() const { return E->IsAnyClientConnected(); }
  void ForceSocketReset() { E->ForceSocketReset(); }
  bool ChangeMultiheadPreset(const QString&) { return false; }
  // The preset changed elsewhere (a remote command, the screen's aspect): the clients get their
  // head configurations again and the local preview follows.
  void ForceUpdateMultiheadPreset();
  // This computer shows the server's preset but leaves black and freeze screen out.
  bool LocalScreen_PreviewMode() const { return FLocalScreenPreviewMode; }
  // The same for the renderer's thread: the program's server frame's state, false without one.
  static bool LocalScreenPreviewModeActive();
  bool LocalScreen_SimulateMode() const { return E->Enabled() && E->Preview(); }

  // The "Enabled" box's and the port edit's slots.
  void CheckBox_ServerEnabledClick();
  void Edit_PortExit();
  // A wheel turn the window got: the "Clients" tab scrolls the rows; on "Multihead" it goes to
  // the editor. True when handled.
  bool FrameMouseWheel(QWheelEvent* Event);

  // The engine's broadcasts and pushes (see TLANServerEngine).
  void Send_CommandStrToClients(const QString& Text) { E->Send_CommandStrToClients(Text); }
  void Send_SurfaceFont_TextData(int32_t Address, const QString& Text) { E->Send_SurfaceFont_TextData(Address, Text); }
  void Undo_Execute(int32_t NewUndoCount, int32_t NewEndingIndex, int32_t NrEditings, bool ForceDownload) {
    E->Undo_Execute(NewUndoCount, NewEndingIndex, NrEditings, ForceDownload);
  }
  QString NETEditBaseLevel() { return E->NETEditBaseLevel(); }
  void SetNETEditProjectSource(std::function<std::optional<TLANNETEditProject>()> Source) {
    E->SetNETEditProjectSource(std::move(Source));
  }
  void ForceUpdateCurrentProjectFilesToClients() { E->ForceUpdateCurrentProjectFilesToClients(); }
  void ForceReloadObjectsToAllClients() { E->ForceReloadObjectsToAllClients(); }
  void ForceUpdateDevicesONOFFStatus() { E->ForceUpdateDevicesONOFFStatus(); }
  void Send_CloseProject(const QString& FileName) { E->Send_CloseProject(FileName); }
  void SendGlobalColorManagementStatus() { E->SendGlobalColorManagementStatus(); }
  void ForceUpdateGlobalColorManagementStatus() { E->ForceUpdateGlobalColorManagementStatus(); }
  static QString GlobalColorManagementStatusMessage() { return TLANServerEngine::GlobalColorManagementStatusMessage(); }
  void Send_PlayPosition(int64_t Position) { E->Send_PlayPosition(Position); }
  void Send_NewPlaybackStatus(int Status, int64_t LiveClockPosition) { E->Send_NewPlaybackStatus(Status, LiveClockPosition); }
  void Send_PlaybackRate(float Rate) { E->Send_PlaybackRate(Rate); }
  void Send_BlackScreenMode(bool On, int64_t FadeTimeMS) { E->Send_BlackScreenMode(On, FadeTimeMS); }
  void Send_Interactivity_InputData(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& Request) {
    E->Send_Interactivity_InputData(Destination, Address, Request);
  }
  void Send_Interactivity_InputLiveCorrectionData(int32_t Destination, int32_t Address, int64_t StartTime,
                                                  int64_t Offset, const std::vector<TQMT_InteractivityValueData>& Values) {
    E->Send_Interactivity_InputLiveCorrectionData(Destination, Address, StartTime, Offset, Values);
  }
  void ForceUpdateFileToClients(const QString& FileName) { E->ForceUpdateFileToClients(FileName); }
  void ForceUpdateWarpFileToClientsUsingIt(const QString& FileName) { E->ForceUpdateWarpFileToClientsUsingIt(FileName); }
  void ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName) {
    E->ForceUpdateSoftedgeMaskFileToClientsUsingIt(FileName);
  }
  void BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS) { E->BeginFreezeScreen(TimeOutMS, FadeDurationMS); }
  void EndFreezeScreen(int32_t FadeDurationMS) { E->EndFreezeScreen(FadeDurationMS); }
  bool AnyClientScreenBusy() const { return E->AnyClientScreenBusy(); }
  void Send_ExitProgram() { E->Send_ExitProgram(); }
  void Send_SystemPowerOFF() { E->Send_SystemPowerOFF(); }

  // Render thread, once per frame: the capture records that came in since, to the capture rules.
  // Answers false, as callers expect.
  static bool ReceiveAndProcessDataFromMotionCaptureSocket(int64_t FrameNr);
  TLANCaptureInput* CaptureInput() const { return E->CaptureInput(); }
  QString UsedMotionCaptureIP() const { return E->UsedMotionCaptureIP(); }
  QString UsedMotionCapturePort() const { return E->UsedMotionCapturePort(); }

  int ConnectionsCount() const { return E->ConnectionsCount(); }
  // The "Enabled" setting (any thread).
  bool ServerEnabled() const { return E->Enabled(); }
  int CaptureConnectionsCount() const { return E->CaptureConnectionsCount(); }
  TORVLANServerClientsList* DefinedClients() const { return E->DefinedClients(); }
  // The server's own multi-head preset manager (current preset "LAN_Server_Current"), which the
  // "Multihead" tab edits and the clients' head configurations come from; made by Initialize.
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* AdapterConfigurator() const {
    return E->AdapterConfigurator();
  }
  // Its current preset, or nullptr before Initialize.
  TQMT_MultiAdapterPresentationConfiguration_Preset* ServerPreset() const { return E->ServerPreset(); }
  // The server computer's own screen: which heads of the server's preset it shows.
  TORVLANServerClientsListItem* PrivateClient() const { return E->PrivateClient(); }
  int32_t PushChunkSize() const { return E->PushChunkSize(); }
  uint16_t CommandPort() const { return E->CommandPort(); }
  // The command server listens on Port at Host: its bound address or, bound to every
  // interface, this computer's IP (Host as a client's host box holds it, any case).
  bool ListensAt(const QString& Host, uint16_t Port) const { return E->ListensAt(Host, Port); }
  uint16_t StreamTransferPort() const { return E->StreamTransferPort(); }
  uint16_t CaptureConnectPort() const { return E->CaptureConnectPort(); }
  // The row showing a record, or nullptr.
  TFrame_ORVLANServerConnection* ConnectionFrame(const TORVLANServerClientsListItem& Record) const;
  QString RowInfo(const TORVLANServerClientsListItem& Record) const { return E->RowInfo(Record); }
  QString ServerHost() const { return E->ServerHost(); }
  QString HeadConfigurationMessage(const TORVLANServerClientsListItem& Record) { return E->HeadConfigurationMessage(Record); }
  void SetLiveClocks(const ILANLiveClocks* Clocks) { E->SetLiveClocks(Clocks); }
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
  // The engine's servers.
  TSimpleTCPServer* const& ORVLAN_TCPServer;
  TSimpleTCPServer* const& ORVLAN_TCPServer_StreamTransfer;
  TSimpleTCPServer* const& SimpleTCPServer_MotionCaptureConnect;

  // Set when the window's caption should follow the frame.
  bool CaptionChanged = false;

 private:
  void Log(const QString& Text);
  // The boxes and edits show the engine's settings.
  void ShowSettings();
  // "Enabled" applied: the caption, the port edit and the local screen's controls follow.
  void EnabledApplied(bool On);
  // The status pass ran: the connected boxes, the caption and the rows.
  void ShowClientsStatus();
  void RefreshCaption();
  void RefreshRows();
  // The ALL boxes show whether all, none or some records have their flag.
  void RefreshAllBoxes();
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
  bool FIdleRekursion = false;
  bool NeedsUpdateMultiheadConfiguration = true;
  bool NeedsUpdateLocalMultiheadConfiguration = false;
  bool ForceSendMHConfig = false;
  int32_t FLastChangeTAG_FromPreset = 0;
  bool FLocalScreenPreviewMode = false;
  int FCaptionSum = -1;
  QVBoxLayout* FRowsLayout = nullptr;
};
