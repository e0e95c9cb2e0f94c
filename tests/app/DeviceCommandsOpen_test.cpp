// A show with slide-projector and DMX commands as the operator opens it: the real program reads
// a command of each of the nine device classes without calling any unknown, and the DMX output
// port named by the project (COM3, mapped to a pty the test made) is opened at 115200 8N1.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

// Project times count in units of which this many make one second: the show's Length=600000000 is
// 60 s, and the command that starts at 17 * Sec is stored as StartTime=170000000.
constexpr int64_t Sec = 10'000'000;

class DeviceCommandsOpen : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    // A skip inside the base SetUp only returns from that function and is no fatal failure, so it
    // has to be asked for here; otherwise a pty would be opened for a test that does not run.
    if (IsSkipped()) return;
    char name[256] = {};
    ASSERT_EQ(::openpty(&Master, &Slave, name, nullptr, nullptr), 0);
    Pty = QString::fromLocal8Bit(name);
  }
  void TearDown() override {
    // The base class goes first, so both pty ends stay open until its own teardown is done. The
    // descriptors start at -1, which keeps close away from them when SetUp left before openpty.
    TXvfbProgram::TearDown();
    if (Slave >= 0) ::close(Slave);
    if (Master >= 0) ::close(Master);
  }
  // COM3 is the test's pty; COM1, COM2 and COM4 lead nowhere.
  void WriteSettings() {
    apptest::WriteProgramSettings(Home, [&] {
      const QString ports = QStringLiteral("RS232_Ports");
      for (int com : {1, 2, 4})
        GlobalSettings_WriteString(ports, QStringLiteral("COM%1").arg(com), Home + QStringLiteral("/no-such-tty"));
      GlobalSettings_WriteString(ports, QStringLiteral("COM3"), Pty);
    });
  }
  QString WriteShow() {
    QString text = QStringLiteral(
        "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
        "[Global_Settings]\r\nLength=600000000\r\nTrackCount=0\r\n\r\n"
        "[DMXDevices_Globals]\r\nCOMNr=3\r\n\r\n"
        "[PCOMDevice_0]\r\nDeviceClass=3\r\n\r\n");
    int n = 0;
    QString commands;
    // Each call appends one section and advances n, so sections count from 0 and GUIDs from 1: the
    // first call gives Command_0 with CommandGUID=1. Keys holds the lines peculiar to the class,
    // each with its own line end; the blank line after them closes the section.
    auto command = [&](int32_t Type, int64_t Start, int64_t Dauer, const QString& Keys) {
      commands += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=0\r\nStartTime=%4\r\n"
                                 "Duration=%5\r\n")
                      .arg(n)
                      .arg(Type)
                      .arg(n + 1)
                      .arg(Start)
                      .arg(Dauer) +
                  Keys + QStringLiteral("\r\n");
      ++n;
    };
    command(5, 1 * Sec, Sec, QStringLiteral("DestBrightness=80\r\n"));
    command(6, 3 * Sec, Sec, QStringLiteral("DestBrightness=40\r\nPeriod=2000000\r\n"));
    command(7, 5 * Sec, 0, QStringLiteral("SlideNr=4\r\nIsRelative=0\r\n"));
    command(8, 7 * Sec, Sec, QString());
    command(10, 9 * Sec, 0, QStringLiteral("Relais_0_Action=2\r\n"));
    command(36, 11 * Sec, Sec, QString());
    command(51, 13 * Sec, 0, QStringLiteral("RS232Delay=1\r\n"));
    command(83, 15 * Sec, 0, QStringLiteral("IR_Command_ID=9\r\n"));
    command(88, 17 * Sec, Sec, QString());
    // CommandCount is n after the calls above, here 9, so this section can only be composed once
    // they have run.
    text += QStringLiteral("[Project_Globals]\r\nCommandCount=%1\r\n\r\n").arg(n) + commands;
    const QString show = Home + QStringLiteral("/Devices.ORV_Project_lumaVISO_dedovodedada");
    // ASSERT_TRUE needs a function returning void, hence EXPECT_TRUE here.
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
  int Master = -1, Slave = -1;
  QString Pty;
};

TEST_F(DeviceCommandsOpen, EveryClassIsReadAndTheDMXPortOpensAt115200EightNoneOne) {
  // The settings carry the pty's name, so they are written after SetUp and before the program
  // starts.
  WriteSettings();
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const QString log = ReadUtf16(LogFile());
  EXPECT_FALSE(log.contains(QStringLiteral("CommandClassFromID("))) << "a device command read as unknown";
  EXPECT_FALSE(log.contains(QStringLiteral("Incompatible commands")));
  EXPECT_FALSE(log.contains(QStringLiteral("No RS232-device found for DMX-output")));

  // The port's line settings, as the program set them on the pty.
  termios t{};
  QDeadlineTimer deadline(60000);
  bool set = false;
  while (!set && !deadline.hasExpired()) {
    ASSERT_EQ(::tcgetattr(Master, &t), 0);
    // On Linux the master end reports the slave's line settings. A new pty starts at 38400 baud
    // with CS8 already set, so the speed is the change to wait for; t keeps that last reading for
    // the checks below.
    set = ::cfgetospeed(&t) == B115200;
    if (!set) QThread::msleep(100);
  }
  EXPECT_TRUE(set) << "the port was not set to 115200 baud";
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, tcflag_t(0));
  EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(0));
}

}  // namespace
