#include "core/Globale_Definitionen_Window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// ---- drag window ----

TEST(WindowDragDock, OnlyFormsStartADragWindow) {
  // Fault: a button's drag starts a dock drag, or a form's drag gets no drag window.
  QWidget host;
  auto* button = new QPushButton(&host);
  TDragDockObjectEx_AlphaBlend* drag = nullptr;
  EXPECT_FALSE(TDragDockObjectEx_AlphaBlend::StartFormDock(button, drag));
  EXPECT_EQ(drag, nullptr);
  EXPECT_FALSE(TDragDockObjectEx_AlphaBlend::StartFormDock(nullptr, drag));

  QWidget form;
  form.setWindowTitle(QStringLiteral("Tools"));
  ASSERT_TRUE(TDragDockObjectEx_AlphaBlend::StartFormDock(&form, drag));
  std::unique_ptr<TDragDockObjectEx_AlphaBlend> owner(drag);
  EXPECT_EQ(drag->OriginalForm(), &form);
  EXPECT_EQ(drag->DragWindow()->windowTitle(), QStringLiteral("Tools (@Tools drag)"));
}

TEST(WindowDragDock, DragWindowIsTranslucentTakesNoFocusAndLetsClicksThrough) {
  // Fault: the drag copy steals the focus or catches the clicks meant for the dock site.
  QWidget form;
  form.setGeometry(100, 100, 200, 150);
  TDragDockObjectEx_AlphaBlend drag(&form, QStringLiteral("Mixer"));
  QWidget* w = drag.DragWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(drag.Floating);
  EXPECT_FALSE(drag.GetEraseWhenMoving());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_NEAR(w->windowOpacity(), 100.0 / 255.0, 0.01);
}

TEST(WindowDragDock, FollowsTheMouseWithoutTargetAndSnapsToTheDockSite) {
  // Fault: the drag window jumps away from the mouse, or a floating drop lands elsewhere
  // than where the drag window was shown.
  QWidget form;
  form.setGeometry(100, 100, 200, 150);
  QCursor::setPos(130, 110);
  TDragDockObjectEx_AlphaBlend drag(&form, QStringLiteral("Mixer"));
  const QPoint offset = drag.MouseToTopLeftOfFormOffset();
  EXPECT_EQ(offset, QCursor::pos() - form.frameGeometry().topLeft());

  drag.DockRect = QRect(0, 0, 200, 150);
  drag.DragPos = QPoint(400, 300);
  drag.DrawDragDockImage();
  EXPECT_TRUE(drag.DragWindow()->isVisible());
  EXPECT_EQ(drag.DragWindow()->geometry(), QRect(QPoint(400, 300) - offset, QSize(200, 150)));

  QWidget site;
  drag.DragTarget = &site;
  drag.DockRect = QRect(10, 20, 60, 300);
  drag.DrawDragDockImage();
  EXPECT_EQ(drag.DragWindow()->geometry(), QRect(10, 20, 60, 300));

  drag.DragTarget = nullptr;
  drag.DockRect = QRect(0, 0, 200, 150);
  drag.DragPos = QPoint(500, 500);
  drag.DrawDragDockImage();
  const QRect shown = drag.DragWindow()->geometry();
  drag.BeforeDestruction();
  EXPECT_EQ(drag.DragWindow(), nullptr);
  EXPECT_EQ(drag.DockRect, shown);
}

TEST(WindowDragDock, DockedFormMeasuresItsOffsetOnTheScreen) {
  // Fault: a docked tool window's offset is taken in its parent's coordinates, so the drag
  // window starts away from the mouse.
  QWidget host;
  host.setGeometry(200, 200, 400, 400);
  auto* docked = new QWidget(&host);
  docked->setGeometry(50, 60, 100, 100);
  host.show();
  QCoreApplication::processEvents();
  QCursor::setPos(300, 300);
  TDragDockObjectEx_AlphaBlend drag(docked, QStringLiteral("Docked"));
  EXPECT_EQ(drag.MouseToTopLeftOfFormOffset(), QPoint(300, 300) - docked->mapToGlobal(QPoint()));
}

// ---- popup menus ----

std::vector<QMenu*> g_Painted;
void CountingPainter(QMenu* m) { g_Painted.push_back(m); }
int g_PainterCount(QMenu* m) { return int(std::count(g_Painted.begin(), g_Painted.end(), m)); }

QObject* g_ExitSender = nullptr;
int g_ExitCalls = 0;
void OnMenuLoopExited(QObject* Sender) {
  g_ExitSender = Sender;
  ++g_ExitCalls;
}

// Records the menu-closed event sent to the active window.
class TClosedEventSpy : public QObject {
 public:
  int Count = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == MenuClosedEventType()) ++Count;
    return QObject::eventFilter(o, e);
  }
};

class WindowPopupList : public testing::Test {
 protected:
  void SetUp() override {
    g_Painted.clear();
    g_ExitSender = nullptr;
    g_ExitCalls = 0;
    SetPopupList(&FList);
    SetMenuLoopExitedEvent(&OnMenuLoopExited);
  }
  void TearDown() override {
    SetMenuLoopExitedEvent(nullptr);
    SetMenuItemPainterHook(nullptr);
    SetPopupList(nullptr);
  }
  TExPopupList FList;
};

TEST_F(WindowPopupList, AddedMenusAreOwnerDrawnUnlessTheyPaintThemselves) {
  // Fault: a menu with its own item painters is repainted the main window's way.
  QMenu own, plain;
  SetMenuOwnerDraw(&own);  // owner-drawn before, by its own code
  SetMenuItemPainterHook(&CountingPainter);
  QMenu* sub = plain.addMenu(QStringLiteral("Sub"));
  sub->addAction(QStringLiteral("Leaf"));
  FList.Add(&own);
  FList.Add(&plain);
  EXPECT_EQ(g_PainterCount(&own), 0);
  EXPECT_EQ(g_PainterCount(&plain), 1);
  EXPECT_EQ(g_PainterCount(sub), 1);  // sub-menus recursively
  EXPECT_TRUE(IsMenuOwnerDrawn(sub));
  SetAllPopupMenusOwnerDraw();
  EXPECT_EQ(g_PainterCount(&own), 0);
  EXPECT_EQ(g_PainterCount(&plain), 2);
  FList.Add(&plain);
  EXPECT_EQ(FList.Count(), 2);
  FList.Remove(&own);
  EXPECT_EQ(FList.Items(), QList<QMenu*>{&plain});
}

TEST_F(WindowPopupList, MenuLoopStateFollowsOpeningAndClosing) {
  // Fault: the timeline keeps ignoring keys after a menu closed, or acts on keys meant for
  // an open menu.
  QWidget window;
  window.resize(200, 200);
  window.show();
  window.activateWindow();
  QCoreApplication::processEvents();
  TClosedEventSpy spy;
  window.installEventFilter(&spy);

  QMenu menu;
  menu.addAction(QStringLiteral("Item"));
  FList.Add(&menu);
  EXPECT_FALSE(MenuLoopActive());
  menu.popup(QPoint(10, 10));
  EXPECT_TRUE(MenuLoopActive());
  EXPECT_EQ(g_ExitCalls, 0);
  menu.hide();
  EXPECT_FALSE(MenuLoopActive());
  EXPECT_EQ(g_ExitCalls, 1);
  EXPECT_EQ(g_ExitSender, &FList);
  EXPECT_EQ(spy.Count, 1);

  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(MenuLoopActive());
  FList.Remove(&menu);  // removed while open: the loop still ends
  EXPECT_FALSE(MenuLoopActive());
  menu.hide();
  EXPECT_EQ(g_ExitCalls, 2);
}

// ---- copying menus ----

struct TSourceMenu {
  QMenu Menu;
  QAction* A;
  QAction* B;
  QAction* Hidden;
  int ACalls = 0;
  TSourceMenu() {
    A = Menu.addAction(QStringLiteral("A"));
    QObject::connect(A, &QAction::triggered, [this] { ++ACalls; });
    QMenu* b = Menu.addMenu(QStringLiteral("B"));
    B = b->menuAction();
    b->addAction(QStringLiteral("B1"));
    b->addAction(QStringLiteral("B2"));
    Hidden = Menu.addAction(QStringLiteral("H"));
    Hidden->setVisible(false);
  }
};

QStringList Texts(const QMenu& m) {
  QStringList t;
  for (const QAction* a : m.actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return t;
}

TEST(WindowCopyMenuItems, AsSubmenusKeepsTheTreeAndSkipsHiddenItems) {
  // Fault: a copied menu loses its sub-menus, shows hidden items, or its items do nothing.
  TSourceMenu src;
  QMenu dest;
  CopyMenuItems(&dest, src.Menu.menuAction(), false, false, true);
  ASSERT_EQ(Texts(dest), (QStringList{"A", "B"}));
  ASSERT_NE(dest.actions()[1]->menu(), nullptr);
  EXPECT_EQ(Texts(*dest.actions()[1]->menu()), (QStringList{"B1", "B2"}));
  dest.actions()[0]->trigger();
  EXPECT_EQ(src.ACalls, 1);
  EXPECT_EQ(MenuItemTag(&dest), 0);

  QMenu leafDest;
  CopyMenuItems(&leafDest, src.A, false, false, true);  // a leaf copies itself
  EXPECT_EQ(Texts(leafDest), (QStringList{"A"}));
}

TEST(WindowCopyMenuItems, KeepTaggedFlattensOnceAndKeepsTaggedItems) {
  // Fault: a menu filled on every opening grows each time, or loses its fixed items.
  TSourceMenu src;
  QMenu dest;
  QAction* fixed = dest.addAction(QStringLiteral("Fixed"));
  SetMenuItemTag(fixed, 5);
  dest.addAction(QStringLiteral("Old"));
  CopyMenuItems(&dest, src.Menu.menuAction(), true, true, false);
  EXPECT_EQ(Texts(dest), (QStringList{"Fixed", "A", "-", "B", "B1", "B2"}));
  EXPECT_EQ(MenuItemTag(&dest), 1);
  CopyMenuItems(&dest, src.Menu.menuAction(), true, true, false);
  EXPECT_EQ(Texts(dest).size(), 6);
}

// ---- shortcuts ----

int g_Runs[4];
const QAction* g_Placeholder = nullptr;
bool IsPlaceholder(const QAction* a) { return a == g_Placeholder; }

class WindowShortCuts : public testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(g_Runs), std::end(g_Runs), 0);
    g_Placeholder = nullptr;
    SetPlaceholderHandlerHook(&IsPlaceholder);
  }
  void TearDown() override { SetPlaceholderHandlerHook(nullptr); }
  QAction* Make(QObject* parent, int index, const QList<QKeySequence>& keys, bool handler = true) {
    auto* a = new QAction(QStringLiteral("a%1").arg(index), parent);
    a->setShortcuts(keys);
    if (handler) QObject::connect(a, &QAction::triggered, [index] { ++g_Runs[index]; });
    return a;
  }
};

TEST_F(WindowShortCuts, MenuShortCutRunsTheFirstRealLeafDepthFirst) {
  // Fault: a shortcut runs an item without a handler, the placeholder, or a later item.
  QMenu root;
  const QKeySequence key(Qt::CTRL | Qt::Key_K);
  QMenu* sub = root.addMenu(QStringLiteral("Sub"));
  sub->addAction(Make(sub, 0, {key}, false));  // no handler
  QAction* placeholder = Make(sub, 1, {key});
  g_Placeholder = placeholder;
  sub->addAction(placeholder);
  sub->addAction(Make(sub, 2, {key}));
  root.addAction(Make(&root, 3, {key}));
  EXPECT_TRUE(ExecuteMenuShortCut(&root, key));
  EXPECT_THAT(g_Runs, testing::ElementsAre(0, 0, 1, 0));
  EXPECT_FALSE(ExecuteMenuShortCut(&root, QKeySequence()));
  EXPECT_FALSE(ExecuteMenuShortCut(&root, QKeySequence(Qt::Key_F9)));
  EXPECT_TRUE(ExecuteMenuShortCut(root.menuAction(), key));
  EXPECT_THAT(g_Runs, testing::ElementsAre(0, 0, 2, 0));
}

TEST_F(WindowShortCuts, ActionShortCutRunsOnlyTheFirstMatchAndNoneWithAltGr) {
  // Fault: one key press runs two actions, or AltGr characters trigger commands.
  QObject owner;
  const QKeySequence save(Qt::CTRL | Qt::Key_S);
  const QList<QAction*> actions = {Make(&owner, 0, {save}, false), Make(&owner, 1, {save}),
                                   Make(&owner, 2, {save}),
                                   Make(&owner, 3, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)})};
  QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(ExecuteActionShortCut(&actions, &ctrlS));
  EXPECT_THAT(g_Runs, testing::ElementsAre(0, 1, 0, 0));
  QKeyEvent altGr(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::GroupSwitchModifier);
  EXPECT_FALSE(ExecuteActionShortCut(&actions, &altGr));
  QKeyEvent secondary(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(ExecuteActionShortCut(&actions, &secondary));
  EXPECT_THAT(g_Runs, testing::ElementsAre(0, 1, 0, 1));
  QKeyEvent plainS(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
  EXPECT_FALSE(ExecuteActionShortCut(&actions, &plainS));
  EXPECT_FALSE(ExecuteActionShortCut(nullptr, &ctrlS));
}

// ---- combo boxes ----

TEST(WindowHookComboBoxes, GuardedBoxesReportTheirOpenList) {
  // Fault: keys typed into an open combo list also reach the timeline.
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* inner = new QWidget;
  auto* innerLayout = new QVBoxLayout(inner);
  auto* guarded = new QComboBox;
  guarded->addItems({QStringLiteral("a"), QStringLiteral("b")});
  innerLayout->addWidget(guarded);
  auto* own = new QComboBox;
  own->addItem(QStringLiteral("x"));
  own->setProperty("ORVDropDownHandler", true);
  layout->addWidget(inner);
  layout->addWidget(own);
  form.show();
  QCoreApplication::processEvents();

  HookComboBoxes(&form);
  EXPECT_FALSE(ComboListOpen());
  guarded->showPopup();
  EXPECT_TRUE(ComboListOpen());
  guarded->hidePopup();
  EXPECT_FALSE(ComboListOpen());
  own->showPopup();
  EXPECT_FALSE(ComboListOpen());  // left to its own handler
  own->hidePopup();
  HookComboBoxes(&form);  // a second pass hooks nothing twice
  guarded->showPopup();
  EXPECT_TRUE(ComboListOpen());
  guarded->hidePopup();
  EXPECT_FALSE(ComboListOpen());
  FreeComboBoxHookHandler();
}

// ---- drawing ----

TEST(WindowListBoxExtent, WidestItemPlusTenPixels) {
  // Fault: long file names in a list cannot be scrolled into view.
  QListWidget list;
  list.addItems({QStringLiteral("mid length"), QStringLiteral("the widest item of them all"),
                 QStringLiteral("x")});
  const int widest = QFontMetrics(list.font()).horizontalAdvance(list.item(1)->text());
  EXPECT_EQ(SetListBoxHorizontalExtent(&list), widest + 10);
  EXPECT_EQ(SetListBoxHorizontalExtent(nullptr), 0);
}

TEST(WindowDrawImage, DrawsIntoTheRectangleLeavingOutTheLastColumnAndRow) {
  // Fault: the image is drawn at the wrong place or with its last column and row stretched in.
  QImage src(4, 4, QImage::Format_RGB32);
  src.fill(Qt::blue);
  for (int i = 0; i < 4; ++i) {
    src.setPixelColor(3, i, Qt::red);
    src.setPixelColor(i, 3, Qt::green);
  }
  QImage target(8, 8, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter p(&target);
    EXPECT_EQ(GPDrawImageRect(&p, src, QRect(QPoint(2, 2), QPoint(6, 6))), TGPStatus::Ok);
    EXPECT_EQ(GPDrawImageDestRect(&p, QImage(), 0, 0, 4, 4), TGPStatus::InvalidParameter);
  }
  EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::white));
  EXPECT_EQ(target.pixelColor(7, 7), QColor(Qt::white));
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(target.pixelColor(x, y), QColor(Qt::blue)) << x << "," << y;
  EXPECT_EQ(GPDrawImageDestRect(nullptr, src, 0, 0, 4, 4), TGPStatus::InvalidParameter);
}

TEST(WindowColors, InvertKeepsTheTopByte) {
  // Fault: inverting a colour also inverts its system-colour flag byte.
  EXPECT_EQ(InvertColorRGB(0x12102030u), 0x12EFDFCFu);  // red 48 green 32 blue 16
  EXPECT_EQ(InvertColorRGB(0x00000000u), 0x00FFFFFFu);
}

TEST(WindowColors, FadeInterpolatesEachByteAndResolvesSystemColours) {
  // Fault: a fade wraps around past its end colour or starts from a system colour's index.
  TColorFadeRecord fade;
  ColorFade_Init(0x000000FFu, 0x00C80000u, fade);  // red 255 -> blue 200
  EXPECT_EQ(fade.CurrentColor, 0x000000FFu);
  ColorFade_SetFactor(fade, 0.5f);
  EXPECT_EQ(fade.CurrentColor, 0x00640080u);  // blue 100, red 255 - 127
  ColorFade_SetFactor(fade, 1.0f);
  EXPECT_EQ(fade.CurrentColor, 0x00C80000u);
  ColorFade_SetFactor(fade, 2.0f);
  EXPECT_EQ(fade.CurrentBlue, 255);
  EXPECT_EQ(fade.CurrentRed, 0);

  ColorFade_Init(0xFF00000Fu, 0x00000000u, fade);  // the button face colour
  const QColor face = QGuiApplication::palette().color(QPalette::Button);
  EXPECT_EQ(fade.StartTop, 0);
  EXPECT_EQ(fade.StartRed, face.red());
  EXPECT_EQ(fade.StartBlue, face.blue());
}

}  // namespace
