#pragma once
// TWaveSpurControl: the timeline track of one of the mixer's eight wave addresses. It shows the
// address's wave references and volume points, its mute state and volume (kept by the mixer, so
// every track of an address shows the same), inserts volume points and wave references in the
// wave edit modes, lowers the address around another command (automatic fade-down) and takes
// dropped audio files.
//
// GUI thread only.

#include "playback/GlobalMedia_Manager_Types.h"
#include "timeline/CustomSubTracks_SpurControl.h"

#include <QString>

#include <cstdint>
#include <functional>

class QContextMenuEvent;
class QSlider;
class TFrame_MultiAudioSamplePeakDataViewer;
class QToolButton;
class TWaveMixer;
class TWaveReferenceCommand;
class TWaveVolumeCommand;

// A marked range of a wave file (from the wave editor) as positions into that file.
struct TWaveEditorRange {
  int64_t Start = 0;
  int64_t Length = 0;
};
// Frames StartSample..EndSample of a file at FileRate (its own rate, not the mixer's) as a range;
// false when the range is empty or the rate unknown.
bool WaveEditorRangeToPositions(int64_t StartSample, int64_t EndSample, int32_t FileRate, TWaveEditorRange& Range);

class TWaveSpurControl;

// The popup menus of a wave track and of its commands are the main window's. Until it installs
// them a right click opens nothing.
struct IWaveTrackMenus {
  virtual ~IWaveTrackMenus() = default;
  // Command: the command the menu was opened for (the store's current command now); nullptr on
  // free track space. GlobalPos: where the menu opens.
  virtual void PopupMenu(TWaveSpurControl* Track, TCustomCommand* Command, const QPoint& GlobalPos) = 0;
  // A right click on the track's header panel.
  virtual void HeaderPopupMenu(TWaveSpurControl* Track, const QPoint& GlobalPos) = 0;
};
void SetWaveTrackMenusHook(IWaveTrackMenus* Hook);
IWaveTrackMenus* WaveTrackMenusHook();

class TWaveSpurControl : public TCustomSubTracksSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TWaveSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  std::vector<TCustomCommandClass> UsedCommandClasses() const override;
  int32_t UsedCommandListCount(int32_t Address) override;
  TCommandList* UsedCommandList(int32_t Index, int32_t Address) override;
  // The points first: their handles lie over the references.
  TCommandList* HitTestCommandList(int32_t K, int32_t Address) override;
  // What a press at the pointer would do: the current command first, then the points' handles,
  // then in the normal mode the references' handles and only after them their bodies.
  TMehrSpurmodus MehrSpurModusVerarbeitung_Idle() override;
  // The command that step chose (nullptr: the background, or a point's line that it keeps).
  TCustomCommand* PressTarget() override;
  void ArrangeHeaderSymbols() override;
  void SetTrackSelected(bool Value) override;
  bool GetTrackSelected() const override;
  void DisplaySettings() override;
  void DisplayStatus() override;
  void Enable_Track(bool Value) override;
  bool GetTrackEnabled() const override;
  void PaintCommandLists(QPainter* SpurGraph) override;
  void PaintCommand(TCustomCommand* ACommand, QPainter* SpurGraph) override;
  // Where a command is taken by the mouse: where it is painted, over the whole height (the
  // sub-track rows only name the classes).
  QRect CommandRect(TCustomCommand* ACommand) override;
  bool DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  bool DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  bool InsertFileAtPosition(const QString& FileName, int64_t& Position) override;
  // A dropped file at (X, Y): replaces the file of the wave reference under it (with a range: its
  // play-from and length too) or inserts a new one with the file's length.
  bool DropAudioFile(const QString& File, int32_t X, int32_t Y, const TWaveEditorRange* Range = nullptr);

  // The mute button: a second click within 250 ms of the first inverts every other address
  // against this one; a single click toggles this address (and every selected wave track's,
  // when this one is selected). NowMS: the program clock.
  void MuteButtonClick(int64_t NowMS);
  // The slider in per cent (0..200) sets the mixer volume (0..2048) of this address, or of every
  // selected wave track's when this one is selected.
  void VolumeSliderChanged(int32_t Percent);
  // A volume point at P (mode 7): above the middle row the left level from the row (right the
  // same unless KeepOther), below it the right level. nullptr when the store refused.
  TWaveVolumeCommand* InsertVolumePointAt(const QPoint& P, bool KeepOther);
  // Four grouped points around Command lowering this address to the settings' level; false
  // without a command.
  bool AutoFadeDown(TCustomCommand* Command, const TProjectSettings& Settings);
  // A new wave reference of File at Position, cut to the file (mode 6 and drops).
  TWaveReferenceCommand* InsertWaveReference(const QString& File, int64_t Position, bool FitToSource);
  // Mode 6 asks for the file here (tests script it); empty: cancelled.
  std::function<QString()> AskForStreamingMediaFile;
  // The settings the automatic fade-down uses (the active project's).
  std::function<TProjectSettings()> ProjectSettings;

  // Actions on track devices reach this address, and every selected address when this one is.
  bool DoActionForDevice(int32_t AAddress) const;
  // Keys of the last mouse message (Shift picks one channel of a volume drag).
  Qt::KeyboardModifiers MausModifiers() const { return FMausModifiers; }
  // Enters a wave mouse state at once with its undo step (a press on a volume point's handle).
  void BeginWaveEdit(TMehrSpurmodus Mode);
  // The row a volume drag started from.
  int32_t DragStartRow = 0;

  // The waveform of W covers row Y in column X, or one row above or below it (the centre line
  // where W draws no peaks): the exact hit test of a wave reference's body.
  bool WaveformHit(TWaveReferenceCommand* W, int32_t X, int32_t Y);

  // The header's meters: viewer n shows wave player n's level of this address while the
  // transport plays and the mixer's peak set of the address is in use (main window's step).
  void FeedPeakViewers(TWaveMixer* AMixer, bool Playing);

  QToolButton* MuteButton = nullptr;
  TFrame_MultiAudioSamplePeakDataViewer* FMultiAudioSamplePeakDataViewer = nullptr;
  QSlider* VolumeRegler = nullptr;
  int64_t MausClickTime = 0;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  // The wave states' own undo texts for their edits.
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  // A double click on a wave command opens its editor.
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  // The menu of the command under the pointer (which becomes the current one), else the track's.
  void contextMenuEvent(QContextMenuEvent* Event) override;
  // The header panel's right click opens the header's menu.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  Qt::KeyboardModifiers FMausModifiers = Qt::NoModifier;
  void PaintWaveCommand(TCustomCommand* ACommand, QPainter* SpurGraph);
  // The file frame (in 1/10000) W plays at column X, at the file's Rate.
  int64_t WaveFrameAt(TWaveReferenceCommand* W, int32_t X, double Rate) const;
  // Every wave track of the timeline.
  std::vector<TWaveSpurControl*> WaveTracks() const;
  // The first streaming-media file of a drag; empty when there is none.
  static QString DraggedFile(const QMimeData* Source);
  TCustomCommand* WaveReferenceAt(int32_t X, int32_t Y);
  // The volume point, else the wave reference at P; nullptr on free space.
  TCustomCommand* WaveCommandAt(const QPoint& P);
  // The current command, then the points from right to left: the handles that come before
  // anything else in the modes that edit points.
  TMehrSpurmodus CurrentAndPointsAtMouse();
  // The first state the commands of list Index in the visible range answer, right to left.
  TMehrSpurmodus ScanVisible(int32_t Index, TScanCommandMode Mode);
  void RepaintAddress();
};

// Feeds the meters of every wave track of the timeline (at most every 20 ms).
void WaveTracks_FeedPeakViewers(TMehrSpurControl* Timeline, TWaveMixer* Mixer, bool Playing);
// The timeline's main meters, one per wave player (made on the first call): while the transport
// plays, a player in use (A always) shows its whole output's peaks and its meter appears; every
// other meter falls to zero.
void WaveTracks_FeedMainMeters(TMehrSpurControl* Timeline, TWaveMixer* Mixer, bool Playing);
// The largest value main meter Player shows across its channels (0 without the meter).
double WaveTracks_MainMeterLevel(const TMehrSpurControl* Timeline, int32_t Player);

// Registers the wave track class and the wave command classes (main thread, at start-up, before a
// project is read).
void RegisterWaveTrackClasses();
