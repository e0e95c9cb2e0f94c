/*
 * Runs a dock drag as an event filter on the whole application. A starter object on each enabled
 * form waits for a left press that moves far enough and then calls BeginDockDrag, which creates
 * the single loop object kept in g_Loop. From then on the loop follows the mouse events sent to
 * widgets, moves the drag image, and at the release hands the form to the site under the pointer,
 * lets its holder undock it, or simply moves it. Hit tests and the holder search walk the same
 * list of registered sites.
 */
#include "ui/DockDrag.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Window.h"
#include "ui/Form_ORV.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<IDockSite*>& Sites() {
  // Built on first use, so a site can register during static initialisation. The pointers are not
  // owned: a site has to unregister before it is destroyed.
  static std::vector<IDockSite*> sites;
  return sites;
}

QRect ScreenRect(const QWidget* W) { return QRect(W->mapToGlobal(QPoint(0, 0)), W->size()); }

// Follows the mouse for the drag in progress and ends it at the release (or Escape).
class TDockDragLoop final : public QObject {
 public:
  explicit TDockDragLoop(TDragDockObjectEx_AlphaBlend* Drag) : FDrag(Drag) { qApp->installEventFilter(this); }
  ~TDockDragLoop() override { qApp->removeEventFilter(this); }
  TDragDockObjectEx_AlphaBlend* Drag() const { return FDrag.get(); }

  void MoveTo(const QPoint& Global);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // A site inside the dragged window itself takes no drop.
  IDockSite* TargetAt(const QPoint& Global) const {
    IDockSite* site = DockSiteAt(Global);
    QWidget* form = FDrag->OriginalForm();
    if (site && form && (form == site->DockSiteWidget() || form->isAncestorOf(site->DockSiteWidget())))
      return nullptr;
    return site;
  }
  void Drop(const QPoint& Global);
  void End();

  // Owned from construction on, so the drag object lives exactly as long as the loop, including
  // the wait for the deferred delete.
  std::unique_ptr<TDragDockObjectEx_AlphaBlend> FDrag;
  bool FEnded = false;
};

TDockDragLoop* g_Loop = nullptr;

void TDockDragLoop::MoveTo(const QPoint& Global) {
  QWidget* form = FDrag->OriginalForm();
  if (!form) return;
  IDockSite* target = TargetAt(Global);
  FDrag->DragPos = Global;
  FDrag->DragTarget = target ? target->DockSiteWidget() : nullptr;
  // Over a site the image takes that site's screen rectangle; elsewhere only the form's size is
  // given, at the origin. All three fields are set before the draw call, and Drop reads DockRect
  // again later.
  FDrag->DockRect = target ? ScreenRect(target->DockSiteWidget()) : QRect(QPoint(0, 0), form->size());
  FDrag->DrawDragDockImage();
}

bool TDockDragLoop::eventFilter(QObject* Watched, QEvent* Event) {
  // An application filter also sees events for objects that are not widgets, such as native
  // windows; these are passed on. FEnded covers the time between End and the deferred delete, when
  // the filter is still installed.
  if (FEnded || !Watched->isWidgetType()) return false;
  switch (Event->type()) {
    case QEvent::MouseMove:
      // A release that never came (a window went away under the pointer) ends the drag here;
      // it must not keep every later move from the program.
      if (!(static_cast<QMouseEvent*>(Event)->buttons() & Qt::LeftButton) || !FDrag->OriginalForm()) {
        End();
        return false;
      }
      MoveTo(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
      return true;  // the source starts no drag of its own meanwhile
    // A further press of any button cancels the drag without a drop, and the press still reaches
    // its widget.
    case QEvent::MouseButtonPress:
      End();
      return false;
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(Event);
      if (e->button() != Qt::LeftButton) return false;
      Drop(e->globalPosition().toPoint());
      End();
      // The release is passed on, so the widget that took the press can finish its own button
      // state.
      return false;
    }
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(Event)->key() != Qt::Key_Escape) return false;
      End();
      return true;
    default:
      return false;
  }
}

void TDockDragLoop::Drop(const QPoint& Global) {
  // Brings target and rectangle up to the release point, which may differ from the last move seen.
  MoveTo(Global);
  QWidget* form = FDrag->OriginalForm();
  if (!form) return;
  IDockSite* target = TargetAt(Global);
  IDockSite* holder = DockSiteHolding(form);
  // Without a target the drop lands where the drag window was.
  FDrag->BeforeDestruction();
  const QRect bounds = FDrag->DockRect;
  if (target) {
    // Dropped back on the site that already holds it, the form stays docked as it was.
    if (target != holder) target->DockDrop(form);
  } else if (holder) {
    holder->DockUndock(form, bounds);
  } else {
    form->move(bounds.topLeft());
  }
}

void TDockDragLoop::End() {
  FEnded = true;
  // Cleared at once so that a new drag can begin, while the object itself goes later: End runs
  // inside its own eventFilter, where a direct delete would pull the object away under the call.
  if (g_Loop == this) g_Loop = nullptr;
  deleteLater();
}

// Watches the form's own mouse events: those its children left to it.
class TDockDragStarter final : public QObject {
 public:
  explicit TDockDragStarter(QWidget* Form) : QObject(Form), FForm(Form) { Form->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != FForm) return false;
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        FPressed = e->button() == Qt::LeftButton;
        FPress = e->globalPosition().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (!FPressed || !(e->buttons() & Qt::LeftButton)) return false;
        // The distance is the sum of both axes. With a drag distance of 10, a move of 6 right and
        // 4 down starts the drag, 5 and 4 does not.
        if ((e->globalPosition().toPoint() - FPress).manhattanLength() < QApplication::startDragDistance())
          return false;
        // Reset before the attempt, so a refused drag is not tried again on each move but needs a
        // new press.
        FPressed = false;
        return BeginDockDrag(FForm);
      }
      case QEvent::MouseButtonRelease:
        FPressed = false;
        return false;
      default:
        return false;
    }
  }

 private:
  QWidget* FForm;
  bool FPressed = false;
  QPoint FPress;
};

}  // namespace

void RegisterDockSite(IDockSite* Site) {
  if (Site && std::find(Sites().begin(), Sites().end(), Site) == Sites().end()) Sites().push_back(Site);
}

// Does nothing for a site that is not in the list.
void UnregisterDockSite(IDockSite* Site) { std::erase(Sites(), Site); }

IDockSite* DockSiteHolding(const QWidget* Window) {
  for (IDockSite* s : Sites())
    if (s->HoldsDockedWindow(Window)) return s;
  return nullptr;
}

IDockSite* DockSiteAt(const QPoint& Global) {
  // The newest site first: the one made last lies in front of the others.
  for (auto it = Sites().rbegin(); it != Sites().rend(); ++it) {
    QWidget* w = (*it)->DockSiteWidget();
    if (w && w->isVisible() && ScreenRect(w).contains(Global)) return *it;
  }
  return nullptr;
}

TDragDockObjectEx_AlphaBlend* CurrentDockDrag() { return g_Loop ? g_Loop->Drag() : nullptr; }

bool BeginDockDrag(QWidget* Form) {
  if (!Form || g_Loop) return false;
  // The time lock applies to docked forms only; a floating one can be dragged again at once.
  if (DockSiteHolding(Form) && GetGlobalMSecClock() < TFormORVToolsWindow::EarliestUndockDragClock())
    return false;
  TDragDockObjectEx_AlphaBlend* drag = nullptr;
  if (!TDragDockObjectEx_AlphaBlend::StartFormDock(Form, drag)) return false;
  TFormORVToolsWindow::SetEarliestUndockDragFromNow();
  g_Loop = new TDockDragLoop(drag);
  // Shows the image at the pointer right away instead of at the next mouse move.
  g_Loop->MoveTo(QCursor::pos());
  return true;
}

void EnableDockDrag(QWidget* Form) {
  // The starter is a child of Form and goes with it.
  if (Form) new TDockDragStarter(Form);
}
