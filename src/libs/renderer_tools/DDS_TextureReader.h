#pragma once
// Reader of DDS texture files (with the DX10 header extension) into an image container:
// metadata, one image record per stored surface and one 16-byte-aligned pixel block. Legacy
// pixel layouts are mapped to DXGI formats (and converted where needed) on the way in.
// Results are HRESULT codes; on failure the container is left empty.

#include "platform/Win32_Types.h"

#include <cstddef>
#include <cstdint>

namespace dds {

// Codes of the reader's own failures beside the common ones.
constexpr HRESULT E_FILE_TOO_LARGE = int32_t(0x800700DF);     // file of 4 GiB or more
constexpr HRESULT E_INVALID_DATA = int32_t(0x8007000D);       // invalid header data
constexpr HRESULT E_NOT_SUPPORTED = int32_t(0x80070032);      // unsupported layout or format
constexpr HRESULT E_HANDLE_EOF = int32_t(0x80070026);         // file ends before the pixel data
constexpr HRESULT E_ARITHMETIC_OVERFLOW = int32_t(0x80070216);  // size overflow

constexpr uint32_t TEX_MISC_TEXTURECUBE = 0x4;
constexpr uint32_t TEX_DIMENSION_TEXTURE1D = 2;
constexpr uint32_t TEX_DIMENSION_TEXTURE2D = 3;
constexpr uint32_t TEX_DIMENSION_TEXTURE3D = 4;
constexpr uint32_t TEX_ALPHA_MODE_PREMULTIPLIED = 2;
constexpr uint32_t TEX_ALPHA_MODE_OPAQUE = 3;

// Pitch options: a legacy source read with 24-, 16- or 8-bit pixels.
constexpr uint32_t CP_FLAGS_NONE = 0;
constexpr uint32_t CP_FLAGS_24BPP = 0x10000;
constexpr uint32_t CP_FLAGS_16BPP = 0x20000;
constexpr uint32_t CP_FLAGS_8BPP = 0x40000;

struct DdsTextureMetadata {
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t depth = 0;
  uint64_t arraySize = 0;
  uint64_t mipLevels = 0;
  uint32_t miscFlags = 0;
  uint32_t miscFlags2 = 0;
  uint32_t format = 0;
  uint32_t dimension = 0;
};

struct DdsImage {
  uint64_t width = 0;
  uint64_t height = 0;
  uint32_t format = 0;
  uint64_t rowPitch = 0;
  uint64_t slicePitch = 0;
  uint8_t* pixels = nullptr;
};

struct DdsImageContainer {
  DdsImageContainer() = default;
  ~DdsImageContainer();
  DdsImageContainer(const DdsImageContainer&) = delete;
  DdsImageContainer& operator=(const DdsImageContainer&) = delete;

  size_t imageCount = 0;
  size_t totalSize = 0;
  DdsTextureMetadata metadata;
  DdsImage* images = nullptr;  // owned, imageCount records
  uint8_t* pixels = nullptr;   // owned, 16-byte aligned, totalSize bytes
};

// Load options other than 0 are not offered.
HRESULT DdsLoadFromFile(const char16_t* FileName, uint32_t Flags, DdsTextureMetadata* Metadata,
                        DdsImageContainer& Image);
HRESULT DdsImageContainer_Initialize(DdsImageContainer& Image, const DdsTextureMetadata& Metadata);
void DdsImageContainer_Release(DdsImageContainer& Image);
const DdsImage* DdsImageContainer_GetImage(const DdsImageContainer& Image, size_t Mip, size_t Item,
                                           size_t Slice);
HRESULT DdsComputePitch(uint32_t Format, uint64_t Width, uint64_t Height, uint64_t& RowPitch,
                        uint64_t& SlicePitch, uint32_t Flags);
// Rows of an image when copied row by row (block rows for BC formats, all planes for planar ones).
uint64_t DdsComputeScanlines(uint32_t Format, uint64_t Height);
bool DdsIsPlanar(uint32_t Format);
// Bits per pixel of a DXGI format; 0 for unknown numbers.
uint32_t DxgiBitsPerPixel(uint32_t Format);

}  // namespace dds
