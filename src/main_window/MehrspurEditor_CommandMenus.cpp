/*
 * Builds the editor's context menus for tracks, commands and track headers once, in the
 * constructor, and adapts them each time one is requested. TrackPopupMenu and HeaderPopupMenu take
 * the request, MenuFor and HeaderMenuFor choose a menu by command class or track kind and bring
 * titles, checks and enabled states up to date, and the menu is then shown. Many entries simply
 * trigger a named action of the main window, while the others look up the timeline, the actual
 * command or the header track at the moment of the click. FHeaderTrack links the two halves of a
 * header menu: HeaderMenuFor stores it and the handlers read it later. The largest handler cuts or
 * splits a streaming command at the locator, in undo steps.
 */
#include "main_window/MehrspurEditor_CommandMenus.h"

#include "timeline/TrackMenuHelpers.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_EditingRules.h"
#include "main_window/MehrspurEditor_Projekte.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_StreamInfos.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/MainWindowLog.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Step.h"
#include "timeline/Control_Manager.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_SceneDevice.h"

#include <QAction>
#include <QMenu>

#include <cmath>

namespace {
// Dynamic property that holds an entry's edit mode; Prepare passes this name to
// EnableCommandItems, so entries and helper must agree on it.
constexpr const char* kModeProperty = "lvEditMode";
constexpr const char* kRoleProperty = "lvRole";

// Compares class names up the parent chain, so classes derived from the control track match as
// well. A null track gives an empty chain and false.
bool IsControlTrack(const TCustomSpurControl* Track) {
  for (const TSpurControlClassInfo* c = Track ? Track->ClassInfo() : nullptr; c != nullptr; c = c->ClassParent())
    if (c->ClassName() == QLatin1String("TControlSpurControl")) return true;
  return false;
}
}  // namespace

// The order of the calls is the order of the entries, and other code counts on positions: action 0
// of each popup menu is its title, which Prepare, PrepareLoadObject and HeaderMenuFor rewrite. The
// window must already have its named actions, because AddActionItem looks them up here and only
// once.
TMehrspurEditorCommandMenus::TMehrspurEditorCommandMenus(TFormMehrspurEditor* Window) : QObject(Window), FWindow(Window) {
  PopupMenu_CustomSpur = MakeMenu(QStringLiteral("PopupMenu_CustomSpur"), QStringLiteral("- Locator-track -"));
  AddModeItem(PopupMenu_CustomSpur, QStringLiteral("Normal editing"), SBM_Normal);
  AddTrackBlock(PopupMenu_CustomSpur);

  PopupMenu_ControlSpur = MakeMenu(QStringLiteral("PopupMenu_ControlSpur"), QStringLiteral("- Control-track -"));
  AddModeItem(PopupMenu_ControlSpur, QStringLiteral("Normal editing"), SBM_Normal);
  AddActionItem(PopupMenu_ControlSpur, QStringLiteral("Insert single commands"), QStringLiteral("Action_EditMode_lumaVISO_InsertSingleCommand"));
  AddActionItem(PopupMenu_ControlSpur, QStringLiteral("Insert control command"), QStringLiteral("Action_EditMode_InsertControlCommands"));
  AddTrackBlock(PopupMenu_ControlSpur);

  PopupMenu_LumaVISOSpur = MakeMenu(QStringLiteral("PopupMenu_LumaVISOSpur"), QStringLiteral("- lumaVISO-track -"));
  AddModeItem(PopupMenu_LumaVISOSpur, QStringLiteral("Normal editing"), SBM_Normal);
  AddActionItem(PopupMenu_LumaVISOSpur, QStringLiteral("Insert a single command"), QStringLiteral("Action_EditMode_lumaVISO_InsertSingleCommand"))
      ->setToolTip(QStringLiteral("Insert one command into any subtrack"));
  AddActionItem(PopupMenu_LumaVISOSpur, QStringLiteral("Insert a group of commands"), QStringLiteral("Action_EditMode_lumaVISO_InsertGroupOfCommands"))
      ->setToolTip(QStringLiteral("Insert a group of commands in any group of subtracks"));
  AddActionItem(PopupMenu_LumaVISOSpur, QStringLiteral("Insert all commands (complete status)"),
                QStringLiteral("Action_EditMode_lumaVISO_InsertCompleteStatus"))
      ->setToolTip(QStringLiteral("Insert one command into each subtrack (mostly used to reset the status of the track)"));
  AddTrackBlock(PopupMenu_LumaVISOSpur);

  PopupMenu_ControlCommand = MakeMenu(QStringLiteral("PopupMenu_ControlCommand"), QStringLiteral("- Control command - "));
  AddCommandBlock(PopupMenu_ControlCommand, true);
  PopupMenu_LumaVISO_SetStatusCommand =
      MakeMenu(QStringLiteral("PopupMenu_LumaVISO_SetStatusCommand"), QStringLiteral("- Set-status command - "));
  AddCommandBlock(PopupMenu_LumaVISO_SetStatusCommand, true);

  QMenu* load = PopupMenu_LumaVISO_LoadImageCommand =
      MakeMenu(QStringLiteral("PopupMenu_LumaVISO_LoadImageCommand"), QStringLiteral("- Load-object command - "));
  // Has to run before the streaming block is inserted. It leaves 0 title, 1 separator, 2
  // "Edit...", 3 "Unselect", 4 separator, and the block goes in front of number 4. A new entry
  // near the top of AddCommandBlock would shift that place.
  AddCommandBlock(load, true);
  // The streamingMEDIA block goes after "Edit..." and "Unselect".
  QAction* before = load->actions().value(4);
  // The order in FStreamingItems matters: 0 is the separator, 1 the caption, and the five playable
  // entries follow. PrepareLoadObject picks out the caption by index 1.
  FStreamingItems << load->insertSeparator(before);
  QAction* title = new QAction(QStringLiteral("- streamingMEDIA:"), load);
  load->insertAction(before, title);
  FStreamingItems << title;
  // The numbers are the Mode values that streamingMEDIA_PlayFromOrSplitAtLocator distinguishes; a
  // new entry needs a case there too.
  const std::pair<const char*, int32_t> modes[] = {{"Play from locator - cut@front", 0},
                                                   {"Play from locator - cut@end", 1},
                                                   {"Play from locator - no cut", -1},
                                                   {"Split at locator - cut", 2},
                                                   {"Split at locator - blend using fade-out time", 3}};
  for (const auto& [caption, mode] : modes) {
    auto* a = new QAction(QString::fromLatin1(caption), load);
    load->insertAction(before, a);
    // The mode is copied into the handler, since the loop variable is gone by the time the entry
    // is clicked.
    connect(a, &QAction::triggered, this, [this, m = mode] { streamingMEDIA_PlayFromOrSplitAtLocator(m); });
    FStreamingItems << a;
  }
  load->addSeparator();
  connect(load->addAction(QStringLiteral("Reload object")), &QAction::triggered, this, [this] { Reload_SelectedCommands(false); });
  load->actions().last()->setToolTip(QStringLiteral("Reload the object (if screen is enabled)"));
  connect(load->addAction(QStringLiteral("Rebuild image(s)")), &QAction::triggered, this, [this] { Reload_SelectedCommands(true); });
  load->actions().last()->setToolTip(
      QStringLiteral("Re-calculate the used image(s) of this object (cached image(s)) and then reload"));

  PopupMenu_HeaderPanel_CustomSpur =
      MakeMenu(QStringLiteral("PopupMenu_HeaderPanel_CustomSpur"), QStringLiteral("- Locator-track-header -"));
  AddHeaderBlock(PopupMenu_HeaderPanel_CustomSpur, QString());
  PopupMenu_HeaderPanel_ControlSpur =
      MakeMenu(QStringLiteral("PopupMenu_HeaderPanel_ControlSpur"), QStringLiteral("- Control-track header -"));
  AddHeaderBlock(PopupMenu_HeaderPanel_ControlSpur, QString());
  PopupMenu_HeaderPanel_LumaVISOSpur =
      MakeMenu(QStringLiteral("PopupMenu_HeaderPanel_LumaVISOSpur"), QStringLiteral("- lumaVISO-track-header -"));
  // The camera block goes in ahead of the header block but after MakeMenu, so the title stays
  // action 0.
  AddCameraBlock(PopupMenu_HeaderPanel_LumaVISOSpur);
  AddHeaderBlock(PopupMenu_HeaderPanel_LumaVISOSpur, QStringLiteral("(un)select all lumaVISO-tracks"));
}

// Clears the global hook only while it still points to this object; a hook that has since been set
// to another object is left alone.
TMehrspurEditorCommandMenus::~TMehrspurEditorCommandMenus() {
  if (&TrackMenusHook() == this) SetTrackMenusHook(nullptr);
}

// Asked afresh on each call instead of being kept, so handlers follow the timeline currently
// assigned. The result can be null and callers have to check it.
TMehrSpurControl* TMehrspurEditorCommandMenus::Timeline() const { return FWindow->Projekte().AssignedMehrSpurControl(); }

// Null when there is no timeline, no store or no actual command.
TCustomCommand* TMehrspurEditorCommandMenus::ActualCommand() const {
  TMehrSpurControl* t = Timeline();
  return t && t->Store() ? t->Store()->ActualCommand() : nullptr;
}

// Each menu starts with a disabled title and a separator, so its first usable entry has index 2.
// The window is the parent and deletes the menu.
QMenu* TMehrspurEditorCommandMenus::MakeMenu(const QString& Name, const QString& Title) {
  auto* m = new QMenu(FWindow);
  m->setObjectName(Name);
  QAction* title = m->addAction(Title);
  title->setEnabled(false);
  title->setProperty(kRoleProperty, QStringLiteral("title"));
  m->addSeparator();
  return m;
}

// Ties an entry to the main window's action of that name. If there is no such action the entry is
// still created, but disabled, so callers can go on to set a tooltip, shortcut or property on the
// result without a null check.
QAction* TMehrspurEditorCommandMenus::AddActionItem(QMenu* Menu, const QString& Caption, const QString& Name) {
  QAction* a = Menu->addAction(Caption);
  QAction* main = FWindow->Action(Name);
  a->setEnabled(main != nullptr);
  if (main != nullptr) connect(a, &QAction::triggered, main, &QAction::trigger);
  return a;
}

// The mode travels with the entry as a property, to be read back under kModeProperty.
QAction* TMehrspurEditorCommandMenus::AddModeItem(QMenu* Menu, const QString& Caption, int32_t Mode) {
  QAction* a = Menu->addAction(Caption);
  a->setCheckable(true);
  a->setProperty(kModeProperty, Mode);
  return a;
}

void TMehrspurEditorCommandMenus::AddTrackBlock(QMenu* Menu) {
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Rectangle select"), QStringLiteral("Action_Commands_Select_WithinMouseRectangle"))
      ->setProperty(kModeProperty, int32_t(SBM_SelectRect));
  QMenu* area = Menu->addMenu(QStringLiteral("Area"));
  const std::pair<const char*, const char*> areaItems[] = {
      {"Create new...", "Action_Area_CreateWithTheMouse"}, {"Mark all", "Action_Area_EntireProject"},
      {"Start to zero", "Action_Area_StartTo0"},           {"End to project length", "Action_Area_EndToEndOfProject"},
      {"End to locator", "Action_Area_EndToLocator"},      {"Start to locator", "Action_Area_StartToLocator"},
      {"Unmark", "Action_Area_Remove"}};
  for (const auto& [caption, name] : areaItems) AddActionItem(area, QString::fromLatin1(caption), QString::fromLatin1(name));
  // Marks "Create new..." with its edit mode by position, so that entry has to stay first in
  // areaItems.
  area->actions().first()->setProperty(kModeProperty, int32_t(SBM_MarkArea));
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Save as macro..."), QStringLiteral("Action_Edit_SaveAsMacro"));
  AddActionItem(Menu, QStringLiteral("Cut"), QStringLiteral("Action_Edit_Cut"));
  AddActionItem(Menu, QStringLiteral("Copy"), QStringLiteral("Action_Edit_Copy"));
  AddActionItem(Menu, QStringLiteral("Paste"), QStringLiteral("Action_Edit_Paste"));
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Delete"), QStringLiteral("Action_Edit_Delete"));
}

void TMehrspurEditorCommandMenus::AddCommandBlock(QMenu* Menu, bool CutCopies) {
  connect(Menu->addAction(QStringLiteral("Edit...")), &QAction::triggered, FWindow, [this] { FWindow->EditActualCommand(); });
  // Timeline and command are looked up when the entry is clicked, not when the menu is built,
  // because one menu serves all commands of its kind.
  connect(Menu->addAction(QStringLiteral("Unselect")), &QAction::triggered, this,
          [this] { trackmenus::UnselectCommand(Timeline(), ActualCommand()); });
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Group"), QStringLiteral("Action_Edit_Group"))->setShortcut(QKeySequence(Qt::Key_G));
  AddActionItem(Menu, QStringLiteral("Total UnGroup"), QStringLiteral("Action_Edit_TotalUngroup"));
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Save as macro..."), QStringLiteral("Action_Edit_SaveAsMacro"));
  // In these menus "Cut" only copies: the command stays.
  AddActionItem(Menu, QStringLiteral("Cut"), CutCopies ? QStringLiteral("Action_Edit_Copy") : QStringLiteral("Action_Edit_Cut"));
  AddActionItem(Menu, QStringLiteral("Copy"), QStringLiteral("Action_Edit_Copy"));
  AddActionItem(Menu, QStringLiteral("Paste"), QStringLiteral("Action_Edit_Paste"));
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Delete"), QStringLiteral("Action_Edit_Delete"));
}

// An empty OwnClassCaption leaves out the entry that toggles only tracks of the header track's
// class. The handlers read FHeaderTrack when clicked, so HeaderMenuFor must have run before the
// menu is shown.
void TMehrspurEditorCommandMenus::AddHeaderBlock(QMenu* Menu, const QString& OwnClassCaption) {
  trackmenus::AddSizeItems(Menu, this, [this] { return FHeaderTrack; });
  connect(Menu->addAction(QStringLiteral("fit to window")), &QAction::triggered, this,
          [this] { FWindow->TracksToFitPanelsWindow(FHeaderTrack); });
  Menu->addSeparator();
  connect(Menu->addAction(QStringLiteral("(un)select track")), &QAction::triggered, this, [this] {
    if (FHeaderTrack) FHeaderTrack->SetTrackSelected(!FHeaderTrack->GetTrackSelected());
  });
  // The handlers below copy this small lambda; it holds nothing but this, so it stays usable after
  // the function has returned.
  const auto selectAll = [this](bool OwnClass) { trackmenus::ToggleTracksSelected(Timeline(), FHeaderTrack, OwnClass); };
  connect(Menu->addAction(QStringLiteral("(un)select all tracks")), &QAction::triggered, this, [selectAll] { selectAll(false); });
  if (!OwnClassCaption.isEmpty())
    connect(Menu->addAction(OwnClassCaption), &QAction::triggered, this, [selectAll] { selectAll(true); });
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Add / Remove tracks..."), QStringLiteral("Action_Tracks_Configure"));
}

// Qt flips the check mark of a checkable entry on each click, whether or not the handler did
// anything. PrepareCameraItems therefore sets all the marks anew from the camera's real state
// before each showing.
void TMehrspurEditorCommandMenus::AddCameraBlock(QMenu* Menu) {
  const auto item = [&](const char* Caption, const char* Hint, auto Handler) {
    QAction* a = Menu->addAction(QString::fromLatin1(Caption));
    a->setToolTip(QString::fromLatin1(Hint));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, Handler);
    return a;
  };
  // Works even while the manager is not enabled; the other camera entries do nothing then.
  FCameraActual = item("Actual camera", "Make this camera the actual one", [this] {
    TLumaVISOManager* e = GlobalLumaVISOManager.load();
    TLumaVISO_SceneDevice* d = e && FHeaderTrack ? e->SceneDevice(FHeaderTrack->FAddress) : nullptr;
    if (!d) return;
    e->SetLumaVISO_ActiveSceneDevice(d);
    if (TMehrSpurControl* t = Timeline()) t->Invalidate_Tracks();
  });
  Menu->addSeparator();
  // A toggle. If user control is active it is switched off and the active camera stays as it is;
  // otherwise the header's camera becomes the active one first and control is then switched on.
  // Unlike WithHeaderCamera, it does not return to the previous camera.
  FCameraUser = item("Camera actually controlled by user", "Activate User-Camera-Control for this camera", [this] {
    TLumaVISOManager* e = GlobalLumaVISOManager.load();
    TLumaVISO_SceneDevice* d = e && FHeaderTrack ? e->SceneDevice(FHeaderTrack->FAddress) : nullptr;
    if (!d || !e->Enabled()) return;
    if (e->UserCameraControlActive()) {
      e->SetUserCameraControlActive(false);
    } else {
      e->SetLumaVISO_ActiveSceneDevice(d);  // stays the actual camera
      e->SetUserCameraControlActive(true);
    }
    if (TMehrSpurControl* t = Timeline()) t->Invalidate_Tracks();
  });
  FCameraSynced = item("Camera synchronized to project (default)", "Camera is controled by project (default)",
                       [this] { WithHeaderCamera([](TLumaVISOManager& E) { E.ActiveCameraToShowPosition(); }); });
  // Step is a plain function pointer, so the inner lambda must not capture anything; all it needs
  // comes in through E.
  FCameraFree = item("Camera free", "Camera is controlled by user inputs", [this] {
    WithHeaderCamera([](TLumaVISOManager& E) {
      E.SetUserCameraControlActive(true);
      E.ActiveCameraToFreeCameraMode();
    });
  });
  FCameraInitial = item("Camera at initial position",
                        "If checked, the actual camera is at initial-position.     If clicked: Camera is set to free "
                        "mode and initial position",
                        [this] { WithHeaderCamera([](TLumaVISOManager& E) { E.ActiveCameraToInitialPosition(); }); });
  Menu->addSeparator();
}

// The manager's camera calls name no device and go by the active one, so the header's camera is
// made active just for the step. With camera 1 active and the header of track 3 clicked, 3 is
// active during Step and 1 again afterwards. Does nothing without a device for the track or while
// the manager is not enabled.
void TMehrspurEditorCommandMenus::WithHeaderCamera(void (*Step)(TLumaVISOManager&)) {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  TLumaVISO_SceneDevice* d = e && FHeaderTrack ? e->SceneDevice(FHeaderTrack->FAddress) : nullptr;
  if (!d || !e->Enabled()) return;
  TLumaVISO_SceneDevice* before = e->LumaVISO_ActiveSceneDevice();
  e->SetLumaVISO_ActiveSceneDevice(d);
  Step(*e);
  e->SetLumaVISO_ActiveSceneDevice(before);
  if (TMehrSpurControl* t = Timeline()) t->Invalidate_Tracks();
}

void TMehrspurEditorCommandMenus::PrepareCameraItems() {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  TLumaVISO_SceneDevice* d = e && FHeaderTrack ? e->SceneDevice(FHeaderTrack->FAddress) : nullptr;
  TLumaVISO_SceneDevice* actual = e ? e->LumaVISO_ActiveSceneDevice() : nullptr;
  // All entries are reset first, so a track without a scene device leaves through the return below
  // with everything unchecked and disabled.
  for (QAction* a : {FCameraActual, FCameraUser, FCameraSynced, FCameraFree, FCameraInitial}) {
    a->setChecked(false);
    a->setEnabled(d != nullptr);
  }
  if (!d) return;
  const bool isActual = actual == d;
  const bool free = d->GetFreeCameraMode();
  // Needs all three: user control on, this camera free, and this camera the actual one.
  // "Synchronized" and "free" below are exact opposites.
  FCameraUser->setChecked(e->UserCameraControlActive() && free && isActual);
  FCameraSynced->setChecked(!free);
  FCameraFree->setChecked(free);
  FCameraInitial->setChecked(d->CameraHasInitialStatus());
  // Copied at each showing, so the menu follows when the main action's shortcut changes.
  if (QAction* a = FWindow->Action(QStringLiteral("Action_lumaVISO_FreeCameraMode_Toggle"))) FCameraUser->setShortcut(a->shortcut());
  if (QAction* a = FWindow->Action(QStringLiteral("Action_lumaVISO_ActualCamera_EnabledSyncronizedToProject")))
    FCameraSynced->setShortcut(a->shortcut());
  // The caption describes the actual camera, which need not be the one of this header. With camera
  // 1 actual and free without user control, the header of camera 3 shows "Actual camera [1]
  // [free]"; the number is left out when both are the same.
  QString caption = isActual || !actual ? QStringLiteral("Actual camera")
                                         : QStringLiteral("Actual camera [") + QString::number(actual->GetAddress()) + QLatin1Char(']');
  if (actual) {
    if (e->UserCameraControlActive() && actual->GetFreeCameraMode()) caption += QStringLiteral(" [Controlled-Camera]");
    else if (actual->GetFreeCameraMode()) caption += QStringLiteral(" [free]");
    else caption += QStringLiteral(" [synced to project]");
  }
  FCameraActual->setText(caption);
  FCameraActual->setChecked(isActual);
  // The camera that is already the actual one shows a check and cannot be chosen again.
  FCameraActual->setEnabled(!isActual);
}

// A command decides the menu before the track is looked at; any command that is neither a control
// command nor one of the two load commands gets the set-status menu. Without a command the track
// decides. Null means that no menu is shown.
QMenu* TMehrspurEditorCommandMenus::MenuFor(TCustomSpurControl* Track, TCustomCommand* Command) {
  QMenu* menu = nullptr;
  if (Command != nullptr) {
    if (dynamic_cast<TControlCommand*>(Command) != nullptr)
      menu = PopupMenu_ControlCommand;
    else if (dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(Command) != nullptr ||
             dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(Command) != nullptr)
      menu = PopupMenu_LumaVISO_LoadImageCommand;
    else
      menu = PopupMenu_LumaVISO_SetStatusCommand;
  } else if (IsControlTrack(Track)) {
    // Tested ahead of the kind numbers, so a control track gets this menu whatever kind it
    // reports.
    menu = PopupMenu_ControlSpur;
  } else if (TrackKindOfTrack(Track) == 4) {
    menu = PopupMenu_LumaVISOSpur;
  } else if (TrackKindOfTrack(Track) == 0) {
    menu = PopupMenu_CustomSpur;
  }
  // PCOM and DMX tracks come with their models.
  if (menu == nullptr) return nullptr;
  if (menu == PopupMenu_LumaVISO_LoadImageCommand) PrepareLoadObject(Command);
  Prepare(menu, Command);
  return menu;
}

QMenu* TMehrspurEditorCommandMenus::HeaderMenuFor(TCustomSpurControl* Track) {
  // Stored before a menu is chosen, because PrepareCameraItems below and the handlers after a
  // click work on this track.
  FHeaderTrack = Track;
  QMenu* menu = IsControlTrack(Track)           ? PopupMenu_HeaderPanel_ControlSpur
                : TrackKindOfTrack(Track) == 4 ? PopupMenu_HeaderPanel_LumaVISOSpur
                : TrackKindOfTrack(Track) == 0 ? PopupMenu_HeaderPanel_CustomSpur
                                               : nullptr;
  if (menu == nullptr) return nullptr;
  TMehrSpurControl* t = Timeline();
  const QList<QAction*> items = menu->actions();
  // The entry is found by its text, so its caption in AddHeaderBlock and the text searched for
  // here must change together. The search runs backwards because the entry is added last.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if ((*it)->text().contains(QStringLiteral("Add / Remove"))) {
      (*it)->setEnabled(t != nullptr && !t->EditingLocked());
      break;
    }
  if (menu == PopupMenu_HeaderPanel_LumaVISOSpur && Track != nullptr)
    menu->actions().first()->setText(QStringLiteral("- lumaVISO-track[") + QString::number(Track->FAddress) + QStringLiteral("]-header -"));
  if (menu == PopupMenu_HeaderPanel_LumaVISOSpur) PrepareCameraItems();
  return menu;
}

void TMehrspurEditorCommandMenus::TrackPopupMenu(TCustomSpurControl* Track, TCustomCommand* Command, const QPoint& GlobalPos) {
  if (QMenu* m = MenuFor(Track, Command)) {
    // Remembered before showing; popup() returns at once while the menu stays open. A track
    // without a menu leaves the former value in place.
    ShownMenu = m;
    m->popup(GlobalPos);
  }
}

void TMehrspurEditorCommandMenus::HeaderPopupMenu(TCustomSpurControl* Track, const QPoint& GlobalPos) {
  if (QMenu* m = HeaderMenuFor(Track)) {
    ShownMenu = m;
    m->popup(GlobalPos);
  }
}

// Neither argument is passed on: the window edits its own actual command.
void TMehrspurEditorCommandMenus::EditCommand(TCustomSpurControl*, TCustomCommand*) { FWindow->EditActualCommand(); }

// Only command menus get a new title, from the command's description; track menus come with a null
// command and keep the one they were built with.
void TMehrspurEditorCommandMenus::Prepare(QMenu* Menu, TCustomCommand* Command) {
  if (Command != nullptr) Menu->actions().first()->setText(QStringLiteral("- ") + Command->CommandDescription(false) + QStringLiteral(" -"));
  trackmenus::EnableCommandItems(Menu, Timeline(), kModeProperty);
}

// Both kinds of load command share one menu, so each branch must undo what the other did: a
// modifier hides the streaming block, an object has to make it visible again.
void TMehrspurEditorCommandMenus::PrepareLoadObject(TCustomCommand* Command) {
  QMenu* m = PopupMenu_LumaVISO_LoadImageCommand;
  TMehrSpurControl* t = Timeline();
  if (auto* load = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(Command)) {
    m->actions().first()->setText(QStringLiteral("- Load-object command -"));
    // Both ends count as inside: with positions 100 to 300, a locator at 100 or at 300 still
    // enables the entries.
    const bool inside = t != nullptr && load->MinPosition() <= t->Locator() && t->Locator() <= load->MaxPosition();
    for (QAction* a : FStreamingItems) {
      a->setVisible(true);
      // Item 1 is the block's caption and stays disabled in any case.
      a->setEnabled(inside && a != FStreamingItems[1]);
    }
  } else {
    m->actions().first()->setText(QStringLiteral("- Load-modifier-image command -"));
    for (QAction* a : FStreamingItems) a->setVisible(false);
  }
}

// Both comparisons are strict, so that each part keeps some length: with start 100 and duration
// 200, locators from 101 to 299 qualify, while 100 or 300 would leave one part empty.
bool TMehrspurEditorCommandMenus::CanSplitActual_Command() const {
  TMehrSpurControl* t = Timeline();
  TCustomCommand* c = ActualCommand();
  return t != nullptr && c != nullptr && c->StartZeit() < t->Locator() && t->Locator() < c->StartZeit() + c->Dauer();
}

// Rebuild is handed on to each selected load command; selected commands of other classes are
// passed over.
void TMehrspurEditorCommandMenus::Reload_SelectedCommands(bool Rebuild) {
  TMehrSpurControl* t = Timeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  TStoreAccess access(store, false);
  if (!access) return;
  for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i) {
    TCustomCommand* c = store->GetSelectedCommands(i);
    if (auto* object = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(c))
      object->Reload(Rebuild, true);
    else if (auto* modifier = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(c))
      modifier->Reload(Rebuild);
  }
}

// Mode -1 changes only the play position, 0 moves the start to the locator, 1 shortens the end, 2
// and 3 split. Take start 100, duration 400, locator 200, play position 50 and rate 1: the new
// position is 150. Mode 0 then gives 200 to 500 and mode 1 gives 100 to 400, both playing from
// 150. Mode 2 leaves 100 to 200 and adds 200 to 500 playing from 150.
void TMehrspurEditorCommandMenus::streamingMEDIA_PlayFromOrSplitAtLocator(int32_t Mode) {
  TMehrSpurControl* t = Timeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  TStoreAccess access(store, true);
  if (!access) return;
  auto* c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(store->ActualCommand());
  TQMT_StreamingMediaDataObject* media = c ? c->StreamingMediaDataObject() : nullptr;
  if (media == nullptr) return;
  const bool video = media->StreamVideo(), audio = media->StreamAudio();
  if (!video && !audio) {
    MultitrackEditorLog(QStringLiteral(": No streams found -> nothing done..."));
    return;
  }
  QString name;
  // The text serves as the undo caption and the log prefix. An unknown mode leaves here, before
  // anything has changed.
  switch (Mode) {
    case 0: name = QStringLiteral("streamingMEDIA: Play from locator - cut@front"); break;
    case 1: name = QStringLiteral("streamingMEDIA: Play from locator - cut@end"); break;
    case 2: name = QStringLiteral("streamingMEDIA: Split at locator - cut"); break;
    case 3: name = QStringLiteral("streamingMEDIA: Split at locator - blend"); break;
    case -1: name = QStringLiteral("streamingMEDIA: Play from locator - no cut"); break;
    default:
      MultitrackEditorLog(QStringLiteral("streamingMEDIA: Play from/split at locator - unknown mode -> nothing done..."));
      return;
  }
  const int64_t S = c->StartZeit(), D = c->Dauer(), L = t->Locator();
  const int64_t delta = L - S;
  const double rate = media->PlaybackRate();
  // The media position that plays at the locator. Timeline distance is scaled by the rate: play
  // position 50, distance 100 and rate 2 give 250.
  const int64_t P = std::llround(double(media->PlayFromPos()) + double(delta) * rate);
  const TQMT_MediaStreamInfos* vInfo = video ? media->VideoSourceStreamInfos() : nullptr;
  const TQMT_MediaStreamInfos* aInfo = audio ? media->AudioSourceStreamInfos() : nullptr;
  const int64_t vDur = vInfo ? vInfo->Duration() : 0, aDur = aInfo ? aInfo->Duration() : 0;
  // A duration below 1 counts as unknown and sets no limit. One fitting stream is enough: with 100
  // of video and 300 of audio, position 200 passes because of the audio.
  const bool fitsStream = (video && (vDur < 1 || P < vDur)) || (audio && (aDur <= 0 || P < aDur));
  // A play-to position below 1 means that no end is set; otherwise the new position must lie
  // before it.
  if (P < 1 || !fitsStream || !(media->PlayToPos() < 1 || P < media->PlayToPos())) {
    MultitrackEditorLog(name + QStringLiteral(": Parameters out of range -> nothing done..."));
    return;
  }
  int32_t dy = 0;
  if (Mode == -1) {
    TUndoStep step(store, name);
    media->SetPlayFromPos(P);
  } else if (Mode == 0 || Mode == 1) {
    const TMehrSpurmodus how = Mode == 0 ? msmMoveStartZeit : msmMoveDauer;
    c->UpdateCommandsInProgressList(c, how);
    TUndoStep step(store, name);
    media->SetPlayFromPos(P);
    // Moving the start goes forward by delta, while moving the end takes the same amount off the
    // duration.
    int64_t dx = Mode == 0 ? delta : -delta;
    store->ProcessCommandsInProgress(c, how, dx, dy);
    // The drag rules may narrow the step; the command itself must land where the locator says.
    if (Mode == 0 && c->StartZeit() != L) c->SetStartZeit(L);
    // Must follow the correction of the start, since the duration is worked out from it. Mode 0
    // keeps the old end: start 200 and end 500 give 300. Mode 1 ends delta earlier: start 100 and
    // end 400 also give 300.
    if (c->StartZeit() + c->Dauer() != (Mode == 0 ? S + D : S + D - delta)) c->SetDauer((Mode == 0 ? S + D : S + D - delta) - c->StartZeit());
  } else {
    TCustomSpurControl* base = t->ActualSpurControl ? t->ActualSpurControl : t->PopupSpur;
    const TSpurControlClass objectTrack = c->ClassType()->SpurControlClass();
    TCustomSpurControl* found = nullptr;
    // Selected tracks are searched first, and all tracks only if none of them fits.
    if (base != nullptr)
      for (bool onlySelected : {true, false}) {
        TFindTrackData data;
        found = t->FindFirstTrack(base, objectTrack, data, false, onlySelected, true, false);
        // Each search is closed before the loop is left, whether or not it found a track.
        t->FindTrackClose(data);
        if (found != nullptr) break;
      }
    auto* target = dynamic_cast<TCustomSubTracksSpurControl*>(found);
    // Covers both no track found and a track without subtracks. This comes before the first undo
    // step, so the old command is still untouched.
    if (target == nullptr) {
      MultitrackEditorLog(name + QStringLiteral(": No track for new command found -> nothing done..."));
      return;
    }
    const int64_t E = S + D;
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // The fade-out of the old command is looked for with the fade commands of the visual tracks.
    TProjektSettingsClass* settings = gmm != nullptr ? gmm->ProjectSettings : nullptr;
    // The overlap of the two parts: the new command starts B before the locator while the old one
    // still ends at it. It is 0 for a plain cut, and also for a blend when no project settings are
    // available.
    const int64_t B = Mode == 2 || settings == nullptr ? 0 : int64_t(settings->ProjectSettings.ACC_ImageFadeTime) * 10'000;
    store->ClearCommandsInProgress(nullptr);
    c->UpdateCommandsInProgressList(c, msmMoveDauer);
    {
      TUndoStep step(store, name + QStringLiteral(" [1/3 Adjusting existing command]"));
      // Negative, as the end moves back to the locator: 200 - 500 = -300 in the example above.
      int64_t dx = L - E;
      store->ProcessCommandsInProgress(c, msmMoveDauer, dx, dy);
      if (c->StartZeit() + c->Dauer() != L) c->SetDauer(L - c->StartZeit());
    }
    store->UnSelectAll();
    TLumaVISOObjectLoadObjectCommand* n = nullptr;
    {
      TUndoStep step(store, name + QStringLiteral(" [2/3 Inserting new command]"));
      TCustomCommand* created = target->CreateSubtrackCommand(c->ClassType(), target->FAddress, L - B, false, false,
                                                              true, int32_t(ivEditor), true);
      // Two separate tests: created decides whether the undo step is kept, n whether the rest can
      // go on, since that needs a load-object command.
      n = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(created);
      if (created == nullptr) step.Drop();  // nothing was inserted: no step, nothing left open
    }
    if (n == nullptr) {
      MultitrackEditorLog(name + QStringLiteral(": Insert new command FAILED -> break..."));
      return;
    }
    store->ClearCommandsInProgress(nullptr);
    n->UpdateCommandsInProgressList(n, msmMoveDauer);
    {
      TUndoStep step(store, name + QStringLiteral(" [3/3 Adjusting new command]"));
      // Measured from the length the new command was actually created with. Created at 200 with
      // duration 50, it needs 250 more to reach the old end at 500.
      int64_t dn = E - (n->StartZeit() + n->Dauer());
      store->ProcessCommandsInProgress(n, msmMoveDauer, dn, dy);
      if (n->StartZeit() + n->Dauer() != E) n->SetDauer(E - n->StartZeit());
      n->LoadReferenceDataFromCommand(c, false);
      // Set after the data has been taken over from the old command, so that this position is the
      // one that remains. It goes back by the overlap: with position 150, overlap 20 and rate 1
      // the new part starts at 130 and reaches 150 at the locator, in step with the old one.
      if (TQMT_StreamingMediaDataObject* nm = n->StreamingMediaDataObject())
        nm->SetPlayFromPos(P - std::llround(double(B) * rate));
    }
    store->UnSelectAll();
    // The old, shortened command ends up as the selected one, not the new part.
    store->Select(c);
  }
  t->Invalidate_Tracks();
}
