// A transfer pass of the load-object editor that changes nothing over 1,000 selected load-object
// commands, every "all selected" box ticked, next to the floor in the same run: a plain loop over
// the same commands that compares the fields the groups read with the edit copy and locks each
// media object once; and its idle step with an unchanged shader counter next to the base form's.
// Its program is the command editors' bench.

#include "core/Globale_Definitionen_Text.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>

#include <chrono>
#include <vector>

namespace {

constexpr int32_t kCommands = 1000;
constexpr int64_t kSec = 10'000'000;

// The floor: what the groups must read of one command at least.
bool SameAsCopy(TForm_LumaVISOObjectLoadObjectCommandEditor* F, TLumaVISOObjectLoadObjectCommand* C) {
  TQMT_StreamingMediaDataObject* m = C->StreamingMediaDataObject();
  m->Lock();
  const TQMT_StreamingMediaDataObject* n = F->New_StreamingMediaData.get();
  bool same = m->StreamVideo() == n->StreamVideo() && m->StreamAudio() == n->StreamAudio() &&
              m->Loop_NumLoops == n->Loop_NumLoops && m->LiveStreamFadeInTime == n->LiveStreamFadeInTime &&
              SameTextCI(m->SourceName(), n->SourceName()) && m->AudioSourceIndex() == n->AudioSourceIndex() &&
              m->VideoSourceIndex() == n->VideoSourceIndex();
  m->UnLock();
  const auto& s = C->FImageData[0];
  const auto& e = F->New_ImageData[0];
  same = same && C->GetPreloadTime() == F->New_PreloadTime && C->FMultiheadVisibility == F->New_MultiheadVisibility &&
         C->GetLoadOnHeadsString() == F->New_HeadsToLoadList && SameTextCI(s.ImageInfos.RGBFileName, e.ImageInfos.RGBFileName) &&
         SameTextCI(s.ImageInfos.AlphaFileName, e.ImageInfos.AlphaFileName) && s.ImageMipmapCount == e.ImageMipmapCount &&
         s.TextureFromAnotherObject_Address == e.TextureFromAnotherObject_Address &&
         C->ZImageFile() == F->New_ZImageFileName && C->FLayoutType == F->New_LayoutType &&
         C->FThreeDeeModelFile == F->New_ThreeDeeModelFile && C->FSurfaceFontType == F->New_SurfaceFontType &&
         C->FSurfaceFontName == F->New_SurfaceFontName && C->FSurfaceFont_Text == F->New_SurfaceFont_Text &&
         SameTextCI(C->FShaderFile, F->New_ShaderFile) && C->FShaderTechniqueToUse == F->New_ShaderTechnique &&
         C->GetShaderMaskCount() == F->New_ShaderMaskCount;
  return same;
}

// The subject's and the floor's totals of a run as per-iteration figures and their ratio.
void CountAgainstFloor(benchmark::State& State, double SubjectTotal, double FloorTotal) {
  const double n = double(State.iterations());
  if (n > 0) State.counters["floor_ms"] = benchmark::Counter(FloorTotal / n * 1e3);
  if (FloorTotal > 0) State.counters["ratio"] = benchmark::Counter(SubjectTotal / FloorTotal);
}

void BM_LoadObjectPassNoChange1000(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  std::vector<TLumaVISOObjectLoadObjectCommand*> commands;
  {
    TStoreAccess access(&store, true);
    store.MultiSelect = true;
    for (int32_t i = 0; i < kCommands; ++i) {
      auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&store);
      c->SetAddress(1 + i % 299);
      c->SetStartZeit(kSec + (i / 299) * 10 * kSec);
      c->SetSelected(true);
      commands.push_back(c);
    }
    store.MultiSelect = false;
  }
  TLumaVISOObjectLoadObjectCommandEditor editor;
  using TClock = std::chrono::steady_clock;
  double subjectTotal = 0, floorTotal = 0;
  int32_t changed = 0, same = 0;
  editor.Execute(commands.front());
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = editor.Form();
  f->CheckBox_AutoUpdate->setChecked(false);
  // The commands start at different times: the base's position and duration boxes would move them.
  for (QCheckBox* b : f->findChildren<QCheckBox*>())
    if (b->objectName().startsWith(QStringLiteral("CheckBox_Selected_")) && !b->objectName().endsWith(QStringLiteral("_Absolute")) &&
        b != f->CheckBox_Selected_StartZeit && b != f->CheckBox_Selected_Duration)
      b->setChecked(true);
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    changed += editor.TransferToCommands() ? 1 : 0;
    const TClock::time_point t1 = TClock::now();
    {
      TStoreAccess access(&store, true);
      for (TLumaVISOObjectLoadObjectCommand* c : commands) same += SameAsCopy(f, c) ? 1 : 0;
    }
    const TClock::time_point t2 = TClock::now();
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(subject);
  }
  editor.CloseEditor();
  const double n = double(State.iterations());
  State.counters["commands"] = benchmark::Counter(double(kCommands));
  State.counters["changed_passes"] = benchmark::Counter(double(changed));
  State.counters["floor_same"] = benchmark::Counter(double(same) / std::max(1.0, n));
  CountAgainstFloor(State, subjectTotal, floorTotal);
}
BENCHMARK(BM_LoadObjectPassNoChange1000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The idle step of an open load-object editor whose shader counter has not changed, next to the
// base form's idle step on the same form in the same run: the counter check must stay cheap.
void BM_LoadObjectIdleStepUnchangedShader(benchmark::State& State) {
  TCommandListmanager store(nullptr, nullptr);
  TLumaVISOObjectLoadObjectCommand* c = nullptr;
  {
    TStoreAccess access(&store, true);
    c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&store);
    c->SetAddress(1);
    c->SetStartZeit(kSec);
  }
  TQMT_D3D12_Shader_Manager manager(nullptr);
  TLumaVISOObjectLoadObjectCommandEditor editor;
  editor.Execute(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = editor.Form();
  f->CheckBox_AutoUpdate->setChecked(false);
  f->IdleAction(nullptr, 1);  // the first check shows the shader once
  using TClock = std::chrono::steady_clock;
  constexpr int32_t kSteps = 1000;
  double subjectTotal = 0, floorTotal = 0;
  int64_t clock = 1000;
  int32_t checks = 0;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    for (int32_t i = 0; i < kSteps; ++i) {
      clock += 600;  // every step is due for a check
      f->IdleAction(nullptr, clock);
      checks += f->FLastIdleTime == clock + 500 ? 1 : 0;
    }
    const TClock::time_point t1 = TClock::now();
    for (int32_t i = 0; i < kSteps; ++i) {
      clock += 600;
      f->TForm_CustomSubTrackCommandEditor::IdleAction(nullptr, clock);
    }
    const TClock::time_point t2 = TClock::now();
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(subject);
  }
  editor.CloseEditor();
  const double n = double(State.iterations());
  State.counters["steps"] = benchmark::Counter(double(kSteps));
  State.counters["counter_checks"] = benchmark::Counter(double(checks) / std::max(1.0, n));
  CountAgainstFloor(State, subjectTotal, floorTotal);
}
BENCHMARK(BM_LoadObjectIdleStepUnchangedShader)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
