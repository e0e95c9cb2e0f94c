// Thread identity is cached per thread: the cache must never hand one thread's id to another,
// and a forked child must see its own ids, not its parent's.

#include "platform/PlatformThreads.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {
uint32_t KernelThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }
}  // namespace

TEST(PlatformThreads, EachThreadSeesItsOwnIdAndOnlyTheMainThreadIsMain) {
  ASSERT_EQ(GetCurrentThreadId(), KernelThreadId());
  EXPECT_TRUE(IsMainThread());
  uint32_t other = 0, kernel = 0;
  bool otherIsMain = true;
  std::thread t([&] {
    other = GetCurrentThreadId();
    kernel = KernelThreadId();
    otherIsMain = IsMainThread();
  });
  t.join();
  EXPECT_EQ(other, kernel);
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_FALSE(otherIsMain);
  EXPECT_EQ(GetCurrentThreadId(), KernelThreadId());
}

TEST(PlatformThreads, ForkedChildSeesItsOwnIds) {
  ASSERT_TRUE(IsMainThread());  // fills the caches before the fork
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = GetCurrentThreadId() == KernelThreadId() &&
                    GetMainThreadId() == static_cast<uint32_t>(::getpid()) && IsMainThread();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
