#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString UniqueName(const char* hint) {
  static std::atomic<int> counter{0};
  return QStringLiteral("LV_Test_%1_%2_%3").arg(QLatin1String(hint)).arg(QCoreApplication::applicationPid()).arg(counter++);
}

// Reads, increments and writes a number in a file: lost updates show a mutex that lets two
// holders in at once.
void IncrementCounterFile(const QString& path) {
  const int value = lvtest::ReadFile(path).toInt();
  lvtest::WriteFile(path, QByteArray::number(value + 1));
}

// ---- helper process ----

// Runs only as the second process the tests below start (LV_INSTANCELOCK_HELPER names its
// role); the test main gave it its own runtime folder, so the parent's is put back first.
TEST(InstanceLockHelper, Run) {
  const QByteArray role = qgetenv("LV_INSTANCELOCK_HELPER");
  if (role.isEmpty()) GTEST_SKIP() << "only run as a helper process";
  qputenv("XDG_RUNTIME_DIR", qgetenv("LV_HELPER_RUNTIME_DIR"));
  const QString name = qEnvironmentVariable("LV_HELPER_NAME");
  TNamedMutex mutex(name + QStringLiteral("_Mutex"));
  TNamedEvent locked(name + QStringLiteral("_Locked"));
  TNamedEvent release(name + QStringLiteral("_Release"));
  if (role == "hold") {
    ASSERT_TRUE(mutex.TryLock(30000));
    ASSERT_TRUE(locked.Set());
    ASSERT_TRUE(release.Wait(30000));
    ASSERT_TRUE(mutex.Unlock());
  } else if (role == "abandon") {
    ASSERT_TRUE(mutex.TryLock(30000));
    QDir(lvtest::HomeDir()).removeRecursively();
    ::_exit(0);  // ends while holding the mutex
  } else if (role == "count") {
    ASSERT_TRUE(locked.Set());
    const QString counter = qEnvironmentVariable("LV_HELPER_COUNTER");
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(mutex.TryLock(30000));
      IncrementCounterFile(counter);
      ASSERT_TRUE(mutex.Unlock());
    }
  } else if (role == "set") {
    ASSERT_TRUE(TNamedEvent(name + QStringLiteral("_Event")).Set());
  }
}

// The test binary itself as the second process, with the parent's runtime folder.
std::unique_ptr<QProcess> StartHelper(const char* role, const QString& name, const QString& counter = QString()) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LV_INSTANCELOCK_HELPER"), QString::fromLatin1(role));
  env.insert(QStringLiteral("LV_HELPER_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("LV_HELPER_NAME"), name);
  env.insert(QStringLiteral("LV_HELPER_COUNTER"), counter);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::MergedChannels);
  p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InstanceLockHelper.Run")});
  return p;
}

void ExpectHelperPassed(QProcess& p) {
  ASSERT_TRUE(p.waitForFinished(60000));
  const QByteArray out = p.readAll();
  EXPECT_EQ(p.exitCode(), 0) << out.constData();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

// ---- the private folder ----

QStringList g_Reported;
void CollectReport(const QString& text) { g_Reported.append(text); }

class InstanceLockFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
    FRuntime = lvtest::NewTempDir(QStringLiteral("runtime"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime));
    g_Reported.clear();
    SetInstanceLockLogHook(&CollectReport);
  }
  void TearDown() override {
    SetInstanceLockLogHook(nullptr);
    qputenv("XDG_RUNTIME_DIR", FOldRuntime);
  }
  // The folder is refused: nothing can be locked or signalled, and the reason is reported.
  void ExpectRefused() {
    QString error;
    EXPECT_TRUE(InstanceLockFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    TNamedMutex mutex(UniqueName("refused"));
    EXPECT_FALSE(mutex.IsValid());
    EXPECT_FALSE(mutex.TryLock(0));
    TNamedEvent event(UniqueName("refused"));
    EXPECT_FALSE(event.Set());
    EXPECT_FALSE(event.Wait(0));
    EXPECT_FALSE(g_Reported.isEmpty());
  }
  QString Folder() const { return FRuntime + QStringLiteral("/lumaVISO"); }

  QByteArray FOldRuntime;
  QString FRuntime;
};

TEST_F(InstanceLockFolderTest, CreatedOwnerOnly) {
  // Fault: lock and event files in a folder others can enter let them hold the program's
  // mutexes or fake its open-files signal.
  const mode_t oldMask = ::umask(0);
  const QString folder = InstanceLockFolder();
  ::umask(oldMask);
  ASSERT_EQ(folder, Folder());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, mode_t(0700));
  EXPECT_TRUE(g_Reported.isEmpty());
}

TEST_F(InstanceLockFolderTest, WithoutRuntimeFolderUsesHomeCache) {
  // Fault: without $XDG_RUNTIME_DIR the objects land in a shared path such as /tmp.
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceLockFolder(), lvtest::HomeDir() + QStringLiteral("/.cache/lumaVISO"));
}

TEST_F(InstanceLockFolderTest, RefusedWhenOthersMayWrite) {
  // Fault: a folder another user prepared (group or world writable) is trusted.
  ASSERT_EQ(::mkdir(QFile::encodeName(Folder()).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0777), 0);
  ExpectRefused();
}

TEST_F(InstanceLockFolderTest, RefusedWhenALink) {
  // Fault: a symbolic link planted in the folder's place sends the files elsewhere.
  const QString elsewhere = lvtest::NewTempDir(QStringLiteral("elsewhere"));
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(Folder()).constData()), 0);
  ExpectRefused();
}

TEST_F(InstanceLockFolderTest, RefusedWhenOwnedByAnother) {
  // Fault: a folder of another user is used for the program's objects.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  ASSERT_EQ(::mkdir(QFile::encodeName(Folder()).constData(), 0700), 0);
  ASSERT_EQ(::chown(QFile::encodeName(Folder()).constData(), 65534, 65534), 0);
  ExpectRefused();
}

// ---- mutex ----

TEST(InstanceLockMutex, RecursiveForHolderExclusiveForOtherThreads) {
  // Fault: a holder that takes the mutex again deadlocks itself (operations call each
  // other), or a second thread gets in while it is held.
  const QString name = UniqueName("mutex");
  TNamedMutex mutex(name);
  TNamedMutex sameName(name);  // another object of the same name is the same mutex
  ASSERT_TRUE(mutex.TryLock(0));
  ASSERT_TRUE(sameName.TryLock(0));
  auto otherThreadTries = [&name](int64_t timeout) {
    bool got = false;
    std::thread t([&] {
      TNamedMutex m(name);
      got = m.TryLock(timeout);
      if (got) m.Unlock();
    });
    t.join();
    return got;
  };
  EXPECT_FALSE(otherThreadTries(0));
  EXPECT_FALSE(otherThreadTries(30));  // time-out returns false
  ASSERT_TRUE(sameName.Unlock());
  EXPECT_FALSE(otherThreadTries(0));  // one of two holds left
  EXPECT_FALSE(mutex.IsLockedByOtherProcess());
  ASSERT_TRUE(mutex.Unlock());
  EXPECT_FALSE(mutex.Unlock());  // not held any more
  EXPECT_TRUE(otherThreadTries(0));
}

TEST(InstanceLockMutex, SerialisesTwoProcesses) {
  // Fault: two instances inside the mutex at once interleave their steps (the registry
  // queue would lose or duplicate entries); here shown by a shared counter.
  const QString name = UniqueName("count");
  const QString counter = lvtest::NewTempDir(QStringLiteral("counter")) + QStringLiteral("/n");
  ASSERT_TRUE(lvtest::WriteFile(counter, "0"));
  TNamedEvent started(name + QStringLiteral("_Locked"));
  auto helper = StartHelper("count", name, counter);
  ASSERT_TRUE(started.Wait(30000));
  TNamedMutex mutex(name + QStringLiteral("_Mutex"));
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(mutex.TryLock(30000));
    IncrementCounterFile(counter);
    ASSERT_TRUE(mutex.Unlock());
  }
  ExpectHelperPassed(*helper);
  EXPECT_EQ(lvtest::ReadFile(counter), QByteArray("200"));
}

TEST(InstanceLockMutex, HeldByAnotherProcessTimesOut) {
  // Fault: a wait for a mutex another instance holds succeeds, or never ends, or the other
  // holder is not seen.
  const QString name = UniqueName("hold");
  TNamedEvent locked(name + QStringLiteral("_Locked"));
  TNamedEvent release(name + QStringLiteral("_Release"));
  TNamedMutex mutex(name + QStringLiteral("_Mutex"));
  auto helper = StartHelper("hold", name);
  ASSERT_TRUE(locked.Wait(30000));
  EXPECT_TRUE(mutex.IsLockedByOtherProcess());
  EXPECT_FALSE(mutex.TryLock(0));
  EXPECT_FALSE(mutex.TryLock(50));
  ASSERT_TRUE(release.Set());
  EXPECT_TRUE(mutex.TryLock(30000));
  EXPECT_FALSE(mutex.IsLockedByOtherProcess());
  EXPECT_TRUE(mutex.Unlock());
  ExpectHelperPassed(*helper);
}

TEST(InstanceLockMutex, TakenOverFromAnEndedHolder) {
  // Fault: an instance that crashed while holding the mutex blocks every later instance.
  const QString name = UniqueName("abandon");
  auto helper = StartHelper("abandon", name);
  ASSERT_TRUE(helper->waitForFinished(60000));
  ASSERT_EQ(helper->exitCode(), 0) << helper->readAll().constData();
  TNamedMutex mutex(name + QStringLiteral("_Mutex"));
  EXPECT_FALSE(mutex.IsLockedByOtherProcess());
  EXPECT_TRUE(mutex.TryLock(30000));
  EXPECT_TRUE(mutex.Unlock());
}

// ---- event ----

TEST(InstanceLockEvent, ManualResetSharedByName) {
  // Fault: opening the event again resets it (a second instance would swallow the signal),
  // or one wait clears it.
  const QString name = UniqueName("event");
  TNamedEvent first(name);
  EXPECT_FALSE(first.IsSet());
  EXPECT_FALSE(first.Wait(0));
  EXPECT_FALSE(first.Wait(20));  // time-out returns false
  ASSERT_TRUE(first.Set());
  TNamedEvent second(name, false);
  EXPECT_TRUE(second.IsSet());
  EXPECT_TRUE(second.Wait(0));
  EXPECT_TRUE(first.Wait(0));
  ASSERT_TRUE(second.Reset());
  EXPECT_FALSE(first.IsSet());
  EXPECT_TRUE(second.Reset());  // resetting a reset event is no error
  TNamedEvent third(name, true);
  EXPECT_TRUE(first.IsSet());
}

TEST(InstanceLockEvent, SetByAnotherThreadOrProcessEndsTheWait) {
  // Fault: a waiter misses a Set made while it waits, in this process or another.
  const QString name = UniqueName("wake");
  TNamedEvent event(name + QStringLiteral("_Event"));
  bool woken = false;
  std::thread waiter([&] { woken = event.Wait(30000); });
  TNamedEvent(name + QStringLiteral("_Event")).Set();
  waiter.join();
  EXPECT_TRUE(woken);

  ASSERT_TRUE(event.Reset());
  auto helper = StartHelper("set", name);
  EXPECT_TRUE(event.Wait(30000));
  ExpectHelperPassed(*helper);
}

}  // namespace
