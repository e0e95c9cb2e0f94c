#include "export/Export_SinkWriter.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

#include "export/Export_EncoderRebase.h"

using gstown::TElement;
using gstown::MakeElement;
using lvexport::AddEncoderRebaseProbe;

namespace {

struct TMuxerRow {
  const char* Ending;
  const char* Muxer;
};
// qtmux rather than mp4mux: mp4mux refuses raw PCM, the first-use choice.
constexpr TMuxerRow kMuxers[] = {
    {"mp4", "qtmux"},       {"mov", "qtmux"},   {"avi", "avimux"},     {"mkv", "matroskamux"},
    {"webm", "webmmux"},    {"wmv", "avmux_asf"}, {"wma", "avmux_asf"}, {"wav", "wavenc"},
    {"mp3", "-"},           {"flac", "-"},      {"ogg", "oggmux"},
};

struct TEncoderRow {
  const char* Subtype;
  const char* Encoder;  // "" for raw
  const char* RawFormat;  // raw kinds: the GStreamer format asked of the converter
};
constexpr TEncoderRow kVideoEncoders[] = {
    {"H264", "x264enc", nullptr},    {"H265", "x265enc", nullptr},    {"HEVC", "x265enc", nullptr},
    {"WMV1", "avenc_wmv1", nullptr}, {"WMV2", "avenc_wmv2", nullptr},
    {"NV12", "", "NV12"},            {"YUY2", "", "YUY2"},            {"P016", "", "P016_LE"},
    {"RGB24", "", "RGB"},            {"RGB32", "", "BGRx"},           {"ARGB32", "", "BGRA"},
};
constexpr TEncoderRow kAudioEncoders[] = {
    {"PCM", "", nullptr},           {"LPCM", "", nullptr},           {"Float", "", nullptr},
    {"MP3", "lamemp3enc", nullptr}, {"MPEG", "twolamemp2enc", nullptr}, {"AAC", "avenc_aac", nullptr},
    {"FLAC", "flacenc", nullptr},   {"Opus", "opusenc", nullptr},    {"Dolby_AC3", "avenc_ac3", nullptr},
    {"WMAudioV8", "avenc_wmav2", nullptr},
};

// Raw video the muxers take, nearest first for each choice.
struct TRawRow {
  const char* Muxer;
  const char* Subtype;
  const char* Format;
};
constexpr TRawRow kRawForMuxer[] = {
    {"qtmux", "NV12", "UYVY"},          {"qtmux", "YUY2", "UYVY"},      {"qtmux", "P016", "v210"},
    {"qtmux", "RGB24", "RGB"},          {"qtmux", "RGB32", "RGB"},      {"qtmux", "ARGB32", "RGB"},
    {"avimux", "NV12", "I420"},         {"avimux", "YUY2", "YUY2"},     {"avimux", "P016", "v210"},
    {"avimux", "RGB24", "BGR"},         {"avimux", "RGB32", "BGRx"},    {"avimux", "ARGB32", "BGRA"},
    {"matroskamux", "NV12", "I420"},    {"matroskamux", "YUY2", "YUY2"}, {"matroskamux", "P016", "I420"},
    {"matroskamux", "RGB24", "RGB"},    {"matroskamux", "RGB32", "BGR"}, {"matroskamux", "ARGB32", "RGBA64_LE"},
};

const TEncoderRow* FindRow(const TEncoderRow* Begin, const TEncoderRow* End, const QString& Subtype) {
  for (const TEncoderRow* r = Begin; r != End; ++r)
    if (Subtype.compare(QLatin1String(r->Subtype), Qt::CaseInsensitive) == 0) return r;
  return nullptr;
}

bool FactoryExists(const char* Name) { return gstown::HasFactory(Name); }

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

const char* PcmFormatName(const TExportAudioStream& s) {
  const bool isFloat = s.FloatSamples || s.Subtype.compare(QLatin1String("Float"), Qt::CaseInsensitive) == 0;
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
  const gstown::TCaps c(gstown::Adopt, gst_caps_from_string(Caps.toUtf8().constData()));
  g_object_set(f.get(), "caps", c.get(), nullptr);
  return f;
}

void ConfigureAppSrc(GstElement* Src, const QString& Caps) {
  const gstown::TCaps c(gstown::Adopt, gst_caps_from_string(Caps.toUtf8().constData()));
  // Never block: the one run thread pushes both sources, and a blocking push deadlocks the
  // muxer waiting for the other stream. The run bounds the video queue itself.
  g_object_set(Src, "caps", c.get(), "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "max-bytes",
               guint64(0), nullptr);
}

}  // namespace

QString ExportMuxerForFileName(const QString& FileName) {
  const QString ending = QFileInfo(FileName).suffix();
  for (const TMuxerRow& r : kMuxers)
    if (ending.compare(QLatin1String(r.Ending), Qt::CaseInsensitive) == 0) return QString::fromLatin1(r.Muxer);
  return {};
}

bool ExportHasVideoEncoder(const QString& Subtype) {
  const TEncoderRow* r = FindRow(std::begin(kVideoEncoders), std::end(kVideoEncoders), Subtype);
  return r && (!*r->Encoder || FactoryExists(r->Encoder));
}

bool ExportHasAudioEncoder(const QString& Subtype) {
  const TEncoderRow* r = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), Subtype);
  return r && (!*r->Encoder || FactoryExists(r->Encoder));
}

namespace {

// Whether the caps field (absent, a number, a range or a list) allows Value.
bool FieldAllows(const GstStructure* S, const char* Field, int Value) {
  const GValue* v = gst_structure_get_value(S, Field);
  if (!v) return true;
  if (G_VALUE_HOLDS_INT(v)) return g_value_get_int(v) == Value;
  if (GST_VALUE_HOLDS_INT_RANGE(v)) return Value >= gst_value_get_int_range_min(v) && Value <= gst_value_get_int_range_max(v);
  if (GST_VALUE_HOLDS_LIST(v)) {
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* e = gst_value_list_get_value(v, i);
      if (G_VALUE_HOLDS_INT(e) && g_value_get_int(e) == Value) return true;
    }
  }
  return false;
}

// The encoder's own bit rate as bytes per second (0 when it has none to read).
int32_t DefaultBytesPerSecond(const char* Encoder) {
  const TElement e = MakeElement(Encoder);
  if (!e) return 0;
  GParamSpec* p = g_object_class_find_property(G_OBJECT_GET_CLASS(e.get()), "bitrate");
  if (!p) return 0;
  GValue v = G_VALUE_INIT;
  g_value_init(&v, p->value_type);
  g_object_get_property(G_OBJECT(e.get()), "bitrate", &v);
  int64_t bits = 0;
  if (G_VALUE_HOLDS_INT(&v)) bits = g_value_get_int(&v);
  else if (G_VALUE_HOLDS_UINT(&v)) bits = g_value_get_uint(&v);
  else if (G_VALUE_HOLDS_LONG(&v)) bits = g_value_get_long(&v);
  else if (G_VALUE_HOLDS_INT64(&v)) bits = g_value_get_int64(&v);
  g_value_unset(&v);
  const QLatin1String name(Encoder);
  if (name == QLatin1String("lamemp3enc") || name == QLatin1String("twolamemp2enc")) bits *= 1000;  // kbit/s
  return int32_t(std::max<int64_t>(0, bits / 8));
}

}  // namespace

std::vector<TExportAudioConfiguration> ExportAudioConfigurations(const QString& Subtype) {
  const TEncoderRow* row = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), Subtype);
  std::vector<TExportAudioConfiguration> out;
  if (!row || (*row->Encoder && !FactoryExists(row->Encoder))) return out;
  // Stereo at 48 kHz first: a first use writes what the mixer most often makes.
  const int rates[] = {48000, 44100};
  if (!*row->Encoder) {
    // Float samples are written as 32-bit floats: the writer has no 16-bit float format.
    const int bits = Subtype.compare(QLatin1String("Float"), Qt::CaseInsensitive) == 0 ? 32 : 16;
    for (int channels : {2, 1})
      for (int rate : rates) out.push_back({channels, rate, bits, rate * channels * bits / 8});
    return out;
  }
  const int32_t bytes = DefaultBytesPerSecond(row->Encoder);
  // The sink caps bound what it takes (Opus: 48 kHz and its fractions), the src caps what it makes.
  const gstown::TElementFactory f(gstown::Adopt, gst_element_factory_find(row->Encoder));
  std::vector<gstown::TCaps> caps;
  for (const GList* t = f ? gst_element_factory_get_static_pad_templates(f.get()) : nullptr; t; t = t->next) {
    auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
    caps.emplace_back(gstown::Adopt, gst_static_caps_get(&tmpl->static_caps));
  }
  for (int channels : {2, 1})
    for (int rate : rates) {
      bool allowed = !caps.empty();
      for (const gstown::TCaps& c : caps) {
        bool any = false;
        for (guint i = 0; c && i < gst_caps_get_size(c.get()) && !any; ++i) {
          const GstStructure* st = gst_caps_get_structure(c.get(), i);
          any = FieldAllows(st, "channels", channels) && FieldAllows(st, "rate", rate);
        }
        allowed = allowed && any;
      }
      if (allowed) out.push_back({channels, rate, 16, bytes});
    }
  return out;
}

QString ExportRawVideoFormatForMuxer(const QString& Subtype, const QString& Muxer) {
  for (const TRawRow& r : kRawForMuxer)
    if (Muxer == QLatin1String(r.Muxer) && Subtype.compare(QLatin1String(r.Subtype), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(r.Format);
  return {};
}

TExport_SinkWriter::TExport_SinkWriter(const QString& FileName) : FFileName(FileName) {
  EnsureGStreamer();
  FMuxerName = ExportMuxerForFileName(FileName);
  FPipeline = TElement(gstown::Sink, gst_pipeline_new("export"));
  FSink = MakeElement("filesink");
  if (FSink) {
    g_object_set(FSink.get(), "location", FileName.toLocal8Bit().constData(), nullptr);
    gst_bin_add(GST_BIN(FPipeline.get()), GST_ELEMENT(gst_object_ref(FSink.get())));
  }
  if (!FMuxerName.isEmpty() && FMuxerName != QLatin1String("-")) {
    FMuxer = MakeElement(FMuxerName.toLatin1().constData());
    if (FMuxer) {
      gst_bin_add(GST_BIN(FPipeline.get()), GST_ELEMENT(gst_object_ref(FMuxer.get())));
      FSinkLinked = gst_element_link(FMuxer.get(), FSink.get());
    }
  }
}

TExport_SinkWriter::~TExport_SinkWriter() {
  if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

HRESULT TExport_SinkWriter::Fail(const QString& Step, const QString& Why, HRESULT hr) {
  FLastStep = Step;
  FLastError = Why;
  return hr;
}

HRESULT TExport_SinkWriter::LinkToSink(GstElement* Last, const QString& Step) {
  if (FMuxer) {
    if (!gst_element_link(Last, FMuxer.get())) return Fail(Step, QStringLiteral("the muxer refuses this stream"), MF_E_INVALIDMEDIATYPE);
    return S_OK;
  }
  // The encoder writes the file itself: only one stream.
  if (FSinkLinked) return Fail(Step, QStringLiteral("this file type holds one stream"), MF_E_INVALIDMEDIATYPE);
  if (!gst_element_link(Last, FSink.get())) return Fail(Step, QStringLiteral("the file refuses this stream"), MF_E_INVALIDMEDIATYPE);
  FSinkLinked = true;
  return S_OK;
}

HRESULT TExport_SinkWriter::AddChain(const std::vector<TElement>& Chain, const QString& Step) {
  for (const TElement& e : Chain) gst_bin_add(GST_BIN(FPipeline.get()), GST_ELEMENT(gst_object_ref(e.get())));
  for (size_t i = 0; i + 1 < Chain.size(); ++i)
    if (!gst_element_link(Chain[i].get(), Chain[i + 1].get()))
      return Fail(Step, QStringLiteral("the stream's elements do not link"), MF_E_INVALIDMEDIATYPE);
  return LinkToSink(Chain.back().get(), Step);
}

HRESULT TExport_SinkWriter::AddStream_Video(const TExportVideoStream& s) {
  const QString step = QStringLiteral("sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)");
  if (!FSink || FMuxerName.isEmpty() || FMuxerName == QLatin1String("-") || !FMuxer)
    return Fail(step, QStringLiteral("no muxer for %1").arg(FFileName), MF_E_INVALIDMEDIATYPE);
  if (FVideoSrc || FWriting) return Fail(step, QStringLiteral("a video stream exists"), E_UNEXPECTED);
  const TEncoderRow* row = FindRow(std::begin(kVideoEncoders), std::end(kVideoEncoders), s.Subtype);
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
  FVideoFrameBytes = 0;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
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
  chain.push_back(appsrc.Share());
  chain.push_back(std::move(convert));
  if (*row->Encoder) {
    TElement enc = MakeElement(row->Encoder);
    if (!enc) return Fail(step, QStringLiteral("no encoder %1").arg(QLatin1String(row->Encoder)), MF_E_INVALIDMEDIATYPE);
    const bool x265 = QLatin1String(row->Encoder) == QLatin1String("x265enc");
    if (QLatin1String(row->Encoder) == QLatin1String("x264enc") || x265) {
      // Without the filter the converter hands 4:4:4 on, and players refuse High 4:4:4.
      chain.push_back(MakeCapsFilter(QStringLiteral("video/x-raw,format=I420")));
      SetNumberProperty(enc.get(), "bitrate", std::max(1, s.Bitrate / 1000));  // kbit/s
    } else {
      SetNumberProperty(enc.get(), "bitrate", s.Bitrate);
      AddEncoderRebaseProbe(enc.get());
    }
    chain.push_back(std::move(enc));
    // x265 writes a byte stream only; the MP4 and Matroska muxers take the parsed form.
    if (x265) {
      TElement parse = MakeElement("h265parse");
      if (!parse) return Fail(step, QStringLiteral("no h265parse"), MF_E_INVALIDMEDIATYPE);
      chain.push_back(std::move(parse));
    }
    FNotes << QStringLiteral("video encoder: %1").arg(QLatin1String(row->Encoder));
  } else {
    const QString raw = ExportRawVideoFormatForMuxer(s.Subtype, FMuxerName);
    if (raw.isEmpty()) return Fail(step, QStringLiteral("%1 takes no raw video").arg(FMuxerName), MF_E_INVALIDMEDIATYPE);
    chain.push_back(MakeCapsFilter(QStringLiteral("video/x-raw,format=%1").arg(raw)));
    FNotes << QStringLiteral("video written raw as %1 (%2 takes no %3)").arg(raw, FMuxerName, s.Subtype);
  }
  if (HRESULT hr = AddChain(chain, step); hr < 0) return hr;
  FVideoSrc = std::move(appsrc);
  return S_OK;
}

HRESULT TExport_SinkWriter::AddStream_Audio(const TExportAudioStream& s) {
  const QString step = QStringLiteral("sinkWriter.AddStream(mediaTypeOut_A, streamIndex_A)");
  if (!FSink || FMuxerName.isEmpty() || (FMuxerName != QLatin1String("-") && !FMuxer))
    return Fail(step, QStringLiteral("no muxer for %1").arg(FFileName), MF_E_INVALIDMEDIATYPE);
  if (FAudioSrc || FWriting) return Fail(step, QStringLiteral("an audio stream exists"), E_UNEXPECTED);
  const TEncoderRow* row = FindRow(std::begin(kAudioEncoders), std::end(kAudioEncoders), s.Subtype);
  if (!row || (*row->Encoder && !FactoryExists(row->Encoder)))
    return Fail(step, QStringLiteral("no encoder for %1").arg(s.Subtype), MF_E_INVALIDMEDIATYPE);
  TExportAudioStream in = s;
  // The delivered samples are floats only when the mixer makes floats; encoders get them as they
  // come, the raw kinds write them as delivered, Float as floats whatever was delivered.
  in.Subtype = QStringLiteral("PCM");
  const char* fmt = PcmFormatName(in);
  const char* written = fmt;
  if (s.Subtype.compare(QLatin1String("Float"), Qt::CaseInsensitive) == 0)
    written = s.FloatSamples && s.BitsPerSample == 64 ? "F64LE" : "F32LE";
  if (!fmt || s.Channels <= 0 || s.Channels > 64 || s.SamplesPerSec <= 0)
    return Fail(step, QStringLiteral("unsupported audio format"), MF_E_INVALIDMEDIATYPE);
  FAudioBytesPerFrame = s.Channels * s.BitsPerSample / 8;
  FAudioRate = s.SamplesPerSec;

  TElement appsrc = MakeElement("appsrc", "Out1");
  TElement convert = MakeElement("audioconvert");
  if (!appsrc || !convert) return Fail(step, QStringLiteral("no audioconvert"));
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
    if (!resample) return Fail(step, QStringLiteral("no audioresample"));
    chain.push_back(std::move(resample));
    QString out = QStringLiteral("audio/x-raw");
    if (s.OutChannels > 0) out += QStringLiteral(",channels=%1").arg(s.OutChannels);
    if (s.OutSamplesPerSec > 0) out += QStringLiteral(",rate=%1").arg(s.OutSamplesPerSec);
    chain.push_back(MakeCapsFilter(out));
    chain.push_back(MakeElement("audioconvert"));
  }
  if (*row->Encoder) {
    TElement enc = MakeElement(row->Encoder);
    if (!enc) return Fail(step, QStringLiteral("no encoder %1").arg(QLatin1String(row->Encoder)), MF_E_INVALIDMEDIATYPE);
    if (s.Bitrate > 0) {
      const QLatin1String name(row->Encoder);
      const bool kbits = name == QLatin1String("lamemp3enc") || name == QLatin1String("twolamemp2enc");
      if (name == QLatin1String("lamemp3enc")) g_object_set(enc.get(), "target", 1, nullptr);  // bitrate
      SetNumberProperty(enc.get(), "bitrate", kbits ? s.Bitrate / 1000 : s.Bitrate);
    }
    chain.push_back(std::move(enc));
    FNotes << QStringLiteral("audio encoder: %1").arg(QLatin1String(row->Encoder));
  } else {
    chain.push_back(MakeCapsFilter(QStringLiteral("audio/x-raw,format=%1").arg(QLatin1String(written))));
  }
  if (HRESULT hr = AddChain(chain, step); hr < 0) return hr;
  FAudioSrc = std::move(appsrc);
  return S_OK;
}

HRESULT TExport_SinkWriter::BeginWriting() {
  const QString step = QStringLiteral("sinkWriter.BeginWriting()");
  if (FWriting || FFinished) return Fail(step, QStringLiteral("writing began already"), E_UNEXPECTED);
  if (!FVideoSrc && !FAudioSrc) return Fail(step, QStringLiteral("no stream"), E_UNEXPECTED);
  if (gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    ReadBus();
    return Fail(step, FLastError.isEmpty() ? QStringLiteral("the pipeline does not start") : FLastError);
  }
  FWriting = true;
  return ReadBus();
}

HRESULT TExport_SinkWriter::ReadBus() {
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  if (FBus.Drain(bus.get()) == 0) return S_OK;
  FLastError = FBus.ErrorText();
  return E_FAIL;
}

HRESULT TExport_SinkWriter::DeliverVideoSample(const uint8_t* Data, size_t Bytes, int64_t SampleTime,
                                               int64_t Duration) {
  const QString step = QStringLiteral("sinkWriter.WriteSample(streamIndex_V, videoSample)");
  if (!FWriting || !FVideoSrc) return Fail(step, QStringLiteral("not writing video"), E_UNEXPECTED);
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
    const size_t row = size_t(w) * GST_VIDEO_INFO_COMP_PSTRIDE(&info, comp);
    const int rows = GST_VIDEO_INFO_COMP_HEIGHT(&info, comp);
    const size_t stride = size_t(GST_VIDEO_INFO_PLANE_STRIDE(&info, p));
    uint8_t* out = map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, p);
    for (int y = 0; y < rows; ++y) std::memcpy(out + size_t(rows - 1 - y) * stride, in + size_t(y) * row, row);
    in += row * size_t(rows);
  }
  gst_buffer_unmap(buf, &map);
  GST_BUFFER_PTS(buf) = GstClockTime(std::max<int64_t>(0, SampleTime)) * 100;
  GST_BUFFER_DURATION(buf) = GstClockTime(std::max<int64_t>(0, Duration)) * 100;
  if (gst_app_src_push_buffer(GST_APP_SRC(FVideoSrc.get()), buf) != GST_FLOW_OK)
    return Fail(step, QStringLiteral("the video source takes no more"));
  if (ReadBus() < 0) return Fail(step, FLastError);
  return S_OK;
}

HRESULT TExport_SinkWriter::DeliverAudioSample(const uint8_t* Data, size_t Bytes, int64_t SampleTime) {
  const QString step = QStringLiteral("sinkWriter.WriteSample(streamIndex_A, audioSample)");
  if (!FWriting || !FAudioSrc) return Fail(step, QStringLiteral("not writing audio"), E_UNEXPECTED);
  const size_t frames = FAudioBytesPerFrame > 0 ? Bytes / size_t(FAudioBytesPerFrame) : 0;
  if (!Data || frames == 0) return S_OK;
  const size_t used = frames * size_t(FAudioBytesPerFrame);
  GstBuffer* buf = gst_buffer_new_memdup(Data, used);
  GST_BUFFER_PTS(buf) = GstClockTime(std::max<int64_t>(0, SampleTime)) * 100;
  // A short last block lasts its frames, not a whole block.
  GST_BUFFER_DURATION(buf) = gst_util_uint64_scale(frames, GST_SECOND, guint64(FAudioRate));
  if (gst_app_src_push_buffer(GST_APP_SRC(FAudioSrc.get()), buf) != GST_FLOW_OK)
    return Fail(step, QStringLiteral("the audio source takes no more"));
  if (ReadBus() < 0) return Fail(step, FLastError);
  return S_OK;
}

HRESULT TExport_SinkWriter::Finalize(int32_t TimeoutMS) {
  if (const HRESULT hr = SendEndOfStream(); hr < 0) return hr;
  const HRESULT hr = PollEnd(TimeoutMS);
  if (hr != S_FALSE) return hr;
  AbandonEnd(TimeoutMS);
  return E_FAIL;
}

HRESULT TExport_SinkWriter::SendEndOfStream() {
  if (!FWriting) return Fail(QStringLiteral("sinkWriter.Finalize()"), QStringLiteral("not writing"), E_UNEXPECTED);
  FWriting = false;
  FFinished = true;
  if (FVideoSrc) gst_app_src_end_of_stream(GST_APP_SRC(FVideoSrc.get()));
  if (FAudioSrc) gst_app_src_end_of_stream(GST_APP_SRC(FAudioSrc.get()));
  return S_OK;
}

HRESULT TExport_SinkWriter::PollEnd(int32_t WaitMS) {
  const QString step = QStringLiteral("sinkWriter.Finalize()");
  if (!FFinished) return Fail(step, QStringLiteral("not writing"), E_UNEXPECTED);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  const gstown::TMessage m = FBus.WaitFor(bus.get(), GST_MESSAGE_EOS, GstClockTime(std::max(0, WaitMS)) * GST_MSECOND);
  if (!m) return S_FALSE;
  HRESULT hr = S_OK;
  if (GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR) {
    gstown::TError err;
    gst_message_parse_error(m.get(), err.out(), nullptr);
    hr = Fail(step, QString::fromUtf8(err ? err.get()->message : "error"));
  }
  FLastStep = step;
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  return hr;
}

void TExport_SinkWriter::AbandonEnd(int32_t TimeoutMS) {
  Fail(QStringLiteral("sinkWriter.Finalize()"), QStringLiteral("no end of stream within %1 ms").arg(TimeoutMS));
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

uint32_t TExport_SinkWriter::VideoQueuedFrames() const {
  if (!FVideoSrc) return 0;
  guint64 n = 0;
  g_object_get(FVideoSrc.get(), "current-level-buffers", &n, nullptr);
  return uint32_t(n);
}

