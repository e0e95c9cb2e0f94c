// The older export's two copy paths next to their floors in the same run: a 1280 x 720 BGRA frame
// through DeliverNewData (the handshake, the row copy, the push) against a memcpy of the same bytes
// plus one appsrc push of a ready buffer; and the wave destination's writes of 100 MB in 96 ms
// blocks against plain QFile writes of those blocks.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "export/QMT_DS_WaveDestFilter.h"
#include "export/QMT_DSlumaVISOStreamingSource.h"

#include <gst/app/gstappsrc.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Times two copy paths of the older export, each beside a bare floor in the same RunAgainstFloor
// call, then checks that the work arrived. For frames, both sides feed a pipeline from
// DropPipeline, and running counters stamp each frame 40 ms after the one before, so LastDropped
// can tell from a single time stamp whether the final frame came through. For the wave
// destination, both sides write a file in one temporary folder and the file sizes are the proof.
constexpr int kW = 1280, kH = 720, kFramesPerIteration = 25;

// A pipeline that drops what it gets, as fast as it comes.
gstown::TElement DropPipeline(GstElement* Source, const char* Pad) {
  gstown::TElement pipe(gstown::Sink, gst_pipeline_new(nullptr));
  GstElement* sink = gst_element_factory_make("fakesink", "drop");
  // With sync on, buffers stamped 40 ms apart would be held to their times, and the 25 frames of
  // one pass would take about a second whatever the copy costs.
  g_object_set(sink, "sync", FALSE, nullptr);
  // Both elements must sit in the same pipeline before their pads are linked, as GStreamer refuses
  // a link across separate hierarchies. The name "drop" is how LastDropped finds the sink again.
  gst_bin_add_many(GST_BIN(pipe.get()), Source, sink, nullptr);
  const gstown::TPad out(gstown::Adopt, gst_element_get_static_pad(Source, Pad));
  const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(sink, "sink"));
  gst_pad_link(out.get(), in.get());
  gst_pipeline_use_clock(GST_PIPELINE(pipe.get()), nullptr);
  gst_element_set_state(pipe.get(), GST_STATE_PLAYING);
  return pipe;
}

// The time stamp of the last buffer the pipeline's sink dropped; -1 before any.
int64_t LastDropped(GstElement* Pipe) {
  const gstown::TElement sink(gstown::Adopt, gst_bin_get_by_name(GST_BIN(Pipe), "drop"));
  GstSample* sample = nullptr;
  // The property hands out a reference of its own, which last adopts, or null before the first
  // buffer. The buffer read from it is only borrowed and lives as long as last does.
  g_object_get(sink.get(), "last-sample", &sample, nullptr);
  const gstown::TSample last(gstown::Adopt, sample);
  GstBuffer* b = last ? gst_sample_get_buffer(last.get()) : nullptr;
  return b && GST_BUFFER_PTS_IS_VALID(b) ? int64_t(GST_BUFFER_PTS(b)) : -1;
}

void BM_DeliverNewData_720p(benchmark::State& State) {
  EnsureGStreamer();
  TQMT_lumaVISOStreamingSourceFilter src;
  src.SetVideoSourceFormat(kD3DFMT_A8R8G8B8);
  src.SetVideoRect(TRECT32{0, 0, kW, kH});
  src.VideoPin().SetAvgTimePerFrame(400000);
  const gstown::TElement audio(gstown::Adopt, gst_bin_get_by_name(GST_BIN(src.Bin()), "Out1"));
  // Only Out0 gets linked below, so Out1 leaves the bin; the audio handle keeps the element alive
  // until the function ends.
  gst_bin_remove(GST_BIN(src.Bin()), audio.get());
  src.Run();
  const gstown::TElement pipe = DropPipeline(src.Bin(), "Out0");

  GstElement* bare = gst_element_factory_make("appsrc", nullptr);
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string("video/x-raw,format=BGRA,width=1280,height=720,framerate=25/1"));
  // With block on, a push waits while the appsrc queue is full, so frames of 3,686,400 bytes
  // cannot pile up without limit.
  g_object_set(bare, "caps", caps.get(), "format", GST_FORMAT_TIME, "block", TRUE, nullptr);
  const gstown::TElement barePipe = DropPipeline(bare, "src");

  const size_t bytes = size_t(kW) * kH * 4;
  std::vector<uint8_t> frame(bytes, 0x55);
  // The counters run on across passes, so time stamps keep rising. Frame 3 spans 1,200,000 to
  // 1,600,000 in 100 ns units here and is stamped 120 ms in the floor.
  int64_t n = 0, m = 0, delivered = 0;
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kFramesPerIteration; ++i, ++n)
          delivered += SUCCEEDED(src.DeliverNewData(frame.data(), int32_t(bytes), kW * 4, true, n * 400000, (n + 1) * 400000));
      },
      [&] {
        for (int i = 0; i < kFramesPerIteration; ++i, ++m) {
          GstBuffer* b = gst_buffer_new_allocate(nullptr, bytes, nullptr);
          gst_buffer_fill(b, 0, frame.data(), bytes);
          GST_BUFFER_PTS(b) = GstClockTime(m) * 40 * GST_MSECOND;
          // The push takes over the buffer, so it is not released here and each frame needs a new
          // one.
          gst_app_src_push_buffer(GST_APP_SRC(bare), b);
        }
      });
  CheckWork(State, delivered == n, "a frame was not delivered");
  // Both chains drop their last frame, at its time, within 30 s.
  const auto reached = [&](GstElement* Pipe, int64_t Frames) {
    return WaitUntil([&] { return LastDropped(Pipe) == (Frames - 1) * 40 * int64_t(GST_MSECOND); },
                     [] { std::this_thread::yield(); });
  };
  // Pushed frames are still travelling when the timing ends, hence the wait. After 500 frames the
  // last stamp must be 499 * 40 = 19,960 ms. Testing n first fails an empty run at once.
  CheckWork(State, n > 0 && reached(pipe.get(), n), "the source's frames did not reach its sink");
  CheckWork(State, m == n && reached(barePipe.get(), m), "the bare pushes did not reach their sink");
  State.counters["frames"] = benchmark::Counter(double(n));
  State.SetBytesProcessed(int64_t(n) * int64_t(bytes));
  src.Stop();
  // GStreamer wants an element in the NULL state before its last reference goes.
  for (GstElement* p : {pipe.get(), barePipe.get()}) gst_element_set_state(p, GST_STATE_NULL);
}
BENCHMARK(BM_DeliverNewData_720p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WaveDestination_100MB(benchmark::State& State) {
  QTemporaryDir dir;
  // This gives 18,432 bytes a block.
  constexpr size_t kBlock = 48000 * 4 * 96 / 1000;  // 96 ms of 48 kHz stereo 16-bit
  constexpr size_t kTotal = 100u << 20;
  std::vector<uint8_t> block(kBlock, 0x33);
  TWAVEFORMATEX fmt{1, 2, 48000, 192000, 4, 16, 0};
  const QString destFile = dir.filePath(QStringLiteral("dest.wav")), plainFile = dir.filePath(QStringLiteral("plain.raw"));
  RunAgainstFloor(
      State,
      [&] {
        TQMT_DS_DestFilter d;
        d.SetInputFormat(&fmt, sizeof fmt);
        d.SetFileName(destFile);
        d.StartStreaming();
        for (size_t done = 0; done < kTotal; done += kBlock) d.Receive(block.data(), kBlock);
        d.StopStreaming();
      },
      [&] {
        QFile f(plainFile);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (size_t done = 0; done < kTotal; done += kBlock) f.write(reinterpret_cast<const char*>(block.data()), qint64(kBlock));
        f.close();
      });
  // The loops write whole blocks until kTotal is reached: 104,857,600 bytes round up to 5,689
  // blocks, or 104,859,648 bytes.
  const qint64 data = qint64((kTotal + kBlock - 1) / kBlock * kBlock);
  // 44 bytes is the size of the plainest PCM wave header; a longer one passes too.
  CheckWork(State, QFileInfo(destFile).size() >= data + 44, "the wave file lacks blocks");
  CheckWork(State, QFileInfo(plainFile).size() == data, "the plain file lacks blocks");
  State.counters["blocks"] = benchmark::Counter(double((kTotal + kBlock - 1) / kBlock));
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_WaveDestination_100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
