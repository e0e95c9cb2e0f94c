/*
 * Builds a window with one check box per track type and turns its buttons into insertions and
 * removals on the active timeline. The checked box and the current class are set together, either
 * by a click or from the track under the popup when the window opens, and the two button actions
 * read that class. The timeline is asked for anew on each action, so the window follows a change
 * of project and does nothing when there is none.
 */
#include "explorer/Tracks_Configurator_DLG.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One row per track type. A row with Shown false still gets its group and check box, only hidden,
// so it can be selected by class name but not clicked.
struct TTypeRow {
  const char* Caption;
  const char* ClassName;
  QStyle::StandardPixmap Icon;
  bool Shown;
};
// The order in which a click is resolved.
const TTypeRow kTypes[] = {
    {"Locator track", "TCustomSpurControl", QStyle::SP_ArrowRight, true},
    {"Wave track", "TWaveSpurControl", QStyle::SP_MediaVolume, true},
    {"D-AVE track", "TPCOMSpurControl", QStyle::SP_ComputerIcon, false},
    {"DMX track", "TDMXSpurControl", QStyle::SP_DriveNetIcon, false},
    {"Control track", "TControlSpurControl", QStyle::SP_MessageBoxInformation, true},
    {"lumaVISO-Object track", "TLumaVISOObjectSpurControl", QStyle::SP_FileIcon, true},
    {"lumaVISO-Global track", "TLumaVISOGlobalSpurControl", QStyle::SP_DesktopIcon, true},
};
// The order of the groups in the window.
const char* const kShownOrder[] = {"Control track", "Locator track", "Wave track", "D-AVE track",
                                   "DMX track", "lumaVISO-Global track", "lumaVISO-Object track"};

// Compares exact class names, so the locator type, TCustomSpurControl, does not match the other
// kinds even though all tracks are handled through that type. A missing track, class or class info
// counts as no match.
bool IsClass(const TCustomSpurControl* Track, const TSpurControlClassInfo* Class) {
  return Track && Class && Track->ClassInfo() && Track->ClassInfo()->ClassName() == Class->ClassName();
}

}  // namespace

TForm_ConfigurateTracks::TForm_ConfigurateTracks(std::function<TMehrSpurControl*()> ActiveTimeline, QWidget* AOwner)
    : TFormORVDialog(AOwner), FActiveTimeline(std::move(ActiveTimeline)) {
  setObjectName(QStringLiteral("Form_ConfigurateTracks"));
  setWindowTitle(QStringLiteral("Configure tracks"));
  setToolTip(QStringLiteral("Adds or Removes the (selected!) track of the given type with the highest possible track-number."));
  SetStayOnTop(true);
  setMinimumWidth(212);
  auto* v = new QVBoxLayout(this);
  for (const TTypeRow& row : kTypes) {
    TTypeBox t;
    t.ClassName = QString::fromLatin1(row.ClassName);
    t.Class = FindSpurControlClass(t.ClassName);
    t.Group = new QGroupBox(this);
    auto* h = new QHBoxLayout(t.Group);
    auto* icon = new QLabel(t.Group);
    icon->setPixmap(style()->standardIcon(row.Icon).pixmap(16, 16));
    h->addWidget(icon);
    t.Box = new QCheckBox(QString::fromLatin1(row.Caption), t.Group);
    t.Box->setToolTip(QStringLiteral("Add / remove tracks of this type if checked"));
    // A track kind the program does not have yet cannot be chosen.
    t.Box->setEnabled(t.Class != nullptr);
    h->addWidget(t.Box, 1);
    t.Group->setVisible(row.Shown);
    // The lambda takes the box pointer because t is a local that is copied into Types. It listens
    // to clicked, which setChecked() does not emit, so changing the boxes from code does not come
    // back here.
    QCheckBox* box = t.Box;
    connect(box, &QCheckBox::clicked, this, [this, box] { Switch_Tracktype(box); });
    Types.push_back(t);
  }
  // Groups enter the layout by matching the caption with the box text. A caption changed in only
  // one of the two tables would leave its group out of the layout.
  for (const char* caption : kShownOrder)
    for (const TTypeBox& t : Types)
      if (t.Box->text() == QLatin1String(caption)) v->addWidget(t.Group);
  auto* buttons = new QHBoxLayout();
  Button_Add = new QPushButton(QStringLiteral("Add"), this);
  Button_Add->setToolTip(QStringLiteral("Add track of given type (below lowest selected track)"));
  Button_Remove = new QPushButton(QStringLiteral("Remove"), this);
  Button_Remove->setToolTip(QStringLiteral("Remove lowest / all selected track(s) (of given track type)"));
  Button_OK = new QPushButton(QStringLiteral("OK"), this);
  buttons->addWidget(Button_Add);
  buttons->addWidget(Button_Remove);
  buttons->addWidget(Button_OK);
  v->addLayout(buttons);
  connect(Button_Add, &QPushButton::clicked, this, [this] { Add_Track(); });
  connect(Button_Remove, &QPushButton::clicked, this, [this] { Remove_Track(); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { deleteLater(); });
  Button_Add->setEnabled(false);
  adjustSize();
  setMaximumHeight(347);
}

QCheckBox* TForm_ConfigurateTracks::TypeBox(const QString& Caption) const {
  for (const TTypeBox& t : Types)
    if (t.Box->text() == Caption) return t.Box;
  return nullptr;
}

// Qt has already toggled the box when clicked arrives, so isChecked() is the new state. With Wave
// checked, a click on Control clears Wave and keeps Control; a second click on Control leaves no
// box checked, no current class and Add disabled.
void TForm_ConfigurateTracks::Switch_Tracktype(QCheckBox* Clicked) {
  if (FSwitching) return;
  FSwitching = true;
  CurrentSpurControlClass = nullptr;
  Button_Add->setEnabled(false);
  for (TTypeBox& t : Types) {
    const bool keep = t.Box == Clicked && t.Box->isChecked();
    t.Box->setChecked(keep);
    if (keep) {
      Button_Add->setEnabled(t.Class != nullptr);
      CurrentSpurControlClass = t.Class;
    }
  }
  FSwitching = false;
}

// A class name without a row falls back to the locator type. That name is in kTypes, so the method
// calls itself at most once.
void TForm_ConfigurateTracks::SelectTypeOfTrackClass(const QString& ClassName) {
  for (TTypeBox& t : Types) {
    if (t.ClassName != ClassName) continue;
    FSwitching = true;
    for (TTypeBox& o : Types) o.Box->setChecked(&o == &t);
    FSwitching = false;
    CurrentSpurControlClass = t.Class;
    Button_Add->setEnabled(t.Class != nullptr);
    return;
  }
  SelectTypeOfTrackClass(QStringLiteral("TCustomSpurControl"));
}

// Inserts after the lowest selected track, else after the last track of the chosen type, else at
// the end. With tracks 1 and 3 selected the new one is asked for at index 4; in an empty timeline
// a stays -1 and the index is 0. The store access object lives until the method returns, so
// search, insertion and deselection all happen within it.
void TForm_ConfigurateTracks::Add_Track() {
  TMehrSpurControl* timeline = FActiveTimeline ? FActiveTimeline() : nullptr;
  if (!timeline || !CurrentSpurControlClass) return;
  TStoreAccess access(timeline->Store(), true);
  int32_t a = -1;
  for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
    if (timeline->GetTrack(i)->GetTrackSelected()) a = i;
  if (a < 0)
    for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
      if (IsClass(timeline->GetTrack(i), CurrentSpurControlClass)) a = i;
  if (a < 0) a = timeline->GetTrackCount() - 1;
  TCustomSpurControl* added = timeline->AddTrack(a + 1, CurrentSpurControlClass, true, true);
  if (!added) {
    LogEntry(QStringLiteral("Configure tracks: no ") + CurrentSpurControlClass->ClassName() +
                 QStringLiteral(" added (no free address)"),
             true, false, QStringLiteral("ORV Multitrack-Editor"));
    return;
  }
  timeline->CheckTrackList();
  // Old selections are dropped so that the next Add does not search from them again.
  for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
    if (timeline->GetTrack(i) != added) timeline->GetTrack(i)->SetTrackSelected(false);
  Button_Remove->setEnabled(true);
}

// A selection takes precedence: the selected tracks go, limited to the chosen type if there is
// one, and nothing goes when none of them has that type. Without a selection only the last track
// of the chosen type is removed.
void TForm_ConfigurateTracks::Remove_Track() {
  TMehrSpurControl* timeline = FActiveTimeline ? FActiveTimeline() : nullptr;
  if (!timeline) return;
  TStoreAccess access(timeline->Store(), true);
  const bool anySelected = timeline->SelectedTrackCount() > 0;
  if (anySelected || CurrentSpurControlClass) {
    // Runs from the end because a removal shifts the later indexes: after track 4 is gone, track 2
    // is still at index 2.
    for (int32_t i = timeline->GetTrackCount() - 1; i >= 0; --i) {
      TCustomSpurControl* t = timeline->GetTrack(i);
      if (anySelected) {
        if (t->GetTrackSelected() && (!CurrentSpurControlClass || IsClass(t, CurrentSpurControlClass)))
          timeline->RemoveTrack(i);
      } else if (IsClass(t, CurrentSpurControlClass)) {
        timeline->RemoveTrack(i);
        break;
      }
    }
  } else if (timeline->GetTrackCount() > 0) {
    timeline->RemoveTrack(-1);
  }
  Button_Remove->setEnabled(timeline->GetTrackCount() > 0);
}

void TConfigurateTracksDLG::Execute() {
  TMehrSpurControl* timeline = ActiveTimeline ? ActiveTimeline() : nullptr;
  if (timeline && timeline->EditingLocked()) return;
  // The QPointer turns null when the window is destroyed, by OK or by closing it, and the next
  // call then builds a new one.
  if (!Form_ConfigurateTracks) Form_ConfigurateTracks = new TForm_ConfigurateTracks(ActiveTimeline, nullptr);
  TForm_ConfigurateTracks& form = *Form_ConfigurateTracks;
  FitFormIntoWorkArea(&form, true);
  form.Button_Add->setEnabled(false);
  if (timeline && timeline->PopupSpur && timeline->PopupSpur->ClassInfo())
    form.SelectTypeOfTrackClass(timeline->PopupSpur->ClassInfo()->ClassName());
  form.setAttribute(Qt::WA_DeleteOnClose);
  form.show();
  UpdateDialogTransparency();
}
