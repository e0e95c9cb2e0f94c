// What the playback subsystem installs: the project document and the transport joined through
// the adapters (opening a project hands it to the transport, destroying it takes it away before
// its store goes), and the timeline's cursor service.

#include "GlobalMedia_Fakes.h"

#include "common/TestEnv.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/Global_StartupManager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"

using namespace gmmtest;

namespace {

// Only the control's identity matters to the document; the timeline's answers are neutral.
struct TTimelineHandle : IMehrSpurControlHook {
  TBaseCustomMehrSpurControl* Handle() { return reinterpret_cast<TBaseCustomMehrSpurControl*>(this); }
  bool IsMehrSpurControl(TBaseCustomMehrSpurControl* C) override { return C == Handle(); }
};

// The timeline control as the transport sees it, showing one document.
struct TTimelineView : IGMM_MehrSpurControl {
  explicit TTimelineView(TMehrSpurProjekt* P) : Projekt(P) {}
  TGMMProjektAdapter Projekt;
  int64_t FLocator = 0;
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override { return &Projekt; }
  int64_t Locator() const override { return FLocator; }
  void SetLocator(int64_t P) override { FLocator = P; }
  int32_t SpurBearbeitungsModus() const override { return 1; }
  void SetSpurBearbeitungsModus(int32_t) override {}
  TCustomProjektSettingsClass* ProjektSettings() override { return nullptr; }
  void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice*) override {}
};

class ProjectTransport : public GlobalMediaTest {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    if (OpenableFileTypes.empty()) BuildAllFileTypes();
    Build(false);
    InstallPlaybackHooks();
    SetMehrSpurControlHook(&Timeline);
  }
  void TearDown() override {
    SetMehrSpurControlHook(nullptr);
    RemovePlaybackHooks();
    TearDownTransport();
  }
  TTimelineHandle Timeline;
  TGlobalMehrspurProjektDateiManager List;
};

// Guards against a transport that never gets the opened project (nothing plays), and one that
// keeps reaching the store of a destroyed document in its idle step.
TEST_F(ProjectTransport, OpeningHandsTheProjectOverAndDestroyingTakesItAway) {
  auto* doc = new TMehrSpurProjekt(&List);
  doc->SetProjektDateiName(lvtest::NewTempDir(QStringLiteral("gmmproj")) +
                           QStringLiteral("/Show.ORV_Project_lumaVISO_dedovodedada"));
  TTimelineView view(doc);
  RegisterGMMMehrSpurControl(Timeline.Handle(), &view);
  ASSERT_TRUE(doc->OpenProjekt(Timeline.Handle()));
  EXPECT_EQ(T->MehrSpurControl(), &view);
  ASSERT_NE(T->CommandListManager(), nullptr);
  EXPECT_EQ(static_cast<TGMMCommandListManagerAdapter*>(T->CommandListManager())->Store(), doc->CommandListManager());
  EXPECT_TRUE(ProjectTransportHook().IsCurrentProject(doc));
  EXPECT_FALSE(T->IsProjectLoading()) << "the reading lowered the transport's loading flag";
  EXPECT_EQ(T->CommandListManager()->GetSelectedCommandsCount(), 0);
  // The readers beside the frames (mixer, devices) reach the same store and position.
  EXPECT_EQ(TransportHook().CommandListManager(), doc->CommandListManager());
  T->SetPlayPosition(30'000'000);
  EXPECT_EQ(TransportHook().GetPlayPosition(), 30'000'000);
  EXPECT_FALSE(TransportHook().IsPlaying());
  Idle();

  delete doc;
  EXPECT_EQ(T->MehrSpurControl(), nullptr);
  EXPECT_EQ(T->CommandListManager(), nullptr);
  EXPECT_EQ(TransportHook().CommandListManager(), nullptr);
  Idle();  // reaches no freed store
  UnregisterGMMMehrSpurControl(Timeline.Handle());
}

// Guards against the document's loading and saving flags living apart from the transport's,
// so the transport plays on while a project loads.
TEST_F(ProjectTransport, TheDocumentsFlagsAreTheTransports) {
  IProjectTransportHook& hook = ProjectTransportHook();
  hook.RaiseIsProjectLoading(true);
  EXPECT_TRUE(T->IsProjectLoading());
  hook.RaiseIsProjectLoading(false);
  EXPECT_FALSE(T->IsProjectLoading());
  hook.SetIsProjectSaving(true);
  EXPECT_TRUE(T->IsSaving());
  EXPECT_TRUE(hook.IsBusyLoadingOrSaving());
  hook.SetIsProjectSaving(false);
  hook.SetIsModifiedWhileLoading(true);
  EXPECT_TRUE(T->IsModifiedWhileLoading());
  hook.SetNoErrorMessageBoxes(true);
  EXPECT_TRUE(T->NoErrorMessageBoxes);
}

// Guards against an edit-mode change whose cursor goes nowhere: the transport's timeline
// service is installed with the playback hooks.
TEST(PlaybackHooksTimeline, TheTimelineServiceIsInstalled) {
  InstallPlaybackHooks();
  const bool installed = GMMTimeline() != nullptr;
  RemovePlaybackHooks();
  EXPECT_TRUE(installed);
}

}  // namespace
