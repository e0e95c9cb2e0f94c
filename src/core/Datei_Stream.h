#pragma once
// Typed file streams: the 64-bit file stream under every hand-written file, the lockable
// stream of little-endian values, and its line-oriented variant under the document files.
//
// Sharing flags stand in for the Windows share modes through advisory flock() locks:
// exclusive and deny-read take an exclusive lock, deny-write and deny-none a shared one.
// So an exclusive holder keeps every other opener of this program out, and readers may share;
// a deny-write holder does not stop a deny-none writer, and programs that take no flock()
// lock are not stopped at all.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>

// Open modes (access in the low bits, sharing in bits 4..6); stored by callers, keep the values.
constexpr uint16_t fmCreate = 0xFF00;  // creates the file or empties an existing one
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;  // no sharing flag: exclusive
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmShareMask = 0x00F0;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// A file handle with 64-bit positions. Not locked: one thread at a time, or the owner's lock.
class TFileStream64bit {
 public:
  // Throws EFCreateError (fmCreate) or EFOpenError when the file cannot be opened, including a
  // sharing conflict with another open stream. Rights are the POSIX permission bits used when
  // the file is created; 0 means rw for everybody, less the umask.
  TFileStream64bit(const QString& AFileName, uint16_t Mode);
  TFileStream64bit(const QString& AFileName, uint16_t Mode, uint32_t Rights);
  ~TFileStream64bit();
  TFileStream64bit(const TFileStream64bit&) = delete;
  TFileStream64bit& operator=(const TFileStream64bit&) = delete;

  // The new position, -1 on failure (position unchanged).
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);
  // Bytes moved; fewer than Count at the end of the file; -1 when the call failed at once
  // (errno tells why).
  int64_t Read(void* Buffer, int64_t Count);
  int64_t Write(const void* Buffer, int64_t Count);
  // All Count bytes or an exception (EReadError / EWriteError).
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);

  int64_t Position() const;  // -1 on failure
  void SetPosition(int64_t Value);
  int64_t Size() const;  // -1 on failure
  // Truncates or extends the file and, as the platform stream does, leaves the position at
  // NewSize. False on failure (errno tells why).
  bool SetSize(int64_t NewSize);

  int Handle() const { return FHandle; }
  const QString& FileName() const { return FFileName; }

 private:
  QString FFileName;
  int FHandle = -1;
};

// Shows the UI foundation's time-out message box (text, caption, message-box flags, time-out
// in ms) and returns the button chosen. Called from the thread that reads the stream; the
// installer hands it to the main thread. nullptr (the default) shows nothing.
using TStreamMessageBoxHook = int32_t (*)(const QString& Text, const QString& Caption, int32_t Flags,
                                          int32_t TimeOutMSec);
void SetStreamMessageBoxHook(TStreamMessageBoxHook Hook);

// A file stream of typed little-endian values. It does not lock its own operations: threads
// that share one stream bracket every seek-and-access with EnterCriticalArea/LeaveCriticalArea.
// Failures are logged under the tag "QMTFileStream: " and give neutral results (0, false, empty).
class TQMTFileStream {
 public:
  // The error-message flag has no effect: failures are always logged.
  TQMTFileStream(const QString& AFileName, uint16_t AMode, bool ABuffered = false,
                 bool ShowErrorMessage = true);
  virtual ~TQMTFileStream();
  TQMTFileStream(const TQMTFileStream&) = delete;
  TQMTFileStream& operator=(const TQMTFileStream&) = delete;

  // Opens the file unless it is open; read/write falls back to read only. Callers test IsOpen.
  bool Open(bool ShowErrorMessage = true);
  // Name and mode stay, so Open can reopen.
  bool Close();

  // A re-entrant lock: one thread may nest entries.
  void EnterCriticalArea();
  void LeaveCriticalArea();

  uint32_t WriteBuffer(const void* Buffer, uint32_t Count);
  uint32_t ReadBuffer(void* Buffer, uint32_t Count);

  // Inside the line readers' read-ahead these move only in memory.
  int64_t Position() const;
  void SetPosition(int64_t Value);
  // Asked of the file once, then cached until the next write, SetSize or Open.
  int64_t Size() const;
  void SetSize(int64_t NewSize);  // negative sizes are ignored

  const QString& FileName() const { return FFileName; }
  uint16_t Mode() const { return FMode; }
  bool Buffered() const { return FBuffered; }
  bool IsReadOnly() const { return FIsReadOnly; }
  bool IsOpen() const { return FFileStream != nullptr; }
  // The open file's descriptor, -1 when closed: a second reader (pread) sees the same file.
  int Handle() const { return FFileStream != nullptr ? FFileStream->Handle() : -1; }

  void WriteShortInt(int8_t Value);
  void WriteByte(uint8_t Value);
  void WriteSmallInt(int16_t Value);
  void WriteWord(uint16_t Value);
  void WriteInteger(int32_t Value);
  void WriteInt64(int64_t Value);
  void WriteFloat(double Value);
  void WriteBoolean(bool Value);
  void WriteString(const QString& Value);
  void WriteByteArray(const QByteArray& Value);
  // The position just behind the integer, then the string.
  void WriteIndexString(const QString& Value);

  // A value cut off by the end of the file reads as 0 (false, empty) as a whole and is logged.
  int8_t ReadShortInt();
  uint8_t ReadByte();
  int16_t ReadSmallInt();
  uint16_t ReadWord();
  int32_t ReadInteger();
  int64_t ReadInt64();
  double ReadFloat();
  bool ReadBoolean();  // any non-zero byte is true
  // A count below 1 or beyond the bytes left gives the empty text, the position behind the count.
  QString ReadString();
  void ReadByteArray(QByteArray& Value);
  // True when the stored position matches and the string equals Value (ASCII case folded);
  // a position mismatch shows "ReadIndexString failed" and gives false.
  bool ReadIndexString(const QString& Value);

 protected:
  void Log(const QString& Text) const;
  // ReadBuffer for the line readers: served from a read-ahead of whole blocks, so a line costs
  // no system call. Every other access first puts the file back at the reader's position.
  uint32_t ReadAhead(void* Buffer, uint32_t Count);

 private:
  // Reads exactly Count bytes or zeroes Buffer, logs What and returns false.
  bool ReadValue(void* Buffer, uint32_t Count, const char* What);
  // Forgets the read-ahead and sets the file's position to the reader's.
  void DropAhead();

  TFileStream64bit* FFileStream = nullptr;
  QString FFileName;
  uint16_t FMode = fmOpenRead;
  bool FBuffered = false;
  bool FIsReadOnly = false;
  std::recursive_mutex AccessCS;
  mutable int64_t FMerkerSize = -1;
  // The read-ahead: the file's bytes from FAheadStart on; the reader stands FAheadAt bytes in,
  // the file's own position FAheadLen bytes in.
  std::unique_ptr<char[]> FAhead;
  uint32_t FAheadCapacity = 0;
  uint32_t FAheadAt = 0;
  uint32_t FAheadLen = 0;
  int64_t FAheadStart = 0;
  bool FAheadActive = false;
};

// Bytes in the 8-bit code page (Windows-1252) as UTF-16 units, one unit per byte.
void AnsiToUtf16(const char* Bytes, qsizetype Count, char16_t* Out);

// Line reading and writing on a typed stream: UTF-16 lines (W) and lines in the 8-bit code page
// (Windows-1252 stands in for the system's ANSI code page).
class TQMTStringFileStream : public TQMTFileStream {
 public:
  using TQMTFileStream::TQMTFileStream;

  // Limit in bytes read in this call: 0 stops after the first 255-byte piece, 0xFFFFFFFF
  // means no limit. A line ends at CR LF, CR or LF; leading line ends are skipped.
  QString ReadLine(uint32_t SearchRangeLineLengthLimit = 0xFFFFFFFF);
  // The same line into Line, whose memory serves again: no allocation per line.
  void ReadLine(QString& Line, uint32_t SearchRangeLineLengthLimit = 0xFFFFFFFF);
  // Limit in code units read in this call: 0 and 0xFFFFFFFF mean no limit; the rest of a cut
  // line comes with the next call. The CR or LF that ended the line stays the next unit.
  QString ReadLineW(uint32_t SearchRangeLineLengthLimit = 0xFFFFFFFF);
  void WriteLine(const QString& Value);   // the empty text writes CR LF alone
  void WriteLineW(const QString& Value);  // the empty text writes nothing
};
