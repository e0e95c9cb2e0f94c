// The renderer's own preset manager as the wiring installs it: it is made with the renderer,
// the renderer draws its rendered preset, and a preset asking for a stereo driver mode this
// machine cannot give must not re-initialise the renderer at every check.

#include "MultiheadTestSupport.h"

#include "common/LogCapture.h"
#include "core/Global_StartupManager_State.h"
#include "multihead/Multihead_Hooks.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "multihead/QMT_MultiheadPresentationPreset_MainConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "render/core/QMT_D3D_Renderer.h"

#include <QCheckBox>
#include <QSpinBox>

using namespace mhtest;

namespace {

using TManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

class RendererPresets : public PresetTest {
 protected:
  void SetUp() override {
    PresetTest::SetUp();
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    InstallMultiheadHooks();
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    RemoveMultiheadHooks();
    M = dynamic_cast<TManager*>(R->AdapterConfigurator());
    ASSERT_NE(M, nullptr);
  }
  void TearDown() override {
    R->FRenderer_Initialized = false;
    R.reset();
    ProgramNotRunning = FNotRunningBefore;
    PresetTest::TearDown();
  }
  // Full-screen multi-head output on an initialised renderer, nothing pending.
  void Running() {
    R->SetUseMultiheadMode(true);
    R->FFullscreen = true;
    R->FRenderer_Initialized = true;
    R->FNeedsTo_Initialize = false;
  }
  std::unique_ptr<TQMT_D3D_Renderer> R;
  TManager* M = nullptr;
  bool FNotRunningBefore = true;
};

TEST_F(RendererPresets, TheRendererDrawsItsManagersRenderedPreset) {
  EXPECT_EQ(M->Current_Prefix(), QStringLiteral("Current"));
  EXPECT_TRUE(M->UpdateToRendererMode());
  EXPECT_EQ(R->CurrentPreset_Rendered(), M->GetCurrentPreset_Rendered());
  EXPECT_EQ(M->GetCurrentPreset()->GetName(), QStringLiteral("ORV 2-heads: Softedge Automatic"));
  EXPECT_EQ(M->GetCurrentPreset_Rendered()->GetAdaptersCount(), 2);
}

TEST_F(RendererPresets, ChoosingAPresetAsksTheRendererForNewViewports) {
  Running();
  R->FNeedsAdjustGlobalViewPort = false;
  R->FNeedsCameraAndViewUpdate = false;
  M->SetCurrentPreset(M->GetPresets(9));
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);
  EXPECT_TRUE(R->FNeedsCameraAndViewUpdate.load());
  EXPECT_EQ(M->GetCurrentPreset_Rendered()->GetAdaptersCount(), 3);
}

TEST_F(RendererPresets, DirectStereoWithoutTheDriverNeverForcesAReinitialisation) {
  M->SetCurrentPreset(M->GetPresets(12));  // 3D Vision direct mode
  Running();
  TPreset* rendered = M->GetCurrentPreset_Rendered();
  ASSERT_TRUE(rendered->FStereo3D_Mode_NVidia3DVisionDirectMode);
  lvtest::TLogCapture log;
  EXPECT_FALSE(rendered->CheckFor_RendererReInit_BecauseMultiheadSettingsChanged());
  EXPECT_FALSE(rendered->CheckFor_RendererReInit_BecauseMultiheadSettingsChanged());
  EXPECT_FALSE(R->FNeedsTo_Initialize.load());
  EXPECT_EQ(log.Count(QStringLiteral("3D Vision direct mode is not available")), 1);
  EXPECT_EQ(log.Count(QStringLiteral("Force Re-Init")), 0);
}

TEST_F(RendererPresets, VRWithoutADeviceAsksForAReinitialisation) {
  M->SetCurrentPreset(M->GetPresets(13));
  Running();
  lvtest::TLogCapture log;
  EXPECT_TRUE(M->GetCurrentPreset_Rendered()->CheckFor_RendererReInit_BecauseMultiheadSettingsChanged());
  EXPECT_TRUE(R->FNeedsTo_Initialize.load());
  EXPECT_TRUE(log.Contains(QStringLiteral("Force Re-Init (VR enabled with missing Direct3D12 device)")));
  // The current preset is not the one drawn: it asks nothing.
  R->FNeedsTo_Initialize = false;
  EXPECT_FALSE(M->GetCurrentPreset()->CheckFor_RendererReInit_BecauseMultiheadSettingsChanged());
}

TEST_F(RendererPresets, TheOperatorsTrimsReachTheRenderedPreset) {
  R->SetSoftedgeCorrectionOffsetCenterBrightness(300);
  EXPECT_EQ(M->GetCurrentPreset_Rendered()->FSoftedgeCorrectionOffsetCenterBrightness, 255);
  R->SetSoftedgeCorrectionOffset(0.02f);
  EXPECT_FLOAT_EQ(M->GetCurrentPreset_Rendered()->FSoftedgeCorrectionOffset, 0.02f);
}

}  // namespace

namespace {

TEST_F(RendererPresets, ObjectsLoadOnTheHeadsTheRendererShows) {
  const std::vector<int32_t> none, head0{0}, head1{1}, head5{5};
  // One picture: only head 0 exists.
  EXPECT_TRUE(M->IsAVisibleHeadInList(none));
  EXPECT_TRUE(M->IsAVisibleHeadInList(head0));
  EXPECT_FALSE(M->IsAVisibleHeadInList(head1));
  EXPECT_TRUE(M->IsHeadInList(1, nullptr));
  EXPECT_FALSE(M->IsHeadInList(1, &head1));
  Running();
  EXPECT_TRUE(M->IsAVisibleHeadInList(head1));
  EXPECT_FALSE(M->IsAVisibleHeadInList(head5));
  EXPECT_TRUE(M->IsHeadInList(1, &head1));
  EXPECT_FALSE(M->IsHeadInList(5, &head5));  // outside the rendered heads
}

}  // namespace

namespace {

TEST_F(RendererPresets, TheIdleStepChecksTheRenderedPresetAfterASwitch) {
  Running();
  M->SetCurrentPreset(M->GetPresets(13));  // VR, and this renderer has no device
  EXPECT_TRUE(R->NeedsMultihead_ForceCheckForRenderSettingsAdjustments.load());
  lvtest::TLogCapture log;
  R->IdleAction(nullptr, -1);
  EXPECT_FALSE(R->NeedsMultihead_ForceCheckForRenderSettingsAdjustments.load());
  EXPECT_TRUE(log.Contains(QStringLiteral("Force Re-Init (VR enabled with missing Direct3D12 device)")));
}

}  // namespace

namespace {

TEST_F(RendererPresets, WithoutAnOpenProjectTheScreenGivesThePicturesAspectRatio) {
  auto transport = std::make_unique<TGlobalMediaManager>(false, false);
  GlobalMediaManager = transport.get();
  R->FAspectRatio_Screen = 2.0;
  TPreset p(M);
  p.SetWithinUpdate(true);
  p.SetAdaptersCount(2);
  p.SetMode(pmLeftToRight);
  p.SetAspectratio_Preset_From_Project(true);
  p.SetAspectratio_Head_From_Project(true);
  p.SetWithinUpdate(false);
  p.Update_Preset();
  GlobalMediaManager = nullptr;
  transport.reset();
  EXPECT_FLOAT_EQ(p.FAspectratio_Preset, 2.0f);
  EXPECT_FLOAT_EQ(p.FAspectratio_Head, 2.0f);  // the head follows the picture
  // Without a transport the preset keeps its own values.
  R->FAspectRatio_Screen = 3.0;
  p.Update_Preset();
  EXPECT_FLOAT_EQ(p.FAspectratio_Preset, 2.0f);
}

// The settings dialog's editor on the renderer's own manager: the manager's current preset is
// edited in place (no copy), an applied head count reaches the rendered preset at the next idle
// step, a change from outside is shown at the next one, and the VR box shows what the renderer
// draws.
TEST_F(RendererPresets, TheEditorFrameEditsTheRenderersPresetInPlaceAndMirrorsItsVR) {
  Running();
  TFrame_MultiheadEditor frame;
  frame.SetAssignedAdapterConfigurator(M);
  EXPECT_FALSE(frame.IsOwnPreset());
  EXPECT_EQ(frame.EditorMultiAdapterPresentationConfiguration_Preset(), M->GetCurrentPreset());
  frame.SetUpdateToCurrentPresetOfAssignedConfigurator(true);
  R->FNeedsAdjustGlobalViewPort = false;
  frame.Frame_Multihead_MainConfigurator_Editor1->SpinEdit_NumberOfHeads->setValue(3);
  EXPECT_EQ(M->GetCurrentPreset_Rendered()->GetAdaptersCount(), 2) << "taken before the idle step";
  frame.IdleAction(0);
  EXPECT_EQ(M->GetCurrentPreset_Rendered()->GetAdaptersCount(), 3);
  EXPECT_TRUE(R->FNeedsAdjustGlobalViewPort);

  // A change from outside (the LAN client, another window) shows at the next idle step.
  M->GetCurrentPreset()->SetAdaptersCount(4);
  M->GetCurrentPreset()->IncLastChangeTAG();
  frame.IdleAction(0);
  EXPECT_EQ(frame.Frame_Multihead_HeadList_Editor1->HeadsCount(), 4);
  EXPECT_EQ(frame.Frame_Multihead_MainConfigurator_Editor1->SpinEdit_NumberOfHeads->value(), 4);

  for (bool vr : {true, false}) {
    M->GetCurrentPreset_Rendered()->FVR_Enabled = vr;
    frame.UpdateEditorConfiguration(false);
    EXPECT_EQ(frame.CheckBox_VR->isChecked(), vr);
  }
  frame.SetAssignedAdapterConfigurator(nullptr);
}

}  // namespace
