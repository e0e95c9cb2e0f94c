// libFuzzer target of the picture cache reader: any bytes become a cache file whose header and
// record are read; an accepted record must describe rows that lie inside the file, and reading
// them (as the access area does) must stay inside it. The file lies in RAM.

#include "FuzzSupport.h"
#include "core/Datei_Stream.h"
#include "render/objects/QMT_Bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString file = fuzzsupport::InputFile("BitmapCache_fuzz", QStringLiteral("input.raw"), data, size);
  if (file.isEmpty()) return 0;
  TQMTFileStream s(file, fmOpenRead, true, false);
  TQMT_BitmapStreamsData d;
  if (!ReadBitmapCacheHeader(s, d)) return 0;
  const int64_t end = int64_t(kQMT_BitmapCachePixelsPos) + int64_t(d.OriginalLines) * d.OriginalBytesPerLine;
  if (end > int64_t(size)) std::abort();
  std::vector<uint8_t> row(size_t(d.OriginalBytesPerLine));
  s.SetPosition(kQMT_BitmapCachePixelsPos);
  for (int32_t y = 0; y < d.TotalHeight; ++y)
    if (!row.empty() && s.ReadBuffer(row.data(), uint32_t(row.size())) != row.size()) std::abort();
  for (int32_t i = 0; i <= d.HighMipIndex; ++i)
    if (int64_t(d.MipStreamStartPos[i]) + d.MipStreamLength[i] > int64_t(size)) std::abort();
  return 0;
}
