// The projector's shutter and standby at the play position, from the commands of its address:
// closed (in standby) while a command runs, open after it and before the first one, open on a
// disabled device; and which device class takes a shutter command.

#include "TransportStoreFixture.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"

namespace {

using namespace devtest;

class PCOMCommands : public TransportStoreFixture {
 protected:
  void SetUp() override {
    TransportStoreFixture::SetUp();
    M = std::make_unique<TPComManager>([] { return int64_t(0); });
    D = M->GetPCOMDevive(0);
    D->SetEnabled(true);
  }
  void TearDown() override {
    M.reset();
    TransportStoreFixture::TearDown();
  }
  std::unique_ptr<TPComManager> M;
  TPCOMDevice* D = nullptr;
};

TEST_F(PCOMCommands, ShutterAndStandbyHoldWhileTheirCommandsRun) {
  Make<TPCOMShutterCommand>(0, 2 * Sec, 1 * Sec);
  Make<TPCOMStandbyCommand>(0, 5 * Sec, 2 * Sec);
  struct Case {
    int64_t At;
    bool Shutter, Standby;
  };
  const Case cases[] = {{0, false, false},          {2 * Sec, true, false}, {2 * Sec + Sec / 2, true, false},
                        {3 * Sec, false, false},    {5 * Sec, false, true}, {7 * Sec - 1, false, true},
                        {7 * Sec, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(D->CalcShutterClosedAtPos(c.At), c.Shutter) << c.At;
    EXPECT_EQ(D->CalcStandbyAtPos(c.At), c.Standby) << c.At;
  }
  D->CalcShutterClosedAtPos(2 * Sec);
  EXPECT_TRUE(D->IsParameterFlagged(ppShutter));
  D->SetEnabled(false);
  EXPECT_FALSE(D->CalcShutterClosedAtPos(2 * Sec));
  EXPECT_FALSE(D->CalcStandbyAtPos(5 * Sec));
}

TEST_F(PCOMCommands, WithoutAProjectTheValueStays) {
  D->SetShutterClosed(true);
  SetTransportHook(nullptr);
  EXPECT_TRUE(D->CalcShutterClosedAtPos(0));
}

TEST_F(PCOMCommands, ShutterCommandsGoOnlyToDevicesThatTakeThem) {
  auto* c = Make<TPCOMShutterCommand>(0, 0, Sec);
  EXPECT_EQ(c->RasterWert(), 500000);
  EXPECT_EQ(c->ClassType()->CommandClass_GUID(), 8);
  EXPECT_EQ(c->ClassType()->CommandSpurTypInfo(), QStringLiteral("PCOM-track"));
  struct Case {
    TPCOMDeviceClass Class;
    bool Takes;
  };
  for (const Case& k : {Case{PCOMDeviceClass_Projector, true}, Case{PCOMDeviceClass_0to10V_Adapter, false},
                        Case{PCOMDeviceClass_Relais_Adapter, false}, Case{PCOMDeviceClass_RS232_MIDI_Adapter, true},
                        Case{PCOMDeviceClass_IR_Adapter, true}}) {
    D->SetPCOMDeviceClass(k.Class);
    EXPECT_EQ(c->CanUseAddress(0), k.Takes) << k.Class;
  }
  EXPECT_FALSE(c->CanUseAddress(1));
}

}  // namespace
