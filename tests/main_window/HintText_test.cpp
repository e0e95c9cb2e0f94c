// The program's own hint window (offscreen), on a clock and a cursor the test moves: the short
// form then the full text, wrapping, placement on the cursor's monitor, opacity and hiding.

#include "main_window/Form_HintText.h"
#include "ui/ORV_VisualStyles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>

namespace {

class HintText : public testing::Test {
 protected:
  void SetUp() override {
    TFormHintText::TEnvironment env;
    env.EngineInitialized = [this] { return Initialized; };
    env.ApplicationMinimized = [this] { return Minimized; };
    env.CursorPos = [this] { return Cursor; };
    env.MouseButtonHeld = [] { return false; };
    env.MonitorAt = [this](QPoint) { return Monitor; };
    env.Transparency = [this] { return Alpha; };
    env.Clock = [this] { return Now; };
    Hint.SetEnvironment(std::move(env));
  }
  // One idle step Ms after the previous one.
  void Step(int64_t Ms) {
    Now += Ms;
    Hint.IdleAction(&Hint, Now);
  }
  bool Initialized = true;
  bool Minimized = false;
  QPoint Cursor{100, 100};
  QRect Monitor{0, 0, 1920, 1080};
  int Alpha = 255;
  int64_t Now = 10'000;
  TFormHintText Hint;
};

TEST_F(HintText, AParagraphedHintShowsItsFirstParagraphThenTheWholeTextAfterARest) {
  const QString text = QStringLiteral("Start playback\n\nSpace toggles.\n\nShift+Space stops.\n\nF5 presents.");
  Hint.SetHintText(text, false);
  EXPECT_FALSE(Hint.WindowVisible()) << "shown by the next idle step, not at once";
  Step(10);
  EXPECT_TRUE(Hint.WindowVisible());
  EXPECT_EQ(Hint.ActualHintText(), QStringLiteral("Start playback"));
  Step(1500);
  Cursor += QPoint(3, 0);  // a move postpones the full text by another 2 s
  Step(600);
  EXPECT_EQ(Hint.ActualHintText(), QStringLiteral("Start playback"));
  EXPECT_TRUE(Hint.WindowVisible()) << "a move with a full text pending keeps the hint";
  Step(1500);
  EXPECT_EQ(Hint.ActualHintText(), QStringLiteral("Start playback"));
  Step(600);
  EXPECT_EQ(Hint.ActualHintText(), text);
  // Now a move clears it.
  Cursor += QPoint(0, 5);
  Step(600);
  EXPECT_FALSE(Hint.WindowVisible());
}

TEST_F(HintText, HidesAfterAMinuteAndWhileMinimisedAndWaitsForTheEngine) {
  Initialized = false;
  Hint.SetHintText(QStringLiteral("Too early"), false);
  Step(600);
  EXPECT_FALSE(Hint.WindowVisible());
  EXPECT_TRUE(Hint.IsFirstHint());
  Hint.SetHintText(QStringLiteral("Hello ;-)"), true);  // a direct update shows before the engine
  EXPECT_TRUE(Hint.WindowVisible());
  EXPECT_FALSE(Hint.IsFirstHint());
  Initialized = true;
  Hint.SetHintText(QStringLiteral("Shutdown program"), false);
  Step(600);
  ASSERT_TRUE(Hint.WindowVisible());
  Step(2'000);  // laid out again in full
  Step(59'000);
  EXPECT_TRUE(Hint.WindowVisible());
  Step(1'000);
  EXPECT_FALSE(Hint.WindowVisible()) << "60 s after it was last laid out";
  Hint.SetHintText(QStringLiteral("Open a project"), false);
  Step(600);
  ASSERT_TRUE(Hint.WindowVisible());
  Minimized = true;
  Step(600);
  EXPECT_FALSE(Hint.WindowVisible());
}

TEST_F(HintText, OpacityFollowsTheHintTransparency) {
  const struct {
    int Alpha;
    double Opacity;
  } cases[] = {{255, 1.0}, {128, 128 / 255.0}, {0, 0.0}};
  for (const auto& c : cases) {
    Alpha = c.Alpha;
    Hint.SetHintText(QStringLiteral("Hint %1").arg(c.Alpha), true);
    ASSERT_TRUE(Hint.WindowVisible());
    EXPECT_NEAR(Hint.windowOpacity(), c.Opacity, 0.01) << c.Alpha;
  }
}

// The program's dark styles colour labels light through their style sheet; the hint's text must
// stay dark on its light base.
TEST(HintTextLook, UnderADarkStyleTheTextStaysDarkOnTheLightBase) {
  const QString style = QApplication::style()->name(), sheet = qApp->styleSheet();
  const QPalette palette = QApplication::palette();
  ASSERT_TRUE(ActivateStyle(QStringLiteral("Glow")));
  {
    TFormHintText hint;
    TFormHintText::TEnvironment env;
    env.EngineInitialized = [] { return true; };
    env.ApplicationMinimized = [] { return false; };
    env.CursorPos = [] { return QPoint(100, 100); };
    env.MouseButtonHeld = [] { return false; };
    env.MonitorAt = [](QPoint) { return QRect(0, 0, 1920, 1080); };
    env.Clock = [] { return int64_t(10'000); };
    hint.SetEnvironment(std::move(env));
    hint.SetHintText(QStringLiteral("Start playback (SPACE toggles start / pause)"), true);
    ASSERT_TRUE(hint.WindowVisible());
    const QImage shot = hint.grab().toImage();
    int dark = 0, light = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) (qGray(shot.pixel(x, y)) < 100 ? dark : light) += 1;
    EXPECT_GT(dark, 0) << "no dark text";
    EXPECT_GT(light, dark) << "no light base";
  }
  QApplication::setStyle(QStyleFactory::create(style));
  QApplication::setPalette(palette);
  qApp->setStyleSheet(sheet);
}

TEST(HintTextLayout, ALongSingleLineWrapsBehindSentenceEndsPastAHundredCharacters) {
  QString text;
  while (text.size() < 300) text += QStringLiteral("This sentence has some words. ");
  text.truncate(300);
  const QStringList lines = TFormHintText::WrapLongSentences(text).split('\n');
  ASSERT_GE(lines.size(), 3);
  for (int i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_GT(lines[i].size(), 100) << i;
    EXPECT_TRUE(lines[i].endsWith('.')) << lines[i].toStdString();
  }
  EXPECT_EQ(lines.join(' '), text) << "only blanks become line breaks";
  EXPECT_EQ(TFormHintText::WrapLongSentences(QStringLiteral("Short. Text. Stays.")), QStringLiteral("Short. Text. Stays."));
}

TEST(HintTextLayout, TheWindowStaysOnTheCursorsMonitor) {
  const QRect second(1920, 0, 1280, 1024);
  const QSize size(300, 60);
  const struct {
    QPoint Cursor;
    QPoint Want;
  } cases[] = {
      {{2000, 100}, {2032, 132}},                          // beside and below the cursor
      {{3190, 100}, {3200 - 300, 132}},                    // pushed left to the right edge
      {{3190, 1015}, {3200 - 300, 1015 - 16 - 60}},        // lower right: above and left
      {{2000, 30}, {2032, 62}},
  };
  for (const auto& c : cases) {
    const QPoint at = TFormHintText::PlaceBesideCursor(c.Cursor, size, second);
    EXPECT_EQ(at, c.Want) << c.Cursor.x() << "," << c.Cursor.y();
    EXPECT_TRUE(second.contains(QRect(at, size))) << c.Cursor.x() << "," << c.Cursor.y();
  }
  // A window taller than the room above the cursor stays below the monitor's top.
  const QPoint high = TFormHintText::PlaceBesideCursor({2000, 1015}, {300, 1000}, second);
  EXPECT_EQ(high.y(), 0);
}

}  // namespace
