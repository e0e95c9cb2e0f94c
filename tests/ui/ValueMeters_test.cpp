// The main window's information meters drew the maximum over the caption ("UPS 1234 /s" under
// "Max: ..."), and the bars over both: at every width each label now has its own place,
// shortened to fit it.

#include "ui/QMT_ValueInformator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QResizeEvent>

namespace {

struct TMeterCase {
  int Width, Height;
};

class MeterLabels : public testing::TestWithParam<TMeterCase> {};

TEST_P(MeterLabels, CaptionAndMaximumNeverShareAPixel) {
  TQMTSingleValueInformator m;
  m.FValueSuffix = QStringLiteral(" /s");
  m.SetCaption(QStringLiteral(" UPS"));
  m.SetValue(1234);
  m.SetValueStr(QStringLiteral("1234"));
  const QString max = m.MaxText();
  ASSERT_TRUE(max.startsWith(QStringLiteral("Max: 1234")) && max.endsWith(QStringLiteral(" /s"))) << max.toStdString();
  m.resize(GetParam().Width, GetParam().Height);
  const TQMTSingleValueInformator::TLabelPlaces p = m.LabelPlaces();
  const QFontMetrics fm(m.font());
  EXPECT_FALSE(p.Caption.intersects(p.Max)) << "caption " << p.Caption.left() << ".." << p.Caption.right() << ", max "
                                            << p.Max.left() << ".." << p.Max.right();
  for (const auto& [r, text] : {std::pair{p.Caption, p.CaptionText}, std::pair{p.Max, p.MaxText}}) {
    if (text.isEmpty()) continue;
    EXPECT_TRUE(m.rect().contains(r)) << text.toStdString();
    EXPECT_LE(fm.horizontalAdvance(text), r.width()) << text.toStdString();
  }
  // Room for both: the whole texts; the caption always shows as far as it fits.
  if (GetParam().Width >= 400) {
    EXPECT_EQ(p.CaptionText, QStringLiteral(" UPS 1234"));
    EXPECT_EQ(p.MaxText, max);
  }
  EXPECT_FALSE(p.CaptionText.isEmpty());
  // Painting at this size goes through the same places, and the bars (full height here) keep
  // out of them.
  QResizeEvent resized(m.size(), QSize());  // a hidden widget hears of its size only when shown
  QApplication::sendEvent(&m, &resized);
  for (int i = 0; i < GetParam().Width; ++i) m.SetValue(1234);
  ASSERT_EQ(m.SampleCount(), GetParam().Width);
  QImage shot(m.size(), QImage::Format_ARGB32);
  m.render(&shot);
  const QRgb bar = m.palette().color(QPalette::Highlight).rgb();
  for (const QRect& r : {p.Caption, p.Max})
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        ASSERT_NE(shot.pixel(x, y), bar) << "a bar over a label at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Widths, MeterLabels,
                         testing::Values(TMeterCase{30, 28}, TMeterCase{60, 28}, TMeterCase{90, 28},
                                         TMeterCase{120, 28}, TMeterCase{160, 28}, TMeterCase{240, 28},
                                         TMeterCase{400, 28}, TMeterCase{90, 60}),
                         [](const testing::TestParamInfo<TMeterCase>& I) {
                           return std::to_string(I.param.Width) + "x" + std::to_string(I.param.Height);
                         });

}  // namespace
