#include "lan_group/LANWheel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace lan {

bool ScrollBoxByWheel(QScrollArea* Box, const QWheelEvent& Event, int Divisor) {
  if (!Box || Divisor == 0) return false;
  QScrollBar* bar = nullptr;
  if (Event.modifiers() == Qt::NoModifier) bar = Box->verticalScrollBar();
  else if (Event.modifiers() == Qt::ShiftModifier) bar = Box->horizontalScrollBar();
  if (!bar || !bar->isVisible()) return false;
  // Some systems report a turn with Shift as a sideways one.
  const int delta = Event.angleDelta().y() != 0 ? Event.angleDelta().y() : Event.angleDelta().x();
  bar->setValue(bar->value() - delta / Divisor);
  return true;
}

}  // namespace lan
