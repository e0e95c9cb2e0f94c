/*
 * Joins the transport and the project document in both directions by forwarding calls. One group
 * of classes wraps a document, its command store and the timeline's services in the interfaces the
 * transport reads; the other answers the hooks through which document and store reach the
 * transport. The hook classes load the global transport pointer when called and mostly fall back
 * to the hook's own answer while there is none. A locked map links timeline controls to their
 * views, and ProjectOpened hands such a view to the transport. ProjectClosing undoes that and has
 * to run before the document is destroyed, because the adapters hold plain pointers.
 */
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"

#include "core/Globale_Definitionen_Log.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_Cursor.h"

#include <map>
#include <mutex>

namespace {

// Guards the map itself, not the views in it: a view that was looked up is used after the lock has
// been released.
std::mutex g_ViewsLock;
// Neither pointer is owned. An entry has to be removed before its control or view is destroyed, or
// a later lookup hands out a dangling pointer.
std::map<TBaseCustomMehrSpurControl*, IGMM_MehrSpurControl*> g_Views;

// Null while no transport exists. Methods that test the pointer and then use it keep it in a
// local, so that test and use see the same value.
TGlobalMediaManager* Transport() { return GlobalMediaManager.load(); }

void Log(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("ORV Global Media manager")); }

}  // namespace

// ---- the command store ----

void TGMMCommandListManagerAdapter::IdleAction(int64_t IdleTime) { FStore->IdleAction(IdleTime); }

bool TGMMCommandListManagerAdapter::Enter_CS_CommandListManager(bool Exclusive, int32_t& ThreadSlot,
                                                               uint32_t TimeOutMS) {
  // The interface passes the slot by reference and the store takes its address, so whatever the
  // store writes there reaches the caller's own variable.
  return FStore->Enter_CS_CommandListManager(Exclusive, &ThreadSlot, TimeOutMS);
}

void TGMMCommandListManagerAdapter::Leave_CS_CommandListManager(bool Exclusive, int32_t& ThreadSlot) {
  FStore->Leave_CS_CommandListManager(Exclusive, &ThreadSlot);
}

int32_t TGMMCommandListManagerAdapter::GetSelectedCommandsCount() { return FStore->SelectedCommandsCount(); }

bool TGMMCommandListManagerAdapter::GetSelectedCommand(int32_t Index, int32_t& Address,
                                                      IGMM_SpurControlClass*& SpurControlClass) {
  // Cleared first, so that no class from an earlier call is left over when the index yields no
  // command or the track class is not registered. Address, in contrast, stays untouched when there
  // is no command.
  SpurControlClass = nullptr;
  TCustomCommand* command = FStore->GetSelectedCommands(Index);
  if (!command) return false;
  Address = command->Address();
  const TSpurControlClass track = command->ClassType()->SpurControlClass();
  // The command's track class and the timeline's registered class are objects of different types,
  // so they can only be matched by class name. The registry pointer may be null, and the first
  // entry with the name wins.
  if (const std::vector<IGMM_SpurControlClass*>* registry = RegisteredSpurControlClasses(); registry && track)
    for (IGMM_SpurControlClass* cls : *registry)
      if (cls->ClassName() == track->ClassName()) {
        SpurControlClass = cls;
        break;
      }
  // True means that a command was found, not that its class was: callers still have to test
  // SpurControlClass for null.
  return true;
}

// ---- the project document ----

TGMMProjektAdapter::TGMMProjektAdapter(TMehrSpurProjekt* AProjekt)
    : FProjekt(AProjekt), FStore(AProjekt->CommandListManager()) {}

int64_t TGMMProjektAdapter::ProjektLength() const { return FProjekt->ProjektLength(); }
void TGMMProjektAdapter::SetProjektLength(int64_t Value) { FProjekt->SetProjektLength(Value); }
bool TGMMProjektAdapter::FileDirty() const { return FProjekt->FileDirty(); }
void TGMMProjektAdapter::SetFileDirty(bool Value) { FProjekt->SetFileDirty(Value); }
QString TGMMProjektAdapter::ProjektDateiName() const { return FProjekt->GetProjektDateiName(); }
bool TGMMProjektAdapter::IsLoadingCommands() const { return FProjekt->IsLoadingCommands(); }

// ---- the timeline controls' views ----

void RegisterGMMMehrSpurControl(TBaseCustomMehrSpurControl* Control, IGMM_MehrSpurControl* View) {
  // Null is never stored as a key, which lets GMMMehrSpurControlOf answer a null control with null
  // without a test of its own.
  if (!Control) return;
  std::scoped_lock lock(g_ViewsLock);
  // Registering a control a second time replaces its view. A null view removes the entry, and
  // removing one that is not there does nothing.
  if (View) g_Views[Control] = View;
  else g_Views.erase(Control);
}

void UnregisterGMMMehrSpurControl(TBaseCustomMehrSpurControl* Control) { RegisterGMMMehrSpurControl(Control, nullptr); }

// Returns null for a control without a registered view. The lock covers the lookup only, so the
// caller relies on the view staying registered while it uses it.
IGMM_MehrSpurControl* GMMMehrSpurControlOf(TBaseCustomMehrSpurControl* Control) {
  std::scoped_lock lock(g_ViewsLock);
  const auto it = g_Views.find(Control);
  return it == g_Views.end() ? nullptr : it->second;
}

// ---- the timeline ----

void TGMMTimeline::SetDefaultCursorOfTrackUnderMouse(int32_t Cursor) { SetDefaultCursorOfTrackWithMouse(Cursor); }

// ---- the transport behind the document's hook ----

bool TGMMProjectTransport::EnterCriticalSection_Playback(uint32_t TimeOutMs) {
  // The timeout is capped before the cast to a signed type. Without the cap 4294967295 would turn
  // into -1; with it the call passes 2147483647.
  return TGlobalMediaManager::EnterCriticalSection_Playback(true, int32_t(std::min<uint32_t>(TimeOutMs, INT32_MAX)));
}

// The first argument has to match the one in EnterCriticalSection_Playback above, because it
// selects the kind of lock that is given back.
void TGMMProjectTransport::LeaveCriticalSection_Playback() { TGlobalMediaManager::LeaveCriticalSection_Playback(true); }

// The state accessors from here on share one pattern: with a transport its state counts, without
// one the base class answers. A getter and its setter have to choose the same side, otherwise a
// value set without a transport could not be read back.
bool TGMMProjectTransport::IsProjectLoading() {
  TGlobalMediaManager* t = Transport();
  return t ? t->IsProjectLoading() : IProjectTransportHook::IsProjectLoading();
}

void TGMMProjectTransport::RaiseIsProjectLoading(bool Raise) {
  if (TGlobalMediaManager* t = Transport()) t->SetIsProjectLoading(Raise);
  else IProjectTransportHook::RaiseIsProjectLoading(Raise);
}

bool TGMMProjectTransport::IsMacroLoading() {
  TGlobalMediaManager* t = Transport();
  return t ? t->IsMacroLoading() : IProjectTransportHook::IsMacroLoading();
}

void TGMMProjectTransport::SetIsMacroLoading(bool Value) {
  if (TGlobalMediaManager* t = Transport()) t->SetIsMacroLoading(Value);
  else IProjectTransportHook::SetIsMacroLoading(Value);
}

bool TGMMProjectTransport::IsProjectSaving() {
  TGlobalMediaManager* t = Transport();
  return t ? t->IsProjectSaving() : IProjectTransportHook::IsProjectSaving();
}

void TGMMProjectTransport::SetIsProjectSaving(bool Value) {
  if (TGlobalMediaManager* t = Transport()) t->SetIsProjectSaving(Value);
  else IProjectTransportHook::SetIsProjectSaving(Value);
}

bool TGMMProjectTransport::IsSaving() {
  TGlobalMediaManager* t = Transport();
  return t ? t->IsSaving() : IProjectTransportHook::IsSaving();
}

bool TGMMProjectTransport::IsBusyLoadingOrSaving() {
  TGlobalMediaManager* t = Transport();
  return t ? t->IsBusyLoadingOrSaving() : IProjectTransportHook::IsBusyLoadingOrSaving();
}

bool TGMMProjectTransport::IsModifiedWhileLoading() {
  TGlobalMediaManager* t = Transport();
  return t ? t->IsModifiedWhileLoading() : IProjectTransportHook::IsModifiedWhileLoading();
}

void TGMMProjectTransport::SetIsModifiedWhileLoading(bool Value) {
  if (TGlobalMediaManager* t = Transport()) t->SetIsModifiedWhileLoading(Value);
  else IProjectTransportHook::SetIsModifiedWhileLoading(Value);
}

bool TGMMProjectTransport::NoErrorMessageBoxes() {
  TGlobalMediaManager* t = Transport();
  return t ? t->NoErrorMessageBoxes : IProjectTransportHook::NoErrorMessageBoxes();
}

void TGMMProjectTransport::SetNoErrorMessageBoxes(bool Value) {
  if (TGlobalMediaManager* t = Transport()) t->NoErrorMessageBoxes = Value;
  else IProjectTransportHook::SetNoErrorMessageBoxes(Value);
}

// Has no base class fallback, unlike the setters above: without a transport the call does nothing.
void TGMMProjectTransport::SetUpdateDevices(bool Value) {
  if (TGlobalMediaManager* t = Transport()) t->SetUpdateDevices(Value);
}

void TGMMProjectTransport::Reset_Actuals(bool OnlyCommandrelated) {
  if (TGlobalMediaManager* t = Transport()) t->Reset_Actuals(OnlyCommandrelated);
}

bool TGMMProjectTransport::IsCurrentProject(TMehrSpurProjekt* Projekt) {
  TGlobalMediaManager* t = Transport();
  if (!t || !Projekt) return false;
  // The cast gives null when no project is bound or when the bound one is another implementation
  // of the interface; both count as "not current". The documents are compared and not the
  // adapters, since an adapter is only a wrapper around the document.
  const auto* bound = dynamic_cast<const TGMMProjektAdapter*>(t->MehrSpurProjekt());
  return bound && bound->Projekt() == Projekt;
}

void TGMMProjectTransport::ProjectOpened(TMehrSpurProjekt* Projekt, TBaseCustomMehrSpurControl* Control) {
  TGlobalMediaManager* t = Transport();
  // A timeline control gets its view on its first project.
  auto* timeline = dynamic_cast<TMehrSpurControl*>(Control);
  // Other controls than TMehrSpurControl have a view only if one was registered for them. The view
  // is fetched before the transport is tested, so this step takes place without a transport too.
  IGMM_MehrSpurControl* view = timeline ? GMMMehrSpurControlFor(timeline) : GMMMehrSpurControlOf(Control);
  if (!t || !view) return;
  // The transport takes its project from the view, not from the Projekt argument. If the two
  // differed, it would be bound to a document other than the one just opened, so such a view is
  // refused.
  const auto* shown = dynamic_cast<const TGMMProjektAdapter*>(view->MehrSpurProjekt());
  if (!shown || shown->Projekt() != Projekt) {
    Log(QStringLiteral("Project [") + Projekt->GetProjektDateiName() +
        QStringLiteral("] opened in a timeline that shows another project: not given to the transport"));
    return;
  }
  t->AssignMehrSpurControl(view);
}

void TGMMProjectTransport::ProjectClosing(TMehrSpurProjekt* Projekt) {
  // The transport's idle step reaches the store; it must not outlive the document. Readers on
  // other threads (the mixer's scheduler) hold the playback lock shared while they use the
  // store, so it is let go of under the exclusive lock.
  if (!IsCurrentProject(Projekt)) return;
  // Has to be a named object: the scope holds the lock until the method returns, and so until
  // after the binding is removed.
  const TGlobalMediaManager::TPlaybackScope playback(true, 30'000);
  if (!playback) Log(QStringLiteral("Closing project: the playback lock was not given within 30 s"));
  Transport()->AssignMehrSpurControl(nullptr);
}

void TGMMProjectTransport::SetStatusStopped() {
  if (TGlobalMediaManager* t = Transport()) t->SetStatus(msStopped);
}

void TGMMProjectTransport::SetStatusPaused() {
  if (TGlobalMediaManager* t = Transport()) t->SetStatus(msPaused);
}

QString TGMMProjectTransport::MSToTimeStr(int64_t MSec) {
  TGlobalMediaManager* t = Transport();
  // The transport's version takes two more switches, both off here; the hook's version has none.
  return t ? t->MSToTimeStr(MSec, false, false) : IProjectTransportHook::MSToTimeStr(MSec);
}

void TGMMProjectTransport::CollectedAddressesInfos_Write(TCommandListmanager* Store, TSectionItemDatei& File,
                                                        const QString& Section) {
  TGlobalMediaManager* t = Transport();
  if (!t) return;
  // The transport counts the selection of its current store; another store's would be wrong.
  const auto* bound = dynamic_cast<const TGMMProjektAdapter*>(t->MehrSpurProjekt());
  // Also refuses when nothing is bound, since there is then no selection to count for Store.
  if (!bound || bound->Projekt()->CommandListManager() != Store) {
    Log(QStringLiteral("Macro: the track types of a store that is not the current project's are not written"));
    return;
  }
  t->CollectedAddressesInfosForAllTrackTypes_Selectedommands_Write(File, Section);
}

bool TGMMProjectTransport::CollectedAddressesInfos_ReadAndCheck(TSectionItemDatei& File, const QString& Section,
                                                               QString& Incompatible) {
  TGlobalMediaManager* t = Transport();
  // Without a transport there is nothing to compare with, so the data counts as compatible and
  // Incompatible keeps its value.
  if (!t) return true;
  // Has to come before the check: that call receives no file and judges what was read into the
  // transport here.
  t->CollectedAddressesInfosForAllTrackTypes_Read(File, Section);
  return t->CollectedAddressesInfosForAllTrackTypes_AreCompatible(&Incompatible);
}

// ---- the command store's transport hook ----

bool TGMMTransportHook::IsPlaying() {
  TGlobalMediaManager* t = Transport();
  // A paused transport counts as not playing, and so does a missing one.
  return t && t->Status() == msPlaying;
}

int64_t TGMMTransportHook::GetPlayPosition() {
  TGlobalMediaManager* t = Transport();
  return t ? t->GetPlayPosition() : 0;
}

int64_t TGMMTransportHook::MSToPosition(int64_t MSec) {
  TGlobalMediaManager* t = Transport();
  return t ? t->MSToPosition(MSec) : ITransportHook::MSToPosition(MSec);
}

QString TGMMTransportHook::PositionToTimeStr(int64_t Position, bool Shorten) {
  TGlobalMediaManager* t = Transport();
  return t ? t->PositionToTimeStr(Position, Shorten) : ITransportHook::PositionToTimeStr(Position, Shorten);
}

void TGMMTransportHook::Reset_Actuals(bool OnlyCommandrelated) {
  if (TGlobalMediaManager* t = Transport()) t->Reset_Actuals(OnlyCommandrelated);
}

TCommandListmanager* TGMMTransportHook::CommandListManager() {
  TGlobalMediaManager* t = Transport();
  // Unwraps the adapter to get at the real store. The result is null without a transport, without
  // a bound project or with another kind of adapter. Readers on other threads hold the playback
  // lock shared while they use the store, because ProjectClosing waits for that lock before it
  // takes the project away.
  auto* store = t ? dynamic_cast<TGMMCommandListManagerAdapter*>(t->CommandListManager()) : nullptr;
  return store ? store->Store() : nullptr;
}
