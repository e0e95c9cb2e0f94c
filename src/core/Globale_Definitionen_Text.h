#pragma once
// Small stateless text, number, time and file-name routines shared by every subsystem.
// Texts are UTF-16 (QString); positions in results are counted from 1.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

// Raised by NumberTextToInt64; the guarded routines catch it.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- comparison and plain text operations ----

// Only ASCII a..z are folded; every other character compares by code.
bool SameTextCI(const QString& S1, const QString& S2);
int32_t CompareTextCI(const QString& S1, const QString& S2);

QString CopyString(const QString& S);
QString IfThenStr(bool Condition, const QString& TrueText, const QString& FalseText);
QString RemoveChar(QChar C, const QString& S);
QString ReplaceCharByText(const QString& S, QChar C, const QString& Replacement);
// '"', '*', '/', ':', '<', '>', '?', '|' become Replacement, except a ':' at position 2.
QString ReplaceInvalidFileNameChars(const QString& S, QChar Replacement);
// CR LF -> two blanks; lone CR or LF stay.
QString LineBreaksToSpaces(const QString& S);
// CR LF <-> form feed + vertical tab, so a multi-line text fits one line of a file.
QString EncodeLineBreaks(const QString& S);
QString DecodeLineBreaks(const QString& S);
// Remove true: CR and LF deleted; false: each replaced by one blank.
QString RemoveLineBreaks(const QString& S, bool Remove);
// For the web remote's command table cells.
QString TextToHtmlCell(const QString& S);

// Returns the part before Delimiter and cuts it and the delimiter from Source (a delimiter at
// the start: the whole text is returned). No delimiter: returns Source; Source is emptied when ClearIfMissing.
QString SplitOffFirst(QString& Source, const QString& Delimiter, bool ClearIfMissing);
// Cuts at the last of Delimiters: Tail gets the part after it, S the part before it.
bool SplitOffLast(QString& S, QString& Tail, const QString& Delimiters);
// 1-based position of the last character of S that is one of Delimiters; 0 when none.
int32_t LastDelimiterPos(const QString& Delimiters, const QString& S);
bool StartsWithKeyword(const QString& Keyword, const QString& S, bool WholeWord);
// The first run of digits, ',', '-', '.', ':' (starting at a digit, ',', '-' or '.').
QString ExtractNumberText(const QString& S);

// Bit 0 bold, 1 italic, 2 underline, 3 strikeout -> "[Bold, Italic]".
QString FontStyleText(uint32_t StyleBits);
QString FontDescription(const QString& FontName, int32_t Size, uint32_t StyleBits);

using TFlagSet4 = std::bitset<4>;
int32_t FlagSet4ToInt(const TFlagSet4& Flags);
TFlagSet4 IntToFlagSet4(int32_t Value);

// "1920x1080"
QString SizeToText(int32_t First, int32_t Second);
void SwapIntegers(int32_t& A, int32_t& B);

// ---- file names ----

// Symbolic links are followed.
bool FileExistsEx(const QString& FileName);
// The existing file of that name spelt as on disk: the name itself, or else the one file of its
// folder whose name matches without regard to case (as on the system the projects come from);
// empty when there is none.
QString FileNameAsOnDisk(const QString& FileName);
// A URL (first ':' at position 3 or later) is returned whole.
QString ExtractFileNameEx(const QString& PathOrURL);
// Extension with its '.'; a URL (first ':' at position 3 or later) never gets a leading '.'.
QString ExtractFileExtEx(const QString& PathOrURL);
// "//host/share" forms, or a path on an nfs/cifs/smb2 file system.
bool IsNetworkPath(const QString& Path);
// Removes the first "/.." and the folder before it: "/a/b/../c" -> "/a/c".
QString CollapseParentFolder(const QString& Path);

// ---- numbers and times ----

// Prefix followed by Number in decimal, built in one allocation (names like "Command_12").
QString NumberedText(QStringView Prefix, int64_t Number);
// '.' before every group of three digits: 1234567 -> "1.234.567", -1234 -> "-1.234".
QString IntToStrDotThousands(int64_t Value);
// Zero-padded to MinLength digits, then grouped: (42, 6) -> "000.042".
QString IntToStrThousandsPadded(int64_t Value, int32_t MinLength);
// '.' and ',' are thousands separators; logs and returns false when nothing converts.
bool StrThousand_to_Int(int64_t& Value, const QString& S);
// Throws EConvertError when ExtractNumberText(S) is not a plain integer.
int64_t NumberTextToInt64(const QString& S);
// "12.5", "1:02", "1:02:03", with ColonBeforeMSec "1:02:03:250"; false leaves Value as it was.
bool TimeTextToMSec(int64_t& ValueMSec, const QString& S, bool ColonBeforeMSec);
// Time text (':' or "ms") scaled to units at the rate, or a plain count of units.
bool StrToUnitsAtRate(int64_t& Value, int32_t UnitsPerSecond, const QString& S,
                      bool ColonBeforeMSec);
bool StrToUnitsAtRateFloat(double& Value, int32_t UnitsPerSecond, const QString& S);

// Fixed formats, independent of the locale. 0 "h:mm:ss.zzz", 1 "h:mm:ss.cc", 2 "h:mm:ss",
// 3 "mm:ss", 4 "mm:ss.zzz", 5 "mm:ss.cc", 6 "s.cc"; other numbers give "unknown format".
QString MSecToTimeStr(int64_t MSec, int32_t Format);
QString MSecToTimeText_HMS(int64_t MSec);
QString MSecToTimeText_MS(int64_t MSec);
QString MSecToTimeText_SecHundredths(int64_t MSec);

// Fixed-point text with '.', whatever the locale.
QString FloatToStrFixed(float Value, bool Trim, int32_t Digits, bool KeepOneDecimal);

// "[1,3 5]" -> {1,3,5}; "2,4PLAY" -> {2,4} leaving "PLAY"; otherwise {Default}.
std::vector<int32_t> ParseTargetList(QString& S, bool DigitsNotAllowed, int32_t Default);

// 32 lowercase hex characters of the MD5 digest of the bytes.
QByteArray MD5HexOfText(const QByteArray& Text);

// ---- objects and checks ----

// Logs "FreeAndNil() exception: <message>" to file under the tag "Global".
void LogFreeAndNilException(const QString& Message);

// Clears the variable first, then deletes; a throwing destructor is logged, not raised.
template <typename T>
void FreeAndNilLogged(T*& Obj) {
  T* tmp = Obj;
  Obj = nullptr;
  try {
    delete tmp;
  } catch (const std::exception& e) {
    LogFreeAndNilException(QString::fromUtf8(e.what()));
  } catch (...) {
    LogFreeAndNilException(QStringLiteral("unknown exception"));
  }
}

template <typename T>
void FreeAndNilLogged2(T*& Obj) {
  FreeAndNilLogged(Obj);
}

// Marks an invariant at the call site; has no effect.
inline void AssertCondition(bool /*Condition*/, const QString& /*Message*/ = QString()) {}

// Lines as the system's string list takes them: CR LF, LF or CR end a line; a final line
// break adds no empty line.
QStringList SplitTextLines(const QString& Text);
