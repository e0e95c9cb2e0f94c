/*
 * Generates a small test video by pushing computed frames through an appsrc, Matroska muxer and
 * file sink pipeline, then blocks until end of stream arrives or the wait gives up.
 */
#include "VideoClip.h"

#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace lvtest {

// A 3 s clip at 25 fps whose frame n is one flat grey made from n (raw I420 in Matroska).
bool WriteNumberedClip(const QString& Path, int Frames, int GapFrom, int GapTo) {
  const QByteArray d = ("appsrc name=src format=time caps=video/x-raw,format=I420,width=160,height=120,"
                        "framerate=25/1 ! matroskamux ! filesink location=" +
                        Path)
                           .toUtf8();
  const gstown::TElement p(gstown::Sink, gst_parse_launch(d.constData(), nullptr));
  if (!p) return false;
  const gstown::TElement src(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "src"));
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  const gsize size = 160 * 120 * 3 / 2;
  for (int n = 0; n < Frames; ++n) {
    // A skipped frame still uses up its number, so later timestamps leave a hole; the default -1,
    // -1 skips nothing.
    if (n >= GapFrom && n < GapTo) continue;
    GstBuffer* b = gst_buffer_new_allocate(nullptr, size, nullptr);
    // Frame 74 gets 222; past frame 85 (255) the byte wraps, so 86 gives 2.
    gst_buffer_memset(b, 0, uint8_t(n * 3), size);
    GST_BUFFER_PTS(b) = GstClockTime(n) * 40 * GST_MSECOND;
    GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
    // The push takes ownership of the buffer, so it is not unreferenced here.
    gst_app_src_push_buffer(GST_APP_SRC(src.get()), b);
  }
  gst_app_src_end_of_stream(GST_APP_SRC(src.get()));
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
  const gstown::TMessage m = gstown::TBusDrain().WaitFor(bus.get(), GST_MESSAGE_EOS, 60 * GST_SECOND);
  const bool ok = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
  // The pipeline must be back in the null state before its last reference goes.
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return ok;
}

}  // namespace lvtest
