// The one graph builder: what an inspection learns from real files, what it records as used,
// the order used -> preferred -> default, and what a failing preference leaves behind.

#include "common/FreePorts.h"
#include "common/GstPipeline.h"
#include "common/LoopbackHttpServer.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_ElementSettings.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "video/QMT_DSVideoRenderer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <gst/gst.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace lvtest;
using namespace RenderGraphResults;

namespace {

// ---- decoders that take a stream and never start: decodebin moves on to the next ----

std::atomic<int> g_FailedVideoTries{0}, g_FailedAudioTries{0};

struct TFailingDecoder {
  GstElement Parent;
};
struct TFailingDecoderClass {
  GstElementClass Parent;
};

// Refuses the first step out of NULL, so the element fails before it sees data, and counts that
// try. The counter is picked by factory name: "lvtestfailingvideodec" contains "video", the audio
// one does not. Other transitions report success without calling the parent class.
GstStateChangeReturn FailingChangeState(GstElement* E, GstStateChange T) {
  if (T == GST_STATE_CHANGE_NULL_TO_READY) {
    const QString f = QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(E)));
    ++(f.contains(QLatin1String("video")) ? g_FailedVideoTries : g_FailedAudioTries);
    return GST_STATE_CHANGE_FAILURE;
  }
  return GST_STATE_CHANGE_SUCCESS;
}

// Audio is 1 for the audio decoder and 0 for the video one. As a template parameter it gives each
// type its own class_init, so no class_data is needed. The long name set here is the one tests put
// into preferences and defaults.
template <int Audio>
void FailingClassInit(gpointer Klass, gpointer) {
  auto* ec = GST_ELEMENT_CLASS(Klass);
  ec->change_state = FailingChangeState;
  // The templates copy their caps.
  const gstown::TCaps sink(gstown::Adopt, gst_caps_from_string(Audio ? "audio/x-vorbis" : "video/x-vp8"));
  const gstown::TCaps src(gstown::Adopt, gst_caps_from_string(Audio ? "audio/x-raw" : "video/x-raw"));
  gst_element_class_add_pad_template(ec, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sink.get()));
  gst_element_class_add_pad_template(ec, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, src.get()));
  gst_element_class_set_static_metadata(ec, Audio ? "Test failing audio decoder" : "Test failing video decoder",
                                        Audio ? "Codec/Decoder/Audio" : "Codec/Decoder/Video", "fails", "test");
}

// Finds the templates by the names FailingClassInit gave them; both have to be present on the
// class before the first instance is made.
void FailingInstanceInit(GTypeInstance* Instance, gpointer Klass) {
  auto* e = GST_ELEMENT(Instance);
  for (const char* n : {"sink", "src"})
    gst_element_add_pad(e, gst_pad_new_from_template(gst_element_class_get_pad_template(GST_ELEMENT_CLASS(Klass), n), n));
}

// Each instantiation has its own static t, so the video and audio types register once apiece and
// later calls return the same GType. The unguarded check relies on calls coming from one thread,
// as they do from the suite setup.
template <int Audio>
GType FailingType() {
  static GType t = 0;
  if (!t) {
    GTypeInfo info{};
    info.class_size = sizeof(TFailingDecoderClass);
    info.class_init = FailingClassInit<Audio>;
    info.instance_size = sizeof(TFailingDecoder);
    info.instance_init = FailingInstanceInit;
    t = g_type_register_static(GST_TYPE_ELEMENT, Audio ? "LvTestFailingAudioDec" : "LvTestFailingVideoDec", &info,
                               GTypeFlags(0));
  }
  return t;
}

// gst_element_factory_find hands over a reference, which the adopting owner drops on return.
bool HasFactory(const char* Name) {
  const gstown::TGstObject<GstElementFactory> f(gstown::Adopt, gst_element_factory_find(Name));
  return bool(f);
}

// Made turns true when the required pipelines have run. Avi may name a file that does not exist,
// so a test that uses it looks for the file first.
struct TFiles {
  QString Dir, WebM, WebMVideo, Ogg, Avi, Truncated, Garbage;
  bool Made = false;
};

// One set for the whole process, shared by the suites derived from RenderGraph.
TFiles& Files() {
  static TFiles f;
  return f;
}

class RenderGraph : public ::testing::Test {
 protected:
  // Runs once for each suite that uses the fixture, derived ones included; the Made check lets
  // later suites reuse the files instead of encoding them again.
  static void SetUpTestSuite() {
    EnsureGStreamer();
    // With rank NONE, decodebin does not pick these decoders by itself. They get a turn when a
    // preference or a default codec names them, so the counters measure exactly that.
    gst_element_register(nullptr, "lvtestfailingvideodec", GST_RANK_NONE, FailingType<0>());
    gst_element_register(nullptr, "lvtestfailingaudiodec", GST_RANK_NONE, FailingType<1>());
    TFiles& f = Files();
    if (f.Made || !HasFactory("vp8enc") || !HasFactory("vorbisenc") || !HasFactory("webmmux")) return;
    f.Dir = NewTempDir(QStringLiteral("graph"));
    f.WebM = f.Dir + QStringLiteral("/clip.webm");
    f.WebMVideo = f.Dir + QStringLiteral("/video.webm");
    f.Ogg = f.Dir + QStringLiteral("/sound.ogg");
    f.Avi = f.Dir + QStringLiteral("/clip.avi");
    f.Truncated = f.Dir + QStringLiteral("/cut.webm");
    f.Garbage = f.Dir + QStringLiteral("/garbage.webm");
    const QString video =
        QStringLiteral("videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! ");
    // 94 buffers of 1024 samples are 96256 samples, about 2.005 s at 48 kHz, which matches the 50
    // video frames at 25 fps.
    const QString audio = QStringLiteral("audiotestsrc num-buffers=94 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! ");
    // The trailing "m." links the audio branch to the muxer named m. The chain stops at the first
    // pipeline that fails; an absent JPEG encoder or AVI muxer does not count as a failure.
    f.Made = RunPipeline(video + QStringLiteral("vp8enc deadline=1 ! webmmux name=m ! filesink location=") + f.WebM +
                         QStringLiteral(" ") + audio + QStringLiteral("audioconvert ! vorbisenc ! m.")) &&
             RunPipeline(video + QStringLiteral("vp8enc deadline=1 ! webmmux ! filesink location=") + f.WebMVideo) &&
             RunPipeline(audio + QStringLiteral("audioconvert ! vorbisenc ! oggmux ! filesink location=") + f.Ogg) &&
             (!HasFactory("jpegenc") || !HasFactory("avimux") ||
              RunPipeline(video + QStringLiteral("jpegenc ! avimux name=m ! filesink location=") + f.Avi +
                          QStringLiteral(" ") + audio + QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! m.")));
    // The cut file keeps the first third of the bytes, container header included. The garbage
    // comes from a formula, so it is the same in every run: index 1 gives 7919, of which the low
    // byte 0xEF is kept.
    QFile in(f.WebM);
    if (f.Made && in.open(QIODevice::ReadOnly)) {
      const QByteArray all = in.readAll();
      WriteFile(f.Truncated, all.left(all.size() / 3));
      QByteArray junk(4096, '\0');
      for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) ^ (i >> 3));
      WriteFile(f.Garbage, junk);
    }
  }
  void SetUp() override {
    if (!Files().Made) GTEST_SKIP() << "an encoder element is absent";
    // The counters are process-wide, so what an earlier test left in them would spoil the exact
    // counts.
    g_FailedVideoTries = 0;
    g_FailedAudioTries = 0;
    // The hook returns the current View at each call, so a test can fill in defaults or Allowed
    // after SetUp and still have the builder see them.
    SetRenderGraphCatalogueView([this] { return View; });
  }
  // The hook holds a pointer to this fixture and has to go before the fixture does.
  void TearDown() override { SetRenderGraphCatalogueView(nullptr); }

  // Builds without a player, which makes it an inspection. As with the builder itself, a negative
  // result is a failure.
  int32_t Build(TQMT_MediaInformator& I, bool Audio = true, bool Video = true) {
    TQMT_BuildRenderGraphArgs a;
    a.RenderAudio = Audio;
    a.RenderVideo = Video;
    return Builder.BuildRenderGraph(I, a);
  }
  // Takes the count and index accessors as member pointers, so one loop serves the three lists
  // below. The names keep their recorded order, which lets tests compare whole chains.
  static QStringList Names(TQMT_MediaInformator& I, int32_t (TQMT_MediaInformator::*Count)() const,
                           const TQMT_DSFilterID* (TQMT_MediaInformator::*At)(int32_t) const) {
    QStringList out;
    for (int32_t i = 0; i < (I.*Count)(); ++i) out << (I.*At)(i)->Name;
    return out;
  }
  static QStringList Video(TQMT_MediaInformator& I) {
    return Names(I, &TQMT_MediaInformator::UsedFiltersCount_Video, &TQMT_MediaInformator::UsedFilters_Video);
  }
  static QStringList Audio(TQMT_MediaInformator& I) {
    return Names(I, &TQMT_MediaInformator::UsedFiltersCount_Audio, &TQMT_MediaInformator::UsedFilters_Audio);
  }
  static QStringList Source(TQMT_MediaInformator& I) {
    return Names(I, &TQMT_MediaInformator::UsedFiltersCount_Source, &TQMT_MediaInformator::UsedFilters_Source);
  }

  TRenderGraphCatalogueView View;
  TQMT_RenderGraphBuilder Builder;
};

// Duration counts in units of 100 ns: 2e7 is two seconds, and the tolerance of 400000 is 40 ms,
// one frame at 25 fps. The file name passed to Count ties the single "(AV)" line to this source.
TEST_F(RenderGraph, AnInspectionLearnsTheStreamsAndRecordsTheChainThatRan) {
  TLogCapture log;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0) << log.All().toStdString();
  ASSERT_EQ(inf.VideoStreamCount(), 1);
  ASSERT_EQ(inf.AudioStreamCount(), 1);
  TQMT_MediaStreamInfos* v = inf.VideoStreamInfos(0);
  EXPECT_EQ(v->VideoRect().Right - v->VideoRect().Left, 320);
  EXPECT_EQ(v->VideoRect().Bottom - v->VideoRect().Top, 240);
  EXPECT_NEAR(v->FramerateFPS(), 25.0, 0.01);
  EXPECT_EQ(inf.AudioStreamInfos(0)->AudioSampleRate(), 48000);
  // 50 frames at 25 fps: two seconds, to the frame.
  EXPECT_NEAR(double(v->Duration()), 2e7, 400000.0);
  EXPECT_EQ(Source(inf), (QStringList{QStringLiteral("File Source"), QStringLiteral("Matroska demuxer")}));
  EXPECT_EQ(Video(inf), QStringList{QStringLiteral("On2 VP8 Decoder")});
  EXPECT_EQ(Audio(inf), QStringList{QStringLiteral("Vorbis audio decoder")});
  EXPECT_EQ(log.Count(Files().WebM, QStringLiteral("BuildRenderGraph(AV)")), 1);
  EXPECT_TRUE(log.Contains(QStringLiteral("1. Adding Sourcefilter: OK (0)")));
}

// The program ends an inspection's video in its own renderer: the chain and the streams are the same.
TEST_F(RenderGraph, AnInspectionEndsInTheOwnVideoRenderer) {
  SetInspectionVideoRendererFactory(&QMT_CreateInspectionVideoRenderer);
  TLogCapture log;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  const int32_t hr = Builder.BuildRenderGraph(inf);
  // Cleared before the first ASSERT, since a failing ASSERT leaves the test at once and would hand
  // the factory on to later tests.
  SetInspectionVideoRendererFactory(nullptr);
  ASSERT_GE(hr, 0) << log.All().toStdString();
  ASSERT_EQ(inf.VideoStreamCount(), 1);
  EXPECT_EQ(inf.VideoStreamInfos(0)->VideoRect().Right - inf.VideoStreamInfos(0)->VideoRect().Left, 320);
  EXPECT_EQ(Video(inf), QStringList{QStringLiteral("On2 VP8 Decoder")});
}

// Both builds use one informator and one log. The second asks for the audio of a file that has
// none, which gives a result code of its own and not a generic error.
TEST_F(RenderGraph, AVideoOnlyInspectionIsTaggedVAndAudioAloneOfItFindsNothing) {
  TLogCapture log;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebMVideo, -1);
  EXPECT_GE(Build(inf, false, true), 0);
  EXPECT_EQ(log.Count(QString(), QStringLiteral("BuildRenderGraph(V)")), 1);
  EXPECT_EQ(Build(inf, true, false), STREAM_NOT_RENDERED);
  EXPECT_TRUE(log.Contains(QStringLiteral("Render-Audio: No audio stream found")));
}

TEST_F(RenderGraph, OggAndAviGiveTheirStreams) {
  TQMT_MediaInformator ogg(nullptr, smstFileNameURL, Files().Ogg, -1);
  ASSERT_GE(Builder.BuildRenderGraph(ogg), 0);
  EXPECT_EQ(ogg.VideoStreamCount(), 0);
  ASSERT_EQ(ogg.AudioStreamCount(), 1);
  EXPECT_EQ(ogg.AudioStreamInfos(0)->AudioSampleRate(), 48000);
  // The Ogg checks have already run here, so a machine without the AVI elements still covers them
  // before the skip.
  if (!QFile::exists(Files().Avi)) GTEST_SKIP() << "no MJPEG encoder or AVI muxer";
  TQMT_MediaInformator avi(nullptr, smstFileNameURL, Files().Avi, -1);
  ASSERT_GE(Builder.BuildRenderGraph(avi), 0);
  EXPECT_EQ(avi.VideoStreamCount(), 1);
  ASSERT_EQ(avi.AudioStreamCount(), 1);
  // 16 follows from the S16LE caps that the AVI pipeline sets ahead of the muxer.
  EXPECT_EQ(avi.AudioStreamInfos(0)->AudioBitsPerSample(), 16);
}

// File is a pointer to member because the table is filled before SetUpTestSuite has made the
// paths; the test resolves it against Files() when it runs. It may be null when Missing is set, as
// it is not read then.
struct TBadCase {
  const char* Label;
  QString TFiles::*File;
  bool Missing;
  bool MustFail;
};

class RenderGraphBad : public RenderGraph, public ::testing::WithParamInterface<TBadCase> {};

// The three rows differ in what they demand. A missing file must stop before the source filter is
// added, garbage must fail without leaving streams, and a truncated file may go either way.
// Whenever the build fails, no source filter may remain recorded as used.
TEST_P(RenderGraphBad, FailsCleanly) {
  TLogCapture log;
  const QString name = GetParam().Missing ? Files().Dir + QStringLiteral("/none.webm") : Files().*GetParam().File;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, name, -1);
  const int32_t hr = Builder.BuildRenderGraph(inf);
  if (GetParam().Missing) {
    EXPECT_EQ(hr, VFW_E_NOT_FOUND);
    EXPECT_TRUE(log.Contains(QStringLiteral("File not found!")));
    EXPECT_FALSE(log.Contains(QStringLiteral("1. Adding Sourcefilter:")));
  } else if (GetParam().MustFail) {
    EXPECT_LT(hr, 0);
    EXPECT_EQ(inf.MediaStreamCount(), 0);
  } else if (hr >= 0) {
    // A cut file may still hold whole frames; what it gives must be real.
    EXPECT_GT(inf.MediaStreamCount(), 0);
  }
  if (hr < 0) EXPECT_EQ(Source(inf).size(), 0);
}

// The labels become part of the test names, so they have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, RenderGraphBad,
                         ::testing::Values(TBadCase{"missing", nullptr, true, true},
                                           TBadCase{"truncated", &TFiles::Truncated, false, false},
                                           TBadCase{"garbage", &TFiles::Garbage, false, true}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// The try counter is not reset between the two builds. A count that is still 1 after the second
// one shows that neither the cleared preference nor the recorded chain brought the failing decoder
// back.
TEST_F(RenderGraph, AFailingPreferredVideoCodecIsResetAndNotTriedAgain) {
  TLogCapture log;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  inf.Preferred_Codec_Video()->SetFilterName(QStringLiteral("Test failing video decoder"));
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0);
  EXPECT_EQ(g_FailedVideoTries.load(), 1);
  EXPECT_TRUE(inf.Preferred_Codec_Video()->FilterName().isEmpty());
  EXPECT_EQ(Video(inf), QStringList{QStringLiteral("On2 VP8 Decoder")});
  // The next build runs the recorded chain and never the failed preference.
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0);
  EXPECT_EQ(g_FailedVideoTries.load(), 1);
  EXPECT_EQ(Video(inf), QStringList{QStringLiteral("On2 VP8 Decoder")});
}

// The additional video filter stands after the decoder and counts as the second video filter;
// a name that makes no picture filter (a source, nothing) is reset with the decoder chain left whole.
TEST_F(RenderGraph, TheAdditionalVideoFilterRunsAfterTheDecoderOrIsResetWhenItCannot) {
  struct TRow {
    const char* Filter;
    bool Runs;
  };
  // "File Source" names a real element of the wrong kind, and "No such filter" names none. Both
  // have to end with the same cleared preference and the decoder still first.
  for (const TRow& r : {TRow{"Video flipper", true}, TRow{"File Source", false}, TRow{"No such filter", false}}) {
    SCOPED_TRACE(r.Filter);
    TLogCapture log;
    TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
    inf.Preferred_Additional_VideoFilter()->SetFilterName(QString::fromLatin1(r.Filter));
    ASSERT_GE(Builder.BuildRenderGraph(inf), 0) << log.All().toStdString();
    const QStringList used = Video(inf);
    ASSERT_GE(used.size(), 1);
    EXPECT_EQ(used[0], QStringLiteral("On2 VP8 Decoder"));
    // The size is tested first because used may hold the decoder alone, where index 1 would be out
    // of range.
    EXPECT_EQ(used.size() > 1 && used[1] == QLatin1String(r.Filter), r.Runs) << log.All().toStdString();
    EXPECT_EQ(inf.Preferred_Additional_VideoFilter()->FilterName().isEmpty(), !r.Runs);
    EXPECT_EQ(inf.VideoStreamCount(), 1);
  }
}

// The default decoder fails once and the Ogg file still builds, so a failing default costs a try
// and not the graph. The counter is set back to 0 before the second build, so that its count
// covers that build alone.
TEST_F(RenderGraph, TheDefaultAudioCodecIsTriedWhenNothingIsPreferred) {
  TLogCapture log;
  View.DefaultAudioCodec = QStringLiteral("Test failing audio decoder");
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().Ogg, -1);
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0);
  EXPECT_EQ(g_FailedAudioTries.load(), 1);
  EXPECT_TRUE(log.Contains(QStringLiteral("A1.1. Using global \"default\" audio-codec")));
  inf.Preferred_Codec_Audio()->SetFilterName(QStringLiteral("Vorbis audio decoder"));
  g_FailedAudioTries = 0;
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0);
  EXPECT_EQ(g_FailedAudioTries.load(), 0);  // a preference puts the default aside
}

// Uses the same failing default as the test above. There the counter reached 1; here Allowed
// rejects the name, so 0 shows the filter was skipped before an attempt to start it.
TEST_F(RenderGraph, ASwitchedOffFilterIsNeverTried) {
  View.DefaultAudioCodec = QStringLiteral("Test failing audio decoder");
  View.Allowed = [](const QString& Name) { return Name != QLatin1String("Test failing audio decoder"); };
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().Ogg, -1);
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0);
  EXPECT_EQ(g_FailedAudioTries.load(), 0);
}

TEST_F(RenderGraph, NdiAsksForItsSourceAndNeverTheDefaultVideoCodec) {
  TLogCapture log;
  View.DefaultVideoCodec = QStringLiteral("Test failing video decoder");
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, QStringLiteral("ndi://Studio"), -1);
  EXPECT_EQ(inf.Preferred_Source()->FilterName(), QStringLiteral("NDI Source"));
  EXPECT_LT(Builder.BuildRenderGraph(inf), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Graph.AddSourceFilter(ndi://Studio) failed: ")));
  EXPECT_FALSE(log.Contains(QStringLiteral("default\" Video-codec")));
  EXPECT_EQ(g_FailedVideoTries.load(), 0);
}

// Names from a project file reach the media framework only as a location of these schemes.
class RenderGraphSchemes : public RenderGraph, public ::testing::WithParamInterface<const char*> {};

// Expects the result code for an unknown protocol, the same one the "mms" row of the network cases
// expects, and a log line with the full name.
TEST_P(RenderGraphSchemes, AreRefusedAtTheSource) {
  TLogCapture log;
  const QString name = QString::fromLatin1(GetParam());
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, name, -1);
  EXPECT_EQ(Builder.BuildRenderGraph(inf), INET_E_UNKNOWN_PROTOCOL);
  EXPECT_TRUE(log.Contains(QStringLiteral("Graph.AddSourceFilter(") + name + QStringLiteral(") failed: ")));
}

// There is no name generator here: the values contain colons and slashes, which test names may
// not, so the cases are numbered.
INSTANTIATE_TEST_SUITE_P(Unsafe, RenderGraphSchemes,
                         ::testing::Values("mms://host/a", "appsrc://x", "fd://0", "testbin://videotestsrc ! fakesink"));

// The informator is pointed at the Ogg file after a WebM inspection. Had the second build updated
// it, the video stream and the VP8 decoder would be gone. Its result is ignored because just the
// untouched records matter.
TEST_F(RenderGraph, NoStreamInfoUpdateLeavesInfosAndUsedFiltersAlone) {
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  ASSERT_GE(Builder.BuildRenderGraph(inf), 0);
  const QStringList before = Video(inf);
  inf.SetSourceNameDirect(Files().Ogg);
  TQMT_BuildRenderGraphArgs a;
  a.NoStreamInfoUpdate = true;
  a.ForceStreamInfoUpdate = false;
  Builder.BuildRenderGraph(inf, a);
  EXPECT_EQ(Video(inf), before);
  EXPECT_EQ(inf.VideoStreamCount(), 1);
}

// ---- player builds ----

class TFakePlayer final : public TQMT_streamingMEDIA_Player_BaseClass {
 public:
  // The pipeline is owned through its sunk reference, and adding the sinks passes them to the bin.
  // With sync off they take buffers as they come and do not wait for the clock.
  TFakePlayer() {
    FPlayerName = QStringLiteral("Fake");
    FPipeline = gstown::TElement(gstown::Sink, gst_pipeline_new("fake player"));
    FVideo = gst_element_factory_make("fakesink", "ORV QMT_VideoRenderer");
    FAudio = gst_element_factory_make("fakesink", "ORV AudioRenderer");
    g_object_set(FVideo, "sync", FALSE, nullptr);
    g_object_set(FAudio, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(FPipeline.get()), FVideo, FAudio, nullptr);
  }
  // GStreamer requires an element to be in the NULL state before its last reference goes;
  // FPipeline is released right after this body.
  ~TFakePlayer() override { gst_element_set_state(FPipeline.get(), GST_STATE_NULL); }
  bool Enabled() const override { return true; }
  GstElement* Graph() const override { return FPipeline.get(); }
  GstElement* VideoRenderfilter() const override { return FVideo; }
  GstElement* AudioRenderfilter() const override { return FAudio; }
  TQMT_StreamingMediaDataObject* Own_StreamingMediaDataObject() const override { return nullptr; }
  void TriggerUpdateStreamingMediaDataObject() override {}
  // For a sink element with a static "sink" pad, or for the capsfilter one test puts in its place.
  // The pad comes back with a reference, which the owner drops.
  bool Linked(GstElement* Sink) const {
    const gstown::TPad p(gstown::Adopt, gst_element_get_static_pad(Sink, "sink"));
    return gst_pad_is_linked(p.get());
  }
  // Whether an element of that long name runs in the graph.
  bool Runs(const char* LongName) const {
    bool found = false;
    // Searches nested bins too, since a decoder picked by decodebin sits inside decodebin and not
    // directly in the pipeline. Once found is true, later elements leave it so.
    gstown::ForEachElement(
        GST_BIN(FPipeline.get()),
        [&](gstown::TElement E) {
          GstElementFactory* f = gst_element_get_factory(E.get());
          found = found || (f && QString::fromUtf8(gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME)) ==
                                     QLatin1String(LongName));
        },
        gstown::TDepth::Nested);
    return found;
  }
  gstown::TElement FPipeline;
  // Borrowed: the bin holds the references, so these pointers are good while the sinks stay in the
  // pipeline. A test that swaps a sink has to update the pointer as well.
  GstElement* FVideo;
  GstElement* FAudio;
};

// Being unlinked is not enough: the absence of the Vorbis decoder shows that the audio was not
// decoded into nowhere either.
TEST_F(RenderGraph, APlayerAskingVideoLeavesTheAudioUnlinkedAndUndecoded) {
  TLogCapture log;
  TFakePlayer player;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  TQMT_BuildRenderGraphArgs a;
  a.Player = &player;
  a.RenderAudio = false;
  ASSERT_GE(Builder.BuildRenderGraph(inf, a), 0) << log.All().toStdString();
  EXPECT_TRUE(player.Linked(player.FVideo));
  EXPECT_FALSE(player.Linked(player.FAudio));
  EXPECT_FALSE(player.Runs("Vorbis audio decoder"));
  EXPECT_EQ(log.Count(QString(), QStringLiteral("BuildRenderGraph(V) Fake")), 1);
}

TEST_F(RenderGraph, AReaderAskingAudioPrerollsItsAppsinkAndKeepsTheVideoCompressed) {
  TLogCapture log;
  TFakePlayer player;
  // The old sink leaves first because names within a bin must be unique and the appsink takes the
  // same one. Removal drops the bin's reference, so FAudio is replaced straight away.
  gst_bin_remove(GST_BIN(player.FPipeline.get()), player.FAudio);
  player.FAudio = gst_element_factory_make("appsink", "ORV AudioRenderer");
  gst_bin_add(GST_BIN(player.FPipeline.get()), player.FAudio);
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  TQMT_BuildRenderGraphArgs a;
  a.Player = &player;
  a.RenderVideo = false;
  a.ForceStreamInfoUpdate = false;
  ASSERT_GE(Builder.BuildRenderGraph(inf, a), 0) << log.All().toStdString();
  EXPECT_TRUE(player.Linked(player.FAudio));
  EXPECT_FALSE(player.Runs("On2 VP8 Decoder"));
  // A first build has nothing recorded: it records what ran.
  EXPECT_EQ(Audio(inf), QStringList{QStringLiteral("Vorbis audio decoder")});
}

// Inspects, saves, loads into a fresh informator and builds from that. The reopened informator has
// not built before, so the audio chain it shows can only come from the file.
TEST_F(RenderGraph, TheUsedChainIsSavedAndAReopenedReaderBuildsFromIt) {
  TQMT_MediaInformator first(nullptr, smstFileNameURL, Files().WebM, -1);
  ASSERT_GE(Builder.BuildRenderGraph(first), 0);
  const QString path = Files().Dir + QStringLiteral("/used.txt");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    ASSERT_TRUE(f.PrepareWriting());
    first.WriteData(f, QStringLiteral("Cmd"));
    f.ResetMode();
  }
  const QByteArray text = ReadFile(path);
  // A NUL byte marks the text as UTF-16, because the ASCII key names would contain none in a
  // one-byte encoding; its length is then halved to count code units.
  const QString saved = text.contains('\0') ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()),
                                                                 text.size() / 2)
                                            : QString::fromLatin1(text);
  EXPECT_TRUE(saved.contains(QStringLiteral("Used_Sourcefilter0_Name")));
  EXPECT_TRUE(saved.contains(QStringLiteral("Used_Audiofilter0_Name")));
  TQMT_MediaInformator reopened(nullptr, smstFileNameURL, QString(), -1);
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    ASSERT_TRUE(f.PrepareReading());
    f.Version_Merker = 5.80;
    reopened.LoadData(f, QStringLiteral("Cmd"));
    f.ResetMode();
  }
  reopened.SetSourceNameDirect(Files().WebM);  // the description keeps the name
  ASSERT_EQ(Audio(reopened), QStringList{QStringLiteral("Vorbis audio decoder")});
  TLogCapture log;
  TFakePlayer player;
  TQMT_BuildRenderGraphArgs a;
  a.Player = &player;
  a.RenderVideo = false;
  a.ForceStreamInfoUpdate = false;
  ASSERT_GE(Builder.BuildRenderGraph(reopened, a), 0) << log.All().toStdString();
  // The message would appear if the build had found no recorded audio chain and gone on to the
  // next choice, so its absence shows that the loaded names were used.
  EXPECT_FALSE(log.Contains(QStringLiteral("No \"used\" audio-codec(s)")));
  EXPECT_TRUE(player.Runs("Vorbis audio decoder"));
}

TEST_F(RenderGraph, APlayerWithAFailingVideoChainStillGetsItsAudio) {
  TFakePlayer player;
  // The player's video end takes nothing the file gives.
  const gstown::TCaps none(gstown::Adopt, gst_caps_from_string("video/x-bayer"));
  // The filter's sink pad accepts nothing but Bayer video, which the decoded picture is not. It is
  // linked ahead of the fakesink and then stands in as the player's video end, so linking the
  // video fails there while the audio end is left as it was.
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  g_object_set(filter, "caps", none.get(), nullptr);
  gst_bin_add(GST_BIN(player.FPipeline.get()), filter);
  gst_element_link(filter, player.FVideo);
  player.FVideo = filter;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, Files().WebM, -1);
  TQMT_BuildRenderGraphArgs a;
  a.Player = &player;
  a.ForceStreamInfoUpdate = false;
  EXPECT_GE(Builder.BuildRenderGraph(inf, a), 0);
  EXPECT_TRUE(player.Linked(player.FAudio));
}

// What a player shows runs through its description's filter list, after the preferred filter
// and in list order; an entry that makes no picture filter here is skipped and stays listed.
// Fault guarded: the list was saved and copied but never reached the graph.
TEST_F(RenderGraph, APlayersFilterListRunsAfterThePreferredFilterInItsOrder) {
  struct TRow {
    const char* Preferred;
    std::vector<const char*> Listed;
    QStringList Chain;  // the picture filters from the decoder to the renderer
  };
  // The first row has no preference, so its chain is the list alone. In the second the preferred
  // flipper comes before the listed balance, and "File Source" is missing from the chain because
  // it is no picture filter.
  const TRow rows[] = {
      {"", {"Video balance"}, {QStringLiteral("Video balance")}},
      {"Video flipper",
       {"Video balance", "File Source"},
       {QStringLiteral("Video flipper"), QStringLiteral("Video balance")}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Preferred);
    TLogCapture log;
    TFakePlayer player;
    TQMT_StreamingMediaDataObject d;
    d.SetSourceName(Files().WebMVideo);
    d.MediaInformator()->Preferred_Additional_VideoFilter()->SetFilterName(QString::fromLatin1(r.Preferred));
    for (const char* name : r.Listed) {
      TQMT_DShowFilterConfiguration c;
      c.SetFilterName(QString::fromLatin1(name));
      d.AddFilterConfiguration(&c);
    }
    TQMT_BuildRenderGraphArgs a;
    a.Player = &player;
    a.RenderAudio = false;
    ASSERT_GE(Builder.BuildRenderGraph(*d.MediaInformator(), a), 0) << log.All().toStdString();
    // From the renderer upstream, pad by pad, the picture filters met (converters between them).
    QStringList chain;
    GstElement* at = player.FVideo;
    // Ends at a pad without a peer, or at a peer whose parent is not an element, as inside a bin's
    // ghost pad; the guard limits the walk to 16 steps. The pointer in at outlives the owner up
    // because the pipeline still holds the element.
    for (int guard = 0; at && guard < 16; ++guard) {
      const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(at, "sink"));
      const gstown::TPad peer(gstown::Adopt, in ? gst_pad_get_peer(in.get()) : nullptr);
      const gstown::TElement up(gstown::Adopt, peer ? gst_pad_get_parent_element(peer.get()) : nullptr);
      at = up.get();
      GstElementFactory* f = at ? gst_element_get_factory(at) : nullptr;
      const QString klass = f ? QString::fromUtf8(gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS)) : QString();
      // The flipper and the balance have "Effect" in their class, the converters between them do
      // not. Prepending turns the upstream walk back into decoder-to-renderer order.
      if (klass.contains(QLatin1String("Effect")))
        chain.prepend(QString::fromUtf8(gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME)));
    }
    EXPECT_EQ(chain, r.Chain) << log.All().toStdString();
    // Index 0 is the decoder, so the comparison starts at 1. For the second row it takes the two
    // entries after it.
    EXPECT_EQ(Video(*d.MediaInformator()).mid(1, r.Chain.size()), r.Chain);
    // The count includes the entry that could not run: skipping it in the graph must not remove it
    // from the description.
    EXPECT_EQ(d.FilterConfigurationCount(), int32_t(r.Listed.size()));
    EXPECT_TRUE(log.Contains(QStringLiteral("Additional video-filter: Video balance OK")));
    EXPECT_EQ(log.Contains(QStringLiteral("Additional video-filter: File Source ERROR")), r.Listed.size() > 1);
  }
}

// The computer's settings of a filter and of a decoder reach the elements a player's build makes:
// the additional filter the catalogue makes and the decoder decodebin picks.
TEST_F(RenderGraph, StoredElementSettingsReachTheFilterAndDecoderOfAPlayersGraph) {
  // Settings are stored in and read from this process-wide folder, so a fresh one keeps the
  // computer's real settings out of the test. It is put back right after the build, ahead of the
  // asserts on the result.
  const QString oldConfig = ConfigurationFolder;
  ConfigurationFolder = NewTempDir(QStringLiteral("elementsettings")) + QLatin1Char('/');
  ASSERT_TRUE(StoreElementSettings(QStringLiteral("videobalance"), {{QStringLiteral("saturation"), QStringLiteral("0")}}));
  ASSERT_TRUE(StoreElementSettings(QStringLiteral("vp8dec"), {{QStringLiteral("threads"), QStringLiteral("3")}}));
  TLogCapture log;
  TFakePlayer player;
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(Files().WebMVideo);
  d.MediaInformator()->Preferred_Additional_VideoFilter()->SetFilterName(QStringLiteral("Video balance"));
  TQMT_BuildRenderGraphArgs a;
  a.Player = &player;
  a.RenderAudio = false;
  const int32_t built = Builder.BuildRenderGraph(*d.MediaInformator(), a);
  ConfigurationFolder = oldConfig;
  ASSERT_GE(built, 0) << log.All().toStdString();
  // Searches nested bins by factory name, not long name, and stops at the first match. The
  // iterator's value holds the element's reference, and g_value_reset drops it, so the match takes
  // one of its own first.
  auto find = [&](const char* Factory) -> gstown::TElement {
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(player.FPipeline.get()));
    GValue v = G_VALUE_INIT;
    gstown::TElement found;
    while (!found && gst_iterator_next(it, &v) == GST_ITERATOR_OK) {
      auto* e = GST_ELEMENT(g_value_get_object(&v));
      GstElementFactory* f = gst_element_get_factory(e);
      if (f && std::strcmp(GST_OBJECT_NAME(f), Factory) == 0) found = gstown::TElement(gstown::AddRef, e);
      g_value_reset(&v);
    }
    g_value_unset(&v);
    gst_iterator_free(it);
    return found;
  };
  const gstown::TElement balance = find("videobalance"), decoder = find("vp8dec");
  ASSERT_TRUE(balance) << log.All().toStdString();
  ASSERT_TRUE(decoder) << log.All().toStdString();
  // Both start at values other than the expected ones, so an unwritten variable cannot pass. The C
  // types have to match the properties, double and guint, because g_object_get writes through
  // untyped pointers.
  double saturation = -1;
  guint threads = 0;
  g_object_get(balance.get(), "saturation", &saturation, nullptr);
  g_object_get(decoder.get(), "threads", &threads, nullptr);
  EXPECT_EQ(saturation, 0.0);
  EXPECT_EQ(threads, 3u);
}

// ---- network addresses: what a player's build learns of them, and why one did not open ----

enum class TNetSource { Ranges, NoRanges, NotFound, Refused, Udp, Rtmp, Mms };
// Result and Reason are read when Opens is false; rows that open leave them at 0 and empty. Live
// and RangesRefused are checked either way.
struct TNetCase {
  const char* Name;
  TNetSource Source;
  bool Opens;
  int32_t Result;      // when it does not open
  const char* Reason;  // in the failure reason
  bool Live, RangesRefused;
};

class RenderGraphNet : public RenderGraph, public ::testing::WithParamInterface<TNetCase> {};

TEST_P(RenderGraphNet, APlayersBuildSaysWhatTheSourceIs) {
  const TNetCase& c = GetParam();
  const QByteArray clip = ReadFile(Files().WebMVideo);
  ASSERT_FALSE(clip.isEmpty());
  // Started for each case, even those that do not contact it. The last argument turns range
  // support off for the NoRanges row alone. Declared before the player, it is still running when
  // the player shuts its pipeline down.
  TLoopbackHttpServer server("/clip.webm", std::string(clip.constData(), size_t(clip.size())),
                             c.Source != TNetSource::NoRanges);
  ASSERT_NE(server.Port(), 0);
  // A port with no listener, which is what the Refused and Rtmp rows need; the Udp row uses the
  // number as its meeting point.
  const uint16_t free = FreePort();
  // Declared outside the switch so that the UDP stream goes on during the build and the checks.
  std::unique_ptr<TRunningPipeline> sender;
  QString name;
  switch (c.Source) {
    case TNetSource::Ranges:
    case TNetSource::NoRanges: name = QString::fromStdString(server.URL()); break;
    case TNetSource::NotFound: name = QStringLiteral("http://127.0.0.1:%1/gone.webm").arg(server.Port()); break;
    case TNetSource::Refused: name = QStringLiteral("http://127.0.0.1:%1/clip.webm").arg(free); break;
    case TNetSource::Udp:
      if (!HasFactory("x264enc") || !HasFactory("mpegtsmux") || !HasFactory("tsdemux") || !HasFactory("udpsrc"))
        GTEST_SKIP() << "no H.264 encoder or MPEG-TS elements";
      // At 25 fps, a key frame at least every 10 frames means a receiver that joins midway waits
      // no more than about 0.4 s for a picture it can decode.
      sender = std::make_unique<TRunningPipeline>(
          QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=25/1 ! "
                         "x264enc tune=zerolatency key-int-max=10 ! mpegtsmux ! udpsink host=127.0.0.1 port=%1")
              .arg(free));
      ASSERT_TRUE(sender->Ok());
      name = QStringLiteral("udp://127.0.0.1:%1").arg(free);
      break;
    case TNetSource::Rtmp:
      // One of the two elements is enough. With neither, the build could not get as far as the
      // refused connection that the row expects, so the case is skipped.
      if (!HasFactory("rtmp2src") && !HasFactory("rtmpsrc")) GTEST_SKIP() << "no rtmp source";
      name = QStringLiteral("rtmp://127.0.0.1:%1/live/show").arg(free);
      break;
    case TNetSource::Mms: name = QStringLiteral("mms://127.0.0.1/show"); break;
  }
  TLogCapture log;
  TFakePlayer player;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, name, -1);
  TQMT_BuildRenderGraphArgs a;
  a.Player = &player;
  a.RenderAudio = false;
  a.ForceStreamInfoUpdate = false;
  const int32_t hr = Builder.BuildRenderGraph(inf, a);
  // Refers to the report held by the player, so it is valid as long as the player is.
  const auto& report = player.SourceReport();
  SCOPED_TRACE(log.All().toStdString());
  if (c.Opens) {
    EXPECT_GE(hr, 0);
    EXPECT_TRUE(report.FailureReason.isEmpty()) << report.FailureReason.toStdString();
    EXPECT_TRUE(player.Linked(player.FVideo));
  } else {
    EXPECT_EQ(hr, c.Result) << HResultToText(hr).toStdString();
    EXPECT_TRUE(report.FailureReason.contains(QLatin1String(c.Reason), Qt::CaseInsensitive))
        << report.FailureReason.toStdString();
  }
  // Checked for failures too: an address that did not open must not be reported as live or as
  // refusing ranges.
  EXPECT_EQ(report.Live, c.Live);
  EXPECT_EQ(report.RangesRefused, c.RangesRefused);
}

// A 404 gives the same code as a missing local file, so Reason tells them apart. The refused web
// and RTMP connections share both code and reason, whichever element made the attempt.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RenderGraphNet,
    ::testing::Values(TNetCase{"WebServerWithRanges", TNetSource::Ranges, true, 0, "", false, false},
                      TNetCase{"WebServerWithoutRanges", TNetSource::NoRanges, true, 0, "", false, true},
                      TNetCase{"NotFound", TNetSource::NotFound, false, VFW_E_NOT_FOUND, "answered 404", false, false},
                      TNetCase{"ConnectionRefused", TNetSource::Refused, false, VFW_E_CANNOT_CONNECT,
                               "Connection refused", false, false},
                      TNetCase{"UdpTransportStream", TNetSource::Udp, true, 0, "", true, false},
                      TNetCase{"RtmpWithoutServer", TNetSource::Rtmp, false, VFW_E_CANNOT_CONNECT,
                               "Connection refused", false, false},
                      TNetCase{"MmsHasNoSource", TNetSource::Mms, false, INET_E_UNKNOWN_PROTOCOL,
                               "no source for \"mms\"", false, false}),
    [](const ::testing::TestParamInfo<TNetCase>& I) { return std::string(I.param.Name); });

}  // namespace
