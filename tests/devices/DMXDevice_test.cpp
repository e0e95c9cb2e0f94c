// The DMX side: address texts and their parsing, virtual addresses out of range, the
// disabled channel, half-to-even rounding of the fade value, the manager's project keys, and
// the DMX port: opened at 115200 8N1 on a pseudo-terminal, or tried on COM1..COM4 and then
// reported with one warning (not while the LAN client is enabled).

#include "DevicesFixture.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Settings.h"
#include "devices/DMX_Device.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QLabel>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace devtest;

namespace {

// The two directions treat bad input differently. Formatting clamps into 0..99, so -5 gives A0 and
// 150 gives A99, while parsing refuses what is out of range.
TEST(DMXAddressText, ClampsAndParses) {
  EXPECT_EQ(TDMXManager::StringFromVDMXAddress(-5), QStringLiteral("A0"));
  EXPECT_EQ(TDMXManager::StringFromVDMXAddress(150), QStringLiteral("A99"));
  EXPECT_EQ(TDMXManager::StringFromVDMXAddress(42), QStringLiteral("A42"));
  struct Case {
    const char* Text;
    bool Valid;
    int32_t Want;
  };
  // The letter may be lower case or missing, but another letter is refused even before a valid
  // number: B5 fails where 5 passes. A100 is one past the last address.
  const Case cases[] = {{"a7", true, 7},   {"A5", true, 5}, {"5", true, 5},  {"A99", true, 99},
                        {"B0", false, -1}, {"B5", false, -1}, {"x", false, -1}, {"", false, -1},
                        {"A100", false, -1}, {"A-1", false, -1}};
  for (const Case& c : cases) {
    // Starts at -1 for each case, so a refused text must read -1 afterwards and a value parsed by
    // an earlier case cannot hide a failure.
    int32_t got = -1;
    EXPECT_EQ(TDMXManager::vDMXAddressFromString(QString::fromLatin1(c.Text), got), c.Valid) << c.Text;
    EXPECT_EQ(got, c.Want) << c.Text;
  }
}

TEST(DMXRounding, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(TDMXDevice::RoundFadeValue(127.5f), 128);
  EXPECT_EQ(TDMXDevice::RoundFadeValue(126.5f), 126);
  EXPECT_EQ(TDMXDevice::RoundFadeValue(3.4f), 3);
  EXPECT_EQ(TDMXDevice::RoundFadeValue(254.6f), 255);
}

class DMXManager : public DevicesFixture {
 protected:
  void SetUp() override {
    DevicesFixture::SetUp();
    // The hook answers each box itself, so a warning cannot hold up the test. It keeps the window
    // title and the last label text that mentions DMX, which the tests compare as one string.
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      QString text;
      for (QLabel* l : Box->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("DMX"))) text = l->text();
      Boxes << Box->windowTitle() + QStringLiteral(": ") + text;
      Box->Press(IDOK);
    });
    M = std::make_unique<TDMXManager>();
  }
  void TearDown() override {
    // The manager goes first, while the hook is still set and the pseudo-terminal still open. The
    // hook captures this fixture, so it has to be cleared before the fixture is gone.
    M.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    if (Master >= 0) ::close(Master);
    DevicesFixture::TearDown();
  }
  // Points a COM number at the slave end of a new pseudo-terminal by way of the RS232_Ports
  // setting; the test keeps the master end. Call it once per test, since Master holds one
  // descriptor. A failed ASSERT leaves this helper, not the calling test.
  void MapComToPty(int Com) {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM") + QString::number(Com),
                               QString::fromLocal8Bit(ptsname(Master)));
  }
  // Maps the number to a path under the test's own root that does not exist, so opening fails
  // whatever serial ports the machine has.
  void MapComToNothing(int Com) {
    GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM") + QString::number(Com),
                               Root + QStringLiteral("/absent-tty") + QString::number(Com));
  }
  // Sends the port number through a written and reloaded file, so the port is chosen on the same
  // path as when a project loads. The writer goes idle and out of scope before a second object
  // reads the file.
  void LoadComNr(int ComNr) {
    const QString path = Root + QStringLiteral("/dmx.ini");
    {
      TSectionItemDatei f;
      f.SetDateiName(path);
      f.SetMode(pdmWriting);
      f.WriteInteger(QStringLiteral("DMXDevices_Globals"), QStringLiteral("COMNr"), ComNr);
      f.SetMode(pdmIdle);
    }
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmReading);
    M->LoadValues(&f);
  }
  // -1 means no pseudo-terminal was opened; TearDown closes the descriptor from 0 upwards.
  int Master = -1;
  QStringList Boxes;
  std::unique_ptr<TDMXManager> M;
};

TEST_F(DMXManager, OneDeviceAtA0WhoseAddressIgnoresValuesOutOfRange) {
  EXPECT_EQ(M->GetvDMXAddressForDevNr(0), 0);
  EXPECT_EQ(M->GetDevNrForVDMXAddress(0), 0);
  // Address 5 is valid but unassigned and 100 is out of range; both answer -1.
  EXPECT_EQ(M->GetDevNrForVDMXAddress(5), -1);
  EXPECT_EQ(M->GetDevNrForVDMXAddress(100), -1);
  M->SetvDMXAddressForDevNr(0, 100);
  M->SetvDMXAddressForDevNr(0, -1);
  EXPECT_EQ(M->GetvDMXAddressForDevNr(0), 0);
  M->SetvDMXAddressForDevNr(0, 17);
  EXPECT_EQ(M->GetDevNrForVDMXAddress(17), 0);
  EXPECT_EQ(M->GetDevNrForVDMXAddress(0), -1);
  // Asking for a device that does not exist gives device 0 and one error box, not a null pointer.
  EXPECT_EQ(M->GetDMXDevive(1), M->GetDMXDevive(0));
  ASSERT_EQ(Boxes.size(), 1);
  EXPECT_EQ(Boxes[0], QStringLiteral("DMX manager error: Illegal access to DMX-device no1"));
  EXPECT_EQ(M->GetInformations().left(26), QStringLiteral("[0]  #0  FPS: 0.00 (0.00) "));
}

TEST_F(DMXManager, DisabledDeviceGivesZero) {
  TDMXDevice* d = M->GetDMXDevive(0);
  d->SetValue(77);
  // The device has not been enabled yet, so the 77 just set must not come through.
  EXPECT_EQ(d->CalcValueAtPos(0), 0);
  d->SetEnabled(true);
  EXPECT_EQ(d->GetDevName(), QStringLiteral("DMX-device 0"));
  // No project: the value stays.
  d->SetValue(12);
  EXPECT_EQ(d->CalcValueAtPos(0), 12);
}

TEST_F(DMXManager, PortOpensAt115200EightNoneOne) {
  MapComToPty(3);
  LoadComNr(3);
  ASSERT_TRUE(M->RS232Manager()->Enabled());
  EXPECT_TRUE(M->OutputDevicesEnabled());
  EXPECT_EQ(M->COMNr(), 3);
  termios t{};
  // On Linux both ends of a pseudo-terminal share one set of line settings, so the master shows
  // what the port code set on the slave.
  ASSERT_EQ(tcgetattr(Master, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, tcflag_t(0));
  EXPECT_EQ(t.c_cflag & CSTOPB, tcflag_t(0));
  EXPECT_TRUE(Boxes.isEmpty());
  M->SetOutputDevicesEnabled(false);
  EXPECT_FALSE(M->RS232Manager()->Enabled());
}

TEST_F(DMXManager, MissingPortTriesCom1ToCom4ThenWarnsOnce) {
  // COM5 is the port asked for and COM1 to COM4 are the fallbacks. All five are mapped away so
  // that no real port can open.
  for (int com = 1; com <= 5; ++com) MapComToNothing(com);
  LoadComNr(5);
  EXPECT_FALSE(M->RS232Manager()->Enabled());
  EXPECT_EQ(M->COMNr(), 0);
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("DMX-manager warning: No RS232-device found for DMX-output")});
  for (int com = 1; com <= 4; ++com)
    EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("Opening COM") + QString::number(com)), 1) << com;

  Boxes.clear();
  // The same failing load again, now as a LAN client: the search fails as before, but no box may
  // appear.
  M->LANClientEnabled = [] { return true; };
  LoadComNr(5);
  EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(DMXManager, PortFallsBackToTheFirstComThatOpens) {
  // COM6 is asked for and fails, then COM1 fails, then COM2 opens. The manager reports 2, the port
  // it really uses, and gives no warning.
  MapComToNothing(6);
  MapComToNothing(1);
  MapComToPty(2);
  LoadComNr(6);
  EXPECT_TRUE(M->RS232Manager()->Enabled());
  EXPECT_EQ(M->COMNr(), 2);
  EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(DMXManager, ProjectKeysRoundTrip) {
  M->SetvDMXAddressForDevNr(0, 9);
  TDMXDeviceSettings s;
  s.DMXDeviceClass = DMXDeviceClass_SWITCH;
  s.ValueByteSize = 2;
  M->GetDMXDevive(0)->SetSettings(s);
  M->GetDMXDevive(0)->SetDevName(QStringLiteral("Haze"));
  const QString path = Root + QStringLiteral("/dmx-keys.ini");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    M->SaveValues(&f);
    f.SetMode(pdmIdle);
  }
  const QString text = ProjectFileText(path);
  for (const char* key : {"[DMX_Manager]", "DMXAddressForDevNr0=9", "BlockAddressForAddressBlock0=0",
                          "[DMXDevices_Globals]", "SavedNumberOfDevices=1", "[DMXDevice_0]", "ValueByteSize=2"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key;
  EXPECT_FALSE(text.contains(QStringLiteral("ValueSigned")));

  // A new manager starts at address 0 with its own device name, so the 9 and "Haze" can come from
  // the file alone.
  TDMXManager back;
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  back.LoadValues(&f);
  EXPECT_EQ(back.GetvDMXAddressForDevNr(0), 9);
  EXPECT_EQ(back.GetDMXDevive(0)->DMXDeviceClass(), DMXDeviceClass_SWITCH);
  EXPECT_EQ(back.GetDMXDevive(0)->ValueByteSize(), 2);
  EXPECT_EQ(back.GetDMXDevive(0)->GetDevName(), QStringLiteral("Haze"));
  // The settings record travels through the transport's opaque form.
  TDMXManager other;
  other.SetSettings(back.Settings());
  EXPECT_EQ(other.GetvDMXAddressForDevNr(0), 9);
  EXPECT_EQ(other.GetDMXDevive(0)->ValueByteSize(), 2);
}

}  // namespace
