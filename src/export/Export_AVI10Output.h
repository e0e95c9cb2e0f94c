#pragma once
// The AVI (1.0) technique's output: the file and its streams set up from the two choosers' answers,
// then one frame and one block at a time. Compressed frames pass one by one through the chosen
// encoder; the mixed audio is converted into the chosen format (PCM forms or MP3).

#include "export/Export_AVI10Writer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The compressors an AVI file of the first version takes, the first without compression.
inline constexpr const char* kAVI10FullFrames = "Full Frames (Uncompressed)";
QStringList AVI10_VideoCompressors();  // what this machine has, kAVI10FullFrames first
// The formats the mixed audio can be turned into: PCM forms (the mixed one first), then MP3.
// Each is a WAVEFORMATEX with its extension bytes.
std::vector<QByteArray> AVI10_AudioFormats(const TWAVEFORMATEXTENSIBLE& Mixed);

// The compressor's four-character code as the file's stream header carries it (little-endian);
// 0 for full frames or an unknown name, and the way back.
uint32_t AVI10_CompressorFourCC(const QString& Compressor);
QString AVI10_CompressorOfFourCC(uint32_t FourCC);
// A format of AVI10_AudioFormats as the chooser lists it ("PCM: 48000 Hz, 16 bit, 2 ch").
QString AVI10_AudioFormatName(const QByteArray& Format);

// The compression options the AVI (1.0) technique keeps between runs and in the settings. Only
// the compressor is chosen here; the other values are kept as stored.
struct TAVI10VideoOptions {
  uint32_t fccHandler = 0;  // 0: none chosen yet
  int32_t dwKeyFrameEvery = 0, dwQuality = 0, dwBytesPerSecond = 0, dwFlags = 0, dwInterleaveEvery = 0;
};

// The compressor and format choosers; the dialog shows them, tests answer them.
struct IAVI10Choosers {
  virtual ~IAVI10Choosers() = default;
  // False: cancelled. Compressor is one of AVI10_VideoCompressors().
  virtual bool ChooseVideoCompressor(QString& Compressor) = 0;
  // False: cancelled. Format starts as the mixed one (18 + cbSize bytes).
  virtual bool ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE& Mixed, QByteArray& Format) = 0;
};

// Offers the remembered compressor and audio format first and remembers what was chosen.
class TAVI10RememberingChoosers final : public IAVI10Choosers {
 public:
  TAVI10RememberingChoosers(IAVI10Choosers& Inner, TAVI10VideoOptions& Options, QString& AudioPreset)
      : FInner(Inner), FOptions(Options), FAudioPreset(AudioPreset) {}
  bool ChooseVideoCompressor(QString& Compressor) override;
  bool ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE& Mixed, QByteArray& Format) override;

 private:
  IAVI10Choosers& FInner;
  TAVI10VideoOptions& FOptions;
  QString& FAudioPreset;
};

struct TAVI10Setup {
  QString FileName;
  bool IncludeVideo = true, IncludeAudio = true;
  int32_t Width = 0, Height = 0;
  int32_t BytesPerPixel = 4;  // of the read-back frames (BGRA 4, BGR 3)
  double VideoFPS = 25.0;
  TWAVEFORMATEXTENSIBLE Mixed{};
  uint32_t AudioBufferBytes = 0;  // the run's audio output buffer
};

class TExport_AVI10Output final {
 public:
  explicit TExport_AVI10Output(IAVI10Choosers& Choosers);
  ~TExport_AVI10Output();
  TExport_AVI10Output(const TExport_AVI10Output&) = delete;
  TExport_AVI10Output& operator=(const TExport_AVI10Output&) = delete;

  // Opens the file and makes the streams; throws EAVIError with the failing call's text. False
  // when the operator cancelled the compressor chooser (the run ends quietly).
  bool Setup(const TAVI10Setup& S);
  // A read-back frame, top row first, row pitch Pitch; Position counts from 0. Throws EAVIError.
  void WriteFrame(const uint8_t* Data, uint32_t Pitch, int64_t Position, int64_t* EncodedBytes = nullptr);
  // A mixed block (in the mixed format). Throws EAVIError.
  void WriteBlock(const uint8_t* Data, uint32_t Bytes, int64_t* EncodedBytes = nullptr);
  // The encoders' last output, the index; closes the file.
  void Release();

  uint32_t FrameBytes() const { return FFrameBytes; }
  bool ReachedLimit() const { return FWriter.ReachedLimit(); }
  void SetSizeLimit(int64_t Bytes) { FWriter.SetSizeLimit(Bytes); }

 private:
  struct TConverter;
  void WriteAudioOut(const QByteArray& Encoded, int64_t* EncodedBytes);

  IAVI10Choosers& FChoosers;
  TExport_AVI10Writer FWriter;
  int32_t FVideoStream = -1, FAudioStream = -1;
  uint32_t FRowBytes = 0, FStride = 0, FFrameBytes = 0;
  int32_t FHeight = 0;
  std::vector<uint8_t> FFrameBuffer;
  QByteArray FAudioFormat;
  bool FAudioIdentity = true;
  int64_t FAudioBlocks = 0;
  uint32_t FMixedBytesPerSec = 1;
  uint64_t FAudioPushedBytes = 0;
  std::unique_ptr<TConverter> FVideoEncoder, FAudioConverter;
};
