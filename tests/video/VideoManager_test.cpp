// The players' pool: an idle player is reused (a new thread per start would pile up threads over
// a show), a player stopped twice is pooled once, the render thread never waits for the pool,
// and a renderer reset takes every graph down and lets the players open again.

#include "video/QMT_VideoOnTexture_Object_Manager.h"

#include "VideoClip.h"
#include "common/LogCapture.h"
#include "core/Globale_Definitionen_Settings.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/objects/QMT_D3D_Image_Engine.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "video/QMT_AV_LoopAndPlaylist_Player.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int64_t kSec = 10'000'000;

class VideoManager : public lvtest::TNumberedClipSuite {
 protected:
  void SetUp() override {
    for (TQMT_StreamingMediaDataObject* m : {&A, &B}) {
      m->SetSourceType(smstFileNameURL);
      m->SetStreamVideo(true);
      m->SetSourceName(ClipFile());
      m->SetEndPos(3 * kSec);
    }
    M = std::make_unique<TGlobal_VideoObjectsManager>(nullptr);
  }
  lvtest::TLogCapture Log;
  TQMT_StreamingMediaDataObject A, B;
  std::unique_ptr<TGlobal_VideoObjectsManager> M;
};

TEST_F(VideoManager, AnIdlePlayerIsReusedElseThePoolGrowsByOne) {
  EXPECT_EQ(QMT_CurrentVideoObjectsManager(), M.get());
  IQMT_VideoOnTexture_Player* a = M->StartVideoOnTexturePlayer(&A, nullptr, 0, nullptr, false);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(Log.Contains(QStringLiteral("Created new videoplayer [1]")));
  EXPECT_TRUE(Log.Contains(QStringLiteral("TQMT_VideoOnTexture_Player[Videoplayer[0, GID: 0]].SetEnabled(true).End: ")));
  IQMT_VideoOnTexture_Player* b = M->StartVideoOnTexturePlayer(&B, nullptr, 7, nullptr, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<TQMT_VideoOnTexture_Player*>(b)->ID(), 1);
  EXPECT_EQ(M->ActiveCount(), 2);
  EXPECT_TRUE(M->RenderNewVideoFrames(0, false));

  M->StopVideoOnTexturePlayer(a, true);
  M->StopVideoOnTexturePlayer(a, true);
  EXPECT_EQ(M->UnusedCount(), 1);
  EXPECT_EQ(M->ActiveCount(), 1);
  EXPECT_FALSE(static_cast<TQMT_VideoOnTexture_Player*>(a)->PlayerLoaded());
  Log.Clear();
  IQMT_VideoOnTexture_Player* again = M->StartVideoOnTexturePlayer(&A, nullptr, 3, nullptr, false);
  EXPECT_EQ(again, a);
  EXPECT_FALSE(Log.Contains(QStringLiteral("Created new videoplayer [")));
  EXPECT_EQ(M->PlayersCount(), 2);
  EXPECT_EQ(static_cast<TQMT_VideoOnTexture_Player*>(again)->PlayerName(), QStringLiteral("Videoplayer[3, GID: 0]"));
}

TEST_F(VideoManager, AnEmptySourceGivesNoneAndTheNextStartGoesOn) {
  TQMT_StreamingMediaDataObject empty;
  EXPECT_EQ(M->StartVideoOnTexturePlayer(&empty, nullptr, 0, nullptr, false), nullptr);
  EXPECT_EQ(M->StartVideoOnTexturePlayer(nullptr, nullptr, 0, nullptr, false), nullptr);
  EXPECT_EQ(M->PlayersCount(), 0);
  // The serializer was left free: this start does not wait its 10 s.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_NE(M->StartVideoOnTexturePlayer(&A, nullptr, 0, nullptr, false), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(9));
}

TEST_F(VideoManager, ARendererResetReleasesTheGraphsAndThePlayersOpenAgain) {
  auto* p = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&A, nullptr, 0, nullptr, false));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->PlayerLoaded());
  M->CheckVideoGraphs(false, true);
  EXPECT_EQ(p->Graph(), nullptr);
  EXPECT_FALSE(p->PlayerLoaded());
  EXPECT_FALSE(Log.Contains(QStringLiteral("did not release")));
  M->CheckVideoGraphs(false, false);
  ASSERT_TRUE(Log.WaitFor(QStringLiteral("[SetPositions("), std::chrono::seconds(60)));
  for (int i = 0; i < 60'000 && !p->PlayerLoaded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(p->PlayerLoaded());
}

// The sync master, whose frames pace the renderer and which renders first: a lone active player
// is it; among several, the last whose frames claimed the renderer's pacing.
TEST_F(VideoManager, ALoneActivePlayerIsTheSyncMasterElseTheLastClaim) {
  auto* a = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&A, nullptr, 0, nullptr, false));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(M->CurrentlySyncedPlayerID(), a->ID());
  EXPECT_TRUE(a->IsCurrentlySyncedPlayer());
  auto* b = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&B, nullptr, 1, nullptr, false));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(M->CurrentlySyncedPlayerID(), a->ID());  // kept until another one claims
  b->SetIsCurrentlySyncedPlayer(80);
  EXPECT_TRUE(b->IsCurrentlySyncedPlayer());
  EXPECT_FALSE(a->IsCurrentlySyncedPlayer());
  // The log names the new master and its pace once, again when the pace changes.
  const QString paces = b->PlayerName() + QStringLiteral(" paces the output as sync master: ");
  b->SetIsCurrentlySyncedPlayer(81);
  EXPECT_EQ(Log.Count(paces + QStringLiteral("80.00ms a frame")), 1);
  b->SetIsCurrentlySyncedPlayer(40);
  EXPECT_EQ(Log.Count(paces), 2);
  EXPECT_TRUE(Log.Contains(paces + QStringLiteral("40.00ms a frame")));
  // The info text tags the master's line with "*" only.
  auto line = [](const QString& Tag, TQMT_VideoOnTexture_Player* P) {
    return QRegularExpression(QStringLiteral("\r\n") + Tag + QStringLiteral("A?V? ") +
                              QRegularExpression::escape(P->PlayerName() + QStringLiteral(": ")));
  };
  // A player busy writing its own text (still opening) is left out of that frame's text; a later
  // frame shows it.
  QString info;
  for (int i = 0; i < 60'000; ++i) {
    info = M->ActiveVideosInfoStr();
    if (info.contains(line(QStringLiteral("\\*?"), a)) && info.contains(line(QStringLiteral("\\*?"), b))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(info.contains(line(QStringLiteral("\\*"), b))) << info.toStdString();
  EXPECT_TRUE(info.contains(line(QString(), a))) << info.toStdString();
  EXPECT_TRUE(M->RenderNewVideoFrames(0, false));
  EXPECT_FALSE(M->CurrentlySyncedPlayerDelayed());
  M->StopVideoOnTexturePlayer(b, true);
  EXPECT_TRUE(a->IsCurrentlySyncedPlayer());
}

// The frames at a position count as rendered once every player whose command covers it is loaded
// and in sync; a reset makes every player count as not in sync until it syncs again.
TEST_F(VideoManager, FramesCountAsRenderedOnceThePlayersAtThePositionAreInSync) {
  auto* a = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&A, nullptr, 0, nullptr, false));
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 60'000 && !a->IsInSync(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(a->IsInSync());
  EXPECT_TRUE(M->AreAvailableVideoFramesRendered(kSec));
  M->ResetVideoFramesAreRendered();
  EXPECT_FALSE(M->AreAvailableVideoFramesRendered(kSec));
  EXPECT_TRUE(M->AreAvailableVideoFramesRendered(5 * kSec));  // no command there
  EXPECT_EQ(M->DefaultPreloadTimeMS(), 5000);
}

// Each player follows the video offset of the object at its address, read on the render
// thread's pass; an object without a state has none.
TEST_F(VideoManager, PlayersTakeTheirObjectsVideoOffset) {
  class TEngine : public IQMT_ImageObjectEngine {
   public:
    TLumaVISO_CompleteObjectDeviceStatus* ObjectDeviceStatus(int32_t Address) override {
      return Address == 3 ? &Status : nullptr;
    }
    TLumaVISO_CompleteObjectDeviceStatus Status;
  } engine;
  engine.Status.S.streamingMEDIA_VideoOffset = 0.5f;
  SetImageObjectEngine(&engine);
  auto* withState = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&A, nullptr, 3, nullptr, false));
  auto* without = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&B, nullptr, 4, nullptr, false));
  ASSERT_NE(withState, nullptr);
  ASSERT_NE(without, nullptr);
  M->UpdatePlayPosition(kSec, false);
  EXPECT_EQ(withState->CalcActualPlayPosition(), kSec + kSec / 2);
  EXPECT_EQ(without->CalcActualPlayPosition(), kSec);
  engine.Status.S.streamingMEDIA_VideoOffset = -0.25f;
  M->UpdatePlayPosition(kSec, false);
  EXPECT_EQ(withState->CalcActualPlayPosition(), kSec - kSec / 4);
  SetImageObjectEngine(nullptr);
}

// The loader's sleep reaches every graph build: a stray value must not stall the builds.
TEST_F(VideoManager, SleepSettingsAreClampedAndWrittenOnlyWhenTheyChange) {
  QTemporaryDir config;
  SetGlobalSettingsFolder(config.path(), QStringLiteral("test_video"));
  const QString section = QStringLiteral("Global Settings");
  const QString key = QStringLiteral("SleepTime_VideoLoaderSerializer");
  M->SetSleepTime_VideoLoaderSerializer(5000);
  EXPECT_EQ(M->SleepTime_VideoLoaderSerializer(), 1000);
  EXPECT_EQ(GlobalSettings_ReadInteger(section, key, 0), 1000);
  M->SetSleepTime_VideoLoaderSerializer(-7);
  EXPECT_EQ(M->SleepTime_VideoLoaderSerializer(), -1);
  EXPECT_EQ(GlobalSettings_ReadInteger(section, key, 0), -1);
  GlobalSettings_WriteInteger(section, key, 55);  // another writer
  M->SetSleepTime_VideoLoaderSerializer(-1);      // the current value: nothing is written
  EXPECT_EQ(GlobalSettings_ReadInteger(section, key, 0), 55);
  M->SetSleepTime_forVideoThread_PerFrame_InPreloadArea(2000);
  EXPECT_EQ(M->SleepTime_forVideoThread_PerFrame_InPreloadArea(), 1000);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}

// Memory ran short: every player on the multibuffer engine gives back half its frames; with
// none the manager still logs both lines.
TEST_F(VideoManager, ClearHalfBufferThinsTheMultibufferPlayersAndLogsTheBytes) {
  IQMT_VideoOnTexture_Player* plain = M->StartVideoOnTexturePlayer(&A, nullptr, 0, nullptr, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(M->Multibuffer_ClearHalfBuffer(), 0);
  EXPECT_TRUE(Log.Contains(QStringLiteral("Releasing half of all multibuffers to save memory...")));
  EXPECT_TRUE(Log.Contains(QStringLiteral("Releasing half of all multibuffers to save memory done: 0bytes)")));

  B.VideoMultibufferEngine_UseProjectSettings = false;
  B.VideoMultibufferEnginge_ON = true;
  B.VideoMultibufferEnginge_BufferLengthTotal = 60 * kSec;
  auto* buffering = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&B, nullptr, 1, nullptr, false));
  ASSERT_NE(buffering, nullptr);
  ASSERT_TRUE(buffering->UseMultibufferEngine());
  TQMT_DS_MultibufferSampleList* mb =
      QMT_VideoRendererMultibuffer(QMT_VideoRenderFilterOf(buffering->VideoRenderfilter()));
  for (int i = 0; i < 60'000 && mb->BufferedCount() < 40; ++i) {
    M->UpdatePlayPosition((i % 2) * 400'000, true);  // each new position wakes the player
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(mb->BufferedCount(), 40);
  // A render pass reads the buffer in its middle: the frames far behind the read go.
  int64_t middle;
  {
    std::scoped_lock l(*mb);
    middle = mb->GetBufferSample(30)->FData->FStartTime;
  }
  // The thinning goes by where the last render pass read: wait until a pass has read the middle
  // (the player takes the new position on its own thread, and a pass before that reads the old
  // one, at the buffer's start, which leaves nothing before the read to thin).
  M->UpdatePlayPosition(middle, true);
  auto readAt = [&] {
    std::scoped_lock l(*mb);
    return mb->FPrevReadPosInBuffer;
  };
  for (int i = 0; i < 60'000 && readAt() != middle; ++i) {
    EXPECT_TRUE(M->RenderNewVideoFrames(0, true));
    if (readAt() != middle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(readAt(), middle);
  // A list its player holds just then is skipped: a busy host tries again, loosely bounded.
  int64_t freed = 0;
  for (int i = 0; i < 200 && freed == 0; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Log.Clear();
    freed = M->Multibuffer_ClearHalfBuffer();
  }
  EXPECT_GT(freed, 0);
  EXPECT_TRUE(Log.Contains(QStringLiteral("Releasing half of all multibuffers to save memory done: ") +
                           QString::number(freed) + QStringLiteral("bytes)")));
}

TEST_F(VideoManager, NoLoopPlayerEndsAndLeavesTheOutValue) {
  int64_t end = 1234;
  EXPECT_EQ(M->CalcTimeUntilNextLoopVideoEndsMS(-1, false, &end), 0);
  EXPECT_EQ(end, 1234);
}

// A live player's thread held in its unload (its slot's sound reader hangs as it goes: a hung
// driver) is given up by the stop after the loop player's give-up time: its slots are kept until
// the thread has ended and are freed by a later stop; at the program's end, one still running is
// left alive with what it uses.
struct THangingSoundGate {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Entered = false, Release = false;
};

class THangingSlotAudio final : public IQMT_AV_LoopSlotAudio {
 public:
  explicit THangingSlotAudio(THangingSoundGate* Gate) : FGate(Gate) {}
  ~THangingSlotAudio() override {
    if (!FGate) return;
    std::unique_lock l(FGate->Lock);
    FGate->Entered = true;
    FGate->Changed.notify_all();
    FGate->Changed.wait(l, [this] { return FGate->Release; });
  }
  void ManualControl_GotoStartPosition(int64_t) override {}
  void ManualControl_Volume(float) override {}
  void ManualControl_StartAndSyncToClockTime(int64_t) override {}
  void ManualControl_Pause(int64_t) override {}

 private:
  THangingSoundGate* FGate;
};

class LiveSlotsKept : public VideoManager, public IQMT_LiveSlotAudioFactory {
 protected:
  void SetUp() override {
    VideoManager::SetUp();
    A.SetStreamAudio(true);
    M->SetGiveUpTimes(300, 100);
    FPrevious = LiveSlotAudioFactory();
    SetLiveSlotAudioFactory(this);
  }
  void TearDown() override { SetLiveSlotAudioFactory(FPrevious); }
  std::unique_ptr<IQMT_AV_LoopSlotAudio> CreateSlotAudio(TQMT_StreamingMediaDataObject&, int32_t, bool Slot) override {
    // The first slot's reader of the first player hangs; the others go at once.
    return std::make_unique<THangingSlotAudio>(!Slot && !std::exchange(FHandedOut, true) ? Gate : nullptr);
  }
  // A live player whose thread hangs in its unload, stopped: kept, not freed.
  TQMT_AV_LoopAndPlaylist_Player* StopHanging() {
    auto* loop = static_cast<TQMT_AV_LoopAndPlaylist_Player*>(M->Start_AV_LoopAndPlaylist_Player(&A, nullptr, 5, nullptr, false));
    if (!loop) return nullptr;
    loop->ForceUnloadAndFreePlayer();
    {
      std::unique_lock l(Gate->Lock);
      if (!Gate->Changed.wait_for(l, std::chrono::seconds(30), [this] { return Gate->Entered; })) return nullptr;
    }
    M->Stop_AV_LoopAndPlaylist_Player(loop, true);
    return loop;
  }
  void ReleaseGate() {
    {
      std::scoped_lock l(Gate->Lock);
      Gate->Release = true;
    }
    Gate->Changed.notify_all();
  }
  // Outlives the test: a thread left hanging at the end still waits on it.
  THangingSoundGate* Gate = new THangingSoundGate;
  IQMT_LiveSlotAudioFactory* FPrevious = nullptr;
  bool FHandedOut = false;
};

TEST_F(LiveSlotsKept, AStopKeepsTheSlotsOfAHungThreadAndALaterStopFreesThem) {
  TQMT_AV_LoopAndPlaylist_Player* hung = StopHanging();
  ASSERT_NE(hung, nullptr) << Log.All().toStdString();
  EXPECT_TRUE(Log.Contains(QStringLiteral("Live player (") + hung->IDStr() +
                           QStringLiteral(") did not end: kept until its thread ends")));
  ReleaseGate();
  // Its thread ends once the reader has gone (the kept player is still there to ask).
  ASSERT_TRUE(hung->Terminate(60'000));
  // The next stop frees it: at the end no live player is left running.
  IQMT_AV_LoopAndPlaylist_Player* next = M->Start_AV_LoopAndPlaylist_Player(&A, nullptr, 6, nullptr, false);
  ASSERT_NE(next, nullptr);
  M->Stop_AV_LoopAndPlaylist_Player(next, true);
  M.reset();
  EXPECT_FALSE(Log.Contains(QStringLiteral("Live players that did not end are left running")));
  delete Gate;
}

TEST_F(LiveSlotsKept, TheEndLeavesAHungLivePlayerRunning) {
  TQMT_AV_LoopAndPlaylist_Player* hung = StopHanging();
  ASSERT_NE(hung, nullptr) << Log.All().toStdString();
  // Its thread never ends here: the manager goes without waiting for it or freeing what it uses.
  M.reset();
  EXPECT_TRUE(Log.Contains(QStringLiteral("Live players that did not end are left running: 1")));
}

}  // namespace
