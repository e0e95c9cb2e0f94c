/*
 * Turns numbers, times and levels into display text and converts between volume scales. The level
 * functions work on plain factors through log10 and pow, and the integer results go through
 * RoundToInt32, which saturates instead of overflowing. SamplesToStr works on the magnitude and
 * puts the sign in front last, so padding and grouping never see a minus.
 */
#include "ui/UI_TextRoutines.h"

#include "core/Globale_Definitionen_Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The largest count whose milliseconds (x 1000) still fit 64 bits.
constexpr int64_t kSamplesLimit = 9223372036854775;

// The system's Round: halves go to the even neighbour.
int32_t RoundToInt32(double Value) {
  // NaN and values beyond the 32-bit range are caught first, because casting them to int32_t is
  // undefined. 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(Value)) return 0;
  const double r = std::nearbyint(Value);
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

QString DBText(double DB) { return QString::asprintf("%2.2f dB", DB); }

}  // namespace

QString MSecToStr(int64_t MSec) { return MSecToTimeStr(MSec, 0); }

QString SamplesToStr(int64_t Count, int32_t UnitsPerSecond, int32_t Format, bool Shorten) {
  // The repeated call is made with the limit itself, so it goes one level deep. The check also
  // keeps the smallest int64_t away from the negation below, where it would overflow.
  if (Count > kSamplesLimit)
    return QStringLiteral("> ") + SamplesToStr(kSamplesLimit, UnitsPerSecond, Format, Shorten);
  if (Count < -kSamplesLimit)
    return QStringLiteral("< ") + SamplesToStr(-kSamplesLimit, UnitsPerSecond, Format, Shorten);
  const int64_t magnitude = Count < 0 ? -Count : Count;
  QString text;
  switch (Format) {
    case 0:
      text = IntToStrThousandsPadded(magnitude, 8);
      break;
    case 1:
    case 2: {
      // A rate of 0 would divide by zero; no rate, no time.
      if (UnitsPerSecond <= 0) return QString();
      // 72000 units at 48000 per second are 72000 * 1000 / 48000 = 1500 ms; fractions of a
      // millisecond are cut off.
      const int64_t ms = magnitude * 1000 / UnitsPerSecond;
      text = Format == 1 ? MSecToTimeStr(ms, 0) : IntToStrThousandsPadded(ms, 8) + QStringLiteral("ms");
      break;
    }
    default:
      return QString();
  }
  if (Count < 0) text.prepend(QLatin1Char('-'));
  if (Shorten) {
    // The stripping eats the minus too, so it is remembered and put back: "-00.000.042" becomes
    // "42" and then "-42". Two characters always stay, so 5 ends as "05".
    const bool minus = text.startsWith(QLatin1Char('-'));
    while (text.size() >= 3 && QStringView(u"-.0:").contains(text.at(0))) text.remove(0, 1);
    if (minus) text.prepend(QLatin1Char('-'));
  }
  return text;
}

QString SamplesToStr(QString& Text, int64_t Count, int32_t UnitsPerSecond, int32_t Format,
                     bool Shorten) {
  Text = SamplesToStr(Count, UnitsPerSecond, Format, Shorten);
  return Text;
}

QString IntToStrDotted(int64_t Value) { return IntToStrThousandsPadded(Value, 8); }

QString IntToStrThousands(int64_t Value) {
  if (Value == 0) return QStringLiteral("0");
  // Negated as unsigned, since the smallest int64_t has no positive counterpart.
  const uint64_t magnitude = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  const QString digits = QString::number(magnitude);
  QString grouped;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: in 1234567 before index 1 (six
    // left) and index 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += QLatin1Char(',');
    grouped += digits.at(i);
  }
  return Value < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString FloatToStrStripped(float Value, int32_t Decimals) {
  return FloatToStrFixed(Value, true, Decimals, true);
}

QString FloatToStrPadded(double Value, int32_t Width, int32_t Decimals) {
  if (std::isnan(Value) || std::isinf(Value)) return QString::number(Value);
  QString text = QString::number(std::fabs(Value), 'f', std::clamp(Decimals, 0, 18));
  qsizetype intDigits = text.indexOf(QLatin1Char('.'));
  // With 0 decimals there is no point, and the whole text counts as integer digits.
  if (intDigits < 0) intDigits = text.size();
  if (Width > intDigits) text.prepend(QString(Width - intDigits, QLatin1Char('0')));
  return Value < 0 ? QLatin1Char('-') + text : text;
}

// 0 dB gives 1024, -6 dB gives 0.5012 * 1024, rounded to 513.
int32_t DBToVolume(double DB) { return RoundToInt32(std::pow(10.0, DB / 20.0) * 1024.0); }

int32_t DBStrToVolume(const QString& Text) {
  QString number = Text;
  number.remove(QStringLiteral("dB"), Qt::CaseInsensitive);
  bool ok = false;
  const double db = number.trimmed().toDouble(&ok);
  if (!ok || std::isnan(db)) return 0;
  return DBToVolume(db);
}

QString VolumeToDBStr(double Volume) {
  // Written as a negated comparison so that NaN also takes this branch.
  if (!(Volume > 0)) return QStringLiteral("-inf. dB");
  return DBText(20.0 * std::log10(Volume / 1024.0));
}

QString VolumeToDBStr2(double Value) {
  if (Value == 0 || std::isnan(Value)) return QStringLiteral("-inf. dB");
  return DBText(20.0 * std::log10(std::fabs(Value) / 32767.0));
}

int32_t VolumeToPercent(double Volume) { return RoundToInt32(Volume * 100.0 / 1024.0); }
// Whole percentages survive the way there and back: 33 gives 338, which gives 33 again.
int32_t PercentToVolume(double Percent) { return RoundToInt32(Percent * 1024.0 / 100.0); }

int32_t LinearToLogVolume(double Factor) {
  // Just above 0.001 the formula yields about -9996, so the jump to -10000 is small; 0.5 gives
  // -1003. NaN counts as silent.
  if (!(Factor > 0.001)) return -10000;
  return RoundToInt32(1447.0 * std::log(Factor));
}

// The silent value -10000 comes back as about 0.001, not as 0.
double LogVolumeToLinear(double LogVolume) { return std::exp(LogVolume / 1447.0); }
