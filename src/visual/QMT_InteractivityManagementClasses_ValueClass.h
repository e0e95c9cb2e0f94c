#pragma once
// An interactivity value set: timed requests (start, target, fade-in, stay-on, fade-out, limits)
// blended each frame into the base values the fade calculator computed for one parameter group.
// Lock order: the set's FAccess_CS, then its input queue, then its live-correction queue. All
// three are re-entrant: applying a due request inside Calculate re-enters UpdateInput.

#include "timeline/CustomSubTrack_Commands.h"
#include "visual/QMT_InteractivityManagementClasses.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct TQMT_InteractivityValueSettings {
  float* FTimeS_FadeIn = nullptr;
  float* FTimeS_Exists = nullptr;
  float* FTimeS_FadeOut = nullptr;
  float* FSpeed = nullptr;
  TQMT_InteractivityValueCalculationType FCalculationType = ivcalcType_Hermite;
  std::vector<float*> FValue_Min;
  std::vector<float*> FValue_Max;
  std::vector<bool> FMerker_LimitsOpen;
};

struct TQMT_InteractivityValueData {
  bool FValuesInUse = false;
  TQMT_InteractivityValueCalcType FValueCalcType = ivctAbs;
  int64_t FStartTime = 0;
  int64_t FOffsetTime = 0;
  int64_t FUpdateTime = 0;
  int64_t FUpdateTime_Last = 0;
  int64_t FLastCalcTime = 0;
  int32_t FNumUpdates = 0;
  int32_t FNumCalculations = 0;
  int32_t FNumCalculationsSinceLastUpdate = 0;
  bool FWasCompletelyOverriden = false;
  bool FInitValue_Soll = false;
  bool FWasUpdated = false;
  float FFadeFactor = 0;
  float FFadeFactorLast = 0;
  float FSpeed_Ist = 0;
  float FSpeed_Last = 0;
  float FSpeed_Begin = 0;
  float FValue_Ist = 0;
  float FValue_Last = 0;
  float FValue_Begin = 0;
  float FValue_Soll = 0;
  int64_t Time_TotalDuration = 0;
  int64_t Time_End = 0;
  int64_t Time_FadeIn = 0;
  int64_t Time_Exists = 0;  // negative: stay until reset
  int64_t Time_FadeOut = 0;
};

struct TQMT_InteractivityValueClass_InputQue_Element {
  TQMT_InteractivityInput Input;  // times already resolved, offset with the client delay
};

// Requests that reached an active set, applied in arrival order once due.
class TQMT_InteractivityValueClass_InputQue {
 public:
  explicit TQMT_InteractivityValueClass_InputQue(TQMT_InteractivityValueClass* Parent)
      : FParentValueClass(Parent) {}
  void AddElement(TQMT_InteractivityInput Input);
  // Applies every request due at aCheckTime; a request not yet due blocks those behind it.
  // Expects the parent set's lock held (it is called from Calculate).
  bool CheckForNewInput(int64_t aCheckTime) {
    // Elements are added under the parent set's lock, which the caller holds: an empty queue
    // stays empty during this call, and a frame without requests takes no lock.
    return FLength.load(std::memory_order_relaxed) != 0 && CheckForNewInputLocked(aCheckTime);
  }
  void Clear();
  int32_t Count();
  bool WithinCheckForNewInput() const { return FWithinCheckForNewInput.load(std::memory_order_relaxed); }

 private:
  bool CheckForNewInputLocked(int64_t aCheckTime);

  TQMT_InteractivityValueClass* FParentValueClass;
  std::deque<TQMT_InteractivityValueClass_InputQue_Element> FQeue;
  // The queue's length, kept under FAccessCS: a frame with nothing queued skips the lock.
  std::atomic<int32_t> FLength{0};
  std::recursive_mutex FAccessCS;
  std::atomic<bool> FWithinCheckForNewInput{false};
};

struct TQMT_InteractivityValueClass_InputLiveCorrectionQue_Element {
  int64_t StartTime = 0;
  int64_t OffsetTime = 0;
  std::vector<float> SollValues;
  std::vector<float> SpeedValues;
  std::vector<float> BeginValues;
  std::vector<float> IstValues;  // carried, not applied
};

// The server's state of a set right after it applied a request; applied at the same start time.
class TQMT_InteractivityValueClass_InputLiveCorrectionQue {
 public:
  explicit TQMT_InteractivityValueClass_InputLiveCorrectionQue(TQMT_InteractivityValueClass* Parent)
      : FParentValueClass(Parent) {}
  void AddElement(int64_t StartTime, int64_t OffsetTime, std::vector<float> SollValues,
                  std::vector<float> IstValues, std::vector<float> SpeedValues, std::vector<float> BeginValues);
  // Expects the parent set's lock held. A correction arriving meanwhile waits for the next frame.
  bool CheckForNewCorrection(int64_t aCheckTime) {
    return FLength.load(std::memory_order_relaxed) != 0 && CheckForNewCorrectionLocked(aCheckTime);
  }
  void Clear();
  int32_t Count();

 private:
  TQMT_InteractivityValueClass* FParentValueClass;
  bool CheckForNewCorrectionLocked(int64_t aCheckTime);

  std::deque<TQMT_InteractivityValueClass_InputLiveCorrectionQue_Element> FQeue;
  std::atomic<int32_t> FLength{0};  // as in the input queue
  std::recursive_mutex FAccessCS;
  std::atomic<bool> FWithinCheckForNewInput{false};
};

class TQMT_InteractivityValueClass final : public ISubTrackInteractivityValue {
 public:
  TQMT_InteractivityValueClass(int32_t NumValues, int32_t Address,
                               TQMT_InteractivityValueClassType ProcessingDestination);
  ~TQMT_InteractivityValueClass() override;
  TQMT_InteractivityValueClass(const TQMT_InteractivityValueClass&) = delete;
  TQMT_InteractivityValueClass& operator=(const TQMT_InteractivityValueClass&) = delete;

  // True when the request was handed to the LAN-group server for forwarding. Any thread.
  bool UpdateInput(const TQMT_InteractivityInput& Input) { return UpdateInputFrom(Input, nullptr); }
  // The same; a request that is queued takes the caller's values instead of a copy.
  bool UpdateInput(TQMT_InteractivityInput&& Input) { return UpdateInputFrom(Input, &Input); }
  // Blends the interactive values into ADestValue0 in place. pCurrentTime nullptr: the live
  // clock. True when a value in use was processed. Frame-preparation threads; allocates nothing
  // while no request or correction is being applied.
  bool Calculate(float* ADestValue0, int32_t Num_Values, const int64_t* pCurrentTime,
                 bool Allow_Value_Helpers_Changes);
  // The fade calculator's entry: Position < 0 means "now".
  bool Calculate(float* Values, int32_t N, int64_t Position, bool Flag) override;
  // 0 is the immediate reset, the only form callers use.
  bool ResetInput(int64_t FadeOutTime);
  bool UpdateInputLiveCorrection(int64_t StartTime, int64_t OffsetTime, std::vector<float> SollValues,
                                 std::vector<float> IstValues, std::vector<float> SpeedValues,
                                 std::vector<float> BeginValues);

  float AValue(int32_t Index) const;  // 0 outside 0..2N+3
  float* AValue0() { return FAValues.data(); }
  int32_t Num_AValues() const { return FNumAValues; }
  int32_t Num_Limits() const { return FNumValues; }
  int32_t NumValues() const { return FNumValues; }
  TQMT_InteractivityValueCalculationType CalculationType() const { return FSettings.FCalculationType; }
  void SetCalculationType(TQMT_InteractivityValueCalculationType Value) { FSettings.FCalculationType = Value; }
  bool Limits_LockStateChanged(int32_t Index);

  int32_t Address() const { return FAddress; }
  TQMT_InteractivityValueClassType ProcessingDestination() const { return FProcessingDestination; }
  bool Active() const { return FActive; }
  // A copy taken under the set's lock.
  TQMT_InteractivityValueData ValueData(int32_t Index);
  std::vector<TQMT_InteractivityValueData> ValuesData();
  int32_t InputQueueCount() { return FInputQeue->Count(); }
  int32_t LiveCorrectionQueueCount() { return FInputLiveCorrectionQeue->Count(); }

 private:
  friend class TQMT_InteractivityValueClass_InputQue;
  friend class TQMT_InteractivityValueClass_InputLiveCorrectionQue;

  // Owned: Input itself when the caller gives it up, else nullptr.
  bool UpdateInputFrom(const TQMT_InteractivityInput& Input, TQMT_InteractivityInput* Owned);
  void TimingStep(TQMT_InteractivityValueData& V, int64_t StartTime, int64_t FadeIn, int64_t Exists,
                  int64_t FadeOut);
  float ClampToLimits(int32_t Index, float Value, float Base) const;
  float Ease(float P, float PT, float Q, float QT, float S) const;
  void LogUpdate(const TQMT_InteractivityInput& Input, int64_t Now, int32_t LastProcessed, int64_t Offset);
  bool CalculateLocked(float* ADestValue0, int32_t Num_Values, int64_t Now, bool Allow_Value_Helpers_Changes);

  float* DestValue = nullptr;
  std::atomic<bool> FActive{false};  // read without the lock as a hint, set under it
  bool FWithinCalculate = false;
  int32_t FAddress;
  TQMT_InteractivityValueClassType FProcessingDestination;
  TQMT_InteractivityValueSettings FSettings;
  int32_t FNumAValues;
  std::vector<float> FAValues;
  int32_t FNumValues;
  std::vector<TQMT_InteractivityValueData> FValuesData;
  std::recursive_mutex FAccess_CS;
  std::unique_ptr<TQMT_InteractivityValueClass_InputQue> FInputQeue;
  std::unique_ptr<TQMT_InteractivityValueClass_InputLiveCorrectionQue> FInputLiveCorrectionQeue;
};
