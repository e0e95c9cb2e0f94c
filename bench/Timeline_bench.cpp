// Repainting the visible window of a track that holds 100,000 commands into an offscreen
// image: only the commands in the window may cost time, wherever the window is.

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "timeline/MehrSpur_Component.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

namespace {

constexpr int64_t Sec = 10'000'000;

TSpurControlClass BenchTrackId() { return NamedClassIdentity(QStringLiteral("TBenchSpurControl")); }

class TBenchCommand;
class TBenchCommandClassInfo : public TCommandClassInfoOf<TBenchCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 961; }
  int32_t MAXAddress() const override { return 7; }
  TSpurControlClass SpurControlClass() const override { return BenchTrackId(); }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TBenchCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TBenchCommandClassInfo info(QStringLiteral("TBenchCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

class TBenchSpurControl;
class TBenchSpurControlClassInfo : public TSpurControlClassInfoOf<TBenchSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 7; }
};
class TBenchSpurControl : public TCustomSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass() {
    static const TBenchSpurControlClassInfo info(QStringLiteral("TBenchSpurControl"),
                                                 TCustomSpurControl::StaticClass());
    return &info;
  }
  TBenchSpurControl(TMehrSpurControl* O, const TSpurControlClassInfo* C) : TCustomSpurControl(O, C) {}
  std::vector<TCustomCommandClass> UsedCommandClasses() const override {
    return {TBenchCommand::StaticClass()};
  }
};

struct TBenchProject : ITimelineProject {
  TCommandListmanager Store{nullptr};
  TCommandListmanager* CommandListManager() override { return &Store; }
  int64_t ProjektLength() override { return 50'001 * Sec; }
};

// Window of state.range(0) seconds; 100,000 commands of 0.4 s, one every 0.5 s.
void BM_RepaintVisibleWindow(benchmark::State& state) {
  CreateGlobalSyncThreadAccessManager();
  auto project = std::make_unique<TBenchProject>();
  {
    TCommandListmanager& s = project->Store;
    s.Enter_CS_CommandListManager(true);
    s.SetUpdateCommands_Mode(false);
    for (int i = 0; i < 100'000; ++i) {
      TBenchCommand* c = TCustomCommand::CreateCommand<TBenchCommand>(&s);
      c->SetAddress(0);
      c->SetStartZeit(i * Sec / 2);
      c->SetDauer(4 * Sec / 10);
      if (i % 3 == 0) c->SetComment(QStringLiteral("Cue %1").arg(i));
    }
    s.SetUpdateCommands_Mode(true);
    s.Leave_CS_CommandListManager(true);
  }
  auto timeline = std::make_unique<TMehrSpurControl>();
  timeline->resize(1400, 300);
  timeline->SetProject(project.get());
  TCustomSpurControl* track = timeline->AddTrack(-1, TBenchSpurControl::StaticClass(), false, true);
  const int64_t window = state.range(0) * Sec;
  QImage image(track->size(), QImage::Format_ARGB32_Premultiplied);
  int64_t start = 0;
  int64_t painted = 0;
  for (auto _ : state) {
    // A different window each time, so no answer is cached.
    start = (start + 7'919 * Sec) % (49'000 * Sec);
    timeline->SetPositionBereich(start, window);
    QPainter p(&image);
    track->RenderTrack(&p, track->rect());
    painted += track->LastPaint_CommandsPainted;
  }
  state.counters["commands_painted"] = double(painted) / double(std::max<int64_t>(1, state.iterations()));
  timeline.reset();
  project.reset();
}
BENCHMARK(BM_RepaintVisibleWindow)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
