#pragma once
// The timeline's answer to an edit-mode change: the track that holds the mouse takes the mode's
// cursor. Declared apart so the transport can call it without the timeline's types.

#include <cstdint>

// GUI thread. The control that captured the mouse, else the one under the pointer: when it
// is a track, its default cursor becomes Cursor.
void SetDefaultCursorOfTrackWithMouse(int32_t Cursor);
