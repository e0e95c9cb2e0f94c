// Frames presented into a window: the render thread draws the background into the window's
// swap chain, and a grab of the X display shows it. Runs this program again under xvfb-run.
#include "RendererFixture.h"

#include "common/TestEnv.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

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

int64_t StillClock() { return 1000; }  // the transport stopped just now: no stopped-mode pacing

void Pump(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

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
    r->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
    r->Renderer_Initialize();
    ASSERT_TRUE(r->FRenderer_Initialized.load()) << log.All().toStdString();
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
  GlobalMediaManager = nullptr;
  transport.reset();
  SetGlobalMediaManagerClock(nullptr);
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
