// Reads arbitrary bytes as a caps string and, when it parses, takes it through the video sink's
// media type, its check and the texture layout: odd sizes, formats and rates must give a
// refusal or a layout that lies inside the texture, never a crash or a wrapped size. The first
// byte, when the rest does not parse, builds a header of raw fields instead.

#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "video/QMT_DSVideoRenderer_MediaTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

void CheckLayout(GstCaps* Caps, const TAM_MEDIA_TYPE& MediaType) {
  TQMT_VideoRendererInputPinConnectionData d;
  if (FAILED(CheckMediaTypeData(&MediaType, &d))) return;
  GstVideoInfo info;
  if (!Caps || !gst_video_info_from_caps(&info, Caps)) return;
  const uint32_t w = PaddedTextureWidth(d.FVideoTextureWidth, d.FVideoTextureFormat);
  TQMT_VideoPlaneLayout l;
  if (!VideoPlaneLayout(GST_VIDEO_INFO_FORMAT(&info), d, w, l)) return;
  for (int p = 0; p < l.NPlanes; ++p)
    if (l.Offset[p] > l.Size || l.Stride[p] <= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = [] {
    gst_init(nullptr, nullptr);
    SetLogCallback(&Quiet);
    return true;
  }();
  (void)init;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  if (const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(text.c_str())); caps) {
    TQMT_OwnedVideoMediaType mt;
    if (!gst_caps_is_any(caps.get()) && gst_caps_is_fixed(caps.get()) &&
        VideoMediaTypeFromCaps(caps.get(), mt))
      CheckLayout(caps.get(), mt.MediaType);
    return 0;
  }
  // A hand-made header: subtype FOURCC, width and height straight from the bytes.
  if (Size < 12) return 0;
  TQMT_OwnedVideoMediaType mt;
  uint32_t fourcc;
  int32_t w, h;
  std::memcpy(&fourcc, Data, 4);
  std::memcpy(&w, Data + 4, 4);
  std::memcpy(&h, Data + 8, 4);
  mt.MediaType.majortype = MediaGUIDs::MEDIATYPE_Video;
  mt.MediaType.subtype = BaseFormGUID(fourcc);
  mt.MediaType.formattype = MediaGUIDs::FORMAT_VideoInfo;
  mt.MediaType.cbFormat = sizeof(TVIDEOINFOHEADER);
  mt.MediaType.pbFormat = reinterpret_cast<const uint8_t*>(&mt.VideoInfo);
  mt.VideoInfo.bmiHeader.biWidth = w;
  mt.VideoInfo.bmiHeader.biHeight = h;
  TQMT_VideoRendererInputPinConnectionData d;
  if (SUCCEEDED(CheckMediaTypeData(&mt.MediaType, &d)) &&
      (d.FVideoTextureWidth > uint32_t(QMT_MaxVideoTextureDimension) ||
       d.FVideoTextureHeight > uint32_t(QMT_MaxVideoTextureDimension)))
    std::abort();
  return 0;
}
