// The renderer object: construction requests the first initialisation, re-initialisation
// requests only accumulate, the shutdown runs in its logged order and leaves no GPU object
// alive; device access refuses a closing program; brackets without a manager lock nothing.

#include "RendererFixture.h"

#include "core/Globale_Definitionen_Clock.h"
#include "playback/Global_StartupManager.h"

#include <thread>

using namespace lvtest;

namespace {

class RendererObject : public testing::Test {
 protected:
  TLogCapture Log;
};

TEST_F(RendererObject, ConstructionRequestsTheFirstInitialisation) {
  EXPECT_EQ(GlobalRenderer.load(), nullptr);
  {
    TQMT_D3D_Renderer r(nullptr);
    EXPECT_EQ(GlobalRenderer.load(), &r);
    EXPECT_TRUE(r.FNeedsTo_Initialize);
    EXPECT_TRUE(r.WFG_WaitForGPU());
    EXPECT_FALSE(r.FNeedsTo_ReleaseDevice || r.FNeedsTo_ReInitDXGI || r.FNeedsTo_ReloadObjects);
    EXPECT_TRUE(Log.Contains(QStringLiteral("Force Re-Init (Changed WFG mode)")));
    EXPECT_EQ(r.FDXGI_SwapchainFormatList, (std::vector<DXGI_FORMAT>{28, 87, 24, 10}));
    EXPECT_EQ(r.FD3D12_TextureFormat_DepthBuffer.Wanted, 40u);
    EXPECT_EQ(r.FD3D12_TextureFormat_DepthBuffer.Used, 40u);
    EXPECT_EQ(r.FD3D12_TextureFormat_BackbufferTexture.Used, 28u);
    EXPECT_EQ(r.FAntialiasingModeSettings_WantedPtr, &r.FAntialiasingModeSettings_Wanted);
    EXPECT_EQ(r.FAntialiasingModeSettings_Used.Name, QStringLiteral("Global_AA_Settings"));
    EXPECT_EQ(r.FAntialiasingModeSettings_Used._Type, ast_None);
    EXPECT_EQ(r.FAntialiasingModeSettings_Used.MSAA_SampleDesc.Count, 1u);
    EXPECT_EQ(r.FAntialiasingModeSettings_Used.DLSS_Settings.PerfQualityValue, DLSSt_MaxPerf);
    EXPECT_EQ(r.FAntialiasingModeSettings_Used.DLSS_Settings.ContentIsHDR, 1);
    EXPECT_FLOAT_EQ(r.FAntialiasingModeSettings_Used.DLSS_Settings.Sharpness, 2.0f);
    EXPECT_TRUE(r.FAntialiasingModeSettings_Used.DLSS_Settings.EnableSharpening);
    EXPECT_EQ(r.FPickActualAddress, -1);
    EXPECT_EQ(r.FMaxTextureSize, 16384);
    EXPECT_EQ(r.FD3D12_DescriptorHeap_CPU_RTV_RTs->FDebugName,
              QStringLiteral("FD3D12_DescriptorHeap_CPU_RTV_RTs"));
    TQMT_D3D12_VkDevice* dev = nullptr;
    EXPECT_FALSE(r.D3D12_DeviceIfAny(dev));  // construction makes no device
  }
  EXPECT_EQ(GlobalRenderer.load(), nullptr);
}

TEST_F(RendererObject, ReInitialisationRequestsAccumulate) {
  TQMT_D3D_Renderer r(nullptr);
  r.FNeedsTo_Initialize = false;
  r.NextTimeAllowedToInitialize = 0;
  const int64_t t = GetGlobalMSecClock();
  EXPECT_TRUE(r.ForceReInitialize(QStringLiteral("a"), true, false, false, 0));
  EXPECT_FALSE(r.ForceReInitialize(QStringLiteral("b"), false, true, false, 2000));
  EXPECT_TRUE(r.FNeedsTo_ReleaseDevice);
  EXPECT_TRUE(r.FNeedsTo_ReInitDXGI);
  EXPECT_FALSE(r.FNeedsTo_ReloadObjects);
  EXPECT_GE(r.NextTimeAllowedToInitialize.load(), t + 2000);
  // A later, shorter request never pulls the time forward.
  const int64_t before = r.NextTimeAllowedToInitialize.load();
  r.ForceReInitialize(QStringLiteral("c"), false, false, false, 0);
  EXPECT_GE(r.NextTimeAllowedToInitialize.load(), before);
}

TEST_F(RendererObject, ShutdownLogsItsStepsInOrder) {
  { TQMT_D3D_Renderer r(nullptr); }
  const char* rest[] = {")...",
                        ": unloading objects)...",
                        ": releasing D3D12_Shader_Techniques)...",
                        ": releasing D3D12_Shader_Manager)...",
                        ": releasing D3D12 resources)...",
                        ": releasing DXGI)...",
                        ": releasing DLSS-manager)...",
                        ": releasing OpenVR-manager)...",
                        ": releasing render-thread)...",
                        ": releasing objectloader)...",
                        ": releasing video-engine)...",
                        ": releasing depth-texture)...",
                        ": releasing warp-manager)...",
                        ": releasing softedge-manager)...",
                        ": releasing adapterConfigurator)...",
                        ": releasing referenced objects)...",
                        ": releasing rest)...",
                        ")...OK"};
  QStringList shutdown;
  for (const QString& l : Log.Texts())
    if (l.contains(QLatin1String("Shutting down... (Releasing ORV-realtimeRenderer"))) shutdown << l;
  ASSERT_EQ(shutdown.size(), qsizetype(std::size(rest)));  // no font: no font line
  for (size_t i = 0; i < std::size(rest); ++i)
    EXPECT_TRUE(shutdown[qsizetype(i)].endsWith(
        QLatin1String("Shutting down... (Releasing ORV-realtimeRenderer") + QLatin1String(rest[i])))
        << shutdown[qsizetype(i)].toStdString();
}

using RendererDevice = RendererFixture;

TEST_F(RendererDevice, ReadyDeviceIsRefusedWhileTheProgramCloses) {
  TQMT_D3D12_VkDevice* dev = nullptr;
  R->FNeedsTo_Initialize = false;
  EXPECT_TRUE(R->D3D12_DeviceIfReady(dev));
  ProgramClosing = true;
  EXPECT_FALSE(R->D3D12_DeviceIfReady(dev));
  EXPECT_EQ(dev, nullptr);
  EXPECT_TRUE(R->D3D12_DeviceIfReady());  // the plain form does not look at the closing flag
  EXPECT_TRUE(R->D3D12_DeviceIfAny(dev));
  ProgramClosing = false;
  R->FNeedsTo_Initialize = true;
  EXPECT_FALSE(R->D3D12_DeviceIfReady());
}

TEST_F(RendererDevice, BracketsWithoutAManagerLockNothing) {
  TQMT_D3D12_Renderer_CommandManager* copy = R->FD3D12_CommandManager_Copy;
  R->FD3D12_CommandManager_Copy = nullptr;
  EXPECT_EQ(R->D3D12_CommandManager_EnterBeginRecording(nullptr, false), E_NOINTERFACE);
  EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(nullptr), E_NOINTERFACE);
  R->FD3D12_CommandManager_Copy = copy;
  // The copy manager's lock is free for another thread.
  bool locked = false;
  std::thread other([&] {
    locked = copy->Lock(0);
    if (locked) copy->Unlock();
  });
  other.join();
  EXPECT_TRUE(locked);
}

TEST_F(RendererDevice, BracketLeavesTheLockAndDrainsTheQueues) {
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(nullptr, true), S_OK);
  EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(nullptr), S_OK);
  bool locked = false;
  std::thread other([&] {
    locked = R->FD3D12_CommandManager_Copy->Lock(0);
    if (locked) R->FD3D12_CommandManager_Copy->Unlock();
  });
  other.join();
  EXPECT_TRUE(locked);
  EXPECT_EQ(R->D3D12_CommandManagers_WaitIdle(true), S_OK);
}

TEST_F(RendererDevice, NoDirect3D11InteropOnThisMachine) {
  void* context = reinterpret_cast<void*>(1);
  EXPECT_FALSE(R->D3D11_LockDeviceContext(context));
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(R->D3D11_FlushAndWait(QStringLiteral("video"), 100), E_FAIL);
}

TEST_F(RendererDevice, ReplacedTexturesWaitForTheirFrameThenGo) {
  TQMT_Renderer_Texture tex;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  for (uint32_t w : {16u, 32u}) {
    D3D12_RESOURCE_DESC desc = TextureDesc(w, w, 28);
    ASSERT_TRUE(SUCCEEDED(R->D3D12_CreateOrUpdate_Texture_WaitFor(
        QStringLiteral("Swap"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
        R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0,
        0)));
  }
  EXPECT_EQ(R->FInterfacesToReleaseList->Count(), 1);  // the 16x16 texture, still in its frame
  R->RenderFrameNr += uint64_t(R->FDXGI_BackbufferCount) + 2;
  R->FInterfacesToReleaseList->ReleaseToCurrentFrameNr();
  EXPECT_EQ(R->FInterfacesToReleaseList->Count(), 0);
  EXPECT_TRUE(
      LogHas(QStringLiteral("TQMT_D3D_Renderer_InterfacesToReleaseList: 1 resources released, 0 left")));
}

}  // namespace
