// The volume point's popup as the operator uses it: the real program under Xvfb with a one-minute
// show whose wave track holds a reference from 10 s to 20 s and a volume point at 15 s, editing
// unlocked. The point's upper handle clicked (selected) and right-clicked, its popup shows its
// title and nine entries with the grouping and the clipboard among them; "Copy", then "Paste" and
// a click on the track at 12 s, puts a copy of the point there; "Delete" from the first point's
// popup takes it away; F2 saves a project that holds the copy alone. Faults guarded: the popup had
// two entries, without grouping or clipboard; a click on the upper handle reached the reference
// under it (its menu opened, a left click only moved the locator).

#include "ProgramTestSupport.h"
#include "RulerSupport.h"
#include "ScreenMenuSupport.h"
#include "WaveShowSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {

constexpr int64_t Sec = 10'000'000;
const QString kMain = QStringLiteral("Active: [");

// The volume points on the screen below the ruler (their lines and handles orange, or cyan while
// selected): each point's middle column with the top row drawn there.
std::vector<QPoint> PointLines(const QImage& S, const apptest::TRuler& R) {
  const auto point = [&](int X, int Y) {
    const QRgb p = S.pixel(X, Y);
    return apptest::Is(p, 0xFF, 0xA0, 0x20) || apptest::Is(p, 0x00, 0xFF, 0xFF);
  };
  const int bottom = std::min(S.height(), R.Bottom + 130);
  const auto topIn = [&](int X) {
    for (int y = R.Bottom + 1; y < bottom; ++y)
      if (point(X, y)) return y;
    return -1;
  };
  std::vector<QPoint> out;
  for (int x = R.LocatorX + 2; x < S.width(); ++x) {
    if (topIn(x) < 0) continue;
    int last = x;
    while (last + 1 < S.width() && (topIn(last + 1) >= 0 || (last + 2 < S.width() && topIn(last + 2) >= 0)))
      ++last;
    const int mid = (x + last) / 2;
    out.push_back(QPoint(mid, topIn(mid)));
    x = last;
  }
  return out;
}

class VolumePointPopupActs : public apptest::TXvfbProgram {
 protected:
  // The wave reference show with a volume point at 15 s (both channels near full level, above the waveform).
  QString WriteShow() {
    const QString show =
        apptest::WriteWaveReferenceShow(Home, QStringLiteral("Points"), 10 * Sec, 10 * Sec, 10);
    if (show.isEmpty()) return show;
    QString text = QString::fromUtf8(lvtest::ReadFile(show));
    text.replace(QStringLiteral("CommandCount=1"), QStringLiteral("CommandCount=2"));
    text += QStringLiteral(
                "[Command_1]\r\nCommandGUID=2\r\nType=3\r\nAddress=0\r\nStartTime=%1\r\nDuration="
                "0\r\nVolumeL=900\r\nVolumeR=900\r\n\r\n")
                .arg(15 * Sec);
    return lvtest::WriteFile(show, text.toUtf8()) ? show : QString();
  }
  QImage QuietShot() {
    X->MoveTo(20, 300);
    return apptest::StillShot([this] { return Shot(); }, QRect(QPoint(0, 0), Display));
  }
  // A right click at At opens the volume point's popup: the lines of its entries (title first).
  std::vector<int> OpenPopup(QPoint At, QRect& Popup) {
    X->MoveTo(At.x(), At.y());
    X->RightClick(At.x(), At.y());
    const auto menu = [&] {
      Popup = QRect();
      for (const QRect& r : X->MappedPopupRects())
        if (r.height() > Popup.height()) Popup = r;
      return Popup.height() > 120;
    };
    std::vector<int> lines;
    if (apptest::WaitUntil(menu, 20000))
      apptest::WaitUntil([&] { return (lines = apptest::TextLines(Shot(), Popup)).size() >= 10; }, 20000);
    return lines;
  }
  // Whether the popup went (the hint window stays: it is smaller).
  bool PopupGone() {
    return apptest::WaitUntil(
        [&] {
          for (const QRect& r : X->MappedPopupRects())
            if (r.height() > 120) return false;
          return true;
        },
        20000);
  }
  void TearDown() override {
    if (X) X->Disconnect();
    TXvfbProgram::TearDown();
  }
  const apptest::TNoLeakCheck Quiet;
  std::unique_ptr<apptest::TXvfbInput> X;
};

TEST_F(VolumePointPopupActs, CopyPasteAndDeleteFromThePopupAreSaved) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0);
  const QString show = WriteShow();
  ASSERT_FALSE(show.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(
      apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  X = std::make_unique<apptest::TXvfbInput>(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(*X);
  ASSERT_TRUE(apptest::WaitUntil([&] { return X->MappedWindowRect(kMain).isValid(); }, 30000));
  ASSERT_TRUE(apptest::WideMainWindow(*X, kMain, Display));
  std::optional<apptest::TRuler> ruler;
  ASSERT_TRUE(
      apptest::WaitUntil([&] { return (ruler = apptest::FindRuler(QuietShot())).has_value(); }, 60000))
      << "no ruler on the screen";
  ASSERT_TRUE(apptest::FocusGoesTo(*X, kMain));
  ASSERT_TRUE(apptest::UnlockEditingThroughModes(*X, modesX));
  std::vector<QPoint> points;
  ASSERT_TRUE(
      apptest::WaitUntil([&] { return (points = PointLines(QuietShot(), *ruler)).size() == 1; }, 30000))
      << "the track shows " << points.size() << " volume points";
  const std::optional<apptest::TBlock> block = apptest::FindBlockBelowRuler(QuietShot(), *ruler);
  ASSERT_TRUE(block.has_value()) << "no reference on the wave track";
  // The reference's 10 s give the view's scale; the point stands at its middle.
  const double pxPerSec = double(block->Length) / 10.0;
  const QPoint point(points[0].x(), points[0].y() + 3);
  const int at12 = block->Left + int(2 * pxPerSec);
  // Selected by a click, as the popup's items act on the selection.
  X->MoveTo(point.x(), point.y());
  X->Click(point.x(), point.y());
  const auto selected = [&] {
    const QImage s = QuietShot();
    for (int y = ruler->Bottom + 1; y < std::min(s.height(), ruler->Bottom + 130); ++y)
      if (apptest::Is(s.pixel(points[0].x(), y), 0x00, 0xFF, 0xFF)) return true;
    if (qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
      s.save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/point.png"));
    return false;
  };
  ASSERT_TRUE(apptest::WaitUntil(selected, 20000))
      << "the click at " << point.x() << "," << point.y() << " did not select the point";
  // Title, "Edit..", "Unselect", "Group", "Total UnGroup", "Save as macro...", "Cut", "Copy",
  // "Paste", "Delete".
  enum { kCopy = 7, kPaste = 8, kDelete = 9 };
  QRect popup;
  std::vector<int> lines = OpenPopup(point, popup);
  ASSERT_GE(lines.size(), 10u) << "the popup shows " << lines.size() << " lines";
  EXPECT_LE(lines.size(), 11u) << "the entry under the pointer may join its neighbour's rows";
  X->Click(popup.left() + 40, lines[kCopy]);
  ASSERT_TRUE(PopupGone()) << "Copy left the popup open";
  lines = OpenPopup(point, popup);
  ASSERT_GE(lines.size(), 10u);
  X->Click(popup.left() + 40, lines[kPaste]);
  ASSERT_TRUE(PopupGone()) << "Paste left the popup open";
  // Pasting waits for the click that places the copy.
  X->MoveTo(at12, point.y());
  X->Click(at12, point.y());
  ASSERT_TRUE(
      apptest::WaitUntil([&] { return (points = PointLines(QuietShot(), *ruler)).size() == 2; }, 30000))
      << "the paste left " << points.size() << " volume points";
  EXPECT_NEAR(points[0].x(), at12, 3) << "the copy is not where the click placed it";
  // The first point's own popup deletes it (a click selects it alone first).
  const QPoint first(points[1].x(), points[1].y() + 3);
  X->Click(first.x(), first.y());
  lines = OpenPopup(first, popup);
  ASSERT_GE(lines.size(), 10u);
  X->Click(popup.left() + 40, lines[kDelete]);
  ASSERT_TRUE(PopupGone()) << "Delete left the popup open";
  ASSERT_TRUE(
      apptest::WaitUntil([&] { return (points = PointLines(QuietShot(), *ruler)).size() == 1; }, 30000))
      << "Delete left " << points.size() << " volume points";
  EXPECT_NEAR(points[0].x(), at12, 3) << "Delete took the copy, not the point";
  // F2 saves: the project holds one volume point, at about 12 s.
  const auto stored = [&] {
    const QByteArray bytes = lvtest::ReadFile(show);
    const QString text = bytes.contains('\0') ? apptest::ReadUtf16(show) : QString::fromUtf8(bytes);
    std::vector<int64_t> starts;
    const QRegularExpression section(QStringLiteral("\\[Command_\\d+\\]([^\\[]*)"));
    for (auto it = section.globalMatch(text); it.hasNext();) {
      const QString body = it.next().captured(1);
      const QRegularExpressionMatch start =
          QRegularExpression(QStringLiteral("\\nStartTime=(\\d+)")).match(body);
      if (body.contains(QStringLiteral("\nType=3")) && start.hasMatch())
        starts.push_back(start.captured(1).toLongLong());
    }
    return starts;
  };
  ASSERT_TRUE(apptest::FocusGoesTo(*X, kMain));
  X->Press(0xffbf);  // F2
  std::vector<int64_t> saved;
  ASSERT_TRUE(
      apptest::WaitUntil([&] { return (saved = stored()).size() == 1 && saved[0] != 15 * Sec; }, 30000))
      << "the saved project holds " << saved.size() << " volume points";
  EXPECT_NEAR(double(saved[0]) / Sec, 12.0, 3 / pxPerSec);
  X->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
