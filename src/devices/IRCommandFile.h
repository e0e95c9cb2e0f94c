#pragma once
// IR-command files (".IRC"): one learnt IR command of an IR adapter. Little-endian: version
// (always 1), modulation (units of 300 ns), count N, N data bytes (bit 7 the state, bits 0..6
// its length in 50 µs), then the description as a 32-bit count of UTF-16 code units and the
// units. Any thread (no shared state).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The data bytes the settings dialog holds; a file counting more is damaged.
inline constexpr int32_t IRParametersCapacity = 301;

struct TIRCommandData {
  int32_t Modulation = 0;
  std::vector<uint8_t> Bytes;
  QString Description;
  bool operator==(const TIRCommandData&) const = default;
};

QByteArray EncodeIRCommandFile(const TIRCommandData& Data);
// True when the bytes hold a version-1 command; Data then holds it. Missing integers read 0 and
// a missing description empty; a count above the capacity or beyond the bytes loads nothing
// and logs "IR-command file damaged: " + Name.
bool DecodeIRCommandFile(const QByteArray& Bytes, const QString& Name, TIRCommandData& Data);
bool SaveIRCommandFile(const QString& FileName, const TIRCommandData& Data);
bool LoadIRCommandFile(const QString& FileName, TIRCommandData& Data);
