// A resized output window: the render thread notices the new client size, makes the swap chain
// again at that size and lays the head out over it, while frames keep coming and presenting.
// A back buffer of its own size (not the window's) renders and presents after the set-up anew,
// and a set-up anew that keeps its swap chain reports success.
// Runs this program again under xvfb-run.
#include "WindowRendererEnv.h"

#include "common/TestEnv.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr const char* kInnerVar = "LV_RENDERER_RESIZE_INNER";

using lvtest::Pump;
using TBody = std::function<void(QWindow&, TQMT_D3D_Renderer&, lvtest::TLogCapture&)>;

// A renderer initialised on a shown 320x240 window runs Body; afterwards nothing is left over.
class WindowInner : public testing::Test {
 public:
  explicit WindowInner(TBody Body) : FBody(std::move(Body)) {}
  void TestBody() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    lvtest::TLogCapture log;
    auto env = std::make_unique<lvtest::TWindowRendererEnv>();
    {
      QWindow window;
      ASSERT_TRUE(lvtest::TWindowRendererEnv::ShowExposed(window));
      auto r = lvtest::TWindowRendererEnv::RendererOn(window);
      r->Renderer_Initialize();
      ASSERT_TRUE(r->FRenderer_Initialized.load()) << log.All().toStdString();
      FBody(window, *r, log);
      r.reset();
    }
    const int32_t messagesBefore = env->MessagesBefore;
    env.reset();
    EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messagesBefore) << log.All().toStdString();
    EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  }

 private:
  TBody FBody;
};

// Five more frames within a loose bound.
bool FramesCome(TQMT_D3D_Renderer& R) {
  const uint64_t frames = R.RenderFrameNr.load();
  QElapsedTimer t;
  t.start();
  while (R.RenderFrameNr.load() < frames + 5 && t.elapsed() < 10000) Pump(20);
  return R.RenderFrameNr.load() >= frames + 5;
}

void SwapChainFollowsTheWindow(QWindow& Window, TQMT_D3D_Renderer& R, lvtest::TLogCapture& Log) {
  ASSERT_NE(R.FDXGI_SwapChain, nullptr);
  EXPECT_EQ(R.GetCurrent_BackbufferSize(), QSize(320, 240));
  QElapsedTimer t;
  for (const QSize size : {QSize(200, 150), QSize(400, 300)}) {
    Window.resize(size);
    t.restart();
    while (R.GetCurrent_BackbufferSize() != size && t.elapsed() < 10000) Pump(20);
    ASSERT_EQ(R.GetCurrent_BackbufferSize(), size) << Log.All().toStdString();
    EXPECT_TRUE(FramesCome(R));
    ASSERT_NE(R.FDXGI_SwapChain, nullptr);
    EXPECT_EQ(R.FDXGI_SwapChain->Extent.width, uint32_t(size.width()));
    EXPECT_EQ(R.FDXGI_SwapChain->Extent.height, uint32_t(size.height()));
    EXPECT_EQ(R.GetCurrent_ViewportSize().width(), size.width());
    EXPECT_EQ(R.FPresentResult_Last.load(), S_OK);
  }
  EXPECT_FALSE(Log.All().contains(QStringLiteral("CheckBackBufferRect() FAILED")));
}

void IndependentBackBufferRenders(QWindow&, TQMT_D3D_Renderer& R, lvtest::TLogCapture& Log) {
  // A set-up anew that keeps the swap chain ends with a clean result line.
  R.ForceReInitialize(QStringLiteral("test"), false, false, false, 0);
  R.Renderer_Initialize();
  EXPECT_TRUE(Log.All().contains(QStringLiteral("Renderer_Initialize: Windowed...  OK")));
  EXPECT_FALSE(Log.All().contains(QStringLiteral("Renderer_Initialize: Windowed...  ERROR")));
  // As an export sets it up: the window's size first, then the size wanted, larger or
  // smaller than the 320x240 window.
  for (const QSize size : {QSize(640, 360), QSize(160, 90)}) {
    R.SetIndependantBackbufferWidth(320);
    R.SetIndependantBackbufferHeight(240);
    R.SetUseIndependantBackbufferSize(true);
    R.Renderer_Initialize();
    ASSERT_TRUE(R.FRenderer_Initialized.load()) << Log.All().toStdString();
    EXPECT_TRUE(FramesCome(R));
    R.SetIndependantBackbufferWidth(size.width());
    R.SetIndependantBackbufferHeight(size.height());
    // Larger: a set-up anew, which leaves the size asked for; smaller: the render pass lays it out.
    const bool again = R.FNeedsTo_Initialize.load();
    EXPECT_EQ(again, size.width() > 320);
    if (again) {
      R.Renderer_Initialize();
      ASSERT_TRUE(R.FRenderer_Initialized.load()) << Log.All().toStdString();
      EXPECT_EQ(R.GetCurrent_BackbufferSize(), size);
    }
    EXPECT_TRUE(FramesCome(R)) << Log.All().toStdString();
    EXPECT_EQ(R.GetCurrent_BackbufferSize(), size);
    EXPECT_EQ(R.FPresentResult_Last.load(), S_OK);
    R.SetUseIndependantBackbufferSize(false);
    R.Renderer_Initialize();
    ASSERT_TRUE(R.FRenderer_Initialized.load());
    EXPECT_TRUE(FramesCome(R));
    EXPECT_EQ(R.GetCurrent_BackbufferSize(), QSize(320, 240));
  }
}

struct TInnerCase {
  const char* Name;
  void (*Body)(QWindow&, TQMT_D3D_Renderer&, lvtest::TLogCapture&);
};
constexpr TInnerCase kInner[] = {
    {"TheSwapChainFollowsTheWindow", SwapChainFollowsTheWindow},
    {"AnIndependentBackBufferRenders", IndependentBackBufferRenders},
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar))
    for (const TInnerCase& c : kInner)
      testing::RegisterTest("RendererResizeInner", c.Name, nullptr, nullptr, __FILE__, __LINE__,
                            [body = c.Body]() -> WindowInner* { return new WindowInner(body); });
  return true;
}();

class RendererResize : public testing::TestWithParam<TInnerCase> {};

TEST_P(RendererResize, RunsUnderXvfb) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const lvtest::TInnerRun run =
      lvtest::RunUnderXvfb(kInnerVar, QStringLiteral("RendererResizeInner.") + QLatin1String(GetParam().Name));
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Inner, RendererResize, testing::ValuesIn(kInner),
                         [](const testing::TestParamInfo<TInnerCase>& I) { return std::string(I.param.Name); });

}  // namespace
