// Drag editing: commands in progress, moving the selection, track creation, snapping, and the
// commands' mouse handling on a track.

#include "StoreTestSupport.h"

using namespace storetest;

namespace {

class DragInProgress : public StoreFixture {
 protected:
  // A dragged command D after a command P that stays put, in one list.
  void SetUp() override {
    StoreFixture::SetUp();
    far = Cmd(0, 0, 2);    // 0..2 s
    prev = Cmd(0, 10, 2);  // 10..12 s
    dragged = Cmd(0, 20, 3);  // 20..23 s
    Store->ClearCommandsInProgress(dragged);
    ASSERT_TRUE(Store->AddCommandInProgress(dragged, cipaMoveCommand, false));
  }
  int64_t Step(double Seconds) {
    int64_t dx = static_cast<int64_t>(Seconds * Sec);
    int32_t dy = 0;
    EXPECT_TRUE(Store->ProcessCommandsInProgress(dragged, msmMoveCommand, dx, dy));
    return dx;
  }
  TTestCommand *far = nullptr, *prev = nullptr, *dragged = nullptr;
};

TEST_F(DragInProgress, StopsFlushAtAStayingNeighbourOrJumpsOverIt) {
  // Guards against a dragged command overlapping the command before it, and against it
  // refusing to jump over that command onto free space.
  EXPECT_EQ(Step(-9), -8 * Sec);  // stops at the end of prev (12 s)
  EXPECT_EQ(dragged->StartZeit(), 12 * Sec);
  EXPECT_EQ(Step(-8), -8 * Sec);  // 4..7 s: past prev, onto free space
  EXPECT_EQ(dragged->StartZeit(), 4 * Sec);
  EXPECT_EQ(List(0)->GetCommand(1), dragged);
}

TEST_F(DragInProgress, JumpOntoOccupiedSpaceStaysFlush) {
  // Guards against a jump landing on another command.
  EXPECT_EQ(Step(-19), -8 * Sec);  // 1..4 s would overlap far (0..2 s)
  EXPECT_EQ(dragged->StartZeit(), 12 * Sec);
}

TEST_F(DragInProgress, ModifierKeysAndTheZeroLimit) {
  // Guards against Shift not lifting the neighbour limits, Ctrl not locking the drag to
  // vertical moves, and a dragged command ending before 0.
  Window.Ctrl = true;
  EXPECT_EQ(Step(-5), 0);
  Window.Ctrl = false;
  Edit([&] {
    prev->DeleteCommand();
    far->DeleteCommand();
  });
  EXPECT_EQ(Step(-50), -20 * Sec);
  EXPECT_EQ(dragged->StartZeit(), 0);
}

TEST_F(DragInProgress, ActionsCombineAndOnlyTheOwnerProcesses) {
  // Guards against two move actions on one command leaving only the last one, and a command
  // that does not own the set moving it.
  EXPECT_FALSE(Store->AddCommandInProgress(dragged, cipaMoveCommand, false));
  EXPECT_TRUE(Store->AddCommandInProgress(prev, cipaMoveStartZeit, true));
  EXPECT_TRUE(Store->AddCommandInProgress(prev, cipaMoveDauer, false));
  ASSERT_EQ(Store->CommandsInProgressCount(), 2);
  for (int32_t i = 0; i < 2; ++i)
    EXPECT_EQ(Store->GetCommandsInProgressAction(i), cipaMoveCommand);
  EXPECT_EQ(Store->GetCommandsInProgressAction(5), cipaNull);
  int64_t dx = Sec;
  int32_t dy = 0;
  EXPECT_FALSE(Store->ProcessCommandsInProgress(prev, msmMoveCommand, dx, dy));
  EXPECT_FALSE(Store->ProcessCommandsInProgress(dragged, msmIdle, dx, dy));
  EXPECT_TRUE(Store->IsCommandsInProgressOwner(dragged));
  EXPECT_FALSE(Store->IsCommandsInProgressOwner(prev));
  // Both move together; prev no longer limits the drag.
  EXPECT_EQ(Step(-9), -8 * Sec);  // far ends at 2 s: prev (10 s) stops at 2 s
  EXPECT_EQ(prev->StartZeit(), 2 * Sec);
  EXPECT_EQ(dragged->StartZeit(), 12 * Sec);
}

TEST_F(DragInProgress, DeletingAndClearingDropEveryReference) {
  // Guards against a command in progress being freed while the set still points at it.
  Store->AddCommandInProgress(prev, cipaMoveCommand, false);
  Edit([&] { prev->DeleteCommand(); });
  EXPECT_EQ(Store->CommandsInProgressCount(), 1);
  Store->ClearCommandsInProgress(nullptr);
  EXPECT_EQ(Store->CommandsInProgressCount(), 0);
  EXPECT_EQ(dragged->CommandInProgressObject(), nullptr);
  EXPECT_EQ(Store->CommandsInProgressOwner(), nullptr);
  EXPECT_FALSE(Store->AddCommandInProgress(dragged, cipaMoveCommand, false));  // no owner
}

class DragSelection : public StoreFixture {};

TEST_F(DragSelection, AddressMoveStopsAtTheFirstCommandLeavingItsRange) {
  // Guards against part of a selection moving to other tracks while the rest stays, and
  // commands of another track type moving along.
  TTestCommand* low = Cmd(1, 0, 1);
  TTestCommand* high = Cmd(297, 0, 1);
  auto* other = Make<TTestOtherTrackCommand>(2, 0, Sec);
  Store->MultiSelect = true;
  low->SetSelected(true);
  high->SetSelected(true);
  other->SetSelected(true);
  Store->SetActualCommand(low);
  Services.PCOMs.push_back(other);
  TFakeTrack* base = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 1);
  int32_t diff = 5;
  Store->Selected_MoveAddress(diff, Timeline.Handle(base), true);
  EXPECT_EQ(diff, 2);  // 297 + 2 = 299, the highest address
  EXPECT_EQ(low->Address(), 3);
  EXPECT_EQ(high->Address(), 299);
  EXPECT_EQ(List(3)->GetCommand(0), low);
  EXPECT_EQ(other->Address(), 2);
  // The tracks the moved commands need exist now, with one free track after low.
  const TSpurControlClass cls = TTestCommand::StaticClass()->SpurControlClass();
  EXPECT_NE(Timeline.Find(cls, 3), nullptr);
  EXPECT_NE(Timeline.Find(cls, 4), nullptr);
  EXPECT_NE(Timeline.Find(cls, 299), nullptr);
  EXPECT_EQ(Timeline.Find(NamedClassIdentity(QStringLiteral("TOtherSpurControl")), 2), nullptr);  // PCOM: never
  EXPECT_TRUE(Timeline.Visible);
}

TEST_F(DragSelection, TimeMoveKeepsEveryStartAtOrAboveZero) {
  // Guards against a selection dragged left pushing its earliest command before 0.
  TTestCommand* p = Cmd(0, 3, 1);
  TTestCommand* q = Cmd(1, 5, 1);
  Store->MultiSelect = true;
  p->SetSelected(true);
  q->SetSelected(true);
  int64_t diff = -10 * Sec;
  Store->Selected_MoveStartZeit(diff);
  EXPECT_EQ(diff, -3 * Sec);
  EXPECT_EQ(p->StartZeit(), 0);
  EXPECT_EQ(q->StartZeit(), 2 * Sec);
}

constexpr int64_t NoLocator = -1000 * Sec;

struct SnapCase {
  const char* name;
  int64_t locator;
  double samplesPerPixel;
  double newPos;
  double want;
};

class DragSnap : public StoreFixture, public testing::WithParamInterface<SnapCase> {};

TEST_P(DragSnap, SnapsToLocatorAndNearestEdge) {
  // Guards against snapping to something out of range, the locator losing to a nearer edge,
  // and a zero zoom factor snapping at all.
  const SnapCase& p = GetParam();
  TTestCommand* self = Cmd(0, 0, 1);
  Cmd(0, 10, 2);  // edges at 10 s and 12 s
  TFakeTrack* track = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0);
  track->Lists.push_back(List(0));
  Timeline.Current = track;
  Timeline.LocatorPos = p.locator;
  const int64_t got = Store->SnapPos(self, static_cast<int64_t>(p.newPos * Sec), 0,
                                     static_cast<float>(p.samplesPerPixel * Sec), false, false, 5);
  EXPECT_EQ(got, static_cast<int64_t>(p.want * Sec)) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    DragSnapCases, DragSnap,
    testing::Values(SnapCase{"nearest edge", NoLocator, 0.2, 10.4, 10}, SnapCase{"end edge", NoLocator, 0.2, 11.6, 12},
                    SnapCase{"out of range", NoLocator, 0.1, 10.6, 10.6},
                    SnapCase{"locator beats a nearer edge", 105 * Sec / 10, 0.2, 10.1, 10.5},
                    SnapCase{"no zoom factor", 105 * Sec / 10, 0, 10.1, 10.1},
                    SnapCase{"own points skipped", NoLocator, 0.2, 0.9, 0.9}));

TEST_F(DragSnap, SnapModeOffNeverSnaps) {
  // Guards against snapping while the user switched it off.
  Cmd(0, 10, 2);
  Window.SnapMode = false;
  EXPECT_EQ(Store->SnapPos(nullptr, 10 * Sec + 1, 0, static_cast<float>(Sec), false, false, 5), 10 * Sec + 1);
}

// ---- the command's own mouse handling ----

struct PressCase {
  const char* name;
  bool selected;
  TScanCommandMode scan;
  int32_t x;  // pixels; the command spans 1000..2000 (1 s .. 2 s at 1 ms per pixel)
  TMehrSpurmodus want;
};

class DragPress : public StoreFixture, public testing::WithParamInterface<PressCase> {};

TEST_P(DragPress, ModeOnAMousePress) {
  // Guards against edge handles on unselected commands, handles in the middle of a command,
  // and a press starting a new mode while one runs.
  const PressCase& p = GetParam();
  TTestCommand* c = Cmd(0, 1, 1);
  if (p.selected) c->SetSelected(true);
  TFakeTrack* t = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0);
  t->Mouse.MausPos = QPoint(p.x, 5);
  t->Mouse.MausKeys = 1;
  EXPECT_EQ(c->CalcCommandMehrSpurModus(Timeline.Handle(t), p.scan), p.want) << p.name;
  EXPECT_EQ(t->Mode, p.want) << p.name;
}

INSTANTIATE_TEST_SUITE_P(
    DragPressCases, DragPress,
    testing::Values(PressCase{"end handle", true, ScanAllModi, 2006, msmMoveDauer},
                    PressCase{"start handle", true, ScanAllModi, 998, msmMoveStartZeit},
                    PressCase{"middle", true, ScanAllModi, 1503, msmMoveCommand},
                    PressCase{"unselected edge", false, ScanAllModi, 2000, msmMoveCommand},
                    PressCase{"base modes only", true, ScanBaseModi, 2000, msmMoveCommand},
                    PressCase{"extended modes only, middle", true, ScanExtendedmodi, 1500, msmIdle},
                    PressCase{"outside", true, ScanAllModi, 2100, msmIdle}));

TEST_F(DragPress, NoNewModeWhileOneRuns) {
  // Guards against a second press restarting a drag in the middle of one.
  TTestCommand* c = Cmd(0, 1, 1);
  TFakeTrack* t = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0);
  t->Mode = msmMoveLocator;
  t->Mouse.MausPos = QPoint(1500, 5);
  EXPECT_EQ(c->CalcCommandMehrSpurModus(Timeline.Handle(t), ScanAllModi), msmIdle);
  EXPECT_EQ(c->GetModeDescription(msmIdle, GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle)), QString());
}

TEST_F(DragPress, DragStepMovesTheSelectionAndChecksTheProjectLength) {
  // Guards against a drag step moving only the pressed command of a selection, and the
  // project length not being checked after a move.
  TTestCommand* c = Cmd(0, 1, 1);
  TTestCommand* d = Cmd(0, 5, 1);
  Store->MultiSelect = true;
  d->SetSelected(true);
  TFakeTrack* t = Timeline.AddFakeTrack(TTestCommand::StaticClass()->SpurControlClass(), 0);
  t->Mouse.MausPos = QPoint(1500, 5);
  t->Mouse.MausKeys = 1;
  ASSERT_EQ(c->CalcCommandMehrSpurModus(Timeline.Handle(t), ScanAllModi), msmMoveCommand);
  EXPECT_TRUE(c->Selected());
  EXPECT_EQ(t->Mouse.MausToCommandXOffset, Sec / 2);
  t->Mouse.MausMoved = true;
  t->Mouse.MausPosOld = t->Mouse.MausPos;
  t->Mouse.MausPos = QPoint(3500, 5);
  Timeline.NextDeltaX = 2 * Sec;
  EXPECT_TRUE(c->CommandMehrSpurModusVerarbeitung(Timeline.Handle(t)));
  EXPECT_EQ(c->StartZeit(), 3 * Sec);
  EXPECT_EQ(d->StartZeit(), 7 * Sec);
  EXPECT_EQ(t->Mouse.oldStartZeit, 1 * Sec);
  EXPECT_EQ(Owner.LengthChecks, 1);
  t->Mouse.MausMoved = false;
  EXPECT_FALSE(c->CommandMehrSpurModusVerarbeitung(Timeline.Handle(t)));
}

TEST_F(DragPress, SnapTargetsAndHintTexts) {
  // Guards against a zero-length command offering its end twice and hint texts losing their
  // fixed parts.
  TTestCommand* c = Cmd(0, 1, 0);
  int64_t best = Int64MAX;
  EXPECT_EQ(c->SnapToCommandEdges(Sec + 5, 0, 0, 10 * Sec, best), Sec);
  EXPECT_EQ(best, 5);
  TTestCommand* e = Cmd(1, 1, 2);
  e->SetComment(QStringLiteral("note"));
  best = Int64MAX;
  EXPECT_EQ(e->SnapToCommandEdges(3 * Sec - 7, 0, 0, 10 * Sec, best), 3 * Sec);
  const QString hint = e->GetModeDescription(msmMoveDauer, GmdlSet(gmdlFirst));
  EXPECT_TRUE(hint.startsWith(QStringLiteral("[TestCommand #0 @address[1]]\r\nChange duration (Right: Scale left aligned)\r\n")))
      << hint.toStdString();
  EXPECT_TRUE(hint.endsWith(QStringLiteral("\r\nComment: note\r\n")));
  EXPECT_TRUE(e->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle)).startsWith(QStringLiteral("\r\n Position: ")));
}

TEST_F(DragPress, BaseCommandTreeIsASingleRoot) {
  // Guards against the parameter tree of a plain command growing nodes it has none for.
  struct TTree : ICommandTreeEditor {
    std::vector<TVirtualTreeNodeData_Command_InTreeEditor> Nodes;
    TVirtualNode* AddChild(TVirtualNode*, const TVirtualTreeNodeData_Command_InTreeEditor& D) override {
      Nodes.push_back(D);
      return reinterpret_cast<TVirtualNode*>(Nodes.size());
    }
  } tree;
  TTestCommand* c = Cmd(0, 1, 1);
  EXPECT_FALSE(c->InTreeEditor_AddToTree(&tree, nullptr));
  ASSERT_EQ(tree.Nodes.size(), 1u);
  EXPECT_EQ(tree.Nodes[0].Command, c);
  EXPECT_EQ(tree.Nodes[0].Level, -1);
  EXPECT_EQ(tree.Nodes[0].ParameterIndex, -2);
  EXPECT_FALSE(c->InTreeEditor_AddToTree(nullptr, nullptr));
}

}  // namespace
