/*
 * Draws a small picture between two film-strip edges and turns picture or video files into square
 * thumbnails. The drawing works with exclusive right and bottom edges and hands the area it
 * covered back through the rectangle it was given. The two file functions read their source
 * differently, one through QImageReader and one through a GStreamer pipeline paused at its first
 * frame. Both then centre the picture on a black square, and both report failure as a null QImage.
 */
#include "visual_tracks/LumaVISO_MediaThumbnail.h"

#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/gst.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {

// Outline of the pixels L..R-1, T..B-1 (right and bottom exclusive).
void Outline(QPainter* C, int L, int T, int R, int B) {
  // QPainter::drawRect with a one-pixel pen covers one pixel more than the rectangle's size, hence
  // the -1: L=0 and R=4 give a width of 3 and paint columns 0 to 3. Empty or inverted areas draw
  // nothing.
  if (R - L < 1 || B - T < 1) return;
  C->drawRect(QRect(L, T, R - L - 1, B - T - 1));
}

void PictureOrOutline(QPainter* C, const QImage* Picture, int L, int T, int R, int B) {
  if (Picture != nullptr && !Picture->isNull())
    C->drawImage(QRect(L, T, std::max(R - L, 0), std::max(B - T, 0)), *Picture);
  else
    Outline(C, L, T, R, B);
}

}  // namespace

void DrawMediaThumbnail(QPainter* Canvas, const QImage* Picture, QRect& Rect, int AvailableWidth) {
  if (Canvas == nullptr) return;
  // The matching restore() gives the caller back its pen, brush and render hint, so leave no
  // return between the two.
  Canvas->save();
  Canvas->setRenderHint(QPainter::Antialiasing, false);
  Canvas->setPen(QPen(Qt::black, 0));
  Canvas->setBrush(Qt::NoBrush);
  // Work with exclusive right and bottom edges.
  int L = Rect.left(), T = Rect.top(), R = Rect.left() + Rect.width(), B = Rect.top() + Rect.height();
  const bool hasPicture = Picture != nullptr && !Picture->isNull() && Picture->height() > 0;
  if (AvailableWidth < 1) {
    // The slot is at most as wide as it is high, less 4 pixels on both sides. A 100 x 40 Rect
    // leaves 32 pixels for the picture, and a 2:1 picture then gets the height 16.
    R = L + std::min(R - L, B - T);
    L += 4;
    R -= 4;
    if (hasPicture) {
      const double ratio = double(Picture->width()) / double(Picture->height());
      B = T + static_cast<int>(double(R - L) / ratio);
      PictureOrOutline(Canvas, Picture, L, T, R, B);
    } else {
      B = T + (B - T) / 2;
      Outline(Canvas, L, T, R, B);
    }
    L -= 4;
    R += 4;
  } else {
    if (!hasPicture) {
      // The height is halved first, so the width below is limited by the new height: a 200 x 40
      // Rect with 100 available becomes a 20 x 20 outline.
      B = T + (B - T) / 2;
      R = L + std::min({R - L, B - T, AvailableWidth / 2});
    }
    // Half of the spare width, at most 4, shifts the picture right and is then added on both
    // sides. A 96 wide Rect with 100 available gives m=2: the picture covers L+2 to L+98 and the
    // strip edges L to L+100.
    const int m = std::clamp((AvailableWidth - (R - L)) / 2, 0, 4);
    L += m;
    R += m;
    PictureOrOutline(Canvas, hasPicture ? Picture : nullptr, L, T, R, B);
    L -= m;
    R += m;
  }
  // Film-strip edges.
  Canvas->setPen(QPen(Qt::gray, 0));
  int y = T;
  for (; y + 4 <= B; y += 4) {
    Outline(Canvas, L, y, L + 4, y + 4);
    Outline(Canvas, R - 4, y, R, y + 4);
  }
  // A rest of less than 4 rows gets a single line: at height 18 the squares end at row 16 and the
  // line is drawn there.
  if (y < B) {
    Canvas->drawLine(L, y, L + 3, y);
    Canvas->drawLine(R - 4, y, R - 1, y);
  }
  Canvas->restore();
  Rect = QRect(L, T, R - L, B - T);
}

namespace {

// Picture centred on black in Side x Side, scaled down to fit.
QImage CentredThumbnail(QImage Picture, int Side) {
  // Smaller pictures keep their size and get a wider black border.
  if (Picture.width() > Side || Picture.height() > Side)
    Picture = Picture.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage thumb(Side, Side, QImage::Format_RGB32);
  thumb.fill(Qt::black);
  QPainter p(&thumb);
  p.drawImage((Side - Picture.width()) / 2, (Side - Picture.height()) / 2, Picture);
  p.end();
  return thumb;
}

}  // namespace

QImage VideoFileThumbnail(const QString& FileName, int Side, QString* Error) {
  // Error is written on failure alone; after success it still holds whatever the caller had in it.
  auto fail = [&](const QString& Why) {
    if (Error) *Error = Why;
    return QImage();
  };
  if (Side < 1 || FileName.isEmpty() || !QFileInfo(FileName).isFile()) return fail(QStringLiteral("no such file"));
  EnsureGStreamer();
  // The prerolled first frame, square pixels, as the sink last holds it.
  const gstown::TElement pipeline(gstown::Sink, gst_pipeline_new("ORV VideoThumbnail"));
  const gstown::TElement src = gstown::MakeElement("filesrc"), dec = gstown::MakeElement("decodebin"),
                         conv = gstown::MakeElement("videoconvert"), scale = gstown::MakeElement("videoscale"),
                         filter = gstown::MakeElement("capsfilter"), sink = gstown::MakeElement("fakesink");
  if (!pipeline || !src || !dec || !conv || !scale || !filter || !sink) return fail(QStringLiteral("no decoder elements"));
  const QByteArray path = QFileInfo(FileName).absoluteFilePath().toLocal8Bit();
  g_object_set(src.get(), "location", path.constData(), nullptr);
  // BGRx in memory matches QImage::Format_RGB32 on a little-endian machine, so the frame needs no
  // conversion later.
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1"));
  g_object_set(filter.get(), "caps", caps.get(), nullptr);
  g_object_set(sink.get(), "enable-last-sample", TRUE, "sync", FALSE, nullptr);
  // The bin takes its own references; ours go at the end of this scope.
  gst_bin_add_many(GST_BIN(pipeline.get()), src.get(), dec.get(), conv.get(), scale.get(), filter.get(), sink.get(), nullptr);
  if (!gst_element_link(src.get(), dec.get()) || !gst_element_link_many(conv.get(), scale.get(), filter.get(), sink.get(), nullptr))
    return fail(QStringLiteral("the elements do not link"));
  // The first video pad of the decoder feeds the converter; others stay unlinked.
  g_signal_connect(dec.get(), "pad-added", G_CALLBACK(+[](GstElement*, GstPad* Pad, gpointer Conv) {
                     const gstown::TCaps c(gstown::Adopt, gst_pad_get_current_caps(Pad));
                     const GstStructure* st = c ? gst_caps_get_structure(c.get(), 0) : nullptr;
                     if (!st || !g_str_has_prefix(gst_structure_get_name(st), "video/")) return;
                     const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(GST_ELEMENT(Conv), "sink"));
                     if (in && !gst_pad_is_linked(in.get())) gst_pad_link(Pad, in.get());
                   }),
                   conv.get());
  // Pausing makes the sink take one frame and hold it. This completes asynchronously, so the bus
  // is what reports the result, and the wait blocks the calling thread for up to 20 seconds.
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(pipeline.get()));
  const gstown::TMessage msg(gstown::Adopt,
                             gst_bus_timed_pop_filtered(bus.get(), 20 * GST_SECOND,
                                                        GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
  QString why;
  QImage picture;
  if (!msg) {
    why = QStringLiteral("no frame within 20 s");
  } else if (GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_ERROR) {
    gstown::TError e;
    gst_message_parse_error(msg.get(), e.out(), nullptr);
    why = QString::fromUtf8(e ? e.get()->message : "decoding failed");
  } else {
    GstSample* last = nullptr;
    // g_object_get hands over a reference, which sample adopts. The caps and the buffer below are
    // borrowed from it and stay valid while it lives.
    g_object_get(sink.get(), "last-sample", &last, nullptr);
    const gstown::TSample sample(gstown::Adopt, last);
    GstCaps* sc = sample ? gst_sample_get_caps(sample.get()) : nullptr;
    const GstStructure* st = sc ? gst_caps_get_structure(sc, 0) : nullptr;
    gint w = 0, h = 0;
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
    if (!st || !buffer || !gst_structure_get_int(st, "width", &w) || !gst_structure_get_int(st, "height", &h) || w < 1 ||
        h < 1) {
      why = QStringLiteral("no video frame");
    } else {
      const gstown::TBufferMap m(buffer, GST_MAP_READ);
      const qsizetype line = qsizetype(w) * 4;
      // The QImage constructor merely wraps the mapped bytes, so copy() must run before the map
      // ends. The size test keeps it from reading past a short buffer: 640 x 480 needs 2560 * 480
      // bytes.
      if (m && m.size() >= size_t(line) * size_t(h))
        picture = QImage(m.data(), w, h, line, QImage::Format_RGB32).copy();
      else
        why = QStringLiteral("a short video frame");
    }
  }
  // GStreamer requires elements to be in the NULL state before their last reference goes; the
  // earlier returns happen before the pipeline leaves it.
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  if (picture.isNull()) return fail(why);
  return CentredThumbnail(std::move(picture), Side);
}

QImage MediaFileThumbnail(const QString& FileName, int Side) {
  if (Side < 1 || FileName.isEmpty()) return QImage();
  QImageReader reader(FileName);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return QImage();
  // A larger picture is decoded straight at the thumbnail's size; a smaller one keeps its own.
  const QSize size = reader.size();
  // A 4000 x 3000 picture with Side 256 is decoded at 256 x 192. If the format reports no size,
  // the picture is read whole and CentredThumbnail scales it.
  if (size.isValid() && (size.width() > Side || size.height() > Side))
    reader.setScaledSize(size.scaled(Side, Side, Qt::KeepAspectRatio));
  QImage picture = reader.read();
  if (picture.isNull()) return QImage();
  return CentredThumbnail(std::move(picture), Side);
}
