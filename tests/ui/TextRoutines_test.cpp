// The number, time and level texts that editors, logs and stored values show.

#include "core/Globale_Definitionen_Text.h"
#include "ui/UI_TextRoutines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
// The magnitude is one larger than kMax64, so a routine that simply negates this value before
// formatting it would overflow.
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

// Rate is in samples per second and matters to the time formats 1 and 2, where zero or a negative
// rate gives an empty text; format 0 ignores it.
struct SamplesCase {
  int64_t Count;
  int32_t Rate;
  int32_t Format;
  bool Shorten;
  const char* Want;
};

class SamplesText : public testing::TestWithParam<SamplesCase> {};

TEST_P(SamplesText, GivesTheExactText) {
  // Guards against wrong grouping, lost signs, overflow at the 64-bit ends and a division by
  // a zero rate.
  const SamplesCase& c = GetParam();
  EXPECT_EQ(SamplesToStr(c.Count, c.Rate, c.Format, c.Shorten), QString::fromLatin1(c.Want));
  QString out;
  // The overload that fills out must also return that text; out is bound by reference, so it is
  // read after the call.
  EXPECT_EQ(SamplesToStr(out, c.Count, c.Rate, c.Format, c.Shorten), out);
}

// Format 0 shows the count, 1 a clock time, 2 milliseconds: 178704048 / 48000 is 3723.001 s, so
// 1:02:03.001. Counts beyond kMax64 / 1000 = 9223372036854775 are pinned there and marked with >
// or <, in format 0 too; within that limit count * 1000 fits 64 bits. So kMin64 at rate 10000000
// becomes -922337203685 ms, which reads -256204:46:43.685. Shorten drops leading zeros and empty
// fields, but a plain 0 keeps two digits, and a time with hours stays as it is.
INSTANTIATE_TEST_SUITE_P(
    FormatsAndLimits, SamplesText,
    testing::Values(
        SamplesCase{42, 48000, 0, false, "00.000.042"}, SamplesCase{123456789, 0, 0, false, "123.456.789"},
        SamplesCase{-42, 1, 0, false, "-00.000.042"}, SamplesCase{42, 48000, 0, true, "42"},
        SamplesCase{-42, 1, 0, true, "-42"}, SamplesCase{0, 1, 0, true, "00"},
        SamplesCase{96000, 48000, 1, false, "0:00:02.000"}, SamplesCase{96000, 48000, 1, true, "2.000"},
        SamplesCase{178704048, 48000, 1, false, "1:02:03.001"}, SamplesCase{-96000, 48000, 1, true, "-2.000"},
        SamplesCase{96000, 48000, 2, false, "00.002.000ms"}, SamplesCase{96000, 48000, 2, true, "2.000ms"},
        SamplesCase{5, 48000, 3, false, ""}, SamplesCase{5, 48000, -1, false, ""},
        SamplesCase{96000, 0, 1, false, ""}, SamplesCase{96000, -5, 2, false, ""},
        SamplesCase{9223372036854775, 1, 0, false, "9.223.372.036.854.775"},
        SamplesCase{9223372036854776, 1, 0, false, "> 9.223.372.036.854.775"},
        SamplesCase{kMax64, 1, 0, false, "> 9.223.372.036.854.775"},
        SamplesCase{-9223372036854775, 1, 0, false, "-9.223.372.036.854.775"},
        SamplesCase{-9223372036854776, 1, 0, false, "< -9.223.372.036.854.775"},
        SamplesCase{kMax64, 1, 1, false, "> 2562047788015:12:55.000"},
        SamplesCase{kMin64, 10000000, 1, false, "< -256204:46:43.685"},
        SamplesCase{kMin64, 10000000, 1, true, "< -256204:46:43.685"}));

struct TimeCase {
  int64_t MSec;
  int32_t Format;
  const char* Want;
};

class TimeText : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeText, GivesTheExactText) {
  // Guards against a wrong field, lost padding or sign in the time texts of every format.
  const TimeCase& c = GetParam();
  EXPECT_EQ(MSecToTimeStr(c.MSec, c.Format), QString::fromLatin1(c.Want));
  // MSecToStr takes no format and has to match format 0, so those rows check both.
  if (c.Format == 0) {
    EXPECT_EQ(MSecToStr(c.MSec), QString::fromLatin1(c.Want));
  }
}

// 3723456 ms is 1 h 2 min 3.456 s. Hundredths are cut, not rounded (.456 gives .45), and formats
// without an hours field drop the hour instead of adding it to the minutes. Hours do not wrap, as
// the row with 100 shows. An unknown format gives a fixed text here, where SamplesToStr gives an
// empty one.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, TimeText,
    testing::Values(TimeCase{3723456, 0, "1:02:03.456"}, TimeCase{3723456, 1, "1:02:03.45"},
                    TimeCase{3723456, 2, "1:02:03"}, TimeCase{3723456, 3, "02:03"}, TimeCase{3723456, 4, "02:03.456"},
                    TimeCase{3723456, 5, "02:03.45"}, TimeCase{3723456, 6, "3.45"},
                    TimeCase{3723456, 7, "unknown format"}, TimeCase{0, 0, "0:00:00.000"},
                    TimeCase{-1500, 0, "-0:00:01.500"}, TimeCase{360000000, 0, "100:00:00.000"},
                    TimeCase{-123456, 3, "-02:03"}));

// IntToStrDotted pads to at least eight digits and puts the sign in front of the padding;
// IntToStrThousands does not pad.
TEST(NumberText, GroupsDigits) {
  // Guards against a missing minimum width, a wrong separator or a broken 64-bit minimum.
  const struct {
    int64_t Value;
    const char* Dotted;
    const char* Thousands;
  } cases[] = {
      {0, "00.000.000", "0"},
      {42, "00.000.042", "42"},
      {999, "00.000.999", "999"},
      {1000, "00.001.000", "1,000"},
      {123456789, "123.456.789", "123,456,789"},
      {-1234, "-00.001.234", "-1,234"},
      {kMin64, "-9.223.372.036.854.775.808", "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToStrDotted(c.Value), QString::fromLatin1(c.Dotted)) << c.Value;
    EXPECT_EQ(IntToStrThousands(c.Value), QString::fromLatin1(c.Thousands)) << c.Value;
  }
}

TEST(NumberText, FloatTextsKeepTheirDecimals) {
  // Guards against trimming past one decimal, a lost sign and padding that counts the sign.
  EXPECT_EQ(FloatToStrStripped(75.0f, 3), QStringLiteral("75.0"));
  EXPECT_EQ(FloatToStrStripped(75.5f, 3), QStringLiteral("75.5"));
  EXPECT_EQ(FloatToStrStripped(2.5f, 3), QStringLiteral("2.5"));
  EXPECT_EQ(FloatToStrStripped(-0.75f, 4), QStringLiteral("-0.75"));
  EXPECT_EQ(FloatToStrStripped(3.0f, 0), QStringLiteral("3"));
  EXPECT_EQ(FloatToStrFixed(1.5f, false, 7, false), QStringLiteral("001.5000000"));
  EXPECT_EQ(FloatToStrFixed(-0.5f, false, 7, false), QStringLiteral("-000.5000000"));
  EXPECT_EQ(FloatToStrPadded(59.94, 3, 3), QStringLiteral("059.940"));
  // The width counts only digits before the point, so the minus sign comes on top of the three; a
  // longer whole part, as in 1234.5, is not cut.
  EXPECT_EQ(FloatToStrPadded(-1.5, 3, 2), QStringLiteral("-001.50"));
  EXPECT_EQ(FloatToStrPadded(1234.5, 3, 1), QStringLiteral("1234.5"));
  EXPECT_EQ(FloatToStrPadded(0.0, 2, 0), QStringLiteral("00"));
}

TEST(LevelText, VolumesAndDecibels) {
  // Guards against wrong scales, an overflow for large levels and texts that do not parse
  // back.
  EXPECT_EQ(DBToVolume(0), 1024);
  EXPECT_EQ(DBToVolume(-6.0206), 512);
  // 1024 is 0 dB and 20 dB is a factor of ten. At -200 dB the result is 1024 * 1e-10, which ends
  // as 0; 1000 dB is far past 32 bits and must saturate.
  EXPECT_EQ(DBToVolume(20), 10240);
  EXPECT_EQ(DBToVolume(-200), 0);
  EXPECT_EQ(DBToVolume(1000), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(DBStrToVolume(QStringLiteral("0 dB")), 1024);
  EXPECT_EQ(DBStrToVolume(QStringLiteral("-6.02dB")), 512);
  // Text without a number counts as silence, the same 0 that the -inf. text gives.
  EXPECT_EQ(DBStrToVolume(QStringLiteral("garbage")), 0);
  EXPECT_EQ(DBStrToVolume(QStringLiteral("-inf. dB")), 0);
  EXPECT_EQ(DBStrToVolume(QString()), 0);
  EXPECT_EQ(VolumeToDBStr(1024), QStringLiteral("0.00 dB"));
  EXPECT_EQ(VolumeToDBStr(512), QStringLiteral("-6.02 dB"));
  EXPECT_EQ(VolumeToDBStr(2048), QStringLiteral("6.02 dB"));
  EXPECT_EQ(VolumeToDBStr(0), QStringLiteral("-inf. dB"));
  EXPECT_EQ(VolumeToDBStr(-3), QStringLiteral("-inf. dB"));
  EXPECT_EQ(DBStrToVolume(VolumeToDBStr(512)), 512);
  EXPECT_EQ(VolumeToDBStr2(32767), QStringLiteral("0.00 dB"));
  // Full scale is 32767 here rather than 1024, and the sign is dropped, whereas VolumeToDBStr
  // shows a negative volume as silence.
  EXPECT_EQ(VolumeToDBStr2(-32767), QStringLiteral("0.00 dB"));
  EXPECT_EQ(VolumeToDBStr2(16384), QStringLiteral("-6.02 dB"));
  EXPECT_EQ(VolumeToDBStr2(0), QStringLiteral("-inf. dB"));
  EXPECT_EQ(VolumeToPercent(1024), 100);
  EXPECT_EQ(VolumeToPercent(512), 50);
  EXPECT_EQ(VolumeToPercent(128), 12);  // 12.5: halves go to the even neighbour
  EXPECT_EQ(PercentToVolume(100), 1024);
  EXPECT_EQ(PercentToVolume(1), 10);
  EXPECT_EQ(LinearToLogVolume(1.0), 0);
  EXPECT_EQ(LinearToLogVolume(0.5), -1003);
  EXPECT_EQ(LinearToLogVolume(0.0011), -9858);
  // 0.001 already gives the floor value, shared with 0.0, which has no logarithm; 0.0011 is still
  // computed.
  EXPECT_EQ(LinearToLogVolume(0.001), -10000);
  EXPECT_EQ(LinearToLogVolume(0.0), -10000);
  EXPECT_DOUBLE_EQ(LogVolumeToLinear(0), 1.0);
  EXPECT_NEAR(LogVolumeToLinear(LinearToLogVolume(0.5)), 0.5, 0.001);
}

}  // namespace
