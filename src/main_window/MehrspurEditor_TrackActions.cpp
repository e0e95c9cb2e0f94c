// TFormMehrspurEditor: track heights, track selection and the information texts of the tracks.
// Main thread only.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Threads.h"
#include "timeline/MehrSpur_Component.h"

#include <QAction>
#include <QScrollBar>

#include <cstdlib>
#include <limits>

// Changes heights, selection and information texts of the active timeline's tracks and ties these
// operations to named actions. Both height functions switch widget updates off, set the panel
// heights, lay the tracks out once and take the scroll position from the finished layout. After a
// size change or a selection, SetLastFunction tells a holder action which function it stands for
// next. The information modes are clamped in their setters, and the toggles, the actions and the
// stored settings all go through these.
bool TFormMehrspurEditor::ChangeSelectedOrAllTracksHeight(int32_t Kind) {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || t->TrackCount() == 0 || IsSystemBusy()) return false;
  const int32_t h = t->TrackAreaHeight();
  const int32_t y = -t->TrackAreaScrollTop();
  t->setUpdatesEnabled(false);
  int32_t remembered = -1;
  int32_t best = std::numeric_limits<int32_t>::max();
  // The selected track nearest to the middle of the view stays in view.
  for (int32_t i = 0; i < t->TrackCount(); ++i) {
    TCustomSpurControl* track = t->GetTrack(i);
    if (!track->GetTrackSelected() || !track->FSpurPanel) continue;
    const int32_t top = track->FSpurPanel->y() + t->TrackAreaScrollTop();
    // The scroll offset in top and the one in y cancel out, so this is the distance between panel
    // centre and view centre: panel y 100, height 80 and h 400 give |40 + 100 - 200| = 60.
    const int32_t d = std::abs(track->FSpurPanel->height() / 2 + top + y - h / 2);
    // With equal distances the track with the lower index wins.
    if (d < best) {
      best = d;
      remembered = i;
    }
  }
  // A selected track without a panel was skipped above, so if no other is selected, the change
  // applies to all tracks.
  const bool anySelected = remembered >= 0;
  if (!anySelected) remembered = t->NumberOfTrackAtYPos(t->FMehrSpurPanel->mapTo(t, QPoint(0, h / 2)).y());
  for (int32_t i = 0; i < t->TrackCount(); ++i) {
    TCustomSpurControl* track = t->GetTrack(i);
    if ((!anySelected || track->GetTrackSelected()) && track->FSpurPanel) track->FSpurPanel->SetPredefinedTrackHeight(Kind, false);
  }
  t->RelayoutTracks();
  t->setUpdatesEnabled(true);
  // The index can still be negative if the lookup by position found no track; then the view stays
  // where it is.
  if (remembered >= 0) t->ScrollInViewTrackNr(remembered);
  return true;
}

// A selected Track shares the view height with the other selected tracks; an unselected one gets
// all of it for itself.
void TFormMehrspurEditor::TracksToFitPanelsWindow(TCustomSpurControl* Track) {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || Track == nullptr || !Track->FSpurPanel) return;
  const int32_t h = t->TrackAreaHeight();
  t->setUpdatesEnabled(false);
  if (Track->GetTrackSelected()) {
    // At least 1, as it is the divisor below. The division drops the remainder: 500 pixels for 3
    // tracks make 166 each, and 2 stay free.
    const int32_t n = std::max(1, t->SelectedTrackCount());
    for (int32_t i = 0; i < t->TrackCount(); ++i)
      if (TCustomSpurControl* s = t->GetTrack(i); s->GetTrackSelected() && s->FSpurPanel) s->FSpurPanel->Setze_Height(h / n);
  } else {
    Track->FSpurPanel->Setze_Height(h);
  }
  t->RelayoutTracks();
  // Only after the relayout does y() hold the new place. Adding the scroll offset turns it into a
  // position in the whole track area: y -50 at offset 300 gives 250, which puts Track at the top.
  t->SetTrackAreaScrollTop(Track->FSpurPanel->y() + t->TrackAreaScrollTop());
  t->setUpdatesEnabled(true);
}

// While the system is busy neither the selection nor the function offered by the button changes.
void TFormMehrspurEditor::Tracks_Select(bool Value) {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || IsSystemBusy()) return;
  for (int32_t i = 0; i < t->TrackCount(); ++i) t->GetTrack(i)->SetTrackSelected(Value);
  t->Invalidate_Tracks();
  // The button then offers the opposite.
  SetLastFunction(QStringLiteral("Action_Tracks_Select_DoLastSelect"),
                  Value ? QStringLiteral("Action_Tracks_Select_None") : QStringLiteral("Action_Tracks_Select_All"));
}

namespace {
// The holder action keeps the mode in its tag and is checked while the mode is on.
void ShowInformationsMode(QAction* Holder, int32_t Value, TMehrSpurControl* Timeline) {
  if (Holder != nullptr) {
    Holder->setCheckable(true);
    // Qt flips the mark of a checkable action on a click by itself, so going from mode 1 to 2
    // would leave it unchecked without this.
    Holder->setChecked(Value > 0);
    Holder->setProperty("Tag", Value);
  }
  if (Timeline != nullptr) Timeline->Invalidate_Tracks();
}
}  // namespace

void TFormMehrspurEditor::SetInformationsMode_Headerpanel(int32_t Value) {
  // Limits values from the settings as well: a stored 5 becomes 2.
  FInformationsMode_Headerpanel = std::clamp(Value, 0, 2);
  ShowInformationsMode(Action(QStringLiteral("Action_InformationsMode_Headerpanel_Main")), FInformationsMode_Headerpanel,
                       ActiveTimeline());
}

void TFormMehrspurEditor::SetInformationsMode_Track(int32_t Value) {
  FInformationsMode_Track = std::clamp(Value, 0, 1);
  ShowInformationsMode(Action(QStringLiteral("Action_InformationsMode_Track_Main")), FInformationsMode_Track, ActiveTimeline());
}

void TFormMehrspurEditor::ToggleInformationsMode_Headerpanel() {
  if (FApplicationShuttingDown) return;
  // Steps 0, 1, 2 and back to 0.
  SetInformationsMode_Headerpanel((FInformationsMode_Headerpanel + 1) % 3);
}

void TFormMehrspurEditor::ToggleInformationsMode_Track() {
  if (FApplicationShuttingDown) return;
  SetInformationsMode_Track(FInformationsMode_Track == 0 ? 1 : 0);
}

void TFormMehrspurEditor::InstallTrackActions() {
  const QString sizeHolder = QStringLiteral("Action_Tracks_Size_DoLastSize");
  const char* sizes[3] = {"Action_Tracks_Size_Small", "Action_Tracks_Size_Normal", "Action_Tracks_Size_Big"};
  // The index in sizes is the Kind handed to the height change, so the order of the names matters.
  for (int32_t kind = 0; kind < 3; ++kind) {
    const QString name = QString::fromLatin1(sizes[kind]);
    SetActionHandler(name, [this, kind, name, sizeHolder] {
      // If nothing was changed, for example without tracks, the holder keeps its previous size.
      if (ChangeSelectedOrAllTracksHeight(kind)) SetLastFunction(sizeHolder, name);
    });
  }
  SetActionHandler(QStringLiteral("Action_Tracks_Select_All"), [this] { Tracks_Select(true); });
  SetActionHandler(QStringLiteral("Action_Tracks_Select_None"), [this] { Tracks_Select(false); });
  SetActionHandler(QStringLiteral("Action_InformationsMode_Headerpanel_Main"), [this] { ToggleInformationsMode_Headerpanel(); });
  SetActionHandler(QStringLiteral("Action_InformationsMode_Track_Main"), [this] { ToggleInformationsMode_Track(); });
  // Here too the index is the mode: 0 off, 1 data, 2 comments.
  const char* header[3] = {"Action_InformationsMode_Headerpanel_OFF", "Action_InformationsMode_Headerpanel_Data",
                           "Action_InformationsMode_Headerpanel_Comments"};
  for (int32_t i = 0; i < 3; ++i)
    SetActionHandler(QString::fromLatin1(header[i]), [this, i] { SetInformationsMode_Headerpanel(i); });
  SetActionHandler(QStringLiteral("Action_InformationsMode_Track_OFF"), [this] { SetInformationsMode_Track(0); });
  SetActionHandler(QStringLiteral("Action_InformationsMode_Track_Data"), [this] { SetInformationsMode_Track(1); });
  // Restoring through the setters brings field, check mark and timeline into step. Without a
  // stored value the header texts start off and the track texts start on.
  SetInformationsMode_Headerpanel(GlobalSettings_ReadInteger(QStringLiteral("FormMehrspurEditor"),
                                                             QStringLiteral("Action_InformationsMode_Headerpanel_Main"), 0));
  SetInformationsMode_Track(GlobalSettings_ReadInteger(QStringLiteral("FormMehrspurEditor"),
                                                       QStringLiteral("Action_InformationsMode_Track_Main"), 1));
}
