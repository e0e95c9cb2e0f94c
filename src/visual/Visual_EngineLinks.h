#pragma once
// The running visual engine as the other folders see it: the image objects' view of the devices
// and settings, the interactivity messages' set lookup and the load-object commands' devices.
// Every answer goes through GlobalLumaVISOManager; without an engine each is neutral.

struct IInteractivityValueLookup;
struct IVisualTracksObjectDevices;
class IQMT_ImageObjectEngine;

IInteractivityValueLookup& VisualEngineValueLookup();
IQMT_ImageObjectEngine& VisualEngineForImageObjects();
// Installed by the wiring (the commands' folder builds on this one).
IVisualTracksObjectDevices& VisualEngineObjectDevices();

#include <QString>

// The running renderer's base technique files (graphics, compute) and its graphics base
// technique; empty before the renderer has set them up.
void VisualEngineBaseTechniqueFileNames(QString& Graphics, QString& Compute);
void VisualEngineGraphicsBaseTechnique(QString& FileName, QString& Technique);
