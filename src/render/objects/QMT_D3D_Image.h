#pragma once
// The one renderable object of the visual engine: each object address's drawer owns one. Its
// object device hands it value records; the renderer's loader thread loads what they name.

#include "render/core/QMT_D3D_Object.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"

class TQMT_Object_Drawer;

class TQMT_D3D_Image : public TQMT_D3D_Object {
 public:
  TQMT_D3D_Image(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_Renderer, int32_t _Address);
  ~TQMT_D3D_Image() override;

  // The object a drawer keeps at its address.
  static TQMT_D3D_Image* CreateForObjectDrawer(TQMT_D3D_Renderer* Renderer, TQMT_Object_Drawer* Drawer);

  // Stores the next values; asks for a load when they differ from the assigned ones.
  void SetNext_Values(const TQMT_D3D_ImageValues& Value);
  TQMT_D3D_ImageValues Next_Values();
  TQMT_D3D_ImageValues Assigned_Values();
  void SetAssigned_Values(const TQMT_D3D_ImageValues& Value);
  const TQMT_D3D_ImageValues* Used_Values() const { return &FAssigned_Values; }
  void Assign_Nil() override;

 protected:
  TQMT_D3D_ImageValues FNext_Values;
  TQMT_D3D_ImageValues FAssigned_Values;
};
