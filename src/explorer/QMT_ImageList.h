#pragma once
// The program's own image list: square 24-bit pictures of one size, each with an optional
// 1-bit mask (black = picture, white = transparent). Main thread, or under the owner's lock.

#include <QImage>
#include <QList>

#include <cstdint>

class TQMTImageListRGB8 {
 public:
  TQMTImageListRGB8(int32_t Size, int32_t InitialCount, bool Masked);

  // The index, or -1 when the image does not fit the list.
  int32_t AddBitmap_pf24(const QImage& Image, const QImage& Mask);
  bool ReplaceBitmap_pf24(int32_t Index, const QImage& Image, const QImage& Mask);
  // -1 removes every image; an index below -1 or at/after the count: false.
  bool Delete(int32_t Index);
  void Clear() { Delete(-1); }

  int32_t Count() const { return static_cast<int32_t>(FImages.size()); }
  int32_t ImageSize() const { return FImageSize; }
  bool Masked() const { return FMasked; }
  // A null image outside the list.
  QImage Image(int32_t Index) const;
  QImage Mask(int32_t Index) const;
  // The image with its mask applied as alpha (transparent where the mask is white).
  QImage MaskedImage(int32_t Index) const;

 private:
  int32_t FImageSize;
  int32_t FInitialSize;
  bool FMasked;
  QList<QImage> FImages;
  QList<QImage> FMasks;
};
