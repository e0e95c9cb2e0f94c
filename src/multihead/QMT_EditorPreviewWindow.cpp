/*
 * Passes the preview window's events to its owner and converts mouse positions and number text for
 * the editors. Paint requests go through the owner, which draws when the update event arrives.
 * Mouse and wheel input is first checked against a time limit, which double clicks and wheel steps
 * move forward once handled.
 */
#include "multihead/QMT_EditorPreviewWindow.h"

#include "core/Globale_Definitionen_Text.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

void TQMT_EditorPreviewWindow::exposeEvent(QExposeEvent*) {
  // Also sent when the window gets hidden, when there is nothing to paint.
  if (isExposed()) FOwner->RequestPaint();
}
void TQMT_EditorPreviewWindow::resizeEvent(QResizeEvent*) { FOwner->RequestPaint(); }
bool TQMT_EditorPreviewWindow::event(QEvent* Event) {
  if (Event->type() == QEvent::UpdateRequest) {
    FOwner->Paint();
    return true;
  }
  return QWindow::event(Event);
}
void TQMT_EditorPreviewWindow::DropInputQueuedDuring(const QInputEvent& Trigger, qint64 ElapsedMs) {
  // The limit only moves forward. A trigger at 1000 that took 250 ms drops input stamped before
  // 1250; 1250 itself passes. Clamping at 0 keeps a negative time from wrapping in the unsigned
  // sum.
  FDropBefore = std::max(FDropBefore, Trigger.timestamp() + quint64(std::max<qint64>(ElapsedMs, 0)));
}
bool TQMT_EditorPreviewWindow::Dropped(const QInputEvent* E) const { return E->timestamp() < FDropBefore; }

void TQMT_EditorPreviewWindow::mousePressEvent(QMouseEvent* E) {
  // Every button but the right one counts as the left.
  if (!Dropped(E)) FOwner->PreviewMouse(E, E->button() == Qt::RightButton ? emmRButtonDown : emmLButtonDown);
}
void TQMT_EditorPreviewWindow::mouseReleaseEvent(QMouseEvent* E) {
  if (!Dropped(E)) FOwner->PreviewMouse(E, E->button() == Qt::RightButton ? emmRButtonUp : emmLButtonUp);
}
void TQMT_EditorPreviewWindow::mouseDoubleClickEvent(QMouseEvent* E) {
  if (Dropped(E)) return;
  QElapsedTimer t;
  t.start();
  FOwner->PreviewMouse(E, E->button() == Qt::RightButton ? emmRButtonDown : emmLButtonDblClk);
  // A double click may have asked whether to delete; what the operator did meanwhile is void.
  DropInputQueuedDuring(*E, t.elapsed());
}
void TQMT_EditorPreviewWindow::mouseMoveEvent(QMouseEvent* E) {
  if (!Dropped(E)) FOwner->PreviewMouse(E, emmMouseMove);
}
void TQMT_EditorPreviewWindow::wheelEvent(QWheelEvent* E) {
  if (Dropped(E)) return;
  QElapsedTimer t;
  t.start();
  FOwner->PreviewWheel(E);
  DropInputQueuedDuring(*E, t.elapsed());
}

TQMT_EditorMouseInput QMT_EditorMouseInput(const QWindow& W, const QPointF& Pos, Qt::MouseButtons Buttons,
                                           Qt::KeyboardModifiers Mods) {
  const qreal dpr = W.devicePixelRatio();
  TQMT_EditorMouseInput m;
  // At a ratio of 1.5, x = 100.4 becomes 150.6 and rounds to 151.
  m.Pos = QPoint(int(std::lround(Pos.x() * dpr)), int(std::lround(Pos.y() * dpr)));
  // At least 1 each way, since the picking maths divides by the client size.
  m.ClientSize = QSize(std::max(1, int(W.width() * dpr)), std::max(1, int(W.height() * dpr)));
  m.LButton = Buttons.testFlag(Qt::LeftButton);
  m.RButton = Buttons.testFlag(Qt::RightButton);
  m.Shift = Mods.testFlag(Qt::ShiftModifier);
  m.Ctrl = Mods.testFlag(Qt::ControlModifier);
  return m;
}

QString QMT_EditorFixed(float V) { return FloatToStrFixed(V, false, 6, false); }

bool QMT_EditorParseFloat(const QString& Text, float& Value) {
  bool ok = false;
  const float v = Text.trimmed().toFloat(&ok);
  // toFloat also accepts "inf" and "nan", hence the finite test.
  if (ok && std::isfinite(v)) Value = v;
  return ok && std::isfinite(v);
}
