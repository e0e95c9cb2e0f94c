#pragma once
// What the surface transfer reads of a picture source: its tiles of CPU-side transfer textures
// and its size. The picture sources of the renderable objects implement it.

#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include <cstdint>

// One tile of a picture held in a CPU-writable texture.
struct TQMT_TransferObject {
  TQMT_Renderer_Texture TransferTexture;
  TQMT_Renderer_Surface TransferSurface;
  int32_t BytesPerLine = 0;
  int32_t FieldIndex = 0;
  int32_t XPos = 0, YPos = 0;
  int32_t SurfaceWidth = 0, SurfaceHeight = 0;
  _D3DLOCKED_RECT Lock;  // while the tile is being filled
};

struct IQMT_TransferSource {
  virtual ~IQMT_TransferSource() = default;
  virtual int32_t TransferTotalWidth() const = 0;
  virtual int32_t TransferTotalHeight() const = 0;
  virtual int32_t TransferHighMipIndex() const = 0;
  // The tile holding that picture pixel; nullptr when none.
  virtual TQMT_TransferObject* GetImageTransferObject(int32_t XPixelPos, int32_t YPixelPos) = 0;
};

// The row pitch of a tile's CPU heap as it is filled and copied from.
inline int32_t TransferTileRowPitch(uint32_t BytesPerPixel, int32_t Width) {
  return int32_t((BytesPerPixel * uint32_t(Width) + 255u) / 256u * 256u);
}
