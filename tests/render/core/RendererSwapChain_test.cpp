// A window's swap chain: its images are the back-buffer surfaces. The window part runs this
// program again inside an X display of its own (xvfb-run), on the xcb platform.
#include "RendererFixture.h"

#include "common/TestEnv.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>

namespace {

constexpr const char* kInnerVar = "LV_RENDERER_SWAPCHAIN_INNER";

TEST(SwapChainImageCount, RaisesTheWishToTheSurfaceMinimum) {
  struct TCase {
    uint32_t Wanted, Min, Max, Images;
  };
  const TCase cases[] = {{3, 2, 8, 3}, {2, 2, 8, 2}, {2, 3, 0, 3}, {3, 1, 2, 2}};
  for (const TCase& c : cases)
    EXPECT_EQ(TQMT_D3D_Renderer::SwapChainImageCount(c.Wanted, c.Min, c.Max), c.Images) << c.Wanted << " " << c.Min;
}

class SwapChainInner : public testing::Test {
 public:
  void TestBody() override;
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar))
    testing::RegisterTest("RendererSwapChainInner", "WindowGetsASwapChain", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> SwapChainInner* { return new SwapChainInner; });
  return true;
}();

void SwapChainInner::TestBody() {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  lvtest::ClearCapturedLines();
  SetLogCallback([](const QString& Text, bool, const QString&, bool) { lvtest::AddCapturedLine(Text); });
  ProgramNotRunning = false;
  if (!GlobalSyncThreadAccessManager()) CreateGlobalSyncThreadAccessManager();
  const int32_t messagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  {
    QWindow window;
    window.resize(320, 240);
    window.show();
    QElapsedTimer t;
    t.start();
    while (!window.isExposed() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(window.isExposed());
    TQMT_D3D_Renderer R(nullptr);
    R.FD3D12_EnableDebugLayer = true;
    R.FRenderWindow = &window;
    R.Renderer_Initialize();
    ASSERT_TRUE(R.FRenderer_Initialized.load()) << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(R.FDXGI_SwapChain, nullptr);
    EXPECT_GE(R.FDXGI_BackbufferCount, 3);
    ASSERT_EQ(int32_t(R.FD3D12_SwapChainRenderTargets.size()), R.FDXGI_BackbufferCount);
    for (TQMT_Renderer_Surface& s : R.FD3D12_SwapChainRenderTargets) {
      ASSERT_TRUE(s.Resource() && s.Resource()->GPUResource);
      EXPECT_EQ(s.Resource()->GPUResource->Desc.Width, uint64_t(window.width() * window.devicePixelRatio()));
    }
    EXPECT_EQ(R.SwapChainPresentMode(), int32_t(VK_PRESENT_MODE_FIFO_KHR));  // with vertical sync
    EXPECT_EQ(R.FUsed_SwapChains, 1);

    // A new window size makes the swap chain again (the validation layer counts a wrong order of
    // the old one's release); the images have the new width.
    window.resize(400, 300);
    t.restart();
    while (window.width() != 400 && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(window.width(), 400);
    HRESULT frame = S_OK;
    EXPECT_TRUE(R.CheckBackBufferRect(frame));
    EXPECT_TRUE(SUCCEEDED(frame));
    ASSERT_NE(R.FDXGI_SwapChain, nullptr);
    ASSERT_EQ(int32_t(R.FD3D12_SwapChainRenderTargets.size()), R.FDXGI_BackbufferCount);
    for (TQMT_Renderer_Surface& s : R.FD3D12_SwapChainRenderTargets) {
      ASSERT_TRUE(s.Resource() && s.Resource()->GPUResource);
      EXPECT_EQ(s.Resource()->GPUResource->Desc.Width, uint64_t(400 * window.devicePixelRatio()));
    }

    // A re-initialisation that keeps device and swap chain wraps the same images in new records;
    // the old records, released later through the deferred list, take only their own views along:
    // the images are still drawn to through the new records' views (the validation layer counts
    // a destroyed one).
    R.ForceReInitialize(QStringLiteral("test"), false, false, false, 0);
    R.Renderer_Initialize();
    ASSERT_TRUE(R.FRenderer_Initialized.load());
    ASSERT_NE(R.FDXGI_SwapChain, nullptr);
    R.FInterfacesToReleaseList->ReleaseAllAndClear();
    TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Graphics;
    ASSERT_TRUE(SUCCEEDED(R.D3D12_CommandManager_EnterBeginRecording(m, false)));
    const TD3DColorValue black{0, 0, 0, 1};
    for (TQMT_Renderer_Surface& s : R.FD3D12_SwapChainRenderTargets)
      R.D3D12_ClearRendertargetAndDepthBuffer(&s, m, &black, nullptr, 1.0f, nullptr);
    EXPECT_TRUE(SUCCEEDED(R.D3D12_CommandManager_EndExecuteAndLeave(m)));

    // Without triple buffering two images are asked for (raised to the surface's minimum).
    R.FTriplebuffering = false;
    R.FVSync = false;
    R.Renderer_Reset(true, true);
    EXPECT_EQ(R.FDXGI_SwapChain, nullptr);
    R.Renderer_Initialize();
    EXPECT_TRUE(window.isVisible());  // the surface went with the factory; the window came back
    ASSERT_TRUE(R.FRenderer_Initialized.load());
    EXPECT_GE(R.FDXGI_BackbufferCount, 2);
    EXPECT_LT(R.FDXGI_BackbufferCount, 4);
    EXPECT_EQ(int32_t(R.FD3D12_SwapChainRenderTargets.size()), R.FDXGI_BackbufferCount);
    EXPECT_NE(R.SwapChainPresentMode(), int32_t(VK_PRESENT_MODE_FIFO_RELAXED_KHR));
  }
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messagesBefore)
      << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  SetLogCallback(nullptr);
}

TEST(RendererSwapChain, AWindowGetsASwapChainOfItsImages) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const lvtest::TInnerRun run = lvtest::RunUnderXvfb(kInnerVar, QStringLiteral("RendererSwapChainInner.*"));
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

}  // namespace
