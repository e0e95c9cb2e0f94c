// TCommandListmanager: selection, groups and selected areas.

#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Process-wide flags: neither rebuild runs inside itself, in this store or another.
std::atomic<bool> g_RecalcGroupListRunning{false};
std::atomic<bool> g_RecalcSelectedListsRunning{false};

// The exchange returns the old value, so the first scope to raise the flag becomes Active. A scope
// opened while the flag is up gets Active false, and its owner must leave without doing the work.
struct TFlagScope {
  std::atomic<bool>& Flag;
  bool Active;
  explicit TFlagScope(std::atomic<bool>& F) : Flag(F), Active(!F.exchange(true)) {}
  ~TFlagScope() {
    // Just the scope that raised the flag lowers it; a turned-away inner scope must not open the
    // way while the outer rebuild still runs.
    if (Active) Flag = false;
  }
};

// Joins the lines of the hint text, and serves as the search text when Ausgabe_Hinweistext
// flattens that text to a one-line caption.
const QString kCRLF = QStringLiteral("\r\n");

}  // namespace

// ---- selecting ------------------------------------------------------------------------------

void TCommandListmanager::AddCommandSelectedRecursive(TCustomCommand* ACommand, bool SingleMode) {
  // The FSelected flags in the commands are the source of the selection. The selected list is
  // derived from them, so it is only marked stale here and rebuilt by the next reader, however
  // many commands are selected in a row.
  FNeedsRecalcSelectedList = true;
  ACommand->FSelected = true;
  ACommand->IncListChangedTag();
  ACommand->Refresh();
  // A negative top ID means the command is in no group, so there is nobody to take along.
  const int32_t top = ACommand->TopGroupID();
  if (SingleMode || top < 0) return;
  // Every member of the outermost group follows.
  std::vector<TCustomCommand*> members;
  // The rebuild can return without doing anything, when access is refused or a rebuild is already
  // running. The flag then stays raised, which is why it is tested again before the group list is
  // used.
  RecalcGroupList();
  if (!FNeedsRecalcGroupList) {
    TSortedCommandListSearchStruct ss;
    if (FGroupedCommandList->FindFirst(ACommand, ss)) {
      do {
        if (ss.FoundCommand) members.push_back(ss.FoundCommand);
      } while (FGroupedCommandList->FindNext(ss));
    }
  } else {
    // Without a current group list the members are found by walking the whole command chain and
    // comparing top IDs: slower, but independent of the derived list.
    for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr)
      if (!c->FCommandDeleted && c->TopGroupID() == top) members.push_back(c);
  }
  // The command passed in has been refreshed already; its fellow members are repainted only while
  // updates are on.
  const bool updating = UpdateCommands_Mode();
  for (TCustomCommand* m : members) {
    // The candidates are tested again here because rebuilding the group list may have removed a
    // group ID since top was read.
    if (m == ACommand || m->FSelected || m->FCommandDeleted || m->TopGroupID() != top) continue;
    m->FSelected = true;
    m->IncListChangedTag();
    if (updating) m->Refresh();
  }
}

// A command that is already selected returns at once, so even with MultiSelect off the rest of the
// selection stays as it is.
void TCommandListmanager::Select(TCustomCommand* ACommand) {
  if (!ACommand || ACommand->FSelected || ACommand->FCommandDeleted) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  // Has to come before the new command is flagged, or it would be unselected again. It also resets
  // FSelectedCommand, so SetSelectedCommand must follow it.
  if (!MultiSelect) UnSelectAll();
  AddCommandSelectedRecursive(ACommand, MainWindowHook().Action_Modes_SingleMode_Active());
  SetSelectedCommand(ACommand);
  NeedsUpdate_HinweisText = true;
}

// Mirror of Select: clears the flag of the command and, outside single mode, of every selected
// command with the same outermost group. The selected list is left stale for the next reader.
void TCommandListmanager::UnSelect(TCustomCommand* ACommand) {
  if (!ACommand || !ACommand->FSelected) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  FNeedsRecalcSelectedList = true;
  ACommand->FSelected = false;
  ACommand->IncListChangedTag();
  // FSelectedCommand must not go on pointing to a command that has lost its selection; the group
  // loop below keeps the same rule.
  if (FSelectedCommand == ACommand) FSelectedCommand = nullptr;
  ACommand->Refresh();
  const int32_t top = ACommand->TopGroupID();
  if (!MainWindowHook().Action_Modes_SingleMode_Active() && top >= 0) {
    // Walks the chain and not the group list, so this works whatever state that list is in.
    for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) {
      if (c == ACommand || !c->FSelected || c->TopGroupID() != top) continue;
      c->FSelected = false;
      c->IncListChangedTag();
      if (FSelectedCommand == c) FSelectedCommand = nullptr;
      c->Refresh();
    }
  }
  NeedsUpdate_HinweisText = true;
}

// Clears the flags through the selected list where possible, which touches only the selected
// commands and not the whole chain.
void TCommandListmanager::UnSelectAll() {
  TStoreAccess access(this, false);
  if (access.Held()) {
    UpdateLists(false, true);
    const bool updating = UpdateCommands_Mode();
    const auto unselect = [&](TCustomCommand* c) {
      if (!c || !c->FSelected) return;
      c->FSelected = false;
      c->IncListChangedTag();
      // A deleted command still loses its flag but is not repainted.
      if (updating && !c->FCommandDeleted) c->Refresh();
    };
    const int32_t n = FSelectedCommandsList->Count();
    for (int32_t i = 0; i < n; ++i) unselect(FSelectedCommandsList->GetCommand(i));
    // A selected list that could not be rebuilt is not trusted: the flags are the truth.
    if (FNeedsRecalcSelectedList)
      for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) unselect(c);
    // No flag is left standing, so empty lists are the correct result. Lowering both stale marks
    // saves a walk over all commands just to find nothing.
    FSelectedCommandsList->Clear();
    FSelectedAreasList->Clear();
    FNeedsRecalcSelectedList = false;
    FNeedsRecalcSelectedAreasList = false;
    CheckWhichCommandListsContainsSelectedCommands(true);
    NeedsUpdate_HinweisText = true;
  }
  // Stands outside the access block, so the pointer is dropped in either case.
  FSelectedCommand = nullptr;
}

// With tracks selected, works through the command lists that match a selected track by class and
// address; with none selected, through the whole chain. Select does the flagging in both cases, so
// groups follow as usual.
void TCommandListmanager::SelectAll(TCustomCommandClass CommandType) {
  if (!HasMehrSpurControl()) return;
  TStoreAccess access(this, true);
  if (!access.Held()) return;
  UpdateLists(false, true);
  // Must be on before the first Select, which would otherwise drop the previous command each time
  // and leave only the last. It stays on afterwards.
  MultiSelect = true;
  if (TimelineHook().ExistsAnySelectedTrack(this)) {
    TCommandListSearchStruct s;
    for (TCommandList* list = FindFirstCommandList(s); list; list = FindNextCommandList(s)) {
      TCustomCommandClass cls = list->CommandClass();
      // A null CommandType lets every class pass; otherwise the class must be the same one, and a
      // derived class does not count.
      if (!cls || (CommandType && cls != CommandType)) continue;
      if (!TimelineHook().ExistsSelectedTrackOfClassAndAddress(this, cls->SpurControlClass(), list->CommandAddress()))
        continue;
      const int32_t n = list->CommandCount();
      // Outside single mode a Select also pulls in group members from other lists. When the loop
      // reaches one of those later, Select returns at once.
      for (int32_t i = 0; i < n; ++i) Select(list->GetCommand(i));
    }
  } else {
    for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr)
      if (!c->FCommandDeleted) Select(c);
  }
  NeedsUpdate_HinweisText = true;
}

// Replaces the current selection by the commands between two positions, limited to the selected
// tracks if there are any.
void TCommandListmanager::SelectAllInArea(int64_t APosLeft, int64_t APosRight) {
  if (!HasMehrSpurControl()) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  // The old selection goes first and MultiSelect comes on after it, so the Select calls at the end
  // add up.
  UnSelectAll();
  MultiSelect = true;
  const bool anyTrack = TimelineHook().ExistsAnySelectedTrack(this);
  std::vector<TCustomCommand*> chosen;
  TCommandListSearchStruct s;
  for (TCommandList* list = FindFirstCommandList(s); list; list = FindNextCommandList(s)) {
    TCustomCommandClass cls = list->CommandClass();
    if (anyTrack && (!cls || !TimelineHook().ExistsSelectedTrackOfClassAndAddress(
                                  this, cls->SpurControlClass(), list->CommandAddress())))
      continue;
    // The left index is excluded and the right one included: results 3 and 6 pick the entries 4, 5
    // and 6. Two equal indexes pick nothing.
    const int32_t left = list->IndexOfLastCommandInPosition(APosLeft);
    const int32_t right = list->IndexOfLastCommandInPosition(APosRight);
    for (int32_t i = left + 1; i <= right; ++i)
      if (TCustomCommand* c = list->GetCommand(i)) chosen.push_back(c);
  }
  // Selecting may re-sort nothing, but collect first so a list is never walked while it changes.
  for (TCustomCommand* c : chosen) Select(c);
  NeedsUpdate_HinweisText = true;
}

// Asks and prepares under shared access, and takes exclusive access only for the deletion itself.
// Nothing happens on a locked timeline or with an empty selection.
void TCommandListmanager::DeleteAllSelected(bool RequestDLG, bool UndoMerken) {
  if (!HasMehrSpurControl() || StoreTimelineHook().SpurBearbeitungsModus(this) == SBM_Locked) return;
  {
    TStoreAccess shared(this, false);
    if (!shared.Held() || SelectedCommandsCount() == 0) return;
    if (RequestDLG) {
      const int32_t answer = StoreServicesHook().MessageBox(QStringLiteral("All selected commands will be removed!"),
                                                            QStringLiteral("Are you sure?"), 1 | 0x30, 20000);
      // Any answer but 1 leaves here, before updates are suspended or anything is changed.
      if (answer != 1) return;
    }
    // Paired with the call that switches updates on again below. That one stands behind the
    // exclusive block, so it also runs when exclusive access was refused.
    SetUpdateCommands_Mode(false);
    {
      TStoreAccess exclusive(this, true);
      if (exclusive.Held()) {
        ClearCommandsInProgress(nullptr);
        UpdateLists(false, true);
        if (UndoMerken) {
          // Both snapshots ahead of the deletion: the after one records the selection as gone.
          TUndoStep step(&OwnerServices(), QStringLiteral("Delete all selected commands"));
          step.Finish(true);
        }
        // The commands are copied out first, so the loop does not depend on the selected list
        // keeping its order and length while commands are being deleted.
        std::vector<TCustomCommand*> victims;
        const int32_t n = FSelectedCommandsList->Count();
        for (int32_t i = 0; i < n; ++i)
          if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) victims.push_back(c);
        for (TCustomCommand* c : victims) c->DeleteCommand();
        FSelectedCommandsList->Clear();
        FSelectedAreasList->Clear();
        NeedsUpdate_HinweisText = true;
      }
    }
    SetUpdateCommands_Mode(true);
  }
  // The exclusive access ended while updates were suspended: free the deleted commands now,
  // so no list keeps them once the deletion is complete.
  UpdateLists(false, false);
}

// Rebuilds the selected list first if it is stale. Should the rebuild be turned away, the count is
// that of the list as it stands; without a list it is 0.
int32_t TCommandListmanager::SelectedCommandsCount() {
  if (FNeedsRecalcSelectedList) RecalcSelectedLists();
  return FSelectedCommandsList ? FSelectedCommandsList->Count() : 0;
}

// The index counts within the rebuilt selected list, so it holds only until the selection changes.
TCustomCommand* TCommandListmanager::GetSelectedCommands(int32_t Index) {
  if (FNeedsRecalcSelectedList) RecalcSelectedLists();
  return FSelectedCommandsList ? FSelectedCommandsList->GetCommand(Index) : nullptr;
}

// Looks at the list as it is and starts no rebuild. While FNeedsRecalcSelectedList is up the
// answer may lag behind the flags; SelectedCommandsCount() brings the list up to date first.
bool TCommandListmanager::SelectedCommandsAvail() const {
  return FSelectedCommandsList && const_cast<TSingleCommandList*>(FSelectedCommandsList)->Count() > 0;
}

// Starts a search that FindNextSelectedCommand continues. The list is rebuilt only here, so all
// steps of one search count through the same list unless something else rebuilds it. A null
// CommandClass finds commands of every class.
TCustomCommand* TCommandListmanager::FindFirstSelectedCommand(TCustomCommandClass CommandClass,
                                                             TSelCommandSearchStruct& SearchStruct) {
  SearchStruct.SearchCommandClass = CommandClass;
  SearchStruct.SearchIndex = 0;
  if (FNeedsRecalcSelectedList) RecalcSelectedLists();
  return FindNextSelectedCommand(SearchStruct);
}

TCustomCommand* TCommandListmanager::FindNextSelectedCommand(TSelCommandSearchStruct& SearchStruct) {
  if (!FSelectedCommandsList) return nullptr;
  while (SearchStruct.SearchIndex >= 0 && SearchStruct.SearchIndex < FSelectedCommandsList->Count()) {
    // The index moves on before the command is tested, so skipped entries are not visited twice
    // and the next call resumes behind the command returned.
    TCustomCommand* c = FSelectedCommandsList->GetCommand(SearchStruct.SearchIndex++);
    if (!c || c->FCommandDeleted) continue;
    // Derived classes match as well, unlike the exact class comparison in SelectAll.
    if (!SearchStruct.SearchCommandClass || (c->ClassType() && c->ClassType()->InheritsFrom(SearchStruct.SearchCommandClass)))
      return c;
  }
  return nullptr;
}

// Default takes part in the comparison and is not just the answer for an empty selection: maximum
// positions 100 and 250 with Default 300 give 300. Pass a value below every expected position.
int64_t TCommandListmanager::SelectedCommands_MaxPosition(int64_t Default) {
  TStoreAccess access(this, false);
  if (!access.Held()) return Default;
  int64_t result = Default;
  const int32_t n = SelectedCommandsCount();
  for (int32_t i = 0; i < n; ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) result = std::max(result, c->GetMaxPosition());
  return result;
}

// As with the maximum, Default competes: positions 100 and 250 with Default 50 give 50. Pass a
// value above every expected position.
int64_t TCommandListmanager::SelectedCommands_MinPosition(int64_t Default) {
  TStoreAccess access(this, false);
  if (!access.Held()) return Default;
  int64_t result = Default;
  const int32_t n = SelectedCommandsCount();
  for (int32_t i = 0; i < n; ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) result = std::min(result, c->GetMinPosition());
  return result;
}

// Compares FPossibleStartZeit and not the minimum position. Default is again an upper bound for
// the result.
int64_t TCommandListmanager::SelectedCommands_MinStartZeit(int64_t Default) {
  TStoreAccess access(this, false);
  if (!access.Held()) return Default;
  int64_t result = Default;
  const int32_t n = SelectedCommandsCount();
  for (int32_t i = 0; i < n; ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) result = std::min(result, c->FPossibleStartZeit);
  return result;
}

// A deleted command is dropped when it is next asked for, so the caller gets null and not the
// deleted command.
TCustomCommand* TCommandListmanager::SelectedCommand() {
  if (FSelectedCommand && FSelectedCommand->FCommandDeleted) FSelectedCommand = nullptr;
  return FSelectedCommand;
}

// Sets only the pointer to the one selected command; the FSelected flag is the business of Select
// and UnSelect.
void TCommandListmanager::SetSelectedCommand(TCustomCommand* Value) {
  TStoreAccess access(this, false);
  if (!access.Held() || Value == FSelectedCommand) return;
  FSelectedCommand = Value;
  // An actual command that is already set is kept; only an empty place is filled.
  if (Value && !ActualCommand()) SetActualCommand(Value);
}

TInt64AreasSortedList* TCommandListmanager::SelectedAreasList() {
  // A stale selection is rebuilt in any case. If only the areas are stale, the rebuild waits until
  // updates are on, and until then the caller sees the earlier areas.
  if (FNeedsRecalcSelectedList || (FNeedsRecalcSelectedAreasList && UpdateCommands_Mode())) RecalcSelectedLists();
  return FSelectedAreasList;
}

// ---- derived lists --------------------------------------------------------------------------

void TCommandListmanager::RecalcSelectedAreasFromList() {
  // Relies on a current selected list: it reads the positions again but does not look at the
  // FSelected flags.
  FSelectedAreasList->Clear();
  const int32_t n = FSelectedCommandsList->Count();
  for (int32_t i = 0; i < n; ++i) {
    TCustomCommand* c = FSelectedCommandsList->GetCommand(i);
    if (!c) continue;
    CommandListManagerLog(QStringLiteral("Recalculating Selected-areas...Add command[") + c->CommandDescription(false) +
                              QStringLiteral("]"),
                          false);
    FSelectedAreasList->AddArea(c->GetMinPosition(), c->GetMaxPosition());
  }
}

// Two depths of rebuild: a stale selection needs a walk over all commands, while stale areas alone
// are taken again from the existing list. If access is refused or a rebuild is running, the stale
// marks stay up for a later call.
void TCommandListmanager::RecalcSelectedLists() {
  if (!FNeedsRecalcSelectedList && !FNeedsRecalcSelectedAreasList) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  TFlagScope flag(g_RecalcSelectedListsRunning);
  if (!flag.Active) return;
  if (FNeedsRecalcSelectedList) {
    CommandListManagerLog(QStringLiteral("Recalculating SelectedLists(+areas)..."));
    FSelectedCommandsList->Clear();
    FSelectedAreasList->Clear();
    int32_t count = 0;
    for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) {
      // Counts every command in the chain, deleted and unselected ones too, so the walk yields
      // FCommandsCount as a by-product.
      ++count;
      if (!c->FSelected || c->FCommandDeleted) continue;
      CommandListManagerLog(QStringLiteral("Recalculating SelectedLists(+areas)...Add command[") +
                                c->CommandDescription(false) + QStringLiteral("]"),
                            false);
      FSelectedCommandsList->Add(c, false);
      FSelectedAreasList->AddArea(c->GetMinPosition(), c->GetMaxPosition());
    }
    FCommandsCount = count;
    FNeedsRecalcCommandsCount = false;
    const int32_t selected = FSelectedCommandsList->Count();  // sorts the list
    // Forced, because with updates suspended the plain call would only postpone the work. The
    // stale marks are still up at this point, so a hook that asks for the selection is stopped by
    // the flag scope and does not start a second rebuild.
    CheckWhichCommandListsContainsSelectedCommands(true);
    CommandListManagerLog(QStringLiteral("Recalculating SelectedLists(+areas) for ") + QString::number(selected) +
                          QStringLiteral("selected commands...OK"));
    FNeedsRecalcSelectedList = false;
    FNeedsRecalcSelectedAreasList = false;
    NeedsUpdate_HinweisText = true;
  } else {
    CommandListManagerLog(QStringLiteral("Recalculating Selected-areas for ") +
                          QString::number(FSelectedCommandsList->Count()) + QStringLiteral("selected commands..."));
    RecalcSelectedAreasFromList();
    CheckWhichCommandListsContainsSelectedCommands(true);
    CommandListManagerLog(QStringLiteral("Recalculating Selected-areas...OK"));
    FNeedsRecalcSelectedAreasList = false;
  }
}

// Marks each command list that holds a selected command and then tells the timeline. Returns false
// when the work was postponed or access was refused.
bool TCommandListmanager::CheckWhichCommandListsContainsSelectedCommands(bool ForcedUpdate) {
  if (!ForcedUpdate && !UpdateCommands_Mode()) {
    // The postponed check is remembered through the areas mark: the next RecalcSelectedLists sees
    // it and runs this method with force.
    FNeedsRecalcSelectedAreasList = true;
    return false;
  }
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  CommandListManagerLog(QStringLiteral("Checking selected commands list..."), false);
  TCommandListSearchStruct s;
  // All marks are cleared before any is set; clearing list by list while setting could wipe a mark
  // that another selected command has just made.
  for (TCommandList* list = FindFirstCommandList(s); list; list = FindNextCommandList(s))
    list->FContainsSelectedCommands = false;
  const int32_t n = FSelectedCommandsList->Count();
  for (int32_t i = 0; i < n; ++i) {
    TCustomCommand* c = FSelectedCommandsList->GetCommand(i);
    if (!c || !c->FSelected || c->FCommandDeleted) continue;
    // The parent pointer saves the search; the lookup is only for commands that have none.
    TCommandList* list = c->FParentCommandList ? c->FParentCommandList : GetCommandListForCommand(c, false);
    if (list) list->FContainsSelectedCommands = true;
  }
  if (HasMehrSpurControl()) {
    TimelineHook().ContainsSelectedCommandsUpdate(this);
    TimelineHook().NeedsUpdateBothScrollbars(this, true);
  }
  CommandListManagerLog(QStringLiteral("Checking selected commands list...OK"), false);
  return true;
}

// Finds the start time and address that serve as origin for BaseTrack's type. Over all commands
// the two minima are independent; with OnlySelected both come from one winning command, which also
// becomes the actual command.
bool TCommandListmanager::GetMinStartZeitAndAddressForTrackType(int64_t& Min_StartZeit, int32_t& Min_Address,
                                                               TCustomSpurControl* BaseTrack, bool OnlySelected) {
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  SetActualCommand(nullptr);
  const TSpurControlClass trackType = StoreTimelineHook().TrackClass(BaseTrack);
  const auto ofTrackType = [&](TCustomCommand* c) {
    return c->ClassType() && c->ClassType()->SpurControlClass() == trackType;
  };
  // Both start at an upper bound so that any smaller value replaces them. If no command lowers
  // them, the caller gets these bounds back.
  Min_StartZeit = CommandPositionMAX;
  Min_Address = StoreTimelineHook().TrackClassMaxAddress(trackType);
  if (!OnlySelected) {
    TCommandListSearchStruct s;
    for (TCommandList* list = FindFirstCommandList(s); list; list = FindNextCommandList(s)) {
      const int32_t n = list->CommandCount();
      for (int32_t i = 0; i < n; ++i) {
        TCustomCommand* c = list->GetCommand(i);
        if (!c || c->FCommandDeleted) continue;
        // The time is taken over every command, the address only over those of the track type, so
        // the two results may stem from different commands.
        Min_StartZeit = std::min(Min_StartZeit, c->FPossibleStartZeit);
        if (ofTrackType(c)) Min_Address = std::min(Min_Address, c->FAddress);
      }
    }
    return true;
  }
  // On this exit the two results already hold the start bounds, and the actual command has been
  // cleared.
  if (SelectedCommandsCount() == 0) return false;
  std::vector<TCustomCommand*> selected;
  for (int32_t i = 0; i < FSelectedCommandsList->Count(); ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i))
      if (!c->FCommandDeleted) selected.push_back(c);
  TCustomCommand* winner = nullptr;
  // Lowest address wins, at equal address the earliest start; the first of equals stays.
  const auto compete = [&](TCustomCommand* c) {
    // The first contender always wins, whatever the bounds. After that, address 2 at 500 beats
    // address 3 at 100, address 2 at 300 beats address 2 at 500, and a second 2 at 300 changes
    // nothing.
    if (winner && !(c->FAddress < Min_Address ||
                    (c->FAddress == Min_Address && c->FPossibleStartZeit < Min_StartZeit)))
      return;
    winner = c;
    Min_Address = c->FAddress;
    Min_StartZeit = c->FPossibleStartZeit;
  };
  // Three rounds, each run only if the one before found no winner: load-object commands of the
  // track type, then any command of that type, then any selected command.
  for (TCustomCommand* c : selected)
    if (ofTrackType(c) && StoreServicesHook().IsLoadObjectCommand(c)) compete(c);
  if (!winner)
    for (TCustomCommand* c : selected)
      if (ofTrackType(c)) compete(c);
  if (!winner)
    for (TCustomCommand* c : selected) compete(c);
  if (winner) SetActualCommand(winner);
  return true;
}

// ---- groups ---------------------------------------------------------------------------------

bool TCommandListmanager::CanGroup() {
  // A new group makes sense when at least two commands are selected and they do not all share one
  // outermost group already. Top IDs 4, 4, 7 can be grouped; 4, 4, 4 cannot.
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  const int32_t n = SelectedCommandsCount();
  if (n <= 1) return false;
  TCustomCommand* first = FSelectedCommandsList->GetCommand(0);
  if (!first) return false;
  const int32_t top = first->TopGroupID();
  // An ungrouped first command is enough: either the others are ungrouped too, or they differ from
  // it.
  if (top < 0) return true;
  for (int32_t i = 1; i < n; ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i))
      if (c->TopGroupID() != top) return true;
  return false;
}

bool TCommandListmanager::IsSelectedAGroup() {
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  // More than one command and nothing left to group means that all share one outermost group.
  // Whether every member of that group is selected is not tested.
  return SelectedCommandsCount() > 1 && !CanGroup();
}

// Gives all selected commands one new, unused group ID. CanGroup takes and releases its own shared
// access before exclusive access is requested here.
void TCommandListmanager::BuildGroup(bool Undo_Merken, const QString& Undo_Descr) {
  if (CanGroup()) {
    TStoreAccess access(this, true);
    if (access.Held()) {
      UpdateLists(false, true);
      const QString descr = Undo_Descr.isEmpty() ? QStringLiteral("Grouped selected commands") : Undo_Descr;
      std::optional<TUndoStep> step;  // its after snapshot also when the grouping throws
      if (Undo_Merken) {
        // Commands still waiting in the current undo list are recorded first under their own
        // description, so that they stay separate from the grouping step.
        if (FCurrentUndoCommandsList->Count() > 0) {
          RecordUndoAfter(this, descr + QStringLiteral(" [Save new commands]"));
          FCurrentUndoCommandsList->Clear();
        }
        step.emplace(&OwnerServices(), descr);
      }
      // The smallest ID from 0 upward that no command uses at any level.
      std::vector<int32_t> used;
      for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr)
        if (!c->FCommandDeleted)
          for (int32_t i = 0; i < c->GroupIDCount(); ++i) used.push_back(c->GetGroupID(i));
      std::sort(used.begin(), used.end());
      // Works on the sorted IDs, where duplicates are normal. For 0, 0, 1, 3 the candidate goes to
      // 1, skips the second 0, goes to 2 and stops at 3, giving 2. With no IDs in use it stays 0.
      int32_t id = 0;
      for (int32_t u : used) {
        if (u < id) continue;
        if (u == id) ++id;
        else break;
      }
      const int32_t n = SelectedCommandsCount();
      std::vector<TCustomCommand*> members;
      for (int32_t i = 0; i < n; ++i)
        if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) members.push_back(c);
      for (TCustomCommand* c : members) c->AddGroupID(id);
      FNeedsRecalcGroupList = true;
      if (step) {
        // The lists are brought up to date before the step is finished, so that its closing
        // snapshot is taken with the new group in place.
        UpdateLists(false, true);
        step->Finish();
      }
    }
  }
  NeedsUpdate_HinweisText = true;
}

// Removes only the outermost group; IDs of inner groups stay with their commands, so those
// subgroups live on.
void TCommandListmanager::UnGroup() {
  TCommandsSearchStruct s;
  if (InitCommandsAccess(s, false)) {
    if (CanUnGroup()) {
      // Lives in the inner block and so ends before ReleaseCommandsAccess, while the commands are
      // still held.
      TUndoStep step(&OwnerServices(), QStringLiteral("Ungrouped selected commands"));
      const int32_t n = SelectedCommandsCount();
      TCustomCommand* first = FSelectedCommandsList->GetCommand(0);
      // Read once before the loop: removing the ID changes what TopGroupID answers.
      const int32_t top = first ? first->TopGroupID() : -1;
      std::vector<TCustomCommand*> members;
      for (int32_t i = 0; i < n; ++i)
        if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) members.push_back(c);
      for (TCustomCommand* c : members) c->RemoveGroupID(top);
      FNeedsRecalcGroupList = true;
    }
    NeedsUpdate_HinweisText = true;
    ReleaseCommandsAccess(s, false);
  }
}

void TCommandListmanager::TotalUnGroup() {
  TCommandsSearchStruct s;
  if (InitCommandsAccess(s, true)) {
    {
      // The extra block ends the undo step before the exclusive access is released.
      TUndoStep step(&OwnerServices(), QStringLiteral("Total-ungrouped selected commands (with subgroups)"));
      const int32_t n = SelectedCommandsCount();
      std::vector<TCustomCommand*> members;
      for (int32_t i = 0; i < n; ++i)
        if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) members.push_back(c);
      // Takes away the last ID until none is left, so a command nested three levels deep goes
      // round three times. The loop ends only because each removal shortens the ID list.
      for (TCustomCommand* c : members)
        while (c->GroupIDCount() > 0) c->RemoveGroupID(c->GetGroupID(c->GroupIDCount() - 1));
      FNeedsRecalcGroupList = true;
    }
    NeedsUpdate_HinweisText = true;
    ReleaseCommandsAccess(s, true);
  }
}

// Rebuilds the group list from the commands and, while doing so, dissolves groups that have shrunk
// to a single member. It can therefore change the commands' group IDs, not just the derived list.
void TCommandListmanager::RecalcGroupList() {
  if (!FNeedsRecalcGroupList) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  TFlagScope flag(g_RecalcGroupListRunning);
  if (!flag.Active) return;
  CommandListManagerLog(QStringLiteral("Recalculating GroupLists..."));
  const bool mainThread = IsMainThread();
  // Start values for the log lines; without any group they appear there unchanged as 2147483647
  // and 0.
  int32_t minID = std::numeric_limits<int32_t>::max();
  int32_t maxID = 0;
  bool again = true;
  // Another pass is needed when a command that lost its group is still in a further one: it must
  // be filed anew, and that group may turn out to have one member as well.
  while (again) {
    again = false;
    FGroupedCommandList->Clear();
    int32_t count = 0;
    for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) {
      ++count;
      if (!c->FCommandDeleted && c->GroupIDCount() > 0) {
        CommandListManagerLog(QStringLiteral("Recalculating GroupLists...Add command[") + c->CommandDescription(false) +
                                  QStringLiteral("]"),
                              false);
        FGroupedCommandList->Add(c);
        for (int32_t i = 0; i < c->GroupIDCount(); ++i) {
          minID = std::min(minID, c->GetGroupID(i));
          maxID = std::max(maxID, c->GetGroupID(i));
        }
      }
      // The pump's own test costs two system calls: asked once per block of commands.
      if (mainThread && (count & 4095) == 0) ProcessMessagesThrottled();
    }
    FCommandsCount = count;
    FNeedsRecalcCommandsCount = false;
    CommandListManagerLog(QStringLiteral("Recalculating GroupLists...Number of Group-IDs in use: ") +
                          QString::number(FGroupedCommandList->Count()) + QStringLiteral(" (Min: ") +
                          QString::number(minID) + QStringLiteral(", Max: ") + QString::number(maxID) +
                          QStringLiteral(")"));
    // Runs from the end because Delete(g) moves up the entries behind g, which have been dealt
    // with by then.
    for (int32_t g = FGroupedCommandList->Count() - 1; g >= 0; --g) {
      TSingleCommandList* members = FGroupedCommandList->GetCriteriaCommandList(g);
      if (!members || members->Count() != 1) continue;
      TCustomCommand* lone = members->GetCommand(0);
      if (!lone) continue;
      // Kept in a variable because the log line below needs the ID after it has been removed.
      const int32_t id = lone->TopGroupID();
      lone->RemoveGroupID(id);
      FGroupedCommandList->Delete(g);
      CommandListManagerLog(QStringLiteral("Recalculating GroupLists...Removed unused Group-ID[") + QString::number(id) +
                                QStringLiteral("] @Index[") + QString::number(g) + QStringLiteral("]..."),
                            false);
      if (lone->TopGroupID() >= 0) again = true;
    }
    if (again)
      CommandListManagerLog(
          QStringLiteral("Recalculating GroupLists...Removing unused Group-ID(s) and forcing another run..."));
  }
  CommandListManagerLog(QStringLiteral("Recalculating GroupLists...OK (Min-ID: ") + QString::number(minID) +
                        QStringLiteral("  Max-ID: ") + QString::number(maxID) + QStringLiteral(")"));
  // Lowered at the very end, so the early exits above leave the mark up and the next caller tries
  // again.
  FNeedsRecalcGroupList = false;
  NeedsUpdate_HinweisText = true;
}

// Starts a walk over the commands filed together with aCommand. The group list is brought up to
// date first, and FoundCommand is reset so that a failed search leaves no old result behind.
TCustomCommand* TCommandListmanager::FindFirstGroupedCommand(TCustomCommand* aCommand,
                                                            TSortedCommandListSearchStruct& aCommandGroupSearchStruct,
                                                            bool FindUngroupedCommands) {
  RecalcGroupList();
  aCommandGroupSearchStruct.FoundCommand = nullptr;
  // An ungrouped command finds nothing unless the caller asks for it with FindUngroupedCommands.
  if (!aCommand || !(FindUngroupedCommands || aCommand->TopGroupID() >= 0)) return nullptr;
  if (!FGroupedCommandList->FindFirst(aCommand, aCommandGroupSearchStruct)) return nullptr;
  return aCommandGroupSearchStruct.FoundCommand;
}

// Continues in the list as it stands, without a check for staleness. Do not change groups or
// trigger a rebuild between the first and the next call.
TCustomCommand* TCommandListmanager::FindNextGroupedCommand(TSortedCommandListSearchStruct& aCommandGroupSearchStruct) {
  if (!FGroupedCommandList->FindNext(aCommandGroupSearchStruct)) return nullptr;
  return aCommandGroupSearchStruct.FoundCommand;
}

// Returns false only for an empty selection, and then both values stay as the caller passed them.
bool TCommandListmanager::GetMinMaxGroupIDs(int32_t& Min_GroupID, int32_t& Max_GroupID, bool OnlySelected) {
  const auto text = [](int32_t a, int32_t b) { return QString::number(a) + QStringLiteral(" .. ") + QString::number(b); };
  // While updates are suspended, OnlySelected has no effect and the range over all commands is
  // returned.
  if (OnlySelected && UpdateCommands_Mode()) {
    CommandListManagerLog(QStringLiteral("GetMinMaxGroupIDs(Selected)..."));
    if (SelectedCommandsCount() == 0) {
      CommandListManagerLog(QStringLiteral("GetMinMaxGroupIDs(Selected): ") + text(Min_GroupID, Max_GroupID) +
                            QStringLiteral(" OK (no selected commands)"));
      return false;
    }
    // If no selected command has a group ID the result is still true, with a minimum above the
    // maximum (2147483647 .. 0). That is how a caller can tell that no ID was found.
    Min_GroupID = std::numeric_limits<int32_t>::max();
    Max_GroupID = 0;
    for (int32_t i = 0; i < FSelectedCommandsList->Count(); ++i)
      if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i))
        for (int32_t g = 0; g < c->GroupIDCount(); ++g) {
          Min_GroupID = std::min(Min_GroupID, c->GetGroupID(g));
          Max_GroupID = std::max(Max_GroupID, c->GetGroupID(g));
        }
    CommandListManagerLog(QStringLiteral("GetMinMaxGroupIDs(Selected): ") + text(Min_GroupID, Max_GroupID) +
                          QStringLiteral(" OK"));
    return true;
  }
  CommandListManagerLog(QStringLiteral("GetMinMaxGroupIDs(All)..."));
  Min_GroupID = std::numeric_limits<int32_t>::max();
  Max_GroupID = 0;
  {
    TStoreAccess access(this, false);
    if (access.Held())
      for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr)
        for (int32_t g = 0; g < c->GroupIDCount(); ++g) {
          Min_GroupID = std::min(Min_GroupID, c->GetGroupID(g));
          Max_GroupID = std::max(Max_GroupID, c->GetGroupID(g));
        }
  }
  CommandListManagerLog(QStringLiteral("GetMinMaxGroupIDs(All): ") + text(Min_GroupID, Max_GroupID));
  return true;
}

void TCommandListmanager::Ausgabe_Hinweistext() {
  // While updates are suspended the request stays pending, and the first call after that puts the
  // text out.
  if (!UpdateCommands_Mode() || !NeedsUpdate_HinweisText) return;
  const int32_t count = SelectedCommandsCount();
  QString text;
  QString second;
  int32_t image = 261;
  if (count == 0) {
    text = QStringLiteral(" nothing selected...");
    second = QStringLiteral(" Not enough commands selected to build a group...");
    image = 261;
  } else {
    bool anyGroup = false;
    bool anySubGroup = false;
    for (int32_t i = 0; i < count; ++i)
      if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) {
        // One ID makes a command a group member; a second one means that its group lies inside
        // another.
        anyGroup = anyGroup || c->GroupIDCount() > 0;
        anySubGroup = anySubGroup || c->GroupIDCount() > 1;
      }
    if (IsSelectedAGroup()) {
      text = QStringLiteral("Group of %1 commands selected").arg(count);
      if (anySubGroup) text += kCRLF + QStringLiteral(" (Sub-Groups inside)");
      second = QStringLiteral(" Click to ungroup selected group [G]");
      // A group has at least two commands, so 2, 3 and 4 give the images 295, 296 and 297, and 5
      // or more give 298.
      image = count <= 4 ? 293 + count : 298;
    } else {
      text = QStringLiteral("%1 commands selected").arg(count);
      if (anyGroup) text += kCRLF + QStringLiteral(" (Groups inside)");
      if (count == 1) {
        second = QStringLiteral(" Not enough commands selected to build a group...");
        image = 262;
      } else {
        second = QStringLiteral(" Click to build a group of selected commands [G]");
        // The same steps for an ungrouped selection: 2, 3 and 4 commands give 263, 264 and 265,
        // and 5 or more give 266.
        image = count <= 4 ? 261 + count : 266;
      }
    }
  }
  // Cleared after the rebuilds above, which raise it again.
  NeedsUpdate_HinweisText = false;
  // The caption has to fit on one line, so its line break becomes a space; the hint passed beside
  // it keeps the breaks and adds the second text.
  QString caption = text;
  caption.replace(kCRLF, QStringLiteral(" "));
  MainWindowHook().SetGroupAction(caption, text + kCRLF + second, image);
}
