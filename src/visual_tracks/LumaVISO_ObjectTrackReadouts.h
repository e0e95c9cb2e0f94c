#pragma once
// The object track's read-outs of the engine's devices of one address (GUI thread; the devices'
// status records are the ones the render thread's device update writes each frame).

#include "project/CommandList_Manager_Command.h"

#include <QString>
#include <QStringList>

#include <vector>

struct ILumaVISODeviceSet;
class TLumaVISOManager;
class TLumaVISO_ObjectDevice;
class TLumaVISOObjectLoadObjectCommand;
class TQMT_Bitmap;

// The hint items of a sub-track row (each without its leading line break); "???" for a row
// whose device is missing or that has no read-out. Object: the track's object device; Devices:
// the scene, fog, light, mask and modifier devices; AtLocator: the object's load-object
// command (names of the shader variables).
QStringList ObjectTrackDeviceHintItems(ILumaVISODeviceSet* Devices, TLumaVISO_ObjectDevice* Object,
                                       TCustomCommandClass Class, int32_t Address,
                                       const TLumaVISOObjectLoadObjectCommand* AtLocator);
// "[User-Controlled-Camera]", or "[Actual camera]" and / or "[Free camera]".
QStringList ObjectTrackCameraLines(TLumaVISOManager* Engine, int32_t Address);
// "Nr: " index, with " (Order: " order ")" when an order is set; empty without a device.
QString ObjectTrackDrawingNumberLine(const TLumaVISO_ObjectDevice* D);

struct TObjectTrackModifierImage {
  QString Label;  // "Modifier[i] @Object[address]"
  TQMT_Bitmap* Image = nullptr;
};
// The loaded modifier images the object's modifier links point at, in link order.
std::vector<TObjectTrackModifierImage> ObjectTrackModifierImages(ILumaVISODeviceSet* Devices,
                                                                 const TLumaVISO_ObjectDevice* D);

class QPainter;
constexpr int32_t kContentIconSize = 16;
// Our pictures for the content icons' image-list indexes (LumaVISOContentIcons): the short
// caption drawn in the icon ("I", "M1", "RT", "AV", ...), empty for an index of no content.
QString ContentIconCaption(int32_t Index);
// Draws the icon of that index at (X, Y), kContentIconSize square.
void DrawContentIcon(QPainter* G, int32_t Index, int32_t X, int32_t Y);
