/*
 * Keeps each curve as a file with a short header followed by a run of 32-bit integers, and hands
 * out curve objects by file name. No samples are cached: a read or write turns a position into an
 * offset behind DataOffset and seeks in the curve's one open stream under that stream's lock.
 * Factor access scales by CurveValueOne, and the builders write through the same setters, so range
 * checks, growth and the recount stay in one place. The manager searches the open curves before it
 * looks at the disk, and asks through the hooks when a file is missing.
 */
#include "project/Curve_Manager.h"
#include "platform/HookSlot.h"

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <mutex>

const QString CurveFileKennung = QStringLiteral("ORV-Caldrix2-Curve-file");

namespace {

THookSlot<ICurveManagerHooks> CurrentHooks{"CurveManagerHooks"};

void CurveLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Curve manager")); }

// Halves go to the even neighbour (the default floating-point rounding mode).
int32_t RoundToInt32(double Value) {
  // The range tests come before the cast because casting a double outside the int32 range is
  // undefined. 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(Value);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Brackets a seek-and-access pair, so a reader never sees a half-positioned stream.
class TStreamLock {
 public:
  // S must not be null and must outlive the guard, since the destructor leaves the area through
  // the same pointer.
  explicit TStreamLock(TQMTFileStream* S) : FS(S) { FS->EnterCriticalArea(); }
  ~TStreamLock() { FS->LeaveCriticalArea(); }
  TStreamLock(const TStreamLock&) = delete;
  TStreamLock& operator=(const TStreamLock&) = delete;

 private:
  TQMTFileStream* FS;
};

}  // namespace

void SetCurveManagerHooks(ICurveManagerHooks* Hooks) { CurrentHooks.Set(Hooks); }
ICurveManagerHooks& CurveManagerHooks() { return CurrentHooks.Get(); }

// The object exists even when the file can't be used: DataStream is then null and FNumValues stays
// -1, which the accessors treat as an empty curve.
TCurve::TCurve(TGlobalCurveManager* AOwner, const QString& ACurveName) : TDataFile(AOwner) {
  SetDataFileName(ACurveName);
  if (FileExistsEx(ACurveName)) {
    DataStream = new TQMTFileStream(ACurveName, fmOpenReadWrite | fmShareExclusive);
    if (!DataStream->IsOpen()) {
      FreeAndNilLogged(DataStream);
      return;
    }
    DataStream->SetPosition(0);
    // Reading follows the order of writing, marker first and version second. DataOffset is simply
    // the position behind both, so it holds whatever number of bytes the string takes.
    Kennung = DataStream->ReadString();
    if (!SameTextCI(Kennung, CurveFileKennung)) {
      CurveLog(QStringLiteral("TCurve-error: This file is not a curve-file: ") + ACurveName);
      CurrentHooks.Get().ShowMessage(QStringLiteral("This file is not a curve-file"), QStringLiteral("TCurve-error"),
                                20000);
      FreeAndNilLogged(DataStream);
      return;
    }
    Version = DataStream->ReadInteger();
    DataOffset = static_cast<int32_t>(DataStream->Position());
    CalcNumValues();
    return;
  }
  {
    // The block ends the creating stream before the file is opened again below, as both streams
    // ask for exclusive sharing.
    TQMTFileStream created(ACurveName, fmCreate | fmShareExclusive);
    if (!created.IsOpen()) return;
    Version = 0;
    created.SetPosition(0);
    created.WriteString(CurveFileKennung);
    created.WriteInteger(Version);
    DataOffset = static_cast<int32_t>(created.Position());
  }
  // Kept open in read-write mode: a stream in create mode would empty the file when reopened.
  DataStream = new TQMTFileStream(ACurveName, fmOpenReadWrite | fmShareExclusive);
  if (!DataStream->IsOpen()) {
    FreeAndNilLogged(DataStream);
    return;
  }
  // A file with nothing but its header gives a count of 0. The builder then appends positions 0 to
  // 100, which makes 101 values rising from 0 to CurveValueOne.
  CalcNumValues();
  if (AOwner && AOwner->InitializeNewCurves) BuildCosinus(0, 100, 0, CurveValueOne);
}

TCurve::~TCurve() {
  // The list is moved out first, so a handler that calls RemoveOnDestroying doesn't change the
  // vector being walked. The stream is still open while the handlers run.
  const auto destroying = std::move(FDestroying);
  for (const auto& [owner, event] : destroying)
    if (event) event(this);
  FreeAndNilLogged(DataStream);
}

void TCurve::AddOnDestroying(const void* Owner, TNotifyEvent Event) {
  // An owner that registers twice replaces its earlier handler and is called once.
  RemoveOnDestroying(Owner);
  FDestroying.emplace_back(Owner, std::move(Event));
}

void TCurve::RemoveOnDestroying(const void* Owner) {
  std::erase_if(FDestroying, [Owner](const auto& E) { return E.first == Owner; });
}

bool TCurve::IsReadOnly() const { return DataStream == nullptr || DataStream->IsReadOnly(); }

int32_t TCurve::CalcNumValues() {
  const int32_t old = FNumValues;
  if (DataStream) {
    // Only the bytes behind the header count, and an incomplete value at the end is left out by
    // the division below: 10 bytes give 2 values.
    const int64_t size = std::max<int64_t>(DataStream->Size() - DataOffset, 0);
    DataSize = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
  } else {
    DataSize = 0;
  }
  FNumValues = DataSize / 4;
  if (FNumValues != old && FNumValuesChanged) FNumValuesChanged(this);
  return FNumValues;
}

int32_t TCurve::GetValueAtPosition(int32_t APosition) {
  if (!DataStream || FNumValues <= 0) return 0;
  // FNumValues itself is let through, although it is one past the last value. With 101 values,
  // position 101 points at the end of the file and the minimum below pulls it back to the last
  // value.
  APosition = std::clamp(APosition, 0, FNumValues);
  TStreamLock lock(DataStream);
  const int64_t pos = std::min<int64_t>(int64_t(DataOffset) + 4 * int64_t(APosition), DataStream->Size() - 4);
  DataStream->SetPosition(pos);
  return DataStream->ReadInteger();
}

void TCurve::SetValueAtPosititon(int32_t APosition, int32_t Wert) {
  // Position FNumValues is allowed and appends one value. Anything beyond is ignored, so a curve
  // grows without gaps.
  if (!DataStream || DataStream->IsReadOnly() || APosition < 0 || APosition > FNumValues) return;
  int64_t sizeBefore = 0;
  {
    TStreamLock lock(DataStream);
    sizeBefore = DataStream->Size();
    DataStream->SetPosition(int64_t(DataOffset) + 4 * int64_t(APosition));
    DataStream->WriteInteger(Wert);
  }
  // The recount runs after the lock scope has ended, so the count-changed handler is not called
  // under this guard.
  if (DataStream->Size() > sizeBefore) CalcNumValues();
}

double TCurve::GetFaktorAtPosition(int32_t APosition) {
  return double(GetValueAtPosition(APosition)) / double(CurveValueOne);
}

void TCurve::SetFaktorAtPosititon(int32_t APosition, double Wert) {
  Wert = std::clamp(Wert, -1.0, 1.0);
  // 0.5 becomes 1073741823.5 and is stored as 1073741824.
  SetValueAtPosititon(APosition, RoundToInt32(Wert * double(CurveValueOne)));
}

double TCurve::GetFaktorAtFaktorPos(double AFaktorPos) {
  // Takes the nearest value without blending: with 101 values, 0.5 gives 50.5 and so position 50.
  return GetFaktorAtPosition(RoundToInt32(AFaktorPos * double(FNumValues)));
}

double TCurve::GetSplineFaktorAtFaktorPos(double AFaktorPos) {
  const int32_t n = FNumValues;
  if (!DataStream || n <= 0) return 0.0;
  // Blends linearly between two neighbours. With 101 values, 0.25 gives x = 25.25, so the result
  // is value 25 plus a quarter of the step to value 26. Negative values come out as 0.
  const double x = std::clamp(AFaktorPos * double(n), 0.0, double(n));
  const auto i = static_cast<int32_t>(x);
  double y0 = 0.0;
  double y1 = 0.0;
  {
    TStreamLock lock(DataStream);
    // Past the last value the last value holds: a falling curve stays down at its end.
    const int64_t last = std::min<int64_t>(n, (DataStream->Size() - DataOffset) / 4) - 1;
    // The smaller of the known count and the present file size decides the last index, so a file
    // that has become shorter is not read past its end.
    if (last < 0) return 0.0;
    auto read = [&](int64_t index) {
      DataStream->SetPosition(int64_t(DataOffset) + 4 * std::min(index, last));
      return double(DataStream->ReadInteger()) / double(CurveValueOne);
    };
    y0 = read(i);
    y1 = read(int64_t(i) + 1);
  }
  return std::clamp(y0 + (y1 - y0) * (x - double(i)), 0.0, 1.0);
}

void TCurve::BuildCosinus(int32_t FromPos, int32_t ToPos, int32_t FromVal, int32_t ToVal) {
  if (FromPos >= ToPos) return;
  const double span = double(ToPos) - double(FromPos);
  const double delta = double(ToVal) - double(FromVal);
  for (int64_t p = FromPos; p <= ToPos; ++p) {
    // The sine runs from -1 to 1, so s runs from 0 to 2 and half of delta times s covers the full
    // height. From 0 to 100, position 50 gives s = 1, the middle value. Equal ends are turned away
    // above because span would be 0.
    const double s = std::sin((double(p) - FromPos) / span * M_PI - M_PI / 2.0) + 1.0;
    SetValueAtPosititon(static_cast<int32_t>(p), RoundToInt32(FromVal + delta / 2.0 * s));
  }
}

void TCurve::BuildLinear(int32_t FromPos, int32_t ToPos, int32_t FromVal, int32_t ToVal) {
  if (ToPos < FromPos) return;
  // A span of at least 1 lets a single position through, which then gets FromVal. From 10 to 20
  // with values 0 to 1000, position 13 gets 300.
  const double span = std::max(double(ToPos) - double(FromPos), 1.0);
  const double delta = double(ToVal) - double(FromVal);
  for (int64_t p = FromPos; p <= ToPos; ++p)
    SetValueAtPosititon(static_cast<int32_t>(p), RoundToInt32(FromVal + (double(p) - FromPos) / span * delta));
}

void TCurve::BuildSmooth(int32_t FromPos, int32_t ToPos, int32_t /*FromVal*/, int32_t /*ToVal*/) {
  if (FromPos >= ToPos) return;
  // Positions before 0 or past the end read the nearest existing value, so the look-ahead of two
  // needs no special case at the borders.
  auto F = [this](int64_t p) {
    return GetFaktorAtPosition(static_cast<int32_t>(std::clamp<int64_t>(p, 0, INT32_MAX)));
  };
  const double target = F(ToPos);
  double w = F(FromPos);
  double slope = (F(int64_t(FromPos) - 2) - F(FromPos)) / 2.0;
  for (int64_t p = int64_t(FromPos) + 1; p <= ToPos; ++p) {
    // The weights 2, 2, 3, 2 and 1 add up to the divisor 10. The terms at p, p + 1 and p + 2 still
    // read the old values, because the loop has only written positions below p.
    slope = (2.0 * (target - w) / double(ToPos - p + 1) + 2.0 * slope + 3.0 * (F(p) - w) +
             2.0 * (F(p + 1) - F(p)) + (F(p + 2) - F(p + 1))) /
            10.0;
    w += slope;
    SetFaktorAtPosititon(static_cast<int32_t>(p), w);
  }
}

void TCurve::BuildMirror(int32_t FromPos, int32_t ToPos) {
  const int32_t n = FNumValues;
  if (n <= 0) return;
  // 64-bit sums: a + b - old value leaves the 32-bit range near the end of a low curve.
  for (int64_t f = FromPos, t = ToPos; f <= t; ++f, --t) {
    // Turns the section about its middle on the diagonal. With n = 100, f = 20 and t = 80, a + b
    // is about the full value, so an old 0.9 at 80 becomes 0.1 at 20. Both old values are read
    // before either is written.
    const int64_t a = RoundToInt32(double(f) / n * CurveValueOne);
    const int64_t b = RoundToInt32(double(t) / n * CurveValueOne);
    const int64_t oldF = GetValueAtPosition(static_cast<int32_t>(f));
    const int64_t oldT = GetValueAtPosition(static_cast<int32_t>(t));
    auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    SetValueAtPosititon(static_cast<int32_t>(f), fit(a + b - oldT));
    SetValueAtPosititon(static_cast<int32_t>(t), fit(a + b - oldF));
  }
}

bool TCurve::CopyToFile(const QString& AFileName) {
  if (!DataStream) return false;
  TStreamLock lock(DataStream);
  // The stream stays closed during the copy and is opened again before the lock is left, so a
  // reader that takes the lock waits until it is usable.
  DataStream->Close();
  if (QFile::exists(AFileName) && !QFile::remove(AFileName))
    CurveLog(QStringLiteral("CopyToFile: cannot replace ") + AFileName);
  if (!QFile::copy(CurveName(), AFileName)) {
    CurveLog(QStringLiteral("CopyToFile: copy to ") + AFileName + QStringLiteral(" failed"));
    QFile::remove(AFileName);
  }
  DataStream->Open();
  return false;
}

TGlobalCurveManager::TGlobalCurveManager() {
  // The cast is unchecked and holds because this factory is set on a TGlobalCurveManager.
  DataFileClass = [](TDataFileList* AOwner) -> TDataFile* {
    return new TCurve(static_cast<TGlobalCurveManager*>(AOwner), QString());
  };
}

TGlobalCurveManager::~TGlobalCurveManager() { DestroyAllDataFiles(); }

bool TGlobalCurveManager::IsMyFileType(const QString& AFileName) const {
  return SameTextCI(ExtractFileExtEx(AFileName), QStringLiteral(".crv"));
}

TCurve* TGlobalCurveManager::GetCurve(int32_t Index) const { return static_cast<TCurve*>(GetDataFile(Index)); }

TCurve* TGlobalCurveManager::Get_Curve(const QString& ACurveName, bool SearchMoved) {
  // Only a dot behind the last slash counts as the start of an extension: "v1.2/fade" becomes
  // "v1.2/fade.CRV", and "a/b.txt" becomes "a/b.CRV".
  const int32_t slash = ACurveName.lastIndexOf(QLatin1Char('/'));
  const QString folder = ACurveName.left(slash + 1);
  QString base = ACurveName.mid(slash + 1);
  const int32_t dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) base.truncate(dot);
  if (base.isEmpty() && folder.isEmpty()) return nullptr;
  // "x.crv" on disk is the same curve as "x.CRV": keep the spelling the file has.
  QString name = folder + base + QStringLiteral(".CRV");
  if (const QString onDisk = FileNameAsOnDisk(name); !onDisk.isEmpty()) name = onDisk;

  TCurve* found = nullptr;
  {
    // The lock covers the search alone, so the editor hooks below run without it.
    std::scoped_lock lock(Access_CS);
    for (TDataFile* file : FDataFiles) {
      auto* curve = static_cast<TCurve*>(file);
      if (SameTextCI(curve->CurveName(), name)) {
        found = curve;
        break;
      }
    }
  }
  if (found) {
    if (!CurrentHooks.Get().EditorHasSheet(name)) CurrentHooks.Get().EditorOpenSheet(found);
    return found;
  }
  if (!FileExistsEx(name)) {
    const QString answer = CurrentHooks.Get().AskMissingFile(name, SearchMoved);
    if (answer.isEmpty()) return nullptr;
    // An existing answer goes through the whole lookup again, so a curve that is already open is
    // returned instead of being opened a second time. A name without a file makes a new curve
    // there.
    if (FileExistsEx(answer)) return Get_Curve(answer, SearchMoved);
    auto* created = new TCurve(this, answer);
    CurrentHooks.Get().EditorOpenSheet(created);
    return created;
  }
  auto* created = new TCurve(this, name);
  CurrentHooks.Get().EditorOpenSheet(created);
  return created;
}
