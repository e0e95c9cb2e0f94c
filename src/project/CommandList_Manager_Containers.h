#pragma once
// Containers of the command model. None owns the commands it holds: commands belong to their
// store and live on its ring. The generic lists take no lock (the store uses them under its
// own lock; a read may sort a marked list). The command-list index (keeper of keepers, keepers,
// lists by class and address) takes the store lock as noted per operation.

#include "project/CommandList_Manager_Command.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TCommandList;

// ---- generic lists ------------------------------------------------------------------------

// A set of command references in identity order; a sort drops repeated references.
class TSingleCommandList {
 public:
  explicit TSingleCommandList(const QString& aNameDescription);
  // KeepSorted false: append, mark, -1. True: the command's position (existing or new).
  int32_t Add(TCustomCommand* aCommand, bool KeepSorted);
  bool Find(TCustomCommand* aCommand, int32_t& Index);
  int32_t IndexOf(TCustomCommand* aCommand);
  void Remove(TCustomCommand* aCommand);
  void Delete(int32_t Index);
  TCustomCommand* GetCommand(int32_t Index);
  int32_t Count();
  void Clear();
  const QString& NameDescription() const { return FNameDescription; }

 private:
  void SortIfMarked();
  QString FNameDescription;
  std::vector<TCustomCommand*> FCommands;
  bool NeedsToSort = false;
  int32_t LastFindIndex = -1;
};

// Every command of a project in ascending GUID order (the store's GUID index).
class TGUIDbasedCommandList {
 public:
  TGUIDbasedCommandList() = default;
  // Four modes by KeepSorted and Index (< 0: find the place / append).
  int32_t Add(TCustomCommand* aCommand, bool KeepSorted, int32_t Index = -1);
  bool Find(int32_t aCommandGUID, int32_t& Index);
  int32_t IndexOf(TCustomCommand* aCommand);
  void Remove(TCustomCommand* aCommand);
  void Delete(int32_t Index);
  TCustomCommand* GetCommand(int32_t Index);
  int32_t Count();
  void Clear();

 private:
  void SortIfMarked();
  std::vector<TCustomCommand*> FCommands;
  bool NeedsToSort = false;
  int32_t LastFindIndex = -1;
};

// Sorted signed 32-bit values, each once.
class TSortedIntegerList {
 public:
  TSortedIntegerList() = default;
  int32_t Add(int32_t aInteger, bool KeepSorted, int32_t Index = -1);
  bool Find(int32_t aInteger, int32_t& Index);
  int32_t IndexOf(int32_t aInteger);
  void Remove(int32_t aInteger);
  void Delete(int32_t Index);
  int32_t GetIntegers(int32_t Index);  // -1 outside the range
  int32_t Count();
  void Clear();

 private:
  void SortIfMarked();
  std::vector<int32_t> FIntegers;
  bool NeedsToSort = false;
  int32_t LastFindIndex = -1;
};

// The caller's iteration state over one key of a keyed list.
struct TSortedCommandListSearchStruct {
  TCustomCommand* FoundCommand = nullptr;
  QString SearchString;
  int32_t ActualIndex = 0;
  int32_t ActualSubIndex = 0;
};

// Commands bucketed under a text key (letter case ignored); each key owns its sub-list.
class TCustomSortedCommandList {
 public:
  explicit TCustomSortedCommandList(const QString& aNameDescription);
  virtual ~TCustomSortedCommandList();
  TCustomSortedCommandList(const TCustomSortedCommandList&) = delete;
  TCustomSortedCommandList& operator=(const TCustomSortedCommandList&) = delete;

  virtual QString CommandSortKey(TCustomCommand* aCommand);  // slot 0

  bool Add(TCustomCommand* aCommand);
  bool AddCriteria(const QString& aCriteria);
  bool InCriteria(TCustomCommand* aCommand);
  bool InList(TCustomCommand* aCommand);
  bool FindFirst(TCustomCommand* aCommand, TSortedCommandListSearchStruct& SearchStruct);
  bool FindNext(TSortedCommandListSearchStruct& SearchStruct);
  TSingleCommandList* GetCriteriaCommandList(int32_t Index);
  int32_t Count() const { return static_cast<int32_t>(List.size()); }
  int32_t CriteriaCommandListCount() const { return Count(); }
  bool Delete(int32_t Index);
  void Clear();

  // Helpers for the key forms: upper-case hex with at least Digits digits.
  static QString HexKey(uint64_t Value, int32_t Digits);

 protected:
  QString FNameDescription;

 private:
  struct TEntry {
    QString Key;
    std::unique_ptr<TSingleCommandList> Commands;
  };
  // Position of Key (case-insensitive order); false with the insertion point when absent.
  bool FindKey(const QString& Key, int32_t& Index) const;
  std::vector<TEntry> List;
};

// Keyed by the decimal text of the outermost group ID ("-1" for ungrouped commands).
class TGroupedCommandList : public TCustomSortedCommandList {
 public:
  using TCustomSortedCommandList::TCustomSortedCommandList;
  QString CommandSortKey(TCustomCommand* aCommand) override;
};

// Keyed by track class (8 hex digits) and address (3 hex digits); a track's criterion is
// built the same way by SpurClassAddressKey.
class TSpurClassAddressCommandList : public TCustomSortedCommandList {
 public:
  using TCustomSortedCommandList::TCustomSortedCommandList;
  QString CommandSortKey(TCustomCommand* aCommand) override;
  static QString SpurClassAddressKey(TSpurControlClass SpurClass, int32_t Address);
};

// Sorted position areas, both ends included (positions in 100 ns units).
struct TInt64AreasSortedList_Element {
  int64_t MinPos = 0;
  int64_t MaxPos = 0;
};
using PInt64AreasSortedList_Element = TInt64AreasSortedList_Element*;

class TInt64AreasSortedList {
 public:
  TInt64AreasSortedList() = default;
  int32_t AddArea(int64_t aMinPos, int64_t aMaxPos);
  int32_t AreaCount() const { return static_cast<int32_t>(FList.size()); }
  TInt64AreasSortedList_Element GetArea(int32_t Index) const;  // Index in range
  PInt64AreasSortedList_Element GetAreaPTR(int32_t Index);     // nullptr outside
  void Delete(int32_t Index);
  void Clear();

 private:
  std::vector<std::unique_ptr<TInt64AreasSortedList_Element>> FList;
};

// Commands in ascending effective start.
class TSingleStartTimeSortedCommandList {
 public:
  explicit TSingleStartTimeSortedCommandList(const QString& aNameDescription);
  int32_t IndexOf(TCustomCommand* aCommand, bool ExactSearchOnly);
  int32_t Add(TCustomCommand* aCommand);
  int32_t Remove(TCustomCommand* aCommand);
  void Delete(int32_t Index);
  TCustomCommand* GetCommand(int32_t Index) const;
  int32_t Count() const { return static_cast<int32_t>(FCommands.size()); }
  void Clear() { FCommands.clear(); }
  const std::vector<TCustomCommand*>& Items() const { return FCommands; }

 private:
  // The entry holding aCommand among the equal starts around Around; -1 when absent.
  int32_t FindAmongEqualStarts(TCustomCommand* aCommand, int32_t Around) const;
  friend class TCommandListForOneChannel;
  QString FNameDescription;
  std::vector<TCustomCommand*> FCommands;
};

// Declared index by master-reference ID; its operations are inert.
class TMasterReferenceCommandsManager {
 public:
  bool AddCommmand(TCustomCommand* /*aCommand*/, const QString& /*IDString*/) { return false; }
  TCustomCommand* FindCommandByMasterReferenceIDString(const QString& /*IDString*/) { return nullptr; }
  bool RemoveCommand(TCustomCommand* /*aCommand*/, const QString& /*IDString*/) { return false; }
};

// ---- channel views of a command list ------------------------------------------------------

class TCommandListForOneChannel {
 public:
  TCommandListForOneChannel(TCommandList* AParentCommandList, int32_t AChannelNr);
  void AddCommand(TCustomCommand* ACommand);
  void RemoveCommand(TCustomCommand* ACommand);
  void Clear() { FCommands.Clear(); }
  TCustomCommand* GetCommand(int32_t Index) const { return FCommands.GetCommand(Index); }
  int32_t CommandCount() const { return FCommands.Count(); }
  int32_t ChannelNr() const { return FChannelNr; }
  // The view in start order (for the list's searches).
  const std::vector<TCustomCommand*>& Items() const { return FCommands.Items(); }

 private:
  TCommandList* FParentCommandList;
  int32_t FChannelNr;
  TSingleStartTimeSortedCommandList FCommands;
};

class TCommandListForAllChannels {
 public:
  explicit TCommandListForAllChannels(TCommandList* AParentCommandList);
  ~TCommandListForAllChannels();
  TCommandListForAllChannels(const TCommandListForAllChannels&) = delete;
  TCommandListForAllChannels& operator=(const TCommandListForAllChannels&) = delete;

  void AddCommand(TCustomCommand* ACommand);
  void RemoveCommand(TCustomCommand* ACommand);
  void ClearAll();
  TCommandListForOneChannel* GetCommandListForChannel(int32_t ChannelNr) const;
  int32_t CommandListChannelCount() const { return static_cast<int32_t>(FCommandListForChannels.size()); }

 private:
  TCommandList* FParentCommandList;
  std::vector<std::unique_ptr<TCommandListForOneChannel>> FCommandListForChannels;
};

// ---- the command-list index of one store --------------------------------------------------

// A pointer array that only grows. Readers of any thread may read it without a lock: growing
// publishes a new block and keeps the old one alive until the array is freed, so a reader never
// sees a block being replaced. Growing and writing slots expect exclusive store access.
template <class T>
class TGrowOnlyPtrArray {
 public:
  TGrowOnlyPtrArray() = default;
  ~TGrowOnlyPtrArray() {
    delete FBlock.load();
    for (TBlock* b : FRetired) delete b;
  }
  TGrowOnlyPtrArray(const TGrowOnlyPtrArray&) = delete;
  TGrowOnlyPtrArray& operator=(const TGrowOnlyPtrArray&) = delete;

  int32_t Length() const {
    const TBlock* b = FBlock.load(std::memory_order_acquire);
    return b != nullptr ? b->Count : 0;
  }
  // nullptr outside the array.
  T* Get(int32_t Index) const {
    const TBlock* b = FBlock.load(std::memory_order_acquire);
    if (b == nullptr || Index < 0 || Index >= b->Count) return nullptr;
    return b->Items[Index].load(std::memory_order_acquire);
  }
  void Set(int32_t Index, T* Value) {
    TBlock* b = FBlock.load(std::memory_order_acquire);
    if (b != nullptr && Index >= 0 && Index < b->Count) b->Items[Index].store(Value, std::memory_order_release);
  }
  // Grows to at least NewLength slots (new slots empty); geometric, so few blocks are retired.
  void GrowTo(int32_t NewLength) {
    TBlock* old = FBlock.load(std::memory_order_acquire);
    const int32_t oldCount = old != nullptr ? old->Count : 0;
    if (NewLength <= oldCount) return;
    const int64_t wanted = std::max<int64_t>(NewLength, int64_t(oldCount) + oldCount / 2);
    auto* b = new TBlock(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)));
    for (int32_t i = 0; i < oldCount; ++i) b->Items[i].store(old->Items[i].load());
    FBlock.store(b, std::memory_order_release);
    if (old != nullptr) FRetired.push_back(old);
  }
  // Empties every slot; the length stays (readers may still hold the block).
  void ClearSlots() {
    TBlock* b = FBlock.load(std::memory_order_acquire);
    if (b != nullptr)
      for (int32_t i = 0; i < b->Count; ++i) b->Items[i].store(nullptr, std::memory_order_release);
  }

 private:
  struct TBlock {
    explicit TBlock(int32_t n) : Count(n), Items(new std::atomic<T*>[static_cast<size_t>(n)]) {
      for (int32_t i = 0; i < n; ++i) Items[i].store(nullptr);
    }
    int32_t Count;
    std::unique_ptr<std::atomic<T*>[]> Items;
  };
  std::atomic<TBlock*> FBlock{nullptr};
  std::vector<TBlock*> FRetired;
};

class TKeeperOfCommandListKeeper;

class TCommandListKeeper {
 public:
  TCommandListKeeper(TCustomCommandClass ACommandClass, TCommandListmanager* AParentCommandListManager,
                     TKeeperOfCommandListKeeper* AParentKeeperOfCommandListKeeper);
  ~TCommandListKeeper();
  TCommandListKeeper(const TCommandListKeeper&) = delete;
  TCommandListKeeper& operator=(const TCommandListKeeper&) = delete;

  bool Find(int32_t Address, int32_t& Index) const;
  // Shared store access. Creating grows the address array, which takes exclusive access.
  TCommandList* CommandListAtAddress(int32_t Address, bool Create);
  int32_t CommandListCount();
  // The list at a slot without a lock (the caller holds the store lock); nullptr when empty.
  TCommandList* CommandListAtSlot(int32_t Index) const { return FCommandListList.Get(Index); }
  void RemoveCommandList(TCommandList* AList);
  void FreeCommandLists();
  // Frees the keeper (delete this), leaving its owner first when RemoveFromParent.
  void DestroyKeeper(bool RemoveFromParent);
  TCustomCommandClass CommandClass() const { return FCommandClass; }
  TCommandListmanager* ParentCommandListManager() const { return FParentCommandListManager; }
  TKeeperOfCommandListKeeper* ParentKeeperOfCommandListKeeper() const { return FParentKeeperOfCommandListKeeper; }

 private:
  friend class TKeeperOfCommandListKeeper;
  TKeeperOfCommandListKeeper* FParentKeeperOfCommandListKeeper;
  TCommandListmanager* FParentCommandListManager;
  TGrowOnlyPtrArray<TCommandList> FCommandListList;
  TCustomCommandClass FCommandClass;
};

class TKeeperOfCommandListKeeper {
 public:
  explicit TKeeperOfCommandListKeeper(TCommandListmanager* AParentCommandListManager);
  ~TKeeperOfCommandListKeeper();  // FreeKeepers
  TKeeperOfCommandListKeeper(const TKeeperOfCommandListKeeper&) = delete;
  TKeeperOfCommandListKeeper& operator=(const TKeeperOfCommandListKeeper&) = delete;

  // No lock of its own (the caller holds the store lock); creating grows the class array
  // under exclusive access.
  // A list that exists is found without a call: every command filed asks for its own.
  TCommandList* CommandList(TCustomCommandClass CommandClass, int32_t Address, bool CreateIfNotExisting) {
    if (CommandClass != nullptr)
      if (const TCommandListKeeper* keeper = FCommandListKeeperList.Get(CommandClass->CommandClass_GUID()))
        if (TCommandList* list = keeper->CommandListAtSlot(Address)) return list;
    return FindOrMakeCommandList(CommandClass, Address, CreateIfNotExisting);
  }
  TCommandList* FindFirst(TCommandListSearchStruct& SearchStruct);
  TCommandList* FindNext(TCommandListSearchStruct& SearchStruct);
  bool Update();
  void Internal_SortCommandlists();
  // The sorting, position recalculation and repaint requests of every flagged list, without
  // the pass's log lines (the fit when a thread's outermost store access ends). Expects store
  // access held; false when a failure ended it (logged).
  bool FitFlaggedLists();
  TCommandList* FindOrMakeCommandList(TCustomCommandClass CommandClass, int32_t Address, bool CreateIfNotExisting);
  void RecalcAll();
  bool FindKeeperIndex(TCustomCommandClass CommandClass, int32_t& Index) const;
  void RemoveKeeper(TCommandListKeeper* AKeeper);
  void FreeKeepers();
  int32_t KeeperCount() const { return FCommandListKeeperList.Length(); }
  TCommandListKeeper* KeeperAtSlot(int32_t Index) const;
  bool NeedsRecalcAll() const { return FNeedsRecalcAll; }
  TCommandListmanager* ParentCommandListManager() const { return FParentCommandListManager; }

  bool FNeedsChecking_CommandLists = false;
  bool FNeedsSorting_KeeperOfCommandListKeeper = false;
  bool FNeedsRecalcAll = false;

 private:
  TCommandListmanager* FParentCommandListManager;
  TGrowOnlyPtrArray<TCommandListKeeper> FCommandListKeeperList;
  // The occupied slots of the array above, ascending, so the fit at the end of every access
  // visits the few keepers there are, not every class ID below the highest. Changed under
  // exclusive access only, read with store access held.
  std::vector<int32_t> FKeeperSlotsInUse;
  bool RecalcAllRekursion = false;
};

// ---- editing records ----------------------------------------------------------------------

// The store's time-scaler area and factor.
class TScalerData {
 public:
  explicit TScalerData(TCommandListmanager* aOwner) : Owner(aOwner) {}
  TCommandListmanager* Owner;
  int64_t Scaler_AreaStart_Init = 0;
  int64_t Scaler_AreaEnd_Init = 0;
  int64_t Scaler_LengthArea_Init = 1;
  int64_t Scaler_AreaStart = 0;
  int64_t Scaler_AreaEnd = 0;
  int64_t Scaler_LengthArea = 0;
  bool Scaler_MoveAreaStart = false;
  double Scaler_Factor = 1.0;
  bool Scaler_FactorOK = false;
};

// One command's scaling record. Creating it links it at the head of the store's chain and sets
// the command's record; the store frees the chain.
class TCommandScalerData {
 public:
  explicit TCommandScalerData(TCustomCommand* aOwner);
  virtual ~TCommandScalerData();
  TCommandScalerData(const TCommandScalerData&) = delete;
  TCommandScalerData& operator=(const TCommandScalerData&) = delete;
  // The class reference of this record class.
  static TCommandScalerData* CreateFor(TCustomCommand* aOwner);

  TCustomCommand* Owner;
  TCommandScalerData* Next = nullptr;
  int64_t Init_StartPos = 0;
  int64_t Init_EndPos = 0;
  TCommandCheckPositionData CheckPositionData;
};

struct TCommandsInProgressSearchArea;
using PCommandsInProgressSearchArea = TCommandsInProgressSearchArea*;
struct TCommandsInProgressSearchArea {
  PCommandsInProgressSearchArea NextSearchArea = nullptr;
  TCommandsInProgressAction Action = cipaNull;
};
// Frees a chain of search areas and clears the reference.
void FreeCommandsInProgressSearchAreas(PCommandsInProgressSearchArea& First);

// One command being dragged.
class TCommandsInProgressObject {
 public:
  TCommandsInProgressObject() = default;
  ~TCommandsInProgressObject() { FreeCommandsInProgressSearchAreas(SearchArea); }
  TCommandsInProgressObject(const TCommandsInProgressObject&) = delete;
  TCommandsInProgressObject& operator=(const TCommandsInProgressObject&) = delete;

  TCustomCommand* Command = nullptr;
  TCustomCommand* ReferenceCommand = nullptr;
  TCommandsInProgressAction Action = cipaNull;
  PCommandsInProgressSearchArea SearchArea = nullptr;
  bool MoveAddressAllowed = false;
  TCommandCheckPositionData CheckPositionData;
};
