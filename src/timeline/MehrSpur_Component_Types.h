#pragma once
// Shared types of the timeline and its tracks: the edit-mode table, the abstract timeline and
// track interfaces the command model reaches the timeline through, the project-settings base,
// and the small interfaces through which the timeline reaches its project document and the
// transport (both live in other folders; they install their own, tests install fakes).
//
// Positions are int64_t counts of 100 ns; pixels are int32_t in the track's client area.

#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/CommandList_Manager_Types.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCommandListmanager;
class TCommandList;
class TCustomCommand;
class TCustomSpurControl;
class TMehrSpurControl;
class TMehrSpurProjekt;
class TUndo_Manager;
class TSectionItemDatei;

// ---- edit modes -----------------------------------------------------------------------------
// TSBMModus is declared with the command model (SBM_Locked, SBM_Normal, SBM_MarkArea); the
// other modes keep their values here.
constexpr TSBMModus SBM_SelectRect = static_cast<TSBMModus>(3);
constexpr TSBMModus SBM_PasteClipboard = static_cast<TSBMModus>(4);
constexpr TSBMModus SBM_StretchSelectedCommands = static_cast<TSBMModus>(5);
constexpr TSBMModus SBM_InsertWaveSample = static_cast<TSBMModus>(6);
constexpr TSBMModus SBM_InsertWaveVolumePoints = static_cast<TSBMModus>(7);
constexpr TSBMModus SBM_AutoFadeDown = static_cast<TSBMModus>(8);
constexpr TSBMModus SBM_InsertPCOMFadeCommands = static_cast<TSBMModus>(9);
constexpr TSBMModus SBM_InsertPCOMFadeCommandsWithTransport = static_cast<TSBMModus>(10);
constexpr TSBMModus SBM_InsertPCOMFlashCommands = static_cast<TSBMModus>(11);
constexpr TSBMModus SBM_InsertPCOMTransportCommands = static_cast<TSBMModus>(12);
constexpr TSBMModus SBM_InsertPCOMShutterCommands = static_cast<TSBMModus>(13);
constexpr TSBMModus SBM_InsertPCOMStandbyCommands = static_cast<TSBMModus>(14);
constexpr TSBMModus SBM_InsertPCOMRelaisCommands = static_cast<TSBMModus>(15);
constexpr TSBMModus SBM_InsertPCOMRS232Commands = static_cast<TSBMModus>(16);
constexpr TSBMModus SBM_InsertPCOMIRCommands = static_cast<TSBMModus>(17);
constexpr TSBMModus SBM_InsertSubTrackCommands_Single = static_cast<TSBMModus>(18);
constexpr TSBMModus SBM_InsertSubtrackCommands_Group = static_cast<TSBMModus>(19);
constexpr TSBMModus SBM_InsertSubtrackCommands_Complete = static_cast<TSBMModus>(20);
constexpr TSBMModus SBM_InsertDMXCommands_Single = static_cast<TSBMModus>(21);
constexpr int32_t SBM_Count = 22;

// One row of the edit-mode table: text of the mode indicator, cursor number, the track kind
// the mode inserts on (0 none, 1 wave, 2 PCOM, 4 control and visual, 5 DMX) and whether
// entering the mode clears the current command.
struct TSBMDescription {
  const char* Descr;
  int32_t Cursor;
  int32_t SpurTyp;
  bool ClearActualCommandOnActivate;
};
// Indexed by TSBMModus; a value outside 0..SBM_Count-1 gives the SBM_Normal row.
const TSBMDescription& EditModeDescriptions(TSBMModus Mode);

// Text of a mouse state; also the undo text of mouse edits ("" for msmIdle).
QString MehrSpurmodusDescription(TMehrSpurmodus Mode);

// Values of the insert-values and interpolation modes of the main window.
enum TInsertValuesMode : int32_t { ivDefault, ivActual, ivPrevCommand, ivEditor };
enum TInsertValuesInterpolationMode : int32_t {
  iviPrevCommand,
  iviLinear,
  iviHermitePrevNext,
  iviHermitePrev,
  iviHermiteNext,
  iviHermiteManual,
  iviMAXVAL
};

// ---- drawing helpers -------------------------------------------------------------------------
enum TAnfasserAlignMethod : int32_t {
  aaLeftTop,
  aaLeftBottom,
  aaRightTop,
  aaRightBottom,
  aaCenter,
  aaCenterTop,
  aaCenterBottom,
  // Vertically centred on the point, left edge or right edge at it (the wave commands' ends).
  aaLeftCenter,
  aaRightCenter
};
enum TBackgroundType : int32_t { bktNormal, bktArea, bktSelected, bktActualTrack };

// Commands counted per track class while a project loads (which addresses are in use).
struct TCollectedAddressesInfos {
  int32_t NumCmds = 0;
  int32_t MinAddressUsed = 0;
  int32_t MaxAddressUsed = -1;
  std::vector<int32_t> UsedAddresses;  // sorted, no duplicates
  // Aliases under the names the track classes' callers use.
  int32_t AddressMin() const { return MinAddressUsed; }
  int32_t AddressMax() const { return MaxAddressUsed; }
};

// Search state of FindFirstTrack / FindNextTrack.
struct TFindTrackData {
  TCustomSpurControl* BaseTrack = nullptr;
  TSpurControlClass TrackClass = nullptr;
  bool IncludeBase = false;
  bool OnlySelected = false;
  bool NearestFirst = false;
  bool OnlyUnselected = false;
  std::vector<TCustomSpurControl*> Found;  // in the order they are handed out
  int32_t Index = -1;
};

// ---- abstract timeline and track -------------------------------------------------------------
// What the command model and the project document see of the timeline.
class TBaseCustomMehrSpurControl {
 public:
  virtual ~TBaseCustomMehrSpurControl() = default;
  virtual void Invalidate_TracksOfClass(TSpurControlClass SpurClass) = 0;
  virtual void Invalidate_TracksOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) = 0;
  virtual void Invalidate_HeaderPanelsOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) = 0;
  // Any thread: the repaint happens in the timeline's next idle step.
  virtual void ForceInvalidateInIdleAction_TracksOfClassAndAddress(TSpurControlClass SpurClass,
                                                                   int32_t Address) = 0;
  virtual void ScrollInViewTrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) = 0;
  virtual int32_t PositionToPixel(int64_t Position) const = 0;
  virtual int64_t PixelToPosition(int32_t Pixel) const = 0;
};

// What the command model sees of one track.
class TBaseCustomSpurControl {
 public:
  virtual ~TBaseCustomSpurControl() = default;
  virtual int32_t PositionToPixel(int64_t Position, bool UseLastPaintValues) const = 0;
  virtual int64_t PixelToPosition(int32_t Pixel, bool UseLastPaintValues) const = 0;
  virtual void Refresh() = 0;
};

// ---- project settings -----------------------------------------------------------------------
// Base of the project settings object each timeline control keeps; the transport derives the
// real one (TProjektSettingsClass) and copies the settings to and from its engines. The base
// keeps only the project length. FMehrSpurControl is the owning control (nullptr for the
// transport's own object).
class TCustomProjektSettingsClass {
 public:
  explicit TCustomProjektSettingsClass(TMehrSpurControl* AMehrSpurControl = nullptr)
      : FMehrSpurControl(AMehrSpurControl) {}
  virtual ~TCustomProjektSettingsClass() = default;
  TCustomProjektSettingsClass(const TCustomProjektSettingsClass&) = delete;
  TCustomProjektSettingsClass& operator=(const TCustomProjektSettingsClass&) = delete;

  // CompareAndSetDirty: a change against the last copy marks the project modified.
  virtual void CopyFromGMM(bool /*CompareAndSetDirty*/) {}
  // Hands the settings to the transport's engines; true when they were applied.
  virtual bool Activate(bool /*Forced*/) { return false; }
  virtual void SaveValues(TSectionItemDatei& /*ProjektDatei*/) {}
  virtual void LoadValues(TSectionItemDatei& /*ProjektDatei*/) {}

  TMehrSpurControl* FMehrSpurControl = nullptr;
  int64_t ProjectLength = 0;  // 100 ns
};

// The class each timeline makes its settings object of (the virtual constructor): the transport
// installs one that makes its TProjektSettingsClass; nullptr leaves the timeline the base.
using TProjektSettingsClassFactory = TCustomProjektSettingsClass* (*)(TMehrSpurControl* AMehrSpurControl);
void SetProjektSettingsClassFactory(TProjektSettingsClassFactory Factory);
// A new settings object for AMehrSpurControl, of the installed class or else the base.
std::unique_ptr<TCustomProjektSettingsClass> CreateProjektSettings(TMehrSpurControl* AMehrSpurControl);

// ---- the project document, as the timeline uses it ---------------------------------------
// The document (TMehrSpurProjekt) implements it, or an adapter the main window binds; the
// neutral defaults give an unbound timeline (no store, no undo, no password).
struct ITimelineProject {
  virtual ~ITimelineProject() = default;
  virtual TMehrSpurProjekt* Projekt() { return nullptr; }
  virtual TCommandListmanager* CommandListManager() { return nullptr; }
  // The stored form of the edit password: empty, a verifier or the lock marker.
  virtual QString EnableEditPassword() { return QString(); }
  virtual void SetEnableEditPassword(const QString& /*Value*/) {}
  // 100 ns.
  virtual int64_t ProjektLength() { return 0; }
  virtual void SetFileDirty(bool /*Value*/) {}
  // Reads a macro file into the store at Position on Address of the track class; false when
  // it could not be read (the document logs why).
  virtual bool InsertMacroFile(const QString& /*FileName*/, int64_t /*Position*/,
                               TSpurControlClass /*SpurClass*/, int32_t /*Address*/) {
    return false;
  }
  // Whether the clipboard macro can be pasted into the project.
  virtual bool CanPasteClipboard() { return false; }
};

// ---- services of the transport, the visual engine and the main window --------------------
struct ITimelineServicesHook {
  virtual ~ITimelineServicesHook() = default;
  // The transport's presentation mode: on exactly while the timeline is locked.
  virtual void SetPresentationMode(bool /*Value*/) {}
  // The visual engine's editing display: on in every mode but the locked one.
  virtual void SetEditingDisplay(bool /*Value*/) {}
  // The stretch tool of the main window; false when it cannot start.
  virtual bool StretchSelectedCommands_Start() { return false; }
  virtual void StretchSelectedCommands_Finish() {}
  // The selected command qualifies for the automatic fade-down (a selected wave reference).
  virtual bool CanAutoFadeDown(TCustomCommand* /*Selected*/) { return false; }
  virtual TInsertValuesMode InsertValuesMode() { return ivDefault; }
  virtual TInsertValuesInterpolationMode InsertValuesInterpolationMode() { return iviPrevCommand; }
  // Level meter of main wave player 0..3 (0 .. 1).
  virtual double MainWaveAussteuerung(int32_t /*Player*/) { return 0.0; }
  // Asks for a text with the timed dialog (password echo when Password); false on Cancel.
  // The default shows a TORVDialogWithTimeOut with an edit field.
  virtual bool InputText(const QString& Caption, const QString& Prompt, bool Password, QString& Text);
  // The main window's new-project dialog (TNewMPSettingsDLG) and project settings dialog
  // (TProjektSettingsDialog, page "Screen") for a timeline's document; false when cancelled
  // or when there is no main window.
  virtual bool NewProjectDialog(TMehrSpurControl* /*Timeline*/, TNewMPSettings& /*Settings*/) {
    return false;
  }
  virtual bool ProjectSettingsDialog(TMehrSpurControl* /*Timeline*/) { return false; }
  // The remote-command selector at the mouse (the remote-command manager's popup): the chosen
  // command's dot-string and description; false when none was chosen, and always without a
  // remote-command manager.
  virtual bool ShowCommandSelector(QString& /*DotString*/, QString& /*Description*/) { return false; }
};
// Services that answer some questions themselves and hand every other one to the services
// installed before them (Inner, set before the install).
struct TForwardingTimelineServices : ITimelineServicesHook {
  ITimelineServicesHook* Inner = nullptr;

  void SetPresentationMode(bool Value) override { Inner->SetPresentationMode(Value); }
  void SetEditingDisplay(bool Value) override { Inner->SetEditingDisplay(Value); }
  bool StretchSelectedCommands_Start() override { return Inner->StretchSelectedCommands_Start(); }
  void StretchSelectedCommands_Finish() override { Inner->StretchSelectedCommands_Finish(); }
  bool CanAutoFadeDown(TCustomCommand* Selected) override { return Inner->CanAutoFadeDown(Selected); }
  TInsertValuesMode InsertValuesMode() override { return Inner->InsertValuesMode(); }
  TInsertValuesInterpolationMode InsertValuesInterpolationMode() override {
    return Inner->InsertValuesInterpolationMode();
  }
  double MainWaveAussteuerung(int32_t Player) override { return Inner->MainWaveAussteuerung(Player); }
  bool InputText(const QString& Caption, const QString& Prompt, bool Password, QString& Text) override {
    return Inner->InputText(Caption, Prompt, Password, Text);
  }
  bool NewProjectDialog(TMehrSpurControl* Timeline, TNewMPSettings& Settings) override {
    return Inner->NewProjectDialog(Timeline, Settings);
  }
  bool ProjectSettingsDialog(TMehrSpurControl* Timeline) override { return Inner->ProjectSettingsDialog(Timeline); }
  bool ShowCommandSelector(QString& DotString, QString& Description) override {
    return Inner->ShowCommandSelector(DotString, Description);
  }
};
void SetTimelineServicesHook(ITimelineServicesHook* Hook);
ITimelineServicesHook& TimelineServicesHook();
