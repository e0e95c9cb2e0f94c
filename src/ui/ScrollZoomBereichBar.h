#pragma once
// TScrollZoomBereichBar: the scroll/zoom bar that also shows a marked area and a locator in
// its overview strip, and lets the operator drag the locator along the time ruler (the view
// pages so the locator stays a tenth of the range from the edge). The timeline and the wave
// editor use it. GUI thread only.

#include "ui/ScrollZoomBar.h"

#include <QColor>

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

  // (sender, old value, new value), after the value changed.
  using TValueChangedEvent = std::function<void(QObject* Sender, int64_t From, int64_t To)>;
  TValueChangedEvent OnAreaStartChanged, OnAreaStopChanged, OnLocatorChanged;
  // The operator moved the locator with the mouse.
  std::function<void(QObject* Sender)> OnMausChangedLocator;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  void MoveLocatorWithMouse(const QMouseEvent* Event);

  int64_t FAreaStart = 0;
  int64_t FAreaStop = 0;
  int64_t FLocator = -1;
  QColor FColorBereich = QColor(128, 128, 128);
  QColor FColorLocator = QColor(0, 128, 128);
  int FLocatorPixelPos = -1;
};
