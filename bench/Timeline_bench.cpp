// Repainting the visible window of a project that holds 100,000 commands on four tracks into
// offscreen images: only the commands in the window may cost time, wherever the window is.
// Beside it, in the same run, a bare QPainter draws the same rectangles into the same images.

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"

#include "BenchFloor.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr int kTracks = 4;
constexpr int kCommands = 100'000;
constexpr int kPerTrack = kCommands / kTracks;
constexpr int64_t kStep = 2 * Sec;  // one command every 2 s on each track
constexpr int64_t kProjectLength = (kPerTrack + 2) * kStep;
constexpr int kWindows = 16;  // windows visited in turn, so no answer is cached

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
  int64_t ProjektLength() override { return kProjectLength; }
};

// Track t holds commands on address t, staggered by half a second per track, lasting 0.4 .. 1.6 s;
// a third carry a comment, as cues do.
void FillProject(TCommandListmanager& S) {
  // Updates suspended while creating, so the lists are built and sorted once, not per command.
  {
    const TStoreAccess access(&S, true);
    S.SetUpdateCommands_Mode(false);
    for (int t = 0; t < kTracks; ++t) {
      for (int i = 0; i < kPerTrack; ++i) {
        TBenchCommand* c = TCustomCommand::CreateCommand<TBenchCommand>(&S);
        c->SetAddress(t);
        c->SetStartZeit(i * kStep + t * Sec / 2);
        c->SetDauer((4 + (i * 7 + t) % 13) * Sec / 10);
        if (i % 3 == 0) c->SetComment(QStringLiteral("Cue %1").arg(i));
      }
    }
    S.SetUpdateCommands_Mode(true);
    S.UpdateLists(true, true);
  }
}

struct TWindow {
  int64_t Start = 0;
  std::vector<std::vector<QRect>> Rects;  // per track: what the track paints in this window
};

// The rectangles each track paints in the view now set, from a plain scan of its list.
std::vector<QRect> RectsInView(TCustomSpurControl* Track, TCommandList* List) {
  std::vector<QRect> rects;
  const int64_t from = Track->PixelToPosition(-1);
  const int64_t to = Track->PixelToPosition(Track->width() + 1);
  for (int32_t i = 0; i < List->CommandCount(); ++i) {
    TCustomCommand* c = List->GetCommand(i);
    if (c->MinPosition() <= to && c->MaxPosition() >= from) rects.push_back(Track->CommandRect(c));
  }
  return rects;
}

// Window of state.range(0) seconds on a 1400-pixel timeline.
void BM_RepaintVisibleWindow(benchmark::State& state) {
  CreateGlobalSyncThreadAccessManager();
  auto project = std::make_unique<TBenchProject>();
  FillProject(project->Store);
  auto timeline = std::make_unique<TMehrSpurControl>();
  timeline->resize(1400, 100 + kTracks * 80);
  timeline->SetProject(project.get());
  timeline->show();
  std::vector<TCustomSpurControl*> tracks;
  std::vector<TCommandList*> lists;
  for (int t = 0; t < kTracks; ++t) {
    TCustomSpurControl* track = timeline->AddTrack(-1, TBenchSpurControl::StaticClass(), false, true);
    track->SetAddress(t);
    tracks.push_back(track);
    lists.push_back(project->Store.GetCommandList(TBenchCommand::StaticClass(), t, false));
    if (!lists.back() || lists.back()->CommandCount() != kPerTrack) {
      state.SkipWithError("the store does not hold the generated commands");
      return;
    }
  }
  QApplication::processEvents();
  const int64_t window = state.range(0) * Sec;

  // Windows spread over the project; the floor's rectangles are taken before the clock runs.
  std::vector<TWindow> windows(kWindows);
  for (int w = 0; w < kWindows; ++w) {
    windows[w].Start = (int64_t(w) * 7'919 * Sec) % (kProjectLength - window - 10 * Sec);
    timeline->SetPositionBereich(windows[w].Start, window);
    if (timeline->Position() != windows[w].Start || timeline->Bereich() != window) {
      state.SkipWithError("the timeline did not take the window");
      return;
    }
    for (int t = 0; t < kTracks; ++t) windows[w].Rects.push_back(RectsInView(tracks[t], lists[t]));
  }
  std::vector<QImage> images;
  for (TCustomSpurControl* track : tracks) {
    if (track->width() < 100 || track->height() < 10) {
      state.SkipWithError("the tracks were not laid out");
      return;
    }
    images.emplace_back(track->size(), QImage::Format_ARGB32_Premultiplied);
  }

  int w = 0;
  int64_t painted = 0, floorRects = 0;
  RunAgainstFloor(
      state,
      [&] {
        timeline->SetPositionBereich(windows[w].Start, window);
        for (int t = 0; t < kTracks; ++t) {
          QPainter p(&images[t]);
          tracks[t]->RenderTrack(&p, tracks[t]->rect());
          painted += tracks[t]->LastPaint_CommandsPainted;
        }
      },
      [&] {
        for (int t = 0; t < kTracks; ++t) {
          QPainter p(&images[t]);
          p.setPen(QColor(0, 0, 0));
          p.setBrush(QColor(90, 140, 200));
          for (const QRect& r : windows[w].Rects[t]) p.drawRect(r);
          floorRects += int64_t(windows[w].Rects[t].size());
        }
      },
      [&] { w = (w + 1) % kWindows; });
  const double n = double(std::max<int64_t>(1, state.iterations()));
  state.counters["commands_painted"] = double(painted) / n;
  state.counters["floor_rects"] = double(floorRects) / n;
  state.counters["project_commands"] = kCommands;
  timeline.reset();
  project.reset();
}
BENCHMARK(BM_RepaintVisibleWindow)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
