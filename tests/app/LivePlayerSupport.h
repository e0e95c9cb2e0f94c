#pragma once
// What the live-player and video program tests look for on a screen: the red clip's picture,
// and where the Screen window lies.

#include "XvfbInput.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <algorithm>

namespace apptest {

// Strongly red pixels that were not so on the reference shot (0 when the sizes differ).
inline int RedArea(const QImage& Now, const QImage& Before) {
  if (Now.size() != Before.size()) return 0;
  int n = 0;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x)
      n += a[x] != b[x] && qRed(a[x]) >= 150 && qGreen(a[x]) * 4 < qRed(a[x]) && qBlue(a[x]) * 4 < qRed(a[x]);
  }
  return n;
}
// The clip's 160 x 120 picture shows on at least this many pixels.
constexpr int kPictureArea = 1500;

// The largest red area Shot shows within Ms (it stops once Enough is seen).
template <class TShot>
int MostRedWithin(TShot&& Shot, const QImage& Before, qint64 Ms, int Enough) {
  QElapsedTimer t;
  t.start();
  int most = 0;
  while (t.elapsed() < Ms && most < Enough) {
    most = std::max(most, RedArea(Shot(), Before));
    QThread::msleep(100);
  }
  return most;
}

// The Screen window's rectangle on the program's X server (empty when it is not mapped).
inline QRect ScreenWindowRect(const QByteArray& Display, const QByteArray& XAuthority) {
  const TNoLeakCheck quiet;
  TXvfbInput x(Display, XAuthority);
  return x ? x.MappedWindowRect(QStringLiteral("Screen")) : QRect();
}

}  // namespace apptest
