// The main window's "Edit" and "View" tool panels: buttons bound to the editing, mode and view
// actions, the last-function buttons with their drop-downs, and the submenus of the Edit, Modes
// and Tracks menus those drop-downs copy.

#include "main_window/Form_MehrspurEditor.h"

#include "core/Globale_Definitionen_Settings.h"
#include "main_window/ActionManager_Main.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// A submenu of a main menu and the actions it takes from the menu's flat list.
struct TSubmenu {
  // Has to be known to the action manager and stand in the menu itself; when either fails, the
  // whole submenu is left out. The heading may also be listed in Items, and then it becomes an
  // entry of its own submenu.
  const char* Heading;  // the action whose caption and hint the submenu shows; stands where it stood
  // SubmenuOf finds the submenu by this name, so the names used in CreateEditAndViewPanels have to
  // match it.
  const char* Name;     // the submenu's object name
  std::vector<const char*> Items;
};

// Moves the items of each submenu out of Menu into a submenu at the heading's place (the heading
// keeps its keys: it stays one of the window's actions).
void ArrangeSubmenus(QMenu* Menu, TActionManager_Main& Actions, const std::vector<TSubmenu>& Submenus) {
  if (!Menu) return;
  for (const TSubmenu& s : Submenus) {
    QAction* heading = Actions.Find(QString::fromLatin1(s.Heading));
    // A second run changes nothing for a submenu already arranged, because its heading is no
    // longer in Menu.
    if (!heading || !Menu->actions().contains(heading)) continue;
    auto* sub = new QMenu(heading->text(), Menu);
    sub->setObjectName(QString::fromLatin1(s.Name));
    // Caption and hint are copied once, here: a later SetModeHints changes the heading action but
    // not the submenu.
    sub->menuAction()->setToolTip(heading->toolTip());
    sub->setToolTipsVisible(true);
    // Comes before the removal because insertMenu needs the heading to mark the place. In the
    // other order the submenu would go to the end of the menu.
    Menu->insertMenu(heading, sub);
    Menu->removeAction(heading);
    for (const char* item : s.Items)
      if (QAction* a = Actions.Find(QString::fromLatin1(item))) {
        // Taking an action out of a menu does not delete it, and taking out one that is not there
        // does nothing. So the heading, already removed above, can be added like any other item,
        // and an item that was not in Menu lands in the submenu as well.
        Menu->removeAction(a);
        sub->addAction(a);
      }
  }
}

// The submenu of Top named Name (nullptr when there is none).
QMenu* SubmenuOf(QMenuBar* Bar, const QString& Name) { return Bar ? Bar->findChild<QMenu*>(Name) : nullptr; }

// Fills Drop from Source's items: every time it opens, or only the first time.
void CopyWhenShown(QMenu* Drop, std::function<QList<QAction*>()> Source, bool EveryTime) {
  // Drop is also the context object, so the connection ends with it. Source runs when the menu
  // opens, not now, so a drop-down can be made before the submenu it copies from exists.
  QObject::connect(Drop, &QMenu::aboutToShow, Drop, [Drop, Source = std::move(Source), EveryTime] {
    // lvFilled is set after the first filling even when Source gave nothing. A drop-down with
    // EveryTime false that is opened before its submenu exists would stay without copied items.
    if (!EveryTime && Drop->property("lvFilled").toBool()) return;
    // The items designed into the drop-down (tag -1) stay; the copied ones go first.
    for (QAction* a : Drop->actions())
      if (a->property("lvCopied").toBool()) Drop->removeAction(a);
    // The entries are the same QAction objects as in the main menu, so captions, enabled state and
    // checked state agree in both places without further work. Only separators are made anew.
    for (QAction* a : Source()) {
      if (a->isSeparator()) {
        Drop->addSeparator()->setProperty("lvCopied", true);
        continue;
      }
      // The mark sits on the shared action, not on this menu. An action designed into one
      // drop-down must therefore not be a copied item of another, or the filling would take it
      // out.
      a->setProperty("lvCopied", true);
      Drop->addAction(a);
    }
    Drop->setProperty("lvFilled", true);
  });
}

}  // namespace

// Needs FActions and a filled main menu. Titles and separators come after the arranging, since
// they look for the new submenus and for the actions still left in the menu.
void TFormMehrspurEditor::ArrangeMenuSubmenus() {
  TActionManager_Main& am = *FActions;
  // In the Edit menu each heading is also the first item: Action_Commands_Select_None gives up its
  // place to MI_Edit_Select and comes back as the first entry inside it.
  ArrangeSubmenus(SubmenuOf(MainMenu, QStringLiteral("MI_Edit")), am,
                  {{"Action_Commands_Select_None", "MI_Edit_Select", {"Action_Commands_Select_None", "Action_Commands_Select_All",
                                                                       "Action_Commands_Select_RightOfLocator",
                                                                       "Action_Commands_Select_WithinMouseRectangle",
                                                                       "Action_Commands_Select_AllWithinMarkedArea",
                                                                       "Action_Edit_Select_All_AutoSelectedCommands"}},
                   {"Action_EditMode_lumaVISO_InsertSingleCommand", "MI_Edit_InsertCommands",
                    {"Action_EditMode_lumaVISO_InsertSingleCommand", "Action_EditMode_lumaVISO_InsertGroupOfCommands",
                     "Action_EditMode_lumaVISO_InsertCompleteStatus", "Action_EditMode_InsertControlCommands",
                     "Action_EditMode_Wave_InsertSample", "Action_EditMode_Wave_InsertVolumePoints"}}});
  // The select and insert submenus are named for what they hold, not for their first item.
  for (const auto& [name, title] : {std::pair{"MI_Edit_Select", "Select"}, std::pair{"MI_Edit_InsertCommands", "Insert commands"}})
    if (QMenu* m = SubmenuOf(MainMenu, QString::fromLatin1(name))) {
      m->setTitle(QString::fromLatin1(title));
      m->menuAction()->setToolTip(QString());
    }
  // Unlike in the Edit menu, the headings here are not among the items. They leave the Modes menu
  // but remain window actions: the Edit panel puts each of the four on a button with the same list
  // as its drop-down.
  ArrangeSubmenus(SubmenuOf(MainMenu, QStringLiteral("MI_Modes")), am,
                  {{"Action_Modes_InsertValuesMode", "MI_Modes_InsertValuesMode",
                    {"Action_Modes_InsertValuesMode_Default", "Action_Modes_InsertValuesMode_Actual",
                     "Action_Modes_InsertValuesMode_PrevCommand"}},
                   {"Action_Modes_InsertValuesInterpolationMode", "MI_Modes_InsertValuesInterpolationMode",
                    {"Action_Modes_InsertValuesInterpolationMode_PrevCommand", "Action_Modes_InsertValuesInterpolationMode_Linear",
                     "Action_Modes_InsertValuesInterpolationMode_Hermite_PrevNext",
                     "Action_Modes_InsertValuesInterpolationMode_Hermite_Prev",
                     "Action_Modes_InsertValuesInterpolationMode_Hermite_Next",
                     "Action_Modes_InsertValuesInterpolationMode_Hermite_Manual"}},
                   {"Action_Modes_EditparametersMode", "MI_Modes_EditparametersMode",
                    {"Action_EditParametersMode_XYZRedGreenBlue", "Action_EditParametersMode_XRed",
                     "Action_EditParametersMode_YGreen", "Action_EditParametersMode_ZBlue",
                     "Action_EditParametersMode_WAlpha"}},
                   {"Action_Modes_Grid", "MI_Modes_Grid", {"Action_Modes_Grid_Off", "Action_Modes_Grid_ShowOnly", "Action_Modes_Grid_ON"}}});
  // Separators between the groups of the Modes menu.
  if (QMenu* modes = SubmenuOf(MainMenu, QStringLiteral("MI_Modes")))
    for (const char* before : {"Action_ToggleToNextInsertCommandsMode", "Action_Modes_SingleMode", "Action_Modes_SwapXFineMode",
                               "Action_Modes_SwapYFineMode"})
      if (QAction* a = am.Find(QString::fromLatin1(before)); a && modes->actions().contains(a)) modes->insertSeparator(a);
  // The headings are again entries of their own submenus, so the captions copied from them are
  // replaced below.
  ArrangeSubmenus(SubmenuOf(MainMenu, QStringLiteral("MI_Tracks")), am,
                  {{"Action_Tracks_Size_Small", "MI_Tracks_Size", {"Action_Tracks_Size_Small", "Action_Tracks_Size_Normal", "Action_Tracks_Size_Big"}},
                   {"Action_Tracks_Select_All", "MI_Tracks_Select", {"Action_Tracks_Select_All", "Action_Tracks_Select_None"}}});
  for (const auto& [name, title] : {std::pair{"MI_Tracks_Size", "Size"}, std::pair{"MI_Tracks_Select", "Select"}})
    if (QMenu* m = SubmenuOf(MainMenu, QString::fromLatin1(name))) {
      m->setTitle(QString::fromLatin1(title));
      m->menuAction()->setToolTip(QString());
    }
}

// The hints hold the keys as they are at the time of the call; after a key change they are out of
// date until this runs again. A tool button whose default action is one of these shows the same
// text.
void TFormMehrspurEditor::SetModeHints() {
  // Gives only the first key of an action, in the platform's notation, and an empty text when the
  // action or its key is missing.
  const auto key = [this](const char* Name) {
    QAction* a = Action(QString::fromLatin1(Name));
    const QList<QKeySequence> keys = a ? FActions->Keys(a) : QList<QKeySequence>();
    return keys.isEmpty() ? QString() : keys.first().toString(QKeySequence::NativeText);
  };
  const auto hint = [this](const char* Name, const QString& Text) {
    if (QAction* a = Action(QString::fromLatin1(Name))) a->setToolTip(Text);
  };
  const QString nl = QStringLiteral("\r\n");
  hint("Action_Modes_EditparametersMode", QStringLiteral("Edit-parameters mode  [") + key("Action_Modes_EditparametersMode") +
                                              QStringLiteral(" or RIGHT mouse-button while mouse-editing]") + nl +
                                              QStringLiteral("Selects the parameter to change when mouse-editing the actual command"));
  // Common first line of the four new-values hints. With the key F5 it reads New-values mode  [F5]
  // and ends in a line break, so the text appended to it needs none of its own.
  const QString values = QStringLiteral("New-values mode  [") + key("Action_Modes_InsertValuesMode") + QLatin1Char(']') + nl;
  hint("Action_Modes_InsertValuesMode",
       values + QStringLiteral("Insert new commands with [default] or [actual] or [previous command's] values"));
  const QString tail = nl + QStringLiteral("Insert new commands with [Default] or [Actual] or [Previous command's] values");
  hint("Action_Modes_InsertValuesMode_Default",
       values + QStringLiteral("= Default: New commands will have all parameters set to default-values") + tail);
  hint("Action_Modes_InsertValuesMode_Actual",
       values + QStringLiteral("= Actual: All parameters are set to actual-values at locator-position") + tail);
  hint("Action_Modes_InsertValuesMode_PrevCommand",
       values + QStringLiteral("= Previous command: All parameters are set to the values of the previous command (If there is one)") +
           tail);
  hint("Action_Modes_SingleMode",
       QStringList{QStringLiteral("Single mode  [") + key("Action_Modes_SingleMode") + QLatin1Char(']'),
                   QStringLiteral("- Always active while holding down [ALT]"),
                   QStringLiteral("- Hold [CTRL + ALT] to un-/select commands per left-click ignoring groups."),
                   QStringLiteral("For LoadObject commands (with automatically selected commands (ASC)):"),
                   QStringLiteral("- Only one LoadObject is selected per left-click. Groups will be ignored."),
                   QStringLiteral("- ASC will not follow/select grouped commands to other tracks or LoadObject commands."),
                   QStringLiteral("- Hold [SHIFT + ALT] to completely disable ASC."), QStringLiteral("For all other commands:"),
                   QStringLiteral("- Only one command is (de)selected, not the entire group it belongs to."),
                   QStringLiteral("- Only one command is mouse-edited, even if there are more selected.")}
           .join(nl));
  hint("Action_Modes_AbsoluteConnection",
       QStringLiteral("Absolute Connections - for pasted commands.\r\nDown (=absolute): Connections are adjusted to there original "
                      "destination (where they pointed to before they were copied).\r\nUp (=relative): Connections point to new "
                      "adresses (if pasted address differs from original address)."));
  hint("Action_ToggleToNextInsertCommandsMode",
       QStringLiteral("Insert new command(s): Multiple calls toggle through all available command-types of actual track..."));
  hint("Action_Area_CreateWithTheMouse",
       QStringLiteral("Create a new area with the mouse (Holding down [SHIFT] until pressing the left mousebutton always "
                      "enables area-creation)"));
  hint("Action_EditMode_lumaVISO_InsertSingleCommand", QStringLiteral("Insert a single new command [1]"));
}

// Works in two passes. The state is written before the panel is rolled down, since the unchecked
// state would be stored otherwise. Places are read in the second pass because a panel's x depends
// on the widths of those to its left, which all have to be rolled down first. The panels stay
// rolled down afterwards.
void TFormMehrspurEditor::SaveRollUpPanels() {
  const QString section = QStringLiteral("FormMehrspurEditor");
  for (const TRollUpPanel& r : FRollUpPanels) {
    const QString name = r.Panel->objectName();
    // For the Edit panel the key is scExPanel_Edit_RollUpState. CreateEditAndViewPanels reads it
    // back, so object name and suffix have to match there.
    GlobalSettings_WriteBool(section, name + QStringLiteral("_RollUpState"), r.RollUp->isChecked());
    r.RollUp->setChecked(false);
  }
  // Rolled down, at the places and widths the strip gives them.
  if (QWidget* strip = FRollUpPanels.isEmpty() ? nullptr : FRollUpPanels.first().Panel->parentWidget())
    if (strip->layout()) strip->layout()->activate();
  // The layout was activated just above because showing the buttons only requests a new layout;
  // without that x() could still give the place from before.
  for (const TRollUpPanel& r : FRollUpPanels) {
    const QString name = r.Panel->objectName();
    GlobalSettings_WriteInteger(section, name + QStringLiteral("_Left"), r.Panel->x());
    GlobalSettings_WriteInteger(section, name + QStringLiteral("_Width"), r.Panel->sizeHint().width());
  }
}

// Sets up helpers, then the drop-down menus, then the two panels with their buttons, and last the
// place in the strip. The menus come before the buttons because a button takes its drop-down when
// it is made. The actions must exist by now, since a button without its action is left out, while
// most menu contents are fetched only on opening.
void TFormMehrspurEditor::CreateEditAndViewPanels() {
  // Made without a parent; setParent near the end hands it to the strip, which then owns it with
  // the panels and buttons.
  auto* panels = new QWidget;
  panels->setObjectName(QStringLiteral("Panel_ToolPanels_Edit"));
  auto* row = new QHBoxLayout(panels);
  row->setContentsMargins(0, 0, 0, 0);
  const auto panel = [&](const char* Name, const char* Caption) {
    auto* p = new QFrame(panels);
    p->setObjectName(QString::fromLatin1(Name));
    p->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(p);
    buttons->setContentsMargins(2, 0, 2, 0);
    buttons->setSpacing(1);
    // The caption rolls the panel up to itself and down again.
    auto* rollUp = new QToolButton(p);
    rollUp->setObjectName(QString::fromLatin1(Name) + QStringLiteral("_RollUp"));
    rollUp->setText(QString::fromLatin1(Caption) + QLatin1Char(':'));
    rollUp->setCheckable(true);
    rollUp->setAutoRaise(true);
    rollUp->setFocusPolicy(Qt::NoFocus);
    // The children are looked up at each toggle, so buttons added after this line are covered.
    // Rolling down shows every direct child, so a button hidden for another reason would come back
    // as well.
    connect(rollUp, &QToolButton::toggled, p, [p, rollUp](bool Up) {
      for (QWidget* c : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c != rollUp) c->setVisible(!Up);
    });
    buttons->addWidget(rollUp);
    row->addWidget(p);
    FRollUpPanels.append({p, rollUp});
    return buttons;
  };
  // A button bound to the action Name; Drop is its drop-down.
  const auto button = [&](QHBoxLayout* Panel, const char* Name, QMenu* Drop = nullptr) -> QToolButton* {
    // Null when the action is unknown. The calls below ignore the result, except for the edit mode
    // button, whose member may therefore be null.
    QAction* a = Action(QString::fromLatin1(Name));
    if (!a) return nullptr;
    auto* b = new QToolButton(Panel->parentWidget());
    QString object = QString::fromLatin1(Name);
    // Action_Edit_Undo gives the object name scButton_Edit_Undo; one button does not follow the
    // pattern and is named by hand below.
    object.replace(QStringLiteral("Action_"), QStringLiteral("scButton_"));
    if (object == QStringLiteral("scButton_Modes_AbsoluteConnection")) object = QStringLiteral("scButton_Modes_OnPaste_CheckConnections");
    b->setObjectName(object);
    // The button takes text, hint, enabled state and checked state from the action and follows
    // later changes, so none of them is set here.
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    if (Drop) {
      b->setMenu(Drop);
      // The main part of the button triggers the action and only its arrow opens the menu.
      b->setPopupMode(QToolButton::MenuButtonPopup);
    }
    Panel->addWidget(b);
    return b;
  };
  const auto drop = [this](const char* Name) {
    // The window owns the menu, because QToolButton::setMenu takes no ownership. The menus kept
    // only in local pointers below therefore live on after this method.
    auto* m = new QMenu(this);
    m->setObjectName(QString::fromLatin1(Name));
    m->setToolTipsVisible(true);
    return m;
  };
  const auto itemsOf = [this](const char* Submenu) {
    return [this, name = QString::fromLatin1(Submenu)]() -> QList<QAction*> {
      QMenu* m = SubmenuOf(MainMenu, name);
      return m ? m->actions() : QList<QAction*>();
    };
  };
  const auto named = [this](std::vector<const char*> Names) {
    return [this, Names = std::move(Names)]() -> QList<QAction*> {
      QList<QAction*> out;
      for (const char* n : Names)
        if (QAction* a = Action(QString::fromLatin1(n))) out << a;
      return out;
    };
  };

  PopupMenu_Edit_InsertCommandsFunctions = drop("PopupMenu_Edit_InsertCommandsFunctions");
  CopyWhenShown(PopupMenu_Edit_InsertCommandsFunctions, itemsOf("MI_Edit_InsertCommands"), false);
  PopupMenu_Edit_SelectCommandsFunctions = drop("PopupMenu_Edit_SelectCommandsFunctions");
  CopyWhenShown(PopupMenu_Edit_SelectCommandsFunctions, itemsOf("MI_Edit_Select"), false);
  PopupMenu_Edit_GroupCommandsFunctions = drop("PopupMenu_Edit_GroupCommandsFunctions");
  CopyWhenShown(PopupMenu_Edit_GroupCommandsFunctions, named({"Action_Edit_Group", "Action_Edit_TotalUngroup"}), false);
  // The lock entries stay; the insert modes follow once.
  PopupMenu_EditModes = drop("PopupMenu_EditModes");
  // nullptr stands for a separator. The list type is spelled out because nullptr and string
  // literals give no common type to deduce.
  for (const char* n : std::initializer_list<const char*>{"Action_EditMode_UnLock", nullptr, "Action_EditMode_Lock",
                                                          "Action_EditMode_LockChangingPassword"}) {
    if (!n) {
      PopupMenu_EditModes->addSeparator();
      continue;
    }
    // These entries do not carry the lvCopied mark, so the filling leaves them in front: unlock,
    // lock and password change come first, the insert modes after the second separator.
    if (QAction* a = Action(QString::fromLatin1(n))) PopupMenu_EditModes->addAction(a);
  }
  PopupMenu_EditModes->addSeparator();
  CopyWhenShown(PopupMenu_EditModes, itemsOf("MI_Edit_InsertCommands"), false);
  QMenu* values = drop("PopupMenu_Modes_InsertValuesMode");
  // Read anew at each opening, so this and the three other mode menus follow changes in their
  // submenus; the menus filled with false keep what the first opening gave.
  CopyWhenShown(values, itemsOf("MI_Modes_InsertValuesMode"), true);
  QMenu* interpolation = drop("PopupMenu_Modes_InsertValuesInterpolationMode");
  CopyWhenShown(interpolation, itemsOf("MI_Modes_InsertValuesInterpolationMode"), true);
  QMenu* parameters = drop("PopupMenu_Modes_EditparametersMode");
  CopyWhenShown(parameters, itemsOf("MI_Modes_EditparametersMode"), true);
  QMenu* grid = drop("PopupMenu_Modes_Grid");
  CopyWhenShown(grid, itemsOf("MI_Modes_Grid"), true);

  // From here on the order of the calls is the order of the buttons from left to right.
  QHBoxLayout* edit = panel("scExPanel_Edit", "Edit");
  button(edit, "Action_Edit_Undo");
  button(edit, "Action_Edit_Redo");
  button(edit, "Action_Edit_Commands_Select_DoLastSelect", PopupMenu_Edit_SelectCommandsFunctions);
  button(edit, "Action_Edit_Group", PopupMenu_Edit_GroupCommandsFunctions);
  for (const char* n : {"Action_Edit_Copy", "Action_Edit_Cut", "Action_Edit_Delete", "Action_Edit_Paste",
                        "Action_EditMode_Function_StretchSelectedCommands"})
    button(edit, n);
  button(edit, "Action_Edit_Commands_Insert_DoLastInsert", PopupMenu_Edit_InsertCommandsFunctions);
  scButton_Modes_ActualEditMode = button(edit, "Action_Modes_ActualEditMode", PopupMenu_EditModes);
  button(edit, "Action_Modes_InsertValuesMode", values);
  button(edit, "Action_Modes_InsertValuesInterpolationMode", interpolation);
  button(edit, "Action_Modes_EditparametersMode", parameters);
  for (const char* n : {"Action_Modes_SingleMode", "Action_Modes_AbsoluteConnection", "Action_Modes_SwapYFineMode",
                        "Action_Modes_SwapXFineMode", "Action_Modes_SwapSnapMode"})
    button(edit, n);
  button(edit, "Action_Modes_Grid", grid);

  QMenu* zoom = drop("PopupMenu_Tracks_ZoomFunctions");
  CopyWhenShown(zoom,
                named({"Action_View_Zoom_Area", "Action_View_Zoom_Selected", "Action_View_Zoom_All", "Action_View_Zoom_01s",
                       "Action_View_Zoom_1s", "Action_View_Zoom_10s", "Action_View_Zoom_1min", "Action_View_Zoom_10min",
                       "Action_View_Zoom_1to3"}),
                false);
  QMenu* scroll = drop("PopupMenu_Tracks_ScrollFunctions");
  CopyWhenShown(scroll,
                named({"Action_View_Scroll_ScrollTo0", "Action_View_Scroll_ScrollToEndOfProject",
                       "Action_View_Scroll_ScrollToAreaStart", "Action_View_Scroll_ScrolltoAreaEnd", "Action_View_Scroll_Locator"}),
                false);
  QMenu* area = drop("PopupMenu_Tracks_AreaFunctions");
  CopyWhenShown(area, itemsOf("MI_Tracks_Area"), false);
  QMenu* select = drop("PopupMenu_Tracks_SelectFunctions");
  CopyWhenShown(select, itemsOf("MI_Tracks_Select"), false);
  QMenu* size = drop("PopupMenu_Tracks_SizeFunctions");
  CopyWhenShown(size, itemsOf("MI_Tracks_Size"), false);
  QHBoxLayout* view = panel("scExPanel_View", "View");
  button(view, "Action_View_Zoom_Out");
  button(view, "Action_Tracks_Zoom_DoLastZoom", zoom);
  button(view, "Action_View_Zoom_In");
  button(view, "Action_Tracks_Scroll_DoLastScroll", scroll);
  button(view, "Action_Tracks_Area_DoLastArea", area);
  button(view, "Action_Tracks_Select_DoLastSelect", select);
  button(view, "Action_Tracks_Size_DoLastSize", size);
  // At the end of the upper strip, before its meters: it scrolls sideways on a small screen.
  auto* upper = findChild<QScrollArea*>(QStringLiteral("ScrollBox_ToolPanels"));
  auto* strip = upper ? upper->widget() : nullptr;
  auto* toolbar = strip ? qobject_cast<QHBoxLayout*>(strip->layout()) : nullptr;
  if (!toolbar) {
    delete panels;
    return;
  }
  panels->setParent(strip);
  // With scExPanel_SysInfos at index 5 the panels go in at 4, ahead of the item just before it. If
  // it is not in the layout, indexOf gives -1 and max turns the resulting -2 into 0, the front; a
  // negative index would append at the end instead.
  toolbar->insertWidget(std::max(0, toolbar->indexOf(scExPanel_SysInfos) - 1), panels);
  // Has to wait until the buttons are made, because checking rolls a panel up by hiding the
  // children it has at that moment. Without a saved state a panel stays down.
  for (const TRollUpPanel& r : FRollUpPanels)
    r.RollUp->setChecked(
        GlobalSettings_ReadBool(QStringLiteral("FormMehrspurEditor"), r.Panel->objectName() + QStringLiteral("_RollUpState"), false));
  // Needs the panels already in the strip, since the size hint follows from its content. The
  // extent of a scroll bar is added so that the horizontal bar has room below the buttons: 40
  // pixels of content and a bar of 16 give 56.
  upper->setFixedHeight(strip->sizeHint().height() + upper->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}
