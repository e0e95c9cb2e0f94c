// One transfer pass of the set-parameters editor over 1,000 selected set-parameters commands,
// every "all selected" box ticked and one field changed, next to the base editor's pass over the
// same selection carrying the position only (the floor), in the same run.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/VisualTracks_Hooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Both the fill count and the number of selected commands the final check expects.
constexpr int32_t kCommands = 1000;
constexpr int64_t kSec = 10'000'000;

void BM_SetParametersPass1000(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  std::vector<TLumaVISOObjectSetParametersCommand*> commands;
  {
    // The store access ends with this block, so it is no longer held when the editors run their
    // passes.
    TStoreAccess access(&store, true);
    store.MultiSelect = true;
    // Commands fill 300 addresses per start time, so no two share both: command 650 gets address
    // 50 and start 3 * kSec. The last start time holds only 100 commands.
    for (int32_t i = 0; i < kCommands; ++i) {
      auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectSetParametersCommand>(&store);
      c->SetAddress(i % 300);
      c->SetStartZeit(kSec + (i / 300) * kSec);
      c->SetSelected(true);
      commands.push_back(c);
    }
    store.MultiSelect = false;
  }
  TLumaVISOObjectSetParametersCommandEditor editor;
  TCustomCommandEditor base;
  using TClock = std::chrono::steady_clock;
  double subjectTotal = 0, floorTotal = 0;
  int32_t changed = 0, value = 0, moved = 0;
  for (auto _ : State) {
    // Rises by one each pass, so the draw order written always differs from the last pass's. It
    // also counts the passes, which is why the checks below compare with it.
    ++value;
    editor.Execute(commands.front());
    TForm_LumaVISOObjectSetParametersCommandEditor* f = editor.Form();
    f->CheckBox_AutoUpdate->setChecked(false);
    // A box named CheckBox_Selected_X is ticked, while its CheckBox_Selected_X_Relative partner is
    // left as the editor set it.
    for (QCheckBox* b : f->findChildren<QCheckBox*>())
      if (b->objectName().startsWith(QStringLiteral("CheckBox_Selected_")) && !b->objectName().endsWith(QStringLiteral("_Relative")))
        b->setChecked(true);
    f->NewSetParametersStatus.DrawOrder = value;
    // Opening the form, ticking boxes and setting the field are done by now, so only the transfer
    // is timed.
    const TClock::time_point t0 = TClock::now();
    changed += editor.TransferToCommands() ? 1 : 0;
    const TClock::time_point t1 = TClock::now();
    editor.CloseEditor();
    commands.front()->SetSelected(true);

    base.Execute(commands.front());
    base.EditorForm->CheckBox_AutoUpdate->setChecked(false);
    base.EditorForm->CheckBox_Selected_StartZeit->setChecked(true);
    // Odd passes add kSec and even ones take it off: the first command goes from kSec to 2 * kSec
    // and back, so every pass asks for a real move without drifting.
    base.EditorForm->StartZeit = commands.front()->StartZeit() + ((value & 1) ? kSec : -kSec);
    const TClock::time_point t2 = TClock::now();
    base.TransferToCommands();
    const TClock::time_point t3 = TClock::now();
    // Compared before CloseEditor, while the form still belongs to this pass.
    moved += commands.front()->StartZeit() == base.EditorForm->StartZeit;
    base.CloseEditor();
    commands.front()->SetSelected(true);
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t3 - t2).count();
    // Only the editor's transfer becomes the reported time; the base editor's shows up in the
    // counters alone.
    State.SetIterationTime(subject);
  }
  const double n = double(State.iterations());
  CheckWork(State, changed == value, "a pass changed no command");
  CheckWork(State, moved == value, "the base editor's pass did not move the command");
  bool allSet = store.SelectedCommandsCount() == kCommands;
  for (const TLumaVISOObjectSetParametersCommand* c : commands) allSet = allSet && c->SetParametersStatus().DrawOrder == value;
  CheckWork(State, allSet, "not every selected command carries the changed field");
  State.counters["commands"] = benchmark::Counter(double(store.SelectedCommandsCount()));
  State.counters["changed_passes"] = benchmark::Counter(double(changed));
  // Mean per pass: 0.04 s over 20 passes gives 2 ms.
  if (n > 0) State.counters["floor_ms"] = benchmark::Counter(floorTotal / n * 1e3);
  if (floorTotal > 0) State.counters["ratio"] = benchmark::Counter(subjectTotal / floorTotal);
}
BENCHMARK(BM_SetParametersPass1000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication, which picks its platform plugin when constructed; a platform
  // already set is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CreateGlobalSyncThreadAccessManager();
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  // Exit code 2 tells a failed startup from the 1 that RunBenchmarks returns.
  if (!QMT_Renderer_Types_Startup()) return 2;
  InstallVisualTracksHooks();
  // Kept in a variable so the hooks are removed before main returns, with the application still
  // alive.
  const int result = RunBenchmarks(argc, argv);
  RemoveVisualTracksHooks();
  return result;
}
