// libFuzzer target of the older export dialog's "ElementSettings" text from its settings file:
// any bytes become element settings, which must be written to a text that reads back to the
// same settings. Nothing may crash.

#include "export/Export_DSGraph.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const TDSElementSettings read = DSElementSettingsFromText(text);
  for (const auto& [factory, values] : read)
    if (factory.isEmpty() || values.empty()) std::abort();
  if (DSElementSettingsFromText(DSElementSettingsText(read)) != read) std::abort();
  return 0;
}
