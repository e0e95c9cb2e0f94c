#pragma once
// The modeless project settings dialog: edits the active project's settings object through a
// working copy; nothing reaches the project before "Set", "OK" or Enter in the player grid.

#include "ui/Form_ORVDialog.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TFrame_ProjectInformation;
class TMehrSpurProjekt;
class TProjektSettingsClass;
class TProjektSettingsDialog;

// ---- rules the pages share, free of widgets ----
// "= total (ms):" and the byte size that follows from the millisecond size (4 bytes a frame).
struct TSoundBufferTotals {
  int32_t TotalMS = 0;
  std::optional<int32_t> BlockSize;  // set when the millisecond size rules
};
TSoundBufferTotals SoundBufferTotals(int32_t Number, int32_t SizeMS, int32_t SizeBytes, int32_t SampleRate);
// Minimum and maximum speed texts as stored: unreadable texts give 0 and 2, then a minimum above 0
// becomes 0 and a maximum below 1 becomes 1.
std::pair<double, double> PlaybackRateLimits(const QString& MinText, const QString& MaxText);
// The size preset entries for a texture field size index; LowerLimit gets the smallest allowed
// side. MaxTextureSize 0 leaves the renderer's entry out.
QStringList ImageSizePresets(int32_t& TextureSizeIndex, int32_t Width, int32_t Height, int32_t MaxTextureSize,
                             int32_t& LowerLimit);
// Width and height read from a preset entry; false for an entry without leading digits.
bool ParseImageSizePreset(const QString& Entry, int32_t& Width, int32_t& Height);
// Side lengths of the 15 texture field sizes and their item texts.
extern const std::array<int32_t, 15> TextureFieldSides;
QString TextureFieldSizeText(int32_t Index);

class TForm_ProjektSettingsDialog : public TFormORVDialog {
  Q_OBJECT
 public:
  TForm_ProjektSettingsDialog(TProjektSettingsDialog* Holder, QWidget* AOwner);
  ~TForm_ProjektSettingsDialog() override;

  // Fills every control from S and shows the dialog (see TProjektSettingsDialog::Execute).
  void Execute(TProjektSettingsClass* S, const QString& FrontPage);
  // False, with a message naming the field, when a field does not read: nothing is written then.
  bool ApplySettings();
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void DialogRefocused();

  TProjektSettingsClass* AssignedProjektSettings() const { return FAssignedProjektSettings; }
  TProjektSettingsClass& WorkingCopy() { return *FIProjectSettings; }

  TProjektSettingsDialog* AssignedProjektSettingsDialog = nullptr;

  QTabWidget* PageControl_Main = nullptr;
  QTabWidget* PageControl_Screen = nullptr;
  QTabWidget* PageControl_Defaults = nullptr;
  QPushButton* Button_Set = nullptr;
  QPushButton* Button_OK = nullptr;
  QWidget* TabSheet_DAVE = nullptr;
  QWidget* TabSheet_DMX = nullptr;
  QWidget* TabSheet_Enhanced = nullptr;

  // Screen
  QLineEdit* Edit_AspectRatio_Screen = nullptr;
  QComboBox* ComboBox_Presets_Screen = nullptr;
  QCheckBox* CheckBox_AutoCalcAspectRatio = nullptr;
  QWidget* Panel_FixedAspectRatio = nullptr;
  QRadioButton* Radio_TouchFromInside = nullptr;
  QRadioButton* Radio_TouchFromOutside = nullptr;
  QLineEdit* Edit_AspectRatio_Project = nullptr;
  QComboBox* ComboBox_Presets_Project = nullptr;
  QRadioButton* Radio_NewTouchFromOutside = nullptr;
  QRadioButton* Radio_NewTouchFromInside = nullptr;
  QCheckBox* CheckBox_FPSLimiter = nullptr;
  QSpinBox* SpinEdit_FPSLimiter = nullptr;
  QCheckBox* CheckBox_SyncToDisplayHz = nullptr;
  QSpinBox* SpinEdit_AutoSync_NumVideos = nullptr;
  QSpinBox* SpinEdit_AutoSync_RenderTime = nullptr;
  QSpinBox* SpinEdit_AutoSync_CPUUsage = nullptr;
  QCheckBox* CheckBox_MultibufferEnabled = nullptr;
  QSpinBox* SpinEdit_Multibuffer_TotalMS = nullptr;
  QSpinBox* SpinEdit_Multibuffer_KeepFreeMB = nullptr;
  QComboBox* ComboBox_FrameBlending = nullptr;
  QCheckBox* CheckBox_AntialiasingProjectControlled = nullptr;
  QCheckBox* CheckBox_CurvilinearProjection = nullptr;

  // Clock
  QRadioButton* Radio_SyncToSoundCard = nullptr;
  QRadioButton* Radio_SyncToPCClock = nullptr;
  QLineEdit* Edit_ProjectLength = nullptr;
  QLineEdit* Edit_PlaybackrateMin = nullptr;
  QLineEdit* Edit_PlaybackrateMax = nullptr;
  QComboBox* ComboBox_SpeedPresets = nullptr;
  QLineEdit* Edit_BackwardsSpeed = nullptr;
  QLineEdit* Edit_SlowmotionSpeed = nullptr;

  // Sound
  QSpinBox* SpinEdit_BlockAnzahl = nullptr;
  QSpinBox* SpinEdit_BlockSize = nullptr;
  QSpinBox* SpinEdit_BlockSizeMS = nullptr;
  QLabel* Label_TotalMS = nullptr;
  QComboBox* ComboBox_ChannelPresets = nullptr;
  QSpinBox* SpinEdit_Channels = nullptr;
  QComboBox* ComboBox_SampleRatePresets = nullptr;
  QLineEdit* Edit_SampleRate = nullptr;
  QComboBox* ComboBox_Samples = nullptr;
  QTableWidget* Grid_Waveplayer = nullptr;

  // Defaults
  QSpinBox* SpinEdit_FadeTime = nullptr;
  QSpinBox* SpinEdit_ShowTime = nullptr;
  QLabel* Label_FadeShowTotal = nullptr;
  QCheckBox* CheckBox_FitToVideo = nullptr;
  QSpinBox* SpinEdit_MaxVideoMinutes = nullptr;
  QPushButton* Button_MaxVideoDef = nullptr;
  QSpinBox* SpinEdit_MaxImageWidth = nullptr;
  QSpinBox* SpinEdit_MaxImageHeight = nullptr;
  QComboBox* ComboBox_ImageSizePresets = nullptr;
  QComboBox* ComboBox_TextureFieldSize = nullptr;
  QCheckBox* CheckBox_Compressed = nullptr;
  QCheckBox* CheckBox_RendertargetOfBackbuffer = nullptr;
  QSpinBox* SpinEdit_RendertargetWidth = nullptr;
  QSpinBox* SpinEdit_RendertargetHeight = nullptr;
  QSpinBox* SpinEdit_AFD_FDStart = nullptr;
  QSpinBox* SpinEdit_AFD_FDEnd = nullptr;
  QSpinBox* SpinEdit_AFD_FUStart = nullptr;
  QSpinBox* SpinEdit_AFD_FUEnd = nullptr;
  QLineEdit* Edit_AFD_Volume = nullptr;

  // ORV-NET
  QCheckBox* CheckBox_DownloadOnlyLocalHeads = nullptr;

  TFrame_ProjectInformation* Frame_ProjectInformation = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void BuildScreenPage();
  void BuildClockPage();
  void BuildSoundPage();
  void BuildDefaultsPage();
  void BuildHiddenPages();
  void FillScreenPage(const TProjektSettingsClass& S);
  void FillClockPage(const TProjektSettingsClass& S);
  void FillSoundPage(const TProjektSettingsClass& S);
  void FillDefaultsPage(const TProjektSettingsClass& S);
  void WriteScreenPage(TProjektSettingsClass& S);
  void WriteClockPage(TProjektSettingsClass& S);
  void WriteSoundPage(TProjektSettingsClass& S, int32_t SampleRate);
  void WriteDefaultsPage(TProjektSettingsClass& S);
  // The project length text read, clamped and shown again with the caret kept.
  void ProjectLengthEdited();
  void UpdateSoundTotals();
  void RebuildImageSizePresets();

  TProjektSettingsClass* FAssignedProjektSettings = nullptr;
  std::unique_ptr<TProjektSettingsClass> FIProjectSettings;
  TMehrSpurProjekt* FIMehrSpurProject = nullptr;
  int64_t FNextCompareSettingsTime = 0;
  bool mOutputDevicesEnabled = false;
  bool Executing = false;
  bool FShownOnce = false;
  int32_t FEnhancedTag = -1;
};

// The program-wide holder: remembers the pages between uses in "CFG_ProjectSettingsDialog".
class TProjektSettingsDialog {
 public:
  TProjektSettingsDialog();
  ~TProjektSettingsDialog();
  TProjektSettingsDialog(const TProjektSettingsDialog&) = delete;
  TProjektSettingsDialog& operator=(const TProjektSettingsDialog&) = delete;

  // Fills the dialog from S and shows it modeless; FrontPage ("Screen", "Clock" or empty) picks
  // the page whose caption contains it. The dialog applies its own values, so this returns false.
  bool Execute(TProjektSettingsClass* S, const QString& FrontPage = {}, QWidget* Owner = nullptr);
  void WriteIndices() const;

  QPointer<TForm_ProjektSettingsDialog> Form_ProjektSettingsDialog;
  int32_t Index_SettingsPage = 0;
  int32_t Index_DefaultsPage = 0;
  int32_t Index_InformationPage = 0;
  int32_t Index_ScreenPage = 0;
};

// The holder, made with the first call; freed by FreeProjektSettingsDialog at shutdown.
TProjektSettingsDialog* ProjektSettingsDialog();
void FreeProjektSettingsDialog();
// The active timeline's settings object when it is the transport's kind, else nullptr.
TProjektSettingsClass* ActiveTimelineProjektSettings();
