#pragma once
// The window "Tools": the program's dockable tool windows as tabbed pages, sorted by caption,
// with a visible page kept active. Later tool windows join by RegisterToolWindow.

#include "ui/Form_ORV.h"

#include <QHash>
#include <QPointer>

class QTabWidget;

class TFormORVToolsContainer : public TFormORV {
  Q_OBJECT
 public:
  static constexpr int kTag = 3;
  explicit TFormORVToolsContainer(QWidget* AOwner = nullptr);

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

  QTabWidget* PageControl_ToolsWindow = nullptr;
  bool Needs_SortPages = true;

 private:
  QWidget* PageWindow(int Index) const;
  void ActivePageChanged();

  QHash<QWidget*, QPointer<QWidget>> FOwners;  // a docked window's owner before docking
};
