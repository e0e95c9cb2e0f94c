#pragma once
// The popup menus of the tracks other than the wave tracks, of their commands and of their
// header panels: the locator, control and visual tracks, the control, set-status and
// load-object commands. Each menu is prepared when it opens and works on the active tab's
// timeline; the items run the main window's actions. Main thread only.

#include "timeline/Timeline_Hooks.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>

class QAction;
class QMenu;
class TCustomCommand;
class TCustomSpurControl;
class TFormMehrspurEditor;
class TLumaVISOManager;
class TMehrSpurControl;

class TMehrspurEditorCommandMenus final : public QObject, public ITrackMenusHook {
  Q_OBJECT
 public:
  explicit TMehrspurEditorCommandMenus(TFormMehrspurEditor* Window);
  // Takes itself out of the timeline's hook when it is the one installed.
  ~TMehrspurEditorCommandMenus() override;

  void TrackPopupMenu(TCustomSpurControl* Track, TCustomCommand* Command, const QPoint& GlobalPos) override;
  void HeaderPopupMenu(TCustomSpurControl* Track, const QPoint& GlobalPos) override;
  void EditCommand(TCustomSpurControl* Track, TCustomCommand* Command) override;
  // The menu a click on Track (and Command) opens, prepared; nullptr for none.
  QMenu* MenuFor(TCustomSpurControl* Track, TCustomCommand* Command);
  QMenu* HeaderMenuFor(TCustomSpurControl* Track);

  // The locator lies strictly inside the current command.
  bool CanSplitActual_Command() const;
  // Mode -1 play from the locator without cut, 0 cut at the front, 1 cut at the end, 2 split,
  // 3 split blending over the fade-out time; refusals only go to the log.
  void streamingMEDIA_PlayFromOrSplitAtLocator(int32_t Mode);
  // "Reload object" (Rebuild false) and "Rebuild image(s)".
  void Reload_SelectedCommands(bool Rebuild);

  QMenu* PopupMenu_CustomSpur = nullptr;
  QMenu* PopupMenu_ControlSpur = nullptr;
  QMenu* PopupMenu_LumaVISOSpur = nullptr;
  QMenu* PopupMenu_ControlCommand = nullptr;
  QMenu* PopupMenu_LumaVISO_SetStatusCommand = nullptr;
  QMenu* PopupMenu_LumaVISO_LoadImageCommand = nullptr;
  QMenu* PopupMenu_HeaderPanel_CustomSpur = nullptr;
  QMenu* PopupMenu_HeaderPanel_ControlSpur = nullptr;
  QMenu* PopupMenu_HeaderPanel_LumaVISOSpur = nullptr;
  // The menu opened last (nullptr before the first).
  QMenu* ShownMenu = nullptr;

 private:
  TMehrSpurControl* Timeline() const;
  TCustomCommand* ActualCommand() const;
  QMenu* MakeMenu(const QString& Name, const QString& Title);
  // An item that runs the main window's action Name (disabled when there is none).
  QAction* AddActionItem(QMenu* Menu, const QString& Caption, const QString& Name);
  QAction* AddModeItem(QMenu* Menu, const QString& Caption, int32_t Mode);
  void AddTrackBlock(QMenu* Menu);
  void AddCommandBlock(QMenu* Menu, bool CutCopies);
  void AddHeaderBlock(QMenu* Menu, const QString& OwnClassCaption);
  void AddCameraBlock(QMenu* Menu);
  // Checks and captions of the camera items for the header's track.
  void PrepareCameraItems();
  // Runs Step with the header track's camera active, then makes the one before active again.
  void WithHeaderCamera(void (*Step)(TLumaVISOManager&));
  // Title and the clipboard, group and edit items by the selection; mode items checked.
  void Prepare(QMenu* Menu, TCustomCommand* Command);
  void PrepareLoadObject(TCustomCommand* Command);

  TFormMehrspurEditor* FWindow;
  QPointer<TCustomSpurControl> FHeaderTrack;
  QList<QAction*> FStreamingItems;
  QAction* FCameraActual = nullptr;
  QAction* FCameraUser = nullptr;
  QAction* FCameraSynced = nullptr;
  QAction* FCameraFree = nullptr;
  QAction* FCameraInitial = nullptr;
};
