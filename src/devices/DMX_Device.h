#pragma once
// TDMXDevice: one DMX output channel whose value follows the DMX fade-value commands at its
// device number. TDMXManager owns the devices, the table of virtual DMX addresses (A0..A99) and
// the serial port of the DMX interface (115200 8N1). No DMX data is sent: the devices only work
// out their value. Main thread only.

#include "devices/RS232_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "visual/Custom_Device.h"

#include <array>
#include <cstdint>
#include <memory>

enum TDMXDeviceClass : int32_t { DMXDeviceClass_FADER, DMXDeviceClass_SWITCH };

inline constexpr int32_t DMXDeviceCount = 1;
inline constexpr int32_t DMXAddressCount = 100;  // virtual addresses 0..99
inline constexpr int32_t DMXAddressBlockCount = 1;
inline constexpr int32_t DMXFadeValueCommandID = 88;

struct TDMXDeviceSettings {
  TDMXDeviceClass DMXDeviceClass = DMXDeviceClass_FADER;
  uint8_t ValueByteSize = 1;  // 1..4
  bool ValueSigned = false;
};

// The DMX part of a project's settings; travels in TDMXManagerSettings::Data.
struct TDMXManagerSettingsRecord {
  std::array<TDevice_CustomSettings, DMXDeviceCount> DMXDeviceCustomSettings{};
  std::array<TDMXDeviceSettings, DMXDeviceCount> DMXDeviceSettings{};
  std::array<int32_t, DMXDeviceCount> vDMXAddressForDevNr{};
  std::array<int32_t, DMXAddressBlockCount> BlockAddressForAddressBlock{};
  int32_t NumBuffers = 0;
  bool OutputDevicesEnabled = false;
  int32_t ComNr = 0;
};

class TDMXDevice : public TCustom_Device {
 public:
  TDMXDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings, TDeviceSelectionChangedEvent OnSelectedChange);

  const char* ClassName() const override { return "TDMXDevice"; }
  void SetEnabled(bool Value) override;
  void SaveValues(TSectionItemDatei* ProjektDatei) override;
  void LoadValues(TSectionItemDatei* ProjektDatei) override;

  void InitializeAddress(int32_t Wert);
  int32_t Address() const { return FAddress; }
  const TDMXDeviceSettings& Settings() const { return FSettings; }
  void SetSettings(const TDMXDeviceSettings& Value);
  TDMXDeviceClass DMXDeviceClass() const { return FSettings.DMXDeviceClass; }
  void SetDMXDeviceClass(TDMXDeviceClass Value);
  uint8_t ValueByteSize() const { return FSettings.ValueByteSize; }
  bool ValueSigned() const { return FSettings.ValueSigned; }
  int32_t Value() const { return FValue; }
  void SetValue(int32_t Value);
  int32_t IsActually_Value() const { return FIsActually_Value; }

  // The channel value at a play position (100 ns units): the fade value of the commands at the
  // device number, rounded half to even; 0 while disabled.
  int32_t CalcValueAtPos(int64_t APosition);
  // The rounding CalcValueAtPos applies to a fade value.
  static int32_t RoundFadeValue(float Value);

 private:
  int32_t FAddress;
  TDMXDeviceSettings FSettings;
  int32_t FValue = 0;
  int32_t FIsActually_Value = 0;
};

class TDMXManager final : public IGMM_DMXManager {
 public:
  TDMXManager();
  ~TDMXManager();
  TDMXManager(const TDMXManager&) = delete;
  TDMXManager& operator=(const TDMXManager&) = delete;

  // An index out of range shows "Illegal access to DMX-device no" + index and gives device 0.
  TDMXDevice* GetDMXDevive(int32_t Index);

  void SetvDMXAddressForDevNr(int32_t DevNr, int32_t Wert);
  int32_t GetvDMXAddressForDevNr(int32_t DevNr) const;
  void SetBlockAddressForAddressBlock(int32_t AddressBlock, int32_t Wert);
  int32_t GetBlockAddressForAddressBlock(int32_t AddressBlock) const;
  int32_t GetBlockAddressForDevNr(int32_t DevNr) const;
  TDMXDeviceClass GetDevTypeForDevNr(int32_t DevNr) const;
  TDMXDeviceClass GetDevTypeForVDMXAddress(int32_t Address) const;
  int32_t GetDevNrForVDMXAddress(int32_t Address) const;

  static QString StringFromVDMXAddress(int32_t AValue);
  // True (and vDMXAddress set) for "A0".."A99" or "0".."99", any case.
  static bool vDMXAddressFromString(const QString& AString, int32_t& vDMXAddress);
  static QString StringBlockAddressForVDMXAddress(int32_t) { return QStringLiteral("not finshed yet"); }

  int32_t COMNr() const { return FRS232Manager->ComNr(); }
  void SetCOMNr(int32_t Value);
  TDMXManagerSettingsRecord GetSettings() const;
  void SetSettings(const TDMXManagerSettingsRecord& Value);
  bool OutputDevicesEnabled() const { return FSettings.OutputDevicesEnabled; }
  void SetOutputDevicesEnabled(bool Value) override;
  // The transport's project settings: the record in Data (another Data is ignored, logged).
  TDMXManagerSettings Settings() const override;
  void SetSettings(const TDMXManagerSettings& Value) override;

  void SaveValues(TSectionItemDatei* ProjektDatei);
  void LoadValues(TSectionItemDatei* ProjektDatei);
  void SaveValues(TSectionItemDatei& ProjektDatei) override { SaveValues(&ProjektDatei); }
  void LoadValues(TSectionItemDatei& ProjektDatei) override { LoadValues(&ProjektDatei); }
  // Opens the port a loaded project asked for, then works out the values.
  void IdleStep(int64_t APlayPosition) override;
  // Opens the DMX port of "COMNr" (falling back to COM1..COM4, warning when none opens).
  void OpenPort(int32_t ComNr);

  QString GetInformations() const;
  TRS232Manager* RS232Manager() { return FRS232Manager.get(); }
  int64_t PlayPosition() const { return FPlayPosition; }
  void SetPlayPosition(int64_t Value) { FPlayPosition = Value; }
  // The transport's idle step: every device works out its value at the play position.
  void IdleAction();

  // The transport's NoErrorMessageBoxes and the LAN client window's IsEnabled.
  std::function<bool()> NoErrorMessageBoxes;
  std::function<bool()> LANClientEnabled;
  // In the program the port opens in the idle step after loading, once the project's settings
  // were activated (which would close it) and only when ProjectUsesDMX answers true.
  bool OpenPortInIdleStep = false;
  std::function<bool()> ProjectUsesDMX;

 private:
  void RebuildAddressTables(int32_t KeepDevNr);

  std::array<TDevice_CustomSettings, DMXDeviceCount> FDMXDeviceCustomSettings{};
  std::array<std::unique_ptr<TDMXDevice>, DMXDeviceCount> FDMXDevice;
  std::unique_ptr<TRS232Manager> FRS232Manager;
  TDMXManagerSettingsRecord FSettings;
  std::array<int32_t, DMXAddressCount> FDevNrForVDMXAddress{};
  std::array<TDMXDeviceClass, DMXAddressCount> FDevTypeForVDMXAddress{};
  int64_t FPlayPosition = 0;
  int32_t FPendingComNr = 0;
  int32_t BytesReaded = 0;
  int32_t BytesWritten = 0;
};
