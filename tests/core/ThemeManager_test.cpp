// Theme manager: a saved theme must bring back exactly the look it was saved from, the list
// must hold each theme once, and a theme that cannot load must leave the look and mark alone.

#include "core/ORV_ThemeManager.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>
#include <optional>
#include <stdexcept>

namespace {

// Fake hooks stand in for the windows and the transport a theme takes its look from, so a test can
// set plain values, run the manager on ini files in a temporary Themes folder and compare the
// values afterwards. The fixture installs the fakes before a test builds its manager and removes
// them in teardown. Saving reads the fakes through the hooks into a file, and activating goes the
// other way, from a file or a built-in into the fakes. The main-window fake calls back into the
// manager, so it records the names and the mark a menu would show.
const QString kGS = QStringLiteral("Global Settings");

struct FakeUI : IThemeUIHook {
  // The first five are the styles the built-in themes ask for. "Custom" belongs to none of them,
  // so a look that starts there differs from any built-in look.
  QStringList styles{"Carbon", "Glow", "Jet", "Amakrits", "Charcoal Dark Slate", "Custom"};
  QString inForce = QStringLiteral("Custom");
  std::array<int32_t, ThemeColorCount> colors{};
  TThemeShadow shadow{false, 1, 2, 3};
  int adapts = 0, dialogUpdates = 0;
  bool throwOnActivate = false;

  QString ApplicationStyleName() const override { return inForce; }
  bool ActivateStyle(const QString& StyleName) override {
    // Throws before any state changes, so the look stays as it was when activation fails this way.
    if (throwOnActivate) throw std::runtime_error("boom");
    // An unknown style is refused before inForce is touched. The match ignores case, but inForce
    // then takes the spelling that was asked for, not the one in the list.
    if (!styles.contains(StyleName, Qt::CaseInsensitive)) return false;
    inForce = StyleName;
    return true;
  }
  int32_t GetThemeColor(TThemeColor Which) const override { return colors[size_t(Which)]; }
  void SetThemeColor(TThemeColor Which, int32_t Color) override { colors[size_t(Which)] = Color; }
  TThemeShadow GetFormShadow() const override { return shadow; }
  void SetFormShadow(const TThemeShadow& Shadow) override { shadow = Shadow; }
  void AdaptAllShadowForms() override { ++adapts; }
  void UpdateDialogTransparency() override { ++dialogUpdates; }
};

struct FakeHint : IThemeHintWindowHook {
  // The numbers differ from those of the form shadow, so values swapped between the two shadows
  // show up in a comparison.
  TThemeShadow shadow{false, 5, 6, 7};
  TThemeShadow GetShadow() const override { return shadow; }
  void SetShadow(const TThemeShadow& Shadow) override { shadow = Shadow; }
};

struct FakeTransport : IThemeTransportHook {
  // The two values differ from each other and from the 255 a built-in theme sets, so a swapped or
  // a skipped write is visible.
  int dialogs = 200, hint = 150;
  int GetTransparency_Dialogs() const override { return dialogs; }
  void SetTransparency_Dialogs(int Value) override { dialogs = Value; }
  int GetTransparency_HintWindow() const override { return hint; }
  void SetTransparency_HintWindow(int Value) override { hint = Value; }
};

struct FakeMainWindow : IThemeMainWindowHook {
  int submenus = 0, fonts = 0, repaints = 0;
  QString markedInMenu;
  QStringList menuNames;
  // The name and the list are read during the call, so the manager must have changed both before
  // it calls. The names are copied out, and each call replaces the earlier ones.
  void Update_ApplicationThemeSubMenu(const TORV_ThemeManager& Manager) override {
    ++submenus;
    markedInMenu = Manager.ActiveThemeName();
    menuNames.clear();
    for (int i = 0; i < Manager.ThemesCount(); ++i) menuNames << Manager.Theme(i);
  }
  void UpdateDGIPFonts() override { ++fonts; }
  void InvalidateEditor() override { ++repaints; }
};

// The look a theme carries, to compare before and after.
struct Look {
  QString style;
  std::array<int32_t, ThemeColorCount> colors;
  TThemeShadow form, hint;
  int dialogs, hintTransparency;
  // Compares member by member, so one differing colour or shadow value makes two looks unequal.
  bool operator==(const Look&) const = default;
};

// Colours a theme falls back to, in the order of TThemeColor, because the tests index a copy with
// the enum value to change one entry.
const std::array<int32_t, ThemeColorCount> kDefaultColors = {
    8421376,   255,       16711935,  -16777203, 8421504,   8421504,   -16777208,
    -16777208, -16777200, -16777200, 536870911, -16777208, -16777203, 8421376};

class ThemeManager : public testing::Test {
 protected:
  void SetUp() override {
    // Settings left open by an earlier test must be closed before the folder changes, or they
    // could carry over into this one.
    CloseGlobalSettings();
    fDir = lvtest::NewTempDir(QStringLiteral("themes"));
    SetGlobalSettingsFolder(fDir, QStringLiteral("lumaVISO_test"));
    // The trailing slash matters: the tests append relative file names directly to this path.
    fThemes = fDir + QStringLiteral("/Themes/");
    QDir().mkpath(fThemes);
    // Gives each colour its own value, 1000 for the first up to 1013 for the last of the 14, so a
    // colour stored under the wrong key is noticed.
    for (int i = 0; i < ThemeColorCount; ++i) ui.colors[size_t(i)] = 1000 + i;
    Log.emplace();
    SetThemeUIHook(&ui);
    SetThemeHintWindowHook(&hint);
    SetThemeTransportHook(&transport);
    SetThemeMainWindowHook(&mainWindow);
  }
  void TearDown() override {
    // The hooks are raw pointers to members of this fixture, so they must be cleared before it is
    // destroyed. A manager local to a test body is already gone by now and still had its hooks
    // while it was being destroyed.
    SetThemeUIHook(nullptr);
    SetThemeHintWindowHook(nullptr);
    SetThemeTransportHook(nullptr);
    SetThemeMainWindowHook(nullptr);
    Log.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // Returns copies, so a look taken before an action is not changed by it.
  Look Current() const {
    return Look{ui.inForce, ui.colors, ui.shadow, hint.shadow, transport.dialogs, transport.hint};
  }
  // Keys holds complete "name=value" lines, since the section header is put in front here. A
  // failed assertion leaves this helper but not the calling test, which runs on with the failure
  // recorded.
  void WriteTheme(const QString& RelPath, const QByteArray& Keys) {
    ASSERT_TRUE(lvtest::WriteFile(fThemes + RelPath, "[Global Settings]\n" + Keys));
  }

  QString fDir, fThemes;
  std::optional<lvtest::TLogCapture> Log;
  FakeUI ui;
  FakeHint hint;
  FakeTransport transport;
  FakeMainWindow mainWindow;
};

TEST_F(ThemeManager, ListsBuiltinsAndFilesOnceInSortedOrder) {
  // A theme listed twice, or listed from a file other than the one it loads, confuses the menu.
  WriteTheme(QStringLiteral("Zebra.ini"), "Application_Style=Glow\nclLocator=1\n");
  // Differs from the first file only in case and folder, so both claim one list entry. The
  // clLocator values 1 and 2 tell which file gets loaded.
  WriteTheme(QStringLiteral("sub/ZEBRA.ini"), "Application_Style=Glow\nclLocator=2\n");
  WriteTheme(QStringLiteral("sub/deeper/alpha.ini"), "Application_Style=Jet\n");
  // Carries the name of a built-in but asks for Jet, so activating that name would give Jet
  // instead of Glow if the file won.
  WriteTheme(QStringLiteral("> ORV Glow.ini"), "Application_Style=Jet\nclLocator=3\n");
  // The extension is matched without regard to case, while the text file below must stay out of
  // the list.
  WriteTheme(QStringLiteral("Upper.INI"), "Application_Style=Jet\n");
  WriteTheme(QStringLiteral("readme.txt"), "");
  TORV_ThemeManager m(fThemes);
  // '>' sorts before the letters, which puts the built-ins first. The rest ignores case: a
  // case-sensitive sort would place "alpha" after "Zebra".
  const QStringList want{"> ORV Amakrits",
                         "> ORV Carbon (default)",
                         "> ORV Charcoal Dark Slate",
                         "> ORV Glow",
                         "> ORV Jet",
                         "alpha",
                         "Upper",
                         "Zebra"};
  QStringList names;
  EXPECT_TRUE(m.ApplyThemesToStrings(names));
  EXPECT_EQ(names, want);
  EXPECT_EQ(mainWindow.menuNames, want);
  EXPECT_EQ(m.ThemesCount(), want.size());
  // An index just below or just past the list gives an empty string.
  EXPECT_EQ(m.Theme(-1), QString());
  EXPECT_EQ(m.Theme(m.ThemesCount()), QString());

  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("zebra")));
  EXPECT_EQ(ui.colors[size_t(TThemeColor::clLocator)], 1);  // the top-level file
  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("> ORV Glow")));
  EXPECT_EQ(ui.inForce, QStringLiteral("Glow"));          // the built-in, not the file
  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("alpha")));  // found in a subfolder, loads from there
  EXPECT_EQ(ui.inForce, QStringLiteral("Jet"));

  // Written after the manager was built, so it can appear only if the call reads the folder again.
  WriteTheme(QStringLiteral("Later.ini"), "");
  EXPECT_TRUE(m.ApplyThemesToStrings(names));
  EXPECT_TRUE(names.contains(QStringLiteral("Later")));
}

TEST_F(ThemeManager, SavedThemeBringsBackTheLookItWasSavedFrom) {
  // These values differ from the fakes' starting values and from what a built-in sets, so neither
  // can pass for a restored look.
  ui.shadow = {true, 90, 12, 6};
  hint.shadow = {false, 70, 4, 2};
  transport.dialogs = 222;
  transport.hint = 111;
  const Look saved = Current();
  TORV_ThemeManager m(fThemes);
  ASSERT_TRUE(m.SaveTheme(QStringLiteral("MyLook.ini")));
  EXPECT_TRUE(QFile::exists(fThemes + QStringLiteral("MyLook.ini")));
  EXPECT_EQ(m.ActiveThemeName(), QStringLiteral("MyLook"));
  EXPECT_EQ(mainWindow.markedInMenu, QStringLiteral("MyLook"));
  EXPECT_TRUE(mainWindow.menuNames.contains(QStringLiteral("MyLook")));

  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("> ORV Jet")));
  // Without this check a load that did nothing would pass, because the look would never have left
  // the saved one.
  ASSERT_NE(Current(), saved);
  const int adapts = ui.adapts, repaints = mainWindow.repaints, fonts = mainWindow.fonts;
  // Asked for in lower case, yet the mark must take the spelling of the file. The counters were
  // read after the Jet activation, so the differences below belong to this load alone: one shadow
  // update, one repaint and one font update.
  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("mylook")));
  EXPECT_EQ(Current(), saved);
  EXPECT_EQ(m.ActiveThemeName(), QStringLiteral("MyLook"));
  EXPECT_EQ(ui.adapts, adapts + 1);
  EXPECT_EQ(mainWindow.repaints, repaints + 1);
  EXPECT_EQ(mainWindow.fonts, fonts + 1);
}

struct PresenceCase {
  bool hintWindow;
  bool transport;
};

// The base fixture takes no parameter, so the parameter interface is added beside it. SetUp has
// installed all the hooks by the time a test body removes some.
class ThemeSaveKeys : public ThemeManager, public testing::WithParamInterface<PresenceCase> {};

// Keys of a window or transport that does not exist would store values nobody had.
TEST_P(ThemeSaveKeys, WritesTheKeysInOrderAndOnlyForWhatExists) {
  if (!GetParam().hintWindow) SetThemeHintWindowHook(nullptr);
  if (!GetParam().transport) SetThemeTransportHook(nullptr);
  TORV_ThemeManager m(fThemes);
  ASSERT_TRUE(m.SaveTheme(QStringLiteral("Keys")));
  // These 19 keys are expected in all four cases: the style, 14 colours and 4 shadow values. The
  // hint window adds 4 and the transport 2, so the full file has 25.
  QStringList want{"Application_Style",
                   "CmdColor_UnSelected",
                   "CmdColor_Selected_Normal",
                   "CmdColor_Selected_DurationZero",
                   "clStreamingMedia_Duration",
                   "clAudioGraphicData_Master",
                   "clAudioGraphicData_Channels",
                   "clFont_InTrack",
                   "clFont_InHeaderPanel",
                   "clFont_InTrackShadow",
                   "clFont_InHeaderPanelShadow",
                   "clFont_InHeaderPanelShadowSurround",
                   "clFont_InHeaderPanelSubtrack",
                   "clFont_InHeaderPanelSubtrackHighlighted",
                   "clLocator",
                   "Global_Shadow_Enabled",
                   "Global_Shadow_Alpha",
                   "Global_Shadow_Rounding",
                   "Global_Shadow_Width"};
  if (GetParam().hintWindow)
    want << "HintWindow_Shadow_Enabled"
         << "HintWindow_Shadow_Alpha"
         << "HintWindow_Shadow_Rounding"
         << "HintWindow_Shadow_Width";
  if (GetParam().transport)
    want << "Transparency_Dialogs"
         << "Transparency_HintWindow";
  // The file is read while the manager still exists, so the save must have reached the disk by the
  // time it returned.
  TQMTIniFile ini(fThemes + QStringLiteral("Keys.ini"));
  EXPECT_EQ(ini.ReadSection(kGS), want);
  EXPECT_EQ(ini.ReadString(kGS, QStringLiteral("Application_Style"), {}), QStringLiteral("Custom"));
  // clLocator is the last colour, index 13, and SetUp gave it 1000 + 13.
  EXPECT_EQ(ini.ReadInteger(kGS, QStringLiteral("clLocator"), 0), 1013);
}

INSTANTIATE_TEST_SUITE_P(ThemeCases, ThemeSaveKeys,
                         testing::Values(PresenceCase{true, true}, PresenceCase{false, true},
                                         PresenceCase{true, false}, PresenceCase{false, false}));

TEST_F(ThemeManager, SavingUnderABuiltinNameWritesNothingButMarksIt) {
  TORV_ThemeManager m(fThemes);
  // The extension has to come off before the name is compared with the built-ins, or this would be
  // written as an ordinary file.
  ASSERT_TRUE(m.SaveTheme(QStringLiteral("> ORV Jet.ini")));
  EXPECT_EQ(QDir(fThemes).entryList(QDir::Files), QStringList());
  EXPECT_EQ(m.ActiveThemeName(), QStringLiteral("> ORV Jet"));
}

TEST_F(ThemeManager, SavedFileNameKeepsItsDotsAndLandsInTheThemesFolder) {
  // Cutting the extension twice made "My.Look" a theme "My"; a ':' in a folder name kept the
  // folder in the theme name and wrote outside the Themes folder.
  TORV_ThemeManager m(fThemes);
  // Of the given path only the file name counts. One extension is cut, so "My.Look.ini" becomes
  // "My.Look".
  ASSERT_TRUE(m.SaveTheme(fDir + QStringLiteral("/elsewhere/My.Look.ini")));
  EXPECT_TRUE(QFile::exists(fThemes + QStringLiteral("My.Look.ini")));
  EXPECT_EQ(m.ActiveThemeName(), QStringLiteral("My.Look"));
  ASSERT_TRUE(m.SaveTheme(fDir + QStringLiteral("/odd:folder/Night.ini")));
  EXPECT_TRUE(QFile::exists(fThemes + QStringLiteral("Night.ini")));
  EXPECT_FALSE(QDir(fDir + QStringLiteral("/odd:folder")).exists());
  QStringList names;
  m.ApplyThemesToStrings(names);
  EXPECT_TRUE(names.contains(QStringLiteral("My.Look")));
  EXPECT_TRUE(names.contains(QStringLiteral("Night")));
}

TEST_F(ThemeManager, ASaveThatCannotBeWrittenIsNotReportedAsDone) {
  ASSERT_TRUE(QDir(fThemes).removeRecursively());
  // A plain file now sits where the folder was, so nothing can be created below that path. Unlike
  // cleared permission bits, this also stops a process running as root.
  ASSERT_TRUE(lvtest::WriteFile(fDir + QStringLiteral("/Themes"), "not a folder"));
  TORV_ThemeManager m(fThemes);
  // A non-empty mark lets the test tell a mark that was kept from one that was cleared. A failed
  // save keeps it, whereas a failed activation empties it.
  m.SetActiveThemeName(QStringLiteral("Before"));
  EXPECT_FALSE(m.SaveTheme(QStringLiteral("Lost")));
  EXPECT_EQ(m.ActiveThemeName(), QStringLiteral("Before"));
  QStringList names;
  m.ApplyThemesToStrings(names);
  EXPECT_FALSE(names.contains(QStringLiteral("Lost")));
}

TEST_F(ThemeManager, ThemeWhoseStyleIsMissingLoadsNothingButReappliesShadows) {
  // The colour and the alpha are valid and differ from the current ones, so they would show if
  // anything were applied before the style was refused.
  WriteTheme(QStringLiteral("Broken.ini"),
             "Application_Style=NoSuchStyle\nclLocator=5\nGlobal_Shadow_Alpha=9\n");
  TORV_ThemeManager m(fThemes);
  const Look before = Current();
  const int adapts = ui.adapts, dialogs = ui.dialogUpdates;
  EXPECT_FALSE(m.ActivateTheme(QStringLiteral("Broken")));
  EXPECT_EQ(Current(), before);
  EXPECT_EQ(m.ActiveThemeName(), QString());
  EXPECT_EQ(ui.adapts, adapts + 1);
  EXPECT_EQ(ui.dialogUpdates, dialogs + 1);
}

TEST_F(ThemeManager, MissingKeysTakeTheirDefaultsAndOutOfRangeValuesAreClamped) {
  WriteTheme(QStringLiteral("Sparse.ini"),
             "Application_Style=Glow\nCmdColor_Selected_Normal=123\nGlobal_Shadow_Alpha=300\n"
             "Transparency_Dialogs=-5\n");
  ui.shadow = {true, 50, 11, 4};
  const TThemeShadow hintBefore = hint.shadow;
  TORV_ThemeManager m(fThemes);
  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("Sparse")));
  // Missing keys fall back in two ways. Colours take the fixed defaults, while shadow and
  // transparency values stay as they are: rounding and width keep 11 and 4, and the hint
  // transparency keeps 150. Present values are clamped, so alpha 300 becomes 255 and transparency
  // -5 becomes 0.
  auto want = kDefaultColors;
  want[size_t(TThemeColor::CmdColor_Selected_Normal)] = 123;
  EXPECT_EQ(ui.colors, want);
  EXPECT_EQ(ui.shadow, (TThemeShadow{true, 255, 11, 4}));
  EXPECT_EQ(hint.shadow, hintBefore);
  EXPECT_EQ(transport.dialogs, 0);
  EXPECT_EQ(transport.hint, 150);
}

// The asked name and the resulting name are separate because a built-in is found whatever the
// case, yet marked in its own spelling: "> orv amakrits" gives "> ORV Amakrits".
struct BuiltinCase {
  const char* asked;
  const char* name;
  const char* style;
  int32_t unselected;
};

class ThemeBuiltin : public ThemeManager, public testing::WithParamInterface<BuiltinCase> {};

TEST_P(ThemeBuiltin, AppliesItsStyleAndTheDefaultLook) {
  TORV_ThemeManager m(fThemes);
  ASSERT_TRUE(m.ActivateTheme(QString::fromLatin1(GetParam().asked)));
  auto colors = kDefaultColors;
  colors[size_t(TThemeColor::CmdColor_UnSelected)] = GetParam().unselected;
  // A built-in sets everything, with the same shadow for the forms and the hint window and 255 for
  // both transparencies. Nothing from SetUp may survive, unlike with a sparse file.
  const TThemeShadow shadow{true, 100, 16, 8};
  EXPECT_EQ(Current(), (Look{QString::fromLatin1(GetParam().style), colors, shadow, shadow, 255, 255}));
  EXPECT_EQ(m.ActiveThemeName(), QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(ThemeCases, ThemeBuiltin,
                         testing::Values(BuiltinCase{"> ORV Carbon (default)", "> ORV Carbon (default)",
                                                     "Carbon", 8421376},
                                         BuiltinCase{"> ORV Glow", "> ORV Glow", "Glow", 8421376},
                                         BuiltinCase{"> ORV Jet", "> ORV Jet", "Jet", 8421376},
                                         BuiltinCase{"> orv amakrits", "> ORV Amakrits", "Amakrits", 8421376},
                                         BuiltinCase{"> ORV Charcoal Dark Slate", "> ORV Charcoal Dark Slate",
                                                     "Charcoal Dark Slate", 12632256}));

TEST_F(ThemeManager, FailedActivationLeavesNoThemeMarked) {
  // The menu must not keep marking a theme whose look is no longer in force.
  TORV_ThemeManager m(fThemes);
  ASSERT_TRUE(m.ActivateTheme(QStringLiteral("> ORV Glow")));
  EXPECT_FALSE(m.ActivateTheme(QStringLiteral("Nowhere")));
  EXPECT_EQ(m.ActiveThemeName(), QString());
  EXPECT_EQ(mainWindow.markedInMenu, QString());
  EXPECT_FALSE(m.ActivateTheme(QString()));

  // The theme is still a known built-in, but its style is now refused, which is a different
  // failure from the unknown name above.
  ui.styles.removeAll(QStringLiteral("Jet"));
  const Look before = Current();
  EXPECT_FALSE(m.ActivateTheme(QStringLiteral("> ORV Jet")));  // its style is not installed
  EXPECT_EQ(Current(), before);
  EXPECT_EQ(m.ActiveThemeName(), QString());
}

TEST_F(ThemeManager, AnExceptionInTheLookIsLoggedAndGivesFalse) {
  TORV_ThemeManager m(fThemes);
  ui.throwOnActivate = true;
  EXPECT_FALSE(m.ActivateTheme(QStringLiteral("> ORV Glow")));
  // The entry carries both the theme name and the exception's own text, so a failed load can be
  // traced to its cause.
  EXPECT_TRUE(
      Log->Has(QStringLiteral("TORV_ThemeManager_Theme.LoadTheme(> ORV Glow) exception: boom")));
  EXPECT_EQ(m.ActiveThemeName(), QString());
}

TEST_F(ThemeManager, ActiveNameComesFromTheSettingsAndGoesBackAtTheEnd) {
  // Must be stored before the manager is built, because the constructor takes its active name from
  // here.
  GlobalSettings_WriteString(kGS, QStringLiteral("Application_Theme"), QStringLiteral("Zebra"));
  {
    // The inner block ends the manager's life, and its destructor writes the name back, so the
    // setting is read after the brace.
    TORV_ThemeManager m(fThemes);
    EXPECT_EQ(m.ActiveThemeName(), QStringLiteral("Zebra"));
    const int submenus = mainWindow.submenus;
    m.SetActiveThemeName(QStringLiteral("ZEBRA"));  // same name: no menu rebuild
    EXPECT_EQ(mainWindow.submenus, submenus);
    m.SetActiveThemeName(QStringLiteral("Other"));
    EXPECT_EQ(mainWindow.submenus, submenus + 1);
    EXPECT_EQ(mainWindow.markedInMenu, QStringLiteral("Other"));
  }
  EXPECT_EQ(GlobalSettings_ReadString(kGS, QStringLiteral("Application_Theme"), {}), QStringLiteral("Other"));
  {
    TORV_ThemeManager m(fThemes);
    m.ActiveThemeNameReset();
    EXPECT_EQ(m.ActiveThemeName(), QString());
  }
  // The default "x" tells a stored empty name from a missing key, which would read as "x".
  EXPECT_EQ(GlobalSettings_ReadString(kGS, QStringLiteral("Application_Theme"), QStringLiteral("x")),
            QString());
}

}  // namespace
