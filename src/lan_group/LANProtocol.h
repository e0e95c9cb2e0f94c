#pragma once
// The LAN group's wire: caret messages of UTF-16LE text, a name ending in U+FFFD for a message
// without parameters, otherwise name + parameters + END. Socket-free, so the readers, the fuzz
// targets and the tests share one cutter. Main thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace lan {

inline constexpr QChar kNoParamMark = QChar(0xFFFD);
// END: U+FFFD "|" "|" U+FFFD.
QString EndTag();
// Protocol version carried by the identification and "^Authentification:".
inline constexpr int kProtocolVersion = 505;
// Unread text one connection may hold; more is dropped with one log line.
inline constexpr qsizetype kMaxUnreadBytes = 4 * 1024 * 1024;
// Peer text quoted in a log line is cut to this many characters.
inline constexpr qsizetype kMaxLoggedPeerChars = 512;

// Two bytes per code unit, low byte first, whatever the host's byte order.
QByteArray TextToWire(QStringView Text);

// Decodes receipts of one connection; an odd last byte waits for the next receipt.
class TLANWireDecoder {
 public:
  QString Decode(const QByteArray& Receipt);
  void Reset() { FCarry = -1; }
  bool HasCarry() const { return FCarry >= 0; }

 private:
  int FCarry = -1;
};

QString CutForLog(QStringView PeerText);

// True when Text begins with Name as a whole word: Name's last character is a separator, or
// Text ends behind it, or the character behind it is a separator or a digit.
bool StartsWithWholeWord(QStringView Text, QStringView Name);

// Deletes everything in front of the first "^"; a text without "^" stays as it is.
void DeleteForeigenCharsFromInputStr(QString& InputStr);

// Cuts one message off the front of InputStr; false (buffer untouched) when CommandStr does not
// stand there as a whole word, or HasEndTag and its END has not arrived.
bool ExtractCommandString(QStringView CommandStr, QString& InputStr, QString& ParamStr, bool HasEndTag);

// True when Text is the front of the message Name still arriving: a part of Name, or Name whose
// END has not come yet. A reader keeps such text for the next receipt.
bool MessageStillArriving(QStringView Text, QStringView Name, bool HasEndTag);

// The text up to the first ";", deleted with it; without ";" the whole text, left in place.
QString ExtractToNextSpacer(QString& Fields);
// As above; without ";" empties Fields when AllowCompleteDelete.
QString ExtractToNextSpacer_A(QString& Fields, bool AllowCompleteDelete);
QString ExtractToNextSpacer_Ext(QString& Fields, QStringView Spacer, bool AllowCompleteDelete);

// Message builders.
QString Message(QStringView NameWithSeparator, QStringView Params);  // name + params + END
QString MessageNoParams(QStringView Name);                          // name + U+FFFD

// Wire texts of values.
QString BoolText(bool Value);              // "-1" / "0"
bool TextToBool(QStringView Text, bool Default);
QString FixedRateText(double Rate);        // seven decimals, "."
QString FloatText(double Value);           // shortest form, "."
// A file time as Windows peers write it: 100 ns units since 1601.
qint64 WindowsFileTime(const QDateTime& Time);

// One name a buffered reader knows: its text as matched (with "=", ":" or U+FFFD) and whether
// an END closes it.
struct TLANCommandName {
  QString Name;
  bool HasEndTag = true;
  // "^SendStringFileInPlace=": size ";" name ";" then size raw bytes (and a pad byte for an odd
  // size) before END; cut by the announced size, so file bytes looking like END cannot cut it.
  bool InPlaceFile = false;
};

// One row of a reader's dispatch table: the name as the reader matches it and its handler
// (none: read and consumed). Gated rows pass the owner's gate first: a client obeys only a
// server it is identified with, a server hears only identified clients.
template <class Owner>
struct TLANReaderRow {
  using THandler = void (*)(Owner& Self, const QString& Name, const QString& Params);
  TLANCommandName Command;
  THandler Handler = nullptr;
  bool Gated = true;
};

template <class Owner>
std::vector<TLANCommandName> ReaderNames(const std::vector<TLANReaderRow<Owner>>& Rows) {
  std::vector<TLANCommandName> names;
  names.reserve(Rows.size());
  for (const TLANReaderRow<Owner>& r : Rows) names.push_back(r.Command);
  return names;
}

// In-place files above this size are refused.
inline constexpr qint64 kMaxInPlaceFileBytes = 16 * 1024 * 1024;
// The name and bytes of an in-place file's parameter text as the reader handed it on.
bool InPlaceFileFromParams(const QString& Params, QString& FileName, QByteArray& Bytes);

// The buffered reading discipline of a command connection: append, then cut known messages in
// the reader's name order, drop text in front of "^", and recover from unknown text with one log
// line each. A handler may pump more data in: Append during a run only appends.
class TLANCommandReader {
 public:
  // Index into the name list and the parameter text.
  using THandler = std::function<void(int NameIndex, const QString& Params)>;

  TLANCommandReader(std::vector<TLANCommandName> Names, QString LogTag);

  // Appends and reads; returns the number of messages handled in this call.
  int Append(const QString& Text, const THandler& Handler);
  const QString& Buffer() const { return FBuffer; }
  void Clear() { FBuffer.clear(); }

 private:
  std::vector<TLANCommandName> FNames;
  QString FLogTag;
  QString FBuffer;
  bool FRunning = false;
  qsizetype FAnnouncedUnits = 0;  // of an in-place file still arriving, not counted as unread
};

}  // namespace lan
