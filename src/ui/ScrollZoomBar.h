#pragma once
// The 64-bit scroll/zoom bar: an overview strip of the whole range Min..Max with the visible
// range (Position, Bereich) marked, over a time ruler; and the vertical bar of the viewers.

#include <QScrollBar>
#include <QWidget>

#include <cstdint>
#include <functional>

class TScrollZoomBar;

// The wave view a bar drives (audio editors).
class TWaveViewBaseControl {
 public:
  virtual ~TWaveViewBaseControl() = default;
  virtual void SetupScrollZoomBar(TScrollZoomBar* Bar) = 0;
  virtual void TakePositionFromScrollZoomBar(TScrollZoomBar* Bar) = 0;
  virtual void ScrollFromOverview(TScrollZoomBar* Bar, int64_t NewPosition) = 0;
  virtual void ScrollFromBereich(TScrollZoomBar* Bar, int64_t NewPosition) = 0;

  // An editing view carries a locator and a marked area the bar mirrors (src/ui sits below the
  // editors, so the bar asks through these instead of knowing the class).
  virtual bool HasLocator() const { return false; }
  virtual int64_t ViewLocator() const { return 0; }
  virtual int64_t ViewAreaStart() const { return 0; }
  virtual int64_t ViewAreaStop() const { return 0; }
  // Sets them without pushing them back to the bar.
  virtual void SetViewLocatorAndArea(int64_t /*Locator*/, int64_t /*Start*/, int64_t /*Stop*/) {}
  // First visible position in 1/10000 unit, so the ruler follows sub-unit scrolling; -1 none.
  virtual int64_t ScrollPosition10000() const { return -1; }
};

enum TScrollZoomBarMode { szmNone, szmMoveBereich, Locator_absolut };

class TScrollZoomBar : public QWidget {
  Q_OBJECT
 public:
  // Min and Max stay within +-MaxRange (the largest 64-bit value / 1000).
  static constexpr int64_t MaxRange = 9223372036854775;

  explicit TScrollZoomBar(QWidget* AOwner = nullptr);

  int64_t Min() const { return FMin; }
  int64_t Max() const { return FMax; }
  int64_t Position() const { return FPosition; }
  int64_t Bereich() const { return FBereich; }
  // Clamped to +-MaxRange; Min stays below Max (the other end does not move).
  void SetMin(int64_t Value);
  void SetMax(int64_t Value);
  // Keep the view inside Min..Max; a view past an end is first offered to
  // OnPositionReachesMAX / OnPositionReachesMIN, whose true result takes the new end.
  void SetPosition(int64_t Value);
  // At least 1 and at most Max - Min.
  void SetBereich(int64_t Value);

  int32_t SampleRate = 10000000;  // units per second of the ruler's labels
  int Tag = 0;
  // While set, position and range changes go to the linked wave view.
  bool Aktualisiere_WaveView = true;
  virtual void SetWaveViewControl(TWaveViewBaseControl* View);
  TWaveViewBaseControl* WaveViewControl() const { return FWaveView; }

  // Overview strip: value -> pixel column 0..ClientWidth (Min -> 0, Max -> ClientWidth),
  // pixel -> the first value that maps to it. Exact at both ends of the 64-bit range.
  int ValueToPixel(int64_t Value) const;
  int64_t PixelToValue(int Pixel) const;
  // Bereich x Pixels / client width.
  int64_t PixelToValue_Bereich(int Pixels) const;
  int ClientWidth() const;

  // Moves the mouse pointer to column X and ignores the mouse moves queued before.
  void SetMouseToBaseX(int X);
  TScrollZoomBarMode Mode() const { return FMode; }
  bool HoverBereich() const { return FHoverBereich; }
  // Repaints after changes and updates the hover state; IdleTime in program-clock ms.
  void IdleAction(int64_t IdleTime);

  using TReachesEvent = std::function<bool(TScrollZoomBar* Sender, int64_t Current, int64_t& NewValue)>;
  TReachesEvent OnPositionReachesMAX;
  TReachesEvent OnPositionReachesMIN;
  std::function<void(QObject* Sender)> OnMinChanged, OnMaxChanged, OnPositionChanged, OnBereichChanged, OnDblClick;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  // The ruler's labels below RulerTop().
  virtual void PaintRuler(class QPainter& P);
  // Lets the linked view take the bar's position and range (while Aktualisiere_WaveView).
  virtual void UpdateWaveView();
  int RulerTop() const { return height() / 2; }

 private:
  QRect BereichRect() const;
  void FitView(bool& PositionChanged, bool& BereichChanged);
  void Changed(bool Min, bool Max, bool Position, bool Bereich);
  void DragTo(int X);

  int64_t FMin = 0, FMax = 1000, FPosition = 0, FBereich = 1000;
  TWaveViewBaseControl* FWaveView = nullptr;
  TScrollZoomBarMode FMode = szmNone;
  int FDragOffsetX = 0;
  bool FHoverBereich = false;
  bool FNeedsRepaint = false;
};

// The vertical bar of the scroll/zoom viewers.
class TVerticalWindowBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit TVerticalWindowBar(QWidget* AOwner = nullptr);
  void IdleAction(int64_t IdleTime);
  void RequestRepaint() { FNeedsRepaint = true; }

 private:
  bool FNeedsRepaint = false;
};
