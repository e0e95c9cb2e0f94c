// The open of a clip to its first frame, and the stream position every frame and every paced sample asks for, against the program clock
// it is made from (its floor in the same run).

#include "BenchFloor.h"

#include "core/Globale_Definitionen_Clock.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "video/VideoClip.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <QTemporaryDir>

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
  int64_t opens = 0;
  RunAgainstFloor(
      State,
      [&] {
        player.SetAssigned_StreamingMediaDataObject(&media);
        player.SetEnabled(true);
        while (player.LastRenderedPosition() < 0 && player.PlayerLoaded()) std::this_thread::yield();
        ++opens;
      },
      [&] {
        GstElement* p = gst_parse_launch(floor.constData(), nullptr);
        gst_element_set_state(p, GST_STATE_PAUSED);
        gst_element_get_state(p, nullptr, nullptr, 20 * GST_SECOND);
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(p);
      },
      [&] { player.SetEnabled(false); });
  State.counters["opens"] = benchmark::Counter(double(opens));
  player.Destroy();
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
