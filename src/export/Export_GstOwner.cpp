/*
 * Starts GStreamer once, makes elements with an owned reference and moves an encoder's output back
 * to time 0. The rebase keeps one state block per probe: a segment event leaves its start in
 * Offset, and the buffers behind it are shifted by that amount. The block is freed together with
 * the probe.
 */
#include "export/Export_GstOwner.h"

#include <atomic>
#include <mutex>

namespace lvexport {

void EnsureGstInit() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

namespace {

struct TRebaseState {
  std::atomic<int64_t> Offset{0};  // ns, the encoder's segment start
};

// Streaming thread of the encoder.
GstPadProbeReturn RebaseProbe(GstPad*, GstPadProbeInfo* Info, gpointer Data) {
  auto* state = static_cast<TRebaseState*>(Data);
  if (GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_BUFFER) {
    const int64_t off = state->Offset.load();
    if (off <= 0) return GST_PAD_PROBE_OK;
    // A shared buffer comes back as a copy, so the pointer in Info has to be set again below.
    GstBuffer* b = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(Info));
    // With off at 10 s, a stamp of 12 s becomes 2 s and one of 9 s becomes 0, where the unsigned
    // subtraction would wrap to a huge time. An unset stamp stays unset.
    auto shift = [off](GstClockTime t) {
      return GST_CLOCK_TIME_IS_VALID(t) ? (t > GstClockTime(off) ? t - GstClockTime(off) : 0) : t;
    };
    GST_BUFFER_PTS(b) = shift(GST_BUFFER_PTS(b));
    GST_BUFFER_DTS(b) = shift(GST_BUFFER_DTS(b));
    GST_PAD_PROBE_INFO_DATA(Info) = b;
    return GST_PAD_PROBE_OK;
  }
  GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(Info);
  if (!ev || GST_EVENT_TYPE(ev) != GST_EVENT_SEGMENT) return GST_PAD_PROBE_OK;
  const GstSegment* seg = nullptr;
  gst_event_parse_segment(ev, &seg);
  if (!seg || seg->format != GST_FORMAT_TIME || seg->start == 0) return GST_PAD_PROBE_OK;
  GstSegment copy;
  gst_segment_copy_into(seg, &copy);
  state->Offset.store(int64_t(copy.start));
  if (GST_CLOCK_TIME_IS_VALID(copy.stop)) copy.stop -= copy.start;
  if (GST_CLOCK_TIME_IS_VALID(copy.position)) copy.position = copy.position > copy.start ? copy.position - copy.start : 0;
  copy.time = copy.time > copy.start ? copy.time - copy.start : 0;
  // Cleared last, because stop, position and time above are reduced by the old start.
  copy.start = 0;
  GstEvent* rebased = gst_event_new_segment(&copy);
  gst_event_set_seqnum(rebased, gst_event_get_seqnum(ev));
  // Info gets the new event, so the old one's reference is dropped here, after its sequence number
  // was read.
  gst_event_unref(ev);
  GST_PAD_PROBE_INFO_DATA(Info) = rebased;
  return GST_PAD_PROBE_OK;
}

}  // namespace

void AddEncoderRebaseProbe(GstElement* Encoder) {
  GstPad* pad = gst_element_get_static_pad(Encoder, "src");
  if (!pad) return;
  gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), &RebaseProbe,
                    new TRebaseState, [](gpointer d) { delete static_cast<TRebaseState*>(d); });
  gst_object_unref(pad);
}

TGstElementRef MakeElement(const char* Factory, const char* Name) {
  EnsureGstInit();
  GstElement* e = gst_element_factory_make(Factory, Name);
  if (!e) return {};
  return TGstElementRef(GST_ELEMENT(gst_object_ref_sink(e)), TGstElementRef::Adopt);
}

}  // namespace lvexport
