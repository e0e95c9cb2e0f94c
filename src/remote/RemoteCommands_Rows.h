#pragma once
// Pieces every row file shares: the prefix rule, the value after '=' and the number readers.

#include "core/Globale_Definitionen_Text.h"
#include "platform/StartedWindowState.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QString>

// The row's dot-string begins the text (with case, whole word; a digit may follow).
inline bool RemoteRowPrefix(const TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
  return StartsWithKeyword(R->CommandBaseString(), S, true);
}

// The text after the first '=', at most MaxLen characters (MaxLen < 0: the whole rest).
inline QString RemoteValueOf(const QString& S, qsizetype MaxLen) {
  const qsizetype eq = S.indexOf(QLatin1Char('='));
  if (eq < 0) return QString();
  return S.mid(eq + 1, MaxLen);
}

inline double RemoteReadDouble(const QString& S, double Default) {
  bool ok = false;
  const double v = S.trimmed().toDouble(&ok);
  return ok ? v : Default;
}

// A fade or blend time in ms: a time text through the transport, a plain number as it stands;
// Default when empty or unreadable.
int32_t RemoteFadeTimeMS(const QString& S, int32_t Default);

// Powers the computer off unless the program is closing; the steps go to the log.
bool RemoteShutdownSystem();
// The text of a program start's result code (the shell's codes; above 32 "OK").
QString RemoteExecuteResultText(int32_t Code);
// .SYS_EXECUTE=<program> or <"program" arguments>: started without a shell in the row's window
// state; false when refused.
bool RemoteExecuteExternalProgram(TQMT_RemoteCommand_CustomCommand* R, const QString& S,
                                  TRemoteCommandChannel Channel, TStartWindowState State);
