#pragma once
// Sub-track commands: TCustomSubTrackCommand, the base of every command that sits on one
// sub-track row of a track, and TCustomSubTrackFadeValuesCommand, a command holding N float
// values (with limits, defaults, incoming and outgoing tangents, a curve, an interpolation
// and an interpolation factor) that fades from the previous command's values to its own over
// its duration. Devices read the values at a play position only through
// CalcSubTrackFadeValueAt.
//
// Commands are edited on the main thread; CalcSubTrackFadeValueAt runs on any thread while
// the caller holds the store's shared access (as the list's position searches expect).

#include "project/CommandList_Manager_Command.h"
#include "timeline/MehrSpur_Component_Types.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

class TCurve;
class TGlobalCurveManager;
class TCommandList;

// ---- sub-track command ---------------------------------------------------------------------
class TCustomSpurControl;

// Class object of the sub-track commands: the sub-track row of the class and its address
// range, taken from the class's track type.
class TCustomSubTrackCommandClassInfo : public TCommandClassInfo {
 public:
  using TCommandClassInfo::TCommandClassInfo;
  // The class-wide sub-track number; nullptr: the class has none.
  virtual int32_t* pSubTrackNr() const { return nullptr; }
  // -1 without a sub-track number.
  int32_t SubTrackNr() const override;
  void CalcSubTrackNr(int32_t Number) const;
  // The address range of the track type (SpurControlClass) when it is registered.
  int32_t MINAddress() const override;
  int32_t MAXAddress() const override;
  // Pixel rows of the class's sub-track in Track (0 and the height on a track without rows).
  int32_t CommandSubtrack_Top(TCustomSpurControl* Track) const;
  int32_t CommandSubtrack_BottomEnhaced(TCustomSpurControl* Track) const;
  // The sub-track theme the group insert mode (GroupMode 1) creates together; 0 in any other
  // group mode, so the complete insert mode takes every row.
  virtual int32_t BelongsToSubtrackTheme_ID(int32_t /*GroupMode*/) const { return 0; }
};
// The theme of any command class: 0 for a class that is no sub-track command.
int32_t SubtrackThemeOf(TCustomCommandClass AClass, int32_t GroupMode);

class TCustomSubTrackCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass();
  bool GetStretchToNext() const { return FStretchToNext; }

 protected:
  TCustomSubTrackCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;
};

// ---- fade-values command ------------------------------------------------------------------
// Handles of a value on the track: none, or dragged up and down.
enum TAnfasserMode : int32_t { amNone = 0, amUpDown = 1 };

// The five interpolation types by number.
constexpr int32_t FadeInterpolation_Linear = 0;
constexpr int32_t FadeInterpolation_HermitePrevNext = 1;
constexpr int32_t FadeInterpolation_HermitePrev = 2;
constexpr int32_t FadeInterpolation_HermiteNext = 3;
constexpr int32_t FadeInterpolation_HermiteManual = 4;
constexpr int32_t FadeInterpolation_Count = 5;
// "Linear", "Hermite [prev next]", ...; LongForm: "OFF, linear", "Hermite, Autosync
// tangents[prev next]", ...; "" outside 0..4.
QString FadeInterpolationName(int32_t Interpolation, bool LongForm);

// The largest value index a calculation may address.
constexpr int32_t SubTrackFadeValuesMAX = 500;

class TCustomSubTrackFadeValuesCommand : public TCustomSubTrackCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TCustomSubTrackFadeValuesCommand() override;

  // ---- value description (a command class overrides these) ----
  virtual int32_t Num_Values() const { return 0; }
  // The values the command edits (the editors and handles); all of them in the base.
  virtual int32_t Used_Num_Values() const { return Num_Values(); }
  virtual QString Value_Names(int32_t Index) const {
    return QStringLiteral("Value_") + QString::number(Index);
  }
  virtual QString Used_Value_Names(int32_t Index) const { return Value_Names(Index); }
  virtual float DefaultValue(int32_t /*Index*/) const { return 0.0f; }
  virtual float MinValue(int32_t /*Index*/) const { return 0.0f; }
  virtual float MaxValue(int32_t /*Index*/) const { return 1.0f; }
  // The top of what a value may hold, its fade and its painted line; above MaxValue for a
  // class that stores more than a drag reaches.
  virtual float StoredValueMax(int32_t Index) const { return MaxValue(Index); }
  // One step of Add_Value.
  virtual float AddValue(int32_t /*Index*/) const { return 0.01f; }
  // A fade that starts from the previous command's value treats a value whose hundredfold
  // (rounded) is a multiple of this as 0, so whole turns of a rotation start from 0. 0: off.
  virtual int32_t Mul100Modulo() const { return 0; }
  virtual TAnfasserMode AnfasserMode() const { return amNone; }

  // ---- values ----
  // 0 outside the array.
  virtual float GetValue(int32_t Index) const;
  // Clamped to MinValue..MaxValue of the index; an index outside the array is ignored.
  virtual void SetValue(int32_t Index, float Value);
  float GetValue_Tangent_Prev(int32_t Index) const;
  float GetValue_Tangent_Next(int32_t Index) const;
  void SetValue_Tangent_Prev(int32_t Index, float Value);
  void SetValue_Tangent_Next(int32_t Index, float Value);
  // Value + Steps x AddValue (times the Y-fine multiplier in the Y-fine mode); with exactly one
  // selected command a step across the default lands on it; then clamped.
  virtual float Add_Value(float Value, int32_t Steps, int32_t Index);
  bool AllValuesAreDefault() const;

  int32_t Interpolation() const { return FInterpolation; }
  // 0..4; anything else becomes 0 (linear).
  virtual void SetInterpolation(int32_t Index);
  float Interpolationfactor() const { return FInterpolationfactor; }
  void SetInterpolationfactor(float Value);
  const QString& CurveName() const { return FCurveName; }
  // Swaps the referenced curve (nullptr while no curve manager is installed or the name is
  // empty or cannot be found).
  void SetCurveName(const QString& Name);
  TCurve* Curve() const { return FCurve.load(std::memory_order_acquire); }

  // The value Index at Position, faded from Prev (nullptr: no fade) with this command's
  // curve, interpolation, factor and tangents; PrevPrev and Next give the automatic tangents.
  // FadeStart and FadeDauer (when FadeDauer >= 0) replace the command's own start and duration
  // as the span of the fade.
  float CalcValueAt(int32_t Index, int64_t Position, const TCustomSubTrackFadeValuesCommand* Prev,
                    const TCustomSubTrackFadeValuesCommand* PrevPrev,
                    const TCustomSubTrackFadeValuesCommand* Next, int64_t FadeStart = 0,
                    int64_t FadeDauer = -1) const;

  // What a fade at one position shares among all values of the command: whether it fades at
  // all, and the fade factor after the interpolation factor and the curve.
  struct TFadeStep {
    bool Fades = false;
    double F = 0.0;
    int32_t Modulo = 0;
  };
  TFadeStep FadeStepAt(int64_t Position, const TCustomSubTrackFadeValuesCommand* Prev, int64_t FadeStart = 0,
                       int64_t FadeDauer = -1) const;
  // CalcValueAt for one value with the step worked out once for the whole group.
  float ValueAtStep(const TFadeStep& Step, int32_t Index, const TCustomSubTrackFadeValuesCommand* Prev,
                    const TCustomSubTrackFadeValuesCommand* PrevPrev,
                    const TCustomSubTrackFadeValuesCommand* Next) const;

  // ---- overrides of the command base ----
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  bool UsedFileNamesToStringList(QStringList& AStringList) override;
  void UsedFilesWereUpdated() override;
  bool IsFileUsed(const QString& FileName) override;
  // The fade of each used value as a line over the command (value range over the command's
  // height), a marker while a value differs from its default, value handles when selected.
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  // On the value handles of a selected command a press starts msmLumaVISOChangeValue for the
  // next value (each press cycles on); dragging up raises it by AddValue per pixel.
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;
  int32_t AnfasserValueIndex() const { return FAnfasserValueIndex; }
  // Where the value handles of a selected command are drawn (empty without handles).
  QRect Rect_Anfasser_FadeValues(TCustomSpurControl* SpurControl);
  // The previous, the one before it and the next fade command of its list (or channel).
  void Neighbours(const TCustomSubTrackFadeValuesCommand*& Prev,
                  const TCustomSubTrackFadeValuesCommand*& PrevPrev,
                  const TCustomSubTrackFadeValuesCommand*& Next);

  // Fields (the editors read and write them).
  std::vector<float> FValue;
  std::vector<float> FValue_Tangent_Prev;
  std::vector<float> FValue_Tangent_Next;
  // Read by devices on other threads while the main thread may swap it: a replaced curve is
  // kept referenced until the command is destroyed (under the store's exclusive access).
  std::atomic<TCurve*> FCurve{nullptr};
  QString FCurveName;
  int32_t FInterpolation = 0;
  float FInterpolationfactor = 1.0f;

 protected:
  TCustomSubTrackFadeValuesCommand() = default;
  // Sizes the arrays to Num_Values with the defaults, tangents 0 (the class object calls it
  // once the object is complete, so the value description answers for the real class).
  void InitValues();
  void CheckValueArrays();
  // Retires the current curve (released with the command).
  void ReleaseCurve();

 private:
  std::vector<TCurve*> FRetiredCurves;
  int32_t FAnfasserValueIndex = -1;

  friend class TCustomSubTrackFadeValuesCommandClassInfo;
  template <class, class>
  friend class TCommandClassInfoOf;
};

// Class object of the fade-values commands: a new command gets its value arrays filled.
class TCustomSubTrackFadeValuesCommandClassInfo : public TCustomSubTrackCommandClassInfo {
 public:
  using TCustomSubTrackCommandClassInfo::TCustomSubTrackCommandClassInfo;
  // A fade-values command always fades from the previous one over its duration.
  bool CommandType_AlwaysFadeFromPrev() const override { return true; }

 protected:
  TCustomCommand* NewInstance() const final;
  virtual TCustomSubTrackFadeValuesCommand* NewFadeInstance() const;
};

// The class object of a fade-values class TCmd: TFadeValuesCommandClassInfoOf<TCmd, TBase>.
template <class TCmd, class TBase>
class TFadeValuesCommandClassInfoOf : public TBase {
 public:
  using TBase::TBase;

 protected:
  TCustomSubTrackFadeValuesCommand* NewFadeInstance() const override { return new TCmd(); }
};

// A fade-values command the operator inserts takes the interpolation of the one before it
// (iviPrevCommand) or the interpolation the mode names; other commands stay as made.
void InitNewFadeValuesCommand(TCustomCommand* NewCommand, TCustomCommand* PrevCommand,
                              TInsertValuesInterpolationMode Mode);

// The curve manager fade commands take their curves from (nullptr: none, names are kept).
// Main thread, at start-up; the manager must outlive the commands.
void SetSubTrackCurveManager(TGlobalCurveManager* Manager);
TGlobalCurveManager* SubTrackCurveManager();

// Interactivity values that modify the faded values (the visual engine's value class).
struct ISubTrackInteractivityValue {
  virtual ~ISubTrackInteractivityValue() = default;
  // Works on N values in place at Position (a live-clock position, 100 ns units; < 0: now).
  // True when a value in use was processed.
  virtual bool Calculate(float* Values, int32_t N, int64_t Position, bool Flag) = 0;
};

// Values FirstIndex .. FirstIndex+Num_Values-1 of Values (and of Values2 when given) become
// the values of the list's fade commands at Position: those of the last command starting at
// or before Position (in Channel, or all channels for -1), faded from its previous command.
// Without a command they become Defaults (same indexes) and Changed is not touched; with one,
// Changed is set when a value moved by more than 1.192093E-7 (or the interactivity value
// changed one). Returns the command used, nullptr for none, a list that holds no fade-values
// commands, an index range beyond SubTrackFadeValuesMAX or an error (logged).
// Any thread, under the store's shared access.
TCustomSubTrackFadeValuesCommand* CalcSubTrackFadeValueAt(
    TCommandList* List, int64_t Position, float* Values, const float* Defaults, int32_t Num_Values,
    int32_t FirstIndex, bool* Changed = nullptr, double* Values2 = nullptr,
    ISubTrackInteractivityValue* Interactivity = nullptr, int32_t Channel = -1);
// The same for a list of points (commands of duration 0, such as volume points): between two
// points the values move from the first point's to the second's, over the gap, with the second
// point's curve and interpolation. Commands with a duration fade over it as above.
TCustomSubTrackFadeValuesCommand* CalcSubTrackPointValueAt(TCommandList* List, int64_t Position, float* Values,
                                                           const float* Defaults, int32_t Num_Values,
                                                           int32_t FirstIndex);
// The same without the safety net: may throw.
TCustomSubTrackFadeValuesCommand* CalcFadeValueFor_CustomSubTrackSetValueCommand(
    TCommandList* List, int64_t Position, float* Values, const float* Defaults, int32_t Num_Values,
    int32_t FirstIndex, bool* Changed, double* Values2, ISubTrackInteractivityValue* Interactivity,
    int32_t Channel);

// Sets the interpolation of a new fade-values command from the main window's mode (or from
// Prev for iviPrevCommand); other commands are left alone. Matches
// TCustomSubTracksSpurControl::TInitNewSubTrackCommand.
void InitNewSubTrackFadeValuesCommand(TCustomCommand* NewCommand, TCustomCommand* PrevCommand,
                                      TInsertValuesInterpolationMode Mode);
