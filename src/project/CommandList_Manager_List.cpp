/*
 * Keeps the commands of one class and address in a vector ordered by effective start, and answers
 * position queries on it by bisection. Add and Remove either restore order and numbering at once
 * or, during bulk changes, mark the list unsorted, and the next Find that allows it runs Sort.
 * FMinKeys and FMaxKeys run parallel to the command vector so that searches read contiguous
 * memory; code that changes one vector must change all three. Commands also carry their own index
 * in the list, which Find uses as a shortcut. While the list is marked unsorted, the index queries
 * answer "none" or the caller's default instead of searching.
 */
#include "project/CommandList_Manager_List.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <exception>

namespace {

// The unit's thread-index hint for the process-wide exclusive access of Sort.
thread_local int32_t tSortThreadIndex = -1;

// Reduces a 64-bit difference to -1, 0 or 1 before it goes into 32 bits; plain narrowing would
// turn a difference of 2^32 into 0.
int32_t Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The list order: effective start, channel, effective duration, list index, then the class's
// own tie-break; identity last, so two entries of one command always end up side by side.
bool SortsBefore(TCustomCommand* a, TCustomCommand* b, int64_t aStart, int64_t bStart) {
  int32_t r = Sign(aStart - bStart);
  // Widening the first operand makes the subtraction 64-bit, so two 32-bit numbers of opposite
  // sign cannot overflow.
  if (r == 0) r = Sign(int64_t(a->ChannelNr()) - b->ChannelNr());
  if (r == 0) r = Sign(a->Dauer() - b->Dauer());
  if (r == 0) r = Sign(int64_t(a->CommandList_Index()) - b->CommandList_Index());
  if (r == 0 && a != b) r = a->SortCompareWith(b);
  // For a == b this is false both ways, so a command entered twice counts as equivalent to itself,
  // as the standard sort requires.
  if (r == 0) return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  return r < 0;
}

}  // namespace

// Manager and class may be null: the project is then not taken over, or the name stays without a
// class part.
TCommandList::TCommandList(TCommandListmanager* AParentCommandListManager, TCommandListKeeper* AParentCommandListKeeper,
                           int32_t AAddress, TCustomCommandClass ACommandClass)
    : FParentCommandListManager(AParentCommandListManager),
      FParentCommandListKeeper(AParentCommandListKeeper),
      FCommandClass(ACommandClass),
      FCommandAddress(AAddress) {
  FCommandList.reserve(500);
  FMinKeys.reserve(500);
  FMaxKeys.reserve(500);
  FNameDescription = QStringLiteral("CommandList[") +
                     (ACommandClass != nullptr ? ACommandClass->CommandName() : QString()) + QStringLiteral("[") +
                     QString::number(AAddress) + QStringLiteral("]]: ");
  if (AParentCommandListManager != nullptr) FMehrSpurProjekt = AParentCommandListManager->ParentMehrSpurProjekt();
  // Created even for classes without channels, because Sort and Remove use it without a null
  // check.
  FCommandListByChannels = new TCommandListForAllChannels(this);
  TCommandListmanager::CommandListsChanged();
}

// Does nothing more if Destroy has run already, so an earlier Destroy(false) keeps its effect.
TCommandList::~TCommandList() { Destroy(true); }

void TCommandList::Destroy(bool RemoveFromList) {
  if (FDestroyed) return;
  // Set before the teardown starts, so a nested call made while the keeper drops this list returns
  // at once.
  FDestroyed = true;
  TCommandListmanager::CommandListsChanged();
  FreeAndNilLogged(FCommandListByChannels);
  if (RemoveFromList && FParentCommandListKeeper != nullptr) FParentCommandListKeeper->RemoveCommandList(this);
  // The commands stay; they only forget this list, so none keeps a dangling cache.
  if (!FCommandList.empty() && FParentCommandListManager != nullptr)
    FParentCommandListManager->FListsEmptiedForRefill = true;
  // A command that names another list as its parent by now keeps that pointer.
  for (TCustomCommand* c : FCommandList)
    if (c != nullptr && c->FParentCommandList == this) c->FParentCommandList = nullptr;
  FCommandList.clear();
  FMinKeys.clear();
  FMaxKeys.clear();
}

void TCommandList::LogException(const char* Operation, const QString& Message) const {
  CommandListManagerLog(QStringLiteral("TCommandList.") + QLatin1String(Operation) + QStringLiteral(" exception: ") +
                            Message,
                        true, false);
}

// An index out of range gives null, so callers can ask for the neighbours at -1 or at the count
// without testing first.
TCustomCommand* TCommandList::GetCommand(int32_t Index) const {
  return Index >= 0 && Index < CommandCount() ? FCommandList[Index] : nullptr;
}

bool TCommandList::CommandsByChannelInUse() const { return FCommandClass != nullptr && FCommandClass->UsesChannels(); }

int32_t TCommandList::CommandsByChannelChannelCount() const {
  return FCommandListByChannels != nullptr ? FCommandListByChannels->CommandListChannelCount() : 0;
}

// Null is ignored: a project can be replaced here, but not taken away.
void TCommandList::SetMehrSpurProjekt(TMehrSpurProjekt* Value) {
  if (Value != nullptr && Value != FMehrSpurProjekt) FMehrSpurProjekt = Value;
}

// When true, Add appends without searching and leaves the order to the next Sort.
bool TCommandList::DeferredMode() const {
  return Mode_FCommandsWereAdded || FParentCommandListManager == nullptr ||
         !FParentCommandListManager->AllowCommandsAccess_Mode();
}

// The key vectors must already reach Index; RenumberFrom and Sort resize them before they call
// this.
void TCommandList::StoreKeys(int32_t Index, const TCustomCommand* C) {
  // Exact keys: every command here keeps them in its fields, no call needed.
  const bool exact = FKeysExact.load(std::memory_order_relaxed);
  const int64_t min = exact ? C->FPossibleStartZeit : C->GetMinPosition();
  const int64_t max = exact ? C->FMaxPosition : C->GetMaxPosition();
  // The atomic store lets a concurrent atomic reader see a whole key, old or new. Relaxed order
  // does not promise that it sees the new minimum together with the new maximum, and a resize of
  // the vector is not covered.
  std::atomic_ref<int64_t>(FMinKeys[static_cast<size_t>(Index)]).store(min, std::memory_order_relaxed);
  std::atomic_ref<int64_t>(FMaxKeys[static_cast<size_t>(Index)]).store(max, std::memory_order_relaxed);
}

// Refreshes the two keys in place and does not reorder. The slot must really hold this command,
// because its index may be out of date: a command appended for a later sort has not been numbered
// yet, and Sort will write its keys.
void TCommandList::CommandPositionsChanged(TCustomCommand* ACommand) {
  const int32_t i = ACommand != nullptr ? ACommand->FCommandList_Index : -1;
  if (i >= 0 && i < CommandCount() && static_cast<size_t>(i) < FMinKeys.size() && FCommandList[i] == ACommand)
    StoreKeys(i, ACommand);
}

// Brings keys, indexes and channel views in line with the vector from Index to the end. Entries
// before Index must be unchanged; after an insertion at 3 into six commands, places 3 to 6 are
// rewritten.
void TCommandList::RenumberFrom(int32_t Index) {
  const bool channels = CommandsByChannelInUse();
  // After an insertion the keys are one short. With minimum keys 10, 20, 30 and a new start of 15
  // at place 1, this appends a slot and the loop then writes 15, 20, 30 into places 1 to 3. After
  // a removal the sizes match already.
  FMinKeys.resize(FCommandList.size());
  FMaxKeys.resize(FCommandList.size());
  for (int32_t i = std::max(Index, 0); i < CommandCount(); ++i) {
    TCustomCommand* c = FCommandList[i];
    StoreKeys(i, c);
    // As in Sort: a command whose place changed has new neighbours to fit.
    if (c->FCommandList_Index != i) c->NeedsRecalcCalulatedPositions();
    c->FCommandList_Index = i;
    if (channels)
      FCommandListByChannels->AddCommand(c);
    else
      c->FChannelbasedCommandList_Index = -1;
  }
}

void TCommandList::AppendForSort(TCustomCommand* ACommand) {
  // Bulk filling: no search; the next sort orders the list and drops a second entry. Appended
  // rather than put in front: the sort does not depend on where entries wait, and a bulk fill
  // stays linear.
  const bool kept = ACommand->ClassType()->PositionsKeptInFields();
  // One such command makes the keys of the whole list inexact. Removing it does not restore the
  // flag; Clear does.
  if (!kept) FKeysExact.store(false, std::memory_order_relaxed);
  FCommandList.push_back(ACommand);
  FMinKeys.push_back(kept ? ACommand->FPossibleStartZeit : ACommand->GetMinPosition());
  FMaxKeys.push_back(kept ? ACommand->FMaxPosition : ACommand->GetMaxPosition());
  // One change for a whole fill: the first add shows it, the sort that ends it once more.
  if (FNeedsSorting)
    FChangedTagOwed = true;
  else
    IncLastChangedTag();
  // Must follow the test above, which reads the flag this sets; the other way round, the first add
  // of a fill would not show its change at once.
  NeedsSorting();
}

// Returns the command's place, or -1 without a command, a manager or access. A command already in
// the sorted list is not entered again and its present place is returned. In deferred mode the
// place is the end of the vector and holds only until the next sort.
int32_t TCommandList::Add(TCustomCommand* ACommand) {
  if (ACommand == nullptr || FParentCommandListManager == nullptr) return -1;
  TStoreAccess access(FParentCommandListManager, true);
  if (!access.Held()) return -1;
  int32_t index = 0;
  try {
    if (DeferredMode()) {
      index = CommandCount();
      AppendForSort(ACommand);
      return index;
    }
    // Has to come before RenumberFrom, whose StoreKeys would otherwise take this command's keys
    // from fields that do not hold them.
    if (!ACommand->ClassType()->PositionsKeptInFields()) FKeysExact.store(false, std::memory_order_relaxed);
    // On a miss in the sorted list, Find leaves the insertion place in index.
    if (!Find(ACommand, index, true)) {
      FCommandList.insert(FCommandList.begin() + index, ACommand);
      RenumberFrom(index);
      // The commands before it now end at it: their durations are checked at the next update.
      if (TCustomCommand* prev = GetCommand(index - 1)) prev->NeedsRecalcCalulatedPositions();
      // Asked after RenumberFrom, which has entered the command into its channel view by then.
      if (TCustomCommand* prev = ACommand->CommandAtRelativePos(-1)) prev->NeedsRecalcCalulatedPositions();
      IncLastChangedTag();
    }
  } catch (const std::exception& e) {
    LogException("Add", QString::fromUtf8(e.what()));
  }
  return index;
}

// Returns the place the command had, or -1 if it was not in the list or access was refused.
int32_t TCommandList::Remove(TCustomCommand* aCommand) {
  if (aCommand == nullptr || FParentCommandListManager == nullptr) return -1;
  TStoreAccess access(FParentCommandListManager, true);
  if (!access.Held()) return -1;
  int32_t index = -1;
  try {
    if (Find(aCommand, index, true)) {
      // Fetched before the removal, while the command still has a place from which its predecessor
      // can be found.
      TCustomCommand* channelPrev = aCommand->CommandAtRelativePos(-1);
      FCommandList.erase(FCommandList.begin() + index);
      FMinKeys.erase(FMinKeys.begin() + index);
      FMaxKeys.erase(FMaxKeys.begin() + index);
      FCommandListByChannels->RemoveCommand(aCommand);
      // The commands before it may reach further now.
      if (TCustomCommand* prev = GetCommand(index - 1)) prev->NeedsRecalcCalulatedPositions();
      if (channelPrev != nullptr && channelPrev != aCommand) channelPrev->NeedsRecalcCalulatedPositions();
      // Only in update mode with no commands added is the tail renumbered now, which keeps the
      // list searchable. Otherwise the indexes behind the gap stay out of date until the next
      // Sort.
      if (!FParentCommandListManager->UpdateCommands_Mode() || FParentCommandListManager->FCommandsWereAdded)
        NeedsSorting();
      else
        RenumberFrom(index);
      IncLastChangedTag();
    } else {
      index = -1;
    }
  } catch (const std::exception& e) {
    LogException("Remove", QString::fromUtf8(e.what()));
  }
  return index;
}

void TCommandList::Clear() {
  TStoreAccess access(FParentCommandListManager, true);
  // Its commands are unfiled now and noted nowhere: the next list update walks the ring.
  if (!FCommandList.empty() && FParentCommandListManager != nullptr)
    FParentCommandListManager->FListsEmptiedForRefill = true;
  for (TCustomCommand* c : FCommandList)
    if (c != nullptr) c->FParentCommandList = nullptr;
  FCommandList.clear();
  FMinKeys.clear();
  FMaxKeys.clear();
  // An empty list holds no command with computed positions, so the keys count as exact again until
  // one is added.
  FKeysExact.store(true, std::memory_order_relaxed);
  if (FCommandListByChannels != nullptr) FCommandListByChannels->ClearAll();
  NeedsSorting();
}

// On success Index is the command's place. On a miss it is the insertion place if the list is
// sorted; if the list is still marked unsorted, Index is left untouched and only the shortcut has
// been tried.
bool TCommandList::Find(TCustomCommand* aCommand, int32_t& Index, bool AllowListSorting) {
  if (aCommand == nullptr || FParentCommandListManager == nullptr) return false;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return false;
  bool result = false;
  try {
    if (AllowListSorting && FNeedsSorting) Sort();
    const int32_t n = CommandCount();
    const int32_t fast = aCommand->FCommandList_Index;
    // The remembered index is just a hint. Comparing the slot with the command makes an outdated
    // one harmless, and the shortcut works in an unsorted list too.
    if (fast >= 0 && fast < n && FCommandList[fast] == aCommand) {
      Index = fast;
      result = true;
    } else if (!FNeedsSorting) {
      // Reads the same field that Sort orders by, so search and order agree even where
      // GetMinPosition would compute something else.
      const int64_t start = aCommand->FPossibleStartZeit;
      int32_t lo = 0, hi = n - 1;
      bool equalFound = false;
      while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (FCommandList[mid]->FPossibleStartZeit < start) {
          lo = mid + 1;
        } else {
          hi = mid - 1;
          // An equal start ends the loop, since lo is raised above hi. With starts 10, 20, 20, 30
          // and 20 wanted, the first mid is 1, which gives hi = 0 and lo = 1.
          if (FCommandList[mid]->FPossibleStartZeit == start) {
            equalFound = true;
            lo = mid;
          }
        }
      }
      // Without an equal start, lo is the first command that starts later, or n if there is none.
      Index = lo;
      if (equalFound) {
        if (FCommandList[lo] == aCommand) {
          result = true;
        } else {
          // Equal starts lie side by side, so walking both ways from lo until the start differs
          // reaches every candidate.
          for (int32_t i = lo - 1; !result && i >= 0 && FCommandList[i]->FPossibleStartZeit == start; --i)
            if (FCommandList[i] == aCommand) {
              Index = i;
              result = true;
            }
          for (int32_t i = lo + 1; !result && i < n && FCommandList[i]->FPossibleStartZeit == start; ++i)
            if (FCommandList[i] == aCommand) {
              Index = i;
              result = true;
            }
        }
      }
    }
  } catch (const std::exception& e) {
    LogException("Find", QString::fromUtf8(e.what()));
    result = false;
  }
  return result;
}

// Orders the vector, drops duplicates and rebuilds keys, indexes and channel views. If exclusive
// access is refused, it returns with the list still marked unsorted, so a later call can try
// again.
void TCommandList::Sort() {
  const TSyncAccessScope held = TSyncAccessScope::Global(tSortThreadIndex, true);
  if (!held) return;
  try {
    FNeedsSorting = false;
    Mode_FCommandsWereAdded = false;
    CommandListManagerLog(FNameDescription + QStringLiteral("Sorting..."), false, true);
    CommandListManagerLog(FNameDescription + QStringLiteral("Sorting...numbering..."), false, true);
    // Has to run before anything is reordered: it finds neighbours through the present indexes and
    // channel views, which the steps below replace.
    FlagNeighboursOfFlaggedInPlace();
    const auto before = [](TCustomCommand* a, TCustomCommand* b) {
      return SortsBefore(a, b, a->FPossibleStartZeit, b->FPossibleStartZeit);
    };
    // A list filled in order (a project being read) is sorted already: one look instead. A
    // project is written newest command first, so a list read from it may be filled backwards;
    // the order is total, so reversing such a list gives exactly what the sort would.
    if (!std::is_sorted(FCommandList.begin(), FCommandList.end(), before)) {
      if (std::is_sorted(FCommandList.begin(), FCommandList.end(),
                         [&](TCustomCommand* a, TCustomCommand* b) { return before(b, a); }))
        std::reverse(FCommandList.begin(), FCommandList.end());
      else
        std::stable_sort(FCommandList.begin(), FCommandList.end(), before);
    }
    // Emptied here and refilled by the loop below in list order.
    FCommandListByChannels->ClearAll();
    // Must come before the keys are resized and the commands numbered: A, B, B, C shrinks to A, B,
    // C, and the keys to three entries.
    FCommandList.erase(std::unique(FCommandList.begin(), FCommandList.end()), FCommandList.end());
    FMinKeys.resize(FCommandList.size());
    FMaxKeys.resize(FCommandList.size());
    const bool channels = CommandsByChannelInUse();
    // The commands that moved are flagged here, and the store is asked once for the fit they
    // need (a list read from a file moves every command).
    bool anyMoved = false;
    for (int32_t i = 0; i < CommandCount(); ++i) {
      TCustomCommand* c = FCommandList[i];
      StoreKeys(i, c);
      const bool moved = c->FCommandList_Index != i;
      if (moved) {
        c->FCommandList_Index = i;
        c->MarkForRecalcCalulatedPositions();
        anyMoved = true;
      }
      if (channels)
        FCommandListByChannels->AddCommand(c);
      else
        c->FChannelbasedCommandList_Index = -1;
      // As when a command is added: the commands before its new place must end before it.
      // Without channel views the one before in its channel is the one before in the list.
      if (moved) {
        if (i > 0) FCommandList[i - 1]->MarkForRecalcCalulatedPositions();
        // The views hold the commands up to c at this point, so its channel predecessor is already
        // the one in the new order.
        if (channels)
          if (TCustomCommand* channelPrev = c->CommandAtRelativePos(-1)) channelPrev->MarkForRecalcCalulatedPositions();
      }
    }
    if (anyMoved && FParentCommandListManager != nullptr) FParentCommandListManager->NeedsFitting();
    // Pays the change owed by AppendForSort. A fill of 100 commands into a sorted list raises the
    // tag twice: at the first append and here.
    if (FChangedTagOwed) {
      FChangedTagOwed = false;
      IncLastChangedTag();
    }
    CommandListManagerLog(FNameDescription + QStringLiteral("Sorting...OK"), false, true);
  } catch (const std::exception& e) {
    LogException("Sort", QString::fromUtf8(e.what()));
  }
}

// Flags the commands on both sides of each flagged one, in the list and in its channel. Sort flags
// a moved command and those before its new place; this covers the neighbours at the place it may
// be leaving.
void TCommandList::FlagNeighboursOfFlaggedInPlace() {
  const int32_t n = CommandCount();
  const bool channels = CommandsByChannelInUse();
  // A neighbour flagged already, in a list flagged already, needs nothing more; the store is
  // asked once for the fit (a list read from a file has every command flagged).
  bool flagged = false;
  const auto flag = [&flagged](TCustomCommand* W) {
    // Set even when the mark itself is skipped, so the store is still asked for the fit.
    flagged = true;
    const TCommandList* list = W->FParentCommandList;
    if (!W->FNeedsRecalcCalulatedPositions || !W->FNeedsCheckDauer ||
        (list != nullptr && !list->FCommandListNeedsRecalcCalulatedPositions))
      W->MarkForRecalcCalulatedPositions();
  };
  for (int32_t i = 0; i < n; ++i) {
    // The commands of one list lie far apart in memory: the walk asks for them ahead.
    if (i + kPrefetchAhead < n) PrefetchCommand(FCommandList[size_t(i + kPrefetchAhead)]);
    TCustomCommand* c = FCommandList[i];
    // An index that differs from the place belongs to a command not numbered since it was put
    // here, so the entries beside it are not yet its neighbours.
    if (c == nullptr || !c->FNeedsRecalcCalulatedPositions || c->FCommandList_Index != i) continue;
    for (int32_t side : {-1, +1}) {
      if (TCustomCommand* w = GetCommand(i + side)) flag(w);
      if (!channels || c->FChannelbasedCommandList_Index < 0) continue;
      const TCommandListForOneChannel* view = FCommandListByChannels->GetCommandListForChannel(c->FChannelNr);
      // The channel index may be out of date as well; its neighbours count only if the view really
      // holds c there.
      if (view != nullptr && view->GetCommand(c->FChannelbasedCommandList_Index) == c)
        if (TCustomCommand* w = view->GetCommand(c->FChannelbasedCommandList_Index + side)) flag(w);
    }
  }
  if (flagged && FParentCommandListManager != nullptr) FParentCommandListManager->NeedsFitting();
}

// A list without keeper or manager, or whose manager is being destroyed, is not marked.
void TCommandList::NeedsSorting() {
  if (FParentCommandListKeeper == nullptr || FParentCommandListManager == nullptr ||
      FParentCommandListManager->FIsDestroying)
    return;
  FNeedsSorting = true;
  FParentCommandListManager->NeedsFitting();
}

void TCommandList::IncLastChangedTag() {
  // Relaxed order is enough for a counter that only shows that something changed; it does not
  // publish the change itself to other threads.
  FLastChangedTag.fetch_add(1, std::memory_order_relaxed);
  if (FParentCommandListManager != nullptr) FParentCommandListManager->IncLastChangedTag();
}

// Gives the highest index whose start is at or before Position, or -1. L must not be empty, which
// both callers check. With starts 10, 20, 20, 30 and Position 25, mid goes 1, then 2, leaving lo =
// 2 and hi = 3; 30 is too late, so the result is 2.
int32_t TCommandList::BisectLastStartingAtOrBefore(const std::vector<TCustomCommand*>& L, int64_t Position) const {
  int32_t lo = 0;
  int32_t hi = static_cast<int32_t>(L.size()) - 1;
  int32_t mid = (hi - lo) / 2;
  int32_t d = 0;
  do {
    if (L[mid]->GetMinPosition() > Position)
      hi = mid;
    else
      lo = mid;
    d = hi - lo;
    // With d of at least 2, mid lies strictly between lo and hi, so the range shrinks at every
    // step.
    mid = hi - d / 2;
  } while (d >= 2);
  // The loop stops with two neighbours left undecided; the later one is tried first because the
  // last match is wanted.
  if (L[hi]->GetMinPosition() <= Position) return hi;
  if (L[lo]->GetMinPosition() <= Position) return lo;
  return -1;
}

// Gives -1 for an unsorted or empty list, or when everything starts later. The last parameter is
// ignored; the cached index is a member instead. It takes no store access itself, as
// LastCommandInPosition does around it.
int32_t TCommandList::IndexOfLastCommandInPosition(int64_t Position, int32_t Channel, int32_t /*CachedLastIndex*/) {
  if (FNeedsSorting) return -1;
  try {
    if (Channel >= 0 && CommandsByChannelInUse()) {
      const TCommandListForOneChannel* view = FCommandListByChannels->GetCommandListForChannel(Channel);
      if (view == nullptr || view->CommandCount() == 0) return -1;
      return BisectLastStartingAtOrBefore(view->Items(), Position);
    }
    const int32_t n = CommandCount();
    if (n == 0) return -1;
    int32_t r = -1;
    // Keys are used only if there is one for each command; otherwise r stays -1 and the commands
    // themselves are searched.
    if (static_cast<int32_t>(FMinKeys.size()) == n) {
      // Cache check and bisection on the keys; unless the keys are exact, the answer is then
      // checked on the commands (which lie scattered in memory: a cache miss each).
      const bool exact = FKeysExact.load(std::memory_order_relaxed);
      if (MinKey(0) > Position) {
        // An inexact key is not enough to answer "none". If the command disagrees, r stays -1 and
        // the search below decides.
        if (exact || FCommandList[0]->GetMinPosition() > Position) return -1;
      } else {
        int32_t candidate = -1;
        const int32_t c = Last_IndexOfLastCommandInPosition.load(std::memory_order_relaxed);
        // Serves positions that stay in place or move on by one command. With starts 0, 100, 200,
        // 300 and cached index 1, position 150 gives 1 and 250 gives 2, while 350 needs the
        // bisection.
        if (c >= 0 && c < n && MinKey(c) <= Position) {
          if (c == n - 1 || MinKey(c + 1) > Position)
            candidate = c;
          else if (c + 1 == n - 1 || MinKey(c + 2) > Position)
            candidate = c + 1;
        }
        if (candidate < 0) {
          // MinKey(0) <= Position here. Without a branch on the comparison: on positions that
          // jump around, a taken-or-not guess fails every other step.
          int32_t base = 0, len = n;
          while (len > 1) {
            const int32_t half = len / 2;
            // MinKey(base) stays at or before Position throughout. With keys 10, 20, 30, 40, 50
            // and Position 35, base goes from 0 to 2 while len shrinks 5, 3, 2, 1, so the
            // candidate is 2.
            base = MinKey(base + half) <= Position ? base + half : base;
            len -= half;
          }
          candidate = base;
        }
        if (exact) {
          r = candidate;
        } else {
          const TCustomCommand* cc = FCommandList[candidate];
          // The candidate must start in time and its successor too late, by their own positions;
          // if not, the search starts over on the commands.
          if (!cc->FCommandDeleted && cc->GetMinPosition() <= Position &&
              (candidate == n - 1 || FCommandList[candidate + 1]->GetMinPosition() > Position))
            r = candidate;
        }
      }
    }
    if (r < 0) {
      // Keys missing or stale: the cache and bisection on the commands themselves.
      if (FCommandList[0]->GetMinPosition() > Position) return -1;
      const int32_t c = Last_IndexOfLastCommandInPosition.load(std::memory_order_relaxed);
      if (c >= 0 && c < n) {
        const TCustomCommand* cc = FCommandList[c];
        if (cc != nullptr && !cc->FCommandDeleted && cc->GetMinPosition() <= Position) {
          if (c == n - 1 || FCommandList[c + 1]->GetMinPosition() > Position) return c;
          if (c + 1 == n - 1 || FCommandList[c + 2]->GetMinPosition() > Position) {
            Last_IndexOfLastCommandInPosition.store(c + 1, std::memory_order_relaxed);
            return c + 1;
          }
        }
      }
    }
    if (r < 0) r = BisectLastStartingAtOrBefore(FCommandList, Position);
    Last_IndexOfLastCommandInPosition.store(r, std::memory_order_relaxed);
    return r;
  } catch (const std::exception&) {
    // A search never raises; the caller sees "none".
    return -1;
  }
}

// Finds the first command whose end is at or after Position, assuming ends do not decrease along
// the list. DefaultResult is for an unsorted or empty list or a channel without a view. If all
// commands end earlier, the last index comes back: with ends 10, 20, 30, Position 20 gives 1 and
// Position 40 gives 2, so callers must check the end.
int32_t TCommandList::IndexOfFirstCommandBehindPosition(int64_t Position, int32_t DefaultResult, int32_t Channel) {
  int32_t result = DefaultResult;
  if (FNeedsSorting) return result;
  try {
    const std::vector<TCustomCommand*>* L = &FCommandList;
    const bool channel = Channel >= 0 && CommandsByChannelInUse();
    if (channel) {
      const TCommandListForOneChannel* view = FCommandListByChannels->GetCommandListForChannel(Channel);
      if (view == nullptr) return result;
      L = &view->Items();
    }
    const int32_t n = static_cast<int32_t>(L->size());
    if (n == 0) return result;
    // The keys cover the whole list only; a channel view is searched through its commands.
    if (!channel && static_cast<int32_t>(FMaxKeys.size()) == n) {
      int32_t lo = 0, hi = n - 1;
      while (hi > lo) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (MaxKey(mid) < Position)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (FKeysExact.load(std::memory_order_relaxed)) return lo;
      const int64_t end = (*L)[lo]->GetMaxPosition();
      // Accepts the answer from inexact keys only if the commands confirm it, including the case
      // where even the last one ends too early; otherwise the bisection is repeated on the
      // commands.
      if ((end >= Position && (lo == 0 || (*L)[lo - 1]->GetMaxPosition() < Position)) ||
          (lo == n - 1 && end < Position))
        return lo;
    }
    int32_t lo = 0, hi = n - 1;
    int32_t mid = hi / 2;
    while (hi > lo) {
      if ((*L)[mid]->GetMaxPosition() < Position)
        lo = mid + 1;
      else
        hi = mid;
      mid = lo + (hi - lo) / 2;
    }
    result = mid;
  } catch (const std::exception& e) {
    LogException("IndexOfFirstCommandBehindPosition", QString::fromUtf8(e.what()));
  }
  return result;
}

// Gives the last command that starts at or before Position. It may have ended before Position,
// since its end is not looked at.
TCustomCommand* TCommandList::LastCommandInPosition(int64_t Position) {
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return nullptr;
  TCustomCommand* result = nullptr;
  const int32_t i = IndexOfLastCommandInPosition(Position, -1, -1);
  if (i >= 0) {
    TCustomCommand* c = GetCommand(i);
    if (c != nullptr && c->GetMinPosition() <= Position) result = c;
  }
  return result;
}

TCustomCommand* TCommandList::FirstCommandInPosition(int64_t Position) {
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return nullptr;
  TCustomCommand* result = nullptr;
  const int32_t i = IndexOfFirstCommandBehindPosition(Position, -1, -1);
  if (i >= 0) {
    TCustomCommand* c = GetCommand(i);
    // Needed because the search returns the last index even when that command ends before
    // Position. The start is not tested, so the result may begin after Position.
    if (c != nullptr && c->GetMaxPosition() >= Position) result = c;
  }
  return result;
}

// Index counts within the channel. An unsorted list gives null, because the channel views are
// brought up to date only by the next Sort.
TCustomCommand* TCommandList::GetCommandsByChannel(int32_t Channel, int32_t Index) {
  if (FNeedsSorting || !CommandsByChannelInUse() || Channel < 0) return nullptr;
  const TCommandListForOneChannel* view = FCommandListByChannels->GetCommandListForChannel(Channel);
  return view != nullptr ? view->GetCommand(Index) : nullptr;
}

int32_t TCommandList::GetCommandsByChannelCountForChannel(int32_t Channel) {
  if (FNeedsSorting || !CommandsByChannelInUse() || Channel < 0) return 0;
  const TCommandListForOneChannel* view = FCommandListByChannels->GetCommandListForChannel(Channel);
  return view != nullptr ? view->CommandCount() : 0;
}

// An address of -1 stands for the list's own address; UpdateHeaderPanels follows the same rule.
void TCommandList::UpdateSpurControls(int32_t aAddress) {
  if (FCommandClass == nullptr) return;
  TimelineHook().Invalidate_TracksOfClassAndAddress(nullptr, FCommandClass->SpurControlClass(),
                                                    aAddress == -1 ? FCommandAddress : aAddress);
}

void TCommandList::UpdateHeaderPanels(int32_t aAddress) {
  if (FCommandClass == nullptr) return;
  TimelineHook().Invalidate_HeaderPanelsOfClassAndAddress(nullptr, FCommandClass->SpurControlClass(),
                                                          aAddress == -1 ? FCommandAddress : aAddress);
}
