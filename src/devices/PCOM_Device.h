#pragma once
// TPCOMDevice: one slide projector or adapter on the PCOM bus. It holds its settings, the values
// its timeline commands give at a play position, the values it last reported and the flags an
// output step would read to resend a parameter. No output step exists: nothing here makes bus
// data. Main thread only.

#include "visual/Custom_Device.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

enum TRelaisAction : int32_t { raRelaisNoAction, raRelaisOpen, raRelaisClose };
extern const char* const RelaisActionNames[3];

struct TRelaisState {
  std::array<bool, 4> Closed{};  // relay 0..3, true: closed
  bool operator==(const TRelaisState&) const = default;
};
inline constexpr TRelaisState DefaultRelaisState{};

enum TPCOMDeviceClass : int32_t {
  PCOMDeviceClass_Projector,
  PCOMDeviceClass_0to10V_Adapter,
  PCOMDeviceClass_Relais_Adapter,
  PCOMDeviceClass_RS232_MIDI_Adapter,
  PCOMDeviceClass_IR_Adapter
};

enum TPCOMParameter : int32_t {
  ppStandby,
  ppSlideNr,
  ppShutter,
  ppBrightness,
  ppAutoFocus,
  ppHighDuzev,
  ppAutoShutter,
  ppBlockKeys,
  ppBlockFocus,
  ppFocus,
  ppRelais,
  ppRS232_SendDataByteToAdapter,
  ppRS232_SendCommandByteToAdapter,
  ppIR_SendCommandByteToAdapter
};
inline constexpr int32_t PCOMParameterCount = 14;

// A set of TPCOMParameter, bit n for ordinal n.
struct TPCOMParameterUpdateList {
  uint16_t Bits = 0;
  bool Contains(TPCOMParameter p) const { return (Bits >> p) & 1u; }
  void Include(TPCOMParameter p) { Bits = uint16_t(Bits | (1u << p)); }
  bool Empty() const { return Bits == 0; }
  bool operator==(const TPCOMParameterUpdateList&) const = default;
};
TPCOMParameterUpdateList MakeParameterList(std::initializer_list<TPCOMParameter> Parameters);
extern const TPCOMParameterUpdateList ByteStreamParameters;
// 14 characters, "1" for a member, ppStandby first.
QString UpdateParameterListToString(TPCOMParameterUpdateList List);
TPCOMParameterUpdateList UpdateParameterListFromString(const QString& Text);

struct TPCOMDeviceInfo {
  const char* Name;
  TPCOMDeviceClass DeviceClass;
};
inline constexpr int32_t PCOMDevTypCount = 44;
using TPCOMDevTyp = int32_t;  // 0 .. PCOMDevTypCount - 1
extern const TPCOMDeviceInfo PCOMDeviceInfos[PCOMDevTypCount];
bool IsDriverDownloadDevType(TPCOMDevTyp Typ);
bool IsEktaproSpecialDevType(TPCOMDevTyp Typ);

inline constexpr int32_t PCOMDeviceCount = 1;
inline constexpr int32_t PCOMIRCommandCount = 64;
inline constexpr int32_t PCOMNewTraySlide = 255;

struct TPCOMDeviceSettings {
  int32_t Brightness = 0;  // tenths of a percent, 0..1000
  int32_t SlideNr = 0;     // 255: new tray
  bool ShutterClosed = false;
  TRelaisState RelaisState = DefaultRelaisState;
  TPCOMDeviceClass PCOMDeviceClass = PCOMDeviceClass_Projector;
  int32_t AfterglowTimeMS = 800;
  int32_t TransportTimeMS = 1000;
  int32_t TransportTimeRandomMS = 100;
  int32_t Output = 100;  // percent
  int32_t TraySize = 80;
  bool RandomAccess = true;
  bool RoundTray = true;
  bool AutoFocus = false;
  bool HighDuzev = false;
  bool AutoShutter = false;
  bool BlockKeys = false;
  bool BlockFocus = false;
  bool Standby = false;
  int32_t RS232Byte = -1;
  int32_t IRByte = 0;
  std::array<QString, PCOMIRCommandCount> IRCommandDescription{};
  TPCOMParameterUpdateList UpdateParameterList = MakeParameterList({ppSlideNr, ppShutter, ppBrightness});
};
const TPCOMDeviceSettings& DefaultPCOMDeviceSettings();

class TCustomPComManager {
 public:
  virtual ~TCustomPComManager() = default;
  bool IsActualizing = false;
};

class TPCOMDevice : public TCustom_Device {
 public:
  TPCOMDevice(TCustomPComManager* AOwner, int32_t AAddress, TDevice_CustomSettings* CustomSettings,
              TDeviceSelectionChangedEvent OnSelectedChange);

  const char* ClassName() const override { return "TPCOMDevice"; }
  void SetEnabled(bool Value) override;
  void SaveValues(TSectionItemDatei* ProjektDatei) override;
  void LoadValues(TSectionItemDatei* ProjektDatei) override;

  const TPCOMDeviceSettings& Settings() const { return FSettings; }
  void SetSettings(const TPCOMDeviceSettings& Value);

  int32_t Brightness() const { return FSettings.Brightness; }
  void SetBrightness(int32_t Value);
  int32_t SlideNr() const { return FSettings.SlideNr; }
  void SetSlideNr(int32_t Value);
  bool ShutterClosed() const { return FSettings.ShutterClosed; }
  void SetShutterClosed(bool Value);
  bool AutoFocus() const { return FSettings.AutoFocus; }
  void SetAutoFocus(bool Value);
  bool HighDuzev() const { return FSettings.HighDuzev; }
  void SetHighDuzev(bool Value);
  bool AutoShutter() const { return FSettings.AutoShutter; }
  void SetAutoShutter(bool Value);
  bool BlockKeys() const { return FSettings.BlockKeys; }
  void SetBlockKeys(bool Value);
  bool BlockFocus() const { return FSettings.BlockFocus; }
  void SetBlockFocus(bool Value);
  bool Standby() const { return FSettings.Standby; }
  void SetStandby(bool Value);
  TRelaisState RelaisState() const { return FSettings.RelaisState; }
  void SetRelaisState(const TRelaisState& Value);
  TPCOMDeviceClass PCOMDeviceClass() const { return FSettings.PCOMDeviceClass; }
  void SetPCOMDeviceClass(TPCOMDeviceClass Value);
  int32_t Output() const { return FSettings.Output; }
  void SetOutput(int32_t Value);
  int32_t AfterglowTimeMS() const { return FSettings.AfterglowTimeMS; }
  void SetAfterglowTimeMS(int32_t Value);
  int32_t TransportTimeMS() const { return FSettings.TransportTimeMS; }
  void SetTransportTimeMS(int32_t Value);
  int32_t TransportTimeRandomMS() const { return FSettings.TransportTimeRandomMS; }
  void SetTransportTimeRandomMS(int32_t Value);
  int32_t TraySize() const { return FSettings.TraySize; }
  void SetTraySize(int32_t Value);
  bool RandomAccess() const { return FSettings.RandomAccess; }
  void SetRandomAccess(bool Value);
  bool RoundTray() const { return FSettings.RoundTray; }
  void SetRoundTray(bool Value);
  TPCOMParameterUpdateList UpdateParameterList() const { return FSettings.UpdateParameterList; }
  void SetUpdateParameterList(TPCOMParameterUpdateList Value) { FSettings.UpdateParameterList = Value; }
  int32_t RS232Byte() const { return FSettings.RS232Byte; }
  void SetRS232Byte(int32_t Value) { FSettings.RS232Byte = Value; }
  int32_t IRByte() const { return FSettings.IRByte; }
  void SetIRByte(int32_t Value) { FSettings.IRByte = Value; }
  // AfterglowTimeMS as a position length (100 ns units).
  int64_t AfterglowTime() const;

  QString GetIRCommandDescription(int32_t Index) const;
  void SetIRCommandDescription(int32_t Index, const QString& Text);

  // Reported values.
  int32_t IsActually_Brightness() const { return FIsActually_Brightness; }
  void SetIsActually_Brightness(int32_t Value);
  int32_t IsActually_SlideNr() const { return FIsActually_SlideNr; }
  void SetIsActually_SlideNr(int32_t Value);
  bool IsActually_ShutterClosed() const { return FIsActually_ShutterClosed; }
  void SetIsActually_ShutterClosed(bool Value);
  bool IsActually_Standby() const { return FIsActually_Standby; }
  void SetIsActually_Standby(bool Value);
  int32_t IsActually_RS232Byte() const { return FIsActually_RS232Byte; }
  void SetIsActually_RS232Byte(int32_t Value);
  int32_t IsActually_IRByte() const { return FIsActually_IRByte; }
  void SetIsActually_IRByte(int32_t Value);
  bool GetIsActually_RelaisClosed(int32_t Index) const;
  void SetIsActually_RelaisClosed(int32_t Index, bool Value);
  void ResetScanStrings();

  int32_t ParameterValue(TPCOMParameter Parameter) const;
  void DeviceNeedsToUpdateEveryUsedParameter();
  // The periodic resend: every fifth call picks the next used parameter (true unless it is a
  // byte-stream one).
  bool FindUpdateParameter(TPCOMParameter& Parameter);

  int32_t CalcSlideTransportDurationMS(int32_t SourceSlide, int32_t DestSlide) const;

  // One slide-transport command in list order: a relative one gets its slide number from the
  // running slide and its steps, an absolute one its steps; Running moves on to its slide.
  void NextSlideTransport(bool Relative, int32_t& SlideNr, int32_t& SlideSteps, int32_t& Running) const;
  // One relay command in list order: its state from its actions and the running state.
  static TRelaisState NextRelaisState(const TRelaisState& Running, const std::array<TRelaisAction, 4>& Actions);

  // The transport and relay commands of the device's address worked out anew (their lists
  // come with the command classes; until then only the flags are cleared). Need a project.
  void ReCalc_SlideTransportCommands();
  void ReCalc_RelaisCommands();
  // The manager's idle step: the recalculations whose flags are set.
  void IdleAction();

  // The shutter and the standby the commands at the address give at a play position (100 ns
  // units): closed (in standby) while a command of the class runs there. A disabled device,
  // or no command, gives open (no standby); without a project the value stays.
  bool CalcShutterClosedAtPos(int64_t APosition);
  // The lamp commands' brightness at a play position, scaled by Output, in tenths of a
  // percent; 0 before the first command and on a disabled device; without a project it stays.
  int32_t CalcBrightnessAtPos(int64_t APosition);
  // The same for Count positions under one hold of the store's lock (the buffered output steps
  // ahead of the play position); Values[i] is the brightness at Positions[i], and the device
  // keeps the last one.
  void CalcBrightnessAtPositions(const int64_t* Positions, int32_t Count, int32_t* Values);
  bool CalcStandbyAtPos(int64_t APosition);
  // The slide the transport commands have reached at a play position: the last command at or
  // before it less the afterglow time (the lamp goes dark first); 0 before the first.
  int32_t CalcSlideNrAtPos(int64_t APosition);
  // The relays as the last relay command at or before the position left them.
  TRelaisState CalcRelaisStateAtPos(int64_t APosition);
  // The next byte of the RS232 stream: a command reached (found anew within its 50 ms raster,
  // or exactly at its start) starts with 256 + its id, then its data bytes, its delay byte and
  // 512 + id, one per call; -1 in between.
  int32_t CalcRS232ByteAtPos(int64_t APosition);
  // An IR command reached as above gives its number once, else -1.
  int32_t CalcIRCommandAtPos(int64_t APosition);
  // The commands found at the last of those evaluations (not owned; nullptr: none).
  const TCustomCommand* RS232_ActualCommand = nullptr;
  const TCustomCommand* IR_ActualCommand = nullptr;

  // The disabled device's values: brightness 0, slide 0, no standby, shutter open, relays open,
  // RS232 and IR -1.
  void SetNeutralValues();
  // One output step of an RS232 command: StartCommand on the step that reaches it, then the
  // data bytes, the delay byte and the end value; -1 once it is through.
  int32_t StepRS232Stream(bool StartCommand, const QByteArray& Data, uint8_t DelayByte);

  bool IsParameterFlagged(TPCOMParameter p) const { return NeedsUpdateOfParameter[p]; }
  void ClearParameterFlags();

  QString Scan_RS232_String, Scan_IR_String, Scan_DeviceInfo;
  bool Scan_DeviceOFF = false, Scan_FatalError = false, Scan_Standby = false, Scan_EconomyDuzev = false,
       Scan_HighDuzev = false, Scan_Lamp1Defect = false, Scan_Lamp2Defect = false;
  bool RecalcTransportCommandsBeforeDisplaying = false;
  bool RecalcRelaisCommandsBeforeDisplaying = false;
  bool SendOutAllParameterNextTime = false;
  bool NeedsDownloadOfTransportTimeMS = false;
  std::array<bool, PCOMParameterCount> NeedsUpdateOfParameter{};
  std::array<bool, PCOMParameterCount> NeedsUpdateOfParameterForBuffering{};
  bool RS232_ActuallySendingACommand = false;
  int32_t RS232_DataIndex = 0;
  uint8_t RS232_SendingID = 0;

 private:
  void FlagState() { SetNeedsDisplayDevState(true); }
  void FlagSettings() { SetNeedsDisplayDevSettings(true); }
  void FlagParameter(TPCOMParameter p);
  // Step of the evaluations: Running true while the last command of Class at or before
  // APosition still runs; false when there is no project (the value stays).
  bool FindRunningCommand(TCustomCommandClass Class, int64_t APosition, bool& Running);
  bool CalcHeldAtPos(TCustomCommandClass Class, int64_t APosition, void (TPCOMDevice::*Set)(bool),
                     bool TPCOMDeviceSettings::*Field);
  // New in the sense of the byte streams: not the one found last, and reached within its raster.
  static bool ReachedAnew(const TCustomCommand* C, const TCustomCommand* Last, int64_t APosition);
  void SetFlagOption(bool TPCOMDeviceSettings::*Field, bool Value, TPCOMParameter p);
  void MarkTransportRecalc(int32_t TPCOMDeviceSettings::*Field, int32_t Value);

  int32_t FIsActually_Brightness = 0;
  int32_t FIsActually_SlideNr = 0;
  bool FIsActually_ShutterClosed = false;
  bool FIsActually_Standby = false;
  std::array<bool, 4> FIsActually_RelaisClosed{};
  int32_t FIsActually_RS232Byte = -1;
  int32_t FIsActually_IRByte = 0;
  TPCOMDeviceSettings FSettings;
  TCustomPComManager* FOwner;
  int32_t UpdateCount = 0;
  TPCOMParameter UpdateActualParameter = ppBrightness;
};
