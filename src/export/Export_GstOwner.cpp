#include "export/Export_GstOwner.h"

#include <mutex>

namespace lvexport {

void EnsureGstInit() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

TGstElementRef MakeElement(const char* Factory, const char* Name) {
  EnsureGstInit();
  GstElement* e = gst_element_factory_make(Factory, Name);
  if (!e) return {};
  return TGstElementRef(GST_ELEMENT(gst_object_ref_sink(e)), TGstElementRef::Adopt);
}

}  // namespace lvexport
