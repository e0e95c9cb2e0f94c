/*
 * Reads a slide show from a sectioned file and turns its numbered lines into commands of a
 * project. Import works out the usable addresses, reloads the settings, adds the tracks and then
 * feeds Zeile_1, Zeile_2 and so on to ImportLine, strictly in order. The order matters because
 * lamp and shutter states are carried from line to line and decide what a toggling line does.
 * FMarks likewise carries commands over until a later line groups them. The undo manager is off
 * during the work, and the import is recorded as one step.
 */
#include "main_window/CX1_DiaSchauImport.h"

#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/ScopeExit.h"
#include "platform/HookSlot.h"
#include "main_window/ProjektSettingsDialog.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "project/Undo_Manager.h"
#include "project/Undo_Step.h"
#include "timeline/MehrSpur_Component.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString kLogTag = QStringLiteral("CX1 slide show import");
const QString kUndoText = QStringLiteral("Imported old DS project file");
// One position is 100 ns, so 1500 ms become 15,000,000 positions.
constexpr int64_t kPositionsPerMs = 10'000;
constexpr int64_t kOpenEnd = 2147483647;  // "until the next command" for flashes and shutters
constexpr int32_t kWaveFileDevice = 522;

// While nothing is installed here, Import returns false before it touches the project.
THookSlot<ICX1SlideShowCommands> g_Commands{"CX1SlideShowCommands"};

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// The older files held 32-bit numbers; a larger one must not overflow the position.
int64_t MSToPosition(int64_t MS) { return std::clamp<int64_t>(MS, INT32_MIN, INT32_MAX) * kPositionsPerMs; }

}  // namespace

void SetCX1SlideShowCommands(ICX1SlideShowCommands* Commands) { g_Commands.Set(Commands); }

// Addresses count from 1 in the file and from 0 in the set: "3,5," sets bits 2 and 4. Empty text
// splits into one empty part, so there is always a last part to remove, and the set stays empty.
std::bitset<256> TImportCX1DiaSchau::ParseAddresses(const QString& Text) {
  std::bitset<256> set;
  QStringList parts = Text.split(QLatin1Char(','));
  parts.removeLast();  // whatever follows the last ','
  for (const QString& part : parts) {
    bool ok = false;
    const int64_t n = part.trimmed().toLongLong(&ok);
    if (!ok) {
      Log(QStringLiteral("Address \"") + part + QStringLiteral("\" is not a number, skipped"));
      continue;
    }
    if (n < 1) continue;
    // The remainder keeps the index inside the set: 257 lands on bit 0, just as 1 does.
    set.set(size_t((n - 1) % 256));
  }
  return set;
}

// Every command of a line goes through here: the selection collects them for BuildGroup, and
// FLastCommand ends up as the one that stands for the line in FMarks. A null command changes
// neither.
TCustomCommand* TImportCX1DiaSchau::Made(TCommandListmanager* Store, TCustomCommand* Command) {
  if (!Command) return nullptr;
  Store->Select(Command);
  FLastCommand = Command;
  return Command;
}

void TImportCX1DiaSchau::ImportLine(TSectionItemDatei& File, const QString& Section, TCommandListmanager* Store,
                                    TMehrSpurProjekt* Projekt) {
  const auto integer = [&](const char* Key, int64_t Default) {
    return File.ReadInteger(Section, QString::fromLatin1(Key), Default);
  };
  const int64_t code = integer("Befehl", -1);
  const int64_t start = MSToPosition(integer("StartZeit", 0));
  const int64_t dauer = MSToPosition(integer("Dauer", 0));
  const int64_t ziel = std::clamp<int64_t>(integer("ZielHelligkeit", 0), INT32_MIN, INT32_MAX);
  // Scales 0..255 to percent: 255 gives 100 and 128 gives 50. Values outside are clamped, so 300
  // gives 100 too.
  const int32_t percent = int32_t(std::clamp<long>(std::lround(double(ziel) * 0.392156863), 0, 100));
  const int64_t curve = integer("BlKurve", 0);
  const int64_t mark = integer("Marke", 0);
  const std::bitset<256> listed = ParseAddresses(File.ReadString(Section, QStringLiteral("Adressen"), QString()));

  // The selection must start empty, or BuildGroup below would also take in commands of other
  // lines. Import puts MultiSelect back after the last line.
  Store->UnSelectAll();
  Store->MultiSelect = true;
  FLastCommand = nullptr;

  // Goes up to FMaxAddress, so a listed address beyond the imported ones is ignored.
  const auto forListed = [&](const auto& Make) {
    for (int32_t a = 0; a <= FMaxAddress; ++a)
      if (listed.test(size_t(a))) Make(a);
  };
  const QString number = QString::number(curve);
  const auto transport = [&](int32_t A, int64_t At, bool Relative, int32_t Value) {
    Made(Store, FCommands->Transport(Store, A, At, Relative, Value));
  };
  // Curve 3 asks for "Fade3", the naming the curve import uses; 0 or less asks for no curve. The
  // state is noted even when no command was made, so later toggles follow the file.
  const auto lamp = [&](int32_t A, int32_t End) {
    if (TCustomCommand* c = Made(Store, FCommands->Lamp(Store, A, start, dauer, End,
                                                        curve > 0 ? QStringLiteral("Fade") + number : QString())))
      c->CheckPrevDauer();
    FLampOn[size_t(A)] = End > 0;
  };
  // Opening makes no command of its own; it ends the closing one that came before. Closed at 5 s
  // and opened at 8 s, that command gets a duration of 30,000,000 positions.
  const auto shutterOpen = [&](int32_t A) {
    // Under the line's exclusive entry, which covers the shared read of the list.
    TCustomCommand* before = Store->LastCommandOfClassAndAddressAtPosition(FCommands->ShutterClass(), A, start);
    if (before && before->ClassType() == FCommands->ShutterClass()) before->SetDauer(start - before->StartZeit());
    FShutterClosed[size_t(A)] = false;
  };
  // The end is left open until a later shutterOpen for this address shortens it.
  const auto shutterClose = [&](int32_t A) {
    if (TCustomCommand* c = Made(Store, FCommands->Shutter(Store, A, start, kOpenEnd))) c->CheckPrevDauer();
    FShutterClosed[size_t(A)] = true;
  };

  {
    // The block around this ends the exclusive access before BuildGroup runs. A busy store costs
    // just this line: its marks and states are skipped as well, and Import goes on with the next.
    TStoreAccess access(Store, true);
    if (!access) {
      Log(Section + QStringLiteral(": the command store is busy, line skipped"));
      return;
    }
    switch (code) {
      case 1: forListed([&](int32_t a) { transport(a, start, true, 1); }); break;
      case 2: forListed([&](int32_t a) { transport(a, start, true, -1); }); break;
      case 3: forListed([&](int32_t a) { lamp(a, percent); }); break;
      case 4: forListed([&](int32_t a) { lamp(a, FLampOn[size_t(a)] ? 0 : percent); }); break;
      case 5:
        forListed([&](int32_t a) {
          // Has to be read before lamp() overwrites the state. A lit lamp fades out first, and the
          // slide moves on at start + dauer, when the fade is over.
          const bool wasOn = FLampOn[size_t(a)];
          lamp(a, wasOn ? 0 : percent);
          if (wasOn) transport(a, start + dauer, true, 1);
        });
        break;
      case 6:
        // Every address, listed or not; a zero target (no slide) makes none.
        if (percent >= 1)
          for (int32_t a = 0; a <= FMaxAddress; ++a) transport(a, start, false, int32_t(std::clamp<int64_t>(ziel, 0, 255)));
        break;
      case 7: Projekt->SetProjektLength(start); break;
      case 8:
        if (integer("MCIDevTyp", 0) == kWaveFileDevice) {
          // The wave tracks of the import have the addresses 0 to 2: the raw target names one.
          auto* c = TCustomCommand::CreateCommand<TWaveReferenceCommand>(Store);
          c->SetAddress(int32_t(std::clamp<int64_t>(ziel, 0, 2)));
          // The sound begins after the line's duration, not at its start.
          c->SetStartZeit(start + dauer);
          Made(Store, c);
          c->SetWaveDateiName(File.ReadString(Section, QStringLiteral("MusikDatei"), QString()));
          c->SetPlayFromPosition(MSToPosition(integer("vonZeit", 0)));
          // Needs the play position set just before. From 2000 ms to 10000 ms this gives 8000 ms,
          // or 80,000,000 positions; without an end the largest 32-bit number of milliseconds
          // stands in.
          c->SetDauer(MSToPosition(integer("bisZeit", 2147483647)) - c->PlayFromPosition());
        }
        break;
      case 9:
        forListed([&](int32_t a) {
          TCustomCommand* c = Made(Store, FCommands->Flash(Store, a, start, kOpenEnd, dauer, percent,
                                                           curve > 0 ? QStringLiteral("FlashUp") + number : QString(),
                                                           curve > 0 ? QStringLiteral("FlashDown") + number : QString()));
          if (c) c->CheckPrevDauer();
          FLampOn[size_t(a)] = percent > 0;
        });
        break;
      case 10:
        // In contrast to code 6, this moves the listed addresses only, and a target of 0 counts.
        forListed([&](int32_t a) { transport(a, start, false, int32_t(std::clamp<int64_t>(ziel, 0, 255))); });
        break;
      case 15: forListed(shutterOpen); break;
      case 16: forListed(shutterClose); break;
      case 30:
      case 31:
        forListed([&](int32_t a) {
          // A closed shutter is just opened. An open one is closed, and for code 31 the slide then
          // moves one step on behind it. The return leaves this address alone, not the loop.
          if (FShutterClosed[size_t(a)]) {
            shutterOpen(a);
            return;
          }
          shutterClose(a);
          if (code == 31) transport(a, start, true, 1);
        });
        break;
      default: break;
    }
  }  // the store's lists are brought up to date as the access ends

  Store->BuildGroup(false);
  Store->UnSelectAll();
  // Marks 1 and 2 collect; 3 and 4 group what was collected and start anew with their own line.
  // With the marks 1, 1, 3 the first two lines' commands form a group, and the third opens the
  // next collection. Other values leave the collection as it is.
  if (mark == 1 || mark == 2) {
    if (FLastCommand) FMarks.push_back(FLastCommand);
  } else if (mark == 3 || mark == 4) {
    if (FMarks.size() > 1) {
      for (TCustomCommand* c : FMarks) Store->Select(c);
      Store->BuildGroup(false);
      Store->UnSelectAll();
    }
    FMarks.clear();
    if (FLastCommand) FMarks.push_back(FLastCommand);
  }
}

void TImportCX1DiaSchau::ReloadProjectSettings(TMehrSpurProjekt* Projekt, TMehrSpurControl* Timeline) {
  if (!Timeline->FProjektSettings) return;
  // The settings as the project's own file holds them; the operator sees the clock they run on.
  const QString own = Projekt->GetProjektDateiName();
  // A project without a file on disk keeps the settings it has now.
  if (FileExistsEx(own)) {
    TSectionItemDatei file;
    file.SetDateiName(own);
    if (file.PrepareReading())
      Timeline->FProjektSettings->LoadValues(file);
    else
      Log(QStringLiteral("Could not read the project settings of ") + own);
    file.ResetMode();
  }
  if (auto* settings = dynamic_cast<TProjektSettingsClass*>(Timeline->FProjektSettings.get()))
    ProjektSettingsDialog()->Execute(settings, QStringLiteral("Clock"));
  // Activation waits until the file and the dialog have had their turn, and the timeline copies
  // its values last.
  Timeline->FProjektSettings->Activate(false);
  Timeline->CopyFromGMM();
}

bool TImportCX1DiaSchau::Import(TMehrSpurProjekt* Projekt, const QString& SourceFile) {
  FCommands = g_Commands.Installed();
  if (!Projekt || !FCommands) return false;
  if (!FileExistsEx(SourceFile)) {
    Log(SourceFile + QStringLiteral(" not found"));
    return false;
  }
  TUndo_Manager* undo = Projekt->UndoManager();
  // Whatever a line does, the undo manager comes back (first) and the step after is recorded.
  TUndoStep step(Projekt, kUndoText);
  const bool undoWasEnabled = undo && undo->Enabled();
  if (undo) undo->SetEnabled(false);
  TSectionItemDatei file;
  // Declared after the step and the file, so it runs before either is destroyed: the file can
  // still be reset, and undo has its old state again when the step ends.
  TScopeExit restore([&] {
    file.ResetMode();
    if (undo) undo->SetEnabled(undoWasEnabled);
  });

  file.SetDateiName(SourceFile);
  if (!file.PrepareReading()) {
    Log(QStringLiteral("Could not read ") + SourceFile);
    return false;
  }
  const int64_t addresses = file.ReadInteger(QStringLiteral("Globales"), QStringLiteral("Adressen"), 0);
  // Four addresses give 3 as the highest index, none gives -1. The inner max keeps the upper bound
  // at -1 or more, because std::clamp needs bounds in order.
  FMaxAddress = int32_t(std::clamp<int64_t>(addresses - 1, -1, std::max(FCommands->AddressCount(), 0) - 1));
  TCommandListmanager* store = Projekt->CommandListManager();
  auto* timeline = dynamic_cast<TMehrSpurControl*>(Projekt->MehrSpurControl());
  // Without addresses no line is read, but the view still goes to the project's start and length.
  if (FMaxAddress < 0) Log(QStringLiteral("No projector addresses in ") + SourceFile);
  if (FMaxAddress >= 0 && store) {
    if (timeline) ReloadProjectSettings(Projekt, timeline);
    // The show starts with all lamps off and all shutters open.
    FLampOn.assign(size_t(FMaxAddress) + 1, false);
    FShutterClosed.assign(size_t(FMaxAddress) + 1, false);

    if (timeline) {
      timeline->hide();
      // These three wave tracks match the addresses 0 to 2 to which code 8 limits its target.
      for (int i = 0; i < 3; ++i) timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true);
      for (int i = 0; i <= FMaxAddress; ++i) timeline->AddTrack(-1, FCommands->TrackClass(), false, true);
      timeline->show();
    }

    const bool multiSelect = store->MultiSelect;
    // Each line ends at a missing section (code -1), so the file's size bounds the loop.
    for (int64_t n = 1;; ++n) {
      const QString section = QStringLiteral("Zeile_") + QString::number(n);
      // A code of 0 or less ends the import as a missing section does, so lines after a gap in the
      // numbering are not read.
      if (file.ReadInteger(section, QStringLiteral("Befehl"), -1) <= 0) break;
      ImportLine(file, section, store, Projekt);
    }
    store->MultiSelect = multiSelect;
  }

  Projekt->CheckProjectLength(false);
  if (timeline) {
    timeline->SetLocator(0);
    // The lower limit of 1 keeps the shown range from being empty in a project of length 0.
    timeline->ZoomToPositionBereich(0, std::max<int64_t>(Projekt->ProjektLength(), 1));
  }
  return true;
}

// A new importer for each call, so no marks or states of an earlier file carry over.
bool ImportCX1DiaSchauFile(TMehrSpurProjekt* Projekt, const QString& SourceFile) {
  TImportCX1DiaSchau importer;
  return importer.Import(Projekt, SourceFile);
}
