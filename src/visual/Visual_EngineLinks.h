#pragma once
// The running visual engine as the other folders see it: the image objects' view of the devices
// and settings, the interactivity messages' set lookup, the load-object commands' devices and
// the video objects the engine drives. Every answer goes through GlobalLumaVISOManager; without
// an engine each is neutral. Light on purpose: no renderer header behind it.

#include <QString>

#include <cstdint>

struct IInteractivityValueLookup;
class IQMT_ImageObjectEngine;
class TCustomCommand;
class TCustom_Device;
class TQMT_StreamingMediaDataObject;

// The object devices the load-object commands tell about their changes.
struct IVisualTracksObjectDevices {
  virtual ~IVisualTracksObjectDevices() = default;
  virtual bool HasDevice(int32_t /*Address*/) { return false; }
  // The load-object command the device of Address shows now.
  virtual const TCustomCommand* ActualLoadObjectCommand(int32_t /*Address*/) { return nullptr; }
  // The play position last handed to the visual engine.
  virtual int64_t PlayPosition() { return -1; }
  // NeedsUpdate_Object, with ForceReload also the vertex data and the image object.
  virtual void ForceUpdate(int32_t /*Address*/, bool /*ForceReload*/) {}
  // The modifier picture of Address was exchanged or let go: the modifier device updates its
  // object and status, the object device of the address its vertex data.
  virtual void ModifierImageChanged(int32_t /*Address*/) {}
  // The fog device of Address re-reads its mode at its next update (NeedsUpdate_Device).
  virtual void FogModeChanged(int32_t /*Address*/) {}
  // The runtime devices a command drives (nullptr outside 0..299 or before the engine is up).
  virtual TCustom_Device* ObjectDevice(int32_t /*Address*/) { return nullptr; }
  virtual TCustom_Device* GlobalDevice() { return nullptr; }
  // The command is going away: the device lets go of it and of its media source.
  virtual void Reset_StreamingMediaDataObject(int32_t /*Address*/, const TCustomCommand* /*Command*/,
                                              TQMT_StreamingMediaDataObject* /*Media*/) {}
};

// What the manager asks of the video objects while it runs; neutral defaults.
struct IVisualVideoObjects {
  virtual ~IVisualVideoObjects() = default;
  virtual void SyncVideos(bool /*Force*/) {}
  // Render thread every frame (main thread on jumps), while the output is on: must not wait.
  virtual void UpdatePlayPosition(int64_t /*Position*/, bool /*Changed*/) {}
};
void SetVisualVideoObjects(IVisualVideoObjects* VideoObjects);

IInteractivityValueLookup& VisualEngineValueLookup();
IQMT_ImageObjectEngine& VisualEngineForImageObjects();
// Installed by the wiring (the commands' folder builds on this one).
IVisualTracksObjectDevices& VisualEngineObjectDevices();

// The running renderer's base technique files (graphics, compute) and its graphics base
// technique; empty before the renderer has set them up.
void VisualEngineBaseTechniqueFileNames(QString& Graphics, QString& Compute);
void VisualEngineGraphicsBaseTechnique(QString& FileName, QString& Technique);
