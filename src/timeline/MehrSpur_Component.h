#pragma once
// TMehrSpurControl: the multi-track timeline of one project tab. A ruler with the locator and
// the marked area on top, the track panels (header panel + track) in a vertically scrolled
// area, the 64-bit scroll/zoom bar at the bottom. The visible range is FPosition .. FPosition +
// FBereich; every track maps positions to pixels through it (round trip exact at every zoom:
// PositionToPixel(PixelToPosition(x)) == x).
//
// Edit modes (TSBMModus) decide what a press on a track does; SBM_Locked refuses every edit
// and leaving it asks for the project's edit password (kept only as a salted verifier).
//
// GUI thread only, except ForceInvalidateInIdleAction_TracksOfClassAndAddress and
// Invalidate_TracksOfClassAndAddress, which any thread may call (they post to the GUI thread).

#include "timeline/MehrSpur_Component_SpurControl.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "timeline/Timeline_Hooks.h"

#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class QScrollBar;
class TScrollZoomBereichBar;
class TMehrSpurRuler;

class TMehrSpurControl : public QWidget, public TBaseCustomMehrSpurControl {
  Q_OBJECT
 public:
  explicit TMehrSpurControl(QWidget* AParent = nullptr);
  ~TMehrSpurControl() override;

  // ---- the bound project ----
  // Project nullptr unbinds (neutral answers). The object must outlive the binding.
  void SetProject(ITimelineProject* Project);
  // Shows a project document: the timeline keeps an adapter for it and connects the document
  // to itself (length, repaints). nullptr unbinds; do so before the document is destroyed.
  void BindMehrSpurProjekt(TMehrSpurProjekt* Projekt);
  // Points the store's area repaints at this timeline, with their command class (the
  // document's own connection drops it).
  void ConnectStoreRepaint();
  ITimelineProject& Project() const;
  TCommandListmanager* Store() const;
  TMehrSpurProjekt* MehrSpurProjekt() const;

  // ---- tracks ----
  // Nr -1: after the last track of the class, with the next address above its highest one.
  // nullptr for a class the timeline refuses, or when no address is free.
  TCustomSpurControl* AddTrack(int32_t Nr, const TSpurControlClassInfo* SpurClass, bool ScrollIn,
                               bool EnableTrack);
  // A track of a class known by name (RegisterSpurControlClass), read from Section when Datei
  // is given; nullptr for an unknown name.
  TCustomSpurControl* CreateAndAddTrack(int32_t Nr, const QString& ClassName, const QString& Section,
                                        TSectionItemDatei* Datei, bool ScrollIn, bool EnableTrack);
  // Index -1: the last track. Marks the project modified.
  void RemoveTrack(int32_t Index);
  void RemoveAllTracks();
  // One "TrackInfos_<i>" section per track in track order: "Type" (the class name), then the
  // track's own keys. Returns the number of tracks written (the file's "TrackCount").
  int32_t WriteTrackInfos(TSectionItemDatei& Datei);
  // One track of WriteTrackInfos: "Type" only with WithType, then the track's keys.
  void WriteTrackInfo(int32_t Index, TSectionItemDatei& Datei, const QString& Section, bool WithType);
  // One track of LoadTrackInfos: appended after the last track (the file's order), reads its
  // keys from Section and takes the edit mode; nullptr for an unknown type (logged).
  TCustomSpurControl* LoadTrackInfo(TSectionItemDatei& Datei, const QString& Section, const QString& Type);
  // Replaces the tracks by those of sections 0 .. TrackCount-1; ConvertType maps an older
  // class name to the current one (nullptr: as stored). Unknown names give no track (logged).
  void LoadTrackInfos(TSectionItemDatei& Datei, int32_t TrackCount,
                      const std::function<QString(const QString&)>& ConvertType = nullptr);
  int32_t GetTrackCount() const { return static_cast<int32_t>(FTracks.size()); }
  int32_t TrackCount() const { return GetTrackCount(); }
  TCustomSpurControl* GetTrack(int32_t Index) const;
  TSpurPanel* GetTrackPanel(int32_t Index) const;
  int32_t IndexOfTrack(const TCustomSpurControl* Track) const;
  // The first track of exactly that class and address; with CreateIfNotExist a missing one
  // is appended when Address lies in the class's range.
  TCustomSpurControl* TrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address,
                                             bool CreateIfNotExist);
  TCustomSpurControl* FindTrackAtMouse();
  int32_t NumberOfTrackAtYPos(int32_t Y) const;  // Y in the timeline's coordinates; -1 none
  int32_t AddressOfTrackAtMausPos(TSpurControlClass SpurClass, int32_t CurrentAddress);
  bool ExistsAnySelectedTrack() const;
  bool ExistsSelectedTrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) const;
  int32_t SelectedTrackCount() const;
  TCustomSpurControl* SelectedTrack(int32_t Index) const;
  TCustomSpurControl* FindFirstTrack(TCustomSpurControl* BaseTrack, TSpurControlClass SpurClass,
                                     TFindTrackData& Data, bool IncludeBase, bool OnlySelected,
                                     bool NearestFirst, bool OnlyUnselected);
  TCustomSpurControl* FindNextTrack(TFindTrackData& Data, bool Restart);
  void FindTrackClose(TFindTrackData& Data);
  TCustomSpurControl* TrackAbove(TCustomSpurControl* Track) const;
  TCustomSpurControl* TrackBelow(TCustomSpurControl* Track) const;
  void ScrollInViewTrackNr(int32_t Index);
  // Height of the tracks' visible area in pixels, and how far it is scrolled down.
  int32_t TrackAreaHeight() const;
  int32_t TrackAreaScrollTop() const;
  // Scrolls the tracks so that content row Top is at the top (limited to the scroll range).
  void SetTrackAreaScrollTop(int32_t Top);
  // The panels take their heights again (after SetPredefinedTrackHeight of several tracks).
  void RelayoutTracks() { LayoutTracks(); }
  void ScrollVertical(int32_t Distance);
  void CheckTrackList();

  // ---- repainting ----
  void Invalidate_Tracks(bool RecalcVisibility = false, bool ForceRebuildBackground = false,
                         bool UpdateRect = false, bool DirectUpdate = false);
  void Invalidate_TracksOfClass(TSpurControlClass SpurClass) override;
  // Every track's mouse edit under way ends without an undo step (its document goes).
  void DropMouseEdits();
  // Any thread.
  void Invalidate_TracksOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) override;
  void Invalidate_HeaderPanelsOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) override;
  // Any thread: marks the tracks; the idle step repaints them.
  void ForceInvalidateInIdleAction_TracksOfClassAndAddress(TSpurControlClass SpurClass,
                                                           int32_t Address) override;
  // SpurClass nullptr: all; Address -1: all; CommandClass nullptr: all.
  void InvalidateArea_TracksOfClassAndAddress(int64_t X1, int64_t X2, TSpurControlClass SpurClass,
                                              int32_t Address, TCustomCommandClass CommandClass);
  void ScrollInViewTrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) override;
  void UpdateTracks();
  // While a document's tracks are read one by one, none is laid out until UpdateTracks when the
  // reading ends: each layout walks every track, so one per added track grew with their square.
  void SetTracksBeingRead(bool Value) { FTracksBeingRead = Value; }
  void TracksDisplaySettings();
  void ContainsSelectedCommandsUpdate();
  void NeedsUpdateBothScrollbars(bool NeedsUpdatePrivateData);
  void RebuildTrackImages();
  void RebuildTrackFonts();
  void MainVolumeChanged_Notification();
  void UpdateSelectedTracksToDevices();
  void UpdateLocatorWindow(int32_t Mode);

  // ---- view, zoom, locator, area ----
  int32_t PositionToPixel(int64_t Position) const override;
  int64_t PixelToPosition(int32_t Pixel) const override;
  // Positions per pixel of the tracks.
  double SamplesPerPixel() const;
  void CalcSamplesPerPixel();
  // Width of the tracks' client area in pixels (at least 1).
  int32_t TrackClientWidth() const;
  void SetPosition(int64_t Value);
  void SetBereich(int64_t Value);
  void SetPositionBereich(int64_t APosition, int64_t ABereich);
  void ZoomToPositionBereich(int64_t Start, int64_t Duration);
  // Factor > 1 zooms in; the position under pixel X stays where it is.
  void ZoomByFactor(double Factor, int32_t X);
  // The mouse wheel at track pixel X: Ctrl zooms around X, Shift scrolls the view, else the
  // tracks scroll vertically.
  void MouseWheel(int32_t X, int32_t AngleDelta, Qt::KeyboardModifiers Modifiers);
  int64_t Position() const { return FPosition; }
  int64_t Bereich() const { return FBereich; }
  // The end of the scroll range (project length plus the margin).
  int64_t ScrollMax() const;
  void SetLocator(int64_t Value);
  int64_t Locator() const { return FLocator; }
  // The left button holds the locator on the ruler: the play position must not put it back.
  bool LocatorHeldByMouse() const { return FLocatorHeldByMouse; }
  void SetAreaStart(int64_t Value);
  void SetAreaStop(int64_t Value);
  int64_t AreaStart() const { return FAreaStart; }
  int64_t AreaStop() const { return FAreaStop; }
  void SetHeaderPanelWidth(int32_t Value);
  int32_t HeaderPanelWidth() const { return FHeaderPanelWidth; }
  // Notify handler of the document's OnProjektLengthChanged.
  void AdjustScrollBar();
  void CopyFromGMM();

  // ---- edit modes ----
  TSBMModus SpurBearbeitungsModus() const { return FSpurBearbeitungsModus; }
  void SetSpurBearbeitungsModus(TSBMModus Value);
  bool EditingLocked() const { return FSpurBearbeitungsModus == SBM_Locked; }
  TMehrSpurmodus MehrSpurModus() const { return FMehrSpurModus; }

  // ---- selection rectangle (timeline coordinates) ----
  bool SelectRectActive() const { return FSelectRectActive; }
  QRect SelectRect() const;
  // Selects every command of the tracks within the rectangle (positions X, tracks by Y).
  void SelectCommandsInRect(const QRect& R, bool AddToSelection);

  // ---- drag and drop, undo ----
  void SetDragDrop_Insert_Command(TCustomCommand* Value);
  TCustomCommand* DragDrop_Insert_Command() const { return FDragDrop_Insert_Command; }
  void ResetUndoMerkerSelectedCommand();
  // A single after snapshot of the bound project (nothing without one): commands made without a
  // step of their own join the last step's after state. A step of its own is a TUndoStep.
  void Undo_MerkenAfter(const QString& Description);
  // The level the main meter of wave player 0..3 shows, as the services report it (0 .. 1).
  double GetMainWaveAussteuerung(int32_t Player) const;
  // The main level meter of wave player 0..3 in the corner below the track headers; the audio
  // tracks make them (nullptr before, and for any other player).
  QWidget* MainWaveMeter(int32_t Player) const;
  // Takes Meter into the corner, hidden; the timeline owns it from then on.
  void SetMainWaveMeter(int32_t Player, QWidget* Meter);
  QWidget* MainWaveMeterPanel() const { return FMainWaveMeterPanel; }
  // The visible main meters share the corner's width.
  void MainWaveMeterPanelResize();

  // ---- idle step (main loop); IdleTime in program-clock ms ----
  void IdleAction(QObject* Sender, int64_t IdleTime);

  // ---- fields the other subsystems read ----
  TCustomSpurControl* ActualSpurControl = nullptr;
  TCustomSpurControl* PopupSpur = nullptr;
  TCustomSpurControl* FLocatorTrack = nullptr;
  int64_t FLocator = 0;
  int64_t FOldLocator = 0;
  int64_t FPosition = 0;
  int64_t FBereich = 30 * int64_t(10'000'000);
  int64_t FAreaStart = 0;
  int64_t FAreaStop = 0;
  float FScrollFaktor = 0.1f;
  TSBMModus FSpurBearbeitungsModus = SBM_Normal;
  TMehrSpurmodus FMehrSpurModus = msmIdle;
  TMehrSpurmodus FNextMehrSpurModus = msmIdle;
  QString Actual_DragDropFileName;
  std::unique_ptr<TCustomProjektSettingsClass> FProjektSettings;
  TScrollZoomBereichBar* FScrollBar = nullptr;
  QScrollBar* FVTrackBar = nullptr;
  QWidget* FMehrSpurPanel = nullptr;
  int32_t FHeaderPanelWidth = 160;
  bool FTracksBeingRead = false;
  bool MerkeUndoVersion = false;
  TCustom_Device* Merker_Actually_Selected_ObjectDevice = nullptr;
  bool FDragOverMouseAutoScrollActivated = false;
  int64_t FNext_DragOverMouseAutoScrollActivatedTime = 0;
  int64_t FSpurBearbeitungsModusChangedTime = 0;
  TCustomCommand* FDragDrop_Insert_Command = nullptr;
  bool FSelectRectActive = false;
  QPoint FSelectRectStart;  // timeline coordinates
  QPoint FSelectRectEnd;

  // ---- events ----
  std::function<void(TMehrSpurControl*)> EvSpurBearbeitungsModusChanged;
  std::function<void(TMehrSpurControl*)> EvLocatorChanged;
  std::function<void(TMehrSpurControl*)> EvAreaStartChanged;
  std::function<void(TMehrSpurControl*)> EvAreaStopChanged;
  std::function<void(TMehrSpurControl*)> EvMausChangedLocator;
  std::function<void(TMehrSpurControl*)> EvMausChangeLocatorAndClickRight;

  // ---- used by the tracks ----
  // A press on empty track space (track coordinates): starts a rectangle or an area.
  void TrackBackgroundMouseDown(TCustomSpurControl* Track, const QPoint& P, Qt::MouseButtons Buttons,
                                Qt::KeyboardModifiers Modifiers);
  void TrackBackgroundMouseMove(TCustomSpurControl* Track, const QPoint& P);
  void TrackBackgroundMouseUp(TCustomSpurControl* Track, const QPoint& P);
  // A press on empty track space is being followed (area, rectangle or click).
  bool BackgroundMouseActive() const { return FBackgroundMouseTrack != nullptr; }
  void SetMehrSpurModus(TMehrSpurmodus Value) { FMehrSpurModus = Value; }
  // The image shown over a command being dragged (nullptr: none).
  const QImage* DragActionImage(TCommandsInProgressAction Action) const;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  friend class TMehrSpurRuler;
  // AddTrack without the refusal of the D-AVE and DMX classes (a project's own tracks).
  TCustomSpurControl* AddTrackOfClass(int32_t Nr, const TSpurControlClassInfo* SpurClass, bool ScrollIn,
                                      bool EnableTrack);
  void LayoutTracks();
  void FitView();
  void TakeViewFromScrollBar();
  void TakeAreaFromScrollBar();
  void RunPendingInvalidations();
  bool AskPassword(const QString& Caption, const QString& Prompt, QString& Text);
  TCustomSpurControl* InsertTrack(int32_t Nr, TCustomSpurControl* Track);

  ITimelineProject* FProject = nullptr;
  std::unique_ptr<ITimelineProject> FOwnedProject;  // the adapter of BindMehrSpurProjekt
  std::vector<TCustomSpurControl*> FTracks;         // owned through their panels
  TMehrSpurRuler* FRuler = nullptr;
  QWidget* FMainWaveMeterPanel = nullptr;  // the corner left of the scroll/zoom bar
  std::array<QWidget*, 4> FMainWaveMeters{};
  QWidget* FTrackArea = nullptr;  // the panels' parent inside FMehrSpurPanel
  bool FSetLocatorRunning = false;
  bool FLocatorChangedPending = false;
  bool FLocatorHeldByMouse = false;
  bool FNeedsUpdateScrollBars = false;
  bool FNeedsUpdateScrollBarData = false;
  bool FSettingMode = false;
  bool FSyncingScrollBar = false;
  TCustomSpurControl* FBackgroundMouseTrack = nullptr;
  int64_t FAreaAnchor = 0;

  // Pending repaints from any thread: (class, address); a nullptr class means every track.
  std::mutex FPendingLock;
  std::set<std::pair<TSpurControlClass, int32_t>> FPendingInvalidations;
  std::atomic<bool> FInvalidatePosted{false};
};

// The timeline the hooks answer for when a store is not bound to one (the transport's
// current timeline).
void SetCurrentMehrSpurControl(TMehrSpurControl* Timeline);
TMehrSpurControl* CurrentMehrSpurControl();
// The timeline that shows Store (nullptr when none).
TMehrSpurControl* MehrSpurControlOfStore(TCommandListmanager* Store);
