#pragma once
// The Help menu's documentation entries and the password lock of the tool windows. The desktop
// (opening an address, asking for a text) goes through seams that tests replace.

#include <QString>
#include <QUrl>

#include <functional>

struct TMainWindowDesktop {
  // Opens a file or web address with the desktop's program for it; false when nothing opened.
  std::function<bool(const QUrl&)> OpenUrl;
  // Asks for a text (hidden as typed); false when cancelled.
  std::function<bool(const QString& Title, const QString& Prompt, QString& Text)> InputPassword;
};
TMainWindowDesktop& MainWindowDesktop();

// The local documentation when the documentation key names it, else the online one.
void MainWindow_CallHelp();
// The address in "Global Settings" "Help_DocumentationOnlineURL"; an empty one opens nothing.
void MainWindow_VisitDocumentationOnline();
// Asks for a password (which may be empty) and locks the tool windows; false when cancelled.
bool MainWindow_LockToolsWindows();
// Unlocks after a confirmation (no password) or the password, any case; false when it stays.
bool MainWindow_UnlockToolsWindows();
