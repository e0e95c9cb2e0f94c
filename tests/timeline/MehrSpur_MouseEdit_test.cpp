// Mouse editing on the tracks: moving, resizing and snapping commands, rubber-band selection
// and dropping files, each edit as one undo step that undo takes back.

#include "MehrSpurTestSupport.h"
#include "timeline/MehrSpur_Component_Cursor.h"

#include "ui/Form_ORV.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

using namespace mstest;

class MouseEdit : public TimelineTest {
 protected:
  int64_t StartOf(int32_t Guid) { return Project->Store.FindCommandByGUID(Guid)->StartZeit(); }
  int64_t DauerOf(int32_t Guid) { return Project->Store.FindCommandByGUID(Guid)->Dauer(); }
  // Positions the pixels DX move a position by at the current zoom.
  int64_t Delta(int64_t From, int DX) {
    return Timeline->PixelToPosition(X(From) + DX) - Timeline->PixelToPosition(X(From));
  }
};

// A drag must move the command by the mouse's distance, record before and after, and undo must
// put it back (redo forward again).
TEST_F(MouseEdit, MoveCommandRecordsOneUndoStep) {
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  const int32_t guid = a->CommandGUID();
  const QPoint p(X(2 * Sec + Sec / 2), MidY(Track0));
  const int64_t want = 2 * Sec + Delta(2 * Sec, 120);
  Press(Track0, p);
  for (int dx = 20; dx <= 120; dx += 20) Move(Track0, p + QPoint(dx, 0));
  Release(Track0, p + QPoint(120, 0));
  EXPECT_EQ(StartOf(guid), want);
  EXPECT_EQ(DauerOf(guid), 1 * Sec);
  EXPECT_EQ(Project->Steps, QStringList({"before:Move command(s)", "after:Move command(s)"}));
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_EQ(StartOf(guid), 2 * Sec);
  ASSERT_TRUE(Project->Undo.Redo(1));
  EXPECT_EQ(StartOf(guid), want);
}

// Dragging a command down onto the next track of its class gives it that track's address.
TEST_F(MouseEdit, MoveCommandOntoAnotherTrack) {
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  const QPoint p(X(2 * Sec + Sec / 2), MidY(Track0));
  const QPoint below(p.x(), Track0->height() + MidY(Track1));  // Track0 keeps the mouse
  Press(Track0, p);
  Move(Track0, p + QPoint(0, 8));
  Move(Track0, below);
  Release(Track0, below);
  EXPECT_EQ(a->Address(), Track1->FAddress);
  EXPECT_EQ(a->StartZeit(), 2 * Sec);
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_EQ(Project->Store.FindCommandByGUID(a->CommandGUID())->Address(), 0);
}

// A press and release without a move is no edit: no undo step.
TEST_F(MouseEdit, ClickWithoutMoveRecordsNothing) {
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  const QPoint p(X(2 * Sec + Sec / 2), MidY(Track0));
  Press(Track0, p);
  Release(Track0, p);
  EXPECT_TRUE(a->Selected());
  EXPECT_TRUE(Project->Steps.isEmpty());
}

// A drag whose release never came (the mouse was taken away) ends its step at the next press on
// a command: no before snapshot stays open, and undo takes back just that drag.
TEST_F(MouseEdit, ADragWithoutItsReleaseEndsItsStepAtTheNextPress) {
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  const int32_t guid = a->CommandGUID();
  const QPoint p(X(2 * Sec + Sec / 2), MidY(Track0));
  Press(Track0, p);
  for (int dx = 20; dx <= 60; dx += 20) Move(Track0, p + QPoint(dx, 0));
  const int64_t moved = StartOf(guid);
  ASSERT_NE(moved, 2 * Sec);
  const QPoint q(X(moved + Sec / 2), MidY(Track0));
  Press(Track0, q);
  EXPECT_EQ(Project->Steps, QStringList({"before:Move command(s)", "after:Move command(s)"}));
  EXPECT_FALSE(Project->Undo.BeforePending());
  Release(Track0, q);
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_EQ(StartOf(guid), 2 * Sec);
}

// The wave commands' mouse states record their own undo texts, whichever track runs the edit.
struct WaveStateText {
  TMehrSpurmodus Mode;
  const char* Text;
};
class MouseEditWaveStates : public MouseEdit, public ::testing::WithParamInterface<WaveStateText> {};

TEST_P(MouseEditWaveStates, TheDragRecordsTheStatesText) {
  Make(0, 2 * Sec, 1 * Sec);
  const QPoint p(X(2 * Sec + Sec / 2), MidY(Track0));
  Press(Track0, p);
  Track0->SetMehrSpurModus(GetParam().Mode);
  Move(Track0, p + QPoint(20, 0));
  Release(Track0, p + QPoint(20, 0));
  const QString text = QString::fromUtf8(GetParam().Text);
  EXPECT_EQ(Project->Steps, QStringList({"before:" + text, "after:" + text}));
}

INSTANTIATE_TEST_SUITE_P(States10To16, MouseEditWaveStates,
                         ::testing::Values(WaveStateText{msmWRMovePlayFromPosition, "Wave-command: playfrom position"},
                                           WaveStateText{msmWRMoveFadeIn, "Wave-command: fade in"},
                                           WaveStateText{msmWRMoveFadeOut, "Wave-command: fade out"},
                                           WaveStateText{msmWRMoveVolumeL, "Wave-command: volume L"},
                                           WaveStateText{msmWRMoveVolumeR, "Wave-command: volume R"},
                                           WaveStateText{msmWVMoveLPoints, "Volume-command: Move Left-channel"},
                                           WaveStateText{msmWVMoveRPoints, "Volume-command: Move Right-channel"}));

// The edges of a selected command resize it: the right edge the duration, the left edge the
// start with the end kept.
TEST_F(MouseEdit, EdgesResizeTheSelectedCommand) {
  TTLCommand* a = Make(0, 2 * Sec, 2 * Sec);
  const int32_t guid = a->CommandGUID();
  Project->Store.Select(a);
  const int y = MidY(Track0);
  const int right = X(4 * Sec);
  Press(Track0, QPoint(right - 1, y));
  Move(Track0, QPoint(right + 30, y));
  Move(Track0, QPoint(right + 60, y));
  Release(Track0, QPoint(right + 60, y));
  const int64_t longer = 2 * Sec + Delta(4 * Sec, 60);
  EXPECT_EQ(StartOf(guid), 2 * Sec);
  EXPECT_EQ(DauerOf(guid), longer);
  EXPECT_EQ(Project->Steps.value(0), "before:Change duration");

  const int left = X(2 * Sec);
  Press(Track0, QPoint(left + 1, y));
  Move(Track0, QPoint(left + 41, y));
  Release(Track0, QPoint(left + 41, y));
  // The press puts the mouse on the edge itself, so the edge follows the full 41 pixels.
  const int64_t moved = Delta(2 * Sec, 41);
  EXPECT_EQ(StartOf(guid), 2 * Sec + moved);
  EXPECT_EQ(StartOf(guid) + DauerOf(guid), 2 * Sec + longer);
  EXPECT_EQ(Project->Steps.size(), 4);
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_EQ(StartOf(guid), 2 * Sec);
  EXPECT_EQ(DauerOf(guid), longer);
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_EQ(DauerOf(guid), 2 * Sec);
}

struct SnapCase {
  const char* Name;
  bool Snap;
  int GapPixels;  // distance left between A's end and B's start where the mouse stops
  bool WantSnapped;
};

class MouseSnap : public MouseEdit, public testing::WithParamInterface<SnapCase> {};

// Moving A's end close to B's start snaps it there when snapping is on and the gap is within
// the snap range; otherwise A ends where the mouse put it.
TEST_P(MouseSnap, MovedEndSnapsToTheNextCommand) {
  const SnapCase c = GetParam();
  MainWindow.SnapMode = c.Snap;
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  Make(0, 6 * Sec, 1 * Sec);
  Timeline->SetLocator(9 * Sec);  // out of the way
  const int32_t guid = a->CommandGUID();
  const int y = MidY(Track0);
  const QPoint p(X(2 * Sec + Sec / 2), y);
  const int dx = X(6 * Sec) - X(3 * Sec) - c.GapPixels;
  Press(Track0, p);
  Move(Track0, p + QPoint(dx, 0));
  Release(Track0, p + QPoint(dx, 0));
  if (c.WantSnapped)
    EXPECT_EQ(StartOf(guid), 5 * Sec);  // the end sits on B's start (the store keeps it 1 below)
  else
    EXPECT_EQ(StartOf(guid), 2 * Sec + Delta(2 * Sec + Sec / 2, dx));
}

INSTANTIATE_TEST_SUITE_P(Snapping, MouseSnap,
                         testing::Values(SnapCase{"SnapOnNear", true, 3, true},
                                         SnapCase{"SnapOnFar", true, 25, false},
                                         SnapCase{"SnapOff", false, 3, false}),
                         [](const testing::TestParamInfo<SnapCase>& i) { return std::string(i.param.Name); });

// The ends of the marked area are snap targets as well.
TEST_F(MouseEdit, MovedStartSnapsToTheAreaStart) {
  MainWindow.SnapMode = true;
  TTLCommand* a = Make(0, 6 * Sec, 1 * Sec);
  Timeline->SetLocator(9 * Sec);
  Timeline->SetAreaStart(3 * Sec);
  Timeline->SetAreaStop(8 * Sec);
  const QPoint p(X(6 * Sec + Sec / 2), MidY(Track0));
  const int dx = X(3 * Sec) - X(6 * Sec) + 4;  // 4 pixels right of the area start
  Press(Track0, p);
  Move(Track0, p + QPoint(dx, 0));
  Release(Track0, p + QPoint(dx, 0));
  EXPECT_EQ(a->StartZeit(), 3 * Sec);
}

// A rectangle dragged over empty space selects the commands inside it on every track it
// covers, and only those; a plain click on empty space sets the locator and unselects.
TEST_F(MouseEdit, RubberBandSelectsAcrossTracks) {
  TTLCommand* in0 = Make(0, 2 * Sec, 1 * Sec);
  TTLCommand* out0 = Make(0, 7 * Sec, 1 * Sec);
  TTLCommand* in1 = Make(1, 3 * Sec, 1 * Sec);
  const int y0 = MidY(Track0);
  const QPoint from(X(1 * Sec), y0);
  // Down into the second track, in Track0's coordinates (the press keeps the mouse).
  const QPoint to(X(5 * Sec), Track0->height() + MidY(Track1));
  Press(Track0, from);
  Move(Track0, from + QPoint(10, 5));
  EXPECT_TRUE(Timeline->SelectRectActive());
  Move(Track0, to);
  Release(Track0, to);
  EXPECT_FALSE(Timeline->SelectRectActive());
  EXPECT_TRUE(in0->Selected());
  EXPECT_TRUE(in1->Selected());
  EXPECT_FALSE(out0->Selected());
  EXPECT_TRUE(Project->Steps.isEmpty());  // selecting is no edit

  Press(Track0, QPoint(X(5 * Sec), y0));
  Release(Track0, QPoint(X(5 * Sec), y0));
  EXPECT_FALSE(in0->Selected());
  EXPECT_FALSE(in1->Selected());
  EXPECT_EQ(Timeline->Locator(), Timeline->PixelToPosition(X(5 * Sec)));
}

// Dropping files: a plain file becomes the track's command at the drop position, a macro file
// goes to the project's macro insert; a missing file is logged and skipped; one undo step.
TEST_F(MouseEdit, DroppedFilesBecomeCommandsAtTheDropPosition) {
  const QString dir = lvtest::NewTempDir(QStringLiteral("drop"));
  ASSERT_TRUE(lvtest::WriteFile(dir + "/clip.wav", "RIFF"));
  ASSERT_TRUE(lvtest::WriteFile(dir + "/show.ORV_Macro", "[x]"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(dir + "/clip.wav"), QUrl::fromLocalFile(dir + "/gone.wav"),
                QUrl::fromLocalFile(dir + "/show.ORV_Macro")});
  const QPoint at(X(4 * Sec), MidY(Track1));
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Track1, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Track1, &drop);
  EXPECT_TRUE(drop.isAccepted());
  TCommandList* l = Project->Store.GetCommandList(TTLCommand::StaticClass(), Track1->FAddress, false);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->CommandCount(), 1);
  EXPECT_EQ(l->GetCommand(0)->Comment(), "clip.wav");
  EXPECT_EQ(l->GetCommand(0)->StartZeit(), Timeline->PixelToPosition(at.x()));
  // The macro goes behind the dropped file.
  EXPECT_EQ(Project->Macros, QStringList(QStringLiteral("show.ORV_Macro@%1:%2")
                                             .arg(Timeline->PixelToPosition(at.x()) + 2 * Sec)
                                             .arg(Track1->FAddress)));
  EXPECT_EQ(Project->Steps, QStringList({"before:Drop file(s)", "after:Drop file(s)"}));
  EXPECT_TRUE(Timeline->Actual_DragDropFileName.isEmpty());
  ASSERT_TRUE(Project->Undo.Undo(1));
  l = Project->Store.GetCommandList(TTLCommand::StaticClass(), Track1->FAddress, false);
  EXPECT_TRUE(!l || l->CommandCount() == 0);
}

// Files dropped in either drop mechanism reach the track; the tracks follow the basic drop flag.
TEST_F(MouseEdit, TracksTakeFilesInBothDropMechanisms) {
  TFormORV form;
  Timeline->setParent(&form);
  const QString dir = lvtest::NewTempDir(QStringLiteral("dropmode"));
  ASSERT_TRUE(lvtest::WriteFile(dir + "/clip.wav", "RIFF"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(dir + "/clip.wav")});
  int64_t at = 1 * Sec;
  for (const bool basic : {false, true}) {
    SetBasicFileDropEnabled(basic);
    EXPECT_EQ(Track1->DropMechanism(), basic ? fdmFileDrop : fdmOLEDrop);
    EXPECT_TRUE(Track1->acceptDrops());
    const QPoint p(X(at), MidY(Track1));
    QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Track1, &enter);
    EXPECT_TRUE(enter.isAccepted()) << basic;
    QDropEvent drop(QPointF(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Track1, &drop);
    EXPECT_TRUE(drop.isAccepted()) << basic;
    at += 3 * Sec;
  }
  TCommandList* l = Project->Store.GetCommandList(TTLCommand::StaticClass(), Track1->FAddress, false);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->CommandCount(), 2);
  Timeline->setParent(nullptr);  // the fixture owns it
}

// Commands dragged from a track of the same project land with their earliest start at the drop
// position on the target track; data naming another project is refused.
TEST_F(MouseEdit, DroppedCommandsMoveToTheTrack) {
  TTLCommand* a = Make(0, 1 * Sec, 1 * Sec);
  TTLCommand* b = Make(0, 3 * Sec, 1 * Sec);
  const QString ids = QString::number(a->CommandGUID()) + " " + QString::number(b->CommandGUID());
  QMimeData foreign;
  foreign.setData(CommandsMimeType, ("12345\n" + ids).toUtf8());
  EXPECT_FALSE(Track1->DragDropEvent(nullptr, &foreign, X(5 * Sec), 5));
  EXPECT_EQ(a->Address(), 0);
  QMimeData mime;
  mime.setData(CommandsMimeType,
               (QString::number(reinterpret_cast<quintptr>(&Project->Store)) + "\n" + ids).toUtf8());
  ASSERT_TRUE(Track1->DragDropEvent(nullptr, &mime, X(5 * Sec), 5));
  const int64_t at = Timeline->PixelToPosition(X(5 * Sec));
  EXPECT_EQ(a->Address(), Track1->FAddress);
  EXPECT_EQ(b->Address(), Track1->FAddress);
  EXPECT_EQ(a->StartZeit(), at);
  EXPECT_EQ(b->StartZeit(), at + 2 * Sec);
}

// Guards against an edit-mode change whose cursor never reaches the track the mouse is on.
TEST_F(MouseEdit, EditModeCursorGoesToTheTrackThatCapturedTheMouse) {
  Track1->grabMouse();
  SetDefaultCursorOfTrackWithMouse(121);
  Track1->releaseMouse();
  EXPECT_EQ(Track1->DefaultCursor(), 121);
  Timeline->grabMouse();  // not a track: nothing changes
  SetDefaultCursorOfTrackWithMouse(122);
  Timeline->releaseMouse();
  EXPECT_EQ(Track1->DefaultCursor(), 121);
  EXPECT_NE(Track0->DefaultCursor(), 121);
}

}  // namespace
