/*
 * Shows a curve as vertical bars and lets the mouse move the locator, mark an area and draw
 * values. The editor mode decides what a press or a drag does; hovering near an edge of the area
 * switches the mode for as long as the pointer stays there. Position and visible range go through
 * the attached scroll bar, and the panel takes back what the bar accepted. The curve is not owned:
 * the panel registers with it for changes of its length and for its end, and signs off when it
 * changes curves or is destroyed.
 */
#include "editors/CurveEditor_Component.h"

#include "project/Curve_Manager.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Halves go to the even neighbour, as the curve's own builders round.
int32_t RoundToValue(double Value) {
  // The limit comes before the cast because converting a double outside the int32 range is
  // undefined.
  const double v = std::clamp(Value, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(std::nearbyint(v));
}

const QColor clLime(0, 255, 0);
const QColor clFuchsia(255, 0, 255);
const QColor clYellow(255, 255, 0);

}  // namespace

QString CurveEditorModeText(TCurveEditorMode Mode) {
  switch (Mode) {
    case cemIdle:
      return QStringLiteral("Viewing");
    case cemMoveAreaStart:
      return QStringLiteral("move area-start");
    case cemMoveAreaStop:
      return QStringLiteral("move area-stop");
    case cemMarkNewArea:
      return QStringLiteral("mark area");
    case cemMausDraw:
      return QStringLiteral("mouse-drawing");
  }
  return QString();
}

Qt::CursorShape CurveEditorModeCursor(TCurveEditorMode Mode) {
  switch (Mode) {
    case cemIdle:
      return Qt::ArrowCursor;
    case cemMoveAreaStart:
    case cemMoveAreaStop:
    case cemMarkNewArea:
      return Qt::SplitHCursor;
    case cemMausDraw:
      return Qt::CrossCursor;
  }
  return Qt::ArrowCursor;
}

// The panel's entry in its curve's OnNumValuesChanged; lets a panel recognise its own entry
// when it goes, so it never removes another user's.
struct TCurveEditorPanel::TNumValuesNotify {
  TCurveEditorPanel* Panel;
  void operator()(TCurve*) const { Panel->NumValuesChanged(); }
};

TCurveEditorPanel::TCurveEditorPanel(QWidget* AOwner, TCurve* ACurve) : TScrollZoomViewerPanel(AOwner) {
  setObjectName(QStringLiteral("CurveEditorPanel"));
  // Hovering near the area edges switches the mode, so moves without a button count too.
  setMouseTracking(true);
  // A click gives the panel the focus, so the editor's keys (zoom, open, close) reach the window.
  setFocusPolicy(Qt::ClickFocus);
  SetCurve(ACurve);
  SetEditorMode(cemIdle);
}

TCurveEditorPanel::~TCurveEditorPanel() { DetachFromCurve(); }

void TCurveEditorPanel::DetachFromCurve() {
  if (!FCurve) return;
  // target() gives null when the curve's handler is of another type. The handler is cleared only
  // if it is this panel's own, as another panel may have put its entry there since.
  const auto* own = FCurve->FNumValuesChanged.target<TNumValuesNotify>();
  if (own && own->Panel == this) FCurve->SetOnNumValuesChanged(nullptr);
  FCurve->RemoveOnDestroying(this);
  FCurve = nullptr;
}

// Registering replaces the handler the curve had before. A null curve is allowed: the maximum
// becomes 0 and nothing is drawn.
void TCurveEditorPanel::SetCurve(TCurve* Value) {
  if (Value != FCurve) DetachFromCurve();
  FCurve = Value;
  if (FCurve) {
    FCurve->SetOnNumValuesChanged(TNumValuesNotify{this});
    // A curve freed before the panel (the curve list goes first when the program ends) leaves
    // the panel without a curve, not with a freed one.
    FCurve->AddOnDestroying(this, [this](TCurve* C) {
      if (FCurve == C) FCurve = nullptr;
    });
  }
  SetMax(NumValues());
  update();
}

int32_t TCurveEditorPanel::NumValues() const { return FCurve ? std::max(FCurve->NumValues(), 0) : 0; }

void TCurveEditorPanel::NumValuesChanged() {
  SetMax(NumValues());
  update();
}

// BaseEditorMode remembers the last of viewing and drawing, the mode to return to after an area
// edge. While drawing, a pointer over the area start gives cemMoveAreaStart, and moving away gives
// cemMausDraw again. The marking mode is not remembered, so it ends after one area.
void TCurveEditorPanel::SetEditorMode(TCurveEditorMode Value) {
  FEditorMode = Value;
  setCursor(CurveEditorModeCursor(Value));
  if (Value == cemIdle || Value == cemMausDraw) BaseEditorMode = Value;
}

void TCurveEditorPanel::SetColorBereich(const QColor& Value) {
  FColorBereich = Value;
  update();
}

// ---- the view, kept in range by the scroll bar ----

void TCurveEditorPanel::PullViewFromBar() {
  TScrollZoomViewerPanel::SetPosition(FBar->Position());
  TScrollZoomViewerPanel::SetBereich(FBar->Bereich());
}

void TCurveEditorPanel::SetMin(int64_t Value) {
  TScrollZoomViewerPanel::SetMin(Value);
  // FBarSync is set while the bar is written. A call that comes back into the panel's setters
  // meanwhile stops at the base class, so the two do not call each other without end.
  if (!FBar || FBarSync) return;
  FBarSync = true;
  FBar->SetMin(Value);
  FBarSync = false;
  PullViewFromBar();
}

void TCurveEditorPanel::SetMax(int64_t Value) {
  TScrollZoomViewerPanel::SetMax(Value);
  if (!FBar || FBarSync) return;
  FBarSync = true;
  FBar->SetMax(Value);
  FBarSync = false;
  // A new maximum can make the bar correct its position and range, for example when the curve got
  // shorter; the panel takes both over.
  PullViewFromBar();
}

void TCurveEditorPanel::SetBereich(int64_t Value) {
  // Without a bar, or during a call from it, the value goes straight to the base. Otherwise the
  // bar gets it first and the panel shows what the bar made of it.
  if (!FBar || FBarSync) return TScrollZoomViewerPanel::SetBereich(Value);
  FBarSync = true;
  FBar->SetBereich(Value);
  FBarSync = false;
  PullViewFromBar();
}

void TCurveEditorPanel::SetPosition(int64_t Value) {
  if (!FBar || FBarSync) return TScrollZoomViewerPanel::SetPosition(Value);
  FBarSync = true;
  FBar->SetPosition(Value);
  FBarSync = false;
  PullViewFromBar();
}

// ---- painting ----

void TCurveEditorPanel::paintEvent(QPaintEvent* Event) {
  // Kept for PaintContents and PaintLocator, which limit their work to the part to be redrawn.
  FClipRect = Event->rect();
  TScrollZoomViewerPanel::paintEvent(Event);
}

void TCurveEditorPanel::PaintBkGnd(QPainter& Canvas) {
  const QColor panelColor = palette().color(QPalette::Button);
  const int w = width(), h = height();
  if (!AreaMarked()) {
    Canvas.fillRect(QRect(0, 0, w, h), panelColor);
    return;
  }
  // The edges may be in either order, so they are sorted first. With a width of 100 and both edges
  // at pixel 20, stop is 21: the panel colour fills 0 to 19 and 21 to 99, the area colour column
  // 20.
  int a = XPositionToPixel(GetAreaStart()), b = XPositionToPixel(GetAreaStop());
  if (a > b) std::swap(a, b);
  // An area narrower than a pixel still shows as one column.
  const int stop = std::max(b, a + 1);
  if (a > 0) Canvas.fillRect(QRect(0, 0, a, h), panelColor);
  Canvas.fillRect(QRect(a, 0, stop - a, h), FColorBereich);
  if (stop < w) Canvas.fillRect(QRect(stop, 0, w - stop, h), panelColor);
}

void TCurveEditorPanel::PaintContents(QPainter& Canvas) {
  const int32_t n = NumValues();
  if (!FCurve || n <= 0) return;
  const QRect clip = FClipRect.isValid() ? FClipRect.intersected(rect()) : rect();
  const int bottom = height() - 1;
  Canvas.setPen(clYellow);
  // Each pixel column shows one value. When zoomed far out, values that fall between two columns
  // are not drawn.
  for (int x = clip.left(); x <= clip.right(); ++x) {
    const int64_t index = XPixelToPosition(x);
    if (index < 0 || index >= n) continue;
    // Far values are held one pixel outside the panel. At a height of 100, y = -500 becomes -1 and
    // fills the column, while y = 150 becomes 100, below the last row 99, and draws nothing.
    const int y = std::clamp(YFaktorToPixel(FCurve->GetFaktorAtPosition(int32_t(index))), -1, bottom + 1);
    if (y <= bottom) Canvas.drawLine(x, bottom, x, y);
  }
}

void TCurveEditorPanel::PaintLocator(QPainter& Canvas) {
  const QRect clip = FClipRect.isValid() ? FClipRect : rect();
  const auto line = [&](int64_t Position, const QColor& Color) {
    const int x = XPositionToPixel(Position);
    if (x < clip.left() || x > clip.right()) return;
    Canvas.setPen(Color);
    Canvas.drawLine(x, 0, x, height() - 1);
  };
  // Drawn before the area edges, so an edge in the same column covers the locator.
  line(GetLocator(), clLime);
  if (AreaMarked()) {
    line(GetAreaStart(), clFuchsia);
    line(GetAreaStop(), clFuchsia);
  }
}

// ---- mouse ----

void TCurveEditorPanel::ScrollNearEdge(int64_t P) {
  // Keeps P a twentieth of the visible range away from both borders. With position 1000 and range
  // 200 the margin is 10: P = 1205 lies beyond 1190 and moves the view to 1015, which puts P ten
  // before the new end. A range under 20 has no margin, by the integer division.
  const int64_t b = GetBereich();
  if (P < GetPosition() + b / 20)
    SetPosition(P - b / 20);
  else if (P > GetPosition() + b - b / 20)
    SetPosition(P + b / 20 - b);
}

void TCurveEditorPanel::UpdateHoverMode() {
  if (!AreaMarked()) return SetEditorMode(BaseEditorMode);
  const int x = MausPos.x();
  // An edge is caught within two pixels on either side. If both edges are that near, the start
  // wins; a drag past the stop then changes roles in mouseMoveEvent.
  if (std::abs(x - XPositionToPixel(GetAreaStart())) <= 2)
    SetEditorMode(cemMoveAreaStart);
  else if (std::abs(x - XPositionToPixel(GetAreaStop())) <= 2)
    SetEditorMode(cemMoveAreaStop);
  else
    SetEditorMode(BaseEditorMode);
}

void TCurveEditorPanel::mouseMoveEvent(QMouseEvent* Event) {
  MausPos = Event->position().toPoint();
  // During a drag the pointer can leave the panel at the top; it then counts as the top row.
  if (MausPos.y() < 0) MausPos.setY(0);
  // The event's own button state is tested as well, so a release that never arrived does not leave
  // the drag running.
  if (lButtonDown && (Event->buttons() & Qt::LeftButton)) {
    const int64_t p = XPixelToPosition(MausPos.x());
    switch (FEditorMode) {
      case cemIdle:
        SetLocator(p);
        break;
      case cemMoveAreaStart:
        // Dragging the start past the stop swaps their roles. With an area from 30 to 50 and p =
        // 70, the start becomes 50, the stop 70, and the drag goes on with the stop. The old stop
        // has to be copied before it is overwritten.
        if (p > GetAreaStop()) {
          SetAreaStart(GetAreaStop());
          SetAreaStop(p);
          SetEditorMode(cemMoveAreaStop);
        } else {
          SetAreaStart(p);
        }
        break;
      case cemMoveAreaStop:
        if (p < GetAreaStart()) {
          SetAreaStop(GetAreaStart());
          SetAreaStart(p);
          SetEditorMode(cemMoveAreaStart);
        } else {
          SetAreaStop(p);
        }
        break;
      case cemMausDraw:
        MausDraw();
        break;
      case cemMarkNewArea:
        break;
    }
    ScrollNearEdge(p);
  } else if (FEditorMode != cemMarkNewArea) {
    // Skipped while a new area waits for its first click; otherwise passing over an old edge would
    // end the marking mode.
    UpdateHoverMode();
  }
  oldMausPos = MausPos;
  Event->accept();
}

void TCurveEditorPanel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return TScrollZoomViewerPanel::mousePressEvent(Event);
  MausPos = Event->position().toPoint();
  if (MausPos.y() < 0) MausPos.setY(0);
  lButtonDown = true;  // Qt grabs the mouse for the pressed widget until the release
  const int64_t p = XPixelToPosition(MausPos.x());
  switch (FEditorMode) {
    case cemIdle:
      SetLocator(p);
      break;
    case cemMarkNewArea:
      // The new area starts empty at the click, and the drag then moves its stop. Dragging to the
      // left works too, by the role swap in mouseMoveEvent.
      SetAreaStart(p);
      SetAreaStop(p);
      SetEditorMode(cemMoveAreaStop);
      break;
    case cemMausDraw:
      // A stroke starts where the button went down, not at a pointer position seen before
      // the pointer left the panel or before a touch press.
      oldMausPos = MausPos;
      MausDraw();
      break;
    // The two edge modes do nothing on the press; the edge moves with the first drag.
    default:
      break;
  }
  oldMausPos = MausPos;
  Event->accept();
}

void TCurveEditorPanel::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return TScrollZoomViewerPanel::mouseReleaseEvent(Event);
  MausPos = Event->position().toPoint();
  if (MausPos.y() < 0) MausPos.setY(0);
  // The values are already in the curve, written during the stroke; the handler is told once, at
  // its end. lButtonDown is still true while it runs.
  if (FEditorMode == cemMausDraw && EvUpdateCurves) EvUpdateCurves(this);
  lButtonDown = false;
  oldMausPos = MausPos;
  Event->accept();
}

void TCurveEditorPanel::MausDraw() {
  const int32_t n = NumValues();
  if (!FCurve || n <= 0) return;
  int64_t lo = 0, hi = n - 1;
  // A marked area limits the drawing to itself, both edges included. The pointer positions are
  // pulled into it, so a pointer outside writes at the nearest edge.
  if (AreaMarked()) {
    lo = std::max(lo, std::min(GetAreaStart(), GetAreaStop()));
    hi = std::min(hi, std::max(GetAreaStart(), GetAreaStop()));
    if (lo > hi) return;  // the area lies behind the curve: nothing of it can be drawn
  }
  const auto p0 = int32_t(std::clamp(XPixelToPosition(oldMausPos.x()), lo, hi));
  const auto p1 = int32_t(std::clamp(XPixelToPosition(MausPos.x()), lo, hi));
  // Read before the loop writes anything, as the line starts from this value.
  const int32_t y0 = FCurve->GetValueAtPosition(p0);
  const int32_t w = std::max(RoundToValue(YPixelToFaktor(MausPos.y()) * CurveValueOne), 0);
  // A fast pointer skips positions, so the values between are filled along a straight line. From
  // position 10 with value 100 to position 14 with value 300, the loop writes 100, 150, 200 and
  // 250, and the line after it writes 300. Equal positions must stay out, as they would divide by
  // zero.
  if (p0 != p1) {
    const int32_t step = p1 > p0 ? 1 : -1;
    for (int32_t p = p0; p != p1; p += step)
      FCurve->SetValueAtPosititon(p, RoundToValue(y0 + double(p - p0) / double(p1 - p0) * (double(w) - y0)));
  }
  FCurve->SetValueAtPosititon(p1, w);
  if (!isVisible()) return;
  const int x0 = XPositionToPixel(std::min(p0, p1)) - 1;
  // One position further than the last one changed, because its bar reaches up to where the next
  // begins; a spare pixel on each side covers rounding.
  const int x1 = XPositionToPixel(int64_t(std::max(p0, p1)) + 1) + 1;
  // repaint draws at once instead of waiting for the event loop, so the curve follows the pointer.
  repaint(QRect(x0, 0, x1 - x0 + 1, height()));
}

// ---------------------------------------------------------------------------------------

TCurveEditorComponent::TCurveEditorComponent(QWidget* AOwner, TCurve* ACurve)
    : TScrollZoomViewerComponent(AOwner), FCurve(ACurve) {
  setObjectName(QStringLiteral("CurveEditorComponent"));
  FCurveEditorPanel = new TCurveEditorPanel(this, ACurve);
  FCurveEditorPanel->SetColorBereich(clFuchsia);
  SetDataPanel(FCurveEditorPanel);
  FCurveEditorPanel->SetScrollBar(HScrollBar);
  // The panel set its maximum while it was being constructed, before it was given this scroll bar;
  // the second call passes it on to the bar.
  FCurveEditorPanel->SetMax(FCurveEditorPanel->NumValues());
  SetSampleRate(20);
}
