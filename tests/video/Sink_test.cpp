// The own video sink in real pipelines: decoders write into the upload memory of its samples at
// padded strides, producers that refuse the strides are copied, frames wait for the play
// position, and a size change reaches the player once.

#include "video/QMT_DSVideoRenderer.h"

#include "common/LogCapture.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "render/foundation/VulkanTestDevice.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The source element every test graph names "src_end".
gstown::TElement SourceOf(GstElement* Pipeline) {
  return gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(Pipeline), "src_end"));
}

// Sets the appsrc's caps; their layout.
GstVideoInfo SetCaps(GstElement* Src, const char* Caps) {
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(Caps));
  GstVideoInfo info;
  gst_video_info_from_caps(&info, caps.get());
  g_object_set(Src, "caps", caps.get(), nullptr);
  return info;
}

class TFakePlayer : public IQMT_VideoRendererPlayer {
 public:
  int64_t CalcActualStreamPosition() override {
    ++PositionReads;
    return Position.load();
  }
  HRESULT RenderFrame(const TQMT_VideoRendererFrame& Frame,
                      const TQMT_VideoRendererInputPinConnectionData& Data) override {
    std::scoped_lock l(Lock);
    if (Frames.empty()) {
      FirstBytes.assign(Frame.Sample->Bits(), Frame.Sample->Bits() + Frame.Sample->Size());
      FirstData = Data;
    }
    Frames.push_back(Frame);
    Changed.notify_all();
    return KeepResult;
  }
  bool AdjustVideoBackBufferData(const TRECT32& R, D3DFORMAT Format) override {
    std::scoped_lock l(Lock);
    Adjusted.push_back(R);
    AdjustedFormats.push_back(Format);
    return true;
  }
  void StreamFrameRateNegotiated(double FramesPerSecond) override {
    std::scoped_lock l(Lock);
    Rates.emplace_back(FramesPerSecond, Frames.size());
  }
  bool WaitForFrames(size_t N) {
    std::unique_lock l(Lock);
    return Changed.wait_for(l, 60s, [&] { return Frames.size() >= N; });
  }
  size_t Count() {
    std::scoped_lock l(Lock);
    return Frames.size();
  }

  std::atomic<int64_t> Position{INT64_MAX};
  std::atomic<int> PositionReads{0};
  HRESULT KeepResult = S_OK;  // what keeping a frame gives
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TQMT_VideoRendererFrame> Frames;
  std::vector<uint8_t> FirstBytes;
  TQMT_VideoRendererInputPinConnectionData FirstData;
  std::vector<TRECT32> Adjusted;
  std::vector<D3DFORMAT> AdjustedFormats;
  // The frame rates told, each with the number of frames handed on before it.
  std::vector<std::pair<double, size_t>> Rates;
};

class TPacingPlayer : public TFakePlayer {
 public:
  bool UsesClock() override { return Clock; }
  bool StartUpSequenceDone() override { return StartedUp; }
  HRESULT RenderVideoRTBackbuffersToDestTextures(const TRECT32&, float, bool) override {
    ++Draws;
    return DrawResult;
  }
  bool Clock = true, StartedUp = true;
  HRESULT DrawResult = S_OK;
  std::atomic<int> Draws{0};
};

class VideoSink : public testing::Test {
 protected:
  static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
  void TearDown() override { StopPipeline(); }
  void StopPipeline() {
    if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
    FPipeline.reset();
  }
  // Source description (ending in an element named "src_end") into the sink.
  GstElement* Build(const char* Source, TQMT_VideoRendererOptions Options) {
    gstown::TError err;
    FPipeline = gstown::TElement(gstown::Sink, gst_parse_launch(Source, err.out()));
    EXPECT_FALSE(err) << (err ? err.get()->message : "");
    if (!FPipeline) return nullptr;
    if (!GST_IS_PIPELINE(FPipeline.get())) {  // a lone element comes back bare
      gstown::TElement p(gstown::Sink, gst_pipeline_new(nullptr));
      gst_bin_add(GST_BIN(p.get()), FPipeline.get());  // the bin takes a reference of its own
      FPipeline = std::move(p);
    }
    if (!Options.Player) Options.Player = &Player;
    GstElement* sink = QMT_CreateVideoRendererElement(Options);
    gst_bin_add(GST_BIN(FPipeline.get()), sink);
    EXPECT_TRUE(gst_element_link(SourceOf(FPipeline.get()).get(), sink));
    return sink;
  }
  bool RunToEos() {
    gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
    const gstown::TMessage m(gstown::Adopt,
                             gst_bus_timed_pop_filtered(Bus().get(), 60 * GST_SECOND,
                                                        GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    const bool eos = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
    if (m && !eos) {
      gstown::TError e;
      gst_message_parse_error(m.get(), e.out(), nullptr);
      ADD_FAILURE() << e.get()->message;
    }
    return eos;
  }
  // An appsrc into the sink, frames handed to Paced as they come.
  GstElement* BuildUnpacedAppsrc() {
    TQMT_VideoRendererOptions o;
    o.Player = &Paced;
    o.Pacing = false;
    return Build("appsrc name=src_end format=time", o);
  }
  bool WaitForRejected(GstElement* Sink, int32_t N) {
    for (int i = 0; i < 60'000; ++i) {
      if (QMT_VideoRendererTimesOf(QMT_VideoRenderFilterOf(Sink)).FFramesRejected >= N) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  gstown::TBus Bus() const { return gstown::TBus(gstown::Adopt, gst_element_get_bus(FPipeline.get())); }
  // The first message of Type within a minute (empty after that).
  gstown::TMessage Pop(GstMessageType Type) const {
    return gstown::TMessage(gstown::Adopt, gst_bus_timed_pop_filtered(Bus().get(), 60 * GST_SECOND, Type));
  }
  // Players outlive the pipeline: TearDown stops it first.
  TFakePlayer Player;
  TPacingPlayer Paced;
  gstown::TElement FPipeline;
};

// The first frame of the same source as GStreamer lays it out.
gstown::TSample ReferenceFrame(const std::string& Caps) {
  const std::string d =
      "videotestsrc num-buffers=1 pattern=smpte ! " + Caps + " ! appsink name=ref sync=false";
  const gstown::TElement p(gstown::Sink, gst_parse_launch(d.c_str(), nullptr));
  const gstown::TElement ref(gstown::Adopt, gst_bin_get_by_name(GST_BIN(p.get()), "ref"));
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  gstown::TSample s(gstown::Adopt, gst_app_sink_try_pull_sample(GST_APP_SINK(ref.get()), 60 * GST_SECOND));
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return s;
}

// Every plane row of the reference lies at the sample's layout.
void ExpectSamePixels(GstSample* Reference, const std::vector<uint8_t>& Bytes, GstVideoFormat Format,
                      const TQMT_VideoRendererInputPinConnectionData& Data, uint32_t TextureWidth) {
  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(Reference)));
  GstVideoFrame f;
  ASSERT_TRUE(gst_video_frame_map(&f, &info, gst_sample_get_buffer(Reference), GST_MAP_READ));
  TQMT_VideoPlaneLayout layout;
  ASSERT_TRUE(VideoPlaneLayout(Format, Data, TextureWidth, layout));
  ASSERT_GE(Bytes.size(), layout.Size);
  int mismatches = 0;
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&f); ++p) {
    int comp = 0;
    for (guint c = 0; c < GST_VIDEO_FRAME_N_COMPONENTS(&f); ++c)
      if (GST_VIDEO_FORMAT_INFO_PLANE(f.info.finfo, c) == p) {
        comp = int(c);
        break;
      }
    const size_t rowBytes =
        size_t(GST_VIDEO_FRAME_COMP_WIDTH(&f, comp)) * size_t(GST_VIDEO_FRAME_COMP_PSTRIDE(&f, comp));
    for (int r = 0; r < GST_VIDEO_FRAME_COMP_HEIGHT(&f, comp); ++r) {
      const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f, p)) +
                        size_t(r) * size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&f, p));
      const uint8_t* dst = Bytes.data() + layout.Offset[p] + size_t(r) * size_t(layout.Stride[p]);
      if (std::memcmp(src, dst, rowBytes) != 0) ++mismatches;
    }
  }
  gst_video_frame_unmap(&f);
  EXPECT_EQ(mismatches, 0);
}

struct FormatCase {
  const char* Format;
  GstVideoFormat Gst;
  int Width;
  uint32_t WantTextureWidth;
};
class VideoSinkFormats : public VideoSink, public testing::WithParamInterface<FormatCase> {};

TEST_P(VideoSinkFormats, DecoderWritesIntoUploadMemoryAtPaddedStride) {
  const FormatCase& c = GetParam();
  const std::string caps =
      "video/x-raw,format=" + std::string(c.Format) + ",width=" + std::to_string(c.Width) + ",height=180";
  const std::string src = "videotestsrc num-buffers=2 pattern=smpte ! capsfilter name=src_end caps=" + caps;
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  ASSERT_NE(Build(src.c_str(), o), nullptr);
  ASSERT_TRUE(RunToEos());
  ASSERT_EQ(Player.Count(), 2u);
  const TQMT_VideoRendererFrame& f = Player.Frames[0];
  EXPECT_FALSE(f.Copied);  // videotestsrc takes the video meta: no copy
  EXPECT_EQ(f.TextureWidth, c.WantTextureWidth);
  EXPECT_EQ(f.Pitch % 256, 0u);
  EXPECT_EQ(uint32_t(Player.FirstData.FLocalBmiHeader.biWidth),
            std::max<uint32_t>(c.WantTextureWidth, uint32_t(c.Width)));
  const gstown::TSample ref = ReferenceFrame(caps);
  ASSERT_TRUE(ref);
  ExpectSamePixels(ref.get(), Player.FirstBytes, c.Gst, Player.FirstData, f.TextureWidth);
}

INSTANTIATE_TEST_SUITE_P(Raw, VideoSinkFormats,
                         testing::Values(FormatCase{"NV12", GST_VIDEO_FORMAT_NV12, 1920, 2048},
                                         FormatCase{"YV12", GST_VIDEO_FORMAT_YV12, 320, 512},
                                         FormatCase{"I420", GST_VIDEO_FORMAT_I420, 320, 512},
                                         FormatCase{"YUY2", GST_VIDEO_FORMAT_YUY2, 320, 768},
                                         FormatCase{"UYVY", GST_VIDEO_FORMAT_UYVY, 320, 768},
                                         FormatCase{"Y444", GST_VIDEO_FORMAT_Y444, 320, 512},
                                         FormatCase{"VUYA", GST_VIDEO_FORMAT_VUYA, 320, 320},
                                         FormatCase{"P010_10LE", GST_VIDEO_FORMAT_P010_10LE, 320, 384},
                                         FormatCase{"P016_LE", GST_VIDEO_FORMAT_P016_LE, 320, 384},
                                         FormatCase{"Y410", GST_VIDEO_FORMAT_Y410, 320, 320},
                                         FormatCase{"BGRx", GST_VIDEO_FORMAT_BGRx, 1280, 1280},
                                         FormatCase{"BGRA", GST_VIDEO_FORMAT_BGRA, 1280, 1280},
                                         FormatCase{"BGR", GST_VIDEO_FORMAT_BGR, 320, 1024},
                                         FormatCase{"RGB16", GST_VIDEO_FORMAT_RGB16, 320, 384},
                                         FormatCase{"RGB15", GST_VIDEO_FORMAT_RGB15, 320, 384}),
                         [](const testing::TestParamInfo<FormatCase>& i) {
                           return std::string(i.param.Format);
                         });

TEST_F(VideoSink, NV12FirstSampleCarriesThePaddedWidth) {
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  ASSERT_NE(Build("videotestsrc num-buffers=1 ! capsfilter name=src_end "
                  "caps=video/x-raw,format=NV12,width=1920,height=1080",
                  o),
            nullptr);
  ASSERT_TRUE(RunToEos());
  ASSERT_EQ(Player.Count(), 1u);
  EXPECT_EQ(Player.FirstData.FLocalBmiHeader.biWidth, 2048);
  EXPECT_EQ(Player.Frames[0].TextureWidth, 2048u);
  EXPECT_EQ(Player.FirstData.FVideoTextureHeight, 1620u);
}

// A producer that will not use the padded strides gets plain buffers; its frames are copied.
TEST_F(VideoSink, ProducerWithoutMetaIsCopiedAndWarned) {
  lvtest::TLogCapture log;
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  GstElement* sink = Build(
      "appsrc name=src_end format=time caps=video/x-raw,format=NV12,width=320,height=8,framerate=25/1", o);
  ASSERT_NE(sink, nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  const gstown::TCaps caps(gstown::Adopt,
                           gst_caps_from_string("video/x-raw,format=NV12,width=320,height=8,framerate=25/1"));
  {
    const gstown::TQuery q(gstown::Adopt, gst_query_new_allocation(caps.get(), TRUE));
    const gstown::TPad pad(gstown::Adopt, gst_element_get_static_pad(sink, "sink"));
    ASSERT_TRUE(gst_pad_query(pad.get(), q.get()));
    ASSERT_GE(gst_query_get_n_allocation_pools(q.get()), 1u);
    GstBufferPool* got = nullptr;
    guint size = 0, minB = 0, maxB = 0;
    gst_query_parse_nth_allocation_pool(q.get(), 0, &got, &size, &minB, &maxB);
    const gstown::TGstObject<GstBufferPool> pool(gstown::Adopt, got);
    ASSERT_TRUE(pool);
    GstStructure* config = gst_buffer_pool_get_config(pool.get());
    gst_buffer_pool_config_set_params(config, caps.get(), size, minB, maxB);  // no video-meta option
    gst_structure_remove_field(config, "options");
    EXPECT_TRUE(gst_buffer_pool_set_config(pool.get(), config));  // takes the config
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "WARNING: Adjusting surface-stride (320 to 512) denied -> performance non-optimal...")));
  }

  GstVideoInfo info;
  gst_video_info_from_caps(&info, caps.get());
  GstBuffer* b = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstMapInfo m;
  gst_buffer_map(b, &m, GST_MAP_WRITE);
  for (gsize i = 0; i < m.size; ++i) m.data[i] = uint8_t(i * 7);
  gst_buffer_unmap(b, &m);
  GST_BUFFER_PTS(b) = 0;
  GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
  const gstown::TBuffer keep(gstown::AddRef, b);
  {
    const gstown::TElement src = SourceOf(FPipeline.get());
    EXPECT_EQ(gst_app_src_push_buffer(GST_APP_SRC(src.get()), b), GST_FLOW_OK);
    gst_app_src_end_of_stream(GST_APP_SRC(src.get()));
  }
  ASSERT_TRUE(Player.WaitForFrames(1));
  EXPECT_TRUE(Player.Frames[0].Copied);
  const gstown::TSample ref(gstown::Adopt, gst_sample_new(keep.get(), caps.get(), nullptr, nullptr));
  ExpectSamePixels(ref.get(), Player.FirstBytes, GST_VIDEO_FORMAT_NV12, Player.FirstData,
                   Player.Frames[0].TextureWidth);
}

// N appsrc frames of 40 ms, the first at First x 40 ms.
void PushFrames(GstElement* Pipeline, const char* Caps, int N, bool Eos, int First = 0) {
  const gstown::TElement src = SourceOf(Pipeline);
  GstVideoInfo info = SetCaps(src.get(), Caps);
  for (int i = 0, frame = First; i < N; ++i, ++frame) {
    GstBuffer* b = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    gst_buffer_memset(b, 0, 0x40, GST_VIDEO_INFO_SIZE(&info));
    GST_BUFFER_PTS(b) = GstClockTime(frame) * 40 * GST_MSECOND;
    GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(src.get()), b);
  }
  if (Eos) gst_app_src_end_of_stream(GST_APP_SRC(src.get()));
}

// A frame goes on as it arrives and holds the next one until its own end: a position standing
// inside the first frame (a jump into its middle, then stopped) shows it.
TEST_F(VideoSink, FrameGoesOnAtOnceAndHoldsTheNextUntilItsEnd) {
  TQMT_VideoRendererOptions o;
  Player.Position = 200'000;
  ASSERT_NE(Build("appsrc name=src_end format=time", o), nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), "video/x-raw,format=BGRx,width=64,height=16,framerate=25/1", 2, true);
  ASSERT_TRUE(Player.WaitForFrames(1));
  EXPECT_EQ(Player.Frames[0].StartTime, 0);
  EXPECT_EQ(Player.Frames[0].EndTime, 400'000);
  {
    std::unique_lock l(Player.Lock);
    // the second is held: the position has not reached the first one's end (40 ms)
    EXPECT_FALSE(Player.Changed.wait_for(l, 100ms, [&] { return Player.Frames.size() > 1; }));
  }
  Player.Position = 400'000;
  ASSERT_TRUE(Player.WaitForFrames(2));
  EXPECT_EQ(Player.Frames[1].StartTime, 400'000);
}

TEST_F(VideoSink, StopReleasesAWaitingFrame) {
  TQMT_VideoRendererOptions o;
  Player.Position = 0;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), "video/x-raw,format=BGRx,width=64,height=16,framerate=25/1", 2, true);
  ASSERT_TRUE(Player.WaitForFrames(1));  // the first is shown and waits for its end
  QMT_VideoRendererStop(QMT_VideoRenderFilterOf(sink));
  EXPECT_TRUE(Pop(GST_MESSAGE_EOS));  // the streaming thread went on to the end
  EXPECT_EQ(Player.Count(), 1u);  // the frame after the stop is dropped
}

// The change to READY waits for the streaming thread: a frame waiting for its time must let go.
TEST_F(VideoSink, ShutdownReleasesAWaitingFrame) {
  TQMT_VideoRendererOptions o;
  Player.Position = 0;
  ASSERT_NE(Build("appsrc name=src_end format=time", o), nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), "video/x-raw,format=BGRx,width=64,height=16,framerate=25/1", 1, false);
  ASSERT_TRUE(Player.WaitForFrames(1));
  for (int i = 0; i < 60'000 && Player.PositionReads == 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_GT(Player.PositionReads, 0);  // the frame is waiting
  EXPECT_EQ(gst_element_set_state(FPipeline.get(), GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
  EXPECT_EQ(Player.Count(), 1u);
}

TEST_F(VideoSink, SizeChangeReachesThePlayerOnce) {
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  ASSERT_NE(Build("appsrc name=src_end format=time", o), nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), "video/x-raw,format=NV12,width=320,height=240,framerate=25/1", 1, false);
  ASSERT_TRUE(Player.WaitForFrames(1));
  PushFrames(FPipeline.get(), "video/x-raw,format=NV12,width=640,height=480,framerate=25/1", 2, false, 1);
  PushFrames(FPipeline.get(), "video/x-raw,format=NV12,width=640,height=480,framerate=30/1", 1, true, 3);
  ASSERT_TRUE(Player.WaitForFrames(4));
  const gstown::TBus bus = Bus();
  int sizeMessages = 0;
  while (const gstown::TMessage m{gstown::Adopt, gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ELEMENT)})
    if (gst_message_has_name(m.get(), "video-size-changed")) ++sizeMessages;
  EXPECT_EQ(sizeMessages, 1);
  std::scoped_lock l(Player.Lock);
  ASSERT_EQ(Player.Adjusted.size(), 1u);
  EXPECT_EQ(Player.Adjusted[0].right, 640);
  EXPECT_EQ(Player.Adjusted[0].bottom, 480);
}

std::atomic<int64_t> g_ClockMS{1000};
int64_t FakeClock() { return g_ClockMS.load(); }

constexpr const char* kSmall = "video/x-raw,format=BGRx,width=64,height=16,framerate=25/1";

// A live source has no clock: its frames pass at once and its frame time is averaged.
TEST_F(VideoSink, LiveSourceIsNotHeldAndAveragesItsFrameTime) {
  TPacingPlayer& live = Paced;
  live.Clock = false;
  live.Position = 0;  // would hold any clocked frame
  TQMT_VideoRendererOptions o;
  o.Player = &live;
  o.Clock = &FakeClock;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  int64_t previous = INT64_MAX;
  for (int i = 0; i < 20; ++i) {
    g_ClockMS += 40;
    PushFrames(FPipeline.get(), kSmall, 1, false, i);
    ASSERT_TRUE(live.WaitForFrames(size_t(i) + 1));
    const TQMT_VideoRendererTimes t = QMT_VideoRendererTimesOf(QMT_VideoRenderFilterOf(sink));
    EXPECT_TRUE(t.FIsLiveDevice);
    EXPECT_GE(t.FFrameTimeDeltaSoll, 400'000);
    EXPECT_LE(t.FFrameTimeDeltaSoll, 1'000'000);
    if (i > 0) {
      EXPECT_LT(t.FFrameTimeDeltaSoll, previous);  // moving towards the 40 ms seen
    }
    previous = t.FFrameTimeDeltaSoll;
  }
  std::scoped_lock l(live.Lock);
  EXPECT_EQ(live.Frames.back().StartTime, g_ClockMS.load() * 10'000);
}

TEST_F(VideoSink, FramesBeforeStartUpOnlyMarkTheFirstPosition) {
  TPacingPlayer& p = Paced;
  p.StartedUp = false;
  TQMT_VideoRendererOptions o;
  o.Player = &p;
  o.Pacing = false;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), kSmall, 2, true, 5);
  ASSERT_TRUE(Pop(GST_MESSAGE_EOS));
  EXPECT_EQ(p.Count(), 0u);
  EXPECT_EQ(QMT_VideoRendererTimesOf(QMT_VideoRenderFilterOf(sink)).FFirstFramePosition, 5 * 400'000);
}

TEST_F(VideoSink, RenderNewFrameIdlesOnlyAfterAFailedCall) {
  TPacingPlayer& p = Paced;
  GstElement* sink = BuildUnpacedAppsrc();
  ASSERT_NE(sink, nullptr);
  TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
  int32_t wait = 5;
  EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f), int32_t(0x80040402));  // stopped
  EXPECT_EQ(wait, 5);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), kSmall, 1, false);
  ASSERT_TRUE(p.WaitForFrames(1));
  ASSERT_EQ(gst_element_get_state(FPipeline.get(), nullptr, nullptr, 60 * GST_SECOND),
            GST_STATE_CHANGE_SUCCESS);

  EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f), S_OK);
  EXPECT_EQ(wait, 1);                                                      // the budget shrinks once used
  EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f), S_OK);  // after success: drawn again
  EXPECT_EQ(wait, 0);
  p.DrawResult = E_FAIL;
  EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f), E_FAIL);
  const int draws = p.Draws;
  EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f), S_FALSE);  // nothing changed
  EXPECT_EQ(p.Draws, draws);
  EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, true, 1.0f), E_FAIL);  // a full repaint draws
}

// The info mode's line per player: frame counter with the frames the render thread never took,
// size and format, the measured and the stream's frame rate, the frame's time and its delay;
// a late picture says so, one more than 2 s late is behind.
TEST_F(VideoSink, StatisticsLineCountsFramesAndTellsDelays) {
  TPacingPlayer& p = Paced;
  GstElement* sink = BuildUnpacedAppsrc();
  ASSERT_NE(sink, nullptr);
  TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), kSmall, 3, false);  // none taken by a render pass in between: two dropped
  ASSERT_TRUE(p.WaitForFrames(3));
  // The sink counts a frame right after its player took it.
  for (int i = 0; i < 60'000 && QMT_VideoRendererTimesOf(f).FActualStartTime < 2 * 400'000; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(gst_element_get_state(FPipeline.get(), nullptr, nullptr, 60 * GST_SECOND),
            GST_STATE_CHANGE_SUCCESS);
  TQMT_VideoRendererFinishArgs a;
  a.TimeStr = [](int64_t MS, bool, bool) { return QString::number(MS) + QStringLiteral("t"); };
  int32_t wait = 0;
  p.Position = 2 * 400'000 + 100'000;  // 10 ms into the last frame
  QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f);
  EXPECT_TRUE(QMT_VideoRendererRenderNewFrameFinish(f, a).RenderInfoStr.isEmpty());  // info mode off

  a.InfoMode = true;
  const QString desc = QMT_VideoRendererConnectionData(f).FVideoSourceFormatDesc;
  struct Case {
    int64_t LateMS;
    bool Delayed, Behind;
  };
  for (const Case& c : {Case{10, false, false}, Case{500, true, false}, Case{2500, true, true}}) {
    p.Position = 2 * 400'000 + c.LateMS * 10'000;
    QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f);
    const TQMT_VideoRendererFinish r = QMT_VideoRendererRenderNewFrameFinish(f, a);
    EXPECT_EQ(r.DelayMS, c.LateMS);
    EXPECT_EQ(r.Delayed, c.Delayed) << c.LateMS;
    EXPECT_EQ(r.Behind, c.Behind) << c.LateMS;
    const QString t = r.RenderInfoStr;
    EXPECT_TRUE(t.startsWith(QStringLiteral("#3 (2)  [64x16, ") + desc)) << qPrintable(t);
    EXPECT_TRUE(t.contains(QStringLiteral(" (25.00)\r\n 80t Delay: ") + QString::number(c.LateMS) + QStringLiteral("ms")))
        << qPrintable(t);
    EXPECT_EQ(t.contains(QStringLiteral(" Delayed!")), c.Delayed) << qPrintable(t);
    EXPECT_EQ(t.contains(QStringLiteral(" Behind!")), c.Behind) << qPrintable(t);
  }
  a.PlayFromMS = 1500;
  QMT_VideoRendererRenderNewFrame(f, wait, true, 1.0f);
  EXPECT_TRUE(QMT_VideoRendererRenderNewFrameFinish(f, a).RenderInfoStr.contains(QStringLiteral(" [from: 1500t] Delay: ")));
}

// A frame its player could not keep (its copy failed) is rejected: not counted as shown, and
// the stream goes on to the next one, which is kept again.
TEST_F(VideoSink, AFrameThePlayerCannotKeepIsRejectedAndTheStreamGoesOn) {
  TPacingPlayer& p = Paced;
  GstElement* sink = BuildUnpacedAppsrc();
  ASSERT_NE(sink, nullptr);
  TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  p.KeepResult = E_FAIL;
  PushFrames(FPipeline.get(), kSmall, 2, false);
  ASSERT_TRUE(WaitForRejected(sink, 2));
  TQMT_VideoRendererFinishArgs a;
  a.InfoMode = true;
  EXPECT_TRUE(QMT_VideoRendererRenderNewFrameFinish(f, a).RenderInfoStr.startsWith(QStringLiteral("#0 (0)")));
  p.KeepResult = S_OK;
  PushFrames(FPipeline.get(), kSmall, 1, false, 2);
  ASSERT_TRUE(p.WaitForFrames(3));
  ASSERT_EQ(gst_element_get_state(FPipeline.get(), nullptr, nullptr, 60 * GST_SECOND),
            GST_STATE_CHANGE_SUCCESS);
  for (int i = 0; i < 60'000 && !QMT_VideoRendererRenderNewFrameFinish(f, a).RenderInfoStr.startsWith(
                                    QStringLiteral("#1 (0)"));
       ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(QMT_VideoRendererRenderNewFrameFinish(f, a).RenderInfoStr.startsWith(QStringLiteral("#1 (0)")));
  EXPECT_EQ(QMT_VideoRendererTimesOf(f).FFramesRejected, 2);
}

TEST_F(VideoSink, DropNextVideoFrameRejectsUntilTheNextRender) {
  TPacingPlayer& p = Paced;
  GstElement* sink = BuildUnpacedAppsrc();
  ASSERT_NE(sink, nullptr);
  TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  QMT_VideoRendererDropNextVideoFrame(f);
  PushFrames(FPipeline.get(), kSmall, 2, false, 0);
  ASSERT_TRUE(WaitForRejected(sink, 2));
  EXPECT_EQ(p.Count(), 0u);
  int32_t wait = 0;
  QMT_VideoRendererRenderNewFrame(f, wait, false, 1.0f);  // the render pass clears the flag
  PushFrames(FPipeline.get(), kSmall, 1, false, 2);
  ASSERT_TRUE(p.WaitForFrames(1));
  std::scoped_lock l(p.Lock);
  ASSERT_FALSE(p.Frames.empty());
  EXPECT_GE(p.Frames[0].StartTime, 2 * 400'000);
}

// A buffering player: frames are filed by time and handed on only when the render pass asks.
class TBufferingPlayer : public TPacingPlayer {
 public:
  bool UseMultibufferEngine() override { return true; }
  bool FrameBlending() override { return Blend; }
  HRESULT RenderFrame(const TQMT_VideoRendererFrame& Frame,
                      const TQMT_VideoRendererInputPinConnectionData& Data) override {
    LastByte = Frame.Sample->Bits()[0];
    Handed.push_back({Frame.StartTime, Frame.FrameTimeToKeep});
    return TPacingPlayer::RenderFrame(Frame, Data);
  }
  int LastByte = -1;
  bool Blend = false;
  std::vector<std::pair<int64_t, int64_t>> Handed;  // start, the partner to keep (render thread)
};

// Frame n is filled with 0x10 + n; DecodeOnly marks one as decoded only to reach a seek target.
void PushNumberedFrame(GstElement* Pipeline, int N, bool DecodeOnly = false) {
  const gstown::TElement src = SourceOf(Pipeline);
  GstVideoInfo info = SetCaps(src.get(), kSmall);
  GstBuffer* b = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  gst_buffer_memset(b, 0, uint8_t(0x10 + N), GST_VIDEO_INFO_SIZE(&info));
  GST_BUFFER_PTS(b) = GstClockTime(N) * 40 * GST_MSECOND;
  GST_BUFFER_DURATION(b) = 40 * GST_MSECOND;
  if (DecodeOnly) GST_BUFFER_FLAG_SET(b, GST_BUFFER_FLAG_DECODE_ONLY);
  gst_app_src_push_buffer(GST_APP_SRC(src.get()), b);
}

// The decoder's sample goes back to the pool at once, so a buffered frame must be a copy: each
// render pass shows the buffered frame at or before the position, decode-only frames never enter
// and a pending clear empties the list before the next frame is filed.
TEST_F(VideoSink, MultibufferFilesCopiesAndShowsTheFrameAtThePosition) {
  TBufferingPlayer p;
  TQMT_VideoRendererOptions o;
  o.Player = &p;
  o.Pacing = false;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
  TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(f);
  ASSERT_NE(mb, nullptr);
  mb->SetNumSamplesTotalSoll(20);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  for (int n : {0, 1, 3, 2, 4}) PushNumberedFrame(FPipeline.get(), n);
  PushNumberedFrame(FPipeline.get(), 5, true);
  PushNumberedFrame(FPipeline.get(), 6);
  ASSERT_TRUE(WaitForRejected(sink, 1));
  for (int i = 0; i < 60'000 && mb->BufferedCount() < 6; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(mb->BufferedCount(), 6);
  EXPECT_EQ(p.Count(), 0u);  // nothing reaches the back buffers from the streaming thread
  for (int i = 1; i < 6; ++i)
    EXPECT_LT(mb->GetBufferSample(i - 1)->FData->FStartTime, mb->GetBufferSample(i)->FData->FStartTime);

  struct Case {
    int64_t Position;
    int Want;
  };
  for (const Case& c : {Case{2 * 400'000 + 100, 0x12}, Case{3 * 400'000, 0x13}, Case{400'000 - 1, 0x10},
                        Case{INT64_C(100) * 400'000, 0x16}}) {
    p.Position = c.Position;
    int32_t wait = 0;
    EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, true, 1.0f), S_OK) << c.Position;
    EXPECT_EQ(p.LastByte, c.Want) << c.Position;
  }
  // Blending hands on the frame's partner on the position's side first, each naming the other
  // to keep; before the first frame there is none. Buffered: 0 1 2 3 4 6 (x 400000).
  p.Blend = true;
  struct PairCase {
    int64_t Position;
    std::vector<std::pair<int64_t, int64_t>> Want;
  };
  constexpr int64_t F = 400'000;
  const PairCase pairs[] = {
      {2 * F + 100, {{3 * F, 2 * F}, {2 * F, 3 * F}}},
      {3 * F, {{3 * F, 2 * F}, {2 * F, 3 * F}}},  // the read's rule: the pair ending at the position
      {-5, {{0, -1}}},
      {100 * F, {{6 * F, 4 * F}, {4 * F, 6 * F}}},
  };
  for (const PairCase& c : pairs) {
    p.Position = c.Position;
    p.Handed.clear();
    int32_t wait = 0;
    EXPECT_EQ(QMT_VideoRendererRenderNewFrame(f, wait, true, 1.0f), S_OK) << c.Position;
    EXPECT_EQ(p.Handed, c.Want) << c.Position;
  }

  mb->SetClearAtNextSeeking(true);
  PushNumberedFrame(FPipeline.get(), 9);
  for (int i = 0; i < 60'000 && mb->FClearAtNextSeeking; ++i) std::this_thread::sleep_for(1ms);
  for (int i = 0; i < 60'000 && mb->BufferedCount() != 1; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(mb->BufferedCount(), 1);
  EXPECT_EQ(mb->GetBufferSample(0)->FData->FStartTime, 9 * 400'000);
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);  // the streaming thread lets go of p first
}

// A buffering decoder runs ahead only by the read-ahead offset: unheld it would fill the whole
// list with frames far from the position and recycle the ones about to be shown.
TEST_F(VideoSink, MultibufferHoldsTheDecoderAtTheReadAheadOffset) {
  class TAhead : public TBufferingPlayer {
   public:
    int64_t Multibuffer_PositionOffset() override { return 2 * 400'000; }
  } p;
  p.Position = 0;
  TQMT_VideoRendererOptions o;
  o.Player = &p;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(QMT_VideoRenderFilterOf(sink));
  mb->SetNumSamplesTotalSoll(20);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  for (int n = 0; n < 5; ++n) PushNumberedFrame(FPipeline.get(), n);
  for (int i = 0; i < 60'000 && mb->BufferedCount() < 3; ++i) std::this_thread::sleep_for(1ms);
  // Frames 0 and 1 lie within the offset; frame 2 is filed and then held.
  std::this_thread::sleep_for(50ms);  // only shows nothing more arrives
  EXPECT_EQ(mb->BufferedCount(), 3);
  p.Position = 400'000;
  for (int i = 0; i < 60'000 && mb->BufferedCount() < 4; ++i) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(mb->BufferedCount(), 4);
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);  // the streaming thread lets go of p first
}

// The end of the stream lies just after the last frame taken; a buffering player hears of it
// (its fill area ends there), and a new source starts the record again.
TEST_F(VideoSink, EndOfStreamRecordsItsStartAndTellsABufferingPlayer) {
  class TEnding : public TBufferingPlayer {
   public:
    void Multibuffer_RendererSignalsEndPositionReached() override { ++Ends; }
    std::atomic<int> Ends{0};
  } p;
  TQMT_VideoRendererOptions o;
  o.Player = &p;
  o.Pacing = false;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
  QMT_VideoRendererMultibuffer(f)->SetNumSamplesTotalSoll(20);
  EXPECT_EQ(QMT_VideoRendererTimesOf(f).FEOSStartTime, 0);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  for (int n = 0; n < 4; ++n) PushNumberedFrame(FPipeline.get(), n);
  gst_app_src_end_of_stream(GST_APP_SRC(SourceOf(FPipeline.get()).get()));
  ASSERT_TRUE(RunToEos());
  const TQMT_VideoRendererTimes t = QMT_VideoRendererTimesOf(f);
  EXPECT_EQ(t.FEOSStartTime, 3 * 400'000 + 1);
  EXPECT_TRUE(t.EndOfStream);
  EXPECT_EQ(p.Ends.load(), 1);
  QMT_VideoRendererResetDataForLoading(f);
  const TQMT_VideoRendererTimes r = QMT_VideoRendererTimesOf(f);
  EXPECT_EQ(r.FEOSStartTime, 0);
  EXPECT_FALSE(r.EndOfStream);
  EXPECT_EQ(r.FFirstFramePosition, -1);
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

// A player that claims the renderer's pacing: the rates it reports and the claims the sink made.
class TClaimingPlayer : public TBufferingPlayer {
 public:
  bool UseMultibufferEngine() override { return Multibuffer; }
  double PlaybackRate() override { return Rate; }
  double TransportPlaybackRate() override { return Transport; }
  float FrameTimeDeltaFromPlayerMS() override { return Announced; }
  bool SlowDownRendering(uint32_t& CheckTime, float Average, float Soll) override {
    (void)Average;
    std::scoped_lock l(Lock);
    Claims.push_back(Soll);
    CheckTime = 77;
    return Grant;
  }
  void SetIsCurrentlySyncedPlayer(float) override { ++Synced; }
  double Rate = 1, Transport = 1;
  bool Multibuffer = false, Grant = true;
  float Announced = 0;
  std::vector<float> Claims;  // the frame durations claimed with, ms
  std::atomic<int> Synced{0};
};

struct PacingCase {
  double Rate, Transport;
  bool Multibuffer, Grant;
  int64_t WantDuration;  // 100 ns
};
class VideoSinkPacing : public VideoSink, public testing::WithParamInterface<PacingCase> {
 protected:
  // Four 40 ms frames taken, the sink's times after them.
  TQMT_VideoRendererTimes Play(TClaimingPlayer& P) {
    TQMT_VideoRendererOptions o;
    o.Player = &P;
    o.Pacing = false;
    GstElement* sink = Build("appsrc name=src_end format=time", o);
    EXPECT_NE(sink, nullptr);
    if (!sink) return {};
    TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
    QMT_VideoRendererMultibuffer(f)->SetNumSamplesTotalSoll(20);
    gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
    for (int n = 0; n < 4; ++n) PushNumberedFrame(FPipeline.get(), n);
    gst_app_src_end_of_stream(GST_APP_SRC(SourceOf(FPipeline.get()).get()));
    EXPECT_TRUE(RunToEos());
    return QMT_VideoRendererTimesOf(f);
  }
};

// Without the multibuffer a frame lasts its stream time divided by the player's and the
// transport's rates, and each frame claims the renderer's pacing with that duration; a claim
// granted while running makes the player the sync master. The multibuffer claims nothing.
TEST_P(VideoSinkPacing, FrameDurationFollowsTheRatesAndClaimsThePacing) {
  const PacingCase& c = GetParam();
  TClaimingPlayer p;
  p.Rate = c.Rate;
  p.Transport = c.Transport;
  p.Multibuffer = c.Multibuffer;
  p.Grant = c.Grant;
  const TQMT_VideoRendererTimes t = Play(p);
  EXPECT_EQ(t.FFrameTimeDeltaSoll, c.WantDuration);
  std::scoped_lock l(p.Lock);
  if (c.Multibuffer) {
    EXPECT_TRUE(p.Claims.empty());
  } else {
    ASSERT_EQ(p.Claims.size(), 4u);
    EXPECT_FLOAT_EQ(p.Claims.back(), float(c.WantDuration) / 10'000.0f);
  }
  EXPECT_EQ(p.Synced.load(), c.Grant && !c.Multibuffer ? 4 : 0);
}
INSTANTIATE_TEST_SUITE_P(Rates, VideoSinkPacing,
                         testing::Values(PacingCase{1, 1, false, true, 400'000}, PacingCase{2, 1, false, true, 200'000},
                                         PacingCase{-2, 1, false, true, 200'000},
                                         PacingCase{1, 0.5, false, true, 800'000},
                                         PacingCase{2, 2, false, false, 100'000},
                                         PacingCase{2, 1, true, true, 400'000}));

// A live frame is timed by its arrival; the multibuffer shows it 50 ms later (or one announced
// frame duration later), so the next one is buffered by then.
TEST_F(VideoSink, ALiveFrameIsShownLaterThroughTheMultibuffer) {
  struct Case {
    bool Multibuffer;
    float Announced;
    int64_t LaterMS;
  };
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 50}, Case{true, 20, 20}}) {
    TClaimingPlayer p;
    p.Clock = false;
    p.Multibuffer = c.Multibuffer;
    p.Announced = c.Announced;
    TQMT_VideoRendererOptions o;
    o.Player = &p;
    o.Pacing = false;
    o.Clock = &FakeClock;
    GstElement* sink = Build("appsrc name=src_end format=time", o);
    ASSERT_NE(sink, nullptr);
    TQMT_VideoRenderFilter* f = QMT_VideoRenderFilterOf(sink);
    QMT_VideoRendererMultibuffer(f)->SetNumSamplesTotalSoll(20);
    gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
    PushNumberedFrame(FPipeline.get(), 0);
    gst_app_src_end_of_stream(GST_APP_SRC(SourceOf(FPipeline.get()).get()));
    ASSERT_TRUE(RunToEos());
    EXPECT_EQ(QMT_VideoRendererTimesOf(f).FActualStartTime, (g_ClockMS.load() + c.LaterMS) * 10'000)
        << c.Multibuffer << " " << c.Announced;
    StopPipeline();
  }
}

// A new frame size or format reaches the player with the format; the same caps again do not.
TEST_F(VideoSink, AFormatChangeAlsoReachesThePlayer) {
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  ASSERT_NE(Build("appsrc name=src_end format=time", o), nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  PushFrames(FPipeline.get(), "video/x-raw,format=NV12,width=320,height=240,framerate=25/1", 2, false);
  PushFrames(FPipeline.get(), "video/x-raw,format=BGRx,width=320,height=240,framerate=25/1", 1, true, 2);
  ASSERT_TRUE(RunToEos());
  std::scoped_lock l(Player.Lock);
  ASSERT_EQ(Player.AdjustedFormats.size(), 1u);
  EXPECT_NE(Player.AdjustedFormats[0], Player.FirstData.FVideoTextureFormat);
}

// The caps' frame rate reaches the player before their first frame: at each change, and once
// more after a new load with the same caps (0: the caps tell none).
TEST_F(VideoSink, TheCapsFrameRateReachesThePlayerBeforeTheirFirstFrameAtEachLoad) {
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  GstElement* sink = Build("appsrc name=src_end format=time", o);
  ASSERT_NE(sink, nullptr);
  gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
  constexpr const char* kNoRate = "video/x-raw,format=BGRx,width=64,height=16,framerate=0/1";
  PushFrames(FPipeline.get(), kSmall, 2, false);
  PushFrames(FPipeline.get(), kNoRate, 1, false, 2);
  ASSERT_TRUE(Player.WaitForFrames(3));
  QMT_VideoRendererResetDataForLoading(QMT_VideoRenderFilterOf(sink));
  PushFrames(FPipeline.get(), kNoRate, 1, true, 3);
  ASSERT_TRUE(RunToEos());
  std::scoped_lock l(Player.Lock);
  const std::vector<std::pair<double, size_t>> told{{25.0, 0}, {0.0, 2}, {0.0, 3}};
  EXPECT_EQ(Player.Rates, told);
}

TEST(SurfaceBufferCount, ClampsToTheSourceKind) {
  EXPECT_EQ(QMT_ClampSurfaceBufferCount(30, false), 9);
  EXPECT_EQ(QMT_ClampSurfaceBufferCount(30, true), 20);
  EXPECT_EQ(QMT_ClampSurfaceBufferCount(0, false), 1);
}

}  // namespace

namespace {

// On the renderer's device the sample memory is a mapped upload buffer the GPU copies from.
TEST_F(VideoSink, NV12FrameIsWrittenIntoMappedUploadMemory) {
  std::unique_ptr<TVulkanTestDevice> device = TVulkanTestDevice::Create();
  if (!device) GTEST_SKIP() << "no Vulkan device";
  TQMT_VideoRendererOptions o;
  o.Pacing = false;
  o.Device = device->Device();
  struct TCheck : TFakePlayer {
    HRESULT RenderFrame(const TQMT_VideoRendererFrame& F,
                        const TQMT_VideoRendererInputPinConnectionData& D) override {
      ID3D12Resource* r = F.Sample->Resource();
      void* mapped = nullptr;
      if (r && r->Map(0, &mapped) == VK_SUCCESS) {
        SameMemory = mapped == F.Sample->Bits() && r->HostVisible && r->MemorySize >= F.Sample->Size();
        r->Unmap(0);
      }
      return TFakePlayer::RenderFrame(F, D);
    }
    bool SameMemory = false;
  } check;
  o.Player = &check;
  ASSERT_NE(Build("videotestsrc num-buffers=1 pattern=smpte ! capsfilter name=src_end "
                  "caps=video/x-raw,format=NV12,width=1920,height=1080",
                  o),
            nullptr);
  ASSERT_TRUE(RunToEos());
  ASSERT_EQ(check.Count(), 1u);
  EXPECT_FALSE(check.Frames[0].Copied);
  EXPECT_TRUE(check.SameMemory);
  const gstown::TSample ref = ReferenceFrame("video/x-raw,format=NV12,width=1920,height=1080");
  ASSERT_TRUE(ref);
  ExpectSamePixels(ref.get(), check.FirstBytes, GST_VIDEO_FORMAT_NV12, check.FirstData,
                   check.Frames[0].TextureWidth);
  // The pool's upload buffers go before the device does.
  StopPipeline();
}

}  // namespace
