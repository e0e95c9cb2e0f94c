#pragma once
// The LAN-group windows' wheel turns on their scroll boxes. Main thread.

class QScrollArea;
class QWheelEvent;

namespace lan {

// Scrolls Box by -delta / Divisor: the vertical bar without modifier keys, the horizontal one
// with Shift alone. False when that bar does not show (nothing moves then).
bool ScrollBoxByWheel(QScrollArea* Box, const QWheelEvent& Event, int Divisor);

}  // namespace lan
