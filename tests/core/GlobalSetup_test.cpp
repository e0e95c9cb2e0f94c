// The global set-up: the folder layout under Documents, the first-start migration that never
// overwrites, the renaming of old preset extensions, switches and GUID texts.

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "platform/ORVRegistry.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <QFileInfo>

namespace {

// Points the set-up's Documents, roaming and program paths at a temporary folder, so that
// InitGlobalDefinitions builds its layout and copies files there, and the tests compare the
// resulting globals and files. Those globals belong to the whole process, so a test that needs a
// second program start must call FinalizeGlobalDefinitions before it initialises again. The
// migration and override suites derive from the fixture and run it once per table row. The switch,
// GUID and blank tests at the end need no folders and leave it out.
class GlobalSetup : public testing::Test {
 protected:
  void SetUp() override {
    root = lvtest::NewTempDir(QStringLiteral("setup"));
    paths.Documents = root + QStringLiteral("/Documents");
    paths.RoamingAppData = root + QStringLiteral("/roaming");
    // The last part of this path becomes ProgramName, and its folder is where the first start
    // looks for Configuration and Presets. The program file itself is never created.
    paths.ProgramFile = root + QStringLiteral("/program/lumaVISO_server");
    QDir().mkpath(paths.Documents);
    // Must come before InitGlobalDefinitions, which takes its folders from these paths.
    SetGlobalSetupPathsForTest(paths);
  }
  // Finalizes while the test paths still apply, since this writes the settings file, and only then
  // drops them. It also runs after tests that never initialised, such as the CopyFolderTree one.
  void TearDown() override {
    FinalizeGlobalDefinitions();
    SetGlobalSetupPathsForTest({});
  }
  QString root;
  TGlobalSetupPaths paths;
};

TEST_F(GlobalSetup, CreatesTheFolderLayoutOnce) {
  InitGlobalDefinitions();
  const QString base = paths.Documents + QStringLiteral("/lumaVISO/");
  for (const char* sub : {"Shaders", "Cache", "Projects", "Macros/Clipboard", "Screenshots", "Export", "Logs",
                          "Themes", "Presets/AudioVideoExportPresets", "lumaVISO server/Temp",
                          "lumaVISO server/Configuration", "lumaVISO server/Presets/Warp",
                          "lumaVISO server/Presets/SoftedgeMask", "lumaVISO server/Presets/Multihead",
                          "lumaVISO server/Presets/Reserved Resources", "lumaVISO server/Presets/ORV-NET Adapter",
                          "lumaVISO server/Presets/InputPresets"})
    EXPECT_TRUE(QFileInfo(base + QString::fromLatin1(sub)).isDir()) << sub;
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("Images")));
  EXPECT_EQ(ProgramName, QStringLiteral("lumaVISO_server"));
  EXPECT_EQ(ClipboardMacroFile, base + QStringLiteral("Macros/Clipboard/Clipboard.ORV_Macro"));
  EXPECT_EQ(TempPath, base + QStringLiteral("lumaVISO server/Temp/"));
  const QString logs = LogsFolder;
  // With a different Documents path, a second initialisation that did any work would move
  // LogsFolder below /elsewhere and fail the comparison.
  paths.Documents = root + QStringLiteral("/elsewhere");
  SetGlobalSetupPathsForTest(paths);
  InitGlobalDefinitions();  // a second call does nothing
  EXPECT_EQ(LogsFolder, logs);
}

TEST_F(GlobalSetup, ProfessionalEditionHasItsOwnFolder) {
  // The edition has to be set before initialising because it decides the folder name. It is
  // switched back at once for the tests that follow, and EditionFolder must keep the value it got
  // during the initialisation.
  SetEdition(TEdition::Professional);
  InitGlobalDefinitions();
  SetEdition(TEdition::Server);
  EXPECT_TRUE(EditionFolder.endsWith(QStringLiteral("/lumaVISO professional/")));
  EXPECT_TRUE(QFileInfo(ConfigurationFolder).isDir());
}

// One row says whether an earlier per-user Configuration exists, and which file must and must not
// arrive because of it.
struct MigrationCase {
  bool oldEditionFiles;
  const char* wantFile;      // below the edition folder
  const char* absentFile;    // must not be there
};
class GlobalSetupMigration : public GlobalSetup, public testing::WithParamInterface<MigrationCase> {};

// The program folder offers a Configuration and a Warp preset in both rows. With old.txt under
// roaming, Configuration comes from there and fromprogram.txt must stay out, yet the preset still
// arrives from the program folder. Without old.txt, both come from the program folder.
TEST_P(GlobalSetupMigration, FirstStartCopiesFromOneSourceOnly) {
  const QString program = root + QStringLiteral("/program/");
  ASSERT_TRUE(lvtest::WriteFile(program + QStringLiteral("Configuration/fromprogram.txt"), "p"));
  ASSERT_TRUE(lvtest::WriteFile(program + QStringLiteral("Presets/Warp/w.ORV_Warp"), "w"));
  if (GetParam().oldEditionFiles) {
    ASSERT_TRUE(lvtest::WriteFile(paths.RoamingAppData + QStringLiteral("/ORV/lumaVISO server/Configuration/old.txt"),
                                  "o"));
  }
  InitGlobalDefinitions();
  EXPECT_TRUE(QFileInfo::exists(EditionFolder + QString::fromLatin1(GetParam().wantFile)));
  EXPECT_FALSE(QFileInfo::exists(EditionFolder + QString::fromLatin1(GetParam().absentFile)));
  EXPECT_TRUE(QFileInfo::exists(EditionPresetsFolder + QStringLiteral("Warp/w.ORV_Warp")));
  FinalizeGlobalDefinitions();  // writes the settings file: the next start is not a first start
  // Copying never overwrites, so a repeated migration would go unnoticed while the preset is still
  // there. Once it is deleted, a second copy would bring it back and fail the last check.
  QFile::remove(EditionPresetsFolder + QStringLiteral("Warp/w.ORV_Warp"));
  InitGlobalDefinitions();
  EXPECT_FALSE(QFileInfo::exists(EditionPresetsFolder + QStringLiteral("Warp/w.ORV_Warp")));
}
INSTANTIATE_TEST_SUITE_P(Sources, GlobalSetupMigration,
                         testing::Values(MigrationCase{true, "Configuration/old.txt", "Configuration/fromprogram.txt"},
                                         MigrationCase{false, "Configuration/fromprogram.txt", "Configuration/old.txt"}));

TEST_F(GlobalSetup, SettingsOfTheCoreAreKeptAcrossRuns) {
  InitGlobalDefinitions();
  ASSERT_FALSE(OpenableFileTypes.empty());
  // Rows without an ending are passed over, because the ending identifies the setting that is
  // followed through the restart.
  auto row = std::find_if(OpenableFileTypes.begin(), OpenableFileTypes.end(),
                          [](const TFileTypeDescr& r) { return !r.Ending.isEmpty(); });
  ASSERT_NE(row, OpenableFileTypes.end());
  const QString ending = row->Ending;
  // The opposite of the current value is stored, so the default of a fresh start cannot be
  // mistaken for it.
  const bool linked = !row->LinkedToApplication;
  for (TFileTypeDescr& r : OpenableFileTypes)
    if (r.Ending == ending) r.LinkedToApplication = linked;  // rows of one ending share a key
  TimeFormat = 2;
  Lock_ToolsWindows = true;
  FinalizeGlobalDefinitions();
  // Both globals are moved away from the saved values, so only reading the settings file can bring
  // back 2 and true.
  TimeFormat = 1;
  Lock_ToolsWindows = false;
  InitGlobalDefinitions();
  EXPECT_EQ(TimeFormat, 2);
  EXPECT_TRUE(Lock_ToolsWindows);
  for (const TFileTypeDescr& r : OpenableFileTypes) {
    if (r.Ending == ending) {
      EXPECT_EQ(r.LinkedToApplication, linked) << ending.toStdString();
    }
  }
  Lock_ToolsWindows = false;
}

struct OverrideCase {
  const char* value;     // relative to the test folder; "" leaves the value out
  bool makeFolder;
  const char* wantRel;   // nullptr: the default stays
};
class GlobalSetupOverride : public GlobalSetup, public testing::WithParamInterface<OverrideCase> {};

// The machine-wide value must be in place before InitGlobalDefinitions, which settles
// MacroLibraryFolder. The inner block destroys the registry object before that call.
TEST_P(GlobalSetupOverride, MachineWideMacroFolder) {
  const QString machine = root + QStringLiteral("/machine");
  SetMachineRegistryFolder(machine);
  // Tests the first character, so an empty text writes no value at all, rather than an empty one.
  if (*GetParam().value) {
    TORVRegistry reg;
    reg.SetRootKey(TRegRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ORV Team Halder\\lumaVISO server"), true));
    reg.WriteString(QStringLiteral("ORV Macros"), root + QString::fromLatin1(GetParam().value));
  }
  if (GetParam().makeFolder) QDir().mkpath(root + QStringLiteral("/A/C"));
  InitGlobalDefinitions();
  SetMachineRegistryFolder(QString());
  if (GetParam().wantRel)
    EXPECT_EQ(MacroLibraryFolder, root + QString::fromLatin1(GetParam().wantRel));
  else
    EXPECT_EQ(MacroLibraryFolder, MacrosFolder);
}
// B is never created: /A/B/../C has to be reduced to /A/C, and it counts only if that folder
// exists. The second row lacks the folder and the third lacks the value, so both keep
// MacrosFolder.
INSTANTIATE_TEST_SUITE_P(Values, GlobalSetupOverride,
                         testing::Values(OverrideCase{"/A/B/../C", true, "/A/C"},
                                         OverrideCase{"/A/B/../C", false, nullptr},
                                         OverrideCase{"", true, nullptr}));

// A file already in the target keeps its content, and the result is still true: c.txt stays "old"
// while a/b.txt arrives with its subfolder. False is the answer for an empty or a missing source.
TEST_F(GlobalSetup, CopyFolderTreeNeverOverwrites) {
  const QString src = root + QStringLiteral("/src"), dst = root + QStringLiteral("/dst");
  ASSERT_TRUE(lvtest::WriteFile(src + QStringLiteral("/a/b.txt"), "new"));
  ASSERT_TRUE(lvtest::WriteFile(src + QStringLiteral("/c.txt"), "new"));
  ASSERT_TRUE(lvtest::WriteFile(dst + QStringLiteral("/c.txt"), "old"));
  EXPECT_TRUE(CopyFolderTree(src, dst));
  EXPECT_EQ(lvtest::ReadFile(dst + QStringLiteral("/a/b.txt")), "new");
  EXPECT_EQ(lvtest::ReadFile(dst + QStringLiteral("/c.txt")), "old");
  QDir().mkpath(root + QStringLiteral("/empty"));
  EXPECT_FALSE(CopyFolderTree(root + QStringLiteral("/empty"), dst));
  EXPECT_FALSE(CopyFolderTree(root + QStringLiteral("/missing"), dst));
}

// The files are written after the initialisation because it sets the preset folders. sub/a shows
// that subfolders are searched; for b both names exist, so both files stay as they are.
TEST_F(GlobalSetup, OldPresetExtensionsAreRenamedUnlessTheNewNameExists) {
  InitGlobalDefinitions();
  ASSERT_TRUE(lvtest::WriteFile(WarpPresetsFolder + QStringLiteral("sub/a.ORV Warp"), "a"));
  ASSERT_TRUE(lvtest::WriteFile(WarpPresetsFolder + QStringLiteral("b.ORV Warp"), "old"));
  ASSERT_TRUE(lvtest::WriteFile(WarpPresetsFolder + QStringLiteral("b.ORV_Warp"), "current"));
  ASSERT_TRUE(lvtest::WriteFile(MultiheadPresetsFolder + QStringLiteral("m.ORV MultiHeadPreset"), "m"));
  RenameOldPresetExtensions();
  EXPECT_TRUE(QFileInfo::exists(WarpPresetsFolder + QStringLiteral("sub/a.ORV_Warp")));
  EXPECT_FALSE(QFileInfo::exists(WarpPresetsFolder + QStringLiteral("sub/a.ORV Warp")));
  EXPECT_EQ(lvtest::ReadFile(WarpPresetsFolder + QStringLiteral("b.ORV_Warp")), "current");
  EXPECT_TRUE(QFileInfo::exists(WarpPresetsFolder + QStringLiteral("b.ORV Warp")));
  EXPECT_TRUE(QFileInfo::exists(MultiheadPresetsFolder + QStringLiteral("m.ORV_MultiHeadPreset")));
}

TEST(GlobalSetupSwitches, CaseInsensitiveAndOthersIgnored) {
  SilentStart = false;
  ShowCPUInfos = true;
  // Each flag starts opposite to what its switch would set. show.abc must leave both alone, and
  // .no_cpu_infos must clear only ShowCPUInfos.
  ReadCommandLineSwitches({QStringLiteral("prog"), QStringLiteral("show.abc"), QStringLiteral(".no_cpu_infos")});
  EXPECT_FALSE(SilentStart);
  EXPECT_FALSE(ShowCPUInfos);
  for (const char* s : {".silent_start", ".SCREEN_ONLY"}) {
    // Reset in each round, otherwise the second spelling would pass on the result of the first.
    SilentStart = false;
    ReadCommandLineSwitches({QStringLiteral("prog"), QString::fromLatin1(s)});
    EXPECT_TRUE(SilentStart) << s;
  }
  SilentStart = false;
  ReadCommandLineSwitches({QStringLiteral(".SILENT_START")});  // the program's own name is not a switch
  EXPECT_FALSE(SilentStart);
  // No fixture restores these globals, so the test sets the flag back itself.
  ShowCPUInfos = true;
}

struct GuidCase {
  const char* text;
  const char* want;  // nullptr: the zero GUID
};
class GlobalSetupGuid : public testing::TestWithParam<GuidCase> {};
TEST_P(GlobalSetupGuid, ConvertsOrGivesZero) {
  const QUuid got = TextToGUIDSafe(QString::fromLatin1(GetParam().text));
  if (GetParam().want)
    EXPECT_EQ(got, QUuid(QString::fromLatin1(GetParam().want))) << GetParam().text;
  else
    EXPECT_TRUE(got.isNull()) << GetParam().text;
}
// The second text shows that a GUID is found between other characters. The last one has the right
// length and dashes but ends in Z, which is no hexadecimal digit, so it gives zero like the too
// short {1234}.
INSTANTIATE_TEST_SUITE_P(
    Texts, GlobalSetupGuid,
    testing::Values(GuidCase{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
                    GuidCase{"ID={6B29FC40-CA47-1067-B31D-00DD010662DA} trailing",
                             "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
                    GuidCase{"", nullptr}, GuidCase{"{1234}", nullptr}, GuidCase{"not a guid", nullptr},
                    GuidCase{"{6B29FC40-CA47-1067-B31D-00DD010662DZ}", nullptr}));

// Each blank is replaced by itself: two in a row give two underscores, not one.
TEST(GlobalSetupText, ReplaceBlanks) {
  EXPECT_EQ(ReplaceBlanks(QStringLiteral("a b  c"), QLatin1Char('_')), QStringLiteral("a_b__c"));
}

}  // namespace
