#pragma once
// The renderer's two threads: the render thread "ORV Renderer: Renderer" draws and presents
// frame after frame; the object loader "ORV Renderer: Object-loader" loads one registered object
// per pass, earliest load command first, and carries out the unload requests.

#include "core/Global_SyncThreadAccessManager.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

class TQMT_D3D_Renderer;
class TQMT_D3D_Object;
enum TThreadPriority : int32_t;

// The unscaled microsecond clock of frame timing (steady time before the program clock exists).
int64_t QMT_MicrosecondsClock();

// Waits for the first of two events, at most TimeOutMs: 0 the first (also when both are set),
// 1 the second, -1 on time-out. An automatic-reset event that is reported is cleared.
int32_t QMT_WaitForTwoEvents(TSyncEvent& First, TSyncEvent& Second, uint32_t TimeOutMs);

// The scheduling priority of the calling thread (a nice value per step, best effort). Raising
// it needs rights a user seldom has: a refusal is logged once per thread and wanted value.
class TQMT_ThreadPriority {
 public:
  TThreadPriority Get() const { return FPriority.load(); }
  // On the thread itself: applies the value. Elsewhere: stored and applied by Apply().
  void Set(TThreadPriority Value, const char* ThreadName);
  void Apply(const char* ThreadName);

 private:
  std::atomic<TThreadPriority> FPriority{TThreadPriority(3)};
  // One bit per priority the system refused: each is reported once per thread (an ordinary
  // user may not raise a thread again, and the paced and normal priorities alternate).
  std::atomic<uint32_t> FRefusedReported{0};
  std::atomic<uint32_t> FThreadID{0};
};

class TQMT_D3D_RenderTimerThread {
 public:
  explicit TQMT_D3D_RenderTimerThread(TQMT_D3D_Renderer* Renderer);
  ~TQMT_D3D_RenderTimerThread();
  TQMT_D3D_RenderTimerThread(const TQMT_D3D_RenderTimerThread&) = delete;
  TQMT_D3D_RenderTimerThread& operator=(const TQMT_D3D_RenderTimerThread&) = delete;

  uint32_t ThreadID() const { return FThreadID.load(); }
  TThreadPriority Priority() const { return FPriority.Get(); }

  std::atomic<bool> Execute_Finished{true};
  std::atomic<bool> Terminate_Signal{false};
  TQMT_D3D_Renderer* const FAssigned_Renderer;
  TSyncEvent InActive_Because_CriticalSection_Complete_Event{true, true};
  TSyncEvent FRenderTimerForceARun_Event{false, false};
  TSyncEvent FRenderTimerEnabled_Event{true, false};
  TSyncEvent FRenderTimerIsInactive_Event{true, false};
  bool Finished = false;
  int32_t ThreadIndex = -1;

 private:
  struct TPass {
    bool RenderingHeld = false, FrameBegun = false, Presented = false, WindowVisible = false,
         ReleaseDone = false, SteppedThisFrame = false;
    HRESULT FrameResult = 0;
  };
  void Execute();
  void Pass(TPass& P);
  void RenderFrame(TPass& P);
  void FrameStart(TPass& P);
  void ScenePasses();
  void FrameTail(TPass& P);
  void Statistics();
  void ReleaseStep(TPass& P);
  void StoppedModePacing();
  void CheckPriority();
  bool WindowUsable(bool& WindowVisible) const;

  TQMT_ThreadPriority FPriority;
  std::atomic<uint32_t> FThreadID{0};
  int64_t FMinFPSResetTime = 0, FMaxFPSResetTime = 0;
  // A stepped position drawn again while an object's pipelines are being made: since when.
  int64_t FPipelineWaitPosition = -1, FPipelineWaitSinceMS = 0;
  bool FPipelineWaitLogged = false;
  std::thread FThread;  // last: starts once every field above exists
};

class TQMT_D3D_ObjectLoaderThread {
 public:
  explicit TQMT_D3D_ObjectLoaderThread(TQMT_D3D_Renderer* Renderer);
  ~TQMT_D3D_ObjectLoaderThread();
  TQMT_D3D_ObjectLoaderThread(const TQMT_D3D_ObjectLoaderThread&) = delete;
  TQMT_D3D_ObjectLoaderThread& operator=(const TQMT_D3D_ObjectLoaderThread&) = delete;

  // Unloads every registered object on the calling thread (the loader has ended or ends).
  void UnloadObjectsDirectly();
  uint32_t ThreadID() const { return FThreadID.load(); }
  TThreadPriority Priority() const { return FPriority.Get(); }
  // A candidate with its sort keys, read while the object was held (it may go before its load).
  struct TCandidate {
    TQMT_D3D_Object* Object;
    int64_t LoadTimeStamp;
    int32_t Address;
  };
  // The load order of the candidates: ascending load position (signed 64 bits), then address.
  static bool LoadsBefore(const TCandidate& A, const TCandidate& B);

  std::atomic<bool> Execute_Finished{true};
  std::atomic<bool> Terminate_Signal{false};
  TQMT_D3D_Renderer* const FAssigned_Renderer;
  TSyncEvent InActive_Because_CriticalSection_Complete_Event{true, true};
  TSyncEvent ObjectLoaderIsIdle_Event{true, true};
  TSyncEvent NoObjectToLoad_Event{true, true};
  TSyncEvent NoObjectsLoaded_Event{true, true};
  TSyncEvent FObjectLoaderForceARun_Event{false, false};
  TSyncEvent FEnabled_Event{true, false};
  bool Finished = false;
  std::atomic<int32_t> FNumObjectsToLoad{0};
  int32_t ThreadIndex = -1;

 private:
  void Execute();
  void Pass();
  bool MayLoad() const;
  void LoadingPass();
  bool LoadOne(TQMT_D3D_Object* Object);
  void InactivePass();
  void CompleteHandshake();
  void CheckPriority();

  std::vector<TCandidate> FCandidates;
  // Objects whose last load failed wait a second before the next try, unless a new load command
  // (another load position) asks for them; without it a failing object is retried, and logged,
  // on every pass. While the program closes, an object with data released by the loader waits
  // the same way before it is released again (Released): it still wants loading, so without the
  // wait it is released, and logged, on every pass.
  struct TFailedLoad {
    const TQMT_D3D_Object* Object;
    int64_t LoadTimeStamp;
    std::chrono::steady_clock::time_point RetryAt;
    bool Released = false;
  };
  std::vector<TFailedLoad> FFailedLoads;
  // True while the object waits for its next try; with ReleasedOnly only a release's wait counts.
  bool RetryDeferred(const TQMT_D3D_Object* Object, int64_t LoadTimeStamp, bool ReleasedOnly = false);
  void DeferRetry(const TQMT_D3D_Object* Object, bool Released);
  TQMT_ThreadPriority FPriority;
  std::atomic<uint32_t> FThreadID{0};
  std::thread FThread;  // last
};
