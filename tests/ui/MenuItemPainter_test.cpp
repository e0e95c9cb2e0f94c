// Popup menus draw their items through the active style with the program's own geometry: a
// fault here shows check marks, shortcuts or sub-menu arrows in the wrong place, or lets
// rebuilt sub-menus fall back to the plain look.

#include "core/Globale_Definitionen_Window.h"
#include "ui/ORV_MenuItemPainter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QStyle>

namespace {

using namespace menu_item_geometry;

class MenuPainter : public testing::Test {
 protected:
  void SetUp() override {
    // The pixels below are those of the plain Qt style; a visual style's sheet may come from
    // an earlier test.
    FSheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    InstallMenuItemPainterHook();
    Plain = Menu.addAction(QStringLiteral("Plain"));
    Plain->setCheckable(true);
    Checked = Menu.addAction(QStringLiteral("Checked"));
    Checked->setCheckable(true);
    Checked->setChecked(true);
    Shortcut = Menu.addAction(QStringLiteral("Save"));
    Shortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    Menu.addSeparator();
    Sub = Menu.addMenu(QStringLiteral("More"))->menuAction();
    Sub->menu()->addAction(QStringLiteral("Inner"));
    Menu.setMinimumWidth(320);
    SetMenuOwnerDraw(&Menu);
    Menu.adjustSize();
  }
  void TearDown() override {
    RemoveMenuItemPainterHook();
    qApp->setStyleSheet(FSheet);
  }

  // Pixels of the item's row inside [X0, X1) that differ clearly from the row's background,
  // taken in the gap between the image square and the caption.
  int Ink(const QImage& Image, QAction* Item, int X0, int X1) const {
    const QRect r = Menu.actionGeometry(Item);
    const QColor bg = Image.pixelColor(r.left() + std::max(r.height(), kCheckBoxWidth) + 1, r.center().y());
    int ink = 0;
    for (int y = r.top() + 1; y < r.bottom(); ++y)  // clear of the panel's top border
      for (int x = r.left() + X0; x < r.left() + X1; ++x) {
        const QColor c = Image.pixelColor(x, y);
        ink += std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) > 60;
      }
    return ink;
  }

  QString FSheet;
  QMenu Menu;
  QAction* Plain = nullptr;
  QAction* Checked = nullptr;
  QAction* Shortcut = nullptr;
  QAction* Sub = nullptr;
};

enum class Zone { CheckBox, RightInset, ShortcutEnd, ArrowZone };

struct InkCase {
  const char* Name;
  int Item;  // 0 plain, 1 checked, 2 shortcut, 3 sub-menu
  Zone Where;
  bool Inked;
};

class MenuPainterZones : public MenuPainter, public testing::WithParamInterface<InkCase> {};

TEST_P(MenuPainterZones, DrawsEachPartWhereItBelongs) {
  const InkCase& c = GetParam();
  QAction* items[] = {Plain, Checked, Shortcut, Sub};
  QAction* item = items[c.Item];
  const QImage image = Menu.grab().toImage();
  const int w = Menu.actionGeometry(item).width();
  // Items may reach into the menu's panel border.
  const int frame = std::max(1, Menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &Menu));
  int x0 = 0, x1 = 0;
  switch (c.Where) {
    case Zone::CheckBox: x0 = frame, x1 = kCheckBoxWidth; break;
    case Zone::RightInset: x0 = w - kInset, x1 = w - frame; break;
    case Zone::ShortcutEnd: x0 = w - kInset - 12, x1 = w - kInset; break;
    case Zone::ArrowZone: x0 = w - kSubMenuInset, x1 = w - frame; break;
  }
  const int ink = Ink(image, item, x0, x1);
  if (c.Inked) EXPECT_GT(ink, 0) << c.Name;
  else EXPECT_EQ(ink, 0) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Items, MenuPainterZones,
                         testing::Values(InkCase{"check mark in its box", 1, Zone::CheckBox, true},
                                         InkCase{"no mark when unchecked", 0, Zone::CheckBox, false},
                                         InkCase{"shortcut ends at the inset", 2, Zone::ShortcutEnd, true},
                                         InkCase{"nothing right of the inset", 2, Zone::RightInset, false},
                                         InkCase{"sub-menu arrow in its room", 3, Zone::ArrowZone, true},
                                         InkCase{"no arrow without sub-menu", 0, Zone::ArrowZone, false}),
                         [](const testing::TestParamInfo<InkCase>& i) { return "Case" + std::to_string(i.index); });

TEST_F(MenuPainter, TheHotItemGetsTheStylesHighlight) {
  const QImage normal = Menu.grab().toImage();
  Menu.setActiveAction(Plain);
  const QImage hot = Menu.grab().toImage();
  const QRect r = Menu.actionGeometry(Plain);
  const QPoint gap(r.left() + std::max(r.height(), kCheckBoxWidth) + 1, r.center().y());
  EXPECT_NE(normal.pixelColor(gap), hot.pixelColor(gap));
  const QRect other = Menu.actionGeometry(Shortcut);
  EXPECT_EQ(normal.pixelColor(other.center()), hot.pixelColor(other.center())) << "only the hot item changes";
}

TEST_F(MenuPainter, SubMenusAddedLaterAreDrawnTheSameWayAndOnce) {
  EXPECT_TRUE(MenuItemsOwnerDrawn(&Menu));
  EXPECT_TRUE(MenuItemsOwnerDrawn(Sub->menu()));
  SetMenuOwnerDraw(&Menu);
  int painters = 0;
  for (QObject* o : Menu.children()) painters += o->objectName() == QStringLiteral("ORVMenuItemPainter");
  EXPECT_EQ(painters, 1) << "a second call adds no second painter";

  QMenu* added = Menu.addMenu(QStringLiteral("Windows"));
  EXPECT_TRUE(MenuItemsOwnerDrawn(added));
  // Copied menus give the item its sub-menu after adding it.
  QAction* copy = Menu.addAction(QStringLiteral("Presets"));
  auto* late = new QMenu(&Menu);
  copy->setMenu(late);
  EXPECT_TRUE(MenuItemsOwnerDrawn(late));
}

}  // namespace
