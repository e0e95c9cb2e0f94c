// The playback lock and device refresh: nested suspensions that refresh twice (or hold the lock
// for good), a device failure that leaves the transport busy forever, a project switch that
// does not resume the show, and settings accessors that store out-of-range values.

#include "playback/GlobalMedia_Fakes.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <stdexcept>

#include <thread>

namespace gmmtest {
namespace {

class GlobalMediaDevices : public GlobalMediaTest {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  static void TearDownTestSuite() { FreeGlobalSyncThreadAccessManager(); }
  // A shared enter of the playback lock from another thread, as the render thread does.
  static bool OtherThreadGetsSharedAccess() {
    bool granted = false;
    std::thread([&] {
      granted = TGlobalMediaManager::EnterCriticalSection_Playback(false, 0);
      if (granted) TGlobalMediaManager::LeaveCriticalSection_Playback(false);
    }).join();
    return granted;
  }
};

TEST_F(GlobalMediaDevices, NestedSuspensionsRefreshEveryDeviceOnceAtTheLastResume) {
  // Refreshing at an inner resume shows half-applied settings; a lock kept blocks the render thread.
  T->SetPlayPosition(4'000'000);
  T->SetUpdateDevices(false);
  T->SetUpdateDevices(false);
  EXPECT_FALSE(T->UpdateDevices());
  EXPECT_TRUE(IsSystemBusy());
  EXPECT_FALSE(OtherThreadGetsSharedAccess());
  T->SetUpdateDevices(true);
  EXPECT_EQ(Visual().Objects[0].UpdateObjectCalls, 0);
  EXPECT_FALSE(OtherThreadGetsSharedAccess());
  T->SetUpdateDevices(true);
  EXPECT_TRUE(T->UpdateDevices());
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_TRUE(OtherThreadGetsSharedAccess());
  EXPECT_EQ(CountLog(QStringLiteral("UpdateDevices(OFF)...")), 1);
  EXPECT_EQ(CountLog(QStringLiteral("UpdateDevices(ON)...")), 1);
  for (int32_t a : {0, 150, 299}) {
    EXPECT_EQ(Visual().Objects[size_t(a)].UpdateObjectCalls, 1);
    EXPECT_EQ(Visual().Objects[size_t(a)].UpdateDeviceCalls, 2);
    EXPECT_EQ(Visual().Objects[size_t(a)].UpdateImageCalls, 1);
    EXPECT_EQ(Visual().Masks[size_t(a)].UpdateDeviceCalls, 1);
    EXPECT_EQ(Visual().Modifiers[size_t(a)].ImageFileCalls, 1);
  }
  EXPECT_EQ(CountCalls(QStringLiteral("Video.UpdateMedia(-1)")), 1);
  EXPECT_EQ(CountCalls(QStringLiteral("Mixer.StreamsUpdate")), 1);
  // An extra resume ends no suspension and does not unbalance the next one.
  T->SetUpdateDevices(true);
  T->SetUpdateDevices(false);
  EXPECT_FALSE(OtherThreadGetsSharedAccess());
  T->SetUpdateDevices(true);
  EXPECT_TRUE(OtherThreadGetsSharedAccess());
}

TEST_F(GlobalMediaDevices, EachAddressIsRefreshedObjectFirstThenTheOtherKinds) {
  // Devices refreshed out of order take their state from devices not yet refreshed.
  T->SetUpdateDevices(false);
  ClearCalls();
  T->SetUpdateDevices(true);
  QStringList first;
  for (const QString& c : g_Calls)
    if (!c.startsWith(QStringLiteral("Video")) && !c.startsWith(QStringLiteral("Mixer"))) first << c;
  first = first.mid(0, 16);
  EXPECT_EQ(first, (QStringList{QStringLiteral("Object.Reset_Status"), QStringLiteral("Object.Reset_Actuals"),
                                QStringLiteral("Object.Guard"), QStringLiteral("Object.Update_Object"),
                                QStringLiteral("Object.Update_Device"), QStringLiteral("Mask.Guard"),
                                QStringLiteral("Mask.Update_Device"), QStringLiteral("Modifier.Update_Device"),
                                QStringLiteral("Scene.Update_Device(0)"), QStringLiteral("Light.Guard"),
                                QStringLiteral("Light.Update_Device"), QStringLiteral("Fog.Guard"),
                                QStringLiteral("Fog.Update_Device"), QStringLiteral("Object.Update_DeviceBasics"),
                                QStringLiteral("Object.Update_Device"), QStringLiteral("Object.Guard")}));
}

TEST_F(GlobalMediaDevices, ADeviceThatRaisesDoesNotLeaveTheLockOrTheBusyCountBehind) {
  // The busy count stayed raised after a failing device: the transport's idle work stopped.
  Visual().Objects[5].Raise = true;
  T->SetUpdateDevices(false);
  EXPECT_THROW(T->SetUpdateDevices(true), std::runtime_error);
  EXPECT_FALSE(IsSystemBusy());
  EXPECT_TRUE(OtherThreadGetsSharedAccess());
  EXPECT_TRUE(T->UpdateDevices());
}

TEST_F(GlobalMediaDevices, AThrowInsideAPlaybackScopeLeavesTheLockAndTheDevicesFree) {
  // A throw from a project's read between a hand-written enter and leave kept the render thread
  // out and the device updates off for good.
  TGMMProjectTransport transport;
  EXPECT_THROW(
      {
        const TGlobalMediaManager::TPlaybackScope shared(false, 0);
        TPlaybackLockScope playback(transport, 0);
        EXPECT_TRUE(shared.Held() && playback.Held());
        const TDeviceUpdatesOffScope devicesOff(transport);
        EXPECT_FALSE(T->UpdateDevices());
        EXPECT_FALSE(OtherThreadGetsSharedAccess()) << "held while inside";
        throw std::runtime_error("the read failed");
      },
      std::runtime_error);
  EXPECT_TRUE(OtherThreadGetsSharedAccess());
  EXPECT_TRUE(T->UpdateDevices());
  EXPECT_FALSE(IsSystemBusy());
}

TEST_F(GlobalMediaDevices, BindingTheBoundControlChangesNothing) {
  // Re-binding the shown project would stop the show.
  Play();
  ClearCalls();
  T->AssignMehrSpurControl(&Control);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(g_Calls.isEmpty());
}

TEST_F(GlobalMediaDevices, SwitchingProjectsWhilePlayingStopsJumpsAndPlaysOn) {
  // A project switch that does not resume leaves the show stopped.
  Play();
  FakeControl other;
  other.FLocator = 60'000'000;
  other.Mode = 0;  // locked: presentation mode
  ClearCalls();
  T->AssignMehrSpurControl(&other);
  EXPECT_EQ(T->MehrSpurProjekt(), &other.Project);
  EXPECT_EQ(T->CommandListManager(), &other.Project.Store);
  EXPECT_EQ(T->GetPlayPosition(), 60'000'000);
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(T->PresentationMode());
  EXPECT_EQ(Control.Remembered, Visual().Actually_Selected_ObjectDevice());
  EXPECT_EQ(CountCalls(QStringLiteral("Media.UnloadAllStreams")), 1);
  EXPECT_LT(g_Calls.indexOf(QStringLiteral("Mixer.Status(Stopped)")), g_Calls.indexOf(QStringLiteral("Mixer.Position(60000000)")));
  EXPECT_FALSE(IsSystemBusy());
  T->AssignMehrSpurControl(nullptr);
  EXPECT_EQ(T->MehrSpurProjekt(), nullptr);
  EXPECT_EQ(T->CommandListManager(), nullptr);
  EXPECT_EQ(T->Status(), msStopped);
}

TEST_F(GlobalMediaDevices, AChangedFileReloadsOnlyTheCommandsThatUseIt) {
  // Reloading every picture on one changed file stalls the output.
  FakeLoadCommand picture, other, modifier;
  picture.File = QStringLiteral("/shows/a.png");
  other.File = QStringLiteral("/shows/b.png");
  modifier.File = QStringLiteral("/shows/a.png");
  Visual().Objects[12].Command = &picture;
  Visual().Objects[13].Command = &other;
  Visual().Modifiers[40].Command = &modifier;
  T->FileWasUpdated(QStringLiteral("/shows/a.png"));
  EXPECT_EQ(picture.Reloads, 1);
  EXPECT_EQ(other.Reloads, 0);
  EXPECT_EQ(modifier.Reloads, 1);
  T->FileWasUpdated(QString());
  EXPECT_EQ(picture.Reloads, 1);
  EXPECT_TRUE(OtherThreadGetsSharedAccess());
}

TEST_F(GlobalMediaTest, LoadingAndSavingIndicators) {
  // Counters that do not balance keep the transport "loading" for good.
  EXPECT_FALSE(T->IsBusyLoadingOrSaving());
  T->SetIsProjectLoading(true);
  T->SetIsProjectLoading(true);
  T->SetIsProjectLoading(false);
  EXPECT_TRUE(T->IsLoading());
  T->SetIsProjectLoading(false);
  EXPECT_FALSE(T->IsLoading());
  Control.Project.LoadingCommands = true;
  EXPECT_TRUE(T->IsLoading());
  Control.Project.LoadingCommands = false;
  T->SetIsMacroLoading(true);
  EXPECT_TRUE(T->IsBusyLoadingOrSaving());
  T->SetIsMacroLoading(false);
  T->SetIsProjectSaving(true);
  EXPECT_TRUE(T->IsSaving());
  EXPECT_TRUE(T->IsBusyLoadingOrSaving());
}

// ---- accessors of the active settings ----

struct GridSetterCase {
  const char* name;
  std::function<void(TGlobalMediaManager&)> set;
  std::function<double(TGlobalMediaManager&)> get;
  double want;
  bool dirty;
};
class GlobalMediaAccessors : public GlobalMediaTest, public testing::WithParamInterface<GridSetterCase> {};
TEST_P(GlobalMediaAccessors, ClampAndMarkTheProjectModified) {
  // A grid of zero divides by zero; a change that is not marked is lost at closing.
  Control.Project.Dirty = false;
  GetParam().set(*T);
  EXPECT_EQ(GetParam().get(*T), GetParam().want);
  EXPECT_EQ(Control.Project.Dirty, GetParam().dirty);
}
INSTANTIATE_TEST_SUITE_P(
    Setters, GlobalMediaAccessors,
    testing::Values(
        GridSetterCase{"GridBelowOne", [](TGlobalMediaManager& t) { t.SetGrid_Length(0.5); },
                       [](TGlobalMediaManager& t) { return t.Grid_Length(); }, 1, true},
        GridSetterCase{"GridOffsetNegative", [](TGlobalMediaManager& t) { t.SetGrid_Offset(-10); },
                       [](TGlobalMediaManager& t) { return double(t.Grid_Offset()); }, 0, false},
        GridSetterCase{"GridOffset", [](TGlobalMediaManager& t) { t.SetGrid_Offset(250); },
                       [](TGlobalMediaManager& t) { return double(t.Grid_Offset()); }, 250, true},
        GridSetterCase{"XFineBelowOne", [](TGlobalMediaManager& t) { t.SetXFine_Length(0.25); },
                       [](TGlobalMediaManager& t) { return t.XFine_Length(); }, 1, true},
        GridSetterCase{"XFineUnchanged", [](TGlobalMediaManager& t) { t.SetXFine_Length(0); },
                       [](TGlobalMediaManager& t) { return t.XFine_Length(); }, 0, false},
        GridSetterCase{"YFine", [](TGlobalMediaManager& t) { t.SetYFine_Multiplikator(0.5); },
                       [](TGlobalMediaManager& t) { return t.YFine_Multiplikator(); }, 0.5, true},
        GridSetterCase{"EditModeNotDirty", [](TGlobalMediaManager& t) { t.SetEditParametersMode(epm3_Z_Blue); },
                       [](TGlobalMediaManager& t) { return double(t.EditParametersMode()); }, 3, false}),
    [](const testing::TestParamInfo<GridSetterCase>& Info) { return std::string(Info.param.name); });

struct FakeTimeline : IGMM_Timeline {
  std::vector<int32_t> Cursors;
  void SetDefaultCursorOfTrackUnderMouse(int32_t Cursor) override { Cursors.push_back(Cursor); }
};

TEST_F(GlobalMediaTest, TheEditModeCyclesAndGivesTheTrackUnderTheMouseItsCursor) {
  // A wrong cycle or cursor shows one value group while editing another.
  FakeTimeline timeline;
  SetGMMTimelineHook(&timeline);
  std::vector<int32_t> modes;
  for (int i = 0; i < 5; ++i) {
    T->SwitchToNext_EditParametersMode(3);
    modes.push_back(T->EditParametersMode());
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 0, 1}));
  EXPECT_EQ(timeline.Cursors, (std::vector<int32_t>{162, 161, 163, 160, 162}));
  T->SwitchToNext_EditParametersMode(0);
  EXPECT_EQ(T->EditParametersMode(), epm5_XYZW_RGBA);
  T->SwitchToNext_EditParametersMode(-1);
  EXPECT_EQ(T->EditParametersMode(), epm5_XYZW_RGBA);
  EXPECT_EQ(TGlobalMediaManager::EditParametersModeCursor(epm4_W_Alpha), 170);
  SetGMMTimelineHook(nullptr);
}

TEST_F(GlobalMediaTest, ForwardersReachTheMainWindowAndTheDeviceRegistry) {
  // A forwarder that goes nowhere leaves the status bar and devices stale.
  struct Registry : IGMM_GlobalDevice_Manager {
    void Reset_Actuals(bool Only) override { Record(QStringLiteral("Devices.Reset_Actuals(%1)").arg(Only)); }
    void Reset_NeedsDisplayStates() override { Record(QStringLiteral("Devices.Reset_NeedsDisplayStates")); }
  } registry;
  SetGMMGlobalDeviceManagerHook(&registry);
  T->Reset_Actuals(true);
  T->Reset_NeedsDisplayStatusAndSettingsForAllDevices();
  EXPECT_EQ(g_Calls, (QStringList{QStringLiteral("Devices.Reset_Actuals(1)"), QStringLiteral("Devices.Reset_NeedsDisplayStates")}));
  EXPECT_EQ(T->InfoStr_CPUUsage(), QStringLiteral("CPU 12%"));
  EXPECT_EQ(T->InfoStr_HDUsage(), QStringLiteral("HD 3%"));
  EXPECT_EQ(T->CPU_Total_Current(), 12);
  T->SetVolume(150);
  EXPECT_EQ(T->Volume(), 100);
  EXPECT_FALSE(T->OutputDevicesEnabled());
  SetGMMGlobalDeviceManagerHook(nullptr);
}

}  // namespace
}  // namespace gmmtest
