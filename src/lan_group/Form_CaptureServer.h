#pragma once
// TFormCaptureServer ("ORV-Capture server"): connects to a LAN-group server's capture port
// (base port + 2), identifies itself, keeps the line alive with pings, learns where motion data
// goes, and sends one "^CaptureMotionData=" datagram per object found in each processed
// picture. Sockets, idle step and messages on the main thread; ProcessThisPicture may run on
// the render thread (the tracking has its own lock, the datagrams go out on the main thread).

#include "lan_group/CapturedObjectList.h"
#include "lan_group/LANProtocol.h"
#include "visual/Visual_CaptureFeed.h"

#include <QStringList>
#include "ui/Form_ORV.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// What the window orders from the program; the program's executor by default.
struct ICaptureServerServices {
  virtual ~ICaptureServerServices() = default;
  virtual void ExitProgram() = 0;
  virtual void PowerOff() = 0;
};

class TFormCaptureServer : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int kIdleIntervalMS = 20;
  static constexpr int64_t kIdleBlockMS = 2000;
  static constexpr int64_t kRetryConnectMS = 10000;
  static constexpr int64_t kPingIntervalMS = 2000;
  static constexpr int64_t kPingTimeoutMS = 30000;

  explicit TFormCaptureServer(QWidget* AOwner = nullptr, ICaptureServerServices* Services = nullptr);
  ~TFormCaptureServer() override;

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  // Settings written, sockets closed; once.
  void FormWillBeClosed() override;

  // One processed picture of object SourceAddress; nothing unless connected with a motion target
  // and SourceAddress is the processed one. False when nothing was processed.
  bool ProcessThisPicture(int32_t SourceAddress, const lan::TCapturePicture& Picture, bool FormatIsB8G8R8A8);

  // Connected with a motion-data target: pictures are processed (any thread).
  bool WantsPictures() const { return FConnectedFlag && FMotionCaptureSocketEnabled_Ist; }
  int32_t ProcessingAddress() const { return FProcessingAddress.load(); }
  int32_t ProcessingTexLevel() const { return FProcessingTexLevel.load(); }
  void SetProcessingAddress(int32_t Value);
  void SetProcessingTexLevel(int32_t Value);

  bool Identified() const { return FIdentified && Connected(); }
  bool Connected() const;
  int32_t CapturedFrameNr() const { return FCapturedFrameNr.load(); }
  QStringList InfoLines() const;
  const QString& StatusText() const { return FStatusText; }
  // Characters of a message read in part, kept for the next read.
  qsizetype PendingChars() const { return FPendingText.size(); }
  // The capture port for a port box text: number + 2; other text keeps the current one.
  static uint16_t CapturePortFor(const QString& PortText, uint16_t Current);
  // Texts taken from the server (main thread); public for the fuzz target and tests.
  void ProcessServerText(QString Text);

  QComboBox* ComboBox_Host = nullptr;
  QComboBox* ComboBox_Port = nullptr;
  QCheckBox* CheckBox_ServerEnabled = nullptr;
  QCheckBox* CheckBox_ServerConnected = nullptr;
  QLabel* Label_Status = nullptr;
  QLabel* Label_CaptureNumFrames = nullptr;
  QLabel* Label_Capture_NumInputs = nullptr;
  QLabel* Label_Info_OutfilteredInputs = nullptr;
  QListWidget* ListBox_CapturedObjects = nullptr;
  QSpinBox* SpinEdit_CaptureTexture_Address = nullptr;
  QSpinBox* SpinEdit_CaptureTexture_Level = nullptr;
  QLineEdit* MouseUpDownEdit_MaxObjectDelta = nullptr;
  QLineEdit* MouseUpDownEdit_MaxObjectDistance = nullptr;
  QLineEdit* MouseUpDownEdit_ObjectSize_Min = nullptr;
  QLineEdit* MouseUpDownEdit_ObjectSize_Max = nullptr;
  QCheckBox* CheckBox_ReAssignIDs = nullptr;

  void CheckBox_ServerEnabledClick();

 private:
  void BuildControls();
  void ReadSettings();
  void WriteSettings();
  void ShowThresholds();
  void ApplyThreshold(QLineEdit* Edit, float lan::TCaptureThresholds::*Field);
  void Log(const QString& Text);
  void SetStatus(const QString& Text);
  void Send(const QString& Text);
  void SocketConnected();
  void SocketDisconnected();
  void SetConnected(bool Connect);
  void SendRecords(const QStringList& Records);
  void UpdateMotionSocket();

  ICaptureServerServices* FServices = nullptr;
  QTcpSocket* FConnection = nullptr;
  QUdpSocket* FMotionCaptureSendSocket = nullptr;
  QTimer* FIdleTimer = nullptr;
  lan::TLANWireDecoder FDecoder;
  QString FPendingText;  // the front of a message whose rest has not arrived
  QString FSharedSecret;
  uint64_t FServerID = 0;
  QString FNonce;
  QString FStatusText;
  uint16_t FPort = 47003;
  // The settings the controls set; the connection steps read these, never the controls.
  std::atomic<bool> FEnabled{false};
  QString FHost;
  bool FClosed = false;

  int64_t NextTimeToTryConnect = 0;
  int64_t NextIdleActionTime = 0;
  int64_t ListBox_CapturedObjects_NextUpdateTime = 0;
  bool FIdentified = false;
  bool FPingInProgress = false;
  int64_t FPingNextPingTime = 0;
  int64_t FPingStartTime = 0;
  int32_t FPingTime = -1;
  QString FUsedMulticastIP, FUsedMulticastPort;
  bool FMotionCaptureSocketEnabled_Soll = false;
  std::atomic<bool> FMotionCaptureSocketEnabled_Ist{false};
  std::atomic<bool> FConnectedFlag{false};
  QString FMotionCaptureSendSocketIP, FMotionCaptureSendSocketPort;
  QString FShownConnectedCaption;
  int FShownCaptionState = -1;

  std::atomic<int32_t> FProcessingAddress{0};
  std::atomic<int32_t> FProcessingTexLevel{0};
  lan::TCapturedObjectList FCapturedObjectList;
  std::mutex FThresholdsLock;
  lan::TCaptureThresholds FThresholds;
  mutable std::mutex FCapturedObjectStringList_CS;
  QStringList FCapturedObjectInfoStringList;
  std::atomic<int32_t> FCapturedFrameNr{0};
  int32_t FCapturedFrameNr_Merker = 0;
};

// The program's capture window (nullptr before it is made or after it is gone).
TFormCaptureServer* FormCaptureServer();
// Makes the program's capture window among the tool windows, hidden; the picture feed reaches it.
QWidget* CreateCaptureServerToolWindow(QWidget* Owner);
// The engine's picture feed into the program's capture window (render thread).
IVisualCaptureFeed& CaptureServerPictureFeed();
