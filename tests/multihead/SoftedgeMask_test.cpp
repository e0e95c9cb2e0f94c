// Soft-edge masks on the CPU: the curve and the texels the overlap is dimmed by (a wrong sign
// or a swapped channel shows as a bright or coloured seam), the point sets, the mask file
// (per-channel inner points once overwrote each other; a failed save must keep the old file;
// a hand-edited file must not build millions of points) and the manager's names and table.
#include "MultiheadTestSupport.h"

#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "common/LogCapture.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Setup.h"
#include "multihead/Multihead_Hooks.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "ui/ORVDialogMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <cmath>
#include <thread>
#include <vector>

using namespace mhtest;

namespace {

// The cases below count on a width of 4096: they read texel 4095 as the last and texel 2047 as the
// middle (2047 / 4095 = 0.49988).
constexpr int32_t W = TQMT_SoftedgeMaskConfiguration::kTextureWidth;

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes when the file is missing. Pair it with a check for text that must be there.
QString ReadText(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// ASSERT_TRUE needs a void function and leaves this function alone; the calling test carries on
// after a failed open.
void WriteText(const QString& Name, const QString& Text) {
  QFile f(Name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Text.toUtf8());
}

// Points the global mask folder at a fresh temporary one for each test, so files written by one
// test are not found by the next.
class MaskTest : public testing::Test {
 protected:
  void SetUp() override {
    FOld = SoftedgeMaskPresetsFolder;
    Folder = lvtest::NewTempDir(QStringLiteral("mask")) + QLatin1Char('/');
    // Set before the manager is made, because the manager and its masks build their file names
    // from this global.
    SoftedgeMaskPresetsFolder = Folder;
    Manager = std::make_unique<TQMT_SoftedgeMaskConfiguration_Manager>(nullptr);
  }
  void TearDown() override {
    // The manager goes while the folder still points at the temporary one. The hook is cleared so
    // that a test's automatic answer does not reach dialogs of later tests.
    Manager.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    SoftedgeMaskPresetsFolder = FOld;
  }
  // A mask without a file of its own.
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration> NewMask() {
    return std::make_unique<TQMT_SoftedgeMaskConfiguration>(Manager.get(), QString());
  }
  static std::vector<float> Texels(TQMT_SoftedgeMaskConfiguration& M) {
    // Filled with -1, which lies outside the 0 to 1 range of a mask value, so a float the fill
    // leaves out shows up in the checks.
    std::vector<float> t(size_t(W) * 4, -1.0f);
    M.FillSoftedgeMaskTexels(t.data(), W);
    return t;
  }
  // Puts the point directly before the end point whatever its factor, so the list follows the
  // order of the calls; the sorting cases rely on that. Factor 0 to 1 maps to x from -0.5 to 0.5,
  // and a height Y stands for the mask value Y + 0.5.
  static TQMT_SoftedgeMaskBezierPoint* AddLinePoint(TQMT_SoftedgeMaskBezierScreen& S, float Factor, float Y) {
    TQMT_SoftedgeMaskBezierPoint* last = S.EndPoint.PrevPoint;
    TQMT_SoftedgeMaskBezierPoint* p = S.InsertLinePointAfter(last, mptPointInLine);
    p->SourceFactor = Factor;
    p->DestPosition = {Factor - 0.5f, Y, 0};
    p->ControlVectorPrev = p->ControlVectorNext = {1, 0, 0};
    p->ControlVectorPrevLengthLinear = p->ControlVectorNextLengthLinear = true;
    return p;
  }
  // Clicks the button with the given result in each box as it is shown, so a question does not
  // wait for a user. The hook stays until the next call or TearDown, and a box without such a
  // button is left alone.
  static void AnswerEveryQuestion(int32_t Answer) {
    TORVDialogWithTimeOut::SetShownHook([Answer](TORVDialogWithTimeOut* Box) {
      for (QPushButton* b : Box->Buttons())
        if (Box->ButtonResult(b) == Answer) b->click();
    });
  }
  static std::vector<float> Factors(TQMT_SoftedgeMaskBezierScreen& S) {
    std::vector<float> out;
    // The points form a closed ring, so the walk does not meet null at the end; it stops because
    // the end point has another type than mptPointInLine.
    for (TQMT_SoftedgeMaskBezierPoint* p = S.StartPoint.NextPoint; p && p->PointType == mptPointInLine;
         p = p->NextPoint)
      out.push_back(p->SourceFactor);
    return out;
  }
  QString Folder;
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration_Manager> Manager;

 private:
  QString FOld;
};

// ---------------------------------------------------------------- curve and texels

TEST_F(MaskTest, InitialCurveIsTheSmoothStepFromZeroToOne) {
  auto m = NewMask();
  const std::vector<float> t = Texels(*m);
  for (int32_t i : {0, 1, 512, 1000, 2047, 3000, 4094, 4095}) {
    // The factor runs from 0 at the first texel to exactly 1 at the last. Texel 512 has f = 0.125,
    // so 3f² - 2f³ gives about 0.043.
    const double f = double(i) / (W - 1);
    EXPECT_NEAR(t[size_t(i) * 4 + 3], 3 * f * f - 2 * f * f * f, 1e-6) << i;
  }
  EXPECT_NEAR(t[3], 0, 1e-6);
  EXPECT_NEAR(t[size_t(W - 1) * 4 + 3], 1, 1e-6);
  // Filling the texels also clears the recalculation flag.
  EXPECT_FALSE(m->NeedsRecalc_SoftedgeMaskTexture());
}

struct TPointCase {
  float Y;
  float Want;  // texel value near factor 0.5
};
class MaskLinePoint : public MaskTest, public testing::WithParamInterface<TPointCase> {};

TEST_P(MaskLinePoint, CurvePassesThroughTheInLinePointAndClamps) {
  auto m = NewMask();
  AddLinePoint(m->CurrentBezierScreen(), 0.5f, GetParam().Y);
  const std::vector<float> t = Texels(*m);
  // Texel 2047 lies just short of factor 0.5, where the point sits, hence the wider tolerance.
  EXPECT_NEAR(t[2047 * 4], GetParam().Want, 2e-3);
  for (float v : t) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

// The value is Y + 0.5 held to 0 to 1: 0.3 gives 0.8, 0.9 gives 1.4 and is cut to 1, -0.9 gives
// -0.4 and is raised to 0.
INSTANTIATE_TEST_SUITE_P(Values, MaskLinePoint,
                         testing::Values(TPointCase{0.3f, 0.8f}, TPointCase{0.9f, 1.0f},
                                         TPointCase{-0.9f, 0.0f}));

TEST_F(MaskTest, GreyModeFillsAllFourAndPerChannelKeepsEachSetInItsComponent) {
  auto m = NewMask();
  AddLinePoint(m->CurrentBezierScreen(), 0.5f, 0.3f);
  const std::vector<float> grey = Texels(*m);
  // A step of 97 samples the whole width while keeping the number of checks small. The comparison
  // is exact because the four floats must hold one and the same value.
  for (int32_t i = 0; i < W; i += 97)
    for (int k = 1; k < 4; ++k) ASSERT_EQ(grey[size_t(i) * 4 + k], grey[size_t(i) * 4]) << i;

  auto r = NewMask();
  // The mode comes first, because CurrentBezierScreen returns the set belonging to the current
  // mode and the point has to land in R.
  r->SetSoftedgeMaskEditorMode(smemR);
  AddLinePoint(r->CurrentBezierScreen(), 0.5f, -0.4f);  // only the R curve changes
  const std::vector<float> fresh = Texels(*NewMask());
  const std::vector<float> t = Texels(*r);
  EXPECT_EQ(r->SoftedgeMaskEditorMode(), smemR);
  // The point at -0.4 gives -0.4 + 0.5 = 0.1 in float 2. The other floats must still follow the
  // untouched curve, taken from a fresh grey mask, so a swapped channel shows here.
  EXPECT_NEAR(t[2047 * 4 + 2], 0.1f, 2e-3);  // R set in float 2
  for (int k : {0, 1, 3}) EXPECT_NEAR(t[2047 * 4 + k], fresh[2047 * 4 + 3], 1e-6) << k;
}

TEST_F(MaskTest, OnlyConstantWeightingChangesTheCurveAndOnlyNearInLinePoints) {
  auto half = NewMask(), prog = NewMask(), cons = NewMask();
  prog->SetSoftedgeMaskType(mctProgressiveWeighted);
  cons->SetSoftedgeMaskType(mctConstantWeighted);
  // All three masks get the same point, so a difference between their texels can come from the
  // weighting type alone.
  for (auto* m : {half.get(), prog.get(), cons.get()}) AddLinePoint(m->CurrentBezierScreen(), 0.5f, 0.1f);
  EXPECT_EQ(Texels(*half), Texels(*prog));
  EXPECT_NE(Texels(*cons), Texels(*half));
  // Without in-line points every segment runs start to end: all three agree.
  auto plain = NewMask(), plainConst = NewMask();
  plainConst->SetSoftedgeMaskType(mctConstantWeighted);
  EXPECT_EQ(Texels(*plain), Texels(*plainConst));
}

// Runs once per weighting type, since constant weighting shapes the curve differently once there
// are in-line points.
class MaskTexelsFollowCurve : public MaskTest, public testing::WithParamInterface<TQMT_MeshCalcType> {};

TEST_P(MaskTexelsFollowCurve, EveryTexelIsTheCurveValueAtItsFactor) {
  // The texel fill walks the segments column by column; it must give what the curve gives,
  // also for points left out of order by the one-pass sort.
  auto m = NewMask();
  m->SetSoftedgeMaskType(GetParam());
  TQMT_SoftedgeMaskBezierScreen& s = m->CurrentBezierScreen();
  // One sorting pass turns 0.2, 0.5, 0.1, 0.9 into 0.2, 0.1, 0.5, 0.9, so a step back from 0.2 to
  // 0.1 remains. The tilted control vector makes the stretch after 0.5 uneven as well.
  AddLinePoint(s, 0.2f, 0.1f);
  AddLinePoint(s, 0.5f, -0.35f)->ControlVectorNext = {1, 0.8f, 0};
  AddLinePoint(s, 0.1f, 0.4f);
  AddLinePoint(s, 0.9f, 0.45f);
  const std::vector<float> t = Texels(*m);
  // The comparison is exact, so the factor has to be computed as a double and then narrowed to
  // float; another rounding could give a neighbouring value.
  for (int32_t i = 0; i < W; ++i)
    ASSERT_EQ(t[size_t(i) * 4], m->MaskValueAt(float(double(i) / (W - 1)))) << i;
}

INSTANTIATE_TEST_SUITE_P(Meshes, MaskTexelsFollowCurve,
                         testing::Values(mctConstantWeighted, mctHalfConstantWeighted,
                                         mctProgressiveWeighted));

// An end point closes the curve at factor 1 whether its own factor says 1 or was left as created,
// so the texels must be identical.
TEST_F(MaskTest, EndPointFactorOneGivesTheSameTextureAsZero) {
  auto a = NewMask(), b = NewMask();
  b->EndPoint()->SourceFactor = 1.0f;
  EXPECT_EQ(Texels(*a), Texels(*b));
}

// ---------------------------------------------------------------- model

TEST_F(MaskTest, NewMaskWithoutFileStartsWithTheInitialCurveAndWritesIt) {
  const QString name = Folder + QStringLiteral("Fresh.ORV_Softedge_mask");
  // Constructing a mask with the name of a file that is not there also writes that file, which is
  // checked at the end.
  TQMT_SoftedgeMaskConfiguration m(Manager.get(), name);
  EXPECT_EQ(m.SoftedgeMaskEditorMode(), smemRGBA);
  EXPECT_EQ(m.SoftedgeMaskType(), mctHalfConstantWeighted);
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB}) {
    TQMT_SoftedgeMaskBezierScreen& s = m.BezierScreen(c);
    // With no points between them, start and end link to each other in both directions of the
    // ring. Code that walks the points has to stop at the end point and not wait for null.
    EXPECT_EQ(s.StartPoint.NextPoint, &s.EndPoint);
    EXPECT_EQ(s.EndPoint.NextPoint, &s.StartPoint);
    EXPECT_FLOAT_EQ(s.StartPoint.DestPosition.y, -0.5f);
    EXPECT_FLOAT_EQ(s.EndPoint.DestPosition.x, 0.5f);
    EXPECT_FLOAT_EQ(s.EndPoint.ControlVectorNext.x, 1.0f);
  }
  EXPECT_TRUE(QFileInfo::exists(name));
  EXPECT_EQ(m.Name(), QStringLiteral("Fresh"));
}

// ClearPoints(false) empties the set of the current mode, here G, and leaves the other three;
// ClearPoints(true) empties all four. Neither changes the mode, so the current set is still G
// afterwards.
TEST_F(MaskTest, ClearPointsResetsTheCurrentSetOrAllAndKeepsTheMode) {
  auto m = NewMask();
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB})
    AddLinePoint(m->BezierScreen(c), 0.5f, 0);
  m->SetSoftedgeMaskEditorMode(smemG);
  m->ClearPoints(false);
  EXPECT_EQ(m->BezierScreen(smemG).LinePointCount(), 0);
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemB})
    EXPECT_EQ(m->BezierScreen(c).LinePointCount(), 1);
  m->ClearPoints(true);
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB})
    EXPECT_EQ(m->BezierScreen(c).LinePointCount(), 0);
  EXPECT_EQ(m->SoftedgeMaskEditorMode(), smemG);
  EXPECT_EQ(&m->CurrentBezierScreen(), &m->BezierScreen(smemG));
}

// In lists the factors in the order they are added, Out the order after a single sorting pass.
struct TSortCase {
  std::vector<float> In, Out;
};
class MaskSort : public MaskTest, public testing::WithParamInterface<TSortCase> {};

TEST_P(MaskSort, OnePassRestoresOrderAfterOneMoveAndClamps) {
  auto m = NewMask();
  TQMT_SoftedgeMaskBezierScreen& s = m->CurrentBezierScreen();
  for (float f : GetParam().In) AddLinePoint(s, f, 0);
  s.SortPoints();
  EXPECT_EQ(Factors(s), GetParam().Out);
  // Swapping neighbours rewrites their links, so the ring has to be checked for closure as well as
  // the order.
  EXPECT_EQ(s.EndPoint.NextPoint, &s.StartPoint);
  EXPECT_EQ(s.StartPoint.PrevPoint, &s.EndPoint);
}

INSTANTIATE_TEST_SUITE_P(Lines, MaskSort,
                         testing::Values(TSortCase{{0.2f, 0.5f, 0.3f}, {0.2f, 0.3f, 0.5f}},
                                         TSortCase{{0.2f, 0.5f, 0.1f}, {0.2f, 0.1f, 0.5f}},
                                         TSortCase{{0.4f, 1.7f}, {0.4f, 1.0f}},
                                         TSortCase{{-0.3f, 0.4f}, {0.0f, 0.4f}}));

// Deleting a selected start point reports true, yet it merely drops the selection; start and end
// stay linked. For an in-line point the user is asked, and No keeps both the point and the
// selection.
TEST_F(MaskTest, DeletingAsksForInnerPointsAndNeverDeletesStartOrEnd) {
  auto m = NewMask();
  m->SetSelected_SoftedgeMaskPoint(m->StartPoint());
  EXPECT_TRUE(m->DeleteSelectedSoftedgeMaskPoint());
  EXPECT_EQ(m->Selected_SoftedgeMaskPoint(), nullptr);
  EXPECT_EQ(m->EndPoint()->NextPoint, m->StartPoint());

  TQMT_SoftedgeMaskBezierPoint* line = AddLinePoint(m->CurrentBezierScreen(), 0.5f, 0);
  m->SetSelected_SoftedgeMaskPoint(line);
  AnswerEveryQuestion(IDNO);
  EXPECT_FALSE(m->DeleteSelectedSoftedgeMaskPoint());
  EXPECT_EQ(m->Selected_SoftedgeMaskPoint(), line);
  EXPECT_EQ(m->CurrentBezierScreen().LinePointCount(), 1);

  TQMT_SoftedgeMaskBezierPoint* a = m->AddAdditionalPoint({0, 0, 0});
  TQMT_SoftedgeMaskBezierPoint* b = m->AddAdditionalPoint({0.1f, 0.2f, 0});
  // The source position is the texture coordinate of the place clicked: x + 0.5 and 0.5 - y, so
  // (0.1, 0.2) becomes (0.6, 0.3).
  EXPECT_FLOAT_EQ(b->SourcePosition.x, 0.6f);
  EXPECT_FLOAT_EQ(b->SourcePosition.y, 0.3f);
  EXPECT_FLOAT_EQ(b->TopAncor, 0.05f);
  AnswerEveryQuestion(IDYES);
  // The point deleted is the first of the list, so the list head must move on to the second one
  // and that one's back link must become null.
  m->SetSelected_SoftedgeMaskPoint(a);
  EXPECT_TRUE(m->DeleteSelectedSoftedgeMaskPoint());
  EXPECT_EQ(m->FirstAdditionalPoint(), b);
  EXPECT_EQ(b->PrevPoint, nullptr);
  EXPECT_TRUE(m->IsDirty());
}

// A mask name may itself contain dots: "Left.mask.ORV_Softedge_mask" is the mask "Left.mask".
TEST_F(MaskTest, NameCutsOnlyTheLastExtension) {
  TQMT_SoftedgeMaskConfiguration m(Manager.get(), Folder + QStringLiteral("Left.mask.ORV_Softedge_mask"));
  EXPECT_EQ(m.Name(), QStringLiteral("Left.mask"));
}

// ---------------------------------------------------------------- file

TEST_F(MaskTest, InitialFileHoldsTheGlobalKeysAndTwoPoints) {
  const QString name = Folder + QStringLiteral("Init.ORV_Softedge_mask");
  TQMT_SoftedgeMaskConfiguration m(Manager.get(), name);
  const QString text = ReadText(name);
  // The version text is 1.01 held as a 32-bit float and written with 15 digits, so a reader has to
  // accept it as 1.01. Point_0 is the start and Point_1 the end.
  for (const char* want : {"[ORV_MaskDescription_Global]", "Version=1.00999999046326", "Meshtype=1",
                           "SoftedgeMask_EditorMode=0", "[Point_0]", "[Point_1]", "CVsRelative=1",
                           "CVPrevLengthLinear=1", "PositionX=-0.5", "PositionY=0.5", "CVNextX=1"})
    EXPECT_TRUE(text.contains(QLatin1String(want))) << want;
  EXPECT_FALSE(text.contains(QLatin1String("InnerPoint_")));
  EXPECT_FALSE(text.contains(QLatin1String("[Point_2]")));
}

// The A set uses plain section names, the others add their letter. G and B have start, in-line and
// end point, numbered 0 to 2, while R has just 0 and 1 and so no Point_R2.
TEST_F(MaskTest, PerChannelSaveWritesFourSetsAndLoadsBack) {
  auto m = NewMask();
  m->SetSoftedgeMaskEditorMode(smemG);
  AddLinePoint(m->BezierScreen(smemG), 0.25f, 0.2f);
  AddLinePoint(m->BezierScreen(smemB), 0.75f, -0.1f);
  const QString name = Folder + QStringLiteral("Four.ORV_Softedge_mask");
  ASSERT_TRUE(m->Save(name, true));
  const QString text = ReadText(name);
  for (const char* want : {"[Point_0]", "[Point_R0]", "[Point_G0]", "[Point_G2]", "[Point_B0]", "[Point_B2]",
                           "SoftedgeMask_EditorMode=3", "InnerPoints_PerChannel=1"})
    EXPECT_TRUE(text.contains(QLatin1String(want))) << want;
  EXPECT_FALSE(text.contains(QLatin1String("[Point_R2]")));
  TQMT_SoftedgeMaskConfiguration back(Manager.get(), name);
  EXPECT_EQ(back.SoftedgeMaskEditorMode(), smemG);
  EXPECT_EQ(back.BezierScreen(smemG).LinePointCount(), 1);
  EXPECT_EQ(back.BezierScreen(smemB).LinePointCount(), 1);
  EXPECT_EQ(back.BezierScreen(smemR).LinePointCount(), 0);
  // Comparing the texels covers what the counts leave out: positions, factors and control vectors
  // must come back from the text exactly enough to give identical floats.
  EXPECT_EQ(Texels(back), Texels(*m));
}

// Loads is both the result expected from Load and whether the file's contents may show in the
// mask.
struct TVersionCase {
  const char* Version;
  int32_t Mode;
  bool Loads;
  TQMT_SoftedgeMaskEditorMode Want;
};
class MaskVersion : public MaskTest, public testing::WithParamInterface<TVersionCase> {};

TEST_P(MaskVersion, NewerFilesAreIgnoredAndOldOnesLoadGrey) {
  const TVersionCase c = GetParam();
  const QString name = Folder + QStringLiteral("V.ORV_Softedge_mask");
  // In the file, type 0 is the start, 2 an in-line point and 1 the end. Meshtype 0 differs from
  // the type a new mask has, so an ignored file can be told from a loaded one.
  WriteText(name, QStringLiteral(
                      "[ORV_MaskDescription_Global]\nVersion=%1\nMeshtype=0\nSoftedgeMask_EditorMode=%2\n"
                      "[Point_0]\nType=0\nPositionX=-0.5\nPositionY=-0.5\n"
                      "[Point_1]\nType=2\nSourceFactor=0.5\nPositionY=0.3\n"
                      "[Point_2]\nType=1\nPositionX=0.5\nPositionY=0.5\n")
                      .arg(QLatin1String(c.Version))
                      .arg(c.Mode));
  // The mask starts with its initial curve, in grey mode and half constant weighted; a refused
  // file must leave it so.
  auto m = NewMask();
  EXPECT_EQ(m->Load(name, false), c.Loads);
  EXPECT_EQ(m->SoftedgeMaskEditorMode(), c.Want);
  EXPECT_EQ(m->BezierScreen(smemA).LinePointCount(), c.Loads ? 1 : 0);
  EXPECT_EQ(m->SoftedgeMaskType(), c.Loads ? mctConstantWeighted : mctHalfConstantWeighted);
}

// 1.02 is newer and refused, and the float form of 1.01 must not count as different. The file of
// version 1.0 asks for mode 2 but is loaded grey; in a 1.01 file the same 2 selects R.
INSTANTIATE_TEST_SUITE_P(Versions, MaskVersion,
                         testing::Values(TVersionCase{"1.02", 0, false, smemRGBA},
                                         TVersionCase{"1.01", 0, true, smemRGBA},
                                         TVersionCase{"1.0", 2, true, smemRGBA},
                                         TVersionCase{"1.00999999046326", 0, true, smemRGBA}));

// A bare name gets the mask folder and the extension. A path into a folder that does not exist
// keeps just its base name, so "missing/sub/Left.txt" ends up as the same file, and the missing
// folder is not created.
TEST_F(MaskTest, NamesOutsideAnExistingFolderGoIntoTheMaskFolder) {
  auto m = NewMask();
  ASSERT_TRUE(m->Save(QStringLiteral("Left"), true));
  EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("Left.ORV_Softedge_mask")));
  // The first file is removed, otherwise the next check would find it and pass without the second
  // save having written anything.
  QFile::remove(Folder + QStringLiteral("Left.ORV_Softedge_mask"));
  ASSERT_TRUE(m->Save(Folder + QStringLiteral("missing/sub/Left.txt"), true));
  EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("Left.ORV_Softedge_mask")));
  EXPECT_FALSE(QFileInfo::exists(Folder + QStringLiteral("missing")));
}

// The sets are read in the order A, R, G, B. The reset caused by G also discards A and R, which
// were already read, while B comes later and keeps its point. Load still reports true.
TEST_F(MaskTest, SetWithoutItsEndResetsAllSetsThenTheNextIsRead) {
  const QString name = Folder + QStringLiteral("Broken.ORV_Softedge_mask");
  QString text = QStringLiteral("[ORV_MaskDescription_Global]\nVersion=1.01\nSoftedgeMask_EditorMode=2\n");
  for (const char* s : {"", "R", "G", "B"}) {
    const QString sfx = QLatin1String(s);
    text += QStringLiteral("[Point_") + sfx +
            QStringLiteral("0]\nType=0\nPositionX=-0.5\nPositionY=-0.5\n[Point_") + sfx +
            QStringLiteral("1]\nType=2\nSourceFactor=0.5\nPositionY=0.2\n");
    // Leaves out the end point of the G set, the one defect in the file.
    if (sfx != QStringLiteral("G"))
      text += QStringLiteral("[Point_") + sfx + QStringLiteral("2]\nType=1\nPositionX=0.5\nPositionY=0.5\n");
  }
  WriteText(name, text);
  auto m = NewMask();
  lvtest::TLogCapture log;
  EXPECT_TRUE(m->Load(name, false));
  EXPECT_EQ(m->SoftedgeMaskEditorMode(), smemR);
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG})
    EXPECT_EQ(m->BezierScreen(c).LinePointCount(), 0) << c;
  EXPECT_EQ(m->BezierScreen(smemB).LinePointCount(), 1);
}

TEST_F(MaskTest, PerChannelInnerPointsStayWithTheirSet) {
  auto m = NewMask();
  m->SetSoftedgeMaskEditorMode(smemA);
  m->AddAdditionalPoint({0.1f, 0, 0});
  m->AddAdditionalPoint({0.2f, 0, 0});
  m->SetSoftedgeMaskEditorMode(smemB);
  m->AddAdditionalPoint({-0.3f, 0, 0});
  const QString name = Folder + QStringLiteral("Inner.ORV_Softedge_mask");
  ASSERT_TRUE(m->Save(name, true));
  EXPECT_TRUE(ReadText(name).contains(QLatin1String("[InnerPoint_B0]")));
  TQMT_SoftedgeMaskConfiguration back(Manager.get(), name);
  EXPECT_EQ(back.BezierScreen(smemA).AdditionalPointCount(), 2);
  EXPECT_EQ(back.BezierScreen(smemR).AdditionalPointCount(), 0);
  EXPECT_EQ(back.BezierScreen(smemG).AdditionalPointCount(), 0);
  ASSERT_EQ(back.BezierScreen(smemB).AdditionalPointCount(), 1);
  // The inner point was added at x = -0.3, and -0.3 + 0.5 gives the source position 0.2. It must
  // come back in B, not in A, whose two points are numbered from 0 as well.
  EXPECT_FLOAT_EQ(back.BezierScreen(smemB).AdditionalPoints->SourcePosition.x, 0.2f);

  // An older per-channel file without the key: every set takes the unsuffixed sections.
  WriteText(name, ReadText(name).remove(QStringLiteral("InnerPoints_PerChannel=1")));
  TQMT_SoftedgeMaskConfiguration old(Manager.get(), name);
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB})
    EXPECT_EQ(old.BezierScreen(c).AdditionalPointCount(), 2);
}

// A save has to replace the whole file. If old sections were left in place, the R sections of the
// first, per-channel save would remain after the change to grey, and Point_2 would bring the
// deleted point back.
TEST_F(MaskTest, ResavesDropWhatIsGone) {
  auto m = NewMask();
  m->SetSoftedgeMaskEditorMode(smemR);
  TQMT_SoftedgeMaskBezierPoint* p = AddLinePoint(m->CurrentBezierScreen(), 0.5f, 0);
  const QString name = Folder + QStringLiteral("Again.ORV_Softedge_mask");
  ASSERT_TRUE(m->Save(name, true));
  AnswerEveryQuestion(IDYES);
  m->SetSelected_SoftedgeMaskPoint(p);
  ASSERT_TRUE(m->DeleteSelectedSoftedgeMaskPoint());
  m->SetSoftedgeMaskEditorMode(smemRGBA);
  ASSERT_TRUE(m->Save(name, true));
  const QString text = ReadText(name);
  EXPECT_FALSE(text.contains(QLatin1String("Point_R0")));
  EXPECT_FALSE(text.contains(QLatin1String("[Point_2]")));
  TQMT_SoftedgeMaskConfiguration back(Manager.get(), name);
  EXPECT_EQ(back.BezierScreen(smemR).LinePointCount(), 0);
}

TEST_F(MaskTest, DecliningTheOverwriteOrAFailedWriteKeepsTheOldFile) {
  auto m = NewMask();
  const QString name = Folder + QStringLiteral("Keep.ORV_Softedge_mask");
  ASSERT_TRUE(m->Save(name, true));
  const QString before = ReadText(name);
  // The mask is changed after the first save, so an overwritten file would differ from the text
  // kept in before.
  AddLinePoint(m->CurrentBezierScreen(), 0.5f, 0.3f);
  AnswerEveryQuestion(IDNO);
  // False makes Save ask before it replaces an existing file; true replaces it without a question.
  EXPECT_FALSE(m->Save(name, false));
  EXPECT_EQ(ReadText(name), before);
  // A folder that takes no new file: the rename cannot happen, the old file stays.
  QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  lvtest::TLogCapture log;
  const bool saved = m->Save(name, true);
  // The rights are given back before the checks, so a skipped or failed test still leaves a folder
  // that can be written and removed.
  QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // An account that is not bound by permission bits can write into the folder anyway. The save
  // then succeeds and the case cannot be tested there.
  if (QFileInfo(Folder).isWritable() && saved) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadText(name), before);
}

TEST_F(MaskTest, HandEditedFileWithTooManyPointsStopsAtTheLimit) {
  const QString name = Folder + QStringLiteral("Huge.ORV_Softedge_mask");
  QString text = QStringLiteral("[ORV_MaskDescription_Global]\nVersion=1.01\n[Point_0]\nType=0\n");
  // Ten in-line points more than the limit, with the end point behind them, so the reader has to
  // stop before it reaches the end of the set.
  const int32_t n = TQMT_SoftedgeMaskConfiguration::kMaxFilePoints + 10;
  for (int32_t i = 1; i <= n; ++i) text += QStringLiteral("[Point_%1]\nType=2\n").arg(i);
  text += QStringLiteral("[Point_%1]\nType=1\n").arg(n + 1);
  WriteText(name, text);
  auto m = NewMask();
  lvtest::TLogCapture log;
  m->Load(name, false);
  // This is an upper bound, not an exact count, and the result of Load is not checked: what
  // matters is that the number of points stays limited and the log says so.
  EXPECT_LE(m->BezierScreen(smemA).LinePointCount(), TQMT_SoftedgeMaskConfiguration::kMaxFilePoints);
  EXPECT_TRUE(log.Contains(QStringLiteral("line points, the rest is ignored")));
}

// Fault (mended): the curve's walk along its points went round the ring of points for ever when
// a hand-edited file gave both ends a factor between 0 and the one looked for.
TEST_F(MaskTest, EndsWithFactorsFromTheFileStillEndTheCurvesWalk) {
  const QString name = Folder + QStringLiteral("Ends.ORV_Softedge_mask");
  WriteText(name, QStringLiteral("[ORV_MaskDescription_Global]\nVersion=1.01\n[Point_0]\nType=0\nSourceFactor=0.4\n"
                                 "[Point_1]\nType=1\nSourceFactor=0.3\n"));
  auto m = NewMask();
  m->Load(name, false);
  std::vector<float> texels(16 * 4);
  // Coming back from this call is the main check, since a walk that does not end would hang the
  // test. Sixteen texels are enough, because several of their factors lie beyond both 0.4 and 0.3.
  m->FillSoftedgeMaskTexels(texels.data(), 16);
  for (float v : texels) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
  const float at = m->MaskValueAt(0.9f);
  EXPECT_TRUE(at >= 0.0f && at <= 1.0f);
}

// ---------------------------------------------------------------- manager

TEST_F(MaskTest, ManagerResolvesNamesToOneObjectAndDefault) {
  // An empty name stands for the mask "Default", which is created together with its file when it
  // is not there.
  TQMT_SoftedgeMaskConfiguration* d = Manager->GetSoftedgeMaskByName(QString());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Name(), QStringLiteral("Default"));
  EXPECT_TRUE(QFileInfo::exists(Folder + QStringLiteral("Default.ORV_Softedge_mask")));
  // Case and extension do not make a different mask. Two objects for one file would let a change
  // to one go unseen by heads using the other.
  TQMT_SoftedgeMaskConfiguration* a = Manager->GetSoftedgeMaskByName(QStringLiteral("left"));
  EXPECT_EQ(Manager->GetSoftedgeMaskByName(QStringLiteral("LEFT.ORV_Softedge_mask")), a);
  QString n = QStringLiteral("x/Right.txt");
  // The name is corrected in place: folder and extension are replaced and the base name "Right"
  // stays.
  EXPECT_TRUE(Manager->CheckSoftedgeMaskFileName(n));
  EXPECT_EQ(n, Folder + QStringLiteral("Right.ORV_Softedge_mask"));
  EXPECT_EQ(TQMT_SoftedgeMaskConfiguration_Manager::FileNameToSoftedgeMaskName(
                Folder + QStringLiteral("Left.ORV_Softedge_mask")),
            QStringLiteral("Left"));
}

// Each scan of the folder raises the tag by one. "Default" is offered while the folder is empty;
// once there are files, the list holds just those, here A before b although b was asked for first.
// An index outside the list gives an empty string.
TEST_F(MaskTest, ManagerListsDefaultForAnEmptyFolderAndCountsRescans) {
  const int32_t tag = Manager->LastChangeTAG();
  QStringList names;
  Manager->AddAvailableSoftedgeMasksToStrings(&names, true, true);
  EXPECT_EQ(names, QStringList{QStringLiteral("Default")});
  EXPECT_EQ(Manager->LastChangeTAG(), tag + 1);
  Manager->GetSoftedgeMaskByName(QStringLiteral("b"));
  Manager->GetSoftedgeMaskByName(QStringLiteral("A"));
  Manager->UpdateAvailableSoftedgeMaskNames();
  EXPECT_EQ(Manager->LastChangeTAG(), tag + 2);
  EXPECT_EQ(Manager->GetAvailableSoftedgeMaskName(0), QStringLiteral("A"));
  EXPECT_EQ(Manager->GetAvailableSoftedgeMaskName(1), QStringLiteral("b"));
  EXPECT_EQ(Manager->GetAvailableSoftedgeMaskName(2), QString());
  EXPECT_EQ(Manager->GetAvailableSoftedgeMaskName(-1), QString());
}

// The renderer's own managers and its rendered two-head preset.
class MaskHeads : public PresetTest {
 protected:
  void SetUp() override {
    PresetTest::SetUp();
    FOld = SoftedgeMaskPresetsFolder;
    SoftedgeMaskPresetsFolder = Folder;
    // The old value is kept so that TearDown can put it back; the flag is global and shared with
    // the other tests.
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The hooks are in place just while the renderer is constructed, which is when it gets its
    // mask and preset managers. Removing them at once keeps them from affecting later tests.
    InstallMultiheadHooks();
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    RemoveMultiheadHooks();
    M = dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(R->FSoftedgeMaskManager);
    auto* m =
        dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator());
    ASSERT_NE(M, nullptr);
    ASSERT_NE(m, nullptr);
    P = m->GetCurrentPreset_Rendered();
    // The tests use heads 0 and 1 without checking them, so SetUp stops here if the preset has
    // another count.
    ASSERT_EQ(P->GetAdaptersCount(), 2);
  }
  void TearDown() override {
    // The renderer is destroyed first, while the mask folder and the running flag still have the
    // values it worked with.
    R.reset();
    ProgramNotRunning = FNotRunningBefore;
    SoftedgeMaskPresetsFolder = FOld;
    PresetTest::TearDown();
  }
  // Dereferences without a null check, so i must be 0 or 1 here.
  TQMT_SingleAdapterPresentationConfiguration& Head(int32_t i) { return *P->GetAdapterConfig(i); }
  std::unique_ptr<TQMT_D3D_Renderer> R;
  TQMT_SoftedgeMaskConfiguration_Manager* M = nullptr;
  TPreset* P = nullptr;
  QString FOld;
  bool FNotRunningBefore = true;
};

TEST_F(MaskHeads, PresetLookupQueuesOffTheMainThreadAndResolvesAfterIdle) {
  Head(0).SoftedgeMaskName[vsaRight] = QStringLiteral("Blend");
  TQMT_SoftedgeMaskConfiguration* got = nullptr;
  // Off the main thread the lookup gives null and loads nothing; it leaves the name to be loaded
  // by IdleAction. The join comes before got is read, so the two threads do not race for it.
  std::thread([&] { got = P->GetSoftedgeMaskConfiguration(0, vsaRight); }).join();
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(M->LoadedSoftedgeMaskCount(), 0);
  M->IdleAction();
  TQMT_SoftedgeMaskConfiguration* m = P->GetSoftedgeMaskConfiguration(0, vsaRight);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Name(), QStringLiteral("Blend"));
  // The lookup by head has to reach the same object as the one through the preset, not load the
  // file a second time.
  EXPECT_EQ(M->GetSoftedgeMaskByHead(0, vsaRight), m);
}

TEST_F(MaskHeads, PushedFileReloadsOnceAndRenamesEveryHeadUsingIt) {
  // The folder must exist before the save below, because a path into a missing folder would be
  // redirected to the mask folder.
  QDir().mkpath(Folder + QStringLiteral("in"));
  const QString pushed = Folder + QStringLiteral("in/Seam.ORV_Softedge_mask");
  {
    TQMT_SoftedgeMaskConfiguration source(nullptr, QString());
    source.SetSoftedgeMaskType(mctProgressiveWeighted);
    ASSERT_TRUE(source.Save(pushed, true));
  }
  // The two heads name the same mask in different ways, one in lower case and one with the
  // extension; the update has to recognise both.
  Head(0).SoftedgeMaskName[vsaRight] = QStringLiteral("seam");
  Head(1).SoftedgeMaskName[vsaLeft] = QStringLiteral("Seam.ORV_Softedge_mask");
  // Loaded before the update, so the mask still has its initial type and the pointer can be
  // compared afterwards.
  TQMT_SoftedgeMaskConfiguration* before = M->GetSoftedgeMaskByName(QStringLiteral("Seam"));
  ASSERT_EQ(before->SoftedgeMaskType(), mctHalfConstantWeighted);
  EXPECT_TRUE(M->UpdateSoftedgeMaskIfUsed(pushed));
  EXPECT_EQ(Head(0).SoftedgeMaskName[vsaRight], pushed);
  EXPECT_EQ(Head(1).SoftedgeMaskName[vsaLeft], pushed);
  // The file is read into the object that already exists, so pointers held elsewhere stay valid
  // and the count stays at 1.
  EXPECT_EQ(M->GetSoftedgeMaskByName(pushed), before);
  EXPECT_EQ(before->SoftedgeMaskType(), mctProgressiveWeighted);
  EXPECT_EQ(M->LoadedSoftedgeMaskCount(), 1);
  // No head uses this name, so the update reports false and loads nothing.
  EXPECT_FALSE(M->UpdateSoftedgeMaskIfUsed(Folder + QStringLiteral("Nobody.ORV_Softedge_mask")));
  EXPECT_EQ(M->LoadedSoftedgeMaskCount(), 1);
}

}  // namespace
