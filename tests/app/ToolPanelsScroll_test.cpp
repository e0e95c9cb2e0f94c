// The tool panels at the top of a main window narrower than they are, as the operator reaches
// them: the real program's first start on a 1280x800 screen (the main window 768 px wide), the
// strip's scroll bar dragged to its end by the mouse: the last panel, the system-information
// meters, comes into view, their bars in the theme's orange. Fault guarded: the panels
// right of the window's edge could not be reached.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QThread>

#include <optional>

namespace {

using apptest::WaitForText;

const QString kMain = QStringLiteral("lumaVISO");

// The strip's scroll bar in the main window's upper rows: a row whose thumb (one colour from
// near the left end) is followed by the groove (another colour to near the right end).
struct TScrollBar {
  int Y = -1, ThumbMiddle = -1;
};

std::optional<TScrollBar> FindStripScrollBarRow(const QImage& S, const QRect& Main, int From) {
  for (int y = From; y < Main.top() + 150 && y < S.height(); ++y) {
    int x = Main.left();
    while (x < Main.left() + 20 && S.pixel(x, y) == S.pixel(x + 1, y)) ++x;  // the left arrow
    const int thumbStart = x + 1;
    const QRgb thumb = S.pixel(thumbStart + 2, y);
    int thumbEnd = thumbStart + 2;
    while (thumbEnd < Main.right() && S.pixel(thumbEnd + 1, y) == thumb) ++thumbEnd;
    if (thumbEnd - thumbStart < 40 || thumbStart > Main.left() + 20) continue;
    const QRgb groove = S.pixel(thumbEnd + 3, y);
    if (groove == thumb) continue;
    int grooveEnd = thumbEnd + 3;
    while (grooveEnd < Main.right() && S.pixel(grooveEnd + 1, y) == groove) ++grooveEnd;
    if (grooveEnd < Main.right() - 30 || grooveEnd - thumbEnd < 200) continue;
    return TScrollBar{y, (thumbStart + thumbEnd) / 2};
  }
  return std::nullopt;
}

// The middle of the rows that show it.
std::optional<TScrollBar> FindStripScrollBar(const QImage& S, const QRect& Main) {
  std::optional<TScrollBar> first = FindStripScrollBarRow(S, Main, Main.top());
  if (!first) return first;
  int last = first->Y;
  while (FindStripScrollBarRow(S, Main, last + 1).value_or(TScrollBar{}).Y == last + 1) ++last;
  first->Y = (first->Y + last) / 2;
  return first;
}

// Columns of Band right of Left painted in the theme's orange of the meters' bars (the checked
// transport buttons share it: they stand in the left half).
int OrangeColumnsRightOf(const QImage& S, const QRect& Band, int Left) {
  int columns = 0;
  for (int x = std::max(Band.left(), Left); x <= Band.right(); ++x)
    for (int y = Band.top(); y <= Band.bottom(); ++y) {
      const QRgb p = S.pixel(x, y);
      if (qRed(p) > 180 && qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 120) {
        ++columns;
        break;
      }
    }
  return columns;
}

class ToolPanelsScroll : public apptest::TXvfbProgram {};

TEST_F(ToolPanelsScroll, DraggingTheStripsScrollBarToItsEndShowsTheMeters) {
  Display = QSize(1280, 800);
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ORV windowmanager: Saving window positions(-1) OK")));
  const apptest::TNoLeakCheck quiet;
  apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(x);
  QRect main;
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        const QRect before = x.MappedWindowRect(kMain);
        QThread::msleep(300);
        main = x.MappedWindowRect(kMain);
        return main.isValid() && main == before;
      },
      30000));
  ASSERT_LT(main.width(), 1000) << "the main window is wide enough for every panel";
  std::optional<TScrollBar> bar;
  QImage shot;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (bar = FindStripScrollBar(shot = Shot(), main)).has_value(); }, 30000))
      << "no scroll bar under the tool panels";
  const QRect band(main.left(), bar->Y - 24, main.width(), 22);
  const int right = main.left() + main.width() / 2;
  EXPECT_EQ(OrangeColumnsRightOf(shot, band, right), 0) << "the meters show before the strip scrolled";

  x.MoveTo(bar->ThumbMiddle, bar->Y);
  x.LeftButton(true);
  for (int step = 1; step <= 10; ++step) {
    x.MoveTo(bar->ThumbMiddle + (main.right() - bar->ThumbMiddle) * step / 10, bar->Y);
    QThread::msleep(30);
  }
  x.LeftButton(false);
  // The meters' bars (at their maximum) come into the right half, left of the window's edge.
  EXPECT_TRUE(apptest::WaitUntil([&] { return OrangeColumnsRightOf(Shot(), band, right) >= 20; }, 20000))
      << "the meters did not come into view";
  x.Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
