#pragma once
// The runtime state of one visual object address. Every frame it pulls from the commands at the
// play position how the object is drawn (set parameters, fades, shader values) and what it shows
// (the load-object command, handed to the image object as a value record), and it drives the
// mask-coordinates, light, fog, modifier and scene devices of its address.
//
// Each step may be reached from another object's step in the same frame (render targets,
// parents, scenes) and from several threads: every step guards itself to run once per frame.

#include "visual/Custom_Device.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include "render/core/QMT_D3D_Renderer_VisualHeads.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TLiveClockStream_Slave;
class TQMT_D3D_Image;
class TQMT_D3D_Renderer;
class TLumaVISO_ObjectDevice;
class TLumaVISO_SceneDevice;
class TLumaVISO_MaskCoordsDevice;
class TLumaVISO_ModifierDevice;
class TLumaVISO_DuzevDevice;
class TLumaVISO_FogDevice;
struct ILumaVISOObjectLoadObject;

// The devices of every address, as the object device reaches its neighbours (the visual engine
// manager; tests build a small set). nullptr outside 0..299.
struct ILumaVISODeviceSet {
  virtual ~ILumaVISODeviceSet() = default;
  virtual TLumaVISO_ObjectDevice* ObjectDevice(int32_t Address) = 0;
  virtual TLumaVISO_SceneDevice* SceneDevice(int32_t Address) = 0;
  virtual TLumaVISO_MaskCoordsDevice* MaskCoordsDevice(int32_t Address) = 0;
  virtual TLumaVISO_ModifierDevice* ModifierDevice(int32_t Address) = 0;
  virtual TLumaVISO_DuzevDevice* DuzevDevice(int32_t Address) = 0;
  virtual TLumaVISO_FogDevice* FogDevice(int32_t Address) = 0;
  // Another object that already shows the same live stream from StartZeit at PlayPosition
  // gives its base time.
  virtual bool FindLiveStreamBaseTimeInUseAndSyncToIt(int32_t /*Address*/, int64_t /*StartZeit*/,
                                                      int64_t /*PlayPosition*/, int64_t& /*BaseTime*/) {
    return false;
  }
};

// The web server's side of an object's entry: its change tag. nullptr: a counter of its own.
struct IVisualWebCommands {
  virtual ~IVisualWebCommands() = default;
  virtual void LastChangedTag_INC() = 0;
};
void SetVisualWebCommands(IVisualWebCommands* Web);
// An object's entry changed: the web server's tag (or the own counter) goes up.
void VisualWebCommandsChanged();
int32_t VisualWebCommandsOwnTag();

// The interactivity-settings commands of an address: their limits go into the live-input values
// of the address's devices and its object's entry on the web server. The four references are the
// device's memory of what it last published; the change reports go into the flags when given.
// The visual tracks install it; without it the values keep their settings.
using TVisualInteractivityLimitsFunc = void (*)(int32_t Address, int64_t APosition,
                                                const TCustomCommand* LoadObjectCommand,
                                                const TCustomCommand*& LimitsLoadObjectCommand,
                                                const TCustomCommand*& LimitsCommand, bool& LimitsCommand_LocatorWithin,
                                                int32_t& WebCommandsLastChangedTag, bool* ObjectDeviceChanged,
                                                bool* MaskDeviceChanged);
void SetVisualInteractivityLimits(TVisualInteractivityLimitsFunc Func);

// One texture level's mask coordinates in use.
struct TLumaVISO_ActualMaskCoordsEntry {
  bool MaskCoordsChanged = false;
  TLumaVISO_MaskCoordsDeviceStatus MaskCoordsStatus;
  const TLumaVISO_MaskCoordsDeviceStatus* MaskCoordsSource = nullptr;
};

// The parts of the complete object status that the drawer's record does not carry.
struct TLumaVISO_ObjectFrameStatus {
  int32_t Address = 0;
  std::atomic<bool> NeedsRecalcNormalVectors{false}, NeedsRecalcVertexData{false};
  std::array<TLumaVISO_ActualMaskCoordsEntry, 10> Actual_MaskCoordsDeviceStatus{};
  std::array<std::atomic<bool>, 10> Actual_ModifiersStatusChanged{};
  std::atomic<bool> Actual_DuzevStatusChanged{false};
  float Actual_UserWorldScaling = 1;
};

struct TLumaVISO_ObjectDeviceSettings {
  int32_t EmptyFeld = 0;
};

class TQMT_StreamingMediaDataObject;

class TLumaVISO_ObjectDevice : public TCustom_Device {
 public:
  TLumaVISO_ObjectDevice(TQMT_D3D_Renderer* ARenderer, ILumaVISODeviceSet* Devices, int32_t AAddress,
                         TDevice_CustomSettings* CustomSettings, TDeviceFrameCounter* AUpdate_Image_Prepared,
                         TDeviceFrameCounter* AUpdate_Device_Prepared, TDeviceSelectionChangedEvent OnSelectedChange);
  ~TLumaVISO_ObjectDevice() override;
  const char* ClassName() const override { return "TLumaVISO_ObjectDevice"; }

  void SetEnabled(bool Value) override;
  void Reset_Actuals(bool OnlyCommandrelated) override;

  // Once per frame: set parameters, status, fade parameters, image; true: draw it.
  bool Update_Object(int64_t APosition);
  void Update_SetParameters(int64_t APosition);
  void Update_Status(int64_t APosition);
  void Update_FadeParameters(int64_t APosition);
  bool Update_Image(int64_t APosition, bool Mode_CheckForAlreadyLoadedObjects);
  // The neighbour devices of the address; answers the draw flag as it was on entry.
  bool Update_DeviceBasics(int64_t APosition);
  void Update_WorldMatrix(int64_t APosition);
  void Update_Scene(int64_t APosition, bool SearchRekursive, bool ForcedEnter);
  void Update_Device(int64_t APosition);
  void Reset_Status(bool ForcedReset);
  void Reset_ActualMaskCoordsDeviceStatus();
  // A load-object command is going away: when it is the one in effect, the device forgets its
  // state inside the drawer's access area (waiting as long as a frame holds it).
  void Reset_StreamingMediaDataObject(const TCustomCommand* RefCommand, TQMT_StreamingMediaDataObject* Media);
  void InteractivityValue_Reset();
  void LiveStreamBaseTime_Reset();
  void Draw();
  // Reloads the current command's picture files that changed on disk; true when any did.
  bool Update_Changed_ImageFiles();
  // Re-reads the shader variables of the technique the current command draws with (the
  // renderer's base technique when it names no effect file) once the command was evaluated
  // again; true when they were re-read. A file that cannot be parsed is tried at the next call.
  bool Info_ShaderVarDescriptions_Update();
  const TQMT_ShaderVarDescriptions& Info_ShaderVarDescriptions() const { return FInfo_ShaderVarDescriptions; }

  TQMT_Object_Drawer& LumaVISODrawer() { return *FLumaVISODrawer; }
  TQMT_D3D_Image* ScreenImage() const;
  // The text its text object shows (empty without one); a LAN client takes its server's.
  QString GetSurfaceFont_TextData() const;
  void SetSurfaceFont_TextData(const QString& Text);
  const TCustomCommand* Actual_LoadObjectCommand() const { return FActual_LoadObjectCommand; }
  const TCustomCommand* Actual_LoadObjectCommand_Loaded() const { return FActual_LoadObjectCommand_Loaded; }
  const TCustomCommand* Actual_LoadObjectCommand_AtLocator() const { return FActual_LoadObjectCommand_AtLocator; }
  const TCustomCommand* Actual_SetRenderModeCommand() const { return FActual_ObjectSetParametersCommand; }
  const TQMT_D3D_ImageValues& Actual_ImageValues() const { return FActual_ImageValues; }
  int32_t Actual_DrawingIndex() const { return FActual_DrawingIndex.load(std::memory_order_relaxed); }
  void SetActual_DrawingIndex(int32_t Value);
  int32_t Actual_DrawingOrder() const { return FActual_DrawingOrder; }
  void SetActual_DrawingOrder(int32_t Value);
  int64_t Merker_LiveStreamBaseTime() const { return FMerker_LiveStreamBaseTime.load(); }
  int64_t ExchangeMerker_LiveStreamBaseTime(int64_t Value) { return FMerker_LiveStreamBaseTime.exchange(Value); }
  int64_t Merker_LiveStreamStartZeit() const { return FMerker_LiveStreamStartZeit; }
  void SetSettings(const TLumaVISO_ObjectDeviceSettings& Value);
  TLumaVISO_ObjectDeviceSettings Settings() const { return FSettings; }

  TQMT_InteractivityValueClass& InteractivityValue_RGB() { return *FInteractivity[0]; }
  TQMT_InteractivityValueClass& InteractivityValue_A() { return *FInteractivity[1]; }
  TQMT_InteractivityValueClass& InteractivityValue_Position() { return *FInteractivity[2]; }
  TQMT_InteractivityValueClass& InteractivityValue_Rotation() { return *FInteractivity[3]; }
  TQMT_InteractivityValueClass& InteractivityValue_Scaling() { return *FInteractivity[4]; }
  TQMT_InteractivityValueClass& InteractivityValue_Shader() { return *FInteractivity[5]; }

  // The web server's entry (under its own lock): true when any passed value differed.
  bool ORV_WEB_Server_GetData(bool& CommandInList, QString& Command_ID, QString& Command_MediaType,
                              QString& Command_Commands, QString& Command_Comment);
  void SetORV_WEB_Server_Command_Commands(const QString& Value);
  // The web commands' change tag of the last interactivity-limits publishing.
  int32_t Actual_InteractivityLimitsWebCommandsTag() const {
    return FActual_InteractivityLimitsCommand_WebCommandsLastChangedTag;
  }

  TLumaVISO_CompleteObjectDeviceStatus Status;
  TLumaVISO_ObjectFrameStatus Frame;
  TLumaVISO_CompleteSceneDeviceStatus SceneStatus;
  TRelaxedFlag NeedsUpdate_SetParameters;
  TRelaxedFlag NeedsUpdate_CompleteStatus;

 private:
  // "TLumaVISO_ObjectDevice." + Step + "(Address[a]) exception: " + Message.
  void LogStepException(const char* Step, const QString& Message) const;
  TLumaVISO_SceneDevice* OwnSceneDevice();
  // The load-object command at Position, nullptr when none or past its preload time.
  const TCustomCommand* LoadObjectCommandAt(TCommandListmanager* Store, int64_t Position) const;
  bool IsVisibleOnSomeHead(const ILumaVISOObjectLoadObject& Cmd);
  void ReEvaluateImage(int64_t APosition, const TCustomCommand* Command, bool CheckMode, bool& CommandChanged);
  void FillImageValues(const TCustomCommand* Command, const ILumaVISOObjectLoadObject& L);
  void UpdateWebServerEntry(int64_t APosition);
  void ShaderTracks(TCommandListmanager* Store, int64_t APosition);
  void UpdateInteractivityLimits(int64_t APosition);

  TQMT_D3D_Renderer* FRenderer;
  ILumaVISODeviceSet* FDevices;
  TLiveClockStream_Slave* FSlaveLiveClockStream = nullptr;  // the scrolling text's clock
  std::unique_ptr<TQMT_Object_Drawer> FLumaVISODrawer;
  TLumaVISO_ObjectDeviceSettings FSettings;

  const TCustomCommand* FActual_LoadObjectCommand_AtLocator = nullptr;
  const TCustomCommand* FActual_LoadObjectCommand = nullptr;
  const TCustomCommand* FActual_LoadObjectCommand_Loaded = nullptr;
  const TCustomCommand* FActual_ObjectSetParametersCommand = nullptr;
  const TCustomCommand* FHTTPServer_MerkerTheCommand = nullptr;
  // What the interactivity limits were last published for (compared, never dereferenced).
  const TCustomCommand* FActual_InteractivityLimitsLoadObjectCommand = nullptr;
  const TCustomCommand* FActual_InteractivityLimitsCommand = nullptr;
  bool FActual_InteractivityLimitsCommand_LocatorWithin = false;
  int32_t FActual_InteractivityLimitsCommand_WebCommandsLastChangedTag = 0;
  TQMT_Bitmap* FActual_ZImage = nullptr;
  std::array<TQMT_Bitmap*, 3> FActual_Image{};
  std::array<bool, 3> FActual_RenderTarget{}, FActual_VideoPlayback{};
  std::array<int32_t, 3> FActual_RenderTarget_AntialiasingMainType{};
  TQMT_D3D_ImageValues FActual_ImageValues;
  std::atomic<int32_t> FActual_DrawingIndex{-1};
  int32_t FActual_DrawingOrder = 0;
  bool FActual_DuzevInvertNormalVectors = false;
  std::array<int32_t, 10> FActualTexCoordOp{};
  std::array<TLumaVISO_MaskCoordsDeviceStatus, 10> MaskCoords_CompleteDefaultStatus{};
  std::atomic<bool> FNeedsUpdate_Info_ShaderVarDescriptions{false};
  TQMT_ShaderVarDescriptions FInfo_ShaderVarDescriptions;  // main thread
  std::atomic<int64_t> FMerker_LiveStreamBaseTime{-1};
  int64_t FMerker_LiveStreamStartZeit = -1;
  int64_t Update_Image_OldPosition = 0;
  std::array<std::unique_ptr<TQMT_InteractivityValueClass>, 6> FInteractivity;

  std::recursive_mutex FUpdate_Object_CS;
  std::atomic<uint32_t> FUpdate_Object_CS_OwnerThread{0};
  // The update lock with this thread's owner mark for a scope, both given back on every way out.
  class TUpdateLockHold;
  // Lets go of the update lock for a scope when this thread holds it, and takes it back with its
  // owner mark on every way out, a throw included.
  class TUpdateLockRelease;
  TDeviceFrameCounter* Update_Image_Prepared;
  TDeviceFrameCounter Update_DeviceBasics_Prepared{0};
  TDeviceFrameCounter Update_SetParameters_Prepared{0}, Update_FadeParameters_Prepared{0}, Update_Status_Prepared{0};
  std::atomic<bool> Update_WorldMatrix_Rekursion{false}, Update_Scene_Prepared{false}, Reset_Status_Rekursion{false};

  std::mutex FORV_WEB_Server_CS;
  bool FORV_WEB_Server_CommandInList = false;
  QString FORV_WEB_Server_Command_ID, FORV_WEB_Server_Command_MediaType, FORV_WEB_Server_Command_Commands,
      FORV_WEB_Server_Command_Comment;
  bool FHTTPServer_MerkerForObjectLoadedAndWithinDrawArea = false;
  int32_t FHTTPServer_MerkerObjectID = -1;
};
