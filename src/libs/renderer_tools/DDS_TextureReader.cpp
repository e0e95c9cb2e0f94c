/*
 * Reads a DDS texture file into one aligned block of pixels plus a record for each image in it,
 * and offers the pitch and size arithmetic behind that. DdsLoadFromFile turns the header into
 * metadata, through the DX10 extension or the legacy table, then checks it, counts images and
 * bytes, and allocates. Pixels are read straight into the block, with a fix in place where needed,
 * or go through CopyConverted when the file's pixels have another size. Counting and layout both
 * rest on DdsComputePitch and must be given the same flags, or the records would not fit the
 * block.
 */
#include "libs/renderer_tools/DDS_TextureReader.h"
#include "libs/renderer_tools/Utf16Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace dds {

namespace {

constexpr uint32_t DDS_MAGIC = 0x20534444;  // "DDS "
constexpr uint32_t DDS_HEADER_FLAGS_HEIGHT = 0x2;
constexpr uint32_t DDS_HEADER_FLAGS_VOLUME = 0x800000;
constexpr uint32_t DDS_CUBEMAP = 0x200;
// The cube bit 0x200 together with the six face bits 0x400 to 0x8000.
constexpr uint32_t DDS_CUBEMAP_ALLFACES = 0xFE00;
constexpr uint32_t DDS_NVTT = 0x5454564E;

constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_PAL8 = 0x20;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
constexpr uint32_t DDPF_SRGB_NVTT = 0x40000000;

// The first character lands in the lowest byte, as Le32 reads it from the file: 'D', 'X', '1', '0'
// gives 0x30315844. The uint8_t casts stop a negative char from spreading its sign.
constexpr uint32_t Fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// What has to be done to the file's pixels. The order counts: IsExpand takes Expand888 and
// everything after it as conversions that change the pixel size, while SetAlpha and Swap are done
// in place.
enum class Conv {
  None,
  Premultiplied,
  SetAlpha,
  Swap,
  Expand888,   // 24-bit B8G8R8 -> R8G8B8A8
  Expand332A,  // A8R3G3B2 -> R8G8B8A8
  Expand332,   // R3G3B2 -> B5G6R5
  ExpandA8P8,  // A8P8 through the palette
  ExpandP8,    // P8 through the palette
  ExpandA4L4,  // A4L4 -> B4G4R4A4
};

bool IsExpand(Conv c) { return c >= Conv::Expand888; }
bool IsPalette(Conv c) { return c == Conv::ExpandA8P8 || c == Conv::ExpandP8; }

// Size of a pixel in the file. DdsComputePitch lets these flags override the size of the target
// format, so the same metadata describes the source too.
uint32_t SourceFlagsOf(Conv c) {
  switch (c) {
    case Conv::Expand888: return CP_FLAGS_24BPP;
    case Conv::Expand332A:
    case Conv::ExpandA8P8: return CP_FLAGS_16BPP;
    case Conv::Expand332:
    case Conv::ExpandP8:
    case Conv::ExpandA4L4: return CP_FLAGS_8BPP;
    default: return CP_FLAGS_NONE;
  }
}

// Same order as the eight 32-bit words at byte 76 of the file.
struct PixelFormat {
  uint32_t size, flags, fourCC, bitCount, rMask, gMask, bMask, aMask;
};

struct LegacyEntry {
  uint32_t format;
  Conv conv;
  PixelFormat pf;
};

constexpr uint32_t FC = DDPF_FOURCC;
constexpr uint32_t RGB = DDPF_RGB;
constexpr uint32_t RGBA = DDPF_RGB | DDPF_ALPHAPIXELS;
constexpr uint32_t LUM = DDPF_LUMINANCE;
constexpr uint32_t LUMA = DDPF_LUMINANCE | DDPF_ALPHAPIXELS;
constexpr uint32_t BUMP = DDPF_BUMPDUDV;

// Checked in this order; the first match wins.
const LegacyEntry kLegacy[] = {
    {71, Conv::None, {32, FC, Fourcc('D', 'X', 'T', '1'), 0, 0, 0, 0, 0}},
    {74, Conv::None, {32, FC, Fourcc('D', 'X', 'T', '3'), 0, 0, 0, 0, 0}},
    {77, Conv::None, {32, FC, Fourcc('D', 'X', 'T', '5'), 0, 0, 0, 0, 0}},
    {74, Conv::Premultiplied, {32, FC, Fourcc('D', 'X', 'T', '2'), 0, 0, 0, 0, 0}},
    {77, Conv::Premultiplied, {32, FC, Fourcc('D', 'X', 'T', '4'), 0, 0, 0, 0, 0}},
    {80, Conv::None, {32, FC, Fourcc('B', 'C', '4', 'U'), 0, 0, 0, 0, 0}},
    {81, Conv::None, {32, FC, Fourcc('B', 'C', '4', 'S'), 0, 0, 0, 0, 0}},
    {83, Conv::None, {32, FC, Fourcc('B', 'C', '5', 'U'), 0, 0, 0, 0, 0}},
    {84, Conv::None, {32, FC, Fourcc('B', 'C', '5', 'S'), 0, 0, 0, 0, 0}},
    {80, Conv::None, {32, FC, Fourcc('A', 'T', 'I', '1'), 0, 0, 0, 0, 0}},
    {83, Conv::None, {32, FC, Fourcc('A', 'T', 'I', '2'), 0, 0, 0, 0, 0}},
    {95, Conv::None, {32, FC, Fourcc('B', 'C', '6', 'H'), 0, 0, 0, 0, 0}},
    {98, Conv::None, {32, FC, Fourcc('B', 'C', '7', 'L'), 0, 0, 0, 0, 0}},
    {68, Conv::None, {32, FC, Fourcc('R', 'G', 'B', 'G'), 0, 0, 0, 0, 0}},
    {69, Conv::None, {32, FC, Fourcc('G', 'R', 'G', 'B'), 0, 0, 0, 0, 0}},
    {87, Conv::None, {32, RGBA, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {88, Conv::None, {32, RGB, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {28, Conv::None, {32, RGBA, 0, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {28, Conv::SetAlpha, {32, RGB, 0, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
    {35, Conv::None, {32, RGB, 0, 32, 0x0000FFFF, 0xFFFF0000, 0, 0}},
    {24, Conv::Swap, {32, RGBA, 0, 32, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}},
    {24, Conv::None, {32, RGBA, 0, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    {28, Conv::Expand888, {32, RGB, 0, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {85, Conv::None, {32, RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0}},
    {86, Conv::None, {32, RGBA, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000}},
    {86, Conv::SetAlpha, {32, RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0}},
    {28, Conv::Expand332A, {32, RGBA, 0, 16, 0x00E0, 0x001C, 0x0003, 0xFF00}},
    {85, Conv::Expand332, {32, RGB, 0, 8, 0xE0, 0x1C, 0x03, 0}},
    {61, Conv::None, {32, LUM, 0, 8, 0xFF, 0, 0, 0}},
    {56, Conv::None, {32, LUM, 0, 16, 0xFFFF, 0, 0, 0}},
    {49, Conv::None, {32, LUMA, 0, 16, 0x00FF, 0, 0, 0xFF00}},
    {49, Conv::None, {32, LUMA, 0, 8, 0xFF, 0, 0, 0xFF00}},
    {65, Conv::None, {32, DDPF_ALPHA, 0, 8, 0, 0, 0, 0xFF}},
    {11, Conv::None, {32, FC, 36, 0, 0, 0, 0, 0}},
    {13, Conv::None, {32, FC, 110, 0, 0, 0, 0, 0}},
    {54, Conv::None, {32, FC, 111, 0, 0, 0, 0, 0}},
    {34, Conv::None, {32, FC, 112, 0, 0, 0, 0, 0}},
    {10, Conv::None, {32, FC, 113, 0, 0, 0, 0, 0}},
    {41, Conv::None, {32, FC, 114, 0, 0, 0, 0, 0}},
    {16, Conv::None, {32, FC, 115, 0, 0, 0, 0, 0}},
    {2, Conv::None, {32, FC, 116, 0, 0, 0, 0, 0}},
    {41, Conv::None, {32, RGB, 0, 32, 0xFFFFFFFF, 0, 0, 0}},
    {28, Conv::ExpandA8P8, {32, DDPF_PAL8 | DDPF_ALPHAPIXELS, 0, 16, 0, 0, 0, 0}},
    {28, Conv::ExpandP8, {32, DDPF_PAL8, 0, 8, 0, 0, 0, 0}},
    {115, Conv::None, {32, RGBA, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000}},
    {115, Conv::SetAlpha, {32, RGB, 0, 16, 0x0F00, 0x00F0, 0x000F, 0}},
    {115, Conv::ExpandA4L4, {32, LUMA, 0, 8, 0x0F, 0, 0, 0xF0}},
    {107, Conv::None, {32, FC, Fourcc('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0}},
    {107, Conv::Swap, {32, FC, Fourcc('U', 'Y', 'V', 'Y'), 0, 0, 0, 0, 0}},
    {51, Conv::None, {32, BUMP, 0, 16, 0x00FF, 0xFF00, 0, 0}},
    {31, Conv::None, {32, BUMP, 0, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {37, Conv::None, {32, BUMP, 0, 32, 0x0000FFFF, 0xFFFF0000, 0, 0}},
};

// P is the file's pixel format, flags its flags after masking. Two FourCC formats are compared by
// code alone; otherwise the flags must be equal, and then the bit count and just the masks that
// the entry's kind uses.
bool Matches(const PixelFormat& P, uint32_t flags, const LegacyEntry& E) {
  const PixelFormat& e = E.pf;
  if ((flags & DDPF_FOURCC) && (e.flags & DDPF_FOURCC)) return P.fourCC == e.fourCC;
  if (flags != e.flags) return false;
  if (e.flags & DDPF_PAL8) return P.bitCount == e.bitCount;
  if (e.flags & DDPF_ALPHA) return P.bitCount == e.bitCount && P.aMask == e.aMask;
  if (e.flags & DDPF_LUMINANCE) {
    if (P.bitCount != e.bitCount || P.rMask != e.rMask) return false;
    return !(e.flags & DDPF_ALPHAPIXELS) || P.aMask == e.aMask;
  }
  if (e.flags & DDPF_BUMPDUDV)
    return P.bitCount == e.bitCount && P.rMask == e.rMask && P.gMask == e.gMask &&
           P.bMask == e.bMask && P.aMask == e.aMask;
  if (e.flags & DDPF_RGB) {
    if (P.bitCount != e.bitCount || P.rMask != e.rMask || P.gMask != e.gMask || P.bMask != e.bMask)
      return false;
    return !(e.flags & DDPF_ALPHAPIXELS) || P.aMask == e.aMask;
  }
  return false;
}

// Formats without an sRGB partner in this list come back unchanged.
uint32_t SRGBTwin(uint32_t f) {
  switch (f) {
    case 28: return 29;
    case 71: return 72;
    case 74: return 75;
    case 77: return 78;
    case 87: return 91;
    case 88: return 93;
    case 98: return 99;
    default: return f;
  }
}

// 0 when no entry matches.
uint32_t LegacyFormat(const PixelFormat& P, bool nvtt, Conv& conv) {
  uint32_t flags = P.flags;
  // Matches wants equal flags, so the top two bits, DDPF_SRGB_NVTT among them, are cleared first.
  // P.flags keeps them for the sRGB test below.
  if (nvtt) flags &= 0x3FFFFFFFu;
  for (const LegacyEntry& e : kLegacy) {
    if (Matches(P, flags, e)) {
      conv = e.conv;
      return (nvtt && (P.flags & DDPF_SRGB_NVTT)) ? SRGBTwin(e.format) : e.format;
    }
  }
  conv = Conv::None;
  return 0;
}

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool InRange(uint32_t f, uint32_t a, uint32_t b) { return f >= a && f <= b; }

// Block-compressed formats with 8 bytes for each 4x4 block; IsBC16 lists those with 16.
bool IsBC8(uint32_t f) { return InRange(f, 70, 72) || InRange(f, 79, 81); }
bool IsBC16(uint32_t f) { return InRange(f, 73, 78) || InRange(f, 82, 84) || InRange(f, 94, 99); }

// Wraps the matching Win32 code in an HRESULT: ENOENT gives 0x80070002.
HRESULT FromErrno(int e) {
  uint32_t win32;
  switch (e) {
    case ENOENT: win32 = 2; break;   // ERROR_FILE_NOT_FOUND
    case ENOTDIR: win32 = 3; break;  // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE: win32 = 4; break;   // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR: win32 = 5; break;   // ERROR_ACCESS_DENIED
    case ENOMEM: win32 = 8; break;   // ERROR_NOT_ENOUGH_MEMORY
    case ENAMETOOLONG: win32 = 206; break;  // ERROR_FILENAME_EXCED_RANGE
    default: win32 = 30; break;      // ERROR_READ_FAULT
  }
  return int32_t(0x80070000u | win32);
}

// Closes the file on every way out.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to n bytes; -1 on a read failure (errno set).
int64_t ReadFully(int fd, uint8_t* dst, uint64_t n) {
  uint64_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, dst + done, size_t(n - done));
    if (r < 0) {
      // A signal interrupted the read before any byte came; it is tried again.
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: the result is then smaller than n, and callers must compare it with what they
    // asked for.
    if (r == 0) break;
    done += uint64_t(r);
  }
  return int64_t(done);
}

// True on overflow; out then holds the wrapped value and must not be used.
bool MulOverflow(uint64_t a, uint64_t b, uint64_t& out) { return __builtin_mul_overflow(a, b, &out); }
bool AddOverflow(uint64_t a, uint64_t b, uint64_t& out) { return __builtin_add_overflow(a, b, &out); }

// Halves each side, never below 1, until all are 1: 8 x 2 x 1 goes to 4 x 1 x 1, 2 x 1 x 1, 1 x 1
// x 1 and has 4 levels.
uint64_t FullMipChain(uint64_t w, uint64_t h, uint64_t d) {
  uint64_t levels = 1;
  while (w > 1 || h > 1 || d > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    d = d > 1 ? d / 2 : 1;
    ++levels;
  }
  return levels;
}

// Checks the metadata and settles the mip count (0 = full chain).
HRESULT ValidateMetadata(DdsTextureMetadata& m) {
  if (m.format < 1 || m.format > 190) return E_INVALIDARG;
  // The DXGI palette formats; a legacy palette file is expanded to format 28 instead.
  if (InRange(m.format, 111, 114)) return E_NOT_SUPPORTED;
  switch (m.dimension) {
    case TEX_DIMENSION_TEXTURE1D:
      if (m.width < 1 || m.height != 1 || m.depth != 1 || m.arraySize < 1) return E_INVALIDARG;
      break;
    case TEX_DIMENSION_TEXTURE2D:
      if (m.width < 1 || m.height < 1 || m.arraySize < 1 || m.depth != 1) return E_INVALIDARG;
      // arraySize counts faces, not cubes.
      if ((m.miscFlags & TEX_MISC_TEXTURECUBE) && (m.arraySize % 6) != 0) return E_INVALIDARG;
      break;
    case TEX_DIMENSION_TEXTURE3D:
      if (m.width < 1 || m.height < 1 || m.depth < 1 || m.arraySize != 1) return E_INVALIDARG;
      break;
    default: return E_NOT_SUPPORTED;
  }
  const uint64_t full = FullMipChain(m.width, m.height,
                                     m.dimension == TEX_DIMENSION_TEXTURE3D ? m.depth : 1);
  // With 0 the full chain is filled in, for example 9 levels for 256 x 256; more than that is
  // refused.
  if (m.mipLevels == 0) m.mipLevels = full;
  else if (m.mipLevels > full) return E_INVALIDARG;
  return S_OK;
}

// Image count and total bytes of the layout, with the given pitch options.
HRESULT CountImages(const DdsTextureMetadata& m, uint32_t cpFlags, uint64_t& images, uint64_t& bytes) {
  images = 0;
  bytes = 0;
  // In a volume each level has its own number of slices: depth 4 with 3 levels gives 4 + 2 + 1 = 7
  // images.
  if (m.dimension == TEX_DIMENSION_TEXTURE3D) {
    uint64_t w = m.width, h = m.height, d = m.depth;
    for (uint64_t level = 0; level < m.mipLevels; ++level) {
      uint64_t row, slice, levelBytes;
      if (DdsComputePitch(m.format, w, h, row, slice, cpFlags) < 0) return E_ARITHMETIC_OVERFLOW;
      if (MulOverflow(slice, d, levelBytes) || AddOverflow(bytes, levelBytes, bytes) ||
          AddOverflow(images, d, images))
        return E_ARITHMETIC_OVERFLOW;
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      d = d > 1 ? d / 2 : 1;
    }
    return S_OK;
  }
  // Array items have equal mip chains, so one chain is summed and multiplied by arraySize.
  uint64_t itemBytes = 0;
  uint64_t w = m.width, h = m.height;
  for (uint64_t level = 0; level < m.mipLevels; ++level) {
    uint64_t row, slice;
    if (DdsComputePitch(m.format, w, h, row, slice, cpFlags) < 0) return E_ARITHMETIC_OVERFLOW;
    if (AddOverflow(itemBytes, slice, itemBytes)) return E_ARITHMETIC_OVERFLOW;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  if (MulOverflow(itemBytes, m.arraySize, bytes) || MulOverflow(m.arraySize, m.mipLevels, images))
    return E_ARITHMETIC_OVERFLOW;
  return S_OK;
}

// Fills the image records in storage order over a block of `total` bytes.
HRESULT LayoutImages(const DdsTextureMetadata& m, uint32_t cpFlags, DdsImage* images, size_t count,
                     uint8_t* block, uint64_t total) {
  size_t index = 0;
  uint64_t offset = 0;
  // Puts the next image at the running offset. Both limits are tested before the record is
  // written, so a disagreement with CountImages ends in E_FAIL and not in a write outside the
  // arrays.
  auto place = [&](uint64_t w, uint64_t h) -> HRESULT {
    uint64_t row, slice;
    if (DdsComputePitch(m.format, w, h, row, slice, cpFlags) < 0) return E_FAIL;
    if (index >= count || offset + slice > total) return E_FAIL;
    images[index] = DdsImage{w, h, m.format, row, slice, block + offset};
    offset += slice;
    ++index;
    return S_OK;
  };
  if (m.dimension == TEX_DIMENSION_TEXTURE3D) {
    uint64_t w = m.width, h = m.height, d = m.depth;
    for (uint64_t level = 0; level < m.mipLevels; ++level) {
      // Storage order: all slices of a level, then the next smaller level. Arrays, below, store
      // the whole mip chain of an item before the next item. DdsImageContainer_GetImage computes
      // its index from this order.
      for (uint64_t s = 0; s < d; ++s)
        if (const HRESULT hr = place(w, h); hr < 0) return hr;
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      d = d > 1 ? d / 2 : 1;
    }
  } else {
    for (uint64_t item = 0; item < m.arraySize; ++item) {
      uint64_t w = m.width, h = m.height;
      for (uint64_t level = 0; level < m.mipLevels; ++level) {
        if (const HRESULT hr = place(w, h); hr < 0) return hr;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
      }
    }
  }
  return index == count ? S_OK : E_FAIL;
}

// ---- converters ----

uint8_t Widen3(uint32_t v) { return uint8_t(v * 36 + (v >> 1)); }
// Spreads 0..3 evenly over a byte: 0, 85, 170, 255. Widen3 does the like for three bits, with 7
// giving 252 + 3 = 255.
uint8_t Widen2(uint32_t v) { return uint8_t(v * 85); }

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// One row; false when the rows are too short for one pixel.
bool ConvertRow(Conv c, const uint8_t* src, uint64_t srcBytes, uint8_t* dst, uint64_t dstBytes,
                const uint32_t* palette) {
  // Each loop stops at the shorter of the two rows, so an incomplete last pixel is left alone.
  switch (c) {
    case Conv::Expand888: {
      if (srcBytes < 3 || dstBytes < 4) return false;
      // The file stores blue, green, red; the output begins with red, and alpha is set to 255.
      for (uint64_t s = 0, d = 0; s + 3 <= srcBytes && d + 4 <= dstBytes; s += 3, d += 4)
        Put32(dst + d, uint32_t(src[s + 2]) | uint32_t(src[s + 1]) << 8 | uint32_t(src[s]) << 16 |
                           0xFF000000u);
      return true;
    }
    case Conv::Expand332A: {
      if (srcBytes < 2 || dstBytes < 4) return false;
      for (uint64_t s = 0, d = 0; s + 2 <= srcBytes && d + 4 <= dstBytes; s += 2, d += 4) {
        // The low byte holds the 3-3-2 colour, the high byte the alpha, which passes unchanged.
        const uint32_t p = uint32_t(src[s]) | uint32_t(src[s + 1]) << 8;
        Put32(dst + d, uint32_t(Widen3((p >> 5) & 7)) | uint32_t(Widen3((p >> 2) & 7)) << 8 |
                           uint32_t(Widen2(p & 3)) << 16 | (p >> 8) << 24);
      }
      return true;
    }
    case Conv::Expand332: {
      if (srcBytes < 1 || dstBytes < 2) return false;
      for (uint64_t s = 0, d = 0; s < srcBytes && d + 2 <= dstBytes; ++s, d += 2) {
        const uint32_t p = src[s];
        const uint32_t r3 = (p >> 5) & 7, g3 = (p >> 2) & 7, b2 = p & 3;
        // The top bits are repeated in the new low bits so that full intensity stays full: r3 = 5
        // becomes 22, g3 = 5 becomes 45, b2 = 3 becomes 31.
        const uint32_t r5 = (r3 << 2) | (r3 >> 1);
        const uint32_t g6 = (g3 << 3) | g3;
        const uint32_t b5 = (b2 << 3) | (b2 << 1) | (b2 >> 1);
        const uint32_t out = b5 | g6 << 5 | r5 << 11;
        dst[d] = uint8_t(out);
        dst[d + 1] = uint8_t(out >> 8);
      }
      return true;
    }
    case Conv::ExpandA4L4: {
      if (srcBytes < 1 || dstBytes < 2) return false;
      for (uint64_t s = 0, d = 0; s < srcBytes && d + 2 <= dstBytes; ++s, d += 2) {
        const uint32_t l = src[s] & 0x0F, a = src[s] >> 4;
        // The one luminance nibble fills blue, green and red: source 0xA5 becomes 0xA555.
        const uint32_t out = l | l << 4 | l << 8 | a << 12;
        dst[d] = uint8_t(out);
        dst[d + 1] = uint8_t(out >> 8);
      }
      return true;
    }
    // A byte index cannot leave the 256 palette entries. The entries are written as they were
    // read, alpha included.
    case Conv::ExpandP8: {
      if (srcBytes < 1 || dstBytes < 4) return false;
      for (uint64_t s = 0, d = 0; s < srcBytes && d + 4 <= dstBytes; ++s, d += 4)
        Put32(dst + d, palette[src[s]]);
      return true;
    }
    // Colour comes from the palette, alpha from the second byte of the source pixel; the palette's
    // own alpha is masked off.
    case Conv::ExpandA8P8: {
      if (srcBytes < 2 || dstBytes < 4) return false;
      for (uint64_t s = 0, d = 0; s + 2 <= srcBytes && d + 4 <= dstBytes; s += 2, d += 4)
        Put32(dst + d, (palette[src[s]] & 0x00FFFFFFu) | uint32_t(src[s + 1]) << 24);
      return true;
    }
    default: return false;
  }
}

// Converts a whole file body into the already allocated image. The source gets its own list of
// image records, with the pitch of the file's pixels, and image i of one list corresponds to image
// i of the other.
HRESULT CopyConverted(const uint8_t* src, uint64_t srcSize, Conv conv, const uint32_t* palette,
                      DdsImageContainer& image) {
  const DdsTextureMetadata& m = image.metadata;
  const uint32_t cpFlags = SourceFlagsOf(conv);
  uint64_t count = 0, total = 0;
  if (CountImages(m, cpFlags, count, total) < 0) return E_FAIL;
  // Tested before the source records are made, because they point into src.
  if (total > srcSize) return E_HANDLE_EOF;
  if (count != image.imageCount) return E_FAIL;
  std::vector<DdsImage> source(static_cast<size_t>(count));
  if (LayoutImages(m, cpFlags, source.data(), source.size(), const_cast<uint8_t*>(src), total) < 0)
    return E_FAIL;
  for (size_t i = 0; i < image.imageCount; ++i) {
    const DdsImage& s = source[i];
    const DdsImage& d = image.images[i];
    if (!s.pixels || !d.pixels) return E_POINTER;
    if (s.width != d.width || s.height != d.height) return E_FAIL;
    if (IsBC8(d.format) || IsBC16(d.format)) {
      std::memcpy(d.pixels, s.pixels, size_t(std::min(s.slicePitch, d.slicePitch)));
      continue;
    }
    const uint64_t rows = DdsComputeScanlines(d.format, d.height);
    const uint64_t rowBytes = std::min(s.rowPitch, d.rowPitch);
    for (uint64_t r = 0; r < rows; ++r) {
      // Source and target rows differ in length: three 24-bit pixels take 9 bytes, their 32-bit
      // form 12.
      const uint8_t* sp = s.pixels + r * s.rowPitch;
      uint8_t* dp = d.pixels + r * d.rowPitch;
      if (DdsIsPlanar(d.format)) {
        std::memcpy(dp, sp, size_t(rowBytes));
      } else if (!ConvertRow(conv, sp, s.rowPitch, dp, d.rowPitch, palette)) {
        return E_FAIL;
      }
    }
  }
  return S_OK;
}

// Repairs pixels that already have the right size. A pair of conversion and format not named here
// leaves the pixels as they are.
HRESULT FixInPlace(Conv conv, DdsImageContainer& image) {
  for (size_t i = 0; i < image.imageCount; ++i) {
    const DdsImage& img = image.images[i];
    if (!img.pixels) return E_POINTER;
    for (uint64_t r = 0; r < img.height; ++r) {
      uint8_t* row = img.pixels + r * img.rowPitch;
      if (conv == Conv::SetAlpha && img.format == 28) {
        for (uint64_t x = 3; x < img.rowPitch; x += 4) row[x] = 0xFF;
      } else if (conv == Conv::SetAlpha && img.format == 86) {
        // The alpha bit is the top bit of the second byte; the OR keeps the colour bits beside it.
        for (uint64_t x = 1; x < img.rowPitch; x += 2) row[x] |= 0x80;
      } else if (conv == Conv::SetAlpha && img.format == 115) {
        for (uint64_t x = 1; x < img.rowPitch; x += 2) row[x] |= 0xF0;
      } else if (conv == Conv::Swap && img.format == 24) {
        for (uint64_t x = 0; x + 4 <= img.rowPitch; x += 4) {
          const uint32_t p = Le32(row + x);
          // The mask keeps the two alpha bits and green; the outer ten-bit fields change places,
          // so 0x000003FF becomes 0x3FF00000.
          const uint32_t t = (p & 0xC00FFC00u) | ((p & 0x3FFu) << 20) | ((p >> 20) & 0x3FFu);
          Put32(row + x, t);
        }
      } else if (conv == Conv::Swap && img.format == 107) {
        // UYVY differs from YUY2 in the order within each byte pair.
        for (uint64_t x = 0; x + 2 <= img.rowPitch; x += 2) std::swap(row[x], row[x + 1]);
      }
    }
  }
  return S_OK;
}

// Allocates the records and block of an already validated metadata record.
HRESULT Allocate(DdsImageContainer& image, const DdsTextureMetadata& m, uint64_t count,
                 uint64_t total) {
  // Release clears image.metadata, so m must not refer to it, and the new metadata is stored after
  // the release.
  DdsImageContainer_Release(image);
  image.metadata = m;
  // The 15 bytes of headroom keep the rounding below from wrapping round.
  if (count > SIZE_MAX / sizeof(DdsImage) || total > SIZE_MAX - 15) return E_OUTOFMEMORY;
  image.images = new (std::nothrow) DdsImage[size_t(count)]();
  if (!image.images) return E_OUTOFMEMORY;
  image.imageCount = size_t(count);
  // aligned_alloc wants a multiple of the alignment: 130 bytes become 144. totalSize keeps the
  // exact 130.
  const size_t blockSize = size_t((total + 15) & ~uint64_t(15));
  image.pixels = static_cast<uint8_t*>(std::aligned_alloc(16, blockSize ? blockSize : 16));
  if (!image.pixels) {
    DdsImageContainer_Release(image);
    return E_OUTOFMEMORY;
  }
  image.totalSize = size_t(total);
  // The same flags as in the CountImages calls that gave count and total; others would lead to
  // different sizes.
  if (const HRESULT hr = LayoutImages(m, CP_FLAGS_NONE, image.images, image.imageCount, image.pixels,
                                      total);
      hr < 0) {
    DdsImageContainer_Release(image);
    return hr;
  }
  return S_OK;
}

}  // namespace

DdsImageContainer::~DdsImageContainer() { DdsImageContainer_Release(*this); }

// Planar formats count the average over their planes: format 103 has 8 bits of luma and 4 of
// chroma for a pixel, so 12. 0 means unknown, which DdsComputePitch turns into E_INVALIDARG.
uint32_t DxgiBitsPerPixel(uint32_t f) {
  if (InRange(f, 1, 4)) return 128;
  if (InRange(f, 5, 8)) return 96;
  if (InRange(f, 9, 22) || f == 102 || f == 108 || f == 109) return 64;
  if (InRange(f, 23, 47) || InRange(f, 67, 69) || InRange(f, 87, 93) || f == 100 || f == 101 ||
      f == 107 || f == 116 || f == 117 || f == 189)
    return 32;
  if (f == 104 || f == 105 || InRange(f, 118, 120) || f == 132) return 24;
  if (InRange(f, 48, 59) || f == 85 || f == 86 || f == 114 || f == 115 || f == 130 || f == 131)
    return 16;
  if (f == 103 || f == 106 || f == 110) return 12;
  if (InRange(f, 60, 65) || InRange(f, 73, 78) || InRange(f, 82, 84) || InRange(f, 94, 99) ||
      InRange(f, 111, 113) || f == 190)
    return 8;
  if (InRange(f, 70, 72) || InRange(f, 79, 81)) return 4;
  if (f == 66) return 1;
  return 0;
}

bool DdsIsPlanar(uint32_t f) {
  return InRange(f, 103, 106) || f == 110 || InRange(f, 118, 120) || InRange(f, 130, 132);
}

// Gives the bytes of one row and of one whole image; row and slice are written on success alone.
// Block formats count rows of 4x4 blocks, and planar ones include the rows of their chroma planes.
HRESULT DdsComputePitch(uint32_t f, uint64_t w, uint64_t h, uint64_t& row, uint64_t& slice,
                        uint32_t flags) {
  // With multiply the second argument is a number of rows; without it, the finished slice size.
  auto done = [&](uint64_t r, uint64_t rowsOrFactor, bool multiply) -> HRESULT {
    uint64_t s;
    if (multiply && MulOverflow(r, rowsOrFactor, s)) return E_ARITHMETIC_OVERFLOW;
    row = r;
    slice = multiply ? s : rowsOrFactor;
    return S_OK;
  };
  // Bounds the sides so that w * bpp stays below 2^48.
  if (w > (uint64_t(1) << 40) || h > (uint64_t(1) << 40)) return E_ARITHMETIC_OVERFLOW;
  if (IsBC8(f) || IsBC16(f)) {
    // Partly filled blocks count in full: 5 x 5 pixels with 8-byte blocks need 2 x 2 blocks, a row
    // of 16 and a slice of 32 bytes.
    const uint64_t bw = std::max<uint64_t>(1, (w + 3) / 4);
    const uint64_t bh = std::max<uint64_t>(1, (h + 3) / 4);
    return done(bw * (IsBC8(f) ? 8 : 16), bh, true);
  }
  switch (f) {
    case 68:
    case 69:
    // Two neighbouring pixels share four bytes, so an odd width is rounded up: 3 pixels take 8
    // bytes.
    case 107: return done(((w + 1) / 2) * 4, h, true);
    case 108:
    case 109: return done(((w + 1) / 2) * 8, h, true);
    case 103:
    // A chroma plane of half height follows the luma rows: 5 x 5 gives a row of 6, 5 + 3 = 8 rows
    // and a slice of 48.
    case 106: return done((w + 1) & ~uint64_t(1), h + (h + 1) / 2, true);
    case 104:
    case 105:
    case 118:
    case 119:
    case 120: return done(((w + 1) / 2) * 4, h + (h + 1) / 2, true);
    case 110: return done((w + 3) & ~uint64_t(3), h * 2, true);
    case 130: {
      const uint64_t r = (w + 1) & ~uint64_t(1);
      return done(r, ((w + 1) / 2) * 4 * h, false);
    }
    case 131: return done(w, w * (h + ((h + 1) & ~uint64_t(1))), false);
    case 132: return done(w, w * (h + (h / 2) * 4), false);
    default: break;
  }
  uint32_t bpp = DxgiBitsPerPixel(f);
  // Replaces the size of the target format while a source layout is computed: an 8-bit palette
  // image has format 28 here, yet one byte a pixel.
  if (flags & CP_FLAGS_24BPP) bpp = 24;
  else if (flags & CP_FLAGS_16BPP) bpp = 16;
  else if (flags & CP_FLAGS_8BPP) bpp = 8;
  if (bpp == 0) return E_INVALIDARG;
  return done((w * bpp + 7) / 8, h, true);
}

// Rows of memory in an image, as opposed to rows of pixels; it must follow the row counts in
// DdsComputePitch. Five rows of pixels are 2 for a block format and 8 for format 103.
uint64_t DdsComputeScanlines(uint32_t f, uint64_t h) {
  if (IsBC8(f) || IsBC16(f)) return std::max<uint64_t>(1, (h + 3) / 4);
  switch (f) {
    case 103:
    case 106:
    case 104:
    case 105:
    case 118:
    case 119:
    case 120: return h + (h + 1) / 2;
    case 110:
    case 130: return h * 2;
    case 131: return h + ((h + 1) & ~uint64_t(1));
    case 132: return h + (h / 2) * 4;
    default: return h;
  }
}

// The records come from new[], the pixel block from aligned_alloc, so each needs its own way of
// freeing. Pointers and counts are cleared, so a second call, such as the one in the destructor,
// frees nothing.
void DdsImageContainer_Release(DdsImageContainer& image) {
  delete[] image.images;
  image.images = nullptr;
  std::free(image.pixels);
  image.pixels = nullptr;
  image.imageCount = 0;
  image.totalSize = 0;
  image.metadata = DdsTextureMetadata{};
}

HRESULT DdsImageContainer_Initialize(DdsImageContainer& image, const DdsTextureMetadata& metadata) {
  // Works on a copy: validation may fill in mipLevels, and Allocate clears image.metadata, which
  // the caller may have passed.
  DdsTextureMetadata m = metadata;
  if (const HRESULT hr = ValidateMetadata(m); hr < 0) return hr;
  uint64_t count = 0, total = 0;
  if (CountImages(m, CP_FLAGS_NONE, count, total) < 0) return E_ARITHMETIC_OVERFLOW;
  return Allocate(image, m, count, total);
}

const DdsImage* DdsImageContainer_GetImage(const DdsImageContainer& image, size_t mip, size_t item,
                                           size_t slice) {
  const DdsTextureMetadata& m = image.metadata;
  if (!image.images || mip >= m.mipLevels) return nullptr;
  size_t index = 0;
  switch (m.dimension) {
    case TEX_DIMENSION_TEXTURE1D:
    case TEX_DIMENSION_TEXTURE2D:
      if (slice != 0 || item >= m.arraySize) return nullptr;
      // Item 2, mip 1 with 3 levels is record 2 * 3 + 1 = 7.
      index = item * size_t(m.mipLevels) + mip;
      break;
    case TEX_DIMENSION_TEXTURE3D: {
      if (item != 0) return nullptr;
      uint64_t d = m.depth;
      // Skips the slices of the larger levels: with depth 4, mip 1 and slice 1 give 4 + 1 = 5. d
      // ends as the depth of the wanted level and bounds slice.
      for (size_t level = 0; level < mip; ++level) {
        index += size_t(d);
        d = d > 1 ? d / 2 : 1;
      }
      if (slice >= d) return nullptr;
      index += slice;
      break;
    }
    default: return nullptr;
  }
  return index < image.imageCount ? &image.images[index] : nullptr;
}

// The image is emptied near the start, so its earlier content is gone even if the load fails; a
// null FileName returns before that. Metadata is written on success alone.
HRESULT DdsLoadFromFile(const char16_t* FileName, uint32_t /*Flags*/, DdsTextureMetadata* Metadata,
                        DdsImageContainer& image) {
  if (!FileName) return E_INVALIDARG;
  DdsImageContainer_Release(image);

  FileHandle file;
  file.fd = ::open(Utf16ToUtf8(FileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return FromErrno(errno);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return FromErrno(EACCES);
  const uint64_t fileSize = uint64_t(st.st_size);
  if (fileSize >= (uint64_t(1) << 32)) return E_FILE_TOO_LARGE;
  if (fileSize < 128) return E_FAIL;

  // Room for the 20 bytes of the DX10 extension too; in a legacy file these bytes are already
  // pixels or palette, and are read again later.
  uint8_t header[148] = {};
  const int64_t got = ReadFully(file.fd, header, sizeof header);
  if (got < 0) return FromErrno(errno);
  if (got < 128) return E_INVALID_DATA;
  // The offsets count from the start of the file, magic included. 124 and 32 are the sizes the
  // header and its pixel format state for themselves.
  if (Le32(header) != DDS_MAGIC || Le32(header + 4) != 124 || Le32(header + 76) != 32) return E_FAIL;

  const uint32_t hFlags = Le32(header + 8);
  const uint32_t hHeight = Le32(header + 12);
  const uint32_t hWidth = Le32(header + 16);
  const uint32_t hDepth = Le32(header + 24);
  const uint32_t hMips = Le32(header + 28);
  const bool nvtt = Le32(header + 68) == DDS_NVTT;
  const PixelFormat pf{Le32(header + 76),  Le32(header + 80),  Le32(header + 84),
                       Le32(header + 88),  Le32(header + 92),  Le32(header + 96),
                       Le32(header + 100), Le32(header + 104)};
  const uint32_t caps2 = Le32(header + 112);

  DdsTextureMetadata m;
  // Here 0 means a single level, unlike in ValidateMetadata, where 0 asks for the full chain.
  m.mipLevels = hMips == 0 ? 1 : hMips;
  m.depth = 1;
  Conv conv = Conv::None;
  uint64_t offset = 128;
  if ((pf.flags & DDPF_FOURCC) && pf.fourCC == Fourcc('D', 'X', '1', '0')) {
    if (got < 148) return E_FAIL;
    const uint32_t format = Le32(header + 128);
    const uint32_t dimension = Le32(header + 132);
    const uint32_t misc = Le32(header + 136);
    m.arraySize = Le32(header + 140);
    if (m.arraySize == 0) return E_INVALID_DATA;
    if (format < 1 || format > 190 || InRange(format, 111, 114)) return E_NOT_SUPPORTED;
    m.format = format;
    // The cube flag is taken out and set again just for two-dimensional textures.
    m.miscFlags = misc & ~TEX_MISC_TEXTURECUBE;
    m.miscFlags2 = Le32(header + 144);
    switch (dimension) {
      case TEX_DIMENSION_TEXTURE1D:
        if ((hFlags & DDS_HEADER_FLAGS_HEIGHT) && hHeight != 1) return E_INVALID_DATA;
        m.width = hWidth;
        m.height = 1;
        break;
      case TEX_DIMENSION_TEXTURE2D:
        m.width = hWidth;
        m.height = hHeight;
        if (misc & TEX_MISC_TEXTURECUBE) {
          m.miscFlags |= TEX_MISC_TEXTURECUBE;
          // The file counts cubes, the metadata faces: 2 cubes give 12 array items.
          m.arraySize *= 6;
        }
        break;
      case TEX_DIMENSION_TEXTURE3D:
        if (!(hFlags & DDS_HEADER_FLAGS_VOLUME)) return E_INVALID_DATA;
        if (m.arraySize > 1) return E_NOT_SUPPORTED;
        m.width = hWidth;
        m.height = hHeight;
        m.depth = hDepth;
        break;
      default: return E_INVALID_DATA;
    }
    m.dimension = dimension;
    // The read of 148 bytes has left the file exactly at this position, so no seek is needed.
    offset = 148;
  } else {
    m.arraySize = 1;
    if (hFlags & DDS_HEADER_FLAGS_VOLUME) {
      m.dimension = TEX_DIMENSION_TEXTURE3D;
      m.width = hWidth;
      m.height = hHeight;
      m.depth = hDepth;
    } else {
      m.dimension = TEX_DIMENSION_TEXTURE2D;
      m.width = hWidth;
      m.height = hHeight;
      if (caps2 & DDS_CUBEMAP) {
        // A cube map with some faces left out is refused, since arraySize is set to six.
        if ((caps2 & DDS_CUBEMAP_ALLFACES) != DDS_CUBEMAP_ALLFACES) return E_NOT_SUPPORTED;
        m.miscFlags |= TEX_MISC_TEXTURECUBE;
        m.arraySize = 6;
      }
    }
    m.format = LegacyFormat(pf, nvtt, conv);
    if (m.format == 0) return E_NOT_SUPPORTED;
    // Goes back over the up to 20 bytes read past the legacy header.
    if (::lseek(file.fd, off_t(offset), SEEK_SET) < 0) return FromErrno(errno);
  }
  // The 24-bit expansion sets alpha as well.
  if (conv == Conv::SetAlpha || conv == Conv::Expand888) m.miscFlags2 = (m.miscFlags2 & ~7u) | TEX_ALPHA_MODE_OPAQUE;
  else if (conv == Conv::Premultiplied) m.miscFlags2 = (m.miscFlags2 & ~7u) | TEX_ALPHA_MODE_PREMULTIPLIED;

  uint32_t palette[256] = {};
  // 256 entries of 4 bytes lie between header and pixels, so reading them also moves offset on by
  // 1024.
  if (IsPalette(conv)) {
    uint8_t raw[1024];
    const int64_t n = ReadFully(file.fd, raw, sizeof raw);
    if (n < 0) return FromErrno(errno);
    if (n < int64_t(sizeof raw)) return E_FAIL;
    for (int i = 0; i < 256; ++i) palette[i] = Le32(raw + 4 * i);
    offset += sizeof raw;
  }
  // Demands at least one byte of pixels and keeps the subtraction below from wrapping.
  if (fileSize <= offset) return E_FAIL;
  const uint64_t remaining = fileSize - offset;

  // The sizes are settled before any memory is taken, so a short file never asks for the
  // block its header claims.
  if (const HRESULT hr = ValidateMetadata(m); hr < 0) return hr;
  uint64_t count = 0, total = 0;
  if (CountImages(m, CP_FLAGS_NONE, count, total) < 0) return E_ARITHMETIC_OVERFLOW;
  // The file holds the small source pixels, total counts the expanded ones: a 4 x 4 palette image
  // needs 16 bytes in the file and 64 in memory.
  if (IsExpand(conv)) {
    uint64_t srcCount = 0, srcTotal = 0;
    if (CountImages(m, SourceFlagsOf(conv), srcCount, srcTotal) < 0) return E_FAIL;
    if (srcTotal > remaining) return E_HANDLE_EOF;
  } else if (remaining < total) {
    return E_HANDLE_EOF;
  }
  if (const HRESULT hr = Allocate(image, m, count, total); hr < 0) return hr;

  // From here on errors collect in hr, so that the allocated image is released in one place.
  HRESULT hr = S_OK;
  if (IsExpand(conv)) {
    std::vector<uint8_t> source;
    try {
      source.resize(size_t(remaining));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (hr >= 0) {
      const int64_t n = ReadFully(file.fd, source.data(), remaining);
      if (n < 0) hr = FromErrno(errno);
      else if (uint64_t(n) < remaining) hr = E_FAIL;
      else hr = CopyConverted(source.data(), remaining, conv, palette, image);
    }
  } else {
    // The layout in memory equals that in the file, so bytes go straight into the block; data
    // behind total stays unread.
    const int64_t n = ReadFully(file.fd, image.pixels, total);
    if (n < 0) hr = FromErrno(errno);
    else if (uint64_t(n) < total) hr = E_HANDLE_EOF;
    else if (conv == Conv::SetAlpha || conv == Conv::Swap)
      hr = DdsIsPlanar(m.format) ? E_NOT_SUPPORTED : FixInPlace(conv, image);
  }
  // A failed read or conversion leaves an empty container, not half-filled pixels.
  if (hr < 0) {
    DdsImageContainer_Release(image);
    return hr;
  }
  if (Metadata) *Metadata = image.metadata;
  return S_OK;
}

}  // namespace dds
