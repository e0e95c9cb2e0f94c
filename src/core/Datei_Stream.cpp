/*
 * Gives a program locked, positioned access to a file in three layers: a thin wrapper over a
 * descriptor that throws when opening fails, a stream that logs failures and hands back zero or
 * empty values, and a line reader on top. Line reads go through a read-ahead block, so the
 * descriptor may stand further on than the position callers see; DropAhead() brings the two
 * together before direct reads, writes and resizing. The size is cached in FMerkerSize until a
 * write, a resize or a new Open() clears it. Numbers, counts and UTF-16 units are stored
 * little-endian whatever the machine.
 */
#include "core/Datei_Stream.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace {

THookSlot<TStreamMessageBoxHook> g_MessageBoxHook{"StreamMessageBoxHook"};

const QString kLogTag = QStringLiteral("QMTFileStream: ");

// Takes the error number as an argument because building a log text can change errno; callers that
// compose a longer message copy errno first.
QString ErrnoText(int Error) { return QString::fromStdString(std::system_category().message(Error)); }

// Both arguments go into one arg() call: chained calls would replace a "%2" that happens to stand
// in the file name.
std::string ErrorMessage(const char* Form, const QString& FileName, const QString& Reason) {
  return (QString::fromLatin1(Form).arg(FileName, Reason)).toStdString();
}

// ---- Windows-1252, standing in for the system's ANSI code page ----

// 0x80..0x9F; the five undefined bytes map to the C1 control of the same value, as on Windows.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Grows Text once and fills the new tail in place, one unit per byte: 0x80 becomes U+20AC through
// the table, while 0x41 and 0xE4 keep their value.
void AppendAnsi(QString& Text, const char* Bytes, qsizetype Count) {
  const qsizetype at = Text.size();
  Text.resize(at + Count);
  QChar* out = Text.data() + at;
  for (qsizetype i = 0; i < Count; ++i) {
    const auto b = static_cast<uint8_t>(Bytes[i]);
    out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
  }
}

QByteArray TextToAnsi(const QString& Text) {
  QByteArray result(Text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    char byte = '?';  // Windows' default for characters the code page lacks
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      byte = static_cast<char>(c);
    } else {
      // Only units outside the ranges that map to themselves get here, so the linear search stays
      // rare: U+20AC is found at k = 0 and gives 0x80, U+0178 at k = 31 and gives 0x9F.
      for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] == c) {
          byte = static_cast<char>(0x80 + k);
          break;
        }
      }
    }
    result[i] = byte;
  }
  return result;
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

// Out must have room for Count units; no terminating zero is written.
void AnsiToUtf16(const char* Bytes, qsizetype Count, char16_t* Out) {
  for (qsizetype i = 0; i < Count; ++i) {
    const auto b = static_cast<uint8_t>(Bytes[i]);
    Out[i] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char16_t(b);
  }
}

// ---------------------------------------------------------------------------------------------
// TFileStream64bit

TFileStream64bit::TFileStream64bit(const QString& AFileName, uint16_t Mode)
    : TFileStream64bit(AFileName, Mode, 0) {}

// Opens, checks, locks and, for a new file, empties it, in that order. FHandle is set last: when a
// constructor throws, the destructor does not run, so each failure after open() has to close the
// descriptor itself through failClosing.
TFileStream64bit::TFileStream64bit(const QString& AFileName, uint16_t Mode, uint32_t Rights)
    : FFileName(AFileName) {
  const bool create = (Mode & fmCreate) == fmCreate;
  const char* form = create ? "Cannot create file \"%1\". %2" : "Cannot open file \"%1\". %2";
  // Throws on both paths, so the switch defaults below never run on with an unset access or lock
  // kind.
  auto fail = [&](const QString& reason) -> void {
    if (create) throw EFCreateError(ErrorMessage(form, AFileName, reason));
    throw EFOpenError(ErrorMessage(form, AFileName, reason));
  };

  // Without O_CLOEXEC a started child program would inherit the descriptor, and the flock() lock
  // would last until the child closed it too.
  int flags = O_CLOEXEC;
  if (create) {
    // Emptied only once the lock is held, so a file someone else holds is never truncated.
    flags |= O_RDWR | O_CREAT;
  } else {
    switch (Mode & 0x000F) {
      case fmOpenRead: flags |= O_RDONLY; break;
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: fail(ErrnoText(EINVAL));
    }
  }
  // flock() knows just shared and exclusive, so the share modes fall into two groups: two opens
  // with fmShareDenyWrite can hold the file together, while one with fmShareExclusive tolerates no
  // second holder. The lock binds only openers that call flock() as well.
  int lockKind = LOCK_EX;
  switch (Mode & fmShareMask) {
    case fmShareCompat:
    case fmShareExclusive:
    case fmShareDenyRead: lockKind = LOCK_EX; break;
    case fmShareDenyWrite:
    case fmShareDenyNone: lockKind = LOCK_SH; break;
    default: fail(ErrnoText(EINVAL));
  }
  if (AFileName.isEmpty()) fail(ErrnoText(ENOENT));

  const QByteArray path = AFileName.toLocal8Bit();
  // Matters only when open() creates the file, and the process umask still applies: the default
  // 0666 under umask 022 gives 0644.
  const mode_t rights = Rights != 0 ? static_cast<mode_t>(Rights & 07777) : 0666;
  int fd;
  do {
    fd = ::open(path.constData(), flags, rights);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(ErrnoText(errno));

  auto failClosing = [&](const QString& reason) {
    ::close(fd);
    fail(reason);
  };
  // Asks the open descriptor, not the path, so the answer is about the very file that gets locked.
  // The folder test is needed because a read-only open() of a folder succeeds.
  struct stat st {};
  if (::fstat(fd, &st) != 0) failClosing(ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) failClosing(ErrnoText(EISDIR));  // Windows refuses folders too
  // LOCK_NB makes a held lock fail at once; without it the constructor would block until the other
  // holder lets go.
  if (::flock(fd, lockKind | LOCK_NB) != 0) {
    const int err = errno;
    failClosing(err == EWOULDBLOCK
                    ? QStringLiteral("The process cannot access the file because it is being used by "
                                     "another process.")
                    : ErrnoText(err));
  }
  if (create && ::ftruncate(fd, 0) != 0) failClosing(ErrnoText(errno));
  FHandle = fd;
}

TFileStream64bit::~TFileStream64bit() {
  if (FHandle >= 0) ::close(FHandle);  // closing releases the flock() lock
}

int64_t TFileStream64bit::Seek(int64_t Offset, TSeekOrigin Origin) {
  int whence = SEEK_SET;
  if (Origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
  if (Origin == TSeekOrigin::soEnd) whence = SEEK_END;
  const off_t result = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

// Loops because read() may deliver less than asked; a result below Count means the end of the file
// or an error after some bytes. -1 comes back only when nothing was read, so callers must accept a
// partial count. Requests are cut to 1 GiB, as Linux transfers slightly less than 2 GiB per call:
// 3 GiB takes at least three rounds.
int64_t TFileStream64bit::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  auto* p = static_cast<char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30));
    const ssize_t n = ::read(FHandle, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Same contract as Read(): a disk that fills up midway gives the bytes already written, not -1,
// and errno still holds the reason for the caller's log.
int64_t TFileStream64bit::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const auto* p = static_cast<const char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30));
    const ssize_t n = ::write(FHandle, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Bytes that arrived before the exception are in Buffer and the position has moved past them.
void TFileStream64bit::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TFileStream64bit::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TFileStream64bit::Position() const {
  const off_t result = ::lseek(FHandle, 0, SEEK_CUR);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

void TFileStream64bit::SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }

int64_t TFileStream64bit::Size() const {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Leaves the position at the new end, even where ftruncate() then fails. Growing fills the gap
// with zero bytes. A negative size sets errno by hand because TQMTFileStream::SetSize() logs errno
// after a false result.
bool TFileStream64bit::SetSize(int64_t NewSize) {
  if (NewSize < 0) {
    errno = EINVAL;
    return false;
  }
  if (Seek(NewSize, TSeekOrigin::soBeginning) < 0) return false;
  return ::ftruncate(FHandle, static_cast<off_t>(NewSize)) == 0;
}

// ---------------------------------------------------------------------------------------------
// TQMTFileStream

void SetStreamMessageBoxHook(TStreamMessageBoxHook Hook) { g_MessageBoxHook.Set(Hook); }

// Does not throw when the file cannot be opened: FFileStream stays null, and reads and writes then
// return 0 or empty values.
TQMTFileStream::TQMTFileStream(const QString& AFileName, uint16_t AMode, bool ABuffered,
                               bool ShowErrorMessage)
    : FFileName(AFileName), FBuffered(ABuffered) {
  // Sharing flags are dropped first, so create and read keep their access with one given.
  const uint16_t access = AMode & ~fmShareMask;
  // Tested before the others and against all bits of fmCreate, so a mode that merely shares some
  // of them is not taken for a creation. Whatever matches none of the three tests is opened for
  // reading and writing.
  if ((access & fmCreate) == fmCreate) {
    FMode = fmCreate;
  } else if (access == fmOpenRead) {
    FMode = fmOpenRead;
  } else if (access == fmOpenWrite) {
    FMode = fmOpenWrite;
  } else {
    FMode = fmOpenReadWrite;
  }
  Open(ShowErrorMessage);
}

TQMTFileStream::~TQMTFileStream() { Close(); }

void TQMTFileStream::Log(const QString& Text) const { LogEntry(Text, true, false, kLogTag); }

// Runs at most two rounds. A failed read/write open switches FMode to fmOpenRead and tries again;
// creating, read-only and write-only opens give up after the first. FMode keeps the lowered value,
// so a later Open() after Close() asks for read-only at once. A stream that is already open is
// left as it is.
bool TQMTFileStream::Open(bool /*ShowErrorMessage*/) {
  FMerkerSize = -1;
  if (FFileStream) return true;
  try {
    for (;;) {
      FIsReadOnly = FMode == fmOpenRead;
      try {
        FFileStream = new TFileStream64bit(FFileName, FMode);  // no sharing flag: exclusive
      } catch (const std::exception& e) {
        // A constructor that throws leaves FFileStream null, which is what the test below relies
        // on to tell failure from success.
        Log(QStringLiteral("Create(") + FFileName + QStringLiteral(") exception: ") +
            QString::fromUtf8(e.what()));
      }
      if (FFileStream) {
        FAheadActive = false;
        FFileStream->SetPosition(0);
        return true;
      }
      if (FMode != fmOpenReadWrite) return false;
      FMode = fmOpenRead;
      Log(QStringLiteral("Open [") + FFileName + QStringLiteral("] failed -> Retry with ReadOnly-rights..."));
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("Open [") + FFileName + QStringLiteral("] failed with exception: ") +
        QString::fromUtf8(e.what()));
    FreeAndNilLogged(FFileStream);
    return false;
  }
}

// The read-ahead state is dropped without seeking back, since the descriptor goes away too.
// FFileName and FMode stay, so Open() can follow.
bool TQMTFileStream::Close() {
  FAheadActive = false;
  FAhead.reset();
  FAheadCapacity = 0;
  FreeAndNilLogged(FFileStream);
  return true;
}

// The read and write methods do not take AccessCS themselves. Threads sharing a stream must
// bracket their whole sequence, for instance SetPosition() and the read after it, with one
// LeaveCriticalArea() for each call here.
void TQMTFileStream::EnterCriticalArea() { AccessCS.lock(); }

void TQMTFileStream::LeaveCriticalArea() { AccessCS.unlock(); }

// Returns the bytes that reached the file, which may be fewer than Count; the shortfall is logged,
// not thrown.
uint32_t TQMTFileStream::WriteBuffer(const void* Buffer, uint32_t Count) {
  FMerkerSize = -1;
  if (!FFileStream || Count == 0) return 0;
  // Must come before the write, or the bytes would land behind the read-ahead block instead of at
  // the position the caller sees.
  DropAhead();
  const int64_t written = FFileStream->Write(Buffer, Count);
  if (written != static_cast<int64_t>(Count)) {
    const int err = errno;
    Log(QStringLiteral("WriteBuffer [") + FFileName + QStringLiteral("] wrote %1 of %2 bytes: ")
                                                          .arg(std::max<int64_t>(written, 0))
                                                          .arg(Count) +
        ErrnoText(err));
  }
  return written > 0 ? static_cast<uint32_t>(written) : 0;
}

// A short count at the end of the file is returned without a log entry; ReadValue() and the other
// callers judge it.
uint32_t TQMTFileStream::ReadBuffer(void* Buffer, uint32_t Count) {
  if (!FFileStream || Count == 0) return 0;
  DropAhead();
  const int64_t read = FFileStream->Read(Buffer, Count);
  if (read < 0) {
    const int err = errno;
    Log(QStringLiteral("ReadBuffer [") + FFileName + QStringLiteral("] failed: ") + ErrnoText(err));
    return 0;
  }
  return static_cast<uint32_t>(read);
}

// While the block is active, the descriptor stands at FAheadStart + FAheadLen and the caller at
// FAheadStart + FAheadAt. With 65536 bytes read from 0 and 10 consumed, this seeks back to 10. A
// fully consumed block needs no seek, as both positions agree. The memory is kept for the next
// block.
void TQMTFileStream::DropAhead() {
  if (!FAheadActive) return;
  FAheadActive = false;
  if (FFileStream && FAheadAt != FAheadLen)
    FFileStream->Seek(FAheadStart + FAheadAt, TSeekOrigin::soBeginning);
}

// Serves small reads from a block in memory, so a line reader does not need a system call per
// piece. Returns less than Count only when the file ends or the read fails.
uint32_t TQMTFileStream::ReadAhead(void* Buffer, uint32_t Count) {
  constexpr uint32_t kAheadBlock = 64 * 1024;
  if (!FFileStream || Count == 0) return 0;
  if (!FAheadActive) {
    const int64_t at = FFileStream->Position();
    // The position is unknown where the descriptor cannot seek; the block's bookkeeping would have
    // no start, so the read goes straight through.
    if (at < 0) return ReadBuffer(Buffer, Count);
    FAheadStart = at;
    FAheadAt = 0;
    FAheadLen = 0;
    FAheadActive = true;
  }
  if (FAheadLen - FAheadAt < Count) {
    // What is left moves to the front, and a block (no more than the file still holds) behind it.
    const uint32_t left = FAheadLen - FAheadAt;
    // Example: FAheadLen 65536, FAheadAt 65500, Count 255. The 36 bytes left move to the front,
    // FAheadStart rises by 65500, and up to 65536 new bytes are read behind them, which takes a
    // buffer of 65572.
    if (FAheadAt > 0) {
      if (left > 0) std::memmove(FAhead.get(), FAhead.get() + FAheadAt, left);
      FAheadStart += FAheadAt;
      FAheadAt = 0;
      FAheadLen = left;
    }
    // Size() may be the cached value, so bytes another process appends are not seen until the
    // cache is cleared.
    const int64_t inFile = Size() - (FAheadStart + FAheadLen);
    if (inFile > 0) {
      const auto want = static_cast<uint32_t>(std::min<int64_t>(inFile, std::max(kAheadBlock, Count)));
      if (FAheadCapacity < left + want) {
        std::unique_ptr<char[]> bigger(new char[left + want]);
        // Only the unread rest has to be carried over, and it already lies at the front of the old
        // buffer.
        if (left > 0) std::memcpy(bigger.get(), FAhead.get(), left);
        FAhead = std::move(bigger);
        FAheadCapacity = left + want;
      }
      const int64_t read = FFileStream->Read(FAhead.get() + left, want);
      if (read < 0) {
        const int err = errno;
        Log(QStringLiteral("ReadBuffer [") + FFileName + QStringLiteral("] failed: ") + ErrnoText(err));
      } else {
        FAheadLen += static_cast<uint32_t>(read);
      }
    }
  }
  const uint32_t n = std::min(Count, FAheadLen - FAheadAt);
  if (n > 0) std::memcpy(Buffer, FAhead.get() + FAheadAt, n);
  FAheadAt += n;
  return n;
}

int64_t TQMTFileStream::Position() const {
  if (!FFileStream) return 0;
  if (FAheadActive) return FAheadStart + FAheadAt;
  return std::max<int64_t>(FFileStream->Position(), 0);
}

// Inside the block, its end included, only FAheadAt changes and no system call is made. The line
// readers depend on this: they read a whole piece and then step back to just behind the line.
void TQMTFileStream::SetPosition(int64_t Value) {
  if (!FFileStream) return;
  if (FAheadActive && Value >= FAheadStart && Value - FAheadStart <= FAheadLen) {
    FAheadAt = static_cast<uint32_t>(Value - FAheadStart);
    return;
  }
  DropAhead();
  if (FFileStream->Seek(Value, TSeekOrigin::soBeginning) < 0)
    Log(QStringLiteral("Position [") + FFileName + QStringLiteral("] := %1 refused").arg(Value));
}

// A failed query gives 0 but is not cached, so the next call asks again.
int64_t TQMTFileStream::Size() const {
  if (FMerkerSize >= 0) return FMerkerSize;
  if (!FFileStream) return 0;
  const int64_t size = FFileStream->Size();
  if (size < 0) return 0;
  FMerkerSize = size;
  return size;
}

void TQMTFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || !FFileStream) return;
  DropAhead();
  FMerkerSize = -1;  // a stale size would send the line readers past the new end
  if (!FFileStream->SetSize(NewSize)) {
    const int err = errno;
    Log(QStringLiteral("SetSize [") + FFileName + QStringLiteral("] (%1) failed: ").arg(NewSize) +
        ErrnoText(err));
  }
}

// ---- typed values ----

namespace {
// Writes sizeof(T) bytes, so the argument's type fixes the stored width; this is why the callers
// cast a qsizetype count to int32_t first. Out needs no alignment.
template <typename T>
void PutLE(char* Out, T Value) {
  qToLittleEndian(Value, Out);
}
}  // namespace

// Leaves Buffer either completely filled or completely zero, which lets the typed readers decode
// it without checking the result. After a short read the position stays behind the bytes that were
// there, so the log subtracts them to name the value's start.
bool TQMTFileStream::ReadValue(void* Buffer, uint32_t Count, const char* What) {
  if (!FFileStream) {
    std::memset(Buffer, 0, Count);
    return false;
  }
  const uint32_t got = ReadBuffer(Buffer, Count);
  if (got == Count) return true;
  const int64_t at = Position() - got;
  // A value cut off by the end of the file is not completed with zeros: it is 0 as a whole.
  std::memset(Buffer, 0, Count);
  Log(QString::fromLatin1(What) + QStringLiteral(" [") + FFileName +
      QStringLiteral("] at position %1: %2 of %3 bytes left").arg(at).arg(got).arg(Count));
  return false;
}

// The typed writers ignore WriteBuffer()'s result: a failed write shows only in the log.
void TQMTFileStream::WriteShortInt(int8_t Value) { WriteBuffer(&Value, 1); }

void TQMTFileStream::WriteByte(uint8_t Value) { WriteBuffer(&Value, 1); }

void TQMTFileStream::WriteSmallInt(int16_t Value) {
  char b[2];
  PutLE(b, Value);
  WriteBuffer(b, 2);
}

void TQMTFileStream::WriteWord(uint16_t Value) {
  char b[2];
  PutLE(b, Value);
  WriteBuffer(b, 2);
}

// Lowest byte first: 258 is stored as 02 01 00 00.
void TQMTFileStream::WriteInteger(int32_t Value) {
  char b[4];
  PutLE(b, Value);
  WriteBuffer(b, 4);
}

void TQMTFileStream::WriteInt64(int64_t Value) {
  char b[8];
  PutLE(b, Value);
  WriteBuffer(b, 8);
}

// Goes through the bit pattern as an integer, so the byte order is handled as in WriteInt64() and
// each double, NaN included, comes back bit for bit.
void TQMTFileStream::WriteFloat(double Value) {
  uint64_t bits;
  std::memcpy(&bits, &Value, 8);
  char b[8];
  PutLE(b, bits);
  WriteBuffer(b, 8);
}

void TQMTFileStream::WriteBoolean(bool Value) { WriteByte(Value ? 1 : 0); }

// Stores the count in UTF-16 units, not bytes, then the units: "Ab" becomes 02 00 00 00 41 00 62
// 00. The limit keeps i * 2 within 32-bit signed range and the total length within WriteBuffer()'s
// uint32_t.
void TQMTFileStream::WriteString(const QString& Value) {
  if (Value.size() > INT32_MAX / 2) {
    Log(QStringLiteral("WriteString [") + FFileName + QStringLiteral("]: text of %1 units refused").arg(Value.size()));
    return;
  }
  // Count and units in one write, so a failing disk cannot leave a count without its text.
  const auto count = static_cast<int32_t>(Value.size());
  QByteArray bytes(4 + qsizetype(count) * 2, Qt::Uninitialized);
  PutLE(bytes.data(), count);
  for (int32_t i = 0; i < count; ++i) PutLE(bytes.data() + 4 + i * 2, Value.at(i).unicode());
  WriteBuffer(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

// Here the count is in bytes. The four bytes in front still fit, since INT32_MAX + 4 is within
// uint32_t.
void TQMTFileStream::WriteByteArray(const QByteArray& Value) {
  if (Value.size() > INT32_MAX) {
    Log(QStringLiteral("WriteByteArray [") + FFileName + QStringLiteral("]: %1 bytes refused").arg(Value.size()));
    return;
  }
  QByteArray bytes(4, Qt::Uninitialized);
  PutLE(bytes.data(), static_cast<int32_t>(Value.size()));
  bytes += Value;
  WriteBuffer(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

// Stores the position at which the string's own count will begin: written at 100, the index is
// 104. ReadIndexString() stands at exactly that position once it has read the index, and compares
// the two.
void TQMTFileStream::WriteIndexString(const QString& Value) {
  // The stored form is 32-bit: beyond 2 GB only the low 32 bits of the position are kept.
  WriteInteger(static_cast<int32_t>(static_cast<uint32_t>(Position() + 4)));
  WriteString(Value);
}

int8_t TQMTFileStream::ReadShortInt() {
  int8_t v = 0;
  ReadValue(&v, 1, "ReadShortInt");
  return v;
}

uint8_t TQMTFileStream::ReadByte() {
  uint8_t v = 0;
  ReadValue(&v, 1, "ReadByte");
  return v;
}

int16_t TQMTFileStream::ReadSmallInt() {
  char b[2];
  ReadValue(b, 2, "ReadSmallInt");
  return qFromLittleEndian<int16_t>(b);
}

uint16_t TQMTFileStream::ReadWord() {
  char b[2];
  ReadValue(b, 2, "ReadWord");
  return qFromLittleEndian<uint16_t>(b);
}

int32_t TQMTFileStream::ReadInteger() {
  char b[4];
  ReadValue(b, 4, "ReadInteger");
  return qFromLittleEndian<int32_t>(b);
}

int64_t TQMTFileStream::ReadInt64() {
  char b[8];
  ReadValue(b, 8, "ReadInt64");
  return qFromLittleEndian<int64_t>(b);
}

double TQMTFileStream::ReadFloat() {
  char b[8];
  ReadValue(b, 8, "ReadFloat");
  const uint64_t bits = qFromLittleEndian<uint64_t>(b);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

bool TQMTFileStream::ReadBoolean() {
  uint8_t v = 0;
  ReadValue(&v, 1, "ReadBoolean");
  return v != 0;
}

// Every failure gives an empty string, the same as a stored count of 0; only the log tells them
// apart. After a refused count the position stays right behind it: a count of 5 needs 10 bytes and
// is refused with 8 left.
QString TQMTFileStream::ReadString() {
  try {
    char b[4];
    if (!ReadValue(b, 4, "ReadString")) return QString();
    const int32_t count = qFromLittleEndian<int32_t>(b);
    if (count == 0) return QString();
    const int64_t at = Position();
    const int64_t left = Size() - at;
    // Checked before anything is allocated: a damaged count must not reserve gigabytes.
    if (count < 0 || int64_t(count) * 2 > left) {
      Log(QStringLiteral("ReadString [") + FFileName +
          QStringLiteral("]: count %1 at position %2 refused, %3 bytes left").arg(count).arg(at - 4).arg(left));
      return QString();
    }
    QString result(count, Qt::Uninitialized);
    const auto bytes = static_cast<uint32_t>(count) * 2;
    if (ReadBuffer(result.data(), bytes) != bytes) {
      Log(QStringLiteral("ReadString [") + FFileName + QStringLiteral("]: text at position %1 cut off").arg(at));
      return QString();
    }
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
      for (QChar& c : result) c = QChar(qFromLittleEndian(c.unicode()));
    }
    return result;
  } catch (const std::exception& e) {
    Log(QStringLiteral("ReadString [") + FFileName + QStringLiteral("] exception: ") + QString::fromUtf8(e.what()));
    return QString();
  }
}

// Value is emptied first and again on each failure, so the caller never sees old or half-read
// bytes.
void TQMTFileStream::ReadByteArray(QByteArray& Value) {
  Value.clear();
  try {
    char b[4];
    if (!ReadValue(b, 4, "ReadByteArray")) return;
    const int32_t count = qFromLittleEndian<int32_t>(b);
    if (count == 0) return;
    const int64_t at = Position();
    const int64_t left = Size() - at;
    if (count < 0 || int64_t(count) > left) {
      Log(QStringLiteral("ReadByteArray [") + FFileName +
          QStringLiteral("]: count %1 at position %2 refused, %3 bytes left").arg(count).arg(at - 4).arg(left));
      return;
    }
    Value.resize(count);
    if (ReadBuffer(Value.data(), static_cast<uint32_t>(count)) != static_cast<uint32_t>(count)) {
      Value.clear();
      Log(QStringLiteral("ReadByteArray [") + FFileName + QStringLiteral("]: bytes at position %1 cut off").arg(at));
    }
  } catch (const std::exception& e) {
    Value.clear();
    Log(QStringLiteral("ReadByteArray [") + FFileName + QStringLiteral("] exception: ") +
        QString::fromUtf8(e.what()));
  }
}

// False means either a wrong index or a different text, but only the index failure is logged and
// passed to the hook. In that case the string is not consumed, and the position stays behind the
// index.
bool TQMTFileStream::ReadIndexString(const QString& Value) {
  char b[4];
  const bool haveIndex = ReadValue(b, 4, "ReadIndexString");
  const int32_t index = qFromLittleEndian<int32_t>(b);
  if (haveIndex && index == static_cast<int32_t>(static_cast<uint32_t>(Position())))
    return SameTextCI(ReadString(), Value);
  Log(QStringLiteral("ReadIndexString [") + FFileName + QStringLiteral("] failed at position %1").arg(Position()));
  if (TStreamMessageBoxHook hook = g_MessageBoxHook.Installed())
    hook(QStringLiteral("ReadIndexString failed"), QStringLiteral("TQMTFileStream error"), 0, 20000);
  return false;
}

// ---------------------------------------------------------------------------------------------
// TQMTStringFileStream

QString TQMTStringFileStream::ReadLine(uint32_t SearchRangeLineLengthLimit) {
  QString line;
  ReadLine(line, SearchRangeLineLengthLimit);
  return line;
}

// Skips line ends in front of the text, so blank lines are never reported: "a", CR LF, CR LF, "b"
// gives "a" and then "b". The limit is checked between pieces of 255 bytes, so 300 lets up to 510
// through, and 0 allows one piece; the next call goes on with the rest of the line.
void TQMTStringFileStream::ReadLine(QString& Line, uint32_t SearchRangeLineLengthLimit) {
  constexpr uint32_t kPiece = 255;
  if (!Line.isEmpty()) Line.resize(0);  // keeps the memory for this line
  if (!IsOpen()) return;
  char piece[kPiece];
  bool taken = false;
  uint64_t total = 0;
  for (;;) {
    const int64_t start = Position();
    const uint32_t n = ReadAhead(piece, kPiece);
    if (n == 0) break;
    total += n;
    uint32_t i = 0;
    if (!taken) {
      while (i < n && IsLineEnd(static_cast<uint8_t>(piece[i]))) ++i;
    }
    uint32_t j = i;
    while (j < n && !IsLineEnd(static_cast<uint8_t>(piece[j]))) ++j;
    if (j > i) {
      AppendAnsi(Line, piece + i, j - i);
      taken = true;
    }
    if (j < n) {
      // CR LF, CR alone or LF alone ends the line; the LF of a CR LF is consumed with it.
      int64_t next = start + j + 1;
      if (piece[j] == '\r') {
        if (j + 1 < n) {
          if (piece[j + 1] == '\n') ++next;
        } else {
          // The CR was the last byte of the piece, so the byte after it is fetched to see whether
          // it belongs to the line end. If it is no LF, the SetPosition() below gives it back.
          char following = 0;
          SetPosition(next);
          if (ReadAhead(&following, 1) == 1 && following == '\n') ++next;
        }
      }
      // The piece usually reaches past the line. For "ab", CR LF, "cd" read from 0, j is 2 and
      // next becomes 4, so the next call starts at "cd".
      SetPosition(next);
      break;
    }
    if (Position() >= Size()) break;
    if (total >= SearchRangeLineLengthLimit) break;
  }
}

// Reads UTF-16 in pieces of 65 units and, unlike ReadLine(), leaves the line end in the file for
// the next call to skip. A file that ends in CR LF therefore gives one more, empty line before
// Position() reaches Size().
QString TQMTStringFileStream::ReadLineW(uint32_t SearchRangeLineLengthLimit) {
  constexpr uint32_t kPieceUnits = 65;
  QString line;
  if (!IsOpen() || Position() >= Size()) return line;
  // Here 0 means no limit. A limit of 100 is noticed after the second piece, at 130 units, and
  // skipped line ends count towards it.
  const bool limited = SearchRangeLineLengthLimit != 0 && SearchRangeLineLengthLimit != 0xFFFFFFFF;
  char bytes[kPieceUnits * 2];
  bool taken = false;
  uint64_t totalUnits = 0;
  for (;;) {
    const int64_t start = Position();
    const uint32_t n = ReadAhead(bytes, sizeof bytes);
    const uint32_t units = n / 2;
    totalUnits += units;
    auto unitAt = [&](uint32_t k) { return qFromLittleEndian<char16_t>(bytes + k * 2); };
    uint32_t i = 0;
    if (!taken) {
      while (i < units && IsLineEnd(unitAt(i))) ++i;
    }
    uint32_t j = i;
    while (j < units && !IsLineEnd(unitAt(j))) ++j;
    for (uint32_t k = i; k < j; ++k) line += QChar(unitAt(k));
    if (j > i) taken = true;
    // Counted in whole units, so half a unit at the end of a piece is given back and read again
    // with its other half.
    int64_t next = start + int64_t(j) * 2;
    if (j == units && (n % 2) != 0 && next + 1 >= Size()) {
      // A lone byte at the end can never form a unit; stepping over it ends the file, so a
      // reader looping until the end does not spin on it.
      Log(QStringLiteral("ReadLineW [") + FileName() + QStringLiteral("]: odd byte at the end ignored"));
      ++next;
    }
    SetPosition(next);
    if (j < units) break;  // a CR or LF ended the line; it stays the next unit
    // A piece with fewer than two units ends the loop; without this test a read that delivers
    // nothing would repeat forever.
    if (units < 2 || next >= Size()) break;
    if (limited && totalUnits >= SearchRangeLineLengthLimit) break;
  }
  return line;
}

// An empty Value still writes CR LF, a blank line that ReadLine() will skip. Characters outside
// the code page are stored as '?'.
void TQMTStringFileStream::WriteLine(const QString& Value) {
  QByteArray bytes = TextToAnsi(Value);
  bytes += "\r\n";
  WriteBuffer(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

void TQMTStringFileStream::WriteLineW(const QString& Value) {
  // Unlike WriteLine(), an empty text writes nothing at all, not even a line end.
  if (Value.isEmpty()) return;
  // Room for two more units, CR and LF: "ab" takes (2 + 2) * 2 = 8 bytes, all sent in a single
  // write.
  QByteArray bytes((Value.size() + 2) * 2, Qt::Uninitialized);
  char* out = bytes.data();
  for (qsizetype i = 0; i < Value.size(); ++i) qToLittleEndian<char16_t>(Value.at(i).unicode(), out + i * 2);
  qToLittleEndian<char16_t>(u'\r', out + Value.size() * 2);
  qToLittleEndian<char16_t>(u'\n', out + Value.size() * 2 + 2);
  WriteBuffer(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}
