#pragma once
// What the track and command popups of every track kind do alike: unselect the current command,
// size a track's header by its presets, (un)select tracks by the header's state, bring the
// current command into view, enable the group and clipboard items. The main window's popups and
// the device tracks' share them.

#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QAction>
#include <QMenu>
#include <QObject>

#include <cstdint>
#include <functional>
#include <utility>

namespace trackmenus {

// The command leaves the selection; the tracks are repainted after the store is released.
inline void UnselectCommand(TMehrSpurControl* Timeline, TCustomCommand* Command) {
  if (Timeline == nullptr || Command == nullptr) return;
  {
    TStoreAccess access(Timeline->Store(), true);
    if (access) Timeline->Store()->UnSelect(Command);
  }
  Timeline->Invalidate_Tracks();
}

// "minimum size", "dododize size", "big size" for the track Header gives when chosen.
inline void AddSizeItems(QMenu* Menu, QObject* Context, const std::function<TCustomSpurControl*()>& Header) {
  const std::pair<const char*, int32_t> sizes[] = {{"minimum size", 0}, {"dododize size", 1}, {"big size", 2}};
  for (const auto& [caption, kind] : sizes)
    QObject::connect(Menu->addAction(QString::fromLatin1(caption)), &QAction::triggered, Context, [Header, k = kind] {
      TCustomSpurControl* track = Header();
      if (track && track->FSpurPanel) track->FSpurPanel->SetPredefinedTrackHeight(k, false);
    });
}

// Every track (or only those of Header's class) takes the opposite of Header's selection.
inline void ToggleTracksSelected(TMehrSpurControl* Timeline, TCustomSpurControl* Header, bool OwnClass) {
  if (Timeline == nullptr || Header == nullptr) return;
  const bool value = !Header->GetTrackSelected();
  const TSpurControlClass own = Header->SpurClass();
  for (int32_t i = 0; i < Timeline->TrackCount(); ++i)
    if (TCustomSpurControl* track = Timeline->GetTrack(i); track && (!OwnClass || track->SpurClass() == own))
      track->SetTrackSelected(value);
  Timeline->Invalidate_Tracks();
}

// The zoom block ("Fit to window" .. "Scroll to end"): each item brings the current command of
// the timeline into view; zooming to an end shows 10 s about it.
inline void AddZoomBlock(QMenu* Menu, QObject* Context, const std::function<TMehrSpurControl*()>& Timeline,
                         const std::function<TCustomCommand*()>& Command) {
  using TStep = void (*)(TMehrSpurControl&, int64_t Start, int64_t End);
  const auto item = [&](const char* Caption, TStep Step) {
    QObject::connect(Menu->addAction(QString::fromLatin1(Caption)), &QAction::triggered, Context, [Timeline, Command, Step] {
      TMehrSpurControl* t = Timeline();
      TCustomCommand* c = Command();
      if (t == nullptr || c == nullptr) return;
      Step(*t, c->StartZeit(), c->StartZeit() + c->Dauer());
    });
  };
  static constexpr int64_t kZoomRange = 10 * 10'000'000LL;
  item("Fit to window", [](TMehrSpurControl& T, int64_t S, int64_t E) { T.ZoomToPositionBereich(S, E - S); });
  item("Zoom to start", [](TMehrSpurControl& T, int64_t S, int64_t) { T.SetPositionBereich(S - kZoomRange / 2, kZoomRange); });
  item("Zoom to end", [](TMehrSpurControl& T, int64_t, int64_t E) { T.SetPositionBereich(E - kZoomRange / 2, kZoomRange); });
  item("Scroll to start", [](TMehrSpurControl& T, int64_t S, int64_t) { T.SetPosition(S - T.Bereich() / 2); });
  item("Scroll to end", [](TMehrSpurControl& T, int64_t, int64_t E) { T.SetPosition(E - T.Bereich() / 2); });
}

// Enables Menu's items (and those of its submenus) by their captions as the selection of
// Timeline's store allows: "Edit..." for a selected current command, "Group" when the selection
// can be grouped or holds a group (checked then), the clipboard items for a selection, "Paste"
// for a clipboard the project takes. Items carrying ModeProperty are checked by the edit mode.
inline void EnableCommandItems(QMenu* Menu, TMehrSpurControl* Timeline, const char* ModeProperty) {
  TCommandListmanager* store = Timeline ? Timeline->Store() : nullptr;
  TMehrSpurProjekt* doc = Timeline ? Timeline->MehrSpurProjekt() : nullptr;
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  TStoreAccess access(store, false);
  TCustomCommand* actual = access ? store->ActualCommand() : nullptr;
  const bool anySelected = access && store->SelectedCommandsCount() > 0;
  const bool canGroup = access && store->CanGroup();
  const bool isGroup = access && store->CanUnGroup();
  const bool canPaste = list != nullptr && doc != nullptr && list->CanPaste(doc);
  const TSBMModus mode = Timeline ? Timeline->SpurBearbeitungsModus() : SBM_Normal;
  const auto adjust = [&](QMenu* M, auto& Self) -> void {
    for (QAction* a : M->actions()) {
      if (a->menu() != nullptr) Self(a->menu(), Self);
      const QString c = a->text();
      if (c == QLatin1String("Edit...")) {
        a->setEnabled(actual != nullptr && actual->Selected());
      } else if (c == QLatin1String("Group")) {
        a->setEnabled(canGroup || isGroup);
        a->setCheckable(true);
        a->setChecked(isGroup);
      } else if (c == QLatin1String("Save as macro...") || c == QLatin1String("Copy") || c == QLatin1String("Cut") ||
                 c == QLatin1String("Delete")) {
        a->setEnabled(anySelected);
      } else if (c == QLatin1String("Paste")) {
        a->setEnabled(canPaste);
      }
      if (a->property(ModeProperty).isValid()) {
        a->setCheckable(true);
        a->setChecked(a->property(ModeProperty).toInt() == int32_t(mode));
      }
    }
  };
  adjust(Menu, adjust);
}

}  // namespace trackmenus
