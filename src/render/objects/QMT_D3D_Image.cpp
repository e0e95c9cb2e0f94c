/*
 * Gives an image object its start and end of life, and reads pixels for it from either of two
 * picture sources. The pixel reader asks a bitmap first and falls back to a QImage, so callers
 * need not know which one they hold. Construction readies the modifier slots, light matrices, GPU
 * wrappers and model; destruction leaves the renderer's list before it frees them. A replaceable
 * engine is reached through a hook slot.
 */
#include "render/objects/QMT_D3D_Image.h"

#include "platform/HookSlot.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <exception>

namespace {
THookSlot<IQMT_ImageObjectEngine> g_ImageObjectEngine("ImageObjectEngine");
}  // namespace

IQMT_ImageObjectEngine& ImageObjectEngine() { return g_ImageObjectEngine.Get(); }
void SetImageObjectEngine(IQMT_ImageObjectEngine* Engine) { g_ImageObjectEngine.Set(Engine); }

int32_t TQMT_ImagePixels::TotalWidth() const {
  if (Bitmap) return Bitmap->TotalWidth();
  return Image ? Image->width() : 0;
}

int32_t TQMT_ImagePixels::TotalHeight() const {
  if (Bitmap) return Bitmap->TotalHeight();
  return Image ? Image->height() : 0;
}

uint32_t TQMT_ImagePixels::PixelAt(int32_t X, int32_t Y) const {
  if (Bitmap) return Bitmap->ImagePixelColorAt(X, Y);
  // Reads outside the QImage give 0, so callers may sample past an edge: at width 100, X = 100 is
  // already outside.
  if (!Image || X < 0 || Y < 0 || X >= Image->width() || Y >= Image->height()) return 0;
  // 0xAARRGGBB: B in the lowest byte, as the cache stores it.
  const QImage::Format f = Image->format();
  if (f == QImage::Format_ARGB32 || f == QImage::Format_RGB32)
    return reinterpret_cast<const uint32_t*>(Image->constScanLine(Y))[X];
  // QImage converts other formats to the same 0xAARRGGBB order, more slowly than the direct read.
  return uint32_t(Image->pixel(X, Y));
}

// On nullptr, Stride stays unset and pixels must be read through PixelAt.
const uint32_t* TQMT_ImagePixels::Rows(int32_t& Stride) const {
  if (Bitmap || !Image || (Image->format() != QImage::Format_ARGB32 && Image->format() != QImage::Format_RGB32))
    return nullptr;
  // Counted in pixels, not bytes: rows of 400 bytes give 100.
  Stride = int32_t(Image->bytesPerLine() / 4);
  return reinterpret_cast<const uint32_t*>(Image->constBits());
}

TQMT_D3D_Image::TQMT_D3D_Image(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_Renderer,
                               int32_t _Address)
    : TQMT_D3D_Object(AAssigned_Keeper, AAssigned_Renderer, _Address) {
  FDoCalcModifiers_DataSet.resize(10);
  for (TD3DXMatrix& m : FDuzev[0].DuzevWorldViewProjectionMatrix) m = Matrix_Identity();
  // Copies the identity matrices of entry 0 to the other lights.
  for (TQMT_D3D_Duzev& d : FDuzev) d = FDuzev[0];
  CreateGPUWrappers();
  F3DModel_Object = QMT_Create3DModel(QStringLiteral("Obj[") + QString::number(_Address) + QLatin1Char(']'));
}

TQMT_D3D_Image::~TQMT_D3D_Image() {
  // Off the loader's list first: that waits for a load that holds this object to end.
  if (FAssigned_Renderer) FAssigned_Renderer->RemoveObjectReference(this);
  // An exception leaving a destructor would end the program, so it is logged instead.
  try {
    const bool entered = Enter_ObjectAccessAreaExclusive(INFINITE);
    UnloadObject(false);
    D3D12_Finalize();
    if (entered) Leave_ObjectAccessAreaExclusive();
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_Image[") + (FAssigned_ObjectDrawer ? QString::number(FAddress) : QStringLiteral("NIL")) +
                QStringLiteral("].Destroy exception: ") + QString::fromUtf8(e.what()));
  }
}

TQMT_D3D_Image* TQMT_D3D_Image::CreateForObjectDrawer(TQMT_D3D_Renderer* Renderer, TQMT_Object_Drawer* Drawer) {
  auto* image = new TQMT_D3D_Image(Drawer, Renderer, Drawer ? Drawer->FAddress : -1);
  // Set only after construction, so ObjectStatus() cannot reach the drawer's status inside the
  // constructor.
  image->FAssigned_ObjectDrawer = Drawer;
  return image;
}

TLumaVISO_CompleteObjectDeviceStatus* TQMT_D3D_Image::ObjectStatus() const {
  return FAssigned_ObjectDrawer ? FAssigned_ObjectDrawer->Used_Object_Status : FObjectStatus;
}
