#pragma once
// The start-up manager: a counted pair that every unit owning a process-wide singleton calls
// from its set-up and shutdown. The first enter makes this process the running instance or a
// messenger; the last leave tears the process-wide resources down.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/Global_StartupManager_State.h"

#include <atomic>

class TNamedEvent;
struct IGMM_SubManagerFactory;

bool StartupManager_Enter(const QString& UnitName);
bool StartupManager_Leave(const QString& UnitName);
bool IsFirstApplicationInstance();

// The playback folder's services: the log callback, writing only in the running instance (from
// its first enter on); the start-up manager's steps; the transport behind the project document;
// the timeline's cursor service.
void InstallPlaybackHooks();
void RemovePlaybackHooks();

// The open-files event between instances ("Caldrix2_ApplicationOpenFiles_Event"); nullptr
// before the first enter.
TNamedEvent* OpenFilesEvent();

// Joins the parameters into entries (a parameter holding "." ends one) and queues each for the
// running instance, then sets the open-files event. Parameters start after the program name.
void QueueCommandLineFiles(bool SecondInstance, const QStringList& Parameters);
// The entries QueueCommandLineFiles would queue.
QStringList JoinCommandLineEntries(const QStringList& Parameters);

// The running instance's start-up procedure, in its order: global set-up, the factory of the
// transport's sub-managers (nullptr keeps the installed one), system check, program identifier,
// the number of PCOM device addresses, application name, tool-window list, the transport
// (without its finishing initialisation) and the visual styles. False when the system check
// failed (the message is out): the caller ends the program through its usual shutdown.
bool ProgramStartupProcedure(IGMM_SubManagerFactory* Factory = nullptr);

// After all windows exist: the tool-window list from the windows in their documented order
// (sorted by their "Tag" property), the stored or the standard window arrangement, the output
// window for the visual engine and the main window's Initialize_AfterStartup.
void InitializeAfterFormsCreated(const QList<QWidget*>& ToolWindowsInOrder);

// The windows the main window arranges and lists in its windows menu.
QList<QPointer<QWidget>>& ToolWindowList();
// Stable sort by the "Tag" property, ascending.
void SortToolWindowList();

// The stored arrangement's version ("Global Settings", "Windowmanager-Version").
inline constexpr int WindowManagerVersion = 466;

// Frees the program-wide transport if it still exists (the close handler's step).
void FreeGlobalMediaManager();
