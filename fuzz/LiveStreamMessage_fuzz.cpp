// libFuzzer target of the live players' LAN messages: any text, as from the server and as from a
// client, reaches a player that then computes its position. Nothing may crash or hang.

#include "core/Globale_Definitionen_Log.h"
#include "video/QMT_AV_LoopAndPlaylist_Manager.h"

#include <QString>

#include <cstdint>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

struct TLink final : IQMT_LivePlayersLink {
  int64_t ClockMS() override { return 1000; }
  QString TimeText(int64_t Position) override { return QString::number(Position); }
};

struct TEnv final : IQMT_AV_LoopPlayerEnvironment {
  int64_t LiveClockNow() override { return 1'000'000'000; }
  int64_t VisualPlayPosition() override { return 10'000'000; }
  int64_t ClockMS() override { return 1000; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  SetLogCallback(&Quiet);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TLink link;
  TEnv env;
  TQMT_LivePlayerServices services(&link);
  auto* player = new TQMT_AV_LoopAndPlaylist_Player(&env, 5, 1);
  TQMT_AV_LoopMedia m;
  m.EndPos = 36'000'000'000;
  m.VideoDuration = 100'000'000;
  m.Loop_CrossfadeTime = 20'000'000;
  player->SetMedia(m);
  player->Start();
  services.Players().AddPlayer(player);
  services.ProcessReceivedMessage(text, true, {});
  services.ProcessReceivedMessage(text, false, QStringLiteral("c"));
  player->CalcPlayPosition();
  return 0;
}
