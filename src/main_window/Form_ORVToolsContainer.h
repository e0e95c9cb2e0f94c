#pragma once
// The window "Tools": the program's dockable tool windows as tabbed pages, sorted by caption,
// with a visible page kept active; a window larger than its page scrolls inside it. Later tool
// windows join by RegisterToolWindow.

#include "ui/DockDrag.h"
#include "ui/Form_ORV.h"

#include <QHash>
#include <QPointer>

class QKeyEvent;
class QTabWidget;

class TFormORVToolsContainer : public TFormORV, public IDockSite {
  Q_OBJECT
 public:
  static constexpr int kTag = 3;
  explicit TFormORVToolsContainer(QWidget* AOwner = nullptr);
  ~TFormORVToolsContainer() override;

  // Dragged windows: dropped on the pages they dock (and their page becomes the active one),
  // dragged off they float; a tab dragged out of the tab row starts the undocking drag.
  QWidget* DockSiteWidget() const override;
  bool HoldsDockedWindow(const QWidget* Window) const override { return HoldsWindow(Window); }
  void DockDrop(QWidget* Window) override;
  void DockUndock(QWidget* Window, const QRect& Bounds) override;

  // Docks Window as a page (its caption is the tab's text); the pages are sorted at the next
  // idle step.
  void RegisterToolWindow(QWidget* Window) { DockWindow(Window); }
  void DockWindow(QWidget* Window);
  // Floats a docked window at Bounds (screen coordinates) under the owner it had before.
  void UndockWindow(QWidget* Window, const QRect& Bounds);
  bool HoldsWindow(const QWidget* Window) const;

  void SortPages();
  bool TabsVisible() const;
  void SetTabsVisible(bool Value);
  void IdleAction(QObject* Sender, int64_t IdleTime) override;

  // The active page's tool window runs the item of its menu bar, else of its context menu,
  // whose shortcut is this key with Shift, Ctrl and Alt; true when an item ran.
  bool FormShortCut(const QKeyEvent* Key);
  // The window on the active page (nullptr when the page holds no program window).
  QWidget* ActivePageWindow() const;

  QTabWidget* PageControl_ToolsWindow = nullptr;
  bool Needs_SortPages = true;

 protected:
  // Keys reach FormShortCut before the focused control of a docked window sees them.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // A turn the pages did not take goes to the active page's window.
  void wheelEvent(QWheelEvent* Event) override;

 private:
  QWidget* PageWindow(int Index) const;
  void ActivePageChanged();

  // A press on a tab, dragged beyond the tab row: the undocking drag of that page's window.
  bool TabBarMouse(QEvent* Event);
  int FTabPressIndex = -1;

  QHash<QWidget*, QPointer<QWidget>> FOwners;  // a docked window's owner before docking
  QHash<QWidget*, bool> FAutoFill;             // its background fill before its page's scroll area set it
  bool FWheelForwarding = false;
};
