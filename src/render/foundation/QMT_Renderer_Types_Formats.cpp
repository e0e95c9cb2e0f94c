/*
 * Translates pixel format numbers between DXGI and Direct3D 9, converts them to and from text, and
 * works out pixel, row and slice sizes, with a few helpers that put display-mode values into
 * words. Names, mappings and Direct3D 9 sizes come from constant tables that are indexed or
 * searched from the top, while DXGI bit counts and pitches are coded as number ranges. The tables
 * and ranges are independent, so a format can have a name yet no mapping or size, and a new format
 * has to be entered in each place that should know it. The functions here keep no state of their
 * own and need no call order; an unknown format comes back as 0 or as a placeholder text.
 */
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QScreen>

#include <algorithm>
#include <iterator>

namespace {

// The position in the array is the DXGI number, so entry 28 is R8G8B8A8_UNORM. Entries must stay
// in numeric order without gaps; numbers past 115 go into kDXGILate.
constexpr const char* kDXGINames[] = {
    "UNKNOWN", "R32G32B32A32_TYPELESS", "R32G32B32A32_FLOAT", "R32G32B32A32_UINT", "R32G32B32A32_SINT",
    "R32G32B32_TYPELESS", "R32G32B32_FLOAT", "R32G32B32_UINT", "R32G32B32_SINT", "R16G16B16A16_TYPELESS",
    "R16G16B16A16_FLOAT", "R16G16B16A16_UNORM", "R16G16B16A16_UINT", "R16G16B16A16_SNORM",
    "R16G16B16A16_SINT", "R32G32_TYPELESS", "R32G32_FLOAT", "R32G32_UINT", "R32G32_SINT",
    "R32G8X24_TYPELESS", "D32_FLOAT_S8X24_UINT", "R32_FLOAT_X8X24_TYPELESS", "X32_TYPELESS_G8X24_UINT",
    "R10G10B10A2_TYPELESS", "R10G10B10A2_UNORM", "R10G10B10A2_UINT", "R11G11B10_FLOAT", "R8G8B8A8_TYPELESS",
    "R8G8B8A8_UNORM", "R8G8B8A8_UNORM_SRGB", "R8G8B8A8_UINT", "R8G8B8A8_SNORM", "R8G8B8A8_SINT",
    "R16G16_TYPELESS", "R16G16_FLOAT", "R16G16_UNORM", "R16G16_UINT", "R16G16_SNORM", "R16G16_SINT",
    "R32_TYPELESS", "D32_FLOAT", "R32_FLOAT", "R32_UINT", "R32_SINT", "R24G8_TYPELESS", "D24_UNORM_S8_UINT",
    "R24_UNORM_X8_TYPELESS", "X24_TYPELESS_G8_UINT", "R8G8_TYPELESS", "R8G8_UNORM", "R8G8_UINT",
    "R8G8_SNORM", "R8G8_SINT", "R16_TYPELESS", "R16_FLOAT", "D16_UNORM", "R16_UNORM", "R16_UINT",
    "R16_SNORM", "R16_SINT", "R8_TYPELESS", "R8_UNORM", "R8_UINT", "R8_SNORM", "R8_SINT", "A8_UNORM",
    "R1_UNORM", "R9G9B9E5_SHAREDEXP", "R8G8_B8G8_UNORM", "G8R8_G8B8_UNORM", "BC1_TYPELESS", "BC1_UNORM",
    "BC1_UNORM_SRGB", "BC2_TYPELESS", "BC2_UNORM", "BC2_UNORM_SRGB", "BC3_TYPELESS", "BC3_UNORM",
    "BC3_UNORM_SRGB", "BC4_TYPELESS", "BC4_UNORM", "BC4_SNORM", "BC5_TYPELESS", "BC5_UNORM", "BC5_SNORM",
    "B5G6R5_UNORM", "B5G5R5A1_UNORM", "B8G8R8A8_UNORM", "B8G8R8X8_UNORM", "R10G10B10_XR_BIAS_A2_UNORM",
    "B8G8R8A8_TYPELESS", "B8G8R8A8_UNORM_SRGB", "B8G8R8X8_TYPELESS", "B8G8R8X8_UNORM_SRGB",
    "BC6H_TYPELESS", "BC6H_UF16", "BC6H_SF16", "BC7_TYPELESS", "BC7_UNORM", "BC7_UNORM_SRGB", "AYUV",
    "Y410", "Y416", "NV12", "P010", "P016", "420_OPAQUE", "YUY2", "Y210", "Y216", "NV11", "AI44", "IA44",
    "P8", "A8P8", "B4G4R4A4_UNORM"};
// Catches a dropped or doubled entry, which would shift the names after it to wrong numbers. Two
// swapped entries still pass.
static_assert(std::size(kDXGINames) == 116);

// Runs parallel to kDXGINames, with the same index meaning the same format. These texts are output
// only: DXGI_FormatFromName does not search them.
constexpr const char* kDXGIShortNames[] = {
    "UKNOWN", "RGBA32TL", "RGBA32F", "RGBA32UI", "RGBA32SI", "RGB32TL", "RGB32F", "RGB32UI", "RGB32SI",
    "RGBA16TL", "RGBA16F", "RGBA16UN", "RGBA16UI", "RGBA16SN", "RGBA16SI", "RG32TL", "RG32F", "RG32UI",
    "RG32SI", "R32G8X24TL", "D32FS8X24UI", "R32FX8X24TL", "X32TLG8X24UI", "RGB10A2TL", "RGB10A2UN",
    "RGB10A2UI", "RG11B10F", "RGBA8TL", "RGBA8UN", "RGBA8UNSRGB", "RGBA8UI", "RGBA8SN", "RGBA8SI",
    "RG16TL", "RG16F", "RG16UN", "RG16UI", "RG16SN", "RG16SI", "R32TL", "D32F", "R32F", "R32UI", "R32SI",
    "R24G8TL", "D24UNS8UI", "R24UNX8TL", "X24TLG8UI", "RG8TL", "RG8UN", "RG8UI", "RG8SN", "RG8SI", "R16TL",
    "R16F", "D16UN", "R16UN", "R16UI", "R16SN", "R16SI", "R8TL", "R8UN", "R8UI", "R8SN", "R8SI", "A8UN",
    "R1UN", "RGB9E5SEXP", "RGBG8UN", "GRGB8UN", "BC1TL", "BC1UN", "BC1UNSRGB", "BC2TL", "BC2UN",
    "BC2UNSRGB", "BC3TL", "BC3UN", "BC3UNSRGB", "BC4TL", "BC4UN", "BC4SN", "BC5TL", "BC5UN", "BC5SN",
    "B5G6R5UN", "BGR5A1UN", "BGRA8UN", "BGRX8UN", "RGBXRBIASA2UN", "BGRA8TL", "BGRA8UNSRGB", "BGRX8UNTL",
    "BGRX8UNSRGB", "BC6HTL", "BC6HUF16", "BC6HSF16", "BC7TL", "BC7UN", "BC7UNSRGB", "AYUV", "Y410", "Y416",
    "NV12", "P010", "P016", "420O", "YUY2", "Y210", "Y216", "NV11", "AI44", "IA44", "P8", "A8P8", "BGRA4UN"};
// DXGI_FormatToName checks the index against kDXGINames alone and then reads both arrays, so the
// two lengths have to stay equal.
static_assert(std::size(kDXGIShortNames) == 116);

struct TNamedFormat {
  uint32_t Format;
  const char* Name;
  const char* Short;
};
// Formats numbered beyond the dense arrays. Each row carries its own number because the values
// jump from 132 to 189, which would leave a positional table mostly empty.
constexpr TNamedFormat kDXGILate[] = {
    {130, "P208", "P208"},
    {131, "V208", "V208"},
    {132, "V408", "V408"},
    {189, "SAMPLER_FEEDBACK_MIN_MIP_OPAQUE", "SFMMO"},
    {190, "SAMPLER_FEEDBACK_MIP_REGION_USED_OPAQUE", "SFMRUO"},
};

// Media Foundation's DXGI -> Direct3D 9 mapping; the reverse takes the first row of a format.
struct TFormatPair {
  DXGI_FORMAT Dxgi;
  D3DFORMAT D3D9;
};
// Several DXGI formats can share one Direct3D 9 format, so row order decides the way back: 28 and
// 29 both map to 32, but 32 returns 28. Keep the plain UNORM row ahead of its SRGB partner, or the
// reverse lookup starts to yield SRGB formats.
constexpr TFormatPair kMFFormatMap[] = {
    {2, 116}, {10, 113}, {11, 36}, {13, 110}, {16, 115}, {24, 31}, {28, 32}, {29, 32}, {31, 63},
    {34, 112}, {35, 34}, {37, 64}, {40, 82}, {41, 114}, {45, 75}, {51, 60}, {54, 111}, {56, 81}, {61, 50},
    {65, 28}, {71, MakeFourCC('D', 'X', 'T', '1')}, {72, MakeFourCC('D', 'X', 'T', '1')},
    {74, MakeFourCC('D', 'X', 'T', '2')}, {75, MakeFourCC('D', 'X', 'T', '2')},
    {77, MakeFourCC('D', 'X', 'T', '4')}, {78, MakeFourCC('D', 'X', 'T', '4')}, {85, 23}, {86, 25},
    {87, 21}, {91, 21}, {88, 22}, {93, 22}, {100, MakeFourCC('A', 'Y', 'U', 'V')},
    {101, MakeFourCC('Y', '4', '1', '0')}, {102, MakeFourCC('Y', '4', '1', '6')},
    {103, MakeFourCC('N', 'V', '1', '2')}, {104, MakeFourCC('P', '0', '1', '0')},
    {105, MakeFourCC('P', '0', '1', '6')}, {106, MakeFourCC('4', '2', '0', 'O')},
    {107, MakeFourCC('Y', 'U', 'Y', '2')}, {108, MakeFourCC('Y', '2', '1', '0')},
    {109, MakeFourCC('Y', '2', '1', '6')}, {110, MakeFourCC('N', 'V', '1', '1')},
    {111, MakeFourCC('A', 'I', '4', '4')}, {112, MakeFourCC('I', 'A', '4', '4')}, {113, 41}, {114, 40},
    {115, 26}};

struct TD3D9Name {
  D3DFORMAT Format;
  const char* Name;
};
// Serves both directions. RGBG and GRGB appear twice so that either spelling is understood on
// input, while the first row supplies the text on output, for example "R8G8_B8G8" rather than
// "RGBG".
constexpr TD3D9Name kD3D9Names[] = {
    {20, "R8G8B8"}, {21, "A8R8G8B8"}, {22, "X8R8G8B8"}, {23, "R5G6B5"}, {24, "X1R5G5B5"}, {25, "A1R5G5B5"},
    {26, "A4R4G4B4"}, {27, "R3G3B2"}, {28, "A8"}, {29, "A8R3G3B2"}, {30, "X4R4G4B4"}, {31, "A2B10G10R10"},
    {32, "A8B8G8R8"}, {33, "X8B8G8R8"}, {34, "G16R16"}, {35, "A2R10G10B10"}, {36, "A16B16G16R16"},
    {40, "A8P8"}, {41, "P8"}, {50, "L8"}, {51, "A8L8"}, {52, "A4L4"}, {60, "V8U8"}, {61, "L6V5U5"},
    {62, "X8L8V8U8"}, {63, "Q8W8V8U8"}, {64, "V16U16"}, {67, "A2W10V10U10"},
    {MakeFourCC('U', 'Y', 'V', 'Y'), "UYVY"}, {MakeFourCC('R', 'G', 'B', 'G'), "R8G8_B8G8"},
    {MakeFourCC('R', 'G', 'B', 'G'), "RGBG"}, {MakeFourCC('Y', 'U', 'Y', '2'), "YUY2"},
    {MakeFourCC('G', 'R', 'G', 'B'), "G8R8_G8B8"}, {MakeFourCC('G', 'R', 'G', 'B'), "GRGB"},
    {MakeFourCC('D', 'X', 'T', '1'), "DXT1"}, {MakeFourCC('D', 'X', 'T', '2'), "DXT2"},
    {MakeFourCC('D', 'X', 'T', '3'), "DXT3"}, {MakeFourCC('D', 'X', 'T', '4'), "DXT4"},
    {MakeFourCC('D', 'X', 'T', '5'), "DXT5"}, {70, "D16_LOCKABLE"}, {71, "D32"}, {73, "D15S1"},
    {75, "D24S8"}, {77, "D24X8"}, {79, "D24X4S4"}, {80, "D16"}, {82, "D32F_LOCKABLE"}, {83, "D24FS8"},
    {81, "L16"}, {100, "VERTEXDATA"}, {101, "INDEX16"}, {102, "INDEX32"}, {110, "Q16W16V16U16"},
    {MakeFourCC('M', 'E', 'T', '1'), "MULTI2_ARGB8"}, {111, "R16F"}, {112, "G16R16F"},
    {113, "A16B16G16R16F"}, {114, "R32F"}, {115, "G32R32F"}, {116, "A32B32G32R32F"}, {117, "CxV8U8"}};

// The size is a float because 4:2:0 formats such as NV12 take one and a half bytes per pixel: one
// for luma and half for the shared chroma.
struct TD3D9Size {
  D3DFORMAT Format;
  float Bytes;
};
// The DXT figures count bytes along one row of blocks, not the average over the area. A DXT1 block
// has 8 bytes for 4 pixels across, giving 2; a DXT5 block has 16, giving 4. Multiplying them by
// width and full height would count four times the data.
constexpr TD3D9Size kD3D9Sizes[] = {
    {27, 1}, {28, 1}, {41, 1}, {50, 1}, {52, 1}, {117, 1},
    {MakeFourCC('N', 'V', '1', '2'), 1.5f}, {MakeFourCC('Y', 'V', '1', '2'), 1.5f},
    {MakeFourCC('Y', 'V', '2', '4'), 1.5f}, {MakeFourCC('4', '4', '4', 'P'), 1.5f},
    {23, 2}, {24, 2}, {25, 2}, {26, 2}, {29, 2}, {30, 2}, {40, 2}, {51, 2}, {60, 2}, {61, 2}, {70, 2},
    {73, 2}, {80, 2}, {81, 2}, {101, 2}, {111, 2}, {MakeFourCC('D', 'X', 'T', '1'), 2},
    {MakeFourCC('Y', 'U', 'Y', '2'), 2}, {MakeFourCC('U', 'Y', 'V', 'Y'), 2},
    {20, 3}, {MakeFourCC('P', '0', '1', '0'), 3}, {MakeFourCC('P', '0', '1', '6'), 3},
    {MakeFourCC('Y', '2', '1', '0'), 3}, {MakeFourCC('Y', '2', '1', '6'), 3},
    {MakeFourCC('P', '2', '1', '0'), 3}, {MakeFourCC('P', '2', '1', '6'), 3},
    {21, 4}, {22, 4}, {31, 4}, {32, 4}, {33, 4}, {34, 4}, {35, 4}, {62, 4}, {63, 4}, {64, 4}, {67, 4},
    {71, 4}, {75, 4}, {77, 4}, {82, 4}, {83, 4}, {102, 4}, {112, 4}, {114, 4},
    {MakeFourCC('D', 'X', 'T', '2'), 4}, {MakeFourCC('D', 'X', 'T', '3'), 4},
    {MakeFourCC('D', 'X', 'T', '4'), 4}, {MakeFourCC('D', 'X', 'T', '5'), 4},
    {MakeFourCC('R', 'G', 'B', 'G'), 4}, {MakeFourCC('G', 'R', 'G', 'B'), 4},
    {MakeFourCC('Y', '4', '1', '0'), 4}, {MakeFourCC('A', 'Y', 'U', 'V'), 4},
    {MakeFourCC('v', '2', '1', '0'), 4}, {MakeFourCC('v', '4', '1', '0'), 4},
    {79, 6}, {MakeFourCC('R', 'G', 'B', '0'), 6},
    {36, 8}, {110, 8}, {113, 8}, {115, 8}, {MakeFourCC('Y', '4', '1', '6'), 8},
    {116, 16}};

// Both ends are included, so InRange(f, 70, 72) accepts 70, 71 and 72.
bool InRange(uint32_t f, uint32_t a, uint32_t b) { return f >= a && f <= b; }

}  // namespace

D3DFORMAT DXGI_FormatToD3D9(DXGI_FORMAT Format) {
  for (const TFormatPair& p : kMFFormatMap)
    if (p.Dxgi == Format) return p.D3D9;
  // Format 0 is the legitimate "unknown" and maps to 0 silently; only a non-zero number without a
  // row is reported.
  if (Format != 0)
    DXCheckResult(E_UNEXPECTED, false, false,
                  QStringLiteral("DXGI_FormatToD3D9(") + QString::number(Format) +
                      QStringLiteral("): D3DFMT_UNKNOWN error"));
  return 0;
}

// Walks the same table as DXGI_FormatToD3D9 in the other direction, so a round trip can lose the
// SRGB property: 91 becomes 21, and 21 becomes 87.
DXGI_FORMAT D3D9FormatToDXGI(D3DFORMAT Format) {
  for (const TFormatPair& p : kMFFormatMap)
    if (p.D3D9 == Format) return p.Dxgi;
  if (Format != 0)
    DXCheckResult(E_UNEXPECTED, false, false,
                  QStringLiteral("D3D9FormatToDXGI(") + QString::number(Format) +
                      QStringLiteral("): DXGI_FORMAT_UNKNOWN error"));
  return 0;
}

DXGI_FORMAT DXGI_FormatFromName(const QString& Name) {
  // Starts at 1 because "UNKNOWN" ends in the final return 0 anyway. A caller therefore can't tell
  // that name from an unrecognised one.
  for (uint32_t f = 1; f < std::size(kDXGINames); ++f)
    if (Name.compare(QLatin1String(kDXGINames[f]), Qt::CaseInsensitive) == 0) return f;
  for (const TNamedFormat& n : kDXGILate)
    if (Name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) return n.Format;
  return 0;
}

// The long form adds the "DXGI_FORMAT_" prefix, which DXGI_FormatFromName does not strip, so the
// prefix must be removed before the text is read back in.
QString DXGI_FormatToName(DXGI_FORMAT Format, bool Short) {
  const char* name = nullptr;
  const char* shortName = nullptr;
  if (Format < std::size(kDXGINames)) {
    name = kDXGINames[Format];
    shortName = kDXGIShortNames[Format];
  } else {
    for (const TNamedFormat& n : kDXGILate)
      if (n.Format == Format) {
        name = n.Name;
        shortName = n.Short;
      }
  }
  // Unlisted numbers stay visible in the text: 120 gives "ui(120)" here and
  // "DXGI_FORMAT_unidentified(120)" in the long form.
  if (Short) return shortName ? QString::fromLatin1(shortName) : QStringLiteral("ui(%1)").arg(Format);
  if (!name) return QStringLiteral("DXGI_FORMAT_unidentified(%1)").arg(Format);
  return QStringLiteral("DXGI_FORMAT_") + QLatin1String(name);
}

// A negative value wraps to a large unsigned number, so -1 misses both tables and is shown as
// unidentified(4294967295).
QString DXGI_FormatToName(int32_t Format) { return DXGI_FormatToName(DXGI_FORMAT(Format), false); }

// The answer comes from the tools library, not from the ranges in DXGI_BitsPerPixel, so a change
// to those ranges has no effect here.
uint32_t DXGIFormatToBytesPerPixel(DXGI_FORMAT Format) { return RendererTools_DXGIFormatToBytesPerPixel(Format); }

// The ranges don't overlap, so the order of the tests is free. Packed 4:2:2 formats report the
// bits of a two-pixel group, for example 32 for YUY2 (107), which fits the 4 bytes per pair in
// DXGI_ComputePitch. Numbers outside the ranges give 0, so check before dividing by the result.
uint32_t DXGI_BitsPerPixel(DXGI_FORMAT f) {
  if (InRange(f, 1, 4)) return 128;
  if (InRange(f, 5, 8)) return 96;
  if (InRange(f, 9, 22) || f == 102 || f == 108 || f == 109) return 64;
  if (InRange(f, 23, 47) || InRange(f, 67, 69) || InRange(f, 87, 93) || f == 100 || f == 101 || f == 107)
    return 32;
  if (f == 104 || f == 105 || f == 132) return 24;
  if (InRange(f, 48, 59) || f == 85 || f == 86 || f == 114 || f == 115 || f == 130 || f == 131) return 16;
  if (f == 103 || f == 106 || f == 110) return 12;
  if (InRange(f, 60, 65) || InRange(f, 73, 78) || InRange(f, 82, 84) || InRange(f, 94, 99) ||
      InRange(f, 111, 113))
    return 8;
  // A block of 8 bytes covers 4 by 4 pixels, and 64 bits over 16 pixels is 4 bits each. The
  // 16-byte block formats above come to 8 in the same way.
  if (InRange(f, 70, 72) || InRange(f, 79, 81)) return 4;
  if (f == 66) return 1;
  return 0;
}

// Sizes are widened to 64 bits before any arithmetic, so neither the rounding up nor the products
// overflow, even for the largest int32_t dimensions. Ordinary formats such as R8G8B8A8_UNORM (28)
// are rejected with E_FAIL, and the caller has to compute their pitch itself.
int32_t DXGI_ComputePitch(int32_t Width, int32_t Height, DXGI_FORMAT f, uint64_t* SliceSize,
                          uint64_t* RowPitch, uint64_t* RowCount) {
  uint64_t row = 0, rows = 0, slice = 0;
  const bool bc8 = InRange(f, 70, 72) || InRange(f, 79, 81);
  const bool bc16 = InRange(f, 73, 78) || InRange(f, 82, 84) || InRange(f, 94, 99);
  // Negative sizes count as empty.
  const uint64_t w = Width > 0 ? uint64_t(Width) : 0, h = Height > 0 ? uint64_t(Height) : 0;
  if (bc8 || bc16) {
    // Partial blocks count as whole ones. A BC1 picture of 10 by 6 pixels has 3 blocks across and
    // 2 down, so the row is 24 bytes, the row count 2 and the slice 48 bytes. The row count is in
    // block rows, not pixel rows.
    const uint64_t across = w > 0 ? std::max<uint64_t>(1, (w + 3) / 4) : 0;
    const uint64_t down = h > 0 ? std::max<uint64_t>(1, (h + 3) / 4) : 0;
    row = across * (bc8 ? 8 : 16);
    rows = down;
    slice = row * down;
  } else if (f == 68 || f == 69 || f == 107 || f == 108 || f == 109) {
    // Two neighbouring pixels share one group, so an odd width is rounded up: 5 pixels of YUY2
    // need 3 groups, or 12 bytes. Y210 and Y216 use 8 bytes per group.
    row = ((w + 1) / 2) * ((f == 108 || f == 109) ? 8 : 4);
    rows = h;
    slice = row * h;
  } else if (f == 103 || f == 106 || f == 130 || f == 104 || f == 105) {
    // A full-height luma plane is followed by chroma rows of the same pitch at half the height.
    // NV12 at 6 by 4 has a row of 6 bytes, a slice of 24 + 12 = 36 bytes and 4 + 2 = 6 rows. P010
    // and P016 double the bytes because their samples are 16 bits wide.
    row = ((w + 1) / 2) * ((f == 104 || f == 105) ? 4 : 2);
    slice = row * h + (row * h + 1) / 2;
    rows = h + (h + 1) / 2;
  } else {
    return E_FAIL;
  }
  // Each output is optional. They are written only after a format branch has succeeded, so on
  // E_FAIL the caller's variables keep their old values.
  if (SliceSize) *SliceSize = slice;
  if (RowPitch) *RowPitch = row;
  if (RowCount) *RowCount = rows;
  return S_OK;
}

D3DFORMAT D3DFormatFromName(const QString& Name) {
  QString s = Name;
  const qsizetype p = s.indexOf(QStringLiteral("D3DFMT_"), 0, Qt::CaseInsensitive);
  // The 7 is the length of "D3DFMT_". Any text ahead of the prefix goes too, and a name without
  // the prefix is used as it is.
  if (p >= 0) s.remove(0, p + 7);
  if (s.isEmpty()) return 0;
  for (const TD3D9Name& n : kD3D9Names)
    if (s.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) return n.Format;
  return 0;
}

// The result has no "D3DFMT_" prefix; D3DFormatFromName accepts the table names either way.
QString D3DFormatToName(D3DFORMAT Format) {
  if (Format == 0) return QStringLiteral("unknown (off)");
  for (const TD3D9Name& n : kD3D9Names)
    if (n.Format == Format) return QString::fromLatin1(n.Name);
  // The driver codes are not in kD3D9Names, so they can be printed here, but D3DFormatFromName
  // returns 0 for these texts.
  switch (Format) {
    case FOURCC_NULL: return QStringLiteral("FOURCC_NULL");
    case FOURCC_RESZ: return QStringLiteral("FOURCC_RESZ");
    case FOURCC_INTZ: return QStringLiteral("FOURCC_INTZ");
    case FOURCC_RAWZ: return QStringLiteral("FOURCC_RAWZ");
    case FOURCC_DF16: return QStringLiteral("FOURCC_DF16");
    case FOURCC_DF24: return QStringLiteral("FOURCC_DF24");
    default: return QStringLiteral("unknown");
  }
}

// Unlisted formats, including the driver FOURCC codes, give 0, so a caller that divides by the
// result must test it first.
float D3DFormatBytesPerPixel(D3DFORMAT Format) {
  for (const TD3D9Size& s : kD3D9Sizes)
    if (s.Format == Format) return s.Bytes;
  return 0.0f;
}

// Takes a raw integer so that values outside the enumeration, such as -1 or 4, still produce a
// text. The number in brackets is the DXGI scanline order value.
QString ScanlineOrderToText(int32_t ScanlineOrder) {
  switch (ScanlineOrder) {
    case 0: return QStringLiteral("UNSPECIFIED(0)");
    case 1: return QStringLiteral("PROGRESSIVE(1)");
    case 2: return QStringLiteral("UPPER_FIELD_FIRST(2)");
    case 3: return QStringLiteral("LOWER_FIELD_FIRST(3)");
    default: return QStringLiteral("!UNDEFINED!");
  }
}

QString ScalingToText(int32_t Scaling) {
  switch (Scaling) {
    case 0: return QStringLiteral("UNSPECIFIED(0)");
    case 1: return QStringLiteral("CENTERED(1)");
    case 2: return QStringLiteral("STRETCHED(2)");
    default: return QStringLiteral("!UNDEFINED!");
  }
}

QString RationalToText(uint32_t Numerator, uint32_t Denominator) {
  if (Denominator == 0) return QStringLiteral("!0!");
  // The division runs in double, which holds any 32-bit integer exactly, and is rounded to float
  // only once at the end. 60000 over 1001 gives about 59.94.
  const float rate = float(double(Numerator) / double(Denominator));
  return FloatToStrFixed(rate, true, 7, true);
}

QString MonitorDeviceName(const QScreen* Monitor) {
  if (!Monitor) return QString();
  // Shorter names pass through unchanged. The screen is only read during the call and its pointer
  // is not kept.
  return Monitor->name().left(32);
}
