#pragma once
// Live clock streams: free-running clocks with their own position and speed, independent of the
// transport, for content that moves in real time (a scrolling text keeps running while the show
// pauses). Each stream carries reference-counted slave streams keyed by a text ID ("AS" + address
// for the scrolling text of an object address); the LAN-group server sends each slave's state to
// its clients, whose slave of the same ID takes it over.

#include "playback/GlobalMedia_Manager_Types.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class TGlobalMediaManager;
class TLiveClockStream;
class TLiveClockStreamManager;

class TLiveClockStream_Slave {
 public:
  TLiveClockStream_Slave(TLiveClockStream* Parent, const QString& ID);
  TLiveClockStream_Slave(const TLiveClockStream_Slave&) = delete;
  TLiveClockStream_Slave& operator=(const TLiveClockStream_Slave&) = delete;

  void RefCount_Inc();
  void RefCount_Dec();
  // The parent's SlaveClockStream_Release.
  static void ReleaseRef(TLiveClockStream_Slave*& Slave);

  int64_t Position();
  void SetSpeedRate(double Value);
  void SetStatus(TMediaStatus Value);
  double SpeedRate();
  TMediaStatus Status();
  int64_t BasePosition();
  int64_t Offset();
  int32_t RefCount() const { return FRefCount.load(); }
  const QString& ID() const { return FID; }

  // status ";" rate ";" base ";" offset
  QString DUDEVO_Sync_SendStr();
  bool DUDEVO_Sync_SendStatus();
  // Sends only when more than 1000 ms passed since the last periodic send.
  bool DUDEVO_Sync_SendStatus_Periodically();
  bool DUDEVO_Sync_ProcessStr(const QString& SendStr);

 private:
  // Where the slave stands now: its base plus what the stream ran since its last change, at its
  // rate, while it plays. Under the parent's lock.
  int64_t RunningPositionLocked() const;
  friend class TLiveClockStream;

  std::atomic<int32_t> FRefCount{0};
  TLiveClockStream* FParent;
  QString FID;
  TMediaStatus FStatus = msStopped;
  double FSpeedRate = 0;
  int64_t FPosition = 0;
  int64_t FBasePosition = 0;
  int64_t FOffset = 0;
  int64_t FLastTime_DUDEVO_Sync_SendStatus_Periodically = 0;
};

class TLiveClockStream {
 public:
  TLiveClockStream(TLiveClockStreamManager* Parent, int32_t Address);
  ~TLiveClockStream();
  TLiveClockStream(const TLiveClockStream&) = delete;
  TLiveClockStream& operator=(const TLiveClockStream&) = delete;

  int64_t GetPosition();
  void SetPosition(int64_t Value);
  void SetSpeedRate(double Value);
  double SpeedRate();
  int32_t Address() const { return FAddress; }

  bool SlaveClockStream_Add(const QString& ID, TLiveClockStream_Slave*& Slave);
  bool SlaveClockStream_Get(const QString& ID, TLiveClockStream_Slave*& Slave);
  // True when the last reference went and the slave was freed; the reference is cleared.
  bool SlaveClockStream_Release(TLiveClockStream_Slave*& Slave);
  int32_t SlaveCount();

  bool DUDEVO_SyncLiveClockSlaves_Process(const QString& SendStr);
  // Sends the slave's state to the LAN-group clients; the result is always false.
  bool DUDEVO_SyncLiveClockSlaves_SendStatus(TLiveClockStream_Slave* Slave);

  int64_t FClientMode_ResynctoNormalSpeedTimeOut = 0;
  double FClientMode_ServerSpeedRate = 1.0;

 private:
  friend class TLiveClockStream_Slave;
  int64_t GetPositionLocked() const;  // expects FGetSet_CS held

  TLiveClockStreamManager* FParentLiveClockStreamManager;
  int32_t FAddress;
  // Guards the clock fields and every slave's fields.
  mutable std::recursive_mutex FGetSet_CS;
  // Guards the slave list and the decisions on reference counts.
  std::recursive_mutex FSlaveAddRemove_CS;
  int64_t FPosition = 0;
  int64_t FTimeGetTimeDynamicBasePosition = 0;
  int64_t FTimeGetTimeOffset = 0;
  double FSpeedRate = 1.0;
  std::map<QString, TLiveClockStream_Slave*> FSlaveClockStreamList;
};

class TLiveClockStreamManager {
 public:
  explicit TLiveClockStreamManager(TGlobalMediaManager* Parent);
  ~TLiveClockStreamManager();
  TLiveClockStreamManager(const TLiveClockStreamManager&) = delete;
  TLiveClockStreamManager& operator=(const TLiveClockStreamManager&) = delete;

  TLiveClockStream* GetLiveClockStream(int32_t Address);
  int32_t GetLiveClockStreamCount() const { return int32_t(FLiveClockStreams.size()); }
  bool DUDEVO_SyncLiveClockSlaves_Process(const QString& SendStr);

  // Position units per millisecond of the parent transport (10,000).
  int32_t SampleRateForMS() const;

 private:
  TGlobalMediaManager* FParentGlobalMediaManager;
  std::vector<TLiveClockStream*> FLiveClockStreams;
};

// "^SendLiveClockSlaveStatus" + U+FFFD: the LAN-group command of a slave's state.
QString LiveClockSlaveStatusCommandName();
