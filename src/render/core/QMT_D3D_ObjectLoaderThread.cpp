// The object loader: walks the registry, loads at most one object per pass (earliest load
// command first) and carries out the renderer's unload requests.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <algorithm>
#include <chrono>

// Objects start with both IDs at 0, and the first ID handed out is 1, so a first forced update
// already shows as a difference.
std::atomic<int32_t> QMT_D3D_Object_IDCounter{0};

namespace {

constexpr const char* kName = "ORV Renderer: Object-loader";

void Sleep(uint32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

QString Msg(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Holds the registered object for one call; removal waits until the hold ends.
struct THold {
  TQMT_D3D_Renderer* R;
  TQMT_D3D_Object* Object;
  // Looks up by Index with Wanted null, or by pointer with Index -1. Object is null when nothing
  // could be held, and then nothing is released.
  THold(TQMT_D3D_Renderer* Renderer, int32_t Index, TQMT_D3D_Object* Wanted)
      : R(Renderer), Object(Renderer->HoldObjectReference(Index, Wanted)) {}
  ~THold() {
    if (Object) R->ReleaseObjectHold(Object);
  }
  THold(const THold&) = delete;
  THold& operator=(const THold&) = delete;
};

}  // namespace

TQMT_D3D_ObjectLoaderThread::TQMT_D3D_ObjectLoaderThread(TQMT_D3D_Renderer* Renderer)
    : FAssigned_Renderer(Renderer) {
  // The priority is stored before the thread starts, because Execute applies it.
  FPriority.Set(Renderer->GetObjectLoaderPriority(), kName);
  FThread = std::thread([this] { Execute(); });
}

TQMT_D3D_ObjectLoaderThread::~TQMT_D3D_ObjectLoaderThread() {
  // The flag goes first so that the woken loop sees it; both events are set because the thread may
  // be waiting on either.
  Terminate_Signal = true;
  FEnabled_Event.SetEvent();
  FObjectLoaderForceARun_Event.SetEvent();
  if (FThread.joinable()) FThread.join();
}

// Stamps 500 and 200 load as 200, 500; with equal stamps the lower address goes first.
bool TQMT_D3D_ObjectLoaderThread::LoadsBefore(const TCandidate& A, const TCandidate& B) {
  if (A.LoadTimeStamp != B.LoadTimeStamp) return A.LoadTimeStamp < B.LoadTimeStamp;
  return A.Address < B.Address;
}

void TQMT_D3D_ObjectLoaderThread::Execute() {
  FThreadID = GetCurrentThreadId();
  RegisterThreadName(QLatin1String(kName), FThreadID, true);
  Execute_Finished = false;
  GlobalAccessInit(ThreadIndex);
  MaskFPUExceptions();
  FPriority.Apply(kName);
  while (!Terminate_Signal) {
    try {
      Pass();
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_D3D_ObjectLoaderThread.Execute exception: ") + Msg(e));
      // The pause keeps an exception that recurs in each pass from spinning the thread.
      Sleep(100);
    }
  }
  FCandidates.clear();
  FFailedLoads.clear();
  // Set on the way out, so nobody goes on waiting for a loader that has ended.
  InActive_Because_CriticalSection_Complete_Event.SetEvent();
  Execute_Finished = true;
}

// Asked again before each object of the scan, so a lock or unload request cuts the scan short.
bool TQMT_D3D_ObjectLoaderThread::MayLoad() const {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  return !Terminate_Signal && r->FCriticalSectionCompleteAvailable_Event->WaitFor(0) &&
         r->FObjectLoaderUnloadObjects.load() == 0 && r->FDontLoadObjectsTime.load() == 0 && !r->FRenderingBlocked;
}

void TQMT_D3D_ObjectLoaderThread::Pass() {
  CheckPriority();
  QMT_WaitForTwoEvents(FEnabled_Event, FObjectLoaderForceARun_Event, 10000);
  if (MayLoad() && FAssigned_Renderer->D3D12_DeviceIfReady())
    LoadingPass();
  else
    InactivePass();
}

void TQMT_D3D_ObjectLoaderThread::LoadingPass() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  CheckPriority();
  ObjectLoaderIsIdle_Event.ResetEvent();
  // Must come before the availability is read again. In the other order, a lock requested in
  // between could find the loader inactive while it goes on to load.
  InActive_Because_CriticalSection_Complete_Event.ResetEvent();
  // As in the render thread: a Complete lock asked for meanwhile may have seen the event set.
  if (!r->FCriticalSectionCompleteAvailable_Event->WaitFor(0)) {
    InActive_Because_CriticalSection_Complete_Event.SetEvent();
    return;
  }
  bool anyNeeds = false;
  int32_t deferred = 0;
  FCandidates.clear();
  int32_t index = 0;
  TQMT_D3D12_VkDevice* dev = nullptr;
  while (MayLoad() && index < r->GetObjectReferenceCount() && r->D3D12_DeviceIfAny(dev)) {
    THold hold(r, index, nullptr);
    TQMT_D3D_Object* o = hold.Object;
    if (o && o->NeedsToLoadObject()) {
      anyNeeds = true;
      NoObjectToLoad_Event.ResetEvent();
      // Only an unloaded object with data becomes a candidate. A loaded one with an outdated ID is
      // unloaded in the branch below and becomes a candidate in a later pass.
      if (!ProgramClosing.load() && !o->FObjectLoaded && o->FHas_AssignedData) {
        if (RetryDeferred(o, o->LoadTimeStamp))
          ++deferred;
        else
          FCandidates.push_back({o, o->LoadTimeStamp, o->FAddress});
      } else {
        int32_t n = FNumObjectsToLoad.load();
        // Raises the count to at least 1 without lowering a larger value; a failed exchange
        // reloads n.
        while (n < 1 && !FNumObjectsToLoad.compare_exchange_weak(n, 1)) {
        }
        // While closing, an object with data is never loaded, so it keeps wanting to be: release
        // it once, then only after its retry time.
        const bool closingWithData = ProgramClosing.load() && o->FHas_AssignedData;
        if (closingWithData && !o->FObjectLoaded && RetryDeferred(o, o->LoadTimeStamp, true)) {
          ++deferred;
        } else {
          o->UnloadObject(false);
          if (closingWithData && !o->FObjectLoaded) DeferRetry(o, true);
        }
      }
    }
    ++index;
  }
  // A scan that was cut short proves nothing about the remaining objects, so it must not lead to
  // the idle state.
  const bool reachedEnd = index >= r->GetObjectReferenceCount();
  if (anyNeeds) NoObjectsLoaded_Event.ResetEvent();
  FNumObjectsToLoad = int32_t(FCandidates.size());
  if (FCandidates.empty()) {
    if (!anyNeeds && reachedEnd) {
      if (r->FObjectLoaderUnloadObjects.load() == 0) {
        FEnabled_Event.ResetEvent();
        ObjectLoaderIsIdle_Event.SetEvent();
      }
      NoObjectToLoad_Event.SetEvent();
    } else {
      FNumObjectsToLoad = 1;
      FEnabled_Event.SetEvent();
      // Only objects waiting for their retry: look again shortly instead of spinning.
      if (deferred > 0) FObjectLoaderForceARun_Event.WaitFor(10);
    }
    return;
  }
  std::stable_sort(FCandidates.begin(), FCandidates.end(), LoadsBefore);
  // Ends at the first success, so the next pass scans afresh and an earlier stamp that arrived
  // meanwhile goes first. If the first of three candidates fails and the second loads, the third
  // waits for that pass.
  for (const TCandidate& c : FCandidates) {
    if (ProgramClosing.load() || Terminate_Signal) break;
    if (LoadOne(c.Object)) break;
  }
  FCandidates.clear();
}

bool TQMT_D3D_ObjectLoaderThread::LoadOne(TQMT_D3D_Object* Object) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  // The candidate may have left the registry since the scan: only a registered one is called.
  THold hold(r, -1, Object);
  if (!hold.Object || !r->FRenderer_Initialized) return false;
  CheckPriority();
  r->TransferedBytes = 0;
  bool done = false;
  try {
    // Data or lock state may have changed since the scan. Unloading then counts as done and ends
    // the pass too.
    if (!Object->FHas_AssignedData || !r->FCriticalSectionCompleteAvailable_Event->WaitFor(0)) {
      Object->UnloadObject(false);
      done = true;
    } else {
      done = Object->LoadObject();
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_ObjectLoaderThread.Execute.Load exception: ") + Msg(e));
    done = false;
  }
  if (done) {
    --FNumObjectsToLoad;
  } else if (Object->FHas_AssignedData && !Object->FObjectLoaded) {
    DeferRetry(Object, false);
  }
  return done;
}

// The entry holds for one second and only for this stamp: after a failure at stamp 500, a new
// command with stamp 800 is tried at once. The pointer is only compared, never followed, so the
// entry may outlive the object.
void TQMT_D3D_ObjectLoaderThread::DeferRetry(const TQMT_D3D_Object* Object, bool Released) {
  FFailedLoads.push_back(
      {Object, Object->LoadTimeStamp, std::chrono::steady_clock::now() + std::chrono::seconds(1), Released});
}

bool TQMT_D3D_ObjectLoaderThread::RetryDeferred(const TQMT_D3D_Object* Object, int64_t LoadTimeStamp,
                                                bool ReleasedOnly) {
  const auto now = std::chrono::steady_clock::now();
  // Expired entries go first, so whatever is left still defers. With ReleasedOnly, a failed load
  // does not hold back the release while closing.
  std::erase_if(FFailedLoads, [&](const TFailedLoad& F) { return F.RetryAt <= now; });
  for (const TFailedLoad& F : FFailedLoads)
    if (F.Object == Object && F.LoadTimeStamp == LoadTimeStamp && (F.Released || !ReleasedOnly)) return true;
  return false;
}

void TQMT_D3D_ObjectLoaderThread::InactivePass() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (r->FObjectLoaderUnloadObjects.load() == 0) {
    const uint32_t t = r->FDontLoadObjectsTime.load();
    // The signed difference survives the wrap of the 32-bit clock: with t = 0xFFFFFFF0 and a clock
    // of 0x10 it is 32, so the time has passed. Zero means no hold-off.
    if (t > 0 && int32_t(uint32_t(GMM_Clock()) - t) >= 0) r->FDontLoadObjectsTime.exchange(0);
    CompleteHandshake();
    Sleep(100);
    return;
  }
  NoObjectToLoad_Event.ResetEvent();
  FEnabled_Event.ResetEvent();
  // Walks from the end, so an object that leaves the list does not shift the lower indexes still
  // to come.
  for (int32_t i = r->GetObjectReferenceCount() - 1; i >= 0; --i) {
    THold hold(r, i, nullptr);
    TQMT_D3D_Object* o = hold.Object;
    if (!o || !o->FObjectLoaded) continue;
    o->UnloadObject(false);
    // The fresh ID differs from FForcedObjectID, so the object asks to be loaded again.
    if (!ProgramNotRunning.load()) o->FActualObjectID = ++QMT_D3D_Object_IDCounter;
  }
  r->LoadingObjects_NumTexturesUpdated = 0;
  ObjectLoaderIsIdle_Event.SetEvent();
  NoObjectsLoaded_Event.SetEvent();
  CompleteHandshake();
  Sleep(100);
  int32_t one = 1;
  // Only a request of exactly 1 is cleared; another value stays and brings a further unload pass.
  // A running hold-off restarts at 1000 from now.
  if (r->FObjectLoaderUnloadObjects.compare_exchange_strong(one, 0) && r->FDontLoadObjectsTime.load() > 0)
    r->FDontLoadObjectsTime = uint32_t(GMM_Clock() + 1000);
}

// Returns at once while no lock is wanted. Otherwise it reports the loader inactive, then waits a
// bounded time for the lock to end, so Terminate_Signal is still noticed.
void TQMT_D3D_ObjectLoaderThread::CompleteHandshake() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (r->FCriticalSectionCompleteAvailable_Event->WaitFor(0)) return;
  InActive_Because_CriticalSection_Complete_Event.SetEvent();
  r->FCriticalSectionCompleteAvailable_Event->WaitFor(100);
}

void TQMT_D3D_ObjectLoaderThread::CheckPriority() {
  if (ProgramNotRunning.load()) return;
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TThreadPriority wanted = tpNormal;
  const TGlobalMediaManager* t = GlobalMediaManager.load();
  // A waiting thread outranks the playback state; the renderer's own setting counts only while
  // playing or paused.
  if (r->GetWaitFor_UpdatedAndWaiting_Event())
    wanted = tpHighest;
  else if (t && (t->Status() == msPaused || t->Status() == msPlaying))
    wanted = r->GetObjectLoaderPriority();
  if (FPriority.Get() != wanted) FPriority.Set(wanted, kName);
}

// Unlike InactivePass, this gives out no new IDs, sets no events and also calls objects that are
// not loaded.
void TQMT_D3D_ObjectLoaderThread::UnloadObjectsDirectly() {
  if (Terminate_Signal) return;
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  for (int32_t i = r->GetObjectReferenceCount() - 1; i >= 0; --i) {
    THold hold(r, i, nullptr);
    if (hold.Object) hold.Object->UnloadObject(false);
  }
}
