#pragma once
// TFormWaveEditor: the "WAVE-Editor" tool window. Every open WAV is one sheet with a wave edit
// control over its range bar; toolbars and the menu zoom, scroll and mark areas; the time edits
// follow locator, area and view; the level meter shows the player's level; the drag panel hands
// the file and its area to a wave track of the timeline. The wave-file manager and the main
// window reach it through the wave-editor hook (src/audio), which it installs while it exists.
//
// The transport plays the active file through the window's player (normal, loop-area or
// exclude-area) or, in record mode, records into it at the locator through its recorder. The
// block events run on the devices' data threads and touch no widget; everything else runs on
// the main thread.

#include "audio/WaveEditor_Hook.h"
#include "audio_tracks/WaveEditor_Drag.h"
#include "ui/Form_Editor.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QScrollBar;
class QToolButton;
class TMouseUpDownEdit;
class TScrollZoomBereichBar;
class TWaveAussteuerungControl;
class TWaveDatei;
class TWaveEditControl;
class TWaveplayer;
class TWaveRecorder;
class TWaveReferenceCommand;

enum TScrollMode { smNone, smPages, smSoft };
enum TPlayMode { pmNormal, pmLoopBereich, pmExcludeBereich };

// The block settings of a wave device as stored ("WavePlayer_" / "WaveRecorder_" keys).
struct TWaveDeviceSettings {
  int32_t BlockAnzahl = 3;
  int32_t BlockSize = 88200;
  int32_t BlockSizeMS = 500;
  int32_t DevID = -1;
  bool operator==(const TWaveDeviceSettings&) const = default;
};

// The window's stored settings, section "FormWaveEditor"; the defaults are the table's.
struct TWaveEditorSettings {
  QString WAV_FileName;
  int32_t ScrollMode = 0;
  int32_t PlayMode = 0;
  bool VerticalZoomVisible = true;
  TWaveDeviceSettings Player;
  TWaveDeviceSettings Recorder{20, 44100, 100, -1};
  int32_t LocatorAndAreaWidth = 286;
  QString MixerProgram = QStringLiteral("pavucontrol");

  static TWaveEditorSettings Read();
  void Write() const;
  bool operator==(const TWaveEditorSettings&) const = default;
};

// Applies stored block settings to a player: count, length in ms, the byte size only when the
// length is 0 (a length recomputes the size), then the device.
void ApplyWaveDeviceSettings(TWaveplayer& Player, const TWaveDeviceSettings& Settings);

class TFormWaveEditor : public TForm_Editor, public IWaveEditorHook {
  Q_OBJECT
 public:
  static constexpr int kTag = 120;

  explicit TFormWaveEditor(QWidget* AOwner = nullptr);
  ~TFormWaveEditor() override;

  void FormCreate(QObject* Sender) override;
  void FormActivate(QObject* Sender) override;
  void FormWillBeClosed() override;
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) override;

  TDateiSheet* Sheet_Open(const QString& DName) override;
  bool Close_ActiveSheet() override;
  // Closes the sheet of that file without asking; false when none shows it.
  bool Close_File(const QString& DName);
  void Verbinde() override;
  void Enable_Controls();

  // The wave control of the active sheet (also kept in PWaveEditControl); nullptr without one.
  TWaveEditControl* AssignedWaveEditControl();
  TScrollZoomBereichBar* ActiveScrollZoomBar() const;
  bool HasArea();

  // ---- zoom, scroll and area ----
  void Zoom_Samples(int32_t Value);
  void Zoom_PixelsPerSample(int32_t PixelsPerSample);
  void Zoom_Milliseconds(int32_t MSec);
  void ZoomIn();
  void ZoomOut();
  void ShowMarkedArea();
  void DisplayAll();
  void ScrollToLocator();
  void ScrollToStart();
  void ScrollToEnd();
  void ScrollToAreaStart();
  void ScrollToAreaEnd();
  void UnmarkArea();
  void MarkAll();
  void CreateNewArea();
  void AreaStartToZero();
  void AreaEndToEndOfFile();
  void AreaStartToLocator();
  void AreaEndToLocator();
  // The time edits, and a looping area block restarted with the new area.
  void AreaMoved_Event();

  // ---- edit commands (no undo: the file on disk changes at once) ----
  bool CanPaste();
  void Menu_CutClick();
  void Menu_CopyClick();
  void Menu_InsertClick();
  void Menu_PasteMergeIn_OverwriteOldSamplesClick();
  void Menu_PasteMixInClick();
  void Menu_AreaNormalizeClick();
  void Menu_AreaFadeClick();
  void Menu_AreaSilentClick();
  void Menu_AreaDeleteClick();

  // ---- transport ----
  void SpeedButton_StartClick();
  void SpeedButton_PauseClick();
  // With a sender (a button or Stop_All) a running recording also leaves record mode.
  void SpeedButton_StopClick(QObject* Sender);
  void SpeedButton_RecordClick();
  void StartStop();
  void Stop_All();
  void SetAufnahmeModus(bool On);
  bool AufnahmeModus() const { return FAufnahmeModus; }
  bool Initialize_Device();
  // Winds the locator by milliseconds (signed).
  void Spulen(int32_t Milliseconds);
  void PlayingTimer_Event();
  void MouseMoveLocator_Event();
  void LocatorRightClick_Event();
  // Device threads.
  void FillWaveDataBlock_Event(void* WaveData, int32_t WaveDataSize, int32_t& neueSamples, int32_t& neueBytes,
                               bool& Loopen);
  void Recorder_Level_Event(void* WaveData, int32_t& WaveDataSize);
  void Recorder_Data_Event(void* WaveData, int32_t& WaveDataSize);
  // Main thread.
  void StopPlaying_Event();
  void Recorder_Stop_Event();

  void Show_LocatorTime();
  void Show_AreaTimes();
  void Show_BereichTime();
  void Aktualisiere_ZeitAnzeigen();
  // Cycles the program-wide time format (samples, time, ms) and rewrites every time text.
  void ChangeZeitAnzeigeFormat();
  void Update_VerticalZoomBar();
  void Update_InfoPanels();
  void Update_Darstellungsmethode();

  // "Mixer": the desktop's mixer program, started without a shell.
  bool CallMixer();
  // The drag panel's payload for the active file and its area; nullptr without a file.
  QMimeData* WaveDragMimeData();
  // Brings the window forward, or with AllowHide minimises it when it is already in front.
  void Activate_AForm(bool AllowHide);

  // ---- IWaveEditorHook ----
  TWaveDatei* ShowWaveDatei(const QString& Name) override;
  void MarkArea(const QString& Name, int64_t StartFrame, int64_t StopFrame) override;

  TScrollMode ScrollMode() const { return FScrollMode; }
  TPlayMode PlayMode() const { return FPlayMode; }
  void SetScrollMode(TScrollMode Value);
  void SetPlayMode(TPlayMode Value);

  // Free frames on the file's drive; tests inject the drive's answer.
  std::function<int64_t(TWaveDatei* File)> FreeSamplesQuery;
  // The open dialog's choice; tests script it.
  std::function<QString()> AskForWaveFile;
  // Whether the show's transport plays (a typed locator would fight it); tests inject it.
  std::function<bool()> TimelinePlaying;

  // The menu and toolbar actions by their text ("Zoom IN (<)", "Mark all", ...).
  QAction* FindAction(const QString& Text) const;
  QMenu* ToolPopupMenu() const override { return PopupMenu_WaveEditor; }
  QMenu* PopupMenu_WaveEditor = nullptr;
  QMenu* PopupMenu_VerticalZoom = nullptr;
  QMenu* ToolBar_ZoomFunktionen = nullptr;
  QMenu* ToolBar_ScrollFunktionen = nullptr;
  QMenu* ToolBar_Bereichsfunktionen = nullptr;
  QMenu* ToolBar_EditFunctions = nullptr;
  QMenu* ToolBar_PlayModes = nullptr;
  QMenu* ToolBar_ScrollModes = nullptr;
  QWidget* Panel_Oben = nullptr;
  QWidget* Panel_Unten = nullptr;
  QWidget* Panel_Aussteuerung = nullptr;
  QWidget* Panel_VerticalZoom = nullptr;
  QWidget* Panel_LocatorAndArea = nullptr;
  QWidget* PanelDisableGray_BeginWaveDragging = nullptr;
  QToolButton* SpeedButton_Menu = nullptr;
  QToolButton* SpeedButton_Start = nullptr;
  QToolButton* SpeedButton_Pause = nullptr;
  QToolButton* SpeedButton_Stop = nullptr;
  QToolButton* SpeedButton_Record = nullptr;
  QToolButton* SpeedButton_LR = nullptr;
  QToolButton* SpeedButton_CallWindowsMixer = nullptr;
  QToolButton* SpeedButton_Darstellungsmethode_umschalten = nullptr;
  QLabel* Label_ActualEditMode = nullptr;
  QLabel* Panel_Info = nullptr;
  QLabel* Panel_FileSize = nullptr;
  QLabel* Panel_FreeDiskSpace = nullptr;
  TMouseUpDownEdit* Edit_Locator = nullptr;
  TMouseUpDownEdit* Edit_Bereich = nullptr;
  TMouseUpDownEdit* Edit_AreaStart = nullptr;
  TMouseUpDownEdit* Edit_AreaEnd = nullptr;
  QScrollBar* TrackBar_VerticalZoom = nullptr;
  TWaveAussteuerungControl* WaveAussteuerungControl = nullptr;
  TWaveplayer* WavePlayer = nullptr;
  TWaveRecorder* WaveRecorder = nullptr;
  QToolButton* DropDownButton_PlayMode = nullptr;
  QToolButton* DropDownButton_ScrollMode = nullptr;
  TWaveEditControl* PWaveEditControl = nullptr;
  TWaveEditorSettings Settings;
  // Next frame to read or write, and the file frame of device position 0 of the run. Written
  // by the block events on the data threads, by the main thread only while the device is halted.
  std::atomic<int32_t> FileSamplePosition{0};
  std::atomic<int32_t> SampleOffset{0};
  bool WaveFileTooSmallForScrolling = false;
  int64_t NextSlowIdleAction = 0;
  int64_t NextIdleAction = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildToolbars();
  void BuildMenus();
  void BuildStatusRow();
  QAction* AddAction(QMenu* Menu, const QString& Text, void (TFormWaveEditor::*Slot)(),
                     const QKeySequence& Key = QKeySequence());
  QToolButton* AddDropDown(const QString& Name, const QString& Caption, const QString& Hint, QMenu* Menu);
  void ApplySettings();
  void LayoutLocatorAndArea();
  void UpdatePopupMenuState();
  void TimeEditChanged(TMouseUpDownEdit* Edit);
  QString TimeText(int64_t Frames) const;
  int32_t ActiveRate() const;

  // Set while "Open / New..." opens a name: a missing file is then created.
  bool FCreateMissing = false;
  bool CopyOrCut(bool Cut);
  // 0 insert, 1 overwrite, 2 mix in; the clipboard frames placed.
  int32_t Paste(int32_t Kind);
  void DeviceRelease();
  // Stops both devices, so no block event reads the active file any more.
  void HaltDevices();
  void Close_Recorder();
  std::atomic<TScrollMode> FScrollMode{smNone};
  std::atomic<TPlayMode> FPlayMode{pmNormal};
  bool FAufnahmeModus = false;
  // The area and file the block events read, copied on the main thread before a device runs.
  std::atomic<int32_t> FAreaStart{0};
  std::atomic<int32_t> FAreaStop{0};
  std::atomic<TWaveDatei*> FActiveDatei{nullptr};
  QList<QWidget*> FFileControls;
  QList<QAction*> FAreaActions;
  QList<QAction*> FFileActions;
  QList<QAction*> FPasteActions;
};

// The editor window, while it exists (one per program).
TFormWaveEditor* FormWaveEditor();
// Creates the window with its player, installs the wave-editor hook (removed again when the
// window goes) and logs the steps under "ORV Wave-Editor".
TFormWaveEditor* CreateWaveEditorWindow(QWidget* Main);
// Shows the command's file in the editor with its played stretch marked; false without one.
bool ShowWaveReferenceInWaveEditor(TWaveReferenceCommand* Command);
