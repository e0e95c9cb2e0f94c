// The main window's main menu: the actions by category (Project, Playback, Edit, Modes, Tracks
// with its "Area" submenu, Screen, Windows, Help), and the style and theme menus with their
// check marks.

#include "main_window/Form_MehrspurEditor.h"

#include "core/Globale_Definitionen_Window.h"
#include "core/ORV_ThemeManager.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/MehrspurEditor_CommandMenus.h"
#include "main_window/MehrspurEditor_MainMenus.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/MainWindowLog.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/ORV_VisualStyles.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <exception>

namespace {

// The theme manager's view of the main window while one exists.
struct TMainWindowThemeHook final : IThemeMainWindowHook {
  // The main window is looked up at each call and not stored, so the hook may be installed before
  // the window exists and does nothing while there is none.
  void Update_ApplicationThemeSubMenu(const TORV_ThemeManager& Manager) override {
    if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->Update_ApplicationThemeSubMenu(&Manager);
  }
  void UpdateDGIPFonts() override { InvalidateEditor(); }
  // Redraws the timeline of the active tab only; without a main window or an active timeline it
  // does nothing.
  void InvalidateEditor() override {
    TFormMehrspurEditor* main = FormMehrspurEditor();
    if (TMehrSpurControl* t = main ? main->Projekte().AssignedMehrSpurControl() : nullptr) t->Invalidate_Tracks();
  }
};
// A static object without state, so the pointer given to the theme manager does not depend on the
// lifetime of any window.
TMainWindowThemeHook g_ThemeHook;

bool SameName(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

}  // namespace

void InstallMainWindowThemeHook() { SetThemeMainWindowHook(&g_ThemeHook); }
void RemoveMainWindowThemeHook() { SetThemeMainWindowHook(nullptr); }

// Builds the menu bar once, in a fixed order: actions first, then the menus that collect them by
// category, then the passes over the finished menus. An action registered after its category was
// collected is not picked up.
void TFormMehrspurEditor::CreateMainMenu(QVBoxLayout* Layout) {
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  // Must come before the menus below, which can only gather actions that already exist.
  AddMainMenuActions(*FActions, *FProjekte);
  InstallEditModeActions();
  InstallNavigationActions();
  InstallEditActions();
  InstallTrackActions();
  FCommandMenus = new TMehrspurEditorCommandMenus(this);
  // The category is compared as a whole, so "MainMenu_Tracks" does not take in the
  // "MainMenu_Tracks_Area" actions; they go into their own submenu.
  const auto categoryMenu = [this](QMenu* Menu, const QString& Category) {
    for (QAction* a : FActions->Actions())
      if (FActions->Category(a) == Category) Menu->addAction(a);
  };
  const auto addMenu = [&](const char* Caption, const char* Category) {
    QMenu* menu = MainMenu->addMenu(QString::fromLatin1(Caption));
    // The object name follows the caption, for example "MI_Windows", the name under which
    // RebuildWindowsMenu looks for its menu.
    menu->setObjectName(QStringLiteral("MI_%1").arg(QString::fromLatin1(Caption)));
    categoryMenu(menu, QString::fromLatin1(Category));
    return menu;
  };
  addMenu("Project", "MainMenu_Project");
  addMenu("Playback", "MainMenu_Playback");
  addMenu("Edit", "MainMenu_Edit");
  addMenu("Modes", "MainMenu_Modes");
  QMenu* tracks = addMenu("Tracks", "MainMenu_Tracks");
  QMenu* area = tracks->addMenu(QStringLiteral("Area"));
  area->setObjectName(QStringLiteral("MI_Tracks_Area"));
  categoryMenu(area, QStringLiteral("MainMenu_Tracks_Area"));
  QMenu* screen = addMenu("Screen", "MainMenu_Screen");
  QMenu* softedge = screen->addMenu(QStringLiteral("Softedge"));
  softedge->setObjectName(QStringLiteral("MI_Screen_Softedge"));
  categoryMenu(softedge, QStringLiteral("MainMenu_Screen_Softedge"));
  MI_lumaVISO_GlobalWarp_Warpselect = screen->addMenu(QStringLiteral("Preset"));
  MI_lumaVISO_GlobalWarp_Warpselect->setObjectName(QStringLiteral("MI_lumaVISO_GlobalWarp_Warpselect"));
  MI_lumaVISO_GlobalWarp_Warpselect->menuAction()->setToolTip(QStringLiteral("Select the warp preset to use"));
  MI_lumaVISO_GlobalWarp_Warpselect->setProperty("Tag", -1);
  // Has the same caption as the submenu above, so code that searches for one of them has to go by
  // object name.
  MI_lumaVISO_Multihead_Presets = screen->addMenu(QStringLiteral("Preset"));
  MI_lumaVISO_Multihead_Presets->setObjectName(QStringLiteral("MI_lumaVISO_Multihead_Presets"));
  MI_lumaVISO_Multihead_Presets->menuAction()->setToolTip(QStringLiteral("Select the multihead-preset you want to use"));
  // Filled each time it is about to open, so the presets are not read while the menu bar is being
  // built.
  connect(MI_lumaVISO_Multihead_Presets, &QMenu::aboutToShow, this,
          [this] { AddMultiheadPresetSubMenuItems(MI_lumaVISO_Multihead_Presets); });
  CreateOutputModeMenus(screen);
  ArrangeScreenMenu(screen);
  addMenu("Windows", "MainMenu_Windows");
  MI_Main_ApplicationTheme = MainMenu->addMenu(QStringLiteral("Theme"));
  MI_Main_ApplicationTheme->setObjectName(QStringLiteral("MI_Main_ApplicationTheme"));
  MI_Main_ApplicationStyle = MainMenu->addMenu(QStringLiteral("Style"));
  MI_Main_ApplicationStyle->setObjectName(QStringLiteral("MI_Main_ApplicationStyle"));
  for (const QString& name : RegisteredStyleNames()) {
    QAction* item = MI_Main_ApplicationStyle->addAction(name);
    // The tool tip carries the style name for the click handler and the check marks, which read it
    // instead of the visible text.
    item->setToolTip(name);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] { MI_Main_ApplicationStyleClick(item); });
  }
  addMenu("Help", "MainMenu_Help");
  SetModeHints();
  ArrangeMenuSubmenus();
  Update_ApplicationStyleMenuChecks();
  Update_ApplicationThemeSubMenu(ORV_ThemeManager);
  // Runs after the last top-level menu has been added, since it reaches only the entries present
  // at this point.
  for (QAction* item : MainMenu->actions()) SetMenuItemOwnerDraw(item);
  Layout->setMenuBar(MainMenu);
}

// Only notes the wanted style in FMainLoop and does not switch it here. Qt has already toggled the
// clicked item, so the normal paths end by setting the marks again from the style that is really
// active.
void TFormMehrspurEditor::MI_Main_ApplicationStyleClick(QAction* Item) {
  try {
    // A click during a change, or on the style already asked for, changes nothing.
    if (!Item || FMainLoop.FStyleChangeInProgress || IsStyleChanging()) return Update_ApplicationStyleMenuChecks();
    // A waiting request counts as the current choice. With style A active and B requested, a click
    // on B changes nothing, while a click on A replaces the request by A.
    const QString requested = FMainLoop.FStyleChangeRequested ? FMainLoop.FStyleChangeName : ApplicationStyleName();
    if (SameName(Item->toolTip(), requested)) return Update_ApplicationStyleMenuChecks();
    FMainLoop.FStyleChangeName = Item->toolTip();
    FMainLoop.FStyleChangeRequested = true;
    // The active style has not changed yet, so the mark stays on the old one for now.
    Update_ApplicationStyleMenuChecks();
  } catch (const std::exception& e) {
    // Caught here because an exception must not leave a slot and run through Qt's event handling.
    MultitrackEditorLog(QStringLiteral("Set style exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormMehrspurEditor::Update_ApplicationStyleMenuChecks() {
  if (!MI_Main_ApplicationStyle) return;
  const QString active = ApplicationStyleName();
  for (QAction* item : MI_Main_ApplicationStyle->actions()) item->setChecked(SameName(item->toolTip(), active));
}

// Rebuilds the list from Manager; a null Manager leaves only the separator and "Edit...".
void TFormMehrspurEditor::Update_ApplicationThemeSubMenu(const TORV_ThemeManager* Manager) {
  if (!MI_Main_ApplicationTheme) return;
  MI_Main_ApplicationTheme->clear();
  for (int32_t i = 0; Manager && i < Manager->GetThemesCount(); ++i) {
    const QString name = Manager->GetTheme(i);
    QAction* item = MI_Main_ApplicationTheme->addAction(name);
    item->setToolTip(name);
    item->setCheckable(true);
    // Captures the name by value and not the item, because clear() deletes the items at the next
    // rebuild.
    connect(item, &QAction::triggered, this, [name] {
      if (ORV_ThemeManager) ORV_ThemeManager->ActivateTheme(name);
      if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->Update_ApplicationThemeMenuChecks();
    });
  }
  MI_Main_ApplicationTheme->addSeparator();
  QAction* edit = MI_Main_ApplicationTheme->addAction(QStringLiteral("Edit..."));
  connect(edit, &QAction::triggered, this,
          [] { GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_EditorSettings_Appearance")); });
  Update_ApplicationThemeMenuChecks();
}

void TFormMehrspurEditor::Update_ApplicationThemeMenuChecks() {
  if (!MI_Main_ApplicationTheme) return;
  const QString active = ORV_ThemeManager ? ORV_ThemeManager->ActiveThemeName() : QString();
  for (QAction* item : MI_Main_ApplicationTheme->actions())
    if (item->isCheckable()) item->setChecked(!active.isEmpty() && SameName(item->toolTip(), active));
}

// The leading :: selects the global function; without it the method would call itself without end.
bool TFormMehrspurEditor::ActivateStyle(const QString& Name) { return ::ActivateStyle(Name); }

void TFormMehrspurEditor::StyleChange_UpdateForms() { Update_ApplicationStyleMenuChecks(); }
