#pragma once
// Helpers shared by the sectioned document's reading and writing units (not for other folders).

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace sectionitem_detail {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr char16_t kFF = 0x000C;
constexpr char16_t kVT = 0x000B;

inline void LogGlobal(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global")); }

inline QString Visible(const QString& S) {
  QString r = S;
  r.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  r.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return r;
}

inline bool HasLineBreak(QStringView S) {
  for (const QChar c : S)
    if (c.unicode() == kCR || c.unicode() == kLF) return true;
  return false;
}

inline bool ValidSectionName(const QString& Section) { return !HasLineBreak(Section); }

// The first index from I below Stop whose unit is a control character up to CR (line ends and
// NUL are among them); Stop when there is none. Eight units at a time where SSE2 is there.
inline qsizetype SkipPlainUnits(const char16_t* P, qsizetype I, qsizetype Stop) {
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

// As SkipPlainUnits, stopping at '=' too: a line's key and its line end in one pass.
inline qsizetype SkipKeyUnits(const char16_t* P, qsizetype I, qsizetype Stop) {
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

// What a walk over a section's item lines found.
struct TSectionItemsScan {
  qsizetype End = 0;      // the next header line's '[', else where the walk stopped
  bool Complete = false;  // false: the units ran out inside the section, and more may follow
  bool AtEnd = false;     // no header followed: the section ends with the document
  bool Binary = false;    // a NUL in a line
  bool CutByEnd = false;  // the last line has no line end
  bool TooLarge = false;  // a line lies more than 32 bits of units behind Base
  uint64_t KeySigns = 0;
  bool KeysRepeat = false;
};

// The item lines of a section from Base (behind its header line) up to the next line that
// begins with '[' or to Stop, appended to Items as ranges from Base. DataEnds: nothing follows
// Stop, so a line Stop cuts is the document's last. Incomplete, the caller drops what this call
// appended and walks again when more units are there.
inline TSectionItemsScan ScanSectionItems(const char16_t* P, qsizetype Base, qsizetype Stop, bool DataEnds,
                                          std::vector<TItemEntry>& Items) {
  TSectionItemsScan r;
  const size_t first = Items.size();
  qsizetype i = Base;
  for (;;) {
    // Line ends left by the previous line, and empty lines.
    while (i < Stop && (P[i] == kCR || P[i] == kLF)) ++i;
    if (i == Stop) {
      r.End = i;
      r.Complete = r.AtEnd = DataEnds;
      return r;
    }
    if (P[i] == u'[') {
      r.End = i;
      r.Complete = true;
      return r;
    }
    const qsizetype lineStart = i;
    qsizetype eq = -1;
    for (;;) {
      i = eq < 0 ? SkipKeyUnits(P, i, Stop) : SkipPlainUnits(P, i, Stop);
      if (i == Stop) break;
      const char16_t c = P[i];
      if (c == kCR || c == kLF) break;
      if (c == u'=') {
        if (eq < 0) eq = i;
      } else if (c == 0) {
        r.Binary = true;
      }
      ++i;
    }
    if (i == Stop && !DataEnds) {
      r.End = i;
      return r;
    }
    if (uint64_t(i - Base) > UINT32_MAX) {
      r.End = i;
      r.Complete = r.TooLarge = true;
      return r;
    }
    const auto from = uint32_t(lineStart - Base);
    TTextRange key{from, uint32_t(i - lineStart)};
    TTextRange value = key;  // a line without '=' is key and value at once
    if (eq >= 0) {
      key.Length = uint32_t(eq - lineStart);
      value = TTextRange{uint32_t(eq - Base) + 1, uint32_t(i - eq - 1)};
    }
    if (Items.size() - first < kLinearItemSearch) {
      // Equal keys have equal signs: only then are the entries before compared.
      const char16_t* k = P + lineStart;
      const uint32_t n = key.Length;
      const uint64_t sign = KeySign(k, n);
      if ((r.KeySigns & sign) != 0 && !r.KeysRepeat)
        for (size_t e = first; e < Items.size(); ++e)
          if (Items[e].Key.Length == n && SameUnits(P + Base + Items[e].Key.Start, k, n)) r.KeysRepeat = true;
      r.KeySigns |= sign;
    }
    Items.push_back(TItemEntry{key, value});
    if (i == Stop) {
      r.End = i;
      r.Complete = r.AtEnd = r.CutByEnd = true;
      return r;
    }
  }
}

// A section the read-ahead found: places are bytes of the file, its header line and items lie in
// the units of the batch it came in (the items as ranges from the end of the header line).
struct TScannedSection {
  int64_t Behind = 0;         // the end of its header line
  int64_t End = 0;            // the next header's '[', or the end of the document
  int64_t BehindBefore = -1;  // Behind of the section before, -1 for the first
  const char16_t* Units = nullptr;  // its '['
  const TItemEntry* Items = nullptr;
  uint64_t KeySigns = 0;
  uint32_t HeaderUnits = 0;  // the header line's
  uint32_t ItemCount = 0;
  bool KeysRepeat = false;
  int64_t Header() const { return Behind - int64_t(HeaderUnits) * 2; }  // its '['
  // Between '[' and the line's last unit.
  QStringView Name() const { return QStringView(Units + 1, HeaderUnits >= 2 ? qsizetype(HeaderUnits) - 2 : 0); }
  const char16_t* ItemUnits() const { return Units + HeaderUnits; }
};
static_assert(sizeof(TScannedSection) <= 64, "a section's record fills one cache line");

// A UTF-16 document is read ahead once its reader has walked Sections sections itself and Bytes
// or more are left (tests lower both).
void SetScanAheadFrom(int64_t Bytes, int Sections);
int64_t ScanAheadFromBytes();
int ScanAheadFromSections();

// Reads a UTF-16 document of Bytes bytes from the header line at From on, through its own
// descriptor of the reader's file, and splits it into sections on a thread of its own, up to the
// end or to the first thing only the reader's own walk handles as it must (a NUL, a last line
// without its end, a read that fails): the sections up to there are handed out, the reader walks
// the rest itself. The text goes through a few batches used in turn: the reader holds the one it
// is looking at and the one its current section lies in, and asks only forward.
class TScanAhead {
 public:
  TScanAhead(int Fd, int64_t From, int64_t Bytes);
  ~TScanAhead();
  TScanAhead(const TScanAhead&) = delete;
  TScanAhead& operator=(const TScanAhead&) = delete;

  // The first section whose header lies at Position or after, waiting for the thread when it has
  // not got there yet; nullptr when there is none. Positions asked for never go back.
  const TScannedSection* FirstFrom(int64_t Position);
  // The section whose header line ends at Behind, if the batches held have it.
  const TScannedSection* WithBehind(int64_t Behind);
  // S, given by the calls above, becomes the reader's current section: its batch is kept.
  void Hold(const TScannedSection& S);
  // After FirstFrom gave nullptr: whether the thread split the whole document (no header follows
  // the last section found), and the Behind of that last section (-1 when there was none).
  bool CoversDocument() const { return FCovers; }
  int64_t LastBehind() const { return FLastBehind; }

 private:
  struct TBatch {
    int64_t From = 0;  // the file's byte at Bytes[0]
    std::vector<char> Bytes;
    size_t Filled = 0;
    std::vector<TScannedSection> Sections;
    std::vector<TItemEntry> Items;
  };
  static constexpr size_t kBatchBytes = 512 * 1024;
  static constexpr int kBatches = 6;
  void Run();
  std::unique_ptr<TBatch> Take();
  void Publish(std::unique_ptr<TBatch> Batch, bool Last);
  bool Pull();
  void Release(TBatch* Batch);
  static const TScannedSection* FirstIn(const TBatch* Batch, size_t From, int64_t Position);

  int FFd = -1;
  int64_t FFrom = 0;
  int64_t FBytes = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::mutex FLock;
  std::condition_variable FMore, FRoom;
  // Under FLock: batches made, free, and handed out but not yet taken by the reader.
  int FMade = 0;
  std::vector<std::unique_ptr<TBatch>> FFree;
  std::deque<std::unique_ptr<TBatch>> FReady;
  bool FDone = false;
  bool FCoversShared = false;
  int64_t FLastBehindShared = -1;
  // The reader's side: the batches it holds, the one it looks at and the one of its section.
  std::vector<std::unique_ptr<TBatch>> FOwned;
  TBatch* FCursor = nullptr;
  size_t FCursorIndex = 0;
  TBatch* FHeld = nullptr;
  bool FCovers = false;
  int64_t FLastBehind = -1;
};

// Callers pass the same text object for all keys of a section: equal storage is equal text.
inline bool SameSection(const QString& Section, const QString& Current) {
  if (Section.size() != Current.size()) return false;
  // Equal texts are equal without case too: one comparison serves both.
  return Section.constData() == Current.constData() || SameTextCI(Section, Current);
}

}  // namespace sectionitem_detail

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
