#pragma once
// A track's client area drawn onto a plain background, for the pixel checks of the paint tests.

#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace lvtest {

inline QImage RenderTrack(TCustomSpurControl* Track, const QColor& Background = Qt::black) {
  QImage img(Track->size(), QImage::Format_ARGB32);
  img.fill(Background);
  QPainter p(&img);
  Track->RenderTrack(&p, Track->rect());
  return img;
}

}  // namespace lvtest
