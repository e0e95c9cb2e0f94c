// TCommandListmanager: commands in progress (drag editing), moving the selection, creating the
// tracks moved commands need, and snapping.

#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace {

// Suspends the store's updates for a multi-command step and resumes them on every way out.
struct TSuspendUpdates {
  TCommandListmanager* Store;
  bool Active;
  // When `When` is false the guard does nothing at all, so callers can declare it unconditionally
  // and let the command count decide.
  TSuspendUpdates(TCommandListmanager* S, bool When) : Store(S), Active(When) {
    if (Active) Store->SetUpdateCommands_Mode(false);
  }
  ~TSuspendUpdates() {
    // This switches the mode on and does not restore a remembered value.
    if (Active) Store->SetUpdateCommands_Mode(true);
  }
  // A copy would run the destructor a second time and resume updates while the first guard still
  // wants them off.
  TSuspendUpdates(const TSuspendUpdates&) = delete;
  TSuspendUpdates& operator=(const TSuspendUpdates&) = delete;
};

// The key is the object's address as decimal text. Keys therefore sort as text ("1000" comes
// before "999"), which is enough because the set needs a stable order and not a meaningful one.
QString InProgressKey(const TCustomCommand* aCommand) {
  return QString::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(aCommand)));
}

bool IsMovingMode(TMehrSpurmodus m) { return m == msmMoveStartZeit || m == msmMoveDauer || m == msmMoveCommand; }

bool IsScalingMode(TMehrSpurmodus m) {
  return m == msmScaleCommand || m == msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start ||
         m == msmLumaVISOObjectLoadObject_Scale_FadeInArea_End ||
         m == msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start ||
         m == msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End;
}

// These three actions can be merged: AddCommandInProgress turns two different ones on the same
// command into cipaMoveCommand.
bool IsMoveAction(TCommandsInProgressAction a) {
  return a == cipaMoveCommand || a == cipaMoveStartZeit || a == cipaMoveDauer;
}

}  // namespace

// ---- the set of commands in progress --------------------------------------------------------

int32_t TCommandListmanager::FindCommandInProgressIndex(TCustomCommand* aCommand) const {
  if (!aCommand) return -1;
  const QString key = InProgressKey(aCommand);
  // The binary search works only while FCommandsInProgress stays sorted by Key with this same
  // comparison. It yields the first key that is not smaller, so the equality test below is what
  // tells a hit from an insertion point.
  auto it = std::lower_bound(FCommandsInProgress.begin(), FCommandsInProgress.end(), key,
                             [](const TCommandsInProgressEntry& e, const QString& k) { return e.Key < k; });
  if (it == FCommandsInProgress.end() || it->Key != key) return -1;
  return static_cast<int32_t>(it - FCommandsInProgress.begin());
}

// Needs an owner, so ClearCommandsInProgress must have been called with one beforehand. Returns
// true for a new entry or a changed action, and false if nothing could be added, if the action was
// already set, or if the command was already being moved as a whole.
bool TCommandListmanager::AddCommandInProgress(TCustomCommand* aCommand, TCommandsInProgressAction aAction,
                                               bool AddAreaAction) {
  if (!FCommandsInProgressOwner || !aCommand || aCommand->FCommandDeleted) return false;
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  bool result = true;
  TCommandsInProgressObject* entry = nullptr;
  const int32_t index = FindCommandInProgressIndex(aCommand);
  if (index >= 0) {
    entry = FCommandsInProgress[static_cast<size_t>(index)].Object;
    if (entry->Action == aAction) return false;
    // Read before Action is overwritten on the next line, because the result depends on the old
    // action.
    result = entry->Action != cipaMoveCommand;
    // Two different move actions add up to moving the whole command: cipaMoveStartZeit followed by
    // cipaMoveDauer gives cipaMoveCommand. Any pairing with a non-move action simply takes the new
    // one.
    entry->Action = (IsMoveAction(entry->Action) && IsMoveAction(aAction)) ? cipaMoveCommand : aAction;
  } else {
    entry = new TCommandsInProgressObject();
    entry->Command = aCommand;
    entry->ReferenceCommand = nullptr;
    entry->Action = aAction;
    // A new entry may not change its address until SetCommandsInProgressMoveAddressAllowed permits
    // it.
    entry->MoveAddressAllowed = false;
    aCommand->CalcCheckPositionData(entry->CheckPositionData);
    const QString key = InProgressKey(aCommand);
    // Inserting at the lower bound keeps the vector sorted for FindCommandInProgressIndex.
    auto it = std::lower_bound(FCommandsInProgress.begin(), FCommandsInProgress.end(), key,
                               [](const TCommandsInProgressEntry& e, const QString& k) { return e.Key < k; });
    FCommandsInProgress.insert(it, TCommandsInProgressEntry{key, entry});
  }
  if (AddAreaAction) {
    bool there = false;
    // Compares with the entry's action after merging, so the chain holds at most one area per
    // action added here.
    for (auto* a = entry->SearchArea; a; a = a->NextSearchArea) there = there || a->Action == entry->Action;
    if (!there) {
      auto* area = new TCommandsInProgressSearchArea();
      area->Action = entry->Action;
      area->NextSearchArea = entry->SearchArea;
      entry->SearchArea = area;
    }
  }
  // IsCommandInProgress looks only at this back pointer and not at the sorted set, so the two have
  // to change together.
  aCommand->FCommandInProgressObject = entry;
  aCommand->Refresh();
  return result;
}

// Ends the current set and installs the next owner in one step. With nullptr no owner remains, and
// AddCommandInProgress refuses everything until a new one is set. The stored command pointers are
// dereferenced here, so a command has to leave the set before its memory is freed.
void TCommandListmanager::ClearCommandsInProgress(TCustomCommand* NewOwner) {
  TStoreAccess access(this, false);
  if (!FCommandsInProgress.empty()) {
    // The scaler is reset only when editing ends, not when the set passes to another owner.
    if (!NewOwner) Scaler_Reset();
    std::vector<TCommandsInProgressEntry> entries;
    // The member is emptied first, so code reached through Refresh finds no entries in the set
    // while they are being taken apart.
    entries.swap(FCommandsInProgress);
    for (auto& e : entries)
      if (e.Object && e.Object->Command && !e.Object->Command->FCommandDeleted) e.Object->Command->Refresh();
    for (auto& e : entries) {
      // Deleted commands are not refreshed above, but their back pointers are still cleared, since
      // the entry they point to is freed right after.
      if (TCustomCommand* c = e.Object ? e.Object->Command : nullptr) {
        c->FCommandInProgressObject = nullptr;
        c->FCommandScalerData = nullptr;
      }
      delete e.Object;
    }
  }
  FCommandsInProgressOwner = NewOwner;
}

void TCommandListmanager::RemoveCommandInProgress(TCustomCommand* aCommand) {
  const int32_t index = FindCommandInProgressIndex(aCommand);
  if (index < 0) return;
  TCommandsInProgressObject* entry = FCommandsInProgress[static_cast<size_t>(index)].Object;
  // Erasing keeps the remaining entries in order but shifts the index of those behind it, so
  // indexes held by callers are no longer valid.
  FCommandsInProgress.erase(FCommandsInProgress.begin() + index);
  // Cleared only if it still refers to this entry, and before the entry is freed, so the command
  // keeps no dangling pointer.
  if (aCommand->FCommandInProgressObject == entry) aCommand->FCommandInProgressObject = nullptr;
  delete entry;
}

void TCommandListmanager::RefreshCommandsInProgress() {
  // Skipped while updates are suspended, as during a bulk step guarded by TSuspendUpdates.
  if (!UpdateCommands_Mode()) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  for (auto& e : FCommandsInProgress)
    if (e.Object && e.Object->Command) e.Object->Command->Refresh();
}

int32_t TCommandListmanager::CommandsInProgressCount() const {
  return static_cast<int32_t>(FCommandsInProgress.size());
}

// Indexes follow the key order, not the order in which commands were added. Like the other indexed
// accessors, this answers a bad index with a neutral value instead of failing.
TCustomCommand* TCommandListmanager::GetCommandsInProgress(int32_t Index) const {
  if (Index < 0 || Index >= CommandsInProgressCount()) return nullptr;
  const auto* e = FCommandsInProgress[static_cast<size_t>(Index)].Object;
  return e ? e->Command : nullptr;
}

TCommandsInProgressAction TCommandListmanager::GetCommandsInProgressAction(int32_t Index) const {
  if (Index < 0 || Index >= CommandsInProgressCount()) return cipaNull;
  const auto* e = FCommandsInProgress[static_cast<size_t>(Index)].Object;
  return e ? e->Action : cipaNull;
}

bool TCommandListmanager::GetCommandsInProgressMoveAddressAllowed(int32_t Index) const {
  if (Index < 0 || Index >= CommandsInProgressCount()) return false;
  const auto* e = FCommandsInProgress[static_cast<size_t>(Index)].Object;
  return e && e->MoveAddressAllowed;
}

// The flag decides in ProcessCommandsInProgress whether an entry may follow a vertical drag. An
// index out of range is ignored.
void TCommandListmanager::SetCommandsInProgressMoveAddressAllowed(int32_t Index, bool Value) {
  if (Index < 0 || Index >= CommandsInProgressCount()) return;
  if (auto* e = FCommandsInProgress[static_cast<size_t>(Index)].Object) e->MoveAddressAllowed = Value;
}

bool TCommandListmanager::IsCommandInProgress(TCustomCommand* aCommand) const {
  return aCommand && aCommand->FCommandInProgressObject != nullptr;
}

// A deleted owner no longer counts as owner, even though the pointer still matches.
bool TCommandListmanager::IsCommandsInProgressOwner(TCustomCommand* aCommand) const {
  return aCommand && aCommand == FCommandsInProgressOwner && !aCommand->FCommandDeleted;
}

// ---- one mouse step -------------------------------------------------------------------------

bool TCommandListmanager::ProcessCommandsInProgress(TCustomCommand* BaseCommand, TMehrSpurmodus aMehrSpurModus,
                                                    int64_t& DeltaX, int32_t& DeltaY) {
  // DeltaX and DeltaY are both input and output: limits found on the way reduce them, so the
  // caller learns how far the step really went. True means the step belonged to this drag, even if
  // nothing moved; false means owner, set or mode did not fit.
  IStoreMainWindowHook& keys = StoreMainWindowHook();
  // Ctrl without Alt locks the time axis. This comes before the checks, so the caller sees DeltaX
  // as 0 even when the method returns false.
  if (keys.CtrlDown() && !keys.AltDown()) DeltaX = 0;
  if (!BaseCommand || BaseCommand != FCommandsInProgressOwner || FCommandsInProgress.empty() ||
      !(IsMovingMode(aMehrSpurModus) || IsScalingMode(aMehrSpurModus)))
    return false;
  if (DeltaX == 0 && DeltaY == 0) return true;
  TStoreAccess access(this, true);
  if (!access.Held()) return true;
  {
    // The guard lives in the inner block, so updates resume before the store access is given up.
    TSuspendUpdates suspend(this, CommandsInProgressCount() > CommandBulkThreshold);
    const bool shift = keys.ShiftDown();
    // The entries of this step (the set does not change while it runs).
    std::vector<TCommandsInProgressObject*> entries;
    for (auto& e : FCommandsInProgress)
      if (e.Object && e.Object->Command && !e.Object->Command->FCommandDeleted) entries.push_back(e.Object);

    if (IsScalingMode(aMehrSpurModus)) {
      if (DeltaX != 0) {
        FScalerMode = smMoveOutside;
        // Scaling takes two passes over all entries with the same call; only FScalerAction tells
        // them apart. The check pass has to finish for every entry before the first one is scaled,
        // and Shift leaves it out.
        if (!shift) {
          FScalerAction = saCheckCommandsInProgress;
          for (auto* e : entries) e->Command->CommandScaler_Scale(true);
        }
        FScalerAction = saScale;
        for (auto* e : entries) e->Command->CommandScaler_Scale(true);
      }
      return true;
    }

    // Set when a command passes over a neighbour that stays, since the stored neighbour data is
    // then out of date and must be recalculated at the end of the step.
    bool jumpOver = false;
    // All entries share one DeltaX. Each may shorten it, and later entries are tested against the
    // value already shortened, so the group keeps its spacing. Shift skips these limits
    // altogether.
    if (DeltaX != 0 && !shift) {
      for (auto* e : entries) {
        TCustomCommand* c = e->Command;
        TCommandCheckPositionData cpd;
        // Recalculated on every step because the previous step may have moved the command or its
        // neighbours.
        c->CalcCheckPositionData(cpd);
        e->CheckPositionData = cpd;
        // A neighbour that is itself in progress is handled as an entry of its own, so only one
        // that stays can block.
        const bool prevStays = cpd.PrevCommand && !IsCommandInProgress(cpd.PrevCommand);
        const bool nextStays = cpd.NextCommand && !IsCommandInProgress(cpd.NextCommand);
        // Would the command, moved to [newMin, newEnd], overlap a command that stays?
        const auto occupied = [&](int64_t newMin, int64_t newEnd) {
          TCommandList* list = c->FParentCommandList;
          if (!list) return false;
          const int32_t a = list->IndexOfLastCommandInPosition(newMin);
          const int32_t b = list->IndexOfFirstCommandBehindPosition(newMin, -1);
          // The two lookups may come back in either order or as -1, so the bounds are sorted and
          // the lower one is raised to 0. If both are -1 the loop does not run.
          const int32_t lo = std::max(0, std::min(a, b));
          const int32_t hi = std::max(a, b);
          for (int32_t i = lo; i <= hi; ++i) {
            TCustomCommand* o = list->GetCommand(i);
            if (!o || o == c || IsCommandInProgress(o) || o->FCommandDeleted) continue;
            // Touching is not overlapping: a command from 100 to 200 does not block a new range of
            // 200 to 250, because 200 > 200 is false.
            if (o->GetMinPosition() < newEnd && o->GetMaxPosition() > newMin) return true;
          }
          return false;
        };
        switch (e->Action) {
          case cipaMoveCommand:
            if (DeltaX < 0) {
              // Stops the group at time 0: with a start of 300 and DeltaX of -500, DeltaX becomes
              // -300.
              if (c->FPossibleStartZeit + DeltaX < 0) DeltaX = -c->FPossibleStartZeit;
              const int64_t newMin = c->GetMinPosition() + DeltaX;
              if (prevStays && newMin < cpd.PrevCommandMaxPos) {
                // Distance up to the neighbour's end. If that end is 1000 and the command starts
                // at 1200, the limit is -200. The cap at 0 keeps a command that already overlaps
                // from being pushed the opposite way.
                const int64_t limit = std::min<int64_t>(0, cpd.PrevCommandMaxPos - c->GetMinPosition());
                const int64_t newEnd = c->GetMaxPosition() + DeltaX;
                // Decides between docking and jumping. With the neighbour at 800 to 1000 and the
                // command at 1200 to 1300, a DeltaX of -300 lands on 900 to 1000 and is cut to
                // -200. A DeltaX of -600 lands on 600 to 700, clear of the neighbour, and stands
                // if that place is free.
                if (cpd.PrevCommand->GetMinPosition() < newEnd) {
                  DeltaX = limit;
                } else {
                  jumpOver = true;
                  if (occupied(newMin, newEnd)) {
                    DeltaX = limit;
                    jumpOver = false;
                  }
                }
              }
            } else if (DeltaX > 0) {
              const int64_t newEnd = c->GetMaxPosition() + DeltaX;
              if (nextStays && newEnd > cpd.NextCommandMinPos) {
                // Mirror of the leftward case: a command from 1300 to 1400 and a next one from
                // 1500 to 1600 give a limit of 100, so a DeltaX of 250, landing at 1550, is cut to
                // 100.
                const int64_t limit = std::max<int64_t>(0, cpd.NextCommandMinPos - c->GetMaxPosition());
                const int64_t newMin = c->GetMinPosition() + DeltaX;
                if (newMin < cpd.NextCommand->GetMaxPosition()) {
                  DeltaX = limit;
                } else {
                  jumpOver = true;
                  if (occupied(newMin, newEnd)) {
                    DeltaX = limit;
                    jumpOver = false;
                  }
                }
              }
            }
            break;
          case cipaMoveStartZeit:
            // Changing one edge never jumps: it stops at the neighbour on that side, if that
            // neighbour is not in progress itself.
            c->CheckStartZeitDelta(DeltaX);
            if (DeltaX < 0 && prevStays && c->GetMinPosition() + DeltaX < cpd.PrevCommandMaxPos)
              DeltaX = std::min<int64_t>(0, cpd.PrevCommandMaxPos - c->GetMinPosition());
            break;
          case cipaMoveDauer:
            c->CheckDauerDelta(DeltaX);
            if (DeltaX > 0 && nextStays && c->GetMaxPosition() + DeltaX > cpd.NextCommandMinPos)
              DeltaX = std::max<int64_t>(0, cpd.NextCommandMinPos - c->GetMaxPosition());
            break;
          default:
            break;
        }
      }
    }

    if (DeltaX != 0) {
      // Nothing moves until every entry has limited DeltaX; moving inside the loop above would
      // shift early entries by more than later ones allow.
      for (auto* e : entries) {
        TCustomCommand* c = e->Command;
        switch (e->Action) {
          case cipaMoveCommand:
            c->MoveStartZeit(DeltaX, true);
            break;
          case cipaMoveStartZeit:
            c->MoveStartZeitAndFitDauer(DeltaX);
            break;
          case cipaMoveDauer:
            c->MoveDauer(DeltaX);
            break;
          default:
            break;
        }
      }
      for (auto* e : entries) e->Command->Refresh();
    }

    bool addressMoved = false;
    if (DeltaY != 0) {
      UpdateLists(false, true);
      const TSpurControlClass baseTrack = BaseCommand->ClassType() ? BaseCommand->ClassType()->SpurControlClass() : nullptr;
      // Only commands on the same class of track as the base command follow vertically.
      const auto sameTrack = [&](TCustomCommand* c) {
        return c->ClassType() && c->ClassType()->SpurControlClass() == baseTrack;
      };
      // Every entry is asked about DeltaY before any address changes, so all of them later move by
      // the same amount. DeltaY is tested again afterwards because it may have become 0.
      for (auto* e : entries)
        if (e->Action == cipaMoveCommand && sameTrack(e->Command) && e->MoveAddressAllowed) {
          e->Command->CheckMoveAddressDeltaY(DeltaY, true);
          e->Command->UpdateConnections();
        }
      // If the base command itself may not change its address, no other entry does either.
      const bool baseAllows = BaseCommand->FCommandInProgressObject && BaseCommand->FCommandInProgressObject->MoveAddressAllowed;
      if (DeltaY != 0) {
        for (auto* e : entries) {
          if (e->Action == cipaMoveCommand && sameTrack(e->Command) && baseAllows && e->MoveAddressAllowed) {
            e->Command->Setze_Address(e->Command->FAddress + DeltaY);
            addressMoved = true;
          } else if (e->Action == cipaIsDropTarget) {
            e->Command->Refresh();
          }
        }
      }
    }

    if (addressMoved || jumpOver) {
      // Positions in the lists have changed, so the lists are updated before neighbours and
      // connections are worked out again.
      UpdateLists(false, true);
      for (auto* e : entries) {
        e->Command->CalcCheckPositionData(e->CheckPositionData);
        if (e->MoveAddressAllowed) e->Command->CheckConnections(DeltaY);
      }
      // A pure time move needs no new tracks, so this runs only after an address change.
      if (addressMoved) AutoCreateAndEnableTracks(false, true);
    }
  }
  return true;
}

void TCommandListmanager::SelectAllCommandsInProgress(bool UnselectIfExisting) {
  TStoreAccess access(this, true);
  if (!access.Held()) return;
  const int32_t selected = SelectedCommandsCount();
  // Works as a toggle by comparing counts, not the commands themselves. With three in progress and
  // three selected, the selection falls back to the current command; with only two selected, all
  // three become selected.
  if (UnselectIfExisting && selected > 1 && selected >= CommandsInProgressCount()) {
    // Fetched before UnSelectAll, which may change what the current command is.
    TCustomCommand* current = ActualCommand();
    UnSelectAll();
    if (current) {
      AddCommandSelectedRecursive(current, true);
      SetSelectedCommand(current);
      NeedsUpdate_HinweisText = true;
    }
    return;
  }
  const bool oldMultiSelect = MultiSelect;
  MultiSelect = true;
  // Works on a copy, so the loop does not depend on the set staying unchanged while commands are
  // selected.
  std::vector<TCustomCommand*> members;
  for (auto& e : FCommandsInProgress)
    if (e.Object && e.Object->Command) members.push_back(e.Object->Command);
  // Selected one by one, as in single mode: a command in progress does not pull in its group.
  for (TCustomCommand* c : members) {
    if (c->FSelected || c->FCommandDeleted) continue;
    AddCommandSelectedRecursive(c, true);
    SetSelectedCommand(c);
  }
  NeedsUpdate_HinweisText = true;
  MultiSelect = oldMultiSelect;
}

// ---- moving the selection -------------------------------------------------------------------

void TCommandListmanager::Selected_MoveStartZeit(int64_t& StartZeitDiff) {
  IStoreMainWindowHook& keys = StoreMainWindowHook();
  // Ctrl without Alt blocks the time move and reports 0 to the caller, except while a macro is
  // loading, when the keys held must not affect the result.
  if (!TransportHook().IsMacroLoading() && keys.CtrlDown() && !keys.AltDown()) {
    StartZeitDiff = 0;
    return;
  }
  TStoreAccess shared(this, false);
  if (!shared.Held()) return;
  const int32_t n = SelectedCommandsCount();
  if (n <= 0) return;
  std::vector<TCustomCommand*> moving;
  for (int32_t i = 0; i < n; ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i))
      if (!c->FCommandDeleted) moving.push_back(c);
  // The command nearest to time 0 limits the whole selection: with starts of 500 and 200 and a
  // difference of -400, the second cuts it to -200 and both move by that. Alt skips this limit.
  if (!keys.AltDown())
    for (TCustomCommand* c : moving)
      if (c->FPossibleStartZeit + StartZeitDiff < 0) StartZeitDiff = -c->FPossibleStartZeit;
  if (StartZeitDiff == 0) return;
  TStoreAccess exclusive(this, true);
  if (!exclusive.Held()) return;
  TSuspendUpdates suspend(this, n > CommandBulkThreshold);
  for (TCustomCommand* c : moving) c->MoveStartZeit(StartZeitDiff, true);
}

// AddressDiff returns the step left after limiting, or 0 if the move is refused. BaseTrack is only
// checked for null; which commands move depends on the track class of the current command.
void TCommandListmanager::Selected_MoveAddress(int32_t& AddressDiff, TCustomSpurControl* BaseTrack,
                                               bool DoCheckConnections) {
  TCustomCommand* current = ActualCommand();
  if (AddressDiff == 0 || SelectedCommandsCount() == 0 || !BaseTrack || !current) {
    AddressDiff = 0;
    return;
  }
  TStoreAccess access(this, true);
  if (!access.Held()) {
    AddressDiff = 0;
    return;
  }
  UpdateLists(false, true);
  const TSpurControlClass track = current->ClassType() ? current->ClassType()->SpurControlClass() : nullptr;
  std::vector<TCustomCommand*> moving;
  const int32_t n = SelectedCommandsCount();
  for (int32_t i = 0; i < n; ++i)
    if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i))
      if (!c->FCommandDeleted && c->ClassType() && c->ClassType()->SpurControlClass() == track) moving.push_back(c);
  const bool loading = OwnerServices().IsLoadingCommands();
  for (TCustomCommand* c : moving) {
    // Connections are brought up to date before the addresses change and checked again afterwards.
    if (DoCheckConnections && !loading) c->UpdateConnections();
    const int32_t lo = c->ClassType()->MINAddress();
    const int32_t hi = c->ClassType()->MAXAddress();
    // Calculated in 64 bits so that a large step cannot overflow before it is compared with the
    // limits.
    const int64_t target = static_cast<int64_t>(c->FAddress) + AddressDiff;
    // One command at its limit holds back all the others: with a minimum of 0, addresses 3 and 1
    // and a step of -2, the second gives -1 and both move by -1.
    if (target < lo) AddressDiff = lo - c->FAddress;
    if (target > hi) AddressDiff = hi - c->FAddress;
  }
  {
    TSuspendUpdates suspend(this, n > CommandBulkThreshold);
    if (AddressDiff != 0) {
      for (TCustomCommand* c : moving) c->Setze_Address(c->FAddress + AddressDiff);
      if (DoCheckConnections) {
        UpdateLists(false, true);
        if (OwnerServices().IsLoadingCommands()) AddressDiff = 0;
        for (TCustomCommand* c : moving) c->CheckConnections(AddressDiff);
      }
    }
    AutoCreateAndEnableTracks(true, false);
  }
}

void TCommandListmanager::AutoCreateAndEnableTracks(bool CheckSelectedCommands, bool CheckCommandsInProgress) {
  if (!HasMehrSpurControl()) return;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  IStoreTimelineHook& timeline = StoreTimelineHook();
  // The timeline is hidden while tracks are added, and its earlier state is put back once after
  // all commands are done.
  const bool wasVisible = timeline.IsTimelineVisible(this);
  std::vector<TCustomCommand*> commands;
  if (CheckSelectedCommands) {
    const int32_t n = SelectedCommandsCount();
    for (int32_t i = 0; i < n; ++i)
      if (TCustomCommand* c = FSelectedCommandsList->GetCommand(i)) commands.push_back(c);
  }
  if (CheckCommandsInProgress)
    for (auto& e : FCommandsInProgress)
      if (e.Object && e.Object->Command) commands.push_back(e.Object->Command);
  for (TCustomCommand* c : commands) {
    if (c->FCommandDeleted || !c->ClassType() || StoreServicesHook().IsPCOMCommand(c)) continue;
    const TSpurControlClass cls = c->ClassType()->SpurControlClass();
    TCustomSpurControl* track = timeline.TrackOfClassAndAddress(this, cls, c->FAddress, false);
    if (!track) {
      timeline.SetTimelineVisible(this, false);
      // Bounded: a timeline whose new tracks do not climb in address must not loop for ever.
      const int32_t maxAddress = timeline.TrackClassMaxAddress(cls);
      // With a class maximum of 9 and a wanted address of 5, this makes at most 11 attempts, and
      // normally ends as soon as a new track reaches the address.
      for (int32_t guard = 0; guard <= std::max(maxAddress, c->FAddress) + 1; ++guard) {
        TCustomSpurControl* added = timeline.AddTrack(this, -1, cls, false, true);
        if (!added) break;
        timeline.Enable_Track(added, true);
        if (SpurControlHook().Address(added) >= c->FAddress) break;
      }
      // Looked up again because the last track added may lie past the wanted address, or adding
      // may have failed.
      track = timeline.TrackOfClassAndAddress(this, cls, c->FAddress, false);
    }
    // Also asks for the track one address higher, but only within the class maximum: with a
    // maximum of 8, address 7 asks for 8 and address 8 asks for nothing.
    if (track && c->FAddress < timeline.TrackClassMaxAddress(cls))
      timeline.TrackOfClassAndAddress(this, cls, c->FAddress + 1, true);
  }
  timeline.SetTimelineVisible(this, wasVisible);
  timeline.TrackPanelResize(this);
}

// ---- snapping -------------------------------------------------------------------------------

int64_t TCommandListmanager::SnapPos(TCustomCommand* ACommand, int64_t NewPosition, int64_t /*OldPosition*/,
                                     float SamplesPerPixel, bool ExcludeSelected, bool ExcludeCommandsInProgress,
                                     int32_t SnapRangePixels) {
  // Returning NewPosition means no snap. Candidates are tried in order: the locator, the scaler
  // area, then commands on the current track, the one above and the one below.
  int64_t result = NewPosition;
  // Written as a negated comparison so that a NaN scale is rejected as well as zero and negative
  // ones.
  if (!MainWindowHook().Action_Modes_SwapSnapMode() || !(SamplesPerPixel > 0.0f) || !HasMehrSpurControl())
    return result;
  const int32_t pixels = std::max(1, SnapRangePixels);
  // The range is given in pixels so that it feels the same at every zoom: 50 samples per pixel and
  // 10 pixels give 500, so position 10000 searches 9500 to 10500.
  const int64_t range = std::llrint(static_cast<double>(SamplesPerPixel) * pixels);
  const int64_t winStart = NewPosition - range;
  const int64_t winEnd = NewPosition + range;
  const auto inWindow = [&](int64_t p) { return p >= winStart && p <= winEnd; };
  const auto distance = [&](int64_t p) { return p > NewPosition ? p - NewPosition : NewPosition - p; };
  int64_t best = std::numeric_limits<int64_t>::max();
  // In single mode selected commands remain valid snap targets, whatever the caller asked for.
  if (MainWindowHook().Action_Modes_SingleMode_Active()) ExcludeSelected = false;

  if (ACommand) {
    const int64_t locator = TimelineHook().Locator(this);
    // The locator wins outright once it is in the window, even if a command edge lies nearer.
    if (inWindow(locator)) return locator;
  }
  if (FScalerActive && !FScaler_DontShowScaleAreas && FScalerData) {
    const int64_t a = FScalerData->Scaler_AreaStart_Init;
    const int64_t b = FScalerData->Scaler_AreaEnd_Init;
    if (inWindow(a)) {
      result = a;
      best = distance(a);
    }
    // The nearer end of the area wins: for position 10000 with ends at 9800 and 10100, the result
    // is 10100. On a tie the start stays.
    if (inWindow(b) && distance(b) < best) {
      result = b;
      best = distance(b);
    }
  }

  IStoreTimelineHook& timeline = StoreTimelineHook();
  TCustomSpurControl* current = timeline.ActualSpurControl(this);
  if (!current) return result;
  TStoreAccess access(this, false);
  if (!access.Held()) return result;

  const auto take = [&](TCustomCommand* c) {
    if (!c || c->FCommandDeleted) return;
    // The moving command is a target for itself only if its class asks for that, and the two
    // exclusion flags do not apply to it.
    if (c == ACommand) {
      if (!(c->ClassType() && c->ClassType()->SnapsToOwnPoints())) return;
    } else {
      if (ExcludeSelected && c->FSelected) return;
      if (ExcludeCommandsInProgress && IsCommandInProgress(c)) return;
    }
    // The running result and best distance are passed along, so candidates from all lists are
    // measured against the same values.
    result = c->SnapToCommandEdges(NewPosition, result, winStart, winEnd, best);
  };
  const auto searchTrack = [&](TCustomSpurControl* track) {
    if (!track) return;
    // An exception ends the search of this track only; whatever was found so far stays in result.
    try {
      const int32_t address = SpurControlHook().Address(track);
      const int32_t lists = timeline.UsedCommandListCount(track, address);
      for (int32_t l = 0; l < lists; ++l) {
        TCommandList* list = timeline.UsedCommandList(track, l, address);
        if (!list) continue;
        if (list->CommandsByChannelInUse()) {
          for (int32_t ch = 0; ch < list->CommandsByChannelChannelCount(); ++ch) {
            const int32_t count = list->GetCommandsByChannelCountForChannel(ch);
            if (count <= 0) continue;
            // The index range is widened by one on each side and then clamped to the valid
            // entries, so lookups of 0 and 9 in a channel of 10 still give 0 to 9.
            const int32_t lo = std::max(0, list->IndexOfLastCommandInPosition(winStart, ch) - 1);
            const int32_t hi = std::min(count - 1, list->IndexOfFirstCommandBehindPosition(winEnd, count - 1, ch) + 1);
            for (int32_t i = lo; i <= hi; ++i) take(list->GetCommandsByChannel(ch, i));
          }
        } else {
          const int32_t count = list->CommandCount();
          if (count <= 0) continue;
          const int32_t lo = std::max(0, list->IndexOfLastCommandInPosition(winStart) - 1);
          const int32_t hi = std::min(count - 1, list->IndexOfFirstCommandBehindPosition(winEnd, count - 1) + 1);
          for (int32_t i = lo; i <= hi; ++i) take(list->GetCommand(i));
        }
      }
    } catch (const std::exception& e) {
      CommandListManagerLog(QStringLiteral("TCommandListManager.SnapPos exception: ") + QString::fromUtf8(e.what()),
                            false);
    }
  };
  searchTrack(current);
  // Neighbouring tracks are searched only while nothing has moved the result. A target exactly at
  // NewPosition looks the same as no hit, so the search goes on then too.
  if (result == NewPosition) searchTrack(timeline.TrackAbove(current));
  if (result == NewPosition) searchTrack(timeline.TrackBelow(current));
  return result;
}

void TCommandListmanager::SetDragDropProcessing(bool Value) {
  if (Value == FDragDropProcessing) return;
  FDragDropProcessing = Value;
  // The undo list is emptied only when drag and drop ends, not when it starts.
  if (!Value && FCurrentUndoCommandsList) FCurrentUndoCommandsList->Clear();
  // Applies on both start and end: without a dragged file name, leftover commands in progress and
  // the current command are dropped.
  if (StoreTimelineHook().Actual_DragDropFileName(this).isEmpty()) {
    ClearCommandsInProgress(nullptr);
    SetActualCommand(nullptr);
  }
}
