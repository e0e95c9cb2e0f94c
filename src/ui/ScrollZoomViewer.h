#pragma once
// A scroll-and-zoom viewer: a data panel that shows Bereich values from Position on, with a
// horizontal scroll/zoom bar under it and a vertical bar beside it.

#include "ui/ScrollZoomBar.h"

#include <QWidget>

#include <cstdint>

class QPainter;

class TScrollZoomViewerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TScrollZoomViewerPanel(QWidget* AOwner = nullptr);

  // Read and written through the virtual accessors, in this order.
  virtual int64_t GetMin() const { return FMin; }
  virtual void SetMin(int64_t Value);
  virtual int64_t GetMax() const { return FMax; }
  virtual void SetMax(int64_t Value);
  virtual int64_t GetBereich() const { return FBereich; }
  virtual void SetBereich(int64_t Value);
  virtual int64_t GetPosition() const { return FPosition; }
  virtual void SetPosition(int64_t Value);
  virtual int64_t GetLocator() const { return FLocator; }
  virtual void SetLocator(int64_t Value);
  virtual int64_t GetAreaStart() const { return FAreaStart; }
  virtual void SetAreaStart(int64_t Value);
  virtual int64_t GetAreaStop() const { return FAreaStop; }
  virtual void SetAreaStop(int64_t Value);

  // Pixel column <-> value index over the visible range; exact at both ends.
  int64_t XPixelToPosition(int X) const;
  int XPositionToPixel(int64_t Position) const;
  // Factor 0..1 <-> pixel row, 1 at the top.
  int YFaktorToPixel(double Faktor) const;
  double YPixelToFaktor(int Y) const;

 protected:
  // Called in this order when the panel paints.
  virtual void PaintBkGnd(QPainter& Canvas);
  virtual void PaintContents(QPainter& Canvas);
  virtual void PaintLocator(QPainter& Canvas);
  void paintEvent(QPaintEvent* Event) override;

 private:
  int64_t FMin = 0, FMax = 1000, FBereich = 1000, FPosition = 0, FLocator = 0, FAreaStart = 0, FAreaStop = 0;
};

class TScrollZoomViewerComponent : public QWidget {
  Q_OBJECT
 public:
  explicit TScrollZoomViewerComponent(QWidget* AOwner = nullptr);

  // Places the panel in the client area and links the bars with it.
  void SetDataPanel(TScrollZoomViewerPanel* Panel);
  TScrollZoomViewerPanel* DataPanel() const { return FPanel; }
  void SetSampleRate(int32_t Value);
  int32_t SampleRate() const { return HScrollBar->SampleRate; }

  TScrollZoomBar* HScrollBar = nullptr;
  TVerticalWindowBar* VScrollBar = nullptr;

 private:
  TScrollZoomViewerPanel* FPanel = nullptr;
};
