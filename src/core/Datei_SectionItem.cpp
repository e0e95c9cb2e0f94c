#include "core/Datei_SectionItem.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#if defined(__linux__)
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

THookSlot<ISectionItemMainWindowHook> g_MainWindowHook{"SectionItemMainWindowHook"};
THookSlot<ISectionItemUIHook> g_UIHook{"SectionItemUIHook"};

const QString kFileSettingsSection = QStringLiteral("ORV-FileSettings");
const QString kWideStringKey = QStringLiteral("Is-WideStringFile");
constexpr uint32_t kDetectLines = 10;
constexpr uint32_t kDetectLineLength = 330;
constexpr uint32_t kWriteSearchLines = 100;
constexpr double kVersionAtStart = 5.80;

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// The first index from I below Stop whose unit is a control character up to CR (line ends and
// NUL are among them); Stop when there is none. Eight units at a time where SSE2 is there.
qsizetype SkipPlainUnits(const char16_t* P, qsizetype I, qsizetype Stop) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(short(kCR));
  const __m128i zero = _mm_setzero_si128();
  while (I + 8 <= Stop) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
    // Unsigned saturation: zero exactly where the unit is at most CR.
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, cr), zero));
    if (mask != 0) return I + qsizetype(__builtin_ctz(unsigned(mask)) / 2);
    I += 8;
  }
#endif
  while (I < Stop && P[I] > kCR) ++I;
  return I;
}

// Key texts are short: compared in place, four units at a time, rather than through a call.
inline bool SameUnits(const char16_t* A, const char16_t* B, size_t N) {
  for (; N >= 4; N -= 4, A += 4, B += 4) {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, A, 8);
    std::memcpy(&b, B, 8);
    if (a != b) return false;
  }
  for (; N > 0; --N)
    if (*A++ != *B++) return false;
  return true;
}

// The bit of a key in a section's key signs.
inline uint64_t KeySign(const char16_t* Key, size_t N) {
  return uint64_t(1) << ((N * 7 + (N > 0 ? Key[0] * 3u + Key[N - 1] : 0u)) & 63);
}

// As SkipPlainUnits, stopping at '=' too: a line's key and its line end in one pass.
qsizetype SkipKeyUnits(const char16_t* P, qsizetype I, qsizetype Stop) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(short(kCR));
  const __m128i eq = _mm_set1_epi16(short(u'='));
  const __m128i zero = _mm_setzero_si128();
  while (I + 8 <= Stop) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, cr), zero), _mm_cmpeq_epi16(v, eq));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return I + qsizetype(__builtin_ctz(unsigned(mask)) / 2);
    I += 8;
  }
#endif
  while (I < Stop && P[I] > kCR && P[I] != u'=') ++I;
  return I;
}
constexpr char16_t kFF = 0x000C;
constexpr char16_t kVT = 0x000B;

constexpr qsizetype kFirstReadBlockUnits = 8 * 1024;  // the form test reads a few KB only
constexpr qsizetype kReadBlockUnits = 128 * 1024;
constexpr qsizetype kMaxReadBlockUnits = qsizetype(1) << 28;
constexpr size_t kWriteFlushUnits = 256 * 1024;

void LogGlobal(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global")); }

QString Visible(const QString& S) {
  QString r = S;
  r.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  r.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return r;
}

bool HasLineBreak(QStringView S) {
  for (const QChar c : S)
    if (c.unicode() == kCR || c.unicode() == kLF) return true;
  return false;
}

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

QString DecodeValueLineBreaks(QStringView S) {
  bool any = false;
  for (const QChar c : S)
    if (c.unicode() == kFF || c.unicode() == kVT) any = true;
  if (!any) return S.toString();
  QString out;
  out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t c = S[i].unicode();
    const char16_t next = i + 1 < S.size() ? S[i + 1].unicode() : 0;
    if (c == kFF && next == kVT) {
      out += QLatin1String("\r\n");
      ++i;
    } else if (c == kFF && next == kFF) {
      out += QChar(kCR);
      ++i;
    } else if (c == kVT && next == kVT) {
      out += QChar(kLF);
      ++i;
    } else {
      out += QChar(c);
    }
  }
  return out;
}

// Decimal digits of an integer as UTF-16 units; Out holds at least 24 units.
qsizetype IntText(int64_t Value, char16_t* Out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char16_t t[24];
  qsizetype i = 24;
  uint64_t u = Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value);
  for (; u >= 100; u /= 100) {
    const size_t k = size_t(u % 100) * 2;
    t[--i] = char16_t(kPairs[k + 1]);
    t[--i] = char16_t(kPairs[k]);
  }
  if (u >= 10) {
    t[--i] = char16_t(kPairs[u * 2 + 1]);
    t[--i] = char16_t(kPairs[u * 2]);
  } else {
    t[--i] = char16_t(u'0' + u);
  }
  if (Value < 0) t[--i] = u'-';
  const qsizetype n = 24 - i;
  std::memcpy(Out, t + i, size_t(n) * sizeof(char16_t));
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

// Three digits 000..255 at At; anything else (also a group cut off) is 0.
uint8_t ByteGroup(QStringView S, qsizetype At) {
  if (At < 0 || At + 3 > S.size()) return 0;
  int v = 0;
  for (qsizetype k = 0; k < 3; ++k) {
    const char16_t c = S[At + k].unicode();
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v <= 255 ? uint8_t(v) : 0;
}

// The count in front of the byte groups: three characters in the older form; a longer count
// (1000 and more) is told apart by the value's length, as its groups follow it unseparated.
// Groups = Count + Extra. False when the count is no valid integer.
bool ReadGroupCount(QStringView S, int64_t Extra, int64_t& Count, qsizetype& DataStart) {
  int64_t power = 1000;  // smallest count with d digits
  for (qsizetype d = 4; d <= 18 && d <= S.size(); ++d, power *= 10) {
    if ((S.size() - d) % 3 != 0) continue;
    const int64_t n = (S.size() - d) / 3 - Extra;
    if (n < power || n >= power * 10) continue;
    int64_t text = 0;
    bool digits = true;
    for (qsizetype k = 0; k < d && digits; ++k) {
      const char16_t c = S[k].unicode();
      digits = c >= u'0' && c <= u'9';
      text = text * 10 + (c - u'0');
    }
    if (digits && text == n) {
      Count = n;
      DataStart = d;
      return true;
    }
  }
  bool ok = false;
  const int v = S.left(3).toInt(&ok);
  if (!ok) return false;
  Count = v;
  DataStart = 3;
  return true;
}

// The text up to the next ';' from Pos (the rest when there is none); Pos moves behind it.
QStringView NextPart(QStringView S, qsizetype& Pos) {
  if (Pos >= S.size()) {
    Pos = S.size() + 1;
    return {};
  }
  const qsizetype semi = S.indexOf(QLatin1Char(';'), Pos);
  const qsizetype end = semi < 0 ? S.size() : semi;
  const QStringView part = S.mid(Pos, end - Pos);
  Pos = end + 1;
  return part;
}

// Plain ASCII numbers go through from_chars; Qt's parser (blanks, '+') takes the rest.
bool AsciiDigits(QStringView S, char* Out, size_t Capacity) {
  if (S.isEmpty() || size_t(S.size()) >= Capacity) return false;
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t c = S[i].unicode();
    if (c > 0x7F || c <= u' ' || c == u'+') return false;
    Out[i] = char(c);
  }
  return true;
}

bool ParseInteger(QStringView S, int64_t& Value) {
  // Up to 18 plain digits after an optional '-' cannot overflow: read them in place.
  const char16_t* p = S.utf16();
  const qsizetype n = S.size();
  const qsizetype first = n > 0 && p[0] == u'-' ? 1 : 0;
  if (n > first && n - first <= 18) {
    uint64_t v = 0;
    qsizetype i = first;
    for (; i < n; ++i) {
      const unsigned d = unsigned(p[i]) - unsigned(u'0');
      if (d > 9) break;
      v = v * 10 + d;
    }
    if (i == n) {
      Value = first ? -int64_t(v) : int64_t(v);
      return true;
    }
  }
  char b[32];
  if (AsciiDigits(S, b, sizeof b)) {
    const auto r = std::from_chars(b, b + S.size(), Value);
    if (r.ec == std::errc() && r.ptr == b + S.size()) return true;
  }
  bool ok = false;
  const qlonglong q = S.toLongLong(&ok, 10);
  if (ok) Value = q;
  return ok;
}

bool ParseFloat(QStringView S, double& Value) {
  char b[64];
  if (AsciiDigits(S, b, sizeof b)) {
    const auto r = std::from_chars(b, b + S.size(), Value);
    if (r.ec == std::errc() && r.ptr == b + S.size()) return true;
  }
  bool ok = false;
  const double d = S.toDouble(&ok);
  if (ok) {
    Value = d;
    return true;
  }
  // Older files written under a ',' locale.
  if (S.contains(QLatin1Char(',')) && !S.contains(QLatin1Char('.'))) {
    QString t = S.toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d2 = t.toDouble(&ok);
    if (ok) {
      Value = d2;
      return true;
    }
  }
  return false;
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

bool ValidSectionName(const QString& Section) { return !HasLineBreak(Section); }

// Callers pass the same text object for all keys of a section: equal storage is equal text.
bool SameSection(const QString& Section, const QString& Current) {
  if (Section.size() != Current.size()) return false;
  // Equal texts are equal without case too: one comparison serves both.
  return Section.constData() == Current.constData() || SameTextCI(Section, Current);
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

void SetSectionItemMainWindowHook(ISectionItemMainWindowHook* Hook) { g_MainWindowHook.Set(Hook); }

void SetSectionItemUIHook(ISectionItemUIHook* Hook) { g_UIHook.Set(Hook); }

// The side file on the disk while the document's next lines are built: each block goes to a
// thread of its own, which writes it and starts its writeback at once, so the commit's sync
// waits for the last block only and the text is written once.
class TSideFileWriter {
 public:
  // A new file under Name. An older one is unlinked, never emptied: after a commit it is the
  // document's own file under a second name.
  bool Open(const QString& Name) {
    const QByteArray name = QFile::encodeName(Name);
    if (::unlink(name.constData()) != 0 && errno != ENOENT) return Fail(errno);
    FFd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return FFd >= 0 || Fail(errno);
  }
  ~TSideFileWriter() {
    Stop();
    if (FFd >= 0) ::close(FFd);
  }
  TSideFileWriter() = default;
  TSideFileWriter(const TSideFileWriter&) = delete;
  TSideFileWriter& operator=(const TSideFileWriter&) = delete;

  // Takes Block's first Units; Block comes back as a spare buffer of the same size.
  void Put(std::vector<char16_t>& Block, size_t Units) {
    std::unique_lock lock(FLock);
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
    // A disk slower than the building holds the builder, not the memory.
    FRoom.wait(lock, [&] { return FQueue.size() < kMostQueued; });
    const size_t size = Block.size();
    FQueue.emplace_back(std::move(Block), Units);
    if (FSpare.empty()) {
      Block.assign(size, 0);
    } else {
      Block = std::move(FSpare.back());
      FSpare.pop_back();
    }
    FWake.notify_one();
  }
  // Writes the last Units of Last after every block handed over, and puts the file on the
  // disk. False (errno in Error()) when any write or the sync failed.
  bool Finish(const char16_t* Last, size_t Units) {
    Stop();
    if (!FFailed) WriteAll(Last, Units);
    if (!FFailed && ::fdatasync(FFd) != 0) Fail(errno);
    return !FFailed;
  }
  int Error() const { return FError; }

 private:
  static constexpr size_t kMostQueued = 64;

  bool Fail(int Error) {
    if (!FFailed) FError = Error;
    FFailed = true;
    return false;
  }
  void WriteAll(const char16_t* Units, size_t Count) {
    const char* p = reinterpret_cast<const char*>(Units);
    size_t left = Count * sizeof(char16_t);
    const off_t start = FOffset;
    while (left > 0) {
      const ssize_t n = ::write(FFd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Fail(n < 0 ? errno : ENOSPC);
        return;
      }
      p += n;
      left -= size_t(n);
      FOffset += n;
    }
#if defined(__linux__)
    ::sync_file_range(FFd, start, FOffset - start, SYNC_FILE_RANGE_WRITE);
#endif
  }
  void Run() {
    std::unique_lock lock(FLock);
    for (;;) {
      FWake.wait(lock, [&] { return FEnd || !FQueue.empty(); });
      if (FQueue.empty()) return;
      auto [block, units] = std::move(FQueue.front());
      FQueue.pop_front();
      FRoom.notify_one();
      lock.unlock();
      // After a failure the rest is dropped: the file will not be committed.
      if (!FFailed) WriteAll(block.data(), units);
      lock.lock();
      FSpare.push_back(std::move(block));
    }
  }
  void Stop() {
    if (!FThread.joinable()) return;
    {
      const std::scoped_lock lock(FLock);
      FEnd = true;
    }
    FWake.notify_one();
    FThread.join();
  }

  int FFd = -1;
  off_t FOffset = 0;
  // Written by the writer thread only while it runs, read after it has joined.
  bool FFailed = false;
  int FError = 0;
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FWake, FRoom;
  std::deque<std::pair<std::vector<char16_t>, size_t>> FQueue;
  std::vector<std::vector<char16_t>> FSpare;
  bool FEnd = false;
};

// ---------------------------------------------------------------------------------------------
// life cycle and modes

TSectionItemDatei::TSectionItemDatei() = default;

TSectionItemDatei::~TSectionItemDatei() {
  try {
    ResetMode();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSectionItemDatei.Destroy"), FDateiName, QString::fromUtf8(e.what()));
  }
  FreeAndNilLogged(FileStream);
  delete SideWriter;
}

void TSectionItemDatei::SetDateiName(const QString& Value) {
  if (FMode != pdmIdle) return;
  // Compared exactly: on this platform names that differ in case are different files.
  if (Value == FDateiName) return;
  FDateiName = Value;
  SavingDateiName = Value.isEmpty() ? QString() : Value + QStringLiteral("_Backup_Actual");
}

void TSectionItemDatei::SetMode(TSectionItemDateiMode Value) {
  if (Value == FMode) return;
  if (ISectionItemMainWindowHook* hook = g_MainWindowHook.Installed()) hook->ClearCanceledAll();
  switch (Value) {
    case pdmReading: PrepareReading(); break;
    case pdmWriting: PrepareWriting(); break;
    case pdmIdle: ResetMode(); break;
  }
}

bool TSectionItemDatei::IsReadOnly() {
  if (SideWriter) return false;
  if (FileStream) return FileStream->IsReadOnly();
  if (!FileExistsEx(FDateiName)) return false;
  try {
    TQMTStringFileStream probe(FDateiName, fmOpenReadWrite, FBuffered);
    return !probe.IsOpen() || probe.IsReadOnly();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSectionItemDatei.IsReadOnly"), FDateiName, QString::fromUtf8(e.what()));
    return true;
  }
}

void TSectionItemDatei::CloseStream() {
  FreeAndNilLogged(FileStream);
  ReadBufUnits = 0;
  ReadBufferPosition = 0;
  ReadPosition = 0;
  ReadEnd = 0;
  ReadBlockUnits = kFirstReadBlockUnits;
  Line8.clear();
  OddInputLogged = false;
}

bool TSectionItemDatei::PrepareReading() {
  if (FMode == pdmReading) return true;
  try {
    // A document being written is committed first, also one whose file does not exist yet.
    if (FMode == pdmWriting) ResetMode();
    if (!FileExistsEx(FDateiName)) {
      FMode = pdmIdle;
      if (EvIsNewFile) EvIsNewFile(this);
      return false;
    }
    ResetMode();
    FileStream = new TQMTStringFileStream(FDateiName, fmOpenReadWrite, FBuffered);
    if (FileStream->IsOpen()) {
      FMode = pdmReading;
      FWideStringMode = true;
      const int64_t size = FileStream->Size();
      ReadEnd = size - (size % 2);
      OddInputLogged = true;  // the form test reads 8-bit files as garbage; say nothing of it
      const bool wide = ReadBoolean(kFileSettingsSection, kWideStringKey, false, kDetectLines, kDetectLineLength);
      OddInputLogged = false;
      if (wide) {
        if (size % 2 != 0)
          LogGlobal(QStringLiteral("TSectionItemDatei.PrepareReading(") + FDateiName +
                    QStringLiteral("): odd byte at the end ignored (file cut off?)"));
      } else {
        CloseStream();
        ResetMode();
        FWideStringMode = false;
        FileStream = new TQMTStringFileStream(FDateiName, fmOpenReadWrite, FBuffered);
        if (FileStream->IsOpen()) {
          ReadEnd = FileStream->Size();
          LogGlobal(QStringLiteral("TSectionItemDatei.PrepareReading(") + FDateiName +
                    QStringLiteral("): no wide-string file settings, read as 8-bit text"));
        }
      }
    }
    if (FileStream && FileStream->IsOpen()) {
      FMode = pdmReading;
      FileStream->SetPosition(0);
      return true;
    }
    ResetMode();
    return false;
  } catch (const std::exception& e) {
    LogGlobal(QStringLiteral("TSectionItemDatei.PrepareReading exception: ") + QString::fromUtf8(e.what()));
    CloseStream();
    ResetMode();
    return false;
  }
}

int64_t TSectionItemDatei::BoundSectionCount(int64_t Count, const QString& What) const {
  if (FMode != pdmReading) return 0;
  const int64_t most = ReadEnd / (FWideStringMode ? 8 : 4);
  if (Count <= most) return Count;
  LogGlobal(QStringLiteral("TSectionItemDatei(") + FDateiName + QStringLiteral("): ") + What +
            QStringLiteral(" %1 is more than the file can hold, %2 read").arg(Count).arg(most));
  return most;
}

bool TSectionItemDatei::PrepareWriting() {
  if (FMode == pdmWriting) return true;
  ResetMode();
  Version_Merker = kVersionAtStart;
  try {
    SideWriter = new TSideFileWriter;
    if (SideWriter->Open(SavingDateiName)) {
      FMode = pdmWriting;
      FWideStringMode = true;
      WriteFailed = false;
      WriteLen = 0;
      if (WriteBuf.size() < 4096) WriteBuf.resize(4096);  // grows to the flush size only for large documents
      WriteBoolean(kFileSettingsSection, kWideStringKey, true);
      return true;
    }
    LogGlobal(QStringLiteral("TSectionItemDatei.PrepareWriting: [") + SavingDateiName +
              QStringLiteral("] cannot be created: ") + QString::fromLocal8Bit(std::strerror(SideWriter->Error())));
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSectionItemDatei.PrepareWriting"), SavingDateiName,
                       QString::fromUtf8(e.what()));
  }
  delete SideWriter;
  SideWriter = nullptr;
  CloseStream();
  ResetMode();
  return false;
}

void TSectionItemDatei::ResetMode() {
  if (ISectionItemMainWindowHook* hook = g_MainWindowHook.Installed()) hook->ClearCanceledAll();
  ShowProgressBar_Mode = false;
  ProgressShownPosition = -1;
  if (ProgressDialog_Showing) {
    ProgressDialog_Showing = false;
    if (ISectionItemUIHook* ui = g_UIHook.Installed()) ui->ProgressHide(false);
  }
  const bool wasWriting = FMode == pdmWriting;
  if (wasWriting && SideWriter) {
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
      for (size_t i = 0; i < WriteLen; ++i) WriteBuf[i] = qToLittleEndian(WriteBuf[i]);
    }
    if (!SideWriter->Finish(WriteBuf.data(), WriteFailed ? 0 : WriteLen) && !WriteFailed) {
      WriteFailed = true;
      LogGlobal(QStringLiteral("TSectionItemDatei.ResetMode: writing [") + SavingDateiName +
                QStringLiteral("]: ") + QString::fromLocal8Bit(std::strerror(SideWriter->Error())));
    }
  }

  MaxSectionFilePosition = 0;
  ActualSectionFilePosition = 0;
  ActualSection.clear();
  SectionList.clear();
  ActualItems.clear();
  SectionText.clear();
  SectionInReadBuf = false;
  SectionUnits = nullptr;
  CloseStream();
  WriteLen = 0;

  if (wasWriting && QFileInfo::exists(SavingDateiName)) {
    bool saved = false;
    if (WriteFailed) {
      // A side file that missed lines must not replace a good document.
      LogGlobal(QStringLiteral("TSectionItemDatei.ResetMode: writing [") + SavingDateiName +
                QStringLiteral("] failed, [") + FDateiName + QStringLiteral("] left unchanged"));
    } else {
      saved = CommitSideFile();
    }
    if (!saved) {
      const QString caption = QStringLiteral("Saving failed for: \r\n") + SavingDateiName;
      if (ISectionItemUIHook* ui = g_UIHook.Installed())
        ui->MessageBox(QStringLiteral("Program error"), caption, 0, 20000);
      else
        LogGlobal(QStringLiteral("Program error - ") + Visible(caption));
    }
  }
  delete SideWriter;
  SideWriter = nullptr;
  WriteFailed = false;
  FMode = pdmIdle;
}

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

// Asked before a progress text is built: one text per section would otherwise cost an
// allocation per section when no progress window can show it.
bool TSectionItemDatei::ProgressWanted() const {
  return ShowProgressBar_Mode && g_UIHook.Installed() && !ProgramNotRunning.load();
}

void TSectionItemDatei::ShowProgressText(const QString& Text) {
  ISectionItemUIHook* ui = g_UIHook.Installed();
  if (!ui) return;
  if (ProgramNotRunning.load()) return;
  const bool reading = FMode == pdmReading;
  if (!ProgressDialog_Showing) {
    const QString name = ExtractFileNameEx(FDateiName);
    ui->ProgressSetTitel((reading ? QStringLiteral("Loading: ") : QStringLiteral("Saving: ")) + name);
    ui->ProgressSetText2(QStringLiteral("Press ESC to stop"));
    if (reading) ui->ProgressSetMaxProgress(FileStream ? FileStream->Size() : 1);
    ui->ProgressShow();
    ProgressDialog_Showing = true;
  }
  ui->ProgressSetText1(Text);
  if (reading) ui->ProgressSetProgress(ActualSectionFilePosition);
}

// ---------------------------------------------------------------------------------------------
// reading

void TSectionItemDatei::NoteOddInput(bool CutByEnd) {
  if (OddInputLogged) return;
  OddInputLogged = true;
  LogGlobal(QStringLiteral("TSectionItemDatei(") + FDateiName + QStringLiteral("): ") +
            (CutByEnd ? QStringLiteral("the file ends inside a line (cut off?)")
                      : QStringLiteral("binary data at position %1, not a text document").arg(ReadPosition)));
}

void TSectionItemDatei::KeepSectionText() {
  if (!SectionInReadBuf) return;
  SectionInReadBuf = false;
  SectionText.assign(ReadBuf.data() + SectionBufStart, size_t(SectionBufUnits));
  SectionUnits = SectionText.data();
}

bool TSectionItemDatei::RefillWide(qsizetype KeepFrom) {
  KeepSectionText();
  // One unit per two bytes in the UTF-16 form, per byte in the 8-bit form.
  const int64_t unitBytes = FWideStringMode ? 2 : 1;
  const qsizetype keep = ReadBufUnits - KeepFrom;
  if (KeepFrom > 0 && keep > 0)
    std::memmove(ReadBuf.data(), ReadBuf.data() + KeepFrom, size_t(keep) * sizeof(char16_t));
  ReadBufferPosition += int64_t(KeepFrom) * unitBytes;
  ReadBufUnits = keep;
  // A line longer than the buffer doubles it, so a long line costs linear time.
  const qsizetype block = std::min(std::max(ReadBlockUnits, keep), kMaxReadBlockUnits);
  ReadBlockUnits = std::min(ReadBlockUnits * 2, kReadBlockUnits);
  const int64_t from = ReadBufferPosition + int64_t(keep) * unitBytes;
  const int64_t bytes = std::min<int64_t>(int64_t(block) * unitBytes, ReadEnd - from);
  if (bytes <= 0 || !FileStream) return false;
  // No larger than what is left of the file: small documents are read often.
  const qsizetype want = qsizetype((bytes + unitBytes - 1) / unitBytes);
  if (qsizetype(ReadBuf.size()) < keep + want) ReadBuf.resize(size_t(keep + want));
  FileStream->SetPosition(from);
  if (!FWideStringMode) {
    if (qsizetype(ReadBuf8.size()) < want) ReadBuf8.resize(size_t(want));
    const uint32_t got = FileStream->ReadBuffer(ReadBuf8.data(), uint32_t(bytes));
    AnsiToUtf16(ReadBuf8.data(), qsizetype(got), ReadBuf.data() + keep);
    ReadBufUnits += qsizetype(got);
    return got > 0;
  }
  const uint32_t got = FileStream->ReadBuffer(ReadBuf.data() + keep, uint32_t(bytes)) & ~1u;
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
    for (qsizetype k = keep; k < keep + qsizetype(got / 2); ++k) ReadBuf[k] = qFromLittleEndian(ReadBuf[k]);
  }
  ReadBufUnits += qsizetype(got / 2);
  return got > 0;
}

bool TSectionItemDatei::NextLineWide(QStringView& Line, uint32_t Limit) {
  // A shift, not a division by the unit size: this runs for every line.
  const int unitShift = FWideStringMode ? 1 : 0;
  const int64_t unitBytes = int64_t(1) << unitShift;
  qsizetype i = 0;
  for (;;) {  // line ends left by the previous line, and empty lines
    if (ReadPosition >= ReadEnd) return false;
    if (ReadPosition < ReadBufferPosition || ReadPosition >= ReadBufferPosition + (int64_t(ReadBufUnits) << unitShift)) {
      ReadBufferPosition = ReadPosition;
      ReadBufUnits = 0;
      if (!RefillWide(0)) {
        ReadPosition = ReadEnd;
        return false;
      }
    }
    i = qsizetype((ReadPosition - ReadBufferPosition) >> unitShift);
    const char16_t* p = ReadBuf.data();
    while (i < ReadBufUnits && (p[i] == kCR || p[i] == kLF)) ++i;
    ReadPosition = ReadBufferPosition + int64_t(i) * unitBytes;
    if (i < ReadBufUnits) break;
  }
  qsizetype start = i;
  const bool limited = Limit != 0 && Limit != NoLimit;
  bool binary = false;
  bool cutByEnd = false;
  for (;;) {
    const char16_t* p = ReadBuf.data();
    const qsizetype stop = limited ? std::min<qsizetype>(ReadBufUnits, start + qsizetype(Limit)) : ReadBufUnits;
    while ((i = SkipPlainUnits(p, i, stop)) < stop) {
      const char16_t c = p[i];
      if (c == kCR || c == kLF) break;
      if (c == 0) binary = true;
      ++i;
    }
    if (i < stop || (limited && i - start >= qsizetype(Limit))) break;
    // The buffer moves the line to its front whether or not more of the file came.
    const bool more = RefillWide(start);
    i -= start;
    start = 0;
    if (!more) {
      cutByEnd = true;
      break;
    }
  }
  Line = QStringView(ReadBuf.data() + start, i - start);
  ReadPosition = ReadBufferPosition + int64_t(i) * unitBytes;
  // Old 8-bit files often lack the last line end: only binary data is worth a line there.
  const bool cutNoted = cutByEnd && FWideStringMode;
  if (binary || cutNoted) NoteOddInput(cutNoted && !binary);
  return true;
}

bool TSectionItemDatei::NextLine(QStringView& Line, uint32_t Limit) {
  if (!FileStream) return false;
  // The 8-bit form goes through the same buffer, one unit per byte; a line cut by a length
  // limit keeps the stream's own line reader, whose cut falls at its 255-byte pieces.
  if (FWideStringMode || Limit == NoLimit) return NextLineWide(Line, Limit);
  if (ReadPosition >= ReadEnd) return false;
  FileStream->SetPosition(ReadPosition);
  FileStream->ReadLine(Line8, Limit);
  const int64_t next = FileStream->Position();
  if (next <= ReadPosition) {
    ReadPosition = ReadEnd;
    return false;
  }
  ReadPosition = next;
  Line = Line8;
  if (Line8.contains(QChar(0))) NoteOddInput(false);
  return true;
}

bool TSectionItemDatei::FindSection(const QString& Section, uint32_t SearchRangeLinesLimit,
                                    uint32_t SearchRangeLineLengthLimit) {
  switch (FMode) {
    case pdmReading:
      return FindSectionReading(Section, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
    case pdmWriting: {
      if (SameSection(Section, ActualSection)) return true;
      if (!ValidSectionName(Section)) {
        LogGlobal(QStringLiteral("TSectionItemDatei.FindSection(") + Visible(Section) +
                  QStringLiteral(") refused: a section name must not hold a line break"));
        return false;
      }
      if (ProgressWanted())
        ShowProgressText(QStringLiteral("Writing Section") + QLatin1Char('[') + Section + QLatin1Char(']'));
      AppendLine(u"[", Section, u"]");
      ActualSection = Section;
      return false;
    }
    case pdmIdle: break;
  }
  return false;
}

bool TSectionItemDatei::FindSectionReading(const QString& Section, uint32_t SearchRangeLinesLimit,
                                           uint32_t SearchRangeLineLengthLimit) {
  if (SameSection(Section, ActualSection)) return true;
  return SearchSection(Section, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
}

bool TSectionItemDatei::SearchSection(const QString& Section, uint32_t SearchRangeLinesLimit,
                                      uint32_t SearchRangeLineLengthLimit) {
  if (const auto cached = SectionList.find(Section); cached != SectionList.end()) {
    ActualSection = Section;
    ActualSectionFilePosition = cached->second;
    SectionList.erase(cached);
    if (ReadProgressDue(ActualSectionFilePosition))
      ShowProgressText(QStringLiteral("Reading cached section[") + Section + QStringLiteral("]..."));
    LoadSectionItems(ActualSectionFilePosition);
    return true;
  }

  const int64_t size = ReadEnd;
  ReadPosition = MaxSectionFilePosition;
  FSearchRangeLines = 0;
  QStringView line;
  while (ReadPosition < size && uint32_t(FSearchRangeLines) < SearchRangeLinesLimit) {
    if (!NextLine(line, SearchRangeLineLengthLimit)) break;
    if (!line.isEmpty() && line[0] == QLatin1Char('[')) {
      const int64_t behind = ReadPosition;
      MaxSectionFilePosition = std::max(MaxSectionFilePosition, behind);
      const QStringView name = line.size() >= 2 ? line.mid(1, line.size() - 2) : QStringView();
      // A view for the comparison; no copy unless the name goes into the cache.
      const QString nameText = QString::fromRawData(name.data(), name.size());
      const bool same =
          name.size() == Section.size() &&
          (name.isEmpty() ||
           std::memcmp(name.data(), Section.constData(), size_t(name.size()) * sizeof(QChar)) == 0 ||
           SameTextCI(nameText, Section));
      if (same) {
        ActualSection = Section;
        ActualSectionFilePosition = behind;
        if (ReadProgressDue(behind))
          ShowProgressText(QStringLiteral("Reading section[") + nameText + QStringLiteral("]..."));
        LoadSectionItems(behind);
        return true;
      }
      if (ReadProgressDue(behind))
        ShowProgressText(QStringLiteral("Searching section[") + Section + QStringLiteral("]... (Adding[") +
                         nameText + QStringLiteral("] to cache)"));
      SectionList.try_emplace(name.toString(), behind);  // a name seen before keeps its first place
    }
    ++FSearchRangeLines;
  }
  MaxSectionFilePosition = size;
  return false;
}

void TSectionItemDatei::LoadSectionItems(int64_t Position) {
  ActualItems.clear();
  ItemCursor = 0;
  SectionKeysRepeat = false;
  uint64_t keySigns = 0;
  SectionText.clear();
  SectionInReadBuf = false;
  SectionUnits = nullptr;
  // The lines are scanned where they lie in ReadBuf, which keeps the whole section from its
  // first line on when it refills: keys and values index the section's own units, no copy.
  const int unitShift = FWideStringMode ? 1 : 0;
  ReadPosition = Position;
  if (ReadPosition < ReadEnd &&
      (ReadPosition < ReadBufferPosition || ReadPosition >= ReadBufferPosition + (int64_t(ReadBufUnits) << unitShift))) {
    ReadBufferPosition = ReadPosition;
    ReadBufUnits = 0;
    if (!RefillWide(0)) ReadPosition = ReadEnd;
  }
  bool atEnd = ReadPosition >= ReadEnd;
  qsizetype base = atEnd ? 0 : qsizetype((ReadPosition - ReadBufferPosition) >> unitShift);
  qsizetype i = base;
  bool binary = false;
  bool cutByEnd = false;
  // Moves the section to the front of the buffer and reads on; false at the end of the file.
  auto refill = [&](qsizetype& LineStart, qsizetype& Eq) {
    const bool more = RefillWide(base);
    i -= base;
    LineStart -= base;
    if (Eq >= 0) Eq -= base;
    base = 0;
    return more;
  };
  while (!atEnd) {
    qsizetype lineStart = i;
    qsizetype eq = -1;
    // Line ends left by the previous line, and empty lines.
    while (i < ReadBufUnits && (ReadBuf[size_t(i)] == kCR || ReadBuf[size_t(i)] == kLF)) ++i;
    if (i == ReadBufUnits) {
      if (!refill(lineStart, eq)) {
        atEnd = true;
        break;
      }
      continue;
    }
    if (ReadBuf[size_t(i)] == u'[') {
      // The lines read hold no header, so a search may begin at this one.
      MaxSectionFilePosition = std::max(MaxSectionFilePosition, ReadBufferPosition + (int64_t(i) << unitShift));
      ReadPosition = ReadBufferPosition + (int64_t(i) << unitShift);
      break;
    }
    lineStart = i;
    for (;;) {
      const char16_t* p = ReadBuf.data();
      i = eq < 0 ? SkipKeyUnits(p, i, ReadBufUnits) : SkipPlainUnits(p, i, ReadBufUnits);
      if (i < ReadBufUnits) {
        const char16_t c = p[i];
        if (c == kCR || c == kLF) break;
        if (c == u'=') {
          if (eq < 0) eq = i;
        } else if (c == 0) {
          binary = true;
        }
        ++i;
        continue;
      }
      if (!refill(lineStart, eq)) {
        cutByEnd = true;
        break;
      }
    }
    if (uint64_t(i - base) > UINT32_MAX) {
      LogGlobal(QStringLiteral("TSectionItemDatei.LoadSectionItems(") + ActualSection +
                QStringLiteral("): section too large, the rest is ignored"));
      break;
    }
    const auto from = uint32_t(lineStart - base);
    const auto length = uint32_t(i - lineStart);
    TTextRange key{from, length};
    TTextRange value = key;  // a line without '=' is key and value at once
    if (eq >= 0) {
      key.Length = uint32_t(eq - lineStart);
      value = TTextRange{uint32_t(eq - base) + 1, uint32_t(i - eq - 1)};
    }
    if (ActualItems.size() < kLinearItemSearch) {
      // Equal keys have equal signs: only then are the entries before compared.
      const char16_t* k = ReadBuf.data() + lineStart;
      const uint32_t n = key.Length;
      const uint64_t sign = KeySign(k, n);
      if ((keySigns & sign) != 0 && !SectionKeysRepeat)
        for (const TItemEntry& e : ActualItems)
          if (e.Key.Length == n && SameUnits(ReadBuf.data() + base + e.Key.Start, k, n)) SectionKeysRepeat = true;
      keySigns |= sign;
    }
    ActualItems.push_back(TItemEntry{key, value});
    if (cutByEnd) {
      atEnd = true;
      break;
    }
  }
  if (atEnd) {
    // Nothing but items up to the end: later searches need not read them again.
    MaxSectionFilePosition = std::max(MaxSectionFilePosition, ReadEnd);
    ReadPosition = ReadEnd;
  }
  SectionKeySigns = keySigns;
  SectionInReadBuf = !ActualItems.empty();
  SectionBufStart = base;
  SectionBufUnits = SectionInReadBuf ? i - base : 0;
  SectionUnits = SectionInReadBuf ? ReadBuf.data() + base : nullptr;
  // Old 8-bit files often lack the last line end: only binary data is worth a line there.
  const bool cutNoted = cutByEnd && FWideStringMode;
  if (binary || cutNoted) NoteOddInput(cutNoted && !binary);
  // A small section (a command's) is searched in file order; a large one gets a hash table
  // of its keys, filled in file order so the first of equal keys holds the slot and wins.
  if (ActualItems.size() <= kLinearItemSearch) return;
  size_t slotCount = 64;
  while (slotCount < ActualItems.size() * 2) slotCount *= 2;
  ItemSlots.assign(slotCount, 0);
  ItemSlotMask = uint32_t(slotCount - 1);
  const char16_t* text = SectionUnits;
  for (uint32_t e = 0; e < uint32_t(ActualItems.size()); ++e) {
    const TTextRange& k = ActualItems[e].Key;
    for (uint32_t at = KeyHash(text + k.Start, k.Length) & ItemSlotMask;; at = (at + 1) & ItemSlotMask) {
      if (ItemSlots[at] == 0) {
        ItemSlots[at] = e + 1;
        break;
      }
      const TTextRange& o = ActualItems[ItemSlots[at] - 1].Key;
      if (o.Length == k.Length && std::memcmp(text + o.Start, text + k.Start, k.Length * sizeof(char16_t)) == 0)
        break;
    }
  }
}

uint32_t TSectionItemDatei::KeyHash(const char16_t* Key, size_t Length) {
  uint32_t h = 2166136261u;  // FNV-1a over the units
  for (size_t i = 0; i < Length; ++i) h = (h ^ Key[i]) * 16777619u;
  return h;
}

// Most reads ask for the section of the read before and for the key written after the last
// one found: that answer takes no walk and no call.
inline bool TSectionItemDatei::FindItemValue(const QString& Section, const QString& Item, QStringView& Value,
                                             uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit) {
  if (FMode != pdmReading) return false;
  if (ItemCursor < ActualItems.size() && ActualItems.size() <= kLinearItemSearch && !SectionKeysRepeat &&
      Section.constData() == ActualSection.constData() && Section.size() == ActualSection.size()) {
    const TItemEntry& e = ActualItems[ItemCursor];
    if (e.Key.Length == size_t(Item.size()) &&
        SameUnits(SectionUnits + e.Key.Start, reinterpret_cast<const char16_t*>(Item.constData()), size_t(Item.size()))) {
      ++ItemCursor;
      Value = RangeView(e.Value);
      return true;
    }
  }
  return SearchItemValue(Section, Item, Value, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
}

bool TSectionItemDatei::SearchItemValue(const QString& Section, const QString& Item, QStringView& Value,
                                        uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit) {
  if (!SameSection(Section, ActualSection)) {
    if (!SearchSection(Section, SearchRangeLinesLimit, SearchRangeLineLengthLimit)) return false;
    // A section just read: its first entry is the one readers ask for first.
    return FindItemValue(Section, Item, Value, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
  }
  const std::u16string_view key(reinterpret_cast<const char16_t*>(Item.constData()), size_t(Item.size()));
  const char16_t* text = SectionUnits;
  const size_t n = ActualItems.size();
  if (n <= kLinearItemSearch) {
    // A key whose sign no key of the section has is not there.
    if ((SectionKeySigns & KeySign(key.data(), key.size())) == 0) return false;
    // File order: the first of equal keys wins here too.
    for (size_t k = 0; k < n; ++k) {
      const TItemEntry& e = ActualItems[k];
      if (e.Key.Length != key.size() || !SameUnits(text + e.Key.Start, key.data(), key.size())) continue;
      ItemCursor = k + 1;
      Value = RangeView(e.Value);
      return true;
    }
    return false;
  }
  const size_t bytes = key.size() * sizeof(char16_t);
  for (uint32_t at = KeyHash(key.data(), key.size()) & ItemSlotMask; ItemSlots[at] != 0; at = (at + 1) & ItemSlotMask) {
    const TItemEntry& e = ActualItems[ItemSlots[at] - 1];
    if (e.Key.Length == key.size() && std::memcmp(text + e.Key.Start, key.data(), bytes) == 0) {
      Value = RangeView(e.Value);
      return true;
    }
  }
  return false;
}

bool TSectionItemDatei::ReadBoolean(const QString& Section, const QString& Item, bool Default,
                                    uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit) {
  QStringView v;
  if (!FindItemValue(Section, Item, v, SearchRangeLinesLimit, SearchRangeLineLengthLimit)) return Default;
  return v != u"0";
}

int64_t TSectionItemDatei::ReadInteger(const QString& Section, const QString& Item, int64_t Default) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return Default;
  int64_t n = 0;
  return ParseInteger(v, n) ? n : Default;
}

double TSectionItemDatei::ReadFloat(const QString& Section, const QString& Item, double Default) {
  QStringView v;
  double d = Default;
  if (!FindItemValue(Section, Item, v) || !ParseFloat(v, d)) return Default;
  return d;
}

QString TSectionItemDatei::ReadString(const QString& Section, const QString& Item, const QString& Default) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return Default;
  return DecodeValueLineBreaks(v);
}

QString TSectionItemDatei::ReadText(const QString& Section, const QString& Item, const QString& Default) {
  // ReadString already turns every stored FF VT pair back into CR LF.
  return ReadString(Section, Item, Default);
}

TRect TSectionItemDatei::ReadTRect(const QString& Section, const QString& Item, const TRect& Default) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return Default;
  int32_t parts[4];
  qsizetype pos = 0;
  for (int32_t& part : parts) {
    bool ok = false;
    part = NextPart(v, pos).toInt(&ok);
    if (!ok) {
      // A damaged rectangle must not take down the caller: logged, and the default kept.
      LogGlobal(QStringLiteral("TSectionItemDatei.ReadTRect(") + Section + QStringLiteral(", ") + Item +
                QStringLiteral(" = ") + v.toString() + QStringLiteral(") exception: not a valid rectangle"));
      return Default;
    }
  }
  return TRect{parts[0], parts[1], parts[2], parts[3]};
}

TFileTime TSectionItemDatei::ReadTFileTime(const QString& Section, const QString& Item, const TFileTime& Default) {
  const auto low = uint32_t(ReadInteger(Section, Item + QLatin1Char('L'), uint32_t(Default)));
  const auto high = uint32_t(ReadInteger(Section, Item + QLatin1Char('H'), uint32_t(Default >> 32)));
  return (TFileTime(high) << 32) | low;
}

void TSectionItemDatei::ReadBuffer(const QString& Section, const QString& Item, void* Value, int32_t Size) {
  QStringView v;
  if (!Value || Size < 0 || !FindItemValue(Section, Item, v)) return;
  int64_t count = 0;
  qsizetype data = 0;
  if (!ReadGroupCount(v, 0, count, data) || count != Size) return;
  auto* out = static_cast<uint8_t*>(Value);
  for (int32_t i = 0; i < Size; ++i) out[i] = ByteGroup(v, data + qsizetype(i) * 3);
}

bool TSectionItemDatei::ReadByteArray(const QString& Section, const QString& Item, QByteArray& Value) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return false;
  int64_t last = 0;
  qsizetype data = 0;
  if (!ReadGroupCount(v, 1, last, data) || last < 0) return false;
  QByteArray bytes(qsizetype(last + 1), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(ByteGroup(v, data + i * 3));
  Value = bytes;
  return true;
}

void TSectionItemDatei::ReadIntegerArray(const QString& Section, const QString& Item, std::vector<int32_t>& Value) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return;
  qsizetype pos = 0;
  bool ok = false;
  const int last = NextPart(v, pos).toInt(&ok);
  if (!ok || last < 0) return;
  // Every stored element takes at least two characters; a larger count is damage, and
  // trusting it would reserve memory the value cannot fill.
  if (int64_t(last) + 1 > v.size()) {
    LogGlobal(QStringLiteral("TSectionItemDatei.ReadIntegerArray(") + Section + QStringLiteral(", ") + Item +
              QStringLiteral("): count %1 in a value of %2 characters refused").arg(int64_t(last) + 1).arg(v.size()));
    return;
  }
  std::vector<int32_t> result(size_t(last) + 1);
  for (int32_t& element : result) {
    const int n = NextPart(v, pos).toInt(&ok);
    element = ok ? n : 0;
  }
  Value = std::move(result);
}

void TSectionItemDatei::ReadFont(const QString& Section, TORVFont& Font) {
  auto readInt = [&](const QString& key, int current, int low, int high) {
    const int64_t v = ReadInteger(Section, key, current);
    return (v < low || v > high) ? current : int(v);
  };
  Font.Name = ReadString(Section, QStringLiteral("FontName"), Font.Name);
  Font.CharSet = readInt(QStringLiteral("FontCharSet"), Font.CharSet, 0, 255);
  Font.Color = readInt(QStringLiteral("FontColor"), Font.Color, INT32_MIN, INT32_MAX);
  Font.Height = readInt(QStringLiteral("FontHeight"), Font.Height, INT32_MIN, INT32_MAX);
  Font.Pitch = readInt(QStringLiteral("FontPitch"), Font.Pitch, 0, 2);
  Font.Size = readInt(QStringLiteral("FontSize"), Font.Size, INT32_MIN, INT32_MAX);
  Font.Bold = ReadBoolean(Section, QStringLiteral("FontStyleBold"), Font.Bold);
  Font.Italic = ReadBoolean(Section, QStringLiteral("FontStyleItalic"), Font.Italic);
  Font.Underline = ReadBoolean(Section, QStringLiteral("FontStyleUnderline"), Font.Underline);
  Font.StrikeOut = ReadBoolean(Section, QStringLiteral("FontStyleStrikeOut"), Font.StrikeOut);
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

void TSectionItemDatei::AppendLine(QStringView A, QStringView B, QStringView C) {
  // One step for the whole line: a document holds a million of them. The buffer's whole length
  // is storage; WriteLen of it is in use.
  const size_t need = WriteLen + size_t(A.size()) + size_t(B.size()) + size_t(C.size()) + 2;
  if (need > WriteBuf.size()) WriteBuf.resize(std::max(need, 2 * WriteBuf.size()));
  char16_t* p = PutUnits(PutUnits(PutUnits(WriteBuf.data() + WriteLen, A), B), C);
  p[0] = kCR;
  p[1] = kLF;
  WriteLen = need;
  if (WriteLen >= kWriteFlushUnits) FlushOutput();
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
  WriteLen = 0;
  return true;
}

void TSectionItemDatei::WriteItemLine(const QString& Section, const QString& Item, QStringView Value) {
  if (FMode != pdmWriting) return;
  if (!ValidKey(Item) || (!SameSection(Section, ActualSection) && !ValidSectionName(Section))) {
    LogGlobal(QStringLiteral("TSectionItemDatei.WriteItemLine(") + Visible(Section) + QStringLiteral(", ") +
              Visible(Item) +
              QStringLiteral(") refused: a key must not hold '=' or a line break or begin with '[', "
                             "a section name must not hold a line break"));
    return;
  }
  FindSection(Section, kWriteSearchLines, NoLimit);
  AppendLine(Item, u"=", Value);
}

void TSectionItemDatei::WriteBoolean(const QString& Section, const QString& Item, bool Value) {
  WriteItemLine(Section, Item, Value ? u"1" : u"0");
}

void TSectionItemDatei::WriteBoolean(const QString& Section, const QString& Item, bool Value, bool CompValue) {
  if (Value != CompValue) WriteBoolean(Section, Item, Value);
}

void TSectionItemDatei::WriteInteger(const QString& Section, const QString& Item, int64_t Value) {
  if (FMode != pdmWriting) return;
  char16_t t[24];
  WriteItemLine(Section, Item, QStringView(t, IntText(Value, t)));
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
