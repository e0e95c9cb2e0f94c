#pragma once
// The editors of the wave track's commands: the volume-point editor (left and right level as
// decibel text, spin buttons and linked bars) and the wave-reference editor, which adds the
// file, the fades and the command's whole media source on a copy that only saving moves into
// the command (source, audio stream, channel matrix, wave-player volumes, play-from and
// play-to, rate, master volume).
//
// Main thread only.

#include "timeline/CustomCommand_Editor.h"

class TFrame_QMT_DSFilterConfiguration_FileSource;

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QSlider;
class QTableWidget;
class QToolButton;
class TQMT_StreamingMediaDataObject;

class TForm_VolumeCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_VolumeCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  // The decibel text of a channel's edit becomes its level ("dB" dropped; unreadable: 0).
  void VolumeEditExit(bool Left);
  void SpinVolume(bool Left, int32_t Step);
  // A bar's position sets its channel and, linked, moves the other by the same difference.
  void TrackBarChanged(bool Left, int32_t Position);
  // The levels changed on the form (the wave-reference form keeps its matrix cells with them).
  virtual void VolumesChanged() {}

  QWidget* TabSheet_Parameters = nullptr;
  QGroupBox* GroupBox_Volume = nullptr;
  QLineEdit* Edit_VolumeL = nullptr;
  QLineEdit* Edit_VolumeR = nullptr;
  QToolButton* SpinButton_VolumeL_Up = nullptr;
  QToolButton* SpinButton_VolumeL_Down = nullptr;
  QToolButton* SpinButton_VolumeR_Up = nullptr;
  QToolButton* SpinButton_VolumeR_Down = nullptr;
  QSlider* TrackBar_VolumeL = nullptr;
  QSlider* TrackBar_VolumeR = nullptr;
  QCheckBox* CheckBox_VolumeLR = nullptr;
  QCheckBox* CheckBox_Selected_VLeft = nullptr;
  QCheckBox* CheckBox_Selected_VRight = nullptr;
  int32_t VolumeL = 1024;
  int32_t VolumeR = 1024;

 protected:
  void Changed();
};

class TVolumeCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

class TForm_WaveReferenceCommandEditor : public TForm_VolumeCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_WaveReferenceCommandEditor(QWidget* AOwner = nullptr);
  ~TForm_WaveReferenceCommandEditor() override;
  void Alles_Anzeigen(QObject* Sender) override;
  void VolumesChanged() override;

  // A text that is empty or names an existing streaming-media file becomes the copy's source;
  // any other is replaced by the copy's source name again.
  void WaveFileEditExit(QLineEdit* Edit);
  void BrowseWaveFile();
  void FadeEditExit(bool In);
  void AudioStreamClicked(int32_t Row);
  // Cell (Column, Row) of the channel grid: factor [Row − 1][Column − 1].
  void ChannelMixerCellEdited(int32_t Row, int32_t Column, const QString& Text);
  void WaveplayerCellEdited(int32_t Column, const QString& Text);
  void OneToOne();
  void StereoDownmix();
  void MasterVolumeExit();
  void PlaybackRateExit();
  void PlayFromExit();
  void PlayToExit();
  // Shows the "WAVE-file" page only for a ".WAV" source.
  void UpdateWavePageVisibility();
  // The copy made from (or refreshed by) the command's media source.
  void LoadCopyFrom(TQMT_StreamingMediaDataObject* Source);

  // The browse buttons ask here (tests script it); empty: cancelled.
  std::function<QString(const QString& Current)> AskForStreamingMediaFile;

  QGroupBox* GroupBox_WaveFile = nullptr;
  QLineEdit* Edit_WaveFile = nullptr;
  QToolButton* Button_BrowseWaveFile = nullptr;
  QCheckBox* CheckBox_Selected_WaveFile = nullptr;
  QWidget* TabSheet_Source = nullptr;
  QLineEdit* Edit_StreamingMediaSource_File = nullptr;
  QCheckBox* CheckBox_Selected_StreamingMedia_Source_File = nullptr;
  QListWidget* ListBox_VideoStreamID = nullptr;
  QListWidget* ListBox_AudioStreamID = nullptr;
  QCheckBox* CheckBox_Selected_AudioStreamID = nullptr;
  QWidget* TabSheet_Output = nullptr;
  QTableWidget* StringGrid_AudioChannelMixer = nullptr;
  QCheckBox* CheckBox_Selected_AudioChannelMixer = nullptr;
  QLineEdit* MouseUpDownEdit_StreamingMedia_AudioMasterVolume = nullptr;
  QCheckBox* CheckBox_Selected_AudioMasterVolume = nullptr;
  QTableWidget* StringGrid_WaveplayerAssignment = nullptr;
  QCheckBox* CheckBox_Selected_WaveplayerAssignment = nullptr;
  QWidget* TabSheet_Playback = nullptr;
  QLineEdit* MouseUpDownEdit_StreamingMedia_PlayfromPosition = nullptr;
  QLineEdit* MouseUpDownEdit_StreamingMedia_PlayToPosition = nullptr;
  QLineEdit* Edit_FadeIN = nullptr;
  QLineEdit* Edit_FadeOut = nullptr;
  QLineEdit* MouseUpDownEdit_StreamingMedia_PlaybackRate = nullptr;
  QCheckBox* CheckBox_Selected_PlayFrom = nullptr;
  QCheckBox* CheckBox_Selected_PlayTo = nullptr;
  QCheckBox* CheckBox_Selected_FadeIn = nullptr;
  QCheckBox* CheckBox_Selected_FadeOut = nullptr;
  QCheckBox* CheckBox_Selected_PlaybackRate = nullptr;
  QWidget* TabSheet_Codecs = nullptr;
  TFrame_QMT_DSFilterConfiguration_FileSource* Frame_Codecs = nullptr;

  QString WaveDateiName;
  int64_t FadeIn = 0;
  int64_t FadeOut = 0;
  std::unique_ptr<TQMT_StreamingMediaDataObject> New_StreamingMediaData;

 private:
  void FillChannelGrid();
};

class TWaveReferenceCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
};

// The undo text of a changed file: "Source[" + name + "]", shortened to 7 characters and "..."
// from 11 characters on.
QString WaveEditorSourceText(const QString& Name);
