/*
 * Passes the LAN group's live-clock calls on to the stream manager of the global media manager,
 * looked up anew on each call, so no stream pointer is kept between calls. With no manager or no
 * stream at the index, reads give neutral values (count 0, position 0, rate 1.0) and writes do
 * nothing. A client's resync uses two fields of the stream, the server's rate and a time-out,
 * which EndResyncs later acts on.
 */
#include "lan_group/LANTransportLiveClocks.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"

namespace {

TLiveClockStreamManager* Streams() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t ? t->LiveClockStreamManager() : nullptr;
}

TLiveClockStream* Stream(int Index) {
  TLiveClockStreamManager* m = Streams();
  return m ? m->GetLiveClockStream(Index) : nullptr;
}

}  // namespace

int TLANTransportLiveClocks::Count() const {
  TLiveClockStreamManager* m = Streams();
  return m ? m->GetLiveClockStreamCount() : 0;
}

int64_t TLANTransportLiveClocks::Position(int Index) const {
  TLiveClockStream* s = Stream(Index);
  return s ? s->GetPosition() : 0;
}

double TLANTransportLiveClocks::SpeedRate(int Index) const {
  TLiveClockStream* s = Stream(Index);
  return s ? s->SpeedRate() : 1.0;
}

void TLANTransportLiveClocks::SetPosition(int Index, int64_t Position) {
  if (TLiveClockStream* s = Stream(Index)) s->SetPosition(Position);
}

void TLANTransportLiveClocks::SetSpeedRate(int Index, double Rate) {
  if (TLiveClockStream* s = Stream(Index)) s->SetSpeedRate(Rate);
}

void TLANTransportLiveClocks::SetServerSpeedRate(int Index, double Rate) {
  if (TLiveClockStream* s = Stream(Index)) s->FClientMode_ServerSpeedRate = Rate;
}

void TLANTransportLiveClocks::SetResyncTimeOut(int Index, int64_t TimeMS) {
  if (TLiveClockStream* s = Stream(Index)) s->FClientMode_ResynctoNormalSpeedTimeOut = TimeMS;
}

// A time-out of 0 means that no resync runs. With a time-out of 5000, a call at 4999 leaves the
// stream alone and one at 5000 clears the time-out and goes back to the server's rate.
void TLANTransportLiveClocks::EndResyncs(int64_t NowMS) {
  for (int i = 0; i < Count(); ++i) {
    TLiveClockStream* s = Stream(i);
    if (!s || s->FClientMode_ResynctoNormalSpeedTimeOut == 0 || NowMS < s->FClientMode_ResynctoNormalSpeedTimeOut)
      continue;
    s->FClientMode_ResynctoNormalSpeedTimeOut = 0;
    s->SetSpeedRate(s->FClientMode_ServerSpeedRate);
  }
}

TLANTransportLiveClocks& TransportLiveClocks() {
  static TLANTransportLiveClocks clocks;
  return clocks;
}
