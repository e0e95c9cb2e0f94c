// One value graph of the fade-values editor, 600 px wide, over a list of 20 colour fades, next to
// its floor in the same run: 601 fade evaluations of the same list plus one antialiased line
// segment per column into the same kind of image.

#include "BenchProgramMain.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "editors/Frame_CustomSubtrackValueEdit.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/ScrollZoomBar.h"
#include "visual_tracks/VisualTracks_Hooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <chrono>
#include <vector>

namespace {

// Times the widget's own painting of a value graph and, in the same pass, a hand-written loop that
// evaluates the same command list and draws straight lines. Setup fills a store with fades and
// points a scroll bar and the frame at them. The loop then paints both graphs into one shared
// image, wiped before each. Only the frame's painting is reported as iteration time; the
// hand-written loop shows up in the counters.
constexpr int64_t kSec = 10'000'000;
constexpr int kWidth = 600, kHeight = 100, kCommands = 20;

void BM_FadeValueGraph600px(benchmark::State& State) {
  TCustomCommandClass colour = nullptr;
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->ClassName() == QLatin1String("TLumaVISOObjectFadeColorRGBCommand")) colour = c;
  if (colour == nullptr) {
    State.SkipWithError("no colour fade class");
    return;
  }
  // Declared before the commands, bar and frame that point into it, so it is destroyed after them.
  TCommandListmanager store(nullptr, nullptr);
  std::vector<TCustomSubTrackFadeValuesCommand*> commands;
  {
    TStoreAccess access(&store, true);
    for (int i = 0; i < kCommands; ++i) {
      auto* c = static_cast<TCustomSubTrackFadeValuesCommand*>(colour->Create(&store));
      c->SetAddress(1);
      // Fades start every 2 s and last 1 s, so fade 10 runs from 20 s to 21 s and a 1 s gap
      // follows it.
      c->SetStartZeit(i * 2 * kSec);
      c->SetDauer(kSec);
      c->SetValue(0, float(i % 2));
      // Modes 0 to 4 come round four times in 20 fades, so the timing doesn't hang on one
      // interpolation.
      c->SetInterpolation(i % 5);
      commands.push_back(c);
    }
  }
  TCustomSubTrackFadeValuesCommand* edited = commands[kCommands / 2];
  TCommandList* list = edited->GetParentCommandList();
  TScrollZoomBar bar;
  bar.SetMax(kCommands * 2 * kSec);
  bar.SetMin(0);
  bar.SetPosition(0);
  // The range is 40 s, the whole list, so each fade covers about 15 of the 600 columns.
  bar.SetBereich(kCommands * 2 * kSec);
  TFrame_CustomSubtrackValueEdit frame(nullptr, &bar);
  frame.SetAssigned_Command(edited);
  frame.SetAssigned_ValueIndex(0);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

  using TClock = std::chrono::steady_clock;
  double subjectTotal = 0, floorTotal = 0, sink = 0;
  std::array<float, 4> values{}, defaults{};
  for (auto _ : State) {
    // Taken before the first clock reading and held through both paintings, so its cost is in
    // neither time.
    TStoreAccess access(&store, false);
    image.fill(Qt::white);
    const TClock::time_point t0 = TClock::now();
    {
      // The inner block destroys the painter before the clock is read, so ending the painting is
      // timed too.
      QPainter p(&image);
      frame.PaintSimulation(p, kWidth, kHeight);
    }
    const TClock::time_point t1 = TClock::now();
    image.fill(Qt::white);
    const TClock::time_point t2 = TClock::now();
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, true);
      QPen pen(QColor(0, 0x80, 0x80));
      pen.setWidthF(0.9);
      p.setPen(pen);
      const int64_t step = bar.Bereich() / kWidth;
      QPointF last(-1, kHeight / 2.0);
      // Starts one column early: 601 evaluations, but 599 segments, as nothing is drawn until x is
      // 1.
      for (int x = -1; x < kWidth; ++x) {
        CalcSubTrackFadeValueAt(list, bar.Position() + int64_t(x) * step, values.data(), defaults.data(), 3, 0);
        // Value 0 lands on y 100 and value 1 on y 20.
        const QPointF now(x, kHeight - values[0] * 80.0);
        if (x > 0) p.drawLine(last, now);
        last = now;
      }
    }
    const TClock::time_point t3 = TClock::now();
    sink += values[0];
    const double subject = std::chrono::duration<double>(t1 - t0).count();
    subjectTotal += subject;
    floorTotal += std::chrono::duration<double>(t3 - t2).count();
    State.SetIterationTime(subject);
  }
  benchmark::DoNotOptimize(sink);
  const double n = double(State.iterations());
  State.counters["columns"] = benchmark::Counter(kWidth);
  State.counters["commands"] = benchmark::Counter(kCommands);
  if (n > 0) State.counters["floor_us"] = benchmark::Counter(floorTotal / n * 1e6);
  if (floorTotal > 0) State.counters["ratio"] = benchmark::Counter(subjectTotal / floorTotal);
}
// The count is fixed because manual time leaves out the floor's share of each iteration.
BENCHMARK(BM_FadeValueGraph600px)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWidgetBenchmarks(
      argc, argv,
      [] {
        CreateGlobalSyncThreadAccessManager();
        SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
        if (!QMT_Renderer_Types_Startup()) return false;
        // Installed last, so a failed renderer startup returns with no hooks in place.
        InstallVisualTracksHooks();
        return true;
      },
      [] { RemoveVisualTracksHooks(); });
}
