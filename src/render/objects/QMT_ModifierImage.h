#pragma once
// The modifier image: a renderer object that never draws. Loaded, it holds shared access to a
// picture so image objects can read that picture as a modifier source while it is in effect.

#include "render/core/QMT_D3D_Object.h"
#include "render/core/QMT_Object_Keeper.h"

class TQMT_Bitmap;

class TQMT_D3D_ImageServer_ModifierImage : public TQMT_D3D_Object {
 public:
  TQMT_D3D_ImageServer_ModifierImage(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_D3D_Renderer,
                                     void* aStatus, int32_t Address);
  ~TQMT_D3D_ImageServer_ModifierImage() override;

  // The picture for the next load (nullptr: none); false when the access area stayed busy
  // for TimeOutMS.
  bool Assign_ModifierImage(uint64_t aLoadTimeStamp, TQMT_Bitmap* aImage, bool Mode_CheckForAlreadyLoadedObjects,
                            uint32_t TimeOutMS = 0);
  bool Can_UpdateObject(bool CheckWithinLoader) override;
  bool LoadObject() override;
  void UnloadObject(bool ForcedUnload) override;
  // Releases the picture at the next load, waiting briefly for a load that holds the object.
  void Assign_Nil() override;

  void* Status = nullptr;
  TQMT_Bitmap* FNext_ModifierImage = nullptr;
  TQMT_Bitmap* Assigned_ModifierImage = nullptr;

 private:
  void LogInfo(const QString& Text);
};

class TQMT_ModifierImage_Keeper : public TQMT_Object_Keeper {
 public:
  // The reference ID is the address followed by "m".
  TQMT_ModifierImage_Keeper(TQMT_D3D_Renderer* aAssigned_D3D_Renderer, void* aStatus, int32_t Address);
  ~TQMT_ModifierImage_Keeper() override;
  TQMT_D3D_ImageServer_ModifierImage* ModifierImage() const { return FModifierImage; }

 private:
  TQMT_D3D_ImageServer_ModifierImage* FModifierImage = nullptr;
};
