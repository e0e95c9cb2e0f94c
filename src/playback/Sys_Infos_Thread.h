#pragma once
// TSys_Infos_Thread ("ORV TSys_Infos_Thread", lower priority): twice a second it turns the
// renderer's frame statistics and the main-loop step counter into the FPS and UPS meters of
// the main window's information toolbar. The meters are written only under each panel's lock;
// the main-loop step repaints them on the main thread when they ask for it.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TMehrspurEditor_MainLoop;

// The renderer's frame statistics as the thread reads them (single values written by the
// render thread, read without a lock).
struct ISysInfosRendererStats {
  virtual ~ISysInfosRendererStats() = default;
  virtual bool DeviceReady() const = 0;  // D3D_DeviceIfReady
  virtual double DisplayRefreshIntervalMS() const = 0;
  virtual double RenderMinFPS() const = 0;
  virtual double RenderMaxFPS() const = 0;
  virtual double RenderAverageFPS() const = 0;
  virtual int32_t CollectorMaxNumObjectsBusy() const = 0;
  virtual int32_t CollectorMaxNumObjectsOutOfSync() const = 0;
  virtual void CollectorMaxNumObjectsReset() = 0;
};
// nullptr: no renderer, the FPS meter keeps its values.
void SetSysInfosRendererStatsHook(ISysInfosRendererStats* Hook);

// The last error of a pass, under CS_InfoStr.
QString InfoStr_CPUUsage();

class TSys_Infos_Thread {
 public:
  // Start false leaves the passes to the caller (Execute_Pass), so that tests step them.
  explicit TSys_Infos_Thread(TMehrspurEditor_MainLoop* MehrspurEditor, bool Start = true);
  ~TSys_Infos_Thread();
  TSys_Infos_Thread(const TSys_Infos_Thread&) = delete;
  TSys_Infos_Thread& operator=(const TSys_Infos_Thread&) = delete;

  // One pass after the 500 ms sleep; false when it raised (the loop then pauses 10,000 ms).
  bool Execute_Pass();

  std::atomic<TMehrspurEditor_MainLoop*> MehrspurEditor{nullptr};
  int32_t NumHDs = 0;

 private:
  void Execute();
  // Sleeps MSec or until termination; false when terminated.
  bool SleepUnlessTerminated(int64_t MSec);

  uint32_t FLastTime = 0;
  int64_t FLastCount = -1;
  std::mutex FWakeLock;
  std::condition_variable FWake;
  bool FTerminated = false;
  std::thread FThread;
};
