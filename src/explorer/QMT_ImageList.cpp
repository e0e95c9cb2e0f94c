/*
 * Keeps two lists in step, one of RGB888 pictures and one of masks, so that one index addresses
 * both. Adding and replacing bring whatever comes in to the list's format and square size, and an
 * entry without a usable mask gets a null image in its place so the indexes still match. The
 * readers check the index and give null images outside the list, which the masking step passes
 * through unchanged.
 */
#include "explorer/QMT_ImageList.h"

TQMTImageListRGB8::TQMTImageListRGB8(int32_t Size, int32_t InitialCount, bool Masked)
    : FImageSize(Size), FInitialSize(InitialCount), FMasked(Masked) {
  FImages.reserve(FInitialSize);
  FMasks.reserve(FInitialSize);
}

int32_t TQMTImageListRGB8::AddBitmap_pf24(const QImage& Image, const QImage& Mask) {
  if (Image.isNull()) return -1;
  // scaled() ignores the aspect ratio by default, so a 64 x 32 picture in a list of size 16 is
  // squeezed to 16 x 16, not cropped.
  FImages << Image.convertToFormat(QImage::Format_RGB888).scaled(FImageSize, FImageSize);
  FMasks << (FMasked && !Mask.isNull() ? Mask.convertToFormat(QImage::Format_Mono).scaled(FImageSize, FImageSize)
                                       : QImage());
  return Count() - 1;
}

bool TQMTImageListRGB8::ReplaceBitmap_pf24(int32_t Index, const QImage& Image, const QImage& Mask) {
  if (Index < 0 || Index >= Count() || Image.isNull()) return false;
  FImages[Index] = Image.convertToFormat(QImage::Format_RGB888).scaled(FImageSize, FImageSize);
  FMasks[Index] = FMasked && !Mask.isNull()
                      ? Mask.convertToFormat(QImage::Format_Mono).scaled(FImageSize, FImageSize)
                      : QImage();
  return true;
}

bool TQMTImageListRGB8::Delete(int32_t Index) {
  if (Index == -1) {
    FImages.clear();
    FMasks.clear();
    return true;
  }
  if (Index < -1 || Index >= Count()) return false;
  FImages.removeAt(Index);
  FMasks.removeAt(Index);
  return true;
}

QImage TQMTImageListRGB8::Image(int32_t Index) const { return Index >= 0 && Index < Count() ? FImages[Index] : QImage(); }
QImage TQMTImageListRGB8::Mask(int32_t Index) const { return Index >= 0 && Index < Count() ? FMasks[Index] : QImage(); }

QImage TQMTImageListRGB8::MaskedImage(int32_t Index) const {
  QImage out = Image(Index).convertToFormat(QImage::Format_ARGB32);
  const QImage mask = Mask(Index);
  if (out.isNull() || mask.isNull()) return out;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      if (mask.pixelIndex(x, y) != 0 && qGray(mask.pixel(x, y)) > 127) out.setPixel(x, y, 0);
  return out;
}
