/*
 * Keeps the main menu's table of actions, registers them with the action manager, and builds the
 * per-window submenus of the Windows menu. Registration joins each table row by its name to a
 * handler and a hint; a row without a handler is added disabled. Handlers that work on the store
 * look up the active tab when they are triggered, hold the store while they work and redraw
 * afterwards. The window submenus are rebuilt from the program's window list, and a property on
 * each generated entry tells it from the fixed ones, so no list is kept between rebuilds.
 */
#include "main_window/MehrspurEditor_MainMenus.h"

#include "audio_tracks/Form_WaveEditor.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/MainWindow_HelpAndLock.h"
#include "main_window/MainWindow_WindowManager.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/Global_StartupManager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORV.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace {

constexpr int64_t kMs = 10'000;  // positions per millisecond
// The property of a Windows-menu entry that names its window.
constexpr const char* kWindowOfEntry = "WindowsMenuWindow";
// Joined to modifier prefixes in the table: "Shift+" and this give "Shift+<", which
// AddMainMenuActions parses as one key sequence. It is a namespace object that the table reads
// when it is first built, so MainMenuEntries must not be called during static initialisation of
// another source file.
const QString kLess = QStringLiteral("<");  // the extra key beside the left Shift

}  // namespace

// Name is the key that everything else hangs on: the handler and hint maps in AddMainMenuActions
// use the same strings, so a name changed only here leaves its action disabled and without its
// hint. Names must also be unique, because a second row with a name already registered is skipped.
// Category has to match the string that CreateMainMenu passes for a menu; "Shortcuts",
// "DeviceTracks" and "ToolPanel" are not among those, so their rows do not reach the menu bar that
// way.
const std::vector<TMainMenuEntry>& MainMenuEntries() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference. Row order is the order in which the actions are registered.
  static const std::vector<TMainMenuEntry> entries = {
      // ---- Edit ----
      {"MainMenu_Edit", "Action_Edit_Undo", "Undo", {QStringLiteral("Ctrl+Z")}},
      {"MainMenu_Edit", "Action_Edit_Redo", "Redo", {QStringLiteral("Ctrl+Shift+Z")}},
      {"MainMenu_Edit", "Action_Edit_Group", "(Un)Group", {QStringLiteral("G")}},
      {"MainMenu_Edit", "Action_Edit_TotalUngroup", "Total Ungroup", {QStringLiteral("Ctrl+G")}},
      {"MainMenu_Edit", "Action_Edit_Cut", "Cut", {QStringLiteral("Ctrl+X")}},
      {"MainMenu_Edit", "Action_Edit_Copy", "Copy", {QStringLiteral("Ctrl+C"), QStringLiteral("Alt+C"), QStringLiteral("Ctrl+Alt+C")}},
      {"MainMenu_Edit", "Action_Edit_Paste", "Paste", {QStringLiteral("Ctrl+V")}},
      {"MainMenu_Edit", "Action_Edit_Delete", "Delete", {QStringLiteral("Del")}},
      {"MainMenu_Edit", "Action_Project_Clearclipboard", "Clear clipboard", {}},
      {"MainMenu_Edit", "Action_Edit_ClearUndoRedo", "Clear undo/redo steps", {}},
      {"MainMenu_Edit", "Action_Commands_Select_None", "None / Unselect selected", {}},
      {"MainMenu_Edit", "Action_Commands_Select_All", "All", {QStringLiteral("Ctrl+A")}},
      {"MainMenu_Edit", "Action_Commands_Select_RightOfLocator", "Right of locator", {QStringLiteral("Ctrl+Shift+R")}},
      {"MainMenu_Edit", "Action_Commands_Select_WithinMouseRectangle", "Mouse-rectangle", {}},
      {"MainMenu_Edit", "Action_Commands_Select_AllWithinMarkedArea", "All within marked area", {QStringLiteral("Ctrl+Shift+A")}},
      {"MainMenu_Edit", "Action_Edit_Select_All_AutoSelectedCommands", "Select all Auto-Selected-Commands", {QStringLiteral("Shift+A")}},
      {"MainMenu_Edit", "Action_EditMode_lumaVISO_InsertSingleCommand", "Insert single commands", {}},
      {"MainMenu_Edit", "Action_EditMode_lumaVISO_InsertGroupOfCommands", "Insert group of commands", {}},
      {"MainMenu_Edit", "Action_EditMode_lumaVISO_InsertCompleteStatus", "Insert complete status of commands", {}},
      {"MainMenu_Edit", "Action_EditMode_InsertControlCommands", "Insert control commands", {}},
      {"MainMenu_Edit", "Action_EditMode_Wave_InsertSample", "Insert sample...", {}},
      {"MainMenu_Edit", "Action_EditMode_Wave_InsertVolumePoints", "Insert volume-points", {}},
      {"MainMenu_Edit", "Action_EditMode_Function_StretchSelectedCommands", "Stretch selected commands...", {QStringLiteral("Ctrl+Shift+S")}},
      {"MainMenu_Edit", "Action_Edit_SaveAsMacro", "Save selected commands as macro...", {}},
      // ---- Modes ----
      {"MainMenu_Modes", "Action_EditMode_UnLock", "Unlock: Editing and playback", {}},
      {"MainMenu_Modes", "Action_EditMode_Lock", "Lock: Playback only", {}},
      {"MainMenu_Modes", "Action_EditMode_LockChangingPassword", "Lock and change project password...", {}},
      {"MainMenu_Modes", "Action_ToggleToNextInsertCommandsMode", "Insert commands mode...", {QStringLiteral("Ins")}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesMode_Default", "Default values", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesMode_Actual", "Actual values", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesMode_PrevCommand", "Prev command values", {}},
      {"MainMenu_Modes", "Action_Modes_ActualEditMode", "Welcome...", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesMode", "Value mode", {QStringLiteral("V")}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode", "Value-Interpolation mode", {QStringLiteral("Shift+V")}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode_PrevCommand", "Previous command", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode_Linear", "Linear", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode_Hermite_PrevNext", "Hermite (prev-next)", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode_Hermite_Prev", "Hermite (prev)", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode_Hermite_Next", "Hermite (next)", {}},
      {"MainMenu_Modes", "Action_Modes_InsertValuesInterpolationMode_Hermite_Manual", "Hermite (manual)", {}},
      {"MainMenu_Modes", "Action_Modes_EditparametersMode", "Edit-parameters mode", {QStringLiteral("E")}},
      {"MainMenu_Modes", "Action_EditParametersMode_XYZRedGreenBlue", "ALL (XYZ / Red Green Blue (Alpha)) together", {}},
      {"MainMenu_Modes", "Action_EditParametersMode_XRed", "First (X / Red) only", {}},
      {"MainMenu_Modes", "Action_EditParametersMode_YGreen", "Second (Y / Green) only", {}},
      {"MainMenu_Modes", "Action_EditParametersMode_ZBlue", "Third (Z / Blue) only", {}},
      {"MainMenu_Modes", "Action_EditParametersMode_WAlpha", "Fourth (W / Alpha) only", {}},
      {"MainMenu_Modes", "Action_Modes_SingleMode", "Single mode", {QStringLiteral("S")}},
      {"MainMenu_Modes", "Action_Modes_AbsoluteConnection", "Absolute connections", {}},
      {"MainMenu_Modes", "Action_Modes_SwapSnapMode", "Snap mode", {QStringLiteral("A")}},
      {"MainMenu_Modes", "Action_Modes_Grid", "Grid mode", {QStringLiteral("Ctrl+D")}},
      {"MainMenu_Modes", "Action_Modes_Grid_Off", "OFF", {}},
      {"MainMenu_Modes", "Action_Modes_Grid_ShowOnly", "Show GRID", {}},
      {"MainMenu_Modes", "Action_Modes_Grid_ON", "Snap to GRID", {}},
      {"MainMenu_Modes", "Action_Modes_SwapXFineMode", "X-fine mode", {QStringLiteral("X")}},
      {"MainMenu_Modes", "Action_Modes_XFine_Increment", "Increase X-fine by 50ms", {QStringLiteral("Shift+X")}},
      {"MainMenu_Modes", "Action_Modes_XFine_Decrement", "Decrease X-fine by 50ms", {QStringLiteral("Alt+X")}},
      {"MainMenu_Modes", "Action_Modes_XFine_Reset", "Reset X-fine to 100ms", {QStringLiteral("Alt+Shift+X")}},
      {"MainMenu_Modes", "Action_Modes_SwapYFineMode", "Y-fine mode", {QStringLiteral("Y")}},
      {"MainMenu_Modes", "Action_Modes_YFine_Increment", "Increase Y-fine factor by 10", {QStringLiteral("Shift+Y")}},
      {"MainMenu_Modes", "Action_Modes_YFine_Decrement", "Decrease Y-fine factor by 10", {QStringLiteral("Alt+Y")}},
      {"MainMenu_Modes", "Action_Modes_YFine_Reset", "Reset Y-fine factor to 0.1", {QStringLiteral("Alt+Shift+Y")}},
      // ---- Tracks ----
      {"MainMenu_Tracks", "Action_View_Zoom_In", "Zoom in", {kLess}},
      {"MainMenu_Tracks", "Action_View_Zoom_Out", "Zoom out", {QStringLiteral("Shift+") + kLess}},
      {"MainMenu_Tracks", "Action_View_Zoom_Area", "Show area", {QStringLiteral("Ctrl+Alt+Shift+A")}},
      {"MainMenu_Tracks", "Action_View_Zoom_Selected", "Show selected commands", {QStringLiteral("Ctrl+Alt+Shift+S")}},
      {"MainMenu_Tracks", "Action_View_Zoom_All", "Show entire project", {QStringLiteral("Ctrl+Alt+") + kLess}},
      {"MainMenu_Tracks", "Action_View_Zoom_01s", "0,1s", {}},
      {"MainMenu_Tracks", "Action_View_Zoom_1s", "1s", {}},
      {"MainMenu_Tracks", "Action_View_Zoom_10s", "10s", {QStringLiteral("Alt+Shift+") + kLess}},
      {"MainMenu_Tracks", "Action_View_Zoom_1min", "1min", {QStringLiteral("Ctrl+Shift+") + kLess}},
      {"MainMenu_Tracks", "Action_View_Zoom_10min", "10min", {}},
      {"MainMenu_Tracks", "Action_View_Zoom_1to3", "1 sample = 3 pixels", {}},
      {"MainMenu_Tracks", "Action_View_Scroll_ScrollTo0", "Scroll to 0 (Start of project)", {}},
      {"MainMenu_Tracks", "Action_View_Scroll_ScrollToEndOfProject", "Scroll to end of project", {}},
      {"MainMenu_Tracks", "Action_View_Scroll_ScrollToAreaStart", "Scroll to area-start", {}},
      {"MainMenu_Tracks", "Action_View_Scroll_ScrolltoAreaEnd", "Scroll to area-end", {}},
      {"MainMenu_Tracks", "Action_View_Scroll_Locator", "Scroll to locator", {QStringLiteral("Tab")}},
      {"MainMenu_Tracks", "Action_Tracks_Size_Small", "Small", {}},
      {"MainMenu_Tracks", "Action_Tracks_Size_Normal", "Normal", {}},
      {"MainMenu_Tracks", "Action_Tracks_Size_Big", "Big", {}},
      {"MainMenu_Tracks", "Action_Tracks_Select_All", "All", {}},
      {"MainMenu_Tracks", "Action_Tracks_Select_None", "None", {}},
      {"MainMenu_Tracks", "Action_Tracks_Configure", "Add / Remove...", {}},
      {"MainMenu_Tracks", "Action_InformationsMode_Headerpanel_Main", "Info-text in headerpanel", {QStringLiteral("I")}},
      {"MainMenu_Tracks", "Action_InformationsMode_Headerpanel_OFF", "Off", {}},
      {"MainMenu_Tracks", "Action_InformationsMode_Headerpanel_Data", "Data", {}},
      {"MainMenu_Tracks", "Action_InformationsMode_Headerpanel_Comments", "Comments", {}},
      {"MainMenu_Tracks", "Action_InformationsMode_Track_Main", "Info-text in LoadObject-command", {QStringLiteral("Shift+I")}},
      {"MainMenu_Tracks", "Action_InformationsMode_Track_OFF", "Off", {}},
      {"MainMenu_Tracks", "Action_InformationsMode_Track_Data", "Data", {}},
      {"MainMenu_Tracks_Area", "Action_Area_CreateWithTheMouse", "Create with the mouse", {}},
      {"MainMenu_Tracks_Area", "Action_Area_Remove", "Remove", {}},
      {"MainMenu_Tracks_Area", "Action_Area_EntireProject", "Entire project", {}},
      {"MainMenu_Tracks_Area", "Action_Area_OverSelectedCommands", "Over selected commands", {}},
      {"MainMenu_Tracks_Area", "Action_Area_StartTo0", "Start to 0", {}},
      {"MainMenu_Tracks_Area", "Action_Area_EndToEndOfProject", "End to end-of-project", {}},
      {"MainMenu_Tracks_Area", "Action_Area_StartToLocator", "Start to locator", {}},
      {"MainMenu_Tracks_Area", "Action_Area_EndToLocator", "End to locator", {}},
      // ---- keys of the tool panels and the timeline ----
      {"Shortcuts", "Action_ShortCut_GlobalPosition_Next", "Fast vorward",
       {QStringLiteral("Right"), QStringLiteral("Ctrl+Right"), QStringLiteral("Ctrl+Shift+Right"), QStringLiteral("Shift+Right")}},
      {"Shortcuts", "Action_ShortCut_GlobalPosition_Prev", "Fast backward",
       {QStringLiteral("Left"), QStringLiteral("Ctrl+Left"), QStringLiteral("Ctrl+Shift+Left"), QStringLiteral("Shift+Left")}},
      // The device tracks' actions: reached from their popups and keys, not from the menu bar.
      {"DeviceTracks", "Action_Modes_PCOM_StandBy", "Standby", {QStringLiteral("F9")}},
      {"DeviceTracks", "Action_Modes_PCOM_StandbyZero", "Stanby with 0-position", {QStringLiteral("F10")}},
      {"DeviceTracks", "Action_Modes_PCOM_ScanAllDevs", "Scan all devices", {QStringLiteral("F11")}},
      {"DeviceTracks", "Action_Modes_PCOM_PCOMDevSettings", "D-AVE-device-settings...", {QStringLiteral("F12")}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertFadeCommands", "Insert fade commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertFadeCommandsWithTransport", "Insert fade commands with slide-transport", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertFlashCommands", "Insert flash commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertTransportCommands", "Insert slide-transport commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertShutterCommands", "Insert shutter commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertStandbyCommands", "Insert standby commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertRelaisCommands", "Insert relais commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertRS232Commands", "Insert RS232 / MIDI commands", {}},
      {"DeviceTracks", "Action_EditMode_PCOM_InsertIRCommands", "Insert IR commands", {}},
      {"DeviceTracks", "Action_EditMode_DMX_InsertSingleCommand", "Insert fade commands", {}},
      // The holders of the tool buttons' last used function.
      {"ToolPanel", "Action_Edit_Commands_Insert_DoLastInsert", "Insert", {}},
      {"ToolPanel", "Action_Edit_Commands_Select_DoLastSelect", "Select", {}},
      {"ToolPanel", "Action_Tracks_Area_DoLastArea", "Area Last Area", {}},
      {"ToolPanel", "Action_Tracks_Size_DoLastSize", "Size", {}},
      {"ToolPanel", "Action_Tracks_Select_DoLastSelect", "Select tracks", {}},
      {"ToolPanel", "Action_Tracks_Zoom_DoLastZoom", "Zoom Last Zoom", {}},
      {"ToolPanel", "Action_Tracks_Scroll_DoLastScroll", "Scroll Last Scroll", {}},
      // ---- Windows ----
      {"MainMenu_Windows", "Action_Global_Tools_Lock", "Lock all Tools windows", {}},
      {"MainMenu_Windows", "Action_Global_Tools_UnLock", "Unlock all Tools windows", {}},
      // ---- Help ----
      {"MainMenu_Help", "Action_Call_Help", "Help...", {}},
      {"MainMenu_Help", "Action_Visit_ORVTeamHalder_Documentation_Online", "Visit ORV Documentation online...", {}},
      {"MainMenu_Help", "Action_AboutCaldrix2", "About...", {}},
  };
  return entries;
}

// Wraps Work into a handler that takes no arguments. The result keeps the address of Projekte, not
// a copy, so Projekte must outlive every action that holds the handler; Work itself is moved in
// and can run any number of times.
std::function<void()> MainMenuStoreAction(TMehrspurEditorProjekte& Projekte, TMainMenuStoreWork Work) {
  return [tabs = &Projekte, Work = std::move(Work)] {
    // Asked for at each trigger, so the handler follows the user to another tab instead of staying
    // with the one that was active at registration.
    TMehrSpurControl* t = tabs->AssignedMehrSpurControl();
    {
      // A missing timeline is turned into a null store here, and the test on the next line then
      // leaves before t is dereferenced. Both that test and the early return must stay ahead of
      // Work.
      TStoreAccess access(t != nullptr ? t->Store() : nullptr, true);
      if (!access) return;
      Work(*t, *t->Store());
    }
    // The inner block has ended, so the store is released before the redraw is asked for; moving
    // this line inside would request it while exclusive access is still held. It is reached only
    // when access was granted and Work returned normally: an exception from Work releases the
    // store but skips the redraw.
    t->Invalidate_Tracks();
  };
}

// Runs through the table and adds what is missing. Actions and Projekte are captured by address in
// the handlers, so both must live as long as the actions can be triggered.
void AddMainMenuActions(TActionManager_Main& Actions, TMehrspurEditorProjekte& Projekte) {
  TMehrspurEditorProjekte* tabs = &Projekte;
  const auto withStore = [tabs](TMainMenuStoreWork Work) { return MainMenuStoreAction(*tabs, std::move(Work)); };
  // Handlers by action name. Presence in this map is also what decides whether an action starts
  // enabled, so an entry with an empty handler would look usable and do nothing.
  const std::map<QString, std::function<void()>> work = {
      {QStringLiteral("Action_Edit_Group"), withStore([](TMehrSpurControl&, TCommandListmanager& s) {
         // Grouping wins when both are possible; a selection is dissolved only when it cannot be
         // grouped. If neither applies the store stays as it was, though the timeline is still
         // redrawn.
         if (s.CanGroup())
           s.BuildGroup(true, QStringLiteral("Group"));
         else if (s.CanUnGroup())
           s.UnGroup();
       })},
      {QStringLiteral("Action_Edit_TotalUngroup"), withStore([](TMehrSpurControl&, TCommandListmanager& s) { s.TotalUnGroup(); })},
      {QStringLiteral("Action_Tracks_Configure"), [&Actions] {
         // Passes the click on to another action, which is looked up at trigger time. That action
         // may therefore be registered after this one, and as long as it does not exist the click
         // does nothing.
         if (QAction* a = Actions.Find(QStringLiteral("Action_Tracks_AddRemoveTracks"))) a->trigger();
       }},
      {QStringLiteral("Action_Call_Help"), [] { MainWindow_CallHelp(); }},
      {QStringLiteral("Action_Visit_ORVTeamHalder_Documentation_Online"), [] { MainWindow_VisitDocumentationOnline(); }},
      {QStringLiteral("Action_Global_Tools_Lock"), [] { MainWindow_LockToolsWindows(); }},
      {QStringLiteral("Action_Global_Tools_UnLock"), [] { MainWindow_UnlockToolsWindows(); }},
      {QStringLiteral("Action_AboutCaldrix2"), [] {
         if (TAboutCaldrix2Dialog* about = AboutCaldrix2Dialog()) about->Execute();
       }},
  };
  // Only names listed here get a hint of their own; for the others Qt falls back to the action's
  // text as tool tip.
  const std::map<QString, QString> hints = {
      {QStringLiteral("Action_Call_Help"), QStringLiteral("Opens the help system")},
      {QStringLiteral("Action_AboutCaldrix2"), QStringLiteral("Display program infos")},
      {QStringLiteral("Action_Global_Tools_Lock"), QStringLiteral("Disable editing in Tools windows")},
      {QStringLiteral("Action_Global_Tools_UnLock"), QStringLiteral("Enable editing in Tools windows")},
      {QStringLiteral("Action_Modes_PCOM_StandBy"), QStringLiteral("Switch D-AVE devices to standby-mode")},
      {QStringLiteral("Action_Modes_PCOM_StandbyZero"),
       QStringLiteral("Switch D-AVE devices to standby-mode and transport slide-magazines to 0-position")},
  };
  for (const TMainMenuEntry& e : MainMenuEntries()) {
    const QString name = QString::fromLatin1(e.Name);
    // An action that was registered earlier under this name keeps its handler, keys, caption and
    // enabled state. This also makes a second call harmless, as it finds the names of the first.
    if (Actions.Find(name) != nullptr) continue;
    QList<QKeySequence> keys;
    // Portable text reads "Ctrl" and "Shift" the same in every system language; native text would
    // make the table depend on the translation. Keys keep their order, so for Copy the first is
    // Ctrl+C, followed by Alt+C and Ctrl+Alt+C.
    for (const QString& k : e.Keys) keys << QKeySequence::fromString(k, QKeySequence::PortableText);
    const auto w = work.find(name);
    QAction* a = Actions.Add(QString::fromLatin1(e.Category), name, QString::fromUtf8(e.Caption), keys,
                             w != work.end() ? w->second : std::function<void()>());
    // Enabled exactly when a handler was found. For example "Action_Edit_Group" is in the map and
    // starts enabled with the key G, while "Action_Edit_Undo" is not and starts disabled with
    // Ctrl+Z.
    a->setEnabled(w != work.end());
    if (const auto h = hints.find(name); h != hints.end()) a->setToolTip(h->second);
  }
}

// Works in two passes: first the generated block at the top of Menu is removed, then a new one is
// inserted ahead of the fixed entries. A null Menu is accepted and ignored, which
// RebuildWindowsMenu relies on when it finds no Windows menu.
void RebuildWindowsMenuWindows(QMenu* Menu, const QList<TWindowsMenuWindow>& Windows) {
  if (!Menu) return;
  // actions() returns a list by value, so removing entries from Menu inside the loop does not
  // disturb the iteration.
  for (QAction* a : Menu->actions()) {
    // Generated entries stand together at the top, so the first one without the property is the
    // first fixed entry and ends the removal. A fixed entry placed above the block would stop the
    // loop at once and leave old submenus behind.
    if (!a->property(kWindowOfEntry).isValid()) break;
    Menu->removeAction(a);
    // Deleting the submenu also deletes its actions and ends their connections. The other branch
    // is for the separator, which has no menu and must be deleted by itself.
    if (QMenu* sub = a->menu()) delete sub;  // takes its entry with it
    else delete a;
  }
  // The first entry left is a fixed one. Inserting each submenu before this same entry keeps the
  // order of the list: windows A and B give A, B, then the fixed entries. With an empty menu it is
  // null, and Qt then appends instead.
  QAction* before = Menu->actions().isEmpty() ? nullptr : Menu->actions().first();
  for (const TWindowsMenuWindow& w : Windows) {
    if (!w.Window) continue;
    // The handlers capture this guarded pointer by value. It becomes null when the window is
    // destroyed, so an entry that is still in the menu then does nothing instead of using a dead
    // pointer.
    QPointer<QWidget> window = w.Window;
    // Menu is the parent, so a submenu that is never rebuilt is deleted together with it.
    auto* sub = new QMenu((w.Tool ? QStringLiteral(" - Tool: ") : QString()) + w.Caption, Menu);
    sub->setObjectName(QStringLiteral("MI_WindowmanagerSubmenu_") + w.Window->objectName());
    QAction* show = sub->addAction(QStringLiteral("Activate / Show [") + w.Caption + QLatin1Char(']'));
    show->setObjectName(QStringLiteral("MI_WindowmanagerWindow_") + w.Window->objectName());
    // sub is the context object of the connection, here and for the entries below, so the handler
    // goes away with the submenu at the next rebuild.
    QObject::connect(show, &QAction::triggered, sub, [window] {
      if (window) MainWindowManager().Activate_AForm(window, true, false);
    });
    QAction* hide = sub->addAction(QStringLiteral("Hide [") + w.Caption + QLatin1Char(']'));
    hide->setObjectName(QStringLiteral("MI_WindowmanagerWindowHide_") + w.Window->objectName());
    QObject::connect(hide, &QAction::triggered, sub, [window] {
      if (window) MainWindowManager().HideForm(window);
    });
    if (w.Tool) {
      QAction* dock = sub->addAction(QStringLiteral("Dock [") + w.Caption + QStringLiteral("] to Tools"));
      dock->setObjectName(QStringLiteral("MI_WindowmanagerWindowDock_") + w.Window->objectName());
      QObject::connect(dock, &QAction::triggered, sub, [window] {
        if (window) MainWindowManager().DockForm(window);
      });
      QAction* undock = sub->addAction(QStringLiteral("Un-Dock [") + w.Caption + QStringLiteral("] from Tools"));
      undock->setObjectName(QStringLiteral("MI_WindowmanagerWindowUndock_") + w.Window->objectName());
      QObject::connect(undock, &QAction::triggered, sub, [window] {
        if (window) MainWindowManager().UndockForm(window);
      });
    }
    if (w.Activation) {
      // Shown beside the item; the key itself stays with the activation action.
      show->setShortcuts(w.Activation->shortcuts());
      // This context limits the shortcut to the widgets that carry the entry. With the default
      // window context the same key would belong to two actions, and Qt would report it as
      // ambiguous and trigger neither.
      show->setShortcutContext(Qt::WidgetShortcut);
    }
    // The mark goes on the menu's action because that is what Menu->actions() returns; on the
    // QMenu itself the removal loop would not see it.
    sub->menuAction()->setProperty(kWindowOfEntry, QVariant::fromValue<QObject*>(w.Window));
    Menu->insertMenu(before, sub);
  }
  // The separator is needed only between submenus and fixed entries. Its property value 0 names no
  // window, but it is a valid value, which is all the removal loop tests. Two windows thus make
  // three marked entries, and the next rebuild removes all three and stops at the first fixed one.
  if (before && !Windows.isEmpty()) Menu->insertSeparator(before)->setProperty(kWindowOfEntry, 0);
}

// Takes a snapshot: titles are read now, so a window that is opened, closed or renamed later shows
// up correctly only after another call.
void RebuildWindowsMenu(QMenuBar* MainMenu) {
  // CreateMainMenu forms this object name from "MI_" and the caption "Windows", so changing that
  // caption there would make the search fail. The result is then null and nothing is rebuilt.
  QMenu* menu = MainMenu ? MainMenu->findChild<QMenu*>(QStringLiteral("MI_Windows")) : nullptr;
  // The windows that have a key of their own show it beside their entry (the key sits on its own
  // action, "_Key").
  static const std::map<int, const char*> activations = {
      {1, "Action_ShortCut_ActivateMultitrackEditor"}, {2, "Action_ShortCut_ActivateLumaVISOOutputwindow"},
      {3, "Action_ShortCut_ActivateToolsWindow"},      {100, "Action_ShortCut_ActivateExplorer"},
      {110, "Action_ShortCut_ActivateControlCenter"},  {120, "Action_ShortCut_ActivateWaveEditor"},
      {130, "Action_ShortCut_ActivateCurveEditor"}};
  QList<TWindowsMenuWindow> windows;
  for (const QPointer<QWidget>& w : ToolWindowList()) {
    if (!w) continue;
    // A window without the property gives 0, which is not a key of the table above, so it gets no
    // shortcut.
    const int tag = w->property("Tag").toInt();
    const auto key = activations.find(tag);
    // The key action is searched below the top-level window that holds the menu bar. For tag 120
    // the name is "Action_ShortCut_ActivateWaveEditor_Key"; if no such action exists the entry
    // simply shows no key.
    QAction* activation =
        key == activations.end() || !MainMenu ? nullptr : MainMenu->window()->findChild<QAction*>(QString::fromLatin1(key->second) + QStringLiteral("_Key"));
    // Decided by the window's class, not by its tag: only these two classes get the " - Tool: "
    // prefix and the dock entries.
    const bool tool = qobject_cast<TFormORVToolsWindow*>(w.data()) || qobject_cast<TFormWaveEditor*>(w.data());
    // The window with tag 1 is listed under a fixed name in place of its window title.
    windows.append({w.data(), tag == 1 ? QStringLiteral("Multitrack Editor") : w->windowTitle(), tool, activation});
  }
  RebuildWindowsMenuWindows(menu, windows);
}
