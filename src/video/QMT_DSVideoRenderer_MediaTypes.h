#pragma once
// The raw video formats the own video sink takes, the media type made of their caps, and the
// layout of a frame in its upload texture (the connection data).

#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>

constexpr HRESULT VFW_E_INVALIDMEDIATYPE = int32_t(0x80040200);

constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
constexpr D3DFORMAT D3DFMT_X4R4G4B4 = 30;
constexpr D3DFORMAT D3DFMT_A2R10G10B10 = 35;
constexpr D3DFORMAT D3DFMT_A16B16G16R16 = 36;
constexpr D3DFORMAT D3DFMT_L8 = 50;
constexpr D3DFORMAT D3DFMT_L16 = 81;

// The largest texture side the renderer creates (Direct3D 12's 2D limit).
constexpr int64_t QMT_MaxVideoTextureDimension = 16384;

enum TQMT_VideoDeInterlaceMethod { vdimNone, vdimBlend, vdimAdaptive };

struct TQMT_VideoRendererInputPinConnectionData {
  TBITMAPINFOHEADER FLocalBmiHeader{};
  TRECT32 FVideoSourceRect{};
  TRECT32 FVideoSourceRectIn{};
  bool FVideoBottomUp = false;
  int32_t FVideoWidth = 0, FVideoHeight = 0;
  int32_t FVideoWidthIn = 0, FVideoHeightIn = 0;
  D3DFORMAT FVideoFormat = 0;
  bool FVideoTextureMemPool_Default = false;
  uint32_t FVideoTextureWidth = 0, FVideoTextureHeight = 0;
  D3DFORMAT FVideoTextureFormat = 0;
  bool FVideoHasAlphaChannel = false;
  uint32_t FVideoSourcePool = 0;
  uint32_t FVideoResourceType = 0;
  uint32_t FVideoSourceUsage = 0;
  bool FVideoIsInterlaced = false;
  TQMT_VideoDeInterlaceMethod FVideoDeInterlaceMethod = vdimNone;
  QString FVideoSourceFormatDesc;
};

// A media type that owns its VIDEOINFOHEADER format block.
struct TQMT_OwnedVideoMediaType {
  TQMT_OwnedVideoMediaType() = default;
  TQMT_OwnedVideoMediaType(const TQMT_OwnedVideoMediaType& Src)
      : MediaType(Src.MediaType), VideoInfo(Src.VideoInfo) {
    MediaType.pbFormat = reinterpret_cast<const uint8_t*>(&VideoInfo);
  }
  TQMT_OwnedVideoMediaType& operator=(const TQMT_OwnedVideoMediaType& Src) {
    MediaType = Src.MediaType;
    VideoInfo = Src.VideoInfo;
    MediaType.pbFormat = reinterpret_cast<const uint8_t*>(&VideoInfo);
    return *this;
  }
  TAM_MEDIA_TYPE MediaType{};
  TVIDEOINFOHEADER VideoInfo{};
};

// Raw video caps as the media type a DirectShow decoder would offer. False (logged) for a format
// outside the sink's map or a size beyond MaxTextureDimension; sizes are computed in 64 bits.
bool VideoMediaTypeFromCaps(const GstCaps* Caps, TQMT_OwnedVideoMediaType& Out,
                            int64_t MaxTextureDimension = QMT_MaxVideoTextureDimension);

// Validates a media type; with Data it also computes the connection data (the texture layout).
// VFW_E_INVALIDMEDIATYPE for anything the sink does not take, or a texture beyond
// MaxTextureDimension on either side.
HRESULT CheckMediaTypeData(const TAM_MEDIA_TYPE* MediaType, TQMT_VideoRendererInputPinConnectionData* Data,
                           int64_t MaxTextureDimension = QMT_MaxVideoTextureDimension);

// The texture width in texels whose rows are a multiple of 256 bytes (the upload pitch).
uint32_t PaddedTextureWidth(uint32_t TextureWidth, D3DFORMAT TextureFormat);

// Where GStreamer's planes lie in the padded upload texture of Data (TextureWidth texels per
// row). False for a format without a plane map; Size is the whole texture's bytes.
struct TQMT_VideoPlaneLayout {
  int NPlanes = 0;
  gsize Offset[GST_VIDEO_MAX_PLANES]{};
  gint Stride[GST_VIDEO_MAX_PLANES]{};
  uint64_t Size = 0;
  uint32_t Pitch = 0;
};
bool VideoPlaneLayout(GstVideoFormat Format, const TQMT_VideoRendererInputPinConnectionData& Data,
                      uint32_t TextureWidth, TQMT_VideoPlaneLayout& Out);
// A frame of Info from Buffer's own planes into Dst laid out as Layout. False: not mappable.
// View: the view of a buffer holding several (a stereo pair), -1: the first.
bool CopyVideoPlanes(const GstVideoInfo& Info, GstBuffer* Buffer, const TQMT_VideoPlaneLayout& Layout, uint8_t* Dst,
                     int View = -1);

// The caps string the sink's pad offers (every mapped raw format).
const char* QMT_VideoRendererCapsString();
