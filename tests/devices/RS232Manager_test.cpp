// The serial port manager on a pseudo-terminal the test opens: COM3 mapped to its slave, the
// line settings read back from the master, bytes both ways, the clamps, no reopening for the
// same value, the virtual device, the failure box (or only the purge without one), and calls
// from other threads.

#include "DevicesFixture.h"
#include "devices/RS232_Manager.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

using namespace devtest;

namespace {

// The test holds the master side and the manager opens the slave side as COM3. COM7 is mapped to a
// path that does not exist, for the failure tests.
class RS232Manager : public DevicesFixture {
 protected:
  void SetUp() override {
    DevicesFixture::SetUp();
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    // The slave can be opened only after both grantpt and unlockpt have succeeded.
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    Slave = QString::fromLocal8Bit(ptsname(Master));
    GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM3"), Slave);
    GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM7"), Root + QStringLiteral("/no-such-tty"));
    // Each box is answered with OK as soon as it shows, so none waits for a user; its title is
    // kept for the checks.
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Boxes << Box->windowTitle();
      Box->Press(IDOK);
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before anything it uses goes away. The
    // manager follows, while its peer is still open.
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    R.reset();
    if (Master >= 0) ::close(Master);
    DevicesFixture::TearDown();
  }
  // Asking the master returns the settings the manager made on the slave, so they can be checked
  // without opening the port a second time.
  termios Line() const {
    termios t{};
    tcgetattr(Master, &t);
    return t;
  }
  // Bytes may come in pieces, so reads are collected until Count is reached. After 100 waits of
  // 100 ms, about ten seconds, it returns what it has, and a missing byte fails the comparison
  // instead of hanging the test.
  QByteArray ReadMaster(qsizetype Count) {
    QByteArray got;
    for (int tries = 0; got.size() < Count && tries < 100; ++tries) {
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(Master, buf, sizeof buf);
      if (n > 0) got.append(buf, n);
    }
    return got;
  }
  int Master = -1;
  QString Slave;
  QStringList Boxes;
  std::unique_ptr<TRS232Manager> R = std::make_unique<TRS232Manager>();
};

TEST_F(RS232Manager, OpensWithTheProgramsLineSettingsAndChangesThemInPlace) {
  R->SetComNr(3);
  R->SetEnabled(true);
  ASSERT_TRUE(R->Enabled());
  EXPECT_EQ(R->DeviceName(), Slave);
  // The count is 2 because the "... OK" line contains this text as well.
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("COM3-manager: Opening COM3...")), 2);
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("COM3-manager: Opening COM3... OK")), 1);
  termios t = Line();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, tcflag_t(0));
  EXPECT_NE(t.c_cflag & CSTOPB, tcflag_t(0));  // code 2: two stop bits
  // A pseudo-terminal has no DTR: logged once, the port works.
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("has no modem lines")), 1);
  // A further modem call fails again but adds no second log line.
  EXPECT_FALSE(R->EscapeComm(5));
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("has no modem lines")), 1);
  // Stop bit code 0 means one stop bit, so CSTOPB is cleared; the open port takes the change at
  // once.
  R->SetStopBits(0);
  EXPECT_EQ(Line().c_cflag & CSTOPB, tcflag_t(0));
  R->SetBaudRate(115200);
  t = Line();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  R->SetStopBits(1);  // one and a half: two with 8 data bits
  EXPECT_NE(Line().c_cflag & CSTOPB, tcflag_t(0));
  EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(RS232Manager, BytesReachThePeerAndComeBack) {
  R->SetComNr(3);
  R->SetEnabled(true);
  ASSERT_TRUE(R->Enabled());
  EXPECT_EQ(R->Write("\x01\x02\x03\x04", 4, true), 4);
  EXPECT_EQ(ReadMaster(4), QByteArray("\x01\x02\x03\x04", 4));
  // "pong" has no line end. A terminal in line mode would hold it back, so reading it shows that
  // the port passes bytes as they come.
  ASSERT_EQ(::write(Master, "pong", 4), 4);
  char buf[8] = {};
  EXPECT_EQ(R->Read(buf, 4, true), 4);
  EXPECT_EQ(QByteArray(buf, 4), QByteArray("pong"));
  EXPECT_EQ(R->Write(buf, 0, true), 0);
  // Nothing comes: the bounded wait ends with a report and a zero count.
  EXPECT_EQ(R->Read(buf, 4, true), 0);
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("COM3-manager: Sync! Read failed")), 1);
}

TEST_F(RS232Manager, TheSameValueTwiceDoesNotReopen) {
  R->SetComNr(3);
  R->SetEnabled(true);
  R->SetEnabled(true);
  // Either repeated call would leave a second "OK" line if it opened the port again.
  R->SetComNr(3);
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("COM3-manager: Opening COM3... OK")), 1);
  R->SetEnabled(false);
  EXPECT_FALSE(R->Enabled());
  EXPECT_TRUE(R->DeviceName().isEmpty());
}

// parity chooses which setter is tested; set is the code passed in and stored the one read back.
struct ClampCase {
  bool parity;
  int32_t set;
  int32_t stored;
};
class RS232Clamp : public testing::TestWithParam<ClampCase> {};
// The setter is first given a valid code that is not the default. Parity goes from 1 to 4 and must
// read 0: had the bad code just been ignored, 1 would remain.
TEST_P(RS232Clamp, OutOfRangeCodesStoreTheDefault) {
  TRS232Manager r;
  if (GetParam().parity) {
    r.SetParityTyp(1);
    r.SetParityTyp(GetParam().set);
    EXPECT_EQ(r.ParityTyp(), GetParam().stored);
  } else {
    r.SetStopBits(0);
    r.SetStopBits(GetParam().set);
    EXPECT_EQ(r.StopBits(), GetParam().stored);
  }
}
// The rows sit at the edges of the ranges: parity 3 is kept and 4 becomes 0, stop bits 1 is kept
// and 3 becomes 2.
INSTANTIATE_TEST_SUITE_P(Codes, RS232Clamp,
                         testing::Values(ClampCase{true, 4, 0}, ClampCase{true, -1, 0}, ClampCase{true, 3, 3},
                                         ClampCase{false, 3, 2}, ClampCase{false, -1, 2}, ClampCase{false, 1, 1}));

TEST_F(RS232Manager, PortZeroIsOffAndStaysDisabledWithoutABox) {
  EXPECT_EQ(R->StringComNr(), QStringLiteral("COM-OFF"));
  R->SetEnabled(true);
  EXPECT_FALSE(R->Enabled());
  EXPECT_TRUE(Boxes.isEmpty());
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("Opening")), 0);
}

// Enabled() is no sign that bytes move: for a virtual device it is true while reads and writes
// return 0.
TEST_F(RS232Manager, VirtualDeviceKeepsItsFlagButTouchesNoPort) {
  TRS232Manager v(true);
  v.SetComNr(3);
  v.SetEnabled(true);
  EXPECT_TRUE(v.Enabled());
  char buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(v.Write(buf, 4, true), 0);
  EXPECT_EQ(v.Read(buf, 4, true), 0);
  EXPECT_FALSE(v.WaitForWriteFinished());
  EXPECT_FALSE(v.WaitForReadFinished());
  EXPECT_FALSE(v.EscapeComm(5));
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("Opening")), 0);
}

// The hook takes a plain function, which cannot capture, so its answer lives in a global that the
// test resets.
bool g_Identified = false;
bool Identified() { return g_Identified; }

TEST_F(RS232Manager, MissingDeviceShowsItsBoxUnlessSuppressed) {
  R->SetComNr(7);
  R->SetEnabled(true);
  EXPECT_FALSE(R->Enabled());
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("COM7-manager error")});
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("COM7-manager: Could not open COM7")), 1);
  R->DisplayMessages = false;
  R->SetEnabled(true);
  R->DisplayMessages = true;
  g_Identified = true;
  SetRS232LANClientIdentifiedHook(&Identified);
  R->SetEnabled(true);
  // The hook is not tied to this manager, so it is taken out again before the test ends.
  SetRS232LANClientIdentifiedHook(nullptr);
  g_Identified = false;
  EXPECT_EQ(Boxes.size(), 1);
  // All three attempts are logged, but only the first shows a box: the second has DisplayMessages
  // off, the third an identified LAN client.
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("COM7-manager: Could not open COM7")), 3);
}

// Any thread may call: the port is opened from one, written from two at once (each block
// arrives whole) and read from a third; freeing the manager stops its port thread.
TEST_F(RS232Manager, CallsFromAnyThreadReachThePort) {
  std::thread([this] {
    R->SetComNr(3);
    R->SetEnabled(true);
  }).join();
  ASSERT_TRUE(R->Enabled());
  EXPECT_EQ(R->DeviceName(), Slave);
  const QByteArray a(64, 'a'), b(64, 'b');
  int32_t wroteA = 0, wroteB = 0;
  std::thread first([&] { wroteA = R->Write(a.constData(), int32_t(a.size()), true); });
  std::thread second([&] { wroteB = R->Write(b.constData(), int32_t(b.size()), true); });
  first.join();
  second.join();
  EXPECT_EQ(wroteA, 64);
  EXPECT_EQ(wroteB, 64);
  const QByteArray got = ReadMaster(128);
  // Either block may come first, but the 64 bytes of one must not be mixed with those of the
  // other.
  EXPECT_TRUE(got == a + b || got == b + a) << got.toStdString();
  ASSERT_EQ(::write(Master, "ping", 4), 4);
  char buf[8] = {};
  int32_t read = 0;
  std::thread([&] { read = R->Read(buf, 4, true); }).join();
  EXPECT_EQ(read, 4);
  EXPECT_EQ(QByteArray(buf, 4), QByteArray("ping"));
  R.reset();
  EXPECT_TRUE(Boxes.isEmpty());
}

// A failure on another thread: the emergency stop runs in the calling thread, the box comes on
// the main thread.
TEST_F(RS232Manager, FailureOffTheMainThreadStopsThereAndBoxesOnTheMainThread) {
  R->SetComNr(3);
  R->SetEnabled(true);
  ASSERT_TRUE(R->Enabled());
  // A default id matches no running thread, so the comparison below also fails if the stop never
  // ran.
  std::thread::id stoppedOn;
  R->OnEmergencyStop = [&](TRS232Manager*) { stoppedOn = std::this_thread::get_id(); };
  std::thread::id caller;
  char buf[4];
  std::thread([&] {
    caller = std::this_thread::get_id();
    EXPECT_EQ(R->Read(buf, 4, true), 0);  // nothing comes
  }).join();
  EXPECT_EQ(stoppedOn, caller);
  // The box may come after the read has returned, so the main thread waits for it here.
  EXPECT_TRUE(Until([&] { return !Boxes.isEmpty(); }));
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("COM3-manager error")});
}

}  // namespace
