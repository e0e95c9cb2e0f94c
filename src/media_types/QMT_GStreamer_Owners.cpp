#include "media_types/QMT_GStreamer_Owners.h"

#include <mutex>

namespace gstown {

QString MessageSourceName(GstMessage* Message) {
  GstObject* src = Message ? GST_MESSAGE_SRC(Message) : nullptr;
  const gchar* name = src ? GST_OBJECT_NAME(src) : nullptr;
  return name ? QString::fromUtf8(name) : QStringLiteral("?");
}

int32_t TBusDrain::Drain(GstBus* Bus) {
  if (!Bus) return 0;
  int32_t errors = 0;
  while (true) {
    const TMessage m(Adopt, gst_bus_pop(Bus));
    if (!m) break;
    const GstMessageType type = GST_MESSAGE_TYPE(m.get());
    if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_WARNING) continue;
    TError err;
    TText debug;
    if (type == GST_MESSAGE_ERROR)
      gst_message_parse_error(m.get(), err.out(), debug.out());
    else
      gst_message_parse_warning(m.get(), err.out(), debug.out());
    const QString source = MessageSourceName(m.get());
    const QString text = err ? QString::fromUtf8(err.get()->message) : QStringLiteral("?");
    if (type == GST_MESSAGE_ERROR) {
      if (source == FLastErrorSource && text == FLastErrorText) continue;
      FLastErrorSource = source;
      FLastErrorText = text;
      ++errors;
    }
    if (!FLog) continue;
    QString line = (type == GST_MESSAGE_ERROR ? QStringLiteral("ERROR from ") : QStringLiteral("WARNING from ")) +
                   source + QStringLiteral(": ") + text;
    if (debug) line += QStringLiteral(" (") + QString::fromUtf8(debug.get()) + QStringLiteral(")");
    FLog(line);
  }
  return errors;
}

}  // namespace gstown

void EnsureGStreamer() {
  static std::once_flag once;
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    // Decoders that abort the whole process on a malformed file are never picked for a source:
    // the game-music emulator asserts on a truncated tune (found by fuzzing the graph builder),
    // and a show has no use for it.
    for (const char* name : {"gmedec"})
      if (GstPluginFeature* f = gst_registry_lookup_feature(gst_registry_get(), name)) {
        gst_plugin_feature_set_rank(f, GST_RANK_NONE);
        gst_object_unref(f);
      }
  });
}
