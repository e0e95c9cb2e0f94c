// Reads arbitrary bytes as a stored waveform overview: the checks that decide whether it may be
// used, and for one that passes (its own stored source identity is taken as the source's),
// the coarser levels and the painting read-out. Never a crash, an overrun or a huge allocation.

#include "audio/QMT_AudioGraphicData.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  const QByteArray file(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TByHandleFileInformation none{};
  (void)CheckAudioGraphicDataFile(file, none);
  if (Size < size_t(kAGDHeaderSize)) return 0;
  TAudioGraphicDataStreamHeaderInfos h;
  std::memcpy(&h, Data, sizeof(h));
  TByHandleFileInformation same{};
  same.nFileSizeHigh = h.CachedSourceByHandleFileInfos.nFileSizeHigh;
  same.nFileSizeLow = h.CachedSourceByHandleFileInfos.nFileSizeLow;
  same.ftLastWriteTime = TFileTime(h.CachedSourceByHandleFileInfos.ftLastWriteTime);
  same.ftCreationTime = TFileTime(h.CachedSourceByHandleFileInfos.ftCreationTime);
  if (!CheckAudioGraphicDataFile(file, same).isEmpty()) return 0;
  const std::vector<QByteArray> levels = BuildAudioGraphicDataSubLevels(file.mid(kAGDHeaderSize), h.NumAudioChannels);
  static float mono[4097];
  static float channels[4097][21];
  const int64_t records = (int64_t(Size) - kAGDHeaderSize) / h.NumAudioChannels;
  const int64_t span = (records + 50) * 10000;
  int32_t level = 0;
  for (int32_t pixels : {1, 7, 1000, 4097, 100000})
    ReadAudioGraphicDataLevels(file, levels, h.NumAudioChannels, pixels, 0, span, 0, 0, mono, channels, 64, level);
  ReadAudioGraphicDataLevels(file, levels, h.NumAudioChannels, 333, span / 3, span, -span, span / 2, mono, channels,
                             2, level);
  return 0;
}
