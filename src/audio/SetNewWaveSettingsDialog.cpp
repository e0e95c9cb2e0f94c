/*
 * Shows a modal dialog with radio buttons for mono or stereo and for five sample rates. Execute
 * preselects the buttons from its two fields, runs the form and, after OK, lets OKBtnClick write
 * the selection back; Cancel leaves both fields as they were.
 */
#include "audio/SetNewWaveSettingsDialog.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The position in this table is also the button's index in Rates, which Execute uses for
// preselecting.
const int32_t TForm_SetNewWaveSettingsDialog::kRates[5] = {48000, 44100, 32000, 22050, 11025};

TForm_SetNewWaveSettingsDialog::TForm_SetNewWaveSettingsDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("new Wave-file properties"));
  // Radio buttons exclude each other among siblings, so the two group boxes keep the track choice
  // independent of the rate choice.
  auto* tracks = new QGroupBox(QStringLiteral("Tracks"), this);
  auto* tl = new QVBoxLayout(tracks);
  Tracks[0] = new QRadioButton(QStringLiteral("Mono"), tracks);
  Tracks[1] = new QRadioButton(QStringLiteral("Stereo"), tracks);
  for (QRadioButton* b : Tracks) tl->addWidget(b);
  auto* rates = new QGroupBox(QStringLiteral("Samplerate"), this);
  auto* rl = new QVBoxLayout(rates);
  for (int i = 0; i < 5; ++i) {
    Rates[i] = new QRadioButton(QString::number(kRates[i]), rates);
    rl->addWidget(Rates[i]);
  }
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* groups = new QHBoxLayout;
  groups->addWidget(tracks);
  groups->addWidget(rates);
  auto* all = new QVBoxLayout(this);
  all->addLayout(groups);
  all->addWidget(buttons);
  // The program's dialog transparency.
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // 255 means opaque and needs no call. The divisor is floating point: 204 gives an opacity of
  // 0.8, where an integer division would give 0.
  if (gmm != nullptr && gmm->GlobalSettings.Transparency_Dialogs < 255)
    setWindowOpacity(gmm->GlobalSettings.Transparency_Dialogs / 255.0);
}

void TForm_SetNewWaveSettingsDialog::OKBtnClick(int32_t& Spuren, int32_t& SampleRate) const {
  // With neither button checked this yields 1, so mono is the result of an OK without a choice.
  Spuren = Tracks[1]->isChecked() ? 2 : 1;
  for (int i = 0; i < 5; ++i)
    if (Rates[i]->isChecked()) SampleRate = Rates[i]->text().toInt();
}

bool TSetNewWaveSettingsDialog::Execute(QWidget* Parent) {
  TForm_SetNewWaveSettingsDialog form(Parent);
  // Any other count, such as 0, leaves both buttons unchecked. Likewise a rate outside kRates, say
  // 96000, checks no rate button and survives an OK unchanged.
  if (FSpuren == 1 || FSpuren == 2) form.Tracks[FSpuren - 1]->setChecked(true);
  for (int i = 0; i < 5; ++i)
    if (TForm_SetNewWaveSettingsDialog::kRates[i] == FSampleRate) form.Rates[i]->setChecked(true);
  if (form.exec() != QDialog::Accepted) return false;
  form.OKBtnClick(FSpuren, FSampleRate);
  return true;
}
