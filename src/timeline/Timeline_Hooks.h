#pragma once
// The timeline folder's services for the command model.

// Installs the timelines as the command model's view of tracks and timelines (the project's
// ITimelineHook, ISpurControlHook, IStoreTimelineHook and IMehrSpurControlHook). Start-up
// installs them once, tests around each case; Remove restores the neutral defaults.
void InstallTimelineHooks();
void RemoveTimelineHooks();

class QPoint;
class TCustomCommand;
class TCustomSpurControl;

// The popup menus of the tracks, their commands and their header panels, and the editor dialogs
// of the commands, are the main window's; until it installs them a right or double click opens
// nothing.
struct ITrackMenusHook {
  virtual ~ITrackMenusHook() = default;
  // Command: the command under the click (now the store's current command); nullptr on free
  // track space. GlobalPos: where the menu opens.
  virtual void TrackPopupMenu(TCustomSpurControl* /*Track*/, TCustomCommand* /*Command*/, const QPoint& /*GlobalPos*/) {}
  virtual void HeaderPopupMenu(TCustomSpurControl* /*Track*/, const QPoint& /*GlobalPos*/) {}
  // A double click on Command (now the store's current command): its editor dialog.
  virtual void EditCommand(TCustomSpurControl* /*Track*/, TCustomCommand* /*Command*/) {}
};
void SetTrackMenusHook(ITrackMenusHook* Hook);
ITrackMenusHook& TrackMenusHook();
