#pragma once
// A test source (a gst-launch description ending in an element named "src_end") run into Sink
// to its end; the pipeline owns Sink.

#include <gst/gst.h>

inline void RunSourceIntoSinkToEos(const char* Source, GstElement* Sink) {
  GstElement* p = gst_parse_launch(Source, nullptr);
  gst_bin_add(GST_BIN(p), Sink);
  GstElement* end = gst_bin_get_by_name(GST_BIN(p), "src_end");
  gst_element_link(end, Sink);
  gst_object_unref(end);
  gst_element_set_state(p, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(p);
  if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
    gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
}
