// The "Loading: <file>" window of the running program, on an X server of the test's own: it was
// seen still mapped (and empty) after a show with a picture track had opened. Each case starts
// the program with a show on its command line, then hands it a second show as a second start
// does, and asks the X server after each opening whether a "Loading:" window is still mapped.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace {

// A show of one object track: a picture loaded from 1 s to 61 s, played on the computer's
// clock (the host has no sound device). Plain 8-bit text, as the reader accepts it.
QByteArray PictureShow(const QString& Picture) {
  return QByteArrayLiteral(
             "[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\n\r\n"
             "[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n"
             "[Global_Settings]\r\nLength=900000000\r\nTrackCount=1\r\n\r\n"
             "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=0\r\nHeight=225\r\nEnabled=1\r\n\r\n"
             "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
             "[Command_0]\r\nType=13\r\nCommandGUID=1\r\nStartTime=10000000\r\nDuration=600000000\r\n"
             "ImageTextureSize_Index=9\r\nImageMipmapCount=1\r\nImageFile=") +
         Picture.toUtf8() + QByteArrayLiteral("\r\n\r\n");
}

struct TStartCase {
  const char* Name;
  QStringList Switches;  // given to the first start before the show
};

class ProgressWindowOnScreen : public testing::TestWithParam<TStartCase> {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    Xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xvfb.isEmpty() || Xwininfo.isEmpty()) GTEST_SKIP() << "needs Xvfb and xwininfo (x11-utils)";
    // The server names the display it took on its standard output.
    Server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(Server.waitForStarted(10000));
    QDeadlineTimer deadline(30000);
    while (!Server.canReadLine() && !deadline.hasExpired()) Server.waitForReadyRead(100);
    const QString number = QString::fromLatin1(Server.readLine()).trimmed();
    ASSERT_FALSE(number.isEmpty()) << "Xvfb named no display";
    Display = QLatin1Char(':') + number;

    Home = lvtest::NewTempDir(QStringLiteral("home"));
    Env = apptest::ProgramEnvironment(Home, QStringLiteral("xcb"));
    Env.insert(QStringLiteral("DISPLAY"), Display);
    Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));

    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    const QString png = Home + QStringLiteral("/picture.png");
    ASSERT_TRUE(picture.save(png));
    for (const char* name : {"First", "Second"}) {
      const QString show = Home + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".ORV_Project_lumaVISO_dedovodedada");
      ASSERT_TRUE(lvtest::WriteFile(show, PictureShow(png)));
      Shows << show;
    }
  }
  void TearDown() override {
    if (Program.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(Program.processId()), SIGKILL);
      Program.waitForFinished(30000);
    }
    if (Server.state() != QProcess::NotRunning) {
      Server.terminate();
      if (!Server.waitForFinished(10000)) Server.kill();
      Server.waitForFinished(10000);
    }
  }
  void Start(QProcess& P, const QStringList& Args) {
    P.setProcessEnvironment(Env);
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.setStandardOutputFile(QProcess::nullDevice());
    P.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), Args);
    ASSERT_TRUE(P.waitForStarted(10000));
  }
  QString Log() const {
    return apptest::ReadUtf16(apptest::ProgramLog(Home));
  }
  // The show has opened: its last log line is written after the opening pass has ended.
  bool WaitUntilOpened(const QString& Show) {
    const QString done = QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK (in");
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
      if (Log().contains(done)) return true;
      QThread::msleep(50);
    }
    return false;
  }
  QString X(const QStringList& Args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Display);
    p.setProcessEnvironment(env);
    p.start(Xwininfo, Args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }
  // The mapped windows whose title starts with Title (xwininfo's lines).
  QStringList MappedWindows(const QString& Title = QStringLiteral("Loading:")) {
    QStringList out;
    for (const QString& line : X({QStringLiteral("-root"), QStringLiteral("-tree")}).split(QLatin1Char('\n'))) {
      const QString t = line.trimmed();
      if (!t.contains(QLatin1Char('"') + Title)) continue;
      const QString id = t.section(QLatin1Char(' '), 0, 0);
      if (X({QStringLiteral("-id"), id}).contains(QStringLiteral("Map State: IsViewable"))) out << t;
    }
    return out;
  }
  // The window is hidden by the pass that showed it; a short grace covers the X round trip.
  QStringList MappedLoadingWindowsAfterAWhile() {
    QStringList mapped;
    QDeadlineTimer deadline(5000);
    do {
      mapped = MappedWindows();
      if (mapped.isEmpty()) break;
      QThread::msleep(100);
    } while (!deadline.hasExpired());
    return mapped;
  }
  QProcess Server, Program;
  QString Xwininfo, Display, Home;
  QProcessEnvironment Env;
  QStringList Shows;
};

TEST_P(ProgressWindowOnScreen, NoLoadingWindowStaysMappedOnceTheShowHasOpened) {
  Start(Program, GetParam().Switches + QStringList{Shows[0]});
  ASSERT_TRUE(WaitUntilOpened(Shows[0])) << Log().toStdString();
  EXPECT_TRUE(Log().contains(QStringLiteral("OpenProject: ") + Shows[0] + QStringLiteral("...reading 1 commands...OK")));
  EXPECT_EQ(MappedLoadingWindowsAfterAWhile(), QStringList()) << "after the first start";
  // The check is not vacuous: the main window, titled after the open show, is seen mapped.
  EXPECT_EQ(MappedWindows(QStringLiteral("Active: [") + Shows[0]).size(), 1);

  QProcess second;
  Start(second, {Shows[1]});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitUntilOpened(Shows[1])) << Log().toStdString();
  EXPECT_EQ(MappedLoadingWindowsAfterAWhile(), QStringList()) << "after the hand-over";
  // The check sees the window at all: it was made for the second show, silent start or not.
  EXPECT_TRUE(X({QStringLiteral("-root"), QStringLiteral("-tree")}).contains(QStringLiteral("\"Loading: Second.")));

  ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
  ASSERT_TRUE(Program.waitForFinished(60000));
  EXPECT_EQ(Program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, ProgressWindowOnScreen,
                         testing::Values(TStartCase{"Plain", {}}, TStartCase{"Silent", {QStringLiteral(".SILENT_START")}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
