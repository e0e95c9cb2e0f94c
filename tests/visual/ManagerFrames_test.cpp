// Frames of the visual engine on lavapipe (validation layers on): the render thread's hooks
// compute the used addresses from the commands, update their devices and publish the status
// line; a command at a new address joins the list.
#include "ObjectTestSupport.h"

#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Settings.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D12_VkDevice.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/Visual_RendererEnvironment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QWindow>

#include <thread>

using namespace devtest;

namespace {

int64_t FrameClock() { return 1000; }

class ManagerFrames : public ObjectFixture {
 protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    FMessagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
    SetGlobalMediaManagerClock(&FrameClock);
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    M = std::make_unique<TLumaVISOManager>();
    M->Renderer()->FD3D12_EnableDebugLayer = true;
  }
  void TearDown() override {
    if (M) M->Renderer()->SetRenderer_TimerEnabled(false);
    M.reset();
    GlobalMediaManager = nullptr;
    T.reset();
    SetGlobalMediaManagerClock(nullptr);
    EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), FMessagesBefore);
    ProgramNotRunning = FNotRunningBefore;
    ObjectFixture::TearDown();
  }
  // The output on at its settings' defaults, as the program's start does it.
  bool EnableOutput(QWindow& Window) {
    const QString s = QStringLiteral("LumaVISO_Manager");
    GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteBool(s, QStringLiteral("Fullscreen"), false);
    GlobalSettings_WriteInteger(s, QStringLiteral("CaptureInput_Port"), 0);
    Window.resize(64, 64);
    Window.show();
    M->SetOutputForm(&Window);
    M->Finished_Initialization();
    return M->Enabled();
  }
  bool FramesPass(uint64_t N) {
    const uint64_t to = M->Renderer()->RenderFrameNr.load() + N;
    QElapsedTimer t;
    t.start();
    while (M->Renderer()->RenderFrameNr.load() < to) {
      if (t.elapsed() > 20000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::unique_ptr<TGlobalMediaManager> T;
  std::unique_ptr<TLumaVISOManager> M;
  bool FNotRunningBefore = true;
  int32_t FMessagesBefore = 0;
};

TEST_F(ManagerFrames, TheUsedListFollowsTheCommandAddressesAndTheStatusLineCountsThem) {
  TQMT_Bitmap picture;
  for (int32_t a : {3, 7}) Make<TObjectLoadDouble>(a, 0, 100 * Sec)->Picture = &picture;
  M->Renderer()->Renderer_Initialize();
  ASSERT_TRUE(M->Renderer()->FRenderer_Initialized.load());
  ASSERT_TRUE(FramesPass(3));
  EXPECT_EQ(M->UsedAddresses(), (std::vector<int32_t>{3, 7}));
  const QString line = M->PrepareFrameTimeStr();
  EXPECT_TRUE(line.startsWith(QStringLiteral("\nPrepared 02 of 02 objects,  Threadjobs: "))) << line.toStdString();
  const QRegularExpression shape(QStringLiteral(
      "^\\nPrepared \\d{2} of \\d{2} objects,  Threadjobs: \\d{4} on \\d+ threads,  Timing: O: [\\d.]+ms B: [\\d.]+ms "
      "W: [\\d.]+ms C: [\\d.]+ms S: [\\d.]+ms \\+P: [\\d.]+ms Total: [\\d.]+ms$"));
  EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
  EXPECT_TRUE(M->BusyLoadingStr().isEmpty()) << M->BusyLoadingStr().toStdString();
  // The screen shows the same line: the renderer's copy and the info overlay built from it.
  const QString shown = M->Renderer()->GetPrepareFrameTimeStr();
  EXPECT_TRUE(shape.match(shown).hasMatch()) << shown.toStdString();
  EXPECT_TRUE(M->Renderer()->GetBusyLoadingStr().isEmpty());
  EXPECT_TRUE(M->Renderer()->BuildInfoOverlayText().contains(QStringLiteral("\nPrepared 02 of 02 objects")));
  // The doubles' pictures never become drawable: the draw list stays empty, so the heads skip
  // their depth clears.
  EXPECT_TRUE(M->Renderer()->FSceneDrawsNothing.load());
  EXPECT_EQ(M->ObjectDevice(3)->Actual_LoadObjectCommand_AtLocator() != nullptr, true);

  Make<TObjectLoadDouble>(12, 0, 100 * Sec)->Picture = &picture;
  QElapsedTimer t;
  t.start();
  while (M->UsedAddresses().size() != 3 && t.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(M->UsedAddresses(), (std::vector<int32_t>{3, 7, 12}));
  M->Renderer()->SetRenderer_TimerEnabled(false);
}

TEST_F(ManagerFrames, ALockHeldLongerThanTwoSecondsLeavesTheFrameUnpreparedAndSaysBusy) {
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    int32_t slot = -1;
    ASSERT_TRUE(GlobalSyncThreadAccessManager()->SyncAccess(true, slot, true));
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    GlobalSyncThreadAccessManager()->SyncAccess(false, slot, true);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QElapsedTimer t;
  t.start();
  M->DoPrepareScene();
  const qint64 waited = t.elapsed();
  M->DoFinishedRendering();
  EXPECT_GE(waited, 1900);
  EXPECT_EQ(M->BusyLoadingStr(), QStringLiteral("busy"));
  EXPECT_EQ(M->Renderer()->GetBusyLoadingStr(), QStringLiteral("busy"));  // the screen's busy text
  EXPECT_TRUE(M->Renderer()->FSceneDrawsNothing.load());  // an unprepared frame draws nothing
  EXPECT_TRUE(M->PrepareFrameTimeStr().isEmpty());
  release = true;
  holder.join();
  // Free again: the next frame is prepared.
  M->DoPrepareScene();
  M->DoFinishedRendering();
  EXPECT_TRUE(M->BusyLoadingStr().isEmpty());
  EXPECT_TRUE(M->Renderer()->GetBusyLoadingStr().isEmpty());
  EXPECT_FALSE(M->PrepareFrameTimeStr().isEmpty());
}

// Guards against an output that stands still while the show plays: the engine took the
// transport's position only on jumps. Every frame hands it the position the frame took.
TEST_F(ManagerFrames, EveryFrameHandsTheTransportsPositionToTheEngine) {
  QWindow window;
  ASSERT_TRUE(EnableOutput(window));
  // The transport moves without telling the engine (it has none of its own here).
  T->SetPlayPosition(7 * Sec);
  ASSERT_TRUE(FramesPass(3));
  EXPECT_EQ(M->PlayPosition(), 7 * Sec);
  EXPECT_EQ(M->Renderer()->FActualPlayPosition, 7 * Sec);
  // A stale position is put right by the next frames, not by a jump.
  M->SetPlayPosition(1);
  ASSERT_TRUE(FramesPass(2));
  EXPECT_EQ(M->PlayPosition(), 7 * Sec);
  M->SetEnabled(false);
  M->SetOutputForm(nullptr);
}

// Guards against an output switched off in the settings that the idle step initialises all the
// same (with its render timer); the renderer's default environment does initialise, so the check
// is not vacuous.
TEST_F(ManagerFrames, WithTheOutputOffTheIdleStepStartsNoDevice) {
  struct Case {
    IQMT_RendererEnvironment* environment;
    bool initialises;
  };
  for (const Case c : {Case{&VisualRendererEnvironment(), false}, Case{nullptr, true}}) {
    SCOPED_TRACE(c.initialises);
    SetRendererEnvironment(c.environment);
    TQMT_D3D_Renderer* r = M->Renderer();
    ASSERT_FALSE(M->Enabled());
    r->ForceReInitialize(QStringLiteral("test"), false, false, false, 0);
    r->NextTimeAllowedToInitialize = 0;
    r->IdleAction(nullptr, -1);
    EXPECT_EQ(r->FRenderer_Initialized.load(), c.initialises);
    EXPECT_EQ(r->GetRenderer_TimerEnabled(), c.initialises);
    SetRendererEnvironment(nullptr);
  }
}

// Guards against a frame that reads command lists in the middle of an edit: while the store's
// updates are suspended the frame is left unprepared and says why, it gives the access lock back,
// and the next frame after the edit is prepared.
TEST_F(ManagerFrames, WhileCommandsAreBeingChangedTheFrameIsLeftUnpreparedAndSaysSo) {
  TQMT_Bitmap picture;
  Make<TObjectLoadDouble>(3, 0, 100 * Sec)->Picture = &picture;
  Store->SetUpdateCommands_Mode(false);
  M->DoPrepareScene();
  M->DoFinishedRendering();
  EXPECT_EQ(M->BusyLoadingStr(), QStringLiteral("busy updating commands..."));
  EXPECT_EQ(M->Renderer()->GetBusyLoadingStr(), QStringLiteral("busy updating commands..."));
  EXPECT_TRUE(M->UsedAddresses().empty());
  EXPECT_TRUE(M->PrepareFrameTimeStr().isEmpty());
  EXPECT_TRUE(M->Renderer()->FSceneDrawsNothing.load());
  bool exclusive = false;
  std::thread other([&] {
    int32_t slot = -1;
    exclusive = GlobalSyncThreadAccessManager()->SyncAccess(true, slot, true, {}, 5000);
    if (exclusive) GlobalSyncThreadAccessManager()->SyncAccess(false, slot, true);
  });
  other.join();
  EXPECT_TRUE(exclusive) << "the frame kept the access lock";
  Store->SetUpdateCommands_Mode(true);
  M->DoPrepareScene();
  M->DoFinishedRendering();
  EXPECT_TRUE(M->BusyLoadingStr().isEmpty()) << M->BusyLoadingStr().toStdString();
  EXPECT_EQ(M->UsedAddresses(), (std::vector<int32_t>{3}));
}

// Guards against objects without textures on a new device: switching the output on once the
// program has started reloads them (the modifiers look at their pictures again); while the
// program is still starting it does not.
TEST_F(ManagerFrames, SwitchingTheOutputOnReloadsTheObjectsOnceTheProgramHasStarted) {
  QWindow window;
  ASSERT_TRUE(EnableOutput(window));
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started);
    M->SetEnabled(false);
    ASSERT_FALSE(M->Enabled());
    TGlobalMediaManager transport(started, false);
    GlobalMediaManager = &transport;
    for (int32_t a : {0, 9}) M->ModifierDevice(a)->NeedsUpdate_Object = false;
    M->SetEnabled(true);
    GlobalMediaManager = T.get();
    ASSERT_TRUE(M->Enabled());
    for (int32_t a : {0, 9}) EXPECT_EQ(bool(M->ModifierDevice(a)->NeedsUpdate_Object), started) << a;
  }
  M->SetEnabled(false);
  M->SetOutputForm(nullptr);
}

}  // namespace
