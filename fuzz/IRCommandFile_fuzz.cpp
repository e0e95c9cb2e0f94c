// libFuzzer target of the IR-command file reader (".IRC" files an operator loads): random bytes
// must never crash, hang or leak; what was read holds at most the dialog's capacity of data bytes
// and writes back to bytes that read the same.

#include "core/Globale_Definitionen_Log.h"
#include "devices/IRCommandFile.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {
void Quiet(const QString&, bool, const QString&, bool) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool quiet = (SetLogCallback(&Quiet), true);
  (void)quiet;
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TIRCommandData d;
  if (!DecodeIRCommandFile(bytes, QStringLiteral("fuzz.IRC"), d)) return 0;
  if (d.Bytes.size() > size_t(IRParametersCapacity)) std::abort();
  TIRCommandData again;
  if (!DecodeIRCommandFile(EncodeIRCommandFile(d), QStringLiteral("again.IRC"), again) || !(again == d)) std::abort();
  return 0;
}
