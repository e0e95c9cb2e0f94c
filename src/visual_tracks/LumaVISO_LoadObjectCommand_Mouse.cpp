// Where the load-object command is grabbed on the object track.

#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_EditTargets.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "visual_tracks/LumaVISO_SpurControls.h"

#include <exception>

// Places the grab handles of an object block in track pixels, decides which mouse mode a pointer
// on the block offers, and carries out the drag. CalcCommandMehrSpurModus tests the handle
// rectangles and, on a press, enters a mode; CommandMehrSpurModusVerarbeitung then applies the
// mouse moves according to that mode. Preload, fade-length and media drags edit the selected
// targets directly, while fade-edge drags go through ScaleFadeArea and the store's scaler, which
// the press has to set up first. CommandScalerData_Update records the starting positions from
// which CommandScaler_ScaleExecute computes the scaled ones.
TRect TLumaVISOObjectLoadObjectCommand::Rect_DropTarget(TCustomSpurControl* aSpurControl) {
  auto* track = dynamic_cast<TCustomSubTracksSpurControl*>(aSpurControl);
  if (!track || !track->IsOfClass(ClassType()->SpurControlClass())) return TCustomCommand::Rect_DropTarget(aSpurControl);
  const QImage& pic = TrackGraphics().Anfasser_DropTarget;
  // A picture without a size falls back to a 12 pixel square, so the target can still be hit.
  const int32_t w2 = pic.width() > 0 ? pic.width() : 12;
  const int32_t h2 = pic.height() > 0 ? pic.height() : 12;
  const int32_t end = track->PositionToPixel(GetMaxPosition());
  const int32_t row = track->FSubTrackSettings.RowOfClass(ClassType());
  const int32_t y = track->FSubTrackSettings.GetSubTrackY(row);
  // A block too short for the square keeps its ends free for the area handles.
  if (y < 0 || end < track->PositionToPixel(GetMinPosition()) + 2 * w2) return TRect{};
  // The target sits in the top right corner of the row. With a 12 pixel picture and the block's
  // end at pixel 200 it spans 188 to 200, and the block, preload included, must be at least 24
  // pixels long.
  return TRect{end - w2, y, end, y + h2};
}

namespace {

// Positions count 10,000 units to the millisecond, so this is one second.
constexpr int64_t kSecond = 10'000'000;

// Handle size plus top (Y) and bottom (B) of the command's row. The size keeps its 6 by 6 default
// when the handle picture is empty, and the rectangle functions return an empty rectangle while
// Valid is false.
struct THandleGeometry {
  int32_t W = 6, H = 6, Y = 0, B = 0;
  bool Valid = false;
};

THandleGeometry HandleGeometry(TCustomCommand* C, TCustomSpurControl* Track) {
  THandleGeometry g;
  auto* track = dynamic_cast<TLumaVISOCustomSpurControl*>(Track);
  if (!track) return g;
  const QImage& pic = TrackGraphics().Anfasser_Normal;
  if (pic.width() > 0) g.W = pic.width();
  if (pic.height() > 0) g.H = pic.height();
  const int32_t row = track->FSubTrackSettings.RowOfClass(C->ClassType());
  g.Y = track->FSubTrackSettings.GetSubTrackY(row);
  g.B = track->FSubTrackSettings.GetSubTrackBottom(row);
  // A negative Y means the row has no place on the track, so no handle may be built from it.
  g.Valid = g.Y >= 0;
  return g;
}

// Half-open test: a rectangle from 10 to 16 takes x 10 to 15, so handles that touch do not share a
// pixel. An empty rectangle, as returned for a hidden row, contains no point.
bool In(const TRect& R, const QPoint& P) {
  return R.Right > R.Left && P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom;
}

bool StreamsMedia(TLumaVISOObjectLoadObjectCommand* C) { return C->GetStreamAudio() || C->GetStreamVideo(); }

}  // namespace

// The outer fade-in handle hangs at the start of the object, not at the start of its preload. With
// the start at pixel 100 and a 6 pixel handle it covers 101 to 107.
TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_FadeInArea_Start(TCustomSpurControl* Track) {
  const THandleGeometry g = HandleGeometry(this, Track);
  if (!g.Valid) return {};
  const int32_t l = Track->PositionToPixel(StartZeit()) + 1;
  return TRect{l, g.Y + 2, l + g.W, g.Y + 2 + g.H};
}

// The inner fade-in handle ends at the fade-in end and is pushed right when the area is too short.
// With the outer handle at 101 to 107 and the fade-in end at 104, it would begin at 98, so it
// moves to 107 to 113.
TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_FadeInArea_End(TCustomSpurControl* Track) {
  const THandleGeometry g = HandleGeometry(this, Track);
  if (!g.Valid) return {};
  const TRect outer = Rect_Anfasser_FadeInArea_Start(Track);
  int32_t r = Track->PositionToPixel(ASC_Position_MoveStartZeit());
  int32_t l = r - g.W;
  // Never over the outer handle.
  if (l < outer.Right) {
    l = outer.Right;
    r = l + g.W;
  }
  return TRect{l, g.Y + 2, r, g.Y + 2 + g.H};
}

TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_FadeOutArea_End(TCustomSpurControl* Track) {
  const THandleGeometry g = HandleGeometry(this, Track);
  if (!g.Valid) return {};
  const int32_t r = Track->PositionToPixel(GetMaxPosition());
  return TRect{r - g.W, g.Y + 2, r, g.Y + 2 + g.H};
}

// Mirror of the fade-in end: the handle begins at the fade-out start and is pushed left off the
// outer handle. With the block's end at 200 the outer one covers 194 to 200; a fade-out start at
// 197 therefore gives 188 to 194.
TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_FadeOutArea_Start(TCustomSpurControl* Track) {
  const THandleGeometry g = HandleGeometry(this, Track);
  if (!g.Valid) return {};
  const TRect outer = Rect_Anfasser_FadeOutArea_End(Track);
  int32_t l = Track->PositionToPixel(ASC_Position_MoveDauer());
  int32_t r = l + g.W;
  if (r > outer.Left) {
    r = outer.Left;
    l = r - g.W;
  }
  return TRect{l, g.Y + 2, r, g.Y + 2 + g.H};
}

namespace {
// Step counts handle widths from the object's start, along the bottom of the row. The odd steps
// used below leave a gap of one handle between neighbours: with the start at 100 and a width of 6,
// steps 1 and 3 give 106 to 112 and 118 to 124.
TRect MediaHandle(TCustomCommand* C, TCustomSpurControl* Track, int32_t Step) {
  const THandleGeometry g = HandleGeometry(C, Track);
  if (!g.Valid) return {};
  const int32_t l = Track->PositionToPixel(C->StartZeit()) + Step * g.W;
  return TRect{l, g.B - g.H, l + g.W, g.B};
}
}  // namespace

TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_StreamingMedia_PlayFrom(TCustomSpurControl* T) { return MediaHandle(this, T, 1); }
TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_StreamingMedia_PlaybackRate(TCustomSpurControl* T) { return MediaHandle(this, T, 3); }
TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_StreamingMedia_Volume(TCustomSpurControl* T) { return MediaHandle(this, T, 5); }
TRect TLumaVISOObjectLoadObjectCommand::Rect_Anfasser_StreamingMedia_PlayTo(TCustomSpurControl* T) { return MediaHandle(this, T, 7); }

// Tells which mode the pointer offers at its current place. Hovering sets just the cursor and the
// current command; a pressed button also enters the mode on the track. The branches run in order,
// so the first match wins where areas overlap, and what none of them claims goes to the base
// class.
TMehrSpurmodus TLumaVISOObjectLoadObjectCommand::CalcCommandMehrSpurModus(TCustomSpurControl* T, TScanCommandMode Mode) {
  auto* track = dynamic_cast<TLumaVISOCustomSpurControl*>(T);
  // While a mode is running the block offers nothing new, so a drag cannot switch to another
  // handle it passes over.
  if (!track || track->GetMehrSpurModus() != msmIdle) return msmIdle;
  TRect extent;
  // The call also fills extent, from which the width test below is made.
  if (!IsPosInCommand(T, track->MausPos, &extent, true)) return msmIdle;
  TCommandListmanager* store = ParentCommandListManager();
  // The access lasts to the end of the method, so the base class call below runs under it too. If
  // it is not obtained, the answer is msmIdle.
  TStoreAccess access(store, false);
  if (!access.Held()) return msmIdle;
  TMehrSpurmodus result = msmIdle;
  try {
    // A copy, because enter() may move the track's pointer; the press point stored further down
    // has to be the original one.
    const QPoint p = track->MausPos;
    // Bit 1 of the mouse keys is the left button, bit 2 the right one.
    const bool left = (track->MausKeys & 1) != 0, right = (track->MausKeys & 2) != 0;
    int32_t row = track->FSubTrackSettings.RowOfClass(ClassType());
    if (Selected() && track->FSubTrackSettings.GetSubTrackVisible(row) && (Mode == ScanAllModi || Mode == ScanBaseModi)) {
      const int32_t x = p.x();
      const int32_t prePix = T->PositionToPixel(GetMinPosition());
      const int32_t startPix = T->PositionToPixel(StartZeit());
      // Same limit as in Paint, which draws the handles from a block length of 40 pixels on.
      const bool wide = extent.Right - extent.Left >= 40;
      // The media handles need a stream that is switched on, a data object and a source name.
      const bool media = StreamsMedia(this) && StreamingMediaDataObject() && !StreamingMediaDataObject()->SourceName().isEmpty();
      // Announces a mode without starting it. Making this the store's current command is also a
      // condition for Paint to draw the handles.
      auto hit = [&](int32_t Cursor, TMehrSpurmodus R) {
        track->SetDefaultCursor(Cursor);
        store->SetActualCommand(this);
        result = R;
      };
      // Starts the drag and gives the track the position of the edge being dragged as its base.
      auto enter = [&](TMehrSpurmodus M, int64_t Pointer) {
        track->SetMehrSpurModus(M);
        track->SetMausPosXToBasePos(Pointer, true);
      };
      // Describes the area to be scaled, from A to B. StartMoving is true when the pointer drags A
      // and false when it drags B; ScaleFadeArea returns at once unless the scaler is active.
      auto scaler = [&](TScalerMode M, int64_t A, int64_t B, bool StartMoving) {
        store->Scaler_Init(M, false);
        store->Scaler_SetData(A, B, StartMoving, -1, -1);
      };
      // Left edge of the preload. With the preload starting at pixel 80 and the object at 100, x
      // up to 86 counts; with a preload of just 5 pixels, 95 to 100, x stops at 97 so the object's
      // own start stays free.
      if (wide && x <= prePix + 6 && x < startPix - 2) {
        hit(164, msmLumaVISOObjectLoadObjectMovePreloadTime);
        if (left) enter(result, GetMinPosition());
      } else if (wide && In(Rect_Anfasser_FadeInArea_Start(T), p)) {
        hit(165, msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start);
        if (left) {
          // The scaler needs an area with some length, so an empty fade-in is opened to one unit,
          // a ten-thousandth of a millisecond, before its bounds are handed over.
          if (ASCTime_MoveStartZeit() < 1) SetASCTime_MoveStartZeit(1);
          enter(result, StartZeit());
          scaler(smMoveOutside, StartZeit(), ASC_Position_MoveStartZeit(), true);
        } else if (right) {
          enter(msmLumaVISOObjectLoadObject_Move_FadeInArea, StartZeit());
        }
      } else if (wide && In(Rect_Anfasser_FadeInArea_End(T), p)) {
        hit(165, msmLumaVISOObjectLoadObject_Scale_FadeInArea_End);
        bool done = false;
        // An empty fade-in area has no end to drag.
        if (left && ASCTime_MoveStartZeit() > 0) {
          enter(result, ASC_Position_MoveStartZeit());
          scaler(smIgnoreOutside, StartZeit(), ASC_Position_MoveStartZeit(), false);
          done = true;
        }
        // The right button changes the fade-in length without the scaler and also works on an
        // empty area, where the left button has nothing to scale.
        if (right && !done) enter(msmLumaVISOObjectLoadObject_Adjust_FadeInArea, StartZeit() + ASCTime_MoveStartZeit());
      } else if (wide && In(Rect_Anfasser_FadeOutArea_Start(T), p)) {
        hit(166, msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start);
        if (left) {
          if (ASCTime_MoveDauer() < 1) SetASCTime_MoveDauer(1);
          enter(result, ASC_Position_MoveDauer());
          scaler(smIgnoreOutside, ASC_Position_MoveDauer(), GetMaxPosition(), true);
        } else if (right) {
          enter(msmLumaVISOObjectLoadObject_Adjust_FadeOutArea, GetMaxPosition() - ASCTime_MoveDauer());
        }
      } else if (wide && In(Rect_Anfasser_FadeOutArea_End(T), p)) {
        hit(166, msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End);
        if (left) {
          if (ASCTime_MoveDauer() < 1) SetASCTime_MoveDauer(1);
          enter(result, GetMaxPosition());
          scaler(smMoveOutside, ASC_Position_MoveDauer(), GetMaxPosition(), false);
        }
        if (right) enter(msmLumaVISOObjectLoadObject_Move_FadeoutArea, GetMaxPosition());
      } else if (wide && media && In(Rect_Anfasser_StreamingMedia_PlayFrom(T), p)) {
        // Tested after the fade handles, which therefore win where both overlap. With 6 pixel
        // handles that happens in rows lower than 14 pixels: the fade handles reach 8 pixels down,
        // the media handles 6 pixels up.
        hit(134, msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition);
        if (left) track->SetMehrSpurModus(result);
      } else if (wide && media && In(Rect_Anfasser_StreamingMedia_PlaybackRate(T), p)) {
        hit(122, msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate);
        if (left) track->SetMehrSpurModus(result);
      } else if (wide && media && In(Rect_Anfasser_StreamingMedia_Volume(T), p)) {
        hit(122, msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume);
        if (left) track->SetMehrSpurModus(result);
      } else if (GetPreloadTime() > 0 && x > prePix + 6 && x < startPix + 6) {
        // Body of the preload and the first pixels of the object. With the preload at 80 and the
        // start at 100 this covers 87 to 105. It does not ask for a wide block, so it works on
        // short ones, but on wide ones the fade-in handles come first.
        hit(123, static_cast<TMehrSpurmodus>(6));
        if (left) {
          enter(result, StartZeit());
        } else if (right) {
          // The scaled range runs from this start to the end of the last selected command, so it
          // can reach beyond this block.
          scaler(smMoveOutside, StartZeit(), store->SelectedCommands_MaxPosition(GetMaxPosition()), true);
          enter(static_cast<TMehrSpurmodus>(9), StartZeit());
        }
      }
      if (result != msmIdle && (left || right)) {
        // The handles keep the press point; the drags measure from it.
        track->MausToCommandXOffset = p.x();
        // The volume and playback-rate drags count their steps from this height.
        track->MausToCommandYOffset = p.y();
      }
    }
    // Reached for unselected commands, for hidden rows and for places no branch above has claimed.
    if (result == msmIdle) result = TLumaVISOCustomLoadObjectCommand::CalcCommandMehrSpurModus(T, Mode);
  } catch (const std::exception& e) {
    // The exception ends here; a mode that was already found is still returned.
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).CalcCommandMehrSpurModus exception: ") + QString::fromUtf8(e.what()));
  }
  return result;
}

// Carries out one mouse move of the running mode. True means the move is dealt with here; modes
// not listed in the switch, and calls without a mouse move, are left to the base class.
bool TLumaVISOObjectLoadObjectCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* T) {
  auto* track = dynamic_cast<TLumaVISOCustomSpurControl*>(T);
  if (!track || !track->MausMoved) return TLumaVISOCustomLoadObjectCommand::CommandMehrSpurModusVerarbeitung(T);
  // The preload, fade-area and media drags change every selected command (this one alone in
  // single mode); several change together, so the store keeps its lists until all have.
  const TMehrSpurmodus mode = track->GetMehrSpurModus();
  // Modes that walk through SelectedEditTargets. The fade-edge scaling modes are missing on
  // purpose of the lock, since they change other commands through the store's list of commands in
  // progress.
  const bool eachSelected = mode == msmLumaVISOObjectLoadObjectMovePreloadTime ||
                            mode == msmLumaVISOObjectLoadObject_Adjust_FadeInArea ||
                            mode == msmLumaVISOObjectLoadObject_Adjust_FadeOutArea ||
                            mode == msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition ||
                            mode == msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate ||
                            mode == msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume;
  TCommandListmanager* store = ParentCommandListManager();
  const bool single = MainWindowHook().Action_Modes_SingleMode_Active();
  // A null store asks for no exclusive access, which is the case in single mode, with one selected
  // command and for modes outside the list above.
  TStoreAccess exclusive(eachSelected && store && !single && store->SelectedCommandsCount() > 1 ? store : nullptr, true);
  if (exclusive) store->SetUpdateCommands_Mode(false);
  // Switches the updates back on at every exit, including the early returns and exceptions. It is
  // declared after exclusive and so destroyed before it, which means the updates resume while the
  // access is still held.
  struct TResume {
    TCommandListmanager* Store;
    ~TResume() {
      if (Store) Store->SetUpdateCommands_Mode(true);
    }
  } resume{exclusive ? store : nullptr};
  try {
    TQMT_StreamingMediaDataObject* media = StreamingMediaDataObject();
    const QPoint p = track->MausPos;
    switch (mode) {
      case msmLumaVISOObjectLoadObjectMovePreloadTime: {
        int64_t d = 0;
        if (track->CalcDeltaX(this, GetMinPosition(), d, -1, true, true) && d != 0)
          for (TLumaVISOObjectLoadObjectCommand* c : SelectedEditTargets(this)) {
            if (single) {
              // A move to the right shortens the preload: with 3 seconds and d at plus 1 second, 2
              // seconds remain.
              c->SetPreloadTime(c->GetPreloadTime() - d);
              continue;
            }
            // The refresh comes first, because the new value is built on what WantedPreloadTime()
            // gives after it.
            c->Refresh();
            c->SetPreloadTime(c->WantedPreloadTime() - d);
          }
        return true;
      }
      case msmLumaVISOObjectLoadObject_Adjust_FadeInArea: {
        int64_t d = 0;
        // The same difference is added to each target's own length, so targets with 2 and 3
        // seconds of fade-in and a drag of half a second end at 2.5 and 3.5.
        if (track->CalcDeltaX(this, StartZeit() + ASCTime_MoveStartZeit(), d, -1, false, false) && d != 0)
          for (TLumaVISOObjectLoadObjectCommand* c : SelectedEditTargets(this))
            c->Setze_ASCTime_MoveStartZeit(c->ASCTime_MoveStartZeit() + d);
        SetASCNeedsRebuild();
        return true;
      }
      case msmLumaVISOObjectLoadObject_Adjust_FadeOutArea: {
        int64_t d = 0;
        // The fade-out is measured back from the end, so moving its start to the right makes it
        // shorter and d is subtracted.
        if (track->CalcDeltaX(this, GetMaxPosition() - ASCTime_MoveDauer(), d, -1, false, false) && d != 0)
          for (TLumaVISOObjectLoadObjectCommand* c : SelectedEditTargets(this))
            c->Setze_ASCTime_MoveDauer(c->ASCTime_MoveDauer() - d);
        SetASCNeedsRebuild();
        return true;
      }
      case msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start:
      case msmLumaVISOObjectLoadObject_Scale_FadeInArea_End:
      case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start:
      case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End:
        ScaleFadeArea(track, mode);
        return true;
      case msmLumaVISOObjectLoadObject_Move_FadeInArea:
      case msmLumaVISOObjectLoadObject_Move_FadeoutArea:
        return true;
      case msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition: {
        const TRect h = Rect_Anfasser_StreamingMedia_PlayFrom(T);
        // Whole steps of 10 pixels only; the pointer springs back to the handle.
        const int32_t n = (h.Left - p.x()) / 10;
        // The division drops the remainder: 9 pixels give no step, 25 pixels to the left give n =
        // 2 and move the play-from position 2 seconds on. Dragging to the right makes n negative.
        if (n != 0 && media && StreamsMedia(this)) {
          for (TLumaVISOObjectLoadObjectCommand* c : SelectedEditTargets(this))
            if (TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject(); m && StreamsMedia(c)) {
              m->SetPlayFromPos(m->PlayFromPos() + int64_t(n) * kSecond);
              c->Refresh();
            }
          // Without the jump back to the handle, the next move would count the same distance
          // again.
          track->SetMausPos(QPoint(h.Left, p.y()));
        }
        return true;
      }
      case msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate:
      case msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume: {
        const bool rate = mode == msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate;
        const TRect h = rate ? Rect_Anfasser_StreamingMedia_PlaybackRate(T) : Rect_Anfasser_StreamingMedia_Volume(T);
        // Steps of 10 pixels from the press height, upwards positive. Going up 25 pixels gives n =
        // 2 and adds 0.02 to the rate or volume factor.
        const int32_t n = (track->MausToCommandYOffset - p.y()) / 10;
        if (n != 0 && media) {
          for (TLumaVISOObjectLoadObjectCommand* c : SelectedEditTargets(this)) {
            TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject();
            // Targets may differ in what they stream: the rate needs audio or video, the volume
            // needs audio, and others keep their values.
            if (m && rate && StreamsMedia(c))
              m->SetPlaybackRate(m->PlaybackRate() + n * 0.01);
            else if (m && !rate && c->GetStreamAudio())
              m->SetAudioMasterVolumeFactor(m->AudioMasterVolumeFactor() + n * 0.01);
            c->Refresh();
          }
          // Returning to the press height starts the next step from zero.
          track->SetMausPos(QPoint(h.Left, track->MausToCommandYOffset));
        }
        return true;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).CommandMehrSpurModusVerarbeitung exception: ") + QString::fromUtf8(e.what()));
    // The move counts as handled, so the base class does not work on a partly changed selection.
    return true;
  }
  return TLumaVISOCustomLoadObjectCommand::CommandMehrSpurModusVerarbeitung(T);
}

// The dragged edge of a fade area moves the scaler's area; the commands in progress (this one
// among them) scale with it. Without them (single mode) this command scales alone.
void TLumaVISOObjectLoadObjectCommand::ScaleFadeArea(TLumaVISOCustomSpurControl* Track, TMehrSpurmodus Mode) {
  TCommandListmanager* store = ParentCommandListManager();
  // The scaler is set up by the press in CalcCommandMehrSpurModus; without it there is no area to
  // scale.
  if (!store || !store->Scaler_Active()) return;
  UpdateCommandsInProgressList(this, Mode);
  // The block's end is the base for the outer fade-out handle, which takes the default branch
  // below.
  int64_t base = GetMaxPosition();
  switch (Mode) {
    case msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start: base = StartZeit(); break;
    case msmLumaVISOObjectLoadObject_Scale_FadeInArea_End: base = StartZeit() + ASCTime_MoveStartZeit(); break;
    case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start: base = GetMaxPosition() - ASCTime_MoveDauer(); break;
    default: break;
  }
  int64_t dx = 0;
  Track->CalcDeltaX(this, base, dx, -1, true, true);
  // The fade-in end and the fade-out start never meet.
  if (Mode == msmLumaVISOObjectLoadObject_Scale_FadeInArea_End && ASC_Position_MoveStartZeit() + dx >= ASC_Position_MoveDauer() - 1)
    dx = ASC_Position_MoveDauer() - ASC_Position_MoveStartZeit() - 1;
  // The mirrored case: from 100 a dx of -60 is cut to -49, and the fade-out start stops at 51.
  if (Mode == msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start && ASC_Position_MoveStartZeit() + 1 >= ASC_Position_MoveDauer() + dx)
    dx = ASC_Position_MoveStartZeit() - ASC_Position_MoveDauer() + 1;
  if (dx == 0) return;
  // The scaler has to know the new distance before any command is scaled by it.
  store->Scaler_SetDeltaX(dx);
  int32_t dy = 0;
  if (!store->ProcessCommandsInProgress(this, Mode, dx, dy)) {
    CommandScalerData_CheckInit(false);
    // Two passes: the first reports the wanted positions to the store, the second applies them.
    // CommandScaler_ScaleExecute tells them apart by this action.
    store->SetScaler_Action(saCheckSelected);
    CommandScaler_Scale(true);
    store->SetScaler_Action(saScale);
    CommandScaler_Scale(true);
  }
  Refresh();
}

// Records where the preload start and the fade boundaries stand before scaling. Each mouse move
// scales these values again rather than the last result, so rounding does not add up during a
// drag.
void TLumaVISOObjectLoadObjectCommand::CommandScalerData_Update() {
  try {
    TLumaVISOCustomLoadObjectCommand::CommandScalerData_Update();
    if (auto* r = dynamic_cast<TLumaVISOObjectLoadObjectCommandScalerData*>(CommandScalerData())) {
      r->Init_MinPos = GetMinPosition();
      r->Init_ASC_Position_MoveStartZeit = ASC_Position_MoveStartZeit();
      r->Init_ASC_Position_MoveDauer = ASC_Position_MoveDauer();
    }
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).CommandScalerData_Update exception: ") + QString::fromUtf8(e.what()));
  }
}

// Scales the recorded positions and, depending on the store's action, either reports them for
// checking or sets them. Lengths are set in the order start, duration, fade-in, fade-out, because
// each is computed from the ones before.
void TLumaVISOObjectLoadObjectCommand::CommandScaler_ScaleExecute() {
  try {
    auto* r = dynamic_cast<TLumaVISOObjectLoadObjectCommandScalerData*>(CommandScalerData());
    TCommandListmanager* store = ParentCommandListManager();
    // Scaler data of another type holds no fade positions, so the base class does the scaling.
    if (!r) {
      TLumaVISOCustomLoadObjectCommand::CommandScaler_ScaleExecute();
      return;
    }
    if (!store || !store->Scaler_Data() || !store->Scaler_Data()->Scaler_FactorOK) return;
    const TCommandsInProgressAction drag =
        CommandInProgressObject() ? CommandInProgressObject()->Action : cipaNull;
    const bool checking = store->Scaler_Action() == saCheckSelected || store->Scaler_Action() == saCheckCommandsInProgress;
    const bool applying = store->Scaler_Action() == saScale;
    // A command taking part with its start keeps its end and fade-out, and the other way round.
    // With cipaNull or any other action both sides scale.
    const bool startScales = drag != cipaMoveDauer;
    const bool endScales = drag != cipaMoveStartZeit;
    auto S = [&](int64_t P, bool& Moved) { return store->Scaler_Scale(P, true, &Moved); };
    auto check = [&](int64_t P, int64_t Init, bool Moved, int64_t Min, int64_t Max) {
      store->Scaler_CheckPositionForCommand(this, P, Init, Moved, 0, Min, Max);
    };
    int64_t s = StartZeit();
    if (startScales) {
      bool moved = false;
      if (checking) {
        // The preload start is reported for checking but not set here.
        const int64_t m = S(r->Init_MinPos, moved);
        check(m, r->Init_MinPos, moved, -1, -1);
      }
      s = S(r->Init_StartPos, moved);
      if (checking) check(s, r->Init_StartPos, moved, -1, -1);
      if (applying) Setze_StartZeit(s);
    }
    if (store->Scaler_ScaleStartZeitOnly()) return;
    int64_t e = r->Init_EndPos;
    if (endScales && !ClassType()->Dauer_IsFixed()) {
      bool moved = false;
      e = S(r->Init_EndPos, moved);
      if (checking) check(e, r->Init_EndPos, moved, -1, -1);
      // Uses the start set just above. If 100 to 200 scales to 120 to 240, the duration becomes
      // 120.
      if (applying) Setze_Dauer(e - StartZeit());
    } else if (applying && !ClassType()->Dauer_IsFixed()) {
      // The end stays where it was.
      Setze_Dauer(r->Init_EndPos - StartZeit());
    }
    if (startScales) {
      bool moved = false;
      const int64_t f = S(r->Init_ASC_Position_MoveStartZeit, moved);
      // With one side scaling, the fade-in end must stay between the new start and one unit before
      // the resting fade-out start. If both sides scale, this check is left out.
      if (checking && !endScales) check(f, r->Init_ASC_Position_MoveStartZeit, moved, s, ASC_Position_MoveDauer() - 1);
      // A fade-in end that scales from 110 to 132, with the start now at 120, gives a length of
      // 12.
      if (applying) SetASCTime_MoveStartZeit(f - StartZeit());
    }
    if (endScales) {
      bool moved = false;
      const int64_t g = S(r->Init_ASC_Position_MoveDauer, moved);
      if (checking && !startScales) check(g, r->Init_ASC_Position_MoveDauer, moved, ASC_Position_MoveStartZeit() + 1, e);
      // Counted back from the new end: with start 120, duration 120 and a fade-out start scaled to
      // 216, the length is 24.
      if (applying) SetASCTime_MoveDauer(StartZeit() + Dauer() - g);
    }
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).CommandScaler_ScaleExecute exception: ") + QString::fromUtf8(e.what()));
  }
}
