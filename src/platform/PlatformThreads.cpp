#include "platform/PlatformThreads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

// Every lock entry and message-pump check asks for these, so each thread keeps its id rather
// than making a system call each time. A forked child starts over.
namespace {
thread_local uint32_t t_ThreadId = 0;
std::atomic<uint32_t> g_ProcessId{0};

void ForgetIdsInChild() {
  t_ThreadId = 0;
  g_ProcessId.store(0, std::memory_order_relaxed);
}

const bool g_AtForkInstalled = [] { return ::pthread_atfork(nullptr, nullptr, &ForgetIdsInChild) == 0; }();
}  // namespace

uint32_t GetCurrentThreadId() {
  if (t_ThreadId == 0) t_ThreadId = static_cast<uint32_t>(::syscall(SYS_gettid));
  return t_ThreadId;
}

// The main thread's id is the process id.
uint32_t GetMainThreadId() {
  uint32_t pid = g_ProcessId.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = static_cast<uint32_t>(::getpid());
    g_ProcessId.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

bool IsMainThread() { return GetCurrentThreadId() == GetMainThreadId(); }

void SetThreadNameForDebugger(const char* name) {
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = '\0';
  pthread_setname_np(pthread_self(), shortName);
}
