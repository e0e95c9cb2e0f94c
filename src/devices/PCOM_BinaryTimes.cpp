/*
 * Times from 0 to INT32_MAX take one 32-bit integer; others go behind a negative marker as an
 * Int64, so the reader branches on sign.
 */
#include "devices/PCOM_BinaryTimes.h"

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"

#include <QString>

namespace {
constexpr int32_t kLongTimeFollows = -1;
}  // namespace

void WriteCommandTime32(TQMTFileStream& Datei, int64_t Value) {
  if (Value >= 0 && Value <= INT32_MAX) {
    Datei.WriteInteger(int32_t(Value));
    return;
  }
  // 2147483648 is stored as -1, then the Int64.
  Datei.WriteInteger(kLongTimeFollows);
  Datei.WriteInt64(Value);
}

int64_t ReadCommandTime32(TQMTFileStream& Datei) {
  const int32_t v = Datei.ReadInteger();
  if (v >= 0) return v;
  if (v == kLongTimeFollows) {
    const int64_t wide = Datei.ReadInt64();
    if (wide >= 0) return wide;
  }
  // Reached by a negative Int64, or by a first integer below -1, after which no Int64 is read.
  LogEntry(QStringLiteral("Device command: negative time in binary data read as 0"), true, false,
           QStringLiteral("PCOM"));
  return 0;
}
