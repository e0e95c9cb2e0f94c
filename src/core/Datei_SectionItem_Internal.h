#pragma once
// Helpers shared by the sectioned document's reading and writing units (not for other folders).

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QString>
#include <QStringView>

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
