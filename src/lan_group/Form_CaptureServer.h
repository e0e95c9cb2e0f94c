#pragma once
// TFormCaptureServer ("ORV-Capture server"): the capture window, the view of the LAN group's
// capture peer (TLANCapturePeer): host, port, "Enabled", the processed object and the tracking
// thresholds set the peer's settings; the idle step runs the peer and shows its state. Main
// thread; ProcessThisPicture may run on the render thread.

#include "lan_group/LANCapturePeer.h"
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
class QTimer;

class TFormCaptureServer : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int kIdleIntervalMS = 20;
  static constexpr int64_t kIdleBlockMS = TLANCapturePeer::kIdleBlockMS;
  static constexpr int64_t kRetryConnectMS = TLANCapturePeer::kRetryConnectMS;
  static constexpr int64_t kPingIntervalMS = TLANCapturePeer::kPingIntervalMS;
  static constexpr int64_t kPingTimeoutMS = TLANCapturePeer::kPingTimeoutMS;

  explicit TFormCaptureServer(QWidget* AOwner = nullptr, ICaptureServerServices* Services = nullptr);
  ~TFormCaptureServer() override;

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  // Settings written, sockets closed; once.
  void FormWillBeClosed() override;

  TLANCapturePeer& Peer() { return FPeer; }
  // The peer's (see TLANCapturePeer).
  bool ProcessThisPicture(int32_t SourceAddress, const lan::TCapturePicture& Picture, bool FormatIsB8G8R8A8) {
    return FPeer.ProcessThisPicture(SourceAddress, Picture, FormatIsB8G8R8A8);
  }
  bool WantsPictures() const { return FPeer.WantsPictures(); }
  int32_t ProcessingAddress() const { return FPeer.ProcessingAddress(); }
  int32_t ProcessingTexLevel() const { return FPeer.ProcessingTexLevel(); }
  // The spin boxes show the value, and the peer takes it.
  void SetProcessingAddress(int32_t Value);
  void SetProcessingTexLevel(int32_t Value);
  bool Identified() const { return FPeer.Identified(); }
  bool Connected() const { return FPeer.Connected(); }
  int32_t CapturedFrameNr() const { return FPeer.CapturedFrameNr(); }
  QStringList InfoLines() const { return FPeer.InfoLines(); }
  const QString& StatusText() const { return FPeer.StatusText(); }
  qsizetype PendingChars() const { return FPeer.PendingChars(); }
  static uint16_t CapturePortFor(const QString& PortText, uint16_t Current) {
    return TLANCapturePeer::CapturePortFor(PortText, Current);
  }
  void ProcessServerText(QString Text) { FPeer.ProcessServerText(std::move(Text)); }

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
  // The controls show the peer's settings.
  void ShowSettings();
  void ShowThresholds();
  void ApplyThreshold(QLineEdit* Edit, float lan::TCaptureThresholds::*Field);

  TLANCapturePeer FPeer;
  QTimer* FIdleTimer = nullptr;
  bool FClosed = false;
  int64_t ListBox_CapturedObjects_NextUpdateTime = 0;
  QString FShownConnectedCaption;
  int FShownCaptionState = -1;
  int32_t FCapturedFrameNr_Merker = 0;
};

// The program's capture window (nullptr before it is made or after it is gone).
TFormCaptureServer* FormCaptureServer();
// Makes the program's capture window among the tool windows, hidden; the picture feed reaches it.
QWidget* CreateCaptureServerToolWindow(QWidget* Owner);
// The engine's picture feed into the program's capture window (render thread).
IVisualCaptureFeed& CaptureServerPictureFeed();
