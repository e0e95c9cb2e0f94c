// The drag-to-change numeric edit and the sliders: values change by dragging and by keys,
// and stay within their limits.

#include "ui/QMT_Components.h"
#include "ui/SchiebeRegler_Component.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QMouseEvent>

namespace {

void Mouse(QWidget* W, QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
  QMouseEvent e(Type, QPointF(P), W->mapToGlobal(QPointF(P)), Button, Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

void Key(QWidget* W, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(W, &press);
}

// Drags from the middle by Dy pixels (negative: upwards) in steps of one pixel.
void DragVertically(QWidget* W, int Dy) {
  QPoint p(W->width() / 2, W->height() / 2);
  Mouse(W, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  const int step = Dy < 0 ? -1 : 1;
  for (int i = 0; i != Dy; i += step) {
    p.ry() += step;
    Mouse(W, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
  }
  Mouse(W, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

struct DigitCase {
  const char* Text;
  int Caret;
  bool Up;
  bool AllowNegative;
  const char* Want;
};

class DigitStep : public testing::TestWithParam<DigitCase> {};

TEST_P(DigitStep, StepsTheDigitAtTheCaret) {
  // Guards against a wrong carry, a digit count that grows, a sign that flips wrongly and a
  // caret that jumps.
  const DigitCase& c = GetParam();
  QLineEdit edit;
  edit.setText(QString::fromLatin1(c.Text));
  edit.setCursorPosition(c.Caret);
  const qsizetype fromEnd = edit.text().size() - c.Caret;
  const bool changed = ChangeDigitAtCursor(&edit, c.Up, c.AllowNegative);
  EXPECT_EQ(edit.text(), QString::fromLatin1(c.Want));
  EXPECT_EQ(changed, QString::fromLatin1(c.Text) != QString::fromLatin1(c.Want));
  EXPECT_EQ(edit.text().size() - edit.cursorPosition(), fromEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DigitStep,
    testing::Values(DigitCase{"001.5000", 5, true, true, "001.6000"},   // the digit left of the caret
                    DigitCase{"001.9000", 5, true, true, "002.0000"},   // carry over the '.'
                    DigitCase{"001.0000", 5, false, true, "000.9000"},  // borrow
                    DigitCase{"999.9", 5, true, true, "999.9"},         // the largest value stays
                    DigitCase{"000.0", 5, false, true, "-000.1"},       // below zero
                    DigitCase{"000.0", 5, false, false, "000.0"},       // not below zero
                    DigitCase{"-000.1", 6, true, true, "000.0"},        // back to zero
                    DigitCase{"-001.5", 6, true, true, "-001.4"},       // negative: up lowers the magnitude
                    DigitCase{"0:00:59.000", 7, true, true, "0:01:00.000"},  // seconds carry at 60
                    DigitCase{"0:59:00", 4, true, true, "1:00:00"},     // minutes carry at 60
                    DigitCase{"no digits", 2, true, true, "no digits"},
                    DigitCase{"42", 0, true, true, "52"}));             // caret before all: first digit

class UpDownEditTest : public testing::Test {
 protected:
  void SetUp() override {
    edit.resize(120, 24);
    edit.show();
    edit.setText(QStringLiteral("010"));
    edit.setCursorPosition(3);
  }
  // The keyboard as the operator's click gives it: the test's own display (the offscreen platform
  // of every test program) activates the shown window; one that refuses fails the test.
  void Focus() {
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit)) << "the edit's window was not activated on " << QGuiApplication::platformName().toStdString();
    edit.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); })) << "the edit did not take the focus";
  }
  TMouseUpDownEdit edit;
};

TEST_F(UpDownEditTest, DraggingStepsOncePerStepsPixel) {
  // Guards against a drag that does not step, steps the wrong way or at the wrong rate.
  edit.StepsPixel = 10;
  int ups = 0, downs = 0;
  edit.EvMouseUpDown = [&](QObject* Sender, bool Up) {
    EXPECT_EQ(Sender, &edit);
    ++(Up ? ups : downs);
  };
  DragVertically(&edit, -35);  // upwards
  EXPECT_EQ(edit.text(), QStringLiteral("013"));
  EXPECT_EQ(ups, 3);
  DragVertically(&edit, 20);
  EXPECT_EQ(edit.text(), QStringLiteral("011"));
  EXPECT_EQ(downs, 2);
}

TEST_F(UpDownEditTest, KeysStepWithinTheLimits) {
  // Guards against arrow keys that do not step, or that step past the limits.
  edit.AllowNegative = false;
  edit.setText(QStringLiteral("001"));
  edit.setCursorPosition(3);
  Key(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), QStringLiteral("000"));
  Key(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), QStringLiteral("000"));
  edit.setText(QStringLiteral("998"));
  edit.setCursorPosition(3);
  Key(&edit, Qt::Key_Up);
  Key(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), QStringLiteral("999"));
}

TEST_F(UpDownEditTest, SetTextFiresOnChangeOnlyOnChangeAndKeepsTheCaret) {
  // Guards against redundant change events and a caret that jumps while the user types.
  int changes = 0;
  edit.OnChange = [&](QObject*) { ++changes; };
  ASSERT_NO_FATAL_FAILURE(Focus());
  edit.SetText(QStringLiteral("010"));
  EXPECT_EQ(changes, 0);
  edit.setCursorPosition(1);  // two characters from the end
  edit.SetText(QStringLiteral("12010"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST_F(UpDownEditTest, ReturnAndButtonReleaseConfirm) {
  // Guards against an edit whose value is only taken when the focus leaves.
  int exits = 0;
  edit.OnExit = [&](QObject*) { ++exits; };
  Key(&edit, Qt::Key_Return);
  EXPECT_EQ(exits, 1);
  ASSERT_NO_FATAL_FAILURE(Focus());
  Mouse(&edit, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  Mouse(&edit, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(exits, 2);
}

class SliderTest : public testing::Test {
 protected:
  void SetUp() override {
    slider.resize(212, 20);  // a 200 pixel track
    slider.SetMaxValue(100);
    slider.SetMinValue(-100);
    slider.SetIncrements(1, 10);
    slider.OnValueChanged = [this](QObject*, bool ByMouse) {
      ++changes;
      lastByMouse = ByMouse;
    };
  }
  TSchiebeRegler slider;
  int changes = 0;
  bool lastByMouse = false;
};

TEST_F(SliderTest, DraggingReachesBothEndsAndNoFurther) {
  // Guards against ends that cannot be reached or values beyond the limits.
  Mouse(&slider, QEvent::MouseButtonPress, QPoint(106, 10), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(slider.MouseChangingValue());
  EXPECT_EQ(slider.GetValue(), 0);
  Mouse(&slider, QEvent::MouseMove, QPoint(-50, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(slider.GetValue(), -100);
  Mouse(&slider, QEvent::MouseMove, QPoint(500, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(slider.GetValue(), 100);
  Mouse(&slider, QEvent::MouseButtonRelease, QPoint(156, 10), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(slider.GetValue(), 50);
  EXPECT_FALSE(slider.MouseChangingValue());
  EXPECT_TRUE(lastByMouse);
}

TEST_F(SliderTest, KeysStepWithinTheLimits) {
  // Guards against key steps that overshoot the limits or report a mouse change.
  const struct {
    int Key, Want;
  } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_PageUp, 11}, {Qt::Key_End, 100}, {Qt::Key_Up, 100},
               {Qt::Key_Home, -100}, {Qt::Key_PageDown, -100}, {Qt::Key_Left, -100}};
  for (const auto& s : steps) {
    Key(&slider, s.Key);
    EXPECT_EQ(slider.GetValue(), s.Want) << s.Key;
  }
  EXPECT_FALSE(lastByMouse);
  EXPECT_EQ(changes, 4);  // only real changes fire
}

TEST_F(SliderTest, LimitsAndSilentUpdates) {
  // Guards against a value outside new limits and events fired by a program update.
  slider.SetValue(80);
  slider.SetMaxValue(50);
  EXPECT_EQ(slider.GetValue(), 50);
  slider.SetMinValue(70);  // the wrong way round: the limits swap
  EXPECT_EQ(slider.MinValue(), 50);
  EXPECT_EQ(slider.MaxValue(), 70);
  const int before = changes;
  slider.UpdateValue(60);
  EXPECT_EQ(slider.GetValue(), 60);
  EXPECT_EQ(changes, before);
  slider.SetDododizeValue(55);
  Mouse(&slider, QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(slider.GetValue(), 55);
}

TEST(BrightnessSlider, PercentRangeAndOutputLimit) {
  // Guards against a brightness outside 0..100 percent.
  TBrightnessRegler slider;
  EXPECT_EQ(slider.MinValue(), 0);
  EXPECT_EQ(slider.MaxValue(), 100);
  EXPECT_EQ(slider.toolTip(), QStringLiteral("Brightness:"));
  slider.SetValue(150);
  EXPECT_EQ(slider.GetValue(), 100);
  slider.SetOutputLimit(-5);
  EXPECT_EQ(slider.OutputLimit(), 0);
  slider.SetOutputLimit(120);
  EXPECT_EQ(slider.OutputLimit(), 100);
}

}  // namespace
