// The read-ahead of a large sectioned document: its text split into sections on a thread of its
// own, so the reader takes each section whole instead of walking its lines.

#include "core/Datei_SectionItem_Internal.h"

#include <QtEndian>

#include <algorithm>

namespace sectionitem_detail {

namespace {

std::atomic<int64_t> gScanAheadFrom{int64_t(1) << 20};
std::atomic<int> gScanAheadSections{16};

constexpr int64_t kFirstBlockBytes = 256 * 1024;  // the first sections are asked for at once
constexpr int64_t kBlockBytes = 1024 * 1024;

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
    : FFd(Fd >= 0 ? ::fcntl(Fd, F_DUPFD_CLOEXEC, 0) : -1),
      FFrom(From),
      FBytes(Bytes),
      FUnitCount(qsizetype((Bytes - From) / 2)),
      FUnits(new char16_t[size_t(FUnitCount) + 1]) {
  if (FFd < 0) {
    FDone = true;  // no descriptor: the reader walks the document itself
    return;
  }
  FThread = std::thread([this] { Run(); });
}

TScanAhead::~TScanAhead() {
  FStop.store(true);
  if (FThread.joinable()) FThread.join();
  if (FFd >= 0) ::close(FFd);
}

void TScanAhead::Publish(std::unique_ptr<TBatch>& Batch, bool Last) {
  const bool any = !Batch->Sections.empty();
  // A batch's sections hold its items one after the other.
  size_t at = 0;
  for (TScannedSection& s : Batch->Sections) {
    s.Items = Batch->Items.data() + at;
    s.Integers = Batch->Integers.data() + at;
    at += s.ItemCount;
  }
  {
    const std::scoped_lock lock(FLock);
    if (any) {
      FLastBehindShared = Batch->Sections.back().Behind;
      FPublished.push_back(std::move(Batch));
    }
    FDone = Last;
  }
  FMore.notify_all();
  if (any) Batch = std::make_unique<TBatch>();
}

void TScanAhead::Run() {
  char16_t* const u = FUnits.get();
  int64_t bytesRead = 0;
  int64_t block = kFirstBlockBytes;
  qsizetype pos = 0;  // a line start: before the first header, or the next header's '['
  int64_t behindBefore = -1;
  auto batch = std::make_unique<TBatch>();
  bool covers = false;
  bool end = false;
  while (!end && !FStop.load(std::memory_order_relaxed)) {
    const int64_t want = std::min(block, FBytes - FFrom - bytesRead);
    const ssize_t got = ::pread(FFd, reinterpret_cast<char*>(u) + bytesRead, size_t(want), off_t(FFrom + bytesRead));
    if (got < 0 && errno == EINTR) continue;
    // A failed read, or a file that became shorter: the reader's own walk meets it as it does.
    if (got <= 0) break;
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
      for (qsizetype k = qsizetype(bytesRead / 2); k < qsizetype((bytesRead + got) / 2); ++k)
        u[k] = qFromLittleEndian(u[k]);
    }
    bytesRead += got;
    block = kBlockBytes;
    const qsizetype filled = qsizetype(bytesRead / 2);
    const bool dataEnds = bytesRead >= FBytes - FFrom;
    for (;;) {
      // The next header line; before the first one, lines that are none are passed over. A NUL
      // or a last line without its end stops the split: the reader reports those itself.
      qsizetype h = pos;
      bool nul = false;
      for (;;) {
        while (h < filled && (u[h] == kCR || u[h] == kLF)) ++h;
        if (h == filled || u[h] == u'[') break;
        const qsizetype e = LineEnd(u, h, filled, nul);
        if (nul || e == filled) break;
        h = e;
      }
      if (nul) {
        end = true;
        break;
      }
      if (h == filled) {
        // Only line ends and plain lines up to the end: no header follows.
        if (dataEnds) covers = end = true;
        break;
      }
      if (u[h] != u'[') {  // a plain line cut by the units read so far
        if (dataEnds) end = true;
        pos = h;
        break;
      }
      pos = h;
      const qsizetype behind = LineEnd(u, h, filled, nul);
      if (nul || (behind == filled && dataEnds)) {
        end = true;
        break;
      }
      if (behind == filled) break;
      const size_t first = batch->Items.size();
      const TSectionItemsScan scan = ScanSectionItems(u, behind, filled, dataEnds, batch->Items);
      if (!scan.Complete || scan.Binary || scan.CutByEnd || scan.TooLarge) {
        batch->Items.resize(first);
        if (scan.Complete) end = true;
        break;
      }
      // The values as integers, for the reader's integer reads.
      for (size_t e = first; e < batch->Items.size(); ++e) {
        const TTextRange& v = batch->Items[e].Value;
        TParsedInteger& p = batch->Integers.emplace_back();
        p.Valid = ParseInteger(QStringView(u + behind + v.Start, qsizetype(v.Length)), p.Value);
      }
      TScannedSection s;
      s.Behind = FFrom + int64_t(behind) * 2;
      s.End = scan.AtEnd ? FBytes : FFrom + int64_t(scan.End) * 2;
      s.BehindBefore = behindBefore;
      s.HeaderUnits = uint32_t(behind - h);
      s.ItemCount = uint32_t(batch->Items.size() - first);
      s.KeySigns = scan.KeySigns;
      s.KeysRepeat = scan.KeysRepeat;
      batch->Sections.push_back(s);
      behindBefore = s.Behind;
      if (scan.AtEnd) {
        covers = end = true;
        break;
      }
      pos = scan.End;
    }
    if (!end) Publish(batch, false);
  }
  {
    const std::scoped_lock lock(FLock);
    FCoversShared = covers;
  }
  Publish(batch, true);
}

bool TScanAhead::Refresh(bool Wait) {
  std::unique_lock lock(FLock);
  if (Wait) FMore.wait(lock, [&] { return FDone || FPublished.size() > FKnown.size(); });
  const bool grew = FPublished.size() > FKnown.size();
  for (size_t i = FKnown.size(); i < FPublished.size(); ++i) FKnown.push_back(FPublished[i].get());
  if (FDone) {
    FKnownAll = true;
    FCovers = FCoversShared;
    FLastBehind = FLastBehindShared;
  }
  return grew;
}

const TScannedSection* TScanAhead::At(size_t Batch, size_t Index) {
  FCursorBatch = Batch;
  FCursorIndex = Index;
  return &FKnown[Batch]->Sections[Index];
}

const TScannedSection* TScanAhead::FirstFrom(int64_t Position) {
  for (;;) {
    // A reader going through in order asks for the section it has or the one after it.
    if (FCursorBatch < FKnown.size()) {
      const std::vector<TScannedSection>& sections = FKnown[FCursorBatch]->Sections;
      const TScannedSection& c = sections[FCursorIndex];
      if (c.Header() == Position) return &c;
      if (c.End == Position) {
        if (FCursorIndex + 1 < sections.size()) return At(FCursorBatch, FCursorIndex + 1);
        if (FCursorBatch + 1 < FKnown.size()) return At(FCursorBatch + 1, 0);
        if (FKnownAll) return nullptr;
        Refresh(true);
        continue;
      }
    }
    const auto batch = std::lower_bound(FKnown.begin(), FKnown.end(), Position, [](const TBatch* B, int64_t P) {
      return B->Sections.back().Header() < P;
    });
    if (batch != FKnown.end()) {
      const std::vector<TScannedSection>& sections = (*batch)->Sections;
      const auto s = std::lower_bound(sections.begin(), sections.end(), Position,
                                      [](const TScannedSection& S, int64_t P) { return S.Header() < P; });
      return At(size_t(batch - FKnown.begin()), size_t(s - sections.begin()));
    }
    if (FKnownAll) return nullptr;
    Refresh(true);
  }
}

const TScannedSection* TScanAhead::WithBehind(int64_t Behind) {
  Refresh(false);
  const auto batch = std::lower_bound(FKnown.begin(), FKnown.end(), Behind, [](const TBatch* B, int64_t P) {
    return B->Sections.back().Behind < P;
  });
  if (batch == FKnown.end()) return nullptr;
  const std::vector<TScannedSection>& sections = (*batch)->Sections;
  const auto s = std::lower_bound(sections.begin(), sections.end(), Behind,
                                  [](const TScannedSection& S, int64_t P) { return S.Behind < P; });
  if (s == sections.end() || s->Behind != Behind) return nullptr;
  return At(size_t(batch - FKnown.begin()), size_t(s - sections.begin()));
}

}  // namespace sectionitem_detail
