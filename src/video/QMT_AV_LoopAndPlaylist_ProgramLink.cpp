// The live players as the running program sees them: the transport's live clock and time text,
// the visual engine's object devices and the LAN-group windows.

#include "video/QMT_AV_LoopAndPlaylist_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/objects/QMT_D3D_Image.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Holds no state of its own. Calls that need the LAN group or a global manager look it up anew and
// give a neutral answer while it is absent: false, -1, a plain number as text, or no action.
class TProgramLivePlayersLink final : public IQMT_LivePlayersLink {
 public:
  bool ServerEnabled() override {
    IGMM_LANGroup* g = GMMLANGroup();
    return g && g->Server_GetIsEnabled();
  }
  void Send_CommandStrToClients(const QString& Text) override {
    if (IGMM_LANGroup* g = GMMLANGroup()) g->Send_CommandStrToClients(Text);
  }
  // The client refuses its own program's server, so identified means another computer's.
  bool ClientConnectedInSlaveModeToOtherServer() override {
    IGMM_LANGroup* g = GMMLANGroup();
    return g && g->Client_GetIsEnabled() && g->Client_GetIsIdentified();
  }
  void SendCommandString(const QString& Text) override {
    if (IGMM_LANGroup* g = GMMLANGroup()) g->Client_SendCommandString(Text);
  }
  int64_t ClockMS() override { return GetGlobalMSecClock2(); }
  // Position counts 100 ns units. Without a media manager the text is the bare number of
  // milliseconds: 15'000'000 gives "1500".
  QString TimeText(int64_t Position) override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? t->PositionToTimeStr(Position, true) : QString::number(Position / 10'000);
  }
  // -1 stands for no visual manager or no device at this address.
  int64_t LiveStreamStartZeit(int32_t Address) override {
    TLumaVISOManager* v = GlobalLumaVISOManager.load();
    TLumaVISO_ObjectDevice* d = v ? v->ObjectDevice(Address) : nullptr;
    return d ? d->Merker_LiveStreamStartZeit() : -1;
  }
};

}  // namespace

// Position of live clock stream 0 in 100 ns units. When the media manager, its stream manager or
// the stream is missing, the millisecond clock is scaled to the same unit: 1'234 ms becomes
// 12'340'000.
int64_t QMT_ProgramLiveClockNow() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TLiveClockStreamManager* m = t ? t->LiveClockStreamManager() : nullptr;
  TLiveClockStream* s = m ? m->GetLiveClockStream(0) : nullptr;
  return s ? s->GetPosition() : GetGlobalMSecClock2() * 10'000;
}

std::unique_ptr<IQMT_LivePlayersLink> QMT_ProgramLivePlayersLink() { return std::make_unique<TProgramLivePlayersLink>(); }

namespace {

class TProgramLoopPlayerEnvironment final : public IQMT_AV_LoopPlayerEnvironment {
 public:
  // Services, Link and Vis are kept as references, so all three must outlive this object; Unload
  // is moved in and belongs to it.
  TProgramLoopPlayerEnvironment(TQMT_LivePlayerServices& Services, IQMT_LivePlayersLink& Link,
                                const std::atomic<int64_t>& Vis,
                                std::function<void(TQMT_AV_LoopAndPlaylist_Player&)> Unload)
      : FServices(Services), FLink(Link), FVis(Vis), FUnload(std::move(Unload)) {}
  int64_t LiveClockNow() override { return QMT_ProgramLiveClockNow(); }
  // A relaxed load gives a whole value but orders nothing else: a caller must not conclude from a
  // new position that other data written beside it is visible yet.
  int64_t VisualPlayPosition() override { return FVis.load(std::memory_order_relaxed); }
  int64_t ClockMS() override { return GetGlobalMSecClock2(); }
  // The brightest of the object colour's red, green and blue (render thread, as the colour). The
  // transport's volume is not counted here: the mixer's output applies it to this sound too.
  float AudioGain(int32_t Address) override {
    // An address without a device plays at full gain. Otherwise a colour of 0.2, 0.5, 0.1 gives
    // 0.5; a negative maximum, or one that is infinite or not a number, gives silence. Values
    // above 1 are passed on unclamped.
    TLumaVISOManager* v = GlobalLumaVISOManager.load();
    TLumaVISO_ObjectDevice* d = v ? v->ObjectDevice(Address) : nullptr;
    if (!d) return 1.0f;
    const TD3DColorValue& c = d->Status.S.ObjectColor;
    const float m = std::max({c.r, c.g, c.b});
    return std::isfinite(m) ? std::max(0.0f, m) : 0.0f;
  }
  bool FindLiveStreamBaseTimeInUse(int32_t Address, int64_t StartPos, int64_t PlayPosition,
                                   int64_t& BaseTime) override {
    // Without a visual manager the answer is false and BaseTime keeps the value the caller put in.
    TLumaVISOManager* v = GlobalLumaVISOManager.load();
    return v && v->FindLiveStreamBaseTimeInUseAndSyncToIt(Address, StartPos, PlayPosition, BaseTime);
  }
  void LiveStreamBaseTime_Reset(int32_t Address) override {
    TLumaVISOManager* v = GlobalLumaVISOManager.load();
    if (TLumaVISO_ObjectDevice* d = v ? v->ObjectDevice(Address) : nullptr) d->LiveStreamBaseTime_Reset();
  }
  bool MayBroadcastBaseTime() override {
    // True when there is somebody to tell: this program serves clients itself, or it is an
    // identified client of another computer's server.
    return FLink.ServerEnabled() || FLink.ClientConnectedInSlaveModeToOtherServer();
  }
  void SendLiveStreamBaseTime(const TQMT_LiveStreamBaseTime& State) override { FServices.SendLiveStreamBaseTime(State); }
  // The object loader reloads it; its unload stops this player and its load starts a new one.
  void ReloadObjectAtAddress(int32_t Address) override {
    // Manager, device and screen image may each be missing; the reload is then skipped without
    // notice to the caller.
    TLumaVISOManager* v = GlobalLumaVISOManager.load();
    TLumaVISO_ObjectDevice* d = v ? v->ObjectDevice(Address) : nullptr;
    if (TQMT_D3D_Image* image = d ? d->ScreenImage() : nullptr) image->Force_UpdateObject(0, true, false);
  }
  void UnloadPlayer(TQMT_AV_LoopAndPlaylist_Player& Player) override {
    // An empty function is accepted at construction; calling it would throw
    // std::bad_function_call, hence the test.
    if (FUnload) FUnload(Player);
  }

 private:
  TQMT_LivePlayerServices& FServices;
  IQMT_LivePlayersLink& FLink;
  const std::atomic<int64_t>& FVis;
  const std::function<void(TQMT_AV_LoopAndPlaylist_Player&)> FUnload;
};

}  // namespace

std::unique_ptr<IQMT_AV_LoopPlayerEnvironment> QMT_ProgramLoopPlayerEnvironment(TQMT_LivePlayerServices& Services,
                                                                               IQMT_LivePlayersLink& Link,
                                                                               const std::atomic<int64_t>& Vis,
                                                                               std::function<void(TQMT_AV_LoopAndPlaylist_Player&)> Unload) {
  return std::make_unique<TProgramLoopPlayerEnvironment>(Services, Link, Vis, std::move(Unload));
}
