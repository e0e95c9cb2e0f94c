/*
 * Turns a marked area of a wave file into four lines of text for a drag and checks such text on
 * the way back. Decoding tests size, line count, name, numbers, order and rate in turn; the first
 * failure sets Error and returns false.
 */
#include "audio_tracks/WaveEditor_Drag.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr qsizetype kMaxPayload = 64 * 1024;
constexpr int32_t kMaxRate = 1000000;

// A plain decimal without sign, blanks or leading '+'; at most 18 digits (no overflow).
bool ParseCount(const QByteArray& Text, int64_t& Value) {
  // An empty line is refused here, since the loop below would accept it as 0.
  if (Text.isEmpty() || Text.size() > 18) return false;
  int64_t v = 0;
  for (const char c : Text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  Value = v;
  return true;
}

}  // namespace

// Nothing is escaped: a line break in the name gives the decoder more than four lines, and it
// refuses the payload.
QByteArray EncodeWaveEditorDrag(const TWaveEditorDragData& Data) {
  return Data.FileName.toUtf8() + '\n' + QByteArray::number(qlonglong(Data.AreaStart)) + '\n' +
         QByteArray::number(qlonglong(Data.AreaStop)) + '\n' + QByteArray::number(Data.SampleRate);
}

bool DecodeWaveEditorDrag(const QByteArray& Payload, TWaveEditorDragData& Data, QString& Error) {
  if (Payload.size() > kMaxPayload) {
    Error = QStringLiteral("payload too large");
    return false;
  }
  const QList<QByteArray> lines = Payload.split('\n');
  if (lines.size() != 4) {
    Error = QStringLiteral("expected 4 lines, got ") + QString::number(lines.size());
    return false;
  }
  const QString name = QString::fromUtf8(lines[0]);
  // Invalid UTF-8 decodes to replacement characters, so converting back gives other bytes and
  // exposes it.
  if (name.isEmpty() || name.toUtf8() != lines[0]) {
    Error = QStringLiteral("no valid file name");
    return false;
  }
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) {
      Error = QStringLiteral("control character in the file name");
      return false;
    }
  int64_t start = 0, stop = 0, rate = 0;
  if (!ParseCount(lines[1], start) || !ParseCount(lines[2], stop) || !ParseCount(lines[3], rate)) {
    Error = QStringLiteral("area or rate is not a number");
    return false;
  }
  if (stop < start) {
    Error = QStringLiteral("area end before its start");
    return false;
  }
  if (rate < 1 || rate > kMaxRate) {
    Error = QStringLiteral("sample rate out of range");
    return false;
  }
  // Data is written only after all checks, so a failed call leaves the caller's values as they
  // were.
  Data.FileName = name;
  Data.AreaStart = start;
  Data.AreaStop = stop;
  Data.SampleRate = int32_t(rate);
  return true;
}

// The caller owns the result until a QDrag takes it over.
QMimeData* MakeWaveEditorDragMimeData(const TWaveEditorDragData& Data) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kWaveEditorDragMimeType), EncodeWaveEditorDrag(Data));
  mime->setUrls({QUrl::fromLocalFile(Data.FileName)});
  return mime;
}
