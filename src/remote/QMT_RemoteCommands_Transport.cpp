// The rows that drive the transport: start, pause, stop, seeking, jumps to control commands and
// to a time, loop and continue mode and the playback rate.

#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_ControlTrack.h"

#include <functional>

namespace {

using TRow = TQMT_RemoteCommand_CustomCommand;

// Asked each time a command arrives, not while the rows are being registered, so a refused row
// becomes usable as soon as start-up or shutdown is over.
bool Starting() { return RemoteCommandsHost().StartupOrShutdownActive(); }

// The looser of the two tests, used by rows whose text can carry more than the bare command, such
// as a value after '='.
bool Prefix(TRow* R, const QString& S) { return StartsWithKeyword(R->CommandBaseString(), S, true); }
// Needed where one command is the beginning of another: .START must not take the text of .START_0,
// nor .GOTO_CONTROLCOMMAND_NEXT that of .GOTO_CONTROLCOMMAND_NEXT_ID. Case is ignored, but any
// extra character makes the text fail.
bool Whole(TRow* R, const QString& S) {
  return S.size() == R->CommandBaseString().size() &&
         QString::compare(R->CommandBaseString(), S, Qt::CaseInsensitive) == 0;
}

// The text after the first '=', at most MaxLen characters (MaxLen < 0: the whole rest).
QString ValueOf(const QString& S, qsizetype MaxLen) {
  // Without '=' the result is empty, just as with nothing after it, so callers handle both through
  // isEmpty() or the default of ReadDouble. With MaxLen 5, "=1234567" gives "12345"; the surplus
  // is dropped without an error.
  const qsizetype eq = S.indexOf(QLatin1Char('='));
  if (eq < 0) return QString();
  return S.mid(eq + 1, MaxLen);
}

// Callers pass a Default that they then test for, so it doubles as the mark for missing or
// unreadable input. The conversion expects a decimal point: "1.5" is read, while "1,5" yields
// Default.
double ReadDouble(const QString& S, double Default) {
  bool ok = false;
  const double v = S.trimmed().toDouble(&ok);
  return ok ? v : Default;
}

}  // namespace

// Builds a local table of commands and registers one handler for each entry. When a text arrives,
// that handler checks the match, then the start-up state, then the media manager, and only then
// runs the entry's Act. The helper lambdas are captured by copy throughout, because the handlers
// must not refer to locals of this function.
void TQMT_RemoteCommands_Manager::AddTransportCommands() {
  // A row: its handler runs only when the text is its command; Refuse... rows decline during start-up.
  struct TSpec {
    const char* Dot;
    const char* Caption;
    const char* Descr;
    bool Repeatable;
    bool RefusedWhileStarting;
    // True selects Whole, false selects Prefix.
    bool WholeText;
    // Returns true when the row has taken the text, even if nothing moved, and false when it
    // declines it.
    std::function<bool(TQMT_RemoteCommands_Manager&, TGlobalMediaManager&, const QString&)> Act;
  };
  // LastPositionFound() speaks for the latest search on C, so P must come from a search made
  // immediately before, with no other in between. A true result from the sync check ends the jump
  // here with the position unchanged. The freeze check comes before the move, and the action at
  // the target is run only once the position is set.
  auto jump = [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, IRemoteControlTrack& C, int64_t P) {
    if (!C.LastPositionFound() || T.CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(P)) return;
    M.CheckForFreezeScreen();
    T.SetPlayPosition(P);
    C.ExecuteOnJumpHere();
  };
  // A negative base position means that none is given; 0 is a valid one and takes precedence over
  // the current play position.
  auto searchStart = [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T) {
    return M.BasePlayPositionForNextExecute() >= 0 ? M.BasePlayPositionForNextExecute() : T.GetPlayPosition();
  };
  // Leaves the position alone when no base position is given.
  auto toBase = [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T) {
    if (M.BasePlayPositionForNextExecute() >= 0) T.SetPlayPosition(M.BasePlayPositionForNextExecute());
  };
  // The status changes first, so the move to the base position happens when playback has already
  // been told to pause.
  auto pause = [toBase](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T) {
    T.SetStatus(msPaused);
    T.NextStartPlaybackTime_Reset();
    toBase(M, T);
  };
  // Runs Search on the control manager and jumps to its result; errors leave the row taken.
  auto withControl = [jump](std::function<int64_t(TQMT_RemoteCommands_Manager&, TGlobalMediaManager&,
                                                  IRemoteControlTrack&, const QString&)>
                                Search) {
    return [jump, Search](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, const QString& S) {
      try {
        // Search is evaluated as an argument, hence before the body of jump tests
        // LastPositionFound(). Without a control track nothing is searched, and the row still
        // counts as taken.
        if (IRemoteControlTrack* C = RemoteCommandsHost().ControlTrack()) jump(M, T, *C, Search(M, T, *C, S));
      } catch (const std::exception&) {
      }
      return true;
    };
  };
  // Spells out the steps of jump because the status changes have to sit between the found test and
  // the move. Before has an effect only as msPaused; msPlaying there leaves the status as it is.
  // So (msPlaying, false) just jumps, (msPaused, false) pauses and jumps, and (msPlaying, true)
  // jumps and then plays.
  auto idJump = [](TMediaStatus Before, bool PlayAfter) {
    return [Before, PlayAfter](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, const QString& S) {
      try {
        IRemoteControlTrack* C = RemoteCommandsHost().ControlTrack();
        if (!C) return true;
        // The ID in the text wins; the parameter string is used only if the text has none. IDs are
        // cut to 5 characters.
        QString id = ValueOf(S, 5);
        if (id.isEmpty()) id = M.ParameterString();
        const int64_t p = C->PositionOfCommandWithID(id);
        // Leaving before any status change means that an unknown ID neither pauses nor starts
        // playback.
        if (!C->LastPositionFound() || T.CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(p)) return true;
        if (Before == msPaused) {
          T.SetStatus(msPaused);
          T.NextStartPlaybackTime_Reset();
        }
        M.CheckForFreezeScreen();
        T.SetPlayPosition(p);
        // Set after the position, so playback starts from the target and not from the old place.
        if (PlayAfter) T.SetStatus(msPlaying);
        C->ExecuteOnJumpHere();
      } catch (const std::exception&) {
      }
      return true;
    };
  };
  // Wraps handlers that cannot decline. A return inside F ends only F, and the row still reports
  // true.
  auto done = [](auto F) {
    return [F](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, const QString& S) {
      F(M, T, S);
      return true;
    };
  };

  // Entries are filled by position: the three flags are Repeatable, RefusedWhileStarting and
  // WholeText, in that order, and swapping two of them would still compile.
  const TSpec rows[] = {
      {".START", "Playback: Start", "Start playback at actual position", false, true, true,
       done([](auto&, TGlobalMediaManager& T, auto&) { T.SetStatus(msPlaying); })},
      {".START_0", "Playback: Start form zero", "Start playback from beginnig (0)", false, true, true,
       done([](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, auto&) {
         M.CheckForFreezeScreen();
         // The position is set before the status so that playback begins at 0.
         T.SetPlayPosition(0);
         T.SetStatus(msPlaying);
       })},
      {".PAUSE", "Playback: Pause", "Switch to paused", false, true, false,
       done([pause](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, auto&) { pause(M, T); })},
      {".TOGGLE_START_PAUSE", "Playback: Start/Pause", "Toggle between paused and playing", false, false, false,
       done([pause](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, auto&) {
         // Every status other than playing, stopped included, leads to playing.
         if (T.Status() == msPlaying)
           pause(M, T);
         else
           T.SetStatus(msPlaying);
       })},
      {".STOP", "Playback: Stop", "Switch to stopped", false, false, false,
       done([toBase](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, auto&) {
         // Same order as in pause: status, reset of the next start time, then the base position.
         // This row is not refused during start-up.
         T.SetStatus(msStopped);
         T.NextStartPlaybackTime_Reset();
         toBase(M, T);
       })},
      {".FAST_FORWARDS", "Playback: Fast forwards", "Seek position forwards (1s) (and continue playback)", true,
       false, false, done([](auto&, auto&, auto&) { RemoteCommandsHost().GlobalPosition_Next(); })},
      {".FAST_BACKWARDS", "Playback: Fast backward", "Seek position backwards (1s) (and continue playback)", true,
       false, false, done([](auto&, auto&, auto&) { RemoteCommandsHost().GlobalPosition_Prev(); })},
      {".GOTO_0", "Playback: Goto beginnig", "Set playback-position to zero (and continue playback)", false, true,
       false, done([](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, auto&) {
         // When the sync check returns true, the position is not touched.
         if (T.CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(0)) return;
         M.CheckForFreezeScreen();
         T.SetPlayPosition(0);
       })},
      {".GOTO_CONTROLCOMMAND_NEXT", "Playback: Goto next control-command",
       "Set playback-position to position of the next control-command (and continue playback)", false, true, true,
       withControl([searchStart](auto& M, auto& T, IRemoteControlTrack& C, auto&) {
         // Searches by position also pass the channel number of the command; the searches by ID
         // below do not.
         return C.GetNextPosition(searchStart(M, T), M.BaseChannelNr());
       })},
      {".GOTO_CONTROLCOMMAND_PREV", "Playback: Goto prev control-command",
       "Set playback-position to position of the previous control-command (and continue playback)", false, true,
       true, withControl([searchStart](auto& M, auto& T, IRemoteControlTrack& C, auto&) {
         return C.GetPrevPosition(searchStart(M, T), M.BaseChannelNr());
       })},
      {".GOTO_CONTROLCOMMAND_NEXT_ID", "Playback: Goto next ID",
       "Goto control-command with the next (increased by 1) ID number (and continue playback)", false, true, true,
       withControl([](auto&, TGlobalMediaManager& T, IRemoteControlTrack& C, auto&) {
         return C.GetNextPositionByID(T.GetPlayPosition());
       })},
      {".GOTO_CONTROLCOMMAND_PREV_ID", "Playback: Goto prev ID",
       "Goto control-command with the previous (decreased by 1) ID number (and continue playback)", false, true,
       true, withControl([searchStart](auto& M, auto& T, IRemoteControlTrack& C, auto&) {
         return C.GetPrevPositionByID(searchStart(M, T));
       })},
      {".GOTO_CONTROLCOMMAND=", "Playback: Goto control-command with number",
       "Set playback-position to position of control-command number? (and continue playback)", false, true, false,
       [withControl](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, const QString& S) {
         // As with the IDs, the parameter string steps in when the text holds no number.
         QString v = ValueOf(S, 5);
         if (v.isEmpty()) v = M.ParameterString();
         bool ok = false;
         const int n = v.toInt(&ok);
         // "=abc" and "=-1" decline here. From the next line on the row is taken, whether or not
         // command n exists.
         if (!ok || n < 0) return false;
         // The wrapper is built on each call because n is known only now.
         return withControl([n](auto&, auto&, IRemoteControlTrack& C, auto&) { return C.PositionOfCommandNo(n); })(M, T,
                                                                                                              S);
       }},
      {".GOTO_CONTROLCOMMAND_INPUT_ID", "Playback: Goto control-command with current INPUT-ID",
       "Set playback-position to position of control-command with current input-ID? (and continue playback)", false,
       true, false,
       [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager&, const QString&) {
         try {
           return RemoteCommandsHost().GotoInputID(M);
         } catch (const std::exception&) {
           // An error declines the text here, unlike in withControl and idJump, where it stays
           // taken.
           return false;
         }
       }},
      {".GOTO_CONTROLCOMMAND_ID=", "Playback: Goto control-command with ID",
       "Set playback-position to position of control-command with ID? (and continue playback)", false, true, false,
       idJump(msPlaying, false)},
      {".GOTO_CONTROLCOMMAND_PAUSE_ID=", "Playback: Goto control-command with ID and pause",
       "Pause playback and goto control-command with ID", false, true, false, idJump(msPaused, false)},
      {".GOTO_CONTROLCOMMAND_PLAY_ID=", "Playback: Goto control-command with ID and run",
       "Start playback from control-command with ID", false, true, false, idJump(msPlaying, true)},
      {".GOTO_TIME=", "Playback: Goto playback-position (H:M:S.MS)",
       "Set playback-position to given time-value (and continue playback)", false, true, false,
       [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, const QString& S) {
         try {
           // At most 20 characters are read as the time. If the conversion throws, the row
           // declines and the position stays.
           const int64_t p = T.TimeStrToPosition(ValueOf(S, 20), false);
           if (!T.CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(p)) {
             M.CheckForFreezeScreen();
             T.SetPlayPosition(p);
           }
           return true;
         } catch (const std::exception&) {
           return false;
         }
       }},
      {".LOOPMODE_ON", "Playback: Loopmode ON", "Enable looping the entire project or marked area", false, true,
       false, done([](auto&, auto&, auto&) { RemoteCommandsHost().SetLoopMode(true); })},
      {".LOOPMODE_OFF", "Playback: Loopmode OFF", "Disable looping the entire project or marked area", false, true,
       false, done([](auto&, auto&, auto&) { RemoteCommandsHost().SetLoopMode(false); })},
      {".SPEED_MUL=", "Playback: Speed multiplicate", "Multiply current playback rate with given value", true, true,
       false,
       [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, const QString& S) {
         const QString v = ValueOf(S, -1);
         if (v.isEmpty()) return false;
         const double factor = ReadDouble(v, 0);
         // Remembered here and written back after the rate is set, so the command ends with the
         // status it found.
         const TMediaStatus status = T.Status();
         // A negative factor reverses the sign of the rate, so a given base position is applied
         // before the change. With rate 1.5, "=2" gives 3 and "=-1" gives -1.5.
         if (factor < 0 && M.BasePlayPositionForNextExecute() >= 0)
           T.SetPlayPosition(M.BasePlayPositionForNextExecute());
         T.SetPlaybackRate(T.GetPlaybackRate() * factor);
         T.SetStatus(status);
         return true;
       }},
      {".SPEED_ADD=", "Playback: Speed relative", "Adds given value to current playback rate", true, true, false,
       [](TQMT_RemoteCommands_Manager&, TGlobalMediaManager& T, const QString& S) {
         const double v = ReadDouble(ValueOf(S, -1), 0);
         // A missing or unreadable value arrives as 0 and declines just like a real 0. With rate
         // 1, "=-0.25" gives 0.75.
         if (v == 0) return false;
         T.SetPlaybackRate(T.GetPlaybackRate() + v);
         return true;
       }},
      {".SPEED_SET=", "Playback: Speed absolute", "Set playback rate to given value", false, true, false,
       [](TQMT_RemoteCommands_Manager&, TGlobalMediaManager& T, const QString& S) {
         const double v = ReadDouble(ValueOf(S, -1), -100);
         // -100 marks unreadable input, so real values of -100 and below decline too; 0 and
         // moderate negative rates pass.
         if (v <= -100) return false;
         T.SetPlaybackRate(v);
         return true;
       }},
      {".SPEED_FADE=", "Playback: Speed fade", "Fade playback rate to given value in value2 ms", false, true, false,
       [](TQMT_RemoteCommands_Manager&, TGlobalMediaManager& T, const QString& S) {
         QString rest = ValueOf(S, -1);
         // Takes the target off the front of rest, leaving the duration for the next step:
         // "0.5;2000" gives target 0.5 and 2000 ms.
         const double target = ReadDouble(ExtractToNextSpacer(rest, QStringLiteral(";")), -100);
         if (target <= -100) return false;
         bool ok = false;
         const int duration = rest.trimmed().toInt(&ok);
         // A missing or non-integer duration falls back to 1000 ms, so "=0.5" alone is a valid
         // fade.
         T.PlaybackRate_FadeStart(target, ok ? duration : 1000, 0);
         return true;
       }},
      {".SPEED_RESET", "Playback: Speed reset", "Set playback rate to normal speed (1)", false, true, false,
       done([](auto&, TGlobalMediaManager& T, auto&) { T.SetPlaybackRate(1); })},
      {".Continue_ON", "Playback: Continue ON", "Ignore next jump-point (\"Goto action\" or \"area\")", false, true,
       false, done([](auto&, auto&, auto&) { RemoteCommandsHost().SetContinuePlayback(true); })},
      {".Continue_OFF", "Playback: Continue OFF", "Enable normal playback behaviour...", false, true, false,
       done([](auto&, auto&, auto&) { RemoteCommandsHost().SetContinuePlayback(false); })},
  };

  for (const TSpec& r : rows) {
    // Copied out of the entry because rows ends with this function while the handler is called
    // later.
    auto act = r.Act;
    const bool whole = r.WholeText;
    const bool refused = r.RefusedWhileStarting;
    AddCommand(
        QString::fromUtf8(r.Caption), QString::fromUtf8(r.Descr), QString::fromLatin1(r.Dot),
        [this, act, whole, refused](TRow* R, const QString& S) {
          if (!(whole ? Whole(R, S) : Prefix(R, S))) return false;
          if (refused && Starting()) return false;
          // Read once per call, so the whole action works on one pointer, and rows can be
          // registered before a media manager exists. Without one the row declines.
          TGlobalMediaManager* T = GlobalMediaManager.load();
          if (!T) return false;
          return act(*this, *T, S);
        },
        r.Repeatable, TRemoteCommandMatch::DotString);
  }
}
