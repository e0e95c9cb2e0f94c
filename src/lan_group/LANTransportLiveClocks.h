#pragma once
// The transport's live clock streams as the LAN group's live-clock sync reads and moves them:
// the server answers with their times, a client follows them. Main thread.

#include "lan_group/ORV_LANConnectionManager.h"

class TLANTransportLiveClocks final : public ILANLiveClocks {
 public:
  int Count() const override;
  int64_t Position(int Index) const override;
  double SpeedRate(int Index) const override;
  void SetPosition(int Index, int64_t Position) override;
  void SetSpeedRate(int Index, double Rate) override;
  void SetServerSpeedRate(int Index, double Rate) override;
  void SetResyncTimeOut(int Index, int64_t TimeMS) override;
  void EndResyncs(int64_t NowMS) override;
};

// The one the program's windows share.
TLANTransportLiveClocks& TransportLiveClocks();
