#pragma once
// A time of a device command in its binary form (undo steps, the clipboard, files sent to LAN
// clients). The fields were 32 bits; a longer time is written as -1 and then the 64-bit value.
// Times in use are never negative, so a -1 read means a 64-bit value follows.

#include <cstdint>

class TQMTFileStream;

void WriteCommandTime32(TQMTFileStream& Datei, int64_t Value);
// A negative result other than through the marker is refused as 0 (logged).
int64_t ReadCommandTime32(TQMTFileStream& Datei);
