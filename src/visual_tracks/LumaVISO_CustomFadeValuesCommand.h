#pragma once
// The base of every visual command (TLumaVISOCustomFadeValuesCommand) and its five kind bases
// (colour, position, scale, rotation, set-parameters): track and device class, the search for
// the load-object command a command refers to (cached on the store's change tag), the drag
// bounds that load-object command sets, and the conversions of older project files.
//
// Main thread; the searches take the store's shared access themselves.

#include "project/CommandList_Manager_Store.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

class TLumaVISOObjectLoadObjectCommand;

// Addresses of the object track.
constexpr int32_t LumaVISOObjectAddressMAX = 299;
// The log tag of the visual tracks and commands.
void VisualTracksLog(const QString& Text);

// Class object of the visual commands: object track and object device unless a class says
// otherwise; GlobalTrack selects the global track (address 0 only) and the global device.
class TLumaVISOCustomFadeValuesCommandClassInfo : public TCustomSubTrackFadeValuesCommandClassInfo {
 public:
  TLumaVISOCustomFadeValuesCommandClassInfo(QString AClassName, TCustomCommandClass AParent, int32_t AID = -1,
                                            QString ACommandName = QString(), bool AGlobalTrack = false);
  TSpurControlClass SpurControlClass() const override;
  TDeviceControlClass DeviceControlClass() const override;
  QString CommandSpurTypInfo() const override { return QStringLiteral("lumaVISO-track"); }
  int32_t MINAddress() const override { return 0; }
  int32_t MAXAddress() const override { return FGlobalTrack ? 0 : LumaVISOObjectAddressMAX; }
  int32_t CommandClass_GUID() const override { return FID; }
  QString CommandName() const override { return FCommandName.isEmpty() ? ClassName() : FCommandName; }
  TCustomCommandClass CommandClass() const override { return this; }
  TCustomCommandClass CompatibleParamsCommandClass() const override { return this; }
  int32_t* pSubTrackNr() const override { return &FSubTrackNr; }

 private:
  int32_t FID;
  QString FCommandName;
  bool FGlobalTrack;
  mutable int32_t FSubTrackNr = -1;
};

// The class object of a visual class TCmd: TLumaVISOClassInfoOf<TCmd, TBaseInfo>.
template <class TCmd, class TBase = TLumaVISOCustomFadeValuesCommandClassInfo>
class TLumaVISOClassInfoOf : public TFadeValuesCommandClassInfoOf<TCmd, TBase> {
 public:
  using TFadeValuesCommandClassInfoOf<TCmd, TBase>::TFadeValuesCommandClassInfoOf;
};

class TLumaVISOCustomFadeValuesCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();

  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void CalcCheckPositionData(TCommandCheckPositionData& CheckPositionData) override;
  void CheckMoveAddressDeltaY(int32_t& DeltaY, bool TrueCommandsInProgress_FalseSelected) override;
  // The object device of the address, or the global device for the global track.
  TCustom_Device* Device() override;
  // The inherited copy from the command in force at the play position, then the values the
  // device of the command's kind shows now (DeviceValuesNow), each through SetValue.
  void LoadActualDataFromLocatorPos() override;
  // What the device of this class's kind holds now, in value order; false: nothing (the
  // classes whose values a device shows answer it).
  virtual bool DeviceValuesNow(std::vector<float>& /*Values*/) { return false; }

  // The load-object command this command refers to. SearchAddress -1: the own address (a
  // link of 0, the own address passed explicitly, finds nothing); AllowSearch walks outward;
  // AddressDiff != 0 tries first address + AddressDiff once. Cached while the store's change
  // tag stays (own address, no search, no address difference).
  // The cached answer is one tag comparison, inline.
  bool FindReferenceLoadObjectCommand(TLumaVISOObjectLoadObjectCommand*& BaseCommand, int32_t SearchAddress,
                                      bool AllowSearch, bool CheckForHasData, int32_t AddressDiff,
                                      int32_t ConnectionDiff, bool* FoundDirect = nullptr) {
    // The empty cache's tag -1 never equals a store's tag, which counts up from 0.
    if (SearchAddress < 0 && !AllowSearch && AddressDiff == 0 && FoundDirect == nullptr &&
        FParentCommandListManager != nullptr &&
        FReferenceLoadObjectCommand_ParentCommandListManager_LastChangeTag == StoreChangeTag()) {
      BaseCommand = FReferenceLoadObjectCommand;
      return BaseCommand != nullptr;
    }
    return SearchReferenceLoadObjectCommand(BaseCommand, SearchAddress, AllowSearch, CheckForHasData, AddressDiff,
                                            ConnectionDiff, FoundDirect);
  }
  bool SearchReferenceLoadObjectCommand(TLumaVISOObjectLoadObjectCommand*& BaseCommand, int32_t SearchAddress,
                                        bool AllowSearch, bool CheckForHasData, int32_t AddressDiff,
                                        int32_t ConnectionDiff, bool* FoundDirect);
  // The command of SearchCommandClass in force at BaseCommand's start on its address.
  bool FindCommandBelowLoadObjectCommand(TLumaVISOObjectLoadObjectCommand* BaseCommand,
                                         TCustomCommandClass SearchCommandClass, TCustomCommand*& FoundCommand);

  TLumaVISOObjectLoadObjectCommand* FReferenceLoadObjectCommand = nullptr;
  int32_t FReferenceLoadObjectCommand_ParentCommandListManager_LastChangeTag = -1;

 protected:
  TLumaVISOCustomFadeValuesCommand() = default;
  // The older-file conversions of the value classes (by persistent class ID).
  void ConvertOlderValues(double Version);
  void LogOperationException(const char* Operation, const QString& Message) const;
  int32_t StoreChangeTag() const { return FParentCommandListManager->LastChangedTag(); }

  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// ---- kind bases ---------------------------------------------------------------------------
// ±3.4E38 as the nearest single, not the largest finite one.
constexpr float LumaVISOValueLimit = 3.4e38f;

class TLumaVISOCustomFadeColorValueCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 3; }
  QString Value_Names(int32_t Index) const override;
  float DefaultValue(int32_t) const override { return 0.0f; }
  TAnfasserMode AnfasserMode() const override { return amUpDown; }
  // The sub-track paints the colour the command produces.
  virtual bool Simulated() const { return true; }
  virtual uint32_t SimColor() const { return 0xFFFFFF; }

 protected:
  TLumaVISOCustomFadeColorValueCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

class TLumaVISOCustomFadePositionCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 3; }
  QString Value_Names(int32_t Index) const override;
  float DefaultValue(int32_t) const override { return 0.0f; }
  float MinValue(int32_t) const override { return -LumaVISOValueLimit; }
  float MaxValue(int32_t) const override { return LumaVISOValueLimit; }
  TAnfasserMode AnfasserMode() const override { return amUpDown; }

 protected:
  TLumaVISOCustomFadePositionCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

class TLumaVISOCustomFadeScaleCommand : public TLumaVISOCustomFadePositionCommand {
 public:
  static TCustomCommandClass StaticClass();
  float DefaultValue(int32_t) const override { return 1.0f; }

 protected:
  TLumaVISOCustomFadeScaleCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

class TLumaVISOCustomFadeRotationCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  int32_t Num_Values() const override { return 3; }
  QString Value_Names(int32_t Index) const override;
  float DefaultValue(int32_t) const override { return 0.0f; }
  float MinValue(int32_t) const override { return -36000.0f; }
  float MaxValue(int32_t) const override { return 36000.0f; }
  float AddValue(int32_t) const override { return 1.0f; }
  int32_t Mul100Modulo() const override { return 36000; }
  TAnfasserMode AnfasserMode() const override { return amUpDown; }
  // Within one step of the default a single selected command lands on it.
  float Add_Value(float Value, int32_t Steps, int32_t Index) override;

 protected:
  TLumaVISOCustomFadeRotationCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// A state from its position on until the next command of its list: no duration.
class TLumaVISOCustomSetParametersCommandClassInfo : public TLumaVISOCustomFadeValuesCommandClassInfo {
 public:
  using TLumaVISOCustomFadeValuesCommandClassInfo::TLumaVISOCustomFadeValuesCommandClassInfo;
  bool Dauer_IsFixed() const override { return true; }
  // The set-parameters base, unless a class names itself.
  TCustomCommandClass CompatibleParamsCommandClass() const override;
};

class TLumaVISOCustomSetParametersCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  void SetDauer(int64_t Value) override;
  // With its sub-track shown: the marker square from the start pixel (2 pixels of grace to the
  // left), as wide as the sub-track is high or up to the next command's start.
  bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                      bool CheckWithTolerance) override;
  // Layer 0 with the sub-track shown: a line at the start and a flag, the marker square at
  // most as wide as the row is high; otherwise the fade base's painting.
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  virtual bool AllValuesAreDefault() const { return true; }
  virtual int32_t PaintMethod() const { return 0; }

 protected:
  TLumaVISOCustomSetParametersCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// The shown rows of a visual command's sub-track on Track: false when the track is not a
// sub-track track of the command's own type or the sub-track is hidden.
bool VisualSubTrackShown(const TCustomCommand* Command, TCustomSpurControl* Track, int32_t& Top, int32_t& Bottom);
// The timeline's command colour: unselected, selected, or selected with no duration.
QColor VisualCommandColor(const TCustomCommand* Command);

// Hook of the rotation step: the transport's vertical fine multiplier while the main window's
// swap-fine-mode item is ticked; 1 otherwise (and while nothing is installed).
using TRotationStepMultiplierFunc = float (*)();
void SetRotationStepMultiplier(TRotationStepMultiplierFunc Func);
