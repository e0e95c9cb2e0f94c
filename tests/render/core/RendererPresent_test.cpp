// Frames presented into a window: the render thread draws the background into the window's
// swap chain, and a grab of the X display shows it. Runs this program again under xvfb-run.
#include "WindowRendererEnv.h"

#include "common/TestEnv.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace {

constexpr const char* kInnerVar = "LV_RENDERER_PRESENT_INNER";
constexpr const char* kShotVar = "LV_RENDERER_PRESENT_SHOT";

using lvtest::Pump;

class PresentInner : public testing::Test {
 public:
  void TestBody() override;
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar))
    testing::RegisterTest("RendererPresentInner", "TheWindowShowsTheBackground", nullptr, nullptr, __FILE__,
                          __LINE__, []() -> PresentInner* { return new PresentInner; });
  return true;
}();

void PresentInner::TestBody() {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  lvtest::TLogCapture log;
  auto env = std::make_unique<lvtest::TWindowRendererEnv>();
  {
    QWindow window;
    ASSERT_TRUE(lvtest::TWindowRendererEnv::ShowExposed(window));
    auto r = lvtest::TWindowRendererEnv::RendererOn(window);
    QElapsedTimer t;
    r->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
    r->Renderer_Initialize();
    ASSERT_TRUE(r->FRenderer_Initialized.load()) << log.All().toStdString();
    r->FBackbuffer_RenderTargetTexture_Enabled = false;  // straight onto the window's images
    ASSERT_NE(r->FDXGI_SwapChain, nullptr);
    t.restart();
    while (r->RenderFrameNr.load() < 20 && t.elapsed() < 10000) Pump(20);
    ASSERT_GE(r->RenderFrameNr.load(), 20u) << log.All().toStdString();
    EXPECT_EQ(r->FPresentResult_Last.load(), S_OK);
    Pump(200);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (const char* path = std::getenv(kShotVar)) shot.save(QString::fromLocal8Bit(path));
    ASSERT_FALSE(shot.isNull());
    // Inside the window the background, outside it the display's own black.
    const QPoint inside = window.mapToGlobal(QPoint(160, 120));
    const QColor c = shot.pixelColor(inside);
    EXPECT_NEAR(c.red(), 51, 2) << inside.x() << "," << inside.y();
    EXPECT_NEAR(c.green(), 102, 2);
    EXPECT_NEAR(c.blue(), 153, 2);
    const QColor corner = shot.pixelColor(window.mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(corner, c);
    EXPECT_NE(shot.pixelColor(QPoint(900, 700)), c);
    // A rendering renderer stops without hang.
    r.reset();
  }
  const int32_t messagesBefore = env->MessagesBefore;
  env.reset();
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messagesBefore) << log.All().toStdString();
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
}

TEST(RendererPresent, AWindowShowsTheRenderedBackground) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const QString shot = lvtest::NewTempDir(QStringLiteral("present")) + QStringLiteral("/screen.png");
  const lvtest::TInnerRun run = lvtest::RunUnderXvfb(kInnerVar, QStringLiteral("RendererPresentInner.*"),
                                                      QString::fromLatin1(kShotVar), shot);
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
  // The picture stays readable for whoever looks after the run.
  EXPECT_FALSE(QImage(shot).isNull());
}

}  // namespace
