#pragma once
// The base of the renderable objects as the renderer core sees it: what the loader thread and
// the reference list read, the content-version IDs, and the keeper that holds the object.

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

// The unit-wide object ID counter: a new ID is the counter's new value.
extern std::atomic<int32_t> QMT_D3D_Object_IDCounter;
inline int32_t QMT_D3D_Object_NextID() { return ++QMT_D3D_Object_IDCounter; }

class TQMT_D3D_Renderer;
class TQMT_Object_Keeper;

class TQMT_D3D_Object {
 public:
  TQMT_D3D_Object() { UpdateBasicObjectName(); }
  TQMT_D3D_Object(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_Renderer, int32_t _Address);
  // Drops the object from the renderer's reference list.
  virtual ~TQMT_D3D_Object();
  TQMT_D3D_Object(const TQMT_D3D_Object&) = delete;
  TQMT_D3D_Object& operator=(const TQMT_D3D_Object&) = delete;

  // The text that identifies the object in the renderer's reference list: the keeper's.
  virtual QString ReferenceIDString() const;
  virtual void UpdateBasicObjectName();
  virtual bool LoadObject() { return true; }
  virtual void UnloadObject(bool /*ForcedUnload*/) { FObjectLoaded = false; }
  virtual bool NeedsToLoadObject() {
    return FHas_AssignedData != FObjectLoaded || FActualObjectID != FForcedObjectID || Can_UpdateObject(false);
  }
  virtual bool Can_UpdateObject(bool /*CheckWithinLoader*/) { return false; }
  virtual void Assign_Nil() { SetHas_AssignedData(false); }
  virtual void Draw() {}
  // A new content version for the loader; false while the renderer cannot load or nothing is
  // to do (unless BruteForceUpdate).
  virtual bool Force_UpdateObject(int64_t aLoadTimeStamp, bool BruteForceUpdate, bool ForceObjectDeviceUpdate);

  bool GetRenderer_Initialized() const;
  void SetHas_AssignedData(bool Value);
  bool Enter_ObjectAccessArea(uint32_t TimeOut);
  void Leave_ObjectAccessArea();
  bool Enter_ObjectAccessAreaExclusive(uint32_t TimeOut);
  void Leave_ObjectAccessAreaExclusive();
  // Withdraws a pending forced update.
  void ResetIDs() { FForcedObjectID.exchange(FActualObjectID.load()); }

  int32_t FAddress = 0;
  TQMT_D3D_Renderer* FAssigned_Renderer = nullptr;
  TQMT_Object_Keeper* FAssigned_Keeper = nullptr;
  bool FNeedsFullPrepare = false, FIsFirstTimeDrawing = true, FIsFirstTimeDrawingInThisFrame = true;
  bool FIsFirstTimeDrawingInThisFrameForEye[2] = {true, true};
  bool FObjectLoaded = false;
  bool FHas_AssignedData = false;
  bool FObject_InUse = false, FForceFullReload = false;
  std::atomic<int32_t> FForcedObjectID{0};
  std::atomic<int32_t> FActualObjectID{0};
  std::recursive_mutex FValues_CS;
  QString FBasicObjectAddressStr, FBasicObjectName;
  int64_t LoadTimeStamp = 0;  // play position of the command that asked for the load
  int64_t LoadTickCountStamp = 0;
};
