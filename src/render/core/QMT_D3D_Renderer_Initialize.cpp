// Device initialisation: the sequence from "no device" to a usable set-up, the device stage with
// its feature data and descriptor limits, the multisampling choice, the command managers and
// every failure path with its retry.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>

// Shared with the reset and the idle step.
std::atomic<bool> QMT_Renderer_InitializeInProgress{false};

namespace {

void FileLog(const QString& Text) { RendererLogMessage(Text, true, false, QString()); }

// The upper hex digits carry major and minor: 0xc100 becomes "12_1" and 0xb000 "11_0". A value
// outside the table yields a null string, so the log line then ends right after its prefix.
QString FeatureLevelName(uint32_t Level) {
  switch (Level) {
    case 0x1000: return QStringLiteral("1_0_CORE");
    case 0x9100: return QStringLiteral("9_1");
    case 0x9200: return QStringLiteral("9_2");
    case 0x9300: return QStringLiteral("9_3");
    case 0xa000: return QStringLiteral("10_0");
    case 0xa100: return QStringLiteral("10_1");
    case 0xb000: return QStringLiteral("11_0");
    case 0xb100: return QStringLiteral("11_1");
    case 0xc000: return QStringLiteral("12_0");
    case 0xc100: return QStringLiteral("12_1");
  }
  return QString();
}

// From 0x60 on, the low digit is the minor version: 0x65 - 0x60 = 5 gives "6_5". Values outside
// the two tested cases, such as 0x67, give a null string.
QString ShaderModelName(uint32_t Model) {
  if (Model == 0x51) return QStringLiteral("5_1");
  if (Model >= 0x60 && Model <= 0x66) return QStringLiteral("6_%1").arg(Model - 0x60);
  return QString();
}

// Tiers are held as ten times major plus minor, so 11 reads "1_1". Unlike the two functions above
// it never returns an empty string: 0 and unknown values read as not supported.
QString RaytracingTierName(uint32_t Tier) {
  if (Tier == 10) return QStringLiteral("1_0");
  if (Tier == 11) return QStringLiteral("1_1");
  return QStringLiteral("NOT_SUPPORTED");
}

}  // namespace

// ---------------------------------------------------------------- feature data

void TQMT_D3D_Renderer::D3D12_FeatureData_Read() {
  // Needs FD3D12_Device to be set, because its PhysicalDevice is read without a check;
  // Renderer_DeviceStage calls this right after storing the device. The set is cleared through the
  // reference first, so no value of an earlier device survives.
  TQMT_D3D12_FeatureDataSet& f = FD3D12_FeatureDataSets;
  f = TQMT_D3D12_FeatureDataSet();
  const VkPhysicalDevice pd = FD3D12_Device->PhysicalDevice;
  VkPhysicalDeviceVulkan12Features f12{};
  f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  VkPhysicalDeviceFeatures2 f2{};
  f2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
  // Chaining f12 makes the single query below fill both structures; without the link the
  // descriptor flags used for the binding tier would stay zero.
  f2.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(pd, &f2);
  uint32_t n = 0;
  // The usual two-step Vulkan query: the first call only delivers the count, the second fills the
  // array sized from it.
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> ext(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, ext.data());
  bool rayQuery = false, rayPipeline = false;
  for (const auto& e : ext) {
    rayPipeline |= std::strcmp(e.extensionName, "VK_KHR_ray_tracing_pipeline") == 0;
    rayQuery |= std::strcmp(e.extensionName, "VK_KHR_ray_query") == 0;
  }
  // A Vulkan 1.3 device with dynamic rendering meets level 12_1 and shader model 6_5; without
  // runtime descriptor arrays it binds like tier 1.
  f.MaxSupportedFeatureLevel = 0xc100;
  f.HighestShaderModel = 0x65;
  // Both descriptor features are required for tier 3. If either one is missing the result is 1,
  // which also switches on the smaller limits further down.
  f.ResourceBindingTier = f12.runtimeDescriptorArray && f12.descriptorBindingPartiallyBound ? 3 : 1;
  // Ray query only counts on top of the pipeline extension: both give 11, the pipeline alone gives
  // 10, and ray query alone gives 0.
  f.RaytracingTier = rayPipeline ? (rayQuery ? 11 : 10) : 0;
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(pd, &props);
  // D3D12_VertexData_Quad_Create uses this as the extent of the scissor rectangle, so the feature
  // data has to be read before the quad is set up.
  FMaxTextureSize = int32_t(props.limits.maxImageDimension2D);

  FileLog(QStringLiteral("Renderer_Initialize: D3D12-Device highest Feature Level: D3D_FEATURE_LEVEL_") +
          FeatureLevelName(f.MaxSupportedFeatureLevel));
  FileLog(QStringLiteral("Renderer_Initialize: D3D12-Device highest Shader Model: D3D_SHADER_MODEL_") +
          ShaderModelName(f.HighestShaderModel));
  FileLog(QStringLiteral("Renderer_Initialize: D3D12-Device D3D12_RESOURCE_BINDING_TIER_%1").arg(f.ResourceBindingTier));
  FileLog(QStringLiteral("Renderer_Initialize: D3D12-Device raytracing tier: D3D12_RAYTRACING_TIER_") +
          RaytracingTierName(f.RaytracingTier));
  // These are the limits for tier 3, with the largest 32-bit value standing for "no bound". The
  // tier 1 branch below then lowers the UAV and SRV numbers to 8 and 100, before both are logged.
  FD3D12_UnboundDescriptorsNumber = 4294967295u;
  FD3D12_MaxUAVs = 36;
  FD3D12_DescriptorRangeFlagsFullVolatile = 3;
  if (f.ResourceBindingTier == 1) {
    FD3D12_MaxUAVs = 8;
    FD3D12_UnboundDescriptorsNumber = 100;
  }
  FileLog(QStringLiteral("Renderer_Initialize: D3D12-Device Max.UAVs:%1, Max.SRVs:%2")
              .arg(FD3D12_MaxUAVs)
              .arg(FD3D12_UnboundDescriptorsNumber));
}

// ---------------------------------------------------------------- video memory

void TQMT_D3D_Renderer::DXGI_QueryVideoMemoryInfo() {
  // Cleared before the device test, so without a device both records read zero instead of old
  // figures. The loop below also adds onto these fields and needs them to start at zero.
  FDXGI_VideoMemoryInfo_Local = {};
  FDXGI_VideoMemoryInfo_Non_Local = {};
  if (!FD3D12_Device) return;
  const VkPhysicalDevice pd = FD3D12_Device->PhysicalDevice;
  uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> ext(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, ext.data());
  // The budget structure may only be chained into the query when the device offers this extension,
  // so support is looked up first.
  const bool budget = std::any_of(ext.begin(), ext.end(), [](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, VK_EXT_MEMORY_BUDGET_EXTENSION_NAME) == 0;
  });
  VkPhysicalDeviceMemoryBudgetPropertiesEXT b{};
  b.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT;
  VkPhysicalDeviceMemoryProperties2 mp{};
  mp.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2;
  mp.pNext = budget ? &b : nullptr;
  vkGetPhysicalDeviceMemoryProperties2(pd, &mp);
  // Each heap is added to the local or the non-local record by its device-local flag. Summing
  // matters when a device has several heaps of one kind: 8 GiB and 256 MiB of local memory give a
  // budget of 8.25 GiB.
  for (uint32_t h = 0; h < mp.memoryProperties.memoryHeapCount; ++h) {
    DXGI_QUERY_VIDEO_MEMORY_INFO& info = (mp.memoryProperties.memoryHeaps[h].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
                                             ? FDXGI_VideoMemoryInfo_Local
                                             : FDXGI_VideoMemoryInfo_Non_Local;
    // Without the budget extension the full heap size stands in for the budget, and the usage
    // below stays 0. A usage of zero therefore does not prove that the memory is free.
    info.Budget += budget ? b.heapBudget[h] : mp.memoryProperties.memoryHeaps[h].size;
    info.CurrentUsage += budget ? b.heapUsage[h] : 0;
  }
}

// ---------------------------------------------------------------- command managers and quad

void TQMT_D3D_Renderer::D3D12_CommandManagers_Init(bool& GraphicsQueueRebuilt) {
  ID3D12Device* dev = &FD3D12_Device->D3D12;
  // One row per command manager, so that a single loop can initialise them all with the same call
  // and the same result check. The pointers are borrowed from the renderer's members.
  struct TManager {
    TQMT_D3D12_Renderer_CommandManager* M;
    const char* Name;
    // The graphics manager gets one allocator per back buffer, 2 or 3 once Renderer_DeviceStage
    // has set the count, and 3 if the count is still zero. The others work with one.
    int32_t Allocators;
    D3D12_COMMAND_LIST_TYPE Type;
    int32_t Priority;
    const char* Check;
  };
  // Uploads record barriers and compute work on the same lists, so the copy managers are direct.
  const TManager managers[] = {
      {FD3D12_CommandManager_Graphics, "FD3D12_CommandManager_Graphics", FDXGI_BackbufferCount > 0 ? FDXGI_BackbufferCount : 3,
       D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_QUEUE_PRIORITY_GLOBAL_REALTIME,
       "Renderer_Initialize: D3D12_CommandManager_Graphics.Init(Direct, Realtime/High)"},
      {FD3D12_CommandManager_Copy, "FD3D12_CommandManager_Copy", 1, D3D12_COMMAND_LIST_TYPE_DIRECT, 0,
       "Renderer_Initialize: D3D12_CommandManager_Copy.Init(Copy, Normal)"},
      {FD3D12_CommandManager_Video, "FD3D12_CommandManager_Video", 1, D3D12_COMMAND_LIST_TYPE_DIRECT,
       D3D12_COMMAND_QUEUE_PRIORITY_HIGH, "Renderer_Initialize: D3D12_CommandManager_Video.Init(Copy, Normal)"},
      {FD3D12_CommandManager_LoaderThread_Compute, "FD3D12_CommandManager_LoaderThread_Compute", 1,
       D3D12_COMMAND_LIST_TYPE_COMPUTE, 0,
       "Renderer_Initialize: D3D12_CommandManager_LoaderThread_Compute.Init(Compute, Normal)"},
      {FD3D12_CommandManager_LoaderThread_Copy, "FD3D12_CommandManager_LoaderThread_Copy", 1,
       D3D12_COMMAND_LIST_TYPE_DIRECT, 0,
       "Renderer_Initialize: D3D12_CommandManager_LoaderThread_Copy.Init(Copy, Normal)"},
      {FD3D12_CommandManager_ShaderManager_Copy, "FD3D12_CommandManager_ShaderManager_Copy", 1,
       D3D12_COMMAND_LIST_TYPE_DIRECT, 0,
       "Renderer_Initialize: D3D12_CommandManager_ShaderManager_Copy.Init(Copy, Normal)"},
      {FD3D12_CommandManager_Readback, "FD3D12_CommandManager_Readback", 1, D3D12_COMMAND_LIST_TYPE_DIRECT, 0,
       "Renderer_Initialize: D3D12_CommandManager_Readback.Init(Copy, Normal)"},
  };
  // Tells the caller whether its swap chain still fits the graphics queue. Only an exact S_OK from
  // the graphics manager sets it; another success code such as S_FALSE leaves it false, and the
  // results of the other managers do not count.
  GraphicsQueueRebuilt = false;
  for (const TManager& m : managers) {
    const HRESULT hr = m.M->Init(QLatin1String(m.Name), dev, m.Allocators, m.Type, nullptr, m.Priority, 0, 0);
    DXCheckResult(hr, false, true, QLatin1String(m.Check), true);
    if (m.M == FD3D12_CommandManager_Graphics && hr == S_OK) GraphicsQueueRebuilt = true;
  }
}

void TQMT_D3D_Renderer::D3D12_VertexData_Quad_Create() {
  // Spans the largest texture the device can make, so the rectangle itself cuts nothing off
  // whatever the size of the target.
  FD3D12_ScissorRect = {0, 0, FMaxTextureSize, FMaxTextureSize};
  // Position, four zeros, texture coordinates, four zeros.
  static const float kQuad[4][13] = {{-1, -1, 0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
                                     {-1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                     {1, -1, 0.5f, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
                                     {1, 1, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
  // Four vertices of 13 floats at 4 bytes each: 4 * 52 = 208. The 52 is passed below as the vertex
  // size, so a change to the layout has to alter both numbers.
  static_assert(sizeof(kQuad) == 208);
  DXCheckResult(D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
                    QStringLiteral("FD3D12_VertexData_Quad"), FD3D12_VertexData_Quad, sizeof(kQuad), 52, kQuad,
                    D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false, nullptr, false, 0),
                false, true,
                QStringLiteral("Renderer_Initialize: D3D12_CreateOrUpdate_VertexBuffer_WaitFor(FD3D12_VertexData_Quad)"));
}

// ---------------------------------------------------------------- multisampling

void TQMT_D3D_Renderer::Renderer_ChooseMultisampling() {
  // Turns the wanted antialiasing mode into a sample count, then into the nearest supported
  // description that is not above it. The outcome ends up in FDXGI_SampleDesc_MSAA and
  // FD3D12_MSAA_SampleCount_Used, which always hold a usable pair, at worst a single sample.
  FDXGI_SampleDesc_NoMSAA = {1, 0};
  // The index is clamped into the list, so a stale or negative one still picks an existing format.
  // An empty list gives 0, the unknown format.
  const DXGI_FORMAT format = FDXGI_SwapchainFormatList.empty()
                                 ? 0
                                 : FDXGI_SwapchainFormatList[size_t(std::clamp<int32_t>(
                                       FDXGI_SwapchainFormatUsed_Index, 0, int32_t(FDXGI_SwapchainFormatList.size()) - 1))];
  GetSupportedMultisamplingSampleDescs(format, FDXGI_SampleDescS_MSAA_Supported);
  CheckAvailableAntialiasingModes();
  // The mode list is consulted only after the availability check above. An index out of range or a
  // mode that is not visible falls back to mode 0 with one sample, and the wanted setting itself
  // is overwritten.
  if (FAntialiasingMode_Wanted >= 0 && size_t(FAntialiasingMode_Wanted) < FAntialiasingModes.size() &&
      FAntialiasingModes[size_t(FAntialiasingMode_Wanted)].Visible) {
    FD3D12_MSAA_SampleCount_Wanted = FAntialiasingModes[size_t(FAntialiasingMode_Wanted)].MSAA_SampleDesc.Count;
  } else {
    FD3D12_MSAA_SampleCount_Wanted = 1;
    FAntialiasingMode_Wanted = 0;
  }
  DXGI_SAMPLE_DESC found{1, 0};
  FD3D12_MSAA_SampleCount_Used = ChooseSampleCount(FD3D12_MSAA_SampleCount_Wanted, FDXGI_SampleDescS_MSAA_Supported, found);
  // Zero means that no supported entry lies between 1 and the wanted count, for instance because
  // the list is empty. Wanted and used are then both set to 1, so that they agree.
  if (FD3D12_MSAA_SampleCount_Used == 0) {
    FD3D12_MSAA_SampleCount_Wanted = FD3D12_MSAA_SampleCount_Used = 1;
    FDXGI_SampleDesc_MSAA = FDXGI_SampleDesc_NoMSAA;
  } else {
    FDXGI_SampleDesc_MSAA = found;
  }
}

// Searches from the back and takes the first count within 1 to Wanted, which is the highest such
// count as long as the list ascends. With 1, 2, 4, 8 supported and 6 wanted, 8 is skipped and 4
// returned. When nothing fits it returns 0 and leaves Found untouched.
uint32_t TQMT_D3D_Renderer::ChooseSampleCount(uint32_t Wanted, const std::vector<DXGI_SAMPLE_DESC>& Supported,
                                               DXGI_SAMPLE_DESC& Found) {
  for (auto it = Supported.rbegin(); it != Supported.rend(); ++it)
    if (it->Count <= Wanted && it->Count >= 1) {
      Found = *it;
      return it->Count;
    }
  return 0;
}

// ---------------------------------------------------------------- the device stage

void TQMT_D3D_Renderer::Renderer_DeviceStage() {
  // The index is used unchecked; Renderer_Initialize tests its range and the adapter entry before
  // it lets this stage run.
  TQMT_DXGIAdapterInfos& adapter = *FDXGI_AdapterInfos[size_t(FDXGI_AdapterIndex_Device)];
  const TQMT_AdapterVendorFlags vendor = AdapterVendorFlags(adapter.FDXGI_AdapterDescription.VendorId);
  FIsMatrox = vendor.IsMatrox;
  FIsNVidia = vendor.IsNVidia;
  FIsATI = vendor.IsATI;
  FDXGI_BackbufferCount = FTriplebuffering ? 3 : 2;
  // A device that survived the reset is kept. The vendor flags and the back-buffer count are set
  // before this exit, so a changed triple-buffering setting takes effect even without a new
  // device.
  if (FD3D12_Device) return;

  TQMT_D3D12_VkDeviceOptions options;
  options.Instance = FDXGI_Factory->Instance;
  options.PhysicalDevice = adapter.FDXGI_Adapter;
  options.EnableValidation = FD3D12_EnableDebugLayer;
  options.Swapchain = FDXGI_Factory->SurfaceExtensions;
  // The new device stays in a local owner until its creation result has been checked, and only
  // then moves into the member that the rest of the renderer reads.
  auto device = std::make_unique<TQMT_D3D12_VkDevice>();
  QString error;
  const HRESULT hr = device->Create(options, error);
  DXCheckResult(hr, false, true,
                QStringLiteral("Renderer_Initialize: D3D12CreateDevice(#%1: ").arg(FDXGI_AdapterIndex_Device) +
                    adapter.GetDescription() + QLatin1Char(')') +
                    (FAILED(hr) ? QStringLiteral(" ") + error : QString()),
                true);
  FD3D12_Device = std::move(device);
  FDXGI_Adapter_DESC = adapter.FDXGI_AdapterDescription;
  // Has to follow the move above, since it reads the physical device through FD3D12_Device.
  D3D12_FeatureData_Read();
  // Direct3D 11 and 10 interop devices are not available on this machine: their creation is
  // skipped and never fails the attempt.
}

// ---------------------------------------------------------------- Renderer_Initialize

void TQMT_D3D_Renderer::Renderer_Initialize() {
  if (!IsMainThread()) {
    // Only the main thread initialises; elsewhere the request waits for its idle step.
    ForceReInitialize(QStringLiteral("Renderer_Initialize: called off the main thread"), false, false, false, 0);
    return;
  }
  // A plain load followed by a later store is enough here, because other threads have already been
  // turned away above. A nested call on the main thread skips the whole block and does no more
  // than write the closing line.
  const bool reentered = QMT_Renderer_InitializeInProgress.load();
  bool closingLine = true;
  if (!reentered) {
    ++FRenderer_Initializing;
    QMT_Renderer_InitializeInProgress = true;
    SetSystemBusy(true);
    IQMT_RendererEnvironment* env = RendererEnvironment();
    // The playback state is paused before the lock is taken, and exitSteps restores it after the
    // lock is released.
    const bool wasPlaying = env->PauseTransport();
    EnterCriticalSection_Complete();
    QString statusText;
    HRESULT hr = S_OK;
    // deviceStageBegun tells the exception path whether resultTest has to run; excepted keeps
    // exitSteps from running a second time after that path has already called it.
    bool deviceStageBegun = false, excepted = false;
    // Handles a failed attempt: full reset, new request, longer waiting time. A missing device
    // counts as a failure even when hr is still S_OK, as happens when no usable adapter was found
    // and the device stage was skipped; hr then becomes E_FAIL so that the log shows an error
    // code.
    auto resultTest = [&] {
      if (FAILED(hr) || !FD3D12_Device) {
        if (hr == S_OK) hr = E_FAIL;
        RendererLog(QStringLiteral("Renderer_Initialize: FAILED[") + HResultToText(hr) +
                    QStringLiteral("] -> Reset with unloading D3D-library..."));
        Renderer_Reset(true, true);
        ForceReInitialize(QStringLiteral("Renderer_Initialize: FAILED -> Retry"), false, false, false, 0);
        Renderer_DelayRetry();
      }
    };
    // Undoes the entry steps in reverse order: lock, playback, busy state, progress flag, counter.
    // It has to run exactly once per entry, or the lock and the counter would go out of balance.
    auto exitSteps = [&] {
      RendererLog(statusText + QLatin1Char(' ') + HResultToText(hr));
      LeaveCriticalSection_Complete();
      if (env->RestoreTransport(wasPlaying))
        RendererLog(QStringLiteral("Renderer_Initialize: GlobalMediaManager.Status:=mGlobalMediaManagerStatus;"));
      SetSystemBusy(false);
      QMT_Renderer_InitializeInProgress = false;
      --FRenderer_Initializing;
    };
    try {
      if (ProgramStarted.load() && (ProgramClosing.load() || ProgramNotRunning.load())) {
        Renderer_Reset(true, false);
        RendererLog(QStringLiteral("Renderer_Initialize: Ignored[application shutdown]..."));
        closingLine = false;
      } else if (!(EnumerationMode || (!QMT_Renderer_ResetInProgress.load() && !ProgramNotRunning.load()))) {
        // Reached when a reset is in progress or the program is not running, outside enumeration
        // mode. The request is queued again rather than dropped, and the closing line is
        // suppressed because nothing was attempted.
        ForceReInitialize(
            QStringLiteral("Renderer_Initialize: Initialization left, caused by wrong software-condition..."), false,
            false, false, 0);
        closingLine = false;
      } else {
        ++FGlobal_InitializationsCount;
        // The two flags say how deep the reset goes. They are cleared only after it returns, so an
        // exception inside the reset does not lose them.
        Renderer_Reset(FNeedsTo_ReleaseDevice, FNeedsTo_ReInitDXGI);
        FNeedsTo_ReleaseDevice = false;
        FNeedsTo_ReInitDXGI = false;
        if (FFullscreen && QMT_EscapeKeyDown()) {
          RendererLog(QStringLiteral("Renderer_Initialize: ESC pressed -> Fallback from fullscreen to windowed mode..."));
          FFullscreen = false;
        }
        statusText = QStringLiteral("Renderer_Initialize:");
        if (EnumerationMode) statusText += QStringLiteral(" Enumeration-mode ");
        statusText += FFullscreen ? (FUseMultiheadMode ? QStringLiteral(" Fullscreen-multihead... ")
                                                       : QStringLiteral(" Fullscreen... "))
                                  : QStringLiteral(" Windowed... ");
        RendererLog(statusText);
        // NvAPI is not available here: its loader answers "library missing".
        NvAPI_Result = -2;
        NvAPI_Initialized = false;

        // Enumeration mode ends after this stage and the format hand-over: no device is created
        // and the result is not tested. In normal mode the same stage runs further down, after the
        // formats are taken over and the render targets released.
        if (EnumerationMode) Renderer_EnumerationStage();
        FD3D12_TextureFormat_BackbufferTexture.WantedToUsed();
        FD3D12_TextureFormat_DepthBuffer.WantedToUsed();
        if (!EnumerationMode) {
          deviceStageBegun = true;
          D3D12_SwapChainRenderTargets_Release();
          Renderer_EnumerationStage();
          // The order of the tests matters: the sign is checked before the cast to size_t, and the
          // size before the element is accessed.
          const bool usable = FRenderAPI == rAPI_Direct3D12 && !ProgramClosing.load() &&
                              DXGI_Check_UsedAdapterIndexes(false, false) && FDXGI_AdapterIndex_Device >= 0 &&
                              size_t(FDXGI_AdapterIndex_Device) < FDXGI_AdapterInfos.size() &&
                              FDXGI_AdapterInfos[size_t(FDXGI_AdapterIndex_Device)]->FDXGI_Adapter;
          if (usable) hr = Renderer_InitializeDevice(closingLine);
          if (closingLine) resultTest();
        }
      }
    } catch (const std::exception& e) {
      if (deviceStageBegun) {
        if (SUCCEEDED(hr)) hr = E_FAIL;
        // resultTest performs a reset, which may throw again. Swallowing that here guarantees that
        // exitSteps still runs and releases the lock.
        try {
          resultTest();
        } catch (...) {
        }
      }
      exitSteps();
      RendererLog(QStringLiteral("Renderer_Initialize: FAILED with Exception: ") + QString::fromUtf8(e.what()));
      try {
        Renderer_Reset(true, true);
      } catch (...) {
      }
      // The next attempt starts windowed and with a released device, so it does not repeat the
      // conditions under which this one threw.
      FFullscreen = false;
      FRenderer_Initialized = false;
      FNeedsTo_ReleaseDevice = true;
      // The request stays: a failed attempt is tried again, later each time.
      FNeedsTo_Initialize = true;
      // resultTest already lengthens the wait once the device stage has begun; doing it here as
      // well would double the delay twice for one failure.
      if (!deviceStageBegun) Renderer_DelayRetry();
      closingLine = true;
      excepted = true;
    }
    if (!excepted) exitSteps();
  }
  if (!EnumerationMode && closingLine)
    RendererLog(FRenderer_Initialized ? QStringLiteral("Renderer_Initialize done: OK")
                                      : QStringLiteral("Renderer_Initialize done: FAILED"));
}

// Moves the earliest time for the next attempt and doubles the wait for the one after. Starting
// from the 2000 ms that a success sets, failures wait 2000, 4000, 8000, 16000 and 32000 ms, then
// 60000, because 64000 is capped.
void TQMT_D3D_Renderer::Renderer_DelayRetry() {
  const int64_t now = GetGlobalMSecClock();
  int64_t cur = NextTimeAllowedToInitialize.load();
  const int64_t t = now + FInitializeRetryDelayMS;
  // A failed exchange reloads cur, so the loop ends either with t stored or when another thread
  // has set a later time. The limit is never moved back.
  while (cur < t && !NextTimeAllowedToInitialize.compare_exchange_weak(cur, t)) {
  }
  FInitializeRetryDelayMS = std::min<int64_t>(FInitializeRetryDelayMS * 2, 60000);
}

// Builds everything that depends on the device, in order of need: device, sample count, command
// managers, swap chain, descriptor heaps, shaders, quad, helper surfaces. Without a presentation
// target it returns early with a failure code; exceptions pass to Renderer_Initialize, which
// resets and retries.
HRESULT TQMT_D3D_Renderer::Renderer_InitializeDevice(bool& ClosingLine) {
  HRESULT hr = S_OK;
  Renderer_DeviceStage();
  if (FDLSS_Manager) FDLSS_Manager->DLSS_Init(&FD3D12_Device->D3D12, QString());
  Renderer_ChooseMultisampling();
  FBackbuffer_RenderTargetTexture_Enabled = true;
  FTextureFormat_RGB = 88;
  FTextureFormat_ARGB = 87;
  FTextureFormat_RGB_Compressed = 71;
  FTextureFormat_ARGB_Compressed = 83;
  // The four characters lie in memory order from the lowest byte: 0x59 'Y', 0x55 'U', 0x59 'Y',
  // 0x32 '2'.
  FFormat_VideoConverter = 0x32595559;  // "YUY2"
  bool rebuilt = false;
  D3D12_CommandManagers_Init(rebuilt);
  // A swap chain belongs to the queue it was made for, so after a rebuild the old one has to go
  // before D3D12_SwapChain_Setup runs.
  if (rebuilt) ReleaseSwapChain();
  DXGI_QueryVideoMemoryInfo();
  D3D12_UpdateRenderWindowClientSize();
  hr = D3D12_SwapChain_Setup();
  // The target itself is tested, not just hr. If the set-up reported success without leaving a
  // target, hr becomes E_UNEXPECTED so that resultTest treats the attempt as failed.
  if (!HasPresentationTarget()) {
    ForceReInitialize(QStringLiteral("Renderer_Initialize: CreateSwapChainForHwnd() failed"), false, true, false, 0);
    if (SUCCEEDED(hr)) hr = E_UNEXPECTED;
    return hr;
  }
  // A swap chain kept from before answers S_FALSE: still a clean start, whose closing line says OK.
  if (SUCCEEDED(hr)) hr = S_OK;
  D3D12_DescriptorHeaps_And_RootSignatures_Create();
  DXCheckResult(D3D12_SwapChainRenderTargets_Create(), false, true,
                QStringLiteral("Renderer_Initialize: D3D12_SwapChainRenderTargets_Create()"));
  DXCheckResult(GlobalShaderTechniques_Init(), false, true,
                QStringLiteral("Renderer_Initialize: GlobalShaderTechniques_Init()"));
  D3D12_VertexData_Quad_Create();
  // Milliseconds per frame: 60 Hz gives 1000 / 60 = 16.67. It stays 0 when the window has no
  // screen or the screen reports no rate, so readers must not divide by it unchecked.
  FCurrent_DisplayRefreshIntervall = 0.0f;
  if (FRenderWindow && FRenderWindow->screen() && FRenderWindow->screen()->refreshRate() > 0)
    FCurrent_DisplayRefreshIntervall = float(1000.0 / FRenderWindow->screen()->refreshRate());
  FTAA_PixelShiftVector[0] = FTAA_PixelShiftVector[1] = 0.0f;
  FCurrentSwapChainNr = FCurrentViewportNr = FCurrentHead_Index = FCurrentViewport_Index = 0;
  FMaxRenderedViewports = 1;
  Actual_Backbuffer = nullptr;
  FUsed_SwapChains = FD3D12_Device && FRenderAPI == rAPI_Direct3D12 && HasPresentationTarget() ? 1 : 0;
  D3D12_UpdateRenderWindowClientSize();
  FAlphaOffset = float(GlobalSettings_ReadFloat(QStringLiteral("LumaVISO_Manager"), QStringLiteral("Alpha_Offset"), 0.007));
  // Writing the value straight back leaves an entry in the settings even when the read had to fall
  // back on 0.007.
  GlobalSettings_WriteFloat(QStringLiteral("LumaVISO_Manager"), QStringLiteral("Alpha_Offset"), FAlphaOffset);

  // Set before the helper surfaces are built. If one of the following steps throws, the handler in
  // Renderer_Initialize takes it back to false.
  FRenderer_Initialized = true;
  FNeedsTo_ReleaseDevice = false;
  FNeedsTo_Initialize = false;
  FNeedsUpdate_Brightness_FullScreen = true;
  FFullscreen_Actually = FFullscreen;
  FExclusiveFullscreen_Actually = GetFullScreen_Exclusive();
  // Success ends the growing delay; the next failure starts again at two seconds.
  FInitializeRetryDelayMS = 2000;
  if (FD3D12_Shader_Manager) FD3D12_Shader_Manager->Shaders_Init(FD3D12_Device.get());

  // The lock is held until the recorded list has been executed, and each way out has to release
  // it. If recording never began, unlocking is enough; once it has, the list must also be ended,
  // or the manager would be left with an open one.
  FD3D12_CommandManager_Graphics->Lock(INFINITE);
  try {
    DXCheckResult(FD3D12_CommandManager_Graphics->CommandList_BeginRecording(), false, true,
                  QStringLiteral("Renderer_Initialize: D3D12_CommandManager_Graphics.CommandList_BeginRecording"));
  } catch (...) {
    FD3D12_CommandManager_Graphics->Unlock();
    throw;
  }
  try {
    Check_and_Initialize_Helper_Surfaces();
    AdjustGlobalViewPort();
  } catch (...) {
    FD3D12_CommandManager_Graphics->CommandList_EndRecordingAndExecute(true, false, nullptr);
    FD3D12_CommandManager_Graphics->Unlock();
    throw;
  }
  FD3D12_CommandManager_Graphics->CommandList_EndRecordingAndExecute(true, false, nullptr);
  FD3D12_CommandManager_Graphics->Unlock();

  Renderer_BuildBaseInformationsString();
  // The back-buffer rectangle stays as the layout above made it: an independent size (or a
  // full-screen swap chain's) is not the window's client size.
  CheckPresentationWatchdog(QStringLiteral("Renderer_Initialize: "));
  // On the clock the loader reads.
  FDontLoadObjectsTime.exchange(uint32_t(GMM_Clock() + 500));
  NextContinueRenderingTime.exchange(0);
  RendererLog(QStringLiteral("Renderer_Initialize: Enable Renderer_Timer;"));
  SetRenderer_TimerEnabled(true);
  RendererLog(QStringLiteral("Renderer_Initialize: Renderer_TimerEnabled:=true;"));
  RendererLog(QStringLiteral("Renderer_Initialize: SetEvent(FObjectLoaderThread.FEnabled_Event);"));
  // The loader is released only now, when the device, shaders and helper surfaces exist for it to
  // work with.
  if (FObjectLoaderThread) FObjectLoaderThread->FEnabled_Event.SetEvent();
  // The exchange reads and clears the flag in one step, so a request that another thread raises
  // afterwards is kept for next time. During shutdown the flag is consumed without reloading.
  if (FNeedsTo_ReloadObjects.exchange(false) && !ProgramClosing.load()) {
    RendererLog(QStringLiteral("Renderer_Initialize: Force Reloading all objects"));
    ReloadObjects();
  }
  (void)ClosingLine;
  return hr;
}

// Assembles one line of adapter name, cut to 128 characters, then the back-buffer, texture and
// depth formats, the antialiasing name and the vertical sync state. The antialiasing part is left
// out when the mode index lies outside the list.
void TQMT_D3D_Renderer::Renderer_BuildBaseInformationsString() {
  auto shortName = [](uint32_t Format) { return DXGI_FormatToName(DXGI_FORMAT(Format), true); };
  const DXGI_FORMAT bb = FDXGI_SwapchainFormatList.empty() ? 0 : FDXGI_SwapchainFormatList[size_t(std::max(FDXGI_SwapchainFormatUsed_Index, 0))];
  FRendererBaseInformationsString = FDXGI_Adapter_DESC.Description.left(128) + QStringLiteral(" BB:") + shortName(bb) +
                                    QStringLiteral(" BT:") + shortName(FD3D12_TextureFormat_BackbufferTexture.Used) +
                                    QStringLiteral(" DB:") + shortName(FD3D12_TextureFormat_DepthBuffer.Used);
  if (FAntialiasingMode_Wanted >= 0 && size_t(FAntialiasingMode_Wanted) < FAntialiasingModes.size())
    FRendererBaseInformationsString += QStringLiteral(" AA:") + FAntialiasingModes[size_t(FAntialiasingMode_Wanted)].Name;
  FRendererBaseInformationsString += FVSync ? QStringLiteral(" VS:ON") : QStringLiteral(" VS:OFF");
}

// ---------------------------------------------------------------- adapter enumeration

void TQMT_D3D_Renderer::Renderer_EnumerateD3DAdapter(bool ForFullscreenMode) {
  if (!FRenderWindow) return;
  SetSystemBusy(true);
  RendererLogMessage(QStringLiteral("Enumerating D3D-device properties..."), true, false, QString());
  // Both states are saved because the run below may reset the renderer and clear FFullscreen,
  // through the escape key or its exception handler. They decide what is restored and whether a
  // new initialisation is needed.
  const bool wasInitialized = FRenderer_Initialized.load();
  const bool wasFullscreen = FFullscreen;
  // This flag turns the Renderer_Initialize call below into a pure enumeration run that creates no
  // device. It has to be cleared on both ways out, or later initialisations would stop at the same
  // point.
  EnumerationMode = true;
  try {
    FFullscreen = ForFullscreenMode;
    Renderer_Initialize();
  } catch (...) {
    EnumerationMode = false;
    FFullscreen = wasFullscreen;
    SetSystemBusy(false);
    throw;
  }
  EnumerationMode = false;
  FFullscreen = wasFullscreen;
  // Requested only after the mode flag and the full-screen setting are back, so that the follow-up
  // run is a normal one with the user's own mode. A renderer that was not running before is not
  // started by an enumeration.
  if (wasInitialized) ForceReInitialize(QStringLiteral("Forced by adapter enumeration"), false, false, false, 0);
  RendererLogMessage(QStringLiteral("Enumerating D3D-device properties OK"), true, false, QString());
  SetSystemBusy(false);
}
