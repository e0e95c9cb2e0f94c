// The timeline as the command model sees it: the live timelines and tracks, and the project's
// ITimelineHook, ISpurControlHook and IStoreTimelineHook answered by them.

#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_Registry.h"

#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

// One lock guards both the timeline list and the track set. It must be recursive: the hook's
// Invalidate_TracksOfClassAndAddress holds it while TimelineOf reaches MehrSpurControlOfStore,
// which takes it again on the same thread; a plain mutex would deadlock there. Being a
// function-local static, it is built on first use, so a registration during static initialisation
// finds it ready.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex m;
  return m;
}
std::vector<TMehrSpurControl*>& Timelines() {
  static std::vector<TMehrSpurControl*> v;
  return v;
}
// The set is a lookup by address: a pointer is only compared with its entries, so even one whose
// track is already destroyed can be asked about.
std::set<const TCustomSpurControl*>& Tracks() {
  static std::set<const TCustomSpurControl*> s;
  return s;
}
// Atomic because it is read without the registry lock, for example by TimelineOf for a null store.
std::atomic<TMehrSpurControl*> g_Current{nullptr};

// Only a null store means the current timeline. A store that no timeline shows gives nullptr and
// does not fall back to the current one, so a call for one project never lands in the timeline of
// another.
TMehrSpurControl* TimelineOf(TCommandListmanager* Store) {
  if (!Store) return CurrentMehrSpurControl();
  return MehrSpurControlOfStore(Store);
}

// Turns a track pointer kept by the command model into nullptr once the track has unregistered.
// The lock is released again before the caller uses the result, so the answer holds only while
// nothing destroys the track in between; the calls that rely on it belong on the GUI thread.
TCustomSpurControl* Live(TCustomSpurControl* Track) { return IsLiveSpurControl(Track) ? Track : nullptr; }

struct TTimelineHookImpl : ITimelineHook {
  bool HasTimeline(TCommandListmanager* Store) override { return TimelineOf(Store) != nullptr; }
  void ForceInvalidateInIdleAction_TracksOfClassAndAddress(TSpurControlClass SpurClass,
                                                           int32_t Address) override {
    // Any thread: every timeline marks its tracks; the registry lock keeps them alive meanwhile.
    std::scoped_lock lock(RegistryLock());
    for (TMehrSpurControl* t : Timelines())
      t->ForceInvalidateInIdleAction_TracksOfClassAndAddress(SpurClass, Address);
  }
  void Invalidate_TracksOfClassAndAddress(TCommandListmanager* Store, TSpurControlClass SpurClass,
                                          int32_t Address) override {
    // Held over lookup and call together, since any thread may come here: a timeline has to take
    // this lock to unregister, so it stays registered until the call returns. The neighbouring
    // methods without the lock forward to GUI-thread functions.
    std::scoped_lock lock(RegistryLock());
    if (TMehrSpurControl* t = TimelineOf(Store)) t->Invalidate_TracksOfClassAndAddress(SpurClass, Address);
  }
  void Invalidate_HeaderPanelsOfClassAndAddress(TCommandListmanager* Store, TSpurControlClass SpurClass,
                                                int32_t Address) override {
    if (TMehrSpurControl* t = TimelineOf(Store))
      t->Invalidate_HeaderPanelsOfClassAndAddress(SpurClass, Address);
  }
  void Invalidate_Tracks(TCommandListmanager* Store) override {
    if (TMehrSpurControl* t = TimelineOf(Store)) t->Invalidate_Tracks();
  }
  void InvalidateArea_TracksOfClassAndAddress(TCommandListmanager* Store, int64_t X1, int64_t X2,
                                              TSpurControlClass SpurClass, int32_t Address) override {
    // The hook has no command class to pass on; nullptr stands for all of them.
    if (TMehrSpurControl* t = TimelineOf(Store))
      t->InvalidateArea_TracksOfClassAndAddress(X1, X2, SpurClass, Address, nullptr);
  }
  void NeedsUpdateBothScrollbars(TCommandListmanager* Store, bool NeedsUpdatePrivateData) override {
    if (TMehrSpurControl* t = TimelineOf(Store)) t->NeedsUpdateBothScrollbars(NeedsUpdatePrivateData);
  }
  void ContainsSelectedCommandsUpdate(TCommandListmanager* Store) override {
    if (TMehrSpurControl* t = TimelineOf(Store)) t->ContainsSelectedCommandsUpdate();
  }
  // Takes no store, so it works on the current timeline. It does not create a missing track: the
  // result is then false and the previous ActualSpurControl stays as it was.
  bool SetActualTrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) override {
    TMehrSpurControl* t = CurrentMehrSpurControl();
    TCustomSpurControl* track = t ? t->TrackOfClassAndAddress(SpurClass, Address, false) : nullptr;
    if (track) t->ActualSpurControl = track;
    return track != nullptr;
  }
  bool ExistsAnySelectedTrack(TCommandListmanager* Store) override {
    TMehrSpurControl* t = TimelineOf(Store);
    return t && t->ExistsAnySelectedTrack();
  }
  bool ExistsSelectedTrackOfClassAndAddress(TCommandListmanager* Store, TSpurControlClass SpurClass,
                                            int32_t Address) override {
    TMehrSpurControl* t = TimelineOf(Store);
    return t && t->ExistsSelectedTrackOfClassAndAddress(SpurClass, Address);
  }
  int32_t AddressOfTrackAtMausPos(TSpurControlClass SpurClass, int32_t CurrentAddress) override {
    TMehrSpurControl* t = CurrentMehrSpurControl();
    // Without a timeline the caller gets its own address back, so a move between tracks leaves the
    // command where it is.
    return t ? t->AddressOfTrackAtMausPos(SpurClass, CurrentAddress) : CurrentAddress;
  }
  void UpdateTracks(TCommandListmanager* Store) override {
    if (TMehrSpurControl* t = TimelineOf(Store)) t->UpdateTracks();
  }
  void ResetUndoMerkerSelectedCommand(TCommandListmanager* Store) override {
    if (TMehrSpurControl* t = TimelineOf(Store)) t->ResetUndoMerkerSelectedCommand();
  }
  int64_t Locator(TCommandListmanager* Store) override {
    TMehrSpurControl* t = TimelineOf(Store);
    return t ? t->Locator() : 0;
  }
};

// Every method checks the track with Live before touching it and otherwise gives a neutral value.
// A pixel, position or height of 0 can also be a real answer, so a caller that must tell the
// difference asks IsSpurControl first; Address uses -1 for this.
struct TSpurControlHookImpl : ISpurControlHook {
  bool IsSpurControl(TCustomSpurControl* Track) override { return Live(Track) != nullptr; }
  bool IsOfClass(TCustomSpurControl* Track, TSpurControlClass SpurClass) override {
    return Live(Track) && Track->IsOfClass(SpurClass);
  }
  int32_t PositionToPixel(TCustomSpurControl* Track, int64_t Position, bool Flag) override {
    return Live(Track) ? Track->PositionToPixel(Position, Flag) : 0;
  }
  int64_t PixelToPosition(TCustomSpurControl* Track, int32_t Pixel, bool Flag) override {
    return Live(Track) ? Track->PixelToPosition(Pixel, Flag) : 0;
  }
  int32_t ClientHeight(TCustomSpurControl* Track) override { return Live(Track) ? Track->height() : 0; }
  int32_t Address(TCustomSpurControl* Track) override { return Live(Track) ? Track->FAddress : -1; }
};

struct TStoreTimelineHookImpl : IStoreTimelineHook {
  bool HasMehrSpurControl(TCommandListmanager* Store) override { return TimelineOf(Store) != nullptr; }
  TSBMModus SpurBearbeitungsModus(TCommandListmanager* Store) override {
    TMehrSpurControl* t = TimelineOf(Store);
    // With no timeline the mode reads as normal, not locked, so a store without a view is not held
    // back by an edit mode.
    return t ? t->SpurBearbeitungsModus() : SBM_Normal;
  }
  QString Actual_DragDropFileName(TCommandListmanager* Store) override {
    TMehrSpurControl* t = TimelineOf(Store);
    return t ? t->Actual_DragDropFileName : QString();
  }
  TCustomSpurControl* ActualSpurControl(TCommandListmanager* Store) override {
    TMehrSpurControl* t = TimelineOf(Store);
    return t ? t->ActualSpurControl : nullptr;
  }
  TCustomSpurControl* TrackOfClassAndAddress(TCommandListmanager* Store, TSpurControlClass SpurClass,
                                             int32_t Address, bool CreateIfNotExist) override {
    TMehrSpurControl* t = TimelineOf(Store);
    return t ? t->TrackOfClassAndAddress(SpurClass, Address, CreateIfNotExist) : nullptr;
  }
  TCustomSpurControl* AddTrack(TCommandListmanager* Store, int32_t Nr, TSpurControlClass SpurClass,
                               bool ScrollIn, bool EnableTrack) override {
    TMehrSpurControl* t = TimelineOf(Store);
    // The command model knows a class only by its TSpurControlClass; the registry supplies the
    // class info that the timeline's AddTrack works with.
    return t ? t->AddTrack(Nr, FindSpurControlClass(SpurClass), ScrollIn, EnableTrack) : nullptr;
  }
  void Enable_Track(TCustomSpurControl* Track, bool Value) override {
    if (Live(Track)) Track->Enable_Track(Value);
  }
  TCustomSpurControl* TrackAbove(TCustomSpurControl* Track) override {
    return Live(Track) && Track->FMSControl ? Track->FMSControl->TrackAbove(Track) : nullptr;
  }
  TCustomSpurControl* TrackBelow(TCustomSpurControl* Track) override {
    return Live(Track) && Track->FMSControl ? Track->FMSControl->TrackBelow(Track) : nullptr;
  }
  bool IsTimelineVisible(TCommandListmanager* Store) override {
    TMehrSpurControl* t = TimelineOf(Store);
    // Both conditions count: a shown widget with its updates switched off is reported as not
    // visible.
    return t && t->updatesEnabled() && t->isVisible();
  }
  void SetTimelineVisible(TCommandListmanager* Store, bool Value) override {
    // Switches painting only and neither shows nor hides the widget. After Value true,
    // IsTimelineVisible still answers false while the timeline or one of its parents is hidden.
    if (TMehrSpurControl* t = TimelineOf(Store)) t->setUpdatesEnabled(Value);
  }
  void TrackPanelResize(TCommandListmanager* Store) override {
    if (TMehrSpurControl* t = TimelineOf(Store)) t->UpdateTracks();
  }
  int32_t TrackClassMaxAddress(TSpurControlClass SpurClass) override {
    const TSpurControlClassInfo* c = FindSpurControlClass(SpurClass);
    return c ? c->MaxAddress() : 0;
  }
  TSpurControlClass TrackClass(TCustomSpurControl* Track) override {
    return Live(Track) ? Track->SpurClass() : nullptr;
  }
  int32_t UsedCommandListCount(TCustomSpurControl* Track, int32_t Address) override {
    return Live(Track) ? Track->UsedCommandListCount(Address) : 0;
  }
  TCommandList* UsedCommandList(TCustomSpurControl* Track, int32_t Index, int32_t Address) override {
    return Live(Track) ? Track->UsedCommandList(Index, Address) : nullptr;
  }
  // The mouse state is a base class of the track, so the result points into the track itself:
  // writes through it change the live track, and it must not be kept beyond the track's life.
  TSpurControlMouseState* MouseState(TCustomSpurControl* Track) override {
    return Live(Track) ? static_cast<TSpurControlMouseState*>(Track) : nullptr;
  }
  TMehrSpurmodus GetMehrSpurModus(TCustomSpurControl* Track) override {
    return Live(Track) ? Track->GetMehrSpurModus() : msmIdle;
  }
  void SetMehrSpurModus(TCustomSpurControl* Track, TMehrSpurmodus Value) override {
    if (Live(Track)) Track->SetMehrSpurModus(Value);
  }
  void SetDefaultCursor(TCustomSpurControl* Track, int32_t Cursor) override {
    if (Live(Track)) Track->SetDefaultCursor(Cursor);
  }
  void SetMausPosXToBasePos(TCustomSpurControl* Track, int64_t BasePos, bool MoveMouse) override {
    if (Live(Track)) Track->SetMausPosXToBasePos(BasePos, MoveMouse);
  }
  bool CalcDeltaX(TCustomSpurControl* Track, TCustomCommand* ACommand, int64_t BasePos, int64_t& DeltaX,
                  int64_t NewBasePos, bool SnapExcludeSelected, bool SnapExcludeCommandsInProgress) override {
    // Set before the check, so that the caller reads a defined 0 even when the track is gone and
    // CalcDeltaX is not called.
    DeltaX = 0;
    return Live(Track) && Track->CalcDeltaX(ACommand, BasePos, DeltaX, NewBasePos, SnapExcludeSelected,
                                            SnapExcludeCommandsInProgress);
  }
  const QImage* DragActionImage(TCommandsInProgressAction Action) override {
    TMehrSpurControl* t = CurrentMehrSpurControl();
    return t ? t->DragActionImage(Action) : nullptr;
  }
};

// The hook objects hold no state and have static storage, so the raw pointers handed out by
// InstallTimelineHooks stay valid until the program ends.
TTimelineHookImpl g_TimelineHook;
TSpurControlHookImpl g_SpurControlHook;
TStoreTimelineHookImpl g_StoreTimelineHook;

}  // namespace

void RegisterMehrSpurControl(TMehrSpurControl* Timeline) {
  std::scoped_lock lock(RegistryLock());
  Timelines().push_back(Timeline);
}

void UnregisterMehrSpurControl(TMehrSpurControl* Timeline) {
  std::scoped_lock lock(RegistryLock());
  auto& v = Timelines();
  v.erase(std::remove(v.begin(), v.end(), Timeline), v.end());
  // The exchange clears the current timeline only if it is the one leaving: with A and B
  // registered and B current, unregistering A leaves B current. A local copy is needed because a
  // failed exchange writes the value it found into expected.
  TMehrSpurControl* expected = Timeline;
  g_Current.compare_exchange_strong(expected, nullptr);
}

void RegisterSpurControl(TCustomSpurControl* Track) {
  std::scoped_lock lock(RegistryLock());
  Tracks().insert(Track);
}

void UnregisterSpurControl(TCustomSpurControl* Track) {
  std::scoped_lock lock(RegistryLock());
  Tracks().erase(Track);
}

// Safe to call from any thread.
bool IsLiveSpurControl(const TCustomSpurControl* Track) {
  if (!Track) return false;
  std::scoped_lock lock(RegistryLock());
  return Tracks().count(Track) != 0;
}

// Compares addresses of the base part, which differs from the timeline's own address because
// QWidget is the first base. The cast is applied to the registered timelines and not to Control,
// so Control is never dereferenced and may be stale.
TMehrSpurControl* LiveMehrSpurControl(const TBaseCustomMehrSpurControl* Control) {
  if (!Control) return nullptr;
  std::scoped_lock lock(RegistryLock());
  for (TMehrSpurControl* t : Timelines())
    if (static_cast<const TBaseCustomMehrSpurControl*>(t) == Control) return t;
  return nullptr;
}

// Does not register the timeline; nullptr leaves none current.
void SetCurrentMehrSpurControl(TMehrSpurControl* Timeline) { g_Current = Timeline; }
TMehrSpurControl* CurrentMehrSpurControl() { return g_Current.load(); }

// The first registered timeline wins if several show the same store. Unlike TimelineOf, a null
// store finds nothing here, so an unbound timeline is not matched by accident.
TMehrSpurControl* MehrSpurControlOfStore(TCommandListmanager* Store) {
  if (!Store) return nullptr;
  std::scoped_lock lock(RegistryLock());
  for (TMehrSpurControl* t : Timelines())
    if (t->Store() == Store) return t;
  return nullptr;
}

// Keep this in step with RemoveTimelineHooks: each hook set here is set back to nullptr there.
void InstallTimelineHooks() {
  SetTimelineHook(&g_TimelineHook);
  SetSpurControlHook(&g_SpurControlHook);
  SetStoreTimelineHook(&g_StoreTimelineHook);
  SetMehrSpurControlHook(TimelineMehrSpurControlHook());
  TCustomSubTracksSpurControl::SetInitNewSubTrackCommandHook(&InitNewFadeValuesCommand);
}

void RemoveTimelineHooks() {
  SetTimelineHook(nullptr);
  SetSpurControlHook(nullptr);
  SetStoreTimelineHook(nullptr);
  SetMehrSpurControlHook(nullptr);
  TCustomSubTracksSpurControl::SetInitNewSubTrackCommandHook(nullptr);
}
