// Transport settings: values that do not come back from the settings or project file, the
// clamps and version conversions of old files, a 64-bit length that wraps in its 32-bit key,
// an activation that stops the show for nothing (or applies nothing), the drive list and the
// macro's address check.

#include "playback/GlobalMedia_Fakes.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Settings.h"

#include <QListWidget>

namespace gmmtest {
namespace {

// Fixture that gives each test its own temporary settings file. The helpers write a settings or
// project file and load it back through a separate file object, so a test sees what the file holds
// and not what is still in memory.
class GlobalMediaSettings : public GlobalMediaTest {
 protected:
  void SetUp() override {
    // Close, redirect, then build. Settings still open from before would belong to the old folder,
    // and the base SetUp comes last so that whatever it reads from the settings comes from the
    // temporary folder.
    CloseGlobalSettings();
    Dir = lvtest::NewTempDir(QStringLiteral("gmm-settings"));
    SetGlobalSettingsFolder(Dir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
    IniPath = Dir + QStringLiteral("/lumaVISO_test.INI");
    GlobalMediaTest::SetUp();
  }
  void TearDown() override {
    // The base goes down first, while the temporary folder is still set, so anything written
    // during teardown stays out of the real settings.
    GlobalMediaTest::TearDown();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  // Replaces the settings file; the next access reads it.
  void WriteIni(const QByteArray& Text) {
    CloseGlobalSettings();
    // ASSERT leaves only this helper, not the calling test. A failed write is reported, but the
    // test still runs on to its own checks.
    ASSERT_TRUE(lvtest::WriteFile(IniPath, Text));
  }
  QString ProjectPath(const QString& Name) const { return Dir + QLatin1Char('/') + Name; }
  // Fill may write only between PrepareWriting and ResetMode. The file object is local, so nothing
  // of it is left when LoadProject opens the same path.
  void WriteProject(const QString& Path, const std::function<void(TSectionItemDatei&)>& Fill) {
    TSectionItemDatei d;
    d.SetDateiName(Path);
    ASSERT_TRUE(d.PrepareWriting());
    Fill(d);
    d.ResetMode();
  }
  TProjectSettings LoadProject(const QString& Path, double Version = 5.80) {
    TSectionItemDatei d;
    d.SetDateiName(Path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns the loaded settings.
    EXPECT_TRUE(d.PrepareReading());
    // Must stand after PrepareReading and before LoadValues: it replaces the version for this
    // load, and the conversions depend on it. A Grid_Length of 5,000,000 stays as it is at 5.80
    // but loads as 10,000,000 at 4.5.
    d.Version_Merker = Version;
    TProjektSettingsClass loaded;
    loaded.LoadValues(d);
    d.ResetMode();
    return loaded.ProjectSettings;
  }
  QString Dir, IniPath;
};

TEST_F(GlobalMediaSettings, TheProgramWideSectionComesBackAsSaved) {
  // Settings that do not come back reset the operator's choices at every start.
  TGlobalMediaManagerSettings& g = T->GlobalSettings;
  g.MaxVersions = 5;
  g.Transparency_Dialogs = 200;
  g.Transparency_HintWindow = 100;
  g.AFD_Volume = 300;
  g.AFD_FDStart = -2000;
  g.AFD_FDEnd = 10;
  g.AFD_FUStart = 20;
  g.AFD_FUEnd = 3000;
  g.ACC_ImageFadeTime = 1500;
  g.ACC_ImageShowTime = 4500;
  g.ACC_FitCommandLengthToVideo = false;
  g.ACC_FitCommandLengthToVideo_MaxLength = 123'456;
  // These two intervals and the drive flags are not fields of GlobalSettings. They go through
  // setters here and need their own reset before the load.
  T->SetUpdatePlayback_FreqeqncyMS(17);
  T->SetQueueIdleAction_FreqeqncyMS(3);
  // Drives are numbered from A = 0, so 4 is E and 2 is C.
  T->AudioGraphicData_AllowedDriveSet(4, true);
  T->AudioGraphicData_AllowedDriveSet(2, false);
  T->SaveSettings();
  CloseGlobalSettings();

  // g is a reference into the transport, so assigning a fresh struct wipes the live settings.
  // Without this the checks below would pass on values left in memory even if LoadSettings read
  // nothing.
  const TGlobalMediaManagerSettings saved = g;
  g = TGlobalMediaManagerSettings{};
  // Other values than the saved 17 and 3, so that only the load can bring those back.
  T->SetUpdatePlayback_FreqeqncyMS(5);
  T->SetQueueIdleAction_FreqeqncyMS(1);
  T->AudioGraphicData_AllowedDriveSet(4, false);
  T->LoadSettings();
  EXPECT_EQ(g.MaxVersions, 5);
  EXPECT_EQ(g.Transparency_Dialogs, 200);
  EXPECT_EQ(g.Transparency_HintWindow, 100);
  EXPECT_EQ(g.AFD_Volume, saved.AFD_Volume);
  EXPECT_EQ(g.AFD_FDStart, saved.AFD_FDStart);
  EXPECT_EQ(g.AFD_FDEnd, saved.AFD_FDEnd);
  EXPECT_EQ(g.AFD_FUStart, saved.AFD_FUStart);
  EXPECT_EQ(g.AFD_FUEnd, saved.AFD_FUEnd);
  EXPECT_EQ(g.ACC_ImageFadeTime, 1500);
  EXPECT_EQ(g.ACC_ImageShowTime, 4500);
  EXPECT_FALSE(g.ACC_FitCommandLengthToVideo);
  EXPECT_EQ(g.ACC_FitCommandLengthToVideo_MaxLength, 123'456);
  EXPECT_EQ(T->UpdatePlayback_FreqeqncyMS(), 17);
  EXPECT_EQ(T->QueueIdleAction_FreqeqncyMS(), 3);
  EXPECT_FALSE(T->AudioGraphicData_AllowedDrive(QStringLiteral("C")));  // drive 2 was refused
  // Looks at the raw file because the key name is part of the format: one key per drive number,
  // with 1 for an allowed drive.
  EXPECT_TRUE(lvtest::ReadFile(IniPath).contains("AGD_AutoCreateFor_Drive_4=1"));
}

TEST_F(GlobalMediaSettings, ALengthBeyond32BitsIsStoredClampedNotWrapped) {
  // 5,000,000,000 ms kept its low 32 bits: 705,032,704 ms, a length the user never set.
  T->GlobalSettings.ACC_FitCommandLengthToVideo_MaxLength = 5'000'000'000;
  T->SaveSettings();
  CloseGlobalSettings();
  // Zeroed so that the expected value can only come from the file. The result is the largest
  // signed 32-bit number, 2^31 - 1.
  T->GlobalSettings.ACC_FitCommandLengthToVideo_MaxLength = 0;
  T->LoadSettings();
  EXPECT_EQ(T->GlobalSettings.ACC_FitCommandLengthToVideo_MaxLength, 2'147'483'647);
}

// One settings file as raw text and the four values expected after loading it. A key left out of
// the text stands for a file that never had it, so the expected value is then the default.
struct IniCase {
  const char* text;
  int64_t wantMaxLength;
  int32_t wantUpdate;
  int32_t wantQueue;
  uint8_t wantTransparency;
};
// The base supplies the temporary folder and the transport, WithParamInterface adds GetParam.
// TestWithParam would not fit here, as it brings in testing::Test a second time.
class GlobalMediaSettingsIni : public GlobalMediaSettings, public testing::WithParamInterface<IniCase> {};
TEST_P(GlobalMediaSettingsIni, ClampsAndOldVersions) {
  // Out-of-range values from an edited or old file must be clamped or converted.
  WriteIni(GetParam().text);
  // An explicit load is needed: the transport was set up before this file was written.
  T->LoadSettings();
  // The same number for both files, although the first one says Undo_MaxUndo=10 and the second has
  // no such key. The stored undo limit has no effect.
  EXPECT_EQ(T->GlobalSettings.MaxUndo, 1'073'741'821);
  EXPECT_EQ(T->GlobalSettings.ACC_FitCommandLengthToVideo_MaxLength, GetParam().wantMaxLength);
  EXPECT_EQ(T->UpdatePlayback_FreqeqncyMS(), GetParam().wantUpdate);
  EXPECT_EQ(T->QueueIdleAction_FreqeqncyMS(), GetParam().wantQueue);
  EXPECT_EQ(T->GlobalSettings.Transparency_Dialogs, GetParam().wantTransparency);
}
// First file, version 580: update 2000 is cut to 500, queue -5 is raised to 0, transparency 300
// comes back as 300 - 256 = 44, and the length 1000 is kept. Second file, version 470: the same
// length 1000 becomes 36,000,000, queue 2000 is cut to 1000, and the missing update and
// transparency keys give 5 and 255.
INSTANTIATE_TEST_SUITE_P(
    Files, GlobalMediaSettingsIni,
    testing::Values(IniCase{"[Global Settings]\nSoftware-Version=580\n[GlobalMediamanager_Settings]\nUndo_MaxUndo=10\n"
                            "UpdatePlayback_FreqMS=2000\nQueueIdleAction_FreqeqncyMS=-5\nTransparencyByte_Dialogs=300\n"
                            "ACC_FitCommandLengthToVideo_MaxLength=1000\n",
                            1000, 500, 0, 44},
                    IniCase{"[Global Settings]\nSoftware-Version=470\n[GlobalMediamanager_Settings]\n"
                            "ACC_FitCommandLengthToVideo_MaxLength=1000\nQueueIdleAction_FreqeqncyMS=2000\n",
                            36'000'000, 5, 1000, 255}));

// ---- the project's section ----

TEST_F(GlobalMediaSettings, TheProjectSectionComesBackAsSaved) {
  // A project reopened with other rate limits or grid plays and edits differently.
  TProjektSettingsClass saved;
  // A reference into saved, so the assignments below change the object that SaveValues writes.
  TProjectSettings& s = saved.ProjectSettings;
  s.SyncMode = SyncTo_PCClock;
  // Inside the limits that loading enforces: the minimum may not lie above 0 nor the maximum below
  // 1, as the OutOfRange case further down shows. Values outside them would come back changed and
  // break the comparison.
  s.Playbackrate_Min = -1.0;
  s.Playbackrate_Max = 3.5;
  s.Playbackrate_Backwards_Default = -0.75;
  s.Playbackrate_Vorwards_Slowmotion_Default = 0.125;
  s.Grid_Length = 2'500'000;
  s.Grid_Offset = 40'000;
  s.XFine_Length = 50'000;
  s.YFine_Multiplikator = 0.3;
  s.AFD_Volume = 99;
  s.AFD_FDStart = -500;
  s.AFD_FUEnd = 700;
  s.ACC_ImageFadeTime = 111;
  s.ACC_ImageShowTime = 222;
  s.ACC_FitCommandLengthToVideo = false;
  // Does not fit the 32-bit key, so this is the one field that is expected to come back different.
  s.ACC_FitCommandLengthToVideo_MaxLength = 5'000'000'000;
  const QString path = ProjectPath(QStringLiteral("p.orv"));
  WriteProject(path, [&](TSectionItemDatei& d) { saved.SaveValues(d); });
  CloseGlobalSettings();

  const TProjectSettings loaded = LoadProject(path);
  // Starts from everything that was saved and changes just the clamped length. The single
  // comparison then covers the remaining fields without listing them.
  TProjectSettings want = s;
  want.ACC_FitCommandLengthToVideo_MaxLength = 2'147'483'647;
  EXPECT_TRUE(loaded == want);
  // A failed comparison of whole structs reports only false. These two print the actual values.
  EXPECT_EQ(loaded.Playbackrate_Min, -1.0);
  EXPECT_EQ(loaded.Grid_Offset, 40'000);
}

// One project file, built by fill, and the version it is loaded as. name becomes the last part of
// the test name, so it must be unique and may hold only letters, digits and underscores.
struct ProjectCase {
  const char* name;
  std::function<void(TSectionItemDatei&)> fill;
  double version;
  TSyncMode wantSync;
  double wantMin, wantMax, wantGrid;
};
class GlobalMediaProjectFile : public GlobalMediaSettings, public testing::WithParamInterface<ProjectCase> {};
TEST_P(GlobalMediaProjectFile, DefaultsClampsAndConversions) {
  // Old or damaged project files must load with sane limits.
  const QString path = ProjectPath(QStringLiteral("old.orv"));
  WriteProject(path, GetParam().fill);
  const TProjectSettings loaded = LoadProject(path, GetParam().version);
  EXPECT_EQ(loaded.SyncMode, GetParam().wantSync);
  EXPECT_EQ(loaded.Playbackrate_Min, GetParam().wantMin);
  EXPECT_EQ(loaded.Playbackrate_Max, GetParam().wantMax);
  EXPECT_EQ(loaded.Grid_Length, GetParam().wantGrid);
}
// At namespace scope so that the lambdas below can use it without a capture. They run inside the
// tests, when it has long been constructed.
const QString kGMM = QStringLiteral("GlobalMediaManager");
INSTANTIATE_TEST_SUITE_P(
    Files, GlobalMediaProjectFile,
    testing::Values(
        ProjectCase{"WithoutKeys", [](TSectionItemDatei& d) { d.WriteInteger(QStringLiteral("Other"), QStringLiteral("X"), 1); },
                    5.80, SyncTo_SoundCard, 0.0, 2.0, 10'000'000},
        ProjectCase{"OutOfRange",
                    [](TSectionItemDatei& d) {
                      // Not a known mode, so loading falls back to SyncTo_SoundCard, the same
                      // result as for a missing key.
                      d.WriteInteger(kGMM, QStringLiteral("Syncmode"), 7);
                      // A minimum above 0 is pulled down to 0.0, so standstill always stays within
                      // the range.
                      d.WriteFloat(kGMM, QStringLiteral("Playbackrate_Min"), 0.3);
                      // A maximum below 1 is raised to 1.0, so normal speed stays reachable.
                      d.WriteFloat(kGMM, QStringLiteral("Playbackrate_Max"), 0.5);
                      // Kept at this version. The next case stores the same number under version
                      // 4.5 and expects 10,000,000, which is also the default without a key.
                      d.WriteFloat(kGMM, QStringLiteral("Grid_Length"), 5'000'000);
                    },
                    5.80, SyncTo_SoundCard, 0.0, 1.0, 5'000'000},
        ProjectCase{"OldVersionGrid",
                    [](TSectionItemDatei& d) { d.WriteFloat(kGMM, QStringLiteral("Grid_Length"), 5'000'000); }, 4.5,
                    SyncTo_SoundCard, 0.0, 2.0, 10'000'000}),
    [](const testing::TestParamInfo<ProjectCase>& Info) { return std::string(Info.param.name); });

// ---- comparison and activation ----

struct DiffCase {
  // change is applied to one of two objects that start out equal, and same tells whether
  // SameDataAs must still call them equal.
  const char* name;
  std::function<void(TProjektSettingsClass&)> change;
  bool same;
};
// Compares two plain settings objects, so no transport is built.
class GlobalMediaSameData : public testing::TestWithParam<DiffCase> {};
TEST_P(GlobalMediaSameData, ComparesWhatActivationApplies) {
  // A comparison that misses a field skips an activation; one that sees a field not applied stops the show.
  TProjektSettingsClass a, b;
  // Only b is changed, so the result depends on the one field that the case touches.
  GetParam().change(b);
  EXPECT_EQ(a.SameDataAs(&b), GetParam().same);
}
// The cases with true name differences that must be ignored: the sample format and the selection
// of a device. The others change one value each in a different group of settings, so a group left
// out of the comparison fails under its own name.
INSTANTIATE_TEST_SUITE_P(
    Fields, GlobalMediaSameData,
    testing::Values(
        DiffCase{"SampleFormat", [](TProjektSettingsClass& s) { s.WaveMixerSettings.BitsPerSampleFormat = 24; }, true},
        DiffCase{"MainVolume", [](TProjektSettingsClass& s) { s.WaveMixerSettings.MainVolume = 3; }, false},
        DiffCase{"MixerAddressName", [](TProjektSettingsClass& s) { s.WaveMixerSettings.TrackData[7].TrackName = QStringLiteral("B"); }, false},
        DiffCase{"Grid", [](TProjektSettingsClass& s) { s.ProjectSettings.Grid_Length = 3; }, false},
        DiffCase{"ControlTrack", [](TProjektSettingsClass& s) { s.ControlManagerSettings.Enabled = false; }, false},
        DiffCase{"LastObjectDevice",
                 [](TProjektSettingsClass& s) {
                   // v is a copy. The change reaches s only through the setter at the end of the
                   // lambda.
                   TLumaVISOManagerSettings v = s.LumaVISOManagerSettings();
                   // A high index on purpose: a comparison loop that ends too early would miss it.
                   v.ObjectDeviceSettings[299].DevName = QStringLiteral("x");
                   s.SetLumaVISOManagerSettings(v);
                 },
                 false},
        DiffCase{"SelectionOnly",
                 [](TProjektSettingsClass& s) {
                   TLumaVISOManagerSettings v = s.LumaVISOManagerSettings();
                   // Which devices are selected is editing state, so it must not count as a change
                   // of the project.
                   v.ObjectDeviceSettings[3].FSelected = true;
                   s.SetLumaVISOManagerSettings(v);
                 },
                 true},
        DiffCase{"GlobalDevice",
                 [](TProjektSettingsClass& s) {
                   TLumaVISO_GlobalDeviceSettings g;
                   g.FCurvilinearProjection = true;
                   TLumaVISOManagerSettings v = s.LumaVISOManagerSettings();
                   v.GlobalDeviceSettings = &g;
                   s.SetLumaVISOManagerSettings(v);
                 },
                 false}),
    [](const testing::TestParamInfo<DiffCase>& Info) { return std::string(Info.param.name); });

TEST(GlobalMediaSameDataNil, AMissingObjectIsNeverEqual) {
  // Comparing with no object must not read through a null pointer.
  TProjektSettingsClass a;
  EXPECT_FALSE(a.SameDataAs(nullptr));
}

// Activation applies under the playback lock, which needs the program-wide access manager.
class GlobalMediaActivation : public GlobalMediaTest {
 protected:
  // Runs once before the first test of this fixture, and its counterpart once after the last, so
  // all tests here share one access manager.
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  static void TearDownTestSuite() { FreeGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    GlobalMediaTest::SetUp();
    // Binds the settings to the project and then copies the transport's current values. Each test
    // therefore starts with nothing to apply, and Activate(false) acts only on what the test
    // changes itself.
    Settings.FTransportControl = &Control;
    Settings.CopyDataFrom(*T->ProjectSettings);
  }
  TProjektSettingsClass Settings;
};

TEST_F(GlobalMediaActivation, TheBoundProjectsUnchangedSettingsDoNotStopTheShow) {
  // Activating unchanged settings would stop the show for nothing.
  Play();
  // Drops the calls made by Play, so that the log below holds only those of Activate.
  ClearCalls();
  // False means that nothing was applied. The running status, the missing mixer call and the log
  // line confirm it from three sides.
  EXPECT_FALSE(Settings.Activate(false));
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(CallsStartingWith(QStringLiteral("Mixer.SetSettings")).isEmpty());
  EXPECT_EQ(CountLog(QStringLiteral("Activating settings of project [show.orv] unchanged: nothing done ;)")), 1);
}

TEST_F(GlobalMediaActivation, AChangedGridStopsAppliesRefreshesAndResumes) {
  // Settings applied while playing, or not resumed, give a half-set or stopped show.
  Play();
  ClearCalls();
  // This difference, like the volume below, is one that SameDataAs sees, so the unforced
  // activation goes ahead.
  Settings.ProjectSettings.Grid_Length = 2'000'000;
  Settings.ProjectLength = 99'000'000;
  Settings.WaveMixerSettings.MainVolume = 42;
  EXPECT_TRUE(Settings.Activate(false));
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_EQ(T->Grid_Length(), 2'000'000);
  EXPECT_EQ(Mixer().FSettings.MainVolume, 42);
  EXPECT_EQ(Control.Project.Length, 99'000'000);
  // Exactly once each: a missing call leaves one part on the old settings, a second one would
  // repeat the work during the interruption.
  for (const char* call : {"PCOM.Outputs(0)", "DMX.Outputs(0)", "Mixer.SetSettings", "PCOM.SetSettings", "DMX.SetSettings",
                           "Control.SetSettings", "Visual.SetSettings", "Renderer.Preset", "Renderer.OutputIdle"})
    EXPECT_EQ(CountCalls(QString::fromLatin1(call)), 1) << call;
  // Compares the first position of both calls in the log: the mixer has to be stopped before it
  // takes new settings.
  EXPECT_LT(g_Calls.indexOf(QStringLiteral("Mixer.Status(Stopped)")), g_Calls.indexOf(QStringLiteral("Mixer.SetSettings")));
  EXPECT_EQ(Visual().Objects[299].UpdateObjectCalls, 1);  // every device refreshed once
  EXPECT_EQ(CountLog(QStringLiteral("Activating settings of project [show.orv] OK")), 1);
  // Forced activation of equal data applies again.
  EXPECT_TRUE(Settings.Activate(true));
}

TEST_F(GlobalMediaActivation, CopyingBackMarksTheProjectModifiedOnlyWhenItDiffers) {
  // Marking unchanged projects modified asks the operator to save for nothing.
  Control.Project.Dirty = false;
  Settings.CopyFromGMM(true);
  EXPECT_FALSE(Control.Project.Dirty);
  // Changes the live mixer behind the back of Settings, so the next copy finds 7 against the old
  // volume and has to set the flag.
  Mixer().FSettings.MainVolume = 7;
  Settings.CopyFromGMM(true);
  EXPECT_TRUE(Control.Project.Dirty);
  EXPECT_EQ(Settings.WaveMixerSettings.MainVolume, 7);
  EXPECT_EQ(Settings.ProjectLength, Control.Project.Length);
}

TEST_F(GlobalMediaActivation, TheActiveProjectsSettingsObjectIsFound) {
  // Editing the wrong settings object loses the project's settings.
  EXPECT_EQ(T->GetProjectSettingsOfActiveProject(), T->ProjectSettings);
  Control.Settings = &Settings;
  EXPECT_EQ(T->GetProjectSettingsOfActiveProject(), &Settings);
  // Settings dies with this test's fixture, so Control must not go on pointing to it.
  Control.Settings = nullptr;
}

// ---- drives ----

struct FakeDrives : IGMM_DriveInfo {
  int32_t GetDriveType(const QString& Root) override {
    if (Root == QStringLiteral("C:/")) return 3;
    if (Root == QStringLiteral("D:/")) return 5;
    return 1;
  }
  QString GetDriveDescription(const QString& Letter, bool) override {
    // Builds the root in the exact form that GetDriveType compares, "C" becoming "C:/". Any other
    // spelling would count as not existing.
    const int32_t type = GetDriveType(Letter + QStringLiteral(":/"));
    return Letter + (type == 3 ? QStringLiteral(":/ [FIXED (HD)]  System") : type == 5 ? QStringLiteral(":/ [CD-ROM]")
                                                                                      : QStringLiteral(":/ [not existing]"));
  }
};

class GlobalMediaDrives : public GlobalMediaTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, so that drives asked for during setup are already the fake ones,
    // and again after it, so that the defaults computed last are sure to use them.
    SetGMMDriveInfoHook(&Drives);
    GlobalMediaTest::SetUp();
    SetGMMDriveInfoHook(&Drives);
    T->AudioGraphicData_AllowedDrive_SetToDefault();
  }
  FakeDrives Drives;
};

TEST_F(GlobalMediaDrives, DefaultsAllowFixedDrivesAndRefuseCDs) {
  // Overview caches written to a CD drive fail on every file.
  EXPECT_TRUE(T->AudioGraphicData_AllowedDrive(QStringLiteral("C")));
  // Case and whatever follows the letter do not matter: "c:" and a full file path both lead to the
  // flag of C.
  EXPECT_TRUE(T->AudioGraphicData_AllowedDrive(QStringLiteral("c:")));
  EXPECT_TRUE(T->AudioGraphicData_AllowedDrive(QStringLiteral("C:/Music/a.wav")));
  EXPECT_FALSE(T->AudioGraphicData_AllowedDrive(QStringLiteral("D:/")));
  EXPECT_FALSE(T->AudioGraphicData_AllowedDrive(QString()));
  EXPECT_FALSE(T->DriveType_Not_CD(QStringLiteral("D:/")));
  EXPECT_TRUE(T->DriveType_Not_CD(QStringLiteral("C:/")));
  // A path without a drive letter counts as not being on a CD.
  EXPECT_TRUE(T->DriveType_Not_CD(QStringLiteral("/home")));
  // One entry for each letter from A to Z, including drives that do not exist.
  EXPECT_EQ(T->DrivesList().size(), 26);
}

TEST_F(GlobalMediaDrives, OnlyDrivesAToXHaveFlags) {
  // A drive beyond the flags must be refused, not written past the array.
  EXPECT_FALSE(T->AudioGraphicData_AllowedDriveSet(QStringLiteral("Y:"), true));
  EXPECT_FALSE(T->AudioGraphicData_AllowedDrive(QStringLiteral("Z")));
  // 24 is the first number without a flag: A to X are 0 to 23, so Y would be 24. X, used below, is
  // the last one that is accepted.
  EXPECT_FALSE(T->AudioGraphicData_AllowedDriveSet(24, true));
  EXPECT_FALSE(T->AudioGraphicData_AllowedDriveSet(-1, true));
  EXPECT_TRUE(T->AudioGraphicData_AllowedDriveSet(QStringLiteral("X:/"), true));
  EXPECT_TRUE(T->AudioGraphicData_AllowedDrive(QStringLiteral("x")));
}

TEST_F(GlobalMediaDrives, TheCheckListShowsAndTakesBackTheFlags) {
  // A check list that does not map to the flags changes another drive.
  QListWidget list;
  T->AudioGraphicData_DrivesListToCheckListBox(&list);
  // ASSERT, because the rows are used through pointers right after this, and item() gives null for
  // a missing row. The row is the drive number: 2 is C, 3 is D.
  ASSERT_EQ(list.count(), 26);
  EXPECT_EQ(list.item(2)->text(), QStringLiteral("C:/ [FIXED (HD)]  System"));
  EXPECT_EQ(list.item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(list.item(3)->checkState(), Qt::Unchecked);
  list.item(2)->setCheckState(Qt::Unchecked);
  // D is a CD drive and refused by default, but a tick set by the user is taken over all the same.
  list.item(3)->setCheckState(Qt::Checked);
  T->AudioGraphicData_CheckListBoxToDrivesList(&list);
  EXPECT_FALSE(T->AudioGraphicData_AllowedDrive(QStringLiteral("C")));
  EXPECT_TRUE(T->AudioGraphicData_AllowedDrive(QStringLiteral("D")));
  EXPECT_FALSE(T->AudioGraphicData_DrivesListToCheckListBox(nullptr));
}

// ---- collected address infos ----

struct FakeTrackClass : IGMM_SpurControlClass {
  FakeTrackClass(QString Name, int32_t Min, int32_t Max) : FName(std::move(Name)), FMin(Min), FMax(Max) {}
  QString ClassName() const override { return FName; }
  bool InheritsFromCustomSpurControl() const override { return true; }
  int32_t MinAddress() const override { return FMin; }
  int32_t MaxAddress() const override { return FMax; }
  QString SpurTypeDescription() const override { return FName + QStringLiteral(" track"); }
  TCollectedAddressesInfos* CollectedAddressesInfosPTR() override { return &Infos; }
  // The range starts inverted, minimum at FMax and maximum at FMin, so that the first address sets
  // both ends. For 0 to 7 it starts as 7 and 0; adding 3 gives 3 and 3, adding 6 then gives 3 and
  // 6.
  void CollectedAddressesInfosForThisTrackType_Reset(bool) override { Infos = {0, FMax, FMin, {}}; }
  void CollectedAddressesInfosForThisTrackType_AddTo(int32_t A) override {
    ++Infos.NumCmds;
    Infos.MinAddressUsed = std::min(Infos.MinAddressUsed, A);
    Infos.MaxAddressUsed = std::max(Infos.MaxAddressUsed, A);
  }
  // Fixed answers, so a search over the addresses must find two, with 2 as the lowest and 5 as the
  // highest.
  bool ContainsCommands(int32_t A) override { return A == 2 || A == 5; }
  QString FName;
  int32_t FMin, FMax;
  TCollectedAddressesInfos Infos;
};

class GlobalMediaAddressInfos : public GlobalMediaTest {
 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    // Empties the registry first, so that only the three fakes below are checked, in the order in
    // which they are registered.
    FreeRegisteredSpurControlClasses();
    for (FakeTrackClass* c : {&Control_, &Wave, &Object}) RegisterSpurControlClass(c);
  }
  FakeTrackClass Control_{QStringLiteral("TControlSpurControl"), 0, 0};
  FakeTrackClass Wave{QStringLiteral("TWaveSpurControl"), 0, 7};
  FakeTrackClass Object{QStringLiteral("TLumaVISOObjectSpurControl"), 0, 299};
};

TEST_F(GlobalMediaAddressInfos, AMacroIsIncompatibleAtTheFirstTrackTypeBeyondItsAddresses) {
  // A macro inserted with addresses beyond a track type creates commands nobody plays.
  Control_.Infos = {0, 0, 0, {}};
  Wave.Infos = {3, 1, 9, {}};
  Object.Infos = {1, 0, 400, {}};
  QString info;
  // Wave (9 above 7) and Object (400 above 299) both break their limit, but the check ends at the
  // first one and reports only that.
  EXPECT_FALSE(T->CollectedAddressesInfosForAllTrackTypes_AreCompatible(&info));
  // The word appears twice because the fake's description already ends in "track" and the message
  // adds its own.
  EXPECT_EQ(info, QStringLiteral("TWaveSpurControl track track addresses used: 9, Max allowed: 7\r\n"));
  // The limit itself is allowed: 7 of 7 passes, so the check now gets as far as Object.
  Wave.Infos = {3, 1, 7, {}};
  info.clear();
  EXPECT_FALSE(T->CollectedAddressesInfosForAllTrackTypes_AreCompatible(&info));
  EXPECT_EQ(info, QStringLiteral("TLumaVISOObjectSpurControl track track addresses used: 400, Max allowed: 299\r\n"));
  Object.Infos = {1, 0, 299, {}};
  EXPECT_TRUE(T->CollectedAddressesInfosForAllTrackTypes_AreCompatible(nullptr));
  Control_.Infos = {1, 0, 0, {}};
  Control_.FMax = 0;
  // One address beyond a type whose highest is 0. The message then says that such tracks are not
  // allowed, instead of naming a limit.
  Control_.Infos.MaxAddressUsed = 1;
  info.clear();
  EXPECT_FALSE(T->CollectedAddressesInfosForAllTrackTypes_AreCompatible(&info));
  EXPECT_EQ(info, QStringLiteral("TControlSpurControl track tracks not allowed!\r\n"));
}

TEST_F(GlobalMediaAddressInfos, SelectedCommandsAreWrittenAndReadBackPerTrackType) {
  // A macro whose address record does not come back cannot be checked.
  Control.Project.Store.Selected = {{3, &Wave}, {6, &Wave}, {12, &Object}};
  const QString dir = lvtest::NewTempDir(QStringLiteral("gmm-macro"));
  const QString path = dir + QStringLiteral("/m.orv");
  {
    // The block ends the life of the writing object before a second one opens the same file.
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    T->CollectedAddressesInfosForAllTrackTypes_Selectedommands_Write(d, QStringLiteral("Macro"));
    d.ResetMode();
  }
  // Also proves that the numbers checked after the read come from the file and not from the
  // collecting before the write.
  EXPECT_EQ(Wave.Infos.NumCmds, 0);  // reset after writing
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  T->CollectedAddressesInfosForAllTrackTypes_Read(d, QStringLiteral("Macro"));
  EXPECT_EQ(Wave.Infos.NumCmds, 2);
  EXPECT_EQ(Wave.Infos.AddressMin(), 3);
  EXPECT_EQ(Wave.Infos.AddressMax(), 6);
  EXPECT_EQ(Object.Infos.NumCmds, 1);
  EXPECT_EQ(Object.Infos.AddressMax(), 12);
  EXPECT_EQ(Control_.Infos.NumCmds, 0);
}

TEST_F(GlobalMediaAddressInfos, CollectingUsedAddressesAsksTheBoundStore) {
  // Used addresses collected from the wrong store hide objects in use.
  T->CollectedAddressesInfosForTrackType_CollectUsedFor(&Wave);
  EXPECT_EQ(Wave.Infos.NumCmds, 2);
  EXPECT_EQ(Wave.Infos.AddressMin(), 2);
  EXPECT_EQ(Wave.Infos.AddressMax(), 5);
}

TEST_F(GlobalMediaAddressInfos, WithoutARegistryNothingIsCompatibleAndAnEmptyOneAcceptsAll) {
  // Checking against a freed registry must refuse, not crash.
  FreeRegisteredSpurControlClasses();
  // A missing registry refuses, while the empty one created next accepts, since it has no track
  // type that could object.
  EXPECT_FALSE(T->CollectedAddressesInfosForAllTrackTypes_AreCompatible(nullptr));
  CreateRegisteredSpurControlClasses();
  EXPECT_TRUE(T->CollectedAddressesInfosForAllTrackTypes_AreCompatible(nullptr));
  EXPECT_EQ(GetCustomSpurControlClass(0), nullptr);
}

}  // namespace
}  // namespace gmmtest
