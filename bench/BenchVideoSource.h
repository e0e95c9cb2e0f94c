#pragma once
// A test source (a gst-launch description ending in an element named "src_end") run into Sink
// to its end; the pipeline owns Sink. False when it ended with an error or did not end in 120 s.

#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/gst.h>

inline bool RunSourceIntoSinkToEos(const char* Source, GstElement* Sink) {
  const gstown::TElement p(gstown::Sink, gst_parse_launch(Source, nullptr));
  gst_bin_add(GST_BIN(p.get()), Sink);
  const gstown::TElement end(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "src_end"));
  gst_element_link(end.get(), Sink);
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
  const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND,
                                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
}
