// The notification-area icon with its menu, and bringing the program to the front.

#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "playback/MainWindowLog.h"
#include "render/core/QMT_FormLumaVISOOutput.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

// The playback, screen-only and exit entries are existing QAction objects added to this menu, so
// text, tick and enabled state are shared with the other places that show them. A null action is
// skipped, and since TrayIcon_Setup builds the menu once, an action created later does not appear
// in it.
void TFormMehrspurEditor::CreateTrayMenu() {
  PopupMenu_TaskbarIcon = new QMenu(this);
  PopupMenu_TaskbarIcon->setObjectName(QStringLiteral("PopupMenu_TaskbarIcon"));
  QMenu* m = PopupMenu_TaskbarIcon;
  for (QAction* a : {Action_Playback_Start, Action_Playback_Pause, Action_Playback_Stop})
    if (a) m->addAction(a);
  m->addSeparator();
  if (Action_ScreenOnly) m->addAction(Action_ScreenOnly);
  m->addSeparator();
  // Force without AllowHide takes the activating branch of Activate_AForm even when the window
  // already counts as in front.
  MI_TaskbarIcon_Showmainwindow = m->addAction(QStringLiteral("Show main window"), this, [this] {
    Activate_AForm(this, false, true);
    activateWindow();
  });
  MI_TaskbarIcon_Showmainwindow->setCheckable(true);
  // AllowHide together with Force takes the other branch: the window is minimised whether or not
  // it is in front.
  MI_TaskbarIcon_Hidemainwindow = m->addAction(QStringLiteral("Hide main window"), this, [this] { Activate_AForm(this, true, false); });
  MI_TaskbarIcon_Hidemainwindow->setCheckable(true);
  m->addSeparator();
  QAction* restore = m->addAction(QStringLiteral("Restore / Activate"), this, [this] { ActivateMainFormIfAllWindowsHidden(); });
  restore->setToolTip(QStringLiteral("Brings application to top (same as left-click on icon)"));
  m->addAction(QStringLiteral("Minimize / Hide"), this, [this] { MI_TaskbarIcon_Application_MinimizeClick(); });
  m->addSeparator();
  if (Action_Project_Exit) m->addAction(Action_Project_Exit);
  m->addSeparator();
  m->addAction(QStringLiteral("Close this menu"));
  // The signal comes before the menu is drawn, so the two ticks are right when it appears. A click
  // toggles a checkable entry by itself, and this puts that right at the next opening.
  connect(m, &QMenu::aboutToShow, this, [this] { PopupMenu_TaskbarIconPopup(); });
}

void TFormMehrspurEditor::PopupMenu_TaskbarIconPopup() {
  Action_ScreenOnlyUpdate();
  // Qt still reports a minimised window as visible, so both tests are needed.
  const bool hidden = !isVisible() || isMinimized();
  MI_TaskbarIcon_Hidemainwindow->setChecked(hidden);
  MI_TaskbarIcon_Showmainwindow->setChecked(!hidden);
}

// Can be called repeatedly: once the icon exists, a further call just changes its hint. Without a
// tray TrayIcon1 stays null, TrayIcon_SetVisible does nothing, and the next call tries again. The
// icon is not shown here.
void TFormMehrspurEditor::TrayIcon_Setup(const QString& Hint) {
  if (!PopupMenu_TaskbarIcon) CreateTrayMenu();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    if (!FTrayUnavailableLogged) MultitrackEditorLog(QStringLiteral("Taskbar icon: no system tray on this desktop"));
    FTrayUnavailableLogged = true;
    return;
  }
  if (!TrayIcon1) {
    TrayIcon1 = new QSystemTrayIcon(windowIcon().isNull() ? QApplication::windowIcon() : windowIcon(), this);
    // The icon does not take ownership of the menu, which stays a child of the main window.
    TrayIcon1->setContextMenu(PopupMenu_TaskbarIcon);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
      if (Reason == QSystemTrayIcon::Trigger) ActivateMainFormIfAllWindowsHidden();
    });
  }
  TrayIcon1->setToolTip(Hint);
}

void TFormMehrspurEditor::TrayIcon_SetVisible(bool Visible) {
  if (TrayIcon1) TrayIcon1->setVisible(Visible);
}

void TFormMehrspurEditor::ActivateMainFormIfAllWindowsHidden() {
  // Showing and activating can run event handlers that lead back here; the flag makes such a
  // nested call return at once.
  if (!FEngineInitialized || FActivateMainFormRekursion) return;
  FActivateMainFormRekursion = true;
  QWidget* active = QApplication::activeWindow();
  TFormLumaVISOOutput* output = OutputWindow();
  // The Screen stays the target when it is the active window and the window manager hid the rest.
  QWidget* target = this;
  if (active && active == output && FIsHiddenByWindowManager) target = output;
  if (!target->isVisible()) target->show();
  if (target->isMinimized()) target->showNormal();
  Activate_AForm(target, false, true);
  target->raise();
  target->activateWindow();
  FActivateMainFormRekursion = false;
}

void TFormMehrspurEditor::MI_TaskbarIcon_Application_MinimizeClick() {
  // The program counts as minimised when none of its windows is shown normally (menus and the
  // hint window aside).
  const auto ownWindow = [](const QWidget* w) {
    return w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
  };
  bool anyNormal = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (ownWindow(w) && !w->isMinimized()) anyNormal = true;
  if (anyNormal) {
    MultitrackEditorLog(QStringLiteral("MI_TaskbarIcon_Application_MinimizeClick: Application.Minimize"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (ownWindow(w)) w->showMinimized();
    return;
  }
  // No window is shown normally at this point, so a main window that is not minimised must be
  // hidden. It is shown first and then minimised.
  if (!isMinimized()) {
    MultitrackEditorLog(QStringLiteral("MI_TaskbarIcon_Application_MinimizeClick: MainForm.Minimize"));
    ActivateMainFormIfAllWindowsHidden();
    showMinimized();
    return;
  }
  if (QWidget* a = QApplication::activeWindow(); a && !a->isMinimized()) {
    MultitrackEditorLog(QStringLiteral("MI_TaskbarIcon_Application_MinimizeClick: ActiveForm.Minimize"));
    a->showMinimized();
  }
}
