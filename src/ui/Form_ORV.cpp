/*
 * Gives tool windows a close that hides instead, a bounds check at idle time, borders that go
 * while maximised, and a time lock on undocking. FormCloseQuery decides from program-wide state
 * and the number of live query scopes. The bounds check waits for NeedsCheckBoundsRect and
 * measures against CalcMonitorRect, while border changes start in event and pass through WndProc.
 * The earliest undock time is one value shared by all tool windows.
 */
#include "ui/Form_ORV.h"
#include "core/Global_StartupManager_State.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Threads.h"
#include "ui/DockDrag.h"
#include "ui/UIFoundation_Hooks.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int64_t> g_EarliestUndockDrag{0};

QRect DesktopRect() {
  QRect all;
  for (QScreen* s : QGuiApplication::screens()) all = all.united(s->geometry());
  return all;
}

QScreen* NearestScreen(const QPoint& P) {
  if (QScreen* s = QGuiApplication::screenAt(P)) return s;
  QScreen* best = QGuiApplication::primaryScreen();
  int64_t bestDistance = -1;
  for (QScreen* s : QGuiApplication::screens()) {
    const QPoint c = s->geometry().center() - P;
    // Squared distance to the screen's centre, in 64 bits because the squares can exceed an int.
    // Offsets of (300, 400) and (600, 0) give 250000 and 360000, so the first screen wins; a tie
    // keeps the earlier one.
    const int64_t d = int64_t(c.x()) * c.x() + int64_t(c.y()) * c.y();
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best;
}
}  // namespace

TFormORV::TFormORV(QWidget* AOwner, Qt::WindowFlags Flags) : TFormORVBaseClass(AOwner, Flags) {
  SetAcceptDroppedFiles(true);
}

void TFormORV::FormCreate(QObject* Sender) { TFormORVBaseClass::FormCreate(Sender); }
void TFormORV::FormActivate(QObject* Sender) { TFormORVBaseClass::FormActivate(Sender); }

namespace {
// A count and not a flag, so the end of a nested scope does not end the outer one.
int g_ProgramCloseQueries = 0;
}

TProgramCloseQueryScope::TProgramCloseQueryScope() { ++g_ProgramCloseQueries; }
TProgramCloseQueryScope::~TProgramCloseQueryScope() { --g_ProgramCloseQueries; }
bool TProgramCloseQueryScope::Active() { return g_ProgramCloseQueries > 0; }

void TFormORV::FormCloseQuery(QObject* Sender, bool& CanClose) {
  TFormORVBaseClass::FormCloseQuery(Sender, CanClose);
  if (ProgramNotRunning.load() || TProgramCloseQueryScope::Active()) return;
  // Refused before the busy check, so a busy system keeps the window both open and visible.
  CanClose = false;
  if (IsSystemBusy() || ProgramClosing.load()) return;
  FIsHiddenByWindowManager = true;
  hide();
}

QMenuBar* TFormORV::ToolMainMenu() const { return findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); }

void TFormORV::FormClose(QObject* Sender, TCloseAction& Action) { TFormORVBaseClass::FormClose(Sender, Action); }
void TFormORV::FormWillBeClosed() { TFormORVBaseClass::FormWillBeClosed(); }

void TFormORV::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVBaseClass::IdleAction(Sender, IdleTime);
  // The request stays set while the window is hidden and is served at the first idle call after it
  // is shown.
  if (!NeedsCheckBoundsRect || !isVisible()) return;
  NeedsCheckBoundsRect = false;
  QRect area = frameGeometry();
  CalcMonitorRect(area, true, FUseDesktopRect);
  const QRect frame = frameGeometry();
  if (area.isEmpty() || area.contains(frame)) return;
  // Back into the area, as far as the window fits.
  const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
  // A work area of 1920 x 1040 at the origin becomes top -10, bottom 1029 after the shift. A
  // window 300 high at y 900 then moves to 1029 + 1 - 300 = 730. For a window taller than the
  // area, max keeps the upper limit from falling below the lower one, which std::clamp requires,
  // and the window lands at the top.
  const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
  move(x, y);
}

void TFormORV::CalcMonitorRect(QRect& Rect, bool UseRectCentre, bool FullDesktop) const {
  IUIFoundationHost& host = UIFoundationHost();
  const bool own = isVisible() && !isMinimized() && !FullDesktop && host.RendererExists() &&
                   !host.IsFullScreenRenderWindow(this);
  if (!own) {
    Rect = DesktopRect();
    return;
  }
  QScreen* screen = NearestScreen(UseRectCentre ? Rect.center() : frameGeometry().center());
  if (!screen) {
    Rect = DesktopRect();
    return;
  }
  Rect = FAllowFullMonitorRect ? screen->geometry() : screen->availableGeometry();
  Rect.translate(-10, -10);
}

void TFormORV::SetNoBordersIfMaximized(bool Value) {
  FNoBordersIfMaximized = Value;
  ApplyBorders();
}

void TFormORV::ApplyBorders() {
  const bool frameless = FNoBordersIfMaximized && isMaximized();
  // Without this test every window state change would set the flags again, and so hide and show
  // the window.
  if (bool(windowFlags() & Qt::FramelessWindowHint) == frameless) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, frameless);
  if (visible) show();  // changing the flags hides the window
}

bool TFormORV::WndProc(QEvent* Message) {
  if (Message->type() == QEvent::WindowStateChange) ApplyBorders();
  return false;
}

bool TFormORV::event(QEvent* Event) {
  // ApplyBorders can hide and show the window, which sends further events from inside WndProc.
  // Those skip WndProc and go straight to the base.
  if (!WndProc_Rekursion) {
    WndProc_Rekursion = true;
    const bool handled = WndProc(Event);
    WndProc_Rekursion = false;
    if (handled) return true;
  }
  return TFormORVBaseClass::event(Event);
}

// ---------------------------------------------------------------------------------------

TFormORVToolsWindow::TFormORVToolsWindow(QWidget* AOwner) : TFormORV(AOwner, Qt::Tool) { EnableDockDrag(this); }

void TFormORVToolsWindow::FormWillBeClosed() {
  TFormORV::FormWillBeClosed();
  FClosing = true;
}

bool TFormORVToolsWindow::StartUndockDrag() {
  // A start at clock 5000 sets the limit to 6000: a call at 5999 is refused, one at 6000 passes.
  // BeginDockDrag makes the same comparison itself for docked forms.
  if (GetGlobalMSecClock() < g_EarliestUndockDrag.load()) return false;
  SetEarliestUndockDragFromNow();
  return true;
}

void TFormORVToolsWindow::SetEarliestUndockDragFromNow() { g_EarliestUndockDrag.store(GetGlobalMSecClock() + 1000); }

int64_t TFormORVToolsWindow::EarliestUndockDragClock() { return g_EarliestUndockDrag.load(); }
