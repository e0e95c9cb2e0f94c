#pragma once
// The video objects manager: the pool of video players. An object that shows a video takes an
// idle player (or the pool grows by one), the player opens the source and follows the play
// position; stopping disables the player and puts it back. Made by the renderer's subsystem
// factory; the program's slots reach the one that lives through QMT_CurrentVideoObjectsManager.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/objects/QMT_D3D_Image_LoadVideo.h"
#include "video/QMT_AV_LoopAndPlaylist_Manager.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "visual/Visual_EngineLinks.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

class TQMT_D3D_Renderer;

class TGlobal_VideoObjectsManager final : public IQMT_RendererVideoObjectsManager,
                                          public IQMT_ImageVideoPlayers,
                                          public IVisualVideoObjects,
                                          public IGMM_VideoObjectsManager,
                                          public IQMT_VideoPlayerEnvironment {
 public:
  // Renderer nullptr: no device check (tests).
  explicit TGlobal_VideoObjectsManager(TQMT_D3D_Renderer* Renderer);
  ~TGlobal_VideoObjectsManager() override;
  TGlobal_VideoObjectsManager(const TGlobal_VideoObjectsManager&) = delete;
  TGlobal_VideoObjectsManager& operator=(const TGlobal_VideoObjectsManager&) = delete;

  // Object loader thread (never the main thread: enabling waits for the player's thread).
  IQMT_VideoOnTexture_Player* StartVideoOnTexturePlayer(TQMT_StreamingMediaDataObject* Media,
                                                        TQMT_Renderer_Texture* Texture, int32_t Address,
                                                        TQMT_D3D_Image* Object, bool DontStretch) override;
  void AddDestTexture(IQMT_VideoOnTexture_Player* Player, TQMT_Renderer_Texture* Texture,
                      bool DontStretch) override;
  void StopVideoOnTexturePlayer(IQMT_VideoOnTexture_Player* Player, bool ResetData) override;
  // Live players: one loop player per object on the live clock, its slots' video players from
  // the pool following the positions it computes.
  IQMT_AV_LoopAndPlaylist_Player* Start_AV_LoopAndPlaylist_Player(TQMT_StreamingMediaDataObject* Media,
                                                                  TQMT_Renderer_Texture* Texture, int32_t Address,
                                                                  TQMT_D3D_Image* Object, bool DontStretch) override;
  void AddDestTextureData(IQMT_AV_LoopAndPlaylist_Player* Player, TQMT_Renderer_Texture* Texture,
                          bool DontStretch) override;
  void Stop_AV_LoopAndPlaylist_Player(IQMT_AV_LoopAndPlaylist_Player* Player, bool ResetData) override;

  // Renderer.
  int32_t CheckVideoGraphs(bool ForceUnload, bool ForceRelease) override;
  bool RenderNewVideoFrames(int32_t WaitingTime, bool FullRepaint) override;
  bool AnyVideoBusy() override;
  bool AnyVideoOutOfSync() override;
  QString ActiveVideosInfoStr() override;

  // Visual engine.
  void SyncVideos(bool Force) override;
  void UpdatePlayPosition(int64_t Position, bool Changed) override;

  // Transport.
  // Main thread: the live players' broadcasts learn this computer's role in a LAN group.
  void IdleAction(QObject* Sender, int64_t IdleTime) override {
    (void)Sender, (void)IdleTime;
    FLivePlayersLink->ServerEnabled();
    FLivePlayersLink->ClientConnectedInSlaveModeToOtherServer();
  }
  int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t Address, bool FromCommandEnd, int64_t* EndPosition) override;
  bool UpdatePlayersStreamingMediaData(int32_t Address) override;
  void CheckVideos() override { CheckVideoGraphs(false, false); }
  void ForceReload(const QString& UsedVideoCodec = QString()) override;
  bool LiveStream_ProcessMessage(const QString& Text, bool FromServer, const QString& ClientID) override {
    return FLivePlayers->ProcessReceivedMessage(Text, FromServer, ClientID);
  }

  // The main window's speed actions: every live player's rate moves by Offset.
  double ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double Offset) override;
  // The live (loop and playlist) players of the object addresses.
  TQMT_LivePlayerServices& LivePlayers() { return *FLivePlayers; }

  // The players' environment.
  int64_t PlayPosition() override { return FPlayPosition.load(std::memory_order_relaxed); }
  int64_t ClockMS() override;
  ID3D12Device* Device() override;
  TQMT_D3D_Renderer* Renderer() override { return FRenderer; }
  bool InfoMode() override;
  void UpdateObjectAt(int32_t Address) override;
  // Thins every enabled player's multibuffer (memory ran short); bytes freed.
  int64_t Multibuffer_ClearHalfBuffer() override;
  void CountBusyPlayers(bool Up) override { FNumPlayersBusy.fetch_add(Up ? 1 : -1); }
  // The sync master: with exactly one active player that one; else the last player whose sink
  // claimed the renderer's pacing.
  int32_t CurrentlySyncedPlayerID() override;
  void SetCurrentlySyncedPlayerID(int32_t ID) override { FCurrentlySyncedPlayerID.exchange(ID); }
  // The sync master's last frame came late (the last render pass).
  bool CurrentlySyncedPlayerDelayed() const { return FCurrentlySyncedPlayerDelayed.load(); }
  // Every enabled player whose command covers RefPosition (100 ns) is loaded and in sync.
  bool AreAvailableVideoFramesRendered(int64_t RefPosition);
  // Renderer: every player counts as not in sync until it has synced again.
  void ResetVideoFramesAreRendered() override;
  int32_t DefaultPreloadTimeMS() const { return FDefaultPreloadTimeMS; }
  void SetDefaultPreloadTimeMS(int32_t Value) { FDefaultPreloadTimeMS = Value; }
  // Players opening, seeking or waiting for their graph's state now.
  int32_t NumPlayersBusy() const { return FNumPlayersBusy.load(); }

  // "Global Settings" keys, −1..1000 ms (−1: no sleep); a new value is clamped and written back.
  int32_t SleepTime_forVideoThread_PerFrame_InPreloadArea() const { return FSleepTime_forVideoThread_PerFrame_InPreloadArea; }
  void SetSleepTime_forVideoThread_PerFrame_InPreloadArea(int32_t Value);
  int32_t SleepTime_VideoLoaderSerializer() const { return FSleepTime_VideoLoaderSerializer; }
  // The builders' serial gate asks the transport's manager: it answers with this setting.
  int32_t SleepTime_VideoLoaderSerializer() override { return FSleepTime_VideoLoaderSerializer; }
  void SetSleepTime_VideoLoaderSerializer(int32_t Value);

  int32_t PlayersCount();
  int32_t ActiveCount();
  int32_t UnusedCount();
  // The longest a player or a graph release is waited for before it is given up, ms.
  static constexpr int32_t kGiveUpMS = 20'000;
  // How long a player's, a loop player's thread and a graph release are waited for (ms).
  void SetGiveUpTimes(int32_t PlayerMS, int32_t LoopPlayerMS) {
    FPlayerGiveUpMS = PlayerMS;
    FLoopPlayerGiveUpMS = LoopPlayerMS;
  }

 private:
  bool HasDevice() const;
  TQMT_VideoOnTexture_Player* StartPlayer(TQMT_StreamingMediaDataObject* Media, TQMT_Renderer_Texture* Texture,
                                          int32_t Address, bool DontStretch, IQMT_VideoPlayerPositionSource* Source);
  // Render thread, every frame: each live player computes its slots' positions and fades.
  void UpdateLivePlayers();
  void StopAllLivePlayers();
  // A player's own unload: its slots stop, the services list it no more.
  void Unload_AV_LoopAndPlaylist_Player(TQMT_AV_LoopAndPlaylist_Player* Player);
  struct TLiveSlots {
    TQMT_AV_LoopAndPlaylist_Player* Loop = nullptr;  // in the services' list
    std::unique_ptr<IQMT_AV_LoopSlotVideo> Slot[2];
    TQMT_VideoOnTexture_Player* Video[2] = {nullptr, nullptr};
    std::unique_ptr<IQMT_AV_LoopSlotAudio> Audio[2];  // go after the loop player
  };
  bool StartLiveSlot(TLiveSlots& Live, bool Slot, TQMT_StreamingMediaDataObject* Media, TQMT_Renderer_Texture* Texture,
                     int32_t Address, bool DontStretch);

  std::vector<TQMT_VideoOnTexture_Player*> ActiveSnapshot();
  // The active players in their render order; Leading: the first is the sync master.
  std::vector<TQMT_VideoOnTexture_Player*> RenderOrder(bool* Leading);

  TQMT_D3D_Renderer* const FRenderer;
  std::timed_mutex FVideoPlayerLoadSerializer;  // one start at a time
  std::timed_mutex FMutex;                      // FPlayers
  std::vector<TQMT_VideoOnTexture_Player*> FPlayers;
  std::mutex FListsLock;  // FUnused, FActive
  std::deque<TQMT_VideoOnTexture_Player*> FUnused;
  std::vector<TQMT_VideoOnTexture_Player*> FActive;
  std::atomic<int64_t> FPlayPosition{0};
  std::atomic<int32_t> FNumPlayersBusy{0};
  std::atomic<int32_t> FCurrentlySyncedPlayerID{-1};
  std::atomic<bool> FCurrentlySyncedPlayerDelayed{false};
  int32_t FDefaultPreloadTimeMS = 5000;
  int32_t FSleepTime_forVideoThread_PerFrame_InPreloadArea = 0;
  int32_t FSleepTime_VideoLoaderSerializer = 0;
  std::unique_ptr<IQMT_LivePlayersLink> FLivePlayersLink;
  std::unique_ptr<TQMT_LivePlayerServices> FLivePlayers;
  std::unique_ptr<IQMT_AV_LoopPlayerEnvironment> FLiveEnvironment;
  // A stopped loop player whose thread did not end in time, with its slots; freed once it has.
  void FreeLiveSlots(std::unique_ptr<TLiveSlots> Gone);
  std::mutex FLiveSlotsLock;  // FLiveSlots, FUnendedLiveSlots
  std::vector<std::unique_ptr<TLiveSlots>> FLiveSlots;
  std::vector<std::unique_ptr<TLiveSlots>> FUnendedLiveSlots;
  int32_t FLoopPlayerGiveUpMS = TQMT_AV_LoopAndPlaylist_Player::kTerminateWaitMS;
  int32_t FPlayerGiveUpMS = kGiveUpMS;
};

// The manager that lives (nullptr: none), for the program's slots.
TGlobal_VideoObjectsManager* QMT_CurrentVideoObjectsManager();

// Players a manager gave up because their threads did not end: freed here once their threads
// have ended (a later manager's end calls it); what is still running is left alive at exit.
void KeepUnendedVideoPlayer(TQMT_VideoOnTexture_Player* Player);
// Frees the kept players whose threads have ended; how many are still running.
int32_t QMT_FreeEndedVideoPlayers();

// Installs the factory kind and the slots "ImageObjectVideoPlayers", "VisualVideoObjects" and
// "GMM_VideoObjectsManager"; Remove takes them out in reverse.
void InstallVideoHooks();
void RemoveVideoHooks();
