#pragma once
// A message's arguments as the value text of a command-table row: joined by ";" in the order
// sent, numbers in the C locale, seconds as the time text a time row reads.

#include <QString>

#include <lo/lo_lowlevel.h>

enum class TOSCValueKind {
  Run,      // Text is the row's value (empty for a row without one)
  Release,  // a button's release (false or zero): nothing runs, nothing is wrong
  Refused,  // Error names the argument
};

struct TOSCValue {
  TOSCValueKind Kind = TOSCValueKind::Refused;
  QString Text;
  QString Error;
};

// TimeField: which ";"-field of the value the row reads as a time, -1 none.
TOSCValue OSCArgumentsToValue(lo_message Message, bool TakesValue, int TimeField);
// The field a row of this dot-string reads as a time (".GOTO_TIME=" its first), -1 none.
int OSCTimeFieldOfRow(const QString& DotString);
// The shortest C-locale decimal that reads back as the same value; empty when not finite.
QString OSCFloatText(float Value);
QString OSCDoubleText(double Value);
// Seconds as "h:mm:ss.zzz" (12.5 -> "0:00:12.500"); empty when out of range.
QString OSCSecondsAsTimeText(double Seconds);
