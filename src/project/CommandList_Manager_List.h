#pragma once
// TCommandList: the commands of one command class on one track address of one project, kept in
// order of effective start, with one start-sorted view per channel for classes that use
// channels. The two position searches are the play-time hot path of every device.
//
// Writing belongs to the main thread under the store's exclusive access; readers on other
// threads call LastCommandInPosition / FirstCommandInPosition (which take shared access) or the
// index searches inside shared access they hold themselves.

#include "project/CommandList_Manager_Command.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class TCommandListKeeper;
class TCommandListForAllChannels;
class TMehrSpurProjekt;

// The commands of one list lie far apart in memory (a project interleaves its tracks): a walk
// over a list asks for the command this many places ahead, the lines its fields lie on.
constexpr int32_t kPrefetchAhead = 8;
inline void PrefetchCommand(const TCustomCommand* C) {
  const char* p = reinterpret_cast<const char*>(C);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + 128);
}

class TCommandList {
 public:
  TCommandList(TCommandListmanager* AParentCommandListManager, TCommandListKeeper* AParentCommandListKeeper,
               int32_t AAddress, TCustomCommandClass ACommandClass);
  // The destructor is Destroy(true): the list leaves its keeper. Commands are not touched.
  ~TCommandList();
  void Destroy(bool RemoveFromList);
  TCommandList(const TCommandList&) = delete;
  TCommandList& operator=(const TCommandList&) = delete;

  // Command at Index; nullptr outside 0 .. count-1. No lock.
  TCustomCommand* GetCommand(int32_t Index) const;
  int32_t CommandCount() const { return static_cast<int32_t>(FCommandList.size()); }

  // Under the store's exclusive access.
  int32_t Add(TCustomCommand* ACommand);
  int32_t Remove(TCustomCommand* aCommand);
  void Clear();
  // Under shared access; Index gets the position, or the insertion point when not found.
  bool Find(TCustomCommand* aCommand, int32_t& Index, bool AllowListSorting);
  // Process-wide exclusive access of the cross-thread access manager.
  void Sort();
  void NeedsSorting();
  void IncLastChangedTag();

  // Index of the last command starting at or before Position (by MinPosition); -1 when none or
  // while the list needs sorting. Channel >= 0 on a class with channels searches that
  // channel's view and gives an index into it. CachedLastIndex is not read (the list keeps its
  // own cache). No lock: the caller holds shared access.
  int32_t IndexOfLastCommandInPosition(int64_t Position, int32_t Channel = -1, int32_t CachedLastIndex = -1);
  // Index of the first command whose MaxPosition is not below Position; the last index when all
  // end before it; DefaultResult on an empty list or view, or while the list needs sorting.
  int32_t IndexOfFirstCommandBehindPosition(int64_t Position, int32_t DefaultResult = -1, int32_t Channel = -1);
  // A command of the list changed its effective start or end: its search keys follow.
  // Main thread (the only writer); readers may search meanwhile.
  void CommandPositionsChanged(TCustomCommand* ACommand);

  // Under shared access.
  TCustomCommand* LastCommandInPosition(int64_t Position);
  TCustomCommand* FirstCommandInPosition(int64_t Position);

  TCustomCommand* GetCommandsByChannel(int32_t Channel, int32_t Index);
  int32_t GetCommandsByChannelCountForChannel(int32_t Channel);

  // aAddress -1: the list's own address.
  void UpdateSpurControls(int32_t aAddress);
  void UpdateHeaderPanels(int32_t aAddress);

  bool CommandsByChannelInUse() const;
  int32_t CommandsByChannelChannelCount() const;
  TMehrSpurProjekt* MehrSpurProjekt() const { return FMehrSpurProjekt; }
  void SetMehrSpurProjekt(TMehrSpurProjekt* Value);
  TCustomCommandClass CommandClass() const { return FCommandClass; }
  int32_t CommandAddress() const { return FCommandAddress; }
  bool ContainsSelectedCommands() const { return FContainsSelectedCommands; }
  TCommandListmanager* ParentCommandListManager() const { return FParentCommandListManager; }
  TCommandListKeeper* ParentCommandListKeeper() const { return FParentCommandListKeeper; }
  int32_t LastChangedTag() const { return FLastChangedTag.load(std::memory_order_relaxed); }
  const QString& NameDescription() const { return FNameDescription; }
  TCommandListForAllChannels* CommandListByChannels() const { return FCommandListByChannels; }
  bool ListNeedsSorting() const { return FNeedsSorting; }

  // Flags read and written by the command base, the store and the keeper.
  bool FCommandListNeedsRedrawTrack = false;
  bool FCommandListNeedsRecalcCalulatedPositions = false;
  bool Mode_FCommandsWereAdded = false;
  bool FContainsSelectedCommands = false;

 private:
  friend class TCustomCommand;
  friend class TCommandListmanager;
  friend class TKeeperOfCommandListKeeper;
  friend class TCommandListKeeper;

  // Both expect the caller to have checked that the view or list is not empty.
  int32_t BisectLastStartingAtOrBefore(const std::vector<TCustomCommand*>& L, int64_t Position) const;
  // Gives every command from Index on its list index and search keys and re-files it in its
  // channel view.
  void RenumberFrom(int32_t Index);
  // Search keys: each command's MinPosition and MaxPosition beside the list, so a search
  // bisects in one array instead of visiting the commands. Resized only under exclusive
  // access; an entry is written in place by the main thread (atomic_ref, relaxed) while
  // readers search. A subclass may move its positions without telling the list, so with such a
  // command filed every answer found on the keys is checked on the commands and searched there
  // when it fails.
  void StoreKeys(int32_t Index, const TCustomCommand* C);
  int64_t MinKey(int32_t Index) {
    return std::atomic_ref<int64_t>(FMinKeys[static_cast<size_t>(Index)]).load(std::memory_order_relaxed);
  }
  int64_t MaxKey(int32_t Index) {
    return std::atomic_ref<int64_t>(FMaxKeys[static_cast<size_t>(Index)]).load(std::memory_order_relaxed);
  }
  bool DeferredMode() const;
  // Puts ACommand at the end, for the sort that follows a bulk fill (under the store's exclusive
  // access, while sorting is deferred).
  void AppendForSort(TCustomCommand* ACommand);
  // Before a sort: the neighbours, in the old order, of every command flagged for
  // recalculation that still sits at its place. An edit made while sorting was deferred
  // (a bulk step) flagged only the command; the commands it left or joined must be fitted
  // too, even when the order stays the same. Expects the process-wide exclusive access.
  void FlagNeighboursOfFlaggedInPlace();
  void LogException(const char* Operation, const QString& Message) const;

  QString FNameDescription;
  TCommandListmanager* FParentCommandListManager = nullptr;
  TCommandListKeeper* FParentCommandListKeeper = nullptr;
  std::vector<TCustomCommand*> FCommandList;
  std::vector<int64_t> FMinKeys;
  std::vector<int64_t> FMaxKeys;
  // The keys are exact while every command filed here keeps its positions in its fields (see
  // PositionsKeptInFields); a search then needs no command to check its answer.
  std::atomic<bool> FKeysExact{true};
  bool FNeedsSorting = false;
  bool FChangedTagOwed = false;  // adds while a sort was pending: the sort changes the tag
  TMehrSpurProjekt* FMehrSpurProjekt = nullptr;
  TCustomCommandClass FCommandClass = nullptr;
  int32_t FCommandAddress = 0;
  TCommandListForAllChannels* FCommandListByChannels = nullptr;
  // Written by readers of any thread without a lock; every use is validated first.
  std::atomic<int32_t> Last_IndexOfLastCommandInPosition{0};
  std::atomic<int32_t> FLastChangedTag{0};
  bool FDestroyed = false;
};
