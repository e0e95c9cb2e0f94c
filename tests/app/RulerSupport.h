#pragma once
// The timeline's ruler as the screen shows it: its bottom row, the locator's red line crossing it
// and the time marks in that row (the theme's colours).

#include <QImage>

#include <algorithm>
#include <optional>
#include <vector>

namespace apptest {

inline bool Is(QRgb P, int R, int G, int B) { return qRed(P) == R && qGreen(P) == G && qBlue(P) == B; }

// The ruler as painted: its bottom row, the locator's red line and the time marks in that row.
struct TRuler {
  int Bottom = -1;
  int LocatorX = -1;
  std::vector<int> Marks;  // x of the marks right of the locator
};

inline std::optional<TRuler> FindRuler(const QImage& S) {
  // The locator crosses the ruler in red; the ruler's background is left and right of it.
  for (int y = 0; y < S.height(); ++y)
    for (int x = 3; x < S.width() - 3; ++x) {
      if (!Is(S.pixel(x, y), 230, 40, 40) || !Is(S.pixel(x + 3, y), 30, 32, 36)) continue;
      TRuler r;
      r.LocatorX = x;
      r.Bottom = y;
      while (r.Bottom + 1 < S.height() && Is(S.pixel(x, r.Bottom + 1), 230, 40, 40) &&
             !Is(S.pixel(x + 3, r.Bottom + 1), 24, 25, 28) &&
             (Is(S.pixel(x + 3, r.Bottom + 1), 30, 32, 36) || Is(S.pixel(x + 3, r.Bottom + 1), 200, 200, 200)))
        ++r.Bottom;
      for (int m = x + 2; m < S.width(); ++m)
        if (Is(S.pixel(m, r.Bottom), 200, 200, 200)) r.Marks.push_back(m);
      if (r.Marks.size() >= 2) return r;
    }
  return std::nullopt;
}

// A command's block on the first track below the ruler: the rows where the widest run unlike
// the track at the ruler's left end (empty there) is more than 40 pixels long, that run's
// columns from the first such row.
struct TBlock {
  int Left = -1, Length = 0, Top = -1, Bottom = -1;
  int Right() const { return Left + Length - 1; }
  int MidY() const { return (Top + Bottom) / 2; }
};

inline std::optional<TBlock> FindBlockBelowRuler(const QImage& S, const TRuler& R) {
  TBlock b;
  for (int y = R.Bottom + 3; y < std::min(S.height(), R.Bottom + 60); ++y) {
    const QRgb empty = S.pixel(R.LocatorX + 4, y);
    int bestStart = -1, bestLength = 0;
    for (int px = R.LocatorX + 3, start = -1; px <= R.Marks.back(); ++px) {
      const bool unlike = S.pixel(px, y) != empty;
      if (unlike && start < 0) start = px;
      if ((!unlike || px == R.Marks.back()) && start >= 0) {
        if (px - start > bestLength) bestStart = start, bestLength = px - start;
        start = -1;
      }
    }
    if (bestLength > 40 && b.Top < 0) b.Top = y, b.Left = bestStart, b.Length = bestLength;
    if (bestLength > 40 && b.Top >= 0) b.Bottom = y;
    if (bestLength <= 40 && b.Top >= 0) break;
  }
  if (b.Top < 0) return std::nullopt;
  return b;
}

}  // namespace apptest
