/*
 * Turns the byte stream of a connection into messages and back. TLANWireDecoder makes text of the
 * received bytes, and TLANCommandReader::Append collects it, cuts known messages off the front
 * through CutMessage or CutInPlaceFile and hands each to the handler. Text it cannot match is
 * skipped with a log line, while an unfinished message stays buffered for the next receipt.
 * Lengths inside are counted in 16-bit units, two bytes each, and the field helpers split the
 * parameters afterwards.
 */
#include "lan_group/LANProtocol.h"

#include "core/Globale_Definitionen_Log.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <cstring>

namespace lan {

namespace {

// U+FFFD is not in this list, so names ending in it need the further checks of
// StartsWithWholeWord.
bool IsWordSeparator(QChar c) {
  switch (c.unicode()) {
    case u' ': case u'(': case u':': case u';': case u'=': case u'[': case u'^': case 0x00B0:
      return true;
    default:
      return false;
  }
}

// Position of the first END in Text at or behind From, or -1.
qsizetype FindEnd(QStringView Text, qsizetype From) {
  static const QString end = EndTag();
  return Text.indexOf(end, From);
}

// The cutter on a view: Consumed is how much of Buf the message takes.
bool CutMessage(QStringView Buf, QStringView Name, bool HasEndTag, qsizetype& Consumed, QStringView& Params) {
  // With an END, "^Rate=1.5" plus END gives Params "1.5" and Consumed 13: 6 for the name, 3 for
  // the value, 4 for END. Params is a view into Buf and lives only as long as that text is
  // unchanged.
  if (!StartsWithWholeWord(Buf, Name)) return false;
  const qsizetype n = Name.size();
  if (HasEndTag) {
    const qsizetype e = FindEnd(Buf, n);
    if (e < 0) return false;
    Params = Buf.mid(n, e - n);
    Consumed = e + 4;
    return true;
  }
  Params = QStringView();
  Consumed = n;
  // Without an END, text between the name and the next "^" is dropped along with the message; with
  // no further "^" only the name is taken.
  const qsizetype caret = Buf.indexOf(u'^', n);
  if (caret > n) Consumed = caret;
  return true;
}

// No lets the reader try its next name, Yes means Consumed is valid, and Wait stops reading until
// more text arrives.
enum class TCut { No, Yes, Wait };

// An in-place file at the front of Buf: Wait while its header or bytes are still arriving.
TCut CutInPlaceFile(QStringView Buf, QStringView Name, const QString& LogTag, qsizetype& Consumed, QStringView& Params,
                    qsizetype& Announced) {
  if (!StartsWithWholeWord(Buf, Name)) return TCut::No;
  const qsizetype n = Name.size();
  const qsizetype sizeEnd = Buf.indexOf(u';', n);
  if (sizeEnd < 0) return Buf.size() - n > 20 ? TCut::No : TCut::Wait;  // a size has at most 20 digits
  bool ok = false;
  const qint64 size = Buf.mid(n, sizeEnd - n).toLongLong(&ok);
  if (!ok || size < 0 || size > kMaxInPlaceFileBytes) {
    LogEntry(QStringLiteral("Refused in-place file of ") + CutForLog(Buf.mid(n, sizeEnd - n)) +
                 QStringLiteral(" bytes (at most 16 MiB)"),
             true, false, LogTag);
    Consumed = sizeEnd + 1;
    Params = QStringView();
    return TCut::Yes;  // handled as refused: the handler sees empty parameters
  }
  const qsizetype nameEnd = Buf.indexOf(u';', sizeEnd + 1);
  // Announced is still 0 here, so a file name that never ends keeps counting towards
  // kMaxUnreadBytes.
  if (nameEnd < 0) return TCut::Wait;
  // Two file bytes share one unit, rounded up: 5 bytes take 3 units, the last half being the pad
  // byte.
  const qsizetype units = qsizetype((size + 1) / 2);
  const qsizetype endAt = nameEnd + 1 + units;
  // Reported while the bytes are arriving so that Append leaves them out of its limit; otherwise a
  // file above 4 MiB would be dropped halfway.
  Announced = units;
  if (Buf.size() < endAt + 4) return TCut::Wait;
  Announced = 0;
  if (Buf.mid(endAt, 4) != EndTag()) {
    LogEntry(QStringLiteral("Input-data ERROR: in-place file without END behind its ") + QString::number(size) +
                 QStringLiteral(" bytes"),
             true, false, LogTag);
    Consumed = endAt;
    Params = QStringView();
    return TCut::Yes;
  }
  Params = Buf.mid(n, endAt - n);
  Consumed = endAt + 4;
  return TCut::Yes;
}

}  // namespace

// Returns false for the empty parameters of a refused file, as they hold no ";". FileName may
// already be written when too few bytes make it fail.
bool InPlaceFileFromParams(const QString& Params, QString& FileName, QByteArray& Bytes) {
  const qsizetype sizeEnd = Params.indexOf(u';');
  if (sizeEnd < 0) return false;
  bool ok = false;
  const qint64 size = QStringView(Params).left(sizeEnd).toLongLong(&ok);
  const qsizetype nameEnd = Params.indexOf(u';', sizeEnd + 1);
  if (!ok || size < 0 || nameEnd < 0) return false;
  FileName = Params.mid(sizeEnd + 1, nameEnd - sizeEnd - 1);
  Bytes = TextToWire(QStringView(Params).mid(nameEnd + 1));
  if (Bytes.size() < size) return false;
  // Removes the pad byte of an odd size: 3 units give 6 bytes, cut to 5.
  Bytes.truncate(qsizetype(size));
  return true;
}

// The cutters add a literal 4 for this text's length, so both must change together.
QString EndTag() {
  static const QString end = QString(kNoParamMark) + QStringLiteral("||") + QString(kNoParamMark);
  return end;
}

QByteArray TextToWire(QStringView Text) {
  if (Text.isEmpty()) return QByteArray();
  QByteArray out(Text.size() * 2, Qt::Uninitialized);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), Text.data(), size_t(out.size()));
    return out;
  }
  char* p = out.data();
  for (QChar c : Text) {
    const char16_t u = c.unicode();
    *p++ = char(u & 0xFF);
    *p++ = char(u >> 8);
  }
  return out;
}

// Units are joined without checking that they form valid text, which lets raw file bytes pass
// through unchanged. Receipts 41 and then 00 42 00 give an empty text first and "AB" second. An
// empty receipt keeps the carried byte.
QString TLANWireDecoder::Decode(const QByteArray& Receipt) {
  const auto* b = reinterpret_cast<const unsigned char*>(Receipt.constData());
  qsizetype i = 0;
  const qsizetype n = Receipt.size();
  QString out;
  out.reserve((n + 1) / 2);
  if (FCarry >= 0 && n > 0) {
    out.append(QChar(char16_t(FCarry | (b[0] << 8))));
    FCarry = -1;
    i = 1;
  }
  for (; i + 1 < n; i += 2) out.append(QChar(char16_t(b[i] | (b[i + 1] << 8))));
  if (i < n) FCarry = b[i];
  return out;
}

QString CutForLog(QStringView PeerText) {
  if (PeerText.size() <= kMaxLoggedPeerChars) return PeerText.toString();
  return PeerText.left(kMaxLoggedPeerChars).toString() + QStringLiteral("...");
}

// "^Play" matches "^Play:3" and "^Play3" but not "^Player", so a short name cannot take the front
// of a longer one.
bool StartsWithWholeWord(QStringView Text, QStringView Name) {
  if (Name.isEmpty() || !Text.startsWith(Name)) return false;
  if (IsWordSeparator(Name.back())) return true;
  if (Text.size() == Name.size()) return true;
  const QChar behind = Text[Name.size()];
  // The two names that carry parameters behind their U+FFFD read them directly.
  if (Name.back() == kNoParamMark && Name.size() > 1 && behind != kNoParamMark) {
    static const QString a = QStringLiteral("^SendGlobalColorManagementStatus") + kNoParamMark;
    static const QString b = QStringLiteral("^SendLiveClockSlaveStatus") + kNoParamMark;
    if (Name == a || Name == b) return true;
  }
  return IsWordSeparator(behind) || behind.isDigit();
}

void DeleteForeigenCharsFromInputStr(QString& InputStr) {
  const qsizetype caret = InputStr.indexOf(u'^');
  if (caret > 0) InputStr.remove(0, caret);
}

bool ExtractCommandString(QStringView CommandStr, QString& InputStr, QString& ParamStr, bool HasEndTag) {
  qsizetype used = 0;
  QStringView params;
  if (!CutMessage(InputStr, CommandStr, HasEndTag, used, params)) return false;
  // Copied before the removal below, because params points into InputStr.
  ParamStr = params.toString();
  InputStr.remove(0, used);
  return true;
}

bool MessageStillArriving(QStringView Text, QStringView Name, bool HasEndTag) {
  if (Text.isEmpty()) return false;
  // "^Ra" is kept for "^Rate=", whereas "^Rx" is not. Once the name is complete, only a message
  // with an END can still be arriving.
  if (Text.size() < Name.size()) return Name.startsWith(Text);
  return HasEndTag && StartsWithWholeWord(Text, Name) && FindEnd(Text, Name.size()) < 0;
}

QString ExtractToNextSpacer(QString& Fields) { return ExtractToNextSpacer_Ext(Fields, u";", false); }

QString ExtractToNextSpacer_A(QString& Fields, bool AllowCompleteDelete) {
  return ExtractToNextSpacer_Ext(Fields, u";", AllowCompleteDelete);
}

QString ExtractToNextSpacer_Ext(QString& Fields, QStringView Spacer, bool AllowCompleteDelete) {
  // An empty Spacer counts as not found; a search for it would match at 0 and return empty fields
  // without ever advancing.
  const qsizetype p = Spacer.isEmpty() ? -1 : Fields.indexOf(Spacer);
  if (p < 0) {
    QString all = Fields;
    // Without this the last field stays in Fields, so a loop that runs until Fields is empty must
    // pass AllowCompleteDelete.
    if (AllowCompleteDelete) Fields.clear();
    return all;
  }
  // "a;b;c" returns "a" and leaves "b;c"; a leading spacer returns an empty field.
  QString field = Fields.left(p);
  Fields.remove(0, p + Spacer.size());
  return field;
}

QString Message(QStringView NameWithSeparator, QStringView Params) {
  return NameWithSeparator.toString() + Params.toString() + EndTag();
}

QString MessageNoParams(QStringView Name) { return Name.toString() + kNoParamMark; }

QString BoolText(bool Value) { return Value ? QStringLiteral("-1") : QStringLiteral("0"); }

// Any number other than zero is true, so "-1" and "2" both are; empty or unreadable text gives
// Default.
bool TextToBool(QStringView Text, bool Default) {
  const QString t = Text.trimmed().toString().toLower();
  if (t == u"true") return true;
  if (t == u"false") return false;
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v != 0.0 : Default;
}

// Narrowed to float first, so digits beyond single precision are lost.
QString FixedRateText(double Rate) { return QString::number(float(Rate), 'f', 7); }

QString FloatText(double Value) { return QString::number(Value, 'g', QLocale::FloatingPointShortest); }

TLANCommandReader::TLANCommandReader(std::vector<TLANCommandName> Names, QString LogTag)
    : FNames(std::move(Names)), FLogTag(std::move(LogTag)) {}

int TLANCommandReader::Append(const QString& Text, const THandler& Handler) {
  FBuffer.append(Text);
  // Reached when a handler calls Append again. The text is only added, and its messages are
  // counted by the outer call.
  if (FRunning) return 0;  // the running loop below reads it
  FRunning = true;
  int handled = 0;
  // Reading moves a position; the buffer is compacted once at the end, so garbage full of
  // carets costs linear time.
  qsizetype pos = 0;
  while (pos < FBuffer.size()) {
    QStringView rest = QStringView(FBuffer).mid(pos);
    const qsizetype caret = rest.indexOf(u'^');
    if (caret > 0) {
      pos += caret;
      rest = rest.mid(caret);
    }
    bool matched = false;
    bool waiting = false;
    FAnnouncedUnits = 0;
    // The first matching name wins, so the order of the list matters, and its index tells the
    // handler which message came.
    for (int i = 0; i < int(FNames.size()); ++i) {
      qsizetype used = 0;
      QStringView params;
      const TLANCommandName& name = FNames[size_t(i)];
      if (name.InPlaceFile) {
        const TCut cut = CutInPlaceFile(rest, name.Name, FLogTag, used, params, FAnnouncedUnits);
        if (cut == TCut::Wait) {
          waiting = true;
          break;
        }
        if (cut == TCut::No) continue;
      } else if (!CutMessage(rest, name.Name, name.HasEndTag, used, params)) {
        continue;
      }
      // A copy, since the handler may grow FBuffer and leave params pointing at freed memory.
      const QString p = params.toString();
      pos += used;
      matched = true;
      ++handled;
      Handler(i, p);  // may append to FBuffer; rest is stale from here
      // The handler may also have called Clear, which would leave pos behind the end.
      pos = std::min(pos, FBuffer.size());
      break;
    }
    // pos still stands at the file's "^", so the next Append reads its header again from the
    // start.
    if (waiting) break;
    if (matched) continue;
    rest = QStringView(FBuffer).mid(pos);
    const QString bytes = QString::number(rest.size() * 2);
    if (rest.startsWith(u'^')) {
      const qsizetype q = rest.mid(1).indexOf(u'^');
      if (q >= 0) {
        LogEntry(QStringLiteral("Input-data ERROR: Deleting unknown command(s) until second START-tag at Pos[") +
                     QString::number(q) + QStringLiteral("]: \"^") + CutForLog(rest.mid(1).left(q + 100)) +
                     QStringLiteral(" ...(") + bytes + QStringLiteral(" bytes)\""),
                 true, false, FLogTag);
        // q counts from behind the first "^", hence the extra 1: in "^Foo^Bar=" q is 3 and pos
        // moves 4, onto the second "^".
        pos += q + 1;
        continue;
      }
    }
    const qsizetype e = FindEnd(rest, 0);
    // With neither a second "^" nor an END, the rest may be a message still arriving and is kept.
    if (e < 0) break;
    LogEntry(QStringLiteral("Input-data ERROR: Deleting unknown command(s) until first END-tag at Pos[") +
                 QString::number(e) + QStringLiteral("]: \"") + CutForLog(rest.left(e + 100)) +
                 QStringLiteral(" ...(") + bytes + QStringLiteral(" bytes)\""),
             true, false, FLogTag);
    pos += e + 4;
  }
  FBuffer.remove(0, pos);
  // Compared in bytes, two per unit, after the handled text has been removed.
  if ((FBuffer.size() - FAnnouncedUnits) * 2 > kMaxUnreadBytes) {
    LogEntry(QStringLiteral("Dropped ") + QString::number(FBuffer.size() * 2) +
                 QStringLiteral(" bytes of unread LAN input (more than 4 MiB without a message)"),
             true, false, FLogTag);
    FBuffer.clear();
    FBuffer.squeeze();
  }
  FRunning = false;
  return handled;
}

qint64 WindowsFileTime(const QDateTime& Time) {
  constexpr qint64 kEpochDifference = 116444736000000000LL;
  // Milliseconds become 100 ns units and the start moves from 1970 to 1601: one second after the
  // start of 1970 gives 116444736010000000.
  return Time.toMSecsSinceEpoch() * 10000 + kEpochDifference;
}

}  // namespace lan
