#pragma once
// What the renderer core needs from the subsystems above it: the objects it owns but cannot
// build itself (shader manager and technique handles, video engine, multi-head managers, VR,
// the information font, the picture decoder).
// Subsystems 9 to 18 install one factory at start-up; tests install their own. Default: nothing
// is created.

#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QString>

#include <cstdint>

class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;
struct TQMT_Renderer_D3D12_RootSignature;
struct ID3D12Resource;
struct ID3D12CommandQueue;
class TQMT_Renderer_Surface;
class TQMT_Renderer_DepthStencilSurface;

// An object of a higher subsystem that the renderer owns and frees in its shutdown order.
struct TQMT_Renderer_OwnedObject {
  virtual ~TQMT_Renderer_OwnedObject() = default;
};

struct TQMT_D3D12_Shader_StateDesc;
struct TQMT_D3D12_Shader_Technique_Settings;

// The renderer's view of one shader technique handle (Part of the shader effects).
struct IQMT_D3D12_ShaderTechnique_UserObject : TQMT_Renderer_OwnedObject {
  // Compute form. TimeToWaitFor in ms (0 = one attempt, 0xFFFFFFFF = no limit).
  virtual bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature* Used_RootSignature_Compute,
                                  uint32_t TimeToWaitFor, bool Fail_if_NO_Renderstates) = 0;
  // Graphics form.
  virtual bool BeginUsage_IfValid(TQMT_Renderer_Surface* FinalRenderTarget,
                                  TQMT_Renderer_DepthStencilSurface* FinalDepthStencilSurface,
                                  TQMT_Renderer_D3D12_RootSignature* Used_RootSignature_Graphics,
                                  uint32_t TimeToWaitFor, bool Fail_if_NO_Renderstates) = 0;
  virtual bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t PassNr,
                             int32_t CallNr) = 0;
  virtual void EndUsage() = 0;
  // The last failed BeginUsage_IfValid found the technique or its pipelines still being made:
  // the caller waits, it is no failure.
  virtual bool WaitingForStates() const { return false; }
  // The technique's compilation ended in failure (no compiler library, an error in its file): it
  // stays so until its file is bound again.
  virtual bool CompilationFailed() const { return false; }
  virtual bool DeInit(bool FullRelease) = 0;
  // Binding: locks the handle and answers true when it needs a technique; false (unlocked) when
  // it is bound to a valid one. EndUsage releases the lock again.
  virtual bool CheckNeedsInitThenEnter() { return false; }
  // The pipeline description the binding fills (nullptr: the handle takes none).
  virtual TQMT_D3D12_Shader_StateDesc* BaseStateDesc() { return nullptr; }
  virtual void SetBaseRootSignature_Graphics(TQMT_Renderer_D3D12_RootSignature* Value) { (void)Value; }
  virtual void SetBaseRootSignature_Compute(TQMT_Renderer_D3D12_RootSignature* Value) { (void)Value; }
  // WaitingTime 0xFFFFFFFF: the shader manager's locks are awaited without limit.
  virtual bool Init(const QString& FileName, const QString& TechniqueName,
                    TQMT_D3D12_Shader_Technique_Settings* Settings, uint32_t WaitingTime) {
    (void)FileName, (void)TechniqueName, (void)Settings, (void)WaitingTime;
    return false;
  }
};

// The shader manager as the renderer sees it.
class TQMT_D3D12_VkDevice;
struct IQMT_D3D12_Shader_Manager : TQMT_Renderer_OwnedObject {
  virtual void Shaders_Clear() = 0;
  // The new device after an initialisation (the effects compile for it).
  virtual void Shaders_Init(TQMT_D3D12_VkDevice* Device) { (void)Device; }
  // A root-signature record goes: the render states built on it are dropped.
  virtual void RootSignature_Remove(TQMT_Renderer_D3D12_RootSignature* RootSignature) { (void)RootSignature; }
};

// The picture decoder of the renderable objects as the renderer sees it: one program resource
// loaded and written into a texture.
class TQMT_Renderer_Texture;
class TQMT_Renderer_D3D12_DescriptorHeapSlave;
struct IQMT_TexImage {
  virtual ~IQMT_TexImage() = default;
  virtual HRESULT Load() = 0;
  virtual HRESULT ReadToD3DTexture(TQMT_Renderer_Texture& Texture,
                                   TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV) = 0;
};

// The overlay's text renderer as the renderer calls it (the renderable objects' surface font,
// made through the factory's InfoFont kind). Render thread, inside a head pass.
struct IQMT_RendererInfoFont : TQMT_Renderer_OwnedObject {
  // Builds the alphabet of these letters on the renderer's device.
  virtual HRESULT InitDeviceObjects(TQMT_D3D_Renderer* Renderer, const QString& Letters) = 0;
  virtual void DeleteDeviceObjects() = 0;
  virtual bool Initialized() const = 0;
  // Pixels from the target's top-left; Color 32-bit ARGB; flags bit 0/1 centre in x/y.
  virtual HRESULT DrawText(float X, float Y, uint32_t Color, const QString& Text, uint32_t Flags) = 0;
  virtual float LastTextWidth() const = 0;
  virtual float LastTextHeight() const = 0;
};

// The owned objects of the output subsystems as the reset and the idle step call them, each made
// through the factory's kind of the same name; a kind the factory does not make is skipped.
struct IQMT_RendererVideoObjectsManager : TQMT_Renderer_OwnedObject {
  // ForceRelease: every running player drops its device objects before the device goes; neither
  // flag only re-checks the players. 1 when the players' mutex could not be taken.
  virtual int32_t CheckVideoGraphs(bool ForceUnload, bool ForceRelease) = 0;
  // Render thread, once per frame after the play position is set, before the scene hooks: the
  // players hand their due frames on. False when the players' mutex was busy (nothing waited).
  virtual bool RenderNewVideoFrames(int32_t WaitingTime, bool FullRepaint) {
    (void)WaitingTime, (void)FullRepaint;
    return true;
  }
  virtual bool AnyVideoBusy() { return false; }
  virtual bool AnyVideoOutOfSync() { return false; }
  // The info overlay's lines of the playing videos.
  virtual QString ActiveVideosInfoStr() { return QString(); }
  virtual void ResetVideoFramesAreRendered() {}
};
// One warp as the head pass draws it.
struct IQMT_RendererWarp {
  virtual ~IQMT_RendererWarp() = default;
  // Render thread, Rendering lock held: the head's picture through the warp onto the list's
  // bound target and viewport, with the frozen picture, the black fade and the info layer; what
  // the mesh leaves of the viewport's area is black. S_OK when it drew.
  virtual HRESULT Render(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender,
                         float FreezeScreenFactor, float BlackScreenFactor) = 0;
};
struct IQMT_RendererWarpManager : TQMT_Renderer_OwnedObject {
  // Under the Rendering lock: every loaded warp drops its device objects.
  virtual void ResetWarps() = 0;
  // The warp of that name. Off the main thread no file is opened: an unloaded name gives
  // nullptr and is created in the next IdleAction. Defaults: no warps.
  virtual IQMT_RendererWarp* GetWarpByName(const QString& WarpFileName) {
    (void)WarpFileName;
    return nullptr;
  }
  // The unnamed default warp of soft-edged heads without a warp of their own.
  virtual IQMT_RendererWarp* BaseWarp() { return nullptr; }
  virtual bool WarpEnabledForHead(int32_t HeadID) {
    (void)HeadID;
    return false;
  }
  // The screen warp used outside multi-head mode.
  virtual bool GlobalWarpEnabled() const { return false; }
  virtual void SetGlobalWarpEnabled(bool Value) { (void)Value; }
  virtual QString GlobalWarpName() const { return QString(); }
  virtual void SetGlobalWarpName(const QString& Value) { (void)Value; }
  // Main thread, from the renderer's idle step: creates the warps the render thread asked for.
  virtual void IdleAction() {}
};
struct IQMT_RendererSoftedgeMaskManager : TQMT_Renderer_OwnedObject {
  // Under the Rendering lock: every loaded mask drops its device objects.
  virtual void ResetSoftedgeMasks() = 0;
  // Main thread, from the renderer's idle step: loads the masks the render thread asked for.
  virtual void IdleAction() {}
};
struct IQMT_RendererOpenVRManager : TQMT_Renderer_OwnedObject {
  virtual bool Active() = 0;
  // SetQuited: the runtime quit, so it is not started again by itself.
  virtual int32_t Release_VR(bool SetQuited) = 0;
  // True when an event was delivered (its code in EventType).
  virtual bool ProcessMessage(uint32_t& EventType) = 0;
  // True when the size the headset wants differs from Width x Height.
  virtual bool UpdateWantedSize(uint32_t Width, uint32_t Height) = 0;
  virtual uint32_t WantedWidth() const = 0;
  virtual uint32_t WantedHeight() const = 0;
  // Loads the headset library and starts the runtime; false (logged) when either fails.
  virtual bool Init_VR() { return false; }
  // A failed start or a quit event stopped VR; no new start until the renderer clears it.
  virtual bool OpenVRQuited() { return false; }
  virtual void SetOpenVRQuited(bool) {}
  // The runtime's error code; 1 while the library is not bound.
  virtual uint32_t GetORV_OpenVR_InitError() { return 1; }
  // Render thread, each frame: (true, nullptr) opens the frame, the first (false, ...) fetches
  // the eye views. True when views were fetched.
  virtual bool UpdateEyeViewMatrixes(bool Reset_UpdateEyeViewMatrixes_CalledForThisFrame,
                                     const float* fPredictedSecondsToPhotonsFromNow) {
    (void)Reset_UpdateEyeViewMatrixes_CalledForThisFrame;
    (void)fPredictedSecondsToPhotonsFromNow;
    return false;
  }
  // Render thread, after the present: both eye textures to the compositor; its error code (0 none).
  virtual uint32_t SubmitEyes(ID3D12Resource* pLeftEyeTexture, ID3D12Resource* pRightEyeTexture,
                              ID3D12CommandQueue* pCommandQueue) {
    (void)pLeftEyeTexture;
    (void)pRightEyeTexture;
    (void)pCommandQueue;
    return 0;
  }
};
// The log line of a headset event ("ORV OpenVR event: " and its name); Quits tells whether the
// event ends VR output.
QString OpenVREventText(uint32_t EventType, bool* Quits);

enum class TQMT_RendererOwnedKind : int32_t {
  VideoObjectsManager,
  AdapterConfigurator,
  WarpManager,
  SoftedgeMaskManager,
  OpenVR_Manager,
  InfoFont,
};

struct IQMT_RendererSubsystemFactory {
  virtual ~IQMT_RendererSubsystemFactory() = default;
  virtual TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* Renderer,
                                                 TQMT_RendererOwnedKind Kind) = 0;
  virtual IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer* Renderer) = 0;
  // A handle bound to the technique of that name (the handle's user-object name is the same).
  virtual IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer* Renderer,
                                                                 IQMT_D3D12_Shader_Manager* Manager,
                                                                 const QString& TechniqueName) = 0;
  // A decoder of the named program resource (a bitmap resource or raw data); nullptr: none.
  virtual IQMT_TexImage* CreateTexImage(const QString& ResourceName, bool IsBitmapResource) {
    (void)ResourceName;
    (void)IsBitmapResource;
    return nullptr;
  }
};
// nullptr (the default): the renderer creates none of these objects.
void SetRendererSubsystemFactory(IQMT_RendererSubsystemFactory* Factory);
IQMT_RendererSubsystemFactory* RendererSubsystemFactory();

// A factory that makes a few kinds itself and hands every other request to the factory installed
// before it; Install puts it in front of the chain, Remove takes it out again.
class TQMT_ChainedRendererSubsystemFactory : public IQMT_RendererSubsystemFactory {
 public:
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* Renderer, TQMT_RendererOwnedKind Kind) override {
    return FNext ? FNext->CreateOwned(Renderer, Kind) : nullptr;
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer* Renderer) override {
    return FNext ? FNext->CreateShaderManager(Renderer) : nullptr;
  }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer* Renderer,
                                                         IQMT_D3D12_Shader_Manager* Manager,
                                                         const QString& TechniqueName) override {
    return FNext ? FNext->CreateTechnique(Renderer, Manager, TechniqueName) : nullptr;
  }
  IQMT_TexImage* CreateTexImage(const QString& ResourceName, bool IsBitmapResource) override {
    return FNext ? FNext->CreateTexImage(ResourceName, IsBitmapResource) : nullptr;
  }

  void Install() {
    if (RendererSubsystemFactory() == this) return;
    FNext = RendererSubsystemFactory();
    SetRendererSubsystemFactory(this);
  }
  void Remove() {
    if (RendererSubsystemFactory() != this) return;
    SetRendererSubsystemFactory(FNext);
    FNext = nullptr;
  }
  // The factory this one hands on to (nullptr: none, or not installed).
  IQMT_RendererSubsystemFactory* Next() const { return FNext; }

 private:
  IQMT_RendererSubsystemFactory* FNext = nullptr;
};

// The visual engine as the render thread and the initialisation reach it; the engine sets the
// renderer's FVisualEngine at its construction and clears it before it goes.
struct IQMT_RendererVisualEngine {
  virtual ~IQMT_RendererVisualEngine() = default;
  // Render thread, once per frame: the position (100 ns) the frame is prepared at. Must not wait.
  virtual void SetPlayPosition(int64_t Position) = 0;
  // The position last handed over (100 ns); export stepping renders at it.
  virtual int64_t GetPlayPosition() const = 0;
  // Main thread, inside an initialisation: the wanted full screen fell back to windowed, so the
  // engine (and the user interface following it) shows windowed mode.
  virtual void FullScreenFellBackToWindowed() {}
};

// What the initialisation, the Complete lock and the idle step ask of the subsystems above the
// renderer. Defaults (until they install theirs): the transport is not paused (5), the output
// is enabled and no output recovery is pending (11), no project is loading (5), this computer
// is no LAN-group slave and the show is not locked for presentation (4, 20); a stop does nothing (5).
struct IQMT_RendererEnvironment {
  virtual ~IQMT_RendererEnvironment() = default;
  // Pauses a playing transport; true when it was playing.
  virtual bool PauseTransport() { return false; }
  // Sets a paused transport playing again when it was; true when the status changed back.
  virtual bool RestoreTransport(bool WasPlaying) {
    (void)WasPlaying;
    return false;
  }
  virtual bool OutputEnabled() { return true; }
  virtual int32_t OutputRecoveryState() { return 0; }
  virtual bool IsProjectLoading() { return false; }
  virtual bool IsLANGroupSlave() { return false; }
  // Following a LAN-group server right now: that server ends the freezes it began.
  virtual bool IsLANGroupConnectedSlave() { return false; }
  // The show is locked for presentation (timeline, 4) or a LAN-group server identified this
  // client (20): the watchdog keeps the full-screen output in front.
  virtual bool PresentationLocked() { return false; }
  // The headset quit: the show stops.
  virtual void StopTransport() {}
};
// A base effect file is missing: the main window asks the operator (on the main thread, with
// the timed box) to locate it; FileName may come back changed. Without the hook it is logged.
using TQMT_RendererShaderFileMissingHook = void (*)(QString& FileName);
void SetRendererShaderFileMissingHook(TQMT_RendererShaderFileMissingHook Hook);

// nullptr restores the defaults. The object must outlive its use.
void SetRendererEnvironment(IQMT_RendererEnvironment* Environment);
IQMT_RendererEnvironment* RendererEnvironment();

// The LAN group's server as the renderer reaches it: the black and freeze screen go to the
// clients, the capture input is drained once per frame. Defaults: no LAN group.
struct IQMT_RendererLANGroup {
  virtual ~IQMT_RendererLANGroup() = default;
  virtual void Send_BlackScreenMode(bool /*On*/, int64_t /*FadeTimeMS*/) {}
  virtual void BeginFreezeScreen(int32_t /*TimeOutMS*/, int32_t /*FadeDurationMS*/) {}
  virtual void EndFreezeScreen(int32_t /*FadeDurationMS*/) {}
  // This computer previews only: its own black and freeze screen are left out.
  virtual bool LocalScreen_PreviewMode() { return false; }
  virtual bool AnyClientScreenBusy() { return false; }
  // Render thread, once per frame.
  virtual void ReceiveAndProcessDataFromMotionCaptureSocket(int64_t /*FrameNr*/) {}
};
void SetRendererLANGroup(IQMT_RendererLANGroup* Hook);  // nullptr: the defaults
IQMT_RendererLANGroup& RendererLANGroup();
