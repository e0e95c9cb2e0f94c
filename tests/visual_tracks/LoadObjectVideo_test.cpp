// A load-object command with a generated 1920 x 1080 video: streaming follows the source and
// the video slot's texture size step follows the video size and the device's largest texture.

#include "VisualTracksTestSupport.h"

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"
#include "media_types/MediaTypesFixture.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"

#include <QFile>

using namespace vttest;

namespace {

// Media inspection runs for real here: the hooks installed in SetUp lead to TBuilder, which passes
// the informator on to GStreamer. The hooks are given the addresses of Host and Builder, members
// that outlive TearDown. The new-object settings are global, so they are saved before each test
// and put back after it.
class LoadObjectVideo : public VisualStore {
 protected:
  struct TBuilder : IQMT_RenderGraphBuilder {
    int32_t BuildRenderGraph(TQMT_MediaInformator& Informator) override {
      return InspectMediaSourceWithGStreamer(Informator);
    }
  };
  void SetUp() override {
    VisualStore::SetUp();
    InstallMediaTypesHooks(&Host, &Builder);
    Saved = LumaVISONewObjectSettings();
  }
  // Undoes SetUp in reverse: settings, then hooks, then the base class with its store.
  void TearDown() override {
    SetLumaVISONewObjectSettings(Saved);
    RemoveMediaTypesHooks();
    VisualStore::TearDown();
  }
  static QString Video() {
    // The static local builds the clip on the first call and keeps the path, so later tests in the
    // same run reuse the file. Three frames are enough, as the tests look at the stream's size and
    // not at its pictures.
    static const QString path = [] {
      const QString p = lvtest::NewTempDir(QStringLiteral("video")) + QStringLiteral("/hd.webm");
      EXPECT_TRUE(lvtest::RunPipeline(QStringLiteral("videotestsrc num-buffers=3 ! "
                                                     "video/x-raw,width=1920,height=1080,framerate=25/1 ! "
                                                     "vp8enc deadline=1 ! webmmux ! filesink location=\"%1\"")
                                          .arg(p)));
      return p;
    }();
    return path;
  }
  // CheckForUpdate does the inspection, so name and stream index are set before it. The command
  // returned already knows the video's size.
  TLumaVISOObjectLoadObjectCommand* WithVideo() {
    auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
    TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject();
    m->SetSourceName(Video());
    m->SetVideoSourceIndex(0);
    EXPECT_TRUE(m->CheckForUpdate());
    return c;
  }
  lvtest::TFakeHost Host;
  TBuilder Builder;
  TLumaVISONewObjectSettings Saved;
};

TEST_F(LoadObjectVideo, VideoSlotTakesTheStepOfTheVideoSize) {
  auto* c = WithVideo();
  // Streaming is off and the step is too small on purpose, so the values checked below must come
  // from the update.
  c->SetStreamVideo(false);
  c->SetImageTextureSize_Index(0, 9);
  EXPECT_TRUE(c->CheckAndUpdateCommandParameters(true, 0));
  EXPECT_TRUE(c->GetStreamVideo()) << "the source has a video stream";
  EXPECT_TRUE(c->GetVideoPlayback(0));
  // A step n means 2^n pixels: step 10 gives 1024, less than 1920, and step 11 gives 2048, the
  // first that holds the width.
  EXPECT_EQ(c->GetImageTextureSize_Index(0), 11) << "1920 x 1080 fits 2048 x 2048";
  // The picture size is that of the video itself, not of the larger texture.
  int32_t w = 0, h = 0;
  ASSERT_TRUE(c->CalcImageSize(w, h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);

  // Starts from a copy of the saved settings so that just the texture limit differs; TearDown
  // restores the rest.
  TLumaVISONewObjectSettings small = Saved;
  small.MaxTextureSize = 1024;
  SetLumaVISONewObjectSettings(small);
  auto* d = WithVideo();
  d->SetImageTextureSize_Index(0, 9);
  d->SetVideoPlayback(0, true);
  EXPECT_TRUE(d->CheckAndUpdateCommandParameters(false, 0));
  // The size alone would ask for step 11, but 2^11 is above the limit of 1024, so the step stops
  // at 10.
  EXPECT_EQ(d->GetImageTextureSize_Index(0), 10) << "at most the device's 1024";
}

// Guards against object sounds the mixer never hears: the scheduler gives a load-object command
// with an audio source its reader on the object track, and none once the sound is switched off.
TEST_F(LoadObjectVideo, TheMixersSchedulerGivesAnObjectsSoundItsReader) {
  const QString wav = lvtest::NewTempDir(QStringLiteral("objsound")) + QStringLiteral("/tone.wav");
  ASSERT_TRUE(lvtest::RunPipeline(
      QStringLiteral("audiotestsrc num-buffers=20 ! audio/x-raw,rate=48000,channels=2 ! wavenc ! filesink location=\"%1\"")
          .arg(wav)));
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(7, 0, 10 * Sec);
  TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject();
  m->SetSourceName(wav);
  m->SetAudioSourceIndex(0);
  ASSERT_TRUE(m->CheckForUpdate());
  // The test has not switched audio on; naming an audio source and inspecting it did.
  ASSERT_TRUE(c->GetStreamAudio());
  TWaveMixer mixer(nullptr);
  // The block covers 0 to 10 s, so it spans the position of 1 s passed here.
  ASSERT_TRUE(mixer.UpdateStreams(Store.get(), Sec, 1));
  ASSERT_EQ(mixer.AudioStreamReaderManager()->StreamCount(), 1);
  EXPECT_EQ(mixer.AudioStreamReaderManager()->GetStream(0)->AssignedTrackType(), attObject);
  c->SetStreamAudio(false);
  // Switching the sound off changes the command; the reader goes with the next update of the
  // streams.
  ASSERT_TRUE(mixer.UpdateStreams(Store.get(), Sec, 2));
  EXPECT_EQ(mixer.AudioStreamReaderManager()->StreamCount(), 0);
}

TEST_F(LoadObjectVideo, NoVideoInTheSourceStopsVideoSlots) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  // Playback on a mask slot switches streaming on as well, even with no source named. The update
  // then has to take back both flags.
  c->SetVideoPlayback(1, true);
  EXPECT_TRUE(c->GetStreamVideo());
  c->CheckAndUpdateCommandParameters(true, 0);
  EXPECT_FALSE(c->GetStreamVideo());
  EXPECT_FALSE(c->GetVideoPlayback(1));
}

}  // namespace

// A source that was not there when the command was read (a LAN client's copy still on its way)
// is inspected when the command reloads: the video's size reaches the picture size.
TEST_F(LoadObjectVideo, ReloadInspectsASourceThatArrivedLater) {
  // The path is named first and the file follows later, so the first inspection fails and leaves
  // the slot without a size.
  const QString later = lvtest::NewTempDir(QStringLiteral("later")) + QStringLiteral("/hd.webm");
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject();
  m->SetSourceName(later);
  m->SetVideoSourceIndex(0);
  c->SetVideoPlayback(0, true);
  EXPECT_FALSE(m->CheckForUpdate()) << "nothing to inspect yet";
  int32_t w = 0, h = 0;
  EXPECT_FALSE(c->CalcImageSize(w, h));
  ASSERT_TRUE(QFile::copy(Video(), later));
  // Nothing else calls for an inspection after the copy, so the stream count below shows that
  // Reload did it.
  c->Reload(false, false);
  ASSERT_EQ(m->MediaInformator()->VideoStreamCount(), 1);
  ASSERT_TRUE(c->CalcImageSize(w, h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_FALSE(c->StreamingMediaData_Force_CheckForUpdate()) << "unchanged: not inspected again";
}
