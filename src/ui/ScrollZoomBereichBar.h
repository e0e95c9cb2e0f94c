#pragma once
// TScrollZoomBereichBar: the scroll/zoom bar that also shows a marked area and a locator in
// its overview strip, and lets the operator drag the locator along the time ruler (the view
// pages so the locator stays a tenth of the range from the edge). The timeline and the wave
// editor use it. GUI thread only.

#include "ui/ScrollZoomBar.h"

#include <QColor>

#include <algorithm>
#include <cstdint>
#include <functional>

class TScrollZoomBereichBar : public TScrollZoomBar {
  Q_OBJECT
 public:
  explicit TScrollZoomBereichBar(QWidget* AOwner = nullptr);

  int64_t AreaStart() const { return FAreaStart; }
  int64_t AreaStop() const { return FAreaStop; }
  int64_t Locator() const { return FLocator; }
  // Clamped to Min..Max; a start behind the stop moves the stop along (and the other way).
  void SetAreaStart(int64_t Value);
  void SetAreaStop(int64_t Value);
  // Clamped to Min..Max; -1 after creation.
  void SetLocator(int64_t Value);

  QColor ColorBereich() const { return FColorBereich; }
  QColor ColorLocator() const { return FColorLocator; }
  void SetColorBereich(const QColor& Value);
  void SetColorLocator(const QColor& Value);
  // The overview column the locator was last shown at; -1 none.
  int LocatorPixelPos() const { return FLocatorPixelPos; }

  // Wanted distance between ruler labels: 150 px at 96 dpi.
  int ZeitleisteTextDistance() const { return FZeitleisteTextDistance; }
  void SetZeitleisteTextDistance(int Value) { FZeitleisteTextDistance = std::max(1, Value); }
  // Units between two ruler labels for the visible range, the width and the time format: the
  // leading digit of the range per label distance (in ms of SampleRate in the time format).
  int64_t ZeitleisteStep() const;
  // Ruler and area marks: the hook when set, else the visible range over the width.
  int PositionToPixel(int64_t Position) const;

  // Links View; an editing view's locator and area are copied into the bar.
  void SetWaveViewControl(TWaveViewBaseControl* View) override;

  // (sender, old value, new value), after the value changed.
  using TValueChangedEvent = std::function<void(QObject* Sender, int64_t From, int64_t To)>;
  TValueChangedEvent OnAreaStartChanged, OnAreaStopChanged, OnLocatorChanged;
  // The operator moved the locator with the mouse.
  std::function<void(QObject* Sender)> OnMausChangedLocator;
  // Called at the end of every paint.
  std::function<void(QObject* Sender, class QPainter& P)> OnOwnPainting;
  // Replaces the position-to-pixel mapping of the ruler and the area brackets.
  std::function<int(int64_t Position)> OnOwnPositionToPixelFunction;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

  void PaintRuler(QPainter& P) override;
  void UpdateWaveView() override;

 private:
  void MoveLocatorWithMouse(const QMouseEvent* Event);
  // The ruler's mapping without the hook: left is the linked view's sub-unit position.
  int RulerPixel(int64_t Position) const;

  int64_t FAreaStart = 0;
  int64_t FAreaStop = 0;
  int64_t FLocator = -1;
  QColor FColorBereich = QColor(128, 128, 128);
  QColor FColorLocator = QColor(0, 128, 128);
  int FLocatorPixelPos = -1;
  int FZeitleisteTextDistance = 150;
};
