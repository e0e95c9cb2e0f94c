#pragma once
// The PCOM commands: TPCOMCommand, the base every PCOM command class shares (PCOM track,
// addresses of the PCOM devices, a 50 ms grid, which device class takes which command), and
// the shutter and standby commands, which hold the shutter closed or the device in standby
// over their duration. Commands are passive data; the device reads them at a play position.
// Main thread, as every command edit.

#include "project/CommandList_Manager_Command.h"

#include <QString>

class TCurve;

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

// "Fade": the lamp ramps from the brightness the previous lamp command left to its end
// brightness (percent), shaped by a curve when it names one, and holds it until the next.
class TPCOMLampCommand : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TPCOMLampCommand() override;

  int32_t EndHelligkeit() const { return FEndHelligkeit; }
  void SetEndHelligkeit(int32_t Value);  // 0..100
  const QString& CurveName() const { return FCurveName; }
  // Same name in any case: nothing. An unknown curve leaves none and an empty name.
  void SetCurveName(const QString& Value);
  TCurve* Curve() const { return FCurve; }

  // The brightness (percent) at APosition starting from PrevBrightness.
  virtual float CalcBrightness(int64_t APosition, float PrevBrightness);
  // The same from the end brightness of the previous lamp command (0 when none).
  virtual float BrightnessAtPosition(int64_t APosition);

  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;

 protected:
  TPCOMLampCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;

 private:
  int32_t FEndHelligkeit = 0;
  TCurve* FCurve = nullptr;  // one counted reference held
  QString FCurveName;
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
