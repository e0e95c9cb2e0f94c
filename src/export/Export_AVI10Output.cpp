/*
 * Writes an AVI file with at most one video and one audio stream, using small GStreamer pipelines
 * where the data has to change form. Setup must come first: it opens the file, asks the choosers,
 * creates the streams and decides for each whether a converter is needed. Frames and blocks then
 * go either straight to the writer or through their converter, and a stream index below zero makes
 * the write calls return at once. Release collects the remaining audio before it closes the file,
 * and the destructor calls it too.
 */
#include "export/Export_AVI10Output.h"

#include "core/Globale_Definitionen_Log.h"
#include "export/Export_WaveFormatBlocks.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Options and OutCaps are pasted directly behind the factory name in the pipeline text, so they
// bring their own leading space or " ! " and may be empty. The avenc_mpeg4 row gives "avenc_mpeg4
// max-bframes=0 ! appsink ...".
struct TCompressorRow {
  const char* Factory;
  const char* FourCC;
  const char* Options;  // one frame in, one frame out
  const char* OutCaps;
};
constexpr TCompressorRow kCompressors[] = {
    {"avenc_mjpeg", "MJPG", "", ""},
    {"x264enc", "H264", " tune=zerolatency", " ! video/x-h264,stream-format=byte-stream,alignment=au"},
    {"avenc_mpeg4", "FMP4", " max-bframes=0", ""},
    {"avenc_huffyuv", "HFYU", "", ""},
};

bool HaveFactory(const char* Name) { return gstown::HasFactory(Name); }

// A null result covers full frames as well as unknown names; Setup takes it as the sign to write
// uncompressed.
const TCompressorRow* FindCompressor(const QString& Name) {
  for (const TCompressorRow& r : kCompressors)
    if (Name == QLatin1String(r.Factory)) return &r;
  return nullptr;
}

constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x55;

// Reads the header in place, so the array must hold at least its 18 bytes; Setup tests the size
// before it calls this.
const TWAVEFORMATEX& Wfx(const QByteArray& B) { return *reinterpret_cast<const TWAVEFORMATEX*>(B.constData()); }

// Float samples are recognised by the format tag or, with the extensible tag, by the first field
// of the subformat. Integer samples are unsigned up to 8 bits and signed above, as is usual in
// wave data, so 16 bits give S16LE.
QString RawAudioCaps(const TWAVEFORMATEXTENSIBLE& F) {
  const bool fl = F.Format.wFormatTag == 3 ||
                  (F.Format.wFormatTag == 0xFFFE && F.SubFormat.D1 == 3);
  const GstAudioFormat fmt = fl ? (F.Format.wBitsPerSample == 64 ? GST_AUDIO_FORMAT_F64LE : GST_AUDIO_FORMAT_F32LE)
                                : gst_audio_format_build_integer(F.Format.wBitsPerSample > 8, G_LITTLE_ENDIAN,
                                                                 F.Format.wBitsPerSample, F.Format.wBitsPerSample);
  GstAudioInfo info;
  gst_audio_info_set_format(&info, fmt, int(F.Format.nSamplesPerSec), int(F.Format.nChannels), nullptr);
  const gstown::TCaps caps(gstown::Adopt, gst_audio_info_to_caps(&info));
  const gstown::TText s(gstown::Adopt, gst_caps_to_string(caps.get()));
  return QString::fromUtf8(s.get());
}

}  // namespace

// appsrc ! ... ! appsink, driven by hand from the run's thread.
struct TExport_AVI10Output::TConverter {
  gstown::TElement Pipe;
  gstown::TElement SrcOwner, SinkOwner;
  GstElement* Src = nullptr;
  GstElement* Sink = nullptr;
  int64_t Pushed = 0;

  // Pipe is set only after parsing, finding both ends and starting have all worked, and operator
  // bool tests just that. Callers must check it before pushing, because Src and Sink may be null
  // otherwise.
  explicit TConverter(const QString& Description) {
    gstown::TError err;
    gstown::TElement p(gstown::Sink, gst_parse_launch(Description.toUtf8().constData(), err.out()));
    if (err) {
      LogEntry(QStringLiteral("AVI (1.0) converter: %1").arg(QString::fromUtf8(err.get()->message)));
      return;
    }
    if (!p) return;
    // gst_bin_get_by_name returns a new reference, which the two owners hold; Src and Sink are
    // only borrowed from them.
    SrcOwner = gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "in"));
    SinkOwner = gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "out"));
    Src = SrcOwner.get();
    Sink = SinkOwner.get();
    if (Src && Sink && gst_element_set_state(p.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) Pipe = std::move(p);
  }
  ~TConverter() {
    if (Pipe) gst_element_set_state(Pipe.get(), GST_STATE_NULL);
  }
  explicit operator bool() const { return bool(Pipe); }
  // The data is copied into a new buffer, so the caller may reuse its memory on return.
  // gst_app_src_push_buffer takes over the buffer even when it fails, hence no unref here.
  bool Push(const uint8_t* Data, size_t Bytes, GstClockTime Pts, GstClockTime Duration) {
    GstBuffer* b = gst_buffer_new_allocate(nullptr, Bytes, nullptr);
    gst_buffer_fill(b, 0, Data, Bytes);
    GST_BUFFER_PTS(b) = Pts;
    GST_BUFFER_DURATION(b) = Duration;
    ++Pushed;
    return gst_app_src_push_buffer(GST_APP_SRC(Src), b) == GST_FLOW_OK;
  }
  // The next output, waiting at most Timeout; empty when none. KeyFrame from the delta flag.
  QByteArray Pull(GstClockTime Timeout, bool* KeyFrame = nullptr) {
    // Gives null on a timeout and also at end of stream, so callers read an empty result as
    // nothing more for now. KeyFrame then keeps the value the caller gave it.
    const gstown::TSample s(gstown::Adopt, gst_app_sink_try_pull_sample(GST_APP_SINK(Sink), Timeout));
    if (!s) return {};
    QByteArray out;
    GstBuffer* b = gst_sample_get_buffer(s.get());
    if (const gstown::TBufferMap m{b, GST_MAP_READ}) out = QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()));
    if (KeyFrame) *KeyFrame = !(b && GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DELTA_UNIT));
    return out;
  }
  void EndOfStream() { gst_app_src_end_of_stream(GST_APP_SRC(Src)); }
};

QStringList AVI10_VideoCompressors() {
  QStringList out{QString::fromLatin1(kAVI10FullFrames)};
  for (const TCompressorRow& r : kCompressors)
    if (HaveFactory(r.Factory)) out << QString::fromLatin1(r.Factory);
  return out;
}

uint32_t AVI10_CompressorFourCC(const QString& Compressor) {
  const TCompressorRow* row = FindCompressor(Compressor);
  if (!row) return 0;
  uint32_t code = 0;
  // Copies the letters in memory order, so on a little-endian machine "MJPG" becomes 0x47504A4D
  // and the file again shows the letters in reading order.
  std::memcpy(&code, row->FourCC, 4);
  return code;
}

QString AVI10_CompressorOfFourCC(uint32_t FourCC) {
  for (const TCompressorRow& r : kCompressors)
    if (FourCC != 0 && std::memcmp(&FourCC, r.FourCC, 4) == 0) return QString::fromLatin1(r.Factory);
  return QString();
}

QString AVI10_AudioFormatName(const QByteArray& Format) {
  // Starts from zeros and copies no more than the array holds, so a short block reads as zero
  // fields instead of running past its end.
  TWAVEFORMATEX w{};
  std::memcpy(&w, Format.constData(), std::min<size_t>(sizeof(w), size_t(Format.size())));
  return QStringLiteral("%1: %2 Hz, %3 bit, %4 ch")
      .arg(w.wFormatTag == WAVE_FORMAT_MPEGLAYER3 ? QStringLiteral("MPEG Layer-3") : QStringLiteral("PCM"))
      .arg(w.nSamplesPerSec)
      .arg(w.wBitsPerSample)
      .arg(w.nChannels);
}

bool TAVI10RememberingChoosers::ChooseVideoCompressor(QString& Compressor) {
  const QString remembered = AVI10_CompressorOfFourCC(FOptions.fccHandler);
  // The remembered encoder is suggested only if this machine still has it; otherwise the caller's
  // preset stands.
  if (!remembered.isEmpty() && AVI10_VideoCompressors().contains(remembered)) Compressor = remembered;
  if (!FInner.ChooseVideoCompressor(Compressor)) return false;
  const uint32_t code = AVI10_CompressorFourCC(Compressor);
  // Options stored for another compressor do not carry over.
  if (code != FOptions.fccHandler) FOptions = TAVI10VideoOptions{code};
  return true;
}

bool TAVI10RememberingChoosers::ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE& Mixed, QByteArray& Format) {
  // The preset is a display name, not the format bytes. If the current mix offers no format of
  // that name, Format stays as it came in.
  if (!FAudioPreset.isEmpty())
    for (const QByteArray& f : AVI10_AudioFormats(Mixed))
      if (AVI10_AudioFormatName(f) == FAudioPreset) Format = f;
  if (!FInner.ChooseAudioFormat(Mixed, Format)) return false;
  FAudioPreset = AVI10_AudioFormatName(Format);
  return true;
}

std::vector<QByteArray> AVI10_AudioFormats(const TWAVEFORMATEXTENSIBLE& Mixed) {
  const TWAVEFORMATEX& m = Mixed.Format;
  // Copies the 18 header bytes plus the extension, capped at the 22 bytes the structure has room
  // for: cbSize 0 gives 18 bytes, cbSize 22 gives 40. Setup relies on this entry being first to
  // see that no conversion is needed.
  std::vector<QByteArray> out{QByteArray(reinterpret_cast<const char*>(&Mixed), 18 + std::min<int>(m.cbSize, 22))};
  // Drops entries that are equal byte for byte. For a stereo mix at 44100 Hz the first two PCM
  // forms below are the same, and only one is listed.
  auto add = [&](const QByteArray& f) {
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  const uint16_t ch = std::min<uint16_t>(m.nChannels, 2);
  add(WaveFormatBlock_PCM(ch, m.nSamplesPerSec, 16));
  add(WaveFormatBlock_PCM(2, 44100, 16));
  add(WaveFormatBlock_PCM(1, m.nSamplesPerSec, 16));
  if (HaveFactory("lamemp3enc") && (m.nSamplesPerSec == 32000 || m.nSamplesPerSec == 44100 || m.nSamplesPerSec == 48000))
    add(WaveFormatBlock_MP3(ch, m.nSamplesPerSec, 128000));
  return out;
}

TExport_AVI10Output::TExport_AVI10Output(IAVI10Choosers& Choosers) : FChoosers(Choosers) {}

TExport_AVI10Output::~TExport_AVI10Output() { Release(); }

// An error thrown midway leaves the file open until Release or the destructor runs. Cancelling the
// video chooser releases at once and returns false, whereas refusing the audio format is raised as
// an error.
bool TExport_AVI10Output::Setup(const TAVI10Setup& S) {
  EnsureGStreamer();
  CheckAVIResult(FWriter.Open(S.FileName), QStringLiteral("AVIFileOpen failed"));
  if (S.IncludeVideo) {
    FRowBytes = uint32_t(S.Width * S.BytesPerPixel);
    // DIB rows fill a multiple of four bytes: 101 pixels of 3 bytes are 303 bytes and take 304 in
    // the file.
    FStride = AVI10_DIBStride(FRowBytes);
    FHeight = S.Height;
    FFrameBytes = FStride * uint32_t(S.Height);
    TAVIStreamInfo v;
    std::memcpy(v.fccType, "vids", 4);
    v.dwScale = 100;
    // The rate is kept in hundredths of a frame over the scale of 100, so 29.97 becomes 2997 and
    // 23.976 is rounded to 2398.
    v.dwRate = uint32_t(std::lround(S.VideoFPS * 100));
    v.dwSuggestedBufferSize = FFrameBytes;
    v.Width = int16_t(S.Width);
    v.Height = int16_t(S.Height);
    v.Name = QStringLiteral("Video data");
    QString compressor = QString::fromLatin1(kAVI10FullFrames);
    if (!FChoosers.ChooseVideoCompressor(compressor)) {
      Release();
      return false;
    }
    const TCompressorRow* row = FindCompressor(compressor);
    TBITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = S.Width;
    bi.biHeight = S.Height;
    bi.biPlanes = 1;
    bi.biBitCount = uint16_t(S.BytesPerPixel * 8);
    bi.biSizeImage = FFrameBytes;
    if (row) {
      std::memcpy(v.fccHandler, row->FourCC, 4);
      std::memcpy(&bi.biCompression, row->FourCC, 4);
      bi.biBitCount = 24;
      bi.biSizeImage = uint32_t(S.Width * S.Height * 3);
      const char* fmt = S.BytesPerPixel == 3 ? "BGR" : "BGRA";
      FVideoEncoder = std::make_unique<TConverter>(
          QStringLiteral("appsrc name=in format=time caps=video/x-raw,format=%1,width=%2,height=%3,framerate=%4/100 ! "
                         "videoconvert ! %5%6%7 ! appsink name=out sync=false")
              .arg(QLatin1String(fmt)).arg(S.Width).arg(S.Height).arg(v.dwRate)
              .arg(QLatin1String(row->Factory), QLatin1String(row->Options), QLatin1String(row->OutCaps)));
      if (!*FVideoEncoder) CheckAVIResult(AVIERR_BADPARAM, QStringLiteral("AVIMakeCompressedStream failed"));
    } else {
      FFrameBuffer.assign(FFrameBytes, 0);
    }
    FVideoStream = FWriter.CreateStream(v);
    // CreateStream returns either the stream index or a negative error, so an index is passed on
    // as 0, meaning success.
    CheckAVIResult(FVideoStream < 0 ? FVideoStream : 0, QStringLiteral("AVIFileCreateStream failed"));
    CheckAVIResult(FWriter.SetFormat(FVideoStream, &bi, sizeof bi), QStringLiteral("AVIStreamSetFormat failed"));
  }
  if (S.IncludeAudio) {
    const std::vector<QByteArray> offered = AVI10_AudioFormats(S.Mixed);
    QByteArray chosen = offered.front();
    // The answer must equal an offered format byte for byte, because the converter below is built
    // only for those forms.
    if (!FChoosers.ChooseAudioFormat(S.Mixed, chosen) || chosen.size() < 18 ||
        std::find(offered.begin(), offered.end(), chosen) == offered.end())
      CheckAVIResult(AVIERR_BADPARAM, QStringLiteral("acmFormatChoose failed"));
    FAudioFormat = chosen;
    // At least 1, since WriteBlock divides by it.
    FMixedBytesPerSec = std::max<uint32_t>(1, S.Mixed.Format.nAvgBytesPerSec);
    FAudioPushedBytes = 0;
    // Choosing the mixed format itself means no converter is made, and WriteBlock then writes the
    // blocks as they come.
    FAudioIdentity = chosen == offered.front();
    const TWAVEFORMATEX& w = Wfx(chosen);
    TAVIStreamInfo a;
    std::memcpy(a.fccType, "auds", 4);
    // Rate over scale gives blocks per second: 16-bit stereo at 48000 Hz has 192000 / 4 = 48000.
    a.dwScale = w.nBlockAlign;
    a.dwRate = w.nAvgBytesPerSec;
    a.dwSampleSize = w.nBlockAlign;
    a.dwSuggestedBufferSize = S.AudioBufferBytes;
    a.Name = QStringLiteral("Audio data");
    FAudioStream = FWriter.CreateStream(a);
    CheckAVIResult(FAudioStream < 0 ? FAudioStream : 0, QStringLiteral("AVIFileCreateStream failed"));
    CheckAVIResult(FWriter.SetFormat(FAudioStream, chosen.constData(), uint32_t(chosen.size())),
                   QStringLiteral("AVIStreamSetFormat failed"));
    if (!FAudioIdentity) {
      const QString target = w.wFormatTag == WAVE_FORMAT_MPEGLAYER3
                                 ? QStringLiteral("lamemp3enc target=bitrate cbr=true bitrate=128 ! audio/mpeg,rate=%1,channels=%2")
                                       .arg(w.nSamplesPerSec).arg(w.nChannels)
                                 : QStringLiteral("audio/x-raw,format=S16LE,rate=%1,channels=%2,layout=interleaved")
                                       .arg(w.nSamplesPerSec).arg(w.nChannels);
      FAudioConverter = std::make_unique<TConverter>(
          QStringLiteral("appsrc name=in format=time caps=\"%1\" ! audioconvert ! audioresample ! %2 ! appsink name=out sync=false")
              .arg(RawAudioCaps(S.Mixed), target));
      if (!*FAudioConverter) CheckAVIResult(AVIERR_BADPARAM, QStringLiteral("acmStreamOpen failed"));
    }
  }
  return true;
}

// With an encoder each frame is pushed and its result awaited before returning, up to ten seconds.
// This needs an encoder that holds no frames back, which is why the compressor table switches off
// lookahead and B-frames. Without one the rows are turned bottom-up into the frame buffer, as an
// uncompressed DIB expects.
void TExport_AVI10Output::WriteFrame(const uint8_t* Data, uint32_t Pitch, int64_t Position, int64_t* EncodedBytes) {
  if (EncodedBytes) *EncodedBytes = 0;
  if (FVideoStream < 0 || !Data) return;
  if (FVideoEncoder) {
    // The encoder takes the frame as it is, top row first, packed rows.
    std::vector<uint8_t> packed(size_t(FRowBytes) * size_t(FHeight));
    for (int32_t r = 0; r < FHeight; ++r)
      std::memcpy(&packed[size_t(r) * FRowBytes], Data + size_t(r) * Pitch, std::min(Pitch, FRowBytes));
    const GstClockTime d = GST_SECOND / 25;
    bool key = true;
    QByteArray out;
    if (FVideoEncoder->Push(packed.data(), packed.size(), GstClockTime(Position) * d, d))
      out = FVideoEncoder->Pull(10 * GST_SECOND, &key);
    if (out.isEmpty()) CheckAVIResult(AVIERR_FILEWRITE, QStringLiteral("AVIStreamWrite video failed"));
    CheckAVIResult(FWriter.Write(FVideoStream, Position, out.constData(), uint32_t(out.size()), key, EncodedBytes),
                   QStringLiteral("AVIStreamWrite video failed"));
    return;
  }
  AVI10_CopyFrameBottomUp(Data, Pitch, FRowBytes, uint32_t(FHeight), FFrameBuffer.data());
  CheckAVIResult(FWriter.Write(FVideoStream, Position, FFrameBuffer.data(), FFrameBytes, true, EncodedBytes),
                 QStringLiteral("AVIStreamWrite video failed"));
}

void TExport_AVI10Output::WriteAudioOut(const QByteArray& Encoded, int64_t* EncodedBytes) {
  int64_t n = 0;
  // FAudioBlocks is the write position and moves on only after a successful write. The byte count
  // is added up rather than set, since one mixed block may yield several encoded pieces;
  // WriteBlock zeroes it first.
  CheckAVIResult(FWriter.Write(FAudioStream, FAudioBlocks, Encoded.constData(), uint32_t(Encoded.size()), true, &n),
                 QStringLiteral("AVIStreamWrite audio failed"));
  ++FAudioBlocks;
  if (EncodedBytes) *EncodedBytes += n;
}

void TExport_AVI10Output::WriteBlock(const uint8_t* Data, uint32_t Bytes, int64_t* EncodedBytes) {
  if (EncodedBytes) *EncodedBytes = 0;
  if (FAudioStream < 0 || !Data || Bytes == 0) return;
  if (!FAudioConverter) {
    // fromRawData does not copy; that is enough because Data only has to last for this call.
    WriteAudioOut(QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Bytes)), EncodedBytes);
    return;
  }
  // Start and end both come from the running byte total, so each block begins exactly where the
  // last one ended and rounding does not build up. At 192000 bytes per second, blocks of 19200
  // bytes cover 0 to 0.1 s, then 0.1 to 0.2 s.
  const GstClockTime pts = gst_util_uint64_scale(FAudioPushedBytes, GST_SECOND, FMixedBytesPerSec);
  FAudioPushedBytes += Bytes;
  const GstClockTime end = gst_util_uint64_scale(FAudioPushedBytes, GST_SECOND, FMixedBytesPerSec);
  if (!FAudioConverter->Push(Data, Bytes, pts, end - pts))
    CheckAVIResult(AVIERR_FILEWRITE, QStringLiteral("acmStreamConvert failed"));
  // The converter runs on its own thread: what it has made so far goes in now, the rest later.
  for (QByteArray out = FAudioConverter->Pull(0); !out.isEmpty(); out = FAudioConverter->Pull(0))
    WriteAudioOut(out, EncodedBytes);
}

void TExport_AVI10Output::Release() {
  // The remaining audio has to be written while the file is still open, so this comes before
  // Close. A second call finds no converter and a closed writer and does nothing more.
  if (FAudioConverter && FWriter.IsOpen()) {
    FAudioConverter->EndOfStream();
    try {
      // Ends as soon as the sink reports end of stream; the five seconds only limit the wait for a
      // converter that delivers nothing.
      for (QByteArray out = FAudioConverter->Pull(5 * GST_SECOND); !out.isEmpty(); out = FAudioConverter->Pull(5 * GST_SECOND))
        WriteAudioOut(out, nullptr);
    } catch (const EAVIError& e) {
      LogEntry(QStringLiteral("AVI (1.0): %1").arg(QString::fromUtf8(e.what())));
    }
  }
  FAudioConverter.reset();
  FVideoEncoder.reset();
  if (FWriter.IsOpen()) FWriter.Close();
  FFrameBuffer.clear();
  FVideoStream = FAudioStream = -1;
}
