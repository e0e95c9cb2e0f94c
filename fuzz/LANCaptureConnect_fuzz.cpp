// libFuzzer target of the capture connect port's reader: random bytes, cut into random receipts
// by the first input byte, go into one connection's reader. Nothing may crash or hang, and the
// text kept for the next receipt stays bounded.

#include "lan_group/LANCaptureConnect.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  lan::TLANCaptureConnectReader reader;
  const size_t step = 1 + Data[0] % 23;
  const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
  for (qsizetype at = 0; at < bytes.size(); at += qsizetype(step)) {
    reader.Receive(bytes.mid(at, qsizetype(step)), [](lan::TCaptureRequest, const QString&) {}, [](const QString&) {});
    if (reader.PendingChars() > lan::TLANCaptureConnectReader::kMaxPendingChars) std::abort();
  }
  return 0;
}
