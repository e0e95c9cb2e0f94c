#pragma once
// The older audio/video export dialog: seven techniques, the encoders, muxers and file writers
// this computer has, their stream configurations and options, the video size and frame rate and
// the audio format; GO renders the area through the chosen chain into the file.

#include "export/Export_AVI10Output.h"
#include "export/Export_DSGraph.h"
#include "export/Export_DialogShared.h"
#include "export/Export_Run.h"
#include "export/Export_RunEngine.h"
#include "export/Export_TrackbounceToAVI_Lists.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "ui/Form_ORVDialog.h"

#include <QSize>

#include <array>
#include <map>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TTrackbounceToAVIDialog;

// The file name with the technique's ending in place of its own.
QString SetFileExtensionForTechnique(const QString& FileName, TDSExportTechnique Technique);
// The browse dialog's name filters: the technique's own kind ("WAV-files (*.WAV)"), then every
// media file kind the filter catalogue's open dialog offers.
QString DSExportBrowseFilter(TDSExportTechnique Technique, const QStringList& MediaFilters);

// The format the run hands the chain: the project's, or (Set) the chosen channels, sample format
// and rate. Up to 2 channels, 16 bits and 48 kHz of integer samples is plain PCM; more stays
// extensible.
TWAVEFORMATEXTENSIBLE DSExportAudioFormat(const TWAVEFORMATEXTENSIBLE& Project, bool Set, bool Stereo, bool Int16,
                                          int32_t SampleRate);

class TForm_TrackbounceToAVI_DLG final : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  // Engine: null takes the running program's.
  explicit TForm_TrackbounceToAVI_DLG(TTrackbounceToAVIDialog* Dialog, std::unique_ptr<IExportRunEngine> Engine = nullptr,
                                      QWidget* AOwner = nullptr);
  ~TForm_TrackbounceToAVI_DLG() override;

  void FormClose(QObject* Sender, TCloseAction& Action) override;
  void FormCloseQuery(QObject* Sender, bool& CanClose) override;
  // A double click on the file name shows the file in the main window's explorer.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  void InitializeForm();
  void WriteSettings();
  void Button_Teqnique_Click(TDSExportTechnique Technique);
  TDSExportTechnique Technique() const { return FTechnique; }
  void UpdateAudioFormat();
  // The audio format again, the encoder's configurations for it, and the "Stereo downmix" button.
  void On_Audio_FormatChange();
  void SpeedButton_Audio_SetStereoDownmixingClick();
  void AssignVideoSize();
  // The area edits follow the timeline's area (a timer of the form asks every second).
  void UpdateAreaFromTimeline();
  void Button_OKClick();
  void Button_CANCELClick();
  void ComboBox_DS_AudioCodecChange();
  void ComboBox_DS_VideoCodecChange();
  void ComboBox_MuxerListChange();
  void ComboBox_FileSinkFilterlistChange();
  // The settings page of the element chosen in Sender (the muxer, file sink or an encoder list);
  // OK keeps its values with the dialog's settings for that element. False when nothing was kept.
  bool ShowPropertyPage_CategorizedFilter(QComboBox* Sender);
  bool ShowPropertyPage_AudioCodec() { return ShowPropertyPage_CategorizedFilter(ComboBox_DS_AudioCodec); }
  bool ShowPropertyPage_VideoCodec() { return ShowPropertyPage_CategorizedFilter(ComboBox_DS_VideoCodec); }
  // The double click on "WMV": the ASF writer for the file name, its page; true on OK.
  bool ShowAsfWriterConfiguration();
  // Each "C" is enabled when its list is and the chosen element offers a setting.
  void UpdateConfigButtons();
  void AddToInformations(const QString& Text, bool Clear);
  void SetInformations(const QString& Text) { AddToInformations(QStringLiteral("\r\n") + Text, false); }
  const QStringList& Informations() const { return FInfos.Entries(); }
  // The run's chain; tests look into it.
  TQMT_DS_ExportGraph& Graph() { return FGraph; }
  IExportRunEngine* RunEngine() const { return FEngine.get(); }
  TDSExportChoices Choices() const;
  // The chosen encoder linked to the push source in the dialog's graph, and its output forms for
  // that input: "- None -" (audio) or "None" (video) first, then one text per caps structure.
  QStringList StreamConfigurations(bool Video);

  bool IsProcessing = false, IsInitializing = false, UserBreak = false, AssignVideoSize_Rekursion = false;
  int64_t Position_Start = 0, Position_Stop = 0, Position_Duration = 0;
  double VideoFPS = 30.0;
  int FVideoWidth = 0, FVideoHeight = 0;
  uint32_t FSourceSurfaceFormat = kD3DFMT_A8R8G8B8;
  TWAVEFORMATEXTENSIBLE WaveFormatEx_Used{};
  TExportDialogTakeOver TakeOverStates;
  int32_t FramesDelivered = 0, BlocksDelivered = 0;
  int32_t FrameDeadlineMS = 60000;  // the wait for one frame (tests drive it)
  IAVI10Choosers* AVI10Choosers = nullptr;  // null: the dialog's own
  // The AVI (1.0) choices, offered first at the next run and kept in the settings.
  TAVI10VideoOptions AVIVideoStreamOptions;
  QString AVIAudioCompressorPreset;
  TTrackbounceToAVIDialog* FDialog = nullptr;

  int64_t Merker_AreaStart = 0, Merker_AreaStop = 0;  // the timeline's area at opening
  QGroupBox* GroupBox_Area = nullptr;
  QLineEdit* MouseUpDownEdit_Area_From = nullptr;
  QLineEdit* MouseUpDownEdit_Area_To = nullptr;
  QLineEdit* MouseUpDownEdit_Area_Length = nullptr;
  QCheckBox* CheckBox_RestoreAreaAfterwards = nullptr;
  QLineEdit* Edit_AVI_Filename = nullptr;
  QPushButton* Button_Browse_AVI_Filename = nullptr;
  QButtonGroup* GroupBox_Teqnique = nullptr;
  QPushButton* Button_Teqnique[7] = {};
  QGroupBox* GroupBox_MPG_FileSinkFilter = nullptr;
  QComboBox* ComboBox_MuxerList = nullptr;
  QPushButton* Button_Config_Muxer = nullptr;
  QComboBox* ComboBox_FileSinkFilterlist = nullptr;
  QPushButton* Button_Config_FileSink = nullptr;
  QWidget* Panel_DS_Audio_Codec = nullptr;
  QComboBox* ComboBox_DS_AudioCodec = nullptr;
  QComboBox* ComboBox_DS_AudioStreamConfig = nullptr;
  QPushButton* Button_ConfigureAudioEncoder = nullptr;
  QWidget* Panel_DS_Video_Codec = nullptr;
  QComboBox* ComboBox_DS_VideoCodec = nullptr;
  QComboBox* ComboBox_DS_VideoStreamConfig = nullptr;
  QPushButton* Button_ConfigureVideoEncoder = nullptr;
  QWidget* Panel_AMVideoCompression = nullptr;
  QLineEdit* MouseUpDownEdit_AMVideoCompression_Quality = nullptr;
  QComboBox* Combobox_AMVideoCompression_Quality_Presets = nullptr;
  QLineEdit* MouseUpDownEdit_AMVideoCompression_KeyframeInterval = nullptr;
  QComboBox* ComboBox_AMVideoCompression_KeyframeInterval_Presets = nullptr;
  QPushButton* Button_AMVideoCompression_Default_Quality = nullptr;
  QPushButton* Button_AMVideoCompression_Default_Keyframerate = nullptr;
  QWidget* Panel_ASF_Video_Settings = nullptr;
  QComboBox* ComboBox_ASF_Video_Codec = nullptr;
  QLineEdit* MouseUpDownEdit_ASF_Video_Quality = nullptr;
  QLineEdit* MouseUpDownEdit_ASF_Video_Bitrate = nullptr;
  QComboBox* ComboBox_ASF_Video_Bitrate_Presets = nullptr;
  QComboBox* ComboBox_ASF_Video_Quality_Presets = nullptr;
  QWidget* Panel_ASF_Audio_Settings = nullptr;
  QComboBox* ComboBox_ASF_Audio_Codec = nullptr;
  QCheckBox* CheckBox_IncludeVideo = nullptr;
  QCheckBox* CheckBox_StretchToExtents = nullptr;
  QCheckBox* CheckBox_Preview = nullptr;
  QComboBox* ComboBox_VideoSize = nullptr;
  QCheckBox* CheckBox_AlignVideoSize = nullptr;
  QComboBox* ComboBox_SizeAlignValue = nullptr;
  QLineEdit* MouseUpDownEdit_Framerate = nullptr;
  QComboBox* ComboBox_Video_FPS_Presets = nullptr;
  QComboBox* ComboBox_SourceFormat = nullptr;
  QCheckBox* CheckBox_IncludeAudio = nullptr;
  QCheckBox* CheckBox_AdjustAudioSettings = nullptr;
  QPushButton* SpeedButton_Audio_SetStereoDownmixing = nullptr;
  QPushButton* SpeedButton_Audio_ProjectSettings_Infos = nullptr;
  QLineEdit* MouseUpDownEdit_Audio_Samplerate = nullptr;
  QComboBox* ComboBox_Audio_ChannelDownMixingMode = nullptr;
  QComboBox* ComboBox_Audio_SampleFormat = nullptr;
  QComboBox* ComboBox_Audio_ChannelMixingMode = nullptr;
  QLineEdit* MouseUpDownEdit_AudioBufferSize = nullptr;
  QComboBox* ComboBox_AudioBufferSize_Presets = nullptr;
  QLabel* Label_AudioFormat = nullptr;
  QLabel* Label_CurrentAction = nullptr;
  QLabel* Label_Video_Infos = nullptr;
  QLabel* Label_Audio_Infos = nullptr;
  QProgressBar* ProgressBar_Video = nullptr;
  QProgressBar* ProgressBar_Audio = nullptr;
  QListWidget* ListBox_EscapeInfo = nullptr;
  QListWidget* ListBox_Informations = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  bool FFitted = false;  // sized to the screen at the first showing
  struct TRun;
  void TakeOver();
  void GiveBack();
  void CheckBox_IncludeExcludeVideoAudioClick();
  void FillEncoderCombos();
  void FillASFCodecLists();
  void RefreshStreamConfigs();
  void ApplyEncoderPreparation();
  void EnableSettings(bool Enabled);
  void CheckUserBreak();
  void DoProcessMessages();
  bool PrepareOutputFile();
  class TRunHost;
  friend class TExportDialogRunHost<TForm_TrackbounceToAVI_DLG>;
  void UpdateStatusText(const TRun& R, const IExportRunHost::TProgress& P);
  void ApplyEncoderOptions();
  int& RememberedAudioIndex();
  // A list that has a settings page, its "C", and how the page and the information list name it.
  struct TConfigRow {
    QComboBox* List;
    QPushButton* Button;
    const char* Role;
    const char* Title;  // the name the graph gives the element
  };
  std::array<TConfigRow, 4> ConfigRows() const;
  int& RememberedVideoIndex();

  std::unique_ptr<IExportRunEngine> FEngine;
  TQMT_DS_ExportGraph FGraph;
  TExportInformations FInfos;
  TExportAreaBox FArea;
  TDSExportTechnique FTechnique = TDSExportTechnique::AVI20;
  int FAudioStreamConfigIndex = -1, FVideoStreamConfigIndex = -1;
};

// The program's one older-export dialog object: its lists and remembered choices outlive the form.
class TTrackbounceToAVIDialog final {
 public:
  TTrackbounceToAVIDialog() = default;
  ~TTrackbounceToAVIDialog();
  TTrackbounceToAVIDialog(const TTrackbounceToAVIDialog&) = delete;
  TTrackbounceToAVIDialog& operator=(const TTrackbounceToAVIDialog&) = delete;

  // False while a form is open.
  bool Execute(std::unique_ptr<IExportRunEngine> Engine = nullptr);

  TForm_TrackbounceToAVI_DLG* Form_TrackbounceToAVI_DLG = nullptr;
  TDSExportLists Lists;
  bool ListsBuilt = false;
  int ItemIndex_DSVideoAVIFilters = 0, ItemIndex_DSVideoMPGFilters = 0;
  int ItemIndex_DSAudioAVIFilters = 0, ItemIndex_DSAudioMPGFilters = 0, ItemIndex_DSAudioMP3Filters = 0,
      ItemIndex_DSAudioWAVFilters = 0;
  int FormatIndex_DSAudioAVIFilters = 0, FormatIndex_DSAudioMPGFilters = 0, FormatIndex_DSAudioMP3Filters = 0,
      FormatIndex_DSAudioWAVFilters = 0, FormatIndex_DSVideoAVIFilters = 0, FormatIndex_DSVideoMPGFilters = 0;
  // What the settings pages set, by element factory (setting "ElementSettings").
  TDSElementSettings ElementSettings;
  // Whether a factory's element can be made and offers a setting, as found the first time.
  std::map<QString, bool> OffersSettings;
};
