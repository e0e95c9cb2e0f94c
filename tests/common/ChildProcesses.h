#pragma once
// The processes a test starts end with it. Every one inherits a mark of this test program
// (LV_TEST_OWNER=<its pid>); the test main ends those still running after each test, and a
// guard process ends them when the test program itself ends in any way (a crash, the kill of
// ctest's time-out), so no X server, program or peer outlives the test that started it.

#include <QProcess>
#include <QString>

#include <sys/types.h>

#include <vector>

namespace lvtest {

// Marks this program and starts its guard; called once by the test main before any thread.
void StartChildGuard();

// The marked processes still running (no zombies), less this program and its guard.
std::vector<pid_t> MarkedProcessesRunning();

// Kills what the last test left running; each is named on stderr under the test's name. One
// that ends by itself within a moment (an X server its parent is just closing) is left to end.
void EndLeftRunning(const QString& TestName);

// P, once started, leads a process group of its own with all it starts, and the system kills it
// should this program die first.
void EndsWithTest(QProcess& P);

// Kills the process group Group and waits (bounded) until no member runs; false when one does.
bool EndProcessGroup(pid_t Group);

// Waits up to TimeoutMs for every member of Group to end by itself; true once none runs.
bool AwaitProcessGroup(pid_t Group, int TimeoutMs);

}  // namespace lvtest
