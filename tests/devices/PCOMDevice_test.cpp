// The slide projector model: defaults and the flags a settings write raises, the tray's slide
// positions, transport durations and the transport and relay bookkeeping of a command list,
// the RS232 stream of one command, the periodic resend, the disabled device's neutral values
// and the project keys (with "TRansportTimeMS" spelt so).

#include "DevicesFixture.h"
#include "core/Datei_SectionItem.h"
#include "devices/PCOM_Device.h"

using namespace devtest;

namespace {

// Gives each test one enabled device with index 0 and no parameter flagged, so whatever a test
// later finds flagged comes from its own writes. The device gets Owner and Custom by address, so
// both must outlive it.
class PCOMDevice : public DevicesFixture {
 protected:
  void SetUp() override {
    DevicesFixture::SetUp();
    D = std::make_unique<TPCOMDevice>(&Owner, 0, &Custom, nullptr);
    D->SetEnabled(true);
    // Comes last so that flags raised by construction or by enabling don't leak into a test's
    // expectations.
    D->ClearParameterFlags();
  }
  void TearDown() override {
    // The device goes before the base fixture is torn down, the reverse of the order in SetUp.
    D.reset();
    DevicesFixture::TearDown();
  }
  // Walks the parameters in ascending enum order, so an expected list must be written in that
  // order to compare equal.
  std::vector<TPCOMParameter> Flagged() const {
    std::vector<TPCOMParameter> got;
    for (int32_t i = 0; i < PCOMParameterCount; ++i)
      if (D->IsParameterFlagged(TPCOMParameter(i))) got.push_back(TPCOMParameter(i));
    return got;
  }
  TCustomPComManager Owner;
  TDevice_CustomSettings Custom;
  std::unique_ptr<TPCOMDevice> D;
};

TEST_F(PCOMDevice, NewDeviceHasTheDefaultsAndASettingsWriteFlagsTheUsedParameters) {
  TDevice_CustomSettings custom;
  TPCOMDevice fresh(&Owner, 0, &custom, nullptr);
  EXPECT_EQ(fresh.Brightness(), 0);
  EXPECT_EQ(fresh.SlideNr(), 0);
  EXPECT_EQ(fresh.RS232Byte(), -1);
  EXPECT_EQ(fresh.IRByte(), 0);
  EXPECT_EQ(fresh.TransportTimeMS(), 1000);
  EXPECT_EQ(fresh.AfterglowTimeMS(), 800);
  EXPECT_EQ(fresh.TraySize(), 80);
  EXPECT_EQ(fresh.UpdateParameterList(), MakeParameterList({ppSlideNr, ppShutter, ppBrightness}));
  for (int32_t i = 0; i < PCOMParameterCount; ++i) EXPECT_FALSE(fresh.IsParameterFlagged(TPCOMParameter(i))) << i;
  // One character per parameter, placed by its enum value: the ones at positions 1, 2 and 3 are
  // ppSlideNr, ppShutter and ppBrightness.
  EXPECT_EQ(UpdateParameterListToString(fresh.UpdateParameterList()), QStringLiteral("01110000000000"));

  D->SetSettings(DefaultPCOMDeviceSettings());
  // Exactly the parameters of the default update list are flagged, not every value in the settings
  // record.
  EXPECT_EQ(Flagged(), (std::vector<TPCOMParameter>{ppSlideNr, ppShutter, ppBrightness}));
  EXPECT_FALSE(D->NeedsDownloadOfTransportTimeMS);
  EXPECT_TRUE(D->RecalcTransportCommandsBeforeDisplaying);
}

// One write to a tray of 80 slides: the tray kind, the number written and the number expected
// back.
struct SlideCase {
  bool Round;
  int32_t Written, Stored;
};
class PCOMSlide : public PCOMDevice, public testing::WithParamInterface<SlideCase> {};
TEST_P(PCOMSlide, SlideNumbersStayOnTheTray) {
  // The tray kind has to be set first, because it decides how the following slide number is
  // brought into range.
  D->SetRoundTray(GetParam().Round);
  D->SetSlideNr(GetParam().Written);
  EXPECT_EQ(D->SlideNr(), GetParam().Stored);
  // A stored 0 is also the number a new device starts with, so no flag is demanded in that case.
  if (GetParam().Stored != 0) {
    EXPECT_TRUE(D->IsParameterFlagged(ppSlideNr));
  }
}
// A round tray wraps over the 81 positions 0 to 80, so 81 becomes 0 and -1 becomes 80, while 255
// is kept as it is. A straight tray clamps instead: 200 becomes 81, one past the last slide, and
// -3 becomes 0.
INSTANTIATE_TEST_SUITE_P(Tray80, PCOMSlide,
                         testing::Values(SlideCase{true, 81, 0}, SlideCase{true, -1, 80}, SlideCase{true, 255, 255},
                                         SlideCase{true, 40, 40}, SlideCase{false, 200, 81},
                                         SlideCase{false, -3, 0}, SlideCase{false, 81, 81}));

TEST_F(PCOMDevice, StandbyOrDisabledStoresDarkAndSlideZero) {
  D->SetBrightness(500);
  D->SetSlideNr(12);
  D->SetStandby(true);
  // Writes during standby are not kept for later: both values read 0, and the brightness has to be
  // written again once standby ends.
  D->SetBrightness(700);
  D->SetSlideNr(20);
  EXPECT_EQ(D->Brightness(), 0);
  EXPECT_EQ(D->SlideNr(), 0);
  D->SetStandby(false);
  D->SetBrightness(2000);  // clamped
  EXPECT_EQ(D->Brightness(), 1000);
  D->SetEnabled(false);
  D->SetBrightness(300);
  D->SetSlideNr(3);
  EXPECT_EQ(D->Brightness(), 0);
  EXPECT_EQ(D->SlideNr(), 0);
}

struct DurationCase {
  bool Random;
  int32_t From, To, MS;
};
class PCOMDuration : public PCOMDevice, public testing::WithParamInterface<DurationCase> {};
TEST_P(PCOMDuration, TransportTakesTheShorterWayRound) {
  D->SetRandomAccess(GetParam().Random);
  EXPECT_EQ(D->CalcSlideTransportDurationMS(GetParam().From, GetParam().To), GetParam().MS);
}
// With the default times a move costs 1000 ms per step plus 800 ms afterglow. From 1 to 80 is two
// steps back through 0, so 2800; 0 to 41 is 40 steps backwards over the 81 positions, so 40800,
// the same as 0 to 40. Staying on a slide still costs the 800. A 255 at either end gives 5000, and
// random access gives 2000 for 1 to 4, where stepping would take 3800.
INSTANTIATE_TEST_SUITE_P(Tray80, PCOMDuration,
                         testing::Values(DurationCase{false, 1, 80, 2800}, DurationCase{false, 5, 5, 800},
                                         DurationCase{false, 255, 3, 5000}, DurationCase{false, 3, 255, 5000},
                                         DurationCase{true, 1, 4, 2000}, DurationCase{false, 0, 40, 40800},
                                         DurationCase{false, 0, 41, 40800}));

TEST_F(PCOMDevice, TransportsGetTheirStepsAndRelativeOnesTheirSlides) {
  // The caller holds the running slide and passes it through every call, so each transport starts
  // where the one before ended.
  int32_t running = 0;
  int32_t slide = 10, steps = 0;
  D->NextSlideTransport(false, slide, steps, running);
  EXPECT_EQ(steps, 10);
  slide = 4;
  D->NextSlideTransport(false, slide, steps, running);
  // 4 - 10 = -6, which also shows that the first call moved the running slide to 10.
  EXPECT_EQ(steps, -6);
  EXPECT_EQ(running, 4);

  // In the relative form the steps are the input and the slide is the result: 1 + (-2) = -1.
  running = 1;
  steps = -2;
  D->NextSlideTransport(true, slide, steps, running);
  EXPECT_EQ(slide, -1);  // stored as computed, the sign kept
  // After a new tray the next transport starts from slide 0.
  slide = PCOMNewTraySlide;
  D->NextSlideTransport(false, slide, steps, running);
  EXPECT_EQ(running, 0);
}

TEST_F(PCOMDevice, RelayCommandsAccumulateTheirStates) {
  using A = std::array<TRelaisAction, 4>;
  const A actions[3] = {{raRelaisClose, raRelaisNoAction, raRelaisNoAction, raRelaisNoAction},
                        {raRelaisNoAction, raRelaisNoAction, raRelaisNoAction, raRelaisNoAction},
                        {raRelaisOpen, raRelaisNoAction, raRelaisNoAction, raRelaisClose}};
  // "No action" keeps a relay as it was, so the second command leaves relay 0 closed; the third
  // opens it and closes relay 3.
  const TRelaisState want[3] = {{{true, false, false, false}}, {{true, false, false, false}},
                                {{false, false, false, true}}};
  TRelaisState running = DefaultRelaisState;
  for (int i = 0; i < 3; ++i) {
    running = TPCOMDevice::NextRelaisState(running, actions[i]);
    EXPECT_EQ(running, want[i]) << i;
  }
  D->SetRelaisState(running);
  // The relays are reported as a bit mask with relay 0 lowest; relay 3 alone gives 1 << 3 = 8.
  EXPECT_EQ(D->ParameterValue(ppRelais), 8);
}

TEST_F(PCOMDevice, RS232CommandStreamsStartDataDelayAndEnd) {
  const QByteArray data("AB");
  // The starting call sends no data yet: it returns 256 plus the command's running number.
  const int32_t first = D->StepRS232Stream(true, data, 5);
  const int32_t id = first - 256;
  EXPECT_EQ(id, 1);
  std::vector<int32_t> got;
  for (int i = 0; i < 5; ++i) got.push_back(D->StepRS232Stream(false, data, 5));
  // One value per call: the bytes of "AB", the delay, 512 plus the same running number as at the
  // start, then -1 for nothing left to send.
  EXPECT_EQ(got, (std::vector<int32_t>{65, 66, 5, 512 + id, -1}));
  EXPECT_FALSE(D->RS232_ActuallySendingACommand);
  EXPECT_EQ(D->StepRS232Stream(false, data, 5), -1);
  EXPECT_TRUE(D->IsParameterFlagged(ppRS232_SendDataByteToAdapter));
  // The running number wraps from 255 to 0.
  D->RS232_SendingID = 255;
  EXPECT_EQ(D->StepRS232Stream(true, data, 5), 256);
}

TEST_F(PCOMDevice, PeriodicResendPicksTheNextUsedParameterEveryFifthCall) {
  std::vector<int> got;
  for (int i = 0; i < 12; ++i) {
    // ppFocus is not in the update list, so it serves as a filler that can't be mistaken for a
    // chosen parameter.
    TPCOMParameter p = ppFocus;
    got.push_back(D->FindUpdateParameter(p) ? int(p) : -1);
  }
  // The second call is the first to pick, then every fifth: indexes 1, 6 and 11, going through the
  // list in order.
  EXPECT_EQ(got, (std::vector<int>{-1, ppSlideNr, -1, -1, -1, -1, ppShutter, -1, -1, -1, -1, ppBrightness}));
  // A byte-stream parameter is chosen but reported as not to be resent.
  D->SetUpdateParameterList(MakeParameterList({ppIR_SendCommandByteToAdapter}));
  // These four calls use up the gap after the pick at index 11, so the next call is the one that
  // picks.
  for (int i = 0; i < 4; ++i) {
    TPCOMParameter p = ppFocus;
    D->FindUpdateParameter(p);
  }
  TPCOMParameter p = ppFocus;
  EXPECT_FALSE(D->FindUpdateParameter(p));
  EXPECT_EQ(p, ppIR_SendCommandByteToAdapter);
}

TEST_F(PCOMDevice, DisabledDeviceHoldsItsNeutralValues) {
  D->SetBrightness(400);
  D->SetShutterClosed(true);
  D->SetRelaisState({{true, true, false, false}});
  D->SetRS232Byte(65);
  // The device is disabled before the neutral values are set, and after both steps nothing written
  // above may remain.
  D->SetEnabled(false);
  D->SetNeutralValues();
  EXPECT_EQ(D->Brightness(), 0);
  EXPECT_EQ(D->SlideNr(), 0);
  EXPECT_FALSE(D->Standby());
  EXPECT_FALSE(D->ShutterClosed());
  EXPECT_EQ(D->RelaisState(), DefaultRelaisState);
  EXPECT_EQ(D->RS232Byte(), -1);
  // Neutral is -1 here, unlike the 0 a new device starts with.
  EXPECT_EQ(D->IRByte(), -1);
}

TEST_F(PCOMDevice, ReportedValuesReadAsText) {
  D->SetIRCommandDescription(3, QStringLiteral("Lamp on"));
  // Index 64 is already out of range: the write is dropped and reading it gives an empty text.
  D->SetIRCommandDescription(64, QStringLiteral("ignored"));
  EXPECT_EQ(D->GetIRCommandDescription(64), QString());
  D->SetIsActually_IRByte(3);
  EXPECT_EQ(D->Scan_IR_String, QStringLiteral("#3  Lamp on"));
  D->SetIsActually_RS232Byte(65);
  // A printable byte is shown as character, decimal and hex; byte 0 below has no character part.
  EXPECT_EQ(D->Scan_RS232_String, QStringLiteral("'A',  65,  $41"));
  D->SetIsActually_RS232Byte(0);
  EXPECT_EQ(D->Scan_RS232_String, QStringLiteral("0,  $00"));
  // There are four relays, so number 7 is ignored on writing and reads as open.
  D->SetIsActually_RelaisClosed(7, true);
  EXPECT_FALSE(D->GetIsActually_RelaisClosed(7));
}

TEST_F(PCOMDevice, SettingsKeysRoundTripAndDefaultsStayUnwritten) {
  const QString path = Root + QStringLiteral("/pcom.ini");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    D->SetTransportTimeMS(50000);  // clamped to 10000
    D->SetAfterglowTimeMS(1200);
    D->SetTraySize(140);
    D->SetRoundTray(false);
    D->SetOutput(70);
    D->SetIRCommandDescription(5, QStringLiteral("Focus +"));
    D->SetUpdateParameterList(MakeParameterList({ppStandby, ppRelais}));
    D->SaveValues(&f);
    // Writing has to be ended before the file's text is read back below.
    f.SetMode(pdmIdle);
  }
  const QString text = ProjectFileText(path);
  EXPECT_TRUE(text.contains(QStringLiteral("[PCOMDevice_0]")));
  EXPECT_TRUE(text.contains(QStringLiteral("TRansportTimeMS=10000")));
  // Same position text as above: ppStandby at 0 and ppRelais at 10.
  EXPECT_TRUE(text.contains(QStringLiteral("UpdateParameterList=10000000001000")));
  EXPECT_FALSE(text.contains(QStringLiteral("TRansportTimeRandomMS")));  // default, not written
  EXPECT_FALSE(text.contains(QStringLiteral("IRCommandDescription_0")));

  TDevice_CustomSettings custom;
  TPCOMDevice back(&Owner, 0, &custom, nullptr);
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  back.LoadValues(&f);
  EXPECT_EQ(back.TransportTimeMS(), 10000);
  EXPECT_EQ(back.AfterglowTimeMS(), 1200);
  EXPECT_EQ(back.TraySize(), 140);
  EXPECT_FALSE(back.RoundTray());
  EXPECT_EQ(back.Output(), 70);
  // This key was left out of the file, so the value must come from the device's own default.
  EXPECT_EQ(back.TransportTimeRandomMS(), 100);
  EXPECT_EQ(back.GetIRCommandDescription(5), QStringLiteral("Focus +"));
  EXPECT_EQ(back.UpdateParameterList(), MakeParameterList({ppStandby, ppRelais}));
  EXPECT_TRUE(back.GetEnabled());
}

// The table is indexed by device type number, so a row inserted or moved shifts those behind it;
// the rows picked here catch that.
TEST(PCOMDeviceTypes, TableHoldsEveryTypeWithItsClass) {
  EXPECT_STREQ(PCOMDeviceInfos[0].Name, "not detected");
  EXPECT_STREQ(PCOMDeviceInfos[5].Name, "Ektapro 7020 / 7010");
  EXPECT_EQ(PCOMDeviceInfos[19].DeviceClass, PCOMDeviceClass_Relais_Adapter);
  EXPECT_EQ(PCOMDeviceInfos[37].DeviceClass, PCOMDeviceClass_RS232_MIDI_Adapter);
  EXPECT_EQ(PCOMDeviceInfos[38].DeviceClass, PCOMDeviceClass_IR_Adapter);
  EXPECT_EQ(PCOMDeviceInfos[16].DeviceClass, PCOMDeviceClass_0to10V_Adapter);
  EXPECT_TRUE(IsEktaproSpecialDevType(22));
  EXPECT_FALSE(IsEktaproSpecialDevType(8));
  EXPECT_TRUE(IsDriverDownloadDevType(18));
  EXPECT_EQ(QString::fromLatin1(RelaisActionNames[raRelaisNoAction]), QStringLiteral("unchange"));
}

}  // namespace
