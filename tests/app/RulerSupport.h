#pragma once
// The timeline's ruler as the screen shows it: its bottom row, the locator's red line crossing it
// and the time marks in that row (the theme's colours).

#include <QImage>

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

}  // namespace apptest
