#pragma once
// The popup menus of the D-AVE and DMX tracks, of their header panels and of the D-AVE
// commands. They wrap the timeline's menu hook the main window installed: a right click on a
// device track or its header opens these menus, everything else goes on to the wrapped hook.
// Items run the main window's actions by name (clipboard, grouping, insert modes) and work on
// the active tab's timeline. Main thread only.

#include "timeline/Timeline_Hooks.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TCustomCommand;
class TCustomSpurControl;
class TMehrSpurControl;

// The ten insert-mode actions of the device tracks: action name, caption, mode.
struct TDeviceInsertModeAction {
  const char* Name;
  const char* Caption;
  int32_t Mode;
};
const std::vector<TDeviceInsertModeAction>& DeviceInsertModeActions();

class TDeviceTrackMenus final : public QObject, public ITrackMenusHook {
  Q_OBJECT
 public:
  using TActionFinder = std::function<QAction*(const QString&)>;
  using TTimelineFinder = std::function<TMehrSpurControl*()>;
  // Owner: the window the menus open over; the menus are freed with this object.
  TDeviceTrackMenus(QWidget* Owner, TActionFinder FindAction, TTimelineFinder ActiveTimeline);
  ~TDeviceTrackMenus() override;

  // The hook that gets every other track's clicks and all double clicks (may be nullptr).
  ITrackMenusHook* Inner = nullptr;

  void TrackPopupMenu(TCustomSpurControl* Track, TCustomCommand* Command, const QPoint& GlobalPos) override;
  void HeaderPopupMenu(TCustomSpurControl* Track, const QPoint& GlobalPos) override;
  void EditCommand(TCustomSpurControl* Track, TCustomCommand* Command) override;
  // The prepared menu a click on Track (and Command) opens; nullptr when Track is no device track.
  QMenu* MenuFor(TCustomSpurControl* Track, TCustomCommand* Command);
  QMenu* HeaderMenuFor(TCustomSpurControl* Track);

  // The D-AVE-device settings for DevNr (-1: the header track's address from its popup, else
  // device 0) on the first page, the transport stopped first; refused while playing. True when
  // the dialog was shown.
  bool CallDeviceSettings(int32_t DevNr);
  // A type scan of DevNr (-1: every D-AVE track); only while stopped. Nothing goes on the bus.
  void ScanDevices(int32_t DevNr);
  // Every selected transport becomes relative (or absolute); no undo step.
  void SetSelectedTransportsRelative(bool Relative);
  // F9 / F10: the D-AVE devices' global standby switched over (ZeroPosition: the magazines go
  // to 0 when it comes on); a second toggle within a second is ignored (false).
  bool PCOM_ToggleStandby(bool ZeroPosition);
  // The program clock in ms (tests drive it).
  std::function<int64_t()> ClockMS;
  // The transport stopped around the standby switch (its status returned) and put back, and
  // stopped before the settings dialog (installed by the program; tests count the calls).
  std::function<int32_t()> StopTransport;
  std::function<void(int32_t Status)> RestoreTransport;
  // The current command's curve (Which: 0 fade, 1 flash-up, 2 flash-down) in the curve editor,
  // whose window comes to the front.
  void ShowCurveInCurveEditor(int32_t Which);
  // Selected fades lose their curve; selected flashes the curves the operator picks (asked once,
  // Cancel keeps them). True when an undo step was recorded (only with a flash selected).
  bool RemoveCurvesOfSelected();

  QMenu* PopupMenu_ProjektorSpur = nullptr;
  QMenu* PopupMenu_DMXSpur = nullptr;
  QMenu* PopupMenu_HeaderPanel_PCOMDeviceSpur = nullptr;
  QMenu* PopupMenu_HeaderPanel_DMXSpur = nullptr;
  QMenu* PopupMenu_PCOMDeviceLampCommand = nullptr;
  QMenu* PopupMenu_PCOMDeviceFlashCommand = nullptr;
  QMenu* PopupMenu_PCOMDeviceTransportCommand = nullptr;
  QMenu* PopupMenu_PCOMDeviceShutterCommand = nullptr;
  QMenu* PopupMenu_PCOMDeviceStandbyCommand = nullptr;
  QMenu* PopupMenu_PCOMDeviceRelaisCommand = nullptr;
  // The menu opened last (nullptr before the first).
  QMenu* ShownMenu = nullptr;

 private:
  QMenu* MakeMenu(const QString& Name, const QString& Title);
  QAction* AddActionItem(QMenu* Menu, const QString& Caption, const QString& Name);
  QAction* AddModeItem(QMenu* Menu, const QString& Caption, int32_t Mode, const QString& ActionName);
  void AddClipboardBlock(QMenu* Menu, bool CutCopies);
  void AddCommandBlock(QMenu* Menu, bool CutCopies, bool Zoom = false);
  void AddAreaMenu(QMenu* Menu);
  void AddZoomBlock(QMenu* Menu);
  void AddHeaderBlock(QMenu* Menu, const QString& OwnClassCaption);
  void Prepare(QMenu* Menu, TCustomCommand* Command);
  TCustomCommand* ActualCommand() const;

  QPointer<QWidget> FOwner;
  std::vector<QPointer<QMenu>> FMenus;
  TActionFinder FFindAction;
  TTimelineFinder FActiveTimeline;
  QPointer<TCustomSpurControl> FHeaderTrack;
  QPointer<TCustomSpurControl> FPopupTrack;
  QAction* FPCOMConfigureItem = nullptr;
  QAction* FDMXConfigureItem = nullptr;
  int64_t AllowedNextTime_PCOMStandbyToggle = 0;
  bool FStandbyToggled = false;
  QAction* FRemoveCurveItem = nullptr;
  QAction* FShowCurveItem = nullptr;
  QAction* FRemoveCurvesItem = nullptr;
  std::array<QAction*, 3> FShowFlashCurveItems{};
};

// Wraps the menu hook installed now (the main window's); Remove puts it back when the wrapper
// is still the one installed.
void InstallDeviceTrackMenus(QWidget* Owner, TDeviceTrackMenus::TActionFinder FindAction,
                             TDeviceTrackMenus::TTimelineFinder ActiveTimeline);
void RemoveDeviceTrackMenus();
// The installed menus (nullptr before the install).
TDeviceTrackMenus* DeviceTrackMenus();
