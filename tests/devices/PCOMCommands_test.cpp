// The projector's lamp, shutter and standby at the play position, from the commands of its
// address: the fade from the previous command's brightness to its own, held after it, scaled by
// the lamp output; shutter closed (in standby) while a command runs; a disabled device dark and
// open; which device class takes which command; the fade's stored forms.

#include "TransportStoreFixture.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "core/Datei_Stream.h"
#include "common/StepThread.h"
#include "common/TestEnv.h"

#include <functional>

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

TEST_F(PCOMCommands, LampFollowsTheFadeAndHoldsItsEndBrightness) {
  auto* a = Make<TPCOMLampCommand>(0, 1 * Sec, 2 * Sec);
  a->SetEndHelligkeit(80);
  auto* b = Make<TPCOMLampCommand>(0, 5 * Sec, 0);  // no duration: jumps
  b->SetEndHelligkeit(20);
  struct Case {
    int64_t At;
    int32_t Brightness;  // tenths of a percent at output 100
  };
  const Case cases[] = {{0, 0},         {1 * Sec, 0},   {2 * Sec, 400}, {3 * Sec, 800},
                        {4 * Sec, 800}, {5 * Sec, 200}, {9 * Sec, 200}};
  for (const Case& c : cases) EXPECT_EQ(D->CalcBrightnessAtPos(c.At), c.Brightness) << c.At;
  D->SetOutput(50);
  EXPECT_EQ(D->CalcBrightnessAtPos(2 * Sec), 200);
  D->SetEnabled(false);
  EXPECT_EQ(D->CalcBrightnessAtPos(3 * Sec), 0);
}

// Guards against the device keeping the lamp list it found (or found missing) after lists
// were made or freed.
TEST_F(PCOMCommands, LampListIsLookedUpAgainOnceListsChange) {
  EXPECT_EQ(D->CalcBrightnessAtPos(4 * Sec), 0);  // no lamp list yet
  Make<TPCOMLampCommand>(0, 1 * Sec, 2 * Sec)->SetEndHelligkeit(80);
  EXPECT_EQ(D->CalcBrightnessAtPos(4 * Sec), 800);
  // Another project's store, with a fade of its own at the same address.
  TearDown();
  SetUp();
  EXPECT_EQ(D->CalcBrightnessAtPos(4 * Sec), 0);
  Make<TPCOMLampCommand>(0, 1 * Sec, 2 * Sec)->SetEndHelligkeit(30);
  EXPECT_EQ(D->CalcBrightnessAtPos(4 * Sec), 300);
}

// Edits made on one thread reach the next lookup on either thread, whatever each thread kept
// from its earlier lookups (the list found, the access slot).
TEST_F(PCOMCommands, LookupsSeeEditsMadeOnAnotherThread) {
  auto* a = Make<TPCOMLampCommand>(0, 1 * Sec, 2 * Sec);
  a->SetEndHelligkeit(80);
  lvtest::TWorker other;
  auto lookUpThere = [&](int64_t At) { return other.Run([&] { return D->CalcBrightnessAtPos(At); }); };
  EXPECT_EQ(D->CalcBrightnessAtPos(4 * Sec), 800);
  EXPECT_EQ(lookUpThere(4 * Sec), 800);
  struct Step {
    const char* Edit;
    bool OnTheOtherThread;
    std::function<void()> Do;
    int64_t At;
    int32_t Brightness;
  };
  const Step steps[] = {
      {"end brightness", true, [&] { a->SetEndHelligkeit(40); }, 4 * Sec, 400},
      {"start", false, [&] { a->SetStartZeit(5 * Sec); }, 4 * Sec, 0},
      {"duration", true, [&] { a->SetDauer(4 * Sec); }, 7 * Sec, 200},  // halfway from 0 to 40
      {"output", false, [&] { D->SetOutput(50); }, 7 * Sec, 100},
      {"second fade", true, [&] { Make<TPCOMLampCommand>(0, 10 * Sec, 0)->SetEndHelligkeit(60); }, 11 * Sec, 300},
  };
  for (const Step& step : steps) {
    if (step.OnTheOtherThread)
      other.Run([&] {
        step.Do();
        return 0;
      });
    else
      step.Do();
    EXPECT_EQ(D->CalcBrightnessAtPos(step.At), step.Brightness) << step.Edit;
    EXPECT_EQ(lookUpThere(step.At), step.Brightness) << step.Edit << " (other thread)";
  }
  // Another project's store, with a fade of its own: the other thread drops the list it found.
  TearDown();
  SetUp();
  EXPECT_EQ(lookUpThere(4 * Sec), 0);
  Make<TPCOMLampCommand>(0, 1 * Sec, 2 * Sec)->SetEndHelligkeit(30);
  EXPECT_EQ(lookUpThere(4 * Sec), 300);
}

// The brightness is the nearest integer, halves to the even one, of percent x output / 10.
TEST_F(PCOMCommands, LampRoundsHalvesToEven) {
  auto* a = Make<TPCOMLampCommand>(0, 1 * Sec, 0);
  struct Case {
    int32_t Percent, Output, Brightness;
  };
  const Case cases[] = {{25, 5, 12}, {35, 5, 18}, {45, 5, 22}, {75, 5, 38}, {80, 33, 264}, {100, 0, 0}, {99, 100, 990}};
  for (const Case& c : cases) {
    a->SetEndHelligkeit(c.Percent);
    D->SetOutput(c.Output);
    EXPECT_EQ(D->CalcBrightnessAtPos(2 * Sec), c.Brightness) << c.Percent << "% at output " << c.Output;
  }
}

TEST_F(PCOMCommands, FadeClampsItsBrightnessAndRoundTripsItsBinaryForm) {
  auto* c = Make<TPCOMLampCommand>(0, 3 * Sec, Sec);
  c->SetEndHelligkeit(-5);
  EXPECT_EQ(c->EndHelligkeit(), 0);
  c->SetEndHelligkeit(250);
  EXPECT_EQ(c->EndHelligkeit(), 100);
  c->SetCurveName(QStringLiteral("no-such.CRV"));  // no curve manager knows it
  EXPECT_EQ(c->Curve(), nullptr);
  EXPECT_TRUE(c->CurveName().isEmpty());
  c->SetEndHelligkeit(63);
  const QString dir = lvtest::NewTempDir(QStringLiteral("pcom-commands"));
  const QString path = dir + QStringLiteral("/fade.bin");
  {
    TQMTFileStream f(path, fmCreate);
    c->BinaryWriteData(f);
  }
  std::unique_ptr<TPCOMLampCommand> back(TCustomCommand::CreateCommand<TPCOMLampCommand>(nullptr));
  TQMTFileStream f(path, fmOpenRead);
  back->BinaryReadData(f);
  EXPECT_EQ(back->EndHelligkeit(), 63);
  EXPECT_EQ(back->StartZeit(), 3 * Sec);
  EXPECT_EQ(back->Dauer(), Sec);
  EXPECT_EQ(back->ClassType()->CommandClass_GUID(), 5);
  EXPECT_EQ(back->ClassType()->CommandName(), QStringLiteral("Fade"));
  D->SetPCOMDeviceClass(PCOMDeviceClass_0to10V_Adapter);
  EXPECT_TRUE(c->CanUseAddress(0));
}

}  // namespace
