/*
 * Couples a self-painting panel to a horizontal scroll/zoom bar. The panel keeps a value range and
 * maps pixel columns to values and back; its area and locator are drawn through that mapping, and
 * its base setters store a value and ask for a repaint. SetDataPanel first loads the bar from the
 * panel and then installs handlers, so later changes of range and position flow from the bar to
 * the panel.
 */
#include "ui/ScrollZoomViewer.h"

#include <QGridLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
using i128 = __int128;
// Plain C++ division cuts towards zero and would fold the pixels on both sides of 0 together: -1 /
// 3 is 0, while FloorDiv(-1, 3) is -1. B must be above 0.
i128 FloorDiv(i128 A, i128 B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }
i128 CeilDiv(i128 A, i128 B) { return A >= 0 ? (A + B - 1) / B : -((-A) / B); }
}  // namespace

TScrollZoomViewerPanel::TScrollZoomViewerPanel(QWidget* AOwner) : QWidget(AOwner) {
  // The panel paints every pixel itself: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setObjectName(QStringLiteral("ScrollZoomViewerPanel"));
}

void TScrollZoomViewerPanel::SetMin(int64_t Value) { FMin = Value; update(); }
void TScrollZoomViewerPanel::SetMax(int64_t Value) { FMax = Value; update(); }
void TScrollZoomViewerPanel::SetBereich(int64_t Value) { FBereich = std::max<int64_t>(Value, 1); update(); }
void TScrollZoomViewerPanel::SetPosition(int64_t Value) { FPosition = Value; update(); }
void TScrollZoomViewerPanel::SetLocator(int64_t Value) { FLocator = Value; update(); }
void TScrollZoomViewerPanel::SetAreaStart(int64_t Value) { FAreaStart = Value; update(); }
void TScrollZoomViewerPanel::SetAreaStop(int64_t Value) { FAreaStop = Value; update(); }

// Rounds up to the first value that falls into column X. With 300 pixels for 1000 values, column 1
// gives ceil(3.33) = 4, and XPositionToPixel(4) = floor(1.2) leads back to 1; value 3 would still
// land in column 0.
int64_t TScrollZoomViewerPanel::XPixelToPosition(int X) const {
  const int w = std::max(width(), 1);
  return GetPosition() + int64_t(CeilDiv(i128(X) * std::max<int64_t>(GetBereich(), 1), w));
}

int TScrollZoomViewerPanel::XPositionToPixel(int64_t Position) const {
  const int w = std::max(width(), 1);
  // GetBereich is virtual and an override may return 0, so the divisor is held at 1 here as well
  // as in SetBereich.
  const i128 px = FloorDiv(i128(Position - GetPosition()) * w, std::max<int64_t>(GetBereich(), 1));
  // Far outside the view: pinned just beyond the edges so that drawing stays sane.
  return int(std::clamp<i128>(px, -w, 2 * i128(w)));
}

// With a height of 101, factor 1 is row 0, 0.25 is row 75 and 0 is row 100, the last visible one.
int TScrollZoomViewerPanel::YFaktorToPixel(double Faktor) const {
  const int h = std::max(height() - 1, 1);
  return int(std::lround((1.0 - Faktor) * h));
}

double TScrollZoomViewerPanel::YPixelToFaktor(int Y) const {
  const int h = std::max(height() - 1, 1);
  return 1.0 - double(Y) / h;
}

// An override must still cover the whole rectangle, because Qt erases nothing behind this widget.
void TScrollZoomViewerPanel::PaintBkGnd(QPainter& Canvas) { Canvas.fillRect(rect(), palette().color(QPalette::Base)); }

void TScrollZoomViewerPanel::PaintContents(QPainter& Canvas) {
  const int a = XPositionToPixel(GetAreaStart()), b = XPositionToPixel(GetAreaStop());
  // An empty area (start equal to stop, as after creation) draws nothing.
  if (b > a) Canvas.fillRect(QRect(a, 0, b - a, height()), palette().color(QPalette::Highlight).lighter(160));
}

void TScrollZoomViewerPanel::PaintLocator(QPainter& Canvas) {
  const int x = XPositionToPixel(GetLocator());
  Canvas.setPen(palette().color(QPalette::Highlight));
  Canvas.drawLine(x, 0, x, height());
}

void TScrollZoomViewerPanel::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  PaintBkGnd(canvas);
  PaintContents(canvas);
  PaintLocator(canvas);
}

// ---------------------------------------------------------------------------------------

TScrollZoomViewerComponent::TScrollZoomViewerComponent(QWidget* AOwner) : QWidget(AOwner) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  HScrollBar = new TScrollZoomBar(this);
  VScrollBar = new TVerticalWindowBar(this);
  grid->addWidget(VScrollBar, 0, 1);
  grid->addWidget(HScrollBar, 1, 0);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(0, 1);
}

void TScrollZoomViewerComponent::SetDataPanel(TScrollZoomViewerPanel* Panel) {
  FPanel = Panel;
  if (!Panel) return;
  // The component becomes the Qt parent and deletes the panel with itself.
  Panel->setParent(this);
  static_cast<QGridLayout*>(layout())->addWidget(Panel, 0, 0);
  HScrollBar->SetMin(Panel->GetMin());
  HScrollBar->SetMax(Panel->GetMax());
  HScrollBar->SetBereich(Panel->GetBereich());
  HScrollBar->SetPosition(Panel->GetPosition());
  // The handlers look up FPanel when they run, so SetDataPanel(nullptr) silences them without
  // removing them.
  HScrollBar->OnPositionChanged = [this](QObject*) {
    if (FPanel) FPanel->SetPosition(HScrollBar->Position());
  };
  HScrollBar->OnBereichChanged = [this](QObject*) {
    if (FPanel) FPanel->SetBereich(HScrollBar->Bereich());
  };
  HScrollBar->OnMinChanged = [this](QObject*) {
    if (FPanel) FPanel->SetMin(HScrollBar->Min());
  };
  HScrollBar->OnMaxChanged = [this](QObject*) {
    if (FPanel) FPanel->SetMax(HScrollBar->Max());
  };
  // Changing the parent hides a widget, so it has to be shown again.
  Panel->show();
}

void TScrollZoomViewerComponent::SetSampleRate(int32_t Value) {
  // The rate is a plain field of the bar; without the explicit update the old ruler would stay on
  // screen.
  HScrollBar->SampleRate = Value;
  HScrollBar->update();
}
