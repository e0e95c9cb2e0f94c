/*
 * Keeps the value commands of sub-tracks and calculates the faded values at a position. A command
 * stores only its target values; the value a fade starts from is read from the command before it.
 * FadeStepAt() turns a position into one progress factor and ValueAtStep() blends a single value
 * with it, and both painting and the list-level calculation at the end go through this pair.
 * Loading and editing go through the setters, which check the input and raise the list's changed
 * tag. Curves come from one shared manager, which must be set before a curve name can be resolved.
 */
#include "timeline/CustomSubTrack_Commands.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/Curve_Manager.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

namespace {

const QString KeyCurve = QStringLiteral("Curve");
const QString KeyInterpolation = QStringLiteral("Interpolation");
const QString KeyInterpolationfactor = QStringLiteral("Interpolationfactor");

constexpr float ChangedEpsilon = 1.192093E-7f;

// Shared by all commands and not owned here. While it is null, SetCurveName() keeps the name but
// gets no curve.
std::atomic<TGlobalCurveManager*> gCurveManager{nullptr};

class TBaseSubTrackCommandClassInfo
    : public TCommandClassInfoOf<TCustomSubTrackCommand, TCustomSubTrackCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  QString CommandName() const override { return QStringLiteral("CustomSubTrackCommand"); }
};

// Cubic Hermite blend: F = 0 gives P0 and F = 1 gives P1, whatever the tangents are. Tangents
// equal to P1 - P0 reproduce the straight line: from 0 to 100 with M0 = M1 = 100, F = 0.5 gives
// 12.5 + 50 - 12.5 = 50. Zero tangents ease in and out: F = 0.25 gives 15.625 instead of 25.
float Hermite(float P0, float M0, float P1, float M1, double F) {
  const double f2 = F * F;
  const double f3 = f2 * F;
  return static_cast<float>((2 * f3 - 3 * f2 + 1) * P0 + (f3 - 2 * f2 + F) * M0 + (-2 * f3 + 3 * f2) * P1 +
                            (f3 - f2) * M1);
}

// The fade-values command at list or channel index I, nullptr outside.
const TCustomSubTrackFadeValuesCommand* FadeAt(TCommandList* List, int32_t Channel, int32_t I) {
  if (I < 0) return nullptr;
  TCustomCommand* c = Channel >= 0 && List->CommandsByChannelInUse() ? List->GetCommandsByChannel(Channel, I)
                                                                     : List->GetCommand(I);
  // A deleted command is treated like a missing one, so a fade next to it falls back to the case
  // without that neighbour.
  if (c == nullptr || c->CommandDeleted()) return nullptr;
  return dynamic_cast<const TCustomSubTrackFadeValuesCommand*>(c);
}

}  // namespace

QString FadeInterpolationName(int32_t Interpolation, bool LongForm) {
  // Both tables are indexed by the interpolation number, so their order has to follow the
  // FadeInterpolation constants. A new kind needs an entry in each at the same place.
  static const char* const Short[FadeInterpolation_Count] = {
      "Linear", "Hermite [prev next]", "Hermite [prev]", "Hermite [next]", "Hermite [manual]"};
  static const char* const Long[FadeInterpolation_Count] = {
      "OFF, linear", "Hermite, Autosync tangents[prev next]", "Hermite, Autosync tangents[prev]",
      "Hermite, Autosync tangents[next]", "Hermite, manual tangents"};
  if (Interpolation < 0 || Interpolation >= FadeInterpolation_Count) return QString();
  return QString::fromLatin1(LongForm ? Long[Interpolation] : Short[Interpolation]);
}

void InitNewFadeValuesCommand(TCustomCommand* NewCommand, TCustomCommand* PrevCommand,
                              TInsertValuesInterpolationMode Mode) {
  auto* fade = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(NewCommand);
  if (!fade) return;
  // With iviPrevCommand the new command takes over the interpolation of its predecessor. If that
  // is null or no fade command, the new command keeps the interpolation it already has.
  if (Mode == iviPrevCommand) {
    if (const auto* prev = dynamic_cast<const TCustomSubTrackFadeValuesCommand*>(PrevCommand))
      fade->SetInterpolation(prev->Interpolation());
  } else if (Mode >= iviLinear && Mode <= iviHermiteManual) {
    // Relies on the insert modes from iviLinear to iviHermiteManual standing in the same order as
    // the interpolation numbers: iviLinear gives 0, the mode after it 1. Modes outside this range
    // change nothing.
    fade->SetInterpolation(int32_t(Mode) - int32_t(iviLinear));
  }
}

void SetSubTrackCurveManager(TGlobalCurveManager* Manager) { gCurveManager.store(Manager); }
TGlobalCurveManager* SubTrackCurveManager() { return gCurveManager.load(); }

// ---- sub-track command ----------------------------------------------------------------------

int32_t TCustomSubTrackCommandClassInfo::SubTrackNr() const {
  // The number lives in storage that the class itself provides through pSubTrackNr(). Without such
  // storage the answer is -1.
  const int32_t* p = pSubTrackNr();
  return p != nullptr ? *p : -1;
}

void TCustomSubTrackCommandClassInfo::CalcSubTrackNr(int32_t Number) const {
  // The method can be const because it writes through the pointer and not into the class object. A
  // class without storage ignores the number.
  if (int32_t* p = pSubTrackNr()) *p = Number;
}

int32_t TCustomSubTrackCommandClassInfo::MINAddress() const {
  // The address range belongs to the track class and is looked up there by name; an unknown track
  // class gives 0.
  const TSpurControlClassInfo* track = FindSpurControlClass(SpurControlClass());
  return track != nullptr ? track->MinAddress() : 0;
}

int32_t TCustomSubTrackCommandClassInfo::MAXAddress() const {
  const TSpurControlClassInfo* track = FindSpurControlClass(SpurControlClass());
  return track != nullptr ? track->MaxAddress() : 0;
}

int32_t TCustomSubTrackCommandClassInfo::CommandSubtrack_Top(TCustomSpurControl* Track) const {
  auto* sub = dynamic_cast<TCustomSubTracksSpurControl*>(Track);
  // A negative top from the track is raised to 0, so the caller gets a usable pixel position even
  // for a class without a sub-track there.
  return sub != nullptr ? std::max(sub->SubTrackTopOfClass(this), 0) : 0;
}

int32_t TCustomSubTrackCommandClassInfo::CommandSubtrack_BottomEnhaced(TCustomSpurControl* Track) const {
  if (Track == nullptr) return 0;
  auto* sub = dynamic_cast<TCustomSubTracksSpurControl*>(Track);
  const int32_t bottom = sub != nullptr ? sub->SubTrackBottomOfClass(this) : -1;
  // A negative bottom, or a track without sub-tracks, means the command reaches down to the full
  // height of the track.
  return bottom >= 0 ? bottom : Track->height();
}

int32_t SubtrackThemeOf(TCustomCommandClass AClass, int32_t GroupMode) {
  const auto* sub = dynamic_cast<const TCustomSubTrackCommandClassInfo*>(AClass);
  return sub ? sub->BelongsToSubtrackTheme_ID(GroupMode) : 0;
}

TCustomCommandClass TCustomSubTrackCommand::StaticClass() {
  // Built once on first use; the address serves as the identity of the class, so callers compare
  // pointers. The parent's StaticClass() is an argument and therefore exists before this object
  // does.
  static const TBaseSubTrackCommandClassInfo info(QStringLiteral("TCustomSubTrackCommand"),
                                                  TCustomCommand::StaticClass());
  return &info;
}

// ---- class object of the fade-values commands ---------------------------------------------

TCustomCommand* TCustomSubTrackFadeValuesCommandClassInfo::NewInstance() const {
  TCustomSubTrackFadeValuesCommand* c = NewFadeInstance();
  // The value arrays are sized and filled with defaults here, after the object has been created.
  // Commands created in another way are caught up later by CheckValueArrays().
  if (c != nullptr) c->InitValues();
  return c;
}

TCustomSubTrackFadeValuesCommand* TCustomSubTrackFadeValuesCommandClassInfo::NewFadeInstance() const {
  return new TCustomSubTrackFadeValuesCommand();
}

namespace {
class TBaseFadeValuesClassInfo : public TCustomSubTrackFadeValuesCommandClassInfo {
 public:
  using TCustomSubTrackFadeValuesCommandClassInfo::TCustomSubTrackFadeValuesCommandClassInfo;
  QString CommandName() const override { return QStringLiteral("CustomSubTrackFadeValuesCommand"); }
};
}  // namespace

TCustomCommandClass TCustomSubTrackFadeValuesCommand::StaticClass() {
  static const TBaseFadeValuesClassInfo info(QStringLiteral("TCustomSubTrackFadeValuesCommand"),
                                             TCustomSubTrackCommand::StaticClass());
  return &info;
}

// ---- fade-values command --------------------------------------------------------------------

TCustomSubTrackFadeValuesCommand::~TCustomSubTrackFadeValuesCommand() {
  // ReleaseCurve() only moves the current curve to the retired list. It has to run before the
  // loop, otherwise the reference to that curve would never be given back.
  ReleaseCurve();
  for (TCurve* c : FRetiredCurves) c->Release(this);
}

void TCustomSubTrackFadeValuesCommand::InitValues() {
  // SubTrackFadeValuesMAX is the highest permitted index, not a count, hence the + 1. A negative
  // count becomes an empty command.
  const int32_t n = std::clamp(Num_Values(), 0, SubTrackFadeValuesMAX + 1);
  FValue.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) FValue[static_cast<size_t>(i)] = DefaultValue(i);
  FValue_Tangent_Prev.assign(static_cast<size_t>(n), 0.0f);
  FValue_Tangent_Next.assign(static_cast<size_t>(n), 0.0f);
  FInterpolation = 0;
  FInterpolationfactor = 1.0f;
}

void TCustomSubTrackFadeValuesCommand::CheckValueArrays() {
  // A command made without its class object (never sized) still answers with its defaults.
  const auto n = static_cast<size_t>(std::clamp(Num_Values(), 0, SubTrackFadeValuesMAX + 1));
  // The three arrays must have the same length, since the writers index them together with one
  // counter.
  if (FValue.size() == n && FValue_Tangent_Prev.size() == n && FValue_Tangent_Next.size() == n) return;
  const size_t old = FValue.size();
  FValue.resize(n);
  // Only new entries get their default; existing values survive. Growing from 2 to 4 fills indexes
  // 2 and 3, and after shrinking the loop doesn't run.
  for (size_t i = old; i < n; ++i) FValue[i] = DefaultValue(static_cast<int32_t>(i));
  FValue_Tangent_Prev.resize(n, 0.0f);
  FValue_Tangent_Next.resize(n, 0.0f);
}

float TCustomSubTrackFadeValuesCommand::GetValue(int32_t Index) const {
  // An index outside the array reads as 0, which also holds for a command whose arrays were never
  // sized. Being const, this getter can't size them itself.
  if (Index < 0 || Index >= static_cast<int32_t>(FValue.size())) return 0.0f;
  return FValue[static_cast<size_t>(Index)];
}

void TCustomSubTrackFadeValuesCommand::SetValue(int32_t Index, float Value) {
  // The arrays are sized before the index is checked; otherwise a command that was never sized
  // would reject every index.
  CheckValueArrays();
  if (Index < 0 || Index >= static_cast<int32_t>(FValue.size())) return;
  // NaN from a damaged file would poison every fade through this command.
  if (!std::isfinite(Value)) Value = DefaultValue(Index);
  // std::clamp requires the lower bound first, so the limits are sorted in case a class counts
  // downwards with a minimum above its maximum.
  const float v = std::clamp(Value, std::min(MinValue(Index), StoredValueMax(Index)),
                             std::max(MinValue(Index), StoredValueMax(Index)));
  // An unchanged value leaves the changed tag alone, so setting the same value again doesn't mark
  // the list as modified.
  if (FValue[static_cast<size_t>(Index)] == v) return;
  FValue[static_cast<size_t>(Index)] = v;
  IncListChangedTag();
}

float TCustomSubTrackFadeValuesCommand::GetValue_Tangent_Prev(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FValue_Tangent_Prev.size())) return 0.0f;
  return FValue_Tangent_Prev[static_cast<size_t>(Index)];
}

float TCustomSubTrackFadeValuesCommand::GetValue_Tangent_Next(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FValue_Tangent_Next.size())) return 0.0f;
  return FValue_Tangent_Next[static_cast<size_t>(Index)];
}

void TCustomSubTrackFadeValuesCommand::SetValue_Tangent_Prev(int32_t Index, float Value) {
  CheckValueArrays();
  if (Index < 0 || Index >= static_cast<int32_t>(FValue_Tangent_Prev.size())) return;
  // Tangents are slopes and have no range of their own, so only non-finite input is replaced.
  // ValueAtStep() clamps the blended result instead. Unlike SetValue(), an equal value still
  // raises the tag.
  FValue_Tangent_Prev[static_cast<size_t>(Index)] = std::isfinite(Value) ? Value : 0.0f;
  IncListChangedTag();
}

void TCustomSubTrackFadeValuesCommand::SetValue_Tangent_Next(int32_t Index, float Value) {
  CheckValueArrays();
  if (Index < 0 || Index >= static_cast<int32_t>(FValue_Tangent_Next.size())) return;
  FValue_Tangent_Next[static_cast<size_t>(Index)] = std::isfinite(Value) ? Value : 0.0f;
  IncListChangedTag();
}

float TCustomSubTrackFadeValuesCommand::Add_Value(float Value, int32_t Steps, int32_t Index) {
  const double step = double(AddValue(Index)) * MainWindowHook().YFine_StepMultiplier();
  double v = double(Value) + double(Steps) * step;
  const double def = DefaultValue(Index);
  TCommandListmanager* store = ParentCommandListManager();
  if (store != nullptr && store->SelectedCommandsCount() == 1) {
    // With exactly one command selected, a step that would jump over the default stops on it. With
    // a default of 100 and steps of 10, 95 goes to 100 and not to 105. Starting on the default is
    // not a crossing, so the next step leaves it again.
    const bool crossed = (Value < def && v > def) || (Value > def && v < def);
    if (crossed) v = def;
  }
  // Stepping is limited by MaxValue(), while SetValue() limits by StoredValueMax(). The two bounds
  // are separate, so a stored value may be subject to a different limit than one reached by
  // dragging.
  const float lo = std::min(MinValue(Index), MaxValue(Index));
  const float hi = std::max(MinValue(Index), MaxValue(Index));
  return std::clamp(static_cast<float>(v), lo, hi);
}

bool TCustomSubTrackFadeValuesCommand::AllValuesAreDefault() const {
  // Compares exactly and looks at the values alone: tangents, interpolation and curve don't count.
  // A command without values is regarded as default.
  for (size_t i = 0; i < FValue.size(); ++i)
    if (FValue[i] != DefaultValue(static_cast<int32_t>(i))) return false;
  return true;
}

void TCustomSubTrackFadeValuesCommand::SetInterpolation(int32_t Index) {
  // Unknown numbers become linear, which LoadData() and BinaryReadData() rely on for numbers read
  // from a file.
  if (Index < 0 || Index >= FadeInterpolation_Count) Index = FadeInterpolation_Linear;
  if (FInterpolation == Index) return;
  FInterpolation = Index;
  IncListChangedTag();
}

void TCustomSubTrackFadeValuesCommand::SetInterpolationfactor(float Value) {
  // The factor is used as an exponent in FadeStepAt(), so it has to be finite and above zero.
  // Anything else becomes 1, which leaves the fade unchanged.
  if (!std::isfinite(Value) || Value <= 0.0f) Value = 1.0f;
  if (FInterpolationfactor == Value) return;
  FInterpolationfactor = Value;
  IncListChangedTag();
}

void TCustomSubTrackFadeValuesCommand::ReleaseCurve() {
  // Takes the curve out of use without giving up the reference. A calculation that fetched the
  // pointer just before can finish with it, because retired curves are released only in the
  // destructor.
  TCurve* c = FCurve.exchange(nullptr, std::memory_order_acq_rel);
  if (c != nullptr) FRetiredCurves.push_back(c);
}

void TCustomSubTrackFadeValuesCommand::SetCurveName(const QString& Name) {
  // The same name is skipped only if its curve is already held or the name is empty. After a
  // failed lookup, setting the same name again tries once more.
  if (Name == FCurveName && (Curve() != nullptr || Name.isEmpty())) return;
  ReleaseCurve();
  // The name is kept even if the lookup below fails, so saving the command doesn't lose it.
  FCurveName = Name;
  TGlobalCurveManager* manager = SubTrackCurveManager();
  if (!Name.isEmpty() && manager != nullptr) {
    TCurve* curve = manager->Get_Curve(Name);
    if (curve != nullptr) {
      // The same curve again: take it back from the retired ones instead of a second reference.
      auto it = std::find(FRetiredCurves.begin(), FRetiredCurves.end(), curve);
      if (it != FRetiredCurves.end())
        FRetiredCurves.erase(it);
      else
        curve->AddReference(this);
      // Published last, when the reference is already held, so that a reader never sees a curve
      // this command has no reference to.
      FCurve.store(curve, std::memory_order_release);
    } else
      LogEntry(QStringLiteral("Fade command: curve not available: ") + Name, true, false,
               QStringLiteral("Global"));
  }
  IncListChangedTag();
}

float TCustomSubTrackFadeValuesCommand::CalcValueAt(int32_t Index, int64_t Position,
                                                    const TCustomSubTrackFadeValuesCommand* Prev,
                                                    const TCustomSubTrackFadeValuesCommand* PrevPrev,
                                                    const TCustomSubTrackFadeValuesCommand* Next,
                                                    int64_t FadeStart, int64_t FadeDauer) const {
  // For a single value. Code that needs a whole group calls FadeStepAt() once and then
  // ValueAtStep() per index, which spares repeating the power and curve lookup.
  return ValueAtStep(FadeStepAt(Position, Prev, FadeStart, FadeDauer), Index, Prev, PrevPrev, Next);
}

TCustomSubTrackFadeValuesCommand::TFadeStep TCustomSubTrackFadeValuesCommand::FadeStepAt(
    int64_t Position, const TCustomSubTrackFadeValuesCommand* Prev, int64_t FadeStart, int64_t FadeDauer) const {
  TFadeStep step;
  // A negative FadeDauer means the command's own start and duration. CalcSubTrackPointValueAt()
  // passes a window of its own, because its commands have no duration.
  const int64_t start = FadeDauer >= 0 ? FadeStart : StartZeit();
  const int64_t dauer = FadeDauer >= 0 ? FadeDauer : Dauer();
  // In these cases the untouched step is returned and the target value applies. The end is
  // exclusive: a command with start 1000 and duration 500 has its full value from 1500 on. Testing
  // dauer here also protects the division below.
  if (Prev == nullptr || dauer <= 0 || Position >= start + dauer ||
      !ClassType()->CommandType_AlwaysFadeFromPrev())
    return step;
  step.Fades = true;
  step.Modulo = Mul100Modulo();
  double f = std::clamp(double(Position - start) / double(dauer), 0.0, 1.0);
  // The exponent bends the progress but keeps 0 and 1 in place: a factor of 2 turns 0.5 into 0.25
  // for a slow start, a factor of 0.5 turns it into about 0.71.
  if (FInterpolationfactor > 0.0f && FInterpolationfactor != 1.0f)
    f = std::pow(f, double(FInterpolationfactor));
  // The pointer is fetched once and used from the local copy, so exchanging the curve meanwhile
  // can't turn it null between test and call. The curve sees the progress already bent by the
  // factor.
  if (TCurve* curve = Curve()) {
    // Hermite interpolations read the curve smoothly; the linear one by its nearest value.
    f = FInterpolation == FadeInterpolation_Linear ? curve->GetFaktorAtFaktorPos(f)
                                                   : curve->GetSplineFaktorAtFaktorPos(f);
  }
  step.F = f;
  return step;
}

float TCustomSubTrackFadeValuesCommand::ValueAtStep(const TFadeStep& Step, int32_t Index,
                                                    const TCustomSubTrackFadeValuesCommand* Prev,
                                                    const TCustomSubTrackFadeValuesCommand* PrevPrev,
                                                    const TCustomSubTrackFadeValuesCommand* Next) const {
  const float mn = MinValue(Index);
  const float mx = StoredValueMax(Index);
  const float lo = std::min(mn, mx);
  const float hi = std::max(mn, mx);
  const float p1 = GetValue(Index);
  // Without a fade the target applies directly, and Prev may be null. With Step.Fades set,
  // FadeStepAt() has made sure that Prev exists.
  if (!Step.Fades) return std::clamp(p1, lo, hi);

  float p0 = Prev->GetValue(Index);
  // For cyclic values a start on a whole turn counts as 0. With a modulo of 36000, 360.0 becomes
  // 36000, the remainder is 0, and a fade to 90 runs up from 0 instead of down from 360. A start
  // of 370 leaves a remainder of 1000 and stays as it is.
  if (Step.Modulo > 0) {
    const auto h = static_cast<int64_t>(std::llround(double(p0) * 100.0));
    if (h % Step.Modulo == 0) p0 = 0.0f;
  }
  const double f = Step.F;

  float v;
  if (FInterpolation == FadeInterpolation_Linear) {
    v = static_cast<float>(double(p0) + (double(p1) - double(p0)) * f);
  } else {
    // Automatic tangents as in a Catmull-Rom spline over the neighbours' values; one-sided
    // where a neighbour is missing.
    const float autoM0 = PrevPrev != nullptr ? (p1 - PrevPrev->GetValue(Index)) * 0.5f : p1 - p0;
    // For values 0, 10, 30, 40 in a row, the fade from 10 to 30 gets (30 - 0) / 2 = 15 and (40 -
    // 10) / 2 = 15. If both outer neighbours are missing, each tangent is p1 - p0 and the result
    // is the straight line.
    const float autoM1 = Next != nullptr ? (Next->GetValue(Index) - p0) * 0.5f : p1 - p0;
    const bool autoPrev = FInterpolation == FadeInterpolation_HermitePrevNext ||
                          FInterpolation == FadeInterpolation_HermitePrev;
    const bool autoNext = FInterpolation == FadeInterpolation_HermitePrevNext ||
                          FInterpolation == FadeInterpolation_HermiteNext;
    // The segment lies between two commands, so a manual start tangent is the outgoing one of Prev
    // and a manual end tangent the incoming one of this command. The one-sided modes mix an
    // automatic tangent with a stored one.
    const float m0 = autoPrev ? autoM0 : Prev->GetValue_Tangent_Next(Index);
    const float m1 = autoNext ? autoM1 : GetValue_Tangent_Prev(Index);
    v = Hermite(p0, m0, p1, m1, f);
  }
  // Has to come before the clamp, because std::clamp passes NaN through. The clamp is needed for
  // finite results too, as a Hermite blend can overshoot both end values.
  if (!std::isfinite(v)) v = p1;
  return std::clamp(v, lo, hi);
}

// ---- persistence ----------------------------------------------------------------------------

void TCustomSubTrackFadeValuesCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomSubTrackCommand::WriteData(ZielDatei, Section);
  // A command that was never sized is filled with its defaults first, so its record is complete.
  CheckValueArrays();
  ZielDatei.WriteString(Section, KeyCurve, FCurveName);
  ZielDatei.WriteInteger(Section, KeyInterpolation, FInterpolation);
  ZielDatei.WriteFloat(Section, KeyInterpolationfactor, FInterpolationfactor);
  const auto n = static_cast<int32_t>(FValue.size());
  // The value names are the keys in the file, and with the prefixes TP. and TN. also those of the
  // tangents. They must be unique within a class, and after a rename older records would load as
  // defaults.
  for (int32_t i = 0; i < n; ++i)
    ZielDatei.WriteFloat(Section, Value_Names(i), FValue[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < n; ++i) {
    ZielDatei.WriteFloat(Section, QStringLiteral("TP.") + Value_Names(i),
                         FValue_Tangent_Prev[static_cast<size_t>(i)]);
    ZielDatei.WriteFloat(Section, QStringLiteral("TN.") + Value_Names(i),
                         FValue_Tangent_Next[static_cast<size_t>(i)]);
  }
}

void TCustomSubTrackFadeValuesCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomSubTrackCommand::LoadData(ZielDatei, Section);
  CheckValueArrays();
  SetCurveName(ZielDatei.ReadString(Section, KeyCurve, QString()));
  const int64_t interpolation = ZielDatei.ReadInteger(Section, KeyInterpolation, 0);
  if (interpolation < 0 || interpolation >= FadeInterpolation_Count)
    LogEntry(QStringLiteral("Fade command [") + Section + QStringLiteral("]: unknown interpolation ") +
                 QString::number(interpolation) + QStringLiteral(", linear used"),
             true, false, QStringLiteral("Global"));
  // Clamping before the narrowing keeps bad numbers bad: 4294967297 would otherwise shrink to 1
  // and pass as a valid kind. Here it becomes FadeInterpolation_Count, which SetInterpolation()
  // turns into linear.
  SetInterpolation(static_cast<int32_t>(std::clamp<int64_t>(interpolation, -1, FadeInterpolation_Count)));
  SetInterpolationfactor(static_cast<float>(ZielDatei.ReadFloat(Section, KeyInterpolationfactor, 1.0)));
  const auto n = static_cast<int32_t>(FValue.size());
  // A missing key yields the default, and SetValue() limits whatever the file contains to the
  // range of this class.
  for (int32_t i = 0; i < n; ++i)
    SetValue(i, static_cast<float>(ZielDatei.ReadFloat(Section, Value_Names(i), DefaultValue(i))));
  for (int32_t i = 0; i < n; ++i) {
    SetValue_Tangent_Prev(
        i, static_cast<float>(ZielDatei.ReadFloat(Section, QStringLiteral("TP.") + Value_Names(i), 0.0)));
    SetValue_Tangent_Next(
        i, static_cast<float>(ZielDatei.ReadFloat(Section, QStringLiteral("TN.") + Value_Names(i), 0.0)));
  }
}

void TCustomSubTrackFadeValuesCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TCustomSubTrackCommand::BinaryWriteData(Datei);
  CheckValueArrays();
  // The record has no keys, so the order of these writes is the format. BinaryReadData() has to
  // read the same fields in the same order, with each value followed directly by its two tangents.
  Datei.WriteString(FCurveName);
  Datei.WriteInteger(FInterpolation);
  Datei.WriteFloat(FInterpolationfactor);
  Datei.WriteInteger(static_cast<int32_t>(FValue.size()));
  for (size_t i = 0; i < FValue.size(); ++i) {
    Datei.WriteFloat(FValue[i]);
    Datei.WriteFloat(FValue_Tangent_Prev[i]);
    Datei.WriteFloat(FValue_Tangent_Next[i]);
  }
}

void TCustomSubTrackFadeValuesCommand::BinaryReadData(TQMTFileStream& Datei) {
  TCustomSubTrackCommand::BinaryReadData(Datei);
  CheckValueArrays();
  // A record that ends after the base part is accepted; the command then keeps its present
  // settings.
  if (!BinaryReadRemains(Datei, 4)) return;
  const QString curve = Datei.ReadString();
  // Room for interpolation, factor and value count. The curve name is applied only after this
  // check, so a record cut off here changes none of the fade settings.
  if (!BinaryReadRemains(Datei, 4 + 8 + 4)) return;
  SetCurveName(curve);
  SetInterpolation(Datei.ReadInteger());
  SetInterpolationfactor(static_cast<float>(Datei.ReadFloat()));
  const int32_t n = Datei.ReadInteger();
  // The count is tested before it is used for the size, and the product is 64 bits wide. Curve,
  // interpolation and factor read so far stay in force even if the values are dropped.
  if (n < 0 || n > SubTrackFadeValuesMAX + 1 || !BinaryReadRemains(Datei, int64_t(n) * 3 * 8)) {
    if (n < 0 || n > SubTrackFadeValuesMAX + 1)
      LogEntry(QStringLiteral("Fade command: binary record with ") + QString::number(n) +
                   QStringLiteral(" values ignored"),
               true, false, QStringLiteral("Global"));
    return;
  }
  // The three numbers are read before an index is skipped, so that the stream stays aligned with
  // the record. If the record has fewer values than this class, the remaining ones keep what they
  // had.
  for (int32_t i = 0; i < n; ++i) {
    const auto v = static_cast<float>(Datei.ReadFloat());
    const auto tp = static_cast<float>(Datei.ReadFloat());
    const auto tn = static_cast<float>(Datei.ReadFloat());
    // A record of a class version with more values keeps only those this class has.
    if (i >= static_cast<int32_t>(FValue.size())) continue;
    SetValue(i, v);
    SetValue_Tangent_Prev(i, tp);
    SetValue_Tangent_Next(i, tn);
  }
}

void TCustomSubTrackFadeValuesCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand,
                                                                    bool Also_Dauer) {
  TCustomSubTrackCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  auto* other = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(ACommand);
  if (other == nullptr || other == this) return;
  // Curve, interpolation and factor mean the same in any fade command and are taken over even from
  // another class.
  SetCurveName(other->FCurveName);
  SetInterpolation(other->FInterpolation);
  SetInterpolationfactor(other->FInterpolationfactor);
  // Values are copied only within the same class, since an index may mean something different in
  // another one. Tangents are not part of the copy.
  if (other->ClassType() != ClassType()) return;
  const auto n = static_cast<int32_t>(std::min(FValue.size(), other->FValue.size()));
  for (int32_t i = 0; i < n; ++i) SetValue(i, other->GetValue(i));
}

bool TCustomSubTrackFadeValuesCommand::UsedFileNamesToStringList(QStringList& AStringList) {
  // The curve name doubles as the file name; the result tells whether something was appended.
  if (FCurveName.isEmpty()) return false;
  AStringList.append(FCurveName);
  return true;
}

void TCustomSubTrackFadeValuesCommand::UsedFilesWereUpdated() {
  // The curve file changed on disk: take the curve anew.
  const QString name = FCurveName;
  ReleaseCurve();
  // The name has been copied beforehand because the member is emptied here. If the manager hands
  // out the same curve object again, SetCurveName() picks its reference out of the retired list.
  FCurveName.clear();
  SetCurveName(name);
}

bool TCustomSubTrackFadeValuesCommand::IsFileUsed(const QString& FileName) {
  return !FCurveName.isEmpty() && SameTextCI(FCurveName, FileName);
}

// ---- painting --------------------------------------------------------------------------------

namespace {
const QColor ValueColours[] = {QColor(0xFF, 0x60, 0x60), QColor(0x60, 0xE0, 0x60), QColor(0x70, 0x90, 0xFF),
                               QColor(0xF0, 0xF0, 0xF0), QColor(0xFF, 0xC0, 0x40), QColor(0x40, 0xE0, 0xE0)};
// Colours repeat when a command has more values than entries: with six colours, value index 6 is
// drawn like index 0.
constexpr int32_t ValueColourCount = static_cast<int32_t>(sizeof(ValueColours) / sizeof(ValueColours[0]));
}  // namespace

void TCustomSubTrackFadeValuesCommand::Neighbours(const TCustomSubTrackFadeValuesCommand*& Prev,
                                                  const TCustomSubTrackFadeValuesCommand*& PrevPrev,
                                                  const TCustomSubTrackFadeValuesCommand*& Next) {
  auto fade = [](TCustomCommand* c) { return dynamic_cast<const TCustomSubTrackFadeValuesCommand*>(c); };
  Prev = fade(CommandAtRelativePos(-1));
  // The command two places back is only asked for if the direct predecessor is a fade command, so
  // a tangent never reaches across a command of another kind.
  PrevPrev = Prev != nullptr ? fade(CommandAtRelativePos(-2)) : nullptr;
  Next = fade(CommandAtRelativePos(+1));
}

void TCustomSubTrackFadeValuesCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene,
                                             QPainter* SpurGraph) {
  // The track may call this for several layers; drawing happens only in the lowest one of the
  // class, so the lines aren't painted repeatedly.
  if (SpurControl == nullptr || SpurGraph == nullptr || Ebene != ClassType()->ZeichenEbenenMin()) return;
  const QRect r = SpurControl->CommandRect(this);
  if (r.height() < 4) return;
  const TCustomSubTrackFadeValuesCommand* prev = nullptr;
  const TCustomSubTrackFadeValuesCommand* prevPrev = nullptr;
  const TCustomSubTrackFadeValuesCommand* next = nullptr;
  Neighbours(prev, prevPrev, next);
  // Only the columns that can be seen: a long command must not cost a sample per pixel of it.
  QRect visible = r;
  if (!SpurControl->SpurClipRect.isEmpty())
    visible = r.intersected(SpurControl->SpurClipRect.adjusted(-2, 0, 2, 0));
  if (visible.width() <= 0) return;
  const int32_t n = std::min(Used_Num_Values(), static_cast<int32_t>(FValue.size()));
  // Limits the number of samples: a visible width of 1000 pixels gives a step of 2 and about 500
  // points, and below 800 pixels each column is sampled.
  const int32_t step = std::max(1, visible.width() / 400);
  SpurGraph->save();
  SpurGraph->setRenderHint(QPainter::Antialiasing, false);
  for (int32_t i = 0; i < n; ++i) {
    const float lo = std::min(MinValue(i), StoredValueMax(i));
    const float hi = std::max(MinValue(i), StoredValueMax(i));
    // A class whose minimum equals its maximum would otherwise cause a division by zero in yOf().
    const double range = hi > lo ? double(hi) - double(lo) : 1.0;
    // Pixel rows grow downwards, so lo lands on the bottom row and hi on the top row. With a
    // height of 101 and a range of 0 to 100, the value 25 lies 25 rows above the bottom.
    auto yOf = [&](float v) {
      return r.bottom() -
             static_cast<int32_t>(std::lround((double(v) - lo) / range * double(r.height() - 1)));
    };
    QPainterPath path;
    // The step is cut off at the right edge, so the last column is always sampled. From there on x
    // no longer advances, which is why the loop ends by the break and not by a condition.
    for (int32_t x = visible.left();; x = std::min(x + step, visible.right())) {
      // Pixel columns at the edges can map to positions just outside the command, so the position
      // is held within its duration.
      const int64_t pos = std::clamp(SpurControl->PixelToPosition(x), StartZeit(), StartZeit() + Dauer());
      const QPointF pt(x, yOf(CalcValueAt(i, pos, prev, prevPrev, next)));
      if (x == visible.left())
        path.moveTo(pt);
      else
        path.lineTo(pt);
      if (x >= visible.right()) break;
    }
    SpurGraph->setPen(QPen(ValueColours[i % ValueColourCount], Selected() ? 2 : 1));
    SpurGraph->setBrush(Qt::NoBrush);
    SpurGraph->drawPath(path);
    // The handle sits at the right edge at the height of the target value, because that is where
    // the fade arrives.
    if (Selected() && AnfasserMode() == amUpDown)
      TCustomSpurControl::DrawAnfasser(SpurGraph, r.right(), yOf(GetValue(i)), aaCenter);
  }
  if (!AllValuesAreDefault())
    SpurGraph->fillRect(QRect(r.left() + 1, r.top() + 1, 4, 4), QColor(0xFF, 0xFF, 0x80));
  SpurGraph->restore();
}

QRect TCustomSubTrackFadeValuesCommand::Rect_Anfasser_FadeValues(TCustomSpurControl* SpurControl) {
  if (SpurControl == nullptr || !Selected() || AnfasserMode() != amUpDown) return QRect();
  const QRect r = SpurControl->CommandRect(this);
  // The grab area is 13 pixels wide and centred on the right edge, from 6 before to 6 after it. It
  // covers the full height, so one area serves all values of the command.
  return QRect(r.right() - 6, r.top(), 13, r.height());
}

TMehrSpurmodus TCustomSubTrackFadeValuesCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl,
                                                                          TScanCommandMode Mode) {
  const int32_t n = std::min(Used_Num_Values(), static_cast<int32_t>(FValue.size()));
  if (SpurControl != nullptr && n > 0 && SpurControl->GetMehrSpurModus() == msmIdle) {
    const QRect h = Rect_Anfasser_FadeValues(SpurControl);
    if (!h.isEmpty() && h.contains(SpurControl->MausPos)) {
      if (TCommandListmanager* store = ParentCommandListManager()) store->SetActualCommand(this);
      // Hovering only reports the mode and makes this the actual command. The drag itself starts
      // when bit 1 of MausKeys is set, as only then is the mode stored in the control.
      if ((SpurControl->MausKeys & 1) != 0) {
        // Each press moves on to the next value: with three values the index runs 0, 1, 2, 0. The
        // modulo also brings the index back into range if fewer values are in use than before.
        FAnfasserValueIndex = (FAnfasserValueIndex + 1) % n;
        SpurControl->SetMehrSpurModus(msmLumaVISOChangeValue);
      }
      return msmLumaVISOChangeValue;
    }
  }
  return TCustomSubTrackCommand::CalcCommandMehrSpurModus(SpurControl, Mode);
}

bool TCustomSubTrackFadeValuesCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  if (SpurControl == nullptr || SpurControl->GetMehrSpurModus() != msmLumaVISOChangeValue)
    return TCustomSubTrackCommand::CommandMehrSpurModusVerarbeitung(SpurControl);
  const int32_t i = FAnfasserValueIndex;
  // Screen rows grow downwards, so moving the mouse up gives positive steps and raises the value.
  const int32_t steps = SpurControl->MausPosOld.y() - SpurControl->MausPos.y();
  if (!SpurControl->MausMoved || steps == 0 || i < 0 || i >= static_cast<int32_t>(FValue.size()))
    return false;
  const float before = GetValue(i);
  SetValue(i, Add_Value(before, steps, i));
  // At a limit the clamped value stays the same; then nothing is repainted and the caller learns
  // that nothing changed.
  if (GetValue(i) == before) return false;
  Refresh();
  return true;
}

QString TCustomSubTrackFadeValuesCommand::GetModeDescription(TMehrSpurmodus AMode,
                                                             TGetModeDescriptionLevels Level) {
  if (AMode != msmLumaVISOChangeValue) return TCustomSubTrackCommand::GetModeDescription(AMode, Level);
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += QStringLiteral("Change value");
  if (GmdlIn(Level, gmdlMiddle)) {
    QStringList names;
    for (int32_t i = 0; i < Used_Num_Values(); ++i)
      names << Used_Value_Names(i) + QStringLiteral("=") + QString::number(double(GetValue(i)), 'g', 6);
    s += QStringLiteral(" [") + names.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  return s;
}

// ---- the calculation at a position ----------------------------------------------------------

TCustomSubTrackFadeValuesCommand* CalcFadeValueFor_CustomSubTrackSetValueCommand(
    TCommandList* List, int64_t Position, float* Values, const float* Defaults, int32_t Num_Values,
    int32_t FirstIndex, bool* Changed, double* Values2, ISubTrackInteractivityValue* Interactivity,
    int32_t Channel) {
  // Values, Defaults and Values2 are indexed absolutely, from FirstIndex to last, so each array
  // needs at least last + 1 entries and not just Num_Values.
  if (Values == nullptr || Num_Values <= 0 || FirstIndex < 0) return nullptr;
  // Calculated in 64 bits so that a large FirstIndex plus Num_Values can't overflow and slip past
  // the limit below.
  const int64_t last = int64_t(FirstIndex) + Num_Values - 1;
  if (last > SubTrackFadeValuesMAX) {
    // Reading past the callers' arrays would corrupt memory: refuse and leave them as they are.
    LogEntry(QStringLiteral(
                 "FATAL STOP error in CalcFadeValueFor_CustomSubTrackSetValueCommand(): Number of values "
                 "greater than allowed (") +
                 QString::number(last + 1) + QStringLiteral(")"),
             true, false, QStringLiteral("Global"));
    return nullptr;
  }
  auto writeDefaults = [&] {
    for (int32_t i = FirstIndex; i <= last; ++i) {
      const float d = Defaults != nullptr ? Defaults[i] : 0.0f;
      Values[i] = d;
      if (Values2 != nullptr) Values2[i] = d;
    }
  };

  TCustomSubTrackFadeValuesCommand* used = nullptr;
  int32_t index = -1;
  const bool byChannel = List != nullptr && Channel >= 0 && List->CommandsByChannelInUse();
  const int32_t viewChannel = byChannel ? Channel : -1;
  // The class of the list is checked first, so lists of other commands lead straight to the
  // defaults without a search.
  if (List != nullptr && List->CommandCount() > 0 && List->CommandClass() != nullptr &&
      List->CommandClass()->InheritsFrom(TCustomSubTrackFadeValuesCommand::StaticClass())) {
    // The index is valid only in the view given by viewChannel; the neighbour lookups below have
    // to use the same one.
    index = List->IndexOfLastCommandInPosition(Position, viewChannel);
    used = const_cast<TCustomSubTrackFadeValuesCommand*>(FadeAt(List, viewChannel, index));
  }
  if (used == nullptr) {
    // Before the first command, or in an unsuitable list, the defaults apply, or 0 without
    // Defaults. Changed and Interactivity are not touched on this path.
    writeDefaults();
    return nullptr;
  }
  const TCustomSubTrackFadeValuesCommand* prev = FadeAt(List, viewChannel, index - 1);
  // The step is the same for the whole group; the outer neighbours only shape Hermite tangents.
  const TCustomSubTrackFadeValuesCommand::TFadeStep step = used->FadeStepAt(Position, prev);
  // A linear fade needs only its predecessor, so the two further lookups are saved.
  const bool tangents = step.Fades && used->FInterpolation != FadeInterpolation_Linear;
  const TCustomSubTrackFadeValuesCommand* prevPrev = tangents ? FadeAt(List, viewChannel, index - 2) : nullptr;
  const TCustomSubTrackFadeValuesCommand* next = tangents ? FadeAt(List, viewChannel, index + 1) : nullptr;
  bool changed = false;
  for (int32_t i = FirstIndex; i <= last; ++i) {
    const float v = used->ValueAtStep(step, i, prev, prevPrev, next);
    // Compared with what the caller left in Values. The array therefore has to be initialised and
    // keep the previous result if Changed is to be meaningful.
    if (std::fabs(v - Values[i]) > ChangedEpsilon) changed = true;
    Values[i] = v;
    if (Values2 != nullptr) Values2[i] = v;
  }
  // Runs after the blend and receives a pointer to the first value of the group, so its index 0 is
  // FirstIndex. Values2 was filled before and keeps the plain fade result.
  if (Interactivity != nullptr && Interactivity->Calculate(Values + FirstIndex, Num_Values, -1, true))
    changed = true;
  // Only ever set to true. A caller can collect several groups in one flag, but has to clear it
  // beforehand.
  if (changed && Changed != nullptr) *Changed = true;
  return used;
}

TCustomSubTrackFadeValuesCommand* CalcSubTrackPointValueAt(TCommandList* List, int64_t Position, float* Values,
                                                           const float* Defaults, int32_t Num_Values,
                                                           int32_t FirstIndex) {
  TCustomSubTrackFadeValuesCommand* used =
      CalcSubTrackFadeValueAt(List, Position, Values, Defaults, Num_Values, FirstIndex);
  // A command with a duration fades by itself, so the result is already final. Only commands
  // without a duration are treated as points to be joined.
  if (used == nullptr || used->Dauer() > 0) return used;
  const int32_t index = List->IndexOfLastCommandInPosition(Position, -1);
  const TCustomSubTrackFadeValuesCommand* next = FadeAt(List, -1, index + 1);
  // The next command must also be a point, lie strictly later and belong to a fading class;
  // otherwise the value of the current point is held. The strict order also keeps the gap above
  // zero.
  if (next == nullptr || next->Dauer() > 0 || next->StartZeit() <= used->StartZeit() ||
      !next->ClassType()->CommandType_AlwaysFadeFromPrev())
    return used;
  const TCustomSubTrackFadeValuesCommand* prev = FadeAt(List, -1, index - 1);
  const TCustomSubTrackFadeValuesCommand* after = FadeAt(List, -1, index + 2);
  const int64_t gap = next->StartZeit() - used->StartZeit();
  // The roles move on by one: next is the target, used its predecessor, and prev and after shape
  // the tangents. With linear points 0 at 1000 and 100 at 3000, position 1500 gives 500 / 2000 =
  // 0.25 and thus 25. Interpolation, factor and curve are those of next.
  for (int32_t i = FirstIndex; i < FirstIndex + Num_Values; ++i)
    Values[i] = next->CalcValueAt(i, Position, used, prev, after, used->StartZeit(), gap);
  return used;
}

TCustomSubTrackFadeValuesCommand* CalcSubTrackFadeValueAt(TCommandList* List, int64_t Position, float* Values,
                                                          const float* Defaults, int32_t Num_Values,
                                                          int32_t FirstIndex, bool* Changed, double* Values2,
                                                          ISubTrackInteractivityValue* Interactivity,
                                                          int32_t Channel) {
  // Standard exceptions end here with a log entry and a null result. Null therefore doesn't
  // guarantee that defaults were written; Values may be partly updated.
  try {
    return CalcFadeValueFor_CustomSubTrackSetValueCommand(
        List, Position, Values, Defaults, Num_Values, FirstIndex, Changed, Values2, Interactivity, Channel);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("CalcSubTrackFadeValueAt() exception: ") + QString::fromUtf8(e.what()), true,
             false, QStringLiteral("Global"));
    return nullptr;
  }
}

void InitNewSubTrackFadeValuesCommand(TCustomCommand* NewCommand, TCustomCommand* PrevCommand,
                                      TInsertValuesInterpolationMode Mode) {
  auto* c = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(NewCommand);
  if (c == nullptr) return;
  if (Mode == iviPrevCommand) {
    auto* prev = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(PrevCommand);
    // Without a fade command as predecessor the new command is set to linear, whereas
    // InitNewFadeValuesCommand() leaves its interpolation alone in that case.
    c->SetInterpolation(prev != nullptr ? prev->Interpolation() : FadeInterpolation_Linear);
  } else if (Mode >= iviLinear && Mode <= iviHermiteManual) {
    c->SetInterpolation(static_cast<int32_t>(Mode) - static_cast<int32_t>(iviLinear));
  }
}
