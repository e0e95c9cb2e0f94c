/*
 * Turns a textual description into a GStreamer graph and plays it, either blocking until it ends
 * or in the background for as long as an object lives. Both ways share one parser, and both bring
 * the graph back to the NULL state before its last reference goes, as GStreamer requires.
 */
#include "common/GstPipeline.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace lvtest {

namespace {

// The description's graph; empty (and a test failure) when it does not parse.
gstown::TElement Parse(const QString& Description) {
  gstown::TError err;
  gstown::TElement p(gstown::Sink, gst_parse_launch(Description.toUtf8().constData(), err.out()));
  // The error decides, not the pointer: gst_parse_launch can return a partly built graph together
  // with an error.
  if (err) {
    ADD_FAILURE() << err.get()->message;
    return {};
  }
  return p;
}

}  // namespace

bool RunPipeline(const QString& Description) {
  static const bool init = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)init;
  gstown::TElement p = Parse(Description);
  if (!p) return false;
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
  // After 60 seconds without either message this is null, which counts as failure just like an
  // error message.
  const gstown::TMessage m(gstown::Adopt,
                           gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  const bool ok = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return ok;
}

TRunningPipeline::TRunningPipeline(const QString& Description) {
  gst_init(nullptr, nullptr);
  gstown::TElement p = Parse(Description);
  // Only an immediate failure shows here; a state change that completes asynchronously may still
  // fail later while Ok() stays true.
  if (p && gst_element_set_state(p.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    gst_element_set_state(p.get(), GST_STATE_NULL);
    return;
  }
  FPipeline = std::move(p);
}

TRunningPipeline::~TRunningPipeline() {
  if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

}  // namespace lvtest
