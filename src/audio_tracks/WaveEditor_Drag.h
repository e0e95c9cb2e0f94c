#pragma once
// The wave editor's drag onto the timeline: the file, its marked area in frames and the file's
// rate. The payload crosses a drag-and-drop, so the timeline decodes it as outside input.

#include <QByteArray>
#include <QString>

#include <cstdint>

class QMimeData;

inline constexpr char kWaveEditorDragMimeType[] = "application/x-lumaviso-wave-editor-area";

struct TWaveEditorDragData {
  QString FileName;
  int64_t AreaStart = 0;  // frames; start == stop: no area
  int64_t AreaStop = 0;
  int32_t SampleRate = 0;
};

// Four lines of UTF-8: file name, area start, area stop, rate.
QByteArray EncodeWaveEditorDrag(const TWaveEditorDragData& Data);
// False (with the reason in Error) for anything else: a missing or empty name, a control
// character in it, numbers that are not plain decimals, an area that is negative or reversed,
// a rate outside 1..1000000.
bool DecodeWaveEditorDrag(const QByteArray& Payload, TWaveEditorDragData& Data, QString& Error);
// The payload plus the file as a URL, so targets that only take files still get it.
QMimeData* MakeWaveEditorDragMimeData(const TWaveEditorDragData& Data);
