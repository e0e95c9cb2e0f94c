// Editing a warp with the mouse on a 400 x 400 preview, on the CPU: the handles are found by the
// pick ray through the editor record's matrices (a wrong sign or pan misses every handle), a
// double click inserts or deletes, a drag moves only what its handle and modifiers say, and a
// right click centres the view.
#include "MultiheadTestSupport.h"
#include "WarpEditorSupport.h"

#include "multihead/QMT_WarpConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "core/Globale_Definitionen_Setup.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QPushButton>

#include <cmath>

using namespace mhtest;

namespace {

// Every expected number scales with this: the client size sent with each event and the pixel
// mapping both use it. In the editor view one pixel is 1 / 400 / 0.9, about 0.0028 plane units, so
// positions that went through whole pixels need tolerances above that.
constexpr int kView = 400;

class WarpEditing : public testing::Test {
 protected:
  void SetUp() override {
    FOld = WarpPresetsFolder;
    // The folder is a global, so it is redirected before the manager is built and put back in
    // TearDown. The trailing slash belongs to the value, because file names are appended directly.
    WarpPresetsFolder = lvtest::NewTempDir(QStringLiteral("warpedit")) + QLatin1Char('/');
    Manager = std::make_unique<TQMT_WarpConfiguration_Manager>(nullptr);
    Warp = std::make_unique<TQMT_WarpConfiguration>(Manager.get(), QString(), wtWarp);
    // The first paint must come before any PixelOf or Send, since both depend on the editor record
    // it fills.
    Paint();
  }
  void TearDown() override {
    // The warp was built with a raw pointer to the manager, so it goes first. The dialog hook is
    // static and would otherwise carry over into the next test.
    Warp.reset();
    Manager.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    WarpPresetsFolder = FOld;
  }
  // What a repaint of the preview does: the editor record (matrices, handles) brought up to date.
  void Paint() { ASSERT_NE(Warp->Prepare_Rendering(&View, 0, true), nullptr); }
  // Where a point in destination space shows in the preview.
  QPoint PixelOf(const TD3DXVector3& P) const { return EditorPixelOf(*Warp, P, kView, kView); }
  // The message and the button state are independent: a press passes LHeld true, a release leaves
  // it false. The result is taken before the repaint, which lets the next event find the handles
  // at their new places.
  bool Send(int32_t Msg, QPoint At, bool LHeld = false, bool Shift = false, bool Ctrl = false, bool RHeld = false) {
    TQMT_EditorMouseInput m;
    m.Pos = At;
    m.ClientSize = QSize(kView, kView);
    m.LButton = LHeld;
    m.RButton = RHeld;
    m.Shift = Shift;
    m.Ctrl = Ctrl;
    const bool r = Warp->ProccessMouseEditing(m, Msg);
    Paint();
    return r;
  }
  // Hover, press and drag from one pixel to another, the button kept down.
  void Drag(QPoint From, QPoint To, bool Shift = false) {
    // The hover goes out with no button and no Shift. No release follows, so callers check the
    // warp while the drag is still in progress.
    Send(emmMouseMove, From);
    Send(emmLButtonDown, From, true, Shift);
    Send(emmMouseMove, To, true, Shift);
  }
  // The hook stays installed until it is replaced or cleared, so Answer is captured by value.
  static void AnswerEveryQuestion(int32_t Answer) {
    TORVDialogWithTimeOut::SetShownHook([Answer](TORVDialogWithTimeOut* Box) {
      for (QPushButton* b : Box->Buttons())
        if (Box->ButtonResult(b) == Answer) b->click();
    });
  }
  // Null means that no point was inserted on the top edge: the next point is then the following
  // corner, not a line point.
  TQMT_WarpBezierPoint* LinePointAfterTopLeft() {
    TQMT_WarpBezierPoint* p = Warp->TopLine()->NextPoint;
    return p && p->PointType == wptPointInLine ? p : nullptr;
  }
  std::unique_ptr<TQMT_WarpConfiguration_Manager> Manager;
  std::unique_ptr<TQMT_WarpConfiguration> Warp;
  TQMT_D3D12_Renderer_CommandManager View;  // the editor's view identity, no device

 private:
  QString FOld;
};

TEST_F(WarpEditing, TheSameMoveWhileDraggingChangesNothing) {
  const QPoint corner = PixelOf(Warp->TopLine()->DestPosition);
  EXPECT_TRUE(Send(emmMouseMove, corner));  // hovered
  EXPECT_TRUE(Send(emmLButtonDown, corner, true));
  EXPECT_EQ(Warp->FEdited_WarpPoint, Warp->TopLine());
  EXPECT_TRUE(Send(emmMouseMove, corner + QPoint(20, 10), true));
  EXPECT_FALSE(Send(emmMouseMove, corner + QPoint(20, 10), true));
  // The corner went where the mouse took it.
  EXPECT_EQ(PixelOf(Warp->TopLine()->DestPosition), corner + QPoint(20, 10));
  EXPECT_TRUE(Warp->IsDirty());
}

struct TInsertCase {
  const char* Name;
  float X, Y;  // destination space
  bool Shift, Ctrl;
  bool LinePoint;
};

class WarpInsert : public WarpEditing, public testing::WithParamInterface<TInsertCase> {};

TEST_P(WarpInsert, ADoubleClickAddsTheRightKindOfPoint) {
  const TInsertCase c = GetParam();
  // The modifiers go with the double click itself; no hover or press comes before it.
  EXPECT_TRUE(Send(emmLButtonDblClk, PixelOf(Vec3_Set(c.X, c.Y, 0)), true, c.Shift, c.Ctrl));
  TQMT_WarpBezierPoint* sel = Warp->Selected_WarpPoint();
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(Warp->FEdited_WarpPoint, sel);
  if (c.LinePoint) {
    EXPECT_EQ(sel->PointType, wptPointInLine);
    EXPECT_EQ(Warp->FirstAdditionalPoint(), nullptr);
  } else {
    EXPECT_EQ(sel, Warp->FirstAdditionalPoint());
    // Destination space is centred on 0 with y up, source space runs from 0 to 1 with y down:
    // (0.1, 0.1) becomes (0.6, 0.4), and the left anchor lies at 0.35.
    EXPECT_NEAR(sel->SourcePosition.x, c.X + 0.5f, 0.01f);
    EXPECT_NEAR(sel->SourcePosition.y, 0.5f - c.Y, 0.01f);
    EXPECT_NEAR(sel->LeftAncor, sel->SourcePosition.x - 0.25f, 1e-5);
  }
}

// The cases share two positions, 0.4 and 0.04 below the top edge at y = 0.5, so at the same spot
// only the modifier decides the kind of point.
INSTANTIATE_TEST_SUITE_P(Cases, WarpInsert,
                         testing::Values(TInsertCase{"FarFromEveryCurve", 0.1f, 0.1f, false, false, false},
                                         TInsertCase{"NearTheTopEdge", 0.1f, 0.46f, false, false, true},
                                         TInsertCase{"ShiftTakesTheNearestEdge", 0.1f, 0.1f, true, false, true},
                                         TInsertCase{"CtrlAlwaysAnInnerPoint", 0.1f, 0.46f, false, true, false}),
                         [](const testing::TestParamInfo<TInsertCase>& I) { return std::string(I.param.Name); });

TEST_F(WarpEditing, ADoubleClickOnTheSelectedPointAsksBeforeDeleting) {
  const QPoint near = PixelOf(Vec3_Set(0.1f, 0.48f, 0));
  ASSERT_TRUE(Send(emmLButtonDblClk, near, true));
  TQMT_WarpBezierPoint* p = LinePointAfterTopLeft();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(Warp->Selected_WarpPoint(), p);
  // The handle is computed from the inserted point itself, as it need not lie on the clicked
  // pixel.
  const QPoint handle = PixelOf(p->DestPosition);
  AnswerEveryQuestion(IDNO);
  EXPECT_FALSE(Send(emmLButtonDblClk, handle, true));
  EXPECT_EQ(LinePointAfterTopLeft(), p);
  AnswerEveryQuestion(IDYES);
  EXPECT_TRUE(Send(emmLButtonDblClk, handle, true));
  EXPECT_EQ(LinePointAfterTopLeft(), nullptr);
  EXPECT_EQ(Warp->Selected_WarpPoint(), nullptr);

  // On a corner it only deselects, without a question.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut*) { ADD_FAILURE() << "asked"; });
  const QPoint corner = PixelOf(Warp->TopLine()->DestPosition);
  // Press and release on one pixel select the corner without moving it, which the double click
  // below needs.
  Send(emmMouseMove, corner);
  Send(emmLButtonDown, corner, true);
  Send(emmLButtonUp, corner);
  ASSERT_EQ(Warp->Selected_WarpPoint(), Warp->TopLine());
  EXPECT_TRUE(Send(emmLButtonDblClk, corner, true));
  EXPECT_EQ(Warp->Selected_WarpPoint(), nullptr);
  EXPECT_EQ(Warp->TopLine()->NextPoint, Warp->RightLine());
}

TEST_F(WarpEditing, AnInnerSourceHandleMovesTheSourceAloneOrWithShiftEverything) {
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    // The second pass starts again from a warp without the first pass's moved point.
    Warp->ClearPoints();
    TQMT_WarpBezierPoint* a = Warp->AddAdditionalPoint(Vec3_Set(0, 0, 0));
    Warp->SetSelected_WarpPoint(a);
    Paint();
    const TD3DXVector3 dest = a->DestPosition;
    const float left = a->LeftAncor, top = a->TopAncor;
    const QPoint from = PixelOf(a->MouseControlVectorSource);
    Drag(from, from + QPoint(40, 0), shift);
    // A point added at (0, 0) has its source at 0.5, so dx is the distance dragged: 40 / 400 /
    // 0.9, about 0.111. With Shift the left anchor goes from 0.25 to about 0.361.
    const float dx = a->SourcePosition.x - 0.5f;
    EXPECT_NEAR(dx, 40.0f / kView / 0.9f, 0.01f);  // 0.9: the editor view's margin
    EXPECT_NEAR(a->SourcePosition.y, 0.5f, 1e-4);
    EXPECT_NEAR(a->DestPosition.x, shift ? dest.x + dx : dest.x, 1e-5);
    EXPECT_NEAR(a->LeftAncor, shift ? left + dx : left, 1e-5);
    EXPECT_NEAR(a->TopAncor, top, 1e-4);
  }
}

TEST_F(WarpEditing, ASoftEdgeLinePointTakesItsFactorFromWhereItIsDragged) {
  Warp->SetWarpType(wtSoftedgeMaskWarp);
  Paint();
  ASSERT_TRUE(Send(emmLButtonDblClk, PixelOf(Vec3_Set(-0.1f, 0.48f, 0)), true));
  TQMT_WarpBezierPoint* p = LinePointAfterTopLeft();
  ASSERT_NE(p, nullptr);
  // This ends the press of the inserting double click, so that the drag starts from a released
  // button.
  Send(emmLButtonUp, PixelOf(p->DestPosition));
  Drag(PixelOf(p->DestPosition), PixelOf(Vec3_Set(0.2f, 0.5f, 0)));
  EXPECT_NEAR(p->DestPosition.x, 0.2f, 0.005f);
  // On the top edge the factor is x + 0.5, here 0.2 + 0.5.
  EXPECT_NEAR(p->SourceFactor, 0.7f, 0.005f);
}

TEST_F(WarpEditing, ARightClickAtThePreviousXCentresTheView) {
  Warp->SetPreview_EditorView(false);
  Paint();
  Send(emmMouseMove, QPoint(100, 50));
  EXPECT_FALSE(Send(emmRButtonDown, QPoint(150, 300), false, false, false, true));  // moved in x and y
  EXPECT_FALSE(Warp->Preview_EditorView());
  // This sets the previous position again, since the refused click was at x = 150.
  Send(emmMouseMove, QPoint(100, 50));
  EXPECT_TRUE(Send(emmRButtonDown, QPoint(100, 300), false, false, false, true));
  EXPECT_TRUE(Warp->Preview_EditorView());
  // The click is measured from the centre: (100 - 200) / 400 and (300 - 200) / 400. The 0.9 margin
  // plays no part because the editor view was off when the click came.
  EXPECT_NEAR(Warp->EditorView_PanX(), -0.25f, 1e-6);
  EXPECT_NEAR(Warp->EditorView_PanY(), 0.25f, 1e-6);
  // Its release does not move the view again.
  Send(emmRButtonUp, QPoint(100, 300), false, false, false, false);
  EXPECT_NEAR(Warp->EditorView_PanX(), -0.25f, 1e-6);
}

TEST_F(WarpEditing, TheLeftButtonDraggedOverEmptySpacePansTheView) {
  Send(emmMouseMove, QPoint(200, 200));
  Send(emmLButtonDown, QPoint(200, 200), true);
  EXPECT_TRUE(Send(emmMouseMove, QPoint(210, 200), true));
  // The pan runs against the mouse: 10 pixels to the right give about -0.028.
  EXPECT_NEAR(Warp->EditorView_PanX(), -10.0f / kView / 0.9f, 1e-6);
}

}  // namespace
