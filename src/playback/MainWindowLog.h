#pragma once
// The log callback of the program: every LogEntry of every thread ends here. It puts the
// thread and tag in front of the text, writes the file line and lets the main thread pump.

#include <QString>

void MainWindowLog(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages);

// The line as the callback shapes it for the calling thread.
QString MainWindowLogLine(const QString& Text, const QString& Tag);

// Set while the program closes: texts that ask for pumping then pump fully.
void SetMainWindowLogClosing(bool Closing);
