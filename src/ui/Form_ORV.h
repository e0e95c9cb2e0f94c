#pragma once
// The base of the program's tool windows and of the output window (TFormORV), and the
// dockable tool window (TFormORVToolsWindow).

#include "ui/Form_ORVBaseClass.h"

#include <QEvent>

class QMenu;
class QMenuBar;

class TFormORV : public TFormORVBaseClass {
  Q_OBJECT
 public:
  explicit TFormORV(QWidget* AOwner = nullptr, Qt::WindowFlags Flags = Qt::Window);

  void FormCreate(QObject* Sender) override;
  void FormActivate(QObject* Sender) override;
  // A tool window closes only while the program shuts down or its close is being asked
  // (TProgramCloseQueryScope); otherwise it hides itself (unless the system is busy or the
  // program is not running) and refuses.
  void FormCloseQuery(QObject* Sender, bool& CanClose) override;
  void FormClose(QObject* Sender, TCloseAction& Action) override;
  void FormWillBeClosed() override;
  // Deferred bounds check and restore; the taskbar state has no counterpart here.
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  virtual void CreateParams() {}
  // The menus whose shortcuts the "Tools" window runs for the window on its active page: its
  // menu bar (the first one among its own children) and its context menu (none by default).
  virtual QMenuBar* ToolMainMenu() const;
  virtual QMenu* ToolPopupMenu() const { return nullptr; }

  // The window procedure: derived windows handle their messages first and then call this
  // one. True when the event was handled.
  virtual bool WndProc(QEvent* Message);

  // Rect := the nearest monitor's work area (or full rectangle with FAllowFullMonitorRect),
  // moved 10 pixels up and left; the desktop of all monitors when FullDesktop, when the
  // window is hidden or minimised, when no renderer exists, or when the window is the render
  // window of an enabled full-screen output.
  void CalcMonitorRect(QRect& Rect, bool UseRectCentre, bool FullDesktop) const;

  void SetNoBordersIfMaximized(bool Value);
  void NoBordersIfMaximized(bool Value) { SetNoBordersIfMaximized(Value); }
  void SetUseDesktopRect(bool Value) { FUseDesktopRect = Value; }

  bool WndProc_Rekursion = false;
  bool FAllowFullMonitorRect = false;
  bool NeedsCheckBoundsRect = false;
  bool FNoBordersIfMaximized = false;
  bool FIsRenderedWindow = false;
  bool FUseDesktopRect = false;
  bool FUsesWindowManager = false;
  bool FCheckForBordersIfFloating = false;
  Qt::WindowStates FMerkerWindowState = Qt::WindowNoState;

 protected:
  bool event(QEvent* Event) override;

 private:
  void ApplyBorders();
};

// Held while the main window asks every window whether the program may close: the base
// refusal of a tool window is for closing that window alone, so it stands aside and only the
// window's own objections count. Main thread only.
class TProgramCloseQueryScope {
 public:
  TProgramCloseQueryScope();
  ~TProgramCloseQueryScope();
  TProgramCloseQueryScope(const TProgramCloseQueryScope&) = delete;
  TProgramCloseQueryScope& operator=(const TProgramCloseQueryScope&) = delete;
  static bool Active();
};

class TFormORVToolsWindow : public TFormORV {
  Q_OBJECT
 public:
  explicit TFormORVToolsWindow(QWidget* AOwner = nullptr);

  void FormWillBeClosed() override;
  bool IsClosing() const { return FClosing; }

  // An undocking drag may start only once the program clock has passed the earliest drag
  // time; every start and every page change of the tool container move it to now + 1000 ms.
  bool StartUndockDrag();
  static void SetEarliestUndockDragFromNow();
  static int64_t EarliestUndockDragClock();

 private:
  bool FClosing = false;
};
