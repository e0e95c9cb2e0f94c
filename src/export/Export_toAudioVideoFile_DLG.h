#pragma once
// The audio/video export dialog: area, video size, frame rate, audio format, codecs, file ending,
// bitrates and writer options; remembered in the settings, stored and loaded as presets.

#include "export/Export_DialogShared.h"
#include "export/Export_Run.h"
#include "export/Export_RunEngine.h"
#include "export/Export_SinkWriter.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "ui/Form_ORVDialog.h"

#include <QSize>

#include <array>
#include <memory>
#include <utility>

class QCheckBox;
class QLabel;
class QProgressBar;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TExport_toAudioVideoFile_Dialog;

class TForm_Export_toAudioVideoFile_DLG final : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  explicit TForm_Export_toAudioVideoFile_DLG(QWidget* AOwner = nullptr);
  ~TForm_Export_toAudioVideoFile_DLG() override;

  void FormClose(QObject* Sender, TCloseAction& Action) override;
  // During a run the window stays: the request stops the run instead.
  void FormCloseQuery(QObject* Sender, bool& CanClose) override;

  // GO: renders the area frame by frame and block by block into the file (main thread).
  void Button_OKClick();
  // BREAK during a run (asks), EXIT outside it.
  void Button_CANCELClick();
  void DoProcessMessages(bool StopTransport);
  void CheckUserBreak();
  void EnableSettings(bool Enabled);
  // 1 marks the audio stream's label, 2 the video stream's, anything else neither.
  void HighlightStreamInfo(int Kind);
  void UpdateAreaFromTimeline();
  // The dialog's idle step (its own timer drives it): a pending audio format refresh runs.
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  // The "Stereo downmix" button shows down exactly when its combination is set.
  void On_Audio_FormatChange();
  // Sets 2 channels, int16 and the stereo downmix unless they are set already.
  void SpeedButton_Audio_SetStereoDownmixingClick();
  // Picking "User matrix" by hand opens its editor in the global settings.
  void ComboBox_Audio_ChannelMixingModeSelect(int Index);
  // Tests hand in their own engine; the form takes over its screen and mixer states at once.
  void SetRunEngine(std::unique_ptr<IExportRunEngine> Engine);
  IExportRunEngine* RunEngine() const { return FEngine.get(); }

  void InitializeForm();
  void WriteSettings();
  void AssignVideoSize();
  void SetInformations(const QString& Text) { FInfos.SetInformations(Text), ShowInformations(); }
  void AddToInformations(const QString& Text, bool Clear) { FInfos.AddToInformations(Text, Clear), ShowInformations(); }
  const QStringList& Informations() const { return FInfos.Entries(); }

  // The file GO writes: Edit_Filename with the ending the ending box or the format fits to it.
  QString OutputFileName() const;
  // The run's first step: fits Edit_Filename's ending and clears the way for the file. False
  // ends the run (an existing file not to be overwritten, or one that cannot be deleted).
  bool PrepareOutputFile();

  // The sink writer's streams as the controls choose them; the audio input format is the
  // mixer's (channels, rate, bits of the delivered samples).
  TExportVideoStream VideoStreamChoice() const;
  TExportAudioStream AudioStreamChoice(int32_t Channels, int32_t SamplesPerSec, int32_t BitsPerSample,
                                       bool FloatSamples = false) const;
  // The format the run's mixer will deliver with the dialog's audio settings (entry 0 of the list).
  TExportAudioConfiguration MixConfiguration() const;
  // Every writer step's result: a failure goes to the log and the information list.
  HRESULT hrCheck(HRESULT hr, const QString& Description, const QString& Category);

  void Presets_Load();
  void Preset_Load(const QString& BaseName);
  void Preset_Save(const QString& BaseName);
  static QString PresetFolder();
  // The main window's output client size, the fallback of an unreadable video size.
  static QSize OutputClientSize();

  bool IsProcessing = false;
  bool UserBreak = false;
  bool IsInitializing = false;
  bool AssignVideoSize_Rekursion = false;
  bool FNeeds_On_Audio_FormatChange = false;
  int64_t Position_Start = 0, Position_Stop = 0, Position_Duration = 0;  // 100 ns
  int64_t Merker_AreaStart = 0, Merker_AreaStop = 0;
  TExportDialogTakeOver TakeOverStates;
  TWAVEFORMATEXTENSIBLE WaveFormatEx_Used{};
  // Frames and blocks the last run handed to the writer.
  int32_t FramesDelivered = 0, BlocksDelivered = 0;
  double VideoFPS = 30.0;
  int FVideoWidth = 0;
  int FVideoHeight = 0;
  int32_t FVideoSourceSurfaceFormat = 0;
  TExport_toAudioVideoFile_Dialog* FDialog = nullptr;

  QLineEdit* Edit_Filename = nullptr;
  QPushButton* Button_Browse_Filename = nullptr;
  QComboBox* ComboBox_FileExtension = nullptr;
  QComboBox* ComboBox_Presets = nullptr;
  QPushButton* Button_Presets_Save = nullptr;
  QCheckBox* CheckBox_IncludeVideo = nullptr;
  QCheckBox* CheckBox_IncludeAudio = nullptr;
  QComboBox* ComboBox_VideoSize = nullptr;
  QCheckBox* CheckBox_AlignVideoSize = nullptr;
  QComboBox* ComboBox_SizeAlignValue = nullptr;
  QPushButton* Button_ActivateSize = nullptr;
  QLineEdit* MouseUpDownEdit_Framerate = nullptr;
  QComboBox* ComboBox_Video_FPS_Presets = nullptr;
  QComboBox* ComboBox_VideoCodec = nullptr;
  QComboBox* ComboBox_SourceFormat = nullptr;
  QLineEdit* MouseUpDownEdit_Video_Bitrate = nullptr;
  QComboBox* ComboBox_Video_Bitrate_Presets = nullptr;
  QComboBox* ComboBox_AudioCodec = nullptr;
  QComboBox* ComboBox_AudioOutputMediatypes = nullptr;
  QLineEdit* MouseUpDownEdit_Audio_Bitrate = nullptr;
  QComboBox* ComboBox_Audio_Bitrate_Presets = nullptr;
  QLineEdit* MouseUpDownEdit_Audio_Samplerate = nullptr;
  QComboBox* ComboBox_Audio_Samplerate_Presets = nullptr;
  QLineEdit* MouseUpDownEdit_AudioBufferSize = nullptr;
  QComboBox* ComboBox_AudioBufferSize_Presets = nullptr;
  QComboBox* ComboBox_Audio_ChannelMixingMode = nullptr;
  QComboBox* ComboBox_Audio_ChannelDownMixingMode = nullptr;
  QComboBox* ComboBox_Audio_SampleFormat = nullptr;
  QCheckBox* CheckBox_AdjustAudioSettings = nullptr;
  QPushButton* SpeedButton_Audio_SetStereoDownmixing = nullptr;
  QPushButton* SpeedButton_Audio_ProjectSettings_Infos = nullptr;
  QWidget* Panel_Audio_DownmixSettings = nullptr;
  QCheckBox* scCheckBox_Video_MF_MT_ALL_SAMPLES_INDEPENDENT = nullptr;
  QCheckBox* scCheckBox_Video_MF_MT_FIXED_SIZE_SAMPLES = nullptr;
  QCheckBox* scCheckBox_Video_Processing = nullptr;
  QCheckBox* scCheckBox_Video_EnhancedProcessing = nullptr;
  QCheckBox* scCheckBox_Video_HardwareTransforms = nullptr;
  QCheckBox* scCheckBox_Video_DXVA_disable = nullptr;
  QCheckBox* scCheckBox_MF_LowLatency = nullptr;
  QCheckBox* scCheckBox_Video_D3D_Manager = nullptr;
  QCheckBox* scCheckBox_Video_D3D_optional = nullptr;
  QCheckBox* scCheckBox_Video_VRAM_Transfer = nullptr;
  QCheckBox* scCheckBox_Video_Flip = nullptr;
  QCheckBox* scCheckBox_Audio_MF_MT_FIXED_SIZE_SAMPLES = nullptr;
  QListWidget* ListBox_EscapeInfo = nullptr;
  QLineEdit* MouseUpDownEdit_Area_From = nullptr;
  QLineEdit* MouseUpDownEdit_Area_To = nullptr;
  QLineEdit* MouseUpDownEdit_Area_Length = nullptr;
  QCheckBox* CheckBox_Preview = nullptr;
  QCheckBox* CheckBox_RestoreAreaAfterwards = nullptr;
  QCheckBox* CheckBox_StretchToExtents = nullptr;
  QLabel* Label_CurrentAction = nullptr;
  QLabel* Label_Video_Infos = nullptr;
  QLabel* Label_Audio_Infos = nullptr;
  QProgressBar* ProgressBar_Video = nullptr;
  QProgressBar* ProgressBar_Audio = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  bool FFitted = false;
  std::vector<TExportAudioConfiguration> FAudioConfigurations;  // the items of ComboBox_AudioOutputMediatypes
  int FAudioConfigurationsOf = -1;  // the codec item they were made for
  struct TKeyIO;
  void ReadKeys(TKeyIO& IO, bool FromPreset);
  void WriteKeys(TKeyIO& IO, bool ToPreset);
  void GetConfigurationsAvailable_Audio();
  void CheckBox_IncludeExcludeVideoAudioClick();
  void ShowInformations();
  void SetFps(double Fps);
  void ComboBox_SourceFormatSelect();
  bool StereoDownmixSet() const;
  void UpdateProjectSettingsInfos();
  std::array<std::pair<const char*, QCheckBox*>, 10> VideoStateBoxes() const;

  void AreaEdited(QLineEdit* Edit);
  void TakeOver();
  void GiveBack();
  void EndOfRun(bool Stepping);
  class TRunHost;
  friend class TExportDialogRunHost<TForm_Export_toAudioVideoFile_DLG>;
  void UpdateStatusText(const IExportRunHost::TProgress& S);

  TExportInformations FInfos;
  TExportAreaBox FArea;
  std::unique_ptr<IExportRunEngine> FEngine;
  int64_t FNextProcessMessages = 0;
};

// The program's one export dialog object; Execute opens the form once.
class TExport_toAudioVideoFile_Dialog final {
 public:
  TExport_toAudioVideoFile_Dialog() = default;
  ~TExport_toAudioVideoFile_Dialog();
  TExport_toAudioVideoFile_Dialog(const TExport_toAudioVideoFile_Dialog&) = delete;
  TExport_toAudioVideoFile_Dialog& operator=(const TExport_toAudioVideoFile_Dialog&) = delete;

  // False while a form is open.
  bool Execute();
  TForm_Export_toAudioVideoFile_DLG* Form_Export_toAudioVideoFile_DLG = nullptr;
};
