// Reads arbitrary text as the headers message a web source posts with the server's answer: a
// malformed status or header list must give an answer or none, never a crash or a leak.

#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool once = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)once;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const gstown::TStructure s(gstown::Adopt, gst_structure_from_string(text.c_str(), nullptr));
  if (!s) return 0;
  int32_t status = 0;
  bool ranges = false;
  QMT_ReadHttpHeaders(s.get(), status, ranges);
  return 0;
}
