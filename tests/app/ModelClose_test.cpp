// A show with a 3D model, as a user runs it: the project opens, a jump into the model's load-object
// command loads and draws it, and closing the program ends with exit code 0. Fault: the model's
// technique released its root signature after the Vulkan device had gone, and the close aborted
// (signal 6) in most runs, while a picture closed cleanly.

#include "ProgramTestSupport.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;



class ModelClose : public testing::Test {
 protected:
  void SetUp() override {
    home = lvtest::NewTempDir(QStringLiteral("home"));
    env = apptest::ProgramEnvironment(home, QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
  }
  QString LogFile() const { return apptest::ProgramLog(home); }
  QString Log() const { return ReadUtf16(LogFile()); }
  void Start(QProcess& p, const QStringList& args) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), args);
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  // A second start hands its command line to the running program and exits.
  void HandOver(const QString& command) {
    QProcess second;
    Start(second, {command});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
  }
  // A small two-part model (a quad of two triangles, each in a material of its own), and a
  // one-minute show on the PC clock whose object 0 shows it from 1 s on.
  QString WriteShow() {
    lvtest::WriteFile(home + QStringLiteral("/model/two.obj"),
                      "mtllib two.mtl\n"
                      "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\nvn 0 0 1\n"
                      "usemtl Red\nf 1//1 2//1 3//1\nusemtl Blue\nf 1//1 3//1 4//1\n");
    lvtest::WriteFile(home + QStringLiteral("/model/two.mtl"), "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n");
    const QString show = home + QStringLiteral("/Model show.ORV_Project_lumaVISO_dedovodedada");
    const QByteArray model = (home + QStringLiteral("/model/two.obj")).toUtf8();
    lvtest::WriteFile(show, "[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\n\r\n"
                            "[Global_Settings]\r\nLength=600000000\r\nTrackCount=0\r\n\r\n"
                            "[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n"
                            "[Project_Globals]\r\nCommandCount=3\r\n\r\n"
                            "[Command_0]\r\nType=13\r\nCommandGUID=1\r\nAddress=0\r\n"
                            "StartTime=10000000\r\nDuration=600000000\r\n"
                            "LayoutType=1\r\nThreeDeeModelFile=" + model + "\r\n\r\n"
                            // Colour and alpha 1 from 1 s on: objects start invisible.
                            "[Command_1]\r\nType=14\r\nCommandGUID=2\r\nAddress=0\r\n"
                            "StartTime=10000000\r\nDuration=0\r\nRed=1\r\nGreen=1\r\nBlue=1\r\n\r\n"
                            "[Command_2]\r\nType=17\r\nCommandGUID=3\r\nAddress=0\r\n"
                            "StartTime=10000000\r\nDuration=0\r\nAlpha=1\r\n");
    return show;
  }
  QString home;
  QProcessEnvironment env;
};

TEST_F(ModelClose, AShownModelClosesWithExitCodeZero) {
  const QString show = WriteShow();
  QProcess p;
  Start(p, {show});
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE"))) << Log().toStdString();
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")))
      << Log().toStdString();
  HandOver(QStringLiteral(".GOTO_TIME=0:00:02.000"));
  // Loaded, on the GPU, and posed once by the object's compute technique.
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("3D-Model [two.obj]   (Textures: 0  Triangles: 2) OK")))
      << Log().toStdString();
  EXPECT_FALSE(Log().contains(QStringLiteral("Initial 3DModel animation FAILED"))) << Log().toStdString();
  // A second jump runs frames with the model loaded.
  HandOver(QStringLiteral(".GOTO_TIME=0:00:03.000"));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Set playback status[Paused]...done\r\n"), 30000));

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(90000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "signal " << p.exitCode() << "\n" << Log().right(4000).toStdString();
  EXPECT_EQ(p.exitCode(), 0) << Log().right(4000).toStdString();
  EXPECT_TRUE(Log().endsWith(QStringLiteral(": Last entry - EXIT!!! ;-)\r\n\r\n"))) << Log().right(2000).toStdString();
}

}  // namespace
