/*
 * Connects the timeline and the transport in both directions. A timeline control gets one
 * registered view, through which the transport reaches the control's locator, edit mode and shown
 * document; the document comes wrapped in a project adapter that is cached until the document
 * changes. The control manager and the service classes go the other way and pass requests on to
 * the global transport. Where that transport is needed, its pointer is loaded anew in the call and
 * tested, so these objects may exist before it does.
 */
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/MehrSpur_Component.h"

#include <algorithm>

namespace {

// Callers load once into a local, so the null test and the use see the same pointer even if the
// global changes in between.
TGlobalMediaManager* Transport() { return GlobalMediaManager.load(); }

}  // namespace

// ---- the timeline control ----

TGMMMehrSpurControlAdapter::TGMMMehrSpurControlAdapter(TMehrSpurControl* AControl)
    : QObject(AControl), FControl(AControl), FKey(AControl) {
  RegisterGMMMehrSpurControl(FKey, this);
}

// As a child of the control this normally runs from the control's QObject destructor, when its
// derived parts are gone, so nothing here calls through FControl. The comparison with this leaves
// another control's view assigned.
TGMMMehrSpurControlAdapter::~TGMMMehrSpurControlAdapter() {
  // The transport must not keep a view of a control that is going.
  if (TGlobalMediaManager* gmm = Transport(); gmm && gmm->MehrSpurControl() == this)
    gmm->AssignMehrSpurControl(nullptr);
  UnregisterGMMMehrSpurControl(FKey);
}

// The old pointers are only compared, not followed, so they may belong to a freed document. The
// result stays owned here and is valid until a later call finds another document or store.
IGMM_MehrSpurProjekt* TGMMMehrSpurControlAdapter::MehrSpurProjekt() {
  TMehrSpurProjekt* shown = FControl->MehrSpurProjekt();
  TCommandListmanager* store = shown ? shown->CommandListManager() : nullptr;
  if (shown != FShown || store != FShownStore) {
    FProjekt = shown ? std::make_unique<TGMMProjektAdapter>(shown) : nullptr;
    FShown = shown;
    FShownStore = store;
  }
  return FProjekt.get();
}

int64_t TGMMMehrSpurControlAdapter::Locator() const { return FControl->Locator(); }
void TGMMMehrSpurControlAdapter::SetLocator(int64_t Position) { FControl->SetLocator(Position); }
int32_t TGMMMehrSpurControlAdapter::SpurBearbeitungsModus() const { return FControl->SpurBearbeitungsModus(); }

void TGMMMehrSpurControlAdapter::SetSpurBearbeitungsModus(int32_t Mode) {
  // Tested before the cast, so a number outside the enumeration leaves the current mode as it is.
  if (Mode < SBM_Locked || Mode > SBM_MarkArea) return;
  FControl->SetSpurBearbeitungsModus(static_cast<TSBMModus>(Mode));
}

TCustomProjektSettingsClass* TGMMMehrSpurControlAdapter::ProjektSettings() { return FControl->FProjektSettings.get(); }

IGMM_MehrSpurControl* GMMMehrSpurControlFor(TMehrSpurControl* Control) {
  if (!Control) return nullptr;
  // The adapter's constructor registers itself, so a second call for the same control ends here
  // and no second view is made.
  if (IGMM_MehrSpurControl* view = GMMMehrSpurControlOf(Control)) return view;
  return new TGMMMehrSpurControlAdapter(Control);  // owned by the control
}

// ---- the control manager ----

TGMMControlManager::TGMMControlManager() : FManager(this) {}

TCommandListmanager* TGMMControlManager::CommandListManager() {
  TGlobalMediaManager* gmm = Transport();
  // The cast gives null when the transport has no store adapter or one of another type; both count
  // as having no store.
  auto* store = gmm ? dynamic_cast<TGMMCommandListManagerAdapter*>(gmm->CommandListManager()) : nullptr;
  return store ? store->Store() : nullptr;
}

int64_t TGMMControlManager::GetPlayPosition() {
  TGlobalMediaManager* gmm = Transport();
  return gmm ? gmm->GetPlayPosition() : 0;
}

bool TGMMControlManager::IsStopped() {
  TGlobalMediaManager* gmm = Transport();
  // Relies on the order of TMediaStatus: msClosed (0) and msStopped (1) count as stopped, msPaused
  // (2) does not.
  return !gmm || gmm->Status() <= msStopped;
}

bool TGMMControlManager::NextStartIsStopped() {
  TGlobalMediaManager* gmm = Transport();
  // The mode counts only with a start time set; a time of 0 gives false whatever the mode says.
  return gmm && gmm->NextStartPlaybackTime() != 0 && gmm->NextStartPlaybackTime_Mode() == msStopped;
}

void TGMMControlManager::Pause() {
  if (TGlobalMediaManager* gmm = Transport()) gmm->SetStatus(msPaused);
}

void TGMMControlManager::Stop() {
  if (TGlobalMediaManager* gmm = Transport()) gmm->SetStatus(msStopped);
}

void TGMMControlManager::JumpTo(int64_t Position) {
  if (TGlobalMediaManager* gmm = Transport()) gmm->SetPlayPosition(Position);
}

bool TGMMControlManager::Goto_SyncToVideoEnd() {
  TGlobalMediaManager* gmm = Transport();
  return gmm && gmm->OnGotoFrom_SyncToVideoEnd;
}

void TGMMControlManager::SetJumpHereFlags(bool Continue_WaitForReady, bool Continue_SyncToVideoEnd,
                                          bool Goto_SyncToVideoEnd, int32_t PlayerAddress1,
                                          int32_t PlayerAddress2) {
  // PlayerAddress1 belongs to the Continue flag and PlayerAddress2 to the Goto flag. All five
  // values are replaced together, so none is left over from an earlier jump.
  TGlobalMediaManager* gmm = Transport();
  if (!gmm) return;
  gmm->OnContinue_WaitForReady = Continue_WaitForReady;
  gmm->OnContinue_SyncToVideoEnd = Continue_SyncToVideoEnd;
  gmm->OnGotoFrom_SyncToVideoEnd = Goto_SyncToVideoEnd;
  gmm->OnContinue_SyncToVideoEnd_OfPlayerAtAddress = PlayerAddress1;
  gmm->OnGotoFrom_SyncToVideoEnd_OfPlayerAtAddress = PlayerAddress2;
}

void TGMMControlManager::ExecuteRemoteCommand(const QString& Command) {
  if (IRemoteCommandsExecutor* executor = RemoteCommandsExecutor()) executor->ExecuteCommand(Command);
}

QString TGMMControlManager::PositionToTimeStr(int64_t Position) {
  TGlobalMediaManager* gmm = Transport();
  // Without a transport the raw count of 100 ns is shown: 2.5 s gives "25000000".
  return gmm ? gmm->PositionToTimeStr(Position, false) : QString::number(Position);
}

// ---- the services to the timeline and the command editor ----

void TGMMTimelineServices::SetPresentationMode(bool Value) {
  if (TGlobalMediaManager* gmm = Transport()) gmm->SetPresentationMode(Value);
}

TUndo_Manager* TGMMCommandEditorServices::UndoManager(TCommandListmanager* Store) {
  TMehrSpurProjekt* document = Store ? Store->MehrSpurProjekt() : nullptr;
  return document ? document->UndoManager() : nullptr;
}

bool TGMMCommandEditorServices::EnterPlaybackLockShared(uint32_t TimeOutMs) {
  // The limit is applied while the value is still unsigned: 0xFFFFFFFF becomes 2147483647 ms,
  // where a plain cast would give -1. The false must match the one in LeavePlaybackLockShared.
  return TGlobalMediaManager::EnterCriticalSection_Playback(false, int32_t(std::min<uint32_t>(TimeOutMs, INT32_MAX)));
}

void TGMMCommandEditorServices::LeavePlaybackLockShared() { TGlobalMediaManager::LeaveCriticalSection_Playback(false); }

bool TGMMCommandEditorServices::ApplicationNotReady() { return ProgramNotRunning.load(); }
