#pragma once
// The wave editor's "Settings..." dialog (device buffers and IDs, clipboard file, vertical zoom
// bar, facts of the active file), the wave-in device dialog and the wave-player choice. Main
// thread only.

#include "ui/Form_ORVDialog.h"

#include <QPointer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class TFormWaveEditor;

class TForm_WaveEditor_PropertiesDialog : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_WaveEditor_PropertiesDialog(TFormWaveEditor* Editor, QWidget* AOwner = nullptr);
  void FormShow();
  // Applies the values to the editor's devices, zoom bar and clipboard path.
  void Apply();

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_ActualWavefile = nullptr;
  QSpinBox* SpinEdit_NumOutputBuffers = nullptr;
  QSpinBox* SpinEdit_OutputBufferSize = nullptr;
  QSpinBox* SpinEdit_OutputBufferSizeMS = nullptr;
  QSpinBox* SpinEdit_NumInputBuffers = nullptr;
  QSpinBox* SpinEdit_InputBufferSize = nullptr;
  QSpinBox* SpinEdit_InputBufferSizeMS = nullptr;
  QSpinBox* SpinEdit_WavePlayerDevID = nullptr;
  QSpinBox* SpinEdit_WaveRecorderDevID = nullptr;
  QLineEdit* Edit_ClipboardFile = nullptr;
  QCheckBox* CheckBox_Show_VerticalZoom = nullptr;
  QLineEdit* Edit_Name = nullptr;
  QLineEdit* Edit_GraphicsFile = nullptr;
  QLineEdit* Edit_Channels = nullptr;
  QLineEdit* Edit_SamplesPerSec = nullptr;
  QLineEdit* Edit_Bytes = nullptr;
  QLineEdit* Edit_Samples = nullptr;
  QLineEdit* Edit_Time = nullptr;

 private:
  QPointer<TFormWaveEditor> FEditor;
};

class TWaveEditor_PropertiesDialog {
 public:
  TFormWaveEditor* Form_WaveEditor = nullptr;
  // Called with the form once its modal loop runs (tests answer it).
  static std::function<void(TForm_WaveEditor_PropertiesDialog*)> ShownHook;
  bool Execute();
};

class TForm_WaveInTreiberDialog : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_WaveInTreiberDialog(int32_t* DevID, QWidget* AOwner = nullptr);
  void SelectDevice(int32_t Line);

  QComboBox* ComboBox_WaveTreiber = nullptr;
  QLabel* Label_Version = nullptr;
  QLabel* Label_Manufacturer = nullptr;
  QLabel* Label_Product = nullptr;
  QCheckBox* Mono[3] = {};
  QCheckBox* Stereo[3] = {};

 private:
  int32_t* FDevID;
};

// The wave-in device chooser: set FDevID before Execute, read it after.
class TWaveInTreiberDialog {
 public:
  int32_t FDevID = 0;
  static std::function<void(TForm_WaveInTreiberDialog*)> ShownHook;
  bool Execute();
};
TWaveInTreiberDialog& WaveInTreiberDialog();

// The wave-player choice: line 0 all players, lines 1..4 players A..D with their device texts.
class TForm_SelectWaveplayerDLG : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_SelectWaveplayerDLG(int32_t AWPNr, QWidget* AOwner = nullptr);

  QListWidget* ListBox_AvailableWavePlayers = nullptr;
  // The clicked line - 1 once the form closed with OK.
  int32_t Chosen = 0;
};

// Execute(AWPNr): -1 all players, 0..3 players A..D; a close without a click returns AWPNr.
class TSelectWaveplayerDLG {
 public:
  static std::function<void(TForm_SelectWaveplayerDLG*)> ShownHook;
  int32_t Execute(int32_t AWPNr);
};
TSelectWaveplayerDLG& SelectWaveplayerDLG();
