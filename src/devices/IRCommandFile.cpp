/*
 * Converts an IR command between its in-memory form and a little-endian binary layout: the integer
 * 1, the modulation, a byte count with the bytes, then a description length with its UTF-16 units.
 * Saving encodes first and then writes; loading reads a bounded block and decodes it, so both
 * directions must keep the same field order.
 */
#include "devices/IRCommandFile.h"

#include "core/Globale_Definitionen_Log.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

const QString kTag = QStringLiteral("Global");

void PutInt(QByteArray& Out, int32_t V) {
  // Goes through unsigned so negative values shift predictably; 300 (0x12C) is stored as 2C 01 00
  // 00.
  const uint32_t u = uint32_t(V);
  for (int i = 0; i < 4; ++i) Out.append(char((u >> (8 * i)) & 0xFF));
}

// Reads the next integer; 0 once the bytes are used up (the stream's rule for short files).
int32_t TakeInt(const QByteArray& In, qsizetype& At) {
  if (At + 4 > In.size()) {
    // Moving to the end makes each later read return 0 as well.
    At = In.size();
    return 0;
  }
  uint32_t u = 0;
  // Without the uint8_t cast, a byte such as 0xFF could sign-extend and overwrite the higher bits.
  for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(In[At + i])) << (8 * i);
  At += 4;
  return int32_t(u);
}

void Damaged(const QString& Name) {
  LogEntry(QStringLiteral("IR-command file damaged: ") + Name, true, false, kTag);
}

}  // namespace

QByteArray EncodeIRCommandFile(const TIRCommandData& Data) {
  QByteArray out;
  PutInt(out, 1);
  PutInt(out, Data.Modulation);
  PutInt(out, int32_t(Data.Bytes.size()));
  for (uint8_t b : Data.Bytes) out.append(char(b));
  // Counts UTF-16 units, not bytes: a length of 3 is followed by 6 bytes.
  PutInt(out, int32_t(Data.Description.size()));
  for (QChar c : Data.Description) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

bool DecodeIRCommandFile(const QByteArray& Bytes, const QString& Name, TIRCommandData& Data) {
  qsizetype at = 0;
  // An empty file also ends here, since its first integer reads as 0.
  if (TakeInt(Bytes, at) != 1) return false;
  TIRCommandData d;
  d.Modulation = TakeInt(Bytes, at);
  const int32_t count = TakeInt(Bytes, at);
  // Must precede the pointer arithmetic below, which trusts count to lie within the buffer.
  if (count < 0 || count > IRParametersCapacity || count > Bytes.size() - at) {
    Damaged(Name);
    return false;
  }
  d.Bytes.assign(reinterpret_cast<const uint8_t*>(Bytes.constData() + at),
                 reinterpret_cast<const uint8_t*>(Bytes.constData() + at + count));
  at += count;
  const int32_t length = TakeInt(Bytes, at);
  if (length > 0) {
    // A description longer than the file ends where the file does.
    const qsizetype units = std::min<qsizetype>(length, (Bytes.size() - at) / 2);
    d.Description.resize(units);
    for (qsizetype i = 0; i < units; ++i)
      d.Description[i] = QChar(char16_t(uint8_t(Bytes[at + 2 * i]) | (uint8_t(Bytes[at + 2 * i + 1]) << 8)));
  }
  // Data is assigned only here, so a failed decode leaves the caller's command unchanged.
  Data = std::move(d);
  return true;
}

bool SaveIRCommandFile(const QString& FileName, const TIRCommandData& Data) {
  QSaveFile f(FileName);
  // QSaveFile replaces the target only on commit, so a failed write keeps the previous file.
  if (!f.open(QIODevice::WriteOnly) || f.write(EncodeIRCommandFile(Data)) < 0 || !f.commit()) {
    LogEntry(QStringLiteral("IR-command file not written: ") + FileName, true, false, kTag);
    return false;
  }
  return true;
}

bool LoadIRCommandFile(const QString& FileName, TIRCommandData& Data) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) {
    LogEntry(QStringLiteral("IR-command file not readable: ") + FileName, true, false, kTag);
    return false;
  }
  // Larger than any command could be: read only what a full one takes.
  const QByteArray bytes = f.read(12 + IRParametersCapacity + 4 + 2 * 65536);
  return DecodeIRCommandFile(bytes, FileName, Data);
}
