// The PCOM manager: one device at A0 with its port off, the standby delay's clamps and the
// countdown text driven by a hand clock, address texts, the play position on the output grid,
// the device services that answer at once, the illegal-index box, and the settings record and
// project keys coming back.

#include "DevicesFixture.h"
#include "core/Datei_SectionItem.h"
#include "devices/PCom_Manager.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <chrono>

using namespace devtest;

namespace {

class PComManager : public DevicesFixture {
 protected:
  void SetUp() override {
    DevicesFixture::SetUp();
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Boxes << Box->windowTitle();
      Box->Press(IDOK);
    });
    M = std::make_unique<TPComManager>([this] { return Now; });
  }
  void TearDown() override {
    M.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    DevicesFixture::TearDown();
  }
  int64_t Now = 1'000'000;
  QStringList Boxes;
  std::unique_ptr<TPComManager> M;
};

TEST_F(PComManager, StartsWithOneDeviceAtA0AndItsPortOff) {
  EXPECT_EQ(M->GetvPCOMAddressForDevNr(0), 0);
  EXPECT_EQ(M->GetDevNrForVPCOMAddress(0), 0);
  EXPECT_EQ(M->GetDevNrForVPCOMAddress(32), -1);
  EXPECT_EQ(M->StringRS232NrForVPCOMAddress(0), QStringLiteral("COM-OFF"));
  EXPECT_EQ(M->AutoStandbyDelay(), 60000);
  EXPECT_FALSE(M->OutputDevicesEnabled());
  EXPECT_EQ(M->GetPCOMDevive(1), M->GetPCOMDevive(0));
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("GlobalMediaManager error")});
  EXPECT_GE(CountIn(CapturedLog(), QStringLiteral("Illegal access to PCOMDevice No1")), 1);
  // Address 20 lies in the second half of the block: moved to the first free one.
  M->SetvPCOMAddressForDevNr(0, 20);
  EXPECT_EQ(M->GetvPCOMAddressForDevNr(0), 0);
  M->SetvPCOMAddressForDevNr(0, 7);
  EXPECT_EQ(M->GetDevNrForVPCOMAddress(7), 0);
}

TEST_F(PComManager, StandbyDelayIsClampedAndTheCountdownShowsTheTimeLeft) {
  M->SetAutoStandbyDelay(10);
  EXPECT_EQ(M->AutoStandbyDelay(), 1000);
  M->SetAutoStandbyDelay(5000000);
  EXPECT_EQ(M->AutoStandbyDelay(), 3600000);
  EXPECT_EQ(M->TestAutoStandbyOn(), QStringLiteral("Auto"));
  M->SetAutoStandbyDelay(60000);
  M->SetAutoStandbyEnabled(true);
  Now += 30000;
  EXPECT_EQ(M->TestAutoStandbyOn(), QStringLiteral("00:30"));
  Now += 30000;
  EXPECT_EQ(M->TestAutoStandbyOn(), QStringLiteral("Standby"));
  // Playing keeps the countdown at its start.
  M->SetStatus(TSchedulerStatus::msPlaying);
  EXPECT_EQ(M->TestAutoStandbyOn(), QStringLiteral("01:00"));
}

TEST_F(PComManager, AddressTexts) {
  EXPECT_EQ(TPComManager::StringFromVPComAddress(40), QStringLiteral("A31"));
  EXPECT_EQ(TPComManager::StringFromVPComAddress(-3), QStringLiteral("A0"));
  struct Case {
    const char* Text;
    bool Valid;
    int32_t Want;
  };
  const Case cases[] = {{"a7", true, 7},    {"5", true, 5},    {"A31", true, 31}, {"B1", false, -1},
                        {"A32", false, -1}, {"x", false, -1}, {"", false, -1}};
  for (const Case& c : cases) {
    int32_t got = -1;
    EXPECT_EQ(TPComManager::vPComAddressFromString(QString::fromLatin1(c.Text), got), c.Valid) << c.Text;
    EXPECT_EQ(got, c.Want) << c.Text;
  }
}

TEST_F(PComManager, PlayPositionLandsOnTheOutputGrid) {
  M->SetPlayPosition(1234567);
  EXPECT_EQ(M->PlayPosition(), 1000000);
  M->SetPlayPosition(-5);
  EXPECT_EQ(M->PlayPosition(), 0);
}

TEST_F(PComManager, DeviceServicesAnswerAtOnce) {
  // They used to wait up to 2500 ms on the main thread after sending nothing.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(M->SendOutResetSystemCommandToDevNr(0));
  EXPECT_FALSE(M->SendOutClearErrorFlagsCommandToDevNr(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

// Addresses split into block and address in it; a master or slave type has its partner only
// where a device stands at the next (previous) address, which with one device never happens;
// the block's port as every device's; the services that reach no bus.
TEST_F(PComManager, AddressPartsPartnersPortsAndServices) {
  const struct {
    int32_t Address, Block, InBlock;
  } splits[] = {{5, 0, 5}, {37, 0, 5}, {31, 0, 31}, {-33, 0, -1}};
  for (const auto& k : splits) {
    int32_t block = -7, in = -7;
    TPComManager::SplitVPComAddress(k.Address, block, in);
    EXPECT_EQ(block, k.Block) << k.Address;
    EXPECT_EQ(in, k.InBlock) << k.Address;
  }
  int32_t block = -7, in = -7;
  EXPECT_EQ(M->SplitVPComAddressForDevNr(0, block, in), 0);
  EXPECT_EQ(block, 0);

  for (const int32_t type : {0, 8, 9, 14, 15}) {
    M->SetDevTypeForVPCOMAddress(0, TPCOMDevTyp(type));
    int32_t partner = -7;
    EXPECT_FALSE(M->GetDevNrForMasterOrSlaveForDev(0, partner)) << type;
    EXPECT_EQ(partner, -7) << type;
  }
  int32_t partner = -7;
  EXPECT_FALSE(M->GetDevNrForMasterOrSlaveForDev(1, partner));

  M->SetComNrForAddressBlock(0, 3);
  EXPECT_EQ(M->GetComNrForDevNr(0), 3);
  EXPECT_FALSE(M->GetComNrEnabledForDevNr(0));
  EXPECT_FALSE(M->TestIfSomethingWasReceivedOnCOM());
  EXPECT_TRUE(M->ScanDeviceTypeForAllSelectedDevs(0, true, false));
  M->SetStatus(TSchedulerStatus::msPlaying);
  EXPECT_FALSE(M->ScanDeviceTypeForAllSelectedDevs(0, true, false));
  EXPECT_FALSE(M->ScanDeviceTypeForVPComAddress(0));
  EXPECT_FALSE(M->DownloadTransportDurationToDevNr(0));
  EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(PComManager, SettingsRecordAndProjectKeysComeBack) {
  TPCOMDevice* d = M->GetPCOMDevive(0);
  d->SetTraySize(120);
  d->SetTransportTimeMS(1500);
  M->SetvPCOMAddressForDevNr(0, 3);
  M->SetNumBuffers(30);

  TPComManager other([this] { return Now; });
  other.SetSettings(M->Settings());
  EXPECT_EQ(other.GetPCOMDevive(0)->TraySize(), 120);
  EXPECT_EQ(other.GetvPCOMAddressForDevNr(0), 3);
  EXPECT_EQ(other.NumBuffers(), 30);
  other.SetSettings(TPCOMManagerSettings{});  // no record: nothing changes
  EXPECT_EQ(other.GetPCOMDevive(0)->TraySize(), 120);

  const QString path = Root + QStringLiteral("/pcom-manager.ini");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    M->SaveValues(&f);
    f.SetMode(pdmIdle);
  }
  const QString text = ProjectFileText(path);
  for (const char* key : {"[PCOM_Manager]", "NumBuffers=30", "PCOMAddressForDevNr0=3", "COMNrForAddressBlock0=0",
                          "[PCOMDevices_Globals]", "SavedNumberOfDevices=1", "[PCOMDevice_0]", "TRansportTimeMS=1500"})
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key;
  TPComManager back([this] { return Now; });
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  back.LoadValues(&f);
  EXPECT_EQ(back.NumBuffers(), 30);
  EXPECT_EQ(back.GetvPCOMAddressForDevNr(0), 3);
  EXPECT_EQ(back.GetPCOMDevive(0)->TransportTimeMS(), 1500);
  EXPECT_EQ(back.GetPCOMDevive(0)->TraySize(), 120);
}

}  // namespace
