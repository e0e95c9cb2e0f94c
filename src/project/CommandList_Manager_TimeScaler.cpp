// TCommandListmanager: the time scaler. A source area maps linearly onto a destination area
// whose one edge the user drags; positions are in 100 ns units.

#include "project/CommandList_Manager_Containers.h"
#include "core/Global_StartupManager_State.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Converts a scaled position to an integer, for example 2.5 to 2 and 3.5 to 4. Casting a double
// outside the 64-bit range is undefined in C++, so such values are replaced first. Half of the
// integer limits is used, which leaves callers headroom for adding an offset.
int64_t RoundHalfEven(double v) {
  // The default rounding mode rounds halves to even.
  const double r = std::nearbyint(v);
  // The negated comparison is also true for NaN, which therefore ends here and never reaches the
  // cast.
  if (!(r > -9.2e18)) return std::numeric_limits<int64_t>::min() / 2;
  if (!(r < 9.2e18)) return std::numeric_limits<int64_t>::max() / 2;
  return static_cast<int64_t>(r);
}

}  // namespace

// Starts a scaling session: drops the records of the previous one, then stores the mode and the
// display switch that Scaler_SetScaling consults before it repaints. The areas in FScalerData are
// not set here; that is the work of Scaler_SetData.
void TCommandListmanager::Scaler_Init(TScalerMode NewScaler_Mode, bool DontShowScaleAreas) {
  try {
    Scaler_Reset();
    FScalerMode = NewScaler_Mode;
    FScaler_DontShowScaleAreas = DontShowScaleAreas;
    FScaler_SingleMode = MainWindowHook().Action_Modes_SingleMode_Active();
    FitPositionsToPossiblePositions_All();
    if (!DontShowScaleAreas && !ProgramNotRunning.load())
      TimelineHook().InvalidateArea_TracksOfClassAndAddress(this, FScalerData->Scaler_AreaStart,
                                                            FScalerData->Scaler_AreaEnd, nullptr, -1);
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListManager.Scaler_Init exception: ") + QString::fromUtf8(e.what()));
  }
  // Has to follow Scaler_Reset, which clears the flag. Standing outside the try block, it is set
  // even when a step above threw.
  FScalerActive = true;
}

// Removes every record in the chain that names this command as owner, not just the one the command
// points to at present. Afterwards neither the chain nor the command refers to a deleted record.
void TCommandListmanager::DetachCommandScalerRecords(TCustomCommand* ACommand) {
  TCommandScalerData* prev = nullptr;
  TCommandScalerData* r = FirstCommandScalerDataObject;
  while (r) {
    // Read before the record can be deleted below; prev moves on only past records that stay in
    // the chain.
    TCommandScalerData* next = r->Next;
    if (r->Owner == ACommand) {
      (prev ? prev->Next : FirstCommandScalerDataObject) = next;
      if (ACommand->FCommandScalerData == r) ACommand->FCommandScalerData = nullptr;
      r->Owner = nullptr;
      delete r;
    } else {
      prev = r;
    }
    r = next;
  }
}

// Ends a session by freeing the whole record chain. Areas and factor in FScalerData keep their
// last values. Calling it with an empty chain and an inactive scaler changes nothing and repaints
// nothing.
void TCommandListmanager::Scaler_Reset() {
  const bool wasActive = FScalerActive;
  try {
    while (TCommandScalerData* r = FirstCommandScalerDataObject) {
      // The head moves on before the record is deleted, so the chain stays walkable at each step.
      FirstCommandScalerDataObject = r->Next;
      // The command may already point to another record, and that pointer must survive.
      if (r->Owner && r->Owner->FCommandScalerData == r) r->Owner->FCommandScalerData = nullptr;
      r->Owner = nullptr;
      delete r;
    }
    if (wasActive && !ProgramNotRunning.load()) TimelineHook().Invalidate_Tracks(this);
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListManager.Scaler_Reset exception: ") + QString::fromUtf8(e.what()));
  }
  FScalerActive = false;
}

// Defines the source area and the first destination area, and activates the scaler even without
// Scaler_Init. A negative AreaStart or AreaEnd means that the destination edge equals the source
// edge: source 1000 to 3000 with AreaStart -1 and AreaEnd 5000 gives destination 1000 to 5000 and
// factor 2.
void TCommandListmanager::Scaler_SetData(int64_t AreaStart_Init, int64_t AreaEnd_Init, bool MoveAreaStart,
                                         int64_t AreaStart, int64_t AreaEnd, TScalerData* /*UsedScalerData*/) {
  FScalerActive = true;
  TScalerData& d = *FScalerData;
  d.Scaler_AreaStart_Init = AreaStart_Init;
  d.Scaler_AreaEnd_Init = AreaEnd_Init;
  d.Scaler_MoveAreaStart = MoveAreaStart;
  // The source area is at least one unit long, as its length is the divisor of the factor. The
  // dragged edge gives way and the anchor stays: 500 to 500 becomes 500 to 501 when the end is
  // dragged, 499 to 500 when the start is.
  if (d.Scaler_AreaEnd_Init < d.Scaler_AreaStart_Init + 1) {
    if (MoveAreaStart)
      d.Scaler_AreaStart_Init = d.Scaler_AreaEnd_Init - 1;
    else
      d.Scaler_AreaEnd_Init = d.Scaler_AreaStart_Init + 1;
  }
  // Needed before Scaler_SetScaling, which divides by this length.
  d.Scaler_LengthArea_Init = d.Scaler_AreaEnd_Init - d.Scaler_AreaStart_Init;
  const int64_t destStart = AreaStart < 0 ? d.Scaler_AreaStart_Init : AreaStart;
  const int64_t destEnd = AreaEnd < 0 ? d.Scaler_AreaEnd_Init : AreaEnd;
  Scaler_SetScaling(destStart, destEnd, true);
}

// The delta counts from the present destination edge, not from the source edge, so successive
// calls add up.
void TCommandListmanager::Scaler_SetDeltaX(int64_t DeltaX) {
  const TScalerData& d = *FScalerData;
  if (d.Scaler_MoveAreaStart)
    Scaler_SetScaling(d.Scaler_AreaStart + DeltaX, d.Scaler_AreaEnd, true);
  else
    Scaler_SetScaling(d.Scaler_AreaStart, d.Scaler_AreaEnd + DeltaX, true);
}

// Stores the destination area and derives the factor from it. The other scaler methods change the
// destination through here, which keeps edges, length and factor consistent.
bool TCommandListmanager::Scaler_SetScaling(int64_t DestStart, int64_t DestEnd, bool InvalidateTracks) {
  TScalerData& d = *FScalerData;
  // When the edges meet or cross, the edge still at its source position is kept and the other is
  // placed one unit away from it.
  if (DestEnd <= DestStart + 1) {
    if (DestStart == d.Scaler_AreaStart_Init)
      DestEnd = DestStart + 1;
    else if (DestEnd == d.Scaler_AreaEnd_Init)
      DestStart = DestEnd - 1;
  }
  // Covers the old and the new destination area together, so it must run before the old edges are
  // overwritten below.
  if (InvalidateTracks && !FScaler_DontShowScaleAreas)
    TimelineHook().InvalidateArea_TracksOfClassAndAddress(this, std::min(DestStart, d.Scaler_AreaStart),
                                                          std::max(d.Scaler_AreaEnd, DestEnd), nullptr, -1);
  d.Scaler_AreaStart = DestStart;
  d.Scaler_AreaEnd = DestEnd;
  d.Scaler_LengthArea = DestEnd - DestStart;
  const int64_t init = d.Scaler_LengthArea_Init > 0 ? d.Scaler_LengthArea_Init : 1;
  d.Scaler_Factor = static_cast<double>(d.Scaler_LengthArea) / static_cast<double>(init);
  return Scaler_CheckScaleFactor();
}

// Keeps the factor within 0.001 to 1000 and turns zero or a non-finite value into 1. Only the
// factor is limited; the area edges stay as given. It also sets Scaler_FactorOK again after
// Scaler_CheckPositionForCommand has cleared it on an exception.
bool TCommandListmanager::Scaler_CheckScaleFactor() {
  TScalerData& d = *FScalerData;
  double f = d.Scaler_Factor;
  if (!std::isfinite(f) || f == 0.0) f = 1.0;
  if (f > 1000.0) f = 1000.0;
  if (f < 0.001) f = 0.001;
  d.Scaler_Factor = f;
  d.Scaler_FactorOK = true;
  return true;
}

bool TCommandListmanager::Scaler_MoveAreaStart() const { return FScalerData && FScalerData->Scaler_MoveAreaStart; }

// Maps a source position to the destination, measured from the edge that is not dragged. With
// source 1000 to 3000, destination 1000 to 5000 and the end dragged, 1500 becomes 500 * 2 + 1000 =
// 2000.
int64_t TCommandListmanager::Scaler_Scale(int64_t aPos, bool DoPartialScale, bool* MovedMosition) const {
  if (MovedMosition) *MovedMosition = false;
  const TScalerData& d = *FScalerData;
  // Positions exactly on an edge still scale. Outside, smIgnoreOutside leaves them alone, while
  // the remaining mode shifts them with the nearer edge: in the example above 3500 becomes 5500.
  if (DoPartialScale && FScalerMode != smScaleAll &&
      (aPos < d.Scaler_AreaStart_Init || aPos > d.Scaler_AreaEnd_Init)) {
    if (MovedMosition) *MovedMosition = true;
    if (FScalerMode == smIgnoreOutside) return aPos;
    return aPos < d.Scaler_AreaStart_Init ? aPos + (d.Scaler_AreaStart - d.Scaler_AreaStart_Init)
                                          : aPos + (d.Scaler_AreaEnd - d.Scaler_AreaEnd_Init);
  }
  if (d.Scaler_MoveAreaStart)
    return RoundHalfEven(static_cast<double>(aPos - d.Scaler_AreaEnd_Init) * d.Scaler_Factor +
                         static_cast<double>(d.Scaler_AreaEnd));
  return RoundHalfEven(static_cast<double>(aPos - d.Scaler_AreaStart_Init) * d.Scaler_Factor +
                       static_cast<double>(d.Scaler_AreaStart));
}

// Corrects the destination area when the planned position of a command would break a limit; the
// command itself is not moved. OffsetPosition lets a caller test the command's end while the
// correction is worked out from its start. The result is true after a correction too, and false
// only after an exception.
bool TCommandListmanager::Scaler_CheckPositionForCommand(TCustomCommand* CheckCommand, int64_t CheckPosition,
                                                         int64_t InitPosition, bool TrueAdjustScale_FalseAdjustMove,
                                                         int64_t OffsetPosition, int64_t MinPosPossible,
                                                         int64_t MaxPosPossible) {
  bool result = true;
  TCommandScalerData* record = CheckCommand ? CheckCommand->FCommandScalerData : nullptr;
  if (!record || FScalerAction == saScale) return true;
  TScalerData& d = *FScalerData;
  try {
    const int64_t position = CheckPosition + OffsetPosition;
    const TCommandCheckPositionData& cpd = record->CheckPositionData;
    // A neighbour that takes part in the same action moves along and is no obstacle; only one that
    // stays behind sets a limit.
    const auto staysPut = [&](TCustomCommand* n) {
      if (!n) return false;
      return FScalerAction == saCheckSelected ? !n->FSelected : !IsCommandInProgress(n);
    };
    // No position may fall below 0, whatever limits the caller passed: a clamp at the setter
    // would pile commands up at 0 and lose their order.
    const int64_t minPos = MinPosPossible == -1 ? 0 : std::max<int64_t>(0, MinPosPossible);
    bool adjust = false;
    int64_t limit = 0;
    // The first broken limit wins, in the order previous command, lower bound, next command, upper
    // bound. One call therefore corrects towards one limit.
    if (staysPut(cpd.PrevCommand) && position < cpd.PrevCommandMaxPos) {
      adjust = true;
      limit = cpd.PrevCommandMaxPos;
    } else if (position < minPos) {
      adjust = true;
      limit = minPos;
    } else if (staysPut(cpd.NextCommand) && cpd.NextCommandMinPos < position) {
      adjust = true;
      limit = cpd.NextCommandMinPos;
    } else if (MaxPosPossible != -1 && MaxPosPossible < position) {
      adjust = true;
      limit = MaxPosPossible;
    }
    if (adjust) {
      const bool startMoved = d.Scaler_AreaStart != d.Scaler_AreaStart_Init;
      const bool endMoved = d.Scaler_AreaEnd != d.Scaler_AreaEnd_Init;
      if (TrueAdjustScale_FalseAdjustMove) {
        const double denom = static_cast<double>(InitPosition - CheckPosition);
        if (denom != 0.0) {
          // The share of the drag to take back: 0 keeps the edge, 1 returns it to its source
          // position. With source 1000 to 3000 dragged to 5000, 2000 lands on 3000; a limit of
          // 2500 gives 0.5 and a new end of 4000, which maps 2000 to 2500.
          const double ratio = static_cast<double>(limit - CheckPosition) / denom;
          if (!startMoved)
            Scaler_SetScaling(d.Scaler_AreaStart,
                              RoundHalfEven(static_cast<double>(d.Scaler_AreaEnd) +
                                            static_cast<double>(d.Scaler_AreaEnd_Init - d.Scaler_AreaEnd) * ratio),
                              true);
          else if (!endMoved)
            Scaler_SetScaling(RoundHalfEven(static_cast<double>(d.Scaler_AreaStart) +
                                            static_cast<double>(d.Scaler_AreaStart_Init - d.Scaler_AreaStart) * ratio),
                              d.Scaler_AreaEnd, true);
        }
      } else {
        const int64_t shift = limit - CheckPosition - OffsetPosition;
        // Only the dragged edge takes the shift, and only if the position lies on its side of the
        // fixed edge; positions beyond the fixed edge do not follow the drag.
        if (startMoved && !endMoved) {
          if (CheckPosition < d.Scaler_AreaEnd) Scaler_SetScaling(d.Scaler_AreaStart + shift, d.Scaler_AreaEnd, false);
        } else if (!startMoved) {
          if (d.Scaler_AreaStart < CheckPosition) Scaler_SetScaling(d.Scaler_AreaStart, d.Scaler_AreaEnd + shift, false);
        } else {
          // With both edges moved, the area shifts as a whole and keeps its length: its start goes
          // to a lower limit, its end to an upper one, each less the offset.
          const int64_t by = position < limit ? (limit - OffsetPosition) - d.Scaler_AreaStart
                                              : (limit - OffsetPosition) - d.Scaler_AreaEnd;
          Scaler_SetScaling(d.Scaler_AreaStart + by, d.Scaler_AreaEnd + by, false);
        }
      }
    }
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListManager.Scaler_CheckPositionForCommand exception: ") +
                          QString::fromUtf8(e.what()));
    result = false;
  }
  // With the flag cleared, the commands' scaling methods return without effect until the next
  // Scaler_SetScaling sets it again.
  if (!result) d.Scaler_FactorOK = false;
  return result;
}
