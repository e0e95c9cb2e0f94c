// The rows that start, pause, stop and position the live players of object addresses. Their
// "now" is the live clock of address 0, not the transport's play position.

#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Fields.h"

#include <functional>

namespace {

// One millisecond is 10,000 clock units, so a unit is 100 ns. Delays and positions in milliseconds
// are multiplied by this before they reach the players.
constexpr int64_t kUnitsPerMS = 10'000;

}  // namespace

void TQMT_RemoteCommands_Manager::AddLivePlayerCommands() {
  // Fields after the address, the address itself and the transport.
  using TAct = std::function<void(QString& Rest, int32_t Address, TGlobalMediaManager& T)>;
  struct TSpec {
    const char* Dot;
    const char* Caption;
    const char* Descr;
    TAct Act;
  };
  // Builds the action for the three triggers: Start wins, then Pause, and with both false the
  // player is stopped. The flags are captured by value because the action is still called after
  // this function has returned.
  auto delayed = [](bool Start, bool Pause) {
    return [Start, Pause](QString& rest, int32_t address, TGlobalMediaManager&) {
      // The cast to 64 bits comes before the multiplication, as a delay above 214,748 ms would
      // overflow 32 bits. For "=3;250;500" the rest is "250;500" here: the trigger lies 2,500,000
      // units after now and "500" is left as the fade.
      const int64_t at =
          RemoteLiveClockNow() + int64_t(RemoteFieldInt(ExtractToNextSpacer(rest, QStringLiteral(";")), 0)) * kUnitsPerMS;
      const int32_t fade = rest.isEmpty() ? -1 : RemoteFieldInt(rest, -1);
      IRemoteLivePlayers& p = RemoteLivePlayers();
      if (Start)
        p.TriggerStartForPlayerAtAddress(address, at, fade);
      else if (Pause)
        p.TriggerPauseForPlayerAtAddress(address, at, fade);
      else
        p.TriggerStopForPlayerAtAddress(address, at, fade);
    };
  };
  const TSpec rows[] = {
      {".IA_LivePlayer_TriggerStart=", "Interactivity: Start (Trigger) live stream", "=Adress[;Delay;Fade-in]",
       delayed(true, false)},
      {".IA_LivePlayer_TriggerPause=", "Interactivity: Pause (triggered) live stream", "=Adress[;Delay]",
       delayed(false, true)},
      {".IA_LivePlayer_TriggerStop=", "Interactivity: Stop (triggered) live stream", "=Adress[;Delay;Fade-out]",
       delayed(false, false)},
      {".IA_LivePlayer_PlayPos=", "Interactivity: Set absolute playposition of live stream", "=Adress;Position",
       [](QString& rest, int32_t address, TGlobalMediaManager& T) {
         // Milliseconds become clock units: 1500 from TimeStrToMS is sent as 15,000,000.
         RemoteLivePlayers().TriggerPlayPositionForPlayerAtAddress(address, T.TimeStrToMS(rest) * kUnitsPerMS);
       }},
      {".IA_LivePlayer_PlayPosDelta=", "Interactivity: Set relative playposition of live stream", "=Adress;Delta",
       [](QString& rest, int32_t address, TGlobalMediaManager& T) {
         RemoteLivePlayers().TriggerPlayPositionRelativeForPlayerAtAddress(address, T.TimeStrToMS(rest) * kUnitsPerMS);
       }},
  };
  for (const TSpec& r : rows) {
    // The handler outlives the local table, so it captures its own copy of the action.
    TAct act = r.Act;
    AddCommand(
        QString::fromUtf8(r.Caption), QString::fromUtf8(r.Descr), QString::fromLatin1(r.Dot),
        [act](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
          // False means "not taken", so ExecuteCommand goes on to offer the text to the remaining
          // rows.
          if (!StartsWithKeyword(R->CommandBaseString(), S, true) || RemoteCommandsHost().StartupOrShutdownActive())
            return false;
          TGlobalMediaManager* T = GlobalMediaManager.load();
          if (!T) return false;
          try {
            QString rest = S.mid(S.indexOf(QLatin1Char('=')) + 1);
            const int32_t address = RemoteFieldInt(ExtractToNextSpacer(rest, QStringLiteral(";")), -1);
            // Negative addresses are refused, which also covers the -1 passed as fallback.
            if (address < 0) return false;
            act(rest, address, *T);
            return true;
          } catch (const std::exception&) {
            // An exception from parsing or from a player ends here as "not taken", so the other
            // commands of the same text still run.
            return false;
          }
        },
        false, TRemoteCommandMatch::DotString);
  }
}
