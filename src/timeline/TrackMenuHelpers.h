#pragma once
// What the track and command popups of every track kind do alike: unselect the current command,
// size a track's header by its presets, (un)select tracks by the header's state. The main
// window's popups and the device tracks' share them.

#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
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

}  // namespace trackmenus
