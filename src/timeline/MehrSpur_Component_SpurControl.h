#pragma once
// TCustomSpurControl: the base of every track of the timeline. A track shows the command lists
// of its class for one address (UsedCommandList), paints only the commands inside the visible
// range (found by the lists' position search), runs the mouse editing state machine (the
// commands' own CalcCommandMehrSpurModus / CommandMehrSpurModusVerarbeitung do the moving,
// snapping goes through CalcDeltaX), accepts drops of commands, macros and files, and keeps its
// settings in a "TrackInfos_" section of the project file.
//
// A track class is described by a class object (TSpurControlClassInfo, like the command
// classes' TCommandClassInfo) that answers the class operations and creates the track:
//
//   class TMyTrack;
//   class TMyTrackClassInfo : public TSpurControlClassInfoOf<TMyTrack, TSpurControlClassInfo> {
//     using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
//     int32_t MaxAddress() const override { return 0; }
//   };
//   class TMyTrack : public TCustomSpurControl {
//    public:
//     static const TSpurControlClassInfo* StaticClass();  // one static TMyTrackClassInfo
//     TMyTrack(TMehrSpurControl* Owner, const TSpurControlClassInfo* Class) : TCustomSpurControl(Owner,
//     Class) {}
//   };
//   RegisterSpurControlClass(TMyTrack::StaticClass());  // once, before CreateAndAddTrack
//
// GUI thread only, unless a method says otherwise. Positions in 100 ns, pixels in the track's
// client area (x 0 is the timeline's first visible position).

#include "core/ORV_ThemeManager.h"
#include "project/Undo_Step.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "ui/Form_ORVBaseClass.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class QPainter;
class QMimeData;
class TCustomSpurControl;
class TMehrSpurControl;
class TSpurPanel;

// ---- track classes ----------------------------------------------------------------------------
class TSpurControlClassInfo {
 public:
  TSpurControlClassInfo(const QString& AClassName, const TSpurControlClassInfo* AParent);
  virtual ~TSpurControlClassInfo() = default;
  TSpurControlClassInfo(const TSpurControlClassInfo&) = delete;
  TSpurControlClassInfo& operator=(const TSpurControlClassInfo&) = delete;

  const QString& ClassName() const { return FIdentity->ClassName(); }
  // The identity the command classes name as their SpurControlClass.
  TSpurControlClass Identity() const { return FIdentity; }
  const TSpurControlClassInfo* ClassParent() const { return FParent; }
  bool InheritsFrom(const TSpurControlClassInfo* Other) const;

  virtual int32_t MinAddress() const { return 0; }
  virtual int32_t MaxAddress() const { return 0; }
  virtual QString SpurTypeDescription() const { return QStringLiteral("Custom"); }
  // The timeline refuses to add tracks of this class (the PCOM and DMX tracks).
  virtual bool RefusedByAddTrack() const { return false; }
  // The class's record of collected address information (one per class).
  TCollectedAddressesInfos* CollectedAddressesInfosPTR() const { return &FCollected; }
  void CollectedAddressesInfosForThisTrackType_Reset(bool ResetUsedAddresses) const;
  void CollectedAddressesInfosForThisTrackType_AddTo(int32_t Address) const;
  // Commands of a class shown by this track class exist on Address in Store (without a store:
  // the transport's current one).
  bool ContainsCommands(TCommandListmanager* Store, int32_t Address) const;
  bool ContainsCommands(int32_t Address) const;

  // The virtual constructor; nullptr for a class that creates no track.
  TCustomSpurControl* Create(TMehrSpurControl* AOwner) const { return NewInstance(AOwner); }

 protected:
  virtual TCustomSpurControl* NewInstance(TMehrSpurControl* AOwner) const;

 private:
  TSpurControlClass FIdentity;
  const TSpurControlClassInfo* FParent;
  mutable TCollectedAddressesInfos FCollected;
};

template <class TTrack, class TBase>
class TSpurControlClassInfoOf : public TBase {
 public:
  using TBase::TBase;

 protected:
  TCustomSpurControl* NewInstance(TMehrSpurControl* AOwner) const override {
    return new TTrack(AOwner, this);
  }
};

// Registry of the track classes CreateAndAddTrack knows by name. Main thread, at start-up.
void RegisterSpurControlClass(const TSpurControlClassInfo* AClass);
const TSpurControlClassInfo* FindSpurControlClass(const QString& AClassName);
const TSpurControlClassInfo* FindSpurControlClass(TSpurControlClass Identity);

// Cursor number of the "no" cursor (modes in which a track does nothing).
constexpr int32_t CursorNo = -18;

// Pictures, brushes and pens of track painting, made on first use (GUI thread).
struct TTrackGraphics {
  QImage Anfasser_Normal;      // handle picture "BM_ANFASSER_NORMAL", 6 x 6
  QImage Anfasser_DropTarget;  // handle picture "BM_ANFASSER_DROPTARGET", 12 x 12
  QImage Glyph_Enabled;        // track header glyphs, 16 x 16
  QImage Glyph_Disabled;
  QImage Pattern;          // 6 x 6, stretched over marked ranges
  QBrush ShadingBrush;     // 16 x 48 picture in the button-shadow colour at alpha 80
  QBrush InProgressBrush;  // orange gradient of commands being dragged
  QPen HatchedPen;
  QBrush GreenBrush;   // 8000FF00
  QBrush RedBrush;     // 80FF0000
  QBrush ShadowBrush;  // 50000000
  // Band pictures: a body per TBackgroundType, stretched over the band, and the edges drawn
  // at its top (2 pixels high) and bottom, normal or selected.
  QImage Background[4];
  QImage EdgeTop_Normal, EdgeTop_Selected;
  QImage EdgeBottom_Normal, EdgeBottom_Selected;
};
const TTrackGraphics& TrackGraphics();
// After a colour or style change.
void RebuildTrackGraphics();

// One of the theme's timeline colours as tracks paint with it (system colours resolved); an
// invalid colour for "no colour".
QColor TrackThemeColor(TThemeColor Which);

// Fonts of track painting, built from the application font on first use (GUI thread).
struct TTrackFonts {
  QFont InTrack;          // comments and texts on commands
  QFont HeaderPanel;      // header panel lines
  QFont SubTrackCaption;  // row captions of sub-tracks
};
const TTrackFonts& TrackFonts();
// After a font change: builds the fonts anew.
void RebuildTrackFonts();

// Shared auto-selection flags: the track base sets ASC_NeedsRebuild after inserting commands.
extern bool ASC_NeedsRebuild;
extern TMehrSpurmodus ASC_LastMehrSpurModus;

// MIME type of commands dragged from a track: the store's address as text, a line break, then
// the dragged GUIDs separated by blanks.
extern const QString CommandsMimeType;

// ---- the header panel of one track -----------------------------------------------------------
class THeaderPanel : public QWidget {
  Q_OBJECT
 public:
  THeaderPanel(TCustomSpurControl* ASpurControl, QWidget* AParent);
  TCustomSpurControl* FSpurControl;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
};

// ---- the track -----------------------------------------------------------------------------------
class TCustomSpurControl : public QWidget,
                           public TBaseCustomSpurControl,
                           public TSpurControlMouseState,
                           public IDragDropRegistration {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();

  TCustomSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);
  ~TCustomSpurControl() override;

  const TSpurControlClassInfo* ClassInfo() const { return FClassInfo; }
  TSpurControlClass SpurClass() const { return FClassInfo->Identity(); }
  bool IsOfClass(TSpurControlClass SpurClassId) const;
  int32_t MinAddress() const { return FClassInfo->MinAddress(); }
  int32_t MaxAddress() const { return FClassInfo->MaxAddress(); }

  // ---- virtual operations a track type overrides (in slot order) ----
  virtual void ArrangeHeaderSymbols();
  // Label shows Text shortened with "..." to its width; the whole text comes back at each arrangement.
  static void SetHeaderLabelText(QLabel* Label, const QString& Text);
  void ElideHeaderLabels();
  virtual void SetAddress(int32_t Value);
  virtual void SetTrackSelected(bool Value);
  virtual bool GetTrackSelected() const { return FTrackSelected; }
  // Paints the commands of every used list that lie in the visible range (base: all lists of
  // UsedCommandList).
  virtual void PaintCommandLists(QPainter* SpurGraph);
  // The mouse mode a press would start at the pointer while no mode is active.
  virtual TMehrSpurmodus MehrSpurModusVerarbeitung_Idle();
  // One mouse step of the active mode; true when it was handled.
  virtual bool MehrSpurModusVerarbeitung();
  virtual bool ActualCommandMehrSpurModusVerarbeitung();
  virtual int32_t UsedCommandListCount(int32_t Address);
  // The K-th list the mouse tests (a press, the mode under the pointer, a menu); the base tests
  // them in the order of UsedCommandList, a track whose commands lie over others asks those first.
  virtual TCommandList* HitTestCommandList(int32_t K, int32_t Address) { return UsedCommandList(K, Address); }
  // The command a press at the pointer takes (base: the first one under it in HitTestCommandList
  // order); nullptr: the press belongs to the track's background.
  virtual TCustomCommand* PressTarget();
  // The mouse edit under way records nothing (its document goes before the track).
  void DropEditStep() {
    if (FEditStep) FEditStep->Drop();
    FEditStep.reset();
  }
  virtual TCommandList* UsedCommandList(int32_t Index, int32_t Address);
  virtual QString SpurTypeDescription() const { return FClassInfo->SpurTypeDescription(); }
  virtual TCollectedAddressesInfos* CollectedAddressesInfosPTR() const {
    return FClassInfo->CollectedAddressesInfosPTR();
  }

  // ---- further virtual operations ----
  // The command classes the track shows (base: none; UsedCommandList comes from them).
  virtual std::vector<TCustomCommandClass> UsedCommandClasses() const { return {}; }
  // The track shows commands of AClass (nullptr: any). A track that names no classes may show
  // any through its own lists, so it answers true.
  bool ShowsCommandClass(TCustomCommandClass AClass) const;
  // Draws one command in the range (base: a frame in the track colours, its comment, then the
  // command's own Paint for each of its layers).
  virtual void PaintCommand(TCustomCommand* ACommand, QPainter* SpurGraph);
  // Next, painted right after ACommand from List, covers every pixel ACommand would paint (base:
  // never). Such a command is passed over: a dense view draws each pixel once, not once per command.
  virtual bool PaintedOverBy(TCommandList* /*List*/, TCustomCommand* /*ACommand*/, TCustomCommand* /*Next*/) {
    return false;
  }
  // Where a command is drawn and hit (base: its time span over the track's height).
  virtual QRect CommandRect(TCustomCommand* ACommand);
  virtual void PaintTrackBackground(QPainter* SpurGraph, const QRect& ClipRect);
  // The background type of the whole track: selected, current or normal.
  TBackgroundType TrackBackgroundType() const;
  // The background type of the header panel (base: current, selected or normal).
  virtual TBackgroundType CalcHeaderPanelBackgroundType() const;
  // Paints one band (the track, or the marked area over it) in the pictures of Type: the body
  // stretched over Band, the top edge 2 pixels high, the bottom edge ending at Band's bottom.
  static void DrawBackgroundImages(QPainter* Graphics, TBackgroundType Type, const QRect& Band);
  virtual void PaintHeaderPanel(QPainter* Graphics);
  virtual void HeaderPanelMouseDown(QMouseEvent* Event);
  virtual void HeaderPanelMouseMove(QMouseEvent* Event);
  // The track's own keys ("Type" is written by whoever writes the section).
  virtual void WriteData(TSectionItemDatei& Datei, const QString& Section);
  virtual void LoadData(TSectionItemDatei& Datei, const QString& Section);
  // The timeline's edit mode changed.
  virtual void SpurBearbeitungsModusChanged();
  // Height for kind 0 minimum, 1 standard, 2 big.
  virtual int32_t PredefinedTrackHeight(int32_t Kind) const;
  // Inserts a command for a dropped file at Position and moves Position to where the next
  // dropped file goes; false when the track has no command for such a file (the base has none).
  virtual bool InsertFileAtPosition(const QString& FileName, int64_t& Position);
  virtual void DisplaySettings();
  virtual void DisplayStatus();
  virtual void Enable_Track(bool Value);
  virtual bool GetTrackEnabled() const { return FEnabled; }

  // ---- drag and drop (Source: the dropped data; X, Y in the track) ----
  // True when the drop would be taken.
  virtual bool DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y);
  virtual bool DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y);
  // The drag left the track without a drop.
  virtual void DragLeaveEvent() {}
  void AssignDragDropEventHandlers();
  // Takes files by either mechanism; the basic drop flag chooses which.
  void UpdateDragDropRegistration() override;
  TFileDropMechanism DropMechanism() const { return FDropMechanism; }
  // Starts dragging the selected commands (their GUIDs) out of the track.
  virtual void StartDragEvent();

  // ---- mapping ----
  int32_t PositionToPixel(int64_t Position, bool UseLastPaintValues = false) const override;
  int64_t PixelToPosition(int32_t Pixel, bool UseLastPaintValues = false) const override;
  // Positions per pixel.
  double SamplesPerPixel() const;
  static bool IsPointInRect(const QPoint& P, const QRect& R);

  // ---- mouse editing ----
  TMehrSpurmodus GetMehrSpurModus() const { return FMehrSpurModus; }
  void SetMehrSpurModus(TMehrSpurmodus Value);
  TMehrSpurmodus NextMehrSpurModus() const { return FNextMehrSpurModus; }
  void SetNextMehrSpurModus(TMehrSpurmodus Value) { FNextMehrSpurModus = Value; }
  // The horizontal move since the last mouse position as a delta for the anchor BasePos,
  // snapped to commands, the locator and the area; true when the delta is not 0.
  bool CalcDeltaX(TCustomCommand* ACommand, int64_t BasePos, int64_t& DeltaX, int64_t NewBasePos,
                  bool SnapExcludeSelected, bool SnapExcludeCommandsInProgress);
  // The mouse position becomes the pixel of BasePos (vertical unchanged); MoveMouse also moves
  // the screen pointer.
  void SetMausPosXToBasePos(int64_t BasePos, bool MoveMouse);
  void SetMausPos(const QPoint& P);
  // The command of List under P: within PixelTolerance of its time span, or on what it draws
  // beyond it (a marker wider than its time).
  TCustomCommand* FindCommandAtPos(TCommandList* List, const QPoint& P, int32_t PixelTolerance);
  // Whether the command's own hit test takes P and P lies within PixelTolerance of the
  // rectangle it reports as drawn.
  bool OnDrawnExtent(TCustomCommand* ACommand, const QPoint& P, int32_t PixelTolerance);
  // The command under P on this track's lists becomes the store's current one; nullptr: none.
  TCustomCommand* TakeCommandAt(const QPoint& P);
  // The store's current command when it is on this track and under the pointer (under the
  // store's lock).
  TCustomCommand* ActualCommandAtMouse();
  int32_t DefaultCursor() const { return FDefaultCursor; }
  void SetDefaultCursor(int32_t CursorNr);

  // ---- header panel and painting ----
  void RedrawHeaderPanel();
  void Refresh() override;
  // Repaints the pixel columns X1..X2 (for the commands of AClass; nullptr: all).
  virtual void NeuZeichnen(int32_t X1, int32_t X2, TCustomCommandClass AClass = nullptr);
  // Repaints the position range Pos1..Pos2 (for the commands of AClass; nullptr: all).
  void InvalidatePositionRange(int64_t Pos1, int64_t Pos2, TCustomCommandClass AClass = nullptr);
  void Swap_EnableAssignedDevice();
  // Asks for a new track name (timed dialog) and shows it; false on Cancel.
  bool InputNewTrackName();
  QString TrackName() const { return FTrackName; }
  void SetTrackName(const QString& Value);
  // The name field of the header panel (made once; later calls return it).
  QLabel* CreateTrackNameField();
  TCommandList* GetTrackCommandList(TCustomCommandClass AClass, int32_t AAddress, bool Create);
  // Paints the commands of List that lie between FromPos and ToPos.
  void PaintCommandList(TCommandList* List, int64_t FromPos, int64_t ToPos, QPainter* SpurGraph);
  // Renders the track's client area into Target (size of the track); used by the paint
  // event, the screenshot and the benchmarks.
  void RenderTrack(QPainter* Painter, const QRect& ClipRect);
  bool ContainsSelectedCommands() const { return FContainsSelectedCommands; }
  void ContainsSelectedCommandsUpdate();

  static void DrawAnfasser(QPainter* Canvas, int32_t X, int32_t Y, TAnfasserAlignMethod Align,
                           const QImage* Bitmap = nullptr);
  static void DrawShadowedText(QPainter* Canvas, const QRect& R, int32_t X, int32_t Y, const QString& Text,
                               int32_t Size, bool HeaderPanel, const QColor& Colour);
  static void DrawImageStretched(QPainter* Graphics, const QImage& Picture, int32_t X1, int32_t Y1,
                                 int32_t X2, int32_t Y2, bool Mirrored);
  // Draws one line at HeaderPanel_TextY, shortened with "..." to end at HeaderTextRight, and
  // moves it down a line.
  void HeaderPanel_TextOut(QPainter* Graphics, const QString& Text);
  // Draws Text in the painter's font, shortened with "..." to fit Place, and keeps the rectangle
  // it took.
  void HeaderPanel_DrawText(QPainter* Graphics, const QRect& Place, int Flags, const QString& Text);
  // Where the header's text lines end (base: its right edge less a margin).
  virtual int32_t HeaderTextRight() const;

  // A text of the header as the operator sees it, in the header's pixels.
  struct THeaderText {
    QString Text;
    QRect Rect;
  };
  // The texts the last paint drew (with the painter's font metrics), then those of the labels and
  // buttons on the header as they show now.
  QList<THeaderText> HeaderTexts() const;

  // ---- fields (the timeline and the command classes read them) ----
  TMehrSpurControl* FMSControl;
  TSpurPanel* FSpurPanel = nullptr;
  THeaderPanel* HeaderPanel = nullptr;
  QLabel* TrackSymbol = nullptr;
  QLabel* AddressField = nullptr;
  QLabel* TrackNameField = nullptr;
  QToolButton* EnabledButton = nullptr;
  QString FHint;
  QString HeaderPanelHintText;
  int32_t FAddress = 0;
  int32_t FTrackIndex = -1;
  bool FTrackSelected = false;
  bool FEnabled = true;
  int32_t MausKeysOld = 0;
  int32_t MausToCommandYOffset = 0;
  bool XAutoScrolling = false;
  // Pixels of the visible range at the last paint.
  int32_t StartPixel = 0;
  int32_t EndPixel = 0;
  int32_t LengthPixel = 0;
  QRect SpurClipRect;
  int32_t HeaderPanel_TextY = 0;
  QList<THeaderText> FPaintedHeaderTexts;
  // Commands handed to PaintCommand in the last paint (shows that only visible ones are).
  int32_t LastPaint_CommandsPainted = 0;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void dragLeaveEvent(QDragLeaveEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

  TCommandListmanager* Store() const;
  // Updates the mouse fields from an event.
  void TakeMouse(const QPoint& P, Qt::MouseButtons Buttons);
  // Mouse up of an edit: records the after step and ends the mode.
  void FinishMouseEdit();
  // What a mouse edit in Mode does becomes the track's hint: Now (a press, a drag's step, a
  // release) hands it to the hint window and the status bar at once, else it comes up as the
  // track's hint once the pointer rests; msmIdle takes it away again at once. Every track's
  // drags and hovers pass here.
  void ShowModeHint(TMehrSpurmodus Mode, bool Now = true);
  // The hint of the handle under the pointer while no button is held (none on a locked track).
  void ShowHoverHint(bool Now);

  const TSpurControlClassInfo* FClassInfo;
  TMehrSpurmodus FMehrSpurModus = msmIdle;
  TMehrSpurmodus FNextMehrSpurModus = msmIdle;
  int32_t FDefaultCursor = 0;
  QString FTrackName;
  bool FContainsSelectedCommands = false;
  std::optional<TUndoStep> FEditStep;  // the running mouse edit's undo step, from its first change
  QString FModeHint;  // the mode hint last handed to the hint window, empty when none stands
  TFileDropMechanism FDropMechanism = fdmNone;
  QPointer<THeaderPanel> FHeaderPanelGuard;

 private:
  friend class TMehrSpurControl;
};

// The panel of one track in the timeline: header panel on the left, track on the right.
class TSpurPanel : public QWidget {
  Q_OBJECT
 public:
  TSpurPanel(TCustomSpurControl* ATrack, QWidget* AParent);
  TCustomSpurControl* Track() const { return FTrack; }
  // Kind 0 minimum, 1 standard, 2 big; AllSelected also sizes every other selected track.
  void SetPredefinedTrackHeight(int32_t Kind, bool AllSelected);
  void Setze_Height(int32_t Height);
  void LayoutChildren(int32_t HeaderPanelWidth);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TCustomSpurControl* FTrack;
};
