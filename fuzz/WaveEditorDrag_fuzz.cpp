// Reads arbitrary bytes as the wave editor's drag payload, as a wave track does on a drop: a
// payload it accepts must name a file and a forward area at a plausible rate, and must come back
// unchanged through the encoder.

#include "audio_tracks/WaveEditor_Drag.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray payload(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TWaveEditorDragData d;
  QString error;
  if (!DecodeWaveEditorDrag(payload, d, error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  if (d.FileName.isEmpty() || d.AreaStart < 0 || d.AreaStop < d.AreaStart || d.SampleRate < 1) std::abort();
  TWaveEditorDragData again;
  if (!DecodeWaveEditorDrag(EncodeWaveEditorDrag(d), again, error)) std::abort();
  if (again.FileName != d.FileName || again.AreaStart != d.AreaStart || again.AreaStop != d.AreaStop ||
      again.SampleRate != d.SampleRate)
    std::abort();
  return 0;
}
