/*
 * Turns GStreamer raw video caps into a DirectShow-style media type, then into the texture size
 * and memory layout a frame is uploaded with. VideoMediaTypeFromCaps builds the type,
 * CheckMediaTypeData derives picture and texture sizes from it, PaddedTextureWidth widens a row,
 * VideoPlaneLayout places the planes at the width it is given, and CopyVideoPlanes fills that
 * layout from a GStreamer buffer. Pixels are not converted: planar YUV is stacked in one
 * single-channel texture, so texture and picture sizes often differ. The functions share only
 * constant tables. A new caps format needs its place in the caps string, kCapsFormats, a texture
 * table and the layout switch.
 */
#include "video/QMT_DSVideoRenderer_MediaTypes.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The array length of 5 admits just four characters and the terminator, so a code of the wrong
// length does not compile.
constexpr uint32_t FourCC(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// IsFourCC decides which identity counts: FourCCCode when true, RGBSubtype (otherwise nullptr)
// when false.
struct TCapsFormat {
  GstVideoFormat Gst;
  bool IsFourCC;
  uint32_t FourCCCode;  // FOURCC subtypes
  const TGUID* RGBSubtype;
  // Bits per picture pixel averaged over all planes. P010 stores 16-bit samples with half as many
  // chroma samples as luma, hence 16 * 1.5 = 24.
  uint16_t BitCount;
};

const TCapsFormat kCapsFormats[] = {
    {GST_VIDEO_FORMAT_NV12, true, FourCC("NV12"), nullptr, 12},
    {GST_VIDEO_FORMAT_YV12, true, FourCC("YV12"), nullptr, 12},
    // I420's planes are placed in YV12 order by the plane offsets, so it arrives as YV12.
    {GST_VIDEO_FORMAT_I420, true, FourCC("YV12"), nullptr, 12},
    {GST_VIDEO_FORMAT_YUY2, true, FourCC("YUY2"), nullptr, 16},
    {GST_VIDEO_FORMAT_UYVY, true, FourCC("UYVY"), nullptr, 16},
    {GST_VIDEO_FORMAT_Y444, true, FourCC("444P"), nullptr, 24},
    {GST_VIDEO_FORMAT_VUYA, true, FourCC("AYUV"), nullptr, 32},
    {GST_VIDEO_FORMAT_P010_10LE, true, FourCC("P010"), nullptr, 24},
    {GST_VIDEO_FORMAT_P016_LE, true, FourCC("P016"), nullptr, 24},
    {GST_VIDEO_FORMAT_Y410, true, FourCC("Y410"), nullptr, 32},
    {GST_VIDEO_FORMAT_BGRx, false, 0, &MediaGUIDs::MEDIASUBTYPE_RGB32, 32},
    {GST_VIDEO_FORMAT_BGRA, false, 0, &MediaGUIDs::MEDIASUBTYPE_ARGB32, 32},
    {GST_VIDEO_FORMAT_BGR, false, 0, &MediaGUIDs::MEDIASUBTYPE_RGB24, 24},
    {GST_VIDEO_FORMAT_RGB16, false, 0, &MediaGUIDs::MEDIASUBTYPE_RGB565, 16},
    {GST_VIDEO_FORMAT_RGB15, false, 0, &MediaGUIDs::MEDIASUBTYPE_RGB555, 16},
};

struct TFourCCTexture {
  uint32_t Code;
  D3DFORMAT Texture;
};
// The texture a FOURCC's bytes are uploaded as. L8 and L16 hold bare 8 or 16-bit samples, so for
// these CheckMediaTypeData enlarges the texture instead of relying on the texel format to describe
// a pixel.
const TFourCCTexture kFourCCTextures[] = {
    {FourCC("Y410"), D3DFMT_A2R10G10B10}, {FourCC("Y416"), D3DFMT_A16B16G16R16}, {FourCC("P010"), D3DFMT_L16},
    {FourCC("P016"), D3DFMT_L16},         {FourCC("Y210"), D3DFMT_L16},          {FourCC("Y216"), D3DFMT_L16},
    {FourCC("P210"), D3DFMT_L16},         {FourCC("P216"), D3DFMT_L16},          {FourCC("RGB0"), D3DFMT_L16},
    {FourCC("NV12"), D3DFMT_L8},          {FourCC("YV12"), D3DFMT_L8},           {FourCC("YUY2"), D3DFMT_L8},
    {FourCC("YUYV"), D3DFMT_L8},          {FourCC("UYVY"), D3DFMT_L8},           {FourCC("YV24"), D3DFMT_L8},
    {FourCC("444P"), D3DFMT_L8},          {FourCC("AYUV"), D3DFMT_A8R8G8B8},
};

struct TRGBTexture {
  const TGUID* Subtype;
  const char* Desc;
  D3DFORMAT Texture;
  bool Alpha;
  // In a Windows bitmap a positive height means the bottom row comes first. Entries with false are
  // not marked bottom-up by a positive height.
  bool BottomUpWhenPositive;
};
// RGB24 has no three-byte texture here: it goes into L8 with three texels for each pixel.
const TRGBTexture kRGBTextures[] = {
    {&MediaGUIDs::MEDIASUBTYPE_RGB8, "RGB8", D3DFMT_X8R8G8B8, false, true},
    {&MediaGUIDs::MEDIASUBTYPE_RGB555, "RGB555", D3DFMT_X1R5G5B5, false, true},
    {&MediaGUIDs::MEDIASUBTYPE_RGB565, "RGB565", D3DFMT_R5G6B5, false, true},
    {&MediaGUIDs::MEDIASUBTYPE_RGB4, "RGB4", D3DFMT_X4R4G4B4, false, true},
    {&MediaGUIDs::MEDIASUBTYPE_RGB24, "RGB24", D3DFMT_L8, false, true},
    {&MediaGUIDs::MEDIASUBTYPE_RGB32, "aRGB32", D3DFMT_A8R8G8B8, true, true},
    {&MediaGUIDs::MEDIASUBTYPE_ARGB32, "ARGB32", D3DFMT_A8R8G8B8, true, true},
    {&MediaGUIDs::MEDIASUBTYPE_ARGB1555, "ARGB1555", D3DFMT_A1R5G5B5, true, true},
    {&MediaGUIDs::MEDIASUBTYPE_ARGB4444, "ARGB4444", D3DFMT_A4R4G4B4, true, true},
    {&MediaGUIDs::MEDIASUBTYPE_RGB32_D3D_DX9_RT, "RGB32_D3D_DX9_RT", D3DFMT_X8R8G8B8, false, false},
    {&MediaGUIDs::MEDIASUBTYPE_ARGB32_D3D_DX9_RT, "ARGB32_D3D_DX9_RT", D3DFMT_A8R8G8B8, true, false},
    {&MediaGUIDs::MEDIASUBTYPE_ARGB4444_D3D_DX9_RT, "ARGB4444_D3D_DX9_RT", D3DFMT_A4R4G4B4, true, false},
    {&MediaGUIDs::MEDIASUBTYPE_ARGB1555_D3D_DX9_RT, "ARGB1555_D3D_DX9_RT", D3DFMT_A1R5G5B5, true, false},
};

// The first character sits in the lowest byte: 0x3231564E gives 4E, 56, 31, 32, which reads
// "NV12".
QString FourCCText(uint32_t Code) {
  QString s;
  for (int i = 0; i < 4; ++i) s += QChar(char((Code >> (8 * i)) & 0xFF));
  return s;
}

void LogRefused(const QString& Why) {
  CallLogCallback(QStringLiteral("VideoRenderer: ") + Why, true, QStringLiteral("Global"), false);
}

}  // namespace

// Must name the same formats as kCapsFormats; one listed here alone could be negotiated and would
// then be refused by VideoMediaTypeFromCaps.
const char* QMT_VideoRendererCapsString() {
  return "video/x-raw, format=(string){ NV12, YV12, I420, YUY2, UYVY, Y444, VUYA, P010_10LE, P016_LE, "
         "Y410, BGRx, BGRA, BGR, RGB16, RGB15 }";
}

// Returns false for null or unparsable caps, a format outside the table, or a size out of range.
// Out is written only after these checks, so a refusal leaves it as it was.
bool VideoMediaTypeFromCaps(const GstCaps* Caps, TQMT_OwnedVideoMediaType& Out, int64_t MaxTextureDimension) {
  GstVideoInfo info;
  if (!Caps || !gst_video_info_from_caps(&info, Caps)) return false;
  const TCapsFormat* f = nullptr;
  for (const TCapsFormat& c : kCapsFormats)
    if (c.Gst == GST_VIDEO_INFO_FORMAT(&info)) f = &c;
  if (!f) return false;
  const int64_t w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
  if (w < 1 || h < 1 || w > MaxTextureDimension || h > MaxTextureDimension) {
    LogRefused(QStringLiteral("frame size %1x%2 beyond the largest texture").arg(w).arg(h));
    return false;
  }
  // Bits are rounded up to whole bytes for each row, without further row alignment: 1920x1080 NV12
  // gives 2880 * 1080 = 3110400. The upload size with padded rows comes from VideoPlaneLayout
  // instead.
  const int64_t sizeImage = (w * f->BitCount + 7) / 8 * h;
  // biSizeImage and lSampleSize are 32-bit fields; a larger value would be cut off in the casts
  // below.
  if (sizeImage > int64_t(UINT32_MAX)) return false;

  Out = TQMT_OwnedVideoMediaType();
  TVIDEOINFOHEADER& vih = Out.VideoInfo;
  TBITMAPINFOHEADER& bmi = vih.bmiHeader;
  bmi.biSize = sizeof(TBITMAPINFOHEADER);
  bmi.biWidth = int32_t(w);
  bmi.biPlanes = 1;
  bmi.biBitCount = f->BitCount;
  bmi.biSizeImage = uint32_t(sizeImage);
  if (f->IsFourCC) {
    bmi.biHeight = int32_t(h);
    bmi.biCompression = f->FourCCCode;
    vih.rcSource = {0, 0, int32_t(w), int32_t(h)};
    Out.MediaType.subtype = BaseFormGUID(f->FourCCCode);
  } else {
    // GStreamer stores RGB top-down: a negative height and no source rectangle say so.
    bmi.biHeight = -int32_t(h);
    // The rectangle left at zero makes CheckMediaTypeData read biWidth and biHeight, where the
    // minus sign keeps BottomUpWhenPositive from applying. With a rectangle set, the height read
    // would be positive and the frame would be marked bottom-up.
    bmi.biCompression = 0;
    Out.MediaType.subtype = *f->RGBSubtype;
  }
  vih.rcTarget = vih.rcSource;
  // Caps without a fixed rate carry 0/1 and leave the duration at its default. The unit is 100 ns,
  // rounded down: 25/1 gives 400000, 30000/1001 gives 333666.
  if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0)
    vih.AvgTimePerFrame = int64_t(10'000'000) * GST_VIDEO_INFO_FPS_D(&info) / GST_VIDEO_INFO_FPS_N(&info);
  Out.MediaType.majortype = MediaGUIDs::MEDIATYPE_Video;
  Out.MediaType.formattype = MediaGUIDs::FORMAT_VideoInfo;
  Out.MediaType.bFixedSizeSamples = true;
  Out.MediaType.lSampleSize = uint32_t(sizeImage);
  Out.MediaType.cbFormat = sizeof(TVIDEOINFOHEADER);
  // Points into Out itself, so the media type can be read only while Out's VideoInfo stays alive
  // at this address.
  Out.MediaType.pbFormat = reinterpret_cast<const uint8_t*>(&vih);
  return true;
}

// Widens a row until its bytes are a multiple of 256 and returns the width in texels, not bytes.
// 1920 texels of one byte become 2048; at four bytes the row has 7680 = 30 * 256 bytes and stays
// at 1920.
uint32_t PaddedTextureWidth(uint32_t TextureWidth, D3DFORMAT TextureFormat) {
  const double bpp = D3DFormatBytesPerPixel(TextureFormat);
  if (bpp <= 0) return TextureWidth;
  const uint64_t row = (uint64_t(std::trunc(double(TextureWidth) * bpp)) + 255) / 256 * 256;
  const uint32_t wanted = uint32_t(std::trunc(double(row) / bpp));
  // Rounding down in the division must not make the row narrower than asked for.
  return wanted > TextureWidth ? wanted : TextureWidth;
}

// Data may be nullptr to test a type without taking the result. It is assigned as a whole at the
// end, so a refused type leaves the caller's old data untouched.
HRESULT CheckMediaTypeData(const TAM_MEDIA_TYPE* MediaType, TQMT_VideoRendererInputPinConnectionData* Data,
                           int64_t MaxTextureDimension) {
  if (!MediaType) return VFW_E_INVALIDMEDIATYPE;
  if (MediaType->majortype == MediaGUIDs::GUID_NULL && MediaType->subtype == MediaGUIDs::GUID_NULL)
    return VFW_E_INVALIDMEDIATYPE;
  TQMT_MediaInfoTypePointers p;
  if (!(MediaType->majortype == MediaGUIDs::MEDIATYPE_Video) || !MediaType_GetVideoInfo(MediaType, p) ||
      !p.FbmiHeader || (!p.FVideoInfoHeader && !p.FVideoInfoHeader2))
    return VFW_E_INVALIDMEDIATYPE;

  TQMT_VideoRendererInputPinConnectionData d;
  const TBITMAPINFOHEADER bmi = *p.FbmiHeader;
  // A filled source rectangle gives the picture size, from right and bottom alone. The bitmap
  // header may be larger and still sets the default texture size further down.
  if (p.FVideoInfoHeader && p.FVideoInfoHeader->rcSource.right > 0 &&
      p.FVideoInfoHeader->rcSource.bottom > 0) {
    d.FVideoWidth = p.FVideoInfoHeader->rcSource.right;
    d.FVideoHeight = p.FVideoInfoHeader->rcSource.bottom;
    d.FVideoBottomUp = bmi.biHeight < 0;
  } else if (p.FVideoInfoHeader2 && p.FVideoInfoHeader2->rcSource.right > 0 &&
             p.FVideoInfoHeader2->rcSource.bottom > 0) {
    d.FVideoWidth = p.FVideoInfoHeader2->rcSource.right;
    d.FVideoHeight = p.FVideoInfoHeader2->rcSource.bottom;
    d.FVideoBottomUp = bmi.biHeight < 0;
  } else {
    // The height keeps its sign here because the RGB lookup below needs it to tell the row order.
    d.FVideoWidth = bmi.biWidth;
    d.FVideoHeight = bmi.biHeight;
  }

  const TGUID& sub = MediaType->subtype;
  bool found = false;
  // A subtype of this form carries its FOURCC in D1, as built by BaseFormGUID in
  // VideoMediaTypeFromCaps.
  if (IsBaseFormGUID(sub)) {
    for (const TFourCCTexture& t : kFourCCTextures)
      if (t.Code == sub.D1) {
        d.FVideoFormat = t.Code;
        d.FVideoTextureFormat = t.Texture;
        d.FVideoHasAlphaChannel = t.Texture == D3DFMT_A8R8G8B8 || t.Texture == D3DFMT_A2R10G10B10 ||
                                  t.Texture == D3DFMT_A16B16G16R16;
        d.FVideoSourceFormatDesc = FourCCText(t.Code);
        found = true;
      }
  }
  for (const TRGBTexture& t : kRGBTextures)
    if (!found && *t.Subtype == sub) {
      // For RGB both fields hold the D3DFORMAT, while FOURCC types keep their code in
      // FVideoFormat. The size rules below rely on this to tell them apart.
      d.FVideoFormat = d.FVideoTextureFormat = t.Texture;
      d.FVideoHasAlphaChannel = t.Alpha;
      d.FVideoSourceFormatDesc = QString::fromLatin1(t.Desc);
      if (t.BottomUpWhenPositive && d.FVideoHeight > 0) d.FVideoBottomUp = true;
      found = true;
    }
  if (!found) return VFW_E_INVALIDMEDIATYPE;

  d.FVideoSourcePool = 2;
  d.FVideoResourceType = 3;
  d.FVideoSourceUsage = 0x200;
  // Only after the RGB lookup has used the sign may it be dropped; from here on the height is a
  // row count.
  d.FVideoHeight = std::abs(d.FVideoHeight);
  if (d.FVideoWidth < 1 || d.FVideoHeight < 1) return VFW_E_INVALIDMEDIATYPE;

  // Sizes in 64 bits: a huge header must be refused, not wrapped.
  int64_t widthIn = std::abs(int64_t(bmi.biWidth));
  int64_t heightIn = std::abs(int64_t(bmi.biHeight));  // a top-down bitmap is as high as a bottom-up one
  const float bpp = D3DFormatBytesPerPixel(d.FVideoFormat);
  const D3DFORMAT tex = d.FVideoTextureFormat;
  const uint32_t fmt = d.FVideoFormat;
  // Enlarges the texture so that samples of one or two bytes hold the whole picture. For
  // 1920x1080, 444P stacks three full planes (3240 rows), NV12 at 1.5 bytes a pixel gets 1620
  // rows, and YUY2 and RGB24 get 3840 and 5760 texels a row. The order matters: 444P and P210
  // share their byte counts with the 4:2:0 formats and would get just 1.5 times the rows if the
  // general test came first.
  if (bpp == 1.5f && tex == D3DFMT_L8 && (fmt == FourCC("YV24") || fmt == FourCC("444P")))
    heightIn = d.FVideoHeight * int64_t(3);
  else if (bpp == 6.0f && tex == D3DFMT_L16 && fmt == FourCC("RGB0"))
    widthIn = std::llround(double(d.FVideoWidth) * 3);
  else if (bpp == 1.0f && tex == D3DFMT_L8 && sub == MediaGUIDs::MEDIASUBTYPE_RGB24)
    widthIn = std::llround(double(d.FVideoWidth) * 3);
  else if (bpp == 3.0f && tex == D3DFMT_L16 && (fmt == FourCC("P216") || fmt == FourCC("P210")))
    heightIn = d.FVideoHeight * int64_t(2);
  else if ((tex == D3DFMT_L8 || tex == D3DFMT_L16) && (bpp == 1.5f || bpp == 3.0f))
    heightIn = int64_t(std::trunc(double(d.FVideoHeight) * 1.5));
  else if (tex == D3DFMT_L8 && (fmt == FourCC("YUY2") || fmt == FourCC("UYVY") || fmt == FourCC("YUYV")))
    widthIn = std::llround(double(d.FVideoWidth) * 2);  // YUYV is packed like YUY2
  // Tests the enlarged size, which can fail where the picture passed: with a limit of 16384, a
  // 444P picture of 6000 rows needs 18000.
  if (widthIn < 1 || heightIn < 1 || widthIn > MaxTextureDimension || heightIn > MaxTextureDimension) {
    LogRefused(QStringLiteral("texture %1x%2 for %3 beyond the largest texture (%4)")
                   .arg(widthIn)
                   .arg(heightIn)
                   .arg(d.FVideoSourceFormatDesc)
                   .arg(MaxTextureDimension));
    return VFW_E_INVALIDMEDIATYPE;
  }
  if (!Data) return S_OK;

  d.FLocalBmiHeader = bmi;
  d.FVideoSourceRect = {0, 0, d.FVideoWidth, d.FVideoHeight};
  d.FVideoWidthIn = int32_t(widthIn);
  d.FVideoHeightIn = int32_t(heightIn);
  d.FVideoSourceRectIn = {0, 0, d.FVideoWidthIn, d.FVideoHeightIn};
  d.FVideoTextureMemPool_Default = false;
  // Still without row padding; VideoPlaneLayout takes the padded width as its own argument.
  d.FVideoTextureWidth = uint32_t(d.FVideoWidthIn);
  d.FVideoTextureHeight = uint32_t(d.FVideoHeightIn);
  // Only the second header version has interlace flags, so a type with the plain header keeps the
  // defaults.
  if (p.FVideoInfoHeader2 && (p.FVideoInfoHeader2->dwInterlaceFlags & 1)) {
    d.FVideoIsInterlaced = true;
    if (p.FVideoInfoHeader2->dwInterlaceFlags & 2) d.FVideoDeInterlaceMethod = vdimBlend;
  }
  *Data = d;
  return S_OK;
}

// TextureWidth is in texels, normally the result of PaddedTextureWidth. Out is reset and partly
// filled before the format is checked, so use it only when the result is true.
bool VideoPlaneLayout(GstVideoFormat Format, const TQMT_VideoRendererInputPinConnectionData& Data,
                      uint32_t TextureWidth, TQMT_VideoPlaneLayout& Out) {
  const double bpp = D3DFormatBytesPerPixel(Data.FVideoTextureFormat);
  if (bpp <= 0 || TextureWidth == 0) return false;
  Out = TQMT_VideoPlaneLayout();
  const uint64_t pitch = uint64_t(std::trunc(double(TextureWidth) * bpp));
  // Chroma rows are rounded up, so an odd height keeps its last half row: 1081 luma rows need 541.
  const uint64_t h = uint64_t(Data.FVideoHeight), ch = (h + 1) / 2;
  Out.Pitch = uint32_t(pitch);
  Out.Size = pitch * Data.FVideoTextureHeight;
  uint64_t end = 0;
  switch (Format) {
    case GST_VIDEO_FORMAT_NV12:
    case GST_VIDEO_FORMAT_P010_10LE:
    case GST_VIDEO_FORMAT_P016_LE:
      Out.NPlanes = 2;
      // Plane offsets count picture rows, not texture rows. 1920x1080 NV12 with a pitch of 2048
      // has its chroma at 2048 * 1080 = 2211840 and ends at 3317760, exactly 2048 * 1620.
      Out.Offset[1] = gsize(pitch * h);
      Out.Stride[0] = Out.Stride[1] = gint(pitch);
      end = pitch * h + pitch * ch;
      break;
    case GST_VIDEO_FORMAT_YV12:
    case GST_VIDEO_FORMAT_I420: {
      // YV12 order in memory: Y, then V, then U; I420 names its planes Y, U, V.
      const uint64_t v = pitch * h, u = v + pitch / 2 * ch;
      Out.NPlanes = 3;
      // With the same numbers V starts at 2211840 and U at 2764800. Swapping the offsets, not the
      // data, gives both formats one memory order, so a single texture format serves them.
      Out.Offset[1] = gsize(Format == GST_VIDEO_FORMAT_YV12 ? v : u);
      Out.Offset[2] = gsize(Format == GST_VIDEO_FORMAT_YV12 ? u : v);
      Out.Stride[0] = gint(pitch);
      Out.Stride[1] = Out.Stride[2] = gint(pitch / 2);
      end = u + pitch / 2 * ch;
      break;
    }
    case GST_VIDEO_FORMAT_Y444:
      Out.NPlanes = 3;
      Out.Offset[1] = gsize(pitch * h);
      Out.Offset[2] = gsize(2 * pitch * h);
      Out.Stride[0] = Out.Stride[1] = Out.Stride[2] = gint(pitch);
      end = 3 * pitch * h;
      break;
    case GST_VIDEO_FORMAT_YUY2:
    case GST_VIDEO_FORMAT_UYVY:
    case GST_VIDEO_FORMAT_VUYA:
    case GST_VIDEO_FORMAT_Y410:
    case GST_VIDEO_FORMAT_BGRx:
    case GST_VIDEO_FORMAT_BGRA:
    case GST_VIDEO_FORMAT_BGR:
    case GST_VIDEO_FORMAT_RGB16:
    case GST_VIDEO_FORMAT_RGB15:
      Out.NPlanes = 1;
      Out.Stride[0] = gint(pitch);
      end = pitch * h;
      break;
    default:
      return false;
  }
  // The planes must fit the texture CheckMediaTypeData sized. The upper limit also ensures that
  // the pitch of an accepted layout fits the gint strides.
  return end <= Out.Size && Out.Size <= uint64_t(INT32_MAX);
}

// Dst must hold Layout.Size bytes, and Layout must come from the same format and picture size as
// Info, since the row count is taken from the frame. View selects the picture in a buffer that
// holds several. When mapping fails, nothing is written.
bool CopyVideoPlanes(const GstVideoInfo& Info, GstBuffer* Buffer, const TQMT_VideoPlaneLayout& Layout, uint8_t* Dst,
                     int View) {
  GstVideoFrame frame;
  if (!gst_video_frame_map_id(&frame, const_cast<GstVideoInfo*>(&Info), Buffer, View, GST_MAP_READ)) return false;
  const GstVideoFormatInfo* fi = frame.info.finfo;
  for (int p = 0; p < Layout.NPlanes && p < int(GST_VIDEO_FRAME_N_PLANES(&frame)); ++p) {
    int comp = 0;
    // Sizes are kept by component, not by plane, and the numbers can differ: plane 1 of YV12 holds
    // component 2. Any component of the plane will do, so the first is taken.
    for (int c = 0; c < int(GST_VIDEO_FORMAT_INFO_N_COMPONENTS(fi)); ++c)
      if (int(GST_VIDEO_FORMAT_INFO_PLANE(fi, c)) == p) {
        comp = c;
        break;
      }
    const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, comp);
    // Taken from the mapped frame because a buffer's own video meta may give strides other than
    // those in Info.
    const int srcStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
    // Component width times the step between its samples gives the used bytes: NV12 chroma of a
    // 1920 wide picture has 960 * 2 = 1920. The limit keeps a row from running into the next one;
    // padding at the row's end is not written.
    const size_t bytes = std::min<size_t>(
        size_t(GST_VIDEO_FRAME_COMP_WIDTH(&frame, comp)) * size_t(GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, comp)),
        size_t(Layout.Stride[p]));
    const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
    uint8_t* dst = Dst + Layout.Offset[p];
    for (int r = 0; r < rows; ++r)
      std::memcpy(dst + size_t(r) * size_t(Layout.Stride[p]), src + size_t(r) * size_t(srcStride), bytes);
  }
  gst_video_frame_unmap(&frame);
  return true;
}
