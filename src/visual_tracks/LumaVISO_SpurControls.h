#pragma once
// The visual tracks of the timeline: TLumaVISOCustomSpurControl (the sub-track base of both
// kinds: class lists, new commands fitted into their object's fade areas, the colour commands
// made around a new object, curves dropped on fade commands), TLumaVISOGlobalSpurControl (the
// one global device) and TLumaVISOObjectSpurControl (one object address, 0..299, with group
// buttons and a header that shows what the object device holds).
//
// GUI thread only. Devices are reached through VisualTracksObjectDevices().

#include "playback/GlobalMedia_Manager_Types.h"
#include "timeline/CustomSubTracks_SpurControl.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QToolButton;
class TCustom_Device;
class TFrame_MultiAudioSamplePeakDataViewer;
class TWaveMixer;
class TLumaVISOObjectLoadObjectCommand;

// ---- class lists ---------------------------------------------------------------------------------
// Row by row the class of each sub-track (nullptr: a row without class); the command class
// lists hold the non-empty rows in order. Built from the class registry by name, so a class
// installed later is found at the next build; sets each class's sub-track number.
void BuildVisualTrackClassLists();
const std::vector<TCustomCommandClass>& GlobalTrackSubTrackOrderList();
const std::vector<TCustomCommandClass>& GlobalTrackCommandClassList();
const std::vector<TCustomCommandClass>& ObjectTrackSubTrackOrderList();
const std::vector<TCustomCommandClass>& ObjectTrackCommandClassList();
// Class names of the rows (empty name: no class).
const std::vector<QString>& GlobalTrackRowClassNames();
const std::vector<QString>& ObjectTrackRowClassNames();
// The registered class of that name; nullptr when the registry has none.
TCustomCommandClass VisualCommandClassByName(const QString& ClassName);

// One log line with the tag "lumaVISO track".
void LogVisualTrackMessage(const QString& Text);

// ---- content icons (indexes into the main window's image list; -1 unassigned) --------------------
struct TLumaVISOContentIcons {
  int32_t PictureSlot = -1;  // slot i: PictureSlot + i
  int32_t RenderTarget = -1;
  int32_t ShaderEffect = -1;
  int32_t AudioStream = -1;
  int32_t VideoStream = -1;
  int32_t VideoStreamWithAudio = -1;
  int32_t ThreeDeeModel = -1;
  int32_t ZPicture = -1;
  int32_t BasicForm = -1;
  int32_t Text = -1;
  int32_t CaptureSource = -1;
  int32_t LiveClockSource = -1;
  int32_t ShaderMask = -1;  // mask k: ShaderMask + k
};
TLumaVISOContentIcons& LumaVISOContentIcons();
// The defaults for those still unassigned (the first visual track does this).
void AssignDefaultContentIcons();

// Fixed-point text with seven decimals and '.' (hints of device values).
QString VisualHintNumber(double Value);

// ---- the visual track base -------------------------------------------------------------------------
class TLumaVISOCustomSpurControl : public TCustomSubTracksSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TLumaVISOCustomSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);
  // The track's panel overlaps the timeline's track area (false while it has none).
  bool InVisiblePartOfTimeline() const;

  // Row order (with empty rows) and the classes in it.
  virtual const std::vector<TCustomCommandClass>& SubTrackOrderList() const = 0;
  virtual const std::vector<TCustomCommandClass>& CommandClassList() const = 0;
  std::vector<TCustomCommandClass> UsedCommandClasses() const override { return SubTrackOrderList(); }
  int32_t UsedCommandListCount(int32_t Address) override;
  TCommandList* UsedCommandList(int32_t Index, int32_t Address) override;

  // Any value above 0; Recursive: this and every later command of its list.
  static bool FadeCommandIsBright(TCustomCommand* ACommand, bool Rekursiv_Suchen);
  // A bright F whose next command (not Ignore, no object of class K between them) is bright too,
  // or that has no such next command.
  bool FadeCommandNeedsFadeDown(TCustomCommand* FadeCommand, TCustomCommand* IgnoreCommand,
                                TCustomCommandClass LoadObjectReferenceCommandClass);
  // The colour commands around a new object, or a fade command moved to its object's start and
  // closed at its end. True when something was made or moved.
  bool AutoCreateAdditionalCommands(TCustomCommand* ReferenceCommand, bool Undo_Merken, bool FirstStep_UndoMerken,
                                    std::vector<TCustomCommand*>* ListOfCreatedCommands);
  // Groups the object's fade-in colour command with the same default one of the other
  // selected object tracks.
  bool AutoGroupFadeCommandsOf(TCustomCommand* ReferenceCommand);
  TCustomCommand* CreateCommandAtPosition(TCustomCommandClass AClass, int32_t Address, int64_t Position,
                                          bool UndoMerken, bool FirstStepUndoMerken,
                                          bool AutoCreateAdditionalCommands, int32_t InsertValuesMode,
                                          bool ChangeValues,
                                          std::vector<TCustomCommand*>* ListOfCreatedCommands = nullptr,
                                          std::vector<TCustomCommand*>* ListOfCreatedCommandsAdditionalCommands =
                                              nullptr) override;
  // The first command of the class lists within 10 pixels of P (shared store lock).
  TCustomCommand* FindAnyCommandAtPos(const QPoint& P, int32_t PixelTolerance = 10) override;
  // A curve file for a visual fade command: that one, or every selected one.
  void AssignCurveToCommands(TCustomCommand* ACommand, const QString& CurveFileName);
  bool DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  bool DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  void SpurBearbeitungsModusChanged() override;
  // Selection and enable state live in the track's device (nullptr: before the engine is up,
  // the track keeps its own).
  virtual TCustom_Device* Device() const { return nullptr; }
  void SetTrackSelected(bool Value) override;
  void Enable_Track(bool Value) override;
  bool GetTrackEnabled() const override;
  // The enable button shows the device's state.
  void ShowEnabledGlyph();

  // The project times (fade and show time of pictures); the active show's by default.
  std::function<TProjectSettings()> ProjectSettings;
  // Single mode of the main window (a curve goes to the command under the mouse only).
  std::function<bool()> SingleModeActive;
  // The program's shift-key state (auto-created commands are left out while it is down).
  static bool ShiftDown();

 protected:
  int64_t FadeTimePos() const;
  int64_t PictureLengthPos() const;
  // Fits a new command into the fade areas of its object; ChangeValues may turn false.
  void FitIntoFadeAreas(TCustomCommand* C, bool& ChangeValues);
  QString ExceptionPrefix() const;
};

// ---- the global track --------------------------------------------------------------------------
class TLumaVISOGlobalSpurControl : public TLumaVISOCustomSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TLumaVISOGlobalSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  const std::vector<TCustomCommandClass>& SubTrackOrderList() const override;
  const std::vector<TCustomCommandClass>& CommandClassList() const override;
  void ArrangeHeaderSymbols() override;
  void DisplaySettings() override;
  void DisplayStatus() override;
  void PaintHeaderPanel(QPainter* Graphics) override;
  TBackgroundType CalcHeaderPanelBackgroundType() const override;
  void HeaderPanel_SubtrackArea_GetHint(QString& Hint, TCustomCommandClass CommandClass, int32_t Address);
  // Shows only that drawing to the back-buffer texture is on; changes nothing.
  void Toggle_DrawToBackbufferTexture();

  QToolButton* DrawToBackbufferTexture_Button = nullptr;
  // The global device's current values of a row (the visual engine's status read-out).
  std::function<std::vector<float>(TCustomCommandClass)> GlobalDeviceHintValues;
  TCustom_Device* Device() const override;
};

// ---- the object track ----------------------------------------------------------------------------
class TLumaVISOObjectSpurControl : public TLumaVISOCustomSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TLumaVISOObjectSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  const std::vector<TCustomCommandClass>& SubTrackOrderList() const override;
  const std::vector<TCustomCommandClass>& CommandClassList() const override;
  void SubtrackArrangement_Dododize() override;
  // Hides every row that is not pinned, then shows the group "Object".
  void DododizeArrangement(bool FitHeight);
  void GroupButtonCreated(QToolButton* Button, int32_t Index, const QString& Group) override;
  void ArrangeHeaderSymbols() override;
  void DisplaySettings() override;
  void DisplayStatus() override;
  void NeuZeichnen(int32_t X1, int32_t X2, TCustomCommandClass AClass = nullptr) override;
  TBackgroundType CalcHeaderPanelBackgroundType() const override;
  void PaintHeaderPanel(QPainter* Graphics) override;
  void HeaderPanel_SubtrackArea_GetHint(QString& Hint, TCustomCommandClass CommandClass, int32_t Address);

  bool DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  bool DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  // The preview command of the drag goes with it.
  void DragLeaveEvent() override;
  // The timeline's preview command while files are dragged (nullptr: none or deleted).
  TCustomCommand* DragInsertCommand() const;
  // A drop of local files at (X, Y); true when it was taken.
  bool DragDropHandler(const QStringList& Files, int32_t X, int32_t Y);
  // The slot menu of a file dropped on an object's drop-target square: its items (tags 1..),
  // empty for a file that gets no menu.
  static QStringList DropSlotMenuItems(const TLumaVISOObjectLoadObjectCommand* C, const QString& File);
  // The chosen tag of that menu (-1: none). The default shows it at the mouse cursor.
  std::function<int32_t(TLumaVISOObjectLoadObjectCommand*, const QString&)> ChooseDropSlot;
  // The answer to "Abort insertion of images?" after ESC during a drop of several files.
  std::function<bool()> AskAbortInsertion;
  // What a menu choice does.
  void AssignFileToSlot(TLumaVISOObjectLoadObjectCommand* C, const QString& File, int32_t Tag);
  // A dropped file as the content of C; SetLength gives it the picture (or media) length.
  bool AssignFileToLoadObject(TLumaVISOObjectLoadObjectCommand* C, const QString& File, bool SetLength);

  // The shader-value row's channel captions from the object's technique and shader-track
  // assignment (rebuilt only when either changes); the row keeps at least 2 channels.
  void UpdateShaderChannelCaptions(const TLumaVISOObjectLoadObjectCommand* C);

  // The header's thumbnail side T after shrinking Count thumbnails into LabelHeight.
  static int32_t ThumbnailSide(int32_t T, int32_t Count, int32_t LabelHeight);
  // The load-object command the header shows (the device's at the locator); tests set it.
  std::function<const TLumaVISOObjectLoadObjectCommand*()> HeaderCommand;
  // The text lines of the last header paint.
  const QStringList& HeaderLines() const { return FHeaderLines; }
  // The icons drawn at the last header paint, in order.
  const std::vector<int32_t>& HeaderIcons() const { return FHeaderIcons; }
  // Thumbnail rectangles of the last header paint.
  const std::vector<QRect>& HeaderThumbnails() const { return FHeaderThumbnails; }

  TFrame_MultiAudioSamplePeakDataViewer* FMultiAudioSamplePeakDataViewer = nullptr;
  // Viewer n shows the object's peak set of wave player n while that set is in use (its level
  // only while Playing, else silence); the frame shows while any viewer does.
  void FeedPeakViewers(TWaveMixer* AMixer, bool Playing);
  // Read-outs of the running program (the engine and the main window install them; tests script them).
  std::function<int32_t()> AudioChannelCount;                     // the project's mixer channels
  std::function<int32_t()> HeaderInformationsMode;                // 0 off, 1 data, 2 comments
  std::function<bool(int32_t)> ActualObjectDevice;                // the actually selected or picked one
  std::function<void(QPainter*, int32_t, int32_t, int32_t)> DrawImageListIcon;  // index, x, y
  std::function<QString(const TLumaVISOObjectLoadObjectCommand*)> MediaSourceDescription;
  std::function<bool(const QString&, const QString&)> IsDefaultShader;  // file, technique
  // The effect's compile state: 1 locked, negative an error, 0 fine (the renderer's shader manager).
  std::function<int32_t(const QString&, const QString&)> ShaderCompileState;
  // The device-value items of a row's hint (each without its leading line break).
  std::function<QStringList(TCustomCommandClass, int32_t)> ObjectDeviceHintItems;

  TCustom_Device* Device() const override;

 private:
  bool FDododizeWanted = false;
  QString FShaderCaptionKey = QStringLiteral("-");
  QStringList DroppedFiles(const QMimeData* Source, bool LogRefused) const;
  QString TimeText(int64_t Position) const;
  bool InModifierRow(int32_t Y) const;
  TCustomCommand* LoadObjectCommandAt(int32_t X, bool Modifier);
  bool IsOverDropTarget(TLumaVISOObjectLoadObjectCommand* C, int32_t X, int32_t Y);
  void PlaceNewObject(TCustomCommand* C, int64_t Position);
  // The position under X snapped to command edges (20 px).
  int64_t DropInsertPosition(TCustomCommand* C, int32_t X);
  // The preview of a drag over (X, Y): the command under the mouse as target, or a preview
  // command of the picture length following the mouse; sets the hint.
  void PreviewDrop(const QString& File, int32_t X, int32_t Y, bool Modifier);
  // Deletes the preview command (exclusive store access held) and forgets it.
  void DiscardDragInsertCommand();
  int64_t FLastDragPosition = 0;
  QStringList FHeaderLines;
  std::vector<int32_t> FHeaderIcons;
  std::vector<QRect> FHeaderThumbnails;
};

// The slot menu at the mouse cursor (tag chosen, -1 none).
int32_t PopupMenu_FileDropping_Execute(QWidget* Owner, TLumaVISOObjectLoadObjectCommand* C, const QString& File);

// Every object track's header meters (see TLumaVISOObjectSpurControl::FeedPeakViewers).
void VisualTracks_FeedPeakViewers(TMehrSpurControl* Timeline, TWaveMixer* Mixer, bool Playing);

// Registers the two visual track classes (main thread, at start-up).
void RegisterVisualTrackClasses();
