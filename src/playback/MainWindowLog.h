#pragma once
// The log callback of the program: every LogEntry of every thread ends here. It puts the
// thread and tag in front of the text, writes the file line, hands the text to the main window
// as its temporary hint (or to the splash during start-up) and lets the main thread pump.

#include <QString>

class QAction;

void MainWindowLog(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages);
// The main window's own entries: tag "ORV Multitrack-Editor", written to the file, pumping when
// asked or while the program closes.
void MultitrackEditorLog(const QString& Text, bool PumpMessages = false);

// The line as the callback shapes it for the calling thread.
QString MainWindowLogLine(const QString& Text, const QString& Tag);

// Set while the program closes: texts that ask for pumping then pump fully.
void SetMainWindowLogClosing(bool Closing);

// The main window's temporary hint (any thread): stored only while the window is visible and
// the text differs; marked changed for UpdateStatusBarTempHint.
void SetTempHint(const QString& Text);
QString TempHint();
bool TempHintChanged();
// Forgets the temporary hint and its changed marker (the main window going away).
void ClearTempHint();
// Main thread: moves a changed temporary hint into the status bar's first panel.
void UpdateStatusBarTempHint();
// True while the log callback has UpdateStatusBarTempHint installed as the pump's hook.
bool StatusBarTempHintHookInstalled();

// Target takes Source's image (icon); its hint becomes its own caption, "   ", its shortcut,
// "\r\n" and Source's hint; with CopyTag it takes Source's "Tag" property, with CopyHandler
// Source's triggered handlers.
void AssignActionFrom(QAction* Target, QAction* Source, bool CopyTag, bool CopyHandler);
