#pragma once
// The new-project dialog: how many tracks of each kind a new project starts with. The holder
// keeps the answer of the last confirmed run. Main thread only.

#include "ui/Form_ORVDialog.h"

#include <QString>

#include <cstdint>
#include <functional>

class QGroupBox;
class QLabel;
class QSpinBox;

class TForm_NewMPSettingsDLG : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_NewMPSettingsDLG(QWidget* AOwner = nullptr);

  QGroupBox* GroupBox_Control = nullptr;
  QGroupBox* GroupBox_Wave = nullptr;
  QGroupBox* GroupBox_LumaVISOObjects = nullptr;
  QGroupBox* GroupBox_PCOM = nullptr;
  QGroupBox* GroupBox_DMX = nullptr;
  QSpinBox* SpinEdit_Control = nullptr;
  QSpinBox* SpinEdit_Wave = nullptr;
  QSpinBox* SpinEdit_LumaVISOObjects = nullptr;
  QSpinBox* SpinEdit_PCOM = nullptr;
  QSpinBox* SpinEdit_DMX = nullptr;
  QPushButton* Button_OK = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
};

// MAXAddress + 1 of the registered command class of that name, or Fallback while the class is
// not part of the program.
int32_t TrackCountLimit(const QString& CommandClassName, int32_t Fallback);

class TNewMPSettingsDLG {
 public:
  bool Execute();

  int32_t AnzNewWaveTracks = 0;
  int32_t AnzNewPCOMTracks = 0;
  int32_t AnzNewDMXTracks = 0;
  int32_t AnzNewLumaVISOObjectTracks = 0;
  int32_t AnzNewControlTracks = 0;

  // Runs the window's modal loop; tests put a scripted operator here.
  std::function<int(TForm_NewMPSettingsDLG&)> ShowModal = [](TForm_NewMPSettingsDLG& F) { return F.ShowModal(); };
};

TNewMPSettingsDLG* NewMPSettingsDLG();
