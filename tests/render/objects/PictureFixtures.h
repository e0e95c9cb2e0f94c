#pragma once
// Small hand-made picture files of the picture tests.

#include "render/objects/QMT_Bitmap.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <memory>

namespace lvtest {

// A DDS file of W x H texels in a four-character block format ("DXT1", "DXT5"), every block
// byte Fill.
inline QByteArray BlockDds(uint32_t W, uint32_t H, const char* FourCC, char Fill) {
  const uint32_t blockBytes = std::memcmp(FourCC, "DXT1", 4) == 0 ? 8 : 16;
  const uint32_t bytes = ((W + 3) / 4) * ((H + 3) / 4) * blockBytes;
  QByteArray f(128, '\0');
  auto put = [&](int off, uint32_t v) { std::memcpy(f.data() + off, &v, 4); };
  std::memcpy(f.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
  put(12, H);
  put(16, W);
  put(20, bytes);
  put(76, 32);
  put(80, 0x4);  // four-character code
  std::memcpy(f.data() + 84, FourCC, 4);
  put(108, 0x1000);
  f.append(QByteArray(int(bytes), Fill));
  return f;
}

// A picture source of the cache made from Picture, saved as File (up to 8192 pixels a side).
inline std::unique_ptr<TQMT_Bitmap> CachedPicture(const QImage& Picture, const QString& File, TQMT_D3D_Renderer* R) {
  if (!Picture.save(File)) return nullptr;
  TQMT_BitmapProperties p;
  p.RGBFileName = File;
  p.MaxWidth = p.MaxHeight = 8192;
  auto b = std::make_unique<TQMT_Bitmap>();
  b->SetRenderer(R);
  b->AssignImage(p);
  return b;
}

}  // namespace lvtest
