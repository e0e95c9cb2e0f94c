// Warps on the CPU: the grid a bezier screen gives (a wrong sign or a missed doubling bends
// every head the wrong way), the model's defaults and limits, the warp file (a hand-edited
// file must not ask for a billion-vertex grid, and a failed save must keep the old file), the
// manager's names and tables, and the render records' keys and buffers.
#include "MultiheadTestSupport.h"

#include "multihead/QMT_WarpConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "common/EventLoop.h"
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
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace mhtest;

namespace {

// Each test gets its own warp folder.
class WarpTest : public testing::Test {
 protected:
  // The folder global is switched before the manager is built, so that whatever the manager
  // creates already lands in this test's folder. The trailing slash matters: the tests build file
  // names by plain appending to Folder.
  void SetUp() override {
    FOld = WarpPresetsFolder;
    Folder = lvtest::NewTempDir(QStringLiteral("warp")) + QLatin1Char('/');
    WarpPresetsFolder = Folder;
    Manager = std::make_unique<TQMT_WarpConfiguration_Manager>(nullptr);
  }
  void TearDown() override {
    // The manager goes while the folder is still the test's own, and the old folder comes back
    // last.
    Manager.reset();
    // The hook is global. One left installed would go on clicking buttons in the boxes of later
    // tests.
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    WarpPresetsFolder = FOld;
  }
  // An empty file name makes a warp with the default screen that is bound to no named file. The
  // warp keeps a pointer to the manager, so it must be gone before TearDown; as a local of the
  // test body it is.
  std::unique_ptr<TQMT_WarpConfiguration> NewWarp() {
    return std::make_unique<TQMT_WarpConfiguration>(Manager.get(), QString(), wtWarp);
  }
  static void AnswerEveryQuestion(int32_t Answer) {
    // Answer is captured by value because the hook is called long after this function has
    // returned. A box without a button for that answer gets no click.
    TORVDialogWithTimeOut::SetShownHook([Answer](TORVDialogWithTimeOut* Box) {
      for (QPushButton* b : Box->Buttons())
        if (Box->ButtonResult(b) == Answer) b->click();
    });
  }
  QString Folder;
  std::unique_ptr<TQMT_WarpConfiguration_Manager> Manager;
  TQMT_D3D12_Renderer_CommandManager View;  // a command manager without device: a view's identity

 private:
  QString FOld;
};

// ---------------------------------------------------------------- grid

struct TGridCase {
  TQMT_MeshCalcType Mesh;
  float X, Y;
};
class WarpDefaultGrid : public WarpTest, public testing::WithParamInterface<TGridCase> {};

// Factors run from the top left to the bottom right, positions are centred with y up. The sample
// (0.3, 0.8) therefore lands on x = 0.3 - 0.5 = -0.2 and y = 0.5 - 0.8 = -0.3, while its texture
// coordinates stay (0.3, 0.8).
TEST_P(WarpDefaultGrid, MapsFactorsToTheUnitSquareAndTheTextureAsIs) {
  // The default tangents equal the edges: every Hermite edge is straight in every mesh type.
  const TGridCase c = GetParam();
  auto w = NewWarp();
  w->SetWarpCalcType(c.Mesh);
  w->CalculateWarpPoints();
  TQMT_D3D_Warp_Vertex v;
  w->CalcWarpVertexFor(c.X, c.Y, v, true, nullptr);
  EXPECT_NEAR(v.x, c.X - 0.5f, 1e-6);
  EXPECT_NEAR(v.y, 0.5f - c.Y, 1e-6);
  EXPECT_NEAR(v.tu, c.X, 1e-6);
  EXPECT_NEAR(v.tv, c.Y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, WarpDefaultGrid,
    testing::Values(TGridCase{mctConstantWeighted, 0, 0}, TGridCase{mctConstantWeighted, 0.3f, 0.8f},
                    TGridCase{mctHalfConstantWeighted, 1, 1}, TGridCase{mctHalfConstantWeighted, 0.25f, 0.6f},
                    TGridCase{mctProgressiveWeighted, 0.5f, 0.5f}, TGridCase{mctProgressiveWeighted, 0.1f, 0.9f},
                    TGridCase{mctProgressiveWeighted, 0.7f, 0.2f}));

struct TLinePointCase {
  TQMT_MeshCalcType Mesh;
  float WantY;  // the top row's y at the line point's factor
};
class WarpLinePoint : public WarpTest, public testing::WithParamInterface<TLinePointCase> {};

// The line point lifts the middle of the top row from 0.5 to 0.7. The constant weighting passes
// through it and gives 0.7; the half constant one takes half of the 0.2 lift and gives 0.6.
TEST_P(WarpLinePoint, PullsTheTopRowThroughItOrHalfWay) {
  auto w = NewWarp();
  w->SetWarpCalcType(GetParam().Mesh);
  // Inserting after the top line puts the point between the top left and the top right corner, so
  // the top row is the edge that bends.
  TQMT_WarpBezierPoint* p = w->WarpBezierScreen().InsertLinePointAfter(w->TopLine());
  p->SourceFactor = 0.5f;
  p->DestPosition = Vec3_Set(0, 0.7f, 0);
  // Equal horizontal vectors on both sides make the curve run level through the point, which keeps
  // x at 0 for the factor 0.5.
  p->ControlVectorPrev = p->ControlVectorNext = Vec3_Set(1, 0, 0);
  p->ControlVectorPrevLengthLinear = p->ControlVectorNextLengthLinear = true;
  w->CalculateWarpPoints();
  TQMT_D3D_Warp_Vertex v;
  w->CalcWarpVertexFor(0.5f, 0, v, true, nullptr);
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, GetParam().WantY, 1e-5);
  // The corners stay where they are.
  w->CalcWarpVertexFor(0, 0, v, true, nullptr);
  EXPECT_NEAR(v.x, -0.5f, 1e-6);
  EXPECT_NEAR(v.y, 0.5f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Meshes, WarpLinePoint,
                         testing::Values(TLinePointCase{mctConstantWeighted, 0.7f},
                                         TLinePointCase{mctHalfConstantWeighted, 0.6f}));

struct TInnerCase {
  // DX is the push to the right expected on top of the plain grid position; 0 means the vertex
  // stays where it was.
  float X, Y, DX;
};
class WarpInnerPoint : public WarpTest, public testing::WithParamInterface<TInnerCase> {};

// A new inner point sits at the factors (0.5, 0.5) and its left, right and top anchors are a
// quarter away. At the point itself the full push arrives; on an anchor or beyond it nothing
// moves.
TEST_P(WarpInnerPoint, PushesOnlyInsideItsAnchors) {
  auto w = NewWarp();
  TQMT_WarpBezierPoint* a = w->AddAdditionalPoint();
  // Inner points are placed in factors from 0 to 1, unlike the corners with their centred
  // positions. 0.6 against the source's 0.5 is a push of 0.1 to the right.
  a->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
  w->CalculateWarpPoints();
  const TInnerCase c = GetParam();
  TD3DXVector3 v;
  w->CalcVertexFor(c.X, c.Y, v, nullptr);
  EXPECT_NEAR(v.x, c.X - 0.5f + c.DX, 1e-6);
  EXPECT_NEAR(v.y, 0.5f - c.Y, 1e-6);
}

// The samples at 0.25 and 0.75 lie exactly on an anchor and must already count as outside.
INSTANTIATE_TEST_SUITE_P(Samples, WarpInnerPoint,
                         testing::Values(TInnerCase{0.5f, 0.5f, 0.1f}, TInnerCase{0.25f, 0.5f, 0},
                                         TInnerCase{0.75f, 0.5f, 0}, TInnerCase{0.5f, 0.25f, 0},
                                         TInnerCase{0.1f, 0.9f, 0}, TInnerCase{0.9f, 0.5f, 0}));

// Half way between point and anchor a smooth and a linear push are equal (0.05 of 0.1), so that
// sample alone could not tell them apart. A quarter of the way in from the anchor the linear push
// gives 0.025, where the smooth curve would give about 0.015.
TEST_F(WarpTest, SmoothAndLinearPushesFallOffDifferently) {
  auto w = NewWarp();
  TQMT_WarpBezierPoint* a = w->AddAdditionalPoint();
  a->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
  TD3DXVector3 v;
  w->CalcVertexFor(0.375f, 0.5f, v, nullptr);  // half way to the left anchor
  EXPECT_NEAR(v.x - (0.375f - 0.5f), 0.1f * 0.5f, 1e-6);  // smooth: (cos(pi/2) - 1) / 2 = -0.5
  // The type is switched on the point itself and the next vertex computed already follows it, with
  // no CalculateWarpPoints in between.
  a->CalcType = wapctLinear;
  w->CalcVertexFor(0.3125f, 0.5f, v, nullptr);  // a quarter of the way
  EXPECT_NEAR(v.x - (0.3125f - 0.5f), 0.1f * 0.25f, 1e-6);
}

// How many of a render record's GX x GY grid vertices differ, byte for byte, from what Want
// (column, row, the record's vertex) makes of each; the first few are reported.
template <class TWant>
int GridVerticesDiffering(const std::vector<TQMT_D3D_Warp_Vertex>& Got, int32_t GX, int32_t GY, TWant&& Want) {
  // Counts all differing vertices, while the report stops after the third, so that a wholly wrong
  // grid does not flood the log.
  int wrong = 0;
  // Both loops include their upper bound: a grid of 20 x 12 cells has 21 x 13 = 273 vertices.
  for (int32_t i = 0; i <= GY; ++i)
    for (int32_t j = 0; j <= GX; ++j) {
      // Vertices lie row by row with GX + 1 in a row, so with 20 columns row 1 begins at index 21.
      const TQMT_D3D_Warp_Vertex& got = Got[size_t(i * (GX + 1) + j)];
      const TQMT_D3D_Warp_Vertex want = Want(j, i, got);
      // The comparison covers the whole struct, so Want must hand back a vertex with every field
      // set, be it zeroed or copied from the record. The counter moves only on a difference,
      // because && stops before it otherwise.
      if (std::memcmp(&want, &got, sizeof want) != 0 && ++wrong < 4)
        ADD_FAILURE() << "vertex row " << i << " column " << j << ": " << got.x << "," << got.y << " ramps "
                      << got.tu1 << " " << got.tu3 << " want " << want.x << "," << want.y << " ramps " << want.tu1
                      << " " << want.tu3;
    }
  return wrong;
}

// The mesh a render record holds is its grid's vertices as CalcWarpVertexFor gives them one by
// one (which the editor and the CPU-side checks use), bit for bit: bent by overlapping smooth and
// linear inner points with anchors cut at grid lines, a moved corner's tangents and the texture
// frame, for the output and the editor, in each mesh type.
struct TRecordGridCase {
  const char* Name;
  TQMT_MeshCalcType Mesh;
  // True prepares the record for the editor's view, false for the output.
  bool FullStateRender;
};
// GoogleTest finds this by name lookup and prints the case's name in failure messages instead of
// the struct's raw bytes.
void PrintTo(const TRecordGridCase& C, std::ostream* Os) { *Os << C.Name; }
class WarpRecordGrid : public WarpTest, public testing::WithParamInterface<TRecordGridCase> {};

TEST_P(WarpRecordGrid, HoldsEachVertexAsItsOwnComputation) {
  const TRecordGridCase c = GetParam();
  auto w = NewWarp();
  w->SetWarpCalcType(c.Mesh);
  w->SetGridResolutionX(20);
  w->SetGridResolutionY(12);
  // The first point keeps its default source, anchors and smooth type, so it pushes by (0.12,
  // -0.09) around the centre and overlaps the area of the second one.
  TQMT_WarpBezierPoint* a = w->AddAdditionalPoint();
  a->DestPosition = Vec3_Set(0.62f, 0.41f, 0);
  TQMT_WarpBezierPoint* b = w->AddAdditionalPoint();
  b->SourcePosition = Vec3_Set(0.4f, 0.6f, 0);
  b->DestPosition = Vec3_Set(0.33f, 0.7f, 0);
  b->LeftAncor = 0.1f;  // on a column: outside, as at the anchor itself
  // 0.75 is column 15 of 20 and the top anchor 0.25 is row 3 of 12, both exactly on a grid line.
  // The bottom anchor 0.95 falls between rows 11 and 12, so both kinds of border are covered.
  b->RightAncor = 0.75f;
  b->TopAncor = 0.25f;
  b->BottomAncor = 0.95f;
  b->CalcType = wapctLinear;
  // The corner moves in centred coordinates, from its default (-0.5, 0.5). With the changed
  // tangent below, the top edge is no longer straight.
  w->TopLine()->DestPosition = Vec3_Set(-0.45f, 0.52f, 0);
  w->TopLine()->ControlVectorNext = Vec3_Set(0.3f, 0.1f, 0);
  w->CalculateWarpPoints();
  PQMT_MeshDataForCommandManager d = w->Prepare_Rendering(&View, 0, c.FullStateRender);
  ASSERT_NE(d, nullptr);
  const std::vector<TQMT_D3D_Warp_Vertex>& got = d->VertexBufferFromMeshTriangleList_Warp;
  // The buffer may hold more than the grid; the comparison reads just the first 273 vertices.
  ASSERT_GE(got.size(), size_t(21 * 13));
  EXPECT_EQ(GridVerticesDiffering(got, 20, 12,
                                  [&](int32_t j, int32_t i, const TQMT_D3D_Warp_Vertex&) {
                                    // Zeroed first, because fields that the vertex computation
                                    // leaves alone are compared too.
                                    TQMT_D3D_Warp_Vertex want{};
                                    // The factors are single-precision quotients. Adding up steps
                                    // of 1/20 would round differently and break the equality to
                                    // the bit.
                                    w->CalcWarpVertexFor(float(j) / 20.0f, float(i) / 12.0f, want,
                                                         c.FullStateRender, nullptr);
                                    return want;
                                  }),
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, WarpRecordGrid,
    testing::Values(TRecordGridCase{"ConstantOutput", mctConstantWeighted, false},
                    TRecordGridCase{"ProgressiveOutput", mctProgressiveWeighted, false},
                    TRecordGridCase{"HalfConstantEditor", mctHalfConstantWeighted, true}),
    [](const testing::TestParamInfo<TRecordGridCase>& I) { return std::string(I.param.Name); });

// ---------------------------------------------------------------- model

TEST_F(WarpTest, ANewWarpWithoutFileHasTheDefaultScreen) {
  // The four corners form a ring in which the left line leads back to the top line. Each line
  // carries the corner it starts at, so the bottom line's position is the bottom right corner
  // (0.5, -0.5).
  auto w = NewWarp();
  EXPECT_EQ(w->GridResolutionX(), 50);
  EXPECT_EQ(w->GridResolutionY(), 50);
  EXPECT_EQ(w->FileName(), Folder + QStringLiteral(".ORV_Warp"));
  // With an empty base name the extension is all there is, and it stays as the name rather than
  // being dropped.
  EXPECT_EQ(w->Name(), QStringLiteral(".ORV_Warp"));
  EXPECT_EQ(w->TopLine()->NextPoint, w->RightLine());
  EXPECT_EQ(w->LeftLine()->NextPoint, w->TopLine());
  EXPECT_EQ(w->FirstAdditionalPoint(), nullptr);
  EXPECT_FLOAT_EQ(w->BottomLine()->DestPosition.x, 0.5f);
  EXPECT_FLOAT_EQ(w->BottomLine()->DestPosition.y, -0.5f);
  EXPECT_TRUE(QDir(Folder).entryList(QDir::Files).isEmpty());  // the base warp writes nothing
}

TEST_F(WarpTest, GridResolutionsBelowOneStoreOneAndTheNameDropsOnlyTheLastExtension) {
  auto w = NewWarp();
  for (int32_t bad : {0, -3}) {
    w->SetGridResolutionX(bad);
    EXPECT_EQ(w->GridResolutionX(), 1);
    // Back to a valid value, so that the 1 seen for -3 cannot be left over from the round with 0.
    w->SetGridResolutionX(50);
  }
  // The name has two dots, and cutting at the first one would give "Wall" instead of "Wall.left".
  TQMT_WarpConfiguration named(Manager.get(), Folder + QStringLiteral("Wall.left.ORV_Warp"), wtWarp);
  EXPECT_EQ(named.Name(), QStringLiteral("Wall.left"));
}

TEST_F(WarpTest, SelectingAnInnerPointLeavesTheTextureModeACornerKeepsIt) {
  auto w = NewWarp();
  TQMT_WarpBezierPoint* inner = w->AddAdditionalPoint();
  w->EditedOld_Editor_InTexMode = w->Editor_InTexMode = true;
  // The corner is selected first, while texture mode is still on: the right line starts at the top
  // right corner, so its partner is the texture frame's top right point. Selecting the inner point
  // afterwards ends the mode.
  w->SetSelected_WarpPoint(w->RightLine());
  EXPECT_TRUE(w->Editor_InTexMode);
  EXPECT_EQ(w->Selected_WarpTexPoint(), &w->WarpBezierScreen().TexTopRight);
  w->SetSelected_WarpPoint(inner);
  EXPECT_FALSE(w->Editor_InTexMode);
}

TEST_F(WarpTest, EveryHandleBitmapIsA16By16PictureWithTransparency) {
  for (const char* n : {"BM_ANFASSER_RUND", "BM_ANFASSER_TOPLEFT", "BM_ANFASSER_TOPRIGHT", "BM_ANFASSER_BOTTOMRIGHT",
                        "BM_ANFASSER_BOTTOMLEFT", "BM_ANFASSER_KREUZ1", "BM_ANFASSER_KREUZ2", "BM_ANFASSER_ANCOR_TOP",
                        "BM_ANFASSER_ANCOR_BOTTOM", "BM_ANFASSER_ANCOR_LEFT", "BM_ANFASSER_ANCOR_RIGHT"}) {
    // The handles are read from the program's Qt resources. A name that is not found gives a null
    // image of size 0 x 0, so the size check catches that as well.
    const QImage i(QStringLiteral(":/") + QLatin1String(n));
    EXPECT_EQ(i.size(), QSize(16, 16)) << n;
    EXPECT_TRUE(i.hasAlphaChannel()) << n;
  }
}

// ---------------------------------------------------------------- file

TEST_F(WarpTest, ADefaultWarpFileBeginsWithItsGlobalsAndTheTopLeftCorner) {
  auto w = NewWarp();
  const QString file = Folder + QStringLiteral("Dome.ORV_Warp");
  ASSERT_TRUE(w->Save(file, true));
  // Splitting accepts both line endings, so the expected lines hold whichever one the file is
  // written with.
  const QStringList lines = QString::fromUtf8(lvtest::ReadFile(file)).split(QRegularExpression(QStringLiteral("\r?\n")));
  // The long version number is 1.02 in single precision written out with 15 significant digits.
  // The list fixes the order of the keys too, since it is compared as a whole.
  const QStringList head = {QStringLiteral("[ORV_WARP_Global]"),         QStringLiteral("Version=1.01999998092651"),
                            QStringLiteral("Warptype=0"),                QStringLiteral("GridResolutionX=50"),
                            QStringLiteral("GridResolutionY=50"),        QStringLiteral("Meshtype=0"),
                            QStringLiteral("UseDepthBuffer=0"),          QStringLiteral("Warp_Zoom=1")};
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(lines.mid(0, head.size()), head);
  const int point = lines.indexOf(QStringLiteral("[Point_0]"));
  ASSERT_GE(point, 0);
  EXPECT_EQ(lines[point + 1], QStringLiteral("Type=0"));
  // The search stays within the lines right behind the section header, because other points of the
  // file have position keys of their own.
  EXPECT_TRUE(lines.mid(point, 12).contains(QStringLiteral("PositionX=-0.5")));
  EXPECT_TRUE(lines.mid(point, 12).contains(QStringLiteral("PositionY=0.5")));
}

TEST_F(WarpTest, SaveAndLoadRoundTripAndADeletedInnerPointStaysDeleted) {
  auto w = NewWarp();
  w->SetGridResolutionX(7);
  w->SetWarpView_KeyStoneX(-10);
  // The extra point goes between the right line and the bottom line; after loading, the right
  // line's next point must therefore be this one and not the bottom corner.
  TQMT_WarpBezierPoint* line = w->WarpBezierScreen().InsertLinePointAfter(w->RightLine());
  line->SourceFactor = 0.3f;
  line->DestPosition = Vec3_Set(0.6f, 0.2f, 0);
  // The three inner points get the x positions 0.4, 0.5 and 0.6, which tells them apart after a
  // reload.
  for (int i = 0; i < 3; ++i) w->AddAdditionalPoint()->DestPosition = Vec3_Set(0.1f * float(i + 4), 0.5f, 0);
  const QString file = Folder + QStringLiteral("Round.ORV_Warp");
  ASSERT_TRUE(w->Save(file, true));
  // Constructing a warp on an existing file loads it.
  TQMT_WarpConfiguration back(Manager.get(), file, wtWarp);
  EXPECT_EQ(back.GridResolutionX(), 7);
  EXPECT_FLOAT_EQ(back.WarpView_KeyStoneX(), -10);
  ASSERT_NE(back.RightLine()->NextPoint, back.BottomLine());
  EXPECT_FLOAT_EQ(back.RightLine()->NextPoint->DestPosition.x, 0.6f);
  int n = 0;
  for (TQMT_WarpBezierPoint* a = back.FirstAdditionalPoint(); a; a = a->NextPoint) ++n;
  EXPECT_EQ(n, 3);
  // Picks the second inner point, the one at x = 0.5.
  w->SetSelected_WarpPoint(w->FirstAdditionalPoint()->NextPoint);
  ASSERT_TRUE(w->DeleteSelectedWarpPoint());
  ASSERT_TRUE(w->Save(file, true));
  // Loads into a warp that already holds three inner points, so the count of 2 also shows that
  // loading replaces the old list instead of appending to it.
  ASSERT_TRUE(back.Load(file, false));
  n = 0;
  for (TQMT_WarpBezierPoint* a = back.FirstAdditionalPoint(); a; a = a->NextPoint) ++n;
  EXPECT_EQ(n, 2);
  // The second place now holds 0.6, formerly the third point: the middle one was deleted and the
  // list closed behind it.
  EXPECT_FLOAT_EQ(back.FirstAdditionalPoint()->NextPoint->DestPosition.x, 0.6f);
}

struct TVersionCase {
  const char* Line;
  bool Loads;
};
class WarpFileVersion : public WarpTest, public testing::WithParamInterface<TVersionCase> {};

// The written file has all four corners and a grid value, which leaves the version line as the one
// thing that decides whether it loads.
TEST_P(WarpFileVersion, OnlyTheManagersVersionLoads) {
  const QString file = Folder + QStringLiteral("V.ORV_Warp");
  lvtest::WriteFile(file, QByteArray("[ORV_WARP_Global]\r\n") + GetParam().Line +
                              "\r\nGridResolutionX=9\r\n[Point_0]\r\nType=0\r\n[Point_1]\r\nType=1\r\n"
                              "[Point_2]\r\nType=2\r\n[Point_3]\r\nType=3\r\n");
  auto w = NewWarp();
  // The file names no inner point. A successful load therefore removes this one, while a refused
  // load must leave it, as it must leave the grid at 50.
  w->AddAdditionalPoint();
  lvtest::TLogCapture log;
  EXPECT_EQ(w->Load(file, true), GetParam().Loads);
  EXPECT_EQ(log.Count(QStringLiteral("TQMT_WarpConfiguration.Load error: File version mismatch")), GetParam().Loads ? 0 : 1);
  EXPECT_EQ(w->GridResolutionX(), GetParam().Loads ? 9 : 50);
  EXPECT_EQ(w->FirstAdditionalPoint() != nullptr, !GetParam().Loads);  // a refused file keeps the points
}

// Both accepted spellings are the same number in single precision. "Dummy=1" stands for a file
// that has no version key.
INSTANTIATE_TEST_SUITE_P(Versions, WarpFileVersion,
                         testing::Values(TVersionCase{"Version=1.0", false}, TVersionCase{"Dummy=1", false},
                                         TVersionCase{"Version=1.02", true},
                                         TVersionCase{"Version=1.01999998092651", true}));

// The corners are the types 0 to 3, type 4 is a line point and type 5 an inner point. This file
// lacks the corner of type 2, and without all four the whole outline falls back to the default.
TEST_F(WarpTest, AFileWithoutACornerGivesTheDefaultCornersButKeepsItsTextureAndInnerPoints) {
  const QString file = Folder + QStringLiteral("NoCorner.ORV_Warp");
  lvtest::WriteFile(file,
                    "[ORV_WARP_Global]\nVersion=1.02\n[Point_0]\nType=0\nPositionX=-0.7\n[Point_1]\nType=4\n"
                    "SourceFactor=0.5\n[Point_2]\nType=1\n[Point_3]\nType=3\n"
                    "[TexPoint_0]\nPositionX=0.2\n[InnerPoint_0]\nType=5\nPositionX=0.7\n"
                    "[InnerPoint_1]\nType=4\n[InnerPoint_2]\nType=5\n");
  auto w = NewWarp();
  ASSERT_TRUE(w->Load(file, true));
  // The file's -0.7 is dropped together with the incomplete outline, and so is its line point, as
  // the next check shows.
  EXPECT_FLOAT_EQ(w->TopLine()->DestPosition.x, -0.5f);
  EXPECT_EQ(w->TopLine()->NextPoint, w->RightLine());
  EXPECT_FLOAT_EQ(w->WarpBezierScreen().TexTopLeft.DestPosition.x, 0.2f);
  ASSERT_NE(w->FirstAdditionalPoint(), nullptr);
  EXPECT_FLOAT_EQ(w->FirstAdditionalPoint()->DestPosition.x, 0.7f);
  EXPECT_EQ(w->FirstAdditionalPoint()->NextPoint, nullptr);  // reading stopped at the Type 4
}

TEST_F(WarpTest, AHandEditedFileCannotAskForAHugeGridOrEndlessPoints) {
  // One value is far above the limit and the other below 1, so both ends are clamped: the first to
  // the maximum, the second to 1. Each clamping logs its own line, hence the count of 2 below.
  QByteArray text = "[ORV_WARP_Global]\nVersion=1.02\nGridResolutionX=1000000000\nGridResolutionY=-5\n"
                    "[Point_0]\nType=0\n";
  int n = 1;
  // Ten line points more than the reader accepts, placed before the three remaining corners. The
  // cut falls ahead of those corners, the outline stays incomplete, and the load still succeeds.
  for (int i = 0; i < TQMT_WarpConfiguration::kMaxFilePoints + 10; ++i, ++n)
    text += "[Point_" + QByteArray::number(n) + "]\nType=4\n";
  for (int t = 1; t <= 3; ++t, ++n) text += "[Point_" + QByteArray::number(n) + "]\nType=" + QByteArray::number(t) + "\n";
  const QString file = Folder + QStringLiteral("Huge.ORV_Warp");
  lvtest::WriteFile(file, text);
  auto w = NewWarp();
  lvtest::TLogCapture log;
  ASSERT_TRUE(w->Load(file, true));
  EXPECT_EQ(w->GridResolutionX(), TQMT_WarpConfiguration::kMaxGridResolution);
  EXPECT_EQ(w->GridResolutionY(), 1);
  EXPECT_EQ(log.Count(QStringLiteral("out of 1..1024")), 2);
  EXPECT_EQ(log.Count(QStringLiteral("line points, the rest is ignored")), 1);
  // The corners after the cut were not read: the default screen.
  EXPECT_EQ(w->TopLine()->NextPoint, w->RightLine());
}

TEST_F(WarpTest, AMissingFileIsWrittenWithTheCurrentContent) {
  const QString file = Folder + QStringLiteral("New.ORV_Warp");
  lvtest::TLogCapture log;
  // The log capture has to exist before this line, because the constructor itself looks for the
  // file, logs and saves.
  TQMT_WarpConfiguration w(Manager.get(), file, wtWarp);
  EXPECT_EQ(log.Count(QStringLiteral("TQMT_WarpConfiguration.Load error: File does not exist -> Saving initial file: ") + file), 1);
  EXPECT_TRUE(QFile::exists(file));
}

// Save's second argument decides about the question: true overwrites silently, false asks when the
// file exists. No is tried first, while the file still has its old content to lose.
TEST_F(WarpTest, NoToTheOverwriteQuestionWritesNothing) {
  const QString file = Folder + QStringLiteral("Keep.ORV_Warp");
  lvtest::WriteFile(file, "old");
  auto w = NewWarp();
  AnswerEveryQuestion(IDNO);
  EXPECT_FALSE(w->Save(file, false));
  EXPECT_EQ(lvtest::ReadFile(file), QByteArray("old"));
  AnswerEveryQuestion(IDYES);
  EXPECT_TRUE(w->Save(file, false));
  EXPECT_TRUE(lvtest::ReadFile(file).startsWith("[ORV_WARP_Global]"));
}

TEST_F(WarpTest, AFailedWriteReportsFalseAndKeepsTheOldFile) {
  // The replacement goes through a side file: when it cannot be made the old file stays.
  auto w = NewWarp();
  const QString folderTarget = Folder + QStringLiteral("Taken.ORV_Warp");
  // A folder with something in it cannot be replaced by a file, so the save has to fail here for
  // any user.
  QDir().mkpath(folderTarget + QStringLiteral("/inside"));  // a folder holds the name
  EXPECT_FALSE(w->Save(folderTarget, true));
  EXPECT_TRUE(QFileInfo::exists(folderTarget + QStringLiteral("/inside")));
  const QString file = Folder + QStringLiteral("Locked.ORV_Warp");
  lvtest::WriteFile(file, "[ORV_WARP_Global]\nVersion=1.02\n");
  // Takes away the right to create files in the folder but leaves the old file itself writable. A
  // save that wrote straight into the old file would succeed and be noticed.
  QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool saved = w->Save(file, true);
  // The rights come back before anything is checked, since a skip or a failure must not leave
  // behind a folder that cannot be cleaned up.
  QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (saved) GTEST_SKIP() << "this user writes into read-only folders; the folder case above ran";
  EXPECT_EQ(lvtest::ReadFile(file), QByteArray("[ORV_WARP_Global]\nVersion=1.02\n"));
}

TEST_F(WarpTest, SavingUnderAnotherExtensionWritesTheKindsExtension) {
  auto w = NewWarp();
  ASSERT_TRUE(w->Save(Folder + QStringLiteral("Other.txt"), true));
  EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Other.ORV_Warp")));
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Other.txt")));
}

// ---------------------------------------------------------------- manager

TEST_F(WarpTest, NamesResolveToOneWarpPerFileAndKind) {
  // An empty name stands for "user warp", and asking for it creates the file at once.
  TQMT_WarpConfiguration* user = Manager->GetWarpByName(QString());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->Name(), QStringLiteral("user warp"));
  EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("user warp.ORV_Warp")));
  EXPECT_EQ(Manager->GetWarpByName(QString()), user);
  EXPECT_EQ(Manager->GetWarpByName(QStringLiteral("..bw..")), Manager->BaseWarp());
  TQMT_WarpConfiguration* wall = Manager->GetWarpByName(QStringLiteral("Wall"));
  // Lookups ignore letter case and drop the extension whatever it is, so "WALL.ORV_Warp" and
  // "Wall.txt" both reach the entry made for "Wall".
  EXPECT_EQ(Manager->GetWarpByName(QStringLiteral("WALL.ORV_Warp")), wall);
  EXPECT_EQ(Manager->GetWarpByName(QStringLiteral("Wall.txt")), wall);
  // Picture warps and soft-edge mask warps are kept apart: the same name gives a second object of
  // the other type.
  TQMT_WarpConfiguration* mask = Manager->GetSoftedgeWarpByName(QStringLiteral("Wall"));
  ASSERT_NE(mask, nullptr);
  EXPECT_NE(mask, wall);
  EXPECT_EQ(mask->WarpType(), wtSoftedgeMaskWarp);
  EXPECT_EQ(TQMT_WarpConfiguration_Manager::FileNameToWarpName(Folder + QStringLiteral("Dome.ORV_Warp")),
            QStringLiteral("Dome"));
  EXPECT_EQ(TQMT_WarpConfiguration_Manager::FileNameToWarpName(QString()), QString());
}

TEST_F(WarpTest, TheAvailableNamesListUserWarpForAnEmptyFolderAndEachRescanMovesTheTag) {
  const int32_t tag = Manager->LastChangeTAG();
  Manager->UpdateAvailableWarpNames();
  EXPECT_EQ(Manager->AvailableWarpCount(), 1);
  EXPECT_EQ(Manager->GetAvailableWarpName(0), QStringLiteral("user warp"));
  EXPECT_EQ(Manager->LastChangeTAG(), tag + 1);
  // Empty files are enough, because the list is made from file names and not from their content.
  lvtest::WriteFile(Folder + QStringLiteral("b.ORV_Warp"), "");
  lvtest::WriteFile(Folder + QStringLiteral("A.ORV_Warp"), "");
  QStringList names;
  // With these arguments the call scans the folder again, which moves the tag a second time. Once
  // real files exist the placeholder "user warp" is no longer listed.
  Manager->AddAvailableWarpsToStrings(&names, true, true);
  EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
  EXPECT_EQ(Manager->LastChangeTAG(), tag + 2);
  EXPECT_EQ(Manager->GetAvailableWarpName(-1), QString());
  // Two names are listed at 0 and 1, so 2 is the first index past the end. It gives an empty
  // string, as does -1.
  EXPECT_EQ(Manager->GetAvailableWarpName(2), QString());
  Manager->UpdateAvailableSoftedgeWarpNames();
  // The files written above are picture warps and do not count here, so the soft-edge list still
  // shows its placeholder.
  EXPECT_EQ(Manager->GetAvailableSoftedgeWarpName(0), QStringLiteral("user warp"));
}

TEST_F(WarpTest, TheScreenWarpNameIgnoresCaseAndOutsideMultiheadEveryHeadAsksTheScreenWarp) {
  const int32_t tag = Manager->LastChangeTAG();
  // Differs from the current name in letter case alone, so neither the stored spelling nor the tag
  // changes.
  Manager->SetGlobalWarpName(QStringLiteral("USER WARP"));
  EXPECT_EQ(Manager->GlobalWarpName(), QStringLiteral("user warp"));
  EXPECT_EQ(Manager->LastChangeTAG(), tag);
  Manager->SetGlobalWarpName(QStringLiteral("Dome"));
  EXPECT_EQ(Manager->GlobalWarpName(), QStringLiteral("Dome"));
  EXPECT_EQ(Manager->LastChangeTAG(), tag + 1);
  // This manager was built without a renderer, so there are no heads to ask. The screen warp's
  // switch answers for any index, here 3.
  EXPECT_FALSE(Manager->WarpEnabledForHead(3));
  Manager->SetGlobalWarpEnabled(true);
  EXPECT_TRUE(Manager->WarpEnabledForHead(3));
}

TEST_F(WarpTest, TheTemporaryMasterIsRebuiltOnlyWhenAnotherWarpRecomputes) {
  TQMT_WarpConfiguration* master = Manager->GetWarpByName(QStringLiteral("Master"));
  TQMT_WarpConfiguration* mask = Manager->GetSoftedgeWarpByName(QStringLiteral("Side"));
  TQMT_D3D12_Renderer_CommandManager* view = &View;
  ASSERT_NE(master->Prepare_Rendering(view, 0, false), nullptr);
  // The first call built the record; this one hands out a finished record whose flag is clear, so
  // that any later true must come from a recalculation.
  PQMT_MeshDataForCommandManager d = master->Prepare_Rendering(view, 0, false);
  EXPECT_FALSE(d->NeedsPrepare);
  mask->CalculateWarpPoints();  // no master named
  EXPECT_FALSE(d->NeedsPrepare);
  Manager->SetTemporaryMasterWarpForCurrentlyEditedWarp(QStringLiteral("Master"));
  // With the master named, its own recalculation leaves its record alone. The next one comes from
  // a different warp, even one of the other kind, and marks the master's record for rebuilding.
  master->CalculateWarpPoints();  // the master itself
  EXPECT_FALSE(d->NeedsPrepare);
  mask->CalculateWarpPoints();
  EXPECT_TRUE(d->NeedsPrepare);
}

// ---------------------------------------------------------------- records

TEST_F(WarpTest, RecordsAreKeyedByManagerHeadAndView) {
  auto w = NewWarp();
  TQMT_D3D12_Renderer_CommandManager* m = &View;
  ASSERT_NE(w->Prepare_Rendering(m, 0, false), nullptr);
  ASSERT_NE(w->Prepare_Rendering(m, 1, false), nullptr);
  ASSERT_NE(w->Prepare_Rendering(m, 0, true), nullptr);
  // The key is the command manager's address as a number, "@", the head, and then 0 for the output
  // or -1 for the editor view. "@10" is head 1's output and "@0-1" is head 0 in the editor.
  const QString id = QString::number(quintptr(m));
  EXPECT_NE(w->FindMeshData(id + QStringLiteral("@00")), nullptr);
  EXPECT_NE(w->FindMeshData(id + QStringLiteral("@10")), nullptr);
  EXPECT_NE(w->FindMeshData(id + QStringLiteral("@0-1")), nullptr);
  EXPECT_EQ(w->MeshDataCount(), 3);
  // The editor's record doubles as the edited one, so it must be forgotten when the records are
  // deleted, as the last check shows.
  EXPECT_EQ(w->Edited_WarpMeshData(), w->FindMeshData(id + QStringLiteral("@0-1")));
  w->ResetDelete(m, 1, false);
  EXPECT_EQ(w->MeshDataCount(), 2);
  // A null manager removes the records of all managers, heads and views, whatever the other
  // arguments say.
  w->ResetDelete(nullptr, 0, false);
  EXPECT_EQ(w->MeshDataCount(), 0);
  EXPECT_EQ(w->Edited_WarpMeshData(), nullptr);
}

TEST_F(WarpTest, APanOnlyChangeRecomputesTheMatricesNotTheMesh) {
  auto w = NewWarp();
  TQMT_D3D12_Renderer_CommandManager* m = &View;
  PQMT_MeshDataForCommandManager d = w->Prepare_Rendering(m, 0, false);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(Matrix_Equal(d->matWorld, Matrix_Identity()));  // no keystone
  // The mark is written into the mesh itself: as long as 42 is still there, the vertices have not
  // been recomputed.
  d->VertexBufferFromMeshTriangleList_Warp[0].x = 42;  // a rebuild would recompute it
  // A copy, because the next Prepare_Rendering writes the new matrix into the same record.
  const TD3DXMatrix before = d->matProj;
  w->SetWarpView_PanX(0.25f);
  // A pan sets the light flag (matrices) and leaves the heavy one (mesh) clear. Mixing them up
  // would rebuild the grid at each step of a pan.
  EXPECT_TRUE(d->NeedsUpdateState);
  EXPECT_FALSE(d->NeedsPrepare);
  w->Prepare_Rendering(m, 0, false);
  EXPECT_EQ(d->VertexBufferFromMeshTriangleList_Warp[0].x, 42);
  EXPECT_FALSE(Matrix_Equal(d->matProj, before));
  w->SetGridResolutionY(3);  // a grid change rebuilds
  w->Prepare_Rendering(m, 0, false);
  EXPECT_NE(d->VertexBufferFromMeshTriangleList_Warp[0].x, 42);
}

TEST_F(WarpTest, AOneCellGridHasFourVerticesAndTwoTriangles) {
  auto w = NewWarp();
  w->SetGridResolutionX(1);
  w->SetGridResolutionY(1);
  PQMT_MeshDataForCommandManager d = w->Prepare_Rendering(&View, 0, false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->MeshFromBezierScreenNumVertexes, 4u);
  ASSERT_EQ(d->MeshFromBezierScreenNumIndexex, 6u);
  // The vertices are 0 and 1 in the top row, 2 and 3 in the bottom row. The cell is split along
  // the diagonal from 2 to 1, and both triangles turn the same way round.
  EXPECT_EQ(std::vector<int32_t>(d->IndexBufferFromMeshList.begin(), d->IndexBufferFromMeshList.begin() + 6),
            (std::vector<int32_t>{2, 0, 1, 2, 1, 3}));
}

// A mesh whose every vertex lies in its corners' plane (the picture and ramps carried linearly)
// is drawn as its outline quad, the six indices after the mesh's; a bent one as its triangles.
struct TPlaneCase {
  const char* Name;
  std::function<void(TQMT_WarpConfiguration&)> Change;
  // Whether the mesh still counts as lying in one plane after Change.
  bool Plane;
};
void PrintTo(const TPlaneCase& C, std::ostream* Os) { *Os << C.Name; }
class WarpPlane : public WarpTest, public testing::WithParamInterface<TPlaneCase> {};

TEST_P(WarpPlane, OnlyAMeshInOnePlaneDrawsAsItsOutline) {
  auto w = NewWarp();
  w->SetGridResolutionX(40);
  w->SetGridResolutionY(30);
  GetParam().Change(*w);
  // Some changes write straight into a point's fields, so the recalculation is forced before the
  // record is made.
  w->ForceRecalcAll(true);
  PQMT_MeshDataForCommandManager d = w->Prepare_Rendering(&View, 0, false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->MeshFromBezierScreenIsPlane, GetParam().Plane);
  // Two triangles per cell make 6 x 40 x 30 = 7200 mesh indices. The outline's six follow behind
  // them and are not part of this count.
  ASSERT_EQ(d->MeshFromBezierScreenNumIndexex, 6u * 40 * 30);
  ASSERT_GE(d->IndexBufferFromMeshList.size(), d->MeshFromBezierScreenNumIndexex + 6);
  const auto outline = d->IndexBufferFromMeshList.begin() + d->MeshFromBezierScreenNumIndexex;
  // A row has 41 vertices, so the outline's corners are 1230 (bottom left), 0 (top left), 40 (top
  // right) and 1270 (bottom right), wound like a single cell.
  EXPECT_EQ(std::vector<int32_t>(outline, outline + 6), (std::vector<int32_t>{30 * 41, 0, 40, 30 * 41, 40, 30 * 41 + 40}));
  // The size is in bytes, four per index, and includes the outline.
  EXPECT_EQ(d->MeshFromBezierScreenIndexbufferSize, d->IndexBufferFromMeshList.size() * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, WarpPlane,
    testing::Values(TPlaneCase{"Default", [](TQMT_WarpConfiguration&) {}, true},
                    TPlaneCase{"KeystoneZoomAndPan",
                               [](TQMT_WarpConfiguration& w) {
                                 // Keystone, zoom and pan leave the mesh flat, so the outline quad
                                 // still draws the right picture.
                                 w.SetWarpView_KeyStoneX(-10);
                                 w.SetWarpView_KeyStoneY(5);
                                 w.SetWarpView_Zoom(0.8f);
                                 w.SetWarpView_PanX(0.1f);
                               },
                               true},
                    TPlaneCase{"MovedCorner",
                               [](TQMT_WarpConfiguration& w) { w.TopLine()->DestPosition = Vec3_Set(-0.3f, 0.4f, 0); },
                               false},
                    TPlaneCase{"SlightlyMovedCorner",
                               [](TQMT_WarpConfiguration& w) { w.TopLine()->DestPosition = Vec3_Set(-0.5f, 0.499f, 0); },
                               false},
                    TPlaneCase{"InnerPoint",
                               [](TQMT_WarpConfiguration& w) {
                                 w.AddAdditionalPoint()->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
                               },
                               false}),
    [](const testing::TestParamInfo<TPlaneCase>& I) { return std::string(I.param.Name); });

TEST_F(WarpTest, TheEditorViewKeepsTheWarpZoomAwayFromZero) {
  auto w = NewWarp();
  w->SetWarpView_Zoom(0.05f);
  ASSERT_NE(w->Prepare_Rendering(&View, 0, true), nullptr);
  // Preparing the editor view raises the stored zoom itself from 0.05 to 0.1, so the setting stays
  // changed afterwards.
  EXPECT_FLOAT_EQ(w->WarpView_Zoom(), 0.1f);
}

TEST_F(WarpTest, TheOutputProjectionFillsTheViewWithTheUnitSquare) {
  auto w = NewWarp();
  PQMT_MeshDataForCommandManager d = w->Prepare_Rendering(&View, 0, false);
  ASSERT_NE(d, nullptr);
  // Positions are row vectors here, with the translation in the fourth row. The corner's z is 0,
  // which is why the third row does not appear in the sums below.
  const TD3DXMatrix& m = d->ConstantbufferRootSig.mWorldViewProj;
  // The top-right corner (0.5, 0.5, 0) lands just inside the clip square's corner.
  const float x = 0.5f * m.m[0][0] + 0.5f * m.m[1][0] + m.m[3][0];
  const float y = 0.5f * m.m[0][1] + 0.5f * m.m[1][1] + m.m[3][1];
  const float ww = 0.5f * m.m[0][3] + 0.5f * m.m[1][3] + m.m[3][3];
  // The tolerance of 0.00002 is well below the distance of 0.00014 to the edge, so a corner
  // landing exactly on 1 would fail too.
  EXPECT_NEAR(x / ww, 0.99986f, 2e-5);
  EXPECT_NEAR(y / ww, 0.99986f, 2e-5);
}

// ---------------------------------------------------------------- with the renderer's preset

// The renderer as the wiring makes it: its preset manager and warp manager from the factory.
class WarpHeads : public PresetTest {
 protected:
  // The hooks have to be in place just while the renderer is built, as it takes both managers at
  // that moment; they are removed again right after. W and P point into the renderer and must not
  // be used once R is reset.
  void SetUp() override {
    PresetTest::SetUp();
    FOld = WarpPresetsFolder;
    WarpPresetsFolder = Folder;
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    InstallMultiheadHooks();
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    RemoveMultiheadHooks();
    W = dynamic_cast<TQMT_WarpConfiguration_Manager*>(R->FWarpManager);
    auto* m = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator());
    ASSERT_NE(W, nullptr);
    ASSERT_NE(m, nullptr);
    P = m->GetCurrentPreset_Rendered();
    // The tests address heads 0 and 1 through Head(), which checks no index itself.
    ASSERT_EQ(P->GetAdaptersCount(), 2);
    R->SetUseMultiheadMode(true);
    R->FFullscreen = true;
  }
  void TearDown() override {
    // The renderer goes first, while the flag and the warp folder still have the values it was
    // built under.
    R.reset();
    ProgramNotRunning = FNotRunningBefore;
    WarpPresetsFolder = FOld;
    PresetTest::TearDown();
  }
  TQMT_SingleAdapterPresentationConfiguration& Head(int32_t i) { return *P->GetAdapterConfig(i); }
  std::unique_ptr<TQMT_D3D_Renderer> R;
  TQMT_WarpConfiguration_Manager* W = nullptr;
  TPreset* P = nullptr;
  QString FOld;
  bool FNotRunningBefore = true;
};

struct TRampCase {
  float Overlap;
  bool RightOn;
  float WantTu2;
};
class WarpRamps : public WarpHeads, public testing::WithParamInterface<TRampCase> {};

// With an overlap of 0.15 the right ramp starts at 1 - 0.15 = 0.85, and the sample at 0.925 lies
// half way through it, hence 0.5. Without an overlap the value is 1, and with the side off the
// preset 7 remains.
TEST_P(WarpRamps, TheRightRampFollowsTheOverlapAndASideThatIsOffKeepsItsValue) {
  const TRampCase c = GetParam();
  P->FResulting_SoftedgeOverlapping = {c.Overlap, 0};
  Head(0).ActuallyUsingSoftedgeArea = {};
  Head(0).ActuallyUsingSoftedgeArea[vsaRight] = c.RightOn;
  TQMT_D3D_Warp_Vertex v;
  // 7 and 9 lie outside the values a ramp takes in these cases, so an untouched field can be told
  // from a computed one.
  v.tu2 = 7;
  v.tu1 = 9;
  W->BaseWarp()->CalcSoftedgeCoordsFor(0, 0.925f, 0.5f, v);
  EXPECT_NEAR(v.tu2, c.WantTu2, 1e-5);
  EXPECT_EQ(v.tu1, 9);  // the left side is off
}

INSTANTIATE_TEST_SUITE_P(Overlaps, WarpRamps,
                         testing::Values(TRampCase{0.15f, true, 0.5f}, TRampCase{0, true, 1},
                                         TRampCase{0.15f, false, 7}));

// A head's render record holds every vertex's ramps as CalcSoftedgeCoordsFor gives them one by
// one (which the render tests' expectations use), bit for bit, with all four sides fading.
TEST_F(WarpHeads, TheRecordHoldsEachVertexsRampsAsItsOwnComputation) {
  // The horizontal and vertical overlaps differ, and one side gets an offset and another a
  // correction, so that mixing up axes or sides shows in the ramps.
  P->FResulting_SoftedgeOverlapping = {0.15f, 0.2f};
  Head(1).ActuallyUsingSoftedgeArea = {};
  for (auto a : {vsaLeft, vsaRight, vsaTop, vsaBottom}) Head(1).ActuallyUsingSoftedgeArea[a] = true;
  Head(1).SoftedgeManualOffset[vsaTop] = 0.05f;
  Head(1).SoftedgeCorrection[vsaRight] = 1;
  TQMT_WarpConfiguration* w = W->BaseWarp();
  w->SetGridResolutionX(16);
  w->SetGridResolutionY(9);
  TQMT_D3D12_Renderer_CommandManager view;
  PQMT_MeshDataForCommandManager d = w->Prepare_Rendering(&view, 1, false);
  ASSERT_NE(d, nullptr);
  const std::vector<TQMT_D3D_Warp_Vertex>& got = d->VertexBufferFromMeshTriangleList_Warp;
  ASSERT_GE(got.size(), size_t(17 * 10));
  EXPECT_EQ(GridVerticesDiffering(got, 16, 9,
                                  [&](int32_t j, int32_t i, const TQMT_D3D_Warp_Vertex& record) {
                                    // Starts from the record's own vertex, so position and texture
                                    // coordinates match by themselves and the comparison comes
                                    // down to the four ramps.
                                    TQMT_D3D_Warp_Vertex want = record;
                                    // The filler makes sure that the expected ramps come from the
                                    // call below; a ramp it left alone would stay -7 and differ
                                    // from the record.
                                    want.tu1 = want.tu2 = want.tu3 = want.tu4 = -7;
                                    w->CalcSoftedgeCoordsFor(1, float(j) / 16.0f, float(i) / 9.0f, want);
                                    return want;
                                  }),
            0);
}

TEST_F(WarpHeads, OnlyWarpedHeadsOfTheRenderedPresetAreWarped) {
  Head(0).WarpEnabled = false;
  Head(1).WarpEnabled = true;
  EXPECT_FALSE(W->WarpEnabledForHead(0));
  EXPECT_TRUE(W->WarpEnabledForHead(1));
  EXPECT_FALSE(W->WarpEnabledForHead(2));
  // Head -1 asks whether any head is warped: true as long as head 1 is, false once that one is
  // switched off too. Head 2 lies outside the preset's two heads and gives false.
  EXPECT_TRUE(W->WarpEnabledForHead(-1));
  Head(1).WarpEnabled = false;
  EXPECT_FALSE(W->WarpEnabledForHead(-1));
  W->SetGlobalWarpEnabled(true);
  EXPECT_FALSE(W->WarpEnabledForHead(0));  // the screen warp counts only outside multi-head mode
}

// The choice runs in steps: a head's own warp if enabled, else the base warp if one of its sides
// has a soft edge, else none. Outside multi-head mode the screen warp takes over, provided it is
// enabled.
TEST_F(WarpHeads, TheHeadPassTakesTheHeadsWarpOrTheBaseWarpForASoftEdgedHead) {
  Head(0).WarpEnabled = true;
  Head(0).WarpName = QStringLiteral("Left wall");
  TQMT_WarpConfiguration* wall = W->GetWarpByName(QStringLiteral("Left wall"));
  EXPECT_EQ(R->HeadWarp(0), wall);
  Head(1).WarpEnabled = false;
  Head(1).ActuallyUsingSoftedgeArea[vsaLeft] = true;
  EXPECT_EQ(R->HeadWarp(1), W->BaseWarp());
  Head(1).ActuallyUsingSoftedgeArea = {};
  EXPECT_EQ(R->HeadWarp(1), nullptr);
  R->SetUseMultiheadMode(false);
  W->SetGlobalWarpName(QStringLiteral("Screen"));
  EXPECT_EQ(R->HeadWarp(0), nullptr);
  W->SetGlobalWarpEnabled(true);
  EXPECT_EQ(R->HeadWarp(0), W->GetWarpByName(QStringLiteral("Screen")));
}

TEST_F(WarpHeads, TheRenderThreadNeverReadsAFileItQueuesTheNameForTheIdleStep) {
  R->SetUseMultiheadMode(false);
  W->SetGlobalWarpEnabled(true);
  W->SetGlobalWarpName(QStringLiteral("Later"));
  // A dummy that is not null, so that the nullptr seen afterwards must have come from HeadWarp. It
  // is compared but not dereferenced.
  IQMT_RendererWarp* seen = reinterpret_cast<IQMT_RendererWarp*>(1);
  // A thread of its own plays the render thread; joining at once keeps the steps in order. The
  // name is queued here, and neither loaded nor written.
  std::thread([&] { seen = R->HeadWarp(0); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Later.ORV_Warp")));
  // The idle step runs on the test's thread and works off the queue. As no such file exists yet,
  // loading the name also creates it, and the second thread then finds the warp.
  W->IdleAction();
  EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Later.ORV_Warp")));
  std::thread([&] { seen = R->HeadWarp(0); }).join();
  EXPECT_NE(seen, nullptr);
}

TEST_F(WarpHeads, APushedFileUsedByTwoHeadsIsLoadedOnceAndNamesBoth) {
  // The pushed file lies in a subfolder. The heads call it "wall", so the match ignores folder,
  // extension and letter case; afterwards both heads carry the full path.
  const QString pushed = Folder + QStringLiteral("in/Wall.ORV_Warp");
  TQMT_WarpConfiguration source(W, QString(), wtWarp);
  source.SetGridResolutionX(5);
  ASSERT_TRUE(source.Save(pushed, true));
  for (int32_t i : {0, 1}) {
    Head(i).WarpEnabled = true;
    Head(i).WarpName = QStringLiteral("wall");
  }
  lvtest::TLogCapture log;
  EXPECT_TRUE(W->UpdateWarpIfUsed(pushed));
  EXPECT_EQ(Head(0).WarpName, pushed);
  EXPECT_EQ(Head(1).WarpName, pushed);
  EXPECT_EQ(W->GetWarpByName(pushed)->GridResolutionX(), 5);
  // No head uses this name, so there is nothing to update and the answer is false.
  EXPECT_FALSE(W->UpdateWarpIfUsed(Folder + QStringLiteral("Nobody.ORV_Warp")));
}

// Head 0's mask is met before head 1's picture. Both names are replaced by the pushed path, but
// the content goes to the soft-edge warp alone, which gets the 6 while the picture warp keeps 50.
TEST_F(WarpHeads, AMaskWarpMatchBeforeThePictureMatchLoadsOnlyTheSoftedgeWarp) {
  const QString pushed = Folder + QStringLiteral("in/Edge.ORV_Warp");
  TQMT_WarpConfiguration source(W, QString(), wtWarp);
  source.SetGridResolutionX(6);
  ASSERT_TRUE(source.Save(pushed, true));
  Head(0).SoftedgeMaskWarpEnabled[vsaLeft] = true;
  Head(0).SoftedgeMaskWarpName[vsaLeft] = QStringLiteral("Edge.ORV_Softedge_warp");
  Head(1).WarpEnabled = true;
  Head(1).WarpName = QStringLiteral("Edge");
  // Loaded before the push, so the table already holds this entry with the default grid and a
  // later change to it would show.
  TQMT_WarpConfiguration* picture = W->GetWarpByName(QStringLiteral("Edge"));  // same table key as the pushed file
  EXPECT_TRUE(W->UpdateWarpIfUsed(pushed));
  EXPECT_EQ(Head(0).SoftedgeMaskWarpName[vsaLeft], pushed);
  EXPECT_EQ(Head(1).WarpName, pushed);
  EXPECT_EQ(W->GetSoftedgeWarpByName(pushed)->GridResolutionX(), 6);
  EXPECT_EQ(W->GetWarpByName(pushed), picture);
  EXPECT_EQ(picture->GridResolutionX(), 50);  // not loaded from the pushed file
}

// The overwrite question waits for the operator while the output goes on: the Rendering lock is
// free as long as the box is open (a try from another thread, as the render thread makes before
// each frame, gets it), and the answer's write still happens.
TEST_F(WarpHeads, TheOverwriteQuestionLeavesTheRenderingLockFree) {
  const QString file = Folder + QStringLiteral("Asked.ORV_Warp");
  ASSERT_TRUE(lvtest::WriteFile(file, "old"));
  TQMT_WarpConfiguration w(W, QString(), wtWarp);
  int asked = 0;
  bool freeWhileAsked = false;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++asked;
    std::thread([&] {
      // With a timeout of 0 the try does not wait, so the join cannot hang the open box if the
      // lock is taken. It is released only if it was obtained.
      freeWhileAsked = R->EnterCriticalSection_Rendering(0);
      if (freeWhileAsked) R->LeaveCriticalSection_Rendering();
    }).join();
    // The click comes after the lock was tried, because it answers the question and ends the state
    // being measured.
    for (QPushButton* b : Box->Buttons())
      if (Box->ButtonResult(b) == IDYES) b->click();
  });
  const bool saved = w.Save(file, false);
  // The hook refers to locals of this test, and this fixture's TearDown does not remove it, so it
  // has to go here.
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(freeWhileAsked) << "the question was asked under the Rendering lock";
  EXPECT_TRUE(saved);
  EXPECT_TRUE(lvtest::ReadFile(file).startsWith("[ORV_WARP_Global]"));
}

// Pushed warp files renaming the heads and new warps entering the tables while the render thread
// draws: each frame it takes the Rendering lock and, under it, reads the heads' names, looks up
// their warps and asks for warps not loaded yet (queued for the idle step, which enters them).
// No name it reads is torn, the heads end on the last pushed file with its content, and every
// warp it asked for is loaded.
TEST_F(WarpHeads, NameUpdatesAndTableInsertsRaceNoFrame) {
  constexpr int kPushes = 40, kAsked = 25;
  QStringList pushed;
  for (int i = 0; i < kPushes; ++i) {
    TQMT_WarpConfiguration source(W, QString(), wtWarp);
    // The grid sizes cycle through 3 to 9, so neighbouring pushes differ and the last file's
    // content can be recognized.
    source.SetGridResolutionX(3 + i % 7);
    // All files share the base name "Wall" in folders of their own. Each push therefore still
    // matches the path that the push before it left in the heads.
    pushed << Folder + QStringLiteral("in%1/Wall.ORV_Warp").arg(i);
    ASSERT_TRUE(source.Save(pushed.back(), true));
  }
  const auto askedName = [](int i) { return QStringLiteral("Asked%1").arg(i); };
  for (int h : {0, 1}) {
    Head(h).WarpEnabled = true;
    Head(h).WarpName = QStringLiteral("Wall");
  }
  Head(1).SoftedgeMaskWarpEnabled[vsaLeft] = true;
  Head(1).SoftedgeMaskWarpName[vsaLeft] = QStringLiteral("Wall");
  std::atomic<bool> done{false};
  std::atomic<int> frames{0}, torn{0};
  std::thread render([&] {
    for (int frame = 0; !done.load(); ++frame) {
      // The wait is limited, so a thread that does not get the lock comes back to check done and
      // can still be ended. Such a round does not count in frames.
      if (!R->EnterCriticalSection_Rendering(100)) continue;
      for (int h : {0, 1}) {
        // The name is copied under the lock and then checked. All values a head can hold here, the
        // first short name and the pushed paths, have the base name "Wall", so anything else is a
        // torn read.
        const QString name = Head(h).WarpName;
        if (QFileInfo(name).completeBaseName() != QLatin1String("Wall")) ++torn;
        R->HeadWarp(h);
      }
      W->FindLoadedOrQueue(Head(1).SoftedgeMaskWarpName[vsaLeft], wtSoftedgeMaskWarp);
      W->FindLoadedOrQueue(askedName(frame % kAsked), wtWarp);
      R->LeaveCriticalSection_Rendering();
      ++frames;
    }
  });
  // A failing ASSERT returns from the test at once, and destroying a thread that was not joined
  // ends the program. The guard is declared after the thread and so runs before it is destroyed;
  // on the normal path the thread is already joined.
  const auto stop = qScopeGuard([&] {
    done = true;
    if (render.joinable()) render.join();
  });
  // Waits for a first drawn frame, so that the pushes really run against a working thread and not
  // before it has started.
  ASSERT_TRUE(lvtest::Until([&] { return frames.load() > 0; }, 10000)) << "the render thread drew no frame";
  for (const QString& file : pushed) {
    EXPECT_TRUE(W->UpdateWarpIfUsed(file)) << file.toStdString();
    W->IdleAction();
  }
  // Every name asked for reached the queue at least once meanwhile.
  ASSERT_TRUE(lvtest::Until([&] { return frames.load() > kAsked; }, 10000));
  done = true;
  render.join();
  // One more idle step after the join loads what was queued since the last one; with the thread
  // gone nothing can be added any more.
  W->IdleAction();
  EXPECT_EQ(torn.load(), 0);
  for (int h : {0, 1}) EXPECT_EQ(Head(h).WarpName, pushed.back());
  EXPECT_EQ(Head(1).SoftedgeMaskWarpName[vsaLeft], pushed.back());
  // The last push is number 39, and 3 + 39 % 7 = 7.
  EXPECT_EQ(W->GetWarpByName(pushed.back())->GridResolutionX(), 3 + (kPushes - 1) % 7);
  for (int i = 0; i < kAsked; ++i)
    EXPECT_NE(W->FindLoadedOrQueue(askedName(i), wtWarp), nullptr) << askedName(i).toStdString();
}

}  // namespace
