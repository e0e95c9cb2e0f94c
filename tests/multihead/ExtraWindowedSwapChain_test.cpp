// The editors' preview swap chain on a window of its own beside an offscreen renderer (lavapipe,
// validation on): a paint without a ready device draws nothing and holds no lock, every paint
// starts from transparent black, a resized panel gets new buffers as many as before, and the
// renderer's frames run between paints. The window part runs this program again inside an X
// display of its own (xvfb-run, xcb platform).
#include "../render/core/RendererFixture.h"
#include "WarpRenderSupport.h"

#include "multihead/QMT_ExtraWindowedSwapChain.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "render/core/QMT_D3D12_VkDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <thread>

namespace {

using namespace lvtest;
using mhtest::RenderingLockFree;

constexpr const char* kInnerVar = "LV_EXTRA_SWAPCHAIN_INNER";

bool ShowExposed(QWindow& W, int Width, int Height) {
  W.resize(Width, Height);
  W.show();
  QElapsedTimer t;
  t.start();
  while (!W.isExposed() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return W.isExposed();
}

class ExtraSwapChainInner : public IdleRendererFixture {
 protected:
  void SetUp() override {
    IdleRendererFixture::SetUp();
    // The warp manager lets the previews go with the device, as in the program; the renderer
    // frees it.
    R->FWarpManager = new TQMT_WarpConfiguration_Manager(R.get());
    StartIdle(64, 64);
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines())
        if (l.contains(QStringLiteral("rror")) || l.contains(QStringLiteral("TQMT_Extra"))) std::printf("LOG %s\n", qPrintable(l));
    Panel.reset();
    IdleRendererFixture::TearDown();
  }
  // The paint's back buffer as it stands after Prepare (its recording run first).
  std::vector<uint8_t> ReadPrepared(TQMT_ExtraWindowedSwapChain& S) {
    TQMT_D3D12_Renderer_CommandManager* m = S.CommandManager();
    EXPECT_EQ(m->CommandList_EndRecordingAndExecute(true, false, nullptr), S_OK);
    std::vector<uint8_t> px = ReadSurface(*R, *S.CurrentBackbuffer());
    EXPECT_EQ(m->CommandList_BeginRecording(), S_OK);
    return px;
  }
  std::unique_ptr<QWindow> Panel = std::make_unique<QWindow>();
};

class PaintsOnItsOwnWindow : public ExtraSwapChainInner {
 public:
  void TestBody() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(ShowExposed(*Panel, 200, 150));
    TQMT_ExtraWindowedSwapChain S(R.get(), Panel.get());
    EXPECT_EQ(S.Present(), E_FAIL);  // unprepared
    EXPECT_TRUE(RenderingLockFree(*R));

    // Each paint reads transparent black after Prepare, though the last one painted red.
    int32_t buffers = 0;
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(S.Prepare(true), S_OK) << i;
      EXPECT_FALSE(RenderingLockFree(*R));
      buffers = S.BufferCount();
      EXPECT_GE(buffers, 2);
      EXPECT_TRUE(S.Format() == DXGI_FORMAT(28) || S.Format() == DXGI_FORMAT(87));
      EXPECT_EQ(int(S.ViewPort().Viewport12.Width), 200);
      const std::vector<uint8_t> px = ReadPrepared(S);
      ASSERT_EQ(px.size(), size_t(200 * 150 * 4));
      size_t nonZero = 0;
      for (uint8_t b : px) nonZero += b != 0;
      EXPECT_EQ(nonZero, 0u) << "paint " << i;
      R->D3D12_ClearRendertargetRect(S.CurrentBackbuffer(), TD3DColorValue{1, 0, 0, 1}, nullptr, S.CommandManager(),
                                     true);
      EXPECT_EQ(S.Present(), S_OK);
      EXPECT_TRUE(RenderingLockFree(*R));
      // The renderer's frame runs between two paints.
      if (i == 2) EXPECT_FALSE(RunFrame(*R, 1000).empty());
    }
    EXPECT_EQ(S.Generation(), 1);

    // A resized panel: new buffers at the next paint, as many as before, of the new size.
    Panel->resize(240, 100);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(S.Prepare(true), S_OK);
    EXPECT_EQ(S.Generation(), 2);
    EXPECT_EQ(S.BufferCount(), buffers);
    EXPECT_EQ(S.CurrentBackbuffer()->Resource()->GPUResource->Desc.Width, 240u);
    EXPECT_EQ(S.Present(), S_OK);

    // While the renderer re-initialises: the failure code, nothing drawn, no lock kept.
    R->FNeedsTo_Initialize = true;
    EXPECT_EQ(S.Prepare(true), QMT_E_EXTRASWAPCHAIN_NODEVICE);
    EXPECT_FALSE(S.Prepared());
    EXPECT_FALSE(S.HasSwapChain());
    EXPECT_TRUE(RenderingLockFree(*R));
    EXPECT_EQ(S.Present(), E_FAIL);
    R->FNeedsTo_Initialize = false;

    // A new device: the preview lets go of the old one first and paints on the new one.
    R->Renderer_Reset(true, true);
    R->Renderer_Initialize();
    ASSERT_TRUE(R->FRenderer_Initialized.load());
    R->SetRenderer_TimerEnabled(false);
    ASSERT_EQ(S.Prepare(true), S_OK);
    EXPECT_EQ(S.BufferCount(), buffers);
    EXPECT_EQ(S.Present(), S_OK);
  }
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar))
    testing::RegisterTest("ExtraSwapChainInner", "PaintsOnItsOwnWindow", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ExtraSwapChainInner* { return new PaintsOnItsOwnWindow; });
  return true;
}();

TEST(ExtraWindowedSwapChain, PaintsAPanelBesideTheRenderer) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const TInnerRun run = RunUnderXvfb(kInnerVar, QStringLiteral("ExtraSwapChainInner.*"));
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

// Without a renderer device nothing is made and no lock is taken.
TEST(ExtraWindowedSwapChain, NoDeviceAnswersTheFailureCode) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  TQMT_ExtraWindowedSwapChain none(nullptr, nullptr);
  EXPECT_EQ(none.Prepare(true), QMT_E_EXTRASWAPCHAIN_NODEVICE);
  EXPECT_EQ(none.Present(), E_FAIL);
  EXPECT_EQ(none.CommandManager()->IsNil(), true);
}

}  // namespace
