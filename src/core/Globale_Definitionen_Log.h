#pragma once
// The one log entry of the program. LogEntry hands the text to the installed log callback
// (the main window's log), which shapes the line and, when asked, writes it to the log file.

#include <QString>

// text, write to file, tag (may be empty), pump messages
using TLogCallback = void (*)(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages);

void LogEntry(const QString& Text, bool WriteToFile = true, bool PumpMessages = false,
              const QString& Tag = QString());
void CallLogCallback(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages);

// Installed once by the global set-up; nullptr drops entries.
void SetLogCallback(TLogCallback callback);
TLogCallback GetLogCallback();

// "<Routine>(<argument>) exception: <message>" under the tag "Global".
void LogGlobalException(const QString& Routine, const QString& Argument, const QString& Message);
