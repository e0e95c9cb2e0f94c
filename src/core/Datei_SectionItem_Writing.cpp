// The sectioned document's writing side: the lines' text, the side file and its commit.
#include "core/Datei_SectionItem.h"
#include "core/Datei_SectionItem_Internal.h"

#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#if defined(__linux__)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace sectionitem_detail;

namespace {

constexpr uint32_t kWriteSearchLines = 100;
constexpr size_t kWriteFlushUnits = 256 * 1024;

// CR LF becomes FF VT as in multi-line texts; a lone CR becomes FF FF and a lone LF VT VT, so
// no value can end its line early and every break comes back as it was.
QString EncodeValueLineBreaks(const QString& S) {
  QString r = EncodeLineBreaks(S);
  QString out;
  out.reserve(r.size() + 8);
  for (const QChar c : r) {
    if (c.unicode() == kCR) {
      out += QChar(kFF);
      out += QChar(kFF);
    } else if (c.unicode() == kLF) {
      out += QChar(kVT);
      out += QChar(kVT);
    } else {
      out += c;
    }
  }
  return out;
}

// Decimal digits of an integer as UTF-16 units; Out holds at least 24 units. The digits go
// straight to Out, last first: a scratch copy's narrow stores stall the wide reads of the copy.
qsizetype IntText(int64_t Value, char16_t* Out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr uint64_t kPow10[20] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};
  uint64_t u = Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value);
  // floor(log10) from the bit length, one step too small at most.
  int digits = (std::bit_width(u | 1) * 1233) >> 12;
  digits += u >= kPow10[digits] ? 1 : 0;
  digits = std::max(digits, 1);
  const qsizetype n = qsizetype(digits) + (Value < 0 ? 1 : 0);
  char16_t* p = Out + n;
  for (; u >= 100; u /= 100) {
    const size_t k = size_t(u % 100) * 2;
    *--p = char16_t(kPairs[k + 1]);
    *--p = char16_t(kPairs[k]);
  }
  if (u >= 10) {
    *--p = char16_t(kPairs[u * 2 + 1]);
    *--p = char16_t(kPairs[u * 2]);
  } else {
    *--p = char16_t(u'0' + u);
  }
  if (Value < 0) *--p = u'-';
  return n;
}

// At least three digits with leading zeros; -1 as "-01".
void AppendCount(std::u16string& Out, int64_t Value) {
  char16_t t[24];
  if (Value < 0) {
    const qsizetype n = IntText(-Value, t);
    Out += u'-';
    if (n < 2) Out += u'0';
    Out.append(t, size_t(n));
    return;
  }
  const qsizetype n = IntText(Value, t);
  for (qsizetype i = n; i < 3; ++i) Out += u'0';
  Out.append(t, size_t(n));
}

void AppendByteGroups(std::u16string& Out, const uint8_t* Bytes, qsizetype Count) {
  const size_t at = Out.size();
  Out.resize(at + size_t(Count) * 3);
  char16_t* p = Out.data() + at;
  for (qsizetype i = 0; i < Count; ++i) {
    const uint8_t b = Bytes[i];
    p[0] = char16_t(u'0' + b / 100);
    p[1] = char16_t(u'0' + (b / 10) % 10);
    p[2] = char16_t(u'0' + b % 10);
    p += 3;
  }
}

// The general form with '.', the exponent form ("1.5E-7") only for very small or large
// magnitudes. The digits are the shortest that read back to the same double: 15 digits
// would turn 0.1 + 0.2 into 0.3.
bool FloatText(double Value, char16_t* Out, qsizetype& Length, QString& Error) {
  Length = 0;
  auto put = [&](char c) { Out[Length++] = char16_t(c); };
  auto putText = [&](const char* t) {
    while (*t) put(*t++);
  };
  if (std::isnan(Value)) {
    putText("NAN");
    return true;
  }
  if (std::isinf(Value)) {
    putText(Value < 0 ? "-INF" : "INF");
    return true;
  }
  char b[48];
  const auto r = std::to_chars(b, b + sizeof b, Value, std::chars_format::scientific);
  if (r.ec != std::errc()) {
    Error = QStringLiteral("no text for the value");
    return false;
  }
  const std::string_view sci(b, size_t(r.ptr - b));
  size_t i = 0;
  const bool negative = sci[0] == '-';
  if (negative) ++i;
  char digits[24];
  int nd = 0;
  for (; i < sci.size() && sci[i] != 'e'; ++i)
    if (sci[i] != '.' && nd < 20) digits[nd++] = sci[i];
  int exponent = 0;
  std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  if (negative) put('-');
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      putText("0.");
      for (int k = 0; k < -exponent - 1; ++k) put('0');
      for (int k = 0; k < nd; ++k) put(digits[k]);
    } else {
      for (int k = 0; k <= exponent; ++k) put(k < nd ? digits[k] : '0');
      if (nd > exponent + 1) {
        put('.');
        for (int k = exponent + 1; k < nd; ++k) put(digits[k]);
      }
    }
  } else {
    put(digits[0]);
    if (nd > 1) {
      put('.');
      for (int k = 1; k < nd; ++k) put(digits[k]);
    }
    put('E');
    char e[8];
    const auto er = std::to_chars(e, e + sizeof e, exponent);
    for (char* p = e; p < er.ptr; ++p) put(*p);
  }
  return true;
}

// A key must not end its line early, hold the separator or pass for a header.
bool ValidKey(QStringView Key) {
  if (!Key.isEmpty() && Key[0] == QLatin1Char('[')) return false;
  for (const QChar c : Key) {
    const char16_t u = c.unicode();
    if (u == u'=' || u == kCR || u == kLF) return false;
  }
  return true;
}

}  // namespace

// The side file, whole and on the disk, becomes the document: linked under a temporary name
// that is renamed over the document, so the name holds the old file or the new one at any
// moment, and the side file stays as the last save's copy. Where the file system has no hard
// links (or the document is a symbolic link), it is copied.
bool TSectionItemDatei::CommitSideFile() {
#if defined(__linux__)
  const QByteArray doc = QFile::encodeName(FDateiName);
  const QByteArray side = QFile::encodeName(SavingDateiName);
  struct stat old {};
  const bool existed = ::lstat(doc.constData(), &old) == 0;
  if (!existed || S_ISREG(old.st_mode)) {
    // The document keeps its permission bits.
    if (existed) ::chmod(side.constData(), old.st_mode & 07777);
    for (int attempt = 0; attempt < 8; ++attempt) {
      const QByteArray temp = doc + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
      if (::link(side.constData(), temp.constData()) == 0) {
        if (::rename(temp.constData(), doc.constData()) == 0) return true;
        const int e = errno;
        ::unlink(temp.constData());
        LogGlobal(QStringLiteral("TSectionItemDatei.ResetMode: [") + SavingDateiName + QStringLiteral("] over [") +
                  FDateiName + QStringLiteral("] failed: ") + QString::fromLocal8Bit(std::strerror(e)));
        return false;
      }
      if (errno != EEXIST) break;
    }
  }
#endif
  return CopySideFile();
}

// Copies the side file over the document through a temporary file renamed into place, so a
// copy that breaks off (a full disk, the process killed) leaves the old document whole.
bool TSectionItemDatei::CopySideFile() {
  auto fail = [&](const QString& Why) {
    LogGlobal(QStringLiteral("TSectionItemDatei.ResetMode: copying [") + SavingDateiName +
              QStringLiteral("] over [") + FDateiName + QStringLiteral("] failed: ") + Why);
    return false;
  };
  QFile source(SavingDateiName);
  if (!source.open(QIODevice::ReadOnly)) return fail(source.errorString());
  QSaveFile target(FDateiName);
  if (!target.open(QIODevice::WriteOnly)) return fail(target.errorString());
  constexpr qint64 kChunk = 1 << 20;
  qint64 copied = 0;
#if defined(__linux__)
  // In the kernel where the file system allows it: the bytes do not pass through this process.
  // The disk starts on each chunk while the next is copied, so the commit's sync waits for the
  // last chunk only, not for the whole file.
  for (loff_t in = 0, out = 0;;) {
    const ssize_t n = ::copy_file_range(source.handle(), &in, target.handle(), &out, size_t(kChunk), 0);
    if (n < 0) {
      const int e = errno;
      if (out == 0 && (e == EXDEV || e == ENOSYS || e == EINVAL || e == EOPNOTSUPP)) break;  // copied below
      target.cancelWriting();
      return fail(QString::fromLocal8Bit(std::strerror(e)));
    }
    if (n == 0) {
      if (!target.commit()) return fail(target.errorString());
      return true;
    }
    ::sync_file_range(target.handle(), out - n, n, SYNC_FILE_RANGE_WRITE);
  }
#endif
  QByteArray chunk(qsizetype(std::clamp<qint64>(source.size(), 1, kChunk)), Qt::Uninitialized);
  for (;;) {
    const qint64 n = source.read(chunk.data(), chunk.size());
    if (n < 0) {
      target.cancelWriting();
      return fail(source.errorString());
    }
    if (n == 0) break;
    if (target.write(chunk.constData(), n) != n || !target.flush()) {
      target.cancelWriting();
      return fail(target.errorString());
    }
#if defined(__linux__)
    ::sync_file_range(target.handle(), copied, n, SYNC_FILE_RANGE_WRITE);
#endif
    copied += n;
  }
  if (!target.commit()) return fail(target.errorString());
  return true;
}

// ---------------------------------------------------------------------------------------------
// writing

namespace {
// Short texts without a library call: four units a step, then the rest one by one.
inline char16_t* PutUnits(char16_t* To, QStringView Text) {
  const char16_t* from = Text.utf16();
  size_t n = size_t(Text.size());
  for (; n >= 4; n -= 4, from += 4, To += 4) std::memcpy(To, from, 4 * sizeof(char16_t));
  for (; n > 0; --n) *To++ = *from++;
  return To;
}
}  // namespace

char16_t* TSectionItemDatei::LineRoom(size_t Units) {
  // The buffer's whole length is storage; WriteLen of it is in use.
  const size_t need = WriteLen + Units + 2;
  if (need > WriteBuf.size()) WriteBuf.resize(std::max(need, 2 * WriteBuf.size()));
  return WriteBuf.data() + WriteLen;
}

void TSectionItemDatei::EndLine(char16_t* End) {
  End[0] = kCR;
  End[1] = kLF;
  WriteLen = size_t(End + 2 - WriteBuf.data());
  if (WriteLen >= kWriteFlushUnits) FlushOutput();
}

void TSectionItemDatei::AppendLine(QStringView A, QStringView B, QStringView C) {
  // One step for the whole line: a document holds a million of them.
  char16_t* p = LineRoom(size_t(A.size()) + size_t(B.size()) + size_t(C.size()));
  EndLine(PutUnits(PutUnits(PutUnits(p, A), B), C));
}

bool TSectionItemDatei::FlushOutput() {
  if (WriteLen == 0) return true;
  if (!SideWriter) {
    WriteLen = 0;
    WriteFailed = true;
    return false;
  }
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
    for (size_t i = 0; i < WriteLen; ++i) WriteBuf[i] = qToLittleEndian(WriteBuf[i]);
  }
  SideWriter->Put(WriteBuf, WriteLen);  // a failed write is known when writing ends
  WrittenUnits += int64_t(WriteLen);
  WriteLen = 0;
  return true;
}

bool TSectionItemDatei::BeginItemLine(const QString& Section, const QString& Item) {
  if (FMode != pdmWriting) return false;
  if (!ValidKey(Item) || (!SameSection(Section, ActualSection) && !ValidSectionName(Section))) {
    LogGlobal(QStringLiteral("TSectionItemDatei.WriteItemLine(") + Visible(Section) + QStringLiteral(", ") +
              Visible(Item) +
              QStringLiteral(") refused: a key must not hold '=' or a line break or begin with '[', "
                             "a section name must not hold a line break"));
    return false;
  }
  FindSection(Section, kWriteSearchLines, NoLimit);
  return true;
}

void TSectionItemDatei::WriteItemLine(const QString& Section, const QString& Item, QStringView Value) {
  if (BeginItemLine(Section, Item)) AppendLine(Item, u"=", Value);
}

void TSectionItemDatei::WriteBoolean(const QString& Section, const QString& Item, bool Value) {
  WriteItemLine(Section, Item, Value ? u"1" : u"0");
}

void TSectionItemDatei::WriteBoolean(const QString& Section, const QString& Item, bool Value, bool CompValue) {
  if (Value != CompValue) WriteBoolean(Section, Item, Value);
}

void TSectionItemDatei::WriteInteger(const QString& Section, const QString& Item, int64_t Value) {
  if (!BeginItemLine(Section, Item)) return;
  // The digits are made in the line's place: most values of a document are integers.
  char16_t* p = PutUnits(LineRoom(size_t(Item.size()) + 1 + 24), Item);
  *p++ = u'=';
  EndLine(p + IntText(Value, p));
}

void TSectionItemDatei::WriteInteger(const QString& Section, const QString& Item, int64_t Value, int64_t CompValue) {
  if (Value != CompValue) WriteInteger(Section, Item, Value);
}

void TSectionItemDatei::WriteFloat(const QString& Section, const QString& Item, double Value) {
  if (FMode != pdmWriting) return;
  char16_t t[48];
  qsizetype n = 0;
  QString error;
  if (FloatText(Value, t, n, error)) {
    WriteItemLine(Section, Item, QStringView(t, n));
    return;
  }
  LogGlobal(QStringLiteral("TSectionItemDatei.WriteFloat(") + Section + QStringLiteral(", ") + Item +
            QStringLiteral(" = ") + QString(reinterpret_cast<const QChar*>(t), n) + QStringLiteral(") Exception: ") +
            error);
  WriteItemLine(Section, Item, u"0");
}

void TSectionItemDatei::WriteFloat(const QString& Section, const QString& Item, double Value, double CompValue) {
  if (Value != CompValue || std::isnan(Value) || std::isnan(CompValue)) WriteFloat(Section, Item, Value);
}

void TSectionItemDatei::WriteString(const QString& Section, const QString& Item, const QString& Value) {
  if (FMode != pdmWriting) return;
  if (HasLineBreak(Value))
    WriteItemLine(Section, Item, EncodeValueLineBreaks(Value));
  else
    WriteItemLine(Section, Item, Value);
}

void TSectionItemDatei::WriteString(const QString& Section, const QString& Item, const QString& Value,
                                    const QString& CompValue) {
  // Compared exactly: a value that differs only in case (a file name here) must be stored.
  if (Value != CompValue) WriteString(Section, Item, Value);
}

void TSectionItemDatei::WriteText(const QString& Section, const QString& Item, const QString& Value) {
  WriteString(Section, Item, EncodeLineBreaks(Value));
}

void TSectionItemDatei::WriteTRect(const QString& Section, const QString& Item, const TRect& Value) {
  if (FMode != pdmWriting) return;
  char16_t t[4 * 12];
  qsizetype n = 0;
  for (const int32_t v : {Value.Left, Value.Top, Value.Right, Value.Bottom}) {
    n += IntText(v, t + n);
    t[n++] = u';';
  }
  WriteItemLine(Section, Item, QStringView(t, n));
}

void TSectionItemDatei::WriteTFileTime(const QString& Section, const QString& Item, const TFileTime& Value) {
  // Each half as a signed 32-bit number, as older readers expect.
  WriteInteger(Section, Item + QLatin1Char('L'), int32_t(uint32_t(Value)));
  WriteInteger(Section, Item + QLatin1Char('H'), int32_t(uint32_t(Value >> 32)));
}

void TSectionItemDatei::WriteBuffer(const QString& Section, const QString& Item, const void* Value, int32_t Size) {
  if (FMode != pdmWriting) return;
  if (Size < 0 || (Size > 0 && !Value)) {
    LogGlobal(QStringLiteral("TSectionItemDatei.WriteBuffer(") + Section + QStringLiteral(", ") + Item +
              QStringLiteral("): no buffer of %1 bytes").arg(Size));
    return;
  }
  std::u16string text;
  text.reserve(size_t(Size) * 3 + 12);
  AppendCount(text, Size);
  AppendByteGroups(text, static_cast<const uint8_t*>(Value), Size);
  WriteItemLine(Section, Item, QStringView(text.data(), qsizetype(text.size())));
}

void TSectionItemDatei::WriteByteArray(const QString& Section, const QString& Item, const QByteArray& Value) {
  if (FMode != pdmWriting) return;
  std::u16string text;
  text.reserve(size_t(Value.size()) * 3 + 12);
  AppendCount(text, int64_t(Value.size()) - 1);
  AppendByteGroups(text, reinterpret_cast<const uint8_t*>(Value.constData()), Value.size());
  WriteItemLine(Section, Item, QStringView(text.data(), qsizetype(text.size())));
}

void TSectionItemDatei::WriteIntegerArray(const QString& Section, const QString& Item,
                                          const std::vector<int32_t>& Value) {
  if (FMode != pdmWriting) return;
  std::u16string text;
  text.reserve(Value.size() * 6 + 12);
  char16_t t[24];
  text.append(t, size_t(IntText(int64_t(Value.size()) - 1, t)));
  text += u';';
  for (const int32_t v : Value) {
    text.append(t, size_t(IntText(v, t)));
    text += u';';
  }
  WriteItemLine(Section, Item, QStringView(text.data(), qsizetype(text.size())));
}

void TSectionItemDatei::WriteFont(const QString& Section, const TORVFont& Font) {
  WriteString(Section, QStringLiteral("FontName"), Font.Name);
  WriteInteger(Section, QStringLiteral("FontCharSet"), Font.CharSet);
  WriteInteger(Section, QStringLiteral("FontColor"), Font.Color);
  WriteInteger(Section, QStringLiteral("FontHeight"), Font.Height);
  WriteInteger(Section, QStringLiteral("FontPitch"), Font.Pitch);
  WriteInteger(Section, QStringLiteral("FontSize"), Font.Size);
  WriteBoolean(Section, QStringLiteral("FontStyleBold"), Font.Bold);
  WriteBoolean(Section, QStringLiteral("FontStyleItalic"), Font.Italic);
  WriteBoolean(Section, QStringLiteral("FontStyleUnderline"), Font.Underline);
  WriteBoolean(Section, QStringLiteral("FontStyleStrikeOut"), Font.StrikeOut);
}
