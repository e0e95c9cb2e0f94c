// The filter catalogue: a start from a valid cache next to reading the three cache files and
// listing the registry's factory names; a full scan next to creating every factory once; a
// name lookup next to std::lower_bound on the same sorted names. The graph builder: inspecting a
// WebM next to GstDiscoverer on the same file; a reader's audio graph (a player with an appsink)
// to preroll next to a bare "uridecodebin ! appsink". No catalogue runs, so no gate pause.

#include "BenchFloor.h"
#include "BenchHome.h"
#include "BenchRunner.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

// The statics are initialised in order, once per process: the directory, then the set-up that
// points the program at it, then the returned path. Each benchmark calls this first, because the
// managers and the floor's file reads depend on the folder and on a started GStreamer.
const QString& Home() {
  static QTemporaryDir dir;
  static const bool init = [] {
    UseBenchHome(dir.path());
    // Ends in a slash because file names are appended to it directly.
    ConfigurationFolder = dir.path() + QStringLiteral("/config/");
    QDir().mkpath(ConfigurationFolder);
    EnsureGStreamer();
    return true;
  }();
  (void)init;
  static const QString path = dir.path();
  return path;
}

// The registry hands over a list that the caller must free; the owner does so on return, after
// each name has been copied into a QString.
QStringList RegistryNames() {
  QStringList names;
  const gstown::TFeatureList list(gstown::Adopt, gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY));
  for (GList* it = list.get(); it; it = it->next) names << QString::fromUtf8(GST_OBJECT_NAME(it->data));
  return names;
}

void BM_StartFromValidCache(benchmark::State& State) {
  Home();
  { TGlobal_streamingMEDIAObjectsManager first; }  // writes the cache
  int64_t lines = 0, names = 0;
  // Each pass times a manager's construction and its destruction.
  RunAgainstFloor(
      State, [] { TGlobal_streamingMEDIAObjectsManager m; },
      [&] {
        // A file that cannot be opened adds no lines, so the check below fails only when none of
        // the three gave any.
        for (const char* f : {"CurrentFilters.txt", "CurrentSources.txt", "CurrentSplitters.txt"}) {
          QFile file(ConfigurationFolder + QString::fromLatin1(f));
          if (file.open(QIODevice::ReadOnly)) lines += file.readAll().count('\n');
        }
        names += RegistryNames().size();
      });
  CheckWork(State, lines > 0 && names > 0, "the floor read no cache line or no factory name");
  // A start as timed, once more: it knows the filters the cache holds.
  TGlobal_streamingMEDIAObjectsManager started;
  CheckWork(State, started.DevEnum_DirectShowFilters().CountFilters() > 0, "a start from the cache knows no filter");
  // The sum runs over all passes, so it is divided back to one pass; the lower bound of 1 keeps a
  // run without iterations from dividing by zero.
  State.counters["cache_lines"] = double(lines) / double(std::max<int64_t>(1, State.iterations()));
}

void BM_FullScan(benchmark::State& State) {
  Home();
  int32_t filters = 0;
  int64_t created = 0;
  const auto makeEveryFactory = [&] {
    // Each element lives only until the end of its statement; a factory that cannot make one adds
    // 0 and does not stop the loop.
    for (const QString& n : RegistryNames()) created += bool(gstown::MakeElement(n.toUtf8().constData()));
  };
  // Every plugin loaded and the cache written before the first timed scan: neither side pays
  // the one-time loading.
  makeEveryFactory();
  { TGlobal_streamingMEDIAObjectsManager first; }
  // The warm-up pass counted as well. Left in, five timed passes over N factories would sum to 6N
  // and report 1.2 N for each.
  created = 0;
  RunAgainstFloor(
      State,
      [&] {
        TGlobal_streamingMEDIAObjectsManager m;
        m.UpdateFromDirectShow(true);
        filters = m.DevEnum_DirectShowFilters().CountFilters();
      },
      makeEveryFactory);
  // The count of the last scan, not a sum, so it is not divided as the floor's is.
  State.counters["filters"] = filters;
  State.counters["floor_created"] = double(created) / double(std::max<int64_t>(1, State.iterations()));
  if (filters == 0 || created == 0) State.SkipWithError("no filter was scanned or created");
}

void BM_NameLookup(benchmark::State& State) {
  Home();
  TGlobal_streamingMEDIAObjectsManager m;
  std::vector<QString> names;
  // Copied in the manager's own order, which std::lower_bound relies on: it needs the names
  // ascending by QString's operator<.
  for (const auto& e : m.SortedFilterNAMEs_DSFilters()) names.push_back(e.first);
  int64_t found = 0;
  RunAgainstFloor(
      State,
      [&] {
        // Index 0 is a hit too, hence the comparison with zero; a miss is negative.
        for (const QString& n : names) found += m.IndexOfFilterName_DSFilters(n) >= 0;
      },
      [&] {
        for (const QString& n : names) benchmark::DoNotOptimize(std::lower_bound(names.begin(), names.end(), n));
      });
  State.counters["lookups"] = double(names.size());
  State.counters["found"] = double(found) / double(std::max<int64_t>(1, State.iterations()));
  // Every name has to be found in every pass: 300 names over 10 iterations must give 3,000. An
  // empty list would meet that sum with 0, so it is refused separately.
  if (names.empty() || found != int64_t(names.size()) * int64_t(State.iterations()))
    State.SkipWithError("a listed filter name was not found");
}

// A two-second VP8 + Vorbis WebM, made once; empty when an encoder is absent.
QString WebM() {
  // The result is kept for the whole process, a failure included: after one empty path, later
  // callers skip their benchmark without another try.
  static const QString path = [] {
    const QString p = Home() + QStringLiteral("/clip.webm");
    // 50 frames at 25 a second are 2 s; 94 buffers of 1,024 samples at 48,000 a second are 2.005
    // s, so both tracks end almost together. The path stands unquoted in the launch text and so
    // must hold no blanks.
    const QByteArray d = (QStringLiteral("videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                                         "vp8enc deadline=1 ! webmmux name=m ! filesink location=") + p +
                          QStringLiteral(" audiotestsrc num-buffers=94 samplesperbuffer=1024 ! audio/x-raw,rate=48000 ! "
                                         "audioconvert ! vorbisenc ! m.")).toUtf8();
    gstown::TError err;
    gstown::TElement pipe(gstown::Sink, gst_parse_launch(d.constData(), err.out()));
    if (!pipe) return QString();
    gst_element_set_state(pipe.get(), GST_STATE_PLAYING);
    const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(pipe.get()));
    const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(pipe.get(), GST_STATE_NULL);
    // The message is null after the 60 s limit, so that is tested before its type. Only end of
    // stream means a complete file; an error gives the empty path.
    return m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS ? p : QString();
  }();
  return path;
}

void BM_InspectWebMAgainstDiscoverer(benchmark::State& State) {
  Home();
  const QString file = WebM();
  if (file.isEmpty()) return State.SkipWithError("no VP8/Vorbis encoder");
  // One builder serves all passes, while each pass makes its own informator, so no pass starts
  // from streams found by an earlier one.
  TQMT_RenderGraphBuilder builder;
  int64_t streams = 0;
  RunAgainstFloor(
      State,
      [&] {
        TQMT_MediaInformator inf(nullptr, smstFileNameURL, file, -1);
        builder.BuildRenderGraph(inf);
        streams += inf.MediaStreamCount();
      },
      [&] { benchmark::DoNotOptimize(DiscoverWithGStreamerOnly(file)); });
  State.counters["streams"] = double(streams) / double(std::max<int64_t>(1, State.iterations()));
}

// The least a player needs for the builder to work on it: a pipeline that already holds its audio
// sink, and no media data object to keep up to date.
class TBenchReader final : public TQMT_streamingMEDIA_Player_BaseClass {
 public:
  TBenchReader() {
    FPipeline = gstown::TElement(gstown::Sink, gst_pipeline_new(nullptr));
    FSink = gst_element_factory_make("appsink", "ORV AudioRenderer");
    g_object_set(FSink, "sync", FALSE, nullptr);
    // The bin takes over the sink's floating reference. FSink is therefore only borrowed and stays
    // valid as long as FPipeline holds the sink.
    gst_bin_add(GST_BIN(FPipeline.get()), FSink);
  }
  // Runs before the members are destroyed, so the pipeline is stopped while it still exists;
  // dropping a running one is an error in GStreamer.
  ~TBenchReader() override { gst_element_set_state(FPipeline.get(), GST_STATE_NULL); }
  bool Enabled() const override { return true; }
  GstElement* Graph() const override { return FPipeline.get(); }
  GstElement* AudioRenderfilter() const override { return FSink; }
  TQMT_StreamingMediaDataObject* Own_StreamingMediaDataObject() const override { return nullptr; }
  void TriggerUpdateStreamingMediaDataObject() override {}

 private:
  gstown::TElement FPipeline;
  GstElement* FSink;
};

void BM_ReaderGraphAgainstUridecodebin(benchmark::State& State) {
  Home();
  const QString file = WebM();
  if (file.isEmpty()) return State.SkipWithError("no VP8/Vorbis encoder");
  TQMT_RenderGraphBuilder builder;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, file, -1);
  builder.BuildRenderGraph(inf);  // the used filters a reader starts from
  // Full encoding turns blanks and other special characters of the path into percent escapes; a
  // bare blank would end the uri property in the launch text.
  const QByteArray bare =
      (QStringLiteral("uridecodebin uri=") + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
       QStringLiteral(" ! appsink sync=false")).toUtf8();
  int64_t ok = 0;
  RunAgainstFloor(
      State,
      [&] {
        // Made and destroyed within the pass, so the subject's time holds the pipeline's set-up
        // and shutdown, as the floor's does.
        TBenchReader reader;
        TQMT_BuildRenderGraphArgs a;
        a.Player = &reader;
        a.RenderVideo = false;
        a.ForceStreamInfoUpdate = false;
        // A negative result counts as a failed build; "prerolled" is 1 only when every pass
        // succeeded.
        ok += builder.BuildRenderGraph(inf, a) >= 0;
      },
      [&] {
        gstown::TError err;
        gstown::TElement pipe(gstown::Sink, gst_parse_launch(bare.constData(), err.out()));
        gst_element_set_state(pipe.get(), GST_STATE_PAUSED);
        // The change to PAUSED goes on in other threads; this waits until the appsink holds its
        // first buffer, the change fails or 20 s are over. Without it the floor would time only
        // the request.
        gst_element_get_state(pipe.get(), nullptr, nullptr, 20 * GST_SECOND);
        gst_element_set_state(pipe.get(), GST_STATE_NULL);
      });
  State.counters["prerolled"] = double(ok) / double(std::max<int64_t>(1, State.iterations()));
}

}  // namespace

BENCHMARK(BM_InspectWebMAgainstDiscoverer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderGraphAgainstUridecodebin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartFromValidCache)->UseManualTime()->Unit(benchmark::kMillisecond);
// A scan goes through the whole registry, so the count is fixed rather than left to the library's
// minimum time.
BENCHMARK(BM_FullScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NameLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
