// The wave reference's popup as the operator opens it: the real program under Xvfb with a
// one-minute show whose wave track holds a reference from 10 s to 20 s; a right click on it in
// its middle opens the popup with its title and seventeen entries (the grouping, the zoom block
// and the clipboard among them), and its "Fit to window" zooms the timeline to the reference. Fault
// guarded: the popup had six lines, without grouping, zoom or clipboard.

#include "ProgramTestSupport.h"
#include "RulerSupport.h"
#include "ScreenMenuSupport.h"
#include "WaveShowSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int64_t Sec = 10'000'000;
const QString kMain = QStringLiteral("Active: [");

class WavePopupOpens : public apptest::TXvfbProgram {
 protected:
  QString WriteShow() {
    const QString show = apptest::WriteWaveReferenceShow(Home, QStringLiteral("Minute"), 10 * Sec, 10 * Sec, 10);
    EXPECT_FALSE(show.isEmpty());
    return show;
  }
};

TEST_F(WavePopupOpens, ARightClickOnAReferenceShowsItsEntriesAndFitToWindowZooms) {
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const apptest::TNoLeakCheck quiet;
  apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(x);
  ASSERT_TRUE(apptest::WaitUntil([&] { return x.MappedWindowRect(kMain).isValid(); }, 30000));
  ASSERT_TRUE(apptest::WideMainWindow(x, kMain, Display));
  const auto quietShot = [&] {
    x.MoveTo(20, 300);
    return apptest::StillShot([this] { return Shot(); }, QRect(QPoint(0, 0), Display));
  };
  std::optional<apptest::TRuler> ruler;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (ruler = apptest::FindRuler(quietShot())).has_value(); }, 60000))
      << "no ruler on the screen";
  // The reference: in the first rows under the ruler, the widest run unlike the empty track at
  // 0 s; it is clicked in the middle of its run and of its rows.
  const std::optional<apptest::TBlock> block = apptest::FindBlockBelowRuler(quietShot(), *ruler);
  ASSERT_TRUE(block.has_value()) << "no reference on the wave track";
  const int left = block->Left, length = block->Length, top = block->Top, bottom = block->Bottom;
  const QPoint at(left + length / 2, (top + bottom) / 2);
  // The pointer rests on it first, as a hand does before the click.
  x.MoveTo(at.x(), at.y());
  apptest::StillShot([this] { return Shot(); }, QRect(QPoint(0, 0), Display));
  x.RightClick(at.x(), at.y());
  // The menu: the tallest window above the others (a hint may show beside it).
  QRect popup;
  const auto menu = [&] {
    popup = QRect();
    for (const QRect& r : x.MappedPopupRects())
      if (r.height() > popup.height()) popup = r;
    return popup.height() > 200;
  };
  ASSERT_TRUE(apptest::WaitUntil(menu, 20000)) << "no popup; the tallest is " << popup.height() << " px";
  std::vector<int> lines;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (lines = apptest::TextLines(Shot(), popup)).size() >= 17; }, 20000))
      << "the popup shows " << lines.size() << " lines, not the reference's; clicked at " << at.x() << "," << at.y() << " ruler bottom " << ruler->Bottom << " locator " << ruler->LocatorX << " run " << left << "+" << length << " rows " << top << ".." << bottom;
  // The entry under the pointer may join its neighbour's rows: seventeen or eighteen lines.
  EXPECT_LE(lines.size(), 18u);
  // "Fit to window", the tenth line from the bottom (above the zoom block's other four and the
  // clipboard's five): the reference then spans most of the track's width.
  const auto widest = [&](const QImage& S) {
    const QRgb empty = S.pixel(ruler->LocatorX + 4, at.y());
    int best = 0;
    for (int px = ruler->LocatorX + 3, start = -1; px <= ruler->Marks.back(); ++px) {
      const bool unlike = S.pixel(px, at.y()) != empty;
      if (unlike && start < 0) start = px;
      if ((!unlike || px == ruler->Marks.back()) && start >= 0) {
        best = std::max(best, px - start);
        start = -1;
      }
    }
    return best;
  };
  x.Click(popup.left() + 40, lines[lines.size() - 10]);
  EXPECT_TRUE(apptest::WaitUntil([&] { return widest(quietShot()) > 3 * length; }, 20000))
      << "Fit to window left the reference " << widest(quietShot()) << " px wide (was " << length << ")";
  x.Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
