// The Clock page: sync source, project length and speed limits.

#include "main_window/ProjektSettingsDialog.h"

#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "project/MehrSpurProjekt.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One entry of the speed preset list: the text shown in the combo box and the two texts copied as
// they stand into the minimum and maximum edits. Keeping texts instead of numbers means a chosen
// preset is read later exactly like typed input.
struct TSpeedPreset {
  const char* Item;
  const char* Min;
  const char* Max;
};
// The combo box is filled in this order and its index is used directly as an index here, so a new
// preset needs only a new row.
constexpr TSpeedPreset kSpeedPresets[] = {
    {"0..2", "0.000", "2.000"},        {"-0.5..2", "-0.500", "2.000"}, {"-1..2", "-1.000", "2.000"},
    {"-2..2", "-2.000", "2.000"},      {"-5..5", "-5.000", "5.000"},   {"-10..10", "-10.000", "10.000"},
    {"-20..20", "-20.000", "20.000"}};

// Shortest project length, 100,000,000 units: ten times the 10,000,000 units that
// ProjectLengthEdited passes to the parser as its rate.
constexpr int64_t kMinProjectLength = 10 * int64_t(10'000'000);

// Blanks around the number are ignored. Empty or unreadable text gives Fallback, so the caller
// decides what a bad entry means and no error is shown.
double ReadSpeed(const QString& Text, double Fallback) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  return ok ? v : Fallback;
}

QString SpeedText(double Value) { return FloatToStrFixed(float(Value), false, 2, false); }

// The length edit parses on leaving it and on every mouse move over it.
class TLengthEditFilter : public QObject {
 public:
  TLengthEditFilter(QObject* Parent, std::function<void()> Parse) : QObject(Parent), FParse(std::move(Parse)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Runs the parse before the edit handles the event itself. Moves with no button pressed arrive
    // only because BuildClockPage turns on mouse tracking for the edit.
    if (Event->type() == QEvent::FocusOut || Event->type() == QEvent::MouseMove) FParse();
    // The base class returns false, so the edit still receives the event and keeps its normal
    // focus and mouse behaviour.
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FParse;
};

}  // namespace

std::pair<double, double> PlaybackRateLimits(const QString& MinText, const QString& MaxText) {
  double lo = ReadSpeed(MinText, 0);
  double hi = ReadSpeed(MaxText, 2);
  // Together the two corrections make the range include 0 to 1: texts "0.5" and "0.8" give 0 and
  // 1, while "-2" and "4" stay as they are.
  if (lo > 0) lo = 0;
  if (hi < 1) hi = 1;
  return {lo, hi};
}

// Creates the controls and their connections without any project values; FillClockPage supplies
// those. PageControl_Main must exist already because the finished page is added to it.
void TForm_ProjektSettingsDialog::BuildClockPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet_Clock"));
  auto* v = new QVBoxLayout(page);
  auto* sync = new QGroupBox(page);
  auto* sv = new QVBoxLayout(sync);
  Radio_SyncToSoundCard = new QRadioButton(QStringLiteral("Sync to soundcard (standard / recommended)"), sync);
  Radio_SyncToPCClock = new QRadioButton(QStringLiteral("Sync to PC-clock (if no soundcard is installed)"), sync);
  sv->addWidget(Radio_SyncToSoundCard);
  sv->addWidget(Radio_SyncToPCClock);
  v->addWidget(sync);

  auto* form = new QFormLayout;
  Edit_ProjectLength = new QLineEdit(page);
  Edit_ProjectLength->setMouseTracking(true);
  // The edit is the filter's parent, so the filter is deleted with it and needs no other owner.
  Edit_ProjectLength->installEventFilter(new TLengthEditFilter(Edit_ProjectLength, [this] { ProjectLengthEdited(); }));
  form->addRow(QStringLiteral("Project length"), Edit_ProjectLength);
  v->addLayout(form);

  auto* rate = new QGroupBox(QStringLiteral("playbackrate"), page);
  auto* rf = new QFormLayout(rate);
  Edit_PlaybackrateMin = new QLineEdit(rate);
  Edit_PlaybackrateMax = new QLineEdit(rate);
  ComboBox_SpeedPresets = new QComboBox(rate);
  ComboBox_SpeedPresets->setToolTip(QStringLiteral("Select settings from presets-list..."));
  for (const TSpeedPreset& p : kSpeedPresets) ComboBox_SpeedPresets->addItem(QString::fromLatin1(p.Item));
  // Starts with no preset selected, since the two edits may hold speeds that match none of them.
  ComboBox_SpeedPresets->setCurrentIndex(-1);
  // The activated signal comes from a user's choice, also when the same entry is picked again, so
  // a preset can be restored after the edits were changed by hand.
  connect(ComboBox_SpeedPresets, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= int(std::size(kSpeedPresets))) return;
    Edit_PlaybackrateMin->setText(QString::fromLatin1(kSpeedPresets[i].Min));
    Edit_PlaybackrateMax->setText(QString::fromLatin1(kSpeedPresets[i].Max));
  });
  rf->addRow(QStringLiteral("Minimum:"), Edit_PlaybackrateMin);
  rf->addRow(QStringLiteral("..Maximum:"), Edit_PlaybackrateMax);
  rf->addRow(QString(), ComboBox_SpeedPresets);
  Edit_BackwardsSpeed = new QLineEdit(rate);
  Edit_SlowmotionSpeed = new QLineEdit(rate);
  rf->addRow(QStringLiteral("Default backwards speed:"), Edit_BackwardsSpeed);
  rf->addRow(QStringLiteral("Default slowmotion speed:"), Edit_SlowmotionSpeed);
  v->addWidget(rate);
  v->addStretch(1);
  PageControl_Main->addTab(page, QStringLiteral("Clock"));
}

// Writes the length straight into the working copy, which is why WriteClockPage has no line for
// it. The text is then rewritten in the standard form.
void TForm_ProjektSettingsDialog::ProjectLengthEdited() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  int64_t length = FIProjectSettings->ProjectLength;
  // A text that does not parse falls back to the length already in the working copy, whatever the
  // parser left in the variable.
  if (!StrToUnitsAtRate(length, 10'000'000, Edit_ProjectLength->text(), false)) length = FIProjectSettings->ProjectLength;
  length = std::clamp(length, kMinProjectLength, ProjektLengthMAX);
  FIProjectSettings->ProjectLength = length;
  const QString text = gmm ? gmm->PositionToTimeStr(length, false) : QString::number(length);
  // An unchanged text is left alone: this runs on every mouse move over the edit, and setText
  // would drop the selection and the undo history each time.
  if (text != Edit_ProjectLength->text()) {
    const int caret = Edit_ProjectLength->cursorPosition();
    Edit_ProjectLength->setText(text);
    // setText puts the caret at the end, so the old position is restored, cut to the new length if
    // the text became shorter.
    Edit_ProjectLength->setCursorPosition(std::min(caret, int(text.size())));
  }
}

void TForm_ProjektSettingsDialog::FillClockPage(const TProjektSettingsClass& S) {
  const TProjectSettings& p = S.ProjectSettings;
  // Qt refuses to uncheck the checked button of an exclusive group. Exclusivity is therefore off
  // while both states are set, so a mode matching neither button can leave both unchecked.
  Radio_SyncToSoundCard->setAutoExclusive(false);
  Radio_SyncToPCClock->setAutoExclusive(false);
  Radio_SyncToSoundCard->setChecked(p.SyncMode == SyncTo_SoundCard);
  Radio_SyncToPCClock->setChecked(p.SyncMode == SyncTo_PCClock);
  Radio_SyncToSoundCard->setAutoExclusive(true);
  Radio_SyncToPCClock->setAutoExclusive(true);
  Edit_PlaybackrateMin->setText(SpeedText(p.Playbackrate_Min));
  Edit_PlaybackrateMax->setText(SpeedText(p.Playbackrate_Max));
  Edit_BackwardsSpeed->setText(SpeedText(p.Playbackrate_Backwards_Default));
  Edit_SlowmotionSpeed->setText(SpeedText(p.Playbackrate_Vorwards_Slowmotion_Default));
  // The shown length is S's; a short one is raised to the minimum in the edit and the copy.
  ProjectLengthEdited();
}

void TForm_ProjektSettingsDialog::WriteClockPage(TProjektSettingsClass& S) {
  TProjectSettings& p = S.ProjectSettings;
  // With neither button checked the stored mode stays as it was.
  if (Radio_SyncToSoundCard->isChecked()) p.SyncMode = SyncTo_SoundCard;
  else if (Radio_SyncToPCClock->isChecked()) p.SyncMode = SyncTo_PCClock;
  // The corrected limits are stored, not the typed ones: a minimum of "1" is written as 0.
  const auto [lo, hi] = PlaybackRateLimits(Edit_PlaybackrateMin->text(), Edit_PlaybackrateMax->text());
  p.Playbackrate_Min = lo;
  p.Playbackrate_Max = hi;
  p.Playbackrate_Backwards_Default = ReadSpeed(Edit_BackwardsSpeed->text(), 0);
  p.Playbackrate_Vorwards_Slowmotion_Default = ReadSpeed(Edit_SlowmotionSpeed->text(), 2);
}
