#pragma once
// TFrame_ORVLANClient: the client window's view of the LAN group's client engine
// (TLANClientEngine): host, port, name and the "Enabled" switch, the connected box, the status
// and download lines. Each control sets the engine's setting; the engine's signals refresh the
// view. Main thread.

#include "lan_group/LANClientEngine.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QScrollArea;
class QWheelEvent;

class TFrame_ORVLANClient : public QWidget {
  Q_OBJECT
  // The engine shown: the program's, else one of the frame's own.
  std::unique_ptr<TLANClientEngine> FOwnEngine;
  TLANClientEngine& FEngine;

 public:
  static constexpr int64_t kDeadConnectionMS = TLANClientEngine::kDeadConnectionMS;
  static constexpr int64_t kReconnectDelayMS = TLANClientEngine::kReconnectDelayMS;
  static constexpr int64_t kConnectTimeOutMS = TLANClientEngine::kConnectTimeOutMS;
  static constexpr int64_t kTransferTimeOutMS = TLANClientEngine::kTransferTimeOutMS;
  static constexpr int kServerVersion = TLANClientEngine::kServerVersion;
  static inline const QString kDownloadFileName = TLANClientEngine::kDownloadFileName;
  using TReaderRow = TLANClientEngine::TReaderRow;

  // Engine nullptr: the program's engine, or one of its own when there is none.
  explicit TFrame_ORVLANClient(QWidget* AOwner = nullptr, TLANClientEngine* Engine = nullptr);
  ~TFrame_ORVLANClient() override;

  TLANClientEngine& Engine() { return FEngine; }
  const TLANClientEngine& Engine() const { return FEngine; }

  // The engine (see TLANClientEngine).
  void SetClock(std::function<int64_t()> Clock) { FEngine.SetClock(std::move(Clock)); }
  void SetServices(ILANClientServices* Services) { FEngine.SetServices(Services); }
  void SetInstanceID(uint64_t ID) { FEngine.SetInstanceID(ID); }
  void Initialize() { FEngine.Initialize(); }
  void DeInitialize() { FEngine.DeInitialize(); }
  void IdleAction(int64_t IdleTime) { FEngine.IdleAction(IdleTime); }
  bool Identified() const { return FEngine.Identified(); }
  bool Connected() const { return FEngine.Connected(); }
  QString StatusText() const { return FEngine.StatusText(); }
  void UpdatePlaybackStatus(int Status, int64_t Position, int64_t ClientDelay, double Rate, int64_t RequestTime,
                            int SyncMode) {
    FEngine.UpdatePlaybackStatus(Status, Position, ClientDelay, Rate, RequestTime, SyncMode);
  }
  const QString& SyncStateText() const { return FEngine.SyncStateText(); }
  bool ProcessCompleteStatus(QString Text, int64_t RequestTime) { return FEngine.ProcessCompleteStatus(Text, RequestTime); }
  const QString& ClockAdjustText() const { return FEngine.ClockAdjustText(); }
  QString DownloadText() const { return FEngine.DownloadText(); }
  qint64 DownloadReceived() const { return FEngine.DownloadReceived(); }
  uint16_t CommandPort() const { return FEngine.CommandPort(); }
  uint16_t StreamTransferPort() const { return FEngine.StreamTransferPort(); }
  QString ProjectFileName() const { return FEngine.ProjectFileName(); }
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOutMS, bool ForceDownload, bool DefaultResult) {
    return FEngine.ReceiveFileFromServer(FileName, TimeOutMS, ForceDownload, DefaultResult);
  }
  static const std::vector<TReaderRow>& ReaderRows() { return TLANClientEngine::ReaderRows(); }
  static const std::vector<lan::TLANCommandName>& CommandNames() { return TLANClientEngine::CommandNames(); }
  void ProcessNewData(const QString& Data) { FEngine.ProcessNewData(Data); }
  void SendCommandString(const QString& Text) { FEngine.SendCommandString(Text); }
  void SendCommandString_Flush() { FEngine.SendCommandString_Flush(); }
  void AddCommandToSendFromOtherThread(const QString& Text) { FEngine.AddCommandToSendFromOtherThread(Text); }
  void Send_ClientTrigger_End(int32_t ListID, int32_t ListIndex) { FEngine.Send_ClientTrigger_End(ListID, ListIndex); }
  void Request_DevicesONOFFStatus() { FEngine.Request_DevicesONOFFStatus(); }
  bool IsConnectedAndInSlaveMode() const { return FEngine.IsConnectedAndInSlaveMode(); }
  bool IsConnectedAndInSlaveModeAndNotDisabledByServer() const {
    return FEngine.IsConnectedAndInSlaveModeAndNotDisabledByServer();
  }
  bool IsConnectedAndInSlaveModeAndNotDisabledByServerAnyThread() const {
    return FEngine.IsConnectedAndInSlaveModeAndNotDisabledByServerAnyThread();
  }
  const QString& HostText() const { return FEngine.HostText(); }
  bool IsEnabledAnyThread() const { return FEngine.IsEnabledAnyThread(); }
  bool IsConnectedAndInSlaveModeAnyThread() const { return FEngine.IsConnectedAndInSlaveModeAnyThread(); }
  bool IsIdentifiedAnyThread() const { return FEngine.IsIdentifiedAnyThread(); }
  int64_t ClientDelayAnyThread() const { return FEngine.ClientDelayAnyThread(); }
  void Request_SurfaceFont_TextData(int32_t Address) { FEngine.Request_SurfaceFont_TextData(Address); }

  // The controls' slots: each hands its value to the engine.
  void CheckBox_ClientEnabledClick();
  void ComboBox_HostExit();
  void Edit_PortExit();
  // A wheel turn the window got scrolls the content; true when handled.
  bool FrameMouseWheel(QWheelEvent* Event);
  // Double-click on the host box refreshes the network computers.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The host box's list: the network computers (Refresh reads the neighbourhood again).
  void FillHostList(bool Refresh);

  QGroupBox* GroupBox_ORVLANClient = nullptr;
  QScrollArea* ScrollBox = nullptr;
  QComboBox* ComboBox_Host = nullptr;
  QComboBox* ComboBox_Port = nullptr;
  QComboBox* ComboBox_ClientName = nullptr;
  QCheckBox* CheckBox_ClientEnabled = nullptr;
  QCheckBox* CheckBox_ClientConnected = nullptr;
  QLabel* Label_Status = nullptr;
  QLabel* Label_DownloadInformation = nullptr;

 private:
  // The boxes show the engine's settings.
  void ShowSettings();
  void EnabledApplied(bool On);
};
