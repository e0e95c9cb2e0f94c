#pragma once
// Number, time and level texts of the user interface. '.' is the decimal separator whatever
// the locale. FloatToStrFixed and MSecToTimeStr live with the core's text routines.

#include <QString>

#include <cstdint>

// "%d:%.2d:%.2d.%.3d" (hours without limit), a leading "-" for negative values.
QString MSecToStr(int64_t MSec);

// Count of units at UnitsPerSecond as text. Format 0: at least eight digits grouped by '.';
// 1: the time "h:mm:ss.zzz"; 2: the milliseconds as in format 0 followed by "ms"; any other
// format: empty. Counts beyond +-9223372036854775 get "> " or "< " before the text of the
// limit. Shorten strips leading '-', '.', '0', ':' while three or more characters remain.
QString SamplesToStr(int64_t Count, int32_t UnitsPerSecond, int32_t Format, bool Shorten);
QString SamplesToStr(QString& Text, int64_t Count, int32_t UnitsPerSecond, int32_t Format,
                     bool Shorten);

// At least eight digits with '.' between groups of three: 42 -> "00.000.042".
QString IntToStrDotted(int64_t Value);
// Thousands grouped by ',' ("#,#;;0"): 1234567 -> "1,234,567", 0 -> "0".
QString IntToStrThousands(int64_t Value);

// FloatToStrFixed with trimming down to one decimal.
QString FloatToStrStripped(float Value, int32_t Decimals);
// Absolute value with Decimals decimals, '0' in front until Width digits stand before the
// '.', then '-' for a negative value: (59.94, 3, 3) -> "059.940".
QString FloatToStrPadded(double Value, int32_t Width, int32_t Decimals);

// Volumes on the 0..1024 scale (1024 = 0 dB).
int32_t DBToVolume(double DB);
// The number before "dB"; a text that is no number gives 0.
int32_t DBStrToVolume(const QString& Text);
// "%2.2f dB" of 20 log10(Volume / 1024); "-inf. dB" when Volume is not above 0.
QString VolumeToDBStr(double Volume);
// "%2.2f dB" of 20 log10(|Value| / 32767); "-inf. dB" for 0.
QString VolumeToDBStr2(double Value);
int32_t VolumeToPercent(double Volume);
int32_t PercentToVolume(double Percent);

// DirectShow volumes: hundredths of a decibel, 0 = full, -10000 = silent.
int32_t LinearToLogVolume(double Factor);
double LogVolumeToLinear(double LogVolume);
