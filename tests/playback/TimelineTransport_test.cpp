// The transport reaches the real timeline control and the real control manager through the
// playback adapters. This file includes the headers of both folders, which must compile
// together.

#include "GlobalMedia_Fakes.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "timeline/Control_Manager.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_Types.h"

#include <memory>
#include <thread>

using namespace gmmtest;

namespace {

constexpr int64_t Sec = 10'000'000;

class TimelineTransport : public GlobalMediaTest {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    Build(false);
    // Built again with the program's factory, which gives the transport its control manager.
    T.reset();
    GlobalMediaManager = nullptr;
    SetGMMSubManagerFactory(&Managers);
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    T->SetSyncMode(SyncTo_PCClock);
    T->AssignMehrSpurControl(&Control);
  }
  TGMMSubManagerFactory Managers;
};

TEST_F(TimelineTransport, PlayPositionAndEditModeReachTheTimelineControl) {
  // Guards against a transport bound to a control it cannot drive, or holding one that is gone.
  auto timeline = std::make_unique<TMehrSpurControl>();
  IGMM_MehrSpurControl* view = GMMMehrSpurControlFor(timeline.get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GMMMehrSpurControlFor(timeline.get()), view);
  EXPECT_EQ(view->ProjektSettings(), timeline->FProjektSettings.get());
  EXPECT_EQ(view->MehrSpurProjekt(), nullptr);  // no document shown
  T->AssignMehrSpurControl(view);
  T->SetPlayPosition(7 * Sec);
  EXPECT_EQ(timeline->Locator(), 7 * Sec);
  view->SetSpurBearbeitungsModus(SBM_MarkArea);
  EXPECT_EQ(timeline->SpurBearbeitungsModus(), SBM_MarkArea);
  view->SetSpurBearbeitungsModus(42);  // no edit mode: ignored
  EXPECT_EQ(view->SpurBearbeitungsModus(), SBM_MarkArea);
  timeline.reset();
  EXPECT_EQ(T->MehrSpurControl(), nullptr);
}

TEST_F(TimelineTransport, TheOneControlManagerDrivesTheTransport) {
  auto* control = dynamic_cast<TGMMControlManager*>(T->ControlManager());
  ASSERT_NE(control, nullptr);
  TControlManagerSettings settings = control->Settings();
  settings.Enabled = !settings.Enabled;
  control->SetSettings(settings);
  EXPECT_EQ(control->Manager().Enabled(), settings.Enabled);

  IControlManagerTransport& transport = *control;
  transport.JumpTo(3 * Sec);
  EXPECT_EQ(T->GetPlayPosition(), 3 * Sec);
  EXPECT_EQ(transport.GetPlayPosition(), 3 * Sec);
  EXPECT_TRUE(transport.IsStopped());  // without the audio parts the transport stays closed
  transport.SetJumpHereFlags(true, false, true, 2, 5);
  EXPECT_TRUE(T->OnContinue_WaitForReady);
  EXPECT_FALSE(T->OnContinue_SyncToVideoEnd);
  EXPECT_TRUE(transport.Goto_SyncToVideoEnd());
  EXPECT_EQ(T->OnContinue_SyncToVideoEnd_OfPlayerAtAddress, 2);
  EXPECT_EQ(T->OnGotoFrom_SyncToVideoEnd_OfPlayerAtAddress, 5);
  EXPECT_EQ(transport.CommandListManager(), nullptr);  // no project bound
}

TEST_F(TimelineTransport, InstalledServicesJoinTheTimelineAndTheCommandEditorToTheTransport) {
  // Fault: the transport plays in presentation mode while the timeline is open for editing,
  // and the command editor edits while the transport holds its playback lock.
  InstallPlaybackHooks();
  TMehrSpurControl timeline;
  T->SetPresentationMode(true);
  timeline.SetSpurBearbeitungsModus(SBM_MarkArea);
  EXPECT_FALSE(T->PresentationMode());

  ICommandEditorHook& editor = CommandEditorHook();
  EXPECT_EQ(editor.UndoManager(nullptr), nullptr);
  ASSERT_TRUE(TGlobalMediaManager::EnterCriticalSection_Playback(true, 1000));
  bool shared = true;
  std::thread t([&] { shared = editor.EnterPlaybackLockShared(20); });
  t.join();
  TGlobalMediaManager::LeaveCriticalSection_Playback(true);
  EXPECT_FALSE(shared);
  ASSERT_TRUE(editor.EnterPlaybackLockShared(1000));
  editor.LeavePlaybackLockShared();
  RemovePlaybackHooks();
}

// Guards against timelines that keep the bare settings base: a tab change could then bring no
// project's own transport settings. With the playback hooks each new timeline owns the
// transport's settings class, with the defaults and bound to it; without them the base again.
TEST_F(TimelineTransport, EachNewTimelineOwnsTheTransportsSettingsClassWhileTheHooksAreInstalled) {
  InstallPlaybackHooks();
  auto timeline = std::make_unique<TMehrSpurControl>();
  RemovePlaybackHooks();
  auto* settings = dynamic_cast<TProjektSettingsClass*>(timeline->FProjektSettings.get());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->FMehrSpurControl, timeline.get());
  EXPECT_EQ(settings->TransportControl(), GMMMehrSpurControlFor(timeline.get()));
  EXPECT_EQ(settings->ProjectSettings.Grid_Length, 10'000'000);

  TMehrSpurControl bare;
  EXPECT_EQ(dynamic_cast<TProjektSettingsClass*>(bare.FProjektSettings.get()), nullptr);
  EXPECT_EQ(bare.FProjektSettings->FMehrSpurControl, &bare);
}

}  // namespace
