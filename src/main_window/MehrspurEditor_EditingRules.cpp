/*
 * Works out which insert mode follows another and computes zoom ranges, fine steps and fast
 * position steps. TrackKindOfTrack turns a track into a kind number, which StepInsertMode and
 * NextInsertMode compare with the SpurTyp of each mode; kind 0 means no restriction. Nothing is
 * stored here, but NextInsertMode can change the caller's remembered mode through its reference.
 */
#include "main_window/MehrspurEditor_EditingRules.h"

#include "timeline/MehrSpur_Component_SpurControl.h"

#include <cmath>
#include <limits>

namespace {
constexpr int64_t kMs = 10'000;
constexpr int32_t kModeCount = SBM_Count;

int32_t KindOfMode(TSBMModus Mode) { return EditModeDescriptions(Mode).SpurTyp; }
}  // namespace

int32_t TrackKindOfTrack(const TCustomSpurControl* Track) {
  if (Track == nullptr) return 0;
  // By class name: the PCOM and DMX track classes do not exist yet.
  for (const TSpurControlClassInfo* c = Track->ClassInfo(); c != nullptr; c = c->ClassParent()) {
    const QString n = c->ClassName();
    if (n == QLatin1String("TWaveSpurControl")) return 1;
    if (n == QLatin1String("TPCOMSpurControl")) return 2;
    if (n == QLatin1String("TControlSpurControl") || n == QLatin1String("TLumaVISOObjectSpurControl") ||
        n == QLatin1String("TLumaVISOGlobalSpurControl"))
      return 4;
    if (n == QLatin1String("TDMXSpurControl")) return 5;
  }
  return 0;
}

// Walks the modes after From, wrapping at the end, and stops at normal at the latest. Modes of
// kind 0 are passed over; M is accepted even if its kind does not match K.
TSBMModus StepInsertMode(TSBMModus From, TSBMModus M, int32_t K) {
  int32_t v = int32_t(From);
  for (int32_t i = 0; i < kModeCount; ++i) {
    v = (v + 1) % kModeCount;
    const TSBMModus mode = static_cast<TSBMModus>(v);
    if (mode == SBM_Normal) return mode;
    const int32_t kind = KindOfMode(mode);
    if (kind == 0) continue;
    if (K == 0 || kind == K || mode == M) return mode;
  }
  return SBM_Normal;
}

TSBMModus NextInsertMode(TSBMModus M, TSBMModus& L, int32_t K) {
  if (M == SBM_Normal) {
    const int32_t kind = KindOfMode(L);
    if (kind > 0 && (K == 0 || K == kind)) return L;
  }
  const TSBMModus next = StepInsertMode(M, M, K);
  if (next == SBM_Normal) L = SBM_Normal;
  return next;
}

int64_t ScaledZoomRange(int64_t Range, double Factor) {
  const double product = double(Range) * Factor;
  // double(INT64_MAX) is 2^63: anything at or above does not fit.
  if (!(product < double(std::numeric_limits<int64_t>::max()))) return std::numeric_limits<int64_t>::max();
  return std::llround(product);
}

// Keeps the anchor at the same fraction of the view: start 0, range 1000, new range 500 and anchor
// 250 give 250 - 125 = 125. Without an anchor the centre stays put.
int64_t ZoomViewStart(int64_t ViewStart, int64_t Range, int64_t NewRange, std::optional<int64_t> Anchor) {
  if (!Anchor || Range <= 0) return ViewStart + Range / 2 - NewRange / 2;
  const double f = double(*Anchor - ViewStart) / double(Range);
  return *Anchor - int64_t(std::nearbyint(double(NewRange) * f));
}

// Snaps to multiples of 500000: 700000 goes up to 1000000, while down gives 0, which is raised to
// 1.
double XFineStepped(double Length, bool Up) {
  constexpr double step = 50.0 * kMs;
  const double v = std::trunc((Length + (Up ? step : -step)) / step) * step;
  return Up ? v : std::max(1.0, v);
}

// Value is written only on success, so a rejected text leaves the old multiplier in place.
bool ParseYFineMultiplier(const QString& Text, double& Value) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);  // QString::toDouble reads '.' only
  if (!ok || !std::isfinite(v) || v < 0) return false;
  Value = v;
  return true;
}

int64_t FastStepMS(bool Ctrl, bool Shift) {
  if (Ctrl && Shift) return 60000;
  if (Ctrl) return 100;
  if (Shift) return 1;
  return 1000;
}

// Cuts the target to whole milliseconds and stops at 0: 12345678 plus 1000 ms is 22345678, which
// becomes 22340000.
int64_t FastSteppedPosition(int64_t Position, int64_t StepMS, bool Forward) {
  const int64_t target = Position + (Forward ? StepMS : -StepMS) * kMs;
  return std::max<int64_t>(0, (target / kMs) * kMs);
}
