/*
 * Keeps a pool of video players, lends them to scene objects, lets the active ones draw their new
 * frames in a render pass and passes the play position on to them. Players are created on demand
 * and stay in FPlayers until the manager ends; FActive and FUnused hold those in use and those
 * ready for reuse. FMutex guards the pool and FListsLock the two lists; where both are held,
 * FMutex is taken first. The hook objects at the end forward the program's calls to the living
 * manager, found through an atomic pointer, and answer with neutral values when there is none.
 */
#include "video/QMT_VideoOnTexture_Object_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image_Engine.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "video/QMT_VideoOnTexture_Object_Player_Render.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"

#include <algorithm>
#include <chrono>

namespace {

std::atomic<TGlobal_VideoObjectsManager*> g_Current{nullptr};

void ManagerLog(const QString& Text) { CallLogCallback(Text, true, QStringLiteral("Video-engine"), false); }

const QString kSettingsSection = QStringLiteral("Global Settings");
const QString kPreloadSleepKey = QStringLiteral("SleepTime_forVideoThread_PerFrame_InPreloadArea");
const QString kSerializerSleepKey = QStringLiteral("SleepTime_VideoLoaderSerializer");

// Equal: nothing is written; else the clamped value is stored and written back.
void SetSleepSetting(int32_t& Field, int32_t Value, const QString& Key) {
  // The comparison uses the value before clamping: 5000 against a field of 100 stores and writes
  // 1000, and asking for 5000 again writes 1000 once more.
  if (Value == Field) return;
  Field = std::clamp(Value, -1, 1000);
  GlobalSettings_WriteInteger(kSettingsSection, Key, Field);
}

}  // namespace

TGlobal_VideoObjectsManager* QMT_CurrentVideoObjectsManager() { return g_Current.load(); }

namespace {
// At file level, not in the manager, because a kept player has to outlive the manager that gave it
// up.
std::mutex g_KeptLock;
std::vector<TQMT_VideoOnTexture_Player*> g_Kept;  // players whose threads did not end
}  // namespace

// Takes over the player: QMT_FreeEndedVideoPlayers deletes it once its Destroy reports true.
void KeepUnendedVideoPlayer(TQMT_VideoOnTexture_Player* Player) {
  std::scoped_lock l(g_KeptLock);
  g_Kept.push_back(Player);
}

// Asks each kept player with a waiting time of 0 whether it has ended, and returns how many are
// still kept: with three kept and one ended, one is deleted and the result is 2. The ended ones
// are collected first and deleted after the lock is released, so no player's destructor runs under
// g_KeptLock.
int32_t QMT_FreeEndedVideoPlayers() {
  std::vector<TQMT_VideoOnTexture_Player*> ended;
  int32_t left;
  {
    std::scoped_lock l(g_KeptLock);
    for (auto it = g_Kept.begin(); it != g_Kept.end();)
      if ((*it)->Destroy(0)) {
        ended.push_back(*it);
        // erase returns the following element, so the iterator is advanced in the other branch
        // alone.
        it = g_Kept.erase(it);
      } else {
        ++it;
      }
    left = int32_t(g_Kept.size());
  }
  for (TQMT_VideoOnTexture_Player* p : ended) delete p;
  return left;
}

// FLivePlayers takes the raw pointer of FLivePlayersLink, so the link has to be initialised first.
// That order comes from the declarations in the class, not from this list.
TGlobal_VideoObjectsManager::TGlobal_VideoObjectsManager(TQMT_D3D_Renderer* Renderer)
    : FRenderer(Renderer),
      FLivePlayersLink(QMT_ProgramLivePlayersLink()),
      FLivePlayers(std::make_unique<TQMT_LivePlayerServices>(FLivePlayersLink.get())) {
  // Reading through the setters puts stored values into the range -1 to 1000 too, and a corrected
  // value goes back into the settings.
  SetSleepTime_forVideoThread_PerFrame_InPreloadArea(
      GlobalSettings_ReadInteger(kSettingsSection, kPreloadSleepKey, 100));
  SetSleepTime_VideoLoaderSerializer(GlobalSettings_ReadInteger(kSettingsSection, kSerializerSleepKey, 100));
  // Published last, so a hook call that finds the manager meets initialised members and loaded
  // sleep times.
  g_Current.store(this);
}

void TGlobal_VideoObjectsManager::SetSleepTime_forVideoThread_PerFrame_InPreloadArea(int32_t Value) {
  SetSleepSetting(FSleepTime_forVideoThread_PerFrame_InPreloadArea, Value, kPreloadSleepKey);
}

void TGlobal_VideoObjectsManager::SetSleepTime_VideoLoaderSerializer(int32_t Value) {
  SetSleepSetting(FSleepTime_VideoLoaderSerializer, Value, kSerializerSleepKey);
}

TGlobal_VideoObjectsManager::~TGlobal_VideoObjectsManager() {
  // The exchange clears the pointer only if it still names this manager; one that a newer manager
  // has stored stays. It needs a variable for the expected value, which it overwrites on failure.
  TGlobal_VideoObjectsManager* self = this;
  g_Current.compare_exchange_strong(self, nullptr);
  // Live players are stopped before the pool is taken down, since their slots point to players of
  // the pool.
  StopAllLivePlayers();
  // A live player whose thread did not end is left alive at exit, with its slots, their video
  // players and the environment it calls: the thread may still use any of them.
  std::vector<TQMT_VideoOnTexture_Player*> used;
  {
    std::scoped_lock l(FLiveSlotsLock);
    // Collects the pool players these slots use, for the loop below, and gives up ownership of the
    // slots without deleting them.
    for (std::unique_ptr<TLiveSlots>& s : FUnendedLiveSlots) {
      for (TQMT_VideoOnTexture_Player* v : s->Video)
        if (v) used.push_back(v);
      (void)s.release();
    }
    if (!FUnendedLiveSlots.empty()) {
      ManagerLog(QStringLiteral("Live players that did not end are left running: ") +
                 QString::number(FUnendedLiveSlots.size()));
      (void)FLiveEnvironment.release();
      (void)FLivePlayers.release();
      (void)FLivePlayersLink.release();
    }
    // The pointers are null after the release calls, so clearing the list deletes no slot.
    FUnendedLiveSlots.clear();
  }
  std::scoped_lock l(FMutex);
  for (TQMT_VideoOnTexture_Player* p : FPlayers) {
    // A player used by a live player that did not end is only orphaned. It is not destroyed,
    // deleted or put on the kept list, because the live thread may still call it.
    if (std::find(used.begin(), used.end(), p) != used.end()) {
      p->Orphan();
      continue;
    }
    // The full waiting time is given to each player anew, unlike in CheckVideoGraphs, where all
    // share one deadline.
    if (!p->Destroy(FPlayerGiveUpMS)) {
      // A hung one stays unfreed with its device objects: its thread still uses them.
      ManagerLog(p->PlayerName() + QStringLiteral(" is kept until its thread ends"));
      p->Orphan();
      KeepUnendedVideoPlayer(p);
      continue;
    }
    p->ReleaseVideoDeviceObjects();  // before the renderer's device goes
    delete p;
  }
  // Also sweeps up players that were kept earlier and whose threads have ended in the meantime.
  QMT_FreeEndedVideoPlayers();
  FPlayers.clear();
  std::scoped_lock ll(FListsLock);
  FUnused.clear();
  FActive.clear();
}

// A manager without a renderer counts as having a device, so players can start there; Device()
// then gives null.
bool TGlobal_VideoObjectsManager::HasDevice() const { return !FRenderer || FRenderer->D3D_DeviceIfAny(); }

ID3D12Device* TGlobal_VideoObjectsManager::Device() {
  // The sink's samples live in upload memory of this device, so frames are copied on the GPU.
  TQMT_D3D12_VkDevice* dev = nullptr;
  // Null without a renderer, without a D3D12 device, or when the call succeeds but leaves dev
  // empty. Callers have to expect null even when HasDevice() is true.
  return FRenderer && FRenderer->D3D12_DeviceIfAny(dev) && dev ? &dev->D3D12 : nullptr;
}

bool TGlobal_VideoObjectsManager::InfoMode() { return FRenderer && FRenderer->InfoMode; }

int64_t TGlobal_VideoObjectsManager::ClockMS() { return GetGlobalMSecClock(); }

IQMT_VideoOnTexture_Player* TGlobal_VideoObjectsManager::StartVideoOnTexturePlayer(
    TQMT_StreamingMediaDataObject* Media, TQMT_Renderer_Texture* Texture, int32_t Address, TQMT_D3D_Image* Object,
    bool DontStretch) {
  (void)Object;
  // The null source marks a player of its own, which starts at blend factor 1 and may lead the
  // render order.
  return StartPlayer(Media, Texture, Address, DontStretch, nullptr);
}

TQMT_VideoOnTexture_Player* TGlobal_VideoObjectsManager::StartPlayer(TQMT_StreamingMediaDataObject* Media,
                                                                     TQMT_Renderer_Texture* Texture, int32_t Address,
                                                                     bool DontStretch,
                                                                     IQMT_VideoPlayerPositionSource* Source) {
  // Object loader thread. After 10 s the start goes on without the serializer.
  const bool serial = FVideoPlayerLoadSerializer.try_lock_for(std::chrono::milliseconds(10'000));
  // Unlocks on every way out, including the early return below. Held matters because after a
  // timeout this thread does not own the mutex, and unlocking it then would be undefined
  // behaviour.
  struct TRelease {
    std::timed_mutex& M;
    bool Held;
    ~TRelease() {
      if (Held) M.unlock();
    }
  } release{FVideoPlayerLoadSerializer, serial};
  // Refused before a player is taken from the pool, and without a log entry.
  if (!Media || Media->SourceName().isEmpty() || !HasDevice()) return nullptr;
  TQMT_VideoOnTexture_Player* p = nullptr;
  try {
    {
      std::scoped_lock l(FListsLock);
      // Stopped players are appended at the back and taken from the front, so the one idle longest
      // is reused first. The lock is dropped before FMutex is taken below, which keeps the lock
      // order.
      if (!FUnused.empty()) {
        p = FUnused.front();
        FUnused.pop_front();
      }
    }
    if (!p) {
      int32_t count;
      {
        std::scoped_lock l(FMutex);
        // The index is the pool's size before the push: 0 for the first player, 1 for the second.
        // The pool does not shrink before the destructor, so no index is given twice.
        p = new TQMT_VideoOnTexture_Player(this, int32_t(FPlayers.size()));
        FPlayers.push_back(p);
        count = int32_t(FPlayers.size());
      }
      ManagerLog(QStringLiteral("Created new videoplayer [") + QString::number(count) + QStringLiteral("]"));
    }
    p->SetAssignedAddress(Address);
    p->SetPositionSource(Source);
    // A player with a position source starts at blend factor 0, any other at 1. The value is set
    // on each start because a reused player may come from the other kind of use.
    p->SetRenderFramesBlendFactor(Source ? 0.0f : 1.0f);
    p->SetAssigned_StreamingMediaDataObject(Media);
    p->SetDestTexture(Texture, DontStretch);
    // Enabled after address, source, media and texture are set, so the player does not start on
    // the data of its last use.
    p->SetEnabled(true);
    std::scoped_lock l(FListsLock);
    // The newest player goes to the front, and the search keeps a player from being listed twice.
    // RenderOrder sorts its own copy, so this position does not decide the drawing order.
    if (std::find(FActive.begin(), FActive.end(), p) == FActive.end()) FActive.insert(FActive.begin(), p);
  } catch (const std::exception& e) {
    ManagerLog(QStringLiteral(" TGlobal_VideoObjectsManager.StartVideoOnTexturePlayer() Exception: ") +
               QString::fromUtf8(e.what()));
  }
  if (!p) ManagerLog(QStringLiteral("Error: Could not create videoplayer"));
  return p;
}

void TGlobal_VideoObjectsManager::AddDestTexture(IQMT_VideoOnTexture_Player* Player, TQMT_Renderer_Texture* Texture,
                                                 bool DontStretch) {
  // A null player or one of another class fails the cast and is ignored.
  if (auto* p = dynamic_cast<TQMT_VideoOnTexture_Player*>(Player)) p->AddDestTexture(Texture, DontStretch);
}

// Puts the player back for reuse instead of destroying it. It leaves the active list first, so
// later snapshots no longer contain it, and is disabled before its source, media and texture are
// taken away. FListsLock is not held during these calls into the player. ResetData has no effect
// here.
void TGlobal_VideoObjectsManager::StopVideoOnTexturePlayer(IQMT_VideoOnTexture_Player* Player, bool ResetData) {
  (void)ResetData;
  auto* p = dynamic_cast<TQMT_VideoOnTexture_Player*>(Player);
  if (!p) return;
  {
    std::scoped_lock l(FListsLock);
    FActive.erase(std::remove(FActive.begin(), FActive.end(), p), FActive.end());
  }
  p->SetEnabled(false);
  p->SetPositionSource(nullptr);
  p->SetRenderFramesBlendFactor(1.0f);
  p->SetAssigned_StreamingMediaDataObject(nullptr);
  p->SetDestTexture(nullptr, false);
  // A negative address means none: UpdatePlayPosition looks up no object for it.
  p->SetAssignedAddress(-1);
  // Queued last, because from here on StartPlayer may hand the player to another object. The
  // search keeps a second stop of the same player from queueing it twice.
  std::scoped_lock l(FListsLock);
  if (std::find(FUnused.begin(), FUnused.end(), p) == FUnused.end()) FUnused.push_back(p);
}

// A copy, so callers can work through the players without holding FListsLock while
// StopVideoOnTexturePlayer changes the list. The pointers stay valid because pool players are
// deleted no earlier than in the manager's destructor.
std::vector<TQMT_VideoOnTexture_Player*> TGlobal_VideoObjectsManager::ActiveSnapshot() {
  std::scoped_lock l(FListsLock);
  return FActive;
}

// Has three modes: ForceRelease stops the graphs and frees device objects, ForceUnload stops the
// active players and frees device objects, and with neither flag the graphs are switched on again.
// ForceRelease wins when both are set. The result is 1 in every case.
int32_t TGlobal_VideoObjectsManager::CheckVideoGraphs(bool ForceUnload, bool ForceRelease) {
  std::unique_lock l(FMutex);
  const std::vector<TQMT_VideoOnTexture_Player*> players = FPlayers;
  if (ForceRelease) {
    // Every graph goes before the device does; a decoder stuck in a state change is given up
    // after the same 20 s a player's end is waited for, not held for minutes.
    for (TQMT_VideoOnTexture_Player* p : players) p->SetGraphEnabled(false);
    // All graphs have been told to stop before the first wait, and the players share one deadline.
    // With 20 s, if the first takes 15 s, the second gets the remaining 5 s; once the time is used
    // up, the others are asked with a wait of 0.
    const int64_t deadline = GetGlobalMSecClock() + FPlayerGiveUpMS;
    for (TQMT_VideoOnTexture_Player* p : players) {
      const int32_t left = int32_t(std::max<int64_t>(0, deadline - GetGlobalMSecClock()));
      // A graph still running may still hand frames into the device objects: they stay.
      if (p->WaitForGraphReleased(left))
        p->ReleaseVideoDeviceObjects();
      else
        ManagerLog(p->PlayerName() + QStringLiteral(" did not release: its device objects are kept"));
    }
  } else if (ForceUnload) {
    // The pool is unlocked before the players are stopped; the copy made above serves the loop
    // that follows.
    l.unlock();
    for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot()) StopVideoOnTexturePlayer(p, true);
    // The renderer unloads its resources next: the players' textures go with them.
    for (TQMT_VideoOnTexture_Player* p : players) p->ReleaseVideoDeviceObjects();
  } else {
    // Undoes the SetGraphEnabled(false) of an earlier ForceRelease and asks for a resync that is
    // not forced.
    for (TQMT_VideoOnTexture_Player* p : players) {
      p->SetGraphEnabled(true);
      p->ForceResync(false);
    }
  }
  return 1;
}

// A single active player becomes the synced one; with none or several, the last choice stays. If 0
// and 2 run with 0 synced, 2 takes over once 0 has stopped. The getter therefore also updates the
// state.
int32_t TGlobal_VideoObjectsManager::CurrentlySyncedPlayerID() {
  std::scoped_lock l(FListsLock);
  if (FActive.size() == 1 && FActive.front()->ID() != FCurrentlySyncedPlayerID.load())
    FCurrentlySyncedPlayerID.exchange(FActive.front()->ID());
  return FCurrentlySyncedPlayerID.load();
}

std::vector<TQMT_VideoOnTexture_Player*> TGlobal_VideoObjectsManager::RenderOrder(bool* Leading) {
  std::vector<TQMT_VideoOnTexture_Player*> active = ActiveSnapshot();
  const int32_t synced = CurrentlySyncedPlayerID();
  // The sync master (a player of its own, no live player's slot) first, then the rest from the
  // highest index down.
  auto leads = [&](TQMT_VideoOnTexture_Player* p) { return p->ID() == synced && !p->HasPositionSource(); };
  // With the IDs 0, 1 and 2 and 1 as the sync master, the order is 1, 2, 0. If 1 has a position
  // source it does not lead, and the order is 2, 1, 0.
  std::stable_sort(active.begin(), active.end(), [&](TQMT_VideoOnTexture_Player* a, TQMT_VideoOnTexture_Player* b) {
    if (leads(a) != leads(b)) return leads(a);
    return a->ID() > b->ID();
  });
  // Sorting has put a leading player in front, so looking at the first one is enough.
  if (Leading) *Leading = !active.empty() && leads(active.front());
  return active;
}

// False means that another thread held the pool and nothing was drawn; a pass without active
// players returns true.
bool TGlobal_VideoObjectsManager::RenderNewVideoFrames(int32_t WaitingTime, bool FullRepaint) {
  // Render thread: never waits for the pool.
  std::unique_lock l(FMutex, std::try_to_lock);
  if (!l) return false;
  // Cleared on each pass, so an old delay does not remain when no sync master is active any more.
  FCurrentlySyncedPlayerDelayed = false;
  bool leading = false;
  const std::vector<TQMT_VideoOnTexture_Player*> active = RenderOrder(&leading);
  if (active.empty()) return true;
  // One list for all players' uploads and draws, executed once before the scene samples them.
  TQMT_VideoFrameBatch batch(FRenderer);
  // One waiting budget for the pass: it shrinks once a streaming player has had its turn.
  int32_t wait = WaitingTime;
  for (TQMT_VideoOnTexture_Player* p : active) {
    p->RenderNewFrame(wait, FullRepaint);
    // Only the delay of the sync master counts; without one the flag stays false.
    if (leading && p == active.front()) FCurrentlySyncedPlayerDelayed = p->Delayed();
  }
  if (FAILED(batch.Finish())) {
    ManagerLog(QStringLiteral("RenderNewVideoFrames: the frames' list did not run"));
    // The uploads were recorded in the list that failed, so no active player may go on as if its
    // frame had arrived.
    for (TQMT_VideoOnTexture_Player* p : active) p->ForgetUploadedFrame();
  }
  return true;
}

// Does nothing when the manager, the device at this address or its screen image is missing.
void TGlobal_VideoObjectsManager::UpdateObjectAt(int32_t Address) {
  TLumaVISOManager* v = GlobalLumaVISOManager.load();
  TLumaVISO_ObjectDevice* d = v ? v->ObjectDevice(Address) : nullptr;
  if (TQMT_D3D_Image* image = d ? d->ScreenImage() : nullptr) image->Force_UpdateObject(0, true, false);
}

int64_t TGlobal_VideoObjectsManager::Multibuffer_ClearHalfBuffer() {
  int64_t bytes = 0;
  // Bounded: a streaming thread asks, and a loader may hold the pool while it waits for a graph.
  std::unique_lock l(FMutex, std::defer_lock);
  // If the pool is not free within a second, nothing is released and the result is 0. The closing
  // log entry is written either way.
  if (l.try_lock_for(std::chrono::milliseconds(1000))) {
    ManagerLog(QStringLiteral("Releasing half of all multibuffers to save memory..."));
    for (TQMT_VideoOnTexture_Player* p : FPlayers)
      if (p->Enabled()) bytes += p->Multibuffer_ClearHalfBuffer();
    l.unlock();
  }
  ManagerLog(QStringLiteral("Releasing half of all multibuffers to save memory done: ") + QString::number(bytes) +
             QStringLiteral("bytes)"));
  return bytes;
}

bool TGlobal_VideoObjectsManager::AnyVideoBusy() {
  // The counter is asked first; the list is copied and the players are asked one by one only when
  // it is not above 0.
  if (FNumPlayersBusy.load() > 0) return true;
  for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot())
    if (p->IsBusy()) return true;
  return false;
}

// False as long as an enabled player whose media covers RefPosition is not loaded or not in sync.
// Both ends count: media from 1000 to 5000 is still waited for at 5000, but not at 5001.
bool TGlobal_VideoObjectsManager::AreAvailableVideoFramesRendered(int64_t RefPosition) {
  std::scoped_lock l(FMutex);
  for (TQMT_VideoOnTexture_Player* p : FPlayers) {
    if (!p->Enabled()) continue;
    const TQMT_StreamingMediaDataObject* own = p->Own_StreamingMediaDataObject();
    if (own->StartPos() <= RefPosition && RefPosition <= own->EndPos() && !(p->PlayerLoaded() && p->IsInSync()))
      return false;
  }
  return true;
}

// Covers the whole pool, as AreAvailableVideoFramesRendered does, not just the active list.
void TGlobal_VideoObjectsManager::ResetVideoFramesAreRendered() {
  std::scoped_lock l(FMutex);
  for (TQMT_VideoOnTexture_Player* p : FPlayers) p->ResetInSync();
}

// A player that is still loading is not out of sync here, while AreAvailableVideoFramesRendered
// does wait for it.
bool TGlobal_VideoObjectsManager::AnyVideoOutOfSync() {
  for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot())
    if (p->PlayerLoaded() && !p->IsInSync()) return true;
  return false;
}

QString TGlobal_VideoObjectsManager::ActiveVideosInfoStr() {
  // Render thread: never waits for the pool; players from the last index down.
  std::unique_lock l(FMutex, std::try_to_lock);
  // An empty text can therefore also mean that the pool was busy.
  if (!l) return QString();
  QString s;
  for (auto it = FPlayers.rbegin(); it != FPlayers.rend(); ++it) s += (*it)->ActiveVideoInfoStr();
  return s;
}

void TGlobal_VideoObjectsManager::SyncVideos(bool Force) {
  for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot()) p->SyncVideo(Force);
}

void TGlobal_VideoObjectsManager::UpdatePlayPosition(int64_t Position, bool Changed) {
  // Render thread every frame: players read it when they sync.
  FPlayPosition.store(Position, std::memory_order_relaxed);
  // The objects' states belong to the render thread: their video offsets are copied here.
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot()) {
    // A player without an address, or whose object has no status, gets the offset 0, so no offset
    // of an earlier object remains.
    const int32_t address = p->AssignedAddress();
    const TLumaVISO_CompleteObjectDeviceStatus* s = address >= 0 ? engine.ObjectDeviceStatus(address) : nullptr;
    p->SetVideoOffsetSeconds(s ? s->S.streamingMEDIA_VideoOffset : 0.0f);
  }
  // Comes after the position and the offsets are stored, so a player that syncs now reads the
  // values of this frame.
  if (Changed) SyncVideos(false);
  UpdateLivePlayers();
}

int64_t TGlobal_VideoObjectsManager::CalcTimeUntilNextLoopVideoEndsMS(int32_t Address, bool FromCommandEnd,
                                                                      int64_t* EndPosition) {
  // The program clock time of the nearest loop end among the live players of the address (all
  // with a negative one); 0 when none lies ahead, and the out-value stays as it was.
  int64_t best = -1, bestEnd = 0;
  // Returning true goes on to the next live player, also after one of another address.
  FLivePlayers->Players().ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (Address >= 0 && p.UsedAddress() != Address) return true;
    int64_t end = 0;
    const int64_t t = p.CalcTimeUntilNextLoopEndsMS(FromCommandEnd, &end);
    // Negative times are skipped. With 400 and 250 ms the 250 wins, and at a clock of 10000 the
    // result is 10250.
    if (t >= 0 && (best < 0 || t < best)) {
      best = t;
      bestEnd = end;
    }
    return true;
  });
  // Covers both no loop end at all (-1) and one that is due right now (0).
  if (best <= 0) return 0;
  if (EndPosition) *EndPosition = bestEnd;
  return ClockMS() + best;
}

double TGlobal_VideoObjectsManager::ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double Offset) {
  return FLivePlayers->ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(Offset);
}

// A negative address reaches all active players. The result is true even when none matches.
bool TGlobal_VideoObjectsManager::UpdatePlayersStreamingMediaData(int32_t Address) {
  for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot())
    if (Address < 0 || p->AssignedAddress() == Address) p->TriggerUpdateStreamingMediaDataObject();
  return true;
}

// An empty name reloads all active players. Otherwise the first video filter's name has to match,
// ignoring case; a player without media data, informator or filter is then left alone.
void TGlobal_VideoObjectsManager::ForceReload(const QString& UsedVideoCodec) {
  for (TQMT_VideoOnTexture_Player* p : ActiveSnapshot()) {
    const TQMT_StreamingMediaDataObject* d = p->Own_StreamingMediaDataObject();
    const TQMT_DSFilterID* used = d && d->MediaInformator() ? d->MediaInformator()->UsedFilters_Video(0) : nullptr;
    if (UsedVideoCodec.isEmpty() || (used && used->Name.compare(UsedVideoCodec, Qt::CaseInsensitive) == 0))
      p->ForceReload();
  }
}

int32_t TGlobal_VideoObjectsManager::PlayersCount() {
  std::scoped_lock l(FMutex);
  return int32_t(FPlayers.size());
}
// A player that is just being started or stopped is in neither list, so active and unused together
// can be fewer than PlayersCount().
int32_t TGlobal_VideoObjectsManager::ActiveCount() {
  std::scoped_lock l(FListsLock);
  return int32_t(FActive.size());
}
int32_t TGlobal_VideoObjectsManager::UnusedCount() {
  std::scoped_lock l(FListsLock);
  return int32_t(FUnused.size());
}

// ---------------------------------------------------------------------------------------------
// The program's slots: they reach the manager that lives, neutral without one.

namespace {

// Creates the video manager for its one kind and passes all other kinds on along the chain, so
// factories installed by other subsystems keep working.
class TVideoFactory final : public TQMT_ChainedRendererSubsystemFactory {
 public:
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* Renderer, TQMT_RendererOwnedKind Kind) override {
    if (Kind == TQMT_RendererOwnedKind::VideoObjectsManager) return new TGlobal_VideoObjectsManager(Renderer);
    return TQMT_ChainedRendererSubsystemFactory::CreateOwned(Renderer, Kind);
  }
};
// This object and the three hook objects below live at file level because their addresses are
// handed out on installation and have to stay valid until RemoveVideoHooks.
TVideoFactory g_Factory;

// Starts and stops go through the manager, which owns the pool and its lists. Null is the answer
// to a start without a manager, the same as for a refused start.
class TImagePlayers final : public IQMT_ImageVideoPlayers {
 public:
  IQMT_VideoOnTexture_Player* StartVideoOnTexturePlayer(TQMT_StreamingMediaDataObject* Media,
                                                        TQMT_Renderer_Texture* Texture, int32_t Address,
                                                        TQMT_D3D_Image* Object, bool DontStretch) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m ? m->StartVideoOnTexturePlayer(Media, Texture, Address, Object, DontStretch) : nullptr;
  }
  void AddDestTexture(IQMT_VideoOnTexture_Player* Player, TQMT_Renderer_Texture* Texture,
                      bool DontStretch) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager())
      m->AddDestTexture(Player, Texture, DontStretch);
  }
  // Goes straight to the player, as RemoveDestTextures does, because neither touches the manager's
  // lists.
  void SetDestRightEyeTexture(IQMT_VideoOnTexture_Player* Player, TQMT_Renderer_Texture* Texture,
                              TQMT_Renderer_Texture* RightEye) override {
    if (auto* p = dynamic_cast<TQMT_VideoOnTexture_Player*>(Player)) p->SetDestRightEyeTexture(Texture, RightEye);
  }
  void RemoveDestTextures(IQMT_VideoOnTexture_Player* Player) override {
    if (auto* p = dynamic_cast<TQMT_VideoOnTexture_Player*>(Player)) p->RemoveDestTextures();
  }
  void StopVideoOnTexturePlayer(IQMT_VideoOnTexture_Player* Player, bool ResetData) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager()) m->StopVideoOnTexturePlayer(Player, ResetData);
  }
  IQMT_AV_LoopAndPlaylist_Player* Start_AV_LoopAndPlaylist_Player(TQMT_StreamingMediaDataObject* Media,
                                                                  TQMT_Renderer_Texture* Texture, int32_t Address,
                                                                  TQMT_D3D_Image* Object, bool DontStretch) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m ? m->Start_AV_LoopAndPlaylist_Player(Media, Texture, Address, Object, DontStretch) : nullptr;
  }
  void AddDestTextureData(IQMT_AV_LoopAndPlaylist_Player* Player, TQMT_Renderer_Texture* Texture,
                          bool DontStretch) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager())
      m->AddDestTextureData(Player, Texture, DontStretch);
  }
  void Stop_AV_LoopAndPlaylist_Player(IQMT_AV_LoopAndPlaylist_Player* Player, bool ResetData) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager())
      m->Stop_AV_LoopAndPlaylist_Player(Player, ResetData);
  }
};
TImagePlayers g_ImagePlayers;

class TVisualVideos final : public IVisualVideoObjects {
 public:
  void SyncVideos(bool Force) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager()) m->SyncVideos(Force);
  }
  void UpdatePlayPosition(int64_t Position, bool Changed) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager()) m->UpdatePlayPosition(Position, Changed);
  }
};
TVisualVideos g_VisualVideos;

// Looks up the manager on each call instead of keeping a pointer, so it follows a manager that is
// replaced while the hooks stay installed.
class TGMMVideos final : public IGMM_VideoObjectsManager {
 public:
  void IdleAction(QObject* Sender, int64_t IdleTime) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager()) m->IdleAction(Sender, IdleTime);
  }
  int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t Address, bool FromCommandEnd, int64_t* EndPosition) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    // Without a manager the answer is the same 0 that the manager gives when no loop end lies
    // ahead.
    return m ? m->CalcTimeUntilNextLoopVideoEndsMS(Address, FromCommandEnd, EndPosition) : 0;
  }
  bool UpdatePlayersStreamingMediaData(int32_t Address) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m ? m->UpdatePlayersStreamingMediaData(Address) : false;
  }
  bool LiveStream_ProcessMessage(const QString& Text, bool FromServer, const QString& ClientID) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m ? m->LiveStream_ProcessMessage(Text, FromServer, ClientID) : false;
  }
  void CheckVideos() override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager()) m->CheckVideos();
  }
  void ForceReload(const QString& UsedVideoCodec) override {
    if (TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager()) m->ForceReload(UsedVideoCodec);
  }
  double ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double Offset) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    // The neutral speed is 1.0, not 0, so a caller that goes on with the result keeps normal
    // speed.
    return m ? m->ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(Offset) : 1.0;
  }
};
TGMMVideos g_GMMVideos;

}  // namespace

// May run before a manager exists: the hooks answer neutrally until the factory has created one
// for a renderer.
void InstallVideoHooks() {
  g_Factory.Install();
  SetImageObjectVideoPlayers(&g_ImagePlayers);
  SetVisualVideoObjects(&g_VisualVideos);
  SetGMMVideoObjectsManagerHook(&g_GMMVideos);
}

// Takes the hooks back in the reverse order of their installation, the factory last. A living
// manager is not ended by this; it just gets no more calls through the hooks.
void RemoveVideoHooks() {
  SetGMMVideoObjectsManagerHook(nullptr);
  SetVisualVideoObjects(nullptr);
  SetImageObjectVideoPlayers(nullptr);
  g_Factory.Remove();
}
