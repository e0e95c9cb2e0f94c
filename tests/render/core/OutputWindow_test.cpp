// The output window "Screen": its 250 ms idle gate, aspect-kept sizing, the export's client
// size, the play/pause gesture with its guard after activation, and the hot corner's caption
// bar (offscreen platform; a renderer without a device stands behind it).
#include "RendererFixture.h"
#include "TablePreset.h"

#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "core/Globale_Definitionen_Clock.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include <cstdlib>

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

// A size a controller sends bounds the window: with the ratio kept the side that would stand
// out follows the other (the sizing rule let the height follow the width past the bound).
TEST_F(OutputWindow, ASentSizeHoldsTheWindowWithTheOutputsRatio) {
  TKeepingHost host;
  SetOutputWindowHost(&host);
  R->FAspectRatio_Screen = 1.25;
  for (const QSize sent : {QSize(800, 600), QSize(500, 800), QSize(1000, 800)}) {
    W->SetOuterSizeWithin(sent.width(), sent.height());
    const QSize outer = W->frameGeometry().size();
    EXPECT_TRUE(outer.width() <= sent.width() && outer.height() <= sent.height()) << sent.width();
    EXPECT_TRUE(outer.width() == sent.width() || outer.height() == sent.height()) << sent.width();
    EXPECT_LE(std::abs(W->width() / 1.25 - W->height()), 1.0) << W->width() << "x" << W->height();
  }
  // The ratio not kept: the outer size as sent.
  SetOutputWindowHost(nullptr);
  W->SetOuterSizeWithin(640, 640);
  EXPECT_EQ(W->frameGeometry().size(), QSize(640, 640));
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

namespace {

using namespace lvtest;

struct TEdgeCase {
  const char* name;
  QPoint delta;
  bool left, right, top, bottom;
  double ratio;
  QPoint cursor;
  QRect expected;
};

class OutputWindowEdges : public testing::TestWithParam<TEdgeCase> {};

// Guards against edge drags that lose the output's shape or leave the screen.
TEST_P(OutputWindowEdges, AnEdgeDragFollowsTheCursorAndKeepsTheRatio) {
  const TEdgeCase& c = GetParam();
  const QRect area(0, 0, 1920, 1080);
  EXPECT_EQ(TFormLumaVISOOutput::EdgeSizedRect(QRect(100, 100, 1280, 720), c.delta, c.left, c.right, c.top, c.bottom,
                                               c.ratio, c.cursor, area),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputWindowEdges,
    testing::Values(
        TEdgeCase{"RightEdgeFree", {40, 0}, false, true, false, false, 0, {1380, 400}, QRect(100, 100, 1320, 720)},
        TEdgeCase{"RightEdgeKeepsSixteenToNine", {320, 0}, false, true, false, false, 16.0 / 9.0, {1700, 900},
                  QRect(100, 100, 1600, 900)},
        TEdgeCase{"LeftEdgeAboveTheCentreMovesTheTop", {-320, 0}, true, false, false, false, 16.0 / 9.0, {-200, 150},
                  QRect(0, 0, 1380, 820)},
        TEdgeCase{"BottomEdgeSetsTheWidth", {0, 180}, false, false, false, true, 16.0 / 9.0, {1300, 1000},
                  QRect(100, 100, 1600, 900)},
        TEdgeCase{"CornerStaysInTheArea", {900, 600}, false, true, false, true, 0, {2000, 1400}, QRect(100, 100, 1820, 980)}),
    [](const testing::TestParamInfo<TEdgeCase>& i) { return std::string(i.param.name); });

// A smaller window, inside the offscreen platform's screen, so moves and sizes are not clipped.
class OutputWindowFrame : public OutputWindow {
 protected:
  void SetUp() override {
    OutputWindow::SetUp();
    W->setGeometry(10, 10, 400, 225);
  }
};

struct TMenuHost final : IQMT_OutputWindowHost {
  bool VisualOutputEnabled() override { return Enabled; }
  void SetOutputEnabled(bool Value) override { Enabled = Value; }
  QList<QAction*> ScreenMenuActions() override { return {&Info, &Black}; }
  void PlayPause() override { ++Toggles; }
  bool Enabled = false;
  int Toggles = 0;
  QAction Info{QStringLiteral("Info-text")}, Black{QStringLiteral("Black Screen")};
};

// Guards against a renderer without a window: the form makes the one it draws into and embeds it.
TEST_F(OutputWindowFrame, TheFormMakesTheRenderersWindowWhenItHasNone) {
  ASSERT_NE(R->FRenderWindow, nullptr);
  QWindow* holder = R->FRenderWindow.data();
  while (holder->parent() != nullptr) holder = holder->parent();
  EXPECT_EQ(holder, W->windowHandle());
  W.reset();
  EXPECT_EQ(R->FRenderWindow, nullptr);
}

// Guards against a window that maximises without its border or cannot come back.
TEST_F(OutputWindowFrame, MaximisingGivesABorderAndComesBack) {
  W->setWindowFlag(Qt::FramelessWindowHint, true);
  W->show();
  W->FNoBordersIfMaximized = false;
  W->MI_MaximizedClick();
  EXPECT_TRUE(W->isMaximized());
  EXPECT_FALSE(W->windowFlags().testFlag(Qt::FramelessWindowHint));
  W->MI_MaximizedClick();
  EXPECT_FALSE(W->isMaximized());
}

// Guards against a plain right click that shows nothing and a play/pause gesture that also
// opens the menu.
TEST_F(OutputWindowFrame, APlainRightClickOpensTheScreenMenu) {
  TMenuHost host;
  SetOutputWindowHost(&host);
  W->WindowActivationTime -= 1000;
  const QPointF p(50, 50);
  QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(W.get(), &press);
  QApplication::sendEvent(W.get(), &release);
  ASSERT_NE(W->VTHeaderPopupMenu_Screen_FromMainForm, nullptr);
  EXPECT_TRUE(W->VTHeaderPopupMenu_Screen_FromMainForm->isVisible());
  EXPECT_EQ(W->VTHeaderPopupMenu_Screen_FromMainForm->actions(), (QList<QAction*>{&host.Info, &host.Black}));
  W->VTHeaderPopupMenu_Screen_FromMainForm->close();
  // Right released while the left is held: the gesture, no menu.
  QMouseEvent left(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent right(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::RightButton, Qt::LeftButton | Qt::RightButton,
                    Qt::NoModifier);
  QMouseEvent gesture(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::RightButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.get(), &left);
  QApplication::sendEvent(W.get(), &right);
  QApplication::sendEvent(W.get(), &gesture);
  EXPECT_EQ(host.Toggles, 1);
  EXPECT_FALSE(W->VTHeaderPopupMenu_Screen_FromMainForm->isVisible());
}

// Guards against a warp popup without the warps or the editor: the host's warps, then its Edit...
struct TWarpMenuHost final : IQMT_OutputWindowHost {
  void BuildAvailableWarpsMenu(QMenu* Menu) override {
    Menu->clear();
    Menu->addAction(QStringLiteral("Screen"));
    Menu->addSeparator();
    Menu->addAction(&Edit);
  }
  QAction Edit{QStringLiteral("Edit...")};
};

TEST_F(OutputWindowFrame, TheWarpSelectButtonPopsUpTheWarpsAndTheirEditor) {
  TWarpMenuHost host;
  SetOutputWindowHost(&host);
  ASSERT_NE(W->QMTSpeedButton_GlobalWarp_Select, nullptr);
  EXPECT_EQ(W->QMTSpeedButton_GlobalWarp_Select->text(), QStringLiteral("\u00F2"));
  QMenu* menu = W->QMTSpeedButton_GlobalWarp_SelectClick();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Screen"));
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2], &host.Edit);
  menu->close();
}

// Guards against a Screen window without its heads-to-show button: captioned "All" or with the
// heads chosen, pressed while some are, and a click opens the manager's dialog.
struct THeadsManager final : TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView {
  TTablePreset Current{3}, Rendered{3};
  std::vector<int32_t> Heads;
  int Dialogs = 0;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset() override { return &Current; }
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset_Rendered() override { return &Rendered; }
  void IncLastChangeTAG() override {}
  int32_t CurrentHeadsToShowCount() const override { return int32_t(Heads.size()); }
  int32_t GetCurrentHeadToShow(int32_t Index) const override { return Heads[size_t(Index)]; }
  bool ExecuteHeadsToShowDialog() override {
    ++Dialogs;
    Heads = {0, 2};
    return true;
  }
};

TEST_F(OutputWindowFrame, TheHeadsToShowButtonNamesTheHeadsAndOpensTheirDialog) {
  auto* heads = new THeadsManager;  // the renderer frees it
  R->FAdapterConfigurator = heads;
  QToolButton* b = W->QMTSpeedButton_HeadNrOfMultiheadToSim;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(), QStringLiteral(" All "));
  W->IdleAction(nullptr, 5000);
  EXPECT_EQ(b->text(), QStringLiteral("All"));
  EXPECT_FALSE(b->isChecked());
  b->click();
  EXPECT_EQ(heads->Dialogs, 1);
  EXPECT_EQ(b->text(), QStringLiteral("0,2"));
  EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(b->toolTip(), QStringLiteral("Select the preset\u00B4s head(s) to show.\r\nCurrently: 0,2"));
  heads->Heads.clear();
  W->IdleAction(nullptr, 6000);
  EXPECT_EQ(b->text(), QStringLiteral("All"));
  EXPECT_FALSE(b->isChecked());
}

// Guards against a disabled output without a way back: the panel shows and a double click
// switches the output on.
TEST_F(OutputWindowFrame, ADisabledOutputShowsThePanelThatEnablesIt) {
  TMenuHost host;
  SetOutputWindowHost(&host);
  W->IdleAction(nullptr, 5000);
  ASSERT_TRUE(W->Panel_EnableScreen->isVisible());
  EXPECT_EQ(W->Panel_EnableScreen->text(), QStringLiteral("Screen disabled"));
  const QPointF p(10, 10);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, p, W->Panel_EnableScreen->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(W->Panel_EnableScreen, &dbl);
  EXPECT_TRUE(host.Enabled);
  W->IdleAction(nullptr, 6000);
  EXPECT_FALSE(W->Panel_EnableScreen->isVisible());
}

// Guards against edge sizing that does not start at the edge or does not follow the drag.
TEST_F(OutputWindowFrame, DraggingTheRightEdgeWidensTheWindow) {
  const QRect f = W->frameGeometry();
  const QPoint edge(f.right() - 3, f.center().y());
  W->FormMouseMove(edge, Qt::NoButton);
  ASSERT_TRUE(W->SizingWindow);
  EXPECT_TRUE(W->CanSize_Width);
  EXPECT_EQ(W->cursor().shape(), Qt::SizeHorCursor);
  const int width = W->width();
  W->FormMouseMove(edge + QPoint(40, 0), Qt::LeftButton);
  EXPECT_EQ(W->width(), width + 40);
  W->FormMouseMove(QPoint(f.center()), Qt::NoButton);
  EXPECT_FALSE(W->SizingWindow);
}

// Guards against a window that keeps its old shape after the output's ratio changed.
TEST_F(OutputWindowFrame, TheIdleStepReshapesTheWindowToANewRatio) {
  TKeepingHost host;
  SetOutputWindowHost(&host);
  R->FAspectRatio_Screen = 16.0f / 9.0f;
  W->resize(400, 225);
  R->FAspectRatio_Screen = 2.0f;
  W->IdleAction(nullptr, 5000);
  EXPECT_EQ(W->size(), QSize(400, 200));
}

struct TFullScreenHost final : IQMT_OutputWindowHost {
  bool FullScreenSetting() override { return FullScreen; }
  void SetFullScreen(bool Value) override { FullScreen = Value; }
  void PlayPause() override { ++Toggles; }
  bool FullScreen = true;
  int Toggles = 0;
};

// Guards against a full-screen output without a way back: Esc and "f" leave it, Space starts and
// pauses, also from the picture's own window; in a window these keys are the main window's.
TEST_F(OutputWindowFrame, FullScreenKeysLeaveItAndStartOrPause) {
  TFullScreenHost host;
  SetOutputWindowHost(&host);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(R->FRenderWindow.data(), &space);
  EXPECT_EQ(host.Toggles, 1);
  QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
  QApplication::sendEvent(W.get(), &f);
  EXPECT_FALSE(host.FullScreen);
  QApplication::sendEvent(W.get(), &space);
  EXPECT_EQ(host.Toggles, 1);
  host.FullScreen = true;
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(R->FRenderWindow.data(), &esc);
  EXPECT_FALSE(host.FullScreen);
}

// Guards against a move button that does not move the window.
TEST_F(OutputWindowFrame, TheMoveButtonDragsTheWindow) {
  const QPoint start = W->pos();
  const QPoint g = W->QMTSpeedButton_MoveWindow->mapToGlobal(QPoint(3, 3));
  W->MoveWindowButtonMouse(QEvent::MouseButtonPress, Qt::LeftButton, g);
  EXPECT_TRUE(W->LeftMouseButtonDown);
  W->MoveWindowButtonMouse(QEvent::MouseMove, Qt::NoButton, g + QPoint(25, 15));
  W->MoveWindowButtonMouse(QEvent::MouseButtonRelease, Qt::LeftButton, g + QPoint(25, 15));
  EXPECT_EQ(W->pos(), start + QPoint(25, 15));
  EXPECT_FALSE(W->LeftMouseButtonDown);
}

}  // namespace
