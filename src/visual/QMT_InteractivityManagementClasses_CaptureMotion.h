#pragma once
// Evaluating motion-capture reports against the current capture-input rules, once per frame
// on the render thread, and the receiver that takes the reports off the network until the LAN
// group's server does.

#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class QUdpSocket;
class TQMT_InteractivityValueClass;

// One "^CaptureMotionData=" report: ID;age;pixels;x;y;size x;size y;min x;min y;max x;max y.
struct TCaptureMotionReport {
  int32_t ID = 0;
  int32_t Age = 0;
  float Pixels = 0;
  float PosX = 0, PosY = 0, SizeX = 0, SizeY = 0, MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};
// Exactly eleven fields, the first two integers, the rest finite numbers ('.' decimals);
// otherwise false with Error naming the report (cut to 99 characters + "...").
bool ParseCaptureMotionReport(const QString& Text, TCaptureMotionReport& Report, QString& Error);

// What the rules act on; the default reaches the program's clock, live clock, visual engine and
// nothing else (no remote-command executor, no players, no LAN group).
struct ICaptureMotionServices {
  virtual ~ICaptureMotionServices() = default;
  virtual int64_t ClockMS();
  virtual int64_t LiveClockPosition();
  virtual void ExecuteRemoteCommand(const QString& /*Text*/) {}
  // The loop/playlist player of Address: start (or only check) at Position.
  virtual bool TriggerStartForPlayerAtAddress(int32_t /*Address*/, int64_t /*Position*/, int32_t /*FadeIn*/,
                                              bool /*CheckOnly*/, bool& PlayerExists, bool& PlayerIsLocal,
                                              int32_t /*ListID*/, int32_t /*ListIndex*/) {
    PlayerExists = PlayerIsLocal = false;
    return false;
  }
  virtual void TriggerStopForPlayerAtAddress(int32_t /*Address*/, int64_t /*Position*/, int32_t /*FadeOut*/) {}
  virtual bool LANClientConnected() { return false; }
  // The value set of the object device at Address for an output kind (0 RGB, 1 A, 2 position,
  // 3 rotation, 4 scaling); nullptr without one.
  virtual TQMT_InteractivityValueClass* ObjectValueSet(int32_t Address, int32_t Kind);
};
void SetCaptureMotionServices(ICaptureMotionServices* Services);
ICaptureMotionServices& CaptureMotionServices();

// The batch of one frame on the process-wide capture rules manager.
void ProcessCaptureMotionData_Begin(TQMT_CaptureInputCommandsManager& M);
bool ProcessCaptureMotionData(TQMT_CaptureInputCommandsManager& M, const QString& InputStr, int64_t FrameNr);
void ProcessCaptureMotionData_End(TQMT_CaptureInputCommandsManager& M);
bool Process_ClientTriggered_Begin(TQMT_CaptureInputCommandsManager& M, int32_t ListID, int32_t ListIndex);
bool Process_ClientTriggered_End(TQMT_CaptureInputCommandsManager& M, int32_t ListID, int32_t ListIndex);
bool IsTriggeredStreamFinished(TQMT_CaptureInputCommand& Rule, TQMT_CaptureInputCommandsManager& M);
bool IsTriggerReTriggerDelaySet(TQMT_CaptureInputCommand& Rule, TQMT_CaptureInputCommandsManager& M);

// The process-wide rules manager the captures commands switch and the reports are evaluated
// on.
TQMT_CaptureInputCommandsManager& GlobalCaptureInputCommandsManager();

// Takes "^CaptureMotionData=" datagrams on the GUI thread from the one allowed sender and queues
// their records; the render thread's per-frame poll evaluates at most MaxRecordsPerFrame of
// them. Other senders are dropped and logged; the queue is bounded (oldest dropped).
class TCaptureMotionReceiver : public QObject {
 public:
  static constexpr int32_t MaxRecordsPerFrame = 256;
  static constexpr int32_t MaxQueuedRecords = 4096;

  TCaptureMotionReceiver();
  ~TCaptureMotionReceiver() override;
  // Loopback by default; false with a log line when the port cannot be bound.
  bool Start(const QHostAddress& BindAddress, uint16_t Port, const QHostAddress& AllowedSender);
  void Stop();
  uint16_t Port() const;
  // Takes the records of one datagram (several records may follow each other).
  void TakeDatagram(const QByteArray& Data, const QHostAddress& Sender);
  // Render thread, once per frame: Begin, the queued records (at most MaxRecordsPerFrame), End.
  void Poll(TQMT_CaptureInputCommandsManager& M, int64_t FrameNr);
  int32_t Queued();
  int32_t Dropped() const { return FDropped.load(); }

 private:
  void ReadPending();

  std::unique_ptr<QUdpSocket> FSocket;
  QHostAddress FAllowedSender;
  std::mutex FQueueLock;
  std::deque<QString> FQueue;
  std::atomic<int32_t> FDropped{0};
};
