#pragma once
// The PCOM commands: TPCOMCommand, the base every PCOM command class shares (PCOM track,
// addresses of the PCOM devices, a 50 ms grid, which device class takes which command), and
// the shutter and standby commands, which hold the shutter closed or the device in standby
// over their duration. Commands are passive data; the device reads them at a play position.
// Main thread, as every command edit.

#include "devices/PCOM_Device.h"
#include "project/CommandList_Manager_Command.h"

#include <QByteArray>
#include <QString>

#include <array>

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
  // A duration the command works out itself: set without the checks for a user's one.
  void SetDauerDirect(int64_t Value);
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
  float BrightnessAtPosition(int64_t APosition);
  // The same with the previous lamp command given (nullptr: none).
  virtual float BrightnessAfter(int64_t APosition, const TPCOMLampCommand* Prev);

  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  // On a PCOM track an unselected fade is hit only on or below its drawn brightness, and in
  // normal editing a lit one also over the held part up to the next lamp command.
  bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                      bool CheckWithTolerance) override;
  // The end handle of a selected fade: right of the end it moves brightness and duration
  // (msmPCMoveEndHelligkeitAndDauer), just left of it the brightness alone.
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  // Lamp commands at one position sort by their end brightness.
  int32_t SortCompareWith(TCustomCommand* ACommand) override;
  bool UsedFileNamesToStringList(QStringList& AStringList) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  // Repaints from the previous lamp command's start to the next one's end.
  void Refresh() override;

 protected:
  TPCOMLampCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;

 private:
  int32_t FEndHelligkeit = 0;
  TCurve* FCurve = nullptr;  // one counted reference held
  QString FCurveName;
};

// The curve file Name as this computer has it: a LAN client looks it up in its own search
// paths; otherwise (or when not found) Name.
QString PCOMCurveNameOnThisComputer(const QString& Name);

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

// "Flash": the lamp swings between the previous brightness and its own once per period, the
// swing growing over the fade-in and settling on the end brightness over the fade-out.
class TPCOMFlashCommand : public TPCOMLampCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TPCOMFlashCommand() override;

  int64_t Period() const { return FPeriod; }
  void SetPeriod(int64_t Value);
  int64_t FadeIn() const { return FFadeIn; }
  void SetFadeIn(int64_t Value);
  int64_t FadeOut() const { return FFadeOut; }
  void SetFadeOut(int64_t Value);
  int64_t PossiblePeriod() const { return FPossiblePeriod; }
  int64_t PossibleFadeIn() const { return FPossibleFadeIn; }
  int64_t PossibleFadeOut() const { return FPossibleFadeOut; }
  const QString& FlashUpCurveName() const { return FFlashUpCurveName; }
  void SetFlashUpCurveName(const QString& Value);
  const QString& FlashDownCurveName() const { return FFlashDownCurveName; }
  void SetFlashDownCurveName(const QString& Value);
  TCurve* FlashUpCurve() const { return FFlashUpCurve; }
  TCurve* FlashDownCurve() const { return FFlashDownCurve; }
  // The times in use from the wanted ones and the duration; nothing while updates are off.
  bool CheckFlashParameters();

  float CalcBrightness(int64_t APosition, float PrevBrightness) override;
  float BrightnessAfter(int64_t APosition, const TPCOMLampCommand* Prev) override;
  bool RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  bool UsedFileNamesToStringList(QStringList& AStringList) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;

 protected:
  TPCOMFlashCommand();
  template <class, class>
  friend class TCommandClassInfoOf;

 private:
  int64_t FPeriod = 500000;
  int64_t FPossiblePeriod = 500000;
  int64_t FFadeIn = 0;
  int64_t FPossibleFadeIn = 0;
  int64_t FFadeOut = 0;
  int64_t FPossibleFadeOut = 0;
  QString FFlashUpCurveName;
  QString FFlashDownCurveName;
  TCurve* FFlashUpCurve = nullptr;  // one counted reference held each
  TCurve* FFlashDownCurve = nullptr;
};

// "Slide-transport": moves the tray to a slide, given as a number or as steps; the device
// works out the other and the duration from its transport times.
class TPCOMTransportCommand : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TPCOMTransportCommand() override;

  int32_t SlideNr() const { return FSlideNr; }
  void SetSlideNr(int32_t Value);  // 0..250, 255: new tray
  int32_t SlideSteps() const { return FSlideSteps; }
  void SetSlideSteps(int32_t Value);  // -100..100
  int32_t DirectReadWrite_SlideNr() const { return FSlideNr; }
  void SetDirectReadWrite_SlideNr(int32_t Value) { FSlideNr = Value; }
  int32_t DirectReadWrite_SlideSteps() const { return FSlideSteps; }
  void SetDirectReadWrite_SlideSteps(int32_t Value) { FSlideSteps = Value; }
  bool IsRelativeTransport() const { return FIsRelativeTransport; }
  void SetIsRelativeTransport(bool Value) { FIsRelativeTransport = Value; }

  void SetStartZeit(int64_t Value) override;
  void SetDauer(int64_t Value) override;
  void SetAddress(int32_t Value) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  QString CommandDescription(bool ShortForm) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                      bool CheckWithTolerance) override;
  bool CheckDauer(bool ForcedCheck) override;
  void MoveStartZeitAndFitDauer(int64_t Delta) override;
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;

 protected:
  TPCOMTransportCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;

 private:
  void FlagRecalc(int32_t AAddress);
  int32_t FSlideNr = 0;
  int32_t FSlideSteps = 0;
  bool FIsRelativeTransport = false;
};

// "Switch Relays": opens, closes or leaves each of a relay adapter's four relays; an instant.
class TPCOMRelaisCommand : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TPCOMRelaisCommand() override;

  // Outside 0..3: raRelaisOpen on reading, nothing on writing.
  TRelaisAction RelaisAction(int32_t Index) const;
  void SetRelaisAction(int32_t Index, TRelaisAction Value);
  const std::array<TRelaisAction, 4>& RelaisActions() const { return FRelaisAction; }
  TRelaisState RelaisState;  // after this command, worked out by the device

  void SetStartZeit(int64_t Value) override;
  void SetDauer(int64_t Value) override;
  void SetAddress(int32_t Value) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                      bool CheckWithTolerance) override;
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;

 protected:
  TPCOMRelaisCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;

 private:
  void FlagRecalc(int32_t AAddress);
  std::array<TRelaisAction, 4> FRelaisAction{raRelaisNoAction, raRelaisNoAction, raRelaisNoAction,
                                             raRelaisNoAction};
};

// "RS232/MIDI command": data bytes an RS232/MIDI adapter sends, with a delay per byte; it lasts
// as long as sending takes.
class TPCOMRS232Command : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TPCOMRS232Command() override;

  QByteArray RS232Data;
  uint8_t RS232Delay = 0;  // extra raster steps per byte
  // The duration; SendingTime receives the part spent sending.
  int64_t CalcDauer(int64_t* SendingTime = nullptr) const;
  // The bytes as STR, INT and HEX lines and the delay.
  QString DataText() const;

  void SetDauer(int64_t Value) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;

 protected:
  TPCOMRS232Command();
  template <class, class>
  friend class TCommandClassInfoOf;
};

// "IR command": one of the IR commands an IR adapter learned, by number; an instant.
class TPCOMIRCommand : public TPCOMCommand {
 public:
  static TCustomCommandClass StaticClass();

  uint8_t IR_Command_ID = 0;
  uint8_t IR_Command_nRepeat = 0;
  int64_t CalcDauer() const { return 0; }

  void SetDauer(int64_t Value) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;

 protected:
  TPCOMIRCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;
};

// Takes the named curve for Owner (one counted reference) in place of the held one; same name
// in any case: nothing; an unknown curve leaves none and an empty name.
void SetPCOMCurve(void* Owner, TCurve*& Curve, QString& Name, const QString& Value, TCommandListmanager* Store);

// Puts the classes into their registry slots.
void InstallPCOMCommandClasses();
