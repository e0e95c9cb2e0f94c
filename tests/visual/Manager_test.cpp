// The visual engine manager: what the transport's factory makes, its settings and project
// values, play status and screensaver, the draw order, and the info line of unprepared frames.
#include "ObjectTestSupport.h"

#include "common/LogCapture.h"
#include "core/Datei_SectionItem.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "render/core/QMT_D3D_Renderer_Adapters.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "visual/LumaVISO_Manager.h"
#include "ui/Progress_Dlg.h"
#include "visual/Visual_Hooks.h"

#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>

using namespace devtest;

namespace {

// A manager on the renderer without a device, beside the object doubles.
class Manager : public ObjectFixture {
 protected:
  // The base fixture comes up first, then the running flag and the antialiasing table, and the
  // manager last, so its constructor already finds them in place. The exchange hands back the old
  // flag for TearDown. The table is filled only when empty because it outlives a single test.
  void SetUp() override {
    ObjectFixture::SetUp();
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    M = std::make_unique<TLumaVISOManager>();
  }
  // Undoes SetUp in reverse: the manager is destroyed while the program still counts as running
  // and the base fixture is still up. Only then does the flag get its earlier value back.
  void TearDown() override {
    M.reset();
    ProgramNotRunning = FNotRunningBefore;
    ObjectFixture::TearDown();
  }
  std::unique_ptr<TLumaVISOManager> M;
  bool FNotRunningBefore = true;
};

TEST_F(Manager, TheTransportsFactoryMakesTheEngineWithEveryDeviceOfEveryAddress) {
  // The fixture's own manager goes first, so the engine made by the factory replaces it. The hooks
  // are in place while the factory is asked and are taken out before the checks, which therefore
  // run without them.
  M.reset();
  InstallVisualHooks();
  TGMMSubManagerFactory factory;
  std::unique_ptr<IGMM_LumaVISOManager> made(factory.CreateLumaVISOManager());
  RemoveVisualHooks();
  ASSERT_NE(made, nullptr);
  auto* m = dynamic_cast<TLumaVISOManager*>(made.get());
  ASSERT_NE(m, nullptr);
  // The first, a middle and the last valid address: the manager answers for 300 of them, 0 to 299.
  for (int32_t a : {0, 150, 299}) {
    EXPECT_NE(m->GetLumaVISO_ObjectDevice(a), nullptr) << a;
    EXPECT_NE(m->GetLumaVISO_SceneDevice(a), nullptr) << a;
    EXPECT_NE(m->GetLumaVISO_MaskCoordsDevice(a), nullptr) << a;
    EXPECT_NE(m->GetLumaVISO_ModifierDevice(a), nullptr) << a;
    EXPECT_NE(m->GetLumaVISO_DuzevDevice(a), nullptr) << a;
    EXPECT_NE(m->GetLumaVISO_FogDevice(a), nullptr) << a;
  }
  // The neighbours just outside the range get null, not the nearest valid device.
  for (int32_t a : {-1, 300}) {
    EXPECT_EQ(m->GetLumaVISO_ObjectDevice(a), nullptr) << a;
    EXPECT_EQ(m->GetLumaVISO_SceneDevice(a), nullptr) << a;
    EXPECT_EQ(m->GetLumaVISO_FogDevice(a), nullptr) << a;
  }
  // The global device does not depend on the address, so even two numbers outside the range lead
  // to the same one.
  EXPECT_EQ(m->GetLumaVISO_GlobalDevice(-5), m->GetLumaVISO_GlobalDevice(1000));
  EXPECT_EQ(m->LumaVISO_ActiveSceneDevice(), m->SceneDevice(0));
  EXPECT_EQ(m->Status(), msStopped);
  EXPECT_FALSE(m->Enabled());
  // All six devices of an address share one record.
  m->ObjectDevice(7)->SetDevName(QStringLiteral("Seven"));
  EXPECT_EQ(m->SceneDevice(7)->GetDevName(), QStringLiteral("Seven"));
  EXPECT_EQ(m->FogDevice(7)->GetDevName(), QStringLiteral("Seven"));
  EXPECT_TRUE(m->SceneDevice(7)->IsCustomSettingsMaster());
  EXPECT_EQ(m->All_ParamsPrepared_Vars.Object_Update_Device_Prepared[7].load(), 0);
  // Before the start the output cannot be switched on.
  m->SetEnabled(true);
  EXPECT_FALSE(m->Enabled());
}

TEST_F(Manager, TheActiveCameraChangesOnlyToAnotherDevice) {
  // Scene device 0 is active from the start, so setting it again is no change, and null is
  // ignored. Both leave the tag alone, while going from 0 to 4 raises it by exactly one.
  const int32_t tag = M->CameraModeChangedTag();
  M->SetLumaVISO_ActiveSceneDevice(nullptr);
  M->SetLumaVISO_ActiveSceneDevice(M->SceneDevice(0));
  EXPECT_EQ(M->CameraModeChangedTag(), tag);
  M->SetLumaVISO_ActiveSceneDevice(M->SceneDevice(4));
  EXPECT_EQ(M->CameraModeChangedTag(), tag + 1);
  EXPECT_EQ(M->LumaVISO_ActiveSceneDevice(), M->SceneDevice(4));
}

TEST_F(Manager, EnablingWithoutAnOutputWindowLeavesTheOutputOffAndSaysSo) {
  lvtest::TLogCapture log;
  // Before this call SetEnabled leaves the output off anyway. After it the attempt really runs and
  // fails for want of a window, which is what the log line shows.
  M->Finished_Initialization();
  M->SetEnabled(true);
  EXPECT_FALSE(M->Enabled());
  EXPECT_FALSE(M->FullScreen());
  EXPECT_TRUE(log.Contains(QStringLiteral("Initializing Screen failed")));
  EXPECT_EQ(log.Count(QStringLiteral("Initializing Screen OK")), 0);
}

TEST_F(Manager, WithoutAVulkanDriverTheOutputAndFullScreenStayOffAndTheFailureIsLogged) {
  // A null array means the variable was not set at all, an empty one that it was set to nothing.
  // The restore at the end needs that difference to choose between unsetenv and setenv.
  const QByteArray before = qgetenv("VK_ICD_FILENAMES");
  // The Vulkan loader takes its list of driver manifests from this variable, so a path that does
  // not exist leaves it without a driver, whatever the machine has installed.
  setenv("VK_ICD_FILENAMES", "/nonexistent/none.json", 1);
  const QString s = QStringLiteral("LumaVISO_Manager");
  // The test itself never calls SetEnabled or SetFullScreen. The attempt that ends up in the log
  // has to come from these stored settings.
  GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
  GlobalSettings_WriteBool(s, QStringLiteral("Fullscreen"), true);
  GlobalSettings_WriteInteger(s, QStringLiteral("CaptureInput_Port"), 0);
  lvtest::TLogCapture log;
  QWindow window;
  M->SetOutputForm(&window);
  M->Finished_Initialization();
  EXPECT_FALSE(M->Enabled());
  EXPECT_FALSE(M->FullScreen());
  EXPECT_TRUE(log.Contains(QStringLiteral("Initializing Screen failed")));
  // The window is a local and goes at the end of the test, while the manager lives until TearDown,
  // so the manager must let go of it here.
  M->SetOutputForm(nullptr);
  if (before.isNull())
    unsetenv("VK_ICD_FILENAMES");
  else
    setenv("VK_ICD_FILENAMES", before.constData(), 1);
}

// ---- settings ----

struct TVersionCase {
  // The settings version handed to ReadGlobalSettings. The two fields after it are the values
  // expected once reading is done, not the stored ones.
  int32_t version;
  bool vsync;
  TThreadPriority priority;
};
class ManagerVersions : public Manager, public testing::WithParamInterface<TVersionCase> {};

TEST_P(ManagerVersions, TheRecordedVersionDecidesWhichKeysStay) {
  const QString s = QStringLiteral("LumaVISO_Manager");
  // Both stored values differ from what an old version ends up with, so the result tells whether
  // the keys were kept or dropped.
  GlobalSettings_WriteBool(s, QStringLiteral("VSync"), false);
  GlobalSettings_WriteInteger(s, QStringLiteral("RenderPriority"), tpLower);
  M->ReadGlobalSettings(GetParam().version);
  EXPECT_EQ(M->FVSync, GetParam().vsync);
  EXPECT_EQ(M->Renderer()->GetRenderPriority(), GetParam().priority);
}

// Versions 0 and 500 lose the stored false and tpLower and get true and tpHighest. Version 513
// keeps the false and raises tpLower to tpNormal. The limit lies somewhere above 500 and at most
// at 513; the table does not pin it down further.
INSTANTIATE_TEST_SUITE_P(Table, ManagerVersions,
                         testing::Values(TVersionCase{0, true, tpHighest}, TVersionCase{500, true, tpHighest},
                                         TVersionCase{513, false, tpNormal}));  // below normal becomes normal

TEST_F(Manager, SettingsAreClampedOnTheWayInAndWrittenBack) {
  const QString s = QStringLiteral("LumaVISO_Manager");
  // Each number lies outside its range, apart from the freeze mode: 600 comes back as 512, 5
  // frames per second as 10, a width of 0 as 1 and -5 cores as 0.
  GlobalSettings_WriteInteger(s, QStringLiteral("FullscreenBrightness"), 600);
  GlobalSettings_WriteInteger(s, QStringLiteral("GlobalFreezeScreenMode"), 3);
  GlobalSettings_WriteInteger(s, QStringLiteral("RenderFPS_Limit"), 5);
  GlobalSettings_WriteInteger(s, QStringLiteral("MaxImageWidth"), 0);
  GlobalSettings_WriteInteger(s, QStringLiteral("UseMultithreading_nCoresNOTtoUse"), -5);
  GlobalSettings_WriteFloat(s, QStringLiteral("ColormanagementShaderStatus_Contrast_G"), 0.75);
  M->ReadGlobalSettings(580);
  EXPECT_EQ(M->Renderer()->FBrightness_FullScreen, 512);
  EXPECT_EQ(M->FGlobalFreezeScreenMode, rfmWaitUntilLoaded);
  EXPECT_EQ(M->Renderer()->FRenderFPS_Limit, 10);
  EXPECT_EQ(M->MaxPictureWidth, 1);
  EXPECT_EQ(M->UseMultithreading_nCoresNOTtoUse(), 0);
  EXPECT_FLOAT_EQ(M->FColormanagementShaderStatus.Contrast_G, 0.75f);

  M->FDEF_RendertargetSize_Width = 1280;
  M->FColormanagementShaderStatus.GammaCorrectionFactor_B = 2.5f;
  M->WriteGlobalSettings();
  EXPECT_EQ(GlobalSettings_ReadInteger(s, QStringLiteral("DEF_RendertargetSize_Width"), 0), 1280);
  // The clamped value is written back, so the 600 stored above is gone afterwards.
  EXPECT_EQ(GlobalSettings_ReadInteger(s, QStringLiteral("FullscreenBrightness"), 0), 512);
  EXPECT_DOUBLE_EQ(GlobalSettings_ReadFloat(s, QStringLiteral("ColormanagementShaderStatus_GammaCorrectionFactor_B"), 0), 2.5);
  // The default given here is true, so a false can only come from a stored key. The other reads
  // use 0 as default for the same reason.
  EXPECT_FALSE(GlobalSettings_ReadBool(s, QStringLiteral("Enabled"), true));
}

TEST_F(Manager, ProjectValuesKeepTheCameraAndADamagedCameraGivesSceneZero) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("p.lvp"));
  // Each use opens its own file object on the same path, so a reading pass depends on what the
  // writing pass left on disk. Going back to pdmIdle ends the access before the next use begins.
  auto use = [&](TSectionItemDateiMode Mode, const std::function<void(TSectionItemDatei&)>& Do) {
    TSectionItemDatei f;
    f.SetDateiName(file);
    f.SetMode(Mode);
    Do(f);
    f.SetMode(pdmIdle);
  };
  M->SetLumaVISO_ActiveSceneDevice(M->SceneDevice(5));
  M->ObjectDevice(12)->SetDevName(QStringLiteral("Twelve"));
  use(pdmWriting, [&](TSectionItemDatei& f) { M->SaveValues(f); });
  // Both values are changed between saving and loading; otherwise the checks would pass even if
  // LoadValues did nothing.
  M->SetLumaVISO_ActiveSceneDevice(M->SceneDevice(0));
  M->ObjectDevice(12)->SetDevName(QStringLiteral("x"));
  use(pdmReading, [&](TSectionItemDatei& f) { M->LoadValues(f); });
  EXPECT_EQ(M->LumaVISO_ActiveSceneDevice(), M->SceneDevice(5));
  EXPECT_EQ(M->ObjectDevice(12)->GetDevName(), QStringLiteral("Twelve"));
  // 300 is one past the last address. Scene 5 is still active at this point, so ending at scene 0
  // shows that the bad number resets the camera and does not just leave it as it was.
  use(pdmWriting, [&](TSectionItemDatei& f) {
    f.WriteInteger(QStringLiteral("LumaVISO_Manager"), QStringLiteral("ActualCamera"), 300);
  });
  use(pdmReading, [&](TSectionItemDatei& f) { M->LoadValues(f); });
  EXPECT_EQ(M->LumaVISO_ActiveSceneDevice(), M->SceneDevice(0));
}

// ---- play status and screensaver ----

class TScreenSaverRecorder final : public IScreenSaverControl {
 public:
  // Each call adds one letter to Calls and one to Busy, so equal positions belong together: "IR"
  // with "B-" would mean that Inhibit ran while busy and Restore did not.
  bool Inhibit() override {
    Calls += 'I';
    Busy += IsSystemBusy() ? 'B' : '-';
    return true;
  }
  bool Restore() override {
    Calls += 'R';
    Busy += IsSystemBusy() ? 'B' : '-';
    return true;
  }
  std::string Calls, Busy;  // Busy: whether the program counted as busy at each call
};

// The steps are set one after another on a fresh manager, which starts as msStopped. The calls,
// the text and the final status are compared after the last step, not in between.
struct TStatusCase {
  const char* name;
  std::vector<TMediaStatus> steps;
  const char* calls;
  const char* text;
  TMediaStatus final;
};
class ManagerStatus : public Manager, public testing::WithParamInterface<TStatusCase> {};

TEST_P(ManagerStatus, StatusChangesShowTheirTextAndKeepTheScreensaverAway) {
  TScreenSaverRecorder recorder;
  SetVisualScreenSaverControl(&recorder);
  for (TMediaStatus s : GetParam().steps) M->SetStatus(s);
  // The recorder is a local, so it is taken out again before it goes.
  SetVisualScreenSaverControl(nullptr);
  EXPECT_EQ(recorder.Calls, GetParam().calls);
  EXPECT_EQ(M->StatusStr(), QString::fromLatin1(GetParam().text));
  EXPECT_EQ(M->Status(), GetParam().final);
}

// Leaving the stopped state inhibits once and coming back restores once: playing then paused gives
// a single "I", playing then stopped gives "IR". msClosed is not taken over, so the status stays
// msStopped and the screensaver is not touched.
INSTANTIATE_TEST_SUITE_P(
    Table, ManagerStatus,
    testing::Values(TStatusCase{"StoppedToPlayingPassesPaused", {msPlaying}, "I", "", msPlaying},
                    TStatusCase{"PlayingToPausedLeavesItOff", {msPlaying, msPaused}, "I", "Paused", msPaused},
                    TStatusCase{"PausedToStoppedRestores", {msPaused, msStopped}, "IR", "Stopped", msStopped},
                    TStatusCase{"PlayingToStoppedRestores", {msPlaying, msStopped}, "IR", "Stopped", msStopped},
                    TStatusCase{"ClosedChangesNothing", {msClosed}, "", "Stopped", msStopped}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- full screen ----

// Guards against a full-screen switch the idle chain runs into while the window and the swap
// chain change: the program counts as busy through both ways of the switch, and not after it.
TEST_F(Manager, TheFullScreenSwitchMarksTheProgramBusyWhileItRuns) {
  // If the program were busy already, a "B" in the recorder would prove nothing about the switch.
  ASSERT_FALSE(IsSystemBusy());
  TScreenSaverRecorder recorder;
  SetVisualScreenSaverControl(&recorder);
  QWindow window;
  window.setGeometry(10, 20, 300, 200);
  M->SetOutputForm(&window);
  M->SettingsPTR()->Enabled = true;  // the screensaver calls inside the switch tell the busy state
  M->SetFullScreen(true);
  EXPECT_TRUE(M->FullScreen());
  EXPECT_FALSE(IsSystemBusy());
  M->SetFullScreen(false);
  EXPECT_FALSE(M->FullScreen());
  EXPECT_FALSE(IsSystemBusy());
  SetVisualScreenSaverControl(nullptr);
  EXPECT_EQ(recorder.Calls, "IR");
  EXPECT_EQ(recorder.Busy, "BB");
  M->SettingsPTR()->Enabled = false;
  M->SetOutputForm(nullptr);
}

// Guards against an engine that still shows full screen after the renderer fell back to a window
// (an exclusive mode with no output on the device): the engine, its window's frame and bounds and
// the main window's arrangement follow.
TEST_F(Manager, AnExclusiveModeThatFallsBackToAWindowTellsTheEngine) {
  QWindow window;
  window.setGeometry(10, 20, 300, 200);
  M->SetOutputForm(&window);
  M->SetFullScreen(true);
  TQMT_D3D_Renderer* r = M->Renderer();
  ASSERT_TRUE(r->FFullscreen);
  ASSERT_TRUE(window.flags() & Qt::FramelessWindowHint);
  // The size before the insertion is the index the new item will have, so the item knows its own
  // place and FFullscreenMode_Index below selects exactly this one.
  int32_t index = int32_t(r->FFullscreenModeList.size());
  r->FFullscreenModeList.push_back(std::make_unique<TQMT_D3D_Renderer_FullscreenModeListItem>(
      index, ftExclusiveDXGI, QStringLiteral("Exclusive"), QString(), QString()));
  r->FFullscreenMode_Index = int32_t(r->FFullscreenModeList.size()) - 1;
  r->FRenderWindow = &window;
  // Starting from 0 makes sure that the 2 checked below was set by this call. The old state is
  // kept because it is shared beyond this test.
  const int32_t stateBefore = WindowManagerState.exchange(0);
  lvtest::TLogCapture log;
  r->Renderer_PlaceOutputWindow();
  EXPECT_TRUE(log.Contains(QStringLiteral("not available: No output on used device! Falling back to windowed mode")));
  EXPECT_FALSE(r->FFullscreen);
  EXPECT_FALSE(M->FullScreen());
  EXPECT_FALSE(window.flags() & Qt::FramelessWindowHint);
  // The bounds from before full screen return, the same rectangle that was set at the top of the
  // test.
  EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
  EXPECT_EQ(WindowManagerState.load(), 2);
  WindowManagerState = stateBefore;
  r->FRenderWindow = nullptr;
  M->SetOutputForm(nullptr);
}

TEST_F(Manager, WithoutThePlayStatusShownEveryChangeClearsTheText) {
  M->SetStatus(msPaused);
  EXPECT_EQ(M->StatusStr(), QStringLiteral("Paused"));
  // Switching the display off clears the text at once, without waiting for the next status.
  // Switching it on again shows the status that was set while it was hidden.
  M->SetDisplay_PlayStatus(false);
  EXPECT_TRUE(M->StatusStr().isEmpty());
  M->SetStatus(msStopped);
  EXPECT_TRUE(M->StatusStr().isEmpty());
  M->SetDisplay_PlayStatus(true);
  EXPECT_EQ(M->StatusStr(), QStringLiteral("Stopped"));
}

TEST_F(Manager, AFreezeUntilSwitchedOffByHandIsResolvedForThisFreezeOnly) {
  // The mode is resolved by the play status at the moment the freeze begins: playing gives
  // rfmImmediate, paused gives rfmWaitUntilLoaded.
  M->FGlobalFreezeScreenMode = frmFreezeUntilManualOFF;
  M->SetStatus(msPlaying);
  EXPECT_TRUE(M->BeginGlobalFreezeScreenIfEnabled());
  EXPECT_EQ(M->Renderer()->FFreezeScreenMode, rfmImmediate);
  EXPECT_EQ(M->FGlobalFreezeScreenMode, frmFreezeUntilManualOFF);  // the setting stays
  M->SetStatus(msPaused);
  EXPECT_TRUE(M->BeginGlobalFreezeScreenIfEnabled());
  EXPECT_EQ(M->Renderer()->FFreezeScreenMode, rfmWaitUntilLoaded);
  EXPECT_FALSE(M->BeginGlobalFreezeScreen(rfmImmediate, -1, -1, 3));  // off
  // With -1 for both numbers the renderer gets the timeout from the manager's own setting.
  EXPECT_TRUE(M->BeginGlobalFreezeScreen(rfmImmediate, -1, -1, 2));
  EXPECT_EQ(M->Renderer()->FFreezeScreenTimeOutMS, M->FGlobalFreezeScreenTimeOutMS);
  // With the general switch off, a freeze that brings its own mode and numbers is refused as well
  // when its last argument is 0.
  M->FGlobalFreezeScreenEnabled = false;
  EXPECT_FALSE(M->BeginGlobalFreezeScreenIfEnabled());
  EXPECT_FALSE(M->BeginGlobalFreezeScreen(rfmImmediate, 10, 10, 0));
}

TEST_F(Manager, ThePositionIsTakenOverOnlyWhileTheOutputIsOn) {
  M->SetPlayPosition(5 * Sec);
  EXPECT_EQ(M->PlayPosition(), 0);
}

TEST_F(Manager, BrightnessStepsStayInTheRenderersRange) {
  // The step of -1000 stops at 0 instead of going negative.
  M->BrightnessFullscreen_Change(-1000);
  EXPECT_EQ(M->Renderer()->FBrightness_FullScreen, 0);
  M->BrightnessFullscreen_Default();
  EXPECT_EQ(M->Renderer()->FBrightness_FullScreen, 255);
}

// ---- draw order ----

struct TOrderCase {
  const char* name;
  int32_t lOrder, rOrder;
  float lz, rz;
  double lAlpha, rAlpha;
  int32_t lTarget;  // relative render-target link of L (to R at address 2)
  int32_t expected;  // sign
};
class DrawOrder : public Manager, public testing::WithParamInterface<TOrderCase> {};

TEST_P(DrawOrder, KeysDecideInTheirOrder) {
  const TOrderCase& k = GetParam();
  TLumaVISO_ObjectDevice* L = M->ObjectDevice(1);
  TLumaVISO_ObjectDevice* R = M->ObjectDevice(2);
  // The keys are written straight into the status and no update runs in between, so the comparison
  // sees exactly the numbers of the table row.
  L->Status.S.SetParametersStatus.DrawOrder = k.lOrder;
  R->Status.S.SetParametersStatus.DrawOrder = k.rOrder;
  L->Status.S.Center.z = k.lz;
  R->Status.S.Center.z = k.rz;
  L->Status.S.Alpha = k.lAlpha;
  R->Status.S.Alpha = k.rAlpha;
  L->Status.S.SetParametersStatus.Rendertarget_RelativeDevice = k.lTarget;
  L->Status.S.SetParametersStatus.Rendertarget_RelativeDevice_Nr = k.lTarget != 0 ? 2 : -1;
  const int32_t c = TLumaVISOManager::CompareDrawListObjectDevices(L, R);
  // Just the sign counts, so the size of the result is left open. The swapped call must give the
  // opposite sign, since a sort needs both directions to agree.
  EXPECT_EQ((c > 0) - (c < 0), k.expected);
  const int32_t back = TLumaVISOManager::CompareDrawListObjectDevices(R, L);
  EXPECT_EQ((back > 0) - (back < 0), -k.expected);
}

// Each row lets one key decide while the keys before it are equal or absent. In
// DrawingIntoTheOtherFirst L has the higher draw order, 10 against 1, and still comes first,
// because the render target link outranks it. In the last row all keys are equal and address 1
// goes before address 2.
INSTANTIATE_TEST_SUITE_P(
    Table, DrawOrder,
    testing::Values(TOrderCase{"LowerDrawOrderFirst", 1, 5, 0, 0, 1, 1, 0, -1},
                    TOrderCase{"DrawingIntoTheOtherFirst", 10, 1, 0, 0, 1, 1, 1, -1},
                    TOrderCase{"FurtherAwayFirst", 3, 3, 5.0f, 2.0f, 1, 1, 0, -1},
                    TOrderCase{"NearerLater", 3, 3, 2.0f, 5.0f, 1, 1, 0, 1},
                    TOrderCase{"TinyDepthDifferenceLeavesItToAlpha", 3, 3, 2.0f, 2.0f + 5e-8f, 0.25, 0.5, 0, -1},
                    TOrderCase{"SmallerAlphaFirst", 3, 3, 1, 1, 0.75, 0.5, 0, 1},
                    TOrderCase{"ThenTheAddress", 3, 3, 1, 1, 0.5, 0.5, 0, -1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Manager, RenderTargetLinksInACircleSortInsideTheList) {
  std::vector<TLumaVISO_ObjectDevice*> list;
  for (int32_t a = 0; a < 40; ++a) {
    TLumaVISO_ObjectDevice* d = M->ObjectDevice(a);
    d->Status.S.SetParametersStatus.Rendertarget_RelativeDevice = 1;
    // Each object draws into the next and 39 draws into 0, so no order satisfies all the links. A
    // plain std::sort with such a comparison has undefined behaviour and may run outside the list.
    d->Status.S.SetParametersStatus.Rendertarget_RelativeDevice_Nr = (a + 1) % 40;
    d->Status.S.SetParametersStatus.DrawOrder = (a * 7) % 5;
    list.push_back(d);
  }
  std::vector<TLumaVISO_ObjectDevice*> sorted = list;
  TLumaVISOManager::SortDrawList(sorted);
  ASSERT_EQ(sorted.size(), list.size());
  // Sorting both lists by pointer removes the draw order from the comparison. What remains is that
  // no object was lost or doubled.
  std::sort(sorted.begin(), sorted.end());
  std::sort(list.begin(), list.end());
  EXPECT_EQ(sorted, list);
}

// ---- frames that cannot be prepared ----

TEST_F(Manager, WithoutTheTransportTheInfoLineSaysBusyOneDotPerFrame) {
  QStringList seen;
  // Frame i, counted from 0, shows i dots up to 17, and the nineteenth starts over without any.
  // "busy" plus 17 dots makes the 21 characters checked below.
  for (int i = 0; i < 19; ++i) {
    M->DoPrepareScene();
    seen << M->BusyLoadingStr();
    M->DoFinishedRendering();
  }
  EXPECT_EQ(seen.first(), QStringLiteral("busy"));
  EXPECT_EQ(seen[1], QStringLiteral("busy."));
  EXPECT_EQ(seen[17], QStringLiteral("busy") + QString(17, QLatin1Char('.')));
  EXPECT_EQ(seen[17].size(), 21);
  EXPECT_EQ(seen[18], QStringLiteral("busy"));
  EXPECT_TRUE(M->DrawListAddresses().empty());
}

TEST_F(Manager, WhileLoadingTheInfoLineShowsTheProgress) {
  TProgressDialog::SetMaxProgress(200);
  TProgressDialog::SetProgress(100);
  TProgressDialog::Show();
  M->DoPrepareScene();
  // The line was built in DoPrepareScene, so hiding the dialog does not change it. The progress is
  // shared by the whole program and must not stay visible for later tests.
  TProgressDialog::Hide(true);
  EXPECT_EQ(M->BusyLoadingStr(), QStringLiteral("loading (50.00%)..."));
}

}  // namespace
