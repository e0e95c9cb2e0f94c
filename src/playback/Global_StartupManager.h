#pragma once
// The start-up manager: a counted pair that every unit owning a process-wide singleton calls
// from its set-up and shutdown. The first enter makes this process the running instance or a
// messenger; the last leave tears the process-wide resources down.

#include <QString>
#include <QStringList>

#include <atomic>

class TNamedEvent;

bool StartupManager_Enter(const QString& UnitName);
bool StartupManager_Leave(const QString& UnitName);
bool IsFirstApplicationInstance();

// Set by every leave and by the main window when it closes; never cleared.
extern std::atomic<bool> ProgramClosing;

// The open-files event between instances ("Caldrix2_ApplicationOpenFiles_Event"); nullptr
// before the first enter.
TNamedEvent* OpenFilesEvent();

// Joins the parameters into entries (a parameter holding "." ends one) and queues each for the
// running instance, then sets the open-files event. Parameters start after the program name.
void QueueCommandLineFiles(bool SecondInstance, const QStringList& Parameters);
// The entries QueueCommandLineFiles would queue.
QStringList JoinCommandLineEntries(const QStringList& Parameters);

// The running instance's start-up procedure: global set-up and the program identifier.
void ProgramStartupProcedure();
