#include "lan_group/LANClientSync.h"

#include <cmath>
#include <cstdlib>

namespace lan {

namespace {

struct TStep {
  int64_t Limit;  // behind: d2 below -Limit; ahead: d2 above Limit
  double Factor;
  const char* Percent;
};

// The last row catches everything nearer.
constexpr TStep kSteps[] = {{1000, 2.0, "100%"}, {500, 1.5, "50%"}, {100, 1.2, "20%"}, {50, 1.1, "10%"},
                            {10, 1.01, "1%"},    {4, 1.005, "0.5%"}, {-1, 1.0025, "0.25%"}};

const TStep& StepFor(int64_t Distance) {
  for (const TStep& s : kSteps)
    if (Distance > s.Limit) return s;
  return kSteps[std::size(kSteps) - 1];
}

}  // namespace

TLANSyncCorrection LANClientSync_PlayingCorrection(int64_t DiffMS, int64_t PingMS, double ServerRate) {
  TLANSyncCorrection out;
  if (std::llabs(DiffMS) > kMaxCatchUpDiffMS) {
    out.Stop = true;
    out.State = QStringLiteral("Stopped");
    return out;
  }
  double rate = ServerRate;
  if (std::fabs(rate) < 0.0001) rate = rate < 0 ? -0.0001 : 0.0001;
  const auto d2 = static_cast<int64_t>(std::trunc(static_cast<double>(DiffMS) / rate));
  out.ServerDiffMS = d2;
  if (d2 < -2 * PingMS && d2 < -2) {
    const TStep& s = StepFor(-d2);
    out.ChangeRate = out.CatchUp = true;
    out.Rate = ServerRate * s.Factor;
    out.State = QStringLiteral("Catching up with ") + QLatin1String(s.Percent);
  } else if (d2 > 2 * PingMS && d2 > 2) {
    const TStep& s = StepFor(d2);
    out.ChangeRate = out.CatchUp = true;
    out.Rate = ServerRate / s.Factor;
    out.State = QStringLiteral("Slowing down with ") + QLatin1String(s.Percent);
  } else if (std::llabs(d2) > 19) {
    out.State = d2 == DiffMS ? QStringLiteral("High ping")
                             : QStringLiteral("High ping (Sync.+-") + QString::number(d2) + QStringLiteral("ms)");
  } else {
    out.ChangeRate = true;
    out.Rate = ServerRate;
    out.State = d2 == DiffMS ? QStringLiteral("In sync. (Ping: ") + QString::number(PingMS) + QStringLiteral("ms)")
                             : QStringLiteral("In sync.(+-") + QString::number(d2) + QStringLiteral("ms) (Ping: ") +
                                   QString::number(PingMS) + QStringLiteral("ms)");
  }
  return out;
}

int64_t LANClientSync_StartPosition(int64_t ServerPosition, int64_t PingMS, double TransportRate, int64_t ClientDelay) {
  return ServerPosition + std::llround(static_cast<double>(PingMS) * TransportRate) * 10000 - ClientDelay;
}

}  // namespace lan
