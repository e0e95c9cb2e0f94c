// Editing a soft-edge mask with the mouse on a 400 x 400 preview, on the CPU: handles are found by
// the pick ray through the editor record's matrices, the strip's ends only move up and down, an
// in-line point's factor follows its x, a double click inserts between the right neighbours or
// deletes, additional points are dragged from where their handles are drawn, and the view pans.
#include "MultiheadTestSupport.h"
#include "WarpEditorSupport.h"

#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "core/Globale_Definitionen_Setup.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QPushButton>

#include <cmath>

using namespace mhtest;

namespace {

// The one size used both to turn plane positions into pixels and as the client size sent with each
// event, so a pixel from PixelOf is read back as the same spot.
constexpr int kView = 400;

// Mouse events go straight into the mask's ProccessMouseEditing, with no window and no renderer.
// The preset folder is a global, so it points to a temporary folder for the test and is put back
// afterwards.
class MaskEditing : public testing::Test {
 protected:
  void SetUp() override {
    FOld = SoftedgeMaskPresetsFolder;
    SoftedgeMaskPresetsFolder = lvtest::NewTempDir(QStringLiteral("maskedit")) + QLatin1Char('/');
    Manager = std::make_unique<TQMT_SoftedgeMaskConfiguration_Manager>(nullptr);
    Mask = std::make_unique<TQMT_SoftedgeMaskConfiguration>(Manager.get(), QString());
    Paint();
  }
  void TearDown() override {
    // The mask was built with a pointer to the manager, so it goes first. The dialog hook is
    // static and would otherwise go on answering boxes in later tests.
    Mask.reset();
    Manager.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    SoftedgeMaskPresetsFolder = FOld;
  }
  // What a repaint of the preview does: the editor record brought up to date.
  void Paint() { ASSERT_NE(Mask->Prepare_Rendering(&View, 0, true), nullptr); }
  // Valid for the matrices of the last Paint. The result is a whole pixel, which is why positions
  // that went through the mouse are compared with a tolerance.
  QPoint PixelOf(const TD3DXVector3& P) const {
    return EditorPixelOf(*Mask->Edited_SoftedgeMaskMeshData(), P, kView, kView);
  }
  // Hands over one event and returns the mask's own answer. The repaint comes after the event, so
  // the event is judged by the matrices of the previous paint and the next one by fresh ones. Held
  // buttons are not tracked between calls: the caller passes them each time.
  bool Send(int32_t Msg, QPoint At, bool LHeld = false, bool Shift = false, bool RHeld = false) {
    TQMT_EditorMouseInput m;
    m.Pos = At;
    m.ClientSize = QSize(kView, kView);
    m.LButton = LHeld;
    m.RButton = RHeld;
    m.Shift = Shift;
    const bool r = Mask->ProccessMouseEditing(m, Msg);
    Paint();
    return r;
  }
  // The move without a button comes first because it is what finds the handle under the mouse; the
  // press then takes hold of it. No release is sent, so the drag is still running when this
  // returns.
  void Drag(QPoint From, QPoint To, bool Shift = false) {
    Send(emmMouseMove, From);
    Send(emmLButtonDown, From, true, Shift);
    Send(emmMouseMove, To, true, Shift);
  }
  // An in-line point on the curve at factor F, its handles computed.
  TQMT_SoftedgeMaskBezierPoint* AddLinePoint(float F, TQMT_SoftedgeMaskBezierPoint* After) {
    // Taken before the insert, so the position lies on the curve as it was without the new point.
    // After has to be the left neighbour in the current curve: points at 0.25 and 0.75 are added
    // in that order, the second after the first.
    const TD3DXVector3 at = Mask->BezierLinePositionAt(F, Mask->StartPoint());
    TQMT_SoftedgeMaskBezierPoint* p = Mask->CurrentBezierScreen().InsertLinePointAfter(After, mptPointInLine);
    p->SourceFactor = F;
    p->DestPosition = at;
    p->ControlVectorPrev = p->ControlVectorNext = After->ControlVectorNext;
    p->ControlVectorPrevLengthLinear = p->ControlVectorNextLengthLinear = true;
    Mask->CalculateSoftedgeMaskPoints();
    Mask->ForceRecalcAll(true);
    Paint();
    return p;
  }
  // Clicks the button whose result is Answer in each box shown from now on; a box without such a
  // button stays unanswered. Set it before the event that asks, as the question is answered while
  // that event is still being handled.
  static void AnswerEveryQuestion(int32_t Answer) {
    TORVDialogWithTimeOut::SetShownHook([Answer](TORVDialogWithTimeOut* Box) {
      for (QPushButton* b : Box->Buttons())
        if (Box->ButtonResult(b) == Answer) b->click();
    });
  }
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration_Manager> Manager;
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration> Mask;
  TQMT_D3D12_Renderer_CommandManager View;  // the editor's view identity, no device

 private:
  QString FOld;
};

// Which point is dragged, by how many pixels, and where its x and factor must end.
struct TDragCase {
  const char* Name;
  int Which;  // 0 start, 1 end, 2 an in-line point at factor 0.5
  float ToX;  // target x on the editor plane
  float WantX, WantFactor;
};

// Each case runs on a fresh mask, so a point added for one does not reach the next.
class MaskPointDrag : public MaskEditing, public testing::WithParamInterface<TDragCase> {};

TEST_P(MaskPointDrag, EndsKeepTheirXAndInLineFactorsFollowX) {
  const TDragCase& c = GetParam();
  TQMT_SoftedgeMaskBezierPoint* p = c.Which == 0   ? Mask->StartPoint()
                                    : c.Which == 1 ? Mask->EndPoint()
                                                   : AddLinePoint(0.5f, Mask->StartPoint());
  // A copy, since the drag changes DestPosition itself. The y goes up by 0.1 in each case: an end
  // that keeps its x would otherwise pass even if the drag had missed its handle.
  const TD3DXVector3 from = p->DestPosition;
  const float toY = from.y + 0.1f;
  Drag(PixelOf(from), PixelOf(Vec3_Set(c.ToX, toY, 0)));
  EXPECT_NEAR(p->DestPosition.x, c.WantX, 0.01f);
  EXPECT_NEAR(p->DestPosition.y, toY, 0.01f);
  EXPECT_NEAR(p->SourceFactor, c.WantFactor, 0.01f);
  EXPECT_TRUE(Mask->IsDirty());
}

// The strip runs from x -0.5 to 0.5, so an in-line factor is x + 0.5 held to 0..1: 0.1 gives 0.6,
// 0.7 gives 1.2 and stops at 1, -0.9 gives -0.4 and stops at 0. Only the factor is held; the
// point's own x still goes to 0.7 or -0.9.
INSTANTIATE_TEST_SUITE_P(Cases, MaskPointDrag,
                         testing::Values(TDragCase{"StartSideways", 0, -0.2f, -0.5f, 0.0f},
                                         TDragCase{"EndSideways", 1, 0.2f, 0.5f, 1.0f},
                                         TDragCase{"InLinePastTheEnd", 2, 0.7f, 0.7f, 1.0f},
                                         TDragCase{"InLinePastTheStart", 2, -0.9f, -0.9f, 0.0f},
                                         TDragCase{"InLineWithin", 2, 0.1f, 0.1f, 0.6f}),
                         [](const auto& I) { return std::string(I.param.Name); });

// Builds on Drag leaving the button down: the second move repeats the pixel of the first and must
// return false.
TEST_F(MaskEditing, TheSameMoveWhileDraggingChangesNothing) {
  TQMT_SoftedgeMaskBezierPoint* p = AddLinePoint(0.5f, Mask->StartPoint());
  const QPoint at = PixelOf(p->DestPosition);
  Drag(at, at + QPoint(5, 5));
  EXPECT_FALSE(Send(emmMouseMove, at + QPoint(5, 5), true));
}

TEST_F(MaskEditing, ADoubleClickNearTheMiddleInsertsBetweenTheEnclosingNeighbours) {
  TQMT_SoftedgeMaskBezierPoint* a = AddLinePoint(0.25f, Mask->StartPoint());
  TQMT_SoftedgeMaskBezierPoint* b = AddLinePoint(0.75f, a);
  const TD3DXVector3 mid = Mask->BezierLinePositionAt(0.5f, Mask->StartPoint());
  // With nothing selected, the double click cannot be taken for one on a selected handle, which
  // would delete or deselect. The click lands 0.03 above the curve, near it but not on it.
  Mask->UnselectAll();
  EXPECT_TRUE(Send(emmLButtonDblClk, PixelOf(Vec3_Set(mid.x, mid.y + 0.03f, 0))));
  ASSERT_EQ(a->NextPoint->NextPoint, b);
  TQMT_SoftedgeMaskBezierPoint* n = a->NextPoint;
  EXPECT_EQ(n->PointType, mptPointInLine);
  EXPECT_NEAR(n->SourceFactor, 0.5f, 0.03f);
  EXPECT_EQ(Mask->Selected_SoftedgeMaskPoint(), n);
  EXPECT_EQ(Mask->Edited_SoftedgeMaskPoint(), n);
  // Counts a, the new point and b; the two ends are not line points.
  EXPECT_EQ(Mask->CurrentBezierScreen().LinePointCount(), 3);
}

TEST_F(MaskEditing, ADoubleClickOnTheSelectedHandleDeletesAnInLinePointAndOnlyDeselectsAnEnd) {
  AnswerEveryQuestion(IDYES);
  TQMT_SoftedgeMaskBezierPoint* p = AddLinePoint(0.5f, Mask->StartPoint());
  const QPoint at = PixelOf(p->DestPosition);
  // Move, press and release select the point first, as the delete needs a double click on a handle
  // already selected.
  Send(emmMouseMove, at);
  Send(emmLButtonDown, at, true);
  Send(emmLButtonUp, at);
  ASSERT_EQ(Mask->Selected_SoftedgeMaskPoint(), p);
  EXPECT_TRUE(Send(emmLButtonDblClk, at));
  EXPECT_EQ(Mask->CurrentBezierScreen().LinePointCount(), 0);
  EXPECT_EQ(Mask->Selected_SoftedgeMaskPoint(), nullptr);

  const QPoint start = PixelOf(Mask->StartPoint()->DestPosition);
  Send(emmMouseMove, start);
  Send(emmLButtonDown, start, true);
  Send(emmLButtonUp, start);
  ASSERT_EQ(Mask->Selected_SoftedgeMaskPoint(), Mask->StartPoint());
  EXPECT_TRUE(Send(emmLButtonDblClk, start));
  EXPECT_EQ(Mask->Selected_SoftedgeMaskPoint(), nullptr);
  // The end was only deselected: the chain still starts at it and, with the in-line point gone,
  // leads straight to the other end.
  EXPECT_EQ(Mask->StartPoint()->NextPoint, Mask->EndPoint());
}

// The handle and the destination lie apart: added at x 0.1, the point has its handle there, its
// right anchor at 0.35 and its destination at 0.6. A drag that started from the destination would
// make the handle jump.
TEST_F(MaskEditing, AnAdditionalPointIsDraggedFromWhereItsHandleIsDrawn) {
  TQMT_SoftedgeMaskBezierPoint* a = Mask->AddAdditionalPoint(Vec3_Set(0.1f, 0.3f, 0));
  ASSERT_NE(a, nullptr);
  Mask->CalculateSoftedgeMaskPoints();
  EXPECT_NEAR(a->MouseControlVectorSource.x, 0.1f, 1e-5f);
  EXPECT_NEAR(a->MouseControlVectorSource.y, 0.3f, 1e-5f);
  EXPECT_NEAR(a->MouseControlVectorRightAncor.x, 0.35f, 1e-5f);
  const QPoint from = PixelOf(a->MouseControlVectorSource), to = from + QPoint(36, -18);
  Drag(from, to);
  EXPECT_EQ(Mask->Edited_SoftedgeMaskPoint(), a);
  // The handle stays under the mouse: no jump from the plane's origin.
  const QPoint now = PixelOf(a->MouseControlVectorSource);
  // Two pixels in x and y together allow for rounding to whole pixels on the way in and out.
  EXPECT_LE(std::abs(now.x() - to.x()) + std::abs(now.y() - to.y()), 2);
  EXPECT_NEAR(a->DestPosition.x, 0.6f, 1e-5f);  // without Shift the destination stays
}

TEST_F(MaskEditing, ALeftDragOnEmptyGroundPansAndARightClickCentres) {
  const float before = Mask->EditorView_PanX();
  Send(emmMouseMove, {200, 20});
  Send(emmLButtonDown, {200, 20}, true);
  EXPECT_TRUE(Send(emmMouseMove, {210, 20}, true));
  // Ten pixels to the right lower the pan by 10 / 400 / 0.9, about 0.028, so the picture follows
  // the mouse.
  EXPECT_NEAR(Mask->EditorView_PanX(), before - 10.0f / 400 / 0.9f, 1e-5f);
  Send(emmLButtonUp, {210, 20});

  Mask->SetEditorView_PanX(0);
  Mask->SetEditorView_PanY(0);
  Mask->SetPreview_EditorView(false);
  Paint();
  Send(emmMouseMove, {200, 20});
  EXPECT_TRUE(Send(emmRButtonDown, {200, 200}, false, false, true));  // x kept: centres there
  EXPECT_TRUE(Mask->Preview_EditorView());
  EXPECT_FLOAT_EQ(Mask->EditorView_PanX(), 0);
  EXPECT_FLOAT_EQ(Mask->EditorView_PanY(), 0);
  Send(emmRButtonUp, {200, 200});
  Send(emmRButtonDown, {0, 200}, false, false, true);
  // A right click pans to its place across the view, counted from the middle: 200 / 400 - 0.5 is
  // 0, and 0 / 400 - 0.5 is -0.5.
  EXPECT_FLOAT_EQ(Mask->EditorView_PanX(), -0.5f);
}

// The hit radius follows the zoom within its limits.
struct TZoomCase {
  float Zoom;
  int OffsetPx;
  bool Hit;
};

class MaskHitRadius : public MaskEditing, public testing::WithParamInterface<TZoomCase> {};

TEST_P(MaskHitRadius, FollowsTheZoomWithinItsLimits) {
  const TZoomCase& c = GetParam();
  TQMT_SoftedgeMaskBezierPoint* p = AddLinePoint(0.5f, Mask->StartPoint());
  const QPoint at = PixelOf(p->DestPosition) + QPoint(c.OffsetPx, 0);
  // Set after the pixel was worked out and with no Paint in between. Send repaints only once the
  // event is handled, so the move meets the new zoom with the old matrices.
  Mask->SetEditorView_Zoom(c.Zoom);  // the matrices keep zoom 1: only the radius changes
  Send(emmMouseMove, at);
  EXPECT_EQ(Mask->MouseOver_SoftedgeMaskPoint() != nullptr, c.Hit);
}

// At zoom 1 the radius lies between 2 and 8 pixels. Zoomed far out it reaches 150 pixels, and
// zoomed far in it is under one.
INSTANTIATE_TEST_SUITE_P(Cases, MaskHitRadius,
                         testing::Values(TZoomCase{1, 2, true}, TZoomCase{1, 8, false},
                                         TZoomCase{0.0001f, 150, true}, TZoomCase{1000, 1, false}));

}  // namespace
