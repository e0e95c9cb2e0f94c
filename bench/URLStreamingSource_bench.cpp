// A WebM over loopback HTTP through the buffered network-stream source, decoded to fakesinks,
// next to two floors in the same run: the same bytes read and decoded by "souphttpsrc !
// decodebin", and the same file decoded from disk by "filesrc ! decodebin". Each run goes to the end of the stream;
// the counters give the bytes sent per run.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "media/LoopbackStreamServer.h"
#include "media/QMT_DSURLStreamingSource.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <gst/gst.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// Makes one WebM clip on first use, serves its bytes from a loopback server and times playing them
// to the end against a plain GStreamer pipeline. Both benchmarks go through Against, which hands
// RunAgainstFloor two callables: one plays through the URL source, the other through the chosen
// floor. Each run builds a new pipeline, attaches fakesinks to the decoded pads and finishes in
// RunToEnd, whose result feeds one success flag. The clip's path and its bytes in memory are
// shared by all runs, so the two sides decode the same data.
struct TMedia {
  QTemporaryDir Dir;
  std::string File, Body;
};

// Built by the first caller and kept until the process exits; the temporary directory lives in the
// same object, so the file stays on disk as long as its path is in use. An empty Body tells the
// caller that there is no clip.
const TMedia& Media() {
  static const std::unique_ptr<TMedia> m = [] {
    EnsureGStreamer();
    auto out = std::make_unique<TMedia>();
    out->File = (out->Dir.path() + QStringLiteral("/clip.webm")).toStdString();
    // Both tracks last about ten seconds: 250 frames at 25 per second are 10 s, and 470 buffers of
    // 1024 samples at 48000 per second are 10.03 s.
    const std::string launch =
        "videotestsrc num-buffers=250 ! video/x-raw,width=320,height=240,framerate=25/1 ! vp8enc deadline=1 ! "
        "webmmux name=m ! filesink location=" + out->File +
        " audiotestsrc num-buffers=470 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! "
        "vorbisenc ! m.";
    gstown::TError err;
    gstown::TElement p(gstown::Sink, gst_parse_launch(launch.c_str(), err.out()));
    if (!p) return out;
    gst_element_set_state(p.get(), GST_STATE_PLAYING);
    const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
    gstown::TMessage done(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND,
                                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Going to NULL makes filesink close its file, so the read below gets everything that was
    // written.
    gst_element_set_state(p.get(), GST_STATE_NULL);
    std::ifstream in(out->File, std::ios::binary);
    out->Body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
  }();
  return *m;
}

// True only when the end of the stream arrives. An error message, or no message within 60 seconds,
// gives false.
bool RunToEnd(GstElement* Pipeline) {
  if (gst_element_set_state(Pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(Pipeline));
  const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  gst_element_set_state(Pipeline, GST_STATE_NULL);
  return m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
}

void LinkPadsToFakesinks(GstElement* Pipeline, GstElement* From) {
  gstown::ForEachPad(
      From,
      [Pipeline](gstown::TPad Out) {
        const gstown::TElement sink = gstown::MakeElement("fakesink");
        if (!sink) return;
        // Without clock sync the sink takes buffers as fast as they are decoded; otherwise a run
        // would last as long as the clip plays.
        g_object_set(sink.get(), "sync", FALSE, nullptr);
        gst_bin_add(GST_BIN(Pipeline), sink.get());
        const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(sink.get(), "sink"));
        gst_pad_link(Out.get(), in.get());
      },
      true);
}

bool ThroughURLSource(const std::string& URL) {
  gstown::TElement p(gstown::Sink, gst_pipeline_new(nullptr));
  gstown::TElement bin = TQMT_WMFStreamingSourceFilter::Create(nullptr);
  TQMT_WMFStreamingSourceFilter* f = TQMT_WMFStreamingSourceFilter::Of(bin.get());
  f->JoinFilterGraph(p.get());
  if (f->Load(QString::fromStdString(URL)) < 0) return false;
  // The pads are walked once, with no handler for later ones, so this has to follow Load and come
  // before the pipeline starts.
  LinkPadsToFakesinks(p.get(), f->Bin());
  return RunToEnd(p.get());
}

void OnDecodedPad(GstElement* Decode, GstPad* Pad, gpointer) {
  const gstown::TElement pipeline(gstown::Adopt, GST_ELEMENT(gst_element_get_parent(Decode)));
  const gstown::TElement sink = gstown::MakeElement("fakesink");
  if (!pipeline || !sink) return;
  g_object_set(sink.get(), "sync", FALSE, nullptr);
  gst_bin_add(GST_BIN(pipeline.get()), sink.get());
  // The pipeline is already changing state when decodebin exposes a pad, and a newly added element
  // starts in NULL; without this the sink would not accept data.
  gst_element_sync_state_with_parent(sink.get());
  const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(sink.get(), "sink"));
  gst_pad_link(Pad, in.get());
}

// The source's bytes decoded by decodebin into fakesinks.
bool DecodedFrom(const char* Source, const std::string& Location) {
  gstown::TElement p(gstown::Sink, gst_pipeline_new(nullptr));
  const gstown::TElement src = gstown::MakeElement(Source);
  const gstown::TElement decode = gstown::MakeElement("decodebin");
  if (!src || !decode) return false;
  g_object_set(src.get(), "location", Location.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(p.get()), src.get(), decode.get(), nullptr);
  gst_element_link(src.get(), decode.get());
  // decodebin has no source pads until it has recognised the stream, so the sinks are linked from
  // this signal, connected before the start.
  g_signal_connect(decode.get(), "pad-added", G_CALLBACK(OnDecodedPad), nullptr);
  return RunToEnd(p.get());
}

bool DecodedFromDisk(const std::string& File) { return DecodedFrom("filesrc", File); }

bool DecodedOverHTTP(const std::string& URL) { return DecodedFrom("souphttpsrc", URL); }

template <class Floor>
void Against(benchmark::State& State, Floor&& RunFloor) {
  const TMedia& m = Media();
  if (m.Body.empty()) {
    State.SkipWithError("no WebM encoder");
    return;
  }
  lvtest::TLoopbackStreamServer server(m.Body, 0);
  const std::string url = server.URL("/live.nsv/");
  bool ok = true;
  // The run stands left of && so that it still takes place after an earlier failure, while ok
  // stays false once any run has failed.
  RunAgainstFloor(
      State, [&] { ok = ThroughURLSource(url) && ok; }, [&] { ok = RunFloor(url, m.File) && ok; });
  if (!ok) State.SkipWithError("a run did not reach the end of the stream");
  State.counters["bytes"] = benchmark::Counter(double(m.Body.size()));
  // Counts one pass over the clip per iteration: 3 iterations of a 2,000,000 byte clip give
  // 6,000,000 bytes.
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(m.Body.size()));
}

void BM_URLSourceAgainstSouphttpsrcDecoded(benchmark::State& State) {
  Against(State, [](const std::string& URL, const std::string&) { return DecodedOverHTTP(URL); });
}

void BM_URLSourceAgainstDecodingFromDisk(benchmark::State& State) {
  Against(State, [](const std::string&, const std::string& File) { return DecodedFromDisk(File); });
}

}  // namespace

BENCHMARK(BM_URLSourceAgainstSouphttpsrcDecoded)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_URLSourceAgainstDecodingFromDisk)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
