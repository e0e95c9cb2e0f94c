#include "render/objects/QMT_D3D_Image.h"

#include "render/objects/QMT_Object_Drawer.h"

#include <mutex>

TQMT_D3D_Image::TQMT_D3D_Image(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_Renderer,
                               int32_t _Address)
    : TQMT_D3D_Object(AAssigned_Keeper, AAssigned_Renderer, _Address) {}

TQMT_D3D_Image::~TQMT_D3D_Image() = default;

TQMT_D3D_Image* TQMT_D3D_Image::CreateForObjectDrawer(TQMT_D3D_Renderer* Renderer, TQMT_Object_Drawer* Drawer) {
  return new TQMT_D3D_Image(Drawer, Renderer, Drawer->FAddress);
}

void TQMT_D3D_Image::SetNext_Values(const TQMT_D3D_ImageValues& Value) {
  std::lock_guard lock(FValues_CS);
  FNext_Values = Value;
}

TQMT_D3D_ImageValues TQMT_D3D_Image::Next_Values() {
  std::lock_guard lock(FValues_CS);
  return FNext_Values;
}

TQMT_D3D_ImageValues TQMT_D3D_Image::Assigned_Values() {
  std::lock_guard lock(FValues_CS);
  return FAssigned_Values;
}

void TQMT_D3D_Image::SetAssigned_Values(const TQMT_D3D_ImageValues& Value) {
  std::lock_guard lock(FValues_CS);
  FAssigned_Values = Value;
}

void TQMT_D3D_Image::Assign_Nil() {
  SetNext_Values(Image_Nil_Values());
  TQMT_D3D_Object::Assign_Nil();
}
