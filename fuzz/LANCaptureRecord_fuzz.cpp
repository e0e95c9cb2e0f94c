// libFuzzer target of the server's capture record cutter: random bytes, cut into random
// datagrams by the first input byte, go into one cutter. Nothing may crash or hang, and the text
// kept for the next datagram stays bounded.

#include "lan_group/LANCaptureInput.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  lan::TLANCaptureRecordCutter cutter;
  const size_t step = 1 + Data[0] % 61;
  const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
  for (qsizetype at = 0; at < bytes.size(); at += qsizetype(step)) {
    cutter.Append(bytes.mid(at, qsizetype(step)), [](const QString&) {}, [](const QString&) {});
    if (cutter.PendingChars() > lan::TLANCaptureRecordCutter::kMaxRecordChars + qsizetype(step)) std::abort();
  }
  return 0;
}
