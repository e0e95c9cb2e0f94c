#pragma once
// The native child window an editor's own swap chain draws into, and what the warp and mask
// editors' frames share around it: its mouse as the point editing reads it, and the settings
// column's number text.

#include "multihead/QMT_WarpConfiguration.h"

#include <QString>
#include <QWindow>

class QMouseEvent;
class QWheelEvent;

// The frame that owns a preview: paints it and takes its mouse.
struct IQMT_EditorPreviewOwner {
  virtual ~IQMT_EditorPreviewOwner() = default;
  virtual bool Paint() = 0;
  virtual void RequestPaint() = 0;
  virtual void PreviewMouse(QMouseEvent* Event, int32_t Msg) = 0;
  virtual void PreviewWheel(QWheelEvent* Event) = 0;
};

class QInputEvent;

class TQMT_EditorPreviewWindow final : public QWindow {
 public:
  explicit TQMT_EditorPreviewWindow(IQMT_EditorPreviewOwner* Owner) : FOwner(Owner) {}
  // Input stamped (platform time, ms) before Trigger's time plus Elapsed ms is dropped: it was
  // queued while that step or its question ran, so one wheel burst makes one step and a declined
  // delete's click ends there.
  void DropInputQueuedDuring(const QInputEvent& Trigger, qint64 ElapsedMs);

 protected:
  void exposeEvent(QExposeEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool event(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  bool Dropped(const QInputEvent* E) const;
  IQMT_EditorPreviewOwner* FOwner;
  quint64 FDropBefore = 0;
};

// The preview's mouse in device pixels.
TQMT_EditorMouseInput QMT_EditorMouseInput(const QWindow& W, const QPointF& Pos, Qt::MouseButtons Buttons,
                                           Qt::KeyboardModifiers Mods);
// Six decimals, '.' as separator.
QString QMT_EditorFixed(float V);
// '.' as decimal separator; false (Value unchanged) for text that is no finite number.
bool QMT_EditorParseFloat(const QString& Text, float& Value);
