/*
 * Turns a liblo message into a TOSCValue. For a row without a value ButtonValue decides between
 * run and release; for the others OSCArgumentsToValue turns one argument after the other into text
 * and joins them. The time field, found by OSCTimeFieldOfRow, goes through OSCSecondsAsTimeText if
 * it is a number. One unusable argument refuses the whole message.
 */
#include "remote/OSC_Arguments.h"

#include "core/Globale_Definitionen_Text.h"
#include "remote/OSC_Packet.h"

#include <charconv>
#include <cmath>

namespace {

// Value keeps its own type, because shortest depends on it: 0.1f gives "0.1", but widened to
// double it would give "0.10000000149011612". A double needs at most 24 characters, so the buffer
// suffices.
template <typename T>
QString ShortestText(T Value) {
  if (!std::isfinite(Value)) return {};
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return QString::fromLatin1(buffer, r.ptr - buffer);
}

bool HasLineBreak(const char* S) {
  for (; *S; ++S)
    if (*S == '\r' || *S == '\n') return true;
  return false;
}

// A number argument's value, for the time fields and a button's press.
bool NumberOf(char Type, const lo_arg* Arg, double& Value) {
  switch (Type) {
    case LO_INT32: Value = OSCArgValue<int32_t>(Arg); return true;
    case LO_INT64: Value = double(OSCArgValue<int64_t>(Arg)); return true;
    case LO_FLOAT: Value = OSCArgValue<float>(Arg); return true;
    case LO_DOUBLE: Value = OSCArgValue<double>(Arg); return true;
    default: return false;
  }
}

TOSCValue Refused(const QString& Error) { return {TOSCValueKind::Refused, QString(), Error}; }

// No argument, true or a number other than zero runs the command; false or zero is a release. NaN
// is refused explicitly, as it compares unequal to zero and would run.
TOSCValue ButtonValue(const char* Types, lo_arg** Argv, int Argc) {
  if (Argc == 0) return {TOSCValueKind::Run, {}, {}};
  if (Argc > 1) return Refused(QStringLiteral("%1 arguments for a command without a value").arg(Argc));
  const char t = Types[0];
  if (t == LO_TRUE) return {TOSCValueKind::Run, {}, {}};
  if (t == LO_FALSE) return {TOSCValueKind::Release, {}, {}};
  double v = 0;
  if (!NumberOf(t, Argv[0], v) || std::isnan(v))
    return Refused(QStringLiteral("argument of type '%1' for a command without a value").arg(QLatin1Char(t)));
  return {v != 0 ? TOSCValueKind::Run : TOSCValueKind::Release, {}, {}};
}

}  // namespace

QString OSCFloatText(float Value) { return ShortestText(Value); }
QString OSCDoubleText(double Value) { return ShortestText(Value); }

QString OSCSecondsAsTimeText(double Seconds) {
  // Beyond a million hours no show reaches; the bound keeps the rounding exact.
  if (!std::isfinite(Seconds) || std::fabs(Seconds) > 3.6e9) return {};
  // Rounds to whole milliseconds, so 12.5 becomes 12500. Negative seconds pass within the same
  // bound.
  return MSecToTimeStr(std::llround(Seconds * 1000.0), 0);
}

int OSCTimeFieldOfRow(const QString& DotString) {
  struct TTimeRow {
    const char* Dot;
    int Field;
  };
  // Fields count from 0: a play position's time is its second field, so the arguments 2 and 12.5
  // give "2;0:00:12.500".
  static constexpr TTimeRow rows[] = {
      {".GOTO_TIME=", 0},
      {".IA_LivePlayer_PlayPos=", 1},
      {".IA_LivePlayer_PlayPosDelta=", 1},
  };
  for (const TTimeRow& r : rows)
    if (DotString.compare(QLatin1String(r.Dot), Qt::CaseInsensitive) == 0) return r.Field;
  return -1;
}

TOSCValue OSCArgumentsToValue(lo_message Message, bool TakesValue, int TimeField) {
  const char* types = lo_message_get_types(Message);
  if (!types) types = "";
  const int argc = lo_message_get_argc(Message);
  lo_arg** argv = lo_message_get_argv(Message);
  if (!TakesValue) return ButtonValue(types, argv, argc);
  QString text;
  int field = 0;
  for (int i = 0; i < argc; ++i) {
    const char t = types[i];
    // Skipped arguments do not advance field: nil followed by 3 gives "3", not ";3". The error
    // texts count i instead, the position as sent.
    if (t == LO_NIL || t == LO_INFINITUM) continue;
    QString part;
    double number = 0;
    // A string in the time field is no number and passes below as the text it is.
    if (field == TimeField && NumberOf(t, argv[i], number)) {
      part = OSCSecondsAsTimeText(number);
      if (part.isEmpty()) return Refused(QStringLiteral("time argument %1 out of range").arg(i + 1));
    } else {
      switch (t) {
        case LO_INT32: part = QString::number(OSCArgValue<int32_t>(argv[i])); break;
        case LO_INT64: part = QString::number(qint64(OSCArgValue<int64_t>(argv[i]))); break;
        case LO_FLOAT: part = OSCFloatText(OSCArgValue<float>(argv[i])); break;
        case LO_DOUBLE: part = OSCDoubleText(OSCArgValue<double>(argv[i])); break;
        case LO_STRING:
        case LO_SYMBOL: {
          const char* s = OSCArgText(argv[i]);
          if (HasLineBreak(s)) return Refused(QStringLiteral("argument %1 holds a line break").arg(i + 1));
          part = QString::fromUtf8(s);
          break;
        }
        case LO_TRUE: part = QStringLiteral("1"); break;
        case LO_FALSE: part = QStringLiteral("0"); break;
        default: return Refused(QStringLiteral("argument %1 of type '%2'").arg(i + 1).arg(QLatin1Char(t)));
      }
      // The type is tested too, since an empty string argument is valid while an empty number text
      // means NaN or infinity.
      if ((t == LO_FLOAT || t == LO_DOUBLE) && part.isEmpty())
        return Refused(QStringLiteral("argument %1 is not a finite number").arg(i + 1));
    }
    // Decided by field, not by whether text is empty, so an empty first string keeps its place: ""
    // and "a" give ";a".
    if (field > 0) text += QLatin1Char(';');
    text += part;
    ++field;
  }
  return {TOSCValueKind::Run, text, {}};
}
