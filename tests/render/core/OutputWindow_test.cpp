// The output window "Screen": its 250 ms idle gate, aspect-kept sizing, the export's client
// size, the play/pause gesture with its guard after activation, and the hot corner's caption
// bar (offscreen platform; a renderer without a device stands behind it).
#include "RendererFixture.h"

#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "core/Globale_Definitionen_Clock.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace {

using namespace lvtest;

int64_t TestClock() { return 100000; }

struct TPlayHost final : IQMT_OutputWindowHost {
  void PlayPause() override { ++Toggles; }
  int Toggles = 0;
};

struct TKeepingHost final : IQMT_OutputWindowHost {
  bool KeepAspectRatioInWindowMode() override { return true; }
  bool ProjectOpen() override { return true; }
};

class OutputWindow : public testing::Test {
 protected:
  void SetUp() override {
    SetGlobalMediaManagerClock(&TestClock);
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    W = std::make_unique<TFormLumaVISOOutput>(R.get());
    W->setGeometry(700, 100, 1280, 720);
    W->show();
  }
  void TearDown() override {
    W.reset();
    R.reset();
    SetOutputWindowHost(nullptr);
    GlobalMediaManager = nullptr;
    T.reset();
    SetGlobalMediaManagerClock(nullptr);
  }
  void Send(QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held) {
    const QPointF p(100, 100);
    QMouseEvent e(Type, p, W->mapToGlobal(p), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(W.get(), &e);
  }
  std::unique_ptr<TGlobalMediaManager> T;
  std::unique_ptr<TQMT_D3D_Renderer> R;
  std::unique_ptr<TFormLumaVISOOutput> W;
};

TEST_F(OutputWindow, ASecondPeriodicIdleStepWithin250msDoesNothing) {
  QObject timer;
  W->IdleAction(&timer, 1000);
  EXPECT_EQ(W->FIdleStepsRun, 1);
  W->IdleAction(&timer, 1249);
  EXPECT_EQ(W->FIdleStepsRun, 1);
  W->IdleAction(&timer, 1250);
  EXPECT_EQ(W->FIdleStepsRun, 2);
  W->IdleAction(nullptr, 1260);  // a direct call runs at once
  EXPECT_EQ(W->FIdleStepsRun, 3);
  EXPECT_EQ(W->windowTitle(), QStringLiteral("Screen"));
}

TEST_F(OutputWindow, SizingKeepsTheOutputsAspectRatio) {
  const QRect area(0, 0, 4000, 3000);
  struct TCase {
    QRect In;
    bool Horizontal;
    QPoint Cursor;
    QSize Out;
  };
  const double r = 16.0 / 9.0;
  for (const TCase& c : {TCase{{0, 0, 1600, 500}, true, {1600, 500}, {1600, 900}},
                         TCase{{0, 0, 1000, 900}, false, {1000, 900}, {1600, 900}},
                         // Too high for the area: the height is the area's, the width follows.
                         TCase{{0, 0, 3900, 500}, true, {3900, 500}, {3900, 2194}},
                         TCase{{0, 0, 1000, 2900}, false, {1000, 2900}, {4000, 2250}}}) {
    const QRect out = TFormLumaVISOOutput::AspectKeptRect(c.In, c.Horizontal, c.Cursor, r, 0, 0, area);
    EXPECT_EQ(out.size(), c.Out) << c.In.width() << "x" << c.In.height();
    EXPECT_TRUE(area.contains(out));
  }
  // The cursor left of the centre moves the left edge, not the right one.
  const QRect left = TFormLumaVISOOutput::AspectKeptRect({1000, 0, 900, 900}, false, {1000, 450}, r, 0, 0, area);
  EXPECT_EQ(left.right(), 1899);
  // The window itself: a width of 1600 gives a client height of 900.
  TKeepingHost host;
  SetOutputWindowHost(&host);
  R->FAspectRatio_Screen = r;
  W->resize(1600, 500);
  EXPECT_EQ(W->height(), 900);
}

TEST_F(OutputWindow, TheExportsClientSizeKeepsTheRightEdgeAndReinitialises) {
  TLogCapture log;
  ASSERT_EQ(W->size(), QSize(1280, 720));
  const int left = W->frameGeometry().left(), right = W->frameGeometry().right();
  W->SetClientWindowSize(1920, 1080);
  EXPECT_EQ(W->size(), QSize(1920, 1080));
  EXPECT_EQ(W->frameGeometry().left(), left - 640);
  EXPECT_EQ(W->frameGeometry().right(), right);
  EXPECT_TRUE(log.All().contains(QStringLiteral("Force Re-Init (Screen clientsize changed)"))) << log.All().toStdString();
  const QString before = log.All();
  W->SetClientWindowSize(1920, 1080);  // the same size: nothing
  EXPECT_EQ(log.All(), before);
}

TEST_F(OutputWindow, ARightClickWhileTheLeftButtonIsHeldTogglesPlayAndPause) {
  TPlayHost host;
  SetOutputWindowHost(&host);
  W->WindowActivationTime = GetGlobalMSecClock();
  // Within 200 ms of the activation the gesture does nothing.
  Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
  EXPECT_EQ(host.Toggles, 0);
  W->WindowActivationTime -= 300;
  Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
  EXPECT_EQ(host.Toggles, 2);
  // Without the left button a right click is no gesture.
  Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(host.Toggles, 2);
}

TEST_F(OutputWindow, TheHotCornerShowsTheCaptionBarForTwoSeconds) {
  QCursor::setPos(W->mapToGlobal(QPoint(W->width() - 5, 5)));
  if (W->mapFromGlobal(QCursor::pos()) != QPoint(W->width() - 5, 5)) GTEST_SKIP() << "the platform does not move the cursor";
  W->IdleAction(nullptr, 5000);
  EXPECT_TRUE(W->CaptionButtons->isVisible());
  QCursor::setPos(W->mapToGlobal(QPoint(20, W->height() - 20)));
  W->IdleAction(nullptr, 6000);
  EXPECT_TRUE(W->CaptionButtons->isVisible());
  W->IdleAction(nullptr, 7000);
  EXPECT_FALSE(W->CaptionButtons->isVisible());
}

}  // namespace
