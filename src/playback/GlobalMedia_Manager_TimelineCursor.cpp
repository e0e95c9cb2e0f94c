/*
 * Sets a track's default cursor when that track has captured the mouse or lies under it; other
 * widgets are left alone.
 */
#include "playback/GlobalMedia_Manager_TimelineCursor.h"

#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

void SetDefaultCursorOfTrackWithMouse(int32_t Cursor) {
  QWidget* control = QWidget::mouseGrabber();
  if (!control) control = QApplication::widgetAt(QCursor::pos());
  if (auto* track = qobject_cast<TCustomSpurControl*>(control)) track->SetDefaultCursor(Cursor);
}
