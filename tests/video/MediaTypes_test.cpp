// The sink's media types: which formats it takes and how a frame lies in its upload texture.
// Faults shown: YUYV without a layout rule, a negative biHeight giving a negative texture, and
// 32-bit size arithmetic wrapping for huge frames.

#include "video/QMT_DSVideoRenderer_MediaTypes.h"

#include "common/LogCapture.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gtest/gtest.h>

namespace {

// Checks which video media types the sink accepts and what upload texture it derives from them.
// Types reach CheckMediaTypeData by two routes: Built fills a header by hand, and
// VideoMediaTypeFromCaps translates GStreamer caps. The check gives a verdict and, on request,
// fills connection data that the tests compare with worked-out sizes. That data then feeds
// PaddedTextureWidth, whose result VideoPlaneLayout needs to place the planes. Tests that touch
// GStreamer caps or formats call InitGst first, and its function-local static makes repeated calls
// harmless.
void InitGst() {
  static const bool once = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)once;
}

// A DirectShow-style media type with a VIDEOINFOHEADER (for subtypes GStreamer has no caps for).
TQMT_OwnedVideoMediaType Built(const TGUID& Subtype, int32_t Width, int32_t Height,
                               bool WithSourceRect = true) {
  TQMT_OwnedVideoMediaType m;
  m.MediaType.majortype = MediaGUIDs::MEDIATYPE_Video;
  m.MediaType.subtype = Subtype;
  m.MediaType.formattype = MediaGUIDs::FORMAT_VideoInfo;
  m.MediaType.cbFormat = sizeof(TVIDEOINFOHEADER);
  m.MediaType.pbFormat = reinterpret_cast<const uint8_t*>(&m.VideoInfo);
  m.VideoInfo.bmiHeader.biSize = sizeof(TBITMAPINFOHEADER);
  m.VideoInfo.bmiHeader.biWidth = Width;
  m.VideoInfo.bmiHeader.biHeight = Height;
  // The rectangle gets a positive height even for a top-down picture: a biHeight of -1080 gives a
  // bottom edge of 1080.
  if (WithSourceRect) m.VideoInfo.rcSource = {0, 0, Width, Height < 0 ? -Height : Height};
  return m;
}
// Reads s[0] to s[3], so the string needs at least four characters. Case counts: "v210" and "Y210"
// are different types with opposite verdicts in these tests.
TGUID FourCCType(const char* s) { return BaseFormGUID(MakeFourCC(s[0], s[1], s[2], s[3])); }

struct LayoutCase {
  const char* Name;
  TGUID Subtype;
  int32_t Height;
  // Counted in texels of WantTexture, not in pixels. RGB24 puts three bytes per pixel into
  // one-byte L8 texels, so 1920 becomes 5760. NV12 keeps the width and adds half the height for
  // chroma: 1080 + 540 = 1620.
  uint32_t WantWidth, WantHeight;
  D3DFORMAT WantTexture;
};
class TextureLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(TextureLayout, FrameOf1920IsLaidOutAsItsTexture) {
  const LayoutCase& c = GetParam();
  TQMT_OwnedVideoMediaType m = Built(c.Subtype, 1920, c.Height);
  TQMT_VideoRendererInputPinConnectionData d;
  // Fatal on failure, because the expectations below read d, which is meaningful only after S_OK.
  ASSERT_EQ(CheckMediaTypeData(&m.MediaType, &d), S_OK);
  EXPECT_EQ(d.FVideoTextureWidth, c.WantWidth);
  EXPECT_EQ(d.FVideoTextureHeight, c.WantHeight);
  EXPECT_EQ(d.FVideoTextureFormat, c.WantTexture);
  // The picture height stays 1080 whatever the texture height is, and also for the case that
  // passes -1080.
  EXPECT_EQ(d.FVideoHeight, 1080);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextureLayout,
    testing::Values(LayoutCase{"NV12", FourCCType("NV12"), 1080, 1920, 1620, D3DFMT_L8},
                    LayoutCase{"YUY2", FourCCType("YUY2"), 1080, 3840, 1080, D3DFMT_L8},
                    LayoutCase{"YUYV", FourCCType("YUYV"), 1080, 3840, 1080, D3DFMT_L8},
                    LayoutCase{"RGB24", MediaGUIDs::MEDIASUBTYPE_RGB24, 1080, 5760, 1080, D3DFMT_L8},
                    LayoutCase{"P210", FourCCType("P210"), 1080, 1920, 2160, D3DFMT_L16},
                    LayoutCase{"Y210", FourCCType("Y210"), 1080, 1920, 1620, D3DFMT_L16},
                    LayoutCase{"RGB0", FourCCType("RGB0"), 1080, 5760, 1080, D3DFMT_L16},
                    LayoutCase{"YV24", FourCCType("YV24"), 1080, 1920, 3240, D3DFMT_L8},
                    // top-down: the texture is as high as the picture, never negative
                    LayoutCase{"AYUVTopDown", FourCCType("AYUV"), -1080, 1920, 1080, D3DFMT_A8R8G8B8}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.Name); });

TEST(VideoMediaTypes, RefusesWhatItCannotLayOut) {
  for (const TGUID& sub : {FourCCType("v210"), FourCCType("v410"), FourCCType("H264")}) {
    TQMT_OwnedVideoMediaType m = Built(sub, 640, 480);
    // The second argument may be null when just the verdict is wanted.
    EXPECT_EQ(CheckMediaTypeData(&m.MediaType, nullptr), VFW_E_INVALIDMEDIATYPE);
  }
  // A media type left as constructed, with no format filled in, must be refused like an unknown
  // subtype.
  TQMT_OwnedVideoMediaType none;
  EXPECT_EQ(CheckMediaTypeData(&none.MediaType, nullptr), VFW_E_INVALIDMEDIATYPE);
  EXPECT_EQ(CheckMediaTypeData(nullptr, nullptr), VFW_E_INVALIDMEDIATYPE);
}

TEST(VideoMediaTypes, HugeFrameIsRefusedNotWrapped) {
  // 70000 x 3 wraps nothing in 64 bits and exceeds the largest texture.
  lvtest::TLogCapture log;
  TQMT_OwnedVideoMediaType m = Built(MediaGUIDs::MEDIASUBTYPE_RGB24, 70000, 20000);
  EXPECT_EQ(CheckMediaTypeData(&m.MediaType, nullptr), VFW_E_INVALIDMEDIATYPE);
  // The log text proves that the size limit caused the refusal; the return code alone is the same
  // for an unknown subtype.
  EXPECT_TRUE(log.Contains(QStringLiteral("beyond the largest texture")));
  // For NV12 the rows alone come to 2147483647 * 3 / 2, about 3.2 billion. That is past the signed
  // 32-bit range, so narrower arithmetic could turn it negative and let it through.
  TQMT_OwnedVideoMediaType big = Built(FourCCType("NV12"), 0x7FFFFFFF, 0x7FFFFFFF);
  EXPECT_EQ(CheckMediaTypeData(&big.MediaType, nullptr), VFW_E_INVALIDMEDIATYPE);
}

TEST(VideoMediaTypes, RGB32IsTakenWithAlpha) {
  TQMT_OwnedVideoMediaType m = Built(MediaGUIDs::MEDIASUBTYPE_RGB32, 320, 240);
  TQMT_VideoRendererInputPinConnectionData d;
  ASSERT_EQ(CheckMediaTypeData(&m.MediaType, &d), S_OK);
  EXPECT_TRUE(d.FVideoHasAlphaChannel);
  EXPECT_EQ(d.FVideoSourceFormatDesc, QStringLiteral("aRGB32"));
  EXPECT_TRUE(d.FVideoBottomUp);  // a positive height is a bottom-up bitmap
}

struct CapsCase {
  const char* Caps;
  bool Accepted;
  // Selects the orientation checks; it has no effect when Accepted is false, as the test returns
  // before reading it.
  bool RGB;
};
class CapsToMediaType : public testing::TestWithParam<CapsCase> {};

TEST_P(CapsToMediaType, MapsOrRefuses) {
  InitGst();
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(GetParam().Caps));
  // Caps text that does not parse gives null. Stopping here keeps a typo in the table from passing
  // as a refused format.
  ASSERT_TRUE(caps);
  TQMT_OwnedVideoMediaType m;
  const bool ok = VideoMediaTypeFromCaps(caps.get(), m);
  ASSERT_EQ(ok, GetParam().Accepted);
  if (!ok) return;
  TQMT_VideoRendererInputPinConnectionData d;
  // Whatever the caps mapping accepts, the sink's own check must accept too; otherwise a
  // negotiated format would fail later.
  ASSERT_EQ(CheckMediaTypeData(&m.MediaType, &d), S_OK);
  if (GetParam().RGB) {
    // top-down RGB: negative biHeight and no source rectangle, hence not bottom-up
    EXPECT_LT(m.VideoInfo.bmiHeader.biHeight, 0);
    EXPECT_EQ(m.VideoInfo.rcSource.right, 0);
    EXPECT_FALSE(d.FVideoBottomUp);
  }
  // Holds for the RGB rows as well, although their biHeight is below zero.
  EXPECT_EQ(d.FVideoHeight, 240);
}

// The mapping takes fewer formats than the check: Y210 is refused here but has a layout in the
// table above. The last row differs from the first just in its width, so its refusal comes from
// the size.
INSTANTIATE_TEST_SUITE_P(
    Caps, CapsToMediaType,
    testing::Values(CapsCase{"video/x-raw,format=NV12,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=I420,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=YV12,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=YUY2,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=UYVY,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=Y444,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=VUYA,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=P010_10LE,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=P016_LE,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=Y410,width=320,height=240", true, false},
                    CapsCase{"video/x-raw,format=BGRx,width=320,height=240", true, true},
                    CapsCase{"video/x-raw,format=BGRA,width=320,height=240", true, true},
                    CapsCase{"video/x-raw,format=BGR,width=320,height=240", true, true},
                    CapsCase{"video/x-raw,format=RGB16,width=320,height=240", true, true},
                    CapsCase{"video/x-raw,format=RGB15,width=320,height=240", true, true},
                    CapsCase{"video/x-raw,format=Y210,width=320,height=240", false, false},
                    CapsCase{"video/x-raw,format=v210,width=320,height=240", false, false},
                    CapsCase{"video/x-raw,format=RGBA,width=320,height=240", false, false},
                    CapsCase{"video/x-raw,format=NV12,width=20000,height=240", false, false}));

TEST(VideoMediaTypes, PaddedRowsAre256Bytes) {
  // The result is in texels, while the rounding is done in bytes. 1920 one-byte texels round up to
  // 8 * 256 = 2048.
  EXPECT_EQ(PaddedTextureWidth(1920, D3DFMT_L8), 2048u);
  EXPECT_EQ(PaddedTextureWidth(1280, D3DFMT_A8R8G8B8), 1280u);  // 5120 bytes already fit
  EXPECT_EQ(PaddedTextureWidth(5760, D3DFMT_L8), 5888u);
  // 1000 two-byte texels are 2000 bytes, rounded up to 2048, which is 1024 texels.
  EXPECT_EQ(PaddedTextureWidth(1000, D3DFMT_L16), 1024u);
}

TEST(VideoMediaTypes, I420PlanesLieInYV12Order) {
  InitGst();
  TQMT_OwnedVideoMediaType m = Built(FourCCType("YV12"), 64, 32);
  TQMT_VideoRendererInputPinConnectionData d;
  ASSERT_EQ(CheckMediaTypeData(&m.MediaType, &d), S_OK);
  // Offsets count padded rows. With the unpadded 64 the second plane would start at 64 * 32 = 2048
  // instead of 8192.
  const uint32_t w = PaddedTextureWidth(d.FVideoTextureWidth, d.FVideoTextureFormat);
  TQMT_VideoPlaneLayout yv12, i420;
  ASSERT_TRUE(VideoPlaneLayout(GST_VIDEO_FORMAT_YV12, d, w, yv12));
  ASSERT_TRUE(VideoPlaneLayout(GST_VIDEO_FORMAT_I420, d, w, i420));
  EXPECT_EQ(w, 256u);
  // Both layouts describe the same memory, with V stored before U. Only the plane numbering
  // differs, so indexes 1 and 2 swap; mixing them up would exchange the two colour planes.
  EXPECT_EQ(i420.Offset[1], yv12.Offset[2]);  // U
  EXPECT_EQ(i420.Offset[2], yv12.Offset[1]);  // V
  EXPECT_EQ(yv12.Offset[1], 256u * 32u);
  // 32 luma rows plus 16 rows' worth for both chroma planes together: 8192 + 4096 = 12288 bytes.
  EXPECT_EQ(yv12.Size, 256u * 48u);
}

}  // namespace
