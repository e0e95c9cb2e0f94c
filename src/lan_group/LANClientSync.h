#pragma once
// The client's correction of a playing transport against the server's position: a small lag
// or lead is worked off by a rate factor for a second, a large one within the ping's noise is
// left, one beyond 5 s stops the transport so the next status restarts it in place.
// Pure, so the client frame and the tests share it.

#include <QString>

#include <cstdint>

namespace lan {

struct TLANSyncCorrection {
  bool Stop = false;        // the difference is too large to race: stop the transport
  bool ChangeRate = false;  // take Rate; false leaves the transport's rate alone
  bool CatchUp = false;     // Rate is a catch-up or slow-down that ends after kCatchUpMS
  double Rate = 1.0;
  int64_t ServerDiffMS = 0;  // the difference in server time
  QString State;
};

inline constexpr int64_t kCatchUpMS = 1000;
inline constexpr int64_t kMaxCatchUpDiffMS = 5000;

// DiffMS: transport position + client delay - server position, in ms; PingMS the round trip.
TLANSyncCorrection LANClientSync_PlayingCorrection(int64_t DiffMS, int64_t PingMS, double ServerRate);

// Where a client starts when the server already plays: its position plus the round trip at the
// transport's rate, less the client's delay (100 ns units).
int64_t LANClientSync_StartPosition(int64_t ServerPosition, int64_t PingMS, double TransportRate, int64_t ClientDelay);

}  // namespace lan
