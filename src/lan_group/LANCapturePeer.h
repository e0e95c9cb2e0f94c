#pragma once
// TLANCapturePeer: the capture peer of the LAN group without a widget. Connects to a server's
// capture port (base port + 2), identifies itself, keeps the line alive with pings, learns where
// motion data goes, and sends one "^CaptureMotionData=" datagram per object found in each
// processed picture. Holds the settings ("Enabled", host, port, the processed object, the
// tracking thresholds) as fields; the capture window shows them and its controls set them.
// Sockets, the step and messages on the main thread; ProcessThisPicture may run on the render
// thread (the tracking has its own lock, the datagrams go out on the main thread).

#include "lan_group/CapturedObjectList.h"
#include "lan_group/LANProtocol.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

class QTcpSocket;
class QUdpSocket;

// What the peer orders from the program; the program's executor by default.
struct ICaptureServerServices {
  virtual ~ICaptureServerServices() = default;
  virtual void ExitProgram() = 0;
  virtual void PowerOff() = 0;
};

class TLANCapturePeer : public QObject {
  Q_OBJECT
 public:
  static constexpr int64_t kIdleBlockMS = 2000;
  static constexpr int64_t kRetryConnectMS = 10000;
  static constexpr int64_t kPingIntervalMS = 2000;
  static constexpr int64_t kPingTimeoutMS = 30000;

  TLANCapturePeer(ICaptureServerServices& Services, const QString& SettingsSection, QObject* Parent = nullptr);
  ~TLANCapturePeer() override;

  void ReadSettings();
  void WriteSettings();
  // Sockets closed; the peer sends nothing more.
  void Close();
  // The connection step: connects or drops to follow "Enabled", opens the motion socket, pings.
  void Step(int64_t Now);

  // The settings.
  bool Enabled() const { return FEnabled.load(); }
  // Drops the connection; on, connects again at once.
  void SetEnabled(bool On);
  QString Host() const { return FHost; }
  void SetHost(const QString& Text) { FHost = Text.trimmed(); }
  QString PortText() const { return FPortText; }
  void SetPortText(const QString& Text);
  int32_t ProcessingAddress() const { return FProcessingAddress.load(); }
  int32_t ProcessingTexLevel() const { return FProcessingTexLevel.load(); }
  void SetProcessingAddress(int32_t Value) { FProcessingAddress = Value; }
  void SetProcessingTexLevel(int32_t Value) { FProcessingTexLevel = Value; }
  lan::TCaptureThresholds Thresholds() const;
  void SetThresholds(const lan::TCaptureThresholds& Value);

  // One processed picture of object SourceAddress; nothing unless connected with a motion target
  // and SourceAddress is the processed one. False when nothing was processed.
  bool ProcessThisPicture(int32_t SourceAddress, const lan::TCapturePicture& Picture, bool FormatIsB8G8R8A8);
  bool WantsPictures() const { return FConnectedFlag && FMotionCaptureSocketEnabled_Ist; }

  bool Identified() const { return FIdentified && Connected(); }
  bool Connected() const;
  int32_t PingTime() const { return FPingTime; }
  int32_t CapturedFrameNr() const { return FCapturedFrameNr.load(); }
  lan::TCapturedObjectList::TCounts Counts() const { return FCapturedObjectList.Counts(); }
  QStringList InfoLines() const;
  const QString& StatusText() const { return FStatusText; }
  qsizetype PendingChars() const { return FPendingText.size(); }
  // The capture port for a port box text: number + 2; other text keeps the current one.
  static uint16_t CapturePortFor(const QString& PortText, uint16_t Current);
  // Texts taken from the server (main thread).
  void ProcessServerText(QString Text);

 signals:
  void StatusChanged(const QString& Line);

 private:
  void Log(const QString& Text);
  void SetStatus(const QString& Text);
  void Send(const QString& Text);
  void SocketConnected();
  void SocketDisconnected();
  void SetConnected(bool Connect);
  void SendRecords(const QStringList& Records);
  void UpdateMotionSocket();

  ICaptureServerServices& FServices;
  QString FSection;
  QTcpSocket* FConnection = nullptr;
  QUdpSocket* FMotionCaptureSendSocket = nullptr;
  lan::TLANWireDecoder FDecoder;
  QString FPendingText;  // the front of a message whose rest has not arrived
  QString FSharedSecret;
  uint64_t FServerID = 0;
  QString FNonce;
  QString FStatusText;
  uint16_t FPort = 47003;
  std::atomic<bool> FEnabled{false};
  QString FHost;
  QString FPortText = QStringLiteral("47001");
  bool FClosed = false;

  int64_t NextTimeToTryConnect = 0;
  int64_t NextStepTime = 0;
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

  std::atomic<int32_t> FProcessingAddress{0};
  std::atomic<int32_t> FProcessingTexLevel{0};
  lan::TCapturedObjectList FCapturedObjectList;
  mutable std::mutex FThresholdsLock;
  lan::TCaptureThresholds FThresholds;
  mutable std::mutex FCapturedObjectStringList_CS;
  QStringList FCapturedObjectInfoStringList;
  std::atomic<int32_t> FCapturedFrameNr{0};
};
