// The drag-cursor table must hold every number the timeline asks for, and form transparency
// must keep the slider and the window in step.

#include "core/Globale_Definitionen_Cursors.h"

#include <gtest/gtest.h>

#include <QSlider>
#include <QWidget>

namespace {

TEST(Cursors, TableHoldsEveryModeNumber) {
  LoadDragCursors();
  for (int nr : {101, 106, 107, 110, 121, 136, 158, 165, 170}) EXPECT_TRUE(HasScreenCursor(nr)) << nr;
  EXPECT_FALSE(HasScreenCursor(108));
  EXPECT_EQ(GetScreenCursor(106).shape(), Qt::BlankCursor);
  EXPECT_EQ(GetScreenCursor(122).shape(), Qt::SizeVerCursor);
  EXPECT_EQ(DragCursorResourceName(165), QStringLiteral("cr_LumaVISOObjectLoadObject_MoveASCTime_MoveStartZeit"));
  FreeDragCursors();
  EXPECT_FALSE(HasScreenCursor(101));
}

TEST(Cursors, ButtonBitmapsExistAfterLoading) {
  LoadButtonBitmaps();
  EXPECT_FALSE(GetButtonBitmap(TGlobalButtonBitmap::ComError).isNull());
  FreeButtonBitmaps();
  EXPECT_TRUE(GetButtonBitmap(TGlobalButtonBitmap::Enabled).isNull());
}

TEST(Cursors, FormTransparencyMovesTheSlider) {
  QWidget form;
  QSlider slider;
  slider.setRange(0, 255);
  SetFormTransparency(&form, 128, &slider);
  EXPECT_EQ(slider.value(), 128);
  EXPECT_NEAR(form.windowOpacity(), 128 / 255.0, 0.01);
  SetFormTransparency(&form, 300, &slider);
  EXPECT_EQ(slider.value(), 255);
}

}  // namespace
