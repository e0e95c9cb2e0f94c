// The "Tools" window and the "Log" window: pages sorted by caption with the active page kept,
// a hidden active page giving way, and a log view refreshed only when it can be read.

#include "MainWindowFixture.h"
#include "core/Form_Info_LogFile.h"
#include "editors/Form_CurveEditor.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_Infos.h"
#include "main_window/MainWindow_HelpAndLock.h"
#include "main_window/Form_ORVToolsContainer.h"
#include "main_window/MainWindow_WindowManager.h"
#include "core/Globale_Definitionen_Window.h"
#include "ui/DockDrag.h"
#include "core/ScopeExit.h"
#include "core/Global_StartupManager_State.h"
#include "playback/GlobalMedia_Manager.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <QCursor>
#include <QUrl>
#include <QLineEdit>

#include <memory>

namespace {

class ToolsContainer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(lvtest::StartProgram());
    GlobalMediaManager.load()->Finished_Initialization();
  }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override { Tools.show(); }

  TFormORVToolsWindow* Tool(const QString& Caption) {
    auto* w = new TFormORVToolsWindow();
    w->setObjectName(Caption);
    w->setWindowTitle(Caption);
    Owned.push_back(std::unique_ptr<QWidget>(w));
    return w;
  }
  // The page holding a docked window (its nearest holder that is a page of the container).
  QWidget* PageOf(QWidget* W) const {
    while (W && Tools.PageControl_ToolsWindow->indexOf(W) < 0) W = W->parentWidget();
    return W;
  }
  QStringList Tabs() const {
    QStringList t;
    for (int i = 0; i < Tools.PageControl_ToolsWindow->count(); ++i) t << Tools.PageControl_ToolsWindow->tabText(i);
    return t;
  }

  TFormORVToolsContainer Tools;
  // Declared last, so the docked windows go before their pages.
  std::vector<std::unique_ptr<QWidget>> Owned;
};

// Guards against pages in docking order, and against a dock that steals the active page.
TEST_F(ToolsContainer, ADockedWindowTakesItsSortedPlaceAndTheActivePageStays) {
  TFormORVToolsWindow* log = Tool(QStringLiteral("Log"));
  Tools.RegisterToolWindow(Tool(QStringLiteral("Wave")));
  Tools.RegisterToolWindow(log);
  Tools.PageControl_ToolsWindow->setCurrentIndex(Tools.PageControl_ToolsWindow->indexOf(PageOf(log)));
  Tools.RegisterToolWindow(Tool(QStringLiteral("Commander")));
  Tools.SortPages();
  EXPECT_EQ(Tabs(), (QStringList{QStringLiteral("Commander"), QStringLiteral("Log"), QStringLiteral("Wave")}));
  EXPECT_EQ(Tools.PageControl_ToolsWindow->currentWidget(), PageOf(log));
  EXPECT_FALSE(log->isWindow());
  // Floated again, it is a window of its own at the given bounds and its page is gone.
  Tools.UndockWindow(log, QRect(50, 60, 300, 200));
  EXPECT_TRUE(log->isWindow());
  EXPECT_EQ(log->geometry(), QRect(50, 60, 300, 200));
  EXPECT_EQ(Tabs(), (QStringList{QStringLiteral("Commander"), QStringLiteral("Wave")}));
}

// Guards against an active page whose window the window manager hid staying in front.
TEST_F(ToolsContainer, AHiddenActivePageGivesWayAtTheNextIdleStep) {
  TFormORVToolsWindow* a = Tool(QStringLiteral("Alpha"));
  TFormORVToolsWindow* b = Tool(QStringLiteral("Beta"));
  Tools.RegisterToolWindow(a);
  Tools.RegisterToolWindow(b);
  Tools.PageControl_ToolsWindow->setCurrentIndex(1);
  b->FIsHiddenByWindowManager = true;
  b->hide();
  Tools.IdleAction(&Tools, 0);
  EXPECT_EQ(Tools.PageControl_ToolsWindow->currentIndex(), 0);
  EXPECT_FALSE(Tools.PageControl_ToolsWindow->isTabVisible(1));
}

// Guards against an idle program that repaints the whole container on every step (each step
// re-laid out the tab widget, and the style's pixmap cache grew with every paint).
TEST_F(ToolsContainer, IdleStepsWithNothingChangedRepaintNothing) {
  TFormORVToolsWindow* a = Tool(QStringLiteral("Alpha"));
  Tools.RegisterToolWindow(a);
  Tools.RegisterToolWindow(Tool(QStringLiteral("Beta")));
  a->show();
  Tools.IdleAction(&Tools, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tools));
  QCoreApplication::processEvents();
  struct TPaintCount : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
      if (Event->type() == QEvent::Paint) ++Paints;
      return false;
    }
  } count;
  a->installEventFilter(&count);
  Tools.PageControl_ToolsWindow->installEventFilter(&count);
  for (int i = 1; i <= 20; ++i) {
    Tools.IdleAction(&Tools, i * 10);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(count.Paints, 0);
}

// A tool window with a menu bar item (Ctrl+K), a context-menu item (Ctrl+L), a text field that
// takes the focus, and a count of the wheel turns it got.
class MenuToolWindow : public TFormORVToolsWindow {
 public:
  MenuToolWindow() {
    auto* bar = new QMenuBar(this);
    bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Bar"), [this] { Ran << QStringLiteral("bar"); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    Popup.addAction(QStringLiteral("Popup"), [this] { Ran << QStringLiteral("popup"); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Field = new QListWidget(this);
    Field->setGeometry(0, 30, 100, 50);
  }
  QMenu* ToolPopupMenu() const override { return const_cast<QMenu*>(&Popup); }
  QStringList Ran;
  int Wheels = 0;
  QMenu Popup;
  QListWidget* Field = nullptr;

 protected:
  void wheelEvent(QWheelEvent* Event) override {
    ++Wheels;
    Event->accept();
  }
};

class ToolsContainerMenus : public ToolsContainer {
 protected:
  MenuToolWindow* DockedMenuTool() {
    auto* tool = new MenuToolWindow();
    tool->setWindowTitle(QStringLiteral("Menus"));
    Owned.push_back(std::unique_ptr<QWidget>(tool));
    Tools.RegisterToolWindow(tool);
    tool->show();
    return tool;
  }
};

// Guards against a docked window's context-menu keys dying in the container, and against the
// container swallowing keys no item of the window holds.
TEST_F(ToolsContainerMenus, KeysRunTheActiveWindowsMenuItemsAndOthersPassOn) {
  MenuToolWindow* tool = DockedMenuTool();
  struct Case {
    QKeyCombination key;
    bool handled;
    const char* ran;
  };
  const Case cases[] = {{Qt::CTRL | Qt::Key_K, true, "bar"},
                        {Qt::CTRL | Qt::Key_L, true, "popup"},
                        {Qt::CTRL | Qt::Key_J, false, ""},
                        {QKeyCombination(Qt::Key_L), false, ""}};
  for (const Case& c : cases) {
    tool->Ran.clear();
    const QKeyEvent key(QEvent::KeyPress, c.key.key(), c.key.keyboardModifiers());
    EXPECT_EQ(Tools.FormShortCut(&key), c.handled) << QKeySequence(c.key).toString().toStdString();
    EXPECT_EQ(tool->Ran.join(QString()), QString::fromLatin1(c.ran));
  }
}

// Guards against the wheel over the container's frame reaching nobody, and against a list with
// the focus losing its own wheel to the page's window.
TEST_F(ToolsContainerMenus, AWheelTurnGoesToTheActivePageUnlessAListHasTheFocus) {
  MenuToolWindow* tool = DockedMenuTool();
  const auto turn = [this] {
    QWheelEvent wheel(QPointF(5, 5), Tools.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Tools, &wheel);
  };
  turn();
  EXPECT_EQ(tool->Wheels, 1);
  Tools.activateWindow();
  tool->Field->setFocus();
  if (QApplication::focusWidget() == tool->Field) {
    turn();
    EXPECT_EQ(tool->Wheels, 1);
  }
}

// Guards against the Windows menu's Dock and Un-Dock leaving a window half in the container.
TEST_F(ToolsContainer, DockAndUndockMoveAWindowIntoAPageAndOutAgain) {
  TFormORVToolsWindow* w = Tool(QStringLiteral("Explorer"));
  w->setGeometry(100, 100, 320, 240);
  w->showMinimized();
  TWindowManager::TEnvironment env;
  env.DockIntoContainer = [this](QWidget* W) { Tools.DockWindow(W); };
  env.FloatAt = [this](QWidget* W, const QRect& Bounds) { Tools.UndockWindow(W, Bounds); };
  TWindowManager wm(env);
  wm.DockForm(w);
  EXPECT_TRUE(Tools.HoldsWindow(w));
  EXPECT_FALSE(w->isWindow());
  EXPECT_FALSE(w->isMinimized());
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  wm.UndockForm(w);
  EXPECT_FALSE(Tools.HoldsWindow(w));
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->geometry().topLeft(), at);
  // A floating window is left alone.
  wm.UndockForm(w);
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(Tabs().isEmpty());
}

// Guards against the largest page's minimum becoming the container's: Tools grew past a
// 1280 x 1024 screen with the LAN server's preset editor as a page. Such a window scrolls inside
// its page at no less than its own minimum, and comes out again as it went in.
TEST_F(ToolsContainer, AWindowLargerThanItsPageScrollsInsideIt) {
  TFormORVToolsWindow* large = Tool(QStringLiteral("Large"));
  large->setMinimumSize(1700, 1100);
  const bool fill = large->autoFillBackground();
  Tools.DockWindow(Tool(QStringLiteral("Small")));
  Tools.DockWindow(large);
  Tools.resize(480, 360);
  Tools.PageControl_ToolsWindow->setCurrentIndex(0);  // "Large" sorts first
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tools));
  QCoreApplication::processEvents();
  EXPECT_LT(Tools.minimumSizeHint().width(), 480);
  EXPECT_LT(Tools.minimumSizeHint().height(), 360);
  EXPECT_EQ(Tools.size(), QSize(480, 360));
  EXPECT_EQ(Tools.ActivePageWindow(), large);
  EXPECT_GE(large->width(), 1700);
  EXPECT_GE(large->height(), 1100);
  auto* scroll = Tools.PageControl_ToolsWindow->currentWidget()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  Tools.UndockWindow(large, QRect(40, 40, 1700, 1100));
  EXPECT_FALSE(Tools.HoldsWindow(large));
  EXPECT_TRUE(large->isWindow());
  EXPECT_EQ(large->autoFillBackground(), fill);
  EXPECT_EQ(Tabs(), QStringList({QStringLiteral("Small")}));
}

// Guards against docking that works only from the Windows menu: a floating tool window dragged
// by its own surface onto the pages docks (the translucent drag window follows the pointer and
// takes the pages' rectangle over them); its tab dragged off the container floats it at the
// drop, but not within a second of the last drag start.
TEST_F(ToolsContainer, DraggingAWindowOntoThePagesDocksItAndItsTabDraggedOffFloatsIt) {
  // Everything on the offscreen screen (800x600): windows off it are moved back.
  Tools.setGeometry(10, 10, 380, 300);
  QCoreApplication::processEvents();
  const QRect tools = Tools.frameGeometry();
  TFormORVToolsWindow* w = Tool(QStringLiteral("Dragged"));
  w->setGeometry(tools.right() + 20, 100, 200, 150);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTabWidget* pages = Tools.PageControl_ToolsWindow;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tools));

  // Drops count only while the program runs.
  const bool notRunning = ProgramNotRunning.exchange(false), closing = ProgramClosing.exchange(false);
  TScopeExit restore([notRunning, closing] {
    ProgramNotRunning = notRunning;
    ProgramClosing = closing;
  });
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 20));
  // The drag window keeps the pointer's offset from the window as it was when the drag began.
  QCursor::setPos(w->mapToGlobal(QPoint(60, 60)));
  QTest::mouseMove(w, QPoint(60, 60));
  TDragDockObjectEx_AlphaBlend* drag = CurrentDockDrag();
  ASSERT_NE(drag, nullptr) << "the drag did not start";
  QWidget* image = drag->DragWindow();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->isVisible());
  EXPECT_LT(image->windowOpacity(), 1.0);
  const QPoint free = w->mapToGlobal(QPoint(60, 60)) - drag->MouseToTopLeftOfFormOffset();
  EXPECT_EQ(image->geometry().topLeft(), free) << "the image follows the pointer";
  const QPoint over = pages->rect().center();
  QTest::mouseMove(w, w->mapFromGlobal(pages->mapToGlobal(over)));
  EXPECT_EQ(image->geometry(), QRect(pages->mapToGlobal(QPoint(0, 0)), pages->size())) << "over the pages it shows where";
  QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(pages->mapToGlobal(over)));
  EXPECT_EQ(CurrentDockDrag(), nullptr);
  ASSERT_TRUE(Tools.HoldsWindow(w));
  EXPECT_EQ(pages->currentWidget(), PageOf(w)) << "the dropped window's page is in front";

  // Its tab dragged off the container: refused within the second after the drag started ...
  QTabBar* bar = pages->tabBar();
  const QPoint tab = bar->tabRect(pages->currentIndex()).center();
  const QPoint drop(tools.left() + 60, tools.bottom() + 100);
  const QPoint outside = bar->mapFromGlobal(drop);
  const auto dragTab = [&] {
    QCursor::setPos(bar->mapToGlobal(tab));
    QTest::mousePress(bar, Qt::LeftButton, {}, tab);
    QTest::mouseMove(bar, tab + QPoint(0, bar->height() + 20));
    QTest::mouseMove(bar, outside);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, outside);
  };
  dragTab();
  EXPECT_TRUE(Tools.HoldsWindow(w)) << "undocked within a second of the last drag start";
  // ... afterwards it floats where the drag window was.
  QTest::qWait(1100);
  dragTab();
  ASSERT_FALSE(Tools.HoldsWindow(w));
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->isVisible());
  // The grip stays where the tab was pressed: just above the page.
  const QRect at = w->geometry();
  EXPECT_TRUE(at.adjusted(-60, -60, 60, 60).contains(drop))
      << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
}

// Guards against the dock drag taking a press a control kept for itself (as the wave editor's
// drag panel keeps its press for the file's drag).
TEST_F(ToolsContainer, APressAChildKeepsStartsNoDockDrag) {
  TFormORVToolsWindow* w = Tool(QStringLiteral("Panel"));
  auto* layout = new QVBoxLayout(w);
  auto* button = new QPushButton(QStringLiteral("Keep"), w);
  layout->addWidget(button);
  w->setGeometry(450, 100, 300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  const QPoint at = button->rect().center();
  QTest::mousePress(button, Qt::LeftButton, {}, at);
  QTest::mouseMove(button, at + QPoint(40, 40));
  EXPECT_EQ(CurrentDockDrag(), nullptr);
  QTest::mouseRelease(button, Qt::LeftButton, {}, at + QPoint(40, 40));
  EXPECT_TRUE(w->isWindow());
}

// Guards against a drag whose release never came (its window went away under the pointer)
// holding on to every later move of the program: the next move without the button ends it.
TEST_F(ToolsContainer, ADragWhoseReleaseWasLostEndsAtTheNextMove) {
  TFormORVToolsWindow* w = Tool(QStringLiteral("Lost"));
  w->setGeometry(450, 100, 300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(w, QPoint(60, 60));
  ASSERT_NE(CurrentDockDrag(), nullptr);
  QMouseEvent moved(QEvent::MouseMove, QPointF(80, 80), w->mapToGlobal(QPointF(80, 80)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &moved);
  EXPECT_EQ(CurrentDockDrag(), nullptr);
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(80, 80));
  EXPECT_TRUE(w->isWindow());
}

// Guards against a tool window the operator cannot drag into "Tools" or out again.
TEST_F(ToolsContainer, TheCurveEditorStartsADockDragFromItsOwnArea) {
  auto* w = new TFormCurveEditor(nullptr);
  Owned.push_back(std::unique_ptr<QWidget>(w));
  w->setGeometry(450, 100, 300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseMove(w, QPoint(40, 40));
  EXPECT_NE(CurrentDockDrag(), nullptr);
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(CurrentDockDrag(), nullptr);
  EXPECT_TRUE(w->isWindow());
}

class LogWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ClearMemoryLog();
    Log = std::make_unique<TFormInfos>(nullptr, [this] { return Now; });
    // Away from the pointer, which earlier tests of the process may have left anywhere: the view
    // keeps its place while the pointer rests over it.
    Log->setGeometry(QRect(200, 200, 400, 300));
    QCursor::setPos(0, 0);
    Log->show();
    CopyMemoryLog();  // nothing pending from the set-up
  }
  void TearDown() override {
    Log.reset();
    SetMemoryLogLineLimit(0);
  }
  void AddLines(int Count, const QString& Prefix = QStringLiteral("line ")) {
    for (int i = 0; i < Count; ++i) AppendToMemoryLog(Prefix + QString::number(i) + QLatin1Char('\n'));
  }

  int64_t Now = 10'000;
  std::unique_ptr<TFormInfos> Log;
};

// Guards against a refresh per line (a burst would redraw hundreds of times).
TEST_F(LogWindow, ABurstOfLinesGivesOneRefreshPerHalfSecond) {
  int refreshes = 0;
  for (int i = 0; i < 300; ++i) {
    AddLines(1);
    Now += 1;
    refreshes += Log->UpdateLogView() ? 1 : 0;
  }
  EXPECT_EQ(refreshes, 1);
  Now += 500;
  EXPECT_TRUE(Log->UpdateLogView());
  EXPECT_TRUE(Log->RichEdit_Log->toPlainText().contains(QStringLiteral("line 0")));
}

// Guards against a view that changes while nobody can read it.
TEST_F(LogWindow, NoRefreshWhileLiveUpdateIsOffOrTheWindowIsMinimised) {
  Log->CheckBox_LiveUpdate->setChecked(false);
  AddLines(3);
  Now += 1000;
  EXPECT_FALSE(Log->UpdateLogView());
  Log->CheckBox_LiveUpdate->setChecked(true);
  Log->showMinimized();
  EXPECT_FALSE(Log->UpdateLogView());
  EXPECT_EQ(Log->Panel_UpdateInfo->text(), QStringLiteral("[0]"));
  Log->showNormal();
  EXPECT_TRUE(Log->UpdateLogView());
  // Showing again may log a line of its own (no window shadow offscreen).
  EXPECT_GE(MemoryLogLineCount(), 3);
  EXPECT_EQ(Log->Panel_UpdateInfo->text(), QLatin1Char('[') + QString::number(MemoryLogLineCount()) + QLatin1Char(']'));
}

// Guards against "Clear messages" blanking the view at once, and against old lines coming back.
TEST_F(LogWindow, AfterClearingTheOldTextStaysUntilTheNextLine) {
  AddLines(2, QStringLiteral("old "));
  ASSERT_TRUE(Log->UpdateLogView());
  Log->ClearMessages();
  Now += 1000;
  Log->UpdateLogView();
  EXPECT_TRUE(Log->RichEdit_Log->toPlainText().contains(QStringLiteral("old 1")));
  AddLines(1, QStringLiteral("new "));
  ASSERT_TRUE(Log->UpdateLogView());
  EXPECT_EQ(Log->RichEdit_Log->toPlainText(), QStringLiteral("new 0\n"));
}

// Guards against a smaller limit keeping the oldest lines, and against settings not kept.
TEST_F(LogWindow, TheLimitKeepsTheNewestLinesAndTheSettingsComeBack) {
  Log->SetMaxEntries(10000);
  AddLines(10000);
  Log->SetMaxEntries(100);
  AddLines(1, QStringLiteral("last "));
  EXPECT_EQ(MemoryLogLineCount(), 100);
  EXPECT_TRUE(CopyMemoryLog().endsWith(QStringLiteral("line 9999\nlast 0\n")));
  Log->CheckBox_LiveUpdate->setChecked(false);
  Log->SetMaxEntries(300);
  Log->FormWillBeClosed();
  TFormInfos again(nullptr, [] { return int64_t(0); });
  EXPECT_FALSE(again.CheckBox_LiveUpdate->isChecked());
  EXPECT_EQ(again.SpinEdit_MaxEntries->value(), 300);
  GlobalSettings_WriteBool(QStringLiteral("Log"), QStringLiteral("LiveUpdate"), true);
  GlobalSettings_WriteInteger(QStringLiteral("Log"), QStringLiteral("NumMaxEntries"), 100);
}

// Guards against a log window that cannot reach its file: the menu opens it with the desktop's
// program, the top row names it, and a double click on the count brings the defaults back.
TEST_F(LogWindow, TheMenuOpensTheLogFileAndADoubleClickRestoresTheDefaults) {
  QStringList items;
  for (const QAction* a : Log->RichEdit_Log->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(items, (QStringList{"Show log file in explorer", "Open log file...", "-", "Clear messages"}));
  QUrl opened;
  TMainWindowDesktop& desktop = MainWindowDesktop();
  const auto keep = desktop.OpenUrl;
  desktop.OpenUrl = [&opened](const QUrl& Url) {
    opened = Url;
    return true;
  };
  Log->RichEdit_Log->actions().at(1)->trigger();
  desktop.OpenUrl = keep;
  EXPECT_EQ(opened, QUrl::fromLocalFile(LogFileName()));
  EXPECT_EQ(Log->findChild<QWidget*>(QStringLiteral("Panel_Oben"))->toolTip(), QStringLiteral("Logfile location: ") + LogFileName());
  EXPECT_EQ(Log->Label_MaxEntries->text(), QStringLiteral("Max: 10000"));

  Log->SetMaxEntries(700);
  Log->CheckBox_LiveUpdate->setChecked(false);
  QTest::mouseDClick(Log->SpinEdit_MaxEntries->findChild<QLineEdit*>(), Qt::LeftButton);
  EXPECT_EQ(Log->SpinEdit_MaxEntries->value(), 100);
  EXPECT_TRUE(Log->CheckBox_LiveUpdate->isChecked());
}

}  // namespace
