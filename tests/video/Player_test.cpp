// A video player in a real pipeline: it opens a clip through the graph builder into the own
// sink, seeks to where the play position asks, plays on without seeking when the decoder can
// catch up, reloads when its command's source changes, and its thread ends cleanly (a player that
// never ends hangs the program's close).

#include "video/QMT_VideoOnTexture_Object_Player.h"

#include "common/FreePorts.h"
#include "common/GstPipeline.h"
#include "common/LogCapture.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestEnv.h"
#include "media/FakeFactories.h"
#include "media/LoopbackStreamServer.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "VideoClip.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr int64_t kSec = 10'000'000;
constexpr int64_t kFrame = 400'000;

class TFakeEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return Position.load(); }
  int64_t ClockMS() override {
    if (const int64_t fixed = FixedClockMS.load(); fixed >= 0) return fixed;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           (ClockAdded += ClockStepMS);
  }
  // Each read of the clock moves it on by this much more.
  std::atomic<int64_t> ClockStepMS{0}, ClockAdded{0};
  // When set, the clock stands at this time until moved.
  std::atomic<int64_t> FixedClockMS{-1};
  void CountBusyPlayers(bool Up) override {
    const int32_t n = Busy += Up ? 1 : -1;
    if (n > MostBusy) MostBusy = n;
  }
  bool InfoMode() override { return Infos.load(); }
  bool MemoryAvailable(uint64_t& Bytes) override {
    if (AvailableMB < 0) return false;
    Bytes = uint64_t(AvailableMB.load()) * 1048576u;
    return true;
  }
  int64_t Multibuffer_KeepRAMFreeMB() override { return KeepFreeMB.load(); }
  std::atomic<int64_t> Position{0};
  // Negative: no memory figure / no keep-free setting.
  std::atomic<int64_t> AvailableMB{-1}, KeepFreeMB{-1};
  std::atomic<int32_t> Busy{0}, MostBusy{0};
  std::atomic<bool> Infos{false};
};

class VideoPlayer : public lvtest::TNumberedClipSuite {
 protected:
  void SetUp() override {
    Media.SetSourceType(smstFileNameURL);
    Media.SetStreamVideo(true);
    Media.SetSourceName(ClipFile());
    Media.SetStartPos(5 * kSec);
    Media.SetEndPos(8 * kSec);
  }
  void TearDown() override {
    if (Player) {
      ASSERT_TRUE(Player->Destroy());
      Player.reset();
    }
  }
  void Start() {
    Player = std::make_unique<TQMT_VideoOnTexture_Player>(&Env, 0);
    Player->SetAssignedAddress(0);
    Player->SetAssigned_StreamingMediaDataObject(&Media);
    Player->SetEnabled(true);
  }
  // Waits until the last frame handed on lies at Want.
  bool WaitForFrameAt(int64_t Want) {
    for (int i = 0; i < 60'000; ++i) {
      // A frame is handed on once the position reaches its end: the one before Want may show.
      const int64_t p = Player->LastRenderedPosition();
      if (p >= Want - kFrame && p <= Want + kFrame / 2) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  lvtest::TLogCapture Log;
  TFakeEnvironment Env;
  TQMT_StreamingMediaDataObject Media;
  std::unique_ptr<TQMT_VideoOnTexture_Player> Player;
};

TEST_F(VideoPlayer, OpensAtThePlayPositionAndFollowsIt) {
  Env.Position = 6 * kSec;  // 1 s into the command
  Start();
  ASSERT_TRUE(Player->PlayerLoaded());
  EXPECT_TRUE(Log.Contains(QStringLiteral("TQMT_VideoOnTexture_Player[Videoplayer[0, GID: 0]].SetEnabled(true).End: ")));
  ASSERT_TRUE(WaitForFrameAt(25 * kFrame));
  EXPECT_EQ(Log.Count(QStringLiteral("[SetPositions(")), 1);
  // A small step forwards: the decoder catches up without a seek.
  Env.Position = 6 * kSec + 10 * kFrame;
  ASSERT_TRUE(WaitForFrameAt(35 * kFrame));
  EXPECT_EQ(Log.Count(QStringLiteral("[SetPositions(")), 1);
  // Backwards by a second is ahead by more than a frame: seek.
  Env.Position = 5 * kSec + 10 * kFrame;
  ASSERT_TRUE(WaitForFrameAt(10 * kFrame));
  EXPECT_EQ(Log.Count(QStringLiteral("[SetPositions(")), 2);
  Player->SetEnabled(false);
  EXPECT_FALSE(Player->PlayerLoaded());
  // The open and the seeks counted the player busy, and each count went down again.
  EXPECT_EQ(Env.MostBusy.load(), 1);
  EXPECT_EQ(Env.Busy.load(), 0);
}

TEST_F(VideoPlayer, BeforeTheCommandStartsTheTextCountsDown) {
  Env.Position = 3 * kSec;  // the command starts at 5 s
  Start();
  ASSERT_TRUE(Player->PlayerLoaded());
  EXPECT_TRUE(Player->GetVideoInfoStr().endsWith(QStringLiteral(" (Start in 2.000ms)")))
      << Player->GetVideoInfoStr().toStdString();
}

TEST_F(VideoPlayer, ANewSourceNameReloads) {
  Env.Position = 5 * kSec;
  Start();
  ASSERT_TRUE(WaitForFrameAt(0));
  const QString copy = InClipFolder(QStringLiteral("copy.mkv"));
  ASSERT_TRUE(QFile::copy(ClipFile(), copy));
  Media.SetSourceName(copy);
  Player->TriggerUpdateStreamingMediaDataObject();
  ASSERT_TRUE(Log.WaitFor(QStringLiteral("MediaData.SOURCE settings differ from command -> RELOADING..."), 60s));
  for (int i = 0; i < 60'000 && Player->CurrentSourceName() != copy; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(Player->CurrentSourceName(), copy);
}

// A change of the buffering or blending settings alone adjusts the running player: no reopen.
TEST_F(VideoPlayer, AMultibufferOnlyChangeAdjustsWithoutReopening) {
  Env.Position = 5 * kSec;
  Start();
  ASSERT_TRUE(WaitForFrameAt(0));
  Media.Video_FrameBlendingTechnique = fbtNoBlend;
  Player->TriggerUpdateStreamingMediaDataObject();
  ASSERT_TRUE(Log.WaitFor(QStringLiteral("MediaData.Multibuffer settings differ from command -> Adjusting..."), 60s));
  for (int i = 0; i < 60'000 && Player->FrameBlendingTechnique() != fbtNoBlend; ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(Player->FrameBlendingTechnique(), fbtNoBlend);
  EXPECT_TRUE(Player->PlayerLoaded());
  EXPECT_FALSE(Log.Contains(QStringLiteral("RELOADING")));
  EXPECT_FALSE(Player->VideoInfoStr().contains(QStringLiteral("[Unload]")));
}

// With the multibuffer engine a clip shorter than the buffer is decoded once; scrubbing back and
// forth then shows buffered frames and never seeks again.
TEST_F(VideoPlayer, AShortClipIsBufferedCompletelyAndNeverSeeksAgain) {
  Media.VideoMultibufferEngine_UseProjectSettings = false;
  Media.VideoMultibufferEnginge_ON = true;
  Media.VideoMultibufferEnginge_BufferLengthTotal = 60 * kSec;
  Env.Position = 5 * kSec;
  Env.Infos = true;
  Start();
  ASSERT_TRUE(Player->PlayerLoaded());
  ASSERT_TRUE(Player->UseMultibufferEngine());
  TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(QMT_VideoRenderFilterOf(Player->VideoRenderfilter()));
  for (int i = 0; i < 30'000 && !Player->VideoInfoStr().contains(QStringLiteral("[*completely buffered*]")); ++i) {
    Env.Position = 5 * kSec + (i % 2) * kFrame;  // each new position wakes the player
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(Player->VideoInfoStr().contains(QStringLiteral("[*completely buffered*]")))
      << mb->BufferedCount() << " " << Player->VideoInfoStr().toStdString();
  EXPECT_EQ(mb->BufferedCount(), 75);  // the command's 3 s
  const int32_t seeks = Log.Count(QStringLiteral("[SetPositions("));
  for (const int64_t at : {7 * kSec + 900 * 10'000, 5 * kSec + kFrame, 6 * kSec + 500 * 10'000, 5 * kSec, 7 * kSec}) {
    Env.Position = at;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Log.Count(QStringLiteral("[SetPositions(")), seeks);
  EXPECT_EQ(mb->BufferedCount(), 75);
  // The render thread hands on the buffered frame of the position.
  Env.Position = 6 * kSec;
  int32_t wait = 0;
  for (int i = 0; i < 100 && Player->LastRenderedPosition() < 24 * kFrame; ++i) {
    std::this_thread::sleep_for(10ms);
    Player->RenderNewFrame(wait, true);
  }
  // The blend pair's frames: the one before the position's and its own.
  EXPECT_GE(Player->LastRenderedPosition(), 24 * kFrame);
  EXPECT_LE(Player->LastRenderedPosition(), 25 * kFrame);
}

// The multibuffer keeps its frames in memory: with less free than the project keeps free the
// engine stays off for that open; the player still plays.
struct TMemoryCase {
  const char* Name;
  int64_t AvailableMB, KeepFreeMB;
  bool Multibuffer;
};

class VideoPlayerMemory : public VideoPlayer, public ::testing::WithParamInterface<TMemoryCase> {};

TEST_P(VideoPlayerMemory, TheMultibufferNeedsTheKeepFreeMemory) {
  Media.VideoMultibufferEngine_UseProjectSettings = false;
  Media.VideoMultibufferEnginge_ON = true;
  Media.VideoMultibufferEnginge_BufferLengthTotal = 2 * kSec;
  Env.AvailableMB = GetParam().AvailableMB;
  Env.KeepFreeMB = GetParam().KeepFreeMB;
  Env.Position = 5 * kSec;
  Start();
  ASSERT_TRUE(Player->PlayerLoaded());
  EXPECT_EQ(Player->UseMultibufferEngine(), GetParam().Multibuffer);
  // The operator reads why in the log, with the figures.
  const QString why = QStringLiteral(" plays without the multibuffer engine: %1 MB free, %2 MB kept free")
                          .arg(GetParam().AvailableMB)
                          .arg(GetParam().KeepFreeMB);
  EXPECT_EQ(Log.Count(why), GetParam().Multibuffer ? 0 : 1);
  ASSERT_TRUE(WaitForFrameAt(0));
  // Memory freed later counts at the next open.
  Env.AvailableMB = 100'000;
  Player->ForceReload();
  for (int i = 0; i < 60'000 && !Player->UseMultibufferEngine(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(Player->UseMultibufferEngine());
}

INSTANTIATE_TEST_SUITE_P(
    Table, VideoPlayerMemory,
    ::testing::Values(TMemoryCase{"Plenty", 2000, 500, true}, TMemoryCase{"Exactly", 500, 500, true},
                      TMemoryCase{"Below", 499, 500, false}, TMemoryCase{"NoFigure", -1, 500, true},
                      TMemoryCase{"NoSetting", 10, -1, true}),
    [](const ::testing::TestParamInfo<TMemoryCase>& I) { return std::string(I.param.Name); });

// A stream with no picture at the position: each seek lands after it, so the multibuffer asks
// for the same seek again. With the position standing still, that seek is made once more, then
// skipped (the decoder is already there) until the position moves.
TEST_F(VideoPlayer, ASeekToTheLastTargetWithThePositionUnmovedIsSkipped) {
  const QString gap = InClipFolder(QStringLiteral("gap.mkv"));
  ASSERT_TRUE(lvtest::WriteNumberedClip(gap, 75, 50, 70));  // nothing from 2.0 s to 2.8 s
  Media.SetSourceName(gap);
  Media.VideoMultibufferEngine_UseProjectSettings = false;
  Media.VideoMultibufferEnginge_ON = true;
  Media.VideoMultibufferEnginge_BufferLengthTotal = 1 * kSec;
  // Repeated seeks more than 100 ms apart keep their target (no stepping back).
  Env.ClockStepMS = 1000;
  Env.Position = 5 * kSec + 24 * kSec / 10;  // 2.4 s into the stream, in the gap
  Start();
  ASSERT_TRUE(Player->UseMultibufferEngine());
  auto seeks = [&] {
    return Log.Count(QStringLiteral("[SetPositions(")) - Log.Count(QStringLiteral(")] SKIPPED"));
  };
  const QString target = QStringLiteral("[SetPositions(0:00:02.320, *)]");
  for (int i = 0; i < 3000 && Log.Count(target + QStringLiteral(" SKIPPED")) < 3; ++i) {
    Player->ForceResync(false);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(Log.Count(target + QStringLiteral(" SKIPPED")), 3) << Log.All().right(3000).toStdString();
  EXPECT_EQ(seeks(), 2);
  EXPECT_EQ(Log.Count(target), Log.Count(QStringLiteral("[SetPositions(")));
  // Moved (out of the gap), the player seeks again.
  Env.Position = 6 * kSec;
  for (int i = 0; i < 3000 && seeks() < 3; ++i) {
    Player->ForceResync(false);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(seeks(), 3);
}

TEST_F(VideoPlayer, ADeletedCommandUnloads) {
  Env.Position = 5 * kSec;
  Start();
  ASSERT_TRUE(Player->PlayerLoaded());
  Player->SetAssigned_StreamingMediaDataObject(nullptr);
  ASSERT_TRUE(Log.WaitFor(QStringLiteral("MediaData reset from (deleted) command -> UN-/RELOADING..."), 60s));
}

TEST_F(VideoPlayer, AGarbageFileReturnsOnceTheThreadIdles) {
  const QString bad = InClipFolder(QStringLiteral("garbage.mkv"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  Media.SetSourceName(bad);
  const auto t0 = std::chrono::steady_clock::now();
  Start();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s);  // the give-up limit is 60 s
  EXPECT_FALSE(Player->PlayerLoaded());
}

// The source's text tells where its first frame and the end of its stream lay.
TEST_F(VideoPlayer, TheSourceTextTellsTheFirstFrameAndTheEndOfTheStream) {
  Env.Position = 5 * kSec;
  Start();
  ASSERT_TRUE(Player->PlayerLoaded());
  ASSERT_TRUE(WaitForFrameAt(0));
  auto waitFor = [&](const QString& Part) {
    QString text;
    for (int i = 0; i < 60'000 && !(text = Player->CurrentSourceNameDescr()).contains(Part); ++i)
      std::this_thread::sleep_for(1ms);
    return text;
  };
  QString text = waitFor(QStringLiteral(" (FF: 0:00:00.000)"));
  EXPECT_TRUE(text.contains(QStringLiteral(" (FF: 0:00:00.000)"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral(" (EOS: ")));
  Env.Position = 8 * kSec;  // the command's end: the decoder runs to the end of the stream
  text = waitFor(QStringLiteral(" (EOS: "));
  EXPECT_TRUE(text.contains(QStringLiteral(" (EOS: ")) && text.contains(QStringLiteral(".."))) << text.toStdString();
  EXPECT_TRUE(Player->ActiveVideoInfoStr().contains(QStringLiteral(" (EOS: ")));
}

// The clip from a loopback web server: with byte ranges the player seeks it like a file; a
// server that only sends the whole file cannot be seeked, and the clip plays from its start at
// the position's frames all the same. Through either engine.
struct TWebCase {
  const char* Name;
  bool Ranges, Pull;
  const char* Seek;  // the log line of a seek
};
class VideoPlayerWeb : public VideoPlayer, public ::testing::WithParamInterface<TWebCase> {};

TEST_P(VideoPlayerWeb, FollowsThePositionWithOrWithoutSeeking) {
  const bool ranges = GetParam().Ranges;
  const QByteArray clip = lvtest::ReadFile(ClipFile());
  ASSERT_FALSE(clip.isEmpty());
  lvtest::TLoopbackHttpServer server("/clip.mkv", clip.toStdString(), ranges);
  ASSERT_NE(server.Port(), 0);
  Media.SetSourceName(QString::fromStdString(server.URL()));
  Media.SetVideoUseMediaFoundationEngine(GetParam().Pull);
  Env.Position = 6 * kSec;  // 1 s into the command
  Start();
  ASSERT_TRUE(Player->PlayerLoaded()) << Log.All().toStdString();
  EXPECT_TRUE(Player->UsesClock());
  EXPECT_EQ(Player->CanSeek(), ranges);
  ASSERT_TRUE(WaitForFrameAt(25 * kFrame));
  Env.Position = 6 * kSec + 10 * kFrame;
  ASSERT_TRUE(WaitForFrameAt(35 * kFrame));
  if (ranges) EXPECT_GE(Log.Count(QString::fromLatin1(GetParam().Seek)), 1);
  else EXPECT_EQ(Log.Count(QString::fromLatin1(GetParam().Seek)), 0);
  // Back by a second (the push engine; the pull engine reads on within 10 s while playing):
  // seeked, or without ranges opened again and run from its start.
  if (!GetParam().Pull) {
    Env.Position = 5 * kSec + 10 * kFrame;
    ASSERT_TRUE(WaitForFrameAt(10 * kFrame)) << Log.All().toStdString();
    EXPECT_EQ(Log.Contains(QStringLiteral("[NO Seeking support] -> reopening for a jump back")), !ranges);
  }
  if (!GetParam().Pull) {
    EXPECT_EQ(Log.Contains(QStringLiteral("[NO Seeking support] -> plays from its start")), !ranges);
    // How much of the file came so far, of its whole length.
    const QString info = Player->GetVideoInfoStr();
    EXPECT_TRUE(info.contains(QStringLiteral("\r\n  Download status: ")) &&
                info.contains(QStringLiteral("Kb of %1Kb total").arg(clip.size() / 1024)))
        << info.toStdString();
  }
  EXPECT_FALSE(Log.Contains(QStringLiteral("GStreamer error")));
  EXPECT_FALSE(Log.Contains(QStringLiteral("MF_SourceReader.Open(")));  // the pull engine opened it
}

INSTANTIATE_TEST_SUITE_P(
    Servers, VideoPlayerWeb,
    ::testing::Values(TWebCase{"ByteRanges", true, false, "[SetPositions("},
                      TWebCase{"WholeFileOnly", false, false, "[SetPositions("},
                      TWebCase{"PullByteRanges", true, true, ".MF_SourceReader.SetCurrentPosition("},
                      TWebCase{"PullWholeFileOnly", false, true, ".MF_SourceReader.SetCurrentPosition("}),
    [](const ::testing::TestParamInfo<TWebCase>& I) { return std::string(I.param.Name); });

// A capture device through the pull engine sends the configuration stored in the description
// (one per structure of the device's caps), or its default without one.
TEST_F(VideoPlayer, ACaptureDeviceOpensInTheStoredConfiguration) {
  lvtest::TFakeCaptureCatalogue catalogue{[] {
    std::vector<gstown::TGstObject<GstDevice>> d;
    d.push_back(lvtest::FakeCamera("Studio Camera",
                                   "video/x-raw,format=NV12,width=640,height=480,framerate=30/1;"
                                   "video/x-raw,format=YUY2,width=1280,height=720,framerate=25/1",
                                   "/dev/video-test0"));
    return d;
  }};
  SetRenderGraphCatalogueView([&catalogue] {
    TRenderGraphCatalogueView v;
    v.CreateCaptureDevice = [&catalogue](const QString& Name, int32_t Dup, gstown::TCaps& Caps) {
      int32_t index = -1;
      return catalogue->CreateCaptureDevice(Name, Dup, index, &Caps);
    };
    return v;
  });
  struct TRestore {
    ~TRestore() { SetRenderGraphCatalogueView(nullptr); }
  } restore;
  struct TCase {
    int32_t StreamIndex, MediaTypeIndex, Width, Height;
  } const cases[] = {{0, 1, 1280, 720}, {-1, -1, 640, 480}};
  for (const TCase& c : cases) {
    Media.SetSourceType(smstCaptureDevice);
    Media.SetSourceName(QStringLiteral("Studio Camera"));
    Media.SetVideoUseMediaFoundationEngine(true);
    Media.MediaFoundation_VideoCaptureSettings()->StreamConfig.StreamIndex = c.StreamIndex;
    Media.MediaFoundation_VideoCaptureSettings()->StreamConfig.MediaTypeIndex = c.MediaTypeIndex;
    Start();
    ASSERT_TRUE(Player->PlayerLoaded()) << Log.All().toStdString();
    EXPECT_TRUE(Player->UsesPullEngine());
    EXPECT_FALSE(Player->UsesClock());
    TQMT_VideoBackBuffer b;
    for (int i = 0; i < 60'000 && !(b = Player->BackBuffer(1)).HasData; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(b.HasData);
    EXPECT_EQ(b.VideoWidth, c.Width);
    EXPECT_EQ(b.VideoHeight, c.Height);
    ASSERT_TRUE(Player->Destroy());
    Player.reset();
  }
}

// A stream free of the show's clock (MPEG-TS over loopback UDP) through the multibuffer: a frame
// that comes at clock time T is handed out one frame duration later, so its successor is
// buffered by then. The duration is the one the stream's caps tell, also when they are
// negotiated only after the open (a live source's first frames race the open), and again after
// a reload of the same stream. The clock stands still while the test looks; the stream's own
// pacing waits for it.
struct TLiveLaterCase {
  const char* Name;
  const char* Rate;  // the sender's frame rate
  int64_t FrameMS;
};
class VideoPlayerLive : public VideoPlayer, public ::testing::WithParamInterface<TLiveLaterCase> {
 protected:
  // Frames buffered, the clock held: the next frame is stamped one frame after it came, and
  // shown then, not before.
  void ExpectTheNextFrameShownOneFrameLater() {
    TQMT_VideoRenderFilter* filter = QMT_VideoRenderFilterOf(Player->VideoRenderfilter());
    TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(filter);
    for (int i = 0; i < 60'000 && mb->BufferedCount() < 2; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_GE(mb->BufferedCount(), 2) << Log.All().toStdString();
    const int64_t later = GetParam().FrameMS;
    EXPECT_EQ(int64_t(Player->FrameTimeDeltaFromPlayerMS()), later) << "the caps' frame rate was not taken";
    const int64_t came = Env.ClockMS() + 200;
    Env.FixedClockMS = came;
    const int64_t stamp = (came + later) * 10'000;
    int64_t last = 0;
    for (int i = 0; i < 60'000 && (last = QMT_VideoRendererTimesOf(filter).FActualStartTime) != stamp; ++i)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(last, stamp) << "no frame stamped " << later << " ms after the held clock; last "
                           << (last / 10'000 - came) << " ms after it";
    int32_t wait = 0;
    Env.FixedClockMS = came + later - 1;
    Player->RenderNewFrame(wait, true);
    EXPECT_GE(Player->LastRenderedPosition(), 0);
    EXPECT_LT(Player->LastRenderedPosition(), stamp) << "shown before its time";
    Env.FixedClockMS = came + later;
    Player->RenderNewFrame(wait, true);
    EXPECT_EQ(Player->LastRenderedPosition(), stamp);
    Env.FixedClockMS = -1;
  }
};

TEST_P(VideoPlayerLive, AFrameThroughTheMultibufferIsShownOneFrameAfterItCame) {
  for (const char* f : {"x264enc", "mpegtsmux", "tsdemux", "udpsrc", "udpsink"})
    if (!gstown::HasFactory(f)) GTEST_SKIP() << f << " is absent";
  const uint16_t port = FreePort();
  lvtest::TRunningPipeline sender(
      QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=%2 ! "
                     "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 ! mpegtsmux ! "
                     "udpsink host=127.0.0.1 port=%1")
          .arg(port)
          .arg(QLatin1String(GetParam().Rate)));
  ASSERT_TRUE(sender.Ok());
  Media.SetSourceName(QStringLiteral("udp://127.0.0.1:%1").arg(port));
  Media.VideoMultibufferEngine_UseProjectSettings = false;
  Media.VideoMultibufferEnginge_ON = true;
  Media.Video_FrameBlendingTechnique = fbtNoBlend;
  Start();
  ASSERT_TRUE(Player->PlayerLoaded()) << Log.All().toStdString();
  ASSERT_FALSE(Player->UsesClock());
  ASSERT_TRUE(Player->UseMultibufferEngine());
  ASSERT_NO_FATAL_FAILURE(ExpectTheNextFrameShownOneFrameLater());
  // Opened once more: the sink keeps its caps, the new open learns the rate all the same.
  const QString opened = QStringLiteral(" is live -> runs free of the show's clock");
  ASSERT_EQ(Log.Count(opened), 1);
  Player->ForceReload();
  for (int i = 0; i < 60'000 && !(Log.Count(opened) == 2 && Player->PlayerLoaded()); ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(Log.Count(opened), 2) << Log.All().toStdString();
  ASSERT_TRUE(Player->PlayerLoaded());
  ASSERT_NO_FATAL_FAILURE(ExpectTheNextFrameShownOneFrameLater());
  ASSERT_TRUE(Player->Destroy());
  Player.reset();
}

INSTANTIATE_TEST_SUITE_P(Rates, VideoPlayerLive,
                         ::testing::Values(TLiveLaterCase{"Fps25", "25/1", 40}, TLiveLaterCase{"Fps10", "10/1", 100}),
                         [](const ::testing::TestParamInfo<TLiveLaterCase>& I) { return std::string(I.param.Name); });

// A stream free of the show's clock whose web server sends it at once plays at its frames' own
// rate through either engine: while a renderer asks for the position as fast as it draws (each
// change wakes the player for a pass), the frames handed on never run ahead of the program
// clock counted from before the open.
struct TOwnPaceCase {
  const char* Name;
  bool Pull;
};
class VideoPlayerOwnPace : public VideoPlayer, public ::testing::WithParamInterface<TOwnPaceCase> {};

TEST_P(VideoPlayerOwnPace, AStreamSentAtOnceHandsOnItsFramesAtItsOwnRate) {
  lvtest::TLoopbackStreamServer web(lvtest::ReadFile(ClipFile()).toStdString(), 0);
  ASSERT_NE(web.Port(), 0);
  Media.SetSourceName(QString::fromStdString(web.URL("/live.nsv/")));
  Media.SetVideoUseMediaFoundationEngine(GetParam().Pull);
  Media.VideoMultibufferEngine_UseProjectSettings = false;
  Media.VideoMultibufferEnginge_ON = false;
  Media.SetStartPos(0);
  Media.SetEndPos(60 * kSec);
  Env.Position = kSec;  // inside the command: the renderer's position follows the clock
  const int64_t before = Env.ClockMS();
  Start();
  ASSERT_TRUE(Player->PlayerLoaded()) << Log.All().toStdString();
  ASSERT_FALSE(Player->UsesClock());
  ASSERT_EQ(Player->UsesPullEngine(), GetParam().Pull);
  std::atomic<bool> stop{false};
  // The render thread's side: one position read per drawn frame, about a thousand a second.
  std::thread renderer([&] {
    while (!stop) {
      Player->CalcActualStreamPosition();
      std::this_thread::sleep_for(1ms);
    }
  });
  constexpr int32_t kFrames = 40;  // 1.6 s of the clip
  int32_t frames = 0, most = 0;
  int64_t at = before;
  for (int i = 0; i < 60'000 && (frames = Player->FramesRendered()) < kFrames; ++i) {
    // The frames handed on by this clock reading: one per 40 ms since the first, one early.
    at = Env.ClockMS();
    const int64_t allowed = (at - before) / (kFrame / 10'000) + 2;
    if (frames > allowed) {
      most = frames;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  stop = true;
  renderer.join();
  EXPECT_EQ(most, 0) << most << " frames handed on " << (at - before) << " ms after the open began";
  EXPECT_GE(frames, kFrames) << Log.All().right(3000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, VideoPlayerOwnPace,
                         ::testing::Values(TOwnPaceCase{"Push", false}, TOwnPaceCase{"Pull", true}),
                         [](const ::testing::TestParamInfo<TOwnPaceCase>& I) { return std::string(I.param.Name); });

// Which sources are seeked to the show's position and which run free.
TEST(VideoPlayerClock, FilesAndWebFilesFollowTheClockStreamsAndLiveSourcesRunFree) {
  struct TCase {
    const char* Name;
    TQMT_StreamingMediaSourceType Type;
    bool Follows;
  } const cases[] = {
      {"/media/clip.webm", smstFileNameURL, true},
      {"http://127.0.0.1:8080/clip.webm", smstFileNameURL, true},
      {"HTTPS://server/show/clip.mp4", smstFileNameURL, true},
      {"http://127.0.0.1:8080/live.nsv/", smstFileNameURL, false},
      {"udp://127.0.0.1:5000", smstFileNameURL, false},
      {"RTMP://127.0.0.1/live/show", smstFileNameURL, false},
      {"rtsp://camera/stream", smstFileNameURL, false},
      {"ndi://Studio", smstFileNameURL, false},
      {"Camera 1", smstCaptureDevice, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(QMT_VideoSourceFollowsClock(QString::fromLatin1(c.Name), c.Type), c.Follows) << c.Name;
}

TEST(VideoPlayerLife, NeverEnabledEndsItsThread) {
  lvtest::TLogCapture log;
  TFakeEnvironment env;
  auto p = std::make_unique<TQMT_VideoOnTexture_Player>(&env, 3);
  ASSERT_TRUE(p->Destroy());
  EXPECT_TRUE(log.Contains(QStringLiteral("Videoplayer[-1, GID: 3]@Thread[3].Released")));
}

// A request to compare the description again is only ever cleared by the player's thread.
TEST(VideoPlayerTexts, AnUpdateRequestIsNotWithdrawn) {
  TFakeEnvironment env;
  TQMT_VideoOnTexture_Player p(&env, 0);
  EXPECT_FALSE(p.NeedsUpdateStreamingMediaDataObject());
  p.SetNeedsUpdateStreamingMediaDataObject(true);
  p.SetNeedsUpdateStreamingMediaDataObject(false);
  EXPECT_TRUE(p.NeedsUpdateStreamingMediaDataObject());
  EXPECT_TRUE(p.Destroy());
}

TEST(VideoPlayerTexts, NotesAppendAndLineFeedsOrLengthReplace) {
  TFakeEnvironment env;
  TQMT_VideoOnTexture_Player p(&env, 0);
  p.AddToVideoInfoStr(QStringLiteral("[a]"));
  p.AddToVideoInfoStr(QStringLiteral("[b]"));
  p.AddToVideoInfoStr(QStringLiteral("[c]"));
  EXPECT_EQ(p.VideoInfoStr(), QStringLiteral("[a][b][c]"));
  p.AddToVideoInfoStr(QStringLiteral("x\ny"));
  EXPECT_EQ(p.VideoInfoStr(), QStringLiteral("x\ny"));
  p.AddToVideoInfoStr(QString(998, QLatin1Char('z')));  // 1001 characters now
  EXPECT_EQ(p.VideoInfoStr().size(), 1001);
  p.AddToVideoInfoStr(QStringLiteral("[n]"));
  EXPECT_EQ(p.VideoInfoStr(), QStringLiteral("[n]"));
  // Not loaded: the statistics and the notes joined.
  EXPECT_EQ(p.GetVideoInfoStr(), QStringLiteral("\r\n [n]"));
  EXPECT_TRUE(p.Destroy());
}

}  // namespace

