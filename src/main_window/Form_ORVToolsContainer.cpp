/*
 * Keeps other windows as pages of one tab widget and gives them back as floating windows.
 * DockWindow builds the nesting of page, layout, scroll area and window, and PageWindow reads it
 * back for undocking, sorting, tab visibility and the routing of keys and wheel turns, so both
 * must agree on it. FOwners and FAutoFill hold what docking changes until UndockWindow restores
 * it. A filter on the whole application feeds TabBarMouse, which starts a drag; its result comes
 * back through DockDrop or DockUndock. IdleAction afterwards settles the order, the shown tabs and
 * the active page.
 */
#include "main_window/Form_ORVToolsContainer.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Window.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "playback/MehrspurEditor_Interfaces.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

bool TransportReady() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm != nullptr && gmm->HasFinished_Initialization();
}

// isHidden asks for the window's own state: a window on a page behind the active one is not
// visible, yet still counts as shown. Null and windows that are no TFormORV count as not shown.
bool ShownTool(const QWidget* W) {
  const auto* orv = qobject_cast<const TFormORV*>(W);
  return orv != nullptr && !orv->isHidden() && !orv->FIsHiddenByWindowManager;
}

}  // namespace

TFormORVToolsContainer::TFormORVToolsContainer(QWidget* AOwner) : TFormORV(AOwner) {
  MultitrackEditorLog(QStringLiteral("Creating Tools window"));
  setObjectName(QStringLiteral("FormORVToolsContainer"));
  setWindowTitle(QStringLiteral("Tools"));
  setProperty("Tag", kTag);
  FUsesWindowManager = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl_ToolsWindow = new QTabWidget(this);
  PageControl_ToolsWindow->setObjectName(QStringLiteral("PageControl_ToolsWindow"));
  // Many tabs scroll in their row rather than widening the window.
  PageControl_ToolsWindow->setUsesScrollButtons(true);
  layout->addWidget(PageControl_ToolsWindow);
  connect(PageControl_ToolsWindow, &QTabWidget::currentChanged, this, [this] { ActivePageChanged(); });
  resize(480, 360);
  // The filter sees the events of the whole application and dereferences PageControl_ToolsWindow,
  // so it goes in only after the tab widget exists.
  qApp->installEventFilter(this);
  RegisterDockSite(this);
  MultitrackEditorLog(QStringLiteral("Creating Tools window OK"));
}

// The site is unregistered while the tab widget still exists; Qt deletes the child widgets only
// after this body.
TFormORVToolsContainer::~TFormORVToolsContainer() { UnregisterDockSite(this); }

QWidget* TFormORVToolsContainer::DockSiteWidget() const { return PageControl_ToolsWindow; }

void TFormORVToolsContainer::DockDrop(QWidget* Window) {
  if (!Window || HoldsWindow(Window) || ProgramNotRunning.load() || ProgramClosing.load()) return;
  if (Window->isMinimized() || Window->isMaximized()) Window->showNormal();
  // Cleared before docking: DockWindow reads the flag to decide whether the window is shown, and
  // ShownTool would hide its tab at the next idle step.
  if (auto* orv = qobject_cast<TFormORV*>(Window)) orv->FIsHiddenByWindowManager = false;
  DockWindow(Window);
  // The dropped window's page comes to the front, its tab shown afresh.
  for (int i = 0; i < PageControl_ToolsWindow->count(); ++i)
    if (PageWindow(i) == Window) {
      // Hiding a current tab makes the tab widget move on to another page, so the page is made
      // current only after both calls. The index is looked up after DockWindow because sorting may
      // have moved the page.
      PageControl_ToolsWindow->setTabVisible(i, false);
      PageControl_ToolsWindow->setTabVisible(i, true);
      PageControl_ToolsWindow->setCurrentIndex(i);
    }
  Window->show();
  int32_t idle = 0;
  // Only a state of 0 becomes 1; another value is left as it is.
  WindowManagerState.compare_exchange_strong(idle, 1);
}

void TFormORVToolsContainer::DockUndock(QWidget* Window, const QRect& Bounds) {
  if (!Window || !HoldsWindow(Window)) return;
  UndockWindow(Window, Bounds);
  if (auto* orv = qobject_cast<TFormORV*>(Window)) orv->FIsHiddenByWindowManager = false;
  // UndockWindow leaves the window hidden, so it has to be shown again here.
  Window->show();
  Window->activateWindow();
  int32_t idle = 0;
  WindowManagerState.compare_exchange_strong(idle, 1);
}

// Returns true, which swallows the event, only when a drag has begun; clicks otherwise reach the
// tab bar as usual.
bool TFormORVToolsContainer::TabBarMouse(QEvent* Event) {
  auto* e = static_cast<QMouseEvent*>(Event);
  QTabBar* bar = PageControl_ToolsWindow->tabBar();
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      // A press beside the tabs gives -1 from tabAt, and another button gives -1 too, so neither
      // can start a drag.
      FTabPressIndex = e->button() == Qt::LeftButton ? bar->tabAt(e->position().toPoint()) : -1;
      return false;
    case QEvent::MouseMove: {
      if (FTabPressIndex < 0 || !(e->buttons() & Qt::LeftButton)) return false;
      const QPoint at = e->position().toPoint();
      // Along the row the tabs stay; out of it by the drag distance the window comes along.
      const int d = QApplication::startDragDistance();
      // With a drag distance of 10 and a bar 25 pixels high, a pointer at y = 30 still counts as
      // in the row, while y = 36 starts the drag.
      if (bar->rect().adjusted(-d, -d, d, d).contains(at)) return false;
      QWidget* window = PageWindow(FTabPressIndex);
      // Forgotten before the drag begins, so further moves of the same press do not start a second
      // one.
      FTabPressIndex = -1;
      return window && BeginDockDrag(window);
    }
    case QEvent::MouseButtonRelease:
      FTabPressIndex = -1;
      return false;
    default:
      return false;
  }
}

// Walks down the nesting made by DockWindow. An index out of range, a page without layout or a
// first item that is no scroll area gives nullptr.
QWidget* TFormORVToolsContainer::PageWindow(int Index) const {
  QWidget* page = PageControl_ToolsWindow->widget(Index);
  if (!page || !page->layout() || page->layout()->count() == 0) return nullptr;
  auto* scroll = qobject_cast<QScrollArea*>(page->layout()->itemAt(0)->widget());
  return scroll ? scroll->widget() : nullptr;
}

// Null would match a page that holds no window, so DockDrop, DockUndock and DockWindow check for
// it beforehand.
bool TFormORVToolsContainer::HoldsWindow(const QWidget* Window) const {
  for (int i = 0; i < PageControl_ToolsWindow->count(); ++i)
    if (PageWindow(i) == Window) return true;
  return false;
}

void TFormORVToolsContainer::DockWindow(QWidget* Window) {
  if (!Window || HoldsWindow(Window)) return;
  // Taken before setParent below replaces the parent. The QPointer turns null if the owner is
  // destroyed meanwhile, and the window then floats without one.
  FOwners.insert(Window, Window->parentWidget());
  auto* page = new QWidget(PageControl_ToolsWindow);
  page->setObjectName(QStringLiteral("TabSheet_") + Window->objectName());
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  // A window larger than the page scrolls inside it: its minimum size must not become the
  // container's, or the largest page pushes Tools past the screen's edges.
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("ScrollBox_") + Window->objectName());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  layout->addWidget(scroll);
  // QScrollArea::setWidget switches the background fill on, so the earlier value is saved first.
  FAutoFill.insert(Window, Window->autoFillBackground());
  Window->setParent(scroll->viewport(), Qt::Widget);
  scroll->setWidget(Window);
  const bool hidden = qobject_cast<TFormORV*>(Window) && static_cast<TFormORV*>(Window)->FIsHiddenByWindowManager;
  // setParent hides a widget, so its visibility is set explicitly.
  Window->setVisible(!hidden);
  // The active page stays active; the new one only finds its place.
  QWidget* active = PageControl_ToolsWindow->currentWidget();
  PageControl_ToolsWindow->addTab(page, Window->windowTitle());
  if (active) PageControl_ToolsWindow->setCurrentWidget(active);
  // The flag stays set although SortPages may run right away: IdleAction sorts once more when the
  // transport is ready.
  Needs_SortPages = true;
  if (!ProgramNotRunning.load()) SortPages();
}

void TFormORVToolsContainer::UndockWindow(QWidget* Window, const QRect& Bounds) {
  if (!Window) return;
  for (int i = 0; i < PageControl_ToolsWindow->count(); ++i) {
    if (PageWindow(i) != Window) continue;
    QWidget* page = PageControl_ToolsWindow->widget(i);
    Window->hide();
    // takeWidget releases the window from the scroll area; otherwise deleting the page below would
    // delete the window with it.
    if (auto* scroll = qobject_cast<QScrollArea*>(page->layout()->itemAt(0)->widget())) scroll->takeWidget();
    Window->setParent(FOwners.value(Window).data(), Qt::Window);
    Window->setAutoFillBackground(FAutoFill.value(Window, false));
    FOwners.remove(Window);
    FAutoFill.remove(Window);
    // Set only after the window is top-level again, since a child's geometry would be read
    // relative to its parent.
    Window->setGeometry(Bounds);
    // removeTab takes the page out without deleting it, hence the delete. The loop must end here
    // because the indices behind it have shifted.
    PageControl_ToolsWindow->removeTab(i);
    delete page;
    return;
  }
}

void TFormORVToolsContainer::SortPages() {
  const bool visible = PageControl_ToolsWindow->isVisible();
  QWidget* active = PageControl_ToolsWindow->currentWidget();
  QTabBar* bar = PageControl_ToolsWindow->tabBar();
  // Blocks only the tab widget's own signals, so moving tabs does not run ActivePageChanged. The
  // tab bar's signals still pass, and the pages follow their tabs through them.
  const QSignalBlocker block(PageControl_ToolsWindow);
  for (int i = 0; i < PageControl_ToolsWindow->count(); ++i)
    PageControl_ToolsWindow->setTabText(i, PageWindow(i) ? PageWindow(i)->windowTitle() : QString());
  // Selection sort by moving tabs: few pages, and moveTab keeps each page with its tab.
  for (int i = 0; i < PageControl_ToolsWindow->count(); ++i) {
    // Mixer, Bins, Log: the first round moves Bins from 1 to 0, the second moves Log from 2 to 1,
    // giving Bins, Log, Mixer. The comparison is strict and case-sensitive, so equal captions keep
    // their order.
    int best = i;
    for (int j = i + 1; j < PageControl_ToolsWindow->count(); ++j)
      if (PageControl_ToolsWindow->tabText(j) < PageControl_ToolsWindow->tabText(best)) best = j;
    if (best != i) bar->moveTab(best, i);
  }
  if (active) PageControl_ToolsWindow->setCurrentWidget(active);
  // Inside a hidden container the tab widget reports itself not visible whatever its own state, so
  // it is then set to show. In a visible container the state from before the sort returns.
  PageControl_ToolsWindow->setVisible(visible || !isVisible());
}

// Asks for the tab widget's own state, so the answer does not depend on the container being on
// screen.
bool TFormORVToolsContainer::TabsVisible() const { return !PageControl_ToolsWindow->isHidden(); }
void TFormORVToolsContainer::SetTabsVisible(bool Value) { PageControl_ToolsWindow->setVisible(Value); }

void TFormORVToolsContainer::ActivePageChanged() {
  if (!IsSystemBusy()) {
    int32_t idle = 0;
    WindowManagerState.compare_exchange_strong(idle, 1);
  }
  TFormORVToolsWindow::SetEarliestUndockDragFromNow();
}

void TFormORVToolsContainer::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORV::IdleAction(Sender, IdleTime);
  // While the container is hidden a requested sort stays pending in Needs_SortPages.
  if (!isVisible()) return;
  try {
    const bool ready = TransportReady();
    if (Needs_SortPages && ready) {
      Needs_SortPages = false;
      SortPages();
    }
    // A page's tab shows while its tool window does. Set only on a change: every call lays the
    // tab widget out and repaints all of it.
    for (int i = 0; i < PageControl_ToolsWindow->count(); ++i)
      if (const bool shown = ShownTool(PageWindow(i)); PageControl_ToolsWindow->isTabVisible(i) != shown)
        PageControl_ToolsWindow->setTabVisible(i, shown);
    // Runs after the tab update above, which may have hidden the current page; the first page with
    // a shown window takes over. If there is none, the selection stays.
    const int current = PageControl_ToolsWindow->currentIndex();
    if (ready && PageControl_ToolsWindow->count() > 0 &&
        (current < 0 || !PageControl_ToolsWindow->isTabVisible(current))) {
      for (int i = 0; i < PageControl_ToolsWindow->count(); ++i)
        if (ShownTool(PageWindow(i))) {
          PageControl_ToolsWindow->setCurrentIndex(i);
          PageControl_ToolsWindow->setTabVisible(i, true);
          break;
        }
    }
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("TFormORVToolsContainer.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

QWidget* TFormORVToolsContainer::ActivePageWindow() const {
  const int index = PageControl_ToolsWindow->currentIndex();
  return index < 0 ? nullptr : PageWindow(index);
}

bool TFormORVToolsContainer::FormShortCut(const QKeyEvent* Key) {
  QWidget* page = PageControl_ToolsWindow->currentWidget();
  auto* tool = qobject_cast<TFormORV*>(ActivePageWindow());
  if (!tool || !page || !page->layout() || page->layout()->count() != 1) return false;
  switch (Key->key()) {
    // A modifier pressed alone is no shortcut yet; the key that follows carries it in its
    // modifiers.
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_unknown:
      return false;
    default:
      break;
  }
  // Other modifiers, such as the keypad's, are dropped, so a keypad digit matches a shortcut on
  // the same digit.
  const Qt::KeyboardModifiers mods =
      Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const QKeySequence shortcut(QKeyCombination(mods, Qt::Key(Key->key())));
  if (QMenuBar* bar = tool->ToolMainMenu())
    for (QAction* item : bar->actions())
      if (ExecuteMenuShortCut(item, shortcut)) return true;
  return ExecuteMenuShortCut(tool->ToolPopupMenu(), shortcut);
}

bool TFormORVToolsContainer::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PageControl_ToolsWindow->tabBar() &&
      (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseMove ||
       Event->type() == QEvent::MouseButtonRelease) &&
      TabBarMouse(Event))
    return true;
  // Key presses also reach window objects that are no widgets, so the type is tested before the
  // cast.
  if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(Watched);
    // Once per key: at the widget that has the focus (or the container itself).
    if (w->window() == this && (w == QApplication::focusWidget() || w == this) &&
        FormShortCut(static_cast<QKeyEvent*>(Event)))
      return true;
  }
  return TFormORV::eventFilter(Watched, Event);
}

void TFormORVToolsContainer::wheelEvent(QWheelEvent* Event) {
  QWidget* tool = ActivePageWindow();
  // A list keeps its own wheel; the window must not get its own turn back through us.
  if (FWheelForwarding || !qobject_cast<TFormORV*>(tool) ||
      qobject_cast<QAbstractItemView*>(QApplication::focusWidget())) {
    Event->ignore();
    return;
  }
  // A turn the tool ignores travels up its parents back to this method. The flag ends that second
  // call at once instead of sending the turn round again.
  FWheelForwarding = true;
  // The copy carries the position in the tool's own coordinates; the outcome is handed back to the
  // original event below.
  QWheelEvent copy(tool->mapFromGlobal(Event->globalPosition()), Event->globalPosition(), Event->pixelDelta(),
                   Event->angleDelta(), Event->buttons(), Event->modifiers(), Event->phase(), Event->inverted());
  QCoreApplication::sendEvent(tool, &copy);
  FWheelForwarding = false;
  Event->setAccepted(copy.isAccepted());
}
