// The buffered network-stream source against a loopback HTTP server sending a generated WebM:
// what it shows while it buffers, its state table, the samples it hides after a state change,
// the names it refuses, and that leaving the graph closes the connection.

#include "common/GstPipeline.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "media/LoopbackStreamServer.h"
#include "media/QMT_DSURLStreamingSource.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

using namespace lvtest;
using namespace URLSourceResults;

// A child that reports the end of a preroll while its bin goes from NULL to READY, as the
// reader's decoder can from its own thread.
struct TLateAsyncDone {
  // GObject casts one pointer between a type and its parent, so the parent instance has to be the
  // first member; the same holds for the class structure below.
  GstElement Parent;
};
struct TLateAsyncDoneClass {
  GstElementClass Parent;
};
// Generates lv_late_async_done_get_type and lv_late_async_done_parent_class, and refers to the
// class_init and init functions of the same prefix, so all these names have to agree.
G_DEFINE_TYPE(TLateAsyncDone, lv_late_async_done, GST_TYPE_ELEMENT)

static GstStateChangeReturn LateAsyncDoneChange(GstElement* E, GstStateChange T) {
  // Posted before chaining up, so the message reaches the bin while the bin is still inside its
  // own change from NULL to READY. The post takes over the message's reference.
  if (T == GST_STATE_CHANGE_NULL_TO_READY)
    gst_element_post_message(E, gst_message_new_async_done(GST_OBJECT(E), GST_CLOCK_TIME_NONE));
  return GST_ELEMENT_CLASS(lv_late_async_done_parent_class)->change_state(E, T);
}
static void lv_late_async_done_class_init(TLateAsyncDoneClass* K) {
  GST_ELEMENT_CLASS(K)->change_state = LateAsyncDoneChange;
}
// Empty since an instance holds nothing of its own, but G_DEFINE_TYPE needs the function to exist.
static void lv_late_async_done_init(TLateAsyncDone*) {}

namespace {

// Encodes the clip on the first call and returns the same bytes from memory afterwards. An empty
// string means that an element is absent or the encoding or reading failed; that result is kept
// for the whole run too, and SetUp turns it into a skip.
const std::string& StreamBody() {
  static const std::string body = [] {
    EnsureGStreamer();
    // The pipeline below uses only the first three. The other two are looked up here as well so
    // that their absence gives the same empty body.
    for (const char* f : {"vp8enc", "vorbisenc", "webmmux", "souphttpsrc", "queue2"}) {
      const gstown::TGstObject<GstElementFactory> k(gstown::Adopt, gst_element_factory_find(f));
      if (!k) return std::string();
    }
    // The two sources are matched in length: 75 frames at 25 per second are 3 s, and 141 buffers
    // of 1024 samples at 48000 per second are 144384 / 48000, about 3.01 s.
    const QString file = NewTempDir(QStringLiteral("urlsource")) + QStringLiteral("/live.webm");
    // 3 s of picture and sound.
    if (!RunPipeline(QStringLiteral("videotestsrc num-buffers=75 ! video/x-raw,width=160,height=120,framerate=25/1 ! "
                                    "vp8enc deadline=1 ! webmmux name=m ! filesink location=") +
                     file +
                     QStringLiteral(" audiotestsrc num-buffers=141 samplesperbuffer=1024 ! "
                                    "audio/x-raw,rate=48000,channels=2 ! audioconvert ! vorbisenc ! m.")))
      return std::string();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray all = in.readAll();
    // The size is passed along because WebM is binary: a zero byte would end a string built from
    // the pointer alone.
    return std::string(all.constData(), size_t(all.size()));
  }();
  return body;
}

// Polls P every 10 ms until it holds or MS milliseconds are over. P runs many times on the calling
// thread, so it may also collect what it sees on the way.
template <class Pred>
bool WaitFor(Pred P, int MS = 30'000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(MS);
  while (std::chrono::steady_clock::now() < end) {
    if (P()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, so that a condition which came true during the final sleep still counts.
  return P();
}

class URLSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs.
    if (StreamBody().empty()) GTEST_SKIP() << "an encoder, souphttpsrc or queue2 is absent";
  }
  void TearDown() override {
    // Pipeline is null when the test was skipped or never called Open. Elements have to be back in
    // NULL before their last reference goes.
    if (Pipeline) gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
  }

  // A filter in a pipeline of its own, loaded from Server.
  TQMT_WMFStreamingSourceFilter* Open(TLoopbackStreamServer& Server) {
    Pipeline = gstown::TElement(gstown::Sink, gst_pipeline_new(nullptr));
    gstown::TElement bin = TQMT_WMFStreamingSourceFilter::Create(nullptr);
    TQMT_WMFStreamingSourceFilter* f = TQMT_WMFStreamingSourceFilter::Of(bin.get());
    // The local bin reference ends with this function. Being in Pipeline is what keeps the bin,
    // and the returned filter with it, alive for the caller.
    f->JoinFilterGraph(Pipeline.get());
    EXPECT_EQ(f->Load(QString::fromStdString(Server.URL("/live.nsv/"))), S_OK_);
    return f;
  }
  // Each pad into a sink of the pipeline: the video pad into an appsink when asked, the rest into
  // fakesinks.
  GstAppSink* Connect(TQMT_WMFStreamingSourceFilter* F, bool Sync, bool VideoToApp = true) {
    GstAppSink* video = nullptr;
    gstown::ForEachPad(F->Bin(), [&](gstown::TPad Pad) {
      GstPad* pad = Pad.get();
      // Nothing is linked or flowing yet, so the pad is asked what it can produce. The name of the
      // first structure tells picture from sound, whatever the order of the pads.
      const gstown::TCaps caps(gstown::Adopt, gst_pad_query_caps(pad, nullptr));
      const bool isVideo = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0))) ==
                           QLatin1String("video/x-raw");
      GstElement* sink = gst_element_factory_make(isVideo && VideoToApp ? "appsink" : "fakesink", nullptr);
      g_object_set(sink, "sync", Sync, nullptr);
      // The bin takes over the floating reference of the new sink, so the plain pointer returned
      // as video is valid as long as Pipeline holds it.
      gst_bin_add(GST_BIN(Pipeline.get()), sink);
      const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(sink, "sink"));
      EXPECT_EQ(gst_pad_link(pad, in.get()), GST_PAD_LINK_OK);
      if (isVideo && VideoToApp) video = GST_APP_SINK(sink);
    }, true);
    return video;
  }

  gstown::TElement Pipeline;
};

TEST_F(URLSource, OffersDecodedPadsAndShowsItsBufferingUntilTheStreamIsIn) {
  TLoopbackStreamServer server(StreamBody(), 1500);
  gstown::TElement lone = TQMT_WMFStreamingSourceFilter::Create(nullptr);
  EXPECT_EQ(TQMT_WMFStreamingSourceFilter::Of(lone.get())->ActualInfos(), QStringLiteral("ORV URL-reader..."));
  // Open has not run yet, so this asks about a null element.
  EXPECT_EQ(TQMT_WMFStreamingSourceFilter::Of(Pipeline.get()), nullptr);

  TQMT_WMFStreamingSourceFilter* f = Open(server);
  EXPECT_EQ(f->GetCurFile(), QString::fromStdString(server.URL("/live.nsv/")));
  ASSERT_EQ(f->NumOutputs(), 2u);
  EXPECT_NE(gstown::TPad(gstown::Adopt, gst_element_get_static_pad(f->Bin(), "Out0")).get(), nullptr);
  EXPECT_NE(gstown::TPad(gstown::Adopt, gst_element_get_static_pad(f->Bin(), "Out1")).get(), nullptr);
  GstAppSink* video = Connect(f, true);
  ASSERT_NE(video, nullptr);
  gst_element_set_state(Pipeline.get(), GST_STATE_PLAYING);

  // Takes " Buffering: 7%" as well as " Buffering: 42%  (3s remainig)", where two spaces come
  // before the bracket; the spelling has to match the filter's text letter for letter.
  const QRegularExpression buffering(QStringLiteral("^ Buffering: \\d{1,3}%(  \\(\\d+s remainig\\))?$"));
  std::set<QString> seen;
  bool sawBuffering = false;
  // Each poll records the text before testing for the end, so the checks below cover both phases.
  // The buffering text has to stay up longer than the 10 ms between polls to be seen for certain.
  ASSERT_TRUE(WaitFor([&] {
    const QString t = f->ActualInfos();
    seen.insert(t);
    sawBuffering = sawBuffering || buffering.match(t).hasMatch();
    return t == QLatin1String(" Buffer: 100%");
  }, 60'000)) << "last: " << f->ActualInfos().toStdString();
  EXPECT_TRUE(sawBuffering);
  for (const QString& t : seen)
    EXPECT_TRUE(buffering.match(t).hasMatch() || t.startsWith(QLatin1String(" Buffer: "))) << t.toStdString();

  // What the player's info text shows of it.
  EXPECT_EQ(URLSourceInfoLine(Pipeline.get()), QStringLiteral("\r\n Buffer: 100%"));
  EXPECT_EQ(URLSourceInfoLine(lone.get()), QString());
  const gstown::TSample s(gstown::Adopt, gst_app_sink_try_pull_sample(video, 10 * GST_SECOND));
  ASSERT_TRUE(s);
  // The string belongs to the caps of the sample, so it is valid only while s lives.
  const gchar* format = gst_structure_get_string(gst_caps_get_structure(gst_sample_get_caps(s.get()), 0), "format");
  EXPECT_TRUE(QStringList({"YUY2", "BGRx", "RGB16", "RGB15"}).contains(QString::fromUtf8(format))) << format;
}

TEST_F(URLSource, FollowsItsStateTableAndStoppingOnlyPausesTheReader) {
  TLoopbackStreamServer server(StreamBody(), 0);
  gstown::TElement lone = TQMT_WMFStreamingSourceFilter::Create(nullptr);
  TQMT_WMFStreamingSourceFilter* none = TQMT_WMFStreamingSourceFilter::Of(lone.get());
  // With nothing loaded, Run and Stop fail while Pause succeeds.
  EXPECT_EQ(none->Run(), E_FAIL_);
  EXPECT_EQ(none->Pause(), S_OK_);
  EXPECT_EQ(none->Stop(), E_FAIL_);

  TQMT_WMFStreamingSourceFilter* f = Open(server);
  // The reader already runs after Load, before anything has changed the filter's state.
  EXPECT_EQ(f->ReaderState(), TQMT_FilterState::State_Running);
  Connect(f, false, false);
  // The sinks take whatever comes while the filter alone changes state.
  gstown::ForEachElement(GST_BIN(Pipeline.get()), [&](gstown::TElement E) {
    GstElement* sink = E.get();
    // The filter's own bin is left alone, as the steps below are to drive it.
    if (sink == f->Bin()) return;
    // Without async the sink reaches PLAYING without waiting for a first buffer, and the lock
    // keeps later state changes of the pipeline away from it.
    g_object_set(sink, "async", FALSE, nullptr);
    gst_element_set_locked_state(sink, TRUE);
    gst_element_set_state(sink, GST_STATE_PLAYING);
  });
  // The reader prerolls on its own threads: its decoder's async done could reach the bin while
  // the bin was busy going from NULL to READY (on a loaded host it did, one run in eight). A
  // child that reports such a done right then must not stop the Pause at READY.
  GstElement* late = GST_ELEMENT(g_object_new(lv_late_async_done_get_type(), nullptr));
  // Has to be in the bin before the first step, because it reports only on the way from NULL to
  // READY.
  ASSERT_TRUE(gst_bin_add(GST_BIN(f->Bin()), late));

  using S = TQMT_FilterState;
  struct TStep {
    int32_t (TQMT_WMFStreamingSourceFilter::*Op)();
    const char* Name;
    int32_t Result;
    S Filter, Reader;
  };
  // Each row starts from the state the row before it left, so the order matters. Pausing twice is
  // accepted, but running or stopping twice fails. Stop leaves the filter stopped and the reader
  // only paused, from where the last row runs both again.
  const TStep steps[] = {
      {&TQMT_WMFStreamingSourceFilter::Pause, "Pause", S_OK_, S::State_Paused, S::State_Paused},
      {&TQMT_WMFStreamingSourceFilter::Pause, "Pause again", S_OK_, S::State_Paused, S::State_Paused},
      {&TQMT_WMFStreamingSourceFilter::Run, "Run", S_OK_, S::State_Running, S::State_Running},
      {&TQMT_WMFStreamingSourceFilter::Run, "Run again", E_FAIL_, S::State_Running, S::State_Running},
      {&TQMT_WMFStreamingSourceFilter::Stop, "Stop", S_OK_, S::State_Stopped, S::State_Paused},
      {&TQMT_WMFStreamingSourceFilter::Stop, "Stop again", E_FAIL_, S::State_Stopped, S::State_Paused},
      {&TQMT_WMFStreamingSourceFilter::Run, "Run after Stop", S_OK_, S::State_Running, S::State_Running},
  };
  for (const TStep& s : steps) {
    EXPECT_EQ((f->*s.Op)(), s.Result) << s.Name;
    EXPECT_EQ(f->GetState(), s.Filter) << s.Name;
    EXPECT_EQ(f->ReaderState(), s.Reader) << s.Name;
  }
  // Because the reader was only paused, the pads and the one connection outlast the Stop.
  EXPECT_EQ(f->NumOutputs(), 2u);
  EXPECT_EQ(server.ClosedByClient(), 0);
}

TEST_F(URLSource, TheFirstSamplesAfterAStateChangeAreDeliveredButNotShown) {
  TLoopbackStreamServer server(StreamBody(), 0);
  TQMT_WMFStreamingSourceFilter* f = Open(server);
  GstAppSink* video = Connect(f, false);
  ASSERT_NE(video, nullptr);
  gst_element_set_state(Pipeline.get(), GST_STATE_PLAYING);
  std::vector<bool> hidden;
  // 20 of the 75 frames, so the end of the stream is not reached.
  for (int i = 0; i < 20; ++i) {
    const gstown::TSample s(gstown::Adopt, gst_app_sink_try_pull_sample(video, 10 * GST_SECOND));
    ASSERT_TRUE(s) << "sample " << i;
    // The flag marks a buffer that is decoded but not meant for display; the appsink still hands
    // it over.
    hidden.push_back(GST_BUFFER_FLAG_IS_SET(gst_sample_get_buffer(s.get()), GST_BUFFER_FLAG_DECODE_ONLY));
  }
  // The prerolled one (paused), then three after the run began; none after the first shown.
  const auto firstShown = std::find(hidden.begin(), hidden.end(), false);
  // One prerolled and three later samples take indices 0 to 3, so the first shown one is at index
  // 4 or after.
  EXPECT_GE(firstShown - hidden.begin(), 4);
  // Searches on from the first shown sample: four hidden and then sixteen shown pass, while a
  // hidden one among those sixteen fails.
  EXPECT_EQ(std::find(firstShown, hidden.end(), true), hidden.end());
}

struct TRefusedCase {
  const char* Name;
  std::string Path;  // on the server; empty: the whole URL is Other
  const char* Other;
  const char* Logged;  // in the log, or nullptr
};

class URLSourceRefuses : public URLSource, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(URLSourceRefuses, AndKeepsNoPads) {
  TLoopbackStreamServer server(StreamBody(), 0);
  // Set up for each case, though only NotFound asks for this path.
  server.Refuse("/gone.nsv/");
  const TRefusedCase& c = GetParam();
  // Other is null in the cases that have a Path, so it may be read only when Path is empty.
  QString url = c.Path.empty() ? QString::fromLatin1(c.Other) : QString::fromStdString(server.URL(c.Path));
  // The server's port is known only at run time, so the parameter carries the word PORT in its
  // place; a URL without it stays as it is.
  url.replace(QStringLiteral("PORT"), QString::number(server.Port()));
  TLogCapture log;
  gstown::TElement bin = TQMT_WMFStreamingSourceFilter::Create(nullptr);
  TQMT_WMFStreamingSourceFilter* f = TQMT_WMFStreamingSourceFilter::Of(bin.get());
  EXPECT_LT(f->Load(url), 0);
  EXPECT_EQ(f->NumOutputs(), 0u);
  // A refused Load leaves no child behind in the bin, and the info text is again that of a filter
  // never loaded.
  EXPECT_EQ(GST_BIN_NUMCHILDREN(GST_BIN(bin.get())), 0);
  EXPECT_EQ(f->ActualInfos(), QStringLiteral("ORV URL-reader..."));
  if (c.Logged) EXPECT_TRUE(log.Contains(QString::fromLatin1(c.Logged)));
}

// The Name of a case becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores. A null Logged leaves the log unchecked.
INSTANTIATE_TEST_SUITE_P(
    Names, URLSourceRefuses,
    ::testing::Values(TRefusedCase{"OtherScheme", "", "mms://127.0.0.1:PORT/live.nsv/", "no reader for \"mms\" streams"},
                      TRefusedCase{"NoStreamName", "/clip.webm", nullptr, nullptr},
                      TRefusedCase{"NotFound", "/gone.nsv/", nullptr, ") failed: "},
                      TRefusedCase{"NobodyListens", "", "http://127.0.0.1:1/live.nsv/", ") failed: "}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(URLSource, LeavingTheGraphClosesTheConnectionAndFreesThePads) {
  TLoopbackStreamServer server(StreamBody(), 20'000);  // still sending when it leaves
  TQMT_WMFStreamingSourceFilter* f = Open(server);
  ASSERT_EQ(f->NumOutputs(), 2u);
  // Leaving drops the pipeline's hold on the bin. This reference keeps the bin and its filter
  // alive for the checks that follow.
  gstown::TElement keep(gstown::AddRef, f->Bin());
  f->JoinFilterGraph(nullptr);
  EXPECT_EQ(GST_OBJECT_PARENT(keep.get()), nullptr);
  EXPECT_EQ(f->NumOutputs(), 0u);
  EXPECT_EQ(keep.get()->numsrcpads, 0u);
  EXPECT_EQ(f->ReaderState(), TQMT_FilterState::State_Stopped);
  // The server learns of the close on its own side of the connection, a little later, hence the
  // wait.
  EXPECT_TRUE(WaitFor([&] { return server.ClosedByClient() == 1; }));
}

TEST_F(URLSource, AGraphBuildOpensANetworkStreamThroughIt) {
  TLoopbackStreamServer server(StreamBody(), 0);
  TLogCapture log;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, QString::fromStdString(server.URL("/live.nsv/")), -1);
  TQMT_RenderGraphBuilder builder;
  EXPECT_GE(builder.BuildRenderGraph(inf), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Adding Sourcefilter: OK")));
  // The whole build, stream details included, gets by with a single connection.
  EXPECT_EQ(server.Connections(), 1);
  // The streams as the demuxer inside the source found them.
  ASSERT_EQ(inf.VideoStreamCount(), 1);
  ASSERT_EQ(inf.AudioStreamCount(), 1);
  EXPECT_EQ(inf.VideoStreamInfos(0)->VideoRect().Right - inf.VideoStreamInfos(0)->VideoRect().Left, 160);
  EXPECT_NEAR(inf.VideoStreamInfos(0)->FramerateFPS(), 25.0, 0.01);
  EXPECT_EQ(inf.AudioStreamInfos(0)->AudioChannelCount(), 2);
  EXPECT_EQ(inf.AudioStreamInfos(0)->AudioSampleRate(), 48000);
}

}  // namespace
