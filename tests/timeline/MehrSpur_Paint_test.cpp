// Painting a track walks only the commands in the visible range (found by the list's position
// search): a track with thousands of commands must not touch the others, and what it paints
// must be the commands where they are.

#include "MehrSpurTestSupport.h"
#include "common/TrackRender.h"

#include "project/CommandList_Manager_StoreAccess.h"
#include "ui/Form_ORVBaseClass.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace mstest;

QImage RenderOnBlack(TCustomSpurControl* Track) { return lvtest::RenderTrack(Track); }

class TrackPainting : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    Project->Length = 2600 * Sec;
    Timeline->AdjustScrollBar();
    // 5000 commands of 0.4 s, one every 0.5 s.
    TCommandListmanager* s = &Project->Store;
    {
      TStoreAccess edit(s, true);
      ASSERT_TRUE(edit.Held());
      for (int i = 0; i < 5000; ++i) {
        TTLCommand* c = TCustomCommand::CreateCommand<TTLCommand>(s);
        c->SetAddress(0);
        c->SetStartZeit(i * Sec / 2);
        c->SetDauer(4 * Sec / 10);
      }
    }
    ASSERT_EQ(s->GetCommandList(TTLCommand::StaticClass(), 0, false)->CommandCount(), 5000);
  }
  QImage Render() {
    TTLCommand::Painted() = 0;
    return RenderOnBlack(Track0);
  }
};

TEST_F(TrackPainting, PaintsOnlyTheCommandsInTheVisibleRange) {
  struct View {
    int64_t Start, Bereich;
  };
  for (const View v : {View{0, 10 * Sec}, View{1234 * Sec, 10 * Sec}, View{2490 * Sec, 10 * Sec},
                       View{777 * Sec + 3, 2 * Sec}}) {
    Timeline->SetPositionBereich(v.Start, v.Bereich);
    ASSERT_EQ(Timeline->Position(), v.Start);
    const QImage img = Render();
    // Every command that overlaps the view, one more on each side at most.
    const int expected = static_cast<int>(v.Bereich / (Sec / 2)) + 1;
    EXPECT_GE(Track0->LastPaint_CommandsPainted, expected - 1) << v.Start;
    EXPECT_LE(Track0->LastPaint_CommandsPainted, expected + 2) << v.Start;
    EXPECT_EQ(TTLCommand::Painted(), Track0->LastPaint_CommandsPainted);
    // A command's middle is painted, the gap after it is not.
    const int64_t first = (v.Start / (Sec / 2) + 1) * (Sec / 2);
    const int y = MidY(Track0);
    const QRgb gap = img.pixel(X(first + 9 * Sec / 20), y);
    EXPECT_NE(img.pixel(X(first + Sec / 5), y), gap) << v.Start;
  }
}

TEST_F(TrackPainting, ACommandReachingIntoTheViewIsPainted) {
  // The view starts in the middle of command 100 (50.0 .. 50.4 s).
  Timeline->SetPositionBereich(50 * Sec + Sec / 5, 2 * Sec);
  const QImage img = Render();
  const QImage empty = [&] {
    QImage e(Track0->size(), QImage::Format_ARGB32);
    e.fill(Qt::black);
    QPainter p(&e);
    Track0->PaintTrackBackground(&p, Track0->rect());
    return e;
  }();
  EXPECT_NE(img.pixel(2, MidY(Track0)), empty.pixel(2, MidY(Track0)));
}

// Tracks paint commands and the locator in the theme's timeline colours, so a theme change
// shows; the fonts are built anew when asked, not only repainted.
class ThemedPainting : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    for (int i = 0; i < ThemeColorCount; ++i) Saved[i] = GetORVColor(static_cast<TThemeColor>(i));
  }
  void TearDown() override {
    for (int i = 0; i < ThemeColorCount; ++i) SetORVColor(static_cast<TThemeColor>(i), Saved[i]);
    TimelineTest::TearDown();
  }
  QImage Render() { return RenderOnBlack(Track0); }
  int32_t Saved[ThemeColorCount] = {};
};

TEST_F(ThemedPainting, CommandsAndLocatorUseTheThemeColours) {
  TTLCommand* c = Make(0, 1 * Sec, 2 * Sec);
  Timeline->SetLocator(5 * Sec);
  const int y = MidY(Track0);
  // Packed colours: red in the low byte.
  SetORVColor(TThemeColor::CmdColor_UnSelected, 0x00FF00);
  SetORVColor(TThemeColor::CmdColor_Selected_Normal, 0x0000FF);
  SetORVColor(TThemeColor::clLocator, 0xFF0000);
  EXPECT_EQ(Render().pixelColor(X(2 * Sec), y), QColor(0, 255, 0));
  Project->Store.Select(c);
  EXPECT_EQ(Render().pixelColor(X(2 * Sec), y), QColor(255, 0, 0));
  EXPECT_EQ(Render().pixelColor(X(5 * Sec), y), QColor(0, 0, 255));
  SetORVColor(TThemeColor::clLocator, 0x00FFFF);
  EXPECT_EQ(Render().pixelColor(X(5 * Sec), y), QColor(255, 255, 0));
}

TEST_F(ThemedPainting, RebuildTrackFontsTakesTheNewFont) {
  const QFont old = QApplication::font();
  (void)TrackFonts();
  QFont f = old;
  f.setFamily(old.family() == QStringLiteral("Serif") ? QStringLiteral("Sans") : QStringLiteral("Serif"));
  QApplication::setFont(f);
  EXPECT_EQ(TrackFonts().InTrack.family(), old.family()) << "kept until rebuilt";
  Timeline->RebuildTrackFonts();
  EXPECT_EQ(TrackFonts().InTrack.family(), f.family());
  EXPECT_EQ(TrackFonts().SubTrackCaption.family(), f.family());
  QApplication::setFont(old);
  Timeline->RebuildTrackFonts();
}

// Each alignment puts the handle picture on its side of the point.
struct TAnfasserCase {
  TAnfasserAlignMethod Align;
  QPoint TopLeft;  // of the 6 x 6 picture drawn for the point (20, 20)
};
class AnfasserAlignment : public testing::TestWithParam<TAnfasserCase> {};

TEST_P(AnfasserAlignment, PlacesThePictureBesideThePoint) {
  QImage img(40, 40, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    TCustomSpurControl::DrawAnfasser(&p, 20, 20, GetParam().Align, &TrackGraphics().Anfasser_Normal);
  }
  QRect drawn;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) != 0) drawn |= QRect(x, y, 1, 1);
  EXPECT_EQ(drawn, QRect(GetParam().TopLeft, QSize(6, 6)));
}

INSTANTIATE_TEST_SUITE_P(
    All, AnfasserAlignment,
    testing::Values(TAnfasserCase{aaLeftTop, {20, 20}}, TAnfasserCase{aaLeftBottom, {20, 14}},
                    TAnfasserCase{aaRightTop, {14, 20}}, TAnfasserCase{aaRightBottom, {14, 14}},
                    TAnfasserCase{aaCenter, {17, 17}}, TAnfasserCase{aaCenterTop, {17, 20}},
                    TAnfasserCase{aaCenterBottom, {17, 14}}, TAnfasserCase{aaLeftCenter, {20, 17}},
                    TAnfasserCase{aaRightCenter, {14, 17}}));

}  // namespace
