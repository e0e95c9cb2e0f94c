// The command class registry: persistent IDs back to classes in the fixed order, the
// incompatible classes, installing real classes, and the unit's small helpers.

#include "CommandTestSupport.h"

#include "core/Globale_Definitionen_Setup.h"

using namespace cmdtest;

namespace {

struct IDCase {
  int32_t id;
  const char* className;  // nullptr: the default comes back
};
class CommandRegistryLookup : public testing::TestWithParam<IDCase> {};

}  // namespace

// Guards against IDs answered by the wrong class, incompatible classes becoming loadable, or
// the base class being taken for a registered one.
TEST_P(CommandRegistryLookup, FindsTheFirstRegisteredClass) {
  CommandClassRegistry_Init();
  TCustomCommandClass c = ClassFromCommandClassID(GetParam().id, nullptr);
  if (GetParam().className == nullptr) {
    EXPECT_EQ(c, nullptr);
  } else {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ClassName(), QString::fromLatin1(GetParam().className));
    EXPECT_EQ(CommandClassID_Of(c), GetParam().id);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandRegistryLookup,
                         testing::Values(IDCase{13, "TLumaVISOObjectLoadObjectCommand"}, IDCase{2, "TWaveReferenceCommand"},
                                         IDCase{200, "TLumaVISOAudioVolumeCommand"}, IDCase{5, "TPCOMLampCommand"},
                                         IDCase{88, "TDMXFadeValueCommand"}, IDCase{83, "TPCOMIRCommand"}, IDCase{1, nullptr}, IDCase{-1, nullptr},
                                         IDCase{120, nullptr}));

// Guards against the tables losing their order, names or track classes.
TEST(CommandRegistry, TablesInOrderWithTheirAnswers) {
  CommandClassRegistry_Init();
  const auto& reg = RegisteredCommandClasses();
  ASSERT_EQ(reg.size(), 54u);
  EXPECT_EQ(reg.front()->CommandClass_GUID(), 2);
  EXPECT_EQ(reg[44]->CommandClass_GUID(), 200);
  EXPECT_EQ(reg[12]->CommandName(), QStringLiteral("Object: Load-object"));
  EXPECT_EQ(reg[12]->CommandSpurTypInfo(), QStringLiteral("lumaVISO-track"));
  EXPECT_EQ(SpurControlClassTypeName(reg[12]->SpurControlClass()), QStringLiteral("Screen"));
  EXPECT_EQ(SpurControlClassTypeName(reg[0]->SpurControlClass()), QStringLiteral("Wave"));
  EXPECT_EQ(SpurControlClassTypeName(reg[7]->SpurControlClass()), QStringLiteral("?"));  // a global track
  // The device command classes are loadable: none is left incompatible.
  EXPECT_TRUE(IncompatibleCommandClasses().empty());
  EXPECT_EQ(reg.back()->ClassName(), QStringLiteral("TDMXFadeValueCommand"));
  EXPECT_EQ(reg.back()->CommandSpurTypInfo(), QStringLiteral("DMX-track"));
  EXPECT_EQ(ClassFromCommandClassID(-1, TCustomCommand::StaticClass()), TCustomCommand::StaticClass());
  // Declared classes create nothing until their subsystem installs the real class.
  EXPECT_EQ(reg[0]->Create(nullptr), nullptr);
}

namespace {

class TInstalledWave;
class TInstalledWaveClassInfo : public TCommandClassInfoOf<TInstalledWave, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 2; }
};
class TInstalledWave : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TInstalledWaveClassInfo info(QStringLiteral("TWaveReferenceCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

}  // namespace

// Guards against an installed class taking another class's slot or leaving the order.
TEST(CommandRegistry, InstallReplacesOnlyTheMatchingSlot) {
  CommandClassRegistry_Init();
  TLogCapture log;
  EXPECT_TRUE(CommandClassRegistry_InstallClass(TInstalledWave::StaticClass()));
  EXPECT_EQ(ClassFromCommandClassID(2, nullptr), TInstalledWave::StaticClass());
  EXPECT_EQ(RegisteredCommandClasses().front(), TInstalledWave::StaticClass());
  EXPECT_FALSE(CommandClassRegistry_InstallClass(TTestCommand::StaticClass()));  // ID 900: no slot
  EXPECT_TRUE(log.Contains(QStringLiteral("no slot for class TTestCommand")));
  TCustomCommand* c = ClassFromCommandClassID(2, nullptr)->Create(nullptr);
  ASSERT_NE(c, nullptr);
  delete c;
  CommandClassRegistry_Init();
  EXPECT_NE(ClassFromCommandClassID(2, nullptr), TInstalledWave::StaticClass());
}

// Guards against the log line going out without the subsystem's tag.
TEST(CommandRegistry, LogLineCarriesTheTag) {
  lvtest::TLogCapture log;
  CommandListManagerLog(QStringLiteral("hello"), false, false);
  EXPECT_EQ(log.Texts(QStringLiteral("ORV Commandlist manager")), QStringList{QStringLiteral("hello")});
  EXPECT_EQ(ClipboardMacroFileName(), ClipboardMacroFile);
}
