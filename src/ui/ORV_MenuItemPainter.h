#pragma once
// The program's drawing of popup-menu items: every item but separators is drawn through the
// menu's active style with a fixed geometry (a right inset for the sub-menu arrow, an 18-pixel
// check box, the image in a square of the item's height, caption left and shortcut right).
// Main thread only.

class QMenu;
class QPainter;
class QRect;
class QAction;

// Makes Menu draw its items this way and follows sub-menus added later; calling it again for
// the same menu changes nothing. Installed as the menu-item painter hook.
void PaintMenuItemsOwnerDrawn(QMenu* Menu);
bool MenuItemsOwnerDrawn(const QMenu* Menu);
void InstallMenuItemPainterHook();
void RemoveMenuItemPainterHook();

namespace menu_item_geometry {
constexpr int kInset = 4;
constexpr int kSubMenuInset = 16;
constexpr int kCheckBoxWidth = 18;
constexpr int kTextGap = 4;  // between the image square and the caption
}  // namespace menu_item_geometry

// Draws one item (not a separator) into Rect, in Menu's coordinates.
void DrawOwnerMenuItem(QPainter& Painter, const QMenu& Menu, QAction* Item, const QRect& Rect);
