// Capture-input rules and lists: stored forms, damaged counts, variables, activation identity
// and the command-text tokens.

#include "InteractivityTestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"

#include <functional>

namespace {

class CaptureLists : public testing::Test {
 protected:
  QString Path(const char* Name) { return lvtest::NewTempDir(QStringLiteral("cap")) + QLatin1Char('/') + Name; }
  // Three rules that differ from the defaults in every kind of field, with run-time state set.
  void FillThree(TQMT_CaptureInputCommandList& L) {
    for (int32_t i = 0; i < 3; ++i) {
      TQMT_CaptureInputCommand* r = L.Add();
      r->FInput_ID = 10 + i;
      r->FInput_MaxPixels = 500.5f + float(i);
      r->FInput_StartPosition_Min = {-0.25f, -0.125f};
      r->FInput_AreaMax = {0.75f, 0.875f};
      r->FInput_ReAssignableBeforeDeath = false;
      r->FExecuteString = QStringLiteral(".Obj_Load={A};%1\r\nnext").arg(i);
      r->FExecuteAtLifeEndString = QStringLiteral("end");
      r->FCommandInputVarOperation = ivotShuffle;
      r->FTrigger = true;
      r->FMotionOutputCommandType = cmoctObject_RGB;
      r->FMotionCommandInteractivityCalcType = ivctMul;
      r->FMotionFactorOffsetY = -2.5f;
      r->NumberOfClientReferences = 3;
      r->Used_Input_ID = 4;
      r->NextTriggerTime = 99;
    }
    L.SetZERO_VarsOnActivate(true);
    L.SetVariablesCount(5);
  }
  static void ExpectSameRules(TQMT_CaptureInputCommandList& A, TQMT_CaptureInputCommandList& B) {
    ASSERT_EQ(A.Count(), B.Count());
    for (int32_t i = 0; i < A.Count(); ++i) {
      const TQMT_CaptureInputCommand& a = *A.Commands(i);
      const TQMT_CaptureInputCommand& b = *B.Commands(i);
      EXPECT_EQ(b.FInput_ID, a.FInput_ID);
      EXPECT_EQ(b.FInput_MaxPixels, a.FInput_MaxPixels);
      EXPECT_EQ(b.FInput_StartPosition_Min, a.FInput_StartPosition_Min);
      EXPECT_EQ(b.FInput_StartPosition_Max, a.FInput_StartPosition_Max);
      EXPECT_EQ(b.FInput_AreaMax, a.FInput_AreaMax);
      EXPECT_EQ(b.FInput_ReAssignableBeforeDeath, a.FInput_ReAssignableBeforeDeath);
      EXPECT_EQ(b.FExecuteString, a.FExecuteString);
      EXPECT_EQ(b.FExecuteAtLifeEndString, a.FExecuteAtLifeEndString);
      EXPECT_EQ(b.FCommandInputVarOperation, a.FCommandInputVarOperation);
      EXPECT_EQ(b.FTrigger, a.FTrigger);
      EXPECT_EQ(b.FTriggerCommandOffsetMS, a.FTriggerCommandOffsetMS);
      EXPECT_EQ(b.FMotionOutputCommandType, a.FMotionOutputCommandType);
      EXPECT_EQ(b.FMotionCommandInteractivityCalcType, a.FMotionCommandInteractivityCalcType);
      EXPECT_EQ(b.FMotionFactorOffsetY, a.FMotionFactorOffsetY);
      // Run-time state is not stored.
      EXPECT_EQ(b.NumberOfClientReferences, 0);
      EXPECT_EQ(b.Used_Input_ID, -1);
      EXPECT_EQ(b.NextTriggerTime, 0);
    }
    EXPECT_EQ(B.ZERO_VarsOnActivate(), A.ZERO_VarsOnActivate());
    EXPECT_EQ(B.VariablesCount(), A.VariablesCount());
  }
  void WriteKeyed(const QString& Path, const std::function<void(TSectionItemDatei&)>& Write) {
    TSectionItemDatei f;
    f.SetDateiName(Path);
    f.SetMode(pdmWriting);
    Write(f);
    f.SetMode(pdmIdle);
  }
  void LoadKeyed(const QString& Path, TQMT_CaptureInputCommandList& L) {
    TSectionItemDatei f;
    f.SetDateiName(Path);
    f.SetMode(pdmReading);
    L.LoadData(f, QStringLiteral("Capture"));
  }

  TQMT_CaptureInputCommandsManager Manager;
  lvtest::TLogCapture Log;
};

TEST_F(CaptureLists, KeyedRoundTripOfThreeRules) {
  const QString path = Path("keyed.orv");
  TQMT_CaptureInputCommandList written(&Manager), read(&Manager);
  FillThree(written);
  WriteKeyed(path, [&](TSectionItemDatei& f) { written.WriteData(f, QStringLiteral("Capture")); });
  EXPECT_TRUE(vistest::DocumentText(path).contains(QStringLiteral("Input_ID[2]=12")));
  read.Add();  // loading replaces what the list held
  LoadKeyed(path, read);
  ExpectSameRules(written, read);
}

TEST_F(CaptureLists, BinaryRoundTripOfThreeRules) {
  const QString path = Path("rules.bin");
  TQMT_CaptureInputCommandList written(&Manager), read(&Manager);
  FillThree(written);
  {
    TQMTFileStream f(path, fmCreate);
    written.BinaryWriteData(f);
  }
  TQMTFileStream f(path, fmOpenRead);
  read.BinaryReadData(f);
  ExpectSameRules(written, read);
  EXPECT_EQ(f.Position(), f.Size());
}

TEST_F(CaptureLists, AnOlderFileGivesTheStartWindowFromCentreAndRadius) {
  const QString path = Path("old.orv");
  WriteKeyed(path, [](TSectionItemDatei& f) {
    const QString s = QStringLiteral("Capture");
    f.WriteInteger(s, QStringLiteral("nElements"), 1);
    f.WriteFloat(s, QStringLiteral("Input_Position_x[0]"), 0.2);
    f.WriteFloat(s, QStringLiteral("Input_PositionRadius_x[0]"), 0.1);
  });
  TQMT_CaptureInputCommandList read(&Manager);
  LoadKeyed(path, read);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_FLOAT_EQ(read.Commands(0)->FInput_StartPosition_Min.x, 0.1f);
  EXPECT_FLOAT_EQ(read.Commands(0)->FInput_StartPosition_Max.x, 0.3f);
  // The y window keeps the default half-width around 0.
  EXPECT_FLOAT_EQ(read.Commands(0)->FInput_StartPosition_Min.y, -0.05f);
  EXPECT_FLOAT_EQ(read.Commands(0)->FInput_StartPosition_Max.y, 0.05f);
}

struct DamagedKeyedCase {
  const char* name;
  int64_t elements;
  int64_t variables;
  int32_t wantRules;
  int32_t wantVariables;
};
class DamagedKeyedCounts : public CaptureLists, public testing::WithParamInterface<DamagedKeyedCase> {};

TEST_P(DamagedKeyedCounts, AreRefusedWithALogLine) {
  // Fault (mended): stored counts were trusted, so a damaged file allocated billions of rules.
  const DamagedKeyedCase& k = GetParam();
  const QString path = Path("damaged.orv");
  WriteKeyed(path, [&](TSectionItemDatei& f) {
    f.WriteInteger(QStringLiteral("Capture"), QStringLiteral("nElements"), k.elements);
    f.WriteInteger(QStringLiteral("Capture"), QStringLiteral("VariablesCount"), k.variables);
  });
  TQMT_CaptureInputCommandList read(&Manager);
  read.Add();
  LoadKeyed(path, read);
  EXPECT_EQ(read.Count(), k.wantRules);
  EXPECT_EQ(read.VariablesCount(), k.wantVariables);
  EXPECT_EQ(Log.Contains(QStringLiteral("refused damaged")), k.wantRules == 0 || k.wantVariables == 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, DamagedKeyedCounts,
                         testing::Values(DamagedKeyedCase{"NegativeRules", -1, 2, 0, 2},
                                         DamagedKeyedCase{"HugeRules", 100'001, 2, 0, 2},
                                         DamagedKeyedCase{"HugeVariables", 2, 2'000'000'000, 2, 0},
                                         DamagedKeyedCase{"NegativeVariables", 2, -4, 2, 0}),
                         [](const testing::TestParamInfo<DamagedKeyedCase>& info) { return std::string(info.param.name); });

TEST_F(CaptureLists, ABinaryRuleCountTheBytesCannotHoldLeavesTheListEmpty) {
  const QString path = Path("damaged.bin");
  TQMT_CaptureInputCommandList written(&Manager);
  FillThree(written);
  {
    TQMTFileStream f(path, fmCreate);
    written.BinaryWriteData(f);
    f.SetPosition(0);
    f.WriteInteger(4);  // one rule more than the file holds
  }
  TQMT_CaptureInputCommandList read(&Manager);
  TQMTFileStream f(path, fmOpenRead);
  read.BinaryReadData(f);
  EXPECT_EQ(read.Count(), 0);
  EXPECT_TRUE(Log.Contains(QStringLiteral("refused damaged rule count (4")));
}

TEST_F(CaptureLists, ShrinkingAndGrowingTheVariablesZeroesTheNewEntries) {
  TQMT_CaptureInputCommandList l(&Manager);
  l.SetVariablesCount(4);
  for (int32_t i = 0; i < 4; ++i) {
    l.SetInputVars(i, i + 1);
    l.SetResultVars(i, i + 11);
  }
  l.SetVariablesCount(2);
  l.SetVariablesCount(4);
  EXPECT_EQ(l.InputVars(1), 2);
  EXPECT_EQ(l.ResultVars(1), 12);
  for (int32_t i : {2, 3}) {
    EXPECT_EQ(l.InputVars(i), 0);
    EXPECT_EQ(l.ResultVars(i), 0);
  }
  l.SetInputVars(4, 9);
  EXPECT_EQ(l.InputVars(4), 0) << "outside the count";
}

TEST_F(CaptureLists, EveryActivationGivesANewIdentityAndZeroesWhenAsked) {
  TQMT_CaptureInputCommandList* l = Manager.CommandList_Create();
  l->SetVariablesCount(1);
  l->SetInputVars(0, 5);
  l->Add()->NumberOfClientReferences = 2;
  Manager.SetCurrentCommandList(l);
  const int32_t first = l->CurrentID();
  EXPECT_EQ(l->InputVars(0), 5) << "no zeroing unless asked";
  l->SetZERO_VarsOnActivate(true);
  Manager.SetCurrentCommandList(l);
  EXPECT_NE(l->CurrentID(), first);
  EXPECT_GT(first, 0);
  EXPECT_EQ(l->InputVars(0), 0);
  EXPECT_EQ(l->Commands(0)->NumberOfClientReferences, 0) << "the previous current list's clients are reset";
  Manager.CommandList_Delete(l);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(Manager.CurrentCommandList(), nullptr);
}

struct TokenCase {
  const char* name;
  const char* text;
  int32_t resultVarNr;
  const char* want;
};
class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, ReplaceOnlyTheFirstTokenByAnInteger) {
  TQMT_CaptureInputCommandList l(nullptr);
  l.SetVariablesCount(4);
  l.SetInputVars(3, 40);
  l.SetResultVars(1, 7);
  TQMT_CaptureInputCommand* r = l.Add();
  r->FCommandInputVarNr = 3;
  r->FCommandResultVarNr = GetParam().resultVarNr;
  r->SetUsedCommandAddress(12);
  EXPECT_EQ(r->ConvertAddressVarTokenString(QString::fromLatin1(GetParam().text)), QString::fromLatin1(GetParam().want));
}

INSTANTIATE_TEST_SUITE_P(Texts, Tokens,
                         testing::Values(TokenCase{"Address", "{A}", -1, "12"}, TokenCase{"Plus", "{A3}", -1, "15"},
                                         TokenCase{"Minus", "{a-2}", -1, "10"}, TokenCase{"Unknown", "x{X}y", -1, "xy"},
                                         TokenCase{"OnlyFirst", "{A}{I}", -1, "12{I}"},
                                         TokenCase{"Input", ".Obj={I1};", -1, ".Obj=41;"},
                                         TokenCase{"NoResultVariable", "x{R}y", -1, "xy"},
                                         TokenCase{"ResultVariable", "x{R}y", 2, "x12y"},
                                         TokenCase{"OutsideTextStaysOut", "{A;rm -rf}", -1, "12"},
                                         TokenCase{"ClosingFirst", "}{A}", -1, "}{A}"},
                                         TokenCase{"Empty", "a{}b", -1, "ab"}),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(CaptureRule, TheUsedAddressComesFromTheResultVariableToAdd) {
  TQMT_CaptureInputCommandList l(nullptr);
  l.SetVariablesCount(2);
  TQMT_CaptureInputCommand* r = l.Add();
  r->FCommandAddress = 100;
  r->FCommandResultVarNr = 0;
  r->SetUsedCommandAddress(7);
  EXPECT_EQ(l.ResultVars(0), 7);
  EXPECT_EQ(r->GetUsedCommandAddress(), 7);
  r->FCommandResultVarNrToAdd = 0;
  EXPECT_EQ(r->GetUsedCommandAddress(), 107);
}

}  // namespace
