#pragma once
// User-interface pieces below the form classes: the translucent drag window of a docking
// tool window, the list of popup menus (owner drawing, menu-loop state), menu copying,
// menu and action shortcuts, guarded combo boxes, and a few drawing routines.
// Everything here runs on the main thread.

#include <QEvent>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>

class QAction;
class QImage;
class QKeyEvent;
class QListWidget;
class QMenu;
class QPainter;
class QWidget;

// ---- hooks of the main window ----

// Paints a menu's items the program's way (sets its style or delegate); default: native look.
using TMenuItemPainterHook = void (*)(QMenu* Menu);
void SetMenuItemPainterHook(TMenuItemPainterHook Hook);
// True when the action's only handler is the main window's placeholder; default: false.
using TPlaceholderHandlerHook = bool (*)(const QAction* Action);
void SetPlaceholderHandlerHook(TPlaceholderHandlerHook Hook);

// ---- drag window of a docking tool window ----

class TDragDockObjectEx_AlphaBlend {
 public:
  TDragDockObjectEx_AlphaBlend(QWidget* AControl, const QString& aCaption);
  virtual ~TDragDockObjectEx_AlphaBlend();
  TDragDockObjectEx_AlphaBlend(const TDragDockObjectEx_AlphaBlend&) = delete;
  TDragDockObjectEx_AlphaBlend& operator=(const TDragDockObjectEx_AlphaBlend&) = delete;

  // Form start-dock handler: a drag object for a form sender, else false and no object.
  static bool StartFormDock(QObject* Sender, TDragDockObjectEx_AlphaBlend*& DragObject);

  // Events go to the standard handling; nothing of its own.
  virtual bool WndProc(QEvent* Message);
  // Places and shows the drag window for the dock rectangle and the mouse position.
  virtual void DrawDragDockImage();
  virtual bool GetEraseWhenMoving() const { return false; }

  // Set by the docking code while dragging (screen coordinates).
  QRect DockRect;
  QPoint DragPos;
  QWidget* DragTarget = nullptr;
  bool Floating = false;

  QWidget* DragWindow() const { return FForm; }
  QWidget* OriginalForm() const;
  QPoint MouseToTopLeftOfFormOffset() const { return FMouseToTopLeftOfFormOffset; }

  static constexpr double kDragWindowOpacity = 100.0 / 255.0;

  // Ends the drag: without a target DockRect takes the drag window's bounds; frees the window.
  // The destructor calls it when the docking code has not.
  void BeforeDestruction();

 private:
  void AfterConstruction();

  QPointer<QObject> FPOriginalForm;  // QWidget; QObject keeps this header light
  QWidget* FForm = nullptr;
  QString FCaption;
  QWidget* mDragTarget = nullptr;
  QPoint FMouseToTopLeftOfFormOffset;
};

// ---- popup menus ----

// Event sent to the active window when a popup menu has closed (no handler is required).
constexpr int WM_ORV_MENU_CLOSED = 1298;
inline QEvent::Type MenuClosedEventType() { return QEvent::Type(QEvent::User + WM_ORV_MENU_CLOSED); }

using TNotifyEvent = void (*)(QObject* Sender);

// The program's list of popup menus. Adding makes a menu owner-drawn and watches it so that
// the menu-loop state follows its opening and closing.
class TExPopupList : public QObject {
  Q_OBJECT
 public:
  explicit TExPopupList(QObject* Parent = nullptr);
  ~TExPopupList() override;

  void Add(QMenu* Popup);
  void Remove(QMenu* Popup);
  QList<QMenu*> Items() const;
  int Count() const { return int(FList.size()); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void EnterMenuLoop();
  void ExitMenuLoop();

  QList<QPointer<QObject>> FList;  // the QMenus
  int FOpenMenus = 0;
};

// The process-wide list, created by the start-up code before the transport.
TExPopupList* PopupList();
void SetPopupList(TExPopupList* List);

bool MenuLoopActive();
void SetMenuLoopExitedEvent(TNotifyEvent Event);  // nullptr clears it
bool ComboListOpen();

void SetMenuOwnerDraw(QMenu* Menu);
void SetMenuItemOwnerDraw(QAction* Item);
bool IsMenuOwnerDrawn(const QMenu* Menu);
void SetAllPopupMenusOwnerDraw();

// The item's tag (the "Tag" property; 0 when unset).
int MenuItemTag(const QObject* Item);
void SetMenuItemTag(QObject* Item, int Tag);

// Copies Source's items (or Source itself when it has none) into Dest.
void CopyMenuItems(QMenu* Dest, QAction* Source, bool Clear, bool KeepTagged, bool AsSubmenus);
// Depth-first search of Item's sub-items for a leaf with this shortcut and a real handler.
bool ExecuteMenuShortCut(QAction* Item, const QKeySequence& ShortCut);
bool ExecuteMenuShortCut(QMenu* Menu, const QKeySequence& ShortCut);
// The first action in list order whose shortcut (or secondary shortcut) matches the key.
bool ExecuteActionShortCut(const QList<QAction*>* ActionList, const QKeyEvent* KeyMessage);

// Guards every combo box below Component (a box with its own drop-down handler, marked by
// the "ORVDropDownHandler" property, is left alone).
void HookComboBoxes(QObject* Component);
// The handler object of the guarded boxes; HookComboBoxes creates it when missing.
void CreateComboBoxHookHandler();
void FreeComboBoxHookHandler();

// ---- drawing ----

// Sets and returns the horizontal scroll extent: the widest item text + 10 pixels.
int SetListBoxHorizontalExtent(QListWidget* ListBox);

enum class TGPStatus { Ok = 0, GenericError = 1, InvalidParameter = 2 };
// Rectangle as left, top, right, bottom.
TGPStatus GPDrawImageRect(QPainter* Graphics, const QImage& Image, const QRect& Rect);
// The source is (0, 0, width − 1, height − 1) of the image.
TGPStatus GPDrawImageDestRect(QPainter* Graphics, const QImage& Image, int X, int Y, int Width,
                              int Height);

// Colours are 0xTTBBGGRR; a top byte of 0xFF names a system colour by its index.
uint32_t InvertColorRGB(uint32_t Color);
uint32_t ColorToRGB(uint32_t Color);

struct TColorFadeRecord {
  uint8_t StartTop = 0, StartBlue = 0, StartGreen = 0, StartRed = 0;
  uint8_t EndTop = 0, EndBlue = 0, EndGreen = 0, EndRed = 0;
  uint8_t CurrentTop = 0, CurrentBlue = 0, CurrentGreen = 0, CurrentRed = 0;
  uint32_t StartColor = 0;
  uint32_t EndColor = 0;
  uint32_t CurrentColor = 0;
  float Factor = 0.0f;
};

void ColorFade_Init(uint32_t StartColor, uint32_t EndColor, TColorFadeRecord& Fade);
void ColorFade_SetFactor(TColorFadeRecord& Fade, float Factor);
