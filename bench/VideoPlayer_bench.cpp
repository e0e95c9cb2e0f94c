// The open of a clip to its first frame, and the stream position every frame and every paced sample asks for, against the program clock
// it is made from (its floor in the same run); a jump of the play position to the frame there,
// against a bare flushing accurate seek of the same file to preroll.

#include "BenchFloor.h"

#include "core/Globale_Definitionen_Clock.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "video/VideoClip.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

class TBenchEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return GetGlobalMSecClock() * 10'000; }
  int64_t ClockMS() override { return GetGlobalMSecClock(); }
};

void BM_CalcActualStreamPosition(benchmark::State& State) {
  TBenchEnvironment env;
  TQMT_VideoOnTexture_Player player(&env, 0);
  player.SetAssignedAddress(0);
  constexpr int kCalls = 1000;
  int64_t sink = 0;
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kCalls; ++i) sink += player.CalcActualStreamPosition();
      },
      [&] {
        for (int i = 0; i < kCalls; ++i) sink += GetGlobalMSecClock();
      });
  benchmark::DoNotOptimize(sink);
  State.counters["calls"] = benchmark::Counter(double(kCalls) * double(State.iterations()));
  // The position is the clock's, in stream units: at or past the clock's reading before it.
  const int64_t clockBefore = env.PlayPosition();
  const int64_t position = player.CalcActualStreamPosition();
  CheckWork(State, position >= clockBefore && position <= env.PlayPosition(), "the stream position is not the clock's");
  player.Destroy();
}
BENCHMARK(BM_CalcActualStreamPosition)->UseManualTime();

}  // namespace

namespace {

// A 3 s clip (raw I420 in Matroska) made once for the open bench.
const QString& BenchClip() {
  static QTemporaryDir dir;
  static const QString clip = [] {
    gst_init(nullptr, nullptr);
    const QString path = dir.filePath(QStringLiteral("clip.mkv"));
    lvtest::WriteNumberedClip(path);
    return path;
  }();
  return clip;
}

// Enabling a player on a clip until its first frame reached the sink, against the same file
// prerolled into fakesink by decodebin.
void BM_OpenToFirstFrame(benchmark::State& State) {
  const QString clip = BenchClip();
  TBenchEnvironment env;
  TQMT_StreamingMediaDataObject media;
  media.SetSourceType(smstFileNameURL);
  media.SetStreamVideo(true);
  media.SetSourceName(clip);
  media.SetEndPos(3 * 10'000'000LL);
  TQMT_VideoOnTexture_Player player(&env, 0);
  player.SetAssignedAddress(0);
  const QByteArray floor = ("filesrc location=" + clip + " ! decodebin ! fakesink").toUtf8();
  int64_t opens = 0, floorOpens = 0;
  bool waited = true;
  RunAgainstFloor(
      State,
      [&] {
        player.SetAssigned_StreamingMediaDataObject(&media);
        player.SetEnabled(true);
        waited = WaitUntil([&] { return player.LastRenderedPosition() >= 0 || !player.PlayerLoaded(); },
                           [] { std::this_thread::yield(); });
      },
      [&] {
        const gstown::TElement p(gstown::Sink, gst_parse_launch(floor.constData(), nullptr));
        gst_element_set_state(p.get(), GST_STATE_PAUSED);
        floorOpens += gst_element_get_state(p.get(), nullptr, nullptr, 20 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
        gst_element_set_state(p.get(), GST_STATE_NULL);
      },
      [&] {
        CheckWork(State, waited, "a loaded player drew no frame in 30 s");
        opens += player.PlayerLoaded() && player.LastRenderedPosition() >= 0;
        player.SetEnabled(false);
      });
  State.counters["opens"] = benchmark::Counter(double(opens));
  CheckWork(State, opens == int64_t(State.iterations()), "a player did not load its clip or draw its first frame");
  CheckWork(State, floorOpens == int64_t(State.iterations()), "the floor's pipeline did not preroll");
  player.Destroy();
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The play position jumps between 0.3 s and 2.7 s (farther than the delay a player catches up by
// decoding on), so each jump seeks; the sink then hands on the frame there.
class TJumpEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return Position.load(); }
  int64_t ClockMS() override { return GetGlobalMSecClock(); }
  std::atomic<int64_t> Position{0};
};

void BM_SeekToFrame(benchmark::State& State) {
  const QString clip = BenchClip();
  TJumpEnvironment env;
  TQMT_StreamingMediaDataObject media;
  media.SetSourceType(smstFileNameURL);
  media.SetStreamVideo(true);
  media.SetSourceName(clip);
  media.SetEndPos(3 * 10'000'000LL);
  TQMT_VideoOnTexture_Player player(&env, 0);
  player.SetAssignedAddress(0);
  player.SetAssigned_StreamingMediaDataObject(&media);
  player.SetEnabled(true);
  const QByteArray floorDesc = ("filesrc location=" + clip + " ! decodebin ! fakesink").toUtf8();
  const gstown::TElement floor(gstown::Sink, gst_parse_launch(floorDesc.constData(), nullptr));
  gst_element_set_state(floor.get(), GST_STATE_PAUSED);
  gst_element_get_state(floor.get(), nullptr, nullptr, 20 * GST_SECOND);
  int64_t seeks = 0, target = 0;
  bool lost = false;
  RunAgainstFloor(
      State,
      [&] {
        target = seeks % 2 ? 3'000'000 : 27'000'000;
        env.Position = target;
        player.ForceResync(false);
        const int64_t deadline = GetGlobalMSecClock() + 20'000;
        while (!(player.LastRenderedPosition() <= target && player.LastRenderedPosition() > target - 400'000)) {
          if (GetGlobalMSecClock() > deadline || !player.PlayerLoaded()) {
            lost = true;
            break;
          }
          std::this_thread::yield();
        }
        ++seeks;
      },
      [&] {
        gst_element_seek_simple(floor.get(), GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                target * 100);
        gst_element_get_state(floor.get(), nullptr, nullptr, 20 * GST_SECOND);
      });
  CheckWork(State, !lost, "the frame never came");
  State.counters["seeks"] = benchmark::Counter(double(seeks));
  gst_element_set_state(floor.get(), GST_STATE_NULL);
  player.SetEnabled(false);
  player.Destroy();
}
BENCHMARK(BM_SeekToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
