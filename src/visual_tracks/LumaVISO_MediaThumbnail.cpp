#include "visual_tracks/LumaVISO_MediaThumbnail.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {

// Outline of the pixels L..R-1, T..B-1 (right and bottom exclusive).
void Outline(QPainter* C, int L, int T, int R, int B) {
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
  Canvas->save();
  Canvas->setRenderHint(QPainter::Antialiasing, false);
  Canvas->setPen(QPen(Qt::black, 0));
  Canvas->setBrush(Qt::NoBrush);
  // Work with exclusive right and bottom edges.
  int L = Rect.left(), T = Rect.top(), R = Rect.left() + Rect.width(), B = Rect.top() + Rect.height();
  const bool hasPicture = Picture != nullptr && !Picture->isNull() && Picture->height() > 0;
  if (AvailableWidth < 1) {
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
      B = T + (B - T) / 2;
      R = L + std::min({R - L, B - T, AvailableWidth / 2});
    }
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
  if (y < B) {
    Canvas->drawLine(L, y, L + 3, y);
    Canvas->drawLine(R - 4, y, R - 1, y);
  }
  Canvas->restore();
  Rect = QRect(L, T, R - L, B - T);
}

QImage MediaFileThumbnail(const QString& FileName, int Side) {
  if (Side < 1 || FileName.isEmpty()) return QImage();
  QImageReader reader(FileName);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return QImage();
  // A larger picture is decoded straight at the thumbnail's size; a smaller one keeps its own.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > Side || size.height() > Side))
    reader.setScaledSize(size.scaled(Side, Side, Qt::KeepAspectRatio));
  QImage picture = reader.read();
  if (picture.isNull()) return QImage();
  if (picture.width() > Side || picture.height() > Side)
    picture = picture.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage thumb(Side, Side, QImage::Format_RGB32);
  thumb.fill(Qt::black);
  QPainter p(&thumb);
  p.drawImage((Side - picture.width()) / 2, (Side - picture.height()) / 2, picture);
  p.end();
  return thumb;
}
