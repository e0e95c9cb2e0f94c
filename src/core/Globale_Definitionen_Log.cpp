/*
 * Forwards log texts to one replaceable callback, looked up again at each call and skipped when
 * none is set; the exception helper first builds its text and then takes the same path.
 */
#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"

#include <atomic>

namespace {
THookSlot<TLogCallback> g_LogCallback{"LogCallback"};
}

void SetLogCallback(TLogCallback callback) { g_LogCallback.Set(callback); }

TLogCallback GetLogCallback() { return g_LogCallback.Installed(); }

void CallLogCallback(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages) {
  if (TLogCallback cb = g_LogCallback.Installed()) cb(Text, WriteToFile, Tag, PumpMessages);
}

void LogEntry(const QString& Text, bool WriteToFile, bool PumpMessages, const QString& Tag) {
  CallLogCallback(Text, WriteToFile, Tag, PumpMessages);
}

void LogGlobalException(const QString& Routine, const QString& Argument, const QString& Message) {
  QString text = Routine;
  // Without an argument the parentheses go too: Routine "Load" and Message "x" give "Load
  // exception: x".
  if (!Argument.isEmpty()) text += QLatin1Char('(') + Argument + QLatin1Char(')');
  LogEntry(text + QStringLiteral(" exception: ") + Message, true, false, QStringLiteral("Global"));
}
