#pragma once
// The project document and its command store as the transport reads them, the timeline's
// services the transport calls, and the transport as the project document reaches it
// (IProjectTransportHook): a document read into a timeline is handed to the transport, and a
// document being destroyed is taken away from it first.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/MehrSpurProjekt_Hooks.h"

class TCommandListmanager;
class TMehrSpurProjekt;
class TBaseCustomMehrSpurControl;

// TCommandListmanager as IGMM_CommandListManager. The store must outlive the adapter.
class TGMMCommandListManagerAdapter final : public IGMM_CommandListManager {
 public:
  explicit TGMMCommandListManagerAdapter(TCommandListmanager* AStore) : FStore(AStore) {}
  TCommandListmanager* Store() const { return FStore; }

  void IdleAction(int64_t IdleTime) override;
  bool Enter_CS_CommandListManager(bool Exclusive, int32_t& ThreadSlot, uint32_t TimeOutMS) override;
  void Leave_CS_CommandListManager(bool Exclusive, int32_t& ThreadSlot) override;
  int32_t GetSelectedCommandsCount() override;
  // The track class is the registered one of the command's track class name; nullptr when the
  // timeline registered none of that name.
  bool GetSelectedCommand(int32_t Index, int32_t& Address, IGMM_SpurControlClass*& SpurControlClass) override;

 private:
  TCommandListmanager* FStore;
};

// TMehrSpurProjekt as IGMM_MehrSpurProjekt. The document must outlive the adapter; the
// transport lets go of it in ProjectClosing.
class TGMMProjektAdapter final : public IGMM_MehrSpurProjekt {
 public:
  explicit TGMMProjektAdapter(TMehrSpurProjekt* AProjekt);
  TMehrSpurProjekt* Projekt() const { return FProjekt; }

  int64_t ProjektLength() const override;
  void SetProjektLength(int64_t Value) override;
  bool FileDirty() const override;
  void SetFileDirty(bool Value) override;
  QString ProjektDateiName() const override;
  bool IsLoadingCommands() const override;
  IGMM_CommandListManager* CommandListManager() override { return &FStore; }

 private:
  TMehrSpurProjekt* FProjekt;
  TGMMCommandListManagerAdapter FStore;
};

// The transport's view of a timeline control, made by the timeline's adapter, which registers
// it for its control here while both exist. ProjectOpened binds the registered view.
void RegisterGMMMehrSpurControl(TBaseCustomMehrSpurControl* Control, IGMM_MehrSpurControl* View);
void UnregisterGMMMehrSpurControl(TBaseCustomMehrSpurControl* Control);
IGMM_MehrSpurControl* GMMMehrSpurControlOf(TBaseCustomMehrSpurControl* Control);

// The timeline's services the transport calls (the edit mode's cursor).
class TGMMTimeline final : public IGMM_Timeline {
 public:
  void SetDefaultCursorOfTrackUnderMouse(int32_t Cursor) override;
};

// The transport (GlobalMediaManager) behind the project document's hook. Without a transport
// every answer is the hook's own neutral one.
class TGMMProjectTransport final : public IProjectTransportHook {
 public:
  bool EnterCriticalSection_Playback(uint32_t TimeOutMs) override;
  void LeaveCriticalSection_Playback() override;
  bool IsProjectLoading() override;
  void RaiseIsProjectLoading(bool Raise) override;
  bool IsMacroLoading() override;
  void SetIsMacroLoading(bool Value) override;
  bool IsProjectSaving() override;
  void SetIsProjectSaving(bool Value) override;
  bool IsSaving() override;
  bool IsBusyLoadingOrSaving() override;
  bool IsModifiedWhileLoading() override;
  void SetIsModifiedWhileLoading(bool Value) override;
  bool NoErrorMessageBoxes() override;
  void SetNoErrorMessageBoxes(bool Value) override;
  void SetUpdateDevices(bool Value) override;
  void Reset_Actuals(bool OnlyCommandrelated) override;
  bool IsCurrentProject(TMehrSpurProjekt* Projekt) override;
  void ProjectOpened(TMehrSpurProjekt* Projekt, TBaseCustomMehrSpurControl* Control) override;
  void ProjectClosing(TMehrSpurProjekt* Projekt) override;
  void SetStatusStopped() override;
  void SetStatusPaused() override;
  QString MSToTimeStr(int64_t MSec) override;
  void CollectedAddressesInfos_Write(TCommandListmanager* Store, TSectionItemDatei& File,
                                     const QString& Section) override;
  bool CollectedAddressesInfos_ReadAndCheck(TSectionItemDatei& File, const QString& Section,
                                            QString& Incompatible) override;
};

// The transport behind the command store's hook: play state and position, time texts, and the
// current project's store for the readers that run beside the frames (mixer, devices).
class TGMMTransportHook final : public ITransportHook {
 public:
  bool IsPlaying() override;
  int64_t GetPlayPosition() override;
  int64_t MSToPosition(int64_t MSec) override;
  QString PositionToTimeStr(int64_t Position, bool Shorten) override;
  void Reset_Actuals(bool OnlyCommandrelated) override;
  TCommandListmanager* CommandListManager() override;
};
