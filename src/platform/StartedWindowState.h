#pragma once
// Programs started for a controller (detached, argv without a shell) in a window state: on X11 the
// started process's first mapped top-level window (its _NET_WM_PID, or that of a process it
// started) is maximized or minimized through the window manager's hints, or withdrawn (hidden).
// One watcher thread with its own X connection serves every start; what it cannot do it reports
// through the log function given, from that thread.

#include <QString>
#include <QStringList>

#include <cstdint>

enum class TStartWindowState { Normal, Maximized, Hidden, Minimized };

using TStartedWindowLog = void (*)(const QString& Text);

// Starts Program with Arguments; its process id into Pid. False when it could not start. A state
// other than Normal waits at most WaitMs for the program's window.
bool StartProgramInWindowState(const QString& Program, const QStringList& Arguments, TStartWindowState State,
                               int64_t& Pid, TStartedWindowLog Log, int WaitMs = 30000);

// Ends the watcher and its X connection (joined); a later start opens them again (and says once
// more when there is no display).
void StopStartedWindowWatcher();
