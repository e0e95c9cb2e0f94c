#pragma once
// The modeless global settings dialog: every control shows a value another subsystem owns and
// writes it back through that owner. A pending change (ForceNeedsSetData) is applied by the next
// idle step; "Set" and "OK" apply at once.

#include "ui/Form_ORVDialog.h"

#include <QPointer>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TFrame_CacheFileManager;
class TGlobalSettingsDLG;

class TForm_GlobalSettingsDLG : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  TForm_GlobalSettingsDLG(TGlobalSettingsDLG* Holder, QWidget* AOwner);
  ~TForm_GlobalSettingsDLG() override;

  void IdleAction(QObject* Sender, int64_t IdleTime) override;

  TGlobalSettingsDLG* Assigned_GlobalSettingsDLG = nullptr;

  QTabWidget* PageControl = nullptr;
  QPushButton* Button_Set = nullptr;
  QWidget* TabSheet_SearchPath = nullptr;
  QWidget* TabSheet_EditorSettings_UndoBackup = nullptr;
  QWidget* TabSheet_PCOMSettings = nullptr;
  QWidget* TabSheet_System = nullptr;
  QWidget* TabSheet_EditorSettings_Presenter = nullptr;

  // Search-path
  QPlainTextEdit* Memo_SearchPath = nullptr;
  QPushButton* Button_AddDirectory = nullptr;
  // Editor / Tools
  QSpinBox* SpinEdit_MaxUndo = nullptr;
  QSpinBox* SpinEdit_MaxVersions = nullptr;
  QCheckBox* CheckBox_LockToolsAtStartup = nullptr;
  QRadioButton* Radio_TimeUnits[3] = {};
  // System
  QSpinBox* SpinEdit_UpdatePlaybackFreq = nullptr;
  QSpinBox* SpinEdit_ProcessingFreq = nullptr;
  QLineEdit* Edit_ClockSpeedRate = nullptr;
  // D-AVE (never shown)
  QLineEdit* Edit_AutoStandbyDelay = nullptr;
  QLineEdit* Edit_DeviceScanInterval = nullptr;
  // Presenter
  QCheckBox* CheckBox_PresenterMode = nullptr;
  QCheckBox* CheckBox_PresenterAlwaysToggle = nullptr;

  // Caching: the file-information, screen-texture and waveform overview caches.
  QWidget* TabSheet_FileCaching = nullptr;
  QTabWidget* PageControl_Caching = nullptr;
  TFrame_CacheFileManager* Frame_Cache[3] = {};
  // Set by every opening; the page's first show afterwards refreshes its list.
  bool Refresh_Cache[3] = {true, true, true};
  void CachingPageShown();

  // Sound: devices and channel modes of players A to D, the user matrix of one of them.
  QWidget* TabSheet_Sound = nullptr;
  QTabWidget* PageControl_Sound = nullptr;
  QComboBox* ComboBox_WaveDevices[4] = {};
  QComboBox* ComboBox_WaveDevices_Mode[4] = {};
  QLabel* Label_DeviceInfo[4] = {};
  QLabel* Label_ModeInfo[4] = {};
  QPushButton* Button_RefreshAudioDevices = nullptr;
  QWidget* TabSheet_Matrix[4] = {};
  QWidget* Panel_Matrix = nullptr;
  QTableWidget* StringGrid_AudioChannelMixer = nullptr;
  QPushButton* Button_Matrix_OneToOne = nullptr;
  QPushButton* Button_Matrix_Downmix = nullptr;
  void FillSoundPage();
  // Full: the output engine is released and the device lists are read again.
  void DisplaySoundDevices(bool Full);
  // A device list's choice: rebinds every player when a list differs from its binding.
  void DeviceListsChanged();
  void BindDevicesToLists();
  void ModeListsChanged();
  void SoundPageChanged();
  void FillMatrixGrid();
  bool FNeedsUpdate_UpdateAudioDevicesList = false;

  // Screen: the global colour management (the device, performance, view and multihead
  // sub-pages join it).
  QWidget* TabSheet_LumaVISOSettings = nullptr;
  QTabWidget* PageControl_LumaVISO = nullptr;
  QWidget* TabSheet_lumaVISO_GlobalColorManagement = nullptr;
  QComboBox* ComboBox_ColorManagementMode = nullptr;
  // By the record's float order: brightness, contrast, knee, inversion, gamma (Global, R, G, B
  // each), then the soft-edge GB, GR, RB factors.
  QLineEdit* Edit_Colour[23] = {};
  void DisplayColorManagement();
  void ColourFieldsEdited();
  void ColourFieldDoubleClicked(QObject* Field);

  // Fills the general pages from their owners; First also the values filled only while hidden.
  void FillGeneralPages(bool First);
  // Writes the general pages back in the apply's order.
  void WriteGeneralPages_BeforeAudio();
  void WriteGeneralPages_System();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void BuildGeneralPages();
  void BuildCachingPage();
  void BuildSoundPage();
  void BuildScreenPage();
  bool FFillingColour = false;
  bool FFillingMatrix = false;
  bool FInIdle = false;
};

class TGlobalSettingsDLG {
 public:
  TGlobalSettingsDLG();
  ~TGlobalSettingsDLG();
  TGlobalSettingsDLG(const TGlobalSettingsDLG&) = delete;
  TGlobalSettingsDLG& operator=(const TGlobalSettingsDLG&) = delete;

  // Fills the dialog and shows it on the page whose caption or page name is Name_TabSheetToShow
  // (empty: the pages last shown). Nothing happens during start-up or shutdown. Always false.
  bool Execute(const QString& Name_TabSheetToShow = {}, bool FirstStart = false, QWidget* Owner = nullptr);
  void ForceNeedsSetData() { FNeedsSetData = true; }
  bool NeedsSetData() const { return FNeedsSetData; }
  // Applies every value when a change is pending (Force: always).
  void SetData(bool Force, bool BelongsToOK = false);
  // Counts completed applies; read by tests and the benchmark.
  int64_t AppliedCount() const { return FAppliedCount; }

  QPointer<TForm_GlobalSettingsDLG> Form_GlobalSettingsDLG;
  int32_t CurrentWaveplayerMatrixIndex = 0;
  bool FSelectName_Rekursion = false;

 private:
  bool FNeedsSetData = false;
  bool FExecuting = false;
  bool FSettingData = false;
  int64_t FAppliedCount = 0;
};

// The holder, made with the first call; freed by FreeGlobalSettingsDLG at shutdown.
TGlobalSettingsDLG* GlobalSettingsDLG();
void FreeGlobalSettingsDLG();

// The missing-file dialog's "Edit Search-path..." opens this dialog on its search-path page, and
// the transport reads drive types and descriptions of mount roots; removing frees both settings
// dialogs' holders.
void InstallSettingsDialogsHooks();
void RemoveSettingsDialogsHooks();
// The open settings dialogs' share of the main window's idle chain (pending applies, refocus,
// switching to the active project).
void SettingsDialogs_IdleAction(int64_t IdleTime);
