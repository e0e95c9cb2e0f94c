#pragma once
// The visual engine: the one renderer of the process, the devices of the global scene and of
// every object address (scene, object, mask coordinates, modifier, light, fog), the frame
// workers, the settings and the frame hooks. The transport creates it through its sub-manager
// factory and drives play status, position and output; the renderer's render thread calls the
// frame hooks.
//
// Lock order within a frame: the process-wide cross-thread access (the command store's shared
// access) -> CS_DrawDeviceListAccess -> CS_UsedDeviceListAccess ->
// CS_DrawList_ObjectDevicesAddInternal.

#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "visual/LumaVISO_DeviceTransportLinks.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_GlobalDevice.h"
#include "visual/LumaVISO_Manager_RenderPrepareHelper.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "visual/Visual_EngineLinks.h"

#include "render/core/QMT_D3D_Renderer.h"

#include <QDateTime>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QWindow;

struct TLumaVISO_Manager_All_ParamsPrepared_Vars {
  std::array<TDeviceFrameCounter, LumaVISO_NumAddresses> Object_Update_Image_Prepared{}, Object_Update_Device_Prepared{},
      Scene_ParamsPrepared{}, MaskCoords_ParamsPrepared{}, Modifier_ParamsPrepared{}, Duzev_ParamsPrepared{},
      Fog_ParamsPrepared{};
  void Clear();
};
struct TLumaVISO_Manager_AllStatusChanged_Vars {
  std::array<std::atomic<bool>, LumaVISO_NumAddresses> MaskCoords_StatusChanged{}, Modifier_StatusChanged{};
  void Clear();
};

// The screensaver and display sleep while the output is shown (the freedesktop inhibit over
// D-Bus by default; tests install a recorder).
struct IScreenSaverControl {
  virtual ~IScreenSaverControl() = default;
  // Screensaver off, system and display kept awake. False: it could not be switched off.
  virtual bool Inhibit() = 0;
  // Back to the state before the first Inhibit.
  virtual bool Restore() = 0;
};
void SetVisualScreenSaverControl(IScreenSaverControl* Control);

// The render thread's per-frame poll of the capture input (FrameNr: the renderer's frame).
// Until the LAN group's server takes it, the engine's own receiver fills it.
using TVisualCapturePollFunc = void (*)(int64_t FrameNr);
void SetVisualCapturePoll(TVisualCapturePollFunc Poll);

class TCaptureMotionReceiver;

class QAction;
class QMenu;
struct ILumaVISOObjectSetParameters;

// ---- operator tools (pure parts, also used by the tests)
// One set-parameters command's draw order (0: not set).
struct TDrawOrderEntry {
  int32_t DrawOrder = 0;
  bool Selected = false;
  ILumaVISOObjectSetParameters* Command = nullptr;
};
// Minimum of the selected, maximum of the unselected and of all set draw orders; false (both 0)
// unless there are selected and unselected ones.
bool MaxDrawOrderOf(const std::vector<TDrawOrderEntry>& Entries, int32_t& MinWithinSelected,
                    int32_t& MaxWithinUnSelected, int32_t& MaxTotal);
// Lifts the selected draw orders at least 10 above every unselected one; the amount added (0: none).
int32_t AdjustSelectedDrawOrders(std::vector<TDrawOrderEntry>& Entries);
struct TPickEntry {
  int32_t Address = -1;
  bool Invisible = false;  // colour all 0
  float CenterX = 0, CenterY = 0;
  float PickDistance = 0;
};
// Sorts List nearest to the mouse first (invisible ones removed) and answers the address after
// ActualDeviceAddress (the first for an address outside 0..299 or past the end), -1 when empty
// or the client area has no half pixel to point into.
int32_t PickSearchIn(std::vector<TPickEntry>& List, QPoint MausPos, QSize ClientSize, int32_t ActualDeviceAddress);
// The screenshot's file: DestFileName with ".png" (".jpg" kept), or Folder + "/Screenshot" +
// " " + the project's name + " " + date and time with "_" + ".png".
QString ScreenShotFileName(const QString& DestFileName, const QString& Folder, const QString& ProjectFile,
                           const QDateTime& Now);
void BuildFullscreenResolutionMenu(TQMT_D3D_Renderer& R, QMenu* List, QAction* Info, QAction* ActionInfo,
                                   int32_t LinesToBreak);
void BuildAntiAliasingModesMenu(TQMT_D3D_Renderer& R, QMenu* List, QAction* Info);

class TLumaVISOManager final : public IGMM_LumaVISOManager,
                               public ILumaVISODeviceSet,
                               public ISceneDeviceOwner,
                               public IQMT_RendererVisualEngine {
 public:
  TLumaVISOManager();
  ~TLumaVISOManager() override;
  TLumaVISOManager(const TLumaVISOManager&) = delete;
  TLumaVISOManager& operator=(const TLumaVISOManager&) = delete;

  // ---- life cycle (main thread)
  static bool CheckSystemSettings(QString& /*ErrorText*/) { return true; }
  void Finished_Initialization() override;
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void Before_ShutDown() override;
  bool HasFinished_Initialization() const { return FFinished_Initialization; }
  // From Before_ShutDown on: the image objects start no new loads.
  bool ShuttingDown() const { return FShuttingDown.load(); }

  // ---- devices (any thread)
  TLumaVISO_ObjectDevice* ObjectDevice(int32_t Address) override;
  TLumaVISO_SceneDevice* SceneDevice(int32_t Address) override;
  TLumaVISO_MaskCoordsDevice* MaskCoordsDevice(int32_t Address) override;
  TLumaVISO_ModifierDevice* ModifierDevice(int32_t Address) override;
  TLumaVISO_DuzevDevice* DuzevDevice(int32_t Address) override;
  TLumaVISO_FogDevice* FogDevice(int32_t Address) override;
  TLumaVISO_GlobalDevice* GetLumaVISO_GlobalDevice(int32_t /*Index*/) { return FLumaVISO_GlobalDevice.get(); }
  IGMM_ObjectDevice* GetLumaVISO_ObjectDevice(int32_t Address) override;
  IGMM_Device* GetLumaVISO_MaskCoordsDevice(int32_t Address) override;
  IGMM_ModifierDevice* GetLumaVISO_ModifierDevice(int32_t Address) override;
  IGMM_SceneDevice* GetLumaVISO_SceneDevice(int32_t Address) override;
  IGMM_Device* GetLumaVISO_DuzevDevice(int32_t Address) override;
  IGMM_Device* GetLumaVISO_FogDevice(int32_t Address) override;
  IGMM_ObjectDevice* Actually_Selected_ObjectDevice() override;
  TLumaVISO_SceneDevice* LumaVISO_ActiveSceneDevice() const { return FLumaVISO_ActiveSceneDevice.load(); }
  void SetLumaVISO_ActiveSceneDevice(TLumaVISO_SceneDevice* Device);
  int32_t CameraModeChangedTag() const { return FCameraModeChangedTag.load(); }
  int32_t CamerasInFreeMode() const { return FCamerasInFreeMode.load(); }

  // ISceneDeviceOwner
  TLumaVISO_SceneDevice* ActiveSceneDevice() override { return LumaVISO_ActiveSceneDevice(); }
  void Invalidate_EditorTracks() override;
  void CamerasInFreeModeAddOrRemove(bool Add) override { FCamerasInFreeMode += Add ? 1 : -1; }
  void IncCameraModeChangedTag() override { ++FCameraModeChangedTag; }
  bool ObjectNeedsUpdate_CompleteStatus(int32_t Address) override;
  bool FindLiveStreamBaseTimeInUseAndSyncToIt(int32_t Address, int64_t StartZeit, int64_t PlayPosition,
                                              int64_t& BaseTime) override;

  // ---- output, full screen, play status (main thread)
  // Written on the main thread, read by the render thread every frame (SetPlayPosition): the
  // settings record is shared with the transport, so the field is reached atomically in place.
  bool Enabled() const {
    return std::atomic_ref<bool>(const_cast<bool&>(FSettings.Enabled)).load(std::memory_order_acquire);
  }
  void SetEnabled(bool Value);
  bool FullScreen() const override { return FFullScreen; }
  void SetFullScreen(bool Value);
  // Form: the output window (its state and frame around full screen); RenderWindow: the window
  // the renderer draws into, the form itself when not given.
  void SetOutputForm(QWindow* Form, QWindow* RenderWindow = nullptr);
  QWindow* OutputForm() const { return FOutputForm; }
  TMediaStatus Status() const { return FStatus.load(); }
  void SetStatus(TMediaStatus Value) override;
  int64_t PlayPosition() const { return FPlayPosition.load(); }
  int64_t PlayPositionMS() const { return FPlayPosition.load() / 10'000; }
  // Main thread on jumps, render thread once per frame; a lock-free store.
  void SetPlayPosition(int64_t Position) override;
  int64_t GetPlayPosition() const override { return FPlayPosition.load(); }
  void FullScreenFellBackToWindowed() override;
  bool Display_PlayStatus() const { return FDisplay_PlayStatus; }
  void SetDisplay_PlayStatus(bool Value);
  void BrightnessFullscreen_Change(int32_t Delta);
  void BrightnessFullscreen_Default();
  bool BeginGlobalFreezeScreenIfEnabled() override;
  bool BeginGlobalFreezeScreen(TQMT_RendererFreezeScreenMode Mode, int32_t TimeOutMS, int32_t FadeDurationMS,
                               int32_t EnabledMode);
  void EndGlobalFreezeScreen();

  // ---- operator tools (main thread)
  void ActiveCameraToFreeCameraMode();
  void ActiveCameraToInitialPosition();
  void ActiveCameraToShowPosition();
  void Cameras_EnableAll();
  bool ActiveCameraHasInitialStatus() const;
  bool UserCameraControlActive() const { return FUserCameraControlActive; }
  void SetUserCameraControlActive(bool Value);
  void Build_FullscreenResolutionSubMenu(QMenu* aMenuItemList, QAction* aMenuItemInfo, QAction* aActionInfo);
  void Build_AntiAliasingModesSubMenu(QMenu* aMenuItemList, QAction* aMenuItemInfo);
  // The file written, empty when none was.
  QString MakeAScreenShot(const QString& DestFileName, int32_t MaxSize, bool WaitForScreenReady);
  void ForceReloadObjects(bool ForceUpdateOnly);
  void ForceFreeUnusedImages();
  // SelectedAndWithinLocatorONLY: only selected loaded commands that hold the play position.
  void UnLoadObjects(bool SelectedAndWithinLocatorONLY);
  void ForceUnloadObjects();
  // True when a device reloaded a changed picture file.
  bool UpdateChangedAndFreeUnusedImages();
  void ChangeUsed_MaxPictureSize(int32_t newWidth, int32_t newHeight);
  bool MaxDrawOrderInProject(int32_t& MinWithinSelected, int32_t& MaxWithinUnSelected, int32_t& MaxTotal);
  void AutoAdjustDrawOrderOfSelectedCommands();
  // The address to select at the mouse position (cycling with the last answer), -1 for none.
  int32_t PickSearch(QPoint MausPos, int32_t ActualDeviceAddress);
  // The modifier keys ForceReloadObjects finds held (default: the application's, none while
  // another application is active) and the time a screenshot's name carries (default: now).
  std::function<Qt::KeyboardModifiers()> FKeyboardModifiers;
  std::function<QDateTime()> FScreenShotClock;

  // ---- settings (main thread)
  void SetDododizeSettings();
  void GetSettings(TLumaVISOManagerSettings& Settings) override;
  void SetSettings(const TLumaVISOManagerSettings& Settings) override;
  TLumaVISOManagerSettings* SettingsPTR() { return &FSettings; }
  void SaveValues(TSectionItemDatei& ProjektDatei) override;
  void LoadValues(TSectionItemDatei& ProjektDatei) override;
  // The section "LumaVISO_Manager" of the global settings file. Version: the recorded
  // software version the file was written with.
  void ReadGlobalSettings(int32_t Version);
  void WriteGlobalSettings();
  bool UseMultithreading() const;
  void SetUseMultithreading(bool Value);
  int32_t UseMultithreading_nCoresNOTtoUse() const { return FUseMultithreading_nCoresNOTtoUse.load(); }
  void SetUseMultithreading_nCoresNOTtoUse(int32_t Value);
  static int32_t NumCores();

  // ---- frame (render thread); the hooks the renderer calls
  void DoPrepareScene();
  void DoRenderScene();
  void DoFinishedRendering();
  void CalculateUsedDevicesList(bool ForcedUpdate);
  // The list's access for a scope, left on every way out.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Used_ObjectDevices_Scope() {
    return std::unique_lock(CS_UsedDeviceListAccess);
  }
  // Throws std::out_of_range outside the list.
  TLumaVISO_ObjectDevice* GetUsed_ObjectDevice(int32_t Index);
  int32_t Used_ObjectDevices_Count();
  std::vector<int32_t> UsedAddresses();
  // The draw list as prepared and sorted by the last frame (addresses).
  std::vector<int32_t> DrawListAddresses();
  // Negative: L before R; positive: R before L.
  static int32_t CompareDrawListObjectDevices(TLumaVISO_ObjectDevice* L, TLumaVISO_ObjectDevice* R);
  // Sorts with the comparison above; stays inside the list even when the comparison is not a
  // strict weak order (links may form cycles).
  static void SortDrawList(std::vector<TLumaVISO_ObjectDevice*>& List);

  // The info line's texts (under the info lock).
  QString BusyLoadingStr();
  QString PrepareFrameTimeStr();
  QString StatusStr();

  TQMT_D3D_Renderer* Renderer() const { return FRenderer.get(); }
  TQMT_RenderPrepareHelperThreadManager* RenderHelperThreadManager() const { return FRenderHelperThreadManager.get(); }
  // The receiver of capture reports (after Finished_Initialization; nullptr when its port
  // could not be bound).
  TCaptureMotionReceiver* CaptureReceiver() const { return FCaptureReceiver.get(); }
  TLumaVISO_Manager_All_ParamsPrepared_Vars All_ParamsPrepared_Vars;
  TLumaVISO_Manager_AllStatusChanged_Vars All_StatusChanged_Vars;

  // Settings fields read by other subsystems.
  bool FNewImageCOMPRESSED = false;
  int32_t FDEF_ImageTextureSize_Index = 0;
  bool FGlobalFreezeScreenEnabled = true, FGlobalFreezeScreenEnabledForMouseMove = false;
  TQMT_RendererFreezeScreenMode FGlobalFreezeScreenMode = rfmWaitUntilLoaded;
  int32_t FGlobalFreezeScreenTimeOutMS = 1000, FGlobalFreezeScreenFadeDurationMS = 1000;
  bool FNoBordersIfWindowed = false, FDoDrawBackBufferRect_UntilTime = true, FNewImageTouchFromOutside = false;
  bool FHideMouseInFullscreen = true, FKeepAspectRatioInWindowMode = true, FStretchOutputToScreen = false;
  uint32_t FMouseHidingDelay = 2000;
  bool FVSync = true;
  int32_t FDEF_RendertargetSize_Width = 1920, FDEF_RendertargetSize_Height = 1080;
  bool FDEF_RendertargetSize_OfBackbuffer = true;
  int32_t MaxPictureWidth = 8160, MaxPictureHeight = 8160;
  TQMT_ColormanagementShaderStatus FColormanagementShaderStatus;
  int32_t FFullscreenPopupMenu_NumLinesToBreak = 35;

 private:
  void Job(const std::vector<TLumaVISO_ObjectDevice*>& Items, const std::function<void(TLumaVISO_ObjectDevice*)>& Work);
  static std::vector<TDrawOrderEntry> DrawOrderEntries(TCommandListmanager* Store);
  void ResetDevicesOfAddress(int32_t Address);
  void SetBusyLoadingStr(const QString& Value);
  void SetStatusStr(const QString& Value);
  void ShowPlayStatus();
  void ToStopped();
  void ToPaused();
  void ToPlaying();
  std::vector<TLumaVISO_ObjectDevice*> UsedDevicesSnapshot();

  void StoreEnabled(bool Value) { std::atomic_ref<bool>(FSettings.Enabled).store(Value, std::memory_order_release); }
  TLumaVISOManagerSettings FSettings;
  std::unique_ptr<TLumaVISO_GlobalDeviceSettings> FGlobalDeviceSettings;
  std::array<TLumaVISO_ObjectDeviceSettings, LumaVISO_NumAddresses> FObjectDeviceSettings{};
  QPointer<QWindow> FOutputForm, FOutputRenderWindow;
  QRect Merker_FOutputForm_BoundsRect;
  int32_t Merker_FOutputForm_WindowState = 0;
  bool Merker_FOutputForm_Frameless = false;

  std::unique_ptr<TQMT_D3D_Renderer> FRenderer;
  std::unique_ptr<TLumaVISO_GlobalDevice> FLumaVISO_GlobalDevice;
  std::array<std::unique_ptr<TLumaVISO_SceneDevice>, LumaVISO_NumAddresses> FLumaVISO_SceneDevice;
  std::array<std::unique_ptr<TLumaVISO_ObjectDevice>, LumaVISO_NumAddresses> FLumaVISO_ObjectDevice;
  std::array<std::unique_ptr<TLumaVISO_MaskCoordsDevice>, LumaVISO_NumAddresses> FLumaVISO_MaskCoordsDevice;
  std::array<std::unique_ptr<TLumaVISO_ModifierDevice>, LumaVISO_NumAddresses> FLumaVISO_ModifierDevice;
  std::array<std::unique_ptr<TLumaVISO_DuzevDevice>, LumaVISO_NumAddresses> FLumaVISO_DuzevDevice;
  std::array<std::unique_ptr<TLumaVISO_FogDevice>, LumaVISO_NumAddresses> FLumaVISO_FogDevice;
  // The transport's faces of the devices.
  std::vector<std::unique_ptr<IGMM_Device>> FTransportLinks;
  std::array<IGMM_ObjectDevice*, LumaVISO_NumAddresses> FObjectLinks{};
  std::array<IGMM_Device*, LumaVISO_NumAddresses> FMaskLinks{}, FDuzevLinks{}, FFogLinks{};
  std::array<IGMM_ModifierDevice*, LumaVISO_NumAddresses> FModifierLinks{};
  std::array<IGMM_SceneDevice*, LumaVISO_NumAddresses> FSceneLinks{};
  std::atomic<TLumaVISO_SceneDevice*> FLumaVISO_ActiveSceneDevice{nullptr};
  std::atomic<TLumaVISO_ObjectDevice*> FActually_Selected_ObjectDevice{nullptr};
  std::unique_ptr<TQMT_RenderPrepareHelperThreadManager> FRenderHelperThreadManager;
  std::unique_ptr<TCaptureMotionReceiver> FCaptureReceiver;

  std::recursive_mutex CriticalSection_SetStatus, CS_DrawDeviceListAccess, CS_UsedDeviceListAccess,
      CS_DrawList_ObjectDevicesAddInternal;
  std::mutex FInfo_CS;
  QString FBusyLoadingStr, FPrepareFrameTimeStr, FStatusStr;
  std::vector<TLumaVISO_ObjectDevice*> DrawList_ObjectDevices, PrepareList_ObjectDevices;
  std::vector<int32_t> UsedDevicesList, OldUsedDevicesList;
  const TCommandListmanager* Actual_CommandListManager = nullptr;
  bool FFramePrepared = false, FFrameHasCommandListAccess = false, FFrameLeaveActualValuesCS = false;
  bool CurrentFrameCompletetlyRendered = false;
  int64_t WaitingTimeForCommandListAccess = 0;
  int32_t ThreadIndex = -1;
  bool FUseMultithreadingForThisFrame = false;
  std::atomic<int32_t> FRenderPrepareHelperCurrentIndex{-1};
  std::atomic<int32_t> FUseMultithreading_nCoresNOTtoUse{1};

  std::atomic<TMediaStatus> FStatus{msStopped};
  std::atomic<int64_t> FPlayPosition{0}, FPlayPosition_LastSet{0};
  std::atomic<bool> FShuttingDown{false};
  bool FDisplay_PlayStatus = true;
  std::atomic<int32_t> FCamerasInFreeMode{0}, FCameraModeChangedTag{0};
  bool FFinished_Initialization = false, SetEnabledRekursion = true, SetFullScreenRekursion = false;
  bool FFullScreen = false;
  bool FScreenSaverInhibited = false;
  bool FUserCameraControlActive = false;
};

// The program's visual engine while one exists (the frame hooks reach it here).
extern std::atomic<TLumaVISOManager*> GlobalLumaVISOManager;

// The program log and the main window's status text, tagged "ORV lumaVISO manager".
void LumaVISOManagerLog(const QString& Text);

// The open project's command store as the visual devices read it.
TCommandListmanager* VisualEngineCommandStore();
