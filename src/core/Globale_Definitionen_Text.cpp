/*
 * Converts between text and numbers, times, file names and lists, keeping no state between calls.
 * Parsing is layered: ExtractNumberText cuts the numeric run out of free text, ParsePlainInt64
 * converts it with a range check, and StrThousand_to_Int, TimeTextToMSec and the StrToUnitsAtRate
 * pair build on them. TimeTextToMSec turns EConvertError into a false result, while a direct call
 * of NumberTextToInt64 lets it out. Integer and time formatting works on the unsigned magnitude
 * and puts the sign back last. Of the file-name routines, only the existence, on-disk spelling and
 * network checks ask the file system.
 */
#include "core/Globale_Definitionen_Text.h"

#include "core/Globale_Definitionen_Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/statfs.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr QChar kCR(u'\r');
constexpr QChar kLF(u'\n');
constexpr QChar kFF(u'\x0C');
constexpr QChar kVT(u'\x0B');
constexpr QChar kPathDelim(u'/');

// ASCII digits only: ParsePlainInt64 subtracts '0' from the code, so the digits of other scripts
// must not pass here.
inline bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Folds towards the capitals, so in CompareTextCI '_' (95) sorts after every ASCII letter (65 to
// 90).
inline char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

inline bool IsNumberStart(QChar c) { return IsDigit(c) || c == u',' || c == u'-' || c == u'.'; }

// A colon can continue a number but not start one, so "Cue: 1:30" yields "1:30" and not the first
// colon.
inline bool IsNumberChar(QChar c) { return IsNumberStart(c) || c == u':'; }

inline bool IsAsciiLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Characters after which (or ending with which) a keyword counts as a whole word.
inline bool IsKeywordEnd(QChar c) {
  switch (c.unicode()) {
    case u' ': case u'(': case u':': case u';': case u'=': case u'[': case u'^': case u'\u00B0':
      return true;
    default:
      return false;
  }
}

QString NotAnInteger(const QString& S) {
  return QStringLiteral("'%1' is not a valid integer value").arg(S);
}

// Optional '-' and at least one digit, within the signed 64-bit range.
bool ParsePlainInt64(const QString& S, int64_t& Out) {
  int i = 0;
  bool negative = false;
  if (i < S.size() && (S[i] == u'-' || S[i] == u'+')) {
    negative = S[i] == u'-';
    ++i;
  }
  if (i >= S.size()) return false;
  uint64_t mag = 0;
  // The negative range reaches one further than the positive one, so "-9223372036854775808" is
  // accepted and the same digits without '-' are not.
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  for (; i < S.size(); ++i) {
    if (!IsDigit(S[i])) return false;
    const uint64_t d = uint64_t(S[i].unicode() - u'0');
    // Tests before multiplying, so mag never passes limit. With limit 9223372036854775807 and mag
    // 922337203685477580, a next digit 7 still fits and 8 is refused.
    if (mag > (limit - d) / 10) return false;
    mag = mag * 10 + d;
  }
  // The negation is done unsigned because the magnitude of INT64_MIN has no positive int64_t. Out
  // is written only on success.
  Out = negative ? int64_t(0 - mag) : int64_t(mag);
  return true;
}

// Groups a run of digits by three from the end with '.'.
QString GroupDigits(const QString& Digits) {
  QString out;
  out.reserve(Digits.size() + Digits.size() / 3);
  const int n = int(Digits.size());
  for (int i = 0; i < n; ++i) {
    // The run must come without a sign: "1234567" (n = 7) gets dots before indexes 1 and 4, but
    // "-123" would become "-.123".
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char('.');
    out += Digits[i];
  }
  return out;
}

// Magnitude of a 64-bit value as decimal digits (no sign; INT64_MIN safe).
QString MagnitudeDigits(int64_t Value) {
  // Negating in unsigned arithmetic is defined for INT64_MIN too, where -Value would overflow.
  const uint64_t mag = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  return QString::number(mag);
}

int64_t Magnitude(int64_t v) {
  // INT64_MIN has no positive counterpart; the exception makes TimeTextToMSec return false.
  if (v == std::numeric_limits<int64_t>::min()) throw EConvertError("value out of range");
  return v < 0 ? -v : v;
}

// Adds Part × Factor to Sum. Sum may hold a wrapped value when this throws, so a caller must
// discard it, as TimeTextToMSec does with its local ms.
void AddChecked(int64_t& Sum, int64_t Part, int64_t Factor) {
  int64_t product = 0;
  if (__builtin_mul_overflow(Part, Factor, &product) || __builtin_add_overflow(Sum, product, &Sum))
    throw EConvertError("value out of range");
}

// units per second × ms ÷ 1000, truncating; false when it leaves the 64-bit range.
bool ScaleMSecToUnits(int64_t MSec, int32_t UnitsPerSecond, int64_t& Out) {
  // The 128-bit product cannot overflow, so only the final result needs a range check. 250 ms at
  // 48000 units per second give 12000; 1 ms at 44100 gives 44, the 0.1 being dropped.
  const __int128 v = __int128(MSec) * UnitsPerSecond / 1000;
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
    return false;
  Out = int64_t(v);
  return true;
}

// Pads but never cuts: 7 becomes "07", while 123 stays "123".
QString Two(int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
QString Three(int64_t v) { return QString::number(v).rightJustified(3, QLatin1Char('0')); }

// Parses the time part of StrToUnitsAtRate*: ':' forms and "ms" forms give milliseconds.
enum class TUnitsForm { TimeText, MSecText, PlainCount };

// The order of the tests decides mixed text: a colon wins, so "1:02 ms" is read as a time and not
// as a count of milliseconds.
TUnitsForm UnitsFormOf(const QString& S) {
  if (S.contains(QLatin1Char(':'))) return TUnitsForm::TimeText;
  if (S.contains(QLatin1String("ms"))) return TUnitsForm::MSecText;
  return TUnitsForm::PlainCount;
}

// Expects a text that is not PlainCount; callers sort that form out first. For "250 ms" only the
// part before "ms" reaches StrThousand_to_Int, so '.' and ',' there are thousands separators, not
// decimal marks.
bool ReadMSecOfUnitsText(const QString& S, bool ColonBeforeMSec, int64_t& MSec) {
  if (UnitsFormOf(S) == TUnitsForm::TimeText) return TimeTextToMSec(MSec, S, ColonBeforeMSec);
  return StrThousand_to_Int(MSec, S.left(S.indexOf(QLatin1String("ms"))));
}

}  // namespace

// ---- comparison and plain text operations ----

bool SameTextCI(const QString& S1, const QString& S2) {
  // Equal length is required up front, which also lets one index serve both texts in the loop.
  if (S1.size() != S2.size()) return false;
  // From the end: numbered names ("Command_12", "Command_13") differ there.
  const QChar* a = S1.constData();
  const QChar* b = S2.constData();
  for (qsizetype i = S1.size(); i-- > 0;)
    if (FoldAscii(a[i].unicode()) != FoldAscii(b[i].unicode())) return false;
  return true;
}

// The sign gives the order and the size has no meaning: "a" against "B" is 65 - 66 = -1. When one
// text is the start of the other, the shorter sorts first.
int32_t CompareTextCI(const QString& S1, const QString& S2) {
  const qsizetype n = std::min(S1.size(), S2.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int d = int(FoldAscii(S1[i].unicode())) - int(FoldAscii(S2[i].unicode()));
    if (d != 0) return d;
  }
  return int32_t(S1.size() - S2.size());
}

QString CopyString(const QString& S) { return S; }

QString IfThenStr(bool Condition, const QString& TrueText, const QString& FalseText) {
  return Condition ? TrueText : FalseText;
}

QString RemoveChar(QChar C, const QString& S) {
  QString r = S;
  r.remove(C);
  return r;
}

QString ReplaceCharByText(const QString& S, QChar C, const QString& Replacement) {
  QString r = S;
  r.replace(C, Replacement);
  return r;
}

// Meant for a bare name, since '/' is replaced as well: with '_' the text "C:a:b?" becomes
// "C:a_b_".
QString ReplaceInvalidFileNameChars(const QString& S, QChar Replacement) {
  QString r = S;
  for (qsizetype i = 0; i < r.size(); ++i) {
    switch (r[i].unicode()) {
      case u':':
        if (i == 1) break;  // the drive letter's colon
        [[fallthrough]];
      case u'"': case u'*': case u'/': case u'<': case u'>': case u'?': case u'|':
        r[i] = Replacement;
        break;
      default:
        break;
    }
  }
  return r;
}

QString LineBreaksToSpaces(const QString& S) {
  QString r = S;
  // Two blanks for two characters keep the length, so positions in the text stay valid.
  r.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
  return r;
}

QString EncodeLineBreaks(const QString& S) {
  if (!S.contains(QLatin1Char('\r'))) return S;  // the common case, without a copy
  QString r = S;
  // The pair and its order must match DecodeLineBreaks. Only CR LF is encoded; a lone CR passes
  // the test above but stays as it is.
  r.replace(QStringLiteral("\r\n"), QString(kFF) + kVT);
  return r;
}

QString DecodeLineBreaks(const QString& S) {
  if (!S.contains(kFF)) return S;  // the common case, without a copy
  QString r = S;
  r.replace(QString(kFF) + kVT, QStringLiteral("\r\n"));
  return r;
}

QString RemoveLineBreaks(const QString& S, bool Remove) {
  QString r = S;
  if (Remove) {
    r.remove(kLF);
    r.remove(kCR);
  } else {
    // CR and LF are replaced one by one, so a CR LF leaves two blanks.
    r.replace(kLF, QLatin1Char(' '));
    r.replace(kCR, QLatin1Char(' '));
  }
  return r;
}

QString TextToHtmlCell(const QString& S) {
  QString r = S;
  r.remove(QLatin1Char('\\'));
  // LF has to go before CR is replaced: CR LF then gives a single "<br>", while a lone LF
  // disappears without a break.
  r.remove(kLF);
  r.replace(kCR, QLatin1String("<br>"));
  r.replace(QLatin1Char('"'), QLatin1Char('\''));
  return r;
}

QString SplitOffFirst(QString& Source, const QString& Delimiter, bool ClearIfMissing) {
  QString result = Source;
  // An empty delimiter would be found at position 0, so it is treated as missing.
  const qsizetype p = Delimiter.isEmpty() ? -1 : Source.indexOf(Delimiter);
  if (p >= 0) {
    if (p > 0) result = Source.left(p);
    Source.remove(0, p + Delimiter.size());  // the whole delimiter, not only its first character
  } else if (ClearIfMissing) {
    Source.clear();
  }
  return result;
}

bool SplitOffLast(QString& S, QString& Tail, const QString& Delimiters) {
  // p is 1-based, so mid(p) starts just after the delimiter and truncate(p - 1) ends just before
  // it: "1:02:03" with ":" gives p = 5, Tail "03" and S "1:02". Without a delimiter both texts
  // stay untouched, which lets TimeTextToMSec try one delimiter after another.
  const int32_t p = LastDelimiterPos(Delimiters, S);
  if (p <= 0) return false;
  Tail = S.mid(p);
  S.truncate(p - 1);
  return true;
}

int32_t LastDelimiterPos(const QString& Delimiters, const QString& S) {
  for (qsizetype i = S.size() - 1; i >= 0; --i)
    if (Delimiters.contains(S[i])) return int32_t(i + 1);
  return 0;
}

bool StartsWithKeyword(const QString& Keyword, const QString& S, bool WholeWord) {
  if (Keyword.isEmpty() || Keyword.size() > S.size()) return false;
  // A digit may follow a whole word, so "PLAY" matches "PLAY2" and "PLAY(" but not "PLAYER". A
  // keyword that itself ends in an end character, such as "PLAY ", needs no test of what follows.
  if (WholeWord && S.size() > Keyword.size() && !IsKeywordEnd(Keyword.back())) {
    const QChar next = S[Keyword.size()];
    if (!IsKeywordEnd(next) && !IsDigit(next)) return false;
  }
  return S.startsWith(Keyword, Qt::CaseSensitive);
}

QString ExtractNumberText(const QString& S) {
  qsizetype start = 0;
  while (start < S.size() && !IsNumberStart(S[start])) ++start;
  qsizetype end = start;
  while (end < S.size() && IsNumberChar(S[end])) ++end;
  // With no number in S, start and end both equal the size and the result is empty. "Cue 12:30
  // end" gives "12:30".
  return S.mid(start, end - start);
}

QString FontStyleText(uint32_t StyleBits) {
  static const char* const kNames[] = {"Bold", "Italic", "Underline", "Strikeout"};
  QStringList names;
  // Bits above 3 are ignored; with none of the four set the result is "[]".
  for (int bit = 0; bit < 4; ++bit)
    if (StyleBits & (1u << bit)) names << QLatin1String(kNames[bit]);
  return QLatin1Char('[') + names.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString FontDescription(const QString& FontName, int32_t Size, uint32_t StyleBits) {
  return FontName + QLatin1Char(' ') + QString::number(Size) + QLatin1Char(' ') +
         FontStyleText(StyleBits);
}

int32_t FlagSet4ToInt(const TFlagSet4& Flags) { return int32_t(Flags.to_ulong()); }

// The mask drops everything above the four flags: 0x13 gives 3 and -1 gives 15.
TFlagSet4 IntToFlagSet4(int32_t Value) { return TFlagSet4(uint32_t(Value) & 0x0Fu); }

QString SizeToText(int32_t First, int32_t Second) {
  return QString::number(First) + QLatin1Char('x') + QString::number(Second);
}

void SwapIntegers(int32_t& A, int32_t& B) { std::swap(A, B); }

// ---- file names ----

bool FileExistsEx(const QString& FileName) {
  if (FileName.isEmpty()) return false;
  const QFileInfo fi(FileName);  // QFileInfo follows symbolic links
  // A folder does not count as a file, and a link whose target is gone does not exist here.
  return fi.exists() && !fi.isDir();
}

QString FileNameAsOnDisk(const QString& FileName) {
  if (FileExistsEx(FileName)) return FileName;
  if (FileName.isEmpty()) return QString();
  const QFileInfo fi(FileName);
  const QString wanted = fi.fileName();
  const QDir folder = fi.dir();
  // Only this folder's own entries are compared without regard to case; the folder part must
  // already be spelt as on disk.
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& n : names)
    if (n.compare(wanted, Qt::CaseInsensitive) == 0 && FileExistsEx(folder.filePath(n)))
      return FileName.left(FileName.size() - wanted.size()) + n;
  return QString();
}

QString ExtractFileNameEx(const QString& PathOrURL) {
  const qsizetype colon = PathOrURL.indexOf(QLatin1Char(':'));
  // A colon at index 1 is taken as a drive letter, so "C:/x/a.txt" goes on to give "a.txt".
  if (colon >= 2) return PathOrURL;  // a URL such as a stream address
  return PathOrURL.mid(PathOrURL.lastIndexOf(kPathDelim) + 1);
}

QString ExtractFileExtEx(const QString& PathOrURL) {
  const QString& s = PathOrURL;
  const qsizetype colon = s.indexOf(QLatin1Char(':'));
  if (colon >= 2) {
    // A URL: never reported with a leading '.', so the file-type tests do not take it for a
    // local file of that type.
    for (qsizetype i = s.size() - 2; i >= 3; --i) {
      if (s[i] != u'.') continue;
      for (qsizetype j = i; j < s.size(); ++j)
        if (IsAsciiLetter(s[j])) return s.mid(j, s.size() - 1 - j);
      return QString();
    }
    return QString();
  }
  const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
  // A dot before the last '/' belongs to a folder: "/a.b/c" has no extension.
  if (dot < 0 || dot < s.lastIndexOf(kPathDelim)) return QString();
  return s.mid(dot);
}

bool IsNetworkPath(const QString& Path) {
  if (Path.size() < 2) return false;
  if (Path.startsWith(QLatin1String("//"))) return true;
  // The nearest existing folder tells the file system of a path not yet created.
  QString probe = QFileInfo(Path).absoluteFilePath();
  while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
    const QString parent = QFileInfo(probe).path();
    // The root is its own parent; without this stop the loop could run on there.
    if (parent == probe) break;
    probe = parent;
  }
  struct statfs fs {};
  if (statfs(QFile::encodeName(probe).constData(), &fs) != 0) return false;
  // The cast brings f_type to the width of the constants, so ids with the top bit set compare
  // equal even where f_type is a signed 32-bit type.
  switch (static_cast<uint32_t>(fs.f_type)) {
    case 0x6969u:      // nfs
    case 0xFF534D42u:  // cifs
    case 0xFE534D42u:  // smb2
    case 0x517Bu:      // smb
      return true;
    default:
      return false;
  }
}

QString CollapseParentFolder(const QString& Path) {
  // Only a whole ".." segment; "/..name" is a folder name.
  qsizetype p = -1;
  for (qsizetype from = 0;;) {
    p = Path.indexOf(QLatin1String("/.."), from);
    if (p < 0) return Path;
    const qsizetype after = p + 3;
    if (after == Path.size() || Path[after] == kPathDelim) break;
    from = p + 1;
  }
  QString r = Path;
  if (p == 0) {
    r.remove(0, 3);  // ".." of the root is the root
    if (r.isEmpty()) r = kPathDelim;
    return r;
  }
  // Takes out "/.." and the slash after it, then the loop eats the folder name backwards:
  // "/a/b/../c" becomes "/a/bc", then "/a/c". One call resolves one "/..", so a path with several
  // needs repeated calls.
  r.remove(p, 4);
  qsizetype i = p - 1;
  while (i >= 0 && r[i] != kPathDelim) {
    r.remove(i, 1);
    --i;
  }
  return r;
}

// ---- numbers and times ----

QString NumberedText(QStringView Prefix, int64_t Number) {
  // The longest int64_t text has 20 characters including the sign, so to_chars cannot run out of
  // room and its error code is not checked.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, Number).ptr;
  const qsizetype n = end - digits;
  // The characters start out uninitialized; the two copies below must together fill exactly
  // Prefix.size() + n of them.
  QString r(Prefix.size() + n, Qt::Uninitialized);
  QChar* out = r.data();
  std::copy(Prefix.begin(), Prefix.end(), out);
  for (qsizetype k = 0; k < n; ++k) out[Prefix.size() + k] = QLatin1Char(digits[k]);
  return r;
}

QString IntToStrDotThousands(int64_t Value) {
  const QString grouped = GroupDigits(MagnitudeDigits(Value));
  return Value < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString IntToStrThousandsPadded(int64_t Value, int32_t MinLength) {
  QString digits = MagnitudeDigits(Value);
  // MinLength counts digits only, neither sign nor dots: (-42, 6) gives "-000.042".
  if (MinLength > digits.size()) digits = digits.rightJustified(MinLength, QLatin1Char('0'));
  const QString grouped = GroupDigits(digits);
  return Value < 0 ? QLatin1Char('-') + grouped : grouped;
}

// Drops every non-digit inside the number run, so "1.234.567" and "1,234,567" both give 1234567.
// Empty text and text without a number run return false without a log entry; a run without digits
// or beyond 64 bits is logged. Value is unchanged on failure.
bool StrThousand_to_Int(int64_t& Value, const QString& S) {
  if (S.isEmpty()) return false;
  const bool negative = S.startsWith(QLatin1Char('-'));
  const QString number = ExtractNumberText(S);
  if (number.isEmpty()) return false;
  QString digits;
  for (QChar c : number)
    if (IsDigit(c)) digits += c;
  int64_t v = 0;
  if (!ParsePlainInt64(digits, v)) {
    LogEntry(QStringLiteral("Exception in StrThousand_to_Int(") + S + QStringLiteral("): ") +
                 NotAnInteger(digits),
             true, false, QString());
    return false;
  }
  Value = negative ? -v : v;
  return true;
}

int64_t NumberTextToInt64(const QString& S) {
  const QString number = ExtractNumberText(S);
  // Separators are not dropped here, unlike in StrThousand_to_Int: "1.500" throws, and so does
  // text without a number.
  int64_t v = 0;
  if (!ParsePlainInt64(number, v)) throw EConvertError(NotAnInteger(number).toStdString());
  return v;
}

bool TimeTextToMSec(int64_t& ValueMSec, const QString& S, bool ColonBeforeMSec) {
  try {
    // Peels parts off the end and adds them up in milliseconds. "1:02:03.5" gives 500, then 3 ×
    // 1000, 2 × 60000 and 1 × 3600000, together 3723500.
    QString t = ExtractNumberText(S);
    QString tail;
    int64_t ms = 0;
    // The fraction must come off before the colon parts; with ColonBeforeMSec the last colon group
    // is taken as milliseconds first, so "1:02:03:250" leaves "1:02:03".
    bool haveFraction = ColonBeforeMSec && SplitOffLast(t, tail, QStringLiteral(":"));
    if (!haveFraction) haveFraction = SplitOffLast(t, tail, QStringLiteral("."));
    if (!haveFraction) haveFraction = SplitOffLast(t, tail, QStringLiteral(","));
    if (haveFraction) {
      ms = Magnitude(NumberTextToInt64(tail));
      if (!ColonBeforeMSec) {
        // Without ColonBeforeMSec the digits are a decimal fraction: ".5" means 500 ms and ".25"
        // means 250 ms.
        if (tail.size() == 1) ms *= 100;
        else if (tail.size() == 2) ms *= 10;
      }
    }
    if (SplitOffLast(t, tail, QStringLiteral(":"))) {
      AddChecked(ms, Magnitude(NumberTextToInt64(tail)), 1000);
      if (SplitOffLast(t, tail, QStringLiteral(":"))) {
        AddChecked(ms, Magnitude(NumberTextToInt64(tail)), 60'000);
        AddChecked(ms, Magnitude(NumberTextToInt64(t)), 3'600'000);
      } else {
        AddChecked(ms, Magnitude(NumberTextToInt64(t)), 60'000);
      }
    } else {
      AddChecked(ms, Magnitude(NumberTextToInt64(t)), 1000);
    }
    // The sign is read from the leading text, not its value, because "-0:30" has a leading part of
    // 0. All parts were added as magnitudes, so the whole sum is negated once, here to -30000.
    if (t.startsWith(QLatin1Char('-'))) ms = -ms;
    // Written only after every part has converted, so a failure leaves the caller's value as it
    // was.
    ValueMSec = ms;
    return true;
  } catch (const EConvertError&) {
    return false;  // failure is the result; callers report it
  }
}

bool StrToUnitsAtRate(int64_t& Value, int32_t UnitsPerSecond, const QString& S,
                      bool ColonBeforeMSec) {
  // A plain count is already in units, so the rate is not applied to it.
  if (UnitsFormOf(S) == TUnitsForm::PlainCount) return StrThousand_to_Int(Value, S);
  int64_t ms = 0;
  if (!ReadMSecOfUnitsText(S, ColonBeforeMSec, ms)) return false;
  return ScaleMSecToUnits(ms, UnitsPerSecond, Value);
}

bool StrToUnitsAtRateFloat(double& Value, int32_t UnitsPerSecond, const QString& S) {
  if (UnitsFormOf(S) == TUnitsForm::PlainCount) {
    int64_t count = 0;
    const bool ok = StrThousand_to_Int(count, S);
    // A failed plain count sets Value to 0, whereas a failed time text below leaves it unchanged.
    Value = ok ? double(count) : 0.0;
    return ok;
  }
  int64_t ms = 0;
  if (!ReadMSecOfUnitsText(S, false, ms)) return false;
  // Keeps the fraction that StrToUnitsAtRate truncates: 250 ms at 25 units per second are 6.25
  // here and 6 there.
  Value = double(UnitsPerSecond) * double(ms) / 1000.0;
  return true;
}

QString MSecToTimeStr(int64_t MSec, int32_t Format) {
  // The magnitude is taken unsigned so that INT64_MIN works and the divisions below see no
  // negative remainders. -3723250 in format 0 splits into 1, 2, 3 and 250 and gives
  // "-1:02:03.250".
  const uint64_t mag = MSec < 0 ? uint64_t(0) - uint64_t(MSec) : uint64_t(MSec);
  const int64_t hours = int64_t(mag / 3'600'000);
  const int64_t minutesInHour = int64_t(mag / 60'000 % 60);
  const int64_t seconds = int64_t(mag / 1000 % 60);
  const int64_t millis = int64_t(mag % 1000);
  // Hundredths are cut, not rounded: 999 ms show as 99, so no carry into the seconds is needed.
  const int64_t hundredths = millis / 10;
  const QString hms = QString::number(hours) + QLatin1Char(':') + Two(minutesInHour) +
                      QLatin1Char(':') + Two(seconds);
  // Minutes within the hour: formats 3 to 5 leave the hours out, so 1:02:03 shows as "02:03".
  const QString msText = Two(minutesInHour) + QLatin1Char(':') + Two(seconds);
  QString body;
  switch (Format) {
    case 0: body = hms + QLatin1Char('.') + Three(millis); break;
    case 1: body = hms + QLatin1Char('.') + Two(hundredths); break;
    case 2: body = hms; break;
    case 3: body = msText; break;
    case 4: body = msText + QLatin1Char('.') + Three(millis); break;
    case 5: body = msText + QLatin1Char('.') + Two(hundredths); break;
    case 6: body = QString::number(seconds) + QLatin1Char('.') + Two(hundredths); break;
    default: return QStringLiteral("unknown format");
  }
  return MSec < 0 ? QLatin1Char('-') + body : body;
}

QString MSecToTimeText_HMS(int64_t MSec) { return MSecToTimeStr(MSec, 2); }
QString MSecToTimeText_MS(int64_t MSec) { return MSecToTimeStr(MSec, 3); }
QString MSecToTimeText_SecHundredths(int64_t MSec) { return MSecToTimeStr(MSec, 6); }

QString FloatToStrFixed(float Value, bool Trim, int32_t Digits, bool KeepOneDecimal) {
  const int digits = std::clamp(Digits, 0, 18);
  const double v = double(Value);
  // 12 significant digits: larger values take the exponent form, which is never padded or trimmed.
  QString s = std::fabs(v) >= 1e12 ? QString::number(v, 'E', 11) : QString::number(v, 'f', digits);
  if (Trim) {
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    // Without a '.' the zeros belong to the integer part, and trimming would turn "100" into "1".
    if (dot < 0 || s.contains(QLatin1Char('E'))) return s;
    // Trailing zeros go while more decimals remain than the minimum: one decimal when asked,
    // else all of them stay.
    const qsizetype minDecimals = KeepOneDecimal ? 1 : digits;
    while (s.size() - dot - 1 > minDecimals && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
      s.chop(1);
    return s;
  }
  // The two zeros go between sign and digits: -1.5 with two decimals gives "-001.50".
  if (s.startsWith(QLatin1Char('-'))) return QStringLiteral("-00") + s.mid(1);
  return QStringLiteral("00") + s;
}

// Consumes the target prefix from S and leaves the command text behind: "[1,3 5]PLAY" gives {1, 3,
// 5} and S becomes "PLAY". Text without such a prefix stays whole.
std::vector<int32_t> ParseTargetList(QString& S, bool DigitsNotAllowed, int32_t Default) {
  if (S.isEmpty()) return {Default};
  QString part;
  if (S.startsWith(QLatin1Char('['))) {
    const qsizetype p = S.indexOf(QLatin1Char(']')) + 1;
    // p is one past the ']': 0 when there is none and 2 for "[]", so from 3 on there is something
    // between the brackets.
    if (p < 3) {
      S.remove(0, 1);
      return {Default};
    }
    part = S.mid(1, p - 2);
    S.remove(0, p);
  } else if (!DigitsNotAllowed && IsDigit(S[0])) {
    qsizetype n = 0;
    while (n < S.size() && (IsDigit(S[n]) || S[n] == u',')) ++n;
    part = S.left(n);
    S.remove(0, n);
  } else {
    return {Default};
  }
  std::vector<int32_t> list;
  qsizetype i = 0;
  while (i < part.size()) {
    while (i < part.size() && !IsDigit(part[i])) ++i;
    const qsizetype start = i;
    while (i < part.size() && IsDigit(part[i])) ++i;
    // Only separators were left after the last number.
    if (i == start) break;
    bool ok = false;
    const int32_t v = part.mid(start, i - start).toInt(&ok);
    if (ok) list.push_back(v);  // a run too long for 32 bits is no target
  }
  return list;
}

QByteArray MD5HexOfText(const QByteArray& Text) {
  return QCryptographicHash::hash(Text, QCryptographicHash::Md5).toHex();
}

// ---- objects and checks ----

void LogFreeAndNilException(const QString& Message) {
  // Called from the catch blocks of FreeAndNilLogged, whose pointer is already null by then.
  LogEntry(QStringLiteral("FreeAndNil() exception: ") + Message, true, false,
           QStringLiteral("Global"));
}

QStringList SplitTextLines(const QString& Text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    if (c == u'\r' || c == u'\n') {
      lines.append(line);
      line.clear();
      // Skips the LF of a CR LF so that the pair ends one line, not two.
      if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  // Text after the last break still counts as a line: "a\r\nb" and "a\r\nb\n" both give "a" and
  // "b". Empty lines in between are kept, and empty text gives an empty list.
  if (!line.isEmpty()) lines.append(line);
  return lines;
}
