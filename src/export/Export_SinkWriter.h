#pragma once
// The export's writing side: one GStreamer pipeline from two app sources ("Out0" video, "Out1"
// audio) through converters and encoders into the muxer that the file's ending names.

#include "media_types/QMT_GStreamer_Owners.h"
#include "platform/Win32_Types.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

// Media Foundation's code for a media type that no transform can take.
constexpr HRESULT MF_E_INVALIDMEDIATYPE = int32_t(0xC00D36B4);

// DXGI numbers of the read-back frame formats the writer takes.
enum : int32_t {
  kExportSource_RGB10A2 = 24,
  kExportSource_BGRA = 87,
  kExportSource_BGRX = 88,
  kExportSource_NV12 = 103,
  kExportSource_P016 = 105,
  kExportSource_YUY2 = 107,
};

struct TExportVideoStream {
  QString Subtype;  // "H264", "H264_ES", "HEVC_ES", "WMV1", "WMV2", raw "NV12", "YUY2", "P016", "RGB24", "RGB32", "ARGB32"
  int32_t Width = 0;
  int32_t Height = 0;
  uint32_t FpsNumerator = 30;
  uint32_t FpsDenominator = 1;
  int32_t Bitrate = 800000;  // bits per second
  int32_t SourceFormat = kExportSource_BGRA;
};

struct TExportAudioStream {
  QString Subtype;  // "PCM", "Float", "MP3", "MPEG", "AAC", "FLAC", "Opus", "Dolby_AC3", "Dolby_AC3_SPDIF", "WMAudioV8"
  int32_t Channels = 2;
  int32_t SamplesPerSec = 48000;
  int32_t BitsPerSample = 16;  // of the delivered samples
  bool FloatSamples = false;   // the delivered samples are IEEE floats
  int32_t Bitrate = 0;         // bits per second; 0: the encoder's default
  // The chosen configuration the delivered samples are converted to; 0: as delivered.
  int32_t OutChannels = 0, OutSamplesPerSec = 0, OutBitsPerSample = 0;
};

// The muxer element for a file name's ending (case ignored); empty for an unknown ending, "-" for
// an ending whose file is the encoder's output itself (.mp3, .flac, the H.264/H.265 streams).
QString ExportMuxerForFileName(const QString& FileName);
// Whether this machine has an encoder for the subtype (raw kinds count as encoders).
bool ExportHasVideoEncoder(const QString& Subtype);
bool ExportHasAudioEncoder(const QString& Subtype);
// Why nothing on this computer writes the subtype; empty when something does. GO refuses with it.
QString ExportVideoRefusal(const QString& Subtype);
QString ExportAudioRefusal(const QString& Subtype);
// Why the file FileName names cannot hold the streams chosen (an encoder's own stream, .264 or
// .mp3, holds one); empty when it can. GO refuses with it.
QString ExportFileRefusal(const QString& FileName, bool Video, bool Audio);
struct TExportAudioConfiguration {
  int32_t Channels = 2;
  int32_t SamplesPerSec = 48000;
  int32_t BitsPerSample = 16;   // raw kinds: of the written samples; coded: of the samples the encoder takes
  bool FloatSamples = false;
  int32_t AvgBytesPerSec = 0;   // of the written file: raw, the sample bytes; coded, the bit rate it is coded at / 8
  bool operator==(const TExportAudioConfiguration&) const = default;
};
// What the encoder of the subtype takes, by its pad caps. Entry 0 is the mix (channels, rate,
// sample format) or the nearest the encoder takes; then, in a fixed order whatever the mix, every
// channel count (1, 2, 6, 8) x rate (22050 .. 96000) x sample depth it takes. Empty: no encoder.
std::vector<TExportAudioConfiguration> ExportAudioConfigurations(const QString& Subtype,
                                                                 const TExportAudioConfiguration& Mix);
// Whether an entry of the subtype is coded at the byte rate it shows (the lossy encoders).
bool ExportAudioCodedAtEntryRate(const QString& Subtype);
// Interleaved BGRA rows to YUY2 rows of the format's even width (an odd last pixel is repeated);
// Out holds ((Width + 1) & ~1) * 2 * Height bytes.
void ExportBGRAToYUY2(const uint8_t* In, int32_t Width, int32_t Height, uint8_t* Out);
size_t ExportYUY2FrameBytes(int32_t Width, int32_t Height);
// The raw format the muxer takes that is nearest a raw choice; empty when it takes none.
QString ExportRawVideoFormatForMuxer(const QString& Subtype, const QString& Muxer);

// Main thread only. Each step returns an HRESULT; LastStepText() names the step for the log.
class TExport_SinkWriter final {
 public:
  explicit TExport_SinkWriter(const QString& FileName);
  ~TExport_SinkWriter();
  TExport_SinkWriter(const TExport_SinkWriter&) = delete;
  TExport_SinkWriter& operator=(const TExport_SinkWriter&) = delete;

  HRESULT AddStream_Video(const TExportVideoStream& Stream);
  HRESULT AddStream_Audio(const TExportAudioStream& Stream);
  HRESULT BeginWriting();
  // One frame as the renderer read it back, rows packed; the writer takes rows last row first
  // (each plane on its own), so a frame flipped by the run ends upright. Times in 100 ns.
  HRESULT DeliverVideoSample(const uint8_t* Data, size_t Bytes, int64_t SampleTime, int64_t Duration);
  // One block of interleaved samples; its duration is its frames. Time in 100 ns.
  HRESULT DeliverAudioSample(const uint8_t* Data, size_t Bytes, int64_t SampleTime);
  // End of stream, then waits for the muxer to write its index (at most TimeoutMS).
  HRESULT Finalize(int32_t TimeoutMS);
  // The same in parts: the end of stream sent, then S_FALSE while the muxer has not ended within
  // WaitMS, and the give-up of an end that did not come.
  HRESULT SendEndOfStream();
  HRESULT PollEnd(int32_t WaitMS);
  void AbandonEnd(int32_t TimeoutMS);

  // Frames waiting in "Out0"; the run waits while this is high to bound memory.
  uint32_t VideoQueuedFrames() const;
  // Packed size of one source frame.
  size_t VideoFrameBytes() const { return FVideoFrameBytes; }
  const QString& LastStepText() const { return FLastStep; }
  const QString& LastErrorText() const { return FLastError; }
  // Information lines (the raw format chosen, the encoder used).
  const QStringList& Notes() const { return FNotes; }

 private:
  HRESULT Fail(const QString& Step, const QString& Why, HRESULT hr = E_FAIL);
  HRESULT LinkToSink(GstElement* Last, const QString& Step);
  HRESULT AddChain(const std::vector<gstown::TElement>& Chain, const QString& Step);
  HRESULT ReadBus();

  QString FFileName;
  QString FMuxerName;
  gstown::TElement FPipeline;
  gstown::TElement FMuxer;  // null where the encoder writes the file itself
  gstown::TElement FSink;
  gstown::TElement FVideoSrc;
  gstown::TElement FAudioSrc;
  int32_t FVideoHeight = 0;
  int32_t FVideoWidth = 0;
  int32_t FVideoFormat = 0;  // GstVideoFormat
  size_t FVideoFrameBytes = 0;
  int32_t FAudioBytesPerFrame = 0;
  int32_t FAudioRate = 0;
  bool FSinkLinked = false;
  bool FWriting = false;
  bool FFinished = false;
  QString FLastStep;
  QString FLastError;
  QStringList FNotes;
  gstown::TBusDrain FBus;  // its first error fails the writing
};
