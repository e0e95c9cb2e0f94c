/*
 * Blends timed input requests into an array of floats that the caller supplies each frame. A
 * request to an idle set is applied at once; while the set is active it waits in the input queue
 * until Calculate reaches its time. Calculate then takes each value through waiting, fade-in, hold
 * and fade-out and writes the result over the base value. Corrections from the LAN server wait in
 * a second queue and replace target, begin value and begin speed of the update with the same time.
 * FAccess_CS guards the values; it has to be re-entrant, because Calculate and ResetInput call
 * UpdateInput while holding it.
 */
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QStringList>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>

namespace {

// Settings seconds to a position: truncated milliseconds, at least MinMS; a damaged value
// (NaN, huge) must not overflow the conversion.
int64_t SecondsToPosition(float Seconds, int64_t MinMS) {
  // 0.25 s gives 250 ms, which is then scaled to position units. NaN has to be replaced before the
  // clamp, which would pass it on; negative seconds end at MinMS and infinity at 1e12 ms.
  double ms = std::trunc(double(Seconds) * 1000.0);
  if (std::isnan(ms)) ms = double(MinMS);
  ms = std::clamp(ms, double(MinMS), 1e12);
  return int64_t(ms) * InteractivityUnitsPerMS;
}

// The value that leaves the base as it is under each calculation type: adding 0, multiplying by 1,
// or the base itself when the value replaces it. Fades start from it after a complete override and
// end on it.
float NeutralValue(TQMT_InteractivityValueCalcType Type, float Base) {
  switch (Type) {
    case ivctAdd: return 0.0f;
    case ivctMul: return 1.0f;
    default: return Base;
  }
}

QString ValueText(float V) { return QString::number(double(V), 'f', 7); }
QString GeneralText(float V) { return QString::number(double(V), 'g', 15); }

// Num / Den for the values of one set, which mostly share their times: the division (the
// costliest step of a frame's blend) runs once per distinct pair.
struct TRatio {
  int64_t Num = -1;
  int64_t Den = 0;
  double Value = 0;
  double Inverse = 0;  // Den / Num; 0 when Num is 0
  // A step of 48 in a fade of 480 gives Value 0.1 and Inverse 10. Callers pass a D of at least 1,
  // so the initial pair of -1 and 0 matches no call and D is never zero in the division.
  double Of(int64_t N, int64_t D) {
    if (N != Num || D != Den) {
      Num = N;
      Den = D;
      Value = double(N) / double(D);
      Inverse = N != 0 ? double(D) / double(N) : 0.0;
    }
    return Value;
  }
};
constexpr double kInverseOfLargestFloat = 1.0 / double(FLT_MAX);

// Marks a check as running for the lifetime of the scope, also when applying throws.
struct TRunningFlag {
  explicit TRunningFlag(std::atomic<bool>& Flag) : FFlag(Flag) { FFlag.store(true); }
  ~TRunningFlag() { FFlag.store(false); }
  std::atomic<bool>& FFlag;
};

}  // namespace

// ---- input queue ----

void TQMT_InteractivityValueClass_InputQue::AddElement(TQMT_InteractivityInput Input) {
  std::scoped_lock lock(FAccessCS);
  FQeue.push_back({std::move(Input)});
  FLength.store(int32_t(FQeue.size()));
}

// Applies each request that is due, oldest first, and stops at the first one that is not. The
// running flag keeps a nested call from starting a second pass, and through WithinCheckForNewInput
// it tells UpdateInputFrom to apply a request instead of queueing it again.
bool TQMT_InteractivityValueClass_InputQue::CheckForNewInputLocked(int64_t aCheckTime) {
  if (FWithinCheckForNewInput.load()) return false;
  {
    std::scoped_lock lock(FAccessCS);
    if (FWithinCheckForNewInput.load()) return false;
    if (FQeue.empty()) return false;
  }
  TRunningFlag running(FWithinCheckForNewInput);
  bool result = false;
  for (;;) {
    TQMT_InteractivityInput due;
    {
      std::scoped_lock lock(FAccessCS);
      if (FQeue.empty()) break;
      const TQMT_InteractivityInput& first = FQeue.front().Input;
      // A request with start 1000 and offset 200 is due from 1200 on. Those behind it wait too,
      // even if their own time has come.
      if (aCheckTime < first.StartTime + first.OffsetTime) break;
      due = std::move(FQeue.front().Input);
      FQeue.pop_front();
      FLength.store(int32_t(FQeue.size()));
    }
    // Applied outside the queue's lock: a reset request clears this queue.
    const int64_t elementStart = due.StartTime;
    // The offset has been waited for and is folded into the start, so 1000 with offset 200 is
    // applied as 1200 with offset 0. The correction lookup below still uses the unshifted 1000.
    due.StartTime += due.OffsetTime;
    due.OffsetTime = 0;
    // A request that throws has already left the queue: it is logged and the loop goes on with the
    // next one.
    try {
      FParentValueClass->UpdateInput(due);
    } catch (const std::exception& e) {
      InteractivityLog(QStringLiteral("Exception applying queued interactivity input: ") + QString::fromUtf8(e.what()));
    }
    // Comes after the update, which sets the same target and begin values and would otherwise
    // overwrite the correction.
    FParentValueClass->FInputLiveCorrectionQeue->CheckForNewCorrection(elementStart);
    result = true;
  }
  return result;
}

void TQMT_InteractivityValueClass_InputQue::Clear() {
  std::scoped_lock lock(FAccessCS);
  FQeue.clear();
  FLength.store(0);
}

int32_t TQMT_InteractivityValueClass_InputQue::Count() {
  std::scoped_lock lock(FAccessCS);
  return int32_t(FQeue.size());
}

// ---- live-correction queue ----

void TQMT_InteractivityValueClass_InputLiveCorrectionQue::AddElement(int64_t StartTime, int64_t OffsetTime,
                                                                     std::vector<float> SollValues,
                                                                     std::vector<float> IstValues,
                                                                     std::vector<float> SpeedValues,
                                                                     std::vector<float> BeginValues) {
  IInteractivityLANGroup& lan = InteractivityLANGroup();
  // A client in slave mode runs behind by its own delay, so that delay is added to the offset sent
  // by the server.
  if (lan.Client_GetIsConnectedAndInSlaveMode()) OffsetTime += lan.Client_GetClientDelay();
  int32_t count = 0;
  {
    std::scoped_lock lock(FAccessCS);
    // The element stores the vectors as target, speed, begin and current, an order that differs
    // from the parameters.
    FQeue.push_back({StartTime, OffsetTime, std::move(SollValues), std::move(SpeedValues), std::move(BeginValues),
                     std::move(IstValues)});
    count = int32_t(FQeue.size());
    FLength.store(count);
  }
  InteractivityLog(QStringLiteral("Added new Interactivity Live-Input-Correction @") + QString::number(StartTime) +
                   QStringLiteral(" (+ ") + QString::number(OffsetTime) + QStringLiteral(") Qeue: ") +
                   QString::number(count));
}

// Only an entry whose start time equals aCheckTime is applied; older ones are logged and dropped,
// later ones stay. With entries at 100, 150 and 200 and a check at 150, the first is dropped, the
// second applied and the third kept. The offset appears in the log but plays no part in the match.
// The method writes to the set's values, so the caller has to hold the set's lock as well.
bool TQMT_InteractivityValueClass_InputLiveCorrectionQue::CheckForNewCorrectionLocked(int64_t aCheckTime) {
  std::scoped_lock lock(FAccessCS);
  // Nothing to examine: no log text is built, so a frame without corrections allocates nothing.
  if (FQeue.empty() || aCheckTime < FQeue.front().StartTime) return false;
  TRunningFlag running(FWithinCheckForNewInput);
  QString log = QStringLiteral("Checking for Input-Live-Correction Data @Time: ") + QString::number(aCheckTime) +
                QStringLiteral(": ");
  bool applied = false;
  std::vector<TQMT_InteractivityValueData>& values = FParentValueClass->FValuesData;
  while (!FQeue.empty() && !applied && aCheckTime >= FQeue.front().StartTime) {
    const TQMT_InteractivityValueClass_InputLiveCorrectionQue_Element& e = FQeue.front();
    const QString where = QString::number(e.StartTime) + QStringLiteral(" (+Offset: ") + QString::number(e.OffsetTime) +
                          QStringLiteral(" Qeue: ") + QString::number(FQeue.size()) + QStringLiteral(")");
    if (e.StartTime == aCheckTime) {
      log += QStringLiteral(" Found CORRECT: ") + where;
      // The shortest list sets the limit, so a correction with fewer values than the set changes
      // just the leading ones. The current values it carries are not applied and do not count
      // here.
      const size_t n = std::min({values.size(), e.SollValues.size(), e.BeginValues.size(), e.SpeedValues.size()});
      for (size_t j = 0; j < n; ++j) {
        TQMT_InteractivityValueData& v = values[j];
        const QString idx = QString::number(j);
        if (v.FValue_Soll != e.SollValues[j]) {
          log += QStringLiteral(" (Soll[") + idx + QStringLiteral("]=") + GeneralText(v.FValue_Soll) +
                 QStringLiteral(" -> ") + GeneralText(e.SollValues[j]) + QStringLiteral(")");
          v.FValue_Soll = e.SollValues[j];
        }
        if (v.FValue_Begin != e.BeginValues[j]) {
          log += QStringLiteral(" (Begin[") + idx + QStringLiteral("]=") + GeneralText(v.FValue_Begin) +
                 QStringLiteral(" -> ") + GeneralText(e.BeginValues[j]) + QStringLiteral(")");
          v.FValue_Begin = e.BeginValues[j];
        }
        if (v.FSpeed_Begin != e.SpeedValues[j]) {
          log += QStringLiteral(" (Speed[") + idx + QStringLiteral("]=") + GeneralText(v.FSpeed_Begin) +
                 QStringLiteral(" -> ") + GeneralText(e.SpeedValues[j]) + QStringLiteral(")");
          v.FSpeed_Begin = e.SpeedValues[j];
        }
      }
      applied = true;
    } else {
      log += QStringLiteral(" Found !WRONG!: ") + where;
    }
    // e refers to the front element, so the removal has to come after its last use.
    FQeue.pop_front();
    FLength.store(int32_t(FQeue.size()));
  }
  InteractivityLog(log);
  return applied;
}

void TQMT_InteractivityValueClass_InputLiveCorrectionQue::Clear() {
  std::scoped_lock lock(FAccessCS);
  FQeue.clear();
  FLength.store(0);
}

int32_t TQMT_InteractivityValueClass_InputLiveCorrectionQue::Count() {
  std::scoped_lock lock(FAccessCS);
  return int32_t(FQeue.size());
}

// ---- the set ----

TQMT_InteractivityValueClass::TQMT_InteractivityValueClass(int32_t NumValues, int32_t Address,
                                                           TQMT_InteractivityValueClassType ProcessingDestination)
    : FAddress(Address),
      FProcessingDestination(ProcessingDestination),
      FNumAValues(2 * std::max(0, NumValues) + 4),
      FAValues(size_t(FNumAValues), 0.0f),
      FNumValues(std::max(0, NumValues)),
      FValuesData(size_t(FNumValues)),
      FInputQeue(std::make_unique<TQMT_InteractivityValueClass_InputQue>(this)),
      FInputLiveCorrectionQeue(std::make_unique<TQMT_InteractivityValueClass_InputLiveCorrectionQue>(this)) {
  // The settings are pointers into FAValues, which therefore must not be resized or reallocated
  // during the life of the set. With 2 values it has 8 entries: times and speed at 0 to 3, the
  // limit pairs at 4/5 and 6/7.
  FSettings.FTimeS_FadeIn = &FAValues[0];
  FSettings.FTimeS_Exists = &FAValues[1];
  FSettings.FTimeS_FadeOut = &FAValues[2];
  FSettings.FSpeed = &FAValues[3];
  FSettings.FValue_Min.resize(size_t(FNumValues));
  FSettings.FValue_Max.resize(size_t(FNumValues));
  FSettings.FMerker_LimitsOpen.assign(size_t(FNumValues), false);
  for (int32_t i = 0; i < FNumValues; ++i) {
    FSettings.FValue_Min[size_t(i)] = &FAValues[size_t(4 + 2 * i)];
    FSettings.FValue_Max[size_t(i)] = &FAValues[size_t(5 + 2 * i)];
  }
}

TQMT_InteractivityValueClass::~TQMT_InteractivityValueClass() = default;

float TQMT_InteractivityValueClass::AValue(int32_t Index) const {
  return Index >= 0 && Index < FNumAValues ? FAValues[size_t(Index)] : 0.0f;
}

bool TQMT_InteractivityValueClass::Limits_LockStateChanged(int32_t Index) {
  std::scoped_lock lock(FAccess_CS);
  auto open = [this](int32_t i) { return *FSettings.FValue_Max[size_t(i)] > *FSettings.FValue_Min[size_t(i)]; };
  // A negative index asks whether any value has changed and leaves the markers alone. Asking for
  // one value updates its marker, so each change is reported once.
  if (Index < 0) {
    for (int32_t i = 0; i < FNumValues; ++i)
      if (open(i) != FSettings.FMerker_LimitsOpen[size_t(i)]) return true;
    return false;
  }
  if (Index >= FNumValues) return false;
  const bool o = open(Index);
  if (o == FSettings.FMerker_LimitsOpen[size_t(Index)]) return false;
  FSettings.FMerker_LimitsOpen[size_t(Index)] = o;
  return true;
}

// Returns a copy made under the lock; an index outside the set gives a default-constructed entry.
TQMT_InteractivityValueData TQMT_InteractivityValueClass::ValueData(int32_t Index) {
  std::scoped_lock lock(FAccess_CS);
  return Index >= 0 && Index < FNumValues ? FValuesData[size_t(Index)] : TQMT_InteractivityValueData{};
}

std::vector<TQMT_InteractivityValueData> TQMT_InteractivityValueClass::ValuesData() {
  std::scoped_lock lock(FAccess_CS);
  return FValuesData;
}

// Sets the time frame of one value for a new update. It uses the offset already stored in the
// value, not the one of the request being applied.
void TQMT_InteractivityValueClass::TimingStep(TQMT_InteractivityValueData& V, int64_t StartTime, int64_t FadeIn,
                                              int64_t Exists, int64_t FadeOut) {
  V.Time_FadeIn = FadeIn;
  V.Time_Exists = Exists;
  V.Time_FadeOut = FadeOut;
  V.FUpdateTime_Last = V.FUpdateTime;
  V.FUpdateTime = StartTime + V.FOffsetTime;
  // Successive updates stay apart, so a correction can name exactly one of them.
  if (V.FUpdateTime - V.FUpdateTime_Last <= 48) V.FUpdateTime = V.FUpdateTime_Last + 49;
  // For an update at 10000 without offset, fades of 480 and an exists time of 960, the end is
  // 11920 and the total 1920. An exists time of -1 counts as 0 here; CalculateLocked keeps moving
  // such an end forward.
  V.Time_End = V.FUpdateTime + V.FOffsetTime + FadeIn + std::max<int64_t>(Exists, 0) + FadeOut;
  V.Time_TotalDuration = std::max<int64_t>(Exists, 0) + FadeIn + FadeOut;
  V.FNumCalculationsSinceLastUpdate = 0;
  V.FNumUpdates += 1;
}

// Forwards, queues or applies one request and returns true just when it was sent to the LAN group.
// Owned, when given, may be emptied into the queue to save a copy; that path returns at once, so
// Input is not read after the move.
bool TQMT_InteractivityValueClass::UpdateInputFrom(const TQMT_InteractivityInput& Input,
                                                   TQMT_InteractivityInput* Owned) {
  std::scoped_lock lock(FAccess_CS);
  // Fade times of -1 and an exists time of -2 take the set's own settings, while an exists time of
  // -1 stays and means without end. Settings give at least 1 ms for exists and fade-out, so the
  // zeros that mark a reset there have to come from the request itself.
  const int64_t fadeIn = Input.FadeInTime > -1 ? Input.FadeInTime : SecondsToPosition(*FSettings.FTimeS_FadeIn, 0);
  const int64_t exists = Input.ExistsTime > -2 ? Input.ExistsTime : SecondsToPosition(*FSettings.FTimeS_Exists, 1);
  const int64_t fadeOut =
      Input.FadeOutTime > -1 ? Input.FadeOutTime : SecondsToPosition(*FSettings.FTimeS_FadeOut, 1);
  const bool reset = FActive && fadeIn == 0 && exists == 0 && fadeOut == 0 && Input.Values.empty();
  // Apart from a reset, a request needs a positive start time; others are ignored.
  if (!reset && Input.StartTime <= 0) return false;

  IInteractivityLANGroup& lan = InteractivityLANGroup();
  const bool serverSends = lan.Server_GetIsEnabled() && !lan.Client_GetIsConnectedToLocalServer();
  const int64_t syncOffset = serverSends ? int64_t(lan.Server_StartSyncOffsetTime()) * InteractivityUnitsPerMS : 0;
  bool result = false;
  int64_t clientDelay = 0;
  // Requests from Calculate or the input queue were forwarded and queued when they arrived.
  if (!FWithinCalculate && !FInputQeue->WithinCheckForNewInput()) {
    const auto resolve = [&](TQMT_InteractivityInput R) {
      R.FadeInTime = fadeIn;
      R.ExistsTime = exists;
      R.FadeOutTime = fadeOut;
      return R;
    };
    if (serverSends) {
      // The forwarded copy carries resolved times, so the clients fade with the settings of this
      // computer. The sync offset goes into this copy alone and does not delay the local request.
      TQMT_InteractivityInput forwarded = resolve(Input);
      forwarded.OffsetTime += syncOffset;
      lan.Send_Interactivity_InputData(FProcessingDestination, FAddress, forwarded);
      result = true;
    }
    if (lan.Client_GetIsConnectedAndInSlaveMode()) clientDelay = lan.Client_GetClientDelay();
    // An active set leaves the request to Calculate, which applies it at its time. An idle set
    // cannot wait for that, because Calculate returns at once while FActive is false.
    if (FActive && !reset) {
      TQMT_InteractivityInput queued = Owned ? resolve(std::move(*Owned)) : resolve(Input);
      queued.OffsetTime += clientDelay;
      FInputQeue->AddElement(std::move(queued));
      return result;
    }
  }

  // Read only where the log line needs it: a queued request has no use for it.
  const int64_t now = InteractivityNow();
  int32_t lastProcessed = -1;
  // A reset clears the values in use at once, without a fade, and drops everything queued, so no
  // earlier request can start the set again.
  if (reset) {
    for (int32_t i = 0; i < FNumValues; ++i) {
      TQMT_InteractivityValueData& v = FValuesData[size_t(i)];
      if (!v.FValuesInUse) continue;
      TimingStep(v, Input.StartTime, fadeIn, exists, fadeOut);
      v.FValuesInUse = false;
      v.FValue_Soll = v.FValue_Ist = v.FSpeed_Begin = v.FValue_Begin = 0;
      lastProcessed = i;
    }
    FInputQeue->Clear();
    FInputLiveCorrectionQeue->Clear();
    FActive = false;
  } else {
    const int32_t n = std::min(int32_t(Input.Values.size()), FNumValues);
    const float m = Input.AddToValuesMultiplicator;
    for (int32_t i = 0; i < n; ++i) {
      // A value without a flag counts as not in use and keeps its present course.
      if (size_t(i) >= Input.ValuesInUse.size() || !Input.ValuesInUse[size_t(i)]) continue;
      TQMT_InteractivityValueData& v = FValuesData[size_t(i)];
      const float value = Input.Values[size_t(i)];
      TimingStep(v, Input.StartTime, fadeIn, exists, fadeOut);
      v.FWasUpdated = true;
      // The value starts afresh when the set was idle, the request overrides everything, or the
      // value was not in use. Otherwise it continues from where it stands.
      if (!FActive || Input.CompleteOverride || !v.FValuesInUse) {
        v.FValueCalcType = Input.ValueCalcType;
        v.FStartTime = Input.StartTime;
        v.FOffsetTime = Input.OffsetTime + clientDelay;
        v.FFadeFactor = v.FFadeFactorLast = 0;
        // TimingStep has just counted this update; clearing afterwards makes a fresh start number
        // 0.
        v.FNumUpdates = v.FNumCalculations = 0;
        v.FValue_Soll = value;
        v.FValue_Last = v.FValue_Ist;
        v.FValue_Ist = 0;
        v.FSpeed_Ist = v.FSpeed_Last = 0;
        // Both flags hand work to the next Calculate, because the base value is known only there:
        // the first lets the fade begin at the neutral value, the second makes an absolute target
        // relative to the base.
        v.FWasCompletelyOverriden = true;
        v.FInitValue_Soll = m != 0;
      }
      v.FValuesInUse = true;
      // The new fade begins with the present value and speed, so a running motion bends towards
      // the new target instead of jumping. After a fresh start both are 0.
      v.FSpeed_Begin = v.FSpeed_Ist;
      v.FValue_Begin = v.FValue_Ist;
      if (!v.FWasCompletelyOverriden) {
        if (Input.StartTime > v.Time_End - v.Time_FadeOut && v.FValueCalcType == ivctAbs) {
          v.FValue_Soll = v.FValue_Ist - value;
          v.FSpeed_Ist = v.FSpeed_Begin = 0;
        }
        // The multiplicator m mixes the old target with the new value: 0 takes the value, 1 adds
        // it to the old target, -1 subtracts it. With m = 0.5, an old target of 10 and a value of
        // 4 the result is 0.5 * 4 + 0.5 * (10 + 2) = 8.
        v.FValue_Soll = (1 - std::fabs(m)) * value + std::fabs(m) * (v.FValue_Soll + m * value);
      }
      lastProcessed = i;
    }
    // A set active without a value in use would never reach an end nor apply its queue, so it
    // would swallow every later request: it stays idle instead.
    bool anyInUse = false;
    for (const TQMT_InteractivityValueData& v : FValuesData) anyInUse = anyInUse || v.FValuesInUse;
    FActive = anyInUse;
  }

  // Runs after the values have been updated, also for requests from the queue, so the clients
  // receive the state that this request produced. A request that was merely queued has returned
  // before and sends no correction yet.
  if (serverSends)
    lan.Send_Interactivity_InputLiveCorrectionData(FProcessingDestination, FAddress, Input.StartTime,
                                                   Input.OffsetTime + syncOffset, FValuesData);
  LogUpdate(Input, now, lastProcessed, Input.OffsetTime + clientDelay);
  return result;
}

// Lists the values that the request flagged, with their state after the update, so it has to run
// last and under the set's lock.
void TQMT_InteractivityValueClass::LogUpdate(const TQMT_InteractivityInput& Input, int64_t Now, int32_t LastProcessed,
                                             int64_t Offset) {
  // The counts come from the last value processed (none: 0 and the request's offset).
  int32_t updates = 0;
  if (LastProcessed >= 0) {
    updates = FValuesData[size_t(LastProcessed)].FNumUpdates;
    Offset = FValuesData[size_t(LastProcessed)].FOffsetTime;
  }
  QStringList indexes;
  QString targets, begins, currents, speeds;
  const int32_t n = std::min(int32_t(Input.Values.size()), FNumValues);
  for (int32_t i = 0; i < n; ++i) {
    if (size_t(i) >= Input.ValuesInUse.size() || !Input.ValuesInUse[size_t(i)]) continue;
    const TQMT_InteractivityValueData& v = FValuesData[size_t(i)];
    indexes << QString::number(i);
    targets += QStringLiteral("  ") + ValueText(v.FValue_Soll);
    begins += QStringLiteral("  ") + ValueText(v.FValue_Begin);
    currents += QStringLiteral("  ") + ValueText(v.FValue_Ist);
    speeds += QStringLiteral("  ") + ValueText(v.FSpeed_Begin);
  }
  InteractivityLog(QStringLiteral("Update input[") + QString::number(updates) + QStringLiteral("] LQeue: ") +
                   QString::number(FInputQeue->Count()) + QStringLiteral(" @Time: ") + InteractivityPositionText(Now) +
                   QStringLiteral(" Start: ") + InteractivityPositionText(Input.StartTime) + QStringLiteral(" Offset: ") +
                   InteractivityPositionText(Offset) + QStringLiteral(" Values=[") + indexes.join(QStringLiteral(", ")) +
                   QStringLiteral("]") + targets + QStringLiteral(" ValuesBegin=") + begins +
                   QStringLiteral(" ValuesIs=") + currents + QStringLiteral(" SpeedBegin=") + speeds);
}

// An idle set has nothing to end and returns false. With a fade-out time of 0 the request below
// has three zero times and no values, which UpdateInputFrom recognises as an immediate reset.
bool TQMT_InteractivityValueClass::ResetInput(int64_t FadeOutTime) {
  std::scoped_lock lock(FAccess_CS);
  if (!FActive) return false;
  TQMT_InteractivityInput reset;
  reset.StartTime = InteractivityNow();
  reset.FadeInTime = 0;
  reset.ExistsTime = 0;
  reset.FadeOutTime = FadeOutTime;
  const bool result = UpdateInput(reset);
  FInputQeue->Clear();
  FInputLiveCorrectionQeue->Clear();
  return result;
}

bool TQMT_InteractivityValueClass::UpdateInputLiveCorrection(int64_t StartTime, int64_t OffsetTime,
                                                             std::vector<float> SollValues,
                                                             std::vector<float> IstValues,
                                                             std::vector<float> SpeedValues,
                                                             std::vector<float> BeginValues) {
  // The correction just waits here and takes effect when a check asks for its start time. The
  // set's own lock is not taken.
  FInputLiveCorrectionQeue->AddElement(StartTime, OffsetTime, std::move(SollValues), std::move(IstValues),
                                       std::move(SpeedValues), std::move(BeginValues));
  return true;
}

inline float TQMT_InteractivityValueClass::ClampToLimits(int32_t Index, float Value, float Base) const {
  // The views FValue_Min/FValue_Max point at these entries; read directly on the frame path.
  const float lower = FAValues[size_t(4 + 2 * Index)];
  const float upper = FAValues[size_t(5 + 2 * Index)];
  // The test is written as a negation so that a NaN limit switches the limits off too. Equal
  // limits still clamp. With limits 0 to 10 and a base of 12 the range becomes 0 to 12: a value of
  // 15 gives 12, and -3 gives 0.
  if (!(upper >= lower)) return Value;  // upper below lower switches the limits off
  // The range always holds the base value, so limits never pull a value away from it.
  const float hi = std::max(upper, Base);
  const float lo = std::min(lower, Base);
  if (Value > hi) return hi;
  if (Value < lo) return lo;
  return Value;
}

// Goes from P at S = 0 to Q at S = 1; PT and QT are the slopes at both ends, measured per whole
// fade. From 0 to 10 without slopes, S = 0.25 gives 1.5625, where the linear form gives 2.5 and
// ignores the slopes.
inline float TQMT_InteractivityValueClass::Ease(float P, float PT, float Q, float QT, float S) const {
  if (FSettings.FCalculationType == ivcalcType_Linear) return P + S * (Q - P);
  const float s2 = S * S;
  const float s3 = s2 * S;
  return P * (2 * s3 - 3 * s2 + 1) + PT * (s3 - 2 * s2 + S) + Q * (-2 * s3 + 3 * s2) + QT * (s3 - s2);
}

bool TQMT_InteractivityValueClass::Calculate(float* Values, int32_t N, int64_t Position, bool Flag) {
  // A negative position stands for the present time of the interactivity clock.
  return Calculate(Values, N, Position < 0 ? nullptr : &Position, Flag);
}

bool TQMT_InteractivityValueClass::Calculate(float* ADestValue0, int32_t Num_Values, const int64_t* pCurrentTime,
                                             bool Allow_Value_Helpers_Changes) {
  // Lets an idle set return without taking the lock. The test is repeated under the lock, because
  // a reset may have come in between.
  if (!FActive || ADestValue0 == nullptr) return false;
  std::scoped_lock lock(FAccess_CS);
  if (!FActive) return false;
  const int64_t now = pCurrentTime != nullptr ? *pCurrentTime : InteractivityNow();
  // While this is set, requests applied from the queue are neither forwarded nor queued a second
  // time. Exceptions are caught below, so the flag and the pointer to the caller's array are
  // cleared on that path too.
  FWithinCalculate = true;
  bool result = false;
  try {
    result = CalculateLocked(ADestValue0, Num_Values, now, Allow_Value_Helpers_Changes);
  } catch (const std::exception& e) {
    InteractivityLog(QStringLiteral("Exception in Interactivity Calculate: ") + QString::fromUtf8(e.what()));
    result = false;
  }
  FWithinCalculate = false;
  DestValue = nullptr;
  return result;
}

// On entry the array holds the base values, on return the blended ones; values not in use are left
// as they were. Returns true when at least one value was calculated.
bool TQMT_InteractivityValueClass::CalculateLocked(float* ADestValue0, int32_t Num_Values, int64_t Now,
                                                   bool Allow_Value_Helpers_Changes) {
  DestValue = ADestValue0;
  int64_t lastCorrectionTime = 0;
  bool processed = false;
  TRatio progress, step;
  const int32_t n = std::min(FNumValues, Num_Values);
  for (int32_t i = 0; i < n; ++i) {
    TQMT_InteractivityValueData& v = FValuesData[size_t(i)];
    if (!v.FValuesInUse) continue;
    // Asks for a correction that belongs to this value's last update. Values updated before the
    // time already asked for are passed over, since that lookup has removed the older entries.
    if (!FInputQeue->WithinCheckForNewInput() && v.FUpdateTime >= lastCorrectionTime) {
      FInputLiveCorrectionQeue->CheckForNewCorrection(v.FUpdateTime);
      lastCorrectionTime = v.FUpdateTime;
    }
    // This may apply requests to the whole set and so change v, which is why the times and targets
    // are read after it.
    FInputQeue->CheckForNewInput(Now);
    // A queued reset may have ended the set or this value.
    if (!FActive.load(std::memory_order_relaxed)) break;
    if (!v.FValuesInUse) continue;
    // A value without an end has its end moved along each frame. With fades of 480 the total is
    // 960, so the fade-out would begin at Now + 480 and is not reached.
    if (v.Time_Exists < 0) v.Time_End = Now + v.Time_TotalDuration;
    // A clock that stands still or runs backwards gives a step of 0, for which no new speed is
    // computed.
    const int64_t dt = std::max<int64_t>(0, Now - v.FLastCalcTime);
    const float base = DestValue[i];
    const float neutral = NeutralValue(v.FValueCalcType, base);
    // Without permission the one-time flags stay set and the target is neither shifted nor
    // clamped; the same flag guards the speeds further down.
    if (Allow_Value_Helpers_Changes) {
      if (v.FWasCompletelyOverriden) {
        v.FWasCompletelyOverriden = false;
        v.FValue_Begin = neutral;
      }
      if (v.FInitValue_Soll) {
        v.FInitValue_Soll = false;
        // With a base of 5 and a requested value of 2 the absolute target becomes 7.
        if (v.FValueCalcType == ivctAbs) v.FValue_Soll += base;
      }
      v.FValue_Soll = ClampToLimits(i, v.FValue_Soll, base);
    }

    const int64_t t0 = v.FUpdateTime + v.FOffsetTime;
    // The rate's divisor k of the phase, kept as 1/k (0: no rate this frame).
    double invK = 0;
    // Past the end the factor 0 makes each formula below return the base, so the last frame hands
    // back the caller's own value.
    if (Now > v.Time_End) {
      v.FFadeFactor = 0;
    } else {
      if (Now > v.Time_End - v.Time_FadeOut) {
        step.Of(dt, std::max<int64_t>(1, v.Time_FadeOut));
        // Fade length divided by step turns the change of one frame into a change per whole fade,
        // the unit in which Ease expects its slopes. A change of 0.5 in a step of 48 of a 480 fade
        // gives 0.5 * 10 = 5.
        invK = step.Inverse;
        if (v.Time_FadeOut <= 0) {
          v.FValue_Ist = v.FValue_Soll;
        } else {
          const double s = progress.Of(Now - (v.Time_End - v.Time_FadeOut), v.Time_FadeOut);
          v.FValue_Ist = Ease(v.FValue_Soll, 0, neutral, 0, float(std::clamp(s, 0.0, 1.0)));
        }
      } else if (Now < t0) {
        // Still waiting for the start. The tiny factor brings the speed practically to zero,
        // whereas 0 would leave the old speed in place.
        invK = kInverseOfLargestFloat;
        v.FValue_Ist = v.FValue_Begin;
      } else if (Now < t0 + v.Time_FadeIn) {
        step.Of(dt, std::max<int64_t>(1, v.Time_FadeIn));
        invK = step.Inverse;
        if (v.Time_FadeIn <= 0) {
          v.FValue_Ist = v.FValue_Soll;
        } else {
          const double s = progress.Of(Now - t0, v.Time_FadeIn);
          // Uses the speed taken over by the last update as starting slope and arrives at the
          // target with slope 0.
          v.FValue_Ist = Ease(v.FValue_Begin, v.FSpeed_Begin, v.FValue_Soll, 0, float(std::clamp(s, 0.0, 1.0)));
        }
      } else {
        invK = kInverseOfLargestFloat;
        v.FValue_Ist = v.FValue_Soll;
      }
      v.FFadeFactorLast = v.FFadeFactor;
      v.FFadeFactor = 1.0f;
    }

    const float f = v.FFadeFactor;
    const float ist = v.FValue_Ist;
    float r;
    // With a base of 4, a current value of 0.5 and factor 1, adding gives 4.5, multiplying gives 2
    // and the absolute type gives 0.5.
    switch (v.FValueCalcType) {
      case ivctAdd: r = base + ist * f; break;
      case ivctMul: r = base * (1 - f) + base * ist * f; break;
      default: r = base * (1 - f) + ist * f; break;
    }
    // The target was clamped as well, but adding or multiplying can still carry the result over a
    // limit.
    r = ClampToLimits(i, r, base);
    if (invK > 0 && Allow_Value_Helpers_Changes) {
      v.FSpeed_Last = v.FSpeed_Ist;
      // Measured on the clamped result, so a value held at a limit has no speed and the next fade
      // does not start with a false slope.
      v.FSpeed_Ist = InteractivityFloat(double(r - v.FValue_Last) * invK);
    }
    v.FValue_Last = r;
    if (base != r) DestValue[i] = r;
    v.FWasUpdated = false;
    v.FLastCalcTime = Now;
    v.FNumCalculations += 1;
    v.FNumCalculationsSinceLastUpdate += 1;
    processed = true;
    if (Now > v.Time_End) {
      // The set ends with its first value that ends; the others are no longer calculated.
      FActive = false;
      // Requests still waiting are dropped with the set. The next one finds it idle and is applied
      // directly.
      FInputQeue->Clear();
      FInputLiveCorrectionQeue->Clear();
      v.FValuesInUse = false;
      break;
    }
  }
  return processed;
}
