// Initialisation, reset, the Complete lock and the idle step on the CPU driver with its own
// factory, validation layers on.
#include "RendererFixture.h"
#include "TablePreset.h"

#include "core/Globale_Definitionen_Clock.h"
#include "playback/Global_StartupManager.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <QWindow>

#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using namespace lvtest;

// The lines that contain Parts, in this order (others may stand between).
::testing::AssertionResult LinesInOrder(const QStringList& Parts) {
  // The position only moves forward, and it steps past a line once that line has matched, so two
  // parts can't be satisfied by the same line. A part that stands only before the previous match
  // therefore counts as out of order.
  int32_t at = 0;
  for (const QString& part : Parts) {
    while (at < CapturedLines().size() && !CapturedLines()[at].contains(part)) ++at;
    if (at == CapturedLines().size())
      return ::testing::AssertionFailure() << "missing or out of order: " << part.toStdString() << "\n"
                                           << CapturedLines().join(QLatin1Char('\n')).toStdString();
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// Stands in for the program around the renderer. With the defaults the output is enabled, nothing
// is loading and no recovery is pending, so the idle step is free to initialise. Tests change the
// fields between calls, and Stops counts how often the transport was stopped.
struct TFakeEnvironment : IQMT_RendererEnvironment {
  bool Enabled = true, Loading = false, Playing = false;
  int Stops = 0;
  void StopTransport() override { ++Stops; }
  int32_t Recovery = 0;
  std::function<void()> OnPause;
  // OnPause lets a test run code in the middle of an initialisation, at the point where the
  // transport is paused. It is checked first because calling an empty std::function throws.
  bool PauseTransport() override {
    if (OnPause) OnPause();
    return Playing;
  }
  bool RestoreTransport(bool WasPlaying) override { return WasPlaying; }
  bool OutputEnabled() override { return Enabled; }
  int32_t OutputRecoveryState() override { return Recovery; }
  bool IsProjectLoading() override { return Loading; }
  bool Slave = false, ConnectedSlave = false, Locked = false;
  bool IsLANGroupSlave() override { return Slave; }
  bool IsLANGroupConnectedSlave() override { return ConnectedSlave; }
  bool PresentationLocked() override { return Locked; }
};

class RendererInitialize : public InitRendererFixture {
 protected:
  // The base comes first because it provides R. The debug layer has to be chosen before
  // Renderer_Initialize creates the device.
  void SetUp() override {
    InitRendererFixture::SetUp();
    R->FD3D12_EnableDebugLayer = true;
    SetRendererEnvironment(&Env);
  }
  // The base is torn down while the environment is still registered. The pointer is cleared
  // afterwards, before Env goes with the fixture, so that it does not dangle into the next test.
  void TearDown() override {
    InitRendererFixture::TearDown();
    SetRendererEnvironment(nullptr);
  }
  TFakeEnvironment Env;
};

// Follows one complete start by its log, then checks the objects it leaves behind and that a
// second start reuses the device.
TEST_F(RendererInitialize, LogsItsStagesAndBuildsHeapsAndRootSignatures) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load()) << CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(R->FNeedsTo_Initialize.load());
  EXPECT_TRUE(LinesInOrder({QStringLiteral("Renderer_Initialize: Windowed... "),
                            QStringLiteral("Renderer_Initialize: D3D12CreateDevice(#0: "),
                            QStringLiteral("highest Shader Model: D3D_SHADER_MODEL_6_5"),
                            QStringLiteral("D3D12-Device D3D12_RESOURCE_BINDING_TIER_1"),
                            QStringLiteral("raytracing tier: D3D12_RAYTRACING_TIER_NOT_SUPPORTED"),
                            QStringLiteral("Renderer_Initialize: D3D12-Device Max.UAVs:8, Max.SRVs:100"),
                            QStringLiteral("D3D12_CommandManager_Graphics.Init(Direct, Realtime/High): OK"),
                            QStringLiteral("D3D12_CommandManager_Copy.Init(Copy, Normal): OK"),
                            QStringLiteral("D3D12_CommandManager_Video.Init(Copy, Normal): OK"),
                            QStringLiteral("D3D12_CommandManager_LoaderThread_Compute.Init(Compute, Normal): OK"),
                            QStringLiteral("D3D12_CommandManager_LoaderThread_Copy.Init(Copy, Normal): OK"),
                            QStringLiteral("D3D12_CommandManager_ShaderManager_Copy.Init(Copy, Normal): OK"),
                            QStringLiteral("D3D12_CommandManager_Readback.Init(Copy, Normal): OK"),
                            QStringLiteral("Renderer_Initialize: Enable Renderer_Timer;"),
                            QStringLiteral("Renderer_Initialize done: OK")}));
  // These sizes are fixed capacities. The CPU and GPU masters match for each kind, and 2048 is
  // also the most samplers a shader-visible heap may hold in Direct3D 12.
  EXPECT_EQ(R->FD3D12_DescriptorHeap_CPU_RTV_Master->Heap_Desc().NumDescriptors, 8192u);
  EXPECT_EQ(R->FD3D12_DescriptorHeap_CPU_DSV_Master->Heap_Desc().NumDescriptors, 8192u);
  EXPECT_EQ(R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master->Heap_Desc().NumDescriptors, 524288u);
  EXPECT_EQ(R->FD3D12_DescriptorHeap_CPU_SAMPLER_Master->Heap_Desc().NumDescriptors, 2048u);
  EXPECT_EQ(R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master->Heap_Desc().NumDescriptors, 524288u);
  EXPECT_EQ(R->FD3D12_DescriptorHeap_GPU_SAMPLER_Master->Heap_Desc().NumDescriptors, 2048u);
  // The offsets follow one another inside one table: the first range takes 0 to 2, the materials
  // 3, the UAVs 4 to 11 and the textures start at 12. The eight UAV places equal the Max.UAVs of 8
  // in the log above. Samplers live in a heap of their own, so they count from 0 again.
  EXPECT_EQ(R->FD3D12_RootSignature_Objects_Graphics_Offset_SRV_DXR_VertexIndexBuffers, 0);
  EXPECT_EQ(R->FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Materials, 3);
  EXPECT_EQ(R->FD3D12_RootSignature_Objects_Graphics_Offset_UAV_ShaderRendertargets, 4);
  EXPECT_EQ(R->FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Textures, 12);
  EXPECT_EQ(R->FD3D12_RootSignature_Objects_Graphics_Offset_SAMPLERS, 0);
  // Without ray tracing no ray-tracing root signature exists; the soft-edge one (beyond the
  // push-constant limit) does.
  EXPECT_TRUE(R->FD3D12_RootSignature_Objects_DXR_Global_Base.IsNil());
  EXPECT_TRUE(R->FD3D12_RootSignature_SoftedgeWarp.IsNotNil());
  EXPECT_FALSE(R->FIsATI || R->FIsNVidia || R->FIsMatrox);
  // Without a window a ring of offscreen images stands in for the swap chain.
  EXPECT_EQ(R->FDXGI_BackbufferCount, 3);
  EXPECT_EQ(R->FD3D12_SwapChainRenderTargets.size(), 3u);
  EXPECT_EQ(R->FGlobal_InitializationsCount.load(), 1);
  // The budgets are added because the driver may report its memory in either group.
  EXPECT_GT(R->FDXGI_VideoMemoryInfo_Local.Budget + R->FDXGI_VideoMemoryInfo_Non_Local.Budget, 0u);

  // A second initialisation keeps the device and its objects.
  TQMT_D3D12_VkDevice* device = R->FD3D12_Device.get();
  // This only requests the new start; the call below carries it out. The device's address is
  // compared to show that it was kept.
  R->ForceReInitialize(QStringLiteral("test"), false, false, false, 0);
  R->Renderer_Initialize();
  EXPECT_TRUE(R->FRenderer_Initialized.load());
  EXPECT_EQ(R->FD3D12_Device.get(), device);
}

// First the choice alone with made-up device lists, then its effect on the mode of a real
// renderer.
TEST_F(RendererInitialize, MultisamplingFallsBackToWhatTheDeviceOffers) {
  struct TCase {
    uint32_t Wanted;
    std::vector<DXGI_SAMPLE_DESC> Supported;
    uint32_t Used;
  };
  // The choice goes down, never up: 8 wanted with at most 4 offered gives 4, but 2 wanted with
  // only 1 and 4 offered gives 1. An empty list gives 0, which tells that nothing was found.
  const TCase cases[] = {{8, {{1, 0}, {2, 0}, {4, 0}}, 4}, {4, {{1, 0}, {4, 0}}, 4}, {2, {{1, 0}, {4, 0}}, 1},
                         {8, {}, 0}};
  for (const TCase& c : cases) {
    DXGI_SAMPLE_DESC found{0, 0};
    EXPECT_EQ(TQMT_D3D_Renderer::ChooseSampleCount(c.Wanted, c.Supported, found), c.Used) << c.Wanted;
  }
  // On the CPU driver (1x and 4x) an 8x mode is hidden: mode 0 with one sample.
  int32_t eight = -1, four = -1;
  for (size_t i = 0; i < QMT_Renderer_AntialiasingModes.size(); ++i) {
    if (QMT_Renderer_AntialiasingModes[i].Name == QStringLiteral("MSAA:8x")) eight = int32_t(i);
    if (QMT_Renderer_AntialiasingModes[i].Name == QStringLiteral("MSAA:4x")) four = int32_t(i);
  }
  // Index 0 is the mode fallen back to, so a tested mode must lie above it. The assertion also
  // catches a name that was not found, which leaves -1.
  ASSERT_GT(eight, 0);
  ASSERT_GT(four, 0);
  R->FAntialiasingMode_Wanted = eight;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  // The wanted mode itself is rewritten, not just the count used, which is why the next part has
  // to set it again.
  EXPECT_EQ(R->FAntialiasingMode_Wanted, 0);
  EXPECT_EQ(R->FD3D12_MSAA_SampleCount_Used, 1u);
  EXPECT_EQ(R->FDXGI_SampleDesc_MSAA.Count, 1u);
  R->FAntialiasingMode_Wanted = four;
  R->ForceReInitialize(QStringLiteral("test"), false, false, false, 0);
  R->Renderer_Initialize();
  // A mode the driver does offer survives the start unchanged.
  EXPECT_EQ(R->FAntialiasingMode_Wanted, four);
  EXPECT_EQ(R->FD3D12_MSAA_SampleCount_Used, 4u);
  EXPECT_EQ(R->FDXGI_SampleDesc_MSAA.Count, 4u);
}

TEST_F(RendererInitialize, WithoutADriverFailsAndRetriesLaterEachTime) {
  // Qt returns a null array for an unset variable and an empty one for a variable set to nothing.
  // Keeping the difference lets the restore below either unset it or put the value back.
  const QByteArray before = qgetenv("VK_ICD_FILENAMES");
  // The Vulkan loader takes its driver list from this variable. A path without a file leaves it
  // with no driver, so creating the device must fail.
  setenv("VK_ICD_FILENAMES", "/nonexistent/none.json", 1);
  R->FD3D12_EnableDebugLayer = false;
  // Read before the attempt, so the lower bound below holds however long the attempt takes.
  int64_t now = GetGlobalMSecClock();
  R->Renderer_Initialize();
  EXPECT_FALSE(R->FRenderer_Initialized.load());
  EXPECT_TRUE(R->FNeedsTo_Initialize.load());
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Initialize: FAILED[")));
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Initialize done: FAILED")));
  EXPECT_GE(R->NextTimeAllowedToInitialize.load(), now + 2000);
  // Each further failure waits twice as long.
  now = GetGlobalMSecClock();
  // Called directly, the renderer tries at once although its allowed time still lies ahead; that
  // time holds back the idle step only. The second failure doubles the delay from 2000 to 4000 ms.
  R->Renderer_Initialize();
  EXPECT_GE(R->NextTimeAllowedToInitialize.load(), now + 4000);
  // The checks before this point do not end the test on failure, so the variable is restored for
  // the tests that follow.
  if (before.isNull())
    unsetenv("VK_ICD_FILENAMES");
  else
    setenv("VK_ICD_FILENAMES", before.constData(), 1);
  // With the driver back the next attempt succeeds.
  R->Renderer_Initialize();
  EXPECT_TRUE(R->FRenderer_Initialized.load());
  // A success sets the delay back to its start, so a later failure begins with two seconds again.
  EXPECT_EQ(R->FInitializeRetryDelayMS, 2000);
}

// The first argument releases the device, the second the factory. The test walks from the mildest
// reset to the strongest and checks after each step what is left.
TEST_F(RendererInitialize, ResetKeepsOrReleasesAsAsked) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  ClearCapturedLines();
  const int64_t now = GetGlobalMSecClock();
  EXPECT_EQ(R->Renderer_Reset(false, false), S_OK);
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Reset( [IsInitialized] )... ")));
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Reset( [IsInitialized] )... DONE")));
  EXPECT_FALSE(R->FRenderer_Initialized.load());
  EXPECT_TRUE(R->FD3D12_Device != nullptr);
  EXPECT_TRUE(R->FDXGI_Factory != nullptr);
  EXPECT_FALSE(R->FDXGI_AdapterInfos.empty());
  // A reset also holds the next start back for at least a second, counted from a time read before
  // the call.
  EXPECT_GE(R->NextTimeAllowedToInitialize.load(), now + 1000);

  // A reset inside a running reset does nothing.
  QMT_Renderer_ResetInProgress = true;
  EXPECT_EQ(R->Renderer_Reset(true, true), S_FALSE);
  QMT_Renderer_ResetInProgress = false;
  EXPECT_TRUE(R->FD3D12_Device != nullptr);

  // The flag has the effect of the first argument even though that is false here, and the reset
  // clears it once the device is gone.
  R->FNeedsTo_ReleaseDevice = true;
  EXPECT_EQ(R->Renderer_Reset(false, false), S_OK);
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Reset( Release3DDevice )... DONE")));
  EXPECT_TRUE(R->FD3D12_Device == nullptr);
  EXPECT_FALSE(R->FNeedsTo_ReleaseDevice.load());
  EXPECT_TRUE(R->FDXGI_Factory != nullptr);
  // Every GPU object went with the device.
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);

  // The factory goes after the device, and the adapter and mode lists that were read through it
  // are emptied as well.
  EXPECT_EQ(R->Renderer_Reset(false, true), S_OK);
  EXPECT_TRUE(R->FDXGI_Factory == nullptr);
  EXPECT_TRUE(R->FDXGI_AdapterInfos.empty());
  EXPECT_TRUE(R->FFullscreenModeList.empty());
}

// The number in each line is the depth after the step. The event stands for a free lock: it is
// unset from the first enter until the last leave, so the inner leave must not set it. WaitFor(0)
// only looks and does not block.
TEST_F(RendererInitialize, CompleteLockNestsWithItsLines) {
  R->EnterCriticalSection_Complete();
  EXPECT_FALSE(R->FCriticalSectionCompleteAvailable_Event->WaitFor(0));
  R->EnterCriticalSection_Complete();
  R->LeaveCriticalSection_Complete();
  EXPECT_FALSE(R->FCriticalSectionCompleteAvailable_Event->WaitFor(0));
  R->LeaveCriticalSection_Complete();
  EXPECT_TRUE(R->FCriticalSectionCompleteAvailable_Event->WaitFor(0));
  EXPECT_TRUE(LinesInOrder({QStringLiteral("Renderer.Lock.Complete.Enter[1]...OK"),
                            QStringLiteral("Renderer.Lock.Complete.Enter[2]...OK"),
                            QStringLiteral("Renderer.Lock.Complete.Leave[1]"),
                            QStringLiteral("Renderer.Lock.Complete.Leave[0]")}));
}

TEST_F(RendererInitialize, IdleActionInitialisesOnlyWhenEveryConditionHolds) {
  struct TCase {
    const char* Name;
    bool Enabled;
    int32_t Recovery;
    bool Loading, Due, Initialises;
  };
  // Apart from the due time, each refusing row breaks one condition: the output is disabled, or a
  // recovery of state 2 is pending. The fourth row shows that a project being loaded lifts the
  // wait for the recovery. The row that meets all conditions stands last because the check after
  // the loop needs an initialised renderer.
  const TCase cases[] = {
      {"not due yet", true, 0, false, false, false},   {"output disabled", false, 0, false, true, false},
      {"recovery pending", true, 2, false, true, false}, {"recovery while loading", true, 2, true, true, true},
      {"all hold", true, 0, false, true, true},
  };
  for (const TCase& c : cases) {
    // The reset has to come first: it moves the next allowed time into the future, which would
    // otherwise overwrite the value set below.
    R->Renderer_Reset(false, false);
    R->FNeedsTo_Initialize = true;
    Env.Enabled = c.Enabled;
    Env.Recovery = c.Recovery;
    Env.Loading = c.Loading;
    // 0 lies in the past, so the start is due; a minute ahead is far longer than the test runs.
    R->NextTimeAllowedToInitialize = c.Due ? 0 : GetGlobalMSecClock() + 60000;
    ClearCapturedLines();
    R->IdleAction(nullptr, -1);
    EXPECT_EQ(LogHas(QStringLiteral("IdleAction: Renderer initialize...")), c.Initialises) << c.Name;
    EXPECT_EQ(R->FRenderer_Initialized.load(), c.Initialises) << c.Name;
    // An attempt moves the next allowed time at least 250 ms past the pass that made it, so idle
    // passes in quick succession don't start one after another.
    if (c.Initialises) {
      EXPECT_GE(R->NextTimeAllowedToInitialize.load(), R->RendererTime_LastPass_IdleAction + 250) << c.Name;
    }
  }
  // Nothing pending: nothing happens.
  ClearCapturedLines();
  R->IdleAction(nullptr, -1);
  EXPECT_FALSE(LogHas(QStringLiteral("IdleAction: Renderer initialize...")));
}

// A freeze that waits until the objects are loaded ends in the idle step, unless this computer
// follows a server it is connected to: then that server ends it. An enabled client whose
// server has gone would otherwise stay frozen.
TEST_F(RendererInitialize, AWaitUntilLoadedFreezeEndsHereUnlessAConnectedServerLeadsIt) {
  struct TCase {
    const char* Name;
    bool Slave, Connected, EndsHere;
  };
  // The second row separates the two questions: being enabled as a client is not enough, only an
  // existing connection hands the end of the freeze to the server.
  const TCase cases[] = {{"stand-alone", false, false, true},
                         {"enabled client without its server", true, false, true},
                         {"client connected to its server", true, true, false}};
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  for (const TCase& c : cases) {
    Env.Slave = c.Slave;
    Env.ConnectedSlave = c.Connected;
    // Sets up a freeze that has loaded its objects and is ready to end, without running a real
    // one. The flags are set anew in each round because the idle step changes them.
    R->FFreezeScreenInProgress = true;
    R->FEndedFreezeScreenByEndFreezeCommand = false;
    R->FReadyForEndFreezeScreenCommand = true;
    R->IdleAction(nullptr, -1);
    EXPECT_EQ(R->FEndedFreezeScreenByEndFreezeCommand, c.EndsHere) << c.Name;
    // The ready mark is used up in each case, also where the server has to end the freeze, so the
    // next idle pass does not handle it again.
    EXPECT_FALSE(R->FReadyForEndFreezeScreenCommand) << c.Name;
  }
  R->FFreezeScreenInProgress = false;
}

// Full screen with the presentation locked (a locked timeline, told by the environment) keeps
// the watchdog on; unlocked it stays off.
TEST_F(RendererInitialize, APresentationLockInFullScreenMakesTheWatchdogActive) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  // The window and the full-screen flag are set by hand, without a mode change. Both are taken
  // back at the end, since the window dies with the test while the renderer lives on.
  QWindow window;
  R->FRenderWindow = &window;
  R->FFullscreen = true;
  // Locked comes first, so the second round also shows that an active watchdog is switched off
  // again.
  for (bool locked : {true, false}) {
    Env.Locked = locked;
    R->CheckPresentationWatchdog(QString());
    EXPECT_EQ(R->FFullscreen_PresentationWatchdogActive, locked) << locked;
  }
  R->FFullscreen = false;
  R->FRenderWindow = nullptr;
}

// Guards against a Screen window that never came back: a render window the factory's release
// took down counts as shown, and one embedded in a hidden window waits for it.
TEST_F(RendererInitialize, IdleActionWaitsForTheWindowsAroundTheRenderWindow) {
  struct TCase {
    const char* Name;
    bool ParentShown, RenderShown, HiddenByRelease, ParentMinimized, Initialises;
  };
  const TCase cases[] = {
      {"all shown", true, true, false, false, true},
      {"the form hidden", false, true, false, false, false},
      {"taken down by the release", true, false, true, false, true},
      {"hidden by the user", true, false, false, false, false},
      {"the form minimised", true, true, false, true, false},
  };
  for (const TCase& c : cases) {
    // The parent is declared first so that the child is destroyed first. A QWindow deletes the
    // children it still has, and deleting one that lives on the stack would crash.
    QWindow parent;
    QWindow render(&parent);
    render.setVisible(c.RenderShown);
    parent.setVisible(c.ParentShown);
    if (c.ParentMinimized) parent.setWindowStates(Qt::WindowMinimized);
    R->Renderer_Reset(false, false);
    R->FRenderWindow = &render;
    // This flag separates the two ways of being hidden: with it a hidden render window still
    // counts as shown, without it the user's choice is respected.
    R->FRenderWindowHiddenByFactoryRelease = c.HiddenByRelease;
    R->FNeedsTo_Initialize = true;
    R->NextTimeAllowedToInitialize = 0;
    ClearCapturedLines();
    R->IdleAction(nullptr, -1);
    // The device is reset and the pointer cleared before the windows go out of scope at the end of
    // the round; otherwise the renderer would keep a pointer to a destroyed window.
    R->Renderer_Reset(false, false);
    R->FRenderWindow = nullptr;
    R->FRenderWindowHiddenByFactoryRelease = false;
    EXPECT_EQ(LogHas(QStringLiteral("IdleAction: Renderer initialize...")), c.Initialises) << c.Name;
  }
}

// Guards against the old device's failed present and loading figures carried into the next
// device: a reset, with or without releasing the device, starts them from zero.
TEST_F(RendererInitialize, AResetClearsThePresentResultsAndTheLoadingCounters) {
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release);
    R->Renderer_Initialize();
    ASSERT_TRUE(R->FRenderer_Initialized.load());
    // Planted values stand for what a lost device leaves behind. DXGI_ERROR_DEVICE_REMOVED carried
    // over would make the fresh device look lost.
    R->FPresentResult = DXGI_ERROR_DEVICE_REMOVED;
    R->FPresentResult_Last = DXGI_ERROR_DEVICE_REMOVED;
    R->LoadingObjects_NumTexturesUpdated = 7;
    R->LoadingObjects_BytesTransferred = 4096;
    R->Renderer_Reset(release, false);
    EXPECT_EQ(R->FPresentResult.load(), 0);
    EXPECT_EQ(R->FPresentResult_Last.load(), 0);
    EXPECT_EQ(R->LoadingObjects_NumTexturesUpdated, 0);
    EXPECT_EQ(R->LoadingObjects_BytesTransferred, 0u);
    // The same reset keeps or drops the device as asked, so the clearing above does not depend on
    // the release.
    EXPECT_EQ(R->D3D_DeviceIfAny(), !release);
  }
}

// Guards against a stall: with the output on, the main window puts its arrangement back (state 2)
// only once the device is ready, so a re-initialisation that waited for state 2 to end never came.
TEST_F(RendererInitialize, ARecoveryPendingWithTheOutputOnHoldsTheReInitialisationOnlyForAWhile) {
  R->FNeedsTo_Initialize = true;
  R->NextTimeAllowedToInitialize = 0;
  Env.Recovery = 2;
  // The first pass notes when the wait began, and the second, a moment later, must still hold
  // back. FOutputRecoveryWaitSince is -1 while nothing waits and otherwise the time the wait
  // began.
  R->IdleAction(nullptr, -1);
  R->IdleAction(nullptr, -1);
  EXPECT_FALSE(R->FRenderer_Initialized.load());
  ASSERT_GE(R->FOutputRecoveryWaitSince, 0);
  // A second later, with the state still 2 (nobody put the arrangement back).
  R->FOutputRecoveryWaitSince -= 1000;
  ClearCapturedLines();
  R->IdleAction(nullptr, -1);
  EXPECT_TRUE(LogHas(QStringLiteral("IdleAction: Renderer initialize...")));
  EXPECT_TRUE(R->FRenderer_Initialized.load());
  // The next recovery waits its own while again.
  Env.Recovery = 0;
  // A pass that finds no recovery pending clears the start time. If it stayed, the next recovery
  // would count as overdue at once.
  R->IdleAction(nullptr, -1);
  EXPECT_EQ(R->FOutputRecoveryWaitSince, -1);
}

TEST_F(RendererInitialize, EnumeratingAnInitialisedRendererRequestsAReInitialisation) {
  QWindow window;
  // Without an output window the call leaves the adapter list empty, which the test needs to show
  // before the window is assigned.
  R->Renderer_EnumerateD3DAdapter(false);  // no output window: nothing
  EXPECT_TRUE(R->FDXGI_AdapterInfos.empty());
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  R->FRenderWindow = &window;
  ClearCapturedLines();
  R->Renderer_EnumerateD3DAdapter(false);
  // The window is detached as soon as the call returns, because it is local to the test and the
  // renderer is not.
  R->FRenderWindow = nullptr;
  EXPECT_TRUE(LogHas(QStringLiteral("Force Re-Init (Forced by adapter enumeration)")));
  EXPECT_TRUE(LogHas(QStringLiteral("Enumerating D3D-device properties OK")));
  // Enumerating resets the renderer and leaves the new start to a later pass; it must not run an
  // initialisation to its end itself. So the renderer is left uninitialised with the request
  // pending.
  EXPECT_FALSE(LogHas(QStringLiteral("Renderer_Initialize done:")));
  EXPECT_FALSE(R->FRenderer_Initialized.load());
  EXPECT_TRUE(R->FNeedsTo_Initialize.load());
  EXPECT_FALSE(R->EnumerationMode);
  ASSERT_FALSE(R->FFullscreenModeList.empty());
  EXPECT_EQ(R->FFullscreenModeList[0]->FDescription, QStringLiteral("0: Borderless: Screen Display (default)"));
}

// Needs no device: the renderer is only constructed and its decision on the leading video is asked
// for directly.
TEST(RendererTiming, TheFasterVideoTakesTheRoleAndTheSlowerGetsItBackAfterItsClaim) {
  TQMT_D3D_Renderer R(nullptr);
  // Each video passes its own variable on each of its calls. Both begin at 0, so neither holds the
  // role at the start.
  uint32_t slow = 0, fast = 0;
  EXPECT_TRUE(R.SlowDownRendering(slow, 40.0f, 40.0f, 0));   // 25 fps, nobody holds the role
  // Claims are told apart by their time: let the clock move on.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  // Taken before the claim, so the time measured from here is never shorter than the claim's real
  // age.
  const int64_t claimed = GetGlobalMSecClock();
  EXPECT_TRUE(R.SlowDownRendering(fast, 20.0f, 20.0f, 0));  // 50 fps takes it at once
  const bool slowGotIt = R.SlowDownRendering(slow, 40.0f, 40.0f, 0);
  // The claim holds for 70 ms; a busy host may let that pass before the next call.
  if (GetGlobalMSecClock() - claimed < 60) {
    EXPECT_FALSE(slowGotIt);
  }
  EXPECT_TRUE(R.SlowDownRendering(fast, 20.0f, 20.0f, 0));   // renewed by its holder
  // The renewal just above starts the 70 ms anew, so the sleep of 90 ms is counted from there and
  // outlasts it.
  std::this_thread::sleep_for(std::chrono::milliseconds(90));
  EXPECT_TRUE(R.SlowDownRendering(slow, 40.0f, 40.0f, 0));  // the claim ran out
}

}  // namespace

namespace {

// A shader manager whose start on a new device raises once.
struct TRaisingShaderManager : IQMT_D3D12_Shader_Manager {
  void Shaders_Clear() override {}
  void Shaders_Init(TQMT_D3D12_VkDevice*) override {
    if (Raise) {
      Raise = false;
      throw std::runtime_error("shader start failed");
    }
  }
  bool Raise = true;
};

// Supplies the raising shader manager and nothing else; the other requests get nullptr, which the
// renderer has to cope with.
struct TShaderManagerFactory : IQMT_RendererSubsystemFactory {
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind) override { return nullptr; }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return Manager = new TRaisingShaderManager; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager*,
                                                         const QString&) override {
    return nullptr;
  }
  TRaisingShaderManager* Manager = nullptr;
};

TEST_F(RendererInitialize, AnExceptionInTheAttemptKeepsTheRetry) {
  TShaderManagerFactory factory;
  SetRendererSubsystemFactory(&factory);
  // The fixture's renderer was built without this factory, so it is replaced by a new one. The new
  // one is constructed before the assignment destroys the old one.
  R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
  R->FD3D12_EnableDebugLayer = true;
  const int64_t now = GetGlobalMSecClock();
  R->Renderer_Initialize();
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Initialize: FAILED with Exception: shader start failed")));
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Initialize done: FAILED")));
  EXPECT_FALSE(R->FRenderer_Initialized.load());
  EXPECT_TRUE(R->FNeedsTo_Initialize.load());  // the output does not stay dark for good
  EXPECT_TRUE(R->FNeedsTo_ReleaseDevice.load());
  EXPECT_GE(R->NextTimeAllowedToInitialize.load(), now + 2000);
  // The half-made device must be gone after the exception, so that the retry starts from a new
  // one.
  EXPECT_EQ(R->FD3D12_Device, nullptr);
  // The retry uses the same manager, which no longer raises.
  R->Renderer_Initialize();
  EXPECT_TRUE(R->FRenderer_Initialized.load());
  // The renderer goes first and the factory is unregistered next, since the factory is local and
  // dies at the end of the test.
  R.reset();
  SetRendererSubsystemFactory(nullptr);
}

TEST_F(RendererInitialize, TimerSwitchStepsAndPrioritiesFollowTheirRules) {
  ClearCapturedLines();
  R->SetRenderer_TimerEnabled(true);
  // The second call finds the timer already on and must not log again, hence a count of exactly 1.
  R->SetRenderer_TimerEnabled(true);
  EXPECT_EQ(CapturedLines().count(QStringLiteral("RenderTimer[ON]")), 1);
  EXPECT_TRUE(R->GetRenderer_TimerEnabled());
  R->SetRenderer_TimerEnabled(false);
  EXPECT_TRUE(LinesInOrder({QStringLiteral("RenderTimer[OFF]..."), QStringLiteral("RenderTimer[OFF]...DONE")}));
  // While the program is closing, switching the timer on is ignored. The global is set back at
  // once so that it doesn't affect other tests.
  ProgramClosing = true;
  ClearCapturedLines();
  R->SetRenderer_TimerEnabled(true);
  ProgramClosing = false;
  // The render thread's idle pass after the OFF may still log; only the timer's own lines count.
  EXPECT_TRUE(CapturedLines().filter(QStringLiteral("RenderTimer[")).isEmpty())
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(R->GetRenderer_TimerEnabled());

  // Two exports switch stepping on, one off: still on; the last off frees a waiting thread.
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_TRUE(R->GetWaitFor_UpdatedAndWaiting_Event());
  // The event is reset first, so finding it set below proves that the last switch-off set it.
  R->RendererUpdatedAndWaiting_Event->ResetEvent();
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_FALSE(R->GetWaitFor_UpdatedAndWaiting_Event());
  EXPECT_TRUE(R->RendererUpdatedAndWaiting_Event->WaitFor(0));

  // Both setters limit the value to a range of their own: rendering never falls below normal,
  // while the object loader may go down to lowest but not to idle. The number 9 lies above the
  // highest priority and is cut to time-critical.
  R->SetRenderPriority(tpLowest);
  EXPECT_EQ(R->GetRenderPriority(), tpNormal);
  R->SetObjectLoaderPriority(tpIdle);
  EXPECT_EQ(R->GetObjectLoaderPriority(), tpLowest);
  R->SetRenderPriority(TThreadPriority(9));
  EXPECT_EQ(R->GetRenderPriority(), tpTimeCritical);
  // On the main thread the idle wait answers at once.
  EXPECT_TRUE(R->WaitForIdleEvent(60000, false));
  int player = 0;
  R->VideoPlayerAdd(&player);
  R->VideoPlayerAdd(&player);
  EXPECT_EQ(R->GetVideoPlaybackActive(), 1);
  R->VideoPlayerRemove(&player);
  EXPECT_EQ(R->GetVideoPlaybackActive(), 0);
}

}  // namespace

namespace {

// Shows that an initialisation called from within a running one is turned away at once, and that a
// transport that was playing is started again afterwards.
TEST_F(RendererInitialize, ACallFromInsideChangesNothingAndAPlayingTransportIsSetBack) {
  int32_t inner = 0;
  Env.Playing = true;
  // The hook runs inside the outer attempt. The counter keeps it from calling again if the inner
  // attempt also came this far, and the value 1 checked below shows that it did not.
  Env.OnPause = [&] {
    if (inner++ == 0) R->Renderer_Initialize();  // as through a message pump
  };
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(R->FGlobal_InitializationsCount.load(), 1);
  // The order tells the two attempts apart: the first FAILED belongs to the inner call, logged
  // before the outer attempt reports its first stage. The status line follows because the
  // transport was playing.
  EXPECT_TRUE(LinesInOrder({QStringLiteral("Renderer_Initialize done: FAILED"),
                            QStringLiteral("Renderer_Initialize: Windowed... "),
                            QStringLiteral("Renderer_Initialize: GlobalMediaManager.Status:=mGlobalMediaManagerStatus;"),
                            QStringLiteral("Renderer_Initialize done: OK")}));
  // The hook refers to a local variable, so it is removed before the test ends and the teardown
  // can call it no more.
  Env.OnPause = nullptr;
}

}  // namespace

namespace {

TEST_F(RendererInitialize, AWindowWithoutSurfaceSupportRendersIntoOffscreenImages) {
  QWindow window;  // the offscreen platform gives windows no Vulkan surface
  window.resize(320, 200);
  R->FRenderWindow = &window;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load()) << CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(LogHas(QStringLiteral("offscreen images stand in")));
  EXPECT_EQ(R->FDXGI_SwapChain, nullptr);
  ASSERT_EQ(R->FD3D12_SwapChainRenderTargets.size(), 3u);
  // The images have the window's size in physical pixels: 320 logical pixels at a ratio of 2 would
  // need a width of 640.
  EXPECT_EQ(R->FD3D12_SwapChainRenderTargets[0].Resource()->GPUResource->Desc.Width,
            uint64_t(320 * window.devicePixelRatio()));
  // Destroyed here, while the window it points to still exists.
  R.reset();
}

}  // namespace

namespace {

// The output subsystems' managers, each writing what it is asked into one shared list.
struct TNeighbours {
  QStringList Calls;
  std::vector<uint32_t> Events;
  bool VRActive = true;
  bool SizeChanges = false;
};
struct TFakeVideo : IQMT_RendererVideoObjectsManager {
  TNeighbours* N;
  explicit TFakeVideo(TNeighbours* n) : N(n) {}
  // The flags are written as 1 or 0, so a call with unload but without release reads "video 1 0".
  int32_t CheckVideoGraphs(bool Unload, bool Release) override {
    N->Calls << QStringLiteral("video %1 %2").arg(Unload).arg(Release);
    return 0;
  }
};
struct TFakeWarps : IQMT_RendererWarpManager {
  TNeighbours* N;
  explicit TFakeWarps(TNeighbours* n) : N(n) {}
  void ResetWarps() override { N->Calls << QStringLiteral("warps"); }
};
struct TFakeMasks : IQMT_RendererSoftedgeMaskManager {
  TNeighbours* N;
  explicit TFakeMasks(TNeighbours* n) : N(n) {}
  void ResetSoftedgeMasks() override { N->Calls << QStringLiteral("masks"); }
};
struct TFakeVR : IQMT_RendererOpenVRManager {
  TNeighbours* N;
  explicit TFakeVR(TNeighbours* n) : N(n) {}
  bool Active() override { return N->VRActive; }
  // Switches the headset off as a real release would, so a test that wants another release has to
  // set VRActive again.
  int32_t Release_VR(bool Quited) override {
    N->Calls << QStringLiteral("vr release %1").arg(Quited);
    N->VRActive = false;
    return 1;
  }
  // Hands out one event per call in the order given, and false once the list is empty, which ends
  // the caller's polling.
  bool ProcessMessage(uint32_t& Event) override {
    if (N->Events.empty()) return false;
    Event = N->Events.front();
    N->Events.erase(N->Events.begin());
    return true;
  }
  bool UpdateWantedSize(uint32_t W, uint32_t H) override {
    N->Calls << QStringLiteral("vr size %1x%2").arg(W).arg(H);
    return N->SizeChanges;
  }
  uint32_t WantedWidth() const override { return 2016; }
  uint32_t WantedHeight() const override { return 2240; }
};
struct TNeighbourFactory : IQMT_RendererSubsystemFactory {
  TNeighbours* N;
  explicit TNeighbourFactory(TNeighbours* n) : N(n) {}
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind Kind) override {
    switch (Kind) {
      case TQMT_RendererOwnedKind::VideoObjectsManager: return new TFakeVideo(N);
      case TQMT_RendererOwnedKind::WarpManager: return new TFakeWarps(N);
      case TQMT_RendererOwnedKind::SoftedgeMaskManager: return new TFakeMasks(N);
      case TQMT_RendererOwnedKind::OpenVR_Manager: return new TFakeVR(N);
      // The pointer is kept so that a test can change the preset the renderer reads.
      case TQMT_RendererOwnedKind::AdapterConfigurator: return Presets = new TTableManager;
      default: return nullptr;
    }
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager*,
                                                         const QString&) override {
    return nullptr;
  }
  TTableManager* Presets = nullptr;
};

class RendererNeighbours : public RendererInitialize {
 protected:
  // The base SetUp has already made a renderer without these managers, so a new one is built once
  // the factory is registered.
  void SetUp() override {
    RendererInitialize::SetUp();
    SetRendererSubsystemFactory(&Factory);
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    R->FD3D12_EnableDebugLayer = true;
  }
  // The renderer goes while its factory is still registered and the shared record is alive,
  // because its managers write into that record. The base is torn down last.
  void TearDown() override {
    R.reset();
    SetRendererSubsystemFactory(nullptr);
    RendererInitialize::TearDown();
  }
  TNeighbours N;
  TNeighbourFactory Factory{&N};
};

TEST_F(RendererNeighbours, AResetReleasesVideoWarpsMasksAndVRInTheirPlaces) {
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  N.Calls.clear();
  // Set again because an earlier release may have switched the fake headset off.
  N.VRActive = true;
  ClearCapturedLines();
  // Keeping the device: only the headset goes.
  R->Renderer_Reset(false, false);
  EXPECT_EQ(N.Calls, QStringList{QStringLiteral("vr release 0")});
  EXPECT_TRUE(LogHas(QStringLiteral("Renderer_Reset: Unloading ORV_OpenVR...")));

  R->Renderer_Initialize();
  N.Calls.clear();
  N.VRActive = true;
  R->Renderer_Reset(true, false);
  // The players drop their device objects before the device goes, then the output screens reset.
  const QStringList expected = {QStringLiteral("video 1 1"), QStringLiteral("video 1 0"), QStringLiteral("warps"),
                                QStringLiteral("masks"), QStringLiteral("vr release 0")};
  EXPECT_EQ(N.Calls, expected) << N.Calls.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(R->FUsed_Viewports, 0);
  EXPECT_TRUE(R->FViewPortHeadToBackbuffer.empty());
  EXPECT_FALSE(R->FFreezeScreenInProgress);
  // The count of GPU resources at zero shows that nothing outlived the device.
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  // And the renderer comes back from it.
  R->Renderer_Initialize();
  EXPECT_TRUE(R->FRenderer_Initialized.load());
  EXPECT_GE(R->FUsed_Viewports, 1);
}

TEST_F(RendererNeighbours, HeadsetEventsAreLoggedAndAQuitStopsTheShow) {
  struct TCase {
    std::vector<uint32_t> Events;
    bool Quits;
  };
  // Of these numbers 700, 703 and 704 quit, while 701 and 702 do not although they lie between
  // them. In the third row an event still follows the quit, and it has to be logged too.
  const TCase cases[] = {{{105, 1306, 9999}, false}, {{701, 702}, false}, {{104, 700, 106}, true},
                         {{703}, true}, {{704}, true}};
  for (const TCase& c : cases) {
    N.Events = c.Events;
    N.VRActive = true;
    N.Calls.clear();
    Env.Stops = 0;
    ClearCapturedLines();
    // Setting the time back to 0 makes the check due at once; otherwise rounds this close together
    // would skip it.
    R->TimeNextCheckFor_MainthreadThings = 0;
    R->IdleAction(nullptr, -1);
    for (uint32_t e : c.Events) EXPECT_TRUE(LogHas(OpenVREventText(e, nullptr))) << e;
    // The 1 marks a release caused by the headset quitting, unlike the 0 of a reset.
    EXPECT_EQ(N.Calls.contains(QStringLiteral("vr release 1")), c.Quits);
    EXPECT_EQ(Env.Stops, c.Quits ? 1 : 0);
    EXPECT_EQ(LogHas(QStringLiteral("ORV OpenVR: Releasing VR...OK")), c.Quits);
  }
  // Starts as true so that the unknown event has to write false, not just leave the variable
  // alone.
  bool quits = true;
  EXPECT_EQ(OpenVREventText(9999, &quits), QStringLiteral("ORV OpenVR event: VREvent[9999]"));
  EXPECT_FALSE(quits);
  EXPECT_EQ(OpenVREventText(703, &quits), QStringLiteral("ORV OpenVR event: VREvent_QuitAcknowledged"));
  EXPECT_TRUE(quits);
  // Served at most every 50 ms.
  N.Events = {105};
  R->IdleAction(nullptr, -1);
  EXPECT_EQ(N.Events.size(), 1u);
}

TEST_F(RendererNeighbours, AHeadsetOfAVRPresetAsksForItsSize) {
  R->FUseMultiheadMode = true;
  R->FWindowedMultihead = true;
  // The size asked for comes from the virtual head. The log line then names the 2016 x 2240 the
  // headset answers with, not the 1920 x 1080 it was given.
  R->FVirtualHead_Size = {1920, 1080};
  for (bool vrPreset : {false, true}) {
    // Only the preset's flag differs between the two rounds; the fake headset is active and ready
    // to report a change in both.
    Factory.Presets->Rendered.FVR_Enabled = vrPreset;
    N.SizeChanges = true;
    N.Calls.clear();
    ClearCapturedLines();
    R->TimeNextCheckFor_MainthreadThings = 0;
    R->IdleAction(nullptr, -1);
    EXPECT_EQ(N.Calls.contains(QStringLiteral("vr size 1920x1080")), vrPreset);
    EXPECT_EQ(LogHas(QStringLiteral("ORV OpenVR wanted size changed to[2016 x 2240]")), vrPreset);
  }
}

}  // namespace

