// The renderer's multi-head switches and the operator's soft-edge trims, read and written on a
// small table-built preset: when multi-head is really in use, clamping of the centre brightness,
// no viewport request for an unchanged trim, and the stereo query following multi-head use.

#include "render/core/QMT_D3D_Renderer.h"
#include "TablePreset.h"

#include "core/Global_StartupManager_State.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace lvtest;

// Builds a renderer around a manager made by a test factory, calls the renderer's setters and
// checks, and compares what its getters and flags say with what the preset and manager recorded.
// SetUp lowers FNeedsAdjustGlobalViewPort after construction, so a test that later finds it raised
// knows its own calls did that. Tests that go through several steps lower the flag again in
// between. Preset points at the manager's Rendered preset, so a test can change a value behind the
// renderer's back and see how the getters respond.
class RendererMultihead : public testing::Test {
 protected:
  void SetUp() override {
    // The exchange hands back the old process-wide value, which TearDown restores once the
    // renderer is gone; construction and destruction thus both run with the flag false.
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The factory is installed just for the constructor call. It is a member of this fixture, so
    // leaving it registered would give later renderers a dangling pointer.
    SetRendererSubsystemFactory(&Factory);
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    SetRendererSubsystemFactory(nullptr);
    ASSERT_NE(Factory.Made, nullptr);
    Preset = &Factory.Made->Rendered;
    R->FNeedsAdjustGlobalViewPort = false;
  }
  void TearDown() override {
    R.reset();
    ProgramNotRunning = FNotRunningBefore;
  }
  TManagerFactory Factory;
  std::unique_ptr<TQMT_D3D_Renderer> R;
  TTablePreset* Preset = nullptr;
  bool FNotRunningBefore = true;
};

struct ModeCase {
  bool Use, Fullscreen, Windowed, Actually;
};
class RendererMultiheadMode : public RendererMultihead, public testing::WithParamInterface<ModeCase> {};

TEST_P(RendererMultiheadMode, IsActuallyUsedOnlyFullScreenOrWindowedMultihead) {
  const ModeCase& c = GetParam();
  R->SetUseMultiheadMode(c.Use);
  R->FFullscreen = c.Fullscreen;
  R->SetWindowedMultihead(c.Windowed);
  EXPECT_EQ(R->ActuallyUsingMultiheadMode(), c.Actually);
  Preset->FStereo3D_Enable = true;
  EXPECT_EQ(R->GetStereo3D_Active(), c.Actually);
  Preset->FStereo3D_Enable = false;
  EXPECT_FALSE(R->GetStereo3D_Active());
}

// The rows spell out Use && (Fullscreen || Windowed): both window switches without Use give false,
// Use alone gives false, and Use with either one gives true.
INSTANTIATE_TEST_SUITE_P(Switches, RendererMultiheadMode,
                         testing::Values(ModeCase{false, true, true, false}, ModeCase{true, false, false, false},
                                         ModeCase{true, true, false, true}, ModeCase{true, false, true, true}));

TEST_F(RendererMultihead, SwitchingWindowedMultiheadTagsTheManagerAndAsksForALayoutOnce) {
  R->SetWindowedMultihead(true);
  EXPECT_EQ(Factory.Made->Tags, 1);
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);
  R->FNeedsAdjustGlobalViewPort = false;
  R->SetWindowedMultihead(true);
  EXPECT_EQ(Factory.Made->Tags, 1);
  EXPECT_FALSE(R->FNeedsAdjustGlobalViewPort);
}

TEST_F(RendererMultihead, CentreBrightnessIsLimitedAndAnEqualTrimRequestsNothing) {
  // The last pair leaves 17 stored, and the no-change check below starts from that value.
  const std::pair<int32_t, int32_t> cases[] = {{300, 255}, {-4, 0}, {17, 17}};
  for (auto [written, stored] : cases) {
    R->SetSoftedgeCorrectionOffsetCenterBrightness(written);
    EXPECT_EQ(R->GetSoftedgeCorrectionOffsetCenterBrightness(), stored) << written;
  }
  R->FNeedsAdjustGlobalViewPort = false;
  const int stores = Preset->Stores;
  R->SetSoftedgeCorrectionOffsetCenterBrightness(17);
  // The comparison is made after limiting: 17 equals the stored 17, the first 999 becomes 255 and
  // is stored, and the second 999 becomes 255 again and changes nothing. That makes one store for
  // three calls.
  R->SetSoftedgeCorrectionOffsetCenterBrightness(999);
  R->SetSoftedgeCorrectionOffsetCenterBrightness(999);
  EXPECT_EQ(Preset->Stores, stores + 1);
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);

  R->FNeedsAdjustGlobalViewPort = false;
  R->SetSoftedgeCorrectionOffset(0.0f);
  EXPECT_FALSE(R->FNeedsAdjustGlobalViewPort);
  R->SetSoftedgeCorrectionOffset(0.01f);
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);
  EXPECT_FLOAT_EQ(R->GetSoftedgeCorrectionOffset(), 0.01f);
  // An unordered comparison counts as a change, so a NaN trim is stored, not silently kept.
  Preset->FSoftedgeCorrectionOffsetY = std::nanf("");
  R->FNeedsAdjustGlobalViewPort = false;
  R->SetSoftedgeCorrectionOffsetY(0.5f);
  EXPECT_FLOAT_EQ(R->GetSoftedgeCorrectionOffsetY(), 0.5f);
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);
}

TEST_F(RendererMultihead, ChecksWithoutTheNvidiaDriverOrAHeadsetRequestNothing) {
  R->SetUseMultiheadMode(true);
  R->FFullscreen = true;
  R->FRenderer_Initialized = true;
  Preset->FVR_Enabled = true;
  R->FNeedsAdjustGlobalViewPort = false;
  R->FNeedsTo_Initialize = false;  // the construction's first request
  R->NvAPI_Check3DVision_Status();
  R->VR_CheckForReInit();
  EXPECT_FALSE(R->FNeedsAdjustGlobalViewPort);
  EXPECT_FALSE(R->FNeedsTo_Initialize.load());
  EXPECT_FALSE(R->nvStretchRect(nullptr, nullptr, nullptr, nullptr, 0));
  // The flag was raised by hand without Renderer_Initialize, so it is lowered again before
  // TearDown destroys the renderer.
  R->FRenderer_Initialized = false;
}

TEST_F(RendererMultihead, TheTransportsLayoutRequestRunsTheRenderedPresetsLayout) {
  R->UpdateCurrentPresetLayout();
  EXPECT_EQ(Preset->Layouts, 1);
  EXPECT_EQ(Factory.Made->Current.Layouts, 0);
}

TEST_F(RendererMultihead, NoOutputWindowMeansTheMouseIsNotOverThePicture) {
  EXPECT_FALSE(R->MouseInRenderScreen(QPoint(10, 10)));
}

}  // namespace
