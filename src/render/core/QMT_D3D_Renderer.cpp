/*
 * Builds the renderer and takes it down again, creates and releases what hangs on its device, and
 * holds GPU objects back until later frames have passed. The constructor publishes the renderer in
 * GlobalRenderer, through which the hook functions find it; with none registered they release at
 * once or give neutral answers. Deferred objects wait in a list tagged with frame numbers, which
 * the render thread sweeps and a device release empties outright. ForceReInitialize only records a
 * request in flags and an earliest time. Teardown keeps a fixed order: device objects, the device,
 * the threads, then the events those threads use.
 */
#include "render/core/QMT_D3D_Renderer.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Clock.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/PlatformThreads.h"
#include "core/Global_StartupManager_State.h"
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "render/foundation/QMT_Renderer_Hooks.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

// Set first thing in the constructor and cleared late in Teardown. Code that reads it has to
// expect null, and also a renderer whose members are not all there yet.
std::atomic<TQMT_D3D_Renderer*> GlobalRenderer{nullptr};

namespace {

// With no factory installed, the subsystems, the shader manager and the techniques stay null, and
// the renderer is built without them.
THookSlot<IQMT_RendererSubsystemFactory> g_Factory{"RendererSubsystemFactory"};

// The fixed text opens a bracket that the caller's text has to close, which is why each Rest
// contains one: ")...OK" ends the line "Shutting down... (Releasing ORV-realtimeRenderer)...OK".
void ShutdownLog(const QString& Rest) {
  RendererLogMessage(QStringLiteral("Shutting down... (Releasing ORV-realtimeRenderer") + Rest, true, false,
                     QString());
}

template <class T>
void FreeOwned(T*& p) {
  FreeAndNilLogged(p);
}

// Objects released through the deferred list whose image may carry views of ours.
void ReleaseResourceObject(TQMT_D3D_Renderer* Renderer, TQMT_D3D12_VkObject* Object) {
  if (auto* r = dynamic_cast<ID3D12Resource*>(Object)) {
    // The last reference goes: its views go first, while the image still exists.
    const uint32_t n = r->AddRef();
    // AddRef followed by Release is a way to read the reference count. A result of 2 from AddRef
    // means that the caller's reference is the only other one, so the Release at the end of this
    // function will destroy the resource and its views have to go now.
    r->Release();
    if (n == 2 && r->Image && Renderer && Renderer->FD3D12_Device)
      Renderer->FD3D12_Device->ReleaseViewsOf(r);
  }
  Object->Release();
}

// With a renderer and its list present, the resource is queued until its frame has passed.
// Otherwise it is released at once, and the null renderer passed along means that no views are
// looked up for it.
void DeferredResourceHook(ID3D12Resource* Resource) {
  if (TQMT_D3D_Renderer* r = GlobalRenderer.load(); r && r->FInterfacesToReleaseList)
    r->FInterfacesToReleaseList->AddInterfaceToRelease(Resource);
  else
    ReleaseResourceObject(nullptr, Resource);
}

void DeferredObjectHook(TQMT_D3D12_VkObject* Object) {
  if (TQMT_D3D_Renderer* r = GlobalRenderer.load(); r && r->FInterfacesToReleaseList)
    r->FInterfacesToReleaseList->AddInterfaceToRelease(Object);
  else
    Object->Release();
}

// The renderer as the foundation reads it: frame numbers of targets set and cleared, log tags,
// texture formats. Without a renderer every answer is the neutral one.
struct TRendererState final : IRendererStateHook {
  // Loads the pointer once into a local, as the other methods do, so that the null test and the
  // read concern the same renderer even if GlobalRenderer changes in between.
  bool RendererInitialized() const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r && r->FRenderer_Initialized;
  }
  bool RendererInitializing() const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r && r->GetRenderer_Initializing();
  }
  int64_t ActualPlayPositionMS() const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r ? r->FActualPlayPositionMS : 0;
  }
  int64_t RenderFrameNr() const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r ? int64_t(r->RenderFrameNr.load()) : 0;
  }
  bool D3D_DeviceIfAny() const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r && r->D3D_DeviceIfAny();
  }
  bool FullScreen() const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r && r->FFullscreen;
  }
  bool MonitorIsRendered(int32_t ScreenIndex) const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The index comes from the caller and the set of screens can change, so it is checked against
    // the list just fetched before it is used.
    return r && ScreenIndex >= 0 && ScreenIndex < screens.size() && r->MonitorIsRendered(screens[ScreenIndex]);
  }
  uint32_t AlphaCalcMethodToD3DFormat(int32_t Method, bool Compressed) const override {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r ? r->AlphaCalcMethodToD3DFormat(Method, Compressed) : 0;
  }
};
TRendererState g_RendererState;

}  // namespace

IGMM_Renderer* RendererForTransport();

void InstallRenderHooks() {
  SetDeferredReleaseHook(&DeferredResourceHook);
  SetDeferredReleaseObjectHook(&DeferredObjectHook);
  SetGMMRendererHook(RendererForTransport());
  SetRendererStateHook(&g_RendererState);
}

// The state hook is taken out only if it is still the one installed here, so a hook that somebody
// else has set since then stays. The other three are cleared without such a test.
void RemoveRenderHooks() {
  if (RendererStateHook() == &g_RendererState) SetRendererStateHook(nullptr);
  SetGMMRendererHook(nullptr);
  SetDeferredReleaseHook(nullptr);
  SetDeferredReleaseObjectHook(nullptr);
}

void SetRendererSubsystemFactory(IQMT_RendererSubsystemFactory* Factory) { g_Factory.Set(Factory); }
IQMT_RendererSubsystemFactory* RendererSubsystemFactory() { return g_Factory.Installed(); }

// ---------------------------------------------------------------- pipeline and render state

ID3D12PipelineState::~ID3D12PipelineState() {
  if (Device && Pipeline) vkDestroyPipeline(Device, Pipeline, nullptr);
}

TQMT_Renderer_D3D12_RenderState::~TQMT_Renderer_D3D12_RenderState() {
  // The pipeline goes through the deferred release, because frames already handed to the GPU may
  // still use it. The references to the root signatures are given back directly.
  if (PipelineState) QMT_DeferredRelease(PipelineState);
  if (StateDesc.Graphics.pRootSignature) StateDesc.Graphics.pRootSignature->Release();
  if (StateDesc.Compute.pRootSignature) StateDesc.Compute.pRootSignature->Release();
}

// ---------------------------------------------------------------- deferred release list

void TQMT_D3D_Renderer_InterfacesToReleaseList::AddInterfaceToRelease(TQMT_D3D12_VkObject* Object) {
  if (!Object) return;
  // An entry is due once the frame number is greater than this value. Queued at frame 100 with 3
  // back buffers it gets 100 + 3 + 1 = 104 and goes with the first sweep at frame 105 or later. A
  // negative buffer count is taken as 0.
  const uint64_t frame =
      FRenderer->RenderFrameNr.load() + uint64_t(std::max(FRenderer->FDXGI_BackbufferCount, 0)) + 1;
  {
    std::scoped_lock lock(FLock);
    FList.push_back({Object, frame});
  }
  FIsEmpty_Event.ResetEvent();
}

// Turns an exception into text instead of passing it on, so that one failing object does not keep
// the rest of a sweep from being released. An empty result means success.
QString TQMT_D3D_Renderer_InterfacesToReleaseList::ReleaseOne(TQMT_D3D_Renderer* Renderer,
                                                              TQMT_D3D12_VkObject* Object) {
  try {
    ReleaseResourceObject(Renderer, Object);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
  return QString();
}

// Objects are released outside the list's lock: a release that queues another object (or
// sweeps) on the same thread must not block on it.
void TQMT_D3D_Renderer_InterfacesToReleaseList::ReleaseToCurrentFrameNr() {
  std::vector<TEntry> due;
  size_t left = 0;
  {
    std::scoped_lock lock(FLock);
    const uint64_t now = FRenderer->RenderFrameNr.load();
    // Moves the entries still to be kept to the front and the due ones to the back, each group in
    // its queued order. The back part is then copied out and cut off, so due objects are released
    // in the order in which they were queued.
    auto keep =
        std::stable_partition(FList.begin(), FList.end(), [&](const TEntry& e) { return !(now > e.FrameNr); });
    due.assign(keep, FList.end());
    FList.erase(keep, FList.end());
    left = FList.size();
  }
  for (const TEntry& e : due) {
    const QString error = ReleaseOne(FRenderer, e.Object);
    if (!error.isEmpty())
      RendererLog(QStringLiteral("TQMT_D3D_Renderer_InterfacesToReleaseList.Clear exception:") + error);
  }
  if (!due.empty())
    RendererLog(QStringLiteral("TQMT_D3D_Renderer_InterfacesToReleaseList: %1 resources released, %2 left")
                    .arg(due.size())
                    .arg(left));
  SetEmptyIfEmpty();
}

// Under the lock: an entry queued between a look at the count and the signal would otherwise
// leave the list signalled empty while it holds the entry.
void TQMT_D3D_Renderer_InterfacesToReleaseList::SetEmptyIfEmpty() {
  std::scoped_lock lock(FLock);
  if (FList.empty()) FIsEmpty_Event.SetEvent();
}

// Releases everything whatever its frame number, so the GPU must have finished with the objects
// before the call. The swap empties the list first; an object queued while these are being
// released lands in the fresh list and stays there for the next call, and the list is then not
// signalled empty.
void TQMT_D3D_Renderer_InterfacesToReleaseList::ReleaseAllAndClear() {
  std::vector<TEntry> all;
  {
    std::scoped_lock lock(FLock);
    all.swap(FList);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const QString error = ReleaseOne(FRenderer, all[i].Object);
    if (!error.isEmpty())
      RendererLog(QStringLiteral("TQMT_D3D_Renderer_InterfacesToReleaseList.ReleaseAllAndClear(%1 of %2) exception:")
                      .arg(i)
                      .arg(all.size()) +
                  error);
  }
  SetEmptyIfEmpty();
}

int32_t TQMT_D3D_Renderer_InterfacesToReleaseList::Count() {
  std::scoped_lock lock(FLock);
  return int32_t(FList.size());
}

// ---------------------------------------------------------------- construction

TQMT_D3D_Renderer::TQMT_D3D_Renderer(void* GlobalStatus) {
  // Published before any member is made, so that objects created below can already reach the
  // renderer. The release hooks therefore test FInterfacesToReleaseList as well as the pointer.
  GlobalRenderer = this;
  try {
    FInterfacesToReleaseList = new TQMT_D3D_Renderer_InterfacesToReleaseList(this);
    FGlobal_Status = GlobalStatus;
    {
      TQMT_Renderer_DLSS_Settings dlss;
      dlss.Create(DLSSt_MaxPerf, 1.0f, 1, false, 1.0f, 2.0f, true, false, 1.0f, 1.0f);
      FAntialiasingModeSettings_Wanted.Create(QStringLiteral("Global_AA_Settings"),
                                              QStringLiteral("Global Antialiasing Mode settings"), ast_None,
                                              false, false, DXGI_SAMPLE_DESC{1, 0}, dlss);
      FAntialiasingModeSettings_WantedPtr = &FAntialiasingModeSettings_Wanted;
      FAntialiasingModeSettings_Used = FAntialiasingModeSettings_Wanted;
    }
    MainThreadHandle = GetCurrentThreadId();  // the creating thread is the main thread
    if (IsMainThread()) QMT_InstallEscapeKeyFilter();

    // The events have to exist before the threads are started further down: a pass of the render
    // thread uses them without a null test, beginning with RendererIsIdle_Event and
    // AdapterReadyEvent.
    AdapterReadyEvent = std::make_unique<TSyncEvent>(true, true);
    RendererUpdated_Event = std::make_unique<TSyncEvent>(false, false);
    RendererUpdatedAndWaiting_Event = std::make_unique<TSyncEvent>(true, false);
    RendereringBlocked_Event = std::make_unique<TSyncEvent>(true, false);
    RendererIsIdle_Event = std::make_unique<TSyncEvent>(true, true);
    RendererRenderedNextFrame_Event = std::make_unique<TSyncEvent>(true, false);
    RendererPresentDone_Event = std::make_unique<TSyncEvent>(true, true);
    RendererInitDeInit_Event = std::make_unique<TSyncEvent>(true, false);
    FCriticalSectionCompleteAvailable_Event = std::make_unique<TSyncEvent>(true, true);
    FEvent_FrameFinishedOnCPU = std::make_unique<TSyncEvent>(true, false);

    IQMT_RendererSubsystemFactory* factory = g_Factory.Installed();
    auto owned = [&](TQMT_RendererOwnedKind kind) {
      return factory ? factory->CreateOwned(this, kind) : nullptr;
    };
    InfoStr_QMTFont = owned(TQMT_RendererOwnedKind::InfoFont);

    // Made before the techniques, since each of them is handed this manager when it is created;
    // Teardown frees them in the opposite order.
    if (factory) FD3D12_Shader_Manager = factory->CreateShaderManager(this);
    auto technique = [&](const char* name) {
      return factory ? factory->CreateTechnique(this, FD3D12_Shader_Manager, QLatin1String(name)) : nullptr;
    };
    FD3D12_ShaderTechnique_2D = technique("ShaderTechnique_2D");
    FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex = technique("ShaderTechnique_SoftedgeWarp_WarpVertex");
    FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex = technique("ShaderTechnique_SoftedgeWarp_SimpleVertex");
    FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap = technique("ShaderTechnique_SoftedgeWarp_WarpMap");
    FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead = technique("ShaderTechnique_SoftedgeWarp_WarpMapRead");
    FD3D12_ShaderTechnique_Compute_MSAAResolve = technique("ShaderTechnique_Compute_MSAAResolve");
    FD3D12_ShaderTechnique_Compute_RGB_to_YUV = technique("ShaderTechnique_Compute_RGB_to_YUV");
    FD3D12_ShaderTechnique_Compute_MipmapGenerator = technique("ShaderTechnique_Compute_MipmapGenerator");
    FD3D12_ShaderTechnique_Quad_UnTextured = technique("ShaderTechnique_Quad_UnTextured");
    FD3D12_ShaderTechnique_Quad_Blur = technique("ShaderTechnique_Quad_Blur");
    FD3D12_ShaderTechnique_ObjectDraw_Default = technique("ShaderTechnique_ObjectDraw_Default");
    FD3D12_ShaderTechnique_ObjectDraw_MotionVectors = technique("ShaderTechnique_ObjectDraw_MotionVectors");
    FD3D12_ShaderTechnique_BTColorManagement = technique("ShaderTechnique_BTColorManagement");
    FD3D12_ShaderTechnique_VideoSourceRenderer = technique("ShaderTechnique_VideoSourceRenderer");
    FD3D12_ShaderTechnique_SurfaceFont_2D = technique("ShaderTechnique_SurfaceFont_2D");

    // Command managers exist without a queue until the device is there.
    FD3D12_CommandManager_Graphics = new TQMT_D3D12_Renderer_CommandManager;
    FD3D12_CommandManager_Copy = new TQMT_D3D12_Renderer_CommandManager;
    FD3D12_CommandManager_Video = new TQMT_D3D12_Renderer_CommandManager;
    FD3D12_CommandManager_LoaderThread_Compute = new TQMT_D3D12_Renderer_CommandManager;
    FD3D12_CommandManager_LoaderThread_Copy = new TQMT_D3D12_Renderer_CommandManager;
    FD3D12_CommandManager_ShaderManager_Copy = new TQMT_D3D12_Renderer_CommandManager;
    FD3D12_CommandManager_Readback = new TQMT_D3D12_Renderer_CommandManager;

    // The masters are made before the slaves, because each slave is given the pointer of its
    // master in its constructor.
    auto master = [](const char* name) {
      return new TQMT_Renderer_D3D12_DescriptorHeapMaster(QLatin1String(name));
    };
    FD3D12_DescriptorHeap_CPU_RTV_Master = master("FD3D12_DescriptorHeap_CPU_RTV_Master");
    FD3D12_DescriptorHeap_CPU_DSV_Master = master("FD3D12_DescriptorHeap_CPU_DSV_Master");
    FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master = master("FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master");
    FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master = master("FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master");
    FD3D12_DescriptorHeap_CPU_SAMPLER_Master = master("FD3D12_DescriptorHeap_CPU_SAMPLER_Master");
    FD3D12_DescriptorHeap_GPU_SAMPLER_Master = master("FD3D12_DescriptorHeap_GPU_SAMPLER_Master");
    auto slave = [](const char* name, TQMT_Renderer_D3D12_DescriptorHeapMaster* m) {
      return new TQMT_Renderer_D3D12_DescriptorHeapSlave(QLatin1String(name), m);
    };
    FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors =
        slave("FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors", FD3D12_DescriptorHeap_CPU_RTV_Master);
    FD3D12_DescriptorHeap_CPU_RTV_Backbuffers =
        slave("FD3D12_DescriptorHeap_CPU_RTV_Backbuffers", FD3D12_DescriptorHeap_CPU_RTV_Master);
    FD3D12_DescriptorHeap_CPU_RTV_RTs =
        slave("FD3D12_DescriptorHeap_CPU_RTV_RTs", FD3D12_DescriptorHeap_CPU_RTV_Master);
    FD3D12_DescriptorHeap_CPU_DSV =
        slave("FD3D12_DescriptorHeap_CPU_DSV", FD3D12_DescriptorHeap_CPU_DSV_Master);
    FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV =
        slave("FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV", FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
    FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors =
        slave("FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors",
              FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
    FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV =
        slave("FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV", FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve =
        slave("FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve",
              FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV = slave(
        "FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV", FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator =
        slave("FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator",
              FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);

    // The threads read these events from their first pass on.
    FFreezeScreenInitiatedEvent = std::make_unique<TSyncEvent>(false, false);
    FSlowSpeedRendering_BreakEvent = std::make_unique<TSyncEvent>(false, false);
    FObjectLoaderThread = new TQMT_D3D_ObjectLoaderThread(this);
    // The thread starts inside this constructor and makes its first pass while the lines below
    // still run. Whatever a pass uses without a test has to be set up above this line; no frame is
    // drawn before the device is ready.
    FRenderThread = new TQMT_D3D_RenderTimerThread(this);

    // The first initialisation of the program is requested here.
    SetWFG_WaitForGPU(true);

    FWarpManager = owned(TQMT_RendererOwnedKind::WarpManager);
    FSoftedgeMaskManager = owned(TQMT_RendererOwnedKind::SoftedgeMaskManager);
    FAdapterConfigurator = owned(TQMT_RendererOwnedKind::AdapterConfigurator);
    FD3D12_ShaderTechnique_BackbufferRendertarget = technique("ShaderTechnique_BackbufferRendertarget");

    FDXGI_SwapchainFormatList = {28, 87, 24, 10};
    FD3D12_DXGI_Formats_Supported_RGBA = {28, 87, 24, 11, 10, 2};
    FD3D12_DXGI_Formats_Supported_RGB = {88, 26, 6};
    FD3D12_DXGI_Formats_Supported_RG = {49, 35, 16};
    FD3D12_DXGI_Formats_Supported_R = {61, 56, 41};
    FD3D12_DXGI_Formats_Supported_RenderTargets = FD3D12_DXGI_Formats_Supported_RGBA;
    FD3D12_DXGI_Formats_Supported_DepthBuffers = {40, 20, 45, 55};
    // The order of the lists matters: the first entry is the format a texture starts with. Here
    // that is 40 for depth, and 28 for both back buffer and render targets, whose list is a copy
    // of the RGBA one.
    FD3D12_TextureFormat_DepthBuffer.Init(FD3D12_DXGI_Formats_Supported_DepthBuffers.front());
    FD3D12_TextureFormat_BackbufferTexture.Init(FD3D12_DXGI_Formats_Supported_RenderTargets.front());
    FD3D12_TextureFormat_RenderTargetTexture.Init(FD3D12_DXGI_Formats_Supported_RenderTargets.front());

    FDLSS_Manager = new TORV_Renderer_DLSS_Manager;
    FORV_OpenVR_Manager = owned(TQMT_RendererOwnedKind::OpenVR_Manager);
    FVideoObjectsManager = owned(TQMT_RendererOwnedKind::VideoObjectsManager);
  } catch (...) {
    // A partly built renderer is taken down again; the creator sees the exception.
    Teardown();
    // C++ does not run the destructor of an object whose constructor threw, so without the
    // Teardown call above the threads and objects made so far would be left behind.
    throw;
  }
}

// Setting the value it already has does nothing, which spares a needless re-initialisation; a real
// change asks for one without releasing the device or reloading objects.
void TQMT_D3D_Renderer::SetWFG_WaitForGPU(bool Value) {
  if (Value == FWFG_WaitForGPU) return;
  FWFG_WaitForGPU = Value;
  ForceReInitialize(QStringLiteral("Changed WFG mode"), false, false, false, 0);
}

// Only notes the request; nothing is rebuilt in this call. The three Do flags can add work to a
// request already waiting but never take any away, so several callers' wishes add up. Returns true
// if no request was pending, and false if this one joined an earlier one.
bool TQMT_D3D_Renderer::ForceReInitialize(const QString& ReasonDescriptionString, bool DoReleaseDevice,
                                          bool DoReInitDXGI, bool DoReReloadObjects,
                                          uint32_t TimeToWaitUntilReInit) {
  RendererLog(QStringLiteral("Force Re-Init (") + ReasonDescriptionString + QLatin1Char(')'));
  const bool wasPending = FNeedsTo_Initialize.load();
  if (DoReleaseDevice) FNeedsTo_ReleaseDevice = true;
  if (DoReInitDXGI) FNeedsTo_ReInitDXGI = true;
  if (DoReReloadObjects) FNeedsTo_ReloadObjects = true;
  const int64_t now = GetGlobalMSecClock();
  // Moves the earliest time forward, never back, even when several threads ask at once. A request
  // at 1000 with a wait of 2000 sets 3000; another at 1200 without a wait would want 1700 and
  // leaves 3000 as it is. A failed exchange reloads cur for the next comparison.
  auto later = [&](int64_t t) {
    int64_t cur = NextTimeAllowedToInitialize.load();
    while (cur < t && !NextTimeAllowedToInitialize.compare_exchange_weak(cur, t)) {
    }
  };
  // Done before the flag is set, so whoever sees the flag also finds the delay of at least 500 ms.
  // A shorter extra wait, such as 200, therefore changes nothing.
  later(now + 500);
  FNeedsTo_Initialize = true;
  if (TimeToWaitUntilReInit != 0) later(now + int64_t(TimeToWaitUntilReInit));
  return !wasPending;
}

// ---------------------------------------------------------------- destruction

TQMT_D3D_Renderer::~TQMT_D3D_Renderer() { Teardown(); }

// Reached from the destructor and from a constructor that failed halfway, so members may still be
// null and the steps that follow a pointer test it first. FTornDown makes a second call return at
// once.
void TQMT_D3D_Renderer::Teardown() {
  if (FTornDown) return;
  FTornDown = true;
  ShutdownLog(QStringLiteral(")..."));

  ShutdownLog(QStringLiteral(": unloading objects)..."));
  // No frame runs and nothing loads while the device goes: the render thread is disabled and
  // the loader only unloads from here on; both end further down.
  SetRenderer_TimerEnabled(false);
  SetUnloadAll(true);
  // The reset with device release: every GPU object goes before the device (the warps' mesh
  // buffers and ranges and the masks' textures too; warps and masks themselves go with their
  // managers further down).
  if (auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(FWarpManager)) warps->ResetWarps();
  if (auto* masks = dynamic_cast<IQMT_RendererSoftedgeMaskManager*>(FSoftedgeMaskManager)) masks->ResetSoftedgeMasks();
  D3D12_Device_Release();

  ShutdownLog(QStringLiteral(": releasing D3D12_Shader_Techniques)..."));
  if (FD3D12_Shader_Manager) FD3D12_Shader_Manager->Shaders_Clear();
  for (auto** t :
       {&FD3D12_ShaderTechnique_BackbufferRendertarget, &FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex,
        &FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex, &FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap,
        &FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead, &FD3D12_ShaderTechnique_2D,
        &FD3D12_ShaderTechnique_Compute_MSAAResolve, &FD3D12_ShaderTechnique_Compute_RGB_to_YUV,
        &FD3D12_ShaderTechnique_Compute_MipmapGenerator, &FD3D12_ShaderTechnique_Quad_UnTextured,
        &FD3D12_ShaderTechnique_Quad_Blur, &FD3D12_ShaderTechnique_ObjectDraw_Default,
        &FD3D12_ShaderTechnique_ObjectDraw_MotionVectors, &FD3D12_ShaderTechnique_BTColorManagement,
        &FD3D12_ShaderTechnique_VideoSourceRenderer, &FD3D12_ShaderTechnique_SurfaceFont_2D})
    FreeOwned(*t);
  for (TQMT_Renderer_D3D12_RootSignature* rs : RootSignatureRecords()) rs->Release();

  ShutdownLog(QStringLiteral(": releasing D3D12_Shader_Manager)..."));
  FreeOwned(FD3D12_Shader_Manager);

  ShutdownLog(QStringLiteral(": releasing D3D12 resources)..."));
  for (auto** m : {&FD3D12_CommandManager_Graphics, &FD3D12_CommandManager_Copy, &FD3D12_CommandManager_Video,
                   &FD3D12_CommandManager_LoaderThread_Compute, &FD3D12_CommandManager_LoaderThread_Copy,
                   &FD3D12_CommandManager_ShaderManager_Copy, &FD3D12_CommandManager_Readback})
    FreeOwned(*m);
  FD3D12_ConstantBuffer_Basics_GPU.Release();
  // Every slave range goes before its master.
  for (auto** s :
       {&FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV, &FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve,
        &FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV,
        &FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator,
        &FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors, &FD3D12_DescriptorHeap_CPU_RTV_Backbuffers,
        &FD3D12_DescriptorHeap_CPU_RTV_RTs, &FD3D12_DescriptorHeap_CPU_DSV,
        &FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, &FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors})
    FreeOwned(*s);
  for (auto** m :
       {&FD3D12_DescriptorHeap_CPU_RTV_Master, &FD3D12_DescriptorHeap_CPU_DSV_Master,
        &FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master, &FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master,
        &FD3D12_DescriptorHeap_CPU_SAMPLER_Master, &FD3D12_DescriptorHeap_GPU_SAMPLER_Master})
    FreeOwned(*m);
  D3D12_InfoQueue_UnregisterCallback();
  FD3D11_DeviceContext4 = nullptr;
  FD3D11_Query_Event = nullptr;
  // The steps above can queue further objects. They have to be released while FD3D12_Device still
  // exists, because ReleaseResourceObject uses it to drop the views of a resource.
  if (FInterfacesToReleaseList) FInterfacesToReleaseList->ReleaseAllAndClear();
  FD3D12_Device.reset();

  ShutdownLog(QStringLiteral(": releasing DXGI)..."));
  FD3D12_SwapChainRenderTargets.clear();
  FDXGI_SwapchainFormatList.clear();
  DXGI_ReleaseAdapterLists();
  DXGI_ReleaseFactory();
  FDXGI_AdapterOutputUsed_Index = FDXGI_AdapterOutputFullscreenModeUsed_Index = FFullscreenMode_Index = -1;

  ShutdownLog(QStringLiteral(": releasing DLSS-manager)..."));
  FreeOwned(FDLSS_Manager);
  ShutdownLog(QStringLiteral(": releasing OpenVR-manager)..."));
  FreeOwned(FORV_OpenVR_Manager);
  ShutdownLog(QStringLiteral(": releasing render-thread)..."));
  // The destructor wakes the loop and joins it, so no pass runs after this line. It has to stay
  // ahead of the release of the video manager and of the events below, since a pass uses both.
  delete FRenderThread;
  FRenderThread = nullptr;
  ShutdownLog(QStringLiteral(": releasing objectloader)..."));
  delete FObjectLoaderThread;
  FObjectLoaderThread = nullptr;
  ShutdownLog(QStringLiteral(": releasing video-engine)..."));
  FreeOwned(FVideoObjectsManager);
  if (InfoStr_QMTFont) {
    ShutdownLog(QStringLiteral(": releasing Info-font)..."));
    FreeOwned(InfoStr_QMTFont);
  }
  ShutdownLog(QStringLiteral(": releasing depth-texture)..."));
  FreeOwned(FDepthTexture);
  ShutdownLog(QStringLiteral(": releasing warp-manager)..."));
  FreeOwned(FWarpManager);
  ShutdownLog(QStringLiteral(": releasing softedge-manager)..."));
  FreeOwned(FSoftedgeMaskManager);
  ShutdownLog(QStringLiteral(": releasing adapterConfigurator)..."));
  FreeOwned(FAdapterConfigurator);
  ShutdownLog(QStringLiteral(": releasing referenced objects)..."));
  References.clear();
  ShutdownLog(QStringLiteral(": releasing rest)..."));
  // From here on the events go. This is possible only because the render thread and the object
  // loader, which were given this renderer, have been deleted above.
  FEvent_FrameFinishedOnCPU.reset();
  FCriticalSectionCompleteAvailable_Event.reset();
  AdapterReadyEvent.reset();
  for (auto* e : {&RendereringBlocked_Event, &RendererIsIdle_Event, &RendererRenderedNextFrame_Event,
                  &RendererPresentDone_Event, &RendererInitDeInit_Event, &RendererUpdated_Event,
                  &RendererUpdatedAndWaiting_Event})
    e->reset();
  TQMT_D3D_Renderer* self = this;
  // Clears the global pointer only if it still names this renderer, so that a newer one stays
  // registered. It needs the local copy because a failed exchange writes into its first argument.
  // The list is freed after this, so the release hooks no longer find it through the global
  // pointer.
  GlobalRenderer.compare_exchange_strong(self, nullptr);
  FFreezeScreenInitiatedEvent.reset();
  FSlowSpeedRendering_BreakEvent.reset();
  FreeOwned(FInterfacesToReleaseList);
  ShutdownLog(QStringLiteral(")...OK"));
}

// ---------------------------------------------------------------- device objects

HRESULT TQMT_D3D_Renderer::D3D12_Device_Create(const TQMT_D3D12_VkDeviceOptions& Options) {
  // An existing device is kept and the options are ignored. S_FALSE counts as success for
  // SUCCEEDED, so a caller has to compare with S_OK to tell a new device from an old one.
  if (FD3D12_Device) return S_FALSE;
  auto device = std::make_unique<TQMT_D3D12_VkDevice>();
  QString error;
  const HRESULT hr = device->Create(Options, error);
  if (FAILED(hr)) {
    RendererLog(QStringLiteral("TQMT_D3D_Renderer.D3D12_Device_Create error: ") + error);
    return hr;
  }
  // The member is filled only after Create has succeeded, so a failure there leaves it empty. It
  // must be filled before the next step, whose functions work on the member.
  FD3D12_Device = std::move(device);
  try {
    D3D12_Device_CreateObjects();
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_Renderer.D3D12_Device_Create exception: ") +
                QString::fromUtf8(e.what()));
    D3D12_Device_Release();
    return E_FAIL;
  }
  // Set last, once the device objects exist, because ScenePasses draws nothing until it finds this
  // flag set.
  FRenderer_Initialized = true;
  return S_OK;
}

// The one list of root signatures, shared by Teardown and D3D12_Device_Release. When adding one,
// raise the 17 as well: an entry too many does not compile, but a size too large leaves null
// pointers at the end, which both loops would follow without a test.
std::array<TQMT_Renderer_D3D12_RootSignature*, 17> TQMT_D3D_Renderer::RootSignatureRecords() {
  return {&FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering, &FD3D12_RootSignature_SoftedgeWarp,
          &FD3D12_RootSignature_2D, &FD3D12_RootSignature_2D_a, &FD3D12_RootSignature_Compute_MSAADepthResolve,
          &FD3D12_RootSignature_Compute_RGB_to_YUV, &FD3D12_RootSignature_Compute_MipmapGenerator,
          &FD3D12_RootSignature_Quad, &FD3D12_RootSignature_VideoSourceRenderer,
          &FD3D12_RootSignature_Objects_Graphics, &FD3D12_RootSignature_Objects_Compute_ModelAnimation,
          &FD3D12_RootSignature_DXR_Dummy_Global, &FD3D12_RootSignature_DXR_Dummy_Local,
          &FD3D12_RootSignature_Objects_DXR_Global_Base, &FD3D12_RootSignature_Objects_DXR_Local_FullAccess,
          &FD3D12_RootSignature_Objects_DXR_Local_Miss, &FD3D12_RootSignature_Objects_DXR_Local_Hit};
}

// An exception from a step here is caught by D3D12_Device_Create, which then releases what was
// built so far. The command managers come before the heaps and the quad's vertex data.
void TQMT_D3D_Renderer::D3D12_Device_CreateObjects() {
  D3D12_FeatureData_Read();
  bool rebuilt = false;
  D3D12_CommandManagers_Init(rebuilt);
  D3D12_DescriptorHeaps_And_RootSignatures_Create();
  D3D12_VertexData_Quad_Create();
}

// Marks the renderer as not initialised first, even without a device, so that no further scene is
// started. Then it waits for the GPU before it lets go of anything, and works from the users down
// to what they use: queues, textures, swap chain, techniques, signatures, layouts, samplers and
// finally the descriptor heaps.
void TQMT_D3D_Renderer::D3D12_Device_Release() {
  FRenderer_Initialized = false;
  if (!FD3D12_Device) return;
  D3D12_CommandManagers_WaitIdle(true);
  ReleaseSpareUploadTextures(true);
  for (auto* m : {FD3D12_CommandManager_Graphics, FD3D12_CommandManager_Copy, FD3D12_CommandManager_Video,
                  FD3D12_CommandManager_LoaderThread_Compute, FD3D12_CommandManager_LoaderThread_Copy,
                  FD3D12_CommandManager_ShaderManager_Copy, FD3D12_CommandManager_Readback})
    if (m) {
      // What is still in the queue is flushed before the manager lets go of it, and only if there
      // is a queue. The manager objects stay allocated; Teardown frees them.
      if (m->IsNotNil()) m->CommandQueue_Flush_All();
      m->SetToNil();
    }
  // The overlay font's alphabet is a texture of this device.
  if (auto* font = dynamic_cast<IQMT_RendererInfoFont*>(InfoStr_QMTFont)) font->DeleteDeviceObjects();
  Logo_Texture.SetToNil(true);
  BackbufferRenderTargetData_Release(-1);
  D3D12_SwapChainRenderTargets_Release();
  D3D12_SwapChain_Destroy();
  // Techniques drop their pipelines while the device still exists.
  for (IQMT_D3D12_ShaderTechnique_UserObject* t :
       {FD3D12_ShaderTechnique_BackbufferRendertarget, FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex,
        FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex, FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap,
        FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead, FD3D12_ShaderTechnique_2D,
        FD3D12_ShaderTechnique_Compute_MSAAResolve, FD3D12_ShaderTechnique_Compute_RGB_to_YUV,
        FD3D12_ShaderTechnique_Compute_MipmapGenerator, FD3D12_ShaderTechnique_Quad_UnTextured,
        FD3D12_ShaderTechnique_Quad_Blur, FD3D12_ShaderTechnique_ObjectDraw_Default,
        FD3D12_ShaderTechnique_ObjectDraw_MotionVectors, FD3D12_ShaderTechnique_BTColorManagement,
        FD3D12_ShaderTechnique_VideoSourceRenderer, FD3D12_ShaderTechnique_SurfaceFont_2D})
    if (t) t->DeInit(true);
  for (TQMT_Renderer_D3D12_RootSignature* rs : RootSignatureRecords()) rs->SetToNil(false);
  FD3D12_ConstantBuffer_Basics_GPU.SetToNil();
  FD3D12_VertexData_Quad.SetToNil();
  if (FInterfacesToReleaseList) FInterfacesToReleaseList->ReleaseAllAndClear();
  const VkDevice vk = FD3D12_Device->Device;
  // Vulkan does not allow an object to be destroyed while the GPU still uses it. This waits for
  // all queues of the device before the raw Vulkan objects below are destroyed.
  vkDeviceWaitIdle(vk);
  // The second call is needed because objects queued during the first one, by the release of
  // others, are still in the list. Left there, they would outlast the layouts and descriptor heaps
  // that go next.
  if (FInterfacesToReleaseList) FInterfacesToReleaseList->ReleaseAllAndClear();
  {
    std::scoped_lock lock(FVk_RootLayouts_CS);
    // The layouts are destroyed through the raw device handle, so the device must still exist
    // here. Destroying and clearing happen under one lock, so code that takes it does not meet a
    // destroyed layout in the map.
    for (auto& [rs, layout] : FVk_RootLayouts) layout.Destroy(vk);
    FVk_RootLayouts.clear();
  }
  {
    // No list is left that may read a slot's sampler.
    std::scoped_lock lock(FD3D12_SamplerCache_CS);
    FD3D12_SamplerCache.reset();
  }
  // Ranges leave their masters before the masters drop their tables.
  for (auto* s :
       {FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV, FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve,
        FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV,
        FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator, FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors,
        FD3D12_DescriptorHeap_CPU_RTV_Backbuffers, FD3D12_DescriptorHeap_CPU_RTV_RTs,
        FD3D12_DescriptorHeap_CPU_DSV, FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
        FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors})
    if (s) s->SetToNil();
  for (auto* m : {FD3D12_DescriptorHeap_CPU_RTV_Master, FD3D12_DescriptorHeap_CPU_DSV_Master,
                  FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master, FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master,
                  FD3D12_DescriptorHeap_CPU_SAMPLER_Master, FD3D12_DescriptorHeap_GPU_SAMPLER_Master})
    if (m) m->Reset();
}
