// Guards the DDS reader against taking a file with the wrong layout, format, conversion or
// failure code: legacy and DX10 headers, cube maps, block-compressed and converted pixels, and
// broken files that must fail with their own code and leave the container empty.

#include "libs/renderer_tools/DDS_TextureReader.h"
#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

using namespace dds;

namespace {

constexpr uint32_t kFourCC = 0x4, kRGB = 0x40, kAlphaPixels = 0x1, kPal8 = 0x20;

// Packs the first character into the lowest byte, so the code lies in the file in reading order on
// a little-endian machine: "DXT1" gives 0x31545844. The detour through uint8_t keeps characters
// above 0x7F from being sign-extended into the higher bytes.
uint32_t FourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// The smallest DDS writer the cases need.
struct DdsFile {
  // The defaults describe a valid 4x4 DXT1 texture with one level, so a test changes only the
  // fields it is about. The pixel data starts empty and must be supplied to match the format and
  // size.
  uint32_t magic = 0x20534444, headerSize = 124, flags = 0x1007, height = 4, width = 4, depth = 0, mips = 1;
  uint32_t nvtt = 0, pfSize = 32, pfFlags = kFourCC, fourCC = FourCC("DXT1"), bits = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  uint32_t caps2 = 0;
  bool dx10 = false;
  uint32_t dxgiFormat = 28, dimension = 3, misc = 0, arraySize = 1, misc2 = 0;
  QByteArray palette;
  QByteArray data;

  // Writes each field at its fixed offset into 128 zeroed bytes, the 4-byte magic plus the
  // 124-byte header, so fields without a member stay zero. Nothing is checked here, which is what
  // lets the broken cases through. Values are copied in the byte order of the machine, so the
  // result is a correct file only on a little-endian one.
  QByteArray Build() const {
    QByteArray b(128, '\0');
    auto put = [&b](int offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); };
    put(0, magic);
    put(4, headerSize);
    put(8, flags);
    put(12, height);
    put(16, width);
    put(24, depth);
    put(28, mips);
    put(68, nvtt);
    put(76, pfSize);
    put(80, pfFlags);
    // With dx10 set the fourCC member is ignored, and pfFlags must still contain kFourCC for this
    // code to count.
    put(84, dx10 ? FourCC("DX10") : fourCC);
    put(88, bits);
    for (int i = 0; i < 4; ++i) put(92 + 4 * i, masks[i]);
    put(112, caps2);
    // The 20-byte extension follows the header directly, so the pixels then begin at byte 148
    // instead of 128.
    if (dx10) {
      QByteArray ext(20, '\0');
      const uint32_t v[5] = {dxgiFormat, dimension, misc, arraySize, misc2};
      std::memcpy(ext.data(), v, 20);
      b += ext;
    }
    return b + palette + data;
  }
};

struct Loaded {
  HRESULT hr;
  DdsTextureMetadata meta;
};

// Each call takes a new temporary folder, so two loads in one test do not share a file. A failed
// write is reported but does not stop the test.
QString WriteDds(const QByteArray& bytes) {
  const QString path = lvtest::NewTempDir(QStringLiteral("dds")) + QStringLiteral("/t.dds");
  EXPECT_TRUE(lvtest::WriteFile(path, bytes));
  return path;
}

// The path stays in a local variable because utf16() points into the string's own buffer, which
// must live until the loader returns. The container comes from the caller, so a test can load
// twice into the same one and see whether the old content is replaced.
HRESULT Load(const QByteArray& bytes, DdsImageContainer& image, DdsTextureMetadata* meta = nullptr) {
  const QString path = WriteDds(bytes);
  return DdsLoadFromFile(reinterpret_cast<const char16_t*>(path.utf16()), 0, meta, image);
}

// Describes an uncompressed pixel by its channel masks. The fourCC member keeps its DXT1 default,
// which does no harm as long as the flags passed in leave out kFourCC. The size is given as width,
// then height, and the caller still adds the data.
DdsFile Legacy32(uint32_t flags, uint32_t r, uint32_t g, uint32_t b, uint32_t a, int w, int h) {
  DdsFile f;
  f.pfFlags = flags;
  f.bits = 32;
  f.masks[0] = r;
  f.masks[1] = g;
  f.masks[2] = b;
  f.masks[3] = a;
  f.width = uint32_t(w);
  f.height = uint32_t(h);
  return f;
}

}  // namespace

TEST(DdsReader, LegacyRgbaWithMipChainLaysImagesOutWithoutGaps) {
  // Red in bits 16 to 23 and blue in the lowest byte means the bytes lie as blue, green, red,
  // alpha, hence the BGRA format expected below.
  DdsFile f = Legacy32(kRGB | kAlphaPixels, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 2, 2);
  f.mips = 2;
  // Level 0 takes 2 * 2 * 4 = 16 bytes and level 1 takes 4, 20 together. Each byte holds its own
  // offset, so the first byte of level 1 must read 16.
  for (int i = 0; i < 20; ++i) f.data += char(i);
  DdsImageContainer image;
  DdsTextureMetadata meta;
  ASSERT_EQ(Load(f.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.format, 87u);  // B8G8R8A8_UNORM
  EXPECT_EQ(meta.dimension, TEX_DIMENSION_TEXTURE2D);
  ASSERT_EQ(image.imageCount, 2u);
  EXPECT_EQ(image.totalSize, 20u);
  const DdsImage* level1 = DdsImageContainer_GetImage(image, 1, 0, 0);
  ASSERT_NE(level1, nullptr);
  EXPECT_EQ(level1->width, 1u);
  EXPECT_EQ(level1->pixels, image.pixels + 16);
  EXPECT_EQ(level1->pixels[0], 16);
  // The pixel memory must start on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(image.pixels) % 16, 0u);
  EXPECT_EQ(DdsImageContainer_GetImage(image, 2, 0, 0), nullptr);
}

TEST(DdsReader, Dx10HeaderArrayAndCubeCountImagesPerItem) {
  DdsFile f;
  f.dx10 = true;
  f.dxgiFormat = 28;
  f.arraySize = 2;
  // One 4x4 item at 4 bytes per pixel is 64 bytes, and the two array items follow each other.
  f.data = QByteArray(2 * 64, 'x');
  DdsImageContainer image;
  ASSERT_EQ(Load(f.Build(), image), S_OK);
  EXPECT_EQ(image.imageCount, 2u);
  EXPECT_NE(DdsImageContainer_GetImage(image, 0, 1, 0), nullptr);
  EXPECT_EQ(DdsImageContainer_GetImage(image, 0, 2, 0), nullptr);

  DdsFile cube = f;
  // The DX10 header counts whole cubes while the metadata counts faces: 1 in the file becomes 6
  // after loading.
  cube.arraySize = 1;
  cube.misc = TEX_MISC_TEXTURECUBE;
  cube.data = QByteArray(6 * 64, 'c');
  DdsTextureMetadata meta;
  // The container still holds the two images of the first load, so the count of 6 also shows that
  // a load replaces them.
  ASSERT_EQ(Load(cube.Build(), image, &meta), S_OK);
  EXPECT_EQ(image.imageCount, 6u);
  EXPECT_EQ(meta.arraySize, 6u);
  EXPECT_TRUE(meta.miscFlags & TEX_MISC_TEXTURECUBE);
}

TEST(DdsReader, LegacyCubeNeedsAllSixFaces) {
  DdsFile f = Legacy32(kRGB | kAlphaPixels, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 1, 1);
  // The cube bit 0x200 plus the six face bits 0x400 to 0x8000 add up to 0xFE00.
  f.caps2 = 0xFE00;
  f.data = QByteArray(6 * 4, 'f');
  DdsImageContainer image;
  ASSERT_EQ(Load(f.Build(), image), S_OK);
  EXPECT_EQ(image.imageCount, 6u);
  f.caps2 = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000;  // five faces
  EXPECT_EQ(Load(f.Build(), image), E_NOT_SUPPORTED);
  // The container held six images from the load before; a failed load must empty it and not leave
  // the old ones.
  EXPECT_EQ(image.imageCount, 0u);
}

struct BlockCase {
  int dataBytes;
  HRESULT want;
};
class DdsBlockData : public testing::TestWithParam<BlockCase> {};

// A 4x4 DXT1 image is a single block of 8 bytes. The sizes cover the exact fit, one byte too few,
// and four surplus bytes, which are ignored: the total stays 8.
TEST_P(DdsBlockData, Dxt1FourByFourNeedsEightBytes) {
  DdsFile f;  // DXT1 4x4, one level
  f.data = QByteArray(GetParam().dataBytes, '\x55');
  DdsImageContainer image;
  DdsTextureMetadata meta;
  EXPECT_EQ(Load(f.Build(), image, &meta), GetParam().want);
  if (GetParam().want == S_OK) {
    EXPECT_EQ(meta.format, 71u);
    EXPECT_EQ(image.totalSize, 8u);
  } else {
    EXPECT_EQ(image.pixels, nullptr);
  }
}
INSTANTIATE_TEST_SUITE_P(Sizes, DdsBlockData,
                         testing::Values(BlockCase{8, S_OK}, BlockCase{7, E_HANDLE_EOF}, BlockCase{12, S_OK}));

TEST(DdsReader, Legacy24BitBecomesOpaqueRgba) {
  DdsFile f = Legacy32(kRGB, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 2, 1);
  // Overrides the 32 bits set by the helper, so a pixel takes 3 bytes and the 2x1 image 6.
  f.bits = 24;
  f.data = QByteArray("\x01\x02\x03\x04\x05\x06", 6);  // blue, green, red per pixel
  DdsImageContainer image;
  DdsTextureMetadata meta;
  ASSERT_EQ(Load(f.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.format, 28u);
  EXPECT_EQ(meta.miscFlags2 & 7, TEX_ALPHA_MODE_OPAQUE);
  // File bytes 1, 2, 3 are blue, green, red and come out as 3, 2, 1, with 255 added because the
  // file has no alpha.
  const uint8_t want[8] = {3, 2, 1, 255, 6, 5, 4, 255};
  EXPECT_EQ(std::memcmp(image.pixels, want, 8), 0);
}

TEST(DdsReader, PaletteIndicesExpandThroughThePalette) {
  DdsFile f;
  f.pfFlags = kPal8;
  f.fourCC = 0;
  f.bits = 8;
  f.width = 2;
  f.height = 1;
  // A palette has 256 entries of 4 bytes and stands between header and indices.
  f.palette = QByteArray(1024, '\0');
  const uint8_t entry5[4] = {10, 20, 30, 40};
  // Entry 5 starts at byte 5 * 4 = 20. The others stay zero, so index 0 in the second pixel must
  // give four zero bytes.
  std::memcpy(f.palette.data() + 20, entry5, 4);
  // The length is passed explicitly, since the zero index would otherwise end the string.
  f.data = QByteArray("\x05\x00", 2);
  DdsImageContainer image;
  DdsTextureMetadata meta;
  ASSERT_EQ(Load(f.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.format, 28u);
  EXPECT_EQ(std::memcmp(image.pixels, entry5, 4), 0);
  EXPECT_EQ(image.pixels[4] | image.pixels[5] | image.pixels[6] | image.pixels[7], 0);

  // The file now ends inside the palette, which gives E_FAIL and not the end-of-file code used for
  // missing pixels.
  f.palette.truncate(1000);
  f.data.clear();
  EXPECT_EQ(Load(f.Build(), image), E_FAIL);
}

TEST(DdsReader, InPlaceFixesSetAlphaAndSwapFields) {
  // RGB without alpha in R8G8B8A8 order: every alpha byte becomes 0xFF.
  DdsFile setAlpha = Legacy32(kRGB, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 1, 1);
  setAlpha.data = QByteArray("\x11\x22\x33\x00", 4);
  DdsImageContainer image;
  DdsTextureMetadata meta;
  ASSERT_EQ(Load(setAlpha.Build(), image, &meta), S_OK);
  EXPECT_EQ(image.pixels[3], 0xFF);
  EXPECT_EQ(image.pixels[0], 0x11);
  EXPECT_EQ(meta.miscFlags2 & 7, TEX_ALPHA_MODE_OPAQUE);

  // R10G10B10A2 with red in the low bits: red and blue fields exchange.
  DdsFile swap = Legacy32(kRGB | kAlphaPixels, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, 1, 1);
  // Red is full in the low ten bits and alpha is 2 in the top two; green and blue are zero. After
  // the exchange the ten set bits must lie at bit 20, with alpha unmoved.
  const uint32_t pixel = 0x3FFu | (2u << 30);
  swap.data = QByteArray(reinterpret_cast<const char*>(&pixel), 4);
  ASSERT_EQ(Load(swap.Build(), image, &meta), S_OK);
  uint32_t out;
  std::memcpy(&out, image.pixels, 4);
  EXPECT_EQ(out, (0x3FFu << 20) | (2u << 30));

  // UYVY becomes YUY2 byte order.
  DdsFile uyvy;
  uyvy.fourCC = FourCC("UYVY");
  uyvy.width = 2;
  uyvy.height = 1;
  uyvy.data = QByteArray("\x01\x02\x03\x04", 4);
  ASSERT_EQ(Load(uyvy.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.format, 107u);
  // The two bytes of each 16-bit half change places: 1, 2 becomes 2, 1 and 3, 4 becomes 4, 3.
  const uint8_t want[4] = {2, 1, 4, 3};
  EXPECT_EQ(std::memcmp(image.pixels, want, 4), 0);
}

TEST(DdsReader, NvttSrgbBitChoosesTheSrgbTwinAndPremultipliedCodesSetTheAlphaMode) {
  DdsFile f;
  f.nvtt = 0x5454564E;
  // The extra flag bit, together with the nvtt field, selects 78, the sRGB form of BC3; DXT4 below
  // gets the plain form, 77.
  f.pfFlags = kFourCC | 0x40000000;
  f.fourCC = FourCC("DXT5");
  f.data = QByteArray(16, '\0');
  DdsImageContainer image;
  DdsTextureMetadata meta;
  ASSERT_EQ(Load(f.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.format, 78u);

  // DXT4 has the same block layout as DXT5 and differs only in its premultiplied colours, so the
  // difference survives only in the alpha mode.
  DdsFile dxt4;
  dxt4.fourCC = FourCC("DXT4");
  dxt4.data = QByteArray(16, '\0');
  ASSERT_EQ(Load(dxt4.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.format, 77u);
  EXPECT_EQ(meta.miscFlags2 & 7, TEX_ALPHA_MODE_PREMULTIPLIED);
}

TEST(DdsReader, MipCountZeroReadsOneLevelAlsoForVolumes) {
  DdsFile f;
  f.dx10 = true;
  f.dimension = TEX_DIMENSION_TEXTURE3D;
  // This flag marks the depth field as valid; without it a volume is refused, as the case
  // Dx10VolumeWithoutDepthFlag shows.
  f.flags |= 0x800000;
  f.depth = 4;
  f.mips = 0;
  f.data = QByteArray(4 * 64, 'v');
  DdsImageContainer image;
  DdsTextureMetadata meta;
  ASSERT_EQ(Load(f.Build(), image, &meta), S_OK);
  EXPECT_EQ(meta.mipLevels, 1u);
  // A volume has one image per slice, so one level of depth 4 counts four, each 4 * 4 * 4 = 64
  // bytes after the one before.
  EXPECT_EQ(image.imageCount, 4u);
  const DdsImage* slice3 = DdsImageContainer_GetImage(image, 0, 0, 3);
  ASSERT_NE(slice3, nullptr);
  EXPECT_EQ(slice3->pixels, image.pixels + 3 * 64);
  // Slice 4 is one past the end, and a volume has only item 0; both lookups must answer null.
  EXPECT_EQ(DdsImageContainer_GetImage(image, 0, 0, 4), nullptr);
  EXPECT_EQ(DdsImageContainer_GetImage(image, 0, 1, 0), nullptr);
}

struct BrokenCase {
  const char* name;
  // A case either edits the description, which is built afterwards, or fills the byte array itself
  // when the file has to be cut short. The lambdas must capture nothing, or they would not convert
  // to this function pointer.
  void (*mutate)(DdsFile&, QByteArray&);
  HRESULT want;
};
class DdsBroken : public testing::TestWithParam<BrokenCase> {};

// The starting file is a complete 4x4 DXT1 texture, so the failure comes from the one thing the
// case changes.
TEST_P(DdsBroken, FailsWithItsCodeAndLeavesTheContainerEmpty) {
  DdsFile f;
  f.data = QByteArray(8, '\0');
  QByteArray bytes;
  GetParam().mutate(f, bytes);
  if (bytes.isEmpty()) bytes = f.Build();
  DdsImageContainer image;
  EXPECT_EQ(Load(bytes, image), GetParam().want) << GetParam().name;
  EXPECT_EQ(image.imageCount, 0u);
  EXPECT_EQ(image.pixels, nullptr);
}

// ShorterThanHeader keeps 100 of the 128 header bytes. MoreMipsThanTheChain asks for 9 levels
// where a 4x4 image has only three: 4, 2 and 1.
INSTANTIATE_TEST_SUITE_P(
    Files, DdsBroken,
    testing::Values(
        BrokenCase{"HeaderOnly", [](DdsFile& f, QByteArray&) { f.data.clear(); }, E_FAIL},
        BrokenCase{"ShorterThanHeader", [](DdsFile& f, QByteArray& b) { b = f.Build().left(100); }, E_FAIL},
        BrokenCase{"BadMagic", [](DdsFile& f, QByteArray&) { f.magic = 0x12345678; }, E_FAIL},
        BrokenCase{"BadHeaderSize", [](DdsFile& f, QByteArray&) { f.headerSize = 123; }, E_FAIL},
        BrokenCase{"BadPixelFormatSize", [](DdsFile& f, QByteArray&) { f.pfSize = 31; }, E_FAIL},
        BrokenCase{"Dx10HeaderCut", [](DdsFile& f, QByteArray& b) {
                     f.dx10 = true;
                     f.data.clear();
                     // The header and its extension need 148 bytes, so 140 cuts the extension 8
                     // bytes short.
                     b = f.Build().left(140);
                   }, E_FAIL},
        BrokenCase{"Dx10ZeroArray", [](DdsFile& f, QByteArray&) { f.dx10 = true; f.arraySize = 0; }, E_INVALID_DATA},
        BrokenCase{"Dx10Palette", [](DdsFile& f, QByteArray&) { f.dx10 = true; f.dxgiFormat = 113; }, E_NOT_SUPPORTED},
        BrokenCase{"Dx10FormatTooHigh", [](DdsFile& f, QByteArray&) { f.dx10 = true; f.dxgiFormat = 191; }, E_NOT_SUPPORTED},
        BrokenCase{"Dx10UnknownDimension", [](DdsFile& f, QByteArray&) { f.dx10 = true; f.dimension = 5; }, E_INVALID_DATA},
        BrokenCase{"Dx10OneDWithHeight", [](DdsFile& f, QByteArray&) {
                     f.dx10 = true;
                     f.dimension = TEX_DIMENSION_TEXTURE1D;
                     // A one-dimensional texture must have height 1.
                     f.height = 2;
                   }, E_INVALID_DATA},
        BrokenCase{"Dx10VolumeWithoutDepthFlag", [](DdsFile& f, QByteArray&) {
                     f.dx10 = true;
                     f.dimension = TEX_DIMENSION_TEXTURE3D;
                     f.depth = 1;
                   }, E_INVALID_DATA},
        BrokenCase{"Dx10VolumeArray", [](DdsFile& f, QByteArray&) {
                     f.dx10 = true;
                     f.dimension = TEX_DIMENSION_TEXTURE3D;
                     // The depth flag and a depth are set here so that only the array size of 2 is
                     // left to object to.
                     f.flags |= 0x800000;
                     f.depth = 1;
                     f.arraySize = 2;
                   }, E_NOT_SUPPORTED},
        BrokenCase{"UnknownLegacyFormat", [](DdsFile& f, QByteArray&) { f.fourCC = FourCC("ABCD"); }, E_NOT_SUPPORTED},
        BrokenCase{"MoreMipsThanTheChain", [](DdsFile& f, QByteArray&) { f.mips = 9; }, E_INVALIDARG},
        BrokenCase{"ZeroWidth", [](DdsFile& f, QByteArray&) { f.width = 0; }, E_INVALIDARG},
        // A huge header over a few bytes fails on the size check, before any memory is taken.
        BrokenCase{"HugeClaimOverTinyData", [](DdsFile& f, QByteArray&) {
                     // The claim is 65536 * 65536 * 4 * 64 bytes, that is 2 to the power of 40,
                     // which a 32-bit size calculation could not hold.
                     f.dx10 = true;
                     f.width = 65536;
                     f.height = 65536;
                     f.arraySize = 64;
                   }, E_HANDLE_EOF}));

TEST(DdsReader, MissingFileAndNullNameAnswerTheirCodes) {
  DdsImageContainer image;
  const QString missing = lvtest::NewTempDir() + QStringLiteral("/none.dds");
  EXPECT_EQ(DdsLoadFromFile(reinterpret_cast<const char16_t*>(missing.utf16()), 0, nullptr, image),
            int32_t(0x80070002));
  // The null name is answered with a code before it is used as a path.
  EXPECT_EQ(DdsLoadFromFile(nullptr, 0, nullptr, image), E_INVALIDARG);
}

struct PitchCase {
  uint32_t format;
  uint64_t w, h, row, slice;
};
class DdsPitch : public testing::TestWithParam<PitchCase> {};

TEST_P(DdsPitch, RowAndSlicePitchOfBlockPackedAndPlanarFormats) {
  const PitchCase& c = GetParam();
  uint64_t row = 0, slice = 0;
  ASSERT_EQ(DdsComputePitch(c.format, c.w, c.h, row, slice, CP_FLAGS_NONE), S_OK);
  EXPECT_EQ(row, c.row);
  EXPECT_EQ(slice, c.slice);
}
// Block formats round up to whole blocks: 5x5 in format 98 is two blocks of 16 bytes per row and
// two rows, 32 and 64. Packed formats round up to pixel pairs: 3 pixels of format 107 take two
// pairs of 4 bytes. Planar formats add the chroma rows to the slice: 3x3 in format 103 has rows of
// 4 bytes, three for luma and two for chroma, 20 in all. Format 66 has one bit per pixel, so 9
// pixels need 2 bytes.
INSTANTIATE_TEST_SUITE_P(Formats, DdsPitch,
                         testing::Values(PitchCase{71, 1, 1, 8, 8}, PitchCase{98, 5, 5, 32, 64},
                                         PitchCase{107, 3, 2, 8, 16}, PitchCase{108, 3, 1, 16, 16},
                                         PitchCase{103, 3, 3, 4, 20}, PitchCase{104, 3, 2, 8, 24},
                                         PitchCase{110, 5, 2, 8, 32}, PitchCase{130, 3, 2, 4, 16},
                                         PitchCase{131, 4, 3, 4, 28}, PitchCase{132, 4, 3, 4, 28},
                                         PitchCase{28, 3, 2, 12, 24}, PitchCase{66, 9, 2, 2, 4}));

TEST(DdsReader, PitchOfAFormatWithoutSizeIsInvalid) {
  uint64_t row = 0, slice = 0;
  EXPECT_EQ(DdsComputePitch(0, 4, 4, row, slice, CP_FLAGS_NONE), E_INVALIDARG);
  // The flag fixes the pixel size at 24 bits, so even format 0 gets a pitch: 4 pixels * 3 bytes =
  // 12.
  EXPECT_EQ(DdsComputePitch(0, 4, 4, row, slice, CP_FLAGS_24BPP), S_OK);
  EXPECT_EQ(row, 12u);
}

TEST(DdsReader, LoadTextureExportChecksTheFirstImage) {
  DdsFile good;
  good.data = QByteArray(8, '\0');
  const QString path = WriteDds(good.Build());
  // The first argument may be null here: a readable file still answers 0, and a bad one the
  // loader's own E_FAIL.
  EXPECT_EQ(ORV_Renderer_Tools_LoadTexture_FromFile(nullptr, reinterpret_cast<const char16_t*>(path.utf16())), 0);
  DdsFile bad;
  bad.magic = 0;
  const QString badPath = WriteDds(bad.Build());
  EXPECT_EQ(ORV_Renderer_Tools_LoadTexture_FromFile(nullptr, reinterpret_cast<const char16_t*>(badPath.utf16())),
            E_FAIL);
}
