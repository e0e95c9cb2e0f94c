#include "common/GstPipeline.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace lvtest {

bool RunPipeline(const QString& Description) {
  static const bool init = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)init;
  GError* err = nullptr;
  GstElement* p = gst_parse_launch(Description.toUtf8().constData(), &err);
  if (err) {
    ADD_FAILURE() << err->message;
    g_error_free(err);
    if (p) gst_object_unref(p);
    return false;
  }
  if (!p) return false;
  gst_element_set_state(p, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(p);
  GstMessage* m =
      gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
  return ok;
}

TRunningPipeline::TRunningPipeline(const QString& Description) {
  gst_init(nullptr, nullptr);
  GError* err = nullptr;
  GstElement* p = gst_parse_launch(Description.toUtf8().constData(), &err);
  if (err) {
    ADD_FAILURE() << err->message;
    g_error_free(err);
    if (p) gst_object_unref(p);
    return;
  }
  if (p && gst_element_set_state(p, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    p = nullptr;
  }
  FPipeline = p;
}

TRunningPipeline::~TRunningPipeline() {
  if (!FPipeline) return;
  auto* p = static_cast<GstElement*>(FPipeline);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
}

}  // namespace lvtest
