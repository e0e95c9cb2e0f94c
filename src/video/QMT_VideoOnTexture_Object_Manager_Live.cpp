// The video objects manager's live players: a loop player per object on the live clock, whose
// slots are video players of the pool that show the positions and fades it computes.

#include "video/QMT_VideoOnTexture_Object_Manager.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <algorithm>

namespace {

void ManagerLogLive(const QString& Text) { CallLogCallback(Text, true, QStringLiteral("Video-engine"), false); }

// One slot of a loop player over a pooled video player.
class TLiveSlotVideo final : public IQMT_AV_LoopSlotVideo, public IQMT_VideoPlayerPositionSource {
 public:
  explicit TLiveSlotVideo(TQMT_AV_LoopAndPlaylist_Player& Loop) : FLoop(Loop) {}
  TQMT_VideoOnTexture_Player* Video = nullptr;
  bool MediaLoaded() override { return Video && Video->PlayerLoaded(); }
  float RenderFramesBlendFactor() override { return Video ? Video->RenderFramesBlendFactor() : 0.0f; }
  void SetRenderFramesBlendFactor(float Value) override {
    if (Video) Video->SetRenderFramesBlendFactor(Value);
  }
  void SetDynamicPlaybackRate(double) override {}
  void SetResyncEvent() override {
    if (Video) Video->ForceResync(false);
  }
  void ForceResync() override {
    if (Video) Video->ForceResync(false);
  }
  void UpdateMediaData() override {
    if (Video) Video->TriggerUpdateStreamingMediaDataObject();
  }
  int64_t SlotPlayPosition(const void*) override { return FLoop.CalcPlayPosition(this); }

 private:
  TQMT_AV_LoopAndPlaylist_Player& FLoop;
};

}  // namespace

bool TGlobal_VideoObjectsManager::StartLiveSlot(TLiveSlots& Live, bool Slot, TQMT_StreamingMediaDataObject* Media,
                                                TQMT_Renderer_Texture* Texture, int32_t Address, bool DontStretch) {
  auto slot = std::make_unique<TLiveSlotVideo>(*Live.Loop);
  TQMT_VideoOnTexture_Player* v = StartPlayer(Media, Texture, Address, DontStretch, slot.get());
  if (!v) return false;
  slot->Video = v;
  Live.Video[Slot] = v;
  Live.Loop->SetSlotVideo(Slot, slot.get());
  Live.Slot[Slot] = std::move(slot);
  return true;
}

IQMT_AV_LoopAndPlaylist_Player* TGlobal_VideoObjectsManager::Start_AV_LoopAndPlaylist_Player(
    TQMT_StreamingMediaDataObject* Media, TQMT_Renderer_Texture* Texture, int32_t Address, TQMT_D3D_Image* Object,
    bool DontStretch) {
  // Object loader thread.
  (void)Object;
  if (!Media || Media->SourceName().isEmpty() || !HasDevice()) return nullptr;
  if (!FLiveEnvironment)
    FLiveEnvironment = QMT_ProgramLoopPlayerEnvironment(
        *FLivePlayers, *FLivePlayersLink, FPlayPosition,
        [this](TQMT_AV_LoopAndPlaylist_Player& p) { Unload_AV_LoopAndPlaylist_Player(&p); });
  static std::atomic<int32_t> ids{0};
  auto live = std::make_unique<TLiveSlots>();
  auto* loop = new TQMT_AV_LoopAndPlaylist_Player(FLiveEnvironment.get(), Address, ++ids);
  live->Loop = loop;
  // The loop length and the second slot need the source's streams. A file that never had them
  // inspected (a LAN client's show, fetched from its server) is inspected here, or the player
  // would run without a length and never show its picture. A network stream has no length.
  if (TQMT_MediaInformator* info = Media->MediaInformator();
      info && Media->SourceType() == smstFileNameURL && !IsNetworkStreamURL(Media->SourceName()) &&
      QMT_AV_LoopMediaFrom(*Media).VideoDuration <= 0 && info->VideoStreamCount() == 0) {
    info->SetNeedsUpdateData(true);
    Media->CheckForUpdate();
  }
  loop->SetMedia(QMT_AV_LoopMediaFrom(*Media));
  for (const bool i : {false, true}) {
    if (i && !loop->NeedsSecondSlot()) break;
    if (!StartLiveSlot(*live, i, Media, Texture, Address, DontStretch)) continue;
  }
  // The source's length is known once its first player has opened it.
  if (live->Video[0] && loop->Media().VideoDuration <= 0)
    if (TQMT_StreamingMediaDataObject* own = live->Video[0]->Own_StreamingMediaDataObject()) {
      TQMT_AV_LoopMedia m = loop->Media();
      const TQMT_AV_LoopMedia loaded = QMT_AV_LoopMediaFrom(*own);
      m.VideoDuration = loaded.VideoDuration;
      m.AudioDuration = loaded.AudioDuration;
      loop->SetMedia(m);
      if (loop->NeedsSecondSlot() && !live->Video[1]) StartLiveSlot(*live, true, Media, Texture, Address, DontStretch);
    }
  // The slots' sound: readers the mixer plays where the loop player sets them.
  if (IQMT_LiveSlotAudioFactory* audio = LiveSlotAudioFactory(); audio && loop->Media().StreamAudio)
    for (const bool i : {false, true})
      if (live->Video[i] && (live->Audio[i] = audio->CreateSlotAudio(*Media, Address, i)))
        loop->SetSlotAudio(i, live->Audio[i].get());
  loop->Start();
  ManagerLogLive(QStringLiteral("Started live player (") + loop->IDStr() + QStringLiteral(")"));
  {
    std::scoped_lock l(FLiveSlotsLock);
    FLiveSlots.push_back(std::move(live));
  }
  FLivePlayers->Players().AddPlayer(loop);
  FLivePlayers->PlayerAdded(*loop);
  return loop;
}

void TGlobal_VideoObjectsManager::AddDestTextureData(IQMT_AV_LoopAndPlaylist_Player* Player,
                                                     TQMT_Renderer_Texture* Texture, bool DontStretch) {
  if (!Texture) return;
  std::scoped_lock l(FLiveSlotsLock);
  for (const std::unique_ptr<TLiveSlots>& s : FLiveSlots)
    if (s->Loop == Player)
      for (TQMT_VideoOnTexture_Player* v : s->Video)
        if (v) v->AddDestTexture(Texture, DontStretch);
}

void TGlobal_VideoObjectsManager::Stop_AV_LoopAndPlaylist_Player(IQMT_AV_LoopAndPlaylist_Player* Player,
                                                                 bool ResetData) {
  std::unique_ptr<TLiveSlots> gone;
  {
    std::scoped_lock l(FLiveSlotsLock);
    auto it = std::find_if(FLiveSlots.begin(), FLiveSlots.end(),
                           [&](const std::unique_ptr<TLiveSlots>& s) { return s->Loop == Player; });
    if (it == FLiveSlots.end()) return;
    gone = std::move(*it);
    FLiveSlots.erase(it);
  }
  // Out of the list first, so no frame computes with it; the slots' players stop following it
  // before it goes.
  FLivePlayers->Players().RemovePlayer(gone->Loop, false);
  for (TQMT_VideoOnTexture_Player* v : gone->Video)
    if (v) StopVideoOnTexturePlayer(v, ResetData);
  FreeLiveSlots(std::move(gone));
}

void TGlobal_VideoObjectsManager::FreeLiveSlots(std::unique_ptr<TLiveSlots> Gone) {
  // A loop player whose thread does not end keeps its slots (its thread still uses them) in a
  // list; it is freed by a later call once its thread has ended.
  std::vector<std::unique_ptr<TLiveSlots>> ended;
  {
    std::scoped_lock l(FLiveSlotsLock);
    for (auto it = FUnendedLiveSlots.begin(); it != FUnendedLiveSlots.end();)
      if ((*it)->Loop->Terminate(0)) {
        ended.push_back(std::move(*it));
        it = FUnendedLiveSlots.erase(it);
      } else {
        ++it;
      }
  }
  if (Gone && !Gone->Loop->Terminate(FLoopPlayerGiveUpMS)) {
    ManagerLogLive(QStringLiteral("Live player (") + Gone->Loop->IDStr() +
                   QStringLiteral(") did not end: kept until its thread ends"));
    std::scoped_lock l(FLiveSlotsLock);
    FUnendedLiveSlots.push_back(std::move(Gone));
  } else if (Gone) {
    ended.push_back(std::move(Gone));
  }
  // The loop player first: its slots' audio readers go after it.
  for (std::unique_ptr<TLiveSlots>& s : ended) {
    delete s->Loop;
    s->Loop = nullptr;
  }
}

void TGlobal_VideoObjectsManager::Unload_AV_LoopAndPlaylist_Player(TQMT_AV_LoopAndPlaylist_Player* Player) {
  // The slots go; the player itself stays with its image object, which holds it until it stops it.
  std::unique_ptr<IQMT_AV_LoopSlotVideo> slotVideo[2];
  std::unique_ptr<IQMT_AV_LoopSlotAudio> audio[2];
  TQMT_VideoOnTexture_Player* video[2] = {nullptr, nullptr};
  {
    std::scoped_lock l(FLiveSlotsLock);
    auto it = std::find_if(FLiveSlots.begin(), FLiveSlots.end(),
                           [&](const std::unique_ptr<TLiveSlots>& s) { return s->Loop == Player; });
    if (it == FLiveSlots.end()) return;
    TLiveSlots& s = **it;
    for (int i = 0; i < 2; ++i) {
      slotVideo[i] = std::move(s.Slot[i]);
      audio[i] = std::move(s.Audio[i]);
      video[i] = s.Video[i];
      s.Video[i] = nullptr;
    }
  }
  FLivePlayers->Players().RemovePlayer(Player, false);
  for (const bool i : {false, true}) {
    Player->SetSlotVideo(i, nullptr);
    Player->SetSlotAudio(i, nullptr);
  }
  for (TQMT_VideoOnTexture_Player* v : video)
    if (v) StopVideoOnTexturePlayer(v, true);
  ManagerLogLive(QStringLiteral("Unloaded live player (") + Player->IDStr() + QStringLiteral(")"));
}

void TGlobal_VideoObjectsManager::StopAllLivePlayers() {
  for (;;) {
    IQMT_AV_LoopAndPlaylist_Player* p = nullptr;
    {
      std::scoped_lock l(FLiveSlotsLock);
      if (FLiveSlots.empty()) return;
      p = FLiveSlots.back()->Loop;
    }
    Stop_AV_LoopAndPlaylist_Player(p, true);
  }
}

void TGlobal_VideoObjectsManager::UpdateLivePlayers() {
  FLivePlayers->Players().ForEach([](TQMT_AV_LoopAndPlaylist_Player& p) {
    p.CalcPlayPosition();
    return true;
  });
}
