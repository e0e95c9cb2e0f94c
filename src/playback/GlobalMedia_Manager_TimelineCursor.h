#pragma once
// The timeline side of the transport's cursor service, in a unit of its own that sees the
// timeline's tracks but not the transport's interfaces.

#include <cstdint>

// GUI thread. The control that captured the mouse, else the one under the pointer: when it
// is a track, its default cursor becomes Cursor.
void SetDefaultCursorOfTrackWithMouse(int32_t Cursor);
