#include "platform/PlatformThreads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

uint32_t GetMainThreadId() { return static_cast<uint32_t>(::getpid()); }

bool IsMainThread() { return GetCurrentThreadId() == GetMainThreadId(); }

void SetThreadNameForDebugger(const char* name) {
  char shortName[16];
  std::strncpy(shortName, name, sizeof shortName - 1);
  shortName[sizeof shortName - 1] = '\0';
  pthread_setname_np(pthread_self(), shortName);
}
