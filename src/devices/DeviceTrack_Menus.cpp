/*
 * Supplies the context menus of D-AVE and DMX tracks, their headers and the D-AVE commands. The
 * menus are built once in the constructor; MenuFor and HeaderMenuFor choose one per request,
 * remember the track and let Prepare refresh titles, check marks and enabled states before it is
 * shown. Many items just trigger a main window action found by name, while the others work on the
 * active timeline, its actual command or the remembered track. Requests that fit no menu here go
 * on to Inner, the hook that was installed before, so InstallDeviceTrackMenus and
 * RemoveDeviceTrackMenus must keep that chain intact.
 */
#include "devices/DeviceTrack_Menus.h"

#include "platform/HookSlot.h"
#include "devices/DMX_SpurControl.h"
#include "devices/FlashCommandCurveSelector_DLG.h"
#include "devices/PCOMDeviceSettings_DLG.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCOM_SpurControl.h"
#include "devices/PCom_Manager.h"
#include "timeline/TrackMenuHelpers.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Curve_Manager.h"
#include "project/Undo_Step.h"
#include "timeline/MehrSpur_Component.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace {
// Dynamic properties on the menu items. They tie the builders to Prepare, which finds the items to
// check or to enable by these names.
constexpr const char* kModeProperty = "lvEditMode";
constexpr const char* kMainActionProperty = "lvMainAction";

// The only owner of the menus. The hook slot holds a plain pointer to the same object, so the slot
// has to be changed before this is reset.
std::unique_ptr<TDeviceTrackMenus> g_Menus;
}  // namespace

// The order matters: the constructor puts every entry but the last into the D-AVE menu and the
// last one into the DMX menu. A new D-AVE mode therefore belongs before the DMX entry.
const std::vector<TDeviceInsertModeAction>& DeviceInsertModeActions() {
  static const std::vector<TDeviceInsertModeAction> actions = {
      {"Action_EditMode_PCOM_InsertFadeCommands", "Insert fade commands", SBM_InsertPCOMFadeCommands},
      {"Action_EditMode_PCOM_InsertFadeCommandsWithTransport", "Insert fade commands with slide transport",
       SBM_InsertPCOMFadeCommandsWithTransport},
      {"Action_EditMode_PCOM_InsertFlashCommands", "Insert flash commands", SBM_InsertPCOMFlashCommands},
      {"Action_EditMode_PCOM_InsertTransportCommands", "Insert transport commands", SBM_InsertPCOMTransportCommands},
      {"Action_EditMode_PCOM_InsertShutterCommands", "Insert shutter commands", SBM_InsertPCOMShutterCommands},
      {"Action_EditMode_PCOM_InsertStandbyCommands", "Insert standby commands", SBM_InsertPCOMStandbyCommands},
      {"Action_EditMode_PCOM_InsertRelaisCommands", "Insert relays commands", SBM_InsertPCOMRelaisCommands},
      {"Action_EditMode_PCOM_InsertRS232Commands", "Insert RS232 / MIDI commands", SBM_InsertPCOMRS232Commands},
      {"Action_EditMode_PCOM_InsertIRCommands", "Insert IR commands", SBM_InsertPCOMIRCommands},
      {"Action_EditMode_DMX_InsertSingleCommand", "Insert DMX command", SBM_InsertDMXCommands_Single},
  };
  return actions;
}

TDeviceTrackMenus::TDeviceTrackMenus(QWidget* Owner, TActionFinder FindAction, TTimelineFinder ActiveTimeline)
    : FOwner(Owner), FFindAction(std::move(FindAction)), FActiveTimeline(std::move(ActiveTimeline)) {
  // A steady clock, so setting the computer's time can't shorten or stretch the pause in
  // PCOM_ToggleStandby. As a member it can be replaced by another time source.
  ClockMS = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  const auto& modes = DeviceInsertModeActions();
  PopupMenu_ProjektorSpur = MakeMenu(QStringLiteral("PopupMenu_ProjektorSpur"), QStringLiteral("- D-AVE-track -"));
  AddModeItem(PopupMenu_ProjektorSpur, QStringLiteral("Normal editing"), SBM_Normal, {})->setShortcut(QKeySequence(Qt::Key_N));
  // Stops before the last entry, which is the DMX mode: with ten entries i runs from 0 to 8.
  // Writing i + 1 < size() also avoids the wrap-around of size() - 1 on an empty list.
  for (size_t i = 0; i + 1 < modes.size(); ++i)
    AddModeItem(PopupMenu_ProjektorSpur, QString::fromLatin1(modes[i].Caption), modes[i].Mode, QString::fromLatin1(modes[i].Name));
  PopupMenu_ProjektorSpur->addSeparator();
  AddModeItem(PopupMenu_ProjektorSpur, QStringLiteral("Rectangle select"), SBM_SelectRect, {});
  AddAreaMenu(PopupMenu_ProjektorSpur);
  AddClipboardBlock(PopupMenu_ProjektorSpur, false);

  PopupMenu_DMXSpur = MakeMenu(QStringLiteral("PopupMenu_DMXSpur"), QStringLiteral("- DMX-track -"));
  AddModeItem(PopupMenu_DMXSpur, QStringLiteral("Normal editing"), SBM_Normal, {});
  AddModeItem(PopupMenu_DMXSpur, QString::fromLatin1(modes.back().Caption), modes.back().Mode, QString::fromLatin1(modes.back().Name));
  PopupMenu_DMXSpur->addSeparator();
  AddModeItem(PopupMenu_DMXSpur, QStringLiteral("Rectangle select"), SBM_SelectRect, {});
  AddAreaMenu(PopupMenu_DMXSpur);
  AddClipboardBlock(PopupMenu_DMXSpur, false);

  PopupMenu_HeaderPanel_PCOMDeviceSpur =
      MakeMenu(QStringLiteral("PopupMenu_HeaderPanel_PCOMDeviceSpur"), QStringLiteral("- D-AVE-track-header -"));
  AddHeaderBlock(PopupMenu_HeaderPanel_PCOMDeviceSpur, QStringLiteral("(un)select all D-AVE-tracks"));
  // AddHeaderBlock adds "Add / Remove tracks..." last, so it has to be fetched here, before the
  // separator and the scan item follow.
  FPCOMConfigureItem = PopupMenu_HeaderPanel_PCOMDeviceSpur->actions().last();
  PopupMenu_HeaderPanel_PCOMDeviceSpur->addSeparator();
  QAction* scan = PopupMenu_HeaderPanel_PCOMDeviceSpur->addAction(QStringLiteral("scan connected D-AVE-device"));
  scan->setShortcut(QKeySequence(Qt::Key_F11));
  connect(scan, &QAction::triggered, this, [this] { ScanDevices(FHeaderTrack ? FHeaderTrack->FAddress : -1); });
  QAction* settings = PopupMenu_HeaderPanel_PCOMDeviceSpur->addAction(QStringLiteral("device settings..."));
  settings->setShortcut(QKeySequence(Qt::Key_F12));
  // The -1 leaves the choice of the device to CallDeviceSettings, which takes the header's track
  // or device 0.
  connect(settings, &QAction::triggered, this, [this] { CallDeviceSettings(-1); });

  PopupMenu_HeaderPanel_DMXSpur = MakeMenu(QStringLiteral("PopupMenu_HeaderPanel_DMXSpur"), QStringLiteral("- DMX-track-header -"));
  AddHeaderBlock(PopupMenu_HeaderPanel_DMXSpur, QStringLiteral("(un)select all DMX-tracks"));
  FDMXConfigureItem = PopupMenu_HeaderPanel_DMXSpur->actions().last();

  PopupMenu_PCOMDeviceLampCommand = MakeMenu(QStringLiteral("PopupMenu_PCOMDeviceLampCommand"), QStringLiteral("- Fade lamp - "));
  AddCommandBlock(PopupMenu_PCOMDeviceLampCommand, false, true);
  PopupMenu_PCOMDeviceFlashCommand = MakeMenu(QStringLiteral("PopupMenu_PCOMDeviceFlashCommand"), QStringLiteral("- Flash lamp - "));
  AddCommandBlock(PopupMenu_PCOMDeviceFlashCommand, false, true);
  // The curve items go after "Edit..." and "Unselect".
  {
    // Index 4 is the separator behind "Unselect": title 0, separator 1, "Edit..." 2, "Unselect" 3.
    // A change in MakeMenu or AddCommandBlock moves it. value() gives nullptr for a missing index,
    // and Qt then appends the items at the end.
    QAction* before = PopupMenu_PCOMDeviceLampCommand->actions().value(4);
    FRemoveCurveItem = new QAction(QStringLiteral("Remove curve (all selected)"), PopupMenu_PCOMDeviceLampCommand);
    FShowCurveItem = new QAction(QStringLiteral("Show in curve-editor"), PopupMenu_PCOMDeviceLampCommand);
    PopupMenu_PCOMDeviceLampCommand->insertActions(before, {FRemoveCurveItem, FShowCurveItem});
    connect(FRemoveCurveItem, &QAction::triggered, this, [this] { RemoveCurvesOfSelected(); });
    connect(FShowCurveItem, &QAction::triggered, this, [this] { ShowCurveInCurveEditor(0); });
  }
  {
    // The same place as in the lamp menu, index 4. Both inserts below use the same anchor, so the
    // submenu lands behind the remove item.
    QAction* before = PopupMenu_PCOMDeviceFlashCommand->actions().value(4);
    FRemoveCurvesItem = new QAction(QStringLiteral("Remove curves (all selected)"), PopupMenu_PCOMDeviceFlashCommand);
    PopupMenu_PCOMDeviceFlashCommand->insertAction(before, FRemoveCurvesItem);
    connect(FRemoveCurvesItem, &QAction::triggered, this, [this] { RemoveCurvesOfSelected(); });
    auto* show = new QMenu(QStringLiteral("Show in curve-editor"), PopupMenu_PCOMDeviceFlashCommand);
    PopupMenu_PCOMDeviceFlashCommand->insertMenu(before, show);
    const char* captions[3] = {"fade-curve", "flash-up-curve", "flash-down-curve"};
    for (int32_t which = 0; which < 3; ++which) {
      FShowFlashCurveItems[size_t(which)] = show->addAction(QString::fromLatin1(captions[which]));
      // The index is captured by value and is the Which of ShowCurveInCurveEditor: 0 for the fade
      // curve, 1 for flash up, 2 for flash down. The captions have to keep this order.
      connect(FShowFlashCurveItems[size_t(which)], &QAction::triggered, this, [this, which] { ShowCurveInCurveEditor(which); });
    }
  }
  PopupMenu_PCOMDeviceTransportCommand =
      MakeMenu(QStringLiteral("PopupMenu_PCOMDeviceTransportCommand"), QStringLiteral("- Slide transport - "));
  AddCommandBlock(PopupMenu_PCOMDeviceTransportCommand, false);
  // The two transport items go after "Edit..." and "Unselect".
  QAction* before = PopupMenu_PCOMDeviceTransportCommand->actions().value(4);
  // Both items are inserted before the same separator, so "relative" ends up above "absolute".
  for (const bool relative : {true, false}) {
    auto* a = new QAction(relative ? QStringLiteral("Selected transports are relative") : QStringLiteral("Selected transports are absolute"),
                          PopupMenu_PCOMDeviceTransportCommand);
    PopupMenu_PCOMDeviceTransportCommand->insertAction(before, a);
    connect(a, &QAction::triggered, this, [this, relative] { SetSelectedTransportsRelative(relative); });
  }
  PopupMenu_PCOMDeviceShutterCommand =
      MakeMenu(QStringLiteral("PopupMenu_PCOMDeviceShutterCommand"), QStringLiteral("- Close shutter - "));
  AddCommandBlock(PopupMenu_PCOMDeviceShutterCommand, true);
  PopupMenu_PCOMDeviceStandbyCommand =
      MakeMenu(QStringLiteral("PopupMenu_PCOMDeviceStandbyCommand"), QStringLiteral("- Close shutter - "));
  AddCommandBlock(PopupMenu_PCOMDeviceStandbyCommand, true);
  PopupMenu_PCOMDeviceRelaisCommand =
      MakeMenu(QStringLiteral("PopupMenu_PCOMDeviceRelaisCommand"), QStringLiteral("- Switch relais - "));
  AddCommandBlock(PopupMenu_PCOMDeviceRelaisCommand, true);
}

// The menus are children of the owner widget, which may have been destroyed earlier and taken them
// along. The QPointers are null in that case and the delete does nothing; otherwise the menus
// would live on with the owner.
TDeviceTrackMenus::~TDeviceTrackMenus() {
  for (const QPointer<QMenu>& m : FMenus) delete m.data();
}

// Each menu starts with a disabled title at index 0 and a separator at index 1. Prepare writes the
// command's description into the first item, and the inserts at index 4 count on both.
QMenu* TDeviceTrackMenus::MakeMenu(const QString& Name, const QString& Title) {
  auto* m = new QMenu(FOwner.data());
  FMenus.emplace_back(m);
  m->setObjectName(Name);
  m->addAction(Title)->setEnabled(false);
  m->addSeparator();
  return m;
}

// The main window's action is looked up at each click and not stored, so it may be created or
// replaced after the menus were built. If it is missing or disabled, the click does nothing.
QAction* TDeviceTrackMenus::AddActionItem(QMenu* Menu, const QString& Caption, const QString& Name) {
  QAction* a = Menu->addAction(Caption);
  a->setProperty(kMainActionProperty, Name);
  connect(a, &QAction::triggered, this, [this, Name] {
    if (QAction* main = FFindAction ? FFindAction(Name) : nullptr; main != nullptr && main->isEnabled()) main->trigger();
  });
  return a;
}

// Qt toggles the check mark of a checkable item on each click, whatever mode results. The mark is
// therefore set anew from the timeline's mode in Prepare each time the menu is requested.
QAction* TDeviceTrackMenus::AddModeItem(QMenu* Menu, const QString& Caption, int32_t Mode, const QString& ActionName) {
  QAction* a = Menu->addAction(Caption);
  a->setCheckable(true);
  a->setProperty(kModeProperty, Mode);
  if (ActionName.isEmpty() && Mode == SBM_Normal) return a;  // shows the check mark only
  connect(a, &QAction::triggered, this, [this, Mode, ActionName] {
    // The main window's action keeps its last-insert button; without it the mode is set here.
    if (QAction* main = FFindAction && !ActionName.isEmpty() ? FFindAction(ActionName) : nullptr; main && main->isEnabled()) {
      main->trigger();
      return;
    }
    // Reached without an action name, and also when the main window's action is missing or
    // disabled. A locked timeline keeps its mode.
    TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
    if (t == nullptr || t->EditingLocked()) return;
    // Choosing the mode that is already active leaves it: a second "Rectangle select" returns to
    // SBM_Normal.
    t->SetSpurBearbeitungsModus(t->SpurBearbeitungsModus() == Mode ? SBM_Normal : static_cast<TSBMModus>(Mode));
  });
  return a;
}

void TDeviceTrackMenus::AddClipboardBlock(QMenu* Menu, bool CutCopies) {
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Save as macro..."), QStringLiteral("Action_Edit_SaveAsMacro"));
  // In the menus of commands that only make sense in their place "Cut" copies.
  AddActionItem(Menu, QStringLiteral("Cut"), CutCopies ? QStringLiteral("Action_Edit_Copy") : QStringLiteral("Action_Edit_Cut"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
  AddActionItem(Menu, QStringLiteral("Copy"), QStringLiteral("Action_Edit_Copy"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  AddActionItem(Menu, QStringLiteral("Paste"), QStringLiteral("Action_Edit_Paste"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Delete"), QStringLiteral("Action_Edit_Delete"))->setShortcut(QKeySequence(QKeySequence::Delete));
}

// Prepare sets check marks inside submenus but not the enabled state of their items. The area
// items thus stay enabled, and AddActionItem's handler decides at the click whether the main
// window's action may run.
void TDeviceTrackMenus::AddAreaMenu(QMenu* Menu) {
  QMenu* area = Menu->addMenu(QStringLiteral("Area"));
  AddModeItem(area, QStringLiteral("Create new..."), SBM_MarkArea, QStringLiteral("Action_Area_CreateWithTheMouse"));
  const std::pair<const char*, const char*> items[] = {
      {"Mark all", "Action_Area_EntireProject"},     {"Start to zero", "Action_Area_StartTo0"},
      {"End to project length", "Action_Area_EndToEndOfProject"}, {"End to locator", "Action_Area_EndToLocator"},
      {"Start to locator", "Action_Area_StartToLocator"}, {"Unmark", "Action_Area_Remove"}};
  for (const auto& [caption, name] : items) AddActionItem(area, QString::fromLatin1(caption), QString::fromLatin1(name));
}

void TDeviceTrackMenus::AddZoomBlock(QMenu* Menu) {
  Menu->addSeparator();
  // Timeline and command are passed as functions because both change after the menu has been
  // built; a pointer taken here would soon be out of date.
  trackmenus::AddZoomBlock(
      Menu, this, [this] { return FActiveTimeline ? FActiveTimeline() : nullptr; }, [this] { return ActualCommand(); });
}

// "Edit...", "Unselect" and the separator have to come first and in this order, as the constructor
// inserts the curve and transport items at index 4 between "Unselect" and that separator.
void TDeviceTrackMenus::AddCommandBlock(QMenu* Menu, bool CutCopies, bool Zoom) {
  connect(Menu->addAction(QStringLiteral("Edit...")), &QAction::triggered, this, [this] {
    TCustomCommand* c = ActualCommand();
    // Works on the timeline's actual command at the time of the click, not on the one the menu was
    // opened for. The track is tested too, since it may be gone by then.
    if (c != nullptr && FPopupTrack) EditCommand(FPopupTrack, c);
  });
  connect(Menu->addAction(QStringLiteral("Unselect")), &QAction::triggered, this, [this] {
    trackmenus::UnselectCommand(FActiveTimeline ? FActiveTimeline() : nullptr, ActualCommand());
  });
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Group"), QStringLiteral("Action_Edit_Group"))->setShortcut(QKeySequence(Qt::Key_G));
  AddActionItem(Menu, QStringLiteral("Total UnGroup"), QStringLiteral("Action_Edit_TotalUngroup"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
  if (Zoom) AddZoomBlock(Menu);
  AddClipboardBlock(Menu, CutCopies);
}

// "Add / Remove tracks..." has to remain the last item, because the constructor picks it up with
// actions().last() right after this call.
void TDeviceTrackMenus::AddHeaderBlock(QMenu* Menu, const QString& OwnClassCaption) {
  trackmenus::AddSizeItems(Menu, this, [this] { return FHeaderTrack; });
  Menu->addSeparator();
  // OwnClass has a meaning only together with AllTracks; (false, false) flips just the track whose
  // header was clicked. Each connection below keeps its own copy of this function.
  const auto select = [this](bool AllTracks, bool OwnClass) {
    TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
    if (!FHeaderTrack || t == nullptr) return;
    if (AllTracks) return trackmenus::ToggleTracksSelected(t, FHeaderTrack, OwnClass);
    FHeaderTrack->SetTrackSelected(!FHeaderTrack->GetTrackSelected());
    t->Invalidate_Tracks();
  };
  connect(Menu->addAction(QStringLiteral("(un)select track")), &QAction::triggered, this, [select] { select(false, false); });
  connect(Menu->addAction(QStringLiteral("(un)select all tracks")), &QAction::triggered, this, [select] { select(true, false); });
  connect(Menu->addAction(OwnClassCaption), &QAction::triggered, this, [select] { select(true, true); });
  Menu->addSeparator();
  AddActionItem(Menu, QStringLiteral("Add / Remove tracks..."), QStringLiteral("Action_Tracks_Configure"));
}

// A command marked as deleted counts as none. Callers get nullptr as well when there is no
// timeline, no store or no actual command.
TCustomCommand* TDeviceTrackMenus::ActualCommand() const {
  TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
  TCommandListmanager* store = t ? t->Store() : nullptr;
  TCustomCommand* c = store ? store->ActualCommand() : nullptr;
  return c && !c->CommandDeleted() ? c : nullptr;
}

// Has to run before each showing, since mode, command and main window actions may have changed
// since the last one. Command is nullptr for track and header menus, which then keep their fixed
// titles.
void TDeviceTrackMenus::Prepare(QMenu* Menu, TCustomCommand* Command) {
  TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
  const TSBMModus mode = t ? t->SpurBearbeitungsModus() : SBM_Normal;
  const QList<QAction*> items = Menu->actions();
  // Replaces the title given at construction, so the fixed title of a command menu is not what the
  // user sees: a description of "Fade" gives "- Fade -".
  if (Command != nullptr && !items.isEmpty()) items.first()->setText(QStringLiteral("- ") + Command->CommandDescription(false) + QStringLiteral(" -"));
  for (QAction* a : items) {
    if (const QVariant m = a->property(kModeProperty); m.isValid()) a->setChecked(m.toInt() == int32_t(mode));
    // Goes one level down for modes inside a submenu, such as "Create new..." in the area menu.
    if (QMenu* sub = a->menu())
      for (QAction* s : sub->actions())
        if (const QVariant m = s->property(kModeProperty); m.isValid()) s->setChecked(m.toInt() == int32_t(mode));
    if (const QVariant name = a->property(kMainActionProperty); name.isValid()) {
      QAction* main = FFindAction ? FFindAction(name.toString()) : nullptr;
      // Mirrors the main window's action; an item whose action can't be found is disabled.
      a->setEnabled(main != nullptr && main->isEnabled());
    }
    // The item is recognised by its caption, so the text has to match the one in AddCommandBlock.
    // Editing is offered only for a selected command.
    if (a->text() == QLatin1String("Edit...")) a->setEnabled(Command != nullptr && Command->Selected());
  }
  if (Menu == PopupMenu_PCOMDeviceFlashCommand) {
    // The cast gives nullptr for a null or different command, and all curve items are then
    // disabled. A curve counts as present when its name is not empty.
    auto* f = dynamic_cast<TPCOMFlashCommand*>(Command);
    const bool names[3] = {f && !f->CurveName().isEmpty(), f && !f->FlashUpCurveName().isEmpty(),
                           f && !f->FlashDownCurveName().isEmpty()};
    for (size_t i = 0; i < 3; ++i) FShowFlashCurveItems[i]->setEnabled(names[i]);
    // One removable curve is enough, as the dialog asks later which ones to remove.
    FRemoveCurvesItem->setEnabled(names[0] || names[1] || names[2]);
  } else if (Menu == PopupMenu_PCOMDeviceLampCommand) {
    auto* l = dynamic_cast<TPCOMLampCommand*>(Command);
    const bool named = l && !l->CurveName().isEmpty();
    FShowCurveItem->setEnabled(named);
    FRemoveCurveItem->setEnabled(named);
  }
}

// Returns true only when the mode was really switched; a missing manager or a repeat that comes
// too soon gives false and leaves the transport alone.
bool TDeviceTrackMenus::PCOM_ToggleStandby(bool ZeroPosition) {
  TPComManager* m = PCOMCommandsManager();
  if (m == nullptr) return false;
  const int64_t now = ClockMS ? ClockMS() : 0;
  // A key held down repeats: one toggle a second.
  if (FStandbyToggled && now - AllowedNextTime_PCOMStandbyToggle < 1000) return false;
  // The transport is halted before the switch, and its former status goes to RestoreTransport
  // afterwards.
  const int32_t status = StopTransport ? StopTransport() : 0;
  // Set before standby is switched on, and only then: 0 with ZeroPosition, otherwise -1. Leaving
  // standby doesn't touch it.
  if (!m->GlobalStandbyMode()) m->StandbySlideNr = ZeroPosition ? 0 : -1;
  m->SetGlobalStandbyMode(!m->GlobalStandbyMode());
  if (RestoreTransport) RestoreTransport(status);
  // Holds the time of the last toggle, despite its name. After a toggle at 5000, a call at 5999 is
  // refused and one at 6000 passes. FStandbyToggled lets the very first toggle through whatever
  // the clock shows.
  AllowedNextTime_PCOMStandbyToggle = now;
  FStandbyToggled = true;
  if (TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr) t->Invalidate_TracksOfClass(PCOMTrackIdentity());
  return true;
}

// Which is 0 for the fade curve, 1 for flash up and 2 for flash down. The last two exist on flash
// commands only; a lamp command asked for them, or a curve without a name, opens nothing.
void TDeviceTrackMenus::ShowCurveInCurveEditor(int32_t Which) {
  TCustomCommand* c = ActualCommand();
  TCurve* curve = nullptr;
  // By exact class, as the two menus offer them.
  if (Which == 0 && c != nullptr && (c->ClassType() == TPCOMLampCommand::StaticClass() ||
                                     c->ClassType() == TPCOMFlashCommand::StaticClass()))
    curve = static_cast<TPCOMLampCommand*>(c)->CurveName().isEmpty() ? nullptr : static_cast<TPCOMLampCommand*>(c)->Curve();
  else if (auto* f = c != nullptr && c->ClassType() == TPCOMFlashCommand::StaticClass() ? static_cast<TPCOMFlashCommand*>(c) : nullptr)
    curve = Which == 1 ? (f->FlashUpCurveName().isEmpty() ? nullptr : f->FlashUpCurve())
                       : (f->FlashDownCurveName().isEmpty() ? nullptr : f->FlashDownCurve());
  if (curve == nullptr) return;
  // The curve editor is brought up before the sheet is opened in it. Without that action the sheet
  // is opened all the same.
  if (QAction* activate = FFindAction ? FFindAction(QStringLiteral("Action_ShortCut_ActivateCurveEditor")) : nullptr)
    activate->trigger();
  CurveManagerHooks().EditorOpenSheet(curve);
}

// Clears the curve names of the selected lamp and flash commands. Lamps lose their only curve
// without a question; for flashes the dialog asks which of the three curves to drop.
bool TDeviceTrackMenus::RemoveCurvesOfSelected() {
  TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
  TCommandListmanager* store = t ? t->Store() : nullptr;
  if (store == nullptr) return false;
  std::vector<TPCOMLampCommand*> selected;
  {
    // The selection is copied under shared access, which ends with this block, so the store isn't
    // held while the dialog below waits for the user.
    TStoreAccess access(store, false);
    if (!access) return false;
    for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
      if (auto* l = dynamic_cast<TPCOMLampCommand*>(store->GetSelectedCommands(i))) selected.push_back(l);
  }
  const QString text = QStringLiteral("Removed curves from selected commands");
  TFlashCommandCurveSelectorDLG& dlg = FlashCommandCurveSelectorDLG();
  bool asked = false, confirmed = false;
  // Begun at the first flash, before its question; recorded after the walk however it ends.
  std::optional<TUndoStep> step;
  for (TPCOMLampCommand* l : selected) {
    // A flash command is also a lamp command, so it has to be tested first; otherwise it would
    // lose its fade curve without a question.
    if (auto* f = dynamic_cast<TPCOMFlashCommand*>(l)) {
      if (!asked) {
        asked = true;
        step.emplace(store, text);
        // Asked once, and the answer holds for all flashes: three selected flashes bring one
        // dialog. Any result but 1 leaves their curves as they are, while lamps in the selection
        // are still cleared.
        confirmed = dlg.Execute(QStringLiteral("Select curve to remove")) == 1;
      }
      if (confirmed) {
        if (dlg.SelectFadeCurve) f->SetCurveName(QString());
        if (dlg.SelectFlashUpCurve) f->SetFlashUpCurveName(QString());
        if (dlg.SelectFlashDownCurve) f->SetFlashDownCurveName(QString());
      }
    } else {
      l->SetCurveName(QString());
    }
    l->Refresh();
  }
  step.reset();
  t->Invalidate_Tracks();
  // True means that the question was shown, so at least one flash was selected. A selection of
  // lamps alone gives false, even though their curves were removed.
  return asked;
}

// The order of the casts matters: flash commands derive from lamp commands and would get the lamp
// menu if that were tested first. A command on a DMX track finds no menu here, so the caller hands
// it to Inner.
QMenu* TDeviceTrackMenus::MenuFor(TCustomSpurControl* Track, TCustomCommand* Command) {
  QMenu* menu = nullptr;
  if (dynamic_cast<TPCOMSpurControl*>(Track) != nullptr) {
    if (Command == nullptr)
      menu = PopupMenu_ProjektorSpur;
    else if (dynamic_cast<TPCOMFlashCommand*>(Command))
      menu = PopupMenu_PCOMDeviceFlashCommand;
    else if (dynamic_cast<TPCOMLampCommand*>(Command))
      menu = PopupMenu_PCOMDeviceLampCommand;
    else if (dynamic_cast<TPCOMTransportCommand*>(Command))
      menu = PopupMenu_PCOMDeviceTransportCommand;
    else if (dynamic_cast<TPCOMShutterCommand*>(Command))
      menu = PopupMenu_PCOMDeviceShutterCommand;
    else if (dynamic_cast<TPCOMStandbyCommand*>(Command))
      menu = PopupMenu_PCOMDeviceStandbyCommand;
    else
      menu = PopupMenu_PCOMDeviceRelaisCommand;  // relays, RS232 and IR
  } else if (dynamic_cast<TDMXSpurControl*>(Track) != nullptr && Command == nullptr) {
    menu = PopupMenu_DMXSpur;
  }
  if (menu == nullptr) return nullptr;
  // Remembered for "Edit...", which needs the track after this call has returned. A request that
  // finds no menu leaves the former track in place.
  FPopupTrack = Track;
  Prepare(menu, Command);
  return menu;
}

QMenu* TDeviceTrackMenus::HeaderMenuFor(TCustomSpurControl* Track) {
  QMenu* menu = dynamic_cast<TPCOMSpurControl*>(Track) ? PopupMenu_HeaderPanel_PCOMDeviceSpur
                : dynamic_cast<TDMXSpurControl*>(Track) ? PopupMenu_HeaderPanel_DMXSpur
                                                         : nullptr;
  if (menu == nullptr) return nullptr;
  // The size, selection and settings items act on this track when they are clicked.
  FHeaderTrack = Track;
  Prepare(menu, nullptr);
  TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
  QAction* configure = menu == PopupMenu_HeaderPanel_PCOMDeviceSpur ? FPCOMConfigureItem : FDMXConfigureItem;
  // Has to follow Prepare, which sets the item from the main window's action alone. A locked or
  // missing timeline disables it in addition.
  configure->setEnabled(configure->isEnabled() && t != nullptr && !t->EditingLocked());
  return menu;
}

void TDeviceTrackMenus::TrackPopupMenu(TCustomSpurControl* Track, TCustomCommand* Command, const QPoint& GlobalPos) {
  if (QMenu* menu = MenuFor(Track, Command)) {
    ShownMenu = menu;
    // popup() returns at once and the choice arrives later as a signal, which is why the track is
    // kept in a member and not on the stack.
    menu->popup(GlobalPos);
  } else if (Inner != nullptr) {
    Inner->TrackPopupMenu(Track, Command, GlobalPos);
  }
}

void TDeviceTrackMenus::HeaderPopupMenu(TCustomSpurControl* Track, const QPoint& GlobalPos) {
  if (QMenu* menu = HeaderMenuFor(Track)) {
    ShownMenu = menu;
    // As with the track menus, the click comes after this method has returned and finds its track
    // in FHeaderTrack.
    menu->popup(GlobalPos);
  } else if (Inner != nullptr) {
    Inner->HeaderPopupMenu(Track, GlobalPos);
  }
}

// No command editor is opened here: the request goes to the hook that was installed before, and
// without one nothing happens.
void TDeviceTrackMenus::EditCommand(TCustomSpurControl* Track, TCustomCommand* Command) {
  if (Inner != nullptr) Inner->EditCommand(Track, Command);
}

// A negative DevNr means the device of the header's track. The result tells whether the dialog was
// shown, not whether something was changed.
bool TDeviceTrackMenus::CallDeviceSettings(int32_t DevNr) {
  if (TransportHook().IsPlaying()) return false;
  TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
  if (t == nullptr) return false;
  // The header's track counts only if it belongs to the active timeline. With DevNr -1, a track of
  // address 4 in this timeline gives 4; a track of another timeline, or none, gives 0.
  const int32_t devNr = DevNr >= 0 ? DevNr : (FHeaderTrack && FHeaderTrack->FMSControl == t ? FHeaderTrack->FAddress : 0);
  FHeaderTrack = nullptr;  // a later key press asks for device 0 again
  // Checked before the transport is stopped, so a refused call doesn't disturb it.
  if (!TPCOMDeviceSettingsDLG::CanShow(devNr, t)) return false;
  if (StopTransport) StopTransport();
  PCOMDeviceSettingsDLG().Execute(devNr, t, 0);  // "EXIT" is its only way out: the answer is Cancel
  return true;
}

// The header's track is forgotten as in CallDeviceSettings, so a settings call without a number
// that follows asks for device 0.
void TDeviceTrackMenus::ScanDevices(int32_t /*DevNr*/) {
  // No bus is driven: a scan has nothing to ask and changes nothing.
  FHeaderTrack = nullptr;
}

// Only the transport commands of the selection are changed; commands of other classes in it are
// passed over. Without a store or access to it nothing happens, not even a repaint.
void TDeviceTrackMenus::SetSelectedTransportsRelative(bool Relative) {
  TMehrSpurControl* t = FActiveTimeline ? FActiveTimeline() : nullptr;
  TCommandListmanager* store = t ? t->Store() : nullptr;
  if (store == nullptr) return;
  {
    TStoreAccess access(store, false);
    if (!access) return;
    for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
      if (auto* c = dynamic_cast<TPCOMTransportCommand*>(store->GetSelectedCommands(i))) {
        c->SetIsRelativeTransport(Relative);
        c->Refresh();
      }
  }
  // Repainted after the block above has given back its access to the store.
  t->Invalidate_Tracks();
}

void InstallDeviceTrackMenus(QWidget* Owner, TDeviceTrackMenus::TActionFinder FindAction,
                             TDeviceTrackMenus::TTimelineFinder ActiveTimeline) {
  // Earlier menus are taken out first. Otherwise Inner would be set to the old object, which the
  // next line destroys.
  RemoveDeviceTrackMenus();
  g_Menus = std::make_unique<TDeviceTrackMenus>(Owner, std::move(FindAction), std::move(ActiveTimeline));
  // TrackMenusHook() returns a reference and so can't say that there is none; the slot is asked
  // first, and Inner stays nullptr if it is empty.
  g_Menus->Inner = HookSlotInstalled("TrackMenusHook") ? &TrackMenusHook() : nullptr;
  // Done last, when Inner is set, so the first request that arrives can already be passed on.
  SetTrackMenusHook(g_Menus.get());
}

void RemoveDeviceTrackMenus() {
  if (!g_Menus) return;
  // The former hook is put back only if these menus are still the installed one; a hook set later
  // by someone else stays. This has to come before the reset, or the slot would point to a
  // destroyed object.
  if (&TrackMenusHook() == g_Menus.get()) SetTrackMenusHook(g_Menus->Inner);
  g_Menus.reset();
}

// Returns nullptr before InstallDeviceTrackMenus and after RemoveDeviceTrackMenus. The pointer
// ends with the next install or remove, so it should not be stored.
TDeviceTrackMenus* DeviceTrackMenus() { return g_Menus.get(); }
