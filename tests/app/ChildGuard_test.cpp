// A process a test starts ends with that test, however the test ends: this test program runs
// again as a helper whose one test leaves a detached process running (as a killed xvfb-run
// leaves its X server), then the helper's test ends, or the helper is killed as ctest's time-out
// kills a test program. Either way the detached process must be gone.

#include "common/ChildProcesses.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kHelperVariable[] = "LV_CHILD_GUARD_HELPER";

// Run only as the helper (named by the test below).
TEST(ChildGuardHelper, DISABLED_LeavesADetachedProcess) {
  const QByteArray how = qgetenv(kHelperVariable);
  ASSERT_FALSE(how.isEmpty()) << "run by ChildGuard only";
  qint64 pid = 0;
  ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, QString(), &pid));
  // Running as sleep, as a server runs once started (before its exec it would not carry the
  // mark in its environment yet).
  const auto runsSleep = [pid] {
    return lvtest::ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').value(0).endsWith("sleep");
  };
  QDeadlineTimer running(30000);
  while (!runsSleep() && !running.hasExpired()) QThread::msleep(5);
  ASSERT_TRUE(runsSleep()) << "the detached process never ran sleep";
  std::printf("detached %lld\n", static_cast<long long>(pid));
  std::fflush(stdout);
  if (how == "killed") {
    for (;;) ::pause();
  }
}

bool Ended(qint64 Pid) {
  const QByteArray stat = lvtest::ReadFile(QStringLiteral("/proc/%1/stat").arg(Pid));
  const qsizetype close = stat.lastIndexOf(')');
  // Gone, or a zombie its new parent has yet to reap.
  return close < 0 || stat.mid(close + 2, 1) == "Z";
}

struct TEndCase {
  const char* Name;
  const char* How;
};

void PrintTo(const TEndCase& C, std::ostream* Os) { *Os << C.Name; }

class ChildGuard : public testing::TestWithParam<TEndCase> {};

TEST_P(ChildGuard, WhatATestLeftRunningEndsWithIt) {
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kHelperVariable), QString::fromLatin1(GetParam().How));
  // The helper runs its one test whatever shard of the program this test runs in.
  for (const char* v : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
    env.remove(QString::fromLatin1(v));
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::SeparateChannels);
  helper.setReadChannel(QProcess::StandardOutput);
  helper.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=ChildGuardHelper.DISABLED_LeavesADetachedProcess")});
  ASSERT_TRUE(helper.waitForStarted(10000));
  qint64 detached = 0;
  QByteArray out;
  QDeadlineTimer deadline(60000);
  while (detached == 0 && !deadline.hasExpired() && helper.state() == QProcess::Running) {
    helper.waitForReadyRead(200);
    out += helper.readAllStandardOutput();
    const qsizetype at = out.indexOf("detached ");
    const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
    if (end > at) detached = out.mid(at + 9, end - at - 9).toLongLong();
  }
  ASSERT_GT(detached, 0) << "the helper named no detached process: " << out.toStdString()
                         << helper.readAllStandardError().toStdString();
  if (QByteArray(GetParam().How) == "killed") ::kill(pid_t(helper.processId()), SIGKILL);
  ASSERT_TRUE(helper.waitForFinished(60000));
  const bool ended = [&] {
    QDeadlineTimer gone(10000);
    while (!Ended(detached)) {
      if (gone.hasExpired()) return false;
      QThread::msleep(10);
    }
    return true;
  }();
  EXPECT_TRUE(ended) << "the helper's detached process " << detached << " outlived it";
  if (!ended) ::kill(pid_t(detached), SIGKILL);
  if (QByteArray(GetParam().How) == "ends") {
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_TRUE(helper.readAllStandardError().contains("[ LEFT RUNNING ] ChildGuardHelper.DISABLED_LeavesADetachedProcess"));
  }
}

INSTANTIATE_TEST_SUITE_P(Tests, ChildGuard,
                         testing::Values(TEndCase{"TheTestEnds", "ends"}, TEndCase{"TheProgramIsKilled", "killed"}),
                         [](const testing::TestParamInfo<TEndCase>& I) { return std::string(I.param.Name); });

}  // namespace
