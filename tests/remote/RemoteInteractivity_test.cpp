// The interactivity rows against the engine's real value sets (found through the engine's
// lookup hook, as the object and mask devices hold them), on a transport with a live clock.

#include "playback/GlobalMedia_Fakes.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Host.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

using namespace gmmtest;

namespace {

// One millisecond in the units of the transport's clock, so a delay of 250 in a command text moves
// the expected start by 2,500,000.
constexpr int64_t MS = 10'000;

// Value sets made on first lookup, as many values as the engine's devices give each kind.
struct TSets final : IInteractivityValueLookup {
  // Keyed by kind and address. The map owns the sets through pointers, so a reference handed out
  // earlier stays valid when later lookups add entries.
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TQMT_InteractivityValueClass>> Made;
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Kind, int32_t A) override {
    // Indexing inserts an empty entry for a new key, which the next line fills. Later lookups of
    // the same key return that same set with the state it has gathered.
    auto& v = Made[{Kind, A}];
    if (!v) v = std::make_unique<TQMT_InteractivityValueClass>(InteractivityValueClassTypeNumValues(Kind), A, Kind);
    return v.get();
  }
  // Goes through the lookup, so asking for a set that no command reached creates an idle one and
  // enlarges the map. To check that no lookup took place, use Touched instead.
  TQMT_InteractivityValueClass& At(TQMT_InteractivityValueClassType Kind, int32_t A) {
    return *FindInteractivityValue(Kind, A);
  }
  // Counts without inserting, unlike indexing the map, so the check leaves no entry behind.
  bool Touched(TQMT_InteractivityValueClassType Kind, int32_t A) const { return Made.count({Kind, A}) > 0; }
};

struct TStartingHost : IRemoteCommandsHost {
  bool Starting = false;
  bool StartupOrShutdownActive() override { return Starting; }
};

// Registers a host and a value lookup by address, then runs command texts through a manager. Host
// and Sets are declared before M, so they outlive it even if members are destroyed without
// TearDown.
class Interactivity : public GlobalMediaTest {
 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    SetRemoteCommandsHost(&Host);
    SetInteractivityValueLookup(&Sets);
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
    // The live clock runs on the transport's clock; one step makes "now" a real position.
    g_Now += 1000;
    // Tests compare start times exactly with this position plus the delay, so the clock must stand
    // still between here and the command.
    Now = T->LiveClockStreamManager()->GetLiveClockStream(0)->GetPosition();
  }
  void TearDown() override {
    // The manager goes first, while the host and lookup it works with are still registered. Both
    // pointers are then cleared because they refer to members of this fixture.
    M.reset();
    SetInteractivityValueLookup(nullptr);
    SetRemoteCommandsHost(nullptr);
    GlobalMediaTest::TearDown();
  }
  // Passes on the manager's answer: true when a row took the text, false when it was refused.
  bool Run(const QString& Text) { return M->ExecuteCommand(Text, nullptr, false, false); }

  TStartingHost Host;
  TSets Sets;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
  int64_t Now = 0;
};

// What one value of a set holds after a request: in use and its target.
struct TValue {
  bool InUse;
  // Compared only when InUse is true; the 0 beside an unused value is a filler.
  float Soll;
};

struct TValueCase {
  const char* Name;
  const char* Text;
  TQMT_InteractivityValueClassType Kind;
  int32_t Address;
  // May be shorter than the set; values beyond the list are not checked.
  std::vector<TValue> Values;  // of the first values of the set
  int64_t DelayMS;
  TQMT_InteractivityValueCalcType Type;
  // Separate from Type: a text ending in ++ or -- is expected to be relative and still have the
  // type ivctAbs.
  bool Relative;
};

// An empty field swallows the rest. In ColourAdd, 0.5 is the first value, then the remainder
// begins with ';' and becomes the second value, which is unreadable and so 0 but in use. The third
// stays unused, yet the add keyword at the end is still found. Rotation ends the same way: 90,
// then 0 in use, then unused.
const TValueCase kValueCases[] = {
    {"PositionAllThree", ".IA_ObjectPos=5;1;2;3", ivct_Object_Position, 5, {{true, 1}, {true, 2}, {true, 3}}, 0,
     ivctAbs, false},
    {"PositionXOnly", ".IA_ObjectPos=5;1", ivct_Object_Position, 5, {{true, 1}, {false, 0}, {false, 0}}, 0, ivctAbs,
     false},
    // The field after the address begins with ';': the whole rest is X.
    {"EmptyFieldIsNotSkipped", ".IA_ObjectPos=5;;2", ivct_Object_Position, 5, {{true, 0}, {false, 0}, {false, 0}},
     0, ivctAbs, false},
    {"RelativeAnywhere", ".IA_ObjectPos=5;10;0;0;;++", ivct_Object_Position, 5, {{true, 10}, {true, 0}, {true, 0}},
     0, ivctAbs, true},
    {"DelayAndMulLowerCase", ".IA_ObjectScaling=9;2;2;2;250;mul", ivct_Object_Scaling, 9,
     {{true, 2}, {true, 2}, {true, 2}}, 250, ivctMul, false},
    {"ColourAdd", ".IA_ObjectRGB=1;0.5;;1;;add", ivct_Object_RGB, 1, {{true, 0.5f}, {true, 0}, {false, 0}}, 0,
     ivctAdd, false},
    {"Alpha", ".IA_ObjectA=299;0.25;100", ivct_Object_A, 299, {{true, 0.25f}}, 100, ivctAbs, false},
    {"Rotation", ".IA_ObjectRotation=0;90;;", ivct_Object_Rotation, 0, {{true, 90}, {true, 0}, {false, 0}}, 0, ivctAbs,
     false},
    {"MaskPosition", ".IA_MaskPos=3;0.1;0.2", ivct_Mask_Position, 3, {{true, 0.1f}, {true, 0.2f}}, 0, ivctAbs, false},
    // A minus is a sign, two are the relative keyword, also right after a negative value.
    {"NegativeValuesStayAbsolute", ".IA_ObjectPos=5;-1;-2.5;-.5", ivct_Object_Position, 5,
     {{true, -1}, {true, -2.5f}, {true, -0.5f}}, 0, ivctAbs, false},
    {"RelativeDownAfterNegative", ".IA_ObjectPos=5;-1;0;0;--", ivct_Object_Position, 5,
     {{true, -1}, {true, 0}, {true, 0}}, 0, ivctAbs, true},
    {"MaskScaling", ".IA_MaskScaling=3;2;4;--", ivct_Mask_Scaling, 3, {{true, 2}, {true, 4}}, 0, ivctAbs, true},
    {"MaskRotation", ".IA_MaskRotation=3;45", ivct_Mask_Rotation, 3, {{true, 45}}, 0, ivctAbs, false},
    {"ShaderChannelOnly", ".IA_ShaderVar=7;2;0.5", ivct_Shader, 7, {{false, 0}, {false, 0}, {true, 0.5f}, {false, 0}},
     0, ivctAbs, false},
};

class InteractivityValues : public Interactivity, public testing::WithParamInterface<TValueCase> {};

TEST_P(InteractivityValues, RowFeedsItsValueSet) {
  const TValueCase& c = GetParam();
  ASSERT_TRUE(Run(QString::fromLatin1(c.Text)));
  // Finds the set the command filled. Had the command used another kind or address, this would
  // create a fresh idle set, and both the Active check and the final count of one would fail.
  TQMT_InteractivityValueClass& set = Sets.At(c.Kind, c.Address);
  EXPECT_TRUE(set.Active());
  for (size_t i = 0; i < c.Values.size(); ++i) {
    const TQMT_InteractivityValueData v = set.ValueData(int32_t(i));
    EXPECT_EQ(v.FValuesInUse, c.Values[i].InUse) << i;
    // An unused value has no expected target, start or type, so the remaining checks apply to
    // values in use.
    if (!c.Values[i].InUse) continue;
    EXPECT_FLOAT_EQ(v.FValue_Soll, c.Values[i].Soll) << i;
    EXPECT_EQ(v.FStartTime, Now + c.DelayMS * MS) << i;
    EXPECT_EQ(v.FInitValue_Soll, c.Relative) << i;
    EXPECT_EQ(v.FValueCalcType, c.Type) << i;
  }
  // Only the one set of that kind and address was asked.
  EXPECT_EQ(Sets.Made.size(), 1u);
}
// The Name of each row becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Texts, InteractivityValues, testing::ValuesIn(kValueCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// Values and addresses read as Qt reads them, whatever form a controller sends.
TEST_F(Interactivity, FieldsReadAsQtReadsThem) {
  const char* values[] = {"1",  "-1.25", "+2", "+-1", "1e3", "1E-2", "1e400", " 3 ", ".5", "5.",  "-",
                          "1-2", "0x10", "inf", "1,5", "--1", "+",   "00.250", "1e", "-0", "nan"};
  // Each text gets its own address. A second request to a set that is still active would wait in
  // its queue, and the target read back would be the earlier one.
  int32_t a = 0;
  for (const char* v : values) {
    const QString text = QString::fromLatin1(v);
    ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectA=%1;%2").arg(a).arg(text))) << v;
    bool ok = false;
    const double qt = text.trimmed().toDouble(&ok);
    // Text that is not a number, such as 1-2, is still accepted as a value and gives 0. Readable
    // text takes the same conversion to float as the expected value, so the comparison below can
    // be exact.
    const float want = ok ? InteractivityFloat(qt) : 0.0f;
    const float got = Sets.At(ivct_Object_A, a).ValueData(0).FValue_Soll;
    // NaN is unequal to itself, so it needs its own check.
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << v;
    else
      EXPECT_EQ(got, want) << v;
    ++a;
  }
  const std::pair<const char*, int32_t> addresses[] = {{"007", 7}, {" 8", 8}, {"9 ", 9}, {"+10", 10}, {"-0", 0}};
  for (const auto& [text, address] : addresses) {
    ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectPos=%1;1").arg(QString::fromLatin1(text)))) << text;
    // An address read differently would leave this set newly made and idle, so being active proves
    // the number was understood.
    EXPECT_TRUE(Sets.At(ivct_Object_Position, address).Active()) << text;
  }
}

TEST_F(Interactivity, CalculationTypeKeywords) {
  const std::pair<const char*, TQMT_InteractivityValueCalcType> cases[] = {
      {".IA_ObjectPos=1;1;1;1", ivctAbs}, {".IA_ObjectPos=2;1;1;1;ADD", ivctAdd}, {".IA_ObjectPos=3;1;1;1;Mul", ivctMul}};
  // Must follow the addresses written in the texts, 1 to 3 in order, because it is advanced once
  // per case.
  int32_t a = 1;
  for (const auto& [text, type] : cases) {
    ASSERT_TRUE(Run(QString::fromLatin1(text))) << text;
    EXPECT_EQ(Sets.At(ivct_Object_Position, a++).ValueData(0).FValueCalcType, type) << text;
  }
}

TEST_F(Interactivity, ResetEndsTheInputInAnyCase) {
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectPos=5;1;2;3")));
  // Without this precondition the checks after the reset would also pass on a set that had never
  // been fed.
  ASSERT_TRUE(Sets.At(ivct_Object_Position, 5).Active());
  EXPECT_TRUE(Run(QStringLiteral(".IA_ObjectPos=5;reset")));
  EXPECT_FALSE(Sets.At(ivct_Object_Position, 5).Active());
  EXPECT_FALSE(Sets.At(ivct_Object_Position, 5).ValueData(0).FValuesInUse);
}

TEST_F(Interactivity, ARequestToAnActiveSetWaitsWithItsValuesUntilDue) {
  // Creates the set before any command, so its hold time can be changed first; the commands then
  // find this same set.
  TQMT_InteractivityValueClass& set = Sets.At(ivct_Object_Position, 5);
  set.AValue0()[1] = 10.0f;  // the first request stays 10 s
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectPos=5;1;2;3")));
  // Due after 40 ms, well inside the 10 s of the first request, so the set is still active and the
  // request is queued instead of applied.
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectPos=5;7;8;9;40")));
  ASSERT_EQ(set.InputQueueCount(), 1);
  EXPECT_EQ(set.ValueData(0).FNumUpdates, 0);
  float base[3] = {};
  // One millisecond before the due time and the due time itself: Now + 390,000 and Now + 400,000.
  // Together they pin the moment at which the queue is emptied.
  const int64_t before = Now + 39 * MS, due = Now + 40 * MS;
  set.Calculate(base, 3, &before, true);
  EXPECT_EQ(set.InputQueueCount(), 1);
  set.Calculate(base, 3, &due, true);
  EXPECT_EQ(set.InputQueueCount(), 0);
  // Applied with all three values: a request queued without them would update none.
  for (int32_t i = 0; i < 3; ++i) {
    const TQMT_InteractivityValueData v = set.ValueData(i);
    EXPECT_TRUE(v.FValuesInUse) << i;
    EXPECT_EQ(v.FNumUpdates, 1) << i;
    EXPECT_EQ(v.FUpdateTime, due) << i;
  }
}

TEST_F(Interactivity, RGBAFeedsColourAndAlphaAtOneStart) {
  // One text feeds two sets at address 4: 1, 0.5 and 0 go to the colour, 0.75 to the alpha, and
  // the 20 ms delay applies to both.
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectRGBA=4;1;0.5;0;0.75;20")));
  const TQMT_InteractivityValueData r = Sets.At(ivct_Object_RGB, 4).ValueData(0);
  const TQMT_InteractivityValueData g = Sets.At(ivct_Object_RGB, 4).ValueData(1);
  const TQMT_InteractivityValueData a = Sets.At(ivct_Object_A, 4).ValueData(0);
  EXPECT_FLOAT_EQ(r.FValue_Soll, 1.0f);
  EXPECT_FLOAT_EQ(g.FValue_Soll, 0.5f);
  EXPECT_FLOAT_EQ(a.FValue_Soll, 0.75f);
  EXPECT_EQ(r.FStartTime, Now + 20 * MS);
  EXPECT_EQ(a.FStartTime, Now + 20 * MS);
  // Its keywords count only as written: ";add" is a field, not the calculation type.
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectRGBA=6;1;1;1;1;;add")));
  EXPECT_EQ(Sets.At(ivct_Object_RGB, 6).ValueData(0).FValueCalcType, ivctAbs);
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectRGBA=8;1;1;1;1;ADD")));
  EXPECT_EQ(Sets.At(ivct_Object_RGB, 8).ValueData(0).FValueCalcType, ivctAdd);
}

// Texts no row takes, what they log and that no value set was touched.
struct TRefusedCase {
  const char* Name;
  const char* Text;
  const char* Logged;  // nullptr: no "Executed:" line at all
};

// The logged address is the text as the row read it, upper-cased, hence X for x. With
// ShaderChannelMissing the channel field begins with ';', so the whole rest ";0.5" is reported as
// the channel. Address 300 is the first one above the range.
const TRefusedCase kRefusedCases[] = {
    {"PrefixComparesWithCase", ".ia_objectpos=5;1;2;3", nullptr},
    {"AddressAboveRange", ".IA_ObjectA=300;1",
     "Executed: .IA_ObjectA= (Interactivity: Change object alpha): Given address (=300) out of range[0..299]"},
    {"AddressUnreadable", ".IA_MaskPos=x;1;1",
     "Executed: .IA_MaskPos= (Interactivity: Change mask position): Given address (=X) out of range[0..299]"},
    {"RGBAAddressNotANumber", ".IA_ObjectRGBA=x;1;1;1;1", nullptr},
    {"RGBAAddressNegative", ".IA_ObjectRGBA=-1;1;1;1;1",
     "Executed: .IA_ObjectRGBA= (Interactivity: Change object color and alpha-channel): Given address (=-1) out of "
     "range[0..299]"},
    {"ShaderChannelMissing", ".IA_ShaderVar=7;;0.5",
     "Executed: .IA_ShaderVar= (Interactivity: Change shader variable): Given channel (=;0.5) out of range[0..199]"},
    {"ShaderChannelBeyondValues", ".IA_ShaderVar=7;200;0.5",
     "Executed: .IA_ShaderVar= (Interactivity: Change shader variable): Given channel (=200) out of range[0..199]"},
};

class InteractivityRefused : public Interactivity, public testing::WithParamInterface<TRefusedCase> {};

TEST_P(InteractivityRefused, NoRowTakesIt) {
  const TRefusedCase& c = GetParam();
  EXPECT_FALSE(Run(QString::fromLatin1(c.Text)));
  if (c.Logged != nullptr)
    EXPECT_TRUE(g_Log->Has(QString::fromLatin1(c.Logged))) << g_Log->All().toStdString();
  else
    EXPECT_FALSE(LogContains(QStringLiteral("Executed: "))) << g_Log->All().toStdString();
  // A refused text may have caused a lookup, so sets may exist here; what counts is that none
  // became active.
  for (const auto& [key, set] : Sets.Made) EXPECT_FALSE(set->Active()) << key.first << " " << key.second;
}
INSTANTIATE_TEST_SUITE_P(Texts, InteractivityRefused, testing::ValuesIn(kRefusedCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(Interactivity, RefusedDuringStartupAndWithoutADevice) {
  Host.Starting = true;
  EXPECT_FALSE(Run(QStringLiteral(".IA_ObjectPos=5;1;2;3")));
  // Touched, not At, because At would itself create the set. The refusal has to come before the
  // lookup.
  EXPECT_FALSE(Sets.Touched(ivct_Object_Position, 5));
  Host.Starting = false;
  // The engine has no device there (the lookup finds nothing): logged, refused.
  SetInteractivityValueLookup(nullptr);
  // The same text again with startup over, so the missing value set is now the reason for the
  // refusal.
  EXPECT_FALSE(Run(QStringLiteral(".IA_ObjectPos=5;1;2;3")));
  EXPECT_TRUE(LogContains(QStringLiteral(": No interactivity value at address (=5)")));
}

TEST_F(Interactivity, ToShowWithoutCommandsTakesTheDefaultsAllInUse) {
  // No command store: the values of no command, scaling's 1 and position's 0, every one in use.
  ASSERT_TRUE(Run(QStringLiteral(".IA_ObjectScaling=2;toshow;50")));
  // Scaling has three values, and each must start at Now + 500,000, the 50 after the keyword being
  // the delay.
  for (int32_t i = 0; i < 3; ++i) {
    const TQMT_InteractivityValueData v = Sets.At(ivct_Object_Scaling, 2).ValueData(i);
    EXPECT_TRUE(v.FValuesInUse);
    EXPECT_FLOAT_EQ(v.FValue_Soll, 1.0f);
    EXPECT_EQ(v.FStartTime, Now + 50 * MS);
  }
}

TEST_F(Interactivity, JumpsFreezeTheOutputFirst) {
  // This test needs the TRemoteCommandsHost implementation in place of the fixture's small one,
  // which answers only the startup question.
  TRemoteCommandsHost host;
  SetRemoteCommandsHost(&host);
  // Drops calls recorded during setup, so the single freeze counted below belongs to this command.
  ClearCalls();
  EXPECT_TRUE(Run(QStringLiteral(".START_0")));
  EXPECT_EQ(CountCalls(QStringLiteral("Visual.Freeze")), 1);
  // The local host ends with this scope, so the fixture's host must be registered again before
  // TearDown destroys the manager. The checks above are EXPECT, which lets a failing test still
  // reach this line.
  SetRemoteCommandsHost(&Host);
}

}  // namespace
