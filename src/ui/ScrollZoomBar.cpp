/*
 * Keeps a visible range, given by position and length, inside a 64-bit total range and lets the
 * mouse drag it. The setters clamp, call FitView to restore the limits and then pass flags to
 * Changed, which repaints, fires the events and informs the linked wave view. Drags go to that
 * view if there is one, otherwise to SetPosition. Pixel conversions use 128-bit products so that
 * they stay exact for the largest ranges.
 */
#include "ui/ScrollZoomBar.h"

#include "ui/UI_TextRoutines.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

using i128 = __int128;

// Keeps sums of two clamped values inside 64 bits.
int64_t Saturate(int64_t V) {
  constexpr int64_t kLimit = 4 * TScrollZoomBar::MaxRange;
  return std::clamp<int64_t>(V, -kLimit, kLimit);
}

// Floor and ceiling of a 128-bit quotient with a positive divisor.
i128 FloorDiv(i128 A, i128 B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }
// C++ division truncates toward zero, so negative values need their own branch: -7 / 2 has floor
// -4 and ceiling -3.
i128 CeilDiv(i128 A, i128 B) { return A >= 0 ? (A + B - 1) / B : -((-A) / B); }

}  // namespace

TScrollZoomBar::TScrollZoomBar(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("ScrollZoomBar"));
  setMouseTracking(true);
  setMinimumHeight(24);
}

void TScrollZoomBar::SetWaveViewControl(TWaveViewBaseControl* View) {
  // A plain pointer that the bar does not own; null unlinks the view.
  FWaveView = View;
  if (FWaveView) FWaveView->SetupScrollZoomBar(this);
}

void TScrollZoomBar::FitView(bool& PositionChanged, bool& BereichChanged) {
  const int64_t range = FMax - FMin;
  // The length is fitted first because the highest position depends on it. In 0..1000, position
  // 900 with length 300 becomes 700. Needs FMin < FMax, which SetMin and SetMax keep.
  const int64_t bereich = std::clamp<int64_t>(FBereich, 1, range);
  const int64_t position = std::clamp<int64_t>(FPosition, FMin, FMax - bereich);
  BereichChanged = bereich != FBereich;
  PositionChanged = position != FPosition;
  FBereich = bereich;
  FPosition = position;
}

void TScrollZoomBar::Changed(bool Min, bool Max, bool Position, bool Bereich) {
  if (!(Min || Max || Position || Bereich)) return;
  FNeedsRepaint = true;
  update();
  // The events run after all fields are consistent, so handlers may read any of them; the wave
  // view follows last.
  if (Min && OnMinChanged) OnMinChanged(this);
  if (Max && OnMaxChanged) OnMaxChanged(this);
  if (Position && OnPositionChanged) OnPositionChanged(this);
  if (Bereich && OnBereichChanged) OnBereichChanged(this);
  if (Position || Bereich) UpdateWaveView();
}

void TScrollZoomBar::UpdateWaveView() {
  if (Aktualisiere_WaveView && FWaveView) FWaveView->TakePositionFromScrollZoomBar(this);
}

void TScrollZoomBar::SetMin(int64_t Value) {
  // Stays at least 1 below the maximum, because the conversions divide by the difference.
  const int64_t v = std::clamp<int64_t>(Value, -MaxRange, FMax - 1);
  if (v == FMin) return;
  FMin = v;
  bool p = false, b = false;
  FitView(p, b);
  Changed(true, false, p, b);
}

void TScrollZoomBar::SetMax(int64_t Value) {
  const int64_t v = std::clamp<int64_t>(Value, FMin + 1, MaxRange);
  if (v == FMax) return;
  FMax = v;
  bool p = false, b = false;
  FitView(p, b);
  Changed(false, true, p, b);
}

void TScrollZoomBar::SetPosition(int64_t Value) {
  const int64_t v = Saturate(Value);
  // With maximum 1000 and length 300, position 900 offers 1200 as the new maximum. The handler may
  // alter the proposal; if it accepts, 900 stands, otherwise FitView pulls the position back to
  // 700.
  if (v + FBereich > FMax && OnPositionReachesMAX) {
    int64_t newMax = v + FBereich;
    if (OnPositionReachesMAX(this, FMax, newMax)) SetMax(newMax);
  }
  if (v < FMin && OnPositionReachesMIN) {
    int64_t newMin = v;
    if (OnPositionReachesMIN(this, FMin, newMin)) SetMin(newMin);
  }
  // Read after the possible SetMax and SetMin, which report position changes of their own.
  const int64_t old = FPosition;
  FPosition = v;
  bool p = false, b = false;
  FitView(p, b);
  // FitView's flag tells only whether it had to correct the position. A valid move from 100 to 200
  // leaves it false, hence the comparison with the old value.
  Changed(false, false, FPosition != old, b);
}

void TScrollZoomBar::SetBereich(int64_t Value) {
  const int64_t v = std::max<int64_t>(Saturate(Value), 1);
  if (FPosition + v > FMax && OnPositionReachesMAX) {
    int64_t newMax = FPosition + v;
    if (OnPositionReachesMAX(this, FMax, newMax)) SetMax(newMax);
  }
  const int64_t oldBereich = FBereich, oldPosition = FPosition;
  FBereich = std::min<int64_t>(v, FMax - FMin);
  // The start stays put until the range would pass the end: from position 800, a length of 400
  // with maximum 1000 moves it to 600.
  if (FPosition + FBereich > FMax) FPosition = FMax - FBereich;
  bool p = false, b = false;
  FitView(p, b);
  Changed(false, false, FPosition != oldPosition, FBereich != oldBereich);
}

int TScrollZoomBar::ClientWidth() const { return std::max(width(), 1); }

int TScrollZoomBar::ValueToPixel(int64_t Value) const {
  const int64_t v = std::clamp(Value, FMin, FMax);
  // The product can pass 64 bits: a span of 1.8e16 times 2000 pixels is 3.6e19.
  return int(FloorDiv(i128(v - FMin) * ClientWidth(), i128(FMax - FMin)));
}

int64_t TScrollZoomBar::PixelToValue(int Pixel) const {
  const int p = std::clamp(Pixel, 0, ClientWidth());
  // Rounding up matches the rounding down in ValueToPixel. With 0..1000 on 300 pixels, pixel 2
  // gives 7; 7 maps back to pixel 2, while 6 still maps to 1.
  return FMin + int64_t(CeilDiv(i128(p) * (FMax - FMin), ClientWidth()));
}

int64_t TScrollZoomBar::PixelToValue_Bereich(int Pixels) const {
  return int64_t(i128(FBereich) * Pixels / ClientWidth());
}

QRect TScrollZoomBar::BereichRect() const {
  const int x0 = ValueToPixel(FPosition);
  // At least 3 pixels wide, so a tiny range in a huge total can still be seen and grabbed.
  const int x1 = std::max(ValueToPixel(FPosition + FBereich), x0 + 3);
  return QRect(x0, 0, x1 - x0, RulerTop());
}

void TScrollZoomBar::SetMouseToBaseX(int X) {
  QCursor::setPos(mapToGlobal(QPoint(X, RulerTop() / 2)));
  // The grab offset is taken anew for the moved pointer; with the old one the next drag would make
  // the range jump.
  FDragOffsetX = X - ValueToPixel(FPosition);
}

// Hover is polled from the cursor position here, so it changes only as often as this is called,
// and a repaint is requested only when something changed.
void TScrollZoomBar::IdleAction(int64_t) {
  const bool hover = BereichRect().contains(mapFromGlobal(QCursor::pos())) && underMouse();
  if (hover != FHoverBereich) {
    FHoverBereich = hover;
    FNeedsRepaint = true;
  }
  if (FNeedsRepaint) {
    FNeedsRepaint = false;
    update();
  }
}

void TScrollZoomBar::DragTo(int X) {
  const int64_t position = PixelToValue(X - FDragOffsetX);
  // A linked view gets the wanted position and decides itself; the bar's own position is not set
  // here.
  if (FWaveView) FWaveView->ScrollFromOverview(this, position);
  else SetPosition(position);
}

void TScrollZoomBar::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  const QPoint p = Event->position().toPoint();
  if (p.y() >= RulerTop()) {
    // A press on the ruler half only records the mode; a derived class can act on it.
    FMode = Locator_absolut;
    return;
  }
  FMode = szmMoveBereich;
  const QRect r = BereichRect();
  // A press beside the marked range centres the range there.
  FDragOffsetX = r.contains(p) ? p.x() - r.left() : r.width() / 2;
  // A press inside the range waits for a move. Outside, a 40 pixel wide range pressed at 200 is
  // placed with its left edge at 180.
  if (!r.contains(p)) DragTo(p.x());
}

void TScrollZoomBar::mouseMoveEvent(QMouseEvent* Event) {
  if (FMode == szmMoveBereich && (Event->buttons() & Qt::LeftButton)) DragTo(Event->position().toPoint().x());
}

void TScrollZoomBar::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  FMode = szmNone;
}

void TScrollZoomBar::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt's base handler calls mousePressEvent, so the press logic runs before OnDblClick.
  QWidget::mouseDoubleClickEvent(Event);
  if (OnDblClick) OnDblClick(this);
}

void TScrollZoomBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const int top = RulerTop();
  p.fillRect(QRect(0, 0, width(), top), pal.color(QPalette::Base));
  p.fillRect(BereichRect(), FHoverBereich ? pal.color(QPalette::Highlight).lighter(120) : pal.color(QPalette::Highlight));
  p.fillRect(QRect(0, top, width(), height() - top), pal.color(QPalette::Window));
  PaintRuler(p);
}

void TScrollZoomBar::PaintRuler(QPainter& p) {
  const QPalette& pal = palette();
  const int top = RulerTop();
  p.setPen(pal.color(QPalette::WindowText));
  // About one label per 120 pixels: a width of 600 gives 5 sections and 6 ticks, from column 0 to
  // 599.
  const int labels = std::max(1, width() / 120);
  for (int i = 0; i <= labels; ++i) {
    const int x = i * (width() - 1) / labels;
    p.drawLine(x, top, x, top + 4);
    const QString text = SamplesToStr(PixelToValue(x), SampleRate, 1, true);
    const int w = p.fontMetrics().horizontalAdvance(text);
    // Centred on the tick but shifted inward at the ends, so the first and last labels are not cut
    // off.
    p.drawText(std::clamp(x - w / 2, 0, std::max(0, width() - w)), height() - 2, text);
  }
}

// ---------------------------------------------------------------------------------------

TVerticalWindowBar::TVerticalWindowBar(QWidget* AOwner) : QScrollBar(Qt::Vertical, AOwner) {
  setObjectName(QStringLiteral("VerticalWindowBar"));
}

void TVerticalWindowBar::IdleAction(int64_t) {
  if (!FNeedsRepaint) return;
  // Several RequestRepaint calls between two idle calls collapse into one update.
  FNeedsRepaint = false;
  update();
}
