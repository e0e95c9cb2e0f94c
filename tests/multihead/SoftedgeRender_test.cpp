// Two overlapping heads on lavapipe, read back from the back buffer: with masks drawn, head 0's
// right overlap must fall off towards its outer edge as its mask says, and everything outside
// the overlaps must keep the full picture (a mask bound to the wrong side, or unbound slots
// sampled as black, darken the whole head); a side's soft-edge warp bends its ramp.
#include "../render/core/RendererFixture.h"
#include "../render/core/Techniques.h"
#include "WarpRenderSupport.h"

#include "multihead/Multihead_Hooks.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace lvtest;

constexpr int kWidth = 512, kHeight = 256;

TD3DColorValue g_SceneColour{1, 1, 1, 1};

// The whole picture in one colour.
void OneColourScene(void* Sender) {
  auto* r = static_cast<TQMT_D3D_Renderer*>(Sender);
  TQMT_D3D12_Renderer_CommandManager* g = r->FD3D12_CommandManager_Graphics;
  if (!g->Lock(INFINITE)) return;
  if (g->CommandList_BeginRecording() == S_OK) {
    r->D3D12_ClearRendertargetRect(r->Actual_Backbuffer, g_SceneColour, nullptr, g, true);
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  }
  g->Unlock();
}

class SoftedgeRender : public IdleRendererFixture {
 protected:
  void SetUp() override {
    FOld = {WarpPresetsFolder, SoftedgeMaskPresetsFolder, MultiheadPresetsFolder};
    const QString dir = NewTempDir(QStringLiteral("softedge")) + QLatin1Char('/');
    WarpPresetsFolder = SoftedgeMaskPresetsFolder = MultiheadPresetsFolder = dir;
    InstallMultiheadHooks();
    InitRendererFixture::SetUp();
    RemoveMultiheadHooks();
    if (HasFatalFailure()) return;
    Masks = dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(R->FSoftedgeMaskManager);
    auto* presets =
        dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator());
    ASSERT_NE(Masks, nullptr);
    ASSERT_NE(presets, nullptr);
    P = presets->GetCurrentPreset_Rendered();
    ASSERT_EQ(P->GetAdaptersCount(), 2);
    R->SetUseMultiheadMode(true);
    R->SetWindowedMultihead(true);
    R->FShowMultiheadBordersInWindowedMode = false;  // the frames and head numbers would cover the ramps
    StartIdle(kWidth, kHeight);
    if (HasFatalFailure()) return;
    Base = mhtest::WarpOutputTechniques(*R);
    if (HasFailure()) return;
    g_SceneColour = {1, 1, 1, 1};
    R->EvRenderScene = &OneColourScene;
    R->FSceneDrawsNothing = false;
  }
  void TearDown() override {
    if (HasFailure()) mhtest::PrintFailureLog(QStringLiteral("oftedge"));
    Base.reset();
    IdleRendererFixture::TearDown();
    WarpPresetsFolder = FOld[0];
    SoftedgeMaskPresetsFolder = FOld[1];
    MultiheadPresetsFolder = FOld[2];
  }
  std::vector<uint8_t> Frame() { return RunFrame(*R, 100000); }
  int Red(const std::vector<uint8_t>& Px, int X, int Y) const {
    const size_t i = (size_t(Y) * kWidth + size_t(X)) * 4;
    return i < Px.size() ? Px[i] : -1;
  }
  int Blue(const std::vector<uint8_t>& Px, int X, int Y) const {
    const size_t i = (size_t(Y) * kWidth + size_t(X)) * 4 + 2;
    return i < Px.size() ? Px[i] : -1;
  }
  // Head 1's left soft-edge warp, switched on; nil, a failure added, when there is none.
  TQMT_WarpConfiguration* HeadOneLeftWarp() {
    TQMT_SingleAdapterPresentationConfiguration* h = P->GetAdapterConfig(1);
    EXPECT_TRUE(h->ActuallyUsingSoftedgeArea[vsaLeft]);
    Warps = dynamic_cast<TQMT_WarpConfiguration_Manager*>(R->FWarpManager);
    if (!Warps || !h->ActuallyUsingSoftedgeArea[vsaLeft]) return nullptr;
    h->SoftedgeMaskWarpEnabled[vsaLeft] = true;
    h->SoftedgeMaskWarpName[vsaLeft] = QStringLiteral("Mask H1_Left");
    TQMT_WarpConfiguration* w = Warps->GetSoftedgeWarpByName(h->SoftedgeMaskWarpName[vsaLeft]);
    EXPECT_NE(w, nullptr);
    return w;
  }
  TQMT_MultiAdapterPresentationConfiguration_Preset* P = nullptr;
  TQMT_SoftedgeMaskConfiguration_Manager* Masks = nullptr;
  TQMT_WarpConfiguration_Manager* Warps = nullptr;
  std::unique_ptr<BaseShaderTechniques> Base;
  std::array<QString, 3> FOld;
};

// Turns the masks on and runs the frames that ask for them, load them and bind them.
void DrawMasks(TQMT_MultiAdapterPresentationConfiguration_Preset* P,
               TQMT_SoftedgeMaskConfiguration_Manager* Masks, const std::function<void()>& Frame) {
  P->SetDrawSoftedgeMasks(true);
  Frame();  // asks for the masks by name: the render path never reads a file
  Masks->IdleAction();
  Frame();
}

TEST_F(SoftedgeRender, HeadZeroRightOverlapFollowsItsMaskAndTheRestKeepsThePicture) {
  const std::vector<uint8_t> plain = Frame();
  ASSERT_FALSE(plain.empty());
  ASSERT_TRUE(P->GetAdapterConfig(0)->ActuallyUsingSoftedgeArea[vsaRight]);
  const double ox = P->FResulting_SoftedgeOverlapping.x;
  ASSERT_GT(ox, 0);
  DrawMasks(P, Masks, [&] { Frame(); });
  const std::vector<uint8_t> masked = Frame();
  TQMT_SoftedgeMaskConfiguration* mask =
      Masks->GetSoftedgeMaskByName(P->GetAdapterConfig(0)->SoftedgeMaskName[vsaRight]);
  ASSERT_NE(mask, nullptr);
  // Head 0 fills the left half in the windowed layout; its right ramp runs from 0 at its right
  // edge to 1 an overlap's width inside.
  const int head = kWidth / 2;
  int inside = 0, bad = 0;
  for (int y : {kHeight / 2 - 40, kHeight / 2, kHeight / 2 + 40})  // inside the letterboxed head
    for (int x = 0; x < head; ++x) {
      const double t = (1 - (x + 0.5) / head) / ox;
      const int want =
          t >= 1 ? 255 : int(std::lround(255 * mask->MaskValueAt(float(std::clamp(t, 0.0, 1.0)))));
      inside += t < 1;
      const int got = Red(masked, x, y);
      if (std::abs(got - want) > 2 || Blue(masked, x, y) != got) {
        if (++bad < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " want " << want;
      }
    }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(inside, 30);
  EXPECT_EQ(Red(plain, head - 1, kHeight / 2), 255);  // the fade is the mask's, not the picture's
}

TEST_F(SoftedgeRender, AnRCurveAtZeroDarkensOnlyRed) {
  TQMT_SoftedgeMaskConfiguration* mask =
      Masks->GetSoftedgeMaskByName(P->GetAdapterConfig(0)->SoftedgeMaskName[vsaRight]);
  ASSERT_NE(mask, nullptr);
  mask->SetSoftedgeMaskEditorMode(smemR);
  for (TQMT_SoftedgeMaskBezierPoint* p : {mask->StartPoint(), mask->EndPoint()}) p->DestPosition.y = -0.5f;
  mask->ForceRecalcAll(true);
  DrawMasks(P, Masks, [&] { Frame(); });
  const std::vector<uint8_t> px = Frame();
  // Inside the overlap near the edge: red gone, green and blue as the grey A, G and B curves.
  const int x = kWidth / 2 - 20, y = kHeight / 2;
  const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
  ASSERT_LT(i + 2, px.size());
  EXPECT_EQ(px[i], 0);
  EXPECT_GT(px[i + 1], 10);
  EXPECT_EQ(px[i + 1], px[i + 2]);
  // Outside the overlap the ramp is past 1, where the R curve is 0 too: only red is gone.
  EXPECT_EQ(Red(px, kWidth / 4, y), 0);
  EXPECT_EQ(Blue(px, kWidth / 4, y), 255);
}

TEST_F(SoftedgeRender, CentreBrightnessLiftsBlackOutsideTheOverlapOnly) {
  g_SceneColour = {0, 0, 0, 1};
  P->GetAdapterConfig(0)->Resulting_SoftedgeArea[vsaCenter] = true;
  P->GetAdapterConfig(1)->Resulting_SoftedgeArea[vsaCenter] = false;
  P->SetSoftedgeCorrectionOffsetCenterBrightness(51);
  DrawMasks(P, Masks, [&] { Frame(); });
  const std::vector<uint8_t> px = Frame();
  const int y = kHeight / 2;
  EXPECT_NEAR(Red(px, 40, y), 51, 1);         // head 0, away from its overlap
  EXPECT_EQ(Red(px, kWidth / 2 - 40, y), 0);  // inside head 0's overlap
  EXPECT_EQ(Red(px, kWidth - 40, y), 0);      // head 1 has no centre box
}

TEST_F(SoftedgeRender, ASideWhoseBoxIsOffStaysUnfaded) {
  // The heads' own boxes count once the areas are not worked out automatically.
  P->SetAutomatic_SoftedgeMaskCalculation(false);
  P->SetDrawSoftedgeMasks(true);
  P->GetAdapterConfig(0)->Resulting_SoftedgeArea[vsaRight] = false;
  P->GetAdapterConfig(1)->Resulting_SoftedgeArea[vsaLeft] = true;
  P->Update_Preset();
  ASSERT_TRUE(P->GetAdapterConfig(1)->ActuallyUsingSoftedgeArea[vsaLeft]);
  ASSERT_FALSE(P->GetAdapterConfig(0)->ActuallyUsingSoftedgeArea[vsaRight]);
  DrawMasks(P, Masks, [&] { Frame(); });
  const std::vector<uint8_t> px = Frame();
  const int y = kHeight / 2;
  EXPECT_EQ(Red(px, kWidth / 2 - 3, y), 255);  // head 0's right edge
  EXPECT_LT(Red(px, kWidth / 2 + 3, y), 20);   // head 1's left edge still fades
}

// A soft-edge warp on head 1's left side bends that side's ramp: with both left corners of the
// warp moved right, each pixel of the overlap reads the mask at the ramp the warp's CPU side
// computes for it, and the ramp is no longer the plain one.
TEST_F(SoftedgeRender, ALeftSoftEdgeWarpShiftsTheRampAsItsCPUSideSays) {
  TQMT_SingleAdapterPresentationConfiguration* h = P->GetAdapterConfig(1);
  TQMT_WarpConfiguration* w = HeadOneLeftWarp();
  ASSERT_NE(w, nullptr);
  w->TopLine()->DestPosition.x += 0.1f;   // top left
  w->LeftLine()->DestPosition.x += 0.1f;  // bottom left
  w->CalculateWarpPoints();
  w->ForceRecalcAll(true);
  P->ForceRecalAll_SoftedgeMasks_and_Warps();
  DrawMasks(P, Masks, [&] { Frame(); });
  Warps->IdleAction();
  ASSERT_EQ(P->GetSoftedgeMaskWarpConfiguration(1, vsaLeft), w);
  const std::vector<uint8_t> px = Frame();
  TQMT_SoftedgeMaskConfiguration* mask = Masks->GetSoftedgeMaskByName(h->SoftedgeMaskName[vsaLeft]);
  ASSERT_NE(mask, nullptr);
  const double ox = P->FResulting_SoftedgeOverlapping.x;
  ASSERT_GT(ox, 0);
  // The ramp at a factor of head 1, as the mesh's vertices carry it; the same at any height
  // here (both left corners moved alike).
  auto ramp = [&](double Fx, double Fy) {
    TQMT_D3D_Warp_Vertex v{};
    v.tu1 = 1;
    w->CalcSoftedgeCoordsFor(1, float(Fx), float(Fy), v);
    return double(v.tu1);
  };
  ASSERT_NEAR(ramp(0.05, 0.25), ramp(0.05, 0.75), 1e-4);
  const int head = kWidth / 2;
  int inside = 0, bad = 0, shifted = 0;
  for (int y : {kHeight / 2 - 40, kHeight / 2, kHeight / 2 + 40})
    for (int x = head; x < kWidth; ++x) {
      const double fx = (x + 0.5 - head) / head, t = ramp(fx, 0.5);
      const int want = t >= 1 ? 255 : int(std::lround(255 * mask->MaskValueAt(float(std::clamp(t, 0.0, 1.0)))));
      const double plainT = fx / ox;
      const int plain =
          plainT >= 1 ? 255 : int(std::lround(255 * mask->MaskValueAt(float(std::clamp(plainT, 0.0, 1.0)))));
      inside += t < 1;
      shifted += std::abs(want - plain) > 8;
      const int got = Red(px, x, y);
      if (std::abs(got - want) > 3 && ++bad < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " want " << want << " (plain " << plain << ")";
    }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(inside, 30);
  EXPECT_GT(shifted, 10) << "the warp did not move the ramp";
}

// An inner point of a warp, moved left and up within anchors around its source at X.
void BendAt(TQMT_WarpConfiguration& W, float X) {
  TQMT_WarpBezierPoint* p = W.AddAdditionalPoint();
  p->SourcePosition = Vec3_Set(X, 0.5f, 0);
  p->DestPosition = Vec3_Set(X - 0.08f, 0.45f, 0);
  p->LeftAncor = X - 0.25f;
  p->RightAncor = X + 0.15f;
}

// Both heads through one warp "Bent", bent by Bend.
class SoftedgeRenderBent : public SoftedgeRender {
 protected:
  TQMT_WarpConfiguration* Bend(const std::function<void(TQMT_WarpConfiguration&)>& How) {
    auto* warps = dynamic_cast<TQMT_WarpConfiguration_Manager*>(R->FWarpManager);
    TQMT_WarpConfiguration* w = warps ? warps->GetWarpByName(QStringLiteral("Bent")) : nullptr;
    if (!w) return nullptr;
    How(*w);
    for (int32_t i = 0; i < 2; ++i) {
      P->GetAdapterConfig(i)->WarpEnabled = true;
      P->GetAdapterConfig(i)->WarpName = QStringLiteral("Bent");
    }
    w->ForceRecalcAll(true);
    return w;
  }
  // A frame with W read through head 0's map, which must match one with W's mesh drawn.
  std::vector<uint8_t> ThroughMapAsThroughMesh(TQMT_WarpConfiguration& W, const char* When) {
    SCOPED_TRACE(When);
    W.DrawBentThroughMaps = true;
    const std::vector<uint8_t> maps = Frame();
    const PQMT_MeshDataForCommandManager d =
        W.FindMeshData(TQMT_WarpConfiguration::MeshKey(R->FD3D12_CommandManager_Graphics, 0, false));
    EXPECT_TRUE(d && d->WarpMapCurrent) << "the masked head did not go through its map";
    W.DrawBentThroughMaps = false;
    const std::vector<uint8_t> mesh = Frame();
    W.DrawBentThroughMaps = true;
    EXPECT_EQ(maps.size(), mesh.size());
    int bad = 0;
    for (size_t i = 0; i < maps.size() && i < mesh.size(); ++i)
      if (std::abs(int(maps[i]) - int(mesh[i])) > 1 && ++bad < 5)
        ADD_FAILURE() << "byte " << i << " (pixel " << i / 4 % kWidth << "," << i / 4 / kWidth << "): " << int(maps[i])
                      << " through the map, " << int(mesh[i]) << " through the mesh";
    EXPECT_EQ(bad, 0);
    return maps;
  }
};

struct TMaskedBend {
  const char* Name;
  std::function<void(TQMT_WarpConfiguration&)> How;
};
void PrintTo(const TMaskedBend& B, std::ostream* Os) { *Os << B.Name; }
class SoftedgeRenderBends : public SoftedgeRenderBent, public testing::WithParamInterface<TMaskedBend> {};

// Bent in head 0's right fade (a block of the mesh, or all of it with a moved corner) or away
// from it (the block read unmasked, in the parts around the fade): the same pixels through the
// map as through the mesh, also after a layout run that changes the ramps (the meshes built
// again, the maps drawn again) and after one that changes nothing.
TEST_P(SoftedgeRenderBends, AMaskedHeadReadsItsMapAsItsMeshDrawsIt) {
  TQMT_WarpConfiguration* w = Bend(GetParam().How);
  ASSERT_NE(w, nullptr);
  DrawMasks(P, Masks, [&] { Frame(); });
  const std::vector<uint8_t> first = ThroughMapAsThroughMesh(*w, "masks drawn");
  // The overlap's pixels are dimmed.
  const int y = kHeight / 2, fade = kWidth / 2 - 30;
  EXPECT_LT(Red(first, fade, y), 250);
  P->GetAdapterConfig(0)->SoftedgeCorrection[vsaRight] = 1;
  P->Update_Preset();
  const std::vector<uint8_t> steeper = ThroughMapAsThroughMesh(*w, "a steeper ramp");
  EXPECT_NE(Red(steeper, fade, y), Red(first, fade, y));
  P->Update_Preset();
  EXPECT_EQ(ThroughMapAsThroughMesh(*w, "a layout run that changes nothing"), steeper);
}
INSTANTIATE_TEST_SUITE_P(
    Warps, SoftedgeRenderBends,
    testing::Values(TMaskedBend{"InnerPointInTheFade", [](TQMT_WarpConfiguration& W) { BendAt(W, 0.8f); }},
                    TMaskedBend{"InnerPointAwayFromTheFade",
                                [](TQMT_WarpConfiguration& W) { BendAt(W, 0.4f); }},
                    TMaskedBend{"MovedCorner",
                                [](TQMT_WarpConfiguration& W) {
                                  W.TopLine()->DestPosition = Vec3_Set(-0.4f, 0.45f, 0);
                                }}),
    [](const testing::TestParamInfo<TMaskedBend>& I) { return std::string(I.param.Name); });

// A faded head drawn with its masks only around its fading cells shows the pixels it shows
// masked all over: unbent, bent in head 0's fade or away from it, or all bent; with the preset's
// ramps and with steeper ones.
class SoftedgeRenderSplits : public SoftedgeRenderBent, public testing::WithParamInterface<TMaskedBend> {};
TEST_P(SoftedgeRenderSplits, AHeadMaskedOnlyWhereItFadesShowsTheWhollyMaskedPixels) {
  TQMT_WarpConfiguration* w = Bend(GetParam().How);
  ASSERT_NE(w, nullptr);
  DrawMasks(P, Masks, [&] { Frame(); });
  for (const char* when : {"the preset's ramps", "steeper ramps"}) {
    SCOPED_TRACE(when);
    w->SplitFadedHeads = false;
    const std::vector<uint8_t> whole = Frame();
    w->SplitFadedHeads = true;
    const std::vector<uint8_t> split = Frame();
    ASSERT_EQ(split.size(), whole.size());
    int bad = 0;
    for (size_t i = 0; i < split.size(); ++i)
      if (split[i] != whole[i] && ++bad < 5)
        ADD_FAILURE() << "byte " << i << " (pixel " << i / 4 % kWidth << "," << i / 4 / kWidth << "): "
                      << int(split[i]) << " masked where it fades, " << int(whole[i]) << " masked all over";
    EXPECT_EQ(bad, 0);
    EXPECT_LT(Red(split, kWidth / 2 - 30, kHeight / 2), 250);  // head 0's overlap is dimmed
    EXPECT_GT(Red(split, kWidth / 4, kHeight / 2), 250);      // and the rest of it is not
    P->GetAdapterConfig(0)->SoftedgeCorrection[vsaRight] = 1;
    P->GetAdapterConfig(1)->SoftedgeCorrection[vsaLeft] = 1;
    P->Update_Preset();
  }
}
INSTANTIATE_TEST_SUITE_P(
    Warps, SoftedgeRenderSplits,
    testing::Values(TMaskedBend{"Unbent", [](TQMT_WarpConfiguration&) {}},
                    TMaskedBend{"InnerPointInTheFade", [](TQMT_WarpConfiguration& W) { BendAt(W, 0.8f); }},
                    TMaskedBend{"InnerPointAwayFromTheFade", [](TQMT_WarpConfiguration& W) { BendAt(W, 0.4f); }},
                    TMaskedBend{"MovedCorner",
                                [](TQMT_WarpConfiguration& W) { W.TopLine()->DestPosition = Vec3_Set(-0.4f, 0.45f, 0); }}),
    [](const testing::TestParamInfo<TMaskedBend>& I) { return std::string(I.param.Name); });

// Bent over both overlaps (most of the mesh), head 1's left ramp bent by a soft-edge warp with
// one corner moved: that ramp follows no function of the picture coordinate, and head 1 must
// still show its mesh's pixels.
TEST_F(SoftedgeRenderBent, ARampBentByItsSideWarpStaysTheMeshs) {
  TQMT_WarpConfiguration* side = HeadOneLeftWarp();
  ASSERT_NE(side, nullptr);
  side->TopLine()->DestPosition.x += 0.2f;  // top left only
  side->CalculateWarpPoints();
  side->ForceRecalcAll(true);
  TQMT_WarpConfiguration* w = Bend([](TQMT_WarpConfiguration& W) {
    BendAt(W, 0.3f);
    BendAt(W, 0.85f);
  });
  ASSERT_NE(w, nullptr);
  P->ForceRecalAll_SoftedgeMasks_and_Warps();
  DrawMasks(P, Masks, [&] { Frame(); });
  Warps->IdleAction();
  ASSERT_EQ(P->GetSoftedgeMaskWarpConfiguration(1, vsaLeft), side);
  w->ForceRecalcAll(true);
  const std::vector<uint8_t> px = ThroughMapAsThroughMesh(*w, "head 1's ramp bent");
  const int y = kHeight / 2;
  EXPECT_LT(Red(px, kWidth / 2 + 10, y), 250);  // head 1's left overlap fades
}

// Another mask chosen in the mask editor for head 0's right side is drawn by the very next frame.
TEST_F(SoftedgeRender, AMaskChosenInTheEditorForAHeadsSideIsDrawnAtTheNextFrame) {
  TQMT_SingleAdapterPresentationConfiguration* h = P->GetAdapterConfig(0);
  DrawMasks(P, Masks, [&] { Frame(); });
  const int x = kWidth / 2 - 20, y = kHeight / 2;  // in head 0's right overlap
  ASSERT_GT(Red(Frame(), x, y), 10);
  TQMT_SoftedgeMaskConfiguration* dark = Masks->GetSoftedgeMaskByName(QStringLiteral("Dark"));
  ASSERT_NE(dark, nullptr);
  for (TQMT_SoftedgeMaskBezierPoint* p : {dark->StartPoint(), dark->EndPoint()}) p->DestPosition.y = -0.5f;
  dark->ForceRecalcAll(true);
  TFrame_QMT_SoftedgeMaskEditor frame;
  frame.StopAutosaveTimer();
  frame.SetAssignedHeadID(0);
  frame.SetAssignedSoftedgeArea(vsaRight);
  frame.SetAssignedSoftedgeMaskConfiguration(Masks->GetSoftedgeMaskByName(h->SoftedgeMaskName[vsaRight]));
  const int index = frame.ComboBox_SoftedgeMaskName->findText(QStringLiteral("Dark"), Qt::MatchFixedString);
  ASSERT_GE(index, 0);
  emit frame.ComboBox_SoftedgeMaskName->activated(index);
  EXPECT_EQ(Red(Frame(), x, y), 0);
}

}  // namespace
