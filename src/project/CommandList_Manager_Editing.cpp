// TCustomCommand: editing on the track (hit tests, mouse modes and drag steps, hint texts, the
// drag action image, snap targets and the parameter tree). Main thread only.

#include "core/Datei_SectionItem.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <exception>
#include <vector>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// One cursor for each zone that CalcCommandMehrSpurModus tells apart: the body, the start edge and
// the end edge.
constexpr int32_t CR_MoveX = 120;
constexpr int32_t CR_MoveStartPosition = 123;
constexpr int32_t CR_MoveDuration = 124;
// A parameter tree deeper than this is taken as a broken class, not built further.
constexpr int32_t MaxTreeLevels = 64;

QString TimeText(int64_t Position) { return TransportHook().PositionToTimeStr(Position, false); }

bool LeftButton(const TSpurControlMouseState& ms) { return (ms.MausKeys & 1) != 0; }
bool RightButton(const TSpurControlMouseState& ms) { return (ms.MausKeys & 2) != 0; }

// The selected commands derived from a class, collected before any of them changes.
std::vector<TCustomCommand*> SelectedOfClass(TCommandListmanager* Store, TCustomCommandClass Class) {
  std::vector<TCustomCommand*> result;
  TSelCommandSearchStruct s;
  // The struct s carries the search from the first call to the following ones, so a search needs
  // its own s from start to finish.
  for (TCustomCommand* c = Store->FindFirstSelectedCommand(Class, s); c; c = Store->FindNextSelectedCommand(s))
    result.push_back(c);
  return result;
}

}  // namespace

// Works out the horizontal pixel span in which a hit counts for this command and returns it in
// MinPos and MaxPos. Both stay untouched when the track, the store or the access is not available.
// The selected command gets a wider span than the others: drawn from 100 to 200, it answers from
// 91 (100 - 1 - 8) to 207 (200 + 1 + 6).
bool TCustomCommand::IsXInCommand(TCustomSpurControl* SpurControl, int32_t X, int32_t& MinPos, int32_t& MaxPos) {
  TCommandListmanager* store = FParentCommandListManager;
  if (!store || !SpurControlHook().IsSpurControl(SpurControl)) return false;
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return false;
  ISpurControlHook& track = SpurControlHook();
  MinPos = track.PositionToPixel(SpurControl, GetMinPosition(), false) - 1;
  MaxPos = track.PositionToPixel(SpurControl, GetMaxPosition(), false) + 1;
  TCustomCommand* selected = store->SelectedCommand();
  if (selected == this) {
    MaxPos += 6;
    MinPos -= 8;
  } else {
    // Neighbours that can crossfade may overlap, so the limit is then the neighbour's far edge
    // instead of its near one. With a previous command at pixels 50 to 120 and this one starting
    // at 100, MinPos rises from 99 to 120 without crossfade, but stays 99 with it.
    const bool crossfade = FClassType && FClassType->CanCrossfade();
    TCustomCommand* prev = CommandAtRelativePos(-1);
    TCustomCommand* next = CommandAtRelativePos(1);
    // A selected neighbour does not cut the span, so near their common border both commands may
    // accept the same X.
    if (prev && prev != selected) {
      const int32_t p = track.PositionToPixel(SpurControl, crossfade ? prev->GetMinPosition() : prev->GetMaxPosition(), false);
      if (p > MinPos) MinPos = p;
    }
    if (next && next != selected) {
      const int32_t p = track.PositionToPixel(SpurControl, crossfade ? next->GetMaxPosition() : next->GetMinPosition(), false);
      if (p < MaxPos) MaxPos = p;
    }
  }
  // Cutting at the neighbours can push the two ends past each other. The span then shrinks to one
  // pixel instead of becoming empty: 120 and 110 give 120 to 120, so the command can still be hit
  // there.
  if (MinPos > 0 && MaxPos < MinPos)
    MaxPos = MinPos;
  else if (MaxPos > 0 && MinPos > MaxPos)
    MinPos = MaxPos;
  return X >= MinPos && X <= MaxPos;
}

// Tests the track's class and the X position; the Y of APos plays no part. ExtendsRect is optional
// and is filled only on a hit, so a caller must not read it after false.
bool TCustomCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                                    bool /*CheckWithTolerance*/) {
  if (!FClassType || !SpurControlHook().IsOfClass(SpurControl, FClassType->SpurControlClass())) return false;
  int32_t minPos = 0;
  int32_t maxPos = 0;
  if (!IsXInCommand(SpurControl, APos.x(), minPos, maxPos)) return false;
  if (ExtendsRect) {
    ISpurControlHook& track = SpurControlHook();
    // The rectangle takes the command's own start and end, without the tolerance and the neighbour
    // cuts of IsXInCommand. CalcCommandMehrSpurModus measures its edge zones from these values.
    ExtendsRect->Left = track.PositionToPixel(SpurControl, FPossibleStartZeit, false);
    ExtendsRect->Right = track.PositionToPixel(SpurControl, GetMaxPosition(), false);
    ExtendsRect->Top = 0;
    ExtendsRect->Bottom = track.ClientHeight(SpurControl);
  }
  return true;
}

// Finds the edit that the mouse position offers. Without a button it only sets the cursor and
// makes this the actual command; with a button down it also puts the track into the drag mode that
// CommandMehrSpurModusVerarbeitung then carries out. The result names the zone, not always the
// track's mode: a right press on the end edge returns msmMoveDauer while the track enters
// msmScaleCommand.
TMehrSpurmodus TCustomCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  TMehrSpurmodus result = msmIdle;
  try {
    TCommandListmanager* store = FParentCommandListManager;
    IStoreTimelineHook& timeline = StoreTimelineHook();
    TSpurControlMouseState* ms = timeline.MouseState(SpurControl);
    // A track that is already in a mode answers idle here, so a running drag is not started again
    // or replaced by another one.
    if (!store || !ms || !SpurControlHook().IsSpurControl(SpurControl) ||
        timeline.GetMehrSpurModus(SpurControl) != msmIdle)
      return msmIdle;
    TRect r;
    if (!IsPosInCommand(SpurControl, ms->MausPos, &r, false)) return msmIdle;
    const int32_t mid = r.Left + (r.Right - r.Left) / 2;
    const int32_t x = ms->MausPos.x();
    const bool edges = Mode == ScanAllModi || Mode == ScanExtendedmodi;
    // Edges can be grabbed only on a selected command whose class allows its duration to change.
    // Otherwise, the edge pixels fall through to the move zone below.
    if (FSelected && FClassType && !FClassType->Dauer_IsFixed() && edges) {
      const int64_t end = GetMaxPosition();
      // The distance from the middle keeps a part of narrow commands free for moving. With Left
      // 100 and Right 108 the middle is 104: x from 107 takes the end edge, x up to 101 the start
      // edge, and 102 to 106 moves the command.
      if (x > mid + 2 && std::abs(x - r.Right) <= 6) {
        timeline.SetDefaultCursor(SpurControl, CR_MoveDuration);
        result = msmMoveDauer;
        store->SetActualCommand(this);
        if (LeftButton(*ms)) {
          timeline.SetMehrSpurModus(SpurControl, msmMoveDauer);
          timeline.SetMausPosXToBasePos(SpurControl, end, true);
        } else if (RightButton(*ms)) {
          // A right press scales instead of changing one duration. The area ends at this command's
          // end, the edge under the mouse, and begins at the start position the store gives for
          // the selection.
          timeline.SetMehrSpurModus(SpurControl, msmScaleCommand);
          timeline.SetMausPosXToBasePos(SpurControl, end, true);
          store->Scaler_Init(smMoveOutside, false);
          store->Scaler_SetData(store->SelectedCommands_MinStartZeit(FPossibleStartZeit), end, false, -1, -1, nullptr);
        }
        return result;
      }
      // Unlike the end edge, this has no limit to the left: whatever IsPosInCommand accepted
      // before the start counts as the start edge too.
      if (x < mid - 2 && x <= r.Left + 6) {
        timeline.SetDefaultCursor(SpurControl, CR_MoveStartPosition);
        result = msmMoveStartZeit;
        store->SetActualCommand(this);
        if (LeftButton(*ms)) {
          timeline.SetMehrSpurModus(SpurControl, msmMoveStartZeit);
          timeline.SetMausPosXToBasePos(SpurControl, FPossibleStartZeit, true);
        } else if (RightButton(*ms)) {
          // Mirror of the end edge: the area begins at this command's start, which the mouse
          // drags, and its other end comes from the store's maximum for the selection.
          timeline.SetMehrSpurModus(SpurControl, msmScaleCommand);
          timeline.SetMausPosXToBasePos(SpurControl, FPossibleStartZeit, true);
          store->Scaler_Init(smMoveOutside, false);
          store->Scaler_SetData(FPossibleStartZeit, store->SelectedCommands_MaxPosition(end), true, -1, -1, nullptr);
        }
        return result;
      }
    }
    if (Mode == ScanAllModi || Mode == ScanBaseModi) {
      timeline.SetDefaultCursor(SpurControl, CR_MoveX);
      result = msmMoveCommand;
      store->SetActualCommand(this);
      if (LeftButton(*ms)) {
        SetSelected(true);
        // Remembers where inside the command it was grabbed. A command at 5000000 grabbed at
        // 7000000 gives an offset of 2000000; once it has moved to 6000000, the drag step sets the
        // mouse base to 8000000, so the grab point stays under the mouse.
        ms->MausToCommandXOffset = SpurControlHook().PixelToPosition(SpurControl, x, false) - FPossibleStartZeit;
        timeline.SetMehrSpurModus(SpurControl, msmMoveCommand);
      } else if (RightButton(*ms)) {
        SetSelected(true);
      }
    }
  } catch (const std::exception& e) {
    LogException("CalcCommandMehrSpurModus", QString::fromUtf8(e.what()));
  }
  return result;
}

// Carries out one step of the drag that CalcCommandMehrSpurModus began. Each mode turns the mouse
// movement into a delta, offers it to ProcessCommandsInProgress, and applies it itself only when
// that returns false. The result is true for every step with a moved mouse, even when no command
// changed.
bool TCustomCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  IStoreTimelineHook& timeline = StoreTimelineHook();
  TSpurControlMouseState* ms = timeline.MouseState(SpurControl);
  TCommandListmanager* store = FParentCommandListManager;
  if (!ms || !store || !SpurControlHook().IsSpurControl(SpurControl) || !ms->MausMoved) return false;
  bool changed = false;
  try {
    // The values before the step are kept because an edit may move less than asked. Comparing with
    // them afterwards shows whether the command really changed and the mouse base has to follow.
    ms->oldStartZeit = FPossibleStartZeit;
    ms->oldDauer = FPossibleDauer;
    const bool singleMode = MainWindowHook().Action_Modes_SingleMode_Active();
    const bool fineMode = MainWindowHook().Action_Modes_SwapXFineMode();
    const TMehrSpurmodus mode = timeline.GetMehrSpurModus(SpurControl);
    int64_t dx = 0;
    int32_t dy = 0;
    switch (mode) {
      case msmMoveCommand: {
        const int32_t oldAddress = FAddress;
        // With no suitable track under the mouse the hook's default returns the current address,
        // which makes dy 0 and leaves the command on its track.
        dy = TimelineHook().AddressOfTrackAtMausPos(FClassType ? FClassType->SpurControlClass() : nullptr, FAddress) -
             FAddress;
        // The delta is computed for the leading edge: the start when the mouse goes left or stands
        // still in X, the end when it goes right.
        if (ms->MausPos.x() <= ms->MausPosOld.x())
          timeline.CalcDeltaX(SpurControl, this, FPossibleStartZeit, dx, FPossibleStartZeit, true, true);
        else
          timeline.CalcDeltaX(SpurControl, this, GetMaxPosition(), dx, FPossibleStartZeit, true, true);
        if (dx != 0 || dy != 0) {
          if (!store->ProcessCommandsInProgress(this, mode, dx, dy)) {
            if (singleMode) {
              if (dy != 0) {
                // The order matters: connections are updated while the command still has its old
                // address, and checked with dy once the new one is set.
                UpdateConnections();
                Setze_Address(FAddress + dy);
                CheckConnections(dy);
              }
              if (dx != 0) MoveStartZeit(dx, true);
            } else {
              store->Selected_MoveStartZeit(dx);
              store->Selected_MoveAddress(dy, SpurControl, true);
            }
          }
        }
        ms->DeltaX = dx;
        ms->DeltaY = dy;
        if (FAddress != oldAddress) changed = true;
        if (FPossibleStartZeit != ms->oldStartZeit) {
          timeline.SetMausPosXToBasePos(SpurControl, FPossibleStartZeit + ms->MausToCommandXOffset, fineMode);
          changed = true;
        }
        break;
      }
      case msmScaleCommand: {
        TScalerData* d = store->Scaler_Data();
        // Only one border of the area follows the mouse, so the delta is taken from that border.
        const int64_t anchor = store->Scaler_MoveAreaStart() ? d->Scaler_AreaStart : d->Scaler_AreaEnd;
        timeline.CalcDeltaX(SpurControl, this, anchor, dx, anchor, true, true);
        if (dx != 0) {
          store->Scaler_SetDeltaX(dx);
          dy = 0;
          if (!store->ProcessCommandsInProgress(this, mode, dx, dy)) {
            if (store->Scaler_SingleMode()) {
              // Single mode runs the same check pass and scale pass as the group below, but for
              // this command alone.
              CommandScalerData_CheckInit(false);
              store->SetScaler_Action(saCheckSelected);
              CommandScaler_Scale(true);
              store->SetScaler_Action(saScale);
              CommandScaler_Scale(true);
            } else if (TStoreAccess access(store, true); access.Held()) {
              std::vector<TCustomCommand*> selected = SelectedOfClass(store, nullptr);
              // Above the threshold, update mode is switched off for all passes together and must
              // be switched on again after the last one.
              const bool bulk = static_cast<int32_t>(selected.size()) > CommandBulkThreshold;
              if (bulk) store->SetUpdateCommands_Mode(false);
              for (TCustomCommand* c : selected) c->CommandScalerData_CheckInit(false);
              // Check first: the destination area gives way to unselected neighbours and to
              // position 0, so scaling keeps the commands' order and never piles them at 0.
              store->SetScaler_Action(saCheckSelected);
              // The check has to finish for the whole selection before the first command is
              // scaled. In one merged loop, early commands would be scaled to an area that a later
              // check still narrows.
              for (TCustomCommand* c : selected) c->CommandScaler_Scale(true);
              store->SetScaler_Action(saScale);
              for (TCustomCommand* c : selected) c->CommandScaler_Scale(true);
              if (bulk) store->SetUpdateCommands_Mode(true);
            }
          }
          changed = true;
        }
        // Stands outside the dx test, so the tracks of a shown timeline are updated on each
        // scaling step, even one without movement.
        if (store->HasMehrSpurControl()) TimelineHook().UpdateTracks(store);
        // The border is read again from the scaler, so the mouse base follows where the checks let
        // it go, not where the mouse asked.
        if (fineMode)
          timeline.SetMausPosXToBasePos(SpurControl, store->Scaler_MoveAreaStart() ? d->Scaler_AreaStart : d->Scaler_AreaEnd,
                                        true);
        break;
      }
      case msmMoveDauer: {
        const int64_t base = FPossibleStartZeit + FDauer;
        if (timeline.CalcDeltaX(SpurControl, this, base, dx, base, true, true) || dx != 0) {
          CheckDauerDelta(dx);
          dy = 0;
          if (!store->ProcessCommandsInProgress(this, mode, dx, dy)) {
            if (singleMode) {
              MoveDauer(dx);
            } else if (TStoreAccess access(store, true); access.Held()) {
              // The class decides which selected commands take part in an edge drag; each of them
              // receives the same dx. The start edge below selects its commands the same way.
              TCustomCommandClass cls = FClassType ? FClassType->MoveDauerAndStartZeitCommandClass() : nullptr;
              for (TCustomCommand* c : SelectedOfClass(store, cls)) c->MoveDauer(dx);
            }
          }
          if (FPossibleDauer != ms->oldDauer) {
            timeline.SetMausPosXToBasePos(SpurControl, GetMaxPosition(), fineMode);
            changed = true;
          }
        }
        break;
      }
      case msmMoveStartZeit: {
        if (timeline.CalcDeltaX(SpurControl, this, FPossibleStartZeit, dx, FPossibleStartZeit, true, true) || dx != 0) {
          CheckStartZeitDelta(dx);
          dy = 0;
          if (!store->ProcessCommandsInProgress(this, mode, dx, dy)) {
            if (singleMode) {
              dx = CheckMoveStartZeitAndFitDauer(dx);
              MoveStartZeitAndFitDauer(dx);
            } else {
              TCustomCommandClass cls = FClassType ? FClassType->MoveDauerAndStartZeitCommandClass() : nullptr;
              std::vector<TCustomCommand*> selected = SelectedOfClass(store, cls);
              // Each command's answer is the input for the next, so all of them end up with one
              // common delta. If dx is -500 and the second command allows only -200, the whole
              // selection moves by -200. Applying within this loop would give the earlier commands
              // a different delta.
              for (TCustomCommand* c : selected) dx = c->CheckMoveStartZeitAndFitDauer(dx);
              if (TStoreAccess access(store, true); access.Held()) {
                for (TCustomCommand* c : selected) c->MoveStartZeitAndFitDauer(dx);
              }
            }
          }
          if (FPossibleStartZeit != ms->oldStartZeit) {
            timeline.SetMausPosXToBasePos(SpurControl, FPossibleStartZeit, fineMode);
            changed = true;
          }
        }
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    LogException("CommandMehrSpurModusVerarbeitung", QString::fromUtf8(e.what()));
  }
  // Runs once per step after all edits, and only when a mode reported a change.
  if (changed) store->OwnerServices().CheckProjectLength(false);
  return true;
}

// Builds the hint text for a mode. Level picks the blocks, and both are written when it matches
// both; idle gives an empty text. After an exception the part built so far is returned.
QString TCustomCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  QString s;
  if (AMode == msmIdle) return s;
  try {
    if (GmdlIn(Level, gmdlFirst)) {
      s += QStringLiteral("[%1]").arg(CommandDescription(true)) + kCRLF;
      switch (AMode) {
        case msmMoveStartZeit:
          s += QStringLiteral("Change duration (Right: Scale right aligned)") + kCRLF;
          s += QStringLiteral(" Start-Position: %1").arg(TimeText(FPossibleStartZeit)) + kCRLF;
          s += QStringLiteral("  (Duration: %1)").arg(TimeText(FPossibleDauer)) + kCRLF;
          break;
        case msmMoveDauer:
          s += QStringLiteral("Change duration (Right: Scale left aligned)") + kCRLF;
          s += QStringLiteral(" Duration: %1 ").arg(TimeText(FPossibleDauer)) + kCRLF;
          s += QStringLiteral("  (Endpos: %1)").arg(TimeText(GetMaxPosition())) + kCRLF;
          break;
        case msmMoveCommand:
        case msmScaleCommand:
        // The fade area modes share this block with move and scale: the inner switch supplies the
        // title line, and the scaler figures and positions follow for all of them.
        case msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start:
        case msmLumaVISOObjectLoadObject_Scale_FadeInArea_End:
        case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start:
        case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End: {
          switch (AMode) {
            case msmMoveCommand: s += QStringLiteral("Move"); break;
            case msmScaleCommand: s += QStringLiteral("Scaling / stretching"); break;
            case msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start:
              s += QStringLiteral("Scale fade-in area left aligned");
              break;
            case msmLumaVISOObjectLoadObject_Scale_FadeInArea_End:
              s += QStringLiteral("Scale fade-in area right aligned") + kCRLF + QStringLiteral("(RMB = Adjust fade-in area)");
              break;
            case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start:
              s += QStringLiteral("Scale fade-out area left aligned") + kCRLF + QStringLiteral("(RMB = Adjust fade-out area)");
              break;
            default: s += QStringLiteral("Scale fade-out area right"); break;
          }
          s += kCRLF;
          TCommandListmanager* store = FParentCommandListManager;
          // Hovering over a command without an active scaler shows only the title and positions.
          // Destination is the area as dragged so far, source the area kept in the _Init fields.
          if (store && store->Scaler_Active()) {
            const TScalerData* d = store->Scaler_Data();
            s += QString::asprintf(" - Factor: %3.5f", d->Scaler_Factor) + kCRLF;
            s += QStringLiteral(" - Destination:") + kCRLF +
                 QStringLiteral("    From: %1  to  %2").arg(TimeText(d->Scaler_AreaStart), TimeText(d->Scaler_AreaEnd)) +
                 kCRLF + QStringLiteral("    Length: %1").arg(TimeText(d->Scaler_LengthArea)) + kCRLF;
            s += QStringLiteral(" - Source:") + kCRLF +
                 QStringLiteral("    From: %1  to  %2").arg(TimeText(d->Scaler_AreaStart_Init), TimeText(d->Scaler_AreaEnd_Init)) +
                 kCRLF + QStringLiteral("    Length: %1").arg(TimeText(d->Scaler_LengthArea_Init)) + kCRLF;
          }
          s += QStringLiteral(" Position: %1").arg(TimeText(FPossibleStartZeit)) + kCRLF;
          // Minimum and end are left out when they equal the start, so the hint does not repeat
          // the same time.
          if (GetMinPosition() != FPossibleStartZeit)
            s += QStringLiteral("  (Minpos: %1)").arg(TimeText(GetMinPosition())) + kCRLF;
          if (GetMaxPosition() != FPossibleStartZeit)
            s += QStringLiteral("  (Endpos: %1)").arg(TimeText(GetMaxPosition())) + kCRLF;
          break;
        }
        default:
          break;
      }
      const QString comment = GetComment();
      if (!comment.isEmpty()) s += kCRLF + QStringLiteral("Comment: ") + comment + kCRLF;
    }
    if (GmdlIn(Level, gmdlMiddle)) {
      s += kCRLF + QStringLiteral(" Position: %1  ").arg(TimeText(FPossibleStartZeit));
      s += kCRLF + QStringLiteral(" Duration: %1  ").arg(TimeText(FPossibleDauer));
    }
  } catch (const std::exception& e) {
    LogException("GetModeDescription", QString::fromUtf8(e.what()));
  }
  return s;
}

// Draws the image of the pending drag action over the finished command, stretched to PaintRect.
// Without a command in progress, or without an image for its action, nothing is drawn.
void TCustomCommand::PaintAfterPaint(TCustomSpurControl* /*SpurControl*/, const TRect& PaintRect, QPainter* SpurGraph) {
  try {
    if (!FCommandInProgressObject || !FClassType || !SpurGraph) return;
    if (!FClassType->InheritsFrom(FClassType->PaintAfterPaintCommandClass())) return;
    const QImage* image = StoreTimelineHook().DragActionImage(FCommandInProgressObject->Action);
    if (!image || image->isNull()) return;
    SpurGraph->drawImage(QRect(PaintRect.Left, PaintRect.Top, PaintRect.Right - PaintRect.Left,
                               PaintRect.Bottom - PaintRect.Top),
                         *image);
  } catch (const std::exception& e) {
    LogException("PaintAfterPaint", QString::fromUtf8(e.what()));
  }
}

// Replaces Result when Candidate lies within MinPos to MaxPos, both included, and is strictly
// nearer to Source than BestDistance. With Source 1000 and BestDistance 100, candidate 1080 wins
// with distance 80; a following 920 is equally far and does not replace it.
void NearerSnapPosition(int64_t Candidate, int64_t Source, int64_t MinPos, int64_t MaxPos, int64_t& BestDistance,
                        int64_t& Result) {
  if (Candidate < MinPos || Candidate > MaxPos) return;
  const int64_t distance = Candidate > Source ? Candidate - Source : Source - Candidate;
  if (distance < BestDistance) {
    BestDistance = distance;
    Result = Candidate;
  }
}

// BestDistance is both the snap radius on entry and the best distance found on return. Passing it
// on to the next command, with the previous result as Default, therefore finds the nearest edge of
// several commands. Default comes back when no edge is near enough.
int64_t TCustomCommand::SnapToCommandEdges(int64_t Source, int64_t Default, int64_t MinPos, int64_t MaxPos,
                                           int64_t& BestDistance) {
  int64_t result = Default;
  const auto nearer = [&](int64_t candidate) { NearerSnapPosition(candidate, Source, MinPos, MaxPos, BestDistance, result); };
  nearer(FPossibleStartZeit);
  if (GetMinPosition() != FPossibleStartZeit) nearer(GetMinPosition());
  // A command without duration offers no separate end as a snap target.
  if (FPossibleDauer >= 1) nearer(GetMaxPosition());
  return result;
}

// Adds a root node for the command, then its parameters below it, depth first. The class decides
// the number of children and their contents, so this method knows only the levels.
bool TCustomCommand::InTreeEditor_AddToTree(ICommandTreeEditor* VirtualTree, TVirtualNode* BaseNode) {
  if (!VirtualTree || !FClassType) return false;
  TVirtualTreeNodeData_Command_InTreeEditor root;
  root.Command = this;
  // Level -1 sets the root apart from the parameter nodes, whose levels start at 0.
  root.Level = -1;
  root.ParameterIndex = -2;
  TVirtualNode* rootNode = VirtualTree->AddChild(BaseNode, root);
  // The lambda receives itself as self because it cannot call itself by name. Levels 0 to 63 are
  // built; the call for level 64 returns at once, which also ends a class that keeps reporting
  // children.
  const auto addLevel = [&](auto& self, TVirtualNode* parent, int32_t level) -> void {
    if (level >= MaxTreeLevels) return;
    const int32_t count = FClassType->InTreeEditor_NodeCount(level, parent);
    for (int32_t i = 0; i < count; ++i) {
      TVirtualTreeNodeData_Command_InTreeEditor data;
      data.Command = this;
      data.Level = level;
      data.NodeNr = i;
      // The class fills in the data before AddChild receives it, and the new node then serves as
      // the parent for the next level.
      FClassType->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(level, i, data, parent);
      TVirtualNode* node = VirtualTree->AddChild(parent, data);
      self(self, node, level + 1);
    }
  };
  addLevel(addLevel, rootNode, 0);
  return false;
}

// The base class accepts any vertical range.
bool TCustomCommand::CommandInY(TCustomSpurControl* /*SpurControl*/, int32_t /*Y1*/, int32_t /*Y2*/) { return true; }
