#pragma once
// The popup menus of the wave tracks and their commands: a wave reference's ("Edit...",
// "Unselect", "Split at locator", "Auto volume reduction", "Show in wave-editor", grouping, the
// zoom block, the clipboard), a volume point's ("Edit..", "Unselect", grouping, the clipboard), the track's own (its edit modes, the "Area" submenu, the macro
// and clipboard entries, the wave export) and its header's (sizes, selection, the track
// configurator). Each menu is prepared when it opens and works on the active tab's timeline.
// Main thread only.

#include "audio_tracks/WaveSpurControl.h"

#include <QObject>
#include <QPointer>

class QAction;
class TActionManager_Main;
class QMenu;
class QWidget;
class TCustomCommand;
class TMehrSpurControl;
class TMehrspurEditorProjekte;

class TMehrspurEditorWaveMenus final : public QObject, public IWaveTrackMenus {
  Q_OBJECT
 public:
  TMehrspurEditorWaveMenus(QWidget* Owner, TMehrspurEditorProjekte& Projekte);

  // Prepares and opens (without waiting) the menu for Command, or the track's menu without one.
  void PopupMenu(TWaveSpurControl* Track, TCustomCommand* Command, const QPoint& GlobalPos) override;
  void HeaderPopupMenu(TWaveSpurControl* Track, const QPoint& GlobalPos) override;
  // The track's menu gets the main window's "Area" submenu and its macro and clipboard entries
  // (disabled where the main action is); the command menus their group and clipboard items.
  void AddMainActions(const TActionManager_Main& Actions);
  // The track configurator the header's "Add / Remove tracks..." opens.
  QAction* ConfigureTracksAction = nullptr;

  // A current command holds the locator strictly inside it.
  bool CanSplitActual_Command() const;
  void MI_WRCommand_SplitatlocatorClick();
  void MI_WRCommand_AutoFadeDownClick();

  QMenu* PopupMenu_WaveReferenceCommand = nullptr;
  QMenu* PopupMenu_WaveVolumeCommand = nullptr;
  QMenu* PopupMenu_WaveSpur = nullptr;
  QMenu* PopupMenu_HeaderPanel_WaveSpur = nullptr;
  // The menu opened last (nullptr before the first).
  QMenu* ShownMenu = nullptr;

 private:
  TMehrSpurControl* Timeline() const;
  TCustomCommand* ActualCommand() const;
  // The title becomes the command's description; the items are enabled by the selection.
  void PrepareCommandPopupMenu(QMenu* Menu, TCustomCommand* Command);
  void PrepareWaveReferenceCommandPopup(TCustomCommand* Command);
  void PrepareWaveSpurPopup();
  QMenu* MakeMenu(const QString& Name, const QString& Title);
  QAction* AddItem(QMenu* Menu, const QString& Caption, void (TMehrspurEditorWaveMenus::*Handler)());
  QAction* AddModeItem(QMenu* Menu, const QString& Caption, int32_t Mode);
  void EditActual();
  void UnselectAll();
  // The header's track gets the inverse of its selection; with Tracks, every track the filter
  // accepts gets it.
  void SelectTracks(bool AllTracks, bool OnlyOwnClass);

  QPointer<TWaveSpurControl> FHeaderTrack;
  QAction* FConfigureItem = nullptr;

  TMehrspurEditorProjekte& FProjekte;
  QAction* FSplitItem = nullptr;
  QAction* FAutoFadeDownItem = nullptr;
};

// The timeline asks its services whether the selected command may start the automatic fade-down:
// a selected wave reference may. The main meters' level is read from the active tab of Projekte.
// Wraps the services installed before; Remove puts them back.
void InstallWaveEditModeServices(TMehrspurEditorProjekte* Projekte);
void RemoveWaveEditModeServices();
