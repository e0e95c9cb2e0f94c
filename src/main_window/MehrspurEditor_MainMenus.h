#pragma once
// The main menu's Edit, Modes, Tracks (with its "Area" submenu), Windows and Help entries: one
// table of actions with their captions and keys. Entries whose work exists here act on the
// active tab's timeline; the others are shown disabled until their subsystem comes (their keys
// are still taken, so they do nothing instead of reaching something else). Main thread only.

#include <QString>
#include <QStringList>

#include <vector>

class TActionManager_Main;
class TMehrspurEditorProjekte;

struct TMainMenuEntry {
  const char* Category;
  const char* Name;
  const char* Caption;
  QStringList Keys;  // portable key texts
};
const std::vector<TMainMenuEntry>& MainMenuEntries();

// Adds the table's actions that do not exist yet; those with work get their handler and stay
// enabled, the others are disabled.
void AddMainMenuActions(TActionManager_Main& Actions, TMehrspurEditorProjekte& Projekte);
