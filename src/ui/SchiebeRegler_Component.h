#pragma once
// Sliders: TSchiebeRegler (integer value between limits, changed by dragging, the wheel and
// the keys), the volume slider TVolumeRegler and the brightness slider TBrightnessRegler.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>

class TSchiebeRegler : public QWidget {
  Q_OBJECT
 public:
  explicit TSchiebeRegler(QWidget* AOwner = nullptr, Qt::Orientation Orientation = Qt::Horizontal);

  int GetValue() const { return FValue; }
  int Value() const { return FValue; }
  // Clamped to MinValue..MaxValue; fires OnValueChanged (by mouse: false) when it changed.
  void SetValue(int Value);
  // Sets the value without firing the event.
  void UpdateValue(int Value);
  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }
  // Limits swap when given the wrong way round; the value is clamped into them.
  void SetMinValue(int Value);
  void SetMaxValue(int Value);
  // The value a double-click returns to.
  void SetDododizeValue(int Value) { FDododizeValue = Value; }
  int DododizeValue() const { return FDododizeValue; }
  void SetIncrements(int Small, int Large);
  // True while the user drags the slider.
  bool MouseChangingValue() const { return FMouseChangingValue; }

  // (sender, changed by the mouse)
  std::function<void(QObject* Sender, bool ByMouse)> OnValueChanged;
  std::function<void(QObject* Sender)> OnStartDrag, OnEndDrag;

  int FValue = 0;
  int FMinValue = 0;
  int FMaxValue = 100;
  int FDododizeValue = 0;
  int FSmallIncrement = 1;
  int FLargeIncrement = 10;
  // Free for the owner (the main window keeps the value it last showed there).
  int Tag = 0;

  // The value at a point of the track (widget coordinates), clamped to the limits.
  int ValueAtPoint(const QPoint& P) const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  // The bar from the start to the value, the track and the knob.
  virtual void PaintSlider(class QPainter& Canvas);
  QRect TrackRect() const;
  int ValueToTrackPixel(int Value) const;

  QColor FBalkenColor;
  Qt::Orientation FOrientation;

 private:
  void ChangeBy(int Delta, bool ByMouse);
  void SetValueFrom(int Value, bool ByMouse);
  bool FMouseChangingValue = false;
};

// Horizontal volume slider with a standard value.
class TVolumeRegler : public TSchiebeRegler {
  Q_OBJECT
 public:
  explicit TVolumeRegler(QWidget* AOwner = nullptr);
  void SetStandardValue(int Value) { SetDododizeValue(Value); }
  int StandardValue() const { return DododizeValue(); }
};

// Brightness in percent (0..100) with an output limit drawn in red.
class TBrightnessRegler : public TSchiebeRegler {
  Q_OBJECT
 public:
  explicit TBrightnessRegler(QWidget* AOwner = nullptr);
  void SetBalkenColor(const QColor& Color);
  // Percent, clamped to 0..100.
  void SetOutputLimit(int Percent);
  int OutputLimit() const { return FOutputLimit; }
  std::function<void(QObject* Sender, bool ByMouse)>& EvValueChanged = OnValueChanged;

 protected:
  void PaintSlider(QPainter& Canvas) override;

 private:
  int FOutputLimit = 100;
};
