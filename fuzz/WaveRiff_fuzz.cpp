// Reads arbitrary bytes as a wave file: the chunk walk must never read outside the bytes, and
// what it accepts must describe whole frames inside them.

#include "audio/WaveFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TWaveRiffInfo info;
  if (ParseWaveRiff(Data, Size, info) != TWaveRiffResult::Ok) return 0;
  const uint16_t ba = info.Format.nBlockAlign;
  if (ba != 2 && ba != 4) std::abort();
  if (uint64_t(info.DataOffset) + info.DataBytes > Size || info.DataBytes % ba != 0) std::abort();
  const auto* samples = reinterpret_cast<const int16_t*>(Data + info.DataOffset);
  if (info.DataOffset % 2 == 0 && info.DataBytes > 0)
    (void)PeakOfSamples(samples, info.DataBytes / ba, info.Format.nChannels, 0);
  return 0;
}
