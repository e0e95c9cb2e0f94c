/*
 * Turns a media source's name into stream descriptions in an informator, or into a negative
 * HRESULT. Local RIFF WAVE files are read from their own chunks; every other source goes through a
 * blocking GStreamer discoverer run, whose stream list is then filtered and translated. Each
 * stream kept gets a media type whose subtype comes from a code for its caps, and the same
 * builders serve callers outside. The state shared between calls is the atomic run timeout and a
 * locked cache of decoder lookups, so inspections can run on several threads.
 */
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"

#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <gst/pbutils/pbutils.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace {
// These HRESULTs have the top bit set, so as int32_t they are negative. Callers rely on that when
// they test for failure with a plain < 0.
constexpr int32_t VFW_E_NOT_FOUND = int32_t(0x80040216);
constexpr int32_t VFW_E_INVALID_FILE_FORMAT = int32_t(0x8004022F);
constexpr int32_t VFW_E_UNKNOWN_FILE_TYPE = int32_t(0x80040240);
constexpr int32_t VFW_E_NO_DECOMPRESSOR = int32_t(0x80040255);
constexpr uint16_t WAVE_FORMAT_PCM = 1, WAVE_FORMAT_IEEE_FLOAT = 3, WAVE_FORMAT_ALAW = 6, WAVE_FORMAT_MULAW = 7,
                   WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Atomic because a setter may run while another thread starts a discovery. The value is read once
// per run, when its discoverer is made, so a change affects later runs only.
std::atomic<uint32_t> g_TimeoutMS{20000};

// Packs four characters with the first in the lowest byte, as they would lie in a little-endian
// file. "H264" gives 0x34363248. The array reference of length 5 makes any literal that is not
// exactly four characters a compile error.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// ---- WAV files: the "fmt " chunk is the format block ----

struct TWaveFile {
  QByteArray Format;  // 18 or 40 bytes
  int64_t DataBytes = 0;
};

// Copies the bytes instead of casting the pointer, since a position inside a byte array need not
// be aligned for a uint32_t.
uint32_t LE32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Needs the full 12-byte header: "RIFF", four size bytes that are ignored, then "WAVE". A file
// that is shorter or cannot be opened counts as not WAV.
bool IsRiffWave(const QString& Name) {
  QFile f(Name);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray h = f.read(12);
  return h.size() == 12 && h.startsWith("RIFF") && h.mid(8, 4) == "WAVE";
}

// Walks the chunks until "data" is found and fills W from "fmt " on the way. Success needs both
// chunks in that order; a file that ends before its data chunk is reported as invalid. Chunks of
// other kinds are skipped by their size.
int32_t ReadWaveFile(const QString& Name, TWaveFile& W) {
  QFile f(Name);
  if (!f.open(QIODevice::ReadOnly)) return VFW_E_NOT_FOUND;
  const int64_t size = f.size();
  if (f.read(12).size() != 12) return VFW_E_INVALID_FILE_FORMAT;
  bool haveFormat = false;
  while (f.pos() + 8 <= size) {
    const QByteArray head = f.read(8);
    if (head.size() != 8) break;
    // The unsigned 32-bit size is widened to 64 bits, so a chunk of more than 2 GiB stays positive
    // and the position sums below cannot overflow.
    const int64_t chunk = LE32(head.constData() + 4);
    const int64_t at = f.pos();
    if (head.startsWith("fmt ")) {
      // Sixteen bytes is the least the copy below needs. The upper limit keeps a damaged size
      // field from asking for a read of up to 4 GiB.
      if (chunk < 16 || chunk > 4096) return VFW_E_INVALID_FILE_FORMAT;
      QByteArray fmt = f.read(chunk);
      if (fmt.size() != chunk) return VFW_E_INVALID_FILE_FORMAT;
      TWAVEFORMATEX w{};
      std::memcpy(&w, fmt.constData(), 16);
      const bool extensible = w.wFormatTag == WAVE_FORMAT_EXTENSIBLE && chunk >= 40;
      // The block leaves here in one of two sizes. An extensible format with all its fields keeps
      // 40 bytes; anything else becomes 18, so a 16-byte chunk grows by two and a longer one is
      // cut. An extensible tag with a short chunk also ends at 18, which KnownWaveFormat then
      // turns down.
      fmt.resize(extensible ? 40 : 18, '\0');
      // With the extra bytes cut off, the extra-size field must say 0, or a reader of the block
      // would look for data behind its end.
      if (!extensible) {
        const uint16_t cb = 0;
        std::memcpy(fmt.data() + 16, &cb, 2);
      }
      W.Format = fmt;
      haveFormat = true;
    } else if (head.startsWith("data")) {
      // The data chunk ends the walk, so a format block that follows it would not be seen.
      if (!haveFormat) return VFW_E_INVALID_FILE_FORMAT;
      // A writer that never came back to fix the size leaves more than the file holds.
      W.DataBytes = std::min<int64_t>(chunk, size - at);
      return S_OK;
    }
    // Chunks are padded to an even length and the pad byte is not part of the size: a 5-byte chunk
    // starting at 20 is followed by the next header at 26. A size that leads past the end stops
    // the walk here or in the loop condition.
    if (!f.seek(at + chunk + (chunk & 1))) break;
  }
  return VFW_E_INVALID_FILE_FORMAT;
}

// Tells whether the samples are of a kind taken without asking for a decoder. For the extensible
// tag the real kind is in SubFormat, and only PCM and float are accepted there, not A-law or
// mu-law.
bool KnownWaveFormat(const TWAVEFORMATEX& w, const QByteArray& Block) {
  switch (w.wFormatTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      return true;
    case WAVE_FORMAT_EXTENSIBLE: {
      if (Block.size() < 40) return false;
      TWAVEFORMATEXTENSIBLE x{};
      std::memcpy(&x, Block.constData(), 40);
      return x.SubFormat == BaseFormGUID(WAVE_FORMAT_PCM) || x.SubFormat == BaseFormGUID(WAVE_FORMAT_IEEE_FLOAT);
    }
    default:
      return false;
  }
}

// Describes the file as a single audio stream with ID 0. The informator is touched only in the
// last step, so a failed file adds nothing to it.
int32_t InspectWave(const QString& Name, TQMT_MediaInformator& Inf) {
  TWaveFile w;
  const int32_t hr = ReadWaveFile(Name, w);
  if (hr < 0) return hr;
  TWAVEFORMATEX f{};
  std::memcpy(&f, w.Format.constData(), 18);
  // A zero byte rate would divide by zero in the duration below; the other three fields are
  // equally needed to describe the stream.
  if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nAvgBytesPerSec == 0 || f.nBlockAlign == 0)
    return VFW_E_INVALID_FILE_FORMAT;
  if (!KnownWaveFormat(f, w.Format)) return VFW_E_NO_DECOMPRESSOR;
  auto s = std::make_unique<TQMT_MediaStreamInfos>(0, nullptr);
  s->FStoredData.FStreamDescription = QStringLiteral("Audio");
  s->FStoredData.FIsAudio = true;
  TAM_MEDIA_TYPE& mt = s->FMediaType.FType;
  mt.majortype = MediaGUIDs::MEDIATYPE_Audio;
  uint32_t tag = f.wFormatTag;
  // The 40-byte copy relies on KnownWaveFormat having checked the block's size. D1 of the matched
  // SubFormat is the plain tag, so the subtype becomes that of PCM or float, while the stored
  // format block keeps the extensible tag.
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    TWAVEFORMATEXTENSIBLE x{};
    std::memcpy(&x, w.Format.constData(), 40);
    tag = x.SubFormat.D1;
  }
  mt.subtype = BaseFormGUID(tag);
  mt.formattype = MediaGUIDs::FORMAT_WaveFormatEx;
  mt.bFixedSizeSamples = true;
  mt.lSampleSize = f.nBlockAlign;
  s->FMediaType.SetFormat(w.Format.constData(), uint32_t(w.Format.size()));
  // Exact: bytes x 10^7 / bytes per second, in 128 bits so long files do not overflow.
  s->SetDuration(int64_t(((__int128)w.DataBytes * 10000000) / f.nAvgBytesPerSec));
  s->CheckStreamInfos();
  Inf.AddStreamInfos(std::move(s));
  return S_OK;
}

// ---- everything else: the discoverer ----

QString CapsName(const GstCaps* Caps, QString* Format, int32_t* Version) {
  if (!Caps || gst_caps_get_size(Caps) == 0) return QString();
  const GstStructure* st = gst_caps_get_structure(Caps, 0);
  if (Format)
    if (const gchar* f = gst_structure_get_string(st, "format")) *Format = QString::fromUtf8(f);
  if (Version) {
    gint v = 0;
    if (gst_structure_get_int(st, "mpegversion", &v)) *Version = v;
  }
  return QString::fromUtf8(gst_structure_get_name(st));
}

std::unique_ptr<TQMT_MediaStreamInfos> VideoStream(GstDiscovererVideoInfo* V, int32_t ID, int64_t Duration,
                                                   uint32_t Code) {
  return MakeVideoStreamInfos(ID, int32_t(gst_discoverer_video_info_get_width(V)),
                              int32_t(gst_discoverer_video_info_get_height(V)),
                              gst_discoverer_video_info_get_framerate_num(V),
                              gst_discoverer_video_info_get_framerate_denom(V), Duration, Code);
}

std::unique_ptr<TQMT_MediaStreamInfos> AudioStream(GstDiscovererAudioInfo* A, int32_t ID, int64_t Duration,
                                                   uint32_t Code) {
  return MakeAudioStreamInfos(ID, gst_discoverer_audio_info_get_channels(A),
                              gst_discoverer_audio_info_get_sample_rate(A), gst_discoverer_audio_info_get_depth(A),
                              gst_discoverer_audio_info_get_bitrate(A), Duration, Code);
}

// Maps a run's outcome to the HRESULTs of this module. The discoverer's own result decides first;
// only for a general failure is the GError looked at, to tell an unrecognised type or an absent
// decoder from a file that is simply unusable. E may be null.
int32_t ResultOf(GstDiscovererResult R, const GError* E) {
  switch (R) {
    case GST_DISCOVERER_OK:
      return S_OK;
    case GST_DISCOVERER_MISSING_PLUGINS:
      return VFW_E_NO_DECOMPRESSOR;
    case GST_DISCOVERER_TIMEOUT:
      return VFW_E_TIMEOUT;
    case GST_DISCOVERER_URI_INVALID:
      return VFW_E_UNKNOWN_FILE_TYPE;
    default:
      if (E && E->domain == GST_STREAM_ERROR && (E->code == GST_STREAM_ERROR_TYPE_NOT_FOUND ||
                                                  E->code == GST_STREAM_ERROR_WRONG_TYPE))
        return VFW_E_UNKNOWN_FILE_TYPE;
      if (E && E->domain == GST_CORE_ERROR && E->code == GST_CORE_ERROR_MISSING_PLUGIN) return VFW_E_NO_DECOMPRESSOR;
      if (E && E->domain == GST_STREAM_ERROR && E->code == GST_STREAM_ERROR_CODEC_NOT_FOUND)
        return VFW_E_NO_DECOMPRESSOR;
      return VFW_E_INVALID_FILE_FORMAT;
  }
}

QString UriOf(const QString& Name) {
  return IsURLLikeName(Name) ? Name : QUrl::fromLocalFile(QFileInfo(Name).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// Result starts as a failure, so a run that ends early, before a discoverer exists, is reported as
// one. Info can be set even when Result is negative.
struct TDiscovery {
  gstown::TGObject<GstDiscovererInfo> Info;
  int32_t Result = VFW_E_INVALID_FILE_FORMAT;
};

// Blocks the calling thread until the discoverer is done or the timeout has passed. GStreamer must
// be initialised before the first call into it, hence EnsureGStreamer at the top.
TDiscovery Discover(const QString& Name) {
  EnsureGStreamer();
  TDiscovery d;
  gstown::TError err;
  // One discoverer per run: a run is a few milliseconds, and runs on several threads stay apart.
  const gstown::TGObject<GstDiscoverer> disc(
      gstown::Adopt, gst_discoverer_new(GstClockTime(g_TimeoutMS.load()) * GST_MSECOND, err.out()));
  if (!disc) return d;
  const QByteArray uri = UriOf(Name).toUtf8();
  d.Info = gstown::TGObject<GstDiscovererInfo>(gstown::Adopt,
                                               gst_discoverer_discover_uri(disc.get(), uri.constData(), err.out()));
  // No info at all counts as a general error, so ResultOf then goes by the GError alone.
  const GstDiscovererResult r = d.Info ? gst_discoverer_info_get_result(d.Info.get()) : GST_DISCOVERER_ERROR;
  d.Result = ResultOf(r, err.get());
  return d;
}

// A compressed stream is of use only when some decoder takes it.
bool HasDecoderFor(const GstCaps* Caps, const QString& Name) {
  // Raw streams need no decoder, and answering here keeps them out of the lock and the cache.
  if (Name == QLatin1String("audio/x-raw") || Name == QLatin1String("video/x-raw")) return true;
  static std::mutex lock;
  static QHash<QString, bool> known;
  // Held during the registry search too, so two threads cannot change the hash at once or both
  // search for the same name.
  std::scoped_lock l(lock);
  const auto it = known.constFind(Name);
  if (it != known.constEnd()) return *it;
  const gstown::TFeatureList decoders(
      gstown::Adopt, gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL));
  // The list holds decoders of at least marginal rank. With FALSE, a sink pad whose caps merely
  // overlap the stream's is enough. An empty GList is a null pointer, which is why the test below
  // means "none found".
  const gstown::TFeatureList fitting(gstown::Adopt,
                                     gst_element_factory_list_filter(decoders.get(), Caps, GST_PAD_SINK, FALSE));
  const bool found = fitting.get() != nullptr;
  known.insert(Name, found);
  return found;
}

// The list owns a reference to each stream info, so it has to be released with the discoverer's
// own function; freeing just the list nodes would leak the infos.
struct TStreamListTraits {
  static void Unref(GList* L) { gst_discoverer_stream_info_list_free(L); }
};
using TStreamList = gstown::TOwner<GList, TStreamListTraits>;

// Adds the usable audio and video streams and passes over the rest. One usable stream is enough
// for S_OK, even if others lack a decoder.
int32_t InspectDiscovered(GstDiscovererInfo* Info, TQMT_MediaInformator& Inf) {
  const GstClockTime ns = gst_discoverer_info_get_duration(Info);
  // GStreamer counts nanoseconds, the media types 100 ns units: 2500000000 becomes 25000000. An
  // unknown duration is passed on as 0.
  const int64_t duration = GST_CLOCK_TIME_IS_VALID(ns) ? int64_t(ns / 100) : 0;
  const TStreamList streams(gstown::Adopt, gst_discoverer_info_get_stream_list(Info));
  GList* list = streams.get();
  int32_t id = 0, missing = 0;
  for (GList* it = list; it; it = it->next) {
    auto* si = static_cast<GstDiscovererStreamInfo*>(it->data);
    const bool video = GST_IS_DISCOVERER_VIDEO_INFO(si), audio = GST_IS_DISCOVERER_AUDIO_INFO(si);
    // Subtitles and other kinds are neither numbered nor counted as missing, so a file with
    // nothing else ends as an invalid format.
    if (!video && !audio) continue;
    const gstown::TCaps caps(gstown::Adopt, gst_discoverer_stream_info_get_caps(si));
    QString format;
    int32_t version = 0;
    const QString name = CapsName(caps.get(), &format, &version);
    const uint32_t code = MediaTypeCodeForCaps(name, format, version);
    if (code == 0 || !HasDecoderFor(caps.get(), name)) {
      ++missing;
      continue;
    }
    std::unique_ptr<TQMT_MediaStreamInfos> s =
        video ? VideoStream(GST_DISCOVERER_VIDEO_INFO(si), id, duration, code)
              : AudioStream(GST_DISCOVERER_AUDIO_INFO(si), id, duration, code);
    // A stream without a size, rate or channels is dropped without counting as missing. The ID
    // rises only after a stream was added, so IDs run from 0 without gaps and id is also the
    // number of streams.
    if (!s) continue;
    Inf.AddStreamInfos(std::move(s));
    ++id;
  }
  if (id > 0) return S_OK;
  return missing > 0 ? VFW_E_NO_DECOMPRESSOR : VFW_E_INVALID_FILE_FORMAT;
}
}  // namespace

std::unique_ptr<TQMT_MediaStreamInfos> MakeVideoStreamInfos(int32_t ID, int32_t w, int32_t h, uint32_t num,
                                                            uint32_t den, int64_t Duration, uint32_t Code) {
  if (w <= 0 || h <= 0) return nullptr;
  auto s = std::make_unique<TQMT_MediaStreamInfos>(ID, nullptr);
  s->FStoredData.FStreamDescription = QStringLiteral("Video");
  s->FStoredData.FIsVideo = true;
  TAM_MEDIA_TYPE& mt = s->FMediaType.FType;
  mt.majortype = MediaGUIDs::MEDIATYPE_Video;
  mt.subtype = BaseFormGUID(Code);
  mt.formattype = MediaGUIDs::FORMAT_VideoInfo;
  mt.bTemporalCompression = true;
  TVIDEOINFOHEADER vi{};
  vi.rcSource = vi.rcTarget = TRECT32{0, 0, w, h};
  // Time per frame in 100 ns units, rounded to the nearest: 25/1 gives 400000 and 30000/1001 gives
  // 333667. A frame rate numerator of 0 gives 0 instead of a division by zero.
  vi.AvgTimePerFrame = num > 0 ? int64_t(std::llround(1e7 * double(den) / double(num))) : 0;
  vi.bmiHeader.biSize = sizeof(TBITMAPINFOHEADER);
  vi.bmiHeader.biWidth = w;
  vi.bmiHeader.biHeight = h;
  vi.bmiHeader.biPlanes = 1;
  // The size is stated for a decoded 24-bit picture, even when biCompression names a codec: 640 x
  // 480 gives 921600 bytes.
  vi.bmiHeader.biBitCount = 24;
  vi.bmiHeader.biCompression = Code;
  vi.bmiHeader.biSizeImage = uint32_t(w) * uint32_t(h) * 3;
  s->FMediaType.SetFormat(&vi, sizeof(vi));
  s->SetDuration(Duration);
  s->CheckStreamInfos();
  return s;
}

std::unique_ptr<TQMT_MediaStreamInfos> MakeAudioStreamInfos(int32_t ID, uint32_t channels, uint32_t rate,
                                                            uint32_t depth, uint32_t bitrate, int64_t Duration,
                                                            uint32_t Code) {
  // The wave format stores the channel count in 16 bits, so a larger number is refused and not cut
  // down.
  if (channels == 0 || rate == 0 || channels > 0xFFFF) return nullptr;
  const bool raw = Code == WAVE_FORMAT_PCM || Code == WAVE_FORMAT_IEEE_FLOAT;
  if (!raw) depth = 16;  // what a decoder of the platform hands on
  auto s = std::make_unique<TQMT_MediaStreamInfos>(ID, nullptr);
  s->FStoredData.FStreamDescription = QStringLiteral("Audio");
  s->FStoredData.FIsAudio = true;
  TAM_MEDIA_TYPE& mt = s->FMediaType.FType;
  mt.majortype = MediaGUIDs::MEDIATYPE_Audio;
  mt.subtype = BaseFormGUID(Code);
  mt.formattype = MediaGUIDs::FORMAT_WaveFormatEx;
  TWAVEFORMATEX w{};
  w.wFormatTag = uint16_t(Code);
  w.nChannels = uint16_t(channels);
  w.nSamplesPerSec = rate;
  w.wBitsPerSample = uint16_t(raw ? depth : 0);
  w.nBlockAlign = uint16_t(raw ? channels * depth / 8 : 1);
  // Raw stereo at 48000 Hz and 16 bits has blocks of 4 bytes and so 192000 bytes per second. A
  // compressed stream of 128000 bits per second gets 16000, and 0 if its bitrate was reported as
  // 0.
  w.nAvgBytesPerSec = raw ? rate * w.nBlockAlign : bitrate / 8;
  s->FMediaType.SetFormat(&w, sizeof(w));
  s->SetDuration(Duration);
  s->CheckStreamInfos();
  return s;
}

// Names whose code depends on another field are decided first, the rest by an exact match in the
// table. A result of 0 makes the inspection skip the stream, so a new codec needs an entry here as
// well as an installed decoder.
uint32_t MediaTypeCodeForCaps(const QString& N, const QString& Format, int32_t Version) {
  struct TEntry {
    const char* Caps;
    uint32_t Code;
  };
  static constexpr TEntry kTable[] = {
      {"video/x-vp8", FourCC("VP80")},    {"video/x-vp9", FourCC("VP90")},   {"video/x-theora", FourCC("theo")},
      {"video/x-h264", FourCC("H264")},   {"video/x-h265", FourCC("HEVC")},  {"video/x-av1", FourCC("AV01")},
      {"image/jpeg", FourCC("MJPG")},     {"video/x-h263", FourCC("H263")},  {"video/x-divx", FourCC("DIVX")},
      {"video/x-xvid", FourCC("XVID")},   {"audio/x-vorbis", 0x674F},        {"audio/x-opus", 0x704F},
      {"audio/x-flac", 0xF1AC},           {"audio/x-ac3", 0x2000},           {"audio/x-alaw", WAVE_FORMAT_ALAW},
      {"audio/x-mulaw", WAVE_FORMAT_MULAW}};
  // GStreamer's float formats begin with F, as in F32LE; integer ones such as S16LE or U8, and an
  // empty format, count as PCM.
  if (N == QLatin1String("audio/x-raw"))
    return Format.startsWith(QLatin1Char('F')) ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
  // Versions 2 and 4 share one tag. Any other version, including the 0 that stands for an absent
  // field, takes the second.
  if (N == QLatin1String("audio/mpeg")) return Version == 4 || Version == 2 ? 0xFF : 0x55;
  if (N == QLatin1String("video/mpeg")) return Version == 4 ? FourCC("MP4V") : Version == 2 ? FourCC("MPG2") : FourCC("MPG1");
  // Raw video (a camera's YUY2 or NV12): the format's own four characters, padded with blanks.
  if (N == QLatin1String("video/x-raw") && !Format.isEmpty()) {
    // The blanks also guarantee four characters to index: "RGB" becomes "RGB ", while "NV12" stays
    // as it is and gives 0x3231564E.
    const QByteArray f = (Format.toLatin1() + "    ").left(4);
    return uint32_t(uint8_t(f[0])) | uint32_t(uint8_t(f[1])) << 8 | uint32_t(uint8_t(f[2])) << 16 |
           uint32_t(uint8_t(f[3])) << 24;
  }
  for (const TEntry& e : kTable)
    if (N == QLatin1String(e.Caps)) return e.Code;
  return 0;
}

void SetMediaInspectionTimeoutMS(uint32_t TimeoutMS) { g_TimeoutMS.store(TimeoutMS); }
uint32_t MediaInspectionTimeoutMS() { return g_TimeoutMS.load(); }

// The name checks come first, so a missing local file is reported at once without starting
// GStreamer; a URL is left for the discoverer to try. A file with a WAV header is settled by its
// chunks alone, and a failure there is final, with no second attempt by the discoverer.
int32_t InspectMediaSourceWithGStreamer(TQMT_MediaInformator& Inf) {
  const QString name = Inf.SourceName();
  if (name.isEmpty()) return VFW_E_NOT_FOUND;
  const bool url = IsURLLikeName(name);
  if (!url && !FileExistsEx(name)) return VFW_E_NOT_FOUND;
  // The discoverer names a WAV only "audio/x-wav"; its own chunk says everything.
  if (!url && IsRiffWave(name)) return InspectWave(name, Inf);
  TDiscovery d = Discover(name);
  if (d.Result < 0 || !d.Info) return d.Result < 0 ? d.Result : VFW_E_INVALID_FILE_FORMAT;
  return InspectDiscovered(d.Info.get(), Inf);
}

// Reports the outcome of the run itself. Stream codes and decoders are not checked, so a file can
// pass here and still be refused by the full inspection.
bool DiscoverWithGStreamerOnly(const QString& FileName) { return Discover(FileName).Result >= 0; }

bool IsRiffWaveFile(const QString& FileName) { return IsRiffWave(FileName); }
int32_t InspectWaveFile(const QString& FileName, TQMT_MediaInformator& Informator) {
  return InspectWave(FileName, Informator);
}
