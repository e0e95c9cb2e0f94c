#pragma once
// The main menu's Edit, Modes, Tracks (with its "Area" submenu), Windows and Help entries: one
// table of actions with their captions and keys. Entries whose work exists here act on the
// active tab's timeline; the others are shown disabled until their subsystem comes (their keys
// are still taken, so they do nothing instead of reaching something else). Main thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TActionManager_Main;
class TCommandListmanager;
class TMehrSpurControl;
class TMehrspurEditorProjekte;

struct TMainMenuEntry {
  const char* Category;
  const char* Name;
  const char* Caption;
  QStringList Keys;  // portable key texts
};
const std::vector<TMainMenuEntry>& MainMenuEntries();

// The handler of an entry that works on the active tab's store: Work runs under the store's
// exclusive access, which is left however Work ends; the timeline is redrawn after Work returns.
// Does nothing without an active timeline or store.
using TMainMenuStoreWork = std::function<void(TMehrSpurControl&, TCommandListmanager&)>;
std::function<void()> MainMenuStoreAction(TMehrspurEditorProjekte& Projekte, TMainMenuStoreWork Work);

// Adds the table's actions that do not exist yet; those with work get their handler and stay
// enabled, the others are disabled.
void AddMainMenuActions(TActionManager_Main& Actions, TMehrspurEditorProjekte& Projekte);

// One window's submenu in the Windows menu: "Activate / Show [" + Caption + "]" (with the
// shortcut of Activation when given) and "Hide [" + Caption + "]"; a tool window's submenu reads
// " - Tool: " + Caption and adds "Dock [" + Caption + "] to Tools" and "Un-Dock [" + Caption +
// "] from Tools".
struct TWindowsMenuWindow {
  QWidget* Window = nullptr;
  QString Caption;
  bool Tool = false;
  QAction* Activation = nullptr;
};
// Replaces the window submenus at the top of Menu by one per entry, in the list's order.
void RebuildWindowsMenuWindows(QMenu* Menu, const QList<TWindowsMenuWindow>& Windows);
// The Windows menu ("MI_Windows") of MainMenu gets the submenus of the tool windows in the
// program's window list.
void RebuildWindowsMenu(QMenuBar* MainMenu);
