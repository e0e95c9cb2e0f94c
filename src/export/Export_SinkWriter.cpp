/*
 * Writes rendered video frames and mixed audio blocks into one media file through a GStreamer
 * pipeline. Lookup tables turn a file ending and a stream subtype into a muxer and an encoder, and
 * the free functions answer from the same tables what can be offered or refused. The writer must
 * be driven in order: constructor, AddStream calls, BeginWriting, Deliver calls, then Finalize, or
 * SendEndOfStream followed by PollEnd. Samples pass from an appsrc through converter, encoder and
 * muxer to the filesink on GStreamer's threads, so many errors surface later, on the pipeline's
 * bus. Failures leave their step and reason in FLastStep and FLastError.
 */
#include "export/Export_SinkWriter.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/Export_EncoderRebase.h"

using gstown::TElement;
using gstown::MakeElement;
using lvexport::AddEncoderRebaseProbe;

namespace {

// Maps a file ending to its muxer. The muxer "-" means there is none: the encoder's own bytes are
// the file, so such a file holds a single stream.
struct TMuxerRow {
  const char* Ending;
  const char* Muxer;
};
// qtmux rather than mp4mux: mp4mux refuses raw PCM, the first-use choice.
constexpr TMuxerRow kMuxers[] = {
    {"mp4", "qtmux"},       {"mov", "qtmux"},   {"avi", "avimux"},     {"mkv", "matroskamux"},
    {"webm", "webmmux"},    {"wmv", "avmux_asf"}, {"wma", "avmux_asf"}, {"wav", "wavenc"},
    {"mp3", "-"},           {"flac", "-"},      {"ogg", "oggmux"},
    {"264", "-"},           {"h264", "-"},      {"265", "-"},          {"hevc", "-"},
};

// One codec choice. An empty Encoder marks a raw kind, which needs no encoder factory and is
// shaped by a caps filter instead.
struct TEncoderRow {
  const char* Subtype;
  const char* Encoder;  // "" for raw
  const char* RawFormat;  // raw kinds: the GStreamer format asked of the converter
};
constexpr TEncoderRow kVideoEncoders[] = {
    {"H264", "x264enc", nullptr},    {"H265", "x265enc", nullptr},    {"HEVC", "x265enc", nullptr},
    {"H264_ES", "x264enc", nullptr}, {"HEVC_ES", "x265enc", nullptr},
    {"WMV1", "avenc_wmv1", nullptr}, {"WMV2", "avenc_wmv2", nullptr},
    {"NV12", "", "NV12"},            {"YUY2", "", "YUY2"},            {"P016", "", "P016_LE"},
    {"RGB24", "", "RGB"},            {"RGB32", "", "BGRx"},           {"ARGB32", "", "BGRA"},
};
constexpr TEncoderRow kAudioEncoders[] = {
    {"PCM", "", nullptr},           {"LPCM", "", nullptr},           {"Float", "", nullptr},
    {"Float_SpatialObjects", "", nullptr},
    {"MP3", "lamemp3enc", nullptr}, {"MPEG", "twolamemp2enc", nullptr}, {"AAC", "avenc_aac", nullptr},
    {"FLAC", "flacenc", nullptr},   {"Opus", "opusenc", nullptr},    {"Dolby_AC3", "avenc_ac3", nullptr},
    {"Dolby_AC3_SPDIF", "avenc_ac3", nullptr},
    {"WMAudioV8", "avenc_wmav2", nullptr},
};
// Why a file the encoder writes itself takes no second stream.
constexpr const char* kOneStream = "this file type holds one stream";

// IEC 61937 frames of AC3 are written as 16-bit stereo PCM at the AC3's rate.
constexpr const char* kSpdifMuxer = "avmux_spdif";

// Formats of the lists nothing here writes, with why.
struct TRefusalRow {
  const char* Subtype;
  const char* Why;
};
// A subtype listed here gets its own reason; Refusal gives the others the general "no encoder"
// text.
constexpr TRefusalRow kRefusals[] = {
    {"RGB8", "no muxer here takes palettised frames"},
};

// The bit rate an entry is coded at, per channel (bits per second); AC3 by its channel count.
struct TCodedRateRow {
  const char* Encoder;
  int32_t BitsPerChannel;
};
// Feeds the byte rate shown for an entry: stereo avenc_aac gives 64000 * 2 / 8 = 16000 bytes per
// second.
constexpr TCodedRateRow kCodedRates[] = {
    {"lamemp3enc", 64000}, {"twolamemp2enc", 64000}, {"avenc_aac", 64000},
    {"opusenc", 32000},    {"avenc_wmav2", 64000},
};
// Six channels give 448000 bits per second, which ByteRate turns into 56000 bytes.
int32_t Ac3BitsPerSecond(int32_t Channels) { return Channels <= 1 ? 96000 : Channels == 2 ? 192000 : 448000; }

bool IsSubtype(const QString& Subtype, const char* Name) { return Subtype.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; }
bool IsFloatKind(const QString& Subtype) { return IsSubtype(Subtype, "Float") || IsSubtype(Subtype, "Float_SpatialObjects"); }
bool IsSpdif(const QString& Subtype) { return IsSubtype(Subtype, "Dolby_AC3_SPDIF"); }

// Raw video the muxers take, nearest first for each choice.
struct TRawRow {
  const char* Muxer;
  const char* Subtype;
  const char* Format;
};
// A muxer without rows here, such as webmmux or wavenc, takes no raw video: the lookup comes back
// empty and AddStream_Video refuses the stream.
constexpr TRawRow kRawForMuxer[] = {
    {"qtmux", "NV12", "UYVY"},          {"qtmux", "YUY2", "UYVY"},      {"qtmux", "P016", "v210"},
    {"qtmux", "RGB24", "RGB"},          {"qtmux", "RGB32", "RGB"},      {"qtmux", "ARGB32", "RGB"},
    {"avimux", "NV12", "I420"},         {"avimux", "YUY2", "YUY2"},     {"avimux", "P016", "v210"},
    {"avimux", "RGB24", "BGR"},         {"avimux", "RGB32", "BGRx"},    {"avimux", "ARGB32", "BGRA"},
    {"matroskamux", "NV12", "I420"},    {"matroskamux", "YUY2", "YUY2"}, {"matroskamux", "P016", "I420"},
    {"matroskamux", "RGB24", "RGB"},    {"matroskamux", "RGB32", "BGR"}, {"matroskamux", "ARGB32", "RGBA64_LE"},
};

// The S/PDIF muxer writes bytes without a media type or a segment; the caps setter after it
// names them only when it sees a media type, and the WAV writer takes nothing before one.
void AddSpdifStreamEventsProbe(GstElement* Spdif) {
  const gstown::TPad src(gstown::Adopt, gst_element_get_static_pad(Spdif, "src"));
  if (!src) return;
  gst_pad_add_probe(
      src.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      [](GstPad* Pad, GstPadProbeInfo* Info, gpointer) -> GstPadProbeReturn {
        // The probe sees both buffers and events; a null event below therefore means that the
        // first buffer has arrived.
        GstEvent* event = GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM ? GST_PAD_PROBE_INFO_EVENT(Info) : nullptr;
        // Earlier events such as stream-start pass and leave the probe in place, so the caps
        // pushed below still follow them in GStreamer's required order.
        if (event && GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) return GST_PAD_PROBE_OK;
        // The media type goes before the segment or the first bytes.
        if (!gst_pad_has_current_caps(Pad)) {
          // The caps event pushed here runs through this probe as well and leaves by the early
          // return above, so there is no endless recursion.
          const gstown::TCaps caps(gstown::Adopt, gst_caps_new_empty_simple("application/x-gst-av-spdif"));
          gst_pad_push_event(Pad, gst_event_new_caps(caps.get()));
        }
        if (!event) {
          // Only the existence of a segment matters, so the reference that the call returns is
          // dropped at once.
          if (GstEvent* e = gst_pad_get_sticky_event(Pad, GST_EVENT_SEGMENT, 0)) {
            gst_event_unref(e);
          } else {
            // Bytes came without a segment: an open one in byte format goes ahead of them, since
            // downstream elements expect a segment before data.
            GstSegment seg;
            gst_segment_init(&seg, GST_FORMAT_BYTES);
            gst_pad_push_event(Pad, gst_event_new_segment(&seg));
          }
        }
        // Removing the probe still lets the current buffer or event through; caps and segment need
        // announcing once per stream.
        return GST_PAD_PROBE_REMOVE;
      },
      nullptr, nullptr);
}

// Searches the half-open range without regard to case and returns a pointer into the static table,
// or null for an unknown subtype.
const TEncoderRow* FindRow(const TEncoderRow* Begin, const TEncoderRow* End, const QString& Subtype) {
  for (const TEncoderRow* r = Begin; r != End; ++r)
    if (Subtype.compare(QLatin1String(r->Subtype), Qt::CaseInsensitive) == 0) return r;
  return nullptr;
}

bool FactoryExists(const char* Name) { return gstown::HasFactory(Name); }

// Names the DXGI source format as GStreamer spells it. Null means the frames cannot be fed in, and
// AddStream_Video refuses them.
const char* SourceFormatName(int32_t Dxgi) {
  switch (Dxgi) {
    case kExportSource_BGRA: return "BGRA";
    case kExportSource_BGRX: return "BGRx";
    case kExportSource_RGB10A2: return "RGB10A2_LE";
    case kExportSource_NV12: return "NV12";
    case kExportSource_P016: return "P016_LE";
    case kExportSource_YUY2: return "YUY2";
    default: return nullptr;
  }
}

// Names the sample format from kind and depth; null marks a combination without a format, such as
// 16-bit floats. AddStream_Audio sets the subtype to PCM first, so there FloatSamples alone
// decides between float and integer.
const char* PcmFormatName(const TExportAudioStream& s) {
  const bool isFloat = s.FloatSamples || IsFloatKind(s.Subtype);
  if (isFloat) return s.BitsPerSample == 64 ? "F64LE" : s.BitsPerSample == 32 ? "F32LE" : nullptr;
  switch (s.BitsPerSample) {
    case 8: return "U8";
    case 16: return "S16LE";
    case 24: return "S24LE";
    case 32: return "S32LE";
    default: return nullptr;
  }
}

// Sets a numeric property whatever its declared type (the libav encoders declare int64).
void SetNumberProperty(GstElement* e, const char* Name, int64_t Value) {
  // An element without the property is left as it is. Otherwise the value is converted to the
  // declared type, because g_object_set with a wrongly sized argument would misread its variable
  // arguments.
  GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(e), Name);
  if (!spec) return;
  GValue from = G_VALUE_INIT, to = G_VALUE_INIT;
  g_value_init(&from, G_TYPE_INT64);
  g_value_set_int64(&from, Value);
  g_value_init(&to, G_PARAM_SPEC_VALUE_TYPE(spec));
  if (g_value_transform(&from, &to)) g_object_set_property(G_OBJECT(e), Name, &to);
  g_value_unset(&from);
  g_value_unset(&to);
}

TElement MakeCapsFilter(const QString& Caps) {
  TElement f = MakeElement("capsfilter");
  if (!f) return f;
  // The filter takes its own reference to the caps when the property is set, so this one may go at
  // the end of the function.
  const gstown::TCaps c(gstown::Adopt, gst_caps_from_string(Caps.toUtf8().constData()));
  g_object_set(f.get(), "caps", c.get(), nullptr);
  return f;
}

// Time format makes the source read the buffers' timestamps as nanoseconds, which is how the
// Deliver methods stamp them.
void ConfigureAppSrc(GstElement* Src, const QString& Caps) {
  const gstown::TCaps c(gstown::Adopt, gst_caps_from_string(Caps.toUtf8().constData()));
  // Never block: the one run thread pushes both sources, and a blocking push deadlocks the
  // muxer waiting for the other stream. The run bounds the video queue itself.
  g_object_set(Src, "caps", c.get(), "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "max-bytes",
               guint64(0), nullptr);
}

}  // namespace

// Only the last suffix counts: "take.1.mp4" gives qtmux. An unknown ending gives an empty string,
// which differs from "-" and makes both AddStream methods fail.
QString ExportMuxerForFileName(const QString& FileName) {
  const QString ending = QFileInfo(FileName).suffix();
  for (const TMuxerRow& r : kMuxers)
    if (ending.compare(QLatin1String(r.Ending), Qt::CaseInsensitive) == 0) return QString::fromLatin1(r.Muxer);
  return {};
}

bool ExportHasVideoEncoder(const QString& Subtype) {
  const TEncoderRow* r = FindRow(std::begin(kVideoEncoders), std::end(kVideoEncoders), Subtype);
  // The order of the tests matters: an unknown subtype stops at the null row, a raw kind passes
  // without a factory, and the rest depend on the installed plugins.
  return r && (!*r->Encoder || FactoryExists(r->Encoder));
}

bool ExportHasAudioEncoder(const QString& Subtype) {
  const TEncoderRow* r = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), Subtype);
  // S/PDIF needs two more elements behind the AC3 encoder: one packs the frames, the other names
  // them as PCM. Without either of them the kind is not offered.
  if (IsSpdif(Subtype) && !(FactoryExists(kSpdifMuxer) && FactoryExists("capssetter"))) return false;
  return r && (!*r->Encoder || FactoryExists(r->Encoder));
}

namespace {
// An empty string means no refusal; callers can show the result as it is.
QString Refusal(bool Has, const QString& Subtype) {
  if (Has) return {};
  for (const TRefusalRow& r : kRefusals)
    if (IsSubtype(Subtype, r.Subtype)) return QString::fromLatin1(r.Why);
  return QStringLiteral("no encoder on this computer");
}
}  // namespace

QString ExportVideoRefusal(const QString& Subtype) { return Refusal(ExportHasVideoEncoder(Subtype), Subtype); }
QString ExportAudioRefusal(const QString& Subtype) { return Refusal(ExportHasAudioEncoder(Subtype), Subtype); }

// Refuses just the combination of both streams with a muxerless ending: "take.mp3" with audio
// alone passes, with video added it does not. LinkToSink enforces the same rule when the stream is
// added.
QString ExportFileRefusal(const QString& FileName, bool Video, bool Audio) {
  return Video && Audio && ExportMuxerForFileName(FileName) == QLatin1String("-") ? QLatin1String(kOneStream) : QString();
}

// True for the encoders that work to a bit rate. Raw kinds and FLAC are left out because their
// size follows from the samples.
bool ExportAudioCodedAtEntryRate(const QString& Subtype) {
  const TEncoderRow* r = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), Subtype);
  return r && *r->Encoder && !IsSubtype(Subtype, "FLAC");
}

// YUY2 stores pixels in pairs of four bytes, so an odd width is rounded up: 5 x 3 takes 6 * 2 * 3
// = 36 bytes. The size is computed the same way in AddStream_Video; the two must agree or frames
// are rejected as short.
size_t ExportYUY2FrameBytes(int32_t Width, int32_t Height) {
  return Width > 0 && Height > 0 ? size_t((Width + 1) & ~1) * 2 * size_t(Height) : 0;
}

// BT.601, studio range: what the writer's pipeline assumes at these sizes; each pair of pixels
// shares its chroma.
void ExportBGRAToYUY2(const uint8_t* In, int32_t Width, int32_t Height, uint8_t* Out) {
  // Input bytes run B, G, R, A. White gives 16 + ((220 * 255 + 128) >> 8) = 16 + 219 = 235 and
  // black gives 16; the 128 rounds before the shift.
  auto y = [](const uint8_t* P) { return uint8_t(16 + ((66 * P[2] + 129 * P[1] + 25 * P[0] + 128) >> 8)); };
  const size_t outRow = size_t((Width + 1) & ~1) * 2;
  for (int32_t r = 0; r < Height; ++r) {
    const uint8_t* in = In + size_t(r) * size_t(Width) * 4;
    uint8_t* out = Out + size_t(r) * outRow;
    // One turn turns two pixels, eight bytes, into the four bytes Y, U, Y, V, hence the output
    // offset of x * 2.
    for (int32_t x = 0; x < Width; x += 2) {
      const uint8_t* a = in + size_t(x) * 4;
      // At an odd width the last pixel is paired with itself, so nothing past the row is read; the
      // rounded output row has room for the second Y.
      const uint8_t* b = x + 1 < Width ? a + 4 : a;
      const int R = (a[2] + b[2]) / 2, G = (a[1] + b[1]) / 2, B = (a[0] + b[0]) / 2;
      uint8_t* o = out + size_t(x) * 2;
      o[0] = y(a);
      // The weights add up to zero, so any grey gives exactly 128. Pure blue gives 128 + ((112 *
      // 255 + 128) >> 8) = 240, the top of the studio range.
      o[1] = uint8_t(128 + ((-38 * R - 74 * G + 112 * B + 128) >> 8));
      o[2] = y(b);
      o[3] = uint8_t(128 + ((112 * R - 94 * G - 18 * B + 128) >> 8));
    }
  }
}

namespace {

// Whether the caps field (absent, a number, a range or a list) allows Value.
bool FieldAllows(const GstStructure* S, const char* Field, int Value) {
  const GValue* v = gst_structure_get_value(S, Field);
  // A field that the caps leave out is not restricted, so every value passes.
  if (!v) return true;
  if (G_VALUE_HOLDS_INT(v)) return g_value_get_int(v) == Value;
  // Both ends of the range are allowed values.
  if (GST_VALUE_HOLDS_INT_RANGE(v)) return Value >= gst_value_get_int_range_min(v) && Value <= gst_value_get_int_range_max(v);
  if (GST_VALUE_HOLDS_LIST(v)) {
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* e = gst_value_list_get_value(v, i);
      if (G_VALUE_HOLDS_INT(e) && g_value_get_int(e) == Value) return true;
    }
  }
  // A value type not handled above counts as not allowed.
  return false;
}

// Both lists must stay ascending: the nearest-value searches in ExportAudioConfigurations settle
// ties by this order.
constexpr int32_t kConfigChannels[] = {1, 2, 6, 8};
constexpr int32_t kConfigRates[] = {22050, 32000, 44100, 48000, 88200, 96000};

// What an encoder's pad caps take: the sink caps bound what it takes (Opus: 48 kHz and its
// fractions), the src caps what it makes.
class TEncoderCaps {
 public:
  explicit TEncoderCaps(const char* Encoder) {
    // A raw kind leaves the list empty with FNone still false, so Takes accepts everything.
    if (!*Encoder) return;
    const gstown::TElementFactory f(gstown::Adopt, gst_element_factory_find(Encoder));
    for (const GList* t = f ? gst_element_factory_get_static_pad_templates(f.get()) : nullptr; t; t = t->next) {
      auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
      // Getting static caps hands over a reference, which the vector adopts and drops together
      // with this object.
      FCaps.emplace_back(gstown::Adopt, gst_static_caps_get(&tmpl->static_caps));
    }
    // A named encoder that yields no templates, for instance because its plugin is not installed,
    // must not look like a raw kind; the flag makes Takes refuse everything.
    FNone = FCaps.empty();
  }
  // Each pad template must have one structure that allows both the channel count and the rate. A
  // sink template fixed to 48000 thus rules out 44100 even when the source template names no rate.
  bool Takes(int32_t Channels, int32_t Rate) const {
    if (FNone) return false;
    for (const gstown::TCaps& c : FCaps) {
      bool any = false;
      // Channels and rate are tested within the same structure, because separate structures are
      // alternatives and may not be mixed.
      for (guint i = 0; c && i < gst_caps_get_size(c.get()) && !any; ++i) {
        const GstStructure* st = gst_caps_get_structure(c.get(), i);
        any = FieldAllows(st, "channels", Channels) && FieldAllows(st, "rate", Rate);
      }
      if (!any) return false;
    }
    return true;
  }

 private:
  std::vector<gstown::TCaps> FCaps;  // none: a raw kind, which takes everything
  bool FNone = false;
};

struct TDepth {
  int32_t Bits;
  bool Float;
};
// The sample depths an entry of the kind is written at.
std::vector<TDepth> DepthsOf(const QString& Subtype) {
  // Depths are listed from lowest to highest; NearestDepth relies on that order when it takes the
  // first or the last.
  if (IsFloatKind(Subtype)) return {{32, true}};
  if (IsSubtype(Subtype, "PCM") || IsSubtype(Subtype, "LPCM") || IsSubtype(Subtype, "FLAC")) return {{16, false}, {24, false}};
  return {{16, false}};
}

// An exact match wins. Otherwise a 32-bit float mix written as FLAC becomes 24-bit integer, and an
// 8-bit mix becomes 16-bit.
TDepth NearestDepth(const QString& Subtype, const TExportAudioConfiguration& Mix) {
  const std::vector<TDepth> depths = DepthsOf(Subtype);
  for (const TDepth& d : depths)
    if (d.Bits == Mix.BitsPerSample && d.Float == Mix.FloatSamples) return d;
  // A float or 32-bit mix keeps the most resolution the kind has.
  return Mix.FloatSamples || Mix.BitsPerSample > 16 ? depths.back() : depths.front();
}

// Bytes per second for one configuration. Uncompressed 48000 Hz stereo at 24 bits gives 48000 * 2
// * 3 = 288000.
int32_t ByteRate(const TEncoderRow& Row, const QString& Subtype, int32_t Channels, int32_t Rate, const TDepth& D) {
  if (!*Row.Encoder || IsSubtype(Subtype, "FLAC")) return Rate * Channels * (D.Bits / 8);  // FLAC: at most its samples
  // This must come before the AC3 test, as both kinds use the same encoder. At 48000 Hz the
  // carrier takes 192000 bytes per second, whatever the AC3 channel count.
  if (IsSpdif(Subtype)) return Rate * 2 * 2;  // the frames fill a 16-bit stereo stream
  if (QLatin1String(Row.Encoder) == QLatin1String("avenc_ac3")) return Ac3BitsPerSecond(Channels) / 8;
  for (const TCodedRateRow& c : kCodedRates)
    if (QLatin1String(Row.Encoder) == QLatin1String(c.Encoder)) return c.BitsPerChannel * Channels / 8;
  return 0;
}

}  // namespace

// Entry 0 follows the mix as closely as the encoder permits; after it comes the fixed grid of
// channels, rates and depths, filtered by the encoder's caps. Entry 0 can appear again in the
// grid: PCM with a 44100 Hz stereo 16-bit mix gives 1 + 4 * 6 * 2 = 49 entries.
std::vector<TExportAudioConfiguration> ExportAudioConfigurations(const QString& Subtype,
                                                                 const TExportAudioConfiguration& Mix) {
  const TEncoderRow* row = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), Subtype);
  std::vector<TExportAudioConfiguration> out;
  // An empty list means that the kind cannot be written on this computer.
  if (!row || !ExportHasAudioEncoder(Subtype)) return out;
  const TEncoderCaps caps(row->Encoder);
  auto entry = [&](int32_t Channels, int32_t Rate, const TDepth& D) {
    return TExportAudioConfiguration{Channels, Rate, D.Bits, D.Float, ByteRate(*row, Subtype, Channels, Rate, D)};
  };
  // Entry 0: the mix, else the nearest the encoder takes (stereo for a surround mix it cannot hold).
  int32_t channels = 0;
  // A channel count qualifies if the encoder takes it at the mix's rate or at any listed rate; the
  // rate itself is settled afterwards for the chosen count.
  auto takesChannels = [&](int32_t c) {
    return caps.Takes(c, Mix.SamplesPerSec) ||
           std::any_of(std::begin(kConfigRates), std::end(kConfigRates), [&](int32_t r) { return caps.Takes(c, r); });
  };
  // The mix's own count comes first, then stereo for more than two channels, then the nearest
  // listed count. With a mono mix and an encoder that holds only stereo, the last step gives 2.
  if (Mix.Channels > 0 && takesChannels(Mix.Channels)) channels = Mix.Channels;
  else if (Mix.Channels > 2 && takesChannels(2)) channels = 2;
  else
    for (int32_t c : kConfigChannels)
      if (takesChannels(c) && (channels == 0 || std::abs(c - Mix.Channels) < std::abs(channels - Mix.Channels))) channels = c;
  if (channels == 0) return out;
  int32_t rate = 0;
  // The ascending list and the <= let the higher rate win a tie: 38050 lies 6050 from both 32000
  // and 44100 and becomes 44100 if the encoder takes both.
  if (Mix.SamplesPerSec > 0 && caps.Takes(channels, Mix.SamplesPerSec)) rate = Mix.SamplesPerSec;
  else
    for (int32_t r : kConfigRates)  // the nearest; of two as near, the higher
      if (caps.Takes(channels, r) && (rate == 0 || std::abs(r - Mix.SamplesPerSec) <= std::abs(rate - Mix.SamplesPerSec))) rate = r;
  if (rate == 0) return out;
  // Callers can rely on the first entry being the one nearest to the mix, so it has to be added
  // before the grid.
  out.push_back(entry(channels, rate, NearestDepth(Subtype, Mix)));
  for (int32_t c : kConfigChannels)
    for (int32_t r : kConfigRates)
      if (caps.Takes(c, r))
        for (const TDepth& d : DepthsOf(Subtype)) out.push_back(entry(c, r, d));
  return out;
}

// Muxer names are compared exactly, subtypes without regard to case. An empty result means that
// this muxer has no raw format for the kind.
QString ExportRawVideoFormatForMuxer(const QString& Subtype, const QString& Muxer) {
  for (const TRawRow& r : kRawForMuxer)
    if (Muxer == QLatin1String(r.Muxer) && Subtype.compare(QLatin1String(r.Subtype), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(r.Format);
  return {};
}

TExport_SinkWriter::TExport_SinkWriter(const QString& FileName) : FFileName(FileName) {
  // GStreamer has to be initialised before the first element or pipeline is made.
  EnsureGStreamer();
  FMuxerName = ExportMuxerForFileName(FileName);
  FPipeline = TElement(gstown::Sink, gst_pipeline_new("export"));
  FSink = MakeElement("filesink");
  if (FSink) {
    g_object_set(FSink.get(), "location", FileName.toLocal8Bit().constData(), nullptr);
    gst_bin_add(GST_BIN(FPipeline.get()), GST_ELEMENT(gst_object_ref(FSink.get())));
  }
  // A constructor cannot return an error, so a missing sink or muxer just leaves its member null;
  // the AddStream methods check for that and report it.
  if (!FMuxerName.isEmpty() && FMuxerName != QLatin1String("-")) {
    FMuxer = MakeElement(FMuxerName.toLatin1().constData());
    if (FMuxer) {
      gst_bin_add(GST_BIN(FPipeline.get()), GST_ELEMENT(gst_object_ref(FMuxer.get())));
      // With a muxer the file sink is taken from the start, and streams join at the muxer instead.
      FSinkLinked = gst_element_link(FMuxer.get(), FSink.get());
    }
  }
}

TExport_SinkWriter::~TExport_SinkWriter() {
  // GStreamer requires elements to be in the NULL state before they are disposed of. This also
  // stops the streaming threads and closes the file when a run ends early.
  if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

// Records step and reason for the caller to read and passes the code through, so an error path can
// be a single return statement.
HRESULT TExport_SinkWriter::Fail(const QString& Step, const QString& Why, HRESULT hr) {
  FLastStep = Step;
  FLastError = Why;
  return hr;
}

// Joins the end of a chain to the output. A muxer gives each stream its own input pad; without one
// the chain goes straight into the file sink, which has room for one stream, and FSinkLinked
// remembers that it is taken.
HRESULT TExport_SinkWriter::LinkToSink(GstElement* Last, const QString& Step) {
  if (FMuxer) {
    if (!gst_element_link(Last, FMuxer.get())) return Fail(Step, QStringLiteral("the muxer refuses this stream"), MF_E_INVALIDMEDIATYPE);
    return S_OK;
  }
  // The encoder writes the file itself: only one stream.
  if (FSinkLinked) return Fail(Step, QLatin1String(kOneStream), MF_E_INVALIDMEDIATYPE);
  if (!gst_element_link(Last, FSink.get())) return Fail(Step, QStringLiteral("the file refuses this stream"), MF_E_INVALIDMEDIATYPE);
  FSinkLinked = true;
  return S_OK;
}

// Chain must not be empty, since its last element is linked to the output. The elements go into
// the pipeline first because GStreamer links only elements that share a parent.
HRESULT TExport_SinkWriter::AddChain(const std::vector<TElement>& Chain, const QString& Step) {
  for (const TElement& e : Chain) gst_bin_add(GST_BIN(FPipeline.get()), GST_ELEMENT(gst_object_ref(e.get())));
  for (size_t i = 0; i + 1 < Chain.size(); ++i)
    if (!gst_element_link(Chain[i].get(), Chain[i + 1].get()))
      return Fail(Step, QStringLiteral("the stream's elements do not link"), MF_E_INVALIDMEDIATYPE);
  return LinkToSink(Chain.back().get(), Step);
}

// Builds source, converter, then either encoder with optional parser or a raw caps filter, and
// joins it to the output. The checks run before anything is added to the pipeline.
HRESULT TExport_SinkWriter::AddStream_Video(const TExportVideoStream& s) {
  const QString step = QStringLiteral("sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)");
  const TEncoderRow* row = FindRow(std::begin(kVideoEncoders), std::end(kVideoEncoders), s.Subtype);
  const bool x264 = row && QLatin1String(row->Encoder) == QLatin1String("x264enc");
  // The branches for bit rate, pixel format and parser below depend on these two flags; a null row
  // leaves both false and is refused further down.
  const bool x265 = row && QLatin1String(row->Encoder) == QLatin1String("x265enc");
  // An elementary stream file (.264, .265) is the parser's byte stream itself.
  const bool elementary = FMuxerName == QLatin1String("-");
  if (!FSink || FMuxerName.isEmpty() || (elementary && !x264 && !x265) || (!elementary && !FMuxer))
    return Fail(step, QStringLiteral("no muxer for %1").arg(FFileName), MF_E_INVALIDMEDIATYPE);
  // There is one video stream per file, and it must be added before BeginWriting.
  if (FVideoSrc || FWriting) return Fail(step, QStringLiteral("a video stream exists"), E_UNEXPECTED);
  if (!row || (*row->Encoder && !FactoryExists(row->Encoder)))
    return Fail(step, QStringLiteral("no encoder for %1").arg(s.Subtype), MF_E_INVALIDMEDIATYPE);
  const char* src = SourceFormatName(s.SourceFormat);
  if (!src) return Fail(QStringLiteral("unsupported VideoIn_MFFormat"), QString::number(s.SourceFormat), MF_E_INVALIDMEDIATYPE);
  if (s.Width <= 0 || s.Height <= 0 || s.FpsNumerator == 0 || s.FpsDenominator == 0)
    return Fail(step, QStringLiteral("no frame size or rate"), E_INVALIDARG);

  GstVideoInfo info;
  gst_video_info_set_format(&info, gst_video_format_from_string(src), guint(s.Width), guint(s.Height));
  FVideoWidth = s.Width;
  FVideoHeight = s.Height;
  FVideoFormat = int32_t(GST_VIDEO_INFO_FORMAT(&info));
  // Counts the bytes of a tightly packed frame, which DeliverVideoSample demands at least. For
  // NV12 at 1920 x 1080 that is 1920 * 1080 + 960 * 2 * 540 = 3110400.
  FVideoFrameBytes = 0;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    // Finds the first component stored in this plane. In NV12 the second plane holds U and V
    // together, and a pixel stride of 2 covers both.
    guint comp = 0;
    while (GST_VIDEO_FORMAT_INFO_PLANE(info.finfo, comp) != p) ++comp;
    const int w = FVideoFormat == GST_VIDEO_FORMAT_YUY2 ? (s.Width + 1) & ~1 : GST_VIDEO_INFO_COMP_WIDTH(&info, comp);
    FVideoFrameBytes += size_t(w) * GST_VIDEO_INFO_COMP_PSTRIDE(&info, comp) * GST_VIDEO_INFO_COMP_HEIGHT(&info, comp);
  }

  TElement appsrc = MakeElement("appsrc", "Out0");
  TElement convert = MakeElement("videoconvert");
  if (!appsrc || !convert) return Fail(step, QStringLiteral("no videoconvert"));
  ConfigureAppSrc(appsrc.get(), QStringLiteral("video/x-raw,format=%1,width=%2,height=%3,framerate=%4/%5")
                                    .arg(QLatin1String(src)).arg(s.Width).arg(s.Height)
                                    .arg(s.FpsNumerator).arg(s.FpsDenominator));
  std::vector<TElement> chain;
  // The local handle stays usable next to the one in the chain, so it can be kept for pushing
  // samples once everything is linked.
  chain.push_back(appsrc.Share());
  chain.push_back(std::move(convert));
  if (*row->Encoder) {
    TElement enc = MakeElement(row->Encoder);
    if (!enc) return Fail(step, QStringLiteral("no encoder %1").arg(QLatin1String(row->Encoder)), MF_E_INVALIDMEDIATYPE);
    if (x264 || x265) {
      // Without the filter the converter hands 4:4:4 on, and players refuse High 4:4:4.
      chain.push_back(MakeCapsFilter(QStringLiteral("video/x-raw,format=I420")));
      // These two encoders count in kbit/s: 8000000 becomes 8000. The lower bound keeps a rate
      // under 1000 from turning into 0.
      SetNumberProperty(enc.get(), "bitrate", std::max(1, s.Bitrate / 1000));  // kbit/s
    } else {
      // The libav encoders take plain bits per second, so nothing is divided here.
      SetNumberProperty(enc.get(), "bitrate", s.Bitrate);
      AddEncoderRebaseProbe(enc.get());
    }
    chain.push_back(std::move(enc));
    // x265 writes a byte stream only; the MP4 and Matroska muxers take the parsed form.
    if (x265 || elementary) {
      const char* parser = x265 ? "h265parse" : "h264parse";
      TElement parse = MakeElement(parser);
      if (!parse) return Fail(step, QStringLiteral("no %1").arg(QLatin1String(parser)), MF_E_INVALIDMEDIATYPE);
      chain.push_back(std::move(parse));
    }
    // A bare file has no container header for the codec parameters. The byte-stream form carries
    // them in the stream itself, and the filter makes the parser deliver it, one access unit per
    // buffer.
    if (elementary)
      chain.push_back(MakeCapsFilter(QStringLiteral("video/x-%1,stream-format=byte-stream,alignment=au")
                                         .arg(QLatin1String(x265 ? "h265" : "h264"))));
    FNotes << QStringLiteral("video encoder: %1").arg(QLatin1String(row->Encoder));
  } else {
    const QString raw = ExportRawVideoFormatForMuxer(s.Subtype, FMuxerName);
    if (raw.isEmpty()) return Fail(step, QStringLiteral("%1 takes no raw video").arg(FMuxerName), MF_E_INVALIDMEDIATYPE);
    // The filter makes videoconvert produce the layout the muxer accepts: NV12 chosen for an AVI
    // is written as I420.
    chain.push_back(MakeCapsFilter(QStringLiteral("video/x-raw,format=%1").arg(raw)));
    FNotes << QStringLiteral("video written raw as %1 (%2 takes no %3)").arg(raw, FMuxerName, s.Subtype);
  }
  if (HRESULT hr = AddChain(chain, step); hr < 0) return hr;
  // The source is kept only once the whole chain is linked, so BeginWriting does not count a
  // stream that failed.
  FVideoSrc = std::move(appsrc);
  return S_OK;
}

// Builds source, converter, an optional resampling step, then encoder or raw caps filter. The Out
// fields describe what is written, the others what the mixer delivers.
HRESULT TExport_SinkWriter::AddStream_Audio(const TExportAudioStream& s) {
  const QString step = QStringLiteral("sinkWriter.AddStream(mediaTypeOut_A, streamIndex_A)");
  if (!FSink || FMuxerName.isEmpty() || (FMuxerName != QLatin1String("-") && !FMuxer))
    return Fail(step, QStringLiteral("no muxer for %1").arg(FFileName), MF_E_INVALIDMEDIATYPE);
  if (FAudioSrc || FWriting) return Fail(step, QStringLiteral("an audio stream exists"), E_UNEXPECTED);
  const TEncoderRow* row = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), s.Subtype);
  if (!row || (*row->Encoder && !FactoryExists(row->Encoder)))
    return Fail(step, QStringLiteral("no encoder for %1").arg(s.Subtype), MF_E_INVALIDMEDIATYPE);
  // Works on a copy, because the subtype is overwritten while the original is still needed to pick
  // the encoder.
  TExportAudioStream in = s;
  // The delivered samples are floats only when the mixer makes floats; encoders get them as they
  // come. The raw kinds write the chosen depth, or without one as delivered (Float as floats).
  in.Subtype = QStringLiteral("PCM");
  const char* fmt = PcmFormatName(in);
  const char* written = fmt;
  // A Float kind keeps 64 bits only if they are delivered and no depth was chosen; otherwise it
  // writes 32-bit floats. A PCM kind with 24 chosen becomes S24LE, and with no depth chosen keeps
  // the delivered format.
  if (IsFloatKind(s.Subtype)) written = s.FloatSamples && s.BitsPerSample == 64 && s.OutBitsPerSample == 0 ? "F64LE" : "F32LE";
  else if (s.OutBitsPerSample == 16) written = "S16LE";
  else if (s.OutBitsPerSample == 24) written = "S24LE";
  if (!fmt || s.Channels <= 0 || s.Channels > 64 || s.SamplesPerSec <= 0)
    return Fail(step, QStringLiteral("unsupported audio format"), MF_E_INVALIDMEDIATYPE);
  // Describes the delivered blocks, not the written ones: six channels at 24 bits make 18 bytes.
  // DeliverAudioSample cuts blocks and computes durations by these two values.
  FAudioBytesPerFrame = s.Channels * s.BitsPerSample / 8;
  FAudioRate = s.SamplesPerSec;

  TElement appsrc = MakeElement("appsrc", "Out1");
  TElement convert = MakeElement("audioconvert");
  if (!appsrc || !convert) return Fail(step, QStringLiteral("no audioconvert"));
  // Raw audio caps with more than two channels need a speaker layout; mono and stereo do without.
  // Six channels get the usual 5.1 mask, 0x3f.
  const guint64 mask = s.Channels > 2 ? gst_audio_channel_get_fallback_mask(s.Channels) : 0;
  QString caps = QStringLiteral("audio/x-raw,format=%1,layout=interleaved,rate=%2,channels=%3")
                     .arg(QLatin1String(fmt)).arg(s.SamplesPerSec).arg(s.Channels);
  if (mask) caps += QStringLiteral(",channel-mask=(bitmask)0x%1").arg(mask, 0, 16);
  ConfigureAppSrc(appsrc.get(), caps);
  std::vector<TElement> chain;
  chain.push_back(appsrc.Share());
  chain.push_back(std::move(convert));
  if (s.OutChannels > 0 || s.OutSamplesPerSec > 0) {
    // The chosen configuration: the mixer's blocks converted to its channels and rate.
    TElement resample = MakeElement("audioresample");
    // audioresample changes only the rate. A new channel count demanded by the filter behind it is
    // made by the audioconvert in front.
    if (!resample) return Fail(step, QStringLiteral("no audioresample"));
    chain.push_back(std::move(resample));
    QString out = QStringLiteral("audio/x-raw");
    // A field left at zero puts no limit in the filter, so that side stays as the mixer delivers
    // it.
    if (s.OutChannels > 0) out += QStringLiteral(",channels=%1").arg(s.OutChannels);
    if (s.OutSamplesPerSec > 0) out += QStringLiteral(",rate=%1").arg(s.OutSamplesPerSec);
    chain.push_back(MakeCapsFilter(out));
    // The resampler handles fewer sample formats than the encoders and filters ask for, so a
    // second converter makes the final one.
    chain.push_back(MakeElement("audioconvert"));
  }
  if (*row->Encoder) {
    TElement enc = MakeElement(row->Encoder);
    if (!enc) return Fail(step, QStringLiteral("no encoder %1").arg(QLatin1String(row->Encoder)), MF_E_INVALIDMEDIATYPE);
    const QLatin1String name(row->Encoder);
    // Without a chosen bit rate the encoder keeps its default.
    if (s.Bitrate > 0) {
      // The two MPEG audio encoders count in kbit/s: 192000 becomes 192. The others take bits per
      // second.
      const bool kbits = name == QLatin1String("lamemp3enc") || name == QLatin1String("twolamemp2enc");
      if (name == QLatin1String("lamemp3enc")) g_object_set(enc.get(), "target", 1, "cbr", TRUE, nullptr);  // bitrate
      SetNumberProperty(enc.get(), "bitrate", kbits ? s.Bitrate / 1000 : s.Bitrate);
    }
    // Placed right before the encoder, this filter makes the converter deliver the chosen depth;
    // anything above 16 bits is coded as 24.
    if (name == QLatin1String("flacenc") && s.OutBitsPerSample > 0)
      chain.push_back(MakeCapsFilter(QStringLiteral("audio/x-raw,format=%1").arg(QLatin1String(s.OutBitsPerSample > 16 ? "S24LE" : "S16LE"))));
    chain.push_back(std::move(enc));
    if (IsSpdif(s.Subtype)) {
      // The IEC 61937 frames carry no media type of their own: 16-bit stereo at the AC3's rate.
      TElement spdif = MakeElement(kSpdifMuxer);
      TElement setter = MakeElement("capssetter");
      if (!spdif || !setter) return Fail(step, QStringLiteral("no %1").arg(QLatin1String(kSpdifMuxer)), MF_E_INVALIDMEDIATYPE);
      // The carrier runs at the rate the AC3 encoder actually gets, which is the resampled one if
      // a rate was chosen.
      const int32_t rate = s.OutSamplesPerSec > 0 ? s.OutSamplesPerSec : s.SamplesPerSec;
      const gstown::TCaps pcm(gstown::Adopt, gst_caps_from_string(
          QStringLiteral("audio/x-raw,format=S16LE,layout=interleaved,channels=2,rate=%1,channel-mask=(bitmask)0x3")
              .arg(rate).toUtf8().constData()));
      // The incoming caps have a different media type. With join off the setter still acts on
      // them, and replace drops their fields instead of merging them.
      g_object_set(setter.get(), "caps", pcm.get(), "replace", TRUE, "join", FALSE, nullptr);
      // The probe has to be in place before data flows, or the first bytes would leave without
      // caps and segment.
      AddSpdifStreamEventsProbe(spdif.get());
      chain.push_back(std::move(spdif));
      chain.push_back(std::move(setter));
    }
    FNotes << QStringLiteral("audio encoder: %1").arg(QLatin1String(row->Encoder));
  } else {
    chain.push_back(MakeCapsFilter(QStringLiteral("audio/x-raw,format=%1").arg(QLatin1String(written))));
  }
  if (HRESULT hr = AddChain(chain, step); hr < 0) return hr;
  // As with video, the source is stored last, so a failed stream does not count as present.
  FAudioSrc = std::move(appsrc);
  return S_OK;
}

HRESULT TExport_SinkWriter::BeginWriting() {
  const QString step = QStringLiteral("sinkWriter.BeginWriting()");
  if (FWriting || FFinished) return Fail(step, QStringLiteral("writing began already"), E_UNEXPECTED);
  if (!FVideoSrc && !FAudioSrc) return Fail(step, QStringLiteral("no stream"), E_UNEXPECTED);
  // Only an outright failure counts. An asynchronous change is normal here, because the file sink
  // waits for its first data before it reaches the new state.
  if (gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The bus often holds the element's own message, which says more than the failed state change.
    ReadBus();
    return Fail(step, FLastError.isEmpty() ? QStringLiteral("the pipeline does not start") : FLastError);
  }
  // From here on samples are accepted and further streams are refused.
  FWriting = true;
  return ReadBus();
}

// Fetches errors that streaming threads have posted. It sets the reason but not the step, so the
// Deliver methods pass the text on to Fail with their own step.
HRESULT TExport_SinkWriter::ReadBus() {
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  if (FBus.Drain(bus.get()) == 0) return S_OK;
  FLastError = FBus.ErrorText();
  return E_FAIL;
}

// Takes a packed frame whose rows run from bottom to top and times in units of 100 ns. The pixels
// are copied, so the caller may reuse Data after the call.
HRESULT TExport_SinkWriter::DeliverVideoSample(const uint8_t* Data, size_t Bytes, int64_t SampleTime,
                                               int64_t Duration) {
  const QString step = QStringLiteral("sinkWriter.WriteSample(streamIndex_V, videoSample)");
  if (!FWriting || !FVideoSrc) return Fail(step, QStringLiteral("not writing video"), E_UNEXPECTED);
  // A longer buffer is accepted; only the packed frame size is read from it.
  if (!Data || Bytes < FVideoFrameBytes) return Fail(step, QStringLiteral("short frame"), E_INVALIDARG);
  GstVideoInfo info;
  gst_video_info_set_format(&info, GstVideoFormat(FVideoFormat), guint(FVideoWidth), guint(FVideoHeight));
  GstBuffer* buf = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstMapInfo map;
  gst_buffer_map(buf, &map, GST_MAP_WRITE);
  // Packed rows in, last row first per plane, into GStreamer's strides.
  const uint8_t* in = Data;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    guint comp = 0;
    while (GST_VIDEO_FORMAT_INFO_PLANE(info.finfo, comp) != p) ++comp;
    const int w = FVideoFormat == GST_VIDEO_FORMAT_YUY2 ? (FVideoWidth + 1) & ~1 : GST_VIDEO_INFO_COMP_WIDTH(&info, comp);
    // Packed and padded row lengths differ: an NV12 frame five pixels wide has 5 bytes per luma
    // row in the input but a stride of 8 in the buffer. Copying the plane in one piece would skew
    // the picture.
    const size_t row = size_t(w) * GST_VIDEO_INFO_COMP_PSTRIDE(&info, comp);
    const int rows = GST_VIDEO_INFO_COMP_HEIGHT(&info, comp);
    const size_t stride = size_t(GST_VIDEO_INFO_PLANE_STRIDE(&info, p));
    uint8_t* out = map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, p);
    // Turns each plane upright: of 1080 rows, input row 0 lands in row 1079. Each plane is flipped
    // on its own, since luma and chroma have different row counts.
    for (int y = 0; y < rows; ++y) std::memcpy(out + size_t(rows - 1 - y) * stride, in + size_t(y) * row, row);
    in += row * size_t(rows);
  }
  gst_buffer_unmap(buf, &map);
  // Converts 100 ns units to nanoseconds: 333333 becomes 33333300. Negative times are clamped,
  // because as unsigned values they would become huge.
  GST_BUFFER_PTS(buf) = GstClockTime(std::max<int64_t>(0, SampleTime)) * 100;
  GST_BUFFER_DURATION(buf) = GstClockTime(std::max<int64_t>(0, Duration)) * 100;
  // The push takes ownership of the buffer even when it fails, so it must not be released here.
  if (gst_app_src_push_buffer(GST_APP_SRC(FVideoSrc.get()), buf) != GST_FLOW_OK)
    return Fail(step, QStringLiteral("the video source takes no more"));
  // A successful push only means that the frame was queued. An encoder or disk error of earlier
  // frames shows up on the bus, and checking here stops the run soon after it.
  if (ReadBus() < 0) return Fail(step, FLastError);
  return S_OK;
}

HRESULT TExport_SinkWriter::DeliverAudioSample(const uint8_t* Data, size_t Bytes, int64_t SampleTime) {
  const QString step = QStringLiteral("sinkWriter.WriteSample(streamIndex_A, audioSample)");
  if (!FWriting || !FAudioSrc) return Fail(step, QStringLiteral("not writing audio"), E_UNEXPECTED);
  // Only whole sample frames are written: at 18 bytes per frame, 100 bytes give 5 frames and 90
  // bytes, and the rest is dropped.
  const size_t frames = FAudioBytesPerFrame > 0 ? Bytes / size_t(FAudioBytesPerFrame) : 0;
  // An empty block is no error; the mixer may have nothing to give.
  if (!Data || frames == 0) return S_OK;
  const size_t used = frames * size_t(FAudioBytesPerFrame);
  // Copies the samples, so the caller's block can be filled again at once.
  GstBuffer* buf = gst_buffer_new_memdup(Data, used);
  GST_BUFFER_PTS(buf) = GstClockTime(std::max<int64_t>(0, SampleTime)) * 100;
  // A short last block lasts its frames, not a whole block.
  GST_BUFFER_DURATION(buf) = gst_util_uint64_scale(frames, GST_SECOND, guint64(FAudioRate));
  if (gst_app_src_push_buffer(GST_APP_SRC(FAudioSrc.get()), buf) != GST_FLOW_OK)
    return Fail(step, QStringLiteral("the audio source takes no more"));
  if (ReadBus() < 0) return Fail(step, FLastError);
  return S_OK;
}

// Ends the file in one blocking call of up to TimeoutMS. A caller that has to stay responsive can
// call SendEndOfStream, PollEnd and AbandonEnd itself.
HRESULT TExport_SinkWriter::Finalize(int32_t TimeoutMS) {
  if (const HRESULT hr = SendEndOfStream(); hr < 0) return hr;
  const HRESULT hr = PollEnd(TimeoutMS);
  // S_FALSE is a success code, so a test for a negative result would take a timeout for a finished
  // file.
  if (hr != S_FALSE) return hr;
  AbandonEnd(TimeoutMS);
  return E_FAIL;
}

HRESULT TExport_SinkWriter::SendEndOfStream() {
  if (!FWriting) return Fail(QStringLiteral("sinkWriter.Finalize()"), QStringLiteral("not writing"), E_UNEXPECTED);
  // Both flags change together: samples are now refused, BeginWriting cannot run again, and
  // PollEnd becomes valid.
  FWriting = false;
  FFinished = true;
  // Every stream that exists must be ended, because a muxer completes the file only after all its
  // inputs have finished.
  if (FVideoSrc) gst_app_src_end_of_stream(GST_APP_SRC(FVideoSrc.get()));
  if (FAudioSrc) gst_app_src_end_of_stream(GST_APP_SRC(FAudioSrc.get()));
  return S_OK;
}

// Can be called repeatedly with a short wait. S_FALSE means the end is still outstanding and
// leaves the pipeline running; any other result is final.
HRESULT TExport_SinkWriter::PollEnd(int32_t WaitMS) {
  const QString step = QStringLiteral("sinkWriter.Finalize()");
  if (!FFinished) return Fail(step, QStringLiteral("not writing"), E_UNEXPECTED);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  // The wait also returns on an error message, so the type is checked below. A negative wait is
  // treated as a single look without waiting.
  const gstown::TMessage m = FBus.WaitFor(bus.get(), GST_MESSAGE_EOS, GstClockTime(std::max(0, WaitMS)) * GST_MSECOND);
  if (!m) return S_FALSE;
  HRESULT hr = S_OK;
  if (GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR) {
    gstown::TError err;
    gst_message_parse_error(m.get(), err.out(), nullptr);
    hr = Fail(step, QString::fromUtf8(err ? err.get()->message : "error"));
  }
  FLastStep = step;
  // By end of stream the muxer has written its closing data; going to NULL then closes the file.
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  return hr;
}

// Gives up after a timeout. Stopping the pipeline here closes the file without what the muxer
// writes only at its end, so the result should not be taken for a complete file.
void TExport_SinkWriter::AbandonEnd(int32_t TimeoutMS) {
  Fail(QStringLiteral("sinkWriter.Finalize()"), QStringLiteral("no end of stream within %1 ms").arg(TimeoutMS));
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

// The appsrc neither blocks nor limits its queue, so the run reads this number to hold back
// rendering when encoding falls behind.
uint32_t TExport_SinkWriter::VideoQueuedFrames() const {
  if (!FVideoSrc) return 0;
  // The property is a 64-bit value and g_object_get writes through the pointer, so the variable
  // must be that wide.
  guint64 n = 0;
  g_object_get(FVideoSrc.get(), "current-level-buffers", &n, nullptr);
  return uint32_t(n);
}

