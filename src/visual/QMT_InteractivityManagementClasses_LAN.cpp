/*
 * Turns interactivity requests and value corrections into ';'-separated text messages and applies
 * such messages to the value set they name. An Eval function first cuts one complete message off
 * the front of the input, then reads its fields in order through a field reader. The header step
 * compares the announced value count with the fields present and with the set before any vector is
 * sized. A field that does not fit throws, and the Eval function catches this, logs it and returns
 * false. Writers and parsers share one field order, so a change on one side needs the same change
 * on the other.
 */
#include "visual/QMT_InteractivityManagementClasses_LAN.h"

#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QStringView>

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const QString kInputData = QStringLiteral("^IA_InputData=");
const QString kLiveCorrection = QStringLiteral("^IA_InputLiveCorrectionData=");

// Fields of the message that are not per value.
constexpr int64_t kInputHeaderFields = 5;
constexpr int64_t kInputTailFields = 6;  // calc type, multiplicator, three times, override
// A century of clock units: a show's times and their sums stay far inside 64 bits.
constexpr int64_t kMaxMessageTime = int64_t(100) * 366 * 24 * 3600 * 1000 * InteractivityUnitsPerMS;

// 15 significant digits are more than the 9 that a float needs to come back as the same float
// after parsing.
QString FloatText(float V) { return QString::number(double(V), 'g', 15); }
QString BoolText(bool V) { return V ? QStringLiteral("-1") : QStringLiteral("0"); }

// Thrown for a message that does not fit; the Eval functions catch it as std::exception and its
// text ends up in the log.
class EMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ';'-terminated fields of one message parameter, counted before any is converted.
class TFieldReader {
 public:
  // The reader keeps a reference to the parameter and Next returns views into it, so that string
  // has to outlive the reader. Since every field ends with ';', the number of separators is the
  // number of fields: "7;2;" has two. An empty parameter passes here with a count of 0.
  explicit TFieldReader(const QString& Parameter) : FText(Parameter) {
    FCount = FText.count(QLatin1Char(';'));
    if (!FText.isEmpty() && !FText.endsWith(QLatin1Char(';')))
      throw EMessageError("text after the last field");
  }
  int64_t Count() const { return FCount; }

  QStringView Next() {
    const qsizetype end = FText.indexOf(QLatin1Char(';'), FPos);
    if (end < 0) throw EMessageError("missing field");
    const QStringView field = QStringView(FText).mid(FPos, end - FPos);
    FPos = end + 1;
    return field;
  }
  // Spaces around the number are accepted; an empty field is not an integer and is refused.
  int64_t Int64() {
    const QStringView f = Next();
    bool ok = false;
    const qlonglong v = f.trimmed().toLongLong(&ok);
    if (!ok) throw EMessageError("'" + f.toString().toStdString() + "' is not an integer");
    return v;
  }
  // The bound applies in both directions, so negative times pass here and callers that need a sign
  // check it themselves.
  int64_t Time() {
    const int64_t v = Int64();
    if (v < -kMaxMessageTime || v > kMaxMessageTime) throw EMessageError("time out of range");
    return v;
  }
  int32_t Int32() {
    const int64_t v = Int64();
    if (v < INT32_MIN || v > INT32_MAX) throw EMessageError("integer out of range");
    return int32_t(v);
  }
  float Float() {
    const QStringView f = Next();
    bool ok = false;
    const double v = f.trimmed().toDouble(&ok);
    // Non-finite or beyond the float range: such a value would poison the set's targets.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
      throw EMessageError("'" + f.toString().toStdString() + "' is not a finite number");
    return float(v);
  }
  // Accepts what BoolText writes (-1 and 0), any other number with non-zero meaning true, and the
  // words true and false in any case.
  bool Bool() {
    const QStringView f = Next().trimmed();
    bool ok = false;
    const double v = f.toDouble(&ok);
    if (ok) return v != 0;
    if (f.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (f.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    throw EMessageError("'" + f.toString().toStdString() + "' is not a Boolean");
  }

 private:
  const QString& FText;
  qsizetype FPos = 0;
  int64_t FCount = 0;
};

struct THeader {
  int32_t Destination;
  int32_t Address;
  int64_t StartTime;
  int64_t Offset;
  int32_t Count;
};

// Reads the five leading fields and finds the set; C is checked against the fields present and
// the set's values before anything is sized from it.
TQMT_InteractivityValueClass* ReadHeader(TFieldReader& R, THeader& H, int64_t FieldsPerValue, int64_t OtherFields) {
  // Makes sure the five reads below find their fields.
  if (R.Count() < kInputHeaderFields) throw EMessageError("truncated message");
  H.Destination = R.Int32();
  H.Address = R.Int32();
  H.StartTime = R.Time();
  H.Offset = R.Time();
  H.Count = R.Int32();
  if (H.Count < 0) throw EMessageError("negative value count");
  // For an input message with 2 values this is 5 + 2 * 2 + 6 = 15 fields, for a correction with 2
  // values 5 + 4 * 2 + 0 = 13. The product is computed in 64 bits, so a huge count cannot wrap
  // round to a matching number.
  if (kInputHeaderFields + FieldsPerValue * int64_t(H.Count) + OtherFields != R.Count())
    throw EMessageError("value count does not match the fields present");
  TQMT_InteractivityValueClass* set = FindInteractivityValue(H.Destination, H.Address);
  // A missing set is logged here and reported as nullptr instead of an exception; the Eval
  // functions then just return false.
  if (set == nullptr) {
    InteractivityLog(QStringLiteral("Interactivity message for no value set (destination ") +
                     QString::number(H.Destination) + QStringLiteral(", address ") + QString::number(H.Address) +
                     QStringLiteral(")"));
    return nullptr;
  }
  if (H.Count > set->NumValues()) throw EMessageError("more values than the set holds");
  return set;
}

void LogRefused(const char* Parser, const std::exception& E) {
  InteractivityLog(QStringLiteral("Exception in ") + QString::fromLatin1(Parser) + QStringLiteral(": ") +
                   QString::fromUtf8(E.what()));
}

}  // namespace

QString InteractivityMessageEnd() {
  return QString(QChar(0xFFFD)) + QStringLiteral("||") + QString(QChar(0xFFFD));
}

// Without EndTag everything after Name is the parameter. With it, "N1;2;" followed by the end mark
// gives "1;2;" for the name "N", and text behind the mark stays in Input for the next call.
// Without an end mark nothing is changed, so the rest of the message can still be appended.
bool InteractivityExtractCommandString(const QString& Name, QString& Input, QString& Parameter, bool EndTag) {
  if (!Input.startsWith(Name)) return false;
  if (!EndTag) {
    Parameter = Input.mid(Name.size());
    Input.clear();
    return true;
  }
  const QString end = InteractivityMessageEnd();
  const qsizetype at = Input.indexOf(end, Name.size());
  if (at < 0) return false;
  Parameter = Input.mid(Name.size(), at - Name.size());
  Input.remove(0, at + end.size());
  return true;
}

QString Get_InteractivityInputDataString(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& R) {
  const QChar sep = QLatin1Char(';');
  QString s = kInputData + QString::number(Destination) + sep + QString::number(Address) + sep +
              QString::number(R.StartTime) + sep + QString::number(R.OffsetTime) + sep +
              QString::number(R.Values.size()) + sep;
  for (float v : R.Values) s += FloatText(v) + sep;
  // The flags are padded with false up to the number of values. A shorter flag list would
  // otherwise give fewer fields than the count announces, and ReadHeader would refuse the message.
  for (size_t i = 0; i < R.Values.size(); ++i) s += BoolText(i < R.ValuesInUse.size() && R.ValuesInUse[i]) + sep;
  s += QString::number(int32_t(R.ValueCalcType)) + sep + FloatText(R.AddToValuesMultiplicator) + sep +
       QString::number(R.FadeInTime) + sep + QString::number(R.ExistsTime) + sep + QString::number(R.FadeOutTime) +
       sep + BoolText(R.CompleteOverride) + sep;
  return s + InteractivityMessageEnd();
}

QString Get_InteractivityInputLiveCorrectionDataString(int32_t Destination, int32_t Address, int64_t StartTime,
                                                       int64_t Offset,
                                                       const std::vector<TQMT_InteractivityValueData>& Values) {
  const QChar sep = QLatin1Char(';');
  QString s = kLiveCorrection + QString::number(Destination) + sep + QString::number(Address) + sep +
              QString::number(StartTime) + sep + QString::number(Offset) + sep + QString::number(Values.size()) + sep;
  for (const TQMT_InteractivityValueData& v : Values)
    s += FloatText(v.FValue_Soll) + sep + FloatText(v.FSpeed_Begin) + sep + FloatText(v.FValue_Begin) + sep +
         FloatText(v.FValue_Ist) + sep;
  return s + InteractivityMessageEnd();
}

bool Eval_InteractivityInputDataString(QString& InputStr) {
  if (InputStr.isEmpty()) return false;
  QString parameter;
  // The message has left InputStr before its fields are checked, so a refused one does not block
  // those behind it.
  if (!InteractivityExtractCommandString(kInputData, InputStr, parameter, true)) return false;
  try {
    TFieldReader r(parameter);
    THeader h{};
    TQMT_InteractivityValueClass* set = ReadHeader(r, h, 2, kInputTailFields);
    if (set == nullptr) return false;
    TQMT_InteractivityInput in;
    in.StartTime = h.StartTime;
    in.OffsetTime = h.Offset;
    in.Values.resize(size_t(h.Count));
    in.ValuesInUse.resize(size_t(h.Count));
    for (int32_t i = 0; i < h.Count; ++i) in.Values[size_t(i)] = r.Float();
    for (int32_t i = 0; i < h.Count; ++i) in.ValuesInUse[size_t(i)] = r.Bool();
    const int32_t calc = r.Int32();
    // The range is checked while the field is still a plain integer, before it is turned into the
    // enumeration.
    if (calc < ivctAbs || calc > ivctMul) throw EMessageError("unknown calc type");
    in.ValueCalcType = TQMT_InteractivityValueCalcType(calc);
    in.AddToValuesMultiplicator = r.Float();
    in.FadeInTime = r.Time();
    in.ExistsTime = r.Time();
    in.FadeOutTime = r.Time();
    in.CompleteOverride = r.Bool();
    // The times arrive resolved; markers would make this computer take its own settings.
    if (in.FadeInTime < 0 || in.ExistsTime < -1 || in.FadeOutTime < 0) throw EMessageError("time out of range");
    set->UpdateInput(in);
    return true;
  } catch (const std::exception& e) {
    LogRefused("Eval_InteractivityInputDataString", e);
    return false;
  }
}

bool Eval_InteractivityInputLiveCorrectionDataString(QString& InputStr) {
  if (InputStr.isEmpty()) return false;
  QString parameter;
  if (!InteractivityExtractCommandString(kLiveCorrection, InputStr, parameter, true)) return false;
  try {
    TFieldReader r(parameter);
    THeader h{};
    TQMT_InteractivityValueClass* set = ReadHeader(r, h, 4, 0);
    if (set == nullptr) return false;
    // The count is at most the set's number of values by now, so these sizes are bounded.
    std::vector<float> soll(size_t(h.Count)), speed(size_t(h.Count)), begin(size_t(h.Count)), ist(size_t(h.Count));
    for (size_t j = 0; j < size_t(h.Count); ++j) {
      soll[j] = r.Float();
      speed[j] = r.Float();
      begin[j] = r.Float();
      ist[j] = r.Float();
    }
    // The fields arrive as target, begin speed, begin value and current value, but this call takes
    // them as target, current, speed and begin. All four are float vectors, so the compiler would
    // not notice a swap.
    set->UpdateInputLiveCorrection(h.StartTime, h.Offset, std::move(soll), std::move(ist), std::move(speed),
                                   std::move(begin));
    return true;
  } catch (const std::exception& e) {
    LogRefused("Eval_InteractivityInputLiveCorrectionDataString", e);
    return false;
  }
}
