#pragma once
// The RIFF layout of 16-bit wave files and the peak records drawn from them. Pure functions on
// bytes, so that the readers of outside files can be exercised without a document.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// WAVEFORMATEX as stored in the "fmt " chunk (the first 18 bytes).
struct TWaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

enum class TWaveRiffResult {
  Ok,
  NotRiff,       // no "RIFF"/"WAVE" header, or a file shorter than one
  NoFormat,      // "fmt " missing or under 16 bytes
  WrongFormat,   // not 16-bit PCM, or not one or two channels
  NoData,        // "data" missing
};

struct TWaveRiffInfo {
  TWaveFormatEx Format;
  uint32_t RiffSizeOffset = 4;
  uint32_t DataSizeOffset = 0;  // file offset of the data chunk's size field
  uint32_t DataOffset = 0;      // file offset of the first sample
  uint32_t DeclaredDataSize = 0;
  // min(declared, what the file holds), in bytes; whole frames only.
  uint32_t DataBytes = 0;
  bool DataIsLastChunk = true;
};

// Reads Count bytes at Offset into Buffer: the bytes read (fewer at the end of the file).
using TWaveReadAt = std::function<int64_t(uint64_t Offset, void* Buffer, uint32_t Count)>;

// Walks the chunks of a file of FileLength bytes. Sizes are unsigned 32-bit, checked against the
// file length; odd chunks carry a pad byte; unknown chunks are skipped. Nothing is allocated
// from a declared size.
TWaveRiffResult ParseWaveRiff(const TWaveReadAt& ReadAt, uint64_t FileLength, TWaveRiffInfo& Info);
TWaveRiffResult ParseWaveRiff(const uint8_t* Data, uint64_t Size, TWaveRiffInfo& Info);

// The 18-byte format written into new files.
TWaveFormatEx MakePcm16Format(uint16_t Channels, uint32_t SampleRate);
// A complete header (RIFF, 18-byte "fmt ", data header) for DataBytes of samples: 46 bytes.
std::vector<uint8_t> MakeWaveHeader(const TWaveFormatEx& Format, uint32_t DataBytes);

// One peak record: the extremes of a stretch of frames.
struct TWaveGraphicSample {
  int16_t lp = 0;  // largest left
  int16_t lm = 0;  // smallest left
  int16_t rp = 0;  // largest right (mono: lp)
  int16_t rm = 0;  // smallest right (mono: lm)
};
static_assert(sizeof(TWaveGraphicSample) == 8);
using TWaveGraphicSampleArray = std::vector<TWaveGraphicSample>;

constexpr int32_t kFramesPerPeakRecord = 200;
constexpr int32_t kRecordsPerLevelRecord = 20;

// A record over Frames frames of interleaved samples, starting from lp = rp = -Start and
// lm = rm = Start (Start 0 makes every record include the zero line).
TWaveGraphicSample PeakOfSamples(const int16_t* Samples, int64_t Frames, int32_t Channels, int16_t Start);
// Folds Count little-endian records into Into (largest lp/rp, smallest lm/rm).
inline void FoldPeakRecords(const uint8_t* Records, int64_t Count, TWaveGraphicSample& Into) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "peak records are stored little-endian");
  for (int64_t i = 0; i < Count; ++i) {
    int16_t g[4];
    std::memcpy(g, Records + 8 * i, 8);
    Into.lp = g[0] > Into.lp ? g[0] : Into.lp;
    Into.lm = g[1] < Into.lm ? g[1] : Into.lm;
    Into.rp = g[2] > Into.rp ? g[2] : Into.rp;
    Into.rm = g[3] < Into.rm ? g[3] : Into.rm;
  }
}
// The next coarser level of a peak file's bytes: one record per 20 (the first record of each
// group is the start value). A trailing partial record is ignored.
std::vector<uint8_t> BuildPeakLevel(const uint8_t* Records, int64_t Bytes);

void PutRecord(uint8_t* Out, const TWaveGraphicSample& Record);
TWaveGraphicSample GetRecord(const uint8_t* In);

// Clips to -32767..32767: -32768 is never written.
inline int16_t ClipSample(int64_t Value) {
  return static_cast<int16_t>(Value > 32767 ? 32767 : (Value < -32767 ? -32767 : Value));
}
// MulDiv(Sample, Factor, 1000), rounded to nearest, clipped.
int16_t ScaleSample(int16_t Sample, int32_t Factor);
