// Guards the pixel-format tables: DXGI long and short names both ways, the two format maps and
// their failure lines, bits and pitches of block, packed and planar formats, Direct3D 9 names
// and sizes, and the display-mode texts.

#include "common/LogCapture.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
}  // namespace

// The tests call the table functions with bare numeric format values and compare the answers with
// literal texts and sizes. Parameterised suites cover names and pitches, one row per format, while
// single tests cover lookups, mapping, bit counts and display texts. Where a function writes
// through pointers, the variables are first filled with a marker value, so a value written can be
// told from one left alone. Failure lines are read through a log capture that has to exist before
// the calls under test.
struct NameCase {
  uint32_t format;
  const char* longName;
  const char* shortName;
};
class DXGINames : public testing::TestWithParam<NameCase> {};
TEST_P(DXGINames, LongAndShortForms) {
  const NameCase& c = GetParam();
  EXPECT_EQ(DXGI_FormatToName(c.format, false), QString::fromLatin1(c.longName));
  EXPECT_EQ(DXGI_FormatToName(c.format, true), QString::fromLatin1(c.shortName));
}
// Values in the gaps of the enumeration, such as 120 and 200, must still give a text that carries
// the number.
INSTANTIATE_TEST_SUITE_P(
    Formats, DXGINames,
    testing::Values(NameCase{0, "DXGI_FORMAT_UNKNOWN", "UKNOWN"}, NameCase{28, "DXGI_FORMAT_R8G8B8A8_UNORM", "RGBA8UN"},
                    NameCase{20, "DXGI_FORMAT_D32_FLOAT_S8X24_UINT", "D32FS8X24UI"},
                    NameCase{89, "DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM", "RGBXRBIASA2UN"},
                    NameCase{106, "DXGI_FORMAT_420_OPAQUE", "420O"},
                    NameCase{115, "DXGI_FORMAT_B4G4R4A4_UNORM", "BGRA4UN"},
                    NameCase{132, "DXGI_FORMAT_V408", "V408"},
                    NameCase{190, "DXGI_FORMAT_SAMPLER_FEEDBACK_MIP_REGION_USED_OPAQUE", "SFMRUO"},
                    NameCase{200, "DXGI_FORMAT_unidentified(200)", "ui(200)"},
                    NameCase{120, "DXGI_FORMAT_unidentified(120)", "ui(120)"}));

TEST(DXGINamesFromText, StandardNameAnyCaseWithoutPrefix) {
  EXPECT_EQ(DXGI_FormatFromName(QStringLiteral("r8g8b8a8_unorm")), 28u);
  // A name with its prefix is not recognised and gives 0, the same answer as for UNKNOWN, so 0
  // alone does not tell the two apart.
  EXPECT_EQ(DXGI_FormatFromName(QStringLiteral("DXGI_FORMAT_R8G8B8A8_UNORM")), 0u);
  EXPECT_EQ(DXGI_FormatFromName(QStringLiteral("P208")), 130u);
  EXPECT_EQ(DXGI_FormatFromName(QStringLiteral("SAMPLER_FEEDBACK_MIN_MIP_OPAQUE")), 189u);
  EXPECT_EQ(DXGI_FormatFromName(QStringLiteral("UNKNOWN")), 0u);
  // mid(12) cuts off "DXGI_FORMAT_", which is 12 characters long. The loop stops at 115, the last
  // value before a gap in the enumeration.
  for (uint32_t f = 1; f <= 115; ++f)
    EXPECT_EQ(DXGI_FormatFromName(DXGI_FormatToName(f, false).mid(12)), f) << f;
}

TEST(FormatMaps, MapBothWaysAndLogUnmappableFormats) {
  lvtest::TLogCapture log;
  EXPECT_EQ(DXGI_FormatToD3D9(87), 21u);           // B8G8R8A8 -> A8R8G8B8
  EXPECT_EQ(DXGI_FormatToD3D9(71), MakeFourCC('D', 'X', 'T', '1'));
  EXPECT_EQ(D3D9FormatToDXGI(21), 87u);
  EXPECT_EQ(D3D9FormatToDXGI(32), 28u);
  // Unknown to unknown counts as a valid mapping and logs nothing; the log is checked here, before
  // the two calls that must each add a line.
  EXPECT_EQ(DXGI_FormatToD3D9(0), 0u);
  EXPECT_TRUE(log.Texts().isEmpty());
  EXPECT_EQ(DXGI_FormatToD3D9(19), 0u);
  // The log prints the value unsigned: 0xFFFFFFF0 appears as 4294967280.
  EXPECT_EQ(D3D9FormatToDXGI(0xFFFFFFF0u), 0u);
  ASSERT_EQ(log.Texts().size(), 2);
  EXPECT_TRUE(log.Texts()[0].startsWith(QStringLiteral("DXGI_FormatToD3D9(19): D3DFMT_UNKNOWN error: FAILED: ERROR [0x8000FFFF: E_UNEXPECTED")));
  EXPECT_TRUE(log.Texts()[1].startsWith(QStringLiteral("D3D9FormatToDXGI(4294967280): DXGI_FORMAT_UNKNOWN error: FAILED: ")));
}

struct PitchCase {
  int32_t w, h;
  uint32_t format;
  uint64_t slice, row, rows;
};
class DXGIPitch : public testing::TestWithParam<PitchCase> {};
TEST_P(DXGIPitch, BlockPackedAndPlanarSizes) {
  const PitchCase& c = GetParam();
  // Starting at 9 shows that the empty 0 x 0 case really writes its zeros.
  uint64_t slice = 9, row = 9, rows = 9;
  ASSERT_EQ(DXGI_ComputePitch(c.w, c.h, c.format, &slice, &row, &rows), 0);
  EXPECT_EQ(slice, c.slice);
  EXPECT_EQ(row, c.row);
  EXPECT_EQ(rows, c.rows);
}
// Format 98 at 5 x 9 needs 2 x 3 blocks of 16 bytes: row 32, slice 96. For 103 (NV12) at 3 x 3 the
// row rounds up to 4 and the rows to 3 + 2 = 5, yet the slice is 4 * 3 * 3 / 2 = 18, so slice is
// not always row times rows. Format 107 stores pixel pairs in 4 bytes: width 3 needs two pairs, 8
// bytes.
INSTANTIATE_TEST_SUITE_P(Formats, DXGIPitch,
                         testing::Values(PitchCase{1, 1, 71, 8, 8, 1}, PitchCase{0, 0, 71, 0, 0, 0},
                                         PitchCase{5, 9, 98, 96, 32, 3}, PitchCase{3, 3, 103, 18, 4, 5},
                                         PitchCase{3, 2, 107, 16, 8, 2}, PitchCase{3, 2, 109, 32, 16, 2},
                                         PitchCase{4, 2, 104, 24, 8, 3}));

TEST(DXGIPitchOther, OtherFormatsFailAndWriteNothing) {
  uint64_t slice = 7, row = 7, rows = 7;
  // Plain RGBA8 is not handled by this function and returns E_FAIL, so callers must work out such
  // pitches themselves.
  EXPECT_EQ(DXGI_ComputePitch(4, 4, 28, &slice, &row, &rows), int32_t(0x80004005));
  EXPECT_EQ(slice, 7u);
  EXPECT_EQ(row, 7u);
  EXPECT_EQ(rows, 7u);
  EXPECT_EQ(DXGI_ComputePitch(4, 4, 71, nullptr, &row, nullptr), 0);  // outputs are optional
  EXPECT_EQ(row, 8u);
}

TEST(DXGIBits, TableOfTheRendererTypes) {
  // Block formats count per texel: 71 has 8 bytes for 16 texels, hence 4 bits. NV12 (103) averages
  // 8 bits of luma and 4 of chroma. Gaps such as 116 and opaque formats such as 189 give 0, so the
  // result must be checked before dividing by it.
  const std::pair<uint32_t, uint32_t> cases[] = {{2, 128}, {6, 96}, {10, 64}, {28, 32}, {104, 24}, {132, 24},
                                                 {116, 0}, {85, 16}, {103, 12}, {98, 8},  {71, 4},   {66, 1},
                                                 {0, 0},   {189, 0}};
  for (auto [format, bits] : cases) EXPECT_EQ(DXGI_BitsPerPixel(format), bits) << format;
}

TEST(D3D9Formats, NamesAndSizes) {
  // Unlike the DXGI lookup, this one accepts names with or without the prefix.
  EXPECT_EQ(D3DFormatFromName(QStringLiteral("D3DFMT_A8R8G8B8")), 21u);
  EXPECT_EQ(D3DFormatFromName(QStringLiteral("a8r8g8b8")), 21u);
  EXPECT_EQ(D3DFormatFromName(QStringLiteral("RGBG")), MakeFourCC('R', 'G', 'B', 'G'));
  EXPECT_EQ(D3DFormatFromName(QString()), 0u);
  EXPECT_EQ(D3DFormatFromName(QStringLiteral("nonsense")), 0u);
  // The two directions are not mirror images: the lookup takes the four-character code, the name
  // comes back in the long form.
  EXPECT_EQ(D3DFormatToName(MakeFourCC('R', 'G', 'B', 'G')), QStringLiteral("R8G8_B8G8"));
  EXPECT_EQ(D3DFormatToName(0), QStringLiteral("unknown (off)"));
  EXPECT_EQ(D3DFormatToName(FOURCC_INTZ), QStringLiteral("FOURCC_INTZ"));
  EXPECT_EQ(D3DFormatToName(12345), QStringLiteral("unknown"));
  // One luma byte per pixel plus two chroma bytes shared by four pixels.
  EXPECT_FLOAT_EQ(D3DFormatBytesPerPixel(MakeFourCC('N', 'V', '1', '2')), 1.5f);
  EXPECT_FLOAT_EQ(D3DFormatBytesPerPixel(20), 3.0f);
  EXPECT_FLOAT_EQ(D3DFormatBytesPerPixel(MakeFourCC('R', 'G', 'B', '0')), 6.0f);
  EXPECT_FLOAT_EQ(D3DFormatBytesPerPixel(116), 16.0f);
  EXPECT_FLOAT_EQ(D3DFormatBytesPerPixel(100), 0.0f);
}

TEST(DisplayModeTexts, ScanlineScalingAndRational) {
  EXPECT_EQ(ScanlineOrderToText(2), QStringLiteral("UPPER_FIELD_FIRST(2)"));
  EXPECT_EQ(ScanlineOrderToText(9), QStringLiteral("!UNDEFINED!"));
  EXPECT_EQ(ScalingToText(1), QStringLiteral("CENTERED(1)"));
  // The quotient is printed as a float with nine significant digits; a double would end in 599.
  EXPECT_EQ(RationalToText(60000, 1001), QStringLiteral("59.9400597"));
  EXPECT_EQ(RationalToText(60, 1), QStringLiteral("60.0"));
  // A zero denominator gives a marker text instead of a division.
  EXPECT_EQ(RationalToText(60, 0), QStringLiteral("!0!"));
  EXPECT_EQ(MonitorDeviceName(nullptr), QString());
}
