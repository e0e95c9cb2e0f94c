// A throw while the rendered preset takes another's heads (a failed allocation of the head list),
// or one of no std::exception type from inside the view port step, must give the Rendering lock
// back and leave the preset out of its update: a lock left held stops every later frame, the
// show freezes on screen.
#include "../render/core/RendererFixture.h"
#include "WarpRenderSupport.h"

#include "audio/AllocCounter.h"
#include "multihead/Multihead_Hooks.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include <future>
#include <new>

namespace {

using namespace lvtest;
using TPreset = TQMT_MultiAdapterPresentationConfiguration_Preset;

class RenderingLockPreset : public IdleRendererFixture {
 protected:
  void SetUp() override {
    InstallMultiheadHooks();
    InitRendererFixture::SetUp();
    RemoveMultiheadHooks();
    if (HasFatalFailure()) return;
    auto* presets = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator());
    ASSERT_NE(presets, nullptr);
    Rendered = presets->GetCurrentPreset_Rendered();
    ASSERT_EQ(Rendered->GetAdaptersCount(), 2);
    ASSERT_EQ(R->CurrentPreset_Rendered(), Rendered) << "its copies take the Rendering lock";
    R->SetUseMultiheadMode(true);
    R->SetWindowedMultihead(true);
    StartIdle(64, 64);
  }
  void TearDown() override {
    if (HasFailure()) mhtest::PrintFailureLog(QStringLiteral("ender"));
    IdleRendererFixture::TearDown();
  }
  // One frame on a thread of its own, as the render thread would run it.
  std::vector<uint8_t> FrameElsewhere(int64_t NowMS) {
    return std::async(std::launch::async, [&] { return RunFrame(*R, NowMS); }).get();
  }
  TPreset* Rendered = nullptr;
};

TEST_F(RenderingLockPreset, AThrowInAHeadCopyLeavesTheLockFreeAndTheNextFrameDrawn) {
  ASSERT_FALSE(FrameElsewhere(1000).empty());
  TPreset source(nullptr);
  source.SetAdaptersCount(5);
  {
    lvtest::TAllocFailure fail(sizeof(TQMT_SingleAdapterPresentationConfiguration));
    EXPECT_THROW(Rendered->CopyDataFrom(&source, true, false), std::bad_alloc);
    ASSERT_TRUE(fail.Failed());
  }
  EXPECT_TRUE(mhtest::RenderingLockFree(*R));
  EXPECT_FALSE(Rendered->GetWithinUpdate());
  EXPECT_FALSE(FrameElsewhere(2000).empty());

  // The same copy again goes through: nothing of the failed one is left held.
  Rendered->CopyDataFrom(&source, true, false);
  EXPECT_EQ(Rendered->GetAdaptersCount(), 5);
  EXPECT_TRUE(mhtest::RenderingLockFree(*R));
  EXPECT_FALSE(FrameElsewhere(3000).empty());
}

// A headset runtime whose start throws a type of its own, as a foreign library may.
struct TThrowingHeadset final : TQuietHeadset {
  bool Init_VR() override { throw 7; }
};

TEST_F(RenderingLockPreset, AForeignThrowInTheViewPortStepLeavesTheLockFree) {
  ASSERT_FALSE(FrameElsewhere(1000).empty());
  delete R->FORV_OpenVR_Manager;
  R->FORV_OpenVR_Manager = new TThrowingHeadset;  // the renderer frees it
  Rendered->FVR_Enabled = true;
  Rendered->FVR_Type = vrtOpenVR;
  EXPECT_THROW(R->AdjustGlobalViewPort(), int);
  EXPECT_TRUE(mhtest::RenderingLockFree(*R));

  Rendered->FVR_Enabled = false;
  EXPECT_FALSE(FrameElsewhere(2000).empty());
}

}  // namespace
