#pragma once
// The older export's AVI (1.0) file: an own RIFF writer in place of the platform's AVIFile
// interface. One 'vids' and/or one 'auds' stream, 'movi' chunks in write order, an 'idx1' index;
// the whole file stays below 2 GB, the format's limit.

#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

// An AVI or audio-conversion call that failed; the message names the call and its result.
class EAVIError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises EAVIError for a result other than 0: "<text> <n> (0x<hex>)", or "AVI error: ..." untitled.
void CheckAVIResult(int32_t Result, const QString& Text);

// Results of the writer's calls, in the platform's AVIERR numbering.
constexpr int32_t AVIERR_OK = 0;
constexpr int32_t AVIERR_BADPARAM = int32_t(0x80044066);
constexpr int32_t AVIERR_FILEWRITE = int32_t(0x8004406D);
constexpr int32_t AVIERR_FILEOPEN = int32_t(0x8004406E);
constexpr int32_t AVIERR_BUFFERTOOSMALL = int32_t(0x80044074);  // the file reached its size limit

struct TAVIStreamInfo {
  char fccType[4] = {};     // "vids", "auds"
  char fccHandler[4] = {};  // the compressor's code; zeros when uncompressed
  uint32_t dwScale = 1;
  uint32_t dwRate = 1;
  uint32_t dwQuality = 0xFFFFFFFF;
  uint32_t dwSampleSize = 0;
  uint32_t dwSuggestedBufferSize = 0;
  int16_t Width = 0, Height = 0;  // rcFrame
  QString Name;
};

class TExport_AVI10Writer final {
 public:
  // 2 GB: what players of the format's first version take.
  static constexpr int64_t kSizeLimit = int64_t(0x7FFFFFFF);

  TExport_AVI10Writer() = default;
  ~TExport_AVI10Writer();
  TExport_AVI10Writer(const TExport_AVI10Writer&) = delete;
  TExport_AVI10Writer& operator=(const TExport_AVI10Writer&) = delete;

  void SetSizeLimit(int64_t Bytes) { FSizeLimit = Bytes; }
  int32_t Open(const QString& FileName);
  // Streams are made before the first write; the result is the stream number (0, 1) or < 0.
  int32_t CreateStream(const TAVIStreamInfo& Info);
  // The 'strf' block: a BITMAPINFOHEADER or a WAVEFORMATEX with its extension bytes.
  int32_t SetFormat(int32_t Stream, const void* Format, uint32_t Bytes);
  // One chunk at Position (0-based, in samples of the stream); a gap is filled with empty chunks,
  // one of more than kMaxFrameGap frames is refused (AVIERR_BADPARAM).
  static constexpr int64_t kMaxFrameGap = 216000;  // an hour at 60 frames a second
  // KeyFrame false marks a delta frame in the index. Past the size limit the file is closed
  // complete and AVIERR_BUFFERTOOSMALL answered.
  int32_t Write(int32_t Stream, int64_t Position, const void* Data, uint32_t Bytes, bool KeyFrame = true,
                int64_t* BytesWritten = nullptr);
  // Writes the final header and the index; further writes fail.
  int32_t Close();
  bool IsOpen() const { return FFile.isOpen(); }
  bool ReachedLimit() const { return FFull; }

 private:
  struct TStream {
    TAVIStreamInfo Info;
    QByteArray Format;
    bool Compressed = false;
    int64_t Chunks = 0;   // chunks (video: frames) written
    int64_t Samples = 0;  // dwLength
    uint32_t MaxChunk = 0;
  };
  struct TIndexEntry {
    char Id[4];
    uint32_t Flags, Offset, Size;
  };
  QByteArray HeaderBlock() const;
  int32_t WriteHead();
  int32_t WriteChunk(int32_t Stream, const void* Data, uint32_t Bytes, bool KeyFrame);
  QByteArray ChunkId(int32_t Stream, bool Audio, bool Compressed) const;

  QFile FFile;
  std::vector<TStream> FStreams;
  std::vector<TIndexEntry> FIndex;
  int64_t FMoviStart = 0;  // offset of the 'movi' four-character code
  int64_t FHeaderBytes = 0;
  int64_t FSizeLimit = kSizeLimit;
  bool FStarted = false;
  bool FFull = false;
};

// Copies a top-down frame (row pitch Pitch) into a bottom-up DIB whose rows are RowBytes long,
// padded to 4 bytes (StrideDIB); Rows rows.
uint32_t AVI10_DIBStride(uint32_t RowBytes);
void AVI10_CopyFrameBottomUp(const uint8_t* Src, uint32_t Pitch, uint32_t RowBytes, uint32_t Rows, uint8_t* Dst);
