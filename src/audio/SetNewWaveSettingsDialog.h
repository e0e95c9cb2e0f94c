#pragma once
// Asks the channel count and the sample rate of a new wave file.

#include <QDialog>

#include <cstdint>

class QRadioButton;

class TForm_SetNewWaveSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  static const int32_t kRates[5];
  explicit TForm_SetNewWaveSettingsDialog(QWidget* Parent = nullptr);
  QRadioButton* Tracks[2] = {};
  QRadioButton* Rates[5] = {};
  // Takes the selection into the two values (no rate selected leaves the rate as it was).
  void OKBtnClick(int32_t& Spuren, int32_t& SampleRate) const;
};

class TSetNewWaveSettingsDialog {
 public:
  int32_t FSpuren = 0;
  int32_t FSampleRate = 0;
  // Modal; true when closed with OK, the choice in the two fields.
  bool Execute(QWidget* Parent = nullptr);
};
