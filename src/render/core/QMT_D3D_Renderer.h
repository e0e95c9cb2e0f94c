#pragma once
// The one renderer of the process: its device, command managers, descriptor heaps, root
// signatures, technique handles, locks, events and owned managers, and the toolbox of device
// access, creation, upload, drawing, mipmap, resolve and barrier routines the program draws with.
// Vulkan backend: the device is a Vulkan 1.3 device owned here (TQMT_D3D12_VkDevice); the
// Direct3D 12 names of fields and routines are kept.

#include "render/core/QMT_RenderWindowRef.h"
#include "render/core/QMT_D3D12_VkDevice.h"
#include "render/core/QMT_D3D_Object.h"
#include "render/core/QMT_D3D_Renderer_Adapters.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/core/QMT_D3D_Renderer_Input.h"
#include "render/core/QMT_D3D_Renderer_Samplers.h"
#include "render/core/QMT_D3D_Renderer_Transfer.h"
#include "render/core/QMT_D3D_Renderer_ValueTypes.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"
#include "render/core/QMT_D3D_Renderer_ReleaseList.h"
#include "render/core/QMT_D3D_Renderer_RenderStates.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/foundation/QMT_D3D_Renderer_Buffers.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_DXR.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "render/foundation/QMT_D3D_Renderer_RootSignature.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include "core/Global_SyncThreadAccessManager.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVulkanInstance>
#include <QWindow>

class QScreen;

// "W x H [@ rate]" of a remote command: the first two (or three) runs of digits. False without a
// size, or with Error set when a run is no valid integer; Rate is -1 when none is given.
bool QMT_ParseFullscreenModeDescription(const QString& Descr, int32_t& Width, int32_t& Height, int32_t& Rate,
                                        QString& Error);

#include <array>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class TORV_Renderer_DLSS_Manager;
class TORV_Renderer_DLSS_Instance;
class TQMT_D3D_Renderer;
class TQMT_D3D_RenderTimerThread;
class TQMT_D3D_ObjectLoaderThread;

// The program-wide renderer: nullptr before construction and after destruction.
extern std::atomic<TQMT_D3D_Renderer*> GlobalRenderer;
// Set while an initialisation or a reset runs (any renderer of the process).
extern std::atomic<bool> QMT_Renderer_InitializeInProgress, QMT_Renderer_ResetInProgress;
// Whether the presentation watchdog's last bring-to-front of the output window succeeded.
extern std::atomic<bool> QMT_PresentationWatchdog_LastBringToFrontOK;
// Escape held, or pressed since the last query (an application event filter watches the keys;
// main thread).
bool QMT_EscapeKeyDown();
void QMT_InstallEscapeKeyFilter();

// The feature data the renderer reads from its device.
struct TQMT_D3D12_FeatureDataSet {
  uint32_t MaxSupportedFeatureLevel = 0;  // 0xc100 for 12_1
  uint32_t HighestShaderModel = 0;        // 0x65 for 6.5
  uint32_t ResourceBindingTier = 0;       // 1 to 3
  uint32_t RaytracingTier = 0;            // 0 not supported, 10, 11
};

struct TQMT_D3D_Renderer_SwapChain;

// The renderer's services for the foundation (resources and objects released while a renderer
// exists go to its release list, otherwise they are released at once) and for the transport
// (the program's renderer as IGMM_Renderer).
void InstallRenderHooks();
void RemoveRenderHooks();

struct DXGI_QUERY_VIDEO_MEMORY_INFO {
  uint64_t Budget = 0, CurrentUsage = 0, AvailableForReservation = 0, CurrentReservation = 0;
};

enum TThreadPriority : int32_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TNotifyEvent = void (*)(void* Sender);

constexpr HRESULT QMT_E_ABORT = int32_t(0x80004004);
constexpr HRESULT QMT_E_ACCESSDENIED = int32_t(0x80070005);
constexpr HRESULT QMT_E_NO_DEVICE = int32_t(0x80040402);  // the textured routines' "no device"

// The 14 root constants of the 2D, compute and mipmap passes (root parameter 0).
struct TQMT_Renderer_ConstantBuffer_Basics {
  int32_t iTexIndex = 0;
  int32_t bFlipImage = 0;  // all bits set = true
  int32_t iMode = 0;
  int32_t iMipLevel = 0;
  float cColor[4] = {0, 0, 0, 0};
  D3D12_VIEWPORT sViewport;
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_Basics) == 56);

// One of the video multibuffer presets the dialogs offer.
struct TQMT_D3D_MultibufferPreset {
  const char* Descr;
  int32_t TotalLengthMS, PositionOffsetMS;
};

class TQMT_D3D_Renderer {
 public:
  // GlobalStatus: the visual engine's complete global device status (borrowed, may be nullptr).
  explicit TQMT_D3D_Renderer(void* GlobalStatus);
  ~TQMT_D3D_Renderer();
  TQMT_D3D_Renderer(const TQMT_D3D_Renderer&) = delete;
  TQMT_D3D_Renderer& operator=(const TQMT_D3D_Renderer&) = delete;

  // ---- construction, re-initialisation, hooks
  bool ForceReInitialize(const QString& ReasonDescriptionString, bool DoReleaseDevice, bool DoReInitDXGI,
                         bool DoReReloadObjects, uint32_t TimeToWaitUntilReInit);
  void Finished_Initialization() {}
  bool FlushAndWaitForGPU_Begin() { return true; }
  bool FlushAndWaitForGPU_End(uint32_t /*MaxWaitingTime*/) { return true; }
  void SetWFG_WaitForGPU(bool Value);
  bool WFG_WaitForGPU() const { return FWFG_WaitForGPU; }
  // Hands a replaced object to the deferred release list; the variable is nil afterwards.
  template <class T>
  void ReleaseAndNil_Interface(T*& Object) {
    T* p = Object;
    Object = nullptr;
    if (p) FInterfacesToReleaseList->AddInterfaceToRelease(p);
  }

  // ---- initialisation, reset, Complete lock, idle step (main thread)
  void Renderer_Initialize();
  // 0 after a reset, S_FALSE when one already runs, E_UNEXPECTED when releasing raised.
  HRESULT Renderer_Reset(bool Release3DDevice, bool ReInitDXGI);
  void EnterCriticalSection_Complete();
  void LeaveCriticalSection_Complete();
  void IdleAction(void* Sender, int64_t IdleTime);
  bool GetRenderer_TimerEnabled() const;
  void SetRenderer_TimerEnabled(bool Value);
  bool GetRenderer_Initializing() const { return FRenderer_Initializing > 0; }
  // The timing role among video players: true when the caller holds it.
  bool SlowDownRendering(uint32_t& CheckTime, float FrameTimeDeltaAverage, float FrameTimeDeltaSoll,
                         int64_t PlayPositionForNextFrame);
  bool ActuallyUsingMultiheadMode() const;
  // ---- synchronisation with the render thread
  bool EnterCriticalSection_IsFrameProcessing(uint32_t TimeOut);
  void LeaveCriticalSection_IsFrameProcessing();
  // Resource access from other threads, between frames (nothing on the render thread).
  void EnterCriticalSection_DXResourceAccessSerialization(bool KeepCS, bool DoWaits);
  void LeaveCriticalSection_DXResourceAccessSerialization(bool KeepCS, bool DoWaits);
  bool IsRenderThread() const;
  // Below normal becomes normal; the loader's idle becomes lowest.
  void SetRenderPriority(TThreadPriority Value);
  TThreadPriority GetRenderPriority() const { return FRendererPriority; }
  void SetObjectLoaderPriority(TThreadPriority Value);
  TThreadPriority GetObjectLoaderPriority() const { return FObjectLoaderPriority; }
  // True at once on the main and render threads, while stepping, without a ready device.
  bool WaitForIdleEvent(uint32_t TimeOut, bool WaitForPresentDone);
  bool WaitForAdapterIdleEvent(uint32_t TimeOut);
  bool WaitForBlockedEvent(uint32_t TimeOut, bool ResetBefore);
  void WaitForRendererUpdated_Reset();
  void RendererUpdated();
  // Counted: stepping is on while more were switched on than off.
  void SetWaitFor_UpdatedAndWaiting_Event(bool Value);
  bool GetWaitFor_UpdatedAndWaiting_Event() const { return FWaitFor_UpdatedAndWaiting_Event > 0; }
  void VideoPlayerAdd(void* VideoPlayer);
  void VideoPlayerRemove(void* VideoPlayer);
  int32_t GetVideoPlaybackActive();
  // ---- checks and queries around the frame
  // True when it asked for a new layout or a re-initialisation.
  bool CheckForReInitOrAdjust();
  // True when the output window had to be restored from minimised or maximised.
  bool CheckPresentationWatchdog(const QString& Prefix);
  bool GetFreezeScreenActuallyIsON() const;
  QString GetFullscreenModesDisplayDescription(int32_t Index);
  QString GetFullscreenModesOutputName(int32_t Index);
  void Apply_FullscreenMode_FromIndex(int32_t Index, const QString& InfoStr);
  // ---- object references (any thread)
  void AddObjectReference(TQMT_D3D_Object* Object);
  void RemoveObjectReference(TQMT_D3D_Object* Object);
  int32_t GetObjectReferenceCount();
  TQMT_D3D_Object* GetObjectReference(int32_t Index);
  // Drawing of mesh normals: nothing on this renderer (S_FALSE).
  HRESULT RenderMeshNormals(void* Mesh, void* MeshVertexBufferClass, void* ShaderTechnique, float Factor);
  // ---- settings
  // The renderer's copy of the mode, or the program-wide list's first entry outside it.
  const TQMT_Renderer_AntialiasingMode* GetAntialiasingModePtr(int32_t Index) const;
  int32_t GetAntialiasingModes_Count() const { return int32_t(FAntialiasingModes.size()); }
  void SetAntialiasingMode_Wanted(int32_t Value);
  bool AntialiasingModeSettings_Wanted_ToDefault();
  void SetAntialiasingProjectControlled(bool Value);
  void SetD3D12_MSAA_SampleCount_Wanted(int32_t Value);
  void SetD3D12_EnableDebugLayer(bool Value);
  void SetD3D12_TextureFormat_DepthBuffer(uint32_t Format);
  void SetD3D12_TextureFormat_BackbufferTexture(uint32_t Format);
  void SetD3D12_TextureFormat_RenderTargetTexture(uint32_t Format);
  void SetDXGI_AdapterIndex_Device(int32_t Value);
  void SetDXGI_SwapchainFormatUsed_Index(int32_t Value);
  void SetFullscreenMode_Index(int32_t Value);
  void SetTriplebuffering(bool Value);
  void SetUseMultiheadMode(bool Value);
  void SetTextureFormat_ARGB(uint32_t Format);
  void SetTextureFormat_RGB(uint32_t Format);
  void SetTextureFormat_ARGB_Compressed(uint32_t Format);
  void SetTextureFormat_RGB_Compressed(uint32_t Format);
  void SetRenderFPS_Limit(int32_t Value);
  void SetRenderSleepTime_MaxWFG(int32_t Value);
  void SetBlendOutDurationDefault(int32_t Value);
  // ---- freeze screen and black screen (main thread; the fields change under the Rendering lock)
  // Holds every head's picture: the next frame captures it and the call waits for that.
  void BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS, TQMT_RendererFreezeScreenMode Mode);
  // True when an end was accepted; the fade starts when the stand time is over.
  bool EndFreezeScreen(int32_t FadeDurationMS, TQMT_RendererFreezeScreenMode Mode);
  // True when there is one freeze texture per head (rebuilt for a new device, size or format).
  bool FreezeScreenTextures_Prepare(bool Create);
  void FreezeScreenTextures_Release();
  void SetBlendOutScreen(bool BlackScreenOn);
  bool GetBlendOutScreen() const { return FBlendOutScreen; }
  void SetBlendOutDurationActual(int32_t Value);
  int32_t BlendOutDurationActual() const { return FBlendOutDurationActual; }
  int32_t BlendOutDurationDefault() const { return FBlendOutDurationDefault; }
  int32_t FreezeScreenFadeDurationMS() const { return FFreezeScreenFadeDurationMS; }
  // " BS" and/or " FS" for the status line.
  QString BlackFreezeScreenToStr() const;
  // The fades of one frame, on the pass of head 0; NowMS is the frame start (program clock).
  void AdvanceFreezeScreenFade(int64_t NowMS);
  void AdvanceBlendOutFade(int64_t NowMS);
  bool FreezeScreenActuallyInProgress() const { return FFreezeScreenInProgress; }
  float FreezeScreenActuallyAlpha() const { return FFreezeScreenFactor; }
  float BlendOutCurrentAlpha() const { return FBlendOutAlpha; }
  float GetAspectRatio_Monitor() const;
  // Waits for a stepped frame in turns of 500 ms; a pending initialisation runs on the main
  // thread only. False after the time-out or when Escape is pressed.
  bool WaitForRendererUpdated(uint32_t TimeOut, bool DisableRenderTimerWhenReady);
  void SetFullScreen(bool Value);
  bool CheckAvailableAntialiasingModes();
  bool AntialiasingModeSettings_Wanted_Activate();
  HRESULT CheckDisableFullscreenState();
  HRESULT ReleaseSwapChain();
  // The output window is about to be destroyed (its thread): the renderer lets go of it.
  void DetachRenderWindow(QWindow* Window);
  // Lives as long as the renderer: a window that may outlive it guards its calls with a QPointer.
  QObject* LifeToken() const { return FLifeToken.get(); }
  // ---- plain settings: clamped, stored when changed, then a viewport or re-init request
  void SetRenderAPI(TQMT_RenderAPI Value);
  void SetPickActualAddress(int32_t Value) { FPickActualAddress = Value; }
  void SetBrightness_FullScreen(int32_t Value);
  // Only sets: the flag stays until the render pass applied the brightness.
  void SetNeedsUpdate_Brightness_FullScreen(bool Value) { FNeedsUpdate_Brightness_FullScreen |= Value; }
  void ResetNeedsUpdate_Brightness_FullScreen() { FNeedsUpdate_Brightness_FullScreen = false; }
  void SetZBufferFormat_Wanted(uint32_t Format);
  void SetUseIndependantBackbufferSize(bool Value);
  void SetIndependantBackbufferWidth(int32_t Value);
  void SetIndependantBackbufferHeight(int32_t Value);
  void RequestInitialization(bool Value);
  void SetVideo_FPSLimiter_FPS(int32_t Value);
  void SetVideo_FPSLimiter_Enabled(bool Value) { FVideo_FPSLimiter_Enabled = Value; }
  void SetAspectRatio_Screen(float Value);
  void SetAspectRatio_World(float Value);
  void SetStoppedModeFPS(int32_t Value) { FStoppedModeFPS = Value <= 0 ? 1 : Value; }
  void SetStretchOutput(bool Value);
  void SetSyncToRasterStatus(bool Value) { FSyncToRasterStatus = Value; }
  void SetExpandView(bool Value);
  void SetAutoCalcAspectRatio(bool Value);
  void SetVSync(bool Value);
  void SetTransferTexture_BlockSize(int32_t Value);
  void SetLoadingTextureInfoStr(const QString& Value);
  QString GetLoadingTextureInfoStr();
  void SetPresentRenderedFrames(bool Value) { FPresentRenderedFrames = Value; }
  void SetRenderFPS_LimitEnabled(bool Value) { FRenderFPSLimitEnabled = Value; }
  void SetVideo_AutoSyncToVideo_CPUUsagePercent(int32_t Value);
  void SetVideo_AutoSyncToVideo_RenderTime(int32_t Value);
  void SetVideo_AutoSyncToVideo_NumVideos(int32_t Value);
  void SetDXGI_AdapterOutputFullscreenRefreshRateUsed_Index(int32_t Value);
  void SetDXGI_AdapterOutputFullscreenScalingModeUsed_Index(int32_t Value);
  void SetDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index(int32_t Value);
  void SetBackbuffer_PostProcessing_Enabled(bool Value);
  void SetRenderingBlocked(bool Value);
  void SetCommandParameterString(const QString& Value);
  QString GetCommandParameterString();
  // "W x H [@ rate]": selects the full-screen item of that size (and rate when given); false
  // with a log line when none matches or the text holds no size.
  bool SetFullscreenModeFromDescription(const QString& Descr);
  float Actual_RefreshIntervall_Display() const { return FCurrent_DisplayRefreshIntervall; }
  // ---- queries
  bool DeviceInfos(QStringList* /*List*/) { return false; }
  bool GetFullScreen_BorderlessWorkArea();
  bool GetFullScreen_BorderlessFullDesktop();
  TQMT_D3D_Renderer_FullscreenModeListItem* GetFullscreenModes(int32_t Index) { return FullscreenModeItem(Index); }
  int32_t GetFullscreenModesCount() const { return int32_t(FFullscreenModeList.size()); }
  QSize GetCurrent_BackbufferSize() const {
    return {FCurrent_BackbufferRect.right - FCurrent_BackbufferRect.left,
            FCurrent_BackbufferRect.bottom - FCurrent_BackbufferRect.top};
  }
  QSize GetCurrent_ViewportSize() const { return FUsedViewPortSize; }
  bool GetUseIndependantBackbufferSize() const { return FUseIndependantBackbufferSize; }
  bool GetD3D12_MSAA_Enabled_Used() const { return FD3D12_MSAA_SampleCount_Used > 1; }
  bool GetD3D12_MSAA_Enabled_Wanted() const { return FD3D12_MSAA_SampleCount_Wanted > 1; }
  int32_t GetDXGI_AdapterCount() const { return int32_t(FDXGI_AdapterInfos.size()); }
  TQMT_DXGIAdapterInfos* GetDXGI_AdapterInfos(int32_t Index) const;
  int32_t GetDXGI_AdapterOutputCount(int32_t Index) const;
  int32_t GetDXGI_SwapchainFormatCount() const { return int32_t(FDXGI_SwapchainFormatList.size()); }
  DXGI_FORMAT GetDXGI_SwapchainFormatList(int32_t Index) const;
  DXGI_FORMAT GetDXGI_SwapchainFormat_Used() const { return GetDXGI_SwapchainFormatList(FDXGI_SwapchainFormatUsed_Index); }
  // The format the picture is in: the head texture's (or the info layer's), else the swap chain's.
  DXGI_FORMAT GetDXGI_Format_ScreenContent(bool InfoLayer);
  bool D3D_DeviceIfReady() { return FRenderer_Initialized && !FNeedsTo_Initialize && FD3D12_Device != nullptr; }
  bool D3D_DeviceIfAny() const { return FD3D12_Device != nullptr; }
  // No Direct3D 9 device is ever made.
  bool D3D9_DeviceIfReady() const { return false; }
  bool D3D9_DeviceIfAny() const { return false; }
  void* GetD3D9_DeviceUnEx() const { return nullptr; }
  uint32_t AlphaCalcMethodToD3DFormat(int32_t Method, bool Compressed) const;
  int32_t FBrightness_FullScreen = 512;
  uint32_t FZBufferFormat_Wanted = 0;
  int32_t FVideo_AutoSyncToVideo_CPUUsagePercent = 50;
  QString FLoadingTextureInfoStr, FCommandParameterString;
  // ---- the base effect files of the global techniques
  QString FD3D12_BaseShaderTechniques_FileName_Graphics_Internal, FD3D12_BaseShaderTechniques_FileName_Compute,
      FD3D12_BaseShaderTechniques_FileName_Graphics, FD3D12_BaseShaderTechniques_TecName_Graphics;
  enum TGlobalTechniqueFile { gtfInternal, gtfCompute, gtfObjects };
  enum TGlobalTechniqueLayout { gtlNone, gtlQuad, gtlWarp, gtlVideo, gtlObject, gtlMotionVectors, gtlFont };
  // How one global technique is described and bound.
  struct TGlobalTechnique {
    IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*Handle;
    const char* Technique;
    TGlobalTechniqueFile File;
    TGlobalTechniqueLayout Layout;
    bool Lines;
    int32_t Target;  // 0 the head texture's format, 1 the info layer's, 2 the swap chain's, 3 RG32F
    bool DepthD32, Multisample;
    // Render target 0: blending on with these factors (source, destination; colour then alpha).
    bool Blend;
    uint32_t Src, Dest, SrcAlpha, DestAlpha;
    bool NoCullNoClip;
    TQMT_Renderer_D3D12_RootSignature TQMT_D3D_Renderer::*RootSignature;
  };
  static const std::vector<TGlobalTechnique>& GlobalTechniques();
  // The entry's base description; answers the effect file it binds to.
  QString FillGlobalTechniqueDesc(const TGlobalTechnique& T, TQMT_D3D12_Shader_StateDesc& Desc);
  // The base description of an object's drawing technique: the shared default object technique's.
  void ObjectGraphicsTechniqueDesc(TQMT_D3D12_Shader_StateDesc& Desc);
  // False when the handle was bound already (or has no description to fill).
  bool BindGlobalTechnique(const TGlobalTechnique& T);
  // True when no handle exists, its last binding found no technique (file or technique
  // missing) or its technique failed to compile: waiting for it to become ready is pointless.
  bool GlobalTechniqueCannotBecomeReady(IQMT_D3D12_ShaderTechnique_UserObject* Handle);
  // The folder "ORV Shaders" beside the program, else the user's shader folder.
  static QString BaseShaderFolder();
  // ---- head layout over the back buffer and the head targets (render thread)
  float CalcViewportScalingFactorForMultiheadPreset(TQMT_MultiAdapterPresentationConfiguration_PresetView* Preset);
  // Builds the head targets "BRTD[i]" for the current layout (under the Rendering lock).
  bool Init_BackbufferTexture_Data(HRESULT& Result);
  HRESULT D3D12_Create_RootSignature_BackbufferRenderTarget();
  bool MonitorIsRendered(const QScreen* Monitor) const;
  struct TViewPortRectVertex {
    float x, y, z, r, g, b, a, tu1, tv1, tu2, tv2, tu3, tv3;
  };
  std::vector<TQMT_Renderer_Viewport> FViewPortDev, FViewPort, FViewPortHeadToBackbuffer, FViewPortBackBufferTexture;
  std::vector<std::array<TViewPortRectVertex, 5>> FViewPortRectVertexes;
  std::vector<float> FViewPortAspectRatio;
  QStringList FViewPortAspectInfoStr;
  TQMT_Renderer_Viewport FViewPortBackBuffer{};
  TD3DXVector2 FVirtualScreen_Size;
  QSize FResultingScreen_Size, FUsedViewPortSize;
  D3D12_RECT FBackBufferViewportRect{0, 0, 0, 0}, FBackBufferTextureTargetRect{0, 0, 0, 0};
  int32_t FUsed_HeadsX = 1;
  bool FRenderBorders = false;
  double FAspectRatio_RenderWindow = 16.0 / 9.0;
  QString FAspectRatio_InfoStr;
  float FViewPortScalingFactor = 1.0f;
  TQMT_Renderer_VertexBuffer FD3D12_VertexData_ViewPortRectVertexes;
  // One head's targets when the heads are drawn into textures of their own.
  struct TBackbuffer_RenderTargetData {
    QString DebugName;
    TQMT_Renderer_Texture* UsedRenderTargetTexturePtr = nullptr;
    TQMT_Renderer_Surface* UsedRenderTargetSurfacePtr = nullptr;
    TQMT_Renderer_Texture RenderTargetTexture;
    TQMT_Renderer_Surface RenderTargetSurface, RenderTargetMultiSampleSurface;
    TQMT_Renderer_DepthStencilSurface RenderTargetDepthBuffer;
    TQMT_Renderer_Texture MotionBlurTexture, MotionVectorsTexture, VRTexture;
    TQMT_Renderer_Surface MotionBlurSurface, MotionVectorsSurface, VRSurface;
    TQMT_Renderer_VertexBuffer RenderTargetVertexBuffer;
    TQMT_Renderer_Viewport RenderTargetViewport{};
    bool DLSS_Enabled = false;  // no upscaler on this machine: stays false
    TORV_Renderer_DLSS_Instance* DLSS_Instance = nullptr;  // not owned
    TQMT_Renderer_Texture DLSS_InputTexture, DLSS_ExposureTexture;
    TQMT_Renderer_Surface DLSS_InputSurface, DLSS_ExposureSurface;
    uint64_t DLSS_RenderFrameNr_Last_EvaluateFeature = 0;
    // What the head pass last cleared the picture to while nothing drew into it afterwards: the
    // same clear again can be skipped. Frame 0: unknown.
    struct TCleanPicture {
      const void* Resource = nullptr;
      uint64_t FrameNr = 0;
      TD3DColorValue Color{};
      D3D12_RECT Head{}, Picture{};
    } CleanPicture;
  };
  int32_t ViewportOffsetPixels = 0;
  D3D12_RECT FBackbuffer_RenderTargetTexture_Rect{0, 0, 0, 0};
  TQMT_Renderer_SurfaceDesc FBackbuffer_RenderTargetTexture_Desc, FBackbuffer_RenderTargetTextureLayer2_Desc;
  TQMT_Renderer_Texture FBackbuffer_RenderTargetTextureLayer2;
  TQMT_Renderer_Surface FBackbuffer_RenderTargetSurfaceLayer2;
  TQMT_Renderer_Viewport FBackbuffer_RenderTargetViewport_Layer2{};
  uint32_t FBackbuffer_RenderTargetMultiSampleSurface_StretchRectOption = 2;
  // Records stay put while the head count stays (the composition keeps pointers into them).
  std::vector<std::unique_ptr<TBackbuffer_RenderTargetData>> FBackbuffer_RenderTargetData;
  // Global handles whose last binding failed (see GlobalTechniqueCannotBecomeReady).
  std::mutex FGlobalTechniques_BindFailed_Lock;
  std::vector<IQMT_D3D12_ShaderTechnique_UserObject*> FGlobalTechniques_BindFailed;
  // The base-file paths and the global techniques (always S_OK: unbound handles show later).
  HRESULT GlobalShaderTechniques_Init();
  // The heads of the rendered preset over the back buffer, then their targets (render thread).
  // Starts the headset runtime when the rendered preset wants VR and it is neither running nor quit.
  void StartVRIfWanted();
  HRESULT AdjustGlobalViewPort();
  // One head's targets, or every head's (and the shared ones) for HeadIndex < 0.
  void BackbufferRenderTargetData_Release(int32_t HeadIndex);
  // First forms of the composition steps.
  void Check_and_Initialize_Helper_Surfaces();
  void ReloadObjects();
  // Stages of the initialisation.
  void Renderer_DeviceStage();
  void D3D12_FeatureData_Read();
  // Device-local and other memory of the adapter (the budget where the driver reports one).
  void DXGI_QueryVideoMemoryInfo();
  void D3D12_CommandManagers_Init(bool& GraphicsQueueRebuilt);
  void D3D12_DescriptorHeaps_And_RootSignatures_Create();
  void D3D12_VertexData_Quad_Create();
  void Renderer_ChooseMultisampling();
  // The largest supported count not above Wanted (scanning from the last entry); 0: none.
  static uint32_t ChooseSampleCount(uint32_t Wanted, const std::vector<DXGI_SAMPLE_DESC>& Supported,
                                    DXGI_SAMPLE_DESC& Found);
  void Renderer_BuildBaseInformationsString();
  void D3D12_UpdateRenderWindowClientSize();
  HRESULT D3D12_SwapChain_Setup();
  HRESULT D3D12_SwapChain_CreateForWindow();
  void D3D12_SwapChain_Destroy();
  HRESULT D3D12_SwapChain_CreateOffscreenRing();
  HRESULT D3D12_SwapChain_WrapImages();
  // Borderless full screen: the output window covers the selected item's rectangle without a
  // frame; back in windowed mode it gets its frame and place again.
  void Renderer_PlaceOutputWindow();
  void DXGI_ReleaseFactory();
  // Images asked of a window's swap chain: the wish raised to the surface's minimum, capped by
  // its maximum (0: none).
  static uint32_t SwapChainImageCount(uint32_t Wanted, uint32_t SurfaceMin, uint32_t SurfaceMax);
  // The Vulkan present mode of the window's swap chain; -1 without one.
  int32_t SwapChainPresentMode() const;
  // A window's swap chain, or the offscreen ring without a window.
  bool HasPresentationTarget() const;

  // Creates the Vulkan device and, on it, the command managers and descriptor heaps the
  // toolbox needs (the device part of the renderer's initialisation). S_FALSE when one exists.
  HRESULT D3D12_Device_Create(const TQMT_D3D12_VkDeviceOptions& Options);
  // Drains the queues and releases everything built on the device, then the device.
  void D3D12_Device_Release();

  // ---- adapters, outputs and the full-screen list
  // Fills the adapter list and the full-screen list without creating a device.
  void Renderer_EnumerateD3DAdapter(bool ForFullscreenMode);
  // The enumeration stage of the initialisation.
  void Renderer_EnumerationStage();
  void DXGI_ReleaseAdapterLists();
  bool DXGI_Check_UsedAdapterIndexes(bool CheckForOutputAvailable, bool CheckForIFullscreenResolutions);
  float DXGI_AdapterOutputFullscreen_RefreshRateHz();
  bool DXGI_AdapterOutputFullscreenModeDesc(int32_t Adapter, int32_t Output, int32_t Mode,
                                            DXGI_MODE_DESC1& Desc);
  // Index of the render window's monitor among Qt's screens (the primary one without a window).
  int32_t RenderWindowMonitorNr() const;
  // The item by index: outside the list the selected one, else item 0; nullptr for an empty list.
  TQMT_D3D_Renderer_FullscreenModeListItem* FullscreenModeItem(int32_t Index);
  bool GetFullscreenModes_Selected(TQMT_D3D_Renderer_FullscreenModeListItem*& FM);
  QString GetFullscreenModesDescription(int32_t Index);
  QString GetFullscreenModesDescriptionShort(int32_t Index);
  QString GetFullscreenModesHint(int32_t Index);
  bool GetFullScreen_Exclusive();
  // The frame lock; outside the renderer take it by TRenderingLock.
  bool EnterCriticalSection_Rendering(uint32_t TimeOut);
  void LeaveCriticalSection_Rendering();

  // ---- device access and recording brackets
  bool D3D12_DeviceIfAny(TQMT_D3D12_VkDevice*& Dev);
  bool D3D12_DeviceIfReady(TQMT_D3D12_VkDevice*& Dev);
  bool D3D12_DeviceIfReady();
  HRESULT D3D12_CommandManager_EnterBeginRecording(TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy,
                                                   bool AllocatorReset);
  HRESULT D3D12_CommandManager_EndExecuteAndLeave(TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy);
  HRESULT D3D12_CommandManagers_WaitIdle(bool CloseOpenLists);
  HRESULT D3D12_SwapChainRenderTargets_Create();
  HRESULT D3D12_SwapChainRenderTargets_Release();
  void D3D12_InfoQueue_UnregisterCallback();
  // No Direct3D 11 interop on this backend: the context is always nil.
  bool D3D11_LockDeviceContext(void*& _D3D11_DeviceContext);
  void D3D11_UnLockDeviceContext(void*& _D3D11_DeviceContext);
  HRESULT D3D11_FlushAndWait(const QString& InfoStr, int32_t LoopsMax);

  // ---- resources, surfaces, shared textures
  HRESULT D3D12_Create_Resource(const QString& DebugName, IQMT_Renderer_D3D12_ResourcePtr& Resource,
                                const D3D12_RESOURCE_DESC& Desc, const D3D12_HEAP_PROPERTIES& HeapProperties,
                                D3D12_HEAP_FLAGS HeapFlags, D3D12_RESOURCE_STATES InitialState,
                                TQMT_D3D12_Renderer_CommandManager* CommandManager, bool CreateUploadHeap,
                                const void* Data, uint32_t DataSize, bool WaitFor);
  HRESULT D3D12_Create_Resource_WaitFor(const QString& DebugName, IQMT_Renderer_D3D12_ResourcePtr& Resource,
                                        const D3D12_RESOURCE_DESC& Desc,
                                        const D3D12_HEAP_PROPERTIES& HeapProperties,
                                        D3D12_HEAP_FLAGS HeapFlags, D3D12_RESOURCE_STATES InitialState,
                                        TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                        bool CreateUploadHeap, const void* Data, uint32_t DataSize);
  HRESULT D3D12_CreateSurface(const QString& DebugName, TQMT_Renderer_Surface& Surface,
                              TQMT_Renderer_SurfaceDesc& SurfaceDescr,
                              TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy = nullptr);
  HRESULT D3D12_CreateSurface_WaitFor(const QString& DebugName, TQMT_Renderer_Surface& Surface,
                                      TQMT_Renderer_SurfaceDesc& SurfaceDescr,
                                      TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy = nullptr);
  // The buffer of an acceleration structure (made also where ray tracing is not offered, where
  // only its size matters); CommandManager and WaitFor are not read.
  HRESULT D3D12_Create_RASBuffer(const QString& DebugName, TQMT_Renderer_RASBuffer& RASBuffer,
                                 int32_t SizeInBytes, TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                 bool CreateView, D3D12_RESOURCE_STATES InitialState,
                                 TQMT_D3D12_Renderer_CommandManager* CommandManager = nullptr,
                                 bool WaitFor = false);
  HRESULT D3D12_Create_RASBuffer_WaitFor(const QString& DebugName, TQMT_Renderer_RASBuffer& RASBuffer,
                                         int32_t SizeInBytes,
                                         TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                         bool CreateView, D3D12_RESOURCE_STATES InitialState,
                                         TQMT_D3D12_Renderer_CommandManager* CommandManager = nullptr) {
    return D3D12_Create_RASBuffer(DebugName, RASBuffer, SizeInBytes, DescriptorHeap, CreateView, InitialState,
                                  CommandManager, true);
  }
  HRESULT D3D12_CreateTexture_SharedHandle(const QString& DebugName, TQMT_Renderer_Texture& DestTexture12,
                                           int& DestTexHandle, const D3D12_RESOURCE_DESC& SourceDesc12,
                                           const D3D12_SHADER_RESOURCE_VIEW_DESC& SourceViewDesc12,
                                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
                                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV);
  HRESULT D3D12_CreateTexture_SharedHandle_WaitFor(
      const QString& DebugName, TQMT_Renderer_Texture& DestTexture12, int& DestTexHandle,
      const D3D12_RESOURCE_DESC& SourceDesc12, const D3D12_SHADER_RESOURCE_VIEW_DESC& SourceViewDesc12,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV);
  HRESULT D3D12_CreateTexture2D_FromHandle(const QString& DebugName, TQMT_Renderer_Texture& DestTexture12,
                                           int SourceTexHandle,
                                           const D3D12_SHADER_RESOURCE_VIEW_DESC& SourceViewDesc12,
                                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
                                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV);

  // ---- vertex and index buffers
  HRESULT D3D12_CreateOrUpdate_VertexBuffer(
      const QString& DebugName, TQMT_Renderer_VertexBuffer& VertexBuffer, int32_t VertexDataSize,
      int32_t VertexDataStride, const void* Data, D3D12_RESOURCE_STATES EndState,
      TQMT_D3D12_Renderer_CommandManager* CommandManager, bool AllowUnorderedAccess,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap, bool AsStructuredBuffer, bool WaitFor,
      int32_t MinimumCapacity = 0);
  HRESULT D3D12_CreateOrUpdate_VertexBuffer_WaitFor(const QString& DebugName,
                                                    TQMT_Renderer_VertexBuffer& VertexBuffer,
                                                    int32_t VertexDataSize, int32_t VertexDataStride,
                                                    const void* Data, D3D12_RESOURCE_STATES EndState,
                                                    TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                    bool AllowUnorderedAccess,
                                                    TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                                    bool AsStructuredBuffer, int32_t MinimumCapacity = 0);
  HRESULT D3D12_CreateOrUpdate_IndexBuffer(const QString& DebugName, TQMT_Renderer_IndexBuffer& IndexBuffer,
                                           int32_t IndexDataSize, const void* Data,
                                           D3D12_RESOURCE_STATES EndState,
                                           TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                           TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                           bool WaitFor);
  HRESULT D3D12_CreateOrUpdate_IndexBuffer_WaitFor(const QString& DebugName,
                                                   TQMT_Renderer_IndexBuffer& IndexBuffer,
                                                   int32_t IndexDataSize, const void* Data,
                                                   D3D12_RESOURCE_STATES EndState,
                                                   TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                   TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap);
  HRESULT D3D12_Update_VertexBuffer(TQMT_Renderer_VertexBuffer& VertexBuffer, int32_t Size, int32_t Stride,
                                    const void* Data, D3D12_RESOURCE_STATES EndState,
                                    TQMT_D3D12_Renderer_CommandManager* CommandManager);
  HRESULT D3D12_Update_IndexBuffer(TQMT_Renderer_IndexBuffer& IndexBuffer, int32_t Size, const void* Data,
                                   D3D12_RESOURCE_STATES EndState,
                                   TQMT_D3D12_Renderer_CommandManager* CommandManager);

  // ---- drawing
  bool D3D12_ClearRendertargetRect(TQMT_Renderer_Surface* DestRendertarget, const TD3DColorValue& ColorRGBA,
                                   const D3D12_RECT* pRect,
                                   TQMT_D3D12_Renderer_CommandManager* Used_CommandManager_Graphics,
                                   bool Forced);
  // Draws vertices straight from memory through the array's buffer of this call slot into the
  // bound targets, with the pipeline the caller bound; with another upload manager (nil = copy
  // manager) the data is on the GPU before the draw.
  HRESULT D3D12_DrawInstancedUP(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                TQMT_Renderer_VertexBufferArrayArray& VertexBufferArray,
                                uint32_t PrimitiveTopology, uint32_t VertexCount, uint32_t VertexStride,
                                const void* VertexData, TQMT_D3D12_Renderer_CommandManager* UploadManager,
                                TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                D3D12_RESOURCE_STATES State, bool AllowUnorderedAccess);
  void D3D12_ClearRendertargetAndDepthBuffer(TQMT_Renderer_Surface* RenderTarget,
                                             TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                             const TD3DColorValue* Color,
                                             TQMT_Renderer_DepthStencilSurface* DSSurface, float Depth,
                                             const D3D12_RECT* pRect);
  // Full-surface quads of the unit quad through the untextured and the textured 2D technique.
  // Both push the 2D root constants and set the blend factor, so the technique finds the fade
  // colour and alpha in either; ActiveViewportOnly keeps the list's last viewport.
  HRESULT D3D12_DrawQuadOnSurface(TQMT_Renderer_Surface* DestSurface, float BlendFactor, bool ClearTarget,
                                  bool ActiveViewportOnly, const QString& InfoText);
  HRESULT D3D12_DrawTexturedQuadOnSurface(TQMT_Renderer_Surface* DestSurface, float BlendFactor,
                                          TQMT_Renderer_Texture& SourceTexture, bool ClearTarget,
                                          const QString& InfoText, uint32_t WaitForRenderTechniqueReadyTime,
                                          bool FlipImage, float TextureFactor = -1.0f);
  // FD3D12_VertexData_Quad as a triangle strip, scissored to FD3D12_ScissorRect, with the 2D
  // root constants (cColor four times BlendFactor, texture 0, sViewport) and the blend factor.
  // TextureFactor (the shader's colour) below 0: the blend factor.
  void D3D12_DrawUnitQuad(TQMT_D3D12_Renderer_CommandManager* CommandManager, float BlendFactor,
                          const D3D12_VIEWPORT& Viewport, float TextureFactor = -1.0f);
  // YUV destinations with an unordered-access view take the compute pass, others the textured
  // quad through their level-0 surface.
  HRESULT D3D12_DrawTexturedQuadOnTexture(TQMT_Renderer_Texture& DestTexture, float BlendFactor,
                                          TQMT_Renderer_Texture& SourceTexture, bool ClearTarget,
                                          const QString& InfoText, uint32_t WaitForRenderTechniqueReadyTime,
                                          bool FlipImage);

  // ---- render-target binding
  // Up to eight targets of one size and sample count, and a depth buffer of the same. Targets
  // are cleared once per frame to their own clear colour (unless disabled), the depth buffer
  // once per frame to 1.0. A binding already in place is kept unless Forced.
  HRESULT SetRendertargetAndDepthStencilBuffer(
      int32_t NumRendertargets, std::span<TQMT_Renderer_Surface* const> NewRendertargets,
      TQMT_Renderer_DepthStencilSurface* NewDepthStencilBuffer, const QString& InfoString,
      TQMT_D3D12_Renderer_CommandManager* UsedD3D12GraphicsCommandManager, bool Forced,
      int32_t ShaderPassIndex);
  // One target; the depth buffer may be larger than the target. Nothing is cleared.
  HRESULT SetRendertargetAndDepthStencilBuffer(
      TQMT_Renderer_Surface* NewRendertarget, TQMT_Renderer_DepthStencilSurface* NewDepthStencilBuffer,
      const QString& InfoString, TQMT_D3D12_Renderer_CommandManager* UsedD3D12GraphicsCommandManager,
      bool Forced, int32_t ShaderPassIndex);
  // The Direct3D 9 form: this renderer has no such device.
  HRESULT SetRendertarget(TQMT_Renderer_Surface* NewRendertarget);

  // ---- render targets, depth buffers and textures
  HRESULT CreateNewRenderTarget(const QString& DebugName, uint32_t Width, uint32_t Height, DXGI_FORMAT Format,
                                DXGI_SAMPLE_DESC SampleDesc, TQMT_Renderer_Surface& NewSurface,
                                TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy,
                                TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV);
  // The same with a Direct3D 9 format code.
  HRESULT CreateNewRenderTarget_D3D9Format(const QString& DebugName, uint32_t Width, uint32_t Height,
                                           D3DFORMAT Format, DXGI_SAMPLE_DESC SampleDesc,
                                           TQMT_Renderer_Surface& NewSurface,
                                           TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy,
                                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV);
  // Depth view, shader view in the readable format and a single-sampled depth texture
  // ("<DebugName>.DepthTexture"); each range may be nil (the renderer's own).
  HRESULT CreateNewDepthStencilSurface(
      const QString& DebugName, uint32_t Width, uint32_t Height, DXGI_FORMAT Format,
      DXGI_SAMPLE_DESC SampleDesc, TQMT_Renderer_DepthStencilSurface& Surface,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_DSV,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_DepthTextureSRV);
  HRESULT CreateNewDepthStencilSurface_D3D9Format(const QString& DebugName, uint32_t Width, uint32_t Height,
                                                  D3DFORMAT Format, DXGI_SAMPLE_DESC SampleDesc,
                                                  TQMT_Renderer_DepthStencilSurface& Surface);
  // HeapType12 of the description: 1 default (an upload heap beside it with WithUploadHeap), 2
  // upload (CPU side only).
  HRESULT CreateNewTexture(const QString& DebugName, TQMT_Renderer_Texture& Texture,
                           const TQMT_Renderer_SurfaceDesc& SurfaceDesc, uint16_t MipLevels,
                           TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy, int* DestTexHandle,
                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV,
                           uint32_t GPUHeapType, bool WithUploadHeap, D3D12_HEAP_FLAGS HeapFlags);
  // The Direct3D 9 object forms: logged and refused (E_FAIL), no such device here.
  HRESULT CreateNewTexture(const QString& DebugName, IDirect3DTexture9*& aTexture,
                           const TQMT_Renderer_SurfaceDesc& Descr, uint16_t MipLevels);
  HRESULT CreateNewVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t FVF, D3DPOOL Pool,
                                IDirect3DVertexBuffer9*& VertexBuffer);
  HRESULT CreateNewIndexBuffer(uint32_t Length, uint32_t Usage, D3DFORMAT Format, D3DPOOL Pool);
  HRESULT CreateNewOffscreenPlainSurface(uint32_t Width, uint32_t Height, D3DFORMAT Format, D3DPOOL Pool,
                                         TQMT_Renderer_SurfaceDesc& NewSurfaceDesc);
  // Through the picture decoder of the renderable objects; S_FALSE when the texture already
  // holds a resource, E_FAIL without a decoder.
  // ---- surface transfer and frame readback
  // Copies a picture source's tiles into level 0 of DestTexture (from the picture pixel
  // XPosSource, YPosSource) on the copy manager, then builds its mip chain. MipLevel must be -1.
  bool TransferSurfaceData(TQMT_Renderer_Texture& DestTexture, IQMT_TransferSource* SourceBM, bool TransferMipMaps,
                           int32_t XPosSource, int32_t YPosSource, int32_t MipLevel, int32_t XPosDest,
                           int32_t YPosDest, bool AllowClearing);
  bool TransferTextureBlocks(TQMT_Renderer_Surface& DestSurface, IQMT_TransferSource* SourceBM, int32_t XPosSource,
                             int32_t YPosSource, int32_t MipLevel, int32_t XPosDest, int32_t YPosDest,
                             bool AllowClearing);
  // Head 0's finished frame drawn into DestTexture (made or reused for Width x Height x Format)
  // and, with Readback, copied into its readback heap. No shared Direct3D 11 texture here: the
  // shared mode is not available and both out values stay untouched.
  bool GetCurrentRenderTargetData(TQMT_Renderer_Texture& DestTexture, int32_t Width, int32_t Height,
                                  DXGI_FORMAT Format, void** SharedTexture11, void** SharedHandle, bool Readback,
                                  bool FlipImage, bool Unused = false);
  // ---- free-camera input controllers, stereo values
  void Reset_AllInputControllers();
  void Stereo3D_ForceUpdate_ActiveValues() { FStereo3D_ForceUpdate_ActiveValues = true; }
  void Stereo3D_UpdateActiveValues();
  HRESULT CreateNewTextureFromResource(const QString& ResourceName, TQMT_Renderer_Texture& Texture,
                                       TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
                                       bool IsBitmapResource);
  // Sample counts 1 to 32 the device offers for the format as (count, quality levels - 1).
  int32_t GetSupportedMultisamplingSampleDescs(DXGI_FORMAT Format,
                                               std::vector<DXGI_SAMPLE_DESC>& SampleDescs);
  HRESULT LockVertexBuffer(TQMT_Renderer_VertexBuffer& AVertexBuffer, void** lplpData, uint32_t LockFlags,
                           uint32_t OffsetToLock_Bytes, uint32_t SizeToLock_Bytes);
  HRESULT LockVertexBuffer(IDirect3DVertexBuffer9* AVertexBuffer, void** lplpData, uint32_t LockFlags,
                           uint32_t OffsetToLock_Bytes, uint32_t SizeToLock_Bytes);
  void AddTextToInfoString(QString& aInfoString, const QString& TextToAdd);
  // The status texts of one binding: the targets set (when bound) and the draw order.
  void NoteRendertargetBinding(bool Bound, const QString& InfoString);
  void AddTextToFreeCameraInfos(const QString& TextToAdd);
  // Root arguments of the list's graphics root signature (the one its technique set).
  void D3D12_SetGraphicsRoot32BitConstants(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                           uint32_t RootParameter, uint32_t Num32BitValues, const void* Data);
  void D3D12_SetGraphicsRootDescriptorTable(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                            uint32_t RootParameter, D3D12_GPU_DESCRIPTOR_HANDLE Table);
  // A root constant-buffer view onto the current entry of a ring (pushed with the first table's
  // set); false when the parameter is no root CBV or the entry has no buffer.
  bool D3D12_SetGraphicsRootConstantBufferView(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                               uint32_t RootParameter, TQMT_Renderer_ConstantBuffer_GPU& Buffer);

  // ---- mipmaps and resolves
  HRESULT D3D12_Mipmaps_Generate(
      TQMT_Renderer_Texture& DestTexture, TQMT_D3D12_Renderer_CommandManager* CommandManager,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator,
      bool ResetDescriptorIndex, const QString& InfoText, uint32_t WaitForRenderTechniqueReadyTime);
  HRESULT D3D12_ResolveMSAAResource(TQMT_D3D12_Renderer_CommandList* CommandList,
                                    TQMT_Renderer_D3D12_Resource* DestResource,
                                    TQMT_Renderer_D3D12_Resource* SourceResourceMSAA);
  HRESULT D3D12_ResolveMSAADepthSurface(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                        TQMT_Renderer_DepthStencilSurface& SourceMSAADepthSurface);
  HRESULT D3D12_ResolveMSAASurface(TQMT_D3D12_Renderer_CommandList* CommandList,
                                   TQMT_Renderer_Surface* DestSurface,
                                   TQMT_Renderer_Surface* SourceMSAASurface);

  // ---- barriers, root signatures, render states
  HRESULT D3D12_ResourceBarrier(TQMT_D3D12_Renderer_CommandList* CommandList,
                                TQMT_Renderer_D3D12_Resource* Resource, D3D12_RESOURCE_STATES StateBefore,
                                D3D12_RESOURCE_STATES StateAfter, bool Force = false);
  HRESULT D3D12_ResourceBarrier(TQMT_D3D12_Renderer_CommandList* CommandList, int32_t Count,
                                TQMT_Renderer_D3D12_Resource* const* Resources,
                                D3D12_RESOURCE_STATES StateBefore, D3D12_RESOURCE_STATES StateAfter,
                                bool Force = false);
  HRESULT D3D12_Create_RootSignature(const QString& DebugName,
                                     TQMT_Renderer_D3D12_RootSignature& RootSignature,
                                     const std::vector<D3D12_DESCRIPTOR_RANGE1>& DescriptorRanges,
                                     const std::vector<D3D12_ROOT_PARAMETER1>& RootParameters,
                                     const std::vector<D3D12_STATIC_SAMPLER_DESC>& StaticSamplers,
                                     uint32_t Flags);
  HRESULT D3D12_CreateRenderState(TQMT_Renderer_D3D12_RenderState& DestRenderState,
                                  TQMT_Renderer_D3D12_RootSignature* SourceRootSignature,
                                  const QString& _DebugName);

  // ---- textures
  HRESULT D3D12_CreateOrUpdate_Texture(
      const QString& DebugName, TQMT_Renderer_Texture& Texture, D3D12_RESOURCE_DESC& Desc,
      const D3D12_SHADER_RESOURCE_VIEW_DESC& SRVDesc, D3D12_HEAP_TYPE HeapType,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_RTV, D3D12_RESOURCE_STATES EndState,
      TQMT_D3D12_Renderer_CommandManager* CommandManager, const void* Data, uint64_t DataSize,
      uint64_t RowPitch, uint32_t CPUPageProperty = 0, D3D12_HEAP_FLAGS HeapFlags = 0);
  HRESULT D3D12_CreateOrUpdate_Texture_WaitFor(
      const QString& DebugName, TQMT_Renderer_Texture& Texture, D3D12_RESOURCE_DESC& Desc,
      const D3D12_SHADER_RESOURCE_VIEW_DESC& SRVDesc, D3D12_HEAP_TYPE HeapType,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_RTV, D3D12_RESOURCE_STATES EndState,
      TQMT_D3D12_Renderer_CommandManager* CommandManager, const void* Data, uint32_t DataSize,
      uint32_t RowPitch, uint32_t CPUPageProperty = 0, D3D12_HEAP_FLAGS HeapFlags = 0);

  // ---- recording helpers of this backend (used by the routines above and by tests)
  // Copies a texture's sub-resources into its readback heap (the frame read-back's copy step).
  HRESULT D3D12_CopyTextureToReadbackHeap(TQMT_Renderer_Texture& Texture,
                                          TQMT_D3D12_Renderer_CommandManager* CommandManager);
  // A new image starts undefined: moves it into the layout of its tracked state on the manager's
  // open list (nothing when no list records; its first use then starts from undefined contents).
  void D3D12_InitialLayout(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                           TQMT_Renderer_D3D12_Resource* Resource);
  // Binds a descriptor table of the given root signature from a slave's slots (compute).
  void D3D12_SetComputeRootDescriptorTable(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                           TQMT_Renderer_D3D12_RootSignature* RootSignature,
                                           uint32_t RootParameter, D3D12_GPU_DESCRIPTOR_HANDLE Table);
  void D3D12_SetComputeRoot32BitConstants(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                          TQMT_Renderer_D3D12_RootSignature* RootSignature,
                                          uint32_t RootParameter, uint32_t Num32BitValues, const void* Data);

  // A mip chain asked to wait without limit for a technique that never becomes ready (its effect
  // failed to compile) gives up after this long with a log line, so no thread hangs for ever.
  uint32_t FTechniqueWaitLimitMS = 10000;

  // ---- frames: begin, end, present (render thread, inside the Rendering lock)
  // Acquires the next back buffer and moves it into the render-target state.
  HRESULT D3D12_RenderFrame_Begin();
  // Moves the back buffer back for presentation (raises when the recording cannot begin).
  void D3D12_RenderFrame_End();
  // Presents once per frame (Presented tells and is set); the present's result.
  HRESULT Internal_Present(bool& Presented);
  // Render thread, at a frame's start: the headset's eye views, eye 1 (opens the frame) then eye 0.
  void UpdateVREyeViewMatrixes();
  // Render thread, behind the frame's present: heads 0 and 1 as the eyes to the headset while VR
  // runs on a VR preset; the present's result as it then stands (also stored as the present's).
  HRESULT SubmitVREyes(HRESULT PresentResult);
  // True when the viewports must be rebuilt; may set FrameResult.
  // True when the output size changed (the swap chain is then resized unless OnlyCheck).
  bool CheckBackBufferRect(HRESULT& FrameResult, bool OnlyCheck = false);
  // One head of the frame (FCurrentViewportNr): target, clears, scene hook, fades, overlays,
  // borders and the composition into the back buffer. Always true.
  bool RenderScene();
  // The head's target (multisampled when there is one): BT(MS), BT or the screen.
  void ChooseActualBackbuffer(bool PreferMultisampling);
  void BeginHeadCommandList(bool NewPass);
  void EndHeadCommandList();
  // The current head's picture, faded by freeze and black screen, into the back buffer.
  HRESULT DrawBackbuffer_RenderTargetTexture();
  // The warp a head is drawn through (render thread, Rendering lock held): in multi-head mode
  // its own when enabled and loaded, else the base warp for a soft-edged head; outside it the
  // screen warp when on. nullptr: the plain composition.
  IQMT_RendererWarp* HeadWarp(int32_t Head);
  HRESULT UpdateRenderTargetVertexBuffer();
  HRESULT DrawQuadBlurPass(TQMT_Renderer_Surface* Dest, float Factor, TQMT_Renderer_Texture& Source, bool ClearFirst,
                           const QString& InfoText);
  // Overlay texts: the info font at (X, Y) (-1 keeps the running position), relative to the
  // viewport on the list unless AbsolutePositions; the running y moves down by the text height.
  HRESULT ASCII_TextOut(const QString& AText, bool AbsolutePositions, int32_t X, int32_t Y, uint32_t Color,
                        uint32_t dwFlags);
  void DrawViewPortRect(float WhiteFactor, float AlphaFactor);
  // The 105 letters of the overlay's font.
  static QString InfoFontLetters();
  // Text triangles (36-byte vertices: position in target pixels, colour, u v) with the alphabet,
  // over the bound target. E_NOINTERFACE while the technique cannot be used.
  HRESULT D3D12_DrawSurfaceFontTriangles(TQMT_Renderer_Texture& Alphabet, const void* Vertices, uint32_t VertexCount,
                                         TQMT_Renderer_VertexBufferArrayArray& Buffers);
  bool UpdateTexMemInfos();
  // The info overlay's text of the current head (built on every head pass in info mode).
  QString BuildInfoOverlayText();
  // The status line: status, play position, black/freeze marks and " Busy..." while loading.
  QString BuildStatusLineText(bool Busy);
  // Texts other threads set; read once per head.
  void SetStatusStr(const QString& Value);
  void SetBusyLoadingStr(const QString& Value);
  QString GetStatusStr();
  QString GetBusyLoadingStr();
  void SetPrepareFrameTimeStr(const QString& Value);
  QString GetPrepareFrameTimeStr();
  std::mutex FOverlayTexts_CS;
  QString StatusStr, BusyLoadingStr;
  QString PrepareFrameTimeStr, InfoStr, InfoStrLoading, FInfos_StringHelper, NvAPI_InfoString, TexMemInfoDescr;
  int32_t NvAPI_StereoEye = 3;
  bool FStereo3D_EyeBoolIndex = false, FDraw_RenderTargetTextureLayer2 = false, DrawnSoftedgeMasksThisFrame = false;
  int32_t FCurrentHead_ID = 0;
  int64_t AvailableTextureMemory = 0;
  QPoint InfoStr_TextOutPos;
  // The logo fade (program-clock ms; out -1: off, 0: start a new fade).
  int64_t TimeForInfosToFadeIn = 0, TimeForInfosToFadeOut = -1;
  // The logo: a picture and its alpha map from the program's resources, its texture and four
  // vertices per head (52 bytes each) under the head's bottom centre. The logo pass draws none.
  struct TLogoBitmapProperties {
    QString RGBResourceName, AlphaResourceName;
    int32_t Width = 0, Height = 0;
  };
  static constexpr int32_t kLogoTextureSize = 256;
  TLogoBitmapProperties LogoBitmapProperties;
  std::unique_ptr<QImage> LogoBitmap;
  TQMT_Renderer_SurfaceDesc Logo_TexDescr;
  TQMT_Renderer_Texture Logo_Texture;
  D3D12_RECT Logo_SourceRect{0, 0, 0, 0}, Logo_DestRect{0, 0, 0, 0};
  std::vector<std::array<TViewPortRectVertex, 4>> Logo_Vertexes;
  // The picture's colours with the alpha map's grey as alpha, in the texture's byte order (B8G8R8A8
  // or R8G8B8A8); throws std::runtime_error when the picture resource cannot be read.
  static QImage LoadLogoBitmap(const TLogoBitmapProperties& Properties, DXGI_FORMAT Format);
  void UpdateLogoVertexes();
  void DrawLogoInfos() {}
  // The info text the scene pass drew last (for the operator's checks).
  QString FLastInfoOverlayText;
  TQMT_Renderer_Surface* CurrentBackbuffer();
  // The rendered multi-head preset's head count (1 until the multi-head output sets it).
  int32_t RenderedPresetAdaptersCount() const { return std::max(FRenderedPreset_AdaptersCount, 1); }
  bool SlowSpeedRendering_WaitForBREAK(uint32_t WaitingTimeMS) {
    return FSlowSpeedRendering_BreakEvent->WaitFor(WaitingTimeMS);
  }
  void SlowSpeedRendering_Break() { FSlowSpeedRendering_BreakEvent->SetEvent(); }
  bool WaitForNextFrameEvent(uint32_t TimeOut);
  void RendererRenderedNextFrame_Pulse();

  // ---- loading state, unload-all, object loader
  bool AnyObjectLoadingOrBusy(int32_t WaitForLoaderTime, bool TrueAnyFalseOnlyIfFrameIsIncomplete,
                              int32_t* pNumBusy, int32_t* pNumUnreadyOrAsyncForActualFrame);
  void IncObjectsToDrawWhichAreNotLoadedYet() { ++FObjectsToDrawWhichAreNotLoadedYet; }
  // An object left undrawn while its shader's pipelines are still being made: a stepped
  // (exported) frame with one is not complete and is drawn again, not read back without it.
  void IncObjectsWaitingForShaderStates() { ++FObjectsWaitingForShaderStates; }
  void CollectorMaxNumObjectsReset() { FCollectorMaxNumObjectsBusy = FCollectorMaxNumObjectsOutOfSync = 0; }
  bool GetUnloadAll() const { return FObjectLoaderUnloadObjects.load() != 0; }
  // Counted; the first switch on waits (at most FUnloadAllWaitLimitMS) until all are unloaded.
  void SetUnloadAll(bool Value);
  void UnloadObjects();
  bool WaitForObjectLoader_Idle(bool ResetAndStartLoader, int32_t Time);
  // The registered object at Index (or Object itself while registered), held for one call by
  // a thread: its removal waits until ReleaseObjectHold (on other threads than the holder's).
  TQMT_D3D_Object* HoldObjectReference(int32_t Index, TQMT_D3D_Object* Object = nullptr);
  void ReleaseObjectHold(TQMT_D3D_Object* Object);
  static const TQMT_D3D_MultibufferPreset QMT_D3D_MultibufferPresets[9];
  static void Multibuffer_PresetIndexToValues(int32_t Index, int64_t& TotalLength, int64_t& PositionOffset);
  static void Multibuffer_PresetListToStrings(QStringList& Strings);
  // The release operations of the records. A CPU-only upload texture released with a delay keeps
  // its heap that long as a spare (kSpareUploadBytes in all) for the next creation of its size
  // and format: pictures loaded one after another fill memory that is already mapped. The other
  // free delays are not used.
  void ReleaseTexture(TQMT_Renderer_Texture& Texture, uint32_t FreeDelay);
  static constexpr uint64_t kSpareUploadBytes = uint64_t(256) << 20;
  // Moves a spare made with that description into the empty Texture; false when none is left.
  bool TakeSpareUploadTexture(const D3D12_RESOURCE_DESC& Desc, TQMT_Renderer_Texture& Texture);
  // The spares whose delay has run out, or all of them; returns how many are left.
  int32_t ReleaseSpareUploadTextures(bool All);
  struct TSpareUploadTexture {
    TQMT_Renderer_Texture Texture;
    int64_t Until;
  };
  std::mutex FSpareUploadTextures_CS;
  std::vector<TSpareUploadTexture> FSpareUploadTextures;
  void ReleaseSurface(TQMT_Renderer_Surface& Surface, bool /*Lockable*/, bool /*Discard*/) {
    if (!Surface.IsNil()) Surface.SetToNil();
  }
  void ReleaseVertexbuffer(TQMT_Renderer_VertexBuffer& VertexBuffer, uint32_t /*FreeDelay*/) {
    VertexBuffer.SetToNil();
  }
  // The Direct3D 12 path has no colour fill.
  void D3D12_ColorFill(TQMT_Renderer_Surface* /*Surface*/, const D3D12_RECT* /*Rect*/) {}
  // Only with a Direct3D 9 device, which this renderer never creates.
  HRESULT SetDepthStencilBuffer(void* /*NewDepthStencilBuffer*/) { return QMT_E_NO_DEVICE; }
  bool ReleaseAllToReleaseNOW() { return false; }
  bool ShowMouseCursor(bool /*ShowTrueHideFalse*/) { return false; }

  // Frame-loop state (written by the render thread).
  int32_t TotalObjectsDrawn = 0, TotalTrianglesCount = 0, TotalTextureCount = 0, TotalLitTriangles = 0,
          TotalSortedTriangles = 0, TotalLights = 0, TotalStatebuffersUpdated = 0, TotalVertexbuffersUpdated = 0,
          TotalCamerasOrViewsUpdated = 0, TotalModificationsCount = 0, TotalMaskCalculationsCount = 0,
          TotalNormalCalculationsCount = 0;
  int32_t FCurrentHeadCountNrOnAdapter = 0, FViewportsPerSwapChain = 1, FNumSwapChainSwappings = 0;
  int32_t FUsed_HeadsY = 1, FUsed_Viewports = 1, FRenderedPreset_AdaptersCount = 1;
  int64_t FOldPlayPosition = 0, FOldPlayPositionMS = 0, FActualPlayPosition = 0, FActualPlayPositionMS = 0;
  double FLiveClockPositionS_ForCurrentFrame = 0;
  float FLiveClockPositionS_ForCurrentFrame_ZeroToOne = 0, FLiveClockPositionS_ForCurrentFrame_Sin = 0,
        FLiveClockPositionS_ForCurrentFrame_Cos = 1;
  std::atomic<bool> FrameWillBeComplete{false};
  bool FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame = false;
  int64_t RenderTime_FrameBegin = 0, RenderTime_FrameBeginOld = 0, RenderTime_FrameBegin_MS = 0,
          RenderTime_FrameBeginRendering = 0, RenderTime_FrameEnd = 0, RenderTime_FrameEndOld = 0,
          RenderTime_FramePresent = 0, RenderTime_FrameEndBehindVideo = 0, RenderTime_FrameEndBeforePresent = 0,
          RenderTime_FrameEndBehindPresent = 0;
  int32_t RenderTime_sPosition = 0, RenderTime_DrawingScene = 0, RenderTime_DrawingSceneTotal = 0,
          RenderTime_Present = 0;
  double RenderTimeAverage_DrawingSceneAfterPresent = 10.0, RenderTime_IntervallOld = 100000.0;
  double RenderTime_LastFPS = 0, RenderAverageFPS = 0, RenderMinFPS = 0, RenderMaxFPS = 0;
  int64_t TimeToWaitForNextFrame = -1;
  QString InfoStr_TimeForNextFrame, STR_Rendertargets_Blurred, STR_Rendertargets_UnCleared,
      STR_Rendertargets_Unfilled;
  std::atomic<int32_t> FObjectsToDrawWhichAreNotLoadedYet{0}, FObjectsWaitingForShaderStates{0};
  std::atomic<int32_t> FCollectorMaxNumObjectsBusy{0}, FCollectorMaxNumObjectsOutOfSync{0};
  std::atomic<int64_t> TimeForSlowSpeedRendering{0};
  std::atomic<HRESULT> FPresentResult{0}, FPresentResult_Last{0};
  // The visual engine's display pacing (off until it sets it): the settings pages write it while
  // the render thread reads it every frame.
  std::atomic<bool> FRenderSleepTime_Always_ON{false};
  std::atomic<int32_t> FRenderSleepTime_Always{-1};
  bool FNeedsRepaintAllVideoTextures = false;
  // A freeze screen asked for: the next frame end starts its time-out and signals it.
  std::atomic<bool> FFreezeScreenRequested{false};
  uint32_t FFreezeScreenTimeOut_Internal = 0;
  int32_t FFreezeScreenTimeOutMS = 0;
  int64_t TransferedBytes = 0;
  int32_t LoadingObjects_NumTexturesUpdated = 0;
  // How long the first unload-all switch waits for the loader before it logs and goes on.
  uint32_t FUnloadAllWaitLimitMS = 30000;
  // How long a stepped position is drawn again for pipelines still being made before it is
  // handed over without the objects that wait for them.
  uint32_t FStepPipelineWaitLimitMS = 10000;
  // Presents so far: the next-frame wait watches it (a pulse of an event frees only waiters).
  std::mutex FPresentCount_CS;
  std::condition_variable FPresentCount_Changed;
  uint64_t FPresentCount = 0;
  std::mutex FObjectHold_CS;
  std::condition_variable FObjectHold_Released;
  struct TObjectHold {
    TQMT_D3D_Object* Object;
    uint32_t ThreadID;
  };
  std::vector<TObjectHold> FObjectsHeld;

  // ==== fields (groups as the renderer declares them)
  TQMT_RenderAPI FRenderAPI = rAPI_Direct3D12;
  bool FRenderAPI_IsD3D9 = false;
  bool FRenderAPI_IsD3D12 = true;

  // Device: owns the Vulkan instance and device.
  std::unique_ptr<TQMT_D3D12_VkDevice> FD3D12_Device;
  bool FD3D12_EnableDebugLayer = false;
  void* FD3D12_InfoQueue1 = nullptr;  // no debug-layer queue on this backend
  uint32_t FD3D12_InfoQueue_CallbackCookie = 0;
  void* FD3D11_DeviceContext4 = nullptr;  // no Direct3D 11 interop on this backend
  void* FD3D11_Query_Event = nullptr;
  std::recursive_mutex FD3D11_DeviceContext_CS;
  int32_t FDXGI_AdapterIndex_Device = -1, FDXGI_AdapterIndex_Output = -1, FDXGI_AdapterOutputUsed_Index = -1,
          FDXGI_AdapterOutputFullscreenModeUsed_Index = -1, FFullscreenMode_Index = -1;
  int32_t FDXGI_SwapchainFormatUsed_Index = 0;
  int32_t FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index = -1,
          FDXGI_AdapterOutputFullscreenScalingModeUsed_Index = -1,
          FDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index = -1;
  std::vector<std::unique_ptr<TQMT_D3D_Renderer_FullscreenModeListItem>> FFullscreenModeList;
  std::unique_ptr<TQMT_DXGIFactory> FDXGI_Factory;
  std::vector<std::unique_ptr<TQMT_DXGIAdapterInfos>> FDXGI_AdapterInfos;
  TQMT_SortedValueList<DXGI_RATIONAL> FDXGI_AdapterOutputFullscreenRefreshRateList;
  TQMT_SortedValueList<uint32_t> FDXGI_AdapterOutputFullscreenScalingModeList,
      FDXGI_AdapterOutputFullscreenScanlineOrderingModeList;
  bool EnumerationMode = false;
  bool FIsMatrox = false, FIsNVidia = false, FIsATI = false;
  // The output window (borrowed; nullptr: offscreen images stand in for the swap chain). The
  // render thread reads its size and state from the reference's copy only.
  TQMT_RenderWindowRef FRenderWindow;
  std::unique_ptr<QObject> FLifeToken = std::make_unique<QObject>();
  std::unique_ptr<QVulkanInstance> FQtVulkanInstance;  // adopts the factory's instance
  bool FBorderlessPlaced = false;
  bool FWindowSurfaceUnavailable = false;  // the platform gives the window no Vulkan surface
  bool FRenderWindowHiddenByFactoryRelease = false;
  QRect FWindowedGeometry;
  Qt::WindowFlags FWindowedFlags;
  int32_t FDXGI_BackbufferCount = 0;
  int32_t FDXGI_BackbufferIndex = 0;

  std::vector<TQMT_Renderer_Surface> FD3D12_SwapChainRenderTargets;
  std::recursive_mutex FD3D12_SwapChainRenderTargets_CS;
  TQMT_Renderer_Surface* Actual_Backbuffer = nullptr;

  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_Graphics = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_Copy = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_Video = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_LoaderThread_Compute = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_LoaderThread_Copy = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_ShaderManager_Copy = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FD3D12_CommandManager_Readback = nullptr;

  TQMT_Renderer_D3D12_DescriptorHeapMaster* FD3D12_DescriptorHeap_CPU_RTV_Master = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapMaster* FD3D12_DescriptorHeap_CPU_DSV_Master = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapMaster* FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapMaster* FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapMaster* FD3D12_DescriptorHeap_CPU_SAMPLER_Master = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapMaster* FD3D12_DescriptorHeap_GPU_SAMPLER_Master = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_CPU_RTV_NullDescriptors = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_CPU_RTV_Backbuffers = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_CPU_RTV_RTs = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_CPU_DSV = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_NullDescriptors = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MSAADepthResolve = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV = nullptr;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator = nullptr;
  int32_t FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
  D3D12_CPU_DESCRIPTOR_HANDLE FD3D12_NULL_UAVDescriptorHandle12_Tex2D;
  D3D12_CPU_DESCRIPTOR_HANDLE FD3D12_NULL_RTVDescriptorHandle12_Tex2D;
  D3D12_RECT FD3D12_ScissorRect{0, 0, 0, 0};
  DXGI_SAMPLE_DESC FDXGI_SampleDesc_NoMSAA{1, 0};
  // Four vertices of 13 floats (position, four zeros, u v, four zeros) as a triangle strip.
  TQMT_Renderer_VertexBuffer FD3D12_VertexData_Quad;

  // Root signatures: built by the device initialisation (the toolbox's compute ones here).
  TQMT_Renderer_D3D12_RootSignature FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering,
      FD3D12_RootSignature_SoftedgeWarp, FD3D12_RootSignature_2D, FD3D12_RootSignature_2D_a,
      FD3D12_RootSignature_Compute_MSAADepthResolve, FD3D12_RootSignature_Compute_RGB_to_YUV,
      FD3D12_RootSignature_Compute_MipmapGenerator, FD3D12_RootSignature_Quad,
      FD3D12_RootSignature_VideoSourceRenderer, FD3D12_RootSignature_Objects_Graphics,
      FD3D12_RootSignature_Objects_Compute_ModelAnimation, FD3D12_RootSignature_DXR_Dummy_Global,
      FD3D12_RootSignature_DXR_Dummy_Local, FD3D12_RootSignature_Objects_DXR_Global_Base,
      FD3D12_RootSignature_Objects_DXR_Local_FullAccess, FD3D12_RootSignature_Objects_DXR_Local_Miss,
      FD3D12_RootSignature_Objects_DXR_Local_Hit;

  IQMT_D3D12_Shader_Manager* FD3D12_Shader_Manager = nullptr;
  bool FShadersNeedsReInit = true;
  IQMT_D3D12_ShaderTechnique_UserObject *FD3D12_ShaderTechnique_2D = nullptr,
                                        *FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex = nullptr,
                                        *FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex = nullptr,
                                        *FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap = nullptr,
                                        *FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead = nullptr,
                                        *FD3D12_ShaderTechnique_Compute_MSAAResolve = nullptr,
                                        *FD3D12_ShaderTechnique_Compute_RGB_to_YUV = nullptr,
                                        *FD3D12_ShaderTechnique_Compute_MipmapGenerator = nullptr,
                                        *FD3D12_ShaderTechnique_Quad_UnTextured = nullptr,
                                        *FD3D12_ShaderTechnique_Quad_Blur = nullptr,
                                        *FD3D12_ShaderTechnique_ObjectDraw_Default = nullptr,
                                        *FD3D12_ShaderTechnique_ObjectDraw_MotionVectors = nullptr,
                                        *FD3D12_ShaderTechnique_BTColorManagement = nullptr,
                                        *FD3D12_ShaderTechnique_VideoSourceRenderer = nullptr,
                                        *FD3D12_ShaderTechnique_BackbufferRendertarget = nullptr,
                                        *FD3D12_ShaderTechnique_ObjectDraw_Selected = nullptr,
                                        *FD3D12_ShaderTechnique_SurfaceFont_2D = nullptr;

  std::vector<DXGI_FORMAT> FDXGI_SwapchainFormatList;
  std::vector<DXGI_FORMAT> FD3D12_DXGI_Formats_Supported_RGBA, FD3D12_DXGI_Formats_Supported_RGB,
      FD3D12_DXGI_Formats_Supported_RG, FD3D12_DXGI_Formats_Supported_R,
      FD3D12_DXGI_Formats_Supported_Compressed, FD3D12_DXGI_Formats_Supported_Video,
      FD3D12_DXGI_Formats_Supported_RenderTargets, FD3D12_DXGI_Formats_Supported_DepthBuffers;
  TQMT_Renderer_DXGI_Format_Config FD3D12_TextureFormat_DepthBuffer, FD3D12_TextureFormat_BackbufferTexture,
      FD3D12_TextureFormat_RenderTargetTexture;
  bool FAntialiasingProjectControlled = false;
  uint32_t FD3D12_MSAA_SampleCount_Wanted = 1, FD3D12_MSAA_SampleCount_Used = 1;
  TQMT_Renderer_AntialiasingMode FAntialiasingModeSettings_Wanted;
  TQMT_Renderer_AntialiasingMode* FAntialiasingModeSettings_WantedPtr = nullptr;
  TQMT_Renderer_AntialiasingMode FAntialiasingModeSettings_Used;

  TThreadPriority FRendererPriority = tpHighest, FObjectLoaderPriority = tpHigher, FActualPriority = tpNormal;
  TQMT_D3D_RenderTimerThread* FRenderThread = nullptr;
  TQMT_D3D_ObjectLoaderThread* FObjectLoaderThread = nullptr;

  TThreadMutex Renderer_Rendering_Mutex, Renderer_IsFrameProcessing_Mutex;
  std::atomic<int32_t> Complete_CS_Counter{0};
  std::recursive_mutex CreateTexture_CS, RendererContinueRendering_CS, References_CS, ContinueRendering_CS,
      FLoadingTextureInfoStr_CS, FAddTextToInfoString_CS, FCommandParameterString_CS,
      FReservedVideoTexturesAndSurfaces_CS;

  std::unique_ptr<TSyncEvent> AdapterReadyEvent, RendererUpdated_Event, RendererUpdatedAndWaiting_Event,
      RendereringBlocked_Event, RendererIsIdle_Event, RendererRenderedNextFrame_Event,
      RendererPresentDone_Event, RendererInitDeInit_Event, FCriticalSectionCompleteAvailable_Event,
      FEvent_FrameFinishedOnCPU, FFreezeScreenInitiatedEvent, FSlowSpeedRendering_BreakEvent;

  // The visual engine the frames hand their position to (nullptr: none, the transport's position
  // alone is kept); set by the engine while it lives.
  std::atomic<IQMT_RendererVisualEngine*> FVisualEngine{nullptr};
  TNotifyEvent EvPrepareScene = nullptr, EvRenderShadowMaps = nullptr, EvRenderScene = nullptr,
               EvFinishedRendering = nullptr;
  // Set by the scene's owner after preparing a frame: nothing will draw into the heads, so their
  // depth buffers need no clear.
  std::atomic<bool> FSceneDrawsNothing{false};

  TQMT_D3D_Renderer_InterfacesToReleaseList* FInterfacesToReleaseList = nullptr;
  // The registered renderable objects by reference ID string (sorted, no duplicate texts; under
  // References_CS).
  std::vector<std::pair<QString, TQMT_D3D_Object*>> References;
  TQMT_Renderer_OwnedObject* InfoStr_QMTFont = nullptr;
  // What this frame bound and drew (under FAddTextToInfoString_CS; emptied at frame start).
  QString STR_Rendertargets_Set, STR_DrawOrderList, InfoStr_FreeCameras;
  TQMT_Renderer_OwnedObject* FVideoObjectsManager = nullptr;
  TQMT_Renderer_OwnedObject* FAdapterConfigurator = nullptr;
  TQMT_Renderer_OwnedObject* FWarpManager = nullptr;
  TQMT_Renderer_OwnedObject* FSoftedgeMaskManager = nullptr;
  TORV_Renderer_DLSS_Manager* FDLSS_Manager = nullptr;
  TQMT_Renderer_OwnedObject* FORV_OpenVR_Manager = nullptr;
  TQMT_Renderer_Texture* FDepthTexture = nullptr;
  void* FGlobal_Status = nullptr;  // borrowed
  uint32_t MainThreadHandle = 0;

  TQMT_Renderer_ConstantBuffer_GPU FD3D12_ConstantBuffer_Basics_GPU;
  TQMT_Renderer_ConstantBuffer_Basics FD3D12_ConstantBuffer_Basics;

  // Initialisation state
  std::atomic<int32_t> FRenderer_Initializing{0}, FGlobal_InitializationsCount{0};
  // The wait before the next attempt after a failure: 2 s, doubled per failure up to 60 s.
  int64_t FInitializeRetryDelayMS = 2000;
  TQMT_D3D12_FeatureDataSet FD3D12_FeatureDataSets;
  uint32_t FD3D12_UnboundDescriptorsNumber = 0, FD3D12_MaxUAVs = 0, FD3D12_DescriptorRangeFlagsFullVolatile = 0;
  TQMT_DXGI_AdapterDesc FDXGI_Adapter_DESC;
  DXGI_QUERY_VIDEO_MEMORY_INFO FDXGI_VideoMemoryInfo_Local, FDXGI_VideoMemoryInfo_Non_Local;
  std::vector<DXGI_SAMPLE_DESC> FDXGI_SampleDescS_MSAA_Supported;
  DXGI_SAMPLE_DESC FDXGI_SampleDesc_MSAA{1, 0};
  int32_t FAntialiasingMode_Wanted = 0;
  TQMT_Renderer_AntialiasingModeArray FAntialiasingModes;
  uint32_t FTextureFormat_RGB = 88, FTextureFormat_ARGB = 87, FTextureFormat_RGB_Compressed = 71,
           FTextureFormat_ARGB_Compressed = 83, FFormat_VideoConverter = 0;
  float FCurrent_DisplayRefreshIntervall = 0.0f, FAlphaOffset = 0.007f;
  float FTAA_PixelShiftVector[2] = {0, 0};
  int32_t FCurrentSwapChainNr = 0, FCurrentViewportNr = 0, FCurrentHead_Index = 0, FCurrentViewport_Index = 0,
          FMaxRenderedViewports = 1, FUsed_SwapChains = 0;
  int32_t FRenderWindowClientWidth = 0, FRenderWindowClientHeight = 0;
  D3D12_RECT FCurrent_BackbufferRect{0, 0, 0, 0};
  bool FNeedsUpdate_Brightness_FullScreen = false, FVSync = true, FWindowedMultihead = false,
       FNeedsAdjustGlobalViewPort = false;
  QString FRendererBaseInformationsString;
  int32_t NvAPI_Result = -4;
  bool NvAPI_Initialized = false;
  std::atomic<uint32_t> FDontLoadObjectsTime{0};
  std::atomic<int32_t> NextContinueRenderingTime{0};
  int64_t RendererTime_LastPass_IdleAction = 0, TimeNextCheckFor_MainthreadThings = 0;
  // Idle clock (ms) at which a pending re-initialisation first waited for the output recovery
  // (state 2); -1: not waiting.
  int64_t FOutputRecoveryWaitSince = -1;
  std::atomic<int32_t> FFullscreen_FallbackToWindowedMode{0};
  bool FStereo3D_ForceUpdate_ActiveValues = false, FFreezeScreenInProgress = false;
  int32_t FFreezeScreenFadeDurationMS = 0;
  float FFreezeScreenFactor = 0.0f;
  // How long BeginFreezeScreen waits for the capture.
  uint32_t FFreezeScreenInitiatedWaitMS = 10000;
  TQMT_Renderer_SurfaceDesc FFreezeScreenTextureDesc;
  TQMT_D3D12_VkDevice* FFreezeScreenDevice = nullptr;  // the device the freeze textures belong to
  std::vector<TQMT_Renderer_Texture> FFreezeScreenTexture;
  std::vector<TQMT_Renderer_Surface> FFreezeScreenSurface;
  // Black screen: the wanted state, its change for the render thread and the fade (0 = none).
  bool FBlendOutScreen = false, FBlendOutScreenToggled = false;
  uint32_t FBlendStartTime = 0;
  int32_t FBlendOutDurationDefault = 1000, FBlendOutDurationActual = 1000;
  float FBlendOutAlpha = 0.0f;
  bool FRenderTimerEnabled = false;
  int32_t ThreadIndex = -1;  // the renderer's slot in the cross-thread access manager
  std::atomic<int32_t> FWaitFor_UpdatedAndWaiting_Event{0};
  std::atomic<bool> QuerysAvailable{false};
  uint32_t FRenderThreadID = 0;  // set by the render thread (frame loop)
  std::mutex VideoPlaybackList_CS;
  std::vector<void*> VideoPlaybackList;  // the playing video players
  TQMT_D3D_Renderer_SwapChain* FDXGI_SwapChain = nullptr;
  D3D12_CPU_DESCRIPTOR_HANDLE FD3D12_NULL_SRVDescriptorHandle12_Tex2D, FD3D12_NULL_SRVDescriptorHandle12_TLAS,
      FD3D12_NULL_SRVDescriptorHandle12_Buffer;
  std::vector<D3D12_DESCRIPTOR_RANGE1> FD3D12_RootSignature_Objects_DescriptorRanges;
  int32_t FD3D12_RootSignature_Objects_Graphics_Offset_SAMPLERS = 0,
          FD3D12_RootSignature_Objects_Graphics_Offset_UAV_DXR_Output = 0,
          FD3D12_RootSignature_Objects_Graphics_Offset_UAV_ShaderRendertargets = 0,
          FD3D12_RootSignature_Objects_Graphics_Offset_SRV_DXR_VertexIndexBuffers = 0,
          FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Materials = 0,
          FD3D12_RootSignature_Objects_Graphics_Offset_SRV_Textures = 0,
          FD3D12_RootSignature_Objects_DXR_Global_Base_Offset_UAVs = 0,
          FD3D12_RootSignature_Objects_DXR_Global_Base_Offset_SRVs = 0;
  std::atomic<bool> FRenderer_Initialized{false};
  std::atomic<bool> FNeedsTo_Initialize{false}, FNeedsTo_ReleaseDevice{false}, FNeedsTo_ReInitDXGI{false},
      FNeedsTo_ReloadObjects{false};
  std::atomic<int64_t> NextTimeAllowedToInitialize{0};
  bool FRenderer_Initializing_UnloadALL = false, FRenderingBlocked = false;
  std::atomic<int32_t> FObjectLoaderUnloadObjects{0}, FUnloadAllSetCounter{0};
  bool FFullscreen = false, FFullscreen_Actually = false, FExclusiveFullscreen_Actually = false,
       FFullscreen_PresentationWatchdogActive = false, FRenderWindow_ForceToForeground = false;
  std::atomic<uint64_t> RenderFrameNr{0};
  TQMT_D3D_RenderStage FRenderStage = rsRenderContent;

  // Defaults of the settings other parts change through setters
  int32_t FCurrent_DisplayMode_Width = 1920, FCurrent_DisplayMode_Height = 1080;
  bool FUseMultithreading = false;
  bool FBackbuffer_RenderTargetTexture_Enabled = true, FBackbuffer_PostProcessing_Enabled = false;
  int32_t FVideo_AutoSyncToVideo_NumVideos = 1, FVideo_AutoSyncToVideo_RenderTime = 10;
  bool FShowMultiheadBordersInWindowedMode = true, FNoMultiheadBordersIfMaximized = true;
  bool FUseIndependantBackbufferSize = false;
  int32_t FIndependantBackbufferWidth = 0, FIndependantBackbufferHeight = 0;
  int32_t ClearSurfaceTransferQuaderSize = 512;
  bool FTriplebuffering = true;
  int32_t FMaxTextureSize = 16384, FMaxAnisotropy = 16;
  bool FUseMultiheadMode = false;
  int32_t FPickActualAddress = -1;
  TD3DColorValue FColorZero{0, 0, 0, 0}, FColorBackground{0, 0, 0, 1};
  bool FPresentRenderedFrames = true, FAutoCalcAspectRatio = false, FStretchOutput = false, InfoMode = false;
  double FAspectRatio_Screen = 16.0 / 9.0, FAspectRatio_BackBuffer = 16.0 / 9.0,
         FAspectRatio_Screen_Corrected = 16.0 / 9.0, FAspectRatio_World = 16.0 / 9.0,
         FAspectRatio_ObjectsDefault = 16.0 / 9.0;
  int32_t FVideo_FPSLimiter_FPS = 30, FVideo_FPSLimiter_RenderIntervallMS = 33;
  int32_t FRenderFPS_VideoPlaybackMin = 22, FVideo_FPSLimiter_RenderIntervallMSMin = 45;
  int32_t FRenderIntervall_LimitFPSAfterInitializationTime = 40;
  int32_t AsyncRenderingInProgress_Count = -1;
  uint32_t BT_VertexFVF = 0x744;
  int32_t FRenderFPS_Limit = 30, FRenderFPS_LimitIntervall = 33;
  bool FRenderFPSLimitEnabled = false, FVideo_FPSLimiter_Enabled = false;
  bool FWFG_WaitForGPU = false;
  int32_t FRenderSleepTime_MaxWFG = -1;
  bool FUseQueryEvent = true;
  double RenderAverageIntervall = 100.0, RenderTime_Intervall = 100000.0, RenderTime_Intervall_MS = 100.0;
  int32_t RenderTime_Intervall_MS_Int = 100;
  double RenderTimeAverage_DrawingScene = 10.0;
  double Current_ContinueRenderingEvent_FrameTimeDeltaSoll = 1000.0,
         Current_ContinueRenderingEvent_FrameTimeDeltaAverage = 1000.0;
  std::atomic<int32_t> FStoppedModeFPS{1};  // set by the settings, read by the render thread
  bool FSyncToRasterStatus = false;
  std::atomic<int32_t> FSyncToRasterStatusOffset{0};  // written by the settings and the keys
  TQMT_RendererFreezeScreenMode FFreezeScreenMode = rfmWaitUntilLoaded;
  bool FEndedFreezeScreenByEndFreezeCommand = true, FReadyForEndFreezeScreenCommand = false;
  bool FVideo_UseMultibufferVideoEngineByDefault = true;
  int64_t FVideo_Multibuffer_TotalLength = 100 * 10000, FVideo_Multibuffer_PositionOffset = 30 * 10000;
  TQMT_FrameBlendingTechnique FVideo_FrameBlendingTechnique = fbtShiftedLinearBlend;
  int32_t FVideo_Multibuffer_KeepRAMFreeMB = 500;
  int32_t FTransferTexture_BlockSize = 1024;
  // The stereo eye separation and convergence in use (from the rendered preset).
  float FStereo3D_Separation_Active = 0, FStereo3D_Convergence_Active = 0;
  TQMTInputController PositionX_Input, PositionY_Input, PositionZ_Input, RotationX_Input, RotationY_Input,
      RotationZ_Input;
  std::mutex FInputControllers_CS;  // the controllers: set on the main thread, run on the render thread
  uint32_t LoadingObjects_BytesTransferred = 0;
  // Written by the settings pages, read by the loader threads' transfers.
  std::atomic<bool> FTransferTexture_EnterCriticalSection_Rendering{true};
  std::atomic<int32_t> FTransferTexture_WaitForIdleTime{2}, FTransferTexture_SleepAfterTransferTime{1};
  bool FUseLayeredWindowPresent = true;

  // How a root signature's parameters sit in its pipeline layout (this backend's bookkeeping).
  struct TVk_UniformSlices;
  struct TVk_RootParameter {
    D3D12_ROOT_PARAMETER_TYPE Type = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    uint32_t Set = 0;     // tables: the descriptor set
    bool Pushed = false;  // the table is pushed (else written into a pooled set)
    // Pooled tables: the set's layout and what one set takes of a pool.
    VkDescriptorSetLayout SetLayout = VK_NULL_HANDLE;
    std::vector<VkDescriptorPoolSize> PoolSizes;
    // Tables: one binding per non-empty range, numbered by the range's offset in the table and
    // holding its descriptors as an array (HLSL arrays at [[vk::binding(offset, set)]]).
    struct TBinding {
      VkDescriptorType Type;
      uint32_t Offset, Count;
      // The registers the range covers (shader code is mapped onto the binding by them).
      D3D12_DESCRIPTOR_RANGE_TYPE RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
      uint32_t BaseRegister = 0, Space = 0;
    };
    std::vector<TBinding> Bindings;
    uint32_t Register = 0, Space = 0;       // root constants and root descriptors
    uint32_t PushOffset = 0, PushSize = 0;  // root constants: their push-constant bytes
    // Root constants beyond the device's push-constant limit: [[vk::binding(0, Set)]] cbuffer,
    // written per call into the next slice of a ring.
    bool UniformSlice = false;
    std::shared_ptr<TVk_UniformSlices> Slice;
  };
  struct TVk_UniformSlices {
    TVk_UniformSlices() = default;
    ~TVk_UniformSlices();
    VkDevice Device = VK_NULL_HANDLE;
    VkBuffer Buffer = VK_NULL_HANDLE;
    VkDeviceMemory Memory = VK_NULL_HANDLE;
    void* Mapped = nullptr;
    VkDescriptorPool Pool = VK_NULL_HANDLE;
    VkDescriptorSet Set = VK_NULL_HANDLE;
    uint32_t SlotSize = 0, Slots = 1024;
    std::atomic<uint32_t> Next{0};
  };
  struct TVk_RootLayout {
    std::vector<TVk_RootParameter> Parameters;
    std::vector<VkSampler> StaticSamplers;
    // The static samplers' set (immutable samplers only), bound beside the pushed table.
    VkDescriptorPool SamplerPool = VK_NULL_HANDLE;
    VkDescriptorSet SamplerSet = VK_NULL_HANDLE;
    uint32_t SamplerSetIndex = 0;
    void Destroy(VkDevice Device);
  };
  const TVk_RootLayout* Vk_RootLayout(const ID3D12RootSignature* RootSignature);
  void Vk_SetRootDescriptorTable(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                 ID3D12RootSignature* RootSignature, VkPipelineBindPoint BindPoint,
                                 uint32_t RootParameter, D3D12_GPU_DESCRIPTOR_HANDLE Table);
  void Vk_SetRoot32BitConstants(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                ID3D12RootSignature* RootSignature, uint32_t RootParameter,
                                uint32_t Num32BitValues, const void* Data,
                                VkPipelineBindPoint BindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS);
  static void FitPushDescriptorLimit(std::vector<VkDescriptorSetLayoutBinding>& Bindings,
                                     std::vector<TVk_RootParameter::TBinding>& Table, uint32_t Limit);
  std::shared_ptr<TVk_UniformSlices> Vk_CreateUniformSlices(VkDevice Device, VkDescriptorSetLayout SetLayout,
                                                            uint32_t Size, const QString& DebugName);
  std::mutex FVk_RootLayouts_CS;
  std::map<const ID3D12RootSignature*, TVk_RootLayout> FVk_RootLayouts;
  // The writes of one table's descriptors (runs of usable slots); the infos they point into.
  struct TVk_TableWrites {
    std::vector<VkWriteDescriptorSet> Writes;
    std::vector<VkDescriptorImageInfo> Images;
    std::vector<VkDescriptorBufferInfo> Buffers;
  };
  // List: the recording list whose bound targets are left out of the sampled images (may be nullptr).
  void Vk_TableWrites(const TVk_RootParameter& Parameter, const TQMT_D3D12_Descriptor* Table, TVk_TableWrites& Out,
                      const ID3D12GraphicsCommandList* List = nullptr);
  // Direct3D 12's CreateSampler: the slot behind Dest gets the shared sampler of Desc. When no
  // sampler can be had (the cache is full), the slot keeps the one it holds. False then.
  bool D3D12_CreateSampler(const D3D12_SAMPLER_DESC& Desc, D3D12_CPU_DESCRIPTOR_HANDLE Dest);
  // The device's shared samplers (made with the first sampler; nullptr before and without a device).
  TQMT_D3D12_SamplerCache* SamplerCache();
  std::mutex FD3D12_SamplerCache_CS;
  std::unique_ptr<TQMT_D3D12_SamplerCache> FD3D12_SamplerCache;

  // ---- multi-head state, soft-edge trims, stereo and VR checks
  // The preset manager the factory made (nullptr without one) and its rendered preset.
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* AdapterConfigurator() const;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset_Rendered() const;
  // True only: the head viewports and projection are recomputed before the next frame.
  void SetNeedsAdjustGlobalViewPort(bool Value);
  // True only: the visual engine reloads its objects for a new camera and view (it consumes
  // FNeedsCameraAndViewUpdate).
  void SetNeedsCameraAndViewUpdate(bool Value);
  void SetWindowedMultihead(bool Value);
  bool GetWindowedMultihead() const { return FWindowedMultihead; }
  bool GetUseMultiheadMode() const { return FUseMultiheadMode; }
  // The live trims of the rendered preset (0 without one).
  float GetSoftedgeCorrectionOffset() const;
  float GetSoftedgeCorrectionOffsetY() const;
  int32_t GetSoftedgeCorrectionOffsetCenterBrightness() const;
  void SetSoftedgeCorrectionOffset(float Value);
  void SetSoftedgeCorrectionOffsetY(float Value);
  // Limited to 0 .. 255.
  void SetSoftedgeCorrectionOffsetCenterBrightness(int32_t Value);
  bool GetStereo3D_Active() const;
  // Main thread, every 50 ms from the idle step.
  void NvAPI_Check3DVision_Status();
  // The headset's events of the idle step (at most every 50 ms); a quit releases VR and stops the show.
  void ServeVREvents();
  void VR_CheckForReInit();
  bool nvStretchRect(void* Source, const D3D12_RECT* SourceRect, void* Destination, const D3D12_RECT* DestRect,
                     uint32_t Filter);
  // Pos in screen coordinates; the client rectangle's right and bottom edges count as inside.
  bool MouseInRenderScreen(const QPoint& Pos) const;
  // The rendered preset's layout computation (the transport's request after new project settings).
  void UpdateCurrentPresetLayout();

  std::atomic<bool> FNeedsCameraAndViewUpdate{false}, NeedsMultihead_ForceCheckForRenderSettingsAdjustments{false};
  bool FExpandView = false;
  TD3DXVector2 FVirtualHead_Size;  // width and height of one virtual head
  // The NVIDIA stereo driver is absent here: NvAPI_Initialized stays false and direct mode off.
  bool NvAPI_3DVision_ON = false, NvAPI_3DVision_DirectMode = false;
  uint8_t NvAPI_IsStereoOn = 0;
  void* NvAPI_StereoHandle = nullptr;
  bool FStereo3D_ModeNVida3DVision_SetEyeValues_AtNextCheck = false;
  int64_t FNvAPI_Check3DVision_Status_NextCheckTime = 0;

 private:
  void Teardown();
  bool FTornDown = false;
  // The 17 root-signature records in record order.
  std::array<TQMT_Renderer_D3D12_RootSignature*, 17> RootSignatureRecords();
  HRESULT Renderer_InitializeDevice(bool& ClosingLine);
  void Renderer_DelayRetry();
  void Renderer_DoReleaseDevice(HRESULT& Result);
  void Renderer_UnloadAndReleaseAllResources(HRESULT& Result);
  bool IdleReInitializeAllowed();
  // The render window and the windows it is embedded in are shown and not minimised.
  bool RenderWindowShown() const;
  void SetFormatWanted(TQMT_Renderer_DXGI_Format_Config& Config, uint32_t Format, const QString& Reason);
  void SetTextureFormat(uint32_t& Field, uint32_t Format, const char* Reason);
  void D3D12_Device_CreateObjects();
  // The upload step of vertex and index buffers: Data through the upload heap, or the heap's
  // bytes again (CopyHeap), recorded on the manager (nil = copy manager) and waited for when
  // asked. Returns Result, or the end step's result, or a short copy's failure (ShortCopyText
  // takes the size and the bytes copied).
  HRESULT D3D12_UploadBufferData(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                 TQMT_Renderer_D3D12_Resource* Buffer, const void* Data, int32_t Size,
                                 bool CopyHeap, D3D12_RESOURCE_STATES EndState, bool WaitFor, HRESULT Result,
                                 const QString& ShortCopyText);
  // One recording part shared by the upload routines: copies Data (row pitch RowPitch) into the
  // sub-resources [FirstSub, FirstSub + NumSub) of Dest through Intermediate. Returns the bytes
  // of Data the copy covers, every row at its full pitch (0 when nothing could be copied).
  uint64_t UpdateSubresources(TQMT_D3D12_Renderer_CommandManager* Manager, TQMT_Renderer_D3D12_Resource* Dest,
                              ID3D12Resource* Intermediate, uint32_t FirstSub, uint32_t NumSub,
                              const void* Data, uint64_t RowPitch, uint64_t DataSize);
  HRESULT D3D12_CreateOrUpdate_Texture_Unsafe(
      const QString& DebugName, TQMT_Renderer_Texture& Texture, D3D12_RESOURCE_DESC& Desc,
      const D3D12_SHADER_RESOURCE_VIEW_DESC& SRVDesc, D3D12_HEAP_TYPE HeapType,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
      TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap_RTV, D3D12_RESOURCE_STATES EndState,
      TQMT_D3D12_Renderer_CommandManager* CommandManager, const void* Data, uint64_t DataSize,
      uint64_t RowPitch, uint32_t CPUPageProperty, D3D12_HEAP_FLAGS HeapFlags, HRESULT& Result);
};

// The renderer's Complete lock for a scope, left on every way out (a throw inside leaves it
// free), or earlier by Release.
class TRendererCompleteScope {
 public:
  explicit TRendererCompleteScope(TQMT_D3D_Renderer& Renderer) : FRenderer(&Renderer) {
    Renderer.EnterCriticalSection_Complete();
  }
  ~TRendererCompleteScope() { Release(); }
  TRendererCompleteScope(const TRendererCompleteScope&) = delete;
  TRendererCompleteScope& operator=(const TRendererCompleteScope&) = delete;
  void Release() {
    if (FRenderer) FRenderer->LeaveCriticalSection_Complete();
    FRenderer = nullptr;
  }

 private:
  TQMT_D3D_Renderer* FRenderer;
};
