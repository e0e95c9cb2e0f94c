#pragma once
// The PCOM commands: TPCOMCommand, the base every PCOM command class shares (PCOM track,
// addresses of the PCOM devices, a 50 ms grid, which device class takes which command), and
// the shutter and standby commands, which hold the shutter closed or the device in standby
// over their duration. Commands are passive data; the device reads them at a play position.
// Main thread, as every command edit.

#include "project/CommandList_Manager_Command.h"

class TPComManager;
class TPCOMDevice;

// The program's PCOM manager, for the address rules and Device (nullptr: none; only the
// address range is checked).
void SetPCOMCommandsManager(TPComManager* Manager);
TPComManager* PCOMCommandsManager();

TSpurControlClass PCOMTrackIdentity();

inline constexpr int64_t PCOMCommandRaster = 500000;  // 50 ms in 100 ns units

class TPCOMCommand : public TCustomMoveDauerAndStartZeitWithOthersCommand {
 public:
  static TCustomCommandClass StaticClass();
  bool CanUseAddress(int32_t AAddress) const override;
  int64_t RasterWert() override { return PCOMCommandRaster; }
  // The device at the command's address; nullptr without a manager.
  TPCOMDevice* Device() const;

 protected:
  TPCOMCommand() = default;
};

class TPCOMShutterCommand : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();

 protected:
  TPCOMShutterCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;
};

class TPCOMStandbyCommand : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();

 protected:
  TPCOMStandbyCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;
};

// Puts the classes built so far into their registry slots.
void InstallPCOMCommandClasses();
