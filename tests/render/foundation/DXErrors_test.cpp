// Guards the result-text table: exact keys (no masking), the telling rows word for word, the
// Win32 codes that answer in both forms, and an empty text for codes without a row.

#include "render/foundation/QMT_DXErrors.h"

#include <gtest/gtest.h>

namespace {
// The code is unsigned so that failure results can be written in their usual hexadecimal form; the
// test casts it to the signed type the function takes.
struct TextCase {
  uint32_t code;
  const char16_t* text;
};
class DXResultRows : public testing::TestWithParam<TextCase> {};
}  // namespace

// Compares the whole text, so a changed quote mark or comma fails as well. For a code without a
// row the expected text is empty.
TEST_P(DXResultRows, AnswerTheirFixedText) {
  EXPECT_EQ(DXResultText(int32_t(GetParam().code)), QString::fromUtf16(GetParam().text));
}
// 5 and 0x80070005 both have rows, but with different texts, so neither can be derived from the
// other by masking off the upper half. 0x887A0000 lies right beside known codes and still has to
// answer with nothing.
INSTANTIATE_TEST_SUITE_P(
    Telling, DXResultRows,
    testing::Values(
        TextCase{0, u"S_OK, \"The function completed successfully\""},
        TextCase{1, u"S_FALSE, \"Call successful, but returned FALSE\""},
        TextCase{0x80004005, u"E_FAIL, \"An undetermined error occurred\""},
        TextCase{0x8007000E, u"E_OUTOFMEMORY, \"Ran out of memory\""},
        TextCase{0x88760868, u"D3DERR_DEVICELOST, \"Device lost\""},
        TextCase{0x887A0005,
                 u"DXGI_ERROR_DEVICE_REMOVED, \"The video card has been physically removed from the system, or a "
                 u"driver upgrade for the video card has occurred. The application should destroy and recreate the "
                 u"device.\""},
        TextCase{0x887A0006,
                 u"DXGI_ERROR_DEVICE_HUNG, \"The application's device failed due to badly formed commands sent by the "
                 u"application. This is an design-time issue that should be investigated and fixed.\""},
        TextCase{0x887A0001,
                 u"DXGI_ERROR_INVALID_CALL, \"The application provided invalid parameter data; this must be debugged "
                 u"and fixed before the application is released.\""},
        TextCase{0xC00D36B4,
                 u"MF_E_INVALIDMEDIATYPE, The data specified for the media type is invalid, inconsistent, or not "
                 u"supported by this object."},
        TextCase{0x896, u"FACILITY_XAUDIO2, $896"},
        TextCase{0x40003, u"Unknown, \"End of stream. Sample not updated.\""},
        TextCase{0x80040207, u"DIERR_NOTBUFFERED & VFW_E_NO_ACCEPTABLE_TYPES, \"Notbuffered & No acceptable types\""},
        TextCase{0x8004022E, u"VFW_E_TIMEOUT, \"Timeout\""},
        TextCase{0x80070005, u"E_ACCESSDENIED, \"Accessdenied\""},
        TextCase{5, u"DXERROR_ACCESS_DENIED, \"Access denied\""},
        TextCase{0x80004006, u""}, TextCase{0x887A0000, u""}, TextCase{0x12345678, u""}));

TEST(DXResultText, Win32CodesAnswerInBothForms) {
  // For these codes the plain number and its HRESULT form share one text; 2, for example, must
  // answer like 0x80070002. Code 5 is left out because its two forms differ.
  for (uint32_t code : {2u, 3u, 4u, 8u, 9u, 10u, 11u}) {
    EXPECT_FALSE(DXResultText(int32_t(code)).isEmpty()) << code;
    EXPECT_EQ(DXResultText(int32_t(code)), DXResultText(int32_t(0x80070000u | code))) << code;
  }
  EXPECT_TRUE(DXResultText(2).startsWith(QStringLiteral("DXERROR_FILE_NOT_FOUND, ")));
  EXPECT_NE(DXResultText(6), DXResultText(int32_t(0x80070006)));  // the HRESULT form is E_HANDLE
}

TEST(DXResultText, SignedAndUnsignedFormsFindTheSameRow) {
  // -2005270523 is the bit pattern 0x887A0005 read as a signed number, so callers may pass either
  // form.
  EXPECT_EQ(DXResultText(-2005270523), DXResultText(int32_t(0x887A0005u)));
  EXPECT_FALSE(DXResultText(-2147467259).isEmpty());  // E_FAIL
}

TEST(VkResultText, NamesAndDescribesVulkanResults) {
  EXPECT_EQ(VkResultName(1), QStringLiteral("VK_NOT_READY"));
  EXPECT_EQ(VkResultName(-1000001004), QStringLiteral("VK_ERROR_OUT_OF_DATE_KHR"));
  // The full text is the name, a comma and the quoted description, whereas VkResultName gives the
  // name alone.
  EXPECT_EQ(VkResultText(-4), QStringLiteral("VK_ERROR_DEVICE_LOST, \"The logical or physical device has been lost\""));
  // An unknown code gives an empty text, so a caller can tell that there is no description.
  EXPECT_TRUE(VkResultText(-99).isEmpty());
}
