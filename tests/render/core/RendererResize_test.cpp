// A resized output window: the render thread notices the new client size, makes the swap chain
// again at that size and lays the head out over it, while frames keep coming and presenting.
// Runs this program again under xvfb-run.
#include "RendererFixture.h"

#include "common/TestEnv.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/core/QMT_D3D_Renderer_SwapChain.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>

namespace {

constexpr const char* kInnerVar = "LV_RENDERER_RESIZE_INNER";

int64_t StillClock() { return 1000; }

void Pump(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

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
  ProgramNotRunning = false;
  if (!GlobalSyncThreadAccessManager()) CreateGlobalSyncThreadAccessManager();
  if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
  SetGlobalMediaManagerClock(&StillClock);
  auto transport = std::make_unique<TGlobalMediaManager>(true, false);
  GlobalMediaManager = transport.get();
  const int32_t messagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  {
    QWindow window;
    window.setGeometry(100, 80, 320, 240);
    window.show();
    QElapsedTimer t;
    t.start();
    while (!window.isExposed() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(window.isExposed());
    auto r = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    r->FD3D12_EnableDebugLayer = true;
    r->FRenderWindow = &window;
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
  GlobalMediaManager = nullptr;
  transport.reset();
  SetGlobalMediaManagerClock(nullptr);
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
