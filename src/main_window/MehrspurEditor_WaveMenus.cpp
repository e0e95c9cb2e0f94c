/*
 * Builds the four wave popup menus once, then readies and opens the fitting one at a right place
 * on request without waiting for a choice. The handlers look the active tab's timeline and its
 * current command up again when an item is clicked, because either can have changed while the menu
 * was open. A header menu is the exception: it remembers its track in FHeaderTrack from opening to
 * click. AddMainActions appends the entries that need the main window's actions, so a second call
 * would append them twice. Separately, a forwarding services object is hooked into the timeline
 * and unhooked again by an install and remove pair.
 */
#include "main_window/MehrspurEditor_WaveMenus.h"

#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "platform/HookSlot.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/TrackMenuHelpers.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {
// The edit mode an item switches to is kept in its data; items without one have no handler.
constexpr const char* kModeProperty = "lvEditMode";

// Everything but the fade-down question and the main meters' level goes on to the services installed before.
class TWaveEditModeServices final : public TForwardingTimelineServices {
 public:
  // Recorded at installation and read at removal, where it decides whether the hook gets Inner
  // back or nullptr.
  bool InnerInstalled = false;
  // Null before installation and again after removal; the meter question then goes to Inner.
  TMehrspurEditorProjekte* Projekte = nullptr;

  bool CanAutoFadeDown(TCustomCommand* Selected) override {
    // A null Selected makes the cast yield nullptr, so that case is left to Inner as well.
    return dynamic_cast<TWaveReferenceCommand*>(Selected) != nullptr || Inner->CanAutoFadeDown(Selected);
  }
  // What the active tab's main meter of the player shows.
  double MainWaveAussteuerung(int32_t Player) override {
    // The tab is looked up at each call, so the level follows a tab change without a new
    // installation.
    TMehrSpurControl* t = Projekte != nullptr ? Projekte->AssignedMehrSpurControl() : nullptr;
    // Inner answers when there is no active timeline or when it has no main meter for this player.
    return t != nullptr && t->MainWaveMeter(Player) != nullptr ? WaveTracks_MainMeterLevel(t, Player)
                                                                : Inner->MainWaveAussteuerung(Player);
  }
};
// One object for the whole program: its address is what the install and remove functions compare
// with the hook to see whether it sits on top.
TWaveEditModeServices g_EditModeServices;

}  // namespace

void InstallWaveEditModeServices(TMehrspurEditorProjekte* Projekte) {
  // Set before the early return, so installing again while already hooked still switches to the
  // new Projekte.
  g_EditModeServices.Projekte = Projekte;
  // Without this test a second installation would store the object as its own Inner, and a
  // forwarded call would recurse without end.
  if (&TimelineServicesHook() == &g_EditModeServices) return;
  // Both the flag and Inner have to be read before the hook is set, since afterwards the hook
  // refers to this object.
  g_EditModeServices.InnerInstalled = HookSlotInstalled("TimelineServicesHook");
  g_EditModeServices.Inner = &TimelineServicesHook();
  SetTimelineServicesHook(&g_EditModeServices);
}

void RemoveWaveEditModeServices() {
  // Cleared even if the hook is left alone below: services installed later may still forward to
  // this object, and it must then no longer reach for the tabs.
  g_EditModeServices.Projekte = nullptr;
  // With other services on top, resetting the hook would throw them out too, so the chain stays as
  // it is.
  if (&TimelineServicesHook() != &g_EditModeServices) return;
  SetTimelineServicesHook(g_EditModeServices.InnerInstalled ? g_EditModeServices.Inner : nullptr);
}

void TMehrspurEditorWaveMenus::AddMainActions(const TActionManager_Main& Actions) {
  // An entry under its own caption that runs the main action and is enabled as it is.
  const auto entry = [this](QMenu* Menu, const QString& Caption, QAction* Main) {
    QAction* a = Menu->addAction(Caption);
    // A missing main action still gets its entry, greyed and without a connection, so the menu
    // keeps its layout.
    a->setEnabled(Main != nullptr && Main->isEnabled());
    if (Main != nullptr) connect(a, &QAction::triggered, Main, &QAction::trigger);
  };
  QMenu* area = PopupMenu_WaveSpur->addMenu(QStringLiteral("Area"));
  // The submenu takes over every main action of this category with its own text and in the order
  // of the list, so a new action there appears here without a change.
  for (QAction* a : Actions.Actions())
    if (Actions.Category(a) == QStringLiteral("MainMenu_Tracks_Area")) entry(area, a->text(), a);
  PopupMenu_WaveSpur->addSeparator();
  entry(PopupMenu_WaveSpur, QStringLiteral("Save as macro..."), Actions.Find(QStringLiteral("Action_Edit_SaveAsMacro")));
  PopupMenu_WaveSpur->addSeparator();
  entry(PopupMenu_WaveSpur, QStringLiteral("Cut"), Actions.Find(QStringLiteral("Action_Edit_Cut")));
  entry(PopupMenu_WaveSpur, QStringLiteral("Copy"), Actions.Find(QStringLiteral("Action_Edit_Copy")));
  entry(PopupMenu_WaveSpur, QStringLiteral("Paste"), Actions.Find(QStringLiteral("Action_Edit_Paste")));
  entry(PopupMenu_WaveSpur, QStringLiteral("Delete"), Actions.Find(QStringLiteral("Action_Edit_Delete")));
  PopupMenu_WaveSpur->addSeparator();
  entry(PopupMenu_WaveSpur, QStringLiteral("WAVE export..."),
        Actions.Find(QStringLiteral("Action_Project_Export_WavetracksAsWaveFile")));
  // The command popups: grouping, the reference's zoom block and the clipboard, enabled when
  // they open.
  const auto item = [&](QMenu* Menu, const char* Caption, const char* Name, const QKeySequence& Key) {
    // As in entry, an unknown name yields a disabled item. The state set here only tells whether
    // the action exists; PrepareCommandPopupMenu passes the menu to EnableCommandItems before it
    // opens.
    QAction* main = Actions.Find(QString::fromLatin1(Name));
    QAction* a = Menu->addAction(QString::fromLatin1(Caption));
    a->setShortcut(Key);
    a->setEnabled(main != nullptr);
    if (main != nullptr) connect(a, &QAction::triggered, main, &QAction::trigger);
  };
  for (QMenu* menu : {PopupMenu_WaveReferenceCommand, PopupMenu_WaveVolumeCommand}) {
    menu->addSeparator();
    item(menu, "Group", "Action_Edit_Group", QKeySequence(Qt::Key_G));
    item(menu, "Total UnGroup", "Action_Edit_TotalUngroup", QKeySequence(Qt::CTRL | Qt::Key_G));
    menu->addSeparator();
    if (menu == PopupMenu_WaveReferenceCommand) {
      // The timeline and the command are handed over as functions, not pointers, because a pointer
      // taken now would be stale after a tab change.
      trackmenus::AddZoomBlock(menu, this, [this] { return Timeline(); }, [this] { return ActualCommand(); });
      menu->addSeparator();
    }
    item(menu, "Save as macro...", "Action_Edit_SaveAsMacro", QKeySequence());
    item(menu, "Cut", "Action_Edit_Cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    item(menu, "Copy", "Action_Edit_Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    item(menu, "Paste", "Action_Edit_Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    menu->addSeparator();
    item(menu, "Delete", "Action_Edit_Delete", QKeySequence(Qt::Key_Delete));
  }
}

// The menus become children of Owner, while the connections use this object as their context and
// so end with it. FProjekte is held by reference and has to outlive this object.
TMehrspurEditorWaveMenus::TMehrspurEditorWaveMenus(QWidget* Owner, TMehrspurEditorProjekte& Projekte)
    : QObject(Owner), FProjekte(Projekte) {
  PopupMenu_WaveReferenceCommand = MakeMenu(QStringLiteral("PopupMenu_WaveReferenceCommand"), QStringLiteral("- Wave-reference- "));
  AddItem(PopupMenu_WaveReferenceCommand, QStringLiteral("Edit..."), &TMehrspurEditorWaveMenus::EditActual);
  AddItem(PopupMenu_WaveReferenceCommand, QStringLiteral("Unselect"), &TMehrspurEditorWaveMenus::UnselectAll);
  PopupMenu_WaveReferenceCommand->addSeparator();
  // This item and the next are kept as members because PrepareWaveReferenceCommandPopup enables
  // them by rules of their own.
  FSplitItem = AddItem(PopupMenu_WaveReferenceCommand, QStringLiteral("Split at locator"),
                       &TMehrspurEditorWaveMenus::MI_WRCommand_SplitatlocatorClick);
  FAutoFadeDownItem = AddItem(PopupMenu_WaveReferenceCommand, QStringLiteral("Auto volume reduction"),
                              &TMehrspurEditorWaveMenus::MI_WRCommand_AutoFadeDownClick);
  connect(PopupMenu_WaveReferenceCommand->addAction(QStringLiteral("Show in wave-editor")), &QAction::triggered, this,
          [this] { ShowWaveReferenceInWaveEditor(dynamic_cast<TWaveReferenceCommand*>(ActualCommand())); });

  PopupMenu_WaveVolumeCommand = MakeMenu(QStringLiteral("PopupMenu_WaveVolumeCommand"), QStringLiteral("- Volume-point -"));
  AddItem(PopupMenu_WaveVolumeCommand, QStringLiteral("Edit.."), &TMehrspurEditorWaveMenus::EditActual);
  AddItem(PopupMenu_WaveVolumeCommand, QStringLiteral("Unselect"), &TMehrspurEditorWaveMenus::UnselectAll);

  PopupMenu_WaveSpur = MakeMenu(QStringLiteral("PopupMenu_WaveSpur"), QStringLiteral("- Wave-track -"));
  QAction* normal = PopupMenu_WaveSpur->addAction(QStringLiteral("Normal editing"));
  normal->setCheckable(true);
  normal->setProperty(kModeProperty, static_cast<int>(SBM_Normal));
  AddModeItem(PopupMenu_WaveSpur, QStringLiteral("Insert Sample..."), SBM_InsertWaveSample);
  AddModeItem(PopupMenu_WaveSpur, QStringLiteral("Insert Volume-points"), SBM_InsertWaveVolumePoints);
  PopupMenu_WaveSpur->addSeparator();
  AddModeItem(PopupMenu_WaveSpur, QStringLiteral("Rectangle select"), SBM_SelectRect);

  PopupMenu_HeaderPanel_WaveSpur = MakeMenu(QStringLiteral("PopupMenu_HeaderPanel_WaveSpur"), QStringLiteral("- Wave-track-header -"));
  const struct {
    const char* Caption;
    int32_t Kind;
  } sizes[] = {{"minimum size", 0}, {"dododize size", 1}, {"big size", 2}};
  for (const auto& size : sizes) {
    // The number is copied for the lambda, as sizes is gone by the time an item is clicked.
    const int32_t kind = size.Kind;
    connect(PopupMenu_HeaderPanel_WaveSpur->addAction(QString::fromLatin1(size.Caption)), &QAction::triggered, this, [this, kind] {
      // FHeaderTrack is a QPointer: if the track is destroyed while the menu is open it reads as
      // null and the click does nothing.
      if (FHeaderTrack && FHeaderTrack->FSpurPanel) FHeaderTrack->FSpurPanel->SetPredefinedTrackHeight(kind, false);
    });
  }
  PopupMenu_HeaderPanel_WaveSpur->addSeparator();
  // The three selection entries share SelectTracks: this track alone, then every track, then those
  // of the header track's class.
  connect(PopupMenu_HeaderPanel_WaveSpur->addAction(QStringLiteral("(un)select track")), &QAction::triggered, this,
          [this] { SelectTracks(false, false); });
  connect(PopupMenu_HeaderPanel_WaveSpur->addAction(QStringLiteral("(un)select all tracks")), &QAction::triggered, this,
          [this] { SelectTracks(true, false); });
  connect(PopupMenu_HeaderPanel_WaveSpur->addAction(QStringLiteral("(un)select all wave-tracks")), &QAction::triggered, this,
          [this] { SelectTracks(true, true); });
  PopupMenu_HeaderPanel_WaveSpur->addSeparator();
  FConfigureItem = PopupMenu_HeaderPanel_WaveSpur->addAction(QStringLiteral("Add / Remove tracks..."));
  connect(FConfigureItem, &QAction::triggered, this, [this] {
    // Read at the click, so the action may be assigned after the constructor has run.
    if (ConfigureTracksAction) ConfigureTracksAction->trigger();
  });
}

void TMehrspurEditorWaveMenus::HeaderPopupMenu(TWaveSpurControl* Track, const QPoint& GlobalPos) {
  TMehrSpurControl* t = Timeline();
  if (!t || !Track) return;
  // Stored before the menu opens, because popup returns at once and the handlers find their track
  // only here.
  FHeaderTrack = Track;
  // A locked timeline must not gain or lose tracks.
  FConfigureItem->setEnabled(t->SpurBearbeitungsModus() != SBM_Locked);
  ShownMenu = PopupMenu_HeaderPanel_WaveSpur;
  PopupMenu_HeaderPanel_WaveSpur->popup(GlobalPos);
}

void TMehrspurEditorWaveMenus::SelectTracks(bool AllTracks, bool OnlyOwnClass) {
  TMehrSpurControl* t = Timeline();
  if (!t || !FHeaderTrack) return;
  // Worked out once before the loop, because the loop also reaches the header's own track. If that
  // track is unselected and the others are mixed, value is true and all of them end up selected;
  // inverting track by track would only swap the mixture.
  const bool value = !FHeaderTrack->GetTrackSelected();
  if (!AllTracks) {
    FHeaderTrack->SetTrackSelected(value);
  } else {
    for (int32_t i = 0; i < t->GetTrackCount(); ++i)
      if (TCustomSpurControl* track = t->GetTrack(i); track && (!OnlyOwnClass || track->SpurClass() == FHeaderTrack->SpurClass()))
        track->SetTrackSelected(value);
  }
  // One repaint after the loop covers all changed tracks.
  t->Invalidate_Tracks();
}

QMenu* TMehrspurEditorWaveMenus::MakeMenu(const QString& Name, const QString& Title) {
  auto* menu = new QMenu(qobject_cast<QWidget*>(parent()));
  menu->setObjectName(Name);
  // The disabled title has to stay the first action, since PrepareCommandPopupMenu overwrites the
  // first one with the command's description.
  menu->addAction(Title)->setEnabled(false);
  menu->addSeparator();
  return menu;
}

QAction* TMehrspurEditorWaveMenus::AddItem(QMenu* Menu, const QString& Caption,
                                           void (TMehrspurEditorWaveMenus::*Handler)()) {
  QAction* a = Menu->addAction(Caption);
  // The lambda drops the checked flag that triggered carries, so handlers can be plain methods
  // without parameters.
  connect(a, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
  return a;
}

QAction* TMehrspurEditorWaveMenus::AddModeItem(QMenu* Menu, const QString& Caption, int32_t Mode) {
  QAction* a = Menu->addAction(Caption);
  a->setCheckable(true);
  // PrepareWaveSpurPopup finds the mode again through this property and sets the check mark from
  // it.
  a->setProperty(kModeProperty, Mode);
  connect(a, &QAction::triggered, this, [this, Mode] {
    // A mode item toggles its mode; a locked timeline keeps its mode.
    TMehrSpurControl* t = Timeline();
    if (!t || t->SpurBearbeitungsModus() == SBM_Locked) return;
    // In rectangle select, clicking "Rectangle select" goes back to SBM_Normal, while clicking
    // "Insert Volume-points" changes straight to that mode. Qt flips the check mark by itself on a
    // click; the next opening sets it from the real mode.
    t->SetSpurBearbeitungsModus(t->SpurBearbeitungsModus() == Mode ? SBM_Normal : static_cast<TSBMModus>(Mode));
  });
  return a;
}

TMehrSpurControl* TMehrspurEditorWaveMenus::Timeline() const { return FProjekte.AssignedMehrSpurControl(); }

TCustomCommand* TMehrspurEditorWaveMenus::ActualCommand() const {
  TMehrSpurControl* t = Timeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  if (!store) return nullptr;
  // A command already marked as deleted counts as none, so the callers need only a null test.
  TCustomCommand* c = store->ActualCommand();
  return c && !c->CommandDeleted() ? c : nullptr;
}

void TMehrspurEditorWaveMenus::PopupMenu(TWaveSpurControl* /*Track*/, TCustomCommand* Command, const QPoint& GlobalPos) {
  if (!Timeline()) return;
  QMenu* menu = PopupMenu_WaveSpur;
  // The menu is chosen by the command's run-time type. A null Command fails both casts and, like a
  // command of another type, gets the track's menu.
  if (dynamic_cast<TWaveReferenceCommand*>(Command)) {
    menu = PopupMenu_WaveReferenceCommand;
    PrepareWaveReferenceCommandPopup(Command);
  } else if (dynamic_cast<TWaveVolumeCommand*>(Command)) {
    menu = PopupMenu_WaveVolumeCommand;
    PrepareCommandPopupMenu(menu, Command);
  } else {
    PrepareWaveSpurPopup();
  }
  ShownMenu = menu;
  menu->popup(GlobalPos);
}

void TMehrspurEditorWaveMenus::PrepareCommandPopupMenu(QMenu* Menu, TCustomCommand* Command) {
  const QList<QAction*> items = Menu->actions();
  // Runs at each opening, as the same menu object serves different commands.
  if (Command && !items.isEmpty()) items.first()->setText(QStringLiteral("- ") + Command->CommandDescription(false) + QStringLiteral(" -"));
  trackmenus::EnableCommandItems(Menu, Timeline(), kModeProperty);
  // The volume point's "Edit.." as the reference's "Edit...".
  TCustomCommand* actual = ActualCommand();
  // The item is recognised by its exact caption with two dots, so changing that text in the
  // constructor has to be matched here. It depends on the current command, which EditActual will
  // open, and not on the Command the menu was opened for.
  for (QAction* a : items)
    if (a->text() == QLatin1String("Edit..")) a->setEnabled(actual && actual->Selected());
}

void TMehrspurEditorWaveMenus::PrepareWaveReferenceCommandPopup(TCustomCommand* Command) {
  FSplitItem->setEnabled(CanSplitActual_Command());
  TMehrSpurControl* t = Timeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  TCustomCommand* actual = ActualCommand();
  bool single = false;
  if (store && actual) {
    // The selection is read only while access to the store is held. Without it single stays false
    // and the item is disabled rather than decided on a selection that may be changing.
    TStoreAccess access(store, false);
    // The one selected command must also be the current one; a single selection elsewhere does not
    // count.
    single = access.Held() && store->SelectedCommandsCount() == 1 && store->GetSelectedCommands(0) == actual;
  }
  FAutoFadeDownItem->setEnabled(single);
  PrepareCommandPopupMenu(PopupMenu_WaveReferenceCommand, Command);
}

void TMehrspurEditorWaveMenus::PrepareWaveSpurPopup() {
  TMehrSpurControl* t = Timeline();
  // The -1 stands for having no timeline.
  const int mode = t ? static_cast<int>(t->SpurBearbeitungsModus()) : -1;
  for (QAction* a : PopupMenu_WaveSpur->actions()) {
    const QVariant m = a->property(kModeProperty);
    // Separators and plain entries such as "Copy" carry no mode and are left as they are.
    if (m.isValid()) a->setChecked(m.toInt() == mode);
  }
}

bool TMehrspurEditorWaveMenus::CanSplitActual_Command() const {
  TMehrSpurControl* t = Timeline();
  TCustomCommand* c = ActualCommand();
  if (!t || !c) return false;
  const int64_t l = t->Locator();
  // Both bounds are excluded so that a split leaves something on each side. For a start of 1000
  // and a MaxPosition of 5000, locators 1001 to 4999 pass, while 1000 and 5000 do not.
  return c->StartZeit() < l && l < c->MaxPosition();
}

void TMehrspurEditorWaveMenus::MI_WRCommand_SplitatlocatorClick() {
  TMehrSpurControl* t = Timeline();
  if (!t || t->SpurBearbeitungsModus() == SBM_Locked) return;
  auto* w = dynamic_cast<TWaveReferenceCommand*>(ActualCommand());
  // Tested again although the item was enabled by the same rule, since the locator or the current
  // command can move while the menu is open.
  if (!w || !CanSplitActual_Command()) return;
  if (SplitWaveReferenceAtLocator(w, t->Locator())) t->Invalidate_Tracks();
}

void TMehrspurEditorWaveMenus::MI_WRCommand_AutoFadeDownClick() {
  TMehrSpurControl* t = Timeline();
  // Only the mode is switched here, and a locked timeline keeps its lock.
  if (t && t->SpurBearbeitungsModus() != SBM_Locked) t->SetSpurBearbeitungsModus(SBM_AutoFadeDown);
}

void TMehrspurEditorWaveMenus::EditActual() {
  if (TCustomCommand* c = ActualCommand()) EditWaveCommand(c);
}

void TMehrspurEditorWaveMenus::UnselectAll() {
  TMehrSpurControl* t = Timeline();
  TCommandListmanager* store = t ? t->Store() : nullptr;
  if (!store) return;
  {
    // The inner block ends the access before the repaint below, so the tracks are not invalidated
    // while the store is still held.
    TStoreAccess access(store, true);
    // Without access the selection stays unchanged, and there is nothing to repaint.
    if (!access.Held()) return;
    store->UnSelectAll();
  }
  t->Invalidate_Tracks();
}
