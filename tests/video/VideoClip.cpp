#include "VideoClip.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace lvtest {

// A 3 s clip at 25 fps whose frame n is one flat grey made from n (raw I420 in Matroska).
bool WriteNumberedClip(const QString& Path, int Frames, int GapFrom, int GapTo) {
  const QByteArray d = ("appsrc name=src format=time caps=video/x-raw,format=I420,width=160,height=120,"
                        "framerate=25/1 ! matroskamux ! filesink location=" +
                        Path)
                           .toUtf8();
  GstElement* p = gst_parse_launch(d.constData(), nullptr);
  if (!p) return false;
  GstElement* src = gst_bin_get_by_name(GST_BIN(p), "src");
  gst_element_set_state(p, GST_STATE_PLAYING);
  const gsize size = 160 * 120 * 3 / 2;
  for (int n = 0; n < Frames; ++n) {
    if (n >= GapFrom && n < GapTo) continue;
    GstBuffer* b = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_memset(b, 0, uint8_t(n * 3), size);
    GST_BUFFER_PTS(b) = GstClockTime(n) * 40 * GST_MSECOND;
    GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(src), b);
  }
  gst_app_src_end_of_stream(GST_APP_SRC(src));
  GstBus* bus = gst_element_get_bus(p);
  GstMessage* m =
      gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_object_unref(src);
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
  return ok;
}

}  // namespace lvtest
