#pragma once
// The base of the renderable objects as the renderer core sees it: what the loader thread and
// the reference list read. The renderable objects complete it.

#include <QString>

#include <atomic>
#include <cstdint>

// The unit-wide object ID counter: a new ID is the counter's new value.
extern std::atomic<int32_t> QMT_D3D_Object_IDCounter;

class TQMT_D3D_Object {
 public:
  TQMT_D3D_Object() = default;
  virtual ~TQMT_D3D_Object() = default;
  TQMT_D3D_Object(const TQMT_D3D_Object&) = delete;
  TQMT_D3D_Object& operator=(const TQMT_D3D_Object&) = delete;

  // The text that identifies the object in the renderer's reference list.
  virtual QString ReferenceIDString() const = 0;
  virtual bool LoadObject() { return false; }
  virtual void UnloadObject(bool /*FullUnload*/) {}
  virtual bool NeedsToLoadObject() { return false; }

  int32_t FAddress = 0;
  bool FObjectLoaded = false;
  bool FHas_AssignedData = false;
  int32_t FActualObjectID = 0;
  int64_t LoadTimeStamp = 0;  // play position of the command that asked for the load
};
