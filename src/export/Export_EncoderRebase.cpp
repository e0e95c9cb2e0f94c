#include "export/Export_EncoderRebase.h"

#include "media_types/QMT_GStreamer_Owners.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace lvexport {

namespace {

struct TRebaseState {
  std::atomic<int64_t> Offset{0};  // ns, the encoder's segment start
  std::mutex Lock;                 // Inputs
  std::deque<GstClockTime> Inputs;  // stamps of the frames gone in, oldest first
};

// Past any length an export reaches: a stamp the encoder made up (some write 2^63 ns).
constexpr GstClockTime kSaneStamp = GstClockTime(1000) * 3600 * GST_SECOND;

// Sink pad of the encoder: the stamps of what goes in.
GstPadProbeReturn RememberInput(GstPad*, GstPadProbeInfo* Info, gpointer Data) {
  TRebaseState* state = static_cast<std::shared_ptr<TRebaseState>*>(Data)->get();
  GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(Info);
  std::scoped_lock l(state->Lock);
  state->Inputs.push_back(GST_BUFFER_PTS(b));
  while (state->Inputs.size() > 512) state->Inputs.pop_front();
  return GST_PAD_PROBE_OK;
}

// Streaming thread of the encoder.
GstPadProbeReturn RebaseProbe(GstPad*, GstPadProbeInfo* Info, gpointer Data) {
  TRebaseState* state = static_cast<std::shared_ptr<TRebaseState>*>(Data)->get();
  if (GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_BUFFER) {
    const int64_t off = state->Offset.load();
    GstClockTime input = GST_CLOCK_TIME_NONE;
    {
      std::scoped_lock l(state->Lock);
      if (!state->Inputs.empty()) input = state->Inputs.front(), state->Inputs.pop_front();
    }
    GstBuffer* b = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(Info));
    auto shift = [off](GstClockTime t) {
      if (off <= 0) return t;
      return GST_CLOCK_TIME_IS_VALID(t) ? (t > GstClockTime(off) ? t - GstClockTime(off) : 0) : t;
    };
    GST_BUFFER_PTS(b) = shift(GST_BUFFER_PTS(b));
    GST_BUFFER_DTS(b) = shift(GST_BUFFER_DTS(b));
    // A made-up stamp would hold a muxer waiting for the other stream until its queue is full:
    // the frame in the same place of the input gives its time.
    if (GST_BUFFER_PTS_IS_VALID(b) && GST_BUFFER_PTS(b) >= kSaneStamp && GST_CLOCK_TIME_IS_VALID(input)) {
      GST_BUFFER_PTS(b) = input;
      GST_BUFFER_DTS(b) = input;
    }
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
  copy.start = 0;
  GstEvent* rebased = gst_event_new_segment(&copy);
  gst_event_set_seqnum(rebased, gst_event_get_seqnum(ev));
  const gstown::TEvent replaced(gstown::Adopt, ev);  // the probe's data is ours to swap
  GST_PAD_PROBE_INFO_DATA(Info) = rebased;
  return GST_PAD_PROBE_OK;
}

}  // namespace

void AddEncoderRebaseProbe(GstElement* Encoder) {
  const gstown::TPad pad(gstown::Adopt, gst_element_get_static_pad(Encoder, "src"));
  const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(Encoder, "sink"));
  if (pad && in) {
    // Both probes hold the state; whichever pad goes last frees it.
    using TShared = std::shared_ptr<TRebaseState>;
    auto state = std::make_shared<TRebaseState>();
    auto release = [](gpointer d) { delete static_cast<TShared*>(d); };
    auto* forIn = new TShared(state);
    auto* forOut = new TShared(state);
    gst_pad_add_probe(in.get(), GST_PAD_PROBE_TYPE_BUFFER, &RememberInput, forIn, release);
    gst_pad_add_probe(pad.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), &RebaseProbe,
                      forOut, release);
  }
}

}  // namespace lvexport
