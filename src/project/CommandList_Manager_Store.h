#pragma once
// TCommandListmanager: the command store of one project. It owns every command of the project
// (the project ring), the command lists by class and address, the GUID index, and everything
// derived from the set of commands: selection and selected areas, groups, commands that use
// files, commands being dragged, the time scaler.
//
// Lock: the process-wide TSyncThreadAccessManager. Commands are written on the main thread only;
// creation, deletion, address changes and list insertions take exclusive access, reads and small
// changes shared access. When a thread's outermost exclusive access ends, UpdateLists runs, so
// every completed exclusive edit leaves lists, groups, selection and GUIDs consistent. When a
// thread's outermost access of a store (shared or exclusive) ends, the neighbour fitting that
// its edits asked for is done, so searches and positions never answer unfitted after an edit.
//
// Files of this class: _Store.cpp (lifetime, lock, ring, lookups, UpdateLists), _Selection.cpp
// (selection, groups, selected areas), _Drag.cpp (commands in progress, snapping, moving the
// selection), _TimeScaler.cpp (the time scaler), _UsedFiles.cpp (used files, folder watch, idle
// step). The track-editing operations of TCustomCommand (slots 2, 47, 49, 53, 54, 55, 68, 69, 82)
// are defined in CommandList_Manager_Editing.cpp.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/CommandList_Manager_Types.h"

class TCustomCommand;
class TCommandList;
class TSingleCommandList;
class TGUIDbasedCommandList;
class TGroupedCommandList;
class TInt64AreasSortedList;
class TKeeperOfCommandListKeeper;
class TScalerData;
class TCommandScalerData;
class TCommandsInProgressObject;
struct TSortedCommandListSearchStruct;
class TCommandListmanager;
class TUsedFilesFolderWatch;
class TMehrSpurProjekt;

// Cursor over the selected commands of one class (and classes derived from it).
struct TSelCommandSearchStruct {
  TCustomCommandClass SearchCommandClass = nullptr;
  int32_t SearchIndex = 0;
};

// Repaint request to the timeline: first and last position, track class, address, command class.
using TRePaintAreaEvent = std::function<void(int64_t Pos1, int64_t Pos2, TSpurControlClass SpurClass,
                                             int32_t Address, TCustomCommandClass CommandClass)>;
using TStoreNotifyEvent = std::function<void(TCommandListmanager* Sender)>;

// One entry of the commands in progress (sorted by its key, the command reference as decimal
// text, as the set is ordered).
struct TCommandsInProgressEntry {
  QString Key;
  TCommandsInProgressObject* Object = nullptr;
};

// Size and last write time (file-system ticks) of a used file.
struct TUsedFileIdentity {
  int64_t Size = -1;
  int64_t WriteTime = 0;
  bool operator==(const TUsedFileIdentity&) const = default;
};

// Number of commands above which a multi-command edit suspends the store's updates.
inline constexpr int32_t CommandBulkThreshold = 1;

// A bulk step of the calling thread, which already holds exclusive access to the stores:
// store entries made inside it are answered at once instead of through the access manager
// (whose thread lookup costs system calls on every command of a bulk edit). Entries must be
// left inside the step they were made in.
class TStoreBulkExclusiveScope {
 public:
  TStoreBulkExclusiveScope();
  ~TStoreBulkExclusiveScope();
  TStoreBulkExclusiveScope(const TStoreBulkExclusiveScope&) = delete;
  TStoreBulkExclusiveScope& operator=(const TStoreBulkExclusiveScope&) = delete;

  // Inline, so the setters' many entries of a bulk step cost no call: true when this thread is
  // inside a step (the entry is answered), false when the store must be entered.
  static bool AnswerEntry() {
    if (tDepth <= 0) return false;
    ++tAnswered;
    return true;
  }
  // True when the leave belongs to an entry answered inside the step.
  static bool AnswerLeave() {
    if (tDepth <= 0 || tAnswered <= 0) return false;
    --tAnswered;
    return true;
  }

 private:
  // Bulk steps of this thread and the entries answered in them.
  static inline thread_local constinit int32_t tDepth = 0;
  static inline thread_local constinit int32_t tAnswered = 0;
};

class TCommandListmanager {
 public:
  // AOwnerServices: the project's services to the store (nullptr: neutral answers); the
  // project document passes itself for both.
  explicit TCommandListmanager(TMehrSpurProjekt* AParentMehrSpurProjekt,
                               ICommandListManagerOwner* AOwnerServices = nullptr);
  ~TCommandListmanager();
  TCommandListmanager(const TCommandListmanager&) = delete;
  TCommandListmanager& operator=(const TCommandListmanager&) = delete;

  // ---- access lock ----
  // aThreadIndex may be nullptr (a process-wide hint is used); aTimeOut in ms.
  bool Enter_CS_CommandListManager(bool ExclusiveAccess, int32_t* aThreadIndex = nullptr,
                                   uint32_t aTimeOut = TSyncThreadAccessManager::INFINITE);
  // Ending a thread's outermost exclusive access runs UpdateLists first (still holding it);
  // ending its outermost access of this store fits what it flagged (NeedsFitting).
  void Leave_CS_CommandListManager(bool ExclusiveAccess, int32_t* aThreadIndex = nullptr);
  // The calling thread flagged lists or commands of this store for sorting or position
  // recalculation: it fits them when its outermost access of the store ends (or when the
  // store's updates resume, outside any access). Other threads' leaves leave them alone, since
  // only the editing thread writes.
  void NeedsFitting();
  bool InitCommandsAccess(TCommandsSearchStruct& SearchStruct, bool ExclusiveAccess);
  void ReleaseCommandsAccess(TCommandsSearchStruct& SearchStruct, bool ExclusiveAccess);

  // True while the suspension counter is 0. Writing false raises it, true lowers it.
  bool UpdateCommands_Mode() const { return FUpdateCommands_Mode.load() == 0; }
  void SetUpdateCommands_Mode(bool Value);
  // False while any store runs UpdateLists or this store's updates are suspended.
  bool AllowCommandsAccess_Mode() const;

  // ---- list generation ----
  // Moves on whenever a command list is made or freed, in any store, and when a store is
  // made: list pointers taken at one generation stay good while it stays the same.
  static uint64_t CommandListsGeneration() { return FCommandListsGeneration.load(std::memory_order_acquire); }
  static void CommandListsChanged() { FCommandListsGeneration.fetch_add(1, std::memory_order_acq_rel); }

  // ---- ring and lookups ----
  TCustomCommand* BaseUniqueCommand();
  TCustomCommand* CommandByGUID(int32_t Command_GUID);
  TCustomCommand* FindCommandByGUID(int32_t aCommandGUID);
  // The next GUID of this session: never one handed out before (also after the highest
  // commands were freed) and above every GUID in the index.
  int32_t NextFreeCommandGUID();
  TCustomCommand* Commands(int32_t Index, TCustomCommand*& LastCommandFound);
  TCustomCommand* Commands(int32_t Index, TCommandsSearchStruct& SearchStruct);
  TCommandList* FindFirstCommandList(TCommandListSearchStruct& SearchStruct);
  TCommandList* FindNextCommandList(TCommandListSearchStruct& SearchStruct);
  // No lock of its own.
  TCommandList* GetCommandList(TCustomCommandClass ACommandClass, int32_t AAddress, bool CreateIt);
  TCommandList* GetCommandListForCommand(TCustomCommand* ACommand, bool CreateIt);
  TCustomCommand* LastCommandOfClassAndAddressAtPosition(TCustomCommandClass aCommandClass,
                                                         int32_t aAddress, int64_t aPosition);
  bool GetLastCommandBeforeAreaFor(TCustomCommandClass aCommandClass, int32_t aAddess,
                                   int64_t SearchPosition, TCustomCommand*& ResultCommand);
  bool NoCommandsInAreaFor(TCustomCommandClass aCommandClass, int32_t aAddess, int64_t MinPos,
                           int64_t MaxPos, bool IncludingDauer, TCustomCommand* CommandToIgnore);
  int32_t CommandsCount();
  // The largest end of any command (positions in 100 ns).
  int64_t MaxPositionInProjekt(bool UpdateAnyway);

  // ---- maintenance ----
  // RecalcAll: NeedsRecalcAllCommands first, done in the update's own walk where it can.
  bool UpdateLists(bool Refresh, bool IgnoreUpdateCommands_ModeOFF, bool RecalcAll = false);
  void NeedsRecalcAllCommands();
  void FitPositionsToPossiblePositions_All();
  void DeleteAllCommands(bool DoUpdate);
  bool CommandsAddressesChanged();
  void SetCommandsAddressesChanged(bool Value);
  bool CommandsAddressesChanged_Reset();
  void RePaintAreaInTracks(int64_t Pos1, int64_t Pos2, TCustomCommandClass ACommandClass,
                           int32_t AAddress);
  TCustomCommand* ActualCommand();
  void SetActualCommand(TCustomCommand* Value);
  int32_t LastChangedTag() const { return FLastChangedTag.load(); }
  int32_t IncLastChangedTag() { return ++FLastChangedTag; }

  // True while UpdateLists of any store of the process runs.
  static bool AnyUpdateListsRunning();

  // ---- selection, groups, selected areas (_Selection.cpp) ----
  void Select(TCustomCommand* ACommand);
  void UnSelect(TCustomCommand* ACommand);
  void UnSelectAll();
  void SelectAll(TCustomCommandClass CommandType);
  void SelectAllInArea(int64_t APosLeft, int64_t APosRight);
  void DeleteAllSelected(bool RequestDLG, bool UndoMerken);
  int32_t SelectedCommandsCount();
  TCustomCommand* GetSelectedCommands(int32_t Index);
  bool SelectedCommandsAvail() const;
  TCustomCommand* FindFirstSelectedCommand(TCustomCommandClass CommandClass,
                                           TSelCommandSearchStruct& SearchStruct);
  TCustomCommand* FindNextSelectedCommand(TSelCommandSearchStruct& SearchStruct);
  int64_t SelectedCommands_MaxPosition(int64_t Default);
  int64_t SelectedCommands_MinPosition(int64_t Default);
  int64_t SelectedCommands_MinStartZeit(int64_t Default);
  TCustomCommand* SelectedCommand();
  void SetSelectedCommand(TCustomCommand* Value);
  bool CheckWhichCommandListsContainsSelectedCommands(bool ForcedUpdate);
  bool GetMinStartZeitAndAddressForTrackType(int64_t& Min_StartZeit, int32_t& Min_Address,
                                             TCustomSpurControl* BaseTrack, bool OnlySelected);
  bool CanGroup();
  bool IsSelectedAGroup();
  bool CanUnGroup() { return IsSelectedAGroup(); }
  void BuildGroup(bool Undo_Merken, const QString& Undo_Descr = QString());
  void UnGroup();
  void TotalUnGroup();
  TCustomCommand* FindFirstGroupedCommand(TCustomCommand* aCommand,
                                          TSortedCommandListSearchStruct& aCommandGroupSearchStruct,
                                          bool FindUngroupedCommands);
  TCustomCommand* FindNextGroupedCommand(TSortedCommandListSearchStruct& aCommandGroupSearchStruct);
  bool GetMinMaxGroupIDs(int32_t& Min_GroupID, int32_t& Max_GroupID, bool OnlySelected);
  void Ausgabe_Hinweistext();
  void RecalcGroupList();
  void RecalcSelectedLists();
  TInt64AreasSortedList* SelectedAreasList();

  // ---- commands in progress, snapping, moving the selection (_Drag.cpp) ----
  bool AddCommandInProgress(TCustomCommand* aCommand, TCommandsInProgressAction aAction,
                            bool AddAreaAction);
  void ClearCommandsInProgress(TCustomCommand* NewOwner);
  void RefreshCommandsInProgress();
  int32_t CommandsInProgressCount() const;
  TCustomCommand* GetCommandsInProgress(int32_t Index) const;
  TCommandsInProgressAction GetCommandsInProgressAction(int32_t Index) const;
  bool GetCommandsInProgressMoveAddressAllowed(int32_t Index) const;
  void SetCommandsInProgressMoveAddressAllowed(int32_t Index, bool Value);
  bool IsCommandInProgress(TCustomCommand* aCommand) const;
  bool IsCommandsInProgressOwner(TCustomCommand* aCommand) const;
  TCustomCommand* CommandsInProgressOwner() const { return FCommandsInProgressOwner; }
  // DeltaX in 100 ns, DeltaY in address steps; both may be narrowed.
  bool ProcessCommandsInProgress(TCustomCommand* BaseCommand, TMehrSpurmodus aMehrSpurModus,
                                 int64_t& DeltaX, int32_t& DeltaY);
  void SelectAllCommandsInProgress(bool UnselectIfExisting);
  void Selected_MoveStartZeit(int64_t& StartZeitDiff);
  void Selected_MoveAddress(int32_t& AddressDiff, TCustomSpurControl* BaseTrack,
                            bool DoCheckConnections);
  void MoveSelectedCommands_KeepConnections_Prepare(bool Reset) { (void)Reset; }
  void AutoCreateAndEnableTracks(bool CheckSelectedCommands, bool CheckCommandsInProgress);
  // SamplesPerPixel: positions per screen pixel.
  int64_t SnapPos(TCustomCommand* ACommand, int64_t NewPosition, int64_t OldPosition,
                  float SamplesPerPixel, bool ExcludeSelected, bool ExcludeCommandsInProgress,
                  int32_t SnapRangePixels);
  bool DragDropProcessing() const { return FDragDropProcessing; }
  void SetDragDropProcessing(bool Value);
  bool DragDropDropping() const { return FDragDropDropping; }
  void SetDragDropDropping(bool Value) { FDragDropDropping = Value; }
  // Removes a deleted command's entry (expects exclusive access held).
  void RemoveCommandInProgress(TCustomCommand* aCommand);
  // Unlinks and frees the scaler records of a command about to be freed (expects exclusive
  // access held), so the scaler's chain never points at a freed command.
  void DetachCommandScalerRecords(TCustomCommand* ACommand);

  // ---- time scaler (_TimeScaler.cpp) ----
  void Scaler_Init(TScalerMode NewScaler_Mode, bool DontShowScaleAreas);
  void Scaler_Reset();
  // Negative AreaStart / AreaEnd mean the source edge. UsedScalerData is always nullptr.
  void Scaler_SetData(int64_t AreaStart_Init, int64_t AreaEnd_Init, bool MoveAreaStart,
                      int64_t AreaStart, int64_t AreaEnd, TScalerData* UsedScalerData = nullptr);
  void Scaler_SetDeltaX(int64_t DeltaX);
  bool Scaler_SetScaling(int64_t DestStart, int64_t DestEnd, bool InvalidateTracks);
  bool Scaler_CheckScaleFactor();
  bool Scaler_MoveAreaStart() const;
  int64_t Scaler_Scale(int64_t aPos, bool DoPartialScale, bool* MovedMosition = nullptr) const;
  bool Scaler_CheckPositionForCommand(TCustomCommand* CheckCommand, int64_t CheckPosition,
                                      int64_t InitPosition, bool TrueAdjustScale_FalseAdjustMove,
                                      int64_t OffsetPosition, int64_t MinPosPossible,
                                      int64_t MaxPosPossible);
  TScalerData* Scaler_Data() const { return FScalerData; }
  TScalerMode Scaler_Mode() const { return FScalerMode; }
  void SetScaler_Mode(TScalerMode Value) { FScalerMode = Value; }
  TScalerAction Scaler_Action() const { return FScalerAction; }
  void SetScaler_Action(TScalerAction Value) { FScalerAction = Value; }
  bool Scaler_DontShowScaleAreas() const { return FScaler_DontShowScaleAreas; }
  void SetScaler_DontShowScaleAreas(bool Value) { FScaler_DontShowScaleAreas = Value; }
  bool Scaler_ScaleStartZeitOnly() const { return FScalerScaleStartZeitOnly; }
  void SetScaler_ScaleStartZeitOnly(bool Value) { FScalerScaleStartZeitOnly = Value; }
  bool Scaler_SingleMode() const { return FScaler_SingleMode; }
  bool Scaler_Active() const { return FScalerActive; }

  // ---- used files and the idle step (_UsedFiles.cpp) ----
  // IdleTime: program-clock milliseconds of this idle step. Main thread only.
  void IdleAction(int64_t IdleTime);
  void ForceRecalcCommandsWithUsedFilesList() { FNeedsRecalcCommandsWithUsedFilesList = true; }
  void RecalcCommandsWithUsedFilesList();
  QStringList UsedFilesList();
  TCustomCommand* GetCommandsWithUsedFiles(int32_t Index);
  int32_t CommandsWithUsedFilesCount();
  bool SearchFileNameInUsedFiles(QString& aCompleteFileName);
  bool ScanForChangedFilesInProgress() const;
  // NextTimeToCheck: program-clock milliseconds.
  void ForceScanAndUpdateAllFilesInCommandsWithUsedFilesList(int64_t NextTimeToCheck);
  void ScanForUsedFoldersChanged();
  void ClearFolderWatchList();
  QStringList UsedFoldersList();
  QStringList ActiveFoldersToScanForChangedFiles();
  // The folder watch (folders watched, their change notifications).
  TUsedFilesFolderWatch* FolderWatch() const { return FFolderWatch.get(); }

  // ---- owner ----
  TMehrSpurProjekt* ParentMehrSpurProjekt() const { return FParentMehrSpurProjekt; }
  TMehrSpurProjekt* MehrSpurProjekt() const { return FParentMehrSpurProjekt; }
  // Never nullptr.
  ICommandListManagerOwner& OwnerServices() const;
  TSingleCommandList* CurrentUndoCommandsList() const { return FCurrentUndoCommandsList; }
  TKeeperOfCommandListKeeper* KeeperOfCommandListKeeper() const { return FKeeperOfCommandListKeeper; }
  // The project is shown in a TMehrSpurControl.
  bool HasMehrSpurControl();

  // ---- fields (the command model's classes read and set them directly) ----
  TMehrSpurProjekt* FParentMehrSpurProjekt = nullptr;
  ICommandListManagerOwner* FOwnerServices = nullptr;
  TCustomCommand* FBaseUniqueCommandPtr = nullptr;
  std::atomic<int32_t> FLastChangedTag{0};
  bool FNeedsRecalcCommandsCount = false;
  int32_t FCommandsCount = 0;
  // Commands on the ring, deleted ones included until they are freed.
  int32_t FRingLength = 0;
  // The commands joined, read anew, deleted, moved out of their list or given another GUID
  // since the last list update, in the order they were noted: the update files and frees only
  // these. Past the limit, or when a list was emptied for refilling, it walks the whole ring.
  std::vector<TCustomCommand*> FCommandsNotedForListUpdate;
  bool FCommandsNotedOverflow = false;
  bool FListsEmptiedForRefill = false;
  void NoteCommandForListUpdate(TCustomCommand* C);
  // A noted command being freed leaves the list (its destructor).
  void ForgetCommandForListUpdate(TCustomCommand* C);
  bool FCommandsWereAdded = false;
  bool FCommandsWereDeleted = false;
  bool FNeedsRecalcGroupList = false;
  TGroupedCommandList* FGroupedCommandList = nullptr;
  bool FNeedsRecalcSelectedList = false;
  bool FNeedsRecalcSelectedAreasList = false;
  TSingleCommandList* FSelectedCommandsList = nullptr;
  TInt64AreasSortedList* FSelectedAreasList = nullptr;
  std::recursive_mutex FCommandsWithUsedFilesListsCS;
  bool FNeedsRecalcCommandsWithUsedFilesList = false;
  TSingleCommandList* FCommandsWithUsedFilesList = nullptr;
  // Sorted, compared ignoring ASCII case; no duplicates.
  QStringList FUsedFilesList;
  // File names (duplicates kept), each with the index of its full name in FUsedFilesList.
  QStringList FUsedFileNamesList;
  std::vector<int32_t> FUsedFileNamesList_Index;
  // Folders of the used files; watched through FFolderWatch.
  QStringList FUsedFoldersList;
  QStringList FActiveFoldersToScanForChangedFiles;
  int32_t FScanAndUpdateAllUsedFiles_Index = -1;
  int64_t FScanAndUpdateAllUsedFilesStartTime = 0;
  int64_t FFolderWatcherNextUpdateTime = 0;
  int32_t FScanForUsedFoldersChanged_ScanListIndex = -1;
  TKeeperOfCommandListKeeper* FKeeperOfCommandListKeeper = nullptr;
  std::atomic<int32_t> FUpdateCommands_Mode{0};
  bool FUpdateCommands_Mode_EnteredExclusiveAccess = false;
  // Set by every command read or moved, reset by its readers on any thread: a flag, no lock.
  std::atomic<bool> FCommandsAddressesChanged{false};
  int64_t FMaxPositionInProjekt = 0;
  bool FNeedsUpdateMaxPositionInProjekt = false;
  // Commands being dragged, ordered by key.
  std::vector<TCommandsInProgressEntry> FCommandsInProgress;
  TCustomCommand* FCommandsInProgressOwner = nullptr;
  std::recursive_mutex CS_CheckRekursion;
  uint32_t MasterThreadID = 0;
  TCustomCommand* FActualCommand = nullptr;
  TStoreNotifyEvent EvActualCommandChanged;
  TCustomCommand* FSelectedCommand = nullptr;
  TScalerMode FScalerMode = smScaleAll;
  TScalerAction FScalerAction = saScale;
  bool FScalerScaleStartZeitOnly = false;
  bool FScalerActive = false;
  bool FScaler_DontShowScaleAreas = false;
  bool FScaler_SingleMode = false;
  TCommandScalerData* FirstCommandScalerDataObject = nullptr;
  TScalerData* FScalerData = nullptr;
  int64_t FScanAndUpdateLastFileTime = 0;
  QDateTime FScanAndUpdateLastDate;
  QDateTime FScanAndUpdateNextDate;
  TGUIDbasedCommandList* FCommandGUIDList = nullptr;
  TSingleCommandList* FCurrentUndoCommandsList = nullptr;
  bool FDragDropProcessing = false;
  bool FDragDropDropping = false;
  std::atomic<int32_t> FWithinExclusiveAccessAreaCounter{0};
  bool FIsDestroying = false;
  TRePaintAreaEvent OnRePaintAreaInTracks;
  bool MultiSelect = false;
  bool NeedsUpdate_HinweisText = false;
  std::atomic<bool> NeedsDisplayTitel{false};
  // Highest GUID handed out in this session, so a freed highest GUID is never given again.
  int32_t FHighestCommandGUIDIssued = 0;

  TStoreNotifyEvent& OnActualCommandChanged() { return EvActualCommandChanged; }

 private:
  static inline std::atomic<uint64_t> FCommandListsGeneration{1};
  // The thread (its tag) whose flags wait for its fit; nullptr when none.
  std::atomic<const void*> FFitPendingThread{nullptr};
  // Runs UpdateLists when a thread's outermost exclusive access ends.
  void ExclusiveAccessLeft(TSyncThreadAccessManager* Sender);
  // ExclusiveAccessLeft as the access manager takes it, built once rather than on every leave.
  const TSyncAccessNotifyEvent FExclusiveAccessLeftEvent{
      [this](TSyncThreadAccessManager* Sender) { ExclusiveAccessLeft(Sender); }};
  // The fit of NeedsFitting, run by the flagging thread while it still holds its access.
  void FitFlaggedByThisThread();
  bool UpdateListsHasWork(bool Refresh) const;
  // Step 4 of UpdateLists for one deleted command: out of every list, then freed.
  void FreeDeletedCommand(TCustomCommand* C);
  // Whether a live noted command's GUID is held by another command too (which one keeps it
  // is decided by the walk over the whole ring).
  bool NotedGUIDRepeated(const std::vector<TCustomCommand*>& Noted);
  // Expect shared access held.
  void AddCommandSelectedRecursive(TCustomCommand* ACommand, bool SingleMode);
  void CheckCommandForChangedFiles(TCustomCommand* ACommand);
  // Whether a used file changed since the last finished scan (once per file and scan).
  bool FileChangedInThisScan(const QString& FileName);
  void ScanAndUpdateSlice();
  bool IsCurrentlyShownByVisualEngine(TCustomCommand* ACommand);
  int32_t FindCommandInProgressIndex(TCustomCommand* aCommand) const;
  void RecalcSelectedAreasFromList();

  std::unique_ptr<TUsedFilesFolderWatch> FFolderWatch;
  // Identity of every used file as last seen, keyed by the upper-case name (guarded by
  // FCommandsWithUsedFilesListsCS); the files found changed in the running scan.
  std::map<QString, TUsedFileIdentity> FUsedFileIdentities;
  std::set<QString> FChangedFilesOfScan;
};
