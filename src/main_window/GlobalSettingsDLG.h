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
class QListWidget;
class QTableWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TFrame_CacheFileManager;
class TFrame_MultiheadEditor;
class TGlobalSettingsDLG;
class TGlobalSettingsAppearancePage;
class TGlobalSettingsAssociationsPage;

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
  TGlobalSettingsAppearancePage* TabSheet_EditorSettings_Appearance = nullptr;
  TGlobalSettingsAssociationsPage* TabSheet_FileAssociations = nullptr;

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
  // "Audio graphicdata Sources": the drives on which waveform overview data is made by itself.
  QWidget* TabSheet_AudioGraphicDataSources = nullptr;
  QListWidget* CheckListBox_AudioGraphicDataSources = nullptr;
  QPushButton* Button_AudioGraphicDataSources_ScanDrives = nullptr;
  QPushButton* Button_AudioGraphicDataSources_Default = nullptr;
  void FillAudioGraphicDataSources();

  // Filters and codecs: the media catalogue's filters, its switched-off list and default choices.
  QWidget* TabSheet_Filters = nullptr;
  QPlainTextEdit* Memo_AvailableFilters = nullptr;
  QPlainTextEdit* Memo_AvailableSourceFilters = nullptr;
  QPlainTextEdit* Memo_UnusedFilters = nullptr;
  QPushButton* Button_AddSelectedFiltersToUnusedFilters = nullptr;
  QPushButton* Button_AddSelectedSourceFiltersToUnusedFilters = nullptr;
  QPushButton* Button_Refresh_FilterList = nullptr;
  QComboBox* ComboBox_DefaultSourceFilter = nullptr;
  QComboBox* ComboBox_DefaultVideoDecoder = nullptr;
  QComboBox* ComboBox_DefaultAudioDecoder = nullptr;
  // Update: the unused list goes to the catalogue, which rescans; Closing: no refill after it.
  void DisplayFilters(bool Update, bool Closing = false);
  // Appends the lines of From that the selection touches (or the caret's line) to "Unused filters".
  void AddSelectedFiltersToUnusedFilters(QPlainTextEdit* From);
  // The filter named by the caret's line of Memo; false when no known filter is named.
  bool TryOpenFilterConfigDLG(QPlainTextEdit* Memo);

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

  // Screen: device, performance, view, colour management and multihead sub-pages.
  QWidget* TabSheet_LumaVISOSettings = nullptr;
  QTabWidget* PageControl_LumaVISO = nullptr;
  QCheckBox* CheckBox_lumaVISO_Enabled = nullptr;
  QCheckBox* CheckBox_lumaVISO_DebugMode = nullptr;
  // Device
  QComboBox* ComboBox_RenderDevice = nullptr;
  QComboBox* ComboBox_Backbuffer = nullptr;
  QComboBox* ComboBox_DepthStencil = nullptr;
  QComboBox* ComboBox_BackbufferTexture = nullptr;
  QCheckBox* CheckBox_VSync = nullptr;
  QCheckBox* CheckBox_Triplebuffering = nullptr;
  QComboBox* ComboBox_AntialiasingMode = nullptr;
  QLineEdit* Edit_DLSS_InputScaling = nullptr;
  QCheckBox* CheckBox_DLSS_Sharpening = nullptr;
  QLineEdit* Edit_DLSS_Sharpness = nullptr;
  QLineEdit* Edit_DLSS_DepthScale = nullptr;
  QLineEdit* Edit_DLSS_JitterX = nullptr;
  QLineEdit* Edit_DLSS_JitterY = nullptr;
  QCheckBox* CheckBox_DLSS_DepthInverted = nullptr;
  QCheckBox* CheckBox_DLSS_AutoExposure = nullptr;
  QCheckBox* CheckBox_DLSS_HDR = nullptr;
  QLabel* Label_DLSS_NotAvailable = nullptr;
  QComboBox* ComboBox_FullscreenMode = nullptr;
  QComboBox* ComboBox_FullscreenOutputLists[3] = {};  // refresh rate, scaling, scan-line order
  // Performance
  QCheckBox* CheckBox_RenderSleepTime_Always_ON = nullptr;
  QSpinBox* SpinEdit_RenderSleepTime_Always = nullptr;
  QCheckBox* CheckBox_WFG_WaitForGPU = nullptr;
  QSpinBox* SpinEdit_RenderSleepTime_MaxWFG = nullptr;
  QCheckBox* CheckBox_SyncToRasterStatus = nullptr;
  QSpinBox* SpinEdit_SyncToRasterStatusOffset = nullptr;
  QCheckBox* CheckBox_UseMultithreading = nullptr;
  QSpinBox* SpinEdit_nCoresNOTtoUse = nullptr;
  QComboBox* ComboBox_RenderPriority = nullptr;
  QComboBox* ComboBox_ObjectLoaderPriority = nullptr;
  QSpinBox* SpinEdit_StoppedModeFPS = nullptr;
  QCheckBox* CheckBox_TransferTexture_EnterCS = nullptr;
  QSpinBox* SpinEdit_TransferTexture_BlockSize = nullptr;
  QSpinBox* SpinEdit_TransferTexture_WaitForIdleTime = nullptr;
  QSpinBox* SpinEdit_TransferTexture_SleepAfterTransferTime = nullptr;
  QSpinBox* SpinEdit_VideoSleepInPreloadArea = nullptr;
  QSpinBox* SpinEdit_VideoLoaderSerializerSleep = nullptr;
  // View
  QCheckBox* CheckBox_HideMouseInFullscreen = nullptr;
  QCheckBox* CheckBox_Display_PlayStatus = nullptr;
  QCheckBox* CheckBox_ShowMultiheadBorders = nullptr;
  QCheckBox* CheckBox_ShowIDString = nullptr;
  QCheckBox* CheckBox_DrawBackBufferRect = nullptr;
  QCheckBox* CheckBox_StretchOutputToScreen = nullptr;
  QCheckBox* CheckBox_KeepAspectRatio = nullptr;
  QSpinBox* SpinEdit_BlendOutDuration = nullptr;
  QSpinBox* SpinEdit_FreezeTimeOut = nullptr;
  QSpinBox* SpinEdit_FreezeFadeDuration = nullptr;
  QComboBox* ComboBox_FreezeMode = nullptr;
  QCheckBox* CheckBox_FreezeEnabled = nullptr;
  QCheckBox* CheckBox_FreezeForMouseMove = nullptr;
  // Multihead
  QWidget* TabSheet_lumaVISO_Multihead = nullptr;
  QCheckBox* CheckBox_EnableMultihead = nullptr;
  TFrame_MultiheadEditor* Frame_MultiheadEditor1 = nullptr;
  // Enumerate: the renderer lists its adapters first (only while the screen is off).
  void DisplayLumaVISODevices(bool Enumerate);
  void DisplayAntialiasingSettings();
  // A DLSS field left or a DLSS box clicked: that one value goes to the renderer's wanted settings.
  void DLSSFieldChanged(QObject* Field);
  void FillScreenPages();
  // The screen values of the apply, before and after the System page's values.
  void WriteScreenPages_BeforeSystem(bool BelongsToOK);
  void WriteScreenPages_AfterSystem();
  bool FNeeds_DisplayLumaVISODevices = false;
  bool FNeeds_CheckLumaVISODevices = false;
  int32_t FLastAdapterIndex = -1;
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
  void BuildFiltersPage();
  void BuildAppearancePage();
  void BuildAssociationsPage();
  bool FFillingFilters = false;
  bool FFillingDrives = false;
  void BuildScreenDevicePage();
  void BuildScreenPerformanceAndViewPages();
  bool FDisplayingDevices = false;
  bool FFillingScreen = false;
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
  // The renderer's wanted texture formats and render-target format at opening; the apply
  // writes them back unchanged.
  uint32_t TextureFormat_ARGB = 0, TextureFormat_RGB = 0, TextureFormat_ARGB_Compressed = 0,
           TextureFormat_RGB_Compressed = 0, TextureFormat_RenderTarget = 0;
  bool TextureFormatsKept = false;
  // "Unused filters" was edited since the last fill; the next apply hands the list on.
  bool UnusedFiltersChanged = false;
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
// "Show ID input string on screen" is the remote-command manager's; the wiring file installs it.
struct ISettingsRemoteCommands {
  virtual ~ISettingsRemoteCommands() = default;
  virtual bool HideIDString() const = 0;
  virtual void SetHideIDString(bool Value) = 0;
};
void SetSettingsRemoteCommandsHook(ISettingsRemoteCommands* Hook);  // nullptr: the box stays unchecked, nothing written
ISettingsRemoteCommands* SettingsRemoteCommands();

// The open settings dialogs' share of the main window's idle chain (pending applies, refocus,
// switching to the active project).
void SettingsDialogs_IdleAction(int64_t IdleTime);
