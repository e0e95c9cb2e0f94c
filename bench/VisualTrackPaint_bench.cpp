// One paint of a 1920 px object track with 200 objects (waveform from a fake read-out, comment
// strips, preload brackets, fade-area lines; with argument 1 also the audio row's two channel
// level rows) against a bare QPainter drawing 200 blocks with a
// thumbnail-sized picture and a label text each into the same image.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_Projekt.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_SpurControls.h"
#include "visual_tracks/VisualTracks_Hooks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kSec = 10'000'000;
constexpr int kObjects = 200;

// Only the project length and the command list are real here. The 2000 s reach past the last
// object, which starts at 199 * 5 + 2 = 997 s and ends at 1001 s.
struct TBenchProject : ITimelineProject {
  TCommandListmanager Store{nullptr};
  TCommandListmanager* CommandListManager() override { return &Store; }
  int64_t ProjektLength() override { return 2000 * kSec; }
};

struct TRamp : IVisualTracksWaveformOverview {
  bool ReadGraphicDataSamples(const TCustomCommand*, int32_t Pixels, int64_t, int64_t, int32_t ChannelCount,
                              float* Mono, float* Channels) override {
    for (int32_t i = 0; i < Pixels; ++i) {
      Mono[i] = float(i % 64) / 64.0f;
      // Channels are interleaved per pixel: with two channels, pixel 3 fills entries 6 and 7. The
      // ramp restarts every 64 pixels and peaks at 63/64, so it stays below 1.
      for (int32_t c = 0; c < ChannelCount; ++c) Channels[i * ChannelCount + c] = Mono[i];
    }
    return true;
  }
};

void BM_PaintObjectTrack1920(benchmark::State& State) {
  CreateGlobalSyncThreadAccessManager();
  InstallVisualTracksHooks();
  TRamp ramp;
  SetVisualTracksWaveformOverview(&ramp);
  auto project = std::make_unique<TBenchProject>();
  TCommandListmanager& s = project->Store;
  {
    // The access ends with this block, so the store is filled and released before the timeline is
    // built on it.
    const TStoreAccess access(&s, true);
    for (int i = 0; i < kObjects; ++i) {
      auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&s);
      c->SetAddress(0);
      // Object i covers 5i + 2 to 5i + 6 s, which leaves one second free before the next object
      // starts.
      c->SetStartZeit(i * 5 * kSec + 2 * kSec);
      c->SetDauer(4 * kSec);
      c->SetPreloadTime(kSec);
      c->SetASCTime_MoveStartZeit(kSec);
      c->SetASCTime_MoveDauer(kSec);
      // Each object gets a different colour value; from i = 64 the sum carries into the next byte
      // (0xC0 + 64 = 0x100).
      c->SetCommentColor(0x0000C0u + uint32_t(i));
      c->SetLayoutType(lvlt3DModel);
      c->SetThreeDeeModelFile(QStringLiteral("/show/models/object_%1.x").arg(i));
      c->SetStreamAudio(true);
    }
  }
  auto timeline = std::make_unique<TMehrSpurControl>();
  timeline->resize(2400, 300);
  timeline->SetProject(project.get());
  auto* track = static_cast<TLumaVISOObjectSpurControl*>(
      timeline->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true));
  timeline->show();
  QApplication::processEvents();
  // The first layout shows how much width the track loses to the rest of the control. If it came
  // out 2100 wide, the control becomes 2400 + 1920 - 2100 = 2220 wide. The events have to run
  // before the width is read and again before the image takes its size.
  timeline->resize(2400 + 1920 - track->width(), 300);
  QApplication::processEvents();
  timeline->SetPositionBereich(0, kObjects * 5 * kSec);
  if (State.range(0) == 1) {
    track->AudioChannelCount = [] { return 2; };
    const int32_t row = track->FSubTrackSettings.RowOfClass(VisualCommandClassByName(QStringLiteral("TLumaVISOAudioVolumeCommand")));
    track->FSubTrackSettings.SetSubTrackVisible(row, true);
    // The row was only switched on above; the rows are laid out again at the current height before
    // anything is painted.
    track->FSubTrackSettings.Layout(track->height());
  }
  QImage image(track->size(), QImage::Format_ARGB32_Premultiplied);
  QImage thumb(16, 16, QImage::Format_ARGB32_Premultiplied);
  thumb.fill(Qt::darkCyan);
  // At 1920 px this is 9.6 px per object, so block 3 starts at x = 28 and is 8 px wide.
  const double perObject = double(track->width()) / kObjects;
  RunAgainstFloor(
      State,
      [&] {
        // Both sides open and close their own painter, so that cost is in both times.
        QPainter p(&image);
        track->RenderTrack(&p, track->rect());
      },
      [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (int i = 0; i < kObjects; ++i) {
          const int x = int(i * perObject);
          const QRect r(x, 20, std::max(1, int(perObject) - 1), 60);
          p.fillRect(r, QColor(0x80, 0x80, 0x80, 0x50));
          p.drawImage(QRect(x + 2, 22, 16, 16), thumb);
          p.drawText(r, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("3D-Model: object_%1.x").arg(i));
        }
      });
  State.counters["track_px"] = double(track->width());
  State.counters["painted"] = double(track->LastPaint_CommandsPainted);
  CheckWork(State, track->LastPaint_CommandsPainted >= kObjects, "the track did not paint every object");
  // The track pointer ends with the timeline, so the counters and the check above must come first.
  // The timeline goes before the project it points to.
  timeline.reset();
  project.reset();
  // The hook holds the address of a local, which must not outlive this call.
  SetVisualTracksWaveformOverview(nullptr);
}

}  // namespace

BENCHMARK(BM_PaintObjectTrack1920)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The platform is chosen when QApplication is constructed, so the default is set before it; a
  // value already in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
