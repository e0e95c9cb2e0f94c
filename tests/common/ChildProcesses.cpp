#include "common/ChildProcesses.h"

#include <QByteArray>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lvtest {
namespace {

constexpr char kOwnerVariable[] = "LV_TEST_OWNER";
std::string g_mark;  // "LV_TEST_OWNER=<pid>", as it stands in a marked environment
pid_t g_owner = 0;
pid_t g_guard = 0;

// A whole /proc file (they report size 0, so read until the end).
std::string ReadProc(pid_t Pid, const char* Name) {
  const std::string path = "/proc/" + std::to_string(Pid) + "/" + Name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return out;
}

struct TStat {
  char State = 0;
  pid_t Group = 0;
};

// State and process group; State 0 when the process is gone.
TStat StatOf(pid_t Pid) {
  const std::string s = ReadProc(Pid, "stat");
  // The name in parentheses may hold spaces and parentheses itself.
  const size_t close = s.rfind(')');
  TStat r;
  if (close == std::string::npos || close + 2 >= s.size()) return r;
  int ppid = 0, group = 0;
  char state = 0;
  if (std::sscanf(s.c_str() + close + 2, "%c %d %d", &state, &ppid, &group) != 3) return r;
  r.State = state;
  r.Group = group;
  return r;
}

bool Running(pid_t Pid) {
  const char s = StatOf(Pid).State;
  return s != 0 && s != 'Z' && s != 'X';
}

bool Marked(pid_t Pid) {
  // A zombie's environment reads empty.
  const std::string env = ReadProc(Pid, "environ");
  size_t at = 0;
  while ((at = env.find(g_mark, at)) != std::string::npos) {
    const size_t end = at + g_mark.size();
    if ((at == 0 || env[at - 1] == '\0') && (end == env.size() || env[end] == '\0')) return true;
    at = end;
  }
  return false;
}

template <class F>
void ForEachProcess(F&& Visit) {
  DIR* d = ::opendir("/proc");
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid > 0 && end && *end == '\0') Visit(pid_t(pid));
  }
  ::closedir(d);
}

std::string CommandOf(pid_t Pid) {
  std::string c = ReadProc(Pid, "cmdline");
  for (char& ch : c)
    if (ch == '\0') ch = ' ';
  while (!c.empty() && c.back() == ' ') c.pop_back();
  return c;
}

std::vector<pid_t> MarkedExcept(pid_t A, pid_t B) {
  std::vector<pid_t> found;
  ForEachProcess([&](pid_t p) {
    if (p != A && p != B && Marked(p) && Running(p)) found.push_back(p);
  });
  return found;
}

[[noreturn]] void Guard(int ReadEnd) {
  // Only the owner's death may end the guard: a Ctrl-C or hang-up of the whole group must not
  // leave the owner's children behind.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(s, SIG_IGN);
  ::prctl(PR_SET_NAME, "test-guard");
  // Its output stays ctest's: what it ends is named in the test's log.
  const int devnull = ::open("/dev/null", O_RDONLY);
  if (devnull >= 0) ::dup2(devnull, 0);
  rlimit files{};
  const int last = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? int(files.rlim_cur) : 65536;
  for (int fd = 3; fd < last; ++fd)
    if (fd != ReadEnd) ::close(fd);
  char c;
  while (::read(ReadEnd, &c, 1) != 0) {
  }
  // The owner is gone; what carries its mark ends too (what it starts while being killed as well).
  for (int round = 0; round < 200; ++round) {
    const std::vector<pid_t> left = MarkedExcept(::getpid(), g_owner);
    if (left.empty()) break;
    for (pid_t p : left) {
      if (round == 0)
        std::fprintf(stderr, "[ LEFT RUNNING ] when the test program ended: %d %s\n", int(p), CommandOf(p).c_str());
      ::kill(p, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::_exit(0);
}

}  // namespace

void StartChildGuard() {
  g_owner = ::getpid();
  const std::string value = std::to_string(g_owner);
  ::setenv(kOwnerVariable, value.c_str(), 1);
  g_mark = std::string(kOwnerVariable) + "=" + value;
  int fds[2];
  // The write end stays with this program alone: a child holding it would keep the guard waiting.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("test guard: pipe");
    return;
  }
  const pid_t guard = ::fork();
  if (guard < 0) {
    std::perror("test guard: fork");
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (guard == 0) {
    ::close(fds[1]);
    Guard(fds[0]);
  }
  ::close(fds[0]);
  g_guard = guard;
  // fds[1] stays open until this program ends.
}

std::vector<pid_t> MarkedProcessesRunning() { return MarkedExcept(::getpid(), g_guard); }

void EndLeftRunning(const QString& TestName) {
  if (g_mark.empty()) return;
  const std::vector<pid_t> left = MarkedProcessesRunning();
  if (left.empty()) return;
  // Ending by itself: an X server whose xvfb-run is closing it, a peer that got its quit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::vector<pid_t> stay = left;
  while (!stay.empty() && std::chrono::steady_clock::now() < deadline) {
    std::erase_if(stay, [](pid_t p) { return !Running(p); });
    if (!stay.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (pid_t p : stay) {
    std::fprintf(stderr, "[ LEFT RUNNING ] %s: %d %s (killed)\n", TestName.toUtf8().constData(), int(p),
                 CommandOf(p).c_str());
    ::kill(p, SIGKILL);
  }
}

void EndsWithTest(QProcess& P) {
  const pid_t parent = ::getpid();
  P.setChildProcessModifier([parent] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent died before the line above: nobody would send the signal.
    if (::getppid() != parent) ::_exit(127);
  });
}

namespace {
bool GroupRuns(pid_t Group) {
  bool any = false;
  ForEachProcess([&](pid_t p) {
    const TStat s = StatOf(p);
    any = any || (s.Group == Group && s.State != 'Z' && s.State != 'X' && s.State != 0);
  });
  return any;
}
}  // namespace

bool AwaitProcessGroup(pid_t Group, int TimeoutMs) {
  if (Group <= 1) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (GroupRuns(Group)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool EndProcessGroup(pid_t Group) {
  if (Group <= 1) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Only while a member runs: an ended group's number may be another's later.
    if (!GroupRuns(Group)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::kill(-Group, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace lvtest
