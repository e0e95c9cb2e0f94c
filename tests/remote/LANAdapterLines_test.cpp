// Received lines through the real executor and transport: input accumulation and release,
// repeats, text for the executor and its flood bound, framing (split lines, overlong lines),
// and MIDI time code both ways. Faults guarded: a line split over two reads became two lines;
// a peer could flood the executor without bound.

#include "LANAdapterFixture.h"

#include <QRegularExpression>

using namespace adaptertest;
using gmmtest::Advance;
using gmmtest::LogContains;

namespace {

class LANAdapterLines : public LANAdapterTest {
 protected:
  // An inactive adapter fed by hand (the framing and sorting are those of a connection).
  TQMT_LAN_Adapter_Device& Fed(const QStringList& InputStrings) {
    Make();
    TQMT_LAN_Adapter_InputsPreset* p = Device().Assigned_InputsPreset();
    p->SetInputsCount(0);
    for (int i = 0; i < InputStrings.size(); ++i) {
      TQMT_LAN_Adapter_Input* in = p->AddInput();
      in->SetInputString(InputStrings[i]);
      in->SetOutputCommand(QStringLiteral(".REC ") + QString::number(i));
    }
    return Device();
  }
  void Feed(const QByteArray& Bytes) { Device().ReceiveBytes(Bytes); }
};

// ---- inputs ----

struct TInputCase {
  const char* Name;
  QString InputString;
  QList<QByteArray> Lines;
  QStringList Want;  // commands run, in order
};
class Inputs : public LANAdapterLines, public testing::WithParamInterface<TInputCase> {};

TEST_P(Inputs, LinesMatchTheirInput) {
  Fed({GetParam().InputString});
  for (const QByteArray& l : GetParam().Lines) Feed(l);
  EXPECT_EQ(Ran, GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Inputs,
    testing::Values(
        TInputCase{"TwoLinesMatchAtTheSecond",
                   QStringLiteral("Digital_Input_Port1=1\nDigital_Input_Port2=1\n"),
                   {"Digital_Input_Port1=1\n", "Digital_Input_Port2=1\n"},
                   {QStringLiteral(".REC 0")}},
        TInputCase{"ReleaseClearsTheAccumulation",
                   QStringLiteral("Digital_Input_Port1=1\nDigital_Input_Port2=1\n"),
                   {"Digital_Input_Port1=1\n", "Digital_Input_Port1=0\n", "Digital_Input_Port2=1\n"},
                   {}},
        TInputCase{"OneLineMatchesAlone", QStringLiteral("Digital_Input_Port1=1\n"), {"Digital_Input_Port1=1\n"},
                   {QStringLiteral(".REC 0")}},
        TInputCase{"OneLineMatchesWhenAccumulatedAfterOthers",
                   QStringLiteral("Digital_Input_Port3=1\n"),
                   {"Digital_Input_Port1=1\n", "Digital_Input_Port3=1\n"},
                   {QStringLiteral(".REC 0")}},
        TInputCase{"OneCharacterNever", QStringLiteral("X\n"), {"MIDI:X\n", "X\n", "RS232_DevX\n"}, {}},
        TInputCase{"SerialLineCarriageReturnEnds", QStringLiteral("RS232_Dev1:GO"), {"RS232_Dev1:GO\r"},
                   {QStringLiteral(".REC 0")}},
        TInputCase{"SplitOverTwoReadsIsOneLine", QStringLiteral("Digital_Input_Port1=1"),
                   {"Digital_Input_Po", "rt1=1\n"}, {QStringLiteral(".REC 0")}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(LANAdapterLines, UnreleasedPortLinesDoNotGrowWithoutBound) {
  Fed({QStringLiteral("Digital_Input_Port1=1\nDigital_Input_Port2=1\n")});
  for (int i = 0; i < 2000; ++i) Feed("Digital_Input_Port7=1\n");
  EXPECT_LE(Device().CurrentInputString().size(), TQMT_LAN_Adapter_LineReader::MaxLineLength + 32);
  Feed("Digital_Input_Port7=0\nDigital_Input_Port1=1\nDigital_Input_Port2=1\n");
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC 0")});
}

TEST_F(LANAdapterLines, SameInfraredLineRunsOnceUntilHalfASecondWithoutLines) {
  Fed({QStringLiteral("IR_DevA:input=42\n")});
  Device().SetAllowedPeers(QStringLiteral("10.255.255.254"));  // never tried
  Device().SetActive(true);  // the idle step runs only for an active adapter
  Idle();
  for (int i = 0; i < 10; ++i) {
    Feed("IR_DevA:input=42\n");
    Step(100);
  }
  EXPECT_EQ(Ran.size(), 1);
  Step(500);
  Feed("IR_DevA:input=42\n");
  EXPECT_EQ(Ran.size(), 2);
}

TEST_F(LANAdapterLines, RepeatableCommandRunsOnEveryLine) {
  Fed({QStringLiteral("IR_DevA:input=7\n")});
  Device().SetAllowedPeers(QStringLiteral("10.255.255.254"));
  Device().SetActive(true);
  Device().Assigned_InputsPreset()->GetInputs(0)->SetOutputCommand(QStringLiteral(".REP"));
  for (int i = 0; i < 5; ++i) {
    Feed("IR_DevA:input=7\n");
    Step(100);
  }
  EXPECT_EQ(Ran.size(), 5);
}

TEST_F(LANAdapterLines, EditingRunsNoInputCommands) {
  Fed({QStringLiteral("MIDI:note=60\n")});
  Device().SetEditing(true);
  QList<QByteArray> seen;
  Device().OnAdapter_ClientRead = [&](TQMT_LAN_Adapter_Device*, const QByteArray& D) { seen << D; };
  Feed("MIDI:note=60\n");
  EXPECT_TRUE(Ran.isEmpty());
  EXPECT_EQ(seen, QList<QByteArray>{"MIDI:note=60\n"});  // the recorder still sees it
}

TEST_F(LANAdapterLines, PartialLineCountsAsCompleteAfter200ms) {
  Greeted();
  Device().Assigned_InputsPreset()->AddInput()->SetInputString(QStringLiteral("IR_DevA:input=5"));
  Device().Assigned_InputsPreset()->GetInputs(0)->SetOutputCommand(QStringLiteral(".REC partial"));
  Fake.Send("IR_DevA:input=5");
  Pump();
  Step(199);
  EXPECT_TRUE(Ran.isEmpty());
  Step(1);
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC partial")});
}

TEST_F(LANAdapterLines, LineOverFourKilobytesIsDroppedAndLogged) {
  Fed({});
  Feed(".REC " + QByteArray(5000, 'x') + "\n.REC short\n");
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC short")});
  EXPECT_TRUE(LogContains(QStringLiteral("line(s) longer than 4096 bytes dropped")));
}

// ---- text for the executor ----

TEST_F(LANAdapterLines, StartWithoutPrefixRunsOnTheAdapterChannelAndPlays) {
  Greeted();
  Fake.Send(".START\n");
  ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }));
  EXPECT_TRUE(LogContains(QStringLiteral("Executing command [.START] from adapter")));
}

TEST_F(LANAdapterLines, ExecutorLinesAreBoundedASecondInputLinesNever) {
  Fed({QStringLiteral("Digital_Input_Port9=1\n")});
  QByteArray flood;
  for (int i = 0; i < 2500; ++i) flood += ".REC " + QByteArray::number(i) + "\n";
  Feed(flood);
  EXPECT_EQ(Ran.size(), 2000);
  EXPECT_TRUE(LogContains(QStringLiteral("command lines a second - dropping")));
  Feed("Digital_Input_Port9=1\n");
  EXPECT_EQ(Ran.size(), 2001);
  Advance(1000);
  Feed(".REC again\n");
  EXPECT_EQ(Ran.back(), QStringLiteral(".REC again"));
  EXPECT_TRUE(LogContains(QStringLiteral("500 command line(s) dropped")));
}

TEST_F(LANAdapterLines, LinesWhileStartingUpOrClosingAreDropped) {
  Fed({QStringLiteral("Digital_Input_Port1=1\n")});
  ProgramNotRunning = true;
  Feed("Digital_Input_Port1=1\n.REC x\n");
  ProgramNotRunning = false;
  EXPECT_TRUE(Ran.isEmpty());
}

// ---- time code in ----

TEST_F(LANAdapterLines, TimeCodeReadingChasesTheTransport) {
  Fed({QStringLiteral("MIDI:mtc=0:01:05.250\n")});
  Device().SetEnableTimeCodeReading(true);
  Feed("MIDI:mtc=0:01:05.250\n");
  EXPECT_EQ(T->TimeCodePlayposition(), 652'500'000) << Device().TimeCodeInfoStr().toStdString();
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(Ran.isEmpty());  // time code matches no input
}

TEST_F(LANAdapterLines, TimeCodeWithReadingOffIsIgnoredAndStillMatched) {
  Fed({QStringLiteral("MIDI:mtc=0:01:05.250\n")});
  Feed("MIDI:mtc=0:01:05.250\n");
  EXPECT_EQ(Device().TimeCodeInfoStr(), QStringLiteral("timecode ignored..."));
  EXPECT_EQ(T->TimeCodeEventNr(), 0);
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC 0")});
}

TEST_F(LANAdapterLines, TimeCodeWithAColonBeforeTheMillisecondsIsRead) {
  Fed({});
  Device().SetEnableTimeCodeReading(true);
  Feed("MIDI:mtc=0:01:05:250\n");
  EXPECT_EQ(T->TimeCodePlayposition(), 652'500'000);
}

TEST_F(LANAdapterLines, MmcTimeCodeOnlyMovesThePosition) {
  Fed({});
  Device().SetEnableTimeCodeReading(true);
  Feed("MIDI:mtc-mmc=0:00:10.000\n");
  EXPECT_EQ(T->TimeCodePlayposition(), 100'000'000);
  EXPECT_NE(T->Status(), msPlaying);
  EXPECT_EQ(Device().TimeCodeInfoStr(), QStringLiteral("Adjusting position..."));
}

TEST_F(LANAdapterLines, FreeTimeCodeReadsTheMaskedHexNumber) {
  Fed({});
  Device().SetEnableFreeTimeCodeReading(true);
  Device().SetFreeTimeCodeBaseString(QStringLiteral("TC="));
  Device().SetFreeTimeCodeFormatString(QStringLiteral("HHHH"));
  Device().SetFreeTimeCodeMultiplicator(10000);
  Advance(100);  // the chase takes one value each 20 ms at most
  Feed("RS232_Dev1:TC=01F4ZZ\n");
  EXPECT_EQ(Device().FreeTimeCodeIncomingTimePosition(), 0x01F4);
  EXPECT_EQ(T->TimeCodeEventNr(), 1);
  EXPECT_EQ(T->TimeCodePlayposition(), 0x01F4 * 10000);
  Feed("RS232_Dev1:TC=ZZ\n");  // no number: not time code
  EXPECT_EQ(T->TimeCodeEventNr(), 1);
}

// ---- time code out ----

TEST_F(LANAdapterLines, ReadingAndSendingExcludeEachOtherAndRequestsGoOutOnce) {
  TQMT_LAN_Adapter_Device& d = Greeted();
  d.SetEnableTimeCodeSending(true);
  d.SetEnableTimeCodeReading(true);
  EXPECT_FALSE(d.EnableTimeCodeSending());
  d.SetEnableTimeCodeSending(true);
  EXPECT_FALSE(d.EnableTimeCodeReading());
  for (int i = 0; i < 3; ++i) Step(1);
  d.SetEnableTimeCodeSending(false);
  for (int i = 0; i < 3; ++i) Step(1);
  ASSERT_TRUE(Until([&] { return Fake.Count("MIDI:mtc_disable\n") == 1; }));
  EXPECT_EQ(Fake.Count("MIDI:mtc_enable\n"), 1);
}

TEST_F(LANAdapterLines, PlayingSendsThePositionEvery100ms) {
  TQMT_LAN_Adapter_Device& d = Greeted();
  d.SetEnableTimeCodeSending(true);
  Step(0);  // the request goes out first, alone
  T->SetPlayPosition(652'500'000);
  Play();
  Step(0);
  Step(99);  // not yet due
  ASSERT_TRUE(Until([&] { return Fake.Count("MIDI:mtc=") == 1; }));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("MIDI:mtc=0:01:05\\.2[5-9]\\d\n")).match(QString::fromLatin1(Fake.Got)).hasMatch())
      << Fake.Got.toStdString();
  Step(1);
  ASSERT_TRUE(Until([&] { return Fake.Count("MIDI:mtc=") == 2; }));
  EXPECT_EQ(Fake.Count("MIDI:mtc-mmc="), 0);  // while playing nothing else goes out
}

TEST_F(LANAdapterLines, StoppedSendsAFullMessageClampedAtZeroPlayingNegativeSendsNothing) {
  TQMT_LAN_Adapter_Device& d = Greeted();
  d.SetEnableTimeCodeSending(true);
  d.SetTimeCodeSendOffsetTime(-1000);
  Step(1);
  Step(1);
  ASSERT_TRUE(Until([&] { return Fake.Count("MIDI:mtc-mmc=0:00:00.000\n") == 1; }));
  Step(5);
  Pump();
  EXPECT_EQ(Fake.Count("MIDI:mtc-mmc="), 1);  // unchanged position: sent once
  Play();
  for (int i = 0; i < 5; ++i) Step(100);
  Pump();
  EXPECT_EQ(Fake.Count("MIDI:mtc="), 0);
}

struct TClampCase {
  const char* Name;
  void (TQMT_LAN_Adapter_Device::*Set)(int32_t);
  int32_t (TQMT_LAN_Adapter_Device::*Get)() const;
  int32_t Low, High;
};
class Clamps : public LANAdapterLines, public testing::WithParamInterface<TClampCase> {};

TEST_P(Clamps, PropertyWritesStayInRange) {
  Make();
  TQMT_LAN_Adapter_Device& d = Device();
  (d.*GetParam().Set)(GetParam().Low - 1);
  EXPECT_EQ((d.*GetParam().Get)(), GetParam().Low);
  (d.*GetParam().Set)(GetParam().High + 1);
  EXPECT_EQ((d.*GetParam().Get)(), GetParam().High);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Clamps,
    testing::Values(
        TClampCase{"PreRoll", &TQMT_LAN_Adapter_Device::SetTimeCodePrerollTime,
                   &TQMT_LAN_Adapter_Device::TimeCodePrerollTime, 0, 500},
        TClampCase{"Tolerance", &TQMT_LAN_Adapter_Device::SetTimeCodeTolerancyTime,
                   &TQMT_LAN_Adapter_Device::TimeCodeTolerancyTime, 100, 5000},
        TClampCase{"Offset", &TQMT_LAN_Adapter_Device::SetTimeCodeOffsetTime,
                   &TQMT_LAN_Adapter_Device::TimeCodeOffsetTime, -5000, 5000},
        TClampCase{"SendOffset", &TQMT_LAN_Adapter_Device::SetTimeCodeSendOffsetTime,
                   &TQMT_LAN_Adapter_Device::TimeCodeSendOffsetTime, -5000, 5000}),
    [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
