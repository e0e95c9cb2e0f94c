// The DMX fade-value command and the value its device takes from it at the play position:
// the fade between two commands rounded half to even, the hold after the last one, nothing
// before the first, the disabled channel at 0, and SetValue's limit by the device's byte size.

#include "TransportStoreFixture.h"
#include "devices/DMX_Commands.h"
#include "devices/DMX_Device.h"
#include "core/Datei_SectionItem.h"
#include "common/TestEnv.h"
#include "project/CommandList_Manager_StoreAccess.h"

namespace {

using namespace devtest;

class DMXCommands : public TransportStoreFixture {
 protected:
  void SetUp() override {
    TransportStoreFixture::SetUp();
    M = std::make_unique<TDMXManager>();
    M->GetDMXDevive(0)->SetEnabled(true);
  }
  void TearDown() override {
    M.reset();
    TransportStoreFixture::TearDown();
  }
  TDMXFadeValueCommand* At(int64_t Start, int64_t Dauer, float Value) {
    auto* c = Make<TDMXFadeValueCommand>(0, Start, Dauer);
    c->SetValue(0, Value);
    return c;
  }
  std::unique_ptr<TDMXManager> M;
};

TEST_F(DMXCommands, DeviceFollowsTheFadeAndHoldsTheLastValue) {
  At(1 * Sec, 0, 100.0f);
  At(2 * Sec, 2 * Sec, 200.0f);
  TDMXDevice* d = M->GetDMXDevive(0);
  d->SetValue(7);
  EXPECT_EQ(d->CalcValueAtPos(0), 7) << "before the first command the value stays";
  EXPECT_EQ(d->CalcValueAtPos(1 * Sec), 100);
  EXPECT_EQ(d->CalcValueAtPos(3 * Sec), 150);
  EXPECT_EQ(d->CalcValueAtPos(10 * Sec), 200);
  M->SetPlayPosition(1 * Sec);
  M->IdleAction();
  EXPECT_EQ(d->Value(), 100);
  d->SetEnabled(false);
  EXPECT_EQ(d->CalcValueAtPos(3 * Sec), 0);
}

TEST_F(DMXCommands, ValuesAreHeldInTheDevicesByteRange) {
  auto* c = At(0, 0, 300.0f);
  EXPECT_EQ(c->GetValue(0), 255.0f);
  c->SetValue(0, -4.0f);
  EXPECT_EQ(c->GetValue(0), 0.0f);
  EXPECT_EQ(TDMXFadeValueCommand::ValueLimitForByteSize(2), 65535.0f);
  EXPECT_EQ(TDMXFadeValueCommand::ValueLimitForByteSize(3), 16777215.0f);
  EXPECT_EQ(TDMXFadeValueCommand::ValueLimitForByteSize(7), 255.0f);
  EXPECT_EQ(c->ClassType()->CommandName(), QStringLiteral("DMX command"));
  EXPECT_EQ(c->ClassType()->CommandClass_GUID(), 88);
  EXPECT_EQ(c->ClassType()->CommandSpurTypInfo(), QStringLiteral("DMX-track"));
}

// A 2-byte device stores and plays values past 255 and reads them back from a project file,
// and a drag covers that whole range.
TEST_F(DMXCommands, TwoByteValuesPastTheDragRangeArePlayedAndReadBack) {
  TDMXDevice* d = M->GetDMXDevive(0);
  d->SetSettings(TDMXDeviceSettings{DMXDeviceClass_FADER, 2, false});
  auto* low = At(1 * Sec, 0, 0.0f);
  auto* high = At(2 * Sec, 2 * Sec, 60000.0f);
  EXPECT_EQ(high->GetValue(0), 60000.0f);
  EXPECT_EQ(high->MaxValue(0), 65535.0f);
  EXPECT_EQ(d->CalcValueAtPos(3 * Sec), 30000) << "halfway up the fade";
  EXPECT_EQ(d->CalcValueAtPos(10 * Sec), 60000);
  EXPECT_EQ(low->Add_Value(0.0f, 1, 0), 2560.0f) << "the 2-byte step of 2560";
  EXPECT_EQ(high->Add_Value(60000.0f, -1, 0), 57440.0f);

  const QString path = lvtest::NewTempDir(QStringLiteral("dmx-2byte")) + QStringLiteral("/values.ini");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    high->WriteData(f, QStringLiteral("Command0"));
    f.SetMode(pdmIdle);
  }
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  auto* back = At(5 * Sec, 0, 0.0f);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    back->LoadData(f, QStringLiteral("Command0"));
  }
  EXPECT_EQ(back->GetValue(0), 60000.0f);
}

}  // namespace
