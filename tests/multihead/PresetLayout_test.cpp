// The layout computation: automatic lines and grids, the fitted correction factor, the direct
// mode's rows and columns, the soft-edge areas and the presets that mirror another computer.

#include "MultiheadTestSupport.h"

#include <array>
#include <vector>

using namespace mhtest;

namespace {

// Feeds head counts, rows and aspect ratios into a preset, runs the layout computation and checks
// the positions, zooms and soft-edge flags it leaves on the heads. Two tables drive the line and
// the direct layouts; single tests cover stacking, grids, client mode, progressions and the change
// tag. Where several inputs belong together, the setters stand between SetWithinUpdate(true) and
// SetWithinUpdate(false), and Update_Preset then computes the layout from the finished set.
constexpr float kH = float(4.0 / 3.0);

// Expected values for one line of heads. H is the aspect ratio of a head and P that of the
// picture; positions and overlaps are in head widths, with the middle of the line at 0.
struct LineCase {
  const char* Name;
  TQMT_MultiAdapterPresentationConfiguration_Preset_Mode Mode;
  int Heads;
  float PictureInHeads;  // P = this × H
  bool Softedge;
  // With more than one head, AX is the step between neighbours, 1 minus OverlapX. For three heads
  // and P = 2.7 the surplus 3 - 2.7 = 0.3 is shared by two seams: OverlapX is 0.15, AX 0.85, and
  // Zoom equals P.
  float AX, CF, Zoom, OverlapX;
  std::vector<float> PosX;
  // Used side areas per head as "LR" letters; the centre is used whenever a side is.
  std::vector<const char*> Areas;
};

class LineLayout : public testing::TestWithParam<LineCase> {
 protected:
  void SetUp() override { FillDefaultColorStatus(); }
};

TEST_P(LineLayout, PlacesHeadsAndTheirSoftedgeAreas) {
  const LineCase& c = GetParam();
  // Turns head units into a real ratio: 2.7 heads of 4:3 make a picture of 3.6.
  auto p = MakeLayout(c.Mode, c.Heads, kH, c.PictureInHeads * kH, true, c.Softedge);
  EXPECT_NEAR(p->FAutoOffset_ViewPlanePosition.x, c.AX, 1e-5);
  EXPECT_NEAR(p->FAspectratio_CorrectionFactor, c.CF, 1e-5);
  EXPECT_NEAR(p->FResulting_SoftedgeOverlapping.x, c.OverlapX, 1e-5);
  // Stops the test if the layout and the table row differ in length, before the loop indexes PosX.
  ASSERT_EQ(p->GetAdaptersCount(), int(c.PosX.size()));
  for (int i = 0; i < c.Heads; ++i) {
    SCOPED_TRACE(i);
    const TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(i);
    EXPECT_NEAR(h->Offset_ViewPlanePosition.x, c.PosX[size_t(i)], 1e-5);
    EXPECT_FLOAT_EQ(h->Offset_ViewPlanePosition.y, 0.0f);
    EXPECT_NEAR(h->Offset_ViewZoom.x, c.Zoom, 1e-5);
    // An empty entry stands for a head without soft edges, for which the centre flag must be off
    // as well.
    const QString want = QLatin1String(c.Areas[size_t(i)]);
    EXPECT_EQ(h->ActuallyUsingSoftedgeArea[vsaLeft], want.contains(QLatin1Char('L')));
    EXPECT_EQ(h->ActuallyUsingSoftedgeArea[vsaRight], want.contains(QLatin1Char('R')));
    EXPECT_EQ(h->ActuallyUsingSoftedgeArea[vsaCenter], !want.isEmpty());
    EXPECT_FALSE(h->ActuallyUsingSoftedgeArea[vsaTop] || h->ActuallyUsingSoftedgeArea[vsaBottom]);
  }
}

// Without soft edges a picture wider than the heads is met by the correction factor: four head
// widths on two heads give CF = 4 / 2 = 2. An exact fit leaves the areas empty even with soft
// edges switched on, since nothing overlaps. The mirrored rows negate the positions and swap L and
// R.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, LineLayout,
    testing::Values(
        LineCase{"OneHeadWidePicture", pmLeftToRight, 1, 2.0f, false, 0.0f, 2.0f, 2.0f, 0.0f, {0.0f}, {""}},
        LineCase{"ThreeHeadsExactFit", pmLeftToRight, 3, 3.0f, true, 1.0f, 1.0f, 3.0f, 0.0f, {-1, 0, 1}, {"", "", ""}},
        LineCase{"ThreeHeadsMirrored", pmRightToLeft, 3, 3.0f, false, 1.0f, 1.0f, 3.0f, 0.0f, {1, 0, -1}, {"", "", ""}},
        LineCase{"ThreeHeadsOverlapping", pmLeftToRight, 3, 2.7f, true, 0.85f, 1.0f, 2.7f, 0.15f,
                 {-0.85f, 0, 0.85f}, {"R", "LR", "L"}},
        LineCase{"ThreeHeadsOverlappingMirrored", pmRightToLeft, 3, 2.7f, true, 0.85f, 1.0f, 2.7f, 0.15f,
                 {0.85f, 0, -0.85f}, {"L", "LR", "R"}},
        LineCase{"TwoHeadsFittedByCorrectionFactor", pmLeftToRight, 2, 4.0f, false, 1.0f, 2.0f, 4.0f, 0.0f,
                 {-0.5f, 0.5f}, {"", ""}}),
    [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.Name); });

TEST(LayoutResult, OneHeadCoversOneHeadAndTwoStackedHeadsHalfOfOne) {
  mhtest::FillDefaultColorStatus();
  auto one = MakeLayout(pmLeftToRight, 1, kH, 2 * kH);
  EXPECT_NEAR(one->FAspectratio_Resulting, kH, 1e-6);
  // A picture narrower than a head stacks the heads.
  auto stacked = MakeLayout(pmLeftToRight, 2, 2.0f, 1.0f);
  // Two heads of 2:1 on top of each other cover 2 / 2 = 1. Head 0 takes the negative y, head 1 the
  // positive one.
  EXPECT_NEAR(stacked->FAspectratio_Resulting, 1.0, 1e-6);
  EXPECT_FLOAT_EQ(stacked->GetAdapterConfig(0)->Offset_ViewPlanePosition.x, 0.0f);
  EXPECT_LT(stacked->GetAdapterConfig(0)->Offset_ViewPlanePosition.y, 0.0f);
  EXPECT_GT(stacked->GetAdapterConfig(1)->Offset_ViewPlanePosition.y, 0.0f);
}

// ResultingInHeads is the covered ratio in units of one head. Five heads in two rows need three
// columns, so 3 / 2 = 1.5. Four heads asked for three rows get two columns, which fill just two
// rows, so 2 / 2 = 1. Three heads in a single row still count as one head, 1.0, not as three.
struct DirectCase {
  int Heads, Rows;
  float ResultingInHeads;
};

class DirectLayout : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectLayout, CoversColumnsOverRowsAndLeavesHeadsAsSet) {
  FillDefaultColorStatus();
  const DirectCase& c = GetParam();
  TPreset p(nullptr);
  // Outside such a bracket a setter can start the computation itself, as the change tag test
  // relies on; here the inputs are complete before the first run counts.
  p.SetWithinUpdate(true);
  p.SetAdaptersCount(c.Heads);
  p.SetNumHeads_Y(c.Rows);
  p.SetOffset_ViewPlanePosition(0, {0.25f, -0.5f});
  p.SetWithinUpdate(false);
  p.Update_Preset();
  EXPECT_NEAR(p.FAspectratio_Resulting, c.ResultingInHeads * p.FAspectratio_Head, 1e-5);
  // Direct mode switches the automatic placement off, which is why the offset set by hand above
  // survives the run.
  EXPECT_FALSE(p.FAutomatic_ViewPlanePosition);
  EXPECT_FALSE(p.FAutomatic_SoftedgeMaskCalculation);
  EXPECT_FLOAT_EQ(p.GetOffset_ViewPlanePosition(0).x, 0.25f);
  EXPECT_FLOAT_EQ(p.GetOffset_ViewPlanePosition(0).y, -0.5f);
}

INSTANTIATE_TEST_SUITE_P(RowsAndColumns, DirectLayout,
                         testing::Values(DirectCase{5, 2, 1.5f},  // 3 columns, 2 rows
                                         DirectCase{4, 3, 1.0f},  // 2 columns, rows lowered to 2
                                         DirectCase{3, 1, 1.0f}));

TEST(LayoutRows, AreClampedToOneAndToTheHeadCount) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(3);
  // Written straight to the field, so that it is Update_Preset that has to correct the count: 7
  // becomes 3 for three heads, and 0 becomes 1.
  p.FNumHeads_Y = 7;
  p.Update_Preset();
  EXPECT_EQ(p.GetNumHeads_Y(), 3);
  p.FNumHeads_Y = 0;
  p.Update_Preset();
  EXPECT_EQ(p.GetNumHeads_Y(), 1);
}

TEST(LayoutGrid, PlacesSixHeadsInThreeColumnsAndTwoRows) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetWithinUpdate(true);
  p.SetAdaptersCount(6);
  p.SetMode(pmLeftToRight);
  p.SetNumHeads_Y(2);
  p.SetAspectratio_Head(1.0f);
  p.SetAspectratio_Preset(1.5f);
  p.SetWithinUpdate(false);
  p.Update_Preset();
  EXPECT_NEAR(p.FAspectratio_Resulting, 1.5, 1e-6);
  // Columns step by AX, rows by AY, row 0 above row 1; the picture is centred.
  const float ax = p.FAutoOffset_ViewPlanePosition.x, ay = p.FAutoOffset_ViewPlanePosition.y;
  // A step of zero would put the columns on one spot and still satisfy the x checks below.
  EXPECT_GT(ax, 0.0f);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Heads fill a row before the next one starts. Head 4 is column 4 % 3 = 1 and row 4 / 3 = 1,
    // so x is 0 and y is half a step below the middle. The steps come from the preset itself, so
    // this checks the pattern and not their size.
    EXPECT_NEAR(p.GetOffset_ViewPlanePosition(i).x, -ax + ax * float(i % 3), 1e-5);
    EXPECT_NEAR(p.GetOffset_ViewPlanePosition(i).y, -ay / 2 + ay * float(i / 3), 1e-5);
  }
  EXPECT_GE(p.FViewportZoomCorrectionFactor, 1.0f);
}

TEST(LayoutMirror, ClientModeKeepsTheReceivedHeadsAndCoversThemSideBySide) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  p.SetMode(pmLeftToRight);
  p.FORVLANClientMode = true;
  // A computed line of two heads would put head 1 near 0.5, so 7.0 still standing after the run
  // proves that the received offset was not replaced.
  p.GetAdapterConfig(1)->Offset_ViewPlanePosition = {7.0f, 0.0f};
  p.Update_Preset();
  EXPECT_NEAR(p.FAspectratio_Resulting, 2 * p.FAspectratio_Head, 1e-6);
  EXPECT_FLOAT_EQ(p.GetOffset_ViewPlanePosition(1).x, 7.0f);
}

TEST(LayoutProgressions, StepFromHeadZero) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetWithinUpdate(true);
  p.SetAdaptersCount(3);
  p.SetAutomatic_Zoom(true);
  p.SetAutomatic_CamDirection(true);
  p.SetAutoOffset_Zoom({0.5f, 0.25f});
  p.GetAdapterConfig(0)->Offset_CamDirection = {10.0f, 1.0f, 3.0f};
  p.GetAdapterConfig(2)->Offset_CamDirection.z = 9.0f;
  p.SetWithinUpdate(false);
  p.Update_Preset();
  const TQMT_SingleAdapterPresentationConfiguration* h2 = p.GetAdapterConfig(2);
  // Head i gets the start value plus i steps: 1 + 2 × 0.5 = 2 for x and 1 + 2 × 0.25 = 1.5 for y.
  EXPECT_FLOAT_EQ(h2->Offset_ViewZoom.x, 2.0f);
  EXPECT_FLOAT_EQ(h2->Offset_ViewZoom.y, 1.5f);
  // The test sets no camera step, so the 28 per head is the preset's own default, and y has a step
  // of 0.
  EXPECT_FLOAT_EQ(h2->Offset_CamDirection.x, 10.0f + 2 * 28.0f);
  EXPECT_FLOAT_EQ(h2->Offset_CamDirection.y, 1.0f);
  EXPECT_FLOAT_EQ(h2->Offset_CamDirection.z, 9.0f);  // Z is left alone
}

TEST(LayoutChangeTag, RisesOnlyWhenARunChangedSomething) {
  FillDefaultColorStatus();
  auto p = MakeLayout(pmLeftToRight, 3, kH, 3 * kH);
  // MakeLayout has already computed this layout. Running it again yields the same values, so the
  // tag must stand still and users of the tag have nothing to redo.
  const int before = p->LastChangeTAG();
  p->Update_Preset();
  EXPECT_EQ(p->LastChangeTAG(), before);
  // The setter alone is enough here: outside an update bracket it computes the layout and raises
  // the tag.
  p->SetAspectratio_Preset(2.7f * kH);
  EXPECT_GT(p->LastChangeTAG(), before);
}

}  // namespace
