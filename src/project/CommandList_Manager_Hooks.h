#pragma once
// Services of higher subsystems that the command model calls: the timeline and its tracks, the
// transport, the audio mixer, the visual engine, the media manager, the main window, the LAN
// group and the device managers. Each is a small interface with a neutral default (nothing
// shown, nothing playing, nothing loading); the owning subsystem installs its own at start-up,
// tests install fakes. Set...Hook(nullptr) restores the default. Install hooks before other
// threads use the command model; the getters never return nullptr.

#include <QString>

#include <cstdint>
#include <utility>

class TCustomCommand;
class TCommandList;
class TCommandListmanager;
// Objects of higher subsystems, known here only by reference.
class TCustomSpurControl;
class TCustom_Device;
class QPainter;
class QMenu;

// Identity of a class that lives in a higher subsystem (a track class, a device class), known
// here by its name. Interned: one name gives one identity for the whole run, so identities
// compare by address and the owning subsystem maps them back to its own classes by name.
class TNamedClassIdentity {
 public:
  explicit TNamedClassIdentity(QString AName) : FName(std::move(AName)) {}
  TNamedClassIdentity(const TNamedClassIdentity&) = delete;
  TNamedClassIdentity& operator=(const TNamedClassIdentity&) = delete;
  const QString& ClassName() const { return FName; }

 private:
  QString FName;
};
using TSpurControlClass = const TNamedClassIdentity*;
using TDeviceControlClass = const TNamedClassIdentity*;
// Any thread. The same name always gives the same identity; nullptr for an empty name.
const TNamedClassIdentity* NamedClassIdentity(const QString& Name);

// ---- Timeline control and track base ----------------------------------------------------
// Store nullptr means the transport's current timeline. "Has a timeline" means the project of
// that store is shown in a TMehrSpurControl.
struct ITimelineHook {
  virtual ~ITimelineHook() = default;
  // True while a command editor dialog runs; an open one is closed by its editor.
  virtual bool CustomCommandEditor_CloseActive() { return false; }
  // Any thread: marks the tracks for repainting in the timeline's idle step.
  virtual void ForceInvalidateInIdleAction_TracksOfClassAndAddress(TSpurControlClass /*SpurClass*/,
                                                                   int32_t /*Address*/) {}
  virtual bool HasTimeline(TCommandListmanager* /*Store*/) { return false; }
  virtual void Invalidate_TracksOfClassAndAddress(TCommandListmanager* /*Store*/,
                                                  TSpurControlClass /*SpurClass*/, int32_t /*Address*/) {}
  virtual void Invalidate_HeaderPanelsOfClassAndAddress(TCommandListmanager* /*Store*/,
                                                        TSpurControlClass /*SpurClass*/,
                                                        int32_t /*Address*/) {}
  virtual void Invalidate_Tracks(TCommandListmanager* /*Store*/) {}
  // X1, X2 in 100 ns units; SpurClass nullptr and Address -1 mean all tracks.
  virtual void InvalidateArea_TracksOfClassAndAddress(TCommandListmanager* /*Store*/, int64_t /*X1*/,
                                                      int64_t /*X2*/, TSpurControlClass /*SpurClass*/,
                                                      int32_t /*Address*/) {}
  virtual void NeedsUpdateBothScrollbars(TCommandListmanager* /*Store*/, bool /*NeedsUpdatePrivateData*/) {}
  virtual void ContainsSelectedCommandsUpdate(TCommandListmanager* /*Store*/) {}
  // The transport's timeline makes the track of that class and address its current track
  // (TrackOfClassAndAddress without creating one); false when there is none.
  virtual bool SetActualTrackOfClassAndAddress(TSpurControlClass /*SpurClass*/, int32_t /*Address*/) {
    return false;
  }
  virtual bool ExistsAnySelectedTrack(TCommandListmanager* /*Store*/) { return false; }
  virtual bool ExistsSelectedTrackOfClassAndAddress(TCommandListmanager* /*Store*/,
                                                    TSpurControlClass /*SpurClass*/, int32_t /*Address*/) {
    return false;
  }
  // Track under the mouse for that class; CurrentAddress when there is none.
  virtual int32_t AddressOfTrackAtMausPos(TSpurControlClass /*SpurClass*/, int32_t CurrentAddress) {
    return CurrentAddress;
  }
  virtual void UpdateTracks(TCommandListmanager* /*Store*/) {}
  virtual void ResetUndoMerkerSelectedCommand(TCommandListmanager* /*Store*/) {}
  // The timeline's locator in 100 ns units.
  virtual int64_t Locator(TCommandListmanager* /*Store*/) { return 0; }
};
void SetTimelineHook(ITimelineHook* Hook);
ITimelineHook& TimelineHook();

// A track of the timeline as the command's mouse editing sees it (positions in 100 ns units,
// pixels in the track).
struct ISpurControlHook {
  virtual ~ISpurControlHook() = default;
  virtual bool IsSpurControl(TCustomSpurControl* /*Track*/) { return false; }
  virtual bool IsOfClass(TCustomSpurControl* /*Track*/, TSpurControlClass /*SpurClass*/) { return false; }
  virtual int32_t PositionToPixel(TCustomSpurControl* /*Track*/, int64_t /*Position*/, bool /*Flag*/) {
    return 0;
  }
  virtual int64_t PixelToPosition(TCustomSpurControl* /*Track*/, int32_t /*Pixel*/, bool /*Flag*/) {
    return 0;
  }
  virtual int32_t ClientHeight(TCustomSpurControl* /*Track*/) { return 0; }
  virtual int32_t Address(TCustomSpurControl* /*Track*/) { return -1; }
};
void SetSpurControlHook(ISpurControlHook* Hook);
ISpurControlHook& SpurControlHook();

// ---- Playback engine (the transport) ----------------------------------------------------
struct ITransportHook {
  virtual ~ITransportHook() = default;
  // The defaults answer from the project documents' transport state (ProjectTransportHook).
  virtual bool IsProjectLoading();
  virtual bool IsMacroLoading();
  virtual bool IsSaving();
  virtual bool IsPlaying() { return false; }
  // Play position in 100 ns units.
  virtual int64_t GetPlayPosition() { return 0; }
  // Milliseconds to a position in 100 ns units.
  virtual int64_t MSToPosition(int64_t MSec) { return MSec * 10000; }
  virtual QString PositionToTimeStr(int64_t Position, bool /*Shorten*/) { return QString::number(Position); }
  // Every runtime device drops the commands it holds.
  virtual void Reset_Actuals(bool /*OnlyCommandrelated*/) {}
  // The transport's current command store, nullptr when no project is active.
  virtual TCommandListmanager* CommandListManager() { return nullptr; }
  // The project of that store restores an undo step (commands read then are not "new").
  virtual bool IsRestoringUndoStep(TCommandListmanager* /*Store*/) { return false; }
};
void SetTransportHook(ITransportHook* Hook);
ITransportHook& TransportHook();

// ---- Audio engine -----------------------------------------------------------------------
struct IAudioMixerHook {
  virtual ~IAudioMixerHook() = default;
  // Samples at Rate (0: the mixer's current rate) to a position in 100 ns units.
  virtual int64_t SampleToPosition(int64_t Samples, int32_t Rate);
  virtual int32_t SampleRate() { return 44100; }
};
void SetAudioMixerHook(IAudioMixerHook* Hook);
IAudioMixerHook& AudioMixerHook();

// ---- Visual engine, visual tracks, media sources ----------------------------------------
struct IVisualEngineHook {
  virtual ~IVisualEngineHook() = default;
  virtual void AutoAdjustDrawOrderOfSelectedCommands() {}
  // A picture of the output into FileName (".png"; ".jpg" kept).
  virtual void MakeAScreenShot(const QString& /*FileName*/) {}
  // The load-object command shown by the object device of that address (0..299), else nullptr.
  virtual TCustomCommand* ObjectDeviceActualLoadObjectCommand(int32_t /*Address*/) { return nullptr; }
  virtual TCustomCommand* ModifierDeviceActualLoadImageCommand(int32_t /*Address*/) { return nullptr; }
  // The media manager frees the media objects released meanwhile.
  virtual void FreeReleasedStreamingMediaObjects(bool /*FreeAll*/) {}
  // Renderer: frame stepping for an export is requested.
  virtual bool WaitFor_UpdatedAndWaiting() { return false; }
  virtual bool AnyObjectLoadingOrBusy() { return false; }
};
void SetVisualEngineHook(IVisualEngineHook* Hook);
IVisualEngineHook& VisualEngineHook();

// ---- Main window --------------------------------------------------------------------------
struct IMainWindowHook {
  virtual ~IMainWindowHook() = default;
  virtual bool Action_Modes_SingleMode_Active() { return false; }
  virtual bool Action_Modes_SwapSnapMode() { return false; }
  virtual bool Action_Modes_SwapXFineMode() { return false; }
  // The project's Y-fine multiplier while the Y-fine mode is ticked, else 1: scales value steps.
  virtual double YFine_StepMultiplier() { return 1.0; }
  // Checked "Snap to GRID": positions snap to the project's grid.
  virtual bool Action_Modes_Grid_ON() { return false; }
  // Caption, hint and image index of the "(Un)Group" action.
  virtual void SetGroupAction(const QString& /*Caption*/, const QString& /*Hint*/, int32_t /*ImageIndex*/) {}
  // Opens the menu at the mouse cursor with the command as its popup component.
  virtual void PopupCommandMenu(QMenu* /*Menu*/, TCustomCommand* /*Command*/) {}
  // What a mouse edit on a track does (empty: nothing any more): the hint window and the
  // status bar show it.
  virtual void SetEditHint(const QString& /*Text*/) {}
  // An undo or redo restored Store's commands: the window that shows Store brings the restored
  // selection into view (a current command already in view keeps the view).
  virtual void Zoom_SelectedAfterRestore(TCommandListmanager* /*Store*/) {}
};
void SetMainWindowHook(IMainWindowHook* Hook);
IMainWindowHook& MainWindowHook();

// ---- LAN group and device control ------------------------------------------------------
struct ILANGroupHook {
  virtual ~ILANGroupHook() = default;
  // Any thread: this computer follows a LAN-group server (the client's "Enabled" box).
  virtual bool ClientIsEnabled() { return false; }
  // A track or device was switched on the server: its clients get the devices' state again.
  virtual void ForceUpdateDevicesONOFFStatus() {}
  // The server closed or renamed the project FileName: its clients close their copy.
  virtual void Send_CloseProject(const QString& /*FileName*/) {}
  // A client opened a project: it asks its server for the devices' state.
  virtual void Request_DevicesONOFFStatus() {}
  virtual void ForceUpdateFileToClients(const QString& /*FileName*/) {}
  // The undo manager recorded, undid or redid a step: the LAN server's live-editing clients
  // replay it.
  virtual void Undo_Execute(int32_t /*NewUndoCount*/, int32_t /*NewEndingIndex*/, int32_t /*NrEditings*/,
                            bool /*ForceClientToDownloadLastFile*/) {}
  // LAN-group client: fetches a step file from the server, which then names the local copy;
  // false when it did not arrive.
  virtual bool ReceiveFileFromServer(QString& /*FileName*/, int32_t /*TimeOutMSec*/) { return false; }
};
void SetLANGroupHook(ILANGroupHook* Hook);
ILANGroupHook& LANGroupHook();
