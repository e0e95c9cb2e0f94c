// The headset's share of the render loop, on the renderer's own render thread with a stand-in
// headset manager: each frame opens the eye views (eye 1) and fetches them once (eye 0); behind
// each present of a VR preset in multi-head mode the heads' eye textures go to the compositor,
// whose error decides the present's result.
#include "../render/core/RendererFixture.h"
#include "../render/core/TablePreset.h"

#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include <QElapsedTimer>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace lvtest;

namespace {

int64_t StillClock() { return 1000; }

// Records every per-frame call with the frame it came in.
struct TFakeHeadset final : TQuietHeadset {
  explicit TFakeHeadset(TQMT_D3D_Renderer* R) : Renderer(R) {}
  struct TView {
    uint64_t Frame;
    bool Reset;
    bool operator==(const TView&) const = default;
  };
  struct TSubmit {
    ID3D12Resource *Left, *Right;
    ID3D12CommandQueue* Queue;
  };
  bool Active() override { return true; }
  bool UpdateEyeViewMatrixes(bool Reset, const float* Predicted) override {
    std::scoped_lock l(Lock);
    Views.push_back({Renderer->RenderFrameNr.load(), Reset});
    PredictedGiven = PredictedGiven || Predicted;
    return !Reset;
  }
  uint32_t SubmitEyes(ID3D12Resource* Left, ID3D12Resource* Right, ID3D12CommandQueue* Queue) override {
    std::scoped_lock l(Lock);
    Submits.push_back({Left, Right, Queue});
    return Answer;
  }
  TQMT_D3D_Renderer* Renderer;
  std::mutex Lock;
  std::vector<TView> Views;
  std::vector<TSubmit> Submits;
  bool PredictedGiven = false;
  uint32_t Answer = 0;
};

class VRFrames : public InitRendererFixture {
 protected:
  void SetUp() override {
    // The renderer takes its preset manager from the factory while it is built.
    SetRendererSubsystemFactory(&Factory);
    InitRendererFixture::SetUp();
    SetRendererSubsystemFactory(nullptr);
    SetGlobalMediaManagerClock(&StillClock);
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    Log = std::make_unique<TLogCapture>();
    R->FD3D12_EnableDebugLayer = true;
    R->FCurrent_DisplayMode_Width = 64;
    R->FCurrent_DisplayMode_Height = 48;
    R->FAutoCalcAspectRatio = false;
    delete R->FORV_OpenVR_Manager;
    R->FORV_OpenVR_Manager = Headset = new TFakeHeadset(R.get());  // the renderer frees it
  }
  void TearDown() override {
    if (R) R->SetRenderer_TimerEnabled(false);
    R.reset();
    GlobalMediaManager = nullptr;
    T.reset();
    SetGlobalMediaManagerClock(nullptr);
    Log.reset();
    InitRendererFixture::TearDown();
  }
  void Start() {
    R->Renderer_Initialize();
    ASSERT_TRUE(R->FRenderer_Initialized.load()) << Log->All().toStdString();
    ASSERT_TRUE(R->GetRenderer_TimerEnabled());
  }
  bool FramesPass(uint64_t N) {
    const uint64_t to = R->RenderFrameNr.load() + N;
    QElapsedTimer t;
    t.start();
    while (R->RenderFrameNr.load() < to)
      if (t.elapsed() > 20000)
        return false;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  }
  // The frames begun so far, taken between two frames.
  template <class TLook>
  void BetweenFrames(TLook&& Look) {
    const TRenderingLock rendering(R.get(), 5000);
    ASSERT_TRUE(rendering.Held());
    std::scoped_lock l(Headset->Lock);
    Look();
  }
  TManagerFactory Factory;
  std::unique_ptr<TGlobalMediaManager> T;
  std::unique_ptr<TLogCapture> Log;
  TFakeHeadset* Headset = nullptr;
};

TEST_F(VRFrames, EachFrameOpensTheEyeViewsThenFetchesThemOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(FramesPass(4));
  BetweenFrames([&] {
    ASSERT_GE(Headset->Views.size(), 2u);
    // A frame may have been under way when the headset came in: from the first full frame on.
    size_t i = Headset->Views[0].Reset ? 0 : 1;
    const uint64_t first = Headset->Views[i].Frame, last = R->RenderFrameNr.load();
    std::vector<TFakeHeadset::TView> want;
    for (uint64_t f = first; f <= last; ++f) {
      want.push_back({f, true});
      want.push_back({f, false});
    }
    EXPECT_EQ(
        std::vector<TFakeHeadset::TView>(Headset->Views.begin() + std::ptrdiff_t(i), Headset->Views.end()),
        want);
    EXPECT_FALSE(Headset->PredictedGiven);
    // Not a VR preset in multi-head mode: nothing is submitted.
    EXPECT_TRUE(Headset->Submits.empty());
  });
}

// Which heads have an eye texture, what the compositor answers, and what the present then says.
struct TSubmitCase {
  const char* Name;
  bool VRPreset;
  int EyeHeads;  // heads 0.. given an eye texture
  uint32_t Answer;
  bool Submitted;
  HRESULT Result;
  const char* Line;  // a log line the answer gives, or nullptr for none
};

class VRSubmit : public VRFrames, public testing::WithParamInterface<TSubmitCase> {};

TEST_P(VRSubmit, TheHeadsEyeTexturesGoToTheCompositorBehindThePresent) {
  const TSubmitCase& c = GetParam();
  Factory.Made->Rendered.FVR_Enabled = c.VRPreset;
  Factory.Made->Rendered.FVR_Type = vrtOpenVR;
  Headset->Answer = c.Answer;
  R->FUseMultiheadMode = true;
  R->FWindowedMultihead = true;
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(FramesPass(2));
  std::vector<ID3D12Resource*> eyes;
  BetweenFrames([&] {
    ASSERT_GE(R->FBackbuffer_RenderTargetData.size(), 2u);
    for (int h = 0; h < c.EyeHeads; ++h) {
      auto& t = *R->FBackbuffer_RenderTargetData[size_t(h)];
      MakeReadbackTarget(*R, t.VRTexture, t.VRSurface, 16, 16, {0, 0, 0, 1});
      eyes.push_back(t.VRTexture.Resource()->GPUResource);
    }
    Headset->Submits.clear();
  });
  ASSERT_TRUE(FramesPass(3));
  BetweenFrames([&] {
    if (!c.Submitted) {
      EXPECT_TRUE(Headset->Submits.empty());
      return;
    }
    ASSERT_FALSE(Headset->Submits.empty());
    for (const TFakeHeadset::TSubmit& s : Headset->Submits) {
      EXPECT_EQ(s.Left, eyes[0]);
      EXPECT_EQ(s.Right, eyes.back());  // one head: both eyes see head 0
      EXPECT_EQ(s.Queue, R->FD3D12_CommandManager_Graphics->CommandQueue());
    }
    EXPECT_EQ(R->FPresentResult_Last.load(), c.Result);
  });
  const QString all = Log->All();
  if (c.Line) EXPECT_TRUE(all.contains(QLatin1String(c.Line))) << all.toStdString();
  EXPECT_EQ(all.contains(QLatin1String("VRCompositor Error")), c.Line != nullptr);
}

const TSubmitCase kSubmitCases[] = {
    {"BothEyesAccepted", true, 2, 0, true, S_OK, nullptr},
    {"OneHeadGivesBothEyes", true, 1, 0, true, S_OK, nullptr},
    {"AKnownCompositorErrorIsNamed", true, 2, 103, true, S_FALSE,
     "ORV_OpenVR_Manager.SubmitEyes: VRCompositor Error IsNotSceneApplication"},
    {"TheLastKnownError", true, 1, 107, true, S_FALSE,
     "ORV_OpenVR_Manager.SubmitEyes: VRCompositor Error IndexOutOfRange"},
    {"AnUnknownErrorOnlyFailsThePresent", true, 2, 108, true, S_FALSE, nullptr},
    {"NoEyeTextureNoSubmit", true, 0, 0, false, S_OK, nullptr},
    {"NotAVRPresetNoSubmit", false, 2, 0, false, S_OK, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, VRSubmit, testing::ValuesIn(kSubmitCases),
                         [](const testing::TestParamInfo<TSubmitCase>& I) {
                           return std::string(I.param.Name);
                         });

}  // namespace
