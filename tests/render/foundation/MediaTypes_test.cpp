// Guards the media-type names: which headers a format block yields (and none for a short
// block), the frame rate, the subtype naming order and the long and short description texts.

#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace MediaGUIDs;

namespace {

// Lays out by hand a VIDEOINFOHEADER: 48 bytes with the source and target rectangles, bit rates
// and frame duration, then a 40-byte bitmap header, 88 in all. Fields not written here stay 0, the
// bitmap header's own size field among them.
std::vector<uint8_t> VideoInfoBlock(int64_t frameDuration, int32_t w, int32_t h, uint16_t bits, uint32_t compression) {
  std::vector<uint8_t> block(88, 0);
  // The duration sits at offset 40, just before the bitmap header, and counts units of 100 ns.
  // Copying bytes avoids writing through a cast pointer into a byte buffer.
  std::memcpy(block.data() + 40, &frameDuration, 8);
  // Offsets inside the bitmap header: width at 4, height at 8, bits per pixel at 14, compression
  // at 16.
  std::memcpy(block.data() + 48 + 4, &w, 4);
  std::memcpy(block.data() + 48 + 8, &h, 4);
  std::memcpy(block.data() + 48 + 14, &bits, 2);
  std::memcpy(block.data() + 48 + 16, &compression, 4);
  return block;
}

// The result only points into the caller's vector. The block must outlive the media type and must
// not grow while it is in use.
TAM_MEDIA_TYPE Type(const TGUID& major, const TGUID& sub, const TGUID& format, const std::vector<uint8_t>& block) {
  TAM_MEDIA_TYPE t;
  t.majortype = major;
  t.subtype = sub;
  t.formattype = format;
  t.cbFormat = uint32_t(block.size());
  // data() of an empty vector may be non-null, so the null is set by hand to go with a size of 0.
  t.pbFormat = block.empty() ? nullptr : block.data();
  return t;
}

}  // namespace

TEST(MediaTypeHeaders, VideoInfoNeedsItsFullSizeAndGivesTheFrameRate) {
  // 400000 units of 100 ns are 40 ms per frame, which gives the 25 fps expected below.
  std::vector<uint8_t> block = VideoInfoBlock(400000, 720, 576, 24, 0);
  TAM_MEDIA_TYPE t = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, block);
  TQMT_MediaInfoTypePointers p;
  ASSERT_TRUE(MediaType_GetVideoInfo(&t, p));
  EXPECT_EQ(p.FbmiHeader->biWidth, 720);
  EXPECT_FLOAT_EQ(p.GetVideoFPS(), 25.0f);
  // Only the stated size shrinks, to one byte under 88, while the memory behind it stays whole.
  // The refusal must therefore come from cbFormat.
  t.cbFormat = 87;
  EXPECT_FALSE(MediaType_GetVideoInfo(&t, p));
  // The call before had filled p, so a refused block must also clear the old pointers, or a caller
  // could go on reading the previous header.
  EXPECT_EQ(p.FVideoInfoHeader, nullptr);
  // A frame duration of 0 must give 0 fps instead of a division by zero.
  std::vector<uint8_t> still = VideoInfoBlock(0, 1, 1, 32, 0);
  t = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, still);
  ASSERT_TRUE(MediaType_GetVideoInfo(&t, p));
  EXPECT_EQ(p.GetVideoFPS(), 0.0f);
  EXPECT_FALSE(MediaType_GetVideoInfo(nullptr, p));
}

TEST(MediaTypeHeaders, WaveFormatNeedsEighteenBytesAndExtensibleForty) {
  // 18 bytes are a complete WAVEFORMATEX including its trailing cbSize field. The extensible form
  // adds 22 bytes, which makes 40.
  std::vector<uint8_t> block(18, 0);
  TAM_MEDIA_TYPE t = Type(MEDIATYPE_Audio, BaseFormGUID(1), FORMAT_WaveFormatEx, block);
  TQMT_MediaInfoTypePointers p;
  ASSERT_TRUE(MediaType_GetVideoInfo(&t, p));
  EXPECT_NE(p.FWaveFormatEx, nullptr);
  EXPECT_EQ(p.FWaveFormatExtensible, nullptr);
  block.resize(40);
  // resize may move the buffer, so the media type is built again to refresh both pointer and size.
  // The major type is now Stream, which shows that the headers do not depend on Audio. The format
  // tag in the block is still 0, so the extensible pointer does not need the extensible tag
  // either.
  t = Type(MEDIATYPE_Stream, BaseFormGUID(1), FORMAT_WaveFormatEx, block);
  ASSERT_TRUE(MediaType_GetVideoInfo(&t, p));
  EXPECT_NE(p.FWaveFormatExtensible, nullptr);
}

// One row of the naming table: the subtype, whether the short form is asked for, and the exact
// text wanted.
struct SubtypeCase {
  TGUID guid;
  bool shortForm;
  const char* want;
};
class SubtypeNames : public testing::TestWithParam<SubtypeCase> {};
TEST_P(SubtypeNames, FirstMatchWins) {
  EXPECT_EQ(MediaSubtypeToName(GetParam().guid, GetParam().shortForm), QString::fromLatin1(GetParam().want));
}
// The rows pin down which rule names a subtype. H264 gets its prefixed table name and not its bare
// four letters, while ABCD, which has no name of its own, comes back as its letters. 0x1234 has no
// name either and gives an empty text. A GUID that matches nothing is printed in full after
// "UnKnown".
INSTANTIATE_TEST_SUITE_P(
    Table, SubtypeNames,
    testing::Values(SubtypeCase{BaseFormGUID(0x2000), false, "DVM"}, SubtypeCase{BaseFormGUID(0x1234), false, ""},
                    SubtypeCase{BaseFormGUID(MakeFourCC('H', '2', '6', '4')), false, "(MF)H264"},
                    SubtypeCase{BaseFormGUID(MakeFourCC('W', 'M', 'V', '1')), true, "(MF)WMV1"},
                    SubtypeCase{BaseFormGUID(MakeFourCC('W', 'M', 'V', '1')), false, "(MF)WMV1"},
                    SubtypeCase{BaseFormGUID(MakeFourCC('Y', 'U', 'Y', '2')), false, "YUY2"},
                    SubtypeCase{BaseFormGUID(MakeFourCC('d', 'v', 's', 'd')), false, "dvsd_"},
                    SubtypeCase{BaseFormGUID(MakeFourCC('W', 'M', 'V', 'A')), true, "WM Video Adv. (WMVA)"},
                    SubtypeCase{BaseFormGUID(0xA), false, "Windows Media Speech (WMSP1)"},
                    SubtypeCase{BaseFormGUID(0x130), false, "(WM)ACELPnet"},
                    SubtypeCase{BaseFormGUID(0x1), false, "PCM"}, SubtypeCase{BaseFormGUID(0x16), false, "(MF)RGB32"},
                    SubtypeCase{BaseFormGUID(MakeFourCC('A', 'B', 'C', 'D')), false, "ABCD"},
                    SubtypeCase{MEDIASUBTYPE_ARGB1555, false, "ARGB155"},
                    SubtypeCase{MEDIASUBTYPE_DVD_NAVIGATION_PCI, false, "PCI"},
                    SubtypeCase{MFVideoFormat_H264_HDCP, false, "WMF)H264_HDCP"},
                    SubtypeCase{TGUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}, false,
                                "UnKnown {12345678-9ABC-DEF0-0102-030405060708}"}));

TEST(MediaTypeText, StereoPcmInLongAndShortForm) {
  std::vector<uint8_t> block(18, 0);
  const uint16_t tag = 1, channels = 2, bits = 16;
  const uint32_t rate = 48000;
  // WAVEFORMATEX offsets: tag at 0, channels at 2, sample rate at 4, bits per sample at 14. The
  // byte rate and block alignment between them stay 0, so the text cannot be derived from those.
  std::memcpy(block.data(), &tag, 2);
  std::memcpy(block.data() + 2, &channels, 2);
  std::memcpy(block.data() + 4, &rate, 4);
  std::memcpy(block.data() + 14, &bits, 2);
  const TAM_MEDIA_TYPE t = Type(MEDIATYPE_Audio, BaseFormGUID(1), FORMAT_WaveFormatEx, block);
  EXPECT_EQ(MediaTypeToText(t, false),
            QStringLiteral("Major Type: Audio - Sub Type: PCM, Format:  WaveFormatTag: PCM(48000 Hertz, 16 Bits, 2 Channels)"));
  // The short form drops the major type and the bit depth and keeps only rate and channel count.
  EXPECT_EQ(MediaTypeToText(t, true), QStringLiteral("PCM (48000Hz, 2)"));
}

TEST(MediaTypeText, VideoInfoFormsAndOtherFormats) {
  const std::vector<uint8_t> block = VideoInfoBlock(400000, 720, 576, 24, 0);
  TAM_MEDIA_TYPE t = Type(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, block);
  // "RGB" in front of the size comes from the compression field, where 0 means uncompressed RGB.
  // "RGB24" comes from the subtype GUID.
  EXPECT_EQ(MediaTypeToText(t, false),
            QStringLiteral("Major Type: Video - Sub Type: RGB24, Format: VideoInfo RGB 720x576, 24 bits"));
  EXPECT_EQ(MediaTypeToText(t, true), QStringLiteral("RGB24 VI: 720x576, 24 bits"));
  t = Type(MEDIATYPE_Stream, MEDIASUBTYPE_Avi, FORMAT_DvInfo, {});
  // For a Stream the short form does put the major type first, joined with "@". The format has no
  // block here, so its name comes from the format GUID alone.
  EXPECT_EQ(MediaTypeToText(t, true), QStringLiteral("Stream@Avi DvInfo"));
  t = Type(TGUID{1, 2, 3, {}}, MEDIASUBTYPE_Avi, GUID_NULL, {});
  // A null format adds nothing after the separating space, so the text ends in a blank.
  EXPECT_EQ(MediaTypeToText(t, true), QStringLiteral("UnKnown @Avi "));
  t.formattype = TGUID{9, 9, 9, {}};
  EXPECT_TRUE(MediaTypeToText(t, false).endsWith(QStringLiteral(", Format: Unknown format")));
}
