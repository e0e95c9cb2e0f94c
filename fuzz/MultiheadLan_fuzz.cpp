// libFuzzer target of the LAN text forms of a multi-head preset: any text is read as one
// message of a main string and head strings into a three-head client preset. A reader that
// fails must leave the text as it was, and every head it fills must write a string that reads
// back. Nothing may crash or hang.

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QString message = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TQMT_MultiAdapterPresentationConfiguration_Preset client(nullptr);
  client.SetAdaptersCount(3);
  client.FORVLANClientMode = true;
  QString before = message;
  if (!client.StringToPresetMainConfig(message) && message != before) std::abort();
  for (int32_t head = 0; head < 4; ++head) {
    before = message;
    if (!client.StringToAdapterConfig(head, message)) {
      if (message != before) std::abort();
      continue;
    }
    QString sent = client.AdapterConfigToString(head);
    TQMT_MultiAdapterPresentationConfiguration_Preset other(nullptr);
    if (!other.StringToAdapterConfig(0, sent)) std::abort();
  }
  QString main = client.PresetMainConfigToString();
  TQMT_MultiAdapterPresentationConfiguration_Preset other(nullptr);
  (void)other.StringToPresetMainConfig(main);
  return 0;
}
