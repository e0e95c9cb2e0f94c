/*
 * Keeps program settings in an INI text file and gives them out as typed values that do not depend
 * on the user's locale. TQMTIniFile loads the whole file into a list of sections when constructed,
 * answers reads from that list and writes it back as a whole in UpdateFile or on destruction. One
 * shared instance, guarded by a recursive lock, is opened on first use; the GlobalSettings_
 * functions reach it through WithSettingsFile. Folder and program name must be set before that
 * first use, because the path is fixed then. The last part turns passwords into salted hash texts
 * and checks entries against them.
 */
#include "core/Globale_Definitionen_Settings.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

const QString kGlobalTag = QStringLiteral("Global");
const QString kGlobalSettingsSection = QStringLiteral("Global Settings");

void LogGlobal(const QString& Text) { LogEntry(Text, true, false, kGlobalTag); }

// ---- locale-independent number, date and time texts ----

constexpr int64_t kMSecsPerDay = 86'400'000;

// Prepares a text for from_chars, which reads plain chars and skips no blanks. An empty result
// means "not a number" to the callers.
std::string AsciiTrimmed(const QString& Text) {
  const QString t = Text.trimmed();
  for (const QChar c : t)
    if (c.unicode() > 127) return std::string();  // no number has other characters
  std::string s = t.toStdString();
  if (!s.empty() && s[0] == '+') s.erase(0, 1);  // from_chars takes no '+'
  return s;
}

// Value is assigned on success alone, so a caller's preset value survives a bad text.
bool ParseInt64(const QString& Text, int64_t& Value) {
  const std::string s = AsciiTrimmed(Text);
  if (s.empty()) return false;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both tests are needed: ec reports overflow and texts without digits, while the end test
  // catches trailing characters, so "12x" is refused instead of being read as 12.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  Value = v;
  return true;
}

bool ParseInt32(const QString& Text, int& Value) {
  int64_t v = 0;
  // Parsing in 64 bits first lets the range be tested without wrapping: 3000000000 parses, then
  // fails here and leaves Value alone.
  if (!ParseInt64(Text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int>(v);
  return true;
}

// Whole-digit field of a date or time text.
bool DigitsField(const QString& Text, int MinLen, int MaxLen, int& Value) {
  // The length limit also keeps v from overflowing, as the callers ask for four digits at most.
  if (Text.size() < MinLen || Text.size() > MaxLen) return false;
  int v = 0;
  for (const QChar c : Text) {
    // Comparing with '0' and '9' shuts out signs, blanks and the digits of other scripts, which
    // QChar::isDigit would let through.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    v = v * 10 + (c.unicode() - '0');
  }
  Value = v;
  return true;
}

const QDate& DateTimeEpoch() {
  static const QDate epoch(1899, 12, 30);
  return epoch;
}

// Milliseconds are rounded over the whole value, as the system's time stamps are.
void DecodeDateTime(double Value, QDate& Date, int64_t& MSecOfDay) {
  // For -1.25 the total is -108000000 ms, which gives day -1 (29.12.1899) and 21600000 ms, or
  // 06:00. The fraction counts forward within the day even when the value is negative, hence the
  // absolute value below.
  const int64_t total = std::llround(Value * double(kMSecsPerDay));
  const int64_t days = total / kMSecsPerDay;  // toward zero: the date part of a negative value
  Date = DateTimeEpoch().addDays(days);
  MSecOfDay = std::llabs(total) % kMSecsPerDay;
}

// Inverse of DecodeDateTime. Before the epoch the time is subtracted, so 29.12.1899 06:00 becomes
// -1 - 0.25 = -1.25; adding it would give -0.75, which decodes to another day.
double EncodeDateTime(const QDate& Date, int64_t MSecOfDay) {
  const double days = double(DateTimeEpoch().daysTo(Date));
  const double frac = double(MSecOfDay) / double(kMSecsPerDay);
  return days >= 0 ? days + frac : days - frac;
}

// Takes d.m.yyyy with a four-digit year. Date is assigned before its validity is known, so it may
// be used only when the result is true.
bool ParseDateText(const QString& Text, QDate& Date) {
  const QStringList parts = Text.trimmed().split(QLatin1Char('.'));
  int d = 0, m = 0, y = 0;
  // split keeps empty parts, so "1..2024" still has three of them and fails on the minimum length
  // of the month.
  if (parts.size() != 3 || !DigitsField(parts[0], 1, 2, d) || !DigitsField(parts[1], 1, 2, m) ||
      !DigitsField(parts[2], 4, 4, y))
    return false;
  Date = QDate(y, m, d);
  // The digit checks let 31.02.2024 through; the calendar check refuses it.
  return Date.isValid();
}

// "h:nn", "h:nn:ss" or "h:nn:ss.zzz", 24-hour.
bool ParseTimeText(const QString& Text, int64_t& MSecOfDay) {
  QStringList parts = Text.trimmed().split(QLatin1Char(':'));
  if (parts.size() < 2 || parts.size() > 3) return false;
  int ms = 0;
  // A reference into parts: cutting the fraction off here also shortens the field that is parsed
  // as a number below.
  QString& last = parts.last();
  const qsizetype dot = last.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    QString frac = last.mid(dot + 1);
    last.truncate(dot);
    if (!DigitsField(frac, 1, 3, ms)) return false;
    // Scales the fraction to milliseconds by its number of digits: ".5" becomes 500 and ".05"
    // becomes 50.
    for (qsizetype i = frac.size(); i < 3; ++i) ms *= 10;
  }
  int h = 0, n = 0, s = 0;
  if (!DigitsField(parts[0], 1, 2, h) || !DigitsField(parts[1], 1, 2, n)) return false;
  if (parts.size() == 3 && !DigitsField(parts[2], 1, 2, s)) return false;
  if (h > 23 || n > 59 || s > 59) return false;
  // 13:45:10.5 gives ((13 * 60 + 45) * 60 + 10) * 1000 + 500 = 49510500. The range checks above
  // keep the result below one full day.
  MSecOfDay = ((int64_t(h) * 60 + n) * 60 + s) * 1000 + ms;
  return true;
}

// Pads with zeros to the form that ParseDateText reads back for the years 1 to 9999.
QString DateText(const QDate& Date) {
  return QString::asprintf("%02d.%02d.%04d", Date.day(), Date.month(), Date.year());
}

// Milliseconds are cut off, not rounded: 49510500 gives 49510 seconds and prints as 13:45:10.
QString TimeText(int64_t MSecOfDay) {
  const int64_t s = MSecOfDay / 1000;
  return QString::asprintf("%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

// ---- the file form ----

bool HasLineBreak(const QString& Text) {
  return Text.contains(QLatin1Char('\n')) || Text.contains(QLatin1Char('\r'));
}

// Tries a byte order mark first, then UTF-8, then Latin-1. The last step cannot fail because each
// byte maps to one character; UpdateFile later writes such a text as UTF-8.
QString DecodeFileText(const QByteArray& Bytes, const QString& FileName) {
  if (const auto bom = QStringConverter::encodingForData(Bytes)) {
    QStringDecoder decoder(*bom, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(Bytes);
    // The flag makes the decoder keep the mark as a character. Left in place, it would stand
    // before the first '[' and that section header would not be recognised.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(Bytes);
  if (!utf8.hasError()) return text;
  // An 8-bit file of an older release: keep its characters instead of replacing them.
  LogGlobal(QStringLiteral("TQMTIniFile: [") + FileName +
            QStringLiteral("] is not UTF-8 text, read as Latin-1"));
  return QString::fromLatin1(Bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Locale-independent conversions

QString FloatToStrFixedSettings(double Value) {
  if (std::isnan(Value)) return QStringLiteral("NAN");
  if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Also catches negative zero, which compares equal to 0, so "-0" is not written.
  if (Value == 0) return QStringLiteral("0");
  // 15 significant digits, then the system's general form: fixed for 1E-5 <= |v| < 1E15.
  char buf[64];
  // One digit before the point and 14 after it make the 15 digits, and to_chars uses '.' in any
  // locale. 1234.5 becomes "1.23450000000000e+03". Rounding hides binary noise, so 0.1 + 0.2 ends
  // up as "0.3", which is not bit for bit the same value when read back.
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 14);
  const std::string sci(buf, res.ptr);
  const bool negative = sci[0] == '-';
  const size_t first = negative ? 1 : 0;
  const size_t ePos = sci.find('e');
  if (ePos == std::string::npos || ePos < first + 2) return QString::fromLatin1(sci.c_str());  // inf, nan
  // Joins the digits without the point; for 1234.5 the exponent is 3 and, once the trailing zeros
  // are gone, "12345" is left.
  std::string digits = sci.substr(first, 1) + sci.substr(first + 2, ePos - first - 2);
  const int exponent = std::atoi(sci.c_str() + ePos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      // The integer part has exponent + 1 digits: "12345" with exponent 3 splits into "1234" and
      // "5".
      const size_t intLen = size_t(exponent) + 1;
      if (digits.size() <= intLen) {
        // The stripped zeros may belong to the integer part and are put back: 1200 has the digits
        // "12" and exponent 3, so two zeros follow.
        out += digits + std::string(intLen - digits.size(), '0');
      } else {
        out += digits.substr(0, intLen) + "." + digits.substr(intLen);
      }
    } else {
      // 0.00012 has the digits "12" and exponent -4, so three zeros go between the point and the
      // digits.
      out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
  } else {
    // Exponent form without plus sign or padding, such as 1.5E20 or 1E-7; StrToFloatFixedSettings
    // reads both.
    out += digits.front();
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exponent);
  }
  return QString::fromLatin1(out.c_str());
}

// Takes '.' as the decimal point and needs the whole text to be a number, so "1,5" fails at the
// comma. from_chars also accepts INF and NAN in any case, so callers that need a finite number
// must test for it.
bool StrToFloatFixedSettings(const QString& Text, double& Value) {
  const std::string s = AsciiTrimmed(Text);
  if (s.empty()) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  Value = v;
  return true;
}

// ---------------------------------------------------------------------------------------
// TQMTIniFile

TQMTIniFile::TQMTIniFile(const QString& FileName) : fFileName(FileName) { Load(); }

TQMTIniFile::~TQMTIniFile() {
  // An exception leaving a destructor would end the program, so a failed save ends in a log entry.
  try {
    // Unchanged contents are skipped only while the file is still there; if it has gone, it is
    // written anew.
    const bool written = fSavedUnchanged && QFileInfo::exists(fFileName);
    if (!fFileName.isEmpty() && !fLoadFailed && !written) UpdateFile();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TQMTIniFile.Destroy"), fFileName, QString::fromUtf8(e.what()));
  }
}

void TQMTIniFile::Load() {
  if (fFileName.isEmpty()) return;
  const QFileInfo info(fFileName);
  if (!info.exists()) return;  // a missing file reads as empty
  QFile file(fFileName);
  QByteArray bytes;
  if (info.isDir()) {
    fLoadError = QStringLiteral("the path is a folder");
  } else if (!file.open(QIODevice::ReadOnly)) {
    fLoadError = file.errorString();
  } else {
    bytes = file.readAll();
    // An error in the middle of reading leaves only part of the bytes. Parsing them as the whole
    // file would let the next save drop the rest.
    if (file.error() != QFileDevice::NoError) fLoadError = file.errorString();
  }
  if (!fLoadError.isEmpty()) {
    // From here on UpdateFile refuses to write, so the unread file on disk is not replaced by an
    // empty one.
    fLoadFailed = true;
    LogGlobal(QStringLiteral("TQMTIniFile: cannot read [") + fFileName + QStringLiteral("]: ") + fLoadError);
    return;
  }

  const QString text = DecodeFileText(bytes, fFileName);
  // Section that receives the keys that follow; null until the first header, and keys met before
  // that are skipped.
  Section* current = nullptr;
  for (QString raw : text.split(QLatin1Char('\n'))) {
    // Only the carriage return is taken off raw, since blanks in a value count. The trimmed copy
    // below serves to recognise headers, comments and empty lines.
    if (raw.endsWith(QLatin1Char('\r'))) raw.chop(1);
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString name = line.mid(1, line.size() - 2).trimmed();
      current = FindSection(name);  // a repeated section continues the first one
      if (!current) {
        fSections.push_back(Section{name, {}});
        // Taken after push_back, so the pointer does not date from before the list grew.
        current = &fSections.back();
      }
      continue;
    }
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" gives key "a"
    // and value " b=c", leading blank included.
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    if (!current || eq < 0) continue;  // text outside sections and lines without a key
    const QString key = raw.left(eq).trimmed();
    if (key.isEmpty()) continue;
    bool known = false;
    for (const auto& kv : current->values) known = known || SameTextCI(kv.first, key);
    // The value exactly as written, so that it survives the next write; the first one wins.
    if (!known) current->values.emplace_back(key, raw.mid(eq + 1));
  }
  // The file holds these contents: an object that only reads must not write it back over
  // what another writer saved in the meantime.
  fSavedUnchanged = true;
}

// Returns the first section whose name matches under SameTextCI, or null. The pointer leads into
// fSections and must not be kept across adding or erasing a section.
TQMTIniFile::Section* TQMTIniFile::FindSection(const QString& name) {
  for (auto& s : fSections)
    if (SameTextCI(s.name, name)) return &s;
  return nullptr;
}

const TQMTIniFile::Section* TQMTIniFile::FindSection(const QString& name) const {
  for (const auto& s : fSections)
    if (SameTextCI(s.name, name)) return &s;
  return nullptr;
}

// Null means the key is missing, which callers can thus tell from a key with an empty value. The
// pointer leads into the stored list and is for immediate use.
const QString* TQMTIniFile::FindValue(const QString& SectionName, const QString& Ident) const {
  if (const Section* s = FindSection(SectionName))
    for (const auto& kv : s->values)
      if (SameTextCI(kv.first, Ident)) return &kv.second;
  return nullptr;
}

// Adds or replaces one value in memory. The checks come before any change, so a throw leaves both
// the contents and the saved flag as they were.
void TQMTIniFile::StoreString(const QString& SectionName, const QString& Ident, const QString& Value) {
  // Each of these would change other keys or lose this one when the file is read again.
  if (HasLineBreak(SectionName) || SectionName.trimmed() != SectionName)
    throw EIniFileException("section name not storable");
  // An '=' in the name would move the dividing point: key "a=b" with value "c" would read back as
  // key "a" with value "b=c". A leading '[' or ';' could turn the line into a header or a comment.
  if (Ident.isEmpty() || HasLineBreak(Ident) || Ident.contains(QLatin1Char('=')) ||
      Ident.trimmed() != Ident || Ident.startsWith(QLatin1Char('[')) || Ident.startsWith(QLatin1Char(';')))
    throw EIniFileException("key name not storable");
  if (HasLineBreak(Value)) throw EIniFileException("value holds a line break");
  // Set even when the new value equals the old one, so any accepted write leads to a save.
  fSavedUnchanged = false;
  Section* s = FindSection(SectionName);
  if (!s) {
    fSections.push_back(Section{SectionName, {}});
    s = &fSections.back();
  }
  for (auto& kv : s->values) {
    if (SameTextCI(kv.first, Ident)) {
      // Replaces just the value; the key keeps its place and the spelling it was first stored
      // with.
      kv.second = Value;
      return;
    }
  }
  s->values.emplace_back(Ident, Value);
}

QString TQMTIniFile::ReadString(const QString& SectionName, const QString& Ident,
                                const QString& Default) const {
  const QString* v = FindValue(SectionName, Ident);
  return v ? *v : Default;
}

void TQMTIniFile::WriteString(const QString& SectionName, const QString& Ident, const QString& Value) {
  // A name or value that cannot be stored is logged and dropped, so callers get no
  // EIniFileException and no result to test.
  try {
    StoreString(SectionName, Ident, Value);
  } catch (const EIniFileException& e) {
    LogGlobal(QStringLiteral("TQMTIniFile.WriteString exception: ") + QString::fromUtf8(e.what()) +
              QStringLiteral(" [") + SectionName + QStringLiteral("->") + Ident + QStringLiteral(" = ") +
              Value + QStringLiteral("]"));
  }
}

int TQMTIniFile::ReadInteger(const QString& SectionName, const QString& Ident, int Default) const {
  const QString* v = FindValue(SectionName, Ident);
  int result = Default;
  // An existing key whose text is no 32-bit number counts like a missing one and gives Default.
  if (v && ParseInt32(*v, result)) return result;
  return Default;
}

void TQMTIniFile::WriteInteger(const QString& SectionName, const QString& Ident, int Value) {
  WriteString(SectionName, Ident, QString::number(Value));
}

bool TQMTIniFile::ReadBool(const QString& SectionName, const QString& Ident, bool Default) const {
  // Any number except 0 reads as true. Words are no numbers, so a stored "true" gives Default.
  return ReadInteger(SectionName, Ident, Default ? 1 : 0) != 0;
}

void TQMTIniFile::WriteBool(const QString& SectionName, const QString& Ident, bool Value) {
  try {
    WriteString(SectionName, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
  } catch (const EIniFileException& e) {
    LogGlobal(QStringLiteral("TQMTIniFile.WriteBool exception: ") + QString::fromUtf8(e.what()) +
              QStringLiteral(" [") + SectionName + QStringLiteral("->") + Ident + QStringLiteral(" = ?]"));
  }
}

double TQMTIniFile::ReadFloat(const QString& SectionName, const QString& Ident, double Default) const {
  const QString text = ReadString(SectionName, Ident, QString());
  double v = 0;
  // An empty value gives Default as well, just as a missing key does.
  if (text.isEmpty() || !StrToFloatFixedSettings(text, v)) return Default;
  return v;
}

void TQMTIniFile::WriteFloat(const QString& SectionName, const QString& Ident, double Value) {
  WriteString(SectionName, Ident, FloatToStrFixedSettings(Value));
}

// Returns whole days, 45292 for 01.01.2024. A text that also holds a time does not pass
// ParseDateText and gives Default.
double TQMTIniFile::ReadDate(const QString& SectionName, const QString& Ident, double Default) const {
  const QString text = ReadString(SectionName, Ident, QString());
  QDate date;
  if (text.isEmpty() || !ParseDateText(text, date)) return Default;
  return EncodeDateTime(date, 0);
}

double TQMTIniFile::ReadDateTime(const QString& SectionName, const QString& Ident, double Default) const {
  // Trimming first makes the first blank found below the divider between date and time, not a
  // leading one.
  const QString text = ReadString(SectionName, Ident, QString()).trimmed();
  if (text.isEmpty()) return Default;
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  QDate date;
  int64_t ms = 0;
  if (!ParseDateText(blank < 0 ? text : text.left(blank), date)) return Default;
  // A bad time rejects the whole value instead of returning the date alone. Without a time part ms
  // stays 0, meaning midnight: "01.01.2024 06:00" gives 45292.25.
  if (blank >= 0 && !ParseTimeText(text.mid(blank + 1), ms)) return Default;
  return EncodeDateTime(date, ms);
}

double TQMTIniFile::ReadTime(const QString& SectionName, const QString& Ident, double Default) const {
  const QString text = ReadString(SectionName, Ident, QString());
  int64_t ms = 0;
  if (text.isEmpty() || !ParseTimeText(text, ms)) return Default;
  // The time as a fraction of a day: "06:00" is 21600000 / 86400000 = 0.25.
  return double(ms) / double(kMSecsPerDay);
}

void TQMTIniFile::WriteDate(const QString& SectionName, const QString& Ident, double Value) {
  QDate date;
  int64_t ms = 0;
  // The decoded time is not used, but the rounding counts: a value less than half a millisecond
  // before midnight is written as the next day.
  DecodeDateTime(Value, date, ms);
  WriteString(SectionName, Ident, DateText(date));
}

void TQMTIniFile::WriteDateTime(const QString& SectionName, const QString& Ident, double Value) {
  QDate date;
  int64_t ms = 0;
  DecodeDateTime(Value, date, ms);
  QString text = DateText(date);
  // Midnight is written as the bare date, which ReadDateTime reads as time 0. 45292.25 becomes
  // "01.01.2024 06:00:00"; milliseconds are not stored.
  if (ms != 0) text += QLatin1Char(' ') + TimeText(ms);
  WriteString(SectionName, Ident, text);
}

void TQMTIniFile::WriteTime(const QString& SectionName, const QString& Ident, double Value) {
  QDate date;
  int64_t ms = 0;
  DecodeDateTime(Value, date, ms);
  // The date part is dropped: 45292.25 is stored as "06:00:00" and comes back from ReadTime as
  // 0.25.
  WriteString(SectionName, Ident, TimeText(ms));
}

bool TQMTIniFile::SectionExists(const QString& SectionName) const {
  return FindSection(SectionName) != nullptr;
}

bool TQMTIniFile::ValueExists(const QString& SectionName, const QString& Ident) const {
  return FindValue(SectionName, Ident) != nullptr;
}

// Gives the keys in stored order and spelling; a missing section gives an empty list, the same as
// a section without keys.
QStringList TQMTIniFile::ReadSection(const QString& SectionName) const {
  QStringList keys;
  if (const Section* s = FindSection(SectionName))
    for (const auto& kv : s->values) keys << kv.first;
  return keys;
}

QStringList TQMTIniFile::ReadSections() const {
  QStringList names;
  for (const auto& s : fSections) names << s.name;
  return names;
}

void TQMTIniFile::EraseSection(const QString& SectionName) {
  for (auto it = fSections.begin(); it != fSections.end(); ++it) {
    if (SameTextCI(it->name, SectionName)) {
      fSections.erase(it);
      fSavedUnchanged = false;
      // Leaving at once is needed because erase makes the iterator invalid, and enough because
      // Load and StoreString keep one entry per name.
      return;
    }
  }
}

// The section itself stays when its last key goes, so SectionExists still finds it and its header
// is still written.
void TQMTIniFile::DeleteKey(const QString& SectionName, const QString& Ident) {
  if (Section* s = FindSection(SectionName)) {
    for (auto it = s->values.begin(); it != s->values.end(); ++it) {
      if (SameTextCI(it->first, Ident)) {
        s->values.erase(it);
        fSavedUnchanged = false;
        return;
      }
    }
  }
}

// Writes the whole section list as UTF-8 and returns false when the disk does not hold it
// afterwards. The text comes from the list alone, so comment lines that Load skipped are not in
// the new file.
bool TQMTIniFile::UpdateFile() {
  if (fFileName.isEmpty()) return true;  // lives in memory only
  if (fLoadFailed) {
    LogGlobal(QStringLiteral("TQMTIniFile.UpdateFile: [") + fFileName +
              QStringLiteral("] not written, it could not be read"));
    return false;
  }
  QString text;
  for (const auto& s : fSections) {
    text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
    // No blanks are put around '='. Load keeps a value exactly as it stands, so an added blank
    // would become part of it and grow with each load and save.
    for (const auto& kv : s.values) text += kv.first + QLatin1Char('=') + kv.second + QLatin1Char('\n');
    text += QLatin1Char('\n');
  }
  // The old file stays whole until the new one is complete.
  QSaveFile file(fFileName);
  const QByteArray bytes = text.toUtf8();
  // The order matters: commit, which replaces the old file, is reached only after every byte was
  // accepted. On an earlier failure the QSaveFile object discards its temporary file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    LogGlobal(QStringLiteral("TQMTIniFile.UpdateFile: cannot write [") + fFileName + QStringLiteral("]: ") +
              file.errorString());
    return false;
  }
  // Tells the destructor that nothing is left to write until the next change.
  fSavedUnchanged = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// The global settings file

namespace {

// State of the one shared settings file, to be used under GlobalSettingsLock. FirstStart and
// PreviousVersion are filled in by OpenGlobalSettings and keep their values when the file is
// closed.
struct TGlobalSettingsState {
  TQMTIniFile* File = nullptr;
  QString ConfigurationFolder;
  QString ProgramName;
  bool FirstStart = false;
  int PreviousVersion = 0;
  // Limits the message about the missing folder to once per run, even if the settings are closed
  // and opened again.
  bool NoFolderLogged = false;
};

// Built on the first call, so code that runs during static initialisation in other places finds it
// ready.
TGlobalSettingsState& SettingsState() {
  static TGlobalSettingsState state;
  return state;
}

THookSlot<TGlobalSettingsMessageBoxHook> g_MessageBoxHook{"GlobalSettingsMessageBoxHook"};
THookSlot<TGlobalSettingsExitHook> g_ExitHook{"GlobalSettingsExitHook"};

// Expects the settings lock held.
QString SettingsPathLocked() {
  const TGlobalSettingsState& st = SettingsState();
  // An empty path makes TQMTIniFile work in memory without touching the disk.
  if (st.ConfigurationFolder.isEmpty()) return QString();
  QString folder = st.ConfigurationFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // Folder "/cfg" with program name "Tool" gives "/cfg/Tool.INI".
  return folder + st.ProgramName + QStringLiteral(".INI");
}

void ShowCreationFailedAndExit() {
  const QString text = QStringLiteral("Inifile creation failed");
  const QString caption = QStringLiteral("Init-error");
  if (TGlobalSettingsMessageBoxHook box = g_MessageBoxHook.Installed()) {
    box(text, caption, 0, 20000);
  } else {
    LogGlobal(caption + QStringLiteral(": ") + text);
  }
  if (TGlobalSettingsExitHook leave = g_ExitHook.Installed()) {
    leave(1);
  } else {
    // Without an exit hook the process ends at once, running neither static destructors nor atexit
    // handlers. With a hook that returns, this function returns too and the caller must cope.
    std::_Exit(1);
  }
}

// Runs Body on the open file under the settings lock; Neutral when there is no file or an
// exception is caught.
template <typename R, typename F>
R WithSettingsFile(const char* Routine, const QString& Section, const QString& Key, R Neutral, F&& Body) {
  try {
    // Called before the lock is taken, because a failed opening shows a message box that must not
    // run while this thread holds the lock.
    OpenGlobalSettings(true);
    std::scoped_lock lock(GlobalSettingsLock());
    // Checked again under the lock, since opening may have failed or another thread may have
    // closed the file in between.
    if (TQMTIniFile* file = SettingsState().File) return Body(*file);
  } catch (const std::exception& e) {
    // The lock was released when the try block was left, so the log callback runs without this
    // function's hold on it.
    LogGlobalException(QString::fromLatin1(Routine), Section + QStringLiteral("->") + Key,
                       QString::fromUtf8(e.what()));
  }
  return Neutral;
}

QByteArray PasswordBytes(const QString& Password, bool CaseSensitive = false) {
  if (CaseSensitive) return Password.toUtf8();
  QString folded = Password;
  // Folds A to Z alone, so "Ä" and "ä" stay different. The result goes into stored hashes; another
  // folding rule would make existing ones fail to match.
  for (QChar& c : folded)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return folded.toUtf8();
}

// SHA-256 over the salt followed by the password, 32 bytes long. The order is part of the stored
// format and has to stay as it is.
QByteArray PasswordHash(const QByteArray& Salt, const QString& Password, bool CaseSensitive = false) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(Salt);
  hash.addData(PasswordBytes(Password, CaseSensitive));
  return hash.result();
}

// Accepts lower case only, as QByteArray::toHex writes it. Length counts characters, twice the
// number of bytes: 32 for the salt and 64 for the hash.
bool IsHexText(const QString& Text, qsizetype Length) {
  if (Text.size() != Length) return false;
  for (const QChar c : Text)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  return true;
}

}  // namespace

// Recursive, so a thread that already holds it, such as one inside a WithSettingsFile body, can
// call other settings functions without blocking itself.
std::recursive_mutex& GlobalSettingsLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Takes effect at the next opening; a file object that is already open keeps its path.
void SetGlobalSettingsFolder(const QString& configurationFolder, const QString& programName) {
  std::scoped_lock lock(GlobalSettingsLock());
  SettingsState().ConfigurationFolder = configurationFolder;
  SettingsState().ProgramName = programName;
}

void SetGlobalSettingsMessageBoxHook(TGlobalSettingsMessageBoxHook hook) { g_MessageBoxHook.Set(hook); }

void SetGlobalSettingsExitHook(TGlobalSettingsExitHook hook) { g_ExitHook.Set(hook); }

QString GlobalSettingsFileName() {
  std::scoped_lock lock(GlobalSettingsLock());
  return SettingsPathLocked();
}

// Opens the shared file unless it is open already. With CreateObject false it just works out
// FirstStart and creates nothing.
void OpenGlobalSettings(bool CreateObject) {
  // These three carry the outcome out of the locked block, so that the follow-up calls run after
  // the lock is released.
  bool failed = false;
  bool applyRate = false;
  double rate = 1.0;
  {
    std::scoped_lock lock(GlobalSettingsLock());
    TGlobalSettingsState& st = SettingsState();
    if (st.File) return;
    const QString path = SettingsPathLocked();
    try {
      // Must be found out before the object exists, as a later save creates the file. An empty
      // path does not count as a first start.
      st.FirstStart = !path.isEmpty() && !FileExistsEx(path);
      if (path.isEmpty() && CreateObject && !st.NoFolderLogged) {
        st.NoFolderLogged = true;
        LogGlobal(
            QStringLiteral("Global settings: no settings folder set, settings are kept in memory only"));
      }
      if (CreateObject) {
        auto* file = new TQMTIniFile(path);
        if (file->LoadFailed()) {
          // The text is copied before the object that holds it is freed; the throw below then
          // leads to the handler that sets failed.
          const QString error = file->LoadError();
          FreeAndNilLogged(file);
          throw EIniFileException(error.toStdString());
        }
        st.File = file;
      }
    } catch (const std::exception& e) {
      LogGlobalException(QStringLiteral("OpenGlobalSettings"), path, QString::fromUtf8(e.what()));
      failed = true;
    }
    if (st.File) {
      TQMTIniFile& f = *st.File;
      // Read before the next line overwrites the key, otherwise the previous version would be the
      // running one. 0 stands for a file without the key.
      st.PreviousVersion = f.ReadInteger(kGlobalSettingsSection, QStringLiteral("Software-Version"), 0);
      f.WriteInteger(kGlobalSettingsSection, QStringLiteral("Software-Version"), SoftwareVersion);
      // Serves as the default, so a file without the key gives the clock the rate it already has.
      const double current = GetRealtimeClockSpeedRate();
      rate = f.ReadFloat(kGlobalSettingsSection, QStringLiteral("RealtimeClockSpeedRate"), current);
      // A rate of zero, below zero or not a number would stop or break the program clock.
      if (std::isfinite(rate) && rate > 0) {
        applyRate = true;
      } else {
        LogGlobal(QStringLiteral("Global settings: RealtimeClockSpeedRate [") +
                  f.ReadString(kGlobalSettingsSection, QStringLiteral("RealtimeClockSpeedRate"), QString()) +
                  QStringLiteral("] ignored"));
      }
    }
  }
  // Outside the lock: the box runs a modal loop, and the clock writes its rate back here.
  if (failed) {
    ShowCreationFailedAndExit();
    // Reached when the exit hook returns. File is still null then, so the next settings call tries
    // to open it again.
    return;
  }
  if (applyRate) SetRealtimeClockSpeedRate(rate);
}

// The lock ends with the return, so a caller that shares the file with other threads should hold
// GlobalSettingsLock around its use. The object belongs to the settings state and may be null
// after a failed opening.
TQMTIniFile* GetGlobalSettingsFile() {
  OpenGlobalSettings(true);
  std::scoped_lock lock(GlobalSettingsLock());
  return SettingsState().File;
}

void CloseGlobalSettings() {
  // The lock itself stays for the process: a thread may already be waiting on it.
  std::scoped_lock lock(GlobalSettingsLock());
  // Outstanding changes reach the disk through the destructor, which calls UpdateFile when needed.
  FreeAndNilLogged(SettingsState().File);
}

bool GlobalSettingsFirstStart() {
  std::scoped_lock lock(GlobalSettingsLock());
  return SettingsState().FirstStart;
}

// 0 before the first opening as well as for a file that held no version.
int PreviousSoftwareVersion() {
  std::scoped_lock lock(GlobalSettingsLock());
  return SettingsState().PreviousVersion;
}

bool GlobalSettings_ReadBool(const QString& Section, const QString& Key, bool Default) {
  // Default is passed twice: as the neutral result when no file is available, and to the file
  // object for a missing or unreadable key.
  return WithSettingsFile("GlobalSettings_ReadBool", Section, Key, Default,
                          [&](TQMTIniFile& f) { return f.ReadBool(Section, Key, Default); });
}

void GlobalSettings_WriteBool(const QString& Section, const QString& Key, bool Value) {
  // The 0 merely gives the template a result type. The write changes the list in memory; the disk
  // follows with UpdateFile or when the object is destroyed.
  WithSettingsFile("GlobalSettings_WriteBool", Section, Key, 0, [&](TQMTIniFile& f) {
    f.WriteBool(Section, Key, Value);
    return 0;
  });
}

int GlobalSettings_ReadInteger(const QString& Section, const QString& Key, int Default) {
  return WithSettingsFile("GlobalSettings_ReadInteger", Section, Key, Default,
                          [&](TQMTIniFile& f) { return f.ReadInteger(Section, Key, Default); });
}

void GlobalSettings_WriteInteger(const QString& Section, const QString& Key, int Value) {
  WithSettingsFile("GlobalSettings_WriteInteger", Section, Key, 0, [&](TQMTIniFile& f) {
    f.WriteInteger(Section, Key, Value);
    return 0;
  });
}

double GlobalSettings_ReadFloat(const QString& Section, const QString& Key, double Default) {
  return WithSettingsFile("GlobalSettings_ReadFloat", Section, Key, Default,
                          [&](TQMTIniFile& f) { return f.ReadFloat(Section, Key, Default); });
}

void GlobalSettings_WriteFloat(const QString& Section, const QString& Key, double Value) {
  WithSettingsFile("GlobalSettings_WriteFloat", Section, Key, 0, [&](TQMTIniFile& f) {
    f.WriteFloat(Section, Key, Value);
    return 0;
  });
}

QString GlobalSettings_ReadString(const QString& Section, const QString& Key, const QString& Default) {
  return WithSettingsFile("GlobalSettings_ReadString", Section, Key, Default,
                          [&](TQMTIniFile& f) { return f.ReadString(Section, Key, Default); });
}

void GlobalSettings_WriteString(const QString& Section, const QString& Key, const QString& Value) {
  WithSettingsFile("GlobalSettings_WriteString", Section, Key, 0, [&](TQMTIniFile& f) {
    // The lock password never reaches the file in the clear, whoever writes it.
    const bool password = SameTextCI(Section, kGlobalSettingsSection) &&
                          SameTextCI(Key, QStringLiteral("Lock_ToolsWindows_Password"));
    // Names are compared without regard to case, as the lookup in the file does, so another
    // spelling of the key is converted too. An empty value or a finished verifier is stored
    // unchanged.
    f.WriteString(Section, Key, password ? LockPassword_VerifierToStore(Value) : Value);
    return 0;
  });
}

void GlobalSettings_ReadRect(const QString& Section, const QString& KeyPrefix, QRect& Rect) {
  WithSettingsFile("GlobalSettings_ReadRect", Section, KeyPrefix, 0, [&](TQMTIniFile& f) {
    // Each edge falls back to that of the rectangle passed in. All four are read before Rect
    // changes, because the defaults are derived from it.
    const int left = f.ReadInteger(Section, KeyPrefix + QStringLiteral("_Left"), Rect.x());
    const int top = f.ReadInteger(Section, KeyPrefix + QStringLiteral("_Top"), Rect.y());
    const int right = f.ReadInteger(Section, KeyPrefix + QStringLiteral("_Right"), Rect.x() + Rect.width());
    const int bottom =
        f.ReadInteger(Section, KeyPrefix + QStringLiteral("_Bottom"), Rect.y() + Rect.height());
    // The file holds right and bottom as the first coordinate outside, while setCoords takes the
    // last one inside: left 10 and stored right 110 give 109 and a width of 100.
    Rect.setCoords(left, top, right - 1, bottom - 1);
    return 0;
  });
}

void GlobalSettings_WriteRect(const QString& Section, const QString& KeyPrefix, const QRect& Rect) {
  WithSettingsFile("GlobalSettings_WriteRect", Section, KeyPrefix, 0, [&](TQMTIniFile& f) {
    f.WriteInteger(Section, KeyPrefix + QStringLiteral("_Left"), Rect.x());
    f.WriteInteger(Section, KeyPrefix + QStringLiteral("_Top"), Rect.y());
    // Uses x + width because QRect::right() is one less: x 10 and width 100 store 110, which
    // GlobalSettings_ReadRect expects.
    f.WriteInteger(Section, KeyPrefix + QStringLiteral("_Right"), Rect.x() + Rect.width());
    f.WriteInteger(Section, KeyPrefix + QStringLiteral("_Bottom"), Rect.y() + Rect.height());
    return 0;
  });
}

void GlobalSettings_ReadFont(const QString& Section, const QString& KeyPrefix, TORVFont& Font) {
  WithSettingsFile("GlobalSettings_ReadFont", Section, KeyPrefix, 0, [&](TQMTIniFile& f) {
    // Builds the full key: prefix "Main" and name "FontSize" give "MainFontSize".
    const auto key = [&](const char* name) { return KeyPrefix + QLatin1String(name); };
    // Font supplies the defaults and takes the results, so a missing key leaves its field as the
    // caller set it.
    Font.Name = f.ReadString(Section, key("FontName"), Font.Name);
    // Out-of-range numbers are bad input: the font keeps its value.
    const int charSet = f.ReadInteger(Section, key("FontCharSet"), Font.CharSet);
    if (charSet >= 0 && charSet <= 255) Font.CharSet = charSet;
    Font.Color = f.ReadInteger(Section, key("FontColor"), Font.Color);
    Font.Height = f.ReadInteger(Section, key("FontHeight"), Font.Height);
    const int pitch = f.ReadInteger(Section, key("FontPitch"), Font.Pitch);
    if (pitch >= 0 && pitch <= 2) Font.Pitch = pitch;
    Font.Size = f.ReadInteger(Section, key("FontSize"), Font.Size);
    Font.Bold = f.ReadBool(Section, key("FontStyleBold"), Font.Bold);
    Font.Italic = f.ReadBool(Section, key("FontStyleItalic"), Font.Italic);
    Font.Underline = f.ReadBool(Section, key("FontStyleUnderline"), Font.Underline);
    Font.StrikeOut = f.ReadBool(Section, key("FontStyleStrikeOut"), Font.StrikeOut);
    return 0;
  });
}

// The key names must match those in GlobalSettings_ReadFont; a name changed on one side makes that
// field fall back to its default.
void GlobalSettings_WriteFont(const QString& Section, const QString& KeyPrefix, const TORVFont& Font) {
  WithSettingsFile("GlobalSettings_WriteFont", Section, KeyPrefix, 0, [&](TQMTIniFile& f) {
    const auto key = [&](const char* name) { return KeyPrefix + QLatin1String(name); };
    f.WriteString(Section, key("FontName"), Font.Name);
    f.WriteInteger(Section, key("FontCharSet"), Font.CharSet);
    f.WriteInteger(Section, key("FontColor"), Font.Color);
    f.WriteInteger(Section, key("FontHeight"), Font.Height);
    f.WriteInteger(Section, key("FontPitch"), Font.Pitch);
    f.WriteInteger(Section, key("FontSize"), Font.Size);
    f.WriteBool(Section, key("FontStyleBold"), Font.Bold);
    f.WriteBool(Section, key("FontStyleItalic"), Font.Italic);
    f.WriteBool(Section, key("FontStyleUnderline"), Font.Underline);
    f.WriteBool(Section, key("FontStyleStrikeOut"), Font.StrikeOut);
    return 0;
  });
}

// ---------------------------------------------------------------------------------------
// Lock password verifier

namespace {
// Tags of the two verifier kinds: the lock password ignores ASCII case, the edit password not.
QLatin1String VerifierTag(bool CaseSensitive) {
  // The tag is part of the stored text and is compared exactly, so a verifier of one kind is not
  // taken for one of the other. With a changed tag, stored verifiers would be treated as clear
  // text.
  return CaseSensitive ? QLatin1String("sha256cs") : QLatin1String("sha256");
}

// Builds tag$salt$hash with 32 and 64 hex digits; an empty password stays an empty text, meaning
// none is set. The salt is new at each call, so the same password gives a different text each time
// and must be checked with Verify, not by comparing texts.
QString MakeVerifier(const QString& Password, bool CaseSensitive) {
  if (Password.isEmpty()) return QString();
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  return VerifierTag(CaseSensitive) + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') +
         QString::fromLatin1(PasswordHash(salt, Password, CaseSensitive).toHex());
}

// Tests the form alone: three parts, the right tag and hex fields of exact length. Verify relies
// on this before it takes the parts apart.
bool IsVerifier(const QString& Stored, bool CaseSensitive) {
  const QStringList parts = Stored.split(QLatin1Char('$'));
  return parts.size() == 3 && parts[0] == VerifierTag(CaseSensitive) && IsHexText(parts[1], 32) &&
         IsHexText(parts[2], 64);
}

bool Verify(const QString& Entered, const QString& Stored, bool CaseSensitive) {
  // With no password stored, only an empty entry matches.
  if (Stored.isEmpty()) return Entered.isEmpty();
  if (!IsVerifier(Stored, CaseSensitive))  // older release: clear text
    return CaseSensitive ? Entered == Stored : SameTextCI(Entered, Stored);
  const QStringList parts = Stored.split(QLatin1Char('$'));
  const QByteArray want = QByteArray::fromHex(parts[2].toLatin1());
  // Hashes the entry with the stored salt; the case rule must be the one used when the verifier
  // was made.
  const QByteArray got = PasswordHash(QByteArray::fromHex(parts[1].toLatin1()), Entered, CaseSensitive);
  unsigned diff = 0;  // no early exit: the time taken tells nothing about the hash
  // IsVerifier ensured 64 hex digits, so want has 32 bytes, the length of a SHA-256 result, and
  // the index stays inside got.
  for (qsizetype i = 0; i < want.size(); ++i) diff |= unsigned(uint8_t(want[i]) ^ uint8_t(got[i]));
  return diff == 0;
}
}  // namespace

QString LockPassword_MakeVerifier(const QString& Password) { return MakeVerifier(Password, false); }
bool LockPassword_IsVerifier(const QString& Stored) { return IsVerifier(Stored, false); }
bool LockPassword_Verify(const QString& Entered, const QString& Stored) { return Verify(Entered, Stored, false); }

QString EditPassword_MakeVerifier(const QString& Password) { return MakeVerifier(Password, true); }
bool EditPassword_IsVerifier(const QString& Stored) { return IsVerifier(Stored, true); }
bool EditPassword_Verify(const QString& Entered, const QString& Stored) { return Verify(Entered, Stored, true); }
QString EditPassword_VerifierToStore(const QString& Stored) {
  // Makes repeated calls harmless to the value: a finished verifier is returned as it is, not
  // hashed a second time.
  if (Stored.isEmpty() || EditPassword_IsVerifier(Stored)) return Stored;
  return EditPassword_MakeVerifier(Stored);
}

// Lets GlobalSettings_WriteString accept either a clear password or a verifier read earlier; the
// clear text becomes a verifier and the other passes through.
QString LockPassword_VerifierToStore(const QString& Stored) {
  if (Stored.isEmpty() || LockPassword_IsVerifier(Stored)) return Stored;
  return LockPassword_MakeVerifier(Stored);
}
