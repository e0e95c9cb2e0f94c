#pragma once
// The screen-cursor table of the timeline's drag and edit modes (numbers 101..170) and the
// five shared button pictures of the track and device panels. Loaded by the global set-up.

#include <QCursor>
#include <QPixmap>
#include <QString>

void LoadDragCursors();
void FreeDragCursors();
// The cursor stored under Nr; the arrow when there is none.
QCursor GetScreenCursor(int Nr);
bool HasScreenCursor(int Nr);
// The resource name of a cursor number ("CR_DragMove"), empty when unknown.
QString DragCursorResourceName(int Nr);

enum class TGlobalButtonBitmap { Enabled, Disabled, GlobalStandby, DeviceStandby, ComError };
void LoadButtonBitmaps();
void FreeButtonBitmaps();
QPixmap GetButtonBitmap(TGlobalButtonBitmap Which);

class QWidget;
class QSlider;
// Alpha blending for a form: value below 255 makes it translucent; the slider follows.
void SetFormTransparency(QWidget* Form, int Value, QSlider* TrackBar = nullptr);
