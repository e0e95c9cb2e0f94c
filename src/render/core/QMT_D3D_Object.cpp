/*
 * Keeps a renderable object, its keeper and the renderer's reference list in step. Assigning or
 * dropping data goes through SetHas_AssignedData to the keeper, which lists the object for the
 * loader thread or takes it off again. A forced update gives the object a new wanted ID and wakes
 * that thread. Object and keeper call each other, so both directions test for a missing partner.
 */
#include "render/core/QMT_D3D_Object.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"
#include "render/core/QMT_Object_Keeper.h"

TQMT_D3D_Object::TQMT_D3D_Object(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_Renderer,
                                 int32_t _Address)
    : FAddress(_Address), FAssigned_Renderer(AAssigned_Renderer), FAssigned_Keeper(AAssigned_Keeper) {
  UpdateBasicObjectName();
}

TQMT_D3D_Object::~TQMT_D3D_Object() {
  // The renderer is called here, so it has to outlive its objects.
  if (FAssigned_Renderer) FAssigned_Renderer->RemoveObjectReference(this);
  FAssigned_Renderer = nullptr;
}

QString TQMT_D3D_Object::ReferenceIDString() const {
  return FAssigned_Keeper ? FAssigned_Keeper->ReferenceIDString() : FBasicObjectName;
}

// Address 7 gives "Obj[7]", the text used as reference ID while there is no keeper.
void TQMT_D3D_Object::UpdateBasicObjectName() {
  FBasicObjectAddressStr = QString::number(FAddress);
  FBasicObjectName = QStringLiteral("Obj[") + FBasicObjectAddressStr + QLatin1Char(']');
}

bool TQMT_D3D_Object::GetRenderer_Initialized() const {
  return FAssigned_Renderer && FAssigned_Renderer->FRenderer_Initialized.load() &&
         !FAssigned_Renderer->FNeedsTo_Initialize.load();
}

// The flag is stored before the keeper is told: a loaded object that loses its data stays listed,
// and the loader unloads it on finding the flag and FObjectLoaded different.
void TQMT_D3D_Object::SetHas_AssignedData(bool Value) {
  if (Value == FHas_AssignedData) return;
  FHas_AssignedData = Value;
  if (FAssigned_Keeper) FAssigned_Keeper->SetObject_Active(Value);
}

bool TQMT_D3D_Object::Force_UpdateObject(int64_t aLoadTimeStamp, bool BruteForceUpdate, bool /*ForceObjectDeviceUpdate*/) {
  if (!GetRenderer_Initialized()) return false;
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  // WaitFor(0) only polls, so the caller is refused instead of blocked.
  if (!r->FCriticalSectionCompleteAvailable_Event || !r->FCriticalSectionCompleteAvailable_Event->WaitFor(0))
    return false;
  // Marking the object device for a full update belongs to the visual engine's devices.
  if (!BruteForceUpdate && FObjectLoaded == FHas_AssignedData && FForcedObjectID == FActualObjectID &&
      !Can_UpdateObject(false))
    return false;
  if (BruteForceUpdate) FForceFullReload = true;
  // The new ID differs from FActualObjectID, so NeedsToLoadObject stays true until the two match
  // again.
  FForcedObjectID = QMT_D3D_Object_NextID();
  if (aLoadTimeStamp != 0) LoadTimeStamp = aLoadTimeStamp;
  if (r->FObjectLoaderThread) {
    // Reset before the wake-up, so the loader's own later signal is not wiped out.
    r->FObjectLoaderThread->NoObjectToLoad_Event.ResetEvent();
    r->FObjectLoaderThread->FEnabled_Event.SetEvent();
  }
  return true;
}

bool TQMT_D3D_Object::Enter_ObjectAccessArea(uint32_t TimeOut) {
  return FAssigned_Keeper && FAssigned_Keeper->ObjectAccessArea_Enter(TimeOut);
}
void TQMT_D3D_Object::Leave_ObjectAccessArea() {
  if (FAssigned_Keeper) FAssigned_Keeper->ObjectAccessArea_Leave();
}
bool TQMT_D3D_Object::Enter_ObjectAccessAreaExclusive(uint32_t TimeOut) {
  return FAssigned_Keeper && FAssigned_Keeper->ObjectAccessArea_EnterExclusive(TimeOut);
}
void TQMT_D3D_Object::Leave_ObjectAccessAreaExclusive() {
  if (FAssigned_Keeper) FAssigned_Keeper->ObjectAccessArea_LeaveExclusive();
}

// ---- keeper

TQMT_Object_Keeper::TQMT_Object_Keeper(TQMT_D3D_Renderer* aAssigned_D3D_Renderer, const QString& aIDString)
    : FAssigned_Renderer(aAssigned_D3D_Renderer), FIDString(aIDString) {}

TQMT_Object_Keeper::~TQMT_Object_Keeper() {
  // The object's destructor takes it off the renderer's list. FObject is only cleared, not
  // deleted.
  delete FObject_Local;
  FObject_Local = nullptr;
  FObject = nullptr;
}

bool TQMT_Object_Keeper::GetObjectLoaded() const { return FObject && FObject->FObjectLoaded; }
bool TQMT_Object_Keeper::GetNeedsToLoadObject() const { return FObject && FObject->NeedsToLoadObject(); }
bool TQMT_Object_Keeper::GetHas_AssignedData() const { return FObject && FObject->FHas_AssignedData; }
bool TQMT_Object_Keeper::LoadObject() { return FObject && FObject->LoadObject(); }
void TQMT_Object_Keeper::UnloadObject() {
  if (FObject) FObject->UnloadObject(false);
}

// Removes what SetObject_Active left listed. FObjectLoaded is not tested here, so call it after
// the unload; otherwise the loader loses sight of a loaded object.
void TQMT_Object_Keeper::CheckRemoveReference() {
  if (!FObject_Active && FObject && FAssigned_Renderer) FAssigned_Renderer->RemoveObjectReference(FObject);
}

bool TQMT_Object_Keeper::Object_InUse() const { return FObject && FObject->FObject_InUse; }

// Use puts the object on the list, but the end of use does not take it off.
void TQMT_Object_Keeper::SetObject_InUse(bool Value) {
  if (!FObject || FObject->FObject_InUse == Value) return;
  FObject->FObject_InUse = Value;
  if (Value && FAssigned_Renderer) FAssigned_Renderer->AddObjectReference(FObject);
}

void TQMT_Object_Keeper::SetObject_Active(bool Value) {
  if (Value == FObject_Active) return;
  FObject_Active = Value;
  if (!FObject || !FAssigned_Renderer) return;
  if (Value)
    FAssigned_Renderer->AddObjectReference(FObject);
  else if (!FObject->FObjectLoaded)
    // A loaded object stays listed so the loader can still unload it.
    FAssigned_Renderer->RemoveObjectReference(FObject);
}
