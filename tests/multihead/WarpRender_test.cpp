// A head's picture through its warp on lavapipe, read back from the back buffer: the default
// warp must show the picture as the plain composition does (a half-texel shift or a flipped
// axis shows at every checker edge), a bent warp must put each texel where the mesh says, the
// black fade and the frozen picture must read as on the plain path, and a warp the render thread
// asks for by name is only made by the idle step.
#include "../render/core/RendererFixture.h"
#include "../render/core/TablePreset.h"
#include "../render/core/Techniques.h"
#include "WarpRenderSupport.h"

#include "multihead/QMT_EditorRecord.h"
#include "multihead/QMT_WarpConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace lvtest;

constexpr int kSize = 256, kSquare = 32;
const TD3DColorValue kA{1.0f, 0.2f, 0.0f, 1.0f}, kB{0.0f, 0.4f, 1.0f, 1.0f};

struct TRGB {
  int r, g, b;
};
TRGB ToRGB(const TD3DColorValue& C) {
  return {int(std::lround(C.r * 255)), int(std::lround(C.g * 255)), int(std::lround(C.b * 255))};
}
TRGB CheckerAt(int X, int Y) { return ToRGB(((X / kSquare) + (Y / kSquare)) % 2 ? kB : kA); }

// A scene's stand-in: Record's clears of the head's picture on the graphics queue.
void SceneOfClears(
    void* Sender,
    const std::function<void(TQMT_D3D_Renderer&, TQMT_D3D12_Renderer_CommandManager*)>& Record) {
  auto* r = static_cast<TQMT_D3D_Renderer*>(Sender);
  TQMT_D3D12_Renderer_CommandManager* g = r->FD3D12_CommandManager_Graphics;
  if (!g->Lock(INFINITE)) return;
  if (g->CommandList_BeginRecording() == S_OK) {
    Record(*r, g);
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  }
  g->Unlock();
}

// A checker of 32-pixel squares in the head's picture.
void CheckerScene(void* Sender) {
  SceneOfClears(Sender, [](TQMT_D3D_Renderer& R, TQMT_D3D12_Renderer_CommandManager* G) {
    R.D3D12_ClearRendertargetRect(R.Actual_Backbuffer, kA, nullptr, G, true);
    for (int y = 0; y < kSize / kSquare; ++y)
      for (int x = 0; x < kSize / kSquare; ++x) {
        if ((x + y) % 2 == 0) continue;
        D3D12_RECT rc{};
        rc.left = x * kSquare;
        rc.top = y * kSquare;
        rc.right = rc.left + kSquare;
        rc.bottom = rc.top + kSquare;
        R.D3D12_ClearRendertargetRect(R.Actual_Backbuffer, kB, &rc, G, true);
      }
  });
}

class WarpRender : public IdleRendererFixture {
 protected:
  void SetUp() override {
    FOldFolder = WarpPresetsFolder;
    WarpPresetsFolder = NewTempDir(QStringLiteral("warps")) + QLatin1Char('/');
    SetRendererSubsystemFactory(&Factory);
    InitRendererFixture::SetUp();
    SetRendererSubsystemFactory(nullptr);
    if (HasFatalFailure()) return;
    // The warp manager as the multi-head factory makes it; the renderer frees it.
    W = new TQMT_WarpConfiguration_Manager(R.get());
    R->FWarpManager = W;
    StartIdle(kSize, kSize);
    if (HasFatalFailure()) return;
    Base = mhtest::WarpOutputTechniques(*R);
    if (HasFailure()) return;
    R->EvRenderScene = &CheckerScene;
    R->FSceneDrawsNothing = false;
    ASSERT_EQ(R->ViewportOffsetPixels, 0);
  }
  void TearDown() override {
    if (HasFailure()) mhtest::PrintFailureLog(QStringLiteral("Warp"));
    Base.reset();
    IdleRendererFixture::TearDown();
    WarpPresetsFolder = FOldFolder;
  }
  std::vector<uint8_t> Frame(int64_t NowMS = 100000) { return RunFrame(*R, NowMS); }
  TRGB At(const std::vector<uint8_t>& Px, int X, int Y) const {
    const size_t i = (size_t(Y) * kSize + size_t(X)) * 4;
    return i + 3 < Px.size() ? TRGB{Px[i], Px[i + 1], Px[i + 2]} : TRGB{-1, -1, -1};
  }
  TQMT_WarpConfiguration* ScreenWarp(const QString& Name = QStringLiteral("Screen")) {
    W->SetGlobalWarpName(Name);
    W->SetGlobalWarpEnabled(true);
    return W->GetWarpByName(Name);
  }
  // Pixels that differ by more than Tol in a channel, outside the pixels Skip names.
  int Differences(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int Tol,
                  const std::function<bool(int, int)>& Skip = nullptr) const {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (Skip && Skip(x, y)) continue;
        const TRGB a = At(A, x, y), b = At(B, x, y);
        const bool differs = std::abs(a.r - b.r) > Tol || std::abs(a.g - b.g) > Tol || std::abs(a.b - b.b) > Tol;
        if (differs && n < 4)
          FirstDifferences += QStringLiteral("(%1,%2: %3 %4 %5 / %6 %7 %8) ")
                                  .arg(x).arg(y).arg(a.r).arg(a.g).arg(a.b).arg(b.r).arg(b.g).arg(b.b).toStdString();
        n += differs;
      }
    return n;
  }

  TManagerFactory Factory;
  mutable std::string FirstDifferences;  // where Differences found its first few
  TQMT_WarpConfiguration_Manager* W = nullptr;
  std::unique_ptr<BaseShaderTechniques> Base;
  QString FOldFolder;
};

// The colour each pixel centre gets from the mesh, rasterised on the CPU (nearest texel,
// perspective-correct coordinates); {-1} where no triangle covers it.
std::vector<TRGB> RasteriseOnCPU(TQMT_MeshDataForCommandManager& D) {
  std::vector<TRGB> out(size_t(kSize * kSize), TRGB{-1, -1, -1});
  const TD3DXMatrix& m = D.ConstantbufferRootSig.mWorldViewProj;
  const D3D12_VIEWPORT& vp = D.ViewPort;
  struct TP {
    double x, y, iw, u, v;
  };
  auto project = [&](const TQMT_D3D_Warp_Vertex& V) {
    const double cx = V.x * m.m[0][0] + V.y * m.m[1][0] + V.z * m.m[2][0] + m.m[3][0];
    const double cy = V.x * m.m[0][1] + V.y * m.m[1][1] + V.z * m.m[2][1] + m.m[3][1];
    const double cw = V.x * m.m[0][3] + V.y * m.m[1][3] + V.z * m.m[2][3] + m.m[3][3];
    return TP{vp.TopLeftX + (cx / cw + 1) * vp.Width / 2, vp.TopLeftY + (1 - cy / cw) * vp.Height / 2, 1 / cw,
              V.tu / cw, V.tv / cw};
  };
  const auto& verts = D.VertexBufferFromMeshTriangleList_Warp;
  const auto& idx = D.IndexBufferFromMeshList;
  for (size_t t = 0; t + 2 < D.MeshFromBezierScreenNumIndexex; t += 3) {
    const TP a = project(verts[size_t(idx[t])]), b = project(verts[size_t(idx[t + 1])]), c = project(verts[size_t(idx[t + 2])]);
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) continue;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))), x1 = std::min(kSize - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))), y1 = std::min(kSize - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double l0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const double l1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const double l2 = 1 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;
        const double iw = l0 * a.iw + l1 * b.iw + l2 * c.iw;
        const double u = (l0 * a.u + l1 * b.u + l2 * c.u) / iw, v = (l0 * a.v + l1 * b.v + l2 * c.v) / iw;
        const int tx = std::clamp(int(std::floor(u * kSize)), 0, kSize - 1), ty = std::clamp(int(std::floor(v * kSize)), 0, kSize - 1);
        out[size_t(y * kSize + x)] = CheckerAt(tx, ty);
      }
  }
  return out;
}

TEST_F(WarpRender, TheDefaultWarpShowsThePictureAsThePlainCompositionDoes) {
  const std::vector<uint8_t> plain = Frame();
  EXPECT_EQ(At(plain, 10, 10).r, CheckerAt(10, 10).r);
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  const std::vector<uint8_t> warped = Frame();
  ASSERT_NE(w->FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false)), nullptr);
  // The fill of ±0.99986 puts each pixel 1.3 % of a texel off centre: the filtered sampler mixes
  // that much of the neighbour in, twice at a checker corner.
  EXPECT_EQ(Differences(plain, warped, 8), 0) << FirstDifferences;
  // Beyond a pixel from the checker's edges the two are the same.
  auto nearEdge = [](int X, int Y) {
    const int dx = X % kSquare, dy = Y % kSquare;
    return dx < 1 || dx >= kSquare - 1 || dy < 1 || dy >= kSquare - 1;
  };
  EXPECT_EQ(Differences(plain, warped, 0, nearEdge), 0);
  // Switched off, the head is plain again.
  W->SetGlobalWarpEnabled(false);
  EXPECT_EQ(Differences(plain, Frame(), 0), 0);
}

struct TBendCase {
  const char* Name;
  std::function<void(TQMT_WarpConfiguration&)> Bend;
};
void PrintTo(const TBendCase& C, std::ostream* Os) { *Os << C.Name; }
class WarpRenderBends : public WarpRender, public testing::WithParamInterface<TBendCase> {};

TEST_P(WarpRenderBends, EveryTexelLandsWhereTheMeshPutsIt) {
  // Every back buffer holds the plain picture first: what the mesh leaves must turn black.
  for (int i = 0; i < 3; ++i) Frame();
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  GetParam().Bend(*w);
  w->ForceRecalcAll(true);
  const std::vector<uint8_t> gpu = Frame();
  PQMT_MeshDataForCommandManager d =
      w->FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false));
  ASSERT_NE(d, nullptr);
  const std::vector<TRGB> cpu = RasteriseOnCPU(*d);
  int compared = 0, bent = 0, wrong = 0;
  for (int y = 1; y < kSize - 1; ++y)
    for (int x = 1; x < kSize - 1; ++x) {
      const TRGB c = cpu[size_t(y * kSize + x)];
      bool uniform = true;  // away from checker and mesh edges by a pixel
      for (int dy = -1; dy <= 1 && uniform; ++dy)
        for (int dx = -1; dx <= 1 && uniform; ++dx) {
          const TRGB n = cpu[size_t((y + dy) * kSize + x + dx)];
          uniform = n.r == c.r && n.g == c.g && n.b == c.b;
        }
      if (!uniform) continue;
      const TRGB g = At(gpu, x, y);
      const TRGB want = c.r < 0 ? TRGB{0, 0, 0} : c;
      ++compared;
      if (c.r < 0 || c.r != CheckerAt(x, y).r) ++bent;
      wrong += std::abs(g.r - want.r) > 1 || std::abs(g.g - want.g) > 1 || std::abs(g.b - want.b) > 1;
    }
  EXPECT_GT(compared, kSize * kSize / 2);
  EXPECT_GT(bent, 500);  // the warp did move the picture
  EXPECT_EQ(wrong, 0);
}

// Meshes bent somewhere: all of it with a moved corner, else within an inner point's anchors
// (the plane around them goes as a few triangles).
const std::vector<TBendCase> kBentMeshes = {
    {"MovedCorner", [](TQMT_WarpConfiguration& w) { w.TopLine()->DestPosition = Vec3_Set(-0.3f, 0.4f, 0); }},
    {"InnerPoint", [](TQMT_WarpConfiguration& w) { w.AddAdditionalPoint()->DestPosition = Vec3_Set(0.6f, 0.5f, 0); }},
    {"KeystonedInnerPoint",
     [](TQMT_WarpConfiguration& w) {
       w.SetWarpView_KeyStoneX(-10);
       w.AddAdditionalPoint()->DestPosition = Vec3_Set(0.55f, 0.45f, 0);
     }},
    {"InnerPointAtACorner",
     [](TQMT_WarpConfiguration& w) { w.AddAdditionalPoint(Vec3_Set(-0.35f, 0.35f, 0))->DestPosition.x += 0.08f; }}};

std::vector<TBendCase> BentAndPlaneMeshes() {
  std::vector<TBendCase> all = kBentMeshes;
  all.push_back({"KeystoneX", [](TQMT_WarpConfiguration& w) { w.SetWarpView_KeyStoneX(-10); }});
  // One plane again, now short of the head's edges on every side.
  all.push_back({"ZoomedOutKeystone", [](TQMT_WarpConfiguration& w) {
                   w.SetWarpView_Zoom(0.7f);
                   w.SetWarpView_KeyStoneX(10);
                 }});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Warps, WarpRenderBends, testing::ValuesIn(BentAndPlaneMeshes()),
                         [](const testing::TestParamInfo<TBendCase>& I) { return std::string(I.param.Name); });

// A bent mesh is drawn once into maps the head then reads each frame. Read through the maps the
// head must show what the mesh drawn every frame shows: within its bent block only, or (most of
// the mesh bent) everywhere, the black beside it included.
class WarpRenderMaps : public WarpRender, public testing::WithParamInterface<TBendCase> {
 protected:
  PQMT_MeshDataForCommandManager Output(TQMT_WarpConfiguration& W) {
    return W.FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false));
  }
  // The pixels that differ in alpha.
  static int AlphaDifferences(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    int n = 0;
    for (size_t i = 3; i < A.size() && i < B.size(); i += 4) n += A[i] != B[i];
    return n;
  }
};

TEST_P(WarpRenderMaps, TheHeadReadsAsTheMeshDrawnEachFrame) {
  for (int i = 0; i < 3; ++i) Frame();
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  GetParam().Bend(*w);
  w->ForceRecalcAll(true);
  // The map technique's pipelines were made when it was bound: the first bent frame reads the maps.
  const std::vector<uint8_t> maps = Frame();
  PQMT_MeshDataForCommandManager d = Output(*w);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->WarpMapCurrent) << "the bent head did not go through its maps";
  w->DrawBentThroughMaps = false;
  const std::vector<uint8_t> mesh = Frame();
  EXPECT_EQ(Differences(maps, mesh, 1), 0) << FirstDifferences;
  EXPECT_EQ(AlphaDifferences(maps, mesh), 0);
  // The bent picture, not the plain one.
  w->DrawBentThroughMaps = true;
  W->SetGlobalWarpEnabled(false);
  EXPECT_GT(Differences(maps, Frame(), 5), 500);
}

// While either map technique is not ready the head goes through its mesh: the same picture,
// never a blank head; once both are, it reads the maps.
TEST_P(WarpRenderMaps, WithoutAMapTechniqueTheHeadGoesThroughItsMesh) {
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  GetParam().Bend(*w);
  w->ForceRecalcAll(true);
  w->DrawBentThroughMaps = false;
  const std::vector<uint8_t> mesh = Frame();
  w->DrawBentThroughMaps = true;
  PQMT_MeshDataForCommandManager d = Output(*w);
  ASSERT_NE(d, nullptr);
  for (IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*handle :
       {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap,
        &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead}) {
    IQMT_D3D12_ShaderTechnique_UserObject* kept = R.get()->*handle;
    R.get()->*handle = nullptr;
    const std::vector<uint8_t> waiting = Frame();
    R.get()->*handle = kept;
    // Within rounding: the plane around the block may go as other triangles.
    EXPECT_EQ(Differences(waiting, mesh, 1), 0) << FirstDifferences;
    EXPECT_EQ(AlphaDifferences(waiting, mesh), 0);
  }
  const std::vector<uint8_t> maps = Frame();
  EXPECT_TRUE(d->WarpMapCurrent);
  EXPECT_EQ(Differences(maps, mesh, 1), 0) << FirstDifferences;
}

// The moved corner bends the mesh's edge too: the head is read through its maps everywhere.
// The bent meshes, and one whose inner point is moved past its anchors: its cells fold over the
// plane beyond its block, where the plane is drawn over them.
std::vector<TBendCase> FoldedAndBentMeshes() {
  std::vector<TBendCase> all = kBentMeshes;
  all.push_back({"InnerPointPastItsAnchors",
                 [](TQMT_WarpConfiguration& w) { w.AddAdditionalPoint()->DestPosition = Vec3_Set(0.95f, 0.5f, 0); }});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Warps, WarpRenderMaps, testing::ValuesIn(FoldedAndBentMeshes()),
                         [](const testing::TestParamInfo<TBendCase>& I) { return std::string(I.param.Name); });

// A scene of one colour, the target's old content in the test below.
TD3DColorValue OldContent{0, 1, 0, 1};
void OneColourScene(void* Sender) {
  SceneOfClears(Sender, [](TQMT_D3D_Renderer& R, TQMT_D3D12_Renderer_CommandManager* G) {
    R.D3D12_ClearRendertargetRect(R.Actual_Backbuffer, OldContent, nullptr, G, true);
  });
}

// A bent head writes every pixel of its target, through its mesh or its maps: on back buffers
// that held one colour or another (and another alpha) the frame is the same, the edge of a bent
// block's rectangle, whose cells' border runs along it through vertices of its own, included.
// Keystoned, the block's edges cross the pixel rows at many fractions. Zoomed out, the black
// around the mesh is the clear of the whole head.
class WarpRenderCoverage : public WarpRenderMaps {};
TEST_P(WarpRenderCoverage, NothingOfWhatTheTargetHeldShows) {
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  GetParam().Bend(*w);
  w->ForceRecalcAll(true);
  Frame();
  ASSERT_TRUE(Output(*w) && Output(*w)->WarpMapCurrent);
  for (bool maps : {false, true}) {
    SCOPED_TRACE(maps ? "through the maps" : "through the mesh");
    w->DrawBentThroughMaps = maps;
    std::vector<uint8_t> seen[2];
    for (int k = 0; k < 2; ++k) {
      OldContent = k == 0 ? TD3DColorValue{0, 1, 0, 1} : TD3DColorValue{1, 0, 1, 0.5f};
      W->SetGlobalWarpEnabled(false);
      R->EvRenderScene = &OneColourScene;
      for (int i = 0; i < 3; ++i) Frame();  // every back buffer holds the colour
      W->SetGlobalWarpEnabled(true);
      R->EvRenderScene = &CheckerScene;
      seen[k] = Frame();
    }
    EXPECT_EQ(Differences(seen[0], seen[1], 0), 0) << FirstDifferences;
    EXPECT_EQ(AlphaDifferences(seen[0], seen[1]), 0);
  }
  w->DrawBentThroughMaps = true;
}
INSTANTIATE_TEST_SUITE_P(
    Warps, WarpRenderCoverage,
    testing::Values(kBentMeshes[1], kBentMeshes[2], kBentMeshes[3],
                    TBendCase{"KeystonedBothWays",
                              [](TQMT_WarpConfiguration& w) {
                                w.SetWarpView_KeyStoneX(7);
                                w.SetWarpView_KeyStoneY(-5);
                                w.AddAdditionalPoint(Vec3_Set(0.1f, -0.05f, 0))->DestPosition.y += 0.05f;
                              }},
                    TBendCase{"ZoomedOutKeystonedInnerPoint",
                              [](TQMT_WarpConfiguration& w) {
                                w.SetWarpView_Zoom(0.7f);
                                w.SetWarpView_KeyStoneX(10);
                                w.AddAdditionalPoint()->DestPosition = Vec3_Set(0.55f, 0.45f, 0);
                              }},
                    TBendCase{"TurnedAndFine",
                              [](TQMT_WarpConfiguration& w) {
                                w.SetWarpView_KeyStoneZ(3);
                                w.SetGridResolutionX(90);
                                w.SetGridResolutionY(70);
                                w.AddAdditionalPoint(Vec3_Set(-0.1f, 0.1f, 0))->DestPosition.x -= 0.06f;
                              }}),
    [](const testing::TestParamInfo<TBendCase>& I) { return std::string(I.param.Name); });

// The maps are drawn again when the mesh or its matrices change: the next frame
// shows the new warp as the mesh does.
TEST_F(WarpRender, TheMapsFollowAMovedPointAndAKeystone) {
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  TQMT_WarpBezierPoint* p = w->AddAdditionalPoint();
  p->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
  w->ForceRecalcAll(true);
  std::vector<uint8_t> before = Frame();
  PQMT_MeshDataForCommandManager d =
      w->FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->WarpMapCurrent);
  const std::function<void()> changes[] = {[&] {
                                             p->DestPosition = Vec3_Set(0.4f, 0.55f, 0);
                                             w->ForceRecalcAll(true);
                                           },
                                           [&] {
                                             w->SetWarpView_KeyStoneY(8);
                                             w->ForceRecalcAll(false);
                                           }};
  for (const auto& change : changes) {
    change();
    const std::vector<uint8_t> after = Frame();
    ASSERT_TRUE(d->WarpMapCurrent);  // drawn again in that frame
    EXPECT_GT(Differences(before, after, 5), 500);
    w->DrawBentThroughMaps = false;
    EXPECT_EQ(Differences(after, Frame(), 1), 0) << FirstDifferences;
    w->DrawBentThroughMaps = true;
    before = after;
  }
}

// The black around a keystoned plane is drawn through the untextured technique; while that is
// not ready the same strips are cleared. Both must leave the same pixels, from any old picture.
TEST_F(WarpRender, TheBlackAroundAPlaneIsTheSameDrawnOrCleared) {
  for (int i = 0; i < 3; ++i) Frame();
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  w->SetWarpView_Zoom(0.7f);
  w->SetWarpView_KeyStoneX(10);
  w->ForceRecalcAll(true);
  Frame();
  PQMT_MeshDataForCommandManager d =
      w->FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->MeshFromBezierScreenIsPlane);
  // The strips' pipeline is built on first use; till then they are cleared. Their vertices in
  // the record's per-frame arrays tell that they were drawn.
  ASSERT_TRUE(d->VertexBuffer_Array);
  for (int i = 0; i < 400 && d->VertexBuffer_Array->BufferCount() == 0; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_GT(d->VertexBuffer_Array->BufferCount(), 0u) << "the strips were never drawn";
  std::vector<uint8_t> drawn;
  for (int i = 0; i < 3; ++i) drawn = Frame();  // every back buffer once
  int black = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const TRGB c = At(drawn, x, y);
      black += c.r == 0 && c.g == 0 && c.b == 0;
    }
  EXPECT_GT(black, kSize * kSize / 4);  // the zoomed-out plane leaves a wide frame
  IQMT_D3D12_ShaderTechnique_UserObject* simple = R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex;
  R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex = nullptr;
  std::vector<uint8_t> cleared;
  for (int i = 0; i < 3; ++i) cleared = Frame();
  R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex = simple;
  EXPECT_EQ(Differences(drawn, cleared, 0), 0) << FirstDifferences;
  // Alpha too: the strips hold the clear colour, not an opaque black.
  int alphaDiffers = 0;
  for (size_t i = 3; i < drawn.size() && i < cleared.size(); i += 4) alphaDiffers += drawn[i] != cleared[i];
  EXPECT_EQ(alphaDiffers, 0);
}

// The editors set their steps (grid lines, blending) on the same techniques the output draws
// its heads through; a paint must leave the output's picture as it was.
TEST_F(WarpRender, AnEditorPaintLeavesTheOutputAsItWas) {
  TQMT_WarpConfiguration* w = ScreenWarp();
  ASSERT_NE(w, nullptr);
  std::vector<uint8_t> before;
  for (int i = 0; i < 3; ++i) before = Frame();
  PQMT_MeshDataForCommandManager d =
      w->FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false));
  ASSERT_NE(d, nullptr);
  {
    TEditorPainter paint(R.get(), R->FD3D12_CommandManager_Graphics, *d);
    // Not recording: the steps cannot begin, but their states are set all the same.
    paint.Begin(R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex, {2, 3, true, kOne}, d->ViewPort);
    paint.Begin(R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex, {2, 3, true, kInvSrcAlpha}, d->ViewPort);
  }
  // The steps' own pipelines are still being built for a few frames, which show the head plain.
  std::vector<uint8_t> after = Frame();
  for (int i = 0; i < 200 && Differences(before, after, 0) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    after = Frame();
  }
  EXPECT_EQ(Differences(before, after, 0), 0) << FirstDifferences;
}

TEST_F(WarpRender, HalfBlackReadsAsOnThePlainPath) {
  R->SetBlendOutDurationActual(1000);
  R->SetBlendOutScreen(true);
  Frame(200000);
  const std::vector<uint8_t> plain = Frame(200500);
  ASSERT_FLOAT_EQ(R->BlendOutCurrentAlpha(), 0.5f);
  EXPECT_NEAR(At(plain, 10, 10).r, CheckerAt(10, 10).r / 2, 2);
  ScreenWarp();
  EXPECT_EQ(Differences(plain, Frame(200500), 5), 0) << FirstDifferences;
}

TEST_F(WarpRender, TheFrozenPictureReadsAsOnThePlainPath) {
  // A manual freeze holds the checker while the scene turns plain green.
  ScreenWarp();
  W->SetGlobalWarpEnabled(false);
  Frame(209960);
  R->RenderTime_FrameBegin_MS = 210000;
  R->BeginFreezeScreen(5000, 1000, frmFreezeUntilManualOFF);
  Frame(210000);
  R->EvRenderScene = nullptr;
  R->FSceneDrawsNothing = true;
  R->FColorBackground = {0, 1, 0, 1};
  const std::vector<uint8_t> plain = Frame(210040);
  ASSERT_TRUE(R->FreezeScreenActuallyInProgress());
  EXPECT_EQ(At(plain, 40, 8).b, CheckerAt(40, 8).b);
  W->SetGlobalWarpEnabled(true);
  EXPECT_EQ(Differences(plain, Frame(210040), 8), 0) << FirstDifferences;
}

TEST_F(WarpRender, TheInfoLayerReadsAsOnThePlainPath) {
  // The checker has no white: white is the layer's border.
  auto white = [](const std::vector<uint8_t>& Px) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < Px.size(); i += 4) n += Px[i] > 240 && Px[i + 1] > 240 && Px[i + 2] > 240;
    return n;
  };
  R->InfoMode = true;
  // The border's states are made on first use; the frame time stands, so the picture does too.
  std::vector<uint8_t> plain = Frame(320000);
  for (int i = 0; i < 200 && white(plain) == 0; ++i) plain = Frame(320000);
  ASSERT_GT(white(plain), 0u) << "the plain path never showed the info layer";
  ScreenWarp();
  const std::vector<uint8_t> warped = Frame(320000);
  R->InfoMode = false;
  // The filtered sampler mixes in a little of the neighbour along the checker's edges and of the
  // border beside it; beyond a pixel of both the two are the same.
  EXPECT_EQ(Differences(plain, warped, 12), 0) << FirstDifferences;
  auto nearEdge = [](int X, int Y) {
    const int dx = X % kSquare, dy = Y % kSquare;
    return dx < 1 || dx >= kSquare - 1 || dy < 1 || dy >= kSquare - 1 || X < 2 || Y < 2 || X >= kSize - 2 ||
           Y >= kSize - 2;
  };
  EXPECT_EQ(Differences(plain, warped, 0, nearEdge), 0) << FirstDifferences;
}

TEST_F(WarpRender, AScreenWarpNotLoadedYetWarpsFromTheFrameAfterTheIdleStep) {
  {
    TQMT_WarpConfiguration source(W, QString(), wtWarp);
    source.SetWarpView_KeyStoneX(-10);
    ASSERT_TRUE(source.Save(WarpPresetsFolder + QStringLiteral("Tilted.ORV_Warp"), true));
  }
  const std::vector<uint8_t> plain = Frame();
  W->SetGlobalWarpName(QStringLiteral("Tilted"));
  W->SetGlobalWarpEnabled(true);
  std::vector<uint8_t> px;
  std::thread([&] { px = Frame(); }).join();  // as the render thread: nothing is read yet
  EXPECT_EQ(Differences(plain, px, 0), 0);
  W->IdleAction();
  std::thread([&] { px = Frame(); }).join();
  EXPECT_GT(Differences(plain, px, 5), 1000);
}

}  // namespace
