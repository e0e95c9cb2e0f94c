#pragma once
// The holder of one renderer object at an address: its reference ID string, its access area
// (shared by render thread, loader thread and device updates) and its statistics lock, and when
// it stands in the renderer's reference list.

#include "core/Global_SyncThreadAccessManager.h"

#include <QString>

#include <memory>
#include <mutex>

class TQMT_D3D_Renderer;
class TQMT_D3D_Object;

class TQMT_Object_Keeper {
 public:
  TQMT_Object_Keeper(TQMT_D3D_Renderer* aAssigned_D3D_Renderer, const QString& aIDString);
  // Frees the owned object.
  virtual ~TQMT_Object_Keeper();
  TQMT_Object_Keeper(const TQMT_Object_Keeper&) = delete;
  TQMT_Object_Keeper& operator=(const TQMT_Object_Keeper&) = delete;

  virtual bool GetObjectLoaded() const;
  virtual bool GetNeedsToLoadObject() const;
  virtual bool GetHas_AssignedData() const;
  virtual QString ReferenceIDString() const { return FIDString; }
  virtual bool LoadObject();
  virtual void UnloadObject();

  // An inactive keeper's object leaves the reference list.
  void CheckRemoveReference();
  bool ObjectAccessArea_Enter(uint32_t TimeOut) { return FMultiReadExclusiveWriteAccess.Enter(TimeOut); }
  void ObjectAccessArea_Leave() { FMultiReadExclusiveWriteAccess.Leave(); }
  bool ObjectAccessArea_EnterExclusive(uint32_t TimeOut) {
    return FMultiReadExclusiveWriteAccess.EnterForWriting(TimeOut);
  }
  void ObjectAccessArea_LeaveExclusive() { FMultiReadExclusiveWriteAccess.LeaveFromWriting(); }
  // Holds the statistics lock of Keeper for the scope of the answer; nothing when Keeper is nullptr.
  static std::unique_lock<std::recursive_mutex> Statistics_Scope(TQMT_Object_Keeper* Keeper) {
    return Keeper != nullptr ? std::unique_lock(Keeper->FStatistics_CS) : std::unique_lock<std::recursive_mutex>();
  }

  TQMT_D3D_Object* D3DObject() const { return FObject; }
  void SetD3DObject(TQMT_D3D_Object* Value) { FObject = Value; }
  bool Object_InUse() const;
  void SetObject_InUse(bool Value);
  bool Object_Active() const { return FObject_Active; }
  void SetObject_Active(bool Value);

  TQMT_D3D_Renderer* FAssigned_Renderer = nullptr;
  bool FObject_Active = false;
  TQMT_D3D_Object* FObject_Local = nullptr;
  TQMT_D3D_Object* FObject = nullptr;
  QString FIDString;

 private:
  TQMTMultiReadSingleWriteAccessSection FMultiReadExclusiveWriteAccess;
  std::recursive_mutex FStatistics_CS;
};
