// Loading state and the unload-all switch, the loader's idle wait and object holds, the video
// multibuffer presets, and the renderer as the transport sees it.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/HookSlot.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

bool TQMT_D3D_Renderer::AnyObjectLoadingOrBusy(int32_t WaitForLoaderTime, bool TrueAnyFalseOnlyIfFrameIsIncomplete,
                                               int32_t* pNumBusy, int32_t* pNumUnreadyOrAsyncForActualFrame) {
  const bool any = TrueAnyFalseOnlyIfFrameIsIncomplete;
  TQMT_D3D_ObjectLoaderThread* loader = FObjectLoaderThread;
  // No video objects manager is installed yet: no player is busy or out of sync.
  bool busy = false;
  // This can block for up to WaitForLoaderTime; a negative time counts as 0 and just polls.
  // Running out of time means busy. The wait also happens when only the count was asked for.
  if (any || pNumBusy) busy = loader && !loader->NoObjectToLoad_Event.WaitFor(uint32_t(std::max(WaitForLoaderTime, 0)));
  if (pNumBusy) {
    *pNumBusy = loader ? loader->FNumObjectsToLoad.load() : 0;
    // The event and the counter are read at different moments, so the counter may already be 0; a
    // busy answer still reports at least 1.
    if (busy && *pNumBusy == 0) *pNumBusy = 1;
  }
  bool unready = false;
  if (!any || pNumUnreadyOrAsyncForActualFrame) unready = FObjectsToDrawWhichAreNotLoadedYet.load() > 0;
  if (pNumUnreadyOrAsyncForActualFrame) {
    *pNumUnreadyOrAsyncForActualFrame = FObjectsToDrawWhichAreNotLoadedYet.load();
    if (unready && *pNumUnreadyOrAsyncForActualFrame == 0) *pNumUnreadyOrAsyncForActualFrame = 1;
  }
  const TGlobalMediaManager* t = GlobalMediaManager.load();
  // The flag picks between the loader's state and the objects missing from the frame. A loading
  // project or a nonzero FDontLoadObjectsTime gives true in both modes.
  return FDontLoadObjectsTime.load() != 0 || (t && t->IsProjectLoading()) || (any && busy) || (!any && unready);
}

void TQMT_D3D_Renderer::SetUnloadAll(bool Value) {
  TQMT_D3D_ObjectLoaderThread* loader = FObjectLoaderThread;
  const bool exiting = ProgramClosing.load();
  // Calls nest through a counter, and just the outermost pair acts: the first true goes from 0 to
  // 1 and unloads, a second one only counts. While the program closes, false is treated like true,
  // so nothing is loaded again.
  if (Value || exiting) {
    if (FUnloadAllSetCounter++ > 0) return;
    FObjectLoaderUnloadObjects = 2;
    if (!loader) return;
    // Clearing the event first makes AnyObjectLoadingOrBusy report busy until it is set again.
    loader->NoObjectToLoad_Event.ResetEvent();
    // The loader thread would wait for itself here, and with nothing loaded there is nothing to
    // wait for.
    if (GetCurrentThreadId() == loader->ThreadID() || loader->NoObjectsLoaded_Event.WaitFor(0)) return;
    loader->FEnabled_Event.SetEvent();
    // A loader that never confirms must not hang the caller for good.
    const int64_t deadline = GetGlobalMSecClock() + int64_t(FUnloadAllWaitLimitMS);
    while (!loader->NoObjectsLoaded_Event.WaitFor(100)) {
      // The main thread keeps handling its messages during the wait, so the windows do not freeze.
      if (IsMainThread()) ProcessMessagesThrottled();
      if (GetGlobalMSecClock() >= deadline || loader->Execute_Finished) {
        RendererLog(QStringLiteral("UnloadAll: the object loader did not unload all objects within %1 ms, going on")
                        .arg(FUnloadAllWaitLimitMS));
        return;
      }
    }
    return;
  }
  // The exchange loop lowers the counter without letting it drop below 0, even when several
  // threads call at once. Afterwards n holds the value before the decrement: 2 means another
  // request is still open, 1 means this was the last one, and 0 means there was none.
  int32_t n = FUnloadAllSetCounter.load();
  while (n > 0 && !FUnloadAllSetCounter.compare_exchange_weak(n, n - 1)) {
  }
  if (n != 1) return;
  FObjectLoaderUnloadObjects = 0;
  if (!loader) return;
  loader->NoObjectToLoad_Event.ResetEvent();
  loader->FEnabled_Event.SetEvent();
}

void TQMT_D3D_Renderer::UnloadObjects() {
  TQMT_D3D_ObjectLoaderThread* loader = FObjectLoaderThread;
  if (loader && !loader->Execute_Finished && !loader->Terminate_Signal) {
    // A running loader unloads on its own thread and this call does not wait for it. Once the
    // loader has finished or been told to end, the unloading runs on the calling thread instead.
    FObjectLoaderUnloadObjects = 1;
    loader->FEnabled_Event.SetEvent();
  } else if (loader) {
    loader->UnloadObjectsDirectly();
  }
}

bool TQMT_D3D_Renderer::WaitForObjectLoader_Idle(bool ResetAndStartLoader, int32_t Time) {
  TQMT_D3D_ObjectLoaderThread* loader = FObjectLoaderThread;
  if (!loader || !D3D12_DeviceIfReady()) return false;
  if (ResetAndStartLoader) {
    // Reset before the loader is woken; otherwise an idle signal left from earlier would end the
    // wait at once.
    loader->ObjectLoaderIsIdle_Event.ResetEvent();
    loader->FEnabled_Event.SetEvent();
  }
  // Up to 1000 ms is one plain wait, and 0 only polls.
  if (Time != -1 && Time <= 1000) return loader->ObjectLoaderIsIdle_Event.WaitFor(uint32_t(std::max(Time, 0)));
  if (loader->ObjectLoaderIsIdle_Event.WaitFor(100)) return true;
  // Longer waits go in slices of 100 ms, and the deadline counts from after the first slice, so
  // 5000 ms can take about 5200. With -1 the deadline is ignored and the wait has no end.
  const int64_t deadline = GetGlobalMSecClock() + Time;
  while (!loader->ObjectLoaderIsIdle_Event.WaitFor(100))
    if (Time != -1 && GetGlobalMSecClock() > deadline) return false;
  return true;
}

// ---------------------------------------------------------------- object holds

TQMT_D3D_Object* TQMT_D3D_Renderer::HoldObjectReference(int32_t Index, TQMT_D3D_Object* Object) {
  std::scoped_lock lock(References_CS);
  TQMT_D3D_Object* found = nullptr;
  // A given Object is only compared with the registered pointers and not dereferenced, so a
  // pointer to an object already removed simply gives null.
  if (Object) {
    for (const auto& [id, o] : References)
      if (o == Object) found = o;
  } else if (Index >= 0 && size_t(Index) < References.size()) {
    found = References[size_t(Index)].second;
  }
  if (found) {
    // Taken while the registry is locked: a removal either ran before or waits for this hold.
    std::scoped_lock hold(FObjectHold_CS);
    // Each hold adds its own entry, so a thread may hold the same object twice and then has to
    // release it twice.
    FObjectsHeld.push_back({found, GetCurrentThreadId()});
  }
  return found;
}

void TQMT_D3D_Renderer::ReleaseObjectHold(TQMT_D3D_Object* Object) {
  {
    std::scoped_lock hold(FObjectHold_CS);
    const uint32_t self = GetCurrentThreadId();
    // Only an entry of the calling thread matches, and one call removes one entry; a hold has to
    // be released on the thread that took it.
    for (auto it = FObjectsHeld.begin(); it != FObjectsHeld.end(); ++it)
      if (it->Object == Object && it->ThreadID == self) {
        FObjectsHeld.erase(it);
        break;
      }
  }
  // Sent after the lock is dropped, so a waiting removal can take it immediately.
  FObjectHold_Released.notify_all();
}

void TQMT_D3D_Renderer::RemoveObjectReference(TQMT_D3D_Object* Object) {
  if (!Object) return;
  const QString id = Object->ReferenceIDString();
  {
    // The object leaves the registry before the wait below, so no new hold can begin while the old
    // ones run out.
    std::scoped_lock lock(References_CS);
    auto it = std::find_if(References.begin(), References.end(), [&](const auto& e) { return e.first == id; });
    // The pointer is checked as well, so another object registered under the same ID stays.
    if (it != References.end() && it->second == Object) References.erase(it);
  }
  // An object removed from within its own held call (on the holding thread) does not wait.
  std::unique_lock hold(FObjectHold_CS);
  const uint32_t self = GetCurrentThreadId();
  // The wait has no time limit and ends when the last hold of another thread is released.
  // References_CS is already free here, so the holding threads can still use the registry.
  FObjectHold_Released.wait(hold, [&] {
    for (const TObjectHold& h : FObjectsHeld)
      if (h.Object == Object && h.ThreadID != self) return false;
    return true;
  });
}

// ---------------------------------------------------------------- multibuffer presets

const TQMT_D3D_MultibufferPreset TQMT_D3D_Renderer::QMT_D3D_MultibufferPresets[9] = {
    {"100ms (Vorwards only)", 100, 40},       {"300ms (Vorwards only)", 300, 100},
    {"600ms (Vorwards only)", 600, 200},      {"1s (very slow backwards)", 1000, 333},
    {"4s (slow backwards)", 4000, 1500},      {"9s (backwards)", 9000, 3000},
    {"12s (faster backwards)", 12000, 4000},  {"20s (full backwards)", 20000, 10000},
    {"60s (full+ backwards)", 60000, 20000},
};

void TQMT_D3D_Renderer::Multibuffer_PresetIndexToValues(int32_t Index, int64_t& TotalLength,
                                                        int64_t& PositionOffset) {
  // An index out of range leaves both outputs as the caller set them; index 3 gives 1000 and 333.
  if (Index < 0 || Index >= 9) return;
  TotalLength = QMT_D3D_MultibufferPresets[Index].TotalLengthMS;
  PositionOffset = QMT_D3D_MultibufferPresets[Index].PositionOffsetMS;
}

void TQMT_D3D_Renderer::Multibuffer_PresetListToStrings(QStringList& Strings) {
  Strings.clear();
  for (const TQMT_D3D_MultibufferPreset& p : QMT_D3D_MultibufferPresets) Strings << QString::fromUtf8(p.Descr);
}

// ---------------------------------------------------------------- the transport's view

namespace {

// Forwards to the program's renderer; without one every answer is neutral.
struct TGMMRendererForwarder : IGMM_Renderer {
  bool GetWaitFor_UpdatedAndWaiting_Event() override {
    TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r && r->GetWaitFor_UpdatedAndWaiting_Event();
  }
  void SlowSpeedRendering_Break() override {
    if (TQMT_D3D_Renderer* r = GlobalRenderer.load(); r && r->FSlowSpeedRendering_BreakEvent)
      r->SlowSpeedRendering_Break();
  }
  bool AnyObjectLoadingOrBusy(int32_t WaitForLoaderTime, bool TrueAnyFalseOnlyIfFrameIsIncomplete, int32_t& NumBusy,
                              int32_t& NumUnreadyOrAsyncForActualFrame) override {
    TQMT_D3D_Renderer* r = GlobalRenderer.load();
    // Cleared first, so that both counts are 0 when there is no renderer.
    NumBusy = NumUnreadyOrAsyncForActualFrame = 0;
    return r && r->AnyObjectLoadingOrBusy(WaitForLoaderTime, TrueAnyFalseOnlyIfFrameIsIncomplete, &NumBusy,
                                          &NumUnreadyOrAsyncForActualFrame);
  }
  // The multi-head preset comes with its subsystem.
  void UpdateCurrentPresetLayout() override {}
  void OutputWindowIdleAction() override {
    if (TFormLumaVISOOutput* f = FormLumaVISOOutput.load()) f->IdleAction(nullptr, GetGlobalMSecClock());
  }
};

TGMMRendererForwarder g_GMMRenderer;

}  // namespace

// The forwarder is a static object and looks up the renderer on every call, so the transport may
// keep this pointer while renderers come and go.
IGMM_Renderer* RendererForTransport() { return &g_GMMRenderer; }
