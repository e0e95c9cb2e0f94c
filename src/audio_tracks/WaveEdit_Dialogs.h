#pragma once
// The settings dialogs of the wave editor's normalize and fade commands. Each settings object
// lives for the whole run, so the last values are offered again; user presets are kept in
// "FadeSettings.INI" of the configuration folder. Main thread only.

#include "ui/Form_ORVDialog.h"

#include <QToolButton>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QRadioButton;
class QSpinBox;
class QVBoxLayout;
class TQMTIniFile;

// Caption, stay-on-top and the dialogs' transparency of the global settings.
void ApplyDialogLook(TFormORVDialog* Form, const QString& Caption);

// A preset button: a left press loads the preset, a right press stores the current values.
class TPresetButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
  std::function<void()> OnLoad, OnSave;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
};

// The dialogs' button row: "OK", and a cancel button with that text unless it is empty.
void AddOkCancelRow(TFormORVDialog* Form, QVBoxLayout* All, const QString& CancelText);

// The presets file, "FadeSettings.INI" in the configuration folder.
QString WaveEditPresetsFileName();

class TForm_NormalizeSettingsDialog : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_NormalizeSettingsDialog(QWidget* AOwner = nullptr);
  ~TForm_NormalizeSettingsDialog() override;
  void LoadPreset(int N);
  void SavePreset(int N);
  void UpdateCaption(int N);
  void SelectMaxValue(bool On);

  QRadioButton* RadioButton_MaxValue = nullptr;
  QRadioButton* RadioButton_Permille = nullptr;
  QSpinBox* SpinEdit_Permille = nullptr;
  QSpinBox* SpinEdit_MaxValue = nullptr;
  std::array<TPresetButton*, 5> SpeedButton_User{};
  QString SettingsFile;
  std::unique_ptr<TQMTIniFile> IniFile;
};

class TForm_FadeSettingsDialog : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_FadeSettingsDialog(QWidget* AOwner = nullptr);
  ~TForm_FadeSettingsDialog() override;
  void LoadPreset(int N);
  void SavePreset(int N);
  void UpdateCaption(int N);
  void SetValues(int32_t From, int32_t To);

  QSpinBox* SpinEdit_FromPromille = nullptr;
  QSpinBox* SpinEdit_ToPromille = nullptr;
  std::array<TPresetButton*, 6> SpeedButton_User{};
  QString SettingsFile;
  std::unique_ptr<TQMTIniFile> IniFile;
};

class TNormalizeSettingsDialog {
 public:
  bool MaxValueSelected = false;
  int32_t Promille = 1000;
  int32_t MaxValue = 32767;
  int32_t SelectedValue = 1000;
  // Called with the form once its modal loop is about to run (tests answer it).
  static std::function<void(TForm_NormalizeSettingsDialog*)> ShownHook;
  bool Execute();
};

class TFadeSettingsDialog {
 public:
  int32_t FromPromille = 1000;
  int32_t ToPromille = 1000;
  static std::function<void(TForm_FadeSettingsDialog*)> ShownHook;
  bool Execute();
};

// The two settings of the run.
TNormalizeSettingsDialog& NormalizeSettingsDialog();
TFadeSettingsDialog& FadeSettingsDialog();
