// The read-ahead of a large sectioned document: its text split into sections on a thread of its
// own, so the reader takes each section whole instead of walking its lines.

#include "core/Datei_SectionItem_Internal.h"

#include <QtEndian>

#include <algorithm>

namespace sectionitem_detail {

namespace {

std::atomic<int64_t> gScanAheadFrom{int64_t(1) << 20};
std::atomic<int> gScanAheadSections{16};

// The line end (CR or LF) from I on, or Stop; Nul tells whether a NUL came before it.
qsizetype LineEnd(const char16_t* P, qsizetype I, qsizetype Stop, bool& Nul) {
  while ((I = SkipPlainUnits(P, I, Stop)) < Stop) {
    if (P[I] == kCR || P[I] == kLF) return I;
    if (P[I] == 0) Nul = true;
    ++I;
  }
  return Stop;
}

}  // namespace

void SetScanAheadFrom(int64_t Bytes, int Sections) {
  gScanAheadFrom.store(Bytes);
  gScanAheadSections.store(Sections);
}
int64_t ScanAheadFromBytes() { return gScanAheadFrom.load(); }
int ScanAheadFromSections() { return gScanAheadSections.load(); }

TScanAhead::TScanAhead(int Fd, int64_t From, int64_t Bytes)
    : FFd(Fd >= 0 ? ::fcntl(Fd, F_DUPFD_CLOEXEC, 0) : -1), FFrom(From), FBytes(Bytes) {
  if (FFd < 0) {
    FDone = true;  // no descriptor: the reader walks the document itself
    return;
  }
  FThread = std::thread([this] { Run(); });
}

TScanAhead::~TScanAhead() {
  {
    const std::scoped_lock lock(FLock);
    FStop.store(true);
  }
  FRoom.notify_all();
  if (FThread.joinable()) FThread.join();
  if (FFd >= 0) ::close(FFd);
}

// A free batch, or a new one while fewer than kBatches are made; nullptr once stopped.
std::unique_ptr<TScanAhead::TBatch> TScanAhead::Take() {
  std::unique_lock lock(FLock);
  FRoom.wait(lock, [&] { return FStop.load() || !FFree.empty() || FMade < kBatches; });
  if (FStop.load()) return nullptr;
  if (FFree.empty()) {
    ++FMade;
    return std::make_unique<TBatch>();
  }
  std::unique_ptr<TBatch> b = std::move(FFree.back());
  FFree.pop_back();
  b->Sections.clear();
  b->Items.clear();
  return b;
}

void TScanAhead::Publish(std::unique_ptr<TBatch> Batch, bool Last) {
  if (Batch != nullptr) {
    // A batch's sections hold its items one after the other.
    const auto* units = reinterpret_cast<const char16_t*>(Batch->Bytes.data());
    size_t at = 0;
    for (TScannedSection& s : Batch->Sections) {
      s.Units = units + (s.Header() - Batch->From) / 2;
      s.Items = Batch->Items.data() + at;
      at += s.ItemCount;
    }
  }
  {
    const std::scoped_lock lock(FLock);
    if (Batch != nullptr && !Batch->Sections.empty()) {
      FLastBehindShared = Batch->Sections.back().Behind;
      FReady.push_back(std::move(Batch));
    } else if (Batch != nullptr) {
      FFree.push_back(std::move(Batch));
    }
    FDone = Last;
  }
  FMore.notify_all();
}

void TScanAhead::Run() {
  std::unique_ptr<TBatch> b = Take();
  bool covers = false;
  bool end = b == nullptr;
  int64_t fileAt = FFrom;        // the next byte to read
  qsizetype pos = 0;             // in b: the next header's '['
  int64_t behindBefore = -1;
  if (b != nullptr) {
    b->From = FFrom;
    b->Bytes.resize(kBatchBytes);
    b->Filled = 0;
  }
  while (!end && !FStop.load(std::memory_order_relaxed)) {
    if (b->Filled == b->Bytes.size()) {
      if (pos == 0) {
        b->Bytes.resize(b->Bytes.size() * 2);  // one section longer than a batch
      } else {
        // The section begun at pos goes to the front of the next batch, this one to the reader.
        std::unique_ptr<TBatch> next = Take();
        if (next == nullptr) break;
        const size_t keep = b->Filled - size_t(pos) * 2;
        next->From = b->From + int64_t(pos) * 2;
        next->Bytes.resize(std::max(kBatchBytes, keep * 2));
        std::memcpy(next->Bytes.data(), b->Bytes.data() + size_t(pos) * 2, keep);
        next->Filled = keep;
        pos = 0;
        Publish(std::move(b), false);
        b = std::move(next);
      }
    }
    const size_t want = size_t(std::min<int64_t>(int64_t(b->Bytes.size() - b->Filled), FBytes - fileAt));
    const ssize_t got = want > 0 ? ::pread(FFd, b->Bytes.data() + b->Filled, want, off_t(fileAt)) : 0;
    if (got < 0 && errno == EINTR) continue;
    // A failed read, or a file that became shorter: the reader's own walk meets it as it does.
    if (got <= 0) break;
    char16_t* const u = reinterpret_cast<char16_t*>(b->Bytes.data());
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
      for (size_t k = b->Filled / 2; k < (b->Filled + size_t(got)) / 2; ++k) u[k] = qFromLittleEndian(u[k]);
    }
    b->Filled += size_t(got);
    fileAt += got;
    const qsizetype filled = qsizetype(b->Filled / 2);
    const bool dataEnds = fileAt >= FBytes;
    for (;;) {
      // The split starts at a header and each section ends at the next one: pos is a header's
      // '['. A NUL or a last line without its end stops the split: the reader reports those itself.
      const qsizetype h = pos;
      if (h == filled) break;
      if (u[h] != u'[') {
        end = true;
        break;
      }
      bool nul = false;
      const qsizetype behind = LineEnd(u, h, filled, nul);
      if (nul || (behind == filled && dataEnds)) {
        end = true;
        break;
      }
      if (behind == filled) break;
      const size_t first = b->Items.size();
      const TSectionItemsScan scan = ScanSectionItems(u, behind, filled, dataEnds, b->Items);
      if (!scan.Complete || scan.Binary || scan.CutByEnd || scan.TooLarge) {
        b->Items.resize(first);
        if (scan.Complete) end = true;
        break;
      }
      TScannedSection s;
      s.Behind = b->From + int64_t(behind) * 2;
      s.End = scan.AtEnd ? FBytes : b->From + int64_t(scan.End) * 2;
      s.BehindBefore = behindBefore;
      s.HeaderUnits = uint32_t(behind - h);
      s.ItemCount = uint32_t(b->Items.size() - first);
      s.KeySigns = scan.KeySigns;
      s.KeysRepeat = scan.KeysRepeat;
      b->Sections.push_back(s);
      behindBefore = s.Behind;
      if (scan.AtEnd) {
        covers = end = true;
        break;
      }
      pos = scan.End;
    }
  }
  {
    const std::scoped_lock lock(FLock);
    FCoversShared = covers;
  }
  Publish(std::move(b), true);
}

// The next batch handed out, moved to the reader's side; false when the thread is done.
bool TScanAhead::Pull() {
  std::unique_lock lock(FLock);
  FMore.wait(lock, [&] { return FDone || !FReady.empty(); });
  if (FReady.empty()) {
    FCovers = FCoversShared;
    FLastBehind = FLastBehindShared;
    return false;
  }
  FOwned.push_back(std::move(FReady.front()));
  FReady.pop_front();
  FCursor = FOwned.back().get();
  FCursorIndex = 0;
  return true;
}

// A batch neither looked at nor holding the current section goes back to the thread.
void TScanAhead::Release(TBatch* Batch) {
  if (Batch == nullptr || Batch == FCursor || Batch == FHeld) return;
  const auto it = std::find_if(FOwned.begin(), FOwned.end(), [&](const auto& B) { return B.get() == Batch; });
  if (it == FOwned.end()) return;
  {
    const std::scoped_lock lock(FLock);
    FFree.push_back(std::move(*it));
  }
  FOwned.erase(it);
  FRoom.notify_one();
}

const TScannedSection* TScanAhead::FirstIn(const TBatch* Batch, size_t From, int64_t Position) {
  const std::vector<TScannedSection>& sections = Batch->Sections;
  // A reader going through in order asks for the section it has or the one after it.
  for (size_t i = From; i < sections.size() && i < From + 2; ++i)
    if (sections[i].Header() >= Position) return &sections[i];
  const auto s = std::lower_bound(sections.begin() + qsizetype(std::min(From, sections.size())), sections.end(),
                                  Position, [](const TScannedSection& S, int64_t P) { return S.Header() < P; });
  return s != sections.end() ? &*s : nullptr;
}

const TScannedSection* TScanAhead::FirstFrom(int64_t Position) {
  for (;;) {
    if (FCursor != nullptr) {
      if (const TScannedSection* s = FirstIn(FCursor, FCursorIndex, Position)) {
        FCursorIndex = size_t(s - FCursor->Sections.data());
        return s;
      }
      // Past this batch: it goes back unless the current section lies in it.
      TBatch* passed = FCursor;
      FCursor = nullptr;
      Release(passed);
    }
    if (!Pull()) return nullptr;
  }
}

const TScannedSection* TScanAhead::WithBehind(int64_t Behind) {
  for (TBatch* b : {FHeld, FCursor}) {
    if (b == nullptr) continue;
    const auto s = std::lower_bound(b->Sections.begin(), b->Sections.end(), Behind,
                                    [](const TScannedSection& S, int64_t P) { return S.Behind < P; });
    if (s != b->Sections.end() && s->Behind == Behind) return &*s;
  }
  return nullptr;
}

void TScanAhead::Hold(const TScannedSection& S) {
  TBatch* of = nullptr;
  for (TBatch* b : {FCursor, FHeld})
    if (b != nullptr && &S >= b->Sections.data() && &S < b->Sections.data() + b->Sections.size()) of = b;
  if (of == nullptr || of == FHeld) return;
  TBatch* before = FHeld;
  FHeld = of;
  Release(before);
}

}  // namespace sectionitem_detail
