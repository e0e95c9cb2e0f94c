// Test main of every test program: a private HOME and runtime folder, Qt on the offscreen
// platform, then GoogleTest.

#include "common/ChildProcesses.h"
#include "core/Global_StartupManager_State.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <dlfcn.h>

namespace lvtest {
extern QString g_home;
}

namespace {

// What a test started ends with the test, also when it failed or skipped.
class TEndsLeftRunning : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& T) override {
    lvtest::EndLeftRunning(QString::fromUtf8(T.test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(T.name()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  // First, while this is the only thread: the guard is forked.
  lvtest::StartChildGuard();
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/lumaVISO-test-XXXXXX"));
  if (!home.isValid()) return 2;
  lvtest::g_home = home.path();
  const QByteArray h = home.path().toLocal8Bit();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
  const QByteArray runtime = h + "/runtime";
  QDir().mkpath(QString::fromLocal8Bit(runtime));
  QFile::setPermissions(QString::fromLocal8Bit(runtime),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
  // Temporary files of the tests and of the programs they start (a texture cache without its
  // manager, xvfb-run's folder, the home of a test's own rerun of this program) go with this home.
  const QByteArray temporary = h + "/tmp";
  QDir().mkpath(QString::fromLocal8Bit(temporary));
  setenv("TMPDIR", temporary.constData(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // The Vulkan loader unloads the CPU driver with the last instance; LeakSanitizer then reports
  // the driver's own caches as leaks it cannot name. Keeping the driver loaded lets them stay
  // reachable. Absent driver: nothing to do.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);

  // A test program runs as a started program; tests of start-up and closing set the state.
  ProgramNotRunning = false;

  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TEndsLeftRunning);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
