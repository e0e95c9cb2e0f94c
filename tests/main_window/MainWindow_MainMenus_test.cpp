// The main menu's Edit, Modes, Tracks, Windows and Help entries: their order, captions, keys and
// enabled states, and what the working ones do to the active tab's timeline.

#include "MainWindowFixture.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "explorer/NewMPSettings_DLG.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_MainMenus.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "main_window/MehrspurEditor_WaveMenus.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <functional>
#include <future>
#include <map>
#include <stdexcept>

namespace {

// Looks menu entries up by their visible captions, then compares what the window shows or triggers
// them and reads the result back from the timeline control. The lookup and the key text come from
// a shared fixture, which a parameterised table of rows reuses for the static properties. Tests
// that touch a timeline open a new project first and then ask the window for the assigned control,
// so the state they change sits in that project. Timeline positions and lengths are written as
// multiples of the constant below, 10'000'000 units to the second, so 3 * Sec is 30'000'000.
constexpr int64_t Sec = 10'000'000;

// Captions are the lookup key here, so renaming an entry breaks the tests that name it even when
// its action still works. The base fixture supplies Window.
class MainWindowMainMenus : public lvtest::TWiredMainWindowTest {
 protected:
  // The item of the top-level menu Top (and its submenu Sub) captioned Caption.
  QAction* Item(const QString& Top, const QString& Caption, const QString& Sub = QString()) const {
    // Each match steps down one level: top menu by text, then the submenu if one is named, then
    // the entry. Without Sub the entries standing directly in the top menu are compared, so an
    // entry inside a submenu is found when its submenu is named. The first entry with the caption
    // wins.
    for (QAction* m : Window->MainMenu->actions()) {
      if (m->text() != Top || !m->menu()) continue;
      QMenu* menu = m->menu();
      // Assigning menu inside this loop does not disturb it: actions() returned a list by value,
      // and the loop walks that list to its end.
      if (!Sub.isEmpty())
        for (QAction* s : menu->actions())
          if (s->text() == Sub && s->menu()) menu = s->menu();
      for (QAction* a : menu->actions())
        if (a->text() == Caption) return a;
    }
    // Callers that check properties assert on this null first, so that a missing caption is
    // reported as a failed lookup.
    return nullptr;
  }
  bool OpenNewProject(const QString& Name) { return lvtest::OpenNewProject(Window, Name); }
  // Joins the keys in the order the action manager lists them, for example "Ctrl+C, Alt+C,
  // Ctrl+Alt+C", so the order is part of what a row checks. PortableText keeps the spelling the
  // same on each platform; the native format would differ, on macOS for instance. An action
  // without keys gives an empty text.
  QString Keys(QAction* A) const {
    QStringList out;
    for (const QKeySequence& k : Window->ActionManager_Main().Keys(A)) out << k.toString(QKeySequence::PortableText);
    return out.join(QStringLiteral(", "));
  }
};

TEST_F(MainWindowMainMenus, TheMenusStandInTheirOrder) {
  QStringList tops;
  for (QAction* m : Window->MainMenu->actions()) tops << m->text();
  // The whole list is compared, so a menu that is added, removed, renamed or moved fails here
  // until the expected list is changed with it.
  EXPECT_EQ(tops, (QStringList{"Project", "Playback", "Edit", "Modes", "Tracks", "Screen", "Windows", "Theme", "Style", "Help"}));
}

// The main window's key filter took ESC from every widget, an open menu's too: the operator could
// close a menu only by a click. ESC closes the open menu.
TEST_F(MainWindowMainMenus, EscapeClosesAnOpenMenu) {
  QMenu* modes = Window->findChild<QMenu*>(QStringLiteral("MI_Modes"));
  ASSERT_NE(modes, nullptr);
  // popup() returns at once, unlike exec(), which would block the test until the menu closed. The
  // wait that follows runs the event loop until the menu is the active popup; without that, the
  // later check that it is hidden could pass on a menu that had not opened.
  modes->popup(Window->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == modes; })) << "the Modes menu did not open";
  QTest::keyClick(modes, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !modes->isVisible(); })) << "ESC left the Modes menu open";
  // Asks beyond the menu itself: no other popup may have taken its place after ESC.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// One expected entry: where it stands, how it reads, its keys as Keys() joins them, and whether it
// works. An entry directly in the top menu has an empty Sub.
struct TMenuRow {
  const char* Top;
  const char* Sub;
  const char* Caption;
  const char* Keys;
  bool Enabled;
};
// Adds the row parameter to the plain fixture, so the table can use Item() and Keys() while the
// TEST_F cases stay without parameters.
class MainMenuRows : public MainWindowMainMenus, public testing::WithParamInterface<TMenuRow> {};
TEST_P(MainMenuRows, ShowTheirCaptionKeysAndWhetherTheyWork) {
  const TMenuRow& r = GetParam();
  QAction* a = Item(QString::fromLatin1(r.Top), QString::fromUtf8(r.Caption), QString::fromLatin1(r.Sub));
  // An assertion, because the checks below dereference the action. It ends this row alone; the
  // other rows run as tests of their own.
  ASSERT_NE(a, nullptr) << r.Top << " / " << r.Caption;
  // "..." stands for keys without a printable name (a layout's dead keys).
  const QString keys = QString::fromLatin1(r.Keys);
  // Cutting the three dots keeps the last comma and space: "Ctrl+`, Ctrl+^, ..." becomes the
  // prefix "Ctrl+`, Ctrl+^, ". The action must therefore list at least one more key after the two
  // named ones, whatever its name is.
  if (keys.endsWith(QStringLiteral(", ...")))
    EXPECT_TRUE(Keys(a).startsWith(keys.chopped(3))) << Keys(a).toStdString();
  else
    EXPECT_EQ(Keys(a), keys);
  EXPECT_EQ(a->isEnabled(), r.Enabled);
  // Ties the look of the entry to its work: a row with Enabled true needs IsNil to be false, and a
  // row with false needs it to be true.
  EXPECT_EQ(Window->ActionManager_Main().IsNil(a), !r.Enabled) << "a shown entry does nothing, or a disabled one works";
}
// Each row becomes a separate test. Key lists must follow the action manager's order, and a key
// whose name depends on the keyboard layout belongs behind the closing dots.
INSTANTIATE_TEST_SUITE_P(
    Entries, MainMenuRows,
    testing::Values(TMenuRow{"Edit", "", "Undo", "Ctrl+Z", true}, TMenuRow{"Edit", "", "(Un)Group", "G", true},
                    TMenuRow{"Edit", "", "Copy", "Ctrl+C, Alt+C, Ctrl+Alt+C", true},
                    TMenuRow{"Edit", "Select", "All", "Ctrl+A", true},
                    TMenuRow{"Edit", "Select", "Right of locator", "Ctrl+Shift+R", true},
                    TMenuRow{"Edit", "Insert commands", "Insert volume-points", "", true},
                    TMenuRow{"Edit", "", "Stretch selected commands...", "Ctrl+Shift+S", true},
                    TMenuRow{"Modes", "", "Lock: Playback only", "", true}, TMenuRow{"Modes", "", "Single mode", "S", true},
                    TMenuRow{"Modes", "", "Snap mode", "A", true},
                    TMenuRow{"Modes", "Value mode", "Actual values", "", true},
                    TMenuRow{"Modes", "Value-Interpolation mode", "Hermite (next)", "", true},
                    TMenuRow{"Modes", "Edit-parameters mode", "First (X / Red) only", "", true},
                    TMenuRow{"Modes", "Grid mode", "Snap to GRID", "", true}, TMenuRow{"Tracks", "Select", "None", "", true}, TMenuRow{"Tracks", "", "Zoom in", "<", true},
                    TMenuRow{"Tracks", "", "Show entire project", "Ctrl+Alt+<", true},
                    TMenuRow{"Tracks", "", "10s", "Alt+Shift+<", true}, TMenuRow{"Tracks", "Size", "Big", "", true},
                    TMenuRow{"Tracks", "", "Add / Remove...", "", true},
                    TMenuRow{"Tracks", "Area", "Start to locator", "", true},
                    TMenuRow{"Tracks", "Area", "Over selected commands", "", true},
                    TMenuRow{"Windows", "", "Activate Explorer", "F6", true},
                    TMenuRow{"Windows", "", "...dododize arrangement", "Ctrl+`, Ctrl+^, ...", true},
                    TMenuRow{"Windows", "", "Screen only", "Ctrl+F4", true}, TMenuRow{"Help", "", "About...", "", true},
                    TMenuRow{"Help", "", "Help...", "", true},
                    TMenuRow{"Windows", "", "Lock all Tools windows", "", true}));

// The wave track's menu offers the main window's area, macro and clipboard entries, enabled as
// their main actions are.
TEST_F(MainWindowMainMenus, TheWaveTracksMenuTakesTheAreaAndClipboardEntries) {
  QMenu* menu = Window->WaveMenus()->PopupMenu_WaveSpur;
  QMenu* area = nullptr;
  // Keyed by caption, so of two entries with the same text the later one counts. Separators are
  // left out; submenus are included under their own titles.
  std::map<QString, bool> enabled;
  for (QAction* a : menu->actions()) {
    if (a->menu() && a->text() == QStringLiteral("Area")) area = a->menu();
    if (!a->isSeparator()) enabled[a->text()] = a->isEnabled();
  }
  ASSERT_NE(area, nullptr);
  QStringList areaItems;
  for (QAction* a : area->actions()) areaItems << a->text();
  EXPECT_TRUE(areaItems.contains(QStringLiteral("Start to locator")));
  for (const char* c : {"Save as macro...", "Cut", "Copy", "Paste", "Delete"}) {
    // Checked before the lookup below, because operator[] on a missing caption would insert false
    // and a missing entry would then read as a disabled one.
    ASSERT_TRUE(enabled.count(QString::fromLatin1(c))) << c;
    EXPECT_TRUE(enabled[QString::fromLatin1(c)]) << c << " runs the main action";
  }
  for (QAction* a : area->actions())
    if (a->text() == QStringLiteral("Start to locator")) EXPECT_TRUE(a->isEnabled());
  // The wave export stands there too, enabled as the Project menu's entry is.
  QAction* bounce = Window->findChild<QAction*>(QStringLiteral("Action_Project_Export_WavetracksAsWaveFile"));
  ASSERT_NE(bounce, nullptr);
  ASSERT_TRUE(enabled.count(QStringLiteral("WAVE export...")));
  // Compared with the Project menu's action and not with a fixed true, so the test holds in either
  // state as long as both agree.
  EXPECT_EQ(enabled[QStringLiteral("WAVE export...")], bounce->isEnabled());
}

// The working entries act on the active tab's timeline.
TEST_F(MainWindowMainMenus, TheWorkingEntriesActOnTheActiveTimeline) {
  ASSERT_TRUE(OpenNewProject(QStringLiteral("menus")));
  TMehrSpurControl* t = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(t, nullptr);
  // Sets a known visible span of 10 s starting at 0, which the zoom results below are worked out
  // from.
  t->SetPositionBereich(0, 10 * Sec);
  Item(QStringLiteral("Tracks"), QStringLiteral("Zoom in"))->trigger();
  EXPECT_EQ(t->Bereich(), 8 * Sec);
  Item(QStringLiteral("Tracks"), QStringLiteral("Zoom out"))->trigger();
  // The two zoom steps are not inverses: zooming in takes 10 s to 8 s, a factor of 0.8, and
  // zooming out takes 8 s to 9.6 s, a factor of 1.2. The value is written as 96 * Sec / 10 to stay
  // in integers.
  EXPECT_EQ(t->Bereich(), 96 * Sec / 10);
  Item(QStringLiteral("Tracks"), QStringLiteral("1min"))->trigger();
  // A fixed span replaces the current one whatever the zoom was, here 9.6 s.
  EXPECT_EQ(t->Bereich(), 60 * Sec);
  // The area entries read the locator at the moment they are triggered, so it is set before each:
  // 3 s for the start, then 5 s for the end.
  t->SetLocator(3 * Sec);
  Item(QStringLiteral("Tracks"), QStringLiteral("Start to locator"), QStringLiteral("Area"))->trigger();
  t->SetLocator(5 * Sec);
  Item(QStringLiteral("Tracks"), QStringLiteral("End to locator"), QStringLiteral("Area"))->trigger();
  EXPECT_EQ(t->AreaStart(), 3 * Sec);
  EXPECT_EQ(t->AreaStop(), 5 * Sec);
  Item(QStringLiteral("Tracks"), QStringLiteral("Show area"))->trigger();
  // The visible range must cover the area from 3 s to 5 s and still be shorter than 3 s, which
  // leaves less than 1 s for the margin around the 2 s area.
  EXPECT_LE(t->Position(), 3 * Sec);
  EXPECT_GE(t->Position() + t->Bereich(), 5 * Sec);
  EXPECT_LT(t->Bereich(), 3 * Sec) << "the area and a margin";
  Item(QStringLiteral("Edit"), QStringLiteral("Insert volume-points"), QStringLiteral("Insert commands"))->trigger();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_InsertWaveVolumePoints);
  Item(QStringLiteral("Edit"), QStringLiteral("Insert volume-points"), QStringLiteral("Insert commands"))->trigger();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_Normal) << "a second call ends the mode";
  Item(QStringLiteral("Edit"), QStringLiteral("Mouse-rectangle"), QStringLiteral("Select"))->trigger();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_SelectRect);
  Item(QStringLiteral("Tracks"), QStringLiteral("All"), QStringLiteral("Select"))->trigger();
  for (int32_t i = 0; i < t->TrackCount(); ++i) EXPECT_TRUE(t->GetTrack(i)->GetTrackSelected()) << i;
  Item(QStringLiteral("Tracks"), QStringLiteral("None"), QStringLiteral("Select"))->trigger();
  EXPECT_FALSE(t->ExistsAnySelectedTrack());
}

// The Edit panel's buttons as the operator uses them: the edit-mode button unlocks, the insert
// drop-down enters a mode and its button then repeats it by name, the edit-mode button goes back
// and forth between normal editing and the last mode; the value drop-down follows its submenu.
// Fault guarded: the last-function holders and the edit modes had no buttons at all.
TEST_F(MainWindowMainMenus, TheEditPanelsButtonsEnterRepeatAndLeaveModes) {
  ASSERT_TRUE(OpenNewProject(QStringLiteral("panels")));
  TMehrSpurControl* t = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(t, nullptr);
  auto* modeButton = Window->findChild<QToolButton*>(QStringLiteral("scButton_Modes_ActualEditMode"));
  auto* insertButton = Window->findChild<QToolButton*>(QStringLiteral("scButton_Edit_Commands_Insert_DoLastInsert"));
  ASSERT_NE(modeButton, nullptr);
  ASSERT_NE(insertButton, nullptr);
  Window->ActionManager_Main().Find(QStringLiteral("Action_EditMode_Lock"))->trigger();
  ASSERT_EQ(t->SpurBearbeitungsModus(), SBM_Locked);
  // Locking is an edit mode but not an insert function, so it does not become the caption of the
  // insert button.
  EXPECT_EQ(insertButton->text(), QStringLiteral("Insert single commands"));
  modeButton->click();
  ASSERT_EQ(t->SpurBearbeitungsModus(), SBM_Normal) << "the edit-mode button did not unlock";

  QMenu* insert = Window->PopupMenu_Edit_InsertCommandsFunctions;
  ASSERT_NE(insert, nullptr);
  // Emitting the signal by hand fills the drop-down without showing it, so no popup has to be
  // opened and closed.
  emit insert->aboutToShow();
  emit insert->aboutToShow();  // filled once: opening it again adds nothing
  QStringList items;
  for (QAction* a : insert->actions()) items << a->text();
  EXPECT_EQ(items.count(QStringLiteral("Insert volume-points")), 1) << items.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(items.contains(QStringLiteral("Insert single commands")));
  // Triggers the drop-down's own entry, not the one in the main menu. The count of one checked
  // above matters here: the function toggles, so a second entry with this caption would end the
  // mode again.
  for (QAction* a : insert->actions())
    if (a->text() == QStringLiteral("Insert volume-points")) a->trigger();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_InsertWaveVolumePoints);
  EXPECT_EQ(insertButton->text(), QStringLiteral("Insert volume-points"));
  // The edit-mode button puts the group "Wave: " before the name that the insert button shows
  // alone; trimming ignores padding around the caption.
  EXPECT_EQ(modeButton->text().trimmed(), QStringLiteral("Wave: Insert volume-points"));
  // From here the clicks run insert mode, normal, insert mode, normal. Leaving the mode through
  // the insert button must still let the edit-mode button remember it as the last one.
  insertButton->click();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_Normal) << "the insert button toggles its mode off";
  modeButton->click();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_InsertWaveVolumePoints) << "the edit-mode button goes to the last mode";
  modeButton->click();
  EXPECT_EQ(t->SpurBearbeitungsModus(), SBM_Normal);

  // The lock entries stand first in the edit-mode drop-down, the insert modes follow.
  QMenu* editModes = Window->PopupMenu_EditModes;
  ASSERT_NE(editModes, nullptr);
  emit editModes->aboutToShow();
  QStringList modes;
  // Separators are written as "-" so that their place in the order can be compared along with the
  // captions.
  for (QAction* a : editModes->actions()) modes << (a->isSeparator() ? QStringLiteral("-") : a->text());
  ASSERT_GE(modes.size(), 6) << modes.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(modes.mid(0, 4), (QStringList{"Unlock: Editing and playback", "-", "Lock: Playback only",
                                          "Lock and change project password..."}));
  EXPECT_TRUE(modes.contains(QStringLiteral("Insert group of commands")));

  auto* valueButton = Window->findChild<QToolButton*>(QStringLiteral("scButton_Modes_InsertValuesMode"));
  ASSERT_NE(valueButton, nullptr);
  ASSERT_NE(valueButton->menu(), nullptr);
  emit valueButton->menu()->aboutToShow();
  QStringList values;
  for (QAction* a : valueButton->menu()->actions()) values << a->text();
  // Exact comparison: these three entries in this order and nothing else.
  EXPECT_EQ(values, (QStringList{"Default values", "Actual values", "Prev command values"}));
  QAction* value = Item(QStringLiteral("Modes"), QStringLiteral("Actual values"), QStringLiteral("Value mode"));
  ASSERT_NE(value, nullptr);
  // Only the start of the tooltip is fixed, up to "= Actual:"; the text that follows is left open.
  EXPECT_TRUE(value->toolTip().startsWith(QStringLiteral("New-values mode  [V]\r\n= Actual:"))) << value->toolTip().toStdString();
}

// An entry's work that throws leaves the store's exclusive access behind it: another thread
// gets the store at once.
TEST_F(MainWindowMainMenus, AStoreEntryThatThrowsLeavesTheStoreFree) {
  ASSERT_TRUE(OpenNewProject(QStringLiteral("menus_throw")));
  TMehrSpurControl* t = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(t, nullptr);
  TCommandListmanager* store = t->Store();
  ASSERT_NE(store, nullptr);
  bool ran = false;
  // The wrapper turns an entry's work on control and store into a call without arguments. The flag
  // is captured by reference and set before the throw, so it shows that the exception came from
  // the entry itself and not from the wrapper before it got there.
  const std::function<void()> action = MainMenuStoreAction(Window->Projekte(), [&ran](TMehrSpurControl&, TCommandListmanager&) {
    ran = true;
    throw std::runtime_error("test entry");
  });
  EXPECT_THROW(action(), std::runtime_error);
  EXPECT_TRUE(ran);
  // The bound only matters when the access was left held.
  const bool entered = std::async(std::launch::async, [store] {
                         const TStoreAccess read(store, false, 5000);
                         return read.Held();
                       }).get();
  EXPECT_TRUE(entered) << "the store stayed locked after the entry threw";
}

}  // namespace
