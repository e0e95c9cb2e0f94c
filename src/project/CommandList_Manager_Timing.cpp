// TCustomCommand timing rules: raster, start and duration setters, neighbour fitting,
// stretch-to-next, end position, moves and the command side of time scaling.
// Main thread; setters take the store's shared access (the main thread is the only writer).

#include "project/CommandList_Manager_Command.h"

#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <exception>

namespace {

int64_t ClampPosition(int64_t v) { return std::clamp<int64_t>(v, 0, CommandPositionMAX); }

// Sums of positions and deltas from outside may exceed the 64-bit range.
int64_t AddSaturated(int64_t a, int64_t b) {
  int64_t r = 0;
  // Two summands overflow only when they share a sign, so the sign of b tells which end of the
  // range to return.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? Int64MAX : std::numeric_limits<int64_t>::min();
  return r;
}

}  // namespace

// Rounds to the nearest multiple of the raster; a raster of 1 or less leaves the position as it
// is. With raster 40, position 50 gives (100 + 40) / 80 = 1 and so 40, while 60 gives 2 and so 80.
int64_t TCustomCommand::RasterPosition(int64_t APosition) {
  const int64_t r = RasterWert();
  if (r <= 1) return APosition;
  // trunc((APosition + R/2) / R) * R, exact in integers: halves go up for positions >= 0.
  const __int128 q = (__int128(APosition) * 2 + r) / (__int128(r) * 2);
  __int128 v = q * r;
  // Rounding up past the 64-bit range takes the multiple below instead.
  if (v > Int64MAX) v -= r;
  if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Keeps two starts: FStartZeit holds the requested value and FPossibleStartZeit the one in effect
// after raster and neighbours. With raster 40 a request of 50 stores 50 and 40. A value equal to
// either of them returns early. Lengths are only flagged for recalculation here; fitting them is
// left to CheckDauer.
void TCustomCommand::SetStartZeit(int64_t Value) {
  Value = ClampPosition(Value);
  TCommandListmanager* store = FParentCommandListManager;
  if (FCommandDeleted || store == nullptr || Value == FStartZeit || Value == FPossibleStartZeit) return;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return;
  FStartZeit = Value;
  FPossibleStartZeit = RasterPosition(Value);
  FMaxPosition = FPossibleStartZeit + FPossibleDauer;
  if (FSelected) store->FNeedsRecalcSelectedAreasList = true;
  NeedsRecalcCalulatedPositions();
  if (TCommandList* list = FParentCommandList) {
    if (DirectAccessAllowed()) {
      // The list is not sorted yet, so these are the neighbours at the old place in the order.
      // Their available room changes because this command leaves or shifts.
      TCustomCommand* prev = CommandAtRelativePos(-1, true);
      TCustomCommand* next = CommandAtRelativePos(+1, true);
      if (prev != nullptr) prev->NeedsRecalcCalulatedPositions();
      if (next != nullptr) next->NeedsRecalcCalulatedPositions();
      // The neighbours on its own channel lose or gain room too; the whole list's neighbours
      // may lie on other channels.
      for (int32_t side : {-1, +1})
        if (TCustomCommand* n = CommandAtRelativePos(side)) n->NeedsRecalcCalulatedPositions();
      // Equal starts of direct neighbours are kept one tick apart.
      if (prev != nullptr && prev->FPossibleStartZeit == FPossibleStartZeit &&
          prev->FChannelbasedCommandList_Index == FChannelbasedCommandList_Index)
        ++FPossibleStartZeit;
      // The mirror case: with the next command at 80 and this one also at 80, this one goes to 79.
      // It then lies off the raster, which CheckDauer allows for.
      if (next != nullptr && next->FPossibleStartZeit == FPossibleStartZeit &&
          next->FChannelbasedCommandList_Index == FChannelbasedCommandList_Index)
        --FPossibleStartZeit;
      // On its own channel too: two equal starts there leave the first no room at all.
      if (ClassType()->UsesChannels()) {
        TCustomCommand* channelPrev = CommandAtRelativePos(-1);
        TCustomCommand* channelNext = CommandAtRelativePos(+1);
        if (channelPrev != nullptr && channelPrev->FPossibleStartZeit == FPossibleStartZeit) ++FPossibleStartZeit;
        if (channelNext != nullptr && channelNext->FPossibleStartZeit == FPossibleStartZeit) --FPossibleStartZeit;
      }
      // Computed again because the start may have been nudged by a tick since the first
      // calculation.
      FMaxPosition = FPossibleStartZeit + FPossibleDauer;
      // Sorting is needed only when the new start breaks the order against a direct neighbour. It
      // may change the command's indexes, which is why Setze_StartZeit compares them afterwards.
      if ((prev != nullptr && FPossibleStartZeit <= prev->FPossibleStartZeit) ||
          (next != nullptr && FPossibleStartZeit >= next->FPossibleStartZeit))
        list->Sort();
      if (FSelected) TimelineHook().NeedsUpdateBothScrollbars(store, false);
    } else {
      // Without direct access the neighbours are not read and nothing is sorted on the spot; the
      // list is told that it needs sorting and redrawing.
      NeedsRecalcCalulatedPositions();
      list->NeedsSorting();
      list->FCommandListNeedsRedrawTrack = true;
    }
    list->CommandPositionsChanged(this);
    list->IncLastChangedTag();
  }
}

// Moves the start and, with direct access, at once fits and repaints this command and the
// neighbours affected. The result tells whether the start in effect changed, so a move that stays
// within the same raster step returns false.
bool TCustomCommand::Setze_StartZeit(int64_t nSZ) {
  if (FCommandDeleted) return false;
  const int64_t oldStart = FPossibleStartZeit;
  const int64_t z = RasterPosition(nSZ);
  if (FParentCommandListManager == nullptr || !DirectAccessAllowed()) {
    SetStartZeit(z);
  } else if (z != FPossibleStartZeit) {
    TStoreAccess access(FParentCommandListManager, false);
    if (!access.Held()) return false;
    // Taken before the move, since the command may jump past them. The old neighbours can gain
    // room even when they are no longer adjacent afterwards.
    TCustomCommand* prev = CommandAtRelativePos(-1);
    TCustomCommand* next = CommandAtRelativePos(+1);
    const int32_t oldIndex = FCommandList_Index;
    const int32_t oldChannelIndex = FChannelbasedCommandList_Index;
    // Called before and after the change so that both the old and the new place are repainted.
    InvalidateCommand();
    SetStartZeit(nSZ);
    // Its own end is settled before the neighbours are fitted, because a crossfading predecessor
    // is measured against that end.
    CheckRecalcCalulatedPositions(false, true);
    InvalidateCommand();
    // A fixed duration has nothing to fit, so such a neighbour is simply repainted; others are
    // repainted only when the forced check changed their length.
    const auto fit = [](TCustomCommand* n) {
      if (n != nullptr && (n->ClassType()->Dauer_IsFixed() || n->CheckDauer(true))) n->InvalidateCommand();
    };
    fit(prev);
    fit(next);
    // A changed index means the command sits between other neighbours now. Those already fitted
    // above are left out.
    if (oldIndex != FCommandList_Index || oldChannelIndex != FChannelbasedCommandList_Index) {
      TCustomCommand* newPrev = CommandAtRelativePos(-1);
      TCustomCommand* newNext = CommandAtRelativePos(+1);
      if (newPrev != prev && newPrev != next) fit(newPrev);
      if (newNext != prev && newNext != next) fit(newNext);
    }
  }
  return FPossibleStartZeit != oldStart;
}

// Stores the requested duration and takes it over unrounded as the one in effect; CheckDauer then
// applies raster and neighbours. Negative values and commands of fixed duration give 0, and values
// above CommandPositionMAX are cut to it.
void TCustomCommand::SetDauer(int64_t Value) {
  TCommandListmanager* store = FParentCommandListManager;
  if (FCommandDeleted || store == nullptr || Value == FDauer) return;
  if (Value < 0 || ClassType()->Dauer_IsFixed()) Value = 0;
  if (Value > CommandPositionMAX) Value = CommandPositionMAX;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return;
  FDauer = Value;
  FPossibleDauer = Value;
  FMaxPosition = FPossibleStartZeit + Value;
  // Raises the flag without which the unforced CheckRecalcCalulatedPositions below would return at
  // once.
  NeedsRecalcCalulatedPositions();
  // A crossfading predecessor may reach up to this command's end, which moved.
  if (ClassType()->CanCrossfade())
    if (TCustomCommand* prev = CommandAtRelativePos(-1)) prev->NeedsRecalcCalulatedPositions();
  // The selected areas are those of the selected commands only.
  if (FSelected) store->FNeedsRecalcSelectedAreasList = true;
  // In update mode the fitting happens right here; otherwise the list is flagged for redrawing and
  // the store is asked to fit later.
  if (store->UpdateCommands_Mode()) {
    CheckRecalcCalulatedPositions(false, true);
    if (FSelected) TimelineHook().NeedsUpdateBothScrollbars(store, true);
  } else if (FParentCommandList != nullptr) {
    FParentCommandList->FCommandListNeedsRedrawTrack = true;
    store->NeedsFitting();
  }
  if (FParentCommandList != nullptr) FParentCommandList->CommandPositionsChanged(this);
  IncListChangedTag();
}

// Repaints the old and the new extent around SetDauer. True means that the command accepts
// durations, not that the value differed.
bool TCustomCommand::Setze_Dauer(int64_t nD) {
  if (FCommandDeleted || ClassType()->Dauer_IsFixed()) return false;
  const bool repaint = FParentCommandListManager != nullptr && UpdatesRunning();
  if (repaint) InvalidateCommand();
  SetDauer(nD);
  if (repaint) InvalidateCommand();
  return true;
}

// Gives the longest duration that ends one tick before the limit set by the next command on the
// channel. With start 1000 and a next MinPosition of 1500 the room is 499; a crossfading command
// may reach into the next one, so a next MaxPosition of 2000 gives 999. Without a next command, or
// when access is refused, the result is CommandPositionMAX.
int64_t TCustomCommand::CalcDauerToNextCommand() {
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return CommandPositionMAX;
  int64_t room = CommandPositionMAX;
  if (TCustomCommand* next = CommandAtRelativePos(+1)) {
    // Bringing the next one's end up to date clears its recalculation flag, which is what the
    // lists' fit looks for: a duration check still pending there must keep it flagged, or the
    // next one keeps its full length over its own successor.
    const bool nextCheckPending = next->FNeedsCheckDauer;
    next->CheckRecalcCalulatedPositions(false, false);
    if (nextCheckPending && next->FNeedsCheckDauer) next->NeedsRecalcCalulatedPositions();
    const int64_t limit = ClassType()->CanCrossfade() ? next->MaxPosition() : next->MinPosition();
    room = std::max<int64_t>(limit - FPossibleStartZeit - 1, 0);
  }
  return room;
}

// Derives the duration in effect anew and reports whether it changed. Unforced calls work only
// when FNeedsCheckDauer is set.
bool TCustomCommand::CheckDauer(bool ForcedCheck) {
  TCustomCommandClass cls = ClassType();
  if (cls->Dauer_IsFixed()) {
    FNeedsCheckDauer = false;
    return false;
  }
  if (FParentCommandList == nullptr || !(ForcedCheck || FNeedsCheckDauer) || FParentCommandListManager == nullptr)
    return false;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return false;
  FNeedsCheckDauer = false;
  const int64_t oldDauer = FPossibleDauer;
  // Starting from the requested duration lets a shortened command grow back. At start 1000 with
  // 700 requested, a next command at 1500 cuts it to 499; once that one moves to 3000, the 700
  // return, provided they fit the raster.
  FPossibleDauer = FDauer;
  bool changed = false;
  if (GetParentCommandList() != nullptr) {
    const int64_t room = CalcDauerToNextCommand();
    // A stretched command fills all the room, whatever duration was requested.
    if (FStretchToNext || cls->CommandType_AlwaysStretchToNext()) {
      FPossibleDauer = room;
    } else {
      // The raster applies to the end, not to the length. With raster 40, start 41 and duration
      // 50, the end 91 becomes 80 and the length 39.
      const int64_t end = RasterPosition(FPossibleStartZeit + FPossibleDauer);
      // A start nudged off the raster must not give a negative length.
      FPossibleDauer = std::clamp<int64_t>(end - FPossibleStartZeit, 0, room);
    }
    changed = FPossibleDauer != oldDauer;
    if (changed) {
      // This raises the command's own flags again, so a change leaves another pass pending. That
      // pass finds the length unchanged and lets the command settle.
      NeedsRecalcCalulatedPositions();
      if (UpdatesRunning()) InvalidateCommand();
      // The predecessor reaches up to this end: it is checked, flagged or not.
      if (cls->CanCrossfade()) {
        // CheckPrevDauer makes an unforced check, which would skip an unflagged predecessor. The
        // check can run back through a chain of crossfading commands and stops where a length
        // stays the same.
        if (TCustomCommand* prev = CommandAtRelativePos(-1)) prev->FNeedsCheckDauer = true;
        CheckPrevDauer();
      }
    }
  }
  return changed;
}

// Checks the predecessor only if it is flagged, and returns true only when its length changed.
bool TCustomCommand::CheckPrevDauer() {
  if (FParentCommandList == nullptr) return false;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return false;
  TCustomCommand* prev = CommandAtRelativePos(-1);
  const bool r = prev != nullptr && prev->CheckDauer(false);
  return r;
}

bool TCustomCommand::CheckNextDauer() {
  if (FParentCommandList == nullptr) return false;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return false;
  TCustomCommand* next = CommandAtRelativePos(+1);
  const bool r = next != nullptr && next->CheckDauer(false);
  return r;
}

// The duration check comes first because the end position is computed from its result.
bool TCustomCommand::RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) {
  const bool result = DoCheckDauer ? CheckDauer(ForcedUpdate) : false;
  FMaxPosition = FPossibleStartZeit + FPossibleDauer;
  if (FParentCommandList != nullptr) FParentCommandList->CommandPositionsChanged(this);
  TCommandListmanager* store = FParentCommandListManager;
  // The last command is reported even below the known maximum: if it moved back, the project may
  // have become shorter, which the comparison alone would not reveal.
  if (store != nullptr && FParentCommandList != nullptr &&
      (FCommandList_Index == FParentCommandList->CommandCount() - 1 || FMaxPosition > store->FMaxPositionInProjekt))
    store->FNeedsUpdateMaxPositionInProjekt = true;
  return result;
}

// Runs the recalculation when it is flagged or forced, and returns whether the duration changed.
// Commands with list index -1 are skipped and keep their flag. The guard stops re-entry, which is
// possible because fitting one command also updates its neighbours.
bool TCustomCommand::CheckRecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) {
  if (CheckRecalcCalulatedPositions_Rekursion || !(ForcedUpdate || FNeedsRecalcCalulatedPositions) ||
      FCommandList_Index == -1)
    return false;
  CheckRecalcCalulatedPositions_Rekursion = true;
  // Cleared before the work, so that a flag raised during the recalculation survives for the next
  // pass.
  FNeedsRecalcCalulatedPositions = false;
  bool result = false;
  try {
    result = RecalcCalulatedPositions(ForcedUpdate, DoCheckDauer);
    Refresh();
  } catch (const std::exception& e) {
    LogException("CheckRecalcCalulatedPositions", QString::fromUtf8(e.what()));
  }
  // Reached after an exception as well, since the catch block falls through to it; otherwise the
  // command would stay blocked from later recalculations.
  CheckRecalcCalulatedPositions_Rekursion = false;
  return result;
}

// Flags the command and its list but does not notify the store; NeedsRecalcCalulatedPositions does
// both.
void TCustomCommand::MarkForRecalcCalulatedPositions() {
  FNeedsCheckDauer = true;
  FNeedsRecalcCalulatedPositions = true;
  if (FParentCommandList != nullptr) FParentCommandList->FCommandListNeedsRecalcCalulatedPositions = true;
}

void TCustomCommand::NeedsRecalcCalulatedPositions() {
  MarkForRecalcCalulatedPositions();
  if (FParentCommandListManager != nullptr) FParentCommandListManager->NeedsFitting();
}

// False does not mean that nothing was recalculated; it is also the answer when the duration came
// out the same.
bool TCustomCommand::TryUpdate_Command() {
  if (Update_Command_Rekursion || FParentCommandListManager == nullptr || !UpdatesRunning()) return false;
  Update_Command_Rekursion = true;
  const bool r = CheckRecalcCalulatedPositions(false, true);
  Update_Command_Rekursion = false;
  return r;
}

// Makes the values in effect the requested ones. The earlier request is lost, so a command
// shortened by a neighbour no longer grows back when room returns.
bool TCustomCommand::FitPositionsToPossiblePositions() {
  if (FStartZeit == FPossibleStartZeit && FDauer == FPossibleDauer) return false;
  FStartZeit = FPossibleStartZeit;
  FDauer = FPossibleDauer;
  return true;
}

// ---- moves --------------------------------------------------------------------------------

bool TCustomCommand::MoveStartZeit(int64_t Delta, bool /*DoCheckTimes*/) {
  return Setze_StartZeit(AddSaturated(FStartZeit, Delta));
}

bool TCustomCommand::MoveDauer(int64_t Delta) { return Setze_Dauer(AddSaturated(FDauer, Delta)); }

// Moves the start while the end stays: start 1000 and duration 500 with Delta 200 become 1200 and
// 300.
void TCustomCommand::MoveStartZeitAndFitDauer(int64_t Delta) {
  const int64_t end = AddSaturated(FStartZeit, FDauer);
  Setze_StartZeit(AddSaturated(FPossibleStartZeit, Delta));
  // Uses the start actually reached, so that raster, clamping or a nudge is made up for in the
  // duration. A start beyond the old end gives a negative value, which SetDauer turns into 0.
  SetDauer(end - FPossibleStartZeit);
}

// Limits a delta without moving anything. Forwards, a resizable command can go as far as its own
// length, a fixed one as far as the next start. Backwards, the limit is the previous start or 0:
// from 1000 with a previous start of 700, -500 becomes -300. Refused access gives 0.
int64_t TCustomCommand::CheckMoveStartZeitAndFitDauer(int64_t Delta) {
  if (Delta == 0 || FParentCommandListManager == nullptr) return 0;
  const bool fixed = ClassType()->Dauer_IsFixed();
  if (Delta > 0 && !fixed) return std::min(Delta, FPossibleDauer);
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return 0;
  int64_t result = Delta;
  if (Delta < 0) {
    TCustomCommand* prev = CommandAtRelativePos(-1);
    if (prev != nullptr && AddSaturated(FPossibleStartZeit, Delta) < prev->FPossibleStartZeit)
      result = prev->FPossibleStartZeit - FPossibleStartZeit;
    else
      result = std::max(Delta, -FPossibleStartZeit);
  } else if (TCustomCommand* next = CommandAtRelativePos(+1)) {
    result = std::min(Delta, next->FPossibleStartZeit - FPossibleStartZeit);
  }
  return result;
}

// Shortens a delta that would take the start below 0: at 300, -500 becomes -300.
void TCustomCommand::CheckStartZeitDelta(int64_t& Delta) {
  if (AddSaturated(FPossibleStartZeit, Delta) < 0) Delta = -FPossibleStartZeit;
}

void TCustomCommand::CheckDauerDelta(int64_t& Delta) {
  if (AddSaturated(FPossibleDauer, Delta) < 0) Delta = -FPossibleDauer;
}

// Takes a snapshot of the channel neighbours and their limits for the scaler's position check.
// Without a neighbour the limits are 0 and Int64MAX, which restrict nothing.
void TCustomCommand::CalcCheckPositionData(TCommandCheckPositionData& CheckPositionData) {
  TCustomCommand* prev = CommandAtRelativePos(-1);
  TCustomCommand* next = CommandAtRelativePos(+1);
  CheckPositionData.PrevCommand = prev;
  CheckPositionData.NextCommand = next;
  CheckPositionData.PrevCommandMaxPos = prev != nullptr ? prev->MaxPosition() : 0;
  CheckPositionData.NextCommandMinPos = next != nullptr ? next->MinPosition() : Int64MAX;
}

// ---- time scaling -------------------------------------------------------------------------

namespace {

// Takes a record out of its store's chain, so the chain never holds a freed record.
void UnlinkScalerRecord(TCommandListmanager* Store, TCommandScalerData* Rec) {
  if (Store == nullptr || Rec == nullptr) return;
  // Walking the address of each link treats the head and a record in the middle alike. A record
  // that is not in the chain leaves it unchanged.
  TCommandScalerData** link = &Store->FirstCommandScalerDataObject;
  while (*link != nullptr) {
    if (*link == Rec) {
      *link = Rec->Next;
      Rec->Next = nullptr;
      return;
    }
    link = &(*link)->Next;
  }
}

}  // namespace

// The command owns its record, so replacing it frees the old one. Setting the same record again
// must do nothing, or the record still in use would be deleted.
void TCustomCommand::SetCommandScalerData(TCommandScalerData* Value) {
  TCommandScalerData* old = FCommandScalerData;
  if (old == Value) return;
  FCommandScalerData = Value;
  if (old != nullptr) {
    // Unlinking comes before the delete because the walk reads and writes the record's Next.
    UnlinkScalerRecord(FParentCommandListManager, old);
    delete old;
  }
}

void TCustomCommand::CommandScalerData_Release() {
  TCommandScalerData* old = FCommandScalerData;
  FCommandScalerData = nullptr;
  if (old != nullptr) {
    UnlinkScalerRecord(FParentCommandListManager, old);
    delete old;
  }
}

// Creates the record on first use and fills it; an existing record is refilled only with
// UpdateAnyway. The value returned by make is not used, so the new record has to attach itself to
// FCommandScalerData. If it does not, the update returns without effect.
void TCustomCommand::CommandScalerData_CheckInit(bool UpdateAnyway) {
  if (FCommandScalerData == nullptr) {
    if (TCommandScalerDataClass make = ClassType()->CommandScalerDataClass()) make(this);
    CommandScalerData_Update();
  } else if (UpdateAnyway) {
    CommandScalerData_Update();
  }
}

// Records the positions in effect as the starting point. The scaling steps calculate from these
// values rather than from the current ones, so rounding does not build up during a drag.
void TCustomCommand::CommandScalerData_Update() {
  if (FCommandScalerData == nullptr) return;
  FCommandScalerData->Init_StartPos = FPossibleStartZeit;
  FCommandScalerData->Init_EndPos = FPossibleStartZeit + FPossibleDauer;
  CalcCheckPositionData(FCommandScalerData->CheckPositionData);
}

// Applies the scaler's current action to this command. Commands that touch the source area go to
// CommandScaler_ScaleExecute; those outside follow the nearer edge in smMoveOutside and otherwise
// stay where they are.
void TCustomCommand::CommandScaler_Scale(bool /*DoRefresh*/) {
  try {
    // False keeps the positions captured by the first call of the session.
    CommandScalerData_CheckInit(false);
    TCommandListmanager* store = FParentCommandListManager;
    TCommandScalerData* rec = FCommandScalerData;
    if (rec == nullptr || store == nullptr || store->FScalerData == nullptr || !store->FScalerData->Scaler_FactorOK)
      return;
    const TScalerData& sd = *store->FScalerData;
    // Touching an edge is enough: with source 1000 to 3000, a command from 500 to 1000 counts as
    // inside.
    const bool inside = store->FScalerMode == smScaleAll ||
                        (sd.Scaler_AreaEnd_Init >= rec->Init_StartPos && rec->Init_EndPos >= sd.Scaler_AreaStart_Init);
    if (inside) {
      CommandScaler_ScaleExecute();
      return;
    }
    if (store->FScalerMode != smMoveOutside) return;
    const int64_t check = rec->Init_StartPos > sd.Scaler_AreaEnd_Init
                              ? rec->Init_StartPos + (sd.Scaler_AreaEnd - sd.Scaler_AreaEnd_Init)
                              : rec->Init_StartPos + (sd.Scaler_AreaStart - sd.Scaler_AreaStart_Init);
    // The checking actions only correct the destination area. The first call tests the start, the
    // second adds the length as offset and so tests the end.
    if (store->FScalerAction == saCheckSelected || store->FScalerAction == saCheckCommandsInProgress) {
      store->Scaler_CheckPositionForCommand(this, check, rec->Init_StartPos, false, 0, -1, -1);
      store->Scaler_CheckPositionForCommand(this, check, rec->Init_StartPos, false,
                                            rec->Init_EndPos - rec->Init_StartPos, -1, -1);
      return;
    }
    const TCommandsInProgressAction drag =
        FCommandInProgressObject != nullptr ? FCommandInProgressObject->Action : cipaMoveCommand;
    const int64_t initStart = rec->Init_StartPos;
    const int64_t initEnd = rec->Init_EndPos;
    if (drag == cipaMoveCommand) {
      Setze_StartZeit(check);
    } else if (drag == cipaMoveStartZeit) {
      Setze_StartZeit(check);
      // The end stays at its captured position: a command from 4000 to 4500 with its start moved
      // to 4300 gets duration 200.
      Setze_Dauer(initEnd - check);
    } else if (drag == cipaMoveDauer) {
      // The captured length plus the shift of the edge: for 4000 to 4500 and a check position of
      // 4300 this is 500 + 300 = 800.
      Setze_Dauer(initEnd + check - 2 * initStart);
    }
  } catch (const std::exception& e) {
    LogException("CommandScaler_Scale", QString::fromUtf8(e.what()));
  }
}

// Scales start and end separately, according to which part of the command is being dragged. The
// checking actions leave the command alone and may correct the destination area; only saScale sets
// positions. With source 1000 to 3000 mapped to 1000 to 5000, a command from 1500 to 2500 becomes
// 2000 to 4000.
void TCustomCommand::CommandScaler_ScaleExecute() {
  try {
    TCommandListmanager* store = FParentCommandListManager;
    TCommandScalerData* rec = FCommandScalerData;
    if (store == nullptr || rec == nullptr || store->FScalerData == nullptr || !store->FScalerData->Scaler_FactorOK)
      return;
    TCustomCommandClass cls = ClassType();
    const TCommandsInProgressAction drag =
        FCommandInProgressObject != nullptr ? FCommandInProgressObject->Action : cipaNull;
    const bool checking = store->FScalerAction == saCheckSelected || store->FScalerAction == saCheckCommandsInProgress;
    const bool scaling = store->FScalerAction == saScale;
    const int64_t initStart = rec->Init_StartPos;
    const int64_t initEnd = rec->Init_EndPos;
    // When only the duration is dragged, the start keeps its place.
    if (drag != cipaMoveDauer) {
      bool moved = false;
      const int64_t pos = store->Scaler_Scale(initStart, cls->CommandScalesPartial(), &moved);
      if (checking) store->Scaler_CheckPositionForCommand(this, pos, initStart, moved, 0, -1, -1);
      if (scaling) Setze_StartZeit(pos);
    }
    if (!cls->Dauer_IsFixed() && !store->FScalerScaleStartZeitOnly) {
      if (drag != cipaMoveStartZeit) {
        bool moved = false;
        const int64_t end = store->Scaler_Scale(initEnd, cls->CommandScalesPartial(), &moved);
        if (checking) store->Scaler_CheckPositionForCommand(this, end, initEnd, moved, 0, -1, -1);
        // Subtracting the start reached above, not the calculated one, keeps the end on target
        // when the raster or a neighbour shifted the start.
        if (scaling) Setze_Dauer(end - FPossibleStartZeit);
      } else if (scaling) {
        // Only the start is dragged, so the duration is chosen to keep the captured end.
        Setze_Dauer(initEnd - FPossibleStartZeit);
      }
    }
  } catch (const std::exception& e) {
    LogException("CommandScaler_ScaleExecute", QString::fromUtf8(e.what()));
  }
}
