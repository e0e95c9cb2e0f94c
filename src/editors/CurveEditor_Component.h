#pragma once
// The curve view of the curve editor: a column graph of a curve's values over their indexes,
// with locator and marked area, on which the operator draws the curve with the mouse. Every
// edit goes straight into the curve file, so the commands that use the curve follow at once.
// Main thread only.

#include "ui/ScrollZoomViewer.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class TCurve;

enum TCurveEditorMode { cemIdle, cemMoveAreaStart, cemMoveAreaStop, cemMarkNewArea, cemMausDraw };

// The toolbar label text and the mouse cursor of a mode.
QString CurveEditorModeText(TCurveEditorMode Mode);
Qt::CursorShape CurveEditorModeCursor(TCurveEditorMode Mode);

class TCurveEditorPanel : public TScrollZoomViewerPanel {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  TCurveEditorPanel(QWidget* AOwner, TCurve* ACurve);
  ~TCurveEditorPanel() override;

  TCurve* Curve() const { return FCurve; }
  // Follows the curve's number of values (Max) from now on; nullptr shows nothing.
  void SetCurve(TCurve* Value);
  TCurveEditorMode EditorMode() const { return FEditorMode; }
  // Sets the cursor; cemIdle and cemMausDraw also become the base mode.
  void SetEditorMode(TCurveEditorMode Value);
  QColor ColorBereich() const { return FColorBereich; }
  void SetColorBereich(const QColor& Value);
  void SetOnUpdateCurves(TNotifyEvent Event) { EvUpdateCurves = std::move(Event); }
  bool AreaMarked() const { return GetAreaStart() != GetAreaStop(); }
  // The curve's number of values; 0 without a curve or for a file that is not a curve.
  int32_t NumValues() const;

  // The view is kept by the component's scroll bar, which holds it within Min..Max.
  void SetScrollBar(TScrollZoomBar* Bar) { FBar = Bar; }
  void SetMin(int64_t Value) override;
  void SetMax(int64_t Value) override;
  void SetBereich(int64_t Value) override;
  void SetPosition(int64_t Value) override;

  QColor FColorBereich;
  TCurve* FCurve = nullptr;
  TCurveEditorMode FEditorMode = cemIdle;
  TCurveEditorMode BaseEditorMode = cemIdle;
  TNotifyEvent EvUpdateCurves;
  QPoint MausPos;
  QPoint oldMausPos;
  bool lButtonDown = false;

 protected:
  void PaintBkGnd(QPainter& Canvas) override;
  void PaintContents(QPainter& Canvas) override;
  void PaintLocator(QPainter& Canvas) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  struct TNumValuesNotify;
  void NumValuesChanged();
  void DetachFromCurve();
  void MausDraw();
  void ScrollNearEdge(int64_t P);
  void UpdateHoverMode();
  void PullViewFromBar();

  TScrollZoomBar* FBar = nullptr;
  bool FBarSync = false;
  QRect FClipRect;
};

class TCurveEditorComponent : public TScrollZoomViewerComponent {
  Q_OBJECT
 public:
  TCurveEditorComponent(QWidget* AOwner, TCurve* ACurve);

  TCurveEditorPanel* CurveEditorPanel() const { return FCurveEditorPanel; }
  TCurve* Curve() const { return FCurve; }

  TCurveEditorPanel* FCurveEditorPanel = nullptr;
  TCurve* FCurve = nullptr;
};
