// Where a selected object is grabbed on its object track, and what the drags change.

#include "VisualTrackFixture.h"

#include <gmock/gmock.h>

#include <QMouseEvent>

#include <array>
#include <tuple>

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

namespace {

using vttest::MS;
using vttest::Sec;

// Gives each test one tall object track at address 0 with one selected load-object command on it.
// The tests press and drag through Ask and Drag, which set the track's mouse fields and call the
// command directly, so no Qt events are involved.
class LoadObjectMouse : public vttest::VisualTimeline {
 protected:
  void SetUp() override {
    VisualTimeline::SetUp();
    Timeline->RemoveAllTracks();
    T = AddObjectTrack(0, 200);
    TCommandListmanager* s = &Project->Store;
    {
      // Changes to the command are made while this write access is held. The block ends before
      // Select, so the selection happens after the access is released.
      TStoreAccess edit(s, true);
      ASSERT_TRUE(edit.Held());
      C = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(s);
      C->SetAddress(0);
      // The start at 3 s with 2 s of preload puts a preload stretch in front of the start, and the
      // 5 s duration leaves room for a fade of 1 s at either end.
      C->SetStartZeit(3 * Sec);
      C->SetDauer(5 * Sec);
      C->SetPreloadTime(2 * Sec);
      C->SetASCTime_MoveStartZeit(1 * Sec);
      C->SetASCTime_MoveDauer(1 * Sec);
      C->SetStreamAudio(true);
      C->StreamingMediaDataObject()->SetSourceName(QStringLiteral("/m/clip.mp4"));
    }
    s->Select(C);
  }
  static QPoint Mid(const TRect& R) { return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  TMehrSpurmodus Ask(QPoint P, int32_t Keys) {
    // The mode is set back to idle so that a mode left by an earlier question can't decide this
    // one. Keys is a bit mask: 0 only hovers, 1 is the left button, 2 the right, and 1 | 2 both. A
    // hover is judged by the returned mode, a press by the mode the track holds afterwards.
    T->SetMehrSpurModus(msmIdle);
    T->MausPos = P;
    T->MausKeys = Keys;
    return C->CalcCommandMehrSpurModus(T, ScanAllModi);
  }
  void Drag(QPoint To) {
    // The old position must be saved before the new one is set, because the handler works from
    // both. A drag needs a mode, so a pressing Ask has to come first. The handler may also change
    // MausPos, which then becomes the old position of the next Drag.
    T->MausPosOld = T->MausPos;
    T->MausPos = To;
    T->MausMoved = true;
    C->CommandMehrSpurModusVerarbeitung(T);
  }
  TRect HandleRect(int I) {
    // The rectangles are asked for anew on each call, so they follow the command's present times.
    // Callers that change the command must fetch the rectangle again instead of keeping an old
    // one.
    switch (I) {
      case 0: return C->Rect_Anfasser_FadeInArea_Start(T);
      case 1: return C->Rect_Anfasser_FadeInArea_End(T);
      case 2: return C->Rect_Anfasser_FadeOutArea_Start(T);
      case 3: return C->Rect_Anfasser_FadeOutArea_End(T);
      case 4: return C->Rect_Anfasser_StreamingMedia_PlayFrom(T);
      case 5: return C->Rect_Anfasser_StreamingMedia_PlaybackRate(T);
      default: return C->Rect_Anfasser_StreamingMedia_Volume(T);
    }
  }
  TLumaVISOObjectSpurControl* T = nullptr;
  TLumaVISOObjectLoadObjectCommand* C = nullptr;
};

struct TZone {
  const char* Name;
  int Handle;  // index into HandleRect
  int32_t Cursor;
  // Result is what a hover returns, while LeftPress is the mode the track holds once the left
  // button is down.
  TMehrSpurmodus Result;
  TMehrSpurmodus LeftPress;
};

TEST_F(LoadObjectMouse, EachZoneHasItsCursorModeAndPress) {
  // The handles are laid out between the start and the end. With too few pixels between them they
  // could cover one another, and a zone's middle would then hit its neighbour.
  ASSERT_GE(T->PositionToPixel(C->GetMaxPosition()) - T->PositionToPixel(C->StartZeit()), 40);
  const TZone zones[] = {
      {"fade-in start", 0, 165,
       msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start, msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start},
      {"fade-in end", 1, 165,
       msmLumaVISOObjectLoadObject_Scale_FadeInArea_End, msmLumaVISOObjectLoadObject_Scale_FadeInArea_End},
      {"fade-out start", 2, 166,
       msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start, msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start},
      {"fade-out end", 3, 166,
       msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End, msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End},
      {"play-from", 4, 134,
       msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition,
       msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition},
      {"rate", 5, 122,
       msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate,
       msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate},
      {"volume", 6, 122,
       msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume, msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume},
  };
  for (const TZone& z : zones) {
    const QPoint p = Mid(HandleRect(z.Handle));
    EXPECT_EQ(Ask(p, 0), z.Result) << z.Name;
    EXPECT_EQ(T->DefaultCursor(), z.Cursor) << z.Name;
    EXPECT_EQ(Project->Store.ActualCommand(), C) << z.Name;
    Ask(p, 1);
    EXPECT_EQ(T->GetMehrSpurModus(), z.LeftPress) << z.Name;
  }
  // The preload stretch and the start.
  const int pre = T->PositionToPixel(C->GetMinPosition());
  // Ten pixels below the middle of the fade-in start handle, so that the pointer meets the stretch
  // behind the handles and not a handle.
  const int y = Mid(C->Rect_Anfasser_FadeInArea_Start(T)).y() + 10;
  EXPECT_EQ(Ask(QPoint(pre + 3, y), 0), msmLumaVISOObjectLoadObjectMovePreloadTime);
  EXPECT_EQ(T->DefaultCursor(), 164);
  EXPECT_EQ(Ask(QPoint(T->PositionToPixel(C->StartZeit()) + 3, y), 0), static_cast<TMehrSpurmodus>(6));
  EXPECT_EQ(T->DefaultCursor(), 123);
  T->SetMehrSpurModus(msmIdle);
}

TEST_F(LoadObjectMouse, AnEmptyFadeInAreaHasNoEndToDrag) {
  {
    TStoreAccess edit(&Project->Store, true);
    // With a fade-in of zero length its end lies on its start, so a left press there must not pick
    // the end. Pressing both buttons, 1 | 2, still opens the area by way of the adjust mode.
    C->SetASCTime_MoveStartZeit(0);
  }
  const QPoint p = Mid(C->Rect_Anfasser_FadeInArea_End(T));
  Ask(p, 1);
  EXPECT_NE(T->GetMehrSpurModus(), msmLumaVISOObjectLoadObject_Scale_FadeInArea_End);
  EXPECT_EQ(C->ASCTime_MoveStartZeit(), 0);
  Ask(p, 1 | 2);
  EXPECT_EQ(T->GetMehrSpurModus(), msmLumaVISOObjectLoadObject_Adjust_FadeInArea) << "only with the right button too";
  T->SetMehrSpurModus(msmIdle);
}

TEST_F(LoadObjectMouse, MediaDragsGoInStepsOfTenPixels) {
  TQMT_StreamingMediaDataObject* m = C->StreamingMediaDataObject();
  const QPoint from = Mid(C->Rect_Anfasser_StreamingMedia_PlayFrom(T));
  Ask(from, 1);
  const int left = C->Rect_Anfasser_StreamingMedia_PlayFrom(T).Left;
  // Distance counts from the handle's left edge: 9 pixels change nothing, and the tenth makes one
  // step of 1 s. Dragging left raises the play-from position. After a step the pointer is set
  // back, so the next ten pixels are counted from the handle again.
  Drag(QPoint(left - 9, from.y()));
  EXPECT_EQ(m->PlayFromPos(), 0) << "under 10 pixels nothing";
  Drag(QPoint(left - 10, from.y()));
  EXPECT_EQ(m->PlayFromPos(), 1 * Sec);
  EXPECT_EQ(T->MausPos.x(), left) << "the pointer goes back to the handle";
  T->SetMehrSpurModus(msmIdle);

  const QPoint r = Mid(C->Rect_Anfasser_StreamingMedia_PlaybackRate(T));
  Ask(r, 1);
  const double rate = m->PlaybackRate();
  // Upwards raises the rate by 0.01 for each ten pixels, so 20 pixels give 0.02. The volume below
  // follows the same rule: 10 pixels down take off 0.01.
  Drag(QPoint(r.x(), r.y() - 20));
  EXPECT_NEAR(m->PlaybackRate(), rate + 0.02, 1e-9);
  T->SetMehrSpurModus(msmIdle);

  const QPoint v = Mid(C->Rect_Anfasser_StreamingMedia_Volume(T));
  Ask(v, 1);
  const double vol = m->AudioMasterVolumeFactor();
  Drag(QPoint(v.x(), v.y() + 10));
  EXPECT_NEAR(m->AudioMasterVolumeFactor(), vol - 0.01, 1e-9);
  T->SetMehrSpurModus(msmIdle);
}

}  // namespace

namespace {

// The program's auto selection saw only the dragged command's own track and never the timeline's
// mode: its environment was not installed.
TEST_F(LoadObjectMouse, TheProgramsAutoSelectionReadsTheTimelineUnderTheMouse) {
  TLumaVISOObjectSpurControl* other = AddObjectTrack(1, 60);
  TLumaVISOObjectSpurControl* unselected = AddObjectTrack(2, 60);
  T->SetTrackSelected(true);
  other->SetTrackSelected(true);
  unselected->SetTrackSelected(false);
  // During an edit the pointer belongs to the track that holds it.
  Timeline->ActualSpurControl = T;
  // A held button marks the track the pointer is working on. T is selected, so the answer is the
  // selected object tracks 0 and 1, without the unselected track 2.
  T->MausKeys = 1;
  T->MausPos = QPoint(10, 10);
  TCommandListmanager* s = &Project->Store;
  IVisualTracksASCEnvironment& env = ProgramVisualTracksASCEnvironment();
  std::vector<std::pair<TSpurControlClass, int32_t>> like;
  env.AddTracksLikeTheOneUnderTheMouse(s, like);
  const TSpurControlClass object = TLumaVISOObjectSpurControl::StaticClass()->Identity();
  EXPECT_THAT(like, testing::UnorderedElementsAre(std::pair(object, 0), std::pair(object, 1)));
  // The pointer on the unselected track: only tracks unselected like it.
  Timeline->ActualSpurControl = unselected;
  unselected->MausKeys = 1;
  unselected->MausPos = QPoint(10, 10);
  // The call adds to the list it is given, so the first answer has to be emptied out.
  like.clear();
  env.AddTracksLikeTheOneUnderTheMouse(s, like);
  EXPECT_THAT(like, testing::UnorderedElementsAre(std::pair(object, 2)));
  // The next mode wins over the current one; without a timeline there is no mode.
  Timeline->FNextMehrSpurModus = msmMoveDauer;
  EXPECT_EQ(env.TimelineMode(s), int32_t(msmMoveDauer));
  Timeline->FNextMehrSpurModus = msmIdle;
  EXPECT_EQ(env.TimelineMode(s), int32_t(Timeline->MehrSpurModus()));
  TCommandListmanager alone(nullptr, nullptr);
  EXPECT_EQ(env.TimelineMode(&alone), 0);
  EXPECT_FALSE(env.MacroLoading());
  // Both buttons are let go so that the tracks don't go into teardown in the middle of a press.
  unselected->MausKeys = T->MausKeys = 0;
}

class LoadObjectScaling : public vttest::VisualStore {
 protected:
  TLumaVISOObjectLoadObjectCommand* ScaledObject(bool StartOnly) {
    auto* c = Object(1, 2 * Sec, 5 * Sec, 0);
    // The fades are set in an edit of their own, so they are in place before the scaler takes its
    // data from the command.
    Edit([&] {
      c->SetASCTime_MoveStartZeit(1 * Sec);
      c->SetASCTime_MoveDauer(1 * Sec);
    });
    Edit([&] {
      Store->Scaler_Init(smScaleAll, true);
      // A span of 20 s becomes 40 s, a factor of 2 counted from 0. The order matters: the scaler
      // gets its span, then the command gets its scaler data and updates it, and only then does
      // the scaling run.
      Store->Scaler_SetData(0, 20 * Sec, false, -1, 40 * Sec);  // twice as long
      TLumaVISOObjectLoadObjectCommandScalerData::CreateFor(c);  // the store frees its chain
      c->CommandScalerData_Update();
      // This switch belongs to the store, not to the command, so it must be set before the scaling
      // runs and is set back right after it.
      Store->SetScaler_ScaleStartZeitOnly(StartOnly);
      Store->SetScaler_Action(saScale);
      c->CommandScaler_ScaleExecute();
      Store->SetScaler_ScaleStartZeitOnly(false);
    });
    return c;
  }
};

TEST_F(LoadObjectScaling, TheFadeAreasScaleWithTheObject) {
  auto* c = ScaledObject(false);
  EXPECT_EQ(c->StartZeit(), 4 * Sec);
  EXPECT_EQ(c->Dauer(), 10 * Sec);
  // Start 2 s becomes 4 s, duration 5 s becomes 10 s, and each fade goes from 1 s to 2 s.
  EXPECT_EQ(c->WantedASCTime_MoveStartZeit(), 2 * Sec);
  EXPECT_EQ(c->WantedASCTime_MoveDauer(), 2 * Sec);
}

TEST_F(LoadObjectScaling, ScalingStartTimesOnlyMovesTheStart) {
  auto* c = ScaledObject(true);
  EXPECT_EQ(c->StartZeit(), 4 * Sec);
  EXPECT_EQ(c->Dauer(), 5 * Sec);
  // Only the start is doubled, from 2 s to 4 s. The duration stays at 5 s and the fade-in at 1 s.
  EXPECT_EQ(c->WantedASCTime_MoveStartZeit(), 1 * Sec);
}

}  // namespace

namespace {

// A fade area's handle dragged (scaled with the left button, adjusted with the right): the edge under the pointer follows it and
// the other edges stay, drag after drag.
struct TFadeScale {
  const char* Name;
  int Handle;  // index into HandleRect
  TMehrSpurmodus Mode;
  int StartSign, FadeInSign, FadeOutSign, EndSign;  // how each moves with the pointer
  int32_t Keys = 1;                                 // the buttons of the press
};

TEST_F(LoadObjectMouse, DraggingAFadeAreasHandleMovesThatEdge) {
  // The signs say which values share an edge. Moving the fade-in start to the right makes the
  // start later and the fade-in shorter by the same time, while the end stays. Moving the fade-out
  // end to the right lengthens the fade-out and moves the end with it.
  const TFadeScale cases[] = {
      {"fade-in start", 0, msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start, 1, -1, 0, 0},
      {"fade-in end", 1, msmLumaVISOObjectLoadObject_Scale_FadeInArea_End, 0, 1, 0, 0},
      {"fade-out start", 2, msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start, 0, 0, -1, 0},
      {"fade-out end", 3, msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End, 0, 0, 1, 1},
      {"fade-in end, right", 1, msmLumaVISOObjectLoadObject_Adjust_FadeInArea, 0, 1, 0, 0, 2},
      {"fade-out start, right", 2, msmLumaVISOObjectLoadObject_Adjust_FadeOutArea, 0, 0, -1, 0, 2},
  };
  // The time covered by one pixel, used as the tolerance below, since edges can only be placed to
  // the nearest pixel.
  const int64_t perPixel = T->PixelToPosition(101) - T->PixelToPosition(100);
  ASSERT_GT(perPixel, 0);
  for (const TFadeScale& c : cases) {
    {
      TStoreAccess edit(&Project->Store, true);
      ASSERT_TRUE(edit.Held());
      // Each case starts from the same times, because the drags of the case before have changed
      // them.
      C->SetStartZeit(3 * Sec);
      C->SetDauer(5 * Sec);
      C->SetASCTime_MoveStartZeit(1 * Sec);
      C->SetASCTime_MoveDauer(1 * Sec);
    }
    const int64_t start = C->StartZeit(), end = C->GetMaxPosition();
    const int64_t in = C->ASCTime_MoveStartZeit(), out = C->ASCTime_MoveDauer();
    const QPoint p = Mid(HandleRect(c.Handle));
    Ask(p, c.Keys);
    ASSERT_EQ(T->GetMehrSpurModus(), c.Mode) << c.Name;
    // Read after the press and not taken from p, since the press may move the pointer onto the
    // edge itself.
    const int from = T->MausPos.x();
    // The offsets count from the press, not from one another: the pointer goes 8 right, then 16
    // right, then back to 8 left of where it began. A handler that added up its own rounding, or
    // that couldn't return past the starting point, would fail on the last one.
    for (int px : {8, 16, -8}) {
      Drag(QPoint(from + px, p.y()));
      const int64_t d = T->PixelToPosition(from + px) - T->PixelToPosition(from);
      EXPECT_NEAR(double(C->StartZeit()), double(start + c.StartSign * d), double(perPixel)) << c.Name << " " << px;
      EXPECT_NEAR(double(C->ASCTime_MoveStartZeit()), double(in + c.FadeInSign * d), double(perPixel)) << c.Name << " " << px;
      EXPECT_NEAR(double(C->ASCTime_MoveDauer()), double(out + c.FadeOutSign * d), double(perPixel)) << c.Name << " " << px;
      EXPECT_NEAR(double(C->GetMaxPosition()), double(end + c.EndSign * d), double(perPixel)) << c.Name << " " << px;
    }
    T->SetMehrSpurModus(msmIdle);
    // These drags never see a button release, so the mode, the scaler and the commands in progress
    // are cleared by hand before the next case.
    Project->Store.Scaler_Reset();
    Project->Store.ClearCommandsInProgress(nullptr);
  }
}

}  // namespace

namespace {

// The main window's single mode as a test sets it.
struct TSingleModeWindow : mstest::TFakeMainWindow {
  bool Single = false;
  bool Action_Modes_SingleMode_Active() override { return Single; }
};

// One of the drags that change every selected load-object command: where it is grabbed, with
// which button, the value it changes and how that follows the pointer.
struct TEachSelectedDrag {
  const char* Name;
  int Handle;  // index into HandleRect; -1: the preload stretch
  Qt::MouseButton Button;
  // A pointer to the getter lets one loop read the changed value from both commands, before the
  // drag, after it and after the undo.
  int64_t (TLumaVISOObjectLoadObjectCommand::*Value)() const;
  int Sign;
};

class LoadObjectDragsTheSelection : public LoadObjectMouse {
 protected:
  void SetUp() override {
    LoadObjectMouse::SetUp();
    // Installed after the base SetUp and replaced by the base fixture's own window before the base
    // TearDown, so the hook doesn't outlive this fixture's Window.
    SetMainWindowHook(&Window);
    TCommandListmanager* s = &Project->Store;
    {
      TStoreAccess edit(s, true);
      ASSERT_TRUE(edit.Held());
      Other = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(s);
      Other->SetAddress(0);
    }
    // The commands are remembered by GUID because a pointer need not stay valid across an undo.
    // Find gives null if the command is missing or of another type.
    Guids = {C->CommandGUID(), Other->CommandGUID()};
    ASSERT_NE(Guids[0], Guids[1]);
  }
  void TearDown() override {
    SetMainWindowHook(&MainWindow);
    LoadObjectMouse::TearDown();
  }
  TLumaVISOObjectLoadObjectCommand* Find(int I) {
    return dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(Project->Store.FindCommandByGUID(Guids[I]));
  }
  // Both commands back at their own times, both selected, the dragged one current.
  void Reset() {
    // The pointers are fetched again since the previous run ended with an undo. The ASSERT below
    // only leaves Reset itself, which is why the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
    C = Find(0);
    Other = Find(1);
    ASSERT_TRUE(C && Other);
    {
      TStoreAccess edit(&Project->Store, true);
      // The two commands differ in preload and both fades, so a drag that copied the dragged
      // command's value to the other, instead of moving each by the same time, would show.
      for (auto [c, start, preload, in, out] : {std::tuple{C, 3 * Sec, 2 * Sec, 1 * Sec, 1 * Sec},
                                                std::tuple{Other, 12 * Sec, 1 * Sec, Sec / 2, 2 * Sec}}) {
        c->SetStartZeit(start);
        c->SetDauer(5 * Sec);
        c->SetPreloadTime(preload);
        c->SetASCTime_MoveStartZeit(in);
        c->SetASCTime_MoveDauer(out);
      }
    }
    Project->Store.UnSelectAll();
    // Multi-selection is on just while both are selected, so that the second Select keeps the
    // first. SetActualCommand then names the dragged one as current.
    Project->Store.MultiSelect = true;
    Project->Store.Select(C);
    Project->Store.Select(Other);
    Project->Store.MultiSelect = false;
    Project->Store.SetActualCommand(C);
  }
  void Send(QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Held) {
    // Real Qt events, unlike Drag, so the track's own press, move and release handling runs,
    // including its undo steps. Button is the one that changed, none for a move, and Held is what
    // is still down, none after the release.
    QMouseEvent e(Type, P, T->mapToGlobal(P), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(T, &e);
  }
  TSingleModeWindow Window;
  TLumaVISOObjectLoadObjectCommand* Other = nullptr;
  std::array<int32_t, 2> Guids{};
};

// With single mode off the preload and fade-area drags change every selected load-object command
// by the same time, each from its own value, as one undo step that takes all of them back; in
// single mode only the dragged command changes.
TEST_F(LoadObjectDragsTheSelection, EverySelectedCommandFollowsTheDragOutsideSingleMode) {
  const TEachSelectedDrag drags[] = {
      {"preload", -1, Qt::LeftButton, &TLumaVISOObjectLoadObjectCommand::GetPreloadTime, -1},
      {"fade-in area, right", 1, Qt::RightButton, &TLumaVISOObjectLoadObjectCommand::ASCTime_MoveStartZeit, 1},
      {"fade-out area, right", 2, Qt::RightButton, &TLumaVISOObjectLoadObjectCommand::ASCTime_MoveDauer, -1},
  };
  const int64_t perPixel = T->PixelToPosition(101) - T->PixelToPosition(100);
  for (const TEachSelectedDrag& d : drags)
    for (const bool single : {false, true}) {
      const std::string name = std::string(d.Name) + (single ? ", single mode" : "");
      Window.Single = single;
      ASSERT_NO_FATAL_FAILURE(Reset());
      const int64_t before[2] = {(C->*d.Value)(), (Other->*d.Value)()};
      // The preload stretch has no handle, so it is grabbed 3 pixels inside its left end and 10
      // pixels below the handles.
      const QPoint p = d.Handle < 0 ? QPoint(T->PositionToPixel(C->GetMinPosition()) + 3, Mid(HandleRect(0)).y() + 10)
                                    : Mid(HandleRect(d.Handle));
      Project->Steps.clear();
      Send(QEvent::MouseButtonPress, p, d.Button, d.Button);
      ASSERT_NE(T->GetMehrSpurModus(), msmIdle) << name;
      const int from = T->MausPos.x();  // the press puts the pointer on the dragged edge
      // Two moves, to 6 and then 12 pixels from the press, must add up to 12. Adding each offset
      // to the one before would give 18.
      for (int px : {6, 12}) Send(QEvent::MouseMove, QPoint(from + px, p.y()), Qt::NoButton, d.Button);
      Send(QEvent::MouseButtonRelease, QPoint(from + 12, p.y()), d.Button, Qt::NoButton);
      const int64_t moved = d.Sign * (T->PixelToPosition(from + 12) - T->PixelToPosition(from));
      // If the drag covered no time, a command that failed to follow would look the same as one
      // that did.
      ASSERT_NE(moved, 0);
      EXPECT_NEAR(double((C->*d.Value)()), double(before[0] + moved), double(perPixel)) << name;
      EXPECT_NEAR(double((Other->*d.Value)()), double(before[1] + (single ? 0 : moved)), double(perPixel)) << name;
      // The list was cleared before the press, so both entries come from this drag, and a single
      // Undo(1) has to restore both commands.
      ASSERT_EQ(Project->Steps.size(), 2) << name << ": " << Project->Steps.join(QStringLiteral(", ")).toStdString();
      ASSERT_TRUE(Project->Undo.Undo(1)) << name;
      ASSERT_TRUE(Find(0) && Find(1)) << name;
      // Undo must bring back the exact value, so unlike the drag checks there is no pixel of
      // tolerance.
      EXPECT_EQ((Find(0)->*d.Value)(), before[0]) << name << ": undo";
      EXPECT_EQ((Find(1)->*d.Value)(), before[1]) << name << ": undo";
    }
}

}  // namespace
