// A resized output window: the render thread notices the new client size, makes the swap chain
// again at that size and lays the head out over it, while frames keep coming and presenting.
// Runs this program again under xvfb-run.
#include "WindowRendererEnv.h"

#include "common/TestEnv.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>

namespace {

constexpr const char* kInnerVar = "LV_RENDERER_RESIZE_INNER";

using lvtest::Pump;

class ResizeInner : public testing::Test {
 public:
  void TestBody() override;
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar))
    testing::RegisterTest("RendererResizeInner", "TheSwapChainFollowsTheWindow", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ResizeInner* { return new ResizeInner; });
  return true;
}();

void ResizeInner::TestBody() {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  lvtest::TLogCapture log;
  auto env = std::make_unique<lvtest::TWindowRendererEnv>();
  {
    QWindow window;
    ASSERT_TRUE(lvtest::TWindowRendererEnv::ShowExposed(window));
    auto r = lvtest::TWindowRendererEnv::RendererOn(window);
    QElapsedTimer t;
    r->Renderer_Initialize();
    ASSERT_TRUE(r->FRenderer_Initialized.load()) << log.All().toStdString();
    ASSERT_NE(r->FDXGI_SwapChain, nullptr);
    EXPECT_EQ(r->GetCurrent_BackbufferSize(), QSize(320, 240));
    for (const QSize size : {QSize(200, 150), QSize(400, 300)}) {
      window.resize(size);
      t.restart();
      while (r->GetCurrent_BackbufferSize() != size && t.elapsed() < 10000) Pump(20);
      ASSERT_EQ(r->GetCurrent_BackbufferSize(), size) << log.All().toStdString();
      const uint64_t frames = r->RenderFrameNr.load();
      t.restart();
      while (r->RenderFrameNr.load() < frames + 5 && t.elapsed() < 10000) Pump(20);
      EXPECT_GE(r->RenderFrameNr.load(), frames + 5);
      ASSERT_NE(r->FDXGI_SwapChain, nullptr);
      EXPECT_EQ(r->FDXGI_SwapChain->Extent.width, uint32_t(size.width()));
      EXPECT_EQ(r->FDXGI_SwapChain->Extent.height, uint32_t(size.height()));
      EXPECT_EQ(r->GetCurrent_ViewportSize().width(), size.width());
      EXPECT_EQ(r->FPresentResult_Last.load(), S_OK);
    }
    EXPECT_FALSE(log.All().contains(QStringLiteral("CheckBackBufferRect() FAILED")));
    r.reset();
  }
  const int32_t messagesBefore = env->MessagesBefore;
  env.reset();
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messagesBefore) << log.All().toStdString();
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
}

TEST(RendererResize, TheSwapChainFollowsAResizedWindow) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const lvtest::TInnerRun run = lvtest::RunUnderXvfb(kInnerVar, QStringLiteral("RendererResizeInner.*"));
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

}  // namespace
