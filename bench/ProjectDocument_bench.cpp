// The project document at show size: saving and reopening a project of 100,000 commands, and
// the undo and redo of a one-command edit in it. The program main is Project_bench.cpp's.

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStringTokenizer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Stands in for the registered wave-reference class (ID 2).
class TDocBenchCommand;
class TDocBenchCommandClassInfo : public TCommandClassInfoOf<TDocBenchCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 2; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TDocBenchCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TDocBenchCommandClassInfo info(QStringLiteral("TWaveReferenceCommand"),
                                                TCustomCommand::StaticClass());
    return &info;
  }
};

struct TBenchTimeline : IMehrSpurControlHook {
  TBaseCustomMehrSpurControl* Handle() { return reinterpret_cast<TBaseCustomMehrSpurControl*>(this); }
  bool IsMehrSpurControl(TBaseCustomMehrSpurControl* C) override { return C == Handle(); }
};

constexpr int32_t Count = 100'000;
constexpr int64_t Step = 10'000'000;  // one command per second on each of 300 addresses

struct TBenchProject {
  QTemporaryDir Dir;
  TBenchTimeline Timeline;
  std::unique_ptr<TGlobalMehrspurProjektDateiManager> List;
  std::unique_ptr<TMehrSpurProjekt> Doc;
  QString File;
};

TBenchProject& Project() {
  static TBenchProject p;
  if (p.Doc) return p;
  if (OpenableFileTypes.empty()) BuildAllFileTypes();
  TempPath = p.Dir.path() + QStringLiteral("/temp/");
  QDir().mkpath(TempPath);
  CommandClassRegistry_InstallClass(TDocBenchCommand::StaticClass());
  SetMehrSpurControlHook(&p.Timeline);
  p.List = std::make_unique<TGlobalMehrspurProjektDateiManager>();
  p.File = p.Dir.path() + QStringLiteral("/Bench") + EditionProjectFileType.Ending;
  p.Doc = std::make_unique<TMehrSpurProjekt>(p.List.get());
  p.Doc->SetProjektDateiName(p.File);
  p.Doc->ConnectToMehrSpurControl(p.Timeline.Handle());
  TCommandListmanager* store = p.Doc->CommandListManager();
  {
    const TStoreAccess access(store, true);
    store->SetUpdateCommands_Mode(false);
    for (int32_t i = 0; i < Count; ++i) {
      TDocBenchCommand* c = TCustomCommand::CreateCommand<TDocBenchCommand>(store);
      c->SetAddress(i % 300);
      c->SetStartZeit(int64_t(i / 300) * Step);
      c->SetDauer(Step / 2);
    }
    store->SetUpdateCommands_Mode(true);
  }
  return p;
}

QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& Name, const QByteArray& Bytes, bool Sync = false) {
  QFile f(Name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size() || !f.flush()) return false;
  return !Sync || ::fdatasync(f.handle()) == 0;
}

// The floor of any reader: the file's bytes read and decoded from UTF-16 into lines.
size_t ReadLinesFloor(const QString& Name) {
  const QByteArray bytes = ReadAll(Name);
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  std::vector<QStringView> lines;
  lines.reserve(size_t(Count) * 8);
  for (const QStringView line : QStringTokenizer(text, u'\n')) lines.push_back(line);
  benchmark::DoNotOptimize(lines.data());
  return lines.size();
}

// Next to writing the same bytes to a file beside it and putting them on the disk.
// The save's file-system steps as the document numbers them, timed: the counters give each
// part's share (keeping the previous file, writing the side file, putting it over the document,
// the read-back check and the numbered backup).
using TSaveClock = std::chrono::steady_clock;
std::vector<TSaveClock::time_point> gSaveSteps;
void NoteSaveStep(int32_t Step) {
  if (Step >= 0 && size_t(Step) < gSaveSteps.size()) gSaveSteps[size_t(Step)] = TSaveClock::now();
}

void BM_SaveProjekt(benchmark::State& state) {
  TBenchProject& p = Project();
  if (!p.Doc->SaveProjekt(p.Timeline.Handle())) {
    state.SkipWithError("save failed");
    return;
  }
  const QByteArray bytes = ReadAll(p.File);
  const QString floorFile = p.Dir.path() + QStringLiteral("/floor.bin");
  // Steps: 1 old copy gone, 2 previous kept, 3 side file opened, 4 sections written, 5 side file
  // over the document, 6 read back, 7 backup made.
  constexpr int kSteps = 8;
  std::vector<double> part(kSteps, 0.0);
  double unsynced = 0;
  SetProjectSaveStepObserver(&NoteSaveStep);
  RunAgainstFloor(
      state,
      [&] {
        gSaveSteps.assign(kSteps, {});
        gSaveSteps[0] = TSaveClock::now();
        if (!p.Doc->SaveProjekt(p.Timeline.Handle())) state.SkipWithError("save failed");
        for (int k = 1; k < kSteps; ++k)
          if (gSaveSteps[size_t(k)] != TSaveClock::time_point{} && gSaveSteps[size_t(k - 1)] != TSaveClock::time_point{})
            part[size_t(k)] += std::chrono::duration<double>(gSaveSteps[size_t(k)] - gSaveSteps[size_t(k - 1)]).count();
      },
      [&] {
        // The same bytes written and put on the disk, as the save's copy over the document is:
        // the save gives that durability, so the floor does too.
        if (!WriteAll(floorFile, bytes, true)) state.SkipWithError("floor write failed");
      },
      [&] {
        // For the reader: the same bytes left in the page cache only.
        const auto t0 = TSaveClock::now();
        if (!WriteAll(floorFile, bytes)) state.SkipWithError("floor write failed");
        unsynced += std::chrono::duration<double>(TSaveClock::now() - t0).count();
      });
  SetProjectSaveStepObserver(nullptr);
  const double n = double(std::max<int64_t>(1, state.iterations()));
  state.counters["floor_unsynced_ms"] = unsynced / n * 1e3;
  state.counters["bytes"] = double(bytes.size());
  const char* names[kSteps] = {"", "", "keep_ms", "", "sections_ms", "commit_ms", "readback_ms", "backup_ms"};
  for (int k = 1; k < kSteps; ++k)
    if (names[k][0] != 0) state.counters[names[k]] = part[size_t(k)] / n * 1e3;
  state.SetItemsProcessed(state.iterations() * Count);
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SaveProjekt)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// Next to reading the same file's bytes and decoding them into lines.
void BM_OpenProjekt(benchmark::State& state) {
  TBenchProject& p = Project();
  if (!QFile::exists(p.File)) p.Doc->SaveProjekt(p.Timeline.Handle());
  std::unique_ptr<TMehrSpurProjekt> doc;
  RunAgainstFloor(
      state,
      [&] {
        doc = std::make_unique<TMehrSpurProjekt>(p.List.get());
        doc->SetProjektDateiName(p.File);
        if (!doc->OpenProjekt(p.Timeline.Handle()) || doc->CommandListManager()->CommandsCount() != Count)
          state.SkipWithError("open failed");
      },
      [&] {
        if (ReadLinesFloor(p.File) < size_t(Count)) state.SkipWithError("floor read failed");
      },
      [&] { doc.reset(); });
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_OpenProjekt)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// The undo of moving one selected command (the redo between the runs is not timed), next to
// writing the files of that step.
void BM_UndoOneCommandEdit(benchmark::State& state) {
  TBenchProject& p = Project();
  TCommandListmanager* store = p.Doc->CommandListManager();
  TCustomCommand* last = nullptr;
  TCustomCommand* c = store->Commands(Count / 2, last);
  for (int32_t i = 0; i < Count / 2 && c; ++i) c = c->NextUniqueCommandPtr();
  if (!c) {
    state.SkipWithError("no command");
    return;
  }
  TUndo_Manager* undo = p.Doc->UndoManager();
  store->UnSelectAll();
  store->Select(c);
  p.Doc->Undo_Merken(QStringLiteral("move"), true, true, false);
  {
    const TStoreAccess access(store, true);
    c->SetStartZeit(c->StartZeit() + Step / 4);
  }
  p.Doc->Undo_Merken(QStringLiteral("move"), false, true, false);
  // This step's two files, the snapshot before the edit and the one after it: the two slots
  // just behind the history's index (a repetition leaves the earlier steps' files lying there).
  std::vector<QByteArray> stepFiles;
  const int32_t slotCount = undo->SlotCount();
  for (const int32_t back : {2, 1}) {
    const QString name = undo->StepFileName((undo->EndungsIndex() - back + slotCount) % slotCount);
    if (QFile::exists(name)) stepFiles.push_back(ReadAll(name));
  }
  if (stepFiles.size() != 2) {
    state.SkipWithError("the step's two files are missing");
    return;
  }
  const QString floorFile = p.Dir.path() + QStringLiteral("/floor_step.bin");
  RunAgainstFloor(
      state,
      [&] {
        if (!undo->Undo(1)) state.SkipWithError("undo failed");
      },
      [&] {
        for (const QByteArray& bytes : stepFiles)
          if (!WriteAll(floorFile, bytes)) state.SkipWithError("floor write failed");
      },
      [&] {
        if (!undo->Redo(1)) state.SkipWithError("redo failed");
      });
  state.counters["step_files"] = double(stepFiles.size());
}
BENCHMARK(BM_UndoOneCommandEdit)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace
