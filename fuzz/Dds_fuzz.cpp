// libFuzzer target of the DDS texture reader: any bytes become a file that the reader loads;
// every image it reports must lie inside its pixel block. Nothing may crash, hang, leak or ask
// for memory the file cannot fill. The file lies in RAM.

#include "FuzzSupport.h"
#include "libs/renderer_tools/DDS_TextureReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString file = fuzzsupport::InputFile("Dds_fuzz", QStringLiteral("input.dds"), data, size);
  if (file.isEmpty()) return 0;

  dds::DdsImageContainer image;
  dds::DdsTextureMetadata meta;
  const std::u16string name = file.toStdU16String();
  if (dds::DdsLoadFromFile(name.c_str(), 0, &meta, image) < 0) {
    if (image.images || image.pixels) std::abort();  // a failure leaves the container empty
    return 0;
  }
  for (size_t i = 0; i < image.imageCount; ++i) {
    const dds::DdsImage& img = image.images[i];
    if (img.pixels < image.pixels || img.pixels + img.slicePitch > image.pixels + image.totalSize) std::abort();
  }
  for (size_t mip = 0; mip < meta.mipLevels && mip < 16; ++mip)
    for (size_t slice = 0; slice < 4; ++slice) (void)dds::DdsImageContainer_GetImage(image, mip, 0, slice);
  return 0;
}
