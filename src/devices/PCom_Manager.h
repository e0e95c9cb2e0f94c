#pragma once
// TPComManager: owns the PCOM device (one, at address A0), the serial port of its address
// block, the output scheduler (never started: no step fills or sends a buffer) and the
// automatic standby countdown. Nothing here puts data on the bus. Main thread only.

#include "devices/Output_Scheduler.h"
#include "devices/PCOM_Device.h"
#include "devices/RS232_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <array>
#include <functional>
#include <memory>

inline constexpr int32_t PCOMAddressCount = 32;
inline constexpr int32_t PCOMAddressBlockCount = (PCOMDeviceCount - 1) / 16 + 1;

// The PCOM part of a project's settings; travels in TPCOMManagerSettings::Data.
struct TPCOMManagerSettingsRecord {
  std::array<TDevice_CustomSettings, PCOMDeviceCount> PCOMDeviceCustomSettings{};
  std::array<TPCOMDeviceSettings, PCOMDeviceCount> PCOMDeviceSettings{};
  std::array<int32_t, PCOMDeviceCount> vPCOMAddressForDevNr{};
  std::array<int32_t, PCOMAddressBlockCount> ComNrForAddressBlock{};
  int32_t NumBuffers = 20;
  int32_t AutoScanDelay = 0;
  int32_t AutoStandbyDelay = 60000;
  bool GlobalStandbyMode = false;
  bool AutoStandbyEnabled = false;
  bool OutputDevicesEnabled = false;
};

// A device's answer to the status requests. No bus is asked, so the manager's stays empty.
struct TPComInfos_StatusRequest {
  bool srSystemReturn_OK = false;
  TPCOMDevTyp srDeviceType = 0;
  QString srVersionStr;
  uint8_t srPowerFrequency = 0;
  bool srDeviceOFF = false, srAutoFocus = false, srAutoZero = false, srLowLamp = false;
  uint8_t srTraySize = 0, srActiveLamp = 0;
  bool srStandby = false, srHighDuzev = false, srGetTrayPosition_OK = false, srSlideInGate = false;
  int32_t srTrayPosition = 0;
  bool srTransportDuration_OK = false;
  int32_t srTransportDuration = 0;
  bool srGetKeys_OK = false;
  uint8_t srTimerwheelPos = 0;
  bool srGetSystemStatus_OK = false, srLamp1OK = false, srLamp2OK = false, srBusy = false, srZeroPos = false,
       srSlideLiftMotorError = false, srTrayTransportMotorError = false, srCommandError = false, srOverrunError = false,
       srBufferOverflowError = false, srFramingError = false, srGetSystemReport_OK = false;
  int32_t srConfiguration = 0, srSlideLiftCycles = 0;
};

class TPComManager final : public TCustomPComManager, public IGMM_PComManager {
 public:
  // ClockMS: the program clock in ms (tests drive it by hand).
  explicit TPComManager(std::function<int64_t()> ClockMS = nullptr);
  ~TPComManager() override;
  TPComManager(const TPComManager&) = delete;
  TPComManager& operator=(const TPComManager&) = delete;

  // An index out of range shows "Illegal access to PCOMDevice No" + index and gives device 0.
  TPCOMDevice* GetPCOMDevive(int32_t Index);
  TRS232Manager* GetRS232Manager(int32_t Index);
  TOutputSheduler* OutputSheduler() { return FOutputSheduler.get(); }

  void SetvPCOMAddressForDevNr(int32_t DevNr, int32_t Address);
  int32_t GetvPCOMAddressForDevNr(int32_t DevNr) const;
  int32_t GetDevNrForVPCOMAddress(int32_t Address) const;
  TPCOMDevTyp GetDevTypeForVPCOMAddress(int32_t Address) const;
  TPCOMDevTyp GetDevTypeForDevNr(int32_t DevNr) const;
  // What a type scan of Address found (addresses outside 0..31 are ignored).
  void SetDevTypeForVPCOMAddress(int32_t Address, TPCOMDevTyp Typ);
  // The IR adapter's record (0), read (1) and write (2) of a command, and a parameter sent
  // straight to a device: no bus is driven, so nothing is done.
  bool IRAdapter_Process_IRSpecialCommand(int32_t /*DevNr*/, int32_t /*Process*/, int32_t /*CommandNo*/,
                                          int32_t& /*Modulation*/, uint8_t* /*Data*/, int32_t& /*Count*/) {
    return false;
  }
  void DirectChangePCOMDeviceParameter(int32_t /*DevNr*/, TPCOMParameter /*Parameter*/, int32_t /*Value*/) {}
  // The adapter driver download: no bus is driven, so it fails.
  bool DownloadAdapterSoftware(int32_t /*Address*/) { return false; }
  static QString StringFromVPComAddress(int32_t Value);
  static bool vPComAddressFromString(const QString& Text, int32_t& Address);
  QString StringRS232NrForVPCOMAddress(int32_t Address) const;
  bool DevsAreOfCompatibleType(int32_t Dev1, int32_t Dev2) const;
  // Every address lies in block 0: InBlock is the address modulo 32 (its sign kept).
  static void SplitVPComAddress(int32_t Address, int32_t& Block, int32_t& InBlock);
  // The same for a device's address, which it also returns.
  int32_t SplitVPComAddressForDevNr(int32_t DevNr, int32_t& Block, int32_t& InBlock) const;
  // A bus-adapter master's slave (the next address) or a slave's master (the one before): true
  // with Partner when that device exists.
  bool GetDevNrForMasterOrSlaveForDev(int32_t DevNr, int32_t& Partner) const;
  int32_t GetComNrForDevNr(int32_t /*DevNr*/) const { return GetComNrForAddressBlock(0); }
  bool GetComNrEnabledForDevNr(int32_t DevNr) const;
  // A block's port got bytes (asked in order; the input is purged).
  bool TestIfSomethingWasReceivedOnCOM();
  // Type scans, downloads and the send-all step reach no bus: they do nothing.
  bool ScanDeviceTypeForAllSelectedDevs(int32_t /*DevNr*/, bool /*ThisDevOnly*/, bool /*StopOnAction*/) const {
    return FStatus != TSchedulerStatus::msPlaying;
  }
  bool ScanDeviceTypeForVPComAddress(int32_t /*Address*/) const { return false; }
  bool DownloadTransportDurationToDevNr(int32_t /*DevNr*/) const { return false; }
  void ActualizeDevices(bool /*SendAll*/) {}

  void SetComNrForAddressBlock(int32_t Block, int32_t ComNr);
  int32_t GetComNrForAddressBlock(int32_t Block) const;
  bool OutputEnabledForDevNr(int32_t DevNr) const;
  bool OutputDevicesEnabled() const { return FSettings.OutputDevicesEnabled; }
  void SetOutputDevicesEnabled(bool Enabled) override;

  int64_t PlayPosition() const { return FPlayPosition; }
  // Rounded down to the scheduler's period.
  void SetPlayPosition(int64_t Value);
  int64_t SendeRaster() const { return FSendeRaster; }
  void SetNumBuffers(int32_t Value);
  int32_t NumBuffers() const { return FSettings.NumBuffers; }
  QString GetInformations() const;
  void AllDevicesNeedsToUpdateEveryUsedParameter();
  // The transport's idle step: the devices' recalculations.
  void IdleAction();

  bool GlobalStandbyMode() const { return FSettings.GlobalStandbyMode; }
  void SetGlobalStandbyMode(bool Value);
  bool AutoStandbyEnabled() const { return FSettings.AutoStandbyEnabled; }
  void SetAutoStandbyEnabled(bool Value);
  int32_t AutoStandbyDelay() const { return FSettings.AutoStandbyDelay; }
  void SetAutoStandbyDelay(int32_t Value);
  // The standby indicator: "Auto", "Standby" or the time left as "mm:ss".
  QString TestAutoStandbyOn();
  TSchedulerStatus Status() const { return FStatus; }
  void SetStatus(TSchedulerStatus Value) { FStatus = Value; }

  // Device services that reach no bus: they answer at once, false. The last command asked for
  // is kept (LastCommandCode, -1 before any).
  bool SendOutCommandToDevNr(int32_t DevNr, int32_t Code);
  int32_t LastCommandCode() const { return FLastCommandCode; }
  bool SendOutResetSystemCommandToDevNr(int32_t DevNr) { return SendOutCommandToDevNr(DevNr, 44); }
  bool SendOutClearErrorFlagsCommandToDevNr(int32_t DevNr) { return SendOutCommandToDevNr(DevNr, 52); }
  bool SendOutFocusForwardToDevNr(int32_t DevNr) { return SendOutCommandToDevNr(DevNr, 8); }
  bool SendOutFocusBackwardToDevNr(int32_t DevNr) { return SendOutCommandToDevNr(DevNr, 12); }
  bool SendOutFocusStopToDevNr(int32_t DevNr) { return SendOutCommandToDevNr(DevNr, 16); }
  bool Reset_ScanningInfos();

  TPCOMManagerSettingsRecord GetSettings() const;
  void SetSettings(const TPCOMManagerSettingsRecord& S);
  TPCOMManagerSettings Settings() const override;
  void SetSettings(const TPCOMManagerSettings& Value) override;
  void SaveValues(TSectionItemDatei* ProjektDatei);
  void LoadValues(TSectionItemDatei* ProjektDatei);
  void SaveValues(TSectionItemDatei& ProjektDatei) override { SaveValues(&ProjektDatei); }
  void LoadValues(TSectionItemDatei& ProjektDatei) override { LoadValues(&ProjektDatei); }
  void IdleStep(int64_t APlayPosition) override {
    SetPlayPosition(APlayPosition);
    IdleAction();
  }

  std::function<void(TPComManager*)> OnEmergencyStop;
  int32_t StandbySlideNr = -1;
  TPComInfos_StatusRequest Last_StatusRequest;
  bool NeedsUpdateOfGlobalStandbyMode = true;

 private:
  void UpdateDevNrForVPCOMAddress(int32_t Keep);
  void RS232EmergencyStop();
  int64_t Clock() const;

  std::function<int64_t()> FClockMS;
  int32_t FLastCommandCode = -1;
  std::array<TDevice_CustomSettings, PCOMDeviceCount> FCustomSettings{};
  std::array<std::unique_ptr<TPCOMDevice>, PCOMDeviceCount> FPCOMDevice;
  std::array<std::unique_ptr<TRS232Manager>, PCOMAddressBlockCount> FRS232Manager;
  std::unique_ptr<TOutputSheduler> FOutputSheduler;
  TPCOMManagerSettingsRecord FSettings;
  std::array<int32_t, PCOMAddressCount> FDevNrForVPCOMAddress{};
  std::array<TPCOMDevTyp, PCOMAddressCount> FDevTypeForVPCOMAddress{};
  bool AutoStandby = false;
  int64_t NextTimeToEnableAutoStandby = 0;
  int64_t FPlayPosition = 0, FPlayPosition_LastSet = 0, FPlayPosition_LastIdleAction = 0;
  int64_t FSendeRaster = 0;
  TSchedulerStatus FStatus = TSchedulerStatus::msStopped;
};
