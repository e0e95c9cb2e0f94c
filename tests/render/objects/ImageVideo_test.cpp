// An image object hands its textures to the video players its source needs.

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/objects/QMT_D3D_Image_LoadVideo.h"

#include "ImageLoadFixture.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include <functional>
#include <thread>
#include <utility>

namespace {

using lvtest::ImageLoad;

// One object plays all three roles, so each start can return this, and each later call can check
// that the image gives back the player it was handed.
class TRecordingPlayers : public IQMT_ImageVideoPlayers,
                          public IQMT_VideoOnTexture_Player,
                          public IQMT_AV_LoopAndPlaylist_Player {
 public:
  // Registers itself as the source of players for as long as it lives. The destructor withdraws
  // the pointer, so no image is left calling a recorder that is gone.
  TRecordingPlayers() { SetImageObjectVideoPlayers(this); }
  ~TRecordingPlayers() override { SetImageObjectVideoPlayers(nullptr); }
  IQMT_VideoOnTexture_Player* StartVideoOnTexturePlayer(TQMT_StreamingMediaDataObject* Media,
                                                        TQMT_Renderer_Texture* Texture, int32_t Address,
                                                        TQMT_D3D_Image*, bool DontStretch) override {
    // The entry holds the address and then the stretch flag as a number: address 3 with
    // DontStretch false reads "StartVideoOnTexture 3 0".
    Calls << QStringLiteral("StartVideoOnTexture %1 %2").arg(Address).arg(DontStretch);
    Textures.push_back(Texture);
    Started = Media;
    return this;
  }
  void SetDestRightEyeTexture(IQMT_VideoOnTexture_Player* Player, TQMT_Renderer_Texture* Texture,
                              TQMT_Renderer_Texture* RightEye) override {
    EXPECT_EQ(Player, this);
    Calls << QStringLiteral("RightEye");
    RightEyeOf = {Texture, RightEye};
  }
  void StopVideoOnTexturePlayer(IQMT_VideoOnTexture_Player* Player, bool ResetData) override {
    EXPECT_EQ(Player, this);
    Calls << QStringLiteral("StopVideoOnTexture %1").arg(ResetData);
  }
  IQMT_AV_LoopAndPlaylist_Player* Start_AV_LoopAndPlaylist_Player(TQMT_StreamingMediaDataObject* Media,
                                                                  TQMT_Renderer_Texture* Texture,
                                                                  int32_t Address, TQMT_D3D_Image*,
                                                                  bool DontStretch) override {
    Calls << QStringLiteral("StartLoopAndPlaylist %1 %2").arg(Address).arg(DontStretch);
    Textures.push_back(Texture);
    Started = Media;
    // The callback is taken out of OnLoopStart before it runs. The values it hands over can start
    // a second live player, which would otherwise call it again.
    if (OnLoopStart) std::exchange(OnLoopStart, nullptr)();
    return this;
  }
  void Stop_AV_LoopAndPlaylist_Player(IQMT_AV_LoopAndPlaylist_Player* Player, bool ResetData) override {
    EXPECT_EQ(Player, this);
    Calls << QStringLiteral("StopLoopAndPlaylist %1").arg(ResetData);
  }
  // Left unrecorded, so the expected call lists hold starts, stops and right-eye hand-overs and do
  // not depend on how often an update is announced.
  void ForcePlayerDataUpdate(TQMT_StreamingMediaDataObject*) override {}

  // Filled while loads and unloads run, so the tests read or clear it after waiting for these to
  // end.
  QStringList Calls;
  // Called once, on the loader's thread, while the next live player starts.
  std::function<void()> OnLoopStart;
  // Gets one entry for each start, and that entry is null when the source has no picture.
  std::vector<TQMT_Renderer_Texture*> Textures;
  TQMT_StreamingMediaDataObject* Started = nullptr;
  std::pair<TQMT_Renderer_Texture*, TQMT_Renderer_Texture*> RightEyeOf{};
};

class ImageVideo : public ImageLoad {
 protected:
  // Takes its snapshots between the load and the unload, because the unload adds stop calls and
  // gives the textures up. Loaded then holds the calls of the load, while Players.Calls also has
  // the stop at its end.
  void LoadAndUnload(const TQMT_D3D_ImageValues& v) {
    Image->SetNext_Values(v);
    // Waits for the flag and the closing log line together, since the tests also look into the log
    // of the load.
    ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }))
        << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    Loaded = Players.Calls;
    LoadedTexture = Players.Textures.empty() ? nullptr : Players.Textures.back();
    if (!Image->FImage_Textures[0].empty()) Level0 = &Image->FImage_Textures[0][0];
    // Whether the right-eye texture exists must be read now; after Assign_Nil the question would
    // be about an unloaded object.
    RightEyeReady = !Image->FImage_Textures[1].empty() && Image->FImage_Textures[1][0].IsNotNil();
    // These addresses are kept for comparison with what the player was given and must not be read
    // through once the object is unloaded.
    if (RightEyeReady) RightEye0 = &Image->FImage_Textures[1][0];
    Image->Assign_Nil();
    ASSERT_TRUE(WaitFor(
        [&] { return !Image->FObjectLoaded && Logged(QStringLiteral("Unloading Dev[3] DONE in ")); }));
  }
  // Values of a video at level 0 (the file need not exist: the players are the recorder).
  TQMT_D3D_ImageValues VideoValues(TQMT_StreamingMediaDataObject& Video) {
    // The media is changed in place and the returned values point to it, so the caller's object
    // has to live until the unload is over. It also lets a test alter the media between two loads
    // of the same values.
    Video.SetStreamVideo(true);
    Video.SetSourceName(Dir.filePath(QStringLiteral("clip.mp4")));
    TQMT_D3D_ImageValues v;
    v.VideoPlayback[0] = true;
    v.TextureFormat[0] = 87;
    v.StreamingMediaDataObject_PTR = &Video;
    return v;
  }
  TRecordingPlayers Players;
  QStringList Loaded;
  TQMT_Renderer_Texture* LoadedTexture = nullptr;
  TQMT_Renderer_Texture* Level0 = nullptr;
  TQMT_Renderer_Texture* RightEye0 = nullptr;
  bool RightEyeReady = false;
};

TEST_F(ImageVideo, LiveAudioOnlySourceStartsALoopPlayerWithoutTexture) {
  TQMT_StreamingMediaDataObject audio;
  const TQMT_D3D_ImageValues v = LiveAudioOnly(audio);
  LoadAndUnload(v);
  EXPECT_EQ(Loaded, QStringList{QStringLiteral("StartLoopAndPlaylist 3 1")});
  // The player was started, as the call list shows, but was given a null texture because sound
  // alone needs none.
  EXPECT_EQ(LoadedTexture, nullptr);
  EXPECT_EQ(Players.Started, &audio);
  EXPECT_EQ(Players.Calls.back(), QStringLiteral("StopLoopAndPlaylist 1"));
}

// The same video on the live clock and off it: each load takes the other kind of player, and
// the unload in between stops the one before.
TEST_F(ImageVideo, TheLiveClockDecidesThePlayerKindOfEachLoad) {
  TQMT_StreamingMediaDataObject video;
  const TQMT_D3D_ImageValues v = VideoValues(video);
  LoadAndUnload(v);
  EXPECT_EQ(Loaded, QStringList{QStringLiteral("StartVideoOnTexture 3 0")});
  EXPECT_NE(LoadedTexture, nullptr);
  // The player draws straight into the object's first level-0 texture, not into a copy.
  EXPECT_EQ(LoadedTexture, Level0);
  EXPECT_TRUE(Logged(QStringLiteral("  Stage[0]:  Videotexture[")));
  EXPECT_EQ(Players.Calls.back(), QStringLiteral("StopVideoOnTexture 1"));

  video.UseLiveClock = true;
  // Loaded copies the whole call list, so the start and stop of the first load would otherwise
  // show up in the second comparison.
  Players.Calls.clear();
  LoadAndUnload(v);
  EXPECT_EQ(Loaded, QStringList{QStringLiteral("StartLoopAndPlaylist 3 0")});
  EXPECT_EQ(Players.Calls.back(), QStringLiteral("StopLoopAndPlaylist 1"));
}

// Two views in the frame: the player also gets a right-eye texture of the object's own; a mono
// video loaded afterwards has none.
TEST_F(ImageVideo, AStereoVideoHandsItsPlayerARightEyeTexture) {
  TQMT_StreamingMediaDataObject video;
  video.Video_3DStereoTechnique = s3DSideBySide;
  const TQMT_D3D_ImageValues v = VideoValues(video);
  LoadAndUnload(v);
  // The right-eye texture follows the start because it is handed to a player that must already
  // exist.
  EXPECT_EQ(Loaded, (QStringList{QStringLiteral("StartVideoOnTexture 3 0"), QStringLiteral("RightEye")}));
  EXPECT_TRUE(RightEyeReady);
  EXPECT_EQ(Players.RightEyeOf.first, Level0);
  EXPECT_EQ(Players.RightEyeOf.second, RightEye0);

  video.Video_3DStereoTechnique = s3DMono;
  Players.Calls.clear();
  LoadAndUnload(v);
  EXPECT_EQ(Loaded, QStringList{QStringLiteral("StartVideoOnTexture 3 0")});
  // The right-eye texture of the stereo load must not survive into the mono one.
  EXPECT_FALSE(RightEyeReady);
}

// The object device hands values again while the load starts the live player (a show just
// opened does): the same values leave the load and its player as they are; other values load
// anew once it is done, and only then does the player go.
struct THandedAgainCase {
  const char* Name;
  bool Same;
  const char* Calls;
};
class HandedWhileLoading : public ImageVideo, public testing::WithParamInterface<THandedAgainCase> {};

TEST_P(HandedWhileLoading, OnlyOtherValuesLoadAgain) {
  TQMT_StreamingMediaDataObject video;
  // The live clock is needed because the hook sits in the start of the live player; a video off
  // that clock would never reach it.
  video.UseLiveClock = true;
  const TQMT_D3D_ImageValues v = VideoValues(video);
  TQMT_D3D_ImageValues again = v;
  if (!GetParam().Same) again.NumSubQuadersPerTextureX = 3;
  // The values arrive from a second thread while the loader is still inside the player's start.
  // Joining there makes sure they are in before the start returns, and it would hang if
  // SetNext_Values waited for the running load to finish.
  Players.OnLoopStart = [&] { std::thread([&] { Image->SetNext_Values(again); }).join(); };
  Image->SetNext_Values(v);
  TQMT_D3D_ObjectLoaderThread& loader = *R->FObjectLoaderThread;
  // The loaded flag alone could be seen between the first load and the one that follows it. Asking
  // for an idle loader too, with a wait of 0 that merely polls, means no further load is under
  // way.
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && loader.ObjectLoaderIsIdle_Event.WaitFor(0); }))
      << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Players.Calls.join(QStringLiteral(", ")).toStdString(), GetParam().Calls);
  EXPECT_EQ(Image->Assigned_Values().NumSubQuadersPerTextureX, again.NumSubQuadersPerTextureX);
}

// With other values the first player is started, stopped and replaced, which gives three calls;
// with the same values the single start is the whole list.
INSTANTIATE_TEST_SUITE_P(
    Values, HandedWhileLoading,
    testing::Values(THandedAgainCase{"Same", true, "StartLoopAndPlaylist 3 0"},
                    THandedAgainCase{
                        "Other", false,
                        "StartLoopAndPlaylist 3 0, StopLoopAndPlaylist 1, StartLoopAndPlaylist 3 0"}),
    [](const testing::TestParamInfo<THandedAgainCase>& I) { return std::string(I.param.Name); });

}  // namespace
