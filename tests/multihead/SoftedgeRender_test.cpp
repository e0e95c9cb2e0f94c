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
  TQMT_MultiAdapterPresentationConfiguration_Preset* P = nullptr;
  TQMT_SoftedgeMaskConfiguration_Manager* Masks = nullptr;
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
  ASSERT_TRUE(h->ActuallyUsingSoftedgeArea[vsaLeft]);
  auto* warps = dynamic_cast<TQMT_WarpConfiguration_Manager*>(R->FWarpManager);
  ASSERT_NE(warps, nullptr);
  h->SoftedgeMaskWarpEnabled[vsaLeft] = true;
  h->SoftedgeMaskWarpName[vsaLeft] = QStringLiteral("Mask H1_Left");
  TQMT_WarpConfiguration* w = warps->GetSoftedgeWarpByName(h->SoftedgeMaskWarpName[vsaLeft]);
  ASSERT_NE(w, nullptr);
  w->TopLine()->DestPosition.x += 0.1f;   // top left
  w->LeftLine()->DestPosition.x += 0.1f;  // bottom left
  w->CalculateWarpPoints();
  w->ForceRecalcAll(true);
  P->ForceRecalAll_SoftedgeMasks_and_Warps();
  DrawMasks(P, Masks, [&] { Frame(); });
  warps->IdleAction();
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
