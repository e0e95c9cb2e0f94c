// The two programs as a user starts them: the first instance sets up its folders and log and
// shuts down cleanly when asked to terminate; a second instance only hands its command line
// over and exits.

#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

QString ReadUtf16(const QString& path) {
  const QByteArray b = lvtest::ReadFile(path);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// Waits (polling, with a generous deadline) until the file holds the text.
bool WaitForText(const QString& path, const QString& text, int timeoutMs = 30000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (ReadUtf16(path).contains(text)) return true;
    QThread::msleep(20);
  }
  return false;
}

struct Edition {
  const char* program;
  const char* folder;
};

class Programs : public testing::TestWithParam<Edition> {
 protected:
  void SetUp() override {
    home = lvtest::NewTempDir(QStringLiteral("home"));
    runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
  }
  QString Program() const {
    return QStringLiteral(LV_PROGRAM_DIR "/") + QString::fromLatin1(GetParam().program);
  }
  QString LogFile() const {
    return home + QStringLiteral("/Documents/lumaVISO/Logs/") + QString::fromLatin1(GetParam().program) +
           QStringLiteral("_log.txt");
  }
  void Start(QProcess& p, const QStringList& args = {}) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(Program(), args);
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  QString home, runtime;
  QProcessEnvironment env;
};

TEST_P(Programs, StartsSetsUpAndShutsDownCleanly) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral(" started"))) << ReadUtf16(LogFile()).toStdString();
  const QString edition = home + QStringLiteral("/Documents/lumaVISO/") + QString::fromLatin1(GetParam().folder);
  EXPECT_TRUE(QFileInfo(edition + QStringLiteral("/Configuration")).isDir());

  // A second instance queues its command line and exits at once.
  QProcess second;
  Start(second, {QStringLiteral("My"), QStringLiteral("Show.abc"), QStringLiteral(".SCREEN_ONLY")});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);

  ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);

  const QString log = ReadUtf16(LogFile());
  const QStringList lines = log.split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 4);
  EXPECT_THAT(lines.first().toStdString(), testing::EndsWith(" #1: FIRST entry - starting application :-)"));
  EXPECT_TRUE(log.endsWith(QStringLiteral(": Last entry - EXIT!!! ;-)\r\n\r\n"))) << log.right(200).toStdString();
  // What the second instance handed over waits in the queue, in order.
  const QByteArray ownConfig = qgetenv("XDG_CONFIG_HOME"), ownRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
  QStringList queued;
  {
    TGlobalRegistryManager registry;
    QString entry;
    while (registry.GetNextCommandToExecute(entry, false)) queued << entry;
  }
  qputenv("XDG_CONFIG_HOME", ownConfig);
  qputenv("XDG_RUNTIME_DIR", ownRuntime);
  EXPECT_EQ(queued, (QStringList{QStringLiteral("My Show.abc"), QStringLiteral(".SCREEN_ONLY")}));

  // The settings file was written at exit.
  EXPECT_TRUE(QFileInfo::exists(edition + QStringLiteral("/Configuration/") + QString::fromLatin1(GetParam().program) +
                                QStringLiteral(".INI")));
}

INSTANTIATE_TEST_SUITE_P(Editions, Programs,
                         testing::Values(Edition{"lumaVISO_server", "lumaVISO server"},
                                         Edition{"lumaVISO_dedovodedada", "lumaVISO professional"}));

}  // namespace
