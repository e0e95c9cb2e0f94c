#include "ui/ScrollZoomBereichBar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TScrollZoomBereichBar::TScrollZoomBereichBar(QWidget* AOwner) : TScrollZoomBar(AOwner) {
  setObjectName(QStringLiteral("ScrollZoomBereichBar"));
}

void TScrollZoomBereichBar::SetAreaStart(int64_t Value) {
  const int64_t v = std::clamp(Value, Min(), Max());
  if (v == FAreaStart) return;
  const int64_t old = FAreaStart;
  FAreaStart = v;
  if (FAreaStop < v) SetAreaStop(v);
  update();
  if (OnAreaStartChanged) OnAreaStartChanged(this, old, v);
}

void TScrollZoomBereichBar::SetAreaStop(int64_t Value) {
  const int64_t v = std::clamp(Value, Min(), Max());
  if (v == FAreaStop) return;
  const int64_t old = FAreaStop;
  FAreaStop = v;
  if (v < FAreaStart) SetAreaStart(v);
  update();
  if (OnAreaStopChanged) OnAreaStopChanged(this, old, v);
}

void TScrollZoomBereichBar::SetLocator(int64_t Value) {
  const int64_t v = std::clamp(Value, Min(), Max());
  if (v == FLocator) return;
  const int64_t old = FLocator;
  FLocator = v;
  // Only a move to another column needs a repaint.
  if (const int px = ValueToPixel(v); px != FLocatorPixelPos) {
    FLocatorPixelPos = px;
    update();
  }
  if (OnLocatorChanged) OnLocatorChanged(this, old, v);
}

void TScrollZoomBereichBar::SetColorBereich(const QColor& Value) {
  FColorBereich = Value;
  update();
}

void TScrollZoomBereichBar::SetColorLocator(const QColor& Value) {
  FColorLocator = Value;
  update();
}

void TScrollZoomBereichBar::paintEvent(QPaintEvent* Event) {
  TScrollZoomBar::paintEvent(Event);
  QPainter p(this);
  const int bottom = std::max(0, height() / 2 - 2);
  if (FAreaStart < FAreaStop) {
    const int as = ValueToPixel(FAreaStart);
    int ae = ValueToPixel(FAreaStop);
    if (ae == as) ++ae;
    const int mark = std::min(ae - as, 3);
    p.setPen(FColorBereich);
    p.drawLine(as, 0, as + mark, 0);
    p.drawLine(ae - mark, 0, ae, 0);
    p.drawLine(as, 0, as, bottom);
    p.drawLine(ae, 0, ae, bottom);
  }
  if (FLocator >= Min() && FLocator <= Max()) {
    const int x = ValueToPixel(FLocator);
    p.setPen(FColorLocator);
    p.drawLine(x, 0, x, bottom);
  }
}

void TScrollZoomBereichBar::MoveLocatorWithMouse(const QMouseEvent* Event) {
  if (Mode() != Locator_absolut || !(Event->buttons() & Qt::LeftButton)) return;
  const int w = ClientWidth();
  const double x = Event->position().x();
  const int64_t bereich = Bereich();
  SetLocator(Position() + std::llround(x / w * static_cast<double>(bereich)));
  // Near an edge the view pages so the locator keeps a tenth of the range from it.
  const int64_t a = bereich / 10;
  if (FLocator - Position() < a) {
    const int64_t old = Position();
    SetPosition(FLocator - a);
    if (Position() != old) SetMouseToBaseX(w / 10);
  } else if (FLocator - Position() > bereich - a) {
    const int64_t old = Position();
    SetPosition(FLocator - (bereich - a));
    if (Position() != old) SetMouseToBaseX(w - w / 10);
  }
  if (OnMausChangedLocator) OnMausChangedLocator(this);
}

void TScrollZoomBereichBar::mousePressEvent(QMouseEvent* Event) {
  TScrollZoomBar::mousePressEvent(Event);
  MoveLocatorWithMouse(Event);
}

void TScrollZoomBereichBar::mouseMoveEvent(QMouseEvent* Event) {
  TScrollZoomBar::mouseMoveEvent(Event);
  MoveLocatorWithMouse(Event);
}
