#pragma once
// The real program under its own X server (xvfb-run, by default a 1280x1024 screen kept in a frame-buffer
// file), its screen read back and the program found, closed or killed again.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "common/ChildProcesses.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>

namespace apptest {

// Xvfb's frame-buffer file (XWD, 32 bits per pixel) as an image.
inline std::optional<QImage> ReadXwd(const QString& File) {
  const QByteArray b = lvtest::ReadFile(File);
  if (b.size() < 100) return std::nullopt;
  const auto u32 = [&](int Index) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + Index * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  const uint32_t header = u32(0), width = u32(4), height = u32(5), byteOrder = u32(7), bpp = u32(11), line = u32(12),
                 colours = u32(19);
  const qsizetype start = qsizetype(header) + qsizetype(colours) * 12;
  if (bpp != 32 || byteOrder != 0 || start + qsizetype(line) * height > b.size()) return std::nullopt;
  return QImage(reinterpret_cast<const uchar*>(b.constData() + start), int(width), int(height), int(line),
                QImage::Format_RGB32)
      .copy();
}

// Polls Done every 200 ms until it holds; false once TimeoutMs passed without.
template <class F>
bool WaitUntil(F&& Done, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(200);
  }
  return true;
}

// The keyboard given to the window whose title begins with Title, for the key that follows: a
// failure says where the focus went and what was mapped.
inline testing::AssertionResult FocusGoesTo(TXvfbInput& X, const QString& Title, int TimeoutMs = 30000) {
  QString seen;
  if (X.AwaitFocus(Title, &seen, TimeoutMs)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "[" << Title.toStdString() << "] never had the keyboard: " << seen.toStdString();
}

// The Screen window's caption bar brought up as the operator does: the pointer rests near the
// window's top-right corner, and the program's idle step maps the bar there, a window of its own
// over the render window. True once the bar holds Button (a point on the root window). The
// cursor, and the bar with it, hides a while after the pointer's last move (setting
// "MouseHidingDelay"): a test that clicks later sets that long.
inline bool CaptionBarShown(TXvfbInput& X, QPoint Button, int TimeoutMs = 30000) {
  const QRect out = X.MappedWindowRect(QStringLiteral("Screen"));
  if (out.isEmpty()) return false;
  X.MoveTo(out.right() - 10, out.top() + 40);
  return WaitUntil(
      [&] {
        for (const QRect& r : X.MappedChildRects(QStringLiteral("Screen")))
          if (r.contains(Button) && r.height() < out.height() / 2) return true;
        return false;
      },
      TimeoutMs);
}

// The windows as an operator of a wide screen lays them out, for the tests that read tracks off
// fixed rows of the screen: the main window (its title begins with MainTitle) over the screen's
// whole width, the Screen window in the lower right, below the tracks. False when the main
// window did not take its new width within 20 s.
inline bool WideMainWindow(TXvfbInput& X, const QString& MainTitle, QSize Screen) {
  X.MoveWindow(QStringLiteral("Screen"), Screen.width() - 820, Screen.height() - 490);
  QDeadlineTimer deadline(20000);
  QRect main;
  while (!deadline.hasExpired()) {
    main = X.MappedWindowRect(MainTitle);
    if (main.isValid() && main.left() == 0 && main.width() == Screen.width()) return true;
    if (main.isValid()) {
      X.MoveWindow(MainTitle, 0, main.top());
      X.ResizeWindow(MainTitle, Screen.width(), main.height());
    }
    QThread::msleep(200);
  }
  return false;
}

class TXvfbProgram : public testing::Test {
 protected:
  // Env: the program's own home on xcb, sound on SDL's silent driver (which keeps real time).
  void SetUp() override {
    Xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (Xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (Debian packages xvfb xauth)";
    Home = lvtest::NewTempDir(QStringLiteral("home"));
    Screen = Home + QStringLiteral("/fb");
    QDir().mkpath(Screen);
    Env = ProgramEnvironment(Home, QStringLiteral("xcb"));
    Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    Env.remove(QStringLiteral("DISPLAY"));
  }
  // xvfb-run, its X server and the program end together, whatever the test's outcome: killing
  // xvfb-run alone left its server running.
  void TearDown() override {
    EXPECT_TRUE(lvtest::EndProcessGroup(Group)) << "xvfb-run, its X server or the program outlived a kill";
    P.waitForFinished(30000);
    if (!HasFailure()) return;
    // The tail shows the shutdown; what went wrong earlier is in the lines that say so.
    const QString log = ReadUtf16(LogFile());
    QStringList said;
    for (const QString& line : log.split(QLatin1Char('\n')))
      if (said.size() < 60 && (line.contains(QLatin1String("ERROR")) || line.contains(QLatin1String("FAILED")) ||
                               line.contains(QLatin1String("xception"))))
        said << line.trimmed();
    ADD_FAILURE() << "errors logged before the end:\n" << said.join(QLatin1Char('\n')).toStdString() << "\n...\n"
                  << log.right(16000).toStdString();
    // A loop hunting an intermittent failure keeps the whole log and what the sound device got.
    const QString keep = qEnvironmentVariable("LV_TEST_KEEP_FAILED");
    if (keep.isEmpty()) return;
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    const QString dir = keep + QLatin1Char('/') + QString::fromLatin1(t->test_suite_name()).replace(QLatin1Char('/'), QLatin1Char('_')) +
                        QLatin1Char('.') + QString::fromLatin1(t->name()).replace(QLatin1Char('/'), QLatin1Char('_')) +
                        QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QFile::copy(LogFile(), dir + QStringLiteral("/log.txt"));
    for (const QString& f : QDir(Home).entryList({QStringLiteral("*.raw")}, QDir::Files))
      QFile::copy(Home + QLatin1Char('/') + f, dir + QLatin1Char('/') + f);
  }
  QString LogFile() const { return Home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt"); }

  // The program with Arguments under xvfb-run, in Env.
  void StartProgram(const QStringList& Arguments) {
    // xvfb-run ends without waiting for its X server; a server still shutting down removes its
    // frame-buffer file after the next server made it under the same name.
    if (Group && !lvtest::AwaitProcessGroup(Group, 10000)) {
      EXPECT_TRUE(lvtest::EndProcessGroup(Group)) << "the last X server outlived a kill";
    }
    P.setProcessEnvironment(Env);
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    lvtest::EndsWithTest(P);
    P.start(Xvfb, QStringList{QStringLiteral("-a"), QStringLiteral("-s"),
                              QStringLiteral("-screen 0 %1x%2x24 -fbdir ").arg(Display.width()).arg(Display.height()) + Screen,
                              QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server")} +
                      Arguments);
    ASSERT_TRUE(P.waitForStarted(10000));
    Group = pid_t(P.processId());
  }
  // The program under xvfb-run (its child of that name); 0 when gone.
  pid_t ProgramPid() const {
    const QByteArray parent = QByteArray::number(P.processId());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      // By its command line: the program renames its main thread.
      if (!lvtest::ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")).contains("/lumaVISO_server"))
        continue;
      const QByteArray stat = lvtest::ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
      const qsizetype close = stat.lastIndexOf(')');
      if (close < 0) continue;
      const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
      if (fields.size() > 1 && fields[1] == parent) return pid_t(pid.toInt());
    }
    return 0;
  }
  // A variable of the running program's environment (the display xvfb-run gave it).
  QByteArray ProgramVariable(const QByteArray& Name) const {
    const pid_t pid = ProgramPid();
    if (!pid) return {};
    return EnvironmentOf(lvtest::ReadFile(QStringLiteral("/proc/%1/environ").arg(pid)), Name);
  }
  // As the user closes it: the program ends by itself with exit code 0, then xvfb-run.
  void Terminate() {
    const pid_t program = ProgramPid();
    ASSERT_NE(program, 0) << "the program is not running";
    ::kill(program, SIGTERM);
    ASSERT_TRUE(P.waitForFinished(90000));
    EXPECT_EQ(P.exitCode(), 0);
  }
  // A second start naming File, as the desktop does: it hands the name to the running program
  // and ends with 0. ExtraEnv goes to that start alone.
  void SecondStart(const QString& File, const QProcessEnvironment& ExtraEnv = {}) {
    QProcess second;
    QProcessEnvironment secondEnv = Env;
    secondEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    secondEnv.insert(ExtraEnv);
    second.setProcessEnvironment(secondEnv);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {File});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
  }
  // The screen now (one pixel when the X server never wrote its file).
  QImage Shot() {
    std::optional<QImage> s;
    for (int i = 0; i < 50 && !s; ++i)
      if (!(s = ReadXwd(Screen + QStringLiteral("/Xvfb_screen0")))) QThread::msleep(100);
    EXPECT_TRUE(s.has_value()) << "no frame-buffer file of the X server";
    return s.value_or(QImage(1, 1, QImage::Format_RGB32));
  }

  QString Xvfb, Home, Screen;
  QSize Display{1280, 1024};  // the X server's screen, set before StartProgram
  QProcessEnvironment Env;
  QProcess P;
  pid_t Group = 0;  // xvfb-run's process group: it, its X server and the program
};

// The screen once it holds still: the shot after a second of shots (200 ms apart) that all
// agreed; nullopt when it kept changing for TimeoutMs.
inline std::optional<QImage> StillScreen(const std::function<QImage()>& Shot, int TimeoutMs = 30000) {
  QImage last = Shot();
  QDeadlineTimer deadline(TimeoutMs);
  for (int still = 0; still < 5;) {
    if (deadline.hasExpired()) return std::nullopt;
    QThread::msleep(200);
    QImage now = Shot();
    still = now == last ? still + 1 : 0;
    last = std::move(now);
  }
  return last;
}

}  // namespace apptest
