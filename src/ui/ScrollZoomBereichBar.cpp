/*
 * Adds a locator and a marked area to the scroll/zoom bar, and a ruler that covers the visible
 * range instead of the whole one. The upper strip places them with ValueToPixel over the total
 * range, the ruler with RulerPixel over the visible range. Their setters clamp, keep start <=
 * stop, inform the wave view and fire events with old and new value. A press on the ruler,
 * recognised by the base class through its mode, drags the locator and pages the view near the
 * edges.
 */
#include "ui/ScrollZoomBereichBar.h"

#include "core/Globale_Definitionen_Setup.h"
#include "ui/UI_TextRoutines.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Every digit after the first becomes 0: 3742 -> 3000.
int64_t LeadingDigit(int64_t V) {
  // The scale grows only while another digit is left, so it never exceeds the value and cannot
  // overflow. Zero gives zero.
  int64_t scale = 1;
  while (V / scale >= 10) scale *= 10;
  return V / scale * scale;
}

}  // namespace

TScrollZoomBereichBar::TScrollZoomBereichBar(QWidget* AOwner) : TScrollZoomBar(AOwner) {
  setObjectName(QStringLiteral("ScrollZoomBereichBar"));
  // 150 pixels at 96 dpi, scaled with the screen: 225 at 144 dpi.
  FZeitleisteTextDistance = std::max(1, int(std::lround(logicalDpiX() * 150.0 / 96.0)));
}

int64_t TScrollZoomBereichBar::ZeitleisteStep() const {
  const int w = ClientWidth();
  // The number of units one label distance covers. At 600 pixels, distance 150 and a range of
  // 10000 this is 2500, which the plain format rounds to a step of 2000.
  const int64_t t = int64_t(double(FZeitleisteTextDistance) / w * double(std::min(Bereich(), MaxRange)));
  if (TimeFormat == 1) {
    const int64_t rate = std::max<int32_t>(SampleRate, 1);
    // Rounded in milliseconds so that the labels fall on round times: 12000 units at rate 48000
    // are 250 ms, rounded to 200 ms, a step of 9600 units.
    const int64_t ms = LeadingDigit(std::max<int64_t>(0, int64_t(__int128(t) * 1000 / rate)));
    return std::max<int64_t>(int64_t(__int128(ms) * rate / 1000), rate / 1000);
  }
  // At least 1, because PaintRuler takes a remainder by the step and advances by it.
  return std::max<int64_t>(LeadingDigit(std::max<int64_t>(t, 0)), 1);
}

int TScrollZoomBereichBar::RulerPixel(int64_t Value) const {
  const TWaveViewBaseControl* view = WaveViewControl();
  const int64_t sub = view ? view->ScrollPosition10000() : -1;
  // A view that scrolls in fractions supplies a finer left edge: 125000 means 12.5. With a range
  // of 100 on 1000 pixels, value 20 is then at pixel 75.
  const double left = sub >= 0 ? double(sub) / 10000.0 : double(Position());
  const double x = (double(Value) - left) / double(std::max<int64_t>(Bereich(), 1)) * ClientWidth();
  // Limited before rounding, so values far outside the view still fit an int.
  return int(std::lround(std::clamp(x, -1e9, 1e9)));
}

int TScrollZoomBereichBar::PositionToPixel(int64_t Value) const {
  // An owner's function replaces the calculation entirely; PaintRuler honours it as well.
  if (OnOwnPositionToPixelFunction) return OnOwnPositionToPixelFunction(Value);
  const double x = double(Value - Position()) / double(std::max<int64_t>(Bereich(), 1)) * ClientWidth();
  return int(std::lround(std::clamp(x, -1e9, 1e9)));
}

void TScrollZoomBereichBar::SetWaveViewControl(TWaveViewBaseControl* View) {
  TScrollZoomBar::SetWaveViewControl(View);
  if (!View || !View->HasLocator()) return;
  const bool was = Aktualisiere_WaveView;
  // While the view's state is copied in, the setters must not push half-copied values back to it.
  // The earlier setting is restored afterwards, not simply true.
  Aktualisiere_WaveView = false;
  SetAreaStop(View->ViewAreaStop());
  SetAreaStart(View->ViewAreaStart());
  SetLocator(View->ViewLocator());
  Aktualisiere_WaveView = was;
  update();
}

void TScrollZoomBereichBar::UpdateWaveView() {
  TScrollZoomBar::UpdateWaveView();
  TWaveViewBaseControl* view = WaveViewControl();
  if (Aktualisiere_WaveView && view && view->HasLocator()) view->SetViewLocatorAndArea(FLocator, FAreaStart, FAreaStop);
}

void TScrollZoomBereichBar::SetAreaStart(int64_t Value) {
  const int64_t v = std::clamp(Value, Min(), Max());
  if (v == FAreaStart) return;
  const int64_t old = FAreaStart;
  FAreaStart = v;
  // The new start is already stored, so the nested call finds a valid order and does not recurse
  // back. With area 100..200, start 300 first moves the stop to 300 and fires its event, then the
  // start's event follows.
  if (FAreaStop < v) SetAreaStop(v);
  update();
  UpdateWaveView();
  if (OnAreaStartChanged) OnAreaStartChanged(this, old, v);
}

void TScrollZoomBereichBar::SetAreaStop(int64_t Value) {
  const int64_t v = std::clamp(Value, Min(), Max());
  if (v == FAreaStop) return;
  const int64_t old = FAreaStop;
  FAreaStop = v;
  // The same in the other direction: with area 100..200, stop 50 pulls the start down to 50 and
  // leaves an empty area.
  if (v < FAreaStart) SetAreaStart(v);
  update();
  UpdateWaveView();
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
    UpdateWaveView();
  }
  // Outside the column test, so listeners hear of each changed value, even one within the same
  // pixel column.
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
  // The base class paints first and its painter ends on return; only one painter may be active on
  // a widget. It also calls the PaintRuler override below.
  TScrollZoomBar::paintEvent(Event);
  QPainter p(this);
  const int bottom = std::max(0, height() / 2 - 2);
  if (FAreaStart < FAreaStop) {
    const int as = ValueToPixel(FAreaStart);
    int ae = ValueToPixel(FAreaStop);
    // An area narrower than a pixel column still gets a width of 1.
    if (ae == as) ++ae;
    const int mark = std::min(ae - as, 3);
    p.setPen(FColorBereich);
    p.drawLine(as, 0, as + mark, 0);
    p.drawLine(ae - mark, 0, ae, 0);
    p.drawLine(as, 0, as, bottom);
    p.drawLine(ae, 0, ae, bottom);
  }
  // New limits do not move the locator. Outside them it is not drawn, since ValueToPixel would
  // show it at the edge.
  if (FLocator >= Min() && FLocator <= Max()) {
    const int x = ValueToPixel(FLocator);
    p.setPen(FColorLocator);
    p.drawLine(x, 0, x, bottom);
  }
  if (OnOwnPainting) OnOwnPainting(this, p);
}

void TScrollZoomBereichBar::PaintRuler(QPainter& p) {
  const int h = std::max(height(), 1), w = ClientWidth();
  const int top = RulerTop();
  const QPalette& pal = palette();
  const int64_t step = ZeitleisteStep();
  const int64_t pos = Position(), bereich = Bereich();
  // One mapping for ticks, labels and brackets, so they stay aligned.
  const auto pixel = [&](int64_t v) { return OnOwnPositionToPixelFunction ? OnOwnPositionToPixelFunction(v) : RulerPixel(v); };
  // Bounded so a tiny step on a huge range cannot stall the paint.
  int labels = 0;
  // Starts at a multiple of the step, at or before the left edge for positions from 0 up: position
  // 4500 with step 2000 begins at 4000, so a label partly scrolled out still shows its end.
  for (int64_t v = pos - pos % step; v < pos + bereich && labels < 4000; v += step, ++labels) {
    const int x = pixel(v);
    p.setPen(QColor(0, 128, 128));
    p.drawLine(x, h - 3, x, h);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(x + 1, h - 3, x + 1, h);
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(QPoint(x + 3, top - 1 + p.fontMetrics().ascent()), SamplesToStr(v, SampleRate, TimeFormat, true));
  }
  // Brackets of the area on the ruler.
  if (FAreaStart < FAreaStop && FAreaStop > pos && FAreaStart < pos + bereich) {
    const int f = pixel(FAreaStart), g = pixel(FAreaStop);
    const int m = std::min(g - f, 3);
    p.setPen(FColorBereich);
    // Each bracket is drawn only if its own edge is on the ruler, with its tick pointing into the
    // area.
    if (f >= 0 && f <= w - 3) p.drawPolyline(QPolygon({QPoint(f, h), QPoint(f, top), QPoint(f + m, top)}));
    if (g >= 0 && g <= w - 3) p.drawPolyline(QPolygon({QPoint(g, h), QPoint(g, top), QPoint(g - m, top)}));
  }
}

void TScrollZoomBereichBar::MoveLocatorWithMouse(const QMouseEvent* Event) {
  if (Mode() != Locator_absolut || !(Event->buttons() & Qt::LeftButton)) return;
  const int w = ClientWidth();
  const double x = Event->position().x();
  const int64_t bereich = Bereich();
  // Relative to the visible range: x = 150 of 600 pixels with position 2000 and range 1000 gives
  // 2250.
  SetLocator(Position() + std::llround(x / w * static_cast<double>(bereich)));
  // Near an edge the view pages so the locator keeps a tenth of the range from it.
  const int64_t a = bereich / 10;
  if (FLocator - Position() < a) {
    const int64_t old = Position();
    SetPosition(FLocator - a);
    // In that example a locator at 2050 moves the view to 1950, and the pointer goes to column 60,
    // where the locator now stands. If the view is already at its end, the pointer stays.
    if (Position() != old) SetMouseToBaseX(w / 10);
  } else if (FLocator - Position() > bereich - a) {
    const int64_t old = Position();
    // Mirrored at the right: a locator at 2950 moves the view to 2050 and the pointer to column
    // 540.
    SetPosition(FLocator - (bereich - a));
    if (Position() != old) SetMouseToBaseX(w - w / 10);
  }
  if (OnMausChangedLocator) OnMausChangedLocator(this);
}

void TScrollZoomBereichBar::mousePressEvent(QMouseEvent* Event) {
  // Must come first, because it sets the mode that MoveLocatorWithMouse checks.
  TScrollZoomBar::mousePressEvent(Event);
  MoveLocatorWithMouse(Event);
}

void TScrollZoomBereichBar::mouseMoveEvent(QMouseEvent* Event) {
  // The base class acts only while the range is dragged, the next call only in locator mode, so
  // one move never does both.
  TScrollZoomBar::mouseMoveEvent(Event);
  MoveLocatorWithMouse(Event);
}
