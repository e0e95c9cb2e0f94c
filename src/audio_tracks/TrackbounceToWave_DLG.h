#pragma once
// "WAVE-export...": the destination file, how it is written and the area, then the bounce.

#include <QDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TQMTOpenDialog;

class TForm_TrackbounceToWave_Dialog : public QDialog {
  Q_OBJECT
 public:
  // MixerSampleRate: the rate a file must have to be appended to; below 0 the mixer's own.
  TForm_TrackbounceToWave_Dialog(int64_t AreaStart, int64_t AreaEnd, int32_t MixerSampleRate = -1, QWidget* Owner = nullptr);
  ~TForm_TrackbounceToWave_Dialog() override;

  // Checks a destination's name and what the file allows (extension, existence, format).
  void SetWaveFileName(const QString& FileName);
  // Selects AButton when it is enabled, else "Create new file / Rewrite file".
  void SetMethod(QRadioButton* AButton);
  int32_t Method() const;
  QString WaveFileName() const { return FFileName; }
  void Button_OKClick();

  QLineEdit* Edit_WaveFile = nullptr;
  QPushButton* Button_BrowseWaveFile = nullptr;
  QRadioButton* RadioButton_CreateNewFile = nullptr;
  QRadioButton* RadioButton_OverwriteWaveData = nullptr;
  QRadioButton* RadioButton_AppendToWaveFile = nullptr;
  QLabel* Label_FromPos = nullptr;
  QLabel* Label_ToPos = nullptr;
  QLabel* Label_Length = nullptr;
  QCheckBox* CheckBox_EnableLastBitEncoding = nullptr;
  QCheckBox* CheckBox_CloseFileAfterwards = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_CANCEL = nullptr;
  TQMTOpenDialog* WaveFileDialog = nullptr;

 private:
  void Button_BrowseWaveFileClick();
  int64_t FAreaStart, FAreaEnd;
  int32_t FMixerSampleRate;
  QString FFileName;
};

class TTrackbounceToWaveDialog {
 public:
  TTrackbounceToWaveDialog();   // reads the settings
  ~TTrackbounceToWaveDialog();  // writes them
  // Runs the dialog for the area (an empty one becomes 0 .. ProjectLength, handed back); true
  // when a bounce finished.
  bool Execute(int64_t& AreaStart, int64_t& AreaEnd, int64_t ProjectLength);

  QString TrackbounceFile;
  int32_t MergeDataMethod = 0;
  bool EnableLastBitEncoding = false;
  bool CloseWaveFileAfterwards = false;
};

// The main window's "WAVE export..." (installed by the wiring).
bool ExportWavetracksAsWaveFile(int64_t& AreaStart, int64_t& AreaEnd, int64_t ProjectLength);
