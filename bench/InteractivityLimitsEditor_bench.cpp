// Loading an interactivity-settings command into the limits editor over the texts of another
// whose 200 shader limits all differ, next to the floor in the same run: setting the shader
// page's 600 texts (minimum, maximum, description) back directly from ready strings, so each
// side changes every text. Its program is the command editors' bench.

#include "BenchFloor.h"

#include "core/Globale_Definitionen_Text.h"
#include "editors/InteractivityLimitsCommandEditor.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "ui/QMT_Components.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QPlainTextEdit>

#include <array>
#include <vector>

namespace {

// Builds two interactivity-settings commands in one store, opens the first in the limits editor,
// then times LoadFromCommand for the second. The floor writes the first command's texts straight
// into the same frames, so the two sides overwrite each other's work on the same widgets. This
// needs the two commands' texts to differ at each index. One comparison of page and command serves
// both sides: for the floor as the check handed to RunAgainstFloor, for the editor after one last
// load.
constexpr int64_t kSec = 10'000'000;
constexpr int32_t kShaderLimits = 200;

void BM_InteractivityLimitsLoadShaderPage(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  std::array<TLumaVISOInteractivitySettingsCommand*, 2> commands{};
  {
    TStoreAccess access(&store, true);
    for (int32_t k = 0; k < 2; ++k) {
      auto* c = TCustomCommand::CreateCommand<TLumaVISOInteractivitySettingsCommand>(&store);
      c->SetAddress(1);
      c->SetStartZeit((1 + 2 * k) * kSec);
      c->SetDauer(kSec);
      TQMT_InteractivityCommandSettingsDataset* d = c->DataSetOfKind(ivct_Shader);
      for (int32_t i = 0; i < d->LimitsCount(); ++i) {
        // Adding k shifts the numbers, so the same limit differs between the commands: limit 3
        // gets -3 and 1.5 in the first, -4 and 2 in the second.
        d->SetLimit_Min(i, -float(i + k));
        d->SetLimit_Max(i, float(i + k) * 0.5f);
        d->SetLimit_Description(i, QStringLiteral("SV %1 of %2").arg(i).arg(k));
      }
      commands[size_t(k)] = c;
    }
  }
  TInteractivityLimitsCommandEditor editor;
  editor.Execute(commands[0]);
  TForm_InteractivityLimitsCommandEditor* form = editor.Form();
  form->CheckBox_AutoUpdate->setChecked(false);
  TFrame_InteractivityLimitsSingleDatasetEditor* shader = form->Frame_InteractivityLimitsSingleDatasetEditor_Shader;
  // The floor's texts, made before the run.
  std::vector<QString> texts;
  const TQMT_InteractivityCommandSettingsDataset* first = commands[0]->DataSetOfKind(ivct_Shader);
  for (int32_t i = 0; i < kShaderLimits; ++i) {
    // Formatted with the same arguments as in the comparison below; with others the floor's check
    // would fail on equal values.
    texts.push_back(FloatToStrFixed(first->Limit_Min(i), false, 7, false));
    texts.push_back(FloatToStrFixed(first->Limit_Max(i), false, 7, false));
    texts.push_back(first->Limit_Description(i));
  }
  // The shader page shows Command's limits.
  const auto shows = [&](TLumaVISOInteractivitySettingsCommand* Command) {
    const TQMT_InteractivityCommandSettingsDataset* d = Command->DataSetOfKind(ivct_Shader);
    // A page with fewer than 200 frames counts as not showing the command, and the loop then asks
    // for no frame past the end.
    if (shader->GetLimits_FrameCount() < kShaderLimits) return false;
    for (int32_t i = 0; i < kShaderLimits; ++i) {
      TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor* f = shader->GetLimits_Frame(i);
      if (f->MouseUpDownEdit_Min->GetText() != FloatToStrFixed(d->Limit_Min(i), false, 7, false) ||
          f->MouseUpDownEdit_Max->GetText() != FloatToStrFixed(d->Limit_Max(i), false, 7, false) ||
          f->scMemo_Description->toPlainText() != d->Limit_Description(i))
        return false;
    }
    return true;
  };
  int32_t loads = 0;
  // The field is set directly instead of through Execute, which leaves bringing in the second
  // command's texts to the timed load.
  form->FCommand = commands[1];
  RunAgainstFloor(
      State,
      [&] {
        editor.LoadFromCommand();
        ++loads;
      },
      [&] {
        for (int32_t i = 0; i < kShaderLimits; ++i) {
          TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor* f = shader->GetLimits_Frame(i);
          // Three texts per limit, in the order they were pushed: limit 2 takes entries 6, 7 and
          // 8.
          f->MouseUpDownEdit_Min->SetText(texts[size_t(3 * i)]);
          f->MouseUpDownEdit_Max->SetText(texts[size_t(3 * i + 1)]);
          f->scMemo_Description->setPlainText(texts[size_t(3 * i + 2)]);
        }
      },
      [&] { CheckWork(State, shows(commands[0]), "the floor did not set the first command's texts"); });
  // A load as timed, once more, then read back.
  editor.LoadFromCommand();
  CheckWork(State, shows(commands[1]), "the load did not show the second command's limits");
  editor.CloseEditor();
  // Loads of the timed side alone; the extra load before the last check is not counted.
  State.counters["loads"] = benchmark::Counter(double(loads));
  State.counters["shader_frames"] = benchmark::Counter(double(shader->GetLimits_FrameCount()));
  State.counters["texts_per_load"] = benchmark::Counter(double(3 * kShaderLimits));
}
BENCHMARK(BM_InteractivityLimitsLoadShaderPage)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
