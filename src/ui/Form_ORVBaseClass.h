#pragma once
// The root of every form, tool window and dialog: file drop, drop shadow, bounds saved per
// form in the global settings file, activation record, the idle step and the session-end
// forwarding; with the process-wide form settings (shadows, timeline colours, modal-loop
// counter, mouse-button codes). Main thread only unless a line says otherwise.

#include "core/ORV_ThemeManager.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QGraphicsDropShadowEffect;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// How a drop target takes files from the shell: plain file drops (the basic mode, which also
// works between processes of different priority) or the full drag-and-drop protocol. Both
// deliver the files; the basic drop flag only chooses between them.
enum TFileDropMechanism { fdmNone, fdmFileDrop, fdmOLEDrop };
// The mechanism the program-wide basic drop flag chooses.
TFileDropMechanism FileDropMechanismInForce();

// A drop target inside a form (a timeline track) that registers again when the flag changes.
class IDragDropRegistration {
 public:
  virtual ~IDragDropRegistration() = default;
  virtual void UpdateDragDropRegistration() = 0;
};

class TFormORVBaseClass : public QWidget {
  Q_OBJECT
 public:
  explicit TFormORVBaseClass(QWidget* AOwner = nullptr, Qt::WindowFlags Flags = Qt::Window);
  ~TFormORVBaseClass() override;

  virtual void FormCreate(QObject* Sender);
  virtual void FormActivate(QObject* Sender);
  // Leaves CanClose as it is.
  virtual void FormCloseQuery(QObject* Sender, bool& CanClose);
  virtual void FormClose(QObject* Sender, TCloseAction& Action);
  // Called for every window when the program shuts down.
  virtual void FormWillBeClosed();
  // IdleTime in program-clock ms.
  virtual void IdleAction(QObject* Sender, int64_t IdleTime);
  virtual void ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint);
  virtual int QueryEndSession();  // answers 1
  virtual int EndSession();       // answers 0

  // The session-end handlers of every window: forwarded to the main form while the
  // session-end flag is clear and the main form is a TFormORV; else the base answers.
  static int HandleQueryEndSession();
  static int HandleEndSession();

  // ---- drop shadow ----
  void SetShowWindowShadow(bool Value);
  void ShowWindowShadow(bool Value) { SetShowWindowShadow(Value); }
  bool GetShowWindowShadow() const { return FShowWindowShadow; }
  // Nested: every DisableShadow needs its EnableShadow.
  void DisableShadow();
  void EnableShadow();
  // Creates, fits or removes the shadow according to the global and the form's settings.
  void AdaptShadowForm();
  bool ShadowActive() const { return FShadowEffect != nullptr; }
  // Per-window values in place of the global ones.
  void SetOwnShadowSettings(bool UseOwn, int Alpha, int Rounding, int Width);

  // ---- bounds, saved per form ----
  // Section "Window Bounds", key prefix the form's name (object name, else class name).
  virtual QString BoundsKey() const;
  void SaveBounds();
  // False when nothing usable was stored; bounds off every screen are not applied.
  bool RestoreBounds();

  // ---- file drop ----
  void SetAcceptDroppedFiles(bool Value);
  bool AcceptDroppedFiles() const { return FAcceptDroppedFiles; }
  // Registers the form (when it takes files) and every drop target inside it by the
  // program-wide basic drop flag.
  void UpdateDragDropRegistration();
  TFileDropMechanism DropMechanism() const { return FDropMechanism; }

  // The rectangle that shows all children of Control (in Control's coordinates).
  static QRect CalcNeededSizeForControl(const QWidget* Control);

  int64_t LastActivationClock() const { return FLastActivationClock; }
  // Hidden by a screen-only or hide command or by its own close; arrangements keep it hidden.
  bool FIsHiddenByWindowManager = false;

 protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  // The widget that carries the shadow effect of a frameless form: its first child widget.
  virtual QWidget* ShadowHost() const;
  // Moves the form from the list of windows to the list of dialogs.
  void RegisterAsDialog();

 private:
  bool FShowWindowShadow = true;
  int FShadowDisableCount = 0;
  bool FOwnShadowSettings = false;
  int FOwnShadowAlpha = 100, FOwnShadowRounding = 16, FOwnShadowWidth = 8;
  bool FShadowUnsupportedLogged = false;
  QGraphicsDropShadowEffect* FShadowEffect = nullptr;
  bool FAcceptDroppedFiles = false;
  TFileDropMechanism FDropMechanism = fdmNone;
  bool FBoundsRestored = false;
  int64_t FLastActivationClock = -1;
  QRect FLastIdleBounds;
  bool FIsDialog = false;
};

// Registered windows (without dialogs) and dialogs, in creation order.
QList<TFormORVBaseClass*> ORVFormsList();
QList<TFormORVBaseClass*> ORVDialogsList();
// Shutdown: calls FormWillBeClosed of every registered window and dialog.
void AllFormsWillBeClosed();
// Frees every registered dialog (later, from the event loop).
void ReleaseORVDialogs();
// The form that was activated last; nullptr when none.
TFormORVBaseClass* LastActivatedORVForm();

// ---- process-wide form settings ----

// Read from "Global Settings" by the first form of the process ("ShowORVFormWindowShadows").
bool ShowFormWindowShadows();
void SetShowFormWindowShadows(bool Value);
uint8_t ShadowAlpha();
uint8_t ShadowRounding();
uint8_t ShadowWidth();
// Store the low byte of the value.
void SetShadowAlpha(int Value);
void SetShadowRounding(int Value);
void SetShadowWidth(int Value);
void AdaptAllShadowForms();

// The program-wide basic file-drop flag (on by default); setting it registers every form,
// dialog and drop target inside them again.
bool BasicFileDropEnabled();
void SetBasicFileDropEnabled(bool Value);

// The timeline colours, packed colours with red in the low byte.
extern int32_t CmdColor_UnSelected;
extern int32_t CmdColor_Selected_Normal;
extern int32_t CmdColor_Selected_DurationZero;
extern int32_t clStreamingMedia_Duration;
extern int32_t clAudioGraphicData_Master;
extern int32_t clAudioGraphicData_Channels;
extern int32_t clFont_InTrack;
extern int32_t clFont_InTrackShadow;
extern int32_t clFont_InHeaderPanel;
extern int32_t clFont_InHeaderPanelShadow;
extern int32_t clFont_InHeaderPanelShadowSurround;
extern int32_t clFont_InHeaderPanelSubtrack;
extern int32_t clFont_InHeaderPanelSubtrackHighlighted;
extern int32_t clLocator;
int32_t GetORVColor(TThemeColor Which);
void SetORVColor(TThemeColor Which, int32_t Color);
// Reads the colours and shadow values of "Global Settings" (at start).
void LoadStyleAndColorSettings();
// Writes "Application_Style", the shadow values and the colour keys (at exit).
void SaveStyleAndColorSettings();

// A system colour constant (top byte 255, a negative value) -> its current RGB value from
// the active style's palette; any other value unchanged.
int32_t ColorToRGBValue(int32_t Color);
// The packed colour (system colours resolved) as a QColor.
QColor ColorToQColor(int32_t Color);
// The highlight colour the styles draw with: the palette's highlight brought to 50..80 %
// brightness. Recomputed by RGBColorAdjustBrightness.
int32_t HighlightColorAdjusted();
void RGBColorAdjustBrightness();

// Modal dialogs, popup menus and settings dialogs raise the counter while they run (any
// thread). Returns the value before the change.
int32_t SetModalLoopActive(bool Active);
bool IsModalLoopActive();

// Key codes of the primary and secondary mouse button (1 and 2, swapped when the system
// swaps the buttons).
extern int PrimaryMouseButton_VK;
extern int SecondaryMouseButton_VK;
void UpdateMouseButtonSwap();

// The program-wide window-rectangle adjuster; empty at start (bounds used unchanged).
using TAdjustDialogRectProc = std::function<QRect(QWidget* Form, const QRect& Proposed)>;
extern TAdjustDialogRectProc AdjustDialogRectProc;
QRect AdjustDialogRect(QWidget* Form, const QRect& Proposed);
