#pragma once
// Reading the fields of a row's parameter text, shared by the rows that take numbers.

#include <QString>

#include <cstdint>

inline int32_t RemoteFieldInt(const QString& S, int32_t Default) {
  bool ok = false;
  const int32_t v = S.trimmed().toInt(&ok);
  return ok ? v : Default;
}

// The position of the live clock of address 0 (100 ns units); 0 without a transport.
int64_t RemoteLiveClockNow();
