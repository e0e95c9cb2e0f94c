// The visual engine's view of the heads: the preset the engine's renderer draws with decides
// which heads exist, which one is a right eye and on which heads an object is shown.

#include "MultiheadTestSupport.h"

#include "core/Global_StartupManager_State.h"
#include "multihead/Multihead_Hooks.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"

using namespace mhtest;

namespace {

using TManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

// Borrows the renderer and the preset manager out of an engine that each test builds anew. The
// cast in SetUp holds only if the hooks were installed before the engine was built, because they
// decide which preset manager the renderer gets.
class VisualHeads : public PresetTest {
 protected:
  void SetUp() override {
    PresetTest::SetUp();
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The mode table is a global that outlives a test, so it is built just once per process.
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    InstallMultiheadHooks();
    E = std::make_unique<TLumaVISOManager>();
    R = E->Renderer();
    ASSERT_NE(R, nullptr);
    P = dynamic_cast<TManager*>(R->AdapterConfigurator());
    ASSERT_NE(P, nullptr);
  }
  void TearDown() override {
    // Running() sets this flag by hand without a real initialization, so it is taken back before
    // the engine and its renderer are destroyed.
    if (R != nullptr) R->FRenderer_Initialized = false;
    E.reset();
    RemoveMultiheadHooks();
    ProgramNotRunning = FNotRunningBefore;
    PresetTest::TearDown();
  }
  // Full-screen multi-head output drawing the named preset.
  void Running(const char* Preset) {
    R->SetUseMultiheadMode(true);
    R->FFullscreen = true;
    R->FRenderer_Initialized = true;
    R->FNeedsTo_Initialize = false;
    int32_t index = -1;
    ASSERT_TRUE(P->ExistsPreset(QString::fromUtf8(Preset), &index));
    P->SetCurrentPreset(P->GetPresets(index));
  }
  std::unique_ptr<TLumaVISOManager> E;
  TQMT_D3D_Renderer* R = nullptr;
  TManager* P = nullptr;
  bool FNotRunningBefore = true;
};

TEST_F(VisualHeads, OutsideMultiHeadModeThereIsOneMonoHeadZero) {
  IVisualHeadLayout& h = VisualHeadLayout();
  EXPECT_FALSE(h.MultiheadMode());
  EXPECT_EQ(h.HeadCount(), 1);
  EXPECT_FALSE(h.HeadIsRightEye(1));
  EXPECT_TRUE(h.IsAVisibleHeadInList({}));
  // One existing head is enough: 3 does not exist here, but 0 does.
  EXPECT_TRUE(h.IsAVisibleHeadInList({3, 0}));
  EXPECT_FALSE(h.IsAVisibleHeadInList({1}));
  // Head 1 stands in its own list and still gives false, since outside multi-head mode there is no
  // head 1.
  EXPECT_FALSE(h.IsHeadInList(1, {1}));
}

TEST_F(VisualHeads, AStereoPresetGivesTwoHeadsTheSecondTheRightEye) {
  Running("ORV 2-heads: 3D-Stereo parallel");
  IVisualHeadLayout& h = VisualHeadLayout();
  EXPECT_TRUE(h.MultiheadMode());
  ASSERT_EQ(h.HeadCount(), 2);
  EXPECT_FALSE(h.HeadIsRightEye(0));
  EXPECT_TRUE(h.HeadIsRightEye(1));
  EXPECT_FALSE(h.HeadIsRightEye(2));
  EXPECT_FALSE(h.HeadIsRightEye(-1));
  EXPECT_TRUE(h.IsAVisibleHeadInList({1}));
  EXPECT_FALSE(h.IsAVisibleHeadInList({7}));
  EXPECT_TRUE(h.IsHeadInList(1, {1}));
  EXPECT_FALSE(h.IsHeadInList(0, {1}));
  EXPECT_FALSE(h.IsHeadInList(5, {1}));
}

TEST_F(VisualHeads, WithoutTheMultiHeadFolderTheEngineKeepsItsSingleHead) {
  // The hooks go after the engine was built, so P is still the multi-head manager and Running()
  // works; the layout alone falls back to one head.
  RemoveMultiheadHooks();
  Running("ORV 2-heads: 3D-Stereo parallel");
  EXPECT_EQ(VisualHeadLayout().HeadCount(), 1);
  EXPECT_FALSE(VisualHeadLayout().MultiheadMode());
}

}  // namespace
