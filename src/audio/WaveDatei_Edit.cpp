// The wave editor's edit operations: every piece goes through ReadSamples and WriteSamples, so
// the peak file follows each write. Pieces are at most 800 bytes.

#include "audio/WaveDatei.h"

#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "ui/Progress_Dlg.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Changes ranges of an open wave file in place, or copies frames between two files, by reading a
// piece into a buffer, altering it if needed and writing it back. Plain transfers and mixing share
// one copy loop that runs upward through the file, so callers choose the order of their copies to
// keep overlapping frames intact. Operations that can lengthen a file ask for disk space before
// they move samples. A second file is opened as a short-lived document and, for merging and
// inserting, must match in channels, rate and frame size. Progress is kept in one shared window,
// which the copy loop advances while an operation has it open.
constexpr int32_t kPieceBytes = 800;

// The shared progress window for the length of one operation.
class TEditProgress {
 public:
  // The count is reset to 0 because CopyFrames adds to whatever the shared window holds.
  TEditProgress(const QString& Title, const QString& Line1, const QString& Line2, int64_t Max) {
    TProgressDialog::SetTitel(Title);
    TProgressDialog::SetText1(Line1);
    TProgressDialog::SetText2(Line2);
    TProgressDialog::SetMaxProgress(Max);
    TProgressDialog::SetProgress(0);
    TProgressDialog::Show();
  }
  // Runs on early returns too, so a failed operation does not leave the window showing.
  ~TEditProgress() { TProgressDialog::Hide(); }
  TEditProgress(const TEditProgress&) = delete;
  TEditProgress& operator=(const TEditProgress&) = delete;
  void Set(int64_t Value) { TProgressDialog::SetProgress(Value); }
};

// Frames per piece: the smaller of the range and what fits in kPieceBytes, never below 1, so loops
// always advance. With BlockAlign 4, a long range gives 800 / 4 = 200 frames and a range of 50
// gives 50. BlockAlign must not be 0.
int32_t PieceFrames(int64_t Frames, int32_t BlockAlign) {
  return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(kPieceBytes, Frames * BlockAlign) / BlockAlign));
}

// A temporary document on another file, in the process's list while it lives.
std::unique_ptr<TWaveDatei> OpenOther(TDataFileList* Owner, const QString& Name) {
  // The caller owns the document and gets one even if the file could not be opened, so it has to
  // check the name or IsOpen() before using it.
  auto d = std::make_unique<TWaveDatei>(Owner);
  d->SetWaveDateiName(Name);
  return d;
}

}  // namespace

// Zero or negative growth means the operation stays inside the present length, and the disk is not
// asked.
bool TWaveDatei::HasRoomFor(int64_t GrowFrames) { return GrowFrames <= 0 || FreeSamplesOnDisk() >= GrowFrames; }

// Returns the frames actually written, so callers compare the result with Frames to detect a
// failure. From and To may be the same document, but the loop runs from low to high positions:
// overlapping ranges survive if ToPos lies below FromPos, not if it lies above.
int32_t TWaveDatei::CopyFrames(TWaveDatei& From, int32_t FromPos, TWaveDatei& To, int32_t ToPos, int32_t Frames,
                               bool Mix) {
  const int32_t ba = From.Bytes_per_Sample();
  const int32_t piece = PieceFrames(Frames, ba);
  std::vector<int16_t> a(static_cast<size_t>(piece) * 2);
  std::vector<int16_t> b(static_cast<size_t>(piece) * 2);
  // Taken once before the loop, because the writes below can lengthen To and frames just written
  // must not count as old material to mix with.
  const int32_t toFrames = Mix ? To.WaveDateiSamples() : 0;
  int32_t done = 0;
  while (done < Frames) {
    const int32_t k = std::min(piece, Frames - done);
    const int32_t got = From.ReadSamples(FromPos + done, k, a.data(), k * ba);
    if (got <= 0) break;
    // Frames that land past the old end of To have nothing to be mixed with and are copied
    // unchanged. In the piece that crosses the end, the read is cut to the frames still there.
    if (Mix && ToPos + done < toFrames) {
      const int32_t have = To.ReadSamples(ToPos + done, std::min(got, toFrames - ToPos - done), b.data(), got * ba);
      const int32_t samples = have * ba / 2;
      for (int32_t i = 0; i < samples; ++i) a[i] = ClipSample(static_cast<int32_t>(a[i]) + b[i]);
    }
    const int32_t w = To.WriteSamples(ToPos + done, got, a.data(), got * ba);
    done += w;
    // Adds to the current count instead of setting it, so several copies in one operation fill a
    // single bar.
    TProgressDialog::SetProgress(TProgressDialog::Progress() + w);
    if (w < got) break;
  }
  return done;
}

bool TWaveDatei::HasSameWaveFormat(const QString& OtherName) {
  auto other = OpenOther(ParentFileList(), OtherName);
  // The document must report exactly the requested name, otherwise the format fields are not
  // compared.
  if (other->WaveDateiName() != OtherName) return false;
  return other->Channels() == Channels() && other->SampleRate() == SampleRate() &&
         other->Bytes_per_Sample() == Bytes_per_Sample();
}

// Closes the gap by copying the tail down over the deleted range, then cuts the file. With 1000
// frames, deleting 200 to 500 moves the 500 tail frames to 200..699 and shortens the file by 300
// frames.
bool TWaveDatei::DeleteSamples(int32_t StartSample, int32_t StopSample) {
  if (FFd < 0 || StartSample < 0 || WaveDateiSamples() < StopSample || StartSample >= StopSample) return false;
  const int32_t ba = Bytes_per_Sample();
  const int32_t tail = WaveDateiSamples() - StopSample;
  {
    TEditProgress progress(QStringLiteral("Deleting wave-data..."), QStringLiteral("File: %1").arg(WaveDateiName()),
                           QStringLiteral("Deleting area from: %1 to: %2")
                               .arg(Sample_to_StrZeit(StartSample), Sample_to_StrZeit(StopSample)),
                           tail);
    // The copy goes downward in position, which suits the rising loop of CopyFrames. If it stops
    // short, the file is not truncated.
    if (tail > 0 && CopyFrames(*this, StopSample, *this, StartSample, tail, false) < tail) return false;
  }
  // Subtracting from the whole file length, not from the sample count, keeps the header bytes in
  // the total.
  const int64_t newLength = FileLength() - static_cast<int64_t>(StopSample - StartSample) * ba;
  return TruncateWaveFile(newLength);
}

// StopSample may lie past the end, in which case the zeros extend the file. An empty range
// succeeds without touching it.
bool TWaveDatei::SilentSamples(int32_t StartSample, int32_t StopSample) {
  if (StopSample < StartSample || StartSample < 0) return false;
  const int32_t range = StopSample - StartSample;
  if (range == 0) return true;
  // Keeps PieceFrames from dividing by zero if no format has been loaded.
  const int32_t ba = std::max(1, Bytes_per_Sample());
  if (!HasRoomFor(static_cast<int64_t>(StopSample) - WaveDateiSamples())) return false;
  const int32_t piece = PieceFrames(range, ba);
  const std::vector<int16_t> zero(static_cast<size_t>(piece) * 2, 0);
  TEditProgress progress(QStringLiteral("Making silence..."), QStringLiteral("File: %1").arg(WaveDateiName()),
                         QStringLiteral("Making silence from: %1 to: %2")
                             .arg(Sample_to_StrZeit(StartSample), Sample_to_StrZeit(StopSample)),
                         range);
  CloseTempGrafikFiles();
  bool ok = true;
  for (int32_t done = 0; done < range;) {
    const int32_t w = WriteSamples(StartSample + done, std::min(piece, range - done), zero.data(), piece * ba);
    if (w <= 0) {
      ok = false;
      break;
    }
    done += w;
    progress.Set(done);
  }
  // Reached after a failed write as well, so the files closed above are opened again either way.
  OpenTempGrafikFiles(true);
  return ok;
}

// A range reaching past the end still copies what exists but reports false. With 1000 frames, 900
// to 1200 writes 100 frames and fails, since 100 is not the requested 300.
bool TWaveDatei::CopySamplesToNewFile(int32_t SampleStart, int32_t SampleStop, const QString& DateiName) {
  if (SampleStart >= SampleStop || SampleStart < 0 || FFd < 0 || SampleStart >= WaveDateiSamples()) return false;
  if (IsWaveFileLocked(DateiName)) {
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("The file [%1] must be closed for copying").arg(DateiName),
                                      QStringLiteral("WARNING"), MB_OK, 20000);
    return false;
  }
  auto target = std::make_unique<TWaveDatei>(ParentFileList());
  if (!target->CreateWaveDatei(DateiName, Channels(), SampleRate(), true)) return false;
  const int32_t range = SampleStop - SampleStart;
  // Asked of the target, not of this document, because the new file may lie on a different disk.
  if (!target->HasRoomFor(static_cast<int64_t>(range) - target->WaveDateiSamples())) return false;
  TEditProgress progress(
      QStringLiteral("Copying wave-data..."), QStringLiteral("File: %1").arg(WaveDateiName()),
      QStringLiteral("Copying from: %1 to: %2").arg(Sample_to_StrZeit(SampleStart), Sample_to_StrZeit(SampleStop)),
      range);
  const int32_t avail = std::min(range, WaveDateiSamples() - SampleStart);
  return CopyFrames(*this, SampleStart, *target, 0, avail, false) == avail && avail == range;
}

bool TWaveDatei::MoveSamplesToNewFile(int32_t SampleStart, int32_t SampleStop, const QString& DateiName) {
  // The source range is deleted only after a complete copy, so a short one leaves this file
  // unchanged.
  if (!CopySamplesToNewFile(SampleStart, SampleStop, DateiName)) return false;
  return DeleteSamples(SampleStart, SampleStop);
}

int32_t TWaveDatei::InsertWaveFile(int32_t ZielSamplePos, const QString& DateiName) {
  if (FFd < 0 || ZielSamplePos < 0) return 0;
  if (!HasSameWaveFormat(DateiName)) {
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("Number of channels or samplerate is different"),
                                      QStringLiteral("Error inserting wave-data"), MB_OK, 20000);
    return 0;
  }
  auto other = OpenOther(ParentFileList(), DateiName);
  if (!other->IsOpen()) return 0;
  const int32_t N = WaveDateiSamples();
  const int32_t M = other->WaveDateiSamples();
  // A position past the end becomes an append, with no gap.
  const int32_t P = std::min(ZielSamplePos, N);
  if (M <= 0) return 0;
  // The file grows by M frames: refuse before moving anything.
  if (!HasRoomFor(M)) {
    WaveFileManagerLog(QStringLiteral("no free space on disk..."));
    return 0;
  }
  // The maximum N + M - P is the total of frames moved in both branches: M new ones plus the N - P
  // tail frames that shift up.
  TEditProgress progress(QStringLiteral("Inserting wave-data..."), QStringLiteral("from file: %1").arg(DateiName),
                         QStringLiteral("at position: %1  (size: %2)").arg(Sample_to_StrZeit(P), Sample_to_StrZeit(M)),
                         static_cast<int64_t>(N) + M - P);
  bool ok = true;
  // The tail is shorter than the insert. With N = 1000, P = 900, M = 300, the other file's frames
  // 100..299 go to 1000..1199, the own tail 900..999 to 1200..1299, then the other's 0..99 to
  // 900..999. Starting at the old end lets the file grow without a hole, and the tail is saved
  // before it is overwritten.
  if (N - M < P) {
    ok = CopyFrames(*other, N - P, *this, N, M - (N - P), false) == M - (N - P) &&
         CopyFrames(*this, P, *this, P + M, N - P, false) == N - P &&
         CopyFrames(*other, 0, *this, P, N - P, false) == N - P;
  } else {
    // The tail is at least M long, so its last M frames are appended first. With N = 1000, P =
    // 200, M = 300, 700..999 go to 1000..1299, the loop lifts 200..699 to 500..999, and the insert
    // fills 200..499. CopyFrames cannot do the middle step, as its rising order would overwrite
    // frames not yet read.
    ok = CopyFrames(*this, N - M, *this, N, M, false) == M;
    // Move P..N-M-1 up by M from the end toward P, so nothing is overwritten unread.
    const int32_t ba = Bytes_per_Sample();
    const int32_t piece = PieceFrames(M, ba);
    std::vector<int16_t> buf(static_cast<size_t>(piece) * 2);
    for (int32_t end = N - M; ok && end > P;) {
      const int32_t k = std::min(piece, end - P);
      const int32_t from = end - k;
      const int32_t got = ReadSamples(from, k, buf.data(), k * ba);
      ok = got == k && WriteSamples(from + M, k, buf.data(), k * ba) == k;
      TProgressDialog::SetProgress(TProgressDialog::Progress() + k);
      end = from;
    }
    ok = ok && CopyFrames(*other, 0, *this, P, M, false) == M;
  }
  OpenTempGrafikFiles(true);
  return ok ? M : 0;
}

// Replace and mix-in differ only in how the frames meet the ones already there.
int32_t TWaveDatei::MergeWaveFile(int32_t ZielSamplePos, const QString& DateiName, bool Mix) {
  if (FFd < 0 || ZielSamplePos < 0 || !HasSameWaveFormat(DateiName)) return 0;
  auto other = OpenOther(ParentFileList(), DateiName);
  const int32_t M = other->WaveDateiSamples();
  if (!other->IsOpen() || M <= 0) return 0;
  // Only the part beyond the present end needs space: 300 frames at 900 in a file of 1000 need
  // 200.
  if (!HasRoomFor(static_cast<int64_t>(ZielSamplePos) + M - WaveDateiSamples())) return 0;
  TEditProgress progress(
      QStringLiteral("Merging wave-data..."), QStringLiteral("from file: %1").arg(DateiName),
      QStringLiteral("at position: %1  (size: %2)").arg(Sample_to_StrZeit(ZielSamplePos), Sample_to_StrZeit(M)), M);
  const bool ok = CopyFrames(*other, 0, *this, ZielSamplePos, M, Mix) == M;
  OpenTempGrafikFiles(true);
  return ok ? M : 0;
}

int32_t TWaveDatei::ReplaceByWaveFile(int32_t ZielSamplePos, const QString& DateiName) {
  return MergeWaveFile(ZielSamplePos, DateiName, false);
}

int32_t TWaveDatei::MixInWaveFile(int32_t ZielSamplePos, const QString& DateiName) {
  return MergeWaveFile(ZielSamplePos, DateiName, true);
}

// Promille is a gain in thousandths or, with PromilleAsMaxValue, the sample value the loudest
// sample should reach. That mode reads the whole range first to find the peak, then scales in a
// second pass. MaxValuePos is set only in that mode and keeps the caller's value if all samples
// are 0.
bool TWaveDatei::NormalizeSamples(int32_t StartSample, int32_t StopSample, int32_t Promille, bool PromilleAsMaxValue,
                                  int32_t& MaxValuePos) {
  if (StartSample >= StopSample || StartSample < 0 || FFd < 0) return false;
  const int32_t ba = Bytes_per_Sample();
  const int32_t ch = Channels();
  const int32_t range = StopSample - StartSample;
  const int32_t piece = PieceFrames(range, ba);
  std::vector<int16_t> buf(static_cast<size_t>(piece) * 2);
  int32_t factor = std::min(std::max(0, Promille), 32767);
  TEditProgress progress(QStringLiteral("Normalizing wave-data..."),
                         PromilleAsMaxValue
                             ? QStringLiteral("to max-value of %1. Searching maximum to calculate factor...").arg(factor)
                             : QStringLiteral("to: %1 percent.").arg(factor / 10.0, 0, 'f', 6),
                         QStringLiteral("From %1 to %2.").arg(Sample_to_StrZeit(StartSample), Sample_to_StrZeit(StopSample)),
                         range);
  if (PromilleAsMaxValue) {
    int32_t peak = 0;
    for (int32_t done = 0; done < range;) {
      const int32_t got = ReadSamples(StartSample + done, std::min(piece, range - done), buf.data(), piece * ba);
      // Nothing has been written during the search, so this exit leaves the samples as they were.
      if (got <= 0) return false;
      for (int32_t f = 0; f < got; ++f)
        for (int32_t c = 0; c < ch; ++c) {
          const int32_t s = buf[static_cast<size_t>(f) * ch + c];
          // The strict comparison keeps the first frame holding the peak. Working in 32 bits lets
          // -32768 count as 32768.
          if (s > peak || -s > peak) {
            peak = std::abs(s);
            MaxValuePos = StartSample + done + f;
          }
        }
      done += got;
      progress.Set(done);
    }
    // Turns the target value into a gain: target 30000 with peak 12000 gives 2500, or 250 percent.
    // The floor of 1 avoids a division by zero on silence, and the cap keeps the same upper bound
    // as a gain passed in directly.
    factor = static_cast<int32_t>(std::min<int64_t>(
        32767, std::llround(static_cast<double>(factor) * 1000.0 / std::max(peak, 1))));
    TProgressDialog::SetText1(QStringLiteral("to: %1 percent.").arg(factor / 10.0, 0, 'f', 6));
    progress.Set(0);
  }
  bool ok = true;
  for (int32_t done = 0; done < range;) {
    const int32_t got = ReadSamples(StartSample + done, std::min(piece, range - done), buf.data(), piece * ba);
    if (got <= 0) {
      ok = false;
      break;
    }
    for (int32_t i = 0; i < got * ch; ++i) buf[i] = ScaleSample(buf[i], factor);
    if (WriteSamples(StartSample + done, got, buf.data(), got * ba) < got) {
      ok = false;
      break;
    }
    done += got;
    progress.Set(done);
  }
  // Runs after a failure too, since earlier pieces may already have been changed.
  OpenTempGrafikFiles(true);
  return ok;
}

bool TWaveDatei::FadeSamples(int32_t StartSample, int32_t StopSample, int32_t FromPromille, int32_t ToPromille) {
  if (StartSample >= StopSample || StartSample < 0 || FFd < 0) return false;
  const int32_t from = std::clamp(FromPromille, 0, 32767);
  const int32_t to = std::clamp(ToPromille, 0, 32767);
  const int32_t ba = Bytes_per_Sample();
  const int32_t ch = Channels();
  const int32_t range = StopSample - StartSample;
  // Change of gain per frame. Dividing by range, not range - 1, means the last frame stops one
  // step before ToPromille: 1000 to 0 over 1000 frames gives 1000 at the first and 1 at the last.
  const double step = static_cast<double>(to - from) / range;
  const int32_t piece = PieceFrames(range, ba);
  std::vector<int16_t> buf(static_cast<size_t>(piece) * 2);
  TEditProgress progress(
      QStringLiteral("Fading wave-data..."),
      QStringLiteral("From %1 to: %2 percent.").arg(from / 10.0, 0, 'f', 6).arg(to / 10.0, 0, 'f', 6),
      QStringLiteral("From %1 to %2.").arg(Sample_to_StrZeit(StartSample), Sample_to_StrZeit(StopSample)), range);
  bool ok = true;
  for (int32_t done = 0; done < range;) {
    const int32_t got = ReadSamples(StartSample + done, std::min(piece, range - done), buf.data(), piece * ba);
    if (got <= 0) {
      ok = false;
      break;
    }
    for (int32_t f = 0; f < got; ++f) {
      // Computed from the position in the whole range, so the curve runs on across piece borders
      // and rounding errors do not add up. Both channels of a frame get the same gain.
      const int32_t factor = from + static_cast<int32_t>(std::lround((done + f) * step));
      for (int32_t c = 0; c < ch; ++c) {
        int16_t& s = buf[static_cast<size_t>(f) * ch + c];
        s = ScaleSample(s, factor);
      }
    }
    if (WriteSamples(StartSample + done, got, buf.data(), got * ba) < got) {
      ok = false;
      break;
    }
    done += got;
    progress.Set(done);
  }
  OpenTempGrafikFiles(true);
  return ok;
}
