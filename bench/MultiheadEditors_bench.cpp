// Rebinding the head list of a 16-head preset (every head editor refreshed, as the multi-head
// editor does after each applied change, with every shown value changed) against its floor:
// formatting and writing the same number of edit texts straight into plain line edits.
#include "BenchFloor.h"
#include "BenchProgramMain.h"

#include "core/Globale_Definitionen_Text.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kHeads = 16;
// The numeric edits a head editor writes per refresh: 10 offsets, 4 corrections, 4 positions,
// the viewing angle and 23 colour values.
constexpr int kEditsPerHead = 10 + 4 + 4 + 1 + 23;

// Moves every value a head editor shows, so a refresh rewrites each of its edit texts.
void ShiftEveryShownValue(TQMT_SingleAdapterPresentationConfiguration& H, float D) {
  for (float* v : {&H.Offset_ViewPlanePosition.x, &H.Offset_ViewPlanePosition.y, &H.Offset_ViewZoom.x,
                   &H.Offset_ViewZoom.y, &H.Offset_CamDirection.x, &H.Offset_CamDirection.y,
                   &H.Offset_CamDirection.z, &H.Offset_CamPosition.x, &H.Offset_CamPosition.y,
                   &H.Offset_CamPosition.z, &H.Offset_CamViewingAngle})
    *v += D;
  for (TQMT_ViewportSoftedgeArea side : {vsaLeft, vsaRight, vsaTop, vsaBottom}) {
    H.SoftedgeCorrection[side] += D;
    H.SoftedgeManualOffset[side] += D;
  }
  for (int i = 0; i < 23; ++i) H.ColorManagement.Floats()[i] += D;
}

void BM_HeadList_Rebind16Heads(benchmark::State& state) {
  TQMT_MultiAdapterPresentationConfiguration_Preset preset(nullptr);
  preset.SetAdaptersCount(kHeads);
  TQMT_MultiAdapterPresentationConfiguration_Preset* ref = &preset;
  TFrame_Multihead_HeadList_Editor list;
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  int flip = 0;
  for (auto _ : state) {
    // Every shown value changed, so each refresh really rewrites all its texts.
    for (int i = 0; i < kHeads; ++i) ShiftEveryShownValue(*preset.GetAdapterConfig(i), flip ? -1.0f : 1.0f);
    flip ^= 1;
    list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  }
  // A rebind as timed, once more: every shown value moved, so every head's texts changed.
  const auto texts = [&] {
    QStringList t;
    for (const QLineEdit* e : list.findChildren<QLineEdit*>()) t << e->text();
    return t;
  };
  const QStringList before = texts();
  for (int i = 0; i < kHeads; ++i) ShiftEveryShownValue(*preset.GetAdapterConfig(i), flip ? -1.0f : 1.0f);
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  const QStringList after = texts();
  int changed = 0;
  for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) changed += before[i] != after[i];
  CheckWork(state, changed >= kHeads * kEditsPerHead, "a rebind left shown values unwritten");
  state.counters["edits"] = benchmark::Counter(double(kHeads) * kEditsPerHead * double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadList_Rebind16Heads)->Unit(benchmark::kMicrosecond);

void BM_HeadList_PlainEditTextsFloor(benchmark::State& state) {
  std::vector<std::unique_ptr<QLineEdit>> edits;
  for (int i = 0; i < kHeads * kEditsPerHead; ++i) edits.push_back(std::make_unique<QLineEdit>());
  int flip = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < edits.size(); ++i)
      edits[i]->setText(FloatToStrFixed(float((int(i) + flip) & 1), false, 5, false));
    flip ^= 1;
  }
  bool written = true;
  for (size_t i = 0; i < edits.size(); ++i)
    written = written && edits[i]->text() == FloatToStrFixed(float((int(i) + (flip ^ 1)) & 1), false, 5, false);
  CheckWork(state, written, "the floor's texts are not the values written");
  state.counters["edits"] = benchmark::Counter(double(edits.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadList_PlainEditTextsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
