/*
 * Keeps sorted and indexed views of commands that are owned elsewhere: the lists hold plain
 * pointers, and taking a command out of a view does not free it. The flat lists by address, GUID
 * and integer may be filled unsorted; a mark then makes the next lookup, count or indexed access
 * sort them and drop repeats. Lookups by class and address go through two slot arrays, first the
 * class id to a keeper, then the address to a command list, and missing ones are made on request
 * under exclusive access. Update drives the upkeep in a fixed order: the full rebuild if one is
 * due, then sorting, positions and redraw requests list by list. Sort keys are read live from the
 * commands, so a command whose key changes must be filed again.
 */
#include "project/CommandList_Manager_Containers.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <exception>

namespace {

// Channel views made for classes without a channel limit; a channel beyond gets none (a
// corrupt channel number must not allocate billions of views).
constexpr int32_t ChannelViewsWithoutLimit = 4096;

QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The address as an integer gives a total order over unrelated commands, which comparing the raw
// pointers with < does not promise.
uintptr_t Id(const TCustomCommand* c) { return reinterpret_cast<uintptr_t>(c); }

// Exclusive access taken directly from the access manager for growing the index arrays, so no
// list update is started from inside the caller's operation (recursive for the thread).
thread_local int32_t tGrowThreadIndex = -1;

// Holds the access for the lifetime of a block. The request can fail, so OK() has to be asked
// before anything is changed. Copying is ruled out because two copies would release the same grant
// twice.
class TExclusiveGrowScope {
 public:
  TExclusiveGrowScope() : FOK(GlobalSyncAccess(true, tGrowThreadIndex, true)) {}
  ~TExclusiveGrowScope() {
    // Given back only when it was granted, so that requests and releases stay paired, with the
    // same per-thread index in both calls.
    if (FOK) GlobalSyncAccess(false, tGrowThreadIndex, true);
  }
  TExclusiveGrowScope(const TExclusiveGrowScope&) = delete;
  TExclusiveGrowScope& operator=(const TExclusiveGrowScope&) = delete;
  bool OK() const { return FOK; }

 private:
  bool FOK;
};

// The binary search of the lookups: lo when not found (insertion point), the found index else.
template <class Less, class Equal>
bool BinarySearch(int32_t Count, Less less, Equal equal, int32_t& Index) {
  // A Count of 0 makes hi = -1, so the loop is skipped and Index comes back as 0, the right place
  // for a first insertion. Searching 25 in 10, 20, 30: mid 1 is less, lo becomes 2; mid 2 is not,
  // hi becomes 1; the result is not found with Index 2, between 20 and 30.
  int32_t lo = 0, hi = Count - 1;
  bool found = false;
  while (lo <= hi) {
    // Written this way, the sum cannot overflow as lo + hi could.
    const int32_t mid = lo + (hi - lo) / 2;
    if (less(mid)) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (equal(mid)) {
        found = true;
        // With hi already at mid - 1 this ends the loop at once. Among equal entries the result is
        // therefore the first one hit, not necessarily the leftmost, and callers that need a
        // certain command must look around it.
        lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

}  // namespace

// ---- TSingleCommandList -------------------------------------------------------------------

TSingleCommandList::TSingleCommandList(const QString& aNameDescription) : FNameDescription(aNameDescription) {}

// Brings the list into the order that Find bisects. The mark is cleared after the sorting and
// erasing, so an exception in between leaves it set and the next access tries again.
void TSingleCommandList::SortIfMarked() {
  if (!NeedsToSort) return;
  try {
    // An empty list that is merely marked is not worth two log lines.
    const bool log = !FCommands.empty();
    if (log) CommandListManagerLog(FNameDescription + QStringLiteral("Sorting..."), true, false);
    std::sort(FCommands.begin(), FCommands.end(),
              [](TCustomCommand* a, TCustomCommand* b) { return Id(a) < Id(b); });
    // Equal pointers lie side by side after the sort, which is what std::unique needs to catch
    // them.
    FCommands.erase(std::unique(FCommands.begin(), FCommands.end()), FCommands.end());
    NeedsToSort = false;
    if (log) CommandListManagerLog(FNameDescription + QStringLiteral("Sorting...OK"), true, false);
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TSingleCommandList().Sort exception: ") + What(e), true, false);
  }
}

// Tries the place of the last search and its two neighbours before bisecting, which pays off when
// commands are asked for in list order. The hint may be out of date after an insertion or removal,
// so it is checked against the size and the entry there is compared before it counts as a hit.
bool TSingleCommandList::Find(TCustomCommand* aCommand, int32_t& Index) {
  SortIfMarked();
  const int32_t n = static_cast<int32_t>(FCommands.size());
  if (LastFindIndex >= 0 && LastFindIndex < n) {
    if (FCommands[LastFindIndex] == aCommand) {
      Index = LastFindIndex;
      return true;
    }
    if (LastFindIndex + 1 < n && FCommands[LastFindIndex + 1] == aCommand) {
      Index = LastFindIndex + 1;
      return true;
    }
    if (LastFindIndex > 0 && FCommands[LastFindIndex - 1] == aCommand) {
      Index = LastFindIndex - 1;
      return true;
    }
  }
  const uintptr_t key = Id(aCommand);
  const bool found = BinarySearch(
      n, [&](int32_t m) { return Id(FCommands[m]) < key; }, [&](int32_t m) { return Id(FCommands[m]) == key; },
      Index);
  // Set on a miss too, where it is the insertion point and may equal the size; the range check at
  // the start of the next call turns that away.
  LastFindIndex = Index;
  return found;
}

// Unsorted adding appends and returns -1, since the final position is known only after the sort;
// for a large fill that is one sort instead of shifting the tail for each command. Sorted adding
// returns the position of the command, whether it was just inserted or was there before.
int32_t TSingleCommandList::Add(TCustomCommand* aCommand, bool KeepSorted) {
  if (!KeepSorted) {
    FCommands.push_back(aCommand);
    NeedsToSort = true;
    return -1;
  }
  int32_t index = 0;
  // On a miss, Find leaves the insertion point in index, so inserting there keeps the order
  // without a new sort.
  if (!Find(aCommand, index)) FCommands.insert(FCommands.begin() + index, aCommand);
  return index;
}

// The insertion point that Find reports on a miss must not reach the caller as a position, hence
// the -1.
int32_t TSingleCommandList::IndexOf(TCustomCommand* aCommand) {
  int32_t index = 0;
  return Find(aCommand, index) ? index : -1;
}

void TSingleCommandList::Remove(TCustomCommand* aCommand) {
  int32_t index = 0;
  if (Find(aCommand, index)) FCommands.erase(FCommands.begin() + index);
}

// Sorted first, so that Index means the same entry that GetCommand would return for it. Positions
// behind the deleted entry move down by one.
void TSingleCommandList::Delete(int32_t Index) {
  SortIfMarked();
  if (Index >= 0 && Index < static_cast<int32_t>(FCommands.size())) FCommands.erase(FCommands.begin() + Index);
}

TCustomCommand* TSingleCommandList::GetCommand(int32_t Index) {
  SortIfMarked();
  return Index >= 0 && Index < static_cast<int32_t>(FCommands.size()) ? FCommands[Index] : nullptr;
}

// The sort comes before counting because it may shrink the list: one command appended twice gives
// a size of 2 but a count of 1.
int32_t TSingleCommandList::Count() {
  SortIfMarked();
  return static_cast<int32_t>(FCommands.size());
}

// Nothing is left to sort, so the mark goes too, and the hint is put back to its invalid value.
void TSingleCommandList::Clear() {
  FCommands.clear();
  NeedsToSort = false;
  LastFindIndex = -1;
}

// ---- TGUIDbasedCommandList ----------------------------------------------------------------

void TGUIDbasedCommandList::SortIfMarked() {
  // Cheap cases come first: GUIDs 9, 7, 4 are ascending when read from behind and are merely
  // reversed, 4, 7, 9 stay as they are, and just a mixed order pays for a real sort. The
  // comparison reads the commands themselves, so the list must not hold null or freed ones.
  if (!NeedsToSort) return;
  try {
    // Ties by identity, so repeated references of one command end up side by side.
    const auto byGUID = [](TCustomCommand* a, TCustomCommand* b) {
      return a->FCommandGUID != b->FCommandGUID ? a->FCommandGUID < b->FCommandGUID : Id(a) < Id(b);
    };
    // A project read from its file files its commands in GUID order already, or in reverse.
    if (std::is_sorted(FCommands.rbegin(), FCommands.rend(), byGUID))
      std::reverse(FCommands.begin(), FCommands.end());
    else if (!std::is_sorted(FCommands.begin(), FCommands.end(), byGUID))
      std::sort(FCommands.begin(), FCommands.end(), byGUID);
    // Compares pointers, not GUIDs: a command filed twice is reduced to one entry, while two
    // different commands with the same GUID both stay.
    const auto end = std::unique(FCommands.begin(), FCommands.end());
    if (end != FCommands.end()) {
      FCommands.erase(end, FCommands.end());
      CommandListManagerLog(QStringLiteral("TGUIDbasedCommandList.Sort() ERROR: Found duplicate commands in list!"),
                            true, false);
    }
    NeedsToSort = false;
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TGUIDbasedCommandList.Sort() exception: ") + What(e), true, false);
  }
}

// Looks at the last entry before bisecting, because new commands usually carry the highest GUID.
// With 3, 5, 8 in the list, 12 is a miss with Index 3 and 8 is a hit at 2, both without a search.
// With several equal GUIDs the hit may be any one of them.
bool TGUIDbasedCommandList::Find(int32_t aCommandGUID, int32_t& Index) {
  SortIfMarked();
  const int32_t n = static_cast<int32_t>(FCommands.size());
  if (n > 0) {
    const int32_t last = FCommands[n - 1]->FCommandGUID;
    if (last < aCommandGUID) {
      Index = n;
      return false;
    }
    if (last == aCommandGUID) {
      Index = n - 1;
      LastFindIndex = n - 1;
      return true;
    }
  }
  // Counted in the less callback, which runs once per round of the search; the number serves the
  // log line below, and an empty list with 0 rounds writes none.
  int32_t iterations = 0;
  const bool found = BinarySearch(
      n,
      [&](int32_t m) {
        ++iterations;
        return FCommands[m]->FCommandGUID < aCommandGUID;
      },
      [&](int32_t m) { return FCommands[m]->FCommandGUID == aCommandGUID; }, Index);
  LastFindIndex = Index;
  if (iterations > 0)
    CommandListManagerLog(QStringLiteral("TGUIDbasedCommandList.Find(GUID[") + QString::number(aCommandGUID) +
                              (found ? QStringLiteral("]): FOUND (") : QStringLiteral("]): NOT FOUND (")) +
                              QString::number(iterations) + QStringLiteral(" iterations @i") +
                              QString::number(Index) + QStringLiteral(")"),
                          false, true);
  return found;
}

// KeepSorted and Index select one of four ways to add: searched place, given place in the sorted
// list, append, or given place with a later sort if needed. Only the searched way returns a
// position, the others return -1.
int32_t TGUIDbasedCommandList::Add(TCustomCommand* aCommand, bool KeepSorted, int32_t Index) {
  const int32_t n = static_cast<int32_t>(FCommands.size());
  if (KeepSorted && Index < 0) {
    int32_t pos = 0;
    // The search goes by GUID, so a GUID that is already present returns its position and nothing
    // is inserted.
    if (Find(aCommand->FCommandGUID, pos)) return pos;
    FCommands.insert(FCommands.begin() + pos, aCommand);
    return pos;
  }
  if (KeepSorted) {
    // Index refers to the sorted order, so a pending sort has to happen first. It may drop
    // repeated entries, which is why the size is asked again instead of using n. The caller
    // answers for the place: the order is not checked here.
    SortIfMarked();
    FCommands.insert(FCommands.begin() + std::min<int32_t>(Index, static_cast<int32_t>(FCommands.size())),
                     aCommand);
    return -1;
  }
  if (Index < 0) {
    // Marked only when the order breaks: new commands come with rising GUIDs, and a lookup
    // after each append must not sort the whole index again.
    if (n > 0 && aCommand->FCommandGUID <= FCommands[n - 1]->FCommandGUID) NeedsToSort = true;
    // Behind a last GUID of 7, an 8 leaves the list unmarked, while a 7 or a 5 marks it. Equal
    // GUIDs count as a break because the sort also orders ties by address and removes repeats.
    FCommands.push_back(aCommand);
    return -1;
  }
  const bool inOrder = n == 0 || aCommand->FCommandGUID > FCommands[n - 1]->FCommandGUID;
  FCommands.insert(FCommands.begin() + std::min(Index, n), aCommand);
  if (!inOrder) NeedsToSort = true;
  return -1;
}

// Searches by GUID but answers by identity: -1 also comes back when another command holds the GUID
// and this one is not filed. A command whose GUID changed after it was filed is looked for under
// the new one.
int32_t TGUIDbasedCommandList::IndexOf(TCustomCommand* aCommand) {
  if (aCommand == nullptr) return -1;
  int32_t index = 0;
  if (!Find(aCommand->FCommandGUID, index)) return -1;
  const int32_t n = static_cast<int32_t>(FCommands.size());
  // With GUIDs 5, 7, 7, 7, 9 the bisection for 7 hits index 2; the first loop then checks 2 and 1
  // and stops at the 5, the second checks 3 and stops at the 9.
  const int32_t guid = aCommand->FCommandGUID;
  // Two commands may share a GUID: look among the equal ones around the hit.
  for (int32_t i = index; i >= 0 && FCommands[i]->FCommandGUID == guid; --i)
    if (FCommands[i] == aCommand) return i;
  for (int32_t i = index + 1; i < n && FCommands[i]->FCommandGUID == guid; ++i)
    if (FCommands[i] == aCommand) return i;
  return -1;
}

// Goes through IndexOf, so a different command that shares the GUID is left in place.
void TGUIDbasedCommandList::Remove(TCustomCommand* aCommand) {
  const int32_t i = IndexOf(aCommand);
  if (i >= 0) FCommands.erase(FCommands.begin() + i);
}

void TGUIDbasedCommandList::Delete(int32_t Index) {
  SortIfMarked();
  if (Index >= 0 && Index < static_cast<int32_t>(FCommands.size())) FCommands.erase(FCommands.begin() + Index);
}

TCustomCommand* TGUIDbasedCommandList::GetCommand(int32_t Index) {
  SortIfMarked();
  return Index >= 0 && Index < static_cast<int32_t>(FCommands.size()) ? FCommands[Index] : nullptr;
}

// Repeated entries leave with the sort, so the number is taken after it.
int32_t TGUIDbasedCommandList::Count() {
  SortIfMarked();
  return static_cast<int32_t>(FCommands.size());
}

void TGUIDbasedCommandList::Clear() {
  FCommands.clear();
  NeedsToSort = false;
  LastFindIndex = -1;
}

// ---- TSortedIntegerList -------------------------------------------------------------------

void TSortedIntegerList::SortIfMarked() {
  if (!NeedsToSort) return;
  try {
    std::sort(FIntegers.begin(), FIntegers.end());
    // The list is a set: a value appended several times remains once.
    FIntegers.erase(std::unique(FIntegers.begin(), FIntegers.end()), FIntegers.end());
    NeedsToSort = false;
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TSortedIntegerList.Sort exception: ") + What(e), true, false);
  }
}

// Works like the lookup by address: the last place and its neighbours first, each compared before
// it is believed, then a bisection whose result becomes the next hint.
bool TSortedIntegerList::Find(int32_t aInteger, int32_t& Index) {
  SortIfMarked();
  const int32_t n = static_cast<int32_t>(FIntegers.size());
  if (LastFindIndex >= 0 && LastFindIndex < n) {
    if (FIntegers[LastFindIndex] == aInteger) {
      Index = LastFindIndex;
      return true;
    }
    if (LastFindIndex + 1 < n && FIntegers[LastFindIndex + 1] == aInteger) {
      Index = LastFindIndex + 1;
      return true;
    }
    if (LastFindIndex > 0 && FIntegers[LastFindIndex - 1] == aInteger) {
      Index = LastFindIndex - 1;
      return true;
    }
  }
  const bool found = BinarySearch(
      n, [&](int32_t m) { return FIntegers[m] < aInteger; }, [&](int32_t m) { return FIntegers[m] == aInteger; },
      Index);
  LastFindIndex = Index;
  return found;
}

// Only a sorted add without a given place returns a position; there a value already present is not
// inserted again. The other ways return -1.
int32_t TSortedIntegerList::Add(int32_t aInteger, bool KeepSorted, int32_t Index) {
  const int32_t n = static_cast<int32_t>(FIntegers.size());
  if (KeepSorted && Index < 0) {
    int32_t pos = 0;
    if (Find(aInteger, pos)) return pos;
    FIntegers.insert(FIntegers.begin() + pos, aInteger);
    return pos;
  }
  if (Index < 0) {
    FIntegers.push_back(aInteger);
    // Marked on each append without a look at the order, since the value may also repeat an
    // earlier one that the sort has to remove.
    NeedsToSort = true;
    return -1;
  }
  // Modes 2 and 4: the caller vouches for the order.
  FIntegers.insert(FIntegers.begin() + std::min(Index, n), aInteger);
  return -1;
}

int32_t TSortedIntegerList::IndexOf(int32_t aInteger) {
  int32_t index = 0;
  return Find(aInteger, index) ? index : -1;
}

void TSortedIntegerList::Remove(int32_t aInteger) {
  int32_t index = 0;
  if (Find(aInteger, index)) FIntegers.erase(FIntegers.begin() + index);
}

void TSortedIntegerList::Delete(int32_t Index) {
  SortIfMarked();
  if (Index >= 0 && Index < static_cast<int32_t>(FIntegers.size())) FIntegers.erase(FIntegers.begin() + Index);
}

// An index out of range gives -1, which a list may also hold as a value, so loops should be
// bounded by Count rather than by the result.
int32_t TSortedIntegerList::GetIntegers(int32_t Index) {
  SortIfMarked();
  return Index >= 0 && Index < static_cast<int32_t>(FIntegers.size()) ? FIntegers[Index] : -1;
}

int32_t TSortedIntegerList::Count() {
  SortIfMarked();
  return static_cast<int32_t>(FIntegers.size());
}

void TSortedIntegerList::Clear() {
  FIntegers.clear();
  NeedsToSort = false;
  LastFindIndex = -1;
}

// ---- keyed lists --------------------------------------------------------------------------

TCustomSortedCommandList::TCustomSortedCommandList(const QString& aNameDescription)
    : FNameDescription(aNameDescription) {}

// Frees the groups, which belong to this list; the commands filed in them are left alone.
TCustomSortedCommandList::~TCustomSortedCommandList() { Clear(); }

// Padding makes text order follow numeric order: with 3 digits, 0x2F becomes 02F and sorts before
// 100, whereas a bare 2F would sort behind it. Digits is a minimum; a longer value keeps all its
// digits, and values of different lengths then no longer sort by size.
QString TCustomSortedCommandList::HexKey(uint64_t Value, int32_t Digits) {
  return QString::number(Value, 16).toUpper().rightJustified(Digits, QLatin1Char('0'));
}

// The address as key gives each live command a group of its own; derived lists override this to
// bring several commands together.
QString TCustomSortedCommandList::CommandSortKey(TCustomCommand* aCommand) {
  return HexKey(Id(aCommand), 8);
}

// Unpadded decimal, so as text 10 comes before 9. That is enough here, because grouping needs
// equal ids to give equal keys and not a numeric order.
QString TGroupedCommandList::CommandSortKey(TCustomCommand* aCommand) {
  return QString::number(aCommand->TopGroupID());
}

// The class pointer stands in front, so the addresses of one class share a prefix; address 18 ends
// the key as 012. The cast to 32 bits keeps a negative address at 8 hex digits instead of
// extending it to 16.
QString TSpurClassAddressCommandList::SpurClassAddressKey(TSpurControlClass SpurClass, int32_t Address) {
  return HexKey(reinterpret_cast<uintptr_t>(SpurClass), 8) + HexKey(static_cast<uint32_t>(Address), 3);
}

// Built by the same function that serves lookups by class and address, so that both arrive at the
// same text.
QString TSpurClassAddressCommandList::CommandSortKey(TCustomCommand* aCommand) {
  return SpurClassAddressKey(aCommand->ClassType()->SpurControlClass(), aCommand->Address());
}

// Bisects with the same case-insensitive comparison that defines the order of List. On a miss,
// Index is the place where a new key has to be inserted, and Add and AddCriteria rely on that.
bool TCustomSortedCommandList::FindKey(const QString& Key, int32_t& Index) const {
  return BinarySearch(
      static_cast<int32_t>(List.size()), [&](int32_t m) { return CompareTextCI(List[m].Key, Key) < 0; },
      [&](int32_t m) { return CompareTextCI(List[m].Key, Key) == 0; }, Index);
}

// Files the command under the key it has now, making the group on first use. If the key changes
// later, InList and FindFirst look under the new key and no longer reach the old entry. A command
// that is already in its group still gives true.
bool TCustomSortedCommandList::Add(TCustomCommand* aCommand) {
  if (aCommand == nullptr) return false;
  const QString key = CommandSortKey(aCommand);
  int32_t index = 0;
  if (!FindKey(key, index)) {
    TEntry e{key, std::make_unique<TSingleCommandList>(FNameDescription + QStringLiteral("@Add(") +
                                                        aCommand->CommandDescription(true) + QStringLiteral("): "))};
    List.insert(List.begin() + index, std::move(e));
  }
  // Here index points to the right group in both cases, found or just inserted.
  List[index].Commands->Add(aCommand, true);
  return true;
}

// Makes an empty group, so a list can serve as a filter: criteria are entered first, and
// InCriteria then tells whether a command matches one. An existing key gives false and stays
// untouched.
bool TCustomSortedCommandList::AddCriteria(const QString& aCriteria) {
  int32_t index = 0;
  if (FindKey(aCriteria, index)) return false;
  TEntry e{aCriteria, std::make_unique<TSingleCommandList>(QStringLiteral("CustomSortedCommandList[") + aCriteria +
                                                            QStringLiteral("]: "))};
  List.insert(List.begin() + index, std::move(e));
  return true;
}

// Asks just whether a group for the command's key exists; the command itself need not be filed
// there, which is what InList checks.
bool TCustomSortedCommandList::InCriteria(TCustomCommand* aCommand) {
  int32_t index = 0;
  return aCommand != nullptr && FindKey(CommandSortKey(aCommand), index);
}

bool TCustomSortedCommandList::InList(TCustomCommand* aCommand) {
  int32_t index = 0;
  return aCommand != nullptr && FindKey(CommandSortKey(aCommand), index) &&
         List[index].Commands->IndexOf(aCommand) >= 0;
}

// Starts a walk over the commands that share this command's key. FoundCommand is cleared before
// anything can fail, so FindNext after a failed start ends at once. A group made by AddCriteria
// that is still empty also gives false.
bool TCustomSortedCommandList::FindFirst(TCustomCommand* aCommand, TSortedCommandListSearchStruct& SearchStruct) {
  SearchStruct.FoundCommand = nullptr;
  SearchStruct.ActualSubIndex = 0;
  if (aCommand == nullptr) return false;
  SearchStruct.SearchString = CommandSortKey(aCommand);
  int32_t index = 0;
  if (!FindKey(SearchStruct.SearchString, index)) return false;
  SearchStruct.ActualIndex = index;
  SearchStruct.FoundCommand = List[index].Commands->GetCommand(0);
  return SearchStruct.FoundCommand != nullptr;
}

// Continues from the position kept in SearchStruct. In a group of three, FindFirst delivers
// sub-index 0, two calls deliver 1 and 2, and the third gets null and returns false, as do later
// calls.
bool TCustomSortedCommandList::FindNext(TSortedCommandListSearchStruct& SearchStruct) {
  if (SearchStruct.FoundCommand == nullptr) return false;
  if (SearchStruct.ActualIndex < 0 || SearchStruct.ActualIndex >= Count()) return false;
  TEntry& e = List[SearchStruct.ActualIndex];
  // Groups may have been added or deleted since the last step, so the key at the stored index is
  // compared again; if a different group sits there now, the walk ends.
  if (!SameTextCI(e.Key, SearchStruct.SearchString)) return false;
  ++SearchStruct.ActualSubIndex;
  SearchStruct.FoundCommand = e.Commands->GetCommand(SearchStruct.ActualSubIndex);
  return SearchStruct.FoundCommand != nullptr;
}

// The list keeps ownership. The pointer survives the insertion of other groups, since only the
// owning pointers move, but not the deletion of its own group.
TSingleCommandList* TCustomSortedCommandList::GetCriteriaCommandList(int32_t Index) {
  return Index >= 0 && Index < Count() ? List[Index].Commands.get() : nullptr;
}

bool TCustomSortedCommandList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return false;
  List.erase(List.begin() + Index);
  return true;
}

void TCustomSortedCommandList::Clear() { List.clear(); }

// ---- TInt64AreasSortedList ----------------------------------------------------------------

int32_t TInt64AreasSortedList::AddArea(int64_t aMinPos, int64_t aMaxPos) {
  // Every area that overlaps or touches the new one merges with it, so drawing and snapping
  // see one range.
  // The areas are disjoint and sorted, so their ends ascend too: the first one reaching the new
  // area is found by bisection (a linear walk made selecting all of a large show quadratic).
  const auto first = std::partition_point(FList.begin(), FList.end(),
                                          [aMinPos](const auto& E) { return E->MaxPos < aMinPos; });
  // First area whose end reaches aMinPos. It is where merging starts and also, if nothing merges,
  // the place that keeps the list sorted.
  const int32_t i = static_cast<int32_t>(first - FList.begin());
  int32_t j = i;
  // Adding 10 to 25 to the areas 0-10, 20-30 and 40-50: i is 0, the first two are taken in and the
  // range grows to 0-30, then 40 lies beyond 30 and the loop stops with j = 2. The result is 0-30
  // and 40-50. Touching means a shared value: 0-10 and 11-20 stay apart.
  while (j < AreaCount() && FList[j]->MinPos <= aMaxPos) {
    aMinPos = std::min(aMinPos, FList[j]->MinPos);
    aMaxPos = std::max(aMaxPos, FList[j]->MaxPos);
    ++j;
  }
  if (j > i) {
    // The first merged element is reused for the whole range, so a pointer to it from GetAreaPTR
    // stays valid, while the elements from i + 1 up to j are freed.
    FList[i]->MinPos = aMinPos;
    FList[i]->MaxPos = aMaxPos;
    FList.erase(FList.begin() + i + 1, FList.begin() + j);
    return i;
  }
  auto e = std::make_unique<TInt64AreasSortedList_Element>();
  e->MinPos = aMinPos;
  e->MaxPos = aMaxPos;
  FList.insert(FList.begin() + i, std::move(e));
  return i;
}

// Returns a copy, and a default element for an index out of range.
TInt64AreasSortedList_Element TInt64AreasSortedList::GetArea(int32_t Index) const {
  if (Index < 0 || Index >= AreaCount()) return {};
  return *FList[Index];
}

// Points into the list. Changes made through it must keep the areas disjoint and ascending,
// because AddArea bisects on that order, and the pointer dies when its area is deleted or merged
// into an earlier one.
PInt64AreasSortedList_Element TInt64AreasSortedList::GetAreaPTR(int32_t Index) {
  return Index >= 0 && Index < AreaCount() ? FList[Index].get() : nullptr;
}

void TInt64AreasSortedList::Delete(int32_t Index) {
  if (Index >= 0 && Index < AreaCount()) FList.erase(FList.begin() + Index);
}

void TInt64AreasSortedList::Clear() { FList.clear(); }

// ---- TSingleStartTimeSortedCommandList ----------------------------------------------------

TSingleStartTimeSortedCommandList::TSingleStartTimeSortedCommandList(const QString& aNameDescription)
    : FNameDescription(aNameDescription) {}

// Searches by start time alone, so the hit may be another command with the same start;
// FindAmongEqualStarts settles which one it is. Without ExactSearchOnly, a miss gives the
// insertion point instead of -1.
int32_t TSingleStartTimeSortedCommandList::IndexOf(TCustomCommand* aCommand, bool ExactSearchOnly) {
  const int64_t start = aCommand->FPossibleStartZeit;
  int32_t index = 0;
  const bool found = BinarySearch(
      Count(), [&](int32_t m) { return FCommands[m]->FPossibleStartZeit < start; },
      [&](int32_t m) { return FCommands[m]->FPossibleStartZeit == start; }, index);
  if (found) return index;
  return ExactSearchOnly ? -1 : index;
}

// Walks from the hit to both sides as long as the start is the same. Around may be the -1 or the
// end position of a failed search; both give -1 here.
int32_t TSingleStartTimeSortedCommandList::FindAmongEqualStarts(TCustomCommand* aCommand, int32_t Around) const {
  const int32_t n = Count();
  if (Around < 0 || Around >= n) return -1;
  const int64_t start = aCommand->FPossibleStartZeit;
  for (int32_t i = Around; i >= 0 && FCommands[i]->FPossibleStartZeit == start; --i)
    if (FCommands[i] == aCommand) return i;
  for (int32_t i = Around + 1; i < n && FCommands[i]->FPossibleStartZeit == start; ++i)
    if (FCommands[i] == aCommand) return i;
  return -1;
}

// Returns the command's position, also when it was already filed. The search relies on ascending
// starts, so a command must be taken out and added again when its start changes.
int32_t TSingleStartTimeSortedCommandList::Add(TCustomCommand* aCommand) {
  // A list sort refills the view in start order: a start behind the last one goes to the end,
  // without a search through commands that lie all over memory.
  if (FCommands.empty() || FCommands.back()->FPossibleStartZeit < aCommand->FPossibleStartZeit) {
    FCommands.push_back(aCommand);
    return Count() - 1;
  }
  // The append case above is settled, so the last start is not below the new one. With starts 10,
  // 20, 20, 30 a further 20 hits index 1 and is inserted there, in front of the equal ones.
  const int32_t p = IndexOf(aCommand, false);
  const int32_t existing = FindAmongEqualStarts(aCommand, p);
  if (existing >= 0) return existing;
  FCommands.insert(FCommands.begin() + p, aCommand);
  return p;
}

// Returns the position the command had, or -1 if it was not in the view. The quick way uses its
// current start; a failed search passes its -1 through FindAmongEqualStarts and leads to the
// linear scan.
int32_t TSingleStartTimeSortedCommandList::Remove(TCustomCommand* aCommand) {
  int32_t i = FindAmongEqualStarts(aCommand, IndexOf(aCommand, true));
  if (i < 0) {
    // The start changed since the command was filed: find the reference itself, so the view
    // never keeps a command that has left it.
    const auto it = std::find(FCommands.begin(), FCommands.end(), aCommand);
    if (it == FCommands.end()) return -1;
    i = static_cast<int32_t>(it - FCommands.begin());
  }
  FCommands.erase(FCommands.begin() + i);
  return i;
}

void TSingleStartTimeSortedCommandList::Delete(int32_t Index) {
  if (Index >= 0 && Index < Count()) FCommands.erase(FCommands.begin() + Index);
}

TCustomCommand* TSingleStartTimeSortedCommandList::GetCommand(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FCommands[Index] : nullptr;
}

// ---- channel views ------------------------------------------------------------------------

TCommandListForOneChannel::TCommandListForOneChannel(TCommandList* AParentCommandList, int32_t AChannelNr)
    : FParentCommandList(AParentCommandList),
      FChannelNr(AChannelNr),
      FCommands(QStringLiteral("CommandListForOneChannel[") +
                (AParentCommandList != nullptr && AParentCommandList->CommandClass() != nullptr
                     ? AParentCommandList->CommandClass()->CommandName()
                     : QString()) +
                QStringLiteral("[") +
                QString::number(AParentCommandList != nullptr ? AParentCommandList->CommandAddress() : -1) +
                QStringLiteral(", ") + QString::number(AChannelNr) + QStringLiteral("]]: ")) {}

// Each command stores its own position in the view. An insertion shifts those behind it, so the
// numbers are rewritten from p to the end; for an append that is just the new one.
void TCommandListForOneChannel::AddCommand(TCustomCommand* ACommand) {
  const int32_t p = FCommands.Add(ACommand);
  for (int32_t i = p; i < FCommands.Count(); ++i) FCommands.FCommands[i]->FChannelbasedCommandList_Index = i;
}

void TCommandListForOneChannel::RemoveCommand(TCustomCommand* ACommand) { FCommands.Remove(ACommand); }

TCommandListForAllChannels::TCommandListForAllChannels(TCommandList* AParentCommandList)
    : FParentCommandList(AParentCommandList) {}

TCommandListForAllChannels::~TCommandListForAllChannels() { ClearAll(); }

// Files a command in the view of its channel and makes missing views first. A command of a class
// without channels, or with a negative channel number, has both its channel and its index set to
// -1.
void TCommandListForAllChannels::AddCommand(TCustomCommand* ACommand) {
  if (ACommand == nullptr) return;
  try {
    TCustomCommandClass cls = ACommand->ClassType();
    if (cls->UsesChannels() && ACommand->FChannelNr >= 0) {
      const int32_t ch = ACommand->FChannelNr;
      if (ch >= CommandListChannelCount()) {
        // Channels run from 0 to Num_Channels_MAX itself, so that many views plus one.
        const int32_t maxCh = cls->Num_Channels_MAX();
        const int32_t limit = maxCh > 0 ? maxCh + 1 : ChannelViewsWithoutLimit;
        // With no views yet and a class maximum of 16, channel 5 gives n = 6. Channel 40 gives n =
        // 17, the limit, and still finds no view afterwards.
        const int32_t n = std::min(ch + 1, limit);
        // Views for the channels in between are made as well, so that a channel number is at the
        // same time its index in the array.
        for (int32_t c = CommandListChannelCount(); c < n; ++c)
          FCommandListForChannels.push_back(std::make_unique<TCommandListForOneChannel>(FParentCommandList, c));
      }
      // Asked again because the limit may have kept the array from reaching this channel; the
      // command then belongs to no view and its index says so.
      if (ch < CommandListChannelCount()) {
        FCommandListForChannels[ch]->AddCommand(ACommand);
      } else {
        ACommand->FChannelbasedCommandList_Index = -1;
        CommandListManagerLog(QStringLiteral("TCommandListForAllChannels.AddCommand: no view for channel ") +
                                  QString::number(ch) + QStringLiteral(" of ") + ACommand->CommandDescription(true),
                              true, false);
      }
    } else {
      ACommand->FChannelNr = -1;
      ACommand->FChannelbasedCommandList_Index = -1;
    }
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListForAllChannels.AddCommand exception: ") + What(e), true, false);
  }
}

// Uses the command's current channel number, so the command has to be removed before that number
// is changed; otherwise the wrong view is searched.
void TCommandListForAllChannels::RemoveCommand(TCustomCommand* ACommand) {
  if (ACommand == nullptr) return;
  const int32_t ch = ACommand->FChannelNr;
  if (ch >= 0 && ch < CommandListChannelCount()) FCommandListForChannels[ch]->RemoveCommand(ACommand);
}

// Empties the views but keeps them, so pointers handed out by GetCommandListForChannel stay valid
// and a refill need not make them again.
void TCommandListForAllChannels::ClearAll() {
  for (auto& v : FCommandListForChannels) v->Clear();
}

TCommandListForOneChannel* TCommandListForAllChannels::GetCommandListForChannel(int32_t ChannelNr) const {
  return ChannelNr >= 0 && ChannelNr < CommandListChannelCount() ? FCommandListForChannels[ChannelNr].get()
                                                                  : nullptr;
}

// ---- TCommandListKeeper -------------------------------------------------------------------

TCommandListKeeper::TCommandListKeeper(TCustomCommandClass ACommandClass, TCommandListmanager* AParentCommandListManager,
                                       TKeeperOfCommandListKeeper* AParentKeeperOfCommandListKeeper)
    : FParentKeeperOfCommandListKeeper(AParentKeeperOfCommandListKeeper),
      FParentCommandListManager(AParentCommandListManager),
      FCommandClass(ACommandClass) {}

TCommandListKeeper::~TCommandListKeeper() { FreeCommandLists(); }

// The address itself is the slot number, so there is nothing to search; Index simply repeats the
// address on success.
bool TCommandListKeeper::Find(int32_t Address, int32_t& Index) const {
  if (FCommandListList.Get(Address) == nullptr) return false;
  Index = Address;
  return true;
}

// Returns the list in the address slot and, with Create, makes a missing one. Null means that
// access was not granted, the address is outside 0 to MAXAddress, or there is no list and none was
// asked for.
TCommandList* TCommandListKeeper::CommandListAtAddress(int32_t Address, bool Create) {
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return nullptr;
  TCommandList* result = FCommandListList.Get(Address);
  if (result == nullptr && Create && Address >= 0) {
    if (FCommandClass != nullptr && Address > FCommandClass->MAXAddress()) {
      CommandListManagerLog(QStringLiteral("TCommandListKeeper(") + FCommandClass->ClassName() +
                                QStringLiteral(", Address[") + QString::number(Address) +
                                QStringLiteral("]): address beyond the class range, no list"),
                            true, false);
    } else {
      TExclusiveGrowScope grow;
      if (grow.OK()) {
        // Another thread may have made the list between the first look and the exclusive access,
        // so the slot is read again; without this a second list would replace the first.
        result = FCommandListList.Get(Address);
        if (result == nullptr) {
          result = new TCommandList(FParentCommandListManager, this, Address, FCommandClass);
          // Slots count from 0, so address 7 needs a length of 8, and the array must have grown
          // before the slot is set.
          FCommandListList.GrowTo(Address + 1);
          FCommandListList.Set(Address, result);
        }
      }
    }
  }
  return result;
}

// The length of the slot array, not the number of lists: loops up to it have to skip empty slots.
int32_t TCommandListKeeper::CommandListCount() {
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return 0;
  const int32_t n = FCommandListList.Length();
  return n;
}

// Clears the slot only if it holds this very list, so a different one at the same address is not
// lost. The list is not freed here, and the parent is marked so that its next Update rebuilds
// everything.
void TCommandListKeeper::RemoveCommandList(TCommandList* AList) {
  if (AList == nullptr) return;
  int32_t index = 0;
  if (Find(AList->CommandAddress(), index) && FCommandListList.Get(index) == AList) {
    FCommandListList.Set(index, nullptr);
    if (FParentKeeperOfCommandListKeeper != nullptr) FParentKeeperOfCommandListKeeper->FNeedsRecalcAll = true;
  }
}

// Walks by index because deleting a list changes the slot array during the loop; an iterator over
// it would not be a sound basis.
void TCommandListKeeper::FreeCommandLists() {
  TStoreAccess access(FParentCommandListManager, true);
  for (int32_t i = FCommandListList.Length() - 1; i >= 0; --i) {
    TCommandList* l = FCommandListList.Get(i);
    if (l != nullptr) delete l;  // leaves its slot itself
  }
  FCommandListList.ClearSlots();
}

// Ends with the keeper deleting itself, so it must come from new and the caller may not touch it
// afterwards. Passing false leaves the parent's slot alone, as FreeKeepers does after emptying
// that slot itself.
void TCommandListKeeper::DestroyKeeper(bool RemoveFromParent) {
  FreeCommandLists();
  if (RemoveFromParent && FParentKeeperOfCommandListKeeper != nullptr) FParentKeeperOfCommandListKeeper->RemoveKeeper(this);
  delete this;
}

// ---- TKeeperOfCommandListKeeper -----------------------------------------------------------

TKeeperOfCommandListKeeper::TKeeperOfCommandListKeeper(TCommandListmanager* AParentCommandListManager)
    : FParentCommandListManager(AParentCommandListManager) {}

TKeeperOfCommandListKeeper::~TKeeperOfCommandListKeeper() { FreeKeepers(); }

TCommandListKeeper* TKeeperOfCommandListKeeper::KeeperAtSlot(int32_t Index) const {
  return FCommandListKeeperList.Get(Index);
}

// Index receives the class id even when the result is false: FindOrMakeCommandList uses it to
// place the new keeper. A null class gives -1.
bool TKeeperOfCommandListKeeper::FindKeeperIndex(TCustomCommandClass CommandClass, int32_t& Index) const {
  Index = CommandClass != nullptr ? CommandClass->CommandClass_GUID() : -1;
  return Index >= 0 && FCommandListKeeperList.Get(Index) != nullptr;
}

// An existing list is returned straight from its slots without the exclusive scope. Creation has
// two stages, the keeper for the class and then the list for the address. Null is a regular
// answer, also after a logged exception, and callers have to expect it.
TCommandList* TKeeperOfCommandListKeeper::FindOrMakeCommandList(TCustomCommandClass CommandClass, int32_t Address,
                                                                 bool CreateIfNotExisting) {
  try {
    int32_t id = -1;
    if (FindKeeperIndex(CommandClass, id)) {
      TCommandListKeeper* keeper = FCommandListKeeperList.Get(id);
      if (TCommandList* list = keeper->CommandListAtSlot(Address)) return list;  // lists sit at their address
      return CreateIfNotExisting ? keeper->CommandListAtAddress(Address, true) : nullptr;
    }
    if (!CreateIfNotExisting || id < 0) return nullptr;
    TCommandListKeeper* keeper = nullptr;
    {
      // The block ends this exclusive access before CommandListAtAddress is called, which takes
      // its own when it has to grow.
      TExclusiveGrowScope grow;
      if (!grow.OK()) return nullptr;
      // Read again under exclusive access, in case another thread made the keeper in the meantime.
      keeper = FCommandListKeeperList.Get(id);
      if (keeper == nullptr) {
        keeper = new TCommandListKeeper(CommandClass, FParentCommandListManager, this);
        FCommandListKeeperList.GrowTo(id + 1);
        FCommandListKeeperList.Set(id, keeper);
        // Inserted in ascending order, so 5 goes between 2 and 9. FitFlaggedLists can then visit
        // just the occupied slots, and RemoveKeeper can find an id by bisection.
        FKeeperSlotsInUse.insert(std::lower_bound(FKeeperSlotsInUse.begin(), FKeeperSlotsInUse.end(), id), id);
      }
    }
    return keeper->CommandListAtAddress(Address, true);
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper(") +
                              (CommandClass != nullptr ? CommandClass->ClassName() : QStringLiteral("nil")) +
                              QStringLiteral(", Address[") + QString::number(Address) +
                              QStringLiteral("]). exception: ") + What(e),
                          true, false);
    return nullptr;
  }
}

TCommandList* TKeeperOfCommandListKeeper::FindFirst(TCommandListSearchStruct& SearchStruct) {
  SearchStruct.CommandListKeeper_Index = 0;
  SearchStruct.CommandList_Index = 0;
  return FindNext(SearchStruct);
}

// Delivers the lists ordered by class id and then by address. The two indices in SearchStruct hold
// the whole state of the walk; empty slots and missing keepers are passed over, and null marks the
// end.
TCommandList* TKeeperOfCommandListKeeper::FindNext(TCommandListSearchStruct& SearchStruct) {
  for (;;) {
    if (SearchStruct.CommandListKeeper_Index >= FCommandListKeeperList.Length()) return nullptr;
    TCommandListKeeper* keeper = FCommandListKeeperList.Get(SearchStruct.CommandListKeeper_Index);
    if (keeper != nullptr && SearchStruct.CommandList_Index < keeper->FCommandListList.Length()) {
      TCommandList* l = keeper->FCommandListList.Get(SearchStruct.CommandList_Index);
      // Advanced before the list is returned, so the next call resumes behind it.
      ++SearchStruct.CommandList_Index;
      if (l != nullptr) return l;
    } else {
      ++SearchStruct.CommandListKeeper_Index;
      SearchStruct.CommandList_Index = 0;
    }
  }
}

// Returns true if something was flagged and worked off, false if nothing was due, access was not
// granted or an exception came up.
bool TKeeperOfCommandListKeeper::Update() {
  TCommandListmanager* store = FParentCommandListManager;
  TStoreAccess access(store, true);
  if (!access.Held()) return false;
  bool work = false;
  try {
    // Noted before RecalcAll, which clears two of these flags itself; asked afterwards, the sort
    // that has to follow a rebuild could be skipped.
    work = FNeedsRecalcAll || FNeedsSorting_KeeperOfCommandListKeeper || FNeedsChecking_CommandLists;
    if (FNeedsRecalcAll) RecalcAll();
    if (work) {
      // Cleared before the sort, so a request raised while it runs stays set for the next Update.
      FNeedsSorting_KeeperOfCommandListKeeper = false;
      FNeedsChecking_CommandLists = false;
      Internal_SortCommandlists();
    }
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper.Update exception: ") + What(e), true, false);
    work = false;
  }
  return work;
}

void TKeeperOfCommandListKeeper::Internal_SortCommandlists() {
  CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper.Internal_SortCommandlists..."), true, false);
  if (FitFlaggedLists())
    CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper.Internal_SortCommandlists...OK"), true, false);
}

// Treats each list in a fixed order: sorting, then positions, then redraw. The position step may
// raise the redraw flag, which the last step serves in the same pass.
bool TKeeperOfCommandListKeeper::FitFlaggedLists() {
  try {
    // The ids are walked directly, so nothing called in this loop may make or remove a keeper, as
    // that changes the container being walked.
    for (const int32_t k : FKeeperSlotsInUse) {
      TCommandListKeeper* keeper = FCommandListKeeperList.Get(k);
      if (keeper == nullptr) continue;
      const int32_t n = keeper->CommandListCount();
      for (int32_t a = 0; a < n; ++a) {
        TCommandList* l = keeper->CommandListAtSlot(a);
        if (l == nullptr) continue;
        if (l->FNeedsSorting) l->Sort();
        if (l->FCommandListNeedsRecalcCalulatedPositions) {
          // Cleared before the work, so that a request made while the positions are recalculated
          // is not wiped out by it.
          l->FCommandListNeedsRecalcCalulatedPositions = false;
          const QString what = QStringLiteral("TKeeperOfCommandListKeeper.Internal_SortCommandlists...RecalcCalulatedPositions(") +
                               l->NameDescription();
          CommandListManagerLog(what + QStringLiteral(")..."), false, true);
          for (int32_t i = l->CommandCount() - 1; i >= 0; --i) {
            // The loop runs backwards, so the command needed kPrefetchAhead steps later has the
            // lower index; the check keeps that index from going below 0.
            if (i >= kPrefetchAhead) PrefetchCommand(l->GetCommand(i - kPrefetchAhead));
            TCustomCommand* c = l->GetCommand(i);
            if (c != nullptr && c->CheckRecalcCalulatedPositions(false, true)) l->FCommandListNeedsRedrawTrack = true;
          }
          CommandListManagerLog(what + QStringLiteral(")...OK"), false, true);
        }
        if (l->FCommandListNeedsRedrawTrack) {
          l->FCommandListNeedsRedrawTrack = false;
          TimelineHook().Invalidate_TracksOfClassAndAddress(FParentCommandListManager,
                                                            l->CommandClass()->SpurControlClass(), l->CommandAddress());
        }
      }
    }
    return true;
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper.Internal_SortCommandlists exception: ") + What(e),
                          true, false);
    return false;
  }
}

// Empties the lists and then goes once through the store's chain of commands: those marked as
// deleted are freed, the others are marked for new positions and their lists for a redraw. Sorting
// and positions follow in FitFlaggedLists.
void TKeeperOfCommandListKeeper::RecalcAll() {
  TCommandListmanager* store = FParentCommandListManager;
  TStoreAccess access(store, true);
  // A call that arrives while a rebuild is running returns at once, since a nested one would empty
  // the lists and free commands under the outer loop.
  if (!access.Held() || RecalcAllRekursion) return;
  RecalcAllRekursion = true;
  CommandListManagerLog(QStringLiteral("CommandlistManager: Recalculating all..."), true, false);
  // Switched off for the rebuild and on again behind the catch, so a std::exception does not leave
  // it off.
  store->SetUpdateCommands_Mode(false);
  try {
    if (store->FCommandsWereDeleted) {
      store->FCommandsWereDeleted = false;
      TransportHook().Reset_Actuals(true);
    }
    for (int32_t k = 0; k < FCommandListKeeperList.Length(); ++k) {
      TCommandListKeeper* keeper = FCommandListKeeperList.Get(k);
      if (keeper == nullptr) continue;
      for (int32_t a = 0; a < keeper->FCommandListList.Length(); ++a)
        if (TCommandList* l = keeper->FCommandListList.Get(a)) l->Clear();
    }
    TCustomCommand* c = store->BaseUniqueCommand();
    // The progress line only reaches the status bar, which shows the newest: building one per
    // command cost more than the rebuild itself, so a new one goes out at most every 50 ms.
    int64_t nextProgress = GetGlobalMSecClock();
    while (c != nullptr) {
      // Read before the command is handled, because the command may be deleted below and its link
      // would go with it.
      TCustomCommand* next = c->FNextUniqueCommandPtr;
      try {
        if (const int64_t now = GetGlobalMSecClock(); now >= nextProgress) {
          // The first command reports at once; if that is at 1000 ms, the next line goes out for
          // the first command handled at 1050 ms or later.
          nextProgress = now + 50;
          CommandListManagerLog(QStringLiteral("CommandlistManager: Recalculating all...") + c->CommandDescription(true),
                                false, true);
        }
        if (c->FCommandDeleted) {
          delete c;
        } else if (TCommandList* l = c->GetParentCommandList()) {
          c->NeedsRecalcCalulatedPositions();
          l->FCommandListNeedsRedrawTrack = true;
        }
      } catch (const std::exception& e) {
        // One broken command must not stop the rebuild of the others.
        CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper.RecalcAll command exception: ") + What(e),
                              true, false);
      }
      c = next;
    }
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TKeeperOfCommandListKeeper.RecalcAll exception: ") + What(e), true, false);
  }
  store->SetUpdateCommands_Mode(true);
  CommandListManagerLog(QStringLiteral("CommandlistManager: Recalculating all...OK"), true, false);
  FNeedsSorting_KeeperOfCommandListKeeper = false;
  // Cleared at the end, so requests for a rebuild raised during this one count as served and do
  // not start another.
  FNeedsRecalcAll = false;
  RecalcAllRekursion = false;
}

// Takes the keeper out of its slot and out of the list of used ids, which must stay in step. The
// keeper is not freed, and a different one in the same slot is left alone.
void TKeeperOfCommandListKeeper::RemoveKeeper(TCommandListKeeper* AKeeper) {
  if (AKeeper == nullptr) return;
  TStoreAccess access(FParentCommandListManager, true);
  int32_t id = -1;
  if (FindKeeperIndex(AKeeper->CommandClass(), id) && FCommandListKeeperList.Get(id) == AKeeper) {
    FCommandListKeeperList.Set(id, nullptr);
    const auto it = std::lower_bound(FKeeperSlotsInUse.begin(), FKeeperSlotsInUse.end(), id);
    if (it != FKeeperSlotsInUse.end() && *it == id) FKeeperSlotsInUse.erase(it);
  }
}

void TKeeperOfCommandListKeeper::FreeKeepers() {
  TStoreAccess access(FParentCommandListManager, true);
  for (int32_t i = FCommandListKeeperList.Length() - 1; i >= 0; --i) {
    TCommandListKeeper* k = FCommandListKeeperList.Get(i);
    if (k != nullptr) {
      // Emptied before the keeper is destroyed, so that a lookup during its teardown does not find
      // it half gone.
      FCommandListKeeperList.Set(i, nullptr);
      k->DestroyKeeper(false);
    }
  }
  // The ids are dropped together here, because DestroyKeeper(false) does not go through
  // RemoveKeeper.
  FKeeperSlotsInUse.clear();
}

// ---- editing records ----------------------------------------------------------------------

TCommandScalerData::TCommandScalerData(TCustomCommand* aOwner) : Owner(aOwner) {
  // Without an owner the record stays unlinked. Otherwise it goes to the front of the store's
  // chain, if there is a store, and is then entered in its owner.
  if (aOwner == nullptr) return;
  if (TCommandListmanager* store = aOwner->ParentCommandListManager()) {
    Next = store->FirstCommandScalerDataObject;
    store->FirstCommandScalerDataObject = this;
  }
  aOwner->SetCommandScalerData(this);
}

TCommandScalerData::~TCommandScalerData() {
  // The owner may have received a newer record by now, so its pointer is cleared only if it still
  // leads here. The store's chain is not updated, so whoever deletes a record has to take care of
  // its link.
  if (Owner != nullptr && Owner->FCommandScalerData == this) Owner->FCommandScalerData = nullptr;
}

TCommandScalerData* TCommandScalerData::CreateFor(TCustomCommand* aOwner) { return new TCommandScalerData(aOwner); }

void FreeCommandsInProgressSearchAreas(PCommandsInProgressSearchArea& First) {
  PCommandsInProgressSearchArea a = First;
  // The caller's pointer is cleared before the first delete, so it does not lead to freed areas; a
  // null start simply does nothing.
  First = nullptr;
  while (a != nullptr) {
    // The link is saved first, as it is gone once the area is deleted.
    PCommandsInProgressSearchArea next = a->NextSearchArea;
    delete a;
    a = next;
  }
}
