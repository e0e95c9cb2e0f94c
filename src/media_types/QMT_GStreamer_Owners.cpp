/*
 * Starts GStreamer once for the process and reads a graph's bus. Drain and WaitFor pop messages as
 * owned references and pass them to Handle, which keeps the first error, remembers the latest one
 * to spot repeats and writes the log lines. A TBusDrain keeps this state across calls, so each
 * graph needs its own.
 */
#include "media_types/QMT_GStreamer_Owners.h"

#include <mutex>

namespace gstown {

QString MessageSourceName(GstMessage* Message) {
  GstObject* src = Message ? GST_MESSAGE_SRC(Message) : nullptr;
  const gchar* name = src ? GST_OBJECT_NAME(src) : nullptr;
  return name ? QString::fromUtf8(name) : QStringLiteral("?");
}

bool HasFactory(const char* Name) {
  EnsureGStreamer();
  return static_cast<bool>(TElementFactory(Adopt, gst_element_factory_find(Name)));
}

// A rate of 30000/1001 gives about 29.97; 0/1, GStreamer's mark for a variable rate, gives 0.
double CapsFramesPerSecond(const GstCaps* Caps) {
  gint n = 0, d = 1;
  if (!Caps || gst_caps_get_size(Caps) == 0 ||
      !gst_structure_get_fraction(gst_caps_get_structure(Caps, 0), "framerate", &n, &d) || n <= 0 || d <= 0)
    return 0.0;
  return double(n) / double(d);
}

int32_t TBusDrain::Drain(GstBus* Bus) {
  if (!Bus) return 0;
  int32_t errors = 0;
  while (const TMessage m{Adopt, gst_bus_pop(Bus)}) errors += Handle(m.get());
  return errors;
}

TMessage TBusDrain::WaitFor(GstBus* Bus, GstMessageType Types, GstClockTime Timeout) {
  if (!Bus) return {};
  // The deadline is fixed once, in microseconds, so messages handled on the way do not lengthen
  // the wait. A time-out of 2 s is 2000000000 ns and adds 2000000 here.
  const gint64 end = g_get_monotonic_time() + gint64(Timeout / GST_USECOND);
  while (true) {
    const gint64 left = end - g_get_monotonic_time();
    TMessage m(Adopt, gst_bus_timed_pop(Bus, left > 0 ? GstClockTime(left) * GST_USECOND : 0));
    if (!m) return {};
    Handle(m.get());
    // A repeated error ends the wait too, although Handle counts it as 0.
    if (GST_MESSAGE_TYPE(m.get()) & (Types | GST_MESSAGE_ERROR)) return m;
  }
}

int32_t TBusDrain::Handle(GstMessage* Message) {
  if (!Message) return 0;
  const GstMessageType type = GST_MESSAGE_TYPE(Message);
  if (type != GST_MESSAGE_ERROR && FHandler) FHandler(Message);
  if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_WARNING) return 0;
  TError err;
  TText debug;
  if (type == GST_MESSAGE_ERROR)
    gst_message_parse_error(Message, err.out(), debug.out());
  else
    gst_message_parse_warning(Message, err.out(), debug.out());
  const QString source = MessageSourceName(Message);
  const QString text = err ? QString::fromUtf8(err.get()->message) : QStringLiteral("?");
  if (type == GST_MESSAGE_ERROR) {
    // Only the error just before is compared: A, A, B, A counts as three.
    if (source == FLastErrorSource && text == FLastErrorText) return 0;
    FLastErrorSource = source;
    FLastErrorText = text;
    if (!FFirstError) {
      // The caller still owns Message, so keeping it takes a reference of its own.
      FFirstError = TMessage(AddRef, Message);
      FErrorText = text;
      FErrorSource = source;
    }
    if (FErrorHandler) FErrorHandler(Message, source, text);
  }
  if (FLog) {
    QString line = (type == GST_MESSAGE_ERROR ? QStringLiteral("ERROR from ") : QStringLiteral("WARNING from ")) +
                   source + QStringLiteral(": ") + text;
    if (debug) line += QStringLiteral(" (") + QString::fromUtf8(debug.get()) + QStringLiteral(")");
    FLog(line);
  }
  return type == GST_MESSAGE_ERROR ? 1 : 0;
}

}  // namespace gstown

void EnsureGStreamer() {
  static std::once_flag once;
  // Later callers block here until the first has finished, so none of them goes on before the
  // ranks are set.
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    // Decoders that abort the whole process on a malformed file are never picked for a source:
    // the game-music emulator asserts on a truncated tune (found by fuzzing the graph builder),
    // and a show has no use for it.
    for (const char* name : {"gmedec"})
      if (const gstown::TPluginFeature f{gstown::Adopt, gst_registry_lookup_feature(gst_registry_get(), name)})
        gst_plugin_feature_set_rank(f.get(), GST_RANK_NONE);
  });
}
