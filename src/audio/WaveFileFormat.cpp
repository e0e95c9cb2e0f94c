/*
 * Reads and writes the RIFF layout of 16-bit PCM wave files and computes the peak records drawn
 * from their samples. ParseWaveRiff walks the chunks through a read callback, and the overload for
 * bytes in memory only wraps them in such a callback. Samples become records in PeakOfSamples, and
 * BuildPeakLevel condenses records into coarser levels. Numbers in the files are little-endian and
 * pass through the byte helpers at the top.
 */
#include "audio/WaveFileFormat.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TWaveRiffResult ParseWaveRiff(const TWaveReadAt& ReadAt, uint64_t FileLength, TWaveRiffInfo& Info) {
  Info = TWaveRiffInfo();
  uint8_t head[12];
  if (FileLength < 12 || ReadAt(0, head, 12) != 12) return TWaveRiffResult::NotRiff;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return TWaveRiffResult::NotRiff;
  bool haveFormat = false;
  bool formatTooShort = false;
  bool haveData = false;
  uint64_t pos = 12;
  while (pos + 8 <= FileLength) {
    uint8_t ck[8];
    if (ReadAt(pos, ck, 8) != 8) break;
    const uint32_t size = U32(ck + 4);
    const uint64_t body = pos + 8;
    // Cannot wrap below zero, because the loop condition guarantees that the 8 header bytes lie
    // inside the file.
    const uint64_t held = FileLength - body;
    // Only the first usable format chunk counts. One that is too short leaves haveFormat false, so
    // the walk goes on and a later format chunk can still serve.
    if (std::memcmp(ck, "fmt ", 4) == 0 && !haveFormat) {
      if (size < 16 || held < 16) {
        formatTooShort = true;
      } else {
        uint8_t f[18] = {};
        // At least 16 bytes by the check above. A plain 16-byte chunk leaves f[16] and f[17]
        // unread, and cbSize becomes 0.
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>({18, size, held}));
        if (ReadAt(body, f, want) != want) break;
        TWaveFormatEx& w = Info.Format;
        w.wFormatTag = U16(f);
        w.nChannels = U16(f + 2);
        w.nSamplesPerSec = U32(f + 4);
        w.nAvgBytesPerSec = U32(f + 8);
        w.nBlockAlign = U16(f + 12);
        w.wBitsPerSample = U16(f + 14);
        w.cbSize = want >= 18 ? U16(f + 16) : 0;
        haveFormat = true;
      }
    } else if (std::memcmp(ck, "data", 4) == 0 && !haveData) {
      haveData = true;
      Info.DataSizeOffset = static_cast<uint32_t>(pos + 4);
      Info.DataOffset = static_cast<uint32_t>(body);
      Info.DeclaredDataSize = size;
      Info.DataBytes = static_cast<uint32_t>(std::min<uint64_t>(size, held));
    }
    // The pad byte after an odd size is stepped over: a body at 20 with size 5 puts the next chunk
    // at 26. The 64-bit sum keeps a huge declared size from wrapping back into the file.
    const uint64_t next = body + static_cast<uint64_t>(size) + (size & 1u);
    // The offset comparison holds only in the pass that recorded the data chunk, so a later chunk
    // does not change the flag.
    if (haveData && Info.DataOffset == body) Info.DataIsLastChunk = next >= FileLength;
    if (haveFormat && haveData) break;
    if (next > FileLength || next > 0xFFFFFFFFull) break;
    pos = next;
  }
  if (!haveFormat) return formatTooShort ? TWaveRiffResult::NoFormat : TWaveRiffResult::NoFormat;
  const TWaveFormatEx& w = Info.Format;
  if (w.wFormatTag != 1 || w.wBitsPerSample != 16) return TWaveRiffResult::WrongFormat;
  if (w.nChannels < 1 || w.nChannels > 2 || w.nSamplesPerSec == 0) return TWaveRiffResult::WrongFormat;
  // The block align follows from the channels; a header that says otherwise is not trusted.
  Info.Format.nBlockAlign = static_cast<uint16_t>(w.nChannels * 2);
  if (!haveData) return TWaveRiffResult::NoData;
  // Cuts a partial last frame: 1003 bytes of stereo become 1000. The block align was recomputed
  // above and is 2 or 4 here, so the division is valid.
  Info.DataBytes -= Info.DataBytes % Info.Format.nBlockAlign;
  return TWaveRiffResult::Ok;
}

TWaveRiffResult ParseWaveRiff(const uint8_t* Data, uint64_t Size, TWaveRiffInfo& Info) {
  return ParseWaveRiff(
      [&](uint64_t Offset, void* Buffer, uint32_t Count) -> int64_t {
        // Gives 0 past the end and a shortened count at the end, as the callback's contract asks;
        // the subtraction below relies on this check.
        if (Offset >= Size) return 0;
        const uint64_t n = std::min<uint64_t>(Count, Size - Offset);
        std::memcpy(Buffer, Data + Offset, n);
        return static_cast<int64_t>(n);
      },
      Size, Info);
}

TWaveFormatEx MakePcm16Format(uint16_t Channels, uint32_t SampleRate) {
  TWaveFormatEx f;
  f.wFormatTag = 1;
  f.nChannels = Channels;
  f.nSamplesPerSec = SampleRate;
  f.nBlockAlign = static_cast<uint16_t>(Channels * 2);
  f.nAvgBytesPerSec = SampleRate * f.nBlockAlign;
  f.wBitsPerSample = 16;
  f.cbSize = 0;
  return f;
}

std::vector<uint8_t> MakeWaveHeader(const TWaveFormatEx& Format, uint32_t DataBytes) {
  std::vector<uint8_t> h(46, 0);
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 46 - 8 = 38, so 1000 data bytes give 1038.
  Put32(h.data() + 4, 38 + DataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 18);
  Put16(h.data() + 20, Format.wFormatTag);
  Put16(h.data() + 22, Format.nChannels);
  Put32(h.data() + 24, Format.nSamplesPerSec);
  Put32(h.data() + 28, Format.nAvgBytesPerSec);
  Put16(h.data() + 32, Format.nBlockAlign);
  Put16(h.data() + 34, Format.wBitsPerSample);
  Put16(h.data() + 36, Format.cbSize);
  std::memcpy(h.data() + 38, "data", 4);
  Put32(h.data() + 42, DataBytes);
  return h;
}

TWaveGraphicSample PeakOfSamples(const int16_t* Samples, int64_t Frames, int32_t Channels, int16_t Start) {
  // With a positive Start and no frames the record keeps lp below lm, for example -32767 and
  // 32767, an inverted range that the first ordinary sample replaces.
  TWaveGraphicSample r{static_cast<int16_t>(-Start), Start, static_cast<int16_t>(-Start), Start};
  for (int64_t i = 0; i < Frames; ++i) {
    const int16_t l = Samples[i * Channels];
    const int16_t rr = Channels == 2 ? Samples[i * Channels + 1] : l;
    r.lp = std::max(r.lp, l);
    r.lm = std::min(r.lm, l);
    r.rp = std::max(r.rp, rr);
    r.rm = std::min(r.rm, rr);
  }
  return r;
}

void PutRecord(uint8_t* Out, const TWaveGraphicSample& Record) {
  Put16(Out, static_cast<uint16_t>(Record.lp));
  Put16(Out + 2, static_cast<uint16_t>(Record.lm));
  Put16(Out + 4, static_cast<uint16_t>(Record.rp));
  Put16(Out + 6, static_cast<uint16_t>(Record.rm));
}

TWaveGraphicSample GetRecord(const uint8_t* In) {
  return {static_cast<int16_t>(U16(In)), static_cast<int16_t>(U16(In + 2)), static_cast<int16_t>(U16(In + 4)),
          static_cast<int16_t>(U16(In + 6))};
}

std::vector<uint8_t> BuildPeakLevel(const uint8_t* Records, int64_t Bytes) {
  const int64_t records = Bytes / 8;
  std::vector<uint8_t> out;
  // Rounds the group count up: 45 records make 3 groups (20, 20 and 5) and so 24 bytes.
  out.reserve(static_cast<size_t>((records + kRecordsPerLevelRecord - 1) / kRecordsPerLevelRecord * 8));
  for (int64_t k = 0; k < records; k += kRecordsPerLevelRecord) {
    const int64_t n = std::min<int64_t>(kRecordsPerLevelRecord, records - k);
    TWaveGraphicSample g = GetRecord(Records + 8 * k);
    // The group's first record is already in g, so n - 1 remain. For a last group of one record
    // the count is 0 and nothing is read past the end.
    FoldPeakRecords(Records + 8 * (k + 1), n - 1, g);
    uint8_t b[8];
    PutRecord(b, g);
    out.insert(out.end(), b, b + 8);
  }
  return out;
}

int16_t ScaleSample(int16_t Sample, int32_t Factor) {
  const int64_t n = static_cast<int64_t>(Sample) * Factor;
  // Adding half the divisor with the sign of n rounds halves away from zero: 3 at factor 500 gives
  // 1500 and then 2, and -3 gives -2. The product is 64-bit, so a large factor cannot overflow it.
  const int64_t q = (n >= 0 ? n + 500 : n - 500) / 1000;
  return ClipSample(q);
}
