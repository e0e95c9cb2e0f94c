#pragma once
// An older generation's slide show (a sectioned text file: "Globales" with the number of
// projector addresses, then one "Zeile_<n>" section per timed programme line) becomes three
// wave tracks, one PCOM track per address and the PCOM and wave commands of its lines, each
// line's commands grouped. Main thread only.

#include <QString>

#include <bitset>
#include <cstdint>
#include <vector>

class TCommandListmanager;
class TCustomCommand;
class TMehrSpurControl;
class TMehrSpurProjekt;
class TSectionItemDatei;

class TCommandClassInfo;
class TSpurControlClassInfo;

// The projector (PCOM) commands and track live above this folder; the program's wiring installs
// them. Each maker creates the command in Store at Address and Start and returns it.
class ICX1SlideShowCommands {
 public:
  virtual ~ICX1SlideShowCommands() = default;
  // The addresses the commands can take (0 .. count - 1).
  virtual int32_t AddressCount() = 0;
  virtual const TSpurControlClassInfo* TrackClass() = 0;
  virtual const TCommandClassInfo* ShutterClass() = 0;
  // Relative: Value slides forward (negative: back); else to slide Value.
  virtual TCustomCommand* Transport(TCommandListmanager* Store, int32_t Address, int64_t Start, bool Relative,
                                    int32_t Value) = 0;
  // Percent 0..100; an empty curve name keeps the default shape.
  virtual TCustomCommand* Lamp(TCommandListmanager* Store, int32_t Address, int64_t Start, int64_t Dauer,
                               int32_t Percent, const QString& Curve) = 0;
  virtual TCustomCommand* Flash(TCommandListmanager* Store, int32_t Address, int64_t Start, int64_t Dauer,
                                int64_t Period, int32_t Percent, const QString& UpCurve, const QString& DownCurve) = 0;
  virtual TCustomCommand* Shutter(TCommandListmanager* Store, int32_t Address, int64_t Start, int64_t Dauer) = 0;
};
// nullptr (the default): the import reads nothing and answers false.
void SetCX1SlideShowCommands(ICX1SlideShowCommands* Commands);

class TImportCX1DiaSchau {
 public:
  // True when the file was read (its lines may still have made no command). Records the undo
  // step "Imported old DS project file" before and after in every case.
  bool Import(TMehrSpurProjekt* Projekt, const QString& SourceFile);

  // The 1-based numbers of an "Adressen" text, each ended by ','; text after the last ',' is
  // ignored. A number below 1 or not a number is skipped (logged); larger ones keep their
  // mod 256.
  static std::bitset<256> ParseAddresses(const QString& Text);

 private:
  // Re-read from the project's file, shown on the settings dialog's "Clock" page and activated.
  void ReloadProjectSettings(TMehrSpurProjekt* Projekt, TMehrSpurControl* Timeline);
  void ImportLine(TSectionItemDatei& File, const QString& Section, TCommandListmanager* Store, TMehrSpurProjekt* Projekt);
  TCustomCommand* Made(TCommandListmanager* Store, TCustomCommand* Command);
  ICX1SlideShowCommands* FCommands = nullptr;

  int32_t FMaxAddress = -1;  // N: addresses 0..N take part
  std::vector<bool> FLampOn, FShutterClosed;
  std::vector<TCustomCommand*> FMarks;
  TCustomCommand* FLastCommand = nullptr;
};

// The project services' entry (installed by the program's wiring).
bool ImportCX1DiaSchauFile(TMehrSpurProjekt* Projekt, const QString& SourceFile);
