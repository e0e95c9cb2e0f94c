// libFuzzer target of the DDS texture reader: any bytes become a file that the reader loads;
// every image it reports must lie inside its pixel block. Nothing may crash, hang, leak or ask
// for memory the file cannot fill.

#include "libs/renderer_tools/DDS_TextureReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One temporary file per process, rewritten for every input.
const std::string& FilePath() {
  static const std::string path = [] {
    char name[] = "/tmp/dds_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FilePath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  dds::DdsImageContainer image;
  dds::DdsTextureMetadata meta;
  const std::u16string name = Wide(path);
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
