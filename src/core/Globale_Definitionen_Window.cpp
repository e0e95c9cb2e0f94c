/*
 * Provides the menu, combo box, docking and colour helpers that sit below the form classes. Menus
 * added to a TExPopupList are marked owner-drawn and filtered for Show and Hide; the count of open
 * ones drives the menu-loop flag, the closed event and the exit callback. Marks such as owner
 * drawing, tags and hooked combo boxes are stored as dynamic properties on the Qt objects
 * themselves, so the functions share them without tables. Shortcut execution and menu copying work
 * on plain QActions, and the fade functions need ColorFade_Init before ColorFade_SetFactor.
 */
#include "core/Globale_Definitionen_Window.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

const char* const kOwnerDrawProperty = "ORVOwnerDraw";
// Set on menus that were already owner-drawn when added to the popup list;
// SetAllPopupMenusOwnerDraw leaves those alone.
const char* const kOwnPainterProperty = "ORVOwnPainter";
const char* const kTagProperty = "Tag";
const char* const kDropDownHandlerProperty = "ORVDropDownHandler";
const char* const kCloseUpHandlerProperty = "ORVCloseUpHandler";
const char* const kHorizontalExtentProperty = "HorizontalExtent";

THookSlot<TMenuItemPainterHook> g_MenuItemPainterHook{"MenuItemPainterHook"};
THookSlot<TPlaceholderHandlerHook> g_PlaceholderHandlerHook{"PlaceholderHandlerHook"};
std::atomic<bool> g_MenuLoopActive{false};
std::atomic<TNotifyEvent> g_MenuLoopExitedEvent{nullptr};
std::atomic<bool> g_ComboListOpen{false};
TExPopupList* g_PopupList = nullptr;  // main thread

// QObject::receivers is protected; a member pointer taken through a subclass reaches it.
struct TReceiverCount : QObject {
  static int Of(const QObject* Object, const char* Signal) {
    return (Object->*(&TReceiverCount::receivers))(Signal);
  }
};

// Menus, menu bars and action groups listen to triggered() themselves; a handler is any
// further receiver.
bool HasTriggerHandler(const QAction* Action) {
  int own = Action->actionGroup() ? 1 : 0;
  for (const QObject* o : Action->associatedObjects())
    if (qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o)) ++own;
  // An action in one menu and one action group has own = 2, so a third receiver is needed before
  // it counts as having a handler.
  return TReceiverCount::Of(Action, SIGNAL(triggered(bool))) > own;
}

bool IsRealHandler(const QAction* Action) {
  if (!HasTriggerHandler(Action)) return false;
  const TPlaceholderHandlerHook hook = g_PlaceholderHandlerHook.Installed();
  // Without an installed hook, any handler counts as real.
  return !(hook && hook(Action));
}

QList<QAction*> SubItems(const QAction* Item) {
  return Item && Item->menu() ? Item->menu()->actions() : QList<QAction*>();
}

void MarkOwnerDrawn(QMenu* Menu) {
  Menu->setProperty(kOwnerDrawProperty, true);
  // The property is set before the hook runs, so the hook already sees the menu as owner-drawn.
  if (const TMenuItemPainterHook hook = g_MenuItemPainterHook.Installed()) hook(Menu);
}

QAction* CloneMenuItem(const QAction* Source, QMenu* Dest) {
  // Dest as parent owns the copy; CopyMenuItems relies on this when it decides which old items to
  // delete.
  auto* item = new QAction(Dest);
  item->setVisible(Source->isVisible());
  SetMenuItemTag(item, MenuItemTag(Source));
  item->setIcon(Source->icon());
  item->setCheckable(Source->isCheckable());
  item->setChecked(Source->isChecked());
  item->setToolTip(Source->toolTip());
  item->setStatusTip(Source->statusTip());
  item->setEnabled(Source->isEnabled());
  item->setSeparator(Source->isSeparator());
  item->setText(Source->text());
  // The source's handlers run for the copy.
  QObject::connect(item, &QAction::triggered, Source, [src = QPointer<const QAction>(Source)] {
    // The source is also the connection's context object, so the link ends when the source is
    // destroyed. The const_cast is needed because trigger() is not const.
    if (src) const_cast<QAction*>(src.data())->trigger();
  });
  return item;
}

// Adds a copy of Source and everything below it in one of two layouts. Nested (AsSubmenus, or
// KeepTagged off) rebuilds the submenus. Flat puts it all into Dest: an item X with children A and
// B becomes separator, X, A, B. A hidden item is left out together with its children.
void CopyMenuItem(QMenu* Dest, const QAction* Source, bool KeepTagged, bool AsSubmenus) {
  if (!Source->isVisible()) return;
  QAction* item = CloneMenuItem(Source, Dest);
  const QList<QAction*> children = SubItems(Source);
  if (AsSubmenus || !KeepTagged) {
    Dest->addAction(item);
    if (!children.isEmpty()) {
      auto* sub = new QMenu(Dest);
      item->setMenu(sub);
      // Below this point the copy stays nested, whatever the caller chose for the top level.
      for (QAction* child : children) CopyMenuItem(sub, child, false, true);
    }
    return;
  }
  if (children.isEmpty()) {
    Dest->addAction(item);
    return;
  }
  auto* separator = new QAction(Dest);
  separator->setSeparator(true);
  Dest->addAction(separator);
  Dest->addAction(item);
  // The same flags go down again, so deeper levels are flattened into the same menu too.
  for (QAction* child : children) CopyMenuItem(Dest, child, true, false);
}

// Depth-first search that stops at the first item it triggers. An item with children is only
// descended into and its own shortcut is not compared. A matching leaf that is disabled or has
// just the placeholder handler does not end the search.
bool ExecuteMenuShortCutIn(const QList<QAction*>& Items, const QKeySequence& ShortCut) {
  for (QAction* item : Items) {
    const QList<QAction*> children = SubItems(item);
    if (!children.isEmpty()) {
      if (ExecuteMenuShortCutIn(children, ShortCut)) return true;
    } else if (item->shortcut() == ShortCut && item->isEnabled() && IsRealHandler(item)) {
      item->trigger();
      return true;
    }
  }
  return false;
}

// Watches the popup windows of guarded combo boxes.
class TComboBoxHookHandler : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // One flag serves all hooked boxes; it follows the latest Show or Hide of any of their popups.
    if (Event->type() == QEvent::Show) g_ComboListOpen = true;
    else if (Event->type() == QEvent::Hide) g_ComboListOpen = false;
    return QObject::eventFilter(Watched, Event);
  }
};

TComboBoxHookHandler* g_ComboBoxHookHandler = nullptr;  // main thread

}  // namespace

void CreateComboBoxHookHandler();

namespace {

void HookComboBox(QComboBox* Box) {
  // Either mark makes the box off limits. Both are set below, so a second pass over the same form
  // does not hook a box again.
  if (Box->property(kDropDownHandlerProperty).toBool() ||
      Box->property(kCloseUpHandlerProperty).toBool())
    return;
  // Must come before the filter is installed, as the handler object may not exist yet.
  CreateComboBoxHookHandler();
  Box->setProperty(kDropDownHandlerProperty, true);
  Box->setProperty(kCloseUpHandlerProperty, true);
  Box->setCompleter(nullptr);
  // The list's popup window shows and hides with the drop-down.
  Box->view()->window()->installEventFilter(g_ComboBoxHookHandler);
}

// Packs the colour with red in the low byte and a zero top byte: red 255, green 128, blue 0 gives
// 0x000080FF.
uint32_t RGBOfQColor(const QColor& c) {
  return (uint32_t(c.blue()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.red());
}

uint8_t FadeByte(uint8_t Start, uint8_t End, float Factor) {
  const double v = double(Start) + std::trunc((int(End) - int(Start)) * double(Factor));
  return uint8_t(std::clamp(v, 0.0, 255.0));
}

uint32_t AssembleColor(uint8_t Top, uint8_t Blue, uint8_t Green, uint8_t Red) {
  return (uint32_t(Top) << 24) | (uint32_t(Blue) << 16) | (uint32_t(Green) << 8) | Red;
}

}  // namespace

// ---- hooks ----

void SetMenuItemPainterHook(TMenuItemPainterHook Hook) { g_MenuItemPainterHook.Set(Hook); }
void SetPlaceholderHandlerHook(TPlaceholderHandlerHook Hook) { g_PlaceholderHandlerHook.Set(Hook); }

// ---- drag window ----

TDragDockObjectEx_AlphaBlend::TDragDockObjectEx_AlphaBlend(QWidget* AControl,
                                                           const QString& aCaption)
    : FPOriginalForm(AControl), FCaption(aCaption) {
  AfterConstruction();
}

// Does nothing more if BeforeDestruction has already run, since that clears FForm.
TDragDockObjectEx_AlphaBlend::~TDragDockObjectEx_AlphaBlend() { BeforeDestruction(); }

QWidget* TDragDockObjectEx_AlphaBlend::OriginalForm() const {
  // The cast holds because the constructor stores nothing but a QWidget here; the result is null
  // once that form has been destroyed.
  return static_cast<QWidget*>(FPOriginalForm.data());
}

bool TDragDockObjectEx_AlphaBlend::StartFormDock(QObject* Sender,
                                                 TDragDockObjectEx_AlphaBlend*& DragObject) {
  // Cleared first so that a refused sender leaves the caller with null instead of an old pointer.
  DragObject = nullptr;
  auto* form = qobject_cast<QWidget*>(Sender);
  if (!form || !(form->isWindow() || form->inherits("QDockWidget") ||
                 form->inherits("TFormORVBaseClass")))
    return false;
  // The new object is handed to the caller, who has to delete it.
  DragObject = new TDragDockObjectEx_AlphaBlend(form, form->windowTitle());
  return true;
}

void TDragDockObjectEx_AlphaBlend::AfterConstruction() {
  Floating = true;
  FForm = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint |
                                   Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
  FForm->setWindowTitle(FCaption + QStringLiteral(" (@Tools drag)"));
  // Never takes the focus, lets clicks through to what lies below.
  FForm->setAttribute(Qt::WA_ShowWithoutActivating);
  // Without this the drag window, lying under the mouse, would itself receive the mouse events.
  FForm->setAttribute(Qt::WA_TransparentForMouseEvents);
  FForm->setWindowOpacity(kDragWindowOpacity);
  if (QWidget* original = OriginalForm()) {
    // A child widget's frameGeometry is relative to its parent, so its corner is mapped to screen
    // coordinates instead.
    const QPoint topLeft = original->isWindow() ? original->frameGeometry().topLeft()
                                                : original->mapToGlobal(QPoint(0, 0));
    // With the corner at (100, 50) and the mouse at (130, 60) the offset is (30, 10). A later
    // DragPos of (300, 200) then puts the window at (270, 190).
    FMouseToTopLeftOfFormOffset = QCursor::pos() - topLeft;
    FForm->resize(original->size());
  }
  DragPos = QCursor::pos();
}

// Can be called more than once: the first call frees the window and later ones return at once,
// leaving DockRect as it was.
void TDragDockObjectEx_AlphaBlend::BeforeDestruction() {
  if (!FForm) return;
  // A floating drop lands where the drag window was.
  if (!DragTarget) DockRect = FForm->geometry();
  delete FForm;
  FForm = nullptr;
}

bool TDragDockObjectEx_AlphaBlend::WndProc(QEvent* /*Message*/) { return false; }

void TDragDockObjectEx_AlphaBlend::DrawDragDockImage() {
  if (!FForm) return;
  if (!DragTarget) {
    // Follows the mouse at the offset it had from the form's corner when the drag began.
    QRect r = DockRect;
    r.moveTopLeft(DragPos - FMouseToTopLeftOfFormOffset);
    FForm->setGeometry(r);
    // Forgetting the last target makes the next one count as new, even if it is the same widget
    // again.
    mDragTarget = nullptr;
  } else if (DragTarget != mDragTarget || FForm->geometry() != DockRect) {
    // Over a target the window snaps to DockRect, and it is moved only when the target or the
    // rectangle has changed.
    FForm->setGeometry(DockRect);
    mDragTarget = DragTarget;
  }
  if (!FForm->isVisible()) {
    FForm->update();
    FForm->show();
  }
}

// ---- popup menus ----

TExPopupList::TExPopupList(QObject* Parent) : QObject(Parent) {}

TExPopupList::~TExPopupList() {
  // Only the registered list clears the global pointer; destroying another list leaves it in
  // place.
  if (g_PopupList == this) g_PopupList = nullptr;
}

void TExPopupList::Add(QMenu* Popup) {
  if (!Popup) return;
  // Has to be tested before SetMenuOwnerDraw, which sets the very property that is read here.
  if (IsMenuOwnerDrawn(Popup)) Popup->setProperty(kOwnPainterProperty, true);
  else SetMenuOwnerDraw(Popup);
  // Adding a menu twice keeps one entry and one event filter.
  if (!FList.contains(QPointer<QObject>(Popup))) {
    FList.append(Popup);
    Popup->installEventFilter(this);
  }
}

void TExPopupList::Remove(QMenu* Popup) {
  if (!Popup || !FList.removeAll(QPointer<QObject>(Popup))) return;
  Popup->removeEventFilter(this);
  // With the filter gone, the Hide event of a menu that is still open will not arrive, so its
  // share of the count is taken off here.
  if (Popup->isVisible() && FOpenMenus > 0 && --FOpenMenus == 0) ExitMenuLoop();
}

// Destroyed menus remain in FList as null pointers and are skipped, so the result can be shorter
// than Count().
QList<QMenu*> TExPopupList::Items() const {
  QList<QMenu*> items;
  for (const QPointer<QObject>& m : FList)
    if (m) items.append(static_cast<QMenu*>(m.data()));
  return items;
}

// Counts open menus so that only the outermost one switches the loop state. A menu opening a
// second listed one goes 0, 1, 2 and back to 0; the loop is entered at the first step and left at
// the last.
bool TExPopupList::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Show) {
    if (FOpenMenus++ == 0) EnterMenuLoop();
  } else if (Event->type() == QEvent::Hide && FOpenMenus > 0) {
    if (--FOpenMenus == 0) {
      if (QWidget* active = QApplication::activeWindow()) {
        QEvent closed(MenuClosedEventType());
        // Sent synchronously and before ExitMenuLoop, so MenuLoopActive() is still true while the
        // active window handles it.
        QCoreApplication::sendEvent(active, &closed);
      }
      ExitMenuLoop();
    }
  }
  return QObject::eventFilter(Watched, Event);
}

void TExPopupList::EnterMenuLoop() {
  g_MenuLoopActive = true;
  // Marking again at each start of the loop picks up items and submenus added since the menus were
  // last opened.
  SetAllPopupMenusOwnerDraw();
}

void TExPopupList::ExitMenuLoop() {
  g_MenuLoopActive = false;
  // The flag is already false when the callback runs. One load into a local makes the null test
  // and the call use the same pointer.
  if (const TNotifyEvent event = g_MenuLoopExitedEvent.load()) event(this);
}

TExPopupList* PopupList() { return g_PopupList; }
void SetPopupList(TExPopupList* List) { g_PopupList = List; }

bool MenuLoopActive() { return g_MenuLoopActive; }
void SetMenuLoopExitedEvent(TNotifyEvent Event) { g_MenuLoopExitedEvent = Event; }
bool ComboListOpen() { return g_ComboListOpen; }

// Marks the menu and, through SetMenuItemOwnerDraw, every item and submenu below it; the painter
// hook runs once for each menu on the way.
void SetMenuOwnerDraw(QMenu* Menu) {
  if (!Menu) return;
  MarkOwnerDrawn(Menu);
  for (QAction* item : Menu->actions()) SetMenuItemOwnerDraw(item);
}

void SetMenuItemOwnerDraw(QAction* Item) {
  if (!Item) return;
  Item->setProperty(kOwnerDrawProperty, true);
  if (QMenu* sub = Item->menu()) {
    MarkOwnerDrawn(sub);
    for (QAction* child : sub->actions()) SetMenuItemOwnerDraw(child);
  }
}

bool IsMenuOwnerDrawn(const QMenu* Menu) {
  return Menu && Menu->property(kOwnerDrawProperty).toBool();
}

void SetAllPopupMenusOwnerDraw() {
  if (!g_PopupList) return;
  for (QMenu* menu : g_PopupList->Items())
    if (!menu->property(kOwnPainterProperty).toBool()) SetMenuOwnerDraw(menu);
}

// A null item and an item without a tag both read as 0, which the copying code treats as untagged.
int MenuItemTag(const QObject* Item) { return Item ? Item->property(kTagProperty).toInt() : 0; }

void SetMenuItemTag(QObject* Item, int Tag) {
  if (Item) Item->setProperty(kTagProperty, Tag);
}

// Fills Dest from Source, optionally clearing it first. With KeepTagged, Dest's own tag serves as
// a "done" mark: it is set at the end, and later KeepTagged calls return at once until somebody
// resets it to 0.
void CopyMenuItems(QMenu* Dest, QAction* Source, bool Clear, bool KeepTagged, bool AsSubmenus) {
  if (!Dest || !Source) return;
  if (KeepTagged && MenuItemTag(Dest) != 0) return;  // filled before
  if (Clear) {
    const QList<QAction*> items = Dest->actions();
    // The loop runs over a copy of the action list, so removing actions from Dest does not disturb
    // the index.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
      QAction* item = items[i];
      if (KeepTagged && MenuItemTag(item) != 0) continue;
      Dest->removeAction(item);
      // Actions that belong to someone else are only taken out of the menu.
      if (item->parent() == Dest) delete item;
    }
  }
  const QList<QAction*> children = SubItems(Source);
  if (children.isEmpty()) {
    CopyMenuItem(Dest, Source, KeepTagged, AsSubmenus);
  } else {
    for (QAction* child : children) CopyMenuItem(Dest, child, KeepTagged, AsSubmenus);
  }
  if (KeepTagged) SetMenuItemTag(Dest, 1);
}

bool ExecuteMenuShortCut(QAction* Item, const QKeySequence& ShortCut) {
  // Items without a shortcut have an empty key sequence, so an empty search key would match the
  // first of them.
  if (!Item || ShortCut.isEmpty()) return false;
  return ExecuteMenuShortCutIn(SubItems(Item), ShortCut);
}

bool ExecuteMenuShortCut(QMenu* Menu, const QKeySequence& ShortCut) {
  if (!Menu || ShortCut.isEmpty()) return false;
  return ExecuteMenuShortCutIn(Menu->actions(), ShortCut);
}

bool ExecuteActionShortCut(const QList<QAction*>* ActionList, const QKeyEvent* KeyMessage) {
  if (!ActionList || !KeyMessage) return false;
  if (KeyMessage->modifiers() & Qt::GroupSwitchModifier) return false;  // AltGr
  const int key = KeyMessage->key();
  if (key == 0 || key == Qt::Key_unknown) return false;
  // Keeps just the four modifiers that shortcuts are built from. The keypad flag is dropped, for
  // example, so Ctrl+5 on the number pad matches a Ctrl+5 shortcut.
  const Qt::KeyboardModifiers shift =
      KeyMessage->modifiers() &
      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const QKeySequence shortCut(QKeyCombination(shift, Qt::Key(key)));
  for (QAction* action : *ActionList) {
    if (!action || !action->shortcuts().contains(shortCut)) continue;
    // A disabled or placeholder action does not use up the key; a later action with the same
    // shortcut can still run.
    if (!action->isEnabled() || !IsRealHandler(action)) continue;
    action->trigger();
    return true;
  }
  return false;
}

// Walks the object tree below Component. Component itself is not hooked, and the search does not
// go inside a combo box.
void HookComboBoxes(QObject* Component) {
  if (!Component) return;
  for (QObject* child : Component->children()) {
    if (auto* box = qobject_cast<QComboBox*>(child)) HookComboBox(box);
    else HookComboBoxes(child);
  }
}

void CreateComboBoxHookHandler() {
  // The handler has no parent, so it lives until FreeComboBoxHookHandler deletes it.
  if (!g_ComboBoxHookHandler) g_ComboBoxHookHandler = new TComboBoxHookHandler();
}

void FreeComboBoxHookHandler() {
  // Qt drops a destroyed filter object from the widgets it watched. The open flag is reset by hand
  // because no Hide event will reach it any more.
  delete g_ComboBoxHookHandler;
  g_ComboBoxHookHandler = nullptr;
  g_ComboListOpen = false;
}

// ---- drawing ----

int SetListBoxHorizontalExtent(QListWidget* ListBox) {
  if (!ListBox) return 0;
  const QFontMetrics metrics(ListBox->font());
  int widest = 0;
  for (int i = 0; i < ListBox->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(ListBox->item(i)->text()));
  const int extent = widest + 10;
  ListBox->setProperty(kHorizontalExtentProperty, extent);
  // With a widest text of 290 the extent is 300; a viewport of 200 gives the range 0 to 100, and
  // one of 400 gives 0, so there is nothing to scroll. An empty list has an extent of 10.
  ListBox->horizontalScrollBar()->setRange(0, std::max(0, extent - ListBox->viewport()->width()));
  return extent;
}

// QRect(10, 20, 100, 50) is therefore drawn 99 wide and 49 high.
TGPStatus GPDrawImageRect(QPainter* Graphics, const QImage& Image, const QRect& Rect) {
  // QRect's right and bottom are inclusive; the width is right − left as the rectangle reads.
  return GPDrawImageDestRect(Graphics, Image, Rect.left(), Rect.top(), Rect.right() - Rect.left(),
                             Rect.bottom() - Rect.top());
}

TGPStatus GPDrawImageDestRect(QPainter* Graphics, const QImage& Image, int X, int Y, int Width,
                              int Height) {
  if (!Graphics || !Graphics->isActive() || Image.isNull()) return TGPStatus::InvalidParameter;
  // The source is one pixel short in each direction, like the size GPDrawImageRect computes: a 16
  // by 16 image in a 16 by 16 QRect maps 15 by 15 to 15 by 15, without scaling.
  Graphics->drawImage(QRectF(X, Y, Width, Height), Image,
                      QRectF(0, 0, Image.width() - 1, Image.height() - 1));
  return TGPStatus::Ok;
}

// Turns 0x00102030 into 0x00EFDFCF. No byte can borrow from its neighbour because each is
// subtracted from 0xFF. The top byte is kept, so a system colour is not resolved here.
uint32_t InvertColorRGB(uint32_t Color) {
  return (Color & 0xFF000000u) | (0x00FFFFFFu - (Color & 0x00FFFFFFu));
}

uint32_t ColorToRGB(uint32_t Color) {
  // Ordinary colours come back unchanged, including their top byte.
  if ((Color >> 24) != 0xFFu) return Color;
  // There is no palette to ask without a GUI application, so a system colour becomes 0 (black).
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  const QPalette pal = QGuiApplication::palette();
  // The system colour indices and the palette roles that stand in for them.
  switch (Color & 0xFFu) {
    case 0: case 15: return RGBOfQColor(pal.color(QPalette::Button));
    case 1: case 4: case 10: case 11: case 30: return RGBOfQColor(pal.color(QPalette::Window));
    case 2: case 13: case 27: case 29: return RGBOfQColor(pal.color(QPalette::Highlight));
    case 3: case 12: case 28: return RGBOfQColor(pal.color(QPalette::Mid));
    case 5: return RGBOfQColor(pal.color(QPalette::Base));
    case 6: case 21: return RGBOfQColor(pal.color(QPalette::Shadow));
    case 7: return RGBOfQColor(pal.color(QPalette::WindowText));
    case 8: return RGBOfQColor(pal.color(QPalette::Text));
    case 9: case 14: return RGBOfQColor(pal.color(QPalette::HighlightedText));
    case 16: return RGBOfQColor(pal.color(QPalette::Dark));
    case 17: return RGBOfQColor(pal.color(QPalette::Disabled, QPalette::Text));
    case 18: return RGBOfQColor(pal.color(QPalette::ButtonText));
    case 19: return RGBOfQColor(pal.color(QPalette::Disabled, QPalette::WindowText));
    case 20: return RGBOfQColor(pal.color(QPalette::Light));
    case 22: return RGBOfQColor(pal.color(QPalette::Midlight));
    case 23: return RGBOfQColor(pal.color(QPalette::ToolTipText));
    case 24: return RGBOfQColor(pal.color(QPalette::ToolTipBase));
    case 26: return RGBOfQColor(pal.color(QPalette::Link));
    default: return 0;
  }
}

void ColorFade_Init(uint32_t StartColor, uint32_t EndColor, TColorFadeRecord& Fade) {
  // System colours are resolved once, here; a palette change during a fade has no effect until the
  // next Init.
  const uint32_t s = ColorToRGB(StartColor);
  const uint32_t e = ColorToRGB(EndColor);
  Fade.StartColor = s;
  Fade.EndColor = e;
  Fade.StartTop = uint8_t(s >> 24), Fade.StartBlue = uint8_t(s >> 16);
  Fade.StartGreen = uint8_t(s >> 8), Fade.StartRed = uint8_t(s);
  Fade.EndTop = uint8_t(e >> 24), Fade.EndBlue = uint8_t(e >> 16);
  Fade.EndGreen = uint8_t(e >> 8), Fade.EndRed = uint8_t(e);
  // The current colour begins at the start colour, in keeping with a factor of 0.
  Fade.CurrentTop = Fade.StartTop, Fade.CurrentBlue = Fade.StartBlue;
  Fade.CurrentGreen = Fade.StartGreen, Fade.CurrentRed = Fade.StartRed;
  Fade.CurrentColor = s;
  Fade.Factor = 0.0f;
}

// Each call works from the start and end bytes, not from the current ones, so rounding does not
// add up and factors may come in any order. Red from 0 to 200 at 0.5 gives 100, whatever was set
// before.
void ColorFade_SetFactor(TColorFadeRecord& Fade, float Factor) {
  Fade.Factor = Factor;
  Fade.CurrentTop = FadeByte(Fade.StartTop, Fade.EndTop, Factor);
  Fade.CurrentBlue = FadeByte(Fade.StartBlue, Fade.EndBlue, Factor);
  Fade.CurrentGreen = FadeByte(Fade.StartGreen, Fade.EndGreen, Factor);
  Fade.CurrentRed = FadeByte(Fade.StartRed, Fade.EndRed, Factor);
  Fade.CurrentColor =
      AssembleColor(Fade.CurrentTop, Fade.CurrentBlue, Fade.CurrentGreen, Fade.CurrentRed);
}
