/*
 * Turns mouse, wheel and key input into an integer between two limits and draws it as a bar with a
 * knob. Input ends in SetValueFrom, which clamps, stores, repaints and reports the change with a
 * flag telling mouse from other sources. ValueAtPoint and ValueToTrackPixel convert between pixels
 * and values over the same track rectangle, so input and drawing agree. The brightness slider
 * extends the drawing with a marker for its output limit.
 */
#include "ui/SchiebeRegler_Component.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int kMargin = 6;  // half the knob, so the ends of the range stay reachable
}

TSchiebeRegler::TSchiebeRegler(QWidget* AOwner, Qt::Orientation Orientation)
    : QWidget(AOwner), FBalkenColor(palette().color(QPalette::Highlight)), FOrientation(Orientation) {
  // Takes the keyboard focus by click as well as by Tab, so that keyPressEvent gets the keys.
  setFocusPolicy(Qt::StrongFocus);
  if (Orientation == Qt::Horizontal) setMinimumSize(60, 16);
  else setMinimumSize(16, 60);
}

// The value is stored before the callback runs, so a handler reads the new one. An unchanged value
// returns early, which also ends the loop when a handler sets the same value again.
void TSchiebeRegler::SetValueFrom(int Value, bool ByMouse) {
  const int v = std::clamp(Value, FMinValue, FMaxValue);
  if (v == FValue) return;
  FValue = v;
  update();
  if (OnValueChanged) OnValueChanged(this, ByMouse);
}

void TSchiebeRegler::SetValue(int Value) { SetValueFrom(Value, false); }

// For showing a value that came from elsewhere: no callback, so it cannot echo back to its source.
void TSchiebeRegler::UpdateValue(int Value) {
  FValue = std::clamp(Value, FMinValue, FMaxValue);
  update();
}

void TSchiebeRegler::SetMinValue(int Value) {
  FMinValue = Value;
  // Keeps minimum <= maximum, which std::clamp requires. With 0..100, SetMinValue(150) gives
  // 100..150, and a value of 40 then becomes 100.
  if (FMaxValue < FMinValue) std::swap(FMinValue, FMaxValue);
  SetValue(FValue);
}

void TSchiebeRegler::SetMaxValue(int Value) {
  FMaxValue = Value;
  if (FMaxValue < FMinValue) std::swap(FMinValue, FMaxValue);
  SetValue(FValue);
}

void TSchiebeRegler::SetIncrements(int Small, int Large) {
  // At least 1, so a key or wheel step has an effect and keeps its direction.
  FSmallIncrement = std::max(Small, 1);
  FLargeIncrement = std::max(Large, 1);
}

QRect TSchiebeRegler::TrackRect() const { return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin); }

int TSchiebeRegler::ValueToTrackPixel(int Value) const {
  const QRect t = TrackRect();
  const int64_t span = int64_t(FMaxValue) - FMinValue;
  const int length = FOrientation == Qt::Horizontal ? t.width() : t.height();
  // Multiplied in 64 bits because value times length can exceed an int. A 112 pixel wide slider
  // has a 100 pixel track starting at 6, so 50 of 0..100 lands at 56. An empty range maps to the
  // start of the track.
  const int64_t offset = span <= 0 ? 0 : (int64_t(Value) - FMinValue) * length / span;
  // Vertical sliders grow upwards.
  return FOrientation == Qt::Horizontal ? t.left() + int(offset) : t.bottom() - int(offset);
}

int TSchiebeRegler::ValueAtPoint(const QPoint& P) const {
  const QRect t = TrackRect();
  // At least 1, since a widget smaller than its margins would otherwise cause a division by zero
  // below.
  const int length = std::max(FOrientation == Qt::Horizontal ? t.width() : t.height(), 1);
  const int pos = FOrientation == Qt::Horizontal ? P.x() - t.left() : t.bottom() - P.y();
  const int64_t span = int64_t(FMaxValue) - FMinValue;
  // During a drag the pointer may leave the track; it then counts as the nearer end. With 0..10 on
  // 100 pixels, position 44 gives (440 + 50) / 100 = 4 and 45 gives 5.
  const int64_t clamped = std::clamp(pos, 0, length);
  // Nearest value, so both ends are hit exactly.
  return int(FMinValue + (clamped * span + length / 2) / length);
}

void TSchiebeRegler::ChangeBy(int Delta, bool ByMouse) {
  // Added in 64 bits, so a step near the int limits is clamped instead of overflowing.
  SetValueFrom(int(std::clamp<int64_t>(int64_t(FValue) + Delta, FMinValue, FMaxValue)), ByMouse);
}

void TSchiebeRegler::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  // Set before the callbacks, so MouseChangingValue() is already true in OnStartDrag and in the
  // jump to the pressed point that follows.
  FMouseChangingValue = true;
  if (OnStartDrag) OnStartDrag(this);
  SetValueFrom(ValueAtPoint(Event->position().toPoint()), true);
}

void TSchiebeRegler::mouseMoveEvent(QMouseEvent* Event) {
  if (FMouseChangingValue) SetValueFrom(ValueAtPoint(Event->position().toPoint()), true);
}

void TSchiebeRegler::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FMouseChangingValue) return QWidget::mouseReleaseEvent(Event);
  // The last position is applied while the drag flag is still set; OnEndDrag then sees the final
  // value and a finished drag.
  SetValueFrom(ValueAtPoint(Event->position().toPoint()), true);
  FMouseChangingValue = false;
  if (OnEndDrag) OnEndDrag(this);
}

void TSchiebeRegler::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The base handler is not called, as it would run mousePressEvent and start a drag. The release
  // that follows finds no drag and leaves the value alone.
  if (Event->button() == Qt::LeftButton) SetValueFrom(FDododizeValue, true);
}

void TSchiebeRegler::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Right: case Qt::Key_Up: ChangeBy(FSmallIncrement, false); break;
    case Qt::Key_Left: case Qt::Key_Down: ChangeBy(-FSmallIncrement, false); break;
    case Qt::Key_PageUp: ChangeBy(FLargeIncrement, false); break;
    case Qt::Key_PageDown: ChangeBy(-FLargeIncrement, false); break;
    case Qt::Key_Home: SetValueFrom(FMinValue, false); break;
    case Qt::Key_End: SetValueFrom(FMaxValue, false); break;
    // Other keys go to the base class and are not accepted here, so a parent can still handle
    // them.
    default: QWidget::keyPressEvent(Event); return;
  }
  Event->accept();
}

void TSchiebeRegler::wheelEvent(QWheelEvent* Event) {
  // One notch of a common wheel is 120, so 240 gives two small steps.
  const int steps = Event->angleDelta().y() / 120;
  if (steps != 0) ChangeBy(steps * FSmallIncrement, true);
  // Accepted even without a step, so that a surrounding scroll area does not move.
  Event->accept();
}

// Painted back to front: track, filled bar, then the knob over both. The vertical bar fills from
// the value down to the bottom.
void TSchiebeRegler::PaintSlider(QPainter& Canvas) {
  const QRect t = TrackRect();
  const int at = ValueToTrackPixel(FValue);
  const QPalette& pal = palette();
  if (FOrientation == Qt::Horizontal) {
    const int mid = t.center().y();
    Canvas.fillRect(QRect(t.left(), mid - 2, t.width(), 4), pal.color(QPalette::Mid));
    Canvas.fillRect(QRect(t.left(), mid - 2, at - t.left(), 4), FBalkenColor);
    Canvas.fillRect(QRect(at - kMargin / 2, t.top(), kMargin, t.height()), pal.color(QPalette::Button));
  } else {
    const int mid = t.center().x();
    Canvas.fillRect(QRect(mid - 2, t.top(), 4, t.height()), pal.color(QPalette::Mid));
    Canvas.fillRect(QRect(mid - 2, at, 4, t.bottom() - at), FBalkenColor);
    Canvas.fillRect(QRect(t.left(), at - kMargin / 2, t.width(), kMargin), pal.color(QPalette::Button));
  }
}

void TSchiebeRegler::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  PaintSlider(canvas);
}

// ---------------------------------------------------------------------------------------

TVolumeRegler::TVolumeRegler(QWidget* AOwner) : TSchiebeRegler(AOwner, Qt::Horizontal) {}

TBrightnessRegler::TBrightnessRegler(QWidget* AOwner) : TSchiebeRegler(AOwner, Qt::Horizontal) {
  setAttribute(Qt::WA_TranslucentBackground);
  setToolTip(QStringLiteral("Brightness:"));
  // Written directly to the fields, so no change is reported during construction.
  FMinValue = 0;
  FMaxValue = 100;
  FValue = 100;
  FDododizeValue = 100;
}

void TBrightnessRegler::SetBalkenColor(const QColor& Color) {
  FBalkenColor = Color;
  update();
}

void TBrightnessRegler::SetOutputLimit(int Percent) {
  FOutputLimit = std::clamp(Percent, 0, 100);
  update();
}

void TBrightnessRegler::PaintSlider(QPainter& Canvas) {
  TSchiebeRegler::PaintSlider(Canvas);
  if (FOutputLimit >= 100) return;
  // The limit can be mapped like a value because the range is 0..100 as well. It is only drawn;
  // the value may be set beyond it.
  const int x = ValueToTrackPixel(FOutputLimit);
  Canvas.setPen(QPen(Qt::red, 2));
  Canvas.drawLine(x, 0, x, height());
}
