/*
 * Draws a wave with a marked area behind it and a locator line on top, and lets the mouse move
 * both. Press, move and release events all run through one handler, which keeps the current drag
 * mode between events and changes positions mostly through the setters. The setters clamp to the
 * file, repaint just the touched columns, bring the range bar up to date and then call the move
 * hooks. Painting records the locator's column, and both the hit test and the next strip repaint
 * rely on it.
 */
#include "audio_tracks/WaveEditControl.h"

#include "core/Globale_Definitionen_Cursors.h"
#include "ui/ScrollZoomBereichBar.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int kMarkAreaCursor = 111;
}  // namespace

TWaveEditControl::TWaveEditControl(QWidget* AOwner) : TWaveViewControl(AOwner) {
  setObjectName(QStringLiteral("WaveEditControl"));
  // Moves must arrive without a button held too, since the handler shows the drag cursor on hover.
  setMouseTracking(true);
}

TWaveEditControl::~TWaveEditControl() {
  OnMouseMoveLocator = OnMouseMoveLocatorRightClick = OnMoveLocator = nullptr;
  OnMouseMoveMarkedSampleStart = OnMouseMoveMarkedSampleStop = OnMoveMarkedSampleStart = OnMoveMarkedSampleStop = nullptr;
}

// Both ends are inclusive, so (px - 1, px + 2) repaints four columns. From must not exceed To; a
// strip wholly outside the view is dropped.
void TWaveEditControl::InvalidateStrip(int From, int To) {
  if (To < 0 || From > width()) return;
  update(QRect(From, 0, To - From + 1, height()));
}

void TWaveEditControl::SetLocator(int32_t Value) {
  // min before max, so a negative file length still ends at 0, where std::clamp would be given an
  // invalid range.
  const int32_t v = std::max(std::min(Value, FileLength()), 0);
  if (v == FLocator) return;
  FLocator = v;
  if (!FHide_Locator) {
    const int px = Sample_to_Pixel(v);
    // When zoomed out, neighbouring samples share a column and nothing needs repainting, yet the
    // bar and OnMoveLocator below still learn of the new position.
    if (px != LocatorPixel) {
      InvalidateStrip(LocatorPixel - 1, LocatorPixel + 2);
      LocatorPixel = px;
      InvalidateStrip(px, px);
    }
  }
  UpdateScrollZoomBar();
  if (OnMoveLocator) OnMoveLocator(this);
}

void TWaveEditControl::SetMarkedSampleStart(int32_t Value) {
  const int32_t v = std::clamp(Value, 0, std::max(FileLength(), 0));
  if (v == FMarkedSampleStart) return;
  // The stop moves first so that start <= stop holds throughout. With 100..200, a start of 300
  // first gives 100..300 and then 300..300, an empty area. The stop's hook therefore runs before
  // the start's. The two setters call each other, but the nested call finds the order already
  // right and goes no deeper.
  if (FMarkedSampleStop < v) SetMarkedSampleStop(v);
  const int a = Sample_to_Pixel(FMarkedSampleStart), b = Sample_to_Pixel(v);
  FMarkedSampleStart = v;
  InvalidateStrip(std::min(a, b) - 1, std::max(a, b) + 1);
  UpdateScrollZoomBar();
  if (OnMoveMarkedSampleStart) OnMoveMarkedSampleStart(this);
}

void TWaveEditControl::SetMarkedSampleStop(int32_t Value) {
  const int32_t v = std::clamp(Value, 0, std::max(FileLength(), 0));
  if (v == FMarkedSampleStop) return;
  // Mirror of the start setter: with 100..200, a stop of 50 first pulls the start to 50 and ends
  // as 50..50.
  if (v < FMarkedSampleStart) SetMarkedSampleStart(v);
  const int a = Sample_to_Pixel(FMarkedSampleStop), b = Sample_to_Pixel(v);
  FMarkedSampleStop = v;
  InvalidateStrip(std::min(a, b) - 1, std::max(a, b) + 1);
  UpdateScrollZoomBar();
  if (OnMoveMarkedSampleStop) OnMoveMarkedSampleStop(this);
}

bool TWaveEditControl::IsSampleInArea(int64_t Sample) const {
  // Both ends belong to the area, but equal ends mean no area, so even the sample at that position
  // is outside.
  return HasArea() && FMarkedSampleStart <= Sample && Sample <= FMarkedSampleStop;
}

void TWaveEditControl::SetColorLocator(const QColor& Value) {
  FColorLocator = Value;
  update();
}

void TWaveEditControl::SetColorBereich(const QColor& Value) {
  FColorBereich = Value;
  update();
}

// The cap of 4900 keeps each margin at 49 % of the width, so the left and right margins cannot
// overlap.
void TWaveEditControl::SetScrollFaktor(int64_t Value) { FScrollfaktor = std::clamp<int64_t>(Value, 100, 4900); }

void TWaveEditControl::SetHide_Locator(bool Value) {
  if (Value == FHide_Locator) return;
  FHide_Locator = Value;
  InvalidateStrip(LocatorPixel - 1, LocatorPixel + 2);
  // The old line must be gone before the picture moves.
  if (Value && isVisible()) repaint(QRect(LocatorPixel - 1, 0, 4, height()));
}

int32_t TWaveEditControl::Scrolle(int32_t Pixels) {
  const bool was = FHide_Locator;
  // The former state is put back afterwards, so a caller that had already hidden the locator finds
  // it still hidden.
  SetHide_Locator(true);
  const int32_t moved = TWaveViewControl::Scrolle(Pixels);
  SetHide_Locator(was);
  return moved;
}

int32_t TWaveEditControl::ScrollSetLocator(int32_t Pixels, int32_t NewLocator) {
  const bool was = FHide_Locator;
  SetHide_Locator(true);
  const int32_t moved = TWaveViewControl::Scrolle(Pixels);
  // While hidden, the locator changes its value, bar and hook but leaves LocatorPixel alone; the
  // next paint with a visible line works out the column.
  SetLocator(NewLocator);
  SetHide_Locator(was);
  return moved;
}

void TWaveEditControl::UpdateScrollZoomBar() {
  TWaveViewControl::UpdateScrollZoomBar();
  auto* bar = qobject_cast<TScrollZoomBereichBar*>(ScrollZoomBar());
  // A missing bar or one of another class gives null here, and then only the base class part has
  // run. The same happens while SetViewLocatorAndArea holds the flag down.
  if (!Aktualisiere_ScrollZoom || !bar) return;
  bar->Aktualisiere_WaveView = false;
  bar->SetLocator(FLocator);
  bar->SetAreaStart(FMarkedSampleStart);
  bar->SetAreaStop(FMarkedSampleStop);
  bar->Aktualisiere_WaveView = true;
}

void TWaveEditControl::SetViewLocatorAndArea(int64_t Locator, int64_t Start, int64_t Stop) {
  // Clamping comes before narrowing: 3000000000 becomes 2147483647 instead of wrapping negative,
  // and the setters then cut it to the file length.
  const auto frames = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  Aktualisiere_ScrollZoom = false;
  SetLocator(frames(Locator));
  SetMarkedSampleStart(frames(Start));
  // Set last, the stop wins over a start beyond it: 300 and 200 end as 200..200. The move hooks
  // run as for any other change.
  SetMarkedSampleStop(frames(Stop));
  Aktualisiere_ScrollZoom = true;
}

void TWaveEditControl::paintEvent(QPaintEvent* Event) {
  const QRect clip = Event->rect();
  // QRect::right() is the last column inside, so the + 1 makes the range half-open.
  const int left = clip.left(), right = clip.right() + 1;
  FillCache(left, right);
  QPainter p(this);
  const int w = width(), h = height();
  if (!HasArea()) {
    p.fillRect(QRect(0, 0, w, h), Color());
  } else {
    // Either end may lie outside the view. With ps = -20, pe = 30 and w = 100, the left part is 0
    // wide, the band shows in columns 0 to 29 and the right part is 70 wide.
    const int ps = Sample_to_Pixel(FMarkedSampleStart);
    int pe = Sample_to_Pixel(FMarkedSampleStop);
    if (pe == ps) ++pe;  // an area is at least one pixel wide
    p.fillRect(QRect(0, 0, std::max(ps, 0), h), Color());
    p.fillRect(QRect(ps, 0, pe - ps, h), FColorBereich);
    p.fillRect(QRect(pe, 0, std::max(w - pe, 0), h), Color());
  }
  DrawColumns(p, left, right);
  if (!FHide_Locator) {
    // Scrolling or zooming puts the same sample in another column, so the column is worked out
    // afresh on each paint.
    LocatorPixel = Sample_to_Pixel(FLocator);
    if (LocatorPixel >= 0 && LocatorPixel <= w) {
      p.setPen(FColorLocator);
      p.drawLine(LocatorPixel, 0, LocatorPixel, h);
    }
  }
}

int32_t TWaveEditControl::SampleAt(int X) const {
  // A drag can leave the widget, so x may be negative or beyond the width; the result then stops
  // at 0 or at the file length.
  return int32_t(std::clamp<int64_t>(Pixel_to_Sample(X), 0, std::max(FileLength(), 0)));
}

void TWaveEditControl::mousePressEvent(QMouseEvent* Event) {
  TWaveViewControl::mousePressEvent(Event);
  MouseHandler(Event);
}

void TWaveEditControl::mouseMoveEvent(QMouseEvent* Event) {
  TWaveViewControl::mouseMoveEvent(Event);
  MouseHandler(Event);
}

void TWaveEditControl::mouseReleaseEvent(QMouseEvent* Event) {
  TWaveViewControl::mouseReleaseEvent(Event);
  MouseHandler(Event);
}

// One event can pass through several steps: a press picks the mode and already drags with it. Qt
// leaves the released button out of buttons() on a release, which is how the last step recognises
// the end of a drag.
void TWaveEditControl::MouseHandler(QMouseEvent* Event) {
  const int x = int(Event->position().x());
  const Qt::MouseButtons buttons = Event->buttons();
  const bool left = buttons & Qt::LeftButton, right = buttons & Qt::RightButton;
  const bool ctrl = Event->modifiers() & Qt::ControlModifier;
  const QEvent::Type type = Event->type();

  // 1. Choosing what a drag moves.
  if (FModus == wemIdle) {
    bool chosen = false;
    QCursor cursor(Qt::SizeHorCursor);
    if (!HasArea()) {
      if (right) {
        // Written directly, so no move hook runs for this empty area. Whichever way the drag goes,
        // the start case below either moves the start or hands over to the stop.
        FMarkedSampleStart = FMarkedSampleStop = SampleAt(x);
        FModus = Move_MarkedSampleStart;
        chosen = true;
      }
    } else {
      const int ps = Sample_to_Pixel(FMarkedSampleStart), pe = Sample_to_Pixel(FMarkedSampleStop);
      // With edges at columns 100 and 200, 97 to 100 grabs the start and 199 to 203 the stop. In a
      // very narrow area the zones overlap and the start wins, as it is tested first.
      if (x >= ps - 3 && x <= ps) {
        chosen = true;
        if (left || right) FModus = Move_MarkedSampleStart;
      } else if (x >= pe - 1 && x <= pe + 3) {
        chosen = true;
        if (left || right) FModus = Move_MarkedSampleStop;
      }
    }
    // Area edges take precedence; the locator is grabbed within two columns only where no edge was
    // hit.
    if (!chosen && std::abs(x - LocatorPixel) <= 2) {
      chosen = true;
      if (left) FModus = Move_Locator;
    }
    if (FModus == wemIdle && left) {
      FModus = Move_Locator;  // a left click anywhere moves the locator
      chosen = true;
    }
    if (MarkNewArea && FModus == wemIdle) {
      cursor = GetScreenCursor(kMarkAreaCursor);
      chosen = true;
    }
    if (chosen) setCursor(cursor);
    else unsetCursor();
  }

  // 2. Dragging.
  if (left || right) {
    switch (FModus) {
      case Move_Locator:
        // Pressing the right button during a left drag calls its own hook and leaves the locator
        // where it is.
        if (left && type == QEvent::MouseButtonPress && Event->button() == Qt::RightButton) {
          if (OnMouseMoveLocatorRightClick) OnMouseMoveLocatorRightClick(this);
          break;
        }
        SetLocator(SampleAt(x));
        AutoScroll(x);
        if ((type == QEvent::MouseMove || type == QEvent::MouseButtonPress) && buttons == Qt::LeftButton &&
            OnMouseMoveLocator)
          OnMouseMoveLocator(this);
        if (left && (ctrl || MarkNewArea)) {
          // Ctrl + left, or a drag after "Create a new area", draws a new area from here.
          MarkNewArea = false;
          const int32_t s = SampleAt(x);
          // The start is written first so that the setter below sees no crossing. It repaints only
          // the stop's strip, hence the full update() that clears the old band.
          FMarkedSampleStart = s;
          SetMarkedSampleStop(s);
          FModus = Move_MarkedSampleStart;
          update();
        }
        break;
      case Move_MarkedSampleStop: {
        const int32_t v = SampleAt(x);
        // With 100..200 dragged to 80, the stop is parked on 100 and the start goes to 80, giving
        // 80..100. Setting the stop to 80 directly would pull the start along and empty the area.
        if (v < FMarkedSampleStart) {
          // The drag crosses the start and goes on with it.
          SetMarkedSampleStop(FMarkedSampleStart);
          FModus = Move_MarkedSampleStart;
          SetMarkedSampleStart(v);
        } else {
          SetMarkedSampleStop(v);
        }
        AutoScroll(x);
        if (OnMouseMoveMarkedSampleStop) OnMouseMoveMarkedSampleStop(this);
        break;
      }
      case Move_MarkedSampleStart: {
        const int32_t v = SampleAt(x);
        // Mirror case: 100..200 with the start dragged to 250 becomes 200..250, and the drag goes
        // on with the stop.
        if (FMarkedSampleStop < v) {
          SetMarkedSampleStart(FMarkedSampleStop);
          FModus = Move_MarkedSampleStop;
          SetMarkedSampleStop(v);
        } else {
          SetMarkedSampleStart(v);
        }
        AutoScroll(x);
        if (OnMouseMoveMarkedSampleStart) OnMouseMoveMarkedSampleStart(this);
        break;
      }
      case wemIdle:
        break;
    }
  }

  // 3. The context menu on a right release without the left button.
  if (type == QEvent::MouseButtonRelease && Event->button() == Qt::RightButton && !left && PopupMenu &&
      (FModus == wemIdle || !HasArea()))
    PopupMenu->popup(mapToGlobal(Event->position().toPoint()));

  // 4. The end of a drag.
  if (!left && !right && FModus != wemIdle) {
    // The mode is reset only after the menu test, which needs it: a right drag that drew an area
    // opens no menu, a right click that left it empty does.
    unsetCursor();
    FModus = wemIdle;
  }
}

void TWaveEditControl::AutoScroll(int X) {
  const int w = width();
  // A width of 800 and a factor of 1500 give margins of 120 columns.
  const int m = int(std::lround(double(w) * double(FScrollfaktor) / 10000.0));
  int edge = -1;
  if (X < m && SamplePos_links() > 0) edge = m;
  else if (X > w - m && int64_t(SamplePos_links()) + SampleBereich() < FileLength()) edge = w - m;
  if (edge < 0) return;
  // The deeper the pointer is in the margin, the faster it scrolls: at width 800 and margin 120, X
  // = 790 asks for 110 columns and X = 20 for -100.
  const int32_t moved = Scrolle(X - edge);
  if (moved == 0) return;
  // The pointer stays on the same frame while the view moves under it.
  if (underMouse()) QCursor::setPos(QCursor::pos() - QPoint(moved, 0));
}
