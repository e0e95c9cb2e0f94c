/*
 * Draws popup menus in place of QMenu's own painting, with the check mark or icon in a left
 * column, then the caption, the shortcut and the sub-menu arrow. Once the hook is installed,
 * PaintMenuItemsOwnerDrawn gives a menu a painter object that filters its events, swallows the
 * paint event and hands each visible item to DrawOwnerMenuItem. The painter is a named child of
 * the menu, and that name is the sole record that the menu is already handled. All drawing goes
 * through the menu's QStyle, so the look follows the style in use.
 */
#include "ui/ORV_MenuItemPainter.h"

#include "core/Globale_Definitionen_Window.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace {

using namespace menu_item_geometry;

const char* const kPainterName = "ORVMenuItemPainter";

// Gives an option without text, icon or check mark, so the style draws bare background. The state
// is rebuilt from nothing: enabled needs both menu and item enabled, and a separator is never
// marked as selected. A null Item stands for the menu panel itself.
QStyleOptionMenuItem BaseOption(const QMenu& Menu, const QAction* Item, const QRect& Rect) {
  QStyleOptionMenuItem opt;
  opt.initFrom(&Menu);
  opt.rect = Rect;
  opt.menuRect = Menu.rect();
  opt.font = Item ? Item->font() : Menu.font();
  opt.fontMetrics = QFontMetrics(opt.font);
  opt.state = QStyle::State_None;
  if (Menu.isEnabled() && (!Item || Item->isEnabled())) opt.state |= QStyle::State_Enabled;
  else opt.palette.setCurrentColorGroup(QPalette::Disabled);
  if (Item && Menu.activeAction() == Item && !Item->isSeparator()) opt.state |= QStyle::State_Selected;
  opt.checkType = QStyleOptionMenuItem::NotCheckable;
  opt.menuItemType = QStyleOptionMenuItem::Normal;
  // With both widths at 0 the style reserves no columns of its own; DrawOwnerMenuItem lays them
  // out.
  opt.maxIconWidth = 0;
  opt.reservedShortcutWidth = 0;
  return opt;
}

// Takes over the menu's paint event; a child of the menu, so it goes with it.
class TMenuItemPainter : public QObject {
 public:
  explicit TMenuItemPainter(QMenu* Menu) : QObject(Menu), FMenu(Menu) {
    // Named before the sub-menus are visited, so MenuItemsOwnerDrawn already holds for this menu
    // during that walk.
    setObjectName(QString::fromLatin1(kPainterName));
    Menu->installEventFilter(this);
    FollowSubMenus();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != FMenu) return false;
    switch (Event->type()) {
      case QEvent::Paint:
        Paint(static_cast<QPaintEvent*>(Event)->rect());
        // Returning true keeps QMenu's paintEvent from running and drawing over the result. The
        // other events are just watched and go on to the menu.
        return true;
      case QEvent::ActionAdded:
      // Also reached when an existing action is given a sub-menu later.
      case QEvent::ActionChanged:
      case QEvent::Show:
        FollowSubMenus();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Sub-menus rebuilt at run time (windows, presets, themes) are drawn the same way.
  void FollowSubMenus() {
    for (QAction* a : FMenu->actions())
      if (QMenu* sub = a->menu(); sub && !MenuItemsOwnerDrawn(sub)) SetMenuOwnerDraw(sub);
  }

  // The order matters: the panel fills the background, the items go on top, and the frame comes
  // last so that no item background covers it. Items outside the dirty rectangle are skipped, so a
  // moving highlight redraws few rows.
  void Paint(const QRect& Dirty) {
    QPainter p(FMenu);
    QStyle* style = FMenu->style();
    QStyleOptionMenuItem panel = BaseOption(*FMenu, nullptr, FMenu->rect());
    style->drawPrimitive(QStyle::PE_PanelMenu, &panel, &p, FMenu);
    for (QAction* a : FMenu->actions()) {
      if (!a->isVisible()) continue;
      const QRect r = FMenu->actionGeometry(a);
      if (!r.isValid() || !Dirty.intersects(r)) continue;
      if (a->isSeparator()) {
        QStyleOptionMenuItem opt = BaseOption(*FMenu, a, r);
        opt.menuItemType = QStyleOptionMenuItem::Separator;
        opt.text = a->text();
        style->drawControl(QStyle::CE_MenuItem, &opt, &p, FMenu);
        continue;
      }
      DrawOwnerMenuItem(p, *FMenu, a, r);
    }
    if (const int fw = style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, FMenu); fw > 0) {
      QStyleOptionFrame frame;
      frame.initFrom(FMenu);
      frame.rect = FMenu->rect();
      frame.lineWidth = fw;
      frame.midLineWidth = 0;
      style->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, FMenu);
    }
  }

  QMenu* FMenu;
};

}  // namespace

void PaintMenuItemsOwnerDrawn(QMenu* Menu) {
  // A second call for the same menu does nothing. The new object needs no pointer here, because
  // the menu owns it.
  if (!Menu || MenuItemsOwnerDrawn(Menu)) return;
  new TMenuItemPainter(Menu);
}

void InstallMenuItemPainterHook() { SetMenuItemPainterHook(&PaintMenuItemsOwnerDrawn); }
// Stops further calls through the hook; menus that already have their painter keep it.
void RemoveMenuItemPainterHook() { SetMenuItemPainterHook(nullptr); }

bool MenuItemsOwnerDrawn(const QMenu* Menu) {
  // Searched as a plain QObject because the painter class has no Q_OBJECT macro. Direct children
  // only, so a painter deeper in the tree does not make this menu count as handled.
  return Menu && Menu->findChild<QObject*>(QString::fromLatin1(kPainterName), Qt::FindDirectChildrenOnly);
}

void DrawOwnerMenuItem(QPainter& Painter, const QMenu& Menu, QAction* Item, const QRect& Rect) {
  QStyle* style = Menu.style();
  const QWidget* widget = &Menu;
  // The style's own item element with nothing in it gives the normal or hot background.
  const QStyleOptionMenuItem back = BaseOption(Menu, Item, Rect);
  style->drawControl(QStyle::CE_MenuItem, &back, &Painter, widget);

  const bool enabled = back.state & QStyle::State_Enabled;
  const bool hot = back.state & QStyle::State_Selected;
  const bool hasSub = Item->menu() != nullptr;
  // The right edge moves in by kSubMenuInset for an item with a sub-menu, and the arrow below
  // fills exactly that strip, starting at r.right() + 1.
  QRect r = Rect.adjusted(0, 0, -(hasSub ? kSubMenuInset : kInset), 0);
  const int h = r.height();

  if (hasSub) {
    QStyleOptionMenuItem arrow = back;
    arrow.rect = QRect(r.right() + 1, Rect.top(), kSubMenuInset, h);
    // Changed in the copy alone, so the arrow of a hot row matches its caption and the other parts
    // keep their palette.
    if (hot) arrow.palette.setColor(QPalette::ButtonText, back.palette.color(QPalette::HighlightedText));
    style->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, &Painter, widget);
  }
  // An unchecked item gets no empty box. The check mark and the icon share the left column, and an
  // icon is drawn after the mark.
  if (Item->isCheckable() && Item->isChecked()) {
    // The style's own check box (radio button in an exclusive group), centred in its column.
    const int side = std::min(h - 4, style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget));
    QStyleOptionButton check;
    check.initFrom(widget);
    check.palette = back.palette;
    check.state = (back.state & QStyle::State_Enabled) | QStyle::State_On;
    check.rect = QRect(r.left() + (kCheckBoxWidth - side) / 2, r.top() + (h - side) / 2, side, side);
    const bool exclusive = Item->actionGroup() && Item->actionGroup()->isExclusive();
    style->drawPrimitive(exclusive ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &check, &Painter,
                         widget);
  }
  if (!Item->icon().isNull()) {
    const QRect square(r.left(), r.top(), h, h);
    const int side = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : hot ? QIcon::Active : QIcon::Normal;
    // The size is in logical pixels; the device ratio fetches a sharper pixmap on a scaled screen,
    // 32 real pixels for a side of 16 at ratio 2.
    const QPixmap pm = Item->icon().pixmap(QSize(side, side), Painter.device()->devicePixelRatio(), mode);
    style->drawItemPixmap(&Painter, square, Qt::AlignCenter, pm);
  }

  // The left column is as wide as the icon square or the check box, whichever is larger, for every
  // item, so captions line up in rows of equal height.
  const QRect text = r.adjusted(std::max(h, kCheckBoxWidth) + kTextGap, 0, 0, 0);
  const QPalette::ColorRole role = hot ? QPalette::HighlightedText : QPalette::WindowText;
  const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
  Painter.setFont(back.font);
  // A caption may carry its shortcut text behind a tab.
  const QString full = Item->text();
  const qsizetype tab = full.indexOf(QLatin1Char('\t'));
  QString shortcut = Item->shortcut().toString(QKeySequence::NativeText);
  // The action's own shortcut wins over the text behind the tab. "Open\tCtrl+O" has its tab at 4,
  // giving the caption "Open" and, if no shortcut is set, "Ctrl+O". Without a tab the index is -1,
  // and left(-1) returns the whole caption.
  if (shortcut.isEmpty() && tab >= 0) shortcut = full.mid(tab + 1);
  style->drawItemText(&Painter, text, flags | Qt::AlignLeft, back.palette, enabled, full.left(tab), role);
  if (!shortcut.isEmpty())
    style->drawItemText(&Painter, text, flags | Qt::AlignRight, back.palette, enabled, shortcut, role);
}
