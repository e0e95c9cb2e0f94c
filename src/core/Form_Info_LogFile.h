#pragma once
// The log file of one run (UTF-16LE without byte-order mark, CR LF lines, numbered lines,
// ten numbered backups of earlier runs) and the in-memory copy the log window shows.

#include <QString>

#include <cstdint>

void OpenLog();
// One numbered line into the log file and the memory log; Tag may be empty.
void WriteLogLine(const QString& Text, const QString& Tag = QString());
void CloseLog();
void AppendToMemoryLog(const QString& Text);
void WriteToLogFile(const QString& Text);

bool IsLogOpened();
QString LogFileName();

// The memory log for the log window. Copying clears the changed flag.
QString CopyMemoryLog();
bool MemoryLogChanged();
// Empties the memory log; the changed flag stays, so a view keeps its text until the next line.
void ClearMemoryLog();
int32_t MemoryLogLineCount();
void SetMemoryLogLineLimit(int32_t MaxLines);  // 0 or less keeps all lines

// Set by the transport when its initialisation is done; a log never opened by then stays closed.
void SetStartupFinished(bool Finished);
bool IsStartupFinished();

// Returns the log to its state before the first run (tests only).
void ResetLogForTest();
