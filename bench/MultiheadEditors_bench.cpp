// Rebinding the head list of a 16-head preset (every head editor refreshed, as the multi-head
// editor does after each applied change) against its floor: formatting and writing the same
// number of edit texts straight into plain line edits.
#include "BenchProgramMain.h"

#include "core/Globale_Definitionen_Text.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"

#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

constexpr int kHeads = 16;
// The numeric edits a head editor writes per refresh: 10 offsets, 4 corrections, 4 positions,
// the viewing angle and 23 colour values.
constexpr int kEditsPerHead = 10 + 4 + 4 + 1 + 23;

void BM_HeadList_Rebind16Heads(benchmark::State& state) {
  TQMT_MultiAdapterPresentationConfiguration_Preset preset(nullptr);
  preset.SetAdaptersCount(kHeads);
  TQMT_MultiAdapterPresentationConfiguration_Preset* ref = &preset;
  TFrame_Multihead_HeadList_Editor list;
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  int flip = 0;
  for (auto _ : state) {
    // A changed value per head, so every refresh really rewrites a text.
    for (int i = 0; i < kHeads; ++i) preset.GetAdapterConfig(i)->Offset_CamViewingAngle = float(flip);
    flip ^= 1;
    list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  }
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
  state.counters["edits"] = benchmark::Counter(double(edits.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadList_PlainEditTextsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
