/*
 * Keeps shared access to one picture for as long as it is in effect and gives it back when the
 * picture changes or goes. Assign_ModifierImage notes the wanted picture under a fresh ID;
 * Can_UpdateObject then reports that wanted and loaded state differ, and LoadObject settles it by
 * releasing the old picture and entering the access area of the new one. FForcedObjectID stands
 * for the wanted state, FActualObjectID for the settled one. The keeper at the end owns the object
 * and ties its lifetime to the renderer's reference.
 */
#include "render/objects/QMT_ModifierImage.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Text.h"

#include <QTime>

namespace {
constexpr uint32_t kAssignNilWaitMS = 2000;
}  // namespace

TQMT_D3D_ImageServer_ModifierImage::TQMT_D3D_ImageServer_ModifierImage(TQMT_Object_Keeper* AAssigned_Keeper,
                                                                       TQMT_D3D_Renderer* AAssigned_D3D_Renderer,
                                                                       void* aStatus, int32_t Address)
    : TQMT_D3D_Object(AAssigned_Keeper, AAssigned_D3D_Renderer, Address), Status(aStatus) {}

// Gives back a picture still held. Inside a destructor the call resolves to this class's own
// UnloadObject, which the base destructor could no longer reach.
TQMT_D3D_ImageServer_ModifierImage::~TQMT_D3D_ImageServer_ModifierImage() { UnloadObject(true); }

void TQMT_D3D_ImageServer_ModifierImage::LogInfo(const QString& Text) { RendererLog(Text); }

// Takes the object's access area first, so the wanted picture cannot change in the middle of a
// load. After a timeout nothing has changed and the caller has to ask again.
bool TQMT_D3D_ImageServer_ModifierImage::Assign_ModifierImage(uint64_t aLoadTimeStamp, TQMT_Bitmap* aImage,
                                                              bool Mode_CheckForAlreadyLoadedObjects, uint32_t TimeOutMS) {
  if (!Enter_ObjectAccessArea(TimeOutMS)) return false;
  // The same picture with no load outstanding gets no new ID, as that would release and enter it
  // again for nothing.
  if (aImage == FNext_ModifierImage && FActualObjectID == FForcedObjectID) {
    Leave_ObjectAccessArea();
    return true;
  }
  LoadTimeStamp = int64_t(aLoadTimeStamp);
  LoadTickCountStamp = GetGlobalMSecClock();
  FNext_ModifierImage = aImage;
  // The new ID marks a load as due: with 7 wanted and 5 loaded, Can_UpdateObject answers true.
  FForcedObjectID = QMT_D3D_Object_NextID();
  SetHas_AssignedData(aImage != nullptr);
  if (!Mode_CheckForAlreadyLoadedObjects) Force_UpdateObject(int64_t(aLoadTimeStamp), false, false);
  Leave_ObjectAccessArea();
  return true;
}

bool TQMT_D3D_ImageServer_ModifierImage::Can_UpdateObject(bool) {
  // ID, load state and pointer must agree before the object counts as settled. After a failed load
  // FHas_AssignedData is true against FObjectLoaded false, so a load stays due.
  return !(FActualObjectID == FForcedObjectID && FHas_AssignedData == FObjectLoaded &&
           FNext_ModifierImage == Assigned_ModifierImage);
}

bool TQMT_D3D_ImageServer_ModifierImage::LoadObject() {
  if (!Enter_ObjectAccessArea(0xFFFFFFFFu)) return false;
  bool result = true;
  if (Assigned_ModifierImage != FNext_ModifierImage || FActualObjectID != FForcedObjectID || !FObjectLoaded) {
    const int64_t start = GetGlobalMSecClock();
    // Runs before the new pointer is stored, or LeaveImageAccessArea would go to the wrong
    // picture. UnloadObject enters the object's access area again on this thread, so the area has
    // to allow nested entry.
    UnloadObject(true);
    Assigned_ModifierImage = FNext_ModifierImage;
    FActualObjectID = FForcedObjectID.load();
    // From here true means that a picture was entered. With nullptr assigned, the release above
    // was the whole job and the answer is false.
    result = false;
    if (Assigned_ModifierImage && GetRenderer_Initialized()) {
      QString info = TimeToStrProgram(QTime::currentTime()) + QStringLiteral(" Loading Modifier-Image[") +
                     QString::number(FAddress) + QStringLiteral("]@") + MSecToTimeStr(LoadTimeStamp, 0) +
                     QStringLiteral(": ");
      LogInfo(info);
      if (Assigned_ModifierImage->EnterImageAccessArea(false)) {
        FObjectLoaded = true;
        result = true;
        info += QStringLiteral(" OK (") + QString::number(GetGlobalMSecClock() - start) + QStringLiteral("ms)");
      } else {
        info += QStringLiteral(" FAILED (") + QString::number(GetGlobalMSecClock() - start) + QStringLiteral("ms)");
        // A fresh ID keeps the object wanting a load: the loader tries again.
        FForcedObjectID = QMT_D3D_Object_NextID();
      }
      LogInfo(info);
    }
  }
  Leave_ObjectAccessArea();
  return result;
}

void TQMT_D3D_ImageServer_ModifierImage::UnloadObject(bool ForcedUnload) {
  if (!Enter_ObjectAccessArea(0xFFFFFFFFu)) return;
  if (ForcedUnload || FObjectLoaded || Assigned_ModifierImage) {
    const int64_t start = GetGlobalMSecClock();
    if (Assigned_ModifierImage) {
      const QString info = QStringLiteral("Unloading Modifier-Image Dev[") + QString::number(FAddress) +
                           QStringLiteral("] at Position: ") + MSecToTimeStr(LoadTimeStamp, 0) + QStringLiteral(":  Time: ") +
                           TimeToStrProgram(QTime::currentTime());
      LogInfo(info);
      // Only an access the load took is given back.
      if (FObjectLoaded) {
        try {
          Assigned_ModifierImage->LeaveImageAccessArea();
        } catch (const std::exception& e) {
          LogInfo(QStringLiteral("TQMT_D3D_ImageServer_ModifierImage[") + QString::number(FAddress) +
                  QStringLiteral("].UnloadObject().Assigned_ModifierImage.LeaveImageAccessArea exception: ") +
                  QString::fromUtf8(e.what()));
        }
      }
      LogInfo(info + QStringLiteral(" OK (") + QString::number(GetGlobalMSecClock() - start) + QStringLiteral("ms)"));
      Assigned_ModifierImage = nullptr;
    }
    FObjectLoaded = false;
  }
  // The wish outlives the unload: while FNext_ModifierImage is set, data counts as assigned but
  // not loaded, and Can_UpdateObject asks for a load again.
  SetHas_AssignedData(FNext_ModifierImage != nullptr);
  FActualObjectID = FForcedObjectID.load();
  Leave_ObjectAccessArea();
}

void TQMT_D3D_ImageServer_ModifierImage::Assign_Nil() {
  TQMT_D3D_Object::Assign_Nil();
  // Nothing asks again for a release, so a load holding the area is waited for (briefly: a
  // load only takes shared access to its picture).
  if (!Assign_ModifierImage(0, nullptr, false, kAssignNilWaitMS))
    LogInfo(QStringLiteral("TQMT_D3D_ImageServer_ModifierImage[") + QString::number(FAddress) +
            QStringLiteral("].Assign_Nil: object busy, picture kept"));
  // Also covers the early return in Assign_ModifierImage, which requests no update itself.
  Force_UpdateObject(0, false, false);
}

TQMT_ModifierImage_Keeper::TQMT_ModifierImage_Keeper(TQMT_D3D_Renderer* aAssigned_D3D_Renderer, void* aStatus,
                                                     int32_t Address)
    : TQMT_Object_Keeper(aAssigned_D3D_Renderer, QString::number(Address) + QLatin1Char('m')) {
  FModifierImage = new TQMT_D3D_ImageServer_ModifierImage(this, aAssigned_D3D_Renderer, aStatus, Address);
  FObject = FObject_Local = FModifierImage;
}

TQMT_ModifierImage_Keeper::~TQMT_ModifierImage_Keeper() {
  // The renderer is told while the object still exists. The base class pointers are cleared before
  // the delete, so the base destructor meets no freed object.
  if (FAssigned_Renderer) FAssigned_Renderer->RemoveObjectReference(FModifierImage);
  FObject = FObject_Local = nullptr;
  delete FModifierImage;
  FModifierImage = nullptr;
}
