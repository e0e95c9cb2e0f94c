// TCommandListmanager: lifetime, access lock, project ring, lookups and UpdateLists.

#include "project/CommandList_Manager_Store.h"
#include "core/Global_StartupManager_State.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_UsedFiles.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

// One flag for all stores of the process: UpdateLists never runs inside itself.
std::atomic<bool> g_UpdateListsRunning{false};
// The thread-index hint of callers that pass none: one cached slot per thread.
thread_local int32_t t_DefaultThreadIndex = -1;
// Up to this many selected commands filed anew join the selection without a rebuild.
constexpr size_t kSelectedFiledIncremental = 64;
// Up to this many noted commands the list update looks at them alone; past it, a walk of the
// ring (as when a project is read) costs less than keeping the notes.
constexpr size_t kNotedForListUpdateMax = 4096;


// This thread's open accesses per store (a handful at most), so its outermost leave of a
// store is known; and a tag whose address names the thread without a system call. A plain
// array, not a vector: a thread-local with a destructor is gone before the program's statics,
// and a static project freeing its store at exit still enters and leaves it.
struct TThreadStoreDepth {
  const TCommandListmanager* Store;
  int32_t Depth;
};
constexpr int32_t kMaxStoresPerThread = 32;
struct TThreadStoreDepths {
  TThreadStoreDepth Items[kMaxStoresPerThread];
  int32_t Count;
  TThreadStoreDepth* begin() { return Items; }
  TThreadStoreDepth* end() { return Items + Count; }
  TThreadStoreDepth& back() { return Items[Count - 1]; }
  void pop_back() { --Count; }
  // False (logged) when the thread holds accesses of too many stores: that store's outermost
  // leave then does not fit what its edits flagged; the next list update does.
  bool push_back(const TThreadStoreDepth& D) {
    if (Count >= kMaxStoresPerThread) return false;
    Items[Count++] = D;
    return true;
  }
};
static_assert(std::is_trivially_destructible_v<TThreadStoreDepths>);
thread_local TThreadStoreDepths t_StoreDepths{};
thread_local const char t_ThreadTag = 0;
const TSyncAccessNotifyEvent kNoAccessEvent;

TThreadStoreDepth* FindStoreDepth(const TCommandListmanager* Store) {
  TThreadStoreDepths& depths = t_StoreDepths;
  // Almost always the one store the thread works in.
  if (depths.Count > 0 && depths.Items[0].Store == Store) return &depths.Items[0];
  for (int32_t i = 1; i < depths.Count; ++i)
    if (depths.Items[i].Store == Store) return &depths.Items[i];
  return nullptr;
}

void DropStoreDepth(TThreadStoreDepth* D) {
  // The last entry (the usual case) is not copied onto itself: that read of what the entry just
  // wrote stalled every outermost leave.
  if (D != &t_StoreDepths.back()) *D = t_StoreDepths.back();
  t_StoreDepths.pop_back();
}

ICommandListManagerOwner& NeutralOwner() {
  static ICommandListManagerOwner owner;
  return owner;
}

// Clears the process-wide flag on every way out of UpdateLists.
struct TUpdateListsFlagScope {
  bool Active = false;
  ~TUpdateListsFlagScope() {
    if (Active) g_UpdateListsRunning = false;
  }
};

// Gives back the exclusive access UpdateLists took directly from the access manager.
struct TDirectExclusiveScope {
  bool Held = false;
  void Enter() { Held = GlobalSyncAccess(true, t_DefaultThreadIndex, true); }
  ~TDirectExclusiveScope() {
    if (Held) GlobalSyncAccess(false, t_DefaultThreadIndex, true);
  }
};

}  // namespace

// ---- lifetime -------------------------------------------------------------------------------

TCommandListmanager::TCommandListmanager(TMehrSpurProjekt* AParentMehrSpurProjekt,
                                         ICommandListManagerOwner* AOwnerServices)
    : FParentMehrSpurProjekt(AParentMehrSpurProjekt), FOwnerServices(AOwnerServices) {
  FGroupedCommandList = new TGroupedCommandList(QStringLiteral("GroupedCommandsList: "));
  FSelectedCommandsList = new TSingleCommandList(QStringLiteral("SelectedCommandsList: "));
  FSelectedAreasList = new TInt64AreasSortedList();
  FCommandsWithUsedFilesList = new TSingleCommandList(QStringLiteral("CommandsWithUsedFilesList: "));
  FCurrentUndoCommandsList = new TSingleCommandList(QStringLiteral("CurrentUndoCommandsList: "));
  FCommandGUIDList = new TGUIDbasedCommandList();
  FKeeperOfCommandListKeeper = new TKeeperOfCommandListKeeper(this);
  FScalerData = new TScalerData(this);
  MasterThreadID = GetCurrentThreadId();
  FScanAndUpdateLastDate = QDateTime::currentDateTime();
  FScanAndUpdateLastFileTime = DateTimeToFileTime(FScanAndUpdateLastDate);
  FFolderWatch = std::make_unique<TUsedFilesFolderWatch>();
  // A new store may sit where a freed one was.
  CommandListsChanged();
}

TCommandListmanager::~TCommandListmanager() {
  const QString projectName = FOwnerServices ? FOwnerServices->ProjektDateiName() : QString();
  const QString what = QStringLiteral("Releasing CommandListManager") +
                       (FOwnerServices ? QStringLiteral("[") + projectName + QStringLiteral("]")
                                       : QStringLiteral("[no project]"));
  CommandListManagerLog(what + QStringLiteral("..."));
  // Updates stay suspended for good: nothing may rebuild while the store comes down.
  FUpdateCommands_Mode.fetch_add(1);
  const bool entered = Enter_CS_CommandListManager(true);
  try {
    FIsDestroying = true;
    for (TCustomCommand* c : FCommandsNotedForListUpdate) c->FNotedForListUpdate = false;
    FCommandsNotedForListUpdate.clear();
    ClearCommandsInProgress(nullptr);
    FCommandGUIDList->Clear();
    FCurrentUndoCommandsList->Clear();
    FSelectedCommandsList->Clear();
    FActualCommand = nullptr;
    FSelectedCommand = nullptr;
    TCustomCommand* c = BaseUniqueCommand();
    while (c) {
      TCustomCommand* next = c->FNextUniqueCommandPtr;
      if (c->FParentCommandList) c->FParentCommandList->Clear();
      delete c;
      c = next;
    }
    FBaseUniqueCommandPtr = nullptr;
    FreeAndNilLogged(FKeeperOfCommandListKeeper);
    FreeAndNilLogged(FGroupedCommandList);
    FreeAndNilLogged(FSelectedCommandsList);
    FreeAndNilLogged(FSelectedAreasList);
    {
      std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
      ClearFolderWatchList();
      FreeAndNilLogged(FCommandsWithUsedFilesList);
      FUsedFilesList.clear();
      FUsedFileNamesList.clear();
      FUsedFileNamesList_Index.clear();
      FActiveFoldersToScanForChangedFiles.clear();
    }
    FreeAndNilLogged(FScalerData);
    FirstCommandScalerDataObject = nullptr;
    FCommandsInProgress.clear();
    FreeAndNilLogged(FCommandGUIDList);
    FreeAndNilLogged(FCurrentUndoCommandsList);
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListManager.Destroy exception: ") + QString::fromUtf8(e.what()));
  }
  if (entered) {
    // Only the access itself is given back: no UpdateLists for a store that is gone. Its
    // depth entry goes too, or a store made later at this address would inherit it.
    GlobalSyncAccess(false, t_DefaultThreadIndex, true);
    if (TThreadStoreDepth* d = FindStoreDepth(this)) DropStoreDepth(d);
    if (FWithinExclusiveAccessAreaCounter.fetch_sub(1) == 1) SetSystemBusy(false);
  }
  CommandListManagerLog(what + QStringLiteral("...OK"));
}

ICommandListManagerOwner& TCommandListmanager::OwnerServices() const {
  return FOwnerServices ? *FOwnerServices : NeutralOwner();
}

bool TCommandListmanager::HasMehrSpurControl() { return StoreTimelineHook().HasMehrSpurControl(this); }

bool TCommandListmanager::AnyUpdateListsRunning() { return g_UpdateListsRunning.load(); }

// ---- access lock ----------------------------------------------------------------------------

TStoreBulkExclusiveScope::TStoreBulkExclusiveScope() { ++tDepth; }

TStoreBulkExclusiveScope::~TStoreBulkExclusiveScope() {
  if (--tDepth > 0) return;
  // Entries left open inside the step must not answer for entries made after it.
  if (tAnswered != 0)
    CommandListManagerLog(QStringLiteral("TStoreBulkExclusiveScope: ") + QString::number(tAnswered) +
                          QStringLiteral(" store entries not left"));
  tAnswered = 0;
}

bool TCommandListmanager::Enter_CS_CommandListManager(bool ExclusiveAccess, int32_t* aThreadIndex,
                                                      uint32_t aTimeOut) {
  if (TStoreBulkExclusiveScope::AnswerEntry()) return true;
  int32_t& index = aThreadIndex ? *aThreadIndex : t_DefaultThreadIndex;
  const bool ok = GlobalSyncAccess(true, index, ExclusiveAccess, kNoAccessEvent, aTimeOut);
  if (ok && ExclusiveAccess && FWithinExclusiveAccessAreaCounter.fetch_add(1) == 0) SetSystemBusy(true);
  if (ok) {
    if (TThreadStoreDepth* d = FindStoreDepth(this))
      ++d->Depth;
    else if (!t_StoreDepths.push_back({this, 1}))
      CommandListManagerLog(QStringLiteral("CommandlistManager: more than ") + QString::number(kMaxStoresPerThread) +
                            QStringLiteral(" stores entered by one thread; fitting left to the next list update"));
  }
  return ok;
}

void TCommandListmanager::Leave_CS_CommandListManager(bool ExclusiveAccess, int32_t* aThreadIndex) {
  if (TStoreBulkExclusiveScope::AnswerLeave()) return;
  if (TThreadStoreDepth* d = FindStoreDepth(this)) {
    // The outermost leave fits while the access is still held, so no reader that enters
    // after it sees the edit unfitted.
    if (d->Depth == 1 && FFitPendingThread.load(std::memory_order_relaxed) == &t_ThreadTag) {
      FitFlaggedByThisThread();
      // The fit enters and leaves stores itself, which may move this entry.
      d = FindStoreDepth(this);
    }
    if (d != nullptr && --d->Depth <= 0) DropStoreDepth(d);
  }
  int32_t& index = aThreadIndex ? *aThreadIndex : t_DefaultThreadIndex;
  const bool left = GlobalSyncAccess(false, index, ExclusiveAccess, FExclusiveAccessLeftEvent);
  // An unpaired leave (refused by the access manager) must not unbalance the busy counter.
  if (left && ExclusiveAccess) {
    int32_t v = FWithinExclusiveAccessAreaCounter.load();
    while (v > 0 && !FWithinExclusiveAccessAreaCounter.compare_exchange_weak(v, v - 1)) {
    }
    if (v == 1) SetSystemBusy(false);
  }
}

void TCommandListmanager::ExclusiveAccessLeft(TSyncThreadAccessManager* /*Sender*/) {
  if (FIsDestroying || ProgramNotRunning.load()) return;
  UpdateLists(false, false);
}

void TCommandListmanager::NeedsFitting() {
  if (FKeeperOfCommandListKeeper != nullptr) FKeeperOfCommandListKeeper->FNeedsChecking_CommandLists = true;
  FFitPendingThread.store(&t_ThreadTag, std::memory_order_relaxed);
}

void TCommandListmanager::NoteCommandForListUpdate(TCustomCommand* C) {
  if (C == nullptr || C->FNotedForListUpdate || FCommandsNotedOverflow || FIsDestroying) return;
  if (FCommandsNotedForListUpdate.size() >= kNotedForListUpdateMax) {
    for (TCustomCommand* c : FCommandsNotedForListUpdate) c->FNotedForListUpdate = false;
    FCommandsNotedForListUpdate.clear();
    FCommandsNotedOverflow = true;
    return;
  }
  C->FNotedForListUpdate = true;
  FCommandsNotedForListUpdate.push_back(C);
}

void TCommandListmanager::ForgetCommandForListUpdate(TCustomCommand* C) {
  if (C == nullptr || !C->FNotedForListUpdate) return;
  C->FNotedForListUpdate = false;
  auto& noted = FCommandsNotedForListUpdate;
  const auto it = std::find(noted.begin(), noted.end(), C);
  if (it != noted.end()) noted.erase(it);
}

void TCommandListmanager::FitFlaggedByThisThread() {
  // Suspended updates and a running list update fit later, as they always have.
  if (FIsDestroying || ProgramNotRunning.load() || !AllowCommandsAccess_Mode()) return;
  FFitPendingThread.store(nullptr, std::memory_order_relaxed);
  TKeeperOfCommandListKeeper* k = FKeeperOfCommandListKeeper;
  if (k == nullptr) return;
  if (FCommandsWereAdded || FCommandsWereDeleted || k->FNeedsRecalcAll) {
    // Commands to file or free: the whole list update, which takes exclusive access.
    UpdateLists(false, false);
  } else if (k->FNeedsChecking_CommandLists) {
    // Only positions and order: fitted under the access this thread holds, as the setters
    // themselves do; no exclusive access unless a list must be sorted.
    k->FNeedsChecking_CommandLists = false;
    k->FitFlaggedLists();
  }
}

bool TCommandListmanager::InitCommandsAccess(TCommandsSearchStruct& SearchStruct, bool ExclusiveAccess) {
  const bool ok = Enter_CS_CommandListManager(ExclusiveAccess, &SearchStruct.ThreadIndex);
  if (ok) UpdateLists(false, true);
  SearchStruct.SearchedIndex = -1;
  SearchStruct.SearchedCommandList = nullptr;
  return ok;
}

void TCommandListmanager::ReleaseCommandsAccess(TCommandsSearchStruct& SearchStruct, bool ExclusiveAccess) {
  Leave_CS_CommandListManager(ExclusiveAccess, &SearchStruct.ThreadIndex);
}

void TCommandListmanager::SetUpdateCommands_Mode(bool Value) {
  if (Value) {
    // Never below 0: an unpaired resume must not make a later suspension ineffective.
    int32_t v = FUpdateCommands_Mode.load();
    while (v > 0 && !FUpdateCommands_Mode.compare_exchange_weak(v, v - 1)) {
    }
  } else {
    FUpdateCommands_Mode.fetch_add(1);
  }
  // Resumed outside any access of this thread: no leave is coming to fit what waited.
  if (Value && UpdateCommands_Mode() && FindStoreDepth(this) == nullptr &&
      FFitPendingThread.load(std::memory_order_relaxed) == &t_ThreadTag) {
    TStoreAccess access(this, false);
  }
}

bool TCommandListmanager::AllowCommandsAccess_Mode() const {
  return !g_UpdateListsRunning.load() && UpdateCommands_Mode();
}

// ---- ring and lookups -----------------------------------------------------------------------

TCustomCommand* TCommandListmanager::BaseUniqueCommand() {
  TCustomCommand* head = FBaseUniqueCommandPtr;
  if (head && head->FPrevUniqueCommandPtr) {
    while (head->FPrevUniqueCommandPtr) head = head->FPrevUniqueCommandPtr;
    FBaseUniqueCommandPtr = head;
  }
  return head;
}

TCustomCommand* TCommandListmanager::CommandByGUID(int32_t Command_GUID) {
  for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr)
    if (c->FCommandGUID == Command_GUID) return c;
  return nullptr;
}

TCustomCommand* TCommandListmanager::FindCommandByGUID(int32_t aCommandGUID) {
  if (!FCommandGUIDList) return nullptr;
  int32_t index = -1;
  if (!FCommandGUIDList->Find(aCommandGUID, index)) return nullptr;
  TCustomCommand* c = FCommandGUIDList->GetCommand(index);
  return c && c->FCommandGUID == aCommandGUID ? c : nullptr;
}

int32_t TCommandListmanager::NextFreeCommandGUID() {
  int32_t highest = 0;
  if (FCommandGUIDList) {
    const int32_t n = FCommandGUIDList->Count();
    if (n > 0)
      if (TCustomCommand* last = FCommandGUIDList->GetCommand(n - 1)) highest = last->FCommandGUID;
  }
  // Above every GUID seen in this session too, so the GUIDs of freed commands (also the
  // highest ones) are never handed out again.
  highest = std::max(highest, FHighestCommandGUIDIssued);
  if (highest >= std::numeric_limits<int32_t>::max()) {
    CommandListManagerLog(QStringLiteral("CommandlistManager: NextFreeCommandGUID: GUID range exhausted"));
    return -1;
  }
  return highest + 1;
}

TCustomCommand* TCommandListmanager::Commands(int32_t Index, TCustomCommand*& LastCommandFound) {
  TCustomCommand* c = (Index == 0 || !LastCommandFound) ? BaseUniqueCommand()
                                                        : LastCommandFound->FNextUniqueCommandPtr;
  while (c && c->FCommandDeleted) c = c->FNextUniqueCommandPtr;
  LastCommandFound = c;
  return c;
}

TCustomCommand* TCommandListmanager::Commands(int32_t Index, TCommandsSearchStruct& SearchStruct) {
  if (!FKeeperOfCommandListKeeper) return nullptr;
  if (Index == 0 || (!SearchStruct.SearchedCommandList && SearchStruct.SearchedIndex < 0)) {
    SearchStruct.SearchedCommandList = FKeeperOfCommandListKeeper->FindFirst(SearchStruct.SearchedCLSS);
    SearchStruct.SearchedCommandList_CommandIndex = 0;
  }
  SearchStruct.SearchedIndex = Index;
  while (SearchStruct.SearchedCommandList) {
    TCommandList* list = SearchStruct.SearchedCommandList;
    if (SearchStruct.SearchedCommandList_CommandIndex < list->CommandCount())
      return list->GetCommand(SearchStruct.SearchedCommandList_CommandIndex++);
    SearchStruct.SearchedCommandList = FKeeperOfCommandListKeeper->FindNext(SearchStruct.SearchedCLSS);
    SearchStruct.SearchedCommandList_CommandIndex = 0;
  }
  return nullptr;
}

TCommandList* TCommandListmanager::FindFirstCommandList(TCommandListSearchStruct& SearchStruct) {
  return FKeeperOfCommandListKeeper ? FKeeperOfCommandListKeeper->FindFirst(SearchStruct) : nullptr;
}

TCommandList* TCommandListmanager::FindNextCommandList(TCommandListSearchStruct& SearchStruct) {
  return FKeeperOfCommandListKeeper ? FKeeperOfCommandListKeeper->FindNext(SearchStruct) : nullptr;
}

TCommandList* TCommandListmanager::GetCommandList(TCustomCommandClass ACommandClass, int32_t AAddress,
                                                  bool CreateIt) {
  if (!ACommandClass || !FKeeperOfCommandListKeeper) return nullptr;
  return FKeeperOfCommandListKeeper->CommandList(ACommandClass, AAddress, CreateIt);
}

TCommandList* TCommandListmanager::GetCommandListForCommand(TCustomCommand* ACommand, bool CreateIt) {
  if (!ACommand || !ACommand->ClassType()) return nullptr;
  return GetCommandList(ACommand->ClassType()->CommandClass(), ACommand->FAddress, CreateIt);
}

TCustomCommand* TCommandListmanager::LastCommandOfClassAndAddressAtPosition(TCustomCommandClass aCommandClass,
                                                                             int32_t aAddress,
                                                                             int64_t aPosition) {
  TStoreAccess access(this, false);
  if (!access.Held()) return nullptr;
  TCustomCommand* result = nullptr;
  if (TCommandList* list = GetCommandList(aCommandClass, aAddress, false))
    result = list->LastCommandInPosition(aPosition);
  return result;
}

bool TCommandListmanager::GetLastCommandBeforeAreaFor(TCustomCommandClass aCommandClass, int32_t aAddess,
                                                      int64_t SearchPosition, TCustomCommand*& ResultCommand) {
  ResultCommand = nullptr;
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  bool result = false;
  if (TCommandList* list = GetCommandList(aCommandClass, aAddess, false)) {
    const int32_t i = list->IndexOfLastCommandInPosition(SearchPosition);
    if (i >= 0) {
      ResultCommand = list->GetCommand(i);
      result = ResultCommand != nullptr;
    }
  }
  return result;
}

bool TCommandListmanager::NoCommandsInAreaFor(TCustomCommandClass aCommandClass, int32_t aAddess, int64_t MinPos,
                                              int64_t MaxPos, bool IncludingDauer,
                                              TCustomCommand* CommandToIgnore) {
  TStoreAccess access(this, false);
  if (!access.Held()) return true;
  bool result = true;
  TCommandList* list = GetCommandList(aCommandClass, aAddess, false);
  if (list) {
    int32_t first = list->IndexOfFirstCommandBehindPosition(MinPos, -1);
    int32_t last = list->IndexOfLastCommandInPosition(MaxPos);
    if (CommandToIgnore && CommandToIgnore->ClassType() &&
        CommandToIgnore->ClassType()->CommandClass() == list->CommandClass() &&
        CommandToIgnore->FAddress == list->CommandAddress()) {
      const int32_t own = CommandToIgnore->FCommandList_Index;
      if (first == own) first = first - 1;
      if (last == own) last = (last >= list->CommandCount() - 1) ? -1 : last + 1;
    }
    int64_t edgeA = 0;
    if (first >= 0)
      if (TCustomCommand* c = list->GetCommand(first))
        edgeA = c->FPossibleStartZeit + (IncludingDauer ? c->FPossibleDauer : 0);
    int64_t edgeB = Int64MAX;
    if (last >= 0)
      if (TCustomCommand* c = list->GetCommand(last)) edgeB = c->FPossibleStartZeit;
    const auto inside = [&](int64_t e) { return e > MinPos && e < MaxPos; };
    result = !(inside(edgeA) || inside(edgeB));
  }
  return result;
}

int32_t TCommandListmanager::CommandsCount() {
  if (!FNeedsRecalcCommandsCount) return FCommandsCount;
  TStoreAccess access(this, false);
  if (!access.Held()) return FCommandsCount;
  int32_t n = 0;
  for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) ++n;
  FCommandsCount = n;
  FNeedsRecalcCommandsCount = false;
  return FCommandsCount;
}

int64_t TCommandListmanager::MaxPositionInProjekt(bool UpdateAnyway) {
  if (!(UpdateAnyway || (UpdateCommands_Mode() && (FNeedsUpdateMaxPositionInProjekt || FMaxPositionInProjekt == 0))))
    return FMaxPositionInProjekt;
  TStoreAccess access(this, false);
  if (!access.Held()) return FMaxPositionInProjekt;
  // The largest end of every command: a list's latest-starting command need not end last.
  int64_t maxPos = 0;
  TCommandListSearchStruct s;
  for (TCommandList* list = FindFirstCommandList(s); list; list = FindNextCommandList(s)) {
    const int32_t n = list->CommandCount();
    for (int32_t i = 0; i < n; ++i)
      if (TCustomCommand* c = list->GetCommand(i))
        if (!c->FCommandDeleted) maxPos = std::max(maxPos, c->GetMaxPosition());
  }
  FMaxPositionInProjekt = maxPos;
  FNeedsUpdateMaxPositionInProjekt = false;
  return FMaxPositionInProjekt;
}

// ---- maintenance ----------------------------------------------------------------------------

namespace {

// GUIDs met while filing, oldest command first: a table when the GUIDs are dense (as the
// store hands them out), a hash set for files with scattered ones.
class TGUIDsSeen {
 public:
  TGUIDsSeen(int32_t Highest, size_t Count)
      : FDense(Highest >= 0 && static_cast<size_t>(Highest) <= 4 * Count + 65536) {
    if (FDense)
      FTable.assign(static_cast<size_t>(Highest) + 1, 0);
    else
      FSet.reserve(Count * 2);
  }
  // False when the GUID was met before.
  bool Insert(int32_t GUID) {
    if (!FDense) return FSet.insert(GUID).second;
    const size_t i = static_cast<size_t>(GUID);
    if (i >= FTable.size()) FTable.resize(i + 1, 0);
    if (FTable[i]) return false;
    FTable[i] = 1;
    return true;
  }

 private:
  bool FDense;
  std::vector<uint8_t> FTable;
  std::unordered_set<int32_t> FSet;
};

}  // namespace

void TCommandListmanager::FreeDeletedCommand(TCustomCommand* c) {
  CommandListManagerLog(QStringLiteral("CommandlistManager: Updatelists...Removing: ") + c->CommandDescription(false),
                        false);
  if (TCommandList* list = c->FParentCommandList) {
    list->Clear();
    list->Mode_FCommandsWereAdded = true;
    FCommandsWereAdded = true;
  }
  FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, c->FCommandGUID);
  // No derived list may keep a freed command, whatever its flags say.
  FSelectedCommandsList->Remove(c);
  FCurrentUndoCommandsList->Remove(c);
  if (c->GroupIDCount() > 0) FNeedsRecalcGroupList = true;
  {
    std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
    FCommandsWithUsedFilesList->Remove(c);
  }
  if (FActualCommand == c) FActualCommand = nullptr;
  if (FSelectedCommand == c) FSelectedCommand = nullptr;
  if (FCommandsInProgressOwner == c) FCommandsInProgressOwner = nullptr;
  RemoveCommandInProgress(c);
  DetachCommandScalerRecords(c);
  delete c;
}

bool TCommandListmanager::NotedGUIDRepeated(const std::vector<TCustomCommand*>& Noted) {
  for (TCustomCommand* c : Noted) {
    if (c == nullptr || c->FCommandDeleted || c->FCommandGUID < 0) continue;
    int32_t i = 0;
    if (!FCommandGUIDList->Find(c->FCommandGUID, i)) continue;
    const int32_t n = FCommandGUIDList->Count();
    const auto other = [&](int32_t j) {
      TCustomCommand* h = FCommandGUIDList->GetCommand(j);
      return h != nullptr && h != c && h->FCommandGUID == c->FCommandGUID;
    };
    for (int32_t j = i; j >= 0 && FCommandGUIDList->GetCommand(j)->FCommandGUID == c->FCommandGUID; --j)
      if (other(j)) return true;
    for (int32_t j = i + 1; j < n && FCommandGUIDList->GetCommand(j)->FCommandGUID == c->FCommandGUID; ++j)
      if (other(j)) return true;
  }
  return false;
}

bool TCommandListmanager::UpdateListsHasWork(bool Refresh) const {
  if (Refresh) return true;
  const TKeeperOfCommandListKeeper* k = FKeeperOfCommandListKeeper;
  if (k && (k->FNeedsRecalcAll || k->FNeedsChecking_CommandLists || k->FNeedsSorting_KeeperOfCommandListKeeper))
    return true;
  if (FCommandsWereAdded || FCommandsWereDeleted || FNeedsRecalcCommandsCount || FNeedsRecalcGroupList ||
      FNeedsRecalcSelectedList)
    return true;
  const bool updating = UpdateCommands_Mode();
  return updating && (FNeedsRecalcSelectedAreasList || FNeedsRecalcCommandsWithUsedFilesList);
}

bool TCommandListmanager::UpdateLists(bool Refresh, bool IgnoreUpdateCommands_ModeOFF, bool RecalcAll) {
  // Every way out before the walk flags the commands first, as the call it stands for would.
  const auto recalcFirst = [&] {
    if (RecalcAll) NeedsRecalcAllCommands();
    RecalcAll = false;
  };
  if (RecalcAll && (FIsDestroying || BaseUniqueCommand() == nullptr)) recalcFirst();
  if (FIsDestroying) return false;
  if (!(UpdateCommands_Mode() || Refresh || IgnoreUpdateCommands_ModeOFF)) {
    recalcFirst();
    return false;
  }
  TUpdateListsFlagScope flag;
  bool refused = false;
  {
    std::scoped_lock lock(CS_CheckRekursion);
    // Commands to flag are work: the flags ask for the fit.
    refused = g_UpdateListsRunning.load() || !(RecalcAll || UpdateListsHasWork(Refresh));
    if (!refused) {
      g_UpdateListsRunning = true;
      flag.Active = true;
    }
  }
  if (refused) {
    recalcFirst();
    return false;
  }
  TDirectExclusiveScope access;
  access.Enter();
  if (!access.Held) {
    recalcFirst();
    return false;
  }
  TStoreBulkExclusiveScope bulk;

  // An update runs after every edit: the log's duration comes from the plain monotonic clock,
  // which takes no lock and gives real time whatever the show clock's rate.
  const auto startTime = std::chrono::steady_clock::now();
  CommandListManagerLog(QStringLiteral("CommandlistManager: Updatelists..."), false);

  // The commands noted since the last update. When they are all there is to look at, steps 4
  // and 5 handle only them; otherwise (too many, a list emptied for refilling, a rebuild of
  // every list, a refresh) they walk the whole ring.
  std::vector<TCustomCommand*> noted;
  noted.swap(FCommandsNotedForListUpdate);
  for (TCustomCommand* c : noted) c->FNotedForListUpdate = false;
  bool onlyNoted = !Refresh && !FCommandsNotedOverflow && !FListsEmptiedForRefill && !FKeeperOfCommandListKeeper->FNeedsRecalcAll;
  FCommandsNotedOverflow = false;
  // A deleted command still in its list empties that list for refilling (step 4).
  for (size_t i = 0; onlyNoted && i < noted.size(); ++i)
    if (noted[i]->FCommandDeleted && noted[i]->FParentCommandList != nullptr) onlyNoted = false;

  // The commands that stay, in ring order, when step 4 walked the ring (step 5 needs them).
  std::vector<TCustomCommand*> ring;
  bool ringBuilt = false;
  // Flagging every command rides on step 4's walk of the ring when it frees none (the commands
  // of a project just read); otherwise it comes first, before any command is freed.
  const bool flagInWalk = RecalcAll && !FCommandsWereDeleted && !onlyNoted && FNeedsRecalcCommandsCount;
  if (!flagInWalk) recalcFirst();

  // Step 4: free the deleted commands, recounting the ring.
  if ((FCommandsWereDeleted || FNeedsRecalcCommandsCount) && onlyNoted) {
    for (TCustomCommand*& c : noted)
      if (c->FCommandDeleted) {
        FreeDeletedCommand(c);
        c = nullptr;
      }
    FCommandsCount = FRingLength;
    FNeedsRecalcCommandsCount = false;
    FNeedsUpdateMaxPositionInProjekt = true;
  } else if (FCommandsWereDeleted || FNeedsRecalcCommandsCount) {
    int32_t n = 0;
    ring.reserve(static_cast<size_t>(std::max<int32_t>(FCommandsCount, 16)));
    ringBuilt = true;
    TCustomCommand* c = BaseUniqueCommand();
    while (c) {
      TCustomCommand* next = c->FNextUniqueCommandPtr;
      if (!c->FCommandDeleted) {
        ++n;
        ring.push_back(c);
        if (c->FCommandGUID >= 0) FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, c->FCommandGUID);
        if (flagInWalk) {
          if (c->FParentCommandList) c->FParentCommandList->NeedsSorting();
          c->MarkForRecalcCalulatedPositions();
        }
      } else {
        FreeDeletedCommand(c);
      }
      c = next;
    }
    FCommandsCount = n;
    FNeedsRecalcCommandsCount = false;
    FNeedsUpdateMaxPositionInProjekt = true;
    if (flagInWalk && n > 0) NeedsFitting();
  }

  // Step 5: file every command into its list; give GUIDs to commands without one and a new
  // GUID to every repeated one (the oldest command keeps it).
  bool groupedFiled = false;
  std::vector<TCustomCommand*> selectedFiled;  // selected commands filed anew
  const auto noteFiled = [&](TCustomCommand* c) {
    if (c->FParentCommandList != nullptr) return;
    if (c->GroupIDCount() > 0) groupedFiled = true;
    if (c->FSelected && selectedFiled.size() <= kSelectedFiledIncremental) selectedFiled.push_back(c);
  };
  if (FCommandsWereAdded && onlyNoted && !NotedGUIDRepeated(noted)) {
    for (TCustomCommand* c : noted) {
      if (c == nullptr || c->FCommandDeleted) continue;
      if (c->FCommandGUID >= 0) FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, c->FCommandGUID);
      noteFiled(c);
      c->GetParentCommandList();
    }
    FCommandsCount = FRingLength;
    FNeedsRecalcCommandsCount = false;
    // The commands joined since the last update, in the order they joined (the ring's order
    // from its oldest end, as the walk below gives them).
    int32_t fresh = NextFreeCommandGUID();
    for (auto it = noted.begin(); it != noted.end() && fresh > 0; ++it) {
      TCustomCommand* c = *it;
      if (c == nullptr || c->FCommandDeleted || c->FCommandGUID >= 0) continue;
      c->SetCommandGUID(fresh, false);
      FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, fresh);
      fresh = fresh < std::numeric_limits<int32_t>::max() ? fresh + 1 : -1;
    }
    // Filing one moved another out of a list it emptied: the walk files what that left.
    onlyNoted = !FListsEmptiedForRefill;
  } else {
    onlyNoted = false;
  }
  if (FCommandsWereAdded && !onlyNoted) {
    FListsEmptiedForRefill = false;
    // One walk of the ring for the list and the highest GUID: each visit of a command costs.
    if (!ringBuilt) {
      ring.reserve(static_cast<size_t>(std::max<int32_t>(FCommandsCount, 16)));
      for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) {
        ring.push_back(c);
        if (c->FCommandGUID >= 0) FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, c->FCommandGUID);
      }
    }
    // A command in no list yet goes to the end of its list, which the fit sorts: where its own
    // filing would put it during an update, without the checks a single edit needs.
    const auto file = [&](TCustomCommand* c) {
      TCommandList* list = nullptr;
      try {
        if (c->FParentCommandList == nullptr)
          if (TCustomCommandClass cls = c->ClassType()->CommandClass())
            list = FKeeperOfCommandListKeeper->CommandList(cls, c->FAddress, true);
      } catch (const std::exception&) {
        list = nullptr;  // its own filing logs it
      }
      if (list == nullptr || list->FParentCommandListManager == nullptr) {
        c->GetParentCommandList();
        return;
      }
      list->FCommandListNeedsRecalcCalulatedPositions = true;
      try {
        list->AppendForSort(c);
      } catch (const std::exception& e) {
        list->LogException("Add", QString::fromUtf8(e.what()));
      }
      c->FParentCommandList = list;
    };
    TGUIDsSeen seen(FHighestCommandGUIDIssued, ring.size());
    int32_t live = 0;
    // The commands still without a GUID after filing, in the walk's order: they get theirs
    // below, without another walk of the ring.
    std::vector<TCustomCommand*> withoutGUID;
    const auto ringEnd = ring.rend();
    for (auto it = ring.rbegin(); it != ringEnd; ++it) {
      // The commands lie far apart in memory: the walk asks for them ahead.
      if (ringEnd - it > kPrefetchAhead) PrefetchCommand(it[kPrefetchAhead]);
      TCustomCommand* c = *it;
      if (c->FCommandDeleted) continue;
      ++live;
      noteFiled(c);
      file(c);
      if (c->FCommandGUID >= 0 && !seen.Insert(c->FCommandGUID)) {
        const int32_t old = c->FCommandGUID;
        // Its own entry leaves the index first: the other command keeps the old GUID.
        FCommandGUIDList->Remove(c);
        c->FCommandGUID = -1;
        const int32_t fresh = NextFreeCommandGUID();
        if (fresh >= 0) {
          c->SetCommandGUID(fresh, false);
          FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, fresh);
        }
        seen.Insert(c->FCommandGUID);
        CommandListManagerLog(QStringLiteral("CommandlistManager: Updatelists...duplicate GUID[") +
                              QString::number(old) + QStringLiteral("] of ") + c->CommandDescription(true) +
                              QStringLiteral(" -> new GUID[") + QString::number(c->FCommandGUID) +
                              QStringLiteral("]"));
      }
      if (c->FCommandGUID < 0) withoutGUID.push_back(c);
    }
    FCommandsCount = live;
    FNeedsRecalcCommandsCount = false;
    // One look at the index, then counting on: the index sorts itself once, later.
    int32_t fresh = withoutGUID.empty() ? -1 : NextFreeCommandGUID();
    for (auto it = withoutGUID.begin(); it != withoutGUID.end() && fresh > 0; ++it) {
      TCustomCommand* c = *it;
      if (c->FCommandDeleted || c->FCommandGUID >= 0) continue;
      c->SetCommandGUID(fresh, false);
      FHighestCommandGUIDIssued = std::max(FHighestCommandGUIDIssued, fresh);
      fresh = fresh < std::numeric_limits<int32_t>::max() ? fresh + 1 : -1;
    }
  }
  // Step 6.
  if (Refresh || FCommandsWereAdded) {
    // Step 5 counted the ring already.
    if (Refresh) FNeedsRecalcCommandsCount = true;
    // Only a grouped command filed anew changes the groups (deletions flag it in step 4).
    if (Refresh || groupedFiled) FNeedsRecalcGroupList = true;
    // A few selected commands filed anew (an undo step) join the selection directly; many, or
    // a pending rebuild, take the walk over the whole ring.
    if (Refresh || selectedFiled.size() > kSelectedFiledIncremental) {
      FNeedsRecalcSelectedList = true;
    } else if (!selectedFiled.empty() && !FNeedsRecalcSelectedList) {
      for (TCustomCommand* c : selectedFiled)
        if (FSelectedCommandsList->IndexOf(c) < 0) FSelectedCommandsList->Add(c, false);
      FNeedsRecalcSelectedAreasList = true;
    }
    FNeedsUpdateMaxPositionInProjekt = true;
    SetCommandsAddressesChanged(true);
  }

  // Step 7.
  FKeeperOfCommandListKeeper->Update();
  RecalcGroupList();
  RecalcSelectedLists();

  // Step 8.
  if (UpdateCommands_Mode()) {
    CommandsCount();
    RecalcCommandsWithUsedFilesList();
    VisualEngineHook().FreeReleasedStreamingMediaObjects(false);
  }

  // Step 9.
  FCommandsWereDeleted = false;
  FCommandsWereAdded = false;
  CommandListManagerLog(QStringLiteral("CommandlistManager: Updatelists...OK (") +
                            QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - startTime)
                                                 .count()) +
                            QStringLiteral("ms)"),
                        false);
  return true;
}

void TCommandListmanager::NeedsRecalcAllCommands() {
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  // NeedsRecalcCalulatedPositions of every command, with one fit request for them all: the walk
  // of a read project's ring is its cost.
  bool any = false;
  for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) {
    if (c->FParentCommandList) c->FParentCommandList->NeedsSorting();
    c->MarkForRecalcCalulatedPositions();
    any = true;
  }
  if (any) NeedsFitting();
}

void TCommandListmanager::FitPositionsToPossiblePositions_All() {
  TStoreAccess access(this, true);
  if (!access.Held()) return;
  for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr)
    if (!c->FCommandDeleted) c->FitPositionsToPossiblePositions();
}

void TCommandListmanager::DeleteAllCommands(bool DoUpdate) {
  TStoreAccess access(this, true);
  if (!access.Held()) return;
  CommandListManagerLog(QStringLiteral("DeleteAllCommands..."));
  FActualCommand = nullptr;
  FSelectedCommand = nullptr;
  TransportHook().Reset_Actuals(true);
  FSelectedCommandsList->Clear();
  FSelectedAreasList->Clear();
  FGroupedCommandList->Clear();
  ClearCommandsInProgress(nullptr);
  TCustomCommand* c = BaseUniqueCommand();
  while (c) {
    TCustomCommand* next = c->FNextUniqueCommandPtr;
    c->DeleteCommand();
    c = next;
  }
  if (DoUpdate) UpdateLists(true, true);
  CommandListManagerLog(QStringLiteral("DeleteAllCommands...OK"));
}

bool TCommandListmanager::CommandsAddressesChanged() { return FCommandsAddressesChanged.load(); }

void TCommandListmanager::SetCommandsAddressesChanged(bool Value) {
  // A read first: the flag stays set while a project is read, and a store to a shared line
  // per command costs.
  if (FCommandsAddressesChanged.load(std::memory_order_relaxed) != Value) FCommandsAddressesChanged.store(Value);
}

bool TCommandListmanager::CommandsAddressesChanged_Reset() { return FCommandsAddressesChanged.exchange(false); }

void TCommandListmanager::RePaintAreaInTracks(int64_t Pos1, int64_t Pos2, TCustomCommandClass ACommandClass,
                                              int32_t AAddress) {
  if (!OnRePaintAreaInTracks) return;
  TSpurControlClass spur = ACommandClass ? ACommandClass->SpurControlClass()
                                         : NamedClassIdentity(QStringLiteral("TCustomSpurControl"));
  OnRePaintAreaInTracks(Pos1, Pos2, spur, AAddress, ACommandClass);
}

TCustomCommand* TCommandListmanager::ActualCommand() {
  if (FActualCommand && FActualCommand->FCommandDeleted) FActualCommand = nullptr;
  return FActualCommand;
}

void TCommandListmanager::SetActualCommand(TCustomCommand* Value) {
  if (Value == FActualCommand) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  if (FActualCommand && !FActualCommand->FCommandDeleted) FActualCommand->Refresh();
  FActualCommand = Value;
  if (EvActualCommandChanged && UpdateCommands_Mode()) EvActualCommandChanged(this);
  if (Value && HasMehrSpurControl()) {
    if (Value->FSelected) SetSelectedCommand(Value);
    if (UpdateCommands_Mode()) {
      TimelineHook().SetActualTrackOfClassAndAddress(
          Value->ClassType() ? Value->ClassType()->SpurControlClass() : nullptr, Value->FAddress);
      Value->Refresh();
    }
  }
}
